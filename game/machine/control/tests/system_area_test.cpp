// The system area's routing to the CPU's register blocks and its latch, and paged reads through the
// page table with pages that run on, end at their block or are not mapped.
#include "../../bus/tests/machine_test_support.h"
#include "game/cpu/addresses.h"

namespace game::machine::testing {
namespace {

class SystemAreaTest : public MachineTest {};

TEST_F(SystemAreaTest, TheLatchKeepsTheLastValueZeroExtended) {
  BusWrite(0xF80002, {0x81, 0x82});
  EXPECT_EQ(BusRead(1, 0xF80000), Bytes{0x82});
  EXPECT_EQ(BusRead(4, 0xF80001), (Bytes{0x00, 0x00, 0x81, 0x82}));
  EXPECT_EQ(BusRead(16, 0xF80000, 0x5A),
            (Bytes{0x00, 0x00, 0x81, 0x82, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A}));
  BusWrite(0xF80000, {1, 2, 3, 4, 5, 6, 7, 8});  // only source word 0
  EXPECT_EQ(rex::Load32(base(), addr::kSystemLatch), 0x01020304u);
  BusWrite(0xF80003, {0xEE});
  EXPECT_EQ(BusRead(2, 0xF80000), (Bytes{0x00, 0xEE}));
  EXPECT_EQ(BusRead(4, 0xF80004, 0x5A), Bytes(4, 0x5A));
}

TEST_F(SystemAreaTest, RegisterRangesGoToTheCpuBlocksWithTheWidth) {
  auto& irq_read = FakeAt(cpu::addr::kIrqRegsRead);
  auto& irq_write = FakeAt(cpu::addr::kIrqRegsWrite);
  auto& scaled_read = FakeAt(cpu::addr::kScaledRegsRead);
  auto& scaled_write = FakeAt(cpu::addr::kScaledRegsWrite);
  BusRead(1, 0xE00000);
  BusRead(8, 0xE80000);
  BusRead(4, 0xE80008);  // past the block: nothing
  BusWrite(0xE80004, {0, 0, 0, 1});
  BusRead(4, 0xF00017);
  BusRead(4, 0xF00018);  // nothing
  BusWrite(0xF00000, Bytes(16, 0));
  ASSERT_EQ(irq_read.count(), 2u);
  EXPECT_EQ(uint32_t(irq_read.calls()[0].r3), 0xE00000u);
  EXPECT_EQ(uint32_t(irq_read.calls()[0].r5), 1u);
  EXPECT_EQ(uint32_t(irq_read.calls()[1].r3), 0xE80000u);
  EXPECT_EQ(uint32_t(irq_read.calls()[1].r5), 8u);
  ASSERT_EQ(irq_write.count(), 1u);
  EXPECT_EQ(uint32_t(irq_write.calls()[0].r5), 4u);
  ASSERT_EQ(scaled_read.count(), 1u);
  EXPECT_EQ(uint32_t(scaled_read.calls()[0].r3), 0xF00017u);
  ASSERT_EQ(scaled_write.count(), 1u);
  EXPECT_EQ(uint32_t(scaled_write.calls()[0].r5), 16u);
}

TEST_F(SystemAreaTest, PagedReadsRunOnInTheirBlockAndStopAtItsEnd) {
  const uint32_t block5 = Alloc(blocks::kSizes[5]), block6 = Alloc(blocks::kSizes[6]);
  LayWords(addr::kEmuBlockTable + 4 * 5, {block5});
  LayWords(addr::kEmuBlockTable + 4 * 6, {block6});
  Put(block5 + 0xFFE, {0x11, 0x22, 0x33, 0x44});
  Put(block6 + 0xFFE, {0x55, 0x66});
  Call(addr::kEmuPageTableClear);
  Call(addr::kEmuPageTableSet, {0x2000000, block5});
  Call(addr::kEmuPageTableSet, {0x2002000, block6});
  // Past the page into the guest memory that follows it, still inside block 5.
  EXPECT_EQ(BusRead(4, 0x2000FFE), (Bytes{0x44, 0x33, 0x22, 0x11}));
  // Past block 6's end: zeros.
  EXPECT_EQ(BusRead(4, 0x2002FFE), (Bytes{0x00, 0x00, 0x66, 0x55}));
  EXPECT_EQ(BusRead(2, 0x2002FFE), (Bytes{0x66, 0x55}));
  // Not mapped: zeros.
  EXPECT_EQ(BusRead(8, 0x2005000), Bytes(8, 0));
  EXPECT_EQ(BusRead(1, 0x2FFFFFF), Bytes{0});
}

}  // namespace
}  // namespace game::machine::testing
