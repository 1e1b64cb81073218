// Stream feeders: one sound's data read from files (a queue of up to two requests, each a byte window
// of a file) in large scattered reads into blocks of the shared pool, delivered in file order into the
// stream buffer a decoder reads, and each block given back once the decoder has consumed it. One thread
// drives every feeder and the pool; a single read is in flight library-wide; nothing takes a lock.
#include <algorithm>

#include "game/audio_b_base/layouts.h"
#include "rex/function_table.h"
#include "streaming_internal.h"

namespace game::sound_b_engine {
namespace {

using namespace streaming;

// Zero until Init has made the block queue and again after ReleaseMembers, so of the callers only
// ReleaseMembers tests the result; the others need a feeder whose Init succeeded.
uint32_t Queue(const uint8_t* base, uint32_t feeder) { return L(base, feeder + stream_feeder::kBlockQueue); }
uint32_t Reader(const uint8_t* base, uint32_t feeder) { return L(base, feeder + stream_feeder::kReader); }
// Calls the reader through its class's slot table, so a feeder depends on the slots and not on a
// particular reader; whatever the installed factory returned serves. The result is cut to 32 bits.
// The reader field must not be zero here, which Init ensures by failing without one.
uint32_t ReaderCall(PPCContext& ctx, uint8_t* base, uint32_t feeder, uint32_t slot, std::initializer_list<uint64_t> args = {}) {
  return rex::Low32(rex::CallVirtual(ctx, base, Reader(base, feeder), slot, args));
}
// More than a query: the file reader of this library ends a pending stop inside its GetStatus,
// turning busy into idle once its loader has finished. A stopping feeder must therefore keep
// polling this to get to idle.
uint32_t Status(PPCContext& ctx, uint8_t* base, uint32_t feeder) { return ReaderCall(ctx, base, feeder, file_reader::kSlotGetStatus); }
// For block queue functions that return a 64-bit byte count; the value is kept whole, not cut to
// 32 bits as in ReaderCall.
int64_t QueueBytes(PPCContext& ctx, uint8_t* base, uint32_t address, uint32_t feeder) {
  return int64_t(rex::CallGuest(ctx, base, address, {Queue(base, feeder)}));
}
// One guest word shared by all feeders. A feeder may clear it only while its own reader state is
// kReading, otherwise it would let a second read start beside another feeder's.
void SetInFlight(uint8_t* base, uint32_t v) { S(base, addr::kSndBReadInFlight, v); }

// ---- the request queue ----

void CopyRequest(uint8_t* base, uint32_t to, uint32_t from_id, uint32_t name, int64_t start, int64_t length,
                 uint32_t repeat) {
  // Fills one request record, used both for storing into the queue and for copying out of it. The
  // length of the name is found first, then the bytes are copied.
  S(base, to + stream_request::kId, from_id);
  uint32_t n = 0;
  // A null name counts as an empty one: n stays 0 and the fill below clears the whole field.
  if (name != 0) {
    while (n < stream_request::kNameSize - 1 && rex::Load8(base, name + n) != 0) ++n;
    for (uint32_t i = 0; i < n; ++i) rex::Store8(base, to + stream_request::kName + i, rex::Load8(base, name + i));
  }
  // At most kNameSize - 1 characters are copied, so this fill writes at least one zero and the
  // name is always terminated, a longer one being cut. It also removes what a longer name left in
  // a reused entry.
  rex::FillGuest(base, to + stream_request::kName + n, 0, stream_request::kNameSize - n);
  S64(base, to + stream_request::kStart, start);
  S64(base, to + stream_request::kLength, length);
  S(base, to + stream_request::kRepeat, repeat);
}
// The mask keeps the slot within the two entries whatever the stored index holds: index 0 gives
// the first, 1 the second, 2 the first again.
uint32_t Entry(uint32_t queue, uint32_t index) { return queue + request_queue::kEntries + stream_request::kSize * (index & 1); }

// SndBStreamRequestQueuePush (r3 queue, r4 identifier, r5 name, r6 start, r7 length, r8 repeat) -> 1/0.
void SndBStreamRequestQueuePush(PPCContext& ctx, uint8_t* base) {
  const uint32_t queue = rex::Low32(ctx.r3);
  const uint32_t count = L(base, queue + request_queue::kCount);
  // A full queue refuses the request and stays unchanged; the caller gets 0 and has to offer it
  // again later.
  if (count >= request_queue::kCapacity) {
    ctx.r3 = 0;
    return;
  }
  // Read and write index move separately and can be equal both when the queue is empty and when it
  // is full, so kCount alone tells the two apart. Two pushes from empty take w through 0, 1 and
  // back to 0 while the count goes to 2.
  const uint32_t w = L(base, queue + request_queue::kWriteIndex) & 1;
  CopyRequest(base, Entry(queue, w), rex::Low32(ctx.r4), rex::Low32(ctx.r5), int64_t(ctx.r6), int64_t(ctx.r7), rex::Low32(ctx.r8));
  S(base, queue + request_queue::kCount, count + 1);
  S(base, queue + request_queue::kWriteIndex, (w + 1) % 2);
  ctx.r3 = 1;
}

// Copies the oldest request to `out` and leaves it queued. On an empty queue it returns false and
// `out` keeps its old contents.
bool Peek(uint8_t* base, uint32_t queue, uint32_t out) {
  if (L(base, queue + request_queue::kCount) == 0) return false;
  const uint32_t e = Entry(queue, L(base, queue + request_queue::kReadIndex));
  CopyRequest(base, out, L(base, e + stream_request::kId), e + stream_request::kName, L64(base, e + stream_request::kStart), L64(base, e + stream_request::kLength),
              L(base, e + stream_request::kRepeat));
  return true;
}
void SndBStreamRequestQueuePeek(PPCContext& ctx, uint8_t* base) { ctx.r3 = Peek(base, rex::Low32(ctx.r3), rex::Low32(ctx.r4)) ? 1 : 0; }
// A peek followed by the removal: the caller's record is filled before the entry is given up, and
// an empty queue changes neither index nor count.
void SndBStreamRequestQueuePop(PPCContext& ctx, uint8_t* base) {
  const uint32_t queue = rex::Low32(ctx.r3);
  if (!Peek(base, queue, rex::Low32(ctx.r4))) {
    ctx.r3 = 0;
    return;
  }
  S(base, queue + request_queue::kReadIndex, ((L(base, queue + request_queue::kReadIndex) & 1) + 1) % 2);
  S(base, queue + request_queue::kCount, L(base, queue + request_queue::kCount) - 1);
  ctx.r3 = 1;
}

// ---- the object ----

// SndBStreamFeederConstruct (r3 feeder, r4 allocator, r5 stream buffer) -> feeder.
void SndBStreamFeederConstruct(PPCContext& ctx, uint8_t* base) {
  const uint32_t feeder = rex::Low32(ctx.r3);
  // Everything not set below starts at zero, and ReleaseMembers relies on that: a reader, read
  // list or block queue that Init never made reads as 0 and is passed over.
  rex::FillGuest(base, feeder, 0, stream_feeder::kSize);
  S(base, feeder + stream_feeder::kAllocator, rex::Low32(ctx.r4));
  S(base, feeder + stream_feeder::kStreamBuffer, rex::Low32(ctx.r5));
  S(base, feeder + stream_feeder::kRequests + request_queue::kClass, addr::kSndBMemberObjectClass);
  const uint32_t pool = L(base, addr::kSndBBlockPoolRef);
  // The read list gets room for as many entries as the pool has blocks, so one read could name
  // each block once. Init sizes its allocation from this word and ReadStep stops at it.
  S(base, feeder + stream_feeder::kReadCapacity, pool == 0 ? 0 : L(base, pool + block_pool::kTotalBlocks));
  S(base, feeder + stream_feeder::kFirstRead, 1);
  ctx.r3 = feeder;
}

// Frees what Init made, in any state of completion. The reader goes first because it holds the
// list's address and its reads land in the queue's blocks; the blocks then go back before the
// queue holding them is destroyed. Each field is zeroed after its release, so a second call does
// nothing.
void ReleaseMembers(PPCContext& ctx, uint8_t* base, uint32_t feeder) {
  if (Reader(base, feeder) != 0) {
    ReaderCall(ctx, base, feeder, file_reader::kSlotDestroy);
    S(base, feeder + stream_feeder::kReader, 0);
  }
  if (const uint32_t list = L(base, feeder + stream_feeder::kReadList); list != 0) {
    rex::CallGuest(ctx, base, ba::kSndBAllocatorFree, {L(base, feeder + stream_feeder::kAllocator), list});
    S(base, feeder + stream_feeder::kReadList, 0);
  }
  if (Queue(base, feeder) != 0) {
    rex::CallGuest(ctx, base, addr::kSndBBlockQueueReleaseAll, {Queue(base, feeder)});
    rex::CallGuest(ctx, base, addr::kSndBBlockQueueDestroy, {Queue(base, feeder)});
    S(base, feeder + stream_feeder::kBlockQueue, 0);
  }
}
void SndBStreamFeederReleaseMembers(PPCContext& ctx, uint8_t* base) { ReleaseMembers(ctx, base, rex::Low32(ctx.r3)); }

// SndBStreamFeederInit (r3 feeder) -> 1, or 0 with everything made so far released.
void SndBStreamFeederInit(PPCContext& ctx, uint8_t* base) {
  const uint32_t feeder = rex::Low32(ctx.r3);
  // Common exit for every failure below: `report` chooses between an error report with code -3,
  // used for lack of memory, and a plain notice. Members made up to that point are released, but
  // the feeder's own memory stays with the caller.
  auto fail = [&](uint32_t message, bool report) {
    if (report) {
      rex::CallGuest(ctx, base, ba::kSndBReportCode, {0, message, uint64_t(int64_t(-3))});
    } else {
      rex::CallGuest(ctx, base, ba::kSndBNotify0, {0, message});
    }
    ReleaseMembers(ctx, base, feeder);
    ctx.r3 = 0;
  };
  const uint32_t queue = rex::CallGuestU32(ctx, base, addr::kSndBBlockQueueCreate, {L(base, addr::kSndBBlockPoolRef)});
  if (queue == 0) return fail(addr::kMsgFeederNoQueue, false);
  // Stored at once, before the next step that can fail, so that ReleaseMembers finds it; the read
  // list below is handled the same way.
  S(base, feeder + stream_feeder::kBlockQueue, queue);
  rex::CallGuest(ctx, base, addr::kSndBBlockQueueSetOwner, {queue, feeder});
  const uint32_t allocator = L(base, feeder + stream_feeder::kAllocator);
  const uint32_t list = rex::CallGuestU32(ctx, base, ba::kSndBAllocByMode,
                                          {allocator, L(base, feeder + stream_feeder::kReadCapacity) * scatter_entry::kSize, addr::kSndBReadListTag, 4, 2});
  if (list == 0) return fail(addr::kMsgFeederNoMemory, true);
  S(base, feeder + stream_feeder::kReadList, list);
  // With no factory installed the reader field keeps the zero from construction, and the test
  // below turns that into a failure. The record passed is a single word, the allocator, and lives
  // on the guest stack, so a factory must read it during the call, as this library's does.
  if (const uint32_t factory = L(base, addr::kSndBReaderFactory); factory != 0) {
    rex::GuestStackFrame frame(ctx, base, 8);
    const uint32_t record = frame.Local();
    S(base, record, allocator);
    S(base, feeder + stream_feeder::kReader, rex::CallGuestU32(ctx, base, factory, {record, L(base, addr::kSndBReaderFactoryUser)}));
  }
  if (Reader(base, feeder) == 0) return fail(addr::kMsgFeederNoReader, false);
  ctx.r3 = 1;
}

// SndBStreamFeederCreate (r3 allocator, r4 stream buffer) -> feeder or 0.
void SndBStreamFeederCreate(PPCContext& ctx, uint8_t* base) {
  const uint32_t allocator = rex::Low32(ctx.r3), buffer = rex::Low32(ctx.r4);
  ctx.r3 = 0;
  // Pool and stream buffer are checked before anything is allocated, so these two exits have
  // nothing to undo. The pool has to be installed before the first feeder is created.
  if (L(base, addr::kSndBBlockPoolRef) == 0) {
    rex::CallGuest(ctx, base, ba::kSndBNotify0, {0, addr::kMsgFeederNoPool});
    return;
  }
  if (buffer == 0) {
    rex::CallGuest(ctx, base, ba::kSndBReportCode, {0, addr::kMsgFeederNoBuffer, uint64_t(int64_t(-2))});
    return;
  }
  const uint32_t feeder = rex::CallGuestU32(ctx, base, ba::kSndBNew, {stream_feeder::kSize, allocator, 2, addr::kSndBStreamFeederTag, 4});
  if (feeder == 0) {
    rex::CallGuest(ctx, base, ba::kSndBReportCode, {0, addr::kMsgFeederNoMemory, uint64_t(int64_t(-3))});
    return;
  }
  rex::CallGuest(ctx, base, addr::kSndBStreamFeederConstruct, {feeder, allocator, buffer});
  if (rex::CallGuestU32(ctx, base, addr::kSndBStreamFeederInit, {feeder}) == 0) {
    // Init has already released its members on failure, so only the object itself remains to be
    // given back, with the same size it was allocated with.
    S(base, feeder + stream_feeder::kRequests + request_queue::kClass, addr::kSndBMemberObjectClass);
    rex::CallGuest(ctx, base, ba::kSndBDelete, {feeder, stream_feeder::kSize});
    ctx.r3 = 0;
    return;
  }
  ctx.r3 = feeder;
}

// The stop's reset: no request, no read, idle.
void Reset(uint8_t* base, uint32_t feeder) {
  // Puts the feeder back to where a new start is possible. The reader, the read list and the block
  // queue are kept for the next use.
  S(base, feeder + stream_feeder::kEndOfRequests, 0);
  S(base, feeder + stream_feeder::kReadCount, 0);
  // Emptying the queue takes only its count and indexes; the old records stay in place and are
  // overwritten by later pushes.
  for (uint32_t w : {request_queue::kCount, request_queue::kReadIndex, request_queue::kWriteIndex}) S(base, feeder + stream_feeder::kRequests + w, 0);
  // Must come before the reader state is overwritten, since that state is the only sign here that
  // the read in flight belongs to this feeder.
  if (L(base, feeder + stream_feeder::kReaderState) == stream_feeder::kReading) SetInFlight(base, 0);
  S(base, feeder + stream_feeder::kReaderState, stream_feeder::kNoFile);
  S(base, feeder + stream_feeder::kState, stream_feeder::kIdle);
  S(base, feeder + stream_feeder::kStop, 0);
}

void Stop(PPCContext& ctx, uint8_t* base, uint32_t feeder) {
  const uint32_t state = L(base, feeder + stream_feeder::kState);
  // An idle or finished feeder is reset on the spot. In the other states, a failed one included,
  // the stop is only asked for: kStop keeps ReadStep from starting anything, and a later Update
  // does the reset once the reader is idle or failed. The state therefore stays non-idle when this
  // returns.
  if (state != stream_feeder::kIdle && state != stream_feeder::kFinished) {
    ReaderCall(ctx, base, feeder, file_reader::kSlotStop);
    S(base, feeder + stream_feeder::kStop, 1);
  } else {
    Reset(base, feeder);
  }
}
void SndBStreamFeederStop(PPCContext& ctx, uint8_t* base) { Stop(ctx, base, rex::Low32(ctx.r3)); }

// SndBStreamFeederUpdate (r3 feeder) -> 0.
void SndBStreamFeederUpdate(PPCContext& ctx, uint8_t* base) {
  const uint32_t feeder = rex::Low32(ctx.r3);
  uint32_t state = L(base, feeder + stream_feeder::kState);
  // Feeding comes before reading so that blocks the decoder has finished with are back in the
  // pool, and the queue's need is brought up to date, before ReadStep asks for blocks. A draining
  // feeder is still fed but starts no more reads.
  if (state == stream_feeder::kRunning || state == stream_feeder::kDraining) {
    rex::CallGuest(ctx, base, addr::kSndBStreamFeederFeed, {feeder});
    rex::CallGuest(ctx, base, addr::kSndBBlockQueueUpdateNeed, {Queue(base, feeder)});
  }
  if (state == stream_feeder::kRunning) {
    // The reader moves on first, so a read whose last entry has just finished is seen as done by
    // the ReadStep of the same update.
    ReaderCall(ctx, base, feeder, file_reader::kSlotUpdate);
    rex::CallGuest(ctx, base, addr::kSndBStreamFeederReadStep, {feeder});
  }
  // Taken once, after ReadStep, and used for all the decisions below; a file closed by that step
  // can already show as idle here.
  const uint32_t status = Status(ctx, base, feeder);
  // A pending stop is looked at before failure, so a feeder whose reader fails while stopping ends
  // up idle rather than failed.
  if (L(base, feeder + stream_feeder::kStop) == 1) {
    if (status == file_reader::kIdle || status == file_reader::kFailed) {
      ReaderCall(ctx, base, feeder, file_reader::kSlotStop);
      Reset(base, feeder);
    }
  } else if (status == file_reader::kFailed) {
    S(base, feeder + stream_feeder::kState, stream_feeder::kFailed);
    // A failed feeder must no longer ask the pool for data.
    S(base, Queue(base, feeder) + block_queue::kNeedsData, 0);
    // The failed read is over: the flag is cleared once, so a later update cannot clear another
    // feeder's read.
    if (L(base, feeder + stream_feeder::kReaderState) == stream_feeder::kReading) {
      SetInFlight(base, 0);
      S(base, feeder + stream_feeder::kReaderState, stream_feeder::kNoFile);
      S(base, feeder + stream_feeder::kReadCount, 0);
    }
  }
  // Draining means no request is left: a request still queued behind the file just done (its
  // open waits for the reader to come back to idle) is read before the feeder drains.
  if (L(base, feeder + stream_feeder::kReaderState) == stream_feeder::kFileDone && L(base, feeder + stream_feeder::kEndOfRequests) == 1 &&
      L(base, feeder + stream_feeder::kRequests + request_queue::kCount) == 0 &&
      QueueBytes(ctx, base, addr::kSndBBlockQueueReadyBytes, feeder) +
              QueueBytes(ctx, base, addr::kSndBBlockQueuePreviousBytes, feeder) == 0 &&
      status == file_reader::kIdle) {
    S(base, feeder + stream_feeder::kState, stream_feeder::kDraining);
  }
  // Tested in the same pass as the change above, so a feeder whose blocks are all consumed already
  // goes from running to finished in one update.
  if (L(base, feeder + stream_feeder::kState) == stream_feeder::kDraining &&
      rex::CallGuestU32(ctx, base, addr::kSndBBlockQueueAllConsumed, {Queue(base, feeder)}) == 1) {
    S(base, feeder + stream_feeder::kState, stream_feeder::kFinished);
  }
  ctx.r3 = 0;
}

// SndBStreamFeederDestroy (r3 feeder): a running feeder is stopped first, updating 1 ms apart. A stop
// that does not complete within the bound (a reader stuck busy) is reported and the release forced.
void SndBStreamFeederDestroy(PPCContext& ctx, uint8_t* base) {
  const uint32_t feeder = rex::Low32(ctx.r3);
  // A finished feeder is reset directly by Stop, so the loop below runs no pass for it.
  if (L(base, feeder + stream_feeder::kState) != stream_feeder::kIdle) {
    Stop(ctx, base, feeder);
    // Update is what completes a stop, so waiting alone would not do: each pass polls the reader
    // and then sleeps.
    for (uint32_t i = 0; i < stream_feeder::kDestroyUpdates && L(base, feeder + stream_feeder::kState) != stream_feeder::kIdle; ++i) {
      rex::CallGuest(ctx, base, addr::kSndBStreamFeederUpdate, {feeder});
      rex::CallGuest(ctx, base, ba::kSndBSleep, {1});
    }
    if (L(base, feeder + stream_feeder::kState) != stream_feeder::kIdle) {
      rex::CallGuest(ctx, base, ba::kSndBReportCode, {0, addr::kMsgFeederStopTimeout, uint64_t(int64_t(-1))});
      // The forced reset also clears the library-wide read flag if this feeder held it; otherwise
      // no other feeder could read again.
      Reset(base, feeder);
    }
  }
  ReleaseMembers(ctx, base, feeder);
  S(base, feeder + stream_feeder::kRequests + request_queue::kClass, addr::kSndBMemberObjectClass);
  rex::CallGuest(ctx, base, ba::kSndBDelete, {feeder, stream_feeder::kSize});
}

// SndBStreamFeederQueueRequest (r3 feeder, r4 identifier, r5 name, r6 start, r7 length, r8 repeat) -> 1/0.
void SndBStreamFeederQueueRequest(PPCContext& ctx, uint8_t* base) {
  const uint32_t feeder = rex::Low32(ctx.r3);
  rex::CallGuest(ctx, base, addr::kSndBStreamRequestQueuePush, {feeder + stream_feeder::kRequests, ctx.r4, ctx.r5, ctx.r6, ctx.r7, ctx.r8});
}
// Leaves the request queue as it is, so requests queued before the start are read after it. The
// first ReadStep then opens the oldest one.
void SndBStreamFeederRequestStart(PPCContext& ctx, uint8_t* base) {
  const uint32_t feeder = rex::Low32(ctx.r3);
  S(base, feeder + stream_feeder::kState, stream_feeder::kRunning);
  S(base, feeder + stream_feeder::kReaderState, stream_feeder::kNoFile);
  S(base, feeder + stream_feeder::kStop, 0);
}
void SndBStreamFeederGetState(PPCContext& ctx, uint8_t* base) { ctx.r3 = L(base, rex::Low32(ctx.r3) + stream_feeder::kState); }
// Only sets a flag. Update lets the feeder drain when this is set and the queue is empty; without
// it a feeder that has run out of requests keeps running and waits for another. Reset clears it,
// so it has to be given again after a stop.
void SndBStreamFeederEndOfRequests(PPCContext& ctx, uint8_t* base) { S(base, rex::Low32(ctx.r3) + stream_feeder::kEndOfRequests, 1); }
// SndBStreamFeederSetRate (r3 feeder, f1 rate in bits per second).
void SndBStreamFeederSetRate(PPCContext& ctx, uint8_t* base) {
  // The rate is not in the argument list: it is still in ctx.f1 from the caller and reaches the
  // block queue from there.
  rex::CallGuest(ctx, base, addr::kSndBBlockQueueSetRate, {Queue(base, rex::Low32(ctx.r3))});
}
void SndBStreamFeederBufferedSeconds(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, addr::kSndBBlockQueueBufferedSeconds, {Queue(base, rex::Low32(ctx.r3))});
}

// ---- reading and feeding ----

// SndBStreamFeederReadStep (r3 feeder) -> 1 when it opened a request, found its end loaded, issued a
// read or completed one.
void SndBStreamFeederReadStep(PPCContext& ctx, uint8_t* base) {
  // The tests below run in order and each reads the reader state afresh, so one call can pass
  // through several states: open a file, see the open done and issue its first read.
  const uint32_t feeder = rex::Low32(ctx.r3);
  ctx.r3 = 0;
  if (L(base, feeder + stream_feeder::kState) != stream_feeder::kRunning || L(base, feeder + stream_feeder::kStop) == 1) return;
  const uint32_t queue = Queue(base, feeder), pool = L(base, queue + block_queue::kPool);
  const uint32_t current = feeder + stream_feeder::kCurrent;
  auto reader_state = [&] { return L(base, feeder + stream_feeder::kReaderState); };
  auto set_reader_state = [&](uint32_t v) { S(base, feeder + stream_feeder::kReaderState, v); };
  uint32_t result = 0;
  if (reader_state() == stream_feeder::kNoFile || reader_state() == stream_feeder::kFileDone) {
    const uint32_t status = Status(ctx, base, feeder);
    // Peeks rather than pops, because the request must stay queued if the reader is not idle yet
    // or the block queue refuses it; the next step then tries again.
    const bool got = rex::CallGuestU32(ctx, base, addr::kSndBStreamRequestQueuePeek, {feeder + stream_feeder::kRequests, current}) == 1;
    if (got && status == file_reader::kIdle &&
        rex::CallGuestU32(ctx, base, addr::kSndBBlockQueueBeginRequest,
                          {queue, current + stream_request::kName, uint64_t(L64(base, current + stream_request::kStart)),
                           uint64_t(L64(base, current + stream_request::kLength))}) == 1) {
      ReaderCall(ctx, base, feeder, file_reader::kSlotOpen, {L(base, current + stream_request::kId), current + stream_request::kName});
      S(base, queue + block_queue::kPinned, 0);
      set_reader_state(stream_feeder::kOpening);
      // A repeating request is left in the queue and is opened again when its end is reached. Its
      // count never falls to zero that way, so the feeder does not drain until a stop empties the
      // queue.
      if (L(base, current + stream_request::kRepeat) == 0) {
        rex::CallGuest(ctx, base, addr::kSndBStreamRequestQueuePop, {feeder + stream_feeder::kRequests, current});
      }
      S(base, feeder + stream_feeder::kFirstRead, 1);
      result = 1;
    }
  }
  // The reader reports kDone both for a finished open and for a finished read; kOpening here and
  // kReading further down tell the two apart.
  if (reader_state() == stream_feeder::kOpening && Status(ctx, base, feeder) == file_reader::kDone) set_reader_state(stream_feeder::kOpen);
  if (reader_state() == stream_feeder::kOpen && rex::CallGuestU32(ctx, base, addr::kSndBBlockQueueEndLoaded, {queue}) == 1) {
    result = 1;
    const float low = CallF(ctx, base, addr::kSndBBlockPoolLowWater, {pool, 3});
    const float held = CallF(ctx, base, addr::kSndBBlockQueueBufferedSeconds, {queue});
    // The file is closed only when the buffered time has fallen to the low mark or under it. With
    // a mark of 2.0 s, 3.5 s held keeps the file open and the test is made again next step; 2.0 s
    // held closes it. Stopping the reader brings it to idle, which the next open needs.
    if (!(low < held)) {
      S(base, queue + block_queue::kPinned, 1);
      ReaderCall(ctx, base, feeder, file_reader::kSlotStop);
      set_reader_state(stream_feeder::kFileDone);
    }
  }
  // Four conditions for a read: a file is open, this queue needs data, no feeder has a read under
  // way, and the pool names this queue as its neediest. The last decides which feeder gets the
  // single read when several are waiting.
  if (reader_state() == stream_feeder::kOpen && rex::CallGuestU32(ctx, base, addr::kSndBBlockQueueNeedsData, {queue}) == 1 &&
      L(base, addr::kSndBReadInFlight) == 0 && L(base, pool + block_pool::kNeediest) == queue) {
    float threshold;
    // The first read after an open aims at the pool's low water, later ones at the queue's own
    // high water. The flag is cleared here even if no block can be had below.
    if (L(base, feeder + stream_feeder::kFirstRead) == 1) {
      threshold = CallF(ctx, base, addr::kSndBBlockPoolLowWater, {pool, 1});
      S(base, feeder + stream_feeder::kFirstRead, 0);
    } else {
      threshold = rex::LoadF32(base, queue + block_queue::kHighWater);
    }
    int32_t total = 0;
    int64_t position = 0;
    const uint32_t list = L(base, feeder + stream_feeder::kReadList), capacity = L(base, feeder + stream_feeder::kReadCapacity);
    if (!(CallF(ctx, base, addr::kSndBBlockQueueTotalSeconds, {queue}) > threshold)) {
      for (;;) {
        const uint32_t count = L(base, feeder + stream_feeder::kReadCount);
        // The byte limit is tested before a block is added, so the last block may carry the total
        // past it. The list's capacity is the hard bound that protects its memory.
        if (total >= int32_t(stream_feeder::kReadLimit) || count >= capacity) break;
        const uint32_t block = rex::CallGuestU32(ctx, base, addr::kSndBBlockQueueStartLoad, {queue});
        // No block to load into ends the list; the entries gathered so far are still read.
        if (block == 0) break;
        // Lengths are rounded up to a multiple of 32: 1000 becomes 1031 and then 1024, while 1024
        // stays 1024. The block keeps its real size in kDataSize. Entries are read one after
        // another from a running position, so a block with an uneven size has to be the last of
        // the list, or those behind it would start too far on.
        const uint32_t n = (L(base, block + data_block::kDataSize) + 31) & ~31u;
        const uint32_t entry = list + scatter_entry::kSize * count;
        S(base, entry + scatter_entry::kData, L(base, block + data_block::kData));
        S64(base, entry + scatter_entry::kLength, n);
        total += int32_t(n);
        // Only the first block's offset is used for the seek, so the blocks of one list must
        // follow each other in the file.
        if (count == 0) position = L64(base, block + data_block::kFileOffset);
        S(base, feeder + stream_feeder::kReadCount, count + 1);
        rex::CallGuest(ctx, base, addr::kSndBBlockQueueAddLoading, {queue, block});
        // Asked again after the block has joined the loading ones, so gathering stops with the
        // block that passes the threshold.
        if (CallF(ctx, base, addr::kSndBBlockQueueTotalSeconds, {queue}) > threshold) break;
      }
    }
    if (const uint32_t count = L(base, feeder + stream_feeder::kReadCount); count != 0) {
      // Claimed before the read is issued. If the reader refuses the read at once, Update finds it
      // failed with the state at kReading and clears the flag again.
      SetInFlight(base, 1);
      ReaderCall(ctx, base, feeder, file_reader::kSlotSeek, {uint64_t(position)});
      ReaderCall(ctx, base, feeder, file_reader::kSlotRead, {list, count});
      set_reader_state(stream_feeder::kReading);
      result = 1;
    }
  }
  // On completion the loading blocks are handed on first, then the list is emptied for the next
  // read and the flag released for other feeders. The state returns to kOpen, as the file may have
  // more to read.
  if (reader_state() == stream_feeder::kReading && Status(ctx, base, feeder) == file_reader::kDone) {
    rex::CallGuest(ctx, base, addr::kSndBBlockQueueLoadsDone, {queue});
    S(base, feeder + stream_feeder::kReadCount, 0);
    set_reader_state(stream_feeder::kOpen);
    SetInFlight(base, 0);
    result = 1;
  }
  ctx.r3 = result;
}

// SndBStreamFeederFeed (r3 feeder): consumed blocks back to the pool, then at most one loaded block
// into the stream buffer.
void SndBStreamFeederFeed(PPCContext& ctx, uint8_t* base) {
  const uint32_t feeder = rex::Low32(ctx.r3);
  const uint32_t buffer = L(base, feeder + stream_feeder::kStreamBuffer), queue = Queue(base, feeder);
  rex::GuestStackFrame frame(ctx, base, 3 * audio_b_base::region::kSize);
  const uint32_t region = frame.Local(), head = frame.Local(audio_b_base::region::kSize), rest = frame.Local(2 * audio_b_base::region::kSize);
  // Start and length are zeroed before each lock, so when the stream has nothing to hand over the
  // region still reads as zero and the loop ends.
  auto lock = [&] {
    S(base, region + audio_b_base::region::kStart, 0);
    S(base, region + audio_b_base::region::kLength, 0);
    rex::CallGuest(ctx, base, ba::kSndBStreamLockForWrite, {buffer, region});
  };
  for (lock(); L(base, region + audio_b_base::region::kStart) != 0; lock()) {
    const uint32_t block = L(base, queue + block_queue::kDelivered);
    if (block == 0) {
      rex::CallGuest(ctx, base, ba::kSndBNotify0, {0, addr::kMsgFeederNothingDelivered});
      rex::CallGuest(ctx, base, ba::kSndBStreamReturn, {buffer, 0, region});
      break;
    }
    const int32_t size = int32_t(L(base, block + data_block::kDataSize));
    const int32_t consumed = int32_t(L(base, region + audio_b_base::region::kLength));
    // The decoder may have consumed only part of a block. With 1000 bytes in the block and a
    // region of 600, the block is left at 400 and stays delivered. If the next region has 900, it
    // is split at 400: the remaining 500 go back to the stream for a later lock and the block
    // returns to the pool.
    if (size > consumed) {
      S(base, block + data_block::kDataSize, uint32_t(size - consumed));
      continue;
    }
    rex::CallGuest(ctx, base, ba::kSndBRingRegion, {region, uint32_t(size), head, rest});
    rex::CallGuest(ctx, base, ba::kSndBStreamReturn, {buffer, 0, rest});
    if (const uint32_t done = rex::CallGuestU32(ctx, base, addr::kSndBBlockQueueTakeDelivered, {queue}); done != 0) {
      rex::CallGuest(ctx, base, addr::kSndBBlockQueueReturnBlock, {queue, done});
    }
  }
  // With fewer than two blocks delivered the next one always goes out. From two on, it goes only
  // while the delivered bytes are under a target taken from the rate, so the other loaded blocks
  // stay in the queue.
  if (rex::CallGuestU32(ctx, base, addr::kSndBBlockQueueDeliveredCount, {queue}) >= 2) {
    const float rate = rex::LoadF32(base, queue + block_queue::kRate);
    const int64_t target = TruncI64(rate * rex::LoadF32(base, addr::kFeederTargetFactor));
    if (int64_t(rex::CallGuest(ctx, base, addr::kSndBBlockQueueDeliveredBytes, {queue})) >= target) return;
  }
  const uint32_t block = rex::CallGuestU32(ctx, base, addr::kSndBBlockQueueTakeNext, {queue});
  if (block == 0) return;
  const uint32_t size = L(base, block + data_block::kDataSize);
  // The region handed to the stream is the block's own memory, so the block must stay on the
  // delivered list, out of the pool, until the loop above sees its bytes consumed.
  S(base, region + audio_b_base::region::kStart, L(base, block + data_block::kData));
  S(base, region + audio_b_base::region::kLength, size);
  rex::CallGuest(ctx, base, ba::kSndBStreamCommitWrite, {buffer, region, size});
  rex::CallGuest(ctx, base, addr::kSndBBlockQueueAddDelivered, {queue, block});
}

}  // namespace

