// A node's deletion and the render requests every node builds: the whole request record in three
// stores on hosts with AVX2, one word at a time elsewhere.
#include <immintrin.h>

#include <bit>
#include <cstring>

#include "game/audio_b_base/addresses.h"
#include "game/sound_b_processing/addresses.h"
#include "rex/guest_simd.h"
#include "engine_internal.h"

namespace game::sound_b_engine {

void NodeDelete(PPCContext& ctx, uint8_t* base, uint32_t node_class, uint32_t size) {
  const uint32_t object = uint32_t(ctx.r3);
  const uint32_t flags = uint32_t(ctx.r4);
  rex::Store32(base, object + node::kClass, node_class);
  rex::CallGuest(ctx, base, bp::kSndBBaseDestruct, {object});
  if (flags & 1) rex::CallGuest(ctx, base, ba::kSndBDelete, {object, size});
  ctx.r3 = object;
}

// The whole record in three stores on hosts with AVX2: buffer k < channels at buffers + k x 512, the
// rest of the sixteen 0; the counts, the rate; the written flags 0.
__attribute__((target("avx2"))) void BuildRequestWide(uint8_t* r, uint32_t buffers, uint32_t channels, uint32_t samples,
                                                      float rate) {
  static_assert(sound_b_processing::channel_set::kBuffers == 0 && sound_b_processing::channel_set::kBufferCount == 64 && sound_b_processing::channel_set::kChannelCount == 68 && sound_b_processing::channel_set::kSampleCount == 72 &&
                sound_b_processing::channel_set::kSingle76 == 76 && sound_b_processing::channel_set::kPresence == 80 && sound_b_processing::channel_set::kSize == 96);
  const __m256i swap = rex::BE32SwapMask();
  const __m256i count = _mm256_set1_epi32(int32_t(channels));
  for (uint32_t half = 0; half < 2; ++half) {
    const __m256i k = _mm256_add_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32(int32_t(8 * half)));
    const __m256i at = _mm256_add_epi32(_mm256_set1_epi32(int32_t(buffers)), _mm256_slli_epi32(k, 9));
    const __m256i word = _mm256_and_si256(at, _mm256_cmpgt_epi32(count, k));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(r + 32 * half), _mm256_shuffle_epi8(word, swap));
  }
  const __m256i tail = _mm256_setr_epi32(int32_t(channels), 0, int32_t(samples), std::bit_cast<int32_t>(rate), 0, 0, 0, 0);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(r + 64), _mm256_shuffle_epi8(tail, swap));
}

// The same one word at a time.
void BuildRequestPlain(uint8_t* r, uint32_t buffers, uint32_t channels, uint32_t samples, float rate) {
  std::memset(r, 0, sound_b_processing::channel_set::kSize);
  for (uint32_t k = 0; k < channels; ++k) rex::StoreBE32(r + sound_b_processing::channel_set::kBuffers + 4 * k, buffers + k * sound_b_processing::channel_set::kBlockSamples * 4);
  rex::StoreBE32(r + sound_b_processing::channel_set::kBufferCount, channels);
  rex::StoreBE32(r + sound_b_processing::channel_set::kChannelCount, 0);
  rex::StoreBE32(r + sound_b_processing::channel_set::kSampleCount, samples);
  rex::StoreBE32(r + sound_b_processing::channel_set::kSingle76, std::bit_cast<uint32_t>(rate));
}

const bool kWideRequest = __builtin_cpu_supports("avx2");

}  // namespace game::sound_b_engine
