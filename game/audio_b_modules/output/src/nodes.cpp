// The processing nodes of the effect graph: the block node and buffer node (summing points), the gain
// node (channel map and per-channel gain), the map node (one pull per cycle of its consumers) and
// the delay node with its ring (a feedback comb on channel 0).
#include <bit>
#include <cmath>
#include <cstring>

#include "common.h"
#include "game/top_level/heap_addresses.h"
#include "layouts.h"
#include "rex/kernel_clones.h"

namespace game::audio_b_modules::output {
namespace {

// SndBNodeDelete (r3 node, r4 flags) -> r3 node: a node with nothing beyond the node base.
void SndBNodeDelete(PPCContext& ctx, uint8_t* base) {
  DeleteBaseObject(ctx, base, node::kBaseSize);
}

// ---- block node and buffer node ----

// SndBMixNodeProcess (SndBBlockNodeRender): (r3 node, r4 out): every input rendered into the node's own block and its
// active channels added into out.
void SndBMixNodeProcess(PPCContext& ctx, uint8_t* base) {
  // Each input is rendered into the node's one scratch block and mixed into out before the next
  // input overwrites it, so render and add have to alternate.
  const uint32_t n = uint32_t(ctx.r3), out = uint32_t(ctx.r4);
  const uint32_t own = rex::Load32(base, n + block_node::kBlock);
  // Read before out is silenced. The last store writes the larger of this count and the inputs'
  // capped counts, so the channel count the caller handed in is never lowered.
  uint32_t running = rex::Load32(base, out + sound_b_processing::channel_set::kChannelCount);
  const uint32_t out_capacity = rex::Load32(base, out + sound_b_processing::channel_set::kBufferCount);
  // The flags start from 0 because the loop below only raises them or ORs into them; a flag left
  // from the previous block would otherwise survive.
  for (uint32_t c = 0; c < out_capacity && c < sound_b_processing::channel_set::kMaxBuffers; ++c) SetActive(base, out, c, 0);
  rex::CallGuest(ctx, base, addr::kSndBMixBlockSilence, {out});
  for (uint32_t link = rex::Load32(base, n + node::kInputs); link != 0; link = rex::Load32(base, link + sound_b_processing::tree_link::kNextReceived)) {
    const uint32_t source = rex::Load32(base, link + sound_b_processing::tree_link::kOwnerTop);
    // Virtual slot 0 is the render entry, taking the target block; slot 1, used further down, is
    // the deleting destructor.
    if (source != 0) rex::CallVirtual(ctx, base, source, 0, {own});
    const uint32_t count = std::min(rex::Load32(base, own + sound_b_processing::channel_set::kChannelCount), out_capacity);
    for (uint32_t c = 0; c < count; ++c) {
      const uint32_t src = Channel(base, own, c), dst = Channel(base, out, c);
      if (src != 0 && dst != 0 && Active(base, own, c) != 0) {
        rex::CallGuest(ctx, base, addr::kSndBMixAdd, {dst, src, rex::Load32(base, out + sound_b_processing::channel_set::kSampleCount)});
        SetActive(base, out, c, 1);
      } else {
        // Nothing is added here, but the flag is merged rather than copied: with a first input
        // active and a second silent on this channel, 1 | 0 keeps the 1.
        SetActive(base, out, c, Active(base, out, c) | Active(base, own, c));
      }
    }
    running = std::max(running, count);
  }
  rex::Store32(base, out + sound_b_processing::channel_set::kChannelCount, running);
}

// SndBBlockNodeDelete (r3 node, r4 flags) -> r3 node.
void SndBBlockNodeDelete(PPCContext& ctx, uint8_t* base) {
  DeleteBaseObject(ctx, base, block_node::kSize);
}

// SndBBufferNodeInit (r3 node, r4 allocator, r5 name).
void SndBBufferNodeInit(PPCContext& ctx, uint8_t* base) {
  const uint32_t n = uint32_t(ctx.r3);
  InitNodeBase(base, n, addr::kSndBBufferNodeClass, uint32_t(ctx.r4), uint32_t(ctx.r5));
  // SndBMixNodeProcess finds its scratch block through kBlock. Here that pointer leads back into
  // the node itself, so a node copied byte for byte to another address would still point at the
  // old one.
  rex::Store32(base, n + block_node::kBlock, n + block_node::kOwnBlock);
  InitBlock(base, n + block_node::kOwnBlock, n + block_node::kStorage);
}

// SndBBufferNodeDelete (r3 node, r4 flags) -> r3 node.
void SndBBufferNodeDelete(PPCContext& ctx, uint8_t* base) {
  const uint32_t n = uint32_t(ctx.r3), flags = uint32_t(ctx.r4);
  // The channel storage lies inside the node's own allocation, so there is nothing to free channel
  // by channel. The block is emptied before the base is torn down, so it no longer refers to
  // memory that is about to go.
  ClearBlockPointers(base, n + block_node::kOwnBlock);
  rex::Store32(base, n + block_node::kOwnBlock + sound_b_processing::channel_set::kBufferCount, 0);
  rex::CallGuest(ctx, base, bp::kSndBBaseDestruct, {n});
  // Bit 0 of the flags asks for the memory to be freed as well; without it the node is only torn
  // down. The size has to match the one SndBBufferNodeCreate allocated.
  if (flags & 1) rex::CallGuest(ctx, base, ba::kSndBDelete, {n, block_node::kBufferSize});
  ctx.r3 = n;
}

// SndBBufferNodeRelease (r3 node): the deleting destructor with the memory.
void SndBBufferNodeRelease(PPCContext& ctx, uint8_t* base) { rex::CallVirtual(ctx, base, uint32_t(ctx.r3), 1, {1}); }

// SndBBufferNodeCreate (r3 allocator, r4 name) -> r3 node or 0.
void SndBBufferNodeCreate(PPCContext& ctx, uint8_t* base) {
  const uint32_t allocator = uint32_t(ctx.r3), name = uint32_t(ctx.r4);
  const uint32_t n = rex::CallGuestU32(ctx, base, ba::kSndBNewMode1, {block_node::kBufferSize, allocator, addr::kTagNode, 16});
  // Without memory the failure is reported and the caller gets 0, so the result must be tested
  // before use.
  if (n == 0) {
    rex::CallGuest(ctx, base, ba::kSndBReportCode, {0, addr::kMsgNodeNoMemory, kNoMemory});
    ctx.r3 = 0;
    return;
  }
  rex::CallGuest(ctx, base, addr::kSndBBufferNodeInit, {n, allocator, name});
  ctx.r3 = n;
}

// ---- gain node ----

// SndBGainNodeInit (r3 node, r4 allocator, r5 name, r6 mode).
void SndBGainNodeInit(PPCContext& ctx, uint8_t* base) {
  const uint32_t n = uint32_t(ctx.r3);
  InitNodeBase(base, n, addr::kSndBGainNodeClass, uint32_t(ctx.r4), uint32_t(ctx.r5));
  rex::Store32(base, n + gain_node::kMode, uint32_t(ctx.r6));
  // With a count of 0, mode 1 leaves the working map alone in SndBGainNodeUpdateMap, so the
  // identity map written below stands until a source has reported its channels.
  rex::Store32(base, n + gain_node::kSourceCount, 0);
  // Both maps start as identity and the gains at 1, so output i carries source channel i unchanged
  // until someone sets otherwise.
  for (uint32_t i = 0; i < 8; ++i) {
    rex::Store32(base, n + gain_node::kCustomMap + 4 * i, i);
    rex::Store32(base, n + gain_node::kMap + 4 * i, i);
    rex::StoreF32(base, n + gain_node::kGains + 4 * i, 1.0f);
  }
}

// Mode 1: where each output takes its source channel from, by the source's channel count (8: none).
constexpr uint32_t kAutoMap[8][8] = {
    {0, 0, 0, 0, 0, 0, 0, 0}, {0, 1, 0, 1, 8, 8, 0, 1}, {0, 1, 8, 8, 8, 2, 8, 8}, {0, 1, 2, 3, 8, 8, 8, 8},
    {0, 1, 2, 3, 8, 4, 8, 8}, {0, 1, 2, 3, 4, 5, 8, 8}, {0, 1, 2, 3, 4, 5, 7, 8}, {0, 1, 2, 3, 4, 5, 7, 8},
};

// SndBGainNodeUpdateMap (r3 node).
void SndBGainNodeUpdateMap(PPCContext& ctx, uint8_t* base) {
  // Rebuilds the working map kMap from the mode and the source count stored in the node.
  // kCustomMap is only read, so switching to mode 1 or 2 and back loses no custom routing.
  const uint32_t n = uint32_t(ctx.r3);
  const uint32_t mode = rex::Load32(base, n + gain_node::kMode);
  const uint32_t count = rex::Load32(base, n + gain_node::kSourceCount);
  for (uint32_t i = 0; i < 8; ++i) {
    uint32_t m = rex::Load32(base, n + gain_node::kMap + 4 * i);
    if (mode == 1) {
      // A count outside 1 to 8 keeps the previous entry and also guards the table index. Example:
      // count 2 picks row 1, so outputs 0 to 3 take channels 0, 1, 0, 1, outputs 4 and 5 take
      // none, and outputs 6 and 7 take 0 and 1.
      if (count >= 1 && count <= 8) m = kAutoMap[count - 1][i];
    } else if (mode == 2) {
      // Mode 2 feeds every output from source channel 0.
      m = 0;
    } else {
      // Any mode other than 1 and 2 lands here and uses the custom map as it is.
      m = rex::Load32(base, n + gain_node::kCustomMap + 4 * i);
    }
    rex::Store32(base, n + gain_node::kMap + 4 * i, m);
  }
}

// dst = src × g over big-endian floats, each product in single precision.
REX_KERNEL_CLONES("avx2", void, ScaleFloats,
                  (uint8_t* dst, const uint8_t* src, uint32_t n, float g), (dst, src, n, g)) {
  // Each sample is swapped to host order, multiplied and swapped back. Example: the bytes 3F 80 00
  // 00 become 1.0, times 0.5 gives 0.5, stored as 3F 00 00 00. An index is read before it is
  // written, so dst may equal src.
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t a;
    std::memcpy(&a, src + 4 * i, 4);
    const uint32_t out = __builtin_bswap32(std::bit_cast<uint32_t>(std::bit_cast<float>(__builtin_bswap32(a)) * g));
    std::memcpy(dst + 4 * i, &out, 4);
  }
}

// SndBGainNodeRender (r3 node, r4 out). Outputs past the node's eight map entries and gains are
// silent: the node has nothing to route there.
void SndBGainNodeRender(PPCContext& ctx, uint8_t* base) {
  const uint32_t n = uint32_t(ctx.r3), out = uint32_t(ctx.r4);
  // The source is rendered into a temporary block on the guest stack, with its sample storage
  // behind the block header. The extra 16 bytes pay for the rounding on the next line, which can
  // skip up to 15: 0x1004 becomes 0x1010.
  rex::GuestStackFrame frame(ctx, base, sound_b_processing::channel_set::kSize + 16 + kChannels * kChannelBytes);
  const uint32_t local = (frame.Local() + 15) & ~15u;
  InitBlock(base, local, local + sound_b_processing::channel_set::kSize);
  PullFirst(ctx, base, n, local);
  // The order matters: the pull fills in the channel count, this line hands it to the node, and
  // the map update reads it from there. Because this runs on each render, a changed mode or custom
  // map takes effect with the next block.
  rex::Store32(base, n + gain_node::kSourceCount, rex::Load32(base, local + sound_b_processing::channel_set::kChannelCount));
  rex::CallGuest(ctx, base, addr::kSndBGainNodeUpdateMap, {n});
  const uint32_t capacity = rex::Load32(base, out + sound_b_processing::channel_set::kBufferCount);
  const uint32_t frames = rex::Load32(base, out + sound_b_processing::channel_set::kSampleCount);
  for (uint32_t c = 0; c < capacity && c < sound_b_processing::channel_set::kMaxBuffers; ++c) {
    const uint32_t dst = rex::Load32(base, out + 4 * c);
    // The node has eight gains and eight map entries; for c of 8 and up a read would run past
    // them, so fixed values that lead to silence are used.
    const float g = c < 8 ? rex::LoadF32(base, n + gain_node::kGains + 4 * c) : 0.0f;
    const uint32_t m = c < 8 ? rex::Load32(base, n + gain_node::kMap + 4 * c) : 8;
    // Written as !(g > 0) so that a NaN gain is muted along with zero and negative ones; a
    // negative gain therefore never inverts the signal.
    if (Active(base, local, m) == 0 || !(g > 0.0f)) {
      // The samples are zeroed as well as the flag cleared, so a reader that ignores the flag
      // still gets silence.
      FillZero(base, dst, frames);
      SetActive(base, out, c, 0);
      continue;
    }
    const uint32_t src = Channel(base, local, m);
    // A missing source channel gives count 0: nothing is read through src, and the fill below
    // zeroes the whole output. Otherwise the shorter block decides: 128 source samples into 256
    // frames are scaled, then 128 zeros follow from dst + 512. As count never exceeds frames, the
    // subtraction can't wrap.
    const uint32_t count = src != 0 ? std::min(rex::Load32(base, local + sound_b_processing::channel_set::kSampleCount), frames) : 0;
    ScaleFloats(rex::HostPtr(base, dst), rex::HostPtr(base, src), count, g);
    FillZero(base, dst + 4 * count, frames - count);
    SetActive(base, out, c, 1);
  }
  // The count covers the full capacity, muted channels included; the active flags tell which ones
  // carry sound.
  rex::Store32(base, out + sound_b_processing::channel_set::kChannelCount, capacity);
  // The temporary block's storage ends with the stack frame, so its pointers are dropped first.
  ClearBlockPointers(base, local);
}

// SndBGainNodeCreate (r3 allocator, r4 name, r5 mode) -> r3 node or 0.
void SndBGainNodeCreate(PPCContext& ctx, uint8_t* base) {
  const uint32_t allocator = uint32_t(ctx.r3), name = uint32_t(ctx.r4), mode = uint32_t(ctx.r5);
  const uint32_t n = rex::CallGuestU32(ctx, base, ba::kSndBNewMode1, {gain_node::kSize, allocator, addr::kTagNode, 4});
  if (n == 0) {
    rex::CallGuest(ctx, base, ba::kSndBReportCode, {0, addr::kMsgNodeNoMemory, kNoMemory});
    ctx.r3 = 0;
    return;
  }
  rex::CallGuest(ctx, base, addr::kSndBGainNodeInit, {n, allocator, name, mode});
  ctx.r3 = n;
}

// SndBGainNodeDelete (r3 node, r4 flags) -> r3 node.
void SndBGainNodeDelete(PPCContext& ctx, uint8_t* base) {
  DeleteBaseObject(ctx, base, gain_node::kSize);
}

// ---- map node ----

// SndBMapNodeInit (r3 node, r4 allocator, r5 name).
void SndBMapNodeInit(PPCContext& ctx, uint8_t* base) {
  const uint32_t n = uint32_t(ctx.r3);
  InitNodeBase(base, n, addr::kSndBMapNodeClass, uint32_t(ctx.r4), uint32_t(ctx.r5));
  // Only the base and the block are set up here. SndBMapNodeCreate adds the cached pointer and the
  // map, which the render reads, so whoever calls this alone has to set them too.
  InitBlock(base, n + map_node::kOwnBlock, n + map_node::kStorage);
}

// SndBMapNodeRender (r3 node, r4 out): the source pulled once per cycle of the node's consumers.
// Channels past the map's eight entries are not served.
void SndBMapNodeRender(PPCContext& ctx, uint8_t* base) {
  const uint32_t n = uint32_t(ctx.r3), out = uint32_t(ctx.r4);
  // kCached holds the state of the cycle: 0 means the source has not been pulled yet, anything
  // else is the block that the remaining consumers share.
  uint32_t cached = rex::Load32(base, n + map_node::kCached);
  if (cached == 0) {
    rex::Store32(base, n + map_node::kServed, 0);
    cached = n + map_node::kOwnBlock;
    // Stored before the pull, so a render that came back to this node while the pull was running
    // would take the block as it stands and not start another pull.
    rex::Store32(base, n + map_node::kCached, cached);
    PullFirst(ctx, base, n, cached);
  }
  const uint32_t count = std::min(rex::Load32(base, cached + sound_b_processing::channel_set::kChannelCount), kChannels);
  const uint32_t frames = rex::Load32(base, out + sound_b_processing::channel_set::kSampleCount);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t m = rex::Load32(base, n + map_node::kMap + 4 * i);
    const uint32_t src = Channel(base, cached, m), dst = Channel(base, out, i);
    if (dst != 0 && src != 0) CopyFloats(base, dst, src, std::min(frames, rex::Load32(base, cached + sound_b_processing::channel_set::kSampleCount)));
    // The flag follows the mapped source channel m, not i, so a silent source channel marks each
    // output routed from it as silent.
    SetActive(base, out, i, Active(base, cached, m));
  }
  rex::Store32(base, out + sound_b_processing::channel_set::kChannelCount, count);
  // Calls are counted, not callers. With three consumers the first two renders store 1 and 2, and
  // the third reaches 3 and clears the cache, so the next render pulls afresh. This relies on each
  // consumer rendering once per cycle.
  const uint32_t served = rex::Load32(base, n + map_node::kServed) + 1;
  // The test is >= and not ==, so the cycle still ends if a link was removed midway; with no links
  // at all, each render ends its own cycle.
  if (served >= uint32_t(rex::CallGuest(ctx, base, bp::kSndBTreeCountLinks, {n}))) {
    rex::Store32(base, n + map_node::kCached, 0);
    rex::Store32(base, n + map_node::kServed, 0);
  } else {
    rex::Store32(base, n + map_node::kServed, served);
  }
}

