// DDS files (from Pillow and python3's struct) into cached textures, and texture archives.

#include <fstream>
#include <iterator>
#include <string>

#include "cache_fixture.h"
#include "game/resources/addresses.h"
#include "rex/testing/oracle.h"

namespace game::graphics::testing {
namespace {

constexpr uint32_t kFourCc = 0x4, kRgb = 0x40, kAlpha = 0x1, kLuminance = 0x20000;
// Packs the first character into the lowest byte, as the file stores it: "DXT1" becomes
// 0x31545844. The parameter type admits only four characters and their terminator.
constexpr uint32_t Code(const char (&s)[5]) {
  return uint32_t(uint8_t(s[0])) | uint32_t(uint8_t(s[1])) << 8 | uint32_t(uint8_t(s[2])) << 16 | uint32_t(uint8_t(s[3])) << 24;
}

// A DDS file: a header of 128 bytes followed by `data` bytes of pattern. python3's struct packs the
// header once with marker values in the fields a file varies, which are then put in place.
std::vector<uint8_t> Dds(uint32_t w, uint32_t h, uint32_t mips, uint32_t flags, uint32_t code, uint32_t bits,
                         uint32_t data) {
  // The format adds up to 4 + 28 + 44 + 32 + 20 = 128 bytes. The markers land at byte 12 (height),
  // 16 (width), 28 (mip count), 80 (flags), 84 (code) and 88 (bit count). Being static, the header
  // is packed by python3 once per process.
  static const std::vector<uint8_t> header = rex::testing::PythonStructPack(
      "<4s7I11I8I5I", "b'DDS ', 124, 0, 0xA1, 0xA2, 0, 0, 0xA3, 0,0,0,0,0,0,0,0,0,0,0, 32, 0xA4, 0xA5, 0xA6, "
                      "0,0,0,0, 0,0,0,0,0");
  std::vector<uint8_t> file = header;
  const std::pair<uint8_t, uint32_t> fields[] = {{0xA1, h}, {0xA2, w}, {0xA3, mips}, {0xA4, flags}, {0xA5, code}, {0xA6, bits}};
  for (size_t at = 0; at + 4 <= file.size(); at += 4) {
    for (const auto& [marker, value] : fields) {
      if (file[at] == marker && file[at + 1] == 0 && file[at + 2] == 0 && file[at + 3] == 0) {
        for (int i = 0; i < 4; ++i) file[at + i] = uint8_t(value >> (8 * i));
        // Leaving after the first match keeps a value just written from being taken for a marker:
        // a height of 0xA2 would otherwise be replaced by the width.
        break;
      }
    }
  }
  for (uint32_t i = 0; i < data; ++i) file.push_back(uint8_t(i * 7));
  return file;
}

class DdsTest : public CacheTest {
 protected:
  // Hands over the exact file size, and keeps the guest address in file_ so tests can turn upload
  // addresses into offsets within the file.
  uint32_t AcquireDds(uint32_t key, const std::vector<uint8_t>& file) {
    const uint32_t at = GuardedInput(file);
    file_ = at;
    Call(addr::kTexCacheAcquireDds, {cache, key, at, uint32_t(file.size())});
    return uint32_t(Result());
  }
  uint32_t file_ = 0;
};

// Each row gives header fields and the internal format they must lead to, with 0 for a refusal.
// The two DXT1 rows differ only in the alpha flag, and the DXT9 row shows that an unknown code is
// refused even when the RGB flag and a 32-bit count are also present.
TEST_F(DdsTest, PixelFormatsChooseTheInternalFormat) {
  struct Case { uint32_t flags, code, bits, format; } cases[] = {
      {kFourCc, Code("DXT1"), 0, 0x83F0},         {kFourCc | kAlpha, Code("DXT1"), 0, 0x83F1},
      {kFourCc, Code("DXT2"), 0, 0x83F2},         {kFourCc, Code("DXT3"), 0, 0x83F2},
      {kFourCc, Code("DXT4"), 0, 0x83F3},         {kFourCc, Code("DXT5"), 0, 0x83F3},
      {kFourCc, 113, 0, 0x881A},                  {kFourCc, 114, 0, 0x8818},
      {kFourCc, 116, 0, 0x8814},                  {kFourCc, 115, 0, 0},
      {kFourCc | kRgb, Code("DXT9"), 32, 0},      {kRgb, 0, 16, 0x8050},
      {kRgb | kAlpha, 0, 16, 0x8056},             {kRgb, 0, 32, 0x8051},
      {kRgb | kAlpha, 0, 32, 0x8058},             {kRgb, 0, 24, 0},
      {kAlpha, 0, 8, 0x803C},                     {kLuminance, 0, 8, 0x8040},
      {kLuminance, 0, 16, 0},                     {0, 0, 8, 0}};
  uint32_t key = 1;
  for (const Case& c : cases) {
    // 1024 bytes cover 8 x 8 pixels at 16 bytes each, so no row is refused for lack of data. A new
    // key per row keeps an earlier texture from being returned instead.
    const uint32_t e = AcquireDds(key++, Dds(8, 8, 0, c.flags, c.code, c.bits, 8 * 8 * 16));
    if (c.format == 0) {
      EXPECT_EQ(e, 0u) << std::hex << c.flags << " " << c.code;
      continue;
    }
    ASSERT_NE(e, 0u) << std::hex << c.flags << " " << c.code;
    EXPECT_EQ(Field(e, texture_cache_entry::kInternalFormat), c.format);
  }
  // Five of the twenty rows are refused, and none of those may use up a name.
  EXPECT_EQ(names_made, 15u);
  // 32-bit RGB without alpha goes up as four-byte BGRA pixels.
  uploads.clear();
  // 2 x 2 pixels of four bytes fill the 16 bytes exactly.
  AcquireDds(key++, Dds(2, 2, 0, kRgb, 0, 32, 16));
  ASSERT_EQ(uploads.size(), 1u);
  EXPECT_EQ(std::make_pair(uploads[0].upload_format, uploads[0].upload_type), std::make_pair(0x80E1u, 0x1401u));
  uploads.clear();
  // Code 113 takes eight bytes per pixel, so 2 x 2 pixels need all 32 bytes.
  AcquireDds(key++, Dds(2, 2, 0, kFourCc, 113, 0, 32));
  EXPECT_EQ(uploads[0].upload_type, 0x140Bu);  // 16-bit floats taken as they are
}

TEST_F(DdsTest, APillowFileUploadsItsPixelsFromBehindTheHeader) {
  rex::testing::OracleFiles files;
  const std::string path = files.Path("rgba.dds");
  // Only this first command may skip the test. Once it has worked Pillow is known to be there, so
  // the second one is asserted.
  if (!rex::testing::RunCommand("/usr/bin/python3 -c \"from PIL import Image; Image.new('RGBA', (256, 128), (1, 2, 3, 4))"
                                ".save('" + path + "', 'DDS')\" 2>/dev/null")) {
    GTEST_SKIP() << "Pillow is not available";
  }
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), {}};
  const uint32_t e = AcquireDds(9, file);
  ASSERT_NE(e, 0u);
  EXPECT_EQ(Field(e, texture_cache_entry::kInternalFormat), 0x8058u);
  EXPECT_EQ(Field(e, texture_cache_entry::kTarget), 0x9000u);
  EXPECT_EQ(Field(e, texture_cache_entry::kMaxLevel), 0u);  // no mip count: level 0 only
  ASSERT_EQ(uploads.size(), 1u);
  // The upload must point into the file itself, just past the 4 magic bytes and the 124-byte
  // header, and not at a copy.
  EXPECT_EQ(uploads[0].data, file_ + 128);
  // Pillow was given red 1, green 2, blue 3, alpha 4. Blue comes first in the file, which is why
  // the upload needs the BGRA order.
  EXPECT_EQ(std::vector<uint8_t>(file.begin() + 128, file.begin() + 132), (std::vector<uint8_t>{3, 2, 1, 4}));  // BGRA

