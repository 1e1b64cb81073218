// Small questions the online screens ask each frame: did a player back out or accept, is a join
// request of the system waiting, may the room start, which session did the player choose; the
// room's people button and a reader of the system time.
#include "game/input/addresses.h"
#include "game/online/addresses.h"
#include "game/online/lobby_layout.h"
#include "game/services/addresses.h"
#include "guest/containers.h"
#include "guest/imports.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace game::online {
namespace {

// Turns controller input, waiting join requests and lobby fields into small answers in r3, which
// the online screens act on. BackOrJoin is the shared test for backing out, and the room polls
// build on it with -1 for leave, 0 for wait and 1 for go. RoomStartPoll sets the countdown latch,
// and from then on InputBackOrJoinUnlessStarting ignores back and join requests.
constexpr uint32_t kEventCountdownDone = 16;
constexpr uint32_t kStartButtons = 0x200;
constexpr uint32_t kCursorButtons = 0x55000;
// A subset of kCursorButtons: 0x55000 is 0x11000 plus 0x44000, so a cursor press without these
// bits moves down.
constexpr uint32_t kCursorUpButtons = 0x11000;
constexpr uint32_t kCountdownLatch = lobby::kRoomBytes + 0;
constexpr uint16_t kUnmeasured = 0xFFFF;
constexpr uint32_t kSystemViewMissing = 120;

// The pressed check gives a player index or a negative number, so player 0 counts as a press. The
// request answer is a byte, hence the mask.
bool BackOrJoin(PPCContext& ctx, uint8_t* base) {
  return rex::CallGuestS32(ctx, base, input::addr::kInputPlayerPressedB) >= 0 ||
         (rex::CallGuest(ctx, base, services::addr::kJoinRequestPendingFor, {0xFFFFFFFFu}) & 0xFF) == 1;
}

void InputBackPressed(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = rex::CallGuestS32(ctx, base, input::addr::kInputPlayerPressedB) >= 0 ? 1 : 0;
}
void InputBackOrJoinRequest(PPCContext& ctx, uint8_t* base) { ctx.r3 = BackOrJoin(ctx, base) ? 1 : 0; }

void InputBackOrJoinUnlessStarting(PPCContext& ctx, uint8_t* base) {
  const uint32_t L = uint32_t(ctx.r3);
  // The latch is tested first, so a starting room does not poll the button at all.
  ctx.r3 = rex::Load8(base, L + kCountdownLatch) != 0 ? 0 : (BackOrJoin(ctx, base) ? 1 : 0);
}

// Starting wins over backing out, but needs at least two members. With a settings byte of 4, n = 4
// starts at once, n = 2 starts when the countdown reaches 0, and n = 1 never starts.
int32_t RoomInput(PPCContext& ctx, uint8_t* base, uint32_t L, uint32_t n) {
  if (n > 1) {
    if (n >= rex::Load8(base, L + lobby::kSettings + 1)) return 1;
    if (rex::Load32(base, L + lobby::kCountdown) == 0) return 1;
  }
  return BackOrJoin(ctx, base) ? -1 : 0;
}
void RoomInputPoll(PPCContext& ctx, uint8_t* base) {
  // Widened with its sign, so -1 fills the whole 64-bit register.
  ctx.r3 = uint64_t(int64_t(RoomInput(ctx, base, uint32_t(ctx.r3), uint32_t(ctx.r4))));
}

void RoomStartPoll(PPCContext& ctx, uint8_t* base) {
  const uint32_t L = uint32_t(ctx.r3);
  // Any player's start button or a finished countdown triggers the virtual call. The latch set
  // after it keeps later polls from repeating the call, and they go on answering 1.
  if (rex::Load8(base, L + kCountdownLatch) == 0 &&
      (rex::CallGuestS32(ctx, base, input::addr::kInputPlayerPressing, {kStartButtons, 0}) >= 0 ||
       rex::Load32(base, L + lobby::kCountdown) == 0)) {
    rex::CallVirtual(ctx, base, L, kEventCountdownDone);
    rex::Store8(base, L + kCountdownLatch, 1);
  }
  ctx.r3 = rex::Load8(base, L + kCountdownLatch);
}

int32_t CursorPoll(PPCContext& ctx, uint8_t* base, uint32_t L) {
  const bool own = rex::Load8(base, L + lobby::kOwnTransport) != 0;
  guest::GuestVector list(ctx, base, L + (own ? lobby::kLocalSessions : lobby::kOnlineSessions), session_entry::kSize);
  const int32_t n = int32_t(list.size());
  // An empty list answers -1 and leaves the stored selection as it was.
  if (n <= 0) return -1;
  int32_t sel = int32_t(rex::Load32(base, L + lobby::kSelectedEntry));
  // The list may have shrunk since the last poll, so a selection past its end moves to the last
  // entry.
  if (sel >= n) sel = n - 1;
  if (rex::CallGuestS32(ctx, base, input::addr::kInputPlayerPressing, {kCursorButtons, 0}) >= 0) {
    // Moves wrap at both ends: with n = 5, up from 0 gives (0 + 5 - 1) % 5 = 4, and down from 4
    // gives 0. With nothing selected, down from -1 gives 0.
    const int32_t step =
        rex::CallGuestS32(ctx, base, input::addr::kInputPlayerPressing, {kCursorUpButtons, 0}) >= 0 ? -1 : 1;
    // A selection below -1 (never written by the lobby) still lands inside the list.
    sel = int32_t(((int64_t(sel) + n + step) % n + n) % n);
  }
  // Stored before the checks below, so the cursor may rest on a session that cannot be chosen yet.
  rex::Store32(base, L + lobby::kSelectedEntry, uint32_t(sel));
  bool selectable = sel >= 0;
  // While measuring runs, a session must have been measured and have a figure other than 0xFFFF.
  // Once it stops, any selected entry will do.
  if (selectable && rex::Load32(base, L + lobby::kQosRunning) != 0) {
    const uint32_t e = list.At(uint32_t(sel));
    selectable = rex::Load8(base, e + session_entry::kMeasured) != 0 && rex::Load16(base, e + session_entry::kFigure2) != kUnmeasured;
  }
  return rex::CallGuestS32(ctx, base, input::addr::kInputPlayerPressedA) >= 0 && selectable ? sel : -1;
}
void SessionListCursorPoll(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = uint64_t(int64_t(CursorPoll(ctx, base, uint32_t(ctx.r3))));
}

// Backing out comes first, so it works while players are still missing. Accepting needs all
// expected players joined and at least two list entries.
int32_t RoomInputOfLobby(PPCContext& ctx, uint8_t* base, uint32_t L) {
  if (BackOrJoin(ctx, base)) return -1;
  if (rex::Load32(base, L + lobby::kJoinedPlayers) < rex::Load32(base, L + lobby::kExpectedMembers)) return 0;
  if (rex::Load32(base, L + lobby::kListCount) < 2) return 0;
  return rex::CallGuestS32(ctx, base, input::addr::kInputPlayerPressedA) >= 0 ? 1 : 0;
}
void LobbyRoomInput(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = uint64_t(int64_t(RoomInputOfLobby(ctx, base, uint32_t(ctx.r3))));
}

void LobbyOpenPeopleView(PPCContext& ctx, uint8_t* base) {
  const uint32_t L = uint32_t(ctx.r3);
  // Does nothing while a system view request is busy, in play mode or on the lobby's own
  // transport.
  if ((rex::CallGuestU8(ctx, base, services::addr::kSystemUiRequestIdle) == 0) || rex::Load8(base, L + lobby::kPlayModeByte) != 0 ||
      rex::Load8(base, L + lobby::kOwnTransport) != 0)
    return;
  if (rex::CallGuestU8(ctx, base, services::addr::kUserInMemberList, {0xFFFFFFFFu}) != 0 &&
      uint32_t(rex::CallGuest(ctx, base, services::addr::kActiveUserMemberCount)) != 1) {
    // Tested before the block is cleared, since zeroing it would wipe a request still in progress.
    if (request_block::Pending(base, L + lobby::kRequestE)) return;
    rex::CallGuest(ctx, base, input::addr::kUiSoundConfirm);
    rex::FillGuest(base, L + lobby::kRequestE, 0, request_block::kSize);
    rex::CallGuest(ctx, base, addr::kLateBoundSystemView, {rex::Load32(base, L + lobby::kUserIndex), L + lobby::kRequestE});
    return;
  }
  // Reached when the user is not in the member list or the member count is 1: the friends view
  // opens instead.
  rex::CallGuest(ctx, base, input::addr::kUiSoundConfirm);
  rex::CallGuest(ctx, base, services::addr::kRequestFriendsUi);
}

// The platform offers no system view behind the party export: the call answers that it is not
// available, as the export's late binding does when the export is missing.
void LateBoundSystemView(PPCContext& ctx, uint8_t*) { ctx.r3 = kSystemViewMissing; }

void StoreSystemTime(PPCContext& ctx, uint8_t* base) {
  // The destination pointer is the second argument, r4; the first is not used.
  rex::CallGuest(ctx, base, guest::kKeQuerySystemTime, {ctx.r4});
}

}  // namespace

REX_GUEST_FUNCTION(addr::kInputBackPressed, InputBackPressed)
REX_GUEST_FUNCTION(addr::kInputBackOrJoinRequest, InputBackOrJoinRequest)
REX_GUEST_FUNCTION(addr::kInputBackOrJoinUnlessStarting, InputBackOrJoinUnlessStarting)
REX_GUEST_FUNCTION(addr::kRoomInputPoll, RoomInputPoll)
REX_GUEST_FUNCTION(addr::kRoomStartPoll, RoomStartPoll)
REX_GUEST_FUNCTION(addr::kSessionListCursorPoll, SessionListCursorPoll)
REX_GUEST_FUNCTION(addr::kLobbyRoomInput, LobbyRoomInput)
REX_GUEST_FUNCTION(addr::kLobbyOpenPeopleView, LobbyOpenPeopleView)
REX_GUEST_FUNCTION(addr::kLateBoundSystemView, LateBoundSystemView)
REX_GUEST_FUNCTION(addr::kStoreSystemTime, StoreSystemTime)

}  // namespace game::online
