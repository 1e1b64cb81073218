// Device creation and the layer's start-up: the device made from the video mode and presented once,
// the shared objects (render surfaces, front textures, transient rings, vertex declarations), the
// sub-initialisers of the other state records, the static construction at program start, the block
// pool, the device table and the release queue's start-up block.

#include <atomic>
#include <cmath>
#include <utility>

#include "device_internal.h"
#include "game/assets/addresses.h"
#include "game/graphics/addresses.h"
#include "game/graphics/device_layout.h"
#include "game/graphics/framebuffer_layout.h"
#include "game/graphics/matrix_layout.h"
#include "game/graphics/render_state_layout.h"
#include "game/graphics/texture_layout.h"
#include "game/shell/addresses.h"
#include "guest/d3d9.h"
#include "guest/imports.h"
#include "rex/atomic_word.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace game::graphics {
namespace {

using internal::Arg;
using internal::Block;
using rex::Load32;
using rex::Store16;
using rex::Store32;
using rex::Store8;

// The back buffer and depth formats go into the presentation parameters below. GlInitialize later
// reads the back and front formats from that block instead of using these constants, so the
// parameters must be filled before it runs.
constexpr uint32_t kBackBufferFormat = 0x18280186;
constexpr uint32_t kDepthStencilFormat = 0x2DA00196;
constexpr uint32_t kFrontBufferFormat = 0x28280106;
constexpr uint32_t kLockWholeBuffer = 0x1000;
constexpr uint32_t kPlatformObjectKind = 9;
constexpr uint32_t kScratchBlockBytes = 0x40000;

void Zero(uint8_t* base, uint32_t address, uint32_t size) { rex::FillGuest(base, address, 0, size); }

// Back buffer 1920 x 1080, or 1280 x 720 for an interlaced mode of fewer than 720 lines.
void FillPresentParams(uint8_t* base, uint32_t mode) {
  // Both conditions must hold: an interlaced 480-line mode gives 1280 x 720, while an interlaced
  // 1080-line mode or a progressive 480-line mode gives 1920 x 1080.
  const bool low = Load32(base, mode + guest::kVideoModeInterlaced) != 0 && Load32(base, mode + guest::kVideoModeHeight) < 720;
  const uint32_t pp = Block(device_block::kPresentParams);
  // Clearing the block first gives every field not stored below a value of 0, among them the
  // multisample type that GlInitialize passes on when it creates the back buffer surface.
  Zero(base, pp, guest::kPresentParamsSize);
  Store32(base, pp + guest::kPresentParamsWidth, low ? 1280 : 1920);
  Store32(base, pp + guest::kPresentParamsHeight, low ? 720 : 1080);
  Store32(base, pp + guest::kPresentParamsBackBufferFormat, kBackBufferFormat);
  Store32(base, pp + guest::kPresentParamsSwapEffect, 1);
  Store32(base, pp + guest::kPresentParamsDepthStencilFormat, kDepthStencilFormat);
  Store32(base, pp + guest::kPresentParamsRefreshRate, 60);
  // With both automatic buffers turned off, the layer has to supply its own: GlInitialize creates
  // the back buffer surface and the two front textures.
  Store32(base, pp + guest::kPresentParamsNoAutoBackBuffer, 1);
  Store32(base, pp + guest::kPresentParamsNoAutoFrontBuffer, 1);
  Store32(base, pp + guest::kPresentParamsFrontBufferFormat, kFrontBufferFormat);
}

// Returns 1 in r3 when the layer started and 0 when either device could not be made. The steps
// depend on each other: the video mode decides the parameters, the parameters make the device, and
// GlInitialize needs both the device and the parameters. The first frame then needs the surface
// and front textures that GlInitialize created.
void GraphicsDeviceSetup(PPCContext& ctx, uint8_t* base) {
  rex::GuestStackFrame frame(ctx, base, guest::kVideoModeSize);
  const uint32_t mode = frame.Local();
  Zero(base, mode, guest::kVideoModeSize);
  rex::CallGuest(ctx, base, guest::kXGetVideoMode, {mode});
  FillPresentParams(base, mode);

  constexpr uint32_t kTypeMain = 1, kTypeSecond = 2, kFlagsMain = 4;
  const uint32_t pp = Block(device_block::kPresentParams);
  // A negative result, read as signed, means failure. The second device is attempted only after
  // the first succeeds, and each call is given the address of the block field that receives its
  // device pointer.
  if (int32_t(rex::CallGuest(ctx, base, guest::kD3DDeviceInitialization,
                             {0, kTypeMain, 0, kFlagsMain, pp, Block(device_block::kActiveDevice)})) < 0 ||
      int32_t(rex::CallGuest(ctx, base, guest::kD3DDeviceInitialization,
                             {0, kTypeSecond, 0, 0, 0, Block(device_block::kSecondDevice)})) < 0) {
    ctx.r3 = 0;
    return;
  }
  const uint32_t device = internal::ActiveDevice(base);
  rex::CallGuest(ctx, base, guest::kD3DDevice_SetRenderState_PresentInterval, {device, 1});
  rex::CallGuest(ctx, base, guest::kD3DDeviceRenderStateB, {device, 0});
  rex::CallGuest(ctx, base, guest::kD3DDevice_SetRenderState_HalfPixelOffset, {device, 1});
  rex::CallGuest(ctx, base, guest::kShaderCompilerGateFlag, {1});
  // The pool is set up before the rest of the layer and is not among the records GlInitialize
  // clears.
  rex::CallGuest(ctx, base, addr::kBlockPoolInit);
  // The result is kept in a local because the calls that follow reuse r3; it becomes this
  // function's own result at the end.
  const bool started = rex::CallGuest(ctx, base, addr::kGlInitialize) != 0;
  rex::CallGuest(ctx, base, guest::kD3DDeviceBackbuffer, {device, addr::kGlFrameTimingCallback});
  // The timing callback is installed above and may already run on the vertical-blank interrupt: the
  // words it keeps are cleared with the same atomic stores it makes.
  for (uint32_t w : {device_block::kTimingLast, device_block::kTimingPrevious, device_block::kTimingDifference}) {
    // Relaxed order is enough here, since each word is only reset on its own and no other data is
    // published through it.
    rex::AtomicWord32(base, Block(w)).Store(0, std::memory_order_relaxed);
  }
  // A non-zero value makes PresentFrame wait for outstanding swaps itself instead of calling the
  // platform's presentation-interval synchronisation.
  Store8(base, Block(device_block::kPresentSync), 1);
  // Index 0 matches the texture shown below. PresentFrame advances the index before using it, so
  // its first frame goes to (0 + 1) % 2 = 1 and does not overwrite the texture on display.
  Store32(base, Block(device_block::kFrontIndex), 0);

  // The first frame: colour target 0 cleared to 0 (depth 1.0), resolved into front texture 0, shown.
  constexpr uint32_t kColorTarget0 = 1;
  // The clear depth travels in f1, not in the integer argument list, so it has to be set before
  // the call.
  ctx.f1 = 1.0;
  rex::CallGuest(ctx, base, guest::kD3DDeviceSceneSetup, {device, 0, 0, kColorTarget0, 0, 0, 0, 0});
  const uint32_t front = Load32(base, Block(device_block::kFrontTextures));
  internal::ResolveInto(ctx, base, device, front);
  // The resolve is finished before the hand-over, and only the swap runs while the platform owns
  // the device. PresentFrame keeps the same order.
  internal::HandDeviceOver(ctx, base, device);
  rex::CallGuest(ctx, base, guest::kD3DDevice_Swap, {device, front, 0});
  internal::TakeDeviceBack(ctx, base, device);
  ctx.r3 = started ? 1 : 0;
}

// Three transient rings of `bytes` each over buffers of one kind (create, lock, unlock routines).
void MakeRings(PPCContext& ctx, uint8_t* base, uint32_t rings, uint32_t bytes, uint32_t create, uint32_t lock,
               uint32_t unlock, bool index_buffers) {
  for (uint32_t i = 0; i < device_block::kRingCount; ++i) {
    // Index buffer creation takes one more argument than vertex buffer creation, so the flag must
    // agree with the create routine passed in.
    const uint32_t buffer = uint32_t(index_buffers ? rex::CallGuest(ctx, base, create, {bytes, 0, 1, 0})
                                                   : rex::CallGuest(ctx, base, create, {bytes, 0, 0}));
    // The lock serves to learn the buffer's address. That address is kept after the unlock as the
    // ring's base, to which PresentFrame rewinds.
    const uint32_t start = uint32_t(rex::CallGuest(ctx, base, lock, {buffer, 0, 0, kLockWholeBuffer}));
    rex::CallGuest(ctx, base, unlock, {buffer});
    const uint32_t r = rings + i * transient_ring::kSize;
    Store32(base, r + transient_ring::kBuffer, buffer);
    Store32(base, r + transient_ring::kBase, start);
    // An empty ring has its current position at the base and 0 bytes used, the same state
    // PresentFrame restores when it moves on to a ring.
    Store32(base, r + transient_ring::kCurrent, start);
    Store32(base, r + transient_ring::kUsed, 0);
  }
}

// The element list of declaration (row, column): position, normal, colour (four floats in row 0, four
// normalised bytes in row 1), tangent and `column` texture coordinates, then the end marker.
uint32_t LayDeclarationElements(uint8_t* base, uint32_t list, uint32_t row, uint32_t column) {
  constexpr uint32_t kFloat3 = 0x2A23B9, kFloat4 = 0x1A23A6, kUByte4N = 0x1A2086, kFloat2 = 0x2C23A5;
  constexpr uint8_t kPosition = 0, kNormal = 3, kTexCoord = 5, kTangent = 6, kColor = 10;
  uint32_t at = list;
  // Appends one element and moves the write position on. The element is cleared first, so fields
  // not stored here stay 0.
  auto element = [&](uint16_t stream, uint32_t type, uint8_t usage, uint8_t usage_index) {
    Zero(base, at, guest::kVertexElementSize);
    Store16(base, at + guest::kVertexElementStream, stream);
    Store32(base, at + guest::kVertexElementType, type);
    Store8(base, at + guest::kVertexElementUsage, usage);
    Store8(base, at + guest::kVertexElementUsageIndex, usage_index);
    at += guest::kVertexElementSize;
  };
  element(0, kFloat3, kPosition, 0);
  element(2, kFloat3, kNormal, 0);
  element(3, row == 0 ? kFloat4 : kUByte4N, kColor, 0);
  element(6, kFloat3, kTangent, 0);
  // Each texture coordinate set has a stream of its own: column 2 adds stream 8 with usage index 0
  // and stream 9 with usage index 1, and column 0 adds none.
  for (uint32_t k = 0; k < column; ++k) element(uint16_t(8 + k), kFloat2, kTexCoord, uint8_t(k));
  element(guest::kVertexElementEndStream, guest::kVertexElementEndType, 0, 0);
  // The count includes the end marker: column 2 gives 4 fixed elements, 2 texture coordinates and
  // the marker, 7 in all.
  return (at - list) / guest::kVertexElementSize;
}

// Expects the active device and the presentation parameters to be in place already. It clears the
// state first, then creates the shared objects, and last runs the sub-initialisers, which receive
// the address of their cleared record.
void GlInitialize(PPCContext& ctx, uint8_t* base) {
  // Every state record, in one sweep; the device pointers, callbacks and parameters survive.
  Zero(base, Block(device_block::kBackBufferSurface), device_block::kSize - device_block::kBackBufferSurface);
  const std::pair<uint32_t, uint32_t> records[] = {
      {addr::kGlMatrixState, matrix_state::kSize},
      {addr::kGlBufferManager, kGlBufferManagerSize},
      {addr::kGlVertexArrayState, kGlVertexArrayStateSize},
      {addr::kGlShaderManager, kGlShaderManagerSize},
      {addr::kGlRenderState, render_state::kSize},
      {addr::kGlAttribStack, attrib_stack::kSize},
      {addr::kGlTextureManager, texture_manager::kSize},
      {addr::kGlFramebufferManager, framebuffer_manager::kSize},
      {addr::kGlDeviceTable, device_table::kSize},
      {addr::kGlReleaseQueue, release_queue::kSize},
  };
  // This must come before anything is stored in the records; a later sweep would wipe out what the
  // sub-initialisers put there, such as the device table's objects and the queue's start-up block.
  for (const auto& [address, size] : records) Zero(base, address, size);

  const uint32_t device = internal::ActiveDevice(base);
  const uint32_t pp = Block(device_block::kPresentParams);
  const uint32_t width = Load32(base, pp + guest::kPresentParamsWidth);
  const uint32_t height = Load32(base, pp + guest::kPresentParamsHeight);
  {
    constexpr uint32_t kSurfaceParamsBytes = 16;
    rex::GuestStackFrame frame(ctx, base, kSurfaceParamsBytes);
    const uint32_t params = frame.Local();
    Zero(base, params, kSurfaceParamsBytes);
    Store32(base, Block(device_block::kBackBufferSurface),
            uint32_t(rex::CallGuest(ctx, base, guest::kD3DDevice_CreateSurface,
                                    {width, height, Load32(base, pp + guest::kPresentParamsBackBufferFormat),
                                     Load32(base, pp + guest::kPresentParamsMultiSampleType), params})));
  }
  // Clears bits 6 and 7 of the format. The value FillPresentParams stores, 0x28280106, has neither
  // set and passes through unchanged.
  const uint32_t front_format = Load32(base, pp + guest::kPresentParamsFrontBufferFormat) & ~0xC0u;
  for (uint32_t i = 0; i < 2; ++i) {
    Store32(base, Block(device_block::kFrontTextures + 4 * i),
            uint32_t(rex::CallGuest(ctx, base, guest::kD3DDevice_CreateTexture,
                                    {width, height, 1, 1, 0, front_format, 0, guest::kD3DTexture2D})));
  }
  // The new back buffer surface is bound at index 0, and the depth-stencil surface is explicitly
  // set to none.
  rex::CallGuest(ctx, base, guest::kD3DBootBind, {device, 0, Load32(base, Block(device_block::kBackBufferSurface))});
  rex::CallGuest(ctx, base, guest::kD3DDevice_SetDepthStencilSurface, {device, 0});
  rex::CallGuest(ctx, base, addr::kGlScissor, {0, 0, 4095, 4095});

  // The capacity is that of a single ring, not the total of the three.
  Store32(base, Block(device_block::kVertexRingCapacity), device_block::kVertexRingBytes);
  MakeRings(ctx, base, Block(device_block::kVertexRings), device_block::kVertexRingBytes, guest::kD3DResourceAllocA,
            guest::kD3DResourceClearA, guest::kD3DResourceUnlockA, false);
  {
    // The longest list, in the last column, takes kDeclarationColumns + 4 elements including the
    // end marker, so this frame holds it with two to spare. Adding a fixed element uses up that
    // room.
    rex::GuestStackFrame frame(ctx, base, (6 + device_block::kDeclarationColumns) * guest::kVertexElementSize);
    const uint32_t list = frame.Local();
    for (uint32_t row = 0; row < 2; ++row) {
      for (uint32_t column = 0; column < device_block::kDeclarationColumns; ++column) {
        LayDeclarationElements(base, list, row, column);
        // Declarations lie row by row, so row 1, column 2 is slot kDeclarationColumns + 2. The
        // same list is overwritten on the next pass, which is why each declaration is created
        // before the loop moves on.
        Store32(base, Block(device_block::kDeclarations + 4 * (row * device_block::kDeclarationColumns + column)),
                uint32_t(rex::CallGuest(ctx, base, guest::kCreateVertexDeclaration, {list})));
      }
    }
  }
  Store32(base, Block(device_block::kIndexRingCapacity), device_block::kIndexRingBytes);
  MakeRings(ctx, base, Block(device_block::kIndexRings), device_block::kIndexRingBytes, guest::kD3DResourceAllocB,
            guest::kD3DResourceClearB, guest::kD3DResourceUnlockB, true);

  rex::CallGuest(ctx, base, addr::kGlMatrixStacksInit, {addr::kGlMatrixState});
  rex::CallGuest(ctx, base, addr::kGlRenderStateDefaults, {addr::kGlRenderState});
  rex::CallGuest(ctx, base, assets::addr::kEmptyDebugMessage, {addr::kGlRenderState});
  rex::CallGuest(ctx, base, addr::kGlArrayStateDefaults, {addr::kGlVertexArrayState});
  rex::CallGuest(ctx, base, addr::kGlSmallVertexBufferInit, {addr::kGlVertexArrayState});
  rex::CallGuest(ctx, base, addr::kGlBootShadersInit, {addr::kGlFramebufferManager});
  rex::CallGuest(ctx, base, addr::kGlScratchBlockInit, {addr::kGlReleaseQueue});
  rex::CallGuest(ctx, base, addr::kGlDeviceTableInit, {addr::kGlDeviceTable});
  rex::CallGuest(ctx, base, addr::kDeviceStateBitsClear, {addr::kGlDeviceBlock});
  ctx.r3 = 1;
}

// (r3 = the layer's data): the float blocks of the render state and of every attribute-stack entry
// become 0.0, and the object handles of the texture records and the front textures are emptied.
void GlStaticInit(PPCContext& ctx, uint8_t* base) {
  // The run lengths count floats, hence the factor 4 for bytes; all-zero bits are 0.0 in this
  // format.
  auto clear_floats = [&](uint32_t record) {
    for (const auto& [offset, count] : render_state::kFloatRuns) Zero(base, record + offset, count * 4);
  };
  clear_floats(addr::kGlRenderState);
  for (uint32_t e = 0; e < attrib_stack::kEntries; ++e) {
    // Each stack entry holds a copy of the render state at kEntryCopy, so the same offsets apply
    // once that is added.
    clear_floats(addr::kGlAttribStack + e * attrib_stack::kEntrySize + attrib_stack::kEntryCopy);
  }
  for (uint32_t i = 0; i < texture_manager::kRecordCount; ++i) {
    rex::CallGuest(ctx, base, shell::addr::kIdHandleClear,
                   {addr::kGlTextureManager + texture_manager::Record(i) + texture_record::kMainTexture});
  }
  for (uint32_t i = 0; i < 2; ++i) {
    // The call gets the address of the slot, not the handle stored in it.
    rex::CallGuest(ctx, base, shell::addr::kIdHandleClear, {Block(device_block::kFrontTextures + 4 * i)});
  }
}

// The pool's descriptor covers kind 0 over the range [0, 0]: one 16-byte unit.
void BlockPoolInit(PPCContext& ctx, uint8_t* base) {
  Zero(base, addr::kGlBlockPool, block_pool::kSize);
  const uint32_t desc = uint32_t(rex::CallGuest(ctx, base, addr::kGlAllocHook, {block_pool::kDescSize}));
  // The pointer is stored even when the allocation returned 0, so the pool then has a null
  // descriptor and the fields below are skipped.
  Store32(base, addr::kGlBlockPool + block_pool::kDescriptor, desc);
  if (desc == 0) return;
  Zero(base, desc, block_pool::kDescSize);
  constexpr uint32_t kBegin = 0, kEnd = 0, kUnitBytes = 16;
  // Rounds the range's size up to whole units: (0 - 0 + 1 + 16 - 1) / 16 = 1.
  Store32(base, desc + block_pool::kDescUnitCount, (kEnd - kBegin + 1 + kUnitBytes - 1) / kUnitBytes);
  Store16(base, desc + block_pool::kDescHalfA, 0xFFFF);
  Store16(base, desc + block_pool::kDescHalfB, 0xFFFF);
  Store32(base, desc + block_pool::kDescLast, 3);
}

void GlDeviceTableInit(PPCContext& ctx, uint8_t* base) {
  const uint32_t table = Arg(ctx, 0);
  const uint32_t device = internal::DeviceForCall(base);
  for (uint32_t g = 0; g < device_table::kGroups; ++g) {
    for (uint32_t j = 0; j < device_table::kPerGroup; ++j) {
      // Column 0 asks for a count of 1, just as column 1 does; from there the count equals the
      // column, so column 3 asks for 3.
      const uint32_t count = j == 0 ? 1 : j;
      const uint32_t object =
          uint32_t(rex::CallGuest(ctx, base, guest::kD3DCreatePlatformObject, {device, kPlatformObjectKind, count}));
      Store32(base, table + (g * device_table::kPerGroup + j) * 4, object);
    }
  }
}

void GlScratchBlockInit(PPCContext& ctx, uint8_t* base) {
  const uint32_t queue = Arg(ctx, 0);
  // The block's address is kept in the queue record passed in r3, which GlInitialize has cleared
  // beforehand.
  Store32(base, queue + release_queue::kStartupBlock,
          uint32_t(rex::CallGuest(ctx, base, guest::kD3DPlatformAllocate, {kScratchBlockBytes, 0})));
}

// y*y, then x*x and z*z added each as one fused multiply-add; a zero length leaves the vector alone.
void Vec3NormalizeInPlace(PPCContext& ctx, uint8_t* base) {
  // Works on three consecutive floats at the address in r3. For (3, 0, 4) the sum goes 0, 9, 25,
  // the length is 5 and the result is about (0.6, 0, 0.8).
  const uint32_t v = Arg(ctx, 0);
  const float x = rex::LoadF32(base, v), y = rex::LoadF32(base, v + 4), z = rex::LoadF32(base, v + 8);
  float s = y * y;
  // A fused multiply-add rounds once, so splitting it or changing the order of the terms can alter
  // the last bits of the result.
  s = std::fmaf(x, x, s);
  s = std::fmaf(z, z, s);
  const float length = float(std::sqrt(double(s)));
  // Prevents a division by zero. Very small components get here too: 1e-30 squared underflows to 0
  // in single precision, and the vector stays as it was.
  if (length == 0.0f) return;
  // One reciprocal scales all three components; dividing each by the length instead could round
  // differently.
  const float f = 1.0f / length;
  rex::StoreF32(base, v, x * f);
  rex::StoreF32(base, v + 4, y * f);
  rex::StoreF32(base, v + 8, z * f);
}

}  // namespace

// The functions are paired with guest addresses, and callers in this group go through those
// addresses: GraphicsDeviceSetup reaches BlockPoolInit and GlInitialize that way. Arguments and
// results therefore travel in the context's registers, not as C++ parameters.
REX_GUEST_FUNCTION(addr::kGraphicsDeviceSetup, GraphicsDeviceSetup)
REX_GUEST_FUNCTION(addr::kGlInitialize, GlInitialize)
REX_GUEST_FUNCTION(addr::kGlStaticInit, GlStaticInit)
REX_GUEST_FUNCTION(addr::kBlockPoolInit, BlockPoolInit)
REX_GUEST_FUNCTION(addr::kGlDeviceTableInit, GlDeviceTableInit)
REX_GUEST_FUNCTION(addr::kGlScratchBlockInit, GlScratchBlockInit)
REX_GUEST_FUNCTION(addr::kVec3NormalizeInPlace, Vec3NormalizeInPlace)

}  // namespace game::graphics
