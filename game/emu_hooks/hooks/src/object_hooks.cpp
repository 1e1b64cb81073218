// Hooks in the emulated program's handling of its input channels, menus and objects: the channel
// words, the pad-driven choices, the current object's captures, events and awards, register guards
// and clamps, the frame yields, the mode handed to the program, and the link-area copies.
#include <algorithm>
#include <cstdlib>

#include "game/bridges/addresses.h"
#include "game/input/addresses.h"
#include "game/machine/addresses.h"
#include "game/shell/addresses.h"
#include "hook_handlers_internal.h"

namespace game::emu_hooks {
namespace {

// ---- Channel words ----

constexpr uint32_t kChannelSource = 0x5FE5F0;   // eight u16
// Each word holds 0 to 255, the high byte of its 16-bit source.
constexpr uint32_t kChannelNow = 0x501000;      // eight u32
constexpr uint32_t kChannelBefore = 0x501020;   // eight u32
constexpr uint32_t kCentred = 0x501050;
constexpr uint32_t kChannelOne = 0x501054;
constexpr uint32_t kChannelTwo = 0x501058;
constexpr uint32_t kCentredBefore = 0x50105C;
constexpr uint32_t kChannelOneBefore = 0x501060;
constexpr uint32_t kChannelTwoBefore = 0x501064;
constexpr uint32_t kChannelOneCrossed = 0x501068;
constexpr uint32_t kChannelTwoCrossed = 0x50106C;

// A channel's new value c against its old value o: 1 when it crossed from below 128 to 128 or above.
uint32_t Crossed(uint32_t c, uint32_t o) { return (c >> 7) & ((c ^ o) >> 7); }

// Does the whole refresh natively: moves the present channel words to their "before" places, takes
// in new ones, then derives the centred value and the two crossing flags. The displaced
// instruction is skipped on every path.
uint32_t HookChannelWordsRefreshBody(HookCall& h) {
  // In this state the words stay exactly as they are, so values already in memory are not replaced
  // by the live source.
  if (h.Call(bridges::addr::kStateFlagsFirstOnly) == 1) return h.Skip();
  for (uint32_t i = 0; i < 8; ++i) {
    // The old word must be copied before the next line overwrites it; otherwise both places would
    // hold the new value.
    h.Poke32(kChannelBefore + 4 * i, h.Peek32(kChannelNow + 4 * i));
    h.Poke32(kChannelNow + 4 * i, h.Peek16(kChannelSource + 2 * i) >> 8);
  }
  h.Poke32(kCentredBefore, h.Peek32(kCentred));
  // Shifts 0..255 to -128..127 and raises the lowest value to -127, so the range is the same on
  // both sides: 0 gives -127, 128 gives 0 and 255 gives 127.
  h.Poke32(kCentred, uint32_t(std::max(int32_t(h.Peek8(kChannelNow)) - 128, -127)));
  // Kept in a local because the word is overwritten before the crossing test needs the old value.
  const uint32_t one_before = h.Peek32(kChannelOne);
  h.Poke32(kChannelOneBefore, one_before);
  const uint32_t one = h.Peek8(kChannelNow + 4);
  h.Poke32(kChannelOne, one);
  // Going from 100 to 130 gives 1, as bit 7 is set now and was not before. Going from 130 to 140
  // gives 0, and so does falling back below 128, so the flag lasts for one refresh.
  h.Poke32(kChannelOneCrossed, Crossed(one, one_before));
  if (h.ModeTwo() && h.Is(addr::kParamRecordHoldFlag)) {
    // While held, channel two reads as 0 with no crossing, and its "before" word is left alone. If
    // the program leaves the zero in place, the first refresh after the hold reports a crossing
    // when the channel is already at 128 or above.
    h.Poke32(kChannelTwo, 0);
    h.Poke32(kChannelTwoCrossed, 0);
  } else {
    const uint32_t two_before = h.Peek32(kChannelTwo);
    h.Poke32(kChannelTwoBefore, two_before);
    const uint32_t two = h.Peek8(kChannelNow + 8);
    h.Poke32(kChannelTwo, two);
    h.Poke32(kChannelTwoCrossed, Crossed(two, two_before));
  }
  return h.Skip();
}

// ---- Pad-driven choices ----

constexpr uint32_t kChoice = 0x501468;  // u16
constexpr uint32_t kDecrementMask = 0x88000;
constexpr uint32_t kIncrementMask = 0x22000;

bool Pressing(HookCall& h, uint32_t mask, uint32_t repeat) {
  // A result of 0 is a press and a negative one is none; the repeat argument is passed on as the
  // caller gives it.
  return int32_t(h.Call(input::addr::kInputPlayerPressing, {mask, repeat})) >= 0;
}

// The emulated menu's choice 0..last moved by the pads into register 4; the emulated selection code
// that `count` bytes cover is jumped over. The choice is not written back.
uint32_t PadSelect(HookCall& h, uint32_t last, uint32_t repeat, uint32_t count) {
  // With pad state 1 the program's own selection code runs and the pads are not consulted.
  if (h.Call(input::addr::kPlayerPadState, {0}) == 1) return h.Run();
  uint32_t v = h.Peek16(kChoice);
  if (Pressing(h, kDecrementMask, repeat)) {
    // The choice is unsigned, so the test for 0 prevents a wrap. Decrement is asked first and wins
    // over increment.
    if (v != 0) --v;
  } else if (Pressing(h, kIncrementMask, repeat)) {
    // This stops the choice from rising past the end but does not pull down a larger one: with
    // last = 2, a stored 5 stays 5.
    if (v < last) ++v;
  }
  h.Set(4, v);
  return count;
}
// The second argument is the highest choice, not the number of choices: three choices run 0 to 2.
// This menu also asks for repeat 1 and jumps 48 bytes, against repeat 0 and 40 bytes for the menu
// of two.
uint32_t HookPadSelectOfThreeBody(HookCall& h) { return PadSelect(h, 2, 1, 48); }
uint32_t HookPadSelectOfTwoBody(HookCall& h) { return PadSelect(h, 1, 0, 40); }

// ---- The current object ----

constexpr uint32_t kProcedureA = 0x01277C;  // emulated procedures the mode-4 phase calls run
constexpr uint32_t kProcedureB = 0x010E80;
constexpr uint32_t kAwardObjectWord = 6;
constexpr uint32_t kBusyByte = 760;

// Read from emulated memory at each use, so no address is kept from one hook to the next.
uint32_t CurrentObject(HookCall& h) { return h.Peek32(emu::kCurrentObject); }
bool Busy(HookCall& h, uint32_t object) { return h.Bus8(object + kBusyByte) != 0; }

uint32_t HookModeFourPhaseCallsBody(HookCall& h) {
  return Before(h, [&] {
    const uint32_t params = h.Call(addr::kModeFourParams);
    // Without mode-4 parameters, or with p2 at 0, nothing is added and the displaced instruction
    // simply runs.
    if (params == 0 || rex::Load8(h.base(), params + 2) == 0) return;
    const uint32_t v = CurrentObject(h);
    if (h.Phase() == 20) h.Poke16(v + 90, 0);
    if (h.Phase() != 22) return;
    // The two emulated procedures run with the current object in register 29. The interrupted code
    // has its own value there, so it is saved first and put back after both have run.
    const uint32_t kept = h.R(29);
    h.Set(29, v);
    h.Call(cpu::addr::kEmuCallAndRun, {kProcedureA});
    h.Call(cpu::addr::kEmuCallAndRun, {kProcedureB});
    h.Set(29, kept);
  });
}

// For the current object, register n goes to capture word B and the displaced instruction is
// skipped; for other objects the instruction runs and the word is unchanged. HookLoadCaptureB16 in
// input_hooks.cpp hands the word back to the program.
uint32_t CaptureObject(HookCall& h, uint32_t n) {
  return ReplaceIf(h, h.R(29) == CurrentObject(h), [&] { rex::Store32(h.base(), addr::kHookCaptureB, h.R(n)); });
}
uint32_t HookCaptureObjectR3Body(HookCall& h) { return CaptureObject(h, 3); }
uint32_t HookCaptureObjectR5Body(HookCall& h) { return CaptureObject(h, 5); }

uint32_t HookCountEventBody(HookCall& h) {
  // A signed comparison: when register 3 is the greater, the program jumps 276 bytes and no event
  // is counted. Equal values do count.
  if (h.S(3) > h.S(4)) return 276;
  h.Call(addr::kModeEventCount, {h.Bus8(h.R(29) + 4)});
  return h.Skip();
}

// The saving and the using hook share this test, so the sum is put back under the same conditions
// as it was saved.
bool PhaseNineteenOfCountTwo(HookCall& h) {
  return h.ModeTwo() && h.Call(addr::kParamRecordCountPlusOne) == 2 && h.Phase() == 19;
}
uint32_t HookPhase19SaveSumBody(HookCall& h) {
  return Before(h, [&] {
    if (!PhaseNineteenOfCountTwo(h)) return;
    // The sum is taken before the displaced instruction can change either register, and it is held
    // in console memory until HookPhase19UseSum reads it.
    rex::Store32(h.base(), addr::kHookSavedSum, h.R(10) + h.R(3));
    h.Set(15, 16);
    // Marks the object as well as register 15 with 16. The nonzero byte is also what
    // HookPhase19UseSum asks for, so an object whose byte is 0 keeps its own register 16.
    h.BusWrite8(h.R(29) + 4, 16);
  });
}
uint32_t HookPhase19UseSumBody(HookCall& h) {
  return Before(h, [&] {
    if (PhaseNineteenOfCountTwo(h) && h.Bus8(h.R(29) + 4) != 0) h.Set(16, rex::Load32(h.base(), addr::kHookSavedSum));
  });
}

uint32_t HookAwardOnObjectWordBody(HookCall& h) {
  return After(h, [&] {
    // The object word is read after the displaced instruction, so a change made by that
    // instruction already counts.
    if (h.Mode() == 0 && h.Bus32(CurrentObject(h) + 524) != 0) h.Call(addr::kAwardForActiveUser, {kAwardObjectWord});
  });
}

uint32_t HookModeThreeClearWord68Body(HookCall& h) {
  return Before(h, [&] {
    if (h.Mode() == 3) h.BusWrite32(h.R(29) + 68, 0);
  });
}

uint32_t HookModeThreeFlagOnObjectBody(HookCall& h) {
  return Before(h, [&] {
    // Here the object to compare is in register 10, not in register 29 as in the neighbouring
    // hooks, and the mode is not tested in this hook.
    if (h.R(10) == CurrentObject(h)) h.Call(shell::addr::kModeThreeLatchFlag);
  });
}

uint32_t HookObjectCompareGateBody(HookCall& h) {
  const uint32_t object = h.R(29);
  // The limit is two steps away: the object's word at 56 is an address, and the limit lies 8 bytes
  // past it. Both values are compared unsigned, and the instruction runs just when the first is
  // smaller; 5 against 5 skips it.
  const uint32_t a = h.Bus32(object + 52), c = h.Bus32(h.Bus32(object + 56) + 8);
  return a < c ? h.Run() : h.Skip();
}

// Register 19 (a float) set around the displaced instruction: `before` makes the value the
// instruction sees, `after` turns what it left into the value the register keeps.
template <typename BeforeFn, typename AfterFn>
uint32_t AroundRegister19(HookCall& h, BeforeFn before, AfterFn after) {
  before();
  const uint32_t count = h.Run();
  after();
  return count;
}
uint32_t MirrorRegister19(HookCall& h) {
  // Negating twice gives the value back, so one step serves on both sides. With 0.5 in the
  // register the instruction sees -0.5; if it adds 0.25 and leaves -0.25, the program ends up with
  // 0.25.
  const auto mirror = [&] { h.SetF(19, -1.0f * h.F(19)); };
  return AroundRegister19(h, mirror, mirror);
}

uint32_t HookRegister19GuardBody(HookCall& h) {
  if (Busy(h, h.R(25))) {
    // Kept as raw bits, so it comes back exactly. The instruction sees 0.0, and what it leaves in
    // register 19 is thrown away. A busy object is tested first and therefore is not mirrored even
    // when flag A is set.
    const uint32_t kept = h.R(19);
    return AroundRegister19(h, [&] { h.SetF(19, 0.0f); }, [&] { h.Set(19, kept); });
  }
  if (h.Is(addr::kModeFlagA)) return MirrorRegister19(h);
  return h.Run();
}

// Mirrored while flag A is set: the instruction sees -r19, and what it leaves is mirrored back.
uint32_t HookMirrorRegister19Body(HookCall& h) { return h.Is(addr::kModeFlagA) ? MirrorRegister19(h) : h.Run(); }

uint32_t HookJumpIfBusyR25Body(HookCall& h) { return Busy(h, h.R(25)) ? 176 : h.Run(); }

uint32_t HookClampRegister6Body(HookCall& h) {
  // The clamp applies when the object's 16-bit word at 204 is exactly 1; otherwise the program's
  // own code does the work.
  if (h.Bus16(h.R(29) + 204) != 1) return h.Run();
  const int32_t t = h.S(6);
  // |INT32_MIN| does not fit: it counts as the smallest magnitude.
  const uint32_t magnitude = t == INT32_MIN ? 0 : uint32_t(std::abs(t));
  // The limit grows in steps with the size of the value: 4096 still gets 352, 4097 gets 576 and
  // 8193 gets 800. So -5000 becomes -576, 100 stays 100, and INT32_MIN, counted as magnitude 0,
  // becomes -352.
  const int32_t limit = magnitude <= 4096 ? 352 : magnitude <= 8192 ? 576 : 800;
  h.Set(6, uint32_t(std::clamp(t, -limit, limit)));
  return 36;
}

uint32_t HookObjectByteToRegister4Body(HookCall& h) {
  const uint32_t object = h.R(29);
  // If one or more of bits 2, 3, 8 and 10 are set in the word at 444, register 3 is passed on;
  // with all four clear, the object's byte at 111 is used.
  h.Set(4, (h.Bus16(object + 444) & 0x50C) != 0 ? h.R(3) : h.Bus8(object + 111));
  return h.Skip();
}

// ---- Frame yields, the mode word, the link area ----

constexpr uint32_t kModeValue = 0x501A80;
constexpr uint32_t kLinkSource = 0x5010B0;
constexpr uint32_t kLinkDestination = 0x540058;
constexpr uint32_t kSlotRecords = 0x2818EE8;  // 48-byte records of the paged region
constexpr uint32_t kSlotRecordSize = 48;

// The yield is requested first, and the displaced instruction still runs afterwards, so the
// program loses no step.
uint32_t HookFrameYieldBody(HookCall& h) { return Before(h, [&] { h.Call(cpu::addr::kEmuRequestYield); }); }
uint32_t HookFrameYieldStartFlagBody(HookCall& h) {
  return Before(h, [&] {
    h.Call(cpu::addr::kEmuRequestYield);
    h.Call(machine::addr::kMachineSetProgramSignal);
  });
}

// The comparison is unsigned: 0 to 7 go on past the skipped instruction, while larger values,
// including what would be negative numbers, jump 96 bytes.
uint32_t HookRegister15GateBody(HookCall& h) { return h.R(15) <= 7 ? h.Skip() : 96; }

uint32_t HookModeValueToWorkRamBody(HookCall& h) {
  const uint32_t mode = h.Mode();
  // Modes 1 and 4 are shown to the program as 1 and mode 3 as 0. In the remaining modes the
  // program's own register 4 is stored.
  h.Poke32(kModeValue, mode == 1 || mode == 4 ? 1 : mode == 3 ? 0 : h.R(4));
  return h.Skip();
}

uint32_t HookCopyWordToLinkAreaBody(HookCall& h) {
  h.Poke32(kLinkDestination, h.Peek32(kLinkSource));
  return 40;
}

uint32_t HookSlotRecordAddressBody(HookCall& h) {
  // Register 15 goes in as a slot index and comes out as a record address. A slot byte of 3 gives
  // 0x2818EE8 + 144 = 0x2818F78.
  h.Set(15, kSlotRecords + kSlotRecordSize * h.Peek8(emu::kSlotBytes + h.R(15)));
  return 76;
}

uint32_t HookAddConstantToRegister5Body(HookCall& h) {
  return Before(h, [&] {
    // Compares just the low byte of register 3, so 0x103 passes as 3, but the whole of register 9.
    // The constant is added before the instruction, which then works with the raised value.
    if (h.Peek8(emu::kStateByte) == 0 && (h.R(3) & 0xFF) == 3 && h.R(9) == 16) h.SetF(5, h.F(5) + h.K(6));
  });
}

EMU_HOOK(addr::kHookChannelWordsRefresh, HookChannelWordsRefresh)
EMU_HOOK(addr::kHookPadSelectOfThree, HookPadSelectOfThree)
EMU_HOOK(addr::kHookPadSelectOfTwo, HookPadSelectOfTwo)
EMU_HOOK(addr::kHookModeFourPhaseCalls, HookModeFourPhaseCalls)
EMU_HOOK(addr::kHookCaptureObjectR3, HookCaptureObjectR3)
EMU_HOOK(addr::kHookCaptureObjectR5, HookCaptureObjectR5)
EMU_HOOK(addr::kHookCountEvent, HookCountEvent)
EMU_HOOK(addr::kHookPhase19SaveSum, HookPhase19SaveSum)
EMU_HOOK(addr::kHookPhase19UseSum, HookPhase19UseSum)
EMU_HOOK(addr::kHookAwardOnObjectWord, HookAwardOnObjectWord)
EMU_HOOK(addr::kHookModeThreeClearWord68, HookModeThreeClearWord68)
EMU_HOOK(addr::kHookModeThreeFlagOnObject, HookModeThreeFlagOnObject)
EMU_HOOK(addr::kHookObjectCompareGate, HookObjectCompareGate)
EMU_HOOK(addr::kHookRegister19Guard, HookRegister19Guard)
EMU_HOOK(addr::kHookMirrorRegister19, HookMirrorRegister19)
EMU_HOOK(addr::kHookJumpIfBusyR25, HookJumpIfBusyR25)
EMU_HOOK(addr::kHookClampRegister6, HookClampRegister6)
EMU_HOOK(addr::kHookObjectByteToRegister4, HookObjectByteToRegister4)
EMU_HOOK(addr::kHookFrameYield, HookFrameYield)
EMU_HOOK(addr::kHookFrameYieldStartFlag, HookFrameYieldStartFlag)
EMU_HOOK(addr::kHookRegister15Gate, HookRegister15Gate)
EMU_HOOK(addr::kHookModeValueToWorkRam, HookModeValueToWorkRam)
EMU_HOOK(addr::kHookCopyWordToLinkArea, HookCopyWordToLinkArea)
EMU_HOOK(addr::kHookSlotRecordAddress, HookSlotRecordAddress)
EMU_HOOK(addr::kHookAddConstantToRegister5, HookAddConstantToRegister5)

}  // namespace
}  // namespace game::emu_hooks
