// Memory readers: bytes already in memory as the data side of a stream. Side 0 is always empty;
// nothing is ever written to a reader.
#include <algorithm>
#include <optional>

#include "streams_internal.h"

namespace game::audio_a_core {
namespace {

using namespace streams;
using rex::Load32;
using rex::Store32;

// Serves a block of memory through the same kind of operations that the rings offer, so a stream
// can read from it. SndAMemReaderOpen claims a slot in a fixed pool and records the block; takes
// on side 1 then hand out pointers straight into it, and give-backs move the position back.
// Position and remaining count move in opposite directions and add up to the size. The functions
// check the reader through Usable and work under the sub-module lock, apart from the locked
// give-back, whose caller holds it. Misuse of a side is reported through the reader's event
// callback.
int32_t Field(const uint8_t* base, uint32_t m, uint32_t f) { return rex::LoadS32(base, m + f); }
void SetField(uint8_t* base, uint32_t m, uint32_t f, int32_t v) { SetS32(base, m + f, v); }

// Lets an open reader pass; otherwise sends a notice and returns false. Null is tested first, so
// the open word is not read through a null handle. The operation's number picks its prefix from a
// table of texts with a fixed stride, so the order of DriverOp must match that table.
bool Usable(PPCContext& ctx, uint8_t* base, uint32_t m, DriverOp op) {
  if (m != 0 && Load32(base, m + stream_handle::kOpen) != 0) return true;
  rex::CallGuest(ctx, base, addr::kSndADriverNotice,
                 {addr::kTextMemReaderPrefixes + uint32_t(op) * kDriverTextStride,
                  ProblemText(m == 0 ? Problem::kNullHandle : Problem::kNotOpen)});
  return false;
}
// Readers raise just this one code, -3, for a side they do not serve or a give-back that does not
// fit.
void ReaderEvent(PPCContext& ctx, uint8_t* base, uint32_t m) { Event(ctx, base, m, mem_reader::kEventFn, mem_reader::kEventUser, -3); }

// SndAMemReaderOpen (r3 = base, r4 = size) -> reader or 0
void SndAMemReaderOpen(PPCContext& ctx, uint8_t* base) {
  const uint32_t memory = uint32_t(ctx.r3);
  const int32_t size = rex::LowS32(ctx.r4);
  SubsysHold hold(ctx, base);
  ctx.r3 = 0;
  // An open word of 0 marks a free slot. When none is free the loop runs out and the result stays
  // 0.
  for (uint32_t i = 0; i < mem_reader::kCount; ++i) {
    const uint32_t m = addr::kMemReaders + i * mem_reader::kBytes;
    if (Load32(base, m + stream_handle::kOpen) != 0) continue;
    Store32(base, m + stream_handle::kDriver, addr::kMemReaderDriver);
    Store32(base, m + stream_handle::kOpen, 1);
    Store32(base, m + stream_handle::kName, addr::kTextMemReaderName);
    // Only the address is kept and no bytes are copied, so the block must outlive the reader and
    // all regions taken from it.
    Store32(base, m + mem_reader::kBase, memory);
    SetField(base, m, mem_reader::kSize, size);
    SetField(base, m, mem_reader::kRemaining, size);
    SetField(base, m, mem_reader::kPosition, 0);
    Store32(base, m + mem_reader::kEventFn, addr::kSndAMemReaderDefaultEvent);
    // Until a callback is set, the user word is the reader itself.
    Store32(base, m + mem_reader::kEventUser, m);
    ctx.r3 = m;
    return;
  }
}

// Sends one fixed notice and looks at neither the user word nor the code.
void SndAMemReaderDefaultEvent(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, ap::kSndAReportNotice2, {addr::kTextMemReaderEvent});
}

// Clearing the slot also clears its open word, which frees it for the next open and makes a second
// close end in a notice.
void SndAMemReaderClose(PPCContext& ctx, uint8_t* base) {
  const uint32_t m = uint32_t(ctx.r3);
  SubsysHold hold(ctx, base);
  if (Usable(ctx, base, m, DriverOp::kClose)) rex::FillGuest(base, m, 0, mem_reader::kBytes);
}

// Makes the whole block readable again; the callback and the block's address stay as they were.
void SndAMemReaderReset(PPCContext& ctx, uint8_t* base) {
  const uint32_t m = uint32_t(ctx.r3);
  SubsysHold hold(ctx, base);
  if (!Usable(ctx, base, m, DriverOp::kReset)) return;
  SetField(base, m, mem_reader::kPosition, 0);
  SetField(base, m, mem_reader::kRemaining, Field(base, m, mem_reader::kSize));
}

// SndAMemReaderTake (r3 = reader, r4 = side, r5 = max, r6 = region out)
void SndAMemReaderTake(PPCContext& ctx, uint8_t* base) {
  const uint32_t m = uint32_t(ctx.r3), out = uint32_t(ctx.r6);
  const int32_t side = rex::LowS32(ctx.r4), max = rex::LowS32(ctx.r5);
  SubsysHold hold(ctx, base);
  if (!Usable(ctx, base, m, DriverOp::kTake)) return;
  // Side 0 gives an empty region quietly, since it is a valid side with nothing in it. Other sides
  // get the empty region and an event.
  if (side != 1) {
    StoreRegion(base, out, {});
    if (side != 0) ReaderEvent(ctx, base, m);
    return;
  }
  const int32_t position = Field(base, m, mem_reader::kPosition), remaining = Field(base, m, mem_reader::kRemaining);
  // With size 100, position 80 and max 64, 20 bytes remain, so the region is 20 bytes at base +
  // 80. The position becomes 100 and a further take gives length 0.
  const int32_t n = std::min(remaining, max);
  StoreRegion(base, out, {Load32(base, m + mem_reader::kBase) + uint32_t(position), n});
  SetField(base, m, mem_reader::kPosition, position + n);
  SetField(base, m, mem_reader::kRemaining, remaining - n);
}

// A give-back that does not end at the position still moves it (clamped) and raises the event.
template <bool kTakeLock>
void GiveBack(PPCContext& ctx, uint8_t* base) {
  const uint32_t m = uint32_t(ctx.r3), region_address = uint32_t(ctx.r5);
  const int32_t side = rex::LowS32(ctx.r4);
  std::optional<SubsysHold> hold;
  // The form without the lock is for callers that already hold it.
  if (kTakeLock) hold.emplace(ctx, base);
  if (!Usable(ctx, base, m, DriverOp::kGiveBack)) return;
  const Region region = LoadRegion(base, region_address);
  if (region.Empty()) return;
  if (side != 1) {
    // On side 0 the region is left as it was and only the event is raised; for an unknown side it
    // is emptied too.
    if (side != 0) StoreRegion(base, region_address, {});
    ReaderEvent(ctx, base, m);
    return;
  }
  // From position 80, giving back 30 bytes leads to 50, and the region should then begin at base +
  // 50. Giving back 90 stops at 0, and the remaining count is capped at the size in the same way.
  const int32_t position = std::max(Field(base, m, mem_reader::kPosition) - region.length, 0);
  SetField(base, m, mem_reader::kPosition, position);
  SetField(base, m, mem_reader::kRemaining, std::min(Field(base, m, mem_reader::kRemaining) + region.length, Field(base, m, mem_reader::kSize)));
  if (region.pointer != Load32(base, m + mem_reader::kBase) + uint32_t(position)) ReaderEvent(ctx, base, m);
}

// Nothing is stored by a commit: on sides 0 and 1 it returns with the region untouched, and on
// others it empties the region and raises an event.
void SndAMemReaderCommit(PPCContext& ctx, uint8_t* base) {
  const uint32_t m = uint32_t(ctx.r3), region_address = uint32_t(ctx.r5);
  const int32_t side = rex::LowS32(ctx.r4);
  SubsysHold hold(ctx, base);
  if (!Usable(ctx, base, m, DriverOp::kCommit)) return;
  if (LoadRegion(base, region_address).Empty() || side == 0 || side == 1) return;
  StoreRegion(base, region_address, {});
  ReaderEvent(ctx, base, m);
}

void SndAMemReaderQuery(PPCContext& ctx, uint8_t* base) {
  const uint32_t m = uint32_t(ctx.r3);
  const int32_t side = rex::LowS32(ctx.r4);
  SubsysHold hold(ctx, base);
  // Side 0 keeps this 0 without an event, as it never holds bytes.
  ctx.r3 = 0;
  if (!Usable(ctx, base, m, DriverOp::kQuery)) return;
  if (side == 1) {
    ctx.r3 = uint32_t(Field(base, m, mem_reader::kRemaining));
  } else if (side != 0) {
    ReaderEvent(ctx, base, m);
    ctx.r3 = 0;
  }
}

// Gives the guest address of the name text stored at open, or 0 for an unusable reader.
void SndAMemReaderName(PPCContext& ctx, uint8_t* base) {
  const uint32_t m = uint32_t(ctx.r3);
  SubsysHold hold(ctx, base);
  ctx.r3 = Usable(ctx, base, m, DriverOp::kName) ? Load32(base, m + stream_handle::kName) : 0;
}

// Function and user word change under one hold, so an event raised under the lock does not see a
// new function with an old user word.
void SndAMemReaderSetEventCallback(PPCContext& ctx, uint8_t* base) {
  const uint32_t m = uint32_t(ctx.r3), fn = uint32_t(ctx.r4), user = uint32_t(ctx.r5);
  SubsysHold hold(ctx, base);
  if (!Usable(ctx, base, m, DriverOp::kSetEventCallback)) return;
  Store32(base, m + mem_reader::kEventFn, fn);
  Store32(base, m + mem_reader::kEventUser, user);
}

// SndAMemReaderPeek (r3 = reader, r4 = side, r5 = wanted, r6 = out count) -> 1 or 0
void SndAMemReaderPeek(PPCContext& ctx, uint8_t* base) {
  const uint32_t m = uint32_t(ctx.r3), out = uint32_t(ctx.r6);
  const int32_t side = rex::LowS32(ctx.r4), wanted = rex::LowS32(ctx.r5);
  SubsysHold hold(ctx, base);
  ctx.r3 = 0;
  if (!Usable(ctx, base, m, DriverOp::kPeek)) return;
  int32_t n = 0;
  if (side == 1) {
    n = std::min(Field(base, m, mem_reader::kRemaining), wanted);
  } else if (side != 0) {
    ReaderEvent(ctx, base, m);
  }
  // The count is written even when it falls short: with 20 bytes remaining, wanting 64 stores 20
  // and returns 0, while wanting 16 stores 16 and returns 1. Nothing is consumed.
  SetS32(base, out, n);
  ctx.r3 = n == wanted ? 1 : 0;
}

}  // namespace

