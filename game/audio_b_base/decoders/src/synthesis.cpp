// The synthesis filter bank: the one-time preparation of the window and matrixing tables, each
// core's synthesis state, matrixing into the V ring and the windowed output step; and the shared
// tables' references.
//
// Worker threads create decoders concurrently, so the table references and the one-time build are
// counted under one lock.
#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <cstdint>
#include <immintrin.h>
#include <mutex>

#include "game/audio_b_base/addresses.h"
#include "mpeg_internal.h"
#include "rex/function_table.h"
#include "rex/guest_simd.h"

namespace game::audio_b_base::mpeg {
namespace {
using namespace internal;

std::mutex& TablesLock() {
  static std::mutex m;
  return m;
}

// Moves `bytes` at `from` up to the next 32-byte boundary, last byte first; answers the new place.
uint32_t MoveUp(uint8_t* base, uint32_t from, uint32_t bytes) {
  const uint32_t to = AlignUp(from, 32);
  if (to != from)
    for (uint32_t i = bytes; i-- > 0;) rex::Store8(base, to + i, rex::Load8(base, from + i));
  return to;
}

void BuildSynthTables(uint8_t* base) {
  if (Get(base, ba::decoders::kSynthBuilt, 0) == 1) return;
  const uint32_t window = MoveUp(base, Get(base, ba::decoders::kWindowSourcePtr, 0), 4 * synth::kWindowValues);
  Set(base, ba::decoders::kWindowTablePtr, 0, window);
  const double scale = rex::LoadF32(base, ba::decoders::kOutputScale);
  for (uint32_t i = 0; i < synth::kWindowValues; ++i)
    rex::StoreF32(base, window + 4 * i, float(double(rex::LoadF32(base, window + 4 * i)) * scale));
  Set(base, ba::decoders::kMatrixTablePtr, 0,
      MoveUp(base, Get(base, ba::decoders::kMatrixSourcePtr, 0), 4 * synth::kMatrixRows * synth::kMatrixColumns));
  static std::atomic<uint32_t> generations{0};
  Set(base, ba::decoders::kSynthGeneration, 0, ++generations);
  Set(base, ba::decoders::kSynthBuilt, 0, 1);
}

// The built tables are read-only once built: each thread keeps a host copy of the ones it last used,
// taken again when the tables were built anew.
struct HostTables {
  uint32_t generation = 0, window = 0, matrix = 0;
  float d[synth::kWindowValues];
  float n[synth::kMatrixRows * synth::kMatrixColumns];
  // The matrixing rows the sums read (0-15 and 33-48) in eight-row groups, rows r and r + 4 of a
  // group side by side four values at a time: [group][r < 4][k < 8][row r's 4 values, row r + 4's].
  alignas(32) float paired[4][4][8][8];
  // Per slot, the byte offsets from the ring's start of the sixteen segments the window sum reads.
  uint16_t segments[16][16];
};
constexpr uint32_t kGroupRows[4] = {0, 8, 33, 41};
[[gnu::noinline]] void TakeTables(const uint8_t* base, HostTables& t, uint32_t generation) {
  t.window = Get(base, ba::decoders::kWindowTablePtr, 0);
  t.matrix = Get(base, ba::decoders::kMatrixTablePtr, 0);
  for (uint32_t i = 0; i < synth::kWindowValues; ++i) t.d[i] = rex::LoadF32(base, t.window + 4 * i);
  for (uint32_t i = 0; i < synth::kMatrixRows * synth::kMatrixColumns; ++i)
    t.n[i] = rex::LoadF32(base, t.matrix + 4 * i);
  for (uint32_t g = 0; g < 4; ++g)
    for (uint32_t r = 0; r < 4; ++r)
      for (uint32_t k = 0; k < 8; ++k)
        for (uint32_t l = 0; l < 4; ++l) {
          t.paired[g][r][k][l] = t.n[32 * (kGroupRows[g] + r) + 4 * k + l];
          t.paired[g][r][k][4 + l] = t.n[32 * (kGroupRows[g] + r + 4) + 4 * k + l];
        }
  for (uint32_t slot = 0; slot < 16; ++slot)
    for (uint32_t k = 0; k < 16; ++k)
      t.segments[slot][k] = uint16_t(4 * (rex::Load16(base, ba::decoders::kSegmentTable + 2 * (slot * 16 + k)) & 1023 & ~31u));
  t.generation = generation;
}
inline const HostTables* Cached(const uint8_t* base) {
  if (Get(base, ba::decoders::kSynthBuilt, 0) != 1) return nullptr;
  thread_local HostTables t;
  const uint32_t g = Get(base, ba::decoders::kSynthGeneration, 0);
  if (t.generation != g) TakeTables(base, t, g);
  return &t;
}
void SndBMpegSynthTablesBuild(PPCContext&, uint8_t* base) {
  std::lock_guard lock(TablesLock());
  BuildSynthTables(base);
}

void SndBMpegSynthStateCreate(PPCContext& ctx, uint8_t* base) {
  const uint32_t area = uint32_t(ctx.r3), size = uint32_t(ctx.r4);
  ctx.r3 = 0;
  if (size < synth::kArea) return;
  const uint32_t s = AlignUp(area, 8);
  if (uint64_t(s) + synth::kSize > uint64_t(area) + size) return;
  Zero(base, s, synth::kSize);
  rex::Store8(base, s + synth::kFlag, 1);
  Set(base, s, synth::kRingOffset, 64);
  Set(base, s, synth::kRingOffset + 4, 64);
  Set(base, s, synth::kMatrixTable, Get(base, ba::decoders::kMatrixTablePtr, 0));
  Set(base, s, synth::kWindowTable, Get(base, ba::decoders::kWindowTablePtr, 0));
  ctx.r3 = s;
}

// Big-endian guest words to host order and back, sixteen bytes at a time: one byte shuffle where the
// processor has it, shifts and word swaps where it has only SSE2.
using SwapWords = void (*)(const void* from, void* to, uint32_t vectors);
__attribute__((target("ssse3"))) void SwapByShuffle(const void* from, void* to, uint32_t vectors) {
  const __m128i order = _mm_set_epi8(12, 13, 14, 15, 8, 9, 10, 11, 4, 5, 6, 7, 0, 1, 2, 3);
  for (uint32_t q = 0; q < vectors; ++q) {
    const __m128i x = _mm_loadu_si128(static_cast<const __m128i*>(from) + q);
    _mm_storeu_si128(static_cast<__m128i*>(to) + q, _mm_shuffle_epi8(x, order));
  }
}
void SwapByShifts(const void* from, void* to, uint32_t vectors) {
  for (uint32_t q = 0; q < vectors; ++q) {
    __m128i x = _mm_loadu_si128(static_cast<const __m128i*>(from) + q);
    x = _mm_shufflehi_epi16(_mm_shufflelo_epi16(x, 0xB1), 0xB1);
    _mm_storeu_si128(static_cast<__m128i*>(to) + q, _mm_or_si128(_mm_slli_epi16(x, 8), _mm_srli_epi16(x, 8)));
  }
}
const SwapWords kSwap = BeyondSse2() && __builtin_cpu_supports("ssse3") ? SwapByShuffle : SwapByShifts;

// Single-precision dot products of 32 values in four lanes (lane l takes k = l mod 4 in rising k),
// the lanes then added as (l0 + l1) + (l2 + l3): four rows at once, one row per SSE lane after a
// transpose, so every row's sum keeps that order.
__m128 Dot32x4(const float* rows, const __m128 (&s)[8]) {
  __m128 acc[4];
  for (uint32_t r = 0; r < 4; ++r) {
    acc[r] = _mm_setzero_ps();
#pragma GCC unroll 8
    for (uint32_t k = 0; k < 8; ++k) acc[r] = _mm_add_ps(acc[r], _mm_mul_ps(_mm_loadu_ps(rows + 32 * r + 4 * k), s[k]));
  }
  _MM_TRANSPOSE4_PS(acc[0], acc[1], acc[2], acc[3]);
  return _mm_add_ps(_mm_add_ps(acc[0], acc[1]), _mm_add_ps(acc[2], acc[3]));
}

// Eight rows' sums at once. With AVX2 a register holds rows r and r + 4, lanes as above in each half.
using Dots8 = void (*)(const float* rows, const float* in, float* out);
void Dots8BySse(const float* rows, const float* in, float* out) {
  __m128 s[8];
  for (uint32_t k = 0; k < 8; ++k) s[k] = _mm_loadu_ps(in + 4 * k);
  _mm_storeu_ps(out, Dot32x4(rows, s));
  _mm_storeu_ps(out + 4, Dot32x4(rows + 4 * 32, s));
}
__attribute__((target("avx2"))) void Dots8ByAvx(const float* rows, const float* in, float* out) {
  __m256 s[8], acc[4];
  for (uint32_t k = 0; k < 8; ++k) s[k] = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(in + 4 * k));
  for (uint32_t r = 0; r < 4; ++r) {
    acc[r] = _mm256_setzero_ps();
#pragma GCC unroll 8
    for (uint32_t k = 0; k < 8; ++k) {
      const __m256 row = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(rows + 32 * r + 4 * k)),
                                              _mm_loadu_ps(rows + 32 * (r + 4) + 4 * k), 1);
      acc[r] = _mm256_add_ps(acc[r], _mm256_mul_ps(row, s[k]));
    }
  }
  // The four-by-four transpose in each half.
  const __m256 t0 = _mm256_unpacklo_ps(acc[0], acc[1]), t1 = _mm256_unpacklo_ps(acc[2], acc[3]);
  const __m256 t2 = _mm256_unpackhi_ps(acc[0], acc[1]), t3 = _mm256_unpackhi_ps(acc[2], acc[3]);
  const __m256 l0 = _mm256_shuffle_ps(t0, t1, 0x44), l1 = _mm256_shuffle_ps(t0, t1, 0xEE);
  const __m256 l2 = _mm256_shuffle_ps(t2, t3, 0x44), l3 = _mm256_shuffle_ps(t2, t3, 0xEE);
  _mm256_storeu_ps(out, _mm256_add_ps(_mm256_add_ps(l0, l1), _mm256_add_ps(l2, l3)));
}
const bool kAvx2 = BeyondSse2() && __builtin_cpu_supports("avx2");
const Dots8 kDots8 = kAvx2 ? Dots8ByAvx : Dots8BySse;
// The four-by-four transpose in each half and the lane sums.
__attribute__((target("avx2"))) inline __m256 FinishDots8(const __m256 (&acc)[4]) {
  const __m256 t0 = _mm256_unpacklo_ps(acc[0], acc[1]), t1 = _mm256_unpacklo_ps(acc[2], acc[3]);
  const __m256 t2 = _mm256_unpackhi_ps(acc[0], acc[1]), t3 = _mm256_unpackhi_ps(acc[2], acc[3]);
  const __m256 l0 = _mm256_shuffle_ps(t0, t1, 0x44), l1 = _mm256_shuffle_ps(t0, t1, 0xEE);
  const __m256 l2 = _mm256_shuffle_ps(t2, t3, 0x44), l3 = _mm256_shuffle_ps(t2, t3, 0xEE);
  return _mm256_add_ps(_mm256_add_ps(l0, l1), _mm256_add_ps(l2, l3));
}
// The same sums from the paired layout of the host tables, two groups in one pass: each sum is built
// in the same order as above, and the eight chains of additions are independent, so they overlap
// rather than wait on each other.
__attribute__((target("avx2"), always_inline)) inline void Sums16ByAvxPaired(const float (&p0)[4][8][8],
                                                                            const float (&p1)[4][8][8],
                                                                            const float* in, __m256& out0,
                                                                            __m256& out1) {
  __m256 a0[4], a1[4];
  for (uint32_t r = 0; r < 4; ++r) a0[r] = a1[r] = _mm256_setzero_ps();
#pragma GCC unroll 8
  for (uint32_t k = 0; k < 8; ++k) {
    const __m256 s = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(in + 4 * k));
    for (uint32_t r = 0; r < 4; ++r) {
      a0[r] = _mm256_add_ps(a0[r], _mm256_mul_ps(_mm256_load_ps(p0[r][k]), s));
      a1[r] = _mm256_add_ps(a1[r], _mm256_mul_ps(_mm256_load_ps(p1[r][k]), s));
    }
  }
  out0 = FinishDots8(a0);
  out1 = FinishDots8(a1);
}
__attribute__((target("avx2"))) void Dots16ByAvxPaired(const float (&p0)[4][8][8], const float (&p1)[4][8][8],
                                                       const float* in, float* out0, float* out1) {
  __m256 r0, r1;
  Sums16ByAvxPaired(p0, p1, in, r0, r1);
  _mm256_storeu_ps(out0, r0);
  _mm256_storeu_ps(out1, r1);
}

