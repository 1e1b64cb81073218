// File copy requests: a machine that copies one file to another through the platform file slots
// without waiting, in chunks of 64 sectors over two alternating buffers, then trims, closes and
// renames the copy. Nothing in this program lists a request; the machine serves whatever is listed.
// Sizes are 64-bit, and a rename that fails leaves the request failed.
#include "files_internal.h"
#include "rex/atomic_word.h"

namespace game::audio_a_platform {
namespace {

using rex::Load32;
using rex::Store32;

// Copies files as a state machine kept in guest memory: a service call advances a request by at
// most one step and leaves any waiting to the next call. A request stays in the start state until
// both its slots are open, reads a first chunk, then passes through transfer, trim, close and
// rename, and ends finished or failed. The steps work through guest functions on the platform
// slots, whose state, position and size tell them whether to go on. The list of requests is walked
// under the copy lock, which module start creates and the last module stop destroys.
uint32_t Field(const uint8_t* base, uint32_t request, uint32_t field) { return Load32(base, request + field); }
void SetField(uint8_t* base, uint32_t request, uint32_t field, uint32_t value) { Store32(base, request + field, value); }

// Callers keep the returned object in a named local, so that the hold lasts to the end of its
// scope; an unnamed temporary would end at once.
files::LockHold CopyHold(PPCContext& ctx, uint8_t* base) { return files::LockHold(ctx, base, addr::kCopyLock); }

// The getters give the size in 32-bit halves. The high half is widened before the shift, since
// shifting a 32-bit value by 32 is undefined; halves 1 and 0 give 4294967296 bytes.
uint64_t SizeOf(PPCContext& ctx, uint8_t* base, uint32_t slot) {
  const uint64_t high = rex::CallGuestU32(ctx, base, addr::kSndAPlatGetSizeHigh, {slot});
  return high << 32 | rex::CallGuestU32(ctx, base, addr::kSndAPlatGetSizeLow, {slot});
}

// The failure test that begins every stage but the rename; true when the request failed.
bool Failed(PPCContext& ctx, uint8_t* base, uint32_t request, int32_t* source_state, int32_t* dest_state) {
  *source_state =
      rex::LowS32(rex::CallGuestU32(ctx, base, addr::kSndAPlatGetState, {Field(base, request, copy_request::kSource)}));
  *dest_state = rex::LowS32(rex::CallGuestU32(ctx, base, addr::kSndAPlatGetState, {Field(base, request, copy_request::kDest)}));
  if (*source_state != transfer_state::kFailed && *dest_state != transfer_state::kFailed) return false;
  SetField(base, request, copy_request::kState, uint32_t(copy_state::kFailed));
  return true;
}

// Starts the next write and read only when neither slot is busy, so a buffer is not refilled while
// it is still being written. Progress and the end test run even on steps that start nothing.
void StepTransfer(PPCContext& ctx, uint8_t* base, uint32_t request) {
  int32_t a, b;
  if (Failed(ctx, base, request, &a, &b)) return;
  const uint32_t source = Field(base, request, copy_request::kSource), dest = Field(base, request, copy_request::kDest);
  if (a != transfer_state::kBusy && b != transfer_state::kBusy) {
    // The first read went into buffer 0 before this stage, so the count must be even when the copy
    // begins. With 0, buffer 0 is written while buffer 1 is filled; with 1, the roles swap.
    const uint32_t n = Field(base, request, copy_request::kChunk);
    const uint32_t write_buffer = Field(base, request, copy_request::kBuffers + 4 * (n % 2));
    const uint32_t read_buffer = Field(base, request, copy_request::kBuffers + 4 * ((n + 1) % 2));
    // The write must be started first: kLastSectors still holds the result of the previous read,
    // which is the amount waiting in this buffer. The next statement replaces it with the result
    // of the new read.
    rex::CallGuest(ctx, base, addr::kSndAPlatStartWriteLocked,
                   {dest, Field(base, request, copy_request::kLastSectors), write_buffer});
    SetField(base, request, copy_request::kLastSectors,
             rex::CallGuestU32(ctx, base, addr::kSndAPlatStartReadLocked, {source, copy_request::kChunkSectors, read_buffer}));
    SetField(base, request, copy_request::kChunk, n + 1);
  }
  const int64_t read_position = rex::CallGuestU32(ctx, base, addr::kSndAPlatTell, {source});
  const int64_t write_position = rex::CallGuestU32(ctx, base, addr::kSndAPlatTell, {dest});
  // Widened to 64 bits before the product, which would pass 32 bits from 2097152 sectors (4 GiB)
  // on. It counts whole sectors, so it can end above the size of the source.
  rex::Store64(base, request + copy_request::kBytesWritten, uint64_t(write_position) * kSectorBytes);
  const int64_t total = rex::LowS32(Field(base, request, copy_request::kTotalSectors));
  // kTotalSectors is rounded down, so the positions alone could be satisfied with a partial last
  // sector still to copy: for 5000 bytes the total is 2, although the data covers 3 sectors. The
  // last read must therefore also have left nothing to write. The state of the copy is fetched
  // again because a write may have been started in this very step.
  if (read_position >= total && write_position >= total && rex::LowS32(Field(base, request, copy_request::kLastSectors)) <= 0 &&
      rex::LowS32(rex::CallGuestU32(ctx, base, addr::kSndAPlatGetState, {dest})) == transfer_state::kDone) {
    SetField(base, request, copy_request::kCopyStage, uint32_t(copy_stage::kTrim));
  }
}

// Transfers move whole sectors, so a 5000-byte source takes 6144 bytes in the copy, the last 1144
// of them padding. The stage asks for the exact length and stays until the slot's size reports it,
// which a resize brings about once its job is collected.
void StepTrim(PPCContext& ctx, uint8_t* base, uint32_t request) {
  int32_t a, b;
  if (Failed(ctx, base, request, &a, &b)) return;
  const uint32_t dest = Field(base, request, copy_request::kDest);
  const uint64_t bytes = rex::Load64(base, request + copy_request::kSourceBytes);
  if (SizeOf(ctx, base, dest) == bytes) {
    SetField(base, request, copy_request::kCopyStage, uint32_t(copy_stage::kClose));
  } else {
    rex::CallGuest(ctx, base, addr::kSndAPlatResize, {dest, bytes});
  }
}

// Takes at least two steps while the copy is open: one asks for the close, and a later one finds
// the slot no longer open. Only then are both slots given up and the rename begun.
void StepClose(PPCContext& ctx, uint8_t* base, uint32_t request) {
  int32_t a, b;
  if (Failed(ctx, base, request, &a, &b)) return;
  const uint32_t dest = Field(base, request, copy_request::kDest);
  if (rex::CallGuestU32(ctx, base, addr::kSndAPlatIsOpen, {dest}) == 1) {
    rex::CallGuest(ctx, base, addr::kSndAPlatClose, {dest, 0});
    return;
  }
  for (const uint32_t field : {copy_request::kSource, copy_request::kDest}) {
    if (const uint32_t slot = Field(base, request, field)) {
      rex::CallGuest(ctx, base, addr::kSndAPlatDiscardLocked, {slot});
      // Clearing the field keeps a later release from discarding the same slot again, when another
      // file may already have it.
      SetField(base, request, field, 0);
    }
  }
  SetField(base, request, copy_request::kCopyStage, uint32_t(copy_stage::kRename));
}

// Both slot fields are 0 by now, so there is no slot state left to test. Names that differ only in
// case count as equal, and such a copy is finished without a rename.
void StepRename(PPCContext& ctx, uint8_t* base, uint32_t request) {
  const std::string temp = rex::LoadString(base, request + copy_request::kTempName, kPlatPathBytes - 1);
  const std::string final_name = rex::LoadString(base, request + copy_request::kFinalName, kPlatPathBytes - 1);
  if (!(temp.size() == final_name.size() && files::EqualNoCase(temp, final_name, temp.size()))) {
    // The rename request lies inside the copy request and points at the two names there, so the
    // copy request must stay in place until kDone is set. Its 20 bytes start at 580 and end just
    // before kRenameQueued at 600.
    const uint32_t rename = request + copy_request::kRename;
    if (Field(base, rename, rename_request::kSource) == 0 || Field(base, rename, rename_request::kDestination) == 0) {
      rex::FillGuest(base, rename, 0, rename_request::kBytes);
      SetField(base, rename, rename_request::kSource, request + copy_request::kTempName);
      SetField(base, rename, rename_request::kDestination, request + copy_request::kFinalName);
    }
    if (Field(base, request, copy_request::kRenameQueued) == 0) {
      // After a negative answer kRenameQueued stays 0 and the next step asks again. Once it is 1,
      // the rename is not asked for a second time.
      if (rex::LowS32(rex::CallGuestU32(ctx, base, addr::kSndAPlatRename, {rename})) < 0) return;
      SetField(base, request, copy_request::kRenameQueued, 1);
    }
    if (Field(base, rename, rename_request::kDone) == 0) return;
    if (rex::LowS32(Field(base, rename, rename_request::kStatus)) != 0) {
      SetField(base, request, copy_request::kState, uint32_t(copy_state::kFailed));
      return;
    }
  }
  SetField(base, request, copy_request::kState, uint32_t(copy_state::kFinished));
}

// SndACopyService (r3 = request): one step, never waiting.
void SndACopyService(PPCContext& ctx, uint8_t* base) {
  const uint32_t request = uint32_t(ctx.r3);
  if (request == 0) {
    rex::CallGuest(ctx, base, audio_a_core::addr::kSndAPlatformError, {FileReportText(FileReport::kCopyRequestNull)});
    return;
  }
  // A nonzero hold pauses the request where it stands, without touching its state or its slots.
  if (Field(base, request, copy_request::kHold) != 0) return;
  switch (rex::LowS32(Field(base, request, copy_request::kState))) {
    case copy_state::kStart: {
      const uint32_t source = Field(base, request, copy_request::kSource), dest = Field(base, request, copy_request::kDest);
      // The source's size enters its slot only when the open job is collected, so it is not read
      // before both slots are open.
      if (rex::CallGuestU32(ctx, base, addr::kSndAPlatIsOpen, {source}) != 1 ||
          rex::CallGuestU32(ctx, base, addr::kSndAPlatIsOpen, {dest}) != 1) {
        return;
      }
      const uint64_t bytes = SizeOf(ctx, base, source);
      rex::Store64(base, request + copy_request::kSourceBytes, bytes);
      SetField(base, request, copy_request::kState, uint32_t(copy_state::kCopying));
      SetField(base, request, copy_request::kCopyStage, uint32_t(copy_stage::kTransfer));
      SetField(base, request, copy_request::kTotalSectors, uint32_t(bytes / kSectorBytes));
      SetField(base, request, copy_request::kLastSectors,
               rex::CallGuestU32(ctx, base, addr::kSndAPlatStartReadLocked,
                                 {source, copy_request::kChunkSectors, Field(base, request, copy_request::kBuffers)}));
      return;
    }
    case copy_state::kCopying:
      switch (rex::LowS32(Field(base, request, copy_request::kCopyStage))) {
        case copy_stage::kTransfer: StepTransfer(ctx, base, request); break;
        case copy_stage::kTrim: StepTrim(ctx, base, request); break;
        case copy_stage::kClose: StepClose(ctx, base, request); break;
        case copy_stage::kRename: StepRename(ctx, base, request); break;
        default: break;
      }
      return;
    default: return;
  }
}

// SndACopyRequestRelease (r3 = request)
void SndACopyRequestRelease(PPCContext& ctx, uint8_t* base) {
  const uint32_t request = uint32_t(ctx.r3);
  if (request == 0) {
    rex::CallGuest(ctx, base, audio_a_core::addr::kSndAPlatformError, {FileReportText(FileReport::kCopyRequestNull)});
    return;
  }
  for (const uint32_t field : {copy_request::kSource, copy_request::kDest}) {
    if (const uint32_t slot = Field(base, request, field)) {
      rex::CallGuest(ctx, base, addr::kSndAPlatDiscardLocked, {slot});
      SetField(base, request, field, 0);
    }
  }
  SetField(base, request, copy_request::kState, uint32_t(copy_state::kIdle));
  SetField(base, request, copy_request::kCopyStage, 0);
}

void SndACopyServiceAll(PPCContext& ctx, uint8_t* base) {
  auto hold = CopyHold(ctx, base);
  // The link is read after the step, so a step must neither unlink nor clear its own request.
  for (uint32_t request = Load32(base, addr::kCopyHead); request != 0; request = Field(base, request, copy_request::kNext)) {
    rex::CallGuest(ctx, base, addr::kSndACopyService, {request});
  }
}

void SndACopyModuleStart(PPCContext& ctx, uint8_t* base) {
  if (!files::TakeFirst(base, addr::kCopyStarts)) return;
  const uint32_t lock =
      rex::CallGuestU32(ctx, base, addr::kSndALockCreate, {addr::kCopyLockArea, lock_object::kAreaSize});
  Store32(base, addr::kCopyLock, lock);
  if (lock == 0) {
    rex::CallGuest(ctx, base, audio_a_core::addr::kSndAPlatformError,
                   {FileReportText(FileReport::kCopyLockCreateFailed)});
    return;
  }
  auto hold = CopyHold(ctx, base);
}

void SndACopyModuleStop(PPCContext& ctx, uint8_t* base) {
  if (!files::ReleaseLast(base, addr::kCopyStarts)) return;
  {
    auto hold = CopyHold(ctx, base);
    // Takes the head each time until none is left. The link must be read before the 616 bytes of
    // the request are cleared, as it lies among them. The new head loses its back link so that it
    // does not point at the cleared request.
    while (const uint32_t request = Load32(base, addr::kCopyHead)) {
      rex::CallGuest(ctx, base, addr::kSndACopyRequestRelease, {request});
      const uint32_t next = Field(base, request, copy_request::kNext);
      Store32(base, addr::kCopyHead, next);
      if (next != 0) SetField(base, next, copy_request::kPrevious, 0);
      rex::FillGuest(base, request, 0, copy_request::kBytes);
    }
  }
  // Comes after the inner scope has ended the hold, since a lock must not be destroyed while it is
  // held.
  if (const uint32_t lock = Load32(base, addr::kCopyLock)) {
    rex::CallGuest(ctx, base, addr::kSndALockDestroy, {lock});
    Store32(base, addr::kCopyLock, 0);
  }
}

}  // namespace

REX_GUEST_FUNCTION(addr::kSndACopyModuleStart, SndACopyModuleStart)
REX_GUEST_FUNCTION(addr::kSndACopyModuleStop, SndACopyModuleStop)
REX_GUEST_FUNCTION(addr::kSndACopyServiceAll, SndACopyServiceAll)
REX_GUEST_FUNCTION(addr::kSndACopyService, SndACopyService)
REX_GUEST_FUNCTION(addr::kSndACopyRequestRelease, SndACopyRequestRelease)

}  // namespace game::audio_a_platform
