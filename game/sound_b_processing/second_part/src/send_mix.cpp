// Send mixing: one block of a send's source added into a bus through the send's master gain, its 8 x 8
// matrix and its eight extra gains, every changed gain ramped linearly across the block; the ramped
// multiply-add kernel; the output layout rows; the library's empty trace hook.
#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "game/audio_b_base/addresses.h"
#include "game/audio_b_modules/addresses.h"
#include "game/sound_b_processing/addresses.h"
#include "rex/function_table.h"
#include "second_part_internal.h"

namespace game::sound_b_processing::second_part {

namespace ba = ::game::audio_b_base::addr;
namespace ma = ::game::audio_b_modules::addr;
namespace pa = ::game::sound_b_processing::addr;

void NodeDelete(PPCContext& ctx, uint8_t* base, uint32_t node_class, uint32_t size) {
  const uint32_t object = uint32_t(ctx.r3);
  const uint32_t flags = uint32_t(ctx.r4);
  rex::Store32(base, object + node::kClass, node_class);
  rex::CallGuest(ctx, base, pa::kSndBBaseDestruct, {object});
  if (flags & 1) rex::CallGuest(ctx, base, ba::kSndBDelete, {object, size});
  ctx.r3 = object;
}

// The request lies in the caller's guest frame, so its words are written through one host pointer.
uint32_t BuildRequest(uint8_t* base, uint32_t frame_area, uint32_t channels, uint32_t samples, float rate) {
  const uint32_t request = frame_area;
  const uint32_t buffers = (request + cs::kSize + 15) & ~15u;
  uint8_t* r = rex::HostPtr(base, request);
  std::memset(r, 0, cs::kSize);
  for (uint32_t k = 0; k < channels; ++k) rex::StoreBE32(r + cs::kBuffers + 4 * k, buffers + k * cs::kBlockSamples * 4);
  rex::StoreBE32(r + cs::kBufferCount, channels);
  rex::StoreBE32(r + cs::kChannelCount, 0);
  rex::StoreBE32(r + cs::kSampleCount, samples);
  rex::StoreBE32(r + cs::kSingle76, std::bit_cast<uint32_t>(rate));
  return request;
}

void ForgetRequest(uint8_t* base, uint32_t request) { rex::FillGuest(base, request + cs::kBuffers, 0, 4 * cs::kMaxBuffers); }

namespace {

constexpr uint32_t kRows = send::kRows;

// out[j] += in[j] * (start + j * step), gain and sum each one fused step in single precision.
[[gnu::target_clones("fma", "default")]] void RampAddScalar(uint8_t* out, const uint8_t* in, uint32_t from, uint32_t n,
                                                            float start, float step) {
  for (uint32_t j = from; j < n; ++j) {
    const float gain = std::fmaf(float(j), step, start);
    const float x = std::bit_cast<float>(rex::LoadBE32(in + 4 * j));
    const float y = std::bit_cast<float>(rex::LoadBE32(out + 4 * j));
    rex::StoreBE32(out + 4 * j, std::bit_cast<uint32_t>(std::fmaf(x, gain, y)));
  }
}
// The same eight samples at a time on hosts with AVX2 and FMA (the same operations lane by lane).
__attribute__((target("avx2,fma"))) uint32_t RampAddWide(uint8_t* out, const uint8_t* in, uint32_t n, float start, float step) {
  const __m256i swap = _mm256_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12, 3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9,
                                        8, 15, 14, 13, 12);
  const __m256 steps = _mm256_set1_ps(step), starts = _mm256_set1_ps(start);
  const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  uint32_t j = 0;
  for (; j + 8 <= n; j += 8) {
    // Each group's indices from j itself (exact as floats), so no sum chains one group to the next.
    const __m256 index = _mm256_cvtepi32_ps(_mm256_add_epi32(lanes, _mm256_set1_epi32(int32_t(j))));
    const __m256 gain = _mm256_fmadd_ps(index, steps, starts);
    const __m256 x = _mm256_castsi256_ps(_mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 4 * j)), swap));
    const __m256 y = _mm256_castsi256_ps(_mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(out + 4 * j)), swap));
    const __m256 sum = _mm256_fmadd_ps(x, gain, y);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * j), _mm256_shuffle_epi8(_mm256_castps_si256(sum), swap));
  }
  return j;
}
void RampAdd(uint8_t* out, const uint8_t* in, uint32_t n, float start, float step) {
  static const bool wide = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  const uint32_t done = wide ? RampAddWide(out, in, n, start, step) : 0;
  if (done < n) RampAddScalar(out, in, done, n, start, step);
}

