// Audio library B's own heap: an allocator interface inside a caller's work area, with an
// address-ordered list of 28-byte block headers. Placement 1 carves from the front of the general
// block, placement 2 from the end of a free block; the table operations run under the global lock.
#include <cassert>

#include "base_internal.h"
#include "guest/imports.h"

namespace game::audio_b_base {
namespace {

using namespace internal;

// One block header in guest memory.
struct Block {
  // A view that owns nothing: every accessor reads or writes guest memory directly, so two views
  // of one address see the same header.
  uint8_t* base;
  uint32_t at;
  uint32_t prev() const { return rex::Load32(base, at + heap::kPrev); }
  uint32_t next() const { return rex::Load32(base, at + heap::kNext); }
  int32_t size() const { return S(rex::Load32(base, at + heap::kBlockSize)); }
  bool in_use() const { return rex::Load8(base, at + heap::kBlockInUse) != 0; }
  uint8_t kind() const { return rex::Load8(base, at + heap::kKind); }
  // Bytes between the 28-byte header and the data; trail() counts those between the end of the
  // data and the end of the block. Both are 16-bit fields.
  uint32_t padding() const { return rex::Load16(base, at + heap::kPadding); }
  uint32_t trail() const { return rex::Load16(base, at + heap::kTrail); }
  uint32_t tag() const { return rex::Load32(base, at + heap::kTag); }
  void set_prev(uint32_t v) { rex::Store32(base, at + heap::kPrev, v); }
  void set_next(uint32_t v) { rex::Store32(base, at + heap::kNext, v); }
  void set_size(int32_t v) { rex::Store32(base, at + heap::kBlockSize, uint32_t(v)); }
  void set_in_use(bool v) { rex::Store8(base, at + heap::kBlockInUse, v ? 1 : 0); }
  void set_kind(uint8_t v) { rex::Store8(base, at + heap::kKind, v); }
  void set_padding(uint32_t v) { rex::Store16(base, at + heap::kPadding, uint16_t(v)); }
  void set_trail(uint32_t v) { rex::Store16(base, at + heap::kTrail, uint16_t(v)); }
  void set_tag(uint32_t v) { rex::Store32(base, at + heap::kTag, v); }
  // The word in front of the data: the distance back to the header.
  void WriteDataOffset() { rex::Store32(base, at + heap::kBlockHeader + padding() - 4, heap::kBlockHeader + padding()); }
  uint32_t data() const { return at + heap::kBlockHeader + padding(); }
  // The whole span of the block, header included. Carving, merging and freeing keep one rule: a
  // block's address plus its extent is the address EndOf gives, so the blocks tile the area
  // without holes.
  int32_t extent() const { return int32_t(heap::kBlockHeader + padding() + trail()) + size(); }
};

struct Heap {
  uint8_t* base;
  uint32_t at;
  Block B(uint32_t a) const { return Block{base, a}; }
  int32_t total() const { return S(rex::Load32(base, at + heap::kTotal)); }
  uint32_t first() const { return rex::Load32(base, at + heap::kFirst); }
  uint32_t last() const { return rex::Load32(base, at + heap::kLast); }
  void set_last(uint32_t v) const { rex::Store32(base, at + heap::kLast, v); }
  // The count covers whole extents, not only the bytes asked for. Releases pass a negative delta,
  // which leaves the peak alone.
  void AddInUse(int32_t delta) const {
    const int32_t v = S(rex::Load32(base, at + heap::kInUse)) + delta;
    rex::Store32(base, at + heap::kInUse, uint32_t(v));
    if (delta > 0 && S(rex::Load32(base, at + heap::kPeak)) < v) rex::Store32(base, at + heap::kPeak, uint32_t(v));
  }
  // Where a block's extent ends: its successor's header, or the end of the area.
  uint32_t EndOf(const Block& b) const { return b.next() != 0 ? b.next() : at + uint32_t(total()); }
  // Links `b` in place of the successor `old_next` had as predecessor (or as the last block).
  void Relink(uint32_t old_next, uint32_t b) const {
    if (old_next != 0) {
      B(old_next).set_prev(b);
    } else {
      set_last(b);
    }
  }
};

// Alignments of 0 to 7 count as 8, which also keeps the remainder in PaddingFor from dividing by
// zero.
uint32_t EffectiveAlignment(uint32_t alignment) { return alignment >= 8 ? alignment : 8; }
// The padding that puts the data of a header at `hdr` on the alignment.
uint32_t PaddingFor(uint32_t hdr, uint32_t alignment) {
  // With a header at 0x1018 and alignment 16, the header ends at 0x1034, so 12 bytes of padding
  // put the data at 0x1040.
  const uint32_t a = EffectiveAlignment(alignment);
  return (a - (hdr + heap::kBlockHeader) % a) % a;
}
// The padding of a general header (8-aligned headers give 4).
uint32_t HeaderPadding(uint32_t hdr) {
  const uint32_t p = 8 - (hdr - 4) % 8;
  return p == 8 ? 0 : p;
}

// Clears 24 of the 28 header bytes. The last four hold the data offset when the padding is 0, and
// callers write that word through WriteDataOffset once the padding is set.
void ClearHeader(uint8_t* base, uint32_t at) { rex::FillGuest(base, at, 0, 24); }

// SndBHeapCreate(area, size) -> heap or 0.
void SndBHeapCreate(PPCContext& ctx, uint8_t* base) {
  const uint32_t area = rex::Low32(ctx.r3);
  const int32_t size = S(ctx.r4);
  if (size < 25) {
    ctx.r3 = 0;
    return;
  }
  rex::FillGuest(base, area, 0, heap::kHeaderSize);
  rex::Store32(base, area + heap::kTotal, uint32_t(size));
  // Rounds area + 24 up to a multiple of 8, so the first header is 8-aligned and needs 4 bytes of
  // padding. An area at 0x1000 of 1024 bytes puts the header at 0x1018 and the data at 0x1038,
  // with 968 bytes up to the end at 0x1400.
  const uint32_t b0 = (area + 31) & ~7u;
  const uint32_t slack = b0 - (area + heap::kHeaderSize);
  ClearHeader(base, b0);
  Block b{base, b0};
  b.set_padding(4);
  b.set_size(size - int32_t(heap::kHeaderSize + slack + heap::kBlockHeader + 4));
  b.WriteDataOffset();
  rex::Store32(base, area + heap::kFirst, b0);
  rex::Store32(base, area + heap::kLast, b0);
  // The heap's own header and the slack count as used from the start, so an empty heap does not
  // read 0 here.
  rex::Store32(base, area + heap::kInUse, heap::kHeaderSize + slack);
  rex::Store32(base, area + heap::kPeak, heap::kHeaderSize + slack);
  rex::Store32(base, area + heap::kTable, addr::kHeapTable);
  ctx.r3 = area;
}

// Picks a free block without changing the heap. Placement 1 walks forward and takes an exact fit
// in size and padding, or else the general block, whose room is left for CarveFront to check;
// freed blocks of another size are passed over. Placement 2 walks backward and checks the room
// itself, in 64 bits so that a huge size cannot wrap. Any other placement is reported and finds
// nothing.
uint32_t Find(PPCContext& ctx, const Heap& heap, uint32_t placement, int32_t size, uint32_t alignment) {
  if (placement == 1) {
    for (uint32_t a = heap.first(); a != 0;) {
      Block b = heap.B(a);
      if (!b.in_use()) {
        if (b.size() == size && b.padding() == PaddingFor(a, alignment)) return a;
        if (b.kind() == heap::kKindGeneral) return a;
      }
      a = b.next();
    }
    return 0;
  }
  if (placement == 2) {
    for (uint32_t a = heap.last(); a != 0;) {
      Block b = heap.B(a);
      if (!b.in_use() && (b.kind() == heap::kKindGeneral || b.kind() == heap::kKindBack) &&
          int64_t(PaddingFor(a, alignment)) + size <= int64_t(b.size()) + b.trail() + b.padding()) {
        return a;
      }
      a = b.prev();
    }
    return 0;
  }
  rex::CallGuest(ctx, heap.base, addr::kSndBNotify0,
                 {0, uint32_t(placement == 3 ? addr::text::kMsgPlacement3 : addr::text::kMsgBadPlacement)});
  return 0;
}

// Turns the front of the general block into the allocation and makes a new general block of the
// rest. Taking 100 bytes at alignment 16 from the general block at 0x1018 that ends at 0x1400 puts
// the data at 0x1040, ending at 0x10A4; the gap of 4 becomes the trail, and the new header at
// 0x10A8 gets 824 bytes.
uint32_t CarveFront(const Heap& heap, uint32_t c_at, int32_t size, uint32_t tag, uint32_t alignment) {
  Block c = heap.B(c_at);
  const int32_t extent = c.extent();
  const uint32_t p = PaddingFor(c_at, alignment);
  if (int64_t(size) + p + 60 > extent) return 0;
  const uint32_t data_end = c_at + heap::kBlockHeader + p + uint32_t(size);
  const uint32_t n_at = (data_end + 7) & ~7u;
  const uint32_t gap = n_at - data_end;
  // The old successor and the extent above must be read before c is rewritten, since the new block
  // takes over both.
  const uint32_t old_next = c.next();
  ClearHeader(heap.base, n_at);
  Block n = heap.B(n_at);
  n.set_prev(c_at);
  n.set_next(old_next);
  // The padding comes before the size, because the size formula reads it back. The kind stays at
  // the cleared value, as for the first block of a new heap.
  n.set_padding(HeaderPadding(n_at));
  n.set_size(extent - int32_t(heap::kBlockHeader + p + uint32_t(size) + gap) - int32_t(heap::kBlockHeader + n.padding()));
  n.WriteDataOffset();
  c.set_next(n_at);
  c.set_size(size);
  c.set_padding(p);
  c.set_trail(gap);
  c.set_kind(heap::kKindFront);
  c.set_in_use(true);
  c.set_tag(tag);
  c.WriteDataOffset();
  heap.Relink(old_next, n_at);
  return c_at;
}

// Places the data as high in the block as the alignment allows. With the end at 0x1400, 100 bytes
// at alignment 16 start at 0x1390, the header lies at 0x1370 with padding 4, and the 12 bytes left
// behind the data become the trail.
uint32_t CarveBack(const Heap& heap, uint32_t c_at, int32_t size, uint32_t tag, uint32_t alignment) {
  Block c = heap.B(c_at);
  const uint32_t end = heap.EndOf(c);
  // The rounding unit must keep headers 8-aligned: an alignment above 8 that is no multiple of 8 is
  // refused.
  if (alignment > 8 && alignment % 8 != 0) return 0;
  const uint32_t a = alignment <= 8 ? 8 : alignment;
  const uint32_t top = end - uint32_t(size);
  const uint32_t d = top / a * a;
  const uint32_t n_at = (d - heap::kBlockHeader) & ~7u;
  const uint32_t t = top - d;
  // The new header would reach into the block's own header or padding, so there is no split. A
  // back block is then used whole, its padding stretched up to the data so that the extent stays
  // the same; the general block is never used up this way.
  if (n_at < c.data()) {
    if (c.kind() == heap::kKindGeneral) return 0;
    c.set_trail(t);
    c.set_size(size);
    c.set_tag(tag);
    c.set_kind(heap::kKindBack);
    c.set_in_use(true);
    c.set_padding(d - c_at - heap::kBlockHeader);
    c.WriteDataOffset();
    return c_at;
  }
  const uint32_t old_next = c.next();
  ClearHeader(heap.base, n_at);
  Block n = heap.B(n_at);
  n.set_size(size);
  n.set_kind(heap::kKindBack);
  n.set_in_use(true);
  n.set_padding(d - n_at - heap::kBlockHeader);
  n.set_trail(t);
  n.set_tag(tag);
  n.set_prev(c_at);
  n.set_next(old_next);
  n.WriteDataOffset();
  // The remainder keeps its kind and gets a plain header's padding, which must be set before the
  // size is worked out from it.
  c.set_padding(HeaderPadding(c_at));
  c.set_trail(0);
  c.set_next(n_at);
  c.set_size(int32_t(n_at - (c_at + heap::kBlockHeader + c.padding())));
  c.WriteDataOffset();
  heap.Relink(old_next, n_at);
  return n_at;
}

uint32_t Allocate(PPCContext& ctx, const Heap& heap, uint32_t placement, int32_t size, uint32_t tag,
                  uint32_t alignment) {
  // A negative size fails without a report; zero is allowed.
  if (size < 0) return 0;
  // Only the low 16 bits count, so PaddingFor's result fits the 16-bit padding field: 0x10010 acts
  // as 16.
  alignment &= 0xFFFF;
  const uint32_t c_at = Find(ctx, heap, placement, size, alignment);
  if (c_at == 0) return 0;
  Block c = heap.B(c_at);
  uint32_t placed = 0;
  // An exact fit is reused as it stands, trail included, with no carving. The general block is
  // refused even when it fits exactly, so a general block is never in use.
  if (c.size() == size && c.padding() == PaddingFor(c_at, alignment)) {
    if (c.kind() == heap::kKindGeneral) return 0;
    c.set_tag(tag);
    // The placement number doubles as the kind, by which FreeBlock later chooses how to release
    // the block.
    c.set_kind(uint8_t(placement));
    c.set_in_use(true);
    c.WriteDataOffset();
    placed = c_at;
  } else if (placement == 1) {
    placed = CarveFront(heap, c_at, size, tag, alignment);
  } else if (placement == 2) {
    placed = CarveBack(heap, c_at, size, tag, alignment);
  }
  if (placed == 0) return 0;
  Block p = heap.B(placed);
  heap.AddInUse(int32_t(p.padding() + p.trail() + heap::kBlockHeader) + size);
  return p.data();
}

// Frees a placement-2 block and merges it with free neighbours; returns the merged block.
uint32_t MergeFree(Heap& heap, uint32_t b_at) {
  Block b = heap.B(b_at);
  // A block that is already free may come through here from SndBHeapReleaseAll; it must not be
  // subtracted from the count twice.
  if (b.in_use()) heap.AddInUse(-b.extent());
  b.set_in_use(false);
  uint32_t m_at = b_at;
  if (b.prev() != 0 && !heap.B(b.prev()).in_use()) {
    Block p = heap.B(b.prev());
    // The absorbed block's header, padding and trail become plain space of its predecessor, whose
    // own header stays in place.
    p.set_size(p.size() + b.extent());
    p.set_next(b.next());
    heap.Relink(b.next(), p.at);
    m_at = p.at;
  }
  Block m = heap.B(m_at);
  if (m.next() != 0 && !heap.B(m.next()).in_use()) {
    Block x = heap.B(m.next());
    m.set_size(m.size() + x.extent());
    m.set_next(x.next());
    heap.Relink(x.next(), m_at);
    // The general kind survives the merge; otherwise placement 1 would have no block left to carve
    // from.
    if (x.kind() == heap::kKindGeneral) m.set_kind(heap::kKindGeneral);
    if (x.tag() == 0) m.set_tag(0);
  }
  m.WriteDataOffset();
  return m_at;
}

// Returns the released data size, or -1 for a block that is neither front nor back. The size is
// read first, because a merge can enlarge this very header.
int32_t FreeBlock(Heap& heap, uint32_t b_at) {
  Block b = heap.B(b_at);
  const int32_t size = b.size();
  // A second release of the same block is the caller's fault; the heap does not track it further.
  assert(b.in_use() && "audio library B heap: block released twice");
  if (b.kind() == heap::kKindBack) {
    MergeFree(heap, b_at);
    return size;
  }
  if (b.kind() != heap::kKindFront) return -1;
  heap.AddInUse(-b.extent());
  const uint32_t g_at = b.next();
  // A front block beside the general block flows back into it, together with the run of free
  // blocks before it: the first of the run becomes the general header and reaches to the old
  // general block's end. Freeing the block at 0x1018 with the general one at 0x10A8 restores the
  // single block of 968 bytes.
  if (g_at != 0 && heap.B(g_at).kind() == heap::kKindGeneral) {
    uint32_t s_at = b_at;
    while (heap.B(s_at).prev() != 0 && !heap.B(heap.B(s_at).prev()).in_use()) s_at = heap.B(s_at).prev();
    Block g = heap.B(g_at);
    const uint32_t end = heap.EndOf(g);
    const uint32_t after = g.next();
    Block s = heap.B(s_at);
    s.set_in_use(false);
    s.set_kind(heap::kKindGeneral);
    s.set_trail(0);
    s.set_tag(0);
    s.set_padding(HeaderPadding(s_at));
    s.set_size(int32_t(end - (s_at + heap::kBlockHeader + s.padding())));
    s.set_next(after);
    s.WriteDataOffset();
    heap.Relink(after, s_at);
    return size;
  }
  // Away from the general block, the header keeps its size and padding, so Find can hand it out
  // again for an exact fit. It joins the general block when a later release walks back over it.
  b.set_in_use(false);
  if (b.next() == 0) {
    b.set_kind(heap::kKindGeneral);
    b.set_tag(0);
  }
  return size;
}

int32_t Free(PPCContext& ctx, Heap& heap, uint32_t data) {
  if (data == 0) {
    rex::CallGuest(ctx, heap.base, addr::kSndBNotify0, {0, addr::text::kMsgFreeNull});
    return 0;
  }
  // The end address itself passes: a zero-byte block carved from the back can have its data
  // exactly there.
  if (data < heap.at || data > heap.at + uint32_t(heap.total())) {
    rex::CallGuest(ctx, heap.base, addr::kSndBNotify0, {0, addr::text::kMsgFreeOutside});
    return 0;
  }
  // The word in front of the data leads back to the header whatever the padding: data at 0x1040
  // with 40 in that word belongs to the header at 0x1018.
  return FreeBlock(heap, data - rex::Load32(heap.base, data - 4));
}

void SndBHeapReleaseAll(PPCContext& ctx, uint8_t* base) {
  Heap heap{base, rex::Low32(ctx.r3)};
  uint32_t m = 0;
  // Every block is freed, whatever its kind. The walk goes on from the merged block, because the
  // header at b may have been absorbed and its links are then stale.
  for (uint32_t b = heap.first(); b != 0; b = heap.B(m).next()) m = MergeFree(heap, b);
  // The one block left is laid out as a fresh heap's first block: general, the whole area.
  if (m != 0 && heap.first() == heap.last()) {
    Block one = heap.B(heap.first());
    one.set_kind(heap::kKindGeneral);
    one.set_tag(0);
    one.set_trail(0);
    one.set_padding(HeaderPadding(one.at));
    one.set_size(int32_t(heap.at + uint32_t(heap.total()) - one.data()));
    one.WriteDataOffset();
  }
}

void SndBHeapAllocate(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = Allocate(ctx, Heap{base, rex::Low32(ctx.r3)}, rex::Low32(ctx.r4), S(ctx.r5), rex::Low32(ctx.r6), rex::Low32(ctx.r7));
}
template <uint32_t Placement>
void SndBHeapAllocateN(PPCContext& ctx, uint8_t* base) {
  // The placement is fixed by the template, so size, tag and alignment each sit one register
  // earlier than in SndBHeapAllocate.
  ctx.r3 = Allocate(ctx, Heap{base, rex::Low32(ctx.r3)}, Placement, S(ctx.r4), rex::Low32(ctx.r5), rex::Low32(ctx.r6));
}
void SndBHeapFree(PPCContext& ctx, uint8_t* base) {
  Heap heap{base, rex::Low32(ctx.r3)};
  ctx.r3 = Signed(Free(ctx, heap, rex::Low32(ctx.r4)));
}

void LockOrUnlock(PPCContext& ctx, uint8_t* base, uint32_t call, uint32_t missing) {
  // SndBBaseInit stores this lock on the first start and SndBBaseFinish clears it on the last, so
  // outside that span the call is reported and answers -1.
  const uint32_t lock = rex::Load32(base, addr::kBaseGlobalLock);
  if (lock == 0) {
    rex::CallGuest(ctx, base, addr::kSndBNotify0, {0, missing});
    ctx.r3 = Signed(-1);
    return;
  }
  rex::CallGuest(ctx, base, call, {lock});
  ctx.r3 = 0;
}
void SndBHeapLock(PPCContext& ctx, uint8_t* base) {
  LockOrUnlock(ctx, base, addr::kSndBLockEnter, addr::text::kMsgNoGlobalLockEnter);
}
void SndBHeapUnlock(PPCContext& ctx, uint8_t* base) {
  LockOrUnlock(ctx, base, addr::kSndBLockLeave, addr::text::kMsgNoGlobalLockLeave);
}

// The table operations: the unlocked operation between the global lock's enter and leave.
template <uint32_t Placement>
void SndBHeapAllocSlot(PPCContext& ctx, uint8_t* base) {
  // The arguments are copied out first because the lock call overwrites r3; the block is likewise
  // held across the unlock, which puts its own result there.
  const uint64_t heap = ctx.r3, size = ctx.r4, tag = ctx.r5, alignment = ctx.r6;
  rex::CallGuest(ctx, base, addr::kSndBHeapLock);
  const uint64_t block = rex::CallGuest(ctx, base, addr::kSndBHeapAllocate, {heap, Placement, size, tag, alignment});
  rex::CallGuest(ctx, base, addr::kSndBHeapUnlock);
  ctx.r3 = block;
}
void SndBHeapReleaseSlot(PPCContext& ctx, uint8_t* base) {
  const uint64_t heap = ctx.r3, data = ctx.r4;
  rex::CallGuest(ctx, base, addr::kSndBHeapLock);
  const uint64_t result = rex::CallGuest(ctx, base, addr::kSndBHeapFree, {heap, data});
  rex::CallGuest(ctx, base, addr::kSndBHeapUnlock);
  ctx.r3 = result;
}

}  // namespace

// The variants with placement 3 end in Find's report and answer 0.
REX_GUEST_FUNCTION(addr::kSndBHeapCreate, SndBHeapCreate)
REX_GUEST_FUNCTION(addr::kSndBHeapReleaseAll, SndBHeapReleaseAll)
REX_GUEST_FUNCTION(addr::kSndBHeapAllocate, SndBHeapAllocate)
REX_GUEST_FUNCTION(addr::kSndBHeapAllocate1, SndBHeapAllocateN<1>)
REX_GUEST_FUNCTION(addr::kSndBHeapAllocate2, SndBHeapAllocateN<2>)
REX_GUEST_FUNCTION(addr::kSndBHeapAllocate3, SndBHeapAllocateN<3>)
REX_GUEST_FUNCTION(addr::kSndBHeapFree, SndBHeapFree)
REX_GUEST_FUNCTION(addr::kSndBHeapLock, SndBHeapLock)
REX_GUEST_FUNCTION(addr::kSndBHeapUnlock, SndBHeapUnlock)
REX_GUEST_FUNCTION(addr::kSndBHeapAllocSlot0, SndBHeapAllocSlot<1>)
REX_GUEST_FUNCTION(addr::kSndBHeapAllocSlot1, SndBHeapAllocSlot<2>)
REX_GUEST_FUNCTION(addr::kSndBHeapAllocSlot2, SndBHeapAllocSlot<3>)
REX_GUEST_FUNCTION(addr::kSndBHeapReleaseSlot, SndBHeapReleaseSlot)

}  // namespace game::audio_b_base
