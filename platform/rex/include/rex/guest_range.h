#pragma once
// The one check that a guest range may be touched before host code reads or writes it. Anything a
// guest, a file or a command stream hands over as an address and a length goes through here.

#include <algorithm>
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

// True when [a, a + n) and [b, b + m) share a byte of memory. In the top 2 GiB the four windows show the
// one physical memory, so there two ranges are compared by the physical bytes they reach, whatever
// windows they are seen through (and a range may run on from one window into the next); below them
// addresses compare as they are. Empty ranges share nothing.
inline bool GuestRangesOverlap(uint32_t a, uint32_t n, uint32_t b, uint32_t m) {
  constexpr uint64_t kWindows = memory::kPhysicalWindows, kMask = memory::kPhysicalSize - 1;
  const uint64_t a_end = uint64_t(a) + n, b_end = uint64_t(b) + m;
  // The parts below the windows.
  if (std::max<uint64_t>(a, b) < std::min({a_end, b_end, kWindows})) return true;
  // The parts in the windows, as physical ranges on the circle of the physical size.
  const uint64_t pa = std::max<uint64_t>(a, kWindows), pb = std::max<uint64_t>(b, kWindows);
  if (pa >= a_end || pb >= b_end) return false;
  const uint64_t na = a_end - pa, nb = b_end - pb;
  if (na >= memory::kPhysicalSize || nb >= memory::kPhysicalSize) return true;
  return ((pb - pa) & kMask) < na || ((pa - pb) & kMask) < nb;
}

// Host pointer of a readable range, or null.
uint8_t* GuestRangePointer(uint8_t* base, uint32_t address, uint32_t length);

// Host pointer of a range that is readable and writable, or null.
uint8_t* GuestRangeWritablePointer(uint8_t* base, uint32_t address, uint32_t length);

}  // namespace rex
