// Stream sources on a recording file device: the open and the size, requests issued and completed
// into a ring, stops during a request, the end callback, a full sink, reads that return nothing, the
// cancelled request's moved bytes, and the pool's two ranges.
#include "game/audio_a_platform/file_records.h"
#include "streams_test.h"

namespace game::audio_a_core::testing {
namespace {

using rex::Load32;

constexpr uint32_t kDevice = 0x8FFF2000u;  // the recording device's functions, 4 apart by slot
constexpr uint32_t kDescriptor = 0x8FFF2100u;
constexpr uint32_t kEndCallback = 0x8FFF2104u;

class SourceTest : public StreamsTest {
 protected:
  struct Read {
    int32_t sectors;
    uint32_t buffer;
    int32_t at;  // the sector the file was at
  };

  void SetUp() override {
    StreamsTest::SetUp();
    const uint32_t table = Alloc(audio_a_platform::device::kSlots * 4);
    FakeAt(kDevice + 4 * audio_a_platform::device::kClose);
    for (uint32_t slot : {audio_a_platform::device::kOpen, audio_a_platform::device::kClose, audio_a_platform::device::kSeek, audio_a_platform::device::kTell, audio_a_platform::device::kRead, audio_a_platform::device::kStatus, audio_a_platform::device::kControl}) {
      rex::Store32(base(), audio_a_platform::device::Slot(table, slot), kDevice + 4 * slot);
    }
    FakeAt(kDescriptor).Returns(table);
    FakeAt(kDevice + 4 * audio_a_platform::device::kOpen).Does([](PPCContext& c, uint8_t* b) {
      c.r3 = rex::LoadString(b, uint32_t(c.r3)) == "song" ? 0x51 : 0;
    });
    FakeAt(kDevice + 4 * audio_a_platform::device::kSeek).Does([this](PPCContext& c, uint8_t*) {
      const int32_t sector = int32_t(uint32_t(c.r4));
      at_ = uint32_t(c.r5) == 2 ? int32_t((size_ + 2047) / 2048) + sector : sector;
      c.r3 = uint32_t(at_);
    });
    FakeAt(kDevice + 4 * audio_a_platform::device::kTell).Does([this](PPCContext& c, uint8_t*) { c.r3 = uint32_t(tell_ >= 0 ? tell_ : at_); });
    FakeAt(kDevice + 4 * audio_a_platform::device::kRead).Does([this](PPCContext& c, uint8_t* b) {
      const int32_t sectors = int32_t(uint32_t(c.r4));
      const uint32_t buffer = uint32_t(c.r5);
      reads_.push_back({sectors, buffer, at_});
      if (read_result_ >= 0) {
        c.r3 = uint32_t(read_result_);
        return;
      }
      for (int32_t i = 0; i < sectors; ++i) rex::FillGuest(b, buffer + uint32_t(i) * 2048, uint8_t(at_ + i + 1), 2048);
      at_ += sectors;
      status_ = complete_ ? 1 : 2;
      c.r3 = uint32_t(sectors);
    });
    FakeAt(kDevice + 4 * audio_a_platform::device::kStatus).Does([this](PPCContext& c, uint8_t*) { c.r3 = uint32_t(status_); });
    control_ = &FakeAt(kDevice + 4 * audio_a_platform::device::kControl).Does([this](PPCContext& c, uint8_t*) {
      switch (uint32_t(c.r4)) {
        case audio_a_platform::control::kOpenDone: c.r3 = 1; break;
        case audio_a_platform::control::kSizeHigh: c.r3 = uint32_t(uint64_t(size_) >> 32); break;
        case audio_a_platform::control::kSizeLow2: c.r3 = uint32_t(size_); break;
        case audio_a_platform::control::kTransferredHigh: c.r3 = 0; break;
        case audio_a_platform::control::kTransferredLow: c.r3 = moved_; break;
        case audio_a_platform::control::kRetry: c.r3 = 1; break;
        default: c.r3 = 0xFFFFFFFFu;
      }
    });
    Run(ap::kSndAFileTablesInit);
    Run(ap::kSndAFileModuleStart);
    Run(ap::kSndAFileAddDevice, {Text("FAKE"), kDescriptor});
    ring_buffer_ = Alloc(16 * 2048);
  }
  void TearDown() override {
    Run(ap::kSndAFileModuleStop);
    Run(ap::kSndAFileTablesFinish);
    StreamsTest::TearDown();
  }

