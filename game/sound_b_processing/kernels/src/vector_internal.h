#pragma once
// Four-lane single-precision vectors of library B's kernels: 16 bytes of guest memory in address
// order, accessed as aligned groups (the low four address bits are ignored, as the vector unit does).

#include <bit>
#include <cstdint>

#include "rex/guest_access.h"
#include "rex/ppc_context.h"

namespace game::sound_b_processing {

struct Vec4 {
  float lane[4];
};

inline uint32_t VectorAddress(uint32_t address) { return address & ~15u; }

inline Vec4 LoadVec(const uint8_t* base, uint32_t address) {
  const uint32_t a = VectorAddress(address);
  return {{rex::LoadF32(base, a), rex::LoadF32(base, a + 4), rex::LoadF32(base, a + 8), rex::LoadF32(base, a + 12)}};
}

inline void StoreVec(uint8_t* base, uint32_t address, const Vec4& v) {
  const uint32_t a = VectorAddress(address);
  for (uint32_t i = 0; i < 4; ++i) rex::StoreF32(base, a + 4 * i, v.lane[i]);
}

inline Vec4 FromRegister(const PPCVectorRegister& r) {
  return {{std::bit_cast<float>(r.u32[0]), std::bit_cast<float>(r.u32[1]), std::bit_cast<float>(r.u32[2]),
           std::bit_cast<float>(r.u32[3])}};
}

inline PPCVectorRegister ToRegister(const Vec4& v) {
  PPCVectorRegister r;
  for (uint32_t i = 0; i < 4; ++i) r.u32[i] = std::bit_cast<uint32_t>(v.lane[i]);
  return r;
}

inline Vec4 Splat(float x) { return {{x, x, x, x}}; }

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
  for (uint32_t i = 0; i < 4; ++i) r.lane[i] = std::bit_cast<float>(std::bit_cast<uint32_t>(a.lane[i]) ^ 0x80000000u);
  return r;
}

}  // namespace game::sound_b_processing
