#include <random>

#include "shared_store_fixture.h"

namespace game::shared_store::testing {
namespace {

using namespace buffer;

// The decoder as the level origins describe it, written out independently: level 0 at the
// word's (line, column), folded onto the page's second half when the line passes 1024; each further
// level at the halved level-0 position plus (0, 0x600), then 0x800 >> L lines and 0x400 >> L
// columns more per level L >= 2. Lines wrap within the page; rows of odd width take the high nibble
// of their last byte too.
std::vector<uint16_t> ReferenceDecode(const std::vector<uint8_t>& page, const std::array<uint8_t, 128>& row, uint16_t h2,
                                      uint32_t width, uint32_t height, bool transparent) {
  uint32_t line = (h2 & 0x3F) * 32, column = ((h2 >> 6) & 0x1F) * 32;
  if (line >= 1024) line -= 1024, column += 1024;
  const uint32_t line0 = column >= 1024 ? line + 1024 : line, column0 = column >= 1024 ? column - 1024 : column;
  std::vector<uint16_t> out;
  uint32_t line_add = 0, column_add = 0x600;
  for (uint32_t level = 0, w = width, h = height; w >= 1 && h >= 1; ++level, w /= 2, h /= 2) {
    if (level >= 2) line_add += 0x800 >> level, column_add += 0x400 >> level;
    const uint32_t l = level == 0 ? line : (line0 >> level) + line_add;
    const uint32_t c = level == 0 ? column : (column0 >> level) + column_add;
    for (uint32_t j = 0; j < h; ++j) {
      for (uint32_t i = 0; i < (w + 1) / 2 * 2; ++i) {
        const uint8_t byte = page[(((l + j) % 1024) * 1024 + c / 2 + i / 2) % 0x100000];
        const uint32_t t = i % 2 ? byte >> 4 : byte & 15;
        // A = -8: the byte 8 t into the row; B = 2.
        out.push_back(transparent && t == 15 ? 0 : uint16_t(uint8_t(row[8 * t] * 2) << 8 | 0xFF));
      }
    }
  }
  return out;
}

class TextureDecodeTest : public SharedStoreTest {
 protected:
  void SetUp() override {
    SharedStoreTest::SetUp();
    CreateBuffer();
    acquired_.clear();
    std::mt19937 rng(5);
    for (uint32_t i = 0; i < kTextureMemorySize; i += 4) rex::Store32(base(), buffer_ + kTextureMemory + i, rng());
    for (uint32_t i = 0; i < kIntensityTablesSize; ++i) rex::Store8(base(), buffer_ + kIntensityTables + i, uint8_t(rng()));
    out_ = Alloc(4);
    word_ = Alloc(8);
  }
  std::vector<uint8_t> Page(uint32_t p) {
    std::vector<uint8_t> bytes(kTexturePageSize);
    rex::CopyFromGuest(base(), buffer_ + kTextureMemory + p * kTexturePageSize, bytes.data(), bytes.size());
    return bytes;
  }
  std::array<uint8_t, 128> Row(uint32_t r) {
    std::array<uint8_t, 128> row;
    rex::CopyFromGuest(base(), buffer_ + kIntensityTables + 128 * r, row.data(), 128);
    return row;
  }
  uint32_t out_ = 0, word_ = 0;
};

TEST_F(TextureDecodeTest, DecodesEveryLevelAtItsOrigin) {
  struct Case {
    const char* name;
    uint16_t h0, h2;
    uint32_t width, height;  // of the size codes in h0
    uint32_t texels;
    bool transparent;
    uint32_t row;
  };
  const Case cases[] = {
      {"64 x 32", 3 << 3 | 2, 5 | 3 << 6, 64, 32, 2730, false, 7},
      {"page 2, transparent", 3 << 3 | 2, 9 | 17 << 6 | 0x1000, 64, 32, 2730, true, 255},
      {"line 2016 folds onto the page's right half and wraps", 1 << 3 | 3, 0x3F, 16, 64, 1024 + 256 + 64 + 16 + 8, false, 0},
      {"odd widths: 1 wide rows take two texels", 1 << 3 | 3, 0x20 | 31 << 6, 16, 64, 1368, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    acquired_.clear();
    LayWords(word_, {uint32_t(c.h0) << 16 | 0x1234, uint32_t(c.h2) << 16});
    Call(addr::kEmuTextureBuild, {out_, word_, 0x27100010, c.row, c.transparent ? 0x101u : 0x100u});
    ASSERT_EQ(int32_t(Result()), 0);
    ASSERT_EQ(acquired_.size(), 1u);
    const Acquired& a = acquired_[0];
    EXPECT_EQ(a.key, 0x27100010u);
    EXPECT_EQ(a.format, 0x8045u);
    EXPECT_EQ(a.width, c.width);
    EXPECT_EQ(a.height, c.height);
    EXPECT_EQ(a.pixels, buffer_ + kStaging);
    EXPECT_EQ(a.byte_count, c.texels);
    EXPECT_EQ(a.texels, ReferenceDecode(Page((c.h2 >> 12) & 1), Row(c.row), c.h2, c.width, c.height, c.transparent));
    EXPECT_EQ(rex::Load32(base(), out_), a.record);
    EXPECT_EQ(rex::Load32(base(), buffer_ + kTexelCount), c.texels);
  }
}

TEST_F(TextureDecodeTest, ThreeTexelsWideStagesFourARow) {
  rex::Store16(base(), addr::kSizeTable, 3);
  LayWords(word_, {uint32_t(0 << 3 | 0) << 16, 0});
  Call(addr::kEmuTextureBuild, {out_, word_, 1, 0, 0});
  ASSERT_EQ(acquired_.size(), 1u);
  // 3 x 3 stages 4 texels a row, then 1 x 1 stages 2.
  EXPECT_EQ(acquired_[0].byte_count, 3u * 4 + 2);
  EXPECT_EQ(acquired_[0].texels, ReferenceDecode(Page(0), Row(0), 0, 3, 3, false));
}

TEST_F(TextureDecodeTest, SetsRepeatOnTheRecordsTarget) {
  LayWords(word_, {uint32_t(1 << 3 | 1) << 16, 0});
  Call(addr::kEmuTextureBuild, {out_, word_, 1, 0, 0});
  const uint32_t record = acquired_.at(0).record;
  const uint32_t name = rex::Load32(base(), record), target = graphics::texture_cache::kTargetMipmapped;
  EXPECT_EQ(bind_->Args(), (std::vector<std::pair<uint32_t, uint32_t>>{{target, name}, {target, 0}}));
  ASSERT_EQ(parameter_->count(), 2u);
  EXPECT_EQ(parameter_->calls()[0].r4, 0x2802u);
  EXPECT_EQ(parameter_->calls()[1].r4, 0x2803u);
  for (const auto& call : parameter_->calls()) {
    EXPECT_EQ(call.r3, target);
    EXPECT_EQ(call.r5, 0x2901u);
  }
}

TEST_F(TextureDecodeTest, CacheFailureReturnsMinusOneAndKeepsTheCount) {
  rex::Store32(base(), buffer_ + kTexelCount, 77);
  fail_cache_ = true;
  rex::Store32(base(), out_, 0xFFFF);
  LayWords(word_, {uint32_t(1 << 3 | 1) << 16, 0});
  Call(addr::kEmuTextureBuild, {out_, word_, 1, 0, 0});
  EXPECT_EQ(int32_t(Result()), -1);
  EXPECT_EQ(rex::Load32(base(), out_), 0u);
  EXPECT_EQ(rex::Load32(base(), buffer_ + kTexelCount), 77u);
  EXPECT_EQ(bind_->count(), 0u);
}

// A texel scale that leaves the intensity row is clamped to the row's ends.
TEST_F(TextureDecodeTest, LookupsStayInsideTheRowWhateverTheScale) {
  rex::StoreF32(base(), addr::kTexelScaleA, 100.0f);  // -t x A below 0 for every t > 0
  rex::FillGuest(base(), buffer_ + kIntensityTables, 0, kIntensityTablesSize);
  rex::Store8(base(), buffer_ + kIntensityTables + 128 * 2, 9);  // row 2, byte 0
  rex::Store8(base(), buffer_ + kIntensityTables + 128 * 2 - 1, 200);  // the byte before the row
  LayWords(word_, {uint32_t(0 << 3 | 0) << 16, 0});
  Call(addr::kEmuTextureBuild, {out_, word_, 1, 2, 0});
  for (const uint16_t t : acquired_.at(0).texels) ASSERT_EQ(t, 18 << 8 | 0xFF);
}

}  // namespace
}  // namespace game::shared_store::testing
