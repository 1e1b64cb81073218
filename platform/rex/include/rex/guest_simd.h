#pragma once
// Eight big-endian 32-bit guest floats at a time in AVX2 registers. The functions that use these are
// compiled for AVX2 (a target attribute) and chosen at run time; these inline into them.
#include <immintrin.h>

#include <cstdint>

namespace rex {

// The shuffle that reverses the byte order of every 32-bit lane.
__attribute__((target("avx2"), always_inline)) inline __m256i BE32SwapMask() {
  return _mm256_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12, 3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14,
                          13, 12);
}

// Eight guest floats at p as host floats, and back (p need not be aligned).
__attribute__((target("avx2"), always_inline)) inline __m256 LoadBEFloat8(const void* p, __m256i swap) {
  return _mm256_castsi256_ps(_mm256_shuffle_epi8(_mm256_loadu_si256(static_cast<const __m256i*>(p)), swap));
}
__attribute__((target("avx2"), always_inline)) inline void StoreBEFloat8(void* p, __m256 v, __m256i swap) {
  _mm256_storeu_si256(static_cast<__m256i*>(p), _mm256_shuffle_epi8(_mm256_castps_si256(v), swap));
}

}  // namespace rex
