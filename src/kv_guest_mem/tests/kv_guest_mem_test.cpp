/*
 * Checks range validation, host pointers and the physical alias search against memory the fixture
 * really maps, so the accepted and refused addresses are derived from what the allocations return.
 */
#include "kv_guest_mem/kv_guest_mem.h"

#include "rex/testing/guest_test.h"

namespace {

using kv_guest_mem::GuestPointer;
using kv_guest_mem::GuestRangeAccessible;
using kv_guest_mem::PhysicalToVirtual;

class KvGuestMemTest : public rex::testing::GuestTest {};

TEST_F(KvGuestMemTest, RejectsNullEmptyAndWrappingRanges) {
  const uint32_t a = Alloc(0x10000);
  struct Case {
    uint32_t address, length;
    bool ok;
  };
  // a + 0xFFFF with length 1 is the last byte of the allocation, while 0x10001 bytes from a reach
  // one byte too far. The wrapping range would end at 0x100000001, which is 1 in 32 bits.
  const Case cases[] = {
      {0, 16, false}, {a, 0, false}, {a, 0x10000, true}, {a, 0x10001, false}, {a + 0xFFFF, 1, true},
      {0xFFFFF000u, 0x1001, false},  // wraps past 0xFFFFFFFF
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GuestRangeAccessible(c.address, c.length), c.ok) << std::hex << c.address << " " << c.length;
    EXPECT_EQ(GuestPointer(base(), c.address, c.length) != nullptr, c.ok) << std::hex << c.address;
  }
  EXPECT_EQ(GuestPointer(nullptr, a, 4), nullptr);
  EXPECT_EQ(PhysicalToVirtual(0x1000, 0), 0u);
  EXPECT_EQ(PhysicalToVirtual(0x20000000u, 4), 0u);
}

TEST_F(KvGuestMemTest, LastPageOfTheAddressSpacePassesTheWrapTest) {
  // Commit the top page through the 0xE0000000 window.
  auto* heap = memory().LookupHeap(0xFFFFF000u);
  ASSERT_TRUE(heap->AllocFixed(0xFFFFF000u, 0x1000, 0, rex::memory::kAllocationReserve | rex::memory::kAllocationCommit,
                               rex::memory::kProtectRead | rex::memory::kProtectWrite));
  // The exclusive end, 0xFFFFF000 + 0x1000, is 0 in 32 bits although the last byte is 0xFFFFFFFF,
  // so a test that compares only the exclusive end would refuse this page.
  EXPECT_TRUE(GuestRangeAccessible(0xFFFFF000u, 0x1000));
  EXPECT_FALSE(GuestRangeAccessible(0xFFFFF000u, 0x1001));
}

TEST_F(KvGuestMemTest, HostPointerFollowsTheStartAddressOnly) {
  const uint32_t e = AllocPhysical(0x2000, 0xE0000000u);
  EXPECT_EQ(GuestPointer(base(), e, 0x2000), base() + e + 0x1000);
  const uint32_t a = AllocPhysical(0x10000, 0xC0000000u);
  EXPECT_EQ(GuestPointer(base(), a, 16), base() + a);
}

TEST_F(KvGuestMemTest, PhysicalAliasIsReportedWhenItChanges) {
  const uint32_t e = AllocPhysical(0x1000, 0xE0000000u);
  // The mask drops the three window bits, and the search puts them back with an OR. The A and C
  // windows are tried before E, so getting e back shows that both refused the range.
  const uint32_t p = e & 0x1FFFFFFFu;
  const std::string e_line = fmt::format(
      "kv_guest_mem: physical {:08X} reads through the E0000000 alias (64 bytes) -- this is where Corvane's "
      "GPU-visible memory lives",
      p);
  EXPECT_EQ(PhysicalToVirtual(p, 64), e);
  // The window equals the last one reported, so this lookup adds no line.
  EXPECT_EQ(PhysicalToVirtual(p, 64), e);
  EXPECT_EQ(LogTexts(), std::vector<std::string>{e_line});
  // A half-mapped range is refused through every window.
  EXPECT_EQ(PhysicalToVirtual(p + 0xF00, 0x200), 0u);
  const uint32_t a = AllocPhysical(0x10000, 0xA0000000u);
  const uint32_t q = a & 0x1FFFFFFFu;
  EXPECT_EQ(PhysicalToVirtual(q, 16), a);
  EXPECT_EQ(LogTexts().size(), 2u);
  EXPECT_EQ(LogTexts().back(),
            fmt::format("kv_guest_mem: physical {:08X} reads through the A0000000 alias (16 bytes) -- this is where "
                        "Corvane's GPU-visible memory lives",
                        q));
}

}  // namespace
