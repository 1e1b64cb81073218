// The frame's two entry points, GlClear and GlSwapBuffers, the presentation worker behind the swap,
// and the release queue it services once per frame.

#include <algorithm>

#include "device_internal.h"
#include "game/graphics/addresses.h"
#include "game/graphics/device_layout.h"
#include "game/graphics/framebuffer_layout.h"
#include "game/graphics/render_state_layout.h"
#include "guest/d3d9.h"
#include "guest/imports.h"
#include "rex/chrono.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"
#include "rex/logging.h"

namespace game::graphics {

namespace internal {

void ResolveInto(PPCContext& ctx, uint8_t* base, uint32_t device, uint32_t texture) {
  // Doublewords 9 and 10 (stencil, no parameters) travel in the outgoing parameter area.
  constexpr uint32_t kParameterArea = 11 * 8;
  rex::GuestStackFrame frame(ctx, base, kParameterArea);
  rex::Store32(base, uint32_t(ctx.r1) + rex::GuestArgumentOffset(9), 0);
  rex::Store32(base, uint32_t(ctx.r1) + rex::GuestArgumentOffset(10), 0);
  ctx.f1 = 0.0;
  rex::CallGuest(ctx, base, guest::kD3DDevice_Resolve, {device, 0, 0, texture, 0, 0, 0, 0});
}

}  // namespace internal

namespace {

using internal::Arg;
using internal::Block;
using rex::Load16;
using rex::Load32;
using rex::Store16;
using rex::Store32;

// GL clear bits and the platform's clear flags.
constexpr uint32_t kGlColorBufferBit = 0x4000, kGlDepthBufferBit = 0x0100, kGlStencilBufferBit = 0x0400;
constexpr uint32_t kClearColorTargets = 0x0F, kClearDepth = 0x10, kClearStencil = 0x20;
// A present waits this long at most for its outstanding swaps, on the runtime's clock: six periods
// of a 60 Hz vertical blank, time enough for two swaps to retire, short enough that a platform whose
// vertical blanks never come still shows its frames.
constexpr uint64_t kPresentWaitNs = 100'000'000;

void GlClear(PPCContext& ctx, uint8_t* base) {
  const uint32_t mask = Arg(ctx, 0);
  if (!internal::LayerHasDevice(base)) return;
  internal::Bracketed(ctx, base, [&] {
    const uint32_t flags = (mask & kGlColorBufferBit ? kClearColorTargets : 0) | (mask & kGlDepthBufferBit ? kClearDepth : 0) |
                           (mask & kGlStencilBufferBit ? kClearStencil : 0);
    if (flags == 0) return;
    const uint32_t rs = addr::kGlRenderState;
    ctx.f1 = rex::LoadF32(base, rs + render_state::kClearDepth);
    rex::CallGuest(ctx, base, addr::kGlClearImpl,
                   {addr::kGlFramebufferManager, flags, Load32(base, rs + render_state::kPackedClearColor),
                    Load32(base, rs + render_state::kClearStencil)});
  });
}

// (manager, flags, colour, stencil, f1 depth): on a bound tiled framebuffer that resolves its colour,
// the clear runs under predication and is recorded for the final resolve.
void GlClearImpl(PPCContext& ctx, uint8_t* base) {
  const uint32_t manager = Arg(ctx, 0), flags = Arg(ctx, 1), colour = Arg(ctx, 2), stencil = Arg(ctx, 3);
  const float depth = float(ctx.f1);
  const uint32_t pending = manager + framebuffer_manager::kPendingClear;
  Store32(base, pending + pending_clear::kMask, 0);
  const uint32_t device = internal::DeviceForCall(base);
  if (device == 0) return;
  auto clear = [&] {
    ctx.f1 = depth;
    rex::CallGuest(ctx, base, guest::kD3DDeviceSceneSetup, {device, 0, 0, flags, colour, 0, stencil, 0});
  };
  const uint32_t bound = Load32(base, manager + framebuffer_manager::kBound);
  const uint32_t record_flags = bound ? Load32(base, bound + framebuffer_record::kFlags) : 0;
  if (!(record_flags & framebuffer_record::kTiled) || (record_flags & framebuffer_record::kNoColorResolve)) {
    clear();
    return;
  }
  constexpr uint32_t kAllTiles = 3;
  rex::CallGuest(ctx, base, guest::kD3DDevice_SetPredication, {device, kAllTiles});
  clear();
  rex::CallGuest(ctx, base, guest::kD3DDevice_SetPredication, {device, 0});
  const float scale = rex::LoadF32(base, addr::kGlClearColorScale);
  rex::StoreF32(base, pending + pending_clear::kDepth, depth);
  Store32(base, pending + pending_clear::kStencil, stencil);
  for (uint32_t c = 0; c < 4; ++c) {
    constexpr uint32_t kShift[4] = {16, 8, 0, 24};  // red, green, blue, alpha
    rex::StoreF32(base, pending + pending_clear::kRed + 4 * c, float((colour >> kShift[c]) & 0xFF) * scale);
  }
  Store32(base, pending + pending_clear::kMask,
          (flags & kClearColorTargets ? pending_clear::kColorPending : 0) |
              (flags & (kClearDepth | kClearStencil) ? pending_clear::kDepthStencilPending : 0));
}

void GlSwapBuffers(PPCContext& ctx, uint8_t* base) {
  if (!internal::LayerHasDevice(base)) return;
  internal::Bracketed(ctx, base, [&] { rex::CallGuest(ctx, base, addr::kPresentFrame); });
}

// Waits until the platform reports no swap outstanding, yielding between polls; a platform whose
// swaps never complete (no vertical blank arrives) is waited for a bounded time, the same on a fast
// machine as on a slow one.
void WaitForOutstandingSwaps(PPCContext& ctx, uint8_t* base, uint32_t device) {
  using rex::chrono::Clock;
  rex::GuestStackFrame frame(ctx, base, guest::kPresentWaitRecordSize);
  const uint32_t record = frame.Local();
  const uint64_t start = Clock::QueryHostTickCount();
  for (;;) {
    rex::FillGuest(base, record, 0, guest::kPresentWaitRecordSize);
    rex::CallGuest(ctx, base, guest::kD3DPresentWait, {device, record});
    const uint32_t outstanding = Load32(base, record + guest::kPresentWaitOutstanding);
    if (outstanding == 0) return;
    if (Clock::QueryHostTickCount() - start >= kPresentWaitNs) {
      const uint32_t give_ups = Load32(base, addr::kGlPresentWaitGiveUps) + 1;
      Store32(base, addr::kGlPresentWaitGiveUps, give_ups);
      if (give_ups == 1 || give_ups % 3600 == 0) {
        rex::LogWarn("core", "GL-style layer: {} swap(s) still outstanding after {} ms; presenting without "
                             "waiting (#{})", outstanding, kPresentWaitNs / 1'000'000, give_ups);
      }
      return;
    }
    rex::CallGuest(ctx, base, guest::kSleepMs, {0});
  }
}

void PresentFrame(PPCContext& ctx, uint8_t* base) {
  const uint32_t device = internal::DeviceForCall(base);
  if (device == 0) return;
  if (rex::Load8(base, Block(device_block::kPresentSync)) != 0) {
    WaitForOutstandingSwaps(ctx, base, device);
  } else {
    rex::CallGuest(ctx, base, guest::kD3DDevice_SynchronizeToPresentationInterval, {device});
  }
  const uint32_t front_index = (Load32(base, Block(device_block::kFrontIndex)) + 1) % 2;
  Store32(base, Block(device_block::kFrontIndex), front_index);
  const uint32_t front = Load32(base, Block(device_block::kFrontTextures + 4 * front_index));
  internal::ResolveInto(ctx, base, device, front);
  internal::HandDeviceOver(ctx, base, device);
  rex::CallGuest(ctx, base, guest::kD3DDevice_Swap, {device, front, 0});
  internal::TakeDeviceBack(ctx, base, device);

  const uint32_t ring_index = (Load32(base, Block(device_block::kRingIndex)) + 1) % device_block::kRingCount;
  Store32(base, Block(device_block::kRingIndex), ring_index);
  for (uint32_t rings : {device_block::kVertexRings, device_block::kIndexRings}) {
    const uint32_t r = Block(rings + ring_index * transient_ring::kSize);
    Store32(base, r + transient_ring::kUsed, 0);
    Store32(base, r + transient_ring::kCurrent, Load32(base, r + transient_ring::kBase));
  }
  rex::CallGuest(ctx, base, addr::kGlReleaseQueueFlush);
}

void GlReleaseQueueFlush(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, addr::kGlReleaseQueueProcess, {addr::kGlReleaseQueue});
}

// Entries at least two frames old leave the pending list (in order); those asking for it release
// their resource. The count and the indices are bounded by the queue's 4096 entries.
void GlReleaseQueueProcess(PPCContext& ctx, uint8_t* base) {
  const uint32_t queue = Arg(ctx, 0);
  const uint16_t frame = Load16(base, queue + release_queue::kFrameCounter);
  const int32_t stored = int32_t(Load32(base, queue + release_queue::kCount));
  if (stored > 0) {
    uint32_t count = std::min<uint32_t>(uint32_t(stored), release_queue::kCapacity);
    const uint32_t list = queue + release_queue::kPending;
    for (uint32_t i = 0; i < count;) {
      const uint32_t index = Load16(base, list + 2 * i);
      if (index < release_queue::kCapacity) {
        const uint32_t entry = queue + release_queue::kEntries + index * release_queue::kEntrySize;
        const uint32_t tag = Load32(base, entry + release_queue::kEntryTag);
        if (uint16_t(frame - uint16_t(tag >> 13)) < 2) {
          ++i;
          continue;
        }
        const uint32_t resource = Load32(base, entry + release_queue::kEntryResource);
        if ((tag & (3u << 29)) && resource != 0) {
          rex::CallGuest(ctx, base, guest::kD3DResource_Release, {resource});
        }
        rex::FillGuest(base, entry, 0, release_queue::kEntrySize);
      }
      for (uint32_t k = i; k + 1 < count; ++k) Store16(base, list + 2 * k, Load16(base, list + 2 * (k + 1)));
      --count;
    }
    Store32(base, queue + release_queue::kCount, count);
  }
  Store16(base, queue + release_queue::kFrameCounter, uint16_t(frame + 1));
}

void GlReleaseQueueLastFlag(PPCContext& ctx, uint8_t* base) {
  const int64_t index = int64_t(Load32(base, addr::kGlReleaseQueue + release_queue::kNextEntry)) - 1;
  if (index < 0 || index >= release_queue::kCapacity) {
    ctx.r3 = 0;
    return;
  }
  const uint32_t tag = Load32(base, addr::kGlReleaseQueue + release_queue::kEntries + uint32_t(index) * release_queue::kEntrySize);
  ctx.r3 = (tag >> 30) & 1;
}

}  // namespace

REX_GUEST_FUNCTION(addr::kGlClear, GlClear)
REX_GUEST_FUNCTION(addr::kGlClearImpl, GlClearImpl)
REX_GUEST_FUNCTION(addr::kGlSwapBuffers, GlSwapBuffers)
REX_GUEST_FUNCTION(addr::kPresentFrame, PresentFrame)
REX_GUEST_FUNCTION(addr::kGlReleaseQueueFlush, GlReleaseQueueFlush)
REX_GUEST_FUNCTION(addr::kGlReleaseQueueProcess, GlReleaseQueueProcess)
REX_GUEST_FUNCTION(addr::kGlReleaseQueueLastFlag, GlReleaseQueueLastFlag)

}  // namespace game::graphics
