#pragma once
// Test support for the memory module: a fixture that builds heaps over the platform's real kernel
// services, and independent readers of the heaps' guest layouts for invariant checks.

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "game/top_level/heap_addresses.h"
#include "game/top_level/heap_layout.h"
#include "game/top_level/testing/heap_walk.h"
#include "rex/testing/guest_test.h"

namespace game::top_level::testing {

struct HeapDescriptor {
  uint32_t index, size, alignment;
  std::string name;
};

class HeapTest : public rex::testing::GuestTest {
 protected:
  // Calls a guest function with 32-bit arguments and returns r3's low word.
  uint32_t Run(uint32_t address, std::initializer_list<uint64_t> args = {}) {
    Call(address, args);
    return uint32_t(Result());
  }

  // Lays the four heap descriptors (and their name texts) over the image's.
  void LayDescriptors(const std::vector<HeapDescriptor>& descriptors);
  // Small heaps for most tests: 0 and 4 general, 2 physical, 6 general.
  void LaySmallDescriptors(uint32_t size = 1u << 20);

  // Builds a general heap directly in the first static control block; returns the heap.
  uint32_t MakeGeneralHeap(uint32_t size, uint32_t alignment = 32, const std::string& name = "TestHeap");
  // Builds a physical heap over an arena of `size` bytes at `arena` (allocated when 0).
  uint32_t MakePhysicalHeap(uint32_t size, uint32_t arena = 0);

  uint32_t Alloc6(uint32_t size, uint32_t index = 6, uint32_t tag = 0x1234, uint32_t alignment = 0) {
    return Run(addr::kHeapAlloc, {index, size, tag, alignment});
  }

  bool Filled(uint32_t address, uint8_t value, uint32_t count);
};

// ---- Independent readers of the heaps' layouts (game/top_level/testing/heap_walk.h) ----
// Ring and free list ascending and consistent both ways, the free list equal to the free ring
// blocks, no two free neighbours, boundary blocks first and last.
::testing::AssertionResult GeneralHeapConsistent(const uint8_t* base, uint32_t heap);
// In-use list ascending, contiguous over the managed range, 32-byte granular, no two free
// neighbours, and every pool record in exactly one list.
::testing::AssertionResult PhysicalHeapConsistent(const uint8_t* base, uint32_t heap);

}  // namespace game::top_level::testing
