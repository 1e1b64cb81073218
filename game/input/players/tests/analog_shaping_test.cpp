// Analog shaping and the steering filter, bit for bit against numpy's float32 arithmetic with the C
// library's pow; a wheel's dead zone and ranges; the integer values with saturation.

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "players_test.h"
#include "rex/testing/oracle.h"

namespace game::input::testing {
namespace {

// Checks how stick, trigger and wheel readings become steering and pedal values. The two reference
// tests write their inputs as float records, run a Python script over them and compare its results
// with the guest functions' by bit pattern, first for the steering filter alone and then for a
// whole player update. The wheel and saturation tests need no script: they set the settings and
// the wheel record, update the player and compare the stored integers with worked values. Each row
// sets the previous steering it depends on, so the rows do not affect one another.
class AnalogShapingTest : public PlayersTest {
 protected:
  // Runs the oracle on records of six floats; three results per record.
  std::vector<float> Oracle(const std::vector<float>& records) {
    // The script gets these fifteen constants ahead of the records. Both sides must agree on their
    // order, since the file is a bare run of floats with no names.
    std::vector<float> in = {kUnit,    kPedalLow, kPedalHigh, kPedalGain, float(kPedalExponent),
                             kStep,    kOutward,  kExpBase,   kExpSlope,  kGain,
                             kRate0,   kRate1,    kRate2,     kClampLow,  kClampHigh};
    in.insert(in.end(), records.begin(), records.end());
    rex::testing::OracleFiles files;
    files.WriteFloats("in.f32", in);
    EXPECT_TRUE(rex::testing::RunCommand("/usr/bin/python3 " INPUT_ORACLES "/shaping_oracle.py " +
                                         files.Path("in.f32") + " " + files.Path("out.f32")));
    return files.ReadFloats("out.f32");
  }
  // Comparing bits tells -0.0 from 0.0, which a float comparison takes as equal, and lets a NaN
  // match an identical NaN.
  static uint32_t Bits(float v) { return std::bit_cast<uint32_t>(v); }
};

TEST_F(AnalogShapingTest, SteeringFilterMatchesTheReference) {
  if (!rex::testing::HasNumpy()) GTEST_SKIP() << "python3 with numpy is not installed";
  // {t, previous, p1, p2}: no pedals (exponent 1), full throttle (exponent 2), the step threshold
  // exactly, outward below and above the outward threshold, crossing and returning, and a sweep.
  std::vector<std::array<float, 4>> rows = {
      {0.0f, 0.0f, 0.0f, 0.0f},     {1.0f, 0.0f, 0.0f, 0.0f},    {-1.0f, 0.0f, 1.0f, 0.0f},
      {0.3f, 0.1f, 0.0f, 0.0f},     {0.5625f, 0.5f, 0.0f, 0.0f}, {0.5626f, 0.5f, 0.0f, 0.0f},
      {0.5f, 0.45f, 0.5f, 0.5f},    {-1.0f, 1.0f, 0.0f, 0.0f},   {1.0f, -1.0f, 1.0f, 1.0f},
      {0.1f, 0.8f, 0.0f, 0.0f},     {-0.1f, -0.8f, 0.3f, 0.0f},  {0.9f, 0.0f, 1.0f, 0.0f},
      {-0.0f, 0.25f, 0.0f, 0.0f},   {0.75f, 0.0f, 0.25f, 0.75f},
  };
  // The fixed seed gives the same rows on each run with the same standard library, so a failing
  // row can be found again.
  std::mt19937 rng(1234);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f), side(-1.0f, 1.0f);
  for (int i = 0; i < 400; ++i) rows.push_back({side(rng), side(rng), unit(rng), unit(rng)});

