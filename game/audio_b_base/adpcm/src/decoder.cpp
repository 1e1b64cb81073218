// The ADPCM block decoder: frames of one 18-byte block per channel (a scale word and 32 four-bit
// codes) become big-endian floats through a second-order prediction, four samples at a time from
// precomputed coefficient vectors. Everything between calls lives in the caller's 204-byte state.
//
// The group evaluation runs unfused, product by product and sum by sum in the order
// A·y1 + B·y2 + (S·C)·t0 + (S·D)·t1 + (S·E)·t2 + (S·F)·t3, each value with subnormals flushed as the
// vector unit does; the coefficient set-up is scalar single precision with one fused step.
//
// Input is outside data: a call never reads past the given size nor writes past the room, and a
// state holds eight channels, so a larger count is refused when it is set and when decoding.
#include <algorithm>
#include <array>
#include <cstdint>

#include "game/audio_b_base/addresses.h"
#include "game/audio_b_base/adpcm_layouts.h"
#include "guest/crt.h"
#include "guest/numeric.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"
#include "rex/ppc_context.h"

namespace game::audio_b_base {
namespace {

using namespace adpcm;
using guest::FlushSubnormal;

constexpr uint32_t kVectorCount = 6;
constexpr uint32_t kScaleMask = 0x1FFF;
constexpr uint32_t kEndBit = 0x8000;
constexpr uint32_t kKeyMask = 0x7FFFFFFF;
constexpr uint32_t kGroups = kSamplesPerBlock / 4;

using Vec4 = std::array<float, 4>;

uint32_t VectorAt(uint32_t st, uint32_t v) { return st + state::kVectors + 16 * v; }
uint32_t HistoryAt(uint32_t st, uint32_t channel) { return st + state::kHistory + 8 * channel; }
float Constant(const uint8_t* base, uint32_t at) { return rex::LoadF32(base, at); }

// Vector-unit steps on inputs that are already flushed: only the result needs flushing.
float Mul(float a, float b) { return FlushSubnormal(a * b); }
float Add(float a, float b) { return FlushSubnormal(a + b); }

void SndBAdpcmStateClear(PPCContext& ctx, uint8_t* base) {
  rex::FillGuest(base, uint32_t(ctx.r3), 0, state::kSize);
}

// A count above the eight channels a state holds is stored as 0: decoding then refuses the stream.
void SndBAdpcmSetChannels(PPCContext& ctx, uint8_t* base) {
  const uint8_t count = uint8_t(ctx.r4);
  rex::Store8(base, uint32_t(ctx.r3) + state::kChannels, count > kMaxChannels ? 0 : count);
}

// (state, cutoff, rate): the prediction's coefficients c1, c2 in fixed point and the six vectors of
// its four-sample closed form.
void SndBAdpcmInitCoefficients(PPCContext& ctx, uint8_t* base) {
  const uint32_t st = uint32_t(ctx.r3);
  const float f = float(uint32_t(ctx.r4));
  const float s = float(uint32_t(ctx.r5));
  const float w = (f * Constant(base, addr::kAdpcmAngle)) / s;
  const float cs = float(guest::CallCos(ctx, base, double(w)));
  const float r = float(guest::CallSqrt(ctx, base, rex::LoadF64(base, addr::kAdpcmRoot)));
  const float b = r - 1.0f;
  const float a = r - cs;
  const float root = float(guest::CallSqrt(ctx, base, double((a - b) * (a + b))));
  const float c = (a - root) / b;
  const int16_t coef1 = int16_t(guest::TruncateToInt32(double(c * Constant(base, addr::kAdpcmCoef1Scale))));
  const int16_t coef2 = int16_t(guest::TruncateToInt32(double((c * c) * Constant(base, addr::kAdpcmCoef2Scale))));
  const float to_float = Constant(base, addr::kAdpcmCoefToFloat);
  const float c1 = float(coef1) * to_float;
  const float c2 = float(coef2) * to_float;

  std::array<Vec4, kVectorCount> v{};
  v[0] = {c1, std::fmaf(c1, c1, c2), 0, 0};  // A
  v[1] = {c2, c2 * c1, 0, 0};                // B
  v[2] = {1, c1, 0, 0};                      // C
  v[3] = {0, 1, 0, 0};                       // D
  v[4] = {0, 0, 1, 0};                       // E
  v[5] = {0, 0, 0, 1};                       // F
  // Element k is the weight k places further on: the recursion's step with one rounding outside.
  const auto extend = [&](Vec4& x, uint32_t k) { x[k] = std::fmaf(x[k - 2], c2, c1 * x[k - 1]); };
  for (uint32_t i = 0; i < 4; ++i) extend(v[i], 2), extend(v[i], 3);
  extend(v[4], 3);
  for (uint32_t i = 0; i < kVectorCount; ++i)
    for (uint32_t k = 0; k < 4; ++k) rex::StoreF32(base, VectorAt(st, i) + 4 * k, v[i][k]);
}

// (state, channel, first, second): y1 and y2 from the header's signed 16-bit history.
void SndBAdpcmSetHistory(PPCContext& ctx, uint8_t* base) {
  const uint32_t channel = uint32_t(ctx.r4);
  if (channel >= kMaxChannels) return;
  const float k = Constant(base, addr::kAdpcmHistoryToFloat);
  const uint32_t h = HistoryAt(uint32_t(ctx.r3), channel);
  rex::StoreF32(base, h, float(int16_t(ctx.r5)) * k);
  rex::StoreF32(base, h + 4, float(int16_t(ctx.r6)) * k);
}

struct Decoder {
  std::array<Vec4, kVectorCount> v;
  std::array<float, 16> nibble;
  float scale_to_float, bias;

