// Coordinate spaces: the selected records, the width-ratio scale and the centre-keeping point map,
// the latter against glibc's fmaf.

#include <cmath>

#include "text_fixture.h"

namespace game::graphics::testing {
namespace {

// Calls the coordinate-space functions in guest memory and compares the records and floats they
// leave there. Where a result depends on the primary space, a test selects it first, because index
// 16 and indexes outside the table are answered from that record. The helpers allocate guest
// buffers, make one call and hand back the record's address or the mapped point.
class CoordSpaceTest : public TextTest {
 protected:
  uint32_t Get(int32_t index) {
    const uint32_t out = Alloc(coord_space_record::kSize);
    Call(addr::kCoordSpaceGet, {out, uint32_t(index)});
    EXPECT_EQ(Result(), out);
    return out;
  }
  // Converts a point from space b to space a: the target index goes before the input pointer, the
  // source index after it.
  std::pair<float, float> Map(int32_t a, float x, float y, int32_t b) {
    const uint32_t in = Alloc(8), out = Alloc(8);
    SetF(in, x);
    SetF(in + 4, y);
    Call(addr::kCoordSpaceMapPoint, {out, uint32_t(a), in, uint32_t(b)});
    return {F(out), F(out + 4)};
  }
};

TEST_F(CoordSpaceTest, SelectFillsBothRecordsAndSixteenReadsThePrimary) {
  const uint32_t source = Alloc(4);
  LayWords(source, {0xABCD1234});
  // The global holds a pointer, not the word itself: selecting follows it and copies 0xABCD1234
  // into kCoordSpaceWord.
  LayWords(addr::kCoordSpaceWordSource, {source});
  Call(addr::kCoordSpaceSelect, {13, 2});
  Call(addr::kCoordSpacePrimary);
  EXPECT_EQ(Result(), addr::kCoordSpacePrimaryRecord);
  Call(addr::kCoordSpaceSecondary);
  EXPECT_EQ(Result(), addr::kCoordSpaceSecondaryRecord);
  EXPECT_EQ(rex::Load32(base(), addr::kCoordSpaceSecondaryRecord + coord_space_record::kWidth), 300u);
  EXPECT_EQ(rex::Load32(base(), addr::kCoordSpaceWord), 0xABCD1234u);

  const uint32_t r = Get(16);
  EXPECT_EQ(rex::Load32(base(), r + coord_space_record::kIndex), 16u);
  EXPECT_EQ(rex::Load32(base(), r + coord_space_record::kWidth), 1280u);
  EXPECT_EQ(rex::Load32(base(), r + coord_space_record::kHeight), 720u);
  EXPECT_EQ(rex::LoadF64(base(), r + coord_space_record::kAspect), 1280.0 / 720.0);
  // The flag still says 13 while the index field says 16: the record is the primary's, with only
  // the index replaced.
  EXPECT_EQ(rex::Load8(base(), r + coord_space_record::kFlag), 13);

  // Selecting 16 keeps the primary's fields and only renames it.
  Call(addr::kCoordSpaceSelect, {16, 16});
  EXPECT_EQ(rex::Load32(base(), addr::kCoordSpacePrimaryRecord + coord_space_record::kIndex), 16u);
  EXPECT_EQ(rex::Load32(base(), addr::kCoordSpacePrimaryRecord + coord_space_record::kWidth), 1280u);
}

TEST_F(CoordSpaceTest, IndexesOutsideTheTableReadThePrimaryAndMapAsIdentity) {
  Call(addr::kCoordSpaceSelect, {4, 4});
  // 17 lies just past the alias 16 and -1 just below the table. Width 500 and flag 4 come from the
  // selected space 4, while the index field keeps the number asked for.
  for (int32_t index : {17, 1000, -1, -50}) {
    const uint32_t r = Get(index);
    EXPECT_EQ(int32_t(rex::Load32(base(), r + coord_space_record::kIndex)), index);
    EXPECT_EQ(rex::Load32(base(), r + coord_space_record::kWidth), 500u) << index;
    EXPECT_EQ(rex::Load8(base(), r + coord_space_record::kFlag), 4) << index;
    EXPECT_EQ(Map(3, 12.5f, -7.0f, index), std::make_pair(12.5f, -7.0f));
    EXPECT_EQ(Map(index, 12.5f, -7.0f, 3), std::make_pair(12.5f, -7.0f));
  }
}

TEST_F(CoordSpaceTest, ScaleIsTheWidthRatioAndOneForTheSameOrPrimarySpace) {
  const uint32_t out = Alloc(8);
  // The scale is a's width over b's: 200 / 100 = 2 for {1, 0}, 1280 / 400 = 3.2 for {13, 3}.
  struct Case { int32_t a, b; float s; } cases[] = {{1, 0, 2.0f}, {0, 1, 0.5f}, {13, 3, 3.2f}, {16, 2, 1.0f},
                                                    {2, 16, 1.0f}, {7, 7, 1.0f}, {0, 0, 1.0f}, {15, 15, 1.0f}};
  for (const Case& c : cases) {
    Call(addr::kCoordSpaceScale, {out, uint32_t(c.a), uint32_t(c.b)});
    EXPECT_EQ(F(out), c.s) << c.a << "," << c.b;
    EXPECT_EQ(F(out + 4), c.s) << c.a << "," << c.b;
  }
  Call(addr::kCoordSpaceScale, {0, 1, 0});  // a null out is left alone (and does not fault)
}

TEST_F(CoordSpaceTest, MapPointMatchesFusedSinglePrecisionReference) {
  const float points[][2] = {{0, 0}, {50, 25}, {123.456f, -78.9f}, {1e6f, 3.3f}, {-0.1f, 1e-7f}};
  for (int a = 0; a < 16; ++a) {
    for (int b = 0; b < 16; b += 3) {
      for (const auto& p : points) {
        const float s = float(SpaceWidth(a)) / float(SpaceWidth(b));
        // Exact equality makes the rounding order matter: one rounding in the inner fused step,
        // one in the product with s, one in the outer fused step. y uses the width ratio too.
        const float x = fmaf(kK, float(SpaceWidth(a)), fmaf(-kK, float(SpaceWidth(b)), p[0]) * s);
        const float y = fmaf(kK, float(SpaceHeight(a)), fmaf(-kK, float(SpaceHeight(b)), p[1]) * s);
        EXPECT_EQ(Map(a, p[0], p[1], b), std::make_pair(x, y)) << a << " " << b << " " << p[0];
      }
    }
  }
  // The centre of space 0 (100 x 50) is the centre of space 1 (200 x 100).
  EXPECT_EQ(Map(1, 50, 25, 0), std::make_pair(100.0f, 50.0f));
  const uint32_t in = Alloc(8);
  Call(addr::kCoordSpaceMapPoint, {0, 1, in, 0});
}

}  // namespace
}  // namespace game::graphics::testing
