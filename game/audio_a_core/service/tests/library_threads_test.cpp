// The three library threads as real guest threads on the fake clock: created suspended and
// configured, groups 2 and 4 once per tick, group 6 once per resume; stop and restart; and the
// starts and stops that go wrong.
#include <atomic>
#include <condition_variable>

#include "guest/imports.h"
#include "guest/kernel.h"
#include "guest/threads.h"
#include "rex/kernel.h"
#include "rex/testing/gate.h"
#include "service_test.h"

namespace game::audio_a_core::testing {
namespace {

using rex::Load32;

constexpr uint32_t kStep = 0x8FFF0000u;  // the steps of groups 2, 4 and 6, 4 apart
constexpr uint64_t kTickNs = 17'000'000;

// Counts of the runs of each group's step; the test waits for a count.
class Runs {
 public:
  void Add(uint32_t group) {
    std::lock_guard lock(mutex_);
    ++counts_[group];
    cv_.notify_all();
  }
  int Get(uint32_t group) {
    std::lock_guard lock(mutex_);
    return counts_[group];
  }
  void WaitFor(uint32_t group, int count) {
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [&] { return counts_[group] >= count; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  int counts_[8] = {};
};

struct ThreadState {
  uint32_t suspend_count;
  int32_t priority;
  uint32_t processor;
};

class LibraryThreadsTest : public ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    for (uint32_t g : {2u, 4u, 6u}) {
      FakeAt(kStep + 4 * g).Does([this, g](PPCContext& c, uint8_t*) {
        if (g == 6) gate_.Pass();
        runs_.Add(g);
        c.r3 = 0;
      });
    }
    create_ = &FakeAt(guest::kCreateGuestThread).Does([this](PPCContext& c, uint8_t* b) {
      c.r3 = fail_creation_ == ++creations_ ? 0
                                            : guest::CreateGuestThread(b, uint32_t(c.r4), uint32_t(c.r5),
                                                                       uint32_t(c.r6), uint32_t(c.r7), uint32_t(c.r8));
    });
    // At the first resume of a start, every thread is still as created and configured.
    FakeAt(guest::kResumeGuestThread).Does([this](PPCContext& c, uint8_t*) {
      if (at_first_resume_.empty()) {
        for (uint32_t i = 0; i < library_thread::kCount; ++i) at_first_resume_.push_back(State(Handle(i)));
      }
      c.r3 = guest::ResumeGuestThread(uint32_t(c.r3));
    });
    worker_priority_ = &FakeAt(ap::kSndAPlatSetWorkerPriority);
    worker_processor_ = &FakeAt(ap::kSndAPlatSetWorkerProcessor);
  }
  void TearDown() override {
    gate_.Open();
    if (Load32(base(), addr::kThreadsStarted) != 0) StopWhileTicking();
    ServiceTest::TearDown();
  }
  uint32_t Handle(uint32_t index) { return Load32(base(), addr::kLibraryThreads + index * library_thread::kSize + library_thread::kHandle); }
  uint32_t Field(uint32_t index, uint32_t field) { return Load32(base(), addr::kLibraryThreads + index * library_thread::kSize + field); }
  ThreadState State(uint32_t handle) {
    guest::HandleRef<rex::system::XThread> ref(handle);
    rex::system::XThread* thread = ref.get();
    if (thread == nullptr) return {~0u, 0, ~0u};
    return {thread->suspend_count(), thread->priority(), thread->active_cpu()};
  }
  void RegisterSteps() {
    for (uint32_t g : {2u, 4u, 6u}) Call(addr::kSndARegisterStep, {g, kStep + 4 * g, 0, 0});
  }
  // Thread 3 has suspended itself, threads 1 and 2 sleep until the next tick.
  void WaitUntilIdle() {
    for (int i = 0; i < 100'000'000 && State(Handle(2)).suspend_count == 0; ++i) std::this_thread::yield();
    ASSERT_EQ(State(Handle(2)).suspend_count, 1u);
    rex::thread::WaitForFakeSleepers(2);
  }
  // One tick: groups 2 and 4 run once each, and group 6 once on thread 1's resume.
  void Tick() {
    const int before[] = {runs_.Get(2), runs_.Get(4), runs_.Get(6)};
    AdvanceClock(kTickNs);
    runs_.WaitFor(2, before[0] + 1);
    runs_.WaitFor(4, before[1] + 1);
    runs_.WaitFor(6, before[2] + 1);
    ASSERT_NO_FATAL_FAILURE(WaitUntilIdle());
    EXPECT_EQ(runs_.Get(2), before[0] + 1);
    EXPECT_EQ(runs_.Get(4), before[1] + 1);
    EXPECT_EQ(runs_.Get(6), before[2] + 1);
  }
  uint32_t Start(uint32_t mode, uint32_t config = 0) {
    runs_before_start_ = runs_.Get(6);
    return Run(addr::kSndAStartThreads, {mode, config});
  }
  // After a start: thread 3's first resume ran group 6, and all three wait.
  void WaitForFirstRound() {
    ASSERT_EQ(Run(addr::kSndAThreadsRunning), 1u);
    runs_.WaitFor(6, runs_before_start_ + 1);
    ASSERT_NO_FATAL_FAILURE(WaitUntilIdle());
  }
  // The stop waits for each thread, which sleeps on the fake clock: the clock runs meanwhile.
  uint32_t StopWhileTicking() {
    std::atomic<bool> done{false};
    uint32_t result = 0;
    std::thread stopper = OnHostThread([&](PPCContext& c) {
      result = uint32_t(rex::CallGuest(c, base(), addr::kSndAStopThreads));
      done = true;
    });
    while (!done) {
      AdvanceClock(kTickNs);
      std::this_thread::yield();
    }
    stopper.join();
    return result;
  }

