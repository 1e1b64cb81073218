#pragma once
// Small helpers the file layer's service bodies share: argument words and the base services'
// notifier, reached by address.

#include <cstdint>

#include "game/audio_b_base/addresses.h"
#include "game/audio_b_base/layouts.h"
#include "game/audio_b_files/addresses.h"
#include "game/audio_b_files/layouts.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"
#include "rex/ppc_context.h"

namespace game::audio_b_files::internal {

inline int32_t S(uint64_t r) { return int32_t(uint32_t(r)); }

}  // namespace game::audio_b_files::internal
