// Curve controls loaded by the table reader from curve-set and point tables that the python table
// writer made, against the points the writer computes from the values it wrote.
#include <algorithm>
#include <bit>
#include <string>
#include <vector>

#include "game/sound_b_processing/addresses.h"
#include "game/sound_b_processing/layouts.h"
#include "game/sound_b_processing/testing/sndb_kit.h"
#include "game/sound_b_processing/testing/sound_tables.h"
#include "rex/guest_access.h"

namespace game::sound_b_processing {
namespace {

class CurveTablesTest : public testing::SndBTest {
 protected:
  void SetUp() override {
    SndBTest::SetUp();
    UseBaseServices();
  }
  // Lays the written table and a control row naming it; answers the control made from the row.
  uint32_t Create(const testing::WrittenTables& w) {
    LaySingle(addr::kCurveCodeScale, std::bit_cast<float>(w.All("K").at(0).at(0)));
    const uint32_t image = Alloc(uint32_t(w.image.size()) + 16);
    rex::CopyToGuest(base(), image, w.image.data(), w.image.size());
    const uint32_t row = Alloc(control_row::kSize);
    LayWords(row, {0x1111, 0x2222, 0, image, uint32_t(w.image.size())});
    rex::StoreF32(base(), row + control_row::kValue, 0.625f);
    Call(addr::kSndBCurveControlCreate, {allocator(), row});
    return uint32_t(Result());
  }
  uint32_t Word(uint32_t a) const { return rex::Load32(base(), a); }
};

TEST_F(CurveTablesTest, CurvesAndPointsAreReadFromWrittenTables) {
  const auto w = testing::WriteSoundTables("curves");
  if (w.image.empty()) GTEST_SKIP() << "no python3 with numpy";
  const uint32_t control = Create(w);
  ASSERT_NE(control, 0u);
  EXPECT_EQ(rex::LoadF32(base(), control + curve_control::kValue), 0.625f);
  // The last curve's point table has no rows: its count is 0 (its array of 0 bytes was still asked for).
  const auto curves = w.All("CURVE");
  ASSERT_EQ(Word(control + curve_control::kCurveCount), curves.size());
  const uint32_t array = Word(control + curve_control::kCurves);
  for (const auto& c : curves) {
    SCOPED_TRACE("curve " + std::to_string(c[0]));
    const uint32_t curve = Word(array + 4 * c[0]);
    EXPECT_EQ(Word(curve + curve::kAllocator), allocator());
    EXPECT_EQ(Word(curve + curve::kKind), c[1]);
    EXPECT_EQ(Word(curve + curve::kPointCount), c[2]);
  }
  // Every point bit for bit: code 0 gives the minimum and 65535 (= 1/k) the maximum within single
  // precision; the second curve's x maximum lies below its minimum, so its points run in falling x.
  const auto points = w.All("POINT");
  ASSERT_EQ(points.size(), 10u);
  for (const auto& p : points) {
    SCOPED_TRACE("curve " + std::to_string(p[0]) + " point " + std::to_string(p[1]));
    const uint32_t at = Word(Word(array + 4 * p[0]) + curve::kPoints) + curve::kPointSize * p[1];
    EXPECT_EQ(Word(at), p[2]);
    EXPECT_EQ(Word(at + 4), p[3]);
  }
  EXPECT_EQ(rex::LoadF32(base(), Word(Word(array) + curve::kPoints)), -1.0f);
  EXPECT_EQ(rex::LoadF32(base(), Word(Word(array) + curve::kPoints) + 4), 4.0f);
  Call(addr::kSndBCurveControlDestroy, {control});
  ExpectNoLeaks();
}

TEST_F(CurveTablesTest, ACurveSetWithoutRowsGivesALoadedEmptyControl) {
  const auto w = testing::WriteSoundTables("empty");
  if (w.image.empty()) GTEST_SKIP() << "no python3 with numpy";
  const uint32_t control = Create(w);
  ASSERT_NE(control, 0u);
  EXPECT_EQ(Word(control + curve_control::kCurveCount), 0u);
  EXPECT_EQ(Word(control + curve_control::kCurves), 0u);
  Call(addr::kSndBCurveControlDestroy, {control});
  ExpectNoLeaks();
}

// A point table the reader refuses, first, in the middle or last: the curves made before it, their
// points and the array are freed with the control, and the reader's tables are closed.
TEST_F(CurveTablesTest, AnUnreadablePointTableFreesEverything) {
  for (const char* which : {"broken-0", "broken-1", "broken-2"}) {
    SCOPED_TRACE(which);
    const auto w = testing::WriteSoundTables(which);
    if (w.image.empty()) GTEST_SKIP() << "no python3 with numpy";
    ClearNotices();
    EXPECT_EQ(Create(w), 0u);
    ExpectNoLeaks();
    const std::vector<uint32_t> messages = NoticeMessages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), addr::kMsgCurveNoCurve);
    EXPECT_NE(std::find(messages.begin(), messages.end(), addr::kMsgPointTableOpen), messages.end());
  }
}

}  // namespace
}  // namespace game::sound_b_processing
