// A 16 MiB file read whole through a data handle (one read of every sector and the polls until it
// is complete, 100 us apart as a game polls between other work; the open, which waits for the next
// 1/60-second tick, and the close are not timed) beside pread of the same file into host memory
// (goal: at least 0.5x its speed). The per-frame service runs the passes on the caller's thread; the
// platform file layer's worker reads. Every side is checked to give the file's bytes first.
//
// Each timed read starts from the same state: the processor caches are flushed beforehand (not
// timed). A read that follows its predecessor at once finds much of the file still in the shared
// cache, one that follows an open's wait for a tick does not; without the flush pread looks faster
// than the handle by that alone. An iteration's time is the median of five reads' wall times, and
// the program runs several repetitions, interleaved, the ratios being of their medians. Processor
// time per read is shown in two counters: the whole process's (the handle's work runs on the
// library's and the file layer's threads) and the calling thread's. The CPU column counts the
// calling thread over whole iterations, flushes and opens included.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "corvane_bench/ratios.h"
#include "game/audio_a_core/addresses.h"
#include "game/audio_a_core/service_records.h"
#include "game/audio_a_core/stream_records.h"
#include "game/audio_a_platform/addresses.h"
#include "guest/files.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"
#include "rex/runtime.h"

namespace {

constexpr uint32_t kFileBytes = 16u << 20;
constexpr uint32_t kSectors = kFileBytes / 2048;
// Twice the shared cache of the machines this runs on: writing it leaves none of the file's pages
// and none of the destination's in any cache.
constexpr size_t kFlushBytes = 64u << 20;
constexpr double kMinTime = 0.01;  // seconds of iteration times per repetition
constexpr int kRepetitions = 9;   // unless the command line says otherwise

void FlushCaches() {
  static std::vector<uint8_t> scratch(kFlushBytes);
  static uint8_t round = 0;
  std::memset(scratch.data(), ++round, scratch.size());
  benchmark::ClobberMemory();
}

double CpuSeconds(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Reads timed per benchmark iteration; the iteration's time is the median of theirs, so a read that
// the machine's other work held up (a poll's short sleep may take milliseconds on a loaded machine)
// does not decide it.
constexpr int kReadsPerIteration = 5;

// Times reads, each from flushed caches, with the processor time of the whole process and of the
// calling thread over each. Start and Stop bracket what one read times.
class ReadTimer {
 public:
  void Start() {
    FlushCaches();
    process_start_ = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    caller_start_ = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    start_ = std::chrono::steady_clock::now();
  }
  void Stop() {
    wall_.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count());
    caller_.push_back(CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - caller_start_);
    process_.push_back(CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - process_start_);
  }
  // The iteration's time: the median of its reads'.
  void EndIteration(benchmark::State& state) {
    state.SetIterationTime(corvane_bench::Median(wall_));
    wall_.clear();
  }
  // Processor times per read, medians over every read.
  void Report(benchmark::State& state) {
    if (!process_.empty()) {
      state.counters["process_cpu_ms"] = benchmark::Counter(corvane_bench::Median(process_) * 1e3);
      state.counters["caller_cpu_ms"] = benchmark::Counter(corvane_bench::Median(caller_) * 1e3);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kFileBytes);
  }

 private:
  std::chrono::steady_clock::time_point start_;
  double process_start_ = 0, caller_start_ = 0;
  std::vector<double> wall_, caller_, process_;
};

// Runs `read` kReadsPerIteration times per iteration; it starts and stops the timer around what it
// times. False when any read failed.
template <typename Read>
bool EachIteration(benchmark::State& state, Read read) {
  ReadTimer timer;
  bool all = true;
  for (auto _ : state) {
    for (int i = 0; i < kReadsPerIteration; ++i) all &= read(timer);
    timer.EndIteration(state);
  }
  timer.Report(state);
  return all;
}

struct Guest {
  rex::Runtime runtime;
  PPCContext ctx;
  uint32_t arena = 0, name = 0, buffer = 0;
  std::filesystem::path folder;
  std::string content;