// SndBMixRamp (r3 out, r4 in, r5 n, f1 end gain, f2 start gain): the gain moves from start by
// (end - start) / n per sample, so the next block starts at end. Exactly n samples are touched.
void SndBMixRamp(PPCContext& ctx, uint8_t* base) {
  const uint32_t n = uint32_t(ctx.r5);
  if (n == 0) return;
  const float end = float(ctx.f1), start = float(ctx.f2);
  const float diff = end - start;
  const float step = diff / float(n);
  RampAdd(rex::HostPtr(base, uint32_t(ctx.r3)), rex::HostPtr(base, uint32_t(ctx.r4)), n, start, step);
}

// Source channel ch of the request is live when it has a buffer that the source marked written.
bool Live(const uint8_t* base, uint32_t request, uint32_t ch) {
  return BusChannel(base, request, ch) != 0 && Written(base, request, ch) != 0;
}

// Adds `in` into `out` at a constant gain: the plain add at 1.0, else the scaled add.
void AddConstant(PPCContext& ctx, uint8_t* base, uint32_t out, uint32_t in, uint32_t n, float gain) {
  if (gain == 1.0f) {
    rex::CallGuest(ctx, base, ma::kSndBMixAdd, {out, in, n});
  } else {
    ctx.f1 = gain;
    rex::CallGuest(ctx, base, pa::kSndBMixScaledAdd, {out, in, n});
  }
}

void Ramp(PPCContext& ctx, uint8_t* base, uint32_t out, uint32_t in, uint32_t n, float end, float start) {
  ctx.f1 = end;
  ctx.f2 = start;
  rex::CallGuest(ctx, base, addr::kSndBMixRamp, {out, in, n});
}

