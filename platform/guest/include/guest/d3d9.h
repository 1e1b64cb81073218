#pragma once
// Where the Direct3D 9 device keeps what the native renderer reads of it.

#include <cstdint>

namespace guest {

// The device's 96 vertex fetch constants, 8 bytes each; a stream's data is at constant 95 - stream.
inline constexpr uint32_t kD3DVertexFetchOffset = 1152;
// Render-state registers the draw reads: depth control, blend control, colour mask, colour control,
// mode control.
inline constexpr uint32_t kD3DDepthControlOffset = 10548;
inline constexpr uint32_t kD3DBlendControlOffset = 10552;
inline constexpr uint32_t kD3DColorMaskOffset = 10460;
inline constexpr uint32_t kD3DColorControlOffset = 10556;
inline constexpr uint32_t kD3DModeControlOffset = 10568;
// The vertex (then pixel) shader constants, 256 registers of 16 bytes each, after the device's words.
inline constexpr uint32_t kD3DConstantBlockOffset = 0x5000;
inline constexpr uint32_t kD3DDeviceSize = kD3DConstantBlockOffset + 2 * 4096;

}  // namespace guest
