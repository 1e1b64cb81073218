// Operand capture: operand locations by descriptor for the register, branch and compare formats, and
// every memory-format mode's effective address and text (the text against glibc's snprintf with the
// same format strings); register values read through an unmapped register-file base read 0.
#include <gmock/gmock.h>

#include <array>
#include <cstdio>
#include <string>

#include "game/cpu/testing/cpu_test_support.h"

namespace game::cpu::testing {
namespace {

constexpr uint32_t kBlock = addr::kTraceBlock;
// A captured operand is a location, not a value. An effective address or branch target has no
// register word of its own, so its location is this word of the block, where the computed target
// is stored.
constexpr uint32_t kTargetField = kBlock + trace::kTarget;
// The factor for each value of the scale field. It isn't a plain shift: field 4 means 3 and field
// 7 means 10.
constexpr uint32_t kScales[8] = {1, 2, 4, 8, 3, 5, 6, 10};

// Role values of the image's strings, each fitting the room before the next one.
struct Format {
  uint32_t address;
  const char* text;
};
// Formats with "%s%u" take a sign string and a magnitude, so a displacement of -4 prints as "-"
// followed by 4. The sign strings are laid in guest memory like the formats.
constexpr Format kFormats[] = {
    {addr::kTraceFormatBaseOffset, "%d(%s)"},      {addr::kTraceFormatBaseIndexDisp, "%s%u(%s)[%s*%u]"},
    {addr::kTraceFormatIndexDisp, "%s%u[%s*%u]"}, {addr::kTraceFormatBaseDisp, "%s%u(%s)"},
    {addr::kTraceFormatAbsolute, "0x%x"},          {addr::kTraceFormatBaseIndex, "(%s)[%s*%u]"},
    {addr::kTraceFormatRelative, "ip%s%u"},       {addr::kTraceSignPlus, "+"},
    {addr::kTraceSignMinus, "-"},                 {addr::kTraceFormatBase, "(%s)"},
};
std::string Name(uint32_t r) { return "g" + std::to_string(r); }

// Lays the strings, register names and scale factors that the capture routines read from guest
// memory, and points the block at the register file and at an instruction at kCode.
class TraceCaptureTest : public BootedCpuTest {
 protected:
  void SetUp() override {
    BootedCpuTest::SetUp();
    for (const Format& f : kFormats) LayString(f.address, f.text);
    // The table holds pointers to the names, not the names themselves. Eight bytes suffice for the
    // longest, "g31" and its terminator.
    for (uint32_t r = 0; r < 32; ++r) {
      const uint32_t s = Alloc(8);
      LayString(s, Name(r));
      LayWords(addr::kTraceRegisterNames + 4 * r, {s});
    }
    for (uint32_t k = 0; k < 8; ++k) LayWords(addr::kTraceScaleFactors + 4 * k, {kScales[k]});
    descriptor_ = Alloc(4);
    // With the real register file as base, an expected location is simply the guest address of
    // that register's word.
    LayWords(kBlock + trace::kRegisterFileBase, {addr::kRegisterFile});
    // Branch targets and the relative mode count from this address, and a displacement word is
    // looked for 4 bytes after it.
    LayWords(kBlock + trace::kInstruction, {kCode});
  }
  // Runs a capture routine and returns the block's words +8, +12, +16, +20.
  std::array<uint32_t, 4> Capture(uint32_t routine, uint16_t d, uint32_t word) {
    // The routine takes the descriptor by guest address, so it is stored as a 16-bit word first.
    rex::Store16(base(), descriptor_, d);
    Call(routine, {descriptor_, word});
    // The first three words are operand locations, 0 for an operand that isn't captured; the
    // fourth is the target value, the word at kTargetField.
    return {Word(kBlock + 8), Word(kBlock + 12), Word(kBlock + 16), Word(kBlock + 20)};
  }
  std::string Text() { return rex::LoadString(base(), kBlock + trace::kText, trace::kTextSize); }
  static uint32_t RegWord(uint32_t r) { return addr::kRegisterFile + 4 * r; }
  static uint32_t Literal(uint32_t k) { return addr::kEmuLiteralTable + 16 * k; }

