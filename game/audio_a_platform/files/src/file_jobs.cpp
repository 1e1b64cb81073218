// The file jobs the two workers run (each blocks in the platform's file calls) and the two passes
// that post queued jobs and collect finished ones. A transfer stopped by a cancel ends with an
// outcome of its own and counts only the bytes it moved.
#include "guest/files.h"
#include "guest/imports.h"
#include "plat_files_internal.h"
#include "rex/atomic_word.h"

namespace game::audio_a_platform {
namespace {

using namespace files;
using rex::Load32;
using rex::Store32;

// Does the platform's blocking file work on worker threads. The dispatch pass posts the queued job
// of a slot together with the address of a block inside that slot; the job takes its input from
// the block and leaves status, error and results there. The completion pass then copies the
// results into the slot, reports failures and frees the slot for its next job. Both passes rely on
// the slot's pending kind and ticket: the ticket is stored on posting, and both are cleared on
// collection. Renames follow the same path through a request of their own instead of a slot.
constexpr uint32_t kChunkBytes = 131072;
constexpr uint32_t kReadAccess = guest::files::kGenericRead, kWriteAccess = guest::files::kGenericWrite;
constexpr uint32_t kShareBoth = guest::files::kShareRead | guest::files::kShareWrite;
// Unbuffered files take transfers of whole sectors only, which is why lengths are rounded up below
// and a written file needs a resize to get any other length.
constexpr uint32_t kOverlappedUnbuffered = guest::files::kFlagOverlapped | guest::files::kFlagNoBuffering;
constexpr uint32_t kOpenAlways = guest::files::kOpenAlways;

// Must come directly after the failed call, because a later platform call may change the thread's
// last error.
void Fail(PPCContext& ctx, uint8_t* base, uint32_t block, uint32_t status_field, uint32_t error_field) {
  Store32(base, block + error_field, rex::CallGuestU32(ctx, base, guest::kThreadLastError));
  Store32(base, block + status_field, uint32_t(job_status::kFailed));
}

// Rounds up, unlike the sector total of a copy request: 0 bytes give 0, 2048 give 1 and 2049 give
// 2. Dividing first avoids the overflow that adding 2047 could cause near the top of 64 bits.
uint32_t SectorsOf(uint64_t bytes) { return uint32_t(bytes / kSectorBytes + (bytes % kSectorBytes != 0 ? 1 : 0)); }

// SndAPlatJobOpenRead (r3 = open block)
void SndAPlatJobOpenRead(PPCContext& ctx, uint8_t* base) {
  const uint32_t block = uint32_t(ctx.r3);
  const uint32_t handle = uint32_t(rex::CallGuest(
      ctx, base, guest::kFileCreateWriteThrough,
      {Load32(base, block + plat_file::open_block::kPath), kReadAccess, kShareBoth, 0, guest::files::kOpenExisting, kOverlappedUnbuffered, 0}));
  if (handle == guest::files::kInvalidHandleValue) {
    // The block uses 0 for no file, so the platform's invalid value is not passed on.
    Store32(base, block + plat_file::open_block::kHandle, 0);
    Fail(ctx, base, block, plat_file::open_block::kStatus, plat_file::open_block::kError);
    return;
  }
  Store32(base, block + plat_file::open_block::kHandle, handle);
  if (rex::CallGuest(ctx, base, addr::kSndAPlatGetFileSize64, {handle, block + plat_file::open_block::kSize}) == 0) {
    // The error is fetched before the handle is closed, since closing may replace it.
    const uint32_t error = rex::CallGuestU32(ctx, base, guest::kThreadLastError);
    rex::CallGuest(ctx, base, guest::kCloseObjectHandle, {handle});
    Store32(base, block + plat_file::open_block::kHandle, 0);
    Store32(base, block + plat_file::open_block::kError, error);
    Store32(base, block + plat_file::open_block::kStatus, uint32_t(job_status::kFailed));
    return;
  }
  Store32(base, block + plat_file::open_block::kSectorCount, SectorsOf(rex::Load64(base, block + plat_file::open_block::kSize)));
  Store32(base, block + plat_file::open_block::kStatus, uint32_t(job_status::kOk));
}

// SndAPlatJobOpenWrite (r3 = open block): an existing file keeps its length until a resize.
void SndAPlatJobOpenWrite(PPCContext& ctx, uint8_t* base) {
  const uint32_t block = uint32_t(ctx.r3);
  const uint32_t handle = uint32_t(rex::CallGuest(
      ctx, base, guest::kFileCreate,
      {Load32(base, block + plat_file::open_block::kPath), kWriteAccess, kShareBoth, 0, kOpenAlways, kOverlappedUnbuffered, 0}));
  if (handle == guest::files::kInvalidHandleValue) {
    Store32(base, block + plat_file::open_block::kHandle, 0);
    Fail(ctx, base, block, plat_file::open_block::kStatus, plat_file::open_block::kError);
    return;
  }
  Store32(base, block + plat_file::open_block::kHandle, handle);
  rex::CallGuest(ctx, base, guest::kFileSetPointer, {handle, 0, 0, 0});
  // Size and sectors start at 0 even when the file already has data, so after this job the slot's
  // size does not tell the length on disk.
  rex::Store64(base, block + plat_file::open_block::kSize, 0);
  Store32(base, block + plat_file::open_block::kSectorCount, 0);
  Store32(base, block + plat_file::open_block::kStatus, uint32_t(job_status::kOk));
}

// The chunked transfer of a read or write job. A cancel seen before a chunk ends the job with the
// cancelled status and leaves the bytes moved so far in the block's byte count.
void Transfer(PPCContext& ctx, uint8_t* base, uint32_t block, bool write) {
  // The byte count is signed: zero or less gives no chunks, and the job ends as done without a
  // transfer. 300000 bytes give 2 full chunks and a remainder, 3 chunks in all.
  int32_t remaining = int32_t(Load32(base, block + plat_file::transfer_block::kByteCount));
  const uint32_t chunks = uint32_t(std::max(remaining, 0)) / kChunkBytes + (uint32_t(std::max(remaining, 0)) % kChunkBytes != 0);
  const uint32_t handle = Load32(base, block + plat_file::transfer_block::kHandle);
  // The overlapped request carries the file offset that the platform uses. Its offset words are
  // rewritten only after a chunk, so they must already match kPosition when the job is posted.
  const uint32_t overlapped = block + plat_file::transfer_block::kOverlapped;
  uint64_t position = rex::Load64(base, block + plat_file::transfer_block::kPosition);
  uint32_t buffer = Load32(base, block + plat_file::transfer_block::kBuffer);
  uint32_t moved = 0;
  rex::GuestStackFrame frame(ctx, base, 4);
  const uint32_t count = frame.Local();
  for (uint32_t done = 0; done < chunks; ++done) {
    // Looked at only between chunks, so a chunk already handed to the platform is finished first.
    // The load is atomic because the flag can be set while this job runs on its worker. Collect
    // later passes the byte count left here on as the bytes transferred.
    if (rex::AtomicWord32(base, block + plat_file::transfer_block::kCancel).Load() != 0) {
      Store32(base, block + plat_file::transfer_block::kByteCount, moved);
      Store32(base, block + plat_file::transfer_block::kStatus, uint32_t(job_status::kCancelled));
      return;
    }
    uint32_t len = std::min<uint32_t>(uint32_t(remaining), kChunkBytes);
    // For 300000 bytes the last chunk has 37856 left, which become 19 sectors or 38912 bytes, so
    // the buffer needs room for the rounded length. Full chunks are exactly 64 sectors and do not
    // change.
    len = (len + kSectorBytes - 1) / kSectorBytes * kSectorBytes;
    Store32(base, count, 0);
    if (rex::CallGuest(ctx, base, write ? guest::kFileWrite : guest::kFileRead, {handle, buffer, len, 0, overlapped}) == 0) {
      const uint32_t code = rex::CallGuestU32(ctx, base, guest::kThreadLastError);
      // An overlapped call may return failure with a pending code while the transfer runs; that is
      // no error, and neither is the end of the file on a read.
      const bool goes_on = code == guest::files::kErrorIoIncomplete || code == guest::files::kErrorIoPending ||
                           (!write && code == guest::files::kErrorHandleEof);
      if (!goes_on) {
        Store32(base, block + plat_file::transfer_block::kError, code);
        Store32(base, block + plat_file::transfer_block::kStatus, uint32_t(job_status::kFailed));
        return;
      }
    }
    // The last argument makes the call wait, so the buffer and the overlapped request are no
    // longer in use when it returns.
    if (rex::CallGuest(ctx, base, guest::kOverlappedGetResult, {handle, overlapped, count, 1}) == 0) {
      const uint32_t code = rex::CallGuestU32(ctx, base, guest::kThreadLastError);
      if (write || code != guest::files::kErrorHandleEof) {
        Store32(base, block + plat_file::transfer_block::kError, code);
        Store32(base, block + plat_file::transfer_block::kStatus, uint32_t(job_status::kFailed));
        return;
      }
    }
    if (!write) {
      // A read that passes the end of the file still fills its whole buffer. If 5000 bytes of a
      // 131072-byte chunk arrive, the other 126072 are set to 0; if none arrive, the count is
      // still 0 from above and the whole chunk is cleared.
      const uint32_t n = std::min(Load32(base, count), len);
      if (n < len) rex::FillGuest(base, buffer + n, 0, len - n);
    } else {
      rex::CallGuest(ctx, base, guest::kFlushCacheStorage, {});
    }
    position += len;
    buffer += len;
    remaining -= int32_t(len);
    moved += len;
    // Written only after a chunk has succeeded, so after a failure kPosition still names the start
    // of the failed chunk. The two offset words aim the next platform call at the next chunk.
    rex::Store64(base, block + plat_file::transfer_block::kPosition, position);
    Store32(base, block + plat_file::transfer_block::kOffsetLow, uint32_t(position));
    Store32(base, block + plat_file::transfer_block::kOffsetHigh, uint32_t(position >> 32));
  }
  Store32(base, block + plat_file::transfer_block::kStatus, uint32_t(job_status::kOk));
}

// Both jobs take the transfer block in r3 and share one loop; the flag selects the platform call
// and lets only reads run into the end of the file.
void SndAPlatJobRead(PPCContext& ctx, uint8_t* base) { Transfer(ctx, base, uint32_t(ctx.r3), false); }
void SndAPlatJobWrite(PPCContext& ctx, uint8_t* base) { Transfer(ctx, base, uint32_t(ctx.r3), true); }

// SndAPlatJobResize (r3 = resize block)
void SndAPlatJobResize(PPCContext& ctx, uint8_t* base) {
  const uint32_t block = uint32_t(ctx.r3);
  const uint32_t handle = Load32(base, block + plat_file::resize_block::kHandle);
  const uint64_t size = rex::Load64(base, block + plat_file::resize_block::kNewSize);
  // The file is cut or extended at its pointer, so the end is set only if the pointer could be
  // moved; otherwise the file would end at the wrong place.
  if (rex::CallGuest(ctx, base, addr::kSndAPlatSetFilePointer64, {handle, size, 0, 0}) == 0 ||
      rex::CallGuest(ctx, base, guest::kFileSetEnd, {handle}) == 0) {
    Fail(ctx, base, block, plat_file::resize_block::kStatus, plat_file::resize_block::kError);
    return;
  }
  rex::CallGuest(ctx, base, guest::kFlushCacheStorage, {});
  Store32(base, block + plat_file::resize_block::kSectorCount, SectorsOf(size));
  Store32(base, block + plat_file::resize_block::kStatus, uint32_t(job_status::kOk));
}

// SndAPlatJobClose (r3 = close block): never fails.
void SndAPlatJobClose(PPCContext& ctx, uint8_t* base) {
  const uint32_t block = uint32_t(ctx.r3);
  const uint32_t handle = Load32(base, block + plat_file::close_block::kHandle);
  rex::CallGuest(ctx, base, guest::kFileFlush, {handle});
  // A zero time skips the call and leaves the file's times alone. The call has to come before the
  // close, which ends the handle.
  if (const uint32_t time = Load32(base, block + plat_file::close_block::kTime)) {
    rex::CallGuest(ctx, base, guest::kFileSetTimes, {handle, 0, 0, time});
  }
  rex::CallGuest(ctx, base, guest::kCloseObjectHandle, {handle});
  rex::CallGuest(ctx, base, guest::kFlushCacheStorage, {});
  Store32(base, block + plat_file::close_block::kStatus, uint32_t(job_status::kOk));
}

// SndAPlatJobRename (r3 = rename request)
void SndAPlatJobRename(PPCContext& ctx, uint8_t* base) {
  const uint32_t request = uint32_t(ctx.r3);
  // Both names are reached through addresses in the request, so the caller must keep them in place
  // until kDone is set.
  if (rex::CallGuest(ctx, base, guest::kFileMove, {Load32(base, request + rename_request::kSource), Load32(base, request + rename_request::kDestination)}) ==
      0) {
    Fail(ctx, base, request, rename_request::kStatus, rename_request::kError);
    return;
  }
  rex::CallGuest(ctx, base, guest::kFlushCacheStorage, {});
  Store32(base, request + rename_request::kStatus, uint32_t(job_status::kOk));
}

// ---- the passes ----

// Both workers hold a request: nothing can be posted or needs collecting before the next pass.
bool BothWorkersBusy(PPCContext& ctx, uint8_t* base) {
  // Both workers are asked before the test, because a short-circuit would skip the call for the
  // second one when the first is free. An answer of 1 counts as busy, and one free worker is
  // enough for a pass to go on.
  const int32_t title = rex::LowS32(rex::CallGuest(ctx, base, addr::kSndAPlatThreadKick, {Load32(base, addr::kTitleWorker)}));
  const int32_t storage = rex::LowS32(rex::CallGuest(ctx, base, addr::kSndAPlatThreadKick, {Load32(base, addr::kStorageWorker)}));
  return title == 1 && storage == 1;
}

// What a dispatch needs for one kind: the guest address of the job and the offset, within the
// slot, of the block it gets in r3.
struct Queued {
  uint32_t kind, job, block;
};
// Reads are absent: the dispatch pass does not post them, though the completion pass does collect
// them. The order is also a priority, since the pass goes through all slots for one kind before it
// turns to the next.
constexpr Queued kDispatchOrder[] = {
    {job_kind::kOpenRead, addr::kSndAPlatJobOpenRead, plat_file::kOpen},
    {job_kind::kWrite, addr::kSndAPlatJobWrite, plat_file::kTransfer},
    {job_kind::kOpenWrite, addr::kSndAPlatJobOpenWrite, plat_file::kOpen},
    {job_kind::kResize, addr::kSndAPlatJobResize, plat_file::kResize},
    {job_kind::kClose, addr::kSndAPlatJobClose, plat_file::kClose},
};

void SndAPlatDispatchPass(PPCContext& ctx, uint8_t* base) {
  if (BothWorkersBusy(ctx, base)) return;
  for (const Queued& q : kDispatchOrder) {
    for (uint32_t i = 0; i < plat_file::kCount; ++i) {
      const uint32_t slot = SlotAt(i);
      if (Word(base, slot, plat_file::kInUse) == 0 || Word(base, slot, plat_file::kPendingKind) != q.kind) continue;
      // A ticket of 1 or more marks a job already posted, which must not be posted twice. If the
      // post gives back less than 1, the job stays queued and is tried again in the next pass.
      if (rex::LowS32(Word(base, slot, plat_file::kTicket)) >= 1) continue;
      SetWord(base, slot, plat_file::kTicket,
              uint32_t(rex::CallGuest(ctx, base, addr::kSndAPlatThreadPost, {Word(base, slot, plat_file::kWorker), q.job, slot + q.block})));
    }
  }
  const uint32_t rename = Load32(base, addr::kRenamePending);
  // Renames belong to no slot: a single pending word and a single ticket serve them, so these
  // passes handle one rename at a time, on the storage worker.
  if (rename != 0 && rex::LowS32(Load32(base, addr::kRenameTicket)) < 1) {
    Store32(base, addr::kRenameTicket,
            uint32_t(rex::CallGuest(ctx, base, addr::kSndAPlatThreadPost, {Load32(base, addr::kStorageWorker), addr::kSndAPlatJobRename, rename})));
  }
}

// The arguments follow the order of the texts, the error number first and the address of the
// slot's path second.
void ReportJobFailure(PPCContext& ctx, uint8_t* base, FileReport report, uint32_t slot, uint32_t block, uint32_t error_field) {
  ReportFormatted(ctx, base, report, {Load32(base, block + error_field), slot + plat_file::kPath});
}

// Must run only after the ticket is done, because until then the worker may still write to the
// block. Opens, resizes and closes change the slot's state only on failure.
void Collect(PPCContext& ctx, uint8_t* base, uint32_t slot, uint32_t kind) {
  switch (kind) {
    case job_kind::kRead:
    case job_kind::kWrite: {
      const uint32_t t = slot + plat_file::kTransfer;
      const int32_t status = rex::LowS32(Load32(base, t + plat_file::transfer_block::kStatus));
      if (status == job_status::kCancelled) {
        SetWord(base, slot, plat_file::kState, uint32_t(transfer_state::kCancelled));
        rex::Store64(base, slot + plat_file::kTransferred, Load32(base, t + plat_file::transfer_block::kByteCount));
      } else if (status != job_status::kOk) {
        ReportJobFailure(ctx, base, kind == job_kind::kRead ? FileReport::kReadFailed : FileReport::kWriteFailed, slot, t,
                         plat_file::transfer_block::kError);
        SetWord(base, slot, plat_file::kState, uint32_t(transfer_state::kFailed));
        rex::Store64(base, slot + plat_file::kTransferred, 0);
      } else {
        SetWord(base, slot, plat_file::kState, uint32_t(transfer_state::kDone));
        // Counts whole sectors, a zero-filled tail included: 64 sectors give 131072 bytes. The
        // value is widened before the product so that it cannot wrap at 32 bits.
        rex::Store64(base, slot + plat_file::kTransferred, uint64_t(Word(base, slot, plat_file::kLastSectors)) * kSectorBytes);
      }
      break;
    }
    case job_kind::kOpenRead:
    case job_kind::kOpenWrite: {
      const uint32_t o = slot + plat_file::kOpen;
      if (Load32(base, o + plat_file::open_block::kStatus) != 0) {
        ReportJobFailure(ctx, base, kind == job_kind::kOpenRead ? FileReport::kOpenReadFailed : FileReport::kOpenWriteFailed,
                         slot, o, plat_file::open_block::kError);
        SetWord(base, slot, plat_file::kState, uint32_t(transfer_state::kFailed));
      } else {
        SetWord(base, slot, plat_file::kHandle, Load32(base, o + plat_file::open_block::kHandle));
        rex::Store64(base, slot + plat_file::kSize, rex::Load64(base, o + plat_file::open_block::kSize));
        SetWord(base, slot, plat_file::kSectorCount, Load32(base, o + plat_file::open_block::kSectorCount));
      }
      break;
    }
    case job_kind::kResize: {
      const uint32_t r = slot + plat_file::kResize;
      if (Load32(base, r + plat_file::resize_block::kStatus) != 0) {
        ReportJobFailure(ctx, base, FileReport::kResizeFailed, slot, r, plat_file::resize_block::kError);
        SetWord(base, slot, plat_file::kState, uint32_t(transfer_state::kFailed));
      } else {
        rex::Store64(base, slot + plat_file::kSize, rex::Load64(base, r + plat_file::resize_block::kNewSize));
        const uint32_t sectors = Load32(base, r + plat_file::resize_block::kSectorCount);
        SetWord(base, slot, plat_file::kSectorCount, sectors);
        // A shortened file must not keep a position behind its end: with the position at sector
        // 64, a resize to 5000 bytes gives 3 sectors and moves the position to 3.
        if (Word(base, slot, plat_file::kPosition) > sectors) SetWord(base, slot, plat_file::kPosition, sectors);
      }
      break;
    }
    case job_kind::kClose: {
      const uint32_t c = slot + plat_file::kClose;
      if (Load32(base, c + plat_file::close_block::kStatus) != 0) {
        ReportJobFailure(ctx, base, FileReport::kCloseFailed, slot, c, plat_file::close_block::kError);
        SetWord(base, slot, plat_file::kState, uint32_t(transfer_state::kFailed));
      } else {
        SetWord(base, slot, plat_file::kHandle, 0);
      }
      break;
    }
  }
  // Done after failures too, so the slot can take a new job. The ticket goes back to 0 because an
  // old value would make the next job look already posted.
  SetWord(base, slot, plat_file::kPendingKind, job_kind::kNone);
  SetWord(base, slot, plat_file::kTicket, 0);
}

constexpr uint32_t kCompletionOrder[] = {job_kind::kRead,      job_kind::kOpenRead, job_kind::kWrite,
                                         job_kind::kOpenWrite, job_kind::kResize,   job_kind::kClose};

void SndAPlatCompletionPass(PPCContext& ctx, uint8_t* base) {
  if (BothWorkersBusy(ctx, base)) return;
  for (const uint32_t kind : kCompletionOrder) {
    for (uint32_t i = 0; i < plat_file::kCount; ++i) {
      const uint32_t slot = SlotAt(i);
      if (Word(base, slot, plat_file::kInUse) == 0 || Word(base, slot, plat_file::kPendingKind) != kind) continue;
      const int32_t ticket = rex::LowS32(Word(base, slot, plat_file::kTicket));
      // Jobs other than reads are skipped until they have a ticket. A read goes on to the done
      // test with whatever ticket it has, since the dispatch pass gives it none.
      if (kind != job_kind::kRead && ticket <= 0) continue;
      if (rex::CallGuest(ctx, base, addr::kSndAPlatThreadIsDone, {Word(base, slot, plat_file::kWorker), uint32_t(ticket)}) != 1) continue;
      Collect(ctx, base, slot, kind);
    }
  }
  const uint32_t rename = Load32(base, addr::kRenamePending);
  const int32_t ticket = rex::LowS32(Load32(base, addr::kRenameTicket));
  if (rename != 0 && ticket > 0 &&
      rex::CallGuest(ctx, base, addr::kSndAPlatThreadIsDone, {Load32(base, addr::kStorageWorker), uint32_t(ticket)}) == 1) {
    if (Load32(base, rename + rename_request::kStatus) != 0) {
      ReportFormatted(ctx, base, FileReport::kRenameFailed,
                      {Load32(base, rename + rename_request::kError), Load32(base, rename + rename_request::kSource), Load32(base, rename + rename_request::kDestination)});
    }
    // Set after the report has read the request, and after a failure as well; from then on the
    // caller may look at the status and reuse the request. Clearing the pending word and the
    // ticket makes room for the next rename.
    Store32(base, rename + rename_request::kDone, 1);
    Store32(base, addr::kRenamePending, 0);
    Store32(base, addr::kRenameTicket, 0);
  }
}

}  // namespace

// Binds the jobs to the guest addresses that the dispatch pass hands to the workers, so a new kind
// of job needs a line here as well as an entry in kDispatchOrder.
REX_GUEST_FUNCTION(addr::kSndAPlatJobOpenRead, SndAPlatJobOpenRead)
REX_GUEST_FUNCTION(addr::kSndAPlatJobOpenWrite, SndAPlatJobOpenWrite)
REX_GUEST_FUNCTION(addr::kSndAPlatJobRead, SndAPlatJobRead)
REX_GUEST_FUNCTION(addr::kSndAPlatJobWrite, SndAPlatJobWrite)
REX_GUEST_FUNCTION(addr::kSndAPlatJobResize, SndAPlatJobResize)
REX_GUEST_FUNCTION(addr::kSndAPlatJobClose, SndAPlatJobClose)
REX_GUEST_FUNCTION(addr::kSndAPlatJobRename, SndAPlatJobRename)
REX_GUEST_FUNCTION(addr::kSndAPlatDispatchPass, SndAPlatDispatchPass)
REX_GUEST_FUNCTION(addr::kSndAPlatCompletionPass, SndAPlatCompletionPass)

}  // namespace game::audio_a_platform
