// The Win32-style file calls over the game data folder, and the platform's I/O thread that serves
// overlapped reads (see guest/files.h).
#include "guest/files.h"
#include "files_internal.h"

#include <fcntl.h>
#include <linux/io_uring.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/inotify.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

#include "guest/imports.h"
#include "guest/kernel.h"
#include "rex/filesystem.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"
#include "rex/spin.h"
#include "rex/guest_range.h"
#include "rex/kernel.h"

namespace guest::files {
namespace {

using rex::system::KernelState;
using rex::system::XEvent;
using rex::system::XObject;

thread_local uint32_t t_last_error = 0;

// Sets the calling thread's last error; the result is the call's failure value.
uint32_t Fail(uint32_t error, uint32_t result = 0) {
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

// ---- files ----

class File;

// A file created anew on a mounted device: its bytes go to a temporary beside the target, which
// takes the target's place only when the device is committed and every write to it succeeded.
struct StagedFile {
  std::filesystem::path temporary, target;
  bool written = false;  // a write reached it
  bool failed = false;   // a write failed or fell short, or the sync at its close failed
  bool closed = false;   // its handle closed (synced)
};

// A device mounted onto a folder (a platform content), with the files staged on it.
struct Mount {
  std::filesystem::path folder;
  std::vector<std::shared_ptr<StagedFile>> staged;
};

// Whether a thread that queues reads waits for them itself (and so does them itself): learnt from
// its last read that was done, by itself or by a thread waiting on its event (yes) or by the I/O
// thread (no). Shared with that thread's reads, which may outlive it.
struct Submitter {
  std::atomic<bool> waits{false};
};
std::shared_ptr<Submitter> ThisSubmitter() {
  thread_local const std::shared_ptr<Submitter> submitter = std::make_shared<Submitter>();
  return submitter;
}

// A read the I/O thread serves; it holds a reference on the file and on the event.
struct Job {
  File* file;
  XEvent* event;
  uint8_t* base;
  uint8_t* buffer;  // host pointer of the checked guest range
  uint32_t request;
  ReadJob read;
  std::chrono::steady_clock::time_point queued_at{};
  std::shared_ptr<Submitter> submitter{};
};

// One open of a file, for the sharing checks.
struct OpenRecord {
  const File* file;
  dev_t device;
  ino_t inode;
  bool read, write;
  uint32_t share;
};

// How long a thread about to block on a read the I/O thread is serving watches for its end first (a
// read of a few hundred KiB from the page cache ends sooner than a sleep and a wake take).
constexpr auto kWaiterSpin = std::chrono::microseconds(200);
// How long a queued read is left to its submitter before the I/O thread takes it. A thread that
// waits for its read as soon as it has queued it (most do) then does the read itself, on its own
// core and with nothing handed over; the I/O thread takes the reads nobody waits for. A waiter
// comes within a microsecond or two; a read that sat this long is nobody's to wait for.
constexpr auto kLeftToWaiter = std::chrono::microseconds(5);
// A thread known to wait for its reads may be slowed on its way to the wait (by the very wake of
// the I/O thread, on a busy machine): its read is left to it longer. Should it not come, the read
// is taken then and the thread counts as one that does not wait.
constexpr auto kLeftToKnownWaiter = std::chrono::microseconds(200);
// Reads come in runs. For a while after a read was queued the I/O thread stays ready for the next
// one in a timed sleep; a read queued meanwhile by a thread that waits for its reads does not wake
// it (waking it costs the submitter a system call, and the woken thread often takes the very
// processor the submitter reads on), other reads do. A read whose submitter stopped waiting is
// taken when that sleep ends, and the next one wakes the thread. After a quiet while the thread
// sleeps until any submit wakes it. It sleeps rather than looks for work without pause: a thread
// that spins slows the one reading on a neighbouring processor.
constexpr auto kStayReady = std::chrono::milliseconds(2);

// Descriptors of game data files kept for the next open of the same path. Game data opened for
// reading is opened again and again (a bank per load); when such a handle closes its descriptor is
// kept, and an open of the same guest path takes it while nothing on the way to the file changed: no
// path resolution and no open, status or close call. What could make the path name another file is
// watched (inotify): the file itself (attributes, removal, move) and each folder from the game data
// folder down to the file's own (names made, removed or moved, attributes, removal, move). Any
// change at all drops every kept descriptor, and a descriptor taken before a change is closed for
// real when its handle closes. Writes to the file count as changes too, so the size it had at its
// open holds while nothing changed: with a change ring (below) neither the reuse nor the size costs a
// system call. Bounded: kLimit descriptors (the oldest is closed), kWatchLimit watched paths (past
// them everything is dropped).
//
// The change ring: an io_uring whose one poll waits on the inotify queue. The kernel raises
// the ring's task-run flag in shared memory in the very call that queues an event (whichever thread
// or process makes the change, and whether or not the thread that armed the poll still runs). The
// ring defers its task work to the thread that made it, which never asks for it after arming the
// poll, so the flag stays raised; with task work run cooperatively instead, the kernel would clear
// the flag before it commits the completion, and a look between the two would miss the change. So
// two words read from memory (the flag, and the completion tail for a poll that completed as it
// was armed) tell whether anything changed since the poll was armed. The poll fires once: the
// first change is all it tells, so nothing piles up in the ring however many follow before the
// next look. Hosts without rings (old kernels, rings forbidden, no deferred task work) look at the
// queue through an epoll set instead, one system call a look, and ask every size of the file.
//
// A change that only wrote to watched files or changed their attributes leaves every watched path
// naming what it named, so the queue, its watches and the ring are kept: the queue is read empty,
// and the ring (from the thread that made it, the only one it takes calls from) runs its task
// work, takes the poll's completion and arms a new poll. An event queued after the queue was read
// empty is then seen: either the poll still armed or the new one is woken by it (the flag), or the
// new poll finds it queued as it is armed (the tail). All of it happens under the cache's lock, as
// every look does. Any other change, or a ring that refuses the calls, closes the queue, and the
// next watched open sets everything up again.
class ChangeRing {
 public:
  // Armed on the inotify queue, or null when the host gives no ring.
  static std::unique_ptr<ChangeRing> Open(int inotify) {
#if defined(IORING_SETUP_DEFER_TASKRUN) && defined(IORING_SQ_TASKRUN)
    if (Disabled().load(std::memory_order_relaxed)) return nullptr;
    io_uring_params params{};
    params.flags = IORING_SETUP_SINGLE_ISSUER | IORING_SETUP_DEFER_TASKRUN | IORING_SETUP_TASKRUN_FLAG;
    const int fd = int(::syscall(__NR_io_uring_setup, 2, &params));
    if (fd < 0) return nullptr;
    std::unique_ptr<ChangeRing> ring(new ChangeRing(fd, params, inotify));
    if (!ring->Map() || !ring->ArmPoll()) return nullptr;
    return ring;
#else
    (void)inotify;
    return nullptr;
#endif
  }
  ~ChangeRing() {
    for (const Mapping& m : maps_) {
      if (m.at != MAP_FAILED) ::munmap(m.at, m.size);
    }
    ::close(fd_);  // cancels the poll
  }
  bool Changed() const {
#if defined(IORING_SQ_TASKRUN)
    // The flag once raised stays raised until Rearm runs the task work; a poll that found an event
    // already queued as it was armed completed at once, in the tail.
    return (flags_->load(std::memory_order_acquire) & IORING_SQ_TASKRUN) != 0 ||
           completions_->load(std::memory_order_acquire) != seen_;
#else
    return true;
#endif
  }
  // After the inotify queue was read empty: runs the deferred task work, takes the completions it
  // posted and arms a new poll when none is left armed. False when the ring refuses (it takes calls
  // only from the thread that made it) or answers what no poll of ours would.
  bool Rearm() {
#if defined(IORING_SETUP_DEFER_TASKRUN) && defined(IORING_SQ_TASKRUN)
    if (::syscall(__NR_io_uring_enter, fd_, 0, 0, IORING_ENTER_GETEVENTS, nullptr, 0) < 0) return false;
    const uint32_t tail = completions_->load(std::memory_order_acquire);
    const uint32_t done = tail - seen_;
    if (done > armed_) return false;
    armed_ -= done;
    seen_ = tail;
    head_->store(tail, std::memory_order_release);
    return armed_ > 0 || ArmPoll();
#else
    return false;
#endif
  }
  // Tests run the epoll look by turning rings off.
  static std::atomic<bool>& Disabled() {
    static std::atomic<bool> disabled{false};
    return disabled;
  }

 private:
  struct Mapping {
    void* at = MAP_FAILED;
    size_t size = 0;
  };
  ChangeRing(int fd, const io_uring_params& params, int inotify) : fd_(fd), inotify_(inotify), params_(params) {}
#if defined(IORING_SETUP_DEFER_TASKRUN) && defined(IORING_SQ_TASKRUN)
  bool Map() {
    const io_uring_params& p = params_;
    size_t sq_size = p.sq_off.array + p.sq_entries * sizeof(uint32_t);
    size_t cq_size = p.cq_off.cqes + p.cq_entries * sizeof(io_uring_cqe);
    const bool single = (p.features & IORING_FEAT_SINGLE_MMAP) != 0;
    if (single) sq_size = cq_size = std::max(sq_size, cq_size);
    auto map = [&](size_t size, off_t offset) {
      Mapping m{::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fd_, offset), size};
      maps_.push_back(m);
      return static_cast<uint8_t*>(m.at);
    };
    sq_ = map(sq_size, IORING_OFF_SQ_RING);
    cq_ = single ? sq_ : map(cq_size, IORING_OFF_CQ_RING);
    sqes_ = map(p.sq_entries * sizeof(io_uring_sqe), IORING_OFF_SQES);
    for (const Mapping& m : maps_) {
      if (m.at == MAP_FAILED) return false;
    }
    flags_ = reinterpret_cast<const std::atomic<uint32_t>*>(sq_ + p.sq_off.flags);
    completions_ = reinterpret_cast<const std::atomic<uint32_t>*>(cq_ + p.cq_off.tail);
    head_ = reinterpret_cast<std::atomic<uint32_t>*>(cq_ + p.cq_off.head);
    seen_ = completions_->load(std::memory_order_acquire);
    return true;
  }
  bool ArmPoll() {
    const io_uring_params& p = params_;
    auto* tail = reinterpret_cast<std::atomic<uint32_t>*>(sq_ + p.sq_off.tail);
    const uint32_t at = tail->load(std::memory_order_relaxed);
    const uint32_t slot = at & *reinterpret_cast<const uint32_t*>(sq_ + p.sq_off.ring_mask);
    auto* sqe = reinterpret_cast<io_uring_sqe*>(sqes_) + slot;
    std::memset(sqe, 0, sizeof *sqe);
    sqe->opcode = IORING_OP_POLL_ADD;
    sqe->fd = inotify_;
    sqe->poll32_events = POLLIN;
    reinterpret_cast<uint32_t*>(sq_ + p.sq_off.array)[slot] = slot;
    tail->store(at + 1, std::memory_order_release);
    // The poll is armed by the time the submission returns.
    if (::syscall(__NR_io_uring_enter, fd_, 1, 0, 0, nullptr, 0) != 1) return false;
    ++armed_;
    return true;
  }
#endif

  int fd_;
  int inotify_;
  io_uring_params params_;
  std::vector<Mapping> maps_;
  uint8_t* sq_ = nullptr;
  uint8_t* cq_ = nullptr;
  uint8_t* sqes_ = nullptr;
  const std::atomic<uint32_t>* flags_ = nullptr;
  const std::atomic<uint32_t>* completions_ = nullptr;
  std::atomic<uint32_t>* head_ = nullptr;
  uint32_t seen_ = 0;   // the completions taken (the tail at the last look that took them)
  uint32_t armed_ = 0;  // polls submitted and not completed
};

class KeptFiles {
 public:
  struct Entry {
    std::string guest_path;
    int fd = -1;
    dev_t device = 0;
    ino_t inode = 0;
    uint64_t epoch = 0;  // the changes seen before the file was opened
    int64_t size = -1;   // the file's size at its open
  };
  static constexpr size_t kLimit = 16, kWatchLimit = 256;

