// Request queues: a ring of up to 16 file requests that the periodic service plays back to back
// through one stream source, each started once the one before it has been read to its end. The
// queue keeps each request's name pointer and checks the name's byte sum again when it starts it.
#include "players_internal.h"
#include "rex/guest_range.h"

namespace game::audio_a_platform::players {

namespace {

using rex::Load32;
using rex::Load8;
using rex::Store32;
using rex::Store8;

constexpr int32_t kSector = int32_t(audio_a_core::kStreamSectorBytes);
constexpr uint32_t kSlots = request_queue::kSlots;

// Wraps the index itself, so callers may pass one past the end: 16 gives slot 0 again.
uint32_t Slot(uint32_t queue, uint32_t index) { return queue + request_queue::kRequests + (index % kSlots) * request::kBytes; }
uint32_t Head(const uint8_t* base, uint32_t queue) { return Slot(queue, Load32(base, queue + request_queue::kReadIndex)); }
// Read as signed, so that the "<= 0" tests also catch a count below zero.
int32_t Queued(const uint8_t* base, uint32_t queue) { return rex::LoadS32(base, queue + request_queue::kQueued); }

// The sum of the name's bytes up to its terminator, each as an unsigned 8-bit value. The scan stops
// where readable memory ends.
uint32_t NameSum(const uint8_t* base, uint32_t name) {
  constexpr uint32_t kPage = 4096;
  uint32_t sum = 0;
  for (uint32_t a = name; a != 0; ++a) {
    // Access is tested at the first byte and then at each 4096-byte page start, not for each byte.
    // The loop condition covers a null name, whose sum is 0, and an address that wraps round to 0.
    if ((a == name || a % kPage == 0) && !rex::GuestRangeAccessible(a, 1)) break;
    const uint8_t c = Load8(base, a);
    if (c == 0) break;
    // Example: "AB" gives 65 + 66 = 131.
    sum += c;
  }
  return sum;
}

// Takes the first free record of the fixed pool and returns its address, or 0 after a report. It
// takes no hold itself; SndACreateQueue wraps it in one.
uint32_t Alloc(PPCContext& ctx, uint8_t* base, uint32_t ring) {
  if (ring == 0) {
    rex::CallGuest(ctx, base, ac::kSndAReportErrorF,
                   {addr::kQueueReports + uint32_t(QueueReport::kAllocNullRing) * kQueueReportStride});
    return 0;
  }
  uint32_t queue = 0;
  for (uint32_t i = 0; i < request_queue::kCount && queue == 0; ++i) {
    const uint32_t q = addr::kRequestQueues + i * request_queue::kBytes;
    if (Load8(base, q + request_queue::kInUse) == 0) queue = q;
  }
  if (queue == 0) {
    rex::CallGuest(ctx, base, ac::kSndAReportErrorF,
                   {addr::kQueueReports + uint32_t(QueueReport::kPoolFull) * kQueueReportStride});
    return 0;
  }
  // Clears what a former user left behind: indices, count, source, repeat and hold flags all start
  // at zero.
  rex::FillGuest(base, queue, 0, request_queue::kBytes);
  Store32(base, queue + request_queue::kRing, ring);
  Store8(base, queue + request_queue::kState, request_queue::kStopped);
  // Bytes waiting plus bytes free give the ring's capacity, whatever it holds at this moment.
  const int32_t bytes = rex::LowS32(DriverOp(ctx, base, ring, audio_a_core::driver::kQuery, {1})) + rex::LowS32(DriverOp(ctx, base, ring, audio_a_core::driver::kQuery, {0}));
  SetS32(base, queue + request_queue::kRingBytes, bytes);
  // Eight tenths of the capacity, rounded down: 65536 gives 52428. The 64-bit product keeps a
  // large ring from overflowing before the division.
  SetS32(base, queue + request_queue::kRefillBytes, int32_t((int64_t(bytes) * 8) / 10));
  for (uint32_t i = 0; i < kSlots; ++i) SetS32(base, Slot(queue, i) + request::kStatus, request::kWaiting);
  // Set last, so a record marked as in use already has its ring, sizes and slot states.
  Store8(base, queue + request_queue::kInUse, 1);
  return queue;
}

// Returns the request's sequence number, or -1 if it was not queued. The caller must hold the lock
// or come through SndAQueuePushLocked.
int32_t Push(PPCContext& ctx, uint8_t* base, uint32_t queue, uint32_t name, uint32_t flags, int32_t start, int32_t sectors) {
  if (queue == 0) {
    rex::CallGuest(ctx, base, ac::kSndAReportErrorF,
                   {addr::kQueueReports + uint32_t(QueueReport::kPushNullQueue) * kQueueReportStride});
    return -1;
  }
  // With 16 requests waiting the push is refused without a report, and this is tested before the
  // name is looked at.
  if (Queued(base, queue) > int32_t(kSlots) - 1) return -1;
  if (name == 0) {
    rex::CallGuest(ctx, base, ac::kSndAReportErrorF,
                   {addr::kQueueReports + uint32_t(QueueReport::kPushNullName) * kQueueReportStride});
    return -1;
  }
  const uint32_t write = Load32(base, queue + request_queue::kWriteIndex) % kSlots;
  // The slot before the write position holds the latest number; for write position 0 that is (0 +
  // 16 - 1) % 16 = 15. In a freshly cleared queue it reads 0, so the first request gets 1.
  const int32_t before = rex::LoadS32(base, Slot(queue, write + kSlots - 1) + request::kSequence);
  // After the largest signed value the numbers go on from 0, which keeps them clear of the -1 used
  // for failure.
  const int32_t sequence = before == 0x7FFFFFFF ? 0 : before + 1;
  const uint32_t slot = Slot(queue, write);
  SetS32(base, slot + request::kSequence, sequence);
  // Only the pointer is kept. The name's bytes must stay readable and unchanged until StartEntry
  // has compared the sum and opened the file.
  Store32(base, slot + request::kName, name);
  Store32(base, slot + request::kNameSum, NameSum(base, name));
  Store32(base, slot + request::kFlags, flags);
  SetS32(base, slot + request::kStartSector, start);
  SetS32(base, slot + request::kSectorCount, sectors);
  SetS32(base, slot + request::kStatus, request::kWaiting);
  SetS32(base, slot + request::kEndPosition, 0);
  SetS32(base, queue + request_queue::kQueued, Queued(base, queue) + 1);
  Store32(base, queue + request_queue::kWriteIndex, (write + 1) % kSlots);
  // New work wakes a drained queue only. In a stopped or failed queue the request is stored and
  // the state stays as it is.
  if (Load8(base, queue + request_queue::kState) == request_queue::kDrained) Store8(base, queue + request_queue::kState, request_queue::kRunning);
  return sequence;
}

void Reset(PPCContext& ctx, uint8_t* base, uint32_t queue) {
  if (queue == 0) {
    rex::CallGuest(ctx, base, ac::kSndAReportErrorF,
                   {addr::kQueueReports + uint32_t(QueueReport::kResetNullQueue) * kQueueReportStride});
    return;
  }
  // A queue in any other state is left untouched, since its head may be in the middle of a read.
  // The slots keep their contents; only indices and count go back to zero.
  if (Load8(base, queue + request_queue::kState) != request_queue::kStopped) return;
  for (uint32_t field : {request_queue::kWriteIndex, request_queue::kReadIndex, request_queue::kQueued}) Store32(base, queue + field, 0);
}

void StopQueue(PPCContext& ctx, uint8_t* base, uint32_t queue) {
  if (queue == 0) {
    rex::CallGuest(ctx, base, ac::kSndAReportErrorF,
                   {addr::kQueueReports + uint32_t(QueueReport::kStopNullQueue) * kQueueReportStride});
    return;
  }
  if (const uint32_t source = Load32(base, queue + request_queue::kSource)) {
    // The source is stopped before the queue's state and indices change, so the head request is no
    // longer being read when they are reset.
    rex::CallGuest(ctx, base, ac::kSndASourceStopWait, {source});
    Store8(base, queue + request_queue::kSourceBusy, 0);
  }
  if (Load8(base, queue + request_queue::kState) != request_queue::kStopped) {
    // Must come before Reset, which does nothing unless the state is already kStopped.
    Store8(base, queue + request_queue::kState, request_queue::kStopped);
    Store32(base, queue + request_queue::kHeadSectors, 0);
    Reset(ctx, base, queue);
  }
}

// Points the source at the head request and starts it. The source must be set, which PollEntry
// checks but this method does not.
void StartEntry(PPCContext& ctx, uint8_t* base, uint32_t queue) {
  if (Queued(base, queue) <= 0) return;
  const uint32_t source = Load32(base, queue + request_queue::kSource);
  // The previous file is stopped and closed before the source is given the next one.
  rex::CallGuest(ctx, base, ac::kSndASourceStop, {source});
  rex::CallGuest(ctx, base, ac::kSndASourceClose, {source});
  const uint32_t slot = Head(base, queue);
  const uint32_t name = Load32(base, slot + request::kName);
  // A different sum means the memory behind the pointer has changed since the push, so the name is
  // not opened. The request stays at the head as waiting, and the next service pass comes back to
  // it.
  if (NameSum(base, name) != Load32(base, slot + request::kNameSum)) {
    rex::CallGuest(ctx, base, ac::kSndAReportErrorF,
                   {addr::kQueueReports + uint32_t(QueueReport::kNameChanged) * kQueueReportStride});
    return;
  }
  const int32_t sectors = rex::LoadS32(base, slot + request::kSectorCount);
  // The length goes over in bytes, multiplied in 64 bits because a large sector count would not
  // fit in 32.
  rex::CallGuest(ctx, base, ac::kSndASourceSetFile,
                 {source, name, Load32(base, slot + request::kFlags), Signed(rex::LoadS32(base, slot + request::kStartSector)),
                  uint64_t(int64_t(sectors) * kSector)});
  rex::CallGuest(ctx, base, ac::kSndASourceSetEndLocked, {source, Signed(sectors)});
  // Kept in the queue so that PollEntry can report the full count as end position when the source
  // finishes.
  SetS32(base, queue + request_queue::kHeadSectors, sectors);
  SetS32(base, slot + request::kEndPosition, 0);
  Store8(base, queue + request_queue::kSourceBusy, 0);
  // Uses the refill level and capacity worked out in Alloc, so the ring must not change size
  // during the queue's life.
  rex::CallGuest(ctx, base, ac::kSndASourceSetFill,
                 {source, Signed(rex::LoadS32(base, queue + request_queue::kRefillBytes)), Signed(rex::LoadS32(base, queue + request_queue::kRingBytes))});
  rex::CallGuest(ctx, base, ac::kSndASourceSetPositionLocked, {source, 0});
  rex::CallGuest(ctx, base, ac::kSndASourceStart, {source});
  Store8(base, queue + request_queue::kSourceBusy, 1);
  // From here on Serve polls this request instead of starting it again.
  SetS32(base, slot + request::kStatus, request::kReading);
}

// Carries the source's state over to the head request. It only records the outcome; moving on to
// the next request is left to FinishEntry.
void PollEntry(PPCContext& ctx, uint8_t* base, uint32_t queue) {
  const uint32_t source = Load32(base, queue + request_queue::kSource);
  if (source == 0) {
    rex::CallGuest(ctx, base, ac::kSndAReportErrorF,
                   {addr::kQueueReports + uint32_t(QueueReport::kNoSource) * kQueueReportStride});
    return;
  }
  const uint32_t slot = Head(base, queue);
  switch (rex::CallGuestS32(ctx, base, ac::kSndASourceGetStateLocked, {source})) {
    case audio_a_core::source::kRunning:
      // While the read runs, the field follows the source's position, so it shows progress until
      // the final value is stored.
      SetS32(base, slot + request::kEndPosition, rex::CallGuestS32(ctx, base, ac::kSndASourceGetPositionLocked, {source}));
      break;
    case audio_a_core::source::kFinished:
      SetS32(base, slot + request::kStatus, request::kDone);
      SetS32(base, slot + request::kEndPosition, rex::LoadS32(base, queue + request_queue::kHeadSectors));
      break;
    // A failed source fails the whole queue, not just the request: Serve skips the queue from then
    // on, and the players' failure check sees the state.
    case audio_a_core::source::kFailed: Store8(base, queue + request_queue::kState, request_queue::kFailed); break;
    default: break;
  }
}

// Removes the head request and, with repeat on, puts a copy at the tail.
void FinishEntry(PPCContext& ctx, uint8_t* base, uint32_t queue) {
  const bool repeat = Load8(base, queue + request_queue::kRepeat) == 1;
  const uint32_t slot = Head(base, queue);
  // Copied out before the push below. In a queue that was full, the write index points at this
  // very slot, and the push overwrites it.
  const uint32_t name = Load32(base, slot + request::kName), flags = Load32(base, slot + request::kFlags);
  const int32_t start = rex::LoadS32(base, slot + request::kStartSector), sectors = rex::LoadS32(base, slot + request::kSectorCount);
  // Advances round the ring: 15 is followed by 0.
  Store32(base, queue + request_queue::kReadIndex, (Load32(base, queue + request_queue::kReadIndex) + 1) % kSlots);
  SetS32(base, queue + request_queue::kQueued, Queued(base, queue) - 1);
  if (Queued(base, queue) <= 0) Store8(base, queue + request_queue::kState, request_queue::kDrained);
  // Comes after the removal for two reasons: a full queue then has room, and a single repeating
  // request, which has just set the state to kDrained, is turned back to kRunning by the push. The
  // locked entry point takes the global hold again inside the one SndAServeQueues has, so the hold
  // must allow nesting.
  if (repeat) rex::CallGuest(ctx, base, addr::kSndAQueuePushLocked, {queue, name, flags, Signed(start), Signed(sectors)});
}

void Serve(PPCContext& ctx, uint8_t* base, uint32_t queue) {
  if (Load8(base, queue + request_queue::kHold) == 1 || Load8(base, queue + request_queue::kState) != request_queue::kRunning || Queued(base, queue) <= 0) {
    return;
  }
  // Each of the three tests looks up the head afresh, so one pass can see the read finish, remove
  // the request and start the next one without waiting for another tick. If the queue has just run
  // empty, StartEntry returns at its count check.
  if (rex::LoadS32(base, Head(base, queue) + request::kStatus) == request::kReading) PollEntry(ctx, base, queue);
  if (rex::LoadS32(base, Head(base, queue) + request::kStatus) == request::kDone) FinishEntry(ctx, base, queue);
  if (rex::LoadS32(base, Head(base, queue) + request::kStatus) == request::kWaiting) StartEntry(ctx, base, queue);
}

// ---- the entry points ----

void SndACreateQueue(PPCContext& ctx, uint8_t* base) {
  // The argument is copied before the hold is taken, because the hold works on the same context.
  const uint32_t ring = uint32_t(ctx.r3);
  GlobalHold hold(ctx, base);
  const uint32_t queue = Alloc(ctx, base, ring);
  ctx.r3 = queue;
}
// For callers that already have the global hold; SndACreateQueue is the entry that takes it.
void SndAQueueAlloc(PPCContext& ctx, uint8_t* base) { ctx.r3 = Alloc(ctx, base, uint32_t(ctx.r3)); }

// Stores the source without starting it; the service calls find it in the record. The queue must
// not be null.
void SndAQueueSetSource(PPCContext& ctx, uint8_t* base) {
  const uint32_t queue = uint32_t(ctx.r3), source = uint32_t(ctx.r4);
  GlobalHold hold(ctx, base);
  Store32(base, queue + request_queue::kSource, source);
}

void SndAQueuePush(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = Signed(Push(ctx, base, uint32_t(ctx.r3), uint32_t(ctx.r4), uint32_t(ctx.r5), rex::LowS32(ctx.r6), rex::LowS32(ctx.r7)));
}
void SndAQueuePushLocked(PPCContext& ctx, uint8_t* base) {
  // All five arguments are saved before the hold gets the context, as r3 to r7 may be reused by
  // calls made through it.
  const uint32_t queue = uint32_t(ctx.r3), name = uint32_t(ctx.r4), flags = uint32_t(ctx.r5);
  const int32_t start = rex::LowS32(ctx.r6), sectors = rex::LowS32(ctx.r7);
  GlobalHold hold(ctx, base);
  const int32_t sequence = Push(ctx, base, queue, name, flags, start, sectors);
  ctx.r3 = Signed(sequence);
}

void SndAQueueReset(PPCContext& ctx, uint8_t* base) {
  const uint32_t queue = uint32_t(ctx.r3);
  GlobalHold hold(ctx, base);
  Reset(ctx, base, queue);
}

void SndAGetQueueState(PPCContext& ctx, uint8_t* base) {
  const uint32_t queue = uint32_t(ctx.r3);
  GlobalHold hold(ctx, base);
  // Stays -1 for a null queue. A real state is read as an unsigned byte, 0 to 255, so the two
  // cannot be confused.
  int32_t state = -1;
  if (queue == 0) {
    rex::CallGuest(ctx, base, ac::kSndAReportErrorF,
                   {addr::kQueueReports + uint32_t(QueueReport::kStateNullQueue) * kQueueReportStride});
  } else {
    state = Load8(base, queue + request_queue::kState);
  }
  ctx.r3 = Signed(state);
}

void SndAStopQueue(PPCContext& ctx, uint8_t* base) {
  const uint32_t queue = uint32_t(ctx.r3);
  GlobalHold hold(ctx, base);
  StopQueue(ctx, base, queue);
}

void SndAReleaseQueue(PPCContext& ctx, uint8_t* base) {
  const uint32_t queue = uint32_t(ctx.r3);
  // A null queue is ignored without a report, unlike in SndAStopQueue.
  if (queue == 0) return;
  GlobalHold hold(ctx, base);
  // Must come before the record is cleared, because the source to stop is found through it.
  StopQueue(ctx, base, queue);
  Store8(base, queue + request_queue::kInUse, 0);
  // Clearing the whole record also drops the ring and source pointers, so the handle must not be
  // used after this.
  rex::FillGuest(base, queue, 0, request_queue::kBytes);
}

void SndAServeQueues(PPCContext& ctx, uint8_t* base) {
  // One hold covers the whole pass, so no queue changes hands between its in-use test and its
  // service.
  GlobalHold hold(ctx, base);
  for (uint32_t i = 0; i < request_queue::kCount; ++i) {
    const uint32_t q = addr::kRequestQueues + i * request_queue::kBytes;
    if (Load8(base, q + request_queue::kInUse) != 0) Serve(ctx, base, q);
  }
}

// This and the three entries below run single stages without taking the global hold or checking
// for a null queue; that is up to the caller.
void SndAServeQueue(PPCContext& ctx, uint8_t* base) { Serve(ctx, base, uint32_t(ctx.r3)); }
void SndAQueueStartEntry(PPCContext& ctx, uint8_t* base) { StartEntry(ctx, base, uint32_t(ctx.r3)); }
void SndAQueuePollEntry(PPCContext& ctx, uint8_t* base) { PollEntry(ctx, base, uint32_t(ctx.r3)); }
void SndAQueueFinishEntry(PPCContext& ctx, uint8_t* base) { FinishEntry(ctx, base, uint32_t(ctx.r3)); }

}  // namespace

REX_GUEST_FUNCTION(addr::kSndACreateQueue, SndACreateQueue)
REX_GUEST_FUNCTION(addr::kSndAQueueAlloc, SndAQueueAlloc)
REX_GUEST_FUNCTION(addr::kSndAQueueSetSource, SndAQueueSetSource)
REX_GUEST_FUNCTION(addr::kSndAQueuePush, SndAQueuePush)
REX_GUEST_FUNCTION(addr::kSndAQueuePushLocked, SndAQueuePushLocked)
REX_GUEST_FUNCTION(addr::kSndAQueueReset, SndAQueueReset)
REX_GUEST_FUNCTION(addr::kSndAGetQueueState, SndAGetQueueState)
REX_GUEST_FUNCTION(addr::kSndAStopQueue, SndAStopQueue)
REX_GUEST_FUNCTION(addr::kSndAReleaseQueue, SndAReleaseQueue)
REX_GUEST_FUNCTION(addr::kSndAServeQueues, SndAServeQueues)
REX_GUEST_FUNCTION(addr::kSndAServeQueue, SndAServeQueue)
REX_GUEST_FUNCTION(addr::kSndAQueueStartEntry, SndAQueueStartEntry)
REX_GUEST_FUNCTION(addr::kSndAQueuePollEntry, SndAQueuePollEntry)
REX_GUEST_FUNCTION(addr::kSndAQueueFinishEntry, SndAQueueFinishEntry)

}  // namespace game::audio_a_platform::players
