// Name lookups in a 1,000-entry bank (the python bank writer's, loaded in place): the data object's
// entry lookup through the table reader's sorted index, beside a plain linear scan of the same names
// on the host. Both are checked to find the same row for every name first; the lookups per second
// of each and the ratio scan time / lookup time are printed (goal: above 1).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "game/audio_b_base/addresses.h"
#include "game/audio_b_modules/addresses.h"
#include "game/audio_b_modules/object_slots.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"
#include "rex/runtime.h"

namespace {

constexpr uint32_t kEntries = 1000;
constexpr uint32_t kHeapSize = 16u << 20;

std::vector<uint8_t> WriterBank() {
  std::vector<uint8_t> bytes;
  FILE* p = popen("/usr/bin/python3 " BANK_ORACLE " bulk-1000", "r");
  if (p == nullptr) return bytes;
  std::string line, rest;
  for (int c; (c = std::fgetc(p)) != EOF && c != '\n';) line.push_back(char(c));
  for (int c; (c = std::fgetc(p)) != EOF;) rest.push_back(char(c));  // the model's answers: not used here
  pclose(p);
  if (line.rfind("BANK ", 0) != 0) return bytes;
  for (size_t i = 5; i + 1 < line.size(); i += 2) bytes.push_back(uint8_t(std::stoi(line.substr(i, 2), nullptr, 16)));
  return bytes;
}

std::string Name(uint32_t i) {
  char text[16];
  std::snprintf(text, sizeof text, "sound_%05u", i);
  return text;
}

struct Bench {
  rex::Runtime runtime;
  PPCContext ctx;
  uint32_t object = 0, status = 0, next = 0;
  std::vector<uint32_t> keys;       // the names in guest memory
  std::vector<std::string> names;   // the same names on the host, in row order

  uint8_t* base() { return runtime.base(); }
  uint32_t Bytes(uint32_t n) {
    const uint32_t at = next;
    next += (n + 15) & ~15u;
    return at;
  }
  uint64_t Call(uint32_t fn, std::initializer_list<uint64_t> args) { return rex::CallGuest(ctx, base(), fn, args); }

  Bench() {
    if (!runtime.Setup(rex::PPCImageInfo{})) std::abort();
    uint32_t arena = 0;
    rex::memory::BaseHeap* heap = runtime.memory()->LookupHeap(0x40000000u);
    if (!heap->Alloc(32 << 20, 0x10000, rex::memory::kAllocationReserve | rex::memory::kAllocationCommit,
                     rex::memory::kProtectRead | rex::memory::kProtectWrite, false, &arena)) {
      std::abort();
    }
    ctx.r1 = arena + (1 << 20) - 0x100;
    next = arena + (1 << 20);
    rex::Store32(base(), game::ba::kNotifyCallback, 0);
    Call(game::ba::kSndBBaseInit, {});
    const uint32_t allocator = uint32_t(Call(game::ba::kSndBHeapCreate, {Bytes(kHeapSize), kHeapSize}));
    const std::vector<uint8_t> bank = WriterBank();
    if (bank.empty()) {
      std::fprintf(stderr, "the bank writer (python3 with numpy) did not run\n");
      std::abort();
    }
    const uint32_t data = Bytes(uint32_t(bank.size()));
    rex::CopyToGuest(base(), data, bank.data(), bank.size());
    status = Bytes(4);
    object = uint32_t(Call(game::bm::kSndBCreateDataObject, {allocator, status}));
    if (object == 0 || Call(game::bm::kSndBDataObjectLoadInPlace, {object, data, bank.size(), status}) != 1) {
      std::fprintf(stderr, "the bank did not load (status %d)\n", int32_t(rex::Load32(base(), status)));
      std::abort();
    }
    for (uint32_t i = 0; i < kEntries; ++i) {
      names.push_back(Name(i));
      keys.push_back(Bytes(16));
      rex::StoreString(base(), keys.back(), names.back());
    }
  }
  uint32_t Find(uint32_t i) { return uint32_t(Call(game::bm::kSndBDataObjectFindEntry, {object, keys[i], status})); }
};

Bench& TheBench() {
  static Bench bench;
  return bench;
}

// The reference: the first row whose name equals the key, compared byte by byte.
uint32_t LinearScan(const std::vector<std::string>& names, const char* key) {
  for (uint32_t r = 0; r < names.size(); ++r) {
    if (std::strcmp(names[r].c_str(), key) == 0) return r;
  }
  return 0xFFFFFFFFu;
}

// Keys in a scattered order, the same for both.
uint32_t Scatter(uint64_t n) { return uint32_t((n * 617) % kEntries); }

void BM_FindEntry(benchmark::State& st) {
  Bench& b = TheBench();
  uint64_t n = 0;
  for (auto _ : st) benchmark::DoNotOptimize(b.Find(Scatter(n++)));
  st.counters["lookups_per_s"] = benchmark::Counter(double(st.iterations()), benchmark::Counter::kIsRate);
}
void BM_LinearScan(benchmark::State& st) {
  Bench& b = TheBench();
  uint64_t n = 0;
  for (auto _ : st) benchmark::DoNotOptimize(LinearScan(b.names, b.names[Scatter(n++)].c_str()));
  st.counters["lookups_per_s"] = benchmark::Counter(double(st.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FindEntry)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_LinearScan)->Unit(benchmark::kNanosecond);

double g_find_ns = 0, g_scan_ns = 0;
class Reporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const std::string name = run.benchmark_name();
      if (name.find("FindEntry") != std::string::npos) g_find_ns = run.GetAdjustedRealTime();
      if (name.find("LinearScan") != std::string::npos) g_scan_ns = run.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

bool SameRows() {
  Bench& b = TheBench();
  for (uint32_t i = 0; i < kEntries; ++i) {
    const uint32_t want = LinearScan(b.names, b.names[i].c_str());
    if (b.Find(i) != want || want != i) {
      std::fprintf(stderr, "%s: the lookup gives row %u, the scan %u\n", b.names[i].c_str(), b.Find(i), want);
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (!SameRows()) return 1;
  Reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  if (g_find_ns > 0 && g_scan_ns > 0) {
    std::printf("name lookups in a %u-entry bank: %.0f/s through the sorted index, %.0f/s by a linear scan; "
                "scan time / lookup time = %.2f (goal above 1)\n",
                kEntries, 1e9 / g_find_ns, 1e9 / g_scan_ns, g_scan_ns / g_find_ns);
  }
  benchmark::Shutdown();
  return 0;
}
