// The memory-format handlers: a program storing and loading through every mode and width, checked
// byte for byte in work RAM; effective addresses per mode; loads the bus leaves unanswered; and the
// coprocessor transfers.
#include <gmock/gmock.h>

#include <bit>

#include "game/cpu/testing/cpu_test_support.h"
#include "game/coprocessor/addresses.h"
#include "game/coprocessor/state_layout.h"
#include "game/machine/machine_layout.h"

namespace game::cpu::testing {
namespace {

// Fixture for the memory-format instructions. The tests preset the base, index and data registers
// after Boot and then compare registers and emulated memory.
class MemoryTest : public CpuTest {
 protected:
  static constexpr uint32_t kW = 0x580000;  // the work-RAM area the program uses
};

TEST_F(MemoryTest, AProgramStoresAndLoadsThroughEveryModeAndWidth) {
  constexpr uint32_t W = kW;
  Assembler a(kCode);
  // Stores: base 20 = W, index 21 = 8, index 22 = 0x02000000 (scaled by 128 it wraps to 0).
  a << MemInsn(op::kStoreHalf, Am::kBase, {.reg = 3, .base = 20});
  a << MemInsn(op::kStoreByte, Am::kBaseOffset, {.reg = 3, .base = 20, .value = 0x10});
  // The relative mode counts from 8 bytes past the instruction's own address, so the displacement
  // is the target minus (Here() + 8), with Here() taken before this instruction is added.
  a << MemInsn(op::kStoreTwoWords, Am::kRelative, {.reg = 3, .value = W + 0x20 - (a.Here() + 8)});
  // Index 8 scaled by 2^3 adds 0x40, so registers 4 to 6 go to W + 0x40.
  a << MemInsn(op::kStoreThreeWords, Am::kBaseIndex, {.reg = 4, .base = 20, .index = 21, .scale = 3});
  a << MemInsn(op::kStoreFourWords, Am::kDisp, {.reg = 3, .value = W + 0x60});
  a << MemInsn(op::kStoreWord, Am::kBaseDisp, {.reg = 6, .base = 20, .value = 0x80});
  // No base register in this mode: 8 * 2 + W + 0x80 gives W + 0x90.
  a << MemInsn(op::kStoreHalf, Am::kIndexDisp, {.reg = 5, .index = 21, .scale = 1, .value = W + 0x80});
  a << MemInsn(op::kStoreByte, Am::kBaseIndexDisp, {.reg = 6, .base = 20, .index = 22, .scale = 7, .value = 0xA0});
  // The largest offset tried here, and an unaligned one: the word covers W + 0xFFF to W + 0x1002,
  // which is why the area compared below is 0x1010 bytes long.
  a << MemInsn(op::kStoreWord, Am::kBaseOffset, {.reg = 4, .base = 20, .value = 0xFFF});
  a << MemInsn(op::kStoreWord, Am::kOffset, {.reg = 3, .value = 0x20});  // program memory takes no writes
  // Loads.
  a << MemInsn(op::kLoadWord, Am::kOffset, {.reg = 8, .value = 0xC});
  a << MemInsn(op::kLoadSignedByte, Am::kBaseOffset, {.reg = 9, .base = 20, .value = 0x10});
  a << MemInsn(op::kLoadByte, Am::kBaseOffset, {.reg = 10, .base = 20, .value = 0x10});
  a << MemInsn(op::kLoadSignedHalf, Am::kBase, {.reg = 11, .base = 20});
  a << MemInsn(op::kLoadHalf, Am::kBase, {.reg = 12, .base = 20});
  a << MemInsn(op::kLoadTwoWords, Am::kRelative, {.reg = 13, .value = W + 0x20 - (a.Here() + 8)});
  a << MemInsn(op::kLoadThreeWords, Am::kBaseIndex, {.reg = 15, .base = 20, .index = 21, .scale = 3});
  a << MemInsn(op::kLoadWord, Am::kBaseDisp, {.reg = 18, .base = 20, .value = 0x80});
  a << MemInsn(op::kLoadSignedHalf, Am::kIndexDisp, {.reg = 19, .index = 21, .scale = 1, .value = W + 0x80});
  a << MemInsn(op::kLoadSignedByte, Am::kBaseIndexDisp, {.reg = 24, .base = 20, .index = 22, .scale = 7, .value = 0xA0});
  a << MemInsn(op::kLoadWord, Am::kBaseOffset, {.reg = 25, .base = 20, .value = 0xFFF});
  // Four registers from 30 on run past R[31] into the slots that hold literals 0 and 1. It comes
  // last among the loads because it overwrites those literals.
  a << MemInsn(op::kLoadFourWords, Am::kDisp, {.reg = 30, .value = W + 0x60});  // into R[30]-R[33]
  a << HookWord(kYieldSlot);
  Boot(a);
  // The low byte and low half of r3 have their top bit set while the low half of r5 has it clear,
  // so the signed loads are seen both extending with ones and leaving a positive value as it is.
  const uint32_t r3 = 0x89ABCDEF, r4 = 0x01234567, r5 = 0x76543210, r6 = 0xFEDCBA98;
  const std::pair<uint32_t, uint32_t> preset[] = {{3, r3}, {4, r4}, {5, r5}, {6, r6}, {20, W}, {21, 8}, {22, 0x02000000}};
  for (auto [n, v] : preset) SetRegister(n, v);
  // Taken before the run, to prove that the store to offset 0x20 changed nothing in program
  // memory.
  const Bytes program_before = Emulated(0x20, 4);
  RunUntilYield();
  ASSERT_EQ(Ip(), a.Here());

  // Work RAM, least significant byte first.
  Bytes expected(0x1010, 0);
  const auto put = [&](uint32_t at, uint32_t value, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) expected[at + i] = uint8_t(value >> (8 * i));
  };
  put(0x00, r3, 2);
  put(0x10, r3, 1);
  put(0x20, r3, 4), put(0x24, r4, 4);
  put(0x40, r4, 4), put(0x44, r5, 4), put(0x48, r6, 4);
  put(0x60, r3, 4), put(0x64, r4, 4), put(0x68, r5, 4), put(0x6C, r6, 4);
  put(0x80, r6, 4);
  put(0x90, r5, 2);
  put(0xA0, r6, 1);
  put(0xFFF, r4, 4);
  EXPECT_EQ(Emulated(W, 0x1010), expected);
  EXPECT_EQ(Emulated(0x20, 4), program_before);

