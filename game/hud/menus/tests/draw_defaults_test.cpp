// The sprite descriptor's defaults byte for byte, and the settings predicates over the real options
// record reset.
#include <array>
#include <cstring>
#include <vector>

#include "game/hud/addresses.h"
#include "game/shell/addresses.h"
#include "rex/testing/guest_test.h"

namespace game::hud {
namespace {

class DrawDefaultsTest : public rex::testing::GuestTest {};

void PutBe32(std::vector<uint8_t>& out, uint32_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = uint8_t(v >> (24 - 8 * i));
}
void PutF32(std::vector<uint8_t>& out, uint32_t at, float f) {
  uint32_t v;
  std::memcpy(&v, &f, 4);
  PutBe32(out, at, v);
}

TEST_F(DrawDefaultsTest, SpriteDescInitWritesEveryDefaultAndLeavesWord36) {
  // The expected bytes, written from the descriptor's table of defaults: poison everywhere first,
  // so word +36 (never written) keeps it.
  std::vector<uint8_t> expected(168, 0xA5);
  PutBe32(expected, 0, 0xFFFFFFFFu);
  for (uint32_t at = 4; at <= 16; at += 4) PutF32(expected, at, 0.0f);
  PutBe32(expected, 20, 0);
  PutBe32(expected, 24, 1);
  PutBe32(expected, 28, 1);
  PutBe32(expected, 32, 0);
  for (uint32_t i = 0; i < 16; ++i) PutF32(expected, 40 + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
  for (uint32_t at = 104; at <= 124; at += 4) PutF32(expected, at, 0.0f);
  for (uint32_t at = 128; at <= 136; at += 4) PutF32(expected, at, 1.0f);
  for (uint32_t at = 140; at <= 148; at += 4) PutF32(expected, at, 0.0f);
  for (uint32_t at = 152; at < 156; ++at) expected[at] = 255;
  PutBe32(expected, 156, 13);
  PutBe32(expected, 160, 13);
  PutBe32(expected, 164, 0);

  const uint32_t desc = Alloc(168 + 16);
  std::memset(rex::HostPtr(base(), desc), 0xA5, 168 + 16);
  Call(addr::kSpriteDescInit, {desc});
  const uint8_t* got = rex::HostPtr(base(), desc);
  EXPECT_EQ(std::vector<uint8_t>(got, got + 168), expected);
  for (uint32_t i = 168; i < 184; ++i) EXPECT_EQ(got[i], 0xA5) << "byte " << i << " past the descriptor";
}

TEST_F(DrawDefaultsTest, SettingsPredicatesReadWordsEightAndNine) {
  const uint32_t words = Alloc(40);
  FakeAt(shell::addr::kOptionsSettingsWords).Returns(words);
  struct Case {
    int32_t w8, w9;
    uint32_t is_two, is_zero, nine_set;
  };
  // The reset record (word 8 = 0, word 9 = 1) first, then the neighbours of each test.
  for (const Case& c : std::array<Case, 5>{{{0, 1, 0, 1, 1}, {2, 0, 1, 0, 0}, {1, -1, 0, 0, 1}, {-2, 0, 0, 0, 0},
                                            {0x102, 2, 0, 0, 1}}}) {
    rex::Store32(base(), words + 32, uint32_t(c.w8));
    rex::Store32(base(), words + 36, uint32_t(c.w9));
    Call(addr::kOptionsSettingIsTwo);
    EXPECT_EQ(Result(), c.is_two) << c.w8;
    Call(addr::kOptionsSettingIsZero);
    EXPECT_EQ(Result(), c.is_zero) << c.w8;
    Call(addr::kOptionsSettingNineSet);
    EXPECT_EQ(Result(), c.nine_set) << c.w9;
  }
}

}  // namespace
}  // namespace game::hud
