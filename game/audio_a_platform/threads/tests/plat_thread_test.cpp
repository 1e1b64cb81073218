// Platform worker threads on real guest threads, driven by explicit signals: requests that wait at a
// gate, the record's own lock held by the test, and a sleep that returns once the worker has begun
// or ended.
#include <atomic>
#include <mutex>
#include <thread>

#include "guest/imports.h"
#include "guest/kernel.h"
#include "guest/threads.h"
#include "platform_test.h"
#include "rex/atomic_word.h"
#include "rex/testing/gate.h"

namespace game::audio_a_platform::testing {
namespace {

using rex::Load32;

// Each test creates a worker record in guest memory, posts requests to it and reads back the
// record, the return values and the captured error texts. A fake request function logs who ran it
// and then passes a gate, so a test can hold a request in mid-run or wait until one has been taken
// up. A fake sleep yields until the worker has begun or ended, which replaces the real waiting in
// create and destroy. A request may run on the worker or on the thread that finishes it, so tests
// that care which one wait for the gate before finishing.
constexpr uint32_t kRequest = 0x8FFF0000u;  // a request function of the tests

struct RequestRun {
  uint32_t user, thread_id, processor;
};

class PlatThreadTest : public PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    area_ = Alloc(128);
    FakeAt(kRequest).Does([this](PPCContext& c, uint8_t*) {
      {
        // The run is logged before the gate, so after WaitArrived(n) the nth run is already in the
        // list. The mutex is released first, so Runs() does not block while a request is held at a
        // closed gate.
        std::lock_guard lock(runs_mutex_);
        runs_.push_back({uint32_t(c.r3), guest::CurrentGuestThreadId(), guest::CurrentProcessorNumber()});
      }
      gate_.Pass();
    });
    // The waits for the worker to begin and to end go on once it has: no time passes.
    sleep_ = &FakeAt(guest::kSleepMs).Does([this](PPCContext&, uint8_t* b) {
      // The loop is bounded so that a worker that never settles cannot hang the test here; the
      // code under test then goes on with its own rounds.
      for (int i = 0; i < 10'000'000 && !WorkerSettled(b); ++i) std::this_thread::yield();
    });
  }
  void TearDown() override {
    // The gate opens first: destroy waits for a running request, and one held at a closed gate
    // would never end. A record whose thread field is already 0 was destroyed by the test itself.
    gate_.Open();
    if (record_ != 0 && Load32(base(), record_ + plat_thread::kThread) != 0) Call(addr::kSndAPlatThreadDestroy, {record_});
    PlatformTest::TearDown();
  }
  // Started when it is not stopping; ended when it is.
  bool WorkerSettled(uint8_t* b) {
    if (record_ == 0) return true;
    if (rex::AtomicWord32(b, record_ + plat_thread::kStarted).Load() == 0) return false;
    if (rex::AtomicWord32(b, record_ + plat_thread::kStop).Load() == 0) return true;
    uint32_t code = 0;
    // A failed query counts as ended too, because the handle may already be closed.
    return !guest::GetGuestThreadExitCode(rex::AtomicWord32(b, record_ + plat_thread::kThread).Load(), &code) ||
           code != guest::kStillActive;
  }
  uint32_t Create() {
    // Set before the create call, because the fake sleep reads record_ while create is still
    // waiting for the worker. The odd address tests the rounding: with area_ at 0x1000, 0x1001
    // becomes 0x1004.
    record_ = (area_ + 1 + 3) & ~3u;
    EXPECT_EQ(Run(addr::kSndAPlatThreadCreate, {area_ + 1, plat_thread::kAreaSize}), record_);
    return record_;
  }
  int32_t Post(uint32_t user) { return int32_t(Run(addr::kSndAPlatThreadPost, {record_, kRequest, user})); }
  std::vector<RequestRun> Runs() {
    std::lock_guard lock(runs_mutex_);
    return runs_;
  }
  uint32_t area_ = 0, record_ = 0;
  rex::testing::Gate gate_;
  rex::testing::Fake* sleep_ = nullptr;
  std::mutex runs_mutex_;
  std::vector<RequestRun> runs_;
};

