#pragma once
// What the engine's routines share: bus record access, the parent render of a chain node, the
// library's constant cells and notices.

#include <bit>
#include <cstdint>
#include <cstring>

#include "game/audio_b_base/addresses.h"
#include "game/sound_b_processing/layouts.h"
#include "game/sound_b_engine/addresses.h"
#include "game/sound_b_engine/layouts.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"
#include "rex/guest_range.h"
#include "rex/memory.h"

namespace game::sound_b_engine {

inline constexpr uint64_t kNoMemory = uint64_t(int64_t(-3));

using rex::GuestRangesOverlap;

inline float Cell(const uint8_t* base, uint32_t cell) { return rex::LoadF32(base, cell); }

// Channel i's buffer of a bus, or 0 when i is not below the bus's channel count and 16, from the bus
// record's host address. (Records are read through their host addresses, as no record spans the start
// of the high window, so that several reads of one record translate its address once.)
inline uint32_t BusChannelAt(const uint8_t* b, uint32_t i) {
  if (i >= sound_b_processing::channel_set::kMaxBuffers || i >= rex::LoadBE32(b + sound_b_processing::channel_set::kBufferCount)) return 0;
  return rex::LoadBE32(b + sound_b_processing::channel_set::kBuffers + 4 * i);
}
inline uint32_t BusChannel(const uint8_t* base, uint32_t bus, uint32_t i) { return BusChannelAt(rex::HostPtr(base, bus), i); }
inline uint8_t Written(const uint8_t* base, uint32_t bus, uint32_t i) { return rex::HostPtr(base, bus)[sound_b_processing::channel_set::kPresence + i]; }
inline void SetWritten(uint8_t* base, uint32_t bus, uint32_t i, uint8_t v) { rex::HostPtr(base, bus)[sound_b_processing::channel_set::kPresence + i] = v; }

// The node before this one in its chain, from the node record's host address: the first word of the
// link record its first tree word names.
inline uint32_t ParentNodeAt(const uint8_t* base, const uint8_t* n) {
  const uint32_t link = rex::LoadBE32(n + node::kParentLink);
  return link == 0 ? 0 : rex::Load32(base, link);
}

// The chain nodes' renders (r3 node, r4 bus), each in its node's file.
void SndBSourceNodeRender(PPCContext& ctx, uint8_t* base);
void SndBEnvelopeNodeRender(PPCContext& ctx, uint8_t* base);
void SndBResamplerNodeRender(PPCContext& ctx, uint8_t* base);
void SndBFilterNodeRender(PPCContext& ctx, uint8_t* base);
void SndBDelayNodeRender(PPCContext& ctx, uint8_t* base);
void SndBPauseNodeRender(PPCContext& ctx, uint8_t* base);
// While every one of them stands at its address, a node whose render slot names one of those
// addresses is rendered by a direct call; any other slot, or a hook or fake at any of the six, goes
// through the dispatcher as before.
inline constexpr rex::OwnFunction kChainRenders[] = {
    {addr::kSndBSourceNodeRender, &SndBSourceNodeRender},     {addr::kSndBEnvelopeNodeRender, &SndBEnvelopeNodeRender},
    {addr::kSndBResamplerNodeRender, &SndBResamplerNodeRender}, {addr::kSndBFilterNodeRender, &SndBFilterNodeRender},
    {addr::kSndBDelayNodeRender, &SndBDelayNodeRender},       {addr::kSndBPauseNodeRender, &SndBPauseNodeRender}};

// The node's render slot called with the bus (the virtual call's registers: r3 the node, r4 the bus).
[[gnu::always_inline]] inline void RenderNode(PPCContext& ctx, uint8_t* base, uint32_t node, uint32_t bus) {
  const uint32_t function = rex::Load32(base, rex::Load32(base, node + node::kClass) + 4 * node::kSlotRender);
  ctx.r3 = node;
  ctx.r4 = bus;
  if (rex::OwnFunctionsStand<kChainRenders>()) [[likely]] {
    switch (function) {
      case addr::kSndBSourceNodeRender: SndBSourceNodeRender(ctx, base); return;
      case addr::kSndBEnvelopeNodeRender: SndBEnvelopeNodeRender(ctx, base); return;
      case addr::kSndBResamplerNodeRender: SndBResamplerNodeRender(ctx, base); return;
      case addr::kSndBFilterNodeRender: SndBFilterNodeRender(ctx, base); return;
      case addr::kSndBDelayNodeRender: SndBDelayNodeRender(ctx, base); return;
      case addr::kSndBPauseNodeRender: SndBPauseNodeRender(ctx, base); return;
      default: break;
    }
  }
  rex::runtime::CurrentDispatcher()->Call(ctx, function, base);
}
// SndBSendMix (r3 bus, r4 send), which the send table calls directly while it stands at its address.
void SndBSendMix(PPCContext& ctx, uint8_t* base);
inline constexpr rex::OwnFunction kOwnSendMix[] = {{addr::kSndBSendMix, &SndBSendMix}};

// Renders the node before this one (its record at host address n) into the bus, when there is one.
[[gnu::always_inline]] inline void RenderParent(PPCContext& ctx, uint8_t* base, const uint8_t* n, uint32_t bus) {
  if (const uint32_t parent = ParentNodeAt(base, n); parent != 0) RenderNode(ctx, base, parent, bus);
}

// SndBEnvelopeNodeState (r3 node) -> state. Here, so that the voice, which asks it after every fill,
// runs it in place while it stands at its address.
inline void SndBEnvelopeNodeState(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = rex::Load32(base, uint32_t(ctx.r3) + envelope::kState);
}

// SndBPcmDecoderProcess (r3 decoder, r4 count): the voice's fill runs it directly while it stands.
void SndBPcmDecoderProcess(PPCContext& ctx, uint8_t* base);

// The deleting destructor of a node class: class table back, the root destructor body, and the
// memory released when bit 0 of the flags is set.
void NodeDelete(PPCContext& ctx, uint8_t* base, uint32_t node_class, uint32_t size);

// A request bus on the caller's guest stack frame: `channels` buffers of 128 floats, 16-byte aligned,
// channel count `channels`, produced count 0, the given sample count and rate, written flags 0.
// Returns the record's address; the buffers follow it in the frame.
constexpr uint32_t kRequestFrameBytes = sound_b_processing::channel_set::kSize + 16 + 8 * sound_b_processing::channel_set::kBlockSamples * 4;
// (Inline, as it is built for every chunk of a voice: the record in the caller's frame is written
// through one host pointer, on hosts with AVX2 in three stores.)
__attribute__((target("avx2"))) void BuildRequestWide(uint8_t* r, uint32_t buffers, uint32_t channels, uint32_t samples,
                                                      float rate);
void BuildRequestPlain(uint8_t* r, uint32_t buffers, uint32_t channels, uint32_t samples, float rate);
extern const bool kWideRequest;
inline uint32_t BuildRequest(uint8_t* base, uint32_t frame_area, uint32_t channels, uint32_t samples, float rate) {
  static_assert(sound_b_processing::channel_set::kBlockSamples * 4 == 1 << 9);
  const uint32_t request = frame_area;
  const uint32_t buffers = (request + sound_b_processing::channel_set::kSize + 15) & ~15u;
  uint8_t* r = rex::HostPtr(base, request);
  if (kWideRequest && channels <= sound_b_processing::channel_set::kMaxBuffers) [[likely]] {
    BuildRequestWide(r, buffers, channels, samples, rate);
  } else {
    BuildRequestPlain(r, buffers, channels, samples, rate);
  }
  return request;
}
// Forgets a request's channel pointers.
inline void ForgetRequest(uint8_t* base, uint32_t request) {
  std::memset(rex::HostPtr(base, request) + sound_b_processing::channel_set::kBuffers, 0, 4 * sound_b_processing::channel_set::kMaxBuffers);
}
// n guest floats at `from` as host floats at `to` (eight at a time on AVX2 hosts); the send mix's and
// the resampler's input blocks.
void ToHost(float* to, const uint8_t* from, uint32_t n);
// The same on hosts with AVX2 only, for callers that checked: all n; returns n.
__attribute__((target("avx2"))) uint32_t ToHostWide(float* to, const uint8_t* from, uint32_t n);

}  // namespace game::sound_b_engine
