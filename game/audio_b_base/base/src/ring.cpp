// Audio library B's ring buffer (a byte ring with a mirror area behind it, so every region it hands
// out is contiguous) and the region view, which forwards to an inner buffer by kind. The operations
// on the ring's record are ring_direct.h's, which the voice's decoders and source node run in place.
#include "base_internal.h"
#include "game/audio_b_base/ring_direct.h"
#include "game/sound_b_engine/addresses.h"

namespace game::audio_b_base {
namespace {

using namespace internal;


// Adds up the bytes one block must hold for a ring: 68 fixed bytes, the lock area if there is one,
// the ring, its mirror, and one whole alignment as slack for placing the byte area. An unlocked
// ring of 4096 with a mirror of 512 and an alignment of 128 needs 68 + 0 + 4096 + 512 + 128 = 4804
// bytes.
uint32_t RingWorkSize(uint8_t* base, uint32_t config) {
  // Only the exact value 1 means locked. SndBRingBuild makes the same test, and the two must agree
  // or the block would not match what is built in it.
  const uint32_t locked = rex::Load32(base, config + ring::kConfigLocked) == 1 ? region::kLockArea : 0;
  return 68 + locked + rex::Load32(base, config + ring::kConfigRing) + rex::Load32(base, config + ring::kConfigMirror) +
         rex::Load32(base, config + ring::kConfigAlignment);
}
void SndBRingWorkSize(PPCContext& ctx, uint8_t* base) { ctx.r3 = RingWorkSize(base, rex::Low32(ctx.r3)); }

// Builds a ring inside memory the caller supplies: r3 is the configuration, r4 the area, r5 its
// size. The record and the ring's bytes both come out of this one area, so the ring lives only as
// long as the area does. Returns the record's address, or 0 when BeginBuild gives none.
void SndBRingBuild(PPCContext& ctx, uint8_t* base) {
  const uint32_t config = rex::Low32(ctx.r3), area = rex::Low32(ctx.r4), size = rex::Low32(ctx.r5);
  rex::GuestStackFrame frame(ctx, base, 12);
  const uint32_t arena = frame.Local();
  const uint32_t ring = BeginBuild(ctx, base, area, size, arena, ring::kSize, addr::kRingTable, addr::text::kRingId,
                                   rex::Load32(base, config + ring::kConfigLocked) == 1, addr::text::kMsgRingLockFailed);
  if (ring == 0) {
    ctx.r3 = 0;
    return;
  }
  rex::Store32(base, ring + ring::kLabel, rex::Load32(base, config + ring::kConfigLabel));
  const uint32_t ring_size = rex::Load32(base, config + ring::kConfigRing), mirror = rex::Load32(base, config + ring::kConfigMirror);
  // Ring and mirror are taken as a single block, so the mirror starts right behind the last ring
  // byte. Two separate takes could leave a gap, and a region running over the ring's end would no
  // longer be contiguous.
  const uint32_t bytes = uint32_t(rex::CallGuest(
      ctx, base, addr::kSndBArenaTake, {arena, ring_size + mirror, rex::Load32(base, config + ring::kConfigAlignment)}));
  rex::Store32(base, ring + ring::kArea, bytes);
  rex::Store32(base, ring + ring::kRing, ring_size);
  rex::Store32(base, ring + ring::kMirror, mirror);
  // The reset comes after the sizes are stored because it sets the free amount from the ring's
  // size. It goes through the record's own table, so the operation belonging to that table runs.
  Slot(ctx, base, ring, region::kSlotReset, {});
  rex::CallGuest(ctx, base, sound_b_engine::addr::kSndNoOp, {arena});
  ctx.r3 = ring;
}

// Measures the configuration first, then leaves allocation and building to CreateOwned, which gets
// the address of SndBRingBuild and the table for an owned ring. The result in r3 is whatever
// CreateOwned answers.
void SndBRingCreate(PPCContext& ctx, uint8_t* base) {
  const uint32_t config = rex::Low32(ctx.r3), allocator = rex::Low32(ctx.r4), mode = rex::Low32(ctx.r5);
  ctx.r3 = CreateOwned(ctx, base, config, allocator, mode, RingWorkSize(base, config), addr::text::kRingId,
                       addr::kSndBRingBuild, addr::kOwnedRingTable, addr::text::kMsgRingNoMemory);
}

// Lays a ring configuration on the stack and runs `fn` on it.
template <typename Fn>
void WithConfig(PPCContext& ctx, uint8_t* base, uint32_t locked, uint32_t ring, uint32_t mirror, uint32_t alignment,
                uint32_t label, Fn fn) {
  // The configuration lives in this frame and is gone when the function returns, so `fn` must
  // finish with it and not keep its address. A result that `fn` leaves in ctx.r3 is passed on to
  // the caller.
  rex::GuestStackFrame frame(ctx, base, ring::kConfigSize);
  const uint32_t config = frame.Local();
  rex::Store32(base, config + ring::kConfigLocked, locked);
  rex::Store32(base, config + ring::kConfigRing, ring);
  rex::Store32(base, config + ring::kConfigMirror, mirror);
  rex::Store32(base, config + ring::kConfigAlignment, alignment);
  rex::Store32(base, config + ring::kConfigLabel, label);
  fn(config);
}

// Creates an unlocked ring in mode 1 from plain arguments: r3 allocator, r4 ring size, r5 mirror
// size, r6 alignment. SndBRingHeapSize measures with the same two choices, so change them
// together.
void SndBRingNew(PPCContext& ctx, uint8_t* base) {
  const uint32_t allocator = rex::Low32(ctx.r3);
  WithConfig(ctx, base, 0, rex::Low32(ctx.r4), rex::Low32(ctx.r5), rex::Low32(ctx.r6), addr::text::kRingLabel, [&](uint32_t config) {
    rex::CallGuest(ctx, base, addr::kSndBRingCreate, {config, allocator, 1});
  });
}
// Answers how much heap a ring with these sizes takes: the work size plus a fixed allowance. Of
// the options only the locked word is read here, and the label is passed as 0 because the size
// does not depend on it.
void SndBRingHeapSizeEx(PPCContext& ctx, uint8_t* base) {
  const uint32_t options = rex::Low32(ctx.r6);
  WithConfig(ctx, base, rex::Load32(base, options + region::kOptLocked), rex::Low32(ctx.r3), rex::Low32(ctx.r4), rex::Low32(ctx.r5), 0,
             [&](uint32_t config) { ctx.r3 = RingWorkSize(base, config) + region::kHeapAllowance; });
}
// The short form of SndBRingHeapSizeEx: it fills in default options (unlocked, mode 1) on the
// stack and calls the long form by address. The arguments are copied first, since the call sets
// the registers anew.
void SndBRingHeapSize(PPCContext& ctx, uint8_t* base) {
  const uint64_t ring = ctx.r3, mirror = ctx.r4, alignment = ctx.r5;
  rex::GuestStackFrame frame(ctx, base, 8);
  const uint32_t options = frame.Local();
  rex::Store32(base, options + region::kOptLocked, 0);
  rex::Store32(base, options + region::kOptMode, 1);
  rex::CallGuest(ctx, base, addr::kSndBRingHeapSizeEx, {ring, mirror, alignment, options});
}

using ring_direct::Held;
using ring_direct::Ring;

// Empties the ring. Side 0 starts with the whole ring available and side 1 with nothing, so a ring
// of 4096 bytes reports 4096 for side 0 and 0 for side 1.
void SndBRingReset(PPCContext& ctx, uint8_t* base) {
  Ring ring(ctx, base, rex::Low32(ctx.r3));
  // Stays in scope to the end of the function, so the two amounts and the six position fields
  // change as one step under it.
  Held held(ring);
  ring.Amount(1).Store(0);
  ring.Amount(0).Store(ring.size());
  // The acquired marks are cleared along with the positions, so the ring keeps no account of
  // regions handed out before the reset. Callers should not submit or give back such a region
  // afterwards.
  for (uint32_t f : {ring::kWritePos, ring::kReadPos, ring::kAcquiredWrite, ring::kFreed, ring::kAcquiredRead, ring::kWritten}) ring.Set(f, 0);
}

void SndBRingAmount(PPCContext& ctx, uint8_t* base) {
  Ring ring(ctx, base, rex::Low32(ctx.r3));
  const uint32_t side = rex::Low32(ctx.r4);
  // A single load of one amount, made without a Held. It is a snapshot that the other side may
  // change right after. A side above 1 reads as 0 and does not index past the two amounts.
  ctx.r3 = side <= 1 ? ring.Amount(side).Load() : 0;
}

void SndBRingAcquire(PPCContext& ctx, uint8_t* base) {
  const uint32_t side = rex::Low32(ctx.r4), wanted = rex::Low32(ctx.r5), out = rex::Low32(ctx.r6);
  // An unknown side still writes the output record, as start 0 and length 0, so the caller sees an
  // empty region and not whatever the record held before.
  if (side > 1) {
    SetRegion(base, out, 0, 0);
    return;
  }
  Ring(ctx, base, rex::Low32(ctx.r3)).Acquire(side, wanted, out);
}

// Reads the region of a submit or give back: false for an empty one and for a side other than 0 and
// 1 (whose region record is then cleared).
bool SideRegion(uint8_t* base, uint32_t side, uint32_t region, uint32_t* start, uint32_t* length) {
  *start = rex::Load32(base, region + region::kStart);
  *length = rex::Load32(base, region + region::kLength);
  // The order of the two tests shows in the record: with side 5, a region of length 0 is left as
  // it was, while a region with a start and a length is cleared below.
  if (*start == 0 || *length == 0) return false;
  if (side > 1) {
    SetRegion(base, region, 0, 0);
    return false;
  }
  return true;
}

// Takes the side in r4 and the region's address in r5. Nothing is reported back when the region is
// refused, and the ring's record is only reached once the region has passed SideRegion.
void SndBRingSubmit(PPCContext& ctx, uint8_t* base) {
  const uint32_t side = rex::Low32(ctx.r4), region = rex::Low32(ctx.r5);
  uint32_t start = 0, length = 0;
  if (SideRegion(base, side, region, &start, &length)) Ring(ctx, base, rex::Low32(ctx.r3)).Submit(side, start, length);
}

// Applies the same checks as SndBRingSubmit, but returns the region unused to the side it was
// acquired from.
void SndBRingGiveBack(PPCContext& ctx, uint8_t* base) {
  const uint32_t side = rex::Low32(ctx.r4), region = rex::Low32(ctx.r5);
  uint32_t start = 0, length = 0;
  if (SideRegion(base, side, region, &start, &length)) Ring(ctx, base, rex::Low32(ctx.r3)).GiveBack(side, start, length);
}

// The ring's operations that the buffer calls run directly.
constexpr rex::OwnFunction kRingOperations[] = {{addr::kSndBRingAcquire, &SndBRingAcquire},
                                                {addr::kSndBRingSubmit, &SndBRingSubmit},
                                                {addr::kSndBRingGiveBack, &SndBRingGiveBack},
                                                {addr::kSndBRingAmount, &SndBRingAmount}};

// True when the ring record at `p` is unlocked, its table (one of the ring tables) names the ring's
// operation at each of `kSlots`, and the dispatcher leads the ring's addresses to this file's
// functions (no hook or fake stands there).
template <uint32_t... kSlots>
bool OwnRing(const uint8_t* base, const uint8_t* p) {
  // The table is tested first, so a record of another kind ends the check without asking the
  // dispatcher. Both tests are needed: the table can name the right addresses while a hook stands
  // behind one of them.
  return ring_direct::RingTableNames<kSlots...>(base, p) && rex::OwnFunctionsStand<kRingOperations>();
}

}  // namespace

// The short way for an acquire of everything available. False means nothing was done and the
// argument registers still stand, so the caller must then make the ordinary call through the
// table. On success r3 holds the buffer again.
bool internal::RingAcquireDirect(PPCContext& ctx, uint8_t* base, uint32_t side) {
  const uint32_t buffer = rex::Low32(ctx.r3), out = rex::Low32(ctx.r4);
  Ring ring(ctx, base, buffer);
  if (!OwnRing<region::kSlotAcquire>(base, ring.p)) return false;
  // May only be set after OwnRing has answered true, since that check is what establishes that
  // this ring has no lock to take.
  ring.unlocked = true;
  // Each side on its own path, with the side's fields fixed.
  if (side == 1) {
    ring.Acquire(1, region::kAll, out);
  } else {
    // Every side other than 1 is treated as 0 here, whereas SndBRingAcquire answers a side above 1
    // with an empty region. Callers must therefore pass 0 or 1.
    ring.Acquire(0, region::kAll, out);
  }
  ctx.r3 = buffer;
  return true;
}

// Does in one step what takes a submit on side `to` and a give back on side `from` through the
// table, which is why both slots must name the ring's own operations. As in RingAcquireDirect,
// false leaves everything to the ordinary calls.
bool internal::RingCommitDirect(PPCContext& ctx, uint8_t* base, uint32_t to, uint32_t from) {
  const uint32_t buffer = rex::Low32(ctx.r3), region = rex::Low32(ctx.r4), count = rex::Low32(ctx.r5);
  Ring ring(ctx, base, buffer);
  if (!OwnRing<region::kSlotSubmit, region::kSlotGiveBack>(base, ring.p)) return false;
  ring.unlocked = true;
  const uint8_t* at = rex::HostPtr(base, region);
  // Guest memory is big-endian, hence the BE loads through the host pointer. Commit receives the
  // two values and not the record, so the caller's region is not rewritten here.
  const uint32_t start = rex::LoadBE32(at + region::kStart), length = rex::LoadBE32(at + region::kLength);
  // The buffer's two commits on paths of their own, with the sides' fields fixed.
  if (to == 1 && from == 0) {
    ring.Commit(1, 0, start, length, count);
  } else if (to == 0 && from == 1) {
    ring.Commit(0, 1, start, length, count);
  } else {
    ring.Commit(to, from, start, length, count);
  }
  ctx.r3 = buffer;
  return true;
}

// Takes the buffer as a parameter, not from r3, and leaves the amount in r3 by the same rule as
// SndBRingAmount: 0 for a side above 1. When it answers false, r3 is unchanged.
bool internal::RingAmountDirect(PPCContext& ctx, uint8_t* base, uint32_t buffer, uint32_t side) {
  Ring ring(ctx, base, buffer);
  if (!OwnRing<region::kSlotAmount>(base, ring.p)) return false;
  ctx.r3 = side <= 1 ? ring.Amount(side).Load() : 0;
  return true;
}

namespace {

// ---- the view ----
uint32_t KindIndex(uint8_t* base, uint32_t kind) {
  // Translates a view's kind into the inner buffer's side through a table of 32-bit words, so kind
  // 1 is read at offset 4. A kind beyond the table passes through unchanged, and the inner buffer
  // decides what to do with it.
  return kind < addr::kViewKinds ? rex::Load32(base, addr::kViewKindMap + 4 * kind) : kind;
}
// Reports a null view (or region) and answers true.
bool Missing(PPCContext& ctx, uint8_t* base, uint32_t view, uint32_t region = 1) {
  // The default of 1 for `region` lets calls that have no region test the view alone.
  if (view != 0 && region != 0) return false;
  rex::CallGuest(ctx, base, addr::kSndBNotify0, {0, addr::text::kMsgViewNull});
  return true;
}

void SndBRegionViewInit(PPCContext& ctx, uint8_t* base) {
  const uint32_t area = rex::Low32(ctx.r3), size = rex::Low32(ctx.r4);
  if (area == 0 || size < view::kMinArea) {
    rex::CallGuest(ctx, base, addr::kSndBNotify0, {0, addr::text::kMsgViewBadArea});
    ctx.r3 = 0;
    return;
  }
  // The record may start above the area's address: an area at 0x1003 gives a view at 0x1008.
  // Callers must use the returned address and not the one they passed in.
  const uint32_t view = AlignUp8(area);
  // Clearing comes before the table and the text are stored, or it would wipe them. It also leaves
  // the inner buffer at 0, which the other calls take as nothing attached.
  rex::FillGuest(base, view, 0, view::kSize);
  rex::Store32(base, view + view::kTable, addr::kViewTable);
  rex::Store32(base, view + view::kText, addr::text::kViewId);
  ctx.r3 = view;
}
// Wipes the whole record, table and text included, so the view must go through SndBRegionViewInit
// again before it is called by table. The inner buffer itself is not touched.
void SndBRegionViewClear(PPCContext& ctx, uint8_t* base) {
  const uint32_t view = rex::Low32(ctx.r3);
  if (!Missing(ctx, base, view)) rex::FillGuest(base, view, 0, view::kSize);
}
// Stores the address only. The view never frees the inner buffer, so it must outlive its use here,
// and storing 0 detaches it.
void SndBRegionViewSetInner(PPCContext& ctx, uint8_t* base) {
  const uint32_t view = rex::Low32(ctx.r3), inner = rex::Low32(ctx.r4);
  if (!Missing(ctx, base, view)) rex::Store32(base, view + view::kInner, inner);
}
void SndBRegionViewName(PPCContext& ctx, uint8_t* base) {
  const uint32_t view = rex::Low32(ctx.r3);
  ctx.r3 = Missing(ctx, base, view) ? 0 : rex::Load32(base, view + view::kText);
}
void SndBRegionViewReset(PPCContext& ctx, uint8_t* base) {
  const uint32_t view = rex::Low32(ctx.r3);
  if (Missing(ctx, base, view)) return;
  const uint32_t inner = rex::Load32(base, view + view::kInner);
  if (inner != 0) Slot(ctx, base, inner, region::kSlotReset, {});
}
void SndBRegionViewAmount(PPCContext& ctx, uint8_t* base) {
  const uint32_t view = rex::Low32(ctx.r3), kind = rex::Low32(ctx.r4);
  if (Missing(ctx, base, view)) {
    // A missing view answers -1, which differs from the 0 given for a view without an inner buffer
    // or for one with nothing available.
    ctx.r3 = Signed(-1);
    return;
  }
  const uint32_t inner = rex::Load32(base, view + view::kInner);
  ctx.r3 = inner != 0 ? Slot(ctx, base, inner, region::kSlotAmount, {KindIndex(base, kind)}) : 0;
}
void SndBRegionViewAcquire(PPCContext& ctx, uint8_t* base) {
  const uint32_t view = rex::Low32(ctx.r3), kind = rex::Low32(ctx.r4), wanted = rex::Low32(ctx.r5), out = rex::Low32(ctx.r6);
  if (Missing(ctx, base, view, out)) return;
  const uint32_t inner = rex::Load32(base, view + view::kInner);
  rex::GuestStackFrame frame(ctx, base, region::kSize);
  const uint32_t local = frame.Local();
  // The local region starts out empty, so the caller receives start 0 and length 0 when there is
  // no inner buffer or when it writes nothing.
  SetRegion(base, local, 0, 0);
  if (inner != 0) Slot(ctx, base, inner, region::kSlotAcquire, {KindIndex(base, kind), wanted, local});
  SetRegion(base, out, rex::Load32(base, local + region::kStart), rex::Load32(base, local + region::kLength));
}
void Forward(PPCContext& ctx, uint8_t* base, uint32_t slot) {
  const uint32_t view = rex::Low32(ctx.r3), kind = rex::Low32(ctx.r4), region = rex::Low32(ctx.r5);
  if (Missing(ctx, base, view, region)) return;
  const uint32_t inner = rex::Load32(base, view + view::kInner);
  if (inner == 0) return;
  rex::GuestStackFrame frame(ctx, base, region::kSize);
  const uint32_t local = frame.Local();
  // The inner buffer gets a copy of the region. A change it makes, such as the ring clearing the
  // record for an unknown side, therefore does not reach the caller's record.
  SetRegion(base, local, rex::Load32(base, region + region::kStart), rex::Load32(base, region + region::kLength));
  Slot(ctx, base, inner, slot, {KindIndex(base, kind), local});
}
void SndBRegionViewSubmit(PPCContext& ctx, uint8_t* base) { Forward(ctx, base, region::kSlotSubmit); }
void SndBRegionViewGiveBack(PPCContext& ctx, uint8_t* base) { Forward(ctx, base, region::kSlotGiveBack); }

// Tests whether `wanted` bytes can be had in one piece, by acquiring them and giving them straight
// back. If 256 are wanted and 100 come, `out` receives 100 and r3 is 0; r3 is 1 only on an exact
// match. `out` may be 0.
void SndBRegionViewPeek(PPCContext& ctx, uint8_t* base) {
  const uint32_t view = rex::Low32(ctx.r3), kind = rex::Low32(ctx.r4), wanted = rex::Low32(ctx.r5), out = rex::Low32(ctx.r6);
  if (Missing(ctx, base, view)) {
    ctx.r3 = 0;
    return;
  }
  const uint32_t inner = rex::Load32(base, view + view::kInner);
  if (inner == 0) {
    if (out != 0) rex::Store32(base, out, 0);
    ctx.r3 = 0;
    return;
  }
  rex::GuestStackFrame frame(ctx, base, region::kSize);
  const uint32_t local = frame.Local();
  SetRegion(base, local, 0, 0);
  const uint32_t index = KindIndex(base, kind);
  Slot(ctx, base, inner, region::kSlotAcquire, {index, wanted, local});
  // Read before the give back, which is handed the same record and may change it.
  const uint32_t got = rex::Load32(base, local + region::kLength);
  if (out != 0) rex::Store32(base, out, got);
  // Uses the same index and region as the acquire; without this step the bytes would stay acquired
  // although the caller never got them.
  Slot(ctx, base, inner, region::kSlotGiveBack, {index, local});
  ctx.r3 = got == wanted ? 1 : 0;
}

void SndBRegionViewNoOp(PPCContext&, uint8_t*) {}
void SndBRegionViewUnsupported(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, addr::kSndBNotify0, {1, addr::text::kMsgViewUnsupported});
}

}  // namespace

