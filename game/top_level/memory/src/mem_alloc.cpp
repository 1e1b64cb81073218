// The allocation entry pair of the platform libraries inside the image: the allocation attribute
// word chooses the heap index and the alignment, and the block can come back zero-filled.
#include "game/top_level/heap_addresses.h"
#include "game/top_level/heap_layout.h"
#include "memory_internal.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace game::top_level {
namespace {

using memory_detail::Arg;

constexpr uint32_t kPhysicalBit = 0x80000000u;
constexpr uint32_t kZeroFillBit = 0x40000000u;

// Heap index of a request: bulk heap 6 unless a physical request asks for a protection class other
// than 2 with an alignment code other than 1.
uint32_t HeapIndexFor(uint32_t attributes) {
  if (!(attributes & kPhysicalBit)) return 6;
  const uint32_t protection = (attributes >> 28) & 3, code = (attributes >> 24) & 15;
  if (protection == 2 || code == 1) return 6;
  if (code == 0 || code == 11 || code == 12) return 2;
  if (code >= 2 && code <= 5) return protection == 1 ? 4 : 0;
  return 0;
}

// (code, physical) -> alignment in bytes; 0 for a non-physical request or a code above 15.
void MemAlignmentFromCode(PPCContext& ctx, uint8_t*) {
  static constexpr uint32_t kAlignments[16] = {4096, 0,    32,   32,   32,   32,   64,    128,
                                               256,  512,  1024, 2048, 4096, 8192, 16384, 32768};
  const uint32_t code = Arg(ctx, 0), physical = Arg(ctx, 1);
  ctx.r3 = physical && code < 16 ? kAlignments[code] : 0;
}

// (size, attributes) -> block or 0. The zero fill covers the requested size and runs after the
// heap lock has been released.
void MemAlloc(PPCContext& ctx, uint8_t* base) {
  const uint32_t size = Arg(ctx, 0), attributes = Arg(ctx, 1);
  const uint32_t index = HeapIndexFor(attributes);
  const uint32_t alignment =
      rex::CallGuest(ctx, base, addr::kMemAlignmentFromCode, {(attributes >> 24) & 15, attributes >> 31});
  const uint32_t tag = rex::CallGuest(ctx, base, addr::kMemDefaultAllocParam);
  const uint32_t block = rex::CallGuest(ctx, base, addr::kHeapAlloc, {index, size, tag, alignment});
  if (block && (attributes & kZeroFillBit)) rex::FillGuest(base, block, 0, size);
  ctx.r3 = block;
}

// (block): frees through the heap that owns the block; null and foreign pointers are ignored.
void MemFree(PPCContext& ctx, uint8_t* base) {
  const uint32_t block = Arg(ctx, 0);
  const uint32_t index = rex::CallGuest(ctx, base, addr::kHeapIndexOf, {block});
  if (index != kHeapIndexNone) rex::CallGuest(ctx, base, addr::kHeapFree, {index, block});
}

void MemDefaultAllocParam(PPCContext& ctx, uint8_t* base) { ctx.r3 = rex::Load32(base, addr::kMemAllocTagWord); }

}  // namespace

REX_GUEST_FUNCTION(addr::kMemAlignmentFromCode, MemAlignmentFromCode)
REX_GUEST_FUNCTION(addr::kMemAlloc, MemAlloc)
REX_GUEST_FUNCTION(addr::kMemFree, MemFree)
REX_GUEST_FUNCTION(addr::kMemDefaultAllocParam, MemDefaultAllocParam)

}  // namespace game::top_level
