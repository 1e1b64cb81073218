// Ring buffers: two sides (free space and data) over a caller's buffer, and an overhang after its
// end that mirrors the ring's first bytes, so a region may run past the end in one piece. Also the
// module starts of all three driver pools, the drivers' notice builder and the region splitter.
//
// A commit is checked against the ring: the region must lie within the buffer and its overhang, and
// be the front of what the other side has handed out and not yet returned. A foreign region, or one
// held across a reset or close, is refused with event -3 rather than copied or counted.
#include <algorithm>
#include <optional>

#include "guest/imports.h"
#include "streams_internal.h"

namespace game::audio_a_core {
namespace {

using namespace streams;
using rex::Load32;
using rex::Store32;

// ---- the pools' module starts and stops ----

void PoolStart(PPCContext& ctx, uint8_t* base, uint32_t starts, uint32_t pool, uint32_t count, uint32_t bytes) {
  rex::CallGuest(ctx, base, ap::kSndASubsysInit);
  SubsysHold hold(ctx, base);
  const int32_t n = rex::LoadS32(base, starts);
  if (n == 0) ClearPool(base, pool, count, bytes);
  SetS32(base, starts, n + 1);
}

// A stop without a start is refused: the count stays at 0 and the lock's reference is not dropped.
void PoolStop(PPCContext& ctx, uint8_t* base, uint32_t starts, uint32_t pool, uint32_t count, uint32_t bytes) {
  {
    SubsysHold hold(ctx, base);
    const int32_t n = rex::LoadS32(base, starts);
    if (n <= 0) return;
    SetS32(base, starts, n - 1);
    if (n == 1) ClearPool(base, pool, count, bytes);
  }
  rex::CallGuest(ctx, base, ap::kSndASubsysFinish);
}

void SndARingModuleStart(PPCContext& ctx, uint8_t* base) {
  PoolStart(ctx, base, addr::kRingStarts, addr::kRings, ring::kCount, ring::kBytes);
}
void SndARingModuleStop(PPCContext& ctx, uint8_t* base) {
  PoolStop(ctx, base, addr::kRingStarts, addr::kRings, ring::kCount, ring::kBytes);
}
void SndAMemReaderModuleStart(PPCContext& ctx, uint8_t* base) {
  PoolStart(ctx, base, addr::kMemReaderStarts, addr::kMemReaders, mem_reader::kCount, mem_reader::kBytes);
}
void SndAMemReaderModuleStop(PPCContext& ctx, uint8_t* base) {
  PoolStop(ctx, base, addr::kMemReaderStarts, addr::kMemReaders, mem_reader::kCount, mem_reader::kBytes);
}
void SndABlockQueueModuleStart(PPCContext& ctx, uint8_t* base) {
  PoolStart(ctx, base, addr::kBlockQueueStarts, addr::kBlockQueues, block_queue::kCount, block_queue::kBytes);
}
void SndABlockQueueModuleStop(PPCContext& ctx, uint8_t* base) {
  PoolStop(ctx, base, addr::kBlockQueueStarts, addr::kBlockQueues, block_queue::kCount, block_queue::kBytes);
}

// SndADriverNotice (r3 = prefix, r4 = problem): one notice "prefix problem", at most 63 characters.
void SndADriverNotice(PPCContext& ctx, uint8_t* base) {
  const uint32_t prefix = uint32_t(ctx.r3), problem = uint32_t(ctx.r4);
  constexpr uint32_t kBufferBytes = 64;
  rex::GuestStackFrame frame(ctx, base, kBufferBytes);
  const uint32_t buffer = frame.Local();
  rex::CallGuest(ctx, base, addr::kSndAStrCopy, {buffer, kBufferBytes, prefix});
  rex::CallGuest(ctx, base, addr::kSndAStrAppend, {buffer, kBufferBytes, problem});
  rex::CallGuest(ctx, base, ap::kSndAReportNotice2, {buffer});
}

// SndARingRegion (r3 = region, r4 = limit, r5 = out first, r6 = out rest): either output may be the
// input.
void RingRegion(uint8_t* base, uint32_t in, int32_t limit, uint32_t first_out, uint32_t rest_out) {
  const Region r = LoadRegion(base, in);
  const int32_t first = std::min(r.length, limit);
  const int32_t rest = r.length - first;
  StoreRegion(base, first_out, {r.pointer, first});
  StoreRegion(base, rest_out, {rest != 0 ? r.pointer + uint32_t(first) : 0, rest});
}
void SndARingRegionEntry(PPCContext& ctx, uint8_t* base) {
  RingRegion(base, uint32_t(ctx.r3), rex::LowS32(ctx.r4), uint32_t(ctx.r5), uint32_t(ctx.r6));
}

// ---- ring buffers ----

int32_t Field(const uint8_t* base, uint32_t r, uint32_t f) { return rex::LoadS32(base, r + f); }
void SetField(uint8_t* base, uint32_t r, uint32_t f, int32_t v) { SetS32(base, r + f, v); }

// The notice of a null or closed ring (and, where asked, one of size 0); true when it may go on.
bool Usable(PPCContext& ctx, uint8_t* base, uint32_t r, DriverOp op, bool needs_size = false) {
  Problem problem;
  if (r == 0) {
    problem = Problem::kNullHandle;
  } else if (Load32(base, r + stream_handle::kOpen) == 0) {
    problem = Problem::kNotOpen;
  } else if (needs_size && Field(base, r, ring::kSize) == 0) {
    problem = Problem::kZeroSize;
  } else {
    return true;
  }
  rex::CallGuest(ctx, base, addr::kSndADriverNotice,
                 {addr::kTextRingPrefixes + uint32_t(op) * kDriverTextStride, ProblemText(problem)});
  return false;
}

void RingEvent(PPCContext& ctx, uint8_t* base, uint32_t r, int32_t code) {
  Event(ctx, base, r, ring::kEventFn, ring::kEventUser, code);
}

// The offset and count fields of a side; false for a side a ring does not have.
bool SideFields(int32_t side, uint32_t* pos, uint32_t* avail) {
  if (side == 0) {
    *pos = ring::kWritePos;
    *avail = ring::kFreeBytes;
  } else if (side == 1) {
    *pos = ring::kReadPos;
    *avail = ring::kDataBytes;
  } else {
    return false;
  }
  return true;
}

void ResetLocked(uint8_t* base, uint32_t r) {
  SetField(base, r, ring::kDataBytes, 0);
  SetField(base, r, ring::kWritePos, 0);
  SetField(base, r, ring::kReadPos, 0);
  SetField(base, r, ring::kFreeBytes, Field(base, r, ring::kSize));
}

void TakeLocked(PPCContext& ctx, uint8_t* base, uint32_t r, int32_t side, int32_t max, uint32_t out) {
  uint32_t pos_field, avail_field;
  if (!SideFields(side, &pos_field, &avail_field)) {
    StoreRegion(base, out, {});
    RingEvent(ctx, base, r, -3);
    return;
  }
  const int32_t size = Field(base, r, ring::kSize), pos = Field(base, r, pos_field), avail = Field(base, r, avail_field);
  const int32_t len = std::min({avail, size + Field(base, r, ring::kOverhang) - pos, max});
  StoreRegion(base, out, {Load32(base, r + ring::kBuffer) + uint32_t(pos), len});
  SetField(base, r, pos_field, Mod(pos + len, size));
  SetField(base, r, avail_field, avail - len);
}

// Where the bytes handed out by a side and not yet returned begin (offset in the ring), and how many
// there are. Side 0's begin where the data ends; side 1's where the free space ends.
struct Held {
  int32_t start, length;
};
Held HeldBy(const uint8_t* base, uint32_t r, int32_t side) {
  const int32_t size = Field(base, r, ring::kSize);
  const int32_t data = Field(base, r, ring::kDataBytes), free = Field(base, r, ring::kFreeBytes);
  const int32_t read = Field(base, r, ring::kReadPos), write = Field(base, r, ring::kWritePos);
  const int32_t total = size - data - free;
  const int32_t start0 = Mod(read + data, size), start1 = Mod(write + free, size);
  int32_t held0 = Mod(Mod(write - start0, size) + size, size);
  if (held0 == 0 && total == size) held0 = size;  // one side holds the whole ring: either may
  if (side == 0) return {start0, std::min(held0, total)};
  return {start1, total == size && held0 == size ? size : total - held0};
}

// Whether a region may be committed to `side`: it lies within the buffer and its overhang, and it is
// the front of what the other side holds.
bool CommitFits(const uint8_t* base, uint32_t r, int32_t side, Region region) {
  const int64_t size = Field(base, r, ring::kSize), overhang = Field(base, r, ring::kOverhang);
  const int64_t off = int64_t(region.pointer) - int64_t(Load32(base, r + ring::kBuffer));
  if (size <= 0 || off < 0 || off + region.length > size + overhang) return false;
  const Held held = HeldBy(base, r, 1 - side);
  return region.length <= held.length && off % size == held.start;
}

void CommitLocked(PPCContext& ctx, uint8_t* base, uint32_t r, int32_t side, uint32_t region_address) {
  const Region region = LoadRegion(base, region_address);
  if (region.Empty()) return;
  if ((side != 0 && side != 1) || !CommitFits(base, r, side, region)) {
    StoreRegion(base, region_address, {});
    RingEvent(ctx, base, r, -3);
    return;
  }
  if (side == 0) {
    SetField(base, r, ring::kFreeBytes, Field(base, r, ring::kFreeBytes) + region.length);
    return;
  }
  const uint32_t buffer = Load32(base, r + ring::kBuffer);
  const int32_t size = Field(base, r, ring::kSize), overhang = Field(base, r, ring::kOverhang);
  const int32_t off = int32_t(region.pointer - buffer);
  if (off < overhang) {
    const int32_t n = std::min(region.length, overhang - off);
    rex::CallGuest(ctx, base, guest::kMemmove, {buffer + uint32_t(size + off), region.pointer, uint32_t(n)});
  }
  const int32_t end = off + region.length;
  if (end > size) {
    const int32_t n = std::min(region.length, end - size);
    rex::CallGuest(ctx, base, guest::kMemmove, {buffer, buffer + uint32_t(end - n), uint32_t(n)});
  }
  SetField(base, r, ring::kDataBytes, Field(base, r, ring::kDataBytes) + region.length);
}

void GiveBackLocked(PPCContext& ctx, uint8_t* base, uint32_t r, int32_t side, uint32_t region_address) {
  const Region region = LoadRegion(base, region_address);
  if (region.Empty()) return;
  uint32_t pos_field, avail_field;
  if (!SideFields(side, &pos_field, &avail_field)) {
    StoreRegion(base, region_address, {});
    RingEvent(ctx, base, r, -3);
    return;
  }
  const int32_t size = Field(base, r, ring::kSize);
  const int32_t new_pos = Mod(Field(base, r, pos_field) - region.length + size, size);
  const int32_t off = int32_t(region.pointer - Load32(base, r + ring::kBuffer));
  const int32_t off_mod = off - (size == 0 ? 0 : off / size) * size;
  if (new_pos != off_mod) {
    RingEvent(ctx, base, r, -3);
    return;
  }
  SetField(base, r, pos_field, new_pos);
  SetField(base, r, avail_field, Field(base, r, avail_field) + region.length);
}

// SndARingOpen (r3 = buffer, r4 = size, r5 = overhang) -> ring or 0
void SndARingOpen(PPCContext& ctx, uint8_t* base) {
  const uint32_t buffer = uint32_t(ctx.r3);
  const int32_t size = rex::LowS32(ctx.r4), overhang = rex::LowS32(ctx.r5);
  SubsysHold hold(ctx, base);
  ctx.r3 = 0;
  for (uint32_t i = 0; i < ring::kCount; ++i) {
    const uint32_t r = addr::kRings + i * ring::kBytes;
    if (Load32(base, r + stream_handle::kOpen) != 0) continue;
    Store32(base, r + stream_handle::kDriver, addr::kRingDriver);
    Store32(base, r + stream_handle::kOpen, 1);
    Store32(base, r + stream_handle::kName, addr::kTextRingName);
    Store32(base, r + ring::kBuffer, buffer);
    SetField(base, r, ring::kSize, size);
    SetField(base, r, ring::kOverhang, overhang);
    Store32(base, r + ring::kEventFn, addr::kSndARingDefaultEvent);
    Store32(base, r + ring::kEventUser, r);
    ResetLocked(base, r);
    ctx.r3 = r;
    return;
  }
}

template <uint32_t kField, DriverOp kOp>
void Getter(PPCContext& ctx, uint8_t* base) {
  const uint32_t r = uint32_t(ctx.r3);
  SubsysHold hold(ctx, base);
  ctx.r3 = Usable(ctx, base, r, kOp) ? Load32(base, r + kField) : 0;
}

void SndARingGetBuffer(PPCContext& ctx, uint8_t* base) { Getter<ring::kBuffer, DriverOp::kGetBuffer>(ctx, base); }
void SndARingGetSize(PPCContext& ctx, uint8_t* base) { Getter<ring::kSize, DriverOp::kGetSize>(ctx, base); }
void SndARingGetOverhang(PPCContext& ctx, uint8_t* base) { Getter<ring::kOverhang, DriverOp::kGetOverhang>(ctx, base); }

// SndARingDefaultEvent (r3 = user word, r4 = code)
void SndARingDefaultEvent(PPCContext& ctx, uint8_t* base) {
  const int32_t code = rex::LowS32(ctx.r4);
  const uint32_t text = code == -3   ? addr::kTextRingEventSide
                        : code == -2 ? addr::kTextRingEventMinus2
                        : code == -1 ? addr::kTextRingEventMinus1
                                     : addr::kTextRingEventOther;
  rex::CallGuest(ctx, base, ap::kSndAReportNotice2, {text});
}

void SndARingClose(PPCContext& ctx, uint8_t* base) {
  const uint32_t r = uint32_t(ctx.r3);
  SubsysHold hold(ctx, base);
  if (Usable(ctx, base, r, DriverOp::kClose)) rex::FillGuest(base, r, 0, ring::kBytes);
}

// The operations with the sub-module lock: each holds it for its whole run; the Locked forms are the
// same bodies for callers that hold it already.
template <bool kTakeLock>
void Reset(PPCContext& ctx, uint8_t* base) {
  const uint32_t r = uint32_t(ctx.r3);
  std::optional<SubsysHold> hold;
  if (kTakeLock) hold.emplace(ctx, base);
  if (Usable(ctx, base, r, DriverOp::kReset)) ResetLocked(base, r);
}
template <bool kTakeLock>
void Take(PPCContext& ctx, uint8_t* base) {
  const uint32_t r = uint32_t(ctx.r3), out = uint32_t(ctx.r6);
  const int32_t side = rex::LowS32(ctx.r4), max = rex::LowS32(ctx.r5);
  std::optional<SubsysHold> hold;
  if (kTakeLock) hold.emplace(ctx, base);
  if (Usable(ctx, base, r, DriverOp::kTake, true)) TakeLocked(ctx, base, r, side, max, out);
}
template <bool kTakeLock>
void GiveBack(PPCContext& ctx, uint8_t* base) {
  const uint32_t r = uint32_t(ctx.r3), region_address = uint32_t(ctx.r5);
  const int32_t side = rex::LowS32(ctx.r4);
  std::optional<SubsysHold> hold;
  if (kTakeLock) hold.emplace(ctx, base);
  if (Usable(ctx, base, r, DriverOp::kGiveBack, true)) GiveBackLocked(ctx, base, r, side, region_address);
}
template <bool kTakeLock>
void Commit(PPCContext& ctx, uint8_t* base) {
  const uint32_t r = uint32_t(ctx.r3), region_address = uint32_t(ctx.r5);
  const int32_t side = rex::LowS32(ctx.r4);
  std::optional<SubsysHold> hold;
  if (kTakeLock) hold.emplace(ctx, base);
  if (Usable(ctx, base, r, DriverOp::kCommit)) CommitLocked(ctx, base, r, side, region_address);
}

// SndARingQuery (r3 = ring, r4 = side) -> bytes on that side
void SndARingQuery(PPCContext& ctx, uint8_t* base) {
  const uint32_t r = uint32_t(ctx.r3);
  const int32_t side = rex::LowS32(ctx.r4);
  SubsysHold hold(ctx, base);
  ctx.r3 = 0;
  if (!Usable(ctx, base, r, DriverOp::kQuery)) return;
  uint32_t pos_field, avail_field;
  if (!SideFields(side, &pos_field, &avail_field)) {
    RingEvent(ctx, base, r, -3);
    ctx.r3 = 0;
    return;
  }
  ctx.r3 = uint32_t(Field(base, r, avail_field));
}

void SndARingName(PPCContext& ctx, uint8_t* base) {
  const uint32_t r = uint32_t(ctx.r3);
  SubsysHold hold(ctx, base);
  ctx.r3 = Usable(ctx, base, r, DriverOp::kName) ? Load32(base, r + stream_handle::kName) : 0;
}

void SndARingSetEventCallback(PPCContext& ctx, uint8_t* base) {
  const uint32_t r = uint32_t(ctx.r3), fn = uint32_t(ctx.r4), user = uint32_t(ctx.r5);
  SubsysHold hold(ctx, base);
  if (!Usable(ctx, base, r, DriverOp::kSetEventCallback)) return;
  Store32(base, r + ring::kEventFn, fn);
  Store32(base, r + ring::kEventUser, user);
}

// SndARingPeek (r3 = ring, r4 = side, r5 = wanted, r6 = out count) -> 1 when one take of the wanted
// bytes would give them all
void SndARingPeek(PPCContext& ctx, uint8_t* base) {
  const uint32_t r = uint32_t(ctx.r3), out = uint32_t(ctx.r6);
  const int32_t side = rex::LowS32(ctx.r4), wanted = rex::LowS32(ctx.r5);
  SubsysHold hold(ctx, base);
  ctx.r3 = 0;
  if (!Usable(ctx, base, r, DriverOp::kPeek)) return;
  uint32_t pos_field, avail_field;
  int32_t n = 0;
  if (!SideFields(side, &pos_field, &avail_field)) {
    RingEvent(ctx, base, r, -3);
  } else {
    n = std::min(Field(base, r, avail_field), Field(base, r, ring::kSize) + Field(base, r, ring::kOverhang) - Field(base, r, pos_field));
    if (n >= wanted) n = wanted;
  }
  SetS32(base, out, n);
  ctx.r3 = n == wanted ? 1 : 0;
}

}  // namespace

REX_GUEST_FUNCTION(addr::kSndARingModuleStart, SndARingModuleStart)
REX_GUEST_FUNCTION(addr::kSndARingModuleStop, SndARingModuleStop)
REX_GUEST_FUNCTION(addr::kSndAMemReaderModuleStart, SndAMemReaderModuleStart)
REX_GUEST_FUNCTION(addr::kSndAMemReaderModuleStop, SndAMemReaderModuleStop)
REX_GUEST_FUNCTION(addr::kSndABlockQueueModuleStart, SndABlockQueueModuleStart)
REX_GUEST_FUNCTION(addr::kSndABlockQueueModuleStop, SndABlockQueueModuleStop)
REX_GUEST_FUNCTION(addr::kSndADriverNotice, SndADriverNotice)
REX_GUEST_FUNCTION(addr::kSndARingRegion, SndARingRegionEntry)
REX_GUEST_FUNCTION(addr::kSndARingOpen, SndARingOpen)
REX_GUEST_FUNCTION(addr::kSndARingGetBuffer, SndARingGetBuffer)
REX_GUEST_FUNCTION(addr::kSndARingGetSize, SndARingGetSize)
REX_GUEST_FUNCTION(addr::kSndARingGetOverhang, SndARingGetOverhang)
REX_GUEST_FUNCTION(addr::kSndARingDefaultEvent, SndARingDefaultEvent)
REX_GUEST_FUNCTION(addr::kSndARingClose, SndARingClose)
REX_GUEST_FUNCTION(addr::kSndARingReset, Reset<true>)
REX_GUEST_FUNCTION(addr::kSndARingTake, Take<true>)
REX_GUEST_FUNCTION(addr::kSndARingGiveBack, GiveBack<true>)
REX_GUEST_FUNCTION(addr::kSndARingCommit, Commit<true>)
REX_GUEST_FUNCTION(addr::kSndARingQuery, SndARingQuery)
REX_GUEST_FUNCTION(addr::kSndARingName, SndARingName)
REX_GUEST_FUNCTION(addr::kSndARingSetEventCallback, SndARingSetEventCallback)
REX_GUEST_FUNCTION(addr::kSndARingPeek, SndARingPeek)
REX_GUEST_FUNCTION(addr::kSndARingResetLocked, Reset<false>)
REX_GUEST_FUNCTION(addr::kSndARingTakeLocked, Take<false>)
REX_GUEST_FUNCTION(addr::kSndARingGiveBackLocked, GiveBack<false>)
REX_GUEST_FUNCTION(addr::kSndARingCommitLocked, Commit<false>)

}  // namespace game::audio_a_core
