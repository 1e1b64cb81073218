// The per-frame driver of a session: it settles finished asynchronous work, counts and prunes the
// member list, honours a leave request and then moves the state word from the created session
// through gathering, the slot list, registration, the round, the scores and back to the room.
#include "session_step_internal.h"

namespace game::online {
namespace session_step_detail {

// Runs before the census because the census drops no member while the pending byte is set. The
// outcome is kept in write_done_ and write_ok_, which last for this step only and are read by
// ScoreWritten.
void Step::SettleScoreWrite() {
  if (B(lobby::kScorePending) == 0 || Pending(lobby::kRequestD)) return;
  ReleaseProbe();
  write_done_ = true;
  write_ok_ = int32_t(rex::CallGuestU32(ctx_, base_, guest::kOverlappedExtendedError, {L_ + lobby::kRequestD})) >= 0;
  SetB(lobby::kScorePending, 0);
  SetW(lobby::kScoreMember, 0);
}

// Walks the member list once, filling c_ for the state handlers and dropping members that have
// finished. The handlers see the list as it was counted here, so a byte they change shows up in
// the next step's counts.
void Step::TakeCensus() {
  const uint32_t sentinel = Sentinel(L_), expected = Expected();
  const int32_t state = StateWord(base_, L_);
  bool first = true;
  for (uint32_t n = Next(base_, sentinel); n != sentinel; first = false) {
    const uint32_t m = MemberAt(n), key = rex::Load32(base_, m + member::kKey);
    auto byte = [&](uint32_t off) { return rex::Load8(base_, m + off) != 0; };
    if (byte(member::kReadyByte)) ++c_.ready;
    // The first entry is never counted as remote; State3 uses this count to see whether somebody
    // else has come.
    if (!first && int32_t(rex::Load32(base_, m + member::kLocalUser)) == -1) ++c_.remote;
    // Position is one-based so that 0 can mean "not in the key table": a key found at index 2
    // gives 3.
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
      // Nothing is closed or erased while a score write is pending; WriteScores hands that call
      // the address of a key field inside an entry.
      if (byte(member::kInPlayByte) && B(lobby::kScorePending) == 0 && B(lobby::kRoundEnded) == 0) {
        const uint32_t connection = rex::Load32(base_, m + member::kPeerConnection);
        // Removal takes two passes for a connected member. The first closes the connection and
        // clears the in-play byte; an entry is erased here only when its connection word is
        // already 0.
        if (connection == 0) {
          if (state == 10) {
            rex::GuestStackFrame frame(ctx_, base_, 8);
            rex::Store8(base_, frame.Local(), uint8_t(position));
            rex::CallGuest(ctx_, base_, shell::addr::kBroadcastSend, {10, uint32_t(frame.Local())});
          }
          rex::CallGuest(ctx_, base_, addr::kLobbySessionRemoveRemote, {L_, m});
          rex::GuestStackFrame frame(ctx_, base_, 4);
          // The erase call returns the address of the following node's iterator. Taking n from it
          // and skipping the Next call at the bottom keeps the walk off the erased node.
          n = rex::Load32(
              base_, rex::CallGuestU32(ctx_, base_, addr::kMemberListErase, {frame.Local(), L_ + lobby::kPool, n}));
          --c_.listed;
          continue;
        }
        R_ = rex::CallGuestU32(ctx_, base_, addr::kMessagingCloseConnection, {L_, connection});
        rex::Store8(base_, m + member::kInPlayByte, 0);
      }
    }
    // The address of the key field is kept, not the member's start, since WriteScores passes it on
    // as it is. The finished byte is read again here, so a mark made earlier in this pass counts.
    if (!byte(member::kFinishedByte) && c_.unfinished == 0) c_.unfinished = m + member::kKey;
    n = Next(base_, n);
  }
}

// The order matters: the finished write is settled, the list is counted, a leave request is
// honoured, and only then does one state handler run. A state word set by a handler is acted on in
// the next step.
uint32_t Step::Run() {
  SettleScoreWrite();
  TakeCensus();
  if (B(kLeaveRequest) != 0) {
    // Leaving waits until request A and the score write are both over. Meanwhile the function
    // returns without running a state handler, so no new request is started from there.
    if (!Pending(lobby::kRequestA) && B(lobby::kScorePending) == 0) {
      SetB(lobby::kQuietLeave, 1);
      rex::CallGuest(ctx_, base_, addr::kSessionModeSwitch, {L_, kModeLeave});
    }
    return R_;
  }
  if (StateWord(base_, L_) != 10) {
    SetB(lobby::kInPlayPending, 0);
    SetB(lobby::kInPlaySent, 0);
  }
  Raise(28);
  Raise(29);
  // The state word is read after slots 28 and 29 have run, so a change made by them is dispatched
  // in this step. A state outside 3 to 18 returns kFail in place of R_.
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

// A host goes on to state 4 when it does not keep searching or when a remote member has arrived;
// otherwise it browses. Another member needs at least 2 joined players, or it leaves with notice
// 1.
void Step::State3() {
  if (Host()) {
    if (B(lobby::kKeepSearching) == 0 || c_.remote != 0) {
      rex::CallGuest(ctx_, base_, addr::kLobbyResetRequests, {L_});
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
  // The value decides the end of the function: Refresh becomes NewSearch if the button is pressed,
  // NewSearch starts a search and returns, and what is left falls through to the question of slot
  // 19.
  enum class Next { Back, NewSearch, Refresh } next = Next::Back;
  auto forget = [this] {
    rex::CallGuest(ctx_, base_, addr::kLobbyResetRequests, {L_});
    SetW(lobby::kSelectedEntry, 0xFFFFFFFFu);
  };
  auto chosen = [this] {
    Raise(8);
    Raise(10);
    rex::CallGuest(ctx_, base_, addr::kSessionModeSwitch, {L_, kModeLeave});
  };
  // A waiting join request ends the browsing at once, before the search is touched.
  if ((rex::CallGuestU32(ctx_, base_, services::addr::kJoinRequestPendingFor, {0xFFFFFFFFu}) & 0xFF) != 0) {
    forget();
    Raise(3, {0});
    rex::CallGuest(ctx_, base_, addr::kSessionModeSwitch, {L_, kModeLeave});
    return;
  }
  const bool quick = B(lobby::kQuickMatch) != 0;
  // A negative selected entry means that no search is under way. A quick match waits for the timer
  // to reach 0 and then stores 0, so that the next step takes the other branch and advances the
  // search.
  if (int32_t(W(lobby::kSelectedEntry)) < 0) {
    if (quick && W(lobby::kTimer) == 0) {
      SetW(lobby::kSelectedEntry, 0);
      next = Next::NewSearch;
    }
  } else {
    if (W(lobby::kSearchFlag) != 0 || LookupBusy()) R_ = rex::CallGuestU32(ctx_, base_, addr::kLobbySearchStep, {L_});
    if (W(lobby::kSearchFlag) == 0) {
      const uint32_t size = guest::GuestVector(ctx_, base_, L_ + lobby::kOnlineSessions, session_entry::kSize).size();
      if (!quick) {
        if (size != 0) {
          if (!LookupBusy()) Raise(6);
          // Slot 18 answers the index of the picked session, or a negative number when none was
          // picked.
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
        // Unreachable sessions are taken off the range of the random pick. With 5 found and 2
        // unreachable n is 3, so a random 7 selects entry 1; with n at 0 or below nothing is
        // picked.
        const int32_t n = int32_t(size) - int32_t(W(lobby::kQosUnreachable));
        if (size != 0 && n >= 1) {
          const uint32_t r = rex::CallGuestU32(ctx_, base_, text_draw::addr::kRandomStreamNext, {0});
          SetW(lobby::kSelectedEntry, r % uint32_t(n));
          chosen();
          return;
        }
        forget();
        // With the entry back at -1, this timer holds off the next quick search until it has run
        // down.
        SetW(lobby::kTimer, 1800);
      }
    }
  }
  if (next == Next::Refresh) {
    if (int32_t(rex::CallGuestU32(ctx_, base_, input::addr::kInputPlayerPressing, {kRefreshButton, 0})) >= 0 &&
        !LookupBusy()) {
      rex::CallGuest(ctx_, base_, input::addr::kUiSoundConfirm);
      next = Next::NewSearch;
    }
  }
  if (next == Next::NewSearch) {
    rex::CallGuest(ctx_, base_, addr::kLobbyResetRequests, {L_});
    R_ = rex::CallGuestU32(ctx_, base_, addr::kLobbySearchSessions, {L_});
    return;
  }
  if ((Raise(19) & 0xFF) == 0) return;
  forget();
  Raise(3, {0});
  rex::CallGuest(ctx_, base_, addr::kSessionModeSwitch, {L_, kModeLeave});
}

// Sends the expected keys in table order as message 3. The caller must have set the expected count
// and ordered the slots first, because both are read here.
uint32_t Step::SendSlotList() {
  rex::GuestStackFrame frame(ctx_, base_, screens::net_message::word_list::kSize);
  const uint32_t m = frame.Local();
  BuildMessage(ctx_, base_, m, screens::net_message::word_list::kSize, 3);
  rex::Store8(base_, m + screens::net_message::word_list::kCount, uint8_t(W(lobby::kExpectedMembers)));
  for (uint32_t k = 0; k < Expected(); ++k) rex::Store32(base_, m + screens::net_message::word_list::kWords + 4 * k, Key(k));
  const uint32_t r = rex::CallGuestU32(ctx_, base_, addr::kLobbySendToMembers, {L_, kTargetRoom, m, 1, 0, 0});
  rex::CallGuest(ctx_, base_, screens::addr::kNetMessageBaseInit, {m});
  return r;
}

void Step::State4() {
  const uint32_t joined = W(lobby::kJoinedPlayers);
  // With nobody else in the room the countdown is armed afresh each step, so it cannot run down.
  if (joined <= 1) ArmCountdown();
  if (PlayMode()) {
    const uint8_t max = rex::Load8(base_, L_ + lobby::kSettings + 1);
    // The latch remembers that the room was full. With a maximum of 4, the fourth player sets it
    // and raises slots 6 and 9; if the count then falls to 3, the session leaves with notice 5.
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
    if (rex::CallGuestBool(ctx_, base_, addr::kOnlineLobbyLocalHasSlot, {L_})) {
      Raise(10);
      Raise(13);
    }
  };
  if (Host()) {
    // A keys or ready byte that is already set blocks the start. The host waits for it to clear
    // and leaves with notice 3 once the timer reads 0.
    if (c_.keys != 0 || c_.ready != 0) {
      if (W(lobby::kTimer) == 0) LeaveWith(3);
      return;
    }
    // The sign of slot 22's answer decides: 0 waits, a negative number leaves and a positive one
    // fixes the slots for the players now joined.
    const int32_t d = int32_t(uint32_t(Raise(22, {joined})));
    if (d == 0) return;
    if (d < 0) {
      rex::CallGuest(ctx_, base_, addr::kSessionModeSwitch, {L_, kModeLeave});
      return;
    }
    SetW(lobby::kExpectedMembers, joined);
    rex::CallGuest(ctx_, base_, addr::kLobbySlotListOrder, {L_});
    if (ListCount(base_, L_) < 2) {
      R_ = kFail;
      return;
    }
    R_ = SendSlotList();
    // State5 compares the number of keys bytes with the number of listed members, so the host has
    // to set the byte of its own entry too.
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
    rex::CallGuest(ctx_, base_, addr::kSessionModeSwitch, {L_, kModeLeave});
    return;
  }
  // A member that is not the host follows into state 5 when the keys byte of its first entry is
  // set.
  if (ListCount(base_, L_) != 0 && rex::Load8(base_, FirstMember(base_, L_) + member::kKeysByte) != 0) {
    SetW(lobby::kStateWord, 5);
    SetW(lobby::kCountdown, 1800);
    slot_list_out();
  }
}

uint32_t Step::SendNonce() {
  rex::GuestStackFrame frame(ctx_, base_, screens::net_message::kBlock8Size);
  const uint32_t m = frame.Local();
  BuildMessage(ctx_, base_, m, screens::net_message::kBlock8Size, 8, kRelayMarker);
  rex::Store64(base_, m + screens::net_message::kBlock, rex::Load64(base_, L_ + lobby::kNonce));
  const uint32_t r = rex::CallGuestU32(ctx_, base_, addr::kLobbySendToMembers, {L_, kTargetRoom, m, 1, 0, 0});
  rex::CallGuest(ctx_, base_, screens::addr::kNetMessageBaseInit, {m});
  return r;
}

// The checks are gates in a fixed order: nobody missing, keys confirmed, no leave answer from slot
// 25, the local member announced. Only then does the host look at the announced count and move on.
void Step::State5() {
  if (c_.listed < Expected()) {
    if (PlayMode())
      LeaveWith(5);
    else
      rex::CallGuest(ctx_, base_, addr::kLobbyHostRegather, {L_});
    return;
  }
  if (Host() && c_.keys < c_.listed) {
    if (W(lobby::kTimer) != 0) return;
    if (PlayMode())
      LeaveWith(3);
    else
      rex::CallGuest(ctx_, base_, addr::kLobbyHostRegather, {L_});
    return;
  }
  if (RaiseYes(25)) {
    rex::CallGuest(ctx_, base_, addr::kSessionModeSwitch, {L_, kModeLeave});
    return;
  }
  // The latch is set only after a successful announcement, so a failed one is tried again in the
  // next step.
  if (rex::CallGuestBool(ctx_, base_, addr::kOnlineLobbyLocalHasSlot, {L_}) && B(kRoomAnnounced) == 0) {
    if (RaiseYes(24)) {
      R_ = rex::CallGuestU32(ctx_, base_, addr::kLobbyAnnounceLocalMember, {L_});
      if (!Failed(R_)) SetB(kRoomAnnounced, 1);
    }
    return;
  }
  if (!Host() || c_.announced != c_.listed) return;
  // Outside play mode the session skips states 6 and 7 and goes straight to the round start.
  if (!PlayMode()) {
    SetW(lobby::kStateWord, 8);
    SetW(lobby::kTimer, 600);
    return;
  }
  R_ = SendNonce();
  // After a failed send the state stays 5, and the next step sends the nonce again.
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
    R_ = rex::CallGuestU32(ctx_, base_, addr::kLobbyRegisterSession, {L_});
    return;
  }
  if (W(lobby::kTimer) == 0) {
    LeaveWith(3);
    return;
  }
  // One fewer than the announced members must have the third byte: with 4 announced, 3 are enough.
  // The cast keeps the comparison in 8 bits like the counts themselves.
  if (c_.third == uint8_t(c_.announced - 1)) R_ = rex::CallGuestU32(ctx_, base_, addr::kLobbyRegisterSession, {L_});
}

// Sends the address block of the first list entry to a single connection as message 9.
uint32_t Step::SendAddress(uint32_t connection) {
  rex::GuestStackFrame frame(ctx_, base_, screens::net_message::kBlock36Size);
  const uint32_t m = frame.Local();
  BuildMessage(ctx_, base_, m, screens::net_message::kBlock36Size, 9, kRelayMarker);
  std::memmove(rex::HostPtr(base_, m + screens::net_message::kBlock), rex::HostPtr(base_, FirstMember(base_, L_) + member::kAddressBlock),
               member::kAddressBlockSize);
  const uint32_t r =
      rex::CallGuestU32(ctx_, base_, addr::kLobbySendToConnection, {L_, kTargetRoom, connection, m, 1, 0});
  rex::CallGuest(ctx_, base_, screens::addr::kNetMessageBaseInit, {m});
  return r;
}

void Step::State7() {
  if (Pending(lobby::kRequestA)) return;
  ReleaseProbe();
  R_ = rex::CallGuestU32(ctx_, base_, guest::kOverlappedExtendedError, {L_ + lobby::kRequestA});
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
  // The count check above guarantees a second entry, so this cannot be the sentinel. Its
  // connection receives the local address block.
  const uint32_t second = MemberAt(Next(base_, Next(base_, Sentinel(L_))));
  R_ = SendAddress(rex::Load32(base_, second + member::kPeerConnection));
  SetW(lobby::kStateWord, 8);
  SetW(lobby::kTimer, 600);
}


}  // namespace session_step_detail

namespace {

using namespace protocol;
using session_step_detail::Step;

// LobbySessionStep (r3 = lobby) -> r3 = 0 or positive, or a negative code
void LobbySessionStep(PPCContext& ctx, uint8_t* base) { ctx.r3 = Step(ctx, base, uint32_t(ctx.r3)).Run(); }

// LobbySessionModeUpdate (r3 = lobby) -> r3 = the pump's failure or the step's result
void LobbySessionModeUpdate(PPCContext& ctx, uint8_t* base) {
  const uint32_t L = uint32_t(ctx.r3);
  // With its own transport the lobby pumps it before the step, so the step works on what the pump
  // left behind. A failed pump skips the step.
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
  // Each nonzero position becomes 1, so the caller gets a plain yes or no.
  ctx.r3 = rex::CallGuest(ctx, base, addr::kOnlineListPosition, {L, key}) != 0 ? 1 : 0;
}

}  // namespace

REX_GUEST_FUNCTION(addr::kLobbySessionStep, LobbySessionStep)
REX_GUEST_FUNCTION(addr::kLobbySessionModeUpdate, LobbySessionModeUpdate)
REX_GUEST_FUNCTION(addr::kOnlineLobbyLocalHasSlot, OnlineLobbyLocalHasSlot)

}  // namespace game::online