  // Pillow's luminance file states a bit count of 24 over one byte per pixel: outside the table, so
  // refused rather than read three bytes a pixel past its data.
  const std::string gray = files.Path("gray.dds");
  ASSERT_TRUE(rex::testing::RunCommand("/usr/bin/python3 -c \"from PIL import Image; Image.new('L', (64, 64), 7)"
                                       ".save('" + gray + "', 'DDS')\""));
  std::ifstream gin(gray, std::ios::binary);
  const std::vector<uint8_t> luminance{std::istreambuf_iterator<char>(gin), {}};
  ASSERT_GE(luminance.size(), 128u + 64 * 64);
  // The flags word starts at byte 80 and is little-endian, so 0x20000 shows as 0x02 in its third
  // byte.
  EXPECT_EQ(luminance[80 + 2], 0x02);  // the luminance flag
  EXPECT_EQ(AcquireDds(10, luminance), 0u);
}

// The expected top level is the smallest of three limits: the header's count less one, the end of
// the target's chain, and the last level that the bytes hold in full. In the second row the header
// claims nine levels, but 1280 bytes are just 1024 + 256, so the top level is 1. In the fifth row
// the count of 30 is cut to the five levels 16 x 4, 8 x 2, 4 x 1, 2 x 1 and 1 x 1.
TEST_F(DdsTest, MipCountsIncludeLevelZeroAndStopAtTargetAndBytes) {
  struct Case { uint32_t w, h, mips, data; uint32_t target, max_level; } cases[] = {
      {16, 16, 5, 16 * 16 * 4 + 8 * 8 * 4 + 4 * 4 * 4 + 2 * 2 * 4 + 4, 0x9000, 4},
      {16, 16, 9, 16 * 16 * 4 + 8 * 8 * 4, 0x9000, 1},  // the bytes hold two levels
      {16, 16, 0, 16 * 16 * 4, 0x9000, 0},
      {16, 16, 1, 16 * 16 * 4, 0x9000, 0},
      {16, 4, 30, 4096, 0x9000, 4},                     // the chain ends at 1 x 1
      {320, 240, 5, 320 * 240 * 4 * 2, 0x9004, 0},      // one level on the single-level target
      {256, 128, 1, 256 * 128 * 4, 0x9000, 0}};
  uint32_t key = 1;
  for (const Case& c : cases) {
    uploads.clear();
    const uint32_t e = AcquireDds(key++, Dds(c.w, c.h, c.mips, kRgb | kAlpha, 0, 32, c.data));
    ASSERT_NE(e, 0u) << c.w << "x" << c.h << " " << c.mips;
    EXPECT_EQ(Field(e, texture_cache_entry::kTarget), c.target);
    EXPECT_EQ(Field(e, texture_cache_entry::kMaxLevel), c.max_level) << c.w << "x" << c.h << " " << c.mips;
    ASSERT_EQ(uploads.size(), c.max_level + 1);
    const LevelUpload& last = uploads.back();
    // The last level's end, measured from the start of the file, may not pass the file's end. The
    // first row meets it exactly: 1024 + 256 + 64 + 16 + 4 = 1364 data bytes.
    EXPECT_LE(last.data - file_ + last.width * last.height * 4, 128 + c.data);
  }
  // DXT5 mips: 16, 16 and then whole blocks of 16 bytes.
  uploads.clear();
  // 8 x 8 is four blocks, 64 bytes, and the levels of 4, 2 and 1 pixels take one block each. Level
  // 3 therefore starts 64 + 16 + 16 = 96 bytes behind the header.
  const uint32_t e = AcquireDds(key++, Dds(8, 8, 4, kFourCc, Code("DXT5"), 0, 64 + 16 + 16 + 16));
  EXPECT_EQ(Field(e, texture_cache_entry::kMaxLevel), 3u);
  EXPECT_EQ(uploads[3].data, file_ + 128 + 96);
}

