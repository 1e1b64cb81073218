// The plain-file driver: names served through the platform's file calls, one pool handle per open
// file. Every transfer finishes inside the call.
#include "devices_internal.h"
#include "guest/files.h"
#include "guest/imports.h"

namespace game::audio_b_files {
namespace {

using namespace internal;

// The platform's own handle kept in the record; kNoNative stands for no open file.
uint32_t Native(const uint8_t* base, uint32_t handle) { return rex::Load32(base, handle + file_handle::kNative); }

// An unknown mode is not refused here. It goes on to the platform call, so it ends on the same
// path as any other failed open, with a warning and the record given back.
uint32_t DispositionOf(uint32_t mode) {
  switch (mode) {
    case device::kModeOpenOrCreate:
    case device::kModeOpenOrCreate2: return guest::files::kOpenAlways;
    case device::kModeCreateAlways: return guest::files::kCreateAlways;
    case device::kModeCreateNew: return guest::files::kCreateNew;
    case device::kModeOpenExisting:
    case device::kModeOpenExisting2: return guest::files::kOpenExisting;
    case device::kModeTruncate: return guest::files::kTruncateExisting;
    default: return 0;  // the platform refuses it
  }
}

// An unknown access becomes 0, no rights asked for. SndBPlainOpen still treats it as different
// from reading, so parents are made and a failed open is tried again.
uint32_t AccessOf(uint32_t access) {
  switch (access) {
    case device::kAccessRead: return guest::files::kGenericRead;
    case device::kAccessWrite: return guest::files::kGenericWrite;
    case device::kAccessBoth: return guest::files::kGenericRead | guest::files::kGenericWrite;
    default: return 0;
  }
}

// Creates every missing parent directory of the name; a component right after "x:" is a drive root
// and is never created, and the last component is the file's own name.
void SndBPlainMakeDirectories(PPCContext& ctx, uint8_t* base) {
  const uint32_t name = rex::Low32(ctx.r3);
  const uint32_t length = rex::CallGuestU32(ctx, base, guest::kStrlen, {name});
  if (length == 0) {
    ctx.r3 = 0;
    return;
  }
  // A parent must fit the path buffer with its terminator; a longer name has parents that do not.
  if (length >= device::kPathBufferSize) {
    ctx.r3 = kFailed;
    return;
  }
  rex::GuestStackFrame frame(ctx, base, device::kPathBufferSize);
  const uint32_t buffer = frame.Local();
  // The zero fill keeps the growing prefix terminated: the loop only appends characters, so the
  // byte after the last one is still 0 whenever the buffer is used as a path.
  rex::CallGuest(ctx, base, guest::kMemset, {buffer, 0, device::kPathBufferSize});
  // Copied outside the loop, which starts at 1 because it looks back one character. A backslash at
  // the very start therefore never counts as the end of a parent.
  rex::Store8(base, buffer, rex::Load8(base, name));
  // For "d:\a\b.x" the backslash at 2 follows the colon and is skipped. At 4 the buffer holds
  // "d:\a", which is looked up and created if missing. "b.x" has no backslash after it and is
  // never tried. Only backslashes separate; a forward slash is copied like any other character.
  for (uint32_t i = 1; i < length; ++i) {
    const uint8_t c = rex::Load8(base, name + i);
    if (c == '\\' && rex::Load8(base, name + i - 1) != ':') {
      // The lookup comes first, so creation is tried only for a name that does not exist yet. The
      // first parent that cannot be made ends the walk, and those made before it stay.
      if (rex::CallGuestU32(ctx, base, guest::kFileGetAttributes, {buffer}) == guest::files::kInvalidHandleValue &&
          rex::CallGuest(ctx, base, guest::kDirectoryCreate, {buffer, 0}) == 0) {
        ctx.r3 = kFailed;
        return;
      }
    }
    // Appended after the check, so the path tested above does not yet end in the separator.
    rex::Store8(base, buffer + i, c);
  }
  ctx.r3 = 0;
}

// One attempt at the platform open. The setting is read on each attempt, and a zero word means
// write-through: the call and the flag are chosen together from the same test and must stay in
// step.
uint32_t OpenOnce(PPCContext& ctx, uint8_t* base, uint32_t name, uint32_t access, uint32_t disposition) {
  const bool write_through = rex::Load32(base, addr::kSndBPlainNoWriteThrough) == 0;
  return rex::CallGuestU32(ctx, base, write_through ? guest::kFileCreateWriteThrough : guest::kFileCreate,
                           {name, access, device::kShareReadWrite, 0, disposition,
                            guest::files::kFlagSequentialScan | (write_through ? guest::files::kFlagWriteThrough : 0),
                            0});
}

// Takes a record from the pool, opens the file, reads its size and only then hands the record out.
// Each failure after the allocation gives the record back, and the caller's out word is written on
// success alone.
void SndBPlainOpen(PPCContext& ctx, uint8_t* base) {
  const uint32_t name = rex::Low32(ctx.r3), mode = rex::Low32(ctx.r4), access = rex::Low32(ctx.r5), out = rex::Low32(ctx.r6);
  if (name == 0 || out == 0) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBReportCode,
                   {0, addr::text::kMsgPlainArgument, Signed(audio_b_base::kCodeArgument)});
    ctx.r3 = kFailed;
    return;
  }
  rex::GuestStackFrame frame(ctx, base, 8);
  const uint32_t word = frame.Local();
  // Zeroed so that a block size the pool did not fill in fails the comparison below.
  rex::Store32(base, word, 0);
  const uint32_t handle = rex::CallGuestU32(ctx, base, addr::kSndBHandleAlloc, {word});
  if (handle == 0 || rex::Load32(base, word) < file_handle::kRecordSize) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBNotify, {kLevelError, addr::text::kMsgNoHandle, 0, 0, 0});
    if (handle != 0) rex::CallGuest(ctx, base, addr::kSndBHandleFree, {handle});
    ctx.r3 = kFailed;
    return;
  }
  // Has to come before any path that reaches SndBPlainClose, which decides by this field whether
  // there is a platform handle to close. The size and both counts start at -1; the counts keep it
  // until the first read or write on this handle.
  rex::Store32(base, handle + file_handle::kNative, file_handle::kNoNative);
  for (uint32_t field : {file_handle::kSize, file_handle::kReadCount, file_handle::kWriteCount}) rex::Store64(base, handle + field, kFailed);
  const uint32_t disposition = DispositionOf(mode), access_word = AccessOf(access);
  // The answer is ignored, since the open below decides whether the name can be used. Opening for
  // reading alone creates no directories.
  if (access != device::kAccessRead) rex::CallGuest(ctx, base, addr::kSndBPlainMakeDirectories, {name});
  uint32_t native = OpenOnce(ctx, base, name, access_word, disposition);
  // One more attempt for anything but plain reading, with the parents made again first. A second
  // failure is final.
  if (native == file_handle::kNoNative && access_word != guest::files::kGenericRead) {
    rex::CallGuest(ctx, base, addr::kSndBPlainMakeDirectories, {name});
    native = OpenOnce(ctx, base, name, access_word, disposition);
  }
  rex::Store32(base, handle + file_handle::kNative, native);
  // The last error is fetched for the warning before SndBPlainClose runs, as further platform
  // calls could replace it.
  if (native == file_handle::kNoNative) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBNotify,
                   {kLevelWarning, addr::text::kMsgPlainOpenFailed,
                    uint32_t(rex::CallGuestU32(ctx, base, guest::kThreadLastError)), name, 0});
    rex::CallGuest(ctx, base, addr::kSndBPlainClose, {handle});
    ctx.r3 = kFailed;
    return;
  }
  // The word that held the block size is used again, now for the high half of the file size.
  rex::Store32(base, word, 0);
  const uint32_t low = rex::CallGuestU32(ctx, base, guest::kFileGetSize, {native, word});
  // All ones is also a valid low half, so the last error has to decide. A file of 0x1FFFFFFFF
  // bytes gives low 0xFFFFFFFF, high 1 and error 0, and is accepted.
  if (low == 0xFFFFFFFFu) {
    if (const uint32_t error = rex::CallGuestU32(ctx, base, guest::kThreadLastError); error != 0) {
      rex::CallGuest(ctx, base, audio_b_base::addr::kSndBNotify,
                     {kLevelError, addr::text::kMsgPlainSizeFailed, error, 0, 0});
      rex::CallGuest(ctx, base, addr::kSndBPlainClose, {handle});
      ctx.r3 = kFailed;
      return;
    }
  }
  // High 1 and low 0x10 give 0x100000010, that is 4294967312 bytes. Reads are later limited by
  // this stored value, not by asking the platform again.
  rex::Store64(base, handle + file_handle::kSize, (uint64_t(rex::Load32(base, word)) << 32) | low);
  rex::Store32(base, out, handle);
  ctx.r3 = 0;
}