void Matrixing(uint8_t* base, uint32_t samples, uint32_t matrix, uint32_t slot) {
  alignas(16) float in[32];
  kSwap(rex::HostPtr(base, samples), in, 8);
  __m128 s[8];
  for (uint32_t k = 0; k < 8; ++k) s[k] = _mm_load_ps(in + 4 * k);
  const HostTables* t = Cached(base);
  // The rows the sums read: 0-15 and 33-48 (row 48's sum is not used).
  static thread_local float copy[synth::kMatrixRows * synth::kMatrixColumns];
  const float* n = t != nullptr && t->matrix == matrix ? t->n : nullptr;
  if (n == nullptr) {
    for (uint32_t i = 0; i < 49 * 32; ++i) copy[i] = rex::LoadF32(base, matrix + 4 * i);
    n = copy;
  }
  alignas(16) float x[16], e[16];
  float* const sums[4] = {x, x + 8, e, e + 8};
  if (kAvx2 && n != copy)
    for (uint32_t g = 0; g < 4; g += 2) Dots16ByAvxPaired(t->paired[g], t->paired[g + 1], in, sums[g], sums[g + 1]);
  else
    for (uint32_t g = 0; g < 4; ++g) kDots8(n + 32 * kGroupRows[g], in, sums[g]);
  // The lanes of a dot product with a row of ones are the lanes of the samples' own sums.
  __m128 ones = _mm_setzero_ps();
  for (uint32_t k = 0; k < 8; ++k) ones = _mm_add_ps(ones, s[k]);
  alignas(16) float lane[4];
  _mm_store_ps(lane, ones);
  alignas(16) float v[64];
  for (uint32_t i = 0; i < 16; ++i) v[i] = x[i], v[32 - i] = -x[i];
  v[16] = 0.0f;
  for (uint32_t j = 0; j < 15; ++j) v[33 + j] = e[j], v[63 - j] = e[j];
  v[48] = -((lane[0] + lane[1]) + (lane[2] + lane[3]));
  kSwap(v, rex::HostPtr(base, slot), 16);
}
void SndBMpegMatrixing(PPCContext& ctx, uint8_t* base) {
  Matrixing(base, uint32_t(ctx.r3), uint32_t(ctx.r4), uint32_t(ctx.r5));
}

