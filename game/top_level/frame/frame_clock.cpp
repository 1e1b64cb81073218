// The frame clock at a fixed address: exit request, frame counter, logic steps, frame timings.

#include "game/top_level/frame_clock.h"

#include <cmath>
#include <limits>

#include "game/top_level/neighbours.h"
#include "guest/imports.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace game {
namespace {

using namespace frame_clock;
using rex::Load32;
using rex::Load64;
using rex::Load8;
using rex::LoadF32;
using rex::Store32;
using rex::Store64;
using rex::Store8;
using rex::StoreF32;

constexpr uint32_t Field(uint32_t offset) { return kClock + offset; }

// Takes an offset inside the clock, not a guest address; Field adds the clock's base before the
// guest routine gets it in r3.
void ResetTimer(PPCContext& ctx, uint8_t* base, uint32_t timer_offset) {
  ctx.r3 = Field(timer_offset);
  rex::CallGuest(ctx, base, neighbours::kPerfTimerReset);
}

// Elapsed microseconds of a clock timer, written straight into a clock field.
int64_t SampleTimer(PPCContext& ctx, uint8_t* base, uint32_t timer_offset, uint32_t result_offset) {
  // The guest routine leaves its 64-bit result in memory, at the address given in r3, so the value
  // is read back from the clock field rather than from a register.
  ctx.r3 = Field(result_offset);
  ctx.r4 = Field(timer_offset);
  rex::CallGuest(ctx, base, neighbours::kPerfTimerElapsedUs);
  return int64_t(Load64(base, Field(result_offset)));
}

// Conversion toward zero as the console does it: saturating, NaN to the most negative value.
int32_t TruncateToInt32(float v) {
  if (std::isnan(v)) return std::numeric_limits<int32_t>::min();
  // 2147483648 is the first float past the int32 range, as 2147483647 has no exact float; hence >=
  // here, while the lower bound uses < because -2147483648 itself converts.
  if (v >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
  if (v < -2147483648.0f) return std::numeric_limits<int32_t>::min();
  return int32_t(v);
}

}  // namespace

void FrameClockStepCount(PPCContext& ctx, uint8_t* base) { ctx.r3 = Load32(base, Field(kLogicSteps)); }

void FrameClockResetFrameTimers(PPCContext& ctx, uint8_t* base) {
  ResetTimer(ctx, base, kFrameTimer);
  ResetTimer(ctx, base, kStartTimer);
}

void FrameClockSampleStartTimer(PPCContext& ctx, uint8_t* base) {
  SampleTimer(ctx, base, kStartTimer, kStartGapUs);
}

void FrameClockSampleUpdateTimer(PPCContext& ctx, uint8_t* base) {
  SampleTimer(ctx, base, kUpdateTimer, kUpdateUs);
}

void FrameClockStartDrawTimer(PPCContext& ctx, uint8_t* base) { ResetTimer(ctx, base, kDrawTimer); }

void RequestExit(PPCContext&, uint8_t* base) { Store8(base, Field(kExitRequested), 1); }

void IsExitRequested(PPCContext& ctx, uint8_t* base) { ctx.r3 = Load8(base, Field(kExitRequested)); }

void FrameClockFlagB(PPCContext& ctx, uint8_t* base) { ctx.r3 = Load8(base, Field(kFlagB)); }

void FrameClockFlagC(PPCContext& ctx, uint8_t* base) { ctx.r3 = Load8(base, Field(kFlagC)); }

void FrameClockCounter(PPCContext& ctx, uint8_t* base) { ctx.r3 = Load32(base, Field(kFrameCounter)); }

// Adds this frame's increment to the carried fraction, stores the whole part as the logic step
// count and carries the rest. With ratio mode on, numerator 30, denominator 60 and increment 1, d
// is 0.5: from an empty accumulator the first call gives 0 steps and carries 0.5, the second
// reaches 1.0 and gives 1 step with nothing carried.
void FrameClockComputeSteps(PPCContext& ctx, uint8_t* base) {
  // Single precision throughout, as the console computes it.
  float d = LoadF32(base, Field(kStepIncrement));
  if (Load8(base, Field(kRatioMode)) != 0) {
    float r = LoadF32(base, Field(kRatioNumerator)) / LoadF32(base, Field(kRatioDenominator));
    // The ratio can only slow the steps down: 90 / 60 counts as 1, not 1.5.
    if (r > 1.0f) r = 1.0f;
    d = r * d;
  }
  const float a = LoadF32(base, Field(kStepAccumulator)) + d;
  // The C library's modf splits the sum; both parts of a single-precision value are exact in it.
  rex::GuestStackFrame frame(ctx, base, 8);
  // Guest stack room for the double modf writes. The double argument in f1 uses up the r3 slot, so
  // the pointer travels in r4.
  const uint32_t integer_part = frame.Local();
  ctx.f1 = double(a);
  ctx.r4 = integer_part;
  rex::CallGuest(ctx, base, guest::kModf);
  const float fraction = float(ctx.f1);
  const float whole = float(rex::LoadF64(base, integer_part));
  const float tolerance = LoadF32(base, kSnapTolerance);
  int32_t steps = TruncateToInt32(whole);
  float accumulator = fraction;
  // Snapping to the nearest whole number keeps rounding error from building up: a sum just above 2
  // gives 2 steps, one just below 2 also gives 2, and both leave the accumulator at zero.
  if (fraction < tolerance) {
    accumulator = 0.0f;
  } else if (1.0f - fraction < tolerance) {
    steps = TruncateToInt32(whole + 1.0f);
    accumulator = 0.0f;
  }
  StoreF32(base, Field(kStepAccumulator), accumulator);
  Store32(base, Field(kLogicSteps), uint32_t(steps));
}

void FrameClockInit(PPCContext& ctx, uint8_t* base) {
  // Every field the table names starts at zero unless it says otherwise; the timers keep their
  // per-tick factors, which the static initialisation stored.
  for (uint32_t off = 0; off < kFrameTimer; off += 4) Store32(base, Field(off), 0);
  // Clearing resumes 16 bytes into the spare timer, so everything from kFrameTimer up to there is
  // left untouched. The non-zero defaults have to follow both loops.
  for (uint32_t off = kSpareTimer + 16; off < kSize; off += 4) Store32(base, Field(off), 0);
  StoreF32(base, Field(kStepIncrement), 1.0f);
  // Numerator and denominator start equal, so ratio mode leaves the increment unscaled until one
  // of them changes.
  const float ratio = LoadF32(base, kRatioValue);
  StoreF32(base, Field(kRatioNumerator), ratio);
  StoreF32(base, Field(kRatioDenominator), ratio);
  StoreF32(base, Field(kStepIncrementSetting), 1.0f);
  ResetTimer(ctx, base, kSpareTimer);
  rex::CallGuest(ctx, base, guest::kCurrentGuestThreadId);
  Store32(base, kThreadIdWord, uint32_t(ctx.r3));
  Store8(base, kThreadFlagByte, 1);
}

void FrameClockResetPeaks(PPCContext&, uint8_t* base) {
  // Acts when the counter is a multiple of 120, zero included; other frames return with the peaks
  // intact.
  if (Load32(base, Field(kFrameCounter)) % 120 != 0) return;
  for (uint32_t off : {0x30u, 0x40u, 0x50u, 0x60u, 0x70u, 0x80u}) Store64(base, Field(off), 0);
}

void FrameClockBeginLogic(PPCContext& ctx, uint8_t* base) {
  ResetTimer(ctx, base, kUpdateTimer);
  // The settings are copied once per logic frame, so a later change to them takes effect at the
  // next call. The increment is moved as a raw word, which keeps its float bits.
  Store32(base, Field(kStepIncrement), Load32(base, Field(kStepIncrementSetting)));
  Store8(base, Field(kRatioMode), Load8(base, Field(kRatioModeSetting)));
  // While flag B is set, the step count and the accumulator keep their previous values.
  if (Load8(base, Field(kFlagB)) == 0) rex::CallGuest(ctx, base, kFrameClockComputeSteps);
}

// Both timers are sampled before the buffer swap, so time spent in the swap is not part of either
// figure. The frame counter advances only after the swap returns.
void FrameClockPresent(PPCContext& ctx, uint8_t* base) {
  const int64_t draw = SampleTimer(ctx, base, kDrawTimer, kDrawUs);
  if (draw >= int64_t(Load64(base, Field(kDrawPeakUs)))) Store64(base, Field(kDrawPeakUs), uint64_t(draw));
  const int64_t frame = SampleTimer(ctx, base, kFrameTimer, kFrameUs);
  if (frame >= int64_t(Load64(base, Field(kFramePeakUs)))) Store64(base, Field(kFramePeakUs), uint64_t(frame));
  rex::CallGuest(ctx, base, neighbours::kGlSwapBuffers);
  Store32(base, Field(kFrameCounter), Load32(base, Field(kFrameCounter)) + 1);
}

REX_GUEST_FUNCTION(kFrameClockStepCount, FrameClockStepCount)
REX_GUEST_FUNCTION(kFrameClockResetFrameTimers, FrameClockResetFrameTimers)
REX_GUEST_FUNCTION(kFrameClockSampleStartTimer, FrameClockSampleStartTimer)
REX_GUEST_FUNCTION(kFrameClockSampleUpdateTimer, FrameClockSampleUpdateTimer)
REX_GUEST_FUNCTION(kFrameClockStartDrawTimer, FrameClockStartDrawTimer)
REX_GUEST_FUNCTION(kRequestExit, RequestExit)
REX_GUEST_FUNCTION(kIsExitRequested, IsExitRequested)
REX_GUEST_FUNCTION(kFrameClockFlagB, FrameClockFlagB)
REX_GUEST_FUNCTION(kFrameClockFlagC, FrameClockFlagC)
REX_GUEST_FUNCTION(kFrameClockCounter, FrameClockCounter)
REX_GUEST_FUNCTION(kFrameClockComputeSteps, FrameClockComputeSteps)
REX_GUEST_FUNCTION(kFrameClockInit, FrameClockInit)
REX_GUEST_FUNCTION(kFrameClockResetPeaks, FrameClockResetPeaks)
REX_GUEST_FUNCTION(kFrameClockBeginLogic, FrameClockBeginLogic)
REX_GUEST_FUNCTION(kFrameClockPresent, FrameClockPresent)

}  // namespace game
