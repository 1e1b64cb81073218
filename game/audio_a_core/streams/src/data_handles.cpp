// Data handles: a whole file, or a run of it, read into the caller's memory in 2048-byte sectors
// without blocking the caller. The handle's stream source does the work on the service pass; the
// handle sets it up, mirrors its state and keeps a small trace of its operations.
//
// The byte size of a file of 2 GiB or more is -1 rather than its low 32 bits, which would read as a
// negative or a far too small size.
#include <algorithm>

#include "sources_internal.h"
#include "streams_internal.h"

namespace game::audio_a_core {
namespace {

using namespace streams;
using rex::Load32;
using rex::Store32;

// Runs asynchronous file reads through a fixed table of handles in guest memory. SndAHandleCreate
// pairs a free slot with a stream source; a read then wraps the caller's buffer in a ring,
// attaches it to the source as its sink and starts a counted transfer from the handle's position.
// Service passes copy the source's state into the handle and close the ring when the transfer
// ends, so the next read needs a finished or aborted predecessor. The handle table and the trace
// are shared state: most work on them runs under the global lock, which has to nest because public
// functions hold it while calling others that take it again.
constexpr int32_t kSizeNotKnown = 0x7FFFFFFF;

uint32_t HandleAt(uint32_t i) { return addr::kHandles + i * data_handle::kBytes; }
int8_t HState(const uint8_t* base, uint32_t h) { return int8_t(rex::Load8(base, h + data_handle::kState)); }
void SetHState(uint8_t* base, uint32_t h, int8_t v) { rex::Store8(base, h + data_handle::kState, uint8_t(v)); }
uint32_t SourceOf(const uint8_t* base, uint32_t h) { return Load32(base, h + data_handle::kSource); }

// One trace entry; an entry event counts the code first.
void Trace(uint8_t* base, uint8_t code, uint8_t phase, uint32_t a, uint32_t b, uint32_t c) {
  // Counters are 16 bits wide, one for each code. An exit event (phase 1) reuses the count its
  // entry stored: if two opens were counted before, the third writes 3 in both of its entries,
  // which pairs them up.
  const uint32_t counter = addr::kHandleTraceCounters + 2 * code;
  uint16_t count = rex::Load16(base, counter);
  if (phase == 0) rex::Store16(base, counter, ++count);
  // The index is reduced before use as well as after the step, so a stored value out of range
  // still lands inside the trace. The oldest entry is overwritten once the trace is full.
  const uint32_t index = Load32(base, addr::kHandleTraceIndex) % handle_trace::kEntries;
  Store32(base, addr::kHandleTraceIndex, (index + 1) % handle_trace::kEntries);
  const uint32_t e = addr::kHandleTrace + index * handle_trace::kEntryBytes;
  rex::Store8(base, e, code);
  rex::Store8(base, e + 1, phase);
  rex::Store16(base, e + 2, count);
  Store32(base, e + 4, a);
  Store32(base, e + 8, b);
  Store32(base, e + 12, c);
}

// Handles and counters start at zero, which also marks each slot as free, while the trace is
// filled with 0xFF so that entries not yet written stand out.
void ResetTables(uint8_t* base) {
  rex::FillGuest(base, addr::kHandles, 0, data_handle::kCount * data_handle::kBytes);
  rex::FillGuest(base, addr::kHandleTrace, 0xFF, handle_trace::kEntries * handle_trace::kEntryBytes);
  rex::FillGuest(base, addr::kHandleTraceCounters, 0, 2 * handle_trace::kCodes);
  Store32(base, addr::kHandleTraceIndex, 0);
}

// The field is cleared before the ring's close is called, so the handle never points at a closed
// ring and a second call does nothing. SndAHandleDestroy depends on that when it calls this twice.
void CloseRing(PPCContext& ctx, uint8_t* base, uint32_t h) {
  const uint32_t ring = Load32(base, h + data_handle::kRing);
  Store32(base, h + data_handle::kRing, 0);
  if (ring != 0) rex::CallVirtual(ctx, base, ring, driver::kClose);
}

// Starts are counted and only the first clears the tables, so a later start leaves open handles
// alone.
void SndAHandleModuleStart(PPCContext&, uint8_t* base) {
  const int32_t n = rex::LoadS32(base, addr::kHandleStarts);
  if (n == 0) ResetTables(base);
  SetS32(base, addr::kHandleStarts, n + 1);
}

// Undoes one start. After two starts the first stop only lowers the count to 1; the second
// destroys the handles and clears the tables. A stop without a start changes nothing.
void SndAHandleModuleStop(PPCContext& ctx, uint8_t* base) {
  const int32_t n = rex::LoadS32(base, addr::kHandleStarts);
  if (n <= 0) return;
  SetS32(base, addr::kHandleStarts, n - 1);
  if (n != 1) return;
  rex::CallGuest(ctx, base, addr::kSndAHandleDestroyAll);
  // The library's service thread may still pass over the handles (the game stops its threads after
  // this): the tables are cleared under the lock its passes hold.
  GlobalHold hold(ctx, base);
  ResetTables(base);
}

// SndAHandleCreate (r3 = name, r4 = flags) -> handle or 0
void SndAHandleCreate(PPCContext& ctx, uint8_t* base) {
  const uint32_t name = uint32_t(ctx.r3), flags = uint32_t(ctx.r4);
  GlobalHold hold(ctx, base);
  ctx.r3 = 0;
  if (name == 0) {
    rex::CallGuest(ctx, base, addr::kSndAReportError, {StreamReportText(StreamReport::kOpenNameNull)});
    return;
  }
  // The two failure returns below write no exit event, so an open entry without its partner in the
  // trace is a create that failed.
  Trace(base, handle_trace::kOpen, 0, name, flags, 0xFFFFFFFFu);
  uint32_t h = 0;
  // Takes the first slot whose in-use byte is 0; h stays 0 when the table is full.
  for (uint32_t i = 0; i < data_handle::kCount && h == 0; ++i) {
    if (rex::Load8(base, HandleAt(i) + data_handle::kInUse) == 0) h = HandleAt(i);
  }
  if (h == 0) {
    rex::CallGuest(ctx, base, addr::kSndAReportError, {StreamReportText(StreamReport::kNoFreeHandle)});
    ctx.r3 = 0;
    return;
  }
  // The source is made before the slot is touched, so a failure here leaves the slot free with
  // nothing to undo.
  const uint32_t source = rex::CallGuestU32(ctx, base, addr::kSndASourceCreate, {0, source::kLargeSizeClass});
  if (source == 0) {
    rex::CallGuest(ctx, base, addr::kSndAReportError, {StreamReportText(StreamReport::kNoFreeSource)});
    ctx.r3 = 0;
    return;
  }
  // Clearing the slot sets the position to sector 0 and leaves no ring attached, whatever its last
  // user left behind.
  rex::FillGuest(base, h, 0, data_handle::kBytes);
  Store32(base, h + data_handle::kSource, source);
  SetS32(base, h + data_handle::kMaxRequestSectors, source::kDefaultMaxRequestSectors);
  SetHState(base, h, data_handle::kOpen);
  rex::Store8(base, h + data_handle::kInUse, 1);
  // The sector count stays at this marker until SndAHandleSectorCount is asked for it. Until then
  // reads are not cut to the file's length when they start.
  SetS32(base, h + data_handle::kSectorCount, kSizeNotKnown);
  rex::CallGuest(ctx, base, addr::kSndASourceSetFile, {source, name, flags, 0, uint64_t(source::kSizeUnknown)});
  Trace(base, handle_trace::kOpen, 1, name, flags, 0xFFFFFFFFu);
  ctx.r3 = h;
}

// SndAHandlePrepareRead (r3 = handle, r4 = sectors) -> sectors the read transfers, or 0
void SndAHandlePrepareRead(PPCContext& ctx, uint8_t* base) {
  const uint32_t h = uint32_t(ctx.r3);
  const int32_t sectors = rex::LowS32(ctx.r4);
  const uint32_t source = SourceOf(base, h);
  // A source still busy from an earlier transfer is stopped, and the stop waited for, before its
  // sink and position are changed.
  if (rex::LowS32(rex::CallGuest(ctx, base, addr::kSndASourceGetStateLocked, {source})) != source::kIdle) {
    rex::CallGuest(ctx, base, addr::kSndASourceStopWait, {source});
  }
  const int32_t position = rex::LoadS32(base, h + data_handle::kPosition);
  SetS32(base, h + data_handle::kReadStart, position);
  // Cuts the read at the end of the file: with 100 sectors, position 96 and a request for 8, n is
  // 4. At position 100 n is 0 and the handle completes at once. While the count is unknown the
  // marker is so large that the request normally passes whole, and SndAHandleService handles a
  // start beyond the end.
  const int32_t n = std::min(sectors, rex::LoadS32(base, h + data_handle::kSectorCount) - position);
  int32_t result = 0;
  if (n <= 0) {
    SetHState(base, h, data_handle::kComplete);
  } else {
    rex::CallGuest(ctx, base, addr::kSndASourceSetEndLocked, {source, uint32_t(-1)});
    // The sink is the ring that StartRead stored in the handle just before this call.
    rex::CallGuest(ctx, base, addr::kSndASourceSetSink, {source, Load32(base, h + data_handle::kRing)});
    rex::CallGuest(ctx, base, addr::kSndASourceSetMaxSectors, {source, Load32(base, h + data_handle::kMaxRequestSectors)});
    // The state has to be reading before the pass below, since SndAHandleService leaves a handle
    // in another state alone unless its source has failed.
    SetHState(base, h, data_handle::kReading);
    rex::CallGuest(ctx, base, addr::kSndASourceSetPaused, {source, 0});
    rex::CallGuest(ctx, base, addr::kSndASourceSetPositionLocked, {source, uint32_t(position)});
    // Started last, once the sink, request limit and position are in place.
    rex::CallGuest(ctx, base, addr::kSndASourceStartCount, {source, uint32_t(n)});
    SetS32(base, h + data_handle::kReadCount, n);
    result = n;
  }
  // Runs a pass at once instead of leaving the new read to the next one, so the handle's state may
  // already have moved on when this returns.
  rex::CallGuest(ctx, base, addr::kSndAServicePass);
  ctx.r3 = uint32_t(result);
}

// Returns the sectors to transfer, 0 when a read is already running or nothing is left to read, -1
// when the source has failed or a ring is still attached, -2 when no ring is free and -3 for a bad
// argument. The argument checks come first, so a bad call leaves the handle as it was.
int32_t StartRead(PPCContext& ctx, uint8_t* base, uint32_t h, int32_t sectors, uint32_t buffer) {
  if (h == 0)
    return rex::CallGuest(ctx, base, addr::kSndAReportError, {StreamReportText(StreamReport::kHandleNull)}), -3;
  if (sectors < 0)
    return rex::CallGuest(ctx, base, addr::kSndAReportError, {StreamReportText(StreamReport::kSectorsNegative)}), -3;
  if (uint32_t(sectors) >= uint32_t(data_handle::kLargestRead))
    return rex::CallGuest(ctx, base, addr::kSndAReportError, {StreamReportText(StreamReport::kSectorsTooMany)}), -3;
  if (buffer == 0)
    return rex::CallGuest(ctx, base, addr::kSndAReportError, {StreamReportText(StreamReport::kBufferNull)}), -3;
  // One read at a time: a second start neither disturbs the running read nor reports an error.
  if (HState(base, h) == data_handle::kReading) return 0;
  const uint32_t source = SourceOf(base, h);
  // Neither open, opening nor settled means that the open failed, so the handle is marked failed
  // for later state queries. A file still opening passes, and its read can be set up ahead of
  // time.
  if (rex::CallGuestU32(ctx, base, addr::kSndASourceIsOpenOrOpening, {source}) == 0 &&
      rex::CallGuestU32(ctx, base, addr::kSndASourceIsSettled, {source}) == 0) {
    SetHState(base, h, data_handle::kFailed);
    return -1;
  }
  if (Load32(base, h + data_handle::kRing) != 0)
    return rex::CallGuest(ctx, base, addr::kSndAReportError, {StreamReportText(StreamReport::kRingStillAttached)}), -1;
  // The ring covers exactly the caller's buffer and has no overhang: 16 sectors make a ring of
  // 32768 bytes. It is new for each read, so data begins at the start of the buffer, which must
  // stay valid until the read ends or is aborted.
  const uint32_t ring = rex::CallGuestU32(ctx, base, addr::kSndARingOpen, {buffer, uint32_t(sectors) * kStreamSectorBytes, 0});
  if (ring == 0) return -2;
  Store32(base, h + data_handle::kBuffer, buffer);
  SetS32(base, h + data_handle::kBufferBytes, sectors * int32_t(kStreamSectorBytes));
  // Stored before the call below, which reads this field to attach the sink.
  Store32(base, h + data_handle::kRing, ring);
  const int32_t result = rex::LowS32(rex::CallGuest(ctx, base, addr::kSndAHandlePrepareRead, {h, uint32_t(sectors)}));
  // Nothing was started, so no service pass would close this ring, and the next read would be
  // refused because of it.
  if (result <= 0) CloseRing(ctx, base, h);
  return result;
}

// SndAHandleStartRead (r3 = handle, r4 = sectors, r5 = buffer), under the caller's hold of the lock
void SndAHandleStartRead(PPCContext& ctx, uint8_t* base) {
  const uint32_t h = uint32_t(ctx.r3), buffer = uint32_t(ctx.r5);
  const int32_t sectors = rex::LowS32(ctx.r4);
  // Both events record the arguments, not the result. The exit event is written for refused reads
  // too.
  Trace(base, handle_trace::kStartRead, 0, h, uint32_t(sectors), buffer);
  const int32_t result = StartRead(ctx, base, h, sectors, buffer);
  Trace(base, handle_trace::kStartRead, 1, h, uint32_t(sectors), buffer);
  ctx.r3 = uint32_t(result);
}

// Brings one handle up to date with its source. It reads and writes the handle without taking the
// lock; SndAHandleServiceAll holds it around the call.
void SndAHandleService(PPCContext& ctx, uint8_t* base) {
  const uint32_t h = uint32_t(ctx.r3);
  const uint32_t source = SourceOf(base, h);
  const int32_t source_state = rex::LowS32(rex::CallGuest(ctx, base, addr::kSndASourceGetStateLocked, {source}));
  // A failed source fails the handle in any state, also while it is only open. This is how
  // SndAOpenHandle learns that a file did not open.
  if (source_state == source::kFailed) {
    CloseRing(ctx, base, h);
    SetHState(base, h, data_handle::kFailed);
    return;
  }
  if (HState(base, h) != data_handle::kReading) return;
  // Catches a read that began at or past the end while the size was unknown. With a 10-sector file
  // and a start at sector 10, the test 10 >= 10 completes the handle without a transfer and leaves
  // its position unchanged.
  if (rex::LoadS32(base, h + data_handle::kSectorCount) == kSizeNotKnown && rex::CallGuestU32(ctx, base, addr::kSndASourceIsSettled, {source}) == 1 &&
      rex::LoadS32(base, h + data_handle::kReadStart) >= rex::LowS32(rex::CallGuest(ctx, base, addr::kSndASourceGetSectorCount, {source}))) {
    SetHState(base, h, data_handle::kComplete);
    CloseRing(ctx, base, h);
    return;
  }
  // The source's state number is stored unchanged as the handle's, so the two sets of values must
  // keep agreeing.
  SetHState(base, h, int8_t(source_state));
  if (source_state == source::kFinished || source_state == source::kFailed) {
    // The position comes from the source rather than from the requested count, so the next read
    // continues where the transfer really stopped.
    SetS32(base, h + data_handle::kPosition, rex::LowS32(rex::CallGuest(ctx, base, addr::kSndASourceGetPositionLocked, {source})));
    CloseRing(ctx, base, h);
  }
}

// Holds the lock for the whole pass, so no handle is created or destroyed between two slots.
void SndAHandleServiceAll(PPCContext& ctx, uint8_t* base) {
  GlobalHold hold(ctx, base);
  for (uint32_t i = 0; i < data_handle::kCount; ++i) {
    if (rex::Load8(base, HandleAt(i) + data_handle::kInUse) != 0) rex::CallGuest(ctx, base, addr::kSndAHandleService, {HandleAt(i)});
  }
}

// Goes by slot rather than by a list, so handles may be freed during the walk. SndAHandleDestroy
// takes the lock again inside this hold.
void SndAHandleDestroyAll(PPCContext& ctx, uint8_t* base) {
  GlobalHold hold(ctx, base);
  for (uint32_t i = 0; i < data_handle::kCount; ++i) {
    if (rex::Load8(base, HandleAt(i) + data_handle::kInUse) != 0) rex::CallGuest(ctx, base, addr::kSndAHandleDestroy, {HandleAt(i)});
  }
}

// SndAHandleWaitOpen (r3 = handle): service passes and player steps on this thread until the open
// has settled or failed.
void SndAHandleWaitOpen(PPCContext& ctx, uint8_t* base) {
  // Callers such as SndAGetFileSize wait here with the lock held, so the loop drives the open
  // itself instead of relying on another thread to do it.
  const uint32_t source = SourceOf(base, uint32_t(ctx.r3));
  while (rex::CallGuestU32(ctx, base, addr::kSndASourceIsSettled, {source}) != 1 &&
         rex::CallGuestU32(ctx, base, addr::kSndASourceIsOpenOrOpening, {source}) != 0) {
    rex::CallGuest(ctx, base, addr::kSndAServicePass);
    rex::CallGuest(ctx, base, addr::kSndAServiceStep);
  }
}

// Answers from the handle once the count is known; the first call may block until the open
// settles. Gives -3 for a null handle and -1 when the size is still unknown.
void SndAHandleSectorCount(PPCContext& ctx, uint8_t* base) {
  const uint32_t h = uint32_t(ctx.r3);
  if (h == 0) {
    rex::CallGuest(ctx, base, addr::kSndAReportError, {StreamReportText(StreamReport::kHandleNull)});
    ctx.r3 = uint32_t(-3);
    return;
  }
  int32_t count = rex::LoadS32(base, h + data_handle::kSectorCount);
  if (count == kSizeNotKnown) {
    rex::CallGuest(ctx, base, addr::kSndAHandleWaitOpen, {h});
    count = SectorsOf(int64_t(rex::CallGuest(ctx, base, addr::kSndASourceGetByteSize, {SourceOf(base, h)})));
    // From here on SndAHandlePrepareRead can cut reads to the file. If the size is still unknown
    // the marker is stored again, and the next call asks once more.
    SetS32(base, h + data_handle::kSectorCount, count);
  }
  ctx.r3 = uint32_t(count == kSizeNotKnown ? -1 : count);
}

// Tells whether the open has settled, without running a pass, so a caller that polls must get
// passes run by other means.
void SndAHandleIsReady(PPCContext& ctx, uint8_t* base) {
  const uint32_t h = uint32_t(ctx.r3);
  GlobalHold hold(ctx, base);
  if (h == 0) {
    rex::CallGuest(ctx, base, addr::kSndAReportError, {StreamReportText(StreamReport::kHandleNull)});
    ctx.r3 = 0;
    return;
  }
  ctx.r3 = rex::CallGuestU32(ctx, base, addr::kSndASourceIsSettled, {SourceOf(base, h)});
}

void SndAHandleDestroy(PPCContext& ctx, uint8_t* base) {
  const uint32_t h = uint32_t(ctx.r3);
  GlobalHold hold(ctx, base);
  Trace(base, handle_trace::kClose, 0, h, 0, 0);
  if (h != 0) {
    // An open still under way is finished first, so the source is not closed in the middle of it.
    rex::CallGuest(ctx, base, addr::kSndAHandleWaitOpen, {h});
    const uint32_t source = SourceOf(base, h);
    if (HState(base, h) == data_handle::kReading) {
      Trace(base, handle_trace::kAbortRead, 0, h, 0, 0);
      // The source must have stopped before the ring is closed, or it could go on delivering into
      // a sink that is gone.
      rex::CallGuest(ctx, base, addr::kSndASourceStopWait, {source});
      CloseRing(ctx, base, h);
      SetHState(base, h, data_handle::kOpen);
      Trace(base, handle_trace::kAbortRead, 1, h, 0, 0);
    }
    // Covers a ring left in another state; after the abort above the field is 0 and this does
    // nothing.
    CloseRing(ctx, base, h);
    if (source != 0) {
      // The slot is released and unlinked before the waits below, so a service pass that runs
      // during them skips this handle instead of using a source that is being closed.
      rex::Store8(base, h + data_handle::kInUse, 0);
      Store32(base, h + data_handle::kSource, 0);
      rex::CallGuest(ctx, base, addr::kSndASourceCloseWait, {source});
      rex::CallGuest(ctx, base, addr::kSndASourceDestroy, {source});
    }
    rex::FillGuest(base, h, 0, data_handle::kBytes);
  }
  Trace(base, handle_trace::kClose, 1, h, 0, 0);
}

// ---- the public functions ----

// SndAOpenHandle (r3 = name, r4 = flags) -> handle, or 0 when it cannot be made or its file does not
// open. Waits a tick at a time, without the lock, until the open has settled.
void SndAOpenHandle(PPCContext& ctx, uint8_t* base) {
  const uint32_t name = uint32_t(ctx.r3), flags = uint32_t(ctx.r4);
  const uint32_t h = rex::CallGuestU32(ctx, base, addr::kSndAHandleCreate, {name, flags});
  ctx.r3 = 0;
  if (h == 0) return;
  for (;;) {
    rex::CallGuest(ctx, base, addr::kSndAServe);
    // The state query runs a pass before it answers. Failure is tested before readiness, so a
    // handle whose open failed is destroyed here and never reaches the caller.
    if (rex::LowS32(rex::CallGuest(ctx, base, addr::kSndAGetHandleState, {h})) == data_handle::kFailed) {
      rex::CallGuest(ctx, base, addr::kSndAHandleDestroy, {h});
      ctx.r3 = 0;
      return;
    }
    if (rex::CallGuestU32(ctx, base, addr::kSndAHandleIsReady, {h}) != 0) break;
    rex::CallGuest(ctx, base, addr::kSndAWaitNextTick);
  }
  ctx.r3 = h;
}

// SndAStartRead (r3 = handle, r4 = sectors, r5 = buffer, a multiple of 4) -> sectors the read
// transfers, 0 when none was started, or a negative code
void SndAStartReadEntry(PPCContext& ctx, uint8_t* base) {
  const uint32_t h = uint32_t(ctx.r3), buffer = uint32_t(ctx.r5);
  const uint32_t sectors = uint32_t(ctx.r4);
  // An address ending in 2, for example, leaves remainder 2 and gives -3. A null buffer passes
  // this test and is refused in StartRead.
  if (buffer % 4 != 0) {
    rex::CallGuest(ctx, base, addr::kSndAReportError, {StreamReportText(StreamReport::kBufferMisaligned)});
    ctx.r3 = uint32_t(-3);
    return;
  }
  // SndAHandleStartRead takes no lock of its own and relies on this one.
  GlobalHold hold(ctx, base);
  ctx.r3 = uint32_t(rex::CallGuest(ctx, base, addr::kSndAHandleStartRead, {h, sectors, buffer}));
}

// SndAGetHandleState (r3 = handle) -> 1 open, 2 reading, 3 complete, 4 failed; a pass runs first
void SndAGetHandleState(PPCContext& ctx, uint8_t* base) {
  const uint32_t h = uint32_t(ctx.r3);
  // The pass comes before the lock and the null check, so the answer reflects the source's latest
  // state.
  rex::CallGuest(ctx, base, addr::kSndAServicePass);
  GlobalHold hold(ctx, base);
  if (h == 0) {
    rex::CallGuest(ctx, base, addr::kSndAReportError, {StreamReportText(StreamReport::kHandleNull)});
    ctx.r3 = uint32_t(-3);
    return;
  }
  ctx.r3 = uint64_t(int64_t(HState(base, h)));
}

// The null check is left to SndAHandleSectorCount, whose codes are passed on. It can block with
// the lock held while the file opens.
void SndAGetSectorCount(PPCContext& ctx, uint8_t* base) {
  const uint32_t h = uint32_t(ctx.r3);
  GlobalHold hold(ctx, base);
  ctx.r3 = uint32_t(rex::CallGuest(ctx, base, addr::kSndAHandleSectorCount, {h}));
}

// SndAGetFileSize (r3 = handle) -> bytes; -1 while the size is not known and for 2 GiB or more
void SndAGetFileSize(PPCContext& ctx, uint8_t* base) {
  const uint32_t h = uint32_t(ctx.r3);
  GlobalHold hold(ctx, base);
  if (h == 0) {
    rex::CallGuest(ctx, base, addr::kSndAReportError, {StreamReportText(StreamReport::kHandleNull)});
    ctx.r3 = uint32_t(-3);
    return;
  }
  rex::CallGuest(ctx, base, addr::kSndAHandleWaitOpen, {h});
  const int64_t size = int64_t(rex::CallGuest(ctx, base, addr::kSndASourceGetByteSize, {SourceOf(base, h)}));
  // 2147483647 bytes is returned as it is; 2147483648 becomes -1, as does a negative size.
  ctx.r3 = size >= 0 && size <= 0x7FFFFFFF ? uint32_t(size) : uint32_t(-1);
}

// A null handle is ignored here without a report or trace entry, while SndAHandleDestroy would
// trace it.
void SndACloseHandle(PPCContext& ctx, uint8_t* base) {
  const uint32_t h = uint32_t(ctx.r3);
  if (h == 0) return;
  GlobalHold hold(ctx, base);
  rex::CallGuest(ctx, base, addr::kSndAHandleDestroy, {h});
}

}  // namespace

// The functions above reach one another through these guest addresses, with arguments from r3 up.
// SndAStartReadEntry is the one whose name differs from its address constant.
REX_GUEST_FUNCTION(addr::kSndAHandleModuleStart, SndAHandleModuleStart)
REX_GUEST_FUNCTION(addr::kSndAHandleModuleStop, SndAHandleModuleStop)
REX_GUEST_FUNCTION(addr::kSndAHandleCreate, SndAHandleCreate)
REX_GUEST_FUNCTION(addr::kSndAHandlePrepareRead, SndAHandlePrepareRead)
REX_GUEST_FUNCTION(addr::kSndAHandleStartRead, SndAHandleStartRead)
REX_GUEST_FUNCTION(addr::kSndAHandleService, SndAHandleService)
REX_GUEST_FUNCTION(addr::kSndAHandleServiceAll, SndAHandleServiceAll)
REX_GUEST_FUNCTION(addr::kSndAHandleDestroyAll, SndAHandleDestroyAll)
REX_GUEST_FUNCTION(addr::kSndAHandleWaitOpen, SndAHandleWaitOpen)
REX_GUEST_FUNCTION(addr::kSndAHandleSectorCount, SndAHandleSectorCount)
REX_GUEST_FUNCTION(addr::kSndAHandleIsReady, SndAHandleIsReady)
REX_GUEST_FUNCTION(addr::kSndAHandleDestroy, SndAHandleDestroy)
REX_GUEST_FUNCTION(addr::kSndAOpenHandle, SndAOpenHandle)
REX_GUEST_FUNCTION(addr::kSndAStartRead, SndAStartReadEntry)
REX_GUEST_FUNCTION(addr::kSndAGetHandleState, SndAGetHandleState)
REX_GUEST_FUNCTION(addr::kSndAGetSectorCount, SndAGetSectorCount)
REX_GUEST_FUNCTION(addr::kSndAGetFileSize, SndAGetFileSize)
REX_GUEST_FUNCTION(addr::kSndACloseHandle, SndACloseHandle)

}  // namespace game::audio_a_core
