// Sound-data slots by name (load and unload), the release of one slot's data object, an entry's
// destruction and the sound layer's shutdown.
#include "game/resources/addresses.h"
#include "layer_internal.h"
#include "rex/function_table.h"

namespace game::sound::layer {
namespace {

using rex::Load32;
using rex::Store32;
using rex::Store8;

// (name) -> 1 when a load was started
void SoundDataLoad(PPCContext& ctx, uint8_t* base) {
  const uint32_t name = uint32_t(ctx.r3);
  ctx.r3 = 0;
  if (!Enabled(base) || name == 0) return;
  const bool present = rex::CallGuest(ctx, base, addr::kSoundDataFind, {name}) != 0;
  const uint32_t s = present ? 0 : uint32_t(rex::CallGuest(ctx, base, addr::kSoundDataFindFree));
  ctx.r3 = 0;
  if (s == 0) return;
  if (Load32(base, s + data_slot::kDataObject) != 0) rex::CallGuest(ctx, base, addr::kSoundDataRelease, {s});
  StringAssign(ctx, base, s + data_slot::kName, NameText(base, name));
  rex::CallGuest(ctx, base, resources::addr::kResourceLoadStartSimple, {s + data_slot::kHandle, name, 7});
  ctx.r3 = 1;
}

void SoundDataUnload(PPCContext& ctx, uint8_t* base) {
  const uint32_t name = uint32_t(ctx.r3);
  ctx.r3 = 0;
  if (!Enabled(base) || name == 0) return;
  const uint32_t s = uint32_t(rex::CallGuest(ctx, base, addr::kSoundDataFind, {name}));
  if (s != 0) ctx.r3 = rex::CallGuest(ctx, base, addr::kSoundDataRelease, {s});
}

// (slot) -> 1. Every sound of every category stops before a data object goes, whichever data it
// plays. Entries whose unit is gone (after the shutdown has destroyed them) are left alone.
void SoundDataRelease(PPCContext& ctx, uint8_t* base) {
  const uint32_t s = uint32_t(ctx.r3);
  const uint32_t object = Load32(base, s + data_slot::kDataObject);
  if (object != 0) {
    for (uint32_t i = 0; i < entry::kCount; ++i) {
      const uint32_t e = Entry(i);
      if (Unit(base, e) == 0) continue;
      if (!StringEmpty(base, e + entry::kName)) StopAndFlush(ctx, base, Unit(base, e), 1);
      rex::CallGuest(ctx, base, addr::kSoundEntryReset, {e});
    }
    rex::CallVirtual(ctx, base, Manager(base), audio_b_modules::manager_op::kDetachData, {object, addr::kSoundErrorWord});
    rex::CallVirtual(ctx, base, object, audio_b_modules::data_object_op::kRelease, {addr::kSoundErrorWord});
    rex::CallVirtual(ctx, base, object, audio_b_modules::data_object_op::kDestroy, {addr::kSoundErrorWord});
    Store32(base, s + data_slot::kDataObject, 0);
  }
  StringClear(ctx, base, s + data_slot::kName);
  Store8(base, s + data_slot::kReady, 0);
  rex::CallGuest(ctx, base, resources::addr::kResourceReleaseEx, {s + data_slot::kHandle, 1});
  ctx.r3 = 1;
}

// (entry) -> 1 when library B reported no error destroying the unit
void SoundEntryDestroy(PPCContext& ctx, uint8_t* base) {
  const uint32_t e = uint32_t(ctx.r3);
  const uint32_t unit = Unit(base, e);
  if (unit == 0) {  // never made: nothing to destroy
    rex::CallGuest(ctx, base, addr::kSoundEntryReset, {e});
    ctx.r3 = 0;
    return;
  }
  if (!StringEmpty(base, e + entry::kName)) StopAndFlush(ctx, base, unit, 1);
  rex::GuestStackFrame frame(ctx, base, 4);
  const uint32_t out = frame.Local(0);
  for (uint32_t k = 0; k < entry::kParamCount; ++k) {
    const uint32_t p = e + entry::kParams + k * kStringField;
    if (StringEmpty(base, p)) continue;
    Store32(base, out, 0);
    UnitCall(ctx, base, unit, audio_b_modules::unit_op::kUnbindParam, {k, out});
    StringClear(ctx, base, p);
  }
  rex::CallGuest(ctx, base, addr::kSoundEntryReset, {e});
  UnitCall(ctx, base, unit, audio_b_modules::unit_op::kDestroy, {addr::kSoundErrorWord});
  ctx.r3 = Load32(base, addr::kSoundErrorWord) == 0 ? 1 : 0;
}

// Destroys every unit, every data object still held and the manager, and switches the layer off so
// that no later call reaches what is gone.
void SoundLayerShutdown(PPCContext& ctx, uint8_t* base) {
  if (!Enabled(base)) return;
  for (uint32_t i = 0; i < entry::kCount; ++i) {
    rex::CallGuest(ctx, base, addr::kSoundEntryDestroy, {Entry(i)});
    Store32(base, Entry(i) + entry::kUnit, 0);
  }
  for (uint32_t i = 0; i < data_slot::kCount; ++i) rex::CallGuest(ctx, base, addr::kSoundDataRelease, {DataSlot(i)});
  const uint32_t manager = Manager(base);
  rex::CallVirtual(ctx, base, manager, audio_b_modules::manager_op::kShutdown, {addr::kSoundErrorWord});
  rex::CallVirtual(ctx, base, manager, audio_b_modules::manager_op::kDestroy, {addr::kSoundErrorWord});
  Store32(base, Block() + block::kManager, 0);
  Store8(base, Block() + block::kEnabled, 0);
}

}  // namespace

REX_GUEST_FUNCTION(addr::kSoundDataLoad, SoundDataLoad)
REX_GUEST_FUNCTION(addr::kSoundDataUnload, SoundDataUnload)
REX_GUEST_FUNCTION(addr::kSoundDataRelease, SoundDataRelease)
REX_GUEST_FUNCTION(addr::kSoundEntryDestroy, SoundEntryDestroy)
REX_GUEST_FUNCTION(addr::kSoundLayerShutdown, SoundLayerShutdown)

}  // namespace game::sound::layer
