// The pump's open, buffer and poll steps over scripted neighbours: loads that can never progress
// fail after the bound instead of holding the queue, the options archive is asked and sized by one
// key, a full slot table is waited out, and audio data sizes that would wrap the buffer are read
// failures.
#include "game/resources/testing/resource_manager_test.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "game/audio_a_core/addresses.h"
#include "game/shell/addresses.h"
#include "guest/imports.h"

namespace game::resources::testing {
namespace {

// Puts the pump between faked neighbours (clock, options archive, audio calls, heap) and checks
// what a load does when one of them never answers. Time is the central device: the faked tick
// count moves only when a test adds to now_ms_ or sets tick_per_read_, so the 30000 ms bound can
// be approached to the millisecond. Tests that call Pump by hand keep the clock still, while tests
// that spin in Wait let it run so that a stalled load ends. Neighbours are mostly changed after
// Start, because Start does its own lookup of the file.
constexpr uint32_t kBoundMs = 30000;

class ResourcePumpTest : public ResourceManagerTest {
 protected:
  void SetUp() override {
    ResourceManagerTest::SetUp();
    // Gives the current time first and then advances it, so with the default step of 0 repeated
    // reads agree.
    FakeAt(guest::kReadTickCount).Does([this](PPCContext& c, uint8_t*) {
      c.r3 = now_ms_;
      now_ms_ += tick_per_read_;
    });
  }
  // An options archive holding the given files, asked by name.
  void UseOptionsArchive(std::map<std::string, std::string> files) {
    // The three fakes below look into this member when they are called, so clearing options_ later
    // empties the archive without installing them again.
    options_ = std::move(files);
    FakeAt(shell::addr::kOptionsArchiveLoadFile).Does([this](PPCContext& c, uint8_t* b) {
      c.r3 = options_.count(rex::LoadString(b, uint32_t(c.r3)));
    });
    FakeAt(shell::addr::kOptionsArchiveFileSize).Does([this](PPCContext& c, uint8_t* b) {
      const auto it = options_.find(rex::LoadString(b, uint32_t(c.r3)));
      c.r3 = it == options_.end() ? 0 : it->second.size();
    });
    FakeAt(shell::addr::kOptionsArchiveReadFile).Does([this](PPCContext& c, uint8_t* b) {
      const auto it = options_.find(rex::LoadString(b, uint32_t(c.r3)));
      // r5 is the room in the caller's buffer. A file larger than that is refused whole, never cut
      // short.
      if (it == options_.end() || it->second.size() > c.r5 || copy_refused_) {
        c.r3 = 0;
        return;
      }
      rex::CopyToGuest(b, uint32_t(c.r4), it->second.data(), it->second.size());
      c.r3 = 1;
    });
  }
  // Each test here that sets kModeAudio also clears this byte, so that the load goes through the
  // audio calls.
  void EndStartupPhase() { rex::Store8(base(), manager_ + resource_manager::kStartupPhase, 0); }
  bool Asks(uint32_t query, uint32_t h) {
    Call(query, {h});
    return Result() != 0;
  }

