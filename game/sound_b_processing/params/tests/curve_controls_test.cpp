// Curve controls loaded from curve-set and point tables that a scripted table reader serves.
#include <cmath>
#include <map>
#include <set>
#include <vector>

#include "game/audio_b_base/addresses.h"
#include "game/sound_b_processing/addresses.h"
#include "game/sound_b_processing/layouts.h"
#include "game/sound_b_processing/testing/sndb_kit.h"
#include "rex/guest_access.h"

namespace game::sound_b_processing {
namespace {

// A table: rows of cells; a cell is a number, or {image, size} of an embedded table.
struct Cell {
  // A braced single number fills only this member and leaves image and size 0; an embedded table
  // is written as {0, image, size}.
  double number = 0;
  uint32_t image = 0, size = 0;
};
using Table = std::vector<std::vector<Cell>>;

// The fakes play the table reader: open turns an image number into a handle, the getters look up
// cells through that handle, and close retires it. The loader under test runs unchanged on top,
// and open_ shows whether each handle was closed.
class CurveControlTest : public testing::SndBTest {
 protected:
  void SetUp() override {
    SndBTest::SetUp();
    UseBaseServices();
    LaySingle(addr::kCurveCodeScale, 1.0f / 65535.0f);
    FakeAt(ba::kSndBUtfOpen).Does([this](PPCContext& c, uint8_t* b) {
      const uint32_t image = uint32_t(c.r5);
      EXPECT_EQ(c.r4, 1u);
      // An image that was never laid fails to open just like one listed in failing_, so a wrong
      // image number shows up as a failed creation.
      if (failing_.count(image) || !tables_.count(image)) {
        c.r3 = 0;
        return;
      }
      const uint32_t t = Alloc(64);
      // The row count is a word in the open table itself. row_counts_ can overrule the true number
      // of rows, which lets a table claim more than it holds.
      rex::Store32(b, t + 48, row_counts_.count(image) ? row_counts_[image] : uint32_t(tables_[image].size()));
      open_[t] = image;
      c.r3 = t;
    });
    // Erasing must hit exactly one entry, so closing a table twice or closing an unknown handle
    // fails the test.
    FakeAt(ba::kSndBUtfClose).Does([this](PPCContext& c, uint8_t*) { EXPECT_EQ(open_.erase(uint32_t(c.r3)), 1u); });
    auto cell = [this](PPCContext& c) -> const Cell& {
      static const Cell kEmpty;
      // at() throws for a handle that is not open, so reading a table after its close is caught as
      // well.
      const Table& t = tables_.at(open_.at(uint32_t(c.r3)));
      const uint32_t row = uint32_t(c.r4), column = uint32_t(c.r5);
      // Cells outside the table read as zeros. The capping test needs this, because its tables
      // claim far more rows than they have.
      return row < t.size() && column < t[row].size() ? t[row][column] : kEmpty;
    };
    // The mask imitates the width of the column: a kind of 0x107 is read as 7.
    FakeAt(ba::kSndBUtfGetU8).Does([cell](PPCContext& c, uint8_t*) { c.r3 = uint32_t(cell(c).number) & 0xFF; });
    FakeAt(ba::kSndBUtfGetU16).Does([cell](PPCContext& c, uint8_t*) { c.r3 = uint32_t(cell(c).number) & 0xFFFF; });
    FakeAt(ba::kSndBUtfGetFloat).Does([cell](PPCContext& c, uint8_t*) { c.f1 = float(cell(c).number); });
    FakeAt(ba::kSndBUtfGetValue).Does([cell](PPCContext& c, uint8_t* b) {
      const Cell& v = cell(c);
      // The loader passes a result record in r6. The embedded table's image goes to offset 8 and
      // its size to 12, and r3 = 1 reports success.
      rex::Store32(b, uint32_t(c.r6) + 8, v.image);
      rex::Store32(b, uint32_t(c.r6) + 12, v.size);
      c.r3 = 1;
    });
  }
  // A point table of code pairs; answers its image address.
  uint32_t Points(std::vector<std::pair<uint32_t, uint32_t>> codes) {
    // Images are only keys into tables_ and are never read as guest memory, so consecutive numbers
    // are enough.
    const uint32_t image = next_image_++;
    Table t;
    for (auto [a, b] : codes) t.push_back({{double(a)}, {double(b)}});
    tables_[image] = t;
    return image;
  }
  struct CurveRow {
    uint32_t kind;
    float xmax, xmin, ymax, ymin;
    uint32_t points;
  };
  uint32_t CurveSet(std::vector<CurveRow> rows) {
    const uint32_t image = next_image_++;
    Table t;
    for (const auto& r : rows) {
      // The columns put each maximum before its minimum. The size 99 is arbitrary, since the open
      // fake looks at the image only.
      t.push_back({{double(r.kind)}, {r.xmax}, {r.xmin}, {r.ymax}, {r.ymin}, {0, r.points, 99}});
    }
    tables_[image] = t;
    return image;
  }
  uint32_t Row(uint32_t curve_set) {
    const uint32_t row = Alloc(control_row::kSize);
    // Name and label are bare marker words, not texts: creation has to carry them over unread, and
    // two different values would show them swapped.
    rex::Store32(base(), row + control_row::kName, 0x1111);
    rex::Store32(base(), row + control_row::kLabel, 0x2222);
    rex::Store32(base(), row + control_row::kKind, 0);
    rex::Store32(base(), row + control_row::kTable, curve_set);
    rex::Store32(base(), row + control_row::kTableSize, 77);
    rex::StoreF32(base(), row + control_row::kValue, 0.625f);
    return row;
  }
  uint32_t Create(uint32_t curve_set) {
    Call(addr::kSndBCurveControlCreate, {allocator(), Row(curve_set)});
    return uint32_t(Result());
  }
  uint32_t Word(uint32_t a) const { return rex::Load32(base(), a); }
  float Single(uint32_t a) const { return rex::LoadF32(base(), a); }
  void Destroy(uint32_t control) { Call(addr::kSndBCurveControlDestroy, {control}); }

