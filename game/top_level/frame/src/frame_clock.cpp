// The frame clock at a fixed address: exit request, frame counter, logic steps, frame timings.

#include "game/core/addresses.h"
#include "game/graphics/addresses.h"
#include "game/top_level/addresses.h"
#include "game/top_level/frame_layout.h"
#include "guest/crt.h"
#include "guest/imports.h"
#include "guest/numeric.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace game::top_level {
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

// Turns a record offset into an absolute guest address.
constexpr uint32_t Field(uint32_t offset) { return addr::kFrameClock + offset; }

// Elapsed microseconds of a clock timer, written straight into a clock field.
int64_t SampleTimer(PPCContext& ctx, uint8_t* base, uint32_t timer_offset, uint32_t result_offset) {
  // The timer routine takes the result address first and the timer second, so the elapsed time
  // lands in the record before it is read back.
  rex::CallGuest(ctx, base, core::addr::kPerfTimerElapsedUs, {Field(result_offset), Field(timer_offset)});
  return int64_t(Load64(base, Field(result_offset)));
}

// Returns what the last FrameClockComputeSteps stored, or 0 after FrameClockInit.
void FrameClockStepCount(PPCContext& ctx, uint8_t* base) { ctx.r3 = Load32(base, Field(kLogicSteps)); }

// Starts two measurements at once: the start gap, read by FrameClockSampleStartTimer, and the
// whole frame, read by FrameClockPresent.
void FrameClockResetFrameTimers(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, core::addr::kPerfTimerReset, {Field(kFrameTimer)});
  rex::CallGuest(ctx, base, core::addr::kPerfTimerReset, {Field(kStartTimer)});
}

void FrameClockSampleStartTimer(PPCContext& ctx, uint8_t* base) {
  SampleTimer(ctx, base, kStartTimer, kStartGapUs);
}

// Measures from the reset in FrameClockBeginLogic.
void FrameClockSampleUpdateTimer(PPCContext& ctx, uint8_t* base) {
  SampleTimer(ctx, base, kUpdateTimer, kUpdateUs);
}

// FrameClockPresent ends the interval that starts here.
void FrameClockStartDrawTimer(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, core::addr::kPerfTimerReset, {Field(kDrawTimer)});
}

// The request stays set until the record is initialised again; nothing else here clears the byte.
void RequestExit(PPCContext&, uint8_t* base) { Store8(base, Field(kExitRequested), 1); }

void IsExitRequested(PPCContext& ctx, uint8_t* base) { ctx.r3 = Load8(base, Field(kExitRequested)); }

void FrameClockFlagB(PPCContext& ctx, uint8_t* base) { ctx.r3 = Load8(base, Field(kFlagB)); }

void FrameClockFlagC(PPCContext& ctx, uint8_t* base) { ctx.r3 = Load8(base, Field(kFlagC)); }

void FrameClockCounter(PPCContext& ctx, uint8_t* base) { ctx.r3 = Load32(base, Field(kFrameCounter)); }

// Adds this frame's increment to the carried fraction, runs the whole part as logic steps and
// carries the rest. With an increment of 0.5 from an empty accumulator, successive frames give 0,
// 1, 0, 1 steps.
void FrameClockComputeSteps(PPCContext& ctx, uint8_t* base) {
  // Single precision throughout, as the console computes it.
  float d = LoadF32(base, Field(kStepIncrement));
  if (Load8(base, Field(kRatioMode)) != 0) {
    float r = LoadF32(base, Field(kRatioNumerator)) / LoadF32(base, Field(kRatioDenominator));
    // The ratio can slow the logic but not speed it up: 1/2 halves the increment, while 3/2 counts
    // as 1.
    if (r > 1.0f) r = 1.0f;
    d = r * d;
  }
  const float a = LoadF32(base, Field(kStepAccumulator)) + d;
  // The C library's modf splits the sum; both parts of a single-precision value are exact in it.
  rex::GuestStackFrame frame(ctx, base, 8);
  // The 8-byte stack local receives the whole part, which modf writes as a double through a guest
  // pointer.
  const uint32_t integer_part = frame.Local();
  const float fraction = float(guest::CallModf(ctx, base, double(a), integer_part));
  const float whole = float(rex::LoadF64(base, integer_part));
  const float tolerance = LoadF32(base, addr::kFrameClockSnapTolerance);
  int32_t steps = guest::TruncateToInt32(whole);
  float accumulator = fraction;
  // Snapping keeps rounding errors from building up in the accumulator. If the tolerance were
  // 0.01, a sum of 2.004 would give 2 steps and 1.995 would also give 2, both with nothing
  // carried.
  if (fraction < tolerance) {
    accumulator = 0.0f;
  } else if (1.0f - fraction < tolerance) {
    // The sum lies just under the next whole number, so that step is taken now and its remainder
    // dropped.
    steps = guest::TruncateToInt32(whole + 1.0f);
    accumulator = 0.0f;
  }
  StoreF32(base, Field(kStepAccumulator), accumulator);
  Store32(base, Field(kLogicSteps), uint32_t(steps));
}