  Guest() {
    if (!runtime.Setup(rex::PPCImageInfo{})) std::abort();
    rex::memory::BaseHeap* heap = runtime.memory()->LookupHeap(0x40000000u);
    if (!heap->Alloc(kFileBytes + (2 << 20), 0x10000, rex::memory::kAllocationReserve | rex::memory::kAllocationCommit,
                     rex::memory::kProtectRead | rex::memory::kProtectWrite, false, &arena)) {
      std::abort();
    }
    ctx.r1 = arena + (1 << 20) - 0x100;
    name = arena + (1 << 20);
    rex::StoreString(base(), name, "game:\\big.bin");
    buffer = arena + (2 << 20);

    folder = std::filesystem::temp_directory_path() / ("corvane_handle_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    content.resize(kFileBytes);
    for (uint32_t i = 0; i < kFileBytes; ++i) content[i] = char((i * 7 + i / 4093) & 0xFF);
    std::ofstream(folder / "big.bin", std::ios::binary) << content;
    guest::files::SetGameDataRoot(folder);
    guest::files::SetUserDataRoot(folder);

    Call(game::ac::kSndAGlobalLockAcquire);
    for (uint32_t start : {game::ac::kSndAMemReaderModuleStart, game::ac::kSndARingModuleStart, game::ac::kSndABlockQueueModuleStart,
                           game::ac::kSndASourceModuleStart, game::ac::kSndAHandleModuleStart}) {
      Call(start);
    }
    Call(game::ap::kSndAPlatformInitOnce);
    Call(game::ap::kSndASetBasePath, {0});
    Call(game::ap::kSndAFileTablesInit);
    Call(game::ap::kSndAFileModuleStart);
    const uint32_t device_name = name + 64;
    rex::StoreString(base(), device_name, "platform");
    Call(game::ap::kSndAFileAddDevice, {device_name, game::ap::kSndAPlatformDeviceDescriptor});
    Call(game::ap::kSndAFileSetDefaultDevice, {device_name});
    Call(game::ac::kSndARegistryInit);  // as the library's start does, with the handles' step in group 4
    Call(game::ac::kSndARegisterStep, {4, game::ac::kSndAServicePass, 0, 0});
    Call(game::ac::kSndAStartThreads, {uint32_t(game::audio_a_core::thread_mode::kNoThreads), 0});
  }
  ~Guest() {
    Call(game::ac::kSndAStopThreads);
    Call(game::ac::kSndARegistryFinish);
    Call(game::ap::kSndAFileModuleStop);
    Call(game::ap::kSndAFileTablesFinish);
    Call(game::ap::kSndAPlatformFinish);
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
  uint8_t* base() { return runtime.base(); }
  uint32_t Call(uint32_t address, std::initializer_list<uint64_t> args = {}) {
    return uint32_t(rex::CallGuest(ctx, base(), address, args));
  }

  // The resource manager's way: open, size, sectors, one read, polls, close. True when complete.
  // With a timer, only the read and its polls are timed: an open waits for the next tick.
  bool ReadThroughHandle(ReadTimer* timer = nullptr) {
    const uint32_t h = Call(game::ac::kSndAOpenHandle, {name, 0});
    if (h == 0) return false;
    bool complete = Call(game::ac::kSndAGetFileSize, {h}) == kFileBytes && Call(game::ac::kSndAGetSectorCount, {h}) == kSectors;
    if (timer) timer->Start();
    complete = complete && Call(game::ac::kSndAStartRead, {h, kSectors, buffer}) == kSectors;
    while (complete) {
      const uint32_t s = Call(game::ac::kSndAGetHandleState, {h});
      if (s == 3) break;
      complete = s == 2;
      std::this_thread::sleep_for(std::chrono::microseconds(100));  // the game polls between other work
    }
    if (timer) timer->Stop();
    Call(game::ac::kSndACloseHandle, {h});
    return complete;
  }
};

Guest& TheGuest() {
  static Guest guest;
  return guest;
}

bool ReadWithPread(const std::filesystem::path& path, std::vector<char>& out) {
  const int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) return false;
  const ssize_t n = pread(fd, out.data(), out.size(), 0);
  close(fd);
  return n == ssize_t(out.size());
}

// A timed call of `read` per iteration; an error when one fails.
template <typename Read>
void TimeEach(benchmark::State& state, Read read, const char* failed) {
  const bool all = EachIteration(state, [&](ReadTimer& timer) {
    timer.Start();
    const bool done = read();
    timer.Stop();
    return done;
  });
  if (!all) state.SkipWithError(failed);
}

void BM_DataHandleRead(benchmark::State& state) {
  Guest& g = TheGuest();
  rex::FillGuest(g.base(), g.buffer, 0, kFileBytes);
  if (!g.ReadThroughHandle() || std::memcmp(rex::HostPtr(g.base(), g.buffer), g.content.data(), kFileBytes) != 0) {
    state.SkipWithError("the data handle did not give the file's bytes");
    return;
  }
  if (!EachIteration(state, [&](ReadTimer& timer) { return g.ReadThroughHandle(&timer); })) {
    state.SkipWithError("a timed read through the data handle failed");
  }
}
BENCHMARK(BM_DataHandleRead)->MinTime(kMinTime)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Pread(benchmark::State& state) {
  Guest& g = TheGuest();
  std::vector<char> out(kFileBytes);
  if (!ReadWithPread(g.folder / "big.bin", out) || std::memcmp(out.data(), g.content.data(), kFileBytes) != 0) {
    state.SkipWithError("pread did not give the file's bytes");
    return;
  }
  TimeEach(state, [&] { return ReadWithPread(g.folder / "big.bin", out); }, "a timed pread failed");
}
BENCHMARK(BM_Pread)->MinTime(kMinTime)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same pread into the guest buffer the handle reads into: beside the handle's time it shows
// what the file layer's way of reading costs (128 KiB requests one after another, each waited for).
void BM_PreadIntoGuest(benchmark::State& state) {
  Guest& g = TheGuest();
  const std::filesystem::path path = g.folder / "big.bin";
  auto read = [&] {
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) return false;
    const ssize_t n = pread(fd, rex::HostPtr(g.base(), g.buffer), kFileBytes, 0);
    close(fd);
    return n == ssize_t(kFileBytes);
  };
  rex::FillGuest(g.base(), g.buffer, 0, kFileBytes);
  if (!read() || std::memcmp(rex::HostPtr(g.base(), g.buffer), g.content.data(), kFileBytes) != 0) {
    state.SkipWithError("pread into guest memory did not give the file's bytes");
    return;
  }
  TimeEach(state, read, "a timed pread into guest memory failed");
}
BENCHMARK(BM_PreadIntoGuest)->MinTime(kMinTime)->UseManualTime()->Unit(benchmark::kMillisecond);

// 128 KiB preads one after another into the guest buffer, `read_at`(fd, chunk offset) for each.
template <typename ReadAt>
bool ChunkedPread(const std::filesystem::path& path, ReadAt read_at) {
  constexpr uint32_t kChunk = 128u << 10;
  const int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) return false;
  bool whole = true;
  for (uint32_t at = 0; at < kFileBytes && whole; at += kChunk) whole = read_at(fd, at, kChunk);
  close(fd);
  return whole;
}