// SndBMapNodeCreate (r3 allocator, r4 name) -> r3 node or 0.
void SndBMapNodeCreate(PPCContext& ctx, uint8_t* base) {
  const uint32_t allocator = uint32_t(ctx.r3), name = uint32_t(ctx.r4);
  const uint32_t n = rex::CallGuestU32(ctx, base, ba::kSndBNewMode1, {map_node::kSize, allocator, addr::kTagNode, 16});
  if (n == 0) {
    rex::CallGuest(ctx, base, ba::kSndBReportCode, {0, addr::kMsgNodeNoMemory, kNoMemory});
    ctx.r3 = 0;
    return;
  }
  rex::CallGuest(ctx, base, addr::kSndBMapNodeInit, {n, allocator, name});
  // The first render tests this word to decide on a pull, so it has to be 0 before the node is
  // handed out.
  rex::Store32(base, n + map_node::kCached, 0);
  for (uint32_t i = 0; i < 8; ++i) rex::Store32(base, n + map_node::kMap + 4 * i, i);
  ctx.r3 = n;
}

// SndBMapNodeDelete (r3 node, r4 flags) -> r3 node.
void SndBMapNodeDelete(PPCContext& ctx, uint8_t* base) {
  const uint32_t n = uint32_t(ctx.r3), flags = uint32_t(ctx.r4);
  // As with the buffer node, the block's storage is part of the node, so it is emptied here and
  // freed with the node.
  ClearBlockPointers(base, n + map_node::kOwnBlock);
  rex::Store32(base, n + map_node::kOwnBlock + sound_b_processing::channel_set::kBufferCount, 0);
  rex::CallGuest(ctx, base, bp::kSndBBaseDestruct, {n});
  if (flags & 1) rex::CallGuest(ctx, base, ba::kSndBDelete, {n, map_node::kSize});
  ctx.r3 = n;
}

