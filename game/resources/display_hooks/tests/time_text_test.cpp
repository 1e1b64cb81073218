// The time text: minutes, seconds and hundredths of a 1/64-second count, checked against python3's
// arithmetic of the count and glibc's snprintf of the laid time format.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "game/resources/addresses.h"
#include "game/resources/hud_records.h"
#include "game/support/testing/oracle.h"
#include "guest/containers.h"
#include "rex/testing/guest_test.h"

namespace game::resources {
namespace {

class TimeTextTest : public rex::testing::GuestTest {
 protected:
  std::string Format(uint32_t t) {
    const uint32_t s = Alloc(guest::GuestString::kSize);
    Call(addr::kFormatTimeText, {s, t});
    guest::GuestString text(ctx, base(), s);
    const std::string out = text.Get();
    text.Release();
    return out;
  }
  std::string LaidText(uint32_t offset) {
    std::string out;
    for (uint32_t a = addr::kHudData + offset; rex::Load8(base(), a) != 0; ++a) out.push_back(char(rex::Load8(base(), a)));
    return out;
  }
  // glibc's rendering of the laid format with python3's fields of each time.
  std::vector<std::string> Expected(const std::vector<uint32_t>& times) {
    std::ostringstream input;
    for (uint32_t t : times) input << t << "\n";
    const auto r = support::testing::RunPython(
        "import sys\n"
        "for line in sys.stdin:\n"
        "    t = int(line)\n"
        "    if t in (0xFFFFFFFF, 0x7FFFFFFF):\n"
        "        print('placeholder'); continue\n"
        "    T = ((t * 100) % 2**32) >> 6\n"
        "    m, s, h = (99, 59, 99) if T >= 600000 else (T // 6000, (T // 100) % 60, T % 100)\n"
        "    print(m, s, h)\n",
        input.str());
    EXPECT_TRUE(r.ok);
    const std::string format = LaidText(hud_data::kTimeFormat);
    std::vector<std::string> out;
    std::istringstream lines(r.out);
    std::string line;
    while (std::getline(lines, line)) {
      if (line == "placeholder") {
        out.push_back(LaidText(hud_data::kTimePlaceholder).substr(0, hud_data::kPlaceholderLength));
        continue;
      }
      unsigned m = 0, s = 0, h = 0;
      std::sscanf(line.c_str(), "%u %u %u", &m, &s, &h);
      char text[64];
      std::snprintf(text, sizeof text, format.c_str(), int(m), int(s), int(h));
      out.push_back(text);
    }
    return out;
  }
  void ExpectMatches(const std::vector<uint32_t>& times) {
    const auto expected = Expected(times);
    ASSERT_EQ(expected.size(), times.size());
    for (size_t i = 0; i < times.size(); ++i) EXPECT_EQ(Format(times[i]), expected[i]) << "time " << times[i];
  }
};

TEST_F(TimeTextTest, WorkedCasesMatchPythonAndSnprintf) {
  // Both placeholders, the largest real time, 61 s, 100 minutes (capped), a product that wraps to 0,
  // the last time below the cap and the first at it.
  ExpectMatches({0xFFFFFFFF, 0x7FFFFFFF, 0x7FFFFFFE, 3904, 384000, 0x40000000, 0, 383999, 384000, 63, 64});
  EXPECT_EQ(Format(3904), "1'01\"00");
  EXPECT_EQ(Format(0x40000000), "0'00\"00");
  EXPECT_EQ(Format(384000), "99'59\"99");
}

TEST_F(TimeTextTest, RandomTimesOnFixedSeedsMatchPythonAndSnprintf) {
  for (uint32_t seed : {1u, 41u, 2026u}) {
    std::mt19937 rng(seed);
    std::vector<uint32_t> times;
    for (int i = 0; i < 200; ++i) times.push_back(rng());
    // Times a race can really hold: below 100 minutes.
    for (int i = 0; i < 200; ++i) times.push_back(rng() % 384000);
    ExpectMatches(times);
  }
}

TEST_F(TimeTextTest, PlaceholderIsItsEightCharactersEvenWhenTheGameTextIsLonger) {
  LayString(addr::kHudData + hud_data::kTimePlaceholder, "ABCDEFGHIJ");
  EXPECT_EQ(Format(0xFFFFFFFF), "ABCDEFGH");
  LayString(addr::kHudData + hud_data::kTimePlaceholder, "--");
  EXPECT_EQ(Format(0x7FFFFFFF), "--");
}

}  // namespace
}  // namespace game::resources
