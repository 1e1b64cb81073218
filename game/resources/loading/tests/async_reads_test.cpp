// Overlapped reads that the platform's I/O thread serves, held at a gate in that thread so a test
// sees them in flight: polling while pending and after completion, a read that fails, and closing a
// slot or stopping the worker while a read is in flight. No test sleeps; each waits on a signal.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "game/resources/addresses.h"
#include "game/resources/loading_records.h"
#include "guest/files.h"
#include "guest/imports.h"
#include "game/resources/testing/loading_test.h"
#include "rex/guest_access.h"

namespace game::resources {
namespace {

using testing::LoadingTest;
using testing::ReadGate;

class AsyncReadsTest : public LoadingTest {
 protected:
  // Every read waits at the gate; a thread about to wait for reads opens it when `open_on_wait`.
  void HoldReads(bool open_on_wait) {
    guest::files::IoHooks hooks;
    hooks.before_read = [this](const guest::files::ReadJob&) { return gate_.Hold(); };
    if (open_on_wait) {
      hooks.waiting_for_reads = [this] {
        waited_ = true;
        gate_.Open();
      };
    }
    guest::files::SetIoHooks(hooks);
  }
  uint32_t RequestStatus(uint32_t id) {
    return rex::Load32(base(), Slot(id) + file_slot::kRequest + guest::files::overlapped::kStatus);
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

  // Polls the slot, without waiting on anything, until its read is no longer in flight.
  int32_t PollUntilDone(uint32_t id) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int32_t state;
    while ((state = Poll(id)) == file_slot::kReading && std::chrono::steady_clock::now() < give_up) std::this_thread::yield();
    return state;
  }
  // Yields until the I/O thread sleeps for want of reads; false if it never does.
  static bool UntilWorkerAsleep() {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!guest::files::WorkerAsleep()) {
      if (std::chrono::steady_clock::now() >= give_up) return false;
      std::this_thread::yield();
    }
    return true;
  }

