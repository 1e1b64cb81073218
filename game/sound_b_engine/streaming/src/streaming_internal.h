#pragma once
// What the streaming routines share: the block lists (singly linked through the blocks' first word),
// the notifier calls and the float-to-integer conversions of the console.

#include <cmath>
#include <cstdint>

#include "game/audio_b_base/addresses.h"
#include "game/sound_b_engine/addresses.h"
#include "game/sound_b_engine/streaming_layouts.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"

namespace game::sound_b_engine::streaming {

inline uint32_t L(const uint8_t* base, uint32_t a) { return rex::Load32(base, a); }
inline void S(uint8_t* base, uint32_t a, uint32_t v) { rex::Store32(base, a, v); }
inline int64_t L64(const uint8_t* base, uint32_t a) { return int64_t(rex::Load64(base, a)); }
inline void S64(uint8_t* base, uint32_t a, int64_t v) { rex::Store64(base, a, uint64_t(v)); }

// Sum of the blocks' data sizes (each a signed 32-bit number) and the number of blocks of a list.
inline int64_t ListBytes(const uint8_t* base, uint32_t first) {
  int64_t n = 0;
  for (uint32_t b = first; b != 0; b = L(base, b + data_block::kNext)) n += int32_t(L(base, b + data_block::kDataSize));
  return n;
}
inline uint32_t ListCount(const uint8_t* base, uint32_t first) {
  uint32_t n = 0;
  for (uint32_t b = first; b != 0; b = L(base, b + data_block::kNext)) ++n;
  return n;
}
// Appends a list (or one block) at the end of the list whose first block is held at `head`.
inline void ListAppend(uint8_t* base, uint32_t head, uint32_t block) {
  uint32_t at = head;
  while (L(base, at) != 0) at = L(base, at) + data_block::kNext;
  S(base, at, block);
}
// Unlinks the first block of the list held at `head` (its link cleared); 0 when the list is empty.
inline uint32_t ListTakeFirst(uint8_t* base, uint32_t head) {
  const uint32_t b = L(base, head);
  if (b != 0) {
    S(base, head, L(base, b + data_block::kNext));
    S(base, b + data_block::kNext, 0);
  }
  return b;
}

// A guest function answering a single in f1.
inline float CallF(PPCContext& ctx, uint8_t* base, uint32_t address, std::initializer_list<uint64_t> args) {
  rex::CallGuest(ctx, base, address, args);
  return float(ctx.f1);
}

// The console's truncating conversions: beyond the range they saturate, NaN gives the most negative.
inline int32_t TruncI32(float v) {
  if (std::isnan(v) || v < -2147483648.0f) return INT32_MIN;
  if (v >= 2147483648.0f) return INT32_MAX;
  return int32_t(v);
}
inline int64_t TruncI64(float v) {
  if (std::isnan(v) || v < -9223372036854775808.0f) return INT64_MIN;
  if (v >= 9223372036854775808.0f) return INT64_MAX;
  return int64_t(v);
}

}  // namespace game::sound_b_engine::streaming
