// Direct3D 9 resources of this platform: surfaces, textures, vertex and index buffers, vertex
// declarations and the device's other objects are reference-counted headers whose data lies in
// physical memory. A lock hands out the data's address, which stays the same for the resource's life,
// so the game may keep writing there after the unlock.

#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "d3d9_internal.h"
#include "guest/d3d9.h"
#include "guest/imports.h"
#include "guest/kernel.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"
#include "rex/guest_range.h"
#include "rex/kernel.h"

namespace guest {

namespace d3d9 {
namespace {

// Small blocks are cut from chunks of physical memory in power-of-two sizes and reused after a free;
// larger ones are physical allocations of their own.
constexpr uint32_t kChunkBytes = 0x100000;
constexpr uint32_t kSmallestBlock = 64;
constexpr uint32_t kLargestBlock = 0x8000;
constexpr uint32_t kProtect = kPageReadWrite | kMemLargePages;

struct Objects {
  explicit Objects(rex::system::KernelState*) {}
  std::mutex mutex;
  uint32_t chunk_next = 0, chunk_end = 0;
  std::unordered_map<uint32_t, std::vector<uint32_t>> free_blocks;  // by block size
  std::unordered_map<uint32_t, uint32_t> blocks;                    // handed-out block -> its size
  std::unordered_set<uint32_t> resources;                           // headers made here, alive
};
Objects& State() { return rex::system::kernel_state()->Extension<Objects>(); }

uint32_t AllocateBlock(uint8_t* base, uint32_t bytes) {
  if (bytes > kLargestBlock) {
    const uint32_t at = AllocatePhysicalMemory(bytes, kProtect);
    if (at) rex::FillGuest(base, at, 0, bytes);
    return at;
  }
  uint32_t size = kSmallestBlock;
  while (size < bytes) size <<= 1;
  Objects& s = State();
  std::lock_guard lock(s.mutex);
  uint32_t at = 0;
  if (auto& list = s.free_blocks[size]; !list.empty()) {
    at = list.back();
    list.pop_back();
  } else {
    if (s.chunk_end - s.chunk_next < size) {
      const uint32_t chunk = AllocatePhysicalMemory(kChunkBytes, kProtect);
      if (chunk == 0) return 0;
      s.chunk_next = chunk;
      s.chunk_end = chunk + kChunkBytes;
    }
    at = s.chunk_next;
    s.chunk_next += size;
  }
  s.blocks[at] = size;
  rex::FillGuest(base, at, 0, size);
  return at;
}

void FreeBlock(uint32_t at) {
  Objects& s = State();
  {
    std::lock_guard lock(s.mutex);
    if (auto it = s.blocks.find(at); it != s.blocks.end()) {
      s.free_blocks[it->second].push_back(at);
      s.blocks.erase(it);
      return;
    }
  }
  FreePhysicalMemory(at);
}

}  // namespace

uint32_t AllocateDeviceMemory(uint8_t* base, uint32_t bytes) { return AllocateBlock(base, bytes); }
void FreeDeviceMemory(uint32_t block) {
  if (block != 0) FreeBlock(block);
}

uint32_t NewResource(uint8_t* base, uint32_t kind, uint32_t data_bytes, uint32_t header_bytes, bool page_aligned) {
  const uint32_t header = AllocateBlock(base, header_bytes);
  if (header == 0) return 0;
  uint32_t data = 0;
  if (data_bytes != 0) {
    if (page_aligned) {
      constexpr uint32_t kPage = 4096;
      data = AllocatePhysicalMemory((data_bytes + kPage - 1) & ~(kPage - 1), kProtect);
      if (data) rex::FillGuest(base, data, 0, data_bytes);
    } else {
      data = AllocateBlock(base, data_bytes);
    }
    if (data == 0) {
      FreeBlock(header);
      return 0;
    }
  }
  rex::Store32(base, header + kD3DResourceKindOffset, kind);
  rex::Store32(base, header + kD3DResourceRefCountOffset, 1);
  rex::Store32(base, header + kD3DResourceDataOffset, data);
  rex::Store32(base, header + kD3DResourceDataSizeOffset, data_bytes);
  Objects& s = State();
  std::lock_guard lock(s.mutex);
  s.resources.insert(header);
  return header;
}

uint8_t* Header(uint8_t* base, uint32_t resource, uint32_t kind_a, uint32_t kind_b) {
  // A texture's header is longer than the others: all of it must be there before its words are used.
  const bool texture = kind_a == kD3DKindTexture || kind_b == kD3DKindTexture;
  const uint32_t size = texture ? kD3DTextureHeaderSize : kD3DResourceHeaderSize;
  uint8_t* h = resource ? rex::GuestRangeWritablePointer(base, resource, size) : nullptr;
  if (!h) return nullptr;
  const uint32_t kind = rex::LoadBE32(h + kD3DResourceKindOffset) & kD3DResourceKindMask;
  return kind == kind_a || (kind_b != 0 && kind == kind_b) ? h : nullptr;
}

// A header the game built itself (over memory of its own) loses the reference but is never freed.
uint32_t ReleaseResource(uint8_t* base, uint32_t resource) {
  if (resource == 0 || !rex::GuestRangeWritablePointer(base, resource, kD3DResourceHeaderSize)) return 0;
  const uint32_t count = rex::Load32(base, resource + kD3DResourceRefCountOffset);
  if (count == 0) return 0;
  rex::Store32(base, resource + kD3DResourceRefCountOffset, count - 1);
  if (count > 1) return count - 1;
  Objects& s = State();
  {
    std::lock_guard lock(s.mutex);
    if (s.resources.erase(resource) == 0) return 0;
  }
  if (const uint32_t data = rex::Load32(base, resource + kD3DResourceDataOffset)) FreeBlock(data);
  FreeBlock(resource);
  return 0;
}

}  // namespace d3d9

namespace {

using d3d9::NewResource;

using d3d9::Arg;

using d3d9::Header;

// The largest resource this platform makes: its whole physical memory.
constexpr uint64_t kMaxResourceBytes = 512ull << 20;

// Bytes of `levels` mip levels (0: the whole chain) of w x h x depth; 0 when too large.
uint64_t ImageBytes(uint32_t w, uint32_t h, uint32_t depth, uint32_t levels, uint32_t format, uint32_t* pitch,
                    uint32_t* level_count) {
  const d3d9::TexelSize t = d3d9::TexelSizeOf(format);
  uint32_t chain = 1;
  while ((std::max(w, h) >> chain) != 0) ++chain;
  const uint32_t n = levels == 0 ? chain : std::min(levels, chain);
  uint64_t total = 0;
  for (uint32_t l = 0; l < n; ++l) {
    const uint64_t lw = std::max(1u, w >> l), lh = std::max(1u, h >> l);
    const uint64_t row = (lw + t.block - 1) / t.block * t.bytes;
    if (l == 0) *pitch = uint32_t(row);
    total += row * ((lh + t.block - 1) / t.block) * std::max(1u, depth);
  }
  *level_count = n;
  return total <= kMaxResourceBytes ? total : 0;
}

// (width, height, format, multisample type, surface parameters) -> surface or 0.
void D3DDevice_CreateSurface(PPCContext& ctx, uint8_t* base) {
  const uint32_t width = Arg(ctx, 0), height = Arg(ctx, 1), format = Arg(ctx, 2);
  uint32_t pitch = 0, levels = 0;
  const uint64_t bytes = width && height ? ImageBytes(width, height, 1, 1, format, &pitch, &levels) : 0;
  const uint32_t s = bytes ? NewResource(base, kD3DKindSurface, uint32_t(bytes)) : 0;
  if (s) {
    rex::Store32(base, s + kD3DResourceWidthOffset, width);
    rex::Store32(base, s + kD3DResourceHeightOffset, height);
    rex::Store32(base, s + kD3DResourceFormatOffset, format);
    rex::Store32(base, s + kD3DResourceLevelsOffset, 1);
    rex::Store32(base, s + kD3DResourcePoolOffset, Arg(ctx, 3));
    rex::Store32(base, s + kD3DResourcePitchOffset, pitch);
  }
  ctx.r3 = s;
}

uint32_t CreateBuffer(uint8_t* base, uint32_t kind, uint32_t length, uint32_t usage, uint32_t format, uint32_t pool) {
  const uint32_t b = length ? NewResource(base, kind, length) : 0;
  if (b) {
    rex::Store32(base, b + kD3DResourceWidthOffset, length);
    rex::Store32(base, b + kD3DResourceUsageOffset, usage);
    rex::Store32(base, b + kD3DResourceFormatOffset, format);
    rex::Store32(base, b + kD3DResourcePoolOffset, pool);
  }
  return b;
}

// (length, usage, pool) -> vertex buffer or 0.
void CreateVertexBuffer(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = CreateBuffer(base, kD3DKindVertexBuffer, Arg(ctx, 0), Arg(ctx, 1), 0, Arg(ctx, 2));
}
// (length, usage, format, pool) -> index buffer or 0.
void CreateIndexBuffer(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = CreateBuffer(base, kD3DKindIndexBuffer, Arg(ctx, 0), Arg(ctx, 1), Arg(ctx, 2), Arg(ctx, 3));
}

// (buffer, offset, size, flags) -> the address of the locked range, 0 for a range outside the buffer.
// Offset 0 and size 0 lock the whole buffer.
template <uint32_t Kind>
void LockBuffer(PPCContext& ctx, uint8_t* base) {
  const uint32_t offset = Arg(ctx, 1), size = Arg(ctx, 2);
  uint8_t* h = Header(base, Arg(ctx, 0), Kind);
  const uint32_t length = h ? rex::LoadBE32(h + kD3DResourceWidthOffset) : 0;
  if (!h || uint64_t(offset) + size > length) {
    ctx.r3 = 0;
    return;
  }
  rex::StoreBE32(h + kD3DResourceLockCountOffset, rex::LoadBE32(h + kD3DResourceLockCountOffset) + 1);
  ctx.r3 = rex::LoadBE32(h + kD3DResourceDataOffset) + offset;
}

template <uint32_t Kind>
void UnlockBuffer(PPCContext& ctx, uint8_t* base) {
  uint8_t* h = Header(base, Arg(ctx, 0), Kind);
  if (!h) return;
  const uint32_t locks = rex::LoadBE32(h + kD3DResourceLockCountOffset);
  if (locks != 0) rex::StoreBE32(h + kD3DResourceLockCountOffset, locks - 1);
}

// (element list) -> declaration or 0. The list is copied up to and with its end marker; a list
// without one among the first kMaxVertexElements elements, or one not in readable memory, makes none.
void CreateVertexDeclaration(PPCContext& ctx, uint8_t* base) {
  const uint32_t list = Arg(ctx, 0);
  uint32_t count = 0;
  bool ended = false;
  while (list != 0 && count < kMaxVertexElements) {
    const uint8_t* e = rex::GuestRangePointer(base, list + count * kVertexElementSize, kVertexElementSize);
    if (!e) break;
    ++count;
    if (rex::LoadBE16(e + kVertexElementStream) == kVertexElementEndStream &&
        rex::LoadBE32(e + kVertexElementType) == kVertexElementEndType) {
      ended = true;
      break;
    }
  }
  const uint32_t bytes = count * kVertexElementSize;
  const uint32_t d = ended ? NewResource(base, kD3DKindVertexDeclaration, bytes) : 0;
  if (d) {
    rex::CopyToGuest(base, rex::Load32(base, d + kD3DResourceDataOffset), rex::HostPtr(base, list), bytes);
    rex::Store32(base, d + kD3DResourceHeightOffset, count - 1);
  }
  ctx.r3 = d;
}

// (resource) -> references left.
void D3DResource_Release(PPCContext& ctx, uint8_t* base) { ctx.r3 = d3d9::ReleaseResource(base, Arg(ctx, 0)); }

// (size, 0) -> a block of physical memory or 0.
void PlatformAllocate(PPCContext& ctx, uint8_t* base) {
  const uint32_t size = Arg(ctx, 0);
  ctx.r3 = size ? d3d9::AllocateDeviceMemory(base, size) : 0;
}

// (device, kind, count) -> an object of the device or 0; its kind and count are kept in the header.
void CreatePlatformObject(PPCContext& ctx, uint8_t* base) {
  const uint32_t o = NewResource(base, kD3DKindPlatformObject, 0);
  if (o) {
    rex::Store32(base, o + kD3DResourceWidthOffset, Arg(ctx, 1));
    rex::Store32(base, o + kD3DResourceHeightOffset, Arg(ctx, 2));
  }
  ctx.r3 = o;
}

}  // namespace

REX_GUEST_STANDIN(kD3DDevice_CreateSurface, D3DDevice_CreateSurface)
REX_GUEST_STANDIN(kD3DResourceAllocA, CreateVertexBuffer)
REX_GUEST_STANDIN(kD3DResourceClearA, LockBuffer<kD3DKindVertexBuffer>)
REX_GUEST_STANDIN(kD3DResourceUnlockA, UnlockBuffer<kD3DKindVertexBuffer>)
REX_GUEST_STANDIN(kD3DResourceAllocB, CreateIndexBuffer)
REX_GUEST_STANDIN(kD3DResourceClearB, LockBuffer<kD3DKindIndexBuffer>)
REX_GUEST_STANDIN(kD3DResourceUnlockB, UnlockBuffer<kD3DKindIndexBuffer>)
REX_GUEST_STANDIN(kCreateVertexDeclaration, CreateVertexDeclaration)
REX_GUEST_STANDIN(kD3DResource_Release, D3DResource_Release)
REX_GUEST_STANDIN(kD3DPlatformAllocate, PlatformAllocate)
REX_GUEST_STANDIN(kD3DCreatePlatformObject, CreatePlatformObject)

}  // namespace guest
