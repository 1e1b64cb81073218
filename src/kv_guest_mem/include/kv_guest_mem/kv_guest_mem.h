#pragma once
// Turning guest addresses into host pointers for host code, never touching an unmapped range. The
// check itself is the runtime's (rex/guest_range.h); these are the names the hooks and the renderer
// know it by.

#include <cstdint>

#include "rex/guest_range.h"

namespace kv_guest_mem {

// True when the whole range [address, address + length) lies in one heap and is readable.
using rex::GuestRangeAccessible;

// Host pointer of a readable range (base + address, + 0x1000 at or above 0xE0000000), or null.
inline constexpr auto& GuestPointer = rex::GuestRangePointer;

// The same with the address first: the guest-range reader the hooks hand to the renderer.
uint8_t* GuestRangeCallback(uint32_t address, uint32_t length, uint8_t* base);

// The guest address of the first physical alias window (the A, C and E windows, then the 8 one)
// through which the whole physical range is readable, or 0.
uint32_t PhysicalToVirtual(uint32_t physical_address, uint32_t size);

}  // namespace kv_guest_mem
