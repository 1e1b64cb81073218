#pragma once
// What the Direct3D 9 stand-ins' files share: call arguments, resources made over physical memory.

#include <cstdint>

#include "rex/ppc_context.h"

namespace guest::d3d9 {

// Argument n of the call, r3 onwards, as a 32-bit word.
inline uint32_t Arg(const PPCContext& ctx, unsigned n) { return uint32_t(ctx.gpr(3 + n)); }

// A new resource of the kind: a zeroed header with one reference and `data_bytes` of zeroed data
// (none for 0). Returns the header, or 0 when memory runs out.
uint32_t NewResource(uint8_t* base, uint32_t kind, uint32_t data_bytes);
// Drops one reference; the last one frees a resource this device made. Returns the references left.
uint32_t ReleaseResource(uint8_t* base, uint32_t resource);
// Zeroed physical memory (16-byte aligned) for a record of the device itself; 0 when none is left.
uint32_t AllocateDeviceMemory(uint8_t* base, uint32_t bytes);

}  // namespace guest::d3d9
