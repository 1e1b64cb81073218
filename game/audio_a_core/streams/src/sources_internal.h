#pragma once
// Field access of the stream sources, shared by their control operations and their service step.
#include "game/audio_a_core/stream_records.h"
#include "rex/guest_access.h"

namespace game::audio_a_core::streams {

inline uint8_t Byte(const uint8_t* base, uint32_t s, uint32_t f) { return rex::Load8(base, s + f); }
inline void SetByte(uint8_t* base, uint32_t s, uint32_t f, uint8_t v) { rex::Store8(base, s + f, v); }
inline int8_t State(const uint8_t* base, uint32_t s) { return int8_t(rex::Load8(base, s + source::kState)); }
inline void SetState(uint8_t* base, uint32_t s, int8_t v) { rex::Store8(base, s + source::kState, uint8_t(v)); }
inline int32_t Word(const uint8_t* base, uint32_t s, uint32_t f) { return int32_t(rex::Load32(base, s + f)); }
inline void SetWord(uint8_t* base, uint32_t s, uint32_t f, int32_t v) { rex::Store32(base, s + f, uint32_t(v)); }
inline int64_t ByteSize(const uint8_t* base, uint32_t s) { return int64_t(rex::Load64(base, s + source::kByteSize)); }
inline void SetByteSize(uint8_t* base, uint32_t s, int64_t v) { rex::Store64(base, s + source::kByteSize, uint64_t(v)); }
inline void EmptyRegion(uint8_t* base, uint32_t s) {
  rex::Store32(base, s + source::kRegion + region::kPointer, 0);
  rex::Store32(base, s + source::kRegion + region::kLength, 0);
}
// Sectors of a byte size, (bytes + 2047) / 2048 truncated toward zero, as s32.
inline int32_t SectorsOf(int64_t bytes) { return int32_t((bytes + (kStreamSectorBytes - 1)) / int64_t(kStreamSectorBytes)); }

}  // namespace game::audio_a_core::streams
