#pragma once
// The reverb's line lengths: a length of 6 or more is stepped up until no odd number from 3 (from 5
// after the first step) up to about half of it divides it.
#include <cstdint>

namespace game::audio_b_modules::output {
uint32_t AdjustedLength(uint32_t n);
}  // namespace game::audio_b_modules::output
