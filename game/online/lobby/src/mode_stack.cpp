// The session layer's mode stack: entering a mode on top, switching away from the current one or
// returning to the mode below, with every handler failure turned into the error mode and a text;
// and the small reset handlers the mode and event tables hold.
#include <string>

#include "game/input/addresses.h"
#include "game/online/addresses.h"
#include "guest/containers.h"
#include "lobby_internal.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"

namespace game::online {
namespace {

guest::GuestDeque Modes(PPCContext& ctx, uint8_t* base, uint32_t L) {
  return guest::GuestDeque(ctx, base, L + lobby::kModeStack, 4);
}

uint32_t CurrentMode(PPCContext& ctx, uint8_t* base, uint32_t L) {
  auto modes = Modes(ctx, base, L);
  return rex::Load32(base, modes.At(modes.size() - 1));
}

uint32_t Handler(const uint8_t* base, uint32_t mode, uint32_t word) {
  if (mode >= kModeCount) return 0;
  return rex::Load32(base, addr::kSessionModeTable + mode * mode_record::kSize + word);
}

// The error text: `format` (a wide text of the image) with %s replaced by the mode's name and %X by
// the result code in hexadecimal, bounded to the field's 256 characters with the terminator.
void WriteErrorText(uint8_t* base, uint32_t L, uint32_t format_at, uint32_t mode, int32_t code) {
  const std::u16string format = rex::LoadWString(base, format_at, lobby::kErrorTextChars);
  const uint32_t name_at = mode < kModeCount ? rex::Load32(base, addr::kSessionModeNames + 4 * mode) : 0;
  const std::u16string name = name_at != 0 ? rex::LoadWString(base, name_at, 64) : u"?";
  std::u16string text;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] == u'%' && i + 1 < format.size() && format[i + 1] == u's') {
      text += name;
      ++i;
    } else if (format[i] == u'%' && i + 1 < format.size() && format[i + 1] == u'X') {
      static constexpr char16_t kHex[] = u"0123456789ABCDEF";
      for (int shift = 28; shift >= 0; shift -= 4) text.push_back(kHex[(uint32_t(code) >> shift) & 15]);
      ++i;
    } else {
      text.push_back(format[i]);
    }
  }
  text.resize(std::min<size_t>(text.size(), lobby::kErrorTextChars - 1));
  rex::FillGuest(base, L + lobby::kErrorText, 0, 2 * lobby::kErrorTextChars);
  rex::StoreWString(base, L + lobby::kErrorText, text);
}

void SetNoticeIfClear(uint8_t* base, uint32_t L, uint32_t code) {
  if (rex::Load32(base, L + lobby::kNoticeCode) == 0) rex::Store32(base, L + lobby::kNoticeCode, code);
}

void Push(PPCContext& ctx, uint8_t* base, uint32_t L, uint32_t mode) {
  if (mode == kModeError) {
    auto modes = Modes(ctx, base, L);
    if (modes.size() != 0 && CurrentMode(ctx, base, L) == kModeError) return;
    SetNoticeIfClear(base, L, int32_t(rex::Load32(base, L + lobby::kStateWord)) <= 3 ? 6 : 4);
  }
  uint8_t be[4];
  rex::StoreBE32(be, mode);
  Modes(ctx, base, L).PushBack(be);
  const uint32_t enter = Handler(base, mode, mode_record::kEnter);
  if (enter == 0) return;
  const int32_t r = int32_t(rex::CallGuest(ctx, base, enter, {L}));
  if (r >= 0) return;
  WriteErrorText(base, L, addr::kModeErrorTextA, mode, r);
  auto modes = Modes(ctx, base, L);
  modes.PopBack();
  rex::StoreBE32(be, kModeError);
  modes.PushBack(be);
  SetNoticeIfClear(base, L, 6);
  if (const uint32_t error_enter = Handler(base, kModeError, mode_record::kEnter); error_enter != 0) {
    rex::CallGuest(ctx, base, error_enter, {L});
  }
}

// SessionModePush (r3 = lobby, r4 = mode)
void SessionModePush(PPCContext& ctx, uint8_t* base) { Push(ctx, base, uint32_t(ctx.r3), uint32_t(ctx.r4)); }