TEST_F(PlatThreadTest, CreateChecksTheAreaAndAnswersARunningThreadThatRunsRequests) {
  EXPECT_EQ(Run(addr::kSndAPlatThreadCreate, {0, 88}), 0u);
  EXPECT_EQ(Run(addr::kSndAPlatThreadCreate, {area_, 87}), 0u);
  EXPECT_EQ(TakeSink(), (std::vector{TextAt(addr::kTextWorkerAreaBad), TextAt(addr::kTextWorkerAreaBad)}));

  const uint32_t record = Create();
  EXPECT_EQ(Load32(base(), record + plat_thread::kValid), 1u);
  EXPECT_EQ(Load32(base(), record + plat_thread::kStarted), 1u);
  EXPECT_EQ(int32_t(Load32(base(), record + plat_thread::kProcessor)), -1);
  EXPECT_EQ(int32_t(Load32(base(), record + plat_thread::kWantedProcessor)), -1);
  EXPECT_EQ(int32_t(Load32(base(), record + plat_thread::kPriority)),
            guest::GetGuestThreadPriority(Load32(base(), record + plat_thread::kThread)));
  // The lock's area inside the record is already aligned to four, so creating the lock there does
  // not shift it.
  EXPECT_EQ(Load32(base(), record + plat_thread::kLock), record + plat_thread::kLockArea);

  EXPECT_EQ(Post(0x51), 1);
  // Without this wait the finish below could find the request still pending and run it on the
  // calling thread, and the thread id check would fail.
  gate_.WaitArrived(1);
  Call(addr::kSndAPlatThreadFinishLocked, {record, 1});
  ASSERT_EQ(Runs().size(), 1u);
  EXPECT_EQ(Runs()[0].user, 0x51u);
  EXPECT_NE(Runs()[0].thread_id, guest::CurrentGuestThreadId()) << "the worker ran it";
  EXPECT_TRUE(TakeSink().empty());
}

TEST_F(PlatThreadTest, OneRequestAtATimeUntilItHasRun) {
  Create();
  gate_.Close();
  EXPECT_EQ(Post(1), 1);
  gate_.WaitArrived(1);
  EXPECT_EQ(Post(2), -1) << "refused while the first runs";
  EXPECT_EQ(Run(addr::kSndAPlatThreadKick, {record_}), 1u);
  EXPECT_EQ(Run(addr::kSndAPlatThreadIsDone, {record_, 1}), 0u);
  EXPECT_EQ(Run(addr::kSndAPlatThreadIsDone, {record_, 0}), 1u) << "an older id is done";
  gate_.Open();
  Call(addr::kSndAPlatThreadFinishLocked, {record_, 1});  // waits for the worker's run to end
  EXPECT_EQ(Run(addr::kSndAPlatThreadIsDone, {record_, 1}), 1u);
  EXPECT_EQ(Run(addr::kSndAPlatThreadKick, {record_}), 0u);
  // The refused post used up no id, so this one gets 2, not 3.
  EXPECT_EQ(Post(3), 2);
  Call(addr::kSndAPlatThreadFinishLocked, {record_, 2});
  ASSERT_EQ(Runs().size(), 2u);
  EXPECT_EQ(Runs()[1].user, 3u);
  EXPECT_TRUE(TakeSink().empty()) << "a refused post is not reported";
}

TEST_F(PlatThreadTest, FinishRunsARequestTheWorkerHasNotTakenUpOnTheCaller) {
  Create();
  const uint32_t lock = Load32(base(), record_ + plat_thread::kLock);
  // Holding the record's lock keeps the worker out, while the recursive lock still lets this
  // thread post and finish. That forces the finish to run the request here.
  Call(addr::kSndALockEnter, {lock});  // the worker wakes but cannot take the request
  EXPECT_EQ(Post(7), 1);
  Call(addr::kSndAPlatThreadFinishLocked, {record_, 1});
  Call(addr::kSndALockLeave, {lock});
  ASSERT_EQ(Runs().size(), 1u);
  EXPECT_EQ(Runs()[0].thread_id, guest::CurrentGuestThreadId());
  EXPECT_EQ(Load32(base(), record_ + plat_thread::kPending), 0u);

  Call(addr::kSndAPlatThreadFinishLocked, {record_, 1});  // a finished id: nothing
  EXPECT_EQ(Post(8), 2);
  // Two arrivals, because the first request passed the gate on this thread.
  gate_.WaitArrived(2);
  Call(addr::kSndAPlatThreadFinishLocked, {record_, 2});
  ASSERT_EQ(Runs().size(), 2u) << "the worker found the first request taken";
  EXPECT_NE(Runs()[1].thread_id, guest::CurrentGuestThreadId());
}

