// The untiling kernel for processors with AVX2: two 16-byte runs per 32-byte shuffle, or one 8:8 run
// expanded to 32 bytes in one.

#include "untile_internal.h"

#if defined(__AVX2__)
#include <immintrin.h>

namespace kv_plume::untile {
namespace {

struct Avx2Kernel : RunByRun<Avx2Kernel> {
  explicit Avx2Kernel(const Rows& r) : runOut(r.runOut), wide(r.runOut == 32) {
    const __m128i i0 = _mm_load_si128(reinterpret_cast<const __m128i*>(r.index));
    const __m128i f0 = _mm_load_si128(reinterpret_cast<const __m128i*>(r.fill));
    if (wide) {
      // Both lanes shuffle the same 16 source bytes, each by its half of the table.
      index = _mm256_load_si256(reinterpret_cast<const __m256i*>(r.index));
      fill = _mm256_load_si256(reinterpret_cast<const __m256i*>(r.fill));
    } else {
      index = _mm256_broadcastsi128_si256(i0);
      fill = _mm256_broadcastsi128_si256(f0);
    }
    index128 = i0;
    fill128 = f0;
  }
  void Run(const uint8_t* src, uint8_t* dst) const {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
    if (wide) {
      Store(dst, _mm256_broadcastsi128_si256(s));
    } else {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_or_si128(_mm_shuffle_epi8(s, index128), fill128));
    }
  }
  // Two runs in one shuffle (Quad, made of two of these, comes from RunByRun).
  void Pair(const uint8_t* a, const uint8_t* b, uint8_t* dst) const {
    if (wide) {
      Run(a, dst);
      Run(b, dst + 32);
      return;
    }
    Store(dst, _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a))),
                                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(b)), 1));
  }
  void RowPair(const uint8_t* src, uint8_t* a, uint8_t* b) const {
    const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src));
    if (wide) {
      Store(a, _mm256_permute4x64_epi64(s, 0x44));
      Store(b, _mm256_permute4x64_epi64(s, 0xEE));
      return;
    }
    const __m256i t = _mm256_or_si256(_mm256_shuffle_epi8(s, index), fill);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(a), _mm256_castsi256_si128(t));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(b), _mm256_extracti128_si256(t, 1));
  }
  // Shuffles 32 bytes (two runs, or one 8:8 run in both lanes) by the table and stores them.
  void Store(uint8_t* dst, __m256i s) const {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), _mm256_or_si256(_mm256_shuffle_epi8(s, index), fill));
  }
  uint32_t runOut;
  bool wide;
  __m256i index, fill;
  __m128i index128, fill128;
};

}  // namespace

void RowsAvx2(const Rows& rows, uint32_t first, uint32_t end) { ConvertRows(rows, Avx2Kernel(rows), first, end); }

}  // namespace kv_plume::untile

#else

namespace kv_plume::untile {
void RowsAvx2(const Rows& rows, uint32_t first, uint32_t end) { RowsPortable(rows, first, end); }
}  // namespace kv_plume::untile

#endif
