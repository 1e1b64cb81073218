// The trap report: each kind's text and level under "cpu", and a service text bounded to mapped
// memory and to its length cap.
#include "rex/trap.h"

#include "rex/testing/guest_test.h"

namespace rex {
namespace {

class TrapTest : public testing::GuestTest {
 protected:
  // Returns copies of the lines, in log order, so a later ClearLog does not disturb a result
  // already taken.
  std::vector<testing::LogLine> CpuLines() {
    std::vector<testing::LogLine> out;
    for (auto& line : LogLines()) {
      if (line.category == "cpu") out.push_back(line);
    }
    return out;
  }
};

TEST_F(TrapTest, EachKindReportsItsText) {
  const uint32_t text = Alloc(64);
  // The text is longer than the length of 5 passed in r4 below, so a report of just "hello" shows
  // that the length is obeyed and not the terminator.
  LayString(text, "hello from the guest!");
  struct Case {
    uint32_t kind;
    const char* expected;  // null: nothing logged
    spdlog::level::level_enum level;
  };
  const Case cases[] = {
      {0, "tw/td trap hit (type 0)", spdlog::level::warn},
      {22, "tw/td trap hit (type 22)", spdlog::level::warn},
      {20, "(service trap) hello", spdlog::level::info},
      {26, "(service trap) hello", spdlog::level::info},
      {25, nullptr, spdlog::level::off},
      {7, "Unknown trap type 7", spdlog::level::warn},
      {21, "Unknown trap type 21", spdlog::level::warn},
  };
  for (const Case& c : cases) {
    // Without this the lines of earlier kinds would add to the count of exactly one.
    ClearLog();
    ctx.r3 = text;
    ctx.r4 = 5;
    ctx.r5 = 0x1234;
    // Reporting must not alter the guest's argument registers; they are compared with this copy
    // after each kind, also after the silent kind 25.
    PPCContext before = ctx;
    ppc_trap(ctx, base(), c.kind);
    const auto lines = CpuLines();
    if (!c.expected) {
      EXPECT_TRUE(lines.empty()) << c.kind;
    } else {
      ASSERT_EQ(lines.size(), 1u) << c.kind;
      EXPECT_EQ(lines[0].text, c.expected);
      EXPECT_EQ(lines[0].level, c.level) << c.kind;
    }
    EXPECT_EQ(ctx.r3, before.r3);
    EXPECT_EQ(ctx.r4, before.r4);
    EXPECT_EQ(ctx.r5, before.r5);
  }
}

TEST_F(TrapTest, AServiceTextIsBoundedToMappedMemoryAndCapped) {
  // The service line is still logged, with its prefix and no text.
  ctx.r3 = 0;  // unmapped
  ctx.r4 = 100;
  ppc_trap(ctx, base(), 20);
  ASSERT_EQ(CpuLines().size(), 1u);
  EXPECT_EQ(CpuLines()[0].text, "(service trap) ");

  // Four times the cap is mapped and filled, so here the cap ends the text, not the end of memory
  // or a terminator.
  const uint32_t big = Alloc(4 * kServiceTrapTextLimit);
  LayString(big, std::string(4 * kServiceTrapTextLimit - 1, 'x'));
  ClearLog();
  ctx.r3 = big;
  // The largest 32-bit length: added to the address in 32 bits it would wrap round, so it also
  // tests the bounds arithmetic.
  ctx.r4 = 0xFFFFFFFF;
  ppc_trap(ctx, base(), 26);
  ASSERT_EQ(CpuLines().size(), 1u);
  EXPECT_EQ(CpuLines()[0].text, "(service trap) " + std::string(kServiceTrapTextLimit, 'x'));
}

}  // namespace
}  // namespace rex