// ---- ring and delay node ----

// SndBRingResize (r3 ring, r4 allocator, r5 mode, r6 length) -> r3 1, or 0 without a buffer.
void SndBRingResize(PPCContext& ctx, uint8_t* base) {
  const uint32_t r = uint32_t(ctx.r3), allocator = uint32_t(ctx.r4), mode = uint32_t(ctx.r5);
  // The length is taken as signed before clamping: 0xFFFFFFFF counts as -1 and becomes 0, not the
  // maximum.
  const int32_t length = std::clamp(int32_t(uint32_t(ctx.r6)), 0, int32_t(addr::kMaxLineLength));
  // The old buffer has to go before kCapacity is overwritten below, since its size is worked out
  // from the old capacity. Its contents are not carried over.
  if (const uint32_t buffer = rex::Load32(base, r + ring::kBuffer); buffer != 0) {
    rex::CallGuest(ctx, base, ba::kSndBDelete, {buffer, rex::Load32(base, r + ring::kCapacity) * 4});
    rex::Store32(base, r + ring::kBuffer, 0);
  }
  // Finds the smallest power of two that is at least length + 1, so the slot read and the slot
  // written differ for any length above 0. Length 1000 gives 1024, while 1024 gives 2048.
  uint32_t p = 1;
  while (p < uint32_t(length) + 1) p <<= 1;
  const uint32_t granule = rex::Load32(base, r + ring::kGranule);
  // The granule sets a lower bound: length 0 with granule 4 gives capacity 4 and mask 3. Masking
  // with capacity - 1 works only for powers of two, so the granule must be one as well.
  const uint32_t capacity = std::max(p, granule);
  rex::Store32(base, r + ring::kCapacity, capacity);
  rex::Store32(base, r + ring::kLength, uint32_t(length));
  rex::Store32(base, r + ring::kMask, capacity - 1);
  const uint32_t buffer =
      uint32_t(rex::CallGuest(ctx, base, ba::kSndBNew, {capacity * 4, allocator, mode, addr::kTagRing, granule * 4}));
  // Stored even when it is 0, so a later resize sees that there is no buffer to free.
  rex::Store32(base, r + ring::kBuffer, buffer);
  if (buffer == 0) {
    rex::CallGuest(ctx, base, ba::kSndBReportCode, {0, addr::kMsgRingNoMemory, kNoMemory});
    ctx.r3 = 0;
    return;
  }
  // A zeroed ring makes the line start with silence instead of whatever the memory held.
  FillZero(base, buffer, capacity);
  rex::Store32(base, r + ring::kPosition, 0);
  ctx.r3 = 1;
}

