/*
 * Runs the curve code over controls, curves and a parameter block laid by hand in guest memory,
 * without the table loader. A control points to an array of curves, and each curve has a kind and
 * a list of x,y points. Evaluation turns x into y for one curve; range, query and application walk
 * the control's curves in order, and application writes into the block by kind. Curves() has to
 * set the list before any of these three is called. Evaluation is compared with numpy, the rest
 * with values worked out by hand.
 */
#include <bit>
#include <cmath>
#include <limits>
#include <random>

#include "game/sound_b_processing/addresses.h"
#include "game/sound_b_processing/layouts.h"
#include "game/sound_b_processing/testing/sndb_kit.h"
#include "rex/testing/oracle.h"

namespace game::sound_b_processing {
namespace {

using Points = std::vector<std::pair<float, float>>;

// One control and one block serve a whole test. Nothing resets the block between two applications,
// so results build up in it, and the kind 23 test depends on that.
class CurveTest : public testing::SndBTest {
 protected:
  void SetUp() override {
    SndBTest::SetUp();
    LayUnitCells();
    control_ = Alloc(curve_control::kSize);
    // Room for 16 curve pointers, which Curves() does not check. The longest list below has 15.
    curves_ = Alloc(4 * 16);
    LayWords(control_ + curve_control::kCurves, {curves_});
    // The tests set only the fields they need and count on the rest of the fresh block reading as
    // 0.
    block_ = Alloc(1024);
  }
  uint32_t Curve(uint32_t kind, const Points& points) {
    const uint32_t c = Alloc(curve::kSize);
    // The 8 spare bytes give a curve without points an array of its own too, so only its count
    // marks it as empty.
    const uint32_t p = Alloc(uint32_t(8 * points.size() + 8));
    for (size_t i = 0; i < points.size(); ++i) {
      rex::StoreF32(base(), p + uint32_t(8 * i), points[i].first);
      rex::StoreF32(base(), p + uint32_t(8 * i + 4), points[i].second);
    }
    // The words follow the curve's layout: allocator, kind, point count, points. A change to that
    // layout has to be made here as well.
    LayWords(c, {allocator(), kind, uint32_t(points.size()), p});
    return c;
  }
  // Puts curves on the control, in order.
  void Curves(std::initializer_list<uint32_t> curves) {
    // Each call replaces the list from the start. Pointers of a longer earlier list stay in the
    // array, but the new count hides them.
    uint32_t i = 0;
    for (uint32_t c : curves) LayWords(curves_ + 4 * i++, {c});
    LayWords(control_ + curve_control::kCurveCount, {i});
  }
  float Eval(uint32_t c, float x) {
    // x goes in through f1 and the result comes back in f1, so it has to be set anew before every
    // call.
    ctx.f1 = x;
    Call(addr::kSndBCurveEval, {c});
    return float(ctx.f1);
  }
  float Query(uint32_t kind, float x) {
    ctx.f1 = x;
    Call(addr::kSndBCurveQuery, {control_, 0, kind});
    return float(ctx.f1);
  }
  void Apply(float x, uint32_t override_flag = 0) {
    ctx.f1 = x;
    // The flag is the fourth word of the call, the place where the binding tests read theirs as
    // r6.
    Call(addr::kSndBCurveApply, {control_, block_, 0, override_flag});
  }
  float F(uint32_t offset) { return rex::LoadF32(base(), block_ + offset); }
  void SetF(uint32_t offset, float v) { rex::StoreF32(base(), block_ + offset, v); }
  uint32_t W(uint32_t offset) { return rex::Load32(base(), block_ + offset); }
  uint32_t control_ = 0, curves_ = 0, block_ = 0;
};

TEST_F(CurveTest, EvaluationMatchesNumpyInterpWithinOneUlp) {
  if (!rex::testing::HasNumpy()) GTEST_SKIP() << "python3 with numpy is not installed";
  // The fixed seed gives the same points and probes on every run, so a mismatch can be reproduced.
  std::mt19937 rng(9);
  // Rising values well away from zero, so that both sides round a value of the same size.
  std::uniform_real_distribution<float> step(0.05f, 2.0f), rise(0.0f, 0.1f), probe(-3.0f, 40.0f);
  Points points;
  float x = 0, y = 10.0f;
  for (int i = 0; i < 24; ++i) {
    points.push_back({x, y});
    // Steps of at least 0.05 keep x strictly rising, so no segment has zero width. y starts at 10
    // and gains at most 23 x 0.1.
    x += step(rng);
    y += rise(rng);
  }
  std::vector<float> xp, fp, xs;
  for (auto [a, b] : points) {
    xp.push_back(a);
    fp.push_back(b);
    xs.push_back(a);  // the breakpoints themselves
  }
  for (int i = 0; i < 500; ++i) xs.push_back(probe(rng));
  rex::testing::OracleFiles files;
  files.WriteFloats("xp.f32", xp);
  files.WriteFloats("fp.f32", fp);
  files.WriteFloats("x.f32", xs);
  // The script gets the folder, reads the three inputs there and leaves its answers in y.f32, one
  // per x in the same order.
  ASSERT_TRUE(rex::testing::RunCommand(std::string("/usr/bin/python3 ") + SOUND_B_ORACLE + " interp " + files.folder().string()));
  const auto want = files.ReadFloats("y.f32");
  const uint32_t c = Curve(1, points);
  for (size_t i = 0; i < xs.size(); ++i) {
    const float got = Eval(c, xs[i]);
    // For floats of one sign, the difference of their bit patterns counts the representable steps
    // between them. All values here are 10 or more, so the sign never changes and 1 means
    // neighbouring floats.
    EXPECT_LE(std::abs(std::bit_cast<int32_t>(got) - std::bit_cast<int32_t>(want[i])), 1) << "x " << xs[i] << ": " << got << " vs " << want[i];
  }
  EXPECT_EQ(Eval(c, std::numeric_limits<float>::quiet_NaN()), fp[0]);  // NaN gives y(0)
}

TEST_F(CurveTest, EvaluationEdgeCases) {
  const uint32_t line = Curve(1, {{0, 0}, {10, 100}});
  const uint32_t single = Curve(1, {{3, 7}});
  // A quarter of the way from 0 to 10 gives a quarter of 100. Outside the points the end values
  // hold: -1 gives 0 and 11 gives 100, with no extrapolation.
  EXPECT_EQ(Eval(line, 2.5f), 25.0f);
  EXPECT_EQ(Eval(line, -1.0f), 0.0f);
  EXPECT_EQ(Eval(line, 11.0f), 100.0f);
  EXPECT_EQ(Eval(line, 10.0f), 100.0f);
  // One point makes a constant curve, whether x lies below, on or above it. The later tests use
  // this for curves of a fixed value.
  for (float x : {-5.0f, 3.0f, 9.0f}) EXPECT_EQ(Eval(single, x), 7.0f);
  EXPECT_EQ(Eval(Curve(1, {}), 1.0f), 0.0f);  // no points: nothing is read
}

TEST_F(CurveTest, RangeCoversEveryCurveWithPoints) {
  const uint32_t max = Alloc(8), min = max + 4;
  auto range = [&] {
    // 99 in both words shows that the call writes them even without curves: they must come back as
    // 0.
    rex::StoreF32(base(), max, 99.0f);
    rex::StoreF32(base(), min, 99.0f);
    Call(addr::kSndBCurveRange, {control_, max, min});
    return std::pair(rex::LoadF32(base(), min), rex::LoadF32(base(), max));
  };
  Curves({});
  EXPECT_EQ(range(), std::pair(0.0f, 0.0f));
  // The range is over x alone: -2 comes from the second curve and 6 from the third, so neither
  // bound can be taken from the first curve only.
  Curves({Curve(1, {{1, 0}, {4, 0}}), Curve(2, {{-2, 0}, {3, 0}}), Curve(3, {{0, 0}, {6, 0}})});
  EXPECT_EQ(range(), std::pair(-2.0f, 6.0f));
  // The empty curves stand first and last, so the starting bounds must come from the first curve
  // that has points. Taking 0 for the empty ones would turn the maximum right but the order of -2
  // and 3 fragile.
  Curves({Curve(1, {}), Curve(2, {{-2, 0}, {3, 0}}), Curve(3, {})});  // empty curves are passed over
  EXPECT_EQ(range(), std::pair(-2.0f, 3.0f));
  Curves({Curve(1, {})});
  EXPECT_EQ(range(), std::pair(0.0f, 0.0f));
}

TEST_F(CurveTest, QueryAnswersTheFirstCurveOfTheKindOrTheNeutralValue) {
  // The first curve of kind 3 is empty and is passed over. The next one answers 5, and the 6
  // behind it is neither added nor preferred.
  Curves({Curve(3, {}), Curve(3, {{0, 5}}), Curve(3, {{0, 6}}), Curve(0, {{0, 2}})});
  EXPECT_EQ(Query(3, 1.0f), 5.0f);
  EXPECT_EQ(Query(0, 1.0f), 2.0f);
  EXPECT_EQ(Query(4, 1.0f), 0.0f);
  Curves({Curve(3, {{0, 5}})});
  // Kind 0 acts as a factor, so its neutral answer is 1; the other kinds asked for here fall back
  // to 0.
  EXPECT_EQ(Query(0, 1.0f), 1.0f);
  Curves({});
  EXPECT_EQ(Query(0, 1.0f), 1.0f);
  EXPECT_EQ(Query(9, 1.0f), 0.0f);
}

TEST_F(CurveTest, ApplicationUpdatesTheBlockByKind) {
  // A single point gives v at every x, so the 0 passed to Apply below has no influence on the
  // results.
  auto flat = [&](uint32_t kind, float v) { return Curve(kind, {{0, v}}); };
  // Values and depths of the additive kinds, and the eight level scales.
  for (uint32_t off : {param_block::kKind1Value, param_block::kKind2Value, param_block::kKind3Value, param_block::kKind21Value, param_block::kKind22Value}) SetF(off, 1.0f);
  for (uint32_t off : {param_block::kKind1Depth, param_block::kKind2Depth, param_block::kKind3Depth, param_block::kKind21Depth, param_block::kKind22Depth}) SetF(off, 2.0f);
  SetF(param_block::kKinds13To20Values + 4 * 2, 1.0f);
  SetF(param_block::kKinds13To20Depths + 4 * 2, 3.0f);
  for (uint32_t k = 0; k < 8; ++k) SetF(param_block::kLevelScales + 4 * k, 0.5f);
  SetF(param_block::kKind0Offset, 4.0f);
  SetF(param_block::kKind0Factor, 3.0f);
  SetF(param_block::kKind4Value, 0.25f);
  SetF(param_block::kKind4Depth, 0.5f);
  LayWords(block_ + param_block::kKind24Integer, {10});
  // Two curves of kind 1 have to add up, while of two curves of kind 7 the later replaces the
  // earlier. Kind 24 comes with both signs to show how its fraction is dropped.
  Curves({flat(1, 0.5f), flat(1, 0.25f), flat(7, 9.0f), flat(7, 0.75f), flat(15, 2.0f), flat(0, 2.0f), flat(4, 0.5f),
          flat(24, 2.9f), flat(24, -2.9f), flat(24, -2.9f), flat(26, 1.5f), flat(30, 5.0f), Curve(2, {}), flat(21, 1.0f),
          flat(22, -1.0f)});
  Apply(0.0f);
  EXPECT_EQ(F(param_block::kKind1Value), 1.0f + 2.0f * 0.5f + 2.0f * 0.25f);  // two curves of a kind both add
  EXPECT_EQ(F(param_block::kKind2Value), 1.0f);                                // a curve without points is skipped
  // Kind 15 is the third of kinds 13 to 20, so its value and depth lie at index 2, 8 bytes in: 1 +
  // 3 x 2 = 7.
  EXPECT_EQ(F(param_block::kKinds13To20Values + 8), 1.0f + 3.0f * 2.0f);
  EXPECT_EQ(F(param_block::kKind21Value), 3.0f);
  EXPECT_EQ(F(param_block::kKind22Value), -1.0f);
  EXPECT_EQ(F(param_block::kKind0Offset), 4.0f);
  // Kind 0 multiplies the factor, 3 x 2 = 6, and leaves the offset beside it alone.
  EXPECT_EQ(F(param_block::kKind0Factor), 6.0f);
  // This kind works on distances from 1: 0.5 x 0.5 = 0.25 from the curve and depth, plus 0.75 from
  // the old value, makes 1, so the result is 0.
  EXPECT_EQ(F(param_block::kKind4Value), 1.0f - ((1.0f - 0.5f) * 0.5f + (1.0f - 0.25f)));
  // Each value is cut towards zero before it is added: 10 + 2 - 2 - 2 = 8. Rounding down would
  // turn -2.9 into -3 and give 6.
  EXPECT_EQ(W(param_block::kKind24Integer), 10u + 2 - 2 - 2);
  EXPECT_EQ(F(param_block::kKind26Value), 1.5f);
  EXPECT_EQ(W(param_block::kKind26Marked), 1u);
  EXPECT_EQ(W(param_block::kFlagWord), param_block::kFlagKind26);
  // Only slot 2 (kind 7, the later value) was set; every level takes slot x scale, every scale halves.
  for (uint32_t k = 0; k < 8; ++k) {
    EXPECT_EQ(F(param_block::kLevels + 4 * k), k == 2 ? 0.75f * 0.5f : 0.0f) << k;
    EXPECT_EQ(F(param_block::kLevelScales + 4 * k), 0.5f) << k;
  }
}

TEST_F(CurveTest, KindTwentyThreeNeedsTheEnableByteOrTheCallersFlag) {
  Curves({Curve(23, {{0, 2.0f}})});
  Apply(0.0f);
  // With neither the enable byte nor the flag, the curve leaves both the value and the flag word
  // untouched.
  EXPECT_EQ(F(param_block::kKind23Value), 0.0f);
  EXPECT_EQ(W(param_block::kFlagWord), 0u);
  Apply(0.0f, 1);
  EXPECT_EQ(F(param_block::kKind23Value), 2.0f);
  EXPECT_EQ(W(param_block::kFlagWord), param_block::kFlagKind23);
  EXPECT_EQ(W(param_block::kKind23Marked), 1u);
  // Clears the mark but leaves the flag bit set, so the next application can show that the mark
  // depends on the bit.
  LayWords(block_ + param_block::kKind23Marked, {0});
  rex::Store8(base(), block_ + param_block::kKind23Enable, 1);
  Apply(0.0f);
  // The value adds to what the block already holds, 2 + 2 = 4, and this time the enable byte alone
  // lets it through.
  EXPECT_EQ(F(param_block::kKind23Value), 4.0f);
  EXPECT_EQ(W(param_block::kKind23Marked), 0u);  // marked only when the flag bit was first set
}

TEST_F(CurveTest, LevelAccumulationAndControlDestruction) {
  const uint32_t a = Alloc(32), b = Alloc(32);
  for (uint32_t k = 0; k < 8; ++k) {
    SetF(param_block::kLevels + 4 * k, 1.0f);
    SetF(param_block::kLevelScales + 4 * k, float(k));
    rex::StoreF32(base(), a + 4 * k, 2.0f);
    rex::StoreF32(base(), b + 4 * k, 0.5f);
  }
  Call(addr::kSndBLevelAccumulate8, {block_, a, b});
  EXPECT_EQ(Result(), 1u);
  for (uint32_t k = 0; k < 8; ++k) {
    // Each level gains a x scale with the scale as it was before the call; only then is the scale
    // multiplied by b. For k = 3 the level is 1 + 2 x 3 = 7 and the scale becomes 1.5; the other
    // order would give a level of 4.
    EXPECT_EQ(F(param_block::kLevels + 4 * k), 1.0f + 2.0f * float(k));
    EXPECT_EQ(F(param_block::kLevelScales + 4 * k), 0.5f * float(k));
  }

  auto& release = FakeAt(testing::kKitWindow + 0x100);
  auto& destroy = FakeAt(testing::kKitWindow + 0x104);
  std::vector<int> order;
  // 5 and 3 are only labels for the two calls, so the vector shows their order.
  release.Does([&](PPCContext&, uint8_t*) { order.push_back(5); });
  destroy.Does([&](PPCContext&, uint8_t*) { order.push_back(3); });
  // The destroy goes through the control's class, so replacing the class word is enough to watch
  // it.
  LayWords(control_, {NewClass({{curve_control::kSlotRelease, testing::kKitWindow + 0x100}, {curve_control::kSlotDelete, testing::kKitWindow + 0x104}})});
  Call(addr::kSndBCurveControlDestroy, {control_});
  // Release has to come first, because the curves are reached through the control that the delete
  // slot then disposes of.
  EXPECT_EQ(order, (std::vector<int>{5, 3}));
  EXPECT_EQ(release.calls().at(0).r3, control_);
  EXPECT_EQ(destroy.calls().at(0).r3, control_);
  EXPECT_EQ(destroy.calls().at(0).r4, 1u);
}

}  // namespace
}  // namespace game::sound_b_processing
