// Writing and managing files: writes, sizes and pointers, ends, flushes and times, attributes,
// moves, deletions and folders.
#include "file_service_internal.h"
#include "files_internal.h"

namespace guest::files {
namespace {

// ---- writing and managing files ----

uint32_t WriteFile(uint8_t* base, uint32_t handle, uint32_t buffer, uint32_t count, uint32_t count_out,
                   uint32_t request) {
  HandleRef<File> ref(handle);
  File* file = ref.get();
  // A handle that does not name a File leaves the reference empty, so one check covers a closed
  // handle and a handle of another kind of object.
  if (!file) return Fail(kErrorInvalidHandle);
  if (!file->can_write()) return Fail(kErrorAccessDenied);
  // The ranges the call stores into are checked before a byte is written, so a bad pointer fails
  // the call with the file unchanged.
  if (count_out && !rex::GuestRangeWritablePointer(base, count_out, 4)) return Fail(kErrorNoAccess);
  if (request && !rex::GuestRangeWritablePointer(base, request, overlapped::kSize)) return Fail(kErrorNoAccess);
  // An overlapped handle needs a request to give the offset. The reverse is allowed: a request on
  // a plain handle gives the offset too, and the file pointer then stays where it was.
  if (file->overlapped() && !request) return Fail(kErrorInvalidParameter);
  // With a count of zero there is no range to check, and the loop below never reads through the
  // pointer.
  const uint8_t* host = count ? rex::GuestRangePointer(base, buffer, count) : rex::HostPtr(base, buffer);
  if (!host) return Fail(kErrorNoAccess);
  // Writes complete before the call returns; an overlapped request is completed as the I/O thread
  // completes a read.
  uint32_t done = 0;
  int error = 0;
  {
    // Held from reading the pointer to moving it, so that two writes without a request on one
    // handle cannot land on the same offset.
    std::lock_guard lock(file->pointer_mutex);
    // The request holds the offset in two words: high 1 and low 0x10 give 0x100000010.
    const uint64_t at = request ? uint64_t(rex::Load32(base, request + overlapped::kOffsetHigh)) << 32 |
                                      rex::Load32(base, request + overlapped::kOffsetLow)
                                : uint64_t(file->pointer);
    // One pwrite may take fewer bytes than asked. If 4096 of 10000 go out, the next turn asks for
    // the other 5904 at the offset plus 4096. An interrupted call is repeated with nothing
    // counted.
    while (done < count) {
      const ssize_t n = ::pwrite(file->fd(), host + done, count - done, off_t(at + done));
      if (n < 0) {
        if (errno == EINTR) continue;
        error = errno;
        break;
      }
      done += uint32_t(n);
    }
    // The pointer moves past what was written even when a later part failed: from 100, with 40 of
    // 60 bytes out before the error, it ends at 140.
    if (!request) file->pointer = int64_t(at + done);
  }
  const uint32_t status = error ? StatusFromErrno(error) : kStatusSuccess;
  if (StagedFile* staged = file->staged()) {
    FileService& s = Service();
    std::lock_guard lock(s.mutex);
    staged->written = true;
    // The flag only ever gathers failures: a later write that succeeds does not clear it, so the
    // commit still sees that bytes are lacking. HandleClosing changes the same record under the
    // same mutex.
    staged->failed |= error != 0 || done != count;
  }
  // A failed write completes its request as well, with the failure status and the bytes that did
  // go out.
  if (request) {
    HandleRef<XEvent> event_ref(rex::Load32(base, request + overlapped::kEvent));
    Complete(base, request, event_ref.get(), status, done);
  }
  if (count_out) rex::Store32(base, count_out, done);
  // The last error is derived from the status, not from errno again, so it tells the same failure
  // as the request.
  return error ? Fail(ErrorFromStatus(status)) : 1;
}

// The result is the low word of the size, and the high word goes to high_out when given:
// 0x180000000 returns 0x80000000 and stores 1.
uint32_t GetSize(uint8_t* base, uint32_t handle, uint32_t high_out) {
  HandleRef<File> ref(handle);
  if (!ref.get()) return Fail(kErrorInvalidHandle, kInvalidHandleValue);
  if (high_out && !rex::GuestRangeWritablePointer(base, high_out, 4)) return Fail(kErrorNoAccess, kInvalidHandleValue);
  // A kept file's size holds while nothing changed; otherwise the end as a seek answers it, which is
  // cheaper than the whole status (the descriptor's own position is never used: reads and writes
  // give theirs).
  const std::optional<int64_t> known = ref.get()->KnownSize();
  const off_t size = known ? off_t(*known) : ::lseek(ref.get()->fd(), 0, SEEK_END);
  if (size < 0) return Fail(kErrorGenFailure, kInvalidHandleValue);
  if (high_out) rex::Store32(base, high_out, uint32_t(uint64_t(size) >> 32));
  SetThreadLastError(0);  // a size whose low word is all ones is no failure
  return uint32_t(size);
}

uint32_t SetPointer(uint8_t* base, uint32_t handle, uint32_t low, uint32_t high_io, uint32_t method) {
  if (high_io && !rex::GuestRangeWritablePointer(base, high_io, 4)) return Fail(kErrorNoAccess, kInvalidHandleValue);
  // With a high word the distance is a signed 64-bit number; without one the low word alone
  // carries the sign. A low word of 0xFFFFFFF0 thus means 16 bytes back on its own, but 4294967280
  // forward beside a high word of 0.
  const int64_t distance = high_io ? int64_t(uint64_t(rex::Load32(base, high_io)) << 32 | low) : int64_t(int32_t(low));
  HandleRef<File> ref(handle);
  File* file = ref.get();
  if (!file) return Fail(kErrorInvalidHandle, kInvalidHandleValue);
  if (method > kSeekEnd) return Fail(kErrorInvalidParameter, kInvalidHandleValue);
  // Covers both the read of the old pointer and the store of the new one, so concurrent relative
  // seeks add up and none is lost.
  std::lock_guard lock(file->pointer_mutex);
  int64_t origin = 0;
  if (method == kSeekCurrent) origin = file->pointer;
  if (method == kSeekEnd) {
    struct stat st {};
    if (::fstat(file->fd(), &st) != 0) return Fail(kErrorGenFailure, kInvalidHandleValue);
    origin = st.st_size;
  }
  int64_t target = 0;
  // The failures from here on leave the pointer unmoved. A target past the end is accepted, and
  // the file does not grow by it.
  if (__builtin_add_overflow(origin, distance, &target)) return Fail(kErrorInvalidParameter, kInvalidHandleValue);
  if (target < 0) return Fail(kErrorNegativeSeek, kInvalidHandleValue);
  file->pointer = target;
  if (high_io) rex::Store32(base, high_io, uint32_t(uint64_t(target) >> 32));
  SetThreadLastError(0);
  return uint32_t(target);
}

// Cuts or extends the file to the file pointer: with the pointer at 100 a file of 300 bytes keeps
// its first 100, and with it at 500 the file grows, the added bytes reading as zeros.
uint32_t SetEnd(uint32_t handle) {
  HandleRef<File> ref(handle);
  File* file = ref.get();
  if (!file) return Fail(kErrorInvalidHandle);
  if (!file->can_write()) return Fail(kErrorAccessDenied);
  std::lock_guard lock(file->pointer_mutex);
  if (::ftruncate(file->fd(), off_t(file->pointer)) != 0) return Fail(kErrorGenFailure);
  return 1;
}

uint32_t Flush(uint32_t handle) {
  HandleRef<File> ref(handle);
  if (!ref.get()) return Fail(kErrorInvalidHandle);
  // A handle opened without write access succeeds with no sync.
  if (ref.get()->can_write()) ::fsync(ref.get()->fd());
  return 1;
}

uint32_t SetTimes(uint8_t* base, uint32_t handle, uint32_t write_time) {
  HandleRef<File> ref(handle);
  File* file = ref.get();
  if (!file) return Fail(kErrorInvalidHandle);
  if (!file->can_write()) return Fail(kErrorAccessDenied);
  // No write time given means nothing to change, which counts as success.
  if (!write_time) return 1;
  if (!rex::GuestRangePointer(base, write_time, 8)) return Fail(kErrorNoAccess);
  // Guest times count units of 100 nanoseconds from 1601, host times seconds and nanoseconds from
  // 1970.
  constexpr int64_t kTicksFrom1601To1970 = 11644473600LL * 10'000'000;
  const uint64_t ticks = uint64_t(rex::Load32(base, write_time + 4)) << 32 | rex::Load32(base, write_time);
  const int64_t since1970 = int64_t(ticks) - kTicksFrom1601To1970;
  // Earlier times are refused, which also keeps the remainder below from giving negative
  // nanoseconds.
  if (since1970 < 0) return Fail(kErrorInvalidParameter);
  // The access time is left alone. For the write time, 15000001 ticks after 1970 become 1 second
  // and 500000100 nanoseconds.
  const timespec times[2] = {{0, UTIME_OMIT}, {time_t(since1970 / 10'000'000), long(since1970 % 10'000'000) * 100}};
  if (::futimens(file->fd(), times) != 0) return Fail(kErrorGenFailure);
  return 1;
}

uint32_t GetAttributes(uint8_t* base, uint32_t path_address) {
  std::string guest_path;
  // ReadPath has already set the last error, so only the failure value is returned.
  if (!ReadPath(base, path_address, &guest_path)) return kInvalidHandleValue;
  const std::optional<HostPath> resolved = Resolve(guest_path);
  if (!resolved) return Fail(kErrorPathNotFound, kInvalidHandleValue);
  struct stat st {};
  if (::stat(resolved->path.c_str(), &st) != 0) return Fail(ErrorFromErrno(errno, resolved->path), kInvalidHandleValue);
  return AttributesOf(st);
}

uint32_t Move(uint8_t* base, uint32_t source_address, uint32_t destination_address) {
  std::string source, destination;
  if (!ReadPath(base, source_address, &source) || !ReadPath(base, destination_address, &destination)) return 0;
  const std::optional<HostPath> from = Resolve(source), to = Resolve(destination);
  if (!from || !to) return Fail(kErrorPathNotFound);
  if (!from->user || !to->user) return Fail(kErrorAccessDenied);
  std::error_code ec;
  // Checked first because rename would silently replace an existing file. The error code overload
  // does not throw; when the look itself fails, the rename goes ahead and reports its own error.
  if (std::filesystem::exists(to->path, ec)) return Fail(kErrorAlreadyExists);
  if (::rename(from->path.c_str(), to->path.c_str()) != 0) return Fail(ErrorFromErrno(errno, from->path));
  return 1;
}

// Removing files and making directories: the user data device only, like every change of the tree.
uint32_t Delete(uint8_t* base, uint32_t path_address) {
  std::string guest_path;
  if (!ReadPath(base, path_address, &guest_path)) return 0;
  const std::optional<HostPath> resolved = Resolve(guest_path);
  if (!resolved) return Fail(kErrorPathNotFound);
  if (!resolved->user) return Fail(kErrorAccessDenied);
  struct stat st {};
  // lstat looks at the name itself, so a symbolic link is refused like a folder instead of being
  // judged by what it points to.
  if (::lstat(resolved->path.c_str(), &st) != 0) return Fail(ErrorFromErrno(errno, resolved->path));
  if (!S_ISREG(st.st_mode)) return Fail(kErrorAccessDenied);
  if (::unlink(resolved->path.c_str()) != 0) return Fail(ErrorFromErrno(errno, resolved->path));
  return 1;
}

uint32_t MakeDirectory(uint8_t* base, uint32_t path_address) {
  std::string guest_path;
  if (!ReadPath(base, path_address, &guest_path)) return 0;
  const std::optional<HostPath> resolved = Resolve(guest_path);
  if (!resolved) return Fail(kErrorPathNotFound);
  if (!resolved->user) return Fail(kErrorAccessDenied);
  // Makes the last folder of the path only; its parent must exist already.
  if (::mkdir(resolved->path.c_str(), 0755) != 0) {
    return Fail(errno == EEXIST ? kErrorAlreadyExists : ErrorFromErrno(errno, resolved->path));
  }
  return 1;
}

// ---- guest entry points ----

void GuestFileWrite(PPCContext& ctx, uint8_t* base) {
  // Arguments come in from r3 upwards and the result goes back in r3, which is overwritten only
  // after the call has taken its arguments.
  ctx.r3 = WriteFile(base, uint32_t(ctx.r3), uint32_t(ctx.r4), uint32_t(ctx.r5), uint32_t(ctx.r6), uint32_t(ctx.r7));
}
void GuestFileGetSize(PPCContext& ctx, uint8_t* base) { ctx.r3 = GetSize(base, uint32_t(ctx.r3), uint32_t(ctx.r4)); }
void GuestFileSetPointer(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = SetPointer(base, uint32_t(ctx.r3), uint32_t(ctx.r4), uint32_t(ctx.r5), uint32_t(ctx.r6));
}
void GuestFileSetEnd(PPCContext& ctx, uint8_t*) { ctx.r3 = SetEnd(uint32_t(ctx.r3)); }
void GuestFileFlush(PPCContext& ctx, uint8_t*) { ctx.r3 = Flush(uint32_t(ctx.r3)); }
// The write time is the fourth argument, in r6; r4 and r5 are not looked at.
void GuestFileSetTimes(PPCContext& ctx, uint8_t* base) { ctx.r3 = SetTimes(base, uint32_t(ctx.r3), uint32_t(ctx.r6)); }
void GuestFileGetAttributes(PPCContext& ctx, uint8_t* base) { ctx.r3 = GetAttributes(base, uint32_t(ctx.r3)); }
void GuestFileMove(PPCContext& ctx, uint8_t* base) { ctx.r3 = Move(base, uint32_t(ctx.r3), uint32_t(ctx.r4)); }
// Does no work and reports success.
void GuestFlushCacheStorage(PPCContext& ctx, uint8_t*) { ctx.r3 = 1; }
void GuestFileDelete(PPCContext& ctx, uint8_t* base) { ctx.r3 = Delete(base, uint32_t(ctx.r3)); }
void GuestDirectoryCreate(PPCContext& ctx, uint8_t* base) { ctx.r3 = MakeDirectory(base, uint32_t(ctx.r3)); }

}  // namespace
}  // namespace guest::files

using namespace guest;
REX_GUEST_STANDIN(kFileWrite, files::GuestFileWrite)
REX_GUEST_STANDIN(kFileGetSize, files::GuestFileGetSize)
REX_GUEST_STANDIN(kFileSetPointer, files::GuestFileSetPointer)
REX_GUEST_STANDIN(kFileSetEnd, files::GuestFileSetEnd)
REX_GUEST_STANDIN(kFileFlush, files::GuestFileFlush)
REX_GUEST_STANDIN(kFileSetTimes, files::GuestFileSetTimes)
REX_GUEST_STANDIN(kFileGetAttributes, files::GuestFileGetAttributes)
REX_GUEST_STANDIN(kFileMove, files::GuestFileMove)
REX_GUEST_STANDIN(kFlushCacheStorage, files::GuestFlushCacheStorage)
REX_GUEST_STANDIN(kFileDelete, files::GuestFileDelete)
REX_GUEST_STANDIN(kDirectoryCreate, files::GuestDirectoryCreate)
