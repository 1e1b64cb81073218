#pragma once
// GlTextureManager and GlTextureRecord: one record per texture name (record n - 1 for name n), the
// binding slots, the per-unit current records and the active texture unit.

#include <cstdint>

namespace game::graphics {

namespace texture_record {
constexpr uint32_t kFlags = 0;
constexpr uint32_t kBorderColor = 4;
constexpr uint32_t kLodBias = 8;           // f32
constexpr uint32_t kFirstMipLevel = 12;
constexpr uint32_t kMipLevelLimit = 16;
constexpr uint32_t kMaxAnisotropy = 20;
constexpr uint32_t kMinFilter = 24;
constexpr uint32_t kMagFilter = 28;
constexpr uint32_t kMipFilter = 32;
constexpr uint32_t kAddressU = 36;
constexpr uint32_t kAddressV = 40;
constexpr uint32_t kAddressW = 44;
constexpr uint32_t kGlBorderColor = 48;    // 4 f32
constexpr uint32_t kGlLodBias = 64;        // f32
constexpr uint32_t kGlMaxAnisotropy = 68;  // f32
constexpr uint32_t kGlBaseLevel = 72;
constexpr uint32_t kGlMaxLevel = 76;
constexpr uint32_t kGlMinFilter = 80;
constexpr uint32_t kGlMagFilter = 84;
constexpr uint32_t kGlWrapS = 88;
constexpr uint32_t kGlWrapT = 92;
constexpr uint32_t kGlWrapR = 96;
constexpr uint32_t kMappedData = 100;      // 6 faces x 13 levels
constexpr uint32_t kMappedPitch = 412;     // 6 faces x 13 levels
constexpr uint32_t kImageMemory = 724;
constexpr uint32_t kMainTexture = 728;
constexpr uint32_t kAltTexture = 732;
constexpr uint32_t kTexelSize = 736;
constexpr uint32_t kLevelWidths = 740;     // 13
constexpr uint32_t kLevelHeights = 792;    // 13
constexpr uint32_t kFormatWord = 844;
constexpr uint32_t kSize = 848;
constexpr uint32_t kLevels = 13;
constexpr uint32_t kFaces = 6;
// Flag bits.
constexpr uint32_t kInUse = 1u << 31;
constexpr uint32_t kDefaultsSet = 1u << 30;
constexpr uint32_t kHasImage = 1u << 29;
constexpr uint32_t kOwnsImageMemory = 1u << 28;
constexpr uint32_t kCompressed = 1u << 27;
constexpr uint32_t kBufferAliased = 1u << 26;
constexpr uint32_t kSampleAlternate = 1u << 24;
constexpr uint32_t kDepthFormat = 1u << 23;
constexpr uint32_t MappedData(uint32_t face, uint32_t level) { return kMappedData + (face * kLevels + level) * 4; }
constexpr uint32_t MappedPitch(uint32_t face, uint32_t level) { return kMappedPitch + (face * kLevels + level) * 4; }
}  // namespace texture_record

namespace texture_manager {
constexpr uint32_t kRecordCount = 4000;
constexpr uint32_t kRecords = 0;
constexpr uint32_t kSearchStart = kRecordCount * texture_record::kSize;
constexpr uint32_t kBindingSlots = kSearchStart + 4;  // 4 record references
constexpr uint32_t kCurrentPerUnit = kBindingSlots + 16;  // 16 record references
constexpr uint32_t kActiveUnit = kCurrentPerUnit + 64;
constexpr uint32_t kSize = kActiveUnit + 4;
constexpr uint32_t kUnits = 16;
constexpr uint32_t Record(uint32_t index) { return kRecords + index * texture_record::kSize; }
}  // namespace texture_manager

// The layer's own texture targets.
namespace texture_target {
constexpr uint32_t k2D = 0x9000;
constexpr uint32_t kRow = 0x9001;
constexpr uint32_t kUnbacked = 0x9002;
constexpr uint32_t kCube = 0x9003;
constexpr uint32_t kSingleLevel = 0x9004;
constexpr uint32_t kCubeFaceFirst = 0x9005;
constexpr uint32_t kCubeFaceLast = 0x900A;
// The binding slot of a target, or -1 when the target has none.
constexpr int32_t BindingSlot(uint32_t target) {
  switch (target) {
    case k2D:
    case kRow: return 0;
    case kUnbacked: return 1;
    case kSingleLevel: return 3;
    default: return target == kCube || (target >= kCubeFaceFirst && target <= kCubeFaceLast) ? 2 : -1;
  }
}
}  // namespace texture_target

}  // namespace game::graphics