  uint32_t descriptor_ = 0;
};

TEST_F(TraceCaptureTest, RegisterFormatOperandsByDescriptor) {
  struct Case {
    uint16_t d;
    Operand src1, src2, dst;
    std::array<uint32_t, 3> expected;
  };
  // The descriptor's top three hex digits belong to src1, src2 and dst in turn, and a digit of 0
  // captures nothing. For a literal, digit 1 gives its record in the literal table; 4 and 8 give
  // registers 64 to 67 for literals 0 to 3 and constants for 16 and 22 as sources. So Lit(2) as
  // destination is register 66, while Lit(9) under digit 4 has no location and gives 0.
  const Case cases[] = {
      {0x0000, R(3), R(4), R(5), {0, 0, 0}},
      {0x2220, R(3), R(4), R(5), {RegWord(3), RegWord(4), RegWord(5)}},
      {0x1110, Lit(7), Lit(9), Lit(3), {Literal(7), Literal(9), Literal(3)}},
      {0x8880, Lit(16), Lit(22), Lit(2), {addr::kTraceLiteral16, addr::kTraceLiteral22, RegWord(66)}},
      {0x4440, Lit(3), Lit(0), Lit(16), {RegWord(67), RegWord(64), 0}},  // no constants for the destination
      {0x4440, Lit(9), Lit(31), Lit(4), {0, 0, 0}},
      {0x1100, R(31), R(30), R(29), {RegWord(31), RegWord(30), 0}},  // a register ignores the record bit
  };
  for (const Case& c : cases) {
    const auto got = Capture(addr::kTraceCaptureRegOperands, c.d, Reg(0x58, 0, c.src1, c.src2, c.dst));
    // The fourth word is left out of the comparison, since register operands have no target.
    EXPECT_EQ((std::array<uint32_t, 3>{got[0], got[1], got[2]}), c.expected) << std::hex << c.d;
  }
}

TEST_F(TraceCaptureTest, BranchAndCompareTargets) {
  // A marker that shows whether the routine wrote the target: 0xDFFF has every bit but 13 set and
  // must leave it alone.
  LayWords(kTargetField, {0xAAAA});
  EXPECT_EQ(Capture(addr::kTraceCaptureBranchTarget, 0xDFFF, Ctrl(op::kBranch, -8)),
            (std::array<uint32_t, 4>{0, 0, 0, 0xAAAA}))
      << "without bit 13 the target stays";
  EXPECT_EQ(Capture(addr::kTraceCaptureBranchTarget, 0x2000, Ctrl(op::kBranch, -8)),
            (std::array<uint32_t, 4>{kTargetField, 0, 0, kCode - 8}));
  // 0x7FFFFC is the largest word-aligned displacement of the signed 24-bit field. The sum is
  // expected as it is, without the fold a step would apply.
  EXPECT_EQ(Capture(addr::kTraceCaptureBranchTarget, 0x2000, Ctrl(op::kBranch, 0x7FFFFC)),
            (std::array<uint32_t, 4>{kTargetField, 0, 0, kCode + 0x7FFFFC}));

  struct Case {
    uint16_t d;
    Operand src1;
    int32_t disp;
    std::array<uint32_t, 4> expected;
  };
  // The order matters: the last two cases don't ask for a target and expect the one the second
  // case left, kCode + 0xFFC. The displacements -0x1000 and 0xFFC are the two ends of the signed
  // 13-bit field.
  const Case cases[] = {
      {0x1120, R(6), -0x1000, {RegWord(6), RegWord(9), kTargetField, kCode - 0x1000}},
      {0x1120, Lit(6), 0xFFC, {Literal(6), RegWord(9), kTargetField, kCode + 0xFFC}},
      {0x8000, Lit(6), 0, {RegWord(6), 0, 0, kCode + 0xFFC}},  // bit 15 reads the register word
      {0x0000, R(6), 8, {0, 0, 0, kCode + 0xFFC}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Capture(addr::kTraceCaptureCompareOperands, c.d, Cobr(op::kCompareInt, c.src1, 9, c.disp)), c.expected)
        << std::hex << c.d;
  }
}

TEST_F(TraceCaptureTest, MemoryFormatAddressesAndTexts) {
  // With factor 3 the index adds 0x123 x 3 = 0x369, so base plus index is 0x580369; with the
  // displacement 0x10 it is 0x580379.
  const uint32_t vb = 0x00580000, vi = 0x00000123;
  SetRegister(12, vb);
  SetRegister(13, vi);
  struct Case {
    Am mode;
    uint32_t value;  // offset or displacement
    uint32_t ea;
    std::string text;
  };
  const auto text = [](const char* format, auto... args) {
    char out[128];
    std::snprintf(out, sizeof out, format, args...);
    return std::string(out);
  };
  const uint32_t s = 4;  // scale field; factor kScales[4] = 3
  const std::string b = Name(12), i = Name(13);
  // The relative mode counts from 8 bytes past the instruction, yet its text shows only the
  // displacement: kCode + 8 - 0x40 prints as "ip-64". The text names registers, the address uses
  // their values.
  const Case cases[] = {
      {Am::kOffset, 0xABC, 0xABC, text("0x%x", 0xABC)},
      {Am::kBaseOffset, 0xABC, vb + 0xABC, text("%d(%s)", 0xABC, b.c_str())},
      {Am::kBase, 0, vb, text("(%s)", b.c_str())},
      {Am::kRelative, uint32_t(-0x40), kCode + 8 - 0x40, text("ip%s%u", "-", 0x40u)},
      {Am::kBaseIndex, 0, vb + vi * 3, text("(%s)[%s*%u]", b.c_str(), i.c_str(), 3u)},
      {Am::kDisp, 0x00500010, 0x00500010, text("0x%x", 0x00500010u)},
      {Am::kBaseDisp, 0x20, vb + 0x20, text("%s%u(%s)", "+", 0x20u, b.c_str())},
      {Am::kIndexDisp, uint32_t(-4), vi * 3 - 4, text("%s%u[%s*%u]", "-", 4u, i.c_str(), 3u)},
      {Am::kBaseIndexDisp, 0x10, vb + vi * 3 + 0x10, text("%s%u(%s)[%s*%u]", "+", 0x10u, b.c_str(), i.c_str(), 3u)},
  };
  for (const Case& c : cases) {
    const std::vector<uint32_t> words = MemInsn(op::kLoadWord, c.mode, {.reg = 7, .base = 12, .index = 13, .scale = s,
                                                                        .value = c.value});
    // Lays one word or two, depending on the mode; the routine gets the first as an argument and
    // must fetch a displacement from memory.
    for (size_t k = 0; k < words.size(); ++k) PutEmulatedWord(kCode + 4 * uint32_t(k), words[k]);
    // Another marker: modes with a displacement replace it with the address of that word, the
    // others must leave it.
    LayWords(kBlock + trace::kFollowing, {0x5EED});
    // In 0x4800, bit 14 puts the target in the first location and bit 11 puts the register in the
    // second.
    const auto got = Capture(addr::kTraceCaptureMemOperand, 0x4800, words[0]);
    EXPECT_EQ(got, (std::array<uint32_t, 4>{kTargetField, RegWord(7), 0, c.ea})) << uint32_t(c.mode);
    EXPECT_EQ(Text(), c.text) << uint32_t(c.mode);
    EXPECT_EQ(Word(kBlock + trace::kFollowing), HasDisp(c.mode) ? kCode + 4 : 0x5EEDu) << uint32_t(c.mode);
  }
  // The operand bits: 15 and 10 swap which field names the register and which the target.
  EXPECT_EQ(Capture(addr::kTraceCaptureMemOperand, 0x8400, MemInsn(op::kLoadWord, Am::kBase, {.reg = 7, .base = 12})[0]),
            (std::array<uint32_t, 4>{RegWord(7), kTargetField, 0, vb}));
  // With no operand bits set both locations are 0, but the effective address is still computed.
  EXPECT_EQ(Capture(addr::kTraceCaptureMemOperand, 0x0000, MemInsn(op::kLoadWord, Am::kBase, {.reg = 7, .base = 12})[0]),
            (std::array<uint32_t, 4>{0, 0, 0, vb}));
  // Mode 6 has no address: the target is 0 and the text stays.
  LayString(kBlock + trace::kText, "kept");
  // Built by hand as a long form: 6 << 10 is 0x1800, which includes bit 12.
  const uint32_t mode6 = uint32_t(op::kLoadWord) << 24 | 7u << 19 | 12u << 14 | 6u << 10;
  EXPECT_EQ(Capture(addr::kTraceCaptureMemOperand, 0x4000, mode6), (std::array<uint32_t, 4>{kTargetField, 0, 0, 0}));
  EXPECT_EQ(Text(), "kept");
}

TEST_F(TraceCaptureTest, AnUnmappedRegisterFileReadsZero) {
  // A base of 0 stands for a register file that isn't mapped.
  LayWords(kBlock + trace::kRegisterFileBase, {0});
  const std::vector<uint32_t> words =
      MemInsn(op::kLoadWord, Am::kBaseIndexDisp, {.reg = 7, .base = 12, .index = 13, .scale = 1, .value = 0x44});
  PutEmulatedWord(kCode, words[0]);
  PutEmulatedWord(kCode + 4, words[1]);
  // The location is still base + 4 x 7, here 28, but both register values count as 0, so the
  // address is the displacement 0x44 alone.
  EXPECT_EQ(Capture(addr::kTraceCaptureMemOperand, 0x8000, words[0]), (std::array<uint32_t, 4>{4 * 7, 0, 0, 0x44}));
  // The text doesn't depend on register values: 0x44 prints as 68, and scale field 1 gives factor
  // 2.
  EXPECT_EQ(Text(), "+68(g12)[g13*2]");
}

}  // namespace
}  // namespace game::cpu::testing
