#pragma once
// Big-endian 32-bit guest words by byte shuffles: four at a time in SSSE3 registers, eight in AVX2
// ones, sixteen in AVX-512 ones. The functions that use these are compiled for that instruction set
// (a target attribute) and chosen at run time; these inline into them.
#include <immintrin.h>

#include <cstdint>

namespace rex {

// Whether the processor shuffles bytes (SSSE3), for the paths that choose a shuffle over SSE2 steps.
inline const bool kByteShuffle = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("ssse3") != 0;
}();

// Four 32-bit lanes with their byte order reversed.
__attribute__((target("ssse3"), always_inline)) inline __m128i SwapBE32x4(__m128i x) {
  return _mm_shuffle_epi8(x, _mm_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12));
}

// The same in the base instruction set's integer steps (bytes within each half, then the halves), for
// the paths that run where SSSE3 is missing or inline into code compiled without it.
[[gnu::always_inline]] inline __m128i SwapBE32x4Sse2(__m128i x) {
  x = _mm_or_si128(_mm_slli_epi16(x, 8), _mm_srli_epi16(x, 8));
  return _mm_shufflehi_epi16(_mm_shufflelo_epi16(x, _MM_SHUFFLE(2, 3, 0, 1)), _MM_SHUFFLE(2, 3, 0, 1));
}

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

// Sixteen guest floats at p as host floats, and back (p need not be aligned; AVX-512 F and BW).
__attribute__((target("avx512f,avx512bw"), always_inline)) inline __m512i BE32SwapMask16() {
  return _mm512_set4_epi32(0x0C0D0E0F, 0x08090A0B, 0x04050607, 0x00010203);  // bytes 3 2 1 0, 7 6 5 4, ... per lane
}
__attribute__((target("avx512f,avx512bw"), always_inline)) inline __m512 LoadBEFloat16(const void* p, __m512i swap) {
  return _mm512_castsi512_ps(_mm512_shuffle_epi8(_mm512_loadu_si512(p), swap));
}
__attribute__((target("avx512f,avx512bw"), always_inline)) inline void StoreBEFloat16(void* p, __m512 v, __m512i swap) {
  _mm512_storeu_si512(p, _mm512_shuffle_epi8(_mm512_castps_si512(v), swap));
}

}  // namespace rex
