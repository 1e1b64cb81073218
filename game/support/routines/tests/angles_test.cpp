// DirectionToAngles against python3 computing the same steps (exact fused multiply-add through
// fractions, numpy's rounding to single precision), on the documented directions and seeded ones.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "game/support/addresses.h"
#include "game/support/testing/oracle.h"
#include "guest/imports.h"
#include "rex/testing/guest_test.h"

namespace {

// Each input line is one vector as three big-endian hex words; each output line is pitch, then
// yaw, as raw float bits. z * z is rounded to single first, then x * x is added exactly through
// Fraction, so the product itself is never rounded. Fraction cannot hold infinities or NaN, so
// those take plain float arithmetic: z = 3.4e38 squares past the single range, s becomes infinity
// and the else branch runs.
constexpr const char* kOracle = R"(import sys, math, struct
from fractions import Fraction
import numpy as np
np.seterr(all='ignore')
def f32(v): return float(np.float32(v))
def bits(v): return struct.unpack('>I', np.float32(v).tobytes()[::-1])[0] if sys.byteorder == 'little' else struct.unpack('>I', np.float32(v).tobytes())[0]
for line in sys.stdin:
    x, y, z = (struct.unpack('>f', bytes.fromhex(w))[0] for w in line.split())
    s = f32(z * z)
    if all(math.isfinite(v) for v in (x, s)):
        h = f32(float(Fraction(x) * Fraction(x) + Fraction(s)))
    else:
        h = f32(x * x + s)
    yaw = f32(math.atan2(x, z))
    pitch = f32(math.atan2(-y, f32(math.sqrt(h))))
    print('%08x %08x' % (bits(pitch), bits(yaw)))
)";

class AnglesTest : public rex::testing::GuestTest {
 protected:
  // Lays the vector and a 12-byte result in guest memory, passes the result address first, and
  // returns pitch from offset 0 and yaw from offset 4.
  std::pair<float, float> Angles(float x, float y, float z) {
    const uint32_t v = Alloc(12), out = Alloc(12);
    rex::StoreF32(base(), v, x);
    rex::StoreF32(base(), v + 4, y);
    rex::StoreF32(base(), v + 8, z);
    // The roll slot starts at 5.0 so that the zero found after the call must have been stored by
    // the routine. It is then compared as bits, because -0.0 would pass a float comparison.
    rex::StoreF32(base(), out + 8, 5.0f);
    Call(game::sup::kDirectionToAngles, {out, v});
    EXPECT_EQ(Result(), out);
    EXPECT_EQ(rex::Load32(base(), out + 8), 0u) << "roll is +0.0";
    return {rex::LoadF32(base(), out), rex::LoadF32(base(), out + 4)};
  }
};

TEST_F(AnglesTest, DocumentedDirections) {
  const float pi = float(M_PI), half = float(M_PI / 2), quarter = float(M_PI / 4);
  struct Case {
    float x, y, z, pitch, yaw;
  };
  // Each row is x, y, z, then pitch and yaw. Pitch is atan2(-y, length of x and z), so y = 0 gives
  // -0.0, even for the zero vector. {0, -2, 2} has length 2 and gives atan2(2, 2), a quarter turn.
  const Case cases[] = {
      {0, 0, 1, -0.0f, 0},   {1, 0, 0, -0.0f, half},  {0, 0, -1, -0.0f, pi}, {-1, 0, 0, -0.0f, -half},
      {0, 1, 0, -half, 0},   {0, -1, 0, half, 0},     {0, -2, 2, quarter, 0}, {0, -1, 1, quarter, 0},
      {0, 0, 0, -0.0f, 0},
  };
  for (const Case& c : cases) {
    const auto [pitch, yaw] = Angles(c.x, c.y, c.z);
    // Bits are compared because -0.0f == 0.0f holds for floats, and a lost sign of zero would go
    // unseen.
    EXPECT_EQ(std::bit_cast<uint32_t>(pitch), std::bit_cast<uint32_t>(c.pitch)) << c.x << ' ' << c.y << ' ' << c.z;
    EXPECT_EQ(std::bit_cast<uint32_t>(yaw), std::bit_cast<uint32_t>(c.yaw)) << c.x << ' ' << c.y << ' ' << c.z;
  }
}