  ~KeptFiles() { Close(); }

  // A kept descriptor of the path, taken out of the cache; nullopt when there is none that holds.
  std::optional<Entry> Take(const std::string& guest_path) {
    std::lock_guard lock(mutex_);
    if (kept_.empty()) return std::nullopt;
    DrainLocked();
    for (auto it = kept_.rbegin(); it != kept_.rend(); ++it) {
      if (it->guest_path == guest_path) {
        Entry entry = std::move(*it);
        kept_.erase(std::next(it).base());
        return entry;
      }
    }
    return std::nullopt;
  }

  // Before a fresh open of a file that may be kept: watches the folders from `root` down to the
  // file's and the file. The epoch to keep the descriptor with, or nullopt when the file is not
  // kept (it lies outside the root, the watches failed, or the cache is closed).
  std::optional<uint64_t> Watch(const std::filesystem::path& root, const std::filesystem::path& file) {
    const std::filesystem::path relative = file.lexically_relative(root);
    if (relative.empty() || *relative.begin() == "..") return std::nullopt;
    std::vector<std::filesystem::path> folders{root};
    for (auto part = relative.begin(); std::next(part) != relative.end(); ++part) folders.push_back(folders.back() / *part);
    std::lock_guard lock(mutex_);
    if (closed_) return std::nullopt;
    DrainLocked();
    if (watched_.size() + folders.size() + 1 > kWatchLimit) DropLocked();
    if (inotify_ < 0 && !OpenWatchLocked()) return std::nullopt;
    constexpr uint32_t kGone = IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;
    auto watch = [&](const std::filesystem::path& path, uint32_t mask) {
      if (watched_.contains(path.native())) return true;
      const int id = ::inotify_add_watch(inotify_, path.c_str(), mask);
      if (id < 0) return false;
      watched_.insert(path.native());
      watch_ids_.push_back(id);
      return true;
    };
    for (const std::filesystem::path& folder : folders) {
      if (!watch(folder, kGone | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ONLYDIR)) return std::nullopt;
    }
    if (!watch(file, kGone | IN_MODIFY)) return std::nullopt;
    return epoch_;
  }

