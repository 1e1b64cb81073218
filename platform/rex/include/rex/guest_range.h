#pragma once
// The one check that a guest range may be touched before host code reads or writes it. Anything a
// guest, a file or a command stream hands over as an address and a length goes through here.

#include <cstdint>

#include "rex/guest_access.h"
#include "rex/memory.h"

namespace rex {

// True when [address, address + length) is not empty, starts above 0, does not wrap past
// 0xFFFFFFFF, lies in one heap of the process's guest memory and every page of it grants `access`
// (memory::kProtectRead, kProtectWrite or both).
bool GuestRangeAccessible(uint32_t address, uint32_t length, uint32_t access = memory::kProtectRead);

// True when the host bytes of [address, address + length) are one run: the range lies wholly below the
// shifted top window or wholly inside it, and ends by 4 GiB. Says nothing of whether it may be touched.
inline bool HostContiguous(uint32_t address, uint64_t length) {
  const uint64_t end = uint64_t(address) + length;
  return end <= kHighWindowBase || (address >= kHighWindowBase && end <= (uint64_t(1) << 32));
}

// Host pointer of a readable range, or null.
uint8_t* GuestRangePointer(uint8_t* base, uint32_t address, uint32_t length);

// Host pointer of a range that is readable and writable, or null.
uint8_t* GuestRangeWritablePointer(uint8_t* base, uint32_t address, uint32_t length);

}  // namespace rex
