/*
 * Checks the guest's random generator against std::mt19937, draw for draw, and the chance routine
 * built on it. The state lives in a guest memory block: an index, then the state words from offset
 * 4. Each chance call uses up one draw, so a reference generator has to be advanced in step with
 * the guest's.
 */
#include <cmath>
#include <limits>
#include <random>

#include "game/top_level/addresses.h"
#include "game/top_level/frame_layout.h"
#include "rex/testing/guest_test.h"

namespace game::top_level {
namespace {

class RandomTest : public rex::testing::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    state_ = Alloc(mt_state::kSize);
    // Scales a 23-bit integer into [0, 1): the largest, 8388607, becomes just under 1.
    rex::StoreF32(base(), addr::kRandomUnitScale, std::ldexp(1.0f, -23));
  }
  void Seed(uint32_t seed) { Call(addr::kMtSeed, {state_, seed}); }
  uint32_t Next() {
    Call(addr::kRandomNextU32, {state_});
    return uint32_t(Result());
  }
  bool Chance(double p) {
    ctx.f1 = p;
    Call(addr::kRandomChance, {state_});
    return Result() != 0;
  }
  uint32_t Index() { return rex::Load32(base(), state_ + mt_state::kIndex); }

  uint32_t state_ = 0;
};

TEST_F(RandomTest, MatchesTheReferenceGenerator) {
  for (uint32_t seed : {5489u, 0u, 1u, 0x12345678u, 0xFFFFFFFFu}) {
    Seed(seed);
    std::mt19937 reference(seed);
    // 2000 draws go through the 624-word state more than three times, so regeneration is covered
    // as well as seeding.
    for (int i = 0; i < 2000; ++i) ASSERT_EQ(Next(), reference()) << "seed " << seed << " draw " << i;
  }
}

// The C++ standard fixes this value for mt19937, which makes the check independent of the
// library's implementation.
TEST_F(RandomTest, TenThousandthDrawOfTheDefaultSeed) {
  Seed(5489);
  uint32_t v = 0;
  for (int i = 0; i < 10000; ++i) v = Next();
  EXPECT_EQ(v, 4123659995u);
}

TEST_F(RandomTest, IndexWrapsAfterAFullRound) {
  Seed(42);
  EXPECT_EQ(Index(), 0u);
  std::vector<uint32_t> seeded(mt_state::kN);
  for (uint32_t i = 0; i < mt_state::kN; ++i) seeded[i] = rex::Load32(base(), state_ + 4 + 4 * i);
  for (uint32_t i = 0; i < mt_state::kN - 1; ++i) Next();
  EXPECT_EQ(Index(), mt_state::kN - 1);
  Next();
  EXPECT_EQ(Index(), 0u);
  uint32_t unchanged = 0;
  for (uint32_t i = 0; i < mt_state::kN; ++i) unchanged += rex::Load32(base(), state_ + 4 + 4 * i) == seeded[i];
  EXPECT_EQ(unchanged, 0u) << "every state word is regenerated once per round";
}

TEST_F(RandomTest, ChanceComparesTheTop23BitsWithP) {
  const float scale = std::ldexp(1.0f, -23);
  Seed(7);
  std::mt19937 reference(7);
  for (int i = 0; i < 1000; ++i) {
    const double p = (i % 10) / 10.0;
    // 23 bits fit a float's significand, so neither the conversion nor the scaling rounds and the
    // comparison can be exact.
    const float u = float(reference() >> 9) * scale;
    ASSERT_EQ(Chance(p), double(u) < p) << i;
  }
}

TEST_F(RandomTest, ChanceEdges) {
  const float scale = std::ldexp(1.0f, -23);
  Seed(99);
  for (int i = 0; i < 500; ++i) ASSERT_FALSE(Chance(0.0));
  for (int i = 0; i < 500; ++i) ASSERT_TRUE(Chance(1.0)) << "every draw is below 1.0";
  for (int i = 0; i < 50; ++i) ASSERT_FALSE(Chance(std::numeric_limits<double>::quiet_NaN()));
  // A draw equal to p is not below it; the next value up is.
  std::mt19937 reference(99);
  // Skips the 500 + 500 + 50 draws used above; calls with p of 0, 1 or NaN consume a draw too.
  for (int i = 0; i < 1050; ++i) reference();
  const double u1 = double(float(reference() >> 9) * scale);
  const double u2 = double(float(reference() >> 9) * scale);
  EXPECT_FALSE(Chance(u1));
  EXPECT_TRUE(Chance(std::nextafter(u2, 2.0)));
}

TEST_F(RandomTest, ChanceFrequencyFollowsP) {
  Seed(2024);
  for (double p : {0.1, 0.5, 0.9}) {
    int hits = 0;
    const int n = 20000;
    for (int i = 0; i < n; ++i) hits += Chance(p);
    // The standard deviation is at most about 0.0035 for 20000 draws, so 0.015 is over four of
    // them, and the fixed seed makes the outcome repeatable.
    EXPECT_NEAR(double(hits) / n, p, 0.015) << p;
  }
}

}  // namespace
}  // namespace game::top_level