  uint32_t now_ms_ = 1000;
  // Milliseconds added per clock read. With 1000 the bound is passed after about 30 reads, which
  // ends a Wait that would otherwise spin for ever.
  uint32_t tick_per_read_ = 0;
  std::map<std::string, std::string> options_;
  bool copy_refused_ = false;
};

TEST_F(ResourcePumpTest, LoadThatCannotProgressFailsAfterTheBound) {
  // One way of getting stuck: arrange blocks the neighbour, stuck_in is the state the handle must
  // stay in, and step is the word the log line uses for it.
  struct Case {
    const char* what;
    int32_t stuck_in;
    const char* step;
    std::function<void(uint32_t h)> arrange;
  };
  const Case cases[] = {
      {"options file that will not copy", resource_handle::kReading, "read",
       [this](uint32_t) {
         // The archive appears only after Start has found the file on the disc, so the handle
         // keeps its game: path, which the log line below names.
         UseOptionsArchive({{"data/stuck.bin", "options data"}});
         copy_refused_ = true;
       }},
      {"audio data handle that never opens", resource_handle::kQueuedFile, "open",
       [this](uint32_t h) {
         rex::Store32(base(), h + resource_handle::kMode, resource_handle::kModeAudio);
         EndStartupPhase();
         FakeAt(ac::kSndAPollHandle).Returns(0);
       }},
      {"audio read that never completes", resource_handle::kReading, "read",
       [this](uint32_t h) {
         rex::Store32(base(), h + resource_handle::kMode, resource_handle::kModeAudio);
         EndStartupPhase();
         // A nonzero poll result counts as an open handle, so this case gets past the step that
         // stops the case above.
         FakeAt(ac::kSndAPollHandle).Returns(0x51);
         FakeAt(ac::kSndAGetFileSize).Returns(100);
         FakeAt(ac::kSndAGetSectorCount).Returns(1);
         // The same answer on each call keeps the read pending for good.
         FakeAt(ac::kSndAGetHandleState).Returns(1);
       }},
      {"buffer never granted", resource_handle::kOpened, "buffer",
       [this](uint32_t) {
         // Refuses only the default heap, which the data buffer is asked from; the name copies
         // were already made by Start.
         refuse_if_ = [](int32_t heap, uint32_t) { return heap == resource_handle::kDefaultHeap; };
       }},
      {"every file slot taken", resource_handle::kQueuedFile, "open",
       [this](uint32_t) {
         for (uint32_t i = 0; i < file_slot::kCount; ++i) Open("game:\\data/other.bin");
       }},
  };
  WriteFile("data/stuck.bin", "disc data");
  WriteFile("data/other.bin", "other");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t blocks = LiveBlocks();
    const uint32_t h = NewHandle();
    ASSERT_EQ(Start(h, "data/stuck.bin"), 1u);
    c.arrange(h);
    // The clock stands still over both steps, so they bring the load to its stuck state without
    // using up any of the bound.
    Pump();
    Pump();
    ASSERT_EQ(State(h), c.stuck_in);
    // 29999 ms after the last progress the load must still be waiting; the 1 ms added below makes
    // it exactly 30000, which is enough to fail it.
    now_ms_ += kBoundMs - 1;
    Pump();
    EXPECT_EQ(State(h), c.stuck_in) << "not before the bound";
    now_ms_ += 1;
    Pump();
    ASSERT_EQ(State(h), resource_handle::kFailed);
    EXPECT_TRUE(Asks(addr::kResourceHasFailed, h));
    EXPECT_EQ(Get(h, resource_handle::kAudioHandle), 0u);
    EXPECT_EQ(Get(h, resource_handle::kFileSlot), 0u);
    EXPECT_FALSE(Fatal()) << "not a read failure";
    EXPECT_TRUE(Logged(std::string("resource: ") + c.step +
                       " made no progress for game:\\data/stuck.bin; the load fails"));
    // The queue moves on once the neighbour comes back.
    refuse_if_ = nullptr;
    options_.clear();
    copy_refused_ = false;
    // Slot ids start at 1, as 0 in a handle means no slot. Only slots in use are closed, so this
    // loop suits the cases that took none.
    for (uint32_t id = 1; id <= file_slot::kCount; ++id) {
      if (rex::Load8(base(), Slot(id) + file_slot::kInUse) != 0) Call(addr::kFileSlotClose, {id});
    }
    // Loaded before the failed handle is released, to show that a failure does not hold up the
    // queue.
    const uint32_t other = NewHandle();
    ASSERT_EQ(Start(other, "data/other.bin"), 1u);
    Wait(other);
    EXPECT_EQ(Loaded(other), "other");
    Call(addr::kResourceRelease, {other});
    Call(addr::kResourceRelease, {h});
    EXPECT_EQ(State(h), resource_handle::kEmpty);
    EXPECT_EQ(LiveBlocks(), blocks);
    // Two cases expect the "read" line and two the "open" line, so an old log could satisfy a
    // later case.
    ClearLog();
  }
}

TEST_F(ResourcePumpTest, StalledAudioReadClosesItsHandleAndWaitReturns) {
  WriteFile("data/stuck.bin", "x");
  auto& close = FakeAt(ac::kSndACloseHandle);
  FakeAt(ac::kSndAPollHandle).Returns(0x51);
  FakeAt(ac::kSndAGetFileSize).Returns(100);
  FakeAt(ac::kSndAGetSectorCount).Returns(1);
  FakeAt(ac::kSndAGetHandleState).Returns(1);
  EndStartupPhase();
  const uint32_t h = NewHandle();
  ASSERT_EQ(Start(h, "data/stuck.bin"), 1u);
  // Set after Start and before the first step, so the open already takes the audio path.
  rex::Store32(base(), h + resource_handle::kMode, resource_handle::kModeAudio);
  tick_per_read_ = 1000;  // the clock moves while the wait spins
  Wait(h);
  EXPECT_EQ(State(h), resource_handle::kFailed);
  ASSERT_EQ(close.count(), 1u);
  EXPECT_EQ(close.calls()[0].r3, 0x51u);
  EXPECT_NE(Get(h, resource_handle::kData), 0u) << "the buffer stays the handle's until it is released";
  // The buffer is still held, but a failed load must not hand it out as data.
  Call(addr::kResourceGetData, {h});
  EXPECT_EQ(Result(), 0u);
}

TEST_F(ResourcePumpTest, ProgressRestartsTheBound) {
  WriteFile("data/a.bin", "abc");
  const uint32_t h = NewHandle();
  ASSERT_EQ(Start(h, "data/a.bin"), 1u);
  refuse_if_ = [](int32_t heap, uint32_t) { return heap == resource_handle::kDefaultHeap; };
  Pump();
  Pump();
  // Leaves the load 1 ms short of failing. The buffer granted on the next step counts as progress
  // and starts the bound afresh.
  now_ms_ += kBoundMs - 1;
  refuse_if_ = nullptr;
  Pump();  // the buffer is granted: reading
  ASSERT_EQ(State(h), resource_handle::kReading);
  WaitForRead(h);
  // By now 59999 ms have passed since the first step, with no failure.
  now_ms_ += kBoundMs;
  Pump();
  EXPECT_EQ(State(h), resource_handle::kLoaded) << "a file slot's read ends on its own";
}

TEST_F(ResourcePumpTest, OptionsArchiveFileIsFoundSizedAndCopiedByItsName) {
  // The Q form is in the options archive too, with other contents: its path must not size the load.
  tick_per_read_ = 1000;  // a load that stalls ends the wait instead of hanging the test
  const std::string content = Pattern(5000);
  // 5000 bytes against 1: sizing the load by its path instead of its name would give a one-byte
  // result.
  UseOptionsArchive({{"hd_x.bin", content}, {"high/hd_x.bin", "q"}});
  const uint32_t h = NewHandle();
  ASSERT_EQ(Start(h, "hd_x.bin"), 1u);
  // A path found in the options archive carries no game: prefix, unlike one found on the disc.
  EXPECT_EQ(NameAt(h, resource_handle::kPath), "high/hd_x.bin");
  Wait(h);
  ASSERT_EQ(State(h), resource_handle::kLoaded);
  EXPECT_EQ(Loaded(h), content);
  EXPECT_EQ(Get(h, resource_handle::kFileSlot), 0u) << "no file opened on the disc";
}

TEST_F(ResourcePumpTest, FullSlotTableIsWaitedOutNotADiscError) {
  WriteFile("data/a.bin", "abc");
  for (uint32_t i = 0; i < file_slot::kCount; ++i) ASSERT_NE(Open("game:\\data/a.bin"), 0u);
  const uint32_t h = NewHandle();
  ASSERT_EQ(Start(h, "data/a.bin"), 1u);
  Pump();
  Pump();
  EXPECT_EQ(State(h), resource_handle::kQueuedFile);
  EXPECT_FALSE(Fatal());
  // Any one free slot is enough. The two steps above passed on a still clock, so the load is well
  // within its bound.
  Call(addr::kFileSlotClose, {3});
  tick_per_read_ = 1000;
  Wait(h);
  EXPECT_EQ(Loaded(h), "abc");
  EXPECT_EQ(disc_error_->count(), 0u);
}

TEST_F(ResourcePumpTest, AudioSizeThatWouldWrapTheBufferIsAReadFailure) {
  WriteFile("data/a.bin", "x");
  // All three leave 32 bits when 2047 is added to round them up to 2048. 0xFFFFF801 is the
  // smallest such size: 0xFFFFF801 + 0x7FF = 0x100000000, which wraps to 0.
  for (uint32_t size : {0xFFFFFFFFu, 0xFFFFFFFDu, 0xFFFFF801u}) {
    SCOPED_TRACE(size);
    // The previous round left the manager fatal, and a fatal manager moves no load, so each size
    // needs a new one.
    RenewManager();
    EndStartupPhase();
    const size_t blocks = LiveBlocks();
    FakeAt(ac::kSndAPollHandle).Returns(0x51);
    FakeAt(ac::kSndAGetFileSize).Returns(size);
    auto& read = FakeAt(ac::kSndAStartRead);
    const uint32_t h = NewHandle();
    ASSERT_EQ(Start(h, "data/a.bin"), 1u);
    rex::Store32(base(), h + resource_handle::kMode, resource_handle::kModeAudio);
    Wait(h);
    EXPECT_TRUE(Fatal());
    EXPECT_TRUE(Logged("resource: size failed for game:\\data/a.bin"));
    // The size has to be refused before a read starts, since a wrapped buffer would be far smaller
    // than the data.
    EXPECT_EQ(read.count(), 0u);
    EXPECT_EQ(Get(h, resource_handle::kData), 0u);
    Call(addr::kResourceRelease, {h});
    EXPECT_EQ(LiveBlocks(), blocks);
    ClearLog();
  }
}

}  // namespace
}  // namespace game::resources::testing
