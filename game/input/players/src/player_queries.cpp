// Player queries: pads bound to players, enabled players, which player pressed or holds a button,
// the pad that pressed Start, copies of a player's block and configuration, menu navigation and the
// interface sounds.

#include "game/input/addresses.h"
#include "game/services/addresses.h"
#include "game/sound/addresses.h"
#include "players_internal.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace game::input {
namespace {

using rex::Load32;
using rex::Load8;
using rex::Store32;
using rex::Store8;

// These are bits of the pad record's button words and can be combined; Start with A is 0x204.
constexpr uint32_t kButtonB = 0x2, kButtonA = 0x4, kButtonStart = 0x200;
// This is -1 as an unsigned word, used both for a player without a pad and for a search that finds
// no player.
constexpr uint32_t kNone = 0xFFFFFFFFu;

// The index is not checked here, so callers must keep it below kPlayerCount.
bool Enabled(const uint8_t* base, uint32_t player) { return Load8(base, addr::kPlayerEnable + player) != 0; }

// A word of the player's bound pad record, 0 without a valid pad.
uint32_t PadWord(const uint8_t* base, uint32_t player, uint32_t offset) {
  // The player must already be valid. Without a usable pad the result is 0, which matches no mask,
  // so callers need no separate test for a missing pad.
  const int32_t pad = BoundPad(base, PlayerRecord(player));
  return pad < 0 ? 0 : Load32(base, PadRecordAt(base, pad) + offset);
}
uint8_t PadByte(const uint8_t* base, uint32_t player, uint32_t offset) {
  const int32_t pad = BoundPad(base, PlayerRecord(player));
  return pad < 0 ? 0 : Load8(base, PadRecordAt(base, pad) + offset);
}

// The first enabled player whose pad word shares a bit with mask, or -1.
uint32_t FirstPlayer(const uint8_t* base, uint32_t offset, uint32_t mask) {
  // Players are tried in ascending order, so player 0 wins when both match. A mask of 0 matches
  // nobody.
  for (uint32_t p = 0; p < kPlayerCount; ++p) {
    if (Enabled(base, p) && (PadWord(base, p, offset) & mask) != 0) return p;
  }
  return kNone;
}

// InputBindPadsToPlayers (mode)
void InputBindPadsToPlayers(PPCContext& ctx, uint8_t* base) {
  const int32_t mode = int32_t(ctx.r3);
  const int32_t user = rex::CallGuestS32(ctx, base, services::addr::kActiveUserIndex);
  // Without an active user, each player gets the pad of the same number and the mode is ignored.
  if (user < 0) {
    Store32(base, PlayerRecord(0) + player_record::kPad, 0);
    Store32(base, PlayerRecord(1) + player_record::kPad, 1);
  } else {
    // The active user's pad goes to one player only. With user 2, mode 0 gives pad 2 to player 0
    // and -1 to player 1, mode 1 does the reverse, and any other mode leaves both unbound.
    Store32(base, PlayerRecord(0) + player_record::kPad, mode == 0 ? uint32_t(user) : kNone);
    Store32(base, PlayerRecord(1) + player_record::kPad, mode == 1 ? uint32_t(user) : kNone);
  }
  for (uint32_t u = 0; u < kPortCount; ++u) {
    // A negative user equals no port number, so in that case every port receives the call.
    if (int32_t(u) != user) rex::CallGuest(ctx, base, services::addr::kSetOtherUserEnabled, {u, 0});
  }
}

// InputEnablePlayers (mode)
void InputEnablePlayers(PPCContext& ctx, uint8_t* base) {
  const int32_t mode = int32_t(ctx.r3);
  // Mode 0 enables the first player, 1 the second and 2 both; any other value disables both.
  const bool first = mode == 0 || mode == 2, second = mode == 1 || mode == 2;
  Store8(base, addr::kPlayerEnable + 0, first ? 1 : 0);
  Store8(base, addr::kPlayerEnable + 1, second ? 1 : 0);
}

// InputPlayerEnabled (player) -> byte
void InputPlayerEnabled(PPCContext& ctx, uint8_t* base) {
  const uint32_t player = uint32_t(ctx.r3);
  ctx.r3 = IsPlayer(player) ? Load8(base, addr::kPlayerEnable + player) : 0;
}

// InputPlayerPad (player) -> pad word, -1 for other players
void InputPlayerPad(PPCContext& ctx, uint8_t* base) {
  const uint32_t player = uint32_t(ctx.r3);
  // The word is sign-extended so that -1 fills the whole 64-bit register, as the other queries
  // returning -1 also do.
  ctx.r3 = uint64_t(int64_t(IsPlayer(player) ? int32_t(Load32(base, PlayerRecord(player) + player_record::kPad)) : -1));
}

void PlayerPadConnected(PPCContext& ctx, uint8_t* base) {
  const uint32_t player = uint32_t(ctx.r3);
  ctx.r3 = IsPlayer(player) ? PadByte(base, player, pad_record::kConnected) : 0;
}

// The wheel word: 1 for a wheel, 0 for a gamepad or without a pad.
void PlayerPadState(PPCContext& ctx, uint8_t* base) {
  const uint32_t player = uint32_t(ctx.r3);
  ctx.r3 = IsPlayer(player) ? PadWord(base, player, pad_record::kWheel) : 0;
}

void PlayerPadCapsFlag(PPCContext& ctx, uint8_t* base) {
  const uint32_t player = uint32_t(ctx.r3);
  ctx.r3 = IsPlayer(player) ? PadByte(base, player, pad_record::kCapsFlag2) : 0;
}

void InputShutdownPads(PPCContext& ctx, uint8_t* base) {
  // This takes the same pad block that InputPlayersReset hands to the matching create call.
  rex::CallGuest(ctx, base, addr::kForceFeedbackEventsClose, {PadBlockAddress(base)});
}

// InputPlayerPressing (mask, repeat) -> player or -1
void InputPlayerPressing(PPCContext& ctx, uint8_t* base) {
  const uint32_t mask = uint32_t(ctx.r3);
  // Only the low byte of the argument counts as the flag, so 0x100 reads as false. The flag
  // chooses between the repeat word and the newly pressed word.
  const bool repeat = (ctx.r4 & 0xFF) != 0;
  ctx.r3 = uint64_t(int64_t(int32_t(FirstPlayer(base, repeat ? pad_record::kRepeat : pad_record::kPressed, mask))));
}

void InputPlayerHolding(PPCContext& ctx, uint8_t* base) {
  // The mask is read from r3 before the result replaces it.
  ctx.r3 = uint64_t(int64_t(int32_t(FirstPlayer(base, pad_record::kHeld, uint32_t(ctx.r3)))));
}

void InputPlayerPressedA(PPCContext& ctx, uint8_t* base) {
  // The text variant flag swaps the roles of A and B, and InputPlayerPressedB makes the opposite
  // choice, so the two must change together. The nested call leaves its player or -1 in r3 as this
  // function's result.
  const uint32_t mask = rex::CallGuestU8(ctx, base, services::addr::kTextVariantFlag) != 0 ? kButtonB : kButtonA;
  rex::CallGuest(ctx, base, addr::kInputPlayerPressing, {mask, 0});
}

void InputPlayerPressedB(PPCContext& ctx, uint8_t* base) {
  const uint32_t mask = rex::CallGuestU8(ctx, base, services::addr::kTextVariantFlag) != 0 ? kButtonA : kButtonB;
  rex::CallGuest(ctx, base, addr::kInputPlayerPressing, {mask, 0});
}

// InputFindStartPad () -> pad or -1
void InputFindStartPad(PPCContext& ctx, uint8_t* base) {
  // Start counts together with the button that InputPlayerPressedA would accept under the same
  // flag.
  const uint32_t mask =
      kButtonStart | (rex::CallGuestU8(ctx, base, services::addr::kTextVariantFlag) != 0 ? kButtonB : kButtonA);
  const int32_t user = rex::CallGuestS32(ctx, base, services::addr::kActiveUserIndex);
  const uint32_t block = PadBlockAddress(base);
  // The test goes to the pad records directly, so a pad can be found whether or not it is bound to
  // an enabled player.
  auto pressed = [&](uint32_t pad) {
    return (Load32(base, block + pad_record::kSize * pad + pad_record::kPressed) & mask) != 0;
  };
  int32_t found = -1;
  if (user < 0) {
    // Without an active user the lowest connected pad with a matching press wins.
    for (uint32_t pad = 0; pad < kPortCount && found < 0; ++pad) {
      if (Load8(base, block + pad_record::kSize * pad + pad_record::kConnected) != 0 && pressed(pad)) found = int32_t(pad);
    }
  } else if (user < int32_t(kPortCount) && pressed(uint32_t(user))) {
    // With an active user only that user's pad is considered; presses on other pads are ignored.
    found = user;
  }
  ctx.r3 = uint64_t(int64_t(found));
}

// InputCopyPlayerBlock (dst, player) -> 1 copied, 0 not
void InputCopyPlayerBlock(PPCContext& ctx, uint8_t* base) {
  const uint32_t dst = uint32_t(ctx.r3), player = uint32_t(ctx.r4);
  // The result is cleared once the arguments are saved, so each early return below reports that
  // nothing was copied.
  ctx.r3 = 0;
  if (dst == 0 || !IsPlayer(player)) return;
  // The selector may direct the copy to the other player's block. InputPlayersReset points it at
  // the player itself, and a value that is not a player index copies nothing.
  const uint32_t selector = Load32(base, PlayerRecord(player) + player_record::kBlockSelector);
  if (!IsPlayer(selector)) return;
  for (uint32_t i = 0; i < action_block::kSize; i += 4) {
    Store32(base, dst + i, Load32(base, PlayerRecord(selector) + player_record::kBlock + i));
  }
  ctx.r3 = 1;
}

// InputCopyPlayerState (player, preset out, codes out, settings out)
void InputCopyPlayerState(PPCContext& ctx, uint8_t* base) {
  const uint32_t player = uint32_t(ctx.r3), preset = uint32_t(ctx.r4), codes = uint32_t(ctx.r5),
                 settings = uint32_t(ctx.r6);
  if (!IsPlayer(player)) return;
  const uint32_t record = PlayerRecord(player);
  // Each output is optional and a zero pointer skips it. The codes are packed just as
  // PadApplyControlConfig reads them, so a saved configuration can be passed back.
  if (codes != 0) {
    for (uint32_t i = 0; i < binding_entry::kConfigurable; ++i) {
      rex::Store16(base, codes + 2 * i,
                   rex::Load16(base, record + binding_entry::kSize * i + binding_entry::kActionCode));
    }
  }
  if (preset != 0) Store32(base, preset, Load32(base, record + player_record::kPreset));
  if (settings != 0) {
    for (uint32_t i = 0; i < control_block::kSize; i += 4) Store32(base, settings + i, Load32(base, record + player_record::kControls + i));
  }
}

// Navigation: decrement wins when both directions are present.
void Navigate(PPCContext& ctx, uint8_t* base, uint32_t decrement, uint32_t increment) {
  const uint32_t position = uint32_t(ctx.r3);
  const int32_t last = int32_t(ctx.r4);
  const bool wrap = (ctx.r5 & 0xFF) != 0;
  // This clears the changed flag after the arguments are read, so both early returns report no
  // move.
  ctx.r3 = 0;
  if (position == 0) return;
  uint32_t word = 0;
  for (uint32_t p = 0; p < kPlayerCount; ++p) {
    // The repeat words of all enabled players are merged, so either player can move the cursor and
    // opposite directions from two players meet in one word.
    if (Enabled(base, p)) word |= PadWord(base, p, pad_record::kRepeat);
  }
  const int32_t before = int32_t(Load32(base, position));
  int32_t now = before;
  if ((word & decrement) != 0) {
    now = before - 1;
    // With last 4, moving back from 0 gives 4 when wrapping. Otherwise it stays at 0 and reports
    // no change.
    if (now < 0) now = wrap ? last : 0;
  } else if ((word & increment) != 0) {
    now = before + 1;
    if (now > last) now = wrap ? 0 : last;
  } else {
    return;
  }
  Store32(base, position, uint32_t(now));
  // The flag reflects the position and not the press: a wrapping menu with last 0 returns to 0 and
  // reports 0.
  ctx.r3 = now != before ? 1 : 0;
}

// Either of the two bits in a mask is enough. The vertical and horizontal masks share no bits, so
// one press bit cannot move both ways.
void MenuNavigateVertical(PPCContext& ctx, uint8_t* base) { Navigate(ctx, base, 0x11000, 0x44000); }
void MenuNavigateHorizontal(PPCContext& ctx, uint8_t* base) { Navigate(ctx, base, 0x88000, 0x22000); }

void UiSoundMove(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, sound::addr::kSoundRequestByNameKind1, {addr::kUiSoundMoveName});
}
void UiSoundConfirm(PPCContext& ctx, uint8_t* base) {
  // Confirm and cancel use a request that takes a leading 0 before the name, while the move sound
  // uses one that takes the name alone.
  rex::CallGuest(ctx, base, sound::addr::kSoundRequestByName, {0, addr::kUiSoundConfirmName});
}
void UiSoundCancel(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, sound::addr::kSoundRequestByName, {0, addr::kUiSoundCancelName});
}

}  // namespace

