// Direct3D 9 shader objects of this platform: a creation copies the compiled container into an object
// of its own, whose microcode is the live copy the device patches at draw time (two creations from
// one container give two objects, each with its copy); the get-function calls hand the container
// back; a vertex shader keeps the declaration and stream stride bound to it.

#include <algorithm>

#include "d3d9_internal.h"
#include "guest/d3d9.h"
#include "guest/imports.h"
#include "guest/shader_compiler.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"
#include "rex/guest_range.h"
#include "shader_internal.h"

namespace guest {
namespace {

using d3d9::Arg;

// (compiled container) -> shader object or 0 when the container's sizes are implausible or its bytes
// are not readable.
template <uint32_t Kind>
void CreateShader(PPCContext& ctx, uint8_t* base) {
  const uint32_t code = Arg(ctx, 0);
  shaders::ContainerView v;
  ctx.r3 = 0;
  if (!shaders::ReadContainer(base, code, &v)) return;
  const uint32_t shader = d3d9::NewResource(base, Kind, v.Total());
  if (shader == 0) return;
  const uint32_t copy = rex::Load32(base, shader + kD3DResourceDataOffset);
  rex::CopyToGuest(base, copy, rex::HostPtr(base, v.address), v.Total());
  rex::Store32(base, shader + kD3DShaderMicrocodeOffset, copy + v.header_bytes);
  rex::Store32(base, shader + kD3DShaderMicrocodeBytesOffset, v.microcode_bytes);
  ctx.r3 = shader;
}

// (shader, buffer or 0, byte count in/out) -> 0, or an error (nothing copied) when the shader is not
// one of the kind, the count is not writable, or the buffer is smaller than the function.
template <uint32_t Kind>
void GetFunction(PPCContext& ctx, uint8_t* base) {
  const uint32_t buffer = Arg(ctx, 1), count = Arg(ctx, 2);
  uint8_t* h = d3d9::Header(base, Arg(ctx, 0), Kind);
  if (!h || count == 0 || !rex::GuestRangeWritablePointer(base, count, 4)) {
    ctx.r3 = kD3DErrInvalidCall;
    return;
  }
  const uint32_t size = rex::LoadBE32(h + kD3DResourceDataSizeOffset);
  if (buffer != 0) {
    if (rex::Load32(base, count) < size || !rex::GuestRangeWritablePointer(base, buffer, std::max(size, 1u))) {
      ctx.r3 = kD3DErrInvalidCall;
      return;
    }
    rex::CopyToGuest(base, buffer, rex::HostPtr(base, rex::LoadBE32(h + kD3DResourceDataOffset)), size);
  }
  rex::Store32(base, count, size);
  ctx.r3 = 0;
}

// (vertex shader, flags, declaration, stride array or 0, 0): the declaration and stream 0's stride
// go with the shader.
void VertexShaderBind(PPCContext& ctx, uint8_t* base) {
  uint8_t* h = d3d9::Header(base, Arg(ctx, 0), kD3DKindVertexShader);
  if (!h) return;
  const uint32_t strides = Arg(ctx, 3);
  const uint8_t* stride = strides ? rex::GuestRangePointer(base, strides, 4) : nullptr;
  rex::StoreBE32(h + kD3DShaderBoundDeclarationOffset, Arg(ctx, 2));
  rex::StoreBE32(h + kD3DShaderBoundStrideOffset, stride ? rex::LoadBE32(stride) : 0);
}

}  // namespace

REX_GUEST_STANDIN(kD3DDevice_CreateVertexShader, CreateShader<kD3DKindVertexShader>)
REX_GUEST_STANDIN(kD3DDevice_CreatePixelShader, CreateShader<kD3DKindPixelShader>)
REX_GUEST_STANDIN(kD3DVertexShaderGetFunction, GetFunction<kD3DKindVertexShader>)
REX_GUEST_STANDIN(kD3DPixelShaderGetFunction, GetFunction<kD3DKindPixelShader>)
REX_GUEST_STANDIN(kD3DVertexShader_Bind, VertexShaderBind)

}  // namespace guest
