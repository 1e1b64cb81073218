// Platform file slots and their request interface: every operation returns at once. Reads are
// posted to the slot's worker as soon as they are asked for; opens, writes, resizes and closes wait
// in the slot for the dispatch pass. Read slots of one path share one platform handle, which stays
// open until the last slot that holds it lets it go.
#include "guest/imports.h"
#include "plat_files_internal.h"
#include "rex/atomic_word.h"

namespace game::audio_a_platform {
namespace {

using namespace files;
using rex::Load32;
using rex::Store32;

// A null or free slot is reported with the operation's address; the caller returns `refused`.
bool SlotRefused(PPCContext& ctx, uint8_t* base, uint32_t slot, uint32_t operation) {
  // The zero test must come first: Word on slot 0 would read guest memory at the bare field
  // offset.
  if (slot != 0 && Word(base, slot, plat_file::kInUse) != 0) return false;
  // Only the null or free verdict differs between the two messages; both carry the operation's
  // guest address, so a report can be traced to the entry point that was called.
  ReportFormatted(ctx, base, slot == 0 ? FileReport::kSlotNull : FileReport::kSlotFree, {operation});
  return true;
}

// Declares a local named `hold`, so the lock is kept to the end of the enclosing block. It needs
// `ctx` and `base` in scope under those names and fits once per block.
#define LAYER_LOCKED LockHold hold(ctx, base, addr::kPlatformLock)

// ---- opening ----

uint32_t FreeSlot(const uint8_t* base) {
  // The lowest free index wins. Nothing is marked here, so the slot stays up for grabs until the
  // opener sets kInUse; the platform lock has to be held across that whole stretch.
  for (uint32_t i = 0; i < plat_file::kCount; ++i) {
    if (Word(base, SlotAt(i), plat_file::kInUse) == 0) return SlotAt(i);
  }
  return 0;
}

// Zeroing the block also frees the slot, since kInUse becomes 0. It closes nothing: the event and
// the handle must be closed before this, or their only record is lost.
void ClearSlot(uint8_t* base, uint32_t slot) { rex::FillGuest(base, slot, 0, plat_file::kBytes); }

// Takes a free slot, cleared and holding the name's platform path; 0 (reported) when none is free
// or the name makes no platform path.
uint32_t TakeSlot(PPCContext& ctx, uint8_t* base, uint32_t name) {
  const uint32_t slot = FreeSlot(base);
  if (slot == 0) {
    rex::CallGuest(ctx, base, audio_a_core::addr::kSndAPlatformError, {FileReportText(FileReport::kNoFreeSlot)});
    return 0;
  }
  // Removes whatever the last user left, so position, sector count, handle, ticket and pending
  // kind all start at 0.
  ClearSlot(base, slot);
  // The converted path is written straight into the slot. A negative result clears the slot again,
  // so no half-written path stays behind.
  if (rex::LowS32(rex::CallGuest(ctx, base, addr::kSndAPathToPlatform, {name, slot + plat_file::kPath})) < 0) {
    ClearSlot(base, slot);
    return 0;
  }
  return slot;
}

// Gives the slot the event that its transfer block carries. On failure the slot is already
// cleared, so the opener has only to return 0.
bool MakeEvent(PPCContext& ctx, uint8_t* base, uint32_t slot) {
  const uint32_t event = uint32_t(rex::CallGuest(ctx, base, guest::kCreateEventObject, {0, 1, 0, 0}));
  if (event == 0) {
    rex::CallGuest(ctx, base, audio_a_core::addr::kSndAPlatformError, {FileReportText(FileReport::kEventFailed)});
    ClearSlot(base, slot);
    return false;
  }
  // FillTransfer leaves this word alone, so one event serves every transfer of the slot until
  // SndAPlatDiscard closes it.
  SetWord(base, slot, plat_file::kTransfer + plat_file::transfer_block::kEvent, event);
  return true;
}

// Copies the outcome of an open into the slot. The source is either another slot with the same
// path or the slot's own open block after an immediate open.
void TakeOpenResult(uint8_t* base, uint32_t slot, uint32_t handle, uint64_t size, uint32_t sectors) {
  SetWord(base, slot, plat_file::kHandle, handle);
  rex::Store64(base, slot + plat_file::kSize, size);
  SetWord(base, slot, plat_file::kSectorCount, sectors);
}

// SndAPlatOpenRead (r3 = name) -> slot or 0; inside the platform lock
void SndAPlatOpenRead(PPCContext& ctx, uint8_t* base) {
  const uint32_t name = uint32_t(ctx.r3);
  const uint32_t slot = TakeSlot(ctx, base, name);
  ctx.r3 = 0;
  if (slot == 0) return;
  const uint32_t path = slot + plat_file::kPath;
  const bool other = rex::CallGuest(ctx, base, addr::kSndAPathIsOtherDevice, {path}) == 1;
  // Only a result of exactly 1 selects the storage worker; any other goes to the title worker. The
  // choice is fixed here for the slot's lifetime, and its reads are posted to that worker.
  SetWord(base, slot, plat_file::kWorker, Load32(base, other ? addr::kStorageWorker : addr::kTitleWorker));
  if (!MakeEvent(ctx, base, slot)) {
    ctx.r3 = 0;
    return;
  }
  const uint32_t open = slot + plat_file::kOpen;
  // The open block points at the path inside the slot rather than at the caller's name, so the
  // caller's string is not needed once the open waits for dispatch.
  SetWord(base, open, plat_file::open_block::kPath, path);

  const std::string own_path = rex::LoadString(base, path, kPlatPathBytes - 1);
  bool shared = false;
  for (uint32_t i = 0; i < plat_file::kCount && !shared; ++i) {
    const uint32_t s = SlotAt(i);
    // Skips this slot, free slots, slots without a handle and write slots. A slot whose own open
    // is still waiting has no handle yet, so a second open of that path made meanwhile gets a
    // handle of its own.
    if (s == slot || Word(base, s, plat_file::kInUse) == 0 || Word(base, s, plat_file::kHandle) == 0 || Word(base, s, plat_file::kWriteMode) != 0) {
      continue;
    }
    const std::string their_path = rex::LoadString(base, s + plat_file::kPath, kPlatPathBytes - 1);
    // Equal lengths are required because the comparison covers only own_path.size() characters:
    // without the test, "a.bin" would match a slot holding "a.bin2".
    if (their_path.size() == own_path.size() && EqualNoCase(their_path, own_path, own_path.size())) {
      // Handle, size and sector count are all known already, so no job is needed and the slot is
      // open on return.
      TakeOpenResult(base, slot, Word(base, s, plat_file::kHandle), rex::Load64(base, s + plat_file::kSize), Word(base, s, plat_file::kSectorCount));
      shared = true;
    }
  }
  if (!shared) {
    rex::GuestStackFrame frame(ctx, base, 4);
    const uint32_t match = frame.Local();
    Store32(base, match, 0);
    rex::CallGuest(ctx, base, addr::kSndAPrefixMatch, {path, match});
    // A match value of 1 runs the open job right here, on the calling thread and under the lock,
    // instead of leaving it for the dispatch pass. The local is preset to 0, so a call that leaves
    // it untouched means a queued open.
    if (Load32(base, match) == 1) {
      rex::CallGuest(ctx, base, addr::kSndAPlatJobOpenRead, {open});
      if (Load32(base, open + plat_file::open_block::kStatus) != 0) {
        // The report comes before the cleanup because both the error word and the path lie inside
        // the slot that ClearSlot wipes.
        ReportFormatted(ctx, base, FileReport::kImmediateOpenFailed, {Load32(base, open + plat_file::open_block::kError), path});
        // The event already exists at this point and has to be closed while the slot still records
        // it.
        rex::CallGuest(ctx, base, guest::kCloseObjectHandle, {Word(base, slot, plat_file::kTransfer + plat_file::transfer_block::kEvent)});
        ClearSlot(base, slot);
        ctx.r3 = 0;
        return;
      }
      TakeOpenResult(base, slot, Load32(base, open + plat_file::open_block::kHandle), rex::Load64(base, open + plat_file::open_block::kSize),
                     Load32(base, open + plat_file::open_block::kSectorCount));
    }
  }
  SetWord(base, slot, plat_file::kState, transfer_state::kIdle);
  SetWord(base, slot, plat_file::kWriteMode, 0);
  SetWord(base, slot, plat_file::kInUse, 1);
  // A handle of 0 here means that neither sharing nor an immediate open took place. The open then
  // waits for the dispatch pass, and SndAPlatIsOpen answers 0 until a handle is stored.
  if (Word(base, slot, plat_file::kHandle) == 0) SetWord(base, slot, plat_file::kPendingKind, job_kind::kOpenRead);
  ctx.r3 = slot;
}

// SndAPlatOpenWrite (r3 = name) -> slot or 0; inside the platform lock. Never on the title device.
void SndAPlatOpenWrite(PPCContext& ctx, uint8_t* base) {
  const uint32_t name = uint32_t(ctx.r3);
  const uint32_t slot = TakeSlot(ctx, base, name);
  ctx.r3 = 0;
  if (slot == 0) return;
  const uint32_t path = slot + plat_file::kPath;
  // Checked before the event is made, so a refusal has nothing to close and only clears the slot.
  if (rex::CallGuest(ctx, base, addr::kSndAPathIsOtherDevice, {path}) == 0) {
    rex::CallGuest(ctx, base, audio_a_core::addr::kSndAPlatformError,
                   {FileReportText(FileReport::kWriteOnTitleDevice)});
    ClearSlot(base, slot);
    ctx.r3 = 0;
    return;
  }
  SetWord(base, slot, plat_file::kWorker, Load32(base, addr::kStorageWorker));
  if (!MakeEvent(ctx, base, slot)) {
    ctx.r3 = 0;
    return;
  }
  // A write open is always queued and never looks for a slot to share with. OpenRead's search
  // passes over slots in write mode, so readers do not pick up this handle either.
  SetWord(base, slot + plat_file::kOpen, plat_file::open_block::kPath, path);
  SetWord(base, slot, plat_file::kState, transfer_state::kIdle);
  SetWord(base, slot, plat_file::kWriteMode, 1);
  SetWord(base, slot, plat_file::kInUse, 1);
  SetWord(base, slot, plat_file::kPendingKind, job_kind::kOpenWrite);
  ctx.r3 = slot;
}

// SndAPlatOpen (r3 = name, r4 = ignored, r5 = mode) -> slot or 0
void SndAPlatOpen(PPCContext& ctx, uint8_t* base) {
  // The arguments are copied out first because r3 also carries the result and is overwritten
  // below.
  const uint32_t name = uint32_t(ctx.r3), mode = uint32_t(ctx.r5);
  LAYER_LOCKED;
  ctx.r3 = 0;
  if (name == 0) {
    rex::CallGuest(ctx, base, audio_a_core::addr::kSndAPlatformError, {FileReportText(FileReport::kOpenNameNull)});
  } else if (mode == 0) {
    // The two openers take no lock of their own and rely on the one held here. The slot they leave
    // in r3 stands as this function's result.
    rex::CallGuest(ctx, base, addr::kSndAPlatOpenRead, {name});
  } else if (mode == 1) {
    rex::CallGuest(ctx, base, addr::kSndAPlatOpenWrite, {name});
  } else {
    rex::CallGuest(ctx, base, audio_a_core::addr::kSndAPlatformError, {FileReportText(FileReport::kOpenModeBad)});
    ctx.r3 = 0;
  }
}

// ---- transfers ----

// The checks reads and writes share; false (with r3 = 0) when the transfer is refused.
bool TransferAllowed(PPCContext& ctx, uint8_t* base, uint32_t slot, int32_t sectors, uint32_t buffer, bool write,
                     uint32_t operation) {
  ctx.r3 = 0;
  if (slot == 0 || buffer == 0) {
    if (slot == 0) {
      ReportFormatted(ctx, base, FileReport::kSlotNull, {operation});
    } else {
      rex::CallGuest(ctx, base, audio_a_core::addr::kSndAPlatformError, {FileReportText(FileReport::kBufferNull)});
    }
    return false;
  }
  if (SlotRefused(ctx, base, slot, operation)) return false;
  if (sectors < 0) {
    rex::CallGuest(ctx, base, audio_a_core::addr::kSndAPlatformError, {FileReportText(FileReport::kSectorsNegative)});
    return false;
  }
  // An open that is still waiting leaves the handle at 0. This is refused without a report, as is
  // a busy slot below, so the caller can simply ask again later.
  if (Word(base, slot, plat_file::kHandle) == 0) return false;
  // The slot's mode must agree with the direction asked for: a read needs kWriteMode other than 1,
  // a write needs exactly 1.
  if ((Word(base, slot, plat_file::kWriteMode) == 1) != write) {
    rex::CallGuest(ctx, base, audio_a_core::addr::kSndAPlatformError,
                   {FileReportText(write ? FileReport::kWriteToReadSlot : FileReport::kReadFromWriteSlot)});
    return false;
  }
  // One job per slot: the transfer block is the job's only parameter storage, so refilling it
  // while a job is pending would change that job's handle, buffer or offset.
  return Word(base, slot, plat_file::kPendingKind) == job_kind::kNone;
}

// Writes the whole request from the slot's current position. It must run before the job is posted
// or queued, and before the position is advanced, or the transfer would start too far into the
// file.
void FillTransfer(uint8_t* base, uint32_t slot, uint32_t buffer, uint32_t sectors) {
  const uint32_t t = slot + plat_file::kTransfer;
  // The position is widened before the multiply, so offsets past 4 GiB keep their upper bits.
  const uint64_t offset = uint64_t(Word(base, slot, plat_file::kPosition)) * kSectorBytes;
  SetWord(base, t, plat_file::transfer_block::kHandle, Word(base, slot, plat_file::kHandle));
  SetWord(base, t, plat_file::transfer_block::kBuffer, buffer);
  SetWord(base, t, plat_file::transfer_block::kByteCount, sectors * kSectorBytes);
  rex::Store64(base, t + plat_file::transfer_block::kPosition, offset);
  // The same offset is stored again as two words: 0x100000800 gives a low word of 0x800 and a high
  // word of 1.
  SetWord(base, t, plat_file::transfer_block::kOffsetLow, uint32_t(offset));
  SetWord(base, t, plat_file::transfer_block::kOffsetHigh, uint32_t(offset >> 32));
  SetWord(base, t, plat_file::transfer_block::kStatus, 0);
  SetWord(base, t, plat_file::transfer_block::kError, 0);
  // Drops a cancel meant for an earlier transfer. The store is atomic because SndAPlatCancel
  // writes this word without the platform lock.
  rex::AtomicWord32(base, t + plat_file::transfer_block::kCancel).Store(0);
}

// Sets the outcome words together, for a transfer that starts (kBusy with its sector count) as
// well as for one that ends at once (kDone with 0). The progress count restarts from 0 either way.
void Finish(uint8_t* base, uint32_t slot, int32_t state, uint32_t sectors) {
  SetWord(base, slot, plat_file::kLastSectors, sectors);
  SetWord(base, slot, plat_file::kState, uint32_t(state));
  rex::Store64(base, slot + plat_file::kTransferred, 0);
}

// SndAPlatStartRead (r3 = slot, r4 = sectors, r5 = buffer) -> sectors started, or 0
void SndAPlatStartRead(PPCContext& ctx, uint8_t* base) {
  const uint32_t slot = uint32_t(ctx.r3), buffer = uint32_t(ctx.r5);
  const int32_t sectors = rex::LowS32(ctx.r4);
  if (!TransferAllowed(ctx, base, slot, sectors, buffer, false, addr::kSndAPlatStartRead)) return;
  // Signed 64-bit arithmetic lets a position beyond the end come out negative, which the next line
  // turns into 0. With 10 sectors, position 8 and 5 asked for, 2 are left and n is 2.
  const int64_t left = int64_t(Word(base, slot, plat_file::kSectorCount)) - int64_t(Word(base, slot, plat_file::kPosition));
  const uint32_t n = uint32_t(std::max<int64_t>(0, std::min<int64_t>(sectors, left)));
  // At the end of the file, or when 0 sectors were asked for, no job is posted. The result is 0 as
  // for a refusal, but the state becomes kDone, which tells the two apart.
  if (n == 0) {
    Finish(base, slot, transfer_state::kDone, 0);
    ctx.r3 = 0;
    return;
  }
  FillTransfer(base, slot, buffer, n);
  // The post happens before any progress field changes. When it is refused, position, state and
  // pending kind are as they were, and a later call fills the block afresh.
  const int32_t ticket = rex::LowS32(rex::CallGuest(
           ctx, base, addr::kSndAPlatThreadPost, {Word(base, slot, plat_file::kWorker), addr::kSndAPlatJobRead, slot + plat_file::kTransfer}));
  if (ticket < 0) {
    ctx.r3 = 0;  // the worker holds a request: the caller asks again later
    return;
  }
  // Kept so that SndAPlatAbort and SndAPlatDiscard can have the worker finish exactly this job.
  SetWord(base, slot, plat_file::kTicket, uint32_t(ticket));
  Finish(base, slot, transfer_state::kBusy, n);
  // The position moves when the read is posted, not when it ends, so the next read follows on
  // without a seek. SndAPlatAbort does not move it back.
  SetWord(base, slot, plat_file::kPosition, Word(base, slot, plat_file::kPosition) + n);
  SetWord(base, slot, plat_file::kPendingKind, job_kind::kRead);
  ctx.r3 = n;
}

// SndAPlatStartWrite (r3 = slot, r4 = sectors, r5 = buffer) -> sectors queued, or 0
void SndAPlatStartWrite(PPCContext& ctx, uint8_t* base) {
  const uint32_t slot = uint32_t(ctx.r3), buffer = uint32_t(ctx.r5);
  const int32_t sectors = rex::LowS32(ctx.r4);
  if (!TransferAllowed(ctx, base, slot, sectors, buffer, true, addr::kSndAPlatStartWrite)) return;
  if (sectors == 0) {
    Finish(base, slot, transfer_state::kDone, 0);
    ctx.r3 = 0;
    return;
  }
  // Unlike a read, the count is not cut to the sectors left, since a write may extend the file.
  FillTransfer(base, slot, buffer, uint32_t(sectors));
  Finish(base, slot, transfer_state::kBusy, uint32_t(sectors));
  const uint32_t position = Word(base, slot, plat_file::kPosition) + uint32_t(sectors);
  SetWord(base, slot, plat_file::kPosition, position);
  // Nothing is posted here: the pending kind is what marks the filled block as waiting for the
  // dispatch pass. The buffer is recorded by address, so it must stay valid until the write is
  // over.
  SetWord(base, slot, plat_file::kPendingKind, job_kind::kWrite);
  // The recorded length grows as soon as the write is queued. With 10 sectors, position 8 and 4
  // written, the position and the sector count both become 12; a write that ends within the 10
  // leaves the count and size alone.
  if (position > Word(base, slot, plat_file::kSectorCount)) {
    SetWord(base, slot, plat_file::kSectorCount, position);
    rex::Store64(base, slot + plat_file::kSize, uint64_t(position) * kSectorBytes);
  }
  ctx.r3 = uint32_t(sectors);
}

// Entry for callers outside the platform lock; SndAPlatStartRead itself expects the lock to be
// held. The arguments are saved before the hold is built, because it works on the same ctx.
void SndAPlatStartReadLocked(PPCContext& ctx, uint8_t* base) {
  const uint32_t slot = uint32_t(ctx.r3), sectors = uint32_t(ctx.r4), buffer = uint32_t(ctx.r5);
  LAYER_LOCKED;
  rex::CallGuest(ctx, base, addr::kSndAPlatStartRead, {slot, sectors, buffer});
}

// The write counterpart: takes the lock, then passes the three saved arguments on and leaves the
// sector count in r3.
void SndAPlatStartWriteLocked(PPCContext& ctx, uint8_t* base) {
  const uint32_t slot = uint32_t(ctx.r3), sectors = uint32_t(ctx.r4), buffer = uint32_t(ctx.r5);
  LAYER_LOCKED;
  rex::CallGuest(ctx, base, addr::kSndAPlatStartWrite, {slot, sectors, buffer});
}

// SndAPlatSeek (r3 = slot, r4 = sectors, r5 = origin) -> the new position
void SndAPlatSeek(PPCContext& ctx, uint8_t* base) {
  const uint32_t slot = uint32_t(ctx.r3), origin = uint32_t(ctx.r5);
  const int64_t sectors = rex::LowS32(ctx.r4);
  LAYER_LOCKED;
  ctx.r3 = 0;
  if (SlotRefused(ctx, base, slot, addr::kSndAPlatSeek)) return;
  const int64_t count = Word(base, slot, plat_file::kSectorCount);
  // An origin other than 0, 1 or 2 keeps this 0 and so seeks to the start.
  int64_t target = 0;
  if (origin == 0) target = sectors;
  if (origin == 1) target = sectors + int64_t(Word(base, slot, plat_file::kPosition));
  if (origin == 2) target = sectors + count;
  // Keeps the position within 0 to the sector count. With 100 sectors and position 90, moving 20
  // from origin 1 gives 110, cut to 100; -10 from origin 2 gives 90.
  target = std::clamp<int64_t>(target, 0, count);
  // A transfer already started is unaffected, because FillTransfer copied its offset into the
  // transfer block. Only the next transfer starts from here.
  SetWord(base, slot, plat_file::kPosition, uint32_t(target));
  ctx.r3 = uint32_t(target);
}

// A query of one slot word under the platform lock; 0 for a null or free slot.
template <uint32_t kField>
void Query(PPCContext& ctx, uint8_t* base, uint32_t operation) {
  const uint32_t slot = uint32_t(ctx.r3);
  LAYER_LOCKED;
  ctx.r3 = SlotRefused(ctx, base, slot, operation) ? 0 : Word(base, slot, kField);
}

void SndAPlatTell(PPCContext& ctx, uint8_t* base) { Query<plat_file::kPosition>(ctx, base, addr::kSndAPlatTell); }
void SndAPlatGetState(PPCContext& ctx, uint8_t* base) { Query<plat_file::kState>(ctx, base, addr::kSndAPlatGetState); }
// The 64-bit size is read as two words, with the upper half at the field itself and the lower half
// 4 bytes on, the guest's big-endian order. The transferred count below is split the same way.
void SndAPlatGetSizeHigh(PPCContext& ctx, uint8_t* base) { Query<plat_file::kSize>(ctx, base, addr::kSndAPlatGetSizeHigh); }
void SndAPlatGetSizeLow(PPCContext& ctx, uint8_t* base) { Query<plat_file::kSize + 4>(ctx, base, addr::kSndAPlatGetSizeLow); }
void SndAPlatGetTransferredHigh(PPCContext& ctx, uint8_t* base) {
  Query<plat_file::kTransferred>(ctx, base, addr::kSndAPlatGetTransferredHigh);
}
void SndAPlatGetTransferred(PPCContext& ctx, uint8_t* base) {
  Query<plat_file::kTransferred + 4>(ctx, base, addr::kSndAPlatGetTransferred);
}
void SndAPlatIsOpen(PPCContext& ctx, uint8_t* base) {
  // The query yields the raw handle, which is then reduced to 0 or 1 so that callers never see its
  // value.
  Query<plat_file::kHandle>(ctx, base, addr::kSndAPlatIsOpen);
  ctx.r3 = ctx.r3 != 0 ? 1 : 0;
}

// SndAPlatDeviceStatus (r3 = slot): the file module's view of a transfer. A cancelled transfer
// ended without its data, so the caller gives its buffer back rather than taking it as read.
void SndAPlatDeviceStatus(PPCContext& ctx, uint8_t* base) {
  const uint32_t slot = uint32_t(ctx.r3);
  // SndAPlatGetState takes the platform lock itself, so none is taken here. Every state but
  // kCancelled passes through unchanged.
  const int32_t state = rex::LowS32(rex::CallGuest(ctx, base, addr::kSndAPlatGetState, {slot}));
  ctx.r3 = uint32_t(state == transfer_state::kCancelled ? transfer_state::kFailed : state);
}

// ---- resize, close, discard ----

// SndAPlatResize (r3 = slot, r4 = new size s64) -> 0, or -1
void SndAPlatResize(PPCContext& ctx, uint8_t* base) {
  const uint32_t slot = uint32_t(ctx.r3);
  const int64_t size = int64_t(ctx.r4);
  LAYER_LOCKED;
  ctx.r3 = uint32_t(-1);
  if (SlotRefused(ctx, base, slot, addr::kSndAPlatResize)) return;
  if (size < 0) {
    rex::CallGuest(ctx, base, audio_a_core::addr::kSndAPlatformError, {FileReportText(FileReport::kResizeNegative)});
    ctx.r3 = uint32_t(-1);
    return;
  }
  // Without a handle there is nothing to resize, and the result stays -1.
  if (Word(base, slot, plat_file::kHandle) == 0) return;
  // From here the result is 0 even when no job is queued: for a read slot, for a slot with a
  // pending job and for a size that is already right. It does not tell the caller that the size
  // has changed.
  ctx.r3 = 0;
  if (Word(base, slot, plat_file::kWriteMode) != 1) {
    rex::CallGuest(ctx, base, audio_a_core::addr::kSndAPlatformError, {FileReportText(FileReport::kResizeReadSlot)});
    ctx.r3 = 0;
    return;
  }
  if (Word(base, slot, plat_file::kPendingKind) != job_kind::kNone || rex::Load64(base, slot + plat_file::kSize) == uint64_t(size)) return;
  // The request gets its own block and carries a copy of the handle. The slot's kSize is left as
  // it is here; only the pending kind, set last, marks the resize as waiting.
  const uint32_t r = slot + plat_file::kResize;
  SetWord(base, r, plat_file::resize_block::kHandle, Word(base, slot, plat_file::kHandle));
  rex::Store64(base, r + plat_file::resize_block::kNewSize, uint64_t(size));
  SetWord(base, r, plat_file::resize_block::kStatus, 0);
  SetWord(base, r, plat_file::resize_block::kError, 0);
  SetWord(base, slot, plat_file::kPendingKind, job_kind::kResize);
}

// SndAPlatClose (r3 = slot, r4 = last-write time or 0) -> 0, or -1. A handle that another read slot
// shares stays open for it: this slot only lets go of it.
void SndAPlatClose(PPCContext& ctx, uint8_t* base) {
  const uint32_t slot = uint32_t(ctx.r3), time = uint32_t(ctx.r4);
  LAYER_LOCKED;
  ctx.r3 = uint32_t(-1);
  if (SlotRefused(ctx, base, slot, addr::kSndAPlatClose)) return;
  const uint32_t handle = Word(base, slot, plat_file::kHandle);
  if (handle == 0) return;
  ctx.r3 = 0;
  if (Word(base, slot, plat_file::kPendingKind) != job_kind::kNone) return;
  // Only the handle word is zeroed. The slot stays in use with its event and path, and still needs
  // SndAPlatDiscard to free it.
  if (HandleShared(base, slot, handle)) {
    SetWord(base, slot, plat_file::kHandle, 0);
    return;
  }
  const uint32_t c = slot + plat_file::kClose;
  // The slot's own handle word is kept while the close waits, so SndAPlatIsOpen still answers 1 at
  // this point.
  SetWord(base, c, plat_file::close_block::kHandle, handle);
  SetWord(base, c, plat_file::close_block::kTime, time);
  SetWord(base, c, plat_file::close_block::kStatus, 0);
  SetWord(base, c, plat_file::close_block::kError, 0);
  SetWord(base, slot, plat_file::kPendingKind, job_kind::kClose);
}

// SndAPlatDiscard (r3 = slot): inside the platform lock. Ends the slot's job, closes what it holds
// (a shared handle only with its last holder) and frees the slot.
void SndAPlatDiscard(PPCContext& ctx, uint8_t* base) {
  const uint32_t slot = uint32_t(ctx.r3);
  if (SlotRefused(ctx, base, slot, addr::kSndAPlatDiscard)) return;
  // Set before the worker is asked to finish the ticket, so a running transfer can stop at its
  // next chunk instead of going through to the end.
  rex::AtomicWord32(base, slot + plat_file::kTransfer + plat_file::transfer_block::kCancel).Store(1);
  // Kind and ticket are read before the block below zeroes them; the kind is still needed there to
  // decide what became of the handle.
  const uint32_t kind = Word(base, slot, plat_file::kPendingKind);
  const int32_t ticket = rex::LowS32(Word(base, slot, plat_file::kTicket));
  // A job that was queued but never posted has no ticket. It needs no worker call and disappears
  // when the slot is cleared.
  if (ticket > 0) {
    rex::CallGuest(ctx, base, addr::kSndAPlatThreadFinishLocked, {Word(base, slot, plat_file::kWorker), uint32_t(ticket)});
    SetWord(base, slot, plat_file::kPendingKind, job_kind::kNone);
    SetWord(base, slot, plat_file::kTicket, 0);
    // An open the completion pass has not collected hands its handle over; a close that ran has
    // closed the slot's handle already.
    const uint32_t opened = Load32(base, slot + plat_file::kOpen + plat_file::open_block::kHandle);
    if ((kind == job_kind::kOpenRead || kind == job_kind::kOpenWrite) && opened != 0) {
      SetWord(base, slot, plat_file::kHandle, opened);
    }
    if (kind == job_kind::kClose) SetWord(base, slot, plat_file::kHandle, 0);
  }
  // Closed only after the job has ended, since the worker's transfer block refers to this event.
  if (const uint32_t event = Word(base, slot, plat_file::kTransfer + plat_file::transfer_block::kEvent)) {
    rex::CallGuest(ctx, base, guest::kCloseObjectHandle, {event});
  }
  // Read only now, because the steps above may have stored a newly opened handle or zeroed a
  // closed one.
  const uint32_t handle = Word(base, slot, plat_file::kHandle);
  // HandleShared leaves out this slot. If two slots hold one handle, discarding the first finds
  // the other and leaves the handle open; discarding the second finds none and closes it.
  if (handle != 0 && !HandleShared(base, slot, handle)) rex::CallGuest(ctx, base, guest::kCloseObjectHandle, {handle});
  ClearSlot(base, slot);
}

void SndAPlatDiscardLocked(PPCContext& ctx, uint8_t* base) {
  const uint32_t slot = uint32_t(ctx.r3);
  LAYER_LOCKED;
  rex::CallGuest(ctx, base, addr::kSndAPlatDiscard, {slot});
}

// SndAPlatRename (r3 = rename request) -> 0, or -1
void SndAPlatRename(PPCContext& ctx, uint8_t* base) {
  const uint32_t request = uint32_t(ctx.r3);
  LAYER_LOCKED;
  ctx.r3 = uint32_t(-1);
  if (request == 0) {
    rex::CallGuest(ctx, base, audio_a_core::addr::kSndAPlatformError, {FileReportText(FileReport::kRenameNull)});
    ctx.r3 = uint32_t(-1);
    return;
  }
  // One rename at a time for the whole layer: while a request is recorded, another gets -1 and has
  // to be tried again.
  if (Load32(base, addr::kRenamePending) != 0) return;
  // The request's address is recorded, not a copy, so the caller must keep the block in place
  // until the rename is over. Its done, status and error words are reset below, under the same
  // lock.
  Store32(base, addr::kRenamePending, request);
  Store32(base, addr::kRenameTicket, 0);
  Store32(base, request + rename_request::kDone, 0);
  Store32(base, request + rename_request::kStatus, 0);
  Store32(base, request + rename_request::kError, 0);
  ctx.r3 = 0;
}

// SndAPlatAbort (r3 = slot): the running transfer's outcome is never collected.
void SndAPlatAbort(PPCContext& ctx, uint8_t* base) {
  const uint32_t slot = uint32_t(ctx.r3);
  LAYER_LOCKED;
  if (SlotRefused(ctx, base, slot, addr::kSndAPlatAbort)) return;
  // Only a busy slot has a transfer to end. A pending open, resize or close in a slot that is not
  // busy keeps its kind and ticket.
  if (rex::LowS32(Word(base, slot, plat_file::kState)) == transfer_state::kBusy) {
    if (const int32_t ticket = rex::LowS32(Word(base, slot, plat_file::kTicket)); ticket > 0) {
      rex::CallGuest(ctx, base, addr::kSndAPlatThreadFinishLocked, {Word(base, slot, plat_file::kWorker), uint32_t(ticket)});
    }
    // For a write that the dispatch pass has not posted yet, clearing the kind is what withdraws
    // it, as there is no ticket to finish.
    SetWord(base, slot, plat_file::kPendingKind, job_kind::kNone);
    SetWord(base, slot, plat_file::kTicket, 0);
  }
  // Also wipes a finished or failed state, so the slot looks as if no transfer had been started.
  // Handle and position are kept.
  SetWord(base, slot, plat_file::kState, transfer_state::kIdle);
}

// SndAPlatCancel (r3 = slot) -> 0: the running transfer stops before its next chunk.
void SndAPlatCancel(PPCContext& ctx, uint8_t* base) {
  const uint32_t slot = uint32_t(ctx.r3);
  // Done without the platform lock, so a cancel need not wait for whoever holds it. The flag stays
  // set until the next FillTransfer clears it.
  if (slot != 0) rex::AtomicWord32(base, slot + plat_file::kTransfer + plat_file::transfer_block::kCancel).Store(1);
  ctx.r3 = 0;
}

// Runs the completion pass with the lock held, so no locked operation can change a slot while the
// pass walks them.
void SndAPlatService(PPCContext& ctx, uint8_t* base) {
  LAYER_LOCKED;
  rex::CallGuest(ctx, base, addr::kSndAPlatCompletionPass, {});
}

// Queued opens, writes, resizes and closes make no progress until this runs. SndAPlatControl
// reaches it through its kDispatch code.
void SndAPlatDispatch(PPCContext& ctx, uint8_t* base) {
  LAYER_LOCKED;
  rex::CallGuest(ctx, base, addr::kSndAPlatDispatchPass, {});
}

// SndAPlatControl (r3 = argument, r4 = code) -> per code
void SndAPlatControl(PPCContext& ctx, uint8_t* base) {
  const uint32_t argument = uint32_t(ctx.r3), code = uint32_t(ctx.r4);
  // No lock is taken in this function: the slot queries and SndAPlatDispatch take it themselves,
  // and SndAPlatCancel does without.
  auto forward = [&](uint32_t function) { return uint32_t(rex::CallGuest(ctx, base, function, {argument})); };
  uint32_t result;
  switch (code) {
    case control::kTransferredHigh: result = forward(addr::kSndAPlatGetTransferredHigh); break;
    case control::kTransferredLow: result = forward(addr::kSndAPlatGetTransferred); break;
    case control::kSizeByNameHigh: result = forward(addr::kSndAPlatSizeByNameHigh); break;
    case control::kSizeByNameLow: result = forward(addr::kSndAPlatSizeByNameLow); break;
    case control::kSizeLow:
    case control::kSizeLow2: result = forward(addr::kSndAPlatGetSizeLow); break;
    case control::kSizeHigh: result = forward(addr::kSndAPlatGetSizeHigh); break;
    // A constant answer; the argument is not looked at.
    case control::kRetry: result = 1; break;
    case control::kDispatch:
      rex::CallGuest(ctx, base, addr::kSndAPlatDispatch, {});
      result = 0;
      break;
    case control::kCancel:
      forward(addr::kSndAPlatCancel);
      result = 0;
      break;
    case control::kOpenDone: result = forward(addr::kSndAPlatIsOpen); break;
    // An unknown code gives -1 and touches no slot.
    default: result = uint32_t(-1); break;
  }
  ctx.r3 = result;
}

#undef LAYER_LOCKED

}  // namespace

// Binds each function to its guest address. The CallGuest calls above go by these addresses, so an
// operation left out here could not be reached that way, even from within this namespace.
REX_GUEST_FUNCTION(addr::kSndAPlatOpen, SndAPlatOpen)
REX_GUEST_FUNCTION(addr::kSndAPlatOpenRead, SndAPlatOpenRead)
REX_GUEST_FUNCTION(addr::kSndAPlatOpenWrite, SndAPlatOpenWrite)
REX_GUEST_FUNCTION(addr::kSndAPlatStartRead, SndAPlatStartRead)
REX_GUEST_FUNCTION(addr::kSndAPlatStartWrite, SndAPlatStartWrite)
REX_GUEST_FUNCTION(addr::kSndAPlatStartReadLocked, SndAPlatStartReadLocked)
REX_GUEST_FUNCTION(addr::kSndAPlatStartWriteLocked, SndAPlatStartWriteLocked)
REX_GUEST_FUNCTION(addr::kSndAPlatSeek, SndAPlatSeek)
REX_GUEST_FUNCTION(addr::kSndAPlatTell, SndAPlatTell)
REX_GUEST_FUNCTION(addr::kSndAPlatResize, SndAPlatResize)
REX_GUEST_FUNCTION(addr::kSndAPlatClose, SndAPlatClose)
REX_GUEST_FUNCTION(addr::kSndAPlatDiscard, SndAPlatDiscard)
REX_GUEST_FUNCTION(addr::kSndAPlatDiscardLocked, SndAPlatDiscardLocked)
REX_GUEST_FUNCTION(addr::kSndAPlatRename, SndAPlatRename)
REX_GUEST_FUNCTION(addr::kSndAPlatAbort, SndAPlatAbort)
REX_GUEST_FUNCTION(addr::kSndAPlatCancel, SndAPlatCancel)
REX_GUEST_FUNCTION(addr::kSndAPlatGetState, SndAPlatGetState)
REX_GUEST_FUNCTION(addr::kSndAPlatIsOpen, SndAPlatIsOpen)
REX_GUEST_FUNCTION(addr::kSndAPlatGetSizeLow, SndAPlatGetSizeLow)
REX_GUEST_FUNCTION(addr::kSndAPlatGetSizeHigh, SndAPlatGetSizeHigh)
REX_GUEST_FUNCTION(addr::kSndAPlatGetTransferred, SndAPlatGetTransferred)
REX_GUEST_FUNCTION(addr::kSndAPlatGetTransferredHigh, SndAPlatGetTransferredHigh)
REX_GUEST_FUNCTION(addr::kSndAPlatService, SndAPlatService)
REX_GUEST_FUNCTION(addr::kSndAPlatDispatch, SndAPlatDispatch)
REX_GUEST_FUNCTION(addr::kSndAPlatControl, SndAPlatControl)
REX_GUEST_FUNCTION(addr::kSndAPlatDeviceStatus, SndAPlatDeviceStatus)

}  // namespace game::audio_a_platform