// SndBRingDelete (r3 ring, r4 flags) -> r3 ring: a ring standing by itself goes back to the game's heap.
void SndBRingDelete(PPCContext& ctx, uint8_t* base) {
  const uint32_t r = uint32_t(ctx.r3), flags = uint32_t(ctx.r4);
  rex::Store32(base, r + ring::kClass, addr::kSndBRingClass);
  ReleaseLine(ctx, base, r);
  // Two heaps are involved: the sample buffer is given up by ReleaseLine, and the ring object
  // itself goes through operator delete only when bit 0 is set.
  if (flags & 1) rex::CallGuest(ctx, base, top_level::addr::kOperatorDelete, {r});
  ctx.r3 = r;
}

// SndBDelayNodeResize (r3 node) -> r3 ready.
void SndBDelayNodeResize(PPCContext& ctx, uint8_t* base) {
  const uint32_t n = uint32_t(ctx.r3);
  // The render reads only the working copy, so a new kFeedback, like a new time or rate, has no
  // effect until this runs. Running it also empties the line and cuts off the tail.
  rex::Store32(base, n + delay_node::kWorkingFeedback, rex::Load32(base, n + delay_node::kFeedback));
  const uint32_t samples = Samples(base, rex::LoadF32(base, n + delay_node::kTime), rex::LoadF32(base, n + delay_node::kRate));
  const uint64_t ok =
      rex::CallGuest(ctx, base, addr::kSndBRingResize, {n + delay_node::kLine, rex::Load32(base, n + node::kAllocator), 2, samples});
  if (uint32_t(ok) == 0) rex::CallGuest(ctx, base, ba::kSndBNotify0, {0, addr::kMsgDelayLine});
  // A failed resize leaves the node usable but not ready; SndBDelayNodeRender then passes its
  // source through unchanged.
  const uint32_t ready = uint32_t(ok) != 0 ? 1 : 0;
  rex::Store32(base, n + delay_node::kReady, ready);
  ctx.r3 = ready;
}