  EXPECT_EQ(Register(8), kCode) << "word 3 of the boot record";
  EXPECT_EQ(Register(9), 0xFFFFFFEFu);
  EXPECT_EQ(Register(10), 0xEFu);
  EXPECT_EQ(Register(11), 0xFFFFCDEFu);
  EXPECT_EQ(Register(12), 0xCDEFu);
  EXPECT_EQ(Register(13), r3);
  EXPECT_EQ(Register(14), r4);
  EXPECT_EQ(Register(15), r4);
  EXPECT_EQ(Register(16), r5);
  EXPECT_EQ(Register(17), r6);
  EXPECT_EQ(Register(18), r6);
  // 0x3210 has bit 15 clear, so the signed load adds no ones.
  EXPECT_EQ(Register(19), 0x3210u);
  EXPECT_EQ(Register(24), 0xFFFFFF98u);
  EXPECT_EQ(Register(25), r4);
  EXPECT_EQ(Register(30), r3);
  EXPECT_EQ(Register(31), r4);
  EXPECT_EQ(Register(32), r5) << "the literal slots after R[31] take the rest";
  EXPECT_EQ(Register(33), r6);
  // The slot of literal 2 follows the last one written and must still hold its constant, so the
  // load stopped after four registers.
  EXPECT_EQ(Register(34), 2u);
}

// Uses the load-address instruction, which leaves the computed address in a register without
// touching memory, so wrapped addresses and ones outside RAM can be tried freely.
TEST_F(MemoryTest, EffectiveAddressAndLengthOfEveryMode) {
  LayBootRecord();
  Reset();
  struct Case {
    Am mode;
    Mem fields;
    uint32_t base_value, index_value, ea;
  };
  // Each row gives the mode, its fields, the values for registers 5 and 6 and the expected
  // address. Sums wrap at 32 bits: 0xFFFFFFF0 + 0x20 gives 0x10. The index-displacement row sets a
  // base of 0x999 that must be ignored: 0x1000 + 3 * 4 = 0x100C.
  const Case cases[] = {
      {Am::kOffset, {.value = 0xFFF}, 0, 0, 0xFFF},  // the offset is never negative
      {Am::kBaseOffset, {.base = 5, .value = 0x20}, 0xFFFFFFF0, 0, 0x10},
      {Am::kBase, {.base = 5}, 0x123456, 0, 0x123456},
      {Am::kRelative, {.value = 0x10}, 0, 0, 0x1018},
      {Am::kBaseIndex, {.base = 5, .index = 6, .scale = 7}, 0x100, 0x02000000, 0x100},  // scaled by 128, wraps
      {Am::kBaseIndex, {.base = 5, .index = 6, .scale = 3}, 0x100, 5, 0x128},
      {Am::kDisp, {.value = 0}, 0, 0, 0},
      {Am::kBaseDisp, {.base = 5, .value = 0xFFFFFF00}, 0x300, 0, 0x200},
      {Am::kIndexDisp, {.index = 6, .scale = 2, .value = 0x1000}, 0x999, 3, 0x100C},
      {Am::kBaseIndexDisp, {.base = 5, .index = 6, .scale = 1, .value = 0x40}, 0x500000, 0x10, 0x500060},
  };
  for (const Case& c : cases) {
    Mem fields = c.fields;
    fields.reg = 9;
    SetRegister(5, c.base_value);
    SetRegister(6, c.index_value);
    // The instruction sits at 0x1000, so the relative row expects 0x1000 + 8 + 0x10 = 0x1018. The
    // returned address of the next instruction shows whether a displacement word was consumed: 8
    // bytes with one, 4 without.
    const uint32_t next = StepOne(MemInsn(op::kLoadAddress, c.mode, fields), 0x1000);
    EXPECT_EQ(Register(9), c.ea) << int(c.mode);
    EXPECT_EQ(next - 0x1000, HasDisp(c.mode) ? 8u : 4u) << int(c.mode);
  }
}

TEST_F(MemoryTest, NarrowLoadsTheBusLeavesUnansweredGiveZero) {
  LayBootRecord();
  Reset();
  constexpr uint32_t kNothing = 0x700000;  // a row of the region table that names no handler
  // Pairs an opcode with what the register must hold afterwards. Byte and half loads must write 0,
  // whereas the wider ones leave the preset value.
  const std::pair<uint8_t, uint32_t> cases[] = {
      {op::kLoadByte, 0}, {op::kLoadSignedByte, 0}, {op::kLoadHalf, 0}, {op::kLoadSignedHalf, 0},
      {op::kLoadWord, 0xDEADBEEF},  // wider loads read straight into the register, which keeps its value
      {op::kLoadTwoWords, 0xDEADBEEF},
  };
  for (auto [opcode, expected] : cases) {
    // Whatever the guest stack held before must not show through.
    rex::FillGuest(base(), uint32_t(ctx.r1) - 0x1000, 0xCD, 0x1000);
    // A value that is not zero, so a narrow load that never wrote its register cannot pass for one
    // that gave 0.
    SetRegister(7, 0xDEADBEEF);
    StepOne(MemInsn(opcode, Am::kDisp, {.reg = 7, .value = kNothing}));
    EXPECT_EQ(Register(7), expected) << std::hex << int(opcode);
  }
}

// Work-RAM accesses skip the bus while the machine's own bus and work-RAM functions stand; a fake at
// any of them takes the accesses again, and both ways leave the same bytes and registers, also where
// an access runs past the end of work RAM or reads another store.
TEST_F(MemoryTest, WorkRamAccessesGiveTheSameWithAndWithoutTheBus) {
  // The first address past work RAM. A word stored at kEnd - 2 has two bytes inside and two
  // outside.
  constexpr uint32_t kEnd = kWorkRamStart + kWorkRamSize;
  Assembler a(kCode);
  a << MemInsn(op::kStoreWord, Am::kBaseOffset, {.reg = 3, .base = 20});
  a << MemInsn(op::kStoreHalf, Am::kBaseOffset, {.reg = 4, .base = 20, .value = 6});
  a << MemInsn(op::kStoreByte, Am::kBaseOffset, {.reg = 4, .base = 20, .value = 9});
  a << MemInsn(op::kStoreFourWords, Am::kBaseOffset, {.reg = 4, .base = 20, .value = 0x10});
  a << MemInsn(op::kStoreWord, Am::kDisp, {.reg = 3, .value = kEnd - 2});  // half of it is dropped
  a << MemInsn(op::kLoadWord, Am::kBaseOffset, {.reg = 8, .base = 20, .value = 0x10});
  a << MemInsn(op::kLoadSignedHalf, Am::kBaseOffset, {.reg = 9, .base = 20, .value = 6});
  a << MemInsn(op::kLoadByte, Am::kBaseOffset, {.reg = 10, .base = 20, .value = 9});
  a << MemInsn(op::kLoadThreeWords, Am::kBaseOffset, {.reg = 11, .base = 20, .value = 0x14});
  a << MemInsn(op::kLoadWord, Am::kDisp, {.reg = 14, .value = kEnd - 2});  // bytes past the end read 0
  a << MemInsn(op::kLoadWord, Am::kOffset, {.reg = 15, .value = 0xC});    // program memory
  a << HookWord(kYieldSlot);
  // Empty during the first run, so the counting lambda gives 0 then. The list is filled only
  // between the two runs.
  std::vector<rex::testing::Fake*> fakes;
  const auto bus_accesses = [&] {
    size_t n = 0;
    for (const rex::testing::Fake* f : fakes) n += f->count();
    return n;
  };
  size_t program_accesses = 0;
  // Boots again, lays the same memory and presets the same registers on each call, so whatever
  // differs between two results comes from the path the accesses took.
  const auto run = [&] {
    Boot(a);
    PutEmulated(kW, Bytes(0x40, 0));
    PutEmulated(kEnd - 4, Bytes(4, 0xAA));
    const std::pair<uint32_t, uint32_t> preset[] = {{3, 0x89ABCDEF}, {4, 0xF1E2D3C4}, {5, 0x01234567},
                                                    {6, 0x76543210}, {7, 0x0BADF00D}, {20, kW}};
    for (auto [n, v] : preset) SetRegister(n, v);
    // The count is taken after the set-up and subtracted later, which leaves only the accesses
    // made while the program runs.
    const size_t before = bus_accesses();
    RunUntilYield();
    program_accesses = bus_accesses() - before;
    EXPECT_EQ(Ip(), a.Here());
    std::vector<uint32_t> registers;
    for (uint32_t n = 0; n < 16; ++n) registers.push_back(Register(n));
    Bytes ram = Emulated(kW, 0x40), end = Emulated(kEnd - 4, 4);
    ram.insert(ram.end(), end.begin(), end.end());
    return std::pair{registers, ram};
  };
  const auto direct = run();
  // The store at kEnd - 2 kept its low half, 0xCDEF, and the load of the same address fills the
  // two missing bytes with 0.
  EXPECT_EQ(direct.first[14], 0x0000CDEFu);
  EXPECT_EQ(direct.first[9], 0xFFFFD3C4u);

  // Every bus entry passes its access on to the machine's function and counts it.
  for (const uint32_t entry : {machine::addr::kBusRead8, machine::addr::kBusRead16, machine::addr::kBusRead32,
                               machine::addr::kBusRead64, machine::addr::kBusRead96, machine::addr::kBusRead128,
                               machine::addr::kBusWrite8, machine::addr::kBusWrite16, machine::addr::kBusWrite32,
                               machine::addr::kBusWrite64, machine::addr::kBusWrite96,
                               machine::addr::kBusWrite128}) {
    // The machine's own function has to be looked up before the fake takes its place, or the fake
    // would forward to itself without end.
    const rex::runtime::GuestFunction own = dispatcher().Lookup(entry);
    fakes.push_back(&FakeAt(entry).Does([own](PPCContext& c, uint8_t* b) { own(c, b); }));
  }
  const auto through_bus = run();
  // The program has five stores and six loads, and a multi-word access counts once.
  EXPECT_EQ(program_accesses, 11u) << "every access took the bus";
  EXPECT_EQ(through_bus.first, direct.first);
  EXPECT_EQ(through_bus.second, direct.second);
}

// The shortcut for work RAM must also yield when a row of the region table names a different
// handler, even though the bus functions themselves are not faked.
TEST_F(MemoryTest, AWorkRamRowNamingAnotherHandlerTakesItsAccesses) {
  constexpr uint32_t kElsewhere = 0x8F0AFF00;
  auto& elsewhere = FakeAt(kElsewhere);
  // Replaces just the entry that word stores to kW go through. Table entries are 4 bytes, hence
  // the factor in front of the row and slot sum.
  LayWords(machine::addr::kBusRegionTable +
               4 * (machine::bus::RowOf(kW) * machine::bus::kWordsPerRow + machine::bus::SlotOf(2, true)),
           {kElsewhere});
  Boot(Assembler(kCode) << MemInsn(op::kStoreWord, Am::kBaseOffset, {.reg = 3, .base = 20}) << HookWord(kYieldSlot));
  PutEmulated(kW, Bytes(4, 0));
  SetRegister(3, 0x89ABCDEF);
  SetRegister(20, kW);
  RunUntilYield();
  ASSERT_EQ(elsewhere.count(), 1u);
  EXPECT_EQ(elsewhere.calls()[0].r3, kW);
  // The bytes stay 0, so the store reached the named handler and not work RAM too.
  EXPECT_EQ(Emulated(kW, 4), Bytes(4, 0));
}

TEST_F(MemoryTest, BaseAndIndexRegisters27And28TalkToTheCoprocessor) {
  constexpr uint32_t kMultiply = 2;
  // Lays the table entry for command 2, so the command sent by the program finds the multiply
  // routine.
  LayWords(coprocessor::addr::kCommandTable + coprocessor::command_entry::kSize * kMultiply,
           {coprocessor::addr::kCoproMultiply, 2});
  Call(machine::addr::kCoproDeviceReset);
  Assembler a(kCode);
  // A store through base 27 with an offset sends a command, whose number sits above the low four
  // bits of the offset: 2 << 4 = 0x20. Register 9 is never preset, as the result does not depend
  // on it.
  a << MemInsn(op::kStoreWord, Am::kBaseOffset, {.reg = 9, .base = 27, .value = kMultiply << 4});
  // With index 28 the stores hand over the operands and the load fetches the result: 3.0 * -2.5 =
  // -7.5. The scale differs between these three instructions and has no effect on the outcome.
  a << MemInsn(op::kStoreWord, Am::kBaseIndex, {.reg = 3, .base = 27, .index = 28, .scale = 5});
  a << MemInsn(op::kStoreWord, Am::kBaseIndex, {.reg = 4, .base = 27, .index = 28});
  a << MemInsn(op::kLoadWord, Am::kBaseIndex, {.reg = 5, .base = 27, .index = 28, .scale = 2});
  // Other index registers make ordinary bus accesses.
  a << MemInsn(op::kStoreWord, Am::kBaseIndex, {.reg = 3, .base = 27, .index = 29});
  a << HookWord(kYieldSlot);
  Boot(a);
  SetRegister(3, std::bit_cast<uint32_t>(3.0f));
  SetRegister(4, std::bit_cast<uint32_t>(-2.5f));
  // Points at real work RAM, so a transfer mistaken for a memory store would leave bytes in the
  // area checked below.
  SetRegister(27, kW);
  SetRegister(28, 0);
  SetRegister(29, 0x40);
  RunUntilYield();
  EXPECT_EQ(Register(5), std::bit_cast<uint32_t>(-7.5f));
  EXPECT_EQ(Emulated(kW, 0x40), Bytes(0x40, 0)) << "the transfers made no bus access";
  // Index 29 holds 0x40, so this store with the same base goes to memory at kW + 0x40.
  EXPECT_EQ(EmulatedWord(kW + 0x40), std::bit_cast<uint32_t>(3.0f));
}

}  // namespace
}  // namespace game::cpu::testing
