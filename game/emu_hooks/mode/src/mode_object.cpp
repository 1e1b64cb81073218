// The mode block's countdown object: a registry object that plays four cue sounds over 192
// updates, attached when a mode-5 run starts; and the statics (the registry holder and the object)
// built before the game starts.
#include "game/emu_hooks/hook_layout.h"
#include "game/sound/addresses.h"
#include "game/top_level/registry_addresses.h"
#include "guest/startup.h"
#include "mode_internal.h"
#include "guest/standin.h"
#include "rex/function_table.h"

namespace game::emu_hooks {
namespace {

// Counts a static guest object down to zero, one step per update, and requests sounds by name at
// set counts. Start loads the counter, Update plays and decrements, End forces it to zero, and
// each answers through r3. The initialisers build the registry reference and the object and
// register the matching exit handlers, while attaching hands the built object to the registry.
uint32_t CueCounter(const uint8_t* base, uint32_t object) { return rex::Load32(base, object + mode_object::kCueCounter); }
void SetCueCounter(uint8_t* base, uint32_t object, uint32_t value) { rex::Store32(base, object + mode_object::kCueCounter, value); }

void RequestCue(PPCContext& ctx, uint8_t* base, uint32_t n) {
  // The sound names sit in consecutive header words, so n from 0 to 3 picks the word after
  // kCueSoundNames by that many places.
  const uint32_t name = rex::Load32(base, addr::kImageDataHeader + 4 * (image_data::kCueSoundNames + n));
  rex::CallGuest(ctx, base, sound::addr::kSoundRequestByNameKind1, {name});
}

void ModeObjectStart(PPCContext& ctx, uint8_t* base) {
  SetCueCounter(base, uint32_t(ctx.r3), mode_object::kCueStart);
  ctx.r3 = 1;
}

// -> 1 once the counter has run down, so the registry ends the object.
void ModeObjectUpdate(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = uint32_t(ctx.r3);
  const uint32_t counter = CueCounter(base, object);
  // A counter already at zero is left alone; decrementing it would wrap and keep the object alive.
  if (counter != 0) {
    // The counter is tested before it is decremented, so a cue plays on the update that finds its
    // exact value. Cues are 64 updates apart, and the last two sound together.
    if (counter == 192) RequestCue(ctx, base, 0);
    if (counter == 128) RequestCue(ctx, base, 1);
    if (counter == 64) {
      RequestCue(ctx, base, 2);
      RequestCue(ctx, base, 3);
    }
    SetCueCounter(base, object, counter - 1);
  }
  // Read again after the decrement, so the update that takes the counter from 1 to 0 already
  // returns 1.
  ctx.r3 = CueCounter(base, object) == 0;
}

void ModeObjectEnd(PPCContext& ctx, uint8_t* base) {
  // An update after this plays no cue and reports the object as finished.
  SetCueCounter(base, uint32_t(ctx.r3), 0);
  ctx.r3 = 1;
}

void ModeObjectAttach(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, top_level::addr::kRegistryAddUnder, {addr::kModeObject, 0, addr::kModeObjectName});
}

void ModeHolderInitialiser(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, top_level::addr::kRegistryManagerAddRef, {addr::kModeRegistryHolder});
  rex::CallGuest(ctx, base, guest::kRegisterAtExit, {addr::kModeHolderExit});
}
void ModeHolderExit(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, top_level::addr::kRegistryManagerReleaseThunk, {addr::kModeRegistryHolder});
}

void ModeObjectInitialiser(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, top_level::addr::kRegistryObjectConstruct, {addr::kModeObject});
  SetCueCounter(base, addr::kModeObject, 0);
  // The vtable address goes into the object's first word after construction, so that it replaces
  // whatever the constructor left there.
  rex::Store32(base, addr::kModeObject, addr::kModeObjectVtable);
  rex::CallGuest(ctx, base, guest::kRegisterAtExit, {addr::kModeObjectExit});
}
void ModeObjectExit(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, top_level::addr::kRegistryObjectDestruct, {addr::kModeObject});
}

}  // namespace

REX_GUEST_FUNCTION(addr::kModeObjectStart, ModeObjectStart)
REX_GUEST_FUNCTION(addr::kModeObjectUpdate, ModeObjectUpdate)
REX_GUEST_FUNCTION(addr::kModeObjectEnd, ModeObjectEnd)
REX_GUEST_FUNCTION(addr::kModeObjectAttach, ModeObjectAttach)
REX_GUEST_FUNCTION(addr::kModeHolderInitialiser, ModeHolderInitialiser)
REX_GUEST_FUNCTION(addr::kModeHolderExit, ModeHolderExit)
REX_GUEST_FUNCTION(addr::kModeObjectInitialiser, ModeObjectInitialiser)
REX_GUEST_FUNCTION(addr::kModeObjectExit, ModeObjectExit)

}  // namespace game::emu_hooks
