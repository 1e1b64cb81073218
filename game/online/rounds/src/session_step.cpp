// The per-frame driver of a session: it settles finished asynchronous work, counts and prunes the
// member list, honours a leave request and then moves the state word from the created session
// through gathering, the slot list, registration, the round, the scores and back to the room.
#include <algorithm>

#include "../../protocol/src/protocol_internal.h"
#include "game/input/addresses.h"
#include "game/services/addresses.h"
#include "game/shell/addresses.h"
#include "game/text_draw/addresses.h"
#include "guest/imports.h"
#include "rex/function_table.h"
#include "rex/logging.h"

namespace game::online {
namespace {

using namespace protocol;
constexpr std::string_view kLog = "online";
constexpr uint32_t kRoomAnnounced = lobby::kRoomBytes + 1, kRoundOver = lobby::kRoomBytes + 2,
                   kReadyLatch = lobby::kRoomBytes + 3, kLeaveRequest = lobby::kRoomBytes + 4,
                   kAbort = lobby::kRoomBytes + 5, kCapacityLatch = lobby::kRoomBytes + 6;
constexpr uint32_t kRefreshButton = 8;
constexpr char16_t kAbortedText[] = u"The round was aborted.";

// What one step learned from the member list (8-bit counts, wrapping).
struct Census {
  uint8_t ready = 0, remote = 0, listed = 0, keys = 0, announced = 0, third = 0, in_play = 0;
  uint32_t unfinished = 0;  // the key field of the first unfinished member, or 0
};

class Step {
 public:
  Step(PPCContext& ctx, uint8_t* base, uint32_t L) : ctx_(ctx), base_(base), L_(L) {}
  uint32_t Run();

 private:
  uint32_t W(uint32_t off) const { return rex::Load32(base_, L_ + off); }
  uint8_t B(uint32_t off) const { return rex::Load8(base_, L_ + off); }
  void SetW(uint32_t off, uint32_t v) { rex::Store32(base_, L_ + off, v); }
  void SetB(uint32_t off, uint8_t v) { rex::Store8(base_, L_ + off, v); }
  uint64_t Raise(uint32_t slot, std::initializer_list<uint64_t> args = {}) {
    return rex::CallVirtual(ctx_, base_, L_, slot, args);
  }
  bool RaiseYes(uint32_t slot) { return (Raise(slot) & 0xFF) != 0; }
  uint32_t Call(uint32_t fn, std::initializer_list<uint64_t> args) {
    return uint32_t(rex::CallGuest(ctx_, base_, fn, args));
  }
  bool Host() const { return IsHost(base_, L_); }
  bool PlayMode() const { return B(lobby::kPlayModeByte) != 0; }
  uint32_t Expected() const { return std::min(W(lobby::kExpectedMembers), lobby::kMaxMembers); }
  uint32_t Key(uint32_t k) const { return W(lobby::kMemberKeys + 4 * k); }
  bool Pending(uint32_t block_offset) const { return request_block::Pending(base_, L_ + block_offset); }
  bool LocalHasSlot() { return Call(addr::kOnlineLobbyLocalHasSlot, {L_}) != 0; }
  bool LookupBusy() const { return W(lobby::kQosRunning) != 0 && W(lobby::kQosDone) == 0; }
  void ReleaseProbe() {
    if (W(lobby::kProbeRunning) == 0) return;
    Call(guest::kNetXNetQosRelease, {W(lobby::kProbeResult)});
    SetW(lobby::kProbeRunning, 0);
  }
  void Switch(uint32_t mode) { Call(addr::kSessionModeSwitch, {L_, mode}); }
  void Leave() { Switch(kModeLeave); }
  void LeaveWith(uint32_t notice) {
    SetW(lobby::kNoticeCode, notice);
    Leave();
  }
  void Regather() { Call(addr::kLobbyHostRegather, {L_}); }
  void ArmCountdown() { SetW(lobby::kCountdown, uint32_t(Raise(21))); }
  void Broadcast(uint32_t channel, uint32_t argument) { Call(shell::addr::kBroadcastSend, {channel, argument}); }

