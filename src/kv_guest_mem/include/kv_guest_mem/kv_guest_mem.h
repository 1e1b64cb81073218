#pragma once
// Turning guest addresses into host pointers for host code, never touching an unmapped range.

#include <cstdint>

namespace kv_guest_mem {

// True when the whole range [address, address + length) lies in one heap and is readable.
bool GuestRangeAccessible(uint32_t address, uint32_t length);

// Host pointer of a readable range (base + address, + 0x1000 at or above 0xE0000000), or null.
uint8_t* GuestPointer(uint8_t* base, uint32_t address, uint32_t length);

// The guest address of the first alias window (0xA0000000, 0xC0000000, 0xE0000000, 0x80000000)
// through which the whole physical range is readable, or 0.
uint32_t PhysicalToVirtual(uint32_t physical_address, uint32_t size);

}  // namespace kv_guest_mem
