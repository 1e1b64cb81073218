#pragma once
// Four-lane single-precision vectors of library B's kernels: 16 bytes of guest memory in address
// order, accessed as aligned groups (the low four address bits are ignored, as the vector unit does).

#include <bit>
#include <cstdint>
#include <cstring>

#include "rex/guest_access.h"
#include "rex/ppc_context.h"

namespace game::sound_b_processing {

// The sign bit and the exponent field of a single.
constexpr uint32_t kSignBit = 0x80000000u;
constexpr uint32_t kExponentBits = 0x7F800000u;

struct Vec4 {
  float lane[4];
};

inline uint32_t VectorAddress(uint32_t address) { return address & ~15u; }

// An aligned group never straddles the high window's start, so one translation serves all four lanes.
inline Vec4 LoadVec(const uint8_t* base, uint32_t address) {
  const uint8_t* p = rex::HostPtr(base, VectorAddress(address));
  return {{std::bit_cast<float>(rex::LoadBE32(p)), std::bit_cast<float>(rex::LoadBE32(p + 4)),
           std::bit_cast<float>(rex::LoadBE32(p + 8)), std::bit_cast<float>(rex::LoadBE32(p + 12))}};
}

inline void StoreVec(uint8_t* base, uint32_t address, const Vec4& v) {
  uint8_t* p = rex::HostPtr(base, VectorAddress(address));
  for (uint32_t i = 0; i < 4; ++i) rex::StoreBE32(p + 4 * i, std::bit_cast<uint32_t>(v.lane[i]));
}

inline Vec4 FromRegister(const PPCVectorRegister& r) {
  return {{std::bit_cast<float>(r.u32[0]), std::bit_cast<float>(r.u32[1]), std::bit_cast<float>(r.u32[2]),
           std::bit_cast<float>(r.u32[3])}};
}

// Whole: the callee reads the register as one 16-byte vector, which a store of four separate lanes
// would keep waiting.
inline PPCVectorRegister ToRegister(const Vec4& v) {
  return std::bit_cast<PPCVectorRegister>(v);
}

inline Vec4 Splat(float x) { return {{x, x, x, x}}; }

// Four lanes in host registers for the hot kernels (the compiler's vector extension: each lane
// operation is the plain single-precision one).
using U32x4 = uint32_t __attribute__((vector_size(16)));
using F32x4 = float __attribute__((vector_size(16)));

using U8x16 = uint8_t __attribute__((vector_size(16)));

inline U32x4 ByteSwap(U32x4 x) {
  const U8x16 bytes = std::bit_cast<U8x16>(x);
#if defined(__clang__)
  return std::bit_cast<U32x4>(__builtin_shufflevector(bytes, bytes, 3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12));
#else
  const U8x16 order = {3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12};
  return std::bit_cast<U32x4>(__builtin_shuffle(bytes, order));
#endif
}
// Big-endian lanes at a host pointer (no alignment needed).
inline U32x4 LoadLanes(const uint8_t* p) {
  U32x4 v;
  std::memcpy(&v, p, 16);
  return ByteSwap(v);
}
inline void StoreLanes(uint8_t* p, U32x4 v) {
  v = ByteSwap(v);
  std::memcpy(p, &v, 16);
}
inline F32x4 AsFloats(U32x4 v) { return std::bit_cast<F32x4>(v); }
inline U32x4 AsBits(F32x4 v) { return std::bit_cast<U32x4>(v); }
// The vector unit's flush mode: a subnormal lane becomes a zero of its sign.
inline U32x4 FlushLanes(U32x4 x) {
  const U32x4 normal = reinterpret_cast<U32x4>((x & kExponentBits) != 0);
  return x & (normal | kSignBit);
}

// Lane by lane, each result rounded to single precision.
inline Vec4 Mul(const Vec4& a, const Vec4& b) {
  return {{a.lane[0] * b.lane[0], a.lane[1] * b.lane[1], a.lane[2] * b.lane[2], a.lane[3] * b.lane[3]}};
}
inline Vec4 Add(const Vec4& a, const Vec4& b) {
  return {{a.lane[0] + b.lane[0], a.lane[1] + b.lane[1], a.lane[2] + b.lane[2], a.lane[3] + b.lane[3]}};
}

// Flips the sign bit of every lane (zeros and NaNs included).
inline Vec4 Negate(const Vec4& a) {
  Vec4 r;
  for (uint32_t i = 0; i < 4; ++i) r.lane[i] = std::bit_cast<float>(std::bit_cast<uint32_t>(a.lane[i]) ^ kSignBit);
  return r;
}

}  // namespace game::sound_b_processing