TEST_F(DdsTest, FilesThatLieAreRefusedWithoutTouchingTheCache) {
  std::vector<std::vector<uint8_t>> bad;
  const auto whole = Dds(4, 4, 0, kRgb, 0, 32, 0);
  // The bit count fills bytes 88 to 91, so a reader needs 92 bytes and this file ends one short.
  bad.push_back(std::vector<uint8_t>(whole.begin(), whole.begin() + 91));  // shorter than the fields read
  auto header_size = Dds(4, 4, 0, kRgb, 0, 32, 64);
  // Changes the header size from 124 to 0x7F0000F0, little-endian, so adding it to the file's
  // address leads far outside the data.
  header_size[4] = 0xF0, header_size[7] = 0x7F;  // pixels far past the end
  bad.push_back(header_size);
  // 4 x 4 pixels of four bytes need 64.
  bad.push_back(Dds(4, 4, 0, kRgb, 0, 32, 63));                          // level 0 one byte short
  bad.push_back(Dds(0, 4, 0, kRgb, 0, 32, 64));                          // no width
  bad.push_back(Dds(0x80000001u, 4, 0, kRgb, 0, 32, 64));                // no power of two reaches it
  bad.push_back(Dds(4, (1u << 30) + 1, 0, kFourCc, Code("DXT1"), 0, 64));
  for (size_t i = 0; i < bad.size(); ++i) {
    // Cleared for each file, so a message left by an earlier refusal cannot satisfy the check.
    ClearLog();
    EXPECT_EQ(AcquireDds(uint32_t(i + 1), bad[i]), 0u) << i;
    EXPECT_FALSE(LogTexts().empty()) << i;
  }
  EXPECT_EQ(names_made, 0u);
  EXPECT_EQ(rex::Load32(base(), cache + texture_cache::kPending), 0u);
}

