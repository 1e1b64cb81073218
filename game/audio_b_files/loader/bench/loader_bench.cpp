// Whole-file loads of 64 KiB to 4 MiB: SndBLoaderRead on the game's configuration (threaded servers)
// against pread of the same file into host memory, in the same run. Each size checks once that both
// sides deliver the same bytes. The counter x_pread is the loader's rate over pread's; the goal is 0.5.
// Both sides read into page-aligned memory: the kernel's copy into a destination off a 64-byte line
// is slower by a tenth or more for 64 KiB, which would weigh on whichever side the allocation put there.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "game/audio_b_base/addresses.h"
#include "game/audio_b_files/addresses.h"
#include "game/audio_b_files/layouts.h"
#include "guest/files.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"
#include "rex/runtime.h"
#include "rex/spin.h"

namespace {

constexpr uint32_t kPage = 4096;

struct Guest {
  rex::Runtime runtime;
  PPCContext ctx;
  uint32_t arena = 0, next = 0;
  std::filesystem::path root;
  Guest() {
    if (!runtime.Setup(rex::PPCImageInfo{})) std::abort();
    rex::memory::BaseHeap* heap = runtime.memory()->LookupHeap(0x40000000u);
    if (!heap->Alloc(64 << 20, 0x10000, rex::memory::kAllocationReserve | rex::memory::kAllocationCommit,
                     rex::memory::kProtectRead | rex::memory::kProtectWrite, false, &arena)) {
      std::abort();
    }
    next = arena + (1 << 20);
    ctx.r1 = next - 0x100;
    root = std::filesystem::temp_directory_path() / ("corvane_sndb_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(root);
    guest::files::SetGameDataRoot(root);
    Call(game::audio_b_base::addr::kSndBBaseInit, {});
    const uint32_t size_out = Bytes(4);
    Call(game::bf::kSndBFsWorkSize, {0, size_out});
    const uint32_t size = rex::Load32(base(), size_out);
    if (Call(game::bf::kSndBFsInit, {0, Bytes(size), size}) != 0) std::abort();
  }
  ~Guest() {
    Call(game::bf::kSndBFsFinish, {});
    std::filesystem::remove_all(root);
  }
  uint8_t* base() { return runtime.base(); }
  uint32_t Bytes(uint32_t n, uint32_t alignment = 16) {
    const uint32_t a = (next + alignment - 1) & ~(alignment - 1);
    next = a + ((n + 15) & ~15u);
    return a;
  }
  uint32_t Call(uint32_t address, std::initializer_list<uint64_t> args) {
    return uint32_t(rex::CallGuest(ctx, base(), address, args));
  }
};

Guest& G() {
  static Guest* g = new Guest();
  return *g;
}

void BM_WholeFileLoad(benchmark::State& state) {
  Guest& g = G();
  const size_t size = size_t(state.range(0));
  const std::string name = "f" + std::to_string(size) + ".bin";
  std::string data(size, '\0');
  std::mt19937 rng{uint32_t(size)};
  for (char& c : data) c = char(rng());
  std::ofstream(g.root / name, std::ios::binary) << data;

  const uint32_t path = g.Bytes(64), out = g.Bytes(16), buffer = g.Bytes(uint32_t(size), kPage);
  rex::StoreString(g.base(), path, "game:\\" + name);
  if (g.Call(game::bf::kSndBLoaderCreateUser, {out}) != 0) std::abort();
  const uint32_t loader = rex::Load32(g.base(), out);
  // The caller watches the status as the servers watch for work: without yielding at first, so the
  // end of a short load is seen when it comes rather than a scheduler round later.
  auto load = [&] {
    if (g.Call(game::bf::kSndBLoaderRead, {loader, 0, path, 0, size, buffer, size}) != 0) std::abort();
    uint32_t status = 1;
    while (!rex::SpinUntil(std::chrono::milliseconds(10), [&] {
      g.Call(game::bf::kSndBLoaderGetStatus, {loader, out});
      status = rex::Load32(g.base(), out);
      return status != 1;
    })) {
    }
    if (status != 2) std::abort();
  };
  const std::unique_ptr<char, void (*)(void*)> host_buffer(static_cast<char*>(std::aligned_alloc(kPage, size)), std::free);
  char* const host = host_buffer.get();
  const int fd = ::open((g.root / name).c_str(), O_RDONLY);
  auto pread_all = [&] {
    size_t done = 0;
    while (done < size) {
      const ssize_t n = ::pread(fd, host + done, size - done, off_t(done));
      if (n <= 0) std::abort();
      done += size_t(n);
    }
  };
  // Both sides deliver the file.
  load();
  pread_all();
  if (std::memcmp(g.base() + buffer, host, size) != 0 || std::memcmp(host, data.data(), size) != 0) {
    state.SkipWithError("the loader and pread disagree");
    return;
  }
  double loader_seconds = 0, pread_seconds = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    load();
    auto t1 = std::chrono::steady_clock::now();
    pread_all();
    auto t2 = std::chrono::steady_clock::now();
    loader_seconds += std::chrono::duration<double>(t1 - t0).count();
    pread_seconds += std::chrono::duration<double>(t2 - t1).count();
  }
  ::close(fd);
  g.Call(game::bf::kSndBLoaderDestroy, {loader});
  const double ratio = pread_seconds / loader_seconds;
  state.counters["x_pread"] = ratio;
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
  state.SetLabel(ratio >= 0.5 ? "goal 0.5 met" : "BELOW THE GOAL OF 0.5");
}
BENCHMARK(BM_WholeFileLoad)->Arg(64 << 10)->Arg(256 << 10)->Arg(1 << 20)->Arg(4 << 20)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
