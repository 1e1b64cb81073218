// The session half's life: bringing every session field to its start and opening the messaging
// library, the lobby socket and the voice engine; the per-frame session step; the teardown; and
// dropping the work of a session search.
#include "game/graphics/addresses.h"
#include "game/online/addresses.h"
#include "game/services/addresses.h"
#include "game/top_level/heap_addresses.h"
#include "guest/containers.h"
#include "guest/imports.h"
#include "lobby_internal.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"

namespace game::online {
namespace {

// Runs a lobby session held in guest memory: a start, a step per frame, a teardown, and a reset
// that drops the work of a search. All state lives in the lobby object whose address arrives in
// r3, and each entry point leaves its result in r3. A successful start ends by pushing mode 0; the
// step then runs the handler of the mode on top of the stack and pushes the error mode when
// something fails. Teardown and reset share small release helpers that test a flag or pointer
// first and clear it afterwards, so a repeated call finds nothing left to release.
constexpr uint32_t kFail = 0x80004005u;
constexpr uint32_t kReservedSessions = 5;

// A view over the lobby's stack of 4-byte mode numbers; the back element is the current mode.
guest::GuestDeque Modes(PPCContext& ctx, uint8_t* base, uint32_t L) {
  return guest::GuestDeque(ctx, base, L + lobby::kModeStack, 4);
}
void PopAllModes(PPCContext& ctx, uint8_t* base, uint32_t L) {
  auto modes = Modes(ctx, base, L);
  while (modes.size() != 0) modes.PopBack();
}
guest::GuestVector OnlineSessions(PPCContext& ctx, uint8_t* base, uint32_t L) {
  return guest::GuestVector(ctx, base, L + lobby::kOnlineSessions, session_entry::kSize);
}
// With reserve set, the emptied vector also gets room for five entries. The start and the search
// reset ask for this; the teardown does not.
void EraseOnlineSessions(PPCContext& ctx, uint8_t* base, uint32_t L, bool reserve) {
  auto sessions = OnlineSessions(ctx, base, L);
  sessions.Clear();
  if (reserve) sessions.Reserve(kReservedSessions);
}
// The pool is reset through its vtable, then the list links are emptied, so the list does not go
// on pointing at nodes the pool has taken back.
void ResetMembers(PPCContext& ctx, uint8_t* base, uint32_t L) {
  rex::CallVirtual(ctx, base, L + lobby::kPool, node_pool::kSlotReset);
  detail::ListMakeEmpty(base, L);
}
bool Pending(uint8_t* base, uint32_t block) { return request_block::Pending(base, block); }
// Takes the address of the pointer field, not of the block. Zeroing the field after the delete
// makes a second call do nothing instead of freeing the block twice.
void FreeField(PPCContext& ctx, uint8_t* base, uint32_t field) {
  if (const uint32_t block = rex::Load32(base, field); block != 0) {
    rex::CallGuest(ctx, base, top_level::addr::kOperatorDelete, {block});
    rex::Store32(base, field, 0);
  }
}

// LobbySessionInit (r3 = lobby) -> r3 = the messaging library's open result
void LobbySessionInit(PPCContext& ctx, uint8_t* base) {
  const uint32_t L = uint32_t(ctx.r3);
  for (uint32_t block : {lobby::kRequestA, lobby::kRequestD, lobby::kRequestE, lobby::kRequestB, lobby::kRequestC}) {
    rex::FillGuest(base, L + block, 0, request_block::kSize);
  }
  rex::Store32(base, L + lobby::kRequestHandleB, 0xFFFFFFFFu);
  rex::Store32(base, L + lobby::kRequestHandleC, 0xFFFFFFFFu);
  rex::Store8(base, L + lobby::kClosing, 0);
  rex::Store8(base, L + lobby::kConnectionLost, 0);
  // The text is made of 16-bit characters, so the byte count is twice the character count.
  rex::FillGuest(base, L + lobby::kErrorText, 0, 2 * lobby::kErrorTextChars);
  rex::Store32(base, L + lobby::kNoticeCode, 0);
  rex::Store8(base, L + lobby::kQuietLeave, 0);
  rex::Store32(base, L + lobby::kUserIndex, rex::Load32(base, services::addr::kActiveUser));
  // All ones means no session. The teardown deletes any handle that differs from this value, so a
  // zero here would make it try to delete a session that was never created.
  rex::Store32(base, L + lobby::kSessionHandle, 0xFFFFFFFFu);
  for (uint32_t word : {lobby::kBegun, lobby::kHostFlag, lobby::kInvitationFlag, lobby::kPublicSlots, lobby::kPrivateSlots,
                        lobby::kListenFlag, lobby::kStateWord, lobby::kNextMemberKey, lobby::kSearchBuffer}) {
    rex::Store32(base, L + word, 0);
  }
  EraseOnlineSessions(ctx, base, L, true);
  rex::Store32(base, L + lobby::kSearchFlag, 0);
  rex::Store32(base, L + lobby::kSelectedEntry, 0xFFFFFFFFu);
  rex::Store32(base, L + lobby::kQosRunning, 0);
  rex::Store32(base, L + lobby::kQosDone, 0);
  // The result pointer starts at an area inside the lobby itself. ReleaseQuality passes this
  // pointer on only while kQosRunning is set, which is why the flag is cleared first.
  rex::Store32(base, L + lobby::kQosResult, L + lobby::kQosResultArea);
  rex::Store32(base, L + lobby::kProbeRunning, 0);
  rex::Store32(base, L + lobby::kProbeResult, L + lobby::kProbeResultArea);
  ResetMembers(ctx, base, L);
  rex::Store32(base, L + lobby::kJoinedPlayers, 0);
  rex::Store32(base, L + lobby::kExpectedMembers, 0);
  detail::ClearMemberKeys(base, L);
  rex::FillGuest(base, L + lobby::kRoundRecord, 0, lobby::kRoundRecordSize);
  rex::FillGuest(base, L + lobby::kRoomBytes, 0, lobby::kRoomByteCount);
  rex::Store8(base, L + lobby::kScorePending, 0);
  rex::Store32(base, L + lobby::kScoreMember, 0);
  rex::Store32(base, L + lobby::kRoundResult, 0xFFFFFFFFu);
  rex::Store32(base, L + lobby::kScoreWord, 0);
  rex::Store8(base, L + lobby::kRoundEnded, 0);
  rex::Store16(base, L + lobby::kInPlayLength, 0);
  rex::Store8(base, L + lobby::kInPlayPending, 0);
  rex::Store8(base, L + lobby::kInPlaySent, 0);
  rex::Store32(base, L + lobby::kCountdown, 0);
  rex::Store32(base, L + lobby::kTimer, 0);
  rex::Store32(base, L + lobby::kSecondSessionHandle, 0xFFFFFFFFu);
  rex::CallGuest(ctx, base, addr::kTransportInit, {L + lobby::kTransport});
  const int32_t result = int32_t(rex::CallGuest(ctx, base, addr::kMessagingOpen, {L}));
  // The 32-bit result is sign-extended into the 64-bit register: 0x80004005 becomes
  // 0xFFFFFFFF80004005, so a caller testing either width sees a negative number.
  ctx.r3 = uint64_t(int64_t(result));
  // A failed open leaves before the socket, the voice object and the first mode are touched; the
  // fields above are already at their start values.
  if (result < 0) return;
  const uint32_t socket = uint32_t(rex::CallGuest(ctx, base, addr::kLobbySocketOpen, {L, 254, 1000}));
  rex::Store32(base, L + lobby::kLobbySocket, socket);
  if (socket == 0xFFFFFFFFu) {
    // Without the lobby socket no mode is entered; report the failure so the lobby closes instead
    // of running a session whose mode stack is empty.
    ctx.r3 = kFail;
    return;
  }
  rex::CallGuest(ctx, base, addr::kVoiceObjectSetup, {L + lobby::kVoiceObject, L});
  // Modes left from an earlier session are dropped first, so that mode 0 is pushed onto an empty
  // stack.
  PopAllModes(ctx, base, L);
  rex::CallGuest(ctx, base, addr::kSessionModePush, {L, 0});
  // The calls above use r3 for their own arguments and results, so the open result is put back
  // last.
  ctx.r3 = uint64_t(int64_t(result));
}

// LobbySessionUpdate (r3 = lobby) -> r3 = the step's result; a failure has sent the lobby to mode 1
void LobbySessionUpdate(PPCContext& ctx, uint8_t* base) {
  const uint32_t L = uint32_t(ctx.r3);
  rex::CallGuest(ctx, base, addr::kLobbyPeerTraffic, {L});
  // The pump's result decides whether the current mode runs at all: a negative value skips the
  // handler, except in the error mode.
  int32_t r = int32_t(rex::CallGuest(ctx, base, addr::kLobbyMessagePump, {L}));
  auto modes = Modes(ctx, base, L);
  if (modes.size() == 0) {
    // No mode to run (the session never entered one): the step fails and the error mode is entered.
    rex::CallGuest(ctx, base, addr::kSessionModePush, {L, kModeError});
    ctx.r3 = kFail;
    return;
  }
  const uint32_t m = rex::Load32(base, modes.At(modes.size() - 1));
  // The mode number indexes a table of fixed-size records. A number outside the table, or a record
  // with no handler, gives 0; the step then keeps the pump's result.
  const uint32_t update = m < kModeCount ? rex::Load32(base, addr::kSessionModeTable + m * mode_record::kSize +
                                                                 mode_record::kUpdate)
                                         : 0;
  bool failed = false;
  if (m == kModeError) {
    // The handler's own result is dropped here, so in the error mode r still holds what the pump
    // returned.
    if (update != 0) rex::CallGuest(ctx, base, update, {L});
  } else if (r < 0) {
    failed = true;
  } else if (update != 0) {
    r = int32_t(rex::CallGuest(ctx, base, update, {L}));
  }
  if (!failed && r >= 0) {
    bool lost = false;
    const int32_t user = int32_t(rex::CallGuest(ctx, base, services::addr::kActiveUserIndex));
    // The answer is a byte-sized boolean, so the upper bits of the register are masked off before
    // the test.
    const bool ready = (rex::CallGuest(ctx, base, services::addr::kIsUserReady, {uint32_t(user)}) & 0xFF) != 0;
    if (ready) {
      uint32_t capable;
      // With its own transport the session needs just a network link. Otherwise the active user
      // must be ready for online play, and the service probe is polled only once that holds.
      if (rex::Load8(base, L + lobby::kOwnTransport) != 0) {
        capable = rex::CallGuest(ctx, base, services::addr::kNetworkLinkUp) & 0xFF;
      } else {
        capable = rex::CallGuest(ctx, base, services::addr::kActiveUserOnlineReady) & 0xFF;
        if (capable != 0) capable = uint32_t(rex::CallGuest(ctx, base, addr::kServiceProbePoll, {L}));
      }
      lost = capable == 0;
    }
    const int32_t state = int32_t(rex::Load32(base, L + lobby::kStateWord));
    // State 10 tolerates a lost connection as long as the user is ready: with ready true and
    // capable 0 the step returns r and leaves kConnectionLost alone.
    if (ready && (!lost || state == 10)) {
      ctx.r3 = uint64_t(int64_t(r));
      return;
    }
    rex::Store8(base, L + lobby::kConnectionLost, 1);
    // States 19 and 20 record the loss but carry on without the error mode. In state 12, by
    // contrast, the same loss turns r into kFail and pushes the error mode.
    if (state == 19 || state == 20) {
      ctx.r3 = uint64_t(int64_t(r));
      return;
    }
    r = int32_t(kFail);
  }
  rex::CallGuest(ctx, base, addr::kSessionModePush, {L, kModeError});
  ctx.r3 = uint64_t(int64_t(r));
}

// Clears the probe count along with the flag, but not kQosDone, which LobbyResetRequests clears
// itself.
void ReleaseQuality(PPCContext& ctx, uint8_t* base, uint32_t L) {
  if (rex::Load32(base, L + lobby::kQosRunning) == 0) return;
  rex::CallGuest(ctx, base, guest::kNetXNetQosRelease, {rex::Load32(base, L + lobby::kQosResult)});
  rex::Store32(base, L + lobby::kQosRunning, 0);
  rex::Store32(base, L + lobby::kQosProbeCount, 0);
}
void ReleaseProbe(PPCContext& ctx, uint8_t* base, uint32_t L) {
  if (rex::Load32(base, L + lobby::kProbeRunning) == 0) return;
  rex::CallGuest(ctx, base, guest::kNetXNetQosRelease, {rex::Load32(base, L + lobby::kProbeResult)});
  rex::Store32(base, L + lobby::kProbeRunning, 0);
}

// LobbySessionTeardown (r3 = lobby) -> r3 = the messaging library's close result
void LobbySessionTeardown(PPCContext& ctx, uint8_t* base) {
  const uint32_t L = uint32_t(ctx.r3);
  // Requests are cancelled before the sessions, the socket and the buffers go, and only if still
  // pending.
  for (uint32_t block : {lobby::kRequestE, lobby::kRequestD, lobby::kRequestA}) {
    if (Pending(base, L + block)) rex::CallGuest(ctx, base, guest::kCancelAsyncRequest, {L + block});
  }
  rex::CallGuest(ctx, base, addr::kVoiceObjectShutdown, {L + lobby::kVoiceObject});
  if (rex::Load32(base, L + lobby::kSessionHandle) != 0xFFFFFFFFu) rex::CallGuest(ctx, base, addr::kLobbyDeleteSessionNow, {L});
  if (const uint32_t second = rex::Load32(base, L + lobby::kSecondSessionHandle); second != 0xFFFFFFFFu) {
    // The delete call takes just the lobby, so the second handle is moved into kSessionHandle
    // first. Reversing these two lines would leave the second session out of the deletion.
    rex::Store32(base, L + lobby::kSessionHandle, second);
    rex::CallGuest(ctx, base, addr::kLobbyDeleteSessionNow, {L});
    rex::Store32(base, L + lobby::kSecondSessionHandle, 0xFFFFFFFFu);
  }
  if (const uint32_t socket = rex::Load32(base, L + lobby::kLobbySocket); socket != 0xFFFFFFFFu) {
    rex::CallGuest(ctx, base, guest::kNetDllCloseSocket, {socket});
    rex::Store32(base, L + lobby::kLobbySocket, 0xFFFFFFFFu);
  }
  // Kept in a local because the calls that follow overwrite r3.
  const uint64_t result = rex::CallGuest(ctx, base, addr::kMessagingShutdown, {L});
  ReleaseQuality(ctx, base, L);
  ReleaseProbe(ctx, base, L);
  rex::CallGuest(ctx, base, addr::kTransportClose, {L + lobby::kTransport});
  FreeField(ctx, base, L + lobby::kRegisterBuffer);
  FreeField(ctx, base, L + lobby::kSearchBuffer);
  EraseOnlineSessions(ctx, base, L, false);
  ResetMembers(ctx, base, L);
  // Leaves the stack empty, so a step taken before the next start ends in the no-mode branch of
  // LobbySessionUpdate.
  PopAllModes(ctx, base, L);
  rex::Store8(base, L + lobby::kConnectionLost, 0);
  ctx.r3 = result;
}

// LobbyResetRequests (r3 = lobby) -> r3 = 0
void LobbyResetRequests(PPCContext& ctx, uint8_t* base) {
  const uint32_t L = uint32_t(ctx.r3);
  if (rex::Load32(base, L + lobby::kSearchFlag) != 0) {
    // The cancel needs the request block intact, so the block is zeroed only afterwards.
    rex::CallGuest(ctx, base, guest::kCancelAsyncRequest, {L + lobby::kRequestA});
    rex::FillGuest(base, L + lobby::kRequestA, 0, request_block::kSize);
  }
  rex::Store32(base, L + lobby::kSearchFlag, 0);
  ReleaseProbe(ctx, base, L);
  FreeField(ctx, base, L + lobby::kSearchBuffer);
  EraseOnlineSessions(ctx, base, L, true);
  // The flag has to be tested here as well, because ReleaseQuality clears it and kQosUnreachable
  // is reset only when a measurement was running.
  if (rex::Load32(base, L + lobby::kQosRunning) != 0) {
    ReleaseQuality(ctx, base, L);
    rex::Store32(base, L + lobby::kQosUnreachable, 0);
  }
  rex::Store32(base, L + lobby::kQosDone, 0);
  ctx.r3 = 0;
}

}  // namespace

// The handlers have internal linkage; binding them to guest addresses is what lets rex::CallGuest
// reach them.
REX_GUEST_FUNCTION(addr::kLobbySessionInit, LobbySessionInit)
REX_GUEST_FUNCTION(addr::kLobbySessionUpdate, LobbySessionUpdate)
REX_GUEST_FUNCTION(addr::kLobbySessionTeardown, LobbySessionTeardown)
REX_GUEST_FUNCTION(addr::kLobbyResetRequests, LobbyResetRequests)

}  // namespace game::online