  std::vector<float> records;
  // Each record has six floats. The leading 0 sets these apart from the gamepad test's records,
  // which start with 1 and carry their fields in another order; the last 0 fills the unused place.
  for (const auto& r : rows) records.insert(records.end(), {0.0f, r[0], r[1], r[2], r[3], 0.0f});
  const std::vector<float> expected = Oracle(records);
  // Three results per record are indexed below, so a short or missing output file has to end the
  // test here, before the loop reads past the vector.
  ASSERT_EQ(expected.size(), 3 * rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    // The filter takes its arguments in f1 to f4 and answers in f1, so f1 has to be loaded again
    // for each row.
    ctx.f1 = rows[i][0];
    ctx.f2 = rows[i][1];
    ctx.f3 = rows[i][2];
    ctx.f4 = rows[i][3];
    Call(addr::kSteeringFilter);
    EXPECT_EQ(Bits(float(ctx.f1)), Bits(expected[3 * i]))
        << "t " << rows[i][0] << " prev " << rows[i][1] << " p1 " << rows[i][2] << " p2 " << rows[i][3] << ": "
        << float(ctx.f1) << " against " << expected[3 * i];
  }
}

TEST_F(AnalogShapingTest, AGamepadsStickAndTriggersMatchTheReference) {
  if (!rex::testing::HasNumpy()) GTEST_SKIP() << "python3 with numpy is not installed";
  // {stick x, right trigger, left trigger, previous}: inside, at and past the dead zone (0.25 of the
  // stick), triggers below, at and past the low and high pedal limits, and a sweep.
  std::vector<std::array<int32_t, 3>> pads = {
      {0, 0, 0},        {8191, 4095, 4096},   {8192, 4096, 4095}, {8193, 20000, 0},
      {32767, 32640, 0}, {-32768, 0, 32640},  {-20000, 28672, 28671}, {-8193, 28673, 100},
  };
  // One previous value for each of the eight fixed rows above. The two lists must grow together,
  // or the loops below pair the wrong values or read past the end of this one.
  std::vector<float> previous = {0.0f, 0.0f, 0.5f, -0.25f, 0.9f, 0.0f, -1.0f, 0.2f};
  std::mt19937 rng(99);
  std::uniform_int_distribution<int32_t> stick(-32768, 32767), trigger(0, 255);
  std::uniform_real_distribution<float> side(-1.0f, 1.0f);
  for (int i = 0; i < 200; ++i) {
    // Trigger values are a byte shifted left by 7, so they run from 0 to 255 * 128 = 32640 in
    // steps of 128.
    pads.push_back({stick(rng), trigger(rng) << 7, trigger(rng) << 7});
    previous.push_back(side(rng));
  }

  std::vector<float> records;
  for (size_t i = 0; i < pads.size(); ++i) {
    records.insert(records.end(), {1.0f, float(pads[i][0]), float(pads[i][1]), float(pads[i][2]), kStickDeadZone,
                                   previous[i]});
  }
  const std::vector<float> expected = Oracle(records);
  ASSERT_EQ(expected.size(), 3 * pads.size());
  const uint32_t pad = PadAt(0), r = Record(0);
  for (size_t i = 0; i < pads.size(); ++i) {
    SetPad(0, 0);
    rex::Store32(base(), pad + pad_record::kLeftX, uint32_t(pads[i][0]));
    rex::Store32(base(), pad + pad_record::kRightTrigger, uint32_t(pads[i][1]));
    rex::Store32(base(), pad + pad_record::kLeftTrigger, uint32_t(pads[i][2]));
    // The update takes its previous steering from this field and writes the new one back to it, so
    // it is set for each row and read again afterwards.
    rex::StoreF32(base(), r + player_record::kFilteredSteering, previous[i]);
    UpdatePlayer(0);
    const float s = expected[3 * i], p1 = expected[3 * i + 1], p2 = expected[3 * i + 2];
    const std::string what = "row " + std::to_string(i);
    EXPECT_EQ(Bits(rex::LoadF32(base(), r + player_record::kFilteredSteering)), Bits(s)) << what;
    // Steering from -1 to 1 is moved to 0 to 2 before scaling and rounded up. With a scale of
    // 32768, full left gives 0, the centre 32768 and full right 65536. The pedals below are cut
    // toward zero instead.
    EXPECT_EQ(Word(r + player_record::kSteering), int32_t(std::ceil((s + 1.0f) * kK1))) << what;
    EXPECT_EQ(Word(r + player_record::kPedalOne), int32_t(p1 * kK2)) << what;
    EXPECT_EQ(Word(r + player_record::kPedalTwo), int32_t(p2 * kK2)) << what;
  }
}

TEST_F(AnalogShapingTest, AWheelsSteeringAndPedalsThroughThePlayersSettings) {
  struct Case {
    const char* name;
    // Steering between dz and sat is stretched to the full range: 0.5 with 0.1 and 0.9 gives 0.4 /
    // 0.8 = 0.5. When dz lies above sat the reading is used as it stands, so -0.9375 gives 0.0625
    // * 32768 = 2048.
    float dz, sat, steering, pedal_one, pedal_two;
    // Just past the dead zone the steering is about 0.0000001, and rounding up makes 32769 of it.
    // A pedal two reading of 0.4375 is (0.4375 - 0.125) / 0.625 = 0.5, and 0.5 * 65535 = 32767.5
    // is cut to 32767.
    int32_t steering_int, pedal_one_int, pedal_two_int;
  };
  // Pedal one's range 0.125-0.875, pedal two's 0.125-0.75 (the defaults); K1 32768, K2 65535.
  const Case cases[] = {
      {"at the dead zone", 0.1f, 0.9f, 0.1f, 0.0f, 0.0f, 32768, 0, 0},
      {"just past it", 0.1f, 0.9f, 0.1000001f, 0.125f, 0.124f, 32769, 0, 0},
      {"left, saturated", 0.1f, 0.9f, -0.95f, 0.875f, 1.5f, 0, 65535, 65535},
      {"halfway", 0.1f, 0.9f, -0.5f, 0.5f, 0.4375f, 16384, 32767, 32767},
      {"dead zone past saturation", 0.9f, 0.5f, -0.9375f, 0.0f, 0.0f, 2048, 0, 0},
  };
  for (const Case& c : cases) {
    SetPad(0, 0, true);
    const uint32_t s = Record(0) + player_record::kControls;
    rex::StoreF32(base(), s + control_block::kDeadZone, c.dz);
    rex::StoreF32(base(), s + control_block::kSaturation, c.sat);
    rex::StoreF32(base(), WheelAt(0) + wheel_record::kSteering, c.steering);
    rex::StoreF32(base(), WheelAt(0) + wheel_record::kPedalOne, c.pedal_one);
    rex::StoreF32(base(), WheelAt(0) + wheel_record::kPedalTwo, c.pedal_two);
    // A non-zero start value shows that a wheel's update writes 0 here, and does not merely leave
    // the field alone.
    rex::StoreF32(base(), Record(0) + player_record::kFilteredSteering, 0.5f);
    UpdatePlayer(0);
    EXPECT_EQ(Word(Record(0) + player_record::kSteering), c.steering_int) << c.name;
    EXPECT_EQ(Word(Record(0) + player_record::kPedalOne), c.pedal_one_int) << c.name;
    EXPECT_EQ(Word(Record(0) + player_record::kPedalTwo), c.pedal_two_int) << c.name;
    EXPECT_EQ(rex::LoadF32(base(), Record(0) + player_record::kFilteredSteering), 0.0f) << c.name;
  }
}

TEST_F(AnalogShapingTest, IntegerValuesSaturate) {
  struct Case {
    float k1, k2, steering, pedal;
    int32_t steering_int, pedal_int;
  };
  // Results outside the 32-bit range stop at its ends and a NaN gives the minimum, as PowerPC's
  // float-to-integer conversion does. A plain C++ cast is undefined for such values.
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max(), kMin = std::numeric_limits<int32_t>::min();
  const Case cases[] = {
      {3e9f, 3e9f, 0.5f, 1.0f, kMax, kMax},
      {-3e9f, -3e9f, 0.5f, 1.0f, kMin, kMin},
      {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::quiet_NaN(), 0.5f, 1.0f, kMin, kMin},
      {2.5f, 2.5f, -0.2f, 0.5f, 2, 1},  // ceil(0.8 * 2.5) = 2; 0.5 * 2.5 toward zero = 1
  };
  for (const Case& c : cases) {
    rex::StoreF32(base(), addr::kSteeringIntScale, c.k1);
    rex::StoreF32(base(), addr::kPedalIntScale, c.k2);
    SetPad(0, 0, true);
    // A dead zone of 0, a saturation of 1 and a pedal range of 0 to 1 let the readings through
    // unchanged, so the scale alone decides the result: (0.5 + 1) * 3e9 = 4.5e9 is past the
    // maximum.
    rex::StoreF32(base(), Record(0) + player_record::kControls + control_block::kDeadZone, 0.0f);
    rex::StoreF32(base(), Record(0) + player_record::kControls + control_block::kSaturation, 1.0f);
    rex::StoreF32(base(), Record(0) + player_record::kControls + control_block::kPedalOneLow, 0.0f);
    rex::StoreF32(base(), Record(0) + player_record::kControls + control_block::kPedalOneHigh, 1.0f);
    rex::StoreF32(base(), WheelAt(0) + wheel_record::kSteering, c.steering);
    rex::StoreF32(base(), WheelAt(0) + wheel_record::kPedalOne, c.pedal);
    UpdatePlayer(0);
    // In the 2.5 row, 0.8f * 2.5 lies slightly above 2 until it is rounded to float. Taking the
    // ceiling of the unrounded product would give 3, not 2.
    EXPECT_EQ(Word(Record(0) + player_record::kSteering), c.steering_int) << c.k1;
    EXPECT_EQ(Word(Record(0) + player_record::kPedalOne), c.pedal_int) << c.k2;
  }
}

}  // namespace
}  // namespace game::input::testing
