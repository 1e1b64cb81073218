#pragma once
// Small helpers the base services' translated bodies share: argument words, calls of the notifier,
// the locks and the region-buffer slots through the dispatcher, and 8-byte rounding.

#include <cstdint>

#include "game/audio_b_base/addresses.h"
#include "game/audio_b_base/layouts.h"
#include "game/audio_b_base/ring_direct.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"
#include "rex/ppc_context.h"

namespace game::audio_b_base::internal {

inline int32_t S(uint64_t r) { return int32_t(uint32_t(r)); }
inline uint64_t Signed(int32_t v) { return uint64_t(int64_t(v)); }
inline uint32_t AlignUp(uint32_t a, uint32_t n) { return (a + n - 1) / n * n; }
inline uint32_t AlignUp8(uint32_t a) { return (a + 7) & ~7u; }

using ring_direct::LockEnter;
using ring_direct::LockLeave;
inline void SetRegion(uint8_t* base, uint32_t out, uint32_t start, uint32_t length) {
  rex::Store32(base, out + region::kStart, start);
  rex::Store32(base, out + region::kLength, length);
}
// The first steps of building a region buffer in a work area: an arena over the area (in the caller's
// guest frame), the object taken from it (8-aligned, cleared, its table and identification text set)
// and, when `locked`, a 72-byte lock area and the object's lock (word +8). Answers the object, or 0
// after reporting `lock_failed`.
inline uint32_t BeginBuild(PPCContext& ctx, uint8_t* base, uint32_t area, uint32_t size, uint32_t arena,
                           uint32_t object_size, uint32_t table, uint32_t text, bool locked, uint32_t lock_failed) {
  rex::CallGuest(ctx, base, addr::kSndBArenaInit, {area, size, arena});
  const uint32_t object = uint32_t(rex::CallGuest(ctx, base, addr::kSndBArenaTake, {arena, object_size, 8}));
  rex::FillGuest(base, object, 0, object_size);
  rex::Store32(base, object, table);
  rex::Store32(base, object + 4, text);
  if (!locked) return object;
  const uint32_t lock_area = uint32_t(rex::CallGuest(ctx, base, addr::kSndBArenaTake, {arena, region::kLockArea, 1}));
  const uint32_t lock = uint32_t(rex::CallGuest(ctx, base, addr::kSndBLockCreate, {lock_area, region::kLockArea}));
  if (lock == 0) {
    rex::CallGuest(ctx, base, addr::kSndBNotify0, {0, lock_failed});
    return 0;
  }
  rex::Store32(base, object + 8, lock);
  return object;
}
// Calls slot `slot` of a region buffer's table.
inline uint32_t Slot(PPCContext& ctx, uint8_t* base, uint32_t object, uint32_t slot,
                     std::initializer_list<uint64_t> args) {
  return uint32_t(rex::CallVirtual(ctx, base, object, slot, args));
}

// The buffer calls' direct way to a ring: when `buffer` is an unlocked ring whose table names the
// ring's operation for the call and the dispatcher still leads the ring's addresses to the ring's own
// functions (no hook or fake stands there), the operation runs as the call through the table would
// run it (the same words changed, the same mirror copies), without the dispatch and the region
// records on the caller's stack, r3 left as that call leaves it; answers true. Otherwise nothing
// happens and the answer is false.
// The acquire and the commit read the buffer call's registers themselves (r3 the buffer), so that
// the call is left with nothing to keep.
// Acquire of everything on `side` into the region at r4.
bool RingAcquireDirect(PPCContext& ctx, uint8_t* base, uint32_t side);
// The first r5 bytes of the region at r4 submitted to side `to`, the rest given back to side `from`.
bool RingCommitDirect(PPCContext& ctx, uint8_t* base, uint32_t to, uint32_t from);
// The amount of `side` in r3.
bool RingAmountDirect(PPCContext& ctx, uint8_t* base, uint32_t buffer, uint32_t side);

// Builds an allocator-owned region buffer: one block of work size + 8 (allocator in its first word),
// the object built at block + 8 by `build` (config, area, size) and given `owned_table`. Out of memory
// is reported with `no_memory` and code -3; a failed build returns the block.
uint32_t CreateOwned(PPCContext& ctx, uint8_t* base, uint32_t config, uint32_t allocator, uint32_t mode,
                     uint32_t work_size, uint32_t text, uint32_t build, uint32_t owned_table, uint32_t no_memory);

}  // namespace game::audio_b_base::internal