TEST_F(PlatThreadTest, RequestIdsStartAgainAtOneAfter0x7FFFFFFE) {
  Create();
  // Puts the last id used just below the top, so two posts show the step to 0x7FFFFFFE and the
  // return to 1. Ids stay positive and cannot be mistaken for the -1 of a refusal. Either thread
  // may run these requests.
  rex::Store32(base(), record_ + plat_thread::kRequestId, 0x7FFFFFFD);
  EXPECT_EQ(Post(1), 0x7FFFFFFE);
  Call(addr::kSndAPlatThreadFinishLocked, {record_, 0x7FFFFFFE});
  EXPECT_EQ(Post(2), 1);
  Call(addr::kSndAPlatThreadFinishLocked, {record_, 1});
  EXPECT_EQ(Runs().size(), 2u);
}

TEST_F(PlatThreadTest, PriorityReadsBackAndTheWorkerMovesItselfToTheProcessorAskedFor) {
  Create();
  Call(addr::kSndAPlatThreadSetPriority, {record_, 1});
  EXPECT_EQ(int32_t(Load32(base(), record_ + plat_thread::kPriority)), 1);
  EXPECT_EQ(guest::GetGuestThreadPriority(Load32(base(), record_ + plat_thread::kThread)), 1);

  // This call records the wish; the worker makes the move itself when it next takes up a request.
  // So a post follows, and the wait at the gate ensures that the worker, not this thread, runs it.
  Call(addr::kSndAPlatThreadSetProcessor, {record_, 4});
  EXPECT_EQ(Load32(base(), record_ + plat_thread::kWantedProcessor), 4u);
  EXPECT_EQ(Post(0), 1);
  gate_.WaitArrived(1);
  Call(addr::kSndAPlatThreadFinishLocked, {record_, 1});
  EXPECT_EQ(Load32(base(), record_ + plat_thread::kProcessor), 4u);
  EXPECT_EQ(Runs().back().processor, 4u) << "the request ran on the new processor";

  // A processor the platform refuses leaves the thread where it is; the move is tried again.
  Call(addr::kSndAPlatThreadSetProcessor, {record_, 9});
  EXPECT_EQ(Post(0), 2);
  gate_.WaitArrived(2);
  Call(addr::kSndAPlatThreadFinishLocked, {record_, 2});
  EXPECT_EQ(Load32(base(), record_ + plat_thread::kProcessor), 4u);
  EXPECT_EQ(Load32(base(), record_ + plat_thread::kWantedProcessor), 9u);
}

TEST_F(PlatThreadTest, DestroyWaitsForTheRunningRequestThenEndsTheThreadAndClearsTheRecord) {
  Create();
  // Kept aside because destroy zeroes the record, and the handle is needed afterwards to show that
  // it was closed.
  const uint32_t thread = Load32(base(), record_ + plat_thread::kThread);
  gate_.Close();
  EXPECT_EQ(Post(5), 1);
  gate_.WaitArrived(1);
  std::atomic<bool> destroyed{false};
  // Destroy runs on another thread because it cannot return while the request is held, and this
  // thread has to open the gate.
  std::thread destroyer = OnHostThread([&](PPCContext& c) {
    rex::CallGuest(c, base(), addr::kSndAPlatThreadDestroy, {record_});
    destroyed = true;
  });
  gate_.Open();
  destroyer.join();
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(Runs().size(), 1u) << "run once, by the worker";
  for (uint32_t i = 0; i < plat_thread::kSize; i += 4) EXPECT_EQ(Load32(base(), record_ + i), 0u) << i;
  uint32_t code = 0;
  EXPECT_FALSE(guest::GetGuestThreadExitCode(thread, &code)) << "the handle is closed";
  EXPECT_TRUE(TakeSink().empty());
}

