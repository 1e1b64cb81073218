// Item look-ups through AssetCatalogGetItem on a catalogue of 500 loaded packages of 100 items each,
// beside std::map of the same keys (goal: at most 3x its time); and the relocation of a package of
// about 1 MiB beside a memcpy of the block (goal: at least 0.2x its speed; the relocation side copies
// the block first, so its time includes one memcpy), for a package whose curves and frames carry their
// data and, as the worst case, for one that is all pointers. Both sides are checked to agree first.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <vector>

#include "game/assets/testing/table_builder.h"
#include "corvane_bench/ratios.h"
#include "game/assets/addresses.h"
#include "game/assets/catalogue_records.h"
#include "guest/containers.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"
#include "rex/runtime.h"

namespace {
using game::assets::testing::BuildPackage;
using game::assets::testing::BuildTable;
using game::assets::testing::PutWord;
using game::assets::testing::TableRecord;

constexpr uint32_t kPackages = 500, kItems = 100;

struct Guest {
  rex::Runtime runtime;
  PPCContext ctx;
  uint32_t arena = 0, next = 0;
  std::map<uint32_t, uint32_t> by_key;  // packed key -> item record
  std::vector<uint32_t> queries;
  // The relocation cases: the package's file, where it is copied, and the fields to convert.
  struct Tree {
    std::string bytes;
    std::vector<uint32_t> fields;
    uint32_t block = 0;
  };
  Tree with_payload, tree_only;
  uint32_t tree_name = 0;

  Guest() {
    if (!runtime.Setup(rex::PPCImageInfo{})) std::abort();
    rex::memory::BaseHeap* heap = runtime.memory()->LookupHeap(0x40000000u);
    if (!heap->Alloc(64 << 20, 0x10000, rex::memory::kAllocationReserve | rex::memory::kAllocationCommit,
                     rex::memory::kProtectRead | rex::memory::kProtectWrite, false, &arena)) {
      std::abort();
    }
    ctx.r1 = arena + (1 << 20) - 0x100;
    next = arena + (1 << 20);
    BuildCatalogue();
    tree_name = Put(std::string("bench\0", 6));
    BuildTree(with_payload, true);
    BuildTree(tree_only, false);
  }
  uint8_t* base() { return runtime.base(); }
  uint32_t Bytes(uint32_t n) {
    const uint32_t a = next;
    next += (n + 15) & ~15u;
    return a;
  }
  uint32_t Put(const std::string& s) {
    const uint32_t a = Bytes(uint32_t(s.size()));
    rex::CopyToGuest(base(), a, s.data(), s.size());
    return a;
  }

  void BuildCatalogue() {
    std::mt19937 rng(5);
    std::vector<TableRecord> records;
    for (uint32_t i = 0; i < kPackages; ++i) {
      TableRecord rec{(i * 7) % 4096, "label", "file", 0, {}};
      for (uint32_t k = 0; k < kItems; ++k) rec.items.push_back({(k * 613 + i) % 65536, "item"});
      records.push_back(rec);
    }
    const std::string table = BuildTable(records).bytes;
    const uint32_t at = Put(table);
    rex::CallGuest(ctx, base(), game::as::kAssetCatalogBuildTables, {game::as::kAssetCatalog, at, table.size(), 0});
    guest::GuestVector packages(ctx, base(), game::as::kAssetPackageVector, game::assets::package::kSize);
    packages.Resize(kPackages);
    const std::string data = BuildPackage(kItems);
    for (uint32_t i = 0; i < kPackages; ++i) {
      const uint32_t p = packages.At(i);
      const uint32_t block = Put(data);
      rex::CallGuest(ctx, base(), game::as::kAssetPackageRelocate, {block, data.size(), 0});
      rex::Store32(base(), p + game::assets::package::kVtable, game::as::kAssetPackageVtable);
      rex::Store32(base(), p + game::assets::package::kData, block);
      rex::Store8(base(), p + game::assets::package::kLoaded, 1);
      for (uint32_t k = 0; k < kItems; ++k) {
        const uint32_t packed = (records[i].group << 16) | records[i].items[k].first;
        by_key[packed] = rex::Load32(base(), block + 8 + 4 * k);
      }
    }
    for (const auto& [key, item] : by_key) queries.push_back(key);
    std::shuffle(queries.begin(), queries.end(), rng);
    for (uint32_t q : queries) {
      if (uint32_t(rex::CallGuest(ctx, base(), game::as::kAssetCatalogGetItem, {q})) != by_key[q]) std::abort();
    }
  }

