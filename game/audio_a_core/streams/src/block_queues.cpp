// Block queues: four queues of regions (sides 0 to 3), each region described by one of the owner's
// 16-byte block descriptors. With splitting on, a take may hand out the front of the head region and
// touching regions merge. Nothing in this system opens one; the pool is started and stopped with the
// other driver kinds.
#include <optional>

#include "streams_internal.h"

namespace game::audio_a_core {
namespace {

using namespace streams;
using rex::Load32;
using rex::Load8;
using rex::Store32;

// Keeps regions in four singly linked lists per queue, with a fifth list for free descriptors.
// Commit appends at the tail of a side, take removes from the head, and give back puts a region in
// front again. The entry points read their arguments from guest registers, and go on to the list
// work only if Usable accepts the queue; otherwise it sends a notice naming the operation and the
// problem. Reset has to thread the free list before a commit can find a descriptor, and the
// record's block array and count must be set before that.
bool Usable(PPCContext& ctx, uint8_t* base, uint32_t q, DriverOp op) {
  // The null test comes first, so the open byte is not read through a null handle.
  if (q != 0 && Load8(base, q + stream_handle::kOpen) != 0) return true;
  rex::CallGuest(ctx, base, addr::kSndADriverNotice,
                 {addr::kTextBlockQueuePrefixes + uint32_t(op) * kDriverTextStride,
                  ProblemText(q == 0 ? Problem::kNullHandle : Problem::kNotOpen)});
  return false;
}
// The code is -3 for a refused side and for an empty free list alike, so a callback cannot tell
// them apart by it.
void QueueEvent(PPCContext& ctx, uint8_t* base, uint32_t q) { Event(ctx, base, q, block_queue::kEventFn, block_queue::kEventUser, -3); }
// Only the value 1 turns splitting on; another nonzero byte counts as off.
bool Split(const uint8_t* base, uint32_t q) { return Load8(base, q + block_queue::kSplit) == 1; }
// Does not check the side. Side 3 gives q + 40, the last head, but side 4 would give q + 44, which
// is kEventFn, so SideOk has to come first.
uint32_t HeadWord(uint32_t q, int32_t side) { return q + block_queue::kQueues + 4 * uint32_t(side); }
// The cast turns a negative side into a large number, so one comparison refuses both ends: -1
// becomes 0xFFFFFFFF.
bool SideOk(int32_t side) { return uint32_t(side) < block_queue::kSides; }

uint32_t Next(const uint8_t* base, uint32_t b) { return Load32(base, b + block::kNext); }
uint32_t Pointer(const uint8_t* base, uint32_t b) { return Load32(base, b + block::kPointer); }
int32_t Length(const uint8_t* base, uint32_t b) { return rex::LoadS32(base, b + block::kLength); }
// Leaves the word at block::kWord as it was.
void SetBlock(uint8_t* base, uint32_t b, uint32_t next, uint32_t pointer, int32_t length) {
  Store32(base, b + block::kNext, next);
  Store32(base, b + block::kPointer, pointer);
  SetS32(base, b + block::kLength, length);
}

// A descriptor from the front of the free list, or 0.
uint32_t TakeFree(uint8_t* base, uint32_t q) {
  const uint32_t b = Load32(base, q + block_queue::kFreeList);
  // The descriptor's own next word still points into the free list, so the caller must overwrite
  // it with SetBlock when linking the descriptor elsewhere.
  if (b != 0) Store32(base, q + block_queue::kFreeList, Next(base, b));
  return b;
}

void ResetLocked(uint8_t* base, uint32_t q) {
  const uint32_t blocks = Load32(base, q + block_queue::kBlocks);
  const int32_t count = rex::LoadS32(base, q + block_queue::kBlockCount);
  // Every descriptor goes back to the free list, so regions still queued are dropped without being
  // handed to anyone.
  Store32(base, q + block_queue::kFreeList, blocks);
  // Links each descriptor to the following one except the last: with a count of 3 it writes 0 to 1
  // and 1 to 2, and the store after the loop ends the list at 2.
  for (int32_t i = 0; i + 1 < count; ++i) {
    SetBlock(base, blocks + uint32_t(i) * block::kBytes, blocks + uint32_t(i + 1) * block::kBytes, 0, 0);
  }
  SetBlock(base, blocks + uint32_t(count > 1 ? count - 1 : 0) * block::kBytes, 0, 0, 0);
  for (int32_t side = 0; side < int32_t(block_queue::kSides); ++side) Store32(base, HeadWord(q, side), 0);
}

void TakeLocked(PPCContext& ctx, uint8_t* base, uint32_t q, int32_t side, int32_t max, uint32_t out) {
  if (!SideOk(side)) {
    // The out region is written on every path, and here before the event, so a callback already
    // finds it empty.
    StoreRegion(base, out, {});
    QueueEvent(ctx, base, q);
    return;
  }
  const uint32_t head = Load32(base, HeadWord(q, side));
  // An empty side is an ordinary result and raises no event.
  if (head == 0) {
    StoreRegion(base, out, {});
    return;
  }
  const int32_t length = Length(base, head);
  // max is an upper limit, not a demand: a head of 100 bytes taken with max 4096 gives 100, and
  // the next region is not joined to it.
  if (max >= length) {
    StoreRegion(base, out, {Pointer(base, head), length});
    // The head's next word must be read before the following store reuses it for the free list.
    Store32(base, HeadWord(q, side), Next(base, head));
    Store32(base, head + block::kNext, Load32(base, q + block_queue::kFreeList));
    Store32(base, q + block_queue::kFreeList, head);
  } else if (Split(base, q)) {
    // The descriptor stays queued and shrinks from the front: a head of {0x1000, 100} taken with
    // max 40 gives {0x1000, 40} and leaves {0x1028, 60}.
    const uint32_t pointer = Pointer(base, head);
    StoreRegion(base, out, {pointer, max});
    Store32(base, head + block::kPointer, pointer + uint32_t(max));
    SetS32(base, head + block::kLength, length - max);
  } else {
    // Without splitting a region goes out whole or not at all. It stays queued, and the caller
    // must ask with a larger max.
    StoreRegion(base, out, {});
  }
}

void CommitLocked(PPCContext& ctx, uint8_t* base, uint32_t q, int32_t side, uint32_t region_address) {
  if (!SideOk(side)) return QueueEvent(ctx, base, q);
  const Region region = LoadRegion(base, region_address);
  if (region.Empty()) return;
  uint32_t tail = 0;
  // Only heads are stored, so the tail is found by walking the list, at a cost that grows with its
  // length.
  for (uint32_t b = Load32(base, HeadWord(q, side)); b != 0; b = Next(base, b)) tail = b;
  // Merging uses no descriptor: a tail of {0x1000, 0x100} and a region at 0x1100 of 0x80 bytes
  // become {0x1000, 0x180}.
  if (Split(base, q) && tail != 0 && Pointer(base, tail) + uint32_t(Length(base, tail)) == region.pointer) {
    SetS32(base, tail + block::kLength, Length(base, tail) + region.length);
    return;
  }
  const uint32_t b = TakeFree(base, q);
  // The region is not queued in this case, and the event is the only sign of it.
  if (b == 0) return QueueEvent(ctx, base, q);
  SetBlock(base, b, 0, region.pointer, region.length);
  Store32(base, tail != 0 ? tail + block::kNext : HeadWord(q, side), b);
}

void GiveBackLocked(PPCContext& ctx, uint8_t* base, uint32_t q, int32_t side, uint32_t region_address) {
  if (!SideOk(side)) return QueueEvent(ctx, base, q);
  const Region region = LoadRegion(base, region_address);
  if (region.Empty()) return;
  const uint32_t head = Load32(base, HeadWord(q, side));
  // Undoes a split take: {0x1000, 40} given back before a head of {0x1028, 60} restores {0x1000,
  // 100}. Regions from several takes must come back latest first to regain their order.
  if (Split(base, q) && head != 0 && region.pointer + uint32_t(region.length) == Pointer(base, head)) {
    Store32(base, head + block::kPointer, region.pointer);
    SetS32(base, head + block::kLength, Length(base, head) + region.length);
    return;
  }
  const uint32_t b = TakeFree(base, q);
  if (b == 0) return QueueEvent(ctx, base, q);
  SetBlock(base, b, head, region.pointer, region.length);
  Store32(base, HeadWord(q, side), b);
}

// The optional hold lives until the function returns, so it also covers the notices and events
// raised inside.
template <bool kTakeLock>
void Reset(PPCContext& ctx, uint8_t* base) {
  const uint32_t q = uint32_t(ctx.r3);
  std::optional<SubsysHold> hold;
  if (kTakeLock) hold.emplace(ctx, base);
  if (Usable(ctx, base, q, DriverOp::kReset)) ResetLocked(base, q);
}
template <bool kTakeLock>
void Take(PPCContext& ctx, uint8_t* base) {
  // Arguments are copied out first, because the hold and the calls that follow are given the same
  // ctx.
  const uint32_t q = uint32_t(ctx.r3), out = uint32_t(ctx.r6);
  const int32_t side = rex::LowS32(ctx.r4), max = rex::LowS32(ctx.r5);
  std::optional<SubsysHold> hold;
  if (kTakeLock) hold.emplace(ctx, base);
  if (Usable(ctx, base, q, DriverOp::kTake)) TakeLocked(ctx, base, q, side, max, out);
}
template <bool kTakeLock>
void Commit(PPCContext& ctx, uint8_t* base) {
  const uint32_t q = uint32_t(ctx.r3), region_address = uint32_t(ctx.r5);
  const int32_t side = rex::LowS32(ctx.r4);
  std::optional<SubsysHold> hold;
  if (kTakeLock) hold.emplace(ctx, base);
  if (Usable(ctx, base, q, DriverOp::kCommit)) CommitLocked(ctx, base, q, side, region_address);
}
template <bool kTakeLock>
void GiveBack(PPCContext& ctx, uint8_t* base) {
  const uint32_t q = uint32_t(ctx.r3), region_address = uint32_t(ctx.r5);
  const int32_t side = rex::LowS32(ctx.r4);
  std::optional<SubsysHold> hold;
  if (kTakeLock) hold.emplace(ctx, base);
  if (Usable(ctx, base, q, DriverOp::kGiveBack)) GiveBackLocked(ctx, base, q, side, region_address);
}

void SndABlockQueueClose(PPCContext& ctx, uint8_t* base) {
  const uint32_t q = uint32_t(ctx.r3);
  SubsysHold hold(ctx, base);
  // Clears the open byte along with the rest, so later operations are refused as not open. The
  // descriptor array is outside the record and is not touched.
  if (Usable(ctx, base, q, DriverOp::kClose)) rex::FillGuest(base, q, 0, block_queue::kBytes);
}

void SndABlockQueueQuery(PPCContext& ctx, uint8_t* base) {
  const uint32_t q = uint32_t(ctx.r3);
  const int32_t side = rex::LowS32(ctx.r4);
  SubsysHold hold(ctx, base);
  ctx.r3 = 0;
  if (!Usable(ctx, base, q, DriverOp::kQuery)) return;
  if (!SideOk(side)) {
    QueueEvent(ctx, base, q);
    // QueueEvent was given ctx after the first zero was stored, so the result is set again.
    ctx.r3 = 0;
    return;
  }
  // Adds up the whole side, which can be more than one take returns: regions of 100 and 50 give
  // 150, yet a take with max 150 gets 100.
  int32_t sum = 0;
  for (uint32_t b = Load32(base, HeadWord(q, side)); b != 0; b = Next(base, b)) sum += Length(base, b);
  ctx.r3 = uint32_t(sum);
}

void SndABlockQueueName(PPCContext& ctx, uint8_t* base) {
  const uint32_t q = uint32_t(ctx.r3);
  SubsysHold hold(ctx, base);
  ctx.r3 = Usable(ctx, base, q, DriverOp::kName) ? Load32(base, q + stream_handle::kName) : 0;
}

void SndABlockQueueSetEventCallback(PPCContext& ctx, uint8_t* base) {
  const uint32_t q = uint32_t(ctx.r3), fn = uint32_t(ctx.r4), user = uint32_t(ctx.r5);
  SubsysHold hold(ctx, base);
  if (!Usable(ctx, base, q, DriverOp::kSetEventCallback)) return;
  // Both words change under one hold, so the function and its user value stay a pair. A reset
  // keeps them, and a close clears them.
  Store32(base, q + block_queue::kEventFn, fn);
  Store32(base, q + block_queue::kEventUser, user);
}

// SndABlockQueuePeek (r3 = queue, r4 = side, r5 = wanted, r6 = out count) -> 1 when one take of the
// wanted bytes would give exactly that many
void SndABlockQueuePeek(PPCContext& ctx, uint8_t* base) {
  const uint32_t q = uint32_t(ctx.r3), out = uint32_t(ctx.r6);
  const int32_t side = rex::LowS32(ctx.r4), wanted = rex::LowS32(ctx.r5);
  SubsysHold hold(ctx, base);
  ctx.r3 = 0;
  if (!Usable(ctx, base, q, DriverOp::kPeek)) return;
  // Stored only after Usable, so a refused queue leaves the out count unwritten, while a refused
  // side or an empty one yields 0.
  SetS32(base, out, 0);
  if (!SideOk(side)) {
    QueueEvent(ctx, base, q);
    ctx.r3 = 0;
    return;
  }
  const uint32_t head = Load32(base, HeadWord(q, side));
  if (head == 0) return;
  const int32_t length = Length(base, head);
  SetS32(base, out, length);
  // With a head of 100 and 60 wanted, the answer is 1 when splitting and 0 otherwise, since an
  // unsplit take of 60 gives nothing. The out count is 100 either way.
  ctx.r3 = (Split(base, q) ? length >= wanted : length == wanted) ? 1 : 0;
}

// The kind's event, for an owner that opens a queue: one notice whatever the code.
void SndABlockQueueDefaultEvent(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, ap::kSndAReportNotice2, {addr::kTextBlockQueueEvent});
}

}  // namespace

