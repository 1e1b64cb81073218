// Archive members. A member waits for its archive to be resident in the manager's own handle
// (states 7 and 8), is located (9), and is then copied or inflated out of a whole image, or read
// from the open archive file in 2,048-byte sectors through two staging buffers that take turns
// (10 to 14). A packed member is inflated through the 16 KiB inflate buffer into the handle's
// buffer; with a size limit the buffer is a window that is filled again from its start, and the
// handle's window callback sees each full one.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "game/assets/addresses.h"
#include "game/resources/addresses.h"
#include "game/resources/resource_records.h"
#include "game/support/addresses.h"
#include "game/support/inflate_stream_layout.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"

#include "resource_internal.h"

namespace game::resources::internal {
namespace {

using rex::CallGuest;
using rex::Load32;
using rex::Load8;
using rex::Store32;
using rex::Store8;

constexpr uint32_t kSector = staging_buffer::kBytes;
constexpr int32_t kArchiveHeap = 7;

// Member bytes into the handle's buffer (the ranges never overlap).
void Copy(uint8_t* base, uint32_t destination, uint32_t source, uint32_t n) {
  if (n != 0) std::memmove(rex::HostPtr(base, destination), rex::HostPtr(base, source), n);
}

struct Member {
  PPCContext& ctx;
  uint8_t* base;
  uint32_t m;  // the manager
  uint32_t h;  // the member's handle

  uint32_t Archive() const { return m + resource_manager::kArchive; }
  uint32_t ArchiveHandle() const { return m + resource_manager::kArchiveHandle; }
  uint32_t Word(uint32_t field) const { return Load32(base, m + field); }
  void SetWord(uint32_t field, uint32_t value) const { Store32(base, m + field, value); }
  uint32_t Staging(uint32_t k) const { return m + resource_manager::kStaging + k * staging_buffer::kRecordSize; }
  uint32_t Slot() const { return Load32(base, ArchiveHandle() + resource_handle::kFileSlot); }
  uint32_t Entry(uint32_t function, int32_t index) const {
    return uint32_t(CallGuest(ctx, base, function, {Archive(), uint32_t(index)}));
  }
  int32_t Find() const {
    return int32_t(uint32_t(CallGuest(ctx, base, addr::kArchiveFind, {Archive(), Load32(base, h + resource_handle::kName)})));
  }
  int32_t Poll() const { return int32_t(uint32_t(CallGuest(ctx, base, addr::kFileSlotPoll, {Slot()}))); }
  bool Read(uint32_t offset, uint32_t count, uint32_t buffer) const {
    return CallGuest(ctx, base, addr::kFileSlotReadAsync, {Slot(), offset, count, buffer}) == 1;
  }

  // Describes and issues the next whole sector into the current staging buffer.
  bool IssueNext() const {
    const uint32_t s = Staging(Word(resource_manager::kCurrentBuffer));
    const uint32_t buffer = Load32(base, s + staging_buffer::kBuffer);
    Store32(base, s + staging_buffer::kDataStart, buffer);
    Store32(base, s + staging_buffer::kValidLength, std::min(Word(resource_manager::kRemaining), kSector));
    Store8(base, s + staging_buffer::kConsumed, 0);
    Store32(base, s + staging_buffer::kRequestSize, kSector);
    return Read(Word(resource_manager::kReadOffset), kSector, buffer);
  }
  // After the current buffer's read completed.
  void Advance() const {
    const uint32_t s = Staging(Word(resource_manager::kCurrentBuffer));
    SetWord(resource_manager::kReadOffset, Word(resource_manager::kReadOffset) + Load32(base, s + staging_buffer::kRequestSize));
    SetWord(resource_manager::kRemaining, Word(resource_manager::kRemaining) - std::min(Word(resource_manager::kRemaining), Load32(base, s + staging_buffer::kValidLength)));
    SetWord(resource_manager::kCurrentBuffer, Word(resource_manager::kCurrentBuffer) ^ 1);
  }