  // The size a kept file had at its open while nothing changed since (with a change ring), else
  // nullopt: the caller asks the descriptor.
  std::optional<int64_t> KnownSize(uint64_t epoch, int64_t size) {
    std::lock_guard lock(mutex_);
    if (!ring_ || size < 0) return std::nullopt;
    DrainLocked();
    if (epoch != epoch_) return std::nullopt;
    return size;
  }

  // The descriptor of a closed handle: kept when nothing changed since its open, else closed.
  void Put(Entry entry) {
    std::lock_guard lock(mutex_);
    if (closed_ || entry.epoch != epoch_) {
      ::close(entry.fd);
      return;
    }
    if (kept_.size() >= kLimit) {
      ::close(kept_.front().fd);
      kept_.pop_front();
    }
    kept_.push_back(std::move(entry));
  }

  // Closes every kept descriptor; those taken now are closed when their handles close.
  void Drop() {
    std::lock_guard lock(mutex_);
    DropLocked();
  }
  // As Drop, and keeps nothing from now on.
  void Close() {
    std::lock_guard lock(mutex_);
    DropLocked();
    closed_ = true;
  }
  size_t KeptCount() {
    std::lock_guard lock(mutex_);
    return kept_.size();
  }
  bool RingActive() {
    std::lock_guard lock(mutex_);
    return ring_ != nullptr;
  }

