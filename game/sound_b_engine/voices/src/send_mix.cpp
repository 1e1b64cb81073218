// Send mixing: one block of a send's source added into a bus through the send's master gain, its 8 x 8
// matrix and its eight extra gains, every changed gain ramped linearly across the block; the ramped
// multiply-add kernel.
#include <immintrin.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "game/audio_b_base/addresses.h"
#include "game/audio_b_modules/addresses.h"
#include "game/sound_b_processing/addresses.h"
#include "rex/function_table.h"
#include "rex/guest_simd.h"
#include "rex/kernel_clones.h"
#include "rex/memory.h"
#include "engine_internal.h"

namespace game::sound_b_engine {

namespace {

constexpr uint32_t kRows = send::kRows;

// A block of guest samples in host order: the ramps read their input from one.
using HostBlock = float[sound_b_processing::channel_set::kBlockSamples];

// The sample positions 0-127 as floats (exact): where along its ramp each sample of a block lies.
struct Positions {
  alignas(64) float at[sound_b_processing::channel_set::kBlockSamples];
};
constexpr Positions MakePositions() {
  Positions p{};
  for (uint32_t i = 0; i < sound_b_processing::channel_set::kBlockSamples; ++i) p.at[i] = float(i);
  return p;
}
constexpr Positions kPositions = MakePositions();

void ToHostScalar(float* to, const uint8_t* from, uint32_t from_index, uint32_t n) {
  for (uint32_t j = from_index; j < n; ++j) to[j] = std::bit_cast<float>(rex::LoadBE32(from + 4 * j));
}
}  // namespace

__attribute__((target("avx2"))) uint32_t ToHostWide(float* to, const uint8_t* from, uint32_t n) {
  const __m256i swap = rex::BE32SwapMask();
  uint32_t j = 0;
  for (; j + 32 <= n; j += 32) {
    const __m256 a = rex::LoadBEFloat8(from + 4 * j, swap), b = rex::LoadBEFloat8(from + 4 * j + 32, swap);
    const __m256 c = rex::LoadBEFloat8(from + 4 * j + 64, swap), d = rex::LoadBEFloat8(from + 4 * j + 96, swap);
    _mm256_storeu_ps(to + j, a);
    _mm256_storeu_ps(to + j + 8, b);
    _mm256_storeu_ps(to + j + 16, c);
    _mm256_storeu_ps(to + j + 24, d);
  }
  for (; j + 8 <= n; j += 8) {
    _mm256_storeu_ps(to + j, rex::LoadBEFloat8(from + 4 * j, swap));
  }
  if (j < n) {
    // The last one to seven: masked lanes are neither read nor written.
    const __m256i lanes = _mm256_cmpgt_epi32(_mm256_set1_epi32(int32_t(n - j)), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    const __m256i v = _mm256_castps_si256(_mm256_maskload_ps(reinterpret_cast<const float*>(from + 4 * j), lanes));
    _mm256_maskstore_ps(to + j, lanes, _mm256_castsi256_ps(_mm256_shuffle_epi8(v, swap)));
    j = n;
  }
  return j;
}

// n <= 128 guest samples into a host block.
void ToHost(float* to, const uint8_t* from, uint32_t n) {
  static const bool wide = __builtin_cpu_supports("avx2");
  const uint32_t done = wide ? ToHostWide(to, from, n) : 0;
  if (done < n) ToHostScalar(to, from, done, n);
}

namespace {

// The ramps into one output: ramp c (bit c of `ramps`, lowest first) reads its input from block c of
// x and its gains from start[kRows * c] and step[kRows * c] (a column of the gathered rows).
struct Column {
  const HostBlock* x;
  const float* start;
  const float* step;
  uint32_t ramps;
};

// out[i] += x_c[i] * (start_c + at[i] * step_c) for each ramp c in order, i from `from` below n (at
// most 128), the gain and the sum each one fused step in single precision: the ramps of one output,
// each sample carried through all of them on the host before it is stored. out holds guest samples;
// the inputs x_c and the sample positions at (64-byte aligned) are host floats.
REX_KERNEL_CLONES("fma", void, MixColumnScalar,
                  (uint8_t* out, const Column& col, uint32_t from, uint32_t n, const float* at),
                  (out, col, from, n, at)) {
  for (uint32_t i = from; i < n; ++i) {
    float y = std::bit_cast<float>(rex::LoadBE32(out + 4 * i));
    for (uint32_t m = col.ramps; m != 0; m &= m - 1) {
      const uint32_t c = uint32_t(std::countr_zero(m));
      y = std::fmaf(col.x[c][i], std::fmaf(at[i], col.step[kRows * c], col.start[kRows * c]), y);
    }
    rex::StoreBE32(out + 4 * i, std::bit_cast<uint32_t>(y));
  }
}
// The same thirty-two and then eight samples at a time on hosts with AVX2 and FMA; returns the samples
// done.
__attribute__((target("avx2,fma"))) uint32_t MixColumnWide(uint8_t* out, const Column& col, uint32_t n, const float* at) {
  const __m256i swap = rex::BE32SwapMask();
  const float* x[kRows];
  float start[kRows], step[kRows];
  uint32_t count = 0;
  for (uint32_t m = col.ramps; m != 0; m &= m - 1, ++count) {
    const uint32_t c = uint32_t(std::countr_zero(m));
    x[count] = col.x[c];
    start[count] = col.start[kRows * c];
    step[count] = col.step[kRows * c];
  }
  uint32_t i = 0;
  for (; i + 32 <= n; i += 32) {
    __m256 y0 = rex::LoadBEFloat8(out + 4 * i, swap), y1 = rex::LoadBEFloat8(out + 4 * i + 32, swap);
    __m256 y2 = rex::LoadBEFloat8(out + 4 * i + 64, swap), y3 = rex::LoadBEFloat8(out + 4 * i + 96, swap);
    const __m256 p0 = _mm256_load_ps(at + i), p1 = _mm256_load_ps(at + i + 8);
    const __m256 p2 = _mm256_load_ps(at + i + 16), p3 = _mm256_load_ps(at + i + 24);
    for (uint32_t c = 0; c < count; ++c) {
      const __m256 s = _mm256_set1_ps(start[c]), t = _mm256_set1_ps(step[c]);
      const float* in = x[c] + i;
      y0 = _mm256_fmadd_ps(_mm256_loadu_ps(in), _mm256_fmadd_ps(p0, t, s), y0);
      y1 = _mm256_fmadd_ps(_mm256_loadu_ps(in + 8), _mm256_fmadd_ps(p1, t, s), y1);
      y2 = _mm256_fmadd_ps(_mm256_loadu_ps(in + 16), _mm256_fmadd_ps(p2, t, s), y2);
      y3 = _mm256_fmadd_ps(_mm256_loadu_ps(in + 24), _mm256_fmadd_ps(p3, t, s), y3);
    }
    rex::StoreBEFloat8(out + 4 * i, y0, swap);
    rex::StoreBEFloat8(out + 4 * i + 32, y1, swap);
    rex::StoreBEFloat8(out + 4 * i + 64, y2, swap);
    rex::StoreBEFloat8(out + 4 * i + 96, y3, swap);
  }
  for (; i + 8 <= n; i += 8) {
    __m256 y = rex::LoadBEFloat8(out + 4 * i, swap);
    const __m256 p = _mm256_load_ps(at + i);
    for (uint32_t c = 0; c < count; ++c) {
      y = _mm256_fmadd_ps(_mm256_loadu_ps(x[c] + i), _mm256_fmadd_ps(p, _mm256_set1_ps(step[c]), _mm256_set1_ps(start[c])), y);
    }
    rex::StoreBEFloat8(out + 4 * i, y, swap);
  }
  return i;
}

// A whole block of 128 samples on hosts with AVX-512: the block's sums stay in eight registers while
// every ramp goes through them, each ramp's gains and input read once.
__attribute__((target("avx512f,avx512bw"))) void MixBlock512(uint8_t* out, const Column& col, const float* at) {
  const __m512i swap = rex::BE32SwapMask16();
  __m512 y[8], p[8];
#pragma GCC unroll 8
  for (uint32_t k = 0; k < 8; ++k) {
    y[k] = rex::LoadBEFloat16(out + 64 * k, swap);
    p[k] = _mm512_load_ps(at + 16 * k);
  }
  for (uint32_t m = col.ramps; m != 0; m &= m - 1) {
    const uint32_t c = uint32_t(std::countr_zero(m));
    const __m512 s = _mm512_set1_ps(col.start[kRows * c]), t = _mm512_set1_ps(col.step[kRows * c]);
    const float* in = col.x[c];
#pragma GCC unroll 8
    for (uint32_t k = 0; k < 8; ++k) y[k] = _mm512_fmadd_ps(_mm512_loadu_ps(in + 16 * k), _mm512_fmadd_ps(p[k], t, s), y[k]);
  }
#pragma GCC unroll 8
  for (uint32_t k = 0; k < 8; ++k) rex::StoreBEFloat16(out + 64 * k, y[k], swap);
}

// The column kernel for the host at hand.
void MixColumn(uint8_t* out, const Column& col, uint32_t n, const float* at) {
  static const bool widest = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
  static const bool wide = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  if (widest && n == sound_b_processing::channel_set::kBlockSamples) {
    MixBlock512(out, col, at);
    return;
  }
  const uint32_t done = wide ? MixColumnWide(out, col, n, at) : 0;
  if (done < n) MixColumnScalar(out, col, done, n, at);
}

// The step of a ramp over n > 0 samples: the gain moves from start by (end - start) / n per sample,
// so the next block starts at end.
inline float RampStep(float end, float start, uint32_t n) { return (end - start) / float(n); }

// SndBMixRamp (r3 out, r4 in, r5 n, f1 end gain, f2 start gain): out[j] += in[j] * gain(j), the
// gain moving from start towards end. Exactly n samples are touched; the input is taken 128 samples
// at a time into host order.
void SndBMixRamp(PPCContext& ctx, uint8_t* base) {
  const uint32_t n = uint32_t(ctx.r5);
  if (n == 0) return;
  const float start = float(ctx.f2);
  const float step = RampStep(float(ctx.f1), start, n);
  uint8_t* out = rex::HostPtr(base, uint32_t(ctx.r3));
  const uint8_t* in = rex::HostPtr(base, uint32_t(ctx.r4));
  HostBlock x;
  Positions later;
  for (uint32_t first = 0; first < n; first += sound_b_processing::channel_set::kBlockSamples) {
    const uint32_t count = std::min(n - first, sound_b_processing::channel_set::kBlockSamples);
    if (first != 0) {
      for (uint32_t i = 0; i < count; ++i) later.at[i] = float(first + i);
    }
    ToHost(x, in + 4 * first, count);
    MixColumn(out + 4 * first, Column{&x, &start, &step, 1}, count, first == 0 ? kPositions.at : later.at);
  }
}

// Source channel ch of the request is live when it has a buffer that the source marked written.
bool LiveAt(const uint8_t* r, uint32_t ch) { return BusChannelAt(r, ch) != 0 && r[sound_b_processing::channel_set::kPresence + ch] != 0; }

// Adds `in` into `out` at a constant gain: the plain add at 1.0, else the scaled add.
void AddConstant(PPCContext& ctx, uint8_t* base, uint32_t out, uint32_t in, uint32_t n, float gain) {
  if (gain == 1.0f) {
    rex::CallGuest(ctx, base, bm::kSndBMixAdd, {out, in, n});
  } else {
    ctx.f1 = gain;
    rex::CallGuest(ctx, base, bp::kSndBMixScaledAdd, {out, in, n});
  }
}

// What one send-mix call reads its rows with: the master gain now and as last applied, the skip band,
// the block's samples.
struct MixGains {
  float gain, applied_gain, skip_low, skip_high;
  uint32_t n;
};
// One row of the send's gains as the mix reads it: entry o ramps from start (applied master gain x
// applied entry) to end (master gain x target entry) by step per sample over n samples. Bit o of
// `ramp` and `constant`: entry o (its bus channel present) ramps, or is added at its constant gain;
// entries in neither are skipped.
struct RowGains {
  float start[kRows], end[kRows], step[kRows];
  uint32_t ramp, constant;
};
// Which entries ramp and which add at a constant gain, from the masks of the row's tests. A matrix
// row skips an unchanged gain inside the band; the extra row skips a gain that starts and ends below
// the band's top, before it looks at the bus channel.
void Classify(bool extra, uint32_t present, uint32_t equal, uint32_t above_low, uint32_t end_below_high,
              uint32_t start_below_high, RowGains& row) {
  if (extra) {
    const uint32_t kept = present & ~(start_below_high & end_below_high);
    row.ramp = kept & ~equal;
    row.constant = kept & equal;
  } else {
    row.ramp = present & ~equal;
    row.constant = present & equal & ~(above_low & end_below_high);
  }
}
// (Out of line, so that ReadRow, which picks this or the wide form, stays small enough to inline.)
[[gnu::noinline]] void ReadRowScalar(const uint8_t* base, uint32_t target_row, uint32_t applied_row, const MixGains& g,
                                     bool extra, uint32_t present, RowGains& row) {
  uint32_t equal = 0, above_low = 0, end_below_high = 0, start_below_high = 0;
  for (uint32_t o = 0; o < kRows; ++o) {
    const float start = g.applied_gain * rex::LoadF32(base, applied_row + 4 * o);
    const float end = g.gain * rex::LoadF32(base, target_row + 4 * o);
    row.start[o] = start;
    row.end[o] = end;
    row.step[o] = RampStep(end, start, g.n);
    equal |= uint32_t(start == end) << o;
    above_low |= uint32_t(g.skip_low < end) << o;
    end_below_high |= uint32_t(end < g.skip_high) << o;
    start_below_high |= uint32_t(start < g.skip_high) << o;
  }
  Classify(extra, present, equal, above_low, end_below_high, start_below_high, row);
}
__attribute__((target("avx2"), always_inline)) inline uint32_t Bits(__m256 mask) { return uint32_t(_mm256_movemask_ps(mask)); }
// The same eight lanes at once (the same operations and comparisons lane by lane).
__attribute__((target("avx2"))) void ReadRowWide(const uint8_t* target, const uint8_t* applied, const MixGains& g, bool extra,
                                                 uint32_t present, RowGains& row) {
  const __m256i swap = rex::BE32SwapMask();
  const __m256 start = _mm256_mul_ps(_mm256_set1_ps(g.applied_gain), rex::LoadBEFloat8(applied, swap));
  const __m256 end = _mm256_mul_ps(_mm256_set1_ps(g.gain), rex::LoadBEFloat8(target, swap));
  _mm256_storeu_ps(row.start, start);
  _mm256_storeu_ps(row.end, end);
  _mm256_storeu_ps(row.step, _mm256_div_ps(_mm256_sub_ps(end, start), _mm256_set1_ps(float(g.n))));
  const __m256 low = _mm256_set1_ps(g.skip_low), high = _mm256_set1_ps(g.skip_high);
  Classify(extra, present, Bits(_mm256_cmp_ps(start, end, _CMP_EQ_OQ)), Bits(_mm256_cmp_ps(low, end, _CMP_LT_OQ)),
           Bits(_mm256_cmp_ps(end, high, _CMP_LT_OQ)), Bits(_mm256_cmp_ps(start, high, _CMP_LT_OQ)), row);
}
// Whether the send record (and so each of its rows) and the bus record each lie on one side of the
// shifted top window, on a host with AVX2: their words are then reached through host pointers, eight
// at a time. (A row that crosses into the window is read entry by entry.)
bool RecordsFlat(uint32_t send, uint32_t bus) {
  static const bool wide = __builtin_cpu_supports("avx2");
  return wide && rex::HostContiguous(send, send::kSize) && rex::HostContiguous(bus, sound_b_processing::channel_set::kSize);
}

// Reads a row (the matrix row of a source channel, or the extra row) for the bus channels in
// `present` (bit o); `flat` as RecordsFlat says for the send.
void ReadRow(const uint8_t* base, uint32_t target_row, uint32_t applied_row, const MixGains& g, bool extra, uint32_t present,
             RowGains& row, bool flat) {
  if (flat) {
    ReadRowWide(rex::HostPtr(base, target_row), rex::HostPtr(base, applied_row), g, extra, present, row);
  } else {
    ReadRowScalar(base, target_row, applied_row, g, extra, present, row);
  }
}


// The ramp routine that the send mix runs itself while it stands at its address.
constexpr rex::OwnFunction kOwnRamp[] = {{addr::kSndBMixRamp, &SndBMixRamp}};

// Whether the n-sample bus buffers lie apart from one another, from the request and from the send and
// bus records. A mix usually meets the same addresses block after block, so the last answer is kept
// with what it was found for.
bool BuffersApart(const uint32_t* bus_channel, uint32_t present, uint32_t n, uint32_t request, uint32_t bus, uint32_t send) {
  struct Finding {
    uint32_t key[sound_b_processing::channel_set::kMaxBuffers + 4];
    bool known, apart;
  };
  static constinit thread_local Finding last{};
  uint32_t key[sound_b_processing::channel_set::kMaxBuffers + 4];
  std::memcpy(key, bus_channel, 4 * sound_b_processing::channel_set::kMaxBuffers);
  key[sound_b_processing::channel_set::kMaxBuffers] = n;
  key[sound_b_processing::channel_set::kMaxBuffers + 1] = request;
  key[sound_b_processing::channel_set::kMaxBuffers + 2] = bus;
  key[sound_b_processing::channel_set::kMaxBuffers + 3] = send;
  if (last.known && std::memcmp(key, last.key, sizeof(key)) == 0) return last.apart;
  const uint32_t bytes = 4 * n;
  bool apart = true;
  // Only the channels with buffers are compared (bit o: bus channel o).
  for (uint32_t left = present; left != 0 && apart; left &= left - 1) {
    const uint32_t o = uint32_t(std::countr_zero(left));
    const uint32_t out = bus_channel[o];
    apart = !GuestRangesOverlap(out, bytes, request, kRequestFrameBytes) &&
            !GuestRangesOverlap(out, bytes, bus, sound_b_processing::channel_set::kSize) && !GuestRangesOverlap(out, bytes, send, send::kSize);
    for (uint32_t before = present & ((1u << o) - 1); before != 0 && apart; before &= before - 1) {
      apart = !GuestRangesOverlap(out, bytes, bus_channel[std::countr_zero(before)], bytes);
    }
  }
  std::memcpy(last.key, key, sizeof(key));
  last.known = true;
  last.apart = apart;
  return apart;
}

// An 8 x 8 bit matrix transposed: bit c of byte r becomes bit r of byte c.
constexpr uint64_t TransposeBits(uint64_t x) {
  uint64_t t = (x ^ (x >> 7)) & 0x00AA00AA00AA00AAull;
  x = x ^ t ^ (t << 7);
  t = (x ^ (x >> 14)) & 0x0000CCCC0000CCCCull;
  x = x ^ t ^ (t << 14);
  t = (x ^ (x >> 28)) & 0x00000000F0F0F0F0ull;
  return x ^ t ^ (t << 28);
}
static_assert(TransposeBits(0x0000000000000002ull) == 0x0000000000000100ull);
static_assert(TransposeBits(0x8000000000000000ull) == 0x8000000000000000ull);
static_assert(TransposeBits(0x0100000000000000ull) == 0x0000000000000080ull);

// The ramps of one send-mix call. While the ramp routine at its address is this module's own (no hook
// or test stands there) and the bus's buffers lie apart from one another, from the request and from
// the send and bus records, the call runs the routine's arithmetic itself: it takes each source
// channel into host order once, gathers the ramps of every bus channel in the order the mix meets
// them, and runs them together, one bus channel after another (for each sample the same operations in
// the same order). What is gathered runs before any guest code does and at the end of the mix.
// Otherwise every ramp goes through the routine's address as it comes.
class Ramps {
 public:
  Ramps(uint8_t* base, uint32_t n, const uint32_t* bus_channel, uint32_t present, uint32_t request, uint32_t bus,
        uint32_t send)
      : base_(base), n_(n), bus_channel_(bus_channel), present_(present), request_(request), bus_(bus), send_(send),
        stands_(rex::OwnFunctionsStand<kOwnRamp>()) {}

  // Bus channel o += source channel ch (at in) ramped by entry `lane` of the row. False when guest
  // code ran for it (the rows are then read again).
  bool Add(PPCContext& ctx, uint32_t o, uint32_t in, uint32_t ch, const RowGains& row, uint32_t lane) {
    if (!gathering()) {
      ctx.f1 = row.end[lane];
      ctx.f2 = row.start[lane];
      rex::CallGuest(ctx, base_, addr::kSndBMixRamp, {bus_channel_[o], in, n_});
      return false;
    }
    if (n_ == 0) return true;
    if (!(held_ & (1u << ch))) {
      ToHost(blocks_[ch], rex::HostPtr(base_, in), n_);
      held_ |= 1u << ch;
    }
    const uint32_t r = o < kRows ? ch : kRows;
    start_[r][lane] = row.start[lane];
    step_[r][lane] = row.step[lane];
    lanes_[r] |= 1u << lane;
    rows_ |= 1u << r;
    return true;
  }

  // Whether ramps are gathered (then no guest code runs for them).
  // (The buffers are compared when a ramp first asks: a mix of constant gains gathers none.)
  bool gathering() {
    if (gather_ < 0) gather_ = stands_ && BuffersApart(bus_channel_, present_, n_, request_, bus_, send_) ? 1 : 0;
    return gather_ == 1;
  }
  // Gathers every ramp of a row at once (row `r`: source channel r's matrix row, or kRows for the
  // extra row), source channel ch at in; for a row whose entries need no guest code while gathering.
  void AddRow(uint32_t r, uint32_t in, uint32_t ch, const RowGains& row) {
    if (n_ == 0 || row.ramp == 0) return;
    if (!(held_ & (1u << ch))) {
      ToHost(blocks_[ch], rex::HostPtr(base_, in), n_);
      held_ |= 1u << ch;
    }
    std::memcpy(start_[r], row.start, sizeof(row.start));
    std::memcpy(step_[r], row.step, sizeof(row.step));
    lanes_[r] |= row.ramp;
    rows_ |= 1u << r;
  }

  // Runs and forgets what is gathered: for each bus channel its ramps in source-channel order.
  void Run() {
    if (rows_ == 0) return;
    uint64_t rows = 0;  // byte ch: the gathered entries of matrix row ch
    for (uint32_t ch = 0; ch < kRows; ++ch) rows |= uint64_t(lanes_[ch] & 0xFF) << (8 * ch);
    const uint64_t columns = TransposeBits(rows);  // byte o: the source channels ramped into bus channel o
    for (uint32_t o = 0; o < kRows; ++o) {
      const uint32_t ramps = uint32_t(columns >> (8 * o)) & 0xFF;
      if (ramps == 0) continue;
      MixColumn(rex::HostPtr(base_, bus_channel_[o]), Column{blocks_, &start_[0][o], &step_[0][o], ramps}, n_, kPositions.at);
    }
    for (uint32_t left = lanes_[kRows]; left != 0; left &= left - 1) {
      const uint32_t k = uint32_t(std::countr_zero(left));
      MixColumn(rex::HostPtr(base_, bus_channel_[kRows + k]), Column{blocks_, &start_[kRows][k], &step_[kRows][k], 1}, n_,
                kPositions.at);
    }
    for (uint32_t& l : lanes_) l = 0;
    rows_ = 0;
  }

 private:
  uint8_t* base_;
  uint32_t n_;
  const uint32_t* bus_channel_;
  uint32_t present_, request_, bus_, send_;
  bool stands_;      // whether the ramp routine stood at its address when the mix began
  int gather_ = -1;  // -1 until asked
  uint32_t held_ = 0;  // bit ch: source channel ch is in blocks_[ch]
  HostBlock blocks_[kRows];
  // The gathered ramps by row: row ch is source channel ch's matrix row, row 8 the extra row (fed
  // from source channel 0); bit o of lanes_[r]: entry o of row r gathered with its start and step.
  float start_[kRows + 1][kRows], step_[kRows + 1][kRows];
  uint32_t lanes_[kRows + 1] = {};
  uint32_t rows_ = 0;  // bit r: lanes_[r] has entries (a mix of constant gains gathers none)
};

// The applied entries of `lanes` take their targets' words; the others keep theirs.
__attribute__((target("avx2"), always_inline)) inline void CopyLanesWide(uint8_t* applied, const uint8_t* target,
                                                                         uint32_t lanes) {
  const __m256i bit = _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128);
  const __m256i mask = _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_set1_epi32(int32_t(lanes)), bit), bit);
  const __m256i kept = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(applied));
  const __m256i taken = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(target));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(applied), _mm256_blendv_epi8(kept, taken, mask));
}

