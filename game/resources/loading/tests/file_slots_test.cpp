// The file slots through the platform's real file calls over a temporary game data folder: which
// slot an open takes, what a failed open leaves, the path as the platform sees it, seeks, sizes and
// information, reads at the end of a file, and the slots' start and end.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <string>

#include "game/resources/addresses.h"
#include "game/resources/loading_records.h"
#include "game/support/testing/oracle.h"
#include "guest/files.h"
#include "guest/imports.h"
#include "game/resources/testing/loading_test.h"
#include "rex/guest_access.h"

namespace game::resources {
namespace {

using testing::LoadingTest;

// Drives the slot functions at their guest addresses with Call, takes what they returned from
// Result, then checks the slot's fields in guest memory at Slot(id) plus an offset. Slot ids run
// from 1 to 8, and an open that fails gives 0. Most tests put a real host file in place first and
// open it by its game: path. FakeAt stands in for a platform call where a test needs its arguments
// or a fixed answer. An asynchronous read that may still be in flight goes through WaitAndPoll
// before its bytes and position are looked at.
class FileSlotsTest : public LoadingTest {};

TEST_F(FileSlotsTest, OpensTakeTheFirstFreeSlotAndCloseFreesIt) {
  // Nine files for eight slots: ids 1 to 8 open f0 to f7, hence the id - 1 in the name, and f8 is
  // left for the open that finds no room.
  for (int i = 0; i < 9; ++i) WriteFile("data/f" + std::to_string(i), "x");
  for (uint32_t id = 1; id <= 8; ++id) {
    EXPECT_EQ(Open("game:/data/f" + std::to_string(id - 1)), id);
    EXPECT_EQ(rex::Load8(base(), Slot(id) + file_slot::kInUse), 1u);
    EXPECT_EQ(SlotState(id), file_slot::kOpen);
  }
  EXPECT_EQ(Open("game:/data/f8"), 0u) << "a ninth open finds no free slot";
  // Slot 3 lies between slots still in use, so the next open returning 3 shows that a freed slot
  // in the middle is found again, not just one at the end.
  Call(addr::kFileSlotClose, {3});
  EXPECT_EQ(rex::Load8(base(), Slot(3) + file_slot::kInUse), 0u);
  EXPECT_EQ(SlotHandle(3), 0u);
  EXPECT_EQ(SlotState(3), file_slot::kClosed);
  EXPECT_EQ(Open("game:/data/f8"), 3u);
}

TEST_F(FileSlotsTest, ThePlatformSeesBackslashesAndTheSlotKeepsThem) {
  WriteFile("data/a.bin", "abc");
  auto& create = FakeAt(guest::kFileCreate).Returns(0x1234);
  const uint32_t id = Open("game:/data/a.bin");
  ASSERT_EQ(id, 1u);
  ASSERT_EQ(create.count(), 1u);
  // The call's first argument is a guest address, so the text is loaded from guest memory. The
  // path was given with forward slashes, and both this string and the slot's own copy must have
  // them turned.
  EXPECT_EQ(rex::LoadString(base(), uint32_t(create.calls()[0].r3)), "game:\\data\\a.bin");
  EXPECT_EQ(rex::LoadString(base(), Slot(id) + file_slot::kPath), "game:\\data\\a.bin");
  EXPECT_EQ(SlotHandle(id), 0x1234u);
}

TEST_F(FileSlotsTest, OpenWordsForReadingAndWriting) {
  struct Case {
    bool read, unbuffered;
    uint32_t access, disposition, flags;
  } cases[] = {
      {true, false, guest::files::kGenericRead, guest::files::kOpenExisting, 0x40000080u},
      {true, true, guest::files::kGenericRead, guest::files::kOpenExisting, 0x60000080u},
      {false, true, guest::files::kGenericWrite, guest::files::kTruncateExisting, 0x80u},  // unbuffered is ignored for writing
  };
  for (const Case& c : cases) {
    // Faked anew for each case: the count of 1 and calls()[0] below must belong to this case's
    // open alone.
    auto& create = FakeAt(guest::kFileCreate).Returns(0x40);
    const uint32_t id = Open("game:\\x", c.read, c.unbuffered);
    ASSERT_EQ(create.count(), 1u);
    const auto& call = create.calls()[0];
    EXPECT_EQ(uint32_t(call.r4), c.access);
    EXPECT_EQ(uint32_t(call.r5), guest::files::kShareRead);
    EXPECT_EQ(uint32_t(call.r6), 0u);
    EXPECT_EQ(uint32_t(call.r7), c.disposition);
    EXPECT_EQ(uint32_t(call.r8), c.flags);
    EXPECT_EQ(uint32_t(call.r9), 0u);
    Call(addr::kFileSlotClose, {id});
  }
}

TEST_F(FileSlotsTest, FailedOpensLeaveTheSlotFreeAndCreateNothing) {
  EXPECT_EQ(Open("game:/data/missing", true), 0u);
  EXPECT_EQ(Open("game:/data/missing", false), 0u);
  EXPECT_FALSE(std::filesystem::exists(HostPath("data/missing"))) << "opening for writing never creates";
  EXPECT_EQ(Open("game:/../outside", true), 0u);
  EXPECT_EQ(Open("data/a.bin", true), 0u) << "a path without the game: device";
  // A first open would take slot 1, so its clear in-use byte shows that none of the four failed
  // opens kept it. The open of old.sav below then gets id 1.
  EXPECT_EQ(rex::Load8(base(), Slot(1) + file_slot::kInUse), 0u);

  WriteFile("data/old.sav", "previous contents");
  EXPECT_EQ(Open("game:/data/old.sav", false), 1u);
  // Nothing was written and the slot is still open, so the cut happens in the open itself.
  EXPECT_EQ(ReadHostFile("data/old.sav"), "") << "an existing file opened for writing is cut to length 0";
}

TEST_F(FileSlotsTest, IdsThatNameNoSlot) {
  WriteFile("data/a.bin", "abc");
  ASSERT_EQ(Open("game:/data/a.bin"), 1u);
  const uint32_t out = Alloc(4);
  const uint32_t buffer = Alloc(16);
  // Just below the first id, just past the last, and the largest 32-bit value.
  for (uint32_t id : {0u, 9u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(id);
    // The answer for such an id is not kReading, so a caller that polls until its read is no
    // longer in flight stops at once.
    EXPECT_EQ(Poll(id), file_slot::kComplete);
    Call(addr::kFileSlotReadAsync, {id, 0, 3, buffer});
    EXPECT_EQ(Result(), 0u);
    Call(addr::kFileSlotRead, {id, 3, buffer});
    EXPECT_EQ(Result(), 0u);
    Call(addr::kFileSlotSeek, {id, 0, 0});
    EXPECT_EQ(Result(), 0u);
    Call(addr::kFileSlotGetInfo, {id, 0});
    EXPECT_EQ(Result(), 0u);
    // A value other than 0 goes in first, so the 0 read back shows that a failing size call still
    // writes its output.
    rex::Store32(base(), out, 0xDEADu);
    Call(addr::kFileSlotGetSize, {id, out});
    EXPECT_EQ(Result(), 0u);
    EXPECT_EQ(rex::Load32(base(), out), 0u);
    Call(addr::kFileSlotClose, {id});
  }
  EXPECT_EQ(SlotState(1), file_slot::kOpen) << "slot 1 is untouched";
}

TEST_F(FileSlotsTest, SeeksMoveThePositionOrFailWithoutTouchingIt) {
  WriteFile("data/a.bin", Pattern(1000));
  const uint32_t id = Open("game:/data/a.bin");
  ASSERT_EQ(id, 1u);
  // The cases share one slot and run in order, each starting where the last one left the position.
  // From 150, -200 would land at -50 and is refused; -10 from the end of 1000 bytes gives 990; 5
  // past the end gives 1005, which is allowed. Method 3 is refused, and -1005 from 1005 lands
  // exactly on 0.
  struct Case {
    int64_t distance;
    uint32_t method;
    uint32_t result;
    uint64_t position;
  } cases[] = {
      {100, 0, 1, 100}, {50, 1, 1, 150},   {-200, 1, 0, 150}, {-10, 2, 1, 990},
      {5, 2, 1, 1005},  {0, 3, 0, 1005},   {-1, 0, 0, 1005},  {-1005, 1, 1, 0},
  };
  for (const Case& c : cases) {
    // The cast keeps the sign in 64 bits: -200 is passed as 0xFFFFFFFFFFFFFF38.
    Call(addr::kFileSlotSeek, {id, uint64_t(c.distance), c.method});
    EXPECT_EQ(Result(), c.result) << c.distance << " from " << c.method;
    EXPECT_EQ(SlotPosition(id), c.position) << c.distance << " from " << c.method;
  }
}

TEST_F(FileSlotsTest, SizesAndInformation) {
  constexpr uint64_t kLarge = (5ull << 30) + 12345;  // past 4 GiB: a sparse file
  struct Case {
    const char* name;
    uint64_t size;
    bool read_only;
  } cases[] = {{"empty", 0, false}, {"one", 1, false}, {"sector", 2048, true}, {"large", kLarge, false}};
  const uint32_t record = Alloc(file_info::kSize), size_out = Alloc(4);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string relative = std::string("data/") + c.name;
    WriteFile(relative, "");
    // Sets the length without writing the contents, so the 5 GiB case needs no 5 GiB of data.
    std::filesystem::resize_file(HostPath(relative), c.size);
    if (c.read_only) std::filesystem::permissions(HostPath(relative), std::filesystem::perms::owner_write,
                                                  std::filesystem::perm_options::remove);
    const uint32_t id = Open("game:/" + relative);
    ASSERT_NE(id, 0u);
    // The by-path record below gets the same filler, so bytes that neither call writes are equal
    // when the two records are compared whole.
    rex::FillGuest(base(), record, 0xEE, file_info::kSize);
    Call(addr::kFileSlotGetInfo, {id, record});
    EXPECT_EQ(Result(), 1u);
    EXPECT_EQ(rex::Load64(base(), record + file_info::kFileSize), c.size);
    EXPECT_EQ(rex::Load32(base(), record + file_info::kAttributes), c.read_only ? guest::files::kAttributeReadOnly : guest::files::kAttributeNormal);
    Call(addr::kFileSlotGetSize, {id, size_out});
    EXPECT_EQ(Result(), 1u);
    // For the large file, 5368721465 bytes, the 32-bit size is 1073754169; the full size comes
    // only from the information record.
    EXPECT_EQ(rex::Load32(base(), size_out), uint32_t(c.size)) << "only the low 32 bits";
    Call(addr::kFileSlotGetInfo, {id, 0});
    EXPECT_EQ(Result(), 1u) << "a null record is filled with nothing";

    // The same record by path, with the file closed.
    Call(addr::kFileSlotClose, {id});
    const uint32_t by_path = Alloc(file_info::kSize);
    rex::FillGuest(base(), by_path, 0xEE, file_info::kSize);  // the padding after the attributes stays as it was
    Call(addr::kFileQueryInfo, {Text("game:/" + relative), by_path});
    EXPECT_EQ(Result(), 1u);
    EXPECT_EQ(GuestBytes(by_path, file_info::kSize), GuestBytes(record, file_info::kSize));
  }
}

TEST_F(FileSlotsTest, FileTimesAreThePlatformsCountsSince1601) {
  WriteFile("data/t.bin", "t");
  // Python's stat of the same host file gives the expected times. Nanoseconds are divided down to
  // 100 ns units and moved from a 1970 start to a 1601 start: one second after 1970 becomes
  // 116444736010000000.
  const auto oracle = game::support::testing::RunPython(
      "import os,sys\ns=os.stat(sys.stdin.read())\n"
      "print(s.st_mtime_ns//100+116444736000000000, s.st_atime_ns//100+116444736000000000)\n",
      HostPath("data/t.bin").string());
  ASSERT_TRUE(oracle.ok);
  const uint32_t record = Alloc(file_info::kSize);
  Call(addr::kFileQueryInfo, {Text("game:/data/t.bin"), record});
  ASSERT_EQ(Result(), 1u);
  // The platform's file time is a pair of words, low first.
  auto time_at = [&](uint32_t at) {
    // Words 5 and 1, in that order, make 1 << 32 | 5 = 4294967301.
    return uint64_t(rex::Load32(base(), record + at + 4)) << 32 | rex::Load32(base(), record + at);
  };
  EXPECT_EQ(std::to_string(time_at(file_info::kLastWriteTime)) + " " + std::to_string(time_at(file_info::kLastAccessTime)) + "\n",
            oracle.out);
}

TEST_F(FileSlotsTest, QueryInfoTellsWhetherAFileExists) {
  WriteFile("data/here.bin", "12345");
  Call(addr::kFileQueryInfo, {Text("game:/data/here.bin"), 0});
  EXPECT_EQ(Result(), 1u) << "a null record";
  Call(addr::kFileQueryInfo, {Text("game:/data/gone.bin"), Alloc(file_info::kSize)});
  EXPECT_EQ(Result(), 0u);
  // here.bin would match this pattern, so the 0 is not for want of a matching file.
  Call(addr::kFileQueryInfo, {Text("game:/data/*.bin"), 0});
  EXPECT_EQ(Result(), 0u) << "patterns are not searched";
}

TEST_F(FileSlotsTest, WholeFileReadAdvancesThePositionByWhatWasRead) {
  const std::string content = Pattern(5000);
  WriteFile("data/a.bin", content);
  const uint32_t id = Open("game:/data/a.bin", true, true);
  // The 6144 bytes asked for are three whole 2048-byte blocks, more than the 5000 in the file. The
  // read is cut short, and the position ends at 5000, not 6144.
  const uint32_t buffer = Alloc(3 * 2048);
  rex::FillGuest(base(), buffer, 0xCC, 3 * 2048);
  Call(addr::kFileSlotReadAsync, {id, 0, 3 * 2048, buffer});
  ASSERT_EQ(Result(), 1u);
  EXPECT_EQ(WaitAndPoll(id), file_slot::kComplete);
  EXPECT_EQ(SlotPosition(id), 5000u);
  EXPECT_EQ(GuestBytes(buffer, 5000), content);
  EXPECT_EQ(rex::Load8(base(), buffer + 5000), 0xCCu) << "nothing past what the file holds";
}

TEST_F(FileSlotsTest, AReadAtTheEndCompletesAtItsOffset) {
  WriteFile("data/a.bin", Pattern(100));
  const uint32_t id = Open("game:/data/a.bin");
  const uint32_t buffer = Alloc(2048);
  Call(addr::kFileSlotReadAsync, {id, 100, 2048, buffer});
  EXPECT_EQ(Result(), 1u);
  // Checked before any poll: the call that starts the read has already set the slot to complete.
  // No bytes were read, so the position is the offset itself, 100.
  EXPECT_EQ(SlotState(id), file_slot::kComplete);
  EXPECT_EQ(SlotPosition(id), 100u);
  EXPECT_EQ(Poll(id), file_slot::kComplete);

  // The blocking read has no such case: an end of file at its start is a failure.
  Call(addr::kFileSlotSeek, {id, 0, 2});
  Call(addr::kFileSlotRead, {id, 16, buffer});
  EXPECT_EQ(Result(), 0u);
}

TEST_F(FileSlotsTest, BlockingReadReadsAtThePositionAndWaits) {
  const std::string content = Pattern(3000);
  WriteFile("data/a.bin", content);
  const uint32_t id = Open("game:/data/a.bin");
  // The fake records the blocking read's sleeps, so the test can check below that there was
  // exactly one, with argument 1.
  auto& sleep = FakeAt(guest::kSleepMs);
  const uint32_t buffer = Alloc(2048);
  Call(addr::kFileSlotSeek, {id, 1000, 0});
  Call(addr::kFileSlotRead, {id, 2048, buffer});
  EXPECT_EQ(Result(), 1u);
  // From 1000, only 2000 of the 2048 bytes exist. The short read still counts as success and moves
  // the position to 3000.
  EXPECT_EQ(GuestBytes(buffer, 2000), content.substr(1000));
  EXPECT_EQ(SlotPosition(id), 3000u);
  EXPECT_EQ(SlotState(id), file_slot::kComplete);
  ASSERT_EQ(sleep.count(), 1u);
  EXPECT_EQ(uint32_t(sleep.calls()[0].r3), 1u);
}

TEST_F(FileSlotsTest, StartUpGivesEachSlotItsIdAndEventAndStartsTheWorker) {
  for (uint32_t id = 1; id <= file_slot::kCount; ++id) {
    EXPECT_EQ(rex::Load32(base(), Slot(id) + file_slot::kId), id);
    const uint32_t event = rex::Load32(base(), Slot(id) + file_slot::kEvent);
    // One set must satisfy one wait only: the first wait takes the signal and returns 0, the
    // second finds none. Both have a timeout of 0, so neither blocks the test.
    Call(guest::kSetEventObject, {event});
    EXPECT_EQ(Result(), 1u) << "slot " << id << " has an event";
    Call(guest::kWaitForObject, {event, 0});
    EXPECT_EQ(Result(), 0u);
    Call(guest::kWaitForObject, {event, 0});
    EXPECT_EQ(Result(), 258u) << "an event that resets itself";
  }
  EXPECT_EQ(guest::files::CacheElementCount(), 16u) << "64 KiB of 4 KiB elements";
  EXPECT_TRUE(guest::files::WorkerRunning());
}

TEST_F(FileSlotsTest, ShutdownStopsTheWorkerAndClosesEventsAndFilesStillOpen) {
  WriteFile("data/a.bin", "a");
  WriteFile("data/b.bin", "b");
  ASSERT_EQ(Open("game:/data/a.bin"), 1u);
  ASSERT_EQ(Open("game:/data/b.bin"), 2u);
  // Both values are taken before the shutdown, which clears the slot's handle to 0; the old ones
  // are needed afterwards to show that the objects themselves are closed. Using slot 2 shows that
  // the shutdown goes beyond the first open slot.
  const uint32_t file = SlotHandle(2), event = rex::Load32(base(), Slot(2) + file_slot::kEvent);
  Call(addr::kFileSlotsShutdown);
  EXPECT_FALSE(guest::files::WorkerRunning());
  Call(guest::kSetEventObject, {event});
  EXPECT_EQ(Result(), 0u) << "the event is closed";
  for (uint32_t id : {1u, 2u}) {
    EXPECT_EQ(rex::Load8(base(), Slot(id) + file_slot::kInUse), 0u);
    EXPECT_EQ(SlotHandle(id), 0u);
  }
  Call(guest::kCloseObjectHandle, {file});
  EXPECT_EQ(Result(), 0u) << "the file was closed already";
}

}  // namespace
}  // namespace game::resources
