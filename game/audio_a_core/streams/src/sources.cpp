// Stream sources: a range of a file's 2048-byte sectors read into a sink, one asynchronous request
// at a time. The control operations here only set request flags; the service step acts on them, and
// the waits run service passes on the calling thread until it has. The name stays the caller's text
// until the open has settled.
#include <algorithm>

#include "rex/atomic_word.h"
#include "sources_internal.h"
#include "streams_internal.h"

namespace game::audio_a_core {
namespace {

using namespace streams;
using rex::Load32;
using rex::Store32;

// Guest address of record i in the fixed pool. There is no bounds check here, so callers keep i
// below source::kCount.
uint32_t SourceAt(uint32_t i) { return addr::kSources + i * source::kBytes; }

// The sink's capacity: its filled and free bytes.
int32_t Capacity(PPCContext& ctx, uint8_t* base, uint32_t sink) {
  const int32_t data = rex::LowS32(rex::CallVirtual(ctx, base, sink, driver::kQuery, {1}));
  return data + rex::LowS32(rex::CallVirtual(ctx, base, sink, driver::kQuery, {0}));
}
// The sink must be a live object, since its capacity is asked through its own virtual methods.
// Attaching overwrites the fill threshold and request size, so SndASourceSetFile may come before
// or after it, but SndASourceSetFill has to follow it.
void AttachSink(PPCContext& ctx, uint8_t* base, uint32_t s, uint32_t sink) {
  Store32(base, s + source::kSink, sink);
  const int32_t capacity = Capacity(ctx, base, sink);
  SetWord(base, s, source::kCapacity, capacity);
  SetWord(base, s, source::kRequestBytes, capacity);
  // The read step asks for data only while the used bytes are below this threshold. With the
  // threshold at full capacity, any free space allows a request.
  SetWord(base, s, source::kFillThreshold, capacity);
}

void SndASourceModuleStart(PPCContext& ctx, uint8_t* base) {
  GlobalHold hold(ctx, base);
  const int32_t n = rex::LoadS32(base, addr::kSourceStarts);
  // Only the first start clears the pool; later starts just count, so sources already in use
  // survive them.
  if (n == 0) ClearPool(base, addr::kSources, source::kCount, source::kBytes);
  SetS32(base, addr::kSourceStarts, n + 1);
}
void SndASourceModuleStop(PPCContext& ctx, uint8_t* base) {
  GlobalHold hold(ctx, base);
  const int32_t n = rex::LoadS32(base, addr::kSourceStarts);
  // A stop without a matching start is ignored, which keeps the count from going negative.
  if (n <= 0) return;
  SetS32(base, addr::kSourceStarts, n - 1);
  if (n == 1) ClearPool(base, addr::kSources, source::kCount, source::kBytes);
}

// SndASourceCreate (r3 = sink or 0, r4 = size class) -> source or 0
void SndASourceCreate(PPCContext& ctx, uint8_t* base) {
  const uint32_t sink = uint32_t(ctx.r3);
  const bool small = rex::LowS32(ctx.r4) < source::kLargeSizeClass;
  GlobalHold hold(ctx, base);
  // The result stays 0 when the chosen range has no unused record; the other size class is not
  // tried.
  ctx.r3 = 0;
  const int32_t first = rex::LoadS32(base, addr::kSourceRanges + (small ? source_ranges::kSmallFirst : source_ranges::kLargeFirst));
  const int32_t count = rex::LoadS32(base, addr::kSourceRanges + (small ? source_ranges::kSmallCount : source_ranges::kLargeCount));
  // The range is clipped to the pool at both ends: first = -2 with count = 5 visits records 0 to
  // 2.
  for (int32_t i = std::max(first, 0); i < first + count && i < int32_t(source::kCount); ++i) {
    const uint32_t s = SourceAt(uint32_t(i));
    if (Byte(base, s, source::kInUse) != 0) continue;
    rex::FillGuest(base, s, 0, source::kBytes);
    SetByte(base, s, source::kInUse, 1);
    SetState(base, s, source::kIdle);
    SetByte(base, s, source::kFromFirstRange, small ? 1 : 0);
    // The zero fill would leave a cap of 0 sectors here, and the read step issues no request for
    // fewer than one sector.
    SetWord(base, s, source::kMaxRequestSectors, source::kDefaultMaxRequestSectors);
    SetWord(base, s, source::kCountLimit, source::kNoLimit);
    if (sink != 0) AttachSink(ctx, base, s, sink);
    ctx.r3 = s;
    return;
  }
}

// SndASourceSetFile (r3 = source, r4 = name, r5 = flags, r6 = start sector, r7 = byte size s64)
void SndASourceSetFile(PPCContext& ctx, uint8_t* base) {
  const uint32_t s = uint32_t(ctx.r3), name = uint32_t(ctx.r4), flags = uint32_t(ctx.r5);
  const int32_t start = rex::LowS32(ctx.r6);
  const int64_t bytes = int64_t(ctx.r7);
  GlobalHold hold(ctx, base);
  Store32(base, s + source::kName, name);
  Store32(base, s + source::kFlags, flags);
  SetWord(base, s, source::kStartSector, start);
  SetByteSize(base, s, bytes);
  // These are the caller's figures until the open completes. The service step then trims them to
  // the file: start 90 and count 20 in a file of 100 sectors become count 10 and 20480 bytes.
  SetWord(base, s, source::kSectorCount, SectorsOf(bytes));
  // The service step opens by name only while no file is open. A source that still holds a file
  // keeps it and is merely measured again, so close it before naming another.
  SetByte(base, s, source::kOpenRequested, 1);
}

void SndASourceSetSink(PPCContext& ctx, uint8_t* base) {
  const uint32_t s = uint32_t(ctx.r3), sink = uint32_t(ctx.r4);
  GlobalHold hold(ctx, base);
  AttachSink(ctx, base, s, sink);
}

// Used bytes are capacity minus the sink's free bytes. With capacity 65536 and threshold 32768,
// 24576 free means 40960 used and no request; 40960 free means 24576 used, so one is issued.
void SndASourceSetFill(PPCContext& ctx, uint8_t* base) {
  const uint32_t s = uint32_t(ctx.r3);
  const int32_t threshold = rex::LowS32(ctx.r4), request = rex::LowS32(ctx.r5);
  GlobalHold hold(ctx, base);
  SetWord(base, s, source::kFillThreshold, threshold);
  SetWord(base, s, source::kRequestBytes, request);
  ctx.r3 = 1;
}

void SndASourceSetMaxSectors(PPCContext& ctx, uint8_t* base) {
  const uint32_t s = uint32_t(ctx.r3);
  const int32_t sectors = rex::LowS32(ctx.r4);
  GlobalHold hold(ctx, base);
  SetWord(base, s, source::kMaxRequestSectors, sectors);
  ctx.r3 = 1;
}

// The flag is cut to a byte and the read step pauses only on exactly 1. Pausing holds back new
// requests; one already under way still completes, and the state stays as it was.
void SndASourceSetPaused(PPCContext& ctx, uint8_t* base) {
  const uint32_t s = uint32_t(ctx.r3);
  const uint8_t flag = uint8_t(ctx.r4);
  GlobalHold hold(ctx, base);
  SetByte(base, s, source::kPaused, flag);
}

// The callback runs when the position reaches the end sector, and again on later read steps while
// a running source stays there with no request pending. It has to move the position or the end for
// reading to go on.
void SndASourceSetEndCallback(PPCContext& ctx, uint8_t* base) {
  const uint32_t s = uint32_t(ctx.r3), fn = uint32_t(ctx.r4), user = uint32_t(ctx.r5);
  GlobalHold hold(ctx, base);
  Store32(base, s + source::kEndCallback, fn);
  Store32(base, s + source::kEndUser, user);
}

void SndASourceSetEndLocked(PPCContext& ctx, uint8_t* base) {
  const uint32_t s = uint32_t(ctx.r3);
  const int32_t sector = rex::LowS32(ctx.r4);
  GlobalHold hold(ctx, base);
  // A negative sector means the range's count as known now; a count changed later by the open is
  // not followed. A new source has end 0, which allows no read, so an end must be set first.
  SetWord(base, s, source::kEndSector, sector < 0 ? Word(base, s, source::kSectorCount) : sector);
}

void SndASourceSetPositionLocked(PPCContext& ctx, uint8_t* base) {
  const uint32_t s = uint32_t(ctx.r3);
  const int32_t sector = rex::LowS32(ctx.r4);
  GlobalHold hold(ctx, base);
  // The position is relative to the start sector, which the read step adds when seeking. Only the
  // upper side is clamped: asking for 150 in a range of 100 stores and returns 100.
  const int32_t position = std::min(sector, Word(base, s, source::kSectorCount));
  SetWord(base, s, source::kPosition, position);
  ctx.r3 = uint32_t(position);
}

void SndASourceGetStateLocked(PPCContext& ctx, uint8_t* base) {
  const uint32_t s = uint32_t(ctx.r3);
  GlobalHold hold(ctx, base);
  // Sign extension keeps a negative state negative in the full 64-bit register.
  ctx.r3 = uint64_t(int64_t(State(base, s)));
}

void SndASourceGetPositionLocked(PPCContext& ctx, uint8_t* base) {
  const uint32_t s = uint32_t(ctx.r3);
  GlobalHold hold(ctx, base);
  ctx.r3 = Load32(base, s + source::kFile) != 0 ? uint32_t(Word(base, s, source::kPosition)) : 0;
}

void SndASourceGetByteSize(PPCContext& ctx, uint8_t* base) {
  const uint32_t s = uint32_t(ctx.r3);
  GlobalHold hold(ctx, base);
  ctx.r3 = uint64_t(ByteSize(base, s));
}

void SndASourceGetSectorCount(PPCContext& ctx, uint8_t* base) {
  const uint32_t s = uint32_t(ctx.r3);
  GlobalHold hold(ctx, base);
  ctx.r3 = uint32_t(Word(base, s, source::kSectorCount));
}

// SndASourceIsSettled (r3 = source), without the lock: a close is pending, or the open has ended.
void SndASourceIsSettled(PPCContext& ctx, uint8_t* base) {
  const uint32_t s = uint32_t(ctx.r3);
  // A pending close is tested first, so it counts as settled even while an open is still
  // requested.
  if (Byte(base, s, source::kCloseRequested) != 0) {
    ctx.r3 = 1;
  } else if (Byte(base, s, source::kOpenRequested) != 0) {
    ctx.r3 = 0;
  } else {
    // A failed open clears both flags, so it reads 0 here, just like a source that was never
    // opened; the state tells them apart.
    ctx.r3 = Byte(base, s, source::kFileOpen) != 0 ? 1 : 0;
  }
}

void SndASourceIsOpenOrOpening(PPCContext& ctx, uint8_t* base) {
  const uint32_t s = uint32_t(ctx.r3);
  ctx.r3 = Byte(base, s, source::kOpenRequested) != 0 || Byte(base, s, source::kFileOpen) != 0 ? 1 : 0;
}

// The position is left alone, so a start carries on from where it stands, while the byte count
// restarts for the limit. With limit 10 and 8 sectors done, the next request is at most 2 sectors.
void Start(PPCContext& ctx, uint8_t* base, uint32_t s, int32_t limit) {
  GlobalHold hold(ctx, base);
  SetWord(base, s, source::kBytesDone, 0);
  SetState(base, s, Word(base, s, source::kSectorCount) != 0 ? source::kRunning : source::kFinished);
  // The pending flag and region are dropped without giving anything back to the sink, so an
  // earlier request must have ended before this runs.
  SetByte(base, s, source::kRequestPending, 0);
  EmptyRegion(base, s);
  // If a stop is still pending, the service step sees this flag, clears the stop and leaves the
  // state running instead of setting it to idle.
  SetByte(base, s, source::kStartRequested, 1);
  SetWord(base, s, source::kCountLimit, limit);
  ctx.r3 = 1;
}
void SndASourceStart(PPCContext& ctx, uint8_t* base) { Start(ctx, base, uint32_t(ctx.r3), source::kNoLimit); }
void SndASourceStartCount(PPCContext& ctx, uint8_t* base) { Start(ctx, base, uint32_t(ctx.r3), rex::LowS32(ctx.r4)); }

void SndASourceStop(PPCContext& ctx, uint8_t* base) {
  const uint32_t s = uint32_t(ctx.r3);
  GlobalHold hold(ctx, base);
  const bool running = State(base, s) == source::kRunning;
  if (running) {
    if (const uint32_t file = Load32(base, s + source::kFile)) {
      rex::CallGuest(ctx, base, ap::kSndAFileCancel, {file});
    }
  }
  // The device may still be writing into the region, so the state stays running. A read step first
  // ends the request, then a later service step clears the stop flag and sets idle.
  if (running && Byte(base, s, source::kRequestPending) != 0) {
    SetByte(base, s, source::kStopRequested, 1);
    SetByte(base, s, source::kStartRequested, 0);
  } else {
    SetState(base, s, source::kIdle);
  }
}

// One round of a wait: a service pass and one player service step.
void WaitRound(PPCContext& ctx, uint8_t* base) {
  // A pass returns at once if one is already under way, so a wait begun inside a pass gets nothing
  // from this call.
  rex::CallGuest(ctx, base, addr::kSndAServicePass);
  rex::CallGuest(ctx, base, addr::kSndAServiceStep);
}

void SndASourceStopWait(PPCContext& ctx, uint8_t* base) {
  const uint32_t s = uint32_t(ctx.r3);
  // Held across the whole wait; the nested calls take the same hold again on this thread.
  GlobalHold hold(ctx, base);
  rex::CallGuest(ctx, base, addr::kSndASourceStop, {s});
  // Idle alone is not enough: the region must be empty too, showing that the sink's memory is no
  // longer lent to a request.
  while (State(base, s) != source::kIdle || Load32(base, s + source::kRegion + region::kPointer) != 0 ||
         Word(base, s, source::kRegion + region::kLength) != 0) {
    WaitRound(ctx, base);
  }
}

void SndASourceClose(PPCContext& ctx, uint8_t* base) {
  const uint32_t s = uint32_t(ctx.r3);
  GlobalHold hold(ctx, base);
  rex::CallGuest(ctx, base, addr::kSndASourceStop, {s});
  // The open flag is set as soon as an open begins, so a file still opening is closed as well.
  if (Byte(base, s, source::kFileOpen) != 0) SetByte(base, s, source::kCloseRequested, 1);
  SetByte(base, s, source::kOpenRequested, 0);
  // Closes the file now if no request is pending; otherwise the close flag waits for a later
  // service step.
  rex::CallGuest(ctx, base, addr::kSndASourceService, {s});
}

void SndASourceCloseWait(PPCContext& ctx, uint8_t* base) {
  const uint32_t s = uint32_t(ctx.r3);
  GlobalHold hold(ctx, base);
  // Stopping first matters because the service step does not act on a close while a request is
  // pending.
  rex::CallGuest(ctx, base, addr::kSndASourceStopWait, {s});
  rex::CallGuest(ctx, base, addr::kSndASourceClose, {s});
  rex::CallGuest(ctx, base, addr::kSndASourceService, {s});
  while (Byte(base, s, source::kFileOpen) != 0 || Byte(base, s, source::kCloseRequested) != 0) WaitRound(ctx, base);
}

void SndASourceDestroy(PPCContext& ctx, uint8_t* base) {
  const uint32_t s = uint32_t(ctx.r3);
  if (s == 0) return;
  GlobalHold hold(ctx, base);
  rex::CallGuest(ctx, base, addr::kSndASourceStopWait, {s});
  rex::CallGuest(ctx, base, addr::kSndASourceCloseWait, {s});
  // Clearing the in-use byte makes the record available to SndASourceCreate, so this comes last,
  // once the request and file are gone.
  rex::FillGuest(base, s, 0, source::kBytes);
}

// SndASourceServiceAll: one run at a time, guarded by the source-service word.
void SndASourceServiceAll(PPCContext& ctx, uint8_t* base) {
  if (rex::CallGuest(ctx, base, addr::kSndATestAndSet, {addr::kSourceServiceGuard}) == 0) return;
  for (uint32_t i = 0; i < source::kCount; ++i) {
    // The in-use byte is read afresh for each record, so a source destroyed during an earlier
    // one's service is skipped.
    if (Byte(base, SourceAt(i), source::kInUse) == 1) rex::CallGuest(ctx, base, addr::kSndASourceService, {SourceAt(i)});
  }
  // Left set, this guard would make every later run return at the test above.
  rex::AtomicWord32(base, addr::kSourceServiceGuard).Store(0);
}

}  // namespace

REX_GUEST_FUNCTION(addr::kSndASourceModuleStart, SndASourceModuleStart)
REX_GUEST_FUNCTION(addr::kSndASourceModuleStop, SndASourceModuleStop)
REX_GUEST_FUNCTION(addr::kSndASourceCreate, SndASourceCreate)
REX_GUEST_FUNCTION(addr::kSndASourceSetFile, SndASourceSetFile)
REX_GUEST_FUNCTION(addr::kSndASourceSetSink, SndASourceSetSink)
REX_GUEST_FUNCTION(addr::kSndASourceSetFill, SndASourceSetFill)
REX_GUEST_FUNCTION(addr::kSndASourceSetMaxSectors, SndASourceSetMaxSectors)
REX_GUEST_FUNCTION(addr::kSndASourceSetPaused, SndASourceSetPaused)
REX_GUEST_FUNCTION(addr::kSndASourceSetEndCallback, SndASourceSetEndCallback)
REX_GUEST_FUNCTION(addr::kSndASourceSetEndLocked, SndASourceSetEndLocked)
REX_GUEST_FUNCTION(addr::kSndASourceSetPositionLocked, SndASourceSetPositionLocked)
REX_GUEST_FUNCTION(addr::kSndASourceGetStateLocked, SndASourceGetStateLocked)
REX_GUEST_FUNCTION(addr::kSndASourceGetPositionLocked, SndASourceGetPositionLocked)
REX_GUEST_FUNCTION(addr::kSndASourceGetByteSize, SndASourceGetByteSize)
REX_GUEST_FUNCTION(addr::kSndASourceGetSectorCount, SndASourceGetSectorCount)
REX_GUEST_FUNCTION(addr::kSndASourceIsSettled, SndASourceIsSettled)
REX_GUEST_FUNCTION(addr::kSndASourceIsOpenOrOpening, SndASourceIsOpenOrOpening)
REX_GUEST_FUNCTION(addr::kSndASourceStart, SndASourceStart)
REX_GUEST_FUNCTION(addr::kSndASourceStartCount, SndASourceStartCount)
REX_GUEST_FUNCTION(addr::kSndASourceStop, SndASourceStop)
REX_GUEST_FUNCTION(addr::kSndASourceStopWait, SndASourceStopWait)
REX_GUEST_FUNCTION(addr::kSndASourceClose, SndASourceClose)
REX_GUEST_FUNCTION(addr::kSndASourceCloseWait, SndASourceCloseWait)
REX_GUEST_FUNCTION(addr::kSndASourceDestroy, SndASourceDestroy)
REX_GUEST_FUNCTION(addr::kSndASourceServiceAll, SndASourceServiceAll)

}  // namespace game::audio_a_core
