// The link hooks of mode 5: bridge steps around displaced instructions, register patches and jumps,
// the scaling of registers by the bridge's two factors, and the decisions that depend on the link
// slots, the two countdown words and the two objects the emulated program holds in registers 13 and
// 14. In every other mode each of them runs the displaced instruction, as if it were not hooked.
#include <cmath>

#include "game/bridges/addresses.h"
#include "guest/numeric.h"
#include "hook_handlers_internal.h"

namespace game::emu_hooks {
namespace {

constexpr uint32_t kLinkMode = 5;

// Work-RAM and program places of the link decisions.
constexpr uint32_t kOwnSlot = 0x501088;        // u8
constexpr uint32_t kCountdownB = 0x5010A8;     // s32
constexpr uint32_t kCountdownA = 0x5010D0;     // u32
constexpr uint32_t kOwnStatusPointer = 0x5012A4;
constexpr uint32_t kFlagWord = 0x501854;       // bit 0 enables the float replacement
constexpr uint32_t kFloatTable = 0x00DD28;     // two words: addresses of single floats
constexpr uint32_t kStatusMarked = 1u << 31;    // bit 31 of the own slot's status word
constexpr uint32_t kStatusMark = 0x002242F8;   // written at the status word + 12 when it is first marked
constexpr int32_t kCountdownStart = 180;
constexpr int32_t kCountdownPatience = -900;

// ---- Bridge steps, register patches and jumps ----

// The mode-5 step, then the displaced instruction run; in other modes only the instruction runs.
template <typename Step>
uint32_t LinkRun(HookCall& h, Step step) {
  if (h.Mode() == kLinkMode) step();
  return h.Run();
}
// In mode 5 the step, then the displaced instruction skipped.
template <typename Step>
uint32_t LinkSkip(HookCall& h, Step step) {
  return ReplaceIf(h, h.Mode() == kLinkMode, step);
}
uint32_t LinkJump(HookCall& h, uint32_t count) { return h.Mode() == kLinkMode ? count : h.Run(); }

uint32_t HookLinkTimingBody(HookCall& h) { return LinkRun(h, [&] { h.Call(br::kBridgeLinkTimingStep); }); }
uint32_t HookLinkPublishBlockBody(HookCall& h) { return LinkRun(h, [&] { h.Call(br::kBridgeLinkPublishBlock); }); }
uint32_t HookLinkDispatchBody(HookCall& h) { return LinkRun(h, [&] { h.Call(br::kBridgeLinkDispatch); }); }
uint32_t HookLinkSlotExchangeBody(HookCall& h) { return LinkSkip(h, [&] { h.Call(br::kBridgeLinkSlotExchange); }); }
uint32_t HookLinkSkipBody(HookCall& h) { return LinkSkip(h, [] {}); }
uint32_t HookLinkSlotUpdateBody(HookCall& h) { return LinkRun(h, [&] { h.Call(br::kBridgeLinkSlotUpdate); }); }
uint32_t HookLinkMaskFromRecordBody(HookCall& h) { return LinkRun(h, [&] { h.Call(br::kBridgeLinkMaskFromRecord); }); }
uint32_t HookLinkJump36Body(HookCall& h) { return LinkJump(h, 36); }
uint32_t HookLinkMaxSlotValueBody(HookCall& h) {
  return LinkSkip(h, [&] { h.Set(16, (h.R(16) & 0xFFFF0000u) | (h.Call(br::kBridgeLinkMaxSlotValue) & 0xFFFF)); });
}
uint32_t HookLinkFloatStepBody(HookCall& h) { return LinkRun(h, [&] { h.Call(br::kBridgeLinkFloatStep); }); }
uint32_t HookLinkMarkC1ABody(HookCall& h) { return LinkRun(h, [&] { h.Call(br::kBridgeLinkMarkC1A); }); }
uint32_t HookLinkJump112Body(HookCall& h) { return LinkJump(h, 112); }
uint32_t HookLinkRegister4BitsBody(HookCall& h) { return LinkRun(h, [&] { h.Set(4, h.R(4) | 0x02800000u); }); }
uint32_t HookLinkJump80Body(HookCall& h) { return LinkJump(h, 80); }
uint32_t HookLinkSlotPairBody(HookCall& h) {
  return LinkRun(h, [&] { h.Call(br::kBridgeLinkSlotPair, {h.R(24), h.R(25)}); });
}
uint32_t HookLinkSlotPairReversedBody(HookCall& h) {
  return LinkRun(h, [&] { h.Call(br::kBridgeLinkSlotPair, {h.R(25), h.R(24)}); });
}

// ---- Scaling by the bridge's factors (single precision, fused exactly where the console fuses) ----

float FactorA(HookCall& h) { return h.CallFloat(br::kBridgeFloatA); }
float FactorB(HookCall& h) { return h.CallFloat(br::kBridgeFloatB); }
// An integer register scaled by a factor term: the product rounded to single, truncated and saturated.
void ScaleInteger(HookCall& h, uint32_t n, float term) {
  h.Set(n, uint32_t(guest::TruncateToInt32(term * float(h.S(n)))));
}

uint32_t HookLinkSetOneBody(HookCall& h) { return LinkRun(h, [&] { h.SetF(16, 1.0f); }); }
uint32_t HookLinkDecayBBody(HookCall& h) {
  return LinkRun(h, [&] {
    const float b = FactorB(h);
    h.SetF(16, std::fmaf(-b, h.K(1), 1.0f) * h.F(16));
  });
}
uint32_t HookLinkApproachOneBKBody(HookCall& h) {
  return LinkRun(h, [&] {
    const float b = FactorB(h), r = h.F(4);
    h.SetF(4, std::fmaf(h.K(1), (1.0f - r) * b, r));
  });
}
uint32_t HookLinkDecayIntBBody(HookCall& h) { return LinkRun(h, [&] { ScaleInteger(h, 16, 1.0f - FactorB(h)); }); }
uint32_t HookLinkApproachOneBBody(HookCall& h) {
  return LinkRun(h, [&] {
    const float b = FactorB(h), r = h.F(3);
    h.SetF(3, std::fmaf(-(1.0f - r), 1.0f - b, 1.0f));
  });
}
uint32_t HookLinkDecayIntBKBody(HookCall& h) {
  return LinkRun(h, [&] {
    const float b = FactorB(h);
    ScaleInteger(h, 16, std::fmaf(-b, h.K(2), 1.0f));
  });
}
uint32_t HookLinkApproachOneABody(HookCall& h) {
  return LinkRun(h, [&] {
    const float a = FactorA(h), r = h.F(4);
    h.SetF(4, std::fmaf(1.0f - r, a, r));
  });
}
uint32_t HookLinkDecayIntABody(HookCall& h) { return LinkRun(h, [&] { ScaleInteger(h, 4, 1.0f - FactorA(h)); }); }

// ---- Link slots, countdowns and smoothing ----

bool OwnSlotMarked(HookCall& h) { return h.Is(br::kBridgeSlotMaskTest, {h.Peek8(kOwnSlot)}); }

uint32_t HookLinkOwnSlotFlagBody(HookCall& h) {
  if (h.Mode() != kLinkMode) return h.Run();
  if (!OwnSlotMarked(h)) return 508;
  const uint32_t status = h.Peek32(kOwnStatusPointer);
  const uint32_t word = h.Bus32(status);
  if ((word & kStatusMarked) == 0) {
    h.BusWrite32(status, word | kStatusMarked);
    h.BusWrite32(status + 12, kStatusMark);
  }
  h.Call(br::kBridgeScanSlotTable, {1});
  return 112;
}

uint32_t HookLinkCountdownReadBody(HookCall& h) {
  if (h.Mode() != kLinkMode) return h.Run();
  h.Call(br::kBridgeSyncWord5010D0);
  h.Set(3, h.Peek32(kCountdownA));
  return 20;
}

uint32_t HookLinkCountdownSetBody(HookCall& h) {
  return LinkRun(h, [&] {
    h.Call(br::kBridgeSyncWord5010D0);
    h.Poke32(kCountdownB, kCountdownStart);
  });
}

uint32_t HookLinkCountdownGateBody(HookCall& h) {
  if (h.Mode() != kLinkMode) return h.Run();
  h.Call(br::kBridgeSyncWord5010D0);
  const int32_t t = int32_t(h.Peek32(kCountdownB));
  if (t >= 0 || !OwnSlotMarked(h)) return h.Skip();
  if (h.Is(br::kBridgeScanSlotTable, {1})) return h.Run();
  return t >= kCountdownPatience ? h.Skip() : h.Run();
}

uint32_t HookLinkFloatReplaceBody(HookCall& h) {
  if (h.Mode() != kLinkMode) return h.Run();
  const uint32_t own = h.R(13), other = h.R(14);
  if (h.Bus32(other + 52) != 0) return h.Run();
  if ((h.Peek32(kFlagWord) & 1) == 0) return 272;
  const uint32_t b = h.Bus8(own + 4);
  const float f = h.BusF(own + 52);
  if (std::fabs(f) > h.K(3)) return 272;
  const uint32_t q = h.Bus32(kFloatTable + 4 * (b & 1));
  h.BusWrite32(own + 52, h.Bus32(q));
  return 272;
}

uint32_t HookLinkSmoothTargetBody(HookCall& h) {
  if (h.Mode() != kLinkMode) return h.Run();
  const uint32_t own = h.R(13), other = h.R(14);
  const float a = h.BusF(own + 508), b = h.BusF(other + 56);
  const float low = h.K(4), high = h.K(5);
  float d = b - a;
  if (d < low) {
    d = low;
  } else if (d > high) {
    d = high;
  }
  h.BusWrite32(own + 508, std::bit_cast<uint32_t>(a + d));
  h.BusWrite8(own + 111, h.Bus8(other + 111));
  return 16;
}

uint32_t HookLinkJumpIfBusyBody(HookCall& h) {
  if (h.Mode() != kLinkMode || h.Bus8(h.R(13) + 760) == 0) return h.Run();
  return 336;
}

uint32_t HookLinkSlotByteBody(HookCall& h) {
  return LinkRun(h, [&] {
    const uint32_t s = h.Bus8(h.R(29) + 4), n = h.Peek8(emu::kSlotCount);
    if (n > 1 && s < n) h.Set(3, h.Peek8(emu::kSlotBytes + s));
  });
}

EMU_HOOK(addr::kHookLinkTiming, HookLinkTiming)
EMU_HOOK(addr::kHookLinkPublishBlock, HookLinkPublishBlock)
EMU_HOOK(addr::kHookLinkDispatch, HookLinkDispatch)
EMU_HOOK(addr::kHookLinkSlotExchange, HookLinkSlotExchange)
EMU_HOOK(addr::kHookLinkSkip, HookLinkSkip)
EMU_HOOK(addr::kHookLinkSlotUpdate, HookLinkSlotUpdate)
EMU_HOOK(addr::kHookLinkMaskFromRecord, HookLinkMaskFromRecord)
EMU_HOOK(addr::kHookLinkJump36, HookLinkJump36)
EMU_HOOK(addr::kHookLinkMaxSlotValue, HookLinkMaxSlotValue)
EMU_HOOK(addr::kHookLinkFloatStep, HookLinkFloatStep)
EMU_HOOK(addr::kHookLinkMarkC1A, HookLinkMarkC1A)
EMU_HOOK(addr::kHookLinkJump112, HookLinkJump112)
EMU_HOOK(addr::kHookLinkRegister4Bits, HookLinkRegister4Bits)
EMU_HOOK(addr::kHookLinkJump80, HookLinkJump80)
EMU_HOOK(addr::kHookLinkSlotPair, HookLinkSlotPair)
EMU_HOOK(addr::kHookLinkSlotPairReversed, HookLinkSlotPairReversed)
EMU_HOOK(addr::kHookLinkSetOne, HookLinkSetOne)
EMU_HOOK(addr::kHookLinkDecayB, HookLinkDecayB)
EMU_HOOK(addr::kHookLinkApproachOneBK, HookLinkApproachOneBK)
EMU_HOOK(addr::kHookLinkDecayIntB, HookLinkDecayIntB)
EMU_HOOK(addr::kHookLinkApproachOneB, HookLinkApproachOneB)
EMU_HOOK(addr::kHookLinkDecayIntBK, HookLinkDecayIntBK)
EMU_HOOK(addr::kHookLinkApproachOneA, HookLinkApproachOneA)
EMU_HOOK(addr::kHookLinkDecayIntA, HookLinkDecayIntA)
EMU_HOOK(addr::kHookLinkOwnSlotFlag, HookLinkOwnSlotFlag)
EMU_HOOK(addr::kHookLinkCountdownRead, HookLinkCountdownRead)
EMU_HOOK(addr::kHookLinkCountdownSet, HookLinkCountdownSet)
EMU_HOOK(addr::kHookLinkCountdownGate, HookLinkCountdownGate)
EMU_HOOK(addr::kHookLinkFloatReplace, HookLinkFloatReplace)
EMU_HOOK(addr::kHookLinkSmoothTarget, HookLinkSmoothTarget)
EMU_HOOK(addr::kHookLinkJumpIfBusy, HookLinkJumpIfBusy)
EMU_HOOK(addr::kHookLinkSlotByte, HookLinkSlotByte)

}  // namespace
}  // namespace game::emu_hooks
