// Data handles end to end over the platform file device and a temporary game data folder: in the
// per-frame service mode and with the library threads running the service pass, the bytes read equal
// the file with zeroed tails; reads continue at the position; the pool's limit, a close during a
// read and a name that does not open; and the checks of a read's arguments.
#include <cstdlib>

#include "data_handle_fixture.h"

namespace game::audio_a_core::testing {
namespace {

using rex::Load32;

// Holds the read body that two tests share, one for each way of running the service pass, so both
// must give the same bytes. An ASSERT that fails inside the body leaves just the body: the caller
// still stops the threads.
class DataHandleTest : public DataHandleFixture {
 protected:
  // A 5,000-byte file read whole: 3 sectors, the last one's tail zeroed.
  void ReadWholeFile(PPCContext& c) {
    WriteFile("data.bin", Pattern(5000));
    const uint32_t h = Guest(c, addr::kSndAOpenHandle, {Text("game:\\data.bin"), 0});
    ASSERT_NE(h, 0u);
    EXPECT_EQ(GuestS(c, addr::kSndAGetFileSize, {h}), 5000);
    // Sectors round up: (5000 + 2047) / 2048 gives 3, so the buffer needs 6,144 bytes, 1,144 more
    // than the file holds.
    EXPECT_EQ(GuestS(c, addr::kSndAGetSectorCount, {h}), 3);
    const uint32_t buffer = Alloc(3 * 2048);
    // The 0xEE fill makes the tail check mean something: zeros found there later must have been
    // written by the read.
    rex::FillGuest(base(), buffer, 0xEE, 3 * 2048);
    // The result is the number of sectors the read will cover, not a sign that it has ended. The
    // buffer may be looked at only after WaitRead returns.
    EXPECT_EQ(GuestS(c, addr::kSndAStartRead, {h, 3, buffer}), 3);
    EXPECT_EQ(WaitRead(c, h), data_handle::kComplete);
    EXPECT_TRUE(SameAsFile(buffer, 5000, "data.bin"));
    EXPECT_EQ(Bytes(buffer + 5000, 3 * 2048 - 5000), std::string(3 * 2048 - 5000, '\0'));
    Guest(c, addr::kSndACloseHandle, {h});
    EXPECT_EQ(rex::Load8(base(), h + data_handle::kInUse), 0u);
  }
};

TEST_F(DataHandleTest, ReadsAWholeFileWithTheServiceOnTheCallersThread) {
  Drive([this](PPCContext& c) {
    // The handles' step in group 4, as the library's start registers it: SndAServe runs it here.
    Guest(c, addr::kSndARegisterStep, {4, addr::kSndAServicePass, 0, 0});
    // A failed ASSERT returns from the lambda alone, so Drive still reaches its closing sleep and
    // the test ends instead of hanging.
    ASSERT_EQ(Guest(c, addr::kSndAStartThreads, {uint32_t(thread_mode::kNoThreads), 0}), 1u);
    ReadWholeFile(c);
    Guest(c, addr::kSndAStopThreads);
  });
  EXPECT_TRUE(TakeSink().empty());
}

// WaitRead's polls run the pass here as well, so the library threads and the polling thread both
// serve the same handle.
TEST_F(DataHandleTest, ReadsAWholeFileWithTheLibraryThreadsRunningThePass) {
  Drive([this](PPCContext& c) {
    // The handles' step in group 4, as the library's start registers it.
    Guest(c, addr::kSndARegisterStep, {4, addr::kSndAServicePass, 0, 0});
    ASSERT_EQ(Guest(c, addr::kSndAStartThreads, {2, 0}), 1u);
    ReadWholeFile(c);
    Guest(c, addr::kSndAStopThreads);
  });
  EXPECT_TRUE(TakeSink().empty());
}

// Starts no library threads and registers no step, so the polls in WaitRead are what carry each
// read to its end. Of the 3 sectors, the first read takes 2 (4,096 bytes) and the second gets the
// last one, with the remaining 904 bytes.
TEST_F(DataHandleTest, ReadsContinueAtThePositionAndEndWithNothing) {
  Drive([this](PPCContext& c) {
    WriteFile("data.bin", Pattern(5000));
    const uint32_t h = Guest(c, addr::kSndAOpenHandle, {Text("game:\\data.bin"), 0});
    ASSERT_NE(h, 0u);
    ASSERT_EQ(GuestS(c, addr::kSndAGetSectorCount, {h}), 3);
    const uint32_t first = Alloc(2 * 2048), second = Alloc(2 * 2048);
    EXPECT_EQ(GuestS(c, addr::kSndAStartRead, {h, 2, first}), 2);
    // The refused start must not move the position. If it did, the next read would not begin at
    // byte 4,096 and the joined bytes below would differ from the file.
    EXPECT_EQ(GuestS(c, addr::kSndAStartRead, {h, 2, first}), 0) << "a read is running";
    EXPECT_EQ(WaitRead(c, h), data_handle::kComplete);
    EXPECT_EQ(GuestS(c, addr::kSndAStartRead, {h, 2, second}), 1) << "only the sector left";
    EXPECT_EQ(WaitRead(c, h), data_handle::kComplete);
    EXPECT_EQ(Bytes(first, 4096) + Bytes(second, 904), Pattern(5000));
    // At the end of the file a start gives 0 sectors, not an error, and the state stays complete.
    EXPECT_EQ(GuestS(c, addr::kSndAStartRead, {h, 2, second}), 0);
    EXPECT_EQ(GuestS(c, addr::kSndAGetHandleState, {h}), data_handle::kComplete);
    EXPECT_EQ(GuestS(c, addr::kSndAStartRead, {h, 0, second}), 0) << "nothing asked: complete at once";
    Guest(c, addr::kSndACloseHandle, {h});
  });
  EXPECT_EQ(Load32(base(), addr::kRings + stream_handle::kOpen), 0u) << "every read's ring was closed";
}

TEST_F(DataHandleTest, FilesOfTwoGibibytesOrMoreHaveNoByteSizeButTheirSectorCount) {
  struct Case {
    uint64_t bytes;
    int32_t size, sectors;
  } cases[] = {{0x7FFFFFFF, 0x7FFFFFFF, 0x100000}, {0x80000000, -1, 0x100000}, {0x100000800, -1, 0x200001}};
  Drive([&](PPCContext& c) {
    for (const Case& k : cases) {
      SCOPED_TRACE(k.bytes);
      // The comma operator creates or empties the file first, because resize_file needs an
      // existing one. Growing it by size avoids writing gigabytes of content.
      std::filesystem::resize_file((WriteFile("sparse.bin", ""), game_ / "sparse.bin"), k.bytes);
      const uint32_t h = Guest(c, addr::kSndAOpenHandle, {Text("game:\\sparse.bin"), 0});
      ASSERT_NE(h, 0u);
      EXPECT_EQ(GuestS(c, addr::kSndAGetFileSize, {h}), k.size);
      EXPECT_EQ(GuestS(c, addr::kSndAGetSectorCount, {h}), k.sectors);
      Guest(c, addr::kSndACloseHandle, {h});
    }
  });
  EXPECT_TRUE(TakeSink().empty());
}

TEST_F(DataHandleTest, ReadArgumentsAreCheckedBeforeAnything) {
  Drive([this](PPCContext& c) {
    WriteFile("data.bin", Pattern(100));
    const uint32_t h = Guest(c, addr::kSndAOpenHandle, {Text("game:\\data.bin"), 0});
    ASSERT_NE(h, 0u);
    const uint32_t buffer = Alloc(4096);
    // The counter is sampled first, so that only the starts made below are measured.
    const uint16_t reads_before = rex::Load16(base(), addr::kHandleTraceCounters + 2 * handle_trace::kStartRead);
    struct Case {
      uint32_t handle;
      int32_t sectors;
      uint32_t buffer;
    } cases[] = {{h, 1, buffer + 2}, {0, 1, buffer}, {h, -1, buffer}, {h, 0x100000, buffer}, {h, 1, 0}};
    for (const Case& k : cases) {
      EXPECT_EQ(GuestS(c, addr::kSndAStartRead, {k.handle, uint32_t(k.sectors), k.buffer}), -3);
    }
    EXPECT_EQ(rex::Load16(base(), addr::kHandleTraceCounters + 2 * handle_trace::kStartRead), reads_before + 4)
        << "the misaligned buffer is refused before the trace";
    EXPECT_EQ(GuestS(c, addr::kSndAGetHandleState, {0}), -3);
    EXPECT_EQ(GuestS(c, addr::kSndAGetSectorCount, {0}), -3);
    EXPECT_EQ(GuestS(c, addr::kSndAGetFileSize, {0}), -3);
    // Closing handle 0 gives no result to compare; the call just has to return.
    Guest(c, addr::kSndACloseHandle, {0});
    Guest(c, addr::kSndACloseHandle, {h});
  });
  // Nine calls had a bad argument: five reads, three queries and one close. Eight reports are
  // expected, so the count is not one for each call.
  EXPECT_EQ(TakeSink().size(), 8u);
}

TEST_F(DataHandleTest, SixteenHandlesAtOnceAndNoMore) {
  Drive([this](PPCContext& c) {
    WriteFile("data.bin", Pattern(10));
    std::vector<uint32_t> handles;
    for (uint32_t i = 0; i < data_handle::kCount; ++i) handles.push_back(Guest(c, addr::kSndAOpenHandle, {Text("game:\\data.bin"), 0}));
    for (const uint32_t h : handles) EXPECT_NE(h, 0u);
    EXPECT_EQ(Guest(c, addr::kSndAOpenHandle, {Text("game:\\data.bin"), 0}), 0u);
    // Exactly one report also shows that the sixteen opens before it raised none.
    EXPECT_EQ(TakeSink(), std::vector{TextAt(StreamReportText(StreamReport::kNoFreeHandle))});
    Guest(c, addr::kSndACloseHandle, {handles[5]});
    // The record just closed is the only free one, so the new handle must have the same address.
    // The handles stay open until TearDown destroys them.
    EXPECT_EQ(Guest(c, addr::kSndAOpenHandle, {Text("game:\\data.bin"), 0}), handles[5]);
  });
}

TEST_F(DataHandleTest, ClosingDuringAReadFreesTheHandleItsSourceAndItsRing) {
  Drive([this](PPCContext& c) {
    WriteFile("big.bin", Pattern(1 << 20));
    const uint32_t h = Guest(c, addr::kSndAOpenHandle, {Text("game:\\big.bin"), 0});
    ASSERT_NE(h, 0u);
    // The source's address is saved before the close, so the check below does not depend on what
    // the closed record still holds.
    const uint32_t source = Load32(base(), h + data_handle::kSource);
    const uint32_t buffer = Alloc(1 << 20);
    // 1 << 20 bytes are 512 whole sectors. No poll follows the start, so the close meets a read
    // that has not been seen to end.
    ASSERT_EQ(GuestS(c, addr::kSndAStartRead, {h, 512, buffer}), 512);
    Guest(c, addr::kSndACloseHandle, {h});
    // There is no poll after the close either: the close itself must have freed all three records
    // by the time it returns.
    EXPECT_EQ(rex::Load8(base(), h + data_handle::kInUse), 0u);
    EXPECT_EQ(rex::Load8(base(), source + source::kInUse), 0u);
    EXPECT_EQ(Load32(base(), addr::kRings + stream_handle::kOpen), 0u);
  });
  EXPECT_TRUE(TakeSink().empty());
}

// Covers two failures, a name with no file behind it and a null name. The handle and source
// records are checked between them, so they show what the first failure left behind.
TEST_F(DataHandleTest, ANameThatDoesNotOpenGivesNothingAndLeavesTheRecordFree) {
  Drive([this](PPCContext& c) {
    EXPECT_EQ(Guest(c, addr::kSndAOpenHandle, {Text("game:\\missing.bin"), 0}), 0u);
    EXPECT_EQ(rex::Load8(base(), addr::kHandles + data_handle::kInUse), 0u);
    EXPECT_EQ(rex::Load8(base(), addr::kSources + 64 * source::kBytes + source::kInUse), 0u);
    EXPECT_EQ(Guest(c, addr::kSndAOpenHandle, {0, 0}), 0u);
  });
  const std::vector<std::string> sink = TakeSink();
  // This has to be an ASSERT, since back() on an empty vector is undefined. The count is a lower
  // bound and the file name is searched for in each report; only the last report is compared
  // exactly, because the null name was tried last.
  ASSERT_GE(sink.size(), 2u);
  bool named = false;
  for (const std::string& s : sink) named = named || s.find("game:\\missing.bin") != std::string::npos;
  EXPECT_TRUE(named);
  EXPECT_EQ(sink.back(), TextAt(StreamReportText(StreamReport::kOpenNameNull)));
}

}  // namespace
}  // namespace game::audio_a_core::testing
