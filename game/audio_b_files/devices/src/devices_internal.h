#pragma once
// Helpers the device bodies share: argument words and the base services' notifier, reached by
// address.

#include <cstdint>
#include <initializer_list>

#include "game/audio_b_base/addresses.h"
#include "game/audio_b_base/layouts.h"
#include "game/audio_b_files/addresses.h"
#include "game/audio_b_files/layouts.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"
#include "rex/ppc_context.h"

namespace game::audio_b_files::internal {

inline int64_t S64(uint64_t r) { return int64_t(r); }
inline uint64_t Signed(int64_t v) { return uint64_t(v); }

constexpr uint32_t kLevelError = 0, kLevelWarning = 1;
constexpr uint64_t kFailed = uint64_t(int64_t(-1));

}  // namespace game::audio_b_files::internal