TEST_F(AnglesTest, MatchesPythonOnSeededDirections) {
  std::mt19937 rng(103);
  // Edge values: both zeros, a square that underflows single precision (1e-30), a subnormal,
  // squares that overflow it (3.4e38, -2.5e19), infinities and NaN. Each one serves as x once,
  // with y and z drawn from the same list.
  std::vector<float> values = {0.0f, -0.0f, 1.0f, -1.0f, 1e-30f, -3e-39f, 3.4e38f, -2.5e19f,
                               std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                               std::numeric_limits<float>::quiet_NaN()};
  std::vector<std::array<float, 3>> vectors;
  for (float a : values) vectors.push_back({a, values[rng() % values.size()], values[rng() % values.size()]});
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  std::uniform_int_distribution<int> exponent(-60, 60);
  for (int i = 0; i < 2000; ++i) {
    std::array<float, 3> v;
    // The divisor cycles through 1 to 4, so exponents span ±60, ±30, ±20 and ±15. Squares stay
    // below 2^120, so no sum overflows here; overflow is left to the edge values above.
    for (float& c : v) c = std::ldexp(unit(rng), exponent(rng) / (i % 4 + 1));
    vectors.push_back(v);
  }
  std::ostringstream input;
  char word[16];
  for (const auto& v : vectors) {
    for (float c : v) {
      // Hex bits carry zero signs, subnormals and NaN through text without loss; 1.0f becomes
      // "3f800000 ".
      std::snprintf(word, sizeof word, "%08x ", std::bit_cast<uint32_t>(c));
      input << word;
    }
    input << '\n';
  }
  const auto py = game::support::testing::RunPython(kOracle, input.str());
  ASSERT_TRUE(py.ok);
  std::istringstream lines(py.out);
  for (const auto& v : vectors) {
    std::string pitch_hex, yaw_hex;
    ASSERT_TRUE(lines >> pitch_hex >> yaw_hex);
    const auto [pitch, yaw] = Angles(v[0], v[1], v[2]);
    const uint32_t want_pitch = uint32_t(std::stoul(pitch_hex, nullptr, 16)), want_yaw = uint32_t(std::stoul(yaw_hex, nullptr, 16));
    // A NaN result matches any NaN, whatever its sign or payload; every other result must match
    // bit for bit.
    auto same = [](float got, uint32_t want) {
      return std::isnan(got) ? std::isnan(std::bit_cast<float>(want)) : std::bit_cast<uint32_t>(got) == want;
    };
    EXPECT_TRUE(same(pitch, want_pitch)) << v[0] << ' ' << v[1] << ' ' << v[2] << ": pitch " << pitch;
    EXPECT_TRUE(same(yaw, want_yaw)) << v[0] << ' ' << v[1] << ' ' << v[2] << ": yaw " << yaw;
  }
}

// atan2 and sqrt are the C library's, reached by address like any other guest routine.
TEST_F(AnglesTest, UsesTheRunTimesAtan2AndSqrt) {
  auto& atan2 = FakeAt(guest::kAtan2).Does([](PPCContext& c, uint8_t*) { c.f1 = 0.5; });
  auto& sqrt = FakeAt(guest::kSqrt).Does([](PPCContext& c, uint8_t*) { c.f1 = 2.0; });
  const auto [pitch, yaw] = Angles(3.0f, 4.0f, 5.0f);
  EXPECT_EQ(pitch, 0.5f);
  EXPECT_EQ(yaw, 0.5f);
  // Yaw is computed first, from x and z; pitch follows from -y and the faked root 2.0, which shows
  // that the routine uses what sqrt returned. sqrt itself receives 3 * 3 + 5 * 5 = 34, without y.
  // The count must hold before calls()[1] is read.
  ASSERT_EQ(atan2.count(), 2u);
  EXPECT_EQ(std::pair(atan2.calls()[0].f1, atan2.calls()[0].f2), std::pair(3.0, 5.0));
  EXPECT_EQ(std::pair(atan2.calls()[1].f1, atan2.calls()[1].f2), std::pair(-4.0, 2.0));
  EXPECT_EQ(sqrt.calls().at(0).f1, 34.0);
}

}  // namespace