// The windowed sums of the sixteen 32-value segments (guest words at `from`; segment k meets window
// taps 32k to 32k + 31), scaled by g and stored as guest words at `out`. Every output's taps are summed
// in rising order, four or eight outputs to a register.
using WindowSum = void (*)(const float* dwin, const uint8_t* const (&from)[16], float g, uint8_t* out);
void WindowSumBySse(const float* dwin, const uint8_t* const (&from)[16], float g, uint8_t* out) {
  alignas(16) float v[16][32];
  for (uint32_t k = 0; k < 16; ++k) kSwap(from[k], v[k], 8);
  __m128 sum[8];
  for (__m128& x : sum) x = _mm_setzero_ps();
  for (uint32_t k = 0; k < 16; ++k) {
    const float* w = dwin + 32 * k;
#pragma GCC unroll 8
    for (uint32_t q = 0; q < 8; ++q)
      sum[q] = _mm_add_ps(sum[q], _mm_mul_ps(_mm_loadu_ps(w + 4 * q), _mm_load_ps(v[k] + 4 * q)));
  }
  alignas(16) float result[32];
  for (uint32_t q = 0; q < 8; ++q) _mm_store_ps(result + 4 * q, _mm_mul_ps(_mm_set1_ps(g), sum[q]));
  kSwap(result, out, 8);
}
__attribute__((target("avx2"))) void WindowSumByAvx(const float* dwin, const uint8_t* const (&from)[16], float g,
                                                    uint8_t* out) {
  const __m256i order = rex::BE32SwapMask();
  __m256 sum[4];
  for (__m256& x : sum) x = _mm256_setzero_ps();
  for (uint32_t k = 0; k < 16; ++k) {
    const float* w = dwin + 32 * k;
#pragma GCC unroll 4
    for (uint32_t q = 0; q < 4; ++q) {
      const __m256 v = rex::LoadBEFloat8(from[k] + 32 * q, order);
      sum[q] = _mm256_add_ps(sum[q], _mm256_mul_ps(_mm256_loadu_ps(w + 8 * q), v));
    }
  }
  for (uint32_t q = 0; q < 4; ++q) {
    const __m256 x = _mm256_mul_ps(_mm256_set1_ps(g), sum[q]);
    rex::StoreBEFloat8(out + 32 * q, x, order);
  }
}
const WindowSum kWindowSum = BeyondSse2() && __builtin_cpu_supports("avx2") ? WindowSumByAvx : WindowSumBySse;

