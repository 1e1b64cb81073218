// Overlapped reads that the platform's I/O thread serves, held at a gate in that thread so a test
// sees them in flight: polling while pending and after completion, a read that fails, and closing a
// slot or stopping the worker while a read is in flight. No test sleeps; each waits on a signal.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "game/resources/addresses.h"
#include "game/resources/loading_records.h"
#include "guest/files.h"
#include "guest/imports.h"
#include "game/resources/testing/loading_test.h"
#include "rex/guest_access.h"

namespace game::resources {
namespace {

namespace gf = guest::files;
namespace fs = file_slot;
using testing::LoadingTest;
using testing::ReadGate;

class AsyncReadsTest : public LoadingTest {
 protected:
  // Every read waits at the gate; a thread about to wait for reads opens it when `open_on_wait`.
  void HoldReads(bool open_on_wait) {
    gf::IoHooks hooks;
    hooks.before_read = [this](const gf::ReadJob&) { return gate_.Hold(); };
    if (open_on_wait) {
      hooks.waiting_for_reads = [this] {
        waited_ = true;
        gate_.Open();
      };
    }
    gf::SetIoHooks(hooks);
  }
  uint32_t RequestStatus(uint32_t id) {
    return rex::Load32(base(), Slot(id) + fs::kRequest + gf::overlapped::kStatus);
  }
  // A file of the content in the game data folder, opened for reading in a slot.
  uint32_t OpenFile(const std::string& name, const std::string& content) {
    WriteFile("data/" + name, content);
    return Open("game:/data/" + name);
  }
  uint32_t StartRead(uint32_t id, uint64_t offset, uint32_t count, uint32_t buffer) {
    Call(addr::kFileSlotReadAsync, {id, offset, count, buffer});
    return uint32_t(Result());
  }

