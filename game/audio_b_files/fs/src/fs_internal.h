#pragma once
// Helpers the file system's bodies share: argument words, the notifier and the configuration.

#include <array>
#include <cstdint>

#include "game/audio_b_base/addresses.h"
#include "game/audio_b_base/layouts.h"
#include "game/audio_b_files/addresses.h"
#include "game/audio_b_files/layouts.h"
#include "game/sound_b_engine/addresses.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"
#include "rex/ppc_context.h"

namespace game::audio_b_files::internal {

inline int32_t S(uint64_t r) { return int32_t(uint32_t(r)); }
inline uint64_t Signed(int64_t v) { return uint64_t(v); }

constexpr uint32_t kLevelError = 0, kLevelWarning = 1;

// The nine configuration words, or the defaults for a null configuration.
using FsConfig = std::array<int32_t, 9>;
inline FsConfig LoadConfig(const uint8_t* base, uint32_t config) {
  FsConfig c;
  for (uint32_t i = 0; i < 9; ++i) c[i] = config == 0 ? fs_config::kDefaults[i] : int32_t(rex::Load32(base, config + 4 * i));
  return c;
}
inline int32_t Field(const FsConfig& c, uint32_t offset) { return c[offset / 4]; }

}  // namespace game::audio_b_files::internal
