// The circle commands, and the angle, polar and vector commands.
#include <gmock/gmock.h>

#include <cmath>
#include <limits>

#include "coprocessor_test_support.h"

namespace game::coprocessor::testing {
namespace {

using ::testing::ElementsAre;

// Runs the circle, angle, polar and vector commands through their parameter words and compares the
// results bit for bit, except where an arc tangent or a root needs a tolerance. Several cases also
// inspect the data and matrix words a handler leaves behind, so a change of intermediate storage
// fails even when the results agree. A circle stays set until the next set command, so the
// distance cases depend on the order of calls. The last test replaces the shared polar-pair
// routine with a fake to prove that the polar commands reach it by guest address.
class CircleTest : public CoproTest {};

TEST_F(CircleTest, DistancesFromACircleMatchThePerStepReference) {
  // Has to run before the first set command, since it reads the initial circle: the distance is
  // then the plain length of (3, 4).
  EXPECT_THAT(RunFloats(kCircleDistance, {3, 4}), ElementsAre(Bits(5.0f))) << "before any circle: centre 0, radius 0";
  EXPECT_THAT(RunFloats(kSetCircle, {0, 0, 5}), ElementsAre());
  EXPECT_EQ(DataWord(112), Bits(5.0f));
  // The stated cases, then all of them and a few more against a per-step reference.
  const struct {
    float u, v;
    uint32_t out;
  } stated[] = {{3, 4, 0}, {0, 0, Bits(-5.0f)}, {6, 8, Bits(5.0f)}, {1, 1, 0xC0657D86}};
  // The result is the distance to the centre less the radius, so it is negative inside: (0, 0)
  // gives 0 - 5 = -5, (3, 4) lies on the circle, and (6, 8) gives 10 - 5 = 5.
  for (const auto& c : stated) EXPECT_THAT(RunFloats(kCircleDistance, {c.u, c.v}), ElementsAre(c.out)) << c.u << ", " << c.v;
  const std::pair<float, float> points[] = {{3, 4}, {0, 0}, {6, 8}, {1, 1}, {-2.5f, 7.25f}, {1e-20f, 3e-20f}, {0.1f, -4.9f}};
  std::vector<uint32_t> input, ours;
  for (auto [u, v] : points) {
    const std::vector<uint32_t> out = RunFloats(kCircleDistance, {u, v});
    ours.insert(ours.end(), out.begin(), out.end());
    // The reference keeps no circle between points, so each one carries centre, radius and point:
    // five words against the command's two.
    input.insert(input.end(), {0, 0, Bits(5.0f), Bits(u), Bits(v)});
  }
  EXPECT_EQ(QuadReference("circle", input), ours);

  // The words it keeps: centre minus point, the squared length, the distance and the result.
  RunFloats(kSetCircle, {1, 2, 0.5f});
  // The differences are 1 - 4 = -3 and 2 - (-2) = 4, the squared length 25, the distance 5 and the
  // result 5 - 0.5 = 4.5. Data word 112, which held the radius after the set command, now holds
  // the squared length.
  RunFloats(kCircleDistance, {4, -2});
  EXPECT_EQ(MatrixWord(0x70), Bits(-3.0f));
  EXPECT_EQ(MatrixWord(0x71), Bits(4.0f));
  EXPECT_EQ(MatrixWord(0x22), 0u) << "never written";
  EXPECT_EQ(DataWord(112), Bits(25.0f));
  EXPECT_EQ(DataWord(113), Bits(0.5f));
  EXPECT_EQ(DataWord(107), Bits(5.0f));
  EXPECT_EQ(DataWord(108), Bits(4.5f));

  // A denormal difference is flushed before it is squared.
  RunFloats(kSetCircle, {0x1.8p-126f, 0, 0});
  // 1.5 x 2^-126 less 2^-126 is 2^-127, below the smallest normal single.
  RunFloats(kCircleDistance, {0x1p-126f, 0});
  EXPECT_EQ(MatrixWord(0x70), 0u);
}

class PolarTest : public CoproTest {};

TEST_F(PolarTest, TableValuesTakeTheLow16BitsOfTheAngle) {
  // The quarter commands add 0x4000 and wrap within 16 bits: 0xC000 reads entry 0, and 0xFFFF9000
  // reads entry 0xD000 with its high half ignored.
  const struct {
    uint32_t command;
    std::vector<uint32_t> params;
    uint32_t out;
  } cases[] = {
      {kAngleValue, {0x14000}, Bits(AngleSine(0x4000))},
      {kAngleValue, {0x1234}, Bits(AngleSine(0x1234))},
      {kAngleQuarterValue, {0xC000}, Bits(AngleSine(0))},
      {kAngleQuarterValue, {0x1234}, Bits(AngleSine(0x5234))},
      {kAngleValueScaled, {0x2345, Bits(-3.0f)}, Bits(AngleSine(0x2345) * -3.0f)},
      {kAngleQuarterValueScaled, {0xC000, Bits(2.0f)}, Bits(2.0f * AngleSine(0))},
      {kAngleQuarterValueScaled, {0xFFFF9000, Bits(0.5f)}, Bits(0.5f * AngleSine(0xD000))},
  };
  for (const auto& c : cases) EXPECT_THAT(Run(c.command, c.params), ElementsAre(c.out)) << c.command << " " << std::hex << c.params[0];
}

TEST_F(PolarTest, PolarPairsGiveTheirProductsAndOffsetsFlushTheSums) {
  // The second component is expected as the table's own entry at 0x8000 times the radius, without
  // assuming that the entry is exactly zero.
  EXPECT_THAT(Run(kPolarToCartesian, {0x4000, Bits(2.0f)}), ElementsAre(Bits(2.0f), Bits(2.0f * AngleSine(0x8000))));
  EXPECT_THAT(Run(kPolarToCartesian, {0x1000, Bits(3.0f)}),
              ElementsAre(Bits(3.0f * AngleSine(0x1000)), Bits(3.0f * AngleSine(0x5000))));
  // Radius 0: signed zeros as the products give them, then the offsets as they are.
  EXPECT_THAT(Run(kPolarOffset, {0xC000, Bits(0.0f), Bits(1.5f), Bits(-2.5f)}),
              ElementsAre(0x80000000u, 0u, Bits(1.5f), Bits(-2.5f)));
  // Results come as the two products, then the two sums: 2 + 1 = 3, and a second product too small
  // to move 4.
  EXPECT_THAT(Run(kPolarOffset, {0x4000, Bits(2.0f), Bits(1.0f), Bits(4.0f)}),
              ElementsAre(Bits(2.0f), Bits(2.0f * AngleSine(0x8000)), Bits(3.0f), Bits(4.0f)));
  // A denormal sum becomes +0.0.
  EXPECT_THAT(Run(kPolarOffset, {0x4000, Bits(0x1.8p-126f), Bits(-0x1p-126f), 0x80000001}),
              ElementsAre(Bits(0x1.8p-126f), 0u, 0u, 0u));
}

TEST_F(PolarTest, PolarSumsOfEqualAndCancellingVectors) {
  // Two equal vectors: their angle and twice their radius.
  for (uint32_t angle : {0x0000u, 0x1000u, 0x6000u, 0xA123u}) {
    const std::vector<uint32_t> out = Run(kPolarSum, {angle, Bits(3.0f), angle, Bits(3.0f)});
    ASSERT_EQ(out.size(), 2u);
    // The cast to 16 bits compares angles modulo a turn, so a sign-extended result or one just
    // across zero still counts as close.
    EXPECT_LE(std::abs(int16_t(out[0] - angle)), 2) << std::hex << angle << " gave " << out[0];
    EXPECT_NEAR(Float(out[1]), 6.0f, 1e-5f) << std::hex << angle;
  }
  // A quarter turn is exact, and the words the command keeps show the sum.
  EXPECT_THAT(Run(kPolarSum, {0x4000, Bits(1.5f), 0x4000, Bits(2.5f)}), ElementsAre(0x4000u, Bits(4.0f)));
  // Words 113 and 112 keep the first vector's components, and word 84 the sum of the sine
  // components, 1.5 + 2.5 = 4.
  EXPECT_EQ(DataWord(113), Bits(1.5f)) << "u1";
  EXPECT_EQ(DataWord(112), Bits(1.5f * AngleSine(0x8000))) << "w1";
  EXPECT_EQ(DataWord(84), Bits(4.0f));
  EXPECT_EQ(DataWord(124), Bits(4.0f));
  EXPECT_EQ(MatrixWord(124), Bits(4.0f));
  EXPECT_EQ(DataWord(123), DataWord(83));
  EXPECT_EQ(MatrixWord(123), DataWord(83));
  EXPECT_EQ(StateHalf(state::kRamWriteIndex), 0x200u);

  // Vectors that cancel exactly: angle 0 and length 0.
  EXPECT_THAT(Run(kPolarSum, {0x1234, Bits(2.0f), 0x1234, Bits(-2.0f)}), ElementsAre(0u, 0u));
  // A denormal sum is flushed before it is stored.
  Run(kPolarSum, {0x4000, Bits(0x1.8p-126f), 0x4000, Bits(-0x1p-126f)});
  EXPECT_EQ(DataWord(84), 0u);
}

// Angles come back sign-extended, so the half turn 0x8000 reads 0xFFFF8000. Point angles use the
// first point less the second: (2, 3) and (2, 4) give (0, -1), a quarter turn below zero. A zero
// vector normalizes to zero because its components are multiplied by a finite reciprocal, not by
// infinity.
TEST_F(PolarTest, VectorAndPointAnglesDistancesAndNormals) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  const struct {
    uint32_t command;
    std::vector<float> params;
    std::vector<uint32_t> out;
  } cases[] = {
      {kVectorAngle, {1, 0}, {0}},
      {kVectorAngle, {0, 1}, {0x4000}},
      {kVectorAngle, {-1, 0}, {0xFFFF8000}},
      {kVectorAngle, {0, 0}, {0}},
      {kVectorAngle, {kNaN, 1}, {0}},
      {kPointAngle, {1, 0, 0, 0}, {0}},
      {kPointAngle, {0, 1, 0, 0}, {0x4000}},
      {kPointAngle, {-1, 0, 0, 0}, {0xFFFF8000}},
      {kPointAngle, {5, 7, 5, 7}, {0}},
      {kPointAngle, {2, 3, 2, 4}, {0xFFFFC000}},
      {kPointDistance, {3, 4, 0, 0}, {Bits(5.0f)}},
      {kPointDistance, {-1, 2, 2, -2}, {Bits(5.0f)}},
      {kPointDistance, {1, 1, 1, 1}, {0}},
      {kNormalize, {0, 0, 0}, {0, 0, 0}},
      {kNormalize, {2, 0, 0}, {Bits(1.0f), 0, 0}},
      {kNormalize, {0, -4, 0}, {0, Bits(-1.0f), 0}},
      {kNormalize, {1e20f, 0, 0}, {0, 0, 0}},  // the square overflows: k is 0
  };
  for (const auto& c : cases) {
    EXPECT_THAT(RunFloats(c.command, c.params), ::testing::ElementsAreArray(c.out))
        << c.command << " " << c.params[0] << ", " << c.params[1];
  }
  RunFloats(kPointAngle, {2.5f, 0, 1, 0});
  EXPECT_EQ(DataWord(112), Bits(1.5f)) << "the x difference is kept";
}

TEST_F(PolarTest, EveryPolarPairIsTakenThroughItsGuestAddress) {
  // A stand-in at the pair's address pops its two words and answers (7, 0).
  auto& pair = FakeAt(addr::kCoproPopPolarPair).Does([](PPCContext& ctx, uint8_t* base) {
    // The output addresses are copied before the nested calls, which share the same context.
    const uint32_t out_u = uint32_t(ctx.r3), out_w = uint32_t(ctx.r4);
    // The fake must consume angle and radius itself, or the caller would take them for the offsets
    // or the second pair that follow.
    rex::CallGuest(ctx, base, addr::kCoproPopParameter);
    rex::CallGuest(ctx, base, addr::kCoproPopParameter);
    rex::StoreF32(base, out_u, 7.0f);
    rex::StoreF32(base, out_w, 0.0f);
  });
  EXPECT_THAT(Run(kPolarToCartesian, {1, 2}), ElementsAre(Bits(7.0f), 0u));
  EXPECT_THAT(Run(kPolarOffset, {1, 2, Bits(1.0f), Bits(-1.0f)}), ElementsAre(Bits(7.0f), 0u, Bits(8.0f), Bits(-1.0f)));
  // Both pairs answer (7, 0), so the sum is (14, 0); the first component lies along the sine axis,
  // which makes the angle a quarter turn and the length 14.
  EXPECT_THAT(Run(kPolarSum, {1, 2, 3, 4}), ElementsAre(0x4000u, Bits(14.0f)));
  // One pair each for the first two commands and two for the sum.
  EXPECT_EQ(pair.count(), 4u);
}

}  // namespace
}  // namespace game::coprocessor::testing
