#pragma once
// Helpers the layer's groups share: the call bracket of the public entry points and the packing of a
// colour into the device's A8R8G8B8 word.

#include <cstdint>

#include "game/graphics/addresses.h"
#include "game/graphics/device_layout.h"
#include "guest/numeric.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"
#include "rex/ppc_context.h"

namespace game::graphics {

// A public entry point's work inside the call bracket, which resumes a suspended device for it (only
// suspend mode keeps a saved device, so without one the bracket has nothing to do).
template <typename Body>
void Bracketed(PPCContext& ctx, uint8_t* base, Body&& body) {
  const bool suspended = rex::Load32(base, addr::kGlDeviceBlock + device_block::kSavedDevice) != 0;
  if (suspended) rex::CallGuest(ctx, base, addr::kGlResumeForCall);
  body();
  if (suspended) rex::CallGuest(ctx, base, addr::kGlSuspendAfterCall);
}

// Space for `bytes` of vertices in the current transient vertex ring: the size raised to a multiple of
// 16 and checked against the ring in 64 bits, so that a size near 4 GiB is refused rather than
// wrapping to a small one. The space's guest address (its offset in the ring to *offset), or 0 when
// the ring index is out of range or the ring is full. GlTransientVertexAlloc's work, for the layer's
// groups that allocate on their hot path without a call through the dispatcher.
inline uint32_t TransientVertexAlloc(uint8_t* base, uint32_t bytes, uint32_t* offset) {
  const uint64_t size = (uint64_t(bytes) + 15) & ~uint64_t(15);
  const uint32_t index = rex::Load32(base, addr::kGlDeviceBlock + device_block::kRingIndex);
  if (index >= device_block::kRingCount) return 0;
  const uint32_t r = addr::kGlDeviceBlock + device_block::kVertexRings + index * transient_ring::kSize;
  const uint32_t used = rex::Load32(base, r + transient_ring::kUsed);
  if (uint64_t(used) + size > rex::Load32(base, addr::kGlDeviceBlock + device_block::kVertexRingCapacity)) return 0;
  const uint32_t space = rex::Load32(base, r + transient_ring::kCurrent);
  *offset = used;
  rex::Store32(base, r + transient_ring::kCurrent, space + uint32_t(size));
  rex::Store32(base, r + transient_ring::kUsed, used + uint32_t(size));
  return space;
}

// A packed A8R8G8B8 colour: each channel times the channel scale in single precision, truncated to 64
// bits with saturation, of which the low byte counts (no clamping: values outside 0..1 wrap).
inline uint32_t PackColor(const uint8_t* base, float r, float g, float b, float a) {
  const float scale = rex::LoadF32(base, addr::kGlChannelScale);
  auto channel = [&](float v) { return uint32_t(uint64_t(guest::TruncateToInt64(v * scale)) & 0xFF); };
  return channel(a) << 24 | channel(r) << 16 | channel(g) << 8 | channel(b);
}

}  // namespace game::graphics