TEST_F(PlatThreadTest, OperationsOnANullRecordAreReportedAndRefused) {
  EXPECT_EQ(int32_t(Run(addr::kSndAPlatThreadPost, {0, kRequest, 0})), -1);
  EXPECT_EQ(int32_t(Run(addr::kSndAPlatThreadKick, {0})), -1);
  // A null record answers 0 here, meaning not done, where post and kick answer -1.
  EXPECT_EQ(Run(addr::kSndAPlatThreadIsDone, {0, 1}), 0u);
  Call(addr::kSndAPlatThreadFinishLocked, {0, 1});
  Call(addr::kSndAPlatThreadSetPriority, {0, 1});
  Call(addr::kSndAPlatThreadSetProcessor, {0, 1});
  Call(addr::kSndAPlatThreadDestroy, {0});
  const std::string invalid = TextAt(addr::kTextWorkerInvalid);
  EXPECT_EQ(TakeSink(), (std::vector{invalid, invalid, invalid, invalid, invalid, invalid,
                                     TextAt(addr::kTextWorkerDestroyNull)}));
}

// A worker that never begins, or never ends, gives up after its rounds with a report instead of
// holding the module lock for ever.
TEST_F(PlatThreadTest, WaitsForTheWorkerToBeginAndToEndAreBounded) {
  // The non-zero handle makes the creation look successful, so create goes on to wait for a
  // started flag that no thread will set.
  auto& create_thread = FakeAt(guest::kCreateGuestThread).Returns(0xF00D);  // a thread that never begins
  sleep_->Does([](PPCContext&, uint8_t*) {});
  // The address is worked out locally and record_ stays 0, so TearDown does not try to destroy a
  // worker that never existed.
  const uint32_t record = (area_ + 3) & ~3u;
  EXPECT_EQ(Run(addr::kSndAPlatThreadCreate, {area_, plat_thread::kAreaSize}), 0u);
  EXPECT_EQ(create_thread.count(), 1u);
  EXPECT_EQ(sleep_->count(), 500u);
  EXPECT_EQ(TakeSink(), std::vector{TextAt(addr::kTextWorkerDidNotStart)});
  EXPECT_EQ(Load32(base(), record + plat_thread::kValid), 0u);
  EXPECT_EQ(Load32(base(), record + plat_thread::kStop), 1u) << "should it begin late, it ends at once";
}

TEST_F(PlatThreadTest, ADestroyThatGivesUpLeavesTheRecordForALaterOne) {
  Create();
  const uint32_t thread = Load32(base(), record_ + plat_thread::kThread);
  bool still_active = true;
  // Replaces the guest call: r3 brings the handle, r4 the address for the code, and r3 returns 1
  // for success. It reports the thread as active until the flag is cleared, then passes on the
  // real exit code.
  auto& exit_code = FakeAt(guest::kGetGuestThreadExitCode).Does([&](PPCContext& c, uint8_t* b) {
    uint32_t code = guest::kStillActive;
    if (!still_active) guest::GetGuestThreadExitCode(uint32_t(c.r3), &code);
    rex::Store32(b, uint32_t(c.r4), code);
    c.r3 = 1;
  });
  // Create may have slept already, so the sleeps of destroy are counted as a difference.
  const uint64_t sleeps_before = sleep_->count();
  Call(addr::kSndAPlatThreadDestroy, {record_});
  EXPECT_EQ(exit_code.count(), 500u);
  // Destroy sleeps between checks and not after the last one, so 500 checks make 499 sleeps.
  EXPECT_EQ(sleep_->count() - sleeps_before, 499u);
  EXPECT_EQ(TakeSink(), std::vector{TextAt(addr::kTextWorkerDidNotEnd)});
  EXPECT_EQ(Load32(base(), record_ + plat_thread::kValid), 0u);
  EXPECT_EQ(Load32(base(), record_ + plat_thread::kThread), thread) << "nothing released under a running thread";
  EXPECT_EQ(int32_t(Run(addr::kSndAPlatThreadPost, {record_, kRequest, 0})), -1);
  // Drops whatever the refused post reported, so that the final check sees just the second
  // destroy.
  TakeSink();

  // Told to stop, it ends by itself; a second destroy then completes.
  EXPECT_EQ(guest::WaitForObject(thread, guest::kInfinite), guest::kWaitObject0);
  still_active = false;
  Call(addr::kSndAPlatThreadDestroy, {record_});
  EXPECT_EQ(Load32(base(), record_ + plat_thread::kThread), 0u);
  EXPECT_EQ(Load32(base(), record_ + plat_thread::kLock), 0u);
  EXPECT_TRUE(TakeSink().empty());
}

}  // namespace
}  // namespace game::audio_a_platform::testing
