// The ground height under a point (its divide and multiply-subtract steps, the triangle choice, the
// vertical plane and random quads against the exact-rational reference) and the nearest-entry search
// with its mailbox.
#include <gmock/gmock.h>

#include <limits>
#include <random>

#include "coprocessor_test_support.h"

namespace game::coprocessor::testing {
namespace {

using Quad = std::array<float, 12>;
constexpr uint32_t kQuadWord = 0x100;  // matrix word of the quad
constexpr uint32_t kPairs = 0x110;     // matrix word of the search's first pair
constexpr uint32_t kMax = 0x7F7FFFFF;

class QuadHeightTest : public CoproTest {
 protected:
  void LayQuad(const Quad& q) {
    for (uint32_t k = 0; k < 12; ++k) SetMatrixWord(kQuadWord + k, Bits(q[k]));
  }
  // The height at (px, pz); the weights and the normal stay in the data RAM.
  uint32_t Height(uint32_t px, uint32_t pz) {
    SetDataWord(data::kPoint, px);
    SetDataWord(data::kPoint + 2, pz);
    Call(addr::kCoproQuadHeight);
    return DataWord(data::kPoint + 1);
  }
  float Height(float px, float pz) { return Float(Height(Bits(px), Bits(pz))); }
};

TEST_F(QuadHeightTest, TheDivideStepDropsTheDivisorsLow10BitsAndFlushes) {
  const struct {
    uint32_t n, d, out;
  } cases[] = {
      {Bits(1.0f), 0x3F8003FF, Bits(1.0f)},                     // only the upper 13 mantissa bits divide
      {Bits(3.0f), 0x3F800400, Bits(3.0f / Float(0x3F800400))},
      {Bits(5.0f), 0x000003FF, kMax},                           // a divisor that truncates to zero
      {Bits(-5.0f), 0x80000000, 0xFF7FFFFF},
      {Bits(0.0f), 0x00000000, 0},
      {Bits(1e-30f), Bits(1e10f), 0},                           // a denormal quotient is flushed
      {Bits(-1e-30f), Bits(1e10f), 0},
  };
  for (const auto& c : cases) {
    SetDataWord(40, c.n);
    SetDataWord(41, c.d);
    Call(addr::kCoproRamDivide, {40, 41, 42});
    EXPECT_EQ(DataWord(42), c.out) << std::hex << c.n << " / " << c.d;
    EXPECT_EQ(DataWord(41), c.d) << "the divisor word itself is left as it was";
  }
}

TEST_F(QuadHeightTest, MultiplySubtractFinishesOneTermAndStartsTheNext) {
  const uint32_t scratch = addr::kCoproState + state::kScratch0;
  LayWords(scratch, {Bits(3.0f), Bits(4.0f), Bits(10.0f), Bits(2.0f)});
  Call(addr::kCoproMacSubtract, {scratch});
  EXPECT_EQ(StateWord(state::kScratch2), Bits(8.0f));
  EXPECT_EQ(StateWord(state::kScratch3), Bits(12.0f));
  // Both results are flushed.
  LayWords(scratch, {Bits(1e-20f), Bits(1e-20f), 0x00800001, 0x00800000});
  Call(addr::kCoproMacSubtract, {scratch});
  EXPECT_EQ(StateWord(state::kScratch2), 0u);
  EXPECT_EQ(StateWord(state::kScratch3), 0u);
}

TEST_F(QuadHeightTest, TheTriangleFollowsTheOrOfTheWeightsBits) {
  // The first triangle Q0 Q1 Q2 lies in the plane y = 0, the second Q0 Q2 Q3 in y = z - x.
  LayQuad({0, 0, 0, 1, 0, 0, 1, 0, 1, 0, 1, 1});
  const struct {
    float px, pz;
    uint32_t a0, a1;
    bool second;
    float height;
  } cases[] = {
      {0.75f, 0.25f, Bits(0.25f), Bits(0.5f), false, 0.0f},
      {0.25f, 0.75f, Bits(0.75f), Bits(-0.5f), true, 0.5f},
      {3.0f, 5.0f, Bits(-2.0f), Bits(-2.0f), true, 2.0f},      // outside the quad altogether
      {2.5f, -0.5f, 0xBFC00000, 0x40400000, false, 0.0f},     // the OR is a NaN: the first triangle
      {1.0f, 0.5f, 0x80000000, Bits(0.5f), true, -0.5f},       // -0.0 counts as negative ...
      {1.0f, 1.0f, 0x80000000, 0x80000000, false, 0.0f},       // ... unless the sum with +0.0 is +0.0
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Height(c.px, c.pz), c.height) << c.px << ", " << c.pz;
    EXPECT_EQ(DataWord(66), c.a0) << c.px << ", " << c.pz;
    EXPECT_EQ(DataWord(67), c.a1) << c.px << ", " << c.pz;
    EXPECT_EQ(StateHalf(state::kRamReadIndex), c.second ? 0x10Cu : 0x109u) << c.px << ", " << c.pz;
    EXPECT_EQ(DataWord(91), Bits(c.second ? 1.0f : 0.0f)) << "V1.z is Q2.z or Q1.z";
    EXPECT_EQ(DataWord(92), Bits(c.second ? 0.0f : 1.0f)) << "V2.x is Q3.x or Q2.x";
  }
}

TEST_F(QuadHeightTest, AVerticalPlaneReportsMatrixWord6AndAFlatQuadShowsTheShortenedDivisor) {
  LayQuad({0, 0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1});  // the plane x = 0
  EXPECT_EQ(Bits(Height(0.0f, 0.5f)), 0xBDCCCCCDu) << "-0.1 from the start-up words";
  SetMatrixWord(6, Bits(7.5f));
  EXPECT_EQ(Height(0.0f, 0.5f), 7.5f);

  // A flat quad at height 3: exact when N.y has no low bits, off when its low 10 bits take no part.
  const float wide = Float(0x3F800001);  // N.y = -wide
  for (const auto& [x, exact] : {std::pair{1.0f, true}, std::pair{wide, false}}) {
    LayQuad({0, 3, 0, x, 3, 0, x, 3, 1, 0, 3, 1});
    const float h = Height(0.5f, 0.25f);
    EXPECT_EQ(h == 3.0f, exact) << h;
    EXPECT_EQ(DataWord(99), Bits(-x));
  }
}

TEST_F(QuadHeightTest, RandomQuadsMatchTheExactRationalReferenceBitForBit) {
  std::mt19937 rng(30);
  std::uniform_real_distribution<float> jitter(-0.3f, 0.3f), height(-50.0f, 50.0f), point(-0.6f, 1.6f);
  std::uniform_real_distribution<float> scale(0.01f, 100.0f);
  std::vector<uint32_t> input, ours;
  const auto run = [&](const Quad& q, float px, float pz) {
    LayQuad(q);
    ours.push_back(Height(Bits(px), Bits(pz)));
    ours.insert(ours.end() - 1, {DataWord(66), DataWord(67), DataWord(98), DataWord(99), DataWord(100)});
    for (float v : q) input.push_back(Bits(v));
    input.insert(input.end(), {Bits(px), Bits(pz)});
  };
  // A flat quad with the shortened divisor and a vertical one among them.
  run({0, 3, 0, Float(0x3F800001), 3, 0, Float(0x3F800001), 3, 1, 0, 3, 1}, 0.5f, 0.25f);
  run({0, 0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1}, 0.0f, 0.5f);
  for (int i = 0; i < 400; ++i) {
    const float s = scale(rng);
    // A jittered unit square, clockwise in x-z like the list's quads.
    const float corners[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    Quad q;
    for (int v = 0; v < 4; ++v) {
      q[3 * v] = s * (corners[v][0] + jitter(rng));
      q[3 * v + 1] = height(rng);
      q[3 * v + 2] = s * (corners[v][1] + jitter(rng));
    }
    run(q, s * point(rng), s * point(rng));
  }
  ExpectQuadReference("height", input, ours, 6);
}

class NearestEntryTest : public CoproTest {
 protected:
  // Lays the pairs from matrix word 0x110 and runs the search for q with the mailbox at
  // (address, step).
  void Search(const std::vector<std::pair<uint32_t, uint32_t>>& pairs, float q, int32_t count,
              uint32_t address = 0x7FFE, uint32_t step = 1) {
    for (size_t i = 0; i < pairs.size(); ++i) {
      SetMatrixWord(kPairs + 2 * i, pairs[i].first);
      SetMatrixWord(kPairs + 2 * i + 1, pairs[i].second);
    }
    SetCursor(state::kRamReadIndex, kPairs);
    SetDataWord(data::kOperandA, uint32_t(count));
    SetDataWord(data::kQuery, Bits(q));
    SetDataWord(data::kMailboxAddress, address);
    SetDataWord(data::kMailboxStep, step);
    SetSharedWord(shared::kKey, 0xAAAAAAAA);
    SetSharedWord(shared::kValue, 0xBBBBBBBB);
    Call(addr::kCoproNearestEntry);
  }
  std::pair<uint32_t, uint32_t> Chosen() { return {DataWord(data::kOperandB), DataWord(data::kQuotient)}; }
};

TEST_F(NearestEntryTest, TheNearestKeyMagnitudeWinsAndLaterPairsWinTies) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  const struct {
    const char* what;
    std::vector<std::pair<uint32_t, uint32_t>> pairs;
    float q;
    std::pair<uint32_t, uint32_t> chosen;
  } cases[] = {
      {"equal distances", {{Bits(-5.0f), 1}, {Bits(3.0f), 2}, {Bits(5.0f), 3}}, 4.0f, {Bits(5.0f), 3}},
      {"magnitudes", {{Bits(3.9f), 1}, {Bits(-3.9f), 2}, {Bits(10.0f), 3}}, 4.0f, {Bits(-3.9f), 2}},
      {"nearest first", {{Bits(4.5f), 1}, {Bits(6.0f), 2}, {Bits(-9.0f), 3}}, 4.0f, {Bits(4.5f), 1}},
      // Farther by a denormal amount: the difference flushes to +0.0, and the later pair is taken.
      {"denormal", {{0x00800000, 1}, {0x00800001, 2}}, 0.0f, {0x00800001, 2}},
      {"a NaN key is taken", {{Bits(4.0f), 1}, {Bits(kNaN), 2}}, 4.0f, {Bits(kNaN), 2}},
  };
  for (const auto& c : cases) {
    Search(c.pairs, c.q, int32_t(c.pairs.size()));
    EXPECT_EQ(Chosen(), c.chosen) << c.what;
    EXPECT_EQ(SharedWord(shared::kKey), c.chosen.first) << c.what;
    EXPECT_EQ(SharedWord(shared::kValue), c.chosen.second) << c.what;
    EXPECT_EQ(DataWord(data::kOperandA), 0u) << c.what;
    EXPECT_EQ(StateHalf(state::kRamReadIndex), kPairs + 2 * c.pairs.size()) << c.what;
  }
  // One pair is the result, and the best distance is not written.
  SetDataWord(98, 0x12345678);
  Search({{Bits(100.0f), 7}, {Bits(4.0f), 8}}, 4.0f, 1);
  EXPECT_EQ(Chosen(), (std::pair{Bits(100.0f), 7u}));
  EXPECT_EQ(DataWord(98), 0x12345678u);
  EXPECT_EQ(DataWord(data::kOperandA), 1u);
}

TEST_F(NearestEntryTest, TheMailboxPostsByTheAddressAndItsStep) {
  const struct {
    uint32_t address, step;
    bool key, value;
  } cases[] = {
      {0x7FFE, 1, true, true},       {0x8000, 1, false, false}, {0x00407FFE, 1, true, true},  // the tag
      {0x7FFF, 2, true, false},      {0x7FFE, 0, false, true},  {0x7FFC, 0xFFFFFFFF, true, false},
      {0x7FFE, 0xFFFFFFFF, false, true},
  };
  for (const auto& c : cases) {
    Search({{Bits(1.0f), 5}, {Bits(2.0f), 6}}, 1.0f, 2, c.address, c.step);
    EXPECT_EQ(SharedWord(shared::kKey), c.key ? Bits(1.0f) : 0xAAAAAAAA) << std::hex << c.address << " " << c.step;
    EXPECT_EQ(SharedWord(shared::kValue), c.value ? 5u : 0xBBBBBBBB) << std::hex << c.address << " " << c.step;
    EXPECT_EQ(DataWord(data::kMailboxAddress), c.address + c.step);
    EXPECT_EQ(StateHalf(state::kRamWriteIndex), (c.address + c.step) & 0xFFFF);
  }
}

TEST_F(NearestEntryTest, ACountBelowOneReturnsAtOnceAndPairsNeverRunPastTheMatrixMemory) {
  for (int32_t count : {0, -1, INT32_MIN}) {
    Search({{Bits(1.0f), 5}}, 1.0f, count);
    EXPECT_EQ(SharedWord(shared::kKey), 0xAAAAAAAAu) << count;
    EXPECT_EQ(SharedWord(shared::kValue), 0xBBBBBBBBu) << count;
    EXPECT_EQ(StateHalf(state::kRamReadIndex), kPairs) << count;
    EXPECT_EQ(DataWord(data::kOperandA), uint32_t(count));
  }

  // 120 pairs fill the matrix memory from 0x110; a count of 300 must not go on into data words 0 and
  // 1 (0 and 1, a key nearer the query than any listed one).
  std::vector<std::pair<uint32_t, uint32_t>> pairs;
  for (uint32_t i = 0; i < 120; ++i) pairs.push_back({Bits(100.0f + float(i)), i});
  Search(pairs, 0.0f, 300);
  EXPECT_EQ(Chosen(), (std::pair{Bits(100.0f), 0u}));
  EXPECT_EQ(StateHalf(state::kRamReadIndex), 0x200u);

  // A list that starts on the matrix memory's last word has no pair at all.
  SetMatrixWord(511, Bits(1.0f));
  SetCursor(state::kRamReadIndex, 511);
  SetDataWord(data::kOperandA, 1);
  Call(addr::kCoproNearestEntry);
  EXPECT_EQ(StateHalf(state::kRamReadIndex), 511u);
}

}  // namespace
}  // namespace game::coprocessor::testing
