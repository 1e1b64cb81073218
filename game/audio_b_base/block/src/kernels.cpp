// The block-audio decoder's frame kernels: per-coefficient gains, the 128-point two-pass transform and
// the windowed overlap synthesis of one channel's subblock, plus the module's use counts and the
// synthesis-area clears.
//
// The console runs the transform and the synthesis on its vector unit in non-IEEE mode, so every
// input and result there is flushed when subnormal; products are rounded before they are added. The
// dequantisation runs on the scalar unit and keeps subnormals. The vector unit's element-selection
// patterns have no counterpart here: the stage formulas are computed directly.
#include <algorithm>
#include <array>

#include "game/audio_b_base/addresses.h"
#include "game/audio_b_base/block_layouts.h"
#include "guest/imports.h"
#include "guest/numeric.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"
#include "rex/ppc_context.h"

namespace game::audio_b_base {
namespace {

using namespace block;
using Frame = std::array<float, kCoefficients>;

constexpr uint32_t kStages = 7;
constexpr uint32_t kBlockFloats = 64;
// The gain table has an entry per scale factor 0 to 63; delta coding can produce up to 255.
constexpr uint32_t kMaxScaleFactor = 63;

Frame LoadFrame(const uint8_t* base, uint32_t at) {
  Frame f;
  for (uint32_t i = 0; i < kCoefficients; ++i) f[i] = rex::LoadF32(base, at + 4 * i);
  return f;
}
void StoreFrame(uint8_t* base, uint32_t at, const Frame& f) {
  for (uint32_t i = 0; i < kCoefficients; ++i) rex::StoreF32(base, at + 4 * i, f[i]);
}

float Mul(float a, float b) { return guest::VectorMultiply(a, b); }
float Add(float a, float b) { return guest::VectorAdd(a, b); }
float Sub(float a, float b) { return guest::VectorAdd(a, -b); }

void Bump(uint8_t* base, uint32_t at, int32_t by) { rex::Store32(base, at, rex::Load32(base, at) + uint32_t(by)); }

void SndBBlockKernelTables(PPCContext& ctx, uint8_t* base) {
  Bump(base, addr::kBlockPatternUseCount, 1);
  ctx.r3 = 0;
}
void SndBBlockKernelStart(PPCContext& ctx, uint8_t* base) {
  Bump(base, addr::kBlockKernelUseCount, 1);
  if (rex::Load32(base, addr::kBlockKernelUseCount) == 1) rex::CallGuest(ctx, base, addr::kSndBBlockKernelTables, {});
  ctx.r3 = 0;
}
void SndBBlockKernelStop(PPCContext& ctx, uint8_t* base) {
  Bump(base, addr::kBlockKernelUseCount, -1);
  if (rex::Load32(base, addr::kBlockKernelUseCount) == 0) Bump(base, addr::kBlockPatternUseCount, -1);
  ctx.r3 = 0;
}

// SndBBlockClearAligned(area, size) -> area rounded up to 16 (size bytes from area cleared).
void SndBBlockClearAligned(PPCContext& ctx, uint8_t* base) {
  const uint32_t area = uint32_t(ctx.r3), size = uint32_t(ctx.r4);
  rex::CallGuest(ctx, base, guest::kMemset, {area, 0, size});
  ctx.r3 = (area + 15) & ~15u;
}
void SndBBlockClearHistory(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, guest::kMemset, {uint32_t(ctx.r3), 0, synthesis::kSize});
}

// SndBBlockDequantize(sf, res, last, gains): gains[k] = T[sf[k]] × U[res[k]] in whole groups of 8 up
// to last's group; nothing for a negative last. Never past the 128 gains; scale factors above the
// table's last entry take that entry.
void SndBBlockDequantize(PPCContext& ctx, uint8_t* base) {
  const uint32_t sf = uint32_t(ctx.r3), res = uint32_t(ctx.r4), gains = uint32_t(ctx.r6);
  const int32_t last = int32_t(uint32_t(ctx.r5));
  if (last < 0) return;
  const uint32_t groups = std::min<uint32_t>((uint32_t(last) + 8) >> 3, kCoefficients / 8);
  for (uint32_t k = 0; k < 8 * groups; ++k) {
    const uint32_t scale = std::min<uint32_t>(rex::Load8(base, sf + k), kMaxScaleFactor);
    const float t = rex::LoadF32(base, addr::kBlockScaleGains + 4 * scale);
    const float u = rex::LoadF32(base, addr::kBlockResolutionGains + 4 * rex::Load8(base, res + k));
    rex::StoreF32(base, gains + 4 * k, t * u);
  }
}

// Seven sum-and-difference stages; `frames[s & 1]` is written by stage s, so frames[0] ends in the
// scratch buffer (stages 0, 2, 4, 6) and frames[1] in x (stages 1, 3, 5).
void Pass1(Frame& x, Frame& scratch) {
  Frame* in = &x;
  for (uint32_t s = 0; s < kStages; ++s) {
    Frame& out = (s & 1) ? x : scratch;
    const Frame src = *in;
    const uint32_t h = 64 >> s;
    for (uint32_t g = 0; g < kCoefficients; g += 2 * h)
      for (uint32_t k = 0; k < h; ++k) {
        out[g + k] = Add(src[g + 2 * k], src[g + 2 * k + 1]);
        out[g + h + k] = Sub(src[g + 2 * k], src[g + 2 * k + 1]);
      }
    in = &out;
  }
}

// Seven rotation stages from r into f and back; the last writes f.
void Pass2(const uint8_t* base, Frame& r, Frame& f) {
  Frame* in = &r;
  for (uint32_t s = 0; s < kStages; ++s) {
    Frame& out = (s & 1) ? r : f;
    const Frame src = *in;
    const uint32_t h = 1u << s;
    const uint32_t table = 4 * kBlockFloats * (kStages - 1 - s);
    for (uint32_t g = 0; g < kBlockFloats / h; ++g)
      for (uint32_t j = 0; j < h; ++j) {
        const float a = src[2 * h * g + j], b = src[2 * h * g + h + j];
        const uint32_t e = table + 4 * (h * g + j);
        const float sv = rex::LoadF32(base, addr::kBlockRotationSin + e);
        const float cv = rex::LoadF32(base, addr::kBlockRotationCos + e);
        out[2 * h * g + j] = Sub(Mul(cv, a), Mul(sv, b));
        out[2 * h * g + 2 * h - 1 - j] = Add(Mul(sv, a), Mul(cv, b));
      }
    in = &out;
  }
}

void SndBBlockTransformPass1(PPCContext& ctx, uint8_t* base) {
  const uint32_t x = uint32_t(ctx.r3), scratch = uint32_t(ctx.r4);
  Frame fx = LoadFrame(base, x), fs = LoadFrame(base, scratch);
  Pass1(fx, fs);
  StoreFrame(base, x, fx);
  StoreFrame(base, scratch, fs);
  rex::Store32(base, uint32_t(ctx.r5), scratch);
  rex::Store32(base, uint32_t(ctx.r6), x);
}
void SndBBlockTransformPass2(PPCContext& ctx, uint8_t* base) {
  const uint32_t r = uint32_t(ctx.r3), f = uint32_t(ctx.r4), y = uint32_t(ctx.r5);
  Frame fr = LoadFrame(base, r), ff = LoadFrame(base, f);
  Pass2(base, fr, ff);
  StoreFrame(base, r, fr);
  StoreFrame(base, f, ff);
  StoreFrame(base, y, ff);
}

// The transform of x into y; x and scratch end as the work buffers they were.
Frame Transform(uint8_t* base, uint32_t x, uint32_t scratch, uint32_t y) {
  Frame fx = LoadFrame(base, x), fs = LoadFrame(base, scratch);
  Pass1(fx, fs);
  Pass2(base, fs, fx);
  StoreFrame(base, scratch, fs);
  StoreFrame(base, x, fx);
  StoreFrame(base, y, fx);
  return fx;
}
void SndBBlockTransform(PPCContext& ctx, uint8_t* base) {
  Transform(base, uint32_t(ctx.r3), uint32_t(ctx.r4), uint32_t(ctx.r5));
}

// SndBBlockSynthesize(area, channel, out): the channel's spectrum through the transform, windowed and
// overlapped with the previous subblock; the overlap for the next one replaces it.
void SndBBlockSynthesize(PPCContext& ctx, uint8_t* base) {
  const uint32_t area = uint32_t(ctx.r3), channel = uint32_t(ctx.r4), out = uint32_t(ctx.r5);
  const Frame y = Transform(base, channel, area + synthesis::kScratch, area + synthesis::kOutput);
  const Frame w = LoadFrame(base, addr::kBlockWindow);
  Frame h = LoadFrame(base, area + synthesis::kOverlap);
  for (uint32_t m = 0; m < 64; ++m) {
    rex::StoreF32(base, out + 4 * m, Add(Mul(w[m], y[64 + m]), h[m]));
    rex::StoreF32(base, out + 4 * (64 + m), Add(Mul(w[64 + m], y[127 - m]), h[64 + m]));
  }
  for (uint32_t m = 0; m < 64; ++m) {
    h[m] = Mul(w[127 - m], y[63 - m]);
    h[64 + m] = -Mul(w[63 - m], y[m]);
  }
  StoreFrame(base, area + synthesis::kOverlap, h);
}

}  // namespace

REX_GUEST_FUNCTION(addr::kSndBBlockKernelStart, SndBBlockKernelStart)
REX_GUEST_FUNCTION(addr::kSndBBlockKernelTables, SndBBlockKernelTables)
REX_GUEST_FUNCTION(addr::kSndBBlockKernelStop, SndBBlockKernelStop)
REX_GUEST_FUNCTION(addr::kSndBBlockClearAligned, SndBBlockClearAligned)
REX_GUEST_FUNCTION(addr::kSndBBlockClearHistory, SndBBlockClearHistory)
REX_GUEST_FUNCTION(addr::kSndBBlockDequantize, SndBBlockDequantize)
REX_GUEST_FUNCTION(addr::kSndBBlockSynthesize, SndBBlockSynthesize)
REX_GUEST_FUNCTION(addr::kSndBBlockTransform, SndBBlockTransform)
REX_GUEST_FUNCTION(addr::kSndBBlockTransformPass1, SndBBlockTransformPass1)
REX_GUEST_FUNCTION(addr::kSndBBlockTransformPass2, SndBBlockTransformPass2)

}  // namespace game::audio_b_base
