// Hooks that only set or copy emulated registers, skip or return, and the hooks that put
// single-precision values into registers (each step rounded to single precision).
#include <algorithm>

#include "game/bridges/addresses.h"
#include "game/emu_hooks/addresses.h"
#include "game/screens/addresses.h"
#include "game/resources/hook_context.h"

namespace game::resources::hooks {
namespace {

// ---- Register family ----

int32_t HookSetR8OneBody(Emu& emu, uint32_t) {
  // As in the other bodies, the result is the distance in bytes from the hook to where the
  // emulated program goes on: 4 here, 8 in the variants with Skip in their names.
  emu.Set(8, 1);
  return 4;
}
int32_t HookSetR3OneSkipBody(Emu& emu, uint32_t) {
  emu.Set(3, 1);
  return 8;
}
int32_t HookClearR4SkipBody(Emu& emu, uint32_t) {
  emu.Set(4, 0);
  return 8;
}
int32_t HookSetR3Const1651Body(Emu& emu, uint32_t) {
  emu.Set(3, 1651);
  return 4;
}
int32_t HookSetR3OneBody(Emu& emu, uint32_t) {
  emu.Set(3, 1);
  return 4;
}
int32_t HookClearR7Body(Emu& emu, uint32_t) {
  emu.Set(7, 0);
  return 4;
}
int32_t HookSetR4OneBody(Emu& emu, uint32_t) {
  emu.Set(4, 1);
  return 4;
}
int32_t HookCopyR16ToR4Body(Emu& emu, uint32_t) {
  emu.Set(4, emu.R(16));
  return 4;
}
int32_t HookCopyR16ToR3Body(Emu& emu, uint32_t) {
  emu.Set(3, emu.R(16));
  return 4;
}
constexpr uint32_t kIoAddress = 0x01D00106;
int32_t HookSetR16IoAddressBody(Emu& emu, uint32_t) {
  emu.Set(16, kIoAddress);
  return 8;
}
// A difference of 0 becomes 1.
int32_t HookDiffR3R12Body(Emu& emu, uint32_t) {
  // Keeps R11 from ever being 0. The subtraction wraps: 5 and 5 give 1, 3 and 5 give 0xFFFFFFFE
  // (-2).
  const uint32_t d = emu.R(3) - emu.R(12);
  emu.Set(11, d == 0 ? 1 : d);
  return 4;
}
int32_t HookSetR3Const896Body(Emu& emu, uint32_t) {
  emu.Set(3, 896);
  return 4;
}
// No register or memory is touched; the distance is the whole effect.
int32_t HookSkip8Body(Emu&, uint32_t) { return 8; }
int32_t HookSkip20Body(Emu&, uint32_t) { return 20; }
int32_t HookSettingsCallBody(Emu& emu, uint32_t) {
  // R3 is set before the call, so the settings routine runs with R3 already 1.
  emu.Set(3, 1);
  emu.Call(machine::addr::kSettingsCallOptions);
  return 4;
}
int32_t HookReturnBody(Emu& emu, uint32_t) {
  // The emulated return itself decides where the program goes on, so the count adds nothing.
  emu.Return();
  return 0;
}
int32_t HookSceneCopyR16Body(Emu& emu, uint32_t) {
  // Outside scene one the rest of the emulated procedure is left out: it returns at once and R10
  // keeps its value.
  if (emu.Is(screens::addr::kScreenManagerSceneIsOne)) {
    emu.Set(10, emu.R(16));
    return 4;
  }
  emu.Return();
  return 0;
}

// ---- Float family ----

constexpr uint32_t kScaledTableBias = 0xA014D3;

// Reads a register's bits as a float without converting the number: 0x3F800000 is 1.0.
float WordAsFloat(uint32_t w) { return std::bit_cast<float>(w); }

int32_t HookScaledTableR3Body(Emu& emu, uint32_t) {
  // The bias counts words, not bytes, so it is added before the multiplication by 4: R17 = 0 reads
  // 0x280534C and R17 = 2 reads 0x2805354.
  const uint32_t w = emu.Bus32((emu.R(17) + kScaledTableBias) * 4);
  emu.SetF(3, WordAsFloat(w) * HookFloat(emu.base(), hook_floats::kScale));
  return 8;
}
int32_t HookScaledTableR16Body(Emu& emu, uint32_t) {
  const uint32_t w = emu.Bus32((emu.R(16) + kScaledTableBias) * 4);
  // R16 is both index and destination, so the index is gone afterwards; the R3 variant leaves its
  // index in R17.
  emu.SetF(16, WordAsFloat(w) * HookFloat(emu.base(), hook_floats::kScale));
  return 8;
}
int32_t HookOffsetPositionBody(Emu& emu, uint32_t) {
  uint8_t* base = emu.base();
  // The mode flag picks the offset for R3 only; the subtraction on R4 and the constant in R5 are
  // the same in both modes.
  const float offset = HookFloat(base, emu.Is(emu_hooks::addr::kModeFlagA) ? hook_floats::kOffsetB : hook_floats::kOffsetA);
  emu.SetF(3, WordAsFloat(emu.R(3)) + offset);
  emu.SetF(4, WordAsFloat(emu.R(4)) - HookFloat(base, hook_floats::kOffsetY));
  emu.SetF(5, HookFloat(base, hook_floats::kDepth));
  return 4;
}
int32_t HookSetR4FloatABody(Emu& emu, uint32_t) {
  emu.SetF(4, HookFloat(emu.base(), hook_floats::kR4A));
  return 8;
}
int32_t HookSetR4FloatByModeBody(Emu& emu, uint32_t) {
  // There are three values by mode, so anything above 2 uses the last one: mode 5 becomes 2 and
  // reads offset 24 + 8 = 32. Without the limit a larger mode would read the constants that
  // follow.
  const uint32_t mode = std::min<uint32_t>(emu.Call(bridges::addr::kEmuReadMode501460), 2);
  emu.SetF(4, HookFloat(emu.base(), hook_floats::kByMode + 4 * mode));
  return 4;
}
int32_t HookSetR3FloatByFlagBody(Emu& emu, uint32_t) {
  // The flag is asked anew on each run, so a mode change takes effect the next time the hook is
  // reached.
  emu.SetF(3, HookFloat(emu.base(), emu.Is(emu_hooks::addr::kModeFlagA) ? hook_floats::kR3B : hook_floats::kR3A));
  return 8;
}
int32_t HookSetR4FloatBBody(Emu& emu, uint32_t) {
  emu.SetF(4, HookFloat(emu.base(), hook_floats::kR4B));
  return 8;
}
int32_t HookSetR6FloatBody(Emu& emu, uint32_t) {
  emu.SetF(6, HookFloat(emu.base(), hook_floats::kR6));
  return 8;
}
// Single-precision bit patterns of 4.5 and -4.5, stored with Set because they are already in
// register form.
constexpr uint32_t kPlusFourAndHalf = 0x40900000, kMinusFourAndHalf = 0xC0900000;
int32_t HookLoadR4SignR3Body(Emu& emu, uint32_t) {
  emu.Set(4, emu.Bus32(emu.R(6) + 4));
  // The sign follows R14: any nonzero value gives 4.5, zero gives -4.5. The old content of R3
  // plays no part.
  emu.Set(3, emu.R(14) != 0 ? kPlusFourAndHalf : kMinusFourAndHalf);
  return 4;
}

RESOURCES_HOOK(addr::kHookSetR8One, HookSetR8One)
RESOURCES_HOOK(addr::kHookSetR3OneSkip, HookSetR3OneSkip)
RESOURCES_HOOK(addr::kHookClearR4Skip, HookClearR4Skip)
RESOURCES_HOOK(addr::kHookSetR3Const1651, HookSetR3Const1651)
RESOURCES_HOOK(addr::kHookSetR3One, HookSetR3One)
RESOURCES_HOOK(addr::kHookClearR7, HookClearR7)
RESOURCES_HOOK(addr::kHookSetR4One, HookSetR4One)
RESOURCES_HOOK(addr::kHookCopyR16ToR4, HookCopyR16ToR4)
RESOURCES_HOOK(addr::kHookCopyR16ToR3, HookCopyR16ToR3)
RESOURCES_HOOK(addr::kHookSetR16IoAddress, HookSetR16IoAddress)
RESOURCES_HOOK(addr::kHookDiffR3R12, HookDiffR3R12)
RESOURCES_HOOK(addr::kHookSetR3Const896, HookSetR3Const896)
RESOURCES_HOOK(addr::kHookSkip8, HookSkip8)
RESOURCES_HOOK(addr::kHookSkip20, HookSkip20)
RESOURCES_HOOK(addr::kHookSettingsCall, HookSettingsCall)
RESOURCES_HOOK(addr::kHookReturn, HookReturn)
RESOURCES_HOOK(addr::kHookSceneCopyR16, HookSceneCopyR16)
RESOURCES_HOOK(addr::kHookScaledTableR3, HookScaledTableR3)
RESOURCES_HOOK(addr::kHookScaledTableR16, HookScaledTableR16)
RESOURCES_HOOK(addr::kHookOffsetPosition, HookOffsetPosition)
RESOURCES_HOOK(addr::kHookSetR4FloatA, HookSetR4FloatA)
RESOURCES_HOOK(addr::kHookSetR4FloatByMode, HookSetR4FloatByMode)
RESOURCES_HOOK(addr::kHookSetR3FloatByFlag, HookSetR3FloatByFlag)
RESOURCES_HOOK(addr::kHookSetR4FloatB, HookSetR4FloatB)
RESOURCES_HOOK(addr::kHookSetR6Float, HookSetR6Float)
RESOURCES_HOOK(addr::kHookLoadR4SignR3, HookLoadR4SignR3)

}  // namespace
}  // namespace game::resources::hooks