void FrameClockInit(PPCContext& ctx, uint8_t* base) {
  // Every field the table names starts at zero unless it says otherwise; the timers keep their
  // per-tick factors, which the static initialisation stored.
  for (uint32_t off = 0; off < kFrameTimer; off += 4) Store32(base, Field(off), 0);
  // Resumes after the last timer, at 0xD8, and so clears the two settings as well; the nonzero
  // defaults must be stored after this loop.
  for (uint32_t off = kSpareTimer + 16; off < kSize; off += 4) Store32(base, Field(off), 0);
  StoreF32(base, Field(kStepIncrement), 1.0f);
  const float ratio = LoadF32(base, addr::kFrameClockRatioValue);
  // Numerator and denominator start equal.
  StoreF32(base, Field(kRatioNumerator), ratio);
  StoreF32(base, Field(kRatioDenominator), ratio);
  // The setting needs the same default as the working increment, since FrameClockBeginLogic copies
  // it over that field every time.
  StoreF32(base, Field(kStepIncrementSetting), 1.0f);
  rex::CallGuest(ctx, base, core::addr::kPerfTimerReset, {Field(kSpareTimer)});
  // Records the guest thread that runs the initialisation, then raises the flag once the id is in
  // place.
  Store32(base, addr::kFrameClockThreadId, uint32_t(rex::CallGuest(ctx, base, guest::kCurrentGuestThreadId)));
  Store8(base, addr::kFrameClockThreadFlag, 1);
}

// The peaks (and the two words after the draw peak) are cleared every 120 frames.
void FrameClockResetPeaks(PPCContext&, uint8_t* base) {
  constexpr uint32_t kPeakResetFrames = 120;
  // A counter of 0 passes this test too, so peaks are cleared at 0, 120, 240 and so on.
  if (Load32(base, Field(kFrameCounter)) % kPeakResetFrames != 0) return;
  // The stride of 16 steps from peak to peak, at 0x30, 0x40 up to 0x80, and leaves the latest
  // times between them alone.
  for (uint32_t off = kFramePeakUs; off < kFrameTimer; off += 16) Store64(base, Field(off), 0);
}

// Opens the logic part of a frame. Settings are taken over here, so a change made later in the
// frame counts from the next call.
void FrameClockBeginLogic(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, core::addr::kPerfTimerReset, {Field(kUpdateTimer)});
  // Copies the float as a raw 32-bit word, which keeps its bits unchanged.
  Store32(base, Field(kStepIncrement), Load32(base, Field(kStepIncrementSetting)));
  Store8(base, Field(kRatioMode), Load8(base, Field(kRatioModeSetting)));
  // With the flag set, neither the step count nor the accumulator moves.
  if (Load8(base, Field(kFlagB)) == 0) rex::CallGuest(ctx, base, addr::kFrameClockComputeSteps);
}

// Both samples are taken before the swap, so time spent presenting is in neither of them.
void FrameClockPresent(PPCContext& ctx, uint8_t* base) {
  const int64_t draw = SampleTimer(ctx, base, kDrawTimer, kDrawUs);
  // The comparison is signed, matching the 64-bit times.
  if (draw >= int64_t(Load64(base, Field(kDrawPeakUs)))) Store64(base, Field(kDrawPeakUs), uint64_t(draw));
  const int64_t frame = SampleTimer(ctx, base, kFrameTimer, kFrameUs);
  if (frame >= int64_t(Load64(base, Field(kFramePeakUs)))) Store64(base, Field(kFramePeakUs), uint64_t(frame));
  rex::CallGuest(ctx, base, graphics::addr::kGlSwapBuffers);
  // Counts the frame once the swap has returned; the unsigned counter wraps to 0 after 0xFFFFFFFF.
  Store32(base, Field(kFrameCounter), Load32(base, Field(kFrameCounter)) + 1);
}

}  // namespace

// Ties each guest address to its routine, so that calls by address, such as the one in
// FrameClockBeginLogic, arrive here.
REX_GUEST_FUNCTION(addr::kFrameClockStepCount, FrameClockStepCount)
REX_GUEST_FUNCTION(addr::kFrameClockResetFrameTimers, FrameClockResetFrameTimers)
REX_GUEST_FUNCTION(addr::kFrameClockSampleStartTimer, FrameClockSampleStartTimer)
REX_GUEST_FUNCTION(addr::kFrameClockSampleUpdateTimer, FrameClockSampleUpdateTimer)
REX_GUEST_FUNCTION(addr::kFrameClockStartDrawTimer, FrameClockStartDrawTimer)
REX_GUEST_FUNCTION(addr::kRequestExit, RequestExit)
REX_GUEST_FUNCTION(addr::kIsExitRequested, IsExitRequested)
REX_GUEST_FUNCTION(addr::kFrameClockFlagB, FrameClockFlagB)
REX_GUEST_FUNCTION(addr::kFrameClockFlagC, FrameClockFlagC)
REX_GUEST_FUNCTION(addr::kFrameClockCounter, FrameClockCounter)
REX_GUEST_FUNCTION(addr::kFrameClockComputeSteps, FrameClockComputeSteps)
REX_GUEST_FUNCTION(addr::kFrameClockInit, FrameClockInit)
REX_GUEST_FUNCTION(addr::kFrameClockResetPeaks, FrameClockResetPeaks)
REX_GUEST_FUNCTION(addr::kFrameClockBeginLogic, FrameClockBeginLogic)
REX_GUEST_FUNCTION(addr::kFrameClockPresent, FrameClockPresent)

}  // namespace game::top_level
