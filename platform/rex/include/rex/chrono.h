#pragma once
// Guest and host clocks. Tests switch to a fake clock that only moves when they advance it, and
// sleeping threads then wake on the fake clock instead of real time.

#include <cstdint>

namespace rex::chrono {

class Clock {
 public:
  // The console's time base.
  static constexpr uint64_t guest_tick_frequency() { return 50'000'000ull; }
  static uint64_t QueryGuestTickCount();
  // The guest tick count that a host tick count (nanoseconds) stands for.
  static uint64_t GuestTicksAt(uint64_t host_ticks) {
    return uint64_t((unsigned __int128)host_ticks * guest_tick_frequency() / host_tick_frequency());
  }
  // Host ticks are nanoseconds.
  static constexpr uint64_t host_tick_frequency() { return 1'000'000'000ull; }
  static uint64_t QueryHostTickCount();
  // Microseconds since the clock started (real or fake).
  static uint64_t QueryHostMicroseconds() { return QueryHostTickCount() / 1000; }

  static void SetFake(bool fake);
  static bool is_fake();
  // Moves the fake clock forward and wakes the threads whose sleep has ended.
  static void AdvanceFake(uint64_t nanoseconds);
};

}  // namespace rex::chrono

namespace rex::thread {
// Sleeps for the given microseconds on the current clock (real or fake).
void Sleep(uint64_t microseconds);
// Sleeps until the host tick count (nanoseconds, real or fake) reaches the deadline; returns at once
// when it already has. A loop that read the clock and then sleeps to a deadline taken from that
// reading cannot miss a move of the clock made in between, as a relative sleep could.
void SleepUntil(uint64_t host_tick_deadline);
// Ends every current sleep at once (used by shutdown paths and tests).
void InterruptSleeps();
// Blocks until at least `count` threads are asleep on the fake clock (tests use it before they
// advance the clock, so no wake-up is missed). A thread whose sleep the clock has already ended
// does not count, even before it has woken, so after an advance this waits for the thread to go
// back to sleep.
void WaitForFakeSleepers(int count);
}  // namespace rex::thread