// Binds each function to its guest address. Calls between them use these addresses too: Create
// reaches Construct and Init that way, and Update reaches Feed and ReadStep.
REX_GUEST_FUNCTION(addr::kSndBStreamFeederCreate, SndBStreamFeederCreate)
REX_GUEST_FUNCTION(addr::kSndBStreamFeederConstruct, SndBStreamFeederConstruct)
REX_GUEST_FUNCTION(addr::kSndBStreamFeederInit, SndBStreamFeederInit)
REX_GUEST_FUNCTION(addr::kSndBStreamFeederReleaseMembers, SndBStreamFeederReleaseMembers)
REX_GUEST_FUNCTION(addr::kSndBStreamFeederDestroy, SndBStreamFeederDestroy)
REX_GUEST_FUNCTION(addr::kSndBStreamFeederQueueRequest, SndBStreamFeederQueueRequest)
REX_GUEST_FUNCTION(addr::kSndBStreamFeederRequestStart, SndBStreamFeederRequestStart)
REX_GUEST_FUNCTION(addr::kSndBStreamFeederGetState, SndBStreamFeederGetState)
REX_GUEST_FUNCTION(addr::kSndBStreamFeederEndOfRequests, SndBStreamFeederEndOfRequests)
REX_GUEST_FUNCTION(addr::kSndBStreamFeederSetRate, SndBStreamFeederSetRate)
REX_GUEST_FUNCTION(addr::kSndBStreamFeederBufferedSeconds, SndBStreamFeederBufferedSeconds)
REX_GUEST_FUNCTION(addr::kSndBStreamFeederStop, SndBStreamFeederStop)
REX_GUEST_FUNCTION(addr::kSndBStreamFeederUpdate, SndBStreamFeederUpdate)
REX_GUEST_FUNCTION(addr::kSndBStreamFeederReadStep, SndBStreamFeederReadStep)
REX_GUEST_FUNCTION(addr::kSndBStreamFeederFeed, SndBStreamFeederFeed)
REX_GUEST_FUNCTION(addr::kSndBStreamRequestQueuePush, SndBStreamRequestQueuePush)
REX_GUEST_FUNCTION(addr::kSndBStreamRequestQueuePeek, SndBStreamRequestQueuePeek)
REX_GUEST_FUNCTION(addr::kSndBStreamRequestQueuePop, SndBStreamRequestQueuePop)

}  // namespace game::sound_b_engine
