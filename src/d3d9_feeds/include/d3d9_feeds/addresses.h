#pragma once
// Guest addresses the behaviour patches of this module stand at or compare with, beyond the
// platform's routines (guest/imports.h) and the census's game routines (corvane_debug/addresses.h).

#include <cstdint>

#include "game/audio_b_base/addresses.h"
#include "game/shell/addresses.h"

namespace d3d9_feeds::addr {

// The two calls inside the shader compiler whose register-save result the patch clears: the return
// addresses the save routine sees in its link register.
constexpr uint32_t kCompilerSetjmpReturnA = 0x822F9484u;
constexpr uint32_t kCompilerSetjmpReturnB = 0x822F9304u;

// Audio library B's one-branch routine that leads to its allocator release; the patch stands here.
constexpr uint32_t kSndBAllocatorFreeBranch = ::game::audio_b_base::addr::kSndBUtfFreeCallback;

// Game routines the patches call or stand at, by their owners' names.
using ::game::audio_b_base::addr::kSndBAllocatorFree;
using ::game::shell::addr::kBootGraphicsInit;

}  // namespace d3d9_feeds::addr
