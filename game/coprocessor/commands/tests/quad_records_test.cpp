// Commands on quad records: extents along the quad's own axes, the centroid and heading, and the
// read-back of record words 12-15; hand cases and random records against the exact-rational
// reference.
#include <gmock/gmock.h>

#include <random>

#include "coprocessor_test_support.h"

namespace game::coprocessor::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using Record = std::array<uint32_t, 16>;

// Block word address of record 0. Record id starts 16 * id words further on, so record 5 sits at
// 0x3050.
constexpr uint32_t kRecords = 0x3000;
constexpr uint32_t kMax = 0x7F7FFFFF, kInf = 0x7F800000;

// Values fill the words in the order x, y, z for each vertex, so vertex v starts at word 3 * v and
// words not given stay zero. Word 15 is stored last and replaces a sixteenth value; a longer list
// would run past the array.
Record Vertices(std::initializer_list<float> values, uint32_t word15 = 0) {
  Record r{};
  uint32_t k = 0;
  for (float v : values) r[k++] = Bits(v);
  r[15] = word15;
  return r;
}

// GoogleTest builds a new fixture for each test, so the generator restarts from its seed and a
// test's random records do not depend on which tests ran before it.
class QuadRecordsTest : public CoproTest {
 protected:
  void SetUp() override {
    CoproTest::SetUp();
    SelectTableSet(0, kRecords);
  }
  void LayRecord(uint32_t id, const Record& r) { LayBlockWords(kRecords + 16 * id, std::vector<uint32_t>(r.begin(), r.end())); }
  std::vector<uint32_t> Extents(uint32_t id, float px, float pz) { return Run(kQuadExtents, {id, Bits(px), Bits(pz)}); }
  std::vector<uint32_t> Centroid(uint32_t id, float rx, float ry, float rz, uint32_t offset, uint32_t divisor) {
    return Run(kQuadCentroid, {id, Bits(rx), Bits(ry), Bits(rz), offset, divisor});
  }

  // Random finite singles of moderate size.
  std::mt19937 rng_{30};
  float Random(float range) { return std::uniform_real_distribution<float>(-range, range)(rng_); }
};

// With sine 0 and cosine 1 the axes are x and z. The x pair comes from vertices 0 and 1: 1 - 0.5 =
// 0.5 and 3 - 0.5 = 2.5, and the third word is -(0.5 + 2.5) / 2 = -1.5. The z pair comes from
// vertices 1 and 2: 5 - 1 = 4 and 11 - 1 = 10, then -7.
TEST_F(QuadRecordsTest, ExtentsAtAngleZeroAreTheOffsetsAndTheirNegatedMidpoints) {
  LayRecord(2, Vertices({1, 100, 2, 3, -7, 5, 7, 0, 11, 50, 50, 50}));
  // A marker in the y slot between the stored px and pz: the command must write words 48 and 50
  // and leave 49 alone.
  SetMatrixWord(49, 0x49494949);
  EXPECT_THAT(Extents(2, 0.5f, 1.0f), ElementsAre(Bits(0.5f), Bits(2.5f), Bits(-1.5f), Bits(4.0f), Bits(10.0f), Bits(-7.0f)));
  EXPECT_EQ(MatrixWord(48), Bits(0.5f));
  EXPECT_EQ(MatrixWord(49), 0x49494949u);
  EXPECT_EQ(MatrixWord(50), Bits(1.0f));
  EXPECT_EQ(DataWord(68), Bits(4.0f)) << "Z1";
  EXPECT_EQ(DataWord(112), Bits(1.0f));
  EXPECT_EQ(DataWord(117), 0x80000000u) << "minus the sine, not flushed";
  EXPECT_EQ(DataWord(118), Bits(1.0f));

  // Word 0 gives the half factor its sign and mantissa, word 5 scales the sums.
  SetDataWord(0, Bits(1.5f));
  // The sums are 3 and 14. A word 0 of 1.5 turns the factor 0.5 into 0.75, and word 5 still holds
  // -1, so the results are -2.25 and -10.5.
  EXPECT_THAT(Extents(2, 0.5f, 1.0f), ElementsAre(Bits(0.5f), Bits(2.5f), Bits(-2.25f), Bits(4.0f), Bits(10.0f), Bits(-10.5f)));
  // Word 0 goes back to 0, which gives the plain 0.5, so that the next result shows word 5 alone:
  // 3 * 0.5 * 2 = 3.
  SetDataWord(0, 0);
  SetDataWord(5, Bits(2.0f));
  EXPECT_THAT(Extents(2, 0.5f, 1.0f), ElementsAre(Bits(0.5f), Bits(2.5f), Bits(3.0f), Bits(4.0f), Bits(10.0f), Bits(14.0f)));
}

