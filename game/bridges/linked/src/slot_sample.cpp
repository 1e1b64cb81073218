// A slot's sample on its way to the coming frame: read from the slot object with rates against the
// previous frame's sample, carried forward over the frames it is late, and stepped to each replayed
// frame's clock, where the object is written and its per-object routine runs.

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "game/emu_native/addresses.h"
#include "guest/numeric.h"
#include "linked_internal.h"
#include "rex/function_table.h"

namespace game::bridges {
namespace {

// Slot-object fields the sample is read from and written to.
constexpr uint32_t kObjX = 0x1C, kObjY = 0x20, kObjZ = 0x24, kObjArea = 0x30, kObjSpeed = 0x34;
constexpr uint32_t kObjHeading = 0x48, kObjTripleB = 0x4E, kObjTripleC = 0x5C, kObjOutPlace = 0x60;
constexpr uint32_t kObjTripleD = 0x9E, kObjTripleE = 0xA0, kObjTripleF = 0xA2, kObjTripleG = 0xA4;
constexpr uint32_t kObjVelocityX = 0xA8, kObjVelocityZ = 0xB0;
// The first copy, 0x4E, is also kObjTripleB, so what SlotSampleStep writes there lands in the
// field that SlotSampleRead takes triple B from.
constexpr uint32_t kObjHeadingCopies[3] = {0x4E, 0x58, 0x272};
constexpr uint16_t kOutOfRacePlace = 0x8000;

// The 16-bit triples read from the object, with their place in the sample and in the previous one.
struct Triple {
  // Offsets of one quantity in three places. In the sample and in the previous record a triple
  // starts with its rate. The previous record then has the value at the sample at +2 and the
  // current value at +4, six bytes in total.
  uint32_t object, sample, prev;
};
// The order matters: SlotSampleRead addresses entries 0-1 and 2-5 by index, and so does kCarried.
// SlotSampleCommit copies the rates as one block, so the last column must keep the sample's
// spacing: 0x18 + 6 = 0x1E, then twelve bytes for the float triple C at 0x24, which has no entry
// here, then 0x30.
constexpr Triple kTriples[] = {{kObjHeading, slot_sample::kTripleA, 0x18}, {kObjTripleB, slot_sample::kTripleB, 0x1E},
                               {kObjTripleD, slot_sample::kTripleD, 0x30}, {kObjTripleE, slot_sample::kTripleE, 0x36},
                               {kObjTripleF, slot_sample::kTripleF, 0x3C}, {kObjTripleG, slot_sample::kTripleG, 0x42}};
// The triples a repeated sample carries one frame on (D to G), by index into kTriples.
constexpr int kCarried[] = {2, 3, 4, 5};
constexpr uint32_t kPrevTripleC = 0x24;  // f32 rate, value at the sample, value now

float SampleFloat(uint8_t* base, uint32_t sample, uint32_t offset) { return rex::LoadF32(base, sample + offset); }

// SlotSampleRead (sample, object, slot): the slot's newest state and its rates per frame
void SlotSampleRead(PPCContext& ctx, uint8_t* base) {
  // The arguments are copied out first because the RAM accessors return through r3.
  const uint32_t sample = uint32_t(ctx.r3), object = uint32_t(ctx.r4), slot = uint8_t(ctx.r5);
  rex::Store32(base, sample + slot_sample::kObject, object);
  rex::Store8(base, sample + slot_sample::kSlot, uint8_t(slot));
  // Valid stays 0 until the sample is complete, so after an early return the extrapolation, the
  // step and the commit all skip this slot. Zero frames and zero age also make ReplayDepth give no
  // replayed frames.
  rex::Store8(base, sample + slot_sample::kValid, 0);
  rex::Store32(base, sample + slot_sample::kFrames, 0);
  rex::Store32(base, sample + slot_sample::kAge, 0);
  if (slot >= kSlots) return;
  // Slot 3 stands at z = coordinate + 3 * spacing, with the same x as the others. The sample
  // remains invalid, so SlotSampleStep does not move the object off its place.
  if (Ram8(ctx, base, object + slot_object::kOutOfRace) != 0) {
    // Out of the race: parked in a row off the course, one place per slot.
    const float at = rex::LoadF32(base, addr::kOutOfRaceCoordinate);
    SetRam16(ctx, base, object + kObjOutPlace, kOutOfRacePlace);
    SetRamFloat(ctx, base, object + kObjX, at);
    SetRamFloat(ctx, base, object + kObjZ, std::fmaf(float(slot), rex::LoadF32(base, addr::kOutOfRaceSpacing), at));
    return;
  }
  // A zero clock or period ends the read with an invalid sample. The period must not be zero
  // later, since SlotSampleStep divides by it.
  const uint32_t clock = rex::Load32(base, BlockField(bridge_block::kSlotClocks) + 4 * slot);
  rex::Store32(base, sample + slot_sample::kClock, clock);
  if (clock == 0) return;
  const uint16_t period = rex::Load16(base, BlockField(bridge_block::kSlotPeriods) + 2 * slot);
  rex::Store16(base, sample + slot_sample::kPeriod, period);
  if (period == 0) return;
  // Unsigned subtraction, so it holds across a wrap of the clock. ReplayDepth reads the age as
  // signed and takes a negative one as no frames.
  rex::Store32(base, sample + slot_sample::kAge, rex::Load32(base, BlockField(bridge_block::kClock)) - clock);

  rex::Store32(base, sample + slot_sample::kX, Ram32(ctx, base, object + kObjX));
  rex::Store32(base, sample + slot_sample::kY, Ram32(ctx, base, object + kObjY));
  rex::Store32(base, sample + slot_sample::kZ, Ram32(ctx, base, object + kObjZ));
  rex::Store32(base, sample + slot_sample::kGapFactor, Ram32(ctx, base, object + slot_object::kGapFactor));
  rex::Store32(base, sample + slot_sample::kArea, Ram32(ctx, base, object + kObjArea));
  const uint32_t speed = Ram32(ctx, base, object + kObjSpeed);
  rex::Store32(base, sample + slot_sample::kSpeedAtSample, speed);
  rex::Store32(base, sample + slot_sample::kSpeedNow, speed);
  // The value at the sample stays as read and is what the next rate is measured from; the current
  // value is the one that the extrapolation or the carry moves.
  for (int t = 0; t < 2; ++t) {
    const uint16_t v = uint16_t(Ram16(ctx, base, object + kTriples[t].object));
    rex::Store16(base, kTriples[t].sample + sample + slot_sample::kAtSample, v);
    rex::Store16(base, kTriples[t].sample + sample + slot_sample::kNow, v);
  }
  const uint32_t c = Ram32(ctx, base, object + kObjTripleC);
  rex::Store32(base, sample + slot_sample::kTripleC + 4, c);
  rex::Store32(base, sample + slot_sample::kTripleC + 8, c);
  for (int t = 2; t < 6; ++t) {
    const uint16_t v = uint16_t(Ram16(ctx, base, object + kTriples[t].object));
    rex::Store16(base, kTriples[t].sample + sample + slot_sample::kAtSample, v);
    rex::Store16(base, kTriples[t].sample + sample + slot_sample::kNow, v);
  }
  // Rates start at zero, so a slot with no usable previous sample is carried on with constant
  // speed and heading.
  rex::StoreF32(base, sample + slot_sample::kSpeedRate, 0.0f);
  rex::StoreF32(base, sample + slot_sample::kTripleC, 0.0f);
  for (const Triple& t : kTriples) rex::Store16(base, sample + t.sample + slot_sample::kRate, 0);
  rex::Store16(base, sample + slot_sample::kAreaHeading, AreaHeading(ctx, base, rex::Load32(base, sample + slot_sample::kArea)));

  const uint32_t prev = PrevSample(slot);
  // A null kPrev tells SlotSampleCommit that there is no record to take halfwords or an older
  // clock from, so it starts a new one from this sample.
  if (rex::Load8(base, prev + prev_sample::kValid) == 0) {
    rex::Store32(base, sample + slot_sample::kPrev, 0);
    rex::Store8(base, sample + slot_sample::kValid, 1);
    return;
  }
  rex::Store32(base, sample + slot_sample::kPrev, prev);
  const uint32_t prev_clock = rex::Load32(base, prev + prev_sample::kClock);
  // The factor is one period over the time between the samples. With a period of 16667 and samples
  // 33334 apart it is 0.5, so a heading change of 100 becomes a rate of 50 per frame.
  if (clock > prev_clock) {
    // A new sample: the change since the previous one, scaled to one frame.
    const float f = float(period) / float(clock - prev_clock);
    // The speed rate alone is damped: it moves from the previous rate toward the newly measured
    // one by the blend factor, where 0 would keep the old rate and 1 would take the new one.
    const float prev_rate = rex::LoadF32(base, prev + prev_sample::kRates);
    const float change = SampleFloat(base, sample, slot_sample::kSpeedAtSample) - rex::LoadF32(base, prev + prev_sample::kRates + 4);
    const float toward = std::fmaf(change, f, -prev_rate);
    rex::StoreF32(base, sample + slot_sample::kSpeedRate, std::fmaf(rex::LoadF32(base, addr::kSpeedRateBlend), toward, prev_rate));
    for (const Triple& t : kTriples) {
      // The cast to 16 bits makes the difference wrap the short way round: from 0xFFF0 to 0x0010
      // it is +0x20. Truncation then drops fractions, so a change of 1 at factor 0.5 gives rate 0.
      const int16_t d = int16_t(rex::Load16(base, sample + t.sample + slot_sample::kAtSample) - rex::Load16(base, prev + t.prev + 2));
      rex::Store16(base, sample + t.sample + slot_sample::kRate, uint16_t(guest::TruncateToInt32(float(float(d) * f))));
    }
    // The previous rate is subtracted and added back, so apart from rounding the result is just
    // the scaled change, without the damping the speed gets.
    const float c_rate = rex::LoadF32(base, prev + kPrevTripleC);
    const float c_change = SampleFloat(base, sample, slot_sample::kTripleC + 4) - rex::LoadF32(base, prev + kPrevTripleC + 4);
    rex::StoreF32(base, sample + slot_sample::kTripleC, std::fmaf(c_change, f, -c_rate) + c_rate);
  } else if (clock == prev_clock) {
    // No new sample: the previous rates carried, triples C to G moved on one frame here and in the
    // object (the heading, triple B and the speed move with the extrapolation).
    rex::Store32(base, sample + slot_sample::kFrames, rex::Load32(base, prev + prev_sample::kFrames) + 1);
    // The frame count stored above grows by one for each frame without a newer clock, because the
    // commit keeps the old clock and the count together. It decides how far SlotSampleExtrapolate
    // carries the sample.
    rex::Store32(base, sample + slot_sample::kSpeedRate, rex::Load32(base, prev + prev_sample::kRates));
    for (const Triple& t : kTriples) rex::Store16(base, sample + t.sample, rex::Load16(base, prev + t.prev));
    rex::Store32(base, sample + slot_sample::kTripleC, rex::Load32(base, prev + kPrevTripleC));
    // The move starts from the previous record's current value, not from the value just read from
    // the object, so repeated frames add up: rate 2 and current value 10 give 12, then 14.
    const float c_now = rex::LoadF32(base, prev + kPrevTripleC) + rex::LoadF32(base, prev + kPrevTripleC + 8);
    rex::StoreF32(base, sample + slot_sample::kTripleC + 8, c_now);
    for (int i : kCarried) {
      const Triple& t = kTriples[i];
      rex::Store16(base, sample + t.sample + slot_sample::kNow, uint16_t(rex::Load16(base, prev + t.prev) + rex::Load16(base, prev + t.prev + 4)));
    }
    // SlotSampleStep does not write triples C to G, so their object fields are moved here.
    SetRamFloat(ctx, base, object + kObjTripleC, c_now);
    for (int i : kCarried) {
      SetRam16(ctx, base, object + kTriples[i].object, rex::Load16(base, sample + kTriples[i].sample + slot_sample::kNow));
    }
  } else {
    // The clock went back: the previous sample no longer applies.
    std::memset(rex::HostPtr(base, prev), 0, prev_sample::kSize);
  }
  // After a backward clock the rates are still zero and kPrev points at the cleared record. Its
  // clock of 0 is below this sample's nonzero clock, so the commit stores the sample as a new one.
  rex::Store8(base, sample + slot_sample::kValid, 1);
}

// SlotSampleExtrapolate (sample): a late sample carried forward frame by frame with its rates
void SlotSampleExtrapolate(PPCContext& ctx, uint8_t* base) {
  const uint32_t sample = uint32_t(ctx.r3);
  if (rex::Load8(base, sample + slot_sample::kValid) == 0) return;
  const int32_t frames = int32_t(rex::Load32(base, sample + slot_sample::kFrames));
  // Zero frames means a fresh sample that needs no carrying; from 20 on the sample is left as it
  // was read.
  if (frames >= 1 && frames <= 19) {
    const uint32_t period = rex::Load16(base, sample + slot_sample::kPeriod);
    uint32_t age = rex::Load32(base, sample + slot_sample::kAge);
    float speed = SampleFloat(base, sample, slot_sample::kSpeedNow);
    uint16_t heading = rex::Load16(base, sample + slot_sample::kTripleA + slot_sample::kNow);
    uint16_t b = rex::Load16(base, sample + slot_sample::kTripleB + slot_sample::kNow);
    float x = SampleFloat(base, sample, slot_sample::kX), z = SampleFloat(base, sample, slot_sample::kZ);
    const float rate = SampleFloat(base, sample, slot_sample::kSpeedRate), gap = SampleFloat(base, sample, slot_sample::kGapFactor);
    const uint16_t heading_rate = rex::Load16(base, sample + slot_sample::kTripleA), b_rate = rex::Load16(base, sample + slot_sample::kTripleB);
    // Speed and headings advance before the position, so a frame's move uses its new values. Each
    // round also takes one period off the age, which shortens the replay: age 40000 with two
    // frames of 16667 leaves 6666, less than one frame.
    for (int32_t i = 0; i < frames; ++i) {
      age -= period;
      speed = speed + rate;
      heading = uint16_t(heading + heading_rate);
      b = uint16_t(b + b_rate);
      const float dist = speed * gap;
      x = std::fmaf(-AngleSin(ctx, base, int16_t(heading)), dist, x);
      z = std::fmaf(AngleCos(ctx, base, int16_t(heading)), dist, z);
    }
    rex::Store32(base, sample + slot_sample::kAge, age);
    rex::StoreF32(base, sample + slot_sample::kSpeedNow, speed);
    rex::Store16(base, sample + slot_sample::kTripleA + slot_sample::kNow, heading);
    rex::Store16(base, sample + slot_sample::kTripleB + slot_sample::kNow, b);
    rex::StoreF32(base, sample + slot_sample::kX, x);
    rex::StoreF32(base, sample + slot_sample::kZ, z);
  }
  // This runs for fresh samples too, as SlotSampleStep starts from these fields. The offset
  // between heading and triple B is fixed here and kept through the turns: 0x1000 and 0x0F00 give
  // 0x100, so a heading turned to 0x1010 puts the other at 0x0F10.
  const uint16_t heading = rex::Load16(base, sample + slot_sample::kTripleA + slot_sample::kNow);
  const uint16_t b = rex::Load16(base, sample + slot_sample::kTripleB + slot_sample::kNow);
  rex::Store16(base, sample + slot_sample::kSmoothed, heading);
  rex::Store16(base, sample + slot_sample::kSmoothedLessOffset, b);
  rex::Store16(base, sample + slot_sample::kHeadingOffset, uint16_t(heading - b));
}

// The smoothing turn toward the area's heading: a sixteenth of the difference, eased by its cosine;
// a difference past a quarter turn is taken from the opposite direction.
int16_t SmoothingTurn(PPCContext& ctx, uint8_t* base, int16_t diff16) {
  // Widening to 32 bits first keeps the absolute value of -0x8000 representable. The exclusive-or
  // shifts the difference by half a turn: 0x5000 becomes -0x3000, and -0x5000 becomes 0x3000.
  int32_t diff = diff16;
  if (std::abs(diff) > 0x4000) diff ^= int32_t(0xFFFF8000u);
  // The cosine brings the turn to almost nothing near a quarter turn, where the two directions are
  // equally far. The shift rounds down, so a product of 15 gives 0 but -1 gives -1.
  const float p = float(float(diff) * AngleCos(ctx, base, diff));
  return int16_t(int16_t(guest::TruncateToInt32(p)) >> 4);
}

// SlotSampleStep (sample, target, payload): the sample brought to a replayed frame's clock, written
// into the object, and the object's own routine run
void SlotSampleStep(PPCContext& ctx, uint8_t* base) {
  const uint32_t sample = uint32_t(ctx.r3), target = uint32_t(ctx.r4), payload = uint32_t(ctx.r5);
  if (rex::Load8(base, sample + slot_sample::kValid) == 0) return;
  const uint32_t link = rex::Load32(base, BlockField(bridge_block::kClock));
  // The gap is the time still to be walked to reach the target. With age 50000 and a target 33334
  // before the link clock it is 16666. For the coming frame the target lies ahead of the clock,
  // and the wrapped subtraction still gives the right signed gap.
  const int32_t gap = int32_t(rex::Load32(base, sample + slot_sample::kAge) - (link - target));
  const uint32_t regs = rex::CallGuestU32(ctx, base, cpu::addr::kEmuRegisters);
  if (gap != 0) {
    rex::Store32(base, sample + slot_sample::kAge, link - target);
    // The probe takes position and area in registers 16 to 19 and hands back the height in 16 and
    // the area in 17. It runs before the move below, so the height belongs to the position the
    // step starts from.
    rex::Store32(base, Register(regs, 16), rex::Load32(base, sample + slot_sample::kX));
    rex::Store32(base, Register(regs, 17), rex::Load32(base, sample + slot_sample::kY));
    rex::Store32(base, Register(regs, 18), rex::Load32(base, sample + slot_sample::kZ));
    rex::Store32(base, Register(regs, 19), rex::Load32(base, sample + slot_sample::kArea));
    const float f = float(gap) / float(rex::Load16(base, sample + slot_sample::kPeriod));
    rex::CallGuest(ctx, base, emu_native::addr::kSurfaceProbeAround, {0});
    rex::Store32(base, sample + slot_sample::kY, rex::Load32(base, Register(regs, 16)));
    const uint32_t area = rex::Load32(base, Register(regs, 17));
    if (area != rex::Load32(base, sample + slot_sample::kArea)) {
      rex::Store32(base, sample + slot_sample::kArea, area);
      rex::Store16(base, sample + slot_sample::kAreaHeading, AreaHeading(ctx, base, area));
    }
    const uint16_t smoothed = rex::Load16(base, sample + slot_sample::kSmoothed);
    const int16_t diff = int16_t(rex::Load16(base, sample + slot_sample::kAreaHeading) - smoothed);
    // The turn is applied once per step with a nonzero gap and is not scaled by the gap's length.
    const uint16_t turned = uint16_t(smoothed + SmoothingTurn(ctx, base, diff));
    rex::Store16(base, sample + slot_sample::kSmoothed, turned);
    rex::Store16(base, sample + slot_sample::kSmoothedLessOffset, uint16_t(turned - rex::Load16(base, sample + slot_sample::kHeadingOffset)));

    float speed;
    // A history payload whose first byte is set supplies the speed for its frame, and later steps
    // continue from it. With no such payload the speed grows by its rate times the fraction of a
    // period walked.
    if (payload != 0 && rex::Load8(base, payload + 0) != 0) {
      speed = rex::LoadF32(base, payload + 4);
    } else {
      speed = std::fmaf(SampleFloat(base, sample, slot_sample::kSpeedRate), f, SampleFloat(base, sample, slot_sample::kSpeedNow));
    }
    rex::StoreF32(base, sample + slot_sample::kSpeedNow, speed);
    const float dist = float(SampleFloat(base, sample, slot_sample::kGapFactor) * speed) * f;
    const int16_t h = int16_t(turned);
    rex::StoreF32(base, sample + slot_sample::kX, std::fmaf(-AngleSin(ctx, base, h), dist, SampleFloat(base, sample, slot_sample::kX)));
    rex::StoreF32(base, sample + slot_sample::kZ, std::fmaf(AngleCos(ctx, base, h), dist, SampleFloat(base, sample, slot_sample::kZ)));
  }
  // Reached with a zero gap as well: the object is rewritten and its routine run for the frame
  // even when the sample has not moved.
  const uint32_t object = rex::Load32(base, sample + slot_sample::kObject);
  SetRam32(ctx, base, object + kObjX, rex::Load32(base, sample + slot_sample::kX));
  SetRam32(ctx, base, object + kObjY, rex::Load32(base, sample + slot_sample::kY));
  SetRam32(ctx, base, object + kObjZ, rex::Load32(base, sample + slot_sample::kZ));
  SetRam32(ctx, base, object + kObjArea, rex::Load32(base, sample + slot_sample::kArea));
  const float speed = SampleFloat(base, sample, slot_sample::kSpeedNow);
  SetRamFloat(ctx, base, object + kObjSpeed, speed);
  const uint16_t smoothed = rex::Load16(base, sample + slot_sample::kSmoothed);
  SetRam16(ctx, base, object + kObjHeading, smoothed);
  for (uint32_t at : kObjHeadingCopies) SetRam16(ctx, base, object + at, rex::Load16(base, sample + slot_sample::kSmoothedLessOffset));
  // The velocity uses the plain speed, while the distance walked above is also multiplied by the
  // gap factor.
  SetRamFloat(ctx, base, object + kObjVelocityX, float(-AngleSin(ctx, base, int16_t(smoothed)) * speed));
  SetRamFloat(ctx, base, object + kObjVelocityZ, float(AngleCos(ctx, base, int16_t(smoothed)) * speed));
  // Register 29 carries the object to the routine. The register file is not put back here;
  // SlotReplayFrame restores it at the end of the frame.
  rex::Store32(base, Register(regs, 29), object);
  rex::CallGuest(ctx, base, emu_native::addr::kNativeProcD, {0});
}

}  // namespace

// SlotReplayFrame calls these by address, in the order read, extrapolate, then step once per
// replayed frame; the step relies on the smoothed headings that the extrapolation sets.
REX_GUEST_FUNCTION(addr::kSlotSampleRead, SlotSampleRead)
REX_GUEST_FUNCTION(addr::kSlotSampleExtrapolate, SlotSampleExtrapolate)
REX_GUEST_FUNCTION(addr::kSlotSampleStep, SlotSampleStep)

}  // namespace game::bridges
