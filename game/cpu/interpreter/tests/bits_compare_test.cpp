// Bit, bit-field, shift, compare and decimal-digit handlers: the edge values, then random operands
// against the host's own integer arithmetic written out with the out-of-range rules guarded.
#include <gmock/gmock.h>

#include <bit>
#include <functional>
#include <random>

#include "game/cpu/testing/cpu_test_support.h"

namespace game::cpu::testing {
namespace {

// Runs one instruction per check on a CPU booted once per test. Registers and the control word
// persist between runs, so a check sets each input it depends on.
class BitsCompareTest : public BootedCpuTest {
 protected:
  void Run(uint8_t opcode, uint32_t opx, Operand src1, Operand src2, Operand dst) {
    RunRegister(opcode, opx, src1, src2, dst);
  }
  // Runs with A in R[4], B in R[5] and old D in R[6]; returns the new R[6].
  uint32_t RunBits(Bits opx, uint32_t a, uint32_t b, uint32_t d = 0) {
    SetRegister(4, a);
    SetRegister(5, b);
    SetRegister(6, d);
    Run(op::kBits, opx, R(4), R(5), R(6));
    return Register(6);
  }
  // The low three bits of the control word: 4 for less, 2 for equal, 1 for greater. Searches and
  // bit checks use 2 for found or set and 0 otherwise.
  uint32_t Code() { return Register(reg::kArithControl) & 7; }
};

TEST_F(BitsCompareTest, BitAndShiftEdgeValues) {
  struct Case {
    Bits opx;
    uint32_t a, b, d, result;
  };
  // Bit numbers, field positions and rotate counts wrap at 32: setting bit 33 of 0 gives 2, and
  // rotating 0x80000001 left by 36 is a rotate by 4, giving 0x18. Shift counts do not wrap: a left
  // shift by 32 gives 0, and a signed right shift by 40 leaves only copies of the sign. A field
  // length of 40 takes all the bits above the position.
  const Case cases[] = {
      {kSetBit, 33, 0, 0, 2},
      {kClearBit, 31, 0xFFFFFFFF, 0, 0x7FFFFFFF},
      {kNotBit, 32, 1, 0, 0},
      {kExtractField, 8, 8, 0xABCD1234, 0x12},
      {kExtractField, 8, 40, 0xABCD1234, 0x00ABCD12},
      {kExtractField, 40, 0, 0xABCD1234, 0},
      {kModifyMasked, 0x0000FFFF, 0x12345678, 0xABCDEF01, 0xABCD5678},
      {kRotate, 0, 0x80000001, 0, 0x80000001},
      {kRotate, 36, 0x80000001, 0, 0x18},
      {kShiftLeft, 32, 1, 0, 0},
      {kShiftLeft, 0xFFFFFFFF, 1, 0, 0},
      {kShiftLeft, 31, 1, 0, 0x80000000},
      {kShiftRight, 32, 0xFFFFFFFF, 0, 0},
      {kShiftLeftSigned, 1, 0xC0000000, 0, 0x80000000},
      {kShiftRightSigned, 40, 0x80000000, 0, 0xFFFFFFFF},
      {kShiftRightSigned, 4, 0x80000000, 0, 0xF8000000},
      {kShiftRightSigned, 0, 0x80000000, 0, 0x80000000},
      {kShiftRightSigned, 40, 0x7FFFFFFF, 0, 0},
      {kShiftRightDividing, 1, 0xFFFFFFF8, 0, 0x7FFFFFFC},
      {kShiftRightDividing, 32, 0xFFFFFFF8, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RunBits(c.opx, c.a, c.b, c.d), c.result) << c.opx << " a " << c.a << " b " << c.b;
  }
}

TEST_F(BitsCompareTest, BitAndShiftRandomOperands) {
  using Op = std::function<uint32_t(uint32_t a, uint32_t b, uint32_t d)>;
  // Models of the expected results. A C++ shift by the operand's width or more is undefined, so
  // the models widen to 64 bits and bound the count. The rotate puts b in both halves of a 64-bit
  // value and shifts right by 32 - a % 32, so a count of 0 shifts by 32 and returns b without a
  // special case.
  const std::pair<Bits, Op> ops[] = {
      {kSetBit, [](uint32_t a, uint32_t b, uint32_t) { return b | (1u << a % 32); }},
      {kClearBit, [](uint32_t a, uint32_t b, uint32_t) { return b & ~(1u << a % 32); }},
      {kNotBit, [](uint32_t a, uint32_t b, uint32_t) { return b ^ (1u << a % 32); }},
      {kExtractField,
       [](uint32_t a, uint32_t b, uint32_t d) { return uint32_t((d >> a % 32) & (b < 32 ? (1ull << b) - 1 : ~0ull)); }},
      {kModifyMasked, [](uint32_t a, uint32_t b, uint32_t d) { return (b & a) | (d & ~a); }},
      {kRotate, [](uint32_t a, uint32_t b, uint32_t) { return uint32_t((uint64_t(b) << 32 | b) >> (32 - a % 32)); }},
      {kShiftLeft, [](uint32_t a, uint32_t b, uint32_t) { return uint32_t(a < 64 ? uint64_t(b) << a : 0); }},
      {kShiftRight, [](uint32_t a, uint32_t b, uint32_t) { return uint32_t(a < 64 ? uint64_t(b) >> a : 0); }},
      {kShiftLeftSigned, [](uint32_t a, uint32_t b, uint32_t) { return uint32_t(a < 64 ? uint64_t(b) << a : 0); }},
      {kShiftRightSigned,
       [](uint32_t a, uint32_t b, uint32_t) { return uint32_t(int64_t(int32_t(b)) >> (a < 63 ? a : 63)); }},
      {kShiftRightDividing, [](uint32_t a, uint32_t b, uint32_t) { return a < 32 ? b / (1u << a) : 0u; }},
  };
  // A fixed seed gives the same operands on each run, so a failure can be repeated.
  std::mt19937 random(1031);
  for (const auto& [opx, f] : ops) {
    for (int i = 0; i < 300; ++i) {
      // Counts spread over 0-40 half the time so the edges get hit.
      const uint32_t a = (i & 1) ? random() % 41 : random(), b = random(), d = random();
      EXPECT_EQ(RunBits(opx, a, b, d), f(a, b, d)) << opx << " a " << a << " b " << b << " d " << d;
    }
  }
}

TEST_F(BitsCompareTest, AlterCheckAndSearchesKeepTheRestOfTheControlWord) {
  // Bits outside the condition code that must survive each instruction. The low three bits are
  // clear, so an expected code can simply be ORed in.
  const uint32_t others = 0xC0000F08;
  SetRegister(reg::kArithControl, others);  // carry clear
  EXPECT_EQ(RunBits(kAlterBit, 3, 0xFF), 0xF7u) << "a clear carry clears the bit";
  SetRegister(reg::kArithControl, others | reg::kCarry);
  // Bit number 35 wraps to 3, and the set carry is copied there, giving 8.
  EXPECT_EQ(RunBits(kAlterBit, 35, 0), 8u);

  struct Search {
    Bits opx;
    uint32_t a, result, code;
  };
  // kScanBit looks for the highest set bit and kSpanBit for the highest clear one: 0x00010001
  // scans to 16, and 0x7FFFFFFF spans to 31. With no such bit the result is 0xFFFFFFFF and the
  // code 0.
  const Search searches[] = {{kScanBit, 0x00010001, 16, 2}, {kScanBit, 0, 0xFFFFFFFF, 0},
                             {kScanBit, 0x80000000, 31, 2}, {kSpanBit, 0xFFFFFFFF, 0xFFFFFFFF, 0},
                             {kSpanBit, 0x7FFFFFFF, 31, 2}, {kSpanBit, 0xFFFFFFFE, 0, 2}};
  for (const Search& s : searches) {
    // Starts from code 5, which shares no bit with the expected 2 or 0, so a handler that merely
    // ORs its code in would leave 7 or 5 and fail.
    SetRegister(reg::kArithControl, others | 5);
    EXPECT_EQ(RunBits(s.opx, s.a, 0), s.result) << s.opx << " " << s.a;
    EXPECT_EQ(Register(reg::kArithControl), others | s.code) << s.opx << " " << s.a;
  }

  // The check writes no register, only the condition code.
  for (uint32_t r = 0; r < 32; ++r) SetRegister(r, 0x100 + r);
  // Bit 33 wraps to bit 1, which is set in 2, so the code becomes 2. R[4] is also named as
  // destination, which shows that the field is not written.
  SetRegister(4, 33);
  SetRegister(5, 2);
  SetRegister(reg::kArithControl, others | 5);
  Run(op::kBits, kCheckBit, R(4), R(5), R(4));
  EXPECT_EQ(Register(reg::kArithControl), others | 2);
  EXPECT_EQ(Register(4), 33u);
  // All bits but bit 1 are set, so the tested bit is clear and the code must drop to 0.
  SetRegister(5, 0xFFFFFFFD);
  Run(op::kBits, kCheckBit, R(4), R(5), R(4));
  EXPECT_EQ(Register(reg::kArithControl), others);
  for (uint32_t r = 6; r < 32; ++r) EXPECT_EQ(Register(r), 0x100 + r);
}

TEST_F(BitsCompareTest, ComparesSetTheCodeAndThenStep) {
  struct Case {
    Compare opx;
    uint32_t a, b, code, d;  // d: the expected R[6]; 0x5A5A5A5A = untouched
  };
  // Prefilled into R[6]; the plain compares must leave it there.
  constexpr uint32_t kKept = 0x5A5A5A5A;
  // The step wraps and comes after the comparison. For kCompareUnsignedInc, 5 against 0xFFFFFFFF
  // is less (4) although R[6] then becomes 0; comparing with the stepped value would give greater
  // (1).
  const Case cases[] = {
      {kCompareSigned, 0xFFFFFFFF, 1, 4, kKept},       {kCompareUnsigned, 0xFFFFFFFF, 1, 1, kKept},
      {kCompareSigned, 7, 7, 2, kKept},                {kCompareUnsigned, 1, 0x80000000, 4, kKept},
      {kCompareSignedDec, 1, 0x80000000, 1, 0x7FFFFFFF}, {kCompareUnsignedDec, 0, 0, 2, 0xFFFFFFFF},
      {kCompareSignedInc, 5, 0x7FFFFFFF, 4, 0x80000000}, {kCompareUnsignedInc, 5, 0xFFFFFFFF, 4, 0},
  };
  const uint32_t others = 0x40000F00;
  for (const Case& c : cases) {
    SetRegister(4, c.a);
    SetRegister(5, c.b);
    SetRegister(6, kKept);
    // All three code bits start set, so the handler has to clear the ones that do not apply.
    SetRegister(reg::kArithControl, others | 7);
    Run(op::kCompare, c.opx, R(4), R(5), R(6));
    EXPECT_EQ(Register(reg::kArithControl), others | c.code) << c.opx << " " << c.a << " " << c.b;
    EXPECT_EQ(Register(6), c.d) << c.opx;
  }
  // Random operands against the host's comparisons.
  std::mt19937 random(1032);
  for (int i = 0; i < 500; ++i) {
    // Every fifth pair is equal, since random 32-bit values would hardly ever reach the equal
    // case.
    const uint32_t a = random(), b = (i % 5 == 0) ? a : random();
    SetRegister(4, a);
    SetRegister(5, b);
    // Source and destination are both R[5], so the handler must compare the old value before it
    // overwrites it.
    Run(op::kCompare, kCompareSignedDec, R(4), R(5), R(5));
    const int32_t sa = int32_t(a), sb = int32_t(b);
    EXPECT_EQ(Code(), sa < sb ? 4u : sa == sb ? 2u : 1u);
    EXPECT_EQ(Register(5), b - 1);
    // The step above replaced R[5] with b - 1, so b is put back for the unsigned compare.
    SetRegister(5, b);
    Run(op::kCompare, kCompareUnsigned, R(4), R(5), R(6));
    EXPECT_EQ(Code(), a < b ? 4u : a == b ? 2u : 1u);
  }
}

TEST_F(BitsCompareTest, ConditionalComparesAndTheByteLaneSearch) {
  struct Case {
    Compare opx;
    uint32_t a, b, code_in, code_out;
  };
  // A conditional compare acts only when the less bit (4) is clear: codes 4 and 5 stay as they
  // were. Otherwise it gives 2 for a <= b and 1 for a > b, so 5 against 0xFFFFFFFF is 1 signed but
  // 2 unsigned. kScanByte gives 2 when any byte equals the byte in the same position, as 0x33 does
  // in the first case, and 0 when none does.
  const Case cases[] = {
      {kCondCompareSigned, 1, 9, 4, 4},         {kCondCompareSigned, 9, 1, 5, 5},
      {kCondCompareSigned, 3, 3, 0, 2},         {kCondCompareSigned, 5, 0xFFFFFFFF, 2, 1},
      {kCondCompareUnsigned, 5, 0xFFFFFFFF, 1, 2}, {kCondCompareUnsigned, 0xFFFFFFFF, 5, 3, 1},
      {kScanByte, 0x11223344, 0x55663377, 7, 2}, {kScanByte, 0x01020304, 0, 7, 0},
      {kScanByte, 0xAA000000, 0xAA111111, 0, 2},
  };
  const uint32_t others = 0x80000010;
  for (const Case& c : cases) {
    SetRegister(4, c.a);
    SetRegister(5, c.b);
    SetRegister(6, 0x1234);
    SetRegister(reg::kArithControl, others | c.code_in);
    Run(op::kCompare, c.opx, R(4), R(5), R(6));
    EXPECT_EQ(Register(reg::kArithControl), others | c.code_out) << c.opx << " " << c.a << " " << c.b;
    // None of these instructions writes a destination, so the filler must remain.
    EXPECT_EQ(Register(6), 0x1234u);
  }
}

TEST_F(BitsCompareTest, DecimalDigits) {
  struct Case {
    Compare opx;
    uint32_t a, b, carry_in, result, carry_out;
  };
  // Only the lowest digit is computed; the upper ones come from b. Addition: 9 + 9 + carry 1 = 19,
  // so 0x129 keeps digit 9 and sets the carry. 0xF + 0xF + 1 = 31, less 10, is 21, which reaches
  // into the next digit. Subtraction takes a and one more when the carry is clear: 3 - 5 - 1 = -3
  // becomes 7. The carry is set on wrap and otherwise kept.
  const Case cases[] = {
      {kDecimalAdd, 9, 0x129, 1, 0x129, 1},          // 19 -> 9, carry
      {kDecimalAdd, 2, 0x43, 1, 0x46, 1},            // carry kept, never cleared
      {kDecimalAdd, 2, 0x43, 0, 0x45, 0},
      {kDecimalAdd, 0xF, 0xABF, 1, 0xAB0 + 21, 1},   // non-decimal digits carry into bit 4
      {kDecimalSubtract, 5, 0x73, 1, 0x78, 1},        // -2 -> 8, carry
      {kDecimalSubtract, 5, 0x73, 0, 0x77, 1},
      {kDecimalSubtract, 3, 0x75, 0, 0x71, 0},
      {kDecimalSubtract, 3, 0x75, 1, 0x72, 1},
  };
  for (const Case& c : cases) {
    SetRegister(4, c.a);
    SetRegister(5, c.b);
    // The carry is bit 1 of the control word, the same bit as code 2. Bit 8 is set as well, to
    // show that the rest of the word is kept.
    SetRegister(reg::kArithControl, 0x100 | (c.carry_in << 1));
    Run(op::kCompare, c.opx, R(4), R(5), R(6));
    EXPECT_EQ(Register(6), c.result) << c.opx << " " << c.a << " " << c.b;
    EXPECT_EQ(Register(reg::kArithControl), 0x100 | (c.carry_out << 1)) << c.opx << " " << c.a << " " << c.b;
  }
  // Only the low byte decides: 0x30-0x39, the ASCII digits, give code 2 and the neighbours 0x2F
  // and 0x3A give 0. 0x139 passes as a digit, yet the whole word is moved.
  const std::pair<uint32_t, uint32_t> moves[] = {{0x139, 2}, {0x3A, 0}, {0x30, 2}, {0x2F, 0}};
  for (const auto& [a, code] : moves) {
    SetRegister(4, a);
    SetRegister(reg::kArithControl, 0x105);
    Run(op::kCompare, kDecimalMoveTest, R(4), R(0), R(6));
    EXPECT_EQ(Register(6), a);
    EXPECT_EQ(Register(reg::kArithControl), 0x100 | code) << a;
  }
}

}  // namespace
}  // namespace game::cpu::testing