// The window step: the ring position of `slot`'s segment s comes from the segment table, so the ring
// start is found from the slot alone.
void Window(uint8_t* base, uint32_t slot, uint32_t position, uint32_t window, uint32_t output) {
  slot &= 15;
  const uint32_t ring = position - 4 * slot * 64;
  const float g = rex::LoadF32(base, ba::decoders::kOutputFactor);
  static thread_local float copy[512];
  const HostTables* t = Cached(base);
  const float* dwin = copy;
  if (t != nullptr && t->window == window)
    dwin = t->d;
  else
    for (uint32_t i = 0; i < 512; ++i) copy[i] = rex::LoadF32(base, window + 4 * i);
  // The sixteen 32-value segments the sum reads lie each whole inside the ring (their starts are
  // multiples of 32).
  const uint8_t* from[16];
  for (uint32_t k = 0; k < 16; ++k) {
    const uint32_t seg = rex::Load16(base, ba::decoders::kSegmentTable + 2 * (slot * 16 + k)) & 1023;
    from[k] = rex::HostPtr(base, ring + 4 * (seg & ~31u));
  }
  kWindowSum(dwin, from, g, rex::HostPtr(base, output));
}
void SndBMpegSynthesisWindow(PPCContext& ctx, uint8_t* base) {
  Window(base, uint32_t(ctx.r3), uint32_t(ctx.r4), uint32_t(ctx.r5), uint32_t(ctx.r6));
}

