// A hand-assembled loop run to its yielding hook: literal operands, a backward compare-and-branch and
// the condition code it leaves.
#include "game/cpu/testing/cpu_test_support.h"

namespace game::cpu::testing {
namespace {

class ProgramTest : public CpuTest {};

TEST_F(ProgramTest, ASummingLoopAddsOneToAHundred) {
  Assembler a(kCode);
  a << MemInsn(op::kLoadAddress, Am::kOffset, {.reg = 5, .value = 100});
  a << Reg(op::kAlu, kMove, Lit(0), R(0), R(3));
  const auto loop = a.NewLabel();
  a.Bind(loop);
  a << Reg(op::kAlu, kAdd, R(5), R(3), R(3));          // sum += n
  a << Reg(op::kAlu, kSubtract, Lit(1), R(5), R(5));   // n -= 1
  a.CompareBranch(op::kCompareInt + 4, Lit(0), 5, loop);  // while 0 < n
  a << HookWord(kYieldSlot);
  Boot(a);
  RunUntilYield();
  EXPECT_EQ(Register(3), 5050u);
  EXPECT_EQ(Register(5), 0u);
  EXPECT_EQ(Condition(), 2u) << "the last compare found 0 = n";
  EXPECT_EQ(Ip(), a.Here());
  EXPECT_EQ(Register(reg::kNextAddress), a.Here());
}

}  // namespace
}  // namespace game::cpu::testing