  Runs runs_;
  rex::testing::Gate gate_;
  rex::testing::Fake *create_ = nullptr, *worker_priority_ = nullptr, *worker_processor_ = nullptr;
  int creations_ = 0, fail_creation_ = 0, runs_before_start_ = 0;
  std::vector<ThreadState> at_first_resume_;
};

TEST_F(LibraryThreadsTest, ThreeSuspendedThreadsThenGroupsTwoAndFourEachTickAndSixEachResume) {
  Call(addr::kSndARegistryInit);  // as the library's start does, so the steps outlive the threads
  RegisterSteps();
  ASSERT_EQ(Start(2), 1u);
  EXPECT_EQ(int32_t(Load32(base(), addr::kServiceMode)), service_mode::kGameGroupOnly);

  ASSERT_EQ(create_->count(), 3u);
  const uint32_t stacks[] = {0x3000, 0x3000, 0x10000};
  const uint32_t bodies[] = {addr::kSndAServerThread, addr::kSndAServerThread2, addr::kSndAWorkerThread};
  for (uint32_t i = 0; i < 3; ++i) {
    const auto& call = create_->calls()[i];
    EXPECT_EQ(uint32_t(call.r4), stacks[i]);
    EXPECT_EQ(uint32_t(call.r5), bodies[i]);
    EXPECT_EQ(uint32_t(call.r7), guest::kCreateThreadSuspended);
    EXPECT_NE(Field(i, library_thread::kId), 0u) << "its id is kept";
  }
  const ThreadState expected[] = {{1, 2, 5}, {1, 1, 5}, {1, -15, 3}};
  ASSERT_EQ(at_first_resume_.size(), 3u);
  for (uint32_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(at_first_resume_[i].suspend_count, expected[i].suspend_count) << "still suspended";
    EXPECT_EQ(at_first_resume_[i].priority, expected[i].priority);
    EXPECT_EQ(at_first_resume_[i].processor, expected[i].processor);
  }
  EXPECT_EQ(uint32_t(worker_priority_->calls().at(0).r3), 1u) << "the file workers take thread 2's settings";
  EXPECT_EQ(uint32_t(worker_processor_->calls().at(0).r3), 5u);

  ASSERT_NO_FATAL_FAILURE(WaitForFirstRound());
  EXPECT_EQ(runs_.Get(2), 0);
  for (int n = 1; n <= 3; ++n) ASSERT_NO_FATAL_FAILURE(Tick());
  EXPECT_EQ(runs_.Get(2), 3);
  EXPECT_EQ(Run(addr::kSndAServe), 0u);
  EXPECT_EQ(runs_.Get(6), 4) << "the game's service runs only group 5 meanwhile";

  EXPECT_EQ(StopWhileTicking(), 1u);
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(Handle(i), 0u);
    EXPECT_EQ(Field(i, library_thread::kEnded), 1u);
  }
  EXPECT_EQ(Run(addr::kSndAThreadsRunning), 0u);
  EXPECT_EQ(Load32(base(), addr::kRegistryRefs), 1u) << "the threads gave their reference back";
  EXPECT_EQ(Load32(base(), addr::kGlobalLockRefs), 0u);