 private:
  // The inotify queue, and the change ring on it or else an epoll set holding it: the kernel marks
  // the set ready in the very call that queues an event (a change, or the queue's overflow), so a
  // look at the set taken after a change returned sees it, and that look is the cheapest system call
  // that asks whether any event waits.
  bool OpenWatchLocked() {
    inotify_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (inotify_ < 0) return false;
    if ((ring_ = ChangeRing::Open(inotify_))) return true;
    epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
    epoll_event readable{};
    readable.events = EPOLLIN;
    if (epoll_ >= 0 && ::epoll_ctl(epoll_, EPOLL_CTL_ADD, inotify_, &readable) == 0) return true;
    CloseWatchLocked();
    return false;
  }
  void CloseWatchLocked() {
    // The watches go first: the ring's poll holds the queue until the kernel has torn the ring down,
    // which it does later, on a thread of its own, and until then every change to a watched file
    // would still queue an event on each queue so held, for nobody to read.
    for (const int id : watch_ids_) ::inotify_rm_watch(inotify_, id);
    watch_ids_.clear();
    ring_.reset();
    if (epoll_ >= 0) ::close(epoll_);
    if (inotify_ >= 0) ::close(inotify_);  // and with it every watch
    epoll_ = inotify_ = -1;
  }
  // Any event drops every kept descriptor; writes and attributes alone keep the queue and watches.
  void DrainLocked() {
    if (inotify_ < 0) return;
    if (ring_) {
      if (!ring_->Changed()) return;
    } else if (epoll_event ready{}; ::epoll_wait(epoll_, &ready, 1, 0) == 0) {
      return;
    }
    if (!ForgetWritesLocked()) {
      DropLocked();
      return;
    }
    CloseKeptLocked();
  }
  // Reads the queue empty: true when every event left each watched path naming what it named (a
  // write, a cut, new attributes) and the look is armed again. Names made, removed or moved, a
  // watched file or folder gone, a watch the kernel dropped and the queue's overflow all answer
  // false. A queue that keeps filling (a file written on and on) is read a bounded number of times,
  // and then closed.
  bool ForgetWritesLocked() {
    constexpr int kReads = 16;
    constexpr uint32_t kSameNames = IN_MODIFY | IN_ATTRIB | IN_ISDIR;
    alignas(inotify_event) char events[4096];
    for (int reads = 0; reads < kReads; ++reads) {
      const ssize_t n = ::read(inotify_, events, sizeof events);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return errno == EAGAIN && (!ring_ || ring_->Rearm());
      for (size_t at = 0; at + sizeof(inotify_event) <= size_t(n);) {
        inotify_event event;
        std::memcpy(&event, events + at, sizeof event);
        if (event.mask == 0 || (event.mask & ~kSameNames) != 0) return false;
        at += sizeof event + event.len;
      }
    }
    return false;
  }
  void CloseKeptLocked() {
    for (const Entry& entry : kept_) ::close(entry.fd);
    kept_.clear();
    ++epoch_;
  }
  void DropLocked() {
    CloseKeptLocked();
    watched_.clear();
    CloseWatchLocked();
  }

  std::mutex mutex_;
  int inotify_ = -1, epoll_ = -1;
  std::unique_ptr<ChangeRing> ring_;
  uint64_t epoch_ = 0;
  bool closed_ = false;
  std::deque<Entry> kept_;  // the oldest first
  std::unordered_set<std::string> watched_;
  std::vector<int> watch_ids_;  // of the watches in watched_
};

struct FileService {
  explicit FileService(KernelState*) {}
  ~FileService() {
    {
      std::lock_guard lock(mutex);
      hooks = {};  // whatever the hooks refer to is gone by now
    }
    StopWorker();
    kept->Close();
  }

  uint32_t Submit(Job job);
  // Publishes the queue's size for a look without the lock (under `mutex`).
  void QueueChangedLocked() { queued.store(uint32_t(queue.size()), std::memory_order_release); }
  void StopWorker();
  // The read of `job`, then its completion; on the I/O thread, or on a thread that would otherwise
  // block until it is done.
  void Serve(Job job, const std::function<uint32_t(const ReadJob&)>& before_read);
  template <typename Match>
  bool ServeQueued(Match match);
  void StartWorkerLocked() {
    running = true;
    worker = std::thread([this] { WorkerLoop(); });
  }
  void WorkerLoop();
  // Blocks until `done` holds, telling the waiting hook first when it does not hold yet.
  template <typename Pred>
  void WaitForReads(std::unique_lock<std::mutex>& lock, Pred done) {
    if (done()) return;
    if (auto hook = hooks.waiting_for_reads) {
      lock.unlock();
      hook();
      lock.lock();
    }
    changed.wait(lock, done);
  }

  std::mutex mutex;
  std::condition_variable changed;  // a read finished, the worker stopped
  std::condition_variable work;     // for the worker: a read was queued, or stop
  std::deque<Job> queue;
  std::atomic<uint32_t> queued{0};  // queue.size(), for a look without the lock
  std::chrono::steady_clock::time_point last_submit{};  // the I/O thread stays ready a while after it
  bool worker_asleep = false;  // the I/O thread waits on `work` until this is cleared
  bool worker_ready = false;   // it waits on `work` a while for more reads (see kStayReady)
  // The event of the read the I/O thread is serving, while it serves it: a thread about to block
  // on that event looks here first.
  std::atomic<const XObject*> serving_event{nullptr};
  std::atomic<uint32_t> serving_request{0};  // and its request, for a wait on the request itself
  uint32_t helpers = 0;             // reads being served by waiting threads
  std::unordered_set<uint32_t> requests;  // queued or being read
  std::thread worker;
  bool running = false;
  bool stopping = false;
  std::filesystem::path root;
  std::filesystem::path user_root;
  std::map<std::string, std::shared_ptr<Mount>> mounts;  // by lower-case device name
  std::vector<OpenRecord> opens;
  IoHooks hooks;
  uint32_t cache_elements = 0;
  // Shared with the files opened from it, which may outlive the service.
  std::shared_ptr<KeptFiles> kept = std::make_shared<KeptFiles>();
};

FileService& Service() { return rex::system::kernel_state()->Extension<FileService>(); }

class File final : public XObject, public HandleCloseWaiter {
 public:
  File(KernelState* kernel_state, int fd, bool read, bool write, bool overlapped,
       std::shared_ptr<StagedFile> staged = nullptr)
      : XObject(kernel_state), fd_(fd), read_(read), write_(write), overlapped_(overlapped), staged_(std::move(staged)) {}
  ~File() override {
    if (fd_ < 0) return;
    if (kept_) {
      kept_entry_.fd = fd_;
      kept_->Put(std::move(kept_entry_));
    } else {
      ::close(fd_);
    }
  }
  // The descriptor goes back to the cache when the file is destroyed (see KeptFiles).
  void KeepWith(std::shared_ptr<KeptFiles> kept, KeptFiles::Entry entry) {
    kept_ = std::move(kept);
    kept_entry_ = std::move(entry);
  }
  // The size the file had at its open while nothing changed since (see KeptFiles).
  std::optional<int64_t> KnownSize() const {
    return kept_ ? kept_->KnownSize(kept_entry_.epoch, kept_entry_.size) : std::nullopt;
  }

