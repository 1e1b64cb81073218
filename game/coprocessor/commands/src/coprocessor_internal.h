#pragma once
// Access to the coprocessor's state block shared by its routines: fields, the 16-bit cursors, the
// data RAM, the parameter FIFO and the output ring.
//
// Every data RAM index is taken modulo its 1,024 words, so no cursor or offset reaches past it.

#include <bit>
#include <cstdint>

#include "game/coprocessor/addresses.h"
#include "game/coprocessor/state_layout.h"
#include "rex/dispatcher.h"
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

// The coprocessor's rounding of a stored result: a denormal becomes +0.0; zeros keep their sign.
inline float Fl(float v) {
  const uint32_t bits = std::bit_cast<uint32_t>(v);
  return (bits & 0x7F800000u) == 0 && (bits & 0x007FFFFFu) != 0 ? 0.0f : v;
}

// One step of the arithmetic unit: the operands pass through scratch0 and scratch1, a product lands
// in scratch3 and a sum or difference in scratch2, each rounded to single and flushed as stored.
inline void UnitOperands(uint8_t* base, float a, float b) {
  rex::StoreF32(base, S(state::kScratch0), a);
  rex::StoreF32(base, S(state::kScratch1), b);
}
inline float UnitResult(uint8_t* base, uint32_t field, float v) {
  const float r = Fl(v);
  rex::StoreF32(base, S(field), r);
  return r;
}
inline float UnitProduct(uint8_t* base, float a, float b) {
  UnitOperands(base, a, b);
  return UnitResult(base, state::kScratch3, a * b);
}
inline float UnitSum(uint8_t* base, float a, float b) {
  UnitOperands(base, a, b);
  return UnitResult(base, state::kScratch2, a + b);
}
inline float UnitDifference(uint8_t* base, float a, float b) {
  UnitOperands(base, a, b);
  return UnitResult(base, state::kScratch2, a - b);
}

// The zero test: v counts as zero when fl(+0.0 + v), the +0.0 taken from data word 3, has no bit
// set (+0.0, -0.0 and every denormal).
inline bool CountsAsZero(uint8_t* base, float v) {
  return std::bit_cast<uint32_t>(UnitSum(base, DataF(base, data::kFloatZero), v)) == 0;
}

// Word w of the 2 MB data block at guest `block`; words past the block, or of a block never
// allocated, read 0.
inline uint32_t BlockWord(const uint8_t* base, uint32_t block, uint32_t w) {
  return block != 0 && w < kBlockWords ? rex::Load32(base, block + 4 * w) : 0;
}

// Stores shared-memory word w (one of the few the commands post to).
inline void SetSharedWord(uint8_t* base, uint32_t w, uint32_t v) {
  rex::Store32(base, rex::Load32(base, S(state::kSharedMemBase)) + 4 * w, v);
}

// Calls a routine that takes floats in f1-f3 and answers in f1.
inline float CallFloat(PPCContext& ctx, uint8_t* base, uint32_t address, float f1, float f2 = 0, float f3 = 0) {
  ctx.f1 = f1;
  ctx.f2 = f2;
  ctx.f3 = f3;
  rex::CallGuest(ctx, base, address);
  return float(ctx.f1);
}

// The 16-bit angle of the vector (x, y), sign-extended.
inline uint32_t Angle16(PPCContext& ctx, uint8_t* base, float x, float y) {
  ctx.f1 = x;
  ctx.f2 = y;
  return uint32_t(rex::CallGuest(ctx, base, addr::kVectorAngle16));
}

}  // namespace game::coprocessor