  // About 1 MiB of items, each with a first block, two groups of three elements (entries, curve
  // sets, third blocks, linked elements) and two frame sequences. With `payload`, every curve record points at its own
  // key table of 2 to 8 keys and every marker and frame sequence at its own data, as in a package
  // made by the game's tools; without, every field points at one word, so the block is all tree.
  void BuildTree(Tree& t, bool payload) {
    std::mt19937 rng(payload ? 7 : 8);
    std::string& s = t.bytes;
    const uint32_t n = payload ? 120 : 600;
    PutWord(s, 0, n);
    PutWord(s, 4, 8);
    t.fields.push_back(4);
    s.resize(8 + 4 * n, '\0');
    auto alloc = [&](uint32_t size) {
      const uint32_t at = uint32_t(s.size());
      s.resize(at + size, '\x11');
      return at;
    };
    auto ref = [&](uint32_t field, uint32_t target) {
      PutWord(s, field, target);
      t.fields.push_back(field);
    };
    // A curve record's pointer (its count is the word before) and a pointer to plain data. Without
    // payload every curve has one point, at offset 16.
    auto curve = [&](uint32_t field) {
      const uint32_t keys = payload ? 2 + rng() % 7 : 1;
      PutWord(s, field - 4, keys);
      ref(field, payload ? alloc(12 * keys) : 16);
    };
    auto data = [&](uint32_t field, uint32_t size) { ref(field, payload ? alloc(size) : 16); };
    for (uint32_t k = 0; k < n; ++k) {
      const uint32_t item = alloc(52);
      ref(8 + 4 * k, item);
      const uint32_t first = alloc(104);
      ref(item + 24, first);
      for (uint32_t f = 0; f < 13; ++f) curve(first + 4 + 8 * f);
      const uint32_t groups = alloc(16);
      PutWord(s, item + 28, 2);
      ref(item + 32, groups);
      for (uint32_t g = 0; g < 2; ++g) {
        const uint32_t elements = alloc(3 * 52);
        PutWord(s, groups + 8 * g, 3);
        ref(groups + 8 * g + 4, elements);
        for (uint32_t e = elements; e < elements + 3 * 52; e += 52) {
          for (uint32_t f : {0u, 28u}) data(e + f, 32);
          // Each element is linked to the one before it in its group; without payload the first to
          // the last, so every field is a pointer.
          if (e == elements && payload) {
            PutWord(s, e + 32, 0);
          } else {
            ref(e + 32, e != elements ? e - 52 : elements + 2 * 52);
          }
          const uint32_t entries = alloc(36);
          PutWord(s, e + 36, 3);
          ref(e + 40, entries);
          for (uint32_t m = 0; m < 3; ++m) data(entries + 12 * m + 4, 16);
          const uint32_t set = alloc(72), set3 = alloc(64), third = alloc(32);
          for (uint32_t f = 0; f < 8; ++f) curve(set + 8 + 8 * f);
          ref(set + 68, set3);
          for (uint32_t f = 0; f < 8; ++f) curve(set3 + 4 + 8 * f);
          ref(e + 44, set);
          for (uint32_t f = 0; f < 4; ++f) curve(third + 4 + 8 * f);
          ref(e + 48, third);
        }
      }
      const uint32_t seqs = alloc(40);
      PutWord(s, item + 36, 2);
      ref(item + 40, seqs);
      for (uint32_t q = 0; q < 2; ++q) {
        PutWord(s, seqs + 20 * q + 12, payload ? 3 : 1);  // frames of 20 bytes
        data(seqs + 20 * q + 16, 64);
      }
      PutWord(s, item + 48, 0);
    }
    t.block = Bytes(uint32_t(s.size()));
    // The relocation agrees with base + offset at every field, and leaves every other word.
    if (!RelocateOnce(t)) std::abort();
    std::string expected = s;
    for (uint32_t f : t.fields) {
      uint32_t v = 0;
      for (int b = 0; b < 4; ++b) v = v << 8 | uint8_t(s[f + b]);
      PutWord(expected, f, v + t.block);
    }
    if (std::memcmp(base() + t.block, expected.data(), expected.size()) != 0) std::abort();
  }

  bool RelocateOnce(const Tree& t) {
    std::memcpy(base() + t.block, t.bytes.data(), t.bytes.size());
    return rex::CallGuest(ctx, base(), game::as::kAssetPackageRelocate, {t.block, t.bytes.size(), tree_name}) == 1;
  }
};

Guest& G() {
  static Guest g;
  return g;
}

void BM_CatalogGetItem(benchmark::State& state) {
  Guest& g = G();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(rex::CallGuest(g.ctx, g.base(), game::as::kAssetCatalogGetItem, {g.queries[i]}));
    if (++i == g.queries.size()) i = 0;
  }
}
BENCHMARK(BM_CatalogGetItem);

void BM_StdMapFind(benchmark::State& state) {
  Guest& g = G();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(g.by_key.find(g.queries[i])->second);
    if (++i == g.queries.size()) i = 0;
  }
}
BENCHMARK(BM_StdMapFind);

// The copy is part of loading a package; the relocation side does both.
void CopyAndRelocate(benchmark::State& state, Guest::Tree Guest::*tree) {
  Guest& g = G();
  for (auto _ : state) benchmark::DoNotOptimize(g.RelocateOnce(g.*tree));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t((g.*tree).bytes.size()));
}
void Copy(benchmark::State& state, Guest::Tree Guest::*tree) {
  Guest& g = G();
  const Guest::Tree& t = g.*tree;
  for (auto _ : state) {
    std::memcpy(g.base() + t.block, t.bytes.data(), t.bytes.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(t.bytes.size()));
}
BENCHMARK_CAPTURE(CopyAndRelocate, Package, &Guest::with_payload);
BENCHMARK_CAPTURE(Copy, Package, &Guest::with_payload);
BENCHMARK_CAPTURE(CopyAndRelocate, TreeOnly, &Guest::tree_only);
BENCHMARK_CAPTURE(Copy, TreeOnly, &Guest::tree_only);

}  // namespace

int main(int argc, char** argv) {
  return corvane_bench::RunWithRatios(
      argc, argv,
      {{"BM_CatalogGetItem", "BM_StdMapFind", "GetItem vs std::map (goal <= 3)"},
       {"CopyAndRelocate/Package", "Copy/Package", "package: copy + relocation vs memcpy (goal <= 5, i.e. >= 0.2x speed)"},
       {"CopyAndRelocate/TreeOnly", "Copy/TreeOnly", "tree without payload, the worst case: copy + relocation vs memcpy"}});
}