// Matrixing and the window step of one row in one AVX2 body from the host tables: the same sums as
// the steps above, without their separate calls, table look-ups and byte-swap passes.
__attribute__((target("avx2"))) inline void SwapBy256(const void* from, void* to, uint32_t vectors) {
  const __m256i order = rex::BE32SwapMask();
  for (uint32_t q = 0; q < vectors; ++q) {
    const __m256i x = _mm256_loadu_si256(static_cast<const __m256i*>(from) + q);
    _mm256_storeu_si256(static_cast<__m256i*>(to) + q, _mm256_shuffle_epi8(x, order));
  }
}
__attribute__((target("avx2"))) void SynthesizeByAvx(uint8_t* base, const HostTables& t, uint32_t samples,
                                                     uint32_t slot, uint32_t at, uint32_t output) {
  alignas(32) float in[32];
  SwapBy256(rex::HostPtr(base, samples), in, 4);
  // The sums of rows 0-15 (x) and 33-48 (e), eight to a register.
  __m256 x0, x1, e0, e1;
  Sums16ByAvxPaired(t.paired[0], t.paired[1], in, x0, x1);
  Sums16ByAvxPaired(t.paired[2], t.paired[3], in, e0, e1);
  __m128 ones = _mm_setzero_ps();
  for (uint32_t k = 0; k < 8; ++k) ones = _mm_add_ps(ones, _mm_load_ps(in + 4 * k));
  alignas(16) float lane[4];
  _mm_store_ps(lane, ones);
  const float v48 = -((lane[0] + lane[1]) + (lane[2] + lane[3]));
  // V[0..63] in eight-value blocks: x[0..15]; 0 and -x[15..9]; -x[8..1]; -x[0] and e[0..6]; e[7..14];
  // V[48] and e[14..8]; e[7..0].
  const __m256 sign = _mm256_set1_ps(-0.0f);
  const __m256i reverse = _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0), turn = _mm256_setr_epi32(0, 7, 6, 5, 4, 3, 2, 1),
                up = _mm256_setr_epi32(0, 0, 1, 2, 3, 4, 5, 6);
  const __m256 v[8] = {
      x0,
      x1,
      _mm256_xor_ps(sign, _mm256_permutevar8x32_ps(_mm256_blend_ps(x1, sign, 1), turn)),
      _mm256_xor_ps(sign, _mm256_permutevar8x32_ps(_mm256_blend_ps(x0, x1, 1), turn)),
      _mm256_blend_ps(_mm256_permutevar8x32_ps(e0, up),
                      _mm256_xor_ps(sign, _mm256_permutevar8x32_ps(x0, _mm256_setzero_si256())), 1),
      _mm256_blend_ps(_mm256_permutevar8x32_ps(e1, up), _mm256_permutevar8x32_ps(e0, _mm256_set1_epi32(7)), 1),
      _mm256_blend_ps(_mm256_permutevar8x32_ps(e1, reverse), _mm256_set1_ps(v48), 1),
      _mm256_permutevar8x32_ps(e0, reverse)};
  const __m256i order = rex::BE32SwapMask();
  uint8_t* const to = rex::HostPtr(base, at);
  for (uint32_t q = 0; q < 8; ++q)
    rex::StoreBEFloat8(to + 32 * q, v[q], order);
  slot &= 15;
  const uint32_t ring = at - 4 * slot * 64;
  const uint8_t* from[16];
  for (uint32_t k = 0; k < 16; ++k) from[k] = rex::HostPtr(base, ring + t.segments[slot][k]);
  WindowSumByAvx(t.d, from, rex::LoadF32(base, ba::decoders::kOutputFactor), rex::HostPtr(base, output));
}

