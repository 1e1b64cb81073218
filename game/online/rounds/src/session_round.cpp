// The session's round and its end: the round start sent to every member, the states of the round in
// play, the score writes, the end of a pending session and the room opened again.
#include "session_step_internal.h"

namespace game::online::session_step_detail {

// Builds message 10 from the round record and one pair per expected key: the key and 16 bytes of
// that member's progress. The state word moves to 9 only after a successful send, so until then
// State8 can call this again in a later step.
void Step::SendRoundStart() {
  const uint32_t record = L_ + lobby::kRoundRecord;
  // This slot gets the record's address before the copy below, so what it writes there goes out
  // with the message.
  Raise(26, {record});
  rex::GuestStackFrame frame(ctx_, base_, screens::net_message::pair_list::kSize);
  const uint32_t m = frame.Local();
  BuildMessage(ctx_, base_, m, screens::net_message::pair_list::kSize, 10, kRelayMarker);
  std::memmove(rex::HostPtr(base_, m + screens::net_message::pair_list::kBlock), rex::HostPtr(base_, record), lobby::kRoundRecordSize);
  rex::Store8(base_, m + screens::net_message::pair_list::kCount, uint8_t(W(lobby::kExpectedMembers)));
  const uint32_t sentinel = Sentinel(L_);
  for (uint32_t k = 0; k < Expected(); ++k) {
    uint32_t found = 0;
    for (uint32_t n = Next(base_, sentinel); n != sentinel && found == 0; n = Next(base_, n))
      if (rex::Load32(base_, MemberAt(n) + member::kKey) == Key(k)) found = MemberAt(n);
    // One key without a list entry drops the whole message: nothing is sent, the state word stays
    // as it was and the step returns kFail.
    if (found == 0) {
      rex::CallGuest(ctx_, base_, screens::addr::kNetMessageBaseInit, {m});
      R_ = kFail;
      return;
    }
    const uint32_t pair = m + screens::net_message::pair_list::kPairs + k * screens::net_message::pair_list::kPairSize;
    rex::Store32(base_, pair, Key(k));
    std::memmove(rex::HostPtr(base_, pair + 4), rex::HostPtr(base_, found + member::kProgress + 8), 16);
  }
  // R_ may already hold a failure from TakeCensus closing a connection, and then nothing is sent
  // in this step.
  if (!Failed(R_)) {
    R_ = rex::CallGuestU32(ctx_, base_, addr::kLobbySendToMembers, {L_, kTargetRoom, m, 1, 0, 0});
    if (!Failed(R_)) {
      SetW(lobby::kStateWord, 9);
      Raise(3, {1});
    }
  }
  rex::CallGuest(ctx_, base_, screens::addr::kNetMessageBaseInit, {m});
}

// With 4 expected, 4 listed and 3 announced, the host returns here each step until the fourth
// announces or the timer reads 0. A timer at 0 or a missing member ends the wait: play mode
// leaves, otherwise the room gathers again.
void Step::State8() {
  if (W(lobby::kTimer) != 0 && c_.listed >= Expected()) {
    if (!Host() || c_.announced != c_.listed) return;
    SendRoundStart();
    return;
  }
  if (!PlayMode())
    rex::CallGuest(ctx_, base_, addr::kLobbyHostRegather, {L_});
  else
    LeaveWith(3);
}

void Step::State9() {
  if (!RaiseYes(4)) return;
  R_ = rex::CallGuestU32(ctx_, base_, addr::kLobbyBeginRound, {L_});
  if (Failed(R_)) return;
  const uint32_t sentinel = Sentinel(L_), expected = W(lobby::kExpectedMembers);
  for (uint32_t n = Next(base_, sentinel); n != sentinel; n = Next(base_, n)) {
    rex::Store32(base_, MemberAt(n) + member::kScore, 0);
    // With 4 expected members each entry starts at 3.
    rex::Store32(base_, MemberAt(n) + member::kTrailing, expected - 1);
  }
  rex::CallGuest(ctx_, base_, shell::addr::kBroadcastSend, {3, 0});
}

void Step::State10() {
  if (c_.listed < 2) {
    // The timer of 0 lets the last check move to state 13 in this same step, and notice 5 keeps
    // notice 4 from being set.
    SetB(kRoundOver, 1);
    SetW(lobby::kTimer, 0);
    SetW(lobby::kNoticeCode, 5);
  }
  if (B(kRoundOver) == 0) return;
  if (ListCount(base_, L_) > 1) {
    const uint32_t sentinel = Sentinel(L_);
    // Two Next calls from the sentinel skip the first entry.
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

// Handles one unfinished member a step. State 11 goes to 12 for a write and to 15 when nobody is
// left; state 13 goes to 14 or 16 in the same way.
void Step::WriteScores(int32_t state) {
  const uint32_t U = c_.unfinished;
  if (U != 0) {
    const bool own_key = ListCount(base_, L_) != 0 && U == FirstMember(base_, L_) + member::kKey;
    if (B(lobby::kOwnTransport) != 0 || (!PlayMode() && !own_key)) {
      SetB(lobby::kScorePending, 0);
      SetW(lobby::kScoreMember, 0);
      // U points at the key field, so the member starts kKey bytes before it. With this byte set,
      // the next census passes the entry over and offers the following one.
      rex::Store8(base_, U - member::kKey + member::kFinishedByte, 1);
      return;
    }
    R_ = rex::CallGuestU32(ctx_, base_, addr::kLobbyWriteScore, {L_, U});
    SetW(lobby::kStateWord, state == 11 ? 12 : 14);
    return;
  }
  if (state == 13 && c_.in_play != 0) return;
  R_ = rex::CallGuestU32(ctx_, base_, addr::kLobbyEndRound, {L_});
  SetW(lobby::kStateWord, state == 11 ? 15 : 16);
}

// A write that completes with a failure goes on as after a success: the member is marked finished
// already, and waiting would hold the session in this state for ever.
void Step::ScoreWritten(int32_t state) {
  // SettleScoreWrite clears this byte at the start of the step that finds the request finished.
  if (B(lobby::kScorePending) != 0) return;
  if (write_done_ && !write_ok_)
    rex::LogWarn(kLog, "lobby: a score write failed (state {}); going on with the next member", state);
  if (state == 12) {
    SetW(lobby::kStateWord, 11);
    return;
  }
  rex::CallGuest(ctx_, base_, shell::addr::kBroadcastSend, {11, uint32_t(L_ + lobby::kRoundResult)});
  // The broadcast was given the address of this word, so the reset has to come after it.
  SetW(lobby::kRoundResult, 0xFFFFFFFFu);
  SetW(lobby::kStateWord, 13);
  SetW(lobby::kTimer, 240);
}

// A failed result of request A returns before the rank call and the broadcast, with the state word
// unchanged.
void Step::EndPending() {
  if (Pending(lobby::kRequestA)) return;
  SetB(lobby::kRoundEnded, 0);
  ReleaseProbe();
  R_ = rex::CallGuestU32(ctx_, base_, guest::kOverlappedExtendedError, {L_ + lobby::kRequestA});
  if (Failed(R_)) return;
  rex::CallGuest(ctx_, base_, addr::kLobbyRankAfterRound, {L_});
  rex::CallGuest(ctx_, base_, shell::addr::kBroadcastSend, {4, 0});
  if (B(kAbort) != 0 || B(kRoundOver) != 0 || c_.in_play != 0)
    SetW(lobby::kStateWord, 17);
  else
    ReopenRoom();
}

void Step::ReopenRoom() {
  SetW(lobby::kStateWord, 18);
  SetB(lobby::kQuietLeave, B(lobby::kPlayModeByte));
  if (Host() &&
      rex::CallGuestU32(ctx_, base_, guest::kNetXNetQosListen, {L_ + lobby::kSessionInfo, 0, 0, 0x10000, 9}) == 0)
    SetW(lobby::kListenFlag, 1);
}

void Step::State17() {
  if (c_.in_play != 0) return;
  // Abort is tested before the round-over byte, so with both set the session gets notice 8 and the
  // aborted text.
  if (B(kAbort) != 0) {
    rex::StoreWString(base_, L_ + lobby::kErrorText, kAbortedText);
    SetW(lobby::kNoticeCode, 8);
    rex::CallGuest(ctx_, base_, addr::kSessionModeSwitch, {L_, kModeError});
    return;
  }
  if (B(kRoundOver) == 0) {
    ReopenRoom();
    return;
  }
  rex::CallGuest(ctx_, base_, addr::kSessionModeSwitch, {L_, kModeError});
}

void Step::State18() {
  if (W(lobby::kJoinedPlayers) < W(lobby::kExpectedMembers) && PlayMode()) {
    if (B(kReadyLatch) != 0) SetW(lobby::kNoticeCode, 5);
    rex::CallGuest(ctx_, base_, addr::kSessionModeSwitch, {L_, kModeLeave});
    return;
  }
  if (B(kReadyLatch) == 0) return;
  if (RaiseYes(23)) {
    rex::CallGuest(ctx_, base_, addr::kSessionModeSwitch, {L_, kModeLeave});
    return;
  }
  // The ready count has 8 bits, so the joined count is narrowed to match it.
  if (c_.ready == uint8_t(W(lobby::kJoinedPlayers))) rex::CallGuest(ctx_, base_, addr::kLobbyHostRegather, {L_});
}

}  // namespace game::online::session_step_detail
