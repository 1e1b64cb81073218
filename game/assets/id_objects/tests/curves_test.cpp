// CurveEvaluate: keyed Hermite curves against scipy's spline with given slopes, and the cases at
// and outside the keys.
#include <cmath>
#include <limits>
#include <random>

#include "id_object_fixture.h"
#include "rex/testing/oracle.h"

namespace game::assets::testing {
namespace {

class CurveTest : public IdObjectTest {
 protected:
  float Evaluate(uint32_t record, float t) {
    // f1 carries the time in and the result out, so it has to be set again before a further call.
    ctx.f1 = t;
    Call(addr::kCurveEvaluate, {record});
    return float(ctx.f1);
  }
};

TEST_F(CurveTest, SeededCurvesFollowTheHermiteSplineWithGivenSlopes) {
  if (!rex::testing::RunCommand("/usr/bin/python3 -c 'import scipy' 2>/dev/null")) GTEST_SKIP() << "no scipy";
  // A fixed seed keeps the curves the same from run to run. Steps of at least 0.25 keep the key
  // times rising, so no segment has zero length.
  std::mt19937 random(1234);
  std::uniform_real_distribution<float> value(-10.0f, 10.0f), step(0.25f, 4.0f);
  std::vector<float> input, ours;
  std::vector<float> scale;  // a bound of the terms of each evaluation, for the tolerance
  for (int c = 0; c < 40; ++c) {
    const uint32_t n = 2 + c % 7;
    std::vector<Key> keys(n);
    float t = value(random);
    float bound = 1.0f;
    for (uint32_t i = 0; i < n; ++i) {
      keys[i] = {t, value(random), value(random)};
      t += step(random);
      // A slope enters a Hermite segment multiplied by the segment's length, at most 4.0 here,
      // hence the factor on the tangent. A key with value 3 and slope -2 raises the bound to 11.
      bound = std::max(bound, std::fabs(keys[i].v) + 4.0f * std::fabs(keys[i].tangent));
    }
    const uint32_t record = Take(8);
    SetCurve(record, keys);
    // One curve in the oracle's input is its key count, all times, all values, all slopes, the
    // number of evaluations and their times. Results are appended to ours in the same order, which
    // is what pairs them with the output.
    input.push_back(float(n));
    for (auto& k : keys) input.push_back(k.t);
    for (auto& k : keys) input.push_back(k.v);
    for (auto& k : keys) input.push_back(k.tangent);
    std::vector<float> ts;
    for (uint32_t i = 0; i < n; ++i) ts.push_back(keys[i].t);  // on every key
    // Reaches 1.0 past both ends, so times outside the keys are compared too.
    std::uniform_real_distribution<float> inside(keys.front().t - 1.0f, keys.back().t + 1.0f);
    for (int k = 0; k < 25; ++k) ts.push_back(inside(random));
    input.push_back(float(ts.size()));
    for (float x : ts) {
      input.push_back(x);
      ours.push_back(Evaluate(record, x));
      scale.push_back(bound);
    }
  }
  rex::testing::OracleFiles files;
  files.WriteFloats("curves.f32", input);
  ASSERT_TRUE(rex::testing::RunCommand("/usr/bin/python3 " ID_OBJECT_ORACLES "/hermite_oracle.py " +
                                       files.Path("curves.f32") + " " + files.Path("out.f32")));
  const std::vector<float> expected = files.ReadFloats("out.f32");
  ASSERT_EQ(expected.size(), ours.size());
  for (size_t i = 0; i < ours.size(); ++i) {
    EXPECT_NEAR(ours[i], expected[i], 4e-6f * scale[i]) << "evaluation " << i;
  }
}

TEST_F(CurveTest, EdgesOfTheKeys) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // A curve record is 8 bytes: the key count, then the address of the key table.
  const uint32_t empty = Take(8), one = Take(8), two = Take(8), three = Take(8);
  SetCurve(one, {{5.0f, 42.0f, 3.0f}});
  SetCurve(two, {{0.0f, 0.0f, 0.0f}, {2.0f, 1.0f, 0.0f}});
  SetCurve(three, {{1.0f, 10.0f, 1.0f}, {2.0f, 20.0f, -1.0f}, {4.0f, 30.0f, 0.5f}});
  const uint32_t no_table = Take(8);
  W(no_table, 2);  // a missing table (0), as package data may leave a curve's
  struct Case {
    const char* what;
    uint32_t curve;
    float t, expected;
  } cases[] = {
      {"no points", empty, 1.0f, 0.0f},
      {"one point gives its value, not its key", one, 5.0f, 42.0f},
      {"one point, any time", one, -100.0f, 42.0f},
      {"middle of two flat points", two, 1.0f, 0.5f},
      {"before the first key", three, 0.0f, 10.0f},
      {"on the first key", three, 1.0f, 10.0f},
      {"on a middle key", three, 2.0f, 20.0f},
      {"on the last key", three, 4.0f, 30.0f},
      {"after the last key", three, 9.0f, 30.0f},
      {"NaN time", three, nan, 10.0f},
      {"points and no table", no_table, 1.0f, 0.0f},
  };
  // Equality can be exact: at or outside the keys a stored value must come back unchanged, and
  // halfway between the two flat points 3 × 0.25 - 2 × 0.125 = 0.5 has no rounding error. A NaN
  // time ends at the first key's value, like a time before the keys.
  for (const Case& c : cases) EXPECT_EQ(Evaluate(c.curve, c.t), c.expected) << c.what;
}

}  // namespace
}  // namespace game::assets::testing