  void SettleScoreWrite();
  void TakeCensus();
  void State3();
  void Browse();
  void State4();
  void State5();
  void State6();
  void State7();
  void State8();
  void State9();
  void State10();
  void WriteScores(int32_t state);
  void ScoreWritten(int32_t state);
  void EndPending();
  void State17();
  void ReopenRoom();
  void State18();
  uint32_t SendSlotList();
  uint32_t SendNonce();
  uint32_t SendAddress(uint32_t connection);
  void SendRoundStart();

  PPCContext& ctx_;
  uint8_t* base_;
  uint32_t L_;
  uint32_t R_ = 0;
  bool write_done_ = false, write_ok_ = false;
  Census c_;
};

void Step::SettleScoreWrite() {
  if (B(lobby::kScorePending) == 0 || Pending(lobby::kRequestD)) return;
  ReleaseProbe();
  write_done_ = true;
  write_ok_ = int32_t(Call(guest::kOverlappedExtendedError, {L_ + lobby::kRequestD})) >= 0;
  SetB(lobby::kScorePending, 0);
  SetW(lobby::kScoreMember, 0);
}

void Step::TakeCensus() {
  const uint32_t sentinel = Sentinel(L_), expected = Expected();
  const int32_t state = StateWord(base_, L_);
  bool first = true;
  for (uint32_t n = Next(base_, sentinel); n != sentinel; first = false) {
    const uint32_t m = MemberAt(n), key = rex::Load32(base_, m + member::kKey);
    auto byte = [&](uint32_t off) { return rex::Load8(base_, m + off) != 0; };
    if (byte(member::kReadyByte)) ++c_.ready;
    if (!first && int32_t(rex::Load32(base_, m + member::kLocalUser)) == -1) ++c_.remote;
    uint32_t position = 0;
    for (uint32_t k = 0; k < expected && position == 0; ++k)
      if (Key(k) == key) position = k + 1;
    if (position != 0) {
      ++c_.listed;
      c_.keys += byte(member::kKeysByte);
      c_.announced += byte(member::kAnnouncedByte);
      c_.third += byte(member::kThirdByte);
      c_.in_play += byte(member::kInPlayByte);
    } else if (state >= 5 && state <= 17) {
      rex::Store8(base_, m + member::kFinishedByte, 1);
    }
    if (byte(member::kFinishedByte)) {
      if (byte(member::kInPlayByte) && B(lobby::kScorePending) == 0 && B(lobby::kRoundEnded) == 0) {
        const uint32_t connection = rex::Load32(base_, m + member::kPeerConnection);
        if (connection == 0) {
          if (state == 10) {
            rex::GuestStackFrame frame(ctx_, base_, 8);
            rex::Store8(base_, frame.Local(), uint8_t(position));
            Broadcast(10, frame.Local());
          }
          Call(addr::kLobbySessionRemoveRemote, {L_, m});
          rex::GuestStackFrame frame(ctx_, base_, 4);
          n = rex::Load32(base_, Call(addr::kMemberListErase, {frame.Local(), L_ + lobby::kPool, n}));
          --c_.listed;
          continue;
        }
        R_ = Call(addr::kMessagingCloseConnection, {L_, connection});
        rex::Store8(base_, m + member::kInPlayByte, 0);
      }
    }
    if (!byte(member::kFinishedByte) && c_.unfinished == 0) c_.unfinished = m + member::kKey;
    n = Next(base_, n);
  }
}

uint32_t Step::Run() {
  SettleScoreWrite();
  TakeCensus();
  if (B(kLeaveRequest) != 0) {
    if (!Pending(lobby::kRequestA) && B(lobby::kScorePending) == 0) {
      SetB(lobby::kQuietLeave, 1);
      Leave();
    }
    return R_;
  }
  if (StateWord(base_, L_) != 10) {
    SetB(lobby::kInPlayPending, 0);
    SetB(lobby::kInPlaySent, 0);
  }
  Raise(28);
  Raise(29);
  switch (const int32_t state = StateWord(base_, L_)) {
    case 3: State3(); break;
    case 4: State4(); break;
    case 5: State5(); break;
    case 6: State6(); break;
    case 7: State7(); break;
    case 8: State8(); break;
    case 9: State9(); break;
    case 10: State10(); break;
    case 11: case 13: WriteScores(state); break;
    case 12: case 14: ScoreWritten(state); break;
    case 15: case 16: EndPending(); break;
    case 17: State17(); break;
    case 18: State18(); break;
    default: return kFail;
  }
  return R_;
}

void Step::State3() {
  if (Host()) {
    if (B(lobby::kKeepSearching) == 0 || c_.remote != 0) {
      Call(addr::kLobbyResetRequests, {L_});
      SetW(lobby::kSelectedEntry, 0xFFFFFFFFu);
      Raise(8);
      if (!PlayMode()) {
        Raise(6);
        Raise(9);
      }
      Raise(20);
      SetW(lobby::kStateWord, 4);
      ArmCountdown();
      return;
    }
    Browse();
    return;
  }
  if (W(lobby::kJoinedPlayers) >= 2) {
    SetW(lobby::kStateWord, 4);
    ArmCountdown();
    if (!PlayMode()) {
      Raise(6);
      Raise(9);
    }
    return;
  }
  LeaveWith(1);
}

// A lone host that keeps searching browses for another session while its own waits.
void Step::Browse() {
  enum class Next { Back, NewSearch, Refresh } next = Next::Back;
  auto forget = [this] {
    Call(addr::kLobbyResetRequests, {L_});
    SetW(lobby::kSelectedEntry, 0xFFFFFFFFu);
  };
  auto chosen = [this] {
    Raise(8);
    Raise(10);
    Leave();
  };
  if ((Call(services::addr::kJoinRequestPendingFor, {0xFFFFFFFFu}) & 0xFF) != 0) {
    forget();
    Raise(3, {0});
    Leave();
    return;
  }
  const bool quick = B(lobby::kQuickMatch) != 0;
  if (int32_t(W(lobby::kSelectedEntry)) < 0) {
    if (quick && W(lobby::kTimer) == 0) {
      SetW(lobby::kSelectedEntry, 0);
      next = Next::NewSearch;
    }
  } else {
    if (W(lobby::kSearchFlag) != 0 || LookupBusy()) R_ = Call(addr::kLobbySearchStep, {L_});
    if (W(lobby::kSearchFlag) == 0) {
      const uint32_t size = guest::GuestVector(ctx_, base_, L_ + lobby::kOnlineSessions, session_entry::kSize).size();
      if (!quick) {
        if (size != 0) {
          if (!LookupBusy()) Raise(6);
          const int32_t p = int32_t(uint32_t(Raise(18)));
          if (p >= 0) {
            SetW(lobby::kSelectedEntry, uint32_t(p));
            chosen();
            return;
          }
        } else {
          Raise(6);
        }
        next = Next::Refresh;
      } else if (size == 0 || !LookupBusy()) {
        const int32_t n = int32_t(size) - int32_t(W(lobby::kQosUnreachable));
        if (size != 0 && n >= 1) {
          const uint32_t r = Call(text_draw::addr::kRandomStreamNext, {0});
          SetW(lobby::kSelectedEntry, r % uint32_t(n));
          chosen();
          return;
        }
        forget();
        SetW(lobby::kTimer, 1800);
      }
    }
  }
  if (next == Next::Refresh) {
    if (int32_t(Call(input::addr::kInputPlayerPressing, {kRefreshButton, 0})) >= 0 && !LookupBusy()) {
      Call(input::addr::kUiSoundConfirm, {});
      next = Next::NewSearch;
    }
  }
  if (next == Next::NewSearch) {
    Call(addr::kLobbyResetRequests, {L_});
    R_ = Call(addr::kLobbySearchSessions, {L_});
    return;
  }
  if ((Raise(19) & 0xFF) == 0) return;
  forget();
  Raise(3, {0});
  Leave();
}

uint32_t Step::SendSlotList() {
  namespace wl = nm::word_list;
  rex::GuestStackFrame frame(ctx_, base_, wl::kSize);
  const uint32_t m = frame.Local();
  BuildMessage(ctx_, base_, m, wl::kSize, 3);
  rex::Store8(base_, m + wl::kCount, uint8_t(W(lobby::kExpectedMembers)));
  for (uint32_t k = 0; k < Expected(); ++k) rex::Store32(base_, m + wl::kWords + 4 * k, Key(k));
  const uint32_t r = Call(addr::kLobbySendToMembers, {L_, kTargetRoom, m, 1, 0, 0});
  ResetMessage(ctx_, base_, m);
  return r;
}

void Step::State4() {
  const uint32_t joined = W(lobby::kJoinedPlayers);
  if (joined <= 1) ArmCountdown();
  if (PlayMode()) {
    const uint8_t max = rex::Load8(base_, L_ + lobby::kSettings + 1);
    if (B(kCapacityLatch) != 0 && joined < max) {
      LeaveWith(5);
      return;
    }
    if (B(kCapacityLatch) == 0 && joined >= max) {
      Raise(6);
      Raise(9);
      SetB(kCapacityLatch, 1);
    }
  }
  auto slot_list_out = [this] {
    Raise(6);
    if (LocalHasSlot()) {
      Raise(10);
      Raise(13);
    }
  };
  if (Host()) {
    if (c_.keys != 0 || c_.ready != 0) {
      if (W(lobby::kTimer) == 0) LeaveWith(3);
      return;
    }
    const int32_t d = int32_t(uint32_t(Raise(22, {joined})));
    if (d == 0) return;
    if (d < 0) {
      Leave();
      return;
    }
    SetW(lobby::kExpectedMembers, joined);
    Call(addr::kLobbySlotListOrder, {L_});
    if (ListCount(base_, L_) < 2) {
      R_ = kFail;
      return;
    }
    R_ = SendSlotList();
    rex::Store8(base_, FirstMember(base_, L_) + member::kKeysByte, 1);
    SetW(lobby::kStateWord, 5);
    SetW(lobby::kCountdown, 1800);
    SetW(lobby::kTimer, 600);
    slot_list_out();
    return;
  }
  if (RaiseYes(23)) {
    Raise(6);
    Raise(10);
    Leave();
    return;
  }
  if (ListCount(base_, L_) != 0 && rex::Load8(base_, FirstMember(base_, L_) + member::kKeysByte) != 0) {
    SetW(lobby::kStateWord, 5);
    SetW(lobby::kCountdown, 1800);
    slot_list_out();
  }
}

uint32_t Step::SendNonce() {
  rex::GuestStackFrame frame(ctx_, base_, nm::kBlock8Size);
  const uint32_t m = frame.Local();
  BuildMessage(ctx_, base_, m, nm::kBlock8Size, 8, kRelayMarker);
  rex::Store64(base_, m + nm::kBlock, rex::Load64(base_, L_ + lobby::kNonce));
  const uint32_t r = Call(addr::kLobbySendToMembers, {L_, kTargetRoom, m, 1, 0, 0});
  ResetMessage(ctx_, base_, m);
  return r;
}

void Step::State5() {
  if (c_.listed < Expected()) {
    if (PlayMode())
      LeaveWith(5);
    else
      Regather();
    return;
  }
  if (Host() && c_.keys < c_.listed) {
    if (W(lobby::kTimer) != 0) return;
    if (PlayMode())
      LeaveWith(3);
    else
      Regather();
    return;
  }
  if (RaiseYes(25)) {
    Leave();
    return;
  }
  if (LocalHasSlot() && B(kRoomAnnounced) == 0) {
    if (RaiseYes(24)) {
      R_ = Call(addr::kLobbyAnnounceLocalMember, {L_});
      if (!Failed(R_)) SetB(kRoomAnnounced, 1);
    }
    return;
  }
  if (!Host() || c_.announced != c_.listed) return;
  if (!PlayMode()) {
    SetW(lobby::kStateWord, 8);
    SetW(lobby::kTimer, 600);
    return;
  }
  R_ = SendNonce();
  if (!Failed(R_)) {
    SetW(lobby::kStateWord, 6);
    SetW(lobby::kTimer, 600);
  }
}

void Step::State6() {
  if (c_.listed < Expected()) {
    LeaveWith(3);
    return;
  }
  if (!Host()) {
    R_ = Call(addr::kLobbyRegisterSession, {L_});
    return;
  }
  if (W(lobby::kTimer) == 0) {
    LeaveWith(3);
    return;
  }
  if (c_.third == uint8_t(c_.announced - 1)) R_ = Call(addr::kLobbyRegisterSession, {L_});
}

uint32_t Step::SendAddress(uint32_t connection) {
  rex::GuestStackFrame frame(ctx_, base_, nm::kBlock36Size);
  const uint32_t m = frame.Local();
  BuildMessage(ctx_, base_, m, nm::kBlock36Size, 9, kRelayMarker);
  std::memmove(rex::HostPtr(base_, m + nm::kBlock), rex::HostPtr(base_, FirstMember(base_, L_) + member::kAddressBlock),
               member::kAddressBlockSize);
  const uint32_t r = Call(addr::kLobbySendToConnection, {L_, kTargetRoom, connection, m, 1, 0});
  ResetMessage(ctx_, base_, m);
  return r;
}

void Step::State7() {
  if (Pending(lobby::kRequestA)) return;
  ReleaseProbe();
  R_ = Call(guest::kOverlappedExtendedError, {L_ + lobby::kRequestA});
  if (Failed(R_)) {
    LeaveWith(3);
    return;
  }
  if (Host()) {
    SetW(lobby::kStateWord, 8);
    SetW(lobby::kTimer, 600);
    return;
  }
  if (ListCount(base_, L_) < 2) {
    R_ = kFail;
    return;
  }
  const uint32_t second = MemberAt(Next(base_, Next(base_, Sentinel(L_))));
  R_ = SendAddress(rex::Load32(base_, second + member::kPeerConnection));
  SetW(lobby::kStateWord, 8);
  SetW(lobby::kTimer, 600);
}

void Step::SendRoundStart() {
  namespace pl = nm::pair_list;
  const uint32_t record = L_ + lobby::kRoundRecord;
  Raise(26, {record});
  rex::GuestStackFrame frame(ctx_, base_, pl::kSize);
  const uint32_t m = frame.Local();
  BuildMessage(ctx_, base_, m, pl::kSize, 10, kRelayMarker);
  std::memmove(rex::HostPtr(base_, m + pl::kBlock), rex::HostPtr(base_, record), lobby::kRoundRecordSize);
  rex::Store8(base_, m + pl::kCount, uint8_t(W(lobby::kExpectedMembers)));
  const uint32_t sentinel = Sentinel(L_);
  for (uint32_t k = 0; k < Expected(); ++k) {
    uint32_t found = 0;
    for (uint32_t n = Next(base_, sentinel); n != sentinel && found == 0; n = Next(base_, n))
      if (rex::Load32(base_, MemberAt(n) + member::kKey) == Key(k)) found = MemberAt(n);
    if (found == 0) {
      ResetMessage(ctx_, base_, m);
      R_ = kFail;
      return;
    }
    const uint32_t pair = m + pl::kPairs + k * pl::kPairSize;
    rex::Store32(base_, pair, Key(k));
    std::memmove(rex::HostPtr(base_, pair + 4), rex::HostPtr(base_, found + member::kProgress + 8), 16);
  }
  if (!Failed(R_)) {
    R_ = Call(addr::kLobbySendToMembers, {L_, kTargetRoom, m, 1, 0, 0});
    if (!Failed(R_)) {
      SetW(lobby::kStateWord, 9);
      Raise(3, {1});
    }
  }
  ResetMessage(ctx_, base_, m);
}

void Step::State8() {
  if (W(lobby::kTimer) != 0 && c_.listed >= Expected()) {
    if (!Host() || c_.announced != c_.listed) return;
    SendRoundStart();
    return;
  }
  if (!PlayMode())
    Regather();
  else
    LeaveWith(3);
}

void Step::State9() {
  if (!RaiseYes(4)) return;
  R_ = Call(addr::kLobbyBeginRound, {L_});
  if (Failed(R_)) return;
  const uint32_t sentinel = Sentinel(L_), expected = W(lobby::kExpectedMembers);
  for (uint32_t n = Next(base_, sentinel); n != sentinel; n = Next(base_, n)) {
    rex::Store32(base_, MemberAt(n) + member::kScore, 0);
    rex::Store32(base_, MemberAt(n) + member::kTrailing, expected - 1);
  }
  Broadcast(3, 0);
}

void Step::State10() {
  if (c_.listed < 2) {
    SetB(kRoundOver, 1);
    SetW(lobby::kTimer, 0);
    SetW(lobby::kNoticeCode, 5);
  }
  if (B(kRoundOver) == 0) return;
  if (ListCount(base_, L_) > 1) {
    const uint32_t sentinel = Sentinel(L_);
    for (uint32_t n = Next(base_, Next(base_, sentinel)); n != sentinel; n = Next(base_, n)) {
      rex::Store8(base_, MemberAt(n) + member::kInPlayByte, 1);
      rex::Store32(base_, MemberAt(n) + member::kTrailing, 0);
    }
  }
  if (W(lobby::kNoticeCode) == 0) SetW(lobby::kNoticeCode, 4);
  if (W(lobby::kTimer) == 0) {
    SetW(lobby::kStateWord, 13);
    SetW(lobby::kTimer, 240);
  }
}

void Step::WriteScores(int32_t state) {
  const uint32_t U = c_.unfinished;
  if (U != 0) {
    const bool own_key = ListCount(base_, L_) != 0 && U == FirstMember(base_, L_) + member::kKey;
    if (B(lobby::kOwnTransport) != 0 || (!PlayMode() && !own_key)) {
      SetB(lobby::kScorePending, 0);
      SetW(lobby::kScoreMember, 0);
      rex::Store8(base_, U - member::kKey + member::kFinishedByte, 1);
      return;
    }
    R_ = Call(addr::kLobbyWriteScore, {L_, U});
    SetW(lobby::kStateWord, state == 11 ? 12 : 14);
    return;
  }
  if (state == 13 && c_.in_play != 0) return;
  R_ = Call(addr::kLobbyEndRound, {L_});
  SetW(lobby::kStateWord, state == 11 ? 15 : 16);
}

// A write that completes with a failure goes on as after a success: the member is marked finished
// already, and waiting would hold the session in this state for ever.
void Step::ScoreWritten(int32_t state) {
  if (B(lobby::kScorePending) != 0) return;
  if (write_done_ && !write_ok_)
    rex::LogWarn(kLog, "lobby: a score write failed (state {}); going on with the next member", state);
  if (state == 12) {
    SetW(lobby::kStateWord, 11);
    return;
  }
  Broadcast(11, L_ + lobby::kRoundResult);
  SetW(lobby::kRoundResult, 0xFFFFFFFFu);
  SetW(lobby::kStateWord, 13);
  SetW(lobby::kTimer, 240);
}

void Step::EndPending() {
  if (Pending(lobby::kRequestA)) return;
  SetB(lobby::kRoundEnded, 0);
  ReleaseProbe();
  R_ = Call(guest::kOverlappedExtendedError, {L_ + lobby::kRequestA});
  if (Failed(R_)) return;
  Call(addr::kLobbyRankAfterRound, {L_});
  Broadcast(4, 0);
  if (B(kAbort) != 0 || B(kRoundOver) != 0 || c_.in_play != 0)
    SetW(lobby::kStateWord, 17);
  else
    ReopenRoom();
}

void Step::ReopenRoom() {
  SetW(lobby::kStateWord, 18);
  SetB(lobby::kQuietLeave, B(lobby::kPlayModeByte));
  if (Host() && Call(guest::kNetXNetQosListen, {L_ + lobby::kSessionInfo, 0, 0, 0x10000, 9}) == 0)
    SetW(lobby::kListenFlag, 1);
}

void Step::State17() {
  if (c_.in_play != 0) return;
  if (B(kAbort) != 0) {
    rex::StoreWString(base_, L_ + lobby::kErrorText, kAbortedText);
    SetW(lobby::kNoticeCode, 8);
    Switch(kModeError);
    return;
  }
  if (B(kRoundOver) == 0) {
    ReopenRoom();
    return;
  }
  Switch(kModeError);
}

void Step::State18() {
  if (W(lobby::kJoinedPlayers) < W(lobby::kExpectedMembers) && PlayMode()) {
    if (B(kReadyLatch) != 0) SetW(lobby::kNoticeCode, 5);
    Leave();
    return;
  }
  if (B(kReadyLatch) == 0) return;
  if (RaiseYes(23)) {
    Leave();
    return;
  }
  if (c_.ready == uint8_t(W(lobby::kJoinedPlayers))) Regather();
}

// LobbySessionStep (r3 = lobby) -> r3 = 0 or positive, or a negative code
void LobbySessionStep(PPCContext& ctx, uint8_t* base) { ctx.r3 = Step(ctx, base, uint32_t(ctx.r3)).Run(); }

// LobbySessionModeUpdate (r3 = lobby) -> r3 = the pump's failure or the step's result
void LobbySessionModeUpdate(PPCContext& ctx, uint8_t* base) {
  const uint32_t L = uint32_t(ctx.r3);
  if (rex::Load8(base, L + lobby::kOwnTransport) != 0) {
    const uint32_t r = uint32_t(rex::CallGuest(ctx, base, addr::kTransportPump, {L + lobby::kTransport}));
    if (Failed(r)) {
      ctx.r3 = r;
      return;
    }
  }
  ctx.r3 = Step(ctx, base, L).Run();
}

// OnlineLobbyLocalHasSlot (r3 = lobby) -> r3 = 1 when the first member's key is among the member keys
void OnlineLobbyLocalHasSlot(PPCContext& ctx, uint8_t* base) {
  const uint32_t L = uint32_t(ctx.r3);
  if (ListCount(base, L) == 0) {
    ctx.r3 = 0;
    return;
  }
  const uint32_t key = rex::Load32(base, FirstMember(base, L) + member::kKey);
  ctx.r3 = rex::CallGuest(ctx, base, addr::kOnlineListPosition, {L, key}) != 0 ? 1 : 0;
}

}  // namespace

REX_GUEST_FUNCTION(addr::kLobbySessionStep, LobbySessionStep)
REX_GUEST_FUNCTION(addr::kLobbySessionModeUpdate, LobbySessionModeUpdate)
REX_GUEST_FUNCTION(addr::kOnlineLobbyLocalHasSlot, OnlineLobbyLocalHasSlot)

}  // namespace game::online