  // A source over a ring of `sectors` sectors, its file "FAKE:song" opened and sized.
  uint32_t OpenSource(int32_t sectors, uint32_t flags = 0) {
    ring_ = Run(addr::kSndARingOpen, {ring_buffer_, uint32_t(sectors * 2048), 0});
    const uint32_t s = Run(addr::kSndASourceCreate, {ring_, 0});
    Run(addr::kSndASourceSetFile, {s, Text("FAKE:song"), flags, 0, uint64_t(source::kSizeUnknown)});
    Pass();
    EXPECT_EQ(Run(addr::kSndASourceIsSettled, {s}), 1u);
    return s;
  }
  void Start(uint32_t s, int32_t count = source::kNoLimit) {
    Run(addr::kSndASourceSetEndLocked, {s, uint32_t(-1)});
    Run(addr::kSndASourceSetPositionLocked, {s, 0});
    Run(addr::kSndASourceStartCount, {s, uint32_t(count)});
  }
  void Pass() { Run(addr::kSndAServicePass); }
  int32_t State(uint32_t s) { return RunS(addr::kSndASourceGetStateLocked, {s}); }
  uint32_t Code(uint32_t code) {
    uint32_t n = 0;
    for (const auto& call : control_->calls()) n += uint32_t(call.r4) == code;
    return n;
  }