// The file layer's way of reading without its hand-overs: 128 KiB preads one after another into the
// same guest buffer, on the calling thread. Beside the pread into guest memory it shows what the
// chunking alone costs.
void BM_ChunkedPreadIntoGuest(benchmark::State& state) {
  Guest& g = TheGuest();
  auto read = [&] {
    return ChunkedPread(g.folder / "big.bin", [&](int fd, uint32_t at, uint32_t n) {
      return pread(fd, rex::HostPtr(g.base(), g.buffer + at), n, at) == ssize_t(n);
    });
  };
  rex::FillGuest(g.base(), g.buffer, 0, kFileBytes);
  if (!read() || std::memcmp(rex::HostPtr(g.base(), g.buffer), g.content.data(), kFileBytes) != 0) {
    state.SkipWithError("chunked pread into guest memory did not give the file's bytes");
    return;
  }
  TimeEach(state, read, "a timed chunked pread failed");
}
BENCHMARK(BM_ChunkedPreadIntoGuest)->MinTime(kMinTime)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same chunked preads on a thread of their own, woken for each read while the caller blocks
// until it is done: beside the handle it shows what handing the read to a sleeping thread costs by
// itself (the wake, and a processor that was idle), without the library or the file layer.
class WokenReader {
 public:
  explicit WokenReader(Guest& g) : g_(g), thread_([this] { Run(); }) {}
  ~WokenReader() {
    {
      std::lock_guard lock(mutex_);
      quit_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
  bool Read() {
    std::unique_lock lock(mutex_);
    asked_ = true;
    done_ = false;
    changed_.notify_all();
    changed_.wait(lock, [&] { return done_; });
    return whole_;
  }

 private:
  void Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait(lock, [&] { return asked_ || quit_; });
      if (quit_) return;
      asked_ = false;
      lock.unlock();
      const bool whole = ChunkedPread(g_.folder / "big.bin", [&](int fd, uint32_t at, uint32_t n) {
        return pread(fd, rex::HostPtr(g_.base(), g_.buffer + at), n, at) == ssize_t(n);
      });
      lock.lock();
      whole_ = whole;
      done_ = true;
      changed_.notify_all();
    }
  }

