// The sample's arithmetic bit for bit against a python3 reference (numpy single precision, fused
// steps rounded once from the exact value, glibc's sine and cosine): the rates of a new sample with
// wrapped 16-bit values, the extrapolation at headings 0, 0x4000 and 0x8000, and the step with its
// heading smoothing at the quarter-turn edges and small differences.

#include <bit>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "game/emu_native/addresses.h"
#include "linked_test.h"
#include "rex/testing/oracle.h"

namespace game::bridges::testing {
namespace {

// Each test builds a table of cases, writes them as text lines for a Python script and then runs
// the emulated routine on the same inputs. Floats travel as the hex of their bits in both
// directions, so a result must match to the last bit and no rounding in text can hide a
// difference. A case's text line and the memory set up for it have to describe the same input: a
// field added to one must be added to the other, in the order the script expects.
constexpr uint32_t kSlot = 1;
constexpr uint32_t kLinkClock = 1'000'000;

// Comparing bits also tells 0.0 from -0.0, which a float comparison treats as equal.
std::string Hex(float v) {
  char text[16];
  std::snprintf(text, sizeof text, "%08x", std::bit_cast<uint32_t>(v));
  return text;
}

class SlotSampleOracleTest : public LinkedTest {
 protected:
  void SetUp() override {
    LinkedTest::SetUp();
    // The skip returns from SetUp, and the test body then doesn't run, so nothing below it may be
    // relied on without numpy.
    if (!rex::testing::HasNumpy()) GTEST_SKIP() << "python3 with numpy is not installed";
    sample_ = Alloc(slot_sample::kSize);
    rex::Store32(base(), Block(bridge_block::kClock), kLinkClock);
    // Register 17 gets the value the caller left in register 19, so the probe adds no result of
    // its own to the arithmetic under test.
    FakeAt(emu_native::addr::kSurfaceProbeAround).Does([this](PPCContext&, uint8_t*) { SetReg(17, Reg(19)); });
    FakeAt(emu_native::addr::kNativeProcD);
  }

  // Runs the reference over the case lines; one line of answers per case.
  std::vector<std::vector<std::string>> Reference(const std::vector<std::string>& cases) {
    rex::testing::OracleFiles files;
    {
      // The stream lives in its own block so that it is closed, and its text written out, before
      // the script opens the file.
      std::ofstream in(files.Path("in.txt"));
      for (const std::string& c : cases) in << c << "\n";
    }
    const std::string command = "/usr/bin/python3 " BRIDGES_ORACLE_DIR "/slot_sample.py " + files.Path("in.txt") +
                                " " + files.Path("out.txt");
    // A non-fatal check, because a function that returns a value can't use the ASSERT forms; a
    // failed run goes on to the size check below.
    EXPECT_TRUE(rex::testing::RunCommand(command));
    std::vector<std::vector<std::string>> out;
    std::istringstream lines(files.ReadText("out.txt"));
    for (std::string line; std::getline(lines, line);) {
      std::istringstream words(line);
      out.emplace_back();
      for (std::string w; words >> w;) out.back().push_back(w);
    }
    // A wrong number of answers is reported here, and the resize then keeps expected[i] in range.
    // Cases without an answer get an empty list, which fails their comparison.
    EXPECT_EQ(out.size(), cases.size());
    out.resize(cases.size());
    return out;
  }
  struct RateCase {
    uint16_t h;
    uint32_t gap;
    float speed_at, prev_rate, prev_speed, blend, c_at, c_prev_rate, c_prev_at;
    uint16_t v_at, v_prev;
  };
  void RunRates(const std::vector<RateCase>& cases);
  std::string F(uint32_t at) const { return Hex(rex::LoadF32(base(), sample_ + at)); }
  std::string H(uint32_t at) const { return std::to_string(rex::Load16(base(), sample_ + at)); }

