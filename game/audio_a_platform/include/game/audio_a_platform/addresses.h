#pragma once
// Guest addresses of audio library A's platform layer and sound-file readers (subsystem 27) that
// other subsystems and the host's hooks call. Its routines are not built yet; stand-ins hold their
// places in the table.

#include <cstdint>

namespace game::audio_a_platform::addr {

// The platform layer's one-time start-up.
constexpr uint32_t kSndAPlatformInitOnce = 0x8248EB18;

}  // namespace game::audio_a_platform::addr