TEST_F(QuadRecordsTest, ExtentsReadOnlyTheAngleBitsAndTheFirstThreeVerticesXAndZ) {
  Record a = Vertices({1, 2, 3, -4, 5, 6, 7.5f, -8, 9}, 0x00002345);
  Record b = a;
  b[15] = 0xFFFF2345;
  // A NaN in these words would spread into any sum that used them, so equal results show that they
  // take no part.
  for (uint32_t k : {1u, 4u, 7u, 9u, 10u, 11u, 12u, 13u, 14u}) b[k] = 0x7FC00000;  // y's, vertex 3, words 12-14
  LayRecord(0, a);
  LayRecord(1, b);
  const std::vector<uint32_t> first = Extents(0, 0.25f, -3.0f);
  EXPECT_EQ(Extents(1, 0.25f, -3.0f), first);

  // A denormal difference is multiplied as it is; a denormal product is flushed.
  rex::StoreF32(base(), addr::kAngleTable + 4 * 0x4100, 0x1p60f);  // the cosine at angle 0x100
  // The difference is 2^-127, a denormal. Times the planted cosine 2^60 it gives the normal 2^-67;
  // had the difference been flushed first, the result would be 0. At angle 0 the cosine is 1, the
  // product stays denormal and becomes 0.
  LayRecord(3, Vertices({0x1.8p-126f, 0, 0}, 0x100));
  EXPECT_EQ(Extents(3, 0x1p-126f, 0)[0], Bits(0x1p-67f));
  LayRecord(3, Vertices({0x1.8p-126f, 0, 0}, 0));
  EXPECT_EQ(Extents(3, 0x1p-126f, 0)[0], 0u);
}

TEST_F(QuadRecordsTest, ExtentsOfRandomRecordsMatchTheReference) {
  std::vector<uint32_t> input, ours;
  for (uint32_t i = 0; i < 300; ++i) {
    Record r{};
    for (uint32_t k = 0; k < 15; ++k) r[k] = Bits(Random(100.0f));
    // Raw generator bits replace a float here, so that the angle in the low half takes arbitrary
    // values and the ignored high half is filled too.
    r[15] = uint32_t(rng_());
    LayRecord(i, r);
    const float px = Random(100.0f), pz = Random(100.0f);
    const std::vector<uint32_t> out = Extents(i, px, pz);
    ours.insert(ours.end(), out.begin(), out.end());
    // Each case hands the reference 13 words: the nine coordinates of three vertices, the point,
    // then the sine and the cosine, which is the sine a quarter turn (0x4000) further on. This
    // order must match what the reference reads.
    input.insert(input.end(), r.begin(), r.begin() + 9);
    input.insert(input.end(), {Bits(px), Bits(pz), Bits(AngleSine(r[15])), Bits(AngleSine(r[15] + 0x4000))});
  }
  ExpectQuadReference("extents", input, ours, 6);
}

// Each mean has the reference coordinate subtracted and is then divided; the heading has the
// offset subtracted and is divided likewise. With offset 0x1000 and divisor 1 the quarter turn
// 0x4000 becomes 0x3000.
TEST_F(QuadRecordsTest, CentroidDivisorsScaleMeansAndHeading) {
  // Means (1, 5, 1); the first edge points along +z (a quarter turn), or along -z.
  LayRecord(0, Vertices({0, 2, 0, 0, 4, 1, 2, 6, 3, 2, 8, 0}));
  // The z values -1, 0, 2 and 3 still average 1, so this record differs from record 0 in its
  // heading but not in its means.
  LayRecord(1, Vertices({0, 2, 0, 0, 4, -1, 2, 6, 3, 2, 8, 2}));
  const struct {
    uint32_t id;
    float rx, ry, rz;
    uint32_t offset, divisor;
    std::vector<uint32_t> out;
  } cases[] = {
      {0, 0, 0, 0, 0, 1, {Bits(1.0f), Bits(5.0f), Bits(1.0f), 0x4000}},
      {0, 0, 0, 0, 0, 0xFFFFFFFF, {Bits(-1.0f), Bits(-5.0f), Bits(-1.0f), 0xFFFFC000}},
      {0, 0, 0, 0, 0, 0x01000001, {Bits(1.0f), Bits(5.0f), Bits(1.0f), 0x4000}},  // sign-filled to 1
      {0, 0, 0, 0, 0, 2, {Bits(0.5f), Bits(2.5f), Bits(0.5f), 0x2000}},
      {0, 0.5f, 1, -1, 0x1000, 1, {Bits(0.5f), Bits(4.0f), Bits(2.0f), 0x3000}},
      // Divisor 0: the largest float times the difference, and a saturated heading, sign-filled.
      {0, 1, 0, 0, 0, 0, {0, kInf, kMax, 0x007FFFFF}},
      {1, 1, 0, 0, 0, 0, {0, kInf, kMax, 0xFF800000}},
      // Quotients of 2^23 and -(2^23 + 1) keep only their low 23 bits and their sign.
      {0, 0, 0, 0, uint32_t(-8372224), 1, {Bits(1.0f), Bits(5.0f), Bits(1.0f), 0}},
      {1, 0, 0, 0, 8372225, 1, {Bits(1.0f), Bits(5.0f), Bits(1.0f), 0xFFFFFFFF}},
  };
  for (const auto& c : cases) {
    EXPECT_THAT(Centroid(c.id, c.rx, c.ry, c.rz, c.offset, c.divisor), ElementsAreArray(c.out))
        << "record " << c.id << " offset " << int32_t(c.offset) << " divisor " << std::hex << c.divisor;
  }
  // The words the command keeps.
  Centroid(0, 0.5f, 1, -1, 0x1000, 0x01000003);
  EXPECT_THAT((std::array{MatrixWord(48), MatrixWord(49), MatrixWord(50)}), ElementsAre(Bits(0.5f), Bits(1.0f), Bits(-1.0f)));
  // The divisor is kept here as sent, while data word 113 holds it as a float after sign-filling
  // from 24 bits: 0x01000003 becomes 3.0.
  EXPECT_EQ(MatrixWord(53), 0x01000003u);
  EXPECT_EQ(MatrixWord(54), Bits(4096.0f));
  EXPECT_EQ(DataWord(116), Bits(4096.0f));
  EXPECT_EQ(DataWord(113), Bits(3.0f));
  EXPECT_EQ(DataWord(68), 0x3E800000u);
  EXPECT_EQ(DataWord(98), Bits(-1.0f));
  EXPECT_EQ(StateHalf(state::kRamWriteIndex), 97u);
}

