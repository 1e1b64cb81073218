// The kernel's clocks, the host threads' ids and the debug output.
#include "guest/kernel.h"

#include <atomic>
#include <string>
#include <string_view>

#include "rex/chrono.h"
#include "rex/logging.h"

namespace guest {

uint64_t PerformanceCounter() { return rex::chrono::Clock::QueryGuestTickCount(); }
uint64_t PerformanceFrequency() { return rex::chrono::Clock::guest_tick_frequency(); }
uint32_t TickCountMs() { return uint32_t(rex::chrono::Clock::QueryHostTickCount() / 1'000'000u); }

uint32_t detail::NewHostThreadId() {
  constexpr uint32_t kFirstHostThreadId = 1u << 31 | 1;
  static std::atomic<uint32_t> next_host_id{kFirstHostThreadId};
  return next_host_id.fetch_add(1);
}

void DebugPrint(const std::string& text) {
  std::string_view t = text;
  while (!t.empty() && (t.back() == '\n' || t.back() == '\r')) t.remove_suffix(1);
  rex::LogInfo("core", "{}", t);
}

// 100 ns units since 1601-01-01: the system time reads the clock as counting from 1970.
constexpr uint64_t kEpochDelta = 116444736000000000ull;
uint64_t SystemTime() { return kEpochDelta + rex::chrono::Clock::QueryHostTickCount() / 100; }

int64_t WaitTimeoutMicroseconds(int64_t timeout) {
  if (timeout < 0) return -(timeout / 10);
  const uint64_t now = SystemTime();
  return uint64_t(timeout) > now ? int64_t((uint64_t(timeout) - now) / 10) : 0;
}

}  // namespace guest
