// System-UI requests: the requesters of the system views (a player's card, the achievements, the
// friends and the late-bound view of export 779), the request job's registry steps that open the view
// and wait for the system UI to come up and go, the queries of the screens, and the disc-error screen
// on a thread of its own.

#include <cstdint>

#include "game/text_draw/addresses.h"
#include "rex/function_table.h"
#include "rex/logging.h"
#include "system_ui_internal.h"

namespace game::services {
namespace {

using namespace system_ui;

// Request types and the views they open.
enum RequestType : uint32_t {
  kGamerCard = 0,
  kPlayerReview = 1,
  kAchievements = 2,
  kFriends = 3,
  kGameInvite = 4,
  kExport773 = 5,
  kLateBoundView = 6,
  kQuickChat = 7,
};

// The card of another player may be shown with the privilege to see anybody's, or with the one to
// see friends' when the player is a friend.
constexpr uint32_t kPrivilegeAnyCard = 249, kPrivilegeFriendsCards = 248;
constexpr uint32_t kTextCardRefused = 696, kTextOk = 660;
constexpr uint32_t kRefusalBoxFlags = 1;

// Registers the request for the view (refused while one is registered); the fields are written only
// once the request is in, so a refused call never touches a running request.
bool Request(PPCContext& ctx, uint8_t* base, uint32_t type, uint64_t player_id) {
  if (rex::CallGuestU8(ctx, base, top_level::addr::kRegistryAddChild, {addr::kSystemUiRequest, addr::kSystemUiRequestName}) == 0) {
    return false;
  }
  rex::Store32(base, addr::kSystemUiRequest + system_ui_request::kType, type);
  rex::Store64(base, addr::kSystemUiRequest + system_ui_request::kPlayerId, player_id);
  return true;
}

// (address of a 64-bit player id) -> bool
void RequestGamerCardUi(PPCContext& ctx, uint8_t* base) {
  const uint32_t player = uint32_t(ctx.r3);
  ReturnBool(ctx, rex::CallGuestU8(ctx, base, addr::kActiveUserOnlineReady) != 0 &&
                      Request(ctx, base, kGamerCard, rex::Load64(base, player)));
}

void RequestAchievementsUi(PPCContext& ctx, uint8_t* base) {
  const uint32_t active = ActiveUser(base);
  const bool ready = rex::CallGuestU8(ctx, base, addr::kIsUserReady, {ValidUser(active) ? active : 0xFFFFFFFFu}) != 0;
  ReturnBool(ctx, ready && Request(ctx, base, kAchievements, 0));
}

void RequestFriendsUi(PPCContext& ctx, uint8_t* base) {
  ReturnBool(ctx, rex::CallGuestU8(ctx, base, addr::kActiveUserOnlineReady) != 0 && Request(ctx, base, kFriends, 0));
}

void RequestLateBoundViewUi(PPCContext& ctx, uint8_t* base) {
  ReturnBool(ctx,
             rex::CallGuestU8(ctx, base, addr::kActiveUserOnlineReady) != 0 && Request(ctx, base, kLateBoundView, 0));
}

void SystemUiRequestIdle(PPCContext& ctx, uint8_t* base) {
  ReturnBool(ctx, rex::CallGuestU8(ctx, base, top_level::addr::kRegistryContains, {addr::kSystemUiRequest}) == 0);
}

void SystemUiBusy(PPCContext& ctx, uint8_t* base) { ReturnBool(ctx, OverlayBusy(base)); }

// The card check of request type 0: whether the user may see the player's card. When not, the
// refusal box takes the view's place; the answer then says whether the request goes on (waiting for
// the box) or ends.
enum class CardCheck { kShow, kBoxShown, kEnd };
CardCheck CheckCard(PPCContext& ctx, uint8_t* base, uint32_t request, uint32_t user) {
  rex::GuestStackFrame frame(ctx, base, 16);
  const uint32_t own = frame.Local(), answer = frame.Local(8);
  rex::Store64(base, own, 0);
  if (rex::CallGuestU32(ctx, base, guest::kXamUserGetXUID, {user, own}) != 0) return CardCheck::kEnd;
  const uint32_t player = request + system_ui_request::kPlayerId;
  if (rex::Load64(base, own) == rex::Load64(base, player)) return CardCheck::kShow;
  if (rex::CallGuestU8(ctx, base, addr::kUserHasPrivilege, {user, kPrivilegeAnyCard}) != 0) return CardCheck::kShow;
  if (rex::CallGuestU8(ctx, base, addr::kUserHasPrivilege, {user, kPrivilegeFriendsCards}) != 0) {
    rex::Store32(base, answer, 0);
    if (rex::CallGuestU32(ctx, base, guest::kXamUserAreUsersFriends, {user, player, 1, answer, 0}) == 0 &&
        rex::Load32(base, answer) != 0) {
      return CardCheck::kShow;
    }
  }
  const uint32_t text = rex::CallGuestU32(ctx, base, text_draw::addr::kTextGet, {kTextCardRefused});
  rex::Store32(base, answer, rex::CallGuestU32(ctx, base, text_draw::addr::kTextGet, {kTextOk}));
  const bool shown = rex::CallGuestU8(ctx, base, addr::kMessageBoxStart,
                                      {addr::kSystemMessageBox, user, 0, text, answer, 1, 0, kRefusalBoxFlags}) != 0;
  return shown ? CardCheck::kBoxShown : CardCheck::kEnd;
}

// Opens the view of the request's type; true when the system opened it.
bool OpenView(PPCContext& ctx, uint8_t* base, uint32_t request, uint32_t type, uint32_t user) {
  const uint64_t player = rex::Load64(base, request + system_ui_request::kPlayerId);
  uint32_t status = 1;
  switch (type) {
    case kGamerCard: status = rex::CallGuestU32(ctx, base, guest::kXamShowGamerCardUIForXUID, {user, player, 0}); break;
    case kPlayerReview: status = rex::CallGuestU32(ctx, base, guest::kXamShowPlayerReviewUI, {user, player}); break;
    case kAchievements: status = rex::CallGuestU32(ctx, base, guest::kXamShowAchievementsUI, {user, 0}); break;
    case kFriends: status = rex::CallGuestU32(ctx, base, guest::kXamShowFriendsUI, {user}); break;
    case kGameInvite: status = rex::CallGuestU32(ctx, base, guest::kXamShowGameInviteUI, {user, 0, 0, 0}); break;
    case kExport773: status = rex::CallGuestU32(ctx, base, guest::kSystemExport773, {user}); break;
    case kLateBoundView: status = rex::CallGuestU32(ctx, base, guest::kSystemExport779, {user, 1}); break;
    case kQuickChat: status = rex::CallGuestU32(ctx, base, guest::kXamShowQuickChatUI, {user}); break;
    default: break;
  }
  return status == 0;
}

// Start step: opens the view (or the refusal box of a card), or asks the registry to end the request.
// Always true: the request goes on to its update step unless it asked to end.
void SystemUiRequestBegin(PPCContext& ctx, uint8_t* base) {
  const uint32_t request = uint32_t(ctx.r3);
  rex::Store8(base, request + system_ui_request::kUiSeen, 0);
  rex::Store32(base, addr::kSystemUiRequestOpened, rex::CallGuestU32(ctx, base, guest::kReadTickCount));
  const uint32_t user = ActiveUser(base);
  const uint32_t type = rex::Load32(base, request + system_ui_request::kType);
  bool goes_on = ValidUser(user);
  if (goes_on && type == kGamerCard) {
    const CardCheck check = CheckCard(ctx, base, request, user);
    if (check != CardCheck::kShow) {
      goes_on = check == CardCheck::kBoxShown;
      if (!goes_on) rex::CallGuest(ctx, base, top_level::addr::kRegistryRequestEnd, {request});
      ReturnBool(ctx, true);
      return;
    }
  }
  if (goes_on) goes_on = OpenView(ctx, base, request, type, user);
  if (!goes_on) rex::CallGuest(ctx, base, top_level::addr::kRegistryRequestEnd, {request});
  ReturnBool(ctx, true);
}

// Update step: waits for the system UI to come up, then for it to go. A view whose UI never comes up
// ends after kSystemUiWaitMs, so the next request is not refused for ever.
void SystemUiRequestUpdate(PPCContext& ctx, uint8_t* base) {
  const uint32_t request = uint32_t(ctx.r3);
  if (rex::Load8(base, request + system_ui_request::kUiSeen) != 0) {
    ReturnBool(ctx, !OverlayBusy(base));
    return;
  }
  if (OverlayBusy(base)) {
    rex::Store8(base, request + system_ui_request::kUiSeen, 1);
    ReturnBool(ctx, false);
    return;
  }
  const uint32_t waited =
      rex::CallGuestU32(ctx, base, guest::kReadTickCount) - rex::Load32(base, addr::kSystemUiRequestOpened);
  if (waited < kSystemUiWaitMs) {
    ReturnBool(ctx, false);
    return;
  }
  rex::LogWarn("core", "the system view of request type {} never came up; the request ends after {} ms",
               rex::Load32(base, request + system_ui_request::kType), waited);
  ReturnBool(ctx, true);
}

void SystemUiRequestEnd(PPCContext& ctx, uint8_t* base) {
  rex::Store8(base, uint32_t(ctx.r3) + system_ui_request::kUiSeen, 0);
  ReturnBool(ctx, true);
}

// -> the handle of the thread that shows the disc-error screen and then ends the title.
void StartDiscErrorUiThread(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = rex::CallGuestU32(ctx, base, guest::kCreateGuestThread, {0, 0, addr::kDiscErrorUiThread, 0, 0, 0});
}

void DiscErrorUiThread(PPCContext& ctx, uint8_t* base) {
  const uint32_t active = ActiveUser(base);
  rex::CallGuest(ctx, base, guest::kXamShowDirtyDiscErrorUI, {ValidUser(active) ? active : kAnyUser});
  rex::CallGuest(ctx, base, addr::kLaunchTitle, {0, 0});
}

}  // namespace

REX_GUEST_FUNCTION(addr::kRequestGamerCardUi, RequestGamerCardUi)
REX_GUEST_FUNCTION(addr::kRequestAchievementsUi, RequestAchievementsUi)
REX_GUEST_FUNCTION(addr::kRequestFriendsUi, RequestFriendsUi)
REX_GUEST_FUNCTION(addr::kRequestLateBoundViewUi, RequestLateBoundViewUi)
REX_GUEST_FUNCTION(addr::kSystemUiRequestIdle, SystemUiRequestIdle)
REX_GUEST_FUNCTION(addr::kSystemUiBusy, SystemUiBusy)
REX_GUEST_FUNCTION(addr::kSystemUiRequestBegin, SystemUiRequestBegin)
REX_GUEST_FUNCTION(addr::kSystemUiRequestUpdate, SystemUiRequestUpdate)
REX_GUEST_FUNCTION(addr::kSystemUiRequestEnd, SystemUiRequestEnd)
REX_GUEST_FUNCTION(addr::kStartDiscErrorUiThread, StartDiscErrorUiThread)
REX_GUEST_FUNCTION(addr::kDiscErrorUiThread, DiscErrorUiThread)

}  // namespace game::services
