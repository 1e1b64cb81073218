// Guarded guest memory: the byte after a guarded block is a real no-access page, for the range checks
// and for the host alike.

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "rex/guest_range.h"
#include "rex/sanitizers.h"
#include "rex/testing/guest_test.h"

namespace rex {
namespace {

using testing::FakeHeapMode;
using testing::GuardedMemory;
using testing::GuestTest;

class GuardedMemoryTest : public GuestTest {
 protected:
  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    GuestTest::SetUp();
  }
  // Reads one guest byte in a way the compiler cannot drop.
  static void Touch(uint8_t* base, uint32_t address) {
    volatile uint8_t v = Load8(base, address);
    (void)v;
  }
};

constexpr uint32_t kAllocate = 0x82400000u, kFree = 0x82400040u;

// Under AddressSanitizer a kept range's no-access pages are its poison, and a read of one is its
// report; elsewhere they fault.
constexpr const char* kKeptGuardDeath = REX_ASAN ? "use-after-poison" : "";

TEST_F(GuardedMemoryTest, AnInputEndsDirectlyBeforeANoAccessPage) {
  for (uint32_t size : {0u, 1u, 7u, 4095u, 4096u, 4097u, 10000u}) {
    std::vector<uint8_t> bytes(size);
    for (uint32_t i = 0; i < size; ++i) bytes[i] = uint8_t(i * 7 + 1);
    const uint32_t a = GuardedInput(bytes);
    ASSERT_NE(a, 0u);
    EXPECT_EQ((a + size) % 0x1000, 0u) << size;
    if (size) {
      EXPECT_TRUE(GuestRangeAccessible(a, size, memory::kProtectRead | memory::kProtectWrite)) << size;
      EXPECT_EQ(std::memcmp(HostPtr(base(), a), bytes.data(), size), 0) << size;
    }
    EXPECT_FALSE(GuestRangeAccessible(a + size, 1)) << size;
    EXPECT_FALSE(GuestRangeAccessible(a, size + 1)) << size;
  }
}

TEST_F(GuardedMemoryTest, ReadingOneBytePastTheInputFaults) {
  const uint32_t a = GuardedInput("corvane");
  Touch(base(), a + 6);  // the last byte is fine
  EXPECT_DEATH(Touch(base(), a + 7), "");
}

TEST_F(GuardedMemoryTest, GuardedPhysicalMemoryFaultsThroughItsWindow) {
  GuardedMemory physical(memory(), testing::kGuardedPhysicalHeap);
  const uint8_t bytes[3] = {1, 2, 3};
  const uint32_t a = physical.Place(bytes);
  ASSERT_GE(a, 0xE0000000u);
  EXPECT_EQ(Load8(base(), a + 2), 3u);
  EXPECT_FALSE(GuestRangeAccessible(a, 4));
  EXPECT_DEATH(Touch(base(), a + 3), "");
  // Code that reads physical memory directly meets the guard too.
  const uint32_t guard = (a + 3) & 0x1FFFFFFFu;
  EXPECT_EQ(memory().physical_heap()->QueryRangeAccess(guard - 3, guard), 0u);
  EXPECT_DEATH(Touch(memory().TranslatePhysical(guard), 0), "");
  EXPECT_TRUE(physical.Free(a));
  Touch(memory().TranslatePhysical(guard), 0);  // readable again once the block is gone
  EXPECT_FALSE(physical.Free(a));
  EXPECT_EQ(physical.live_blocks(), 0u);
}

// Blocks of a kept range: guarded and zeroed like mapped ones, no-access once freed or after FreeAll,
// at the same addresses for the same allocations after every FreeAll.
TEST_F(GuardedMemoryTest, AKeptRangeHandsOutGuardedZeroedBlocksAndStartsOverAtFreeAll) {
  GuardedMemory kept(memory(), testing::kGuardedVirtualHeap, GuardedMemory::Mapping::kKeptRange);
  const auto zero = [&](uint32_t from, uint32_t to) {
    for (uint32_t x = from; x < to; ++x) {
      if (Load8(base(), x) != 0) return false;
    }
    return true;
  };
  const uint32_t a = kept.Allocate(10), b = kept.Allocate(5000), empty = kept.Allocate(0);
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  for (const auto& [block, size] : {std::pair{a, 10u}, std::pair{b, 5000u}, std::pair{empty, 0u}}) {
    EXPECT_EQ((block + size) % 0x1000, 0u) << size;
    EXPECT_FALSE(GuestRangeAccessible(block + size, 1)) << size;
    if (size) {
      EXPECT_TRUE(GuestRangeAccessible(block, size, memory::kProtectRead | memory::kProtectWrite)) << size;
    }
    FillGuest(base(), block & ~0xFFFu, 0xAB, block + size - (block & ~0xFFFu));
  }
  EXPECT_DEATH(Touch(base(), a + 10), kKeptGuardDeath);
  EXPECT_DEATH(Touch(base(), b + 5000), kKeptGuardDeath);

  EXPECT_TRUE(kept.Free(a));
  EXPECT_FALSE(kept.Free(a));
  EXPECT_FALSE(GuestRangeAccessible(a, 1));
  EXPECT_DEATH(Touch(base(), a), kKeptGuardDeath);
  // A freed block's page goes to the next block of its size, zeroed.
  const uint32_t c = kept.Allocate(7);
  EXPECT_EQ(c & ~0xFFFu, a & ~0xFFFu);
  EXPECT_TRUE(zero(c & ~0xFFFu, c + 7));
  EXPECT_FALSE(kept.Free(a)) << "only the block now on the page is live";
  EXPECT_EQ(kept.live_blocks(), 3u);

  kept.FreeAll();
  EXPECT_EQ(kept.live_blocks(), 0u);
  EXPECT_FALSE(kept.Free(c));
  for (uint32_t block : {b, c}) EXPECT_FALSE(GuestRangeAccessible(block, 1));
  EXPECT_DEATH(Touch(base(), b), kKeptGuardDeath);
  EXPECT_EQ(kept.Allocate(10), a);
  EXPECT_EQ(kept.Allocate(5000), b);
  EXPECT_TRUE(zero(a & ~0xFFFu, a + 10));
  EXPECT_TRUE(zero(b & ~0xFFFu, b + 5000));
  EXPECT_TRUE(GuestRangeAccessible(b, 5000, memory::kProtectRead | memory::kProtectWrite));

  // A block of many pages is zeroed too when its pages come back.
  kept.FreeAll();
  const uint32_t many = kept.Allocate(100000);
  FillGuest(base(), many, 0xAB, 100000);
  kept.FreeAll();
  EXPECT_EQ(kept.Allocate(100000), many);
  EXPECT_TRUE(zero(many, many + 100000));

  // Past 4 MiB a block is mapped on its own, guarded the same way.
  const uint32_t large = kept.Allocate(5u << 20);
  ASSERT_NE(large, 0u);
  EXPECT_FALSE(GuestRangeAccessible(large + (5u << 20), 1));
  EXPECT_TRUE(zero(large + (5u << 20) - 64, large + (5u << 20)));
  EXPECT_TRUE(kept.Free(large));
  EXPECT_FALSE(GuestRangeAccessible(large, 1));
}

// A kept block's pages can take other protections as well (read-only holds for the host, and the
// block still comes back zeroed), and once the range goes its pages take plain allocations again.
TEST_F(GuardedMemoryTest, AKeptRangeHoldsOtherProtectionsAndLeavesPlainPages) {
  uint32_t a = 0;
  {
    GuardedMemory kept(memory(), testing::kGuardedVirtualHeap, GuardedMemory::Mapping::kKeptRange);
    a = kept.Allocate(4096);
    ASSERT_NE(a, 0u);
    FillGuest(base(), a, 0xAB, 4096);
    memory::BaseHeap* heap = memory().LookupHeap(a);
    ASSERT_TRUE(heap->Protect(a, 4096, memory::kProtectRead));
    EXPECT_EQ(Load8(base(), a + 100), 0xABu);
    EXPECT_FALSE(GuestRangeAccessible(a, 1, memory::kProtectWrite));
    EXPECT_DEATH(Store8(base(), a + 100, 1), "");
    EXPECT_TRUE(kept.Free(a));
    EXPECT_DEATH(Touch(base(), a), "");
    EXPECT_EQ(kept.Allocate(4096), a);
    Store8(base(), a + 100, 1);
    EXPECT_EQ(Load8(base(), a + 99), 0u);
    EXPECT_EQ(Load8(base(), a + 100), 1u);
  }
  memory::BaseHeap* heap = memory().LookupHeap(a);
  ASSERT_TRUE(heap->AllocFixed(a, 0x2000, 0x1000, memory::kAllocationReserve | memory::kAllocationCommit,
                               memory::kProtectRead | memory::kProtectWrite));
  Store8(base(), a, 1);
  Store8(base(), a + 0x1000, 2);
  EXPECT_EQ(Load8(base(), a) + Load8(base(), a + 0x1000), 3u);
  EXPECT_TRUE(heap->Release(a));
}

TEST_F(GuardedMemoryTest, GuardedFakeHeapBlocksFaultPastTheirEndAndAfterTheirFree) {
  testing::FakeHeap& heap = UseFakeHeap(kAllocate, kFree, 1u << 20, FakeHeapMode::kGuardPages);
  Call(kAllocate, {10});
  const uint32_t block = uint32_t(Result());
  Call(kAllocate, {20});
  const uint32_t other = uint32_t(Result());
  EXPECT_EQ((block + 10) % 0x1000, 0u);
  EXPECT_EQ(Load8(base(), block + 9), 0xCDu);
  EXPECT_EQ(heap.live_blocks().size(), 2u);
  EXPECT_DEATH(Touch(base(), block + 10), "");
  Call(kFree, {block});
  EXPECT_EQ(heap.frees(), 1u);
  EXPECT_FALSE(GuestRangeAccessible(block, 1));
  EXPECT_DEATH(Touch(base(), block), "");
  EXPECT_EQ(Load8(base(), other + 19), 0xCDu);
  // The byte budget counts live blocks only.
  EXPECT_THROW(Call(kAllocate, {1u << 20}), std::runtime_error);
  Call(kFree, {other});
  Call(kAllocate, {1u << 20});
  EXPECT_EQ(heap.allocations(), 3u);
}

}  // namespace
}  // namespace rex