  void Deliver(uint32_t output, uint32_t produced) const;
  bool InflatePiece(uint32_t s) const;
  bool InflateRest() const;
};

// Copies inflated output into the handle's buffer, window by window.
void Member::Deliver(uint32_t output, uint32_t produced) const {
  uint32_t write = Word(resource_manager::kWritePointer);
  if (write == 0) return;
  const uint32_t data = Load32(base, h + resource_handle::kData);
  uint32_t size = Load32(base, h + resource_handle::kSize);
  uint32_t fill = Word(resource_manager::kWindowFill);
  while (uint64_t(fill) + produced >= size) {
    const uint32_t n = size - fill;
    Copy(base, write, output, n);
    const uint32_t on_window = Load32(base, h + resource_handle::kOnWindow);
    if (on_window != 0) CallGuest(ctx, base, on_window, {Load32(base, h + resource_handle::kWindowArg), data});
    const uint32_t limit = Load32(base, h + resource_handle::kSizeLimit);
    if (limit != 0) {
      size = limit;
      Store32(base, h + resource_handle::kSize, size);
    }
    output += n;
    produced -= n;
    fill = 0;
    write = data;
    SetWord(resource_manager::kWindowFill, 0);
    SetWord(resource_manager::kWritePointer, write);
    if (data == 0 || size == 0) return;
    // Without a callback nobody sees a full window before the next one overwrites it, so of a run
    // of full windows only the last is copied: the buffer ends as it would window by window (a
    // window of one byte would otherwise cost a pass of this loop per byte of output).
    if (on_window == 0 && produced / size > 1) {
      const uint32_t skipped = (produced / size - 1) * size;
      output += skipped;
      produced -= skipped;
    }
  }
  if (produced != 0) {
    Copy(base, write, output, produced);
    SetWord(resource_manager::kWindowFill, fill + produced);
    SetWord(resource_manager::kWritePointer, write + produced);
  }
}

// Feeds one staging buffer's bytes through the inflater, draining every full output window.
bool Member::InflatePiece(uint32_t s) const {
  const uint32_t inflater = m + resource_manager::kInflater, output = Word(resource_manager::kInflateBuffer);
  int32_t r = 0;
  do {
    CallGuest(ctx, base, support::addr::kInflateStreamSetOutput, {inflater, output, resource_manager::kInflateBufferBytes});
    const uint32_t before = Load32(base, inflater + support::inflate_stream::kTotalOut);
    r = int32_t(uint32_t(CallGuest(ctx, base, support::addr::kInflateStreamFeed,
                                   {inflater, Load32(base, s + staging_buffer::kDataStart), Load32(base, s + staging_buffer::kValidLength)})));
    if (r < 0) return false;
    Deliver(output, Load32(base, inflater + support::inflate_stream::kTotalOut) - before);
  } while (r == support::inflate_stream::kOutputFull);
  Store8(base, s + staging_buffer::kConsumed, 1);
  return true;
}

// With all input fed: output still held back by a window that came back full is drained; a stream
// that has not ended then is cut short.
bool Member::InflateRest() const {
  const uint32_t inflater = m + resource_manager::kInflater, output = Word(resource_manager::kInflateBuffer);
  while (int32_t(Load32(base, inflater + support::inflate_stream::kState)) != support::inflate_stream::kEnded) {
    CallGuest(ctx, base, support::addr::kInflateStreamSetOutput, {inflater, output, resource_manager::kInflateBufferBytes});
    const uint32_t before = Load32(base, inflater + support::inflate_stream::kTotalOut);
    const int32_t r =
        int32_t(uint32_t(CallGuest(ctx, base, support::addr::kInflateStreamFeed, {inflater, output, 0})));
    const uint32_t produced = Load32(base, inflater + support::inflate_stream::kTotalOut) - before;
    if (r < 0 || produced == 0) return false;
    Deliver(output, produced);
  }
  return true;
}

void FirstPiece(const Member& mb) {
  const int32_t index = mb.Find();
  uint32_t remaining = mb.Entry(addr::kArchiveEntrySize, index);
  mb.SetWord(resource_manager::kRemaining, remaining);
  mb.SetWord(resource_manager::kWritePointer, Load32(mb.base, mb.h + resource_handle::kData));
  mb.SetWord(resource_manager::kWindowFill, 0);
  mb.SetWord(resource_manager::kCurrentBuffer, 0);
  const uint32_t offset = mb.Entry(addr::kArchiveEntryOffset, index);
  const uint32_t read_offset = offset & ~(kSector - 1), skip = offset - read_offset;
  mb.SetWord(resource_manager::kReadOffset, read_offset);
  const uint32_t piece = uint32_t(std::min<uint64_t>(uint64_t(remaining) + skip, kSector));
  const uint32_t s = mb.Staging(0);
  const uint32_t buffer = Load32(mb.base, s + staging_buffer::kBuffer);
  Store32(mb.base, s + staging_buffer::kRequestSize, kSector);
  Store32(mb.base, s + staging_buffer::kDataStart, buffer + skip);
  Store32(mb.base, s + staging_buffer::kValidLength, piece - skip);
  Store8(mb.base, s + staging_buffer::kConsumed, 0);
  if (!mb.Read(read_offset, kSector, buffer)) {
    ReadFailed(mb.ctx, mb.base, mb.h, "read");
    return;
  }
  SetState(mb.base, mb.h, mb.Entry(addr::kArchiveEntryUnpackedSize, index) != 0 ? resource_handle::kMemberPackedFirst : resource_handle::kMemberStored);
}

void StoredPiece(const Member& mb) {
  const int32_t polled = mb.Poll();
  if (polled == file_slot::kReading) return;
  if (polled == file_slot::kComplete) {
    const uint32_t s = mb.Staging(mb.Word(resource_manager::kCurrentBuffer));
    const uint32_t valid = Load32(mb.base, s + staging_buffer::kValidLength);
    Copy(mb.base, mb.Word(resource_manager::kWritePointer), Load32(mb.base, s + staging_buffer::kDataStart), valid);
    mb.SetWord(resource_manager::kWritePointer, mb.Word(resource_manager::kWritePointer) + valid);
    mb.Advance();
    if (mb.Word(resource_manager::kRemaining) == 0) {
      SetState(mb.base, mb.h, resource_handle::kReadDone);
      return;
    }
    if (mb.IssueNext()) return;
  }
  SetState(mb.base, mb.h, resource_handle::kMemberFirstPiece);
  ReadFailed(mb.ctx, mb.base, mb.h, "read");
}

void PackedFirstPiece(const Member& mb) {
  const int32_t polled = mb.Poll();
  if (polled == file_slot::kReading) return;
  if (polled != file_slot::kComplete) {
    SetState(mb.base, mb.h, resource_handle::kMemberFirstPiece);
    ReadFailed(mb.ctx, mb.base, mb.h, "read");
    return;
  }
  mb.Advance();
  CallGuest(mb.ctx, mb.base, support::addr::kInflateStreamBegin,
            {mb.m + resource_manager::kInflater, mb.Word(resource_manager::kInflateBuffer), resource_manager::kInflateBufferBytes});
  SetState(mb.base, mb.h, resource_handle::kMemberInflating);
}

void PollNextPiece(const Member& mb) {
  const int32_t polled = mb.Poll();
  if (polled == file_slot::kReading) {
    SetState(mb.base, mb.h, resource_handle::kMemberPackedNext);
  } else if (polled == file_slot::kComplete) {
    mb.Advance();
    SetState(mb.base, mb.h, resource_handle::kMemberInflating);
  } else {
    SetState(mb.base, mb.h, resource_handle::kMemberInflating);
    ReadFailed(mb.ctx, mb.base, mb.h, "read");
  }
}

void Inflating(const Member& mb) {
  const uint32_t inflater = mb.m + resource_manager::kInflater;
  if (int32_t(Load32(mb.base, inflater + support::inflate_stream::kState)) == support::inflate_stream::kEnded) {
    SetState(mb.base, mb.h, resource_handle::kReadDone);
    return;
  }
  // One read stays in flight while the piece before it is inflated; past the member's last piece
  // nothing is in flight and nothing is polled.
  const bool in_flight = mb.Word(resource_manager::kRemaining) != 0;
  if (in_flight && !mb.IssueNext()) {
    ReadFailed(mb.ctx, mb.base, mb.h, "read");
    return;
  }
  const uint32_t done = mb.Staging(mb.Word(resource_manager::kCurrentBuffer) ^ 1);
  if (Load8(mb.base, done + staging_buffer::kConsumed) == 0 && !mb.InflatePiece(done)) {
    ReadFailed(mb.ctx, mb.base, mb.h, "inflate");
    return;
  }
  if (in_flight) {
    PollNextPiece(mb);
    return;
  }
  if (!mb.InflateRest()) {
    ReadFailed(mb.ctx, mb.base, mb.h, "inflate");
    return;
  }
  SetState(mb.base, mb.h, resource_handle::kReadDone);
}

// An archive whose load failed (it made no progress for too long) fails the member waiting for it,
// and is released at the end of the step so that a later member tries it afresh.
bool ArchiveLoadFailed(const Member& mb) {
  if (State(mb.base, mb.ArchiveHandle()) != resource_handle::kFailed) return false;
  Store8(mb.base, mb.m + resource_manager::kArchiveReleaseRequested, 1);
  SetState(mb.base, mb.h, resource_handle::kFailed);
  return true;
}

// States 7 to 9: the member's archive made resident, the member located and given its buffer.
void AwaitArchive(const Member& mb, int32_t state) {
  uint8_t* base = mb.base;
  const uint32_t ah = mb.ArchiveHandle(), h = mb.h;
  if (ArchiveLoadFailed(mb)) return;
  if (state == resource_handle::kQueuedMember) {
    Store32(base, h + resource_handle::kQueueRank, resource_handle::kRankMemberReading);
    const int32_t archive_state = State(base, ah);
    if (archive_state == resource_handle::kNever || archive_state == resource_handle::kEmpty) {
      const uint8_t whole = Load8(base, h + resource_handle::kWholeArchive);
      CallGuest(mb.ctx, base, addr::kResourceLoadStart, {ah, 0, Load32(base, h + resource_handle::kSourceName), kArchiveHeap, whole});
      Store8(base, mb.m + resource_manager::kArchiveImageResident, whole);
      Store32(base, ah + resource_handle::kMode, resource_handle::kModeSlot);
      Store32(base, ah + resource_handle::kQueueRank, resource_handle::kRankArchiveImage);
    } else if (archive_state == resource_handle::kLoaded) {
      const uint32_t resident = Load32(base, ah + resource_handle::kName);
      if (resident == 0) return;
      if (!SameName(base, resident, Load32(base, h + resource_handle::kSourceName))) {
        Store8(base, mb.m + resource_manager::kArchiveReleaseRequested, 1);
        return;
      }
      Store8(base, mb.m + resource_manager::kArchiveReleaseRequested, 0);
    } else {
      return;
    }
    SetState(base, h, resource_handle::kAwaitArchive);
    state = resource_handle::kAwaitArchive;
  }
  if (state == resource_handle::kAwaitArchive) {
    if (CallGuest(mb.ctx, base, addr::kArchiveIsOpen, {mb.Archive()}) == 0) {
      if (Busy(base, ah)) return;
      const bool loaded = State(base, ah) == resource_handle::kLoaded;
      CallGuest(mb.ctx, base, addr::kArchiveOpen,
                {mb.Archive(), loaded ? Load32(base, ah + resource_handle::kData) : 0, loaded ? Load32(base, ah + resource_handle::kSize) : 0});
    }
    SetState(base, h, resource_handle::kLocateMember);
  }
  const int32_t index = mb.Find();
  const uint32_t unpacked = mb.Entry(addr::kArchiveEntryUnpackedSize, index);
  const uint32_t size = unpacked != 0 ? unpacked : mb.Entry(addr::kArchiveEntrySize, index);
  if (index < 0 || size == 0) {
    CallGuest(mb.ctx, base, assets::addr::kEmptyDebugMessage, {addr::kResourceTextNoMember, Load32(base, h + resource_handle::kName)});
    SetState(base, h, resource_handle::kFailed);
    return;
  }
  Store32(base, h + resource_handle::kSize, size);
  Store32(base, h + resource_handle::kFullSize, size);
  const bool whole = Load8(base, mb.m + resource_manager::kArchiveImageResident) != 0;
  const uint32_t limit = Load32(base, h + resource_handle::kSizeLimit);
  if (!whole && unpacked != 0 && limit != 0) Store32(base, h + resource_handle::kSize, limit);
  if (!AllocStep(mb.ctx, base, h)) return;
  if (whole) {
    CallGuest(mb.ctx, base, addr::kArchiveEntryExtract, {mb.Archive(), Load32(base, h + resource_handle::kData), uint32_t(index), size});
    SetState(base, h, resource_handle::kReadDone);
    return;
  }
  SetState(base, h, resource_handle::kMemberFirstPiece);
}

}  // namespace

void StepArchiveMember(PPCContext& ctx, uint8_t* base, uint32_t h, int32_t state) {
  const Member mb{ctx, base, Manager(base), h};
  switch (state) {
    case resource_handle::kQueuedMember:
    case resource_handle::kAwaitArchive:
    case resource_handle::kLocateMember:
      return AwaitArchive(mb, state);
    default:
      break;
  }
  // The reads from the open archive file need the manager's buffers.
  if (Load32(base, mb.Staging(0) + staging_buffer::kBuffer) == 0 || Load32(base, mb.Staging(1) + staging_buffer::kBuffer) == 0 ||
      mb.Word(resource_manager::kInflateBuffer) == 0) {
    ReadFailed(ctx, base, h, "read");
    return;
  }
  switch (state) {
    case resource_handle::kMemberFirstPiece: return FirstPiece(mb);
    case resource_handle::kMemberStored: return StoredPiece(mb);
    case resource_handle::kMemberPackedFirst: return PackedFirstPiece(mb);
    case resource_handle::kMemberInflating: return Inflating(mb);
    case resource_handle::kMemberPackedNext: return PollNextPiece(mb);
    default: return;
  }
}

}  // namespace game::resources::internal
