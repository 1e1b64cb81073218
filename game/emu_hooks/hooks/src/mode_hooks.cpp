// Hooks that make the emulated program follow the game's mode and phases: the snapshot and track
// steps of the bridges, the stop at the start of a run, mode-dependent register values, awards, the
// mode-3 display's sprites, the frame counter and the pad vibration.
#include "game/bridges/addresses.h"
#include "game/online/addresses.h"
#include "game/shell/addresses.h"
#include "game/top_level/addresses.h"
#include "hook_handlers_internal.h"

namespace game::emu_hooks {
namespace {

// ---- Snapshot and track steps ----

bool Ready22(HookCall& h) { return h.Is(br::kBridgeTestPhase22Ready); }
// Shared condition of the recording step and both extra sampling steps, so that they start and
// stop together.
bool RecordRunInPhase(HookCall& h) { return h.Is(addr::kModeRunActiveInPhase); }

uint32_t HookSnapshotStepABody(HookCall& h) {
  return Before(h, [&] {
    if (Ready22(h)) h.Call(br::kRewindSyncMisc);
  });
}
// Just the first two steps have a condition here. The distance step, the line award and the
// mode-three update are called on each pass whatever the mode, so this hook relies on them for
// their own mode checks.
uint32_t HookFrameBridgeStepsBody(HookCall& h) {
  return Before(h, [&] {
    if (Ready22(h)) h.Call(br::kRewindSyncEntities);
    if (RecordRunInPhase(h)) h.Call(br::kRecordingStepBridge);
    h.Call(addr::kModeDistanceStep);
    h.Call(addr::kModeLineAward);
    h.Call(sh::kModeThreeFrameUpdate);
  });
}
// Clearing the ring depends on readiness, but the sprite call and the two mode-three calls are
// made regardless. The reset comes before the set-up, which would otherwise be applied to objects
// about to be reset.
uint32_t HookSnapshotRestartBody(HookCall& h) {
  return Before(h, [&] {
    if (Ready22(h)) h.Call(br::kRewindRingClear);
    h.Call(sh::kEmuSpriteShow, {0});
    h.Call(sh::kModeThreeObjectsReset);
    h.Call(sh::kModeThreeSpriteSetUp);
  });
}
uint32_t HookSnapshotStepCBody(HookCall& h) {
  return Before(h, [&] {
    if (Ready22(h)) h.Call(br::kRewindSyncObjects);
  });
}
uint32_t HookTrackStepBBody(HookCall& h) {
  return Before(h, [&] {
    if (RecordRunInPhase(h)) h.Call(br::kSampleExtraBridgeA);
  });
}
uint32_t HookTrackStepCBody(HookCall& h) {
  return Before(h, [&] {
    if (RecordRunInPhase(h)) h.Call(br::kSampleExtraBridgeB);
  });
}
// Works on the value the displaced instruction leaves in register 20. A first-only answer of 1
// clears bit 4 and keeps the rest, so 0x31 becomes 0x21; failing that, browsing clears the whole
// register. The first case wins when both hold.
uint32_t HookStateFlagsAdjustBody(HookCall& h) {
  return After(h, [&] {
    if (h.Call(br::kStateFlagsFirstOnly) == 1) {
      h.Set(20, h.R(20) & ~0x10u);
    } else if (h.Is(br::kRewindIsBrowsing)) {
      h.Set(20, 0);
    }
  });
}

// ---- Mode and phase ----

constexpr uint32_t kPhaseB = 0x5010A4;
constexpr uint32_t kRunStartPhase = 19;
constexpr uint32_t kBroadcastChannel = 9;
constexpr uint32_t kModeFourTable5On = 0xD0F8, kModeFourTable5Off = 0xCF8C;
constexpr uint32_t kModeFourTable3On = 0xD1B0, kModeFourTable3Off = 0xE150;
constexpr uint32_t kSilentMusicAward = 10;
constexpr uint32_t kModeZeroAward = 3, kModeZeroCountAward = 5;
constexpr uint32_t kSpriteLevel448 = 12, kSpriteOther = 13;

uint32_t HookReturnBeforePhase19Body(HookCall& h) {
  // The displaced instruction runs on both paths, before the phase is tested, so the early stop
  // does not lose its effect.
  const uint32_t count = h.Run();
  if (!h.Is(addr::kModeBeforePhase19)) return count;
  // The record and the phase byte are written before the emulated return and the suspension, so
  // they are in place when the machine task goes on.
  h.Call(addr::kModeAuxRecordToMachine);
  h.Poke8(kPhaseB, kRunStartPhase);
  h.Call(cpu::addr::kEmuReturn);
  h.Call(top_level::addr::kMachineTaskSetSuspended, {1});
  // The saved count is dropped on this path: after the emulated return the handler gives 0, so no
  // instruction length is added.
  return 0;
}

// Register 4 gets 88 in every mode, standing in for the skipped instruction. The broadcast is an
// extra for mode 5, sent when register 3 holds exactly 320.
uint32_t HookModeFiveBroadcastBody(HookCall& h) {
  const uint32_t r3 = h.R(3);
  h.Set(4, 88);
  if (h.Mode() == 5 && r3 == 320) h.Call(sh::kBroadcastSend, {kBroadcastChannel, 0});
  return h.Skip();
}

uint32_t HookScaleRegister3Body(HookCall& h) {
  return After(h, [&] {
    // f1 carries the first floating-point argument and also the result of a console call, and it
    // holds a double. The register value is therefore widened into it for the scaling call, and
    // the scaled result is put there again for the call that writes register 3.
    h.ctx().f1 = double(h.F(3));
    const float scaled = h.CallFloat(addr::kModeScaleValue);
    h.ctx().f1 = double(scaled);
    h.Call(cpu::addr::kEmuSetRegisterFloat, {3});
  });
}

// In mode 3 the program's register 3 is replaced; in the other modes the span is added to it.
// Either way the displaced instruction then sees the new value.
uint32_t HookSpanToRegister3Body(HookCall& h) {
  return Before(h, [&] {
    if (h.Mode() == 3) {
      h.Set(3, h.Call(sh::kModeThreeValue));
      // The value must be fetched before it is cleared; clearing it means the same amount is not
      // handed over again on the next pass.
      h.Call(sh::kModeThreeValueClear);
    } else {
      h.Set(3, h.R(3) + h.Call(addr::kModeParamSpan));
    }
  });
}

// The mode-4 parameter p2, or 0 outside mode 4.
uint32_t ModeFourP2(HookCall& h) {
  // An address of 0 means there are no mode-4 parameters, and it is tested before the load so that
  // nothing is read from address 2.
  const uint32_t params = h.Call(addr::kModeFourParams);
  return params == 0 ? 0 : rex::Load8(h.base(), params + 2);
}

uint32_t HookModeFourTable5Body(HookCall& h) {
  // Needs both a nonzero p2 and the mode read to hold, whereas HookModeFourTable3 below goes by p2
  // alone.
  const bool on = ModeFourP2(h) != 0 && h.Is(br::kEmuReadMode501460);
  h.Call(cpu::addr::kEmuSetRegister, {5, on ? kModeFourTable5On : kModeFourTable5Off});
  return h.Skip();
}
uint32_t HookModeFourTable3Body(HookCall& h) {
  h.Call(cpu::addr::kEmuSetRegister, {3, ModeFourP2(h) != 0 ? kModeFourTable3On : kModeFourTable3Off});
  return h.Skip();
}
uint32_t HookModeFourClear3Body(HookCall& h) {
  return Before(h, [&] {
    // Cleared ahead of the instruction, so that the instruction itself works with 0.
    if (h.Mode() == 4) h.Set(3, 0);
  });
}

// In the mode-4 phase the displaced instruction is skipped whether or not music is playing;
// silence additionally gives the award and puts -1 in register 3. Outside that phase the
// instruction runs, with the goals evaluated first in mode two.
uint32_t HookModeFourMusicOrGoalsBody(HookCall& h) {
  if (h.Is(addr::kModeFourInPhase)) {
    if (!h.Is(online::addr::kMusicStreamIsActive)) {
      h.Call(addr::kAwardForActiveUser, {kSilentMusicAward});
      h.Set(3, 0xFFFFFFFFu);
    }
    return h.Skip();
  }
  return Before(h, [&] {
    if (h.ModeTwo()) h.Call(addr::kParamGoalsEvaluate);
  });
}

uint32_t HookModeThreeClear4Body(HookCall& h) {
  return After(h, [&] {
    // Unlike HookModeFourClear3 this comes after the instruction, so it overrides the result the
    // instruction left.
    if (h.Mode() == 3) h.Set(4, 0);
  });
}
uint32_t HookFrameCounterResetBody(HookCall& h) { return After(h, [&] { h.Call(addr::kModeFrameCounterReset); }); }
uint32_t HookFrameCounterStepBody(HookCall& h) { return After(h, [&] { h.Call(addr::kModeFrameCounterStep); }); }

// One body for two places in the program. In modes 1 and 2 the zero takes the place of the
// displaced instruction; elsewhere the instruction runs.
uint32_t ModesOneTwoClear3(HookCall& h) {
  const uint32_t mode = h.Mode();
  return ReplaceIf(h, mode == 1 || mode == 2, [&] { h.Set(3, 0); });
}
uint32_t HookModesOneTwoClear3Body(HookCall& h) { return ModesOneTwoClear3(h); }
uint32_t HookModesOneTwoClear3BBody(HookCall& h) { return ModesOneTwoClear3(h); }

uint32_t HookModeZeroAward3Body(HookCall& h) {
  return After(h, [&] {
    if (h.Mode() == 0) h.Call(addr::kAwardForActiveUser, {kModeZeroAward});
  });
}
uint32_t HookModeZeroAward5Body(HookCall& h) {
  return After(h, [&] {
    // Compares the low 16 bits, so 0x0002000F counts as 15. The test is for equality: 14 and 16
    // give no award.
    if (h.Mode() == 0 && (h.R(3) & 0xFFFF) == 15) h.Call(addr::kAwardForActiveUser, {kModeZeroCountAward});
  });
}

uint32_t HookModeThreeSpriteBody(HookCall& h) {
  return After(h, [&] {
    if (h.Mode() != 3) return;
    // Register 4 picks the sprite here and is cleared on the next line, so the two steps cannot
    // change places.
    h.Call(sh::kEmuSpriteShow, {h.R(4) == 448 ? kSpriteLevel448 : kSpriteOther});
    h.Set(4, 0);
  });
}
uint32_t HookModeThreeLevel16Body(HookCall& h) {
  return ReplaceIf(h, h.Mode() == 3, [&] { h.Set(16, h.Call(sh::kModeThreeLevelValue)); });
}
// The empty step means that in mode 3 the instruction is dropped with nothing put in its place.
uint32_t HookModeThreeSkipBody(HookCall& h) { return ReplaceIf(h, h.Mode() == 3, [] {}); }
uint32_t HookModeThreeOne3Body(HookCall& h) { return ReplaceIf(h, h.Mode() == 3, [&] { h.Set(3, 1); }); }

uint32_t HookVibrationResetBody(HookCall& h) { return After(h, [&] { h.Call(addr::kVibrationReset); }); }
uint32_t HookVibrationStepBody(HookCall& h) { return After(h, [&] { h.Call(addr::kVibrationFrameStep); }); }

uint32_t HookModeFiveCopy6Body(HookCall& h) {
  // The old register 6 is tested and then overwritten. With 7 in register 20, an old value of 3
  // gives 8 and an old value of 0xFFFFFFFF gives 7.
  return ReplaceIf(h, h.Mode() == 5, [&] { h.Set(6, h.R(6) != 0xFFFFFFFFu ? h.R(20) + 1 : h.R(20)); });
}

EMU_HOOK(addr::kHookSnapshotStepA, HookSnapshotStepA)
EMU_HOOK(addr::kHookFrameBridgeSteps, HookFrameBridgeSteps)
EMU_HOOK(addr::kHookSnapshotRestart, HookSnapshotRestart)
EMU_HOOK(addr::kHookSnapshotStepC, HookSnapshotStepC)
EMU_HOOK(addr::kHookTrackStepB, HookTrackStepB)
EMU_HOOK(addr::kHookStateFlagsAdjust, HookStateFlagsAdjust)
EMU_HOOK(addr::kHookTrackStepC, HookTrackStepC)
EMU_HOOK(addr::kHookReturnBeforePhase19, HookReturnBeforePhase19)
EMU_HOOK(addr::kHookModeFiveBroadcast, HookModeFiveBroadcast)
EMU_HOOK(addr::kHookScaleRegister3, HookScaleRegister3)
EMU_HOOK(addr::kHookSpanToRegister3, HookSpanToRegister3)
EMU_HOOK(addr::kHookModeFourTable5, HookModeFourTable5)
EMU_HOOK(addr::kHookModeFourTable3, HookModeFourTable3)
EMU_HOOK(addr::kHookModeFourClear3, HookModeFourClear3)
EMU_HOOK(addr::kHookModeFourMusicOrGoals, HookModeFourMusicOrGoals)
EMU_HOOK(addr::kHookModeThreeClear4, HookModeThreeClear4)
EMU_HOOK(addr::kHookFrameCounterReset, HookFrameCounterReset)
EMU_HOOK(addr::kHookFrameCounterStep, HookFrameCounterStep)
EMU_HOOK(addr::kHookModesOneTwoClear3, HookModesOneTwoClear3)
EMU_HOOK(addr::kHookModesOneTwoClear3B, HookModesOneTwoClear3B)
EMU_HOOK(addr::kHookModeZeroAward3, HookModeZeroAward3)
EMU_HOOK(addr::kHookModeZeroAward5, HookModeZeroAward5)
EMU_HOOK(addr::kHookModeThreeSprite, HookModeThreeSprite)
EMU_HOOK(addr::kHookModeThreeLevel16, HookModeThreeLevel16)
EMU_HOOK(addr::kHookModeThreeSkip, HookModeThreeSkip)
EMU_HOOK(addr::kHookModeThreeOne3, HookModeThreeOne3)
EMU_HOOK(addr::kHookVibrationReset, HookVibrationReset)
EMU_HOOK(addr::kHookVibrationStep, HookVibrationStep)
EMU_HOOK(addr::kHookModeFiveCopy6, HookModeFiveCopy6)

}  // namespace
}  // namespace game::emu_hooks