  // A new start clears every stop word: all three run again.
  ASSERT_EQ(Start(0), 1u);
  ASSERT_NO_FATAL_FAILURE(WaitForFirstRound());
  ASSERT_NO_FATAL_FAILURE(Tick());
  EXPECT_EQ(StopWhileTicking(), 1u);
  EXPECT_TRUE(TakeSink().empty());
}

TEST_F(LibraryThreadsTest, AConfigurationRecordSetsPrioritiesAndProcessors) {
  const uint32_t config = Alloc(24);
  LayWords(config, {1, 0, uint32_t(-2), 0, 1, 2});
  ASSERT_EQ(Start(2, config), 1u);
  const ThreadState expected[] = {{1, 1, 0}, {1, 0, 1}, {1, -2, 2}};
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(at_first_resume_.at(i).priority, expected[i].priority) << i;
    EXPECT_EQ(at_first_resume_.at(i).processor, expected[i].processor) << i;
  }
  EXPECT_EQ(worker_priority_->Args().at(0).first, 0u);
  EXPECT_EQ(uint32_t(worker_processor_->calls().at(0).r3), 1u);
  EXPECT_EQ(StopWhileTicking(), 1u);
}

// A start that fails gives its thread reference back: the later stop must not drop the registry
// reference a second time (here the one the library's own start holds).
TEST_F(LibraryThreadsTest, AFailedStartLeavesTheCountsBalanced) {
  Call(addr::kSndARegistryInit);
  fail_creation_ = 2;
  ASSERT_EQ(Start(2), 1u) << "the outcome is reported, not answered";
  EXPECT_EQ(TakeSink(), std::vector{TextAt(addr::kTextThreadCreateFailed + addr::kTextStride)});
  EXPECT_EQ(create_->count(), 2u) << "the first failure stops the sequence";
  EXPECT_EQ(Handle(0), 0u) << "the thread made so far is stopped and closed";
  EXPECT_EQ(Field(0, library_thread::kEnded), 1u);
  EXPECT_EQ(Load32(base(), addr::kThreadRefs), 0u);
  EXPECT_EQ(Run(addr::kSndAThreadsRunning), 0u);
  EXPECT_EQ(Load32(base(), addr::kRegistryRefs), 1u);

  EXPECT_EQ(StopWhileTicking(), 1u);
  EXPECT_EQ(Load32(base(), addr::kRegistryRefs), 1u);
  EXPECT_NE(Load32(base(), addr::kGroupLocks + 4 * 2), 0u) << "the group locks stay";

  RegisterSteps();
  ASSERT_EQ(Start(2), 1u);
  ASSERT_NO_FATAL_FAILURE(WaitForFirstRound());
  ASSERT_NO_FATAL_FAILURE(Tick());
  EXPECT_EQ(StopWhileTicking(), 1u);
  EXPECT_EQ(Load32(base(), addr::kRegistryRefs), 1u);
  EXPECT_TRUE(TakeSink().empty());
}