// GiveBack is registered twice, once taking the lock and once for callers that hold it.
REX_GUEST_FUNCTION(addr::kSndAMemReaderOpen, SndAMemReaderOpen)
REX_GUEST_FUNCTION(addr::kSndAMemReaderDefaultEvent, SndAMemReaderDefaultEvent)
REX_GUEST_FUNCTION(addr::kSndAMemReaderClose, SndAMemReaderClose)
REX_GUEST_FUNCTION(addr::kSndAMemReaderReset, SndAMemReaderReset)
REX_GUEST_FUNCTION(addr::kSndAMemReaderTake, SndAMemReaderTake)
REX_GUEST_FUNCTION(addr::kSndAMemReaderGiveBack, GiveBack<true>)
REX_GUEST_FUNCTION(addr::kSndAMemReaderGiveBackLocked, GiveBack<false>)
REX_GUEST_FUNCTION(addr::kSndAMemReaderCommit, SndAMemReaderCommit)
REX_GUEST_FUNCTION(addr::kSndAMemReaderQuery, SndAMemReaderQuery)
REX_GUEST_FUNCTION(addr::kSndAMemReaderName, SndAMemReaderName)
REX_GUEST_FUNCTION(addr::kSndAMemReaderSetEventCallback, SndAMemReaderSetEventCallback)
REX_GUEST_FUNCTION(addr::kSndAMemReaderPeek, SndAMemReaderPeek)

}  // namespace game::audio_a_core