// Also serves the failed opens, where the native field may still be kNoNative and only the record
// has to go back. The handle must not be used afterwards, because its block returns to the pool.
void SndBPlainClose(PPCContext& ctx, uint8_t* base) {
  const uint32_t handle = rex::Low32(ctx.r3);
  if (const uint32_t native = Native(base, handle); native != file_handle::kNoNative) {
    rex::CallGuest(ctx, base, guest::kCloseObjectHandle, {native});
    // Cleared before the block is freed, so the record does not carry a closed platform handle
    // back into the pool.
    rex::Store32(base, handle + file_handle::kNative, file_handle::kNoNative);
  }
  rex::CallGuest(ctx, base, addr::kSndBHandleFree, {handle});
  ctx.r3 = 0;
}

void SndBPlainExists(PPCContext& ctx, uint8_t* base) {
  const uint32_t name = rex::Low32(ctx.r3), out = rex::Low32(ctx.r4);
  if (name == 0 || out == 0) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBReportCode,
                   {0, addr::text::kMsgPlainArgument, Signed(audio_b_base::kCodeArgument)});
    ctx.r3 = kFailed;
    return;
  }
  // The result only tells whether the question could be asked. A missing name and a directory both
  // answer 0 in r3 with 0 in the out word.
  const uint32_t attributes = rex::CallGuestU32(ctx, base, guest::kFileGetAttributes, {name});
  const bool file = attributes != guest::files::kInvalidHandleValue &&
                    (attributes & guest::files::kAttributeDirectory) == 0;
  rex::Store32(base, out, file ? 1 : 0);
  ctx.r3 = 0;
}

