// Hooks through which the game's pads and option settings stand in for the emulated program's own
// inputs and configuration, and those that pass single values between the emulated program and the
// game: the capture words, two constants and a random pick.
#include <array>

#include "game/bridges/addresses.h"
#include "game/hud/addresses.h"
#include "game/input/addresses.h"
#include "game/shell/addresses.h"
#include "game/text_draw/addresses.h"
#include "hook_handlers_internal.h"
#include "rex/guest_range.h"

namespace game::emu_hooks {
namespace {

// ---- Pads ----

constexpr uint32_t kAdjustedValue = 0x501AC0;
constexpr uint32_t kAdjustedMax = 3;
constexpr uint32_t kUpAction = 14, kDownAction = 15, kBitAction = 2;
constexpr uint32_t kDecrementMask = 0x88000, kIncrementMask = 0x22000;
// HookWaitPadReady's jump back over the stretch the emulated program repeats: -216 bytes.
constexpr uint32_t kWaitBack = 0xFFFFFF28u;

// Pads steer the emulated program only outside a loaded-state replay and mode 4's p2.
bool PadsSteer(HookCall& h) {
  // Both calls must give 0, and the second is not made once the first gives anything else. The
  // hooks that ask this leave the program's own values alone when it fails.
  return h.Call(bridges::addr::kStateFlagsFirstOnly) == 0 && h.Call(addr::kModeFourParamByte2) == 0;
}
// Asks for the state of input 0; the result is handed on to the action queries as it is.
uint32_t PlayerState(HookCall& h) { return h.Call(in::kInputStateGet, {0}); }
bool Held(HookCall& h, uint32_t state, uint32_t action) { return h.Is(in::kInputActionPressed, {state, action}); }
// The call answers with a signed number in which 0 already counts as a press and a negative number
// means none, so the result must not be tested as a plain true or false.
bool Pressing(HookCall& h, uint32_t mask) { return int32_t(h.Call(in::kInputPlayerPressing, {mask, 1})) >= 0; }

// The two numbers are byte counts handed back in place of the displaced instruction's own length,
// so the program goes on 60 or 168 bytes further and the instruction is not run. Up is asked first
// and wins when both are held.
uint32_t HookPadSkipBody(HookCall& h) {
  if (PadsSteer(h)) {
    const uint32_t s = PlayerState(h);
    if (Held(h, s, kUpAction)) return 60;
    if (Held(h, s, kDownAction)) return 168;
  }
  return h.Run();
}

// The value is read from emulated memory, but the moved value goes to register 3 alone, ahead of
// the displaced instruction; the memory word is not written here. With 2 in memory and up held,
// register 3 becomes 3; with 3 in memory it keeps what the program put there.
uint32_t HookPadAdjust3Body(HookCall& h) {
  return Before(h, [&] {
    if (!PadsSteer(h)) return;
    const uint32_t v = h.Bus32(kAdjustedValue);
    const uint32_t s = PlayerState(h);
    if (Held(h, s, kUpAction)) {
      if (v < kAdjustedMax) h.Set(3, v + 1);
    } else if (Held(h, s, kDownAction)) {
      // The value is unsigned, so stepping down from 0 would wrap to 0xFFFFFFFF.
      if (v != 0) h.Set(3, v - 1);
    }
  });
}

uint32_t HookPressedToRegister3Body(HookCall& h) {
  return After(h, [&] {
    // Looks at what the displaced instruction left: a nonzero register 3 stands and the pads are
    // not asked. As in Pressing, a result of 0 from the call is a press.
    if (h.R(3) == 0 && int32_t(h.Call(in::kInputPlayerPressedA)) >= 0) h.Set(3, 1);
  });
}

// There is no loop in here. Until the pad state is 1 the program is sent back and reaches this
// hook again by itself, so the rest of its repeated stretch keeps running. The unsigned count
// works as -216 because the 32-bit addition wraps.
uint32_t HookWaitPadReadyBody(HookCall& h) { return h.Call(in::kPlayerPadState, {0}) == 1 ? h.Run() : kWaitBack; }

uint32_t HookPadDirection16Body(HookCall& h) {
  // Gives -1, 1 or 0. The decrement mask is asked first and wins, and the increment query is made
  // just when the first finds no press.
  h.Set(16, Pressing(h, kDecrementMask) ? 0xFFFFFFFFu : Pressing(h, kIncrementMask) ? 1 : 0);
  return h.Skip();
}

uint32_t HookActionBit4Body(HookCall& h) {
  return After(h, [&] {
    // Adds bit 4 (0x10) to what the instruction left in the register and keeps the other bits;
    // running this before the instruction could lose the bit again.
    if (Held(h, PlayerState(h), kBitAction)) h.Set(4, h.R(4) | 0x10);
  });
}
uint32_t HookActionSecondBit3Body(HookCall& h) {
  return After(h, [&] {
    // Sets the same bit as HookActionBit4, but in register 3 and from a different query about the
    // same action.
    if (h.Is(in::kInputActionDown, {PlayerState(h), kBitAction})) h.Set(3, h.R(3) | 0x10);
  });
}

// ---- Settings ----

constexpr uint32_t kSettingsWords = 10;

// Settings word k of options record 0; 0 when the record cannot be read.
uint32_t SettingsWord(HookCall& h, uint32_t k) {
  // The call gives the address of the words, not their contents. The range check covers all 40
  // bytes before one is loaded, so k has to stay below kSettingsWords: word 7, for instance, lies
  // at byte 28.
  const uint32_t words = h.Call(shell::addr::kOptionsSettingsWords);
  if (!rex::GuestRangeAccessible(words, 4 * kSettingsWords)) return 0;
  return rex::Load32(h.base(), words + 4 * k);
}

uint32_t HookSetting5To3Body(HookCall& h) {
  const uint32_t w = SettingsWord(h, 5);
  // Values 0 to 3 pass through and larger ones become 2. A record that cannot be read arrives as
  // word 0 and therefore gives 0, not the fallback 2.
  h.Set(3, w < 4 ? w : 2);
  return h.Skip();
}
uint32_t HookSetting6To16Body(HookCall& h) {
  const uint32_t w = SettingsWord(h, 6);
  // Values 0 to 2 pass through; larger ones become 1.
  h.Set(16, w < 3 ? w : 1);
  return h.Skip();
}
uint32_t HookSetting7To16Body(HookCall& h) {
  const uint32_t w = SettingsWord(h, 7);
  // The scale runs the other way round for the program: 0 becomes 2, 1 stays 1 and 2 becomes 0,
  // while larger values give the middle 1. An unreadable record counts as 0 and so gives 2.
  h.Set(16, w == 0 ? 2 : w == 2 ? 0 : 1);
  return h.Skip();
}
uint32_t HookSettingZeroTo4Body(HookCall& h) {
  // Replaces the low byte alone: 0x12345678 turns into 0x12345601 when the setting is zero and
  // 0x12345600 when it is not.
  h.Set(4, (h.R(4) & 0xFFFFFF00u) | (h.Is(hud::addr::kOptionsSettingIsZero) ? 1 : 0));
  return h.Skip();
}
uint32_t HookSettingTwoTo3Body(HookCall& h) {
  // The condition reads as (mode two, or setting not two), so register 3 becomes 0 in one case:
  // outside mode two with the setting at two.
  h.Set(3, h.ModeTwo() || !h.Is(hud::addr::kOptionsSettingIsTwo) ? 1 : 0);
  return h.Skip();
}

// ---- Captures, constants and the random pick ----

void Capture(HookCall& h, uint32_t word, uint32_t value) { rex::Store32(h.base(), word, value); }
// The capture words are reached through the console memory base, not through the Peek and Bus
// calls used for the emulated program's own addresses.
uint32_t Captured(HookCall& h, uint32_t word) { return rex::Load32(h.base(), word); }

// Zeroes both words, so a load hook that runs before the next store hands the program 0 and not a
// value left from earlier.
uint32_t HookCaptureClearBody(HookCall& h) {
  return After(h, [&] {
    h.Call(addr::kModeParamsToMachine);
    Capture(h, addr::kHookCaptureB, 0);
    Capture(h, addr::kHookCaptureA, 0);
  });
}
// Word A holds one value: this hook and the next both write it, and the load hooks below read
// whichever store came last.
uint32_t HookStoreCaptureA3Body(HookCall& h) { return Replace(h, [&] { Capture(h, addr::kHookCaptureA, h.R(3)); }); }
uint32_t HookStoreCaptureA5Body(HookCall& h) { return Replace(h, [&] { Capture(h, addr::kHookCaptureA, h.R(5)); }); }
uint32_t HookLoadCaptureA3Body(HookCall& h) { return Replace(h, [&] { h.Set(3, Captured(h, addr::kHookCaptureA)); }); }
uint32_t HookLoadCaptureA4Body(HookCall& h) { return Replace(h, [&] { h.Set(4, Captured(h, addr::kHookCaptureA)); }); }
uint32_t HookLoadCaptureA16Body(HookCall& h) {
  return Replace(h, [&] { h.Set(16, Captured(h, addr::kHookCaptureA)); });
}
// Word B is filled by the CaptureObject hooks in object_hooks.cpp, not by the two store hooks
// above.
uint32_t HookLoadCaptureB16Body(HookCall& h) {
  return Replace(h, [&] { h.Set(16, Captured(h, addr::kHookCaptureB)); });
}
uint32_t HookSet3To32Body(HookCall& h) { return After(h, [&] { h.Set(3, 32); }); }
uint32_t HookSet3To1Body(HookCall& h) { return After(h, [&] { h.Set(3, 1); }); }

// Sixteen different values: two picks in a row never repeat, since a step is 1-15.
constexpr std::array<uint8_t, 16> kPickTable = {2, 25, 16, 1, 36, 18, 5, 0, 8, 29, 14, 42, 53, 30, 26, 6};

void RandomRingPick(PPCContext& ctx, uint8_t* base) {
  const uint32_t x = uint32_t(rex::CallGuest(ctx, base, text_draw::addr::kRandomStreamNext, {0}));
  // The step is x % 15 + 1, and the mask wraps the sum into 0-15, which also keeps the table index
  // in range whatever the stored word held. From position 12 with x = 22 the step is 8, 20 wraps
  // to 4, and the pick is 36. The cast to unsigned keeps the remainder from going negative.
  const uint32_t position = (rex::Load32(base, addr::kRandomRingPosition) + x % 15 + 1) & 15;
  // The new position has to be stored, since the next pick steps on from it; without that a repeat
  // would be possible.
  rex::Store32(base, addr::kRandomRingPosition, position);
  ctx.r3 = kPickTable[position];
}
uint32_t HookRandomPick5Body(HookCall& h) { return Replace(h, [&] { h.Set(5, h.Call(addr::kRandomRingPick)); }); }

// Registers the pick under a guest address, which is how HookRandomPick5 reaches it; its result
// travels back in r3.
REX_GUEST_FUNCTION(addr::kRandomRingPick, RandomRingPick)
EMU_HOOK(addr::kHookPadSkip, HookPadSkip)
EMU_HOOK(addr::kHookPadAdjust3, HookPadAdjust3)
EMU_HOOK(addr::kHookPressedToRegister3, HookPressedToRegister3)
EMU_HOOK(addr::kHookWaitPadReady, HookWaitPadReady)
EMU_HOOK(addr::kHookPadDirection16, HookPadDirection16)
EMU_HOOK(addr::kHookActionBit4, HookActionBit4)
EMU_HOOK(addr::kHookActionSecondBit3, HookActionSecondBit3)
EMU_HOOK(addr::kHookSetting5To3, HookSetting5To3)
EMU_HOOK(addr::kHookSetting6To16, HookSetting6To16)
EMU_HOOK(addr::kHookSetting7To16, HookSetting7To16)
EMU_HOOK(addr::kHookSettingZeroTo4, HookSettingZeroTo4)
EMU_HOOK(addr::kHookSettingTwoTo3, HookSettingTwoTo3)
EMU_HOOK(addr::kHookCaptureClear, HookCaptureClear)
EMU_HOOK(addr::kHookStoreCaptureA3, HookStoreCaptureA3)
EMU_HOOK(addr::kHookStoreCaptureA5, HookStoreCaptureA5)
EMU_HOOK(addr::kHookLoadCaptureA3, HookLoadCaptureA3)
EMU_HOOK(addr::kHookLoadCaptureA4, HookLoadCaptureA4)
EMU_HOOK(addr::kHookLoadCaptureA16, HookLoadCaptureA16)
EMU_HOOK(addr::kHookLoadCaptureB16, HookLoadCaptureB16)
EMU_HOOK(addr::kHookSet3To32, HookSet3To32)
EMU_HOOK(addr::kHookSet3To1, HookSet3To1)
EMU_HOOK(addr::kHookRandomPick5, HookRandomPick5)

}  // namespace
}  // namespace game::emu_hooks
