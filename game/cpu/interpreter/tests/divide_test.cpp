// Division handlers: the edge values, then random operands on fixed seeds against Python's exact
// rational arithmetic; the zero divisor in every form, with the extended divide's two trap reports.
#include <gmock/gmock.h>

#include <fstream>
#include <random>
#include <sstream>

#include "game/cpu/testing/cpu_test_support.h"
#include "rex/testing/oracle.h"

namespace game::cpu::testing {
namespace {

// Feeds operands to the divide handlers through guest registers and compares the registers they
// leave. The plain forms take the divisor as first source and the dividend as second, so a case
// written b, a means b / a. The result register is filled with a marker before a plain run, which
// makes an untouched destination visible. In the random test the unsigned cases are checked at
// once against the host, while the signed and extended ones are collected, answered in one batch
// by a script and replayed in the same order, so answers pair with queries by position.
class DivideTest : public BootedCpuTest {
 protected:
  void Run(uint32_t opx, Operand src1, Operand src2, Operand dst) { RunRegister(op::kDivide, opx, src1, src2, dst); }
  uint32_t RunDivide(Divide opx, uint32_t b, uint32_t a) {
    SetRegister(4, a);
    SetRegister(5, b);
    SetRegister(6, 0xD0D0D0D0);
    Run(opx, R(4), R(5), R(6));
    return Register(6);
  }
  // Dividend (lo, hi) in R[8], R[9], divisor in R[4]; the result pair lands in R[10] (remainder) and
  // R[11] (quotient).
  std::pair<uint32_t, uint32_t> Extended(uint32_t lo, uint32_t hi, uint32_t v) {
    SetRegister(4, v);
    SetRegister(8, lo);
    SetRegister(9, hi);
    Run(kExtendedDivide, R(4), R(8), R(10));
    return {Register(11), Register(10)};
  }
};

TEST_F(DivideTest, EdgeValues) {
  struct Case {
    Divide opx;
    int32_t b, a;
    uint32_t result;
  };
  // Results are written out because INT32_MIN / -1 overflows in C++ and cannot be computed on the
  // host. The modulo starts from the truncated remainder and adds the divisor when the operand
  // signs differ: -7 and 2 leave -1, then -1 + 2 = 1.
  const Case cases[] = {
      {kDivideSigned, -7, 2, uint32_t(-3)},
      {kDivideSigned, 7, -2, uint32_t(-3)},
      {kDivideSigned, INT32_MIN, -1, 0x80000000},
      {kDivideSigned, INT32_MIN, 1, 0x80000000},
      {kDivideUnsigned, -8, 2, 0x7FFFFFFC},
      {kRemainderSigned, -7, 2, uint32_t(-1)},
      {kRemainderSigned, 7, -2, 1},
      {kRemainderSigned, INT32_MIN, -1, 0},
      {kRemainderUnsigned, -1, 10, 5},
      {kModuloSigned, -7, 2, 1},
      {kModuloSigned, 7, -2, uint32_t(-1)},
      {kModuloSigned, -6, 3, 3},  // adjusted although the remainder is 0
      {kModuloSigned, 6, 3, 0},
      {kModuloSigned, INT32_MIN, -1, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RunDivide(c.opx, uint32_t(c.b), uint32_t(c.a)), c.result) << c.opx << " " << c.b << " " << c.a;
  }
  // The dividend is 2^32 + 5 = 4294967301; halved it gives 2147483650, which is 0x80000002, with
  // remainder 1.
  EXPECT_EQ(Extended(5, 1, 2), std::make_pair(0x80000002u, 1u));
  EXPECT_EQ(Extended(0, 5, 1), std::make_pair(0u, 0u)) << "the quotient's high bits are lost";
  EXPECT_EQ(Register(reg::kArithControl), 0u) << "no condition code";
}

TEST_F(DivideTest, ZeroDivisorsLeaveTheDestinationAndTheExtendedFormReportsTwoTraps) {
  for (uint32_t opx = kDivideSigned; opx <= kModuloSigned; ++opx) {
    EXPECT_EQ(RunDivide(static_cast<Divide>(opx), 1234, 0), 0xD0D0D0D0u) << opx;
    // The marker is laid again because this run bypasses RunDivide; R[5] still holds the dividend
    // 1234.
    SetRegister(6, 0xD0D0D0D0);
    Run(opx, Lit(0), R(5), R(6));
    EXPECT_EQ(Register(6), 0xD0D0D0D0u) << "literal 0, " << opx;
  }
  // Drops whatever the runs above logged, so that the count below belongs to the extended divide
  // alone.
  ClearLog();
  // Unlike the plain forms, a zero divisor here ends with quotient 0 and the dividend's low word,
  // 9, as remainder.
  EXPECT_EQ(Extended(9, 4, 0), std::make_pair(0u, 9u));
  int traps = 0;
  for (const auto& line : LogLines()) {
    if (line.category == "cpu") {
      EXPECT_EQ(line.text, "tw/td trap hit (type 0)");
      EXPECT_EQ(line.level, spdlog::level::warn);
      ++traps;
    }
  }
  EXPECT_EQ(traps, 2);
}

TEST_F(DivideTest, ExtendedDivideOperandForms) {
  // A literal dividend is words 0 and 1 of the literal record src2 & 15.
  LayWords(addr::kEmuLiteralTable + 3 * 16, {100, 1});
  SetRegister(4, 3);
  // Field 19 selects record 19 & 15 = 3, the one laid above. The high word 1 is below the divisor
  // 3, so the quotient fits in 32 bits.
  Run(kExtendedDivide, R(4), Lit(19), R(31));
  const uint64_t n = (1ull << 32) + 100;
  EXPECT_EQ(Register(32), uint32_t(n / 3)) << "dst 31 puts the quotient in literal slot 0";
  EXPECT_EQ(Register(31), uint32_t(n % 3));
}

TEST_F(DivideTest, RandomOperandsMatchExactRationalArithmetic) {
  rex::testing::OracleFiles files;
  std::mt19937 random(1033);
  struct Query {
    uint32_t opx, b, a, lo, hi;
  };
  std::vector<Query> queries;
  std::ostringstream in;
  const char* names[] = {"sdiv", "sdiv", "srem", "srem", "smod"};
  for (int i = 0; i < 400; ++i) {
    const uint32_t opx = uint32_t(i % 6);
    uint32_t a = random(), b = random();
    if (i % 7 == 0) a = (a & 0xFF) | (i % 2 ? 0xFFFFFF00 : 0);  // small divisors of both signs
    if (i % 11 == 0) b = 0x80000000;
    // A zero divisor would trap the host's own division below and has no quotient to compare.
    if (a == 0) a = 1;
    if (opx == kDivideUnsigned || opx == kRemainderUnsigned) {
      const uint32_t expected = opx == kDivideUnsigned ? b / a : b % a;
      EXPECT_EQ(RunDivide(static_cast<Divide>(opx), b, a), expected);
      continue;
    }
    if (opx == kExtendedDivide) {
      const uint32_t hi = i % 3 ? random() % a : random();  // mostly quotients that fit
      // For the extended form the random b serves as the dividend's low word, so it is stored in
      // lo and the b field stays 0.
      queries.push_back({opx, 0, a, b, hi});
      in << "xdiv " << std::hex << b << " " << hi << " " << a << "\n";
    } else {
      queries.push_back({opx, b, a, 0, 0});
      in << (opx == kModuloSigned ? "smod" : names[opx]) << " " << std::hex << b << " " << a << "\n";
    }
  }
  std::ofstream(files.Path("in")) << in.str();
  // The input stream above is a temporary, closed at the end of its statement, so the script reads
  // a complete file.
  ASSERT_TRUE(rex::testing::RunCommand(rex::testing::OracleCommand("cpu_oracle.py") + " " + files.Path("in") + " " +
                                       files.Path("out")));
  std::istringstream out(files.ReadText("out"));
  for (const Query& q : queries) {
    std::string line;
    ASSERT_TRUE(std::getline(out, line));
    std::istringstream words(line);
    uint32_t first = 0, second = 0;
    // If a line holds one word, second stays 0; only the extended form looks at it.
    words >> std::hex >> first >> second;
    if (q.opx == kExtendedDivide) {
      EXPECT_EQ(Extended(q.lo, q.hi, q.a), std::make_pair(first, second)) << q.lo << " " << q.hi << " " << q.a;
    } else {
      EXPECT_EQ(RunDivide(static_cast<Divide>(q.opx), q.b, q.a), first) << q.opx << " " << q.b << " " << q.a;
    }
  }
}

}  // namespace
}  // namespace game::cpu::testing
