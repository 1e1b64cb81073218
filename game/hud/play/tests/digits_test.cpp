// The digit-text builders through the real string formatter, against python3's integers: each digit
// text is two characters ("<d" for digit d and a closing mark), so a digit taken from the wrong place
// or a text cut short shows.
#include <string>

#include "game/hud/addresses.h"
#include "game/support/testing/oracle.h"
#include "game/text_draw/addresses.h"
#include "guest/containers.h"
#include "rex/testing/guest_test.h"

namespace game::hud {
namespace {

constexpr const char* kModel = R"PY(
import sys
D = lambda d: '<%d' % d + ')'
for line in sys.stdin.read().split():
    v = int(line)
    if v in (0xFFFFFFFF, 0x7FFFFFFF):
        print('--:--.--*placeh*'); continue
    c = v * 100 // 64
    if c >= 6000000: m, s, h = 999, 59, 99
    else: m, s, h = c // 6000, c // 100 - (c // 6000) * 60, c % 100
    lead = D(m // 100) if c >= 600000 else ''
    print('%s%s%s:%s%s.%s%s' % (lead, D(m % 100 // 10), D(m % 10), D(s // 10), D(s % 10), D(h // 10), D(h % 10)))
)PY";

class DigitsTest : public rex::testing::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    texts_ = Alloc(256);
    for (uint32_t d = 0; d < 10; ++d) LayString(texts_ + 16 * d, "<" + std::to_string(d) + ")");
    FakeAt(text_draw::addr::kTextGet).Does([this](PPCContext& c, uint8_t*) {
      const uint32_t id = uint32_t(c.r3);
      ASSERT_TRUE(id >= 182 && id <= 191) << id;  // never past the digit texts
      c.r3 = texts_ + 16 * (id - 182);
    });
    LayString(addr::kTimePlaceholder, "--:--.--*placeh*tail");
    LayString(addr::kTimeFormatShort, "%s%s:%s%s.%s%s");
    LayString(addr::kTimeFormatLong, "%s%s%s:%s%s.%s%s");
    LayString(addr::kDigitBlank, "__X");
    out_ = Alloc(guest::GuestString::kSize);
    rex::Store32(base(), out_ + 16, 0xDEAD);  // not constructed: whatever was there is not read
  }
  std::string Run(uint32_t f, std::initializer_list<uint64_t> args) {
    std::vector<uint64_t> all{out_};
    all.insert(all.end(), args);
    switch (all.size()) {
      case 2: Call(f, {all[0], all[1]}); break;
      default: Call(f, {all[0], all[1], all[2]}); break;
    }
    guest::GuestString s(ctx, base(), out_);
    std::string text = s.Get();
    s.Release();
    return text;
  }
  uint32_t texts_ = 0, out_ = 0;
};

TEST_F(DigitsTest, TimesMatchPythonsIntegers) {
  const uint32_t values[] = {0, 1, 63, 64, 6400, 383999, 384000, 383936, 3839999, 3840000, 42949673,
                             0xFFFFFFFE, 0x7FFFFFFE, 0xFFFFFFFF, 0x7FFFFFFF, 123456};
  std::string in;
  for (uint32_t v : values) in += std::to_string(v) + "\n";
  const auto want = support::testing::RunPython(kModel, in);
  ASSERT_TRUE(want.ok);
  std::string got;
  for (uint32_t v : values) got += Run(addr::kTimeDigitString, {v}) + "\n";
  EXPECT_EQ(got, want.out);
  // The cases named: 100 s, just under and at 100 minutes, 63 steps.
  EXPECT_EQ(Run(addr::kTimeDigitString, {6400}), "<0)<1):<4)<0).<0)<0)");
  EXPECT_EQ(Run(addr::kTimeDigitString, {383999}), "<9)<9):<5)<9).<9)<8)");
  EXPECT_EQ(Run(addr::kTimeDigitString, {384000}), "<1)<0)<0):<0)<0).<0)<0)");
  EXPECT_EQ(Run(addr::kTimeDigitString, {63}), "<0)<0):<0)<0).<9)<8)");
}

TEST_F(DigitsTest, NumbersAndPaddedNumbers) {
  struct Row {
    uint32_t n, width;
    bool padded;
    const char* want;
  } rows[] = {
      {0, 0, false, "<0)"},
      {7, 0, false, "<7)"},
      {4294967295u, 0, false, "<9)<4)<9)<6)<7)<2)<9)<5)"},  // its lowest eight digits
      {100000000, 0, false, "<0)<0)<0)<0)<0)<0)<0)<0)"},
      {12345678, 0, false, "<1)<2)<3)<4)<5)<6)<7)<8)"},
      {5, 2, true, "__<5)"},
      {0, 2, true, "__<0)"},
      {123, 2, true, "<2)<3)"},
      {7, 0, true, "<0)"},
      {42, 4, true, "____<4)<2)"},
      {1002, 4, true, "<1)<0)<0)<2)"},
      {9, 0xFFFFFFFF, true, "______________<9)"},  // a negative width is eight positions
  };
  for (const Row& r : rows) {
    const std::string got = r.padded ? Run(addr::kNumberDigitStringPadded, {r.n, r.width}) : Run(addr::kNumberDigitString, {r.n});
    EXPECT_EQ(got, r.want) << r.n << " width " << r.width;
  }
}

}  // namespace
}  // namespace game::hud