// The results list must stay in step with the keys: a file that gives no texture still takes up a
// word, holding 0.
TEST_F(DdsTest, AnArchiveGivesOneTexturePerPlainFile) {
  const auto dds = Dds(4, 4, 0, kRgb | kAlpha, 0, 32, 64);
  const uint32_t files[3] = {GuardedInput(dds), GuardedInput(dds), GuardedInput(dds)};
  uint32_t count = 3;
  FakeAt(res::kArchiveEntryCount).Does([&](PPCContext& c, uint8_t*) { c.r3 = count; });
  // Only file 1 reports an unpacked size, which marks it as packed; the loader leaves it without a
  // texture.
  FakeAt(res::kArchiveEntryUnpackedSize).Does([](PPCContext& c, uint8_t*) { c.r3 = c.r4 == 1 ? 500 : 0; });
  FakeAt(res::kArchiveEntryData).Does([&](PPCContext& c, uint8_t*) { c.r3 = files[c.r4]; });
  FakeAt(res::kArchiveEntrySize).Does([&](PPCContext& c, uint8_t*) { c.r3 = dds.size(); });
  const uint32_t keys = Alloc(16), key_items = Alloc(12), results = Alloc(16);
  LayWords(key_items, {0x10, 0x11, 0x12});
  // A list is three words: begin, end and end of storage. Three keys of four bytes put the end at
  // 12.
  LayWords(keys, {key_items, key_items + 12, key_items + 12});
  LayWords(results, {0, 0, 0});
  Call(addr::kTexCacheLoadArchive, {keys, 0x40000000, results});
  const uint32_t first = rex::Load32(base(), results);
  ASSERT_EQ(rex::Load32(base(), results + 4) - first, 12u);
  const uint32_t e0 = rex::Load32(base(), first), e1 = rex::Load32(base(), first + 4), e2 = rex::Load32(base(), first + 8);
  EXPECT_EQ(Field(e0, texture_cache_entry::kKey), 0x10u);
  EXPECT_EQ(e1, 0u);
  EXPECT_EQ(Field(e2, texture_cache_entry::kKey), 0x12u);
  Call(addr::kTexCacheLoadArchive, {keys, 0x40000000, results});  // a filled list is left alone
  EXPECT_EQ(names_made, 2u);
  // A fresh empty list is needed here, since the filled one would return early and hide the
  // mismatch.
  const uint32_t other = Alloc(16);
  LayWords(other, {0, 0, 0});
  // The fake captured count by reference, so it now answers 2.
  count = 2;  // two files for three keys
  Call(addr::kTexCacheLoadArchive, {keys, 0x40000000, other});
  // The begin word is still 0: the mismatch is found before a list is allocated or a texture made.
  EXPECT_EQ(rex::Load32(base(), other), 0u);
  EXPECT_EQ(names_made, 2u);
}

}  // namespace
}  // namespace game::graphics::testing
