// Branches, compare-and-branch, bit tests, the condition-code test and the memory-format control
// transfers, one instruction at a time.
#include <gmock/gmock.h>

#include "game/cpu/testing/cpu_test_support.h"

namespace game::cpu::testing {
namespace {

// SetUp has already reset the CPU, so a test only sets the registers its instruction reads.
// StepOne runs one instruction at the given address and returns the next instruction address,
// which is how the tests see whether a branch was taken.
class BranchTest : public CpuTest {
 protected:
  static constexpr uint32_t kAt = 0x10000;  // room on both sides for displacements

  void SetUp() override {
    CpuTest::SetUp();
    // The record has to be in memory first, because Reset reads its start address, stack and
    // tables from it.
    LayBootRecord();
    Reset();
  }
  // The two top bits are set along with the condition code, so a handler that overwrites the whole
  // word instead of the low three bits shows up.
  void SetCondition(uint32_t cc) { SetRegister(reg::kArithControl, 0xC0000000 | cc); }
};

TEST_F(BranchTest, DisplacementsCountFromTheBranchItself) {
  const std::pair<uint32_t, int32_t> branch[] = {{0xFFFFFC, -4}, {0x000002, 2}, {0x0FFFFC, 0x0FFFFC}};
  for (auto [field, disp] : branch) {
    // The field is 24 bits with sign, and here its low bits do count: 0x000002 lands on 0x10002,
    // while 0xFFFFFC goes back 4 to 0xFFFC.
    EXPECT_EQ(StepOne({Ctrl(op::kBranch, int32_t(field))}, kAt), kAt + disp) << std::hex << field;
  }
  // Bits 0-1 of a compare-and-branch displacement do not count.
  const std::pair<uint32_t, int32_t> compare[] = {{0x1FFC, -4}, {0x0FFF, 0xFFC}, {0x1003, -4096}, {0x0002, 0}};
  for (auto [field, disp] : compare) {
    // Mask 7 accepts less, equal and greater, so the branch is taken whatever R[3] holds. The
    // field is 13 bits with sign: 0x1003 loses its low two bits to become 0x1000, which is -4096.
    EXPECT_EQ(StepOne({Cobr(op::kCompareInt + 7, R(3), 3, int32_t(field))}, kAt), kAt + disp) << std::hex << field;
  }
}

TEST_F(BranchTest, EveryCompareEntrySetsTheConditionAndBranchesOnItsMask) {
  struct Entry {
    uint8_t opcode;
    uint32_t mask;
    bool is_signed;
  };
  std::vector<Entry> entries;
  // For the integer compares the offset from the first opcode is itself the mask: 0 never branches
  // and 7 always does.
  for (uint32_t m = 0; m < 8; ++m) entries.push_back({uint8_t(op::kCompareInt + m), m, true});
  for (uint32_t m : addr::kCompareOrdMasks) entries.push_back({uint8_t(op::kCompareOrd + m), m, false});
  // src1 against src2: 5 and -1 order differently as signed and unsigned values.
  const std::pair<uint32_t, uint32_t> operands[] = {{5, 0xFFFFFFFF}, {7, 7}, {0xFFFFFFFF, 5}, {2, 9}};
  for (const Entry& e : entries) {
    for (auto [a, b] : operands) {
      SetRegister(6, a);
      SetRegister(7, b);
      // No compare leaves 0, so a condition code left over from the previous round cannot pass for
      // a fresh result.
      SetCondition(0);
      const uint32_t next = StepOne({Cobr(e.opcode, R(6), 7, 0x40)}, kAt);
      // For 5 against 0xFFFFFFFF the signed entries see 5 > -1 and set 1, while the ordinal
      // entries see 5 below the largest word and set 4.
      const bool less = e.is_signed ? int32_t(a) < int32_t(b) : a < b;
      const uint32_t cc = less ? 4 : a == b ? 2 : 1;
      EXPECT_EQ(Condition(), cc) << std::hex << int(e.opcode) << " " << a << " " << b;
      EXPECT_EQ(Register(reg::kArithControl) >> 30, 3u);
      EXPECT_EQ(next, kAt + ((cc & e.mask) ? 0x40 : 4)) << std::hex << int(e.opcode) << " " << a << " " << b;
    }
  }
  // A literal first operand: 5 against a register holding -1.
  SetRegister(7, 0xFFFFFFFF);
  StepOne({Cobr(op::kCompareInt + 7, Lit(5), 7, 8)}, kAt);
  EXPECT_EQ(Condition(), 1u);
  StepOne({Cobr(op::kCompareOrd + 7, Lit(5), 7, 8)}, kAt);
  EXPECT_EQ(Condition(), 4u);
}

TEST_F(BranchTest, BranchIfTakesItsConditionsWithoutWritingAnything) {
  const uint32_t masks[8] = {1, 2, 3, 4, 5, 6, 7, 0};
  for (uint32_t i = 0; i < 8; ++i) {
    for (uint32_t cc = 0; cc < 8; ++cc) {
      SetCondition(cc);
      // Mask 0 would never match by AND, so the last opcode is a case of its own, taken just when
      // the code is 0.
      const bool taken = masks[i] == 0 ? cc == 0 : (cc & masks[i]) != 0;
      EXPECT_EQ(StepOne({Ctrl(uint8_t(op::kBranchIf + i), -8)}, kAt), taken ? kAt - 8 : kAt + 4) << i << " " << cc;
      EXPECT_EQ(Register(reg::kArithControl), 0xC0000000 | cc);
    }
  }
}

TEST_F(BranchTest, BitTestsBranchOnTheBitAndSetEqualWhenTaken) {
  // The bit number is taken modulo 32: 35 & 31 = 3, the one bit set in R[5].
  SetRegister(4, 35);  // bit 3
  SetRegister(5, 0x8);
  SetCondition(5);
  EXPECT_EQ(StepOne({Cobr(op::kBitSetBranch, R(4), 5, 0x20)}, kAt), kAt + 0x20);
  EXPECT_EQ(Condition(), 2u);
  // The code is set to 5 again because the taken branch left 2. A branch not taken must write 0,
  // not leave the old code.
  SetCondition(5);
  EXPECT_EQ(StepOne({Cobr(op::kBitClearBranch, R(4), 5, 0x20)}, kAt), kAt + 4);
  EXPECT_EQ(Condition(), 0u);
  EXPECT_EQ(StepOne({Cobr(op::kBitClearBranch, Lit(2), 5, 0x20)}, kAt), kAt + 0x20);
  EXPECT_EQ(Condition(), 2u);
  EXPECT_EQ(StepOne({Cobr(op::kBitSetBranch, Lit(2), 5, 0x20)}, kAt), kAt + 4);
  EXPECT_EQ(Condition(), 0u);
}

TEST_F(BranchTest, TestNoneWritesWhetherTheConditionCodeIsZero) {
  SetRegister(6, 1);
  SetRegister(7, 2);
  StepOne({Cobr(op::kCompareInt, R(6), 7, 0)}, kAt);
  StepOne({TestNone(R(9))}, kAt);
  EXPECT_EQ(Register(9), 0u) << "an integer compare never leaves cc = 0";
  SetCondition(0);
  StepOne({TestNone(R(9))}, kAt);
  EXPECT_EQ(Register(9), 1u);
  // A literal as destination is written in its own slot, so literal 3 now reads 1 until a reset
  // restores it.
  StepOne({TestNone(Lit(3))}, kAt);
  EXPECT_EQ(Register(reg::kLiterals + 3), 1u);
}

TEST_F(BranchTest, CallsAndLinksRecordTheNextInstruction) {
  // Branch and link: R[30] = address + 4.
  EXPECT_EQ(StepOne({Ctrl(op::kBranchLink, 0x100)}, kAt), kAt + 0x100);
  EXPECT_EQ(Register(reg::kLink), kAt + 4);

  // Memory-format branch and link with reg = base: the target takes the old base.
  SetRegister(8, 0x4000);
  // The target must be computed before the link is written. In the other order the base would
  // already be 0x10008 and the branch would go to 0x10028. The link is 8 further on because the
  // displacement takes a second word.
  EXPECT_EQ(StepOne(MemInsn(op::kBranchLinkExt, Am::kBaseDisp, {.reg = 8, .base = 8, .value = 0x20}), kAt), 0x4020u);
  EXPECT_EQ(Register(8), kAt + 8);
  SetRegister(8, 0x4000);
  EXPECT_EQ(StepOne(MemInsn(op::kBranchLinkExt, Am::kBase, {.reg = 8, .base = 8}), kAt), 0x4000u);
  EXPECT_EQ(Register(8), kAt + 4);

  // Memory-format call in the displacement mode: returns after its 8 bytes.
  SetRegister(1, 0x5F0200);
  EXPECT_EQ(StepOne(MemInsn(op::kCallExt, Am::kDisp, {.value = 0x6000}), kAt), 0x6000u);
  EXPECT_EQ(Register(2), kAt + 8);
  EXPECT_EQ(Word(addr::kCallDepth), 1u);
  // And the branch-format call after its 4.
  EXPECT_EQ(StepOne({Ctrl(op::kCall, -0x10)}, kAt), kAt - 0x10);
  EXPECT_EQ(Register(2), kAt + 4);
  // The return address comes from the saved frame, so the 0x7000 where the return itself is
  // stepped has no influence. The depth falls from 2 to 1 because the first call is still open.
  EXPECT_EQ(StepOne({Ctrl(op::kReturn, 0)}, 0x7000), kAt + 4);
  EXPECT_EQ(Word(addr::kCallDepth), 1u);

  // Memory-format branch, relative: from the instruction's own address.
  EXPECT_EQ(StepOne(MemInsn(op::kBranchExt, Am::kRelative, {.value = 0x100}), kAt), kAt + 8 + 0x100);
}

}  // namespace
}  // namespace game::cpu::testing
