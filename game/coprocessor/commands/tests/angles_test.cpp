// The angle table's readers, the wrap into one turn, and the arc tangent in radians and in 16-bit
// units, with the table and constants laid by their roles.
#include <cmath>
#include <limits>
#include <numbers>

#include "coprocessor_test_support.h"

namespace game::coprocessor::testing {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

class AnglesTest : public CoproTest {
 protected:
  float Radians(float x, float y) {
    ctx.f1 = x;
    ctx.f2 = y;
    Call(addr::kVectorAngleRadians);
    return float(ctx.f1);
  }
  int32_t Units(float x, float y) {
    ctx.f1 = x;
    ctx.f2 = y;
    Call(addr::kVectorAngle16);
    return int32_t(uint32_t(Result()));
  }
};

TEST_F(AnglesTest, TheReadersTakeTheLow16BitsOfTheAngle) {
  Call(addr::kAngleTableValue, {0x14000});
  EXPECT_EQ(float(ctx.f1), AngleSine(0x4000));
  Call(addr::kAngleTableQuarterValue, {0xC000});
  EXPECT_EQ(float(ctx.f1), AngleSine(0));
  Call(addr::kAngleTableQuarterValue, {0x1234});
  EXPECT_EQ(float(ctx.f1), AngleSine(0x5234));
  const uint32_t out = Alloc(8);
  rex::Store32(base(), addr::kAngleTable + 4 * 0xFFFF, 0x7F800001);  // stored words move as they are
  Call(addr::kAngleTablePair, {out, out + 4, 0xFFFF});
  EXPECT_EQ(rex::Load32(base(), out), 0x7F800001u);
  EXPECT_EQ(rex::LoadF32(base(), out + 4), AngleSine(0x3FFF));
}

TEST_F(AnglesTest, WrapFullTurnStoresEachStepAndReturnsForValuesNoStepChanges) {
  // Expected words from an exact-rational single-precision reference of the steps (full turn 0x40C90FDB).
  const struct {
    uint32_t in, out;
  } cases[] = {
      {0xBF800000, 0x40A90FDB},  // -1: one turn added
      {0xBA83126F, 0x40C907AA},  // -0.001
      {0x40C90FDB, 0x00000000},  // a full turn: one subtracted
      {0x40400000, 0x40400000},  // already inside
      {0x80000000, 0x80000000},  // -0.0 is not below zero
      {0xC17B53D2, 0x40490FDC},  // -2.5 turns: three steps
      {0x41AFEDE0, 0x40490FDA},  // 3.5 turns: three steps
      {0x7FC00000, 0x7FC00000},  // NaN
      {0x7F800000, 0x7F800000},  // +infinity
      {0xFF800000, 0xFF800000},  // -infinity
      {0x7149F2CA, 0x7149F2CA},  // 1e30: a step changes nothing
      {0xF149F2CA, 0xF149F2CA},  // -1e30
      {0x4D800000, 0x4D800000},  // 2^28
  };
  const uint32_t at = Alloc(4);
  for (const auto& c : cases) {
    rex::Store32(base(), at, c.in);
    Call(addr::kWrapFullTurn, {at});
    EXPECT_EQ(rex::Load32(base(), at), c.out) << std::hex << c.in;
  }
}

TEST_F(AnglesTest, TheArcTangentsRegionsAndExactValues) {
  EXPECT_EQ(Bits(Radians(0.0f, 0.0f)), 0u) << "a zero vector has angle zero";
  EXPECT_NEAR(Radians(2.0f, 2.0f), std::numbers::pi / 4, 1e-5) << "x = y lies in the first region";
  EXPECT_NEAR(Radians(-2.0f, 2.0f), 3 * std::numbers::pi / 4, 1e-5) << "x = -y with y > 0 lies in the third";
  EXPECT_EQ(Radians(-1.0f, 0.0f), Float(0xC0490FDB)) << "minus the half turn";
  EXPECT_EQ(Radians(0.0f, -3.0f), Float(0xBFC90FDB));
  EXPECT_EQ(Radians(0.0f, 3.0f), Float(0x3FC90FDB));
  // A NaN makes both region tests false: the first region gives NaN, or zero when x is zero.
  EXPECT_TRUE(std::isnan(Radians(kNaN, 1.0f)));
  EXPECT_TRUE(std::isnan(Radians(1.0f, kNaN)));
  EXPECT_EQ(Bits(Radians(0.0f, kNaN)), 0u);
}

TEST_F(AnglesTest, SixteenBitAnglesAreExactOnTheAxesAndSignExtended) {
  const struct {
    float x, y;
    int32_t units;
  } cases[] = {
      {0.0f, 0.0f, 0},     {1.0f, 0.0f, 0},     {0.0f, 1.0f, 0x4000},   {-1.0f, 0.0f, -32768},
      {0.0f, -1.0f, -0x4000}, {1.0f, -5e-5f, -1}, {kNaN, 1.0f, 0},       {1.0f, kNaN, 0},
      {kInf, kInf, 0},     {-kInf, 1.0f, -32768},
  };
  for (const auto& c : cases) EXPECT_EQ(Units(c.x, c.y), c.units) << c.x << ", " << c.y;
}

TEST_F(AnglesTest, SixteenBitAnglesFollowAtan2WithinTwoUnitsOverASweep) {
  int worst = 0;
  for (float radius : {1e-3f, 1.0f, 3e4f}) {
    for (uint32_t i = 0; i < 4096; ++i) {
      const double theta = 2 * std::numbers::pi * (i + 0.37) / 4096;
      const float x = float(radius * std::cos(theta)), y = float(radius * std::sin(theta));
      const double want = std::atan2(double(y), double(x)) * 65536 / (2 * std::numbers::pi);
      const int32_t got = Units(x, y);
      // Circular distance in units.
      const double d = std::remainder(double(got) - want, 65536.0);
      worst = std::max(worst, int(std::ceil(std::fabs(d))));
      ASSERT_LE(std::fabs(d), 2.0) << x << ", " << y << " gave " << got << " for " << want;
      ASSERT_TRUE(got >= -32768 && got <= 32767);
    }
  }
  EXPECT_LE(worst, 2);
}

}  // namespace
}  // namespace game::coprocessor::testing
