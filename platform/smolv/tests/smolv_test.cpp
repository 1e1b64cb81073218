/*
 * Tests the codec on one hand-made module: a round trip, then damage to single header fields,
 * damage to the body, and input that is not SPIR-V. Most tests encode the module first and alter a
 * copy of the result, so a refusal comes from that one alteration.
 */
#include "smolv/smolv.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// A small but real SPIR-V module body: header, then words of every varint length.
std::vector<uint8_t> Module() {
  // The nine words after the header take 3, 1, 1, 2, 2, 3, 3, 4 and 5 bytes, 24 instead of 36. The
  // values sit on both sides of the length limits, such as 127 and 128.
  const uint32_t words[] = {0x07230203u, 0x00010000u, 0x0008000Bu, 40u, 0u,
                            0x0002000Fu, 1u, 127u, 128u, 16383u, 16384u, 0x001FFFFFu, 0x0FFFFFFFu, 0xFFFFFFFFu};
  std::vector<uint8_t> bytes(sizeof words);
  std::memcpy(bytes.data(), words, sizeof words);
  return bytes;
}

TEST(SmolvTest, RoundTripsAndShrinks) {
  const std::vector<uint8_t> spirv = Module();
  std::vector<uint8_t> packed;
  ASSERT_TRUE(smolv::Encode(spirv.data(), spirv.size(), packed));
  EXPECT_EQ(packed[0] | packed[1] << 8 | packed[2] << 16 | uint32_t(packed[3]) << 24, smolv::kMagic);
  ASSERT_EQ(smolv::GetDecodedBufferSize(packed.data(), packed.size()), spirv.size());
  std::vector<uint8_t> out(spirv.size());
  ASSERT_TRUE(smolv::Decode(packed.data(), packed.size(), out.data(), out.size(), 0));
  EXPECT_EQ(out, spirv);
  // The codec's own header is left out because this module is too small to earn it back: 60 bytes
  // packed against 56, but 44 without those 16.
  EXPECT_LT(packed.size() - smolv::kHeaderSize, spirv.size());
}

TEST(SmolvTest, UnreadableHeadersHaveNoSize) {
  std::vector<uint8_t> packed;
  const std::vector<uint8_t> spirv = Module();
  ASSERT_TRUE(smolv::Encode(spirv.data(), spirv.size(), packed));
  // The true size is 56, or 0x38 in its low byte. 0x3A makes it 58, not a multiple of 4; 0x7F in
  // the top byte makes it 0x7F000038, still whole words but far over the limit.
  struct Case {
    const char* what;
    size_t offset;
    uint8_t value;
  } cases[] = {{"magic", 0, 0x00}, {"version", 4, 2}, {"size not whole words", 8, 0x3A}, {"implausible size", 11, 0x7F}};
  for (const Case& c : cases) {
    std::vector<uint8_t> bad = packed;
    bad[c.offset] = c.value;
    EXPECT_EQ(smolv::GetDecodedBufferSize(bad.data(), bad.size()), 0u) << c.what;
  }
  EXPECT_EQ(smolv::GetDecodedBufferSize(packed.data(), smolv::kHeaderSize - 1), 0u);
  EXPECT_EQ(smolv::GetDecodedBufferSize(nullptr, 100), 0u);
}

TEST(SmolvTest, DecodeRefusesDamagedBodies) {
  const std::vector<uint8_t> spirv = Module();
  std::vector<uint8_t> packed;
  ASSERT_TRUE(smolv::Encode(spirv.data(), spirv.size(), packed));
  std::vector<uint8_t> out(spirv.size());

  // The last word is packed as FF FF FF FF 0F; without the 0F its varint still promises another
  // byte.
  std::vector<uint8_t> truncated(packed.begin(), packed.end() - 1);
  EXPECT_FALSE(smolv::Decode(truncated.data(), truncated.size(), out.data(), out.size()));
  std::vector<uint8_t> trailing = packed;
  trailing.push_back(0);
  EXPECT_FALSE(smolv::Decode(trailing.data(), trailing.size(), out.data(), out.size()));
  std::vector<uint8_t> flipped = packed;
  // This byte belongs to the varint of 0x0FFFFFFF and changes from FF to FE. Its continuation bit
  // stays set, so the stream still parses and only the checksum can tell.
  flipped[packed.size() - 8] ^= 0x01;  // a payload bit: the checksum no longer matches
  EXPECT_FALSE(smolv::Decode(flipped.data(), flipped.size(), out.data(), out.size()));
  std::vector<uint8_t> overlong = packed;
  // Inserted before the final 0F, so the last varint has nine continuation bytes and is refused at
  // the sixth.
  overlong.insert(overlong.end() - 1, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF});  // a varint of more than 5 bytes
  EXPECT_FALSE(smolv::Decode(overlong.data(), overlong.size(), out.data(), out.size()));
  EXPECT_FALSE(smolv::Decode(packed.data(), packed.size(), out.data(), out.size() - 4)) << "wrong buffer size";
  EXPECT_FALSE(smolv::Decode(packed.data(), packed.size(), out.data(), out.size(), 1)) << "unknown flags";
}

TEST(SmolvTest, EncodeAcceptsOnlySpirv) {
  std::vector<uint8_t> packed;
  std::vector<uint8_t> spirv = Module();
  // 54 bytes is not a whole number of words; the 16 bytes below are, but fall short of the five
  // header words.
  EXPECT_FALSE(smolv::Encode(spirv.data(), spirv.size() - 2, packed));
  EXPECT_FALSE(smolv::Encode(spirv.data(), 16, packed));
  spirv[0] = 0;
  EXPECT_FALSE(smolv::Encode(spirv.data(), spirv.size(), packed));
}

}  // namespace
