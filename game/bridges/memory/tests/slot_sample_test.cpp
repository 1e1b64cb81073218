// A slot's sample: read from the slot object with its rates against the previous sample, carried
// over the frames it is late, and stepped to a replayed frame's clock. Trigonometry is checked
// against glibc's sine and cosine of the single-precision angle.

#include <cmath>
#include <limits>
#include <vector>

#include "game/emu_native/addresses.h"
#include "linked_test.h"

namespace game::bridges::testing {
namespace {

// Slot 2 is not zero, so the per-slot strides show in the results: its clock is 8 bytes into the
// clock array and its period 4 bytes into the period array.
constexpr uint32_t kSlot = 2;
// A sample's age is the link clock less the slot's clock, so a slot clock of 999,000 would give an
// age of 1000.
constexpr uint32_t kLinkClock = 1'000'000;

// A full turn is 65536 units, so 0x4000 is a quarter turn. The rounding to float matters: the
// float nearest a quarter turn lies a little above it, so Cos(0x4000) is about -4.4e-8 and not
// zero.
float Radians(int32_t angle) { return float(double(angle) * (2 * std::numbers::pi / 65536.0)); }
// The already rounded angle is widened again before the call, so only the final result is rounded
// once more. Working from the unrounded angle would change last bits, and the tests compare for
// exact equality.
float Sin(int32_t angle) { return float(std::sin(double(Radians(angle)))); }
float Cos(int32_t angle) { return float(std::cos(double(Radians(angle)))); }

// Tests of the read lay out the object, the slot's clock and period and, where needed, a previous
// record in guest memory, then call Read and inspect the sample. With no SetPrev the slot has no
// previous record, which is the first-sample case.
class SlotSampleTest : public LinkedTest {
 protected:
  // The base SetUp must run first, because the allocation and the stores use the memory it
  // prepares. The blend of 0.5 is the factor in the speed-rate sums worked out further down.
  void SetUp() override {
    LinkedTest::SetUp();
    sample_ = Alloc(slot_sample::kSize);
    rex::Store32(base(), Block(bridge_block::kClock), kLinkClock);
    rex::StoreF32(base(), addr::kSpeedRateBlend, 0.5f);
  }
  uint32_t object() const { return Object(0); }
  float SampleFloat(uint32_t at) const { return rex::LoadF32(base(), sample_ + at); }
  void SetSlotClock(uint32_t clock, uint16_t period) {
    rex::Store32(base(), Block(bridge_block::kSlotClocks) + 4 * kSlot, clock);
    rex::Store16(base(), Block(bridge_block::kSlotPeriods) + 2 * kSlot, period);
  }
  void Read() { Call(addr::kSlotSampleRead, {sample_, object(), kSlot}); }
  // Lays down the start of the slot's previous record: byte 0 marks it present, +4 is the slot
  // clock it was taken at and +8 counts how many frames that sample has been repeated. Tests write
  // the rates and values that follow themselves.
  void SetPrev(uint32_t clock, uint32_t frames) {
    rex::Store8(base(), Prev(kSlot), 1);
    rex::Store32(base(), Prev(kSlot) + 4, clock);
    rex::Store32(base(), Prev(kSlot) + 8, frames);
  }
  uint32_t sample_ = 0;
};

// The parked position depends on the slot: 0x1C gets the coordinate 100 and 0x24 gets 100 + 2 x
// 7.5 = 115. These two and the halfword at 0x60 are the three accessor writes expected.
TEST_F(SlotSampleTest, AnObjectOutOfTheRaceIsParkedAndTakesNoSample) {
  Poke(object() + slot_object::kOutOfRace, 1, 1);
  rex::StoreF32(base(), addr::kOutOfRaceCoordinate, 100.0f);
  rex::StoreF32(base(), addr::kOutOfRaceSpacing, 7.5f);
  // Clock and period are both usable here, so the invalid sample can only come from the
  // out-of-race byte.
  SetSlotClock(5000, 2000);
  // Counted from here so that accesses made by the setup do not enter the total.
  const PathCounts before = counts_;
  Read();
  EXPECT_EQ(counts_.accessor_writes - before.accessor_writes, 3u);
  EXPECT_EQ(Peek(object() + 0x60, 2), 0x8000u);
  EXPECT_EQ(RamFloat(object() + 0x1C), 100.0f);
  EXPECT_EQ(RamFloat(object() + 0x24), 115.0f);
  EXPECT_EQ(rex::Load8(base(), sample_ + slot_sample::kValid), 0);
  EXPECT_EQ(rex::Load32(base(), sample_ + slot_sample::kAge), 0u);
}

TEST_F(SlotSampleTest, NoClockOrNoPeriodLeavesTheSampleInvalid) {
  // Each pair zeroes one of the two inputs and keeps the other usable, so either one alone must
  // stop the read, and before any heading is asked for.
  for (const auto& [clock, period] : {std::pair<uint32_t, uint16_t>{0, 2000}, {5000, 0}}) {
    SetSlotClock(clock, period);
    Read();
    EXPECT_EQ(rex::Load8(base(), sample_ + slot_sample::kValid), 0);
    EXPECT_EQ(rex::Load32(base(), sample_ + slot_sample::kAge), 0u);
    EXPECT_TRUE(commands_.empty());
  }
}

// A triple is a rate at its start followed by two values. Here the object's own fields fill the
// values and the rates stay zero, as there is nothing to compare with. The 16-bit triples step by
// 2 bytes, triple C holds floats and steps by 4.
TEST_F(SlotSampleTest, AFirstSampleCopiesTheObjectWithZeroRates) {
  SetSlotClock(kLinkClock + 5, 2000);  // ahead of the link clock: the age wraps
  SetRamFloat(object() + 0x1C, 1.0f);
  SetRamFloat(object() + 0x20, 2.0f);
  SetRamFloat(object() + 0x24, 3.0f);
  SetRamFloat(object() + 0x1FC, 0.75f);
  Poke(object() + 0x30, 0x77, 4);
  SetRamFloat(object() + 0x34, 9.0f);
  Poke(object() + 0x48, 0x1234, 2);
  Poke(object() + 0x4E, 0x2345, 2);
  SetRamFloat(object() + 0x5C, 4.5f);
  Poke(object() + 0xA4, 0x0BCD, 2);
  // The heading is looked up by the area number the object holds at 0x30, and only the low half of
  // the answer is kept: 0x55AA1357 gives 0x1357.
  headings_[0x77] = 0x55AA1357;
  Read();
  EXPECT_EQ(rex::Load8(base(), sample_ + slot_sample::kValid), 1);
  EXPECT_EQ(rex::Load32(base(), sample_ + slot_sample::kPrev), 0u);
  EXPECT_EQ(rex::Load32(base(), sample_ + slot_sample::kAge), 0xFFFFFFFBu);
  EXPECT_EQ(SampleFloat(slot_sample::kX), 1.0f);
  EXPECT_EQ(SampleFloat(slot_sample::kZ), 3.0f);
  EXPECT_EQ(SampleFloat(slot_sample::kGapFactor), 0.75f);
  EXPECT_EQ(SampleFloat(slot_sample::kSpeedAtSample), 9.0f);
  EXPECT_EQ(SampleFloat(slot_sample::kSpeedNow), 9.0f);
  EXPECT_EQ(rex::Load16(base(), sample_ + slot_sample::kTripleA + 4), 0x1234);
  EXPECT_EQ(rex::Load16(base(), sample_ + slot_sample::kTripleB + 2), 0x2345);
  EXPECT_EQ(SampleFloat(slot_sample::kTripleC + 8), 4.5f);
  EXPECT_EQ(rex::Load16(base(), sample_ + slot_sample::kTripleG + 4), 0x0BCD);
  EXPECT_EQ(rex::Load16(base(), sample_ + slot_sample::kAreaHeading), 0x1357);
  // Exactly one command for the one heading lookup.
  EXPECT_EQ(commands_, std::vector<uint32_t>{0x300});
  for (uint32_t at : {slot_sample::kTripleA, slot_sample::kTripleB, slot_sample::kTripleD, slot_sample::kTripleE, slot_sample::kTripleF, slot_sample::kTripleG}) {
    EXPECT_EQ(rex::Load16(base(), sample_ + at), 0) << at;
  }
}

// Differences are scaled by f = period / slot-clock change, so a sample that arrives after two
// periods gives half the difference per frame. The rate is taken against the middle value of the
// previous triple (0x1A for A, 0x28 for C).
TEST_F(SlotSampleTest, ANewSampleGivesRatesPerFrame) {
  struct Case {
    uint32_t gap;  // slot-clock change, in frame periods of 2000 over 2
    int16_t a_prev, a_now;
    int16_t rate_a;
    float speed_rate, c_rate;
  };
  // gap 2000 (f = 1): A 0xFFF0 -> 0x0010 wraps to +32. Speed: prev rate 1, prev speed 3, now 7:
  // 1 + 0.5 x ((7 - 3) x 1 - 1) = 2.5. C: prev rate 2, prev 10, now 13: (3 x 1 - 2) + 2 = 3.
  // gap 4000 (f = 0.5): +33 x 0.5 = 16.5 truncates to 16; speed 1 + 0.5 x (2 - 1) = 1.5; C 1.5.
  // gap 4000 with a fall of 33: -16.5 truncates toward zero to -16.
  for (const Case c : {Case{2000, int16_t(0xFFF0), 0x0010, 32, 2.5f, 3.0f}, {4000, 0x0100, 0x0121, 16, 1.5f, 1.5f},
                       {4000, 0x0121, 0x0100, -16, 1.5f, 1.5f}}) {
    SCOPED_TRACE(c.gap);
    SetSlotClock(50'000, 2000);
    // The repeat count of 9 is there to be cleared: a new clock must bring the sample's frame
    // count back to 0.
    SetPrev(50'000 - c.gap, 9);
    rex::StoreF32(base(), Prev(kSlot) + 0x0C, 1.0f);
    rex::StoreF32(base(), Prev(kSlot) + 0x10, 3.0f);
    rex::Store16(base(), Prev(kSlot) + 0x1A, uint16_t(c.a_prev));
    rex::StoreF32(base(), Prev(kSlot) + 0x24, 2.0f);
    rex::StoreF32(base(), Prev(kSlot) + 0x28, 10.0f);
    SetRamFloat(object() + 0x34, 7.0f);
    Poke(object() + 0x48, uint16_t(c.a_now), 2);
    SetRamFloat(object() + 0x5C, 13.0f);
    Read();
    EXPECT_EQ(rex::Load8(base(), sample_ + slot_sample::kValid), 1);
    EXPECT_EQ(rex::Load32(base(), sample_ + slot_sample::kPrev), Prev(kSlot));
    // Read as signed, since the third case expects a negative rate.
    EXPECT_EQ(int16_t(rex::Load16(base(), sample_ + slot_sample::kTripleA)), c.rate_a);
    EXPECT_EQ(SampleFloat(slot_sample::kSpeedRate), c.speed_rate);
    EXPECT_EQ(SampleFloat(slot_sample::kTripleC), c.c_rate);
    EXPECT_EQ(rex::Load32(base(), sample_ + slot_sample::kFrames), 0u);
  }
}

// The same slot clock as in the previous record means no new data arrived, so the repeat count
// goes from 3 to 4. A and B carry only their rates, while C to G also step their last value by the
// rate and write it back to the object, replacing what it held.
TEST_F(SlotSampleTest, ARepeatedSampleCarriesTheRatesAndMovesTriplesCToG) {
  SetSlotClock(50'000, 2000);
  SetPrev(50'000, 3);
  const uint32_t p = Prev(kSlot);
  rex::StoreF32(base(), p + 0x0C, 0.25f);
  rex::Store16(base(), p + 0x18, 7);
  rex::Store16(base(), p + 0x1E, uint16_t(-3));
  rex::StoreF32(base(), p + 0x24, 0.5f);
  // This is the last value of triple C, the one that is stepped: 20 + 0.5 = 20.5. A new sample
  // measures its rate from the middle value at 0x28 instead.
  rex::StoreF32(base(), p + 0x2C, 20.0f);
  rex::Store16(base(), p + 0x30, 5);
  rex::Store16(base(), p + 0x34, 0xFFFE);  // D now; + 5 wraps to 3
  // Rate -1 on the 0x100 stored next gives 0xFF for triple G.
  rex::Store16(base(), p + 0x42, uint16_t(-1));
  rex::Store16(base(), p + 0x46, 0x100);
  Poke(object() + 0x48, 0x4444, 2);
  SetRamFloat(object() + 0x34, 6.0f);
  Read();
  EXPECT_EQ(rex::Load8(base(), sample_ + slot_sample::kValid), 1);
  EXPECT_EQ(rex::Load32(base(), sample_ + slot_sample::kFrames), 4u);
  EXPECT_EQ(SampleFloat(slot_sample::kSpeedRate), 0.25f);
  EXPECT_EQ(rex::Load16(base(), sample_ + slot_sample::kTripleA), 7);
  EXPECT_EQ(int16_t(rex::Load16(base(), sample_ + slot_sample::kTripleB)), -3);
  EXPECT_EQ(SampleFloat(slot_sample::kTripleC + 8), 20.5f);
  EXPECT_EQ(rex::Load16(base(), sample_ + slot_sample::kTripleD + 4), 3);
  EXPECT_EQ(rex::Load16(base(), sample_ + slot_sample::kTripleG + 4), 0xFF);
  EXPECT_EQ(RamFloat(object() + 0x5C), 20.5f);
  EXPECT_EQ(Peek(object() + 0x9E, 2), 3u);
  EXPECT_EQ(Peek(object() + 0xA4, 2), 0xFFu);
  // The heading and the speed are the object's own.
  EXPECT_EQ(rex::Load16(base(), sample_ + slot_sample::kTripleA + 4), 0x4444);
  EXPECT_EQ(SampleFloat(slot_sample::kSpeedNow), 6.0f);
}

// Modulo 32 bits the clock moved on by only 21, but the comparison is plain unsigned and 5 is
// below 0xFFFFFFF0. The whole 80-byte record is cleared and the read goes on as for a first
// sample: valid, with the stored rate of 0.25 not carried.
TEST_F(SlotSampleTest, AClockThatWentBackDropsThePreviousSample) {
  SetSlotClock(5, 2000);  // wrapped past zero: smaller as an unsigned number
  SetPrev(0xFFFFFFF0, 3);
  rex::StoreF32(base(), Prev(kSlot) + 0x0C, 0.25f);
  Read();
  EXPECT_EQ(rex::Load8(base(), sample_ + slot_sample::kValid), 1);
  EXPECT_EQ(SampleFloat(slot_sample::kSpeedRate), 0.0f);
  EXPECT_EQ(std::vector<uint8_t>(rex::HostPtr(base(), Prev(kSlot)), rex::HostPtr(base(), Prev(kSlot) + 80)),
            std::vector<uint8_t>(80, 0));
}

// These tests build the sample by hand and do not call Read, so each field a step depends on is
// set in SetUp or in the test. The number of frames stepped is f = (target - (link clock - age)) /
// period, and it may be zero or negative.
class SlotStepTest : public SlotSampleTest {
 protected:
  void SetUp() override {
    SlotSampleTest::SetUp();
    rex::Store8(base(), sample_ + slot_sample::kValid, 1);
    rex::Store32(base(), sample_ + slot_sample::kObject, object());
    rex::Store16(base(), sample_ + slot_sample::kPeriod, 2000);
    rex::StoreF32(base(), sample_ + slot_sample::kGapFactor, 0.5f);
    rex::Store32(base(), sample_ + slot_sample::kArea, 0x40);
    // Stands in for the surface probe: the height goes back in register 16 and the area in
    // register 17. With area_answer_ at 0 it echoes the area passed in register 19, so by default
    // a step sees no change of area.
    probe_ = &FakeAt(emu_native::addr::kSurfaceProbeAround).Does([this](PPCContext& ctx, uint8_t*) {
      EXPECT_EQ(ctx.r3, 0u);
      SetReg(16, std::bit_cast<uint32_t>(height_));
      SetReg(17, area_answer_ ? area_answer_ : Reg(19));
    });
    // The object must already be in register 29 when this procedure is called.
    proc_d_ = &FakeAt(emu_native::addr::kNativeProcD).Does([this](PPCContext& ctx, uint8_t*) {
      EXPECT_EQ(ctx.r3, 0u);
      EXPECT_EQ(Reg(29), object());
    });
  }
  // The target is a link-clock time. A payload of 0 means none is given.
  void Step(uint32_t target, uint32_t payload = 0) { Call(addr::kSlotSampleStep, {sample_, target, payload}); }
  rex::testing::Fake *probe_ = nullptr, *proc_d_ = nullptr;
  float height_ = 0.0f;
  uint32_t area_answer_ = 0;
};

TEST_F(SlotStepTest, AnInvalidSampleIsLeftAlone) {
  rex::Store8(base(), sample_ + slot_sample::kValid, 0);
  const PathCounts before = counts_;
  Step(kLinkClock);
  EXPECT_EQ(counts_, before);
  EXPECT_EQ(proc_d_->count(), 0u);
}

// The sample's own time is the link clock less 2000, which is the target, so f = 0: no probe and
// no movement, yet the object still receives the position, headings and velocity and the procedure
// still runs.
TEST_F(SlotStepTest, ATargetAtTheSamplesOwnTimeOnlyWritesTheObject) {
  rex::Store32(base(), sample_ + slot_sample::kAge, 2000);
  rex::StoreF32(base(), sample_ + slot_sample::kSpeedNow, 3.0f);
  rex::StoreF32(base(), sample_ + slot_sample::kZ, 9.0f);
  rex::Store16(base(), sample_ + slot_sample::kSmoothed, 0x4000);
  rex::Store16(base(), sample_ + slot_sample::kSmoothedLessOffset, 0x3000);
  Step(kLinkClock - 2000);
  EXPECT_EQ(probe_->count(), 0u);
  EXPECT_EQ(RamFloat(object() + 0x24), 9.0f);
  EXPECT_EQ(Peek(object() + 0x48, 2), 0x4000u);
  for (uint32_t at : {0x4Eu, 0x58u, 0x272u}) EXPECT_EQ(Peek(object() + at, 2), 0x3000u) << at;
  // The velocity follows the smoothed heading 0x4000, not the 0x3000 that goes to the other
  // heading fields. It comes to about -3 here and a tiny negative number at 0xB0.
  EXPECT_EQ(RamFloat(object() + 0xA8), float(-Sin(0x4000) * 3.0f));
  EXPECT_EQ(RamFloat(object() + 0xB0), float(Cos(0x4000) * 3.0f));
  EXPECT_EQ(proc_d_->count(), 1u);
}

// With age 0 and a target 2000 earlier, f is -1, and the turn still goes toward the area's
// heading: stepping back in time does not reverse it.
TEST_F(SlotStepTest, SmoothingTurnsASixteenthTowardTheAreaHeading) {
  struct Case {
    int32_t diff;
    int16_t turn;
  };
  // Past a quarter turn the difference is taken from the other side: 0x4001 -> -0x3FFF, whose
  // cosine is small and positive; 0x4000 itself is kept (cosine just below zero). Small
  // differences: 10 -> 0, -10 -> -1 (the shift is arithmetic), 160 -> 159 x 1/16 -> 9, -160 -> -10.
  auto turn = [](int32_t d) { return int16_t(int16_t(int32_t(float(float(d) * Cos(d)))) >> 4); };
  for (const Case c : {Case{0x4001, turn(-0x3FFF)}, {-0x4001, turn(0x3FFF)}, {0x4000, turn(0x4000)}, {10, 0},
                       {-10, -1}, {160, 9}, {-160, -10}}) {
    SCOPED_TRACE(c.diff);
    // A step rewrites the age for its target, so it is set again for each case.
    rex::Store32(base(), sample_ + slot_sample::kAge, 0);
    rex::Store16(base(), sample_ + slot_sample::kSmoothed, 0x1000);
    rex::Store16(base(), sample_ + slot_sample::kHeadingOffset, 0x0100);
    // The answer has to differ from the 0x40 in the sample, or the heading would not be looked up
    // and the case's value never used.
    area_answer_ = 0x41;
    // The mask wraps headings below zero: 0x1000 - 0x4001 becomes 0xCFFF.
    headings_[0x41] = uint32_t(0x1000 + c.diff) & 0xFFFF;
    Step(kLinkClock - 2000);
    EXPECT_EQ(rex::Load16(base(), sample_ + slot_sample::kSmoothed), uint16_t(0x1000 + c.turn));
    EXPECT_EQ(rex::Load16(base(), sample_ + slot_sample::kSmoothedLessOffset), uint16_t(0x1000 + c.turn - 0x0100));
    // Puts the old area back so that 0x41 is a change again in the next case.
    rex::Store32(base(), sample_ + slot_sample::kArea, 0x40);
  }
}

// The first step is answered with the sample's own area and keeps the heading 0x0777 without a
// command. The second is answered with 0x99, which costs one command, replaces the heading with
// the low half of the answer and writes the new area to the object.
TEST_F(SlotStepTest, AnUnchangedAreaAsksTheCoprocessorNothing) {
  rex::Store32(base(), sample_ + slot_sample::kAge, 0);
  rex::Store16(base(), sample_ + slot_sample::kAreaHeading, 0x0777);
  rex::StoreF32(base(), sample_ + slot_sample::kX, 1.5f);
  height_ = 1.25f;
  std::vector<uint32_t> inputs;
  // Replaces the fake's behaviour from SetUp to record the registers. It must still answer in 16
  // and 17, as the step reads both.
  probe_->Does([&](PPCContext&, uint8_t*) {
    inputs = {Reg(16), Reg(17), Reg(18), Reg(19)};
    SetReg(16, std::bit_cast<uint32_t>(height_));
    SetReg(17, area_answer_ ? area_answer_ : Reg(19));
  });
  Step(kLinkClock - 2000);
  EXPECT_EQ(inputs, (std::vector<uint32_t>{std::bit_cast<uint32_t>(1.5f), 0, 0, 0x40}));
  EXPECT_EQ(RamFloat(object() + 0x20), 1.25f);
  EXPECT_TRUE(commands_.empty());
  EXPECT_EQ(rex::Load16(base(), sample_ + slot_sample::kAreaHeading), 0x0777);
  area_answer_ = 0x99;
  headings_[0x99] = 0x12340888;
  rex::Store32(base(), sample_ + slot_sample::kAge, 0);
  Step(kLinkClock - 2000);
  EXPECT_EQ(commands_, std::vector<uint32_t>{0x300});
  EXPECT_EQ(rex::Load16(base(), sample_ + slot_sample::kAreaHeading), 0x0888);
  EXPECT_EQ(Peek(object() + 0x30, 4), 0x99u);
}

// The speed is advanced first and the distance then uses the new speed: dist = speed x gap factor
// x f. Backward that is 3 x 0.5 x -1 = -1.5, so z goes from 20 to 18.5.
TEST_F(SlotStepTest, SpeedAndPositionAlongTheHeading) {
  struct Case {
    const char* what;
    int32_t age;
    uint32_t target;
    int16_t heading;
    // 0 passes no payload, 1 a payload with its flag byte set, 2 a payload with the flag clear,
    // whose speed of 8 must be ignored.
    uint8_t payload_flag;
    float speed, x, z;
  };
  // Speed 4, rate 1, gap factor 0.5; the heading is the area's, so no turn. One frame (f = 1):
  // speed 5, dist 2.5. Two frames back from the sample (f = -1): speed 3, dist -1.5, backward.
  // A payload with its flag set gives its speed 8: dist 4.
  const float s4 = Sin(0x4000), c4 = Cos(0x4000);
  // The expected positions use fmaf because the product and the sum are rounded once, and a
  // separate multiply and add could differ in the last bit. Heading 0x8000 is read as signed,
  // -0x8000, which decides the sign of its tiny sine.
  for (const Case c : {Case{"one frame at heading 0", 2000, kLinkClock, 0, 0, 5.0f, 10.0f, 22.5f},
                       {"backward", -2000, kLinkClock, 0, 0, 3.0f, 10.0f, 18.5f},
                       {"payload speed", 2000, kLinkClock, 0, 1, 8.0f, 10.0f, 24.0f},
                       {"payload flag clear", 2000, kLinkClock, 0, 2, 5.0f, 10.0f, 22.5f},
                       {"a quarter turn", 2000, kLinkClock, 0x4000, 0, 5.0f, std::fmaf(-s4, 2.5f, 10.0f),
                        std::fmaf(c4, 2.5f, 20.0f)},
                       {"half a turn", 2000, kLinkClock, int16_t(0x8000), 0, 5.0f,
                        std::fmaf(-Sin(-0x8000), 2.5f, 10.0f), std::fmaf(Cos(-0x8000), 2.5f, 20.0f)}}) {
    SCOPED_TRACE(c.what);
    rex::Store32(base(), sample_ + slot_sample::kAge, uint32_t(c.age));
    rex::StoreF32(base(), sample_ + slot_sample::kSpeedNow, 4.0f);
    rex::StoreF32(base(), sample_ + slot_sample::kSpeedRate, 1.0f);
    rex::StoreF32(base(), sample_ + slot_sample::kX, 10.0f);
    rex::StoreF32(base(), sample_ + slot_sample::kZ, 20.0f);
    rex::Store16(base(), sample_ + slot_sample::kSmoothed, uint16_t(c.heading));
    // Equal to the smoothed heading, so the difference is 0 and no turn disturbs the position.
    rex::Store16(base(), sample_ + slot_sample::kAreaHeading, uint16_t(c.heading));
    const uint32_t payload = Alloc(8);
    rex::Store8(base(), payload, c.payload_flag == 1 ? 1 : 0);
    rex::StoreF32(base(), payload + 4, 8.0f);
    Step(c.target, c.payload_flag ? payload : 0);
    EXPECT_EQ(SampleFloat(slot_sample::kSpeedNow), c.speed);
    EXPECT_EQ(RamFloat(object() + 0x1C), c.x);
    EXPECT_EQ(RamFloat(object() + 0x24), c.z);
    // The age is restated for the time stepped to, and a target at the link clock itself leaves 0.
    EXPECT_EQ(int32_t(rex::Load32(base(), sample_ + slot_sample::kAge)), 0);
  }
}

// The frame count says how many periods to carry the sample. At 19 frames all are carried and the
// age falls to 100,000 - 38,000 = 62,000; from 20 on none are, and position, speed and age stay as
// they were.
TEST_F(SlotStepTest, ExtrapolationCarriesALateSampleFrameByFrame) {
  struct Case {
    int32_t frames;
    bool moves;
  };
  for (const Case c : {Case{0, false}, {2, true}, {19, true}, {20, false}}) {
    SCOPED_TRACE(c.frames);
    rex::Store32(base(), sample_ + slot_sample::kFrames, uint32_t(c.frames));
    rex::Store32(base(), sample_ + slot_sample::kAge, 100'000);
    rex::StoreF32(base(), sample_ + slot_sample::kSpeedNow, 4.0f);
    rex::StoreF32(base(), sample_ + slot_sample::kSpeedRate, 1.0f);
    rex::StoreF32(base(), sample_ + slot_sample::kX, 10.0f);
    rex::StoreF32(base(), sample_ + slot_sample::kZ, 20.0f);
    rex::Store16(base(), sample_ + slot_sample::kTripleA, 0x2000);
    rex::Store16(base(), sample_ + slot_sample::kTripleA + 4, 0xE000);
    rex::Store16(base(), sample_ + slot_sample::kTripleB, 3);
    rex::Store16(base(), sample_ + slot_sample::kTripleB + 4, 0x0100);
    Call(addr::kSlotSampleExtrapolate, {sample_});
    // A model of the expected carry. Speed and heading move before the position in each frame: the
    // first frame has speed 5, heading 0xE000 + 0x2000 = 0 after wrapping, distance 2.5 and z =
    // 22.5. Swapping the order would give other positions.
    float speed = 4.0f, x = 10.0f, z = 20.0f;
    uint16_t heading = 0xE000, b = 0x0100;
    int32_t age = 100'000;
    for (int32_t i = 0; c.moves && i < c.frames; ++i) {
      age -= 2000;
      speed = speed + 1.0f;
      heading = uint16_t(heading + 0x2000);
      b = uint16_t(b + 3);
      const float dist = speed * 0.5f;
      x = std::fmaf(-Sin(int16_t(heading)), dist, x);
      z = std::fmaf(Cos(int16_t(heading)), dist, z);
    }
    EXPECT_EQ(int32_t(rex::Load32(base(), sample_ + slot_sample::kAge)), age);
    EXPECT_EQ(SampleFloat(slot_sample::kSpeedNow), speed);
    EXPECT_EQ(SampleFloat(slot_sample::kX), x);
    EXPECT_EQ(SampleFloat(slot_sample::kZ), z);
    EXPECT_EQ(rex::Load16(base(), sample_ + slot_sample::kSmoothed), heading);
    EXPECT_EQ(rex::Load16(base(), sample_ + slot_sample::kSmoothedLessOffset), b);
    // The offset is worked out even when nothing is carried: the first case expects 0xE000 -
    // 0x0100 = 0xDF00, a value this test never stores.
    EXPECT_EQ(rex::Load16(base(), sample_ + slot_sample::kHeadingOffset), uint16_t(heading - b));
  }
}

}  // namespace
}  // namespace game::bridges::testing
