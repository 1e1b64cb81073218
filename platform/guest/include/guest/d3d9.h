#pragma once
// The Direct3D 9 device and resources of this platform as the game sees them in guest memory: the
// device's words (those the native renderer and the hooks read among them), the resource header that
// surfaces, textures, buffers, declarations and other platform objects share, and the records the
// game exchanges with device creation and the video mode.

#include <cstdint>

namespace guest {

// ---- the device ----
// Device kind: 1 the main device (made with presentation parameters), 2 a device without them.
inline constexpr uint32_t kD3DDeviceTypeOffset = 0;
// Two 64-bit state words the game's hand-over code sets and clears bits of.
inline constexpr uint32_t kD3DDeviceStateWordsOffset = 16;
// The flag word whose bit kD3DDeviceFlagBit the flag routine sets (1) or clears (0).
inline constexpr uint32_t kD3DDeviceFlagWordOffset = 32;
inline constexpr uint32_t kD3DDeviceFlagBit = 1u;
inline constexpr uint32_t kD3DDeviceSuspendedOffset = 36;   // 1 between Suspend and Resume
inline constexpr uint32_t kD3DDeviceVblankCallbackOffset = 40;
inline constexpr uint32_t kD3DDevicePresentIntervalOffset = 44;
inline constexpr uint32_t kD3DDeviceRenderStateBOffset = 48;
inline constexpr uint32_t kD3DDeviceHalfPixelOffsetOffset = 52;
inline constexpr uint32_t kD3DDeviceGprOffset = 56;          // vertex, then pixel shader registers
inline constexpr uint32_t kD3DDeviceRenderTargetsOffset = 64;  // 4 surfaces
inline constexpr uint32_t kD3DDeviceDepthStencilOffset = 80;
inline constexpr uint32_t kD3DDevicePredicationOffset = 84;
inline constexpr uint32_t kD3DDeviceDepthBiasSlopeOffset = 88;  // f32
inline constexpr uint32_t kD3DDeviceDepthBiasOffset = 92;       // f32
inline constexpr uint32_t kD3DDevicePointSpriteOffset = 96;
inline constexpr uint32_t kD3DDeviceScissorTestOffset = 100;
inline constexpr uint32_t kD3DDeviceBackBufferWidthOffset = 104;
inline constexpr uint32_t kD3DDeviceBackBufferHeightOffset = 108;
// The record handed to the vertical-blank callback: vertical blanks, completed swaps, a third word.
inline constexpr uint32_t kD3DDeviceVblankRecordOffset = 112;
// The draw state the shader and stream routines keep: the vertex and pixel shaders and the vertex
// declaration set, each stream's stride (16 words), the primitive-reset enable, and the shader,
// declaration and strides the vertex fetches were last patched for (18 words).
inline constexpr uint32_t kD3DDeviceVertexShaderOffset = 128;
inline constexpr uint32_t kD3DDevicePixelShaderOffset = 132;
inline constexpr uint32_t kD3DDeviceDeclarationOffset = 136;
inline constexpr uint32_t kD3DDeviceStreamStridesOffset = 140;
inline constexpr uint32_t kD3DDevicePrimitiveResetOffset = 204;
inline constexpr uint32_t kD3DDevicePatchedShaderOffset = 208;
inline constexpr uint32_t kD3DDevicePatchedDeclarationOffset = 212;
inline constexpr uint32_t kD3DDevicePatchedStridesOffset = 216;
inline constexpr uint32_t kD3DStreamCount = 16;
// Render state the device keeps for itself (the renderer draws the whole frame and does not read it):
// the viewport (X, Y, width, height u32, MinZ, MaxZ f32), the scissor rectangle (left, top, right,
// bottom s32), the fill mode, the alpha reference, the packed blend constant colour, and the point size
// with its minimum and maximum (f32 bits).
inline constexpr uint32_t kD3DDeviceViewportOffset = 288;
inline constexpr uint32_t kD3DViewportSize = 24;
inline constexpr uint32_t kD3DDeviceScissorRectOffset = 312;
inline constexpr uint32_t kD3DRectSize = 16;
inline constexpr uint32_t kD3DDeviceFillModeOffset = 328;
inline constexpr uint32_t kD3DDeviceAlphaRefOffset = 332;
inline constexpr uint32_t kD3DDeviceBlendFactorOffset = 336;
inline constexpr uint32_t kD3DDevicePointSizeOffset = 340;
inline constexpr uint32_t kD3DDevicePointSizeMinOffset = 344;
inline constexpr uint32_t kD3DDevicePointSizeMaxOffset = 348;
// The tile count of the predicated tiling in progress (0 outside BeginTiling / EndTiling).
inline constexpr uint32_t kD3DDeviceTileCountOffset = 352;
// The device's 96 vertex fetch constants, 8 bytes each; a stream's data is at constant 95 - stream.
inline constexpr uint32_t kD3DVertexFetchOffset = 1152;
// The same fetch-constant file seen as texture fetch constants of 24 bytes: sampler s's at 1152 + 24 s
// (samplers 0-15 lie below the streams' vertex constants).
inline constexpr uint32_t kD3DTextureFetchOffset = 1152;
inline constexpr uint32_t kD3DFetchConstantSize = 24;
inline constexpr uint32_t kD3DSamplerCount = 16;
// The texture set on each sampler (16 words, no reference held), then each sampler's states: 16 words
// per sampler, indexed by the sampler-state numbers below.
inline constexpr uint32_t kD3DSamplerTexturesOffset = 2048;
inline constexpr uint32_t kD3DSamplerStatesOffset = 2112;
inline constexpr uint32_t kD3DSamplerStateWords = 16;
// Render-state registers the draw reads: colour mask (bits 0-3 red, green, blue, alpha of render
// target 0), depth control (bit 1 test, bit 2 write, bits 4-6 function), blend control, colour control
// (bits 0-2 alpha function, bit 3 alpha test), mode control (bit 0 cull front, bit 1 cull back, bit 2
// front faces clockwise).
inline constexpr uint32_t kD3DColorMaskOffset = 10460;
inline constexpr uint32_t kD3DDepthControlOffset = 10548;
inline constexpr uint32_t kD3DBlendControlOffset = 10552;
inline constexpr uint32_t kD3DColorControlOffset = 10556;
inline constexpr uint32_t kD3DModeControlOffset = 10568;
// Presentation counters, moved by Swap and the vertical-blank interrupt: vertical blanks, swaps
// submitted, swaps retired, and the present queue's head and tail.
inline constexpr uint32_t kD3DVblankCountOffset = 16824;
inline constexpr uint32_t kD3DSwapsSubmittedOffset = 16840;
inline constexpr uint32_t kD3DSwapsRetiredOffset = 16848;
inline constexpr uint32_t kD3DPresentQueueHeadOffset = 16980;
inline constexpr uint32_t kD3DPresentQueueTailOffset = 16984;
// The vertex (then pixel) shader constants, 256 registers of 16 bytes each, after the device's words.
inline constexpr uint32_t kD3DConstantBlockOffset = 0x5000;
inline constexpr uint32_t kD3DDeviceSize = kD3DConstantBlockOffset + 2 * 4096;

// ---- resources ----
// Every object the device hands out starts with this header; its data lies in physical memory.
inline constexpr uint32_t kD3DResourceKindOffset = 0;      // kD3DKind*
inline constexpr uint32_t kD3DResourceRefCountOffset = 4;
inline constexpr uint32_t kD3DResourceDataOffset = 8;      // guest address of the data (stable)
inline constexpr uint32_t kD3DResourceDataSizeOffset = 12;
inline constexpr uint32_t kD3DResourceWidthOffset = 16;    // a buffer's length
inline constexpr uint32_t kD3DResourceHeightOffset = 20;   // a declaration's element count
inline constexpr uint32_t kD3DResourceFormatOffset = 24;
inline constexpr uint32_t kD3DResourceLevelsOffset = 32;
inline constexpr uint32_t kD3DResourceUsageOffset = 36;
inline constexpr uint32_t kD3DResourcePoolOffset = 40;     // a surface's multisample type
inline constexpr uint32_t kD3DResourceLockCountOffset = 48;
inline constexpr uint32_t kD3DResourcePitchOffset = 52;    // bytes per row of level 0
inline constexpr uint32_t kD3DResourceHeaderSize = 64;
// A surface header kept by the game inside its own records has the same size.
inline constexpr uint32_t kD3DSurfaceHeaderSize = kD3DResourceHeaderSize;

inline constexpr uint32_t kD3DKindVertexBuffer = 1;
inline constexpr uint32_t kD3DKindIndexBuffer = 2;
inline constexpr uint32_t kD3DKindTexture = 3;
inline constexpr uint32_t kD3DKindSurface = 4;
inline constexpr uint32_t kD3DKindVertexDeclaration = 5;
inline constexpr uint32_t kD3DKindPlatformObject = 6;
inline constexpr uint32_t kD3DKindVertexShader = 7;
inline constexpr uint32_t kD3DKindPixelShader = 8;

// A shader object: its data is its own copy of the compiled container (header, then microcode); the
// copy's microcode is the live one the device patches. A vertex shader keeps the declaration and
// stream-0 stride bound to it.
inline constexpr uint32_t kD3DShaderMicrocodeOffset = 16;        // address of the live microcode
inline constexpr uint32_t kD3DShaderMicrocodeBytesOffset = 20;
inline constexpr uint32_t kD3DShaderBoundDeclarationOffset = 24;
inline constexpr uint32_t kD3DShaderBoundStrideOffset = 28;

// A texture header: the resource header's first seven words (kind to format), then the texture fetch
// constant (six words) that setting the texture on a sampler copies into the sampler's fetch slot, then
// the texture's own words. The fetch constant sits 28 bytes in because that is where the renderer looks
// for it when a resolve names the texture it writes. A header the game sets up over memory of its own
// has kD3DResourceGameMemory set in its first word, beside the kind.
inline constexpr uint32_t kD3DTextureHeaderFetchOffset = 28;
inline constexpr uint32_t kD3DTextureFacesOffset = kD3DTextureHeaderFetchOffset + kD3DFetchConstantSize;  // 52
inline constexpr uint32_t kD3DTextureLevelsOffset = 56;
inline constexpr uint32_t kD3DTextureUsageOffset = 60;
inline constexpr uint32_t kD3DTexturePoolOffset = 64;
inline constexpr uint32_t kD3DTextureTypeOffset = 68;  // kD3DTexture2D, kD3DTextureCube, kD3DTextureRow
inline constexpr uint32_t kD3DTextureLockCountOffset = 72;
inline constexpr uint32_t kD3DTexturePitchOffset = 76;  // bytes per row of level 0
inline constexpr uint32_t kD3DTextureHeaderSize = 80;
inline constexpr uint32_t kD3DResourceKindMask = 0xFFFF;
inline constexpr uint32_t kD3DResourceGameMemory = 0x00100000;

// The texture format word: bits 0-5 the GPU format, 6-7 the endian swap, bit 8 tiled, bits 18-29 the
// component selection (four 3-bit selectors, x first).
inline constexpr uint32_t kD3DFormatGpuMask = 0x3F;
inline constexpr uint32_t kD3DFormatTiled = 0x100;

// Sampler states (the device's numbering); those the platform's own code writes inline reach this
// device through kSetSamplerState, the others through their setters.
namespace sampler_state {
inline constexpr uint32_t kAddressU = 1, kAddressV = 2, kAddressW = 3, kBorderColor = 4, kMagFilter = 5,
                          kMinFilter = 6, kMipFilter = 7, kMipLodBias = 8, kLargestMip = 9, kMaxAnisotropy = 10,
                          kSmallestMip = 11, kTrilinearThreshold = 12;
}  // namespace sampler_state

// A render surface header lies in embedded render memory (EDRAM, placed in units of 5120 bytes): its
// base unit, and in the word 44 bytes in, the byte past its end, where a surface after it may start.
inline constexpr uint32_t kD3DSurfaceEdramBaseOffset = 56;
inline constexpr uint32_t kD3DSurfaceEdramEndOffset = 44;
inline constexpr uint32_t kD3DEdramUnit = 5120;

// Texture resource types.
inline constexpr uint32_t kD3DTexture2D = 3;
inline constexpr uint32_t kD3DTextureCube = 18;
inline constexpr uint32_t kD3DTextureRow = 20;

// Status of a call the device refuses.
inline constexpr uint32_t kD3DErrInvalidCall = 0x8876086Cu;

// ---- records exchanged with the game ----
// Presentation parameters (124 bytes, big-endian words).
inline constexpr uint32_t kPresentParamsWidth = 0;
inline constexpr uint32_t kPresentParamsHeight = 4;
inline constexpr uint32_t kPresentParamsBackBufferFormat = 8;
inline constexpr uint32_t kPresentParamsBackBufferCount = 12;
inline constexpr uint32_t kPresentParamsMultiSampleType = 16;
inline constexpr uint32_t kPresentParamsMultiSampleQuality = 20;
inline constexpr uint32_t kPresentParamsSwapEffect = 24;
inline constexpr uint32_t kPresentParamsDeviceWindow = 28;
inline constexpr uint32_t kPresentParamsWindowed = 32;
inline constexpr uint32_t kPresentParamsAutoDepthStencil = 36;
inline constexpr uint32_t kPresentParamsDepthStencilFormat = 40;
inline constexpr uint32_t kPresentParamsFlags = 44;
inline constexpr uint32_t kPresentParamsRefreshRate = 48;
inline constexpr uint32_t kPresentParamsInterval = 52;
inline constexpr uint32_t kPresentParamsNoAutoBackBuffer = 56;
inline constexpr uint32_t kPresentParamsNoAutoFrontBuffer = 60;
inline constexpr uint32_t kPresentParamsFrontBufferFormat = 64;
inline constexpr uint32_t kPresentParamsFrontBufferColorSpace = 68;
inline constexpr uint32_t kPresentParamsRingParameters = 72;  // 52 bytes
inline constexpr uint32_t kPresentParamsSize = 124;

// A vertex element (12 bytes): stream u16, offset u16, type u32, method u8, usage u8, usage index u8,
// one unread byte. A list ends with stream 0xFF and type 0xFFFFFFFF.
inline constexpr uint32_t kVertexElementStream = 0;
inline constexpr uint32_t kVertexElementOffset = 2;
inline constexpr uint32_t kVertexElementType = 4;
inline constexpr uint32_t kVertexElementMethod = 8;
inline constexpr uint32_t kVertexElementUsage = 9;
inline constexpr uint32_t kVertexElementUsageIndex = 10;
inline constexpr uint32_t kVertexElementSize = 12;
inline constexpr uint16_t kVertexElementEndStream = 0xFF;
inline constexpr uint32_t kVertexElementEndType = 0xFFFFFFFFu;
// The longest element list a declaration takes, end marker included.
inline constexpr uint32_t kMaxVertexElements = 65;

// The video mode: display width, display height, interlaced flag (words).
inline constexpr uint32_t kVideoModeWidth = 0;
inline constexpr uint32_t kVideoModeHeight = 4;
inline constexpr uint32_t kVideoModeInterlaced = 8;
inline constexpr uint32_t kVideoModeSize = 12;

// The present-wait record: 0, swaps submitted, swaps submitted but not yet retired.
inline constexpr uint32_t kPresentWaitSubmitted = 4;
inline constexpr uint32_t kPresentWaitOutstanding = 8;
inline constexpr uint32_t kPresentWaitRecordSize = 12;

}  // namespace guest
