// Guarded guest memory: the byte after a guarded block is a real no-access page, for the range checks
// and for the host alike.

#include <cstring>
#include <string>
#include <vector>

#include "rex/guest_range.h"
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
