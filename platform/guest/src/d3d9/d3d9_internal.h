#pragma once
// What the Direct3D 9 stand-ins' files share: call arguments, resources made over physical memory.

#include <cstdint>

#include "guest/d3d9.h"
#include "rex/ppc_context.h"

namespace guest::d3d9 {

using rex::Arg;

// The device's words when the address holds a whole device, else null.
uint8_t* Device(uint8_t* base, uint32_t device);

// A new resource of the kind: a zeroed header of `header_bytes` with one reference and `data_bytes` of
// zeroed data (none for 0), on a page boundary when asked (the GPU fetches textures from page-aligned
// memory). Returns the header, or 0 when memory runs out.
uint32_t NewResource(uint8_t* base, uint32_t kind, uint32_t data_bytes, uint32_t header_bytes = kD3DResourceHeaderSize,
                     bool page_aligned = false);
// Drops one reference; the last one frees a resource this device made. Returns the references left.
uint32_t ReleaseResource(uint8_t* base, uint32_t resource);
// Zeroed physical memory (16-byte aligned) for a record of the device itself; 0 when none is left.
uint32_t AllocateDeviceMemory(uint8_t* base, uint32_t bytes);
// The host view of the header of a resource of one of the kinds, or null.
uint8_t* Header(uint8_t* base, uint32_t resource, uint32_t kind_a, uint32_t kind_b = 0);
// Gives back a block of AllocateDeviceMemory.
void FreeDeviceMemory(uint32_t block);

// A texel's bytes (a 4 x 4 block's for the compressed formats) by the format word's GPU format.
struct TexelSize {
  uint32_t bytes;
  uint32_t block;  // texels per block edge
};
TexelSize TexelSizeOf(uint32_t format);

}  // namespace guest::d3d9
