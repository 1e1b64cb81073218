// The Direct3D 9 device of this platform: its creation, the hand-over routines (suspend, resume, the
// flag routine, shader register allocation), the render-state setters the GL-style layer calls, the
// clear and resolve that reach the renderer's feeds, and presentation: Swap submits, the vertical
// blank retires what was submitted and calls the game's vertical-blank callback, the present-wait
// query reports what is outstanding.

#include <bit>
#include <cstring>

#include "d3d9_internal.h"
#include "guest/d3d9.h"
#include "guest/imports.h"
#include "rex/atomic_word.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"
#include "rex/guest_range.h"
#include "rex/xboxkrnl_video.h"

namespace guest {

uint8_t* d3d9::Device(uint8_t* base, uint32_t device) {
  return device ? rex::GuestRangeWritablePointer(base, device, kD3DDeviceSize) : nullptr;
}

namespace {

using d3d9::Arg;

using d3d9::Device;

// Stores argument 1 of the call (the value after the device) in the device word at Offset.
template <uint32_t Offset>
void StoreDeviceWord(PPCContext& ctx, uint8_t* base) {
  if (uint8_t* d = Device(base, Arg(ctx, 0))) rex::StoreBE32(d + Offset, Arg(ctx, 1));
}

// Replaces bits Mask of the register word at Offset by the argument shifted to Shift.
template <uint32_t Offset, uint32_t Mask, uint32_t Shift>
void SetRegisterBits(PPCContext& ctx, uint8_t* base) {
  uint8_t* d = Device(base, Arg(ctx, 0));
  if (!d) return;
  const uint32_t word = rex::LoadBE32(d + Offset);
  rex::StoreBE32(d + Offset, (word & ~Mask) | ((Arg(ctx, 1) << Shift) & Mask));
}

// (adapter, device type, focus window, behaviour flags, presentation parameters or 0, device out)
// -> 0, or a negative status. Type 1 takes the parameters and receives the vertical-blank
// interrupts; type 2 takes none.
void D3DDeviceInitialization(PPCContext& ctx, uint8_t* base) {
  const uint32_t type = Arg(ctx, 1), params = Arg(ctx, 4), out = Arg(ctx, 5);
  const bool main = type == 1;
  if ((type != 1 && type != 2) || !rex::GuestRangeWritablePointer(base, out, 4) ||
      (main && !rex::GuestRangePointer(base, params, kPresentParamsSize))) {
    ctx.r3 = kD3DErrInvalidCall;
    return;
  }
  const uint32_t device = d3d9::AllocateDeviceMemory(base, kD3DDeviceSize);
  if (device == 0) {
    ctx.r3 = kD3DErrInvalidCall;
    return;
  }
  rex::Store32(base, device + kD3DDeviceTypeOffset, type);
  if (main) {
    rex::Store32(base, device + kD3DDeviceBackBufferWidthOffset, rex::Load32(base, params + kPresentParamsWidth));
    rex::Store32(base, device + kD3DDeviceBackBufferHeightOffset, rex::Load32(base, params + kPresentParamsHeight));
    rex::Store32(base, device + kD3DDevicePresentIntervalOffset, rex::Load32(base, params + kPresentParamsInterval));
  }
  // All four colour channels written, blending off (source one, destination zero).
  rex::Store32(base, device + kD3DColorMaskOffset, 0xF);
  rex::Store32(base, device + kD3DBlendControlOffset, 0x00010001);
  rex::Store32(base, out, device);
  if (main) rex::kernel::xboxkrnl::VdSetGraphicsInterruptCallback(kD3D_InterruptCallback, device);
  ctx.r3 = 0;
}

// (device), (device): the device is suspended between them.
void D3DDevice_Suspend(PPCContext& ctx, uint8_t* base) {
  if (uint8_t* d = Device(base, Arg(ctx, 0))) rex::StoreBE32(d + kD3DDeviceSuspendedOffset, 1);
}
void D3DDevice_Resume(PPCContext& ctx, uint8_t* base) {
  if (uint8_t* d = Device(base, Arg(ctx, 0))) rex::StoreBE32(d + kD3DDeviceSuspendedOffset, 0);
}

// (device, 0 or 1): clears or sets the device's flag bit.
void D3DDeviceFlagRoutine(PPCContext& ctx, uint8_t* base) {
  uint8_t* d = Device(base, Arg(ctx, 0));
  if (!d) return;
  const uint32_t word = rex::LoadBE32(d + kD3DDeviceFlagWordOffset);
  rex::StoreBE32(d + kD3DDeviceFlagWordOffset, Arg(ctx, 1) ? word | kD3DDeviceFlagBit : word & ~kD3DDeviceFlagBit);
}

// (device, flags, vertex-shader registers, pixel-shader registers).
void D3DDevice_SetShaderGPRAllocation(PPCContext& ctx, uint8_t* base) {
  uint8_t* d = Device(base, Arg(ctx, 0));
  if (!d) return;
  rex::StoreBE32(d + kD3DDeviceGprOffset, Arg(ctx, 2));
  rex::StoreBE32(d + kD3DDeviceGprOffset + 4, Arg(ctx, 3));
}

// (device, render target 0-3, surface or 0). The device keeps no reference: the game may name a
// surface header inside its own records.
void SetRenderTarget(PPCContext& ctx, uint8_t* base) {
  uint8_t* d = Device(base, Arg(ctx, 0));
  const uint32_t index = Arg(ctx, 1);
  if (d && index < 4) rex::StoreBE32(d + kD3DDeviceRenderTargetsOffset + 4 * index, Arg(ctx, 2));
}

// (device, render target, blend-control word): the blend state of render target 0 is what draws use.
void D3DSetBlendEnable(PPCContext& ctx, uint8_t* base) {
  uint8_t* d = Device(base, Arg(ctx, 0));
  if (d && Arg(ctx, 1) == 0) rex::StoreBE32(d + kD3DBlendControlOffset, Arg(ctx, 2));
}

// (device, record of Bytes bytes): the device keeps its own copy of the record (a viewport, a scissor
// rectangle); an unreadable record changes nothing.
template <uint32_t Offset, uint32_t Bytes>
void StoreDeviceRecord(PPCContext& ctx, uint8_t* base) {
  uint8_t* d = Device(base, Arg(ctx, 0));
  const uint8_t* record = rex::GuestRangePointer(base, Arg(ctx, 1), Bytes);
  if (d && record) std::memcpy(d + Offset, record, Bytes);
}

// (device, rectangle count, rectangles, flags, A8R8G8B8 colour, f1 depth, stencil, 0): the clear goes
// on to ClearF with the colour as four floats.
void D3DDeviceSceneSetup(PPCContext& ctx, uint8_t* base) {
  const uint32_t device = Arg(ctx, 0), count = Arg(ctx, 1), rects = Arg(ctx, 2), flags = Arg(ctx, 3);
  const uint32_t colour = Arg(ctx, 4), stencil = Arg(ctx, 6);
  const double depth = ctx.f1;
  rex::GuestStackFrame frame(ctx, base, 16);
  const uint32_t floats = frame.Local();
  constexpr uint32_t kShift[4] = {16, 8, 0, 24};  // red, green, blue, alpha
  for (uint32_t c = 0; c < 4; ++c) rex::StoreF32(base, floats + 4 * c, float((colour >> kShift[c]) & 0xFF) / 255.0f);
  ctx.f1 = depth;
  rex::CallGuest(ctx, base, kD3DDevice_ClearF, {device, flags, count ? rects : 0, floats, 0, stencil});
}

// (device, flags, source rectangle, destination texture, destination point, level, slice, clear colour,
// f1 depth, stencil and parameters in doublewords 9 and 10): resolved through ResolveEx, which takes
// two words more before the colour (doublewords 7 and 8, both 0 here), so that the colour pointer
// lands in doubleword 9 and the stencil in doubleword 11.
void D3DDevice_Resolve(PPCContext& ctx, uint8_t* base) {
  const uint32_t colour = Arg(ctx, 7);
  const uint32_t stencil = rex::GuestArgument(ctx, base, 9);
  const uint32_t params = rex::GuestArgument(ctx, base, 10);
  const double depth = ctx.f1;
  constexpr uint32_t kParameterArea = 13 * 8;
  rex::GuestStackFrame frame(ctx, base, kParameterArea);
  const uint32_t area = uint32_t(ctx.r1);
  rex::Store32(base, area + rex::GuestArgumentOffset(8), 0);
  rex::Store32(base, area + rex::GuestArgumentOffset(9), colour);
  rex::StoreF64(base, area + rex::GuestArgumentOffset(10) - 4, depth);
  rex::Store32(base, area + rex::GuestArgumentOffset(11), stencil);
  rex::Store32(base, area + rex::GuestArgumentOffset(12), params);
  ctx.f1 = depth;
  rex::CallGuest(ctx, base, kD3DDevice_ResolveEx,
                 {Arg(ctx, 0), Arg(ctx, 1), Arg(ctx, 2), Arg(ctx, 3), Arg(ctx, 4), Arg(ctx, 5), Arg(ctx, 6), 0});
}

// (device, front-buffer texture, scaler parameters): the swap is submitted; the next vertical blank
// retires it.
void D3DDevice_Swap(PPCContext& ctx, uint8_t* base) {
  const uint32_t device = Arg(ctx, 0);
  if (!Device(base, device)) return;
  rex::AtomicWord32(base, device + kD3DSwapsSubmittedOffset).FetchAdd(1);
  rex::AtomicWord32(base, device + kD3DPresentQueueTailOffset).FetchAdd(1);
}

// (device, record): {0, swaps submitted, swaps submitted but not retired}.
void D3DPresentWait(PPCContext& ctx, uint8_t* base) {
  const uint32_t device = Arg(ctx, 0), record = Arg(ctx, 1);
  if (!Device(base, device) || !rex::GuestRangeWritablePointer(base, record, kPresentWaitRecordSize)) return;
  const uint32_t retired = rex::AtomicWord32(base, device + kD3DSwapsRetiredOffset).Load();
  const uint32_t submitted = rex::AtomicWord32(base, device + kD3DSwapsSubmittedOffset).Load();
  rex::Store32(base, record, 0);
  rex::Store32(base, record + kPresentWaitSubmitted, submitted);
  rex::Store32(base, record + kPresentWaitOutstanding, submitted - retired);
}

// (source, device): source 0 is the vertical blank. It retires every submitted swap, then hands the
// game's callback the record {vertical blanks, retired swaps, 0}. Other sources change nothing here.
void D3D_InterruptCallback(PPCContext& ctx, uint8_t* base) {
  const uint32_t source = Arg(ctx, 0), device = Arg(ctx, 1);
  if (source != 0 || !Device(base, device)) return;
  const uint32_t vblanks = rex::AtomicWord32(base, device + kD3DVblankCountOffset).FetchAdd(1) + 1;
  const uint32_t submitted = rex::AtomicWord32(base, device + kD3DSwapsSubmittedOffset).Load();
  rex::AtomicWord32(base, device + kD3DSwapsRetiredOffset).Store(submitted);
  rex::AtomicWord32(base, device + kD3DPresentQueueHeadOffset)
      .Store(rex::AtomicWord32(base, device + kD3DPresentQueueTailOffset).Load());
  const uint32_t callback = rex::AtomicWord32(base, device + kD3DDeviceVblankCallbackOffset).Load();
  if (callback == 0) return;
  const uint32_t record = device + kD3DDeviceVblankRecordOffset;
  rex::Store32(base, record, vblanks);
  rex::Store32(base, record + 4, submitted);
  rex::Store32(base, record + 8, 0);
  rex::CallGuest(ctx, base, callback, {record});
}

// (device, callback): the vertical-blank callback.
void D3DDeviceBackbuffer(PPCContext& ctx, uint8_t* base) {
  if (Device(base, Arg(ctx, 0))) {
    rex::AtomicWord32(base, Arg(ctx, 0) + kD3DDeviceVblankCallbackOffset).Store(Arg(ctx, 1));
  }
}

// (video-mode record): the display's width and height from the runtime, progressive.
void XGetVideoMode(PPCContext& ctx, uint8_t* base) {
  const uint32_t out = Arg(ctx, 0);
  if (!rex::GuestRangeWritablePointer(base, out, kVideoModeSize)) return;
  rex::kernel::xboxkrnl::X_VIDEO_MODE mode{};
  rex::kernel::xboxkrnl::VdQueryVideoMode(&mode);
  rex::Store32(base, out + kVideoModeWidth, rex::LoadBE32(&mode.display_width));
  rex::Store32(base, out + kVideoModeHeight, rex::LoadBE32(&mode.display_height));
  rex::Store32(base, out + kVideoModeInterlaced, 0);
}

}  // namespace

REX_GUEST_STANDIN(kD3DDeviceInitialization, D3DDeviceInitialization)
REX_GUEST_STANDIN(kD3DDevice_Suspend, D3DDevice_Suspend)
REX_GUEST_STANDIN(kD3DDevice_Resume, D3DDevice_Resume)
REX_GUEST_STANDIN(kD3DDeviceFlagRoutine, D3DDeviceFlagRoutine)
REX_GUEST_STANDIN(kD3DDevice_SetShaderGPRAllocation, D3DDevice_SetShaderGPRAllocation)
REX_GUEST_STANDIN(kD3DDevice_SetRenderState_PresentInterval, StoreDeviceWord<kD3DDevicePresentIntervalOffset>)
REX_GUEST_STANDIN(kD3DDeviceRenderStateB, StoreDeviceWord<kD3DDeviceRenderStateBOffset>)
REX_GUEST_STANDIN(kD3DDevice_SetRenderState_HalfPixelOffset, StoreDeviceWord<kD3DDeviceHalfPixelOffsetOffset>)
REX_GUEST_STANDIN(kD3DBootBind, SetRenderTarget)
REX_GUEST_STANDIN(kD3DDevice_SetDepthStencilSurface, StoreDeviceWord<kD3DDeviceDepthStencilOffset>)
REX_GUEST_STANDIN(kD3DDevice_SetPredication, StoreDeviceWord<kD3DDevicePredicationOffset>)
REX_GUEST_STANDIN(kD3DDeviceSceneSetup, D3DDeviceSceneSetup)
REX_GUEST_STANDIN(kD3DDevice_Resolve, D3DDevice_Resolve)
REX_GUEST_STANDIN(kD3DDevice_Swap, D3DDevice_Swap)
REX_GUEST_STANDIN(kD3DPresentWait, D3DPresentWait)
REX_GUEST_STANDIN(kD3D_InterruptCallback, D3D_InterruptCallback)
REX_GUEST_STANDIN(kD3DDeviceBackbuffer, D3DDeviceBackbuffer)
REX_GUEST_STANDIN(kXGetVideoMode, XGetVideoMode)
// The render-state setters: the cull, alpha, depth and colour-mask bits live in the registers draws
// read; the rest in the device's own words.
REX_GUEST_STANDIN(kD3DSetCullMode, (SetRegisterBits<kD3DModeControlOffset, 0x7, 0>))
REX_GUEST_STANDIN(kD3DSetAlphaTestEnable, (SetRegisterBits<kD3DColorControlOffset, 0x8, 3>))
REX_GUEST_STANDIN(kD3DSetBlendEnable, D3DSetBlendEnable)
REX_GUEST_STANDIN(kD3DSetDepthTestEnable, (SetRegisterBits<kD3DDepthControlOffset, 0x2, 1>))
REX_GUEST_STANDIN(kD3DSetDepthWriteEnable, (SetRegisterBits<kD3DDepthControlOffset, 0x4, 2>))
REX_GUEST_STANDIN(kD3DSetDepthFunc, (SetRegisterBits<kD3DDepthControlOffset, 0x70, 4>))
REX_GUEST_STANDIN(kD3DSetDepthBiasSlope, StoreDeviceWord<kD3DDeviceDepthBiasSlopeOffset>)
REX_GUEST_STANDIN(kD3DSetDepthBias, StoreDeviceWord<kD3DDeviceDepthBiasOffset>)
REX_GUEST_STANDIN(kD3DSetPointSpriteEnable, StoreDeviceWord<kD3DDevicePointSpriteOffset>)
REX_GUEST_STANDIN(kD3DSetScissorTestEnable, StoreDeviceWord<kD3DDeviceScissorTestOffset>)
REX_GUEST_STANDIN(kD3DSetAlphaFunc, (SetRegisterBits<kD3DColorControlOffset, 0x7, 0>))
REX_GUEST_STANDIN(kD3DSetColorWriteEnable, (SetRegisterBits<kD3DColorMaskOffset, 0xF, 0>))
REX_GUEST_STANDIN(kD3DDevice_SetViewport, (StoreDeviceRecord<kD3DDeviceViewportOffset, kD3DViewportSize>))
REX_GUEST_STANDIN(kD3DDevice_SetScissorRect, (StoreDeviceRecord<kD3DDeviceScissorRectOffset, kD3DRectSize>))
REX_GUEST_STANDIN(kD3DSetFillMode, StoreDeviceWord<kD3DDeviceFillModeOffset>)
REX_GUEST_STANDIN(kD3DSetAlphaRef, StoreDeviceWord<kD3DDeviceAlphaRefOffset>)
REX_GUEST_STANDIN(kD3DSetBlendFactor, StoreDeviceWord<kD3DDeviceBlendFactorOffset>)
REX_GUEST_STANDIN(kD3DSetPointSize, StoreDeviceWord<kD3DDevicePointSizeOffset>)
REX_GUEST_STANDIN(kD3DSetPointSizeMin, StoreDeviceWord<kD3DDevicePointSizeMinOffset>)
REX_GUEST_STANDIN(kD3DSetPointSizeMax, StoreDeviceWord<kD3DDevicePointSizeMaxOffset>)

}  // namespace guest