REX_GUEST_FUNCTION(addr::kSndBRingWorkSize, SndBRingWorkSize)
REX_GUEST_FUNCTION(addr::kSndBRingBuild, SndBRingBuild)
REX_GUEST_FUNCTION(addr::kSndBRingCreate, SndBRingCreate)
REX_GUEST_FUNCTION(addr::kSndBRingNew, SndBRingNew)
REX_GUEST_FUNCTION(addr::kSndBRingHeapSizeEx, SndBRingHeapSizeEx)
REX_GUEST_FUNCTION(addr::kSndBRingHeapSize, SndBRingHeapSize)
REX_GUEST_FUNCTION(addr::kSndBRingReset, SndBRingReset)
// Acquire, submit, give back and amount are also reached directly from the buffer calls (regions.cpp)
// for an unlocked ring, for as long as the dispatcher leads these addresses to them (OwnRing).
REX_GUEST_FUNCTION(addr::kSndBRingAmount, SndBRingAmount)
REX_GUEST_FUNCTION(addr::kSndBRingAcquire, SndBRingAcquire)
REX_GUEST_FUNCTION(addr::kSndBRingSubmit, SndBRingSubmit)
REX_GUEST_FUNCTION(addr::kSndBRingGiveBack, SndBRingGiveBack)
// The same four for the buffer calls run in place elsewhere (ring_direct.h).
namespace {
// A namespace-scope constant, so the four operations are published during static initialisation.
// Only the side effect matters, hence maybe_unused, and the chain stops at the first one that
// answers false.
[[maybe_unused]] const bool ring_operations_published =
    ring_direct::Publish(addr::kSndBRingAcquire, &SndBRingAcquire) &&
    ring_direct::Publish(addr::kSndBRingSubmit, &SndBRingSubmit) &&
    ring_direct::Publish(addr::kSndBRingGiveBack, &SndBRingGiveBack) &&
    ring_direct::Publish(addr::kSndBRingAmount, &SndBRingAmount);
}  // namespace
REX_GUEST_FUNCTION(addr::kSndBRegionViewInit, SndBRegionViewInit)
REX_GUEST_FUNCTION(addr::kSndBRegionViewClear, SndBRegionViewClear)
REX_GUEST_FUNCTION(addr::kSndBRegionViewSetInner, SndBRegionViewSetInner)
REX_GUEST_FUNCTION(addr::kSndBRegionViewName, SndBRegionViewName)
REX_GUEST_FUNCTION(addr::kSndBRegionViewReset, SndBRegionViewReset)
REX_GUEST_FUNCTION(addr::kSndBRegionViewAmount, SndBRegionViewAmount)
REX_GUEST_FUNCTION(addr::kSndBRegionViewAcquire, SndBRegionViewAcquire)
REX_GUEST_FUNCTION(addr::kSndBRegionViewSubmit, SndBRegionViewSubmit)
REX_GUEST_FUNCTION(addr::kSndBRegionViewGiveBack, SndBRegionViewGiveBack)
REX_GUEST_FUNCTION(addr::kSndBRegionViewPeek, SndBRegionViewPeek)
REX_GUEST_FUNCTION(addr::kSndBRegionViewNoOp, SndBRegionViewNoOp)
REX_GUEST_FUNCTION(addr::kSndBRegionViewUnsupported, SndBRegionViewUnsupported)

}  // namespace game::audio_b_base
