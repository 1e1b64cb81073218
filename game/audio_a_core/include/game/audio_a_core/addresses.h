#pragma once
// Guest addresses of audio library A's interface and core (subsystem 26) that other subsystems
// call. No image address fixes them: they take the subsystem's window (0x8F1A0000). Its routines
// are not built yet; stand-ins hold their places in the table.

#include <cstdint>

namespace game::audio_a_core::addr {

constexpr uint32_t kWindow = 0x8F1A0000;

// The calls of the sound layer's output start-up and shutdown.
constexpr uint32_t kSndAFileModuleInit = kWindow + 0x00;    // (configuration or 0)
constexpr uint32_t kSndAFileModuleFinish = kWindow + 0x04;
constexpr uint32_t kSndAOutputInit = kWindow + 0x08;        // (engine, output voice) -> 0 or -1
constexpr uint32_t kSndAOutputFinish = kWindow + 0x0C;
constexpr uint32_t kSndAStartThreads = kWindow + 0x10;      // (mode, configuration) -> 1 or 0
constexpr uint32_t kSndAStopThreads = kWindow + 0x14;       // -> 1 or 0
constexpr uint32_t kSndASetAllocCallback = kWindow + 0x18;  // (function, user word)
constexpr uint32_t kSndASetFreeCallback = kWindow + 0x1C;   // (function, user word)

}  // namespace game::audio_a_core::addr
