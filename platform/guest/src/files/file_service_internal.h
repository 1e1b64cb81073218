#pragma once
// The file service shared by the file calls: its records, the open files and the I/O thread that
// serves overlapped reads, and the helpers every call uses (errors, paths, records).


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

#include "guest/files.h"
#include "guest/imports.h"
#include "guest/kernel.h"
#include "rex/filesystem.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"
#include "rex/spin.h"
#include "rex/guest_range.h"
#include "rex/kernel.h"
#include "kept_files_internal.h"

namespace guest::files {

using rex::system::KernelState;
using rex::system::XEvent;
using rex::system::XObject;

// Sets the calling thread's last error; the result is the call's failure value.
uint32_t Fail(uint32_t error, uint32_t result = 0);

// Errors and statuses of host failures and of each other.
uint32_t ErrorFromErrno(int e, const std::filesystem::path& path);
uint32_t StatusFromErrno(int e);
uint32_t StatusFromError(uint32_t error);
uint32_t ErrorFromStatus(uint32_t status);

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
inline std::shared_ptr<Submitter> ThisSubmitter() {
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
  // Shared, so that a resolved path names its folder without a copy of it.
  std::shared_ptr<const std::filesystem::path> root = std::make_shared<const std::filesystem::path>();
  std::shared_ptr<const std::filesystem::path> user_root = std::make_shared<const std::filesystem::path>();
  std::map<std::string, std::shared_ptr<Mount>> mounts;  // by lower-case device name
  std::vector<OpenRecord> opens;
  IoHooks hooks;
  uint32_t cache_elements = 0;
  // Shared with the files opened from it, which may outlive the service.
  std::shared_ptr<KeptFiles> kept = std::make_shared<KeptFiles>();
};

inline FileService& Service() { return rex::system::kernel_state()->Extension<FileService>(); }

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
uint32_t ReadAt(int fd, uint8_t* buffer, uint32_t count, uint64_t offset, uint32_t* transferred);
// Completes a request: its count, then its status, then its event.
void Complete(uint8_t* base, uint32_t request, XEvent* event, uint32_t status, uint32_t transferred);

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


// The guest's path up to its terminator; false (with the last error set) when it cannot be read or
// is too long.
bool ReadPath(uint8_t* base, uint32_t address, std::string* out);

// A guest path on the game data device or on the user data device, the only one that files are
// created, written through and moved on.
struct HostPath {
  std::filesystem::path path;
  bool user;
  std::shared_ptr<Mount> mount;  // the mounted device the path lies on, if it does
  std::shared_ptr<const std::filesystem::path> root;  // the folder of the device
};


std::string LowerCase(std::string text);
std::optional<HostPath> Resolve(const std::string& guest_path);

uint32_t AttributesOf(const struct stat& st);
void StoreTimes(uint8_t* base, uint32_t creation, uint32_t access, uint32_t write, const struct stat& st);

}  // namespace guest::files