// SndBMpegSynthesize(state, row, channel, output): one ring, channel 0's offset.
void SndBMpegSynthesize(PPCContext& ctx, uint8_t* base) {
  const uint32_t s = uint32_t(ctx.r3), row = uint32_t(ctx.r4), output = uint32_t(ctx.r6);
  const uint32_t offset = (Get(base, s, synth::kRingOffset) - 64) & 1023 & ~63u;
  Set(base, s, synth::kRingOffset, offset);
  const uint32_t at = s + synth::kRing + 4 * offset;
  const uint32_t matrix = Get(base, s, synth::kMatrixTable), window = Get(base, s, synth::kWindowTable);
  if (kAvx2) {
    const HostTables* t = Cached(base);
    if (t != nullptr && t->matrix == matrix && t->window == window)
      return SynthesizeByAvx(base, *t, row, offset / 64, at, output);
  }
  Matrixing(base, row, matrix, at);
  Window(base, offset / 64, at, window, output);
}

void Pair(PPCContext& ctx, uint8_t* base, uint32_t pair) {
  if (ctx.r3 != 0) Set(base, uint32_t(ctx.r3), 0, Get(base, pair, 0));
  if (ctx.r4 != 0) Set(base, uint32_t(ctx.r4), 0, Get(base, pair, 4));
}
void SndBMpegClassTableGet(PPCContext& ctx, uint8_t* base) { Pair(ctx, base, ba::decoders::kClassTablePair); }
void SndBMpegScaleFactorTableGet(PPCContext& ctx, uint8_t* base) { Pair(ctx, base, ba::decoders::kScaleFactorTablePair); }
void SndBMpegMatrixSourceGet(PPCContext& ctx, uint8_t* base) { Pair(ctx, base, ba::decoders::kMatrixSourcePair); }
void SndBMpegWindowSourceGet(PPCContext& ctx, uint8_t* base) { Pair(ctx, base, ba::decoders::kWindowSourcePair); }

