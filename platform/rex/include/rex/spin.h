#pragma once
// Looking for a condition without sleeping, for a short while: a hand-off between threads that
// usually completes within microseconds is cheaper to watch for than to sleep through and be woken.

#include <chrono>
#include <cstdint>

namespace rex {

// Whether `done` came to hold within `limit`, looking without sleeping. `done` is asked at least once.
template <typename Done>
bool SpinUntil(std::chrono::microseconds limit, Done done) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (uint32_t i = 1;; ++i) {
    if (done()) return true;
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
    if (i % 64 == 0 && std::chrono::steady_clock::now() >= end) return false;
  }
}

}  // namespace rex