  uint32_t sample_ = 0;
};

TEST_F(SlotSampleOracleTest, RatesOfANewSample) {
  using Case = RateCase;
  // The last two columns test the 16-bit wrap: 0x0010 after 0xFFF0 is a change of +32, not -65504,
  // and 0x7FF0 after 0x8010 is -32.
  const std::vector<Case> cases = {
      {2000, 2000, 7.0f, 1.0f, 3.0f, 0.5f, 13.0f, 2.0f, 10.0f, 0x0010, 0xFFF0},
      {16667, 50001, 31.7f, 0.37f, 29.9f, 0.5f, -4.25f, 0.1f, -3.9f, 0x7FF0, 0x8010},
      {16667, 16000, 0.1f, -0.2f, 0.3f, 0.3f, 1e-3f, 3.3f, 7.7f, 0x8000, 0x0000},
      {3, 7, 1e6f, 12.5f, -1e6f, 0.5f, 123.456f, -0.001f, 98.7f, 0x0001, 0xFFFF},
      {65535, 1, 2.0f, 0.0f, 1.0f, 0.5f, 0.0f, 0.0f, 0.0f, 0x1234, 0x1200}};
  std::vector<Case> all = cases;
  // A fixed seed repeats the same draws on each run. Another standard library may turn them into
  // other floats, but that does no harm, as the reference is computed from the cases at run time.
  std::mt19937 rng(53);
  std::uniform_real_distribution<float> value(-300.0f, 300.0f);
  for (int i = 0; i < 24; ++i) {
    // The braces fix the order of the draws from left to right. The gap is at least 1, so the
    // previous stamp is older than the slot's clock in each case.
    all.push_back({uint16_t(1000 + rng() % 30000), uint32_t(1 + rng() % 90000), value(rng), value(rng) / 50,
                   value(rng), 0.37f, value(rng), value(rng) / 50, value(rng), uint16_t(rng()), uint16_t(rng())});
  }
  RunRates(all);
}

void SlotSampleOracleTest::RunRates(const std::vector<RateCase>& cases) {
  std::vector<std::string> lines;
  for (const RateCase& c : cases) {
    lines.push_back("rates " + std::to_string(c.h) + " " + std::to_string(c.gap) + " " + Hex(c.speed_at) + " " +
                    Hex(c.prev_rate) + " " + Hex(c.prev_speed) + " " + Hex(c.blend) + " " + Hex(c.c_at) + " " +
                    Hex(c.c_prev_rate) + " " + Hex(c.c_prev_at) + " " + std::to_string(c.v_at) + " " +
                    std::to_string(c.v_prev));
  }
  // One run of the script serves the whole table, so starting Python costs the test once and not
  // per case.
  const auto expected = Reference(lines);
  for (size_t i = 0; i < cases.size(); ++i) {
    const RateCase& c = cases[i];
    SCOPED_TRACE(lines[i]);
    const uint32_t prev = Prev(kSlot);
    // The slot clock is far above the largest gap, so the subtraction for the previous stamp can't
    // wrap below zero.
    rex::Store32(base(), Block(bridge_block::kSlotClocks) + 4 * kSlot, 100'000'000);
    rex::Store16(base(), Block(bridge_block::kSlotPeriods) + 2 * kSlot, c.h);
    // Valid byte, stamp and rates are laid at the offsets at which the commit stores them, so the
    // read takes this as the slot's last sample.
    rex::Store8(base(), prev, 1);
    rex::Store32(base(), prev + 4, 100'000'000 - c.gap);
    rex::StoreF32(base(), prev + 0x0C, c.prev_rate);
    rex::StoreF32(base(), prev + 0x10, c.prev_speed);
    rex::Store16(base(), prev + 0x1A, c.v_prev);
    rex::StoreF32(base(), prev + 0x24, c.c_prev_rate);
    rex::StoreF32(base(), prev + 0x28, c.c_prev_at);
    rex::StoreF32(base(), addr::kSpeedRateBlend, c.blend);
    SetRamFloat(Object(0) + 0x34, c.speed_at);
    SetRamFloat(Object(0) + 0x5C, c.c_at);
    Poke(Object(0) + 0x48, c.v_at, 2);
    Call(addr::kSlotSampleRead, {sample_, Object(0), kSlot});
    EXPECT_EQ((std::vector<std::string>{F(slot_sample::kSpeedRate), F(slot_sample::kTripleC),
                                        std::to_string(int16_t(rex::Load16(base(), sample_ + slot_sample::kTripleA)))}),
              expected[i]);
  }
}

TEST_F(SlotSampleOracleTest, ExtrapolationOverLateFrames) {
  struct Case {
    int32_t frames;
    uint16_t h;
    float speed, rate, gap;
    uint16_t heading, heading_rate;
    float x, z;
  };
  // Some headings sit on an edge: 0xE000 plus 0x2000 wraps to 0, 0x7FFF plus 1 reaches 0x8000, and
  // the rate 0xFFF0 is -16 as a signed value.
  const std::vector<Case> cases = {
      {1, 2000, 4.0f, 1.0f, 0.5f, 0x0000, 0x0000, 10.0f, 20.0f},
      {3, 16667, 33.3f, -0.7f, 0.91f, 0x4000, 0x0000, -120.5f, 3.25f},
      {2, 16667, 12.0f, 0.25f, 1.0f, 0x8000, 0x0000, 1e4f, -1e4f},
      {2, 2000, 4.0f, 1.0f, 0.5f, 0xE000, 0x2000, 10.0f, 20.0f},
      {19, 16667, 50.0f, 0.1f, 0.87f, 0x3FF0, 0xFFF0, 0.0f, 0.0f},
      {5, 16667, 7.0f, 0.3f, 1.1f, 0x7FFF, 0x0001, 5.5f, -6.5f}};
  std::vector<Case> all = cases;
  std::mt19937 rng(5353);
  std::uniform_real_distribution<float> value(-500.0f, 500.0f);
  for (int i = 0; i < 24; ++i) {
    // Frames run from 1 to 19, within the 20 the replay driver still accepts. Random heading rates
    // stay below 0x800 and are never negative, so the fixed case with 0xFFF0 is the one that turns
    // backwards.
    all.push_back({int32_t(1 + rng() % 19), uint16_t(1000 + rng() % 30000), value(rng) / 10, value(rng) / 100,
                   0.5f + float(rng() % 1000) / 997.0f, uint16_t(rng()), uint16_t(rng() % 0x800), value(rng), value(rng)});
  }
  std::vector<std::string> lines;
  for (const Case& c : all) {
    // The 500000 at the end of the line is the sample age stored again as a number below; change
    // both together.
    lines.push_back("extrapolate " + std::to_string(c.frames) + " " + std::to_string(c.h) + " " + Hex(c.speed) + " " +
                    Hex(c.rate) + " " + Hex(c.gap) + " " + std::to_string(c.heading) + " " +
                    std::to_string(c.heading_rate) + " " + Hex(c.x) + " " + Hex(c.z) + " 500000");
  }
  const auto expected = Reference(lines);
  for (size_t i = 0; i < all.size(); ++i) {
    const Case& c = all[i];
    SCOPED_TRACE(lines[i]);
    // The call updates age, speed, heading and position in place, so the inputs are laid again for
    // each case.
    rex::Store8(base(), sample_ + slot_sample::kValid, 1);
    rex::Store32(base(), sample_ + slot_sample::kFrames, uint32_t(c.frames));
    rex::Store16(base(), sample_ + slot_sample::kPeriod, c.h);
    rex::Store32(base(), sample_ + slot_sample::kAge, 500000);
    rex::StoreF32(base(), sample_ + slot_sample::kSpeedNow, c.speed);
    rex::StoreF32(base(), sample_ + slot_sample::kSpeedRate, c.rate);
    rex::StoreF32(base(), sample_ + slot_sample::kGapFactor, c.gap);
    rex::Store16(base(), sample_ + slot_sample::kTripleA + 4, c.heading);
    rex::Store16(base(), sample_ + slot_sample::kTripleA, c.heading_rate);
    rex::StoreF32(base(), sample_ + slot_sample::kX, c.x);
    rex::StoreF32(base(), sample_ + slot_sample::kZ, c.z);
    Call(addr::kSlotSampleExtrapolate, {sample_});
    EXPECT_EQ((std::vector<std::string>{std::to_string(rex::Load32(base(), sample_ + slot_sample::kAge)), F(slot_sample::kSpeedNow),
                                        H(slot_sample::kTripleA + 4), F(slot_sample::kX), F(slot_sample::kZ)}),
              expected[i]);
  }
}

TEST_F(SlotSampleOracleTest, StepTowardAReplayedFrame) {
  struct Case {
    int32_t gap;
    uint16_t h;
    float speed, rate, gap_factor;
    uint16_t smoothed, area, offset;
    float x, z;
    bool payload;
    float payload_speed;
  };
  // The difference from smoothed to area heading picks the path. The cases marked 0x4001 lie one
  // unit past a quarter turn on either side, and 0x5000 from 0x1000 is exactly one. 0xFFF6 from 0
  // is -10 after the wrap. The gap of -16667 steps backwards by one whole period.
  const std::vector<Case> cases = {
      {2000, 2000, 4.0f, 1.0f, 0.5f, 0x0000, 0x0000, 0x0000, 10.0f, 20.0f, false, 0.0f},
      {16667, 16667, 30.0f, 0.2f, 0.9f, 0x4000, 0x4000, 0x0100, -5.0f, 7.0f, false, 0.0f},
      {16667, 16667, 30.0f, 0.2f, 0.9f, 0x8000, 0x8000, 0x0000, -5.0f, 7.0f, false, 0.0f},
      {16667, 16667, 30.0f, 0.2f, 0.9f, 0x1000, 0x5001, 0x0010, 0.0f, 0.0f, false, 0.0f},  // +0x4001
      {16667, 16667, 30.0f, 0.2f, 0.9f, 0x5001, 0x1000, 0x0010, 0.0f, 0.0f, false, 0.0f},  // -0x4001
      {16667, 16667, 30.0f, 0.2f, 0.9f, 0x1000, 0x5000, 0x0000, 0.0f, 0.0f, false, 0.0f},  // +0x4000
      {5000, 16667, 12.0f, -0.5f, 1.0f, 0x0000, 0x000A, 0x0000, 1.0f, 1.0f, false, 0.0f},  // +10
      {5000, 16667, 12.0f, -0.5f, 1.0f, 0x0000, 0xFFF6, 0x0000, 1.0f, 1.0f, false, 0.0f},  // -10
      {-16667, 16667, 12.0f, 0.75f, 1.0f, 0x2000, 0x2300, 0x0000, 100.0f, -100.0f, false, 0.0f},
      {33334, 16667, 12.0f, 0.75f, 0.8f, 0xC000, 0xBF00, 0x0000, 100.0f, -100.0f, true, 17.5f}};
  std::vector<Case> all = cases;
  std::mt19937 rng(535353);
  std::uniform_real_distribution<float> value(-500.0f, 500.0f);
  for (int i = 0; i < 24; ++i) {
    // Setting the lowest bit makes the gap odd and therefore never zero; the range is -19999 to
    // 39999.
    all.push_back({(int32_t(rng() % 60000) - 20000) | 1, uint16_t(1000 + rng() % 30000), value(rng) / 10, value(rng) / 100,
                   0.5f + float(rng() % 1000) / 997.0f, uint16_t(rng()), uint16_t(rng()), uint16_t(rng()), value(rng),
                   value(rng), i % 3 == 0, value(rng) / 10});
  }
  std::vector<std::string> lines;
  for (const Case& c : all) {
    // The script is given the quotient, not gap and period, so the division is done here in single
    // precision.
    const float f = float(c.gap) / float(c.h);
    lines.push_back("step " + Hex(f) + " " + Hex(c.speed) + " " + Hex(c.rate) + " " + Hex(c.gap_factor) + " " +
                    std::to_string(c.smoothed) + " " + std::to_string(c.area) + " " + std::to_string(c.offset) + " " +
                    Hex(c.x) + " " + Hex(c.z) + " " + (c.payload ? Hex(c.payload_speed) : std::string("-")));
  }
  const auto expected = Reference(lines);
  const uint32_t payload = Alloc(8);
  for (size_t i = 0; i < all.size(); ++i) {
    const Case& c = all[i];
    SCOPED_TRACE(lines[i]);
    rex::Store8(base(), sample_ + slot_sample::kValid, 1);
    rex::Store32(base(), sample_ + slot_sample::kObject, Object(0));
    rex::Store16(base(), sample_ + slot_sample::kPeriod, c.h);
    rex::Store32(base(), sample_ + slot_sample::kAge, uint32_t(c.gap));
    rex::StoreF32(base(), sample_ + slot_sample::kSpeedNow, c.speed);
    rex::StoreF32(base(), sample_ + slot_sample::kSpeedRate, c.rate);
    rex::StoreF32(base(), sample_ + slot_sample::kGapFactor, c.gap_factor);
    rex::Store16(base(), sample_ + slot_sample::kSmoothed, c.smoothed);
    rex::Store16(base(), sample_ + slot_sample::kAreaHeading, c.area);
    rex::Store16(base(), sample_ + slot_sample::kHeadingOffset, c.offset);
    rex::StoreF32(base(), sample_ + slot_sample::kX, c.x);
    rex::StoreF32(base(), sample_ + slot_sample::kZ, c.z);
    // Flag byte first, speed 4 bytes in. It is written for each case but has an effect only when
    // its address is passed.
    rex::Store8(base(), payload, 1);
    rex::StoreF32(base(), payload + 4, c.payload_speed);
    // The target equals the bridge clock set in SetUp, so no clock difference is added and the
    // step covers just the sample's age.
    Call(addr::kSlotSampleStep, {sample_, kLinkClock, c.payload ? payload : 0});
    EXPECT_EQ((std::vector<std::string>{H(slot_sample::kSmoothed), H(slot_sample::kSmoothedLessOffset), F(slot_sample::kSpeedNow), F(slot_sample::kX),
                                        F(slot_sample::kZ), Hex(RamFloat(Object(0) + 0xA8)), Hex(RamFloat(Object(0) + 0xB0))}),
              expected[i]);
  }
}

}  // namespace
}  // namespace game::bridges::testing