// After the ramps of a row's entries in `lanes` (bit o: bus channel first + o): their bus channels
// are written and the entries' applied gains reach their targets.
__attribute__((target("avx2"))) void RampsDoneWide(uint8_t* flags, uint8_t* applied, const uint8_t* target, uint32_t lanes) {
  const uint64_t set = TransposeBits(lanes);  // byte o: 1 for the lanes, else 0
  uint64_t word;
  std::memcpy(&word, flags, 8);
  word = (word & ~(set * 0xFF)) | set;
  std::memcpy(flags, &word, 8);
  CopyLanesWide(applied, target, lanes);
}
void RampsDone(uint8_t* base, uint32_t bus, uint32_t first, uint32_t target_row, uint32_t applied_row, uint32_t lanes,
               bool flat) {
  if (flat) {
    RampsDoneWide(rex::HostPtr(base, bus + sound_b_processing::channel_set::kPresence + first), rex::HostPtr(base, applied_row),
                  rex::HostPtr(base, target_row), lanes);
    return;
  }
  for (; lanes != 0; lanes &= lanes - 1) {
    const uint32_t o = uint32_t(std::countr_zero(lanes));
    SetWritten(base, bus, first + o, 1);
    rex::Store32(base, applied_row + 4 * o, rex::Load32(base, target_row + 4 * o));
  }
}

}  // namespace

