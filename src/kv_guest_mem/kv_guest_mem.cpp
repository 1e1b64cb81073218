#include "kv_guest_mem/kv_guest_mem.h"

#include <atomic>

#include "rex/guest_access.h"
#include "rex/kernel.h"
#include "rex/logging.h"

namespace kv_guest_mem {
namespace {

constexpr uint32_t kAliasWindows[] = {0xA0000000u, 0xC0000000u, 0xE0000000u, 0x80000000u};

// The window named in the last alias report; two threads finding a new one at once may both log.
std::atomic<uint32_t> g_last_reported_alias{0};

bool RangeReadable(uint32_t address, uint32_t length) {
  // Rejects null, empty and ranges that would wrap past 0xFFFFFFFF.
  if (address == 0 || length == 0 || address - 1u >= 0u - length) return false;
  rex::system::KernelState* ks = rex::system::kernel_state();
  if (!ks || !ks->memory()) return false;
  rex::memory::BaseHeap* heap = ks->memory()->LookupHeap(address);
  if (!heap) return false;
  return (heap->QueryRangeAccess(address, address + (length - 1)) & rex::memory::kProtectRead) != 0;
}

}  // namespace

bool GuestRangeAccessible(uint32_t address, uint32_t length) { return RangeReadable(address, length); }

uint8_t* GuestPointer(uint8_t* base, uint32_t address, uint32_t length) {
  if (!base || !RangeReadable(address, length)) return nullptr;
  return rex::HostPtr(base, address);
}

uint32_t PhysicalToVirtual(uint32_t physical_address, uint32_t size) {
  if (physical_address >= 0x20000000u || size == 0) return 0;
  for (uint32_t window : kAliasWindows) {
    const uint32_t address = physical_address | window;
    if (!RangeReadable(address, size)) continue;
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
