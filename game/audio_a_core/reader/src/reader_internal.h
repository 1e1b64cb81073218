#pragma once
// Field access the reader group's translation units share.
#include <cstdint>

#include "game/audio_a_core/addresses.h"
#include "game/audio_a_core/sound_records.h"
#include "game/audio_a_core/stream_records.h"
#include "game/audio_a_platform/addresses.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"
#include "rex/guest_range.h"

namespace game::audio_a_core::reader {

inline void SetS32(uint8_t* base, uint32_t a, int32_t v) { rex::Store32(base, a, uint32_t(v)); }
inline int16_t S16(const uint8_t* base, uint32_t a) { return int16_t(rex::Load16(base, a)); }
inline uint32_t InfoOf(const uint8_t* base, uint32_t reader) {
  return reader != 0 ? rex::Load32(base, reader + stream_reader::kInfo) : 0;
}
// WAVE data whose decoder pair A reads 1 plays on past its length.
inline bool PlaysOn(const uint8_t* base, uint32_t info) {
  return S16(base, info + sound_info::kFormatCode) == sound_info::kFormatWave && rex::Load32(base, info + sound_info::kPairA) == 1;
}

}  // namespace game::audio_a_core::reader
