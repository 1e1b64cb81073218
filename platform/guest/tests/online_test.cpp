// The platform's online statistics calls over the scripted service: what they lay into the caller's
// buffers stays inside the sizes the caller gave (rows past a page, columns past a spec, bytes past
// a download's capacity), the size query of a statistics read, and the calls' refusals.

#include <gtest/gtest.h>

#include "guest/imports.h"
#include "guest/online.h"
#include "guest/testing/fake_online.h"
#include "rex/guest_access.h"
#include "rex/testing/guest_test.h"

namespace {

using namespace guest::online;

// Adds a builder for statistics specs to the guest fixture; each test creates its own
// FakeOnlineService and fills it before the first guest call.
class OnlinePlatformTest : public rex::testing::GuestTest {
 protected:
  // A spec of one view with the columns given, at a fresh address.
  uint32_t Spec(uint32_t view, std::initializer_list<uint16_t> columns) {
    const uint32_t spec = Alloc(stats_spec::kSize);
    rex::Store32(base(), spec + stats_spec::kViewId, view);
    rex::Store32(base(), spec + stats_spec::kColumnCount, uint32_t(columns.size()));
    uint32_t at = spec + stats_spec::kColumns;
    // Column ids are 16-bit and packed 2 bytes apart. The block has the fixed size kSize, so the
    // list given must fit in its column area.
    for (uint16_t id : columns) rex::Store16(base(), at, id), at += 2;
    return spec;
  }
};

TEST_F(OnlinePlatformTest, AnEnumeratedPageHoldsAtMostTheRowsAskedForInsideTheReportedSize) {
  guest::testing::FakeOnlineService service;
  std::vector<Row> rows;
  for (uint32_t rank = 1; rank <= 30; ++rank) {
    // Column 1 repeats the rank, so a value read back tells which row it came from. Column 9 is
    // never asked for and must not appear in the page.
    rows.push_back({0xC0 + rank, rank, int64_t(100 - rank), "a name longer than sixteen", {{1, rank}, {9, 9}}});
  }
  service.Board(4, rows);
  const uint32_t spec = Spec(4, {1, 0xFFFA}), out = Alloc(8);
  Call(guest::kXamUserCreateStatsEnumeratorByRank, {0, 3, 10, 1, spec, out, out + 4});
  ASSERT_EQ(Result(), 0u);
  const uint32_t size = rex::Load32(base(), out), handle = rex::Load32(base(), out + 4);
  EXPECT_EQ(size, stats_results::kSize + stats_view::kSize + 10 * (stats_row::kSize + 2 * stats_column::kSize));
  // The buffer has exactly the reported size, so a page that needed more would run past its end.
  const uint32_t buffer = GuardedInput(std::string(size, '\0'));
  const uint32_t block = Alloc(28);
  Call(guest::kXamEnumerate, {handle, 0, buffer, size, 0, block});
  // The call itself answers pending even though the outcome is already there: the first word of
  // the block holds 0 for success, or the error.
  ASSERT_EQ(Result(), kPending);
  EXPECT_EQ(rex::Load32(base(), block), 0u);
  const uint32_t view = rex::Load32(base(), buffer + stats_results::kViews);
  EXPECT_EQ(rex::Load32(base(), view + stats_view::kRowCount), 10u);
  EXPECT_EQ(rex::Load32(base(), view + stats_view::kTotalRows), 30u);
  // The page starts at rank 3, so its tenth row, 9 rows past the first, is rank 3 + 9 = 12.
  const uint32_t last = rex::Load32(base(), view + stats_view::kRows) + 9 * stats_row::kSize;
  EXPECT_EQ(rex::Load32(base(), last + stats_row::kRank), 12u);
  // The name is cut to 15 characters, which with the ending zero makes 16 bytes.
  EXPECT_EQ(rex::LoadString(base(), last + stats_row::kName), "a name longer t");
  const uint32_t columns = rex::Load32(base(), last + stats_row::kColumns);
  EXPECT_EQ(rex::Load32(base(), last + stats_row::kColumnCount), 2u) << "the requested columns only";
  EXPECT_EQ(rex::Load32(base(), columns + stats_column::kValue), 12u);
  EXPECT_EQ(rex::Load16(base(), columns + stats_column::kSize + stats_column::kId), 0xFFFAu);
  EXPECT_EQ(rex::Load32(base(), columns + stats_column::kSize + stats_column::kValue), 0u) << "a column the row lacks";
  // The board still has ranks 13 to 30, but the enumerator does not go on to them. This end is
  // reported through the block, whereas the short buffer below is refused in the call's own
  // result, even after the end.
  Call(guest::kXamEnumerate, {handle, 0, buffer, size, 0, block});
  EXPECT_EQ(rex::Load32(base(), block), kErrorNoMoreItems) << "one page, then the end";
  Call(guest::kXamEnumerate, {handle, 0, buffer, size - 1, 0, block});
  EXPECT_EQ(Result(), kErrorInvalidParameter) << "a buffer below the reported size";
  Call(guest::kCloseObjectHandle, {handle});
}

TEST_F(OnlinePlatformTest, AStatisticsReadAnswersItsSizeFirstAndADownloadStopsAtItsCapacity) {
  guest::testing::FakeOnlineService service;
  service.Board(2, {{0xA0, 1, 5, "me", {}}}).Attachment(0xB7, 2, std::vector<uint8_t>(100, 0x42));
  const uint32_t users = Alloc(8), args = Alloc(stats_read_args::kSize), size = Alloc(4);
  rex::Store64(base(), users, 0xA0);
  rex::Store32(base(), args + stats_read_args::kUserCount, 1);
  rex::Store32(base(), args + stats_read_args::kUsers, users);
  rex::Store32(base(), args + stats_read_args::kSpecCount, 1);
  rex::Store32(base(), args + stats_read_args::kSpecs, Spec(2, {}));
  rex::Store32(base(), args + stats_read_args::kSizeWord, size);
  Call(guest::kXMsgStartIORequest, {0xFB, kMessageStatsRead, 0, args, stats_read_args::kSize});
  EXPECT_EQ(Result(), kErrorInsufficientBuffer);
  // One view with one user's row and no columns, as the spec lists none. The size word is filled
  // although the call fails, so a caller can allocate and ask again.
  EXPECT_EQ(rex::Load32(base(), size), stats_results::kSize + stats_view::kSize + stats_row::kSize);
  Call(guest::kXMsgStartIORequest, {0xFB, kMessageStatsRead, 0, args, stats_read_args::kSize - 1});
  EXPECT_EQ(Result(), kErrorInvalidParameter) << "a parameter block too short";

  const uint32_t info = Alloc(4), item = Alloc(16), path = Alloc(64), report = Alloc(download_report::kSize);
  // Together with 0xB7 in the path call, this 2 selects the attachment stored above.
  rex::Store32(base(), info, 2);
  rex::StoreString(base(), item, "item");
  Call(guest::kXStorageBuildServerPathByXuid, {0xB7, 1, info, 4, item, path, 64});
  ASSERT_EQ(Result(), 0u);
  const uint32_t buffer = GuardedInput(std::string(40, '\0')), block = Alloc(28);
  // The attachment has 100 bytes and the capacity is 40: the download still succeeds, reports 40,
  // and fills the buffer up to its last byte, 39.
  Call(guest::kXStorageDownloadToMemory, {0, path, 40, buffer, download_report::kSize, report, block});
  EXPECT_EQ(Result(), kPending);
  EXPECT_EQ(rex::Load32(base(), report + download_report::kBytes), 40u);
  EXPECT_EQ(rex::Load8(base(), buffer + 39), 0x42);
  // Comes last because it passes the same path buffer, which the download above still needed.
  Call(guest::kXStorageBuildServerPathByXuid, {0xB7, 1, info, 4, item, path, 4});
  EXPECT_EQ(Result(), kErrorInsufficientBuffer) << "a path longer than the capacity";
}

}  // namespace
