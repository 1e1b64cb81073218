#pragma once
// Looking for a condition without sleeping, for a short while: a hand-off between threads that
// usually completes within microseconds is cheaper to watch for than to sleep through and be woken.
// After a first stretch of plain looking, the looking thread yields its processor at each look at
// the clock, so a thread that shares the processor with it (often the very one it waits for) runs
// rather than waits for the look to end.

#include <sched.h>

#include <chrono>
#include <cstdint>
#include <mutex>

namespace rex {

// How long a look runs before it starts yielding.
inline constexpr std::chrono::microseconds kSpinBeforeYield{10};

// Whether `done` came to hold within `limit`, looking without sleeping. `done` is asked at least once.
template <typename Done>
bool SpinUntil(std::chrono::microseconds limit, Done done) {
  const auto start = std::chrono::steady_clock::now();
  const auto end = start + limit, yield_from = start + kSpinBeforeYield;
  for (uint32_t i = 1;; ++i) {
    if (done()) return true;
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
    if (i % 64 == 0) {
      const auto now = std::chrono::steady_clock::now();
      if (now >= end) return false;
      if (now >= yield_from) ::sched_yield();
    }
  }
}

// Takes `m`, trying it a short while before blocking on it: a lock that another running thread holds
// for a few instructions comes free sooner than a sleep and a wake take.
template <typename Mutex>
std::unique_lock<Mutex> LockSpinning(Mutex& m, std::chrono::microseconds limit = std::chrono::microseconds(20)) {
  if (SpinUntil(limit, [&] { return m.try_lock(); })) return std::unique_lock<Mutex>(m, std::adopt_lock);
  return std::unique_lock<Mutex>(m);
}

}  // namespace rex
