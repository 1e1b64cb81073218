// The system message box job: the starter that takes the caller's texts, and the job's registry steps
// that wait for the other system UI, show the box, wait for it to close and free its texts.

#include <algorithm>
#include <cstdint>

#include "game/core/addresses.h"
#include "game/text_draw/addresses.h"
#include "guest/d3d9.h"
#include "rex/function_table.h"
#include "rex/logging.h"
#include "system_ui_internal.h"

namespace game::services {
namespace {

using namespace system_ui;

constexpr uint32_t kTitleTextBase = 200;  // text 200 + user: the title of a user's box
// A box the platform keeps refusing ends, as cancelled, after this many refusals.
constexpr uint32_t kMaxRefusals = 5;
constexpr uint32_t kRefusedError = 1223;

// A new 16-bit copy of a UTF-8 text: 4n + 2 bytes for n bytes, converted with room for 2n units. A
// missing text is taken as empty; the copy is terminated even when nothing converts into it.
uint32_t WideCopy(PPCContext& ctx, uint8_t* base, uint32_t text) {
  const uint32_t n = text != 0 ? rex::CallGuestU32(ctx, base, guest::kStrlen, {text}) : 0;
  const uint32_t copy = rex::CallGuestU32(ctx, base, top_level::addr::kOperatorNew, {4 * n + 2});
  rex::Store16(base, copy, 0);
  if (n != 0) rex::CallGuest(ctx, base, core::addr::kUtf8ToWide, {copy, text, 2 * n});
  return copy;
}

// Frees the box's texts and clears their words.
void FreeTexts(PPCContext& ctx, uint8_t* base, uint32_t box) {
  for (uint32_t field : {message_box::kTitle, message_box::kText, message_box::kButtons, message_box::kButtons + 4, message_box::kButtons + 8}) {
    rex::CallGuest(ctx, base, top_level::addr::kOperatorDelete, {rex::Load32(base, box + field)});
    rex::Store32(base, box + field, 0);
  }
}

// (box, user, title or 0, text, button texts, count, focus, flags) -> whether the job was registered.
void MessageBoxStart(PPCContext& ctx, uint8_t* base) {
  const uint32_t box = uint32_t(ctx.r3), user = uint32_t(ctx.r4), title = uint32_t(ctx.r5), text = uint32_t(ctx.r6);
  const uint32_t buttons = uint32_t(ctx.r7), focus = uint32_t(ctx.r9), flags = uint32_t(ctx.r10);
  // The box holds three button texts; a larger count would write past them.
  const uint32_t count = std::min(uint32_t(ctx.r8), message_box::kMaxButtons);
  if (rex::CallGuestU8(ctx, base, top_level::addr::kRegistryContains, {box}) != 0) {
    ReturnBool(ctx, false);
    return;
  }
  rex::Store32(base, box + message_box::kUser, user);
  uint32_t shown_title = title;
  if (shown_title == 0 && ValidUser(user)) shown_title = rex::CallGuestU32(ctx, base, text_draw::addr::kTextGet, {kTitleTextBase + user});
  if (shown_title == 0) shown_title = addr::kMessageBoxFallbackTitle;
  rex::Store32(base, box + message_box::kTitle, WideCopy(ctx, base, shown_title));
  rex::Store32(base, box + message_box::kText, WideCopy(ctx, base, text));
  for (uint32_t i = 0; i < count; ++i) {
    rex::Store32(base, box + message_box::kButtons + 4 * i, WideCopy(ctx, base, rex::Load32(base, buttons + 4 * i)));
  }
  rex::Store32(base, box + message_box::kButtonCount, count);
  rex::Store32(base, box + message_box::kFocus, focus);
  rex::Store32(base, box + message_box::kFlags, flags);
  rex::Store32(base, addr::kMessageBoxRefusals, 0);
  rex::Store8(base, addr::kMessageBoxClosedSeen, 0);
  const bool added = rex::CallGuestU8(ctx, base, top_level::addr::kRegistryAddChild, {box, addr::kMessageBoxName}) != 0;
  // A box that did not join keeps nothing: the next start would lose the texts.
  if (!added) FreeTexts(ctx, base, box);
  ReturnBool(ctx, added);
}

// Start step: waits for the other system UI to go, then shows the box. A refused box is asked again
// next frame, and after kMaxRefusals refusals it ends as cancelled.
void MessageBoxBegin(PPCContext& ctx, uint8_t* base) {
  const uint32_t box = uint32_t(ctx.r3);
  if (OverlayBusy(base)) {
    ReturnBool(ctx, false);
    return;
  }
  const uint32_t block = box + message_box::kRequest;
  ClearRequest(base, block);
  const uint32_t user = rex::Load32(base, box + message_box::kUser);
  uint32_t status;
  {
    rex::GuestStackFrame frame(ctx, base, 8);  // the ninth argument's doubleword, above the argument area
    rex::Store32(base, uint32_t(ctx.r1) + rex::GuestArgumentOffset(8), block);
    status = rex::CallGuestU32(ctx, base, guest::kUiShowMessageBoxEx,
                               {ValidUser(user) ? user : kAnyUser, rex::Load32(base, box + message_box::kTitle),
                                rex::Load32(base, box + message_box::kText), rex::Load32(base, box + message_box::kButtonCount), box + message_box::kButtons,
                                rex::Load32(base, box + message_box::kFocus), rex::Load32(base, box + message_box::kFlags), box + message_box::kResult});
  }
  if (status == request_block::kPending) {
    SetSigninWord(base, signin_state::kSystemUiShown, 1);
    ReturnBool(ctx, true);
    return;
  }
  const uint32_t refusals = rex::Load32(base, addr::kMessageBoxRefusals) + 1;
  rex::Store32(base, addr::kMessageBoxRefusals, refusals);
  if (refusals < kMaxRefusals) {
    ReturnBool(ctx, false);
    return;
  }
  rex::LogWarn("core", "the system refused a message box {} times (last status {}); it ends as cancelled", refusals,
               status);
  rex::Store32(base, block + request_block::kExtendedError, kRefusedError);
  rex::Store32(base, block + request_block::kStatus, status);
  ReturnBool(ctx, true);
}

// Update step: over once the box has closed and both overlay words are clear. A closed box whose UI
// the system never reports gone stops waiting after kSystemUiWaitMs, and takes back the UI-shown word
// it set itself.
void MessageBoxUpdate(PPCContext& ctx, uint8_t* base) {
  const uint32_t box = uint32_t(ctx.r3);
  if (RequestPending(base, box + message_box::kRequest)) {
    ReturnBool(ctx, false);
    return;
  }
  if (!OverlayBusy(base)) {
    ReturnBool(ctx, true);
    return;
  }
  const uint32_t now = rex::CallGuestU32(ctx, base, guest::kReadTickCount);
  if (rex::Load8(base, addr::kMessageBoxClosedSeen) == 0) {
    rex::Store8(base, addr::kMessageBoxClosedSeen, 1);
    rex::Store32(base, addr::kMessageBoxClosedSince, now);
  }
  if (now - rex::Load32(base, addr::kMessageBoxClosedSince) < kSystemUiWaitMs) {
    ReturnBool(ctx, false);
    return;
  }
  rex::LogWarn("core", "a message box closed {} ms ago and the system never reported its UI gone; it ends",
               kSystemUiWaitMs);
  SetSigninWord(base, signin_state::kSystemUiShown, 0);
  ReturnBool(ctx, true);
}

// End step: frees the texts.
void MessageBoxEnd(PPCContext& ctx, uint8_t* base) {
  FreeTexts(ctx, base, uint32_t(ctx.r3));
  ReturnBool(ctx, true);
}

}  // namespace

REX_GUEST_FUNCTION(addr::kMessageBoxStart, MessageBoxStart)
REX_GUEST_FUNCTION(addr::kMessageBoxBegin, MessageBoxBegin)
REX_GUEST_FUNCTION(addr::kMessageBoxUpdate, MessageBoxUpdate)
REX_GUEST_FUNCTION(addr::kMessageBoxEnd, MessageBoxEnd)

}  // namespace game::services