  Decoder(const uint8_t* base, uint32_t st) {
    for (uint32_t i = 0; i < kVectorCount; ++i)
      for (uint32_t k = 0; k < 4; ++k) v[i][k] = FlushSubnormal(rex::LoadF32(base, VectorAt(st, i) + 4 * k));
    for (uint32_t i = 0; i < 16; ++i)
      nibble[i] = FlushSubnormal(rex::LoadF32(base, addr::kSndBAdpcmNibbleTable + 4 * i));
    scale_to_float = Constant(base, addr::kAdpcmScaleToFloat);
    bias = Constant(base, addr::kAdpcmBias);
  }

  // One channel's block: 16 code bytes at `codes`, 32 floats to `out`, the history at `h` carried on.
  void Block(uint8_t* base, const uint8_t* codes, uint32_t scale, uint32_t out, uint32_t h) const {
    const float s = FlushSubnormal(float(scale) * scale_to_float);
    std::array<Vec4, 4> sv;  // S·C, S·D, S·E, S·F
    for (uint32_t i = 0; i < 4; ++i)
      for (uint32_t k = 0; k < 4; ++k) sv[i][k] = Mul(s, v[2 + i][k]);
    float y1 = FlushSubnormal(rex::LoadF32(base, h));
    float y2 = FlushSubnormal(rex::LoadF32(base, h + 4));
    Vec4 o{};
    for (uint32_t g = 0; g < kGroups; ++g) {
      const uint8_t b0 = codes[2 * g], b1 = codes[2 * g + 1];
      const float t[4] = {nibble[b0 >> 4], nibble[b0 & 15], nibble[b1 >> 4], nibble[b1 & 15]};
      for (uint32_t k = 0; k < 4; ++k) {
        float acc = Add(Mul(v[0][k], y1), Mul(v[1][k], y2));
        for (uint32_t i = 0; i < 4; ++i) acc = Add(acc, Mul(sv[i][k], t[i]));
        o[k] = acc;
        rex::StoreF32(base, out + 16 * g + 4 * k, acc);
      }
      y1 = o[3];
      y2 = o[2];
    }
    rex::StoreF32(base, h, o[3] + bias);
    rex::StoreF32(base, h + 4, o[2] + bias);
  }
};

// (state, wanted, input, size, consumed out, channels, outputs, room) -> samples per channel.
void SndBAdpcmDecode(PPCContext& ctx, uint8_t* base) {
  const uint32_t st = uint32_t(ctx.r3), wanted = uint32_t(ctx.r4), input = uint32_t(ctx.r5);
  const uint32_t size = uint32_t(ctx.r6), consumed = uint32_t(ctx.r7), channels = uint32_t(ctx.r8);
  const uint32_t outputs = uint32_t(ctx.r9), room = uint32_t(ctx.r10);
  const uint32_t own = rex::Load8(base, st + state::kChannels);
  if (channels != own) {
    rex::CallGuest(ctx, base, addr::kSndBNotify, {0, addr::text::kMsgAdpcmChannels, channels, own, st});
    ctx.r3 = 0;
    return;
  }
  if (channels == 0 || channels > kMaxChannels) {
    rex::Store32(base, consumed, 0);
    ctx.r3 = 0;
    return;
  }
  // The wanted count is rounded up to whole frames without wrapping near 2^32.
  const uint32_t frames = uint32_t(std::min<uint64_t>(
      {size / (channels * kBlockBytes), room >> 5, (uint64_t(wanted) + kSamplesPerBlock - 1) >> 5}));
  int32_t key = int16_t(rex::Load16(base, st + state::kKey));
  const int32_t multiplier = int16_t(rex::Load16(base, st + state::kKeyMultiplier));
  const int32_t increment = int16_t(rex::Load16(base, st + state::kKeyIncrement));
  std::array<uint32_t, kMaxChannels> out{};
  for (uint32_t c = 0; c < channels; ++c) out[c] = rex::Load32(base, outputs + 4 * c);

  const Decoder decoder(base, st);
  uint32_t done = 0;
  bool ended = false;
  uint32_t p = input;
  for (; done < frames; ++done) {
    for (uint32_t c = 0; c < channels; ++c, p += kBlockBytes) {
      const uint32_t word = rex::Load16(base, p);
      if (word & kEndBit) {
        ended = true;
        break;
      }
      const uint32_t scale = ((word ^ uint32_t(key)) & kScaleMask) + 1;
      key = int32_t((uint32_t(increment) + uint32_t(multiplier) * uint32_t(key)) & kKeyMask);
      decoder.Block(base, rex::HostPtr(base, p + 2), scale, out[c] + 128 * done, HistoryAt(st, c));
    }
    if (ended) break;
  }
  if (!ended) rex::Store16(base, st + state::kKey, uint16_t(key));
  rex::Store32(base, consumed, channels * done * kBlockBytes);
  ctx.r3 = done * kSamplesPerBlock;
}

}  // namespace

REX_GUEST_FUNCTION(addr::kSndBAdpcmStateClear, SndBAdpcmStateClear)
REX_GUEST_FUNCTION(addr::kSndBAdpcmSetChannels, SndBAdpcmSetChannels)
REX_GUEST_FUNCTION(addr::kSndBAdpcmInitCoefficients, SndBAdpcmInitCoefficients)
REX_GUEST_FUNCTION(addr::kSndBAdpcmSetHistory, SndBAdpcmSetHistory)
REX_GUEST_FUNCTION(addr::kSndBAdpcmDecode, SndBAdpcmDecode)

}  // namespace game::audio_b_base
