// Whole-file overlapped reads through the file slots (the platform's I/O thread reads, the main
// thread polls as the resource manager does) beside pread of the same files into the same guest
// buffer, in the same run. Both sides are checked to read the same bytes first; the ratios of their
// wall times (the slot's read happens on another thread) are printed at the end, at most 2x being the
// goal. A small file is read in less time than one hand-over between threads takes, so its ratio
// stays high.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "corvane_bench/ratios.h"
#include "game/resources/addresses.h"
#include "game/resources/loading_records.h"
#include "guest/files.h"
#include "guest/imports.h"
#include "guest/kernel.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"
#include "rex/runtime.h"

namespace {
constexpr uint32_t kSizes[] = {64u << 10, 256u << 10, 1u << 20, 8u << 20};

struct Guest {
  rex::Runtime runtime;
  PPCContext ctx;
  std::filesystem::path root;
  uint32_t arena = 0, next = 0, buffer = 0;
  std::map<uint32_t, uint32_t> slot_by_size;
  std::map<uint32_t, int> fd_by_size;

  Guest() {
    if (!runtime.Setup(rex::PPCImageInfo{})) std::abort();
    rex::memory::BaseHeap* heap = runtime.memory()->LookupHeap(0x40000000u);
    if (!heap->Alloc(32 << 20, 0x10000, rex::memory::kAllocationReserve | rex::memory::kAllocationCommit,
                     rex::memory::kProtectRead | rex::memory::kProtectWrite, false, &arena)) {
      std::abort();
    }
    ctx.r1 = arena + (1 << 20) - 0x100;
    next = arena + (1 << 20);
    buffer = Bytes(kSizes[3]);
    root = std::filesystem::temp_directory_path() / ("corvane_read_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(root);
    guest::files::SetGameDataRoot(root);
    rex::CallGuest(ctx, base(), game::res::kFileSlotsInit);
    for (uint32_t size : kSizes) {
      const std::string name = "f" + std::to_string(size);
      std::string content(size, '\0');
      for (uint32_t i = 0; i < size; ++i) content[i] = char(i * 131 + i / 4099);
      std::ofstream(root / name, std::ios::binary).write(content.data(), std::streamsize(size));
      const uint32_t path = Bytes(64);
      rex::StoreString(base(), path, "game:/" + name);
      slot_by_size[size] = uint32_t(rex::CallGuest(ctx, base(), game::res::kFileSlotOpen, {path, 1, 1}));
      fd_by_size[size] = ::open((root / name).c_str(), O_RDONLY | O_CLOEXEC);
      if (slot_by_size[size] == 0 || fd_by_size[size] < 0) std::abort();
    }
  }
  ~Guest() { std::filesystem::remove_all(root); }
  uint8_t* base() { return runtime.base(); }
  uint32_t Bytes(uint32_t n) {
    const uint32_t a = next;
    next += (n + 15) & ~15u;
    return a;
  }

  // One overlapped read of the whole file: started, waited for on the slot's event (as a caller with
  // nothing else to do waits), then polled; the slot's state.
  int32_t SlotRead(uint32_t size) {
    const uint32_t id = slot_by_size[size];
    rex::CallGuest(ctx, base(), game::res::kFileSlotReadAsync, {id, 0, size, buffer});
    rex::CallGuest(ctx, base(), guest::kWaitForObject,
                   {rex::Load32(base(), game::res::kFileSlots + (id - 1) * game::resources::file_slot::kSize + game::resources::file_slot::kEvent), guest::kInfinite});
    int32_t state;
    do {
      state = int32_t(rex::CallGuest(ctx, base(), game::res::kFileSlotPoll, {id}));
    } while (state == game::resources::file_slot::kReading);
    return state;
  }
  ssize_t Pread(uint32_t size) { return ::pread(fd_by_size[size], rex::HostPtr(base(), buffer), size, 0); }
};

Guest& G() {
  static Guest* g = new Guest();
  return *g;
}

void CheckSameOutput() {
  Guest& g = G();
  for (uint32_t size : kSizes) {
    rex::FillGuest(g.base(), g.buffer, 0, size);
    if (g.Pread(size) != ssize_t(size)) std::exit(1);
    const std::string expected(reinterpret_cast<const char*>(rex::HostPtr(g.base(), g.buffer)), size);
    rex::FillGuest(g.base(), g.buffer, 0, size);
    if (g.SlotRead(size) != game::resources::file_slot::kComplete ||
        std::memcmp(rex::HostPtr(g.base(), g.buffer), expected.data(), size) != 0) {
      std::fprintf(stderr, "the slot's read of %u bytes differs from pread\n", size);
      std::exit(1);
    }
  }
}

void BM_SlotOverlappedRead(benchmark::State& state) {
  const uint32_t size = uint32_t(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(G().SlotRead(size));
  state.SetBytesProcessed(int64_t(state.iterations()) * size);
}
void BM_Pread(benchmark::State& state) {
  const uint32_t size = uint32_t(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(G().Pread(size));
  state.SetBytesProcessed(int64_t(state.iterations()) * size);
}
BENCHMARK(BM_SlotOverlappedRead)->Arg(kSizes[0])->Arg(kSizes[1])->Arg(kSizes[2])->Arg(kSizes[3])->UseRealTime();
BENCHMARK(BM_Pread)->Arg(kSizes[0])->Arg(kSizes[1])->Arg(kSizes[2])->Arg(kSizes[3])->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  CheckSameOutput();
  std::vector<corvane_bench::Ratio> ratios;
  for (uint32_t size : kSizes) {
    const std::string arg = "/" + std::to_string(size) + "/real_time";
    corvane_bench::Ratio r{"BM_SlotOverlappedRead" + arg, "BM_Pread" + arg,
                           "overlapped slot read / pread, " + std::to_string(size) + " bytes (goal <= 2x)"};
    r.real_time = true;
    ratios.push_back(r);
  }
  return corvane_bench::RunWithRatios(argc, argv, ratios);
}
