// Shader constants and upload memory: the guest's constant regions read into host-order shadows once
// the guest has written them, and the per-frame arena every per-draw upload comes from.

#include <algorithm>
#include <bit>

#include "kv_plume/internal.h"
#include "rex/guest_access.h"
#include "rex/guest_range.h"

namespace kv_plume {

using namespace plume;

// Takes constants in two steps, because the guest fills a region only after announcing it. The
// announcement notes the address; FlushConstants copies the data at the next announcement or draw
// and raises the counters by which DrawIntoFrame knows to upload again. Upload memory comes from a
// cursor moving through the frame's chunks. ArenaReset rewinds it, so it may run only once the GPU
// has finished with those chunks.
void OnGpuBeginShaderConstantF4(bool pixel, uint32_t start, uint32_t count, uint32_t address, uint8_t* base) {
  if (!SwitchOn() || count == 0 || address == 0) return;
  // The regions recorded before this one have been written by now.
  FlushConstants(base);
  State& s = state();
  DrawPath& d = s.draw;
  if (d.pendingCount == 64) {
    ++d.droppedConstantRegions;
    return;
  }
  d.pending[d.pendingCount++] = {pixel, start, count, address};
  if (!pixel && start == 72 && !d.firstVertexBlockLogged) {
    d.firstVertexBlockLogged = true;
    Warn("plume: first vertex constant block -- start={} count={} dest={:08X}", start, count, address);
  }
}

void FlushConstants(uint8_t* base) {
  State& s = state();
  DrawPath& d = s.draw;
  for (uint32_t i = 0; i < d.pendingCount; ++i) {
    const ConstantRegion& r = d.pending[i];
    // This test must come first, since 256 - start would wrap for a larger start. A region of 10
    // registers at 250 is cut to 6.
    if (r.start > 255) continue;
    const uint32_t n = std::min(r.count, 256 - r.start);
    const uint8_t* src = rex::GuestRangePointer(base, r.address, n * 16);
    // An unreadable region leaves the shadow and its counters as they were, and it is not tried
    // again.
    if (!src) continue;
    if (!r.pixel && r.start == 72 && !d.rawDumpLogged) {
      d.rawDumpLogged = true;
      Warn("plume: raw dwords at {:08X} (vertex c72, {} regs):", r.address, n);
      for (uint32_t k = 0; k < n; ++k) {
        const uint8_t* p = src + k * 16;
        Warn("   {:08X} {:08X} {:08X} {:08X}", rex::LoadBE32(p), rex::LoadBE32(p + 4), rex::LoadBE32(p + 8),
             rex::LoadBE32(p + 12));
      }
    }
    float(*shadow)[4] = r.pixel ? d.pixelConstants : d.vertexConstants;
    for (uint32_t k = 0; k < n; ++k) {
      for (uint32_t c = 0; c < 4; ++c) shadow[r.start + k][c] = std::bit_cast<float>(rex::LoadBE32(src + k * 16 + c * 4));
    }
    d.constantsCaptured = true;
    ++d.flushCounter;
    // These counters are the shadows' versions: a change without a new count would let draws go on
    // using the old upload.
    ++(r.pixel ? d.pixelFlushes : d.vertexFlushes);
  }
  d.pendingCount = 0;
}

UploadAlloc UploadTake(uint64_t size, uint64_t alignment, uint32_t usage) {
  State& s = state();
  // The usage is not passed on because arena chunks are created for both vertex and constant data.
  if (s.sw.arena) return ArenaTake(size, alignment);
  const uint32_t flags = usage | (s.gpu.shaderFormat == 2 ? RenderBufferFlag::DEVICE_ADDRESSABLE : 0u);
  std::unique_ptr<RenderBuffer> buffer = s.gpu.device->createBuffer(RenderBufferDesc::UploadBuffer(size, flags));
  if (!buffer) return {};
  auto* host = static_cast<uint8_t*>(buffer->map());
  if (!host) return {};
  UploadAlloc alloc{buffer.get(), 0, host};
  // The frame's lists take ownership, which keeps the raw pointers in the returned allocation
  // valid until those lists are cleared.
  s.frame.lists.buffers.push_back(std::move(buffer));
  return alloc;
}

UploadAlloc ArenaTake(uint64_t size, uint64_t alignment) { return ArenaTakeInStride(size, alignment, {}); }

UploadAlloc ArenaTakeInStride(uint64_t size, uint64_t alignment, const VertexStream& stream) {
  State& s = state();
  DrawPath& d = s.draw;
  if (size == 0 || alignment == 0) return {};
  // A request too big for a standard chunk gets one of its own size, with room for alignment.
  const uint64_t chunkSize = size + alignment >= kArenaChunkSize + 1 ? size + alignment : kArenaChunkSize;
  std::vector<ArenaChunk>& chunks = s.frame.lists.arenaChunks;
  // Each turn returns, moves to the next chunk or appends one; an appended chunk is large enough,
  // so the following turn succeeds.
  for (;;) {
    if (d.arenaChunkIndex < chunks.size()) {
      ArenaChunk& chunk = chunks[d.arenaChunkIndex];
      // The mask works only for powers of two: cursor 100 with alignment 16 gives 112.
      uint64_t offset = (d.arenaCursor + alignment - 1) & ~(alignment - 1);
      if (chunk.buffer.get() == stream.buffer && stream.stride != 0 && d.arenaCursor >= stream.origin) {
        // A whole number of vertices after the stream's origin, so the stream stays bound.
        offset = stream.origin + (d.arenaCursor - stream.origin + stream.stride - 1) / stream.stride * stream.stride;
      }
      if (offset + size <= chunk.size) {
        d.arenaCursor = offset + size;
        // In the stream case above, origin 112, stride 20 and cursor 160 give offset 172, which
        // DrawIntoFrame draws as base vertex 3.
        d.arenaHighWater = std::max(d.arenaHighWater, d.arenaCursor);
        d.arenaPeak = d.arenaHighWater;
        return {chunk.buffer.get(), offset, chunk.host + offset};
      }
      ++d.arenaChunkIndex;
      // The rest of the chunk left behind stays unused until the next reset.
      d.arenaCursor = 0;
      continue;
    }
    const uint32_t flags = RenderBufferFlag::VERTEX | RenderBufferFlag::CONSTANT |
                           (s.gpu.shaderFormat == 2 ? RenderBufferFlag::DEVICE_ADDRESSABLE : 0u);
    ArenaChunk chunk;
    chunk.buffer = s.gpu.device->createBuffer(RenderBufferDesc::UploadBuffer(chunkSize, flags));
    chunk.host = chunk.buffer ? static_cast<uint8_t*>(chunk.buffer->map()) : nullptr;
    if (!chunk.host) return {};
    chunk.size = chunkSize;
    chunks.push_back(std::move(chunk));
    d.arenaChunks = uint32_t(chunks.size());
    Warn("plume: upload arena grew to {} chunks of {} KB", chunks.size(), chunkSize / 1024);
  }
}

void ArenaReset() {
  State& s = state();
  DrawPath& d = s.draw;
  d.arenaChunkIndex = 0;
  d.arenaCursor = 0;
  d.arenaHighWater = 0;
  d.cbVertex = {};
  d.cbPixel = {};
  // The cached constant buffers lie in memory about to be reused, so they are forgotten and the
  // versions set to a value that forces a fresh upload.
  d.cbVertexVersion = d.cbPixelVersion = 0xFFFFFFFFu;
  d.arenaChunks = uint32_t(s.frame.lists.arenaChunks.size());
}

}  // namespace kv_plume