TEST_F(QuadRecordsTest, CentroidsOfRandomRecordsMatchTheReference) {
  std::vector<uint32_t> input;
  // These words go in once, ahead of the cases, so the reference computes the heading with the
  // same constants as the command.
  for (uint32_t a : {addr::kFullTurn, addr::kAtanK, addr::kAtanE, addr::kAtanC, addr::kAtanD, addr::kAtanB,
                     addr::kAtanA, addr::kHalfTurn, addr::kQuarterTurn, addr::kMinusQuarterTurn,
                     addr::kUnitsPerRadian}) {
    input.push_back(rex::Load32(base(), a));
  }
  std::vector<uint32_t> ours;
  // Offsets reach past a half turn (32768) on both sides, and the small divisors include 0 and
  // negative values.
  std::uniform_int_distribution<int32_t> offsets(-40000, 40000), divisors(-64, 64);
  for (uint32_t i = 0; i < 300; ++i) {
    Record r{};
    for (uint32_t k = 0; k < 16; ++k) r[k] = Bits(Random(1000.0f));
    LayRecord(i, r);
    // A braced list evaluates its calls from left to right, which keeps the sequence of draws
    // fixed; passing the calls straight as function arguments would not.
    const float ref[3] = {Random(1000.0f), Random(1000.0f), Random(1000.0f)};
    const uint32_t offset = uint32_t(offsets(rng_));
    // Every tenth divisor is a full 32-bit value, which exercises the sign fill from the low 24
    // bits.
    const uint32_t divisor = i % 10 == 0 ? uint32_t(rng_()) : uint32_t(divisors(rng_));
    const std::vector<uint32_t> out = Centroid(i, ref[0], ref[1], ref[2], offset, divisor);
    ours.insert(ours.end(), out.begin(), out.end());
    input.insert(input.end(), r.begin(), r.begin() + 12);
    input.insert(input.end(), {Bits(ref[0]), Bits(ref[1]), Bits(ref[2]), offset, divisor});
  }
  ExpectQuadReference("centroid", input, ours, 4);
}

TEST_F(QuadRecordsTest, ReadBackReturnsRecordWords12To15AsStored) {
  Record a{}, b{};
  for (uint32_t k = 0; k < 16; ++k) {
    a[k] = 0xA0000000 + k;
    b[k] = 0xB0000000 + k;
  }
  // The high half is set so that a read-back cut to the 16 angle bits would show.
  a[15] = 0xFFFF1234;
  LayRecord(5, a);
  LayRecord(6, b);
  EXPECT_THAT(Run(kReadRecord12To14, {5}), ElementsAre(0xA000000Cu, 0xA000000Du, 0xA000000Eu));
  EXPECT_THAT(Run(kReadRecord15, {5}), ElementsAre(0xFFFF1234u));
  EXPECT_THAT(Run(kReadRecord12To14, {6}), ElementsAre(0xB000000Cu, 0xB000000Du, 0xB000000Eu));
  EXPECT_THAT(Run(kReadRecord15, {6}), ElementsAre(0xB000000Fu));
  for (uint32_t k = 0; k < 16; ++k) EXPECT_EQ(DataWord(86 + k), b[k]) << "the later record replaced the first";
  // With the first twelve words read back as well, all sixteen.
  std::vector<uint32_t> all = Run(kReadRecord0To11, {5});
  // The commands run in record order, because the appended words are compared with the record
  // position by position.
  for (uint32_t command : {kReadRecord12To14, kReadRecord15}) {
    const std::vector<uint32_t> more = Run(command, {5});
    all.insert(all.end(), more.begin(), more.end());
  }
  EXPECT_THAT(all, ElementsAreArray(a));
}

}  // namespace
}  // namespace game::coprocessor::testing
