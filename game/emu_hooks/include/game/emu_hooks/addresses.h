#pragma once
// Guest addresses of the emulated-program hooks and the mode state (subsystem 12) that other
// subsystems call.

#include <cstdint>

namespace game::emu_hooks::addr {

// No image address fixes these routines; they take the subsystem's window of the table.
constexpr uint32_t kWindow = 0x8F0C0000;
constexpr uint32_t kGetMode = kWindow + 0x000;    // -> the mode word (0-6)
constexpr uint32_t kModeFlagC = kWindow + 0x004;  // -> the mode block's third flag byte

constexpr uint32_t kModeIsZero = kWindow + 0x008;  // -> 1 when the mode word is 0

// (hook slot) -> the bytes the emulated instruction pointer advances; called by the CPU's hook
// instruction.
constexpr uint32_t kRunNativeHook = kWindow + 0x00C;

constexpr uint32_t kModeFlagA = kWindow + 0x010;          // -> the mode block's first flag byte
constexpr uint32_t kModeFourParamByte2 = kWindow + 0x014; // -> parameter byte 2 in mode 4, else 0
constexpr uint32_t kInstallHooks = kWindow + 0x018;       // patches the hook words into program memory

}  // namespace game::emu_hooks::addr
