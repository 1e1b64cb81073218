#include "kv_guest_mem/kv_guest_mem.h"

#include <atomic>

#include "rex/logging.h"

namespace kv_guest_mem {
namespace {

// The windows through which physical memory is seen, in the order they are tried.
constexpr uint32_t kCachedAliasWindow = 0x80000000u;
constexpr uint32_t kAliasWindows[] = {0xA0000000u, 0xC0000000u, 0xE0000000u, kCachedAliasWindow};

// The window named in the last alias report; two threads finding a new one at once may both log.
std::atomic<uint32_t> g_last_reported_alias{0};

}  // namespace

uint8_t* GuestRangeCallback(uint32_t address, uint32_t length, uint8_t* base) {
  return rex::GuestRangePointer(base, address, length);
}

uint32_t PhysicalToVirtual(uint32_t physical_address, uint32_t size) {
  if (physical_address >= 0x20000000u || size == 0) return 0;
  for (uint32_t window : kAliasWindows) {
    const uint32_t address = physical_address | window;
    if (!rex::GuestRangeAccessible(address, size)) continue;
    if (g_last_reported_alias.exchange(window) != window) {
      rex::LogWarn("core",
                   "kv_guest_mem: physical {:08X} reads through the {:08X} alias ({} bytes) -- this is where "
                   "Corvane's GPU-visible memory lives",
                   physical_address, window, size);
    }
    return address;
  }
  return 0;
}

}  // namespace kv_guest_mem