  ReadGate gate_;
  std::atomic<bool> waited_{false};
};

// What one read ended with, and what its hook saw.
struct ReadOutcome {
  int32_t state;
  uint64_t position;
  uint32_t status, transferred;
  std::string bytes;
  std::vector<guest::files::ReadJob> hooked;
  bool hooked_on_caller;
};

TEST_F(AsyncReadsTest, AReadStaysPendingUntilTheIoThreadCompletesIt) {
  const std::string content = Pattern(4096);
  const uint32_t id = OpenFile("a.bin", content);
  HoldReads(false);
  const uint32_t buffer = Alloc(2048);
  ASSERT_EQ(StartRead(id, 1024, 2048, buffer), 1u);
  EXPECT_EQ(SlotState(id), file_slot::kReading);
  EXPECT_EQ(SlotPosition(id), 1024u) << "the position is the read's offset while it runs";
  gate_.WaitHeld(1);
  EXPECT_EQ(Poll(id), file_slot::kReading);
  EXPECT_EQ(RequestStatus(id), guest::files::kStatusPending);
  EXPECT_EQ(SlotPosition(id), 1024u);

  gate_.Open();
  EXPECT_EQ(WaitAndPoll(id), file_slot::kComplete);
  EXPECT_EQ(SlotPosition(id), 3072u);
  EXPECT_EQ(GuestBytes(buffer, 2048), content.substr(1024, 2048));
  EXPECT_EQ(Poll(id), file_slot::kComplete) << "a finished read is not looked at again";
  EXPECT_EQ(SlotPosition(id), 3072u);
}

TEST_F(AsyncReadsTest, AReadThatFailsLeavesTheSlotFailed) {
  const uint32_t id = OpenFile("a.bin", Pattern(4096));
  HoldReads(false);
  gate_.FailWith(guest::files::kErrorCrc);
  gate_.Open();
  const uint32_t buffer = Alloc(2048);
  ASSERT_EQ(StartRead(id, 0, 2048, buffer), 1u);
  EXPECT_EQ(WaitAndPoll(id), file_slot::kFailed);
  EXPECT_EQ(Poll(id), file_slot::kFailed) << "polled again, it stays failed";
  EXPECT_EQ(SlotPosition(id), 0u);

  // The blocking read reports the same failure.
  FakeAt(guest::kSleepMs);
  Call(addr::kFileSlotRead, {id, 2048, buffer});
  EXPECT_EQ(Result(), 0u);
  EXPECT_EQ(SlotState(id), file_slot::kFailed);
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
  EXPECT_EQ(RequestStatus(id), guest::files::kStatusSuccess);
  EXPECT_EQ(GuestBytes(buffer, 8192), content);
  EXPECT_EQ(SlotState(id), file_slot::kClosed);
  gate_.Open();
}

// A thread that would block until a queued read is done does that read itself instead of waiting for
// the I/O thread to get to it: here the I/O thread is held on another read the whole time.
TEST_F(AsyncReadsTest, AWaitDoesAQueuedReadItselfWhileTheIoThreadIsBusy) {
  const std::string a = Pattern(3000), b = Pattern(5000).substr(1000);
  const uint32_t first = OpenFile("a.bin", a), second = OpenFile("b.bin", b);
  const std::thread::id test_thread = std::this_thread::get_id();
  guest::files::IoHooks hooks;
  hooks.before_read = [&](const guest::files::ReadJob&) { return std::this_thread::get_id() == test_thread ? 0u : gate_.Hold(); };
  guest::files::SetIoHooks(hooks);
  const uint32_t buffer_a = Alloc(4096), buffer_b = Alloc(4096);
  ASSERT_EQ(StartRead(first, 0, 4096, buffer_a), 1u);
  gate_.WaitHeld(1);
  ASSERT_EQ(StartRead(second, 0, 4096, buffer_b), 1u);
  EXPECT_EQ(WaitAndPoll(second), file_slot::kComplete);
  EXPECT_EQ(GuestBytes(buffer_b, 4000), b);
  EXPECT_EQ(SlotPosition(second), 4000u);
  EXPECT_EQ(Poll(first), file_slot::kReading) << "the held read is still the I/O thread's";

  // The blocking read's wait does the same.
  const std::string c = Pattern(700);
  const uint32_t third = OpenFile("c.bin", c);
  FakeAt(guest::kSleepMs);
  Call(addr::kFileSlotRead, {third, 700, buffer_b});
  EXPECT_EQ(Result(), 1u);
  EXPECT_EQ(GuestBytes(buffer_b, 700), c);
  EXPECT_EQ(Poll(first), file_slot::kReading);

  gate_.Open();
  EXPECT_EQ(WaitAndPoll(first), file_slot::kComplete);
  EXPECT_EQ(GuestBytes(buffer_a, 3000), a);
}

// The same read ends alike whether the I/O thread does it for a caller that only polls or a waiting
// caller does it itself (while the I/O thread is held on another read): the same hook call, state,
// position, request words and bytes, for a whole read, one cut short by the end of the file and
// one the hook fails.
TEST_F(AsyncReadsTest, AReadEndsAlikeWhoeverDoesIt) {
  const std::string content = Pattern(3000);
  const uint32_t id = OpenFile("a.bin", content), blocker = OpenFile("b.bin", Pattern(100));
  const uint32_t buffer = Alloc(4096), blocker_buffer = Alloc(128);
  struct Case {
    uint64_t offset;
    uint32_t count, error;
  };
  for (const Case& c : {Case{1000, 1000, 0}, Case{2048, 2048, 0}, Case{0, 512, guest::files::kErrorCrc}}) {
    SCOPED_TRACE(::testing::Message() << "offset " << c.offset << " count " << c.count << " error " << c.error);
    auto run = [&](bool waiter) {
      const std::thread::id caller = std::this_thread::get_id();
      std::mutex m;
      ReadOutcome out{};
      ReadGate blocker_gate;
      guest::files::IoHooks hooks;
      hooks.before_read = [&](const guest::files::ReadJob& job) -> uint32_t {
        if (job.buffer == blocker_buffer) return blocker_gate.Hold();
        std::lock_guard lock(m);
        out.hooked.push_back(job);
        out.hooked_on_caller = std::this_thread::get_id() == caller;
        return c.error;
      };
      guest::files::SetIoHooks(hooks);
      rex::FillGuest(base(), buffer, 0xEE, 4096);
      if (waiter) {
        EXPECT_EQ(StartRead(blocker, 0, 100, blocker_buffer), 1u);
        blocker_gate.WaitHeld(1);
      }
      EXPECT_EQ(StartRead(id, c.offset, c.count, buffer), 1u);
      out.state = waiter ? WaitAndPoll(id) : PollUntilDone(id);
      out.position = SlotPosition(id);
      out.status = RequestStatus(id);
      out.transferred = rex::Load32(base(), Slot(id) + file_slot::kRequest + guest::files::overlapped::kTransferred);
      out.bytes = GuestBytes(buffer, 4096);
      if (waiter) {
        blocker_gate.Open();
        EXPECT_EQ(WaitAndPoll(blocker), file_slot::kComplete);
      }
      guest::files::SetIoHooks({});
      return out;
    };
    const ReadOutcome polled = run(false), waited = run(true);
    EXPECT_FALSE(polled.hooked_on_caller) << "a read nobody waits for is the I/O thread's";
    EXPECT_TRUE(waited.hooked_on_caller) << "the waiting caller did its read itself";
    ASSERT_EQ(polled.hooked.size(), 1u);
    ASSERT_EQ(waited.hooked.size(), 1u);
    for (const ReadOutcome* o : {&polled, &waited}) {
      EXPECT_EQ(o->hooked[0].buffer, buffer);
      EXPECT_EQ(o->hooked[0].count, c.count);
      EXPECT_EQ(o->hooked[0].offset, c.offset);
    }
    EXPECT_EQ(waited.state, polled.state);
    EXPECT_EQ(waited.position, polled.position);
    EXPECT_EQ(waited.status, polled.status);
    EXPECT_EQ(waited.transferred, polled.transferred);
    EXPECT_EQ(waited.bytes, polled.bytes);
    if (c.error == 0) {
      const uint32_t n = uint32_t(std::min<uint64_t>(c.count, content.size() - c.offset));
      EXPECT_EQ(polled.state, file_slot::kComplete);
      EXPECT_EQ(polled.transferred, n);
      EXPECT_EQ(polled.position, c.offset + n);
      EXPECT_EQ(polled.bytes.substr(0, n), content.substr(c.offset, n));
      EXPECT_EQ(polled.bytes.substr(n), std::string(4096 - n, char(0xEE))) << "nothing lands past what was read";
    } else {
      EXPECT_EQ(polled.state, file_slot::kFailed);
      EXPECT_EQ(polled.status, guest::files::kStatusDeviceDataError);
    }
  }
}

// A wait on the request whose read the I/O thread is doing watches for its end a while, then blocks
// (telling the waiting hook) and returns the I/O thread's result.
TEST_F(AsyncReadsTest, AWaitOnTheReadTheIoThreadHoldsReturnsItsResult) {
  const std::string content = Pattern(6000);
  const uint32_t id = OpenFile("a.bin", content);
  HoldReads(true);
  const uint32_t buffer = Alloc(4096), count = Alloc(4);
  ASSERT_EQ(StartRead(id, 1000, 4096, buffer), 1u);
  gate_.WaitHeld(1);
  Call(guest::kOverlappedGetResult, {SlotHandle(id), Slot(id) + file_slot::kRequest, count, 1});
  EXPECT_EQ(Result(), 1u);
  EXPECT_TRUE(waited_) << "the wait did not block after watching";
  EXPECT_EQ(rex::Load32(base(), count), 4096u);
  EXPECT_EQ(GuestBytes(buffer, 4096), content.substr(1000, 4096));
  EXPECT_EQ(Poll(id), file_slot::kComplete);
  EXPECT_EQ(SlotPosition(id), 5096u);
}

// The I/O thread sleeps once it has seen no read for a while; the next read queued wakes it, also
// when that read's waiter does it itself, so a later read nobody waits for is still served. Right
// after a read the thread waited for, the I/O thread stays ready without being woken by that
// thread's next read: the read it then does not wait for is still served (odd rounds), as it is
// when the I/O thread was asleep (even rounds).
TEST_F(AsyncReadsTest, ReadsNobodyWaitsForAreServedAfterTheWaitersDidTheirOwn) {
  const std::string content = Pattern(3000);
  const uint32_t id = OpenFile("a.bin", content);
  const uint32_t buffer = Alloc(4096);
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(UntilWorkerAsleep());
    ASSERT_EQ(StartRead(id, 0, 2000, buffer), 1u);
    ASSERT_EQ(WaitAndPoll(id), file_slot::kComplete);
    if (round % 2 == 0) {
      ASSERT_TRUE(UntilWorkerAsleep());
    }
    rex::FillGuest(base(), buffer, 0, 4096);
    ASSERT_EQ(StartRead(id, 100, 2000, buffer), 1u);
    ASSERT_EQ(PollUntilDone(id), file_slot::kComplete);
    EXPECT_EQ(GuestBytes(buffer, 2000), content.substr(100, 2000));
  }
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
  EXPECT_FALSE(guest::files::WorkerRunning());
  EXPECT_EQ(RequestStatus(first), guest::files::kStatusSuccess);
  EXPECT_EQ(RequestStatus(second), guest::files::kStatusSuccess);
  EXPECT_EQ(GuestBytes(buffer_a, 3000), a);
  EXPECT_EQ(GuestBytes(buffer_b, 4000), b);
  EXPECT_EQ(Poll(first), file_slot::kComplete);
  EXPECT_EQ(Poll(second), file_slot::kComplete);
  EXPECT_EQ(SlotPosition(second), 4000u);

  // A read after the stop starts the thread again.
  ASSERT_EQ(StartRead(first, 0, 100, buffer_a), 1u);
  EXPECT_EQ(WaitAndPoll(first), file_slot::kComplete);
  EXPECT_TRUE(guest::files::WorkerRunning());
}

}  // namespace
}  // namespace game::resources
