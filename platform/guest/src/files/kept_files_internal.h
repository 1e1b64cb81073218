#pragma once
// The descriptors of game data files kept for the next open of the same path, and the change ring
// that tells whether anything on their paths changed.

#include <fcntl.h>
#include <linux/io_uring.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/inotify.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace guest::files {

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


}  // namespace guest::files
