// Region buffers of audio library B: the six-slot interface and the calls through it, the bump arena
// objects are built with, region splitting and commits, and the region queue (four lists of regions
// over a pool of entries, optionally merging and locked).
#include "base_internal.h"
#include "game/audio_b_base/ring_direct.h"
#include "game/sound_b_engine/addresses.h"
#include "guest/imports.h"

namespace game::audio_b_base {
namespace {

using namespace internal;


}  // namespace

// Gets a block of work_size + 8 bytes, keeps the allocator's address in its first word and has
// `build` make the object from block + 8 on. SndBRegionBufferDelete finds both again by stepping 8
// back from the object, so `build` has to return exactly block + 8. Returns the object, or 0 when
// either the allocation or the build fails.
uint32_t internal::CreateOwned(PPCContext& ctx, uint8_t* base, uint32_t config, uint32_t allocator,
                               uint32_t mode, uint32_t work_size, uint32_t text, uint32_t build, uint32_t owned_table, uint32_t no_memory) {
  const uint32_t block =
      uint32_t(rex::CallGuest(ctx, base, addr::kSndBAllocByMode, {allocator, work_size + 8, text, 8, mode}));
  if (block == 0) {
    rex::CallGuest(ctx, base, addr::kSndBReportCode, {0, no_memory, Signed(kCodeNoMemory)});
    return 0;
  }
  // The word in front of the object is the one record of which allocator to free the block with.
  // For a block at 0x5000 the allocator stands at 0x5000 and the object at 0x5008.
  rex::Store32(base, block, allocator);
  const uint32_t object = uint32_t(rex::CallGuest(ctx, base, build, {config, block + 8, work_size}));
  // A failed build leaves no object that could later be deleted, so the block goes back to its
  // allocator here.
  if (object == 0) {
    rex::CallGuest(ctx, base, addr::kSndBAllocatorFree, {allocator, block});
    return 0;
  }
  // Must come after `build`, which has set the table for an object in caller-supplied memory; this
  // replaces it with the table for an object that owns its block.
  rex::Store32(base, object, owned_table);
  return object;
}

namespace {

// ---- slot calls ----
void SndBIfaceCall0Tagged(PPCContext& ctx, uint8_t* base) {
  // The tag has to be in its global word before the virtual call, so that it can be read while the
  // destroy slot runs.
  rex::Store32(base, addr::kDestroyTagWord, addr::text::kLibraryId);
  rex::CallVirtual(ctx, base, rex::Low32(ctx.r3), region::kSlotDestroy);
}
// Calls one slot with the argument registers passed on as they came. Just the amount slot is first
// offered to the ring's direct path; for other slots the test is not compiled in at all.
template <uint32_t Slot>
void SndBIfaceCall(PPCContext& ctx, uint8_t* base) {
  if constexpr (Slot == region::kSlotAmount) {
    if (RingAmountDirect(ctx, base, rex::Low32(ctx.r3), rex::Low32(ctx.r4))) return;
  }
  rex::CallVirtual(ctx, base, rex::Low32(ctx.r3), Slot);
}

// ---- arena ----
void SndBArenaInit(PPCContext& ctx, uint8_t* base) {
  // The arena is three words in the caller's memory: start, position and size. It owns nothing,
  // and an empty arena has its position at its start.
  const uint32_t area = rex::Low32(ctx.r3), size = rex::Low32(ctx.r4), arena = rex::Low32(ctx.r5);
  rex::Store32(base, arena + region::kArenaStart, area);
  rex::Store32(base, arena + region::kArenaPosition, area);
  rex::Store32(base, arena + region::kArenaSize, size);
}
// Returns the position rounded up to the alignment and moves the position past the piece. From
// position 0x1004, taking 0x10 bytes at alignment 8 gives 0x1008 and leaves the position at
// 0x1018. The size is not consulted, so the work size computed beforehand must cover each take
// plus its padding.
void SndBArenaTake(PPCContext& ctx, uint8_t* base) {
  // An alignment of 0 counts as 1, that is, no rounding.
  const uint32_t arena = rex::Low32(ctx.r3), size = rex::Low32(ctx.r4), alignment = rex::Low32(ctx.r5) != 0 ? rex::Low32(ctx.r5) : 1;
  const uint32_t at = AlignUp(rex::Load32(base, arena + region::kArenaPosition), alignment);
  rex::Store32(base, arena + region::kArenaPosition, at + size);
  ctx.r3 = at;
}

// ---- regions and commits ----
void SndBRegionSplit(PPCContext& ctx, uint8_t* base) {
  // Splitting {0x1000, 0x300} at 0x100 gives first {0x1000, 0x100} and rest {0x1100, 0x200}. If
  // the whole length is wanted, or more, rest becomes {0, 0} and not an empty region with an
  // address.
  const uint32_t in = rex::Low32(ctx.r3), wanted = rex::Low32(ctx.r4), first = rex::Low32(ctx.r5), rest = rex::Low32(ctx.r6);
  // Both words are read before anything is written, so `first` or `rest` may be the same region as
  // `in`.
  const uint32_t start = rex::Load32(base, in + region::kStart), length = rex::Load32(base, in + region::kLength);
  const uint32_t n = std::min(length, wanted);
  SetRegion(base, first, start, n);
  const uint32_t left = length - n;
  SetRegion(base, rest, left != 0 ? start + n : 0, left);
}

// A ring behind the buffer is run directly (RingAcquireDirect and the others); every other buffer
// through its table (out of line, so that the direct way stays a plain call).
[[gnu::noinline]] void AcquireThroughTable(PPCContext& ctx, uint8_t* base, uint32_t side) {
  // r4 holds the address of the region to fill, and it goes last in the slot's arguments, after
  // the side and the amount wanted.
  Slot(ctx, base, rex::Low32(ctx.r3), region::kSlotAcquire, {side, region::kAll, rex::Low32(ctx.r4)});
}
// Side 0 holds the space free for writing and side 1 the data ready for reading; the commits below
// move bytes between the two.
void SndBBufferAcquireWrite(PPCContext& ctx, uint8_t* base) {
  if (!RingAcquireDirect(ctx, base, 0)) AcquireThroughTable(ctx, base, 0);
}
void SndBBufferAcquireRead(PPCContext& ctx, uint8_t* base) {
  if (!RingAcquireDirect(ctx, base, 1)) AcquireThroughTable(ctx, base, 1);
}
// Asks for side 1, the readable bytes. The direct path leaves its answer in place and returns;
// otherwise the slot's result in r3 is the answer.
void SndBBufferDataAmount(PPCContext& ctx, uint8_t* base) {
  if (RingAmountDirect(ctx, base, rex::Low32(ctx.r3), 1)) return;
  Slot(ctx, base, rex::Low32(ctx.r3), region::kSlotAmount, {1});
}

// The first r5 bytes of the region at r4 go to the back of `to`, the rest back to the front of
// `from`: through the buffer's table.
[[gnu::noinline]] void CommitThroughTable(PPCContext& ctx, uint8_t* base, uint32_t to, uint32_t from) {
  // The registers are copied out first because the two slot calls below load them with their own
  // arguments.
  const uint32_t buffer = rex::Low32(ctx.r3), region = rex::Low32(ctx.r4), count = rex::Low32(ctx.r5);
  rex::GuestStackFrame frame(ctx, base, 2 * region::kSize);
  const uint32_t first = frame.Local(), rest = frame.Local(region::kSize);
  // The split of the copy, done here: it is the region split's arithmetic and makes no call.
  const uint32_t start = rex::Load32(base, region + region::kStart), length = rex::Load32(base, region + region::kLength);
  // Committing 0x180 bytes of {0x2000, 0x400} submits {0x2000, 0x180} and gives back {0x2180,
  // 0x280}. A count above the length commits the whole region. Either part may have length 0, and
  // the queue's submit and give-back both ignore such a region.
  const uint32_t n = std::min(count, length);
  SetRegion(base, first, start, n);
  SetRegion(base, rest, length != n ? start + n : 0, length - n);
  Slot(ctx, base, buffer, region::kSlotSubmit, {to, first});
  Slot(ctx, base, buffer, region::kSlotGiveBack, {from, rest});
}
// When the direct path declines, the table path reads r3, r4 and r5 afresh, so a false answer must
// leave those registers as they came.
void Commit(PPCContext& ctx, uint8_t* base, uint32_t to, uint32_t from) {
  if (!RingCommitDirect(ctx, base, to, from)) CommitThroughTable(ctx, base, to, from);
}
// A write commit moves bytes from side 0 to side 1, a read commit from side 1 to side 0. What was
// acquired but not used returns to the side it came from.
void SndBBufferCommitWrite(PPCContext& ctx, uint8_t* base) { Commit(ctx, base, 1, 0); }
void SndBBufferCommitRead(PPCContext& ctx, uint8_t* base) { Commit(ctx, base, 0, 1); }

// ---- the queue ----
uint32_t QueueWorkSize(uint8_t* base, uint32_t config) {
  // The lock flag counts only when it is exactly 1. SndBRegionQueueBuild makes the same test, and
  // the two must stay alike, or the lock's area would be missing from the size.
  const uint32_t locked = rex::Load32(base, config + queue::kConfigLocked) == 1 ? region::kLockArea : 0;
  // The sum has to cover all that SndBRegionQueueBuild takes from its arena: the queue, the lock
  // if there is one, and the entry pool. A change to what the build takes needs a matching change
  // here.
  return 48 + locked + queue::kEntrySize * rex::Load32(base, config + queue::kConfigEntries) + 8;
}
void SndBRegionQueueWorkSize(PPCContext& ctx, uint8_t* base) { ctx.r3 = QueueWorkSize(base, rex::Low32(ctx.r3)); }

// Builds a queue in the caller's area and returns its address, or 0 if the common beginning fails.
// The area must be at least as large as QueueWorkSize gives for the same configuration.
void SndBRegionQueueBuild(PPCContext& ctx, uint8_t* base) {
  const uint32_t config = rex::Low32(ctx.r3), area = rex::Low32(ctx.r4), size = rex::Low32(ctx.r5);
  // The arena's three words live on the guest stack for the length of the build; the finished
  // queue must not keep their address.
  rex::GuestStackFrame frame(ctx, base, 12);
  const uint32_t arena = frame.Local();
  const uint32_t queue = BeginBuild(ctx, base, area, size, arena, queue::kSize, addr::kQueueTable, addr::text::kQueueId,
                                    rex::Load32(base, config + queue::kConfigLocked) == 1, addr::text::kMsgQueueLockFailed);
  if (queue == 0) {
    ctx.r3 = 0;
    return;
  }
  rex::Store32(base, queue + queue::kMerge, rex::Load32(base, config + queue::kConfigMerge));
  const uint32_t count = rex::Load32(base, config + queue::kConfigEntries);
  const uint32_t entries =
      uint32_t(rex::CallGuest(ctx, base, addr::kSndBArenaTake, {arena, queue::kEntrySize * count, 8}));
  rex::Store32(base, queue + queue::kEntries, entries);
  // Chains the entries into the free list back to front. With 3 entries the head is entry 2,
  // followed by 1 and 0, whose next is 0. With a count of 0 the free list is empty, and any region
  // that needs an entry is dropped and reported.
  uint32_t free_head = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t e = entries + queue::kEntrySize * i;
    rex::FillGuest(base, e, 0, queue::kEntrySize);
    // The link is written after the fill, which would otherwise wipe it.
    rex::Store32(base, e + queue::kEntryNext, free_head);
    free_head = e;
  }
  rex::Store32(base, queue + queue::kFree, free_head);
  rex::CallGuest(ctx, base, sound_b_engine::addr::kSndNoOp, {arena});
  // Set last, since the calls above use r3 as well.
  ctx.r3 = queue;
}

void SndBRegionQueueCreateWith(PPCContext& ctx, uint8_t* base) {
  const uint32_t config = rex::Low32(ctx.r3), allocator = rex::Low32(ctx.r4), mode = rex::Low32(ctx.r5);
  // The size comes from the same configuration the build receives, so the area and its contents
  // agree.
  ctx.r3 = CreateOwned(ctx, base, config, allocator, mode, QueueWorkSize(base, config), addr::text::kQueueId,
                       addr::kSndBRegionQueueBuild, addr::kOwnedQueueTable, addr::text::kMsgQueueNoMemory);
}

// Lays a queue configuration on the stack and runs `fn` on it.
template <typename Fn>
void WithConfig(PPCContext& ctx, uint8_t* base, uint32_t locked, uint32_t merge, uint32_t entries, Fn fn) {
  // The configuration lasts only until `fn` returns, so whatever `fn` calls may read it but must
  // not keep its address. The callers below return whatever r3 holds once `fn` is done.
  rex::GuestStackFrame frame(ctx, base, 12);
  const uint32_t config = frame.Local();
  rex::Store32(base, config + queue::kConfigLocked, locked);
  rex::Store32(base, config + queue::kConfigMerge, merge);
  rex::Store32(base, config + queue::kConfigEntries, entries);
  fn(config);
}

void SndBRegionQueueCreateEx(PPCContext& ctx, uint8_t* base) {
  const uint32_t allocator = rex::Low32(ctx.r3), merge = rex::Low32(ctx.r4), entries = rex::Low32(ctx.r5), options = rex::Low32(ctx.r6);
  // The options are split up: the lock flag goes into the configuration, which also decides the
  // work size, and the mode goes to the allocation.
  WithConfig(ctx, base, rex::Load32(base, options + region::kOptLocked), merge, entries, [&](uint32_t config) {
    rex::CallGuest(ctx, base, addr::kSndBRegionQueueCreateWith, {config, allocator, rex::Load32(base, options + region::kOptMode)});
  });
}
void SndBRegionQueueNew(PPCContext& ctx, uint8_t* base) {
  const uint32_t allocator = rex::Low32(ctx.r3), merge = rex::Low32(ctx.r4), entries = rex::Low32(ctx.r5);
  // The plain form: no lock and allocation mode 1.
  WithConfig(ctx, base, 0, merge, entries, [&](uint32_t config) {
    rex::CallGuest(ctx, base, addr::kSndBRegionQueueCreateWith, {config, allocator, 1});
  });
}
void SndBRegionQueueHeapSizeEx(PPCContext& ctx, uint8_t* base) {
  const uint32_t merge = rex::Low32(ctx.r3), entries = rex::Low32(ctx.r4), options = rex::Low32(ctx.r5);
  // CreateOwned requests 8 bytes more than the work size, so kHeapAllowance, added on top here,
  // has to take in at least that prefix.
  WithConfig(ctx, base, rex::Load32(base, options + region::kOptLocked), merge, entries,
             [&](uint32_t config) { ctx.r3 = QueueWorkSize(base, config) + region::kHeapAllowance; });
}
// Reaches the heap-size body through the address, where the call trace counts it.
void SndBRegionQueueHeapSize(PPCContext& ctx, uint8_t* base) {
  const uint32_t merge = rex::Low32(ctx.r3), entries = rex::Low32(ctx.r4);
  rex::GuestStackFrame frame(ctx, base, 8);
  const uint32_t options = frame.Local();
  // The same choices SndBRegionQueueNew makes, no lock and mode 1, so the size given is the one
  // for a queue made that way.
  rex::Store32(base, options + region::kOptLocked, 0);
  rex::Store32(base, options + region::kOptMode, 1);
  rex::CallGuest(ctx, base, addr::kSndBRegionQueueHeapSizeEx, {merge, entries, options});
}

void SndBRegionBufferFinish(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = rex::Low32(ctx.r3);
  const uint32_t lock = rex::Load32(base, object + queue::kLock);
  // Without a lock there is nothing to take down. Clearing the field afterwards makes a second
  // finish return here instead of destroying the lock twice.
  if (lock == 0) return;
  rex::CallGuest(ctx, base, addr::kSndBLockDestroy, {lock});
  rex::Store32(base, object + queue::kLock, 0);
}
// Only for objects made through CreateOwned: the word 8 bytes in front of the object must be the
// allocator, and that same address is the block to free. The lock lies inside the block, so the
// finish has to come before the free.
void SndBRegionBufferDelete(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = rex::Low32(ctx.r3);
  const uint32_t allocator = rex::Load32(base, object - 8);
  rex::CallGuest(ctx, base, addr::kSndBRegionBufferFinish, {object});
  rex::CallGuest(ctx, base, addr::kSndBAllocatorFree, {allocator, object - 8});
}

// The queue's operations, each under the queue's lock when it has one.
struct Queue {
  // A view of a queue in guest memory: `at` is its address, and each accessor reads or writes the
  // guest words directly, so nothing is cached between calls. head and set_head do not check the
  // list index; the operations compare it with kLists beforehand.
  PPCContext& ctx;
  uint8_t* base;
  uint32_t at;
  uint32_t lock() const { return rex::Load32(base, at + queue::kLock); }
  uint32_t head(uint32_t i) const { return rex::Load32(base, at + queue::kHeads + 4 * i); }
  void set_head(uint32_t i, uint32_t e) { rex::Store32(base, at + queue::kHeads + 4 * i, e); }
  bool merges() const { return rex::Load32(base, at + queue::kMerge) == 1; }
  // Unlinks the first free entry and clears it, so the caller gets one whose next is already 0.
  // Returns 0 when the pool is used up.
  uint32_t Take() {
    const uint32_t e = rex::Load32(base, at + queue::kFree);
    if (e != 0) {
      rex::Store32(base, at + queue::kFree, rex::Load32(base, e + queue::kEntryNext));
      rex::FillGuest(base, e, 0, queue::kEntrySize);
    }
    return e;
  }
  // Wipes the entry and then links it in front of the free list. Callers must read the entry's
  // start, length and next before this, for afterwards next leads into the free list.
  void Release(uint32_t e) {
    rex::FillGuest(base, e, 0, queue::kEntrySize);
    rex::Store32(base, e + queue::kEntryNext, rex::Load32(base, at + queue::kFree));
    rex::Store32(base, at + queue::kFree, e);
  }
};
// Holds the queue's lock for a scope, early returns included. The lock's address is read again on
// leaving, so the field must not change in between. Entering uses the guest registers, so
// operations copy their arguments out first.
struct Locked {
  Queue& queue;
  explicit Locked(Queue& q) : queue(q) { LockEnter(q.ctx, q.base, q.lock()); }
  ~Locked() { LockLeave(queue.ctx, queue.base, queue.lock()); }
};

void SndBRegionQueueReset(PPCContext& ctx, uint8_t* base) {
  Queue queue{ctx, base, rex::Low32(ctx.r3)};
  Locked held(queue);
  for (uint32_t i = 0; i < queue::kLists; ++i) {
    for (uint32_t e = queue.head(i); e != 0;) {
      // Read before the release, which overwrites it; otherwise the walk would go on into the free
      // list.
      const uint32_t next = rex::Load32(base, e + queue::kEntryNext);
      queue.Release(e);
      e = next;
    }
    queue.set_head(i, 0);
  }
}

// Takes bytes from the front of one list into `out`, from the first entry only, even if more was
// wanted and further entries follow.
void SndBRegionQueueAcquire(PPCContext& ctx, uint8_t* base) {
  Queue queue{ctx, base, rex::Low32(ctx.r3)};
  const uint32_t index = rex::Low32(ctx.r4), wanted = rex::Low32(ctx.r5), out = rex::Low32(ctx.r6);
  Locked held(queue);
  // Written ahead of the checks, so a bad index, an empty list or a refused cut all leave the
  // caller with {0, 0}.
  SetRegion(base, out, 0, 0);
  if (index >= queue::kLists) return;
  const uint32_t e = queue.head(index);
  if (e == 0) return;
  const uint32_t start = rex::Load32(base, e + queue::kEntryStart), length = rex::Load32(base, e + queue::kEntryLength);
  if (length <= wanted) {
    SetRegion(base, out, start, length);
    // The head moves on before the entry is released, since the release overwrites its next.
    queue.set_head(index, rex::Load32(base, e + queue::kEntryNext));
    queue.Release(e);
  } else if (queue.merges()) {
    SetRegion(base, out, start, wanted);
    rex::Store32(base, e + queue::kEntryStart, start + wanted);
    rex::Store32(base, e + queue::kEntryLength, length - wanted);
  }
}

// A region that finds no free entry is dropped; the loss is reported, since the caller sized the pool.
uint32_t TakeOrReport(Queue& queue) {
  // Both callers hold the queue's lock here, so the notifier and its callback run with that lock
  // still held.
  const uint32_t e = queue.Take();
  if (e == 0) rex::CallGuest(queue.ctx, queue.base, addr::kSndBNotify0, {0, addr::text::kMsgQueueNoEntry});
  return e;
}

// Appends a region at the back of a list. A start of 0 means no region, so it is ignored like a
// length of 0 or a list index out of range.
void SndBRegionQueueSubmit(PPCContext& ctx, uint8_t* base) {
  Queue queue{ctx, base, rex::Low32(ctx.r3)};
  const uint32_t index = rex::Low32(ctx.r4), region = rex::Low32(ctx.r5);
  const uint32_t start = rex::Load32(base, region + region::kStart), length = rex::Load32(base, region + region::kLength);
  if (start == 0 || length == 0 || index >= queue::kLists) return;
  Locked held(queue);
  uint32_t last = 0;
  // No tail is stored, so each submit walks the list to its last entry; `last` stays 0 for an
  // empty list.
  for (uint32_t e = queue.head(index); e != 0; e = rex::Load32(base, e + queue::kEntryNext)) last = e;
  // Merging needs the new region to begin exactly where the last one ends: {0x1000, 0x200}
  // followed by {0x1200, 0x80} becomes {0x1000, 0x280} and uses no pool entry.
  if (queue.merges() && last != 0 && rex::Load32(base, last + queue::kEntryStart) + rex::Load32(base, last + queue::kEntryLength) == start) {
    rex::Store32(base, last + queue::kEntryLength, rex::Load32(base, last + queue::kEntryLength) + length);
    return;
  }
  const uint32_t e = TakeOrReport(queue);
  if (e == 0) return;
  rex::Store32(base, e + queue::kEntryStart, start);
  rex::Store32(base, e + queue::kEntryLength, length);
  if (last != 0) {
    // The new entry's next is still 0 from Take, which makes it the end of the list.
    rex::Store32(base, last + queue::kEntryNext, e);
  } else {
    queue.set_head(index, e);
  }
}

// The counterpart of submit at the front of the list, so bytes returned are the next to be
// acquired.
void SndBRegionQueueGiveBack(PPCContext& ctx, uint8_t* base) {
  Queue queue{ctx, base, rex::Low32(ctx.r3)};
  const uint32_t index = rex::Low32(ctx.r4), region = rex::Low32(ctx.r5);
  const uint32_t start = rex::Load32(base, region + region::kStart), length = rex::Load32(base, region + region::kLength);
  if (start == 0 || length == 0 || index >= queue::kLists) return;
  Locked held(queue);
  const uint32_t first = queue.head(index);
  // Undoes a cut: with {0x1100, 0x300} at the head, giving back {0x1000, 0x100} restores {0x1000,
  // 0x400}. The region must end exactly where the first entry starts.
  if (queue.merges() && first != 0 && start + length == rex::Load32(base, first + queue::kEntryStart)) {
    rex::Store32(base, first + queue::kEntryStart, start);
    rex::Store32(base, first + queue::kEntryLength, rex::Load32(base, first + queue::kEntryLength) + length);
    return;
  }
  const uint32_t e = TakeOrReport(queue);
  if (e == 0) return;
  rex::Store32(base, e + queue::kEntryStart, start);
  rex::Store32(base, e + queue::kEntryLength, length);
  rex::Store32(base, e + queue::kEntryNext, first);
  queue.set_head(index, e);
}

// Adds up the lengths in one list; an index out of range gives 0.
void SndBRegionQueueAmount(PPCContext& ctx, uint8_t* base) {
  Queue queue{ctx, base, rex::Low32(ctx.r3)};
  const uint32_t index = rex::Low32(ctx.r4);
  uint32_t sum = 0;
  {
    Locked held(queue);
    if (index < queue::kLists) {
      for (uint32_t e = queue.head(index); e != 0; e = rex::Load32(base, e + queue::kEntryNext)) sum += rex::Load32(base, e + queue::kEntryLength);
    }
  }
  ctx.r3 = sum;  // after the leave, which uses r3
}

void SndBRegionQueueFreeEntries(PPCContext& ctx, uint8_t* base) {
  Queue queue{ctx, base, rex::Low32(ctx.r3)};
  uint32_t n = 0;
  {
    Locked held(queue);
    // Counted by walking the free list, under the lock so that no entry is taken or released
    // midway.
    for (uint32_t e = rex::Load32(base, queue.at + queue::kFree); e != 0; e = rex::Load32(base, e + queue::kEntryNext)) ++n;
  }
  ctx.r3 = n;
}

}  // namespace