void SndBPlainRemove(PPCContext& ctx, uint8_t* base) {
  const uint32_t name = rex::Low32(ctx.r3);
  if (name == 0) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBReportCode,
                   {0, addr::text::kMsgPlainArgument, Signed(audio_b_base::kCodeArgument)});
    ctx.r3 = kFailed;
    return;
  }
  // A refusal by the platform is a warning with its error code and the name, while a null name
  // above is reported as an argument error. Both answer -1.
  if (rex::CallGuest(ctx, base, guest::kFileDelete, {name}) == 0) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBNotify,
                   {kLevelWarning, addr::text::kMsgPlainRemoveFailed,
                    uint32_t(rex::CallGuestU32(ctx, base, guest::kThreadLastError)), name, 0});
    ctx.r3 = kFailed;
    return;
  }
  ctx.r3 = 0;
}

void SndBPlainRename(PPCContext& ctx, uint8_t* base) {
  const uint32_t name = rex::Low32(ctx.r3), new_name = rex::Low32(ctx.r4);
  if (name == 0 || new_name == 0) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBReportCode,
                   {0, addr::text::kMsgPlainArgument, Signed(audio_b_base::kCodeArgument)});
    ctx.r3 = kFailed;
    return;
  }
  // Parents of the new name are not created here, unlike in an open for writing.
  if (rex::CallGuest(ctx, base, guest::kFileMove, {name, new_name}) == 0) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBNotify,
                   {kLevelWarning, addr::text::kMsgPlainRenameFailed,
                    uint32_t(rex::CallGuestU32(ctx, base, guest::kThreadLastError)), name, uint32_t(new_name)});
    ctx.r3 = kFailed;
    return;
  }
  ctx.r3 = 0;
}

// Moves the file pointer to the position. A transfer at a position the platform refused would land
// wherever the pointer last stood, so the caller fails instead.
bool Position(PPCContext& ctx, uint8_t* base, uint32_t native, int64_t position) {
  rex::GuestStackFrame frame(ctx, base, 8);
  const uint32_t high = frame.Local();
  // The position is split in two: 0x100000005 goes out as high word 1 and low word 5. The high
  // half is passed by address because the platform also writes the new pointer's high half there;
  // the final 0 counts from the start of the file.
  rex::Store32(base, high, uint32_t(uint64_t(position) >> 32));
  const uint32_t low = rex::CallGuestU32(ctx, base, guest::kFileSetPointer, {native, uint32_t(position), high, 0});
  // A low half of all ones can belong to a valid position, so it is a failure only when the last
  // error is set as well.
  return low != 0xFFFFFFFFu || rex::CallGuestU32(ctx, base, guest::kThreadLastError) == 0;
}

