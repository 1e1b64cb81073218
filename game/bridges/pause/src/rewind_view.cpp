// The pause controller's rewind view: the full-screen picture of each situation, and the input step
// that steps the machine back or forward one ring slot, plays it forward to the present, or leaves.

#include "game/assets/id_object_layout.h"
#include "game/input/addresses.h"
#include "guest/containers.h"
#include "pause_internal.h"
#include "rex/function_table.h"

namespace game::bridges::pause {
namespace {

using rex::Load32;
using rex::Load8;
using rex::Store32;
using rex::Store8;

// Both values go unchanged into the descriptor of whichever picture is shown; the kinds differ in
// their markers and flags alone.
constexpr uint32_t kPictureKey = 0x00110044;
constexpr uint32_t kPictureSet = 1389;
constexpr uint32_t kXButton = 0x8, kYButton = 0x1;
constexpr uint32_t kOldestSlotText = 665;

// A row lists the end marker first: word12 goes to kEndMarker and word8 to kStartMarker. Kind 2,
// for example, starts at 1402 and ends at 1401.
struct Picture {
  uint32_t word12, word8, flags;
};
// Kinds 1-6: the intro, holding at a slot, a step running, no step further back, playing forward
// and leaving.
constexpr Picture kPictures[6] = {{1119, 1120, 0x20000}, {1401, 1402, 0x10000}, {1403, 1404, 0x10000},
                                  {1594, 1595, 0x10000}, {1589, 1590, 0x10000}, {1070, 1071, 0x20000}};
// The race's actions the view keeps to itself, in the order they are consumed.
constexpr uint32_t kConsumedActions[7] = {11, 12, 13, 3, 4, 5, 6};

// Returns true only when the kind changes. Asking again for the kind already shown leaves its
// object running, so callers may repeat the request in each update. A kind outside 1 to 6 takes
// the old picture down, creates nothing and still counts as a change.
bool ShowPicture(PPCContext& ctx, uint8_t* base, uint32_t c, int32_t kind) {
  if (rex::LoadS32(base, c + pause_controller::kPictureKind) == kind) return false;
  SetS32(base, c + pause_controller::kPictureKind, kind);
  // The id is zeroed along with the destroy, because a kind without a picture skips the creation
  // below and would otherwise keep the id of a destroyed object.
  if (const uint32_t id = Load32(base, c + pause_controller::kPictureId)) {
    rex::CallGuest(ctx, base, assets::addr::kIdObjectQueueDestroy, {id});
    Store32(base, c + pause_controller::kPictureId, 0);
  }
  if (kind >= 1 && kind <= 6) {
    const Picture& p = kPictures[kind - 1];
    // The descriptor lives in this guest stack frame, so it is gone at the end of the block; the
    // object's id is all that is kept.
    rex::GuestStackFrame frame(ctx, base, assets::id_desc::kSize);
    const uint32_t desc = frame.Local();
    rex::CallGuest(ctx, base, assets::addr::kIdObjectDescInit, {desc});
    Store32(base, desc + assets::id_desc::kKey, kPictureKey);
    Store32(base, desc + assets::id_desc::kElementKey, kPictureSet);
    Store32(base, desc + assets::id_desc::kStartMarker, p.word8);
    Store32(base, desc + assets::id_desc::kEndMarker, p.word12);
    Store32(base, desc + assets::id_desc::kFlags, p.flags);
    Store32(base, desc + assets::id_desc::kQueueSlot, 14);
    Store32(base, desc + assets::id_desc::kSpace, 13);
    Store32(base, c + pause_controller::kPictureId, uint32_t(rex::CallGuest(ctx, base, assets::addr::kIdObjectCreate, {desc})));
    // The frame gives back the descriptor's own bytes but not the nodes of its key map, so the map
    // is released while the descriptor still exists.
    guest::GuestMap(ctx, base, desc + assets::id_desc::kKeyMap, assets::kKeyMapNodeSize).Release();
  }
  return true;
}
void PauseShowRewindPicture(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = ShowPicture(ctx, base, uint32_t(ctx.r3), int32_t(uint32_t(ctx.r4))) ? 1 : 0;
}

// Called once a step request has been accepted; a refused request must not resume the tasks.
void StepResumed(PPCContext& ctx, uint8_t* base, uint32_t c, int32_t picture) {
  rex::CallGuest(ctx, base, tl::kMachineTaskResumeMarked);
  ShowPicture(ctx, base, c, picture);
}

// The input of one update in state 21; true when the player leaves the view.
bool InputStep(PPCContext& ctx, uint8_t* base, uint32_t c) {
  // While the dialog is registered, the view takes no input at all. The layer is stepped as long
  // as it is alive, and browsing goes on once the dialog has left the registry.
  if (rex::CallGuestU8(ctx, base, tl::kRegistryContains, {Dialog(c)}) != 0) {
    if (rex::CallGuestU8(ctx, base, tl::kRegistryIsAlive, {Dialog(c)}) != 0) LayerStep(ctx, base, c);
    return false;
  }
  for (uint32_t action : kConsumedActions) rex::CallGuest(ctx, base, in::kInputActionConsume, {in::kInputSystem, action});
  // During play, each update asks for one more step forward and returns before the buttons are
  // read, so neither A nor X can interrupt it. When a request is refused, play ends, the holding
  // picture returns and this same update goes on to the buttons.
  if (Load8(base, c + pause_controller::kRewindPlay) != 0) {
    if (rex::CallGuestU8(ctx, base, addr::kRewindRequestStepForward) != 0) {
      StepResumed(ctx, base, c, 5);
      return false;
    }
    Store8(base, c + pause_controller::kRewindPlay, 0);
    ShowPicture(ctx, base, c, 2);
  }
  // Zero counts as a press; a negative result means none. A is tested ahead of the phase check
  // below, so leaving works even when that check refuses the other buttons.
  if (rex::CallGuestS32(ctx, base, in::kInputPlayerPressedA) >= 0) {
    rex::CallGuest(ctx, base, addr::kRewindBrowseEnd);
    ShowPicture(ctx, base, c, 6);
    return true;
  }
  if (rex::CallGuestU8(ctx, base, addr::kBridgeTestPhase22Ready) == 0) return false;
  // B merely sets the play flag. The first step forward is requested by the next update, in the
  // branch above.
  if (rex::CallGuestS32(ctx, base, in::kInputPlayerPressedB) >= 0) {
    Store8(base, c + pause_controller::kRewindPlay, 1);
  } else if (rex::CallGuestS32(ctx, base, in::kInputPlayerHolding, {kXButton}) >= 0) {
    // Holding X claims the update even when this call reports no press, so Y is not looked at
    // while X is held.
    if (rex::CallGuestS32(ctx, base, in::kInputPlayerPressing, {kXButton, 1}) < 0) return false;
    if (rex::CallGuestU8(ctx, base, addr::kRewindRequestStepBack) != 0) {
      StepResumed(ctx, base, c, 3);
    } else if (ShowPicture(ctx, base, c, 4)) {
      // The oldest slot: said once, when the picture first changes to it.
      rex::CallGuest(ctx, base, sh::kResultTaskInit, {Dialog(c)});
      OpenDialog(ctx, base, c, kOldestSlotText, addr::kPauseDialogNameRewind, addr::kPauseLayerNameDialog);
    }
  } else if (rex::CallGuestS32(ctx, base, in::kInputPlayerHolding, {kYButton}) >= 0 &&
             rex::CallGuestS32(ctx, base, in::kInputPlayerPressing, {kYButton, 1}) >= 0) {
    if (rex::CallGuestU8(ctx, base, addr::kRewindRequestStepForward) != 0) {
      // The resume is written out here because the picture depends on kRewindAtLatest, asked after
      // it: 2 when the newest slot is reached, otherwise 3.
      rex::CallGuest(ctx, base, tl::kMachineTaskResumeMarked);
      ShowPicture(ctx, base, c, rex::CallGuestU8(ctx, base, addr::kRewindAtLatest) != 0 ? 2 : 3);
    } else {
      ShowPicture(ctx, base, c, 2);
    }
  }
  return false;
}

// Input is narrowed to the controller's player for the step and set back to 2 afterwards.
// InputStep has many early returns, so the pair stays out here, where each of them passes through
// the second call.
void PauseRewindInputStep(PPCContext& ctx, uint8_t* base) {
  const uint32_t c = uint32_t(ctx.r3);
  rex::CallGuest(ctx, base, in::kInputEnablePlayers, {Load32(base, c + pause_controller::kPlayer)});
  const bool leave = InputStep(ctx, base, c);
  rex::CallGuest(ctx, base, in::kInputEnablePlayers, {2});
  ctx.r3 = leave ? 1 : 0;
}

}  // namespace

REX_GUEST_FUNCTION(addr::kPauseShowRewindPicture, PauseShowRewindPicture)
REX_GUEST_FUNCTION(addr::kPauseRewindInputStep, PauseRewindInputStep)

}  // namespace game::bridges::pause