  Guest& g_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool asked_ = false, done_ = false, quit_ = false, whole_ = false;
  std::thread thread_;
};

void BM_ChunkedPreadOnWokenThread(benchmark::State& state) {
  Guest& g = TheGuest();
  WokenReader reader(g);
  rex::FillGuest(g.base(), g.buffer, 0, kFileBytes);
  if (!reader.Read() || std::memcmp(rex::HostPtr(g.base(), g.buffer), g.content.data(), kFileBytes) != 0) {
    state.SkipWithError("chunked pread on a woken thread did not give the file's bytes");
    return;
  }
  TimeEach(state, [&] { return reader.Read(); }, "a timed chunked pread on a woken thread failed");
}
BENCHMARK(BM_ChunkedPreadOnWokenThread)->MinTime(kMinTime)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> args(argv, argv + argc);
  bool repetitions_given = false;
  for (int i = 1; i < argc; ++i) repetitions_given |= std::string(argv[i]).rfind("--benchmark_repetitions", 0) == 0;
  std::string repetitions = "--benchmark_repetitions=" + std::to_string(kRepetitions);
  if (!repetitions_given) args.push_back(repetitions.data());
  char suffix[48];
  std::snprintf(suffix, sizeof suffix, "/min_time:%.3f/manual_time", kMinTime);
  auto name = [&](const char* family) { return std::string(family) + suffix; };
  return corvane_bench::RunWithRatios(
      int(args.size()), args.data(),
      {{name("BM_DataHandleRead"), name("BM_Pread"), "16 MiB through a data handle vs pread (goal <= 2x)", true},
       {name("BM_DataHandleRead"), name("BM_PreadIntoGuest"), "16 MiB through a data handle vs pread into the same guest buffer",
        true},
       {name("BM_ChunkedPreadIntoGuest"), name("BM_PreadIntoGuest"), "128 KiB preads into the guest buffer vs one pread into it",
        true},
       {name("BM_DataHandleRead"), name("BM_ChunkedPreadOnWokenThread"),
        "16 MiB through a data handle vs 128 KiB preads on a woken thread", true},
       {name("BM_ChunkedPreadOnWokenThread"), name("BM_ChunkedPreadIntoGuest"),
        "128 KiB preads on a woken thread vs on the calling thread", true}});
}
