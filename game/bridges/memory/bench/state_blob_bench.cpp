// Loading a state blob of the largest size (40 entities, 21,760 steps: every entry of both arrays)
// through StateBlobLoad, which checks the whole blob and then reads it field by field through the
// state stream, beside a plain loop that unpacks the same bytes straight into the same records and
// arrays. Both sides must leave the same recording, logs and settings before any timing; the program
// prints the ratio of their median times.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <span>
#include <vector>

#include "corvane_bench/ratios.h"
#include "game/bridges/addresses.h"
#include "game/bridges/recording_layout.h"
#include "game/top_level/heap_addresses.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"
#include "rex/runtime.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kEntities = 40, kSteps = game::bridges::recording::kSampleCapacity;
constexpr uint32_t kSampleBytes = game::bridges::recording::kSampleCapacity * game::bridges::sample_entry::kSize;
constexpr uint32_t kEntityBytes = game::bridges::recording::kEntityCapacity * game::bridges::entity_entry::kSize;

// A blob record's fields in order: guest offset and width (a float is its 32-bit pattern).
struct Field {
  uint32_t offset, width;
};
constexpr Field kSampleFields[] = {{0, 4},  {4, 2},  {6, 2},  {8, 2},  {10, 2}, {12, 2}, {14, 2}, {16, 1}, {17, 1},
                                   {18, 1}, {19, 1}, {20, 2}, {22, 2}, {24, 1}, {25, 1}, {26, 2}, {28, 2}};
constexpr Field kEntityFields[] = {{0, 4}, {4, 4}, {8, 2}, {10, 2}, {12, 2}, {14, 2}, {16, 2}};

struct Writer {
  Bytes out;
  std::mt19937 rng{52};
  void Le(uint32_t v, uint32_t width) {
    for (uint32_t i = 0; i < width; ++i) out.push_back(uint8_t(v >> (8 * i)));
  }
  void Random(std::span<const Field> fields) {
    for (const Field& f : fields) Le(rng(), f.width);
  }
};

// Course 0 (the pair log), mode 2, every entry of both arrays.
Bytes LargestBlob() {
  Writer w;
  w.Le(0x4352, 2), w.Le(5, 2), w.Le(game::bridges::state_record::kTailSize, 4), w.Le(32, 4), w.Le(20, 4), w.Le(0, 1);
  w.Le(w.rng() & ~7u, 4), w.Le(w.rng(), 1), w.Le(1, 1), w.Le(0, 1), w.Le(w.rng(), 4), w.Le(w.rng(), 4);
  w.Le(2, 1), w.Le(7, 1), w.Le(9, 1);  // mode 2 and its two parameter bytes
  w.Le(1, 1), w.Le(0, 1), w.Le(0, 1);  // run settings, course 0
  for (uint32_t i = 0; i < game::bridges::pair_log::kCount; ++i) w.Le(i % 2 ? 16 : 0, 1), w.Le(w.rng(), 1);
  w.Le(kEntities, 4), w.Le(kSteps, 4);
  for (uint32_t i = 0; i < kSteps; ++i) w.Random(kSampleFields);
  for (uint32_t i = 0; i < kEntities * kSteps; ++i) w.Random(kEntityFields);
  w.Le(0, 1);
  return w.out;
}

// The plain side: each field of the blob from its little-endian bytes to its big-endian place.
struct Unpacker {
  const uint8_t* p;
  uint8_t* base;
  void To(uint32_t guest, uint32_t width) {
    uint8_t* to = rex::HostPtr(base, guest);
    for (uint32_t i = 0; i < width; ++i) to[i] = p[width - 1 - i];
    p += width;
  }
  void Records(uint32_t array, uint32_t stride, uint32_t count, std::span<const Field> fields) {
    for (uint32_t i = 0; i < count; ++i) {
      for (const Field& f : fields) To(array + stride * i + f.offset, f.width);
    }
  }
};

[[gnu::noinline]] void PlainUnpack(uint8_t* base, const Bytes& blob) {
  Unpacker u{blob.data() + 17, base};
  const uint32_t packed = uint32_t(u.p[0]) | uint32_t(u.p[1]) << 8 | uint32_t(u.p[2]) << 16 | uint32_t(u.p[3]) << 24;
  u.p += 4;
  const uint32_t record = game::br::kStateRecordC17C;
  const uint8_t flags = rex::Load8(base, record + game::bridges::state_record::kFlags);
  rex::Store8(base, record + game::bridges::state_record::kFlags,
              uint8_t((flags & game::bridges::state_record::kFlagsKept) | (packed & 1) << 7 | (packed & 2) << 5 | (packed & 4) << 3));
  rex::Store32(base, record + game::bridges::state_record::kValue,
               (rex::Load32(base, record + game::bridges::state_record::kValue) & game::bridges::state_record::kValueKept) | (packed & ~game::bridges::state_record::kValueKept));
  u.To(record + game::bridges::state_record::kTailByte, 1), u.To(record + game::bridges::state_record::kTailFlag1, 1), u.To(record + game::bridges::state_record::kTailFlag2, 1);
  u.To(record + game::bridges::state_record::kTailWord1, 4), u.To(record + game::bridges::state_record::kTailWord2, 4);
  u.p += 3;  // the mode part: the blob's mode 2 is the one in place already
  u.To(game::br::kRunSettings, 1), u.To(game::br::kRunSettings + 1, 1), u.To(game::br::kRunSettings + 2, 1);
  const uint32_t log = game::br::kPairLog + game::bridges::pair_log::kEntries;
  for (uint32_t i = 0; i < game::bridges::pair_log::kCount; ++i) u.To(log + 2 * i, 1), u.To(log + 2 * i + 1, 1);
  u.To(game::br::kRecording + game::bridges::recording::kEntityCount, 4), u.To(game::br::kRecording + game::bridges::recording::kSampleCount, 4);
  const uint32_t a = rex::Load32(base, game::br::kRecording + game::bridges::recording::kEntityCount);
  const uint32_t b = rex::Load32(base, game::br::kRecording + game::bridges::recording::kSampleCount);
  u.Records(rex::Load32(base, game::br::kRecording + game::bridges::recording::kSamples), 32, b, kSampleFields);
  u.Records(rex::Load32(base, game::br::kRecording + game::bridges::recording::kEntities), 20, a * b, kEntityFields);
}

