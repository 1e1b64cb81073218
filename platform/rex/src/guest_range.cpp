/*
 * Checks a guest address range against the page rights of the heap that holds it, and only then
 * turns it into a host pointer, answering nullptr for a range that fails.
 */
#include "rex/guest_range.h"

#include "rex/guest_access.h"
#include "rex/kernel.h"

namespace rex {

bool GuestRangeAccessible(uint32_t address, uint32_t length, uint32_t access) {
  // The last test rejects ranges that run past 4 GiB without overflowing: 0xFFFFF000 with length
  // 0x1000 passes, with 0x1001 it fails.
  if (address == 0 || length == 0 || address - 1u >= 0u - length) return false;
  system::KernelState* ks = system::kernel_state();
  if (!ks || !ks->memory()) return false;
  memory::BaseHeap* heap = ks->memory()->LookupHeap(address);
  if (!heap) return false;
  return (heap->QueryRangeAccess(address, address + (length - 1)) & access) == access;
}

uint8_t* GuestRangePointer(uint8_t* base, uint32_t address, uint32_t length) {
  if (!base || !GuestRangeAccessible(address, length, memory::kProtectRead)) return nullptr;
  return HostPtr(base, address);
}

uint8_t* GuestRangeWritablePointer(uint8_t* base, uint32_t address, uint32_t length) {
  if (!base || !GuestRangeAccessible(address, length, memory::kProtectRead | memory::kProtectWrite)) return nullptr;
  return HostPtr(base, address);
}

}  // namespace rex
