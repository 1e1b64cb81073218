/*
 * Checks the colour palette inside the shared buffer: the lookup of a 15-bit colour at a level,
 * and the image built from such lookups for upload. The set-up creates the buffer and fills the
 * colour block with repeatable random bytes, so the table bytes the tests read back can serve as
 * expected values. The image test then relies on the lookup that the first test has compared with
 * the tables.
 */
#include <random>

#include "shared_store_fixture.h"

namespace game::shared_store::testing {
namespace {

using namespace buffer;

class PaletteTest : public SharedStoreTest {
 protected:
  void SetUp() override {
    SharedStoreTest::SetUp();
    CreateBuffer();
    std::mt19937 rng(3);
    // Must follow CreateBuffer, which sets buffer_. The fixed seed gives the same bytes on each
    // run.
    for (uint32_t i = 0; i < kColourBlockSize; ++i) rex::Store8(base(), buffer_ + kColourBlock + i, uint8_t(rng()));
  }
  // The level table byte of section s for channel value v and level L, read from the test's side.
  uint8_t Level(uint32_t s, uint32_t v, uint32_t l) { return rex::Load8(base(), buffer_ + kLevelTable + 0x800 * s + 64 * v + l); }
  std::array<uint8_t, 4> LevelColour(uint32_t colour, uint32_t level) {
    const uint32_t out = Alloc(4);
    // The 0xA5 filler makes a byte that the call leaves unwritten show up in the comparison.
    rex::Store32(base(), out, 0xA5A5A5A5);
    Call(addr::kLevelColour, {out, buffer_ + kLevelTable, colour, level});
    return {rex::Load8(base(), out), rex::Load8(base(), out + 1), rex::Load8(base(), out + 2), rex::Load8(base(), out + 3)};
  }
};

TEST_F(PaletteTest, LevelColourLooksUpEachChannel) {
  struct Case {
    uint32_t colour, level;
  };
  // The third colour has the channels 1, 2 and 31, all different, so two swapped channels cannot
  // pass.
  for (const Case c : {Case{0x7FFF, 0}, Case{0xFFFF, 63}, Case{0x0001 | 0x02 << 5 | 0x1F << 10, 17}, Case{0, 63}}) {
    SCOPED_TRACE(c.colour);
    EXPECT_EQ(LevelColour(c.colour, c.level),
              (std::array<uint8_t, 4>{Level(0, c.colour & 31, c.level), Level(1, (c.colour >> 5) & 31, c.level),
                                      Level(2, (c.colour >> 10) & 31, c.level), 0xFF}));
  }
  EXPECT_EQ(LevelColour(0x7FFF, 5), LevelColour(0xFFFF, 5)) << "bit 15 is not a channel";
  // 64 is the first level out of range, and 0x80000000 is negative when read as signed. Even the
  // fourth byte is 0 here, not 0xFF.
  for (const uint32_t level : {64u, 65u, 0x80000000u}) EXPECT_EQ(LevelColour(0x1234, level), (std::array<uint8_t, 4>{0, 0, 0, 0}));
}

TEST_F(PaletteTest, ImageMirrorsTheLevelColoursAndLeavesRowZero) {
  const uint32_t block = Alloc(ref_block::kSize);
  // With two uses, giving one back leaves 1, so the block's zero function words are not needed.
  LayWords(block, {2, 1, 0, 0, 0});
  rex::FillGuest(base(), buffer_ + kPaletteImage, 0x11, 64 * 4);
  Call(addr::kPaletteImageBuild, {0x1234, block});
  for (uint32_t i = 0; i < 64 * 4; ++i) ASSERT_EQ(rex::Load8(base(), buffer_ + kPaletteImage + i), 0x11) << i;
  for (uint32_t k = 1; k < 1024; k += 97) {
    const uint32_t colour = rex::Load16(base(), buffer_ + kColourTable + 2 * k);
    for (uint32_t level = 0; level < 64; level += 21) {
      const std::array<uint8_t, 4> c = LevelColour(colour, level);
      // A row holds 64 words of 4 bytes: row 98 at level 21 starts (64 * 98 + 21) * 4 = 25172
      // bytes into the image.
      const uint32_t word = buffer_ + kPaletteImage + (64 * k + level) * 4;
      EXPECT_EQ((std::array<uint8_t, 4>{rex::Load8(base(), word), rex::Load8(base(), word + 1), rex::Load8(base(), word + 2),
                                        rex::Load8(base(), word + 3)}),
                (std::array<uint8_t, 4>{c[2], c[1], c[0], 0xFF}))
          << k << " " << level;
    }
  }
  ASSERT_EQ(upload_->count(), 1u);
  EXPECT_EQ(upload_->calls()[0].r3, acquired_.at(0).record);
  EXPECT_EQ(upload_->calls()[0].r4, buffer_ + kPaletteImage);
  EXPECT_EQ(rex::Load32(base(), block), 1u) << "the handle's use is given back";
}

TEST_F(PaletteTest, WithoutAnImageRecordTheHandleIsStillReleased) {
  rex::Store32(base(), buffer_ + kPaletteRecord, 0);
  auto& release = FakeAt(addr::kRefHandleRelease);
  // The release is a fake, so 0x5678 need not be the address of a real block.
  Call(addr::kPaletteImageBuild, {0x1234, 0x5678});
  EXPECT_EQ(upload_->count(), 0u);
  ASSERT_EQ(release.count(), 1u);
  EXPECT_EQ(release.calls()[0].r3, 0x5678u);
  Call(addr::kPaletteImageBuild, {0x1234, 0});
  EXPECT_EQ(release.count(), 1u) << "an empty handle releases nothing";
}

}  // namespace
}  // namespace game::shared_store::testing
