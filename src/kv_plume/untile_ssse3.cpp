// The untiling kernel for processors with SSSE3: one byte shuffle per 16-byte run.

#include "untile_internal.h"

#if defined(__SSSE3__)
#include <immintrin.h>

namespace kv_plume::untile {
namespace {

// Turns 16 source bytes into 16 or 32 output bytes. It holds its tables by value, so a run reads
// only its source.
struct Ssse3Kernel : RunByRun<Ssse3Kernel> {
  // The aligned loads need index and fill to start on 16-byte boundaries, with 32 readable bytes
  // in each.
  explicit Ssse3Kernel(const Rows& r)
      : runOut(r.runOut),
        wide(r.runOut == 32),
        index0(_mm_load_si128(reinterpret_cast<const __m128i*>(r.index))),
        index1(_mm_load_si128(reinterpret_cast<const __m128i*>(r.index + 16))),
        fill0(_mm_load_si128(reinterpret_cast<const __m128i*>(r.fill))),
        fill1(_mm_load_si128(reinterpret_cast<const __m128i*>(r.fill + 16))) {}
  void Run(const uint8_t* src, uint8_t* dst) const {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
    // An index byte with its top bit set makes the shuffle write zero, which the OR then replaces
    // with the fill byte.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_or_si128(_mm_shuffle_epi8(s, index0), fill0));
    // The second half draws on the same 16 source bytes.
    if (wide) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 16), _mm_or_si128(_mm_shuffle_epi8(s, index1), fill1));
    }
  }
  uint32_t runOut;
  bool wide;
  __m128i index0, index1, fill0, fill1;
};

}  // namespace

void RowsSsse3(const Rows& rows, uint32_t first, uint32_t end) { ConvertRows(rows, Ssse3Kernel(rows), first, end); }

}  // namespace kv_plume::untile

#else

namespace kv_plume::untile {
void RowsSsse3(const Rows& rows, uint32_t first, uint32_t end) { RowsPortable(rows, first, end); }
}  // namespace kv_plume::untile

#endif
