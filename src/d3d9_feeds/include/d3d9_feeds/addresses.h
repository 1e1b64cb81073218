#pragma once
// Guest addresses the behaviour patches of this module stand at or compare with, beyond the
// platform's routines (guest/imports.h) and the census's game routines (corvane_debug/addresses.h).

#include <cstdint>

namespace d3d9_feeds::addr {

// The two calls inside the shader compiler whose register-save result the patch clears: the return
// addresses the save routine sees in its link register.
constexpr uint32_t kCompilerSetjmpReturnA = 0x822F9484u;
constexpr uint32_t kCompilerSetjmpReturnB = 0x822F9304u;

// Game routines, named here until their subsystems' address headers exist: the application's boot
// graphics initialisation, and audio library B's allocator release with the one-branch routine that
// leads to it.
constexpr uint32_t kBootGraphicsInit = 0x82176F48u;
constexpr uint32_t kSndBAllocatorFreeBranch = 0x824C8D80u;
constexpr uint32_t kSndBAllocatorFree = 0x824C78D0u;

}  // namespace d3d9_feeds::addr
