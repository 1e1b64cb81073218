// Hooks that read and write emulated memory, keep the hook flag block's fields and the machine's
// request latch, and walk the list owner's key lists.
#include "game/bridges/addresses.h"
#include "game/screens/addresses.h"
#include "game/sound/addresses.h"
#include "game/text_draw/addresses.h"
#include "game/resources/hook_context.h"

namespace game::resources::hooks {
namespace {

// ---- Memory family ----

constexpr uint32_t kInputByte = 0x500000;

// Loops back over the 8 bytes before the hook while the polled byte still equals R16.
int32_t HookWaitByteChangeBody(Emu& emu, uint32_t) {
  // R3 takes the byte on each pass, so when the wait ends it holds the value that broke it. The
  // comparison uses all 32 bits of R16, not just its low byte.
  const uint32_t v = emu.Peek8(kInputByte);
  emu.Set(3, v);
  return v == emu.R(16) ? -8 : 4;
}

constexpr uint32_t kTouchPort = 0x4002;
// The port read happens for its device side effects only.
int32_t HookTouchPortCopyR7Body(Emu& emu, uint32_t) {
  emu.Bus8(emu.R(12) + kTouchPort);
  // The port's value is dropped; R5 takes R7 whatever the read gave.
  emu.Set(5, emu.R(7));
  return 8;
}
int32_t HookTouchPortInvertR3Body(Emu& emu, uint32_t) {
  emu.Bus8(emu.R(9) + kTouchPort);
  // Bitwise complement, not negation: R3 = 0x0000000F gives R4 = 0xFFFFFFF0. As in
  // HookTouchPortCopyR7Body the port's value is not used, but here the base address comes from R9.
  emu.Set(4, ~emu.R(3));
  return 8;
}
constexpr uint32_t kStatusWord = 0x501A8C;
int32_t HookLoadWord501A8CBody(Emu& emu, uint32_t) {
  emu.Set(3, emu.Bus32(kStatusWord));
  return 8;
}
// Widens a halfword to a signed 32-bit register value: 0xFFFE becomes 0xFFFFFFFE (-2), while
// 0x7FFF stays 0x00007FFF.
uint32_t SignExtend16(uint32_t v) { return uint32_t(int32_t(int16_t(uint16_t(v)))); }
int32_t HookLoadHalfR29Plus56Body(Emu& emu, uint32_t) {
  emu.Set(3, SignExtend16(emu.Bus16(emu.R(29) + 56)));
  return 4;
}
constexpr uint32_t kCopyCode = 10;
int32_t HookLoadHalfCopyBlockBody(Emu& emu, uint32_t) {
  const uint32_t v = emu.Bus16(emu.R(29) + 52);
  emu.Set(3, SignExtend16(v));
  // The test uses the raw halfword, and R3 is already loaded when the copy routine starts.
  if (v == kCopyCode) emu.Call(bridges::addr::kEmuCopyBlockByMode);
  return 4;
}
int32_t HookCopyBlockUnlessNegativeBody(Emu& emu, uint32_t) {
  // S(16) reads R16 as signed. A negative value skips the copy and moves on 8 bytes; zero and
  // above copy and move on 52.
  if (emu.S(16) < 0) return 8;
  emu.Call(bridges::addr::kEmuCopyBlockByMode);
  return 52;
}
constexpr uint32_t kTable501520 = 0x501520;
int32_t HookLoadTable501520Body(Emu& emu, uint32_t) {
  // R3 is the word index going in and the table entry coming out: index 3 reads 0x501520 + 12 =
  // 0x50152C.
  emu.Set(3, emu.Bus32(kTable501520 + 4 * emu.R(3)));
  return 8;
}

constexpr uint32_t kStepStatusWord = 0x5FE5A4;
constexpr uint32_t kStepStatusBit = 0x10;
// Down by one, or, above 64 with the status bit set, down to 64 at once but by 64 at most.
int32_t HookStepDownR4Body(Emu& emu, uint32_t) {
  const uint32_t r4 = emu.R(4);
  uint32_t step = 1;
  // With the bit set, 100 steps by 36 to 64, 128 steps by 64 to 64, and 200 steps by 64 to 136. At
  // 64 or below the step is 1 and the status word is not read. The comparisons are unsigned, so a
  // register with its top bit set counts as large.
  if (r4 > 64 && (emu.Bus32(kStepStatusWord) & kStepStatusBit) != 0) step = r4 <= 128 ? r4 - 64 : 64;
  emu.Set(4, r4 - step);
  return 4;
}

int32_t HookDeviceLevelBody(Emu& emu, uint32_t) {
  // R16 holds the bit pattern of a float, so it is reinterpreted rather than converted. The
  // product travels in f1, the first floating-point argument register, which is why the rounding
  // call lists no arguments; f1 must be set right before it.
  const float level = std::bit_cast<float>(emu.R(16)) * HookFloat(emu.base(), hook_floats::kDeviceScale);
  emu.ctx().f1 = double(level);
  // Only the low 12 bits reach the display, so the range is 0 to 4095 and a rounded 4096 becomes
  // 0.
  const uint32_t v = emu.Call(cpu::addr::kEmuRoundByControl) & 0xFFF;
  emu.Call(machine::addr::kDisplaySetFrameWord, {v});
  emu.Set(30, 0);
  return 4;
}

constexpr uint32_t kSlotWordA = 0x540004, kSlotWordB = 0x540008;
int32_t HookCheckHalfCopyWordBody(Emu& emu, uint32_t) {
  const uint32_t r3 = emu.R(3);
  // R4 takes the first word in every case; the halfword only decides whether that word is copied
  // on.
  emu.Set(4, emu.Bus32(kSlotWordA));
  // Signed test: 0 and 0xFFFF (-1) copy the word, 1 does not. On a copy R3 loses the address it
  // held, since the bus write takes its data from R3; otherwise R3 and the second word stay as
  // they are.
  if (int16_t(uint16_t(emu.Bus16(r3 + 8))) <= 0) {
    emu.Set(3, emu.R(4));
    emu.BusWrite32From(kSlotWordB, emu.Word(3));
  }
  return 8;
}

constexpr uint32_t kSpriteMarkHalf = 0x50130A;
int32_t HookModeSpritesMarkBody(Emu& emu, uint32_t) {
  emu.Call(text_draw::addr::kModeSpritesUpdate);
  // R16 is read after the update call, so a change the call makes to it is kept. Bit 15 stays set
  // in the register, and only the low half goes to memory: 0x12340001 becomes 0x12348001 and
  // 0x8001 is stored.
  emu.Set(16, emu.R(16) | 0x8000);
  emu.BusWrite16From(kSpriteMarkHalf, emu.LowHalf(16));
  return 8;
}

constexpr uint32_t kTransferWord = 0x5011FC;
int32_t HookWriteTransferWordBody(Emu& emu, uint32_t) {
  emu.BusWrite32From(kTransferWord, emu.Word(3));
  // A new transfer word also drops the saved address and the patch latch, so neither outlives the
  // word written before.
  SetFlag32(emu.base(), hook_flags::kSavedAddress, 0);
  SetFlag8(emu.base(), hook_flags::kPatchLatch, 0);
  return 8;
}

// Shared first half of the two next-state hooks. Only the low byte of R3 is stored, so 0x11C gives
// state 0x1C. While this byte differs from the current-state byte, HookFrameEndEventsBody sends an
// event at each of its frame ends.
void SetNextState(Emu& emu) {
  emu.BusWrite8From(kNextStateByte, emu.LowByte(3));
  emu.Call(addr::kSpriteSlotResetFirst65);
}
int32_t HookSetNextStateStopMusicBody(Emu& emu, uint32_t) {
  SetNextState(emu);
  // Stream 0 is the one HookMusicTrack16Body checks before it starts its track.
  emu.Call(sound::addr::kSoundStreamStop, {0});
  return 8;
}
int32_t HookSetNextStateFlagBody(Emu& emu, uint32_t) {
  SetNextState(emu);
  // HookScreenFlag reports this flag, and HookScreenFlagByR4Body clears it again when R4 is 16 or
  // less.
  SetFlag8(emu.base(), hook_flags::kScreenFlag, 1);
  return 8;
}

constexpr uint32_t kFinalState = 28;
int32_t HookSubtractR3FromR16Body(Emu& emu, uint32_t) {
  emu.Set(16, emu.R(16) - emu.R(3));
  // The override must follow the subtraction, which it replaces: in scene one or in state 28, R16
  // ends as all ones (-1) whatever R3 was.
  if (emu.Is(screens::addr::kScreenManagerSceneIsOne) || emu.Peek8(kCurrentStateByte) == kFinalState) {
    emu.Set(16, 0xFFFFFFFFu);
  }
  return 4;
}

int32_t HookReadStateBytesBody(Emu& emu, uint32_t) {
  emu.SetRegister(3, emu.Peek8(kNextStateByte));
  // The two state bytes part ways here: the next state goes to the emulated program in R3, the
  // current one only to the flag block.
  SetFlag8(emu.base(), hook_flags::kAuxByte, uint8_t(emu.Peek8(kCurrentStateByte)));
  return 8;
}

constexpr uint32_t kFillStep = 15, kFillBase = 10;
int32_t HookTableFillBody(Emu& emu, uint32_t) {
  // Step, base and scale are set before the fill, which gets no arguments of its own. The emulated
  // return then ends the procedure, so the count is 0.
  emu.Call(bridges::addr::kProductTableSetStep, {kFillStep});
  emu.Call(bridges::addr::kProductTableSetBase, {kFillBase});
  emu.CallWithFloat(bridges::addr::kProductTableSetScale, {}, HookFloat(emu.base(), hook_floats::kFillLevel));
  emu.Call(bridges::addr::kProductTableFill);
  emu.Return();
  return 0;
}

// ---- State family ----

int32_t HookEventSignal1Body(Emu& emu, uint32_t) {
  emu.Set(3, 2);
  // Flag A is raised only if a request was pending, but the request is consumed either way.
  // HookFrameEndEventsBody later sends the flag and clears it.
  if (Flag8(emu.base(), hook_flags::kEventRequest) != 0) SetFlag8(emu.base(), hook_flags::kEventFlagA, 1);
  SetFlag8(emu.base(), hook_flags::kEventRequest, 0);
  return 4;
}
int32_t HookEventSignal2Body(Emu& emu, uint32_t) {
  emu.Set(3, 8);
  // Unlike the first signal, this one raises its flag without looking at the request. Dropping the
  // request also keeps a following HookEventSignal1 from raising flag A until a new one is made.
  SetFlag8(emu.base(), hook_flags::kEventRequest, 0);
  SetFlag8(emu.base(), hook_flags::kEventFlagB, 1);
  return 4;
}
int32_t HookScreenFlagByR4Body(Emu& emu, uint32_t) {
  // Unsigned comparison: 17 and up set the flag, 16 itself clears it.
  if (emu.R(4) > 16) {
    SetFlag8(emu.base(), hook_flags::kScreenFlag, 1);
    return 4;
  }
  SetFlag8(emu.base(), hook_flags::kScreenFlag, 0);
  // The latch is only looked at here; HookTakeRequestLatchBody is the hook that clears it.
  return emu.Is(machine::addr::kMachineRequestLatch) ? 4 : 12;
}
int32_t HookTakeRequestLatchBody(Emu& emu, uint32_t) {
  // Clearing the latch as it is read lets one request be taken once. R16 tells the emulated
  // program the outcome: 0 for taken, -1 for none, with a jump of 28 bytes.
  if (emu.Is(machine::addr::kMachineRequestLatch)) {
    emu.Set(16, 0);
    emu.Call(machine::addr::kMachineSetRequestLatch, {0});
    return 4;
  }
  emu.Set(16, 0xFFFFFFFFu);
  return 28;
}
int32_t HookOverlayFlagCheckBody(Emu& emu, uint32_t) {
  const uint32_t c = emu.Bus8(emu.R(29) + 98);
  // Values 1 to 3 leave the flag as it was; 0 and anything from 4 up clear it. This is the
  // counterpart of HookOverlayFlagSetBody.
  if (c == 0 || c > 3) SetFlag8(emu.base(), hook_flags::kSharedFlag, 0);
  return 4;
}
int32_t HookOverlayFlagSetBody(Emu& emu, uint32_t) {
  emu.Set(3, 1);
  SetFlag8(emu.base(), hook_flags::kSharedFlag, 1);
  return 4;
}
int32_t HookLevelByteBody(Emu& emu, uint32_t) {
  const uint32_t r4 = emu.R(4);
  emu.Set(16, r4);
  // R16 keeps all of R4 while the flag block keeps its low byte: 0x105 is stored as 5.
  SetFlag8(emu.base(), hook_flags::kLevelByte, uint8_t(r4));
  return 4;
}

// Called as a plain guest function, so the answer goes to the context's r3 and no emulated
// register changes or program step is involved.
void HookScreenFlag(PPCContext& ctx, uint8_t* base) { ctx.r3 = Flag8(base, hook_flags::kScreenFlag); }

// ---- Key-list family ----

// The 16-bit value goes to the upper half of R20 with the lower half cleared, so nothing
// undefined reaches the register.
int32_t HookKeyRegisterOrLoadBody(Emu& emu, uint32_t) {
  // R16 is the address of the key, not the key itself. A true lookup ends the emulated procedure
  // at once; otherwise the key is loaded, 0x1234 giving R20 = 0x12340000.
  if (emu.Is(text_draw::addr::kIdTable31Lookup, {emu.R(16)})) {
    emu.Return();
    return 0;
  }
  emu.Set(20, emu.Bus16(emu.R(16)) << 16);
  return 4;
}
int32_t HookKeyRemoveOrAdvanceBody(Emu& emu, uint32_t) {
  if (emu.Is(text_draw::addr::kSpriteKeyRemove, {emu.R(16)})) {
    emu.Return();
    return 0;
  }
  // Entries are 4 bytes apart. R16 moves on only when nothing was removed, since a removal returns
  // from the procedure instead.
  emu.Set(16, emu.R(16) + 4);
  return 4;
}

// The bodies carry the suffix Body and are registered without it, so the two names must change
// together. HookScreenFlag has no body and no count, hence its plain registration.
RESOURCES_HOOK(addr::kHookWaitByteChange, HookWaitByteChange)
RESOURCES_HOOK(addr::kHookTouchPortCopyR7, HookTouchPortCopyR7)
RESOURCES_HOOK(addr::kHookTouchPortInvertR3, HookTouchPortInvertR3)
RESOURCES_HOOK(addr::kHookLoadWord501A8C, HookLoadWord501A8C)
RESOURCES_HOOK(addr::kHookLoadHalfR29Plus56, HookLoadHalfR29Plus56)
RESOURCES_HOOK(addr::kHookLoadHalfCopyBlock, HookLoadHalfCopyBlock)
RESOURCES_HOOK(addr::kHookCopyBlockUnlessNegative, HookCopyBlockUnlessNegative)
RESOURCES_HOOK(addr::kHookLoadTable501520, HookLoadTable501520)
RESOURCES_HOOK(addr::kHookStepDownR4, HookStepDownR4)
RESOURCES_HOOK(addr::kHookDeviceLevel, HookDeviceLevel)
RESOURCES_HOOK(addr::kHookCheckHalfCopyWord, HookCheckHalfCopyWord)
RESOURCES_HOOK(addr::kHookModeSpritesMark, HookModeSpritesMark)
RESOURCES_HOOK(addr::kHookWriteTransferWord, HookWriteTransferWord)
RESOURCES_HOOK(addr::kHookSetNextStateStopMusic, HookSetNextStateStopMusic)
RESOURCES_HOOK(addr::kHookSetNextStateFlag, HookSetNextStateFlag)
RESOURCES_HOOK(addr::kHookSubtractR3FromR16, HookSubtractR3FromR16)
RESOURCES_HOOK(addr::kHookReadStateBytes, HookReadStateBytes)
RESOURCES_HOOK(addr::kHookTableFill, HookTableFill)
RESOURCES_HOOK(addr::kHookEventSignal1, HookEventSignal1)
RESOURCES_HOOK(addr::kHookEventSignal2, HookEventSignal2)
RESOURCES_HOOK(addr::kHookScreenFlagByR4, HookScreenFlagByR4)
RESOURCES_HOOK(addr::kHookTakeRequestLatch, HookTakeRequestLatch)
RESOURCES_HOOK(addr::kHookOverlayFlagCheck, HookOverlayFlagCheck)
RESOURCES_HOOK(addr::kHookOverlayFlagSet, HookOverlayFlagSet)
RESOURCES_HOOK(addr::kHookLevelByte, HookLevelByte)
RESOURCES_HOOK(addr::kHookKeyRegisterOrLoad, HookKeyRegisterOrLoad)
RESOURCES_HOOK(addr::kHookKeyRemoveOrAdvance, HookKeyRemoveOrAdvance)
REX_GUEST_FUNCTION(addr::kHookScreenFlag, HookScreenFlag)

}  // namespace
}  // namespace game::resources::hooks
