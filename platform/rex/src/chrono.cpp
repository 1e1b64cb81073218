/*
 * Provides the host tick count and the sleeps measured by it, with a fake mode in which time moves
 * only through AdvanceFake. Real ticks are nanoseconds since the shared state was first used.
 * Sleepers wait on one condition variable and remember the epoch they started in; raising the
 * epoch ends all sleeps in progress, real or fake.
 */
#include "rex/chrono.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <utility>
#include <thread>

namespace rex::chrono {
namespace {

struct ClockState {
  std::mutex mutex;
  std::condition_variable cv;
  // Atomic so that the tick queries need no lock. Writers still change these under the mutex,
  // otherwise a sleeper could miss a change between checking its condition and starting to wait.
  std::atomic<bool> fake{false};
  std::atomic<uint64_t> fake_ns{0};
  uint64_t epoch = 0;  // bumped to end every current sleep
  // Deadlines of the threads asleep on the fake clock (with the epoch they sleep in): a sleeper
  // whose deadline has passed, or whose epoch ended, no longer counts even before it wakes.
  std::multiset<std::pair<uint64_t, uint64_t>> fake_sleepers;
  const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
};

ClockState& State() {
  static auto* s = new ClockState();
  return *s;
}

}  // namespace

uint64_t Clock::QueryHostTickCount() {
  ClockState& s = State();
  if (s.fake.load(std::memory_order_acquire)) return s.fake_ns.load(std::memory_order_acquire);
  return uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                      std::chrono::steady_clock::now() - s.start)
                      .count());
}

uint64_t Clock::QueryGuestTickCount() { return GuestTicksAt(QueryHostTickCount()); }

// Fake time restarts at 0 before the new mode is published. The new epoch ends current sleeps,
// whose deadlines belong to the old clock.
void Clock::SetFake(bool fake) {
  ClockState& s = State();
  {
    std::lock_guard lock(s.mutex);
    s.fake_ns.store(0);
    s.fake.store(fake, std::memory_order_release);
    ++s.epoch;
  }
  s.cv.notify_all();
}

bool Clock::is_fake() { return State().fake.load(std::memory_order_acquire); }

void Clock::AdvanceFake(uint64_t nanoseconds) {
  ClockState& s = State();
  {
    std::lock_guard lock(s.mutex);
    s.fake_ns.fetch_add(nanoseconds, std::memory_order_acq_rel);
  }
  s.cv.notify_all();
}

}  // namespace rex::chrono

namespace rex::thread {

// At fake time 5000, Sleep(2) waits for 5000 + 2 * 1000 = 7000, so AdvanceFake(2000) wakes it. A
// mode change or InterruptSleeps ends it early.
void Sleep(uint64_t microseconds) {
  auto& s = rex::chrono::State();
  std::unique_lock lock(s.mutex);
  const uint64_t epoch = s.epoch;
  if (s.fake.load()) {
    const uint64_t until = s.fake_ns.load() + microseconds * 1000;
    const auto entry = s.fake_sleepers.emplace(until, epoch);
    // Wakes WaitForFakeSleepers so that it counts this thread too.
    s.cv.notify_all();
    s.cv.wait(lock, [&] { return s.epoch != epoch || !s.fake.load() || s.fake_ns.load() >= until; });
    // Erasing by iterator removes this thread's entry alone; others may sleep with the same
    // deadline and epoch.
    s.fake_sleepers.erase(entry);
    return;
  }
  s.cv.wait_for(lock, std::chrono::microseconds(microseconds), [&] { return s.epoch != epoch; });
}

void SleepUntil(uint64_t host_tick_deadline) {
  auto& s = rex::chrono::State();
  std::unique_lock lock(s.mutex);
  const uint64_t epoch = s.epoch;
  if (s.fake.load()) {
    if (s.fake_ns.load() >= host_tick_deadline) return;
    const auto entry = s.fake_sleepers.emplace(host_tick_deadline, epoch);
    s.cv.notify_all();
    s.cv.wait(lock, [&] { return s.epoch != epoch || !s.fake.load() || s.fake_ns.load() >= host_tick_deadline; });
    s.fake_sleepers.erase(entry);
    return;
  }
  const uint64_t now = rex::chrono::Clock::QueryHostTickCount();
  // Also protects the unsigned subtraction below, which would wrap to a huge wait for a deadline
  // already past.
  if (now >= host_tick_deadline) return;
  s.cv.wait_for(lock, std::chrono::nanoseconds(host_tick_deadline - now), [&] { return s.epoch != epoch; });
}

// Blocks until at least count threads are really asleep on the fake clock, or the clock is no
// longer fake. At time 1000, sleepers of the current epoch with deadlines 1000 and 3000 count as
// one.
void WaitForFakeSleepers(int count) {
  auto& s = rex::chrono::State();
  std::unique_lock lock(s.mutex);
  auto still_asleep = [&] {
    int n = 0;
    for (const auto& [until, epoch] : s.fake_sleepers) n += until > s.fake_ns.load() && epoch == s.epoch;
    return n;
  };
  s.cv.wait(lock, [&] { return still_asleep() >= count || !s.fake.load(); });
}

// Ends only the sleeps already begun; a later one picks up the new epoch and runs its full time.
void InterruptSleeps() {
  auto& s = rex::chrono::State();
  {
    std::lock_guard lock(s.mutex);
    ++s.epoch;
  }
  s.cv.notify_all();
}

}  // namespace rex::thread