// The template argument must match the address: the Locked names get the versions without a hold,
// and the plain names get those that take it.
REX_GUEST_FUNCTION(addr::kSndABlockQueueClose, SndABlockQueueClose)
REX_GUEST_FUNCTION(addr::kSndABlockQueueReset, Reset<true>)
REX_GUEST_FUNCTION(addr::kSndABlockQueueTake, Take<true>)
REX_GUEST_FUNCTION(addr::kSndABlockQueueGiveBack, GiveBack<true>)
REX_GUEST_FUNCTION(addr::kSndABlockQueueCommit, Commit<true>)
REX_GUEST_FUNCTION(addr::kSndABlockQueueQuery, SndABlockQueueQuery)
REX_GUEST_FUNCTION(addr::kSndABlockQueueName, SndABlockQueueName)
REX_GUEST_FUNCTION(addr::kSndABlockQueueSetEventCallback, SndABlockQueueSetEventCallback)
REX_GUEST_FUNCTION(addr::kSndABlockQueuePeek, SndABlockQueuePeek)
REX_GUEST_FUNCTION(addr::kSndABlockQueueResetLocked, Reset<false>)
REX_GUEST_FUNCTION(addr::kSndABlockQueueTakeLocked, Take<false>)
REX_GUEST_FUNCTION(addr::kSndABlockQueueCommitLocked, Commit<false>)
REX_GUEST_FUNCTION(addr::kSndABlockQueueGiveBackLocked, GiveBack<false>)
REX_GUEST_FUNCTION(addr::kSndABlockQueueDefaultEvent, SndABlockQueueDefaultEvent)

}  // namespace game::audio_a_core
