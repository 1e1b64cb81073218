// The join-aware message box: a message box of the front end with an icon beside it that closes
// itself once a join request has waited for 180 of its updates while no system overlay showed.

#include "game/services/addresses.h"
#include "game/shell/addresses.h"
#include "game/shell/shell_layout.h"
#include "game/text_draw/addresses.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "text_internal.h"

namespace game::graphics::text {
namespace {

// Runs a message box task through four guest entry points: start, update, end and draw. Each does
// its own small part and hands the rest to the shared message box task function of the same stage.
// Start fills the box's fields and spawns the icon, update moves the icon and runs the join
// countdown, and end gives the icon back. The state between calls lives in the guest box record,
// chiefly the icon handle and the countdown, so start has to run before the others.
constexpr uint32_t kOnlyPlayerZero = 0;
constexpr uint32_t kBoxDrawLayer = 24;
constexpr uint32_t kAnyUser = 0xFFFFFFFFu;

// Gives the guest address of the handle field inside the box, not the handle's value; the handle
// calls take that address.
uint32_t Icon(uint32_t box) { return box + join_message_box::kIconHandle; }

// (box) -> 1
void JoinAwareMessageBoxStart(PPCContext& ctx, uint8_t* base) {
  const uint32_t box = uint32_t(ctx.r3);
  rex::CallGuest(ctx, base, sh::kResultTaskInit, {box});
  rex::Store32(base, box + shell::result_task::kMessageText, uint32_t(rex::CallGuest(ctx, base, text_draw::addr::kTextGet, {join_message_box::kTextId})));
  rex::Store32(base, box + shell::result_task::kPlayerMode, kOnlyPlayerZero);
  rex::Store32(base, box + shell::result_task::kBoxDrawLayer, kBoxDrawLayer);
  rex::StoreF32(base, box + shell::result_task::kMargin, rex::LoadF32(base, addr::kJoinAwareMessageBoxMargin));
  // The icon starts with its flag at 0 and gets 1 only when an update has found an anchor to place
  // it by.
  rex::CallGuest(ctx, base, sh::kUiTransitionSpawnFixed, {Icon(box)});
  rex::CallGuest(ctx, base, sh::kIdHandleSetFlag, {Icon(box), 0});
  rex::Store32(base, box + join_message_box::kCountdown, uint32_t(join_message_box::kCountdownStart));
  ctx.r3 = rex::CallGuest(ctx, base, sh::kMessageBoxTaskStart, {box});
}

// (box) -> 1 ends the box
void JoinAwareMessageBoxUpdate(PPCContext& ctx, uint8_t* base) {
  const uint32_t box = uint32_t(ctx.r3);
  {
    rex::GuestStackFrame frame(ctx, base, 12);
    const uint32_t point = frame.Local();
    // Only the low byte of the result counts as the answer. The anchor is two floats, x then y,
    // and the icon sits at that point less its fixed offsets.
    if (rex::CallGuest(ctx, base, sh::kMessageBoxTaskAnchor, {box, point}) & 0xFF) {
      ctx.f1 = rex::LoadF32(base, point) - rex::LoadF32(base, addr::kJoinAwareMessageBoxIconX);
      ctx.f2 = rex::LoadF32(base, point + 4) - rex::LoadF32(base, addr::kJoinAwareMessageBoxIconY);
      rex::CallGuest(ctx, base, sh::kIdHandleSetPosition, {Icon(box)});
      rex::CallGuest(ctx, base, sh::kIdHandleSetFlag, {Icon(box), 1});
    } else {
      rex::CallGuest(ctx, base, sh::kIdHandleSetFlag, {Icon(box), 0});
    }
  }
  if (!(rex::CallGuest(ctx, base, services::addr::kJoinRequestPendingFor, {kAnyUser}) & 0xFF)) {
    // Without a waiting request the countdown goes back to its start, so separate short requests
    // do not add up.
    rex::Store32(base, box + join_message_box::kCountdown, uint32_t(join_message_box::kCountdownStart));
  } else {
    int32_t countdown = int32_t(rex::Load32(base, box + join_message_box::kCountdown));
    // A busy system overlay pauses the countdown without resetting it: 50 stays 50 and goes on to
    // 49 once the overlay is gone.
    if (!(rex::CallGuest(ctx, base, services::addr::kSystemUiBusy) & 0xFF)) --countdown;
    rex::Store32(base, box + join_message_box::kCountdown, uint32_t(countdown));
    // Returning here skips the shared update, so the 1 that ends the box cannot be overwritten by
    // its result.
    if (countdown < 1) {
      ctx.r3 = 1;
      return;
    }
  }
  ctx.r3 = rex::CallGuest(ctx, base, sh::kMessageBoxTaskUpdate, {box});
}

// (box) -> 1
void JoinAwareMessageBoxEnd(PPCContext& ctx, uint8_t* base) {
  const uint32_t box = uint32_t(ctx.r3);
  rex::CallGuest(ctx, base, sh::kIdHandleRelease, {Icon(box)});
  ctx.r3 = rex::CallGuest(ctx, base, sh::kMessageBoxTaskEnd, {box});
}

// (box)
void JoinAwareMessageBoxDraw(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, sh::kMessageBoxTaskDraw, {uint32_t(ctx.r3)});
}

}  // namespace

REX_GUEST_FUNCTION(addr::kJoinAwareMessageBoxStart, JoinAwareMessageBoxStart)
REX_GUEST_FUNCTION(addr::kJoinAwareMessageBoxUpdate, JoinAwareMessageBoxUpdate)
REX_GUEST_FUNCTION(addr::kJoinAwareMessageBoxEnd, JoinAwareMessageBoxEnd)
REX_GUEST_FUNCTION(addr::kJoinAwareMessageBoxDraw, JoinAwareMessageBoxDraw)

}  // namespace game::graphics::text
