// The file service: errors and statuses, the I/O thread that serves overlapped reads, paths and
// records, and the service's settings and devices (see guest/files.h).
#include "file_service_internal.h"
#include "files_internal.h"

#include <sys/prctl.h>

namespace guest::files {
namespace {

thread_local uint32_t t_last_error = 0;

}  // namespace

uint32_t Fail(uint32_t error, uint32_t result) {
  t_last_error = error;
  return result;
}

// ---- errors and statuses ----

uint32_t ErrorFromErrno(int e, const std::filesystem::path& path) {
  switch (e) {
    case ENOENT: {
      std::error_code ec;
      return std::filesystem::is_directory(path.parent_path(), ec) ? kErrorFileNotFound : kErrorPathNotFound;
    }
    case ENOTDIR: return kErrorPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return kErrorAccessDenied;
    case ENAMETOOLONG: return kErrorFilenameTooLong;
    case ENOSPC: return kErrorDiskFull;
    default: return kErrorGenFailure;
  }
}

uint32_t StatusFromErrno(int e) {
  switch (e) {
    case ENOSPC: return kStatusDiskFull;
    case EFAULT: return kStatusAccessViolation;
    case EIO: return kStatusDeviceDataError;
    default: return kStatusUnsuccessful;
  }
}

uint32_t StatusFromError(uint32_t error) {
  switch (error) {
    case kErrorHandleEof: return kStatusEndOfFile;
    case kErrorNoAccess: return kStatusAccessViolation;
    case kErrorCrc: return kStatusDeviceDataError;
    default: return kStatusUnsuccessful;
  }
}

uint32_t ErrorFromStatus(uint32_t status) {
  switch (status) {
    case kStatusEndOfFile: return kErrorHandleEof;
    case kStatusAccessViolation: return kErrorNoAccess;
    case kStatusDeviceDataError: return kErrorCrc;
    case kStatusDiskFull: return kErrorDiskFull;
    case kStatusPending: return kErrorIoIncomplete;  // a request no read was started on
    default: return kErrorGenFailure;
  }
}

uint32_t ReadAt(int fd, uint8_t* buffer, uint32_t count, uint64_t offset, uint32_t* transferred) {
  uint32_t done = 0;
  while (done < count) {
    const ssize_t n = ::pread(fd, buffer + done, count - done, off_t(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      *transferred = done;
      return StatusFromErrno(errno);
    }
    if (n == 0) break;
    done += uint32_t(n);
  }
  *transferred = done;
  return done == 0 && count > 0 ? kStatusEndOfFile : kStatusSuccess;
}

// Completes a request: its count, then its status, then its event.
void Complete(uint8_t* base, uint32_t request, XEvent* event, uint32_t status, uint32_t transferred) {
  if (rex::GuestRangeWritablePointer(base, request, overlapped::kSize)) {
    rex::Store32(base, request + overlapped::kTransferred, transferred);
    rex::Store32(base, request + overlapped::kStatus, status);
  }
  if (event) event->Set();
}

uint32_t FileService::Submit(Job job) {
  auto lock = rex::LockSpinning(mutex);
  // A request still in flight is finished before it is started again.
  WaitForReads(lock, [&] { return !stopping && !requests.contains(job.request); });
  // A read that starts at or past the end of the file is answered at once, as the platform does.
  struct stat st {};
  if (job.read.count > 0 && ::fstat(job.file->fd(), &st) == 0 && job.read.offset >= uint64_t(st.st_size)) {
    Complete(job.base, job.request, job.event, kStatusEndOfFile, 0);
    lock.unlock();
    job.file->Release();
    if (job.event) job.event->Release();
    return Fail(kErrorHandleEof);
  }
  rex::Store32(job.base, job.request + overlapped::kStatus, kStatusPending);
  rex::Store32(job.base, job.request + overlapped::kTransferred, 0);
  if (job.event) job.event->Reset();
  requests.insert(job.request);
  ++job.file->in_flight;
  job.queued_at = std::chrono::steady_clock::now();
  job.submitter = ThisSubmitter();
  last_submit = job.queued_at;
  const bool waits = job.submitter->waits.load(std::memory_order_relaxed);
  queue.push_back(std::move(job));
  QueueChangedLocked();
  if (!running) StartWorkerLocked();
  const bool wake = std::exchange(worker_asleep, false) || (worker_ready && !waits);
  lock.unlock();
  if (wake) work.notify_one();
  return Fail(kErrorIoPending);
}

void FileService::Serve(Job job, const std::function<uint32_t(const ReadJob&)>& before_read) {
  uint32_t transferred = 0;
  const uint32_t injected = before_read ? before_read(job.read) : 0;
  const uint32_t status = injected ? StatusFromError(injected)
                                   : ReadAt(job.file->fd(), job.buffer, job.read.count, job.read.offset, &transferred);
  {
    const auto lock = rex::LockSpinning(mutex);
    Complete(job.base, job.request, job.event, status, transferred);
    requests.erase(job.request);
    --job.file->in_flight;
    changed.notify_all();
  }
  job.file->Release();
  if (job.event) job.event->Release();
}

void FileService::WorkerLoop() {
  // Its timed sleeps end when they are due, not up to the default 50 us later.
  ::prctl(PR_SET_TIMERSLACK, 1000UL);
  for (;;) {
    Job job;
    std::function<uint32_t(const ReadJob&)> before_read;
    {
      auto lock = rex::LockSpinning(mutex);
      if (queue.empty()) {
        if (stopping) return;  // every read is served
        if (const auto until = last_submit + kStayReady; std::chrono::steady_clock::now() < until) {
          worker_ready = true;
          work.wait_until(lock, until);
          worker_ready = false;
        } else {
          // A submit or the stop wakes it (a submit once per sleep); the thread waiting for the
          // read that woke it may then have taken that read already.
          worker_asleep = true;
          work.wait(lock, [&] { return !worker_asleep; });
        }
        continue;
      }
      // A fresh read is its submitter's for a moment, longer when the submitter is known to wait
      // for its reads; a stop takes it at once.
      const Job& front = queue.front();
      const auto due = front.queued_at + (front.submitter->waits.load(std::memory_order_relaxed) ? kLeftToKnownWaiter : kLeftToWaiter);
      if (!stopping && std::chrono::steady_clock::now() < due) {
        work.wait_until(lock, due);
        continue;
      }
      job = std::move(queue.front());
      queue.pop_front();
      job.submitter->waits.store(false, std::memory_order_relaxed);
      // Published before the queue's size, so a waiter that no longer finds its read queued sees
      // who is reading it.
      serving_event.store(job.event, std::memory_order_relaxed);
      serving_request.store(job.request, std::memory_order_relaxed);
      QueueChangedLocked();
      before_read = hooks.before_read;
    }
    Serve(job, before_read);
    serving_request.store(0, std::memory_order_release);
    serving_event.store(nullptr, std::memory_order_release);
  }
}

void FileService::StopWorker() {
  std::unique_lock lock(mutex);
  if (stopping) {
    changed.wait(lock, [&] { return !stopping; });
    return;
  }
  if (!running) return;
  stopping = true;
  worker_asleep = false;
  changed.notify_all();
  work.notify_all();
  const bool busy = !requests.empty();
  auto hook = hooks.waiting_for_reads;
  lock.unlock();
  if (busy && hook) hook();
  worker.join();
  lock.lock();
  changed.wait(lock, [&] { return helpers == 0; });
  running = false;
  stopping = false;
  changed.notify_all();
}

// ---- paths ----

// The guest's path up to its terminator; false (with the last error set) when it cannot be read or
// is too long.
bool ReadPath(uint8_t* base, uint32_t address, std::string* out) {
  out->clear();
  // A page at a time: its access is asked once and its bytes searched for the terminator.
  for (uint32_t length = 0; length < kMaxPath;) {
    const uint32_t at = address + length;
    const uint32_t n = std::min(0x1000 - (at & 0xFFF), kMaxPath - length);
    const char* bytes = reinterpret_cast<const char*>(rex::GuestRangePointer(base, at, n));
    if (!bytes) {
      Fail(kErrorNoAccess);
      return false;
    }
    if (const void* end = std::memchr(bytes, 0, n)) {
      out->append(bytes, size_t(static_cast<const char*>(end) - bytes));
      return true;
    }
    out->append(bytes, n);
    length += n;
  }
  Fail(kErrorFilenameTooLong);
  return false;
}

std::string LowerCase(std::string text) {
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Under the service's lock throughout: the folders are read where they are, not copied out.
std::optional<HostPath> Resolve(const std::string& guest_path) {
  FileService& s = Service();
  std::lock_guard lock(s.mutex);
  const size_t colon = guest_path.find(':');
  if (colon != std::string::npos) {
    const std::string device = LowerCase(guest_path.substr(0, colon));
    if (auto it = s.mounts.find(device); it != s.mounts.end()) {
      auto p = rex::filesystem::ResolveGuestPathOn(it->second->folder, {device}, guest_path);
      if (!p) return std::nullopt;
      return HostPath{std::move(*p), true, it->second, std::shared_ptr<const std::filesystem::path>(it->second, &it->second->folder)};
    }
  }
  if (!s.root->empty()) {
    if (auto p = rex::filesystem::ResolveGuestPath(*s.root, guest_path)) return HostPath{std::move(*p), false, nullptr, s.root};
  }
  if (!s.user_root->empty()) {
    if (auto p = rex::filesystem::ResolveGuestPathOn(*s.user_root, {kUserDevice}, guest_path)) {
      return HostPath{std::move(*p), true, nullptr, s.user_root};
    }
  }
  return std::nullopt;
}

// ---- records ----

void StoreFileTime(uint8_t* base, uint32_t at, const timespec& t) {
  constexpr int64_t kSecondsFrom1601To1970 = 11644473600;
  const uint64_t ticks = uint64_t(int64_t(t.tv_sec) + kSecondsFrom1601To1970) * 10'000'000u + uint64_t(t.tv_nsec) / 100;
  rex::Store32(base, at, uint32_t(ticks));
  rex::Store32(base, at + 4, uint32_t(ticks >> 32));
}

uint32_t AttributesOf(const struct stat& st) {
  if (S_ISDIR(st.st_mode)) return kAttributeDirectory;
  return (st.st_mode & S_IWUSR) ? kAttributeNormal : kAttributeReadOnly;
}

// The host has no creation time in its file status: the time of the last status change stands in.
void StoreTimes(uint8_t* base, uint32_t creation, uint32_t access, uint32_t write, const struct stat& st) {
  StoreFileTime(base, creation, st.st_ctim);
  StoreFileTime(base, access, st.st_atim);
  StoreFileTime(base, write, st.st_mtim);
}

void SetGameDataRoot(const std::filesystem::path& root) {
  FileService& s = Service();
  s.kept->Drop();
  std::lock_guard lock(s.mutex);
  s.root = std::make_shared<const std::filesystem::path>(root);
}

uint32_t CacheElementCount() {
  FileService& s = Service();
  std::lock_guard lock(s.mutex);
  return s.cache_elements;
}

void SetUserDataRoot(const std::filesystem::path& root) {
  FileService& s = Service();
  s.kept->Drop();
  std::lock_guard lock(s.mutex);
  s.user_root = std::make_shared<const std::filesystem::path>(root);
}

std::filesystem::path UserDataRoot() {
  FileService& s = Service();
  std::lock_guard lock(s.mutex);
  return *s.user_root;
}

bool MountDevice(const std::string& name, const std::filesystem::path& folder) {
  FileService& s = Service();
  s.kept->Drop();  // a mount may take the name of a device whose paths are kept
  std::lock_guard lock(s.mutex);
  auto mount = std::make_shared<Mount>();
  mount->folder = folder;
  return s.mounts.emplace(LowerCase(name), std::move(mount)).second;
}

void SetThreadLastError(uint32_t error) { t_last_error = error; }
uint32_t ThreadLastError() { return t_last_error; }

namespace {
int RenameFile(const std::filesystem::path& from, const std::filesystem::path& to) {
  FileService& s = Service();
  std::function<int(const std::filesystem::path&, const std::filesystem::path&)> hook;
  {
    std::lock_guard lock(s.mutex);
    hook = s.hooks.rename;
  }
  if (hook) return hook(from, to);
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

void SyncFolder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}
}  // namespace

uint32_t CommitDevice(const std::string& name) {
  FileService& s = Service();
  std::shared_ptr<Mount> mount;
  {
    std::lock_guard lock(s.mutex);
    auto it = s.mounts.find(LowerCase(name));
    if (it == s.mounts.end()) return kErrorPathNotFound;
    mount = it->second;
    s.mounts.erase(it);
  }
  uint32_t result = 0;
  for (const std::shared_ptr<StagedFile>& staged : mount->staged) {
    bool take;
    {
      std::lock_guard lock(s.mutex);
      take = staged->closed && staged->written && !staged->failed;
    }
    int e = take ? RenameFile(staged->temporary, staged->target) : 0;
    if (!take || e != 0) ::unlink(staged->temporary.c_str());
    if (e != 0 && result == 0) result = ErrorFromErrno(e, staged->target);
  }
  SyncFolder(mount->folder);
  return result;
}

uint32_t ReplaceFile(const std::filesystem::path& target, const void* bytes, size_t size) {
  std::string pattern = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return ErrorFromErrno(errno, target);
  const auto* p = static_cast<const uint8_t*>(bytes);
  size_t done = 0;
  int e = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, p + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      e = errno;
      break;
    }
    done += size_t(n);
  }
  if (e == 0 && ::fsync(fd) != 0) e = errno;
  ::close(fd);
  if (e == 0) e = RenameFile(pattern, target);
  if (e != 0) {
    ::unlink(pattern.c_str());
    return e == ENOSPC ? kErrorDiskFull : ErrorFromErrno(e, target);
  }
  SyncFolder(target.parent_path());
  return 0;
}

size_t KeptFileCount() { return Service().kept->KeptCount(); }

void UseChangeRing(bool use) {
  ChangeRing::Disabled().store(!use);
  Service().kept->Drop();
}

bool ChangeRingActive() { return Service().kept->RingActive(); }

bool WorkerRunning() {
  FileService& s = Service();
  std::lock_guard lock(s.mutex);
  return s.running;
}

bool WorkerAsleep() {
  FileService& s = Service();
  std::lock_guard lock(s.mutex);
  return s.running && s.worker_asleep;
}

bool ServeQueuedRead(const XObject* event) {
  if (event == nullptr) return false;
  FileService& s = Service();
  if (s.ServeQueued([&](const Job& j) { return j.event == event; })) return true;
  // The I/O thread is reading for this event: a small read ends before a sleep would.
  if (s.serving_event.load(std::memory_order_acquire) == event) {
    rex::SpinUntil(kWaiterSpin, [&] { return s.serving_event.load(std::memory_order_acquire) != event; });
  }
  return false;
}

void SetIoHooks(IoHooks hooks) {
  FileService& s = Service();
  std::lock_guard lock(s.mutex);
  s.hooks = std::move(hooks);
}

}  // namespace guest::files
