/*
 * Serves the guest's operator new and delete, the process heap calls and the host's own guest
 * allocations from one heap whose bookkeeping lives on the host side. The heap cuts blocks off the
 * front of large arenas and keeps freed blocks in lists by rounded size, which later requests of
 * that size empty first. The entry points read registers and pass on to the heap kept with the
 * kernel state. GuestNew and GuestDelete instead call the operators at their guest addresses, so a
 * block from one must go back through the other, whichever allocator stands there.
 */
#include "guest/allocation.h"

#include "game/top_level/addresses.h"

#include <map>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "guest/exceptions.h"
#include "guest/imports.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"
#include "rex/kernel.h"
#include "rex/logging.h"

namespace guest {
namespace {

constexpr uint32_t kArenaSize = 0x100000u;
constexpr uint32_t kGranule = 16;
// Checked before rounding, which also keeps the sum from wrapping: 0xFFFFFFF8 + 15 would round to
// 0.
constexpr uint32_t kLargestBlock = 0x10000000u;

struct DefaultHeap {
  explicit DefaultHeap(rex::system::KernelState* ks) : kernel(ks) {}
  rex::system::KernelState* kernel;
  std::mutex mutex;
  uint32_t arena_next = 0, arena_end = 0;
  std::unordered_map<uint32_t, uint32_t> live;               // block -> rounded size
  std::map<uint32_t, std::vector<uint32_t>> free_by_size;    // rounded size -> blocks

  uint32_t Allocate(uint32_t size) {
    if (size > kLargestBlock) return 0;
    // A size of 20 becomes 32; size 0 still gets a 16-byte block of its own.
    const uint32_t rounded = size == 0 ? kGranule : (size + kGranule - 1) & ~(kGranule - 1);
    std::lock_guard lock(mutex);
    uint32_t block = 0;
    // Only a block of exactly the same rounded size is reused, with its old contents; blocks are
    // neither split nor merged.
    if (auto it = free_by_size.find(rounded); it != free_by_size.end() && !it->second.empty()) {
      block = it->second.back();
      it->second.pop_back();
    } else {
      if (arena_end - arena_next < rounded) {
        // A request of 0x180010 bytes opens an arena of 0x190000. What was left of the previous
        // arena is not used again.
        const uint32_t arena = std::max(kArenaSize, (rounded + 0xFFFFu) & ~0xFFFFu);
        rex::memory::BaseHeap* heap = kernel->memory()->LookupHeap(0x40000000u);
        uint32_t address = 0;
        if (!heap || !heap->Alloc(arena, 0x10000, rex::memory::kAllocationReserve | rex::memory::kAllocationCommit,
                                  rex::memory::kProtectRead | rex::memory::kProtectWrite, false, &address)) {
          return 0;
        }
        arena_next = address;
        arena_end = address + arena;
      }
      block = arena_next;
      arena_next += rounded;
    }
    live[block] = rounded;
    return block;
  }

  void Free(uint32_t block) {
    std::lock_guard lock(mutex);
    auto it = live.find(block);
    // A second free of the same block ends here too, so no block enters a free list twice.
    if (it == live.end()) {
      rex::LogError("core", "free of {:08X}, which the run-time heap did not hand out", block);
      return;
    }
    free_by_size[it->second].push_back(block);
    live.erase(it);
  }
};

DefaultHeap& Heap() { return rex::system::kernel_state()->Extension<DefaultHeap>(); }

// The game's own operators, over the default heap until the top level's allocator stands at their
// addresses.
void OperatorNew(PPCContext& ctx, uint8_t* base) {
  const uint32_t block = DefaultHeapAllocate(uint32_t(ctx.r3));
  if (!block) ThrowAllocationFailure(ctx, base);
  ctx.r3 = block;
}
void OperatorNewNoThrow(PPCContext& ctx, uint8_t*) { ctx.r3 = DefaultHeapAllocate(uint32_t(ctx.r3)); }
void OperatorDelete(PPCContext& ctx, uint8_t*) {
  // Deleting null does nothing; the heap would log it as an unknown block.
  if (uint32_t(ctx.r3)) DefaultHeapFree(uint32_t(ctx.r3));
}

// ---- the process heap: one heap with a fixed handle over the default heap ----
constexpr uint32_t kProcessHeapHandle = 0x00DE0001u;
constexpr uint32_t kHeapZeroMemory = 8;

void ProcessHeapGet(PPCContext& ctx, uint8_t*) { ctx.r3 = kProcessHeapHandle; }

// (heap, flags, size) -> block or 0
void ProcessHeapAllocate(PPCContext& ctx, uint8_t* base) {
  const uint32_t flags = uint32_t(ctx.r4), size = uint32_t(ctx.r5);
  if (uint32_t(ctx.r3) != kProcessHeapHandle) {
    ctx.r3 = 0;
    return;
  }
  const uint32_t block = Heap().Allocate(size);
  // Clears the requested size, not the rounded one. A recycled block still holds old data, so the
  // flag matters.
  if (block && (flags & kHeapZeroMemory)) rex::FillGuest(base, block, 0, size);
  ctx.r3 = block;
}

// (heap, flags, block) -> 1 freed, 0 a block this heap did not hand out
void ProcessHeapFree(PPCContext& ctx, uint8_t*) {
  const uint32_t block = uint32_t(ctx.r5);
  DefaultHeap& h = Heap();
  bool known = false;
  if (uint32_t(ctx.r3) == kProcessHeapHandle) {
    // The lock ends with this scope because Free takes the same mutex, which is not recursive.
    // Asking first lets an unknown block return 0 without the heap's error log.
    std::lock_guard lock(h.mutex);
    known = h.live.contains(block);
  }
  if (known) h.Free(block);
  ctx.r3 = known ? 1 : 0;
}

}  // namespace

uint32_t DefaultHeapAllocate(uint32_t size) { return Heap().Allocate(size); }
void DefaultHeapFree(uint32_t block) { Heap().Free(block); }
uint32_t DefaultHeapLiveBlocks() {
  DefaultHeap& h = Heap();
  std::lock_guard lock(h.mutex);
  return uint32_t(h.live.size());
}

uint32_t GuestNew(PPCContext& ctx, uint8_t* base, uint32_t size) {
  PPCContext c = ctx;  // the caller's registers stay as they are
  const uint32_t block = uint32_t(rex::CallGuest(c, base, game::top_level::addr::kOperatorNew, {size}));
  if (!block) ThrowAllocationFailure(ctx, base);  // a replaced OperatorNew must not hand out 0
  return block;
}

void GuestDelete(PPCContext& ctx, uint8_t* base, uint32_t block) {
  if (!block) return;
  PPCContext c = ctx;
  rex::CallGuest(c, base, game::top_level::addr::kOperatorDelete, {block});
}

}  // namespace guest

REX_GUEST_STANDIN(game::top_level::addr::kOperatorNew, guest::OperatorNew)
REX_GUEST_STANDIN(game::top_level::addr::kOperatorNewNoThrow, guest::OperatorNewNoThrow)
REX_GUEST_STANDIN(game::top_level::addr::kOperatorDelete, guest::OperatorDelete)
REX_GUEST_STANDIN(guest::kProcessHeapGet, guest::ProcessHeapGet)
REX_GUEST_STANDIN(guest::kProcessHeapAllocate, guest::ProcessHeapAllocate)
REX_GUEST_STANDIN(guest::kProcessHeapFree, guest::ProcessHeapFree)
