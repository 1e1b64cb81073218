// Physical memory for the heaps' arenas, and the copy routine that picks the fastest copy for the
// memory on both sides.
#include "game/top_level/heap_addresses.h"
#include "game/top_level/heap_layout.h"
#include "guest/imports.h"
#include "memory_internal.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"

namespace game::top_level {
namespace {

using memory_detail::Arg;

constexpr uint32_t kProtectReadWrite = 0x20000004u;      // large pages, read/write, cached
constexpr uint32_t kProtectWriteCombined = 0x20000404u;  // ... write-combined
constexpr uint32_t kProtectUncached = 0x20000204u;       // ... uncached
constexpr uint32_t kCachedProtect = 4;                   // what the kernel reports for cached memory
constexpr uint32_t kArenaAlignment = 0x10000u;

uint32_t ProtectionForType(uint32_t type) {
  if (type >= 3 && type <= 6) return kProtectWriteCombined;
  if (type == 7) return kProtectUncached;
  return kProtectReadWrite;
}

// (size, type) -> 64 KB-aligned address, or 0 when the platform has no memory.
void PhysicalAlloc(PPCContext& ctx, uint8_t* base) {
  const uint32_t size = Arg(ctx, 0);
  const uint32_t protect = ProtectionForType(Arg(ctx, 1));
  ctx.r3 = uint32_t(rex::CallGuest(ctx, base, guest::kMmAllocatePhysicalMemoryEx,
                  {0, size, protect, 0, 0xFFFFFFFFu, kArenaAlignment}));
}

void PhysicalFree(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, guest::kMmFreePhysicalMemory, {0, Arg(ctx, 0)});
}

// (destination, source, count) -> destination. Both sides cached: the platform's cacheable copy;
// otherwise the run time's plain byte copy. The destination is asked only when the source is cached.
void MemCopy(PPCContext& ctx, uint8_t* base) {
  const uint32_t dest = Arg(ctx, 0), src = Arg(ctx, 1), count = Arg(ctx, 2);
  bool cached = rex::CallGuest(ctx, base, guest::kMmQueryAddressProtect, {src}) == kCachedProtect;
  if (cached) cached = rex::CallGuest(ctx, base, guest::kMmQueryAddressProtect, {dest}) == kCachedProtect;
  rex::CallGuest(ctx, base, cached ? guest::kMemcpyCacheable : guest::kMemcpy, {dest, src, count});
  ctx.r3 = dest;
}

}  // namespace

REX_GUEST_FUNCTION(addr::kPhysicalAlloc, PhysicalAlloc)
REX_GUEST_FUNCTION(addr::kPhysicalFree, PhysicalFree)
REX_GUEST_FUNCTION(addr::kMemCopy, MemCopy)

}  // namespace game::top_level
