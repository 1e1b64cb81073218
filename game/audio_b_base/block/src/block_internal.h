#pragma once
// Small helpers the block-audio decoder's bodies share: words of its records and the optional out words
// of its operations.

#include <cstdint>

#include "game/audio_b_base/block_layouts.h"
#include "rex/guest_access.h"

namespace game::audio_b_base::block::internal {

inline uint32_t Get(const uint8_t* base, uint32_t record, uint32_t offset) { return rex::Load32(base, record + offset); }
inline void Set(uint8_t* base, uint32_t record, uint32_t offset, uint32_t v) { rex::Store32(base, record + offset, v); }
// Stores into an out word the caller may have left null.
inline void SetOut(uint8_t* base, uint32_t out, uint32_t v) {
  if (out != 0) rex::Store32(base, out, v);
}
// Whether the decoder has accepted a header.
inline bool SetUpDone(const uint8_t* base, uint32_t d) { return int32_t(Get(base, d, decoder::kHeaderSize)) > 0; }

}  // namespace game::audio_b_base::block::internal
