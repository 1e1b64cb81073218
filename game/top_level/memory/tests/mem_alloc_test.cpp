/*
 * Checks how an allocation's attribute word becomes a heap index and an alignment, and how a free
 * finds the heap from the address alone. The first test puts a fake at the heap front end and
 * reads the registers it was handed. The fill and free tests lay small descriptors instead, let
 * the first allocation create real heaps, and look at the memory and ranges left behind.
 */
#include "memory_test_support.h"
#include "rex/guest_access.h"

namespace game::top_level::testing {
namespace {

using rex::Load32;

class MemAllocTest : public HeapTest {};

TEST_F(MemAllocTest, AttributeWordChoosesHeapIndexAndAlignment) {
  const uint32_t block = Alloc(0x1000);  // zero-fill requests write to it
  auto& heap_alloc = FakeAt(addr::kHeapAlloc).Returns(block);
  struct Case {
    uint32_t attributes, index, alignment;
  };
  // physical = bit 31, protection class = bits 28-29, alignment code = bits 24-27.
  const Case cases[] = {
      {0x24800000u, 6, 0},      {0x64800000u, 6, 0},      {0x0F000000u, 6, 0},     // not physical
      {0x81000000u, 6, 0},      {0x91000000u, 6, 0},      {0xB1000000u, 6, 0},     // code 1
      {0xA0000000u, 6, 4096},   {0xE08D0000u, 6, 4096},   {0xA4000000u, 6, 32},    // protection 2
      {0xAF000000u, 6, 32768},                                                       //
      {0x90000000u, 2, 4096},   {0x80000000u, 2, 4096},   {0xBB000000u, 2, 2048},  // codes 0, 11, 12
      {0x9C000000u, 2, 4096},   {0x8C000000u, 2, 4096},                            //
      {0x94000000u, 4, 32},     {0x92000000u, 4, 32},     {0x95000000u, 4, 32},    // codes 2-5
      {0x84000000u, 0, 32},     {0xB3000000u, 0, 32},                              //
      {0x96000000u, 0, 64},     {0x87000000u, 0, 128},    {0xB8000000u, 0, 256},   // codes 6-10, 13-15
      {0x99000000u, 0, 512},    {0x8A000000u, 0, 1024},   {0x9D000000u, 0, 8192},  //
      {0xBE000000u, 0, 16384},  {0x8F000000u, 0, 32768},
  };
  // Traced: 0x94000000 is physical with protection class 1 and code 4, so heap 4 at alignment 32.
  // The same code goes to heap 0 under class 0 (0x84000000) and to heap 6 under class 2
  // (0xA4000000).
  for (const Case& c : cases) {
    EXPECT_EQ(Run(addr::kMemAlloc, {100, c.attributes}), block);
    const auto& call = heap_alloc.calls().back();
    EXPECT_EQ(call.r3, c.index) << std::hex << c.attributes;
    EXPECT_EQ(call.r4, 100u);
    EXPECT_EQ(call.r5, Load32(base(), addr::kMemAllocTagWord));
    EXPECT_EQ(call.r6, c.alignment) << std::hex << c.attributes;
  }
  EXPECT_EQ(Run(addr::kMemDefaultAllocParam), Load32(base(), addr::kMemAllocTagWord));
}

TEST_F(MemAllocTest, AlignmentCodesOfPhysicalRequestsOnly) {
  // From code 5 to 15 the alignment is 1 << code, so 7 gives 128. Entry 16 is one past the
  // four-bit field and must give 0.
  const uint32_t expected[17] = {4096, 0, 32, 32, 32, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192, 16384, 32768, 0};
  for (uint32_t code = 0; code < 17; ++code) {
    EXPECT_EQ(Run(addr::kMemAlignmentFromCode, {code, 1}), expected[code]) << code;
    EXPECT_EQ(Run(addr::kMemAlignmentFromCode, {code, 0}), 0u) << code;
  }
}

TEST_F(MemAllocTest, ZeroFillCoversExactlyTheRequestedSize) {
  LaySmallDescriptors();
  const uint32_t filled = Run(addr::kMemAlloc, {10, 0x40000000u});
  EXPECT_TRUE(Filled(filled, 0, 10));
  // The next byte keeps its non-zero fill, so zeroing rounded up to the block's size would fail
  // here.
  EXPECT_NE(rex::Load8(base(), filled + 10), 0);
  const uint32_t empty = Run(addr::kMemAlloc, {0, 0x40000000u});  // a 4-byte block, nothing filled
  // The heap is asked for 4 bytes, but the zero-fill goes by the caller's 0.
  EXPECT_EQ(Load32(base(), empty - 32 + general_heap::kRequestedSize), 4u);
  EXPECT_TRUE(Filled(empty, 0xCD, 4));
  EXPECT_TRUE(Filled(Run(addr::kMemAlloc, {10, 0x24800000u}), 0xCD, 10));
  const uint32_t physical = Run(addr::kMemAlloc, {5000, 0xE08D0000u});  // heap 6, aligned, zeroed
  EXPECT_EQ(physical % 4096, 0u);
  EXPECT_TRUE(Filled(physical, 0, 5000));
}

TEST_F(MemAllocTest, MemFreeReturnsTheBlockToItsOwnHeap) {
  LaySmallDescriptors();
  const uint32_t in4 = Run(addr::kMemAlloc, {64, 0x94000000u});
  const uint32_t in2 = Run(addr::kMemAlloc, {64, 0x90000000u});
  EXPECT_EQ(Run(addr::kHeapIndexOf, {in4}), 4u);
  EXPECT_EQ(Run(addr::kHeapIndexOf, {in2}), 2u);
  Call(addr::kMemFree, {in4});
  Call(addr::kMemFree, {in2});
  const uint32_t heap4 = Load32(base(), addr::kHeapTable + 16), heap2 = Load32(base(), addr::kHeapTable + 8);
  EXPECT_EQ(Run(addr::kGeneralHeapBlockSize, {heap4, in4}), 0xFFFFFFFFu);
  EXPECT_EQ(ReadRanges(base(), heap2).size(), 1u);

  // Put in after the frees above, which need the real function; null and an address in no heap
  // must not get this far.
  auto& heap_free = FakeAt(addr::kHeapFree);
  Call(addr::kMemFree, {0});
  Call(addr::kMemFree, {0x40001000u});
  EXPECT_EQ(heap_free.count(), 0u);
}

}  // namespace
}  // namespace game::top_level::testing
