// The sound-parameter map: a parameter value and a level for each of five sounds of category 3,
// kept between the emulated program's writes and the moments the game pushes them to the sounds.
// Keyed by the address of the sound's name; every write replaces the entry.
#include "guest/startup.h"
#include "layer_internal.h"
#include "rex/function_table.h"

namespace game::sound::layer {
namespace {

using rex::Load32;
using rex::LoadF32;
using rex::StoreF32;

constexpr float kMissingValue = 0.0f;  // what a read of a missing parameter value gives
constexpr float kNewDefault = 1.0f;    // the missing half of an entry a write creates
constexpr float kResetLevel = 0.0f;

guest::GuestMap Map(PPCContext& ctx, uint8_t* base) { return guest::GuestMap(ctx, base, addr::kSoundParamMap, param_map::kNodeSize); }

// The name pointer of a sound id; 0 for ids outside the table.
uint32_t NameOf(const uint8_t* base, uint32_t id) {
  return id < param_map::kSounds ? Load32(base, addr::kSoundParamNameTable + 4 * id) : 0;
}

// Replaces the entry of the key with (first, second).
void Put(PPCContext& ctx, uint8_t* base, uint32_t key, float first, float second) {
  guest::GuestMap map = Map(ctx, base);
  map.EraseKey(key);
  const uint32_t node = map.InsertUnique(key).first;
  StoreF32(base, map.Payload(node) + param_map::kFirst, first);
  StoreF32(base, map.Payload(node) + param_map::kSecond, second);
}
// One half of the key's entry, or the default when there is none.
float Half(PPCContext& ctx, uint8_t* base, uint32_t key, uint32_t half, float missing) {
  guest::GuestMap map = Map(ctx, base);
  const uint32_t node = map.Find(key);
  return node == map.End() ? missing : LoadF32(base, map.Payload(node) + half);
}

// (sound id) -> f1 the parameter value, 0.0 without an entry
void SoundParamGetFirst(PPCContext& ctx, uint8_t* base) {
  const uint32_t key = NameOf(base, uint32_t(ctx.r3));
  ctx.f1 = double(key == 0 ? kMissingValue : Half(ctx, base, key, param_map::kFirst, kMissingValue));
}

void SoundParamSetFirst(PPCContext& ctx, uint8_t* base) {
  const uint32_t key = NameOf(base, uint32_t(ctx.r3));
  const float value = float(ctx.f1);
  if (key == 0) return;
  Put(ctx, base, key, value, Half(ctx, base, key, param_map::kSecond, kNewDefault));
}

void SoundParamSetSecond(PPCContext& ctx, uint8_t* base) {
  const uint32_t key = NameOf(base, uint32_t(ctx.r3));
  const float level = float(ctx.f1);
  if (key == 0) return;
  Put(ctx, base, key, Half(ctx, base, key, param_map::kFirst, kNewDefault), level);
}

void SoundParamResetSecond(PPCContext& ctx, uint8_t* base) {
  ctx.f1 = double(kResetLevel);
  rex::CallGuest(ctx, base, addr::kSoundParamSetSecond, {uint32_t(ctx.r3)});
}

// Level, binding and value of every entry whose sound plays, in key order.
void SoundParamApplyAll(PPCContext& ctx, uint8_t* base) {
  guest::GuestMap map = Map(ctx, base);
  for (uint32_t node = map.Begin(); node != map.End(); node = map.Next(node)) {
    const uint32_t handle =
        rex::CallGuestU32(ctx, base, addr::kSoundLookupByName, {param_map::kCategory, uint32_t(map.Key(node))});
    if (handle == 0) continue;
    ctx.f1 = double(LoadF32(base, map.Payload(node) + param_map::kSecond));
    rex::CallGuest(ctx, base, addr::kSoundSetLevel, {handle});
    rex::CallGuest(ctx, base, addr::kSoundBindParam, {handle, addr::kSoundParamName});
    ctx.f1 = double(LoadF32(base, map.Payload(node) + param_map::kFirst));
    rex::CallGuest(ctx, base, addr::kSoundSetParam, {handle, addr::kSoundParamName, 0});
  }
}

// Requests the five sounds that are not playing; their entries start silent.
void SoundParamStartAll(PPCContext& ctx, uint8_t* base) {
  for (uint32_t id = 0; id < param_map::kSounds; ++id) {
    const uint32_t name = NameOf(base, id);
    if (rex::CallGuest(ctx, base, addr::kSoundIsPlaying, {uint32_t(param_map::kCategory), name}) == 1) continue;
    rex::CallGuest(ctx, base, addr::kSoundRequestByName, {uint32_t(param_map::kCategory), name});
    Put(ctx, base, name, Half(ctx, base, name, param_map::kFirst, kNewDefault), kResetLevel);
  }
}

void SoundParamResetAll(PPCContext& ctx, uint8_t* base) {
  guest::GuestMap map = Map(ctx, base);
  for (uint32_t node = map.Begin(); node != map.End(); node = map.Next(node)) {
    const uint32_t handle =
        rex::CallGuestU32(ctx, base, addr::kSoundLookupByName, {param_map::kCategory, uint32_t(map.Key(node))});
    if (handle != 0) rex::CallGuest(ctx, base, addr::kSoundForgetParam, {handle, addr::kSoundParamName});
  }
  map.Clear();
  rex::CallGuest(ctx, base, addr::kSoundStopCategory, {uint32_t(param_map::kCategory)});
}

// (map) -> map: empty, with a head node of its own
void SoundParamMapConstruct(PPCContext& ctx, uint8_t* base) {
  const uint32_t map = uint32_t(ctx.r3);
  guest::GuestMap(ctx, base, map, param_map::kNodeSize).Construct();
  ctx.r3 = map;
}
void SoundParamMapInitialiser(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, addr::kSoundParamMapConstruct, {addr::kSoundParamMap});
  rex::CallGuest(ctx, base, guest::kRegisterAtExit, {addr::kSoundParamMapExit});
}
// (out iterator, map, first node, last node) -> out: erases the nodes from first up to, not including,
// last and stores last in the iterator. A walk that reaches the end without meeting last stops there.
void SoundParamMapErase(PPCContext& ctx, uint8_t* base) {
  const uint32_t out = uint32_t(ctx.r3), map = uint32_t(ctx.r4), first = uint32_t(ctx.r5), last = uint32_t(ctx.r6);
  guest::GuestMap m(ctx, base, map, param_map::kNodeSize);
  if (first == m.Begin() && last == m.End()) {
    m.Clear();
  } else {
    for (uint32_t node = first; node != last && node != m.End();) node = m.Erase(node);
  }
  rex::Store32(base, out, last);
  ctx.r3 = out;
}
// The whole map erased through the map's own erase, then its head node freed.
void SoundParamMapExit(PPCContext& ctx, uint8_t* base) {
  const uint32_t map = addr::kSoundParamMap;
  {
    guest::GuestMap m = Map(ctx, base);
    rex::GuestStackFrame frame(ctx, base, 4);
    rex::CallGuest(ctx, base, addr::kSoundParamMapErase, {frame.Local(), map, m.Begin(), m.End()});
  }
  Map(ctx, base).Release();
}

}  // namespace

REX_GUEST_FUNCTION(addr::kSoundParamGetFirst, SoundParamGetFirst)
REX_GUEST_FUNCTION(addr::kSoundParamSetFirst, SoundParamSetFirst)
REX_GUEST_FUNCTION(addr::kSoundParamSetSecond, SoundParamSetSecond)
REX_GUEST_FUNCTION(addr::kSoundParamResetSecond, SoundParamResetSecond)
REX_GUEST_FUNCTION(addr::kSoundParamApplyAll, SoundParamApplyAll)
REX_GUEST_FUNCTION(addr::kSoundParamStartAll, SoundParamStartAll)
REX_GUEST_FUNCTION(addr::kSoundParamResetAll, SoundParamResetAll)
REX_GUEST_FUNCTION(addr::kSoundParamMapConstruct, SoundParamMapConstruct)
REX_GUEST_FUNCTION(addr::kSoundParamMapInitialiser, SoundParamMapInitialiser)
REX_GUEST_FUNCTION(addr::kSoundParamMapExit, SoundParamMapExit)
REX_GUEST_FUNCTION(addr::kSoundParamMapErase, SoundParamMapErase)

}  // namespace game::sound::layer
