// The circle and sphere point sets against numpy's float32 steps in the same order (bit for bit) and
// against the exact trigonometry in double precision (a few units in the last place).
#include <cmath>
#include <sstream>

#include "game/models/testing/numpy_oracle.h"
#include "models_fixture.h"

namespace game::models::testing {
namespace {

class PointsTest : public ModelsTest {
 protected:
  // Runs a point routine into a fresh vector at out and returns its floats. The radius goes in f1,
  // apart from the integer arguments, and out is put in front of args, so two values in a mean a
  // circle call and three a sphere call.
  std::vector<float> Points(uint32_t routine, std::initializer_list<uint64_t> args, float radius, uint32_t width) {
    const uint32_t out = Alloc(16);
    ctx.f1 = radius;
    std::vector<uint64_t> a{out};
    a.insert(a.end(), args);
    if (a.size() == 2) Call(routine, {a[0], a[1]});
    if (a.size() == 3) Call(routine, {a[0], a[1], a[2]});
    EXPECT_EQ(Result(), out);
    std::vector<float> values;
    for (uint32_t p = Word(out); p != Word(out + 4); p += 4) values.push_back(F(p));
    EXPECT_EQ(values.size() % width, 0u);
    return values;
  }
};

// The limits are 4 points for a circle, and 4 slices with 2 stacks for a sphere; one less in any
// of them gives nothing. The smallest results are 4 * 2 = 8 floats and (1 * 4 + 2) * 3 = 18.
TEST_F(PointsTest, TooFewPointsGiveEmptyVectors) {
  EXPECT_TRUE(Points(addr::kCirclePoints, {3}, 1.0f, 2).empty());
  EXPECT_TRUE(Points(addr::kSpherePoints, {3, 4}, 1.0f, 3).empty());
  EXPECT_TRUE(Points(addr::kSpherePoints, {8, 1}, 1.0f, 3).empty());
  EXPECT_EQ(Points(addr::kCirclePoints, {4}, 1.0f, 2).size(), 8u);
  EXPECT_EQ(Points(addr::kSpherePoints, {4, 2}, 1.0f, 3).size(), 18u);
}

TEST_F(PointsTest, CircleMatchesNumpyBitForBitAndTheExactCircleToAFewUlp) {
  struct Case {
    uint32_t n;
    float radius;
  };
  const Case cases[] = {{4, 1.0f}, {7, 2.5f}, {32, 1.0f}, {33, 0.3f}};
  std::ostringstream py;
  // Nine significant digits are enough to bring a float32 back exactly, so both sides start from
  // the same bits.
  py.precision(9);
  py << "turn = f(" << double(float(2.0 * M_PI)) << ")\n";
  for (const Case& c : cases) {
    // Multiplying before dividing, and rounding the double cosine to float before scaling it, must
    // follow the routine's own order; another order can change the last bit and fail the
    // comparison.
    py << "n, r = " << c.n << ", f(" << double(c.radius) << ")\nv = []\n"
       << "for i in range(n):\n"
          "    a = (f(i) * turn) / f(n)\n"
          "    v += [f(np.cos(np.float64(a))) * r, f(np.sin(np.float64(a))) * r]\n"
          "out(v)\n";
  }
  const auto reference = RunNumpy(py.str());
  if (!reference) GTEST_SKIP() << "numpy is not installed";
  // The cases come back as one run of values, so at moves on by each case's size: n = 4 fills
  // values 0 to 7 and n = 7 begins at 8.
  size_t at = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE("n " + std::to_string(c.n));
    const std::vector<float> got = Points(addr::kCirclePoints, {c.n}, c.radius, 2);
    ASSERT_EQ(got.size(), 2u * c.n);
    ASSERT_LE(at + got.size(), reference->size());
    for (size_t k = 0; k < got.size(); ++k) {
      EXPECT_EQ(std::bit_cast<uint32_t>(got[k]), std::bit_cast<uint32_t>((*reference)[at + k])) << "value " << k;
      // The integer division pairs the values: 4 and 5 are the cosine and sine of point 2.
      const double angle = 2.0 * M_PI * double(k / 2) / c.n;
      const double exact = (k % 2 ? std::sin(angle) : std::cos(angle)) * c.radius;
      EXPECT_TRUE(WithinUlps(got[k], exact, 4, c.radius)) << "value " << k << ": " << got[k] << " vs " << exact;
    }
    at += got.size();
    EXPECT_EQ(got[0], c.radius);
    EXPECT_EQ(got[1], 0.0f);
  }
}

TEST_F(PointsTest, SphereMatchesNumpyBitForBitAndTheExactSphereToAFewUlp) {
  struct Case {
    uint32_t slices, stacks;
    float radius;
  };
  const Case cases[] = {{4, 2, 1.0f}, {5, 3, 2.0f}, {32, 16, 1.0f}};
  std::ostringstream py;
  py.precision(9);
  py << "full, half = f(" << double(float(2.0 * M_PI)) << "), f(" << double(float(M_PI)) << ")\n";
  for (const Case& c : cases) {
    // The poles are one point each, and the rings between run from the top down. Sine goes to x
    // and cosine to z, so slice 0 of a ring lies on the +z side.
    py << "sl, st, r = " << c.slices << ", " << c.stacks << ", f(" << double(c.radius) << ")\n"
       << "v = [0.0, r, 0.0]\n"
          "for j in range(1, st):\n"
          "    phi = (f(j) * half) / f(st)\n"
          "    y = f(np.cos(np.float64(phi))) * r\n"
          "    rr = f(np.sin(np.float64(phi))) * r\n"
          "    for i in range(sl):\n"
          "        t = (f(i) * full) / f(sl)\n"
          "        v += [f(np.sin(np.float64(t))) * rr, y, f(np.cos(np.float64(t))) * rr]\n"
          "v += [0.0, -r, 0.0]\n"
          "out(v)\n";
  }
  const auto reference = RunNumpy(py.str());
  if (!reference) GTEST_SKIP() << "numpy is not installed";
  size_t at = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE("slices " + std::to_string(c.slices) + " stacks " + std::to_string(c.stacks));
    const std::vector<float> got = Points(addr::kSpherePoints, {c.slices, c.stacks}, c.radius, 3);
    ASSERT_EQ(got.size(), 3u * ((c.stacks - 1) * c.slices + 2));
    ASSERT_LE(at + got.size(), reference->size());
    for (size_t k = 0; k < got.size(); ++k) {
      EXPECT_EQ(std::bit_cast<uint32_t>(got[k]), std::bit_cast<uint32_t>((*reference)[at + k])) << "value " << k;
    }
    at += got.size();
    for (uint32_t j = 1; j < c.stacks; ++j) {
      for (uint32_t i = 0; i < c.slices; ++i) {
        const double phi = M_PI * j / c.stacks, theta = 2.0 * M_PI * i / c.slices;
        const double want[3] = {std::sin(theta) * std::sin(phi) * c.radius, std::cos(phi) * c.radius,
                                std::cos(theta) * std::sin(phi) * c.radius};
        // Skips the top pole and the rings above: with 5 slices, ring 2, slice 3 is point 1 + 5 +
        // 3 = 9, whose x is value 27.
        const size_t p = 3 * (1 + (j - 1) * c.slices + i);
        for (int a = 0; a < 3; ++a) {
          // x and z are products of two rounded trigonometric values, so more error can gather
          // than on the circle, which is held to 4.
          EXPECT_TRUE(WithinUlps(got[p + a], want[a], 6, c.radius)) << "ring " << j << " slice " << i << " axis " << a;
        }
      }
    }
  }
}

}  // namespace
}  // namespace game::models::testing
