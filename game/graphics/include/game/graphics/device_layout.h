#pragma once
// Records of the layer's device side: the device block with its transient rings, the release queue,
// the block pool and the device table. Offsets in bytes; every word is big-endian.

#include <cstdint>

#include "game/graphics/addresses.h"

namespace game::graphics {

namespace device_block {
constexpr uint32_t kPresentParams = 0;  // the platform's 124-byte presentation parameters
constexpr uint32_t kActiveDevice = 124;
constexpr uint32_t kSavedDevice = 128;
constexpr uint32_t kSecondDevice = 132;
constexpr uint32_t kAllocCallback = 136;
constexpr uint32_t kFreeCallback = 140;
constexpr uint32_t kBackBufferSurface = 144;
constexpr uint32_t kFrontTextures = 148;  // two words
constexpr uint32_t kFrontIndex = 156;
constexpr uint32_t kRingIndex = 160;
constexpr uint32_t kDefaultFramebufferWidth = 164;
constexpr uint32_t kDefaultFramebufferHeight = 168;
constexpr uint32_t kVertexRingCapacity = 172;
constexpr uint32_t kVertexRings = 176;   // three transient rings
constexpr uint32_t kDeclarations = 224;  // 2 rows x 9 columns of handles, row-major
constexpr uint32_t kIndexRingCapacity = 296;
constexpr uint32_t kIndexRings = 300;  // three transient rings
constexpr uint32_t kTimingLast = 348;
constexpr uint32_t kTimingPrevious = 352;
constexpr uint32_t kTimingDifference = 356;
constexpr uint32_t kNesting = 360;  // s32
// 17 words the image keeps between the nesting counter and the flags; the layer does not use them.
constexpr uint32_t kImageWords = 364;
constexpr uint32_t kSuspendFlag = 432;  // byte
constexpr uint32_t kPresentSync = 433;  // byte
constexpr uint32_t kSize = 436;

constexpr uint32_t kRingCount = 3;
constexpr uint32_t kDeclarationColumns = 9;
constexpr uint32_t kVertexRingBytes = 0x80000;
constexpr uint32_t kIndexRingBytes = 0x28000;

static_assert(addr::kGlDeviceBlock + kAllocCallback == addr::kGlAllocCallbackCell);
static_assert(addr::kGlDeviceBlock + kFreeCallback == addr::kGlFreeCallbackCell);
static_assert(addr::kGlDeviceBlock + kSuspendFlag == addr::kGlSuspendFlag);
}  // namespace device_block

// A transient ring: the platform buffer, the base and current write addresses, the bytes used.
namespace transient_ring {
constexpr uint32_t kBuffer = 0;
constexpr uint32_t kBase = 4;
constexpr uint32_t kCurrent = 8;
constexpr uint32_t kUsed = 12;
constexpr uint32_t kSize = 16;
}  // namespace transient_ring

namespace release_queue {
constexpr uint32_t kCount = 0;         // s32: indices in the pending list
constexpr uint32_t kNextEntry = 4;     // one more than the most recently used entry
constexpr uint32_t kFrameCounter = 8;  // u16
constexpr uint32_t kPending = 10;      // 4096 u16 entry indices
constexpr uint32_t kEntries = 8204;    // 4096 entries of three words
constexpr uint32_t kStartupBlock = 57356;
constexpr uint32_t kSize = 57360;
constexpr uint32_t kCapacity = 4096;
// An entry: the tag (bits 13-28 the frame stamp, bits 29/30 ask for the release), a word, the resource.
constexpr uint32_t kEntryTag = 0;
constexpr uint32_t kEntryWord = 4;
constexpr uint32_t kEntryResource = 8;
constexpr uint32_t kEntrySize = 12;
}  // namespace release_queue

// Six words and the descriptor pointer; the descriptor is 40 bytes.
namespace block_pool {
constexpr uint32_t kDescriptor = 24;
constexpr uint32_t kSize = 28;
constexpr uint32_t kDescRange = 0;        // three words
constexpr uint32_t kDescFurther = 12;     // three words
constexpr uint32_t kDescUnitCount = 24;
constexpr uint32_t kDescHalfA = 28;       // u16
constexpr uint32_t kDescHalfB = 30;       // u16
constexpr uint32_t kDescKind = 32;
constexpr uint32_t kDescLast = 36;
constexpr uint32_t kDescSize = 40;
}  // namespace block_pool

// 32 groups of 15 platform-object handles.
namespace device_table {
constexpr uint32_t kGroups = 32;
constexpr uint32_t kPerGroup = 15;
constexpr uint32_t kSize = kGroups * kPerGroup * 4;
}  // namespace device_table

// Sizes of the records whose fields their own headers lay out; start-up clears them whole.
constexpr uint32_t kGlBufferManagerSize = 5000 * 20 + 4 + 4 * 4;
constexpr uint32_t kGlVertexArrayStateSize = 4 + 16 * 20 + 4 + 4;
constexpr uint32_t kGlShaderManagerSize = (68 + 28) * 16 + 6 * 4 + 5 * 4 + 24 + 4 + 4;

}  // namespace game::graphics
