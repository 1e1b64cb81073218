// The stream source's service step (pending stop, close and open requests, the size when the open
// completes, and the read step that completes one file request and issues the next), and the
// library's service pass of file devices, sources and data handles.
//
// Three things differ from a literal reading of the source's steps, each because the literal form
// loses or invents data: with non-zero open flags the byte size is sectors x 2048 in 64 bits (a file
// of 2 GiB or more stays positive); a request is issued only while the source runs and asks for at
// least one sector (a completion that finished the source does not call the device again); and a
// request the source's own stop cancelled commits only the bytes the file slot reports as moved,
// and ends the request without failing the source.
#include <algorithm>

#include "game/audio_a_platform/file_records.h"
#include "sources_internal.h"
#include "streams_internal.h"

namespace game::audio_a_core {
namespace {

using namespace streams;
using rex::Load32;
using rex::Store32;

uint32_t File(const uint8_t* base, uint32_t s) { return Load32(base, s + source::kFile); }
uint32_t Sink(const uint8_t* base, uint32_t s) { return Load32(base, s + source::kSink); }
void CloseFile(PPCContext& ctx, uint8_t* base, uint32_t s) {
  const uint32_t file = File(base, s);
  Store32(base, s + source::kFile, 0);
  if (file != 0) rex::CallGuest(ctx, base, ap::kSndAFileClose, {file});
}
void Fail(uint8_t* base, uint32_t s) {
  SetByte(base, s, source::kFileOpen, 0);
  SetByte(base, s, source::kOpenRequested, 0);
  SetState(base, s, source::kFailed);
}

// The file's size once its open is done: the byte size and sector count of the range follow it.
void DetermineSize(PPCContext& ctx, uint8_t* base, uint32_t s) {
  const uint32_t file = File(base, s);
  int64_t bytes;
  int32_t sectors;
  if (Load32(base, s + source::kFlags) != 0) {
    rex::CallGuest(ctx, base, ap::kSndAFileSeek, {file, 0, 2});
    sectors = rex::LowS32(rex::CallGuest(ctx, base, ap::kSndAFileTell, {file}));
    rex::CallGuest(ctx, base, ap::kSndAFileSeek, {file, 0, 0});
    bytes = int64_t(sectors) * kStreamSectorBytes;
  } else {
    bytes = int64_t(rex::CallGuest(ctx, base, ap::kSndAFileGetSize, {file}));
    if (bytes < 0) bytes = rex::LowS32(rex::CallGuest(ctx, base, ap::kSndAFileSizeByName, {Load32(base, s + source::kName)}));
    sectors = SectorsOf(bytes);
  }
  if (ByteSize(base, s) == source::kSizeUnknown) {
    SetByteSize(base, s, bytes);
    SetWord(base, s, source::kSectorCount, sectors);
  }
  if (Word(base, s, source::kStartSector) > sectors) SetWord(base, s, source::kStartSector, sectors);
  const int32_t start = Word(base, s, source::kStartSector);
  if (int64_t(start) + Word(base, s, source::kSectorCount) > sectors) {
    SetWord(base, s, source::kSectorCount, sectors - start);
    SetByteSize(base, s, int64_t(sectors - start) * kStreamSectorBytes);
  }
  rex::CallGuest(ctx, base, addr::kSndASourceSetPositionLocked, {s, 0});
}

// Bytes the file's slot reports as moved by its last transfer (0 for a device that cannot tell).
int64_t MovedBytes(PPCContext& ctx, uint8_t* base, uint32_t file) {
  const uint32_t device = Load32(base, file + audio_a_platform::open_file::kDevice), handle = Load32(base, file + audio_a_platform::open_file::kHandle);
  const uint32_t fn = device != 0 ? Load32(base, audio_a_platform::device::Slot(device, audio_a_platform::device::kControl)) : 0;
  if (fn == 0) return 0;
  const uint32_t high = uint32_t(rex::CallGuest(ctx, base, fn, {handle, audio_a_platform::control::kTransferredHigh, 0, 0}));
  const uint32_t low = uint32_t(rex::CallGuest(ctx, base, fn, {handle, audio_a_platform::control::kTransferredLow, 0, 0}));
  if (high == 0xFFFFFFFFu) return 0;
  return int64_t(uint64_t(high) << 32 | low);
}

// Ends the outstanding request with `bytes` moved: the filled front of the region becomes data,
// the rest goes back to the sink's free side.
void Complete(PPCContext& ctx, uint8_t* base, uint32_t s, int32_t bytes, int32_t sectors) {
  const uint32_t sink = Sink(base, s);
  rex::GuestStackFrame frame(ctx, base, 2 * region::kBytes);
  const uint32_t filled = frame.Local(), rest = filled + region::kBytes;
  rex::CallGuest(ctx, base, addr::kSndARingRegion, {s + source::kRegion, uint32_t(bytes), filled, rest});
  rex::CallVirtual(ctx, base, sink, driver::kCommit, {1, filled});
  rex::CallVirtual(ctx, base, sink, driver::kGiveBack, {0, rest});
  EmptyRegion(base, s);
  SetWord(base, s, source::kBytesDone, Word(base, s, source::kBytesDone) + bytes);
  SetWord(base, s, source::kPosition, Word(base, s, source::kPosition) + sectors);
}

void GiveRegionBack(PPCContext& ctx, uint8_t* base, uint32_t s) {
  if (const uint32_t sink = Sink(base, s)) rex::CallVirtual(ctx, base, sink, driver::kGiveBack, {0, s + source::kRegion});
  EmptyRegion(base, s);
}

void SndASourceReadStep(PPCContext& ctx, uint8_t* base) {
  const uint32_t s = uint32_t(ctx.r3);
  const uint32_t file = File(base, s);
  const int32_t status = rex::LowS32(rex::CallGuest(ctx, base, ap::kSndAFileStatus, {file}));
  if (Byte(base, s, source::kRequestPending) != 0) {
    const bool cancelled_by_stop = status == audio_a_platform::transfer_state::kFailed && Byte(base, s, source::kStopRequested) != 0;
    if (status == audio_a_platform::transfer_state::kDone) {
      SetByte(base, s, source::kRequestPending, 0);
      const int32_t sectors = Word(base, s, source::kRequestSectors);
      Complete(ctx, base, s, sectors * int32_t(kStreamSectorBytes), sectors);
      // The end may have been set below a read that was already under way: reaching or passing
      // it calls back. The callback may move the source back, so the end of the range is judged
      // on the position it leaves.
      if (Word(base, s, source::kPosition) >= Word(base, s, source::kEndSector)) {
        if (const uint32_t fn = Load32(base, s + source::kEndCallback)) {
          rex::CallGuest(ctx, base, fn, {Load32(base, s + source::kEndUser)});
        }
      }
      const int32_t position = Word(base, s, source::kPosition);
      const int32_t limit = Word(base, s, source::kCountLimit);
      if (position >= Word(base, s, source::kSectorCount) ||
          (limit != source::kNoLimit && Word(base, s, source::kBytesDone) / int32_t(kStreamSectorBytes) >= limit)) {
        SetState(base, s, source::kFinished);
      }
    } else if (cancelled_by_stop) {
      SetByte(base, s, source::kRequestPending, 0);
      const int64_t asked = int64_t(Word(base, s, source::kRequestSectors)) * kStreamSectorBytes;
      const int32_t sectors = int32_t(std::clamp<int64_t>(MovedBytes(ctx, base, file), 0, asked) / kStreamSectorBytes);
      Complete(ctx, base, s, sectors * int32_t(kStreamSectorBytes), sectors);
    } else if (status == audio_a_platform::transfer_state::kFailed) {
      SetByte(base, s, source::kRequestPending, 0);
      GiveRegionBack(ctx, base, s);
      rex::CallGuest(ctx, base, ap::kSndAFileRetry, {file});
      SetState(base, s, source::kFailed);
    }
  }
  if (State(base, s) == source::kFailed || Byte(base, s, source::kRequestPending) != 0) return;
  // An end set at or below what has already been read calls back before the next request.
  if (State(base, s) == source::kRunning && Word(base, s, source::kPosition) >= Word(base, s, source::kEndSector)) {
    if (const uint32_t fn = Load32(base, s + source::kEndCallback)) rex::CallGuest(ctx, base, fn, {Load32(base, s + source::kEndUser)});
  }

  // The next request.
  SetByte(base, s, source::kRequestPending, 1);
  EmptyRegion(base, s);
  auto none = [&] { SetByte(base, s, source::kRequestPending, 0); };
  if (State(base, s) != source::kRunning) return none();
  if (Byte(base, s, source::kPaused) == 1 || Byte(base, s, source::kStopRequested) == 1) return none();
  const int32_t count = Word(base, s, source::kSectorCount);
  if (count == 0) {
    none();
    SetWord(base, s, source::kRequestSectors, 0);
    SetState(base, s, source::kFinished);
    return;
  }
  const uint32_t sink = Sink(base, s);
  if (sink == 0 || Load32(base, sink) == 0) return none();
  const int32_t used = Word(base, s, source::kCapacity) - rex::LowS32(rex::CallVirtual(ctx, base, sink, driver::kQuery, {0}));
  if (used >= Word(base, s, source::kFillThreshold)) return none();
  rex::CallVirtual(ctx, base, sink, driver::kTake, {0, uint32_t(Word(base, s, source::kRequestBytes)), s + source::kRegion});
  const uint32_t start = Load32(base, s + source::kRegion + region::kPointer);
  const int32_t position = Word(base, s, source::kPosition);
  int32_t n = Word(base, s, source::kRegion + region::kLength) / int32_t(kStreamSectorBytes);
  n = std::min({n, Word(base, s, source::kEndSector) - position, count - position, Word(base, s, source::kMaxRequestSectors)});
  const int32_t limit = Word(base, s, source::kCountLimit);
  if (limit != source::kNoLimit) n = std::min(n, limit - Word(base, s, source::kBytesDone) / int32_t(kStreamSectorBytes));
  if (n < 1) {
    GiveRegionBack(ctx, base, s);
    return none();
  }
  rex::CallGuest(ctx, base, ap::kSndAFileSeek, {file, uint32_t(position + Word(base, s, source::kStartSector)), 0});
  const int32_t requested = rex::LowS32(rex::CallGuest(ctx, base, ap::kSndAFileRead, {file, uint32_t(n), start}));
  SetWord(base, s, source::kRequestSectors, requested);
  if (requested >= 1) return;
  GiveRegionBack(ctx, base, s);
  none();
  if (rex::LowS32(rex::CallGuest(ctx, base, ap::kSndAFileStatus, {file})) == audio_a_platform::transfer_state::kFailed) {
    rex::CallGuest(ctx, base, ap::kSndAFileRetry, {file});
    SetState(base, s, source::kFailed);
  }
}

void SndASourceService(PPCContext& ctx, uint8_t* base) {
  const uint32_t s = uint32_t(ctx.r3);
  if (Byte(base, s, source::kRequestPending) == 0) {
    if (Byte(base, s, source::kStopRequested) == 1) {
      SetByte(base, s, source::kStopRequested, 0);
      if (Byte(base, s, source::kStartRequested) == 0) SetState(base, s, source::kIdle);
    }
    if (Byte(base, s, source::kCloseRequested) == 1) {
      CloseFile(ctx, base, s);
      SetByte(base, s, source::kCloseRequested, 0);
      SetByte(base, s, source::kFileOpen, 0);
    }
    if (Byte(base, s, source::kOpenRequested) == 1) {
      if (Byte(base, s, source::kFileOpen) == 0) {
        SetByte(base, s, source::kFileOpen, 1);
        if (File(base, s) == 0) {
          const uint32_t file = uint32_t(rex::CallGuest(
              ctx, base, ap::kSndAFileOpen, {Load32(base, s + source::kName), Load32(base, s + source::kFlags), 0}));
          Store32(base, s + source::kFile, file);
          if (file == 0) {
            rex::CallGuest(ctx, base, addr::kSndAReportError2,
                           {StreamReportText(StreamReport::kSourceOpenFailed), Load32(base, s + source::kName)});
            Fail(base, s);
            return;
          }
        }
      }
      if (rex::CallGuest(ctx, base, ap::kSndAFileIsOpenDone, {File(base, s)}) != 0) {
        DetermineSize(ctx, base, s);
        SetByte(base, s, source::kOpenRequested, 0);
      }
      if (rex::LowS32(rex::CallGuest(ctx, base, ap::kSndAFileStatus, {File(base, s)})) == audio_a_platform::transfer_state::kFailed) {
        rex::CallGuest(ctx, base, addr::kSndAReportError2,
                       {StreamReportText(StreamReport::kSourceStatusFailed), Load32(base, s + source::kName)});
        CloseFile(ctx, base, s);
        Fail(base, s);
        return;
      }
    }
    if (Byte(base, s, source::kStartRequested) == 1) SetByte(base, s, source::kStartRequested, 0);
  }
  if (State(base, s) == source::kRunning && Byte(base, s, source::kFileOpen) == 1 && Byte(base, s, source::kOpenRequested) == 0) {
    rex::CallGuest(ctx, base, addr::kSndASourceReadStep, {s});
  }
}

// SndAServicePass: one pass at a time; a pass a step of the pass starts again returns at once.
void SndAServicePass(PPCContext& ctx, uint8_t* base) {
  GlobalHold hold(ctx, base);
  if (rex::LoadS32(base, addr::kPassStage) != 0) return;
  auto stage = [&](int32_t n, uint32_t fn) {
    SetS32(base, addr::kPassStage, n);
    rex::CallGuest(ctx, base, fn);
  };
  SetS32(base, addr::kPassStage, 1);
  stage(3, ap::kSndAFileServiceDevicesLocked);
  stage(4, addr::kSndASourceServiceAll);
  stage(5, addr::kSndAHandleServiceAll);
  stage(6, addr::kSndASourceServiceAll);
  stage(7, ap::kSndAFileServiceDevicesLocked);
  stage(9, ap::kSndAFileServiceRequests);
  SetS32(base, addr::kPassStage, 0);
}

}  // namespace

REX_GUEST_FUNCTION(addr::kSndASourceReadStep, SndASourceReadStep)
REX_GUEST_FUNCTION(addr::kSndASourceService, SndASourceService)
REX_GUEST_FUNCTION(addr::kSndAServicePass, SndAServicePass)

}  // namespace game::audio_a_core