// SndBSendMix (r3 bus, r4 send): renders one block of the send's source into a request of eight
// 128-sample channels and adds it into the bus.
void SndBSendMix(PPCContext& ctx, uint8_t* base) {
  const uint32_t bus = uint32_t(ctx.r3);
  const uint32_t s = uint32_t(ctx.r4);
  rex::GuestStackFrame frame(ctx, base, kRequestFrameBytes);
  const uint32_t request = BuildRequest(base, frame.Local(), kRows, sound_b_processing::channel_set::kBlockSamples, Cell(base, addr::kSendRequestParam));
  // The request (in this frame) and the bus through one host address each.
  const uint8_t* r_at = rex::HostPtr(base, request);
  uint8_t* b_at = rex::HostPtr(base, bus);
  RenderNode(ctx, base, rex::Load32(base, s + send::kSource), request);
  // Only eight rows exist; a source that reports more is taken as producing eight.
  const uint32_t produced = std::min(rex::LoadBE32(r_at + sound_b_processing::channel_set::kChannelCount), kRows);
  if (produced == 0) {
    ForgetRequest(base, request);
    return;
  }
  // The request's buffers hold 128 samples: a longer bus block takes only those.
  const uint32_t n = std::min(rex::LoadBE32(b_at + sound_b_processing::channel_set::kSampleCount), sound_b_processing::channel_set::kBlockSamples);
  const MixGains g{rex::LoadF32(base, s + send::kGain), rex::LoadF32(base, s + send::kAppliedGain),
                   Cell(base, addr::kMixSkipLow), Cell(base, addr::kMixSkipHigh), n};
  uint32_t bus_channel[sound_b_processing::channel_set::kMaxBuffers] = {};
  uint32_t present = 0;  // bit o: bus channel o has a buffer
  {
    const uint32_t buffers = std::min(rex::LoadBE32(b_at + sound_b_processing::channel_set::kBufferCount), sound_b_processing::channel_set::kMaxBuffers);
    for (uint32_t o = 0; o < buffers; ++o) {
      bus_channel[o] = rex::LoadBE32(b_at + sound_b_processing::channel_set::kBuffers + 4 * o);
      present |= uint32_t(bus_channel[o] != 0) << o;
    }
  }
  Ramps ramps(base, n, bus_channel, present, request, bus, s);
  const bool flat = RecordsFlat(s, bus);
  RowGains row;

  // Adds one entry of a row into bus channel o. The row is read again after guest code ran (a hook
  // may rewrite it); false then.
  const auto mix = [&](uint32_t o, uint32_t in, uint32_t ch, uint32_t lane, uint32_t target, uint32_t applied) {
    if (row.constant & (1u << lane)) {
      ramps.Run();
      AddConstant(ctx, base, bus_channel[o], in, n, row.end[lane]);
      SetWritten(base, bus, o, 1);
      return false;
    }
    const bool kept = ramps.Add(ctx, o, in, ch, row, lane);
    SetWritten(base, bus, o, 1);
    rex::Store32(base, applied, rex::Load32(base, target));
    return kept;
  };

  for (uint32_t ch = 0; ch < produced; ++ch) {
    const uint32_t target_row = s + send::kTarget + 4 * kRows * ch;
    const uint32_t applied_row = s + send::kApplied + 4 * kRows * ch;
    if (!LiveAt(r_at, ch)) {
      for (uint32_t o = 0; o < kRows; ++o) rex::Store32(base, applied_row + 4 * o, rex::Load32(base, target_row + 4 * o));
      continue;
    }
    const uint32_t in = BusChannelAt(r_at, ch);
    const uint32_t lanes = present & 0xFF;
    if (lanes == 0) continue;
    ReadRow(base, target_row, applied_row, g, false, lanes, row, flat);
    if (row.constant == 0 && ramps.gathering()) {
      ramps.AddRow(ch, in, ch, row);
      RampsDone(base, bus, 0, target_row, applied_row, row.ramp, flat);
      continue;
    }
    for (uint32_t left = row.ramp | row.constant; left != 0; left &= left - 1) {
      const uint32_t o = uint32_t(std::countr_zero(left));
      // Only the entries after o are read again, so with none present the row is not.
      if (!mix(o, in, ch, o, target_row + 4 * o, applied_row + 4 * o) && (lanes >> o) > 1) {
        ReadRow(base, target_row, applied_row, g, false, lanes, row, flat);
        left = ((row.ramp | row.constant) & ~((2u << o) - 1)) | (1u << o);
      }
    }
  }

  // Bus channels 8-15, all fed from source channel 0.
  const uint32_t target_extra = s + send::kTargetExtra, applied_extra = s + send::kAppliedExtra;
  if (!LiveAt(r_at, 0)) {
    for (uint32_t k = 0; k < kRows; ++k) rex::Store32(base, applied_extra + 4 * k, rex::Load32(base, target_extra + 4 * k));
  } else if (const uint32_t lanes = present >> kRows; lanes != 0) {
    const uint32_t in0 = BusChannelAt(r_at, 0);
    ReadRow(base, target_extra, applied_extra, g, true, lanes, row, flat);
    if (row.constant == 0 && ramps.gathering()) {
      ramps.AddRow(kRows, in0, 0, row);
      RampsDone(base, bus, kRows, target_extra, applied_extra, row.ramp, flat);
    } else {
      for (uint32_t left = row.ramp | row.constant; left != 0; left &= left - 1) {
        const uint32_t k = uint32_t(std::countr_zero(left));
        if (!mix(kRows + k, in0, 0, k, target_extra + 4 * k, applied_extra + 4 * k) && (lanes >> k) > 1) {
          ReadRow(base, target_extra, applied_extra, g, true, lanes, row, flat);
          left = ((row.ramp | row.constant) & ~((2u << k) - 1)) | (1u << k);
        }
      }
    }
  }
  ramps.Run();
  rex::StoreF32(base, s + send::kAppliedGain, g.gain);
  ForgetRequest(base, request);
}

// The send mix runs the ramp routine's body itself while the routine stands at its address (see
// Ramps); a hook or a test's fake there takes every ramp of the send mix as well.
REX_GUEST_FUNCTION(addr::kSndBMixRamp, SndBMixRamp)
REX_GUEST_FUNCTION(addr::kSndBSendMix, SndBSendMix)

}  // namespace game::sound_b_engine
