// Opening and reading files: create and open, reads (overlapped ones through the I/O thread),
// their results, positions, information and finding, and the I/O thread's start and stop.
#include "file_service_internal.h"
#include "files_internal.h"

namespace guest::files {
namespace {

// ---- the calls ----

bool SharingAllows(const OpenRecord& open, bool read, bool write, uint32_t share) {
  // The check runs both ways: the earlier open's share must allow what the new open does, and the
  // new share must allow what the earlier open does. An earlier reader that shares only reading
  // thus refuses a new writer, whatever share the writer offers.
  if (read && !(open.share & kShareRead)) return false;
  if (write && !(open.share & kShareWrite)) return false;
  if (open.read && !(share & kShareRead)) return false;
  if (open.write && !(share & kShareWrite)) return false;
  return true;
}

// A file created anew on a mounted device: a fresh temporary beside the target (see StagedFile).
uint32_t CreateStaged(const HostPath& where, bool read, uint32_t flags) {
  // The temporary lies in the target's own folder, so the rename in CommitDevice stays within that
  // folder. A target "save.dat" gives ".save.dat.XXXXXX"; mkostemp writes the final letters into
  // pattern itself, so the name is valid only after the call.
  std::string pattern = (where.path.parent_path() / ("." + where.path.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return Fail(ErrorFromErrno(errno, where.path), kInvalidHandleValue);
  auto staged = std::make_shared<StagedFile>();
  staged->temporary = pattern;
  staged->target = where.path;
  struct stat st {};
  ::fstat(fd, &st);
  FileService& s = Service();
  std::unique_lock lock(s.mutex);
  where.mount->staged.push_back(staged);
  auto* file = new File(rex::system::kernel_state(), fd, read, true, (flags & kFlagOverlapped) != 0, staged);
  // The record holds the temporary's inode, not the target's, so opens of the old version do not
  // clash with it. A share of 0 refuses any other open that reads or writes the temporary.
  s.opens.push_back({file, st.st_dev, st.st_ino, read, true, 0});
  lock.unlock();
  const uint32_t handle = CreateHandle(file);
  file->Release();
  return handle;
}

// An open for reading that takes a kept descriptor of its path (see KeptFiles), with the same sharing
// checks as a fresh open.
uint32_t OpenKept(KeptFiles::Entry kept, bool read, uint32_t share, uint32_t flags) {
  FileService& s = Service();
  std::unique_lock lock(s.mutex);
  for (const OpenRecord& open : s.opens) {
    // Write is passed as false because CreateFile takes a kept descriptor only for opens that do
    // not write.
    if (open.device == kept.device && open.inode == kept.inode && !SharingAllows(open, read, false, share)) {
      lock.unlock();
      // A refused open hands the entry back, so the descriptor stays available for the next open
      // of the path.
      s.kept->Put(std::move(kept));
      return Fail(kErrorSharingViolation, kInvalidHandleValue);
    }
  }
  auto* file = new File(rex::system::kernel_state(), kept.fd, read, false, (flags & kFlagOverlapped) != 0);
  // Device and inode are copied into the record here, before the next line moves kept away.
  s.opens.push_back({file, kept.device, kept.inode, read, false, share});
  file->KeepWith(s.kept, std::move(kept));
  lock.unlock();
  const uint32_t handle = CreateHandle(file);
  file->Release();
  return handle;
}

uint32_t CreateFile(uint8_t* base, uint32_t path_address, uint32_t access, uint32_t share, uint32_t disposition,
                    uint32_t flags) {
  std::string guest_path;
  // ReadPath has already set the last error, so only the result is returned.
  if (!ReadPath(base, path_address, &guest_path)) return kInvalidHandleValue;
  // An access with none of these bits leaves both read and write false. Such an open still gets a
  // descriptor, and can still be refused when its share does not allow what an earlier open does.
  const bool read = access & (kGenericRead | kGenericAll);
  const bool write = access & (kGenericWrite | kGenericAll);
  if (disposition < kCreateNew || disposition > kTruncateExisting) return Fail(kErrorInvalidParameter, kInvalidHandleValue);
  // A file is cut through the handle, so the dispositions that cut need write access.
  const bool cut = disposition == kTruncateExisting || disposition == kCreateAlways;
  if (cut && !write) return Fail(kErrorInvalidParameter, kInvalidHandleValue);
  FileService& s = Service();
  // Opens that may write, create or cut a file must take the full path below, so only a plain open
  // of an existing file may use a kept descriptor.
  const bool keepable = !write && disposition == kOpenExisting;
  if (keepable) {
    // The lookup goes by the guest's path and comes before Resolve, so a hit skips both resolving
    // and the host open. This is why changing a root or mounting a device drops the kept files:
    // the same guest path may then mean another file.
    if (std::optional<KeptFiles::Entry> kept = s.kept->Take(guest_path)) return OpenKept(std::move(*kept), read, share, flags);
  }
  const std::optional<HostPath> resolved = Resolve(guest_path);
  if (!resolved) return Fail(kErrorPathNotFound, kInvalidHandleValue);
  // On a mounted device a file made anew is staged, so its old version stays until the commit.
  if (disposition == kCreateAlways && resolved->mount) return CreateStaged(*resolved, read, flags);
  const std::filesystem::path* host = &resolved->path;
  // Files come into being on the user data device only.
  const bool creates = disposition == kOpenAlways || disposition == kCreateNew || disposition == kCreateAlways;
  // The user flag is set for mounted devices as well as for the user data device, so both pass
  // here and only game data is refused.
  if (creates && !resolved->user) return Fail(kErrorAccessDenied, kInvalidHandleValue);

  // Game data read-only may be kept for the next open; its watches come before the open, so a change
  // between the two is seen.
  const std::optional<uint64_t> epoch =
      keepable && !resolved->user ? s.kept->Watch(*resolved->root, *host) : std::nullopt;
  // Not blocking on the open keeps a special file from holding the caller; only regular files pass,
  // and on those the flag has no effect, so it stays.
  const int mode = read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY;
  // Only kCreateNew insists that the file is absent. kOpenAlways and kCreateAlways accept an
  // existing one, and kCreateAlways empties it further down.
  const int create = !creates ? 0 : disposition == kCreateNew ? O_CREAT | O_EXCL : O_CREAT;
  const int fd = ::open(host->c_str(), mode | create | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0644);
  // ErrorFromErrno has no case for EEXIST and would turn it into a general failure.
  if (fd < 0 && errno == EEXIST) return Fail(kErrorFileExists, kInvalidHandleValue);
  if (fd < 0) return Fail(ErrorFromErrno(errno, *host), kInvalidHandleValue);
  struct stat st {};
  // A folder can be opened read-only on the host, so the open alone does not rule it out; this
  // check does.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return Fail(kErrorAccessDenied, kInvalidHandleValue);
  }
  // The lock is held from the sharing check until the new record is added. If it were dropped
  // between them, two conflicting opens could both pass.
  std::unique_lock lock(s.mutex);
  for (const OpenRecord& open : s.opens) {
    // Files are compared by device and inode, so two different paths to one file still count as
    // the same file.
    if (open.device == st.st_dev && open.inode == st.st_ino && !SharingAllows(open, read, write, share)) {
      ::close(fd);
      return Fail(kErrorSharingViolation, kInvalidHandleValue);
    }
  }
  // The cut waits until sharing is settled. Opening with O_TRUNC would empty the file even when
  // the open is then refused.
  if (cut && ::ftruncate(fd, 0) != 0) {
    // The error is saved first because close may change errno.
    const int e = errno;
    ::close(fd);
    return Fail(ErrorFromErrno(e, *host), kInvalidHandleValue);
  }
  auto* file = new File(rex::system::kernel_state(), fd, read, write, (flags & kFlagOverlapped) != 0);
  // There is an epoch only for a plain read-only open of game data on which Watch succeeded; other
  // files are not kept.
  if (epoch) file->KeepWith(s.kept, {guest_path, fd, st.st_dev, st.st_ino, *epoch, int64_t(st.st_size)});
  s.opens.push_back({file, st.st_dev, st.st_ino, read, write, share});
  lock.unlock();
  const uint32_t handle = CreateHandle(file);
  file->Release();
  return handle;
}

uint32_t ReadFile(uint8_t* base, uint32_t handle, uint32_t buffer, uint32_t count, uint32_t count_out,
                  uint32_t request) {
  HandleRef<File> ref(handle);
  File* file = ref.get();
  if (!file) return Fail(kErrorInvalidHandle);
  if (!file->can_read()) return Fail(kErrorAccessDenied);
  if (count_out && !rex::GuestRangeWritablePointer(base, count_out, 4)) return Fail(kErrorNoAccess);
  if (request && !rex::GuestRangeWritablePointer(base, request, overlapped::kSize)) return Fail(kErrorNoAccess);
  // A read of zero bytes does not need a writable buffer, since ReadAt then never touches it.
  uint8_t* host = count ? rex::GuestRangeWritablePointer(base, buffer, count) : rex::HostPtr(base, buffer);
  if (!host) return Fail(kErrorNoAccess);
  // The count starts at 0, and for a queued read it stays so: the real count comes later from the
  // request, through GetOverlappedResult.
  if (count_out) rex::Store32(base, count_out, 0);

  // The high half is widened before the shift, as shifting a 32-bit value by 32 is undefined. High
  // 1 and low 0x10 give offset 0x100000010.
  const uint64_t offset = request ? uint64_t(rex::Load32(base, request + overlapped::kOffsetHigh)) << 32 |
                                        rex::Load32(base, request + overlapped::kOffsetLow)
                                  : 0;
  if (file->overlapped()) {
    if (!request) return Fail(kErrorInvalidParameter);
    XEvent* event = nullptr;
    // A zero handle, or one that names no event, leaves event null and the read goes on without
    // one. The extra reference is needed because event_ref ends with this block while the read may
    // still be queued.
    if (const uint32_t event_handle = rex::Load32(base, request + overlapped::kEvent)) {
      HandleRef<XEvent> event_ref(event_handle);
      if ((event = event_ref.get())) event->Retain();
    }
    file->Retain();
    // Submit takes over the references to file and event. It releases them itself when the read
    // starts at or past the end; otherwise Serve does so after the read. A queued read returns
    // through Fail with kErrorIoPending, so the guest sees "pending" as an error code.
    return Service().Submit({file, event, base, host, request, {buffer, count, offset}});
  }

  // A file opened without overlapped reads reads here and now, at the request's offset or the
  // file pointer, and moves the pointer past what it read.
  uint32_t transferred = 0;
  uint32_t status;
  {
    // Held across the read and the move of the pointer, so two reads through one handle get
    // successive pieces rather than the same one.
    std::lock_guard lock(file->pointer_mutex);
    const uint64_t at = request ? offset : uint64_t(file->pointer);
    status = ReadAt(file->fd(), host, count, at, &transferred);
    // The pointer moves even when the request gave the offset: 100 bytes read at 4000 leave it at
    // 4100. ReadAt uses pread, so the host descriptor's own position plays no part.
    file->pointer = int64_t(at + transferred);
  }
  if (request) {
    HandleRef<XEvent> event_ref(rex::Load32(base, request + overlapped::kEvent));
    Complete(base, request, event_ref.get(), status, transferred);
  }
  if (count_out) rex::Store32(base, count_out, transferred);
  // ReadAt reports the end only when it read nothing. Asking for 8 bytes at offset 6 of a 10-byte
  // file gives 4 and success. With a request, the end is reported as kErrorHandleEof instead.
  if (status == kStatusEndOfFile && !request) return 1;  // a plain read at the end reads nothing
  return status == kStatusSuccess ? 1 : Fail(ErrorFromStatus(status));
}

uint32_t GetOverlappedResult(uint8_t* base, uint32_t handle, uint32_t request, uint32_t count_out, bool wait) {
  HandleRef<File> ref(handle);
  // The handle only has to name a file; the read itself is found by the address of its request.
  if (!ref.get()) return Fail(kErrorInvalidHandle);
  if (!rex::GuestRangeWritablePointer(base, request, overlapped::kSize)) return Fail(kErrorNoAccess);
  if (count_out && !rex::GuestRangeWritablePointer(base, count_out, 4)) return Fail(kErrorNoAccess);
  FileService& s = Service();
  uint32_t status, transferred;
  {
    auto lock = rex::LockSpinning(s.mutex);
    // An address stays in requests until its read is complete. Serve stores the results and erases
    // the address under this same lock, so once it is gone the status and count below are final.
    if (s.requests.contains(request)) {
      if (!wait) return Fail(kErrorIoIncomplete);
      lock.unlock();
      // The lock is dropped so this thread can serve the read itself if it is still queued. If the
      // I/O thread already has it, a short spin may save a sleep.
      if (!s.ServeQueued([&](const Job& j) { return j.request == request; }) &&
          s.serving_request.load(std::memory_order_acquire) == request) {
        rex::SpinUntil(kWaiterSpin, [&] { return s.serving_request.load(std::memory_order_acquire) != request; });
      }
      lock.lock();
      // The spin has a limit and may end too early, so this wait is what decides that the read is
      // done.
      s.WaitForReads(lock, [&] { return !s.requests.contains(request); });
    }
    status = rex::Load32(base, request + overlapped::kStatus);
    transferred = rex::Load32(base, request + overlapped::kTransferred);
  }
  if (count_out) rex::Store32(base, count_out, transferred);
  return status == kStatusSuccess ? 1 : Fail(ErrorFromStatus(status));
}

uint32_t SetPosition(uint8_t* base, uint32_t handle, int64_t distance, uint32_t position_out, uint32_t method) {
  HandleRef<File> ref(handle);
  File* file = ref.get();
  if (!file) return Fail(kErrorInvalidHandle);
  if (method > kSeekEnd) return Fail(kErrorInvalidParameter);
  if (position_out && !rex::GuestRangeWritablePointer(base, position_out, 8)) return Fail(kErrorNoAccess);
  // The same mutex as in ReadFile, so a seek cannot fall between a read and its move of the
  // pointer.
  std::lock_guard lock(file->pointer_mutex);
  int64_t origin = 0;
  if (method == kSeekCurrent) origin = file->pointer;
  if (method == kSeekEnd) {
    struct stat st {};
    if (::fstat(file->fd(), &st) != 0) return Fail(kErrorGenFailure);
    origin = st.st_size;
  }
  int64_t target = 0;
  // The pointer changes only after both checks. From 100, a distance of -150 gives -50 and fails,
  // leaving 100. A target past the end is accepted, and a plain read there then returns no bytes.
  if (__builtin_add_overflow(origin, distance, &target)) return Fail(kErrorInvalidParameter);
  if (target < 0) return Fail(kErrorNegativeSeek);
  file->pointer = target;
  if (position_out) rex::Store64(base, position_out, uint64_t(target));
  return 1;
}

uint32_t GetInfoByHandle(uint8_t* base, uint32_t handle, uint32_t record) {
  HandleRef<File> ref(handle);
  if (!ref.get()) return Fail(kErrorInvalidHandle);
  if (!rex::GuestRangeWritablePointer(base, record, handle_info::kSize)) return Fail(kErrorNoAccess);
  struct stat st {};
  if (::fstat(ref.get()->fd(), &st) != 0) return Fail(kErrorGenFailure);
  namespace hi = handle_info;
  rex::Store32(base, record + hi::kAttributes, AttributesOf(st));
  StoreTimes(base, record + hi::kCreationTime, record + hi::kLastAccessTime, record + hi::kLastWriteTime, st);
  rex::Store32(base, record + hi::kVolumeSerial, uint32_t(st.st_dev));
  // Sizes are split into two 32-bit halves: 0x100000005 is stored as high 1 and low 5.
  rex::Store32(base, record + hi::kSizeHigh, uint32_t(uint64_t(st.st_size) >> 32));
  rex::Store32(base, record + hi::kSizeLow, uint32_t(st.st_size));
  rex::Store32(base, record + hi::kLinks, uint32_t(st.st_nlink));
  rex::Store32(base, record + hi::kIndexHigh, uint32_t(uint64_t(st.st_ino) >> 32));
  rex::Store32(base, record + hi::kIndexLow, uint32_t(st.st_ino));
  return 1;
}

// Answers for one path: patterns are not searched.
uint32_t FindFirst(uint8_t* base, uint32_t path_address, uint32_t record) {
  std::string guest_path;
  if (!ReadPath(base, path_address, &guest_path)) return kInvalidHandleValue;
  if (guest_path.find_first_of("*?") != std::string::npos) return Fail(kErrorInvalidName, kInvalidHandleValue);
  if (!rex::GuestRangeWritablePointer(base, record, find_data::kSize)) return Fail(kErrorNoAccess, kInvalidHandleValue);
  const std::optional<HostPath> resolved = Resolve(guest_path);
  if (!resolved) return Fail(kErrorPathNotFound, kInvalidHandleValue);
  const std::filesystem::path* host = &resolved->path;
  struct stat st {};
  // The path is looked up without opening it, so folders are found too and no sharing check
  // applies.
  if (::stat(host->c_str(), &st) != 0) return Fail(ErrorFromErrno(errno, *host), kInvalidHandleValue);
  namespace fd = find_data;
  // Clearing the whole record first leaves fields not set below at zero, along with the bytes
  // after the name.
  rex::FillGuest(base, record, 0, fd::kSize);
  rex::Store32(base, record + fd::kAttributes, AttributesOf(st));
  StoreTimes(base, record + fd::kCreationTime, record + fd::kLastAccessTime, record + fd::kLastWriteTime, st);
  rex::Store32(base, record + fd::kSizeHigh, uint32_t(uint64_t(st.st_size) >> 32));
  rex::Store32(base, record + fd::kSizeLow, uint32_t(st.st_size));
  // Cut to one byte less than the field, so a long name still ends in a zero.
  const std::string name = host->filename().string().substr(0, fd::kFileNameSize - 1);
  rex::StoreString(base, record + fd::kFileName, name);
  auto* find = new FindHandle(rex::system::kernel_state());
  const uint32_t handle = CreateHandle(find);
  find->Release();
  return handle;
}

uint32_t WorkerStart(uint8_t* base, uint32_t config) {
  if (!rex::GuestRangePointer(base, config, worker_config::kSize)) return Fail(kErrorNoAccess);
  if (rex::Load32(base, config + worker_config::kRecordSize) != worker_config::kSize) {
    return Fail(kErrorInvalidParameter);
  }
  FileService& s = Service();
  std::unique_lock lock(s.mutex);
  // A stop in progress must finish first. Until then running is still true, so the start would be
  // skipped and the guest left without a thread once the stop ends.
  s.changed.wait(lock, [&] { return !s.stopping; });
  // Starting again while the thread runs changes nothing and still succeeds.
  if (!s.running) s.StartWorkerLocked();
  return 1;
}

// ---- guest entry points ----

void GuestFileCreate(PPCContext& ctx, uint8_t* base) {
  // The argument in r6 is not used; the disposition comes from r7 and the flags from r8.
  ctx.r3 = CreateFile(base, uint32_t(ctx.r3), uint32_t(ctx.r4), uint32_t(ctx.r5), uint32_t(ctx.r7), uint32_t(ctx.r8));
}
void GuestFileRead(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = ReadFile(base, uint32_t(ctx.r3), uint32_t(ctx.r4), uint32_t(ctx.r5), uint32_t(ctx.r6), uint32_t(ctx.r7));
}
void GuestOverlappedGetResult(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = GetOverlappedResult(base, uint32_t(ctx.r3), uint32_t(ctx.r4), uint32_t(ctx.r5), uint32_t(ctx.r6) != 0);
}
void GuestFileSetPosition(PPCContext& ctx, uint8_t* base) {
  // The distance is the whole 64-bit register, signed, so it takes one register and the next
  // argument follows in r5.
  ctx.r3 = SetPosition(base, uint32_t(ctx.r3), int64_t(ctx.r4), uint32_t(ctx.r5), uint32_t(ctx.r6));
}
void GuestFileGetInfoByHandle(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = GetInfoByHandle(base, uint32_t(ctx.r3), uint32_t(ctx.r4));
}
void GuestFileFindFirst(PPCContext& ctx, uint8_t* base) { ctx.r3 = FindFirst(base, uint32_t(ctx.r3), uint32_t(ctx.r4)); }
// The value belongs to the calling thread, and a successful call does not clear it, so it means
// something only right after a failure.
void GuestThreadLastError(PPCContext& ctx, uint8_t*) { ctx.r3 = ThreadLastError(); }
void GuestFileCacheSetSize(PPCContext& ctx, uint8_t*) {
  // Held in 64 bits so that rounding up cannot overflow for sizes near 4 GiB.
  const uint64_t bytes = uint32_t(ctx.r3);
  FileService& s = Service();
  std::lock_guard lock(s.mutex);
  // Rounds up to whole elements: 0 bytes give 0, and one byte more than an element gives 2.
  s.cache_elements = uint32_t((bytes + kCacheElementSize - 1) / kCacheElementSize);
  ctx.r3 = 1;
}
void GuestPlatformWorkerStart(PPCContext& ctx, uint8_t* base) { ctx.r3 = WorkerStart(base, uint32_t(ctx.r3)); }
void GuestFileCreateWriteThrough(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = CreateFile(base, uint32_t(ctx.r3), uint32_t(ctx.r4), uint32_t(ctx.r5), uint32_t(ctx.r7),
                      uint32_t(ctx.r8) | kFlagWriteThrough);
}
// Returns once the reads already queued are served and the thread has ended. With no thread
// running it returns at once, and during another stop it waits for that one.
void GuestPlatformWorkerStop(PPCContext&, uint8_t*) { Service().StopWorker(); }

}  // namespace
}  // namespace guest::files

using namespace guest;
REX_GUEST_STANDIN(kFileCreate, files::GuestFileCreate)
REX_GUEST_STANDIN(kFileRead, files::GuestFileRead)
REX_GUEST_STANDIN(kOverlappedGetResult, files::GuestOverlappedGetResult)
REX_GUEST_STANDIN(kFileSetPosition, files::GuestFileSetPosition)
REX_GUEST_STANDIN(kFileGetInfoByHandle, files::GuestFileGetInfoByHandle)
REX_GUEST_STANDIN(kFileFindFirst, files::GuestFileFindFirst)
REX_GUEST_STANDIN(kThreadLastError, files::GuestThreadLastError)
REX_GUEST_STANDIN(kFileCacheSetSize, files::GuestFileCacheSetSize)
REX_GUEST_STANDIN(kPlatformWorkerStart, files::GuestPlatformWorkerStart)
REX_GUEST_STANDIN(kPlatformWorkerStop, files::GuestPlatformWorkerStop)
REX_GUEST_STANDIN(kFileCreateWriteThrough, files::GuestFileCreateWriteThrough)
