// Unit bindings of sound objects: one record per unit id with its second key, a use count and the
// playback bound to it; acquire and release keep the counts and tell the observer, the voice layer
// hands playbacks over, and teardown releases what is held and frees the records.
#include "rex/function_table.h"
#include "sound_internal.h"

namespace game::sound_b_engine {
namespace {

constexpr uint32_t kNoKey = 0xFFFFFFFF;

void DestroyRecord(PPCContext& ctx, uint8_t* base, uint32_t record) {
  rex::CallVirtual(ctx, base, record, unit_binding::kSlotDelete, {1});
}
void TellObserver(PPCContext& ctx, uint8_t* base, uint32_t sound, uint32_t slot, uint32_t id, uint32_t key, uint32_t extra) {
  if (const uint32_t observer = rex::Load32(base, sound + sound::kObserver); observer != 0) {
    rex::CallVirtual(ctx, base, observer, slot, {id, key, extra});
  }
}

// SndBUnitBindingCreate (r3 allocator, r4 unit id, r5 second key) -> record, or 0 after a report.
void SndBUnitBindingCreate(PPCContext& ctx, uint8_t* base) {
  const uint32_t id = rex::Low32(ctx.r4), key = rex::Low32(ctx.r5);
  const uint32_t record = rex::CallGuestU32(ctx, base, ba::kSndBNew, {unit_binding::kSize, ctx.r3, 2, addr::kUnitBindingTag, 4});
  if (record == 0) {
    rex::CallGuest(ctx, base, ba::kSndBReportCode, {0, addr::kMsgUnitBindingNoMemory, uint64_t(int64_t(-3))});
    ctx.r3 = 0;
    return;
  }
  rex::Store32(base, record + unit_binding::kClass, addr::kSndBUnitBindingClass);
  for (const uint32_t f : {unit_binding::kLink, unit_binding::kLink + 4, unit_binding::kHeld, unit_binding::kUseCount}) rex::Store32(base, record + f, 0);
  rex::Store32(base, record + unit_binding::kUnitId, id);
  rex::Store32(base, record + unit_binding::kSecondKey, key);
  ctx.r3 = record;
}

// SndBUnitBindingDelete (r3 record, r4 flags) -> record.
void SndBUnitBindingDelete(PPCContext& ctx, uint8_t* base) {
  const uint32_t record = rex::Low32(ctx.r3);
  rex::Store32(base, record + unit_binding::kClass, addr::kSndBUnitBindingClass);
  if ((ctx.r4 & 1) != 0) rex::CallGuest(ctx, base, ba::kSndBDelete, {record, unit_binding::kSize});
  ctx.r3 = record;
}

}  // namespace

// The binding-list part of an acquire (also the group's).
void AcquireBinding(PPCContext& ctx, uint8_t* base, uint32_t sound, uint32_t id, uint32_t key) {
  const uint32_t list = sound + sound::kBindings;
  if (const uint32_t record = FindBinding(base, list, id, false, 0); record != 0) {
    if (rex::Load32(base, record + unit_binding::kSecondKey) == key) {
      rex::Store32(base, record + unit_binding::kUseCount, rex::Load32(base, record + unit_binding::kUseCount) + 1);
      return;
    }
    rex::Store32(base, record + unit_binding::kSecondKey, key);
    rex::Store32(base, record + unit_binding::kUseCount, 1);
    if (const uint32_t held = rex::Load32(base, record + unit_binding::kHeld); held != 0) {
      rex::CallGuest(ctx, base, bp::kSndBReleaseHeld24, {held});
      rex::Store32(base, record + unit_binding::kHeld, 0);
    }
    return;
  }
  const uint32_t manager = UnitManager(base, OwnerUnit(base, Working(sound)));
  const uint32_t allocator = rex::Load32(base, manager + sound_manager::kAllocator);
  if (const uint32_t record = rex::CallGuestU32(ctx, base, addr::kSndBUnitBindingCreate, {allocator, id, key}); record != 0) {
    rex::CallGuest(ctx, base, bm::kSndBListAppend, {list, record + unit_binding::kLink});
    rex::Store32(base, record + unit_binding::kUseCount, rex::Load32(base, record + unit_binding::kUseCount) + 1);
  }
}

// The binding-list part of a release; `playback` is 0 for the group's (no held-playback handling).
void ReleaseBinding(PPCContext& ctx, uint8_t* base, uint32_t sound, uint32_t id, uint32_t key, uint32_t playback,
                    bool playbacks) {
  if (key == kNoKey) return;
  const uint32_t list = sound + sound::kBindings;
  const uint32_t record = FindBinding(base, list, id, true, key);
  if (record == 0) return;
  int32_t count = int32_t(rex::Load32(base, record + unit_binding::kUseCount)) - 1;
  if (count < 0) count = 0;
  rex::Store32(base, record + unit_binding::kUseCount, uint32_t(count));
  const uint32_t held = rex::Load32(base, record + unit_binding::kHeld);
  if (count > 0) {
    if (playbacks && held == playback) rex::Store32(base, record + unit_binding::kHeld, 0);
    return;
  }
  if (playbacks && held != 0) rex::CallGuest(ctx, base, bp::kSndBReleaseHeld24, {held});
  rex::CallGuest(ctx, base, bm::kSndBListRemove, {list, record + unit_binding::kLink});
  rex::Store32(base, record + unit_binding::kHeld, 0);
  DestroyRecord(ctx, base, record);
}

void TellAcquire(PPCContext& ctx, uint8_t* base, uint32_t sound, uint32_t id, uint32_t key, uint32_t extra) {
  TellObserver(ctx, base, sound, sound::kSlotAcquire, id, key, extra);
}
void TellRelease(PPCContext& ctx, uint8_t* base, uint32_t sound, uint32_t id, uint32_t key, uint32_t extra) {
  TellObserver(ctx, base, sound, sound::kSlotReleaseNotice, id, key, extra);
}

namespace {

// SndBSoundAcquire (r3 sound, r4 unit id, r5 second key, r6 extra).
void SndBSoundAcquire(PPCContext& ctx, uint8_t* base) {
  const uint32_t sound = rex::Low32(ctx.r3), id = rex::Low32(ctx.r4), key = rex::Low32(ctx.r5), extra = rex::Low32(ctx.r6);
  AcquireBinding(ctx, base, sound, id, key);
  TellAcquire(ctx, base, sound, id, key, extra);
}

// SndBSoundRelease (r3 sound, r4 unit id, r5 second key, r6 extra, r7 playback).
void SndBSoundRelease(PPCContext& ctx, uint8_t* base) {
  const uint32_t sound = rex::Low32(ctx.r3), id = rex::Low32(ctx.r4), key = rex::Low32(ctx.r5), extra = rex::Low32(ctx.r6);
  ReleaseBinding(ctx, base, sound, id, key, rex::Low32(ctx.r7), true);
  TellRelease(ctx, base, sound, id, key, extra);
}

// SndBSoundHoldPlayback (r3 sound, r4 playback): the matching record holds the new playback.
void SndBSoundHoldPlayback(PPCContext& ctx, uint8_t* base) {
  const uint32_t sound = rex::Low32(ctx.r3), playback = rex::Low32(ctx.r4);
  const uint32_t id = rex::CallGuestU32(ctx, base, bp::kSndBPlaybackUnitId, {playback});
  const uint32_t key = rex::CallGuestU32(ctx, base, bp::kSndBPlaybackSecondKey, {playback});
  const uint32_t record = FindBinding(base, sound + sound::kBindings, id, true, key);
  if (record == 0) return;
  if (const uint32_t held = rex::Load32(base, record + unit_binding::kHeld); held != 0)
    rex::CallGuest(ctx, base, bp::kSndBReleaseHeld24, {held});
  rex::Store32(base, record + unit_binding::kHeld, playback);
}

// SndBSoundIsBoundToOwner (r3 sound) -> 1 when the owner unit's id and second key have a live record.
void SndBSoundIsBoundToOwner(PPCContext& ctx, uint8_t* base) {
  const uint32_t sound = rex::Low32(ctx.r3), unit = OwnerUnit(base, Working(sound));
  const uint32_t id = rex::CallGuestU32(ctx, base, bm::kSndBUnitId, {uint32_t(unit)});
  const uint32_t key = rex::CallGuestU32(ctx, base, bm::kSndBUnitSecondKey, {unit});
  uint32_t bound = 0;
  for (uint32_t link = First(base, sound + sound::kBindings); link != 0; link = Next(base, link)) {
    const uint32_t record = BindingOf(link);
    if (rex::Load32(base, record + unit_binding::kUnitId) == id && rex::Load32(base, record + unit_binding::kSecondKey) == key &&
        int32_t(rex::Load32(base, record + unit_binding::kUseCount)) > 0) {
      bound = 1;
      break;
    }
  }
  ctx.r3 = bound;
}

// SndBSoundReleaseAll (r3 sound): frees every record (forgetting held playbacks) and the inner
// controller.
void SndBSoundReleaseAll(PPCContext& ctx, uint8_t* base) {
  const uint32_t sound = rex::Low32(ctx.r3);
  while (const uint32_t link = UnlinkFirst(base, sound + sound::kBindings)) {
    rex::Store32(base, BindingOf(link) + unit_binding::kHeld, 0);
    DestroyRecord(ctx, base, BindingOf(link));
  }
  if (const uint32_t inner = rex::Load32(base, sound + sound::kInner); inner != 0) {
    rex::CallVirtual(ctx, base, inner, 0, {1});
    rex::Store32(base, sound + sound::kInner, 0);
  }
}

// SndBWaveSoundTeardown (r3 sound): held playbacks released, every manager drops the sound's voices,
// then every record and the inner controller go.
void SndBWaveSoundTeardown(PPCContext& ctx, uint8_t* base) {
  const uint32_t sound = rex::Low32(ctx.r3);
  for (uint32_t link = First(base, sound + sound::kBindings); link != 0; link = Next(base, link)) {
    if (const uint32_t held = rex::Load32(base, BindingOf(link) + unit_binding::kHeld); held != 0)
      rex::CallGuest(ctx, base, bp::kSndBReleaseHeld24, {held});
  }
  rex::CallGuest(ctx, base, bm::kSndBManagersApplyKey, {rex::Load32(base, sound + sound::kKey)});
  rex::CallGuest(ctx, base, addr::kSndBSoundReleaseAll, {sound});
}

}  // namespace

REX_GUEST_FUNCTION(addr::kSndBUnitBindingCreate, SndBUnitBindingCreate)
REX_GUEST_FUNCTION(addr::kSndBUnitBindingDelete, SndBUnitBindingDelete)
REX_GUEST_FUNCTION(addr::kSndBSoundAcquire, SndBSoundAcquire)
REX_GUEST_FUNCTION(addr::kSndBSoundRelease, SndBSoundRelease)
REX_GUEST_FUNCTION(addr::kSndBSoundHoldPlayback, SndBSoundHoldPlayback)
REX_GUEST_FUNCTION(addr::kSndBSoundIsBoundToOwner, SndBSoundIsBoundToOwner)
REX_GUEST_FUNCTION(addr::kSndBSoundReleaseAll, SndBSoundReleaseAll)
REX_GUEST_FUNCTION(addr::kSndBWaveSoundTeardown, SndBWaveSoundTeardown)

}  // namespace game::sound_b_engine
