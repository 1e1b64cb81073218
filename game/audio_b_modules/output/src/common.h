#pragma once
// Shared helpers of the output path: block fields, the node base and float arguments.
#include <cstdint>
#include <cstring>

#include "game/audio_b_base/addresses.h"
#include "game/audio_b_modules/addresses.h"
#include "game/sound_b_processing/addresses.h"
#include "game/sound_b_processing/layouts.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace game::audio_b_modules::output {

constexpr uint64_t kNoMemory = uint64_t(int64_t(-3));
constexpr uint32_t kFrames = 128;
constexpr uint32_t kChannels = 8;
constexpr uint32_t kChannelBytes = kFrames * 4;

// Node base: class, name, received links, owned links, input redirect, output redirect, allocator.
namespace node {
constexpr uint32_t kClass = 0;
constexpr uint32_t kName = 4;
constexpr uint32_t kInputs = sound_b_processing::tree_object::kReceivedHead;
constexpr uint32_t kOutputs = sound_b_processing::tree_object::kOwnedHead;
constexpr uint32_t kInputRedirect = sound_b_processing::tree_object::kReceiverChain;
constexpr uint32_t kOutputRedirect = sound_b_processing::tree_object::kOwnerChain;
constexpr uint32_t kAllocator = sound_b_processing::tree_object::kAllocator;
constexpr uint32_t kBaseSize = 28;
}  // namespace node

inline void InitNodeBase(uint8_t* base, uint32_t n, uint32_t cls, uint32_t allocator, uint32_t name) {
  rex::Store32(base, n + node::kClass, cls);
  rex::Store32(base, n + node::kName, name);
  for (uint32_t w = node::kInputs; w <= node::kOutputRedirect; w += 4) rex::Store32(base, n + w, 0);
  rex::Store32(base, n + node::kAllocator, allocator);
}

// A block over `channels` rows of 128 floats at `storage`.
inline void InitBlock(uint8_t* base, uint32_t block, uint32_t storage) {
  for (uint32_t c = 0; c < sound_b_processing::channel_set::kMaxBuffers; ++c) rex::Store32(base, block + 4 * c, c < kChannels ? storage + kChannelBytes * c : 0);
  rex::Store32(base, block + sound_b_processing::channel_set::kBufferCount, kChannels);
  rex::Store32(base, block + sound_b_processing::channel_set::kChannelCount, 0);
  rex::Store32(base, block + sound_b_processing::channel_set::kSampleCount, kFrames);
  rex::Store32(base, block + sound_b_processing::channel_set::kSingle76, rex::Load32(base, addr::kSndBOutputRate));
  for (uint32_t c = 0; c < sound_b_processing::channel_set::kMaxBuffers; ++c) rex::Store8(base, block + sound_b_processing::channel_set::kPresence + c, 0);
}
inline void ClearBlockPointers(uint8_t* base, uint32_t block) {
  const uint32_t n = rex::Load32(base, block + sound_b_processing::channel_set::kBufferCount);
  for (uint32_t c = 0; c < n && c < sound_b_processing::channel_set::kMaxBuffers; ++c) rex::Store32(base, block + 4 * c, 0);
}
// Channel c of a block, or 0 when the block has no such channel.
inline uint32_t Channel(const uint8_t* base, uint32_t block, uint32_t c) {
  return c < rex::Load32(base, block + sound_b_processing::channel_set::kBufferCount) && c < sound_b_processing::channel_set::kMaxBuffers ? rex::Load32(base, block + 4 * c) : 0;
}
inline uint8_t Active(const uint8_t* base, uint32_t block, uint32_t c) {
  return c < sound_b_processing::channel_set::kMaxBuffers ? rex::Load8(base, block + sound_b_processing::channel_set::kPresence + c) : 0;
}
inline void SetActive(uint8_t* base, uint32_t block, uint32_t c, uint8_t v) {
  if (c < sound_b_processing::channel_set::kMaxBuffers) rex::Store8(base, block + sound_b_processing::channel_set::kPresence + c, v);
}
inline void FillZero(uint8_t* base, uint32_t dst, uint32_t n) {
  if (n != 0) std::memset(base + dst, 0, size_t(n) * 4);
}
inline void CopyFloats(uint8_t* base, uint32_t dst, uint32_t src, uint32_t n) {
  if (n != 0 && dst != src) std::memmove(base + dst, base + src, size_t(n) * 4);
}

// Renders the source of the node's first received link into `block`.
inline void PullFirst(PPCContext& ctx, uint8_t* base, uint32_t n, uint32_t block) {
  const uint32_t link = rex::Load32(base, n + node::kInputs);
  if (link == 0) return;
  const uint32_t source = rex::Load32(base, link + sound_b_processing::tree_link::kOwnerTop);
  if (source != 0) rex::CallVirtual(ctx, base, source, 0, {block});
}

// The deleting destructor of an object with nothing beyond the node base: (r3 object, r4 flags) -> r3
// object; destructs the base and, with flag bit 0, gives the object's `size` bytes back.
inline void DeleteBaseObject(PPCContext& ctx, uint8_t* base, uint32_t size) {
  const uint32_t object = uint32_t(ctx.r3), flags = uint32_t(ctx.r4);
  rex::CallGuest(ctx, base, bp::kSndBBaseDestruct, {object});
  if (flags & 1) rex::CallGuest(ctx, base, ba::kSndBDelete, {object, size});
  ctx.r3 = object;
}

// A single-precision float to a signed integer as the guest converts: truncation, saturating, NaN 0.
inline int32_t SaturatingInt(float v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0f) return INT32_MAX;
  if (v <= -2147483648.0f) return INT32_MIN;
  return int32_t(v);
}

// An embedded ring (class, buffer, capacity, length, position, mask, granule): empty, then its line
// released (the buffer goes back with its size).
inline void InitLine(uint8_t* base, uint32_t ring, uint32_t cls, uint32_t granule) {
  rex::Store32(base, ring, cls);
  for (uint32_t w = 4; w < 24; w += 4) rex::Store32(base, ring + w, 0);
  rex::Store32(base, ring + 24, granule);
}
inline void ReleaseLine(PPCContext& ctx, uint8_t* base, uint32_t ring) {
  if (const uint32_t buffer = rex::Load32(base, ring + 4); buffer != 0) {
    rex::CallGuest(ctx, base, ba::kSndBDelete, {buffer, rex::Load32(base, ring + 8) * 4});
    rex::Store32(base, ring + 4, 0);
  }
}
// Samples of a time: (time × rate) × K in single precision, truncated with saturation, so a huge,
// negative or NaN time gives a bounded length that the ring clamps.
inline uint32_t Samples(const uint8_t* base, float time, float rate) {
  return uint32_t(SaturatingInt((time * rate) * rex::LoadF32(base, addr::kTimeScaleK)));
}

}  // namespace game::audio_b_modules::output
