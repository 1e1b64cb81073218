// The operations that move the lobby between its phases: beginning (the local member, then joining
// the chosen session or going on to host or search), starting and stopping the search, and opening
// the room once the session exists. Each answers 0 or a negative failure.
#include <cstring>

#include "game/online/addresses.h"
#include "game/online/lobby_layout.h"
#include "game/services/addresses.h"
#include "guest/containers.h"
#include "guest/imports.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"
#include "rex/logging.h"

namespace game::online {
namespace {

// Drives the lobby by writing its fields and then pushing the next mode or issuing the next
// request. BeginSession rebuilds the member list with just the local player, copies the chosen
// search entry into the lobby when joining, and ends by pushing create or browse. Starting a
// search and opening the room both choose between the transport at kTransport and the platform's
// requests by the kOwnTransport byte. Answers travel in r3, and a negative one from a stage ends
// the sequence there.
constexpr uint32_t kFail = guest::kNetGenericFailure;
// How long the begin waits for the network stack to report this console's address.
constexpr uint32_t kAddressWaitMs = 2000;
constexpr uint32_t kQuickMatchWait = 1200;

void Raise(PPCContext& ctx, uint8_t* base, uint32_t L, uint32_t slot) { rex::CallVirtual(ctx, base, L, slot); }
bool OwnTransport(const uint8_t* base, uint32_t L) { return rex::Load8(base, L + lobby::kOwnTransport) != 0; }
bool QuickMatch(const uint8_t* base, uint32_t L) { return rex::Load8(base, L + lobby::kQuickMatch) != 0; }
// Only meaningful while the list holds a member: in an empty list the next pointer is the sentinel
// itself, and the result is an address inside the lobby, not a record.
uint32_t FirstMember(const uint8_t* base, uint32_t L) {
  return rex::Load32(base, L + lobby::kListSentinel + member_node::kNext) + member_node::kMember;
}

// Asks for this console's title address until the network stack reports it. The platform reports
// it within a few frames; a stack that never does makes the begin fail instead of hanging the game.
bool WaitForAddress(PPCContext& ctx, uint8_t* base, uint32_t block) {
  const uint32_t start = uint32_t(rex::CallGuest(ctx, base, guest::kReadTickCount));
  while (rex::CallGuest(ctx, base, guest::kNetXNetGetTitleXnAddr, {block}) == 0) {
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFF00 to 0x00000100 it
    // gives 512 ms.
    if (uint32_t(rex::CallGuest(ctx, base, guest::kReadTickCount)) - start >= kAddressWaitMs) {
      rex::LogWarn("online", "lobby: no network address after {} ms; the session is not begun", kAddressWaitMs);
      return false;
    }
  }
  return true;
}

// The local member record at `m` (zeroed first); false when the address never came.
bool BuildLocalMember(PPCContext& ctx, uint8_t* base, uint32_t L, uint32_t m, uint32_t scratch) {
  rex::FillGuest(base, m, 0, member::kSize);
  if (!WaitForAddress(ctx, base, m + member::kAddressBlock)) return false;
  rex::Store32(base, scratch, 0);
  if (rex::CallGuest(ctx, base, guest::kLinkWordQuery, {scratch}) == 0)
    rex::Store32(base, m + member::kLinkWord, rex::Load32(base, scratch));
  const uint32_t user = rex::Load32(base, L + lobby::kUserIndex), key = rex::Load32(base, L + lobby::kNextMemberKey);
  rex::Store8(base, m + member::kPlayerCount, 1);
  rex::Store32(base, m + member::kKey, key);
  rex::Store32(base, m + member::kLocalUser, 0xFFFFFFFFu);
  rex::Store8(base, m + member::kFlagByte, uint8_t(user));
  rex::CallGuest(ctx, base, guest::kXamUserGetXUID, {user, m + member::kPlayerId});
  // The name: at most 15 bytes and the terminator, then at most 16 wide units, always terminated.
  rex::FillGuest(base, scratch, 0, 16);
  rex::CallGuest(ctx, base, guest::kXamUserGetName, {user, scratch, 16});
  // The conversion below is given a length of 0xFFFFFFFF, meaning up to the terminator, so byte 15
  // is forced to zero however the name call filled the buffer.
  rex::Store8(base, scratch + 15, 0);
  rex::CallGuest(ctx, base, guest::kNarrowToWideConvert, {0, 0, scratch, 0xFFFFFFFFu, m + member::kName, member::kNameChars});
  rex::Store16(base, m + member::kName + 2 * (member::kNameChars - 1), 0);
  rex::Store32(base, m + member::kPrivateSlot, rex::Load32(base, L + lobby::kInvitationFlag));
  rex::Store32(base, m + member::kAttribute, key);
  std::memmove(rex::HostPtr(base, m + member::kProgress + 8), rex::HostPtr(base, L + lobby::kMemberExtra), 16);
  // One less than the settings byte: 4 is stored as 3, and 0 wraps to 0xFFFFFFFF.
  rex::Store32(base, m + member::kTrailing, uint32_t(rex::Load8(base, L + lobby::kSettings + 1)) - 1);
  return true;
}

// The chosen entry's session: its information, slot counts and, on the local member, its figures.
void TakeEntry(uint8_t* base, uint32_t L, uint32_t e) {
  std::memmove(rex::HostPtr(base, L + lobby::kSessionInfo), rex::HostPtr(base, e + session_entry::kInfo), session_entry::kInfoSize);
  // The intake stored these as open plus filled slots. With kOwnTransport off, LobbyCreateSession
  // leaves them alone for a joiner, so they are the counts its create call passes.
  rex::Store32(base, L + lobby::kPublicSlots, rex::Load32(base, e + session_entry::kPublicSlots));
  rex::Store32(base, L + lobby::kPrivateSlots, rex::Load32(base, e + session_entry::kPrivateSlots));
  if (rex::Load32(base, L + lobby::kListCount) == 0) return;
  const uint32_t m = FirstMember(base, L);
  rex::Store16(base, m + member::kFigure1, rex::Load16(base, e + session_entry::kFigure1));
  rex::Store16(base, m + member::kFigure2, rex::Load16(base, e + session_entry::kFigure2));
}

// The first call, with kBegun still 0, sets the lobby up and goes on to create or browse. A later
// call joins the entry in kSelectedEntry, unless a notice code sends it to the error mode. Having
// no valid entry selected marks the lobby as closing and still answers 0.
uint32_t BeginSession(PPCContext& ctx, uint8_t* base, uint32_t L) {
  bool join = false;
  if (rex::Load32(base, L + lobby::kBegun) != 0) {
    if (rex::Load32(base, L + lobby::kNoticeCode) != 0) {
      rex::CallGuest(ctx, base, addr::kSessionModePush, {L, kModeError});
      return 0;
    }
    const int32_t selected = int32_t(rex::Load32(base, L + lobby::kSelectedEntry));
    guest::GuestVector list(ctx, base, L + lobby::kOnlineSessions, session_entry::kSize);
    // The index is compared as signed, so the 0xFFFFFFFF that LobbyStopSearch leaves reads as -1
    // and takes the closing path.
    if (selected < 0 || selected >= int32_t(list.size())) {
      rex::Store8(base, L + lobby::kClosing, 1);
      return 0;
    }
    join = true;
  }
  // The pool is reset and the sentinel linked to itself, which is the empty list. This happens
  // before the checks below, so a begin that fails there leaves no members linked.
  rex::CallVirtual(ctx, base, L + lobby::kPool, node_pool::kSlotReset);
  const uint32_t sentinel = L + lobby::kListSentinel;
  rex::Store32(base, sentinel + member_node::kNext, sentinel);
  rex::Store32(base, sentinel + member_node::kPrev, sentinel);
  rex::Store32(base, L + lobby::kListHead, sentinel);
  rex::Store32(base, L + lobby::kListCount, 0);
  const bool may_play = OwnTransport(base, L)
                            ? rex::CallGuestU8(ctx, base, services::addr::kNetworkLinkUp) != 0 &&
                                  rex::CallGuestU8(ctx, base, services::addr::kActiveUserSignedIn) != 0
                            : rex::CallGuestU8(ctx, base, services::addr::kActiveUserOnlineReady) != 0;
  if (!may_play) return kFail;
  const bool host = rex::Load8(base, L + lobby::kHostChoice) != 0;
  rex::Store32(base, L + lobby::kHostFlag, host ? 1 : 0);
  // Has to be set before BuildLocalMember, which copies it into the member's private-slot field.
  rex::Store32(base, L + lobby::kInvitationFlag, rex::Load8(base, L + lobby::kInvitationChoice) != 0 ? 1 : 0);
  // The frame holds the record, 8 bytes of spacing and 16 bytes of scratch, which is just enough
  // for the name buffer.
  rex::GuestStackFrame frame(ctx, base, member::kSize + 24);
  const uint32_t m = frame.Local(), scratch = frame.Local(member::kSize + 8);
  if (!BuildLocalMember(ctx, base, L, m, scratch)) return kFail;
  // The lobby is marked begun, and the member key used up, only once the record is complete; after
  // an address timeout both are unchanged.
  rex::Store32(base, L + lobby::kBegun, 1);
  rex::Store32(base, L + lobby::kNextMemberKey, rex::Load32(base, L + lobby::kNextMemberKey) + 1);
  rex::Store32(base, L + lobby::kJoinedPlayers, 1);
  rex::CallGuest(ctx, base, addr::kMemberListPushBack, {L + lobby::kPool, m});
  if (join) {
    guest::GuestVector list(ctx, base, L + lobby::kOnlineSessions, session_entry::kSize);
    // Needs the local member in the list, because the entry's figures go to it, and must come
    // before kSelectedEntry is cleared below.
    TakeEntry(base, L, list.At(rex::Load32(base, L + lobby::kSelectedEntry)));
    rex::CallGuest(ctx, base, addr::kLobbyResetRequests, {L});
    rex::Store32(base, L + lobby::kHostFlag, 0);
    rex::Store32(base, L + lobby::kSelectedEntry, 0xFFFFFFFFu);
    rex::CallGuest(ctx, base, addr::kSessionModePush, {L, kModeCreate});
    return 0;
  }
  // Only a host outside quick match goes straight to create; a quick match browses even with the
  // host choice set.
  rex::CallGuest(ctx, base, addr::kSessionModePush,
                 {L, uint32_t(!QuickMatch(base, L) && host ? kModeCreate : kModeBrowse)});
  return 0;
}

void LobbyBeginSession(PPCContext& ctx, uint8_t* base) { ctx.r3 = BeginSession(ctx, base, uint32_t(ctx.r3)); }

// There are three ways to search: the own transport, the one session named by a join request, or
// the general platform search. A negative answer ends each of them without an event or a state
// change, and only an exact 0 sets the state word.
void LobbyStartSearch(PPCContext& ctx, uint8_t* base) {
  const uint32_t L = uint32_t(ctx.r3);
  rex::CallGuest(ctx, base, addr::kLobbyResetRequests, {L});
  rex::Store32(base, L + lobby::kSelectedEntry, 0);
  int32_t r;
  if (OwnTransport(base, L)) {
    r = rex::LowS32(rex::CallGuest(ctx, base, addr::kTransportStartSearch, {L + lobby::kTransport}));
    if (r < 0) {
      ctx.r3 = uint32_t(r);
      return;
    }
    Raise(ctx, base, L, lobby::kEventSearching);
  } else if (rex::Load32(base, L + lobby::kInvitationFlag) != 0) {
    r = rex::LowS32(rex::CallGuest(ctx, base, addr::kLobbyFindJoinRequestSession, {L}));
  } else {
    r = rex::LowS32(rex::CallGuest(ctx, base, addr::kLobbySearchSessions, {L}));
    if (r < 0) {
      ctx.r3 = uint32_t(r);
      return;
    }
    if (!QuickMatch(base, L)) Raise(ctx, base, L, lobby::kEventSearching);
  }
  if (r == 0) rex::Store32(base, L + lobby::kStateWord, 1);
  ctx.r3 = uint32_t(r);
}

void LobbyStopSearch(PPCContext& ctx, uint8_t* base) {
  const uint32_t L = uint32_t(ctx.r3);
  rex::CallGuest(ctx, base, addr::kLobbyResetRequests, {L});
  rex::Store32(base, L + lobby::kSelectedEntry, 0xFFFFFFFFu);
  ctx.r3 = OwnTransport(base, L) ? uint32_t(rex::CallGuest(ctx, base, addr::kTransportClose, {L + lobby::kTransport})) : 0;
}

void LobbyOpenRoom(PPCContext& ctx, uint8_t* base) {
  const uint32_t L = uint32_t(ctx.r3);
  int32_t r = rex::LowS32(rex::CallGuest(ctx, base, addr::kLobbyJoinLocalUser, {L}));
  // Each stage runs only if the one before it did not fail, so r ends up holding the first failure
  // and the room is not reset after one.
  if (OwnTransport(base, L) && r >= 0) {
    const uint32_t m = FirstMember(base, L);
    r = rex::LowS32(rex::CallGuest(ctx, base, addr::kTransportStartHost,
                                   {L + lobby::kTransport, rex::Load8(base, m + member::kPlayerCount), m + member::kName,
                                    L + lobby::kSessionInfo, L + lobby::kSettings}));
  }
  if (r >= 0) r = rex::LowS32(rex::CallGuest(ctx, base, addr::kMessagingSetFlag, {L, 1}));
  if (r < 0) {
    ctx.r3 = uint32_t(r);
    return;
  }
  rex::CallGuest(ctx, base, addr::kLobbyRoomReset, {L});
  int32_t result = 0;
  const bool keep_searching = rex::Load8(base, L + lobby::kKeepSearching) != 0;
  // Quick match issues no request here; it sets kTimer and raises its event. Otherwise earlier
  // requests are reset first and a new search is issued, whose answer becomes the function's
  // result.
  if (!OwnTransport(base, L) && rex::Load32(base, L + lobby::kInvitationFlag) == 0 && keep_searching) {
    if (QuickMatch(base, L)) {
      rex::Store32(base, L + lobby::kTimer, kQuickMatchWait);
      Raise(ctx, base, L, lobby::kEventJoining);
    } else {
      rex::Store32(base, L + lobby::kSelectedEntry, 0);
      rex::CallGuest(ctx, base, addr::kLobbyResetRequests, {L});
      result = rex::LowS32(rex::CallGuest(ctx, base, addr::kLobbySearchSessions, {L}));
      if (result < 0) {
        ctx.r3 = uint32_t(result);
        return;
      }
    }
  }
  // The event follows kKeepSearching alone, so it does not depend on whether the branch above ran.
  if (!QuickMatch(base, L)) Raise(ctx, base, L, keep_searching ? lobby::kEventSearching : lobby::kEventRoomOpen);
  ctx.r3 = uint32_t(result);
}

}  // namespace

REX_GUEST_FUNCTION(addr::kLobbyBeginSession, LobbyBeginSession)
REX_GUEST_FUNCTION(addr::kLobbyStartSearch, LobbyStartSearch)
REX_GUEST_FUNCTION(addr::kLobbyStopSearch, LobbyStopSearch)
REX_GUEST_FUNCTION(addr::kLobbyOpenRoom, LobbyOpenRoom)

}  // namespace game::online