TEST_F(LibraryThreadsTest, APriorityThatCannotBeSetStopsTheStart) {
  FakeAt(guest::kSetGuestThreadPriority).Does([](PPCContext& c, uint8_t*) {
    c.r3 = int32_t(uint32_t(c.r4)) == -15 ? 0 : guest::SetGuestThreadPriority(uint32_t(c.r3), int32_t(uint32_t(c.r4)));
  });
  ASSERT_EQ(Start(2), 1u);
  EXPECT_EQ(TakeSink(), std::vector{TextAt(addr::kTextThreadPriorityFailed + 2 * addr::kTextStride)});
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(Handle(i), 0u) << i;
  EXPECT_EQ(Load32(base(), addr::kThreadRefs), 0u);
  EXPECT_EQ(Load32(base(), addr::kRegistryRefs), 0u);
  EXPECT_EQ(StopWhileTicking(), 1u);
}

// A thread that does not end within the stop's rounds may still be inside a step: its group locks
// must outlive it, and no new start may run beside it.
TEST_F(LibraryThreadsTest, AThreadThatDoesNotEndKeepsTheRegistryUntilItHas) {
  Call(addr::kSndARegistryInit);
  RegisterSteps();
  gate_.Close();
  std::atomic<uint32_t> stuck{0};
  auto& wait = FakeAt(guest::kWaitForObject).Does([&](PPCContext& c, uint8_t*) {
    c.r3 = uint32_t(c.r3) == stuck ? guest::kWaitTimeout : guest::WaitForObject(uint32_t(c.r3), uint32_t(c.r4));
  });
  ASSERT_EQ(Start(2), 1u);
  stuck = Handle(2);
  gate_.WaitArrived(1);  // thread 3 is inside its step
  ASSERT_EQ(StopWhileTicking(), 1u);
  EXPECT_EQ(TakeSink(), std::vector{TextAt(addr::kTextThreadDidNotEnd + 2 * addr::kTextStride)});
  size_t stuck_waits = 0;
  for (const auto& call : wait.calls()) stuck_waits += uint32_t(call.r3) == stuck;
  EXPECT_EQ(stuck_waits, 30u);
  EXPECT_EQ(Handle(2), stuck) << "kept open";
  EXPECT_EQ(Load32(base(), addr::kRegistryRefs), 2u) << "the library's and the thread's own";
  EXPECT_NE(Load32(base(), addr::kGroupLocks + 4 * 6), 0u);

  ASSERT_EQ(Start(2), 1u);
  EXPECT_EQ(TakeSink(), std::vector{TextAt(addr::kTextThreadStillRunning)});
  EXPECT_EQ(Load32(base(), addr::kThreadRefs), 0u);
  EXPECT_EQ(create_->count(), 3u) << "no thread beside it";
  EXPECT_EQ(Run(addr::kSndAStopThreads), 1u);

  gate_.Open();
  EXPECT_EQ(guest::WaitForObject(stuck, guest::kInfinite), guest::kWaitObject0);
  stuck = 0;
  ASSERT_EQ(Start(2), 1u);
  EXPECT_EQ(create_->count(), 6u);
  EXPECT_EQ(Load32(base(), addr::kRegistryRefs), 2u) << "the old thread's reference dropped, the new threads' taken";
  EXPECT_EQ(Field(2, library_thread::kAbandoned), 0u);
  ASSERT_NO_FATAL_FAILURE(WaitForFirstRound());
  EXPECT_EQ(StopWhileTicking(), 1u);
  EXPECT_EQ(Load32(base(), addr::kRegistryRefs), 1u);
  EXPECT_TRUE(TakeSink().empty());
}

}  // namespace
}  // namespace game::audio_a_core::testing