void Raise(uint8_t* base, uint32_t at) { Set(base, at, 0, Get(base, at, 0) + 1); }
void SndBMpegTablesAcquire(PPCContext&, uint8_t* base) {
  std::lock_guard lock(TablesLock());
  Set(base, ba::decoders::kIdentificationPtr, 0, ba::decoders::kIdentification);
  if (Get(base, ba::decoders::kTableUsers, 0) != 0) return Raise(base, ba::decoders::kTableUsers);
  Set(base, ba::decoders::kClassTablePtr, 0, Get(base, ba::decoders::kClassTablePair, 0));
  Set(base, ba::decoders::kScaleFactorTablePtr, 0, Get(base, ba::decoders::kScaleFactorTablePair, 0));
  Set(base, ba::decoders::kMatrixSourcePtr, 0, Get(base, ba::decoders::kMatrixSourcePair, 0));
  Set(base, ba::decoders::kWindowSourcePtr, 0, Get(base, ba::decoders::kWindowSourcePair, 0));
  if (Get(base, ba::decoders::kTableSetUps, 0) == 0) {
    if (Get(base, ba::decoders::kTableBuilds, 0) == 0) BuildSynthTables(base);
    Raise(base, ba::decoders::kTableBuilds);
  }
  Raise(base, ba::decoders::kTableSetUps);
  Raise(base, ba::decoders::kTableUsers);
}
void SndBMpegTablesRelease(PPCContext&, uint8_t* base) {
  std::lock_guard lock(TablesLock());
  const uint32_t users = Get(base, ba::decoders::kTableUsers, 0);
  if (users == 0) return;  // an unmatched release leaves the counts alone
  Set(base, ba::decoders::kTableUsers, 0, users - 1);
  if (users != 1) return;
  const uint32_t setups = Get(base, ba::decoders::kTableSetUps, 0);
  Set(base, ba::decoders::kTableSetUps, 0, setups - 1);
  if (setups == 1) Set(base, ba::decoders::kTableBuilds, 0, Get(base, ba::decoders::kTableBuilds, 0) - 1);
}

}  // namespace

REX_GUEST_FUNCTION(ba::decoders::kSndBMpegSynthTablesBuild, SndBMpegSynthTablesBuild)
REX_GUEST_FUNCTION(ba::decoders::kSndBMpegSynthStateCreate, SndBMpegSynthStateCreate)
REX_GUEST_FUNCTION(ba::decoders::kSndBMpegMatrixing, SndBMpegMatrixing)
REX_GUEST_FUNCTION(ba::decoders::kSndBMpegSynthesize, SndBMpegSynthesize)
REX_GUEST_FUNCTION(ba::decoders::kSndBMpegSynthesisWindow, SndBMpegSynthesisWindow)
REX_GUEST_FUNCTION(ba::decoders::kSndBMpegTablesAcquire, SndBMpegTablesAcquire)
REX_GUEST_FUNCTION(ba::decoders::kSndBMpegTablesRelease, SndBMpegTablesRelease)
REX_GUEST_FUNCTION(ba::decoders::kSndBMpegClassTableGet, SndBMpegClassTableGet)
REX_GUEST_FUNCTION(ba::decoders::kSndBMpegScaleFactorTableGet, SndBMpegScaleFactorTableGet)
REX_GUEST_FUNCTION(ba::decoders::kSndBMpegMatrixSourceGet, SndBMpegMatrixSourceGet)
REX_GUEST_FUNCTION(ba::decoders::kSndBMpegWindowSourceGet, SndBMpegWindowSourceGet)

}  // namespace game::audio_b_base::mpeg