// SndBDelayNodeDelete (r3 node, r4 flags) -> r3 node.
void SndBDelayNodeDelete(PPCContext& ctx, uint8_t* base) {
  const uint32_t n = uint32_t(ctx.r3), flags = uint32_t(ctx.r4);
  rex::Store32(base, n + delay_node::kLine + ring::kClass, addr::kSndBRingClass);
  // The ring is embedded in the node, so only its buffer is released separately; the ring's own
  // words go with the node's memory.
  ReleaseLine(ctx, base, n + delay_node::kLine);
  rex::CallGuest(ctx, base, bp::kSndBBaseDestruct, {n});
  if (flags & 1) rex::CallGuest(ctx, base, ba::kSndBDelete, {n, delay_node::kSize});
  ctx.r3 = n;
}

// SndBDelayNodeCreate (r3 allocator, r4 name) -> r3 ready node or 0.
void SndBDelayNodeCreate(PPCContext& ctx, uint8_t* base) {
  const uint32_t allocator = uint32_t(ctx.r3), name = uint32_t(ctx.r4);
  const uint32_t n = rex::CallGuestU32(ctx, base, ba::kSndBNewMode1, {delay_node::kSize, allocator, addr::kTagNode, 4});
  if (n == 0) {
    rex::CallGuest(ctx, base, ba::kSndBReportCode, {0, addr::kMsgNodeNoMemory, kNoMemory});
    ctx.r3 = 0;
    return;
  }
  InitNodeBase(base, n, addr::kSndBDelayNodeClass, allocator, name);
  InitLine(base, n + delay_node::kLine, addr::kSndBRingClass, 1);
  rex::StoreF32(base, n + delay_node::kWorkingFeedback, 0.0f);
  // The rate is copied as a raw word, which keeps the float's bits as they are.
  rex::Store32(base, n + delay_node::kRate, rex::Load32(base, addr::kSndBOutputRate));
  rex::StoreF32(base, n + delay_node::kTime, 0.0f);
  rex::StoreF32(base, n + delay_node::kFeedback, 0.0f);
  rex::Store32(base, n + delay_node::kReady, 0);
  // Time, rate and feedback have to be in place before this call, which reads all three. If it
  // fails, the node is destroyed through virtual slot 1 with the free flag, so the caller gets 0
  // and has nothing to clean up.
  if (uint32_t(rex::CallGuest(ctx, base, addr::kSndBDelayNodeResize, {n})) == 0) {
    rex::CallVirtual(ctx, base, n, 1, {1});
    ctx.r3 = 0;
    return;
  }
  ctx.r3 = n;
}