// Size minus position, saturated instead of wrapping.
int64_t Left(int64_t size, int64_t position) {
  int64_t left = 0;
  // Subtracting a negative position can only overflow upwards and a positive one only downwards,
  // so the sign picks the limit. Size 100 with position INT64_MIN gives INT64_MAX. A wrapped
  // result would have turned negative and looked like the end of the file.
  return __builtin_sub_overflow(size, position, &left) ? (position < 0 ? INT64_MAX : INT64_MIN) : left;
}

// Positions the file and moves n bytes with the platform call (read or write), keeping the count
// field up to date: the bytes moved, or -1 when the position or the transfer failed. Answers the
// bytes moved, or -1.
int64_t Transfer(PPCContext& ctx, uint8_t* base, uint32_t handle, int64_t position, int64_t n, uint32_t buffer,
                 uint32_t count_field, uint32_t platform_call, uint32_t failure) {
  const uint32_t native = Native(base, handle);
  // Common end of both failures. The error code is fetched while the notifier's arguments are
  // built, before the notifier itself can make other platform calls.
  auto fail = [&](uint32_t message) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBNotify,
                   {kLevelWarning, message, uint32_t(rex::CallGuestU32(ctx, base, guest::kThreadLastError)), 0, 0});
    rex::Store64(base, handle + count_field, kFailed);
    return int64_t(-1);
  };
  // Must precede the transfer, which has no position of its own and works at the file pointer.
  if (!Position(ctx, base, native, position)) return fail(addr::text::kMsgPlainBadPosition);
  rex::GuestStackFrame frame(ctx, base, 8);
  const uint32_t moved = frame.Local();
  rex::Store32(base, moved, 0);
  if (rex::CallGuest(ctx, base, platform_call, {native, buffer, uint32_t(n), moved, 0}) == 0) return fail(failure);
  // The platform may move fewer than n bytes; that is still a success and the count field holds
  // the real number. The 32-bit count is widened unsigned, so it never collides with the -1 for
  // failure.
  const int64_t done = rex::Load32(base, moved);
  rex::Store64(base, handle + count_field, uint64_t(done));
  return done;
}

// (handle, position, count, buffer, capacity), 64-bit values in one register each.
void SndBPlainRead(PPCContext& ctx, uint8_t* base) {
  const uint32_t handle = rex::Low32(ctx.r3), buffer = rex::Low32(ctx.r6);
  const int64_t position = S64(ctx.r4), count = S64(ctx.r5), capacity = S64(ctx.r7);
  // Reset first so that the early return below leaves 0 and not the count of an earlier read.
  rex::Store64(base, handle + file_handle::kReadCount, 0);
  int64_t n = count < capacity ? count : capacity;
  const int64_t left = Left(int64_t(rex::Load64(base, handle + file_handle::kSize)), position);
  // With size 100, position 90, count 64 and capacity 32, n is first 32, then 10. At position 100
  // nothing is left, and the read succeeds with a count of 0. A negative position does not shrink
  // n; it is left to the platform when the pointer is moved.
  if (n >= left) n = left;
  if (n <= 0) {
    ctx.r3 = 0;
    return;
  }
  const int64_t done = Transfer(ctx, base, handle, position, n, buffer, file_handle::kReadCount, guest::kFileRead,
                                addr::text::kMsgPlainReadFailed);
  ctx.r3 = done < 0 ? kFailed : 0;
}

// The file size does not limit a write; a write that ends behind it grows it.
void SndBPlainWrite(PPCContext& ctx, uint8_t* base) {
  const uint32_t handle = rex::Low32(ctx.r3), buffer = rex::Low32(ctx.r6);
  const int64_t position = S64(ctx.r4), count = S64(ctx.r5), capacity = S64(ctx.r7);
  rex::Store64(base, handle + file_handle::kWriteCount, 0);
  // The buffer's capacity bounds the count, so no more is taken from the buffer than it holds.
  // Zero or less is a success that touches no file and leaves the count at 0.
  const int64_t n = count < capacity ? count : capacity;
  if (n <= 0) {
    ctx.r3 = 0;
    return;
  }
  const int64_t written = Transfer(ctx, base, handle, position, n, buffer, file_handle::kWriteCount, guest::kFileWrite,
                                   addr::text::kMsgPlainWriteFailed);
  if (written < 0) {
    ctx.r3 = kFailed;
    return;
  }
  // The stored size has to follow the file, or later reads would stop at the old end. With size
  // 100, 20 bytes written at 90 make it 110, while 20 bytes at 10 end at 30 and leave it alone.
  // The bytes really written count, not those asked for.
  if (position + written >= int64_t(rex::Load64(base, handle + file_handle::kSize))) {
    rex::Store64(base, handle + file_handle::kSize, uint64_t(position + written));
  }
  ctx.r3 = 0;
}

