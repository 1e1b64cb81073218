// Register-format integer operations against the host's own arithmetic on random operands, the carry
// rule at its edges, literal operands and destinations, and the multi-word moves.
#include <gmock/gmock.h>

#include <functional>
#include <random>

#include "game/cpu/testing/cpu_test_support.h"

namespace game::cpu::testing {
namespace {

class IntegerTest : public BootedCpuTest {
 protected:
  void Run(uint8_t opcode, uint32_t opx, Operand src1, Operand src2, Operand dst) {
    RunRegister(opcode, opx, src1, src2, dst);
  }
};

TEST_F(IntegerTest, ArithmeticAndLogicMatchTheHostOnRandomOperands) {
  using Op = std::function<uint32_t(uint32_t b, uint32_t a)>;
  const std::pair<Alu, Op> ops[] = {
      {kAdd, [](uint32_t b, uint32_t a) { return b + a; }},
      {kSubtract, [](uint32_t b, uint32_t a) { return b - a; }},
      {kMultiply, [](uint32_t b, uint32_t a) { return uint32_t(int64_t(int32_t(b)) * int32_t(a)); }},
      {kAnd, [](uint32_t b, uint32_t a) { return b & a; }},
      {kAndNot, [](uint32_t b, uint32_t a) { return b & ~a; }},
      {kOr, [](uint32_t b, uint32_t a) { return b | a; }},
      {kOrNot, [](uint32_t b, uint32_t a) { return b | ~a; }},
      {kXor, [](uint32_t b, uint32_t a) { return b ^ a; }},
      {kXnor, [](uint32_t b, uint32_t a) { return ~(b ^ a); }},
      {kNand, [](uint32_t b, uint32_t a) { return ~(b & a); }},
      {kNor, [](uint32_t b, uint32_t a) { return ~(b | a); }},
      {kNotAnd, [](uint32_t b, uint32_t a) { return ~b & a; }},
      {kNotOr, [](uint32_t b, uint32_t a) { return ~b | a; }},
      {kNot, [](uint32_t, uint32_t a) { return ~a; }},
      {kMove, [](uint32_t, uint32_t a) { return a; }},
  };
  std::mt19937 random(20240527);
  std::uniform_int_distribution<uint32_t> reg_of(0, 31);
  for (const auto& [opx, op] : ops) {
    for (int i = 0; i < 200; ++i) {
      const uint32_t s1 = reg_of(random), s2 = reg_of(random), d = reg_of(random);
      const uint32_t a = random(), b = s2 == s1 ? a : random();
      SetRegister(s1, a);
      SetRegister(s2, b);
      Run(op::kAlu, opx, R(s1), R(s2), R(d));
      EXPECT_EQ(Register(d), op(b, a)) << "opx " << opx << " a " << a << " b " << b;
    }
  }
}

TEST_F(IntegerTest, TheCarryIsWhetherTheSecondSourceExceedsTheResult) {
  struct Case {
    AluMore opx;
    uint32_t b, a, carry_in, result, carry_out;
  };
  const Case cases[] = {
      {kAddWithCarry, 0xFFFFFFFF, 0, 1, 0, 1},
      {kAddWithCarry, 7, 0xFFFFFFFF, 1, 7, 0},  // the carry is lost
      {kAddWithCarry, 0x80000000, 0x80000000, 0, 0, 1},
      {kAddWithCarry, 1, 2, 0, 3, 0},
      {kSubtractWithCarry, 7, 0, 1, 7, 0},
      {kSubtractWithCarry, 7, 0, 0, 6, 1},
      {kSubtractWithCarry, 3, 5, 1, 0xFFFFFFFE, 0},
      {kSubtractWithCarry, 0, 0, 0, 0xFFFFFFFF, 0},
  };
  std::mt19937 random(7);
  for (const Case& c : cases) {
    SetRegister(4, c.a);
    SetRegister(5, c.b);
    const uint32_t others = (random() & ~7u) | 4;  // bit 2 set, bit 0 clear
    SetRegister(reg::kArithControl, others | 1 | (c.carry_in << 1));
    Run(op::kAluMore, c.opx, R(4), R(5), R(6));
    EXPECT_EQ(Register(6), c.result) << c.opx << " " << c.b << " " << c.a;
    EXPECT_EQ(Register(reg::kArithControl), others | (c.carry_out << 1)) << c.opx << " " << c.b << " " << c.a;
  }
  // Random operands against the same rule written with 64-bit sums.
  for (int i = 0; i < 500; ++i) {
    const uint32_t a = random(), b = random(), c = random() & 1;
    SetRegister(4, a);
    SetRegister(5, b);
    SetRegister(reg::kArithControl, c << 1);
    Run(op::kAluMore, kAddWithCarry, R(4), R(5), R(6));
    const uint32_t sum = uint32_t(uint64_t(b) + a + c);
    EXPECT_EQ(Register(6), sum);
    EXPECT_EQ(Register(reg::kArithControl), b > sum ? 2u : 0u);
  }
}

TEST_F(IntegerTest, LiteralOperandsAndDestinations) {
  SetRegister(3, 100);
  Run(op::kAlu, kAdd, Lit(5), R(3), R(7));
  EXPECT_EQ(Register(7), 105u);
  Run(op::kAlu, kAdd, R(3), Lit(0), R(7));
  EXPECT_EQ(Register(7), 100u);
  // A destination that is also a source takes the old value as the source.
  SetRegister(4, 30);
  Run(op::kAlu, kSubtract, R(4), R(3), R(4));
  EXPECT_EQ(Register(4), 70u);
  // A literal destination overwrites the slot; later literal operands of that field read it.
  Run(op::kAlu, kMove, R(3), R(0), Lit(9));
  EXPECT_EQ(Register(reg::kLiterals + 9), 100u);
  Run(op::kAlu, kAdd, Lit(9), Lit(1), R(8));
  EXPECT_EQ(Register(8), 101u);
}

TEST_F(IntegerTest, MultiWordMovesCopyAWordAtATime) {
  for (uint32_t n = 0; n < 8; ++n) SetRegister(n, 0x10 + n);
  Run(op::kAluMore, kMoveFourWords, R(2), R(0), R(30));
  EXPECT_EQ(Register(30), 0x12u);
  EXPECT_EQ(Register(31), 0x13u);
  EXPECT_EQ(Register(32), 0x14u) << "the literal slots of 0 and 1 are overwritten";
  EXPECT_EQ(Register(33), 0x15u);
  EXPECT_EQ(Register(34), 2u);

  // Overlapping: each word is read after the one before it was written.
  Run(op::kAluMore, kMoveTwoWords, R(5), R(0), R(6));
  EXPECT_EQ(Register(6), 0x15u);
  EXPECT_EQ(Register(7), 0x15u);

  // A literal source is a record of the literal table, chosen by the field's low four bits.
  for (uint32_t k = 0; k < 4; ++k) LayWords(addr::kEmuLiteralTable + 16 + 4 * k, {0xA0 + k});
  Run(op::kAluMore, kMoveThreeWords, Lit(17), R(0), R(10));
  EXPECT_EQ(Register(10), 0xA0u);
  EXPECT_EQ(Register(11), 0xA1u);
  EXPECT_EQ(Register(12), 0xA2u);
  EXPECT_EQ(Register(13), 0u);

  Call(addr::kEmuLiteralRecord, {17});
  EXPECT_EQ(Result(), addr::kEmuLiteralTable + 17 * 16) << "the record routine takes the whole field";
}

}  // namespace
}  // namespace game::cpu::testing