// InputPlayerPressedA and InputPlayerPressedB reach InputPlayerPressing by its guest address, so
// that entry must stay registered.
REX_GUEST_FUNCTION(addr::kInputBindPadsToPlayers, InputBindPadsToPlayers)
REX_GUEST_FUNCTION(addr::kInputEnablePlayers, InputEnablePlayers)
REX_GUEST_FUNCTION(addr::kInputPlayerEnabled, InputPlayerEnabled)
REX_GUEST_FUNCTION(addr::kInputPlayerPad, InputPlayerPad)
REX_GUEST_FUNCTION(addr::kPlayerPadConnected, PlayerPadConnected)
REX_GUEST_FUNCTION(addr::kPlayerPadState, PlayerPadState)
REX_GUEST_FUNCTION(addr::kPlayerPadCapsFlag, PlayerPadCapsFlag)
REX_GUEST_FUNCTION(addr::kInputShutdownPads, InputShutdownPads)
REX_GUEST_FUNCTION(addr::kInputPlayerPressing, InputPlayerPressing)
REX_GUEST_FUNCTION(addr::kInputPlayerHolding, InputPlayerHolding)
REX_GUEST_FUNCTION(addr::kInputPlayerPressedA, InputPlayerPressedA)
REX_GUEST_FUNCTION(addr::kInputPlayerPressedB, InputPlayerPressedB)
REX_GUEST_FUNCTION(addr::kInputFindStartPad, InputFindStartPad)
REX_GUEST_FUNCTION(addr::kInputCopyPlayerBlock, InputCopyPlayerBlock)
REX_GUEST_FUNCTION(addr::kInputCopyPlayerState, InputCopyPlayerState)
REX_GUEST_FUNCTION(addr::kMenuNavigateVertical, MenuNavigateVertical)
REX_GUEST_FUNCTION(addr::kMenuNavigateHorizontal, MenuNavigateHorizontal)
REX_GUEST_FUNCTION(addr::kUiSoundMove, UiSoundMove)
REX_GUEST_FUNCTION(addr::kUiSoundConfirm, UiSoundConfirm)
REX_GUEST_FUNCTION(addr::kUiSoundCancel, UiSoundCancel)

}  // namespace game::input
