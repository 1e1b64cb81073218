// Hooks that feed the chosen parameter set into the emulated program during a mode-2 run: its time,
// selector and count into registers, its extra rule as register values and skipped instructions,
// the sprite sequence, the mark entries, the start gate and the music.
#include "game/online/addresses.h"
#include "game/shell/addresses.h"
#include "hook_handlers_internal.h"

namespace game::emu_hooks {
namespace {

// Mode 4 gets this fixed value in register 17 without asking the parameter set; mode 2 asks the
// set instead.
constexpr uint32_t kModeFourSelector = 100;
constexpr uint32_t kMarkEntryRegister12 = 256;
constexpr uint32_t kRunTrack = 1;

bool ExtraNonZero(HookCall& h) { return h.Is(addr::kParamExtraNonZero); }
bool ExtraZero(HookCall& h) { return h.Is(addr::kParamExtraZero); }
// The extra rule is enabled: the nonzero query first, the zero query only when it said no.
bool ExtraEnabled(HookCall& h) { return ExtraNonZero(h) || ExtraZero(h); }
bool Fourth(HookCall& h) { return h.Is(addr::kSpriteSequenceFourth); }

// The run's time into register n: the set's time in mode 2, the phase rate in mode 3.
void TimeTo(HookCall& h, uint32_t n) {
  // Modes other than 2 and 3 fall through both tests, so register n keeps the value the emulated
  // program gave it.
  if (h.ModeTwo()) {
    h.Set(n, h.Call(addr::kParamRecordTime));
  } else if (h.Mode() == 3) {
    h.Set(n, h.Call(shell::addr::kPhaseRateValue));
  }
}
// The write has to follow the displaced instruction here, or that instruction's own effect on
// register 16 could replace the time. The register 3 variant below writes first, so its displaced
// instruction already works with the new time.
uint32_t HookTimeAfter16Body(HookCall& h) { return After(h, [&] { TimeTo(h, 16); }); }
uint32_t HookTimeBefore3Body(HookCall& h) { return Before(h, [&] { TimeTo(h, 3); }); }

uint32_t HookSelectorTo17Body(HookCall& h) {
  return Before(h, [&] {
    const uint32_t mode = h.Mode();
    if (mode == 2) {
      h.Set(17, h.Call(addr::kParamRecordSelector));
    } else if (mode == 4) {
      h.Set(17, kModeFourSelector);
    }
  });
}
uint32_t HookCountTo18Body(HookCall& h) {
  return Before(h, [&] {
    if (h.ModeTwo()) h.Set(18, h.Call(addr::kParamRecordCountPlusOne));
  });
}

// The empty body is the point: when the condition holds, nothing takes the place of the displaced
// instruction.
uint32_t HookExtraNonZeroSkipBody(HookCall& h) { return ReplaceIf(h, h.ModeTwo() && ExtraNonZero(h), [] {}); }

// Three outcomes for register 3: 0 when the nonzero query says yes, all ones (-1 when read as
// signed) when only the zero query does, and whatever the displaced instruction leaves when
// neither does.
uint32_t HookExtraState3Body(HookCall& h) {
  if (!h.ModeTwo()) return h.Run();
  if (ExtraNonZero(h)) {
    h.Set(3, 0);
  } else if (ExtraZero(h)) {
    h.Set(3, 0xFFFFFFFFu);
  } else {
    return h.Run();
  }
  return h.Skip();
}

uint32_t HookExtraNonZeroClear3Body(HookCall& h) {
  return ReplaceIf(h, h.ModeTwo() && ExtraNonZero(h), [&] { h.Set(3, 0); });
}
// Turns register 3 into minus four times its value, in wrapping 32-bit arithmetic: 5 becomes 20,
// then 0xFFFFFFEC, which is -20 as signed. It must run after the displaced instruction because it
// scales the value found there at that point. The fourth step of the sequence keeps its value
// unscaled.
uint32_t HookExtraScale3Body(HookCall& h) {
  return After(h, [&] {
    if (h.ModeTwo() && ExtraEnabled(h) && !Fourth(h)) h.Set(3, 0u - (h.R(3) << 2));
  });
}
uint32_t HookExtraSpriteStepBody(HookCall& h) {
  return After(h, [&] {
    if (!h.ModeTwo() || !ExtraEnabled(h)) return;
    // Register 3 is cleared before the step is called, so the callee finds 0 there.
    h.Set(3, 0);
    h.Call(addr::kSpriteSequenceStep);
  });
}
uint32_t HookExtraBeforeFourth3Body(HookCall& h) {
  return ReplaceIf(h, h.ModeTwo() && ExtraNonZero(h), [&] { h.Set(3, Fourth(h) ? 0 : 1); });
}
uint32_t HookExtraZeroOne3Body(HookCall& h) { return ReplaceIf(h, h.ModeTwo() && ExtraZero(h), [&] { h.Set(3, 1); }); }
// The choice runs opposite to HookExtraBeforeFourth3: here the fourth step gives all bits set and
// the others give 0. It also applies to both forms of the rule, not just the nonzero one.
uint32_t HookExtraFourthMask3Body(HookCall& h) {
  return ReplaceIf(h, h.ModeTwo() && ExtraEnabled(h), [&] { h.Set(3, Fourth(h) ? 0xFFFFFFFFu : 0); });
}
uint32_t HookExtraHalfTo17Body(HookCall& h) {
  return Before(h, [&] {
    // Register 17 is both input and output. No enabled check is made here, so the called function
    // receives the current value in every mode-2 run and its answer is always stored.
    if (h.ModeTwo()) h.Set(17, h.Call(addr::kParamExtraHalfOr, {h.R(17)}));
  });
}
uint32_t HookExtraScaledTo3Body(HookCall& h) {
  return Before(h, [&] {
    // The argument is the literal 3, not the contents of register 3. The return value is dropped,
    // so any change to the register has to come from the callee.
    if (h.ModeTwo()) h.Call(addr::kParamExtraScaledToRegister, {3});
  });
}
uint32_t HookModeTwoClearBit21Body(HookCall& h) {
  return After(h, [&] {
    // Only bit 21, counted from the least significant, is cleared: 0x00300000 becomes 0x00100000.
    if (h.ModeTwo()) h.Set(4, h.R(4) & ~0x00200000u);
  });
}

// The returned number is the byte count handed back to the dispatch, so 28 replaces the count Run
// would give and the displaced instruction does not run. The set-up call comes last in the
// condition: it is made only in mode 2 with 256 in register 12, and a false answer falls back to
// the normal path.
uint32_t HookMarkEntryJump28Body(HookCall& h) {
  if (h.ModeTwo() && h.R(12) == kMarkEntryRegister12 && h.Is(addr::kMarkEntrySetUp, {h.R(11)})) return 28;
  return h.Run();
}

uint32_t HookBlockFlagClear3Body(HookCall& h) {
  return Before(h, [&] {
    if (h.ModeTwo() && h.Is(addr::kSpriteBlockFlag)) h.Set(3, 0);
  });
}
uint32_t HookModeTwoOne4Body(HookCall& h) { return ReplaceIf(h, h.ModeTwo(), [&] { h.Set(4, 1); }); }
uint32_t HookExtraZeroClear4Body(HookCall& h) {
  return After(h, [&] {
    if (h.ModeTwo() && ExtraZero(h)) h.Set(4, 0);
  });
}
uint32_t HookCountdownToRegistersBody(HookCall& h) {
  return After(h, [&] {
    if (h.ModeTwo() && ExtraEnabled(h)) h.Call(addr::kCountdownToRegisters);
  });
}
uint32_t HookStartGateSkipBody(HookCall& h) { return ReplaceIf(h, h.ModeTwo() && h.Is(addr::kParamStartGate), [] {}); }
uint32_t HookSelectorSkipBody(HookCall& h) {
  // Selectors 0 and 1 skip the instruction; 2 and above let it run. Testing the mode first keeps
  // the selector query out of other modes.
  return ReplaceIf(h, h.ModeTwo() && h.Call(addr::kParamRecordSelector) < 2, [] {});
}
uint32_t HookModeTwoMusicBody(HookCall& h) {
  return ReplaceIf(h, h.ModeTwo(), [&] { h.Call(online::addr::kMusicPlayTrack, {kRunTrack, 0}); });
}

// The second argument is the handler's name without its Body suffix, so renaming a handler means
// changing both places.
EMU_HOOK(addr::kHookTimeAfter16, HookTimeAfter16)
EMU_HOOK(addr::kHookTimeBefore3, HookTimeBefore3)
EMU_HOOK(addr::kHookSelectorTo17, HookSelectorTo17)
EMU_HOOK(addr::kHookCountTo18, HookCountTo18)
EMU_HOOK(addr::kHookExtraNonZeroSkip, HookExtraNonZeroSkip)
EMU_HOOK(addr::kHookExtraState3, HookExtraState3)
EMU_HOOK(addr::kHookExtraNonZeroClear3, HookExtraNonZeroClear3)
EMU_HOOK(addr::kHookExtraScale3, HookExtraScale3)
EMU_HOOK(addr::kHookExtraSpriteStep, HookExtraSpriteStep)
EMU_HOOK(addr::kHookExtraBeforeFourth3, HookExtraBeforeFourth3)
EMU_HOOK(addr::kHookExtraZeroOne3, HookExtraZeroOne3)
EMU_HOOK(addr::kHookExtraFourthMask3, HookExtraFourthMask3)
EMU_HOOK(addr::kHookExtraHalfTo17, HookExtraHalfTo17)
EMU_HOOK(addr::kHookExtraScaledTo3, HookExtraScaledTo3)
EMU_HOOK(addr::kHookModeTwoClearBit21, HookModeTwoClearBit21)
EMU_HOOK(addr::kHookMarkEntryJump28, HookMarkEntryJump28)
EMU_HOOK(addr::kHookBlockFlagClear3, HookBlockFlagClear3)
EMU_HOOK(addr::kHookModeTwoOne4, HookModeTwoOne4)
EMU_HOOK(addr::kHookExtraZeroClear4, HookExtraZeroClear4)
EMU_HOOK(addr::kHookCountdownToRegisters, HookCountdownToRegisters)
EMU_HOOK(addr::kHookStartGateSkip, HookStartGateSkip)
EMU_HOOK(addr::kHookSelectorSkip, HookSelectorSkip)
EMU_HOOK(addr::kHookModeTwoMusic, HookModeTwoMusic)

}  // namespace
}  // namespace game::emu_hooks