struct Bench {
  rex::Runtime runtime;
  PPCContext ctx{};
  Bytes blob = LargestBlob();
  uint32_t blob_at = 0, copy = 0, samples = 0, entities = 0;
  bool copy_taken = false;

  Bench() {
    if (!runtime.Setup(rex::PPCImageInfo{})) std::abort();
    auto* heap = runtime.memory()->LookupHeap(0x40000000u);
    auto alloc = [&](uint32_t size) {
      uint32_t a = 0;
      if (!heap->Alloc(size, 0x10000, rex::memory::kAllocationReserve | rex::memory::kAllocationCommit,
                       rex::memory::kProtectRead | rex::memory::kProtectWrite, false, &a)) {
        std::abort();
      }
      return a;
    };
    ctx.r1 = alloc(0x40000) + 0x40000 - 0x100;
    blob_at = alloc(uint32_t(blob.size()));
    rex::CopyToGuest(base(), blob_at, blob.data(), blob.size());
    copy = alloc(uint32_t(blob.size()));  // the stream's copy of the blob, the one block it asks for
    samples = alloc(kSampleBytes);
    entities = alloc(kEntityBytes);
    Current() = this;
    runtime.dispatcher()->SetFunction(game::top_level::addr::kHeapAlloc, HeapAlloc);
    runtime.dispatcher()->SetFunction(game::top_level::addr::kHeapFree, HeapFree);
    rex::Store32(base(), game::br::kRecording + game::bridges::recording::kSamples, samples);
    rex::Store32(base(), game::br::kRecording + game::bridges::recording::kEntities, entities);
  }
  uint8_t* base() { return runtime.base(); }
  static Bench*& Current() {
    static Bench* bench = nullptr;
    return bench;
  }
  static void HeapAlloc(PPCContext& ctx, uint8_t*) {
    Bench& b = *Current();
    ctx.r3 = !b.copy_taken && ctx.r4 <= b.blob.size() ? (b.copy_taken = true, b.copy) : 0;
  }
  static void HeapFree(PPCContext&, uint8_t*) { Current()->copy_taken = false; }

  uint32_t Load() { return uint32_t(rex::CallGuest(ctx, base(), game::br::kStateBlobLoad, {blob.size(), blob_at})); }

  // What a load leaves: the state record, settings, logs, the recording's counts and both arrays.
  Bytes Outcome() {
    const uint8_t* b = base();
    Bytes out(b + game::br::kStateRecordC17C, b + game::br::kRecording + game::bridges::recording::kSamples);
    out.insert(out.end(), b + samples, b + samples + kSampleBytes);
    out.insert(out.end(), b + entities, b + entities + kEntityBytes);
    return out;
  }
  void Clear() {
    rex::FillGuest(base(), game::br::kStateRecordC17C, 0, game::br::kRecording + game::bridges::recording::kSamples - game::br::kStateRecordC17C);
    rex::FillGuest(base(), samples, 0, kSampleBytes);
    rex::FillGuest(base(), entities, 0, kEntityBytes);
  }
};

Bench& Shared() {
  static Bench* bench = [] {
    auto* b = new Bench();
    b->Clear();
    if (b->Load() != 1) {
      std::fprintf(stderr, "the largest blob did not load\n");
      std::abort();
    }
    const Bytes loaded = b->Outcome();
    b->Clear();
    PlainUnpack(b->base(), b->blob);
    if (b->Outcome() != loaded) {
      std::fprintf(stderr, "the load and the plain unpacking left different records\n");
      std::abort();
    }
    return b;
  }();
  return *bench;
}

void BM_StateBlobLoad(benchmark::State& state) {
  Bench& b = Shared();
  for (auto _ : state) benchmark::DoNotOptimize(b.Load());
  state.SetBytesProcessed(int64_t(state.iterations() * b.blob.size()));
}

void BM_PlainUnpack(benchmark::State& state) {
  Bench& b = Shared();
  for (auto _ : state) {
    PlainUnpack(b.base(), b.blob);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations() * b.blob.size()));
}

BENCHMARK(BM_StateBlobLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainUnpack)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return corvane_bench::RunWithRatios(argc, argv,
                                      {{"BM_StateBlobLoad", "BM_PlainUnpack", "largest state blob: load vs plain unpacking"}});
}