  int64_t size_ = 5000;
  int32_t status_ = 0, at_ = 0, read_result_ = -1, tell_ = -1;
  uint32_t moved_ = 0;
  bool complete_ = true;
  std::vector<Read> reads_;
  rex::testing::Fake* control_ = nullptr;
  uint32_t ring_buffer_ = 0, ring_ = 0, source_ = 0;
};

TEST_F(SourceTest, ReadsTheThreeSectorsOfAFileAskedForTenAndStops) {
  const uint32_t s = OpenSource(10);
  EXPECT_EQ(int64_t(rex::CallGuest(ctx, base(), addr::kSndASourceGetByteSize, {s})), 5000);
  EXPECT_EQ(Run(addr::kSndASourceGetSectorCount, {s}), 3u);
  Start(s, 10);
  Pass();
  ASSERT_EQ(reads_.size(), 1u);
  EXPECT_EQ(reads_[0].sectors, 3);
  EXPECT_EQ(reads_[0].buffer, ring_buffer_);
  EXPECT_EQ(reads_[0].at, 0);
  for (int i = 0; i < 3; ++i) Pass();
  EXPECT_EQ(State(s), source::kFinished);
  EXPECT_EQ(Run(addr::kSndASourceGetPositionLocked, {s}), 3u);
  EXPECT_EQ(Query(ring_, 1), 3 * 2048);
  EXPECT_EQ(Query(ring_, 0), 7 * 2048);
  EXPECT_EQ(reads_.size(), 1u) << "a finished source asks the device for nothing more";
  Run(addr::kSndASourceDestroy, {s});
  EXPECT_EQ(Load32(base(), s), 0u);
  EXPECT_TRUE(TakeSink().empty());
}

TEST_F(SourceTest, TheEndCallbackRunsOnceOnTheCompletionThatReachesTheEnd) {
  auto& end = FakeAt(kEndCallback);
  const uint32_t s = OpenSource(10);
  Run(addr::kSndASourceSetEndCallback, {s, kEndCallback, 0xABC});
  Run(addr::kSndASourceSetMaxSectors, {s, 1});
  Start(s);
  for (int i = 0; i < 8; ++i) Pass();
  EXPECT_EQ(reads_.size(), 3u);
  EXPECT_EQ(State(s), source::kFinished);
  ASSERT_EQ(end.count(), 1u);
  EXPECT_EQ(uint32_t(end.calls()[0].r3), 0xABCu);
  Run(addr::kSndASourceDestroy, {s});
}

// A loop's rewind: the callback moves the source back, and it reads on from there, also when the
// end it reached was its file's end, or an end set below what it had already read.
TEST_F(SourceTest, AnEndCallbackThatMovesTheSourceBackKeepsItReading) {
  auto& end = FakeAt(kEndCallback);
  // The first call moves the source back to `back`; the second one lifts the end to the file's end.
  uint32_t back = 1, calls = 0;
  end.Does([&](PPCContext& c, uint8_t*) {
    if (calls++ == 0) {
      rex::CallGuest(c, base(), addr::kSndASourceSetPositionLocked, {source_, back});
    } else {
      rex::CallGuest(c, base(), addr::kSndASourceSetEndLocked, {source_, uint32_t(-1)});
    }
  });
  source_ = OpenSource(10);
  Run(addr::kSndASourceSetEndCallback, {source_, kEndCallback, 0});
  Run(addr::kSndASourceSetMaxSectors, {source_, 1});
  Start(source_);  // the end is the file's end, sector 3
  for (int i = 0; i < 12; ++i) Pass();
  EXPECT_EQ(calls, 2u);
  std::vector<int32_t> at;
  for (const Read& r : reads_) at.push_back(r.at);
  EXPECT_EQ(at, (std::vector<int32_t>{0, 1, 2, 1, 2}));
  EXPECT_EQ(State(source_), source::kFinished);
  Run(addr::kSndASourceDestroy, {source_});

  // Two sectors or more of ten read, then the end lowered to sector 1: the next step calls back.
  reads_.clear();
  calls = 0, back = 0, size_ = 10 * 2048;
  source_ = OpenSource(10);
  Run(addr::kSndASourceSetMaxSectors, {source_, 1});
  Start(source_);
  for (int i = 0; i < 12 && RunS(addr::kSndASourceGetPositionLocked, {source_}) < 2; ++i) Pass();
  ASSERT_GE(RunS(addr::kSndASourceGetPositionLocked, {source_}), 2);
  const size_t before = reads_.size();
  Run(addr::kSndASourceSetEndLocked, {source_, 1});
  Run(addr::kSndASourceSetEndCallback, {source_, kEndCallback, 0});
  for (int i = 0; i < 30; ++i) Pass();
  EXPECT_EQ(calls, 2u);
  // A request under way when the end was lowered still lands; then sector 0 and on, until the
  // ring (nobody drains it) is full.
  at.clear();
  for (size_t i = before; i < reads_.size(); ++i) at.push_back(reads_[i].at);
  if (!at.empty() && at[0] != 0) at.erase(at.begin());
  ASSERT_GE(at.size(), 3u);
  for (size_t i = 0; i < at.size(); ++i) EXPECT_EQ(at[i], int32_t(i));
  EXPECT_EQ(State(source_), source::kRunning);
  Run(addr::kSndASourceDestroy, {source_});
}

TEST_F(SourceTest, AStopDuringARequestWaitsForItsEnd) {
  for (const bool start_between : {false, true}) {
    SCOPED_TRACE(start_between);
    reads_.clear();
    complete_ = true;
    status_ = 0;
    const uint32_t s = OpenSource(10);
    complete_ = false;
    Start(s);
    Pass();
    ASSERT_EQ(reads_.size(), 1u);
    const uint32_t cancels = Code(audio_a_platform::control::kCancel);
    Run(addr::kSndASourceStop, {s});
    EXPECT_EQ(Code(audio_a_platform::control::kCancel), cancels + 1);
    if (start_between) {
      Run(addr::kSndASourceStart, {s});
      Pass();
      EXPECT_EQ(State(s), source::kRunning) << "the stop completed, and the start keeps the source running";
    } else {
      Pass();
      EXPECT_EQ(State(s), source::kRunning) << "the request is still out";
      status_ = 1;
      Pass();
      EXPECT_EQ(State(s), source::kIdle);
    }
    status_ = 1;
    Run(addr::kSndASourceDestroy, {s});
    Run(addr::kSndARingClose, {ring_});
  }
}

TEST_F(SourceTest, ARequestCancelledByAStopCommitsOnlyWhatMoved) {
  const uint32_t s = OpenSource(10);
  complete_ = false;
  Start(s);
  Pass();
  ASSERT_EQ(reads_.size(), 1u);
  Run(addr::kSndASourceStop, {s});
  status_ = 3;  // the device reports the cancelled transfer as failed, one sector of three moved
  moved_ = 2048;
  Pass();
  EXPECT_EQ(State(s), source::kIdle) << "a cancel asked for is not a failure";
  EXPECT_EQ(Query(ring_, 1), 2048);
  EXPECT_EQ(Query(ring_, 0), 9 * 2048);
  EXPECT_EQ(Run(addr::kSndASourceGetPositionLocked, {s}), 1u);
  EXPECT_EQ(Code(audio_a_platform::control::kRetry), 0u);
  Run(addr::kSndASourceDestroy, {s});
}

TEST_F(SourceTest, AFullSinkOrAReadOfNothingLeavesTheSourceRunning) {
  const uint32_t s = OpenSource(4);
  const auto all = Take(ring_, 0, 4 * 2048);
  Commit(ring_, 1, all.first, all.second);
  Start(s);
  Pass();
  EXPECT_TRUE(reads_.empty()) << "the sink holds its threshold";
  EXPECT_EQ(State(s), source::kRunning);

  const auto data = Take(ring_, 1, 4 * 2048);
  Commit(ring_, 0, data.first, data.second);
  read_result_ = 0;
  status_ = 2;
  Pass();
  Pass();
  EXPECT_GE(reads_.size(), 2u) << "each step tries again";
  EXPECT_EQ(State(s), source::kRunning);
  EXPECT_EQ(Query(ring_, 0), 4 * 2048) << "the region went back";
  EXPECT_EQ(Code(audio_a_platform::control::kRetry), 0u);

  status_ = 3;  // a read of nothing that the status calls failed fails the source
  Pass();
  EXPECT_EQ(State(s), source::kFailed);
  EXPECT_GE(Code(audio_a_platform::control::kRetry), 1u);
  Run(addr::kSndASourceDestroy, {s});
}

TEST_F(SourceTest, SizesFromTheEndPositionStayPositivePastTwoGibibytes) {
  tell_ = 0x100000;
  const uint32_t s = OpenSource(4, 1);
  EXPECT_EQ(int64_t(rex::CallGuest(ctx, base(), addr::kSndASourceGetByteSize, {s})), int64_t(0x80000000));
  EXPECT_EQ(Run(addr::kSndASourceGetSectorCount, {s}), 0x100000u);
  Run(addr::kSndASourceDestroy, {s});
}

TEST_F(SourceTest, AFileNoDeviceOpensFailsTheSourceWithItsName) {
  const uint32_t s = Run(addr::kSndASourceCreate, {0, 0});
  Run(addr::kSndASourceSetFile, {s, Text("FAKE:missing"), 0, 0, uint64_t(source::kSizeUnknown)});
  Pass();
  EXPECT_EQ(State(s), source::kFailed);
  EXPECT_EQ(Run(addr::kSndASourceIsOpenOrOpening, {s}), 0u);
  const std::vector<std::string> sink = TakeSink();
  ASSERT_FALSE(sink.empty());
  EXPECT_NE(sink.back().find("FAKE:missing"), std::string::npos) << sink.back();
  Run(addr::kSndASourceDestroy, {s});
}

TEST_F(SourceTest, EachSizeClassTakesItsOwnRangeOfThePool) {
  std::vector<uint32_t> large;
  for (int i = 0; i < 16; ++i) large.push_back(Run(addr::kSndASourceCreate, {0, 256}));
  EXPECT_EQ(large.front(), addr::kSources + 64 * source::kBytes);
  EXPECT_EQ(Run(addr::kSndASourceCreate, {0, 300}), 0u) << "the small range does not lend its records";
  const uint32_t small = Run(addr::kSndASourceCreate, {0, 255});
  EXPECT_EQ(small, addr::kSources);
  EXPECT_EQ(rex::Load8(base(), small + source::kFromFirstRange), 1u);
  Run(addr::kSndASourceDestroy, {large[3]});
  EXPECT_EQ(Run(addr::kSndASourceCreate, {0, 256}), large[3]);
}

}  // namespace
}  // namespace game::audio_a_core::testing