  int fd() const { return fd_; }
  bool can_read() const { return read_; }
  bool can_write() const { return write_; }
  bool overlapped() const { return overlapped_; }
  StagedFile* staged() const { return staged_.get(); }

  // The file pointer of reads without a request and of seeks.
  std::mutex pointer_mutex;
  int64_t pointer = 0;
  // Reads queued or running (under the service's mutex).
  uint32_t in_flight = 0;

  void HandleClosing() override {
    // A staged file is on the disk before the commit may put it in its target's place.
    const bool synced = !staged_ || ::fsync(fd_) == 0;
    FileService& s = kernel_state()->Extension<FileService>();
    std::unique_lock lock(s.mutex);
    s.WaitForReads(lock, [this] { return in_flight == 0; });
    std::erase_if(s.opens, [this](const OpenRecord& r) { return r.file == this; });
    if (staged_) {
      staged_->failed |= !synced;
      staged_->closed = true;
    }
  }

 protected:
  bool IsSignalledLocked() const override { return true; }

 private:
  int fd_;
  bool read_, write_, overlapped_;
  std::shared_ptr<StagedFile> staged_;
  std::shared_ptr<KeptFiles> kept_;
  KeptFiles::Entry kept_entry_;
};

class FindHandle : public XObject {
 public:
  using XObject::XObject;

