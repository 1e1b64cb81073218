#include <atomic>
#include <memory>
#include <set>
#include <thread>

#include "rex/testing/guest_test.h"

namespace rex {
namespace {

constexpr uint32_t kRecordThread = 0x82120200u;
constexpr uint32_t kInterruptHandler = 0x82120210u;

std::atomic<uint32_t> g_seen_id{0};
std::atomic<uint32_t> g_seen_arg{0};
void RecordThread(PPCContext& ctx, uint8_t*) {
  g_seen_id = system::XThread::GetCurrentThreadId();
  g_seen_arg = uint32_t(ctx.r3);
  ctx.r3 = 0x77;
}
void InterruptHandler(PPCContext& ctx, uint8_t* base) {
  // Writes (source, user data) where the user data points, using the interrupt's own stack.
  GuestStackFrame frame(ctx, base, 16);
  Store32(base, uint32_t(ctx.r4), uint32_t(ctx.r3));
  Store32(base, uint32_t(ctx.r4) + 4, system::XThread::GetCurrentThread()->active_cpu());
}
REX_GUEST_FUNCTION(kRecordThread, RecordThread)
REX_GUEST_FUNCTION(kInterruptHandler, InterruptHandler)

class KernelTest : public testing::GuestTest {};

// The kernel state is read inline on the test's side and set inside the runtime library: the runtime
// made last reads back as its own, none once that one is gone, and a runtime made again as the new one.
TEST(KernelStateTest, TheRuntimeMadeLastIsTheOneReadBack) {
  const auto made = [] {
    auto runtime = std::make_unique<Runtime>();
    EXPECT_TRUE(runtime->Setup(PPCImageInfo{}));
    EXPECT_NE(runtime->kernel_state(), nullptr);
    return runtime;
  };
  auto first = made();
  EXPECT_EQ(system::kernel_state(), first->kernel_state());
  auto second = made();
  EXPECT_EQ(system::kernel_state(), second->kernel_state());
  second.reset();
  EXPECT_EQ(system::kernel_state(), nullptr);
  first.reset();  // not the current one: leaves none
  EXPECT_EQ(system::kernel_state(), nullptr);
  auto again = made();
  EXPECT_EQ(system::kernel_state(), again->kernel_state());
}

TEST_F(KernelTest, GuestThreadRunsItsEntryWithAnIdAndAStack) {
  auto* t = new system::XThread(&kernel(), {64 * 1024, system::XThread::kCreateSuspended, kRecordThread, 0x1234});
  EXPECT_NE(t->thread_id(), 0u);
  EXPECT_NE(t->thread_state()->stack_base(), 0u);
  EXPECT_NE(memory().LookupHeap(t->thread_state()->stack_base())->QueryRangeAccess(
                t->thread_state()->stack_base(), t->thread_state()->stack_limit() - 1),
            0u);
  t->Create();
  t->Resume();
  EXPECT_EQ(t->Wait(0, 0, false, nullptr), system::X_STATUS_SUCCESS);
  EXPECT_EQ(g_seen_id.load(), t->thread_id());
  EXPECT_EQ(g_seen_arg.load(), 0x1234u);
  EXPECT_EQ(t->exit_code(), 0x77u);
  t->Join();
  t->Release();
}

TEST_F(KernelTest, ThreadIdsAreDistinct) {
  std::set<uint32_t> ids;
  std::vector<system::XThread*> threads;
  for (int i = 0; i < 4; ++i) {
    threads.push_back(new system::XThread(&kernel(), {16 * 1024, 0, kRecordThread, 0}));
    ids.insert(threads.back()->thread_id());
  }
  EXPECT_EQ(ids.size(), 4u);
  for (auto* t : threads) t->Release();
}

// A thread another one suspends stops at its next suspension point and goes on only after the
// resume; one nobody suspended passes straight through.
TEST_F(KernelTest, AThreadSuspendedByAnotherStopsAtItsNextSuspensionPoint) {
  std::atomic<int> stage{0};
  std::atomic<uint32_t> count_when_passed{99};
  auto* t = new system::XHostThread(&kernel(), 64 * 1024, 0, [&] {
    system::XThread::HonourSuspension();  // not suspended: passes
    stage = 1;
    while (stage != 2) std::this_thread::yield();
    system::XThread::HonourSuspension();
    count_when_passed = system::XThread::GetCurrentThread()->suspend_count();
    return 0;
  });
  t->Create();
  while (stage != 1) std::this_thread::yield();
  EXPECT_EQ(t->Suspend(), 0u);
  stage = 2;
  // Plenty of time for a thread that did not stop to get past the point.
  for (int i = 0; i < 1000 && count_when_passed == 99u; ++i) std::this_thread::yield();
  EXPECT_EQ(count_when_passed.load(), 99u) << "went on while suspended";
  EXPECT_EQ(t->Resume(), 1u);
  t->Join();
  EXPECT_EQ(count_when_passed.load(), 0u);
  t->Release();
}

TEST_F(KernelTest, UnknownEntryEndsTheThreadWithTheError) {
  auto* t = new system::XThread(&kernel(), {16 * 1024, 0, 0x82133330u, 0});
  t->Create();
  t->Wait(0, 0, false, nullptr);
  t->Join();
  EXPECT_EQ(t->failure(), "guest call to 82133330, where no function is registered");
  t->Release();
}

TEST_F(KernelTest, ExecuteInterruptRunsOnTheCallingHostThreadWithItsCpu) {
  const uint32_t out = Alloc(16);
  std::atomic<uint32_t> result{1};
  auto* host = new system::XHostThread(&kernel(), 128 * 1024, 0, [&] {
    auto* self = system::XThread::GetCurrentThread();
    self->SetActiveCpu(2);
    const uint64_t args[2] = {1, out};
    const uint64_t r1 = self->thread_state()->context()->r1;
    result = kernel().function_dispatcher()->ExecuteInterrupt(self->thread_state(), kInterruptHandler, args, 2);
    return self->thread_state()->context()->r1 == r1 ? 0 : 1;
  });
  host->set_name("interrupt test");
  host->Create();
  host->Wait(0, 0, false, nullptr);
  host->Join();
  EXPECT_EQ(host->exit_code(), 0u);
  EXPECT_EQ(Load32(base(), out), 1u);
  EXPECT_EQ(Load32(base(), out + 4), 2u);
  host->Release();
}

TEST_F(KernelTest, EventsAndSemaphores) {
  auto* ev = new system::XEvent(&kernel(), false, false);
  const int64_t zero = 0;
  EXPECT_EQ(ev->Wait(0, 0, false, &zero), system::X_STATUS_TIMEOUT);
  ev->Set();
  EXPECT_EQ(ev->Wait(0, 0, false, &zero), system::X_STATUS_SUCCESS);
  EXPECT_EQ(ev->Wait(0, 0, false, &zero), system::X_STATUS_TIMEOUT);  // auto reset consumed it
  ev->Release();
  auto* manual = new system::XEvent(&kernel(), true, false);
  manual->Set();
  EXPECT_EQ(manual->Wait(0, 0, false, &zero), system::X_STATUS_SUCCESS);
  EXPECT_EQ(manual->Wait(0, 0, false, &zero), system::X_STATUS_SUCCESS);  // stays signalled after a wait
  manual->Reset();
  EXPECT_EQ(manual->Wait(0, 0, false, &zero), system::X_STATUS_TIMEOUT);
  manual->Release();
  auto* sem = new system::XSemaphore(&kernel(), 0, 2);
  EXPECT_TRUE(sem->Release(2));
  EXPECT_FALSE(sem->Release(1));
  EXPECT_EQ(sem->Wait(0, 0, false, &zero), system::X_STATUS_SUCCESS);
  EXPECT_EQ(sem->Wait(0, 0, false, &zero), system::X_STATUS_SUCCESS);
  EXPECT_EQ(sem->Wait(0, 0, false, &zero), system::X_STATUS_TIMEOUT);
  sem->XObject::Release();
}

TEST_F(KernelTest, NotificationsReachListeners) {
  std::vector<std::pair<uint32_t, uint32_t>> seen;
  const int token = kernel().AddNotificationListener([&](uint32_t id, uint32_t v) { seen.emplace_back(id, v); });
  EXPECT_EQ(kernel().BroadcastNotification(9, 1), 1u);
  kernel().RemoveNotificationListener(token);
  EXPECT_EQ(kernel().BroadcastNotification(9, 0), 0u);
  EXPECT_EQ(seen, (std::vector<std::pair<uint32_t, uint32_t>>{{9, 1}}));
}

TEST_F(KernelTest, FakeClockDrivesSleepAndTicks) {
  EXPECT_TRUE(chrono::Clock::is_fake());
  const uint64_t t0 = chrono::Clock::QueryGuestTickCount();
  std::atomic<bool> woke{false};
  std::thread sleeper([&] {
    thread::Sleep(1000);
    woke = true;
  });
  // The sleeper only wakes once the fake clock has moved past its deadline.
  thread::WaitForFakeSleepers(1);
  AdvanceClock(999'000);
  thread::WaitForFakeSleepers(1);
  EXPECT_FALSE(woke);
  AdvanceClock(1'000);
  sleeper.join();
  EXPECT_TRUE(woke);
  EXPECT_EQ(chrono::Clock::QueryGuestTickCount() - t0, 50'000u);
  // A sleep to a deadline the clock has passed returns at once; one ahead waits for the clock.
  const uint64_t now = chrono::Clock::QueryHostTickCount();
  thread::SleepUntil(now);
  std::atomic<bool> until_woke{false};
  std::thread until([&] {
    thread::SleepUntil(now + 2'000);
    until_woke = true;
  });
  thread::WaitForFakeSleepers(1);
  AdvanceClock(1'999);
  thread::WaitForFakeSleepers(1);
  EXPECT_FALSE(until_woke);
  AdvanceClock(1);
  until.join();
  EXPECT_TRUE(until_woke);
}

TEST_F(KernelTest, ASleeperWhoseDeadlinePassedNoLongerCounts) {
  std::atomic<int> wakes{0};
  std::thread sleeper([&] {
    thread::Sleep(1000);
    ++wakes;
    thread::Sleep(1000);
    ++wakes;
  });
  thread::WaitForFakeSleepers(1);
  AdvanceClock(1'000'000);
  // Returns only once the thread sleeps again, so its first wake-up has happened.
  thread::WaitForFakeSleepers(1);
  EXPECT_EQ(wakes, 1);
  AdvanceClock(1'000'000);
  sleeper.join();
  EXPECT_EQ(wakes, 2);
}

TEST_F(KernelTest, InterruptSleepsEndsASleep) {
  std::thread sleeper([] { thread::Sleep(60'000'000); });
  thread::WaitForFakeSleepers(1);
  thread::InterruptSleeps();
  sleeper.join();
}

}  // namespace
}  // namespace rex