// SessionModeSwitch (r3 = lobby, r4 = mode, or 9 to return to the mode below)
void SessionModeSwitch(PPCContext& ctx, uint8_t* base) {
  const uint32_t L = uint32_t(ctx.r3), m = uint32_t(ctx.r4);
  if (Modes(ctx, base, L).size() == 0) return;  // nothing to leave
  const uint32_t t = CurrentMode(ctx, base, L);
  if (t == kModeError && m == kModeLeave) return;
  int32_t r = 0;
  if (const uint32_t exit = Handler(base, t, mode_record::kExit); exit != 0) {
    r = int32_t(rex::CallGuest(ctx, base, exit, {L}));
    if (r < 0) WriteErrorText(base, L, addr::kModeErrorTextB, t, r);
  }
  Modes(ctx, base, L).PopBack();
  if (r < 0) {
    Push(ctx, base, L, kModeError);
    return;
  }
  if (m != kModeReturn) {
    Push(ctx, base, L, m);
    return;
  }
  if (Modes(ctx, base, L).size() == 0) return;
  const uint32_t u = CurrentMode(ctx, base, L);
  const uint32_t enter = Handler(base, u, mode_record::kEnter);
  if (Handler(base, u, mode_record::kReenter) == 0 || enter == 0) return;
  r = int32_t(rex::CallGuest(ctx, base, enter, {L}));
  if (r < 0) {
    WriteErrorText(base, L, addr::kModeErrorTextC, u, r);
    Push(ctx, base, L, kModeError);
  }
}

// LobbyModeReset (r3 = lobby) -> 0: forgets the last error and notice, then raises event slot 2.
void LobbyModeReset(PPCContext& ctx, uint8_t* base) {
  const uint32_t L = uint32_t(ctx.r3);
  rex::FillGuest(base, L + lobby::kErrorText, 0, 2 * lobby::kErrorTextChars);
  rex::Store32(base, L + lobby::kNoticeCode, 0);
  rex::Store8(base, L + lobby::kQuietLeave, 0);
  rex::CallVirtual(ctx, base, L, lobby::kEventModeReset);
  ctx.r3 = 0;
}

// LobbyAcceptPressed () -> 1 when a player pressed accept
void LobbyAcceptPressed(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = int32_t(rex::CallGuest(ctx, base, input::addr::kInputPlayerPressedA)) >= 0 ? 1 : 0;
}

// LobbyStateClear (r3 = lobby) -> 0
void LobbyStateClear(PPCContext& ctx, uint8_t* base) {
  rex::Store32(base, uint32_t(ctx.r3) + lobby::kStateWord, 0);
  ctx.r3 = 0;
}

// LobbyRoomReset (r3 = lobby) -> 0: nobody listed, nothing pending, state 3; the members stay.
void LobbyRoomReset(PPCContext& ctx, uint8_t* base) {
  const uint32_t L = uint32_t(ctx.r3);
  rex::FillGuest(base, L + lobby::kRoomBytes, 0, lobby::kRoomByteCount);
  rex::Store8(base, L + lobby::kScorePending, 0);
  rex::Store32(base, L + lobby::kScoreMember, 0);
  rex::Store32(base, L + lobby::kRoundResult, 0xFFFFFFFFu);
  rex::Store32(base, L + lobby::kScoreWord, 0);
  rex::Store8(base, L + lobby::kRoundEnded, 0);
  rex::Store8(base, L + lobby::kInPlayPending, 0);
  rex::Store8(base, L + lobby::kInPlaySent, 0);
  rex::Store32(base, L + lobby::kExpectedMembers, 0);
  detail::ClearMemberKeys(base, L);
  rex::Store32(base, L + lobby::kCountdown, 0);
  rex::Store32(base, L + lobby::kTimer, 0);
  rex::Store32(base, L + lobby::kStateWord, 3);
  ctx.r3 = 0;
}

// LobbyRoundEndedClear (r3 = lobby) -> 0
void LobbyRoundEndedClear(PPCContext& ctx, uint8_t* base) {
  rex::Store8(base, uint32_t(ctx.r3) + lobby::kRoundEnded, 0);
  ctx.r3 = 0;
}

}  // namespace

REX_GUEST_FUNCTION(addr::kSessionModePush, SessionModePush)
REX_GUEST_FUNCTION(addr::kSessionModeSwitch, SessionModeSwitch)
REX_GUEST_FUNCTION(addr::kLobbyModeReset, LobbyModeReset)
REX_GUEST_FUNCTION(addr::kLobbyAcceptPressed, LobbyAcceptPressed)
REX_GUEST_FUNCTION(addr::kLobbyStateClear, LobbyStateClear)
REX_GUEST_FUNCTION(addr::kLobbyRoomReset, LobbyRoomReset)
REX_GUEST_FUNCTION(addr::kLobbyRoundEndedClear, LobbyRoundEndedClear)

}  // namespace game::online
