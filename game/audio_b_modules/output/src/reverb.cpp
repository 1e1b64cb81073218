// Filter coefficients with their four-sample block form, and the reverb node: a pre-delay line,
// five all-pass sections and nine damped comb sections run four frames at a time by the processing
// side's reverb step, with its parameter set.
#include <bit>
#include <cmath>

#include "common.h"
#include "game/audio_b_modules/output/reverb.h"
#include "game/top_level/heap_addresses.h"
#include "layouts.h"

namespace game::audio_b_modules::output {
namespace {

// ---- filter coefficients ----

// SndBFilterDesignInit (r3 design) -> r3 design: gain 1, no terms, an empty root set.
void SndBFilterDesignInit(PPCContext& ctx, uint8_t* base) {
  const uint32_t design = uint32_t(ctx.r3);
  rex::FillGuest(base, design, 0, sound_b_processing::filter_design::kSize);
  rex::Store32(base, design, bp::kSndBFilterClass);
  rex::Store32(base, design + sound_b_processing::filter_design::kZpk + sound_b_processing::zpk::kClass, bp::kSndBFilterClass);
  rex::StoreF64(base, design + sound_b_processing::filter_design::kGain, rex::LoadF64(base, bp::kDesignOne));
}

// SndBFilterDesignDelete (r3 object, r4 flags) -> r3 object; the memory goes back to the game's heap.
void SndBFilterDesignDelete(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = uint32_t(ctx.r3), flags = uint32_t(ctx.r4);
  rex::Store32(base, object, bp::kSndBFilterClass);
  if (flags & 1) rex::CallGuest(ctx, base, top_level::addr::kOperatorDelete, {object});
  ctx.r3 = object;
}

// SndBIirFilterSetBandPass (SndBFilterCoefsDesign): (r3 coefficients, f1 rate, f2 shape / lower edge, f3 frequency / upper edge)
// -> r3 1 when the record holds the new design. A design with more terms than the record holds is
// refused before anything is stored, so the record keeps its earlier design whole.
void SndBIirFilterSetBandPass(PPCContext& ctx, uint8_t* base) {
  const uint32_t coefs = uint32_t(ctx.r3);
  const float rate = float(ctx.f1);
  float shape = float(ctx.f2), frequency = float(ctx.f3);
  if (shape < 1.0f) shape = 1.0f;
  const float limit = rate * rex::LoadF32(base, addr::kFrequencyLimit);
  if (frequency > limit) frequency = limit - 1.0f;
  rex::GuestStackFrame frame(ctx, base, sound_b_processing::filter_design::kSize + 16);
  const uint32_t design = (frame.Local() + 15) & ~15u;
  rex::CallGuest(ctx, base, addr::kSndBFilterDesignInit, {design});
  ctx.f1 = rate;
  ctx.f2 = shape;
  ctx.f3 = frequency;
  rex::CallGuest(ctx, base, bp::kSndBDesignBandPass, {design});
  const uint32_t den = rex::Load32(base, design + sound_b_processing::filter_design::kDenCount), num = rex::Load32(base, design + sound_b_processing::filter_design::kNumCount);
  if (den > 8 || num > 8) {
    ctx.r3 = 0;
    return;
  }
  rex::StoreF32(base, coefs + sound_b_processing::iir_filter::kGain, float(rex::LoadF64(base, design + sound_b_processing::filter_design::kGain)));
  rex::Store32(base, coefs + sound_b_processing::iir_filter::kDenCount, den);
  rex::Store32(base, coefs + sound_b_processing::iir_filter::kNumCount, num);
  for (uint32_t i = 0; i < den; ++i) rex::StoreF32(base, coefs + sound_b_processing::iir_filter::kDen + 4 * i, float(rex::LoadF64(base, design + sound_b_processing::filter_design::kDen + 8 * i)));
  for (uint32_t i = 0; i < num; ++i) rex::StoreF32(base, coefs + sound_b_processing::iir_filter::kNum + 4 * i, float(rex::LoadF64(base, design + sound_b_processing::filter_design::kNum + 8 * i)));
  rex::Store32(base, coefs + sound_b_processing::iir_filter::kWord4, 0);
  ctx.r3 = 1;
}

void StoreLanes(uint8_t* base, uint32_t at, float a, float b, float c, float d) {
  rex::StoreF32(base, at, a);
  rex::StoreF32(base, at + 4, b);
  rex::StoreF32(base, at + 8, c);
  rex::StoreF32(base, at + 12, d);
}

// Single-precision steps, each rounded before it is used again.
inline float M(float a, float b) {
  volatile float r = a * b;
  return r;
}
inline float A(float a, float b) {
  volatile float r = a + b;
  return r;
}

// SndBFilterCoefsPrepare (r3 coefficients, f1 rate, f2 shape, f3 frequency) -> r3 the design's
// result; on 1 the block form's vectors follow the new coefficients.
void SndBFilterCoefsPrepare(PPCContext& ctx, uint8_t* base) {
  const uint32_t coefs = uint32_t(ctx.r3);
  const uint64_t r = rex::CallGuest(ctx, base, addr::kSndBFilterCoefsDesign, {coefs});
  if (uint32_t(r) != 1) {
    ctx.r3 = r;
    return;
  }
  const float a1 = rex::LoadF32(base, coefs + sound_b_processing::iir_filter::kDen + 4), a2 = rex::LoadF32(base, coefs + sound_b_processing::iir_filter::kDen + 8);
  const float b0 = rex::LoadF32(base, coefs + sound_b_processing::iir_filter::kNum), b1 = rex::LoadF32(base, coefs + sound_b_processing::iir_filter::kNum + 4);
  const float b2 = rex::LoadF32(base, coefs + sound_b_processing::iir_filter::kNum + 8);
  const float g = rex::LoadF32(base, coefs + sound_b_processing::iir_filter::kGain);
  const float h1 = -a1;
  const float a1s = M(a1, a1);
  const float h2 = A(a1s, -a2);
  const float h3 = A(M(M(2.0f, a1), a2), -M(a1s, a1));
  const float h4 = A(A(M(a1s, a1s), -M(M(3.0f, a1s), a2)), M(a2, a2));
  const float c0 = b0;
  const float c1 = A(b1, M(h1, b0));
  const float c2 = A(A(b2, M(h1, b1)), M(h2, b0));
  const float c3 = A(A(M(h1, b2), M(h2, b1)), M(h3, b0));
  StoreLanes(base, coefs + sound_b_processing::biquad_block::kGain, g, g, g, g);
  StoreLanes(base, coefs + sound_b_processing::biquad_block::kColumnIn3, 0, 0, 0, c0);
  StoreLanes(base, coefs + sound_b_processing::biquad_block::kColumnIn2, 0, 0, c0, c1);
  StoreLanes(base, coefs + sound_b_processing::biquad_block::kColumnIn1, 0, c0, c1, c2);
  StoreLanes(base, coefs + sound_b_processing::biquad_block::kColumnIn0, c0, c1, c2, c3);
  StoreLanes(base, coefs + sound_b_processing::biquad_block::kColumnXp1, b1, A(b2, M(h1, b1)), A(M(h1, b2), M(h2, b1)), A(M(h2, b2), M(h3, b1)));
  StoreLanes(base, coefs + sound_b_processing::biquad_block::kColumnXp2, b2, M(h1, b2), M(h2, b2), M(h3, b2));
  StoreLanes(base, coefs + sound_b_processing::biquad_block::kColumnYp1, h1, h2, h3, h4);
  StoreLanes(base, coefs + sound_b_processing::biquad_block::kColumnYp2, -a2, M(-a2, h1), M(-a2, h2), M(-a2, h3));
  ctx.r3 = 1;
}

// ---- reverb parameter set ----

float Cell(const uint8_t* base, uint32_t index) { return rex::LoadF32(base, addr::kReverbDefaults + 4 * index); }

// SndBReverbNodeSetDefaults (r3 node).
void SndBReverbNodeSetDefaults(PPCContext& ctx, uint8_t* base) {
  const uint32_t n = uint32_t(ctx.r3);
  rex::Store32(base, n + reverb_node::kExtra, 0);
  rex::StoreF32(base, n + reverb_node::kOutputGain, 1.0f);
  rex::StoreF32(base, n + reverb_node::kPreDelayTime, Cell(base, bm::reverb_defaults::kPreDelay));
  for (uint32_t i = 0; i < 9; ++i) {
    rex::StoreF32(base, n + reverb_node::kFilterA + 4 * i, 0.0f);
    rex::StoreF32(base, n + reverb_node::kFilterB + 4 * i, Cell(base, bm::reverb_defaults::kFilterB + i));
    rex::StoreF32(base, n + reverb_node::kCombTimes + 4 * i, Cell(base, bm::reverb_defaults::kCombTimes + i));
  }
  for (uint32_t k = 0; k < 5; ++k) {
    rex::StoreF32(base, n + reverb_node::kApCoefs + 4 * k, Cell(base, bm::reverb_defaults::kApCoef));
    rex::StoreF32(base, n + reverb_node::kApTimes + 4 * k, Cell(base, bm::reverb_defaults::kApTimes + k));
  }
  rex::StoreF32(base, n + reverb_node::kDecayTime, Cell(base, bm::reverb_defaults::kDecay));
  rex::StoreF32(base, n + reverb_node::kFilterB + 4 * 7, Cell(base, bm::reverb_defaults::kDecay));
}

// SndBReverbNodeSetCombTimes (r3 node, f1 base time, f2 spread).
void SndBReverbNodeSetCombTimes(PPCContext& ctx, uint8_t* base) {
  const uint32_t n = uint32_t(ctx.r3);
  const float s = float(ctx.f1) * rex::LoadF32(base, addr::kTimeScaleK);
  const float spread = float(ctx.f2);
  for (uint32_t i = 0; i < 9; ++i) {
    const float t = rex::LoadF32(base, addr::kCombSpreadT + 4 * i);
    rex::StoreF32(base, n + reverb_node::kCombTimes + 4 * i, std::fma(spread, t, 1.0f) * s);
  }
}

// SndBReverbNodeSetCombFilters (r3 node, f1 base A, f2 base B, f3 spread A, f4 spread B).
void SndBReverbNodeSetCombFilters(PPCContext& ctx, uint8_t* base) {
  const uint32_t n = uint32_t(ctx.r3);
  const float base_a = float(ctx.f1), base_b = float(ctx.f2), spread_a = float(ctx.f3), spread_b = float(ctx.f4);
  for (uint32_t i = 0; i < 9; ++i) {
    const float u = rex::LoadF32(base, addr::kCombSpreadU + 4 * i);
    rex::StoreF32(base, n + reverb_node::kFilterA + 4 * i, std::fma(spread_a, u, 1.0f) * base_a);
    rex::StoreF32(base, n + reverb_node::kFilterB + 4 * i, std::fma(spread_b, u, 1.0f) * base_b);
  }
}

// ---- reverb node ----

uint32_t Comb(uint32_t n, uint32_t i) { return n + reverb_node::kCombs + reverb_node::kCombSize * i; }
uint32_t Allpass(uint32_t n, uint32_t k) { return n + reverb_node::kAllpasses + reverb_node::kAllpassSize * k; }

// SndBReverbNodeInit (r3 node, r4 allocator, r5 name) -> r3 node.
void SndBReverbNodeInit(PPCContext& ctx, uint8_t* base) {
  const uint32_t n = uint32_t(ctx.r3);
  rex::FillGuest(base, n + node::kBaseSize, 0, reverb_node::kSize - node::kBaseSize);
  InitNodeBase(base, n, addr::kSndBReverbNodeClass, uint32_t(ctx.r4), uint32_t(ctx.r5));
  for (uint32_t i = 0; i < 9; ++i) {
    InitLine(base, Comb(n, i), addr::kSndBCombClass, 4);
    rex::Store32(base, Comb(n, i) + reverb_node::kCombFilter, addr::kSndBFilterCoefsClass);
  }
  for (uint32_t k = 0; k < 5; ++k) InitLine(base, Allpass(n, k), addr::kSndBRingClass, 4);
  InitLine(base, n + reverb_node::kPreDelay, addr::kSndBRingClass, 4);
  ctx.r3 = n;
}

}  // namespace

// The comb and all-pass lengths: n stepped up past small odd divisors.
uint32_t AdjustedLength(uint32_t n) {
  if (n < 6) return n;
  uint32_t limit = n / 2 + 1, d = 3;
  for (;;) {
    if (n % d == 0) {
      ++n;
      limit = n / 2 + 1;
      d = 5;
      if (limit <= 5) break;
    } else {
      d += 2;
      if (limit <= d) break;
    }
  }
  return n;
}

namespace {

void Lanes(uint8_t* base, uint32_t at, float v) { StoreLanes(base, at, v, v, v, v); }

// SndBReverbSetupLines (r3 node) -> r3 1 when every line was made.
void SndBReverbSetupLines(PPCContext& ctx, uint8_t* base) {
  const uint32_t n = uint32_t(ctx.r3);
  const uint32_t allocator = rex::Load32(base, n + node::kAllocator);
  const float rate = rex::LoadF32(base, n + reverb_node::kRate);
  auto resize = [&](uint32_t line, uint32_t length) {
    return uint32_t(rex::CallGuest(ctx, base, addr::kSndBRingResize, {line, allocator, 2, length})) != 0;
  };
  ctx.r3 = 0;
  if (!resize(n + reverb_node::kPreDelay, Samples(base, rex::LoadF32(base, n + reverb_node::kPreDelayTime), rate))) return;
  for (uint32_t i = 0; i < 9; ++i) {
    const uint32_t c = Comb(n, i);
    ctx.f1 = rate;
    ctx.f2 = rex::LoadF32(base, n + reverb_node::kFilterA + 4 * i);
    ctx.f3 = rex::LoadF32(base, n + reverb_node::kFilterB + 4 * i);
    rex::CallGuest(ctx, base, addr::kSndBFilterCoefsPrepare, {c + reverb_node::kCombFilter});
    const uint32_t length = AdjustedLength(Samples(base, rex::LoadF32(base, n + reverb_node::kCombTimes + 4 * i), rate));
    const float g = rex::LoadF32(base, n + reverb_node::kCombGains + 4 * i);
    rex::StoreF32(base, c + reverb_node::kCombGain, g);
    Lanes(base, c + reverb_node::kCombGainLanes, g);
    if (!resize(c, length)) return;
  }
  for (uint32_t k = 0; k < 5; ++k) {
    const uint32_t a = Allpass(n, k);
    const uint32_t length = AdjustedLength(Samples(base, rex::LoadF32(base, n + reverb_node::kApTimes + 4 * k), rate));
    const float g = rex::LoadF32(base, n + reverb_node::kApCoefs + 4 * k);
    rex::StoreF32(base, a + reverb_node::kApCoef, g);
    Lanes(base, a + reverb_node::kApCoefLanes, g);
    if (!resize(a, length)) return;
    const float t = A(1.0f, -M(g, g));
    rex::StoreF32(base, a + reverb_node::kApTransfer, t);
    Lanes(base, a + reverb_node::kApTransferLanes, t);
    Lanes(base, a + reverb_node::kApNegTransferLanes, -t);
  }
  ctx.r3 = 1;
}

// SndBReverbUpdate (r3 node): comb gains C^(t/d), then every line made anew (the tail is cut).
void SndBReverbUpdate(PPCContext& ctx, uint8_t* base) {
  const uint32_t n = uint32_t(ctx.r3);
  const double c = rex::LoadF32(base, addr::kDecayC);
  const float decay = rex::LoadF32(base, n + reverb_node::kDecayTime);
  for (uint32_t i = 0; i < 9; ++i) {
    const float q = rex::LoadF32(base, n + reverb_node::kCombTimes + 4 * i) / decay;
    rex::StoreF32(base, n + reverb_node::kCombGains + 4 * i, float(std::pow(c, double(q))));
  }
  const bool ok = uint32_t(rex::CallGuest(ctx, base, addr::kSndBReverbSetupLines, {n})) != 0;
  if (!ok) rex::CallGuest(ctx, base, ba::kSndBNotify0, {0, addr::kMsgReverbLines});
  rex::Store32(base, n + reverb_node::kReady, ok ? 1 : 0);
}

// SndBReverbNodeCreate (r3 allocator, r4 name) -> r3 node or 0; a node whose lines failed comes back
// not ready and passes its input through.
void SndBReverbNodeCreate(PPCContext& ctx, uint8_t* base) {
  const uint32_t allocator = uint32_t(ctx.r3), name = uint32_t(ctx.r4);
  const uint32_t n = rex::CallGuestU32(ctx, base, ba::kSndBNewMode1, {reverb_node::kSize, allocator, addr::kTagNode, 16});
  if (n == 0) {
    rex::CallGuest(ctx, base, ba::kSndBReportCode, {0, addr::kMsgNodeNoMemory, kNoMemory});
    ctx.r3 = 0;
    return;
  }
  rex::CallGuest(ctx, base, addr::kSndBReverbNodeInit, {n, allocator, name});
  rex::Store32(base, n + reverb_node::kReady, 0);
  rex::Store32(base, n + reverb_node::kRate, rex::Load32(base, addr::kSndBOutputRate));
  rex::CallGuest(ctx, base, addr::kSndBReverbNodeSetDefaults, {n});
  rex::CallGuest(ctx, base, addr::kSndBReverbUpdate, {n});
  ctx.r3 = n;
}

// SndBReverbRender (r3 node, r4 block): channel 0 in, channels 0-3 out, four frames per step. A
// frame count that is not a whole number of steps is refused (the block stays as its source
// rendered it): the last step would write past the channels.
void SndBReverbRender(PPCContext& ctx, uint8_t* base) {
  const uint32_t n = uint32_t(ctx.r3), block = uint32_t(ctx.r4);
  PullFirst(ctx, base, n, block);
  if (rex::Load32(base, n + reverb_node::kReady) == 0) return;
  const uint32_t frames = rex::Load32(base, block + sound_b_processing::channel_set::kBufferCount) >= 4 ? rex::Load32(base, block + sound_b_processing::channel_set::kSampleCount) : 0;
  if (frames % 4 != 0) return;
  uint32_t ch[4];
  for (uint32_t c = 0; c < 4; ++c) ch[c] = rex::Load32(base, block + 4 * c);
  Lanes(base, n + reverb_node::kGainLanes, rex::LoadF32(base, n + reverb_node::kOutputGain));
  const bool active = Active(base, block, 0) != 0;
  for (uint32_t s = 0; s < frames; s += 4) {
    PPCVectorRegister v{};
    for (uint32_t i = 0; i < 4; ++i) v.u32[i] = active ? rex::Load32(base, ch[0] + 4 * (s + i)) : 0;
    ctx.v1 = v;
    rex::CallGuest(ctx, base, bp::kSndBReverbBlock, {0, n, ch[0] + 4 * s, ch[1] + 4 * s, ch[2] + 4 * s, ch[3] + 4 * s});
  }
  for (uint32_t c = 0; c < 4; ++c) SetActive(base, block, c, 1);
  rex::Store32(base, block + sound_b_processing::channel_set::kChannelCount, 4);
}

void ReverbDestruct(PPCContext& ctx, uint8_t* base, uint32_t n) {
  ReleaseLine(ctx, base, n + reverb_node::kPreDelay);
  for (uint32_t k = 5; k-- > 0;) {
    rex::Store32(base, Allpass(n, k), addr::kSndBRingClass);
    ReleaseLine(ctx, base, Allpass(n, k));
  }
  for (uint32_t i = 9; i-- > 0;) {
    rex::Store32(base, Comb(n, i), addr::kSndBRingClass);
    rex::Store32(base, Comb(n, i) + reverb_node::kCombFilter, addr::kSndBFilterCoefsClass);
    ReleaseLine(ctx, base, Comb(n, i));
  }
  rex::CallGuest(ctx, base, bp::kSndBBaseDestruct, {n});
}

// SndBReverbNodeDelete (r3 node, r4 flags) -> r3 node.
void SndBReverbNodeDelete(PPCContext& ctx, uint8_t* base) {
  const uint32_t n = uint32_t(ctx.r3), flags = uint32_t(ctx.r4);
  ReverbDestruct(ctx, base, n);
  if (flags & 1) rex::CallGuest(ctx, base, ba::kSndBDelete, {n, reverb_node::kSize});
  ctx.r3 = n;
}

// SndBCombDelete (r3 section, r4 flags) -> r3 section; a section standing by itself goes back to
// the game's heap.
void SndBCombDelete(PPCContext& ctx, uint8_t* base) {
  const uint32_t c = uint32_t(ctx.r3), flags = uint32_t(ctx.r4);
  rex::Store32(base, c + reverb_node::kCombFilter, addr::kSndBFilterCoefsClass);
  rex::Store32(base, c, addr::kSndBRingClass);
  if (const uint32_t buffer = rex::Load32(base, c + ring::kBuffer); buffer != 0) {
    rex::CallGuest(ctx, base, ba::kSndBDelete, {buffer, rex::Load32(base, c + ring::kCapacity) * 4});
  }
  if (flags & 1) rex::CallGuest(ctx, base, top_level::addr::kOperatorDelete, {c});
  ctx.r3 = c;
}

}  // namespace
REX_GUEST_FUNCTION(addr::kSndBFilterDesignInit, SndBFilterDesignInit)
REX_GUEST_FUNCTION(addr::kSndBFilterDesignDelete, SndBFilterDesignDelete)
REX_GUEST_FUNCTION(addr::kSndBFilterCoefsDesign, SndBIirFilterSetBandPass)
REX_GUEST_FUNCTION(addr::kSndBFilterCoefsPrepare, SndBFilterCoefsPrepare)
REX_GUEST_FUNCTION(addr::kSndBReverbNodeSetDefaults, SndBReverbNodeSetDefaults)
REX_GUEST_FUNCTION(addr::kSndBReverbNodeSetCombTimes, SndBReverbNodeSetCombTimes)
REX_GUEST_FUNCTION(addr::kSndBReverbNodeSetCombFilters, SndBReverbNodeSetCombFilters)
REX_GUEST_FUNCTION(addr::kSndBReverbNodeInit, SndBReverbNodeInit)
REX_GUEST_FUNCTION(addr::kSndBReverbSetupLines, SndBReverbSetupLines)
REX_GUEST_FUNCTION(addr::kSndBReverbUpdate, SndBReverbUpdate)
REX_GUEST_FUNCTION(addr::kSndBReverbNodeCreate, SndBReverbNodeCreate)
REX_GUEST_FUNCTION(addr::kSndBReverbRender, SndBReverbRender)
REX_GUEST_FUNCTION(addr::kSndBReverbNodeDelete, SndBReverbNodeDelete)
REX_GUEST_FUNCTION(addr::kSndBCombDelete, SndBCombDelete)
}  // namespace game::audio_b_modules::output
