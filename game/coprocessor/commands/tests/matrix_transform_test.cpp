// Translate, scale, the three rotations and the point transform: their cases by hand, and their last
// bits against an exact-rational reference of each formula's rounding and fusing on random inputs.
#include <gmock/gmock.h>

#include <cmath>
#include <random>

#include "coprocessor_test_support.h"
#include "rex/testing/oracle.h"

namespace game::coprocessor::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using Matrix = std::array<uint32_t, 12>;

// Takes at most twelve values; places not given stay 0.
Matrix Floats(std::initializer_list<float> values) {
  Matrix m{};
  uint32_t k = 0;
  for (float v : values) m[k++] = Bits(v);
  return m;
}

class MatrixTransformTest : public CoproTest {
 protected:
  // The reset leaves the base slot all zeros, and a translation along zero axes would move
  // nothing, so each test starts from the identity.
  void SetUp() override {
    CoproTest::SetUp();
    Run(kIdentity);
  }
};

// The step is weighted by the matrix's rows: the last three words grow by x times words 0-2, y
// times words 3-5 and z times words 6-8.
TEST_F(MatrixTransformTest, TranslateMovesAlongTheMatrixsOwnAxes) {
  RunFloats(kTranslate, {1, 2, 3});
  EXPECT_THAT(CurrentMatrix(), ElementsAreArray(Floats({1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 2, 3})));
  EXPECT_EQ(StateHalf(state::kRamWriteIndex), 0x130u);

  // A quarter turn about Z makes X minus the old Y: a step along X moves the origin along -Y.
  const Matrix before = Floats({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
  // With sine 1 and cosine 0, the first row becomes minus the old second row and the second
  // becomes the old first. The step of 1 along X then gives 10 - 4, 11 - 5 and 12 - 6, which is 6
  // each time.
  LoadMatrix(before);
  Run(kRotateZ, {0x4000});
  EXPECT_THAT(CurrentMatrix(), ElementsAreArray(Floats({-4, -5, -6, 1, 2, 3, 7, 8, 9, 10, 11, 12})));
  RunFloats(kTranslate, {1, 0, 0});
  EXPECT_THAT(CurrentMatrix(), ElementsAreArray(Floats({-4, -5, -6, 1, 2, 3, 7, 8, 9, 6, 6, 6})));
}

// The matchers compare bits, so a zero must also have the right sign. The row scaled by 0 holds
// only positive values and therefore gives +0.
TEST_F(MatrixTransformTest, ScaleAndRotationsLeaveWhatTheyDoNotTurn) {
  const Matrix m = Floats({1.5f, -2, 3, 4, 5, -6, 7, 8, 9.25f, 10, 11, 12});
  LoadMatrix(m);
  RunFloats(kScale, {2, 1, 0});
  EXPECT_THAT(CurrentMatrix(), ElementsAreArray(Floats({3, -4, 6, 4, 5, -6, 0, 0, 0, 10, 11, 12})));
  EXPECT_EQ(StateHalf(state::kRamWriteIndex), 0x130u);

  // Angle 0 (sine 0, cosine 1) leaves every bit; 0x10000 + a is angle a.
  LoadMatrix(m);
  // The matrix is not loaded again between these runs, so a bit changed by one rotation would also
  // show in the checks after it.
  for (uint32_t command : {kRotateX, kRotateY, kRotateZ}) {
    Run(command, {0});
    Run(command, {0x10000});
    EXPECT_THAT(CurrentMatrix(), ElementsAreArray(m)) << command;
  }
  Run(kRotateX, {0x12345});
  const Matrix once = CurrentMatrix();
  // The second turn must start from the same matrix, or it would add to the first.
  LoadMatrix(m);
  Run(kRotateX, {0x2345});
  EXPECT_THAT(CurrentMatrix(), ElementsAreArray(once));
  // Each rotation turns its two axes only.
  for (auto [command, kept] : {std::pair{kRotateX, 0u}, {kRotateY, 3u}, {kRotateZ, 6u}}) {
    LoadMatrix(m);
    Run(command, {0x1800});
    const Matrix turned = CurrentMatrix();
    // The kept row starts at word 0 for X, 3 for Y and 6 for Z; words 9-11, the translation, stay
    // in all three.
    for (uint32_t k : {kept, kept + 1, kept + 2, 9u, 10u, 11u}) EXPECT_EQ(turned[k], m[k]) << command << " m" << k;
  }
}

// The origin gives the translation alone. For (1, 1, 1) each result sums one column: 1 + 4 + 7 +
// 10 = 22, then 26 and 30.
TEST_F(MatrixTransformTest, TransformPointAddsTheTranslation) {
  LoadMatrix(Floats({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
  EXPECT_THAT(RunFloats(kTransformPoint, {0, 0, 0}), ElementsAre(Bits(10), Bits(11), Bits(12)));
  EXPECT_THAT(RunFloats(kTransformPoint, {1, 1, 1}), ElementsAre(Bits(22), Bits(26), Bits(30)));
  EXPECT_EQ(StateHalf(state::kRamReadIndex), 0x130u);
}

// Random finite singles over a wide range of magnitudes, never zero.
class RandomSingles {
 public:
  explicit RandomSingles(uint32_t seed) : rng_(seed) {}
  uint32_t Next() {
    const uint32_t sign = rng_() & 0x80000000u;
    // The biased exponent runs from 107 to 146, so magnitudes lie from 2^-20 to just under 2^20.
    // Zeros, denormals, infinities and NaNs cannot occur, and a product of two such values stays
    // well inside the normal range.
    const uint32_t exponent = 127 - 20 + rng_() % 40;
    return sign | exponent << 23 | (rng_() & 0x7FFFFF);
  }

 private:
  std::mt19937 rng_;
};

TEST_F(MatrixTransformTest, EveryFormulaMatchesTheExactRationalReferenceBitForBit) {
  struct Mode {
    const char* name;
    uint32_t command;
    bool rotation;
  };
  const Mode modes[] = {{"translate", kTranslate, false}, {"scale", kScale, false},
                        {"rotx", kRotateX, true},        {"roty", kRotateY, true},
                        {"rotz", kRotateZ, true},        {"transform", kTransformPoint, false}};
  constexpr uint32_t kCases = 400;
  uint32_t seed = 2024;
  for (const Mode& mode : modes) {
    // Each mode takes two fixed seeds, 2024 and 2025 for the first, so a failing case comes back
    // on the next run.
    RandomSingles random(seed++);
    std::mt19937 angles(seed++);
    std::vector<int32_t> input;
    std::vector<uint32_t> ours;
    for (uint32_t i = 0; i < kCases; ++i) {
      Matrix m;
      for (uint32_t& w : m) w = random.Next();
      // A fresh matrix for each case keeps one case's rounding out of the next.
      LoadMatrix(m);
      input.insert(input.end(), m.begin(), m.end());
      std::vector<uint32_t> results;
      if (mode.rotation) {
        const uint32_t angle = angles() & 0xFFFF;
        results = Run(mode.command, {angle});
        input.push_back(int32_t(Bits(AngleSine(angle))));
        // The cosine is the sine a quarter turn further on. AngleSine drops the carry, so angle
        // 0xE000 reads 0x2000. Both values equal the fixture's table entries, so the script starts
        // from the same rounded singles.
        input.push_back(int32_t(Bits(AngleSine(angle + 0x4000))));
      } else {
        const uint32_t p[3] = {random.Next(), random.Next(), random.Next()};
        results = Run(mode.command, {p[0], p[1], p[2]});
        input.insert(input.end(), p, p + 3);
      }
      // The point transform answers with three words and leaves the matrix alone; the other
      // commands push nothing, so their result is the twelve words of the matrix.
      if (mode.command == kTransformPoint) {
        ours.insert(ours.end(), results.begin(), results.end());
      } else {
        const Matrix after = CurrentMatrix();
        ours.insert(ours.end(), after.begin(), after.end());
      }
    }
    rex::testing::OracleFiles files;
    files.WriteInts("in", input);
    ASSERT_TRUE(rex::testing::RunCommand(std::string("/usr/bin/python3 ") + COPRO_REFERENCE_SCRIPT + " " + mode.name +
                                         " " + files.Path("in") + " " + files.Path("out")));
    const std::vector<float> reference = files.ReadFloats("out");
    ASSERT_EQ(reference.size(), ours.size()) << mode.name;
    uint32_t mismatches = 0;
    for (size_t i = 0; i < ours.size(); ++i) {
      if (Bits(reference[i]) != ours[i] && ++mismatches <= 5) {
        // The words per case come from the totals: 1200 / 400 is 3 for the point transform and
        // 4800 / 400 is 12 for the others.
        ADD_FAILURE() << mode.name << " case " << i / (ours.size() / kCases) << " word " << i % (ours.size() / kCases)
                      << ": " << std::hex << ours[i] << " against the reference's " << Bits(reference[i]);
      }
    }
    EXPECT_EQ(mismatches, 0u) << mode.name;
  }
}

}  // namespace
}  // namespace game::coprocessor::testing
