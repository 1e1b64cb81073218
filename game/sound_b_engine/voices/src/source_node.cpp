// The source node, head of a voice's chain: it lets the voice refill, reads up to one block per
// channel from the voice's output streams (32-bit floats or big-endian 16-bit integers) into the bus,
// pads short channels with silence and counts the frames read.
#include <algorithm>
#include <cstring>

#include "game/audio_b_base/addresses.h"
#include "game/audio_b_base/ring_direct.h"
#include "rex/function_table.h"
#include "engine_internal.h"

namespace game::sound_b_engine {
namespace {

void CallHook(PPCContext& ctx, uint8_t* base, uint32_t hook, std::initializer_list<uint64_t> args) {
  if (hook != 0) rex::CallGuest(ctx, base, hook, args);
}

}  // namespace

// SndBSourceNodeRender (r3 node, r4 bus). The node and the bus are read through one host pointer
// each, every field where the guest reads it (the hooks may change them). The stream calls run in
// place on the library's rings while nothing else stands at their addresses (ring_direct.h).
void SndBSourceNodeRender(PPCContext& ctx, uint8_t* base) {
  const uint32_t node = uint32_t(ctx.r3), bus = uint32_t(ctx.r4);
  uint8_t* n_at = rex::HostPtr(base, node);
  uint8_t* b_at = rex::HostPtr(base, bus);
  const uint32_t format = rex::LoadBE32(n_at + source_node::kFormat);
  const uint32_t s = format == 1 ? 2 : 4;
  const uint32_t want = rex::LoadBE32(b_at + sound_b_processing::channel_set::kSampleCount);
  const uint32_t context = rex::LoadBE32(n_at + source_node::kHookContext);
  const uint32_t fill = rex::LoadBE32(n_at + source_node::kFillHook);
  // The stream count is the voice's (at most eight buffers exist).
  const uint32_t channels = std::min(rex::LoadBE32(n_at + source_node::kChannelCount), source_node::kMaxChannels);
  CallHook(ctx, base, fill, {context, bus});
  const uint32_t first = rex::LoadBE32(n_at + source_node::kStreams);
  const uint32_t readable = first == 0 ? 0 : audio_b_base::ring_direct::Readable(ctx, base, first);
  if (readable < s * want) CallHook(ctx, base, fill, {context, bus});

  rex::GuestStackFrame frame(ctx, base, 8);
  const uint32_t region = frame.Local();
  uint8_t* region_at = rex::HostPtr(base, region);
  // Channel i's buffer, or 0 when i is not below the bus's buffer count.
  auto bus_channel = [&](uint32_t i) { return i < rex::LoadBE32(b_at + sound_b_processing::channel_set::kBufferCount) ? rex::LoadBE32(b_at + sound_b_processing::channel_set::kBuffers + 4 * i) : 0; };
  uint32_t last = 0;
  for (uint32_t i = 0; i < channels; ++i) {
    const uint32_t stream = rex::LoadBE32(n_at + source_node::kStreams + 4 * i);
    if (stream == 0) continue;
    rex::StoreBE32(region_at, 0);
    rex::StoreBE32(region_at + 4, 0);
    // The region is locked, copied from and committed with no guest code between.
    uint32_t size = 0, dest = 0, n = 0, c = 0;
    audio_b_base::ring_direct::ReadAndConsume(ctx, base, stream, region, [&](uint32_t start, uint32_t length) {
      size = length;
      if (size == 0) return 0u;
      // A channel beyond the bus's channels has no destination: its data is consumed all the same.
      dest = bus_channel(i);
      n = std::min(format == 1 ? size / 2 : size / 4, want);  // a constant divisor: no division
      c = n * s;
      if (dest != 0) {
        if (format == 0) {
          if (c != 0) std::memmove(rex::HostPtr(base, dest), rex::HostPtr(base, start), c);
        } else if (format == 1) {
          const uint8_t* from = rex::HostPtr(base, start);
          uint8_t* to = rex::HostPtr(base, dest);
          for (uint32_t k = 0; k < n; ++k) {
            const int16_t v = int16_t(uint16_t(from[2 * k] << 8 | from[2 * k + 1]));
            rex::StoreBE32(to + 4 * k, std::bit_cast<uint32_t>(float(v)));
          }
        }
      }
      return c;
    });
    if (size == 0) {
      b_at[sound_b_processing::channel_set::kPresence + i] = 0;
      continue;
    }
    if (dest != 0) {
      if (want > n) rex::FillGuest(base, dest + 4 * n, 0, 4 * (want - n));
      if (c != 0) b_at[sound_b_processing::channel_set::kPresence + i] = 1;
    }
    last = n;
  }
  rex::StoreBE32(n_at + source_node::kFramesRead, rex::LoadBE32(n_at + source_node::kFramesRead) + last);
  rex::StoreBE32(b_at + sound_b_processing::channel_set::kChannelCount, rex::LoadBE32(n_at + source_node::kChannelCount));
  CallHook(ctx, base, rex::LoadBE32(n_at + source_node::kAfterFillHook), {context});
}

namespace {

// SndBSourceNodeDelete (r3 node, r4 flags) -> node.
void SndBSourceNodeDelete(PPCContext& ctx, uint8_t* base) { NodeDelete(ctx, base, addr::kSndBSourceNodeClass, source_node::kSize); }

}  // namespace

REX_GUEST_FUNCTION(addr::kSndBSourceNodeRender, SndBSourceNodeRender)
REX_GUEST_FUNCTION(addr::kSndBSourceNodeDelete, SndBSourceNodeDelete)

}  // namespace game::sound_b_engine