REX_GUEST_FUNCTION(addr::kSndBIfaceCall0Tagged, SndBIfaceCall0Tagged)
REX_GUEST_FUNCTION(addr::kSndBIfaceCall1, SndBIfaceCall<1>)
REX_GUEST_FUNCTION(addr::kSndBIfaceCall2, SndBIfaceCall<2>)
REX_GUEST_FUNCTION(addr::kSndBIfaceCall3, SndBIfaceCall<3>)
REX_GUEST_FUNCTION(addr::kSndBIfaceCall4, SndBIfaceCall<4>)
REX_GUEST_FUNCTION(addr::kSndBIfaceCall5, SndBIfaceCall<5>)
REX_GUEST_FUNCTION(addr::kSndBArenaInit, SndBArenaInit)
REX_GUEST_FUNCTION(addr::kSndBArenaTake, SndBArenaTake)
REX_GUEST_FUNCTION(addr::kSndBRegionSplit, SndBRegionSplit)
REX_GUEST_FUNCTION(addr::kSndBBufferAcquireWrite, SndBBufferAcquireWrite)
REX_GUEST_FUNCTION(addr::kSndBBufferAcquireRead, SndBBufferAcquireRead)
REX_GUEST_FUNCTION(addr::kSndBBufferDataAmount, SndBBufferDataAmount)
REX_GUEST_FUNCTION(addr::kSndBBufferCommitWrite, SndBBufferCommitWrite)
REX_GUEST_FUNCTION(addr::kSndBBufferCommitRead, SndBBufferCommitRead)
// The buffer calls that the voice's decoders and source node run in place while these stand
// (ring_direct.h).
namespace {
// The variable exists for its initializer, which publishes the calls at program start. The &&
// chain stops at the first Publish that returns false, leaving the later ones unpublished. Each
// address must be paired with the function registered for it above.
[[maybe_unused]] const bool buffer_calls_published =
    ring_direct::Publish(addr::kSndBBufferAcquireRead, &SndBBufferAcquireRead) &&
    ring_direct::Publish(addr::kSndBBufferAcquireWrite, &SndBBufferAcquireWrite) &&
    ring_direct::Publish(addr::kSndBBufferCommitRead, &SndBBufferCommitRead) &&
    ring_direct::Publish(addr::kSndBBufferCommitWrite, &SndBBufferCommitWrite) &&
    ring_direct::Publish(addr::kSndBBufferDataAmount, &SndBBufferDataAmount) &&
    ring_direct::Publish(addr::kSndBIfaceCall5, &SndBIfaceCall<5>);
}  // namespace
REX_GUEST_FUNCTION(addr::kSndBRegionQueueWorkSize, SndBRegionQueueWorkSize)
REX_GUEST_FUNCTION(addr::kSndBRegionQueueBuild, SndBRegionQueueBuild)
REX_GUEST_FUNCTION(addr::kSndBRegionQueueCreateWith, SndBRegionQueueCreateWith)
REX_GUEST_FUNCTION(addr::kSndBRegionQueueCreateEx, SndBRegionQueueCreateEx)
REX_GUEST_FUNCTION(addr::kSndBRegionQueueNew, SndBRegionQueueNew)
REX_GUEST_FUNCTION(addr::kSndBRegionQueueHeapSizeEx, SndBRegionQueueHeapSizeEx)
REX_GUEST_FUNCTION(addr::kSndBRegionQueueHeapSize, SndBRegionQueueHeapSize)
REX_GUEST_FUNCTION(addr::kSndBRegionBufferFinish, SndBRegionBufferFinish)
REX_GUEST_FUNCTION(addr::kSndBRegionBufferDelete, SndBRegionBufferDelete)
REX_GUEST_FUNCTION(addr::kSndBRegionQueueReset, SndBRegionQueueReset)
REX_GUEST_FUNCTION(addr::kSndBRegionQueueAcquire, SndBRegionQueueAcquire)
REX_GUEST_FUNCTION(addr::kSndBRegionQueueSubmit, SndBRegionQueueSubmit)
REX_GUEST_FUNCTION(addr::kSndBRegionQueueGiveBack, SndBRegionQueueGiveBack)
REX_GUEST_FUNCTION(addr::kSndBRegionQueueAmount, SndBRegionQueueAmount)
REX_GUEST_FUNCTION(addr::kSndBRegionQueueFreeEntries, SndBRegionQueueFreeEntries)

}  // namespace game::audio_b_base