// SndBSendMix (r3 bus, r4 send): renders one block of the send's source into a request of eight
// 128-sample channels and adds it into the bus.
void SndBSendMix(PPCContext& ctx, uint8_t* base) {
  const uint32_t bus = uint32_t(ctx.r3);
  const uint32_t s = uint32_t(ctx.r4);
  rex::GuestStackFrame frame(ctx, base, kRequestFrameBytes);
  const uint32_t request = BuildRequest(base, frame.Local(), kRows, cs::kBlockSamples, Cell(base, addr::kSendRequestParam));
  rex::CallVirtual(ctx, base, rex::Load32(base, s + send::kSource), node::kSlotRender, {request});
  // Only eight rows exist; a source that reports more is taken as producing eight.
  const uint32_t produced = std::min(rex::Load32(base, request + cs::kChannelCount), kRows);
  if (produced == 0) {
    ForgetRequest(base, request);
    return;
  }
  // The send's gains through one host address (no record spans the start of the high window); read
  // and written where the guest does, as the calls below may change them.
  uint8_t* sp = rex::HostPtr(base, s);
  auto gain_at = [&](uint32_t off) { return std::bit_cast<float>(rex::LoadBE32(sp + off)); };
  auto copy = [&](uint32_t to, uint32_t from) { std::memcpy(sp + to, sp + from, 4); };
  // The request's buffers hold 128 samples: a longer bus block takes only those.
  const uint32_t n = std::min(rex::Load32(base, bus + cs::kSampleCount), cs::kBlockSamples);
  const float gain = gain_at(send::kGain);
  const float applied_gain = gain_at(send::kAppliedGain);
  const float skip_low = Cell(base, addr::kMixSkipLow), skip_high = Cell(base, addr::kMixSkipHigh);
  uint32_t bus_channel[cs::kMaxBuffers];
  for (uint32_t o = 0; o < cs::kMaxBuffers; ++o) bus_channel[o] = BusChannel(base, bus, o);

  for (uint32_t ch = 0; ch < produced; ++ch) {
    const uint32_t target_row = send::kTarget + 4 * kRows * ch;
    const uint32_t applied_row = send::kApplied + 4 * kRows * ch;
    if (!Live(base, request, ch)) {
      for (uint32_t o = 0; o < kRows; ++o) copy(applied_row + 4 * o, target_row + 4 * o);
      continue;
    }
    const uint32_t in = BusChannel(base, request, ch);
    for (uint32_t o = 0; o < kRows; ++o) {
      const uint32_t out = bus_channel[o];
      if (out == 0) continue;
      const float start = applied_gain * gain_at(applied_row + 4 * o);
      const float end = gain * gain_at(target_row + 4 * o);
      if (start == end) {
        if (skip_low < end && end < skip_high) continue;
        AddConstant(ctx, base, out, in, n, end);
        SetWritten(base, bus, o, 1);
      } else {
        Ramp(ctx, base, out, in, n, end, start);
        SetWritten(base, bus, o, 1);
        copy(applied_row + 4 * o, target_row + 4 * o);
      }
    }
  }

  // Bus channels 8-15, all fed from source channel 0; the skip test comes before the bus channel's.
  const bool live0 = Live(base, request, 0);
  const uint32_t in0 = BusChannel(base, request, 0);
  for (uint32_t k = 0; k < kRows; ++k) {
    const uint32_t target = send::kTargetExtra + 4 * k;
    const uint32_t applied = send::kAppliedExtra + 4 * k;
    if (!live0) {
      copy(applied, target);
      continue;
    }
    const float start = applied_gain * gain_at(applied);
    const float end = gain * gain_at(target);
    if (start < skip_high && end < skip_high) continue;
    const uint32_t out = bus_channel[kRows + k];
    if (out == 0) continue;
    if (start == end) {
      AddConstant(ctx, base, out, in0, n, end);
      SetWritten(base, bus, kRows + k, 1);
    } else {
      Ramp(ctx, base, out, in0, n, end, start);
      SetWritten(base, bus, kRows + k, 1);
      copy(applied, target);
    }
  }
  rex::StoreBE32(sp + send::kAppliedGain, std::bit_cast<uint32_t>(gain));
  ForgetRequest(base, request);
}

// SndBOutputLayoutRow (r3 layout from 1, r4 row out, r5 variant 0 or 1): copies the table's row
// (layout - 1) * 2 + variant. A layout or variant outside the table gives a row that names no input
// channel (0xFF in every byte) and a notice, instead of a read past the table.
void SndBOutputLayoutRow(PPCContext& ctx, uint8_t* base) {
  const uint32_t layout = uint32_t(ctx.r3);
  const uint32_t row = uint32_t(ctx.r4);
  const uint32_t variant = uint32_t(ctx.r5) & 0xFF;
  if (layout < 1 || layout > addr::kLayoutCount || variant > 1) {
    rex::FillGuest(base, row, 0xFF, 8);
    rex::CallGuest(ctx, base, ba::kSndBNotify2, {0, addr::kMsgLayoutRange, layout, variant});
    return;
  }
  const uint32_t from = addr::kOutputLayoutTable + 8 * ((layout - 1) * 2 + variant);
  for (uint32_t i = 0; i < 8; ++i) rex::Store8(base, row + i, rex::Load8(base, from + i));
}

// SndNoOp (any arguments): the library's trace hook; nothing happens.
void SndNoOp(PPCContext&, uint8_t*) {}

}  // namespace

REX_GUEST_FUNCTION(addr::kSndBMixRamp, SndBMixRamp)
REX_GUEST_FUNCTION(addr::kSndBSendMix, SndBSendMix)
REX_GUEST_FUNCTION(addr::kSndBOutputLayoutRow, SndBOutputLayoutRow)
REX_GUEST_FUNCTION(addr::kSndNoOp, SndNoOp)

}  // namespace game::sound_b_processing::second_part
