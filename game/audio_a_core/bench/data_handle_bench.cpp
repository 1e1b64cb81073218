// A 16 MiB file read whole through a data handle (one read of every sector and the polls until it
// is complete, 100 us apart as a game polls between other work; the open, which waits for the next
// 1/60-second tick, and the close are not timed) beside pread of the same file into host memory
// (goal: at least 0.5x its speed). The per-frame service runs the passes on the caller's thread; the platform file
// layer's worker reads. Both sides are checked to give the file's bytes first.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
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

namespace core = game::audio_a_core::addr;
namespace platform = game::audio_a_platform::addr;

constexpr uint32_t kFileBytes = 16u << 20;
constexpr uint32_t kSectors = kFileBytes / 2048;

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

    Call(core::kSndAGlobalLockAcquire);
    for (uint32_t start : {core::kSndAMemReaderModuleStart, core::kSndARingModuleStart, core::kSndABlockQueueModuleStart,
                           core::kSndASourceModuleStart, core::kSndAHandleModuleStart}) {
      Call(start);
    }
    Call(platform::kSndAPlatformInitOnce);
    Call(platform::kSndASetBasePath, {0});
    Call(platform::kSndAFileTablesInit);
    Call(platform::kSndAFileModuleStart);
    const uint32_t device_name = name + 64;
    rex::StoreString(base(), device_name, "platform");
    Call(platform::kSndAFileAddDevice, {device_name, platform::kSndAPlatformDeviceDescriptor});
    Call(platform::kSndAFileSetDefaultDevice, {device_name});
    Call(core::kSndARegistryInit);  // as the library's start does, with the handles' step in group 4
    Call(core::kSndARegisterStep, {4, core::kSndAServicePass, 0, 0});
    Call(core::kSndAStartThreads, {uint32_t(game::audio_a_core::thread_mode::kNoThreads), 0});
  }
  ~Guest() {
    Call(core::kSndAStopThreads);
    Call(core::kSndARegistryFinish);
    Call(platform::kSndAFileModuleStop);
    Call(platform::kSndAFileTablesFinish);
    Call(platform::kSndAPlatformFinish);
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
  uint8_t* base() { return runtime.base(); }
  uint32_t Call(uint32_t address, std::initializer_list<uint64_t> args = {}) {
    return uint32_t(rex::CallGuest(ctx, base(), address, args));
  }

  // The resource manager's way: open, size, sectors, one read, polls, close. True when complete.
  // With a benchmark state, only the read and its polls are timed: an open waits for the next tick.
  bool ReadThroughHandle(benchmark::State* state = nullptr) {
    const uint32_t h = Call(core::kSndAOpenHandle, {name, 0});
    if (h == 0) return false;
    const bool sized = Call(core::kSndAGetFileSize, {h}) == kFileBytes && Call(core::kSndAGetSectorCount, {h}) == kSectors;
    if (state) state->ResumeTiming();
    bool complete = sized && Call(core::kSndAStartRead, {h, kSectors, buffer}) == kSectors;
    while (complete) {
      const uint32_t s = Call(core::kSndAGetHandleState, {h});
      if (s == 3) break;
      complete = s == 2;
      std::this_thread::sleep_for(std::chrono::microseconds(100));  // the game polls between other work
    }
    if (state) state->PauseTiming();
    Call(core::kSndACloseHandle, {h});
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

void BM_DataHandleRead(benchmark::State& state) {
  Guest& g = TheGuest();
  rex::FillGuest(g.base(), g.buffer, 0, kFileBytes);
  if (!g.ReadThroughHandle() || std::memcmp(rex::HostPtr(g.base(), g.buffer), g.content.data(), kFileBytes) != 0) {
    state.SkipWithError("the data handle did not give the file's bytes");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    benchmark::DoNotOptimize(g.ReadThroughHandle(&state));
    state.ResumeTiming();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kFileBytes);
}
BENCHMARK(BM_DataHandleRead)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_Pread(benchmark::State& state) {
  Guest& g = TheGuest();
  std::vector<char> out(kFileBytes);
  if (!ReadWithPread(g.folder / "big.bin", out) || std::memcmp(out.data(), g.content.data(), kFileBytes) != 0) {
    state.SkipWithError("pread did not give the file's bytes");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(ReadWithPread(g.folder / "big.bin", out));
  state.SetBytesProcessed(int64_t(state.iterations()) * kFileBytes);
}
BENCHMARK(BM_Pread)->UseRealTime()->Unit(benchmark::kMillisecond);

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
  for (auto _ : state) benchmark::DoNotOptimize(read());
  state.SetBytesProcessed(int64_t(state.iterations()) * kFileBytes);
}
BENCHMARK(BM_PreadIntoGuest)->UseRealTime()->Unit(benchmark::kMillisecond);

// The file layer's way of reading without its hand-overs: 128 KiB preads one after another into the
// same guest buffer, on the calling thread. Beside the pread into guest memory it shows what the
// chunking alone costs.
void BM_ChunkedPreadIntoGuest(benchmark::State& state) {
  Guest& g = TheGuest();
  const std::filesystem::path path = g.folder / "big.bin";
  constexpr uint32_t kChunk = 128u << 10;
  auto read = [&] {
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) return false;
    bool whole = true;
    for (uint32_t at = 0; at < kFileBytes && whole; at += kChunk) {
      whole = pread(fd, rex::HostPtr(g.base(), g.buffer + at), kChunk, at) == ssize_t(kChunk);
    }
    close(fd);
    return whole;
  };
  rex::FillGuest(g.base(), g.buffer, 0, kFileBytes);
  if (!read() || std::memcmp(rex::HostPtr(g.base(), g.buffer), g.content.data(), kFileBytes) != 0) {
    state.SkipWithError("chunked pread into guest memory did not give the file's bytes");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(read());
  state.SetBytesProcessed(int64_t(state.iterations()) * kFileBytes);
}
BENCHMARK(BM_ChunkedPreadIntoGuest)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return corvane_bench::RunWithRatios(
      argc, argv,
      {{"BM_DataHandleRead/real_time", "BM_Pread/real_time", "16 MiB through a data handle vs pread (goal <= 2x)", true},
       {"BM_DataHandleRead/real_time", "BM_PreadIntoGuest/real_time",
        "16 MiB through a data handle vs pread into the same guest buffer", true},
       {"BM_ChunkedPreadIntoGuest/real_time", "BM_PreadIntoGuest/real_time",
        "128 KiB preads into the guest buffer vs one pread into it", true}});
}
