#pragma once
// The texture cache: a fixed pool of 4000 entries found through an occupancy bitmap, and a key index
// of {key, entry} pairs sorted lazily; the entry that callers hold and read.

#include <cstdint>

namespace game::graphics {

// TextureCacheEntry, 36 bytes.
namespace texture_cache_entry {
constexpr uint32_t kName = 0;
constexpr uint32_t kRefCount = 4;   // s32
constexpr uint32_t kKey = 8;
constexpr uint32_t kWidth = 12;     // s32
constexpr uint32_t kHeight = 16;    // s32
constexpr uint32_t kMaxLevel = 20;  // s32
constexpr uint32_t kInternalFormat = 24;
constexpr uint32_t kTarget = 28;
constexpr uint32_t kByteSize = 32;
constexpr uint32_t kSize = 36;
}  // namespace texture_cache_entry

namespace texture_cache {
constexpr uint32_t kEntryCount = 4000;
constexpr uint32_t kPool = 0;
constexpr uint32_t kBitmap = kPool + kEntryCount * texture_cache_entry::kSize;  // 125 words
constexpr uint32_t kBitmapWords = kEntryCount / 32;
constexpr uint32_t kKeyIndex = kBitmap + kBitmapWords * 4;  // vector of {key, entry} (16-byte field)
constexpr uint32_t kPending = kKeyIndex + 16;               // s32
constexpr uint32_t kSize = kPending + 4;
constexpr uint32_t kPairSize = 8;
constexpr uint32_t kTargetMipmapped = 0x9000;
constexpr uint32_t kTargetSingleLevel = 0x9004;
}  // namespace texture_cache

// The DDS header's fields (little-endian words).
namespace dds_header {
constexpr uint32_t kHeaderSize = 4;
constexpr uint32_t kHeight = 12;
constexpr uint32_t kWidth = 16;
constexpr uint32_t kMipCount = 28;
constexpr uint32_t kPixelFlags = 80;
constexpr uint32_t kFourCc = 84;
constexpr uint32_t kBitCount = 88;
constexpr uint32_t kFieldsEnd = 92;
constexpr uint32_t kFlagFourCc = 0x4, kFlagRgb = 0x40, kFlagAlpha = 0x1, kFlagLuminance = 0x20000;
}  // namespace dds_header

}  // namespace game::graphics
