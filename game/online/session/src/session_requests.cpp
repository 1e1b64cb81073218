// The lobby's session requests: create, search, search by a join request's session, add and remove
// remote players, register, begin and end the round, the score, delete (asynchronous, polled, or at
// once) and the test that no delete still runs. Each assembles its arguments from the lobby, issues
// one platform request and records what the state machine later polls. A request that fails at once
// answers the thread's last error.
#include <algorithm>

#include "game/online/addresses.h"
#include "game/online/lobby_layout.h"
#include "game/services/addresses.h"
#include "game/top_level/heap_addresses.h"
#include "guest/imports.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"
#include "rex/logging.h"

namespace game::online {
namespace {

// Issues the platform's session calls for the lobby in r3 and answers there with 0, 1 or an error.
// An asynchronous request clears a block in the lobby, passes it to the call and, once started,
// leaves a state or flag for a later poll. Create, search, register and end-round share kRequestA,
// so one must be complete before the next is issued; delete and score have their own blocks.
// Search and register first ask for a buffer size and then issue the real request. The handle from
// create serves the later session calls until a delete sets it back to none.
constexpr uint32_t kFail = guest::kNetGenericFailure;
// Status 997 is the platform's I/O pending and 122 its insufficient buffer, the expected answer to
// a size query. The all-ones word stands for no handle.
constexpr uint32_t kPending = 997, kInsufficientBuffer = 122, kNoHandle = 0xFFFFFFFFu;
// The host publishes this number and a search sends the same one, so both sides have to change
// together.
constexpr uint32_t kVersion = 0x0132DDEA;  // 20110826
// Setting k owns three consecutive ids from kSettingProperty + 3k: the host's value, then the
// search's A byte and B byte. For k = 7 these are 0x10000019, 0x1000001A and 0x1000001B, which
// ends just below the version id.
constexpr uint32_t kSettingProperty = 0x10000004, kVersionProperty = 0x1000001C, kSearchVersionProperty = 0x1000001D;
constexpr uint32_t kContextPlayMode = 0x800A, kContextMode = 0x800B;
constexpr uint32_t kScoreProperty = 0x20000001;
constexpr uint32_t kMaxResults = 25;
constexpr uint32_t kEventSearchStarted = 5, kEventSearchIssued = 17;
constexpr uint32_t kListenStart = 9, kListenAgain = 10, kListenRelease = 16;
constexpr uint32_t kStateCreated = 2, kStateRegistered = 7, kStateBegun = 10, kStateDeleting = 20;
// The join request's block: its session identifier at bytes 20 to 27.
constexpr uint32_t kJoinBlockSize = 84, kJoinSessionId = 20;
// Property record (24 bytes) and context record (8 bytes).
constexpr uint32_t kPropertySize = 24, kPropertyType = 8, kPropertyValue = 16, kContextSize = 8;

// A pending status counts as started, since the result then arrives in the request's block. Remote
// and LobbyBeginRound pass no block and accept only 0.
bool Started(uint32_t r) { return r == 0 || r == kPending; }
// Has to happen before the call is issued, since from then on the platform writes its status into
// the block.
void ClearBlock(uint8_t* base, uint32_t block) { rex::FillGuest(base, block, 0, request_block::kSize); }

// Starts the service probe after a request was started. A probe that cannot start does not make the
// started request a failure: it is logged and the request's status stands.
uint32_t ProbeAfter(PPCContext& ctx, uint8_t* base, uint32_t L, const char* request) {
  if (rex::CallGuestU32(ctx, base, addr::kServiceProbeStart, {L}) != 0)
    rex::LogWarn("core", "online: the service probe did not start after the {} request", request);
  return 0;
}

// Creates the session, with r4 as the host value. That value goes into the flags as it is, so any
// further bits in it would reach the create call too. A host publishes settings and version and
// works out the slots; with kOwnTransport off, a joiner keeps the slot counts BeginSession copied
// from the chosen entry.
void LobbyCreateSession(PPCContext& ctx, uint8_t* base) {
  const uint32_t L = uint32_t(ctx.r3), host = uint32_t(ctx.r4);
  const uint32_t user = rex::Load32(base, L + lobby::kUserIndex);
  const uint32_t settings = L + lobby::kSettings;
  if (host != 0) {
    rex::GuestStackFrame value(ctx, base, 16);
    for (uint32_t k = 0; k < 8; ++k) {
      rex::Store32(base, value.Local(), rex::Load8(base, settings + 4 + k));
      rex::CallGuest(ctx, base, guest::kUserPropertySet, {user, kSettingProperty + 3 * k, 4, value.Local()});
    }
    rex::Store32(base, value.Local(), kVersion);
    rex::CallGuest(ctx, base, guest::kUserPropertySet, {user, kVersionProperty, 4, value.Local()});
  }
  uint32_t flags = host, play_mode_context = 1;
  const uint8_t players = rex::Load8(base, settings + 1), extra = rex::Load8(base, settings + 2),
                private_players = rex::Load8(base, settings + 3);
  if (rex::Load8(base, L + lobby::kOwnTransport) != 0) {
    flags |= 0x20;
    rex::Store32(base, L + lobby::kPublicSlots, players);
    rex::Store32(base, L + lobby::kPrivateSlots, 0);
  } else {
    flags |= 0x42E;
    if (rex::Load8(base, L + lobby::kPlayModeByte) != 0) {
      flags |= 0x310;
      play_mode_context = 0;
      if (host != 0) {
        rex::Store32(base, L + lobby::kPublicSlots, players);
        rex::Store32(base, L + lobby::kPrivateSlots, 0);
      }
    } else if (host != 0) {
      // Slots are capped at 8 and private ones at one below the total, so with a total of 1 or
      // more at least one stays public: 6 players and 4 extra give 8, a private count of 8 becomes
      // 7, and 1 public slot is left.
      const uint32_t total = std::min<uint32_t>(uint32_t(players) + extra, 8);
      const uint32_t priv = private_players < total - 1 ? private_players : total - 1;
      rex::Store32(base, L + lobby::kPublicSlots, total - priv);
      rex::Store32(base, L + lobby::kPrivateSlots, priv);
    }
  }
  const uint8_t mode = rex::Load8(base, settings);
  // LobbySearchSessions sends the same two contexts, so both places have to derive them alike:
  // with kOwnTransport off, the play mode is 0 when kPlayModeByte is set and 1 otherwise.
  rex::CallGuest(ctx, base, guest::kUserContextSet, {user, kContextPlayMode, play_mode_context});
  rex::CallGuest(ctx, base, guest::kUserContextSet, {user, kContextMode, mode});
  const uint32_t round = L + lobby::kRoundRecord;
  rex::Store32(base, round, mode);
  rex::Store32(base, round + 4, 0);
  rex::Store8(base, round + 8, rex::Load8(base, settings + 5));
  for (uint32_t k = 0; k < 8; ++k) rex::Store8(base, round + 16 + k, rex::Load8(base, settings + 4 + k));
  ClearBlock(base, L + lobby::kRequestA);
  // The session info, nonce and handle addresses lie in the lobby and not in a stack frame,
  // because a pending create fills them after this function has returned.
  const uint32_t r = rex::CallGuestU32(ctx, base, guest::kSessionCreate,
                                       {flags, user, rex::Load32(base, L + lobby::kPublicSlots), rex::Load32(base, L + lobby::kPrivateSlots),
                                        L + lobby::kNonce, L + lobby::kSessionInfo, L + lobby::kRequestA, L + lobby::kSessionHandle});
  if (!Started(r)) {
    ctx.r3 = rex::CallGuestU32(ctx, base, guest::kOverlappedExtendedError, {0});
    return;
  }
  rex::Store32(base, L + lobby::kStateWord, kStateCreated);
  // Create asks for a probe only with kOwnTransport off and none running; register, end-round,
  // delete and score ask without this test.
  const bool probing = rex::Load8(base, L + lobby::kOwnTransport) == 0 && rex::Load32(base, L + lobby::kProbeRunning) == 0;
  ctx.r3 = probing ? ProbeAfter(ctx, base, L, "create") : 0;
}

// Size query, then the buffer: 0 with the buffer in the search buffer field, else kFail.
bool SearchBuffer(PPCContext& ctx, uint8_t* base, uint32_t L, uint32_t size_word, uint32_t r) {
  const uint32_t size = rex::Load32(base, size_word);
  // A call without a buffer is expected to fail and report the needed size; any other status, 0
  // included, ends the search here.
  if (r != kInsufficientBuffer || size == 0) return false;
  const uint32_t buffer = rex::CallGuestU32(ctx, base, top_level::addr::kOperatorNew, {size});
  // LobbySearchStep later reads the result header through this field. A failed allocation stores 0
  // and makes the search fail.
  rex::Store32(base, L + lobby::kSearchBuffer, buffer);
  return buffer != 0;
}

void LobbySearchSessions(PPCContext& ctx, uint8_t* base) {
  const uint32_t L = uint32_t(ctx.r3), user = rex::Load32(base, L + lobby::kUserIndex);
  rex::GuestStackFrame size(ctx, base, 16);
  rex::Store32(base, size.Local(), 0);
  // This first call gets no filters and no buffer. It serves only to learn the size for
  // kMaxResults records, so the real call below must ask for the same maximum.
  uint32_t r = uint32_t(rex::CallGuestWithStack(ctx, base, guest::kSessionRequestSearch,
                                                {0, user, kMaxResults, 1, 0, 0, 0, 0, size.Local(), 0, 0}));
  if (!SearchBuffer(ctx, base, L, size.Local(), r)) {
    ctx.r3 = kFail;
    return;
  }
  // The search values and contexts sit at fixed guest addresses, so they stay in place after this
  // function returns with the search still pending.
  const uint32_t values = addr::kSessionSearchValues;
  auto property = [&](uint32_t i, uint32_t id, uint32_t value) {
    const uint32_t p = values + kPropertySize * i;
    rex::Store32(base, p, id);
    rex::Store8(base, p + kPropertyType, 1);
    rex::Store32(base, p + kPropertyValue, value);
  };
  property(0, kSearchVersionProperty, kVersion);
  // Record 0 is the version, and setting j takes records 1 + 2j and 2 + 2j: j = 7 fills 15 and 16,
  // which makes 17 records in all.
  for (uint32_t j = 0; j < 8; ++j) {
    property(1 + 2 * j, kSettingProperty + 1 + 3 * j, rex::Load8(base, L + lobby::kSearchBytesA + j));
    property(2 + 2 * j, kSettingProperty + 2 + 3 * j, rex::Load8(base, L + lobby::kSearchBytesB + j));
  }
  const uint32_t pairs = addr::kSessionContextPair;
  rex::Store32(base, pairs, kContextPlayMode);
  rex::Store32(base, pairs + 4, rex::Load8(base, L + lobby::kPlayModeByte) == 0 ? 1 : 0);
  rex::Store32(base, pairs + kContextSize, kContextMode);
  rex::Store32(base, pairs + kContextSize + 4, rex::Load8(base, L + lobby::kSettings));
  ClearBlock(base, L + lobby::kRequestA);
  r = uint32_t(rex::CallGuestWithStack(
      ctx, base, guest::kSessionRequestSearch,
      {0, user, kMaxResults, 1, addr::kSessionSearchValueCount, addr::kSessionContextPairCount, values, pairs, size.Local(),
       rex::Load32(base, L + lobby::kSearchBuffer), L + lobby::kRequestA}));
  if (!Started(r)) {
    ctx.r3 = rex::CallGuestU32(ctx, base, guest::kOverlappedExtendedError, {0});
    return;
  }
  // Set before the events are raised, so that a handler already sees the search as running. From
  // here LobbySearchStep polls kRequestA.
  rex::Store32(base, L + lobby::kSearchFlag, 1);
  rex::CallVirtual(ctx, base, L, kEventSearchStarted, {});
  rex::CallVirtual(ctx, base, L, kEventSearchIssued, {});
  ctx.r3 = 0;
}

void LobbyFindJoinRequestSession(PPCContext& ctx, uint8_t* base) {
  const uint32_t L = uint32_t(ctx.r3), user = rex::Load32(base, L + lobby::kUserIndex);
  rex::GuestStackFrame s(ctx, base, kJoinBlockSize + 16);
  const uint32_t block = s.Local(), size = s.Local() + kJoinBlockSize + 4;
  if (rex::CallGuestU32(ctx, base, services::addr::kJoinRequestTake, {block}) == 0) {
    ctx.r3 = kFail;
    return;
  }
  const uint64_t key = rex::Load64(base, block + kJoinSessionId);
  rex::Store32(base, size, 0);
  uint32_t r = rex::CallGuestU32(ctx, base, guest::kSessionRequestSearchById, {key, user, size, 0, 0});
  if (!SearchBuffer(ctx, base, L, size, r)) {
    ctx.r3 = kFail;
    return;
  }
  ClearBlock(base, L + lobby::kRequestA);
  r = rex::CallGuestU32(ctx, base, guest::kSessionRequestSearchById,
                        {key, user, size, rex::Load32(base, L + lobby::kSearchBuffer), L + lobby::kRequestA});
  if (!Started(r)) {
    ctx.r3 = rex::CallGuestU32(ctx, base, guest::kOverlappedExtendedError, {0});
    return;
  }
  rex::Store32(base, L + lobby::kSearchFlag, 1);
  rex::CallVirtual(ctx, base, L, kEventSearchStarted, {});
  ctx.r3 = 0;
}

// Add and remove carry the member's one identifier, so their count is 1; the joined players and the
// transport's count change only when the platform took the request.
void Remote(PPCContext& ctx, uint8_t* base, bool add) {
  const uint32_t L = uint32_t(ctx.r3), m = uint32_t(ctx.r4);
  const uint32_t handle = rex::Load32(base, L + lobby::kSessionHandle);
  // Without a session there is nothing to tell the platform; the answer is success, and voice and
  // player counts stay as they were.
  if (handle == kNoHandle) {
    ctx.r3 = 0;
    return;
  }
  rex::GuestStackFrame s(ctx, base, 32);
  const uint64_t id = rex::Load64(base, m + member::kPlayerId);
  rex::Store64(base, s.Local(), id);
  rex::FillGuest(base, s.Local() + 8, 0, 16);
  rex::Store32(base, s.Local() + 8, rex::Load32(base, m + member::kPrivateSlot) != 0 ? 1 : 0);
  // No block is passed, so the call finishes before it returns and any nonzero status is a
  // failure.
  const uint32_t r = add ? rex::CallGuestU32(ctx, base, guest::kSessionRequestAddRemote, {handle, 1, s.Local(), s.Local() + 8, 0})
                         : rex::CallGuestU32(ctx, base, guest::kSessionRequestRemoveRemote, {handle, 1, s.Local(), 0});
  if (r != 0) {
    ctx.r3 = rex::CallGuestU32(ctx, base, guest::kOverlappedExtendedError, {0});
    return;
  }
  if (rex::Load32(base, m + member::kLocalUser) == kNoHandle)
    rex::CallGuest(ctx, base, add ? addr::kVoiceTalkerAdd : addr::kVoiceTalkerRemove, {L + lobby::kVoiceObject, id});
  const uint32_t count = rex::Load8(base, m + member::kPlayerCount);  // an 8-bit count
  // Removal adds the negated count modulo 2^32: with 5 joined and a count of 2 it adds 0xFFFFFFFE
  // and gives 3.
  const uint32_t joined = rex::Load32(base, L + lobby::kJoinedPlayers) + (add ? count : 0u - count);
  rex::Store32(base, L + lobby::kJoinedPlayers, joined);
  if (rex::Load8(base, L + lobby::kOwnTransport) != 0)
    rex::CallGuest(ctx, base, addr::kTransportSetPlayerCount, {L + lobby::kTransport, joined});
  ctx.r3 = 0;
}
void LobbySessionAddRemote(PPCContext& ctx, uint8_t* base) { Remote(ctx, base, true); }
void LobbySessionRemoveRemote(PPCContext& ctx, uint8_t* base) { Remote(ctx, base, false); }

// The register buffer of an earlier register is freed first; a size of 0 or a failed allocation
// issues nothing.
void LobbyRegisterSession(PPCContext& ctx, uint8_t* base) {
  const uint32_t L = uint32_t(ctx.r3), handle = rex::Load32(base, L + lobby::kSessionHandle);
  const uint64_t nonce = rex::Load64(base, L + lobby::kNonce);
  // The field is zeroed along with the free, because the failure returns below would otherwise
  // leave a dead pointer for the next register to free again.
  if (const uint32_t old = rex::Load32(base, L + lobby::kRegisterBuffer)) {
    rex::CallGuest(ctx, base, top_level::addr::kOperatorDelete, {old});
    rex::Store32(base, L + lobby::kRegisterBuffer, 0);
  }
  rex::GuestStackFrame size(ctx, base, 16);
  rex::Store32(base, size.Local(), 0);
  uint32_t r = rex::CallGuestU32(ctx, base, guest::kSessionRequestRegister, {handle, 0, nonce, size.Local(), 0, 0});
  const uint32_t bytes = rex::Load32(base, size.Local());
  if (r != kInsufficientBuffer || bytes == 0) {
    ctx.r3 = kFail;
    return;
  }
  const uint32_t buffer = rex::CallGuestU32(ctx, base, top_level::addr::kOperatorNew, {bytes});
  if (buffer == 0) {
    ctx.r3 = kFail;
    return;
  }
  // The lobby holds the buffer while the request runs and afterwards; if the request fails to
  // start, the pointer stays here and the next register frees it.
  rex::Store32(base, L + lobby::kRegisterBuffer, buffer);
  ClearBlock(base, L + lobby::kRequestA);
  r = rex::CallGuestU32(ctx, base, guest::kSessionRequestRegister, {handle, 0, nonce, size.Local(), buffer, L + lobby::kRequestA});
  if (!Started(r)) {
    ctx.r3 = rex::CallGuestU32(ctx, base, guest::kOverlappedExtendedError, {0});
    return;
  }
  rex::Store32(base, L + lobby::kStateWord, kStateRegistered);
  ctx.r3 = ProbeAfter(ctx, base, L, "register");
}

void Listen(PPCContext& ctx, uint8_t* base, uint32_t L, uint32_t rate, uint32_t flags) {
  // The call's answer is left in r3, replacing what was there: LobbyBeginRound tests it, and the
  // functions that come through ReleaseListener set their own answer afterwards.
  ctx.r3 = rex::CallGuest(ctx, base, guest::kNetXNetQosListen, {L + lobby::kSessionInfo, 0, 0, rate, flags});
}

void LobbyBeginRound(PPCContext& ctx, uint8_t* base) {
  const uint32_t L = uint32_t(ctx.r3);
  if (rex::CallGuestU32(ctx, base, guest::kSessionRequestBegin, {rex::Load32(base, L + lobby::kSessionHandle), 0, 0}) != 0) {
    ctx.r3 = rex::CallGuestU32(ctx, base, guest::kOverlappedExtendedError, {0});
    return;
  }
  rex::Store32(base, L + lobby::kStateWord, kStateBegun);
  if (rex::Load32(base, L + lobby::kHostFlag) != 0) {
    // The first listen uses 65536 and kListenStart, later ones 4096 and kListenAgain. The flag is
    // set only on success, so a failed first listen is tried as the first again next round; it
    // does not fail the round.
    const bool first = rex::Load32(base, L + lobby::kListenFlag) == 0;
    Listen(ctx, base, L, first ? 65536 : 4096, first ? kListenStart : kListenAgain);
    if (uint32_t(ctx.r3) == 0) rex::Store32(base, L + lobby::kListenFlag, 1);
  }
  ctx.r3 = 0;
}

void LobbyEndRound(PPCContext& ctx, uint8_t* base) {
  const uint32_t L = uint32_t(ctx.r3);
  ClearBlock(base, L + lobby::kRequestA);
  const uint32_t r =
      rex::CallGuest(ctx, base, guest::kSessionRequestFinish, {rex::Load32(base, L + lobby::kSessionHandle), L + lobby::kRequestA});
  if (!Started(r)) {
    ctx.r3 = rex::CallGuestU32(ctx, base, guest::kOverlappedExtendedError, {0});
    return;
  }
  rex::Store8(base, L + lobby::kRoundEnded, 1);
  ctx.r3 = ProbeAfter(ctx, base, L, "end-round");
}

// (lobby, member's player block: the address of its key field)
void LobbyWriteScore(PPCContext& ctx, uint8_t* base) {
  const uint32_t L = uint32_t(ctx.r3), block = uint32_t(ctx.r4);
  // r4 points at the key field, so the record's start is found by stepping back that offset.
  // kScoreMember keeps the address as it was passed.
  const uint32_t m = block - member::kKey;
  uint32_t views = 0;
  // kScoreProperty and kScoreView are lobby fields, so they outlive this function while the write
  // is pending. With kPlayModeByte set they are left untouched and the request goes out with 0
  // views.
  if (rex::Load8(base, L + lobby::kPlayModeByte) == 0) {
    views = 1;
    const uint32_t p = L + lobby::kScoreProperty;
    rex::Store32(base, p, kScoreProperty);
    rex::Store8(base, p + kPropertyType, 2);
    rex::Store64(base, p + kPropertyValue, rex::Load32(base, m + member::kScore));
    const uint32_t v = L + lobby::kScoreView;
    rex::Store32(base, v, 1);
    rex::Store32(base, v + 4, 1);
    rex::Store32(base, v + 8, p);
  }
  ClearBlock(base, L + lobby::kRequestD);
  const uint32_t r = rex::CallGuestU32(ctx, base, guest::kSessionRequestWriteScore,
                                       {rex::Load32(base, L + lobby::kSessionHandle), rex::Load64(base, m + member::kPlayerId), views,
                                        L + lobby::kScoreView, L + lobby::kRequestD});
  if (!Started(r)) {
    ctx.r3 = rex::CallGuestU32(ctx, base, guest::kOverlappedExtendedError, {0});
    return;
  }
  ProbeAfter(ctx, base, L, "score");
  rex::Store32(base, L + lobby::kScoreMember, block);
  rex::Store8(base, L + lobby::kScorePending, 1);
  rex::Store8(base, m + member::kFinishedByte, 1);
  ctx.r3 = 0;
}

void ReleaseListener(PPCContext& ctx, uint8_t* base, uint32_t L) {
  if (rex::Load32(base, L + lobby::kListenFlag) == 0) return;
  Listen(ctx, base, L, 0, kListenRelease);
  rex::Store32(base, L + lobby::kListenFlag, 0);
}

void LobbyDeleteSession(PPCContext& ctx, uint8_t* base) {
  const uint32_t L = uint32_t(ctx.r3);
  // Set first, because LobbyDeletePoll works only in this state. If the request fails to start,
  // the state stays, and the next poll closes the handle as long as the block is not pending.
  rex::Store32(base, L + lobby::kStateWord, kStateDeleting);
  ReleaseListener(ctx, base, L);
  const uint32_t handle = rex::Load32(base, L + lobby::kSessionHandle);
  if (handle == kNoHandle) {
    rex::Store32(base, L + lobby::kStateWord, 0);
    ctx.r3 = 0;
    return;
  }
  ClearBlock(base, L + lobby::kRequestB);
  const uint32_t r = rex::CallGuestU32(ctx, base, guest::kSessionRequestDelete, {handle, L + lobby::kRequestB});
  if (!Started(r)) {
    ctx.r3 = rex::CallGuestU32(ctx, base, guest::kOverlappedExtendedError, {0});
    return;
  }
  ctx.r3 = ProbeAfter(ctx, base, L, "delete");
}

void ReleaseProbe(PPCContext& ctx, uint8_t* base, uint32_t L) {
  if (rex::Load32(base, L + lobby::kProbeRunning) == 0) return;
  rex::CallGuest(ctx, base, guest::kNetXNetQosRelease, {rex::Load32(base, L + lobby::kProbeResult)});
  rex::Store32(base, L + lobby::kProbeRunning, 0);
}

// An abandoned delete's handle is held in request handle B until OnlineRequestsBusy closes it; a
// later poll while that delete still runs keeps it.
void LobbyDeletePoll(PPCContext& ctx, uint8_t* base) {
  const uint32_t L = uint32_t(ctx.r3);
  ctx.r3 = 0;
  if (rex::Load32(base, L + lobby::kStateWord) != kStateDeleting) return;
  const uint32_t block = L + lobby::kRequestB;
  // While the delete runs the answer is 1, except after a lost connection: the delete is then
  // given up without closing its handle, which is still in use.
  if (rex::Load32(base, block + request_block::kStatus) == kPending) {
    if (rex::Load8(base, L + lobby::kConnectionLost) == 0) {
      ctx.r3 = 1;
      return;
    }
    ReleaseProbe(ctx, base, L);
    const uint32_t handle = rex::Load32(base, L + lobby::kSessionHandle);
    if (handle != kNoHandle) rex::Store32(base, L + lobby::kRequestHandleB, handle);
    rex::Store8(base, L + lobby::kQuietLeave, 0);
    rex::Store32(base, L + lobby::kSessionHandle, kNoHandle);
    // BeginSession finds this code on a begun lobby and pushes the error mode. kStateWord keeps
    // kStateDeleting, so later polls still come through here until the delete ends.
    rex::Store32(base, L + lobby::kNoticeCode, 6);
    ctx.r3 = 0;
    return;
  }
  ReleaseProbe(ctx, base, L);
  // The outcome is fetched but not judged: a failed delete is closed and reset just like a
  // successful one.
  rex::CallGuest(ctx, base, guest::kOverlappedExtendedError, {block});
  rex::Store32(base, L + lobby::kStateWord, 0);
  const uint32_t handle = rex::Load32(base, L + lobby::kSessionHandle);
  if (handle != kNoHandle) rex::CallGuest(ctx, base, guest::kCloseObjectHandle, {handle});
  rex::Store32(base, L + lobby::kSessionHandle, kNoHandle);
  ctx.r3 = 0;
}

void LobbyDeleteSessionNow(PPCContext& ctx, uint8_t* base) {
  const uint32_t L = uint32_t(ctx.r3);
  ReleaseListener(ctx, base, L);
  const uint32_t handle = rex::Load32(base, L + lobby::kSessionHandle);
  if (handle != kNoHandle) {
    // Without a block the delete finishes inside the call, so the handle can be closed right after
    // it.
    rex::CallGuest(ctx, base, guest::kSessionRequestDelete, {handle, 0});
    rex::CallGuest(ctx, base, guest::kCloseObjectHandle, {handle});
    rex::Store32(base, L + lobby::kSessionHandle, kNoHandle);
  }
  rex::Store32(base, L + lobby::kStateWord, 0);
  ctx.r3 = 0;
}

void OnlineRequestsBusy(PPCContext& ctx, uint8_t* base) {
  const uint32_t L = uint32_t(ctx.r3);
  // Either pending request keeps both handles open; closing starts only when neither runs.
  if (rex::Load32(base, L + lobby::kRequestB) == kPending || rex::Load32(base, L + lobby::kRequestC) == kPending) {
    ctx.r3 = 1;
    return;
  }
  for (uint32_t field : {lobby::kRequestHandleB, lobby::kRequestHandleC}) {
    const uint32_t handle = rex::Load32(base, L + field);
    if (handle == kNoHandle) continue;
    rex::CallGuest(ctx, base, guest::kCloseObjectHandle, {handle});
    // Marked as none so that the next call does not close the same handle a second time.
    rex::Store32(base, L + field, kNoHandle);
  }
  ctx.r3 = 0;
}

}  // namespace

REX_GUEST_FUNCTION(addr::kLobbyCreateSession, LobbyCreateSession)
REX_GUEST_FUNCTION(addr::kLobbySearchSessions, LobbySearchSessions)
REX_GUEST_FUNCTION(addr::kLobbyFindJoinRequestSession, LobbyFindJoinRequestSession)
REX_GUEST_FUNCTION(addr::kLobbySessionAddRemote, LobbySessionAddRemote)
REX_GUEST_FUNCTION(addr::kLobbySessionRemoveRemote, LobbySessionRemoveRemote)
REX_GUEST_FUNCTION(addr::kLobbyRegisterSession, LobbyRegisterSession)
REX_GUEST_FUNCTION(addr::kLobbyBeginRound, LobbyBeginRound)
REX_GUEST_FUNCTION(addr::kLobbyEndRound, LobbyEndRound)
REX_GUEST_FUNCTION(addr::kLobbyWriteScore, LobbyWriteScore)
REX_GUEST_FUNCTION(addr::kLobbyDeleteSession, LobbyDeleteSession)
REX_GUEST_FUNCTION(addr::kLobbyDeletePoll, LobbyDeletePoll)
REX_GUEST_FUNCTION(addr::kLobbyDeleteSessionNow, LobbyDeleteSessionNow)
REX_GUEST_FUNCTION(addr::kOnlineRequestsBusy, OnlineRequestsBusy)

}  // namespace game::online
