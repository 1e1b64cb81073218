/*
 * Drives the pan routines with constants chosen by the fixture and checks the eight gains they
 * write. SetUp lays the constant and speaker-angle cells first and then calls the start-up routine
 * that fills both speaker layouts. Gains passes azimuth and focus in f1 and f2 and returns all
 * eight slots, either in speaker order or, with the other routine, in output order. Tests of
 * unusual layouts build their own record and pass it in place of the default.
 */
#include <cmath>
#include <numbers>

#include "game/sound_b_processing/addresses.h"
#include "game/sound_b_processing/layouts.h"
#include "kernels_test.h"

namespace game::sound_b_processing {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// The pan constants as these tests choose them: angles in radians, a half-sector position in [-1, 1]
// and a phase that runs over a quarter turn, so the sector law is cos/sin of [0, pi/2].
class PanTest : public KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    LayUnitCells();
    LaySingle(addr::kPanHalf, kPi);
    LaySingle(addr::kPanTurn, 2 * kPi);
    LayDouble(addr::kPanTurnDouble, 2 * std::numbers::pi);
    LaySingle(addr::kPanLow, -kPi);
    LaySingle(addr::kPanMid, 0.5f);
    LaySingle(addr::kPanQ, 1.0f);
    LaySingle(addr::kPanQNeg, -1.0f);
    LaySingle(addr::kPanPhase, kPi / 4);
    LaySingle(addr::kSpeakerAngle1, -2.0f);
    LaySingle(addr::kSpeakerAngle2, -0.5f);
    LaySingle(addr::kSpeakerAngle3, 0.5f);
    LaySingle(addr::kSpeakerAngle4, 2.0f);
    // Must come after the angle cells are laid, since the layouts are expected to hold those
    // angles.
    Call(addr::kSndBSpeakerLayoutsInit);
    out_ = Alloc(32);
  }
  std::vector<float> Gains(float azimuth, float focus, uint32_t layout = addr::kSpeakerLayout,
                           uint32_t routine = addr::kSndBPanGains) {
    // The fill gives each slot a value that is not zero, so a slot the routine failed to write
    // cannot pass as silent.
    rex::FillGuest(base(), out_, 0xEE, 32);
    ctx.f1 = azimuth;
    ctx.f2 = focus;
    Call(routine, {layout, 0, 0, out_});
    return Floats(out_, 8);
  }
  // Counts the representable floats between two values of the same sign: neighbours give 1, equal
  // bits give 0.
  static int Ulps(float a, float b) { return std::abs(int(std::bit_cast<int32_t>(a) - std::bit_cast<int32_t>(b))); }
  uint32_t out_ = 0;
};

TEST_F(PanTest, StartUpFillsBothLayouts) {
  for (uint32_t layout : {addr::kSpeakerLayout, addr::kSpeakerLayoutSecond}) {
    EXPECT_EQ(rex::Load32(base(), layout + speaker_layout::kCount), 4u);
    EXPECT_EQ(rex::Load32(base(), layout + speaker_layout::kFirst), 1u);
    // The first speaker is slot 1, so slot 0 and the slots after the fourth speaker stay 0.
    EXPECT_EQ(Floats(layout + speaker_layout::kAngles, 8), (std::vector<float>{0, -2.0f, -0.5f, 0.5f, 2.0f, 0, 0, 0}));
  }
}

TEST_F(PanTest, FullFocusIsConstantPowerBetweenTheBracketingSpeakers) {
  struct Case {
    float azimuth;
    uint32_t lo, hi;
  };
  // The speakers stand at -2, -0.5, 0.5 and 2. Angles past either end, such as 2.5 and -2.7, fall
  // in the sector that wraps from speaker 4 to speaker 1. An angle exactly on speaker 2 is
  // expected in the sector that begins there.
  const Case cases[] = {{-1.9f, 1, 2}, {-1.0f, 1, 2}, {0.0f, 2, 3}, {0.3f, 2, 3}, {1.2f, 3, 4},
                        {2.5f, 4, 1}, {-2.7f, 4, 1}, {3.0f, 4, 1}, {-0.5f, 2, 3}};
  for (const Case& c : cases) {
    const auto g = Gains(c.azimuth, 1.0f);
    // The two gains are a cosine and a sine of one angle, so their squares add up to 1 apart from
    // rounding.
    const float power = g[c.lo] * g[c.lo] + g[c.hi] * g[c.hi];
    EXPECT_LE(Ulps(power, 1.0f), 3) << c.azimuth << " power " << power;
    for (uint32_t j = 0; j < 8; ++j) {
      if (j != c.lo && j != c.hi) {
        EXPECT_EQ(g[j], 0.0f) << c.azimuth << " slot " << j;
      }
    }
  }
}