// SndBDelayNodeRender (r3 node, r4 out): channel 0 through the feedback line, in place.
void SndBDelayNodeRender(PPCContext& ctx, uint8_t* base) {
  const uint32_t n = uint32_t(ctx.r3), out = uint32_t(ctx.r4);
  // The source renders straight into out, and the loop below then replaces channel 0 sample by
  // sample.
  PullFirst(ctx, base, n, out);
  if (rex::Load32(base, n + delay_node::kReady) == 0) return;
  const uint32_t buffer = Channel(base, out, 0);
  const uint32_t frames = buffer != 0 ? rex::Load32(base, out + sound_b_processing::channel_set::kSampleCount) : 0;
  // When channel 0 is silent its samples are not read; the line is fed zeros and its tail goes on
  // decaying.
  const bool input = rex::Load32(base, out + sound_b_processing::channel_set::kChannelCount) != 0 && Active(base, out, 0) != 0;
  const uint32_t line = n + delay_node::kLine;
  const uint32_t ring_buffer = rex::Load32(base, line + ring::kBuffer);
  const uint32_t length = rex::Load32(base, line + ring::kLength);
  const uint32_t mask = rex::Load32(base, line + ring::kMask);
  const float g = rex::LoadF32(base, n + delay_node::kWorkingFeedback);
  uint32_t position = rex::Load32(base, line + ring::kPosition);
  for (uint32_t i = 0; i < frames; ++i) {
    // The unsigned subtraction may wrap, and the mask brings it back into the ring. With length 3,
    // mask 3 and position 0, r is 2 and p is 1; slot 1 is read again when position is 3, three
    // samples later.
    const uint32_t r = (position - length + 1) & mask;
    const uint32_t p = (position + 1) & mask;
    // Read before the store below because with length 0 both indices are the same slot, and d must
    // be its previous content.
    const float d = rex::LoadF32(base, ring_buffer + 4 * r);
    position = p;
    const float x = input ? rex::LoadF32(base, buffer + 4 * i) : 0.0f;
    // The line stores input plus g times the delayed sample, and the output is the delayed sample
    // alone. An impulse of 1 with length 3 and g 0.5 comes out as 0, 0, 0, 1, 0, 0, 0.5. The fma
    // rounds once, unlike a separate multiply and add.
    rex::StoreF32(base, ring_buffer + 4 * p, input ? std::fma(g, d, x) : g * d);
    rex::StoreF32(base, buffer + 4 * i, d);
  }
  // Kept for the next block, so the delay runs on across block borders.
  rex::Store32(base, line + ring::kPosition, position);
  // Marked active even with silent input, since the line may still be sounding; the count of 1
  // limits the result to channel 0.
  SetActive(base, out, 0, 1);
  rex::Store32(base, out + sound_b_processing::channel_set::kChannelCount, 1);
}

}  // namespace
// These entries tie guest addresses to the host functions above, and the calls through addr::
// constants depend on them. Names may differ: the block node's render address is served by
// SndBMixNodeProcess.
REX_GUEST_FUNCTION(addr::kSndBNodeDelete, SndBNodeDelete)
REX_GUEST_FUNCTION(addr::kSndBBlockNodeRender, SndBMixNodeProcess)
REX_GUEST_FUNCTION(addr::kSndBBlockNodeDelete, SndBBlockNodeDelete)
REX_GUEST_FUNCTION(addr::kSndBBufferNodeInit, SndBBufferNodeInit)
REX_GUEST_FUNCTION(addr::kSndBBufferNodeDelete, SndBBufferNodeDelete)
REX_GUEST_FUNCTION(addr::kSndBBufferNodeRelease, SndBBufferNodeRelease)
REX_GUEST_FUNCTION(addr::kSndBBufferNodeCreate, SndBBufferNodeCreate)
REX_GUEST_FUNCTION(addr::kSndBGainNodeInit, SndBGainNodeInit)
REX_GUEST_FUNCTION(addr::kSndBGainNodeUpdateMap, SndBGainNodeUpdateMap)
REX_GUEST_FUNCTION(addr::kSndBGainNodeRender, SndBGainNodeRender)
REX_GUEST_FUNCTION(addr::kSndBGainNodeCreate, SndBGainNodeCreate)
REX_GUEST_FUNCTION(addr::kSndBGainNodeDelete, SndBGainNodeDelete)
REX_GUEST_FUNCTION(addr::kSndBMapNodeInit, SndBMapNodeInit)
REX_GUEST_FUNCTION(addr::kSndBMapNodeRender, SndBMapNodeRender)
REX_GUEST_FUNCTION(addr::kSndBMapNodeCreate, SndBMapNodeCreate)
REX_GUEST_FUNCTION(addr::kSndBMapNodeDelete, SndBMapNodeDelete)
REX_GUEST_FUNCTION(addr::kSndBRingResize, SndBRingResize)
REX_GUEST_FUNCTION(addr::kSndBRingDelete, SndBRingDelete)
REX_GUEST_FUNCTION(addr::kSndBDelayNodeResize, SndBDelayNodeResize)
REX_GUEST_FUNCTION(addr::kSndBDelayNodeDelete, SndBDelayNodeDelete)
REX_GUEST_FUNCTION(addr::kSndBDelayNodeCreate, SndBDelayNodeCreate)
REX_GUEST_FUNCTION(addr::kSndBDelayNodeRender, SndBDelayNodeRender)
}  // namespace game::audio_b_modules::output
