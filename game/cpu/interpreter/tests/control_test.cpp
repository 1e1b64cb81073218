// Control-word, atomic-memory, synchronous-move and message handlers: their edge values one step at
// a time, then hand-assembled programs that switch rounding modes, let an interrupt in by lowering
// the priority, set the interrupt vectors by a move, modify work RAM atomically and re-initialise
// the processor by message.
#include <gmock/gmock.h>

#include <bit>

#include "game/cpu/testing/cpu_test_support.h"

namespace game::cpu::testing {
namespace {

constexpr uint32_t kAfterSlot = 1, kInHandlerSlot = 2;
constexpr uint32_t kHandler9 = 0x3000;
constexpr uint32_t kW = 0x500100;  // work RAM the tests use

// Loads a 32-bit value into R[n] (the address computation of the displacement mode).
std::vector<uint32_t> LoadValue(uint32_t n, uint32_t value) {
  return MemInsn(op::kLoadAddress, Am::kDisp, {.reg = n, .value = value});
}
uint32_t Ctl(Control x, Operand src1, Operand src2, Operand dst) { return Reg(op::kControl, x, src1, src2, dst); }

class ControlTest : public BootedCpuTest {
 protected:
  // One step of the handler with A in R[4], B in R[5] and old D in R[6]; the instruction pointer after.
  uint32_t Step(Control x, uint32_t a, uint32_t b, uint32_t d) {
    SetRegister(4, a);
    SetRegister(5, b);
    SetRegister(6, d);
    return StepOne({Ctl(x, R(4), R(5), R(6))});
  }
  uint32_t Priority() { return (Register(reg::kProcessControl) >> 16) & 31; }
  void SetPriority(uint32_t p) {
    SetRegister(reg::kProcessControl, (Register(reg::kProcessControl) & ~(31u << 16)) | p << 16);
  }
  // Vector 9 (priority 1) waiting in the interrupt table, its handler at kHandler9.
  void PendVectorNine() {
    rex::Store32(base(), Guest(kInterruptTable), 1u << 1);
    PutEmulated(kInterruptTable + 5, {0x02});
    PutEmulatedWord(kInterruptTable + 4 + 4 * 9, kHandler9);
  }
  std::array<uint8_t, 4> Vectors() {
    std::array<uint8_t, 4> v;
    for (uint32_t n = 0; n < 4; ++n) v[n] = rex::Load8(base(), addr::kInputVectors + n);
    return v;
  }
};

TEST_F(ControlTest, ControlWordsReturnThePreviousWord) {
  SetRegister(reg::kArithControl, 0x00000F05);
  EXPECT_EQ(Step(kArithControlOp, 0, 0xFFFFFFFF, 0), kCode + 4);
  EXPECT_EQ(Register(6), 0x00000F05u) << "mask 0 copies the word";
  EXPECT_EQ(Register(reg::kArithControl), 0x00000F05u);
  Step(kArithControlOp, 0xC0000000, 0xC0000000, 0);
  EXPECT_EQ(Register(reg::kArithControl), 0xC0000F05u) << "rounding mode 3, the condition code kept";
  EXPECT_EQ(Register(6), 0x00000F05u);
  Step(kArithControlOp, 0x0000FF00, 0x12345678, 0);
  EXPECT_EQ(Register(reg::kArithControl), 0xC0005605u) << "the first source is the mask";

  // The process-control word: D gives the new bits under the mask B and takes the old word; the
  // first source is not read. Raising the priority lets nothing in.
  PendVectorNine();
  SetPriority(0);
  const uint32_t before = Register(reg::kProcessControl);
  EXPECT_EQ(Step(kProcessControlOp, 0xDEAD, 0x001F0000, 0x00050000), kCode + 4);
  EXPECT_EQ(Register(6), before);
  EXPECT_EQ(Register(reg::kProcessControl), before | 0x00050000);
  EXPECT_EQ(rex::Load8(base(), addr::kServicedVector), 0);
  EXPECT_EQ(Register(reg::kArithControl), 0xC0005605u);
}

TEST_F(ControlTest, AtomicAndMoveEdgeValues) {
  PutEmulatedWord(kW, 0xAAAABBBB);
  Step(kAtomicModify, kW + 3, 0x0000FFFF, 0x12345678);
  EXPECT_EQ(EmulatedWord(kW), 0xAAAA5678u) << "the address is aligned down";
  EXPECT_EQ(Register(6), 0xAAAABBBBu);

  PutEmulatedWord(kW, 5);
  Step(kAtomicAdd, kW + 2, 0xFFFFFFFF, 0);
  EXPECT_EQ(EmulatedWord(kW), 4u);
  EXPECT_EQ(Register(6), 5u);
  // With lit1 the address is word 0 of the literal record.
  LayWords(addr::kEmuLiteralTable + 3 * 16, {kW + 8});
  PutEmulatedWord(kW + 8, 40);
  SetRegister(5, 2);
  StepOne({Ctl(kAtomicAdd, Lit(19), R(5), R(7))});
  EXPECT_EQ(EmulatedWord(kW + 8), 42u);
  EXPECT_EQ(Register(7), 40u);

  // Synchronous moves copy one word from an unaligned source.
  PutEmulated(kW + 0x20, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66});
  PutEmulatedWord(kW + 0x30, 0x0BADF00D);
  PutEmulatedWord(kW + 0x34, 0x0BADF00D);
  const uint32_t d_before = 0x600DCAFE;
  Step(kSyncMoveLong, kW + 0x34, kW + 0x21, d_before);
  EXPECT_EQ(EmulatedWord(kW + 0x30), 0x55443322u) << "aligned down to 8";
  EXPECT_EQ(EmulatedWord(kW + 0x34), 0x0BADF00Du) << "one word only";
  Step(kSyncMoveWord, kW + 0x37, kW + 0x22, d_before);
  EXPECT_EQ(EmulatedWord(kW + 0x34), 0x66554433u);
  EXPECT_EQ(Register(6), d_before);
}

TEST_F(ControlTest, AMoveToTheVectorsAddressSetsTheVectorsWithoutABusWrite) {
  rex::testing::Fake& writes = FakeAt(machine::addr::kBusWrite32);
  PutEmulated(kW, {7, 8, 9, 10});
  Step(kSyncMoveWord, 0xFF000006, kW, 0);
  EXPECT_EQ(Vectors(), (std::array<uint8_t, 4>{7, 8, 9, 10}));
  EXPECT_EQ(writes.count(), 0u);
  Step(kSyncMoveWord, 0xFF000008, kW, 0);
  ASSERT_EQ(writes.count(), 1u) << "the next word is an ordinary target";
  EXPECT_EQ(uint32_t(writes.calls()[0].r3), 0xFF000008u);
}

TEST_F(ControlTest, AProgramSwitchesRoundingModes) {
  LayWords(addr::kRoundingBias, {std::bit_cast<uint32_t>(0.5f)});
  Assembler a(kCode);
  a << LoadValue(4, 0xC0000000);                          // the rounding-mode mask
  a << LoadValue(5, 0x40000000);                          // mode 1
  a << Ctl(kArithControlOp, R(4), R(5), R(6));
  a << Reg(op::kFloat + kFloatToIntRounded / 16, kFloatToIntRounded % 16, R(7), R(0), R(8));
  a << Ctl(kArithControlOp, R(4), Lit(0), R(9));          // back to mode 0
  a << Reg(op::kFloat + kFloatToIntRounded / 16, kFloatToIntRounded % 16, R(7), R(0), R(10));
  a << HookWord(kYieldSlot);
  Boot(a);
  SetRegister(7, std::bit_cast<uint32_t>(-2.5f));
  SetRegister(reg::kArithControl, 0xC0000002);  // mode 3, condition code "equal"
  RunUntilYield();
  EXPECT_EQ(Register(6), 0xC0000002u);
  EXPECT_EQ(int32_t(Register(8)), -2) << "mode 1 truncates";
  EXPECT_EQ(Register(9), 0x40000002u);
  EXPECT_EQ(int32_t(Register(10)), -3) << "mode 0 moves away from zero by K";
  EXPECT_EQ(Register(reg::kArithControl), 0x00000002u);
}

TEST_F(ControlTest, LoweringThePriorityLetsAPendingInterruptInAfterTheInstruction) {
  Assembler a(kCode);
  a << LoadValue(5, 0x001F0000);
  a << Ctl(kProcessControlOp, R(0), R(5), R(6));  // R[6] = 0: priority 0
  const uint32_t resume = a.Here();
  a << HookWord(kAfterSlot) << HookWord(kYieldSlot);
  Assembler h9(kHandler9);
  h9 << HookWord(kInHandlerSlot) << Ctrl(op::kReturn, 0);
  h9.LayInto(base(), machine::addr::kProgramMemory);
  Boot(a);
  PendVectorNine();
  const uint32_t before = Register(reg::kProcessControl);
  ASSERT_EQ((before >> 16) & 31, 31u);
  OnHook(kInHandlerSlot, [&](PPCContext&, uint8_t* base) {
    EXPECT_EQ(rex::Load8(base, addr::kServicedVector), 9);
    EXPECT_EQ(Register(reg::kReturnAddress), resume) << "the interrupt returns past the instruction";
    EXPECT_EQ(Priority(), 1u);
    return 4u;
  });
  RunUntilYield();
  EXPECT_EQ(HookSlotsRun(), (std::vector<uint32_t>{kInHandlerSlot, kAfterSlot, kYieldSlot}));
  EXPECT_EQ(Register(6), before);
  EXPECT_EQ(Priority(), 0u);
  EXPECT_EQ(rex::Load8(base(), addr::kServicedVector), 0);
  EXPECT_EQ(Emulated(kInterruptTable + 5, 1), Bytes{0});
}

TEST_F(ControlTest, AProgramSetsTheVectorsByAMoveAndWorksOnWorkRamAtomically) {
  Assembler a(kCode);
  a << LoadValue(4, 0xFF000004) << LoadValue(5, kW);
  a << Ctl(kSyncMoveWord, R(4), R(5), R(0));
  a << LoadValue(4, kW + 6) << LoadValue(5, 0xFF00FF00) << LoadValue(6, 0x12345678);
  a << Ctl(kAtomicModify, R(4), R(5), R(6));              // kW + 4
  a << LoadValue(4, kW + 8) << LoadValue(7, 0x10);
  a << Ctl(kAtomicAdd, R(4), R(7), R(8));
  a << Ctl(kAtomicAdd, R(4), R(7), R(9));
  a << HookWord(kYieldSlot);
  Boot(a);
  PutEmulated(kW, {0x21, 0x22, 0x23, 0x24});
  PutEmulatedWord(kW + 4, 0xAABBCCDD);
  PutEmulatedWord(kW + 8, 0xFFFFFFF8);
  RunUntilYield();
  EXPECT_EQ(Vectors(), (std::array<uint8_t, 4>{0x21, 0x22, 0x23, 0x24}));
  EXPECT_EQ(EmulatedWord(kW), 0x24232221u);
  EXPECT_EQ(EmulatedWord(kW + 4), 0x12BB56DDu);
  EXPECT_EQ(Register(6), 0xAABBCCDDu);
  EXPECT_EQ(Register(8), 0xFFFFFFF8u);
  EXPECT_EQ(Register(9), 0x00000008u);
  EXPECT_EQ(EmulatedWord(kW + 8), 0x18u);
}

TEST_F(ControlTest, AMessageReinitialisesTheProcessorOrIsPassedBy) {
  constexpr uint32_t kStart = 0x4000, kMessage = kW + 0x40, kNotAMessage = kW + 0x80;
  Assembler a(kCode);
  a << LoadValue(5, kNotAMessage);
  a << Ctl(kMessageOp, R(0), R(5), R(0));
  a << HookWord(kAfterSlot);
  a << LoadValue(5, kMessage);
  a << Ctl(kMessageOp, R(0), R(5), R(0));
  a << HookWord(kYieldSlot);
  Assembler restart(kStart);
  restart << HookWord(kInHandlerSlot) << HookWord(kYieldSlot);
  restart.LayInto(base(), machine::addr::kProgramMemory);
  Boot(a);
  PutEmulatedWord(kMessage, 0x93000000);
  PutEmulatedWord(kMessage + 4, kSystemTable);
  PutEmulatedWord(kMessage + 8, kControlBlock);
  PutEmulatedWord(kMessage + 12, kStart);
  PutEmulatedWord(kNotAMessage, 0x92000000);
  RunUntilYield();
  EXPECT_EQ(HookSlotsRun(), (std::vector<uint32_t>{kAfterSlot, kInHandlerSlot, kYieldSlot}));
  EXPECT_EQ(Ip(), kStart + 8);
}

}  // namespace
}  // namespace game::cpu::testing