TEST_F(PanTest, ZeroFocusSpreadsEquallyOverTheSpeakersUsed) {
  // Four speakers share the power equally: the square root of 1/4 is 0.5 each.
  const float eq = float(std::sqrt(double(1.0f / 4.0f)));
  EXPECT_EQ(Gains(0.7f, 0.0f), (std::vector<float>{0, eq, eq, eq, eq, 0, 0, 0}));
  EXPECT_EQ(Gains(0.7f, 0.0f, addr::kSpeakerLayout, addr::kSndBPanGainsToOutputs),
            (std::vector<float>{eq, eq, eq, eq, 0, 0, 0, 0}));
}

TEST_F(PanTest, FocusIsClampedAndANegativeFocusTurnsTheAzimuthHalfRound) {
  EXPECT_EQ(Gains(0.3f, 2.0f), Gains(0.3f, 1.0f));
  EXPECT_EQ(Gains(0.3f, -2.0f), Gains(0.3f, -1.0f));
  // Half a turn from 0.3 is about 3.44, beyond pi, so a whole turn comes off and leaves about
  // -2.84. From -0.3 the sum stays below pi and needs no wrap. The results are compared exactly,
  // so the additions are kept as separate float steps.
  EXPECT_EQ(Gains(0.3f, -0.6f), Gains(0.3f + kPi - 2 * kPi, 0.6f));
  EXPECT_EQ(Gains(-0.3f, -0.6f), Gains(-0.3f + kPi, 0.6f));
}

TEST_F(PanTest, GainsAreContinuousAcrossSectorEdges) {
  for (float edge : {-2.0f, -0.5f, 0.5f, 2.0f}) {
    // The nearest float below the edge belongs to the neighbouring sector, so the two calls use
    // different speaker pairs.
    const auto below = Gains(std::nextafter(edge, -10.0f), 0.8f);
    const auto at = Gains(edge, 0.8f);
    for (uint32_t j = 0; j < 8; ++j) EXPECT_NEAR(below[j], at[j], 1e-5f) << edge << " slot " << j;
  }
}

TEST_F(PanTest, LayoutsOutsideTheEightSlotsGiveSilence) {
  const uint32_t layout = Alloc(speaker_layout::kSize);
  struct Case {
    uint32_t count, first;
  };
  // A layout needs at least one speaker and must end within slot 7: first 5 with count 4 would
  // reach slot 8, and count 9 is too long from any start.
  for (const Case& c : {Case{0, 0}, Case{4, 5}, Case{0, 3}, Case{9, 0}}) {
    LayWords(layout + speaker_layout::kCount, {c.count});
    LayWords(layout + speaker_layout::kFirst, {c.first});
    EXPECT_EQ(Gains(0.1f, 0.5f, layout), std::vector<float>(8, 0.0f)) << c.count << " " << c.first;
  }
  // One speaker: the wrap sector onto itself, the sine value blended with the full spread.
  LayWords(layout + speaker_layout::kCount, {1});
  LayWords(layout + speaker_layout::kFirst, {6});
  const auto g = Gains(0.1f, 1.0f, layout);
  EXPECT_FALSE(std::isnan(g[6]));
  EXPECT_LE(std::abs(g[6]), 1.0f);
  for (uint32_t j = 0; j < 8; ++j) {
    if (j != 6) {
      EXPECT_EQ(g[j], 0.0f) << j;
    }
  }
}

TEST_F(PanTest, OutputOrderDropsSpeakersSixAndSevenAndSilencesSlotsFourAndFive) {
  const uint32_t layout = Alloc(speaker_layout::kSize);
  LayWords(layout + speaker_layout::kCount, {8});
  LayWords(layout + speaker_layout::kFirst, {0});
  // The angles rise from -3 to 2.25, which puts azimuth 0.2 between slot 4 at 0 and slot 5 at
  // 0.75.
  for (uint32_t i = 0; i < 8; ++i) rex::StoreF32(base(), layout + speaker_layout::kAngles + 4 * i, -3.0f + 0.75f * float(i));
  const auto g = Gains(0.2f, 0.3f, layout);
  const auto o = Gains(0.2f, 0.3f, layout, addr::kSndBPanGainsToOutputs);
  EXPECT_EQ(o, (std::vector<float>{g[2], g[3], g[1], g[4], 0, 0, g[0], g[5]}));
}

}  // namespace
}  // namespace game::sound_b_processing
