#pragma once
// Access to the coprocessor's state block shared by its routines: fields, the 16-bit cursors, the
// data RAM, the parameter FIFO and the output ring.
//
// Every data RAM index is taken modulo its 1,024 words, so no cursor or offset reaches past it.

#include <bit>
#include <cstdint>

#include "game/coprocessor/addresses.h"
#include "game/coprocessor/state_layout.h"
#include "rex/guest_access.h"

namespace game::coprocessor {

constexpr uint32_t S(uint32_t field) { return addr::kCoproState + field; }

inline int32_t LoadS32(const uint8_t* base, uint32_t field) { return int32_t(rex::Load32(base, S(field))); }
inline void StoreS32(uint8_t* base, uint32_t field, int32_t v) { rex::Store32(base, S(field), uint32_t(v)); }

inline uint16_t Cursor(const uint8_t* base, uint32_t field) { return rex::Load16(base, S(field)); }
inline void SetCursor(uint8_t* base, uint32_t field, uint32_t v) { rex::Store16(base, S(field), uint16_t(v)); }

// Data word n and matrix word m (data word 512 + m), both modulo the data RAM.
constexpr uint32_t DataAddress(uint32_t n) { return S(state::kDataRam) + 4 * (n & (data::kWords - 1)); }
constexpr uint32_t MatrixAddress(uint32_t m) { return DataAddress(data::kMatrixWord0 + m); }

inline uint32_t Data(const uint8_t* base, uint32_t n) { return rex::Load32(base, DataAddress(n)); }
inline void SetData(uint8_t* base, uint32_t n, uint32_t v) { rex::Store32(base, DataAddress(n), v); }
inline float DataF(const uint8_t* base, uint32_t n) { return rex::LoadF32(base, DataAddress(n)); }
inline void SetDataF(uint8_t* base, uint32_t n, float v) { rex::StoreF32(base, DataAddress(n), v); }
inline uint32_t Matrix(const uint8_t* base, uint32_t m) { return rex::Load32(base, MatrixAddress(m)); }
inline void SetMatrix(uint8_t* base, uint32_t m, uint32_t v) { rex::Store32(base, MatrixAddress(m), v); }

// The current matrix's first matrix word (the low 16 bits of data word 7).
inline uint32_t CurrentMatrix(const uint8_t* base) { return Data(base, data::kCurrentMatrix) & 0xFFFF; }

// Pops the oldest parameter word without looking at the count, as the handlers do.
inline uint32_t PopWord(uint8_t* base) {
  const uint32_t start = uint32_t(LoadS32(base, state::kFifoStart));
  const uint32_t word = rex::Load32(base, S(state::kParamFifo) + 4 * (start % state::kRingWords));
  StoreS32(base, state::kFifoStart, int32_t((start + 1) % state::kRingWords));
  StoreS32(base, state::kFifoCount, LoadS32(base, state::kFifoCount) - 1);
  return word;
}
inline float PopFloat(uint8_t* base) { return std::bit_cast<float>(PopWord(base)); }

inline void PushWord(uint8_t* base, uint32_t word) {
  const uint32_t start = uint32_t(LoadS32(base, state::kOutStart));
  const int32_t count = LoadS32(base, state::kOutCount);
  rex::Store32(base, S(state::kOutRing) + 4 * ((start + uint32_t(count)) % state::kRingWords), word);
  StoreS32(base, state::kOutCount, count + 1);
}
inline void PushFloat(uint8_t* base, float v) { PushWord(base, std::bit_cast<uint32_t>(v)); }

}  // namespace game::coprocessor
