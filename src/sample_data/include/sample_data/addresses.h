#pragma once
// Where the sample image puts what it points at: its texts and the emulated program's hook list have
// no image address of their own, so they lie in a block of the game's data window that nothing else
// uses (no image address fixes it).

#include <cstdint>

namespace sample_data::addr {
constexpr uint32_t kImageTexts = 0x7EF00000u;
constexpr uint32_t kImageTextsSize = 0x00100000u;
}  // namespace sample_data::addr