  ReadGate gate_;
  std::atomic<bool> waited_{false};
};

TEST_F(AsyncReadsTest, AReadStaysPendingUntilTheIoThreadCompletesIt) {
  const std::string content = Pattern(4096);
  const uint32_t id = OpenFile("a.bin", content);
  HoldReads(false);
  const uint32_t buffer = Alloc(2048);
  ASSERT_EQ(StartRead(id, 1024, 2048, buffer), 1u);
  EXPECT_EQ(SlotState(id), fs::kReading);
  EXPECT_EQ(SlotPosition(id), 1024u) << "the position is the read's offset while it runs";
  gate_.WaitHeld(1);
  EXPECT_EQ(Poll(id), fs::kReading);
  EXPECT_EQ(RequestStatus(id), gf::kStatusPending);
  EXPECT_EQ(SlotPosition(id), 1024u);

  gate_.Open();
  EXPECT_EQ(WaitAndPoll(id), fs::kComplete);
  EXPECT_EQ(SlotPosition(id), 3072u);
  EXPECT_EQ(GuestBytes(buffer, 2048), content.substr(1024, 2048));
  EXPECT_EQ(Poll(id), fs::kComplete) << "a finished read is not looked at again";
  EXPECT_EQ(SlotPosition(id), 3072u);
}

TEST_F(AsyncReadsTest, AReadThatFailsLeavesTheSlotFailed) {
  const uint32_t id = OpenFile("a.bin", Pattern(4096));
  HoldReads(false);
  gate_.FailWith(gf::kErrorCrc);
  gate_.Open();
  const uint32_t buffer = Alloc(2048);
  ASSERT_EQ(StartRead(id, 0, 2048, buffer), 1u);
  EXPECT_EQ(WaitAndPoll(id), fs::kFailed);
  EXPECT_EQ(Poll(id), fs::kFailed) << "polled again, it stays failed";
  EXPECT_EQ(SlotPosition(id), 0u);

  // The blocking read reports the same failure.
  FakeAt(guest::kSleepMs);
  Call(addr::kFileSlotRead, {id, 2048, buffer});
  EXPECT_EQ(Result(), 0u);
  EXPECT_EQ(SlotState(id), fs::kFailed);
}

TEST_F(AsyncReadsTest, TheBlockingReadReturnsOnceItsReadIsDone) {
  const std::string content = Pattern(2048);
  const uint32_t id = OpenFile("a.bin", content);
  HoldReads(true);
  FakeAt(guest::kSleepMs);
  const uint32_t buffer = Alloc(2048);
  Call(addr::kFileSlotRead, {id, 2048, buffer});
  EXPECT_EQ(Result(), 1u);
  EXPECT_TRUE(waited_);
  EXPECT_EQ(GuestBytes(buffer, 2048), content);
  EXPECT_EQ(SlotPosition(id), 2048u);
}

TEST_F(AsyncReadsTest, ClosingASlotWaitsForItsReadInFlight) {
  const std::string content = Pattern(8192);
  const uint32_t id = OpenFile("a.bin", content);
  HoldReads(true);
  const uint32_t buffer = Alloc(8192);
  ASSERT_EQ(StartRead(id, 0, 8192, buffer), 1u);
  gate_.WaitHeld(1);
  Call(addr::kFileSlotClose, {id});
  // Once the close returns the read has landed: its owner may free the buffer now.
  EXPECT_TRUE(waited_) << "the close did not wait for the read";
  EXPECT_EQ(RequestStatus(id), gf::kStatusSuccess);
  EXPECT_EQ(GuestBytes(buffer, 8192), content);
  EXPECT_EQ(SlotState(id), fs::kClosed);
  gate_.Open();
}

// A thread that would block until a queued read is done does that read itself instead of waiting for
// the I/O thread to get to it: here the I/O thread is held on another read the whole time.
TEST_F(AsyncReadsTest, AWaitDoesAQueuedReadItselfWhileTheIoThreadIsBusy) {
  const std::string a = Pattern(3000), b = Pattern(5000).substr(1000);
  const uint32_t first = OpenFile("a.bin", a), second = OpenFile("b.bin", b);
  const std::thread::id test_thread = std::this_thread::get_id();
  gf::IoHooks hooks;
  hooks.before_read = [&](const gf::ReadJob&) { return std::this_thread::get_id() == test_thread ? 0u : gate_.Hold(); };
  gf::SetIoHooks(hooks);
  const uint32_t buffer_a = Alloc(4096), buffer_b = Alloc(4096);
  ASSERT_EQ(StartRead(first, 0, 4096, buffer_a), 1u);
  gate_.WaitHeld(1);
  ASSERT_EQ(StartRead(second, 0, 4096, buffer_b), 1u);
  EXPECT_EQ(WaitAndPoll(second), fs::kComplete);
  EXPECT_EQ(GuestBytes(buffer_b, 4000), b);
  EXPECT_EQ(SlotPosition(second), 4000u);
  EXPECT_EQ(Poll(first), fs::kReading) << "the held read is still the I/O thread's";

  // The blocking read's wait does the same.
  const std::string c = Pattern(700);
  const uint32_t third = OpenFile("c.bin", c);
  FakeAt(guest::kSleepMs);
  Call(addr::kFileSlotRead, {third, 700, buffer_b});
  EXPECT_EQ(Result(), 1u);
  EXPECT_EQ(GuestBytes(buffer_b, 700), c);
  EXPECT_EQ(Poll(first), fs::kReading);

  gate_.Open();
  EXPECT_EQ(WaitAndPoll(first), fs::kComplete);
  EXPECT_EQ(GuestBytes(buffer_a, 3000), a);
}

TEST_F(AsyncReadsTest, StoppingTheWorkerFinishesEveryQueuedRead) {
  const std::string a = Pattern(3000), b = Pattern(5000).substr(1000);
  const uint32_t first = OpenFile("a.bin", a), second = OpenFile("b.bin", b);
  HoldReads(true);
  const uint32_t buffer_a = Alloc(4096), buffer_b = Alloc(4096);
  ASSERT_EQ(StartRead(first, 0, 4096, buffer_a), 1u);
  ASSERT_EQ(StartRead(second, 0, 4096, buffer_b), 1u);
  gate_.WaitHeld(1);  // the first is held, the second queued behind it
  Call(guest::kPlatformWorkerStop);
  EXPECT_TRUE(waited_);
  EXPECT_FALSE(gf::WorkerRunning());
  EXPECT_EQ(RequestStatus(first), gf::kStatusSuccess);
  EXPECT_EQ(RequestStatus(second), gf::kStatusSuccess);
  EXPECT_EQ(GuestBytes(buffer_a, 3000), a);
  EXPECT_EQ(GuestBytes(buffer_b, 4000), b);
  EXPECT_EQ(Poll(first), fs::kComplete);
  EXPECT_EQ(Poll(second), fs::kComplete);
  EXPECT_EQ(SlotPosition(second), 4000u);

  // A read after the stop starts the thread again.
  ASSERT_EQ(StartRead(first, 0, 100, buffer_a), 1u);
  EXPECT_EQ(WaitAndPoll(first), fs::kComplete);
  EXPECT_TRUE(gf::WorkerRunning());
}

}  // namespace
}  // namespace game::resources