void SndBPlainFlush(PPCContext& ctx, uint8_t* base) {
  const uint32_t handle = rex::Low32(ctx.r3);
  // The file's own buffers go first, then the cache storage is flushed. A failure of the first
  // step skips the second, whose result is not checked.
  if (rex::CallGuest(ctx, base, guest::kFileFlush, {Native(base, handle)}) == 0) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBNotify,
                   {kLevelError, addr::text::kMsgPlainFlushFailed,
                    uint32_t(rex::CallGuestU32(ctx, base, guest::kThreadLastError)), 0, 0});
    ctx.r3 = kFailed;
    return;
  }
  rex::CallGuest(ctx, base, guest::kFlushCacheStorage);
  ctx.r3 = 0;
}

void SndBPlainSetSize(PPCContext& ctx, uint8_t* base) {
  const uint32_t handle = rex::Low32(ctx.r3);
  const int64_t size = S64(ctx.r4);
  const uint32_t native = Native(base, handle);
  // The platform sets the end of the file at the file pointer, so the pointer has to be moved
  // first. It is not put back: reads and writes position the file themselves each time.
  if (!Position(ctx, base, native, size)) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBNotify,
                   {kLevelError, addr::text::kMsgPlainBadPosition,
                    uint32_t(rex::CallGuestU32(ctx, base, guest::kThreadLastError)), 0, 0});
    ctx.r3 = kFailed;
    return;
  }
  if (rex::CallGuest(ctx, base, guest::kFileSetEnd, {native}) == 0) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBNotify,
                   {kLevelError, addr::text::kMsgPlainSetSizeFailed,
                    uint32_t(rex::CallGuestU32(ctx, base, guest::kThreadLastError)), 0, 0});
    ctx.r3 = kFailed;
    return;
  }
  // Updated only after the platform has accepted the new end, so after a failure reads are still
  // limited by the previous size.
  rex::Store64(base, handle + file_handle::kSize, uint64_t(size));
  rex::CallGuest(ctx, base, guest::kFlushCacheStorage);
  ctx.r3 = 0;
}

void SndBPlainGetNative(PPCContext& ctx, uint8_t* base) {
  const uint32_t handle = rex::Low32(ctx.r3), out = rex::Low32(ctx.r4);
  // A null out address is accepted and still answers 0. The record keeps the platform handle, and
  // SndBPlainClose will close it.
  if (out != 0) rex::Store32(base, out, Native(base, handle));
  ctx.r3 = 0;
}

}  // namespace

// Makes the driver reachable at its guest addresses. SndBPlainOpen calls the directory and close
// bodies through them too, so those two must be registered for an open to work.
REX_GUEST_FUNCTION(addr::kSndBPlainMakeDirectories, SndBPlainMakeDirectories)
REX_GUEST_FUNCTION(addr::kSndBPlainOpen, SndBPlainOpen)
REX_GUEST_FUNCTION(addr::kSndBPlainClose, SndBPlainClose)
REX_GUEST_FUNCTION(addr::kSndBPlainExists, SndBPlainExists)
REX_GUEST_FUNCTION(addr::kSndBPlainRemove, SndBPlainRemove)
REX_GUEST_FUNCTION(addr::kSndBPlainRename, SndBPlainRename)
REX_GUEST_FUNCTION(addr::kSndBPlainRead, SndBPlainRead)
REX_GUEST_FUNCTION(addr::kSndBPlainWrite, SndBPlainWrite)
REX_GUEST_FUNCTION(addr::kSndBPlainFlush, SndBPlainFlush)
REX_GUEST_FUNCTION(addr::kSndBPlainSetSize, SndBPlainSetSize)
REX_GUEST_FUNCTION(addr::kSndBPlainGetNative, SndBPlainGetNative)

}  // namespace game::audio_b_files
