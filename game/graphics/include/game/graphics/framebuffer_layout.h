#pragma once
// GlFramebufferManager: 64 framebuffer records (record i is name i + 1), the bound record, the pending
// clear of a tiled framebuffer, the saved default surfaces and the boot-shader handles.

#include <cstdint>

#include "guest/d3d9.h"

namespace game::graphics {

namespace attachment_slot {
constexpr uint32_t kAttached = 0;     // u8
constexpr uint32_t kSurfaceValid = 1; // u8
constexpr uint32_t kInUse = 2;        // u8
constexpr uint32_t kRenderWidth = 4;
constexpr uint32_t kRenderHeight = 8;
constexpr uint32_t kWidth = 12;
constexpr uint32_t kHeight = 16;
constexpr uint32_t kLevel = 20;
constexpr uint32_t kSurfaceFormat = 24;
constexpr uint32_t kFace = 28;
constexpr uint32_t kSurfaceHeader = 32;  // the platform's surface header
constexpr uint32_t kTexture = kSurfaceHeader + guest::kD3DSurfaceHeaderSize;
constexpr uint32_t kSize = kTexture + 4;
}  // namespace attachment_slot

namespace framebuffer_record {
constexpr uint32_t kFlags = 0;
constexpr uint32_t kSampleMode = 4;
constexpr uint32_t kColorSlot = 8;
constexpr uint32_t kDepthSlot = kColorSlot + attachment_slot::kSize;
constexpr uint32_t kTileCount = kDepthSlot + attachment_slot::kSize;  // s32
constexpr uint32_t kTiles = kTileCount + 4;  // 15 rectangles {left, top, right, bottom}
constexpr uint32_t kMaxTiles = 15;
constexpr uint32_t kTileSize = 16;
constexpr uint32_t kSize = kTiles + kMaxTiles * kTileSize;
// Flag bits.
constexpr uint32_t kAllocated = 1u << 31;
constexpr uint32_t kTiled = 1u << 30;
constexpr uint32_t kTilingActive = 1u << 29;
constexpr uint32_t kColumnTiles = 1u << 28;
constexpr uint32_t kNoColorResolve = 1u << 27;
constexpr uint32_t kNoDepthResolve = 1u << 26;
constexpr uint32_t kAlternateFormat = 1u << 25;
}  // namespace framebuffer_record

// The clear a tiled framebuffer's final resolve still has to apply.
namespace pending_clear {
constexpr uint32_t kMask = 0;     // 0x100 colour, 0x200 depth and stencil
constexpr uint32_t kDepth = 4;    // f32
constexpr uint32_t kStencil = 8;
constexpr uint32_t kRed = 12;     // then green, blue, alpha (f32)
constexpr uint32_t kSize = 28;
constexpr uint32_t kColorPending = 0x100;
constexpr uint32_t kDepthStencilPending = 0x200;
}  // namespace pending_clear

namespace framebuffer_manager {
constexpr uint32_t kRecordCount = 64;
constexpr uint32_t kRecords = 0;
constexpr uint32_t kBound = kRecordCount * framebuffer_record::kSize;
constexpr uint32_t kPendingClear = kBound + 4;
constexpr uint32_t kSavedColorSurface = kPendingClear + pending_clear::kSize;
constexpr uint32_t kSavedDepthSurface = kSavedColorSurface + 4;
constexpr uint32_t kBootVertexShader = kSavedDepthSurface + 4;
constexpr uint32_t kBootPixelShader = kBootVertexShader + 4;
constexpr uint32_t kBootDeclaration = kBootPixelShader + 4;
constexpr uint32_t kSize = kBootDeclaration + 4;
constexpr uint32_t Record(uint32_t index) { return kRecords + index * framebuffer_record::kSize; }
}  // namespace framebuffer_manager

}  // namespace game::graphics