  std::map<uint32_t, Table> tables_;
  std::map<uint32_t, uint32_t> row_counts_;
  std::set<uint32_t> failing_;
  std::map<uint32_t, uint32_t> open_;  // open table -> image
  uint32_t next_image_ = 0x7000;
};

TEST_F(CurveControlTest, LoadsCurvesAndPointsFromTheTables) {
  // Curve a maps x codes to -1..2 and y codes to 4..10. Its last point has y code 13107, a fifth
  // of 65535, so y is 4 + 6 x 0.2 = 5.2.
  const uint32_t pa = Points({{0, 0}, {32768, 65535}, {65535, 13107}});
  const uint32_t pb = Points({{0, 65535}, {65535, 0}});
  const uint32_t control = Create(CurveSet({{3, 2.0f, -1.0f, 10.0f, 4.0f, pa}, {0x107, -1.0f, 1.0f, 1.0f, 0.0f, pb}}));
  ASSERT_NE(control, 0u);
  EXPECT_EQ(Word(control + curve_control::kClass), addr::kSndBCurveControlClass);
  EXPECT_EQ(Word(control + curve_control::kAllocator), allocator());
  EXPECT_EQ(Word(control + curve_control::kName), 0x1111u);
  EXPECT_EQ(Word(control + curve_control::kLabel), 0x2222u);
  EXPECT_EQ(Single(control + curve_control::kValue), 0.625f);
  ASSERT_EQ(Word(control + curve_control::kCurveCount), 2u);
  const uint32_t curves = Word(control + curve_control::kCurves);
  const uint32_t a = Word(curves), b = Word(curves + 4);
  EXPECT_EQ(Word(a + curve::kAllocator), allocator());
  EXPECT_EQ(Word(a + curve::kKind), 3u);
  EXPECT_EQ(Word(b + curve::kKind), 7u);  // the 8-bit column
  ASSERT_EQ(Word(a + curve::kPointCount), 3u);
  const uint32_t p = Word(a + curve::kPoints);
  const float k = 1.0f / 65535.0f;
  // Code 0 gives the minimum, code 1/k the maximum.
  EXPECT_EQ(Single(p + 0), -1.0f);
  EXPECT_EQ(Single(p + 4), 4.0f);
  // Exact equality needs the fused multiply-add, which rounds once. A separate multiply and add
  // round twice and can differ in the last bit.
  EXPECT_EQ(Single(p + 8), std::fmaf(3.0f, 32768.0f * k, -1.0f));
  EXPECT_NEAR(Single(p + 12), 10.0f, 1e-5f);
  EXPECT_NEAR(Single(p + 16), 2.0f, 1e-6f);
  EXPECT_EQ(Single(p + 20), std::fmaf(6.0f, 13107.0f * k, 4.0f));
  // x maximum below x minimum: the points run in falling x.
  const uint32_t q = Word(b + curve::kPoints);
  // The span is -1 - 1 = -2, so code 0 gives 1 and code 65535 gives -1. The points keep their
  // table order and are not sorted.
  EXPECT_EQ(Single(q + 0), 1.0f);
  EXPECT_NEAR(Single(q + 8), -1.0f, 1e-6f);
  EXPECT_TRUE(open_.empty());
  // Release twice, then the destroy through slot 0.
  Call(addr::kSndBCurveControlRelease, {control});
  // The first release zeroes the count and the array pointer, so the second finds nothing left to
  // free. The destroy relies on the same, as it releases once more.
  Call(addr::kSndBCurveControlRelease, {control});
  EXPECT_EQ(Word(control + curve_control::kCurveCount), 0u);
  EXPECT_EQ(Word(control + curve_control::kCurves), 0u);
  Destroy(control);
  ExpectNoLeaks();
}

TEST_F(CurveControlTest, NoRowsGiveALoadedEmptyControl) {
  const uint32_t control = Create(CurveSet({}));
  ASSERT_NE(control, 0u);
  EXPECT_EQ(Word(control + curve_control::kCurveCount), 0u);
  // With no rows there is no curve array at all. The control still counts as loaded, so creation
  // does not answer 0.
  EXPECT_EQ(Word(control + curve_control::kCurves), 0u);
  Destroy(control);
  ExpectNoLeaks();
}

TEST_F(CurveControlTest, AFailingTableFreesEverything) {
  const uint32_t good = Points({{1, 2}});
  const uint32_t bad = Points({{1, 2}});
  failing_.insert(bad);
  // The bad table stands in the middle, so one finished curve has to be freed and the third is
  // never reached; only one open failure is reported.
  const uint32_t set = CurveSet({{1, 1, 0, 1, 0, good}, {2, 1, 0, 1, 0, bad}, {3, 1, 0, 1, 0, good}});
  EXPECT_EQ(Create(set), 0u);
  EXPECT_TRUE(open_.empty());
  ExpectNoLeaks();
  EXPECT_EQ(NoticeMessages(), (std::vector<uint32_t>{addr::kMsgPointTableOpen, addr::kMsgCurveNoCurve}));
  // An unreadable curve-set table.
  ClearNotices();
  // When the curve set itself cannot be opened, its own notice is the only one; the missing-curve
  // notice belongs to a failure further in.
  failing_.insert(set);
  EXPECT_EQ(Create(set), 0u);
  EXPECT_EQ(NoticeMessages(), (std::vector<uint32_t>{addr::kMsgCurveSetOpen}));
  ExpectNoLeaks();
}

TEST_F(CurveControlTest, EveryAllocationFailureIsUndone) {
  // Both curves name the same point table. It is opened and closed once per curve, under a new
  // handle each time.
  const uint32_t pa = Points({{1, 2}, {3, 4}});
  const uint32_t set = CurveSet({{1, 1, 0, 1, 0, pa}, {2, 1, 0, 1, 0, pa}});
  // control, array, curve, points, curve, points
  for (uint32_t n = 1; n <= 6; ++n) {
    SCOPED_TRACE(n);
    FailNthAllocation(n);
    EXPECT_EQ(Create(set), 0u);
    EXPECT_TRUE(open_.empty());
    ExpectNoLeaks();
  }
  // A seventh allocation is never made, so this creation succeeds, which proves that the loop
  // above covered all of them.
  FailNthAllocation(7);
  const uint32_t control = Create(set);
  ASSERT_NE(control, 0u);
  Destroy(control);
  ExpectNoLeaks();
}

// Row counts from sound data are capped before they size an array.
TEST_F(CurveControlTest, RowCountsAreCapped) {
  const uint32_t pa = Points({{0, 0}});
  row_counts_[pa] = 0x20000001;  // x 8 would wrap to 8 bytes
  const uint32_t set = CurveSet({{1, 1, 0, 1, 0, pa}});
  const uint32_t control = Create(set);
  ASSERT_NE(control, 0u);
  const uint32_t curve = Word(Word(control + curve_control::kCurves));
  EXPECT_EQ(Word(curve + curve::kPointCount), curve_control::kMaxPoints);
  Destroy(control);
  // Back to the true single row; otherwise every curve of the next set would be loaded with
  // kMaxPoints points.
  row_counts_.erase(pa);
  // One real row more than the cap, so that the cap ends the loading and not a lack of rows with
  // data.
  const uint32_t many = CurveSet(std::vector<CurveRow>(curve_control::kMaxCurves + 1, CurveRow{1, 1, 0, 1, 0, pa}));
  row_counts_[many] = 0x40000001;  // x 4 would wrap to 4 bytes
  const uint32_t big = Create(many);
  ASSERT_NE(big, 0u);
  EXPECT_EQ(Word(big + curve_control::kCurveCount), curve_control::kMaxCurves);
  Destroy(big);
  ExpectNoLeaks();
}

}  // namespace
}  // namespace game::sound_b_processing