 protected:
  bool IsSignalledLocked() const override { return false; }
};

// Reads count bytes at the offset, fewer at the end of the file. The status is kStatusSuccess,
// kStatusEndOfFile (nothing left to read) or a failure.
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

// A thread about to block until a read is done does that read itself when the I/O thread has not
// started it yet: waking the I/O thread and then the waiter costs more than a small read does. The
// read is the same one, with the same hooks and the same completion.
template <typename Match>
bool FileService::ServeQueued(Match match) {
  if (queued.load(std::memory_order_acquire) == 0) return false;
  Job job;
  std::function<uint32_t(const ReadJob&)> before_read;
  std::function<void()> waiting;
  {
    const auto lock = rex::LockSpinning(mutex);
    const auto it = std::find_if(queue.begin(), queue.end(), match);
    if (it == queue.end() || stopping) return false;
    job = std::move(*it);
    queue.erase(it);
    job.submitter->waits.store(true, std::memory_order_relaxed);
    QueueChangedLocked();
    before_read = hooks.before_read;
    waiting = hooks.waiting_for_reads;
    ++helpers;
  }
  if (waiting) waiting();
  Serve(job, before_read);
  const auto lock = rex::LockSpinning(mutex);
  --helpers;
  changed.notify_all();
  return true;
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

// A guest path on the game data device or on the user data device, the only one that files are
// created, written through and moved on.
struct HostPath {
  std::filesystem::path path;
  bool user;
  std::shared_ptr<Mount> mount;  // the mounted device the path lies on, if it does
  std::filesystem::path root;    // the folder of the device
};

std::string LowerCase(std::string text) {
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::optional<HostPath> Resolve(const std::string& guest_path) {
  std::filesystem::path root, user_root;
  {
    FileService& s = Service();
    std::lock_guard lock(s.mutex);
    root = s.root;
    user_root = s.user_root;
    const size_t colon = guest_path.find(':');
    if (colon != std::string::npos) {
      const std::string device = LowerCase(guest_path.substr(0, colon));
      if (auto it = s.mounts.find(device); it != s.mounts.end()) {
        auto p = rex::filesystem::ResolveGuestPathOn(it->second->folder, {device}, guest_path);
        if (!p) return std::nullopt;
        return HostPath{*p, true, it->second, it->second->folder};
      }
    }
  }
  if (!root.empty()) {
    if (auto p = rex::filesystem::ResolveGuestPath(root, guest_path)) return HostPath{*p, false, nullptr, root};
  }
  if (!user_root.empty()) {
    if (auto p = rex::filesystem::ResolveGuestPathOn(user_root, {kUserDevice}, guest_path)) {
      return HostPath{*p, true, nullptr, user_root};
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

// ---- the calls ----

bool SharingAllows(const OpenRecord& open, bool read, bool write, uint32_t share) {
  if (read && !(open.share & kShareRead)) return false;
  if (write && !(open.share & kShareWrite)) return false;
  if (open.read && !(share & kShareRead)) return false;
  if (open.write && !(share & kShareWrite)) return false;
  return true;
}

// A file created anew on a mounted device: a fresh temporary beside the target (see StagedFile).
uint32_t CreateStaged(const HostPath& where, bool read, uint32_t flags) {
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
    if (open.device == kept.device && open.inode == kept.inode && !SharingAllows(open, read, false, share)) {
      lock.unlock();
      s.kept->Put(std::move(kept));
      return Fail(kErrorSharingViolation, kInvalidHandleValue);
    }
  }
  auto* file = new File(rex::system::kernel_state(), kept.fd, read, false, (flags & kFlagOverlapped) != 0);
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
  if (!ReadPath(base, path_address, &guest_path)) return kInvalidHandleValue;
  const bool read = access & (kGenericRead | kGenericAll);
  const bool write = access & (kGenericWrite | kGenericAll);
  if (disposition < kCreateNew || disposition > kTruncateExisting) return Fail(kErrorInvalidParameter, kInvalidHandleValue);
  // A file is cut through the handle, so the dispositions that cut need write access.
  const bool cut = disposition == kTruncateExisting || disposition == kCreateAlways;
  if (cut && !write) return Fail(kErrorInvalidParameter, kInvalidHandleValue);
  FileService& s = Service();
  const bool keepable = !write && disposition == kOpenExisting;
  if (keepable) {
    if (std::optional<KeptFiles::Entry> kept = s.kept->Take(guest_path)) return OpenKept(std::move(*kept), read, share, flags);
  }
  const std::optional<HostPath> resolved = Resolve(guest_path);
  if (!resolved) return Fail(kErrorPathNotFound, kInvalidHandleValue);
  // On a mounted device a file made anew is staged, so its old version stays until the commit.
  if (disposition == kCreateAlways && resolved->mount) return CreateStaged(*resolved, read, flags);
  const std::filesystem::path* host = &resolved->path;
  // Files come into being on the user data device only.
  const bool creates = disposition == kOpenAlways || disposition == kCreateNew || disposition == kCreateAlways;
  if (creates && !resolved->user) return Fail(kErrorAccessDenied, kInvalidHandleValue);

  // Game data read-only may be kept for the next open; its watches come before the open, so a change
  // between the two is seen.
  const std::optional<uint64_t> epoch =
      keepable && !resolved->user ? s.kept->Watch(resolved->root, *host) : std::nullopt;
  // Not blocking on the open keeps a special file from holding the caller; only regular files pass,
  // and on those the flag has no effect, so it stays.
  const int mode = read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY;
  const int create = !creates ? 0 : disposition == kCreateNew ? O_CREAT | O_EXCL : O_CREAT;
  const int fd = ::open(host->c_str(), mode | create | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0644);
  if (fd < 0 && errno == EEXIST) return Fail(kErrorFileExists, kInvalidHandleValue);
  if (fd < 0) return Fail(ErrorFromErrno(errno, *host), kInvalidHandleValue);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return Fail(kErrorAccessDenied, kInvalidHandleValue);
  }
  std::unique_lock lock(s.mutex);
  for (const OpenRecord& open : s.opens) {
    if (open.device == st.st_dev && open.inode == st.st_ino && !SharingAllows(open, read, write, share)) {
      ::close(fd);
      return Fail(kErrorSharingViolation, kInvalidHandleValue);
    }
  }
  if (cut && ::ftruncate(fd, 0) != 0) {
    const int e = errno;
    ::close(fd);
    return Fail(ErrorFromErrno(e, *host), kInvalidHandleValue);
  }
  auto* file = new File(rex::system::kernel_state(), fd, read, write, (flags & kFlagOverlapped) != 0);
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
  uint8_t* host = count ? rex::GuestRangeWritablePointer(base, buffer, count) : rex::HostPtr(base, buffer);
  if (!host) return Fail(kErrorNoAccess);
  if (count_out) rex::Store32(base, count_out, 0);

  const uint64_t offset = request ? uint64_t(rex::Load32(base, request + overlapped::kOffsetHigh)) << 32 |
                                        rex::Load32(base, request + overlapped::kOffsetLow)
                                  : 0;
  if (file->overlapped()) {
    if (!request) return Fail(kErrorInvalidParameter);
    XEvent* event = nullptr;
    if (const uint32_t event_handle = rex::Load32(base, request + overlapped::kEvent)) {
      HandleRef<XEvent> event_ref(event_handle);
      if ((event = event_ref.get())) event->Retain();
    }
    file->Retain();
    return Service().Submit({file, event, base, host, request, {buffer, count, offset}});
  }

  // A file opened without overlapped reads reads here and now, at the request's offset or the
  // file pointer, and moves the pointer past what it read.
  uint32_t transferred = 0;
  uint32_t status;
  {
    std::lock_guard lock(file->pointer_mutex);
    const uint64_t at = request ? offset : uint64_t(file->pointer);
    status = ReadAt(file->fd(), host, count, at, &transferred);
    file->pointer = int64_t(at + transferred);
  }
  if (request) {
    HandleRef<XEvent> event_ref(rex::Load32(base, request + overlapped::kEvent));
    Complete(base, request, event_ref.get(), status, transferred);
  }
  if (count_out) rex::Store32(base, count_out, transferred);
  if (status == kStatusEndOfFile && !request) return 1;  // a plain read at the end reads nothing
  return status == kStatusSuccess ? 1 : Fail(ErrorFromStatus(status));
}

uint32_t GetOverlappedResult(uint8_t* base, uint32_t handle, uint32_t request, uint32_t count_out, bool wait) {
  HandleRef<File> ref(handle);
  if (!ref.get()) return Fail(kErrorInvalidHandle);
  if (!rex::GuestRangeWritablePointer(base, request, overlapped::kSize)) return Fail(kErrorNoAccess);
  if (count_out && !rex::GuestRangeWritablePointer(base, count_out, 4)) return Fail(kErrorNoAccess);
  FileService& s = Service();
  uint32_t status, transferred;
  {
    auto lock = rex::LockSpinning(s.mutex);
    if (s.requests.contains(request)) {
      if (!wait) return Fail(kErrorIoIncomplete);
      lock.unlock();
      if (!s.ServeQueued([&](const Job& j) { return j.request == request; }) &&
          s.serving_request.load(std::memory_order_acquire) == request) {
        rex::SpinUntil(kWaiterSpin, [&] { return s.serving_request.load(std::memory_order_acquire) != request; });
      }
      lock.lock();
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
  std::lock_guard lock(file->pointer_mutex);
  int64_t origin = 0;
  if (method == kSeekCurrent) origin = file->pointer;
  if (method == kSeekEnd) {
    struct stat st {};
    if (::fstat(file->fd(), &st) != 0) return Fail(kErrorGenFailure);
    origin = st.st_size;
  }
  int64_t target = 0;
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
  if (::stat(host->c_str(), &st) != 0) return Fail(ErrorFromErrno(errno, *host), kInvalidHandleValue);
  namespace fd = find_data;
  rex::FillGuest(base, record, 0, fd::kSize);
  rex::Store32(base, record + fd::kAttributes, AttributesOf(st));
  StoreTimes(base, record + fd::kCreationTime, record + fd::kLastAccessTime, record + fd::kLastWriteTime, st);
  rex::Store32(base, record + fd::kSizeHigh, uint32_t(uint64_t(st.st_size) >> 32));
  rex::Store32(base, record + fd::kSizeLow, uint32_t(st.st_size));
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
  s.changed.wait(lock, [&] { return !s.stopping; });
  if (!s.running) s.StartWorkerLocked();
  return 1;
}

// ---- writing and managing files ----

uint32_t WriteFile(uint8_t* base, uint32_t handle, uint32_t buffer, uint32_t count, uint32_t count_out,
                   uint32_t request) {
  HandleRef<File> ref(handle);
  File* file = ref.get();
  if (!file) return Fail(kErrorInvalidHandle);
  if (!file->can_write()) return Fail(kErrorAccessDenied);
  if (count_out && !rex::GuestRangeWritablePointer(base, count_out, 4)) return Fail(kErrorNoAccess);
  if (request && !rex::GuestRangeWritablePointer(base, request, overlapped::kSize)) return Fail(kErrorNoAccess);
  if (file->overlapped() && !request) return Fail(kErrorInvalidParameter);
  const uint8_t* host = count ? rex::GuestRangePointer(base, buffer, count) : rex::HostPtr(base, buffer);
  if (!host) return Fail(kErrorNoAccess);
  // Writes complete before the call returns; an overlapped request is completed as the I/O thread
  // completes a read.
  uint32_t done = 0;
  int error = 0;
  {
    std::lock_guard lock(file->pointer_mutex);
    const uint64_t at = request ? uint64_t(rex::Load32(base, request + overlapped::kOffsetHigh)) << 32 |
                                      rex::Load32(base, request + overlapped::kOffsetLow)
                                : uint64_t(file->pointer);
    while (done < count) {
      const ssize_t n = ::pwrite(file->fd(), host + done, count - done, off_t(at + done));
      if (n < 0) {
        if (errno == EINTR) continue;
        error = errno;
        break;
      }
      done += uint32_t(n);
    }
    if (!request) file->pointer = int64_t(at + done);
  }
  const uint32_t status = error ? StatusFromErrno(error) : kStatusSuccess;
  if (StagedFile* staged = file->staged()) {
    FileService& s = Service();
    std::lock_guard lock(s.mutex);
    staged->written = true;
    staged->failed |= error != 0 || done != count;
  }
  if (request) {
    HandleRef<XEvent> event_ref(rex::Load32(base, request + overlapped::kEvent));
    Complete(base, request, event_ref.get(), status, done);
  }
  if (count_out) rex::Store32(base, count_out, done);
  return error ? Fail(ErrorFromStatus(status)) : 1;
}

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
  t_last_error = 0;  // a size whose low word is all ones is no failure
  return uint32_t(size);
}

uint32_t SetPointer(uint8_t* base, uint32_t handle, uint32_t low, uint32_t high_io, uint32_t method) {
  if (high_io && !rex::GuestRangeWritablePointer(base, high_io, 4)) return Fail(kErrorNoAccess, kInvalidHandleValue);
  const int64_t distance = high_io ? int64_t(uint64_t(rex::Load32(base, high_io)) << 32 | low) : int64_t(int32_t(low));
  HandleRef<File> ref(handle);
  File* file = ref.get();
  if (!file) return Fail(kErrorInvalidHandle, kInvalidHandleValue);
  if (method > kSeekEnd) return Fail(kErrorInvalidParameter, kInvalidHandleValue);
  std::lock_guard lock(file->pointer_mutex);
  int64_t origin = 0;
  if (method == kSeekCurrent) origin = file->pointer;
  if (method == kSeekEnd) {
    struct stat st {};
    if (::fstat(file->fd(), &st) != 0) return Fail(kErrorGenFailure, kInvalidHandleValue);
    origin = st.st_size;
  }
  int64_t target = 0;
  if (__builtin_add_overflow(origin, distance, &target)) return Fail(kErrorInvalidParameter, kInvalidHandleValue);
  if (target < 0) return Fail(kErrorNegativeSeek, kInvalidHandleValue);
  file->pointer = target;
  if (high_io) rex::Store32(base, high_io, uint32_t(uint64_t(target) >> 32));
  t_last_error = 0;
  return uint32_t(target);
}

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
  if (ref.get()->can_write()) ::fsync(ref.get()->fd());
  return 1;
}

uint32_t SetTimes(uint8_t* base, uint32_t handle, uint32_t write_time) {
  HandleRef<File> ref(handle);
  File* file = ref.get();
  if (!file) return Fail(kErrorInvalidHandle);
  if (!file->can_write()) return Fail(kErrorAccessDenied);
  if (!write_time) return 1;
  if (!rex::GuestRangePointer(base, write_time, 8)) return Fail(kErrorNoAccess);
  constexpr int64_t kTicksFrom1601To1970 = 11644473600LL * 10'000'000;
  const uint64_t ticks = uint64_t(rex::Load32(base, write_time + 4)) << 32 | rex::Load32(base, write_time);
  const int64_t since1970 = int64_t(ticks) - kTicksFrom1601To1970;
  if (since1970 < 0) return Fail(kErrorInvalidParameter);
  const timespec times[2] = {{0, UTIME_OMIT}, {time_t(since1970 / 10'000'000), long(since1970 % 10'000'000) * 100}};
  if (::futimens(file->fd(), times) != 0) return Fail(kErrorGenFailure);
  return 1;
}

uint32_t GetAttributes(uint8_t* base, uint32_t path_address) {
  std::string guest_path;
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
  if (::mkdir(resolved->path.c_str(), 0755) != 0) {
    return Fail(errno == EEXIST ? kErrorAlreadyExists : ErrorFromErrno(errno, resolved->path));
  }
  return 1;
}

// ---- guest entry points ----

void GuestFileCreate(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = CreateFile(base, uint32_t(ctx.r3), uint32_t(ctx.r4), uint32_t(ctx.r5), uint32_t(ctx.r7), uint32_t(ctx.r8));
}
void GuestFileRead(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = ReadFile(base, uint32_t(ctx.r3), uint32_t(ctx.r4), uint32_t(ctx.r5), uint32_t(ctx.r6), uint32_t(ctx.r7));
}
void GuestOverlappedGetResult(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = GetOverlappedResult(base, uint32_t(ctx.r3), uint32_t(ctx.r4), uint32_t(ctx.r5), uint32_t(ctx.r6) != 0);
}
void GuestFileSetPosition(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = SetPosition(base, uint32_t(ctx.r3), int64_t(ctx.r4), uint32_t(ctx.r5), uint32_t(ctx.r6));
}
void GuestFileGetInfoByHandle(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = GetInfoByHandle(base, uint32_t(ctx.r3), uint32_t(ctx.r4));
}
void GuestFileFindFirst(PPCContext& ctx, uint8_t* base) { ctx.r3 = FindFirst(base, uint32_t(ctx.r3), uint32_t(ctx.r4)); }
void GuestThreadLastError(PPCContext& ctx, uint8_t*) { ctx.r3 = t_last_error; }
void GuestFileCacheSetSize(PPCContext& ctx, uint8_t*) {
  const uint64_t bytes = uint32_t(ctx.r3);
  FileService& s = Service();
  std::lock_guard lock(s.mutex);
  s.cache_elements = uint32_t((bytes + kCacheElementSize - 1) / kCacheElementSize);
  ctx.r3 = 1;
}
void GuestPlatformWorkerStart(PPCContext& ctx, uint8_t* base) { ctx.r3 = WorkerStart(base, uint32_t(ctx.r3)); }
void GuestFileCreateWriteThrough(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = CreateFile(base, uint32_t(ctx.r3), uint32_t(ctx.r4), uint32_t(ctx.r5), uint32_t(ctx.r7),
                      uint32_t(ctx.r8) | kFlagWriteThrough);
}
void GuestFileWrite(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = WriteFile(base, uint32_t(ctx.r3), uint32_t(ctx.r4), uint32_t(ctx.r5), uint32_t(ctx.r6), uint32_t(ctx.r7));
}
void GuestFileGetSize(PPCContext& ctx, uint8_t* base) { ctx.r3 = GetSize(base, uint32_t(ctx.r3), uint32_t(ctx.r4)); }
void GuestFileSetPointer(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = SetPointer(base, uint32_t(ctx.r3), uint32_t(ctx.r4), uint32_t(ctx.r5), uint32_t(ctx.r6));
}
void GuestFileSetEnd(PPCContext& ctx, uint8_t*) { ctx.r3 = SetEnd(uint32_t(ctx.r3)); }
void GuestFileFlush(PPCContext& ctx, uint8_t*) { ctx.r3 = Flush(uint32_t(ctx.r3)); }
void GuestFileSetTimes(PPCContext& ctx, uint8_t* base) { ctx.r3 = SetTimes(base, uint32_t(ctx.r3), uint32_t(ctx.r6)); }
void GuestFileGetAttributes(PPCContext& ctx, uint8_t* base) { ctx.r3 = GetAttributes(base, uint32_t(ctx.r3)); }
void GuestFileMove(PPCContext& ctx, uint8_t* base) { ctx.r3 = Move(base, uint32_t(ctx.r3), uint32_t(ctx.r4)); }
void GuestFlushCacheStorage(PPCContext& ctx, uint8_t*) { ctx.r3 = 1; }
void GuestPlatformWorkerStop(PPCContext&, uint8_t*) { Service().StopWorker(); }
void GuestFileDelete(PPCContext& ctx, uint8_t* base) { ctx.r3 = Delete(base, uint32_t(ctx.r3)); }
void GuestDirectoryCreate(PPCContext& ctx, uint8_t* base) { ctx.r3 = MakeDirectory(base, uint32_t(ctx.r3)); }

}  // namespace

void SetGameDataRoot(const std::filesystem::path& root) {
  FileService& s = Service();
  s.kept->Drop();
  std::lock_guard lock(s.mutex);
  s.root = root;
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
  s.user_root = root;
}

std::filesystem::path UserDataRoot() {
  FileService& s = Service();
  std::lock_guard lock(s.mutex);
  return s.user_root;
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
