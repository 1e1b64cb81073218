// The lobby room and the session browser: the per-frame timers and voice table, the rows the room
// draws with the selected row and its buttons, the host's hold on the start countdown, the member
// state toggle each member broadcasts, and the room's event operations that decide between
// starting, leaving and waiting.
#include <algorithm>

#include "../../protocol/src/protocol_internal.h"
#include "rounds_internal.h"
#include "game/assets/addresses.h"
#include "game/input/addresses.h"
#include "game/services/addresses.h"
#include "game/shell/addresses.h"
#include "game/shell/shell_layout.h"
#include "game/sound/addresses.h"
#include "game/top_level/registry_addresses.h"
#include "rex/function_table.h"

namespace game::online {
namespace {

using namespace protocol;
using rounds::ChildOutcome, rounds::SettleChildView;
// Both latches are only read in this file. The first lets LobbyRoomStartUpdate close dialog B
// during the countdown, the second makes a cancel ask for confirmation even when the play mode
// byte is set.
constexpr uint32_t kCountdownLatch = lobby::kRoomBytes + 0, kCapacityLatch = lobby::kRoomBytes + 6;
constexpr uint32_t kMemberStateOff = lobby::kRoundRecord + 20;  // the fifth of the round's setting values
// Pad buttons.
constexpr uint32_t kMoveButtons = 0x55000, kMoveUpButtons = 0x11000, kCardButton = 0x1, kPeopleButton = 0x80,
                   kHoldButton = 0x200, kStartNowButton = 0x100, kToggleButton = 0x8;
constexpr uint32_t kVoiceValue = 8;  // within a voice table entry, after the identity
constexpr uint32_t kStateFlipByte = 12;  // within the member state block

// L is the lobby's guest address and off a byte offset into it. Words come back unsigned, so a
// caller that expects a negative value, such as a selected row of -1, must cast to int32_t.
uint32_t W(const uint8_t* base, uint32_t L, uint32_t off) { return rex::Load32(base, L + off); }
void SetW(uint8_t* base, uint32_t L, uint32_t off, uint32_t v) { rex::Store32(base, L + off, v); }
void SetS(uint8_t* base, uint32_t L, uint32_t off, int32_t v) { SetW(base, L, off, uint32_t(v)); }
uint32_t Child(const uint8_t* base, uint32_t L) { return W(base, L, lobby::kChildView); }
// The system UI is only asked when the own-transport byte is 0, because the test stops at the
// first false part.
bool GamerCardAllowed(PPCContext& ctx, uint8_t* base, uint32_t L) {
  return rex::Load8(base, L + lobby::kOwnTransport) == 0 && rex::CallGuestU8(ctx, base, sv::kSystemUiRequestIdle) != 0;
}
// id_at is the guest address of the identity, not the identity itself: the browser passes a
// session entry's lookup key field, the room a member's player id field.
void ShowGamerCard(PPCContext& ctx, uint8_t* base, uint32_t id_at) {
  rex::CallGuest(ctx, base, in::kUiSoundConfirm);
  rex::CallGuest(ctx, base, sv::kRequestGamerCardUi, {id_at});
}

// LobbyTimerTick (r3 = registry part): counts the countdown (unless the host holds it in the
// room), the lobby timer and the voice table down, hides the talk indicators and empties the rows.
void LobbyTimerTick(PPCContext& ctx, uint8_t* base) {
  // The registry hands over the address of the part embedded in the lobby, so the part's offset is
  // taken off to get back to the lobby's start.
  const uint32_t L = uint32_t(ctx.r3) - lobby::kRegistryPart;
  // The hold counts in state 4 only; a toggle left non-zero in another state does not stop the
  // countdown.
  const bool held = StateWord(base, L) == 4 && W(base, L, lobby::kStartToggle) != 0;
  // The zero test keeps the unsigned word from wrapping to 0xFFFFFFFF, which would turn a finished
  // countdown into a very long one. The timer below follows the same rule.
  if (!held && W(base, L, lobby::kCountdown) != 0) SetW(base, L, lobby::kCountdown, W(base, L, lobby::kCountdown) - 1);
  if (W(base, L, lobby::kTimer) != 0) SetW(base, L, lobby::kTimer, W(base, L, lobby::kTimer) - 1);
  for (uint32_t i = 0; i < lobby::kMaxMembers; ++i) {
    const uint32_t entry = L + lobby::kVoiceTable + i * lobby::kVoiceEntrySize;
    // Counted in 64 bits: a most negative value frees the entry instead of wrapping to the largest.
    const int64_t value = std::max<int64_t>(int64_t(int32_t(rex::Load32(base, entry + kVoiceValue))) - 1, 0);
    rex::Store32(base, entry + kVoiceValue, uint32_t(value));
    // Identity 0 marks a free entry, so the entry is released in the same tick that its value runs
    // out: a value of 3 goes 2, 1, 0 and is free after the third tick.
    if (value == 0) rex::Store64(base, entry, 0);
    if (const uint32_t id = W(base, L, lobby::kTalkIndicators + 4 * i); id != 0)
      rex::CallGuest(ctx, base, assets::addr::kIdObjectVcall16, {id, 1});
  }
  // LobbyRowsUpdate fills the rows again. Until it does, readers find no rows instead of member
  // addresses from an earlier frame. The selected row is left alone, so the selection survives the
  // emptying.
  rex::FillGuest(base, L + lobby::kRowMembers, 0, 4 * lobby::kMaxMembers);
  SetW(base, L, lobby::kRowCount, 0);
}

// LobbyVoiceTableSet (r3 = lobby, r4 = player identity, r5 = frames): renews the talker's entry,
// or takes the first free one; a full table keeps what it has.
void LobbyVoiceTableSet(PPCContext& ctx, uint8_t* base) {
  const uint32_t L = uint32_t(ctx.r3), value = uint32_t(ctx.r5);
  const uint64_t identity = ctx.r4;
  uint32_t free_entry = 0;
  // The search runs on past the first free entry, because the talker may already hold a later one.
  // With entry 0 free and the identity in entry 3, entry 3 is renewed; stopping at 0 would list
  // the talker twice.
  for (uint32_t i = 0; i < lobby::kMaxMembers; ++i) {
    const uint32_t entry = L + lobby::kVoiceTable + i * lobby::kVoiceEntrySize;
    const uint64_t held = rex::Load64(base, entry);
    if (held == identity) {
      // A renewal replaces the remaining frames rather than adding to them, so a smaller value
      // also shortens the entry's life.
      rex::Store32(base, entry + kVoiceValue, value);
      return;
    }
    if (held == 0 && free_entry == 0) free_entry = entry;
  }
  if (free_entry != 0) {
    rex::Store64(base, free_entry, identity);
    rex::Store32(base, free_entry + kVoiceValue, value);
  }
}

// LobbyMemberStateToggle (r3 = lobby) -> 1 when the local member's state bit was flipped and sent.
// The host takes the change at once; a member waits for the host to pass it back.
uint32_t MemberStateToggle(PPCContext& ctx, uint8_t* base, uint32_t L) {
  // A non-zero setting byte switches the toggle off for the whole round. The press query answers
  // below 0 when there is no press, so 0 is already a valid hit.
  if (rex::Load8(base, L + kMemberStateOff) != 0 ||
      rex::CallGuestS32(ctx, base, in::kInputPlayerPressing, {kToggleButton, 0u}) < 0)
    return 0;
  rex::CallGuest(ctx, base, in::kUiSoundMove);
  // The first member in the list is taken as the local one, so the list must already hold it when
  // this runs.
  const uint32_t local = FirstMember(base, L);
  rex::GuestStackFrame frame(ctx, base, member_state_message::kSize);
  const uint32_t m = frame.Local();
  BuildMessage(ctx, base, m, member_state_message::kSize, member_state_message::kType);
  std::memmove(rex::HostPtr(base, m + member_state_message::kAddressBlock), rex::HostPtr(base, local + member::kAddressBlock),
               member::kAddressBlockSize);
  rex::Store8(base, m + member_state_message::kForwardRequest, 1);
  rex::CallGuest(ctx, base, addr::kStoreSystemTime, {0, m + member_state_message::kTimestamp});
  // A member's progress field is an 8-byte timestamp followed by the 16-byte state block, hence
  // the 8 added to skip the timestamp.
  std::memmove(rex::HostPtr(base, m + member_state_message::kStateBlock), rex::HostPtr(base, local + member::kProgress + 8), 16);
  // Only bit 0 changes, so 6 becomes 7 and 7 becomes 6. The flip is made in the message's copy,
  // which leaves the member's stored state as it was; a client that presses again before that
  // state is updated sends the same value again.
  rex::Store8(base, m + member_state_message::kStateBlock + kStateFlipByte, rex::Load8(base, m + member_state_message::kStateBlock + kStateFlipByte) ^ 1);
  rex::CallGuest(ctx, base, addr::kLobbySendToMembers, {L, kTargetRoom, m, 1, 0, 0});
  if (IsHost(base, L)) {
    // The host stores the very timestamp it sent, so its own record and the members' message carry
    // the same time.
    rex::Store64(base, local + member::kProgress, rex::Load64(base, m + member_state_message::kTimestamp));
    std::memmove(rex::HostPtr(base, local + member::kProgress + 8), rex::HostPtr(base, m + member_state_message::kStateBlock), 16);
  }
  rex::CallGuest(ctx, base, screens::addr::kNetMessageBaseInit, {m});
  return 1;
}
void LobbyMemberStateToggle(PPCContext& ctx, uint8_t* base) { ctx.r3 = MemberStateToggle(ctx, base, uint32_t(ctx.r3)); }

// LobbySessionBrowserUpdate (r3 = lobby) -> the chosen session's index, or -1
void LobbySessionBrowserUpdate(PPCContext& ctx, uint8_t* base) {
  const uint32_t L = uint32_t(ctx.r3);
  // The poll may move the selection itself, so the old value has to be read before the call for
  // the move sound to be decided.
  const uint32_t before = W(base, L, lobby::kSelectedEntry);
  const int32_t chosen = int32_t(uint32_t(rex::CallGuest(ctx, base, addr::kSessionListCursorPoll, {L})));
  const int32_t selected = int32_t(W(base, L, lobby::kSelectedEntry));
  if (uint32_t(selected) != before) rex::CallGuest(ctx, base, in::kUiSoundMove);
  if (chosen >= 0) {
    rex::CallGuest(ctx, base, in::kUiSoundConfirm);
    ctx.r3 = uint64_t(int64_t(chosen));
    return;
  }
  if (rex::CallGuestS32(ctx, base, in::kInputPlayerPressing, {kCardButton, 0u}) >= 0 &&
      GamerCardAllowed(ctx, base, L)) {
    guest::GuestVector list(ctx, base, L + lobby::kOnlineSessions, session_entry::kSize);
    // The selection can be -1 or lie beyond the list's present size, so both ends are checked
    // before the entry's address is formed.
    if (selected >= 0 && uint32_t(selected) < list.size())
      ShowGamerCard(ctx, base, list.At(uint32_t(selected)) + session_entry::kLookupKey);
  }
  // Sign-extended to the full 64-bit register, so that it reads as negative at either width.
  ctx.r3 = uint64_t(int64_t(-1));
}

// LobbyRoomUpdate (r3 = lobby, r4 = joined players) -> > 0 start, 0 wait, < 0 leave
int32_t RoomUpdate(PPCContext& ctx, uint8_t* base, uint32_t L, uint32_t joined) {
  // The poll's answer is 1 to start, 0 for nothing, and any other value is taken as a cancel. It
  // is asked even under an open child view, where only the start still counts.
  const int32_t e = int32_t(uint32_t(rex::CallGuest(ctx, base, addr::kRoomInputPoll, {L, joined})));
  if (Child(base, L) != 0) {
    if (e == 1) return 1;
    // With false, a "no" in the dialog drops the join request without first asking whether one is
    // pending.
    return SettleChildView(ctx, base, L, false) == ChildOutcome::kLeave ? -1 : 0;
  }
  if (e == 0) {
    MemberStateToggle(ctx, base, L);
    return 0;
  }
  if (e == 1) return 1;
  rex::CallGuest(ctx, base, in::kUiSoundCancel);
  // Leaving at once needs a non-zero play mode byte and a clear capacity latch; otherwise the
  // player is asked first and the room stays for now.
  if (rex::Load8(base, L + lobby::kPlayModeByte) == 0 || rex::Load8(base, L + kCapacityLatch) != 0) {
    rex::CallGuest(ctx, base, addr::kLobbyConfirmShow, {L});
    return 0;
  }
  // The same request value that SettleChildView writes for a "yes", so both ways out leave the
  // lobby in the same condition.
  SetW(base, L, lobby::kViewRequest, 1);
  return -1;
}
void LobbyRoomUpdate(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = uint64_t(int64_t(RoomUpdate(ctx, base, uint32_t(ctx.r3), uint32_t(ctx.r4))));
}

// LobbyRoomWaitUpdate (r3 = lobby) -> 1 to leave: a client's room and the wait after a round
uint32_t RoomWaitUpdate(PPCContext& ctx, uint8_t* base, uint32_t L) {
  // Unlike RoomUpdate, input is not polled while a child view is open, and a "no" drops a join
  // request only if one is pending.
  if (Child(base, L) != 0) return SettleChildView(ctx, base, L, true) == ChildOutcome::kLeave ? 1 : 0;
  if (rex::CallGuestU8(ctx, base, addr::kInputBackOrJoinRequest) == 0) {
    MemberStateToggle(ctx, base, L);
    return 0;
  }
  rex::CallGuest(ctx, base, in::kUiSoundCancel);
  if (rex::Load8(base, L + lobby::kPlayModeByte) != 0 && rex::Load8(base, L + kCapacityLatch) == 0) {
    SetW(base, L, lobby::kViewRequest, 1);
    return 1;
  }
  rex::CallGuest(ctx, base, addr::kLobbyConfirmShow, {L});
  return 0;
}
void LobbyRoomWaitUpdate(PPCContext& ctx, uint8_t* base) { ctx.r3 = RoomWaitUpdate(ctx, base, uint32_t(ctx.r3)); }

// LobbyRoomStartUpdate (r3 = lobby) -> non-zero to begin the round now
void LobbyRoomStartUpdate(PPCContext& ctx, uint8_t* base) {
  const uint32_t L = uint32_t(ctx.r3);
  // Child views and the toggle matter only while the countdown runs. Once it is 0 the start poll
  // is reached whatever view is open.
  if (W(base, L, lobby::kCountdown) != 0) {
    const uint32_t child = Child(base, L);
    if (child == L + lobby::kDialogB) {
      // Once the latch is set the dialog is ended without reading its answer, and the slot is
      // cleared at once rather than after the view has left the registry.
      if (rex::Load8(base, L + kCountdownLatch) != 0) {
        rex::CallGuest(ctx, base, tl::kRegistryRequestEnd, {child});
        SetW(base, L, lobby::kChildView, 0);
      }
      ctx.r3 = 0;
      return;
    }
    if (child != 0) {
      // Another view keeps its slot until it has left the registry, and the frame that clears the
      // slot still answers 0.
      if (rex::CallGuestU8(ctx, base, tl::kRegistryContains, {child}) == 0) SetW(base, L, lobby::kChildView, 0);
      ctx.r3 = 0;
      return;
    }
    // A frame that sent a toggle skips the start poll, which then waits for a later frame.
    if (MemberStateToggle(ctx, base, L) != 0) {
      ctx.r3 = 0;
      return;
    }
  }
  ctx.r3 = rex::CallGuest(ctx, base, addr::kRoomStartPoll, {L}) & 0xFF;
}

void LobbyRoomSound(PPCContext& ctx, uint8_t* base) {
  const uint32_t L = uint32_t(ctx.r3);
  if (rex::CallGuestU8(ctx, base, addr::kOnlineLobbyLocalHasSlot, {L}) != 0 && StateWord(base, L) == 5)
    rex::CallGuest(ctx, base, sound::addr::kSoundRequestByNameKind1, {addr::kRoomSoundName});
  ctx.r3 = 0;
}

// The selected row and its buttons, and the host's controls, while the room panel is fully shown.
void RoomButtons(PPCContext& ctx, uint8_t* base, uint32_t L, uint32_t rows) {
  // The state is read once for the whole call, while the child view is read again further down,
  // since the people view may have been opened in between.
  const int32_t state = StateWord(base, L);
  const uint32_t banner = L + lobby::Transition(lobby::kT3);
  if (Child(base, L) == 0) {
    const int32_t selected = int32_t(W(base, L, lobby::kSelectedRow));
    if (rex::CallGuestS32(ctx, base, in::kInputPlayerPressing, {kMoveButtons, 1u}) >= 0) {
      // The move mask 0x55000 contains the up mask 0x11000; what remains, 0x44000, moves down. The
      // ends do not wrap: with 3 rows, down from row 2 stays at 2 and makes no sound.
      const int32_t moved =
          rex::CallGuestS32(ctx, base, in::kInputPlayerPressing, {kMoveUpButtons, 1u}) >= 0
              ? std::max(selected - 1, 0)
              : std::min(selected + 1, int32_t(rows) - 1);
      SetS(base, L, lobby::kSelectedRow, moved);
      if (moved != selected) rex::CallGuest(ctx, base, in::kUiSoundMove);
    } else if (rex::CallGuestS32(ctx, base, in::kInputPlayerPressing, {kCardButton, 0u}) >= 0) {
      if (GamerCardAllowed(ctx, base, L) && selected >= 0 && uint32_t(selected) < rows) {
        if (const uint32_t m = W(base, L, lobby::kRowMembers + 4 * uint32_t(selected)); m != 0)
          ShowGamerCard(ctx, base, m + member::kPlayerId);
      }
    } else if ((state < 5 || state >= 18) &&
               rex::CallGuestS32(ctx, base, in::kInputPlayerPressing, {kPeopleButton, 0u}) >= 0 &&
               int32_t(rows) < int32_t(W(base, L, lobby::kPublicSlots) + W(base, L, lobby::kPrivateSlots))) {
      // Reached only outside states 5 to 17 and with a slot free: 2 public and 2 private slots
      // allow it at 3 rows but not at 4.
      rex::CallGuest(ctx, base, addr::kLobbyOpenPeopleView, {L});
    }
  }
  if (IsHost(base, L) && rex::Load8(base, L + lobby::kPlayModeByte) == 0 && state == 4 && rows >= 2) {
    if (Child(base, L) != 0) {
      // An open view hides the banner but returns before the reset at the end, so the host's hold
      // outlasts the view.
      rex::CallGuest(ctx, base, shell::addr::kUiTransitionSetVisible, {banner, 0});
      return;
    }
    rex::CallGuest(ctx, base, shell::addr::kUiTransitionSetVisible, {banner, 1});
    if (rex::CallGuestS32(ctx, base, in::kInputPlayerPressing, {kHoldButton, 0u}) >= 0) {
      rex::CallGuest(ctx, base, in::kUiSoundConfirm);
      // LobbyTimerTick reads this word to freeze the countdown; any non-zero value goes back to 0.
      SetW(base, L, lobby::kStartToggle, W(base, L, lobby::kStartToggle) == 0 ? 1 : 0);
    } else if (rex::CallGuestS32(ctx, base, in::kInputPlayerPressing, {kStartNowButton, 0u}) >= 0) {
      rex::CallGuest(ctx, base, in::kUiSoundConfirm);
      // This works during a hold too, because the hold only stops the counting.
      // LobbyRoomStartUpdate takes 0 as the end of the wait.
      SetW(base, L, lobby::kCountdown, 0);
    }
    return;
  }
  rex::CallGuest(ctx, base, shell::addr::kUiTransitionSetVisible, {banner, 0});
  // When the host's conditions no longer apply, for example with fewer than 2 rows, the hold is
  // dropped so that it cannot freeze a later countdown.
  SetW(base, L, lobby::kStartToggle, 0);
}

// LobbyRowsUpdate (r3 = lobby): the rows in the members' attribute order, at most eight
void LobbyRowsUpdate(PPCContext& ctx, uint8_t* base) {
  const uint32_t L = uint32_t(ctx.r3);
  // Each pair takes 8 bytes: the attribute as sort key, then the member's address.
  rex::GuestStackFrame frame(ctx, base, 8 * lobby::kMaxMembers);
  const uint32_t pairs = frame.Local();
  uint32_t count = 0;
  // The list is circular and ends at its sentinel. The count limit also keeps the writes inside
  // the pair buffer and the row array.
  for (uint32_t n = Next(base, Sentinel(L)); n != Sentinel(L) && count < lobby::kMaxMembers; n = Next(base, n)) {
    rex::Store32(base, pairs + 8 * count, rex::Load32(base, MemberAt(n) + member::kAttribute));
    rex::Store32(base, pairs + 8 * count + 4, MemberAt(n));
    ++count;
  }
  // The second argument is the end of the range, one past the last pair, so an empty list gives
  // two equal addresses.
  rex::CallGuest(ctx, base, addr::kSortKeyPairs, {pairs, pairs + 8 * count});
  for (uint32_t i = 0; i < count; ++i) SetW(base, L, lobby::kRowMembers + 4 * i, rex::Load32(base, pairs + 8 * i + 4));
  SetW(base, L, lobby::kRowCount, count);
  // The upper bound is held at 0 or more because std::clamp needs it not to be below the lower
  // one. Row 5 of 3 becomes 2, and -1 becomes 0 once a row exists; an empty list stores -1.
  const int32_t selected = std::clamp(int32_t(W(base, L, lobby::kSelectedRow)), 0, std::max(int32_t(count) - 1, 0));
  SetS(base, L, lobby::kSelectedRow, count == 0 ? -1 : selected);
  // This comes last because RoomButtons reads the row addresses and the selection just stored.
  if (rex::CallGuestU8(ctx, base, shell::addr::kUiTransitionIsShown, {L + lobby::Transition(lobby::kT0)}) != 0) RoomButtons(ctx, base, L, count);
}

}  // namespace

REX_GUEST_FUNCTION(addr::kLobbyTimerTick, LobbyTimerTick)
REX_GUEST_FUNCTION(addr::kLobbyVoiceTableSet, LobbyVoiceTableSet)
REX_GUEST_FUNCTION(addr::kLobbyMemberStateToggle, LobbyMemberStateToggle)
REX_GUEST_FUNCTION(addr::kLobbySessionBrowserUpdate, LobbySessionBrowserUpdate)
REX_GUEST_FUNCTION(addr::kLobbyRoomUpdate, LobbyRoomUpdate)
REX_GUEST_FUNCTION(addr::kLobbyRoomWaitUpdate, LobbyRoomWaitUpdate)
REX_GUEST_FUNCTION(addr::kLobbyRoomStartUpdate, LobbyRoomStartUpdate)
REX_GUEST_FUNCTION(addr::kLobbyRoomSound, LobbyRoomSound)
REX_GUEST_FUNCTION(addr::kLobbyRowsUpdate, LobbyRowsUpdate)

}  // namespace game::online
