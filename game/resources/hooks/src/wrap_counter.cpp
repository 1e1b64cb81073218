// The patch latch (a load of the emulated program latched once, then replayed with a device command
// sequence) and the wrap counter that the native routines count down, adjust and publish with.
#include <array>

#include "game/screens/addresses.h"
#include "guest/numeric.h"
#include "game/resources/hook_context.h"

namespace game::resources::hooks {
namespace {

constexpr uint32_t kTransferWord = 0x5011FC;
constexpr std::array<uint32_t, 3> kLatchCodes = {0x133DC, 0x13444, 0x134A8};
constexpr uint32_t kDeviceReset = 0x800030, kDevicePort = 0x804000;
constexpr std::array<uint32_t, 6> kDeviceCommands = {0xFFFF0080, 0x01F00200, 0x00F8010E,
                                                     0x00F8013C, 0x01600098, 0x00F8013C};

// Latches the first load of one of the three code words: remembers where it came from and counts
// the transfer word up once.
int32_t HookPatchLatchBody(Emu& emu, uint32_t entry) {
  uint8_t* base = emu.base();
  const uint32_t r29 = emu.R(29);
  emu.Set(5, emu.Bus32(r29 + 12));
  const uint32_t w = emu.Bus32(kTransferWord);
  const uint32_t code = emu.R(5);
  const bool listed = code == kLatchCodes[0] || code == kLatchCodes[1] || code == kLatchCodes[2];
  if (listed && Flag8(base, hook_flags::kPatchLatch) == 0) {
    SetFlag8(base, hook_flags::kPatchLatch, 1);
    SetFlag32(base, hook_flags::kSavedAddress, r29);
    emu.BusWrite32(kTransferWord, w + 1);
    return 8;
  }
  return int32_t(entry);
}

int32_t HookPatchedLoadBody(Emu& emu, uint32_t entry) {
  uint8_t* base = emu.base();
  if (Flag8(base, hook_flags::kPatchLatch) != 0 && emu.Bus32(kTransferWord) == 1) {
    emu.Set(29, Flag32(base, hook_flags::kSavedAddress));
    emu.BusWrite32(kDeviceReset, 0);
    for (uint32_t word : kDeviceCommands) emu.BusWrite32(kDevicePort, word);
  }
  emu.Set(4, emu.Bus32(emu.R(29)));
  return int32_t(entry);
}

// (s32 counter, amount, limit): counts down; a count that wrapped far past the limit restarts just
// under it and raises the wrap flag.
void WrapCountdown(PPCContext& ctx, uint8_t* base) {
  const uint32_t counter = uint32_t(ctx.r3), amount = uint32_t(ctx.r4);
  const int32_t limit = int32_t(ctx.r5);
  const int32_t old = int32_t(rex::Load32(base, counter));
  const uint32_t now = uint32_t(old) - amount;
  rex::Store32(base, counter, now);
  if (old < 0 || limit < 0) return;
  if (uint32_t(limit) > now) return;
  const float current = float(now);
  const float bound = float(uint32_t(limit)) * HookFloat(base, hook_floats::kWrapFactor);
  if (std::isnan(current) || std::isnan(bound)) return;
  if (current > bound) {
    rex::Store32(base, counter, uint32_t(limit - 1));
    SetFlag8(base, hook_flags::kWrapFlag, 1);
  }
}

void WrapCountClear(PPCContext&, uint8_t* base) { SetFlag32(base, hook_flags::kWrapCount, 0); }
void WrapFlagClear(PPCContext&, uint8_t* base) { SetFlag8(base, hook_flags::kWrapFlag, 0); }

constexpr uint32_t kFinalState = 28;
constexpr uint32_t kPublishOffset = 208;

// (emulated base, u32 value): counts a wrap, steps a value of 1-3 in the final scenes, and
// publishes the value's low byte.
void WrapStep(PPCContext& ctx, uint8_t* base) {
  const uint32_t record = uint32_t(ctx.r3), value = uint32_t(ctx.r4);
  Emu emu(ctx, base);
  uint32_t v = rex::Load32(base, value);
  if (v != 0 && Flag8(base, hook_flags::kWrapFlag) != 0) SetFlag32(base, hook_flags::kWrapCount, Flag32(base, hook_flags::kWrapCount) + 1);
  if (emu.Is(screens::addr::kScreenManagerSceneIsOne) || emu.Peek8(kCurrentStateByte) == kFinalState) {
    if (v >= 1 && v <= 3) rex::Store32(base, value, ++v);
  }
  emu.BusWrite8From(record + kPublishOffset, value + 3);
}

constexpr uint32_t kStatusWord = 0x501A8C;
constexpr std::array<uint32_t, 9> kAdjustStates = {3, 5, 7, 19, 20, 21, 22, 24, 28};
constexpr uint32_t kAdjustStatusLimit = 192;

// (shift, u32 value): removes the counted wraps in the racing states, then shifts right.
void WrapAdjust(PPCContext& ctx, uint8_t* base) {
  const uint32_t shift = uint32_t(ctx.r3) & 0xFF, value = uint32_t(ctx.r4);
  Emu emu(ctx, base);
  const uint32_t status = emu.Bus32(kStatusWord);
  const uint32_t state = emu.Peek8(kCurrentStateByte);
  uint32_t v = rex::Load32(base, value);
  const uint32_t wraps = Flag32(base, hook_flags::kWrapCount);
  bool racing = false;
  for (uint32_t s : kAdjustStates) racing = racing || s == state;
  if (racing && status <= kAdjustStatusLimit && v >= wraps) v -= wraps;
  rex::Store32(base, value, guest::ShiftRightLogical32(v, shift & 63));
}

void HookSharedFlagGet(PPCContext& ctx, uint8_t* base) { ctx.r3 = Flag8(base, hook_flags::kSharedFlag); }

RESOURCES_HOOK(addr::kHookPatchLatch, HookPatchLatch)
RESOURCES_HOOK(addr::kHookPatchedLoad, HookPatchedLoad)
RESOURCES_HOOK_ENTRY(addr::kHookPatchLatchEntry, HookPatchLatchEntry, addr::kHookPatchLatch, 4)
RESOURCES_HOOK_ENTRY(addr::kHookPatchedLoadEntry, HookPatchedLoadEntry, addr::kHookPatchedLoad, 4)
REX_GUEST_FUNCTION(addr::kWrapCountdown, WrapCountdown)
REX_GUEST_FUNCTION(addr::kWrapCountClear, WrapCountClear)
REX_GUEST_FUNCTION(addr::kWrapFlagClear, WrapFlagClear)
REX_GUEST_FUNCTION(addr::kWrapStep, WrapStep)
REX_GUEST_FUNCTION(addr::kWrapAdjust, WrapAdjust)
REX_GUEST_FUNCTION(addr::kHookSharedFlagGet, HookSharedFlagGet)

}  // namespace
}  // namespace game::resources::hooks
