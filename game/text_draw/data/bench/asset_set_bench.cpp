// Texture look-ups by draw key through AssetSetGetTexture on 2,000 ready asset sets of 8 textures
// each, beside std::lower_bound over host arrays of the same keys (goal: at most 3x its time). Both
// sides are checked to give the same record for every query first.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "corvane_bench/ratios.h"
#include "game/text_draw/addresses.h"
#include "game/text_draw/data_layout.h"
#include "guest/containers.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"
#include "rex/runtime.h"

namespace {
constexpr uint32_t kSets = 2000, kTextures = 8;

void Word(std::string& s, uint32_t v) {
  for (int b = 3; b >= 0; --b) s.push_back(char(v >> (8 * b)));
}

struct Fixture {
  rex::Runtime runtime;
  PPCContext ctx;
  uint32_t arena = 0;
  // The host side: set keys sorted, with each set's sorted item ids and records by position.
  struct HostSet {
    uint32_t key;
    std::vector<uint32_t> ids;      // sorted
    std::vector<uint32_t> records;  // by sorted id: the record of that item's position
  };
  std::vector<HostSet> host;
  std::vector<uint32_t> queries;

  Fixture() {
    if (!runtime.Setup(rex::PPCImageInfo{})) std::abort();
    rex::memory::BaseHeap* heap = runtime.memory()->LookupHeap(0x40000000u);
    if (!heap->Alloc(16 << 20, 0x10000, rex::memory::kAllocationReserve | rex::memory::kAllocationCommit,
                     rex::memory::kProtectRead | rex::memory::kProtectWrite, false, &arena)) {
      std::abort();
    }
    ctx.r1 = arena + (1 << 20) - 0x100;
    Build();
  }
  uint8_t* base() { return runtime.base(); }

  void Build() {
    std::mt19937 rng(9);
    // Set keys 0-2047 shuffled, 2,000 of them; texture ids with bit 16 set, 8 per set.
    std::vector<uint32_t> keys(2048);
    for (uint32_t i = 0; i < keys.size(); ++i) keys[i] = i;
    std::shuffle(keys.begin(), keys.end(), rng);
    keys.resize(kSets);
    // The table file: header, records, then per set an empty list A, list B and its items; one name.
    std::string file;
    Word(file, kSets);
    Word(file, 8);
    const uint32_t records = 8, lists = records + 20 * kSets;
    const uint32_t items = lists + kSets * 16, name = items + kSets * kTextures * 8;
    std::vector<std::vector<uint32_t>> ids(kSets);
    for (uint32_t k = 0; k < kSets; ++k) {
      Word(file, keys[k]);
      Word(file, name);
      Word(file, name);
      Word(file, lists + 16 * k);
      Word(file, lists + 16 * k + 8);
    }
    for (uint32_t k = 0; k < kSets; ++k) {
      Word(file, 0);
      Word(file, items);
      Word(file, kTextures);
      Word(file, items + k * kTextures * 8);
    }
    for (uint32_t k = 0; k < kSets; ++k) {
      for (uint32_t j = 0; j < kTextures; ++j) {
        const uint32_t id = 0x10000 | (j * 8000 + rng() % 8000);  // distinct within the set
        ids[k].push_back(id);
        Word(file, id);
        Word(file, name);
      }
    }
    file += std::string("n\0", 2);
    const uint32_t at = arena + (2 << 20);
    rex::CopyToGuest(base(), at, file.data(), file.size());
    if (rex::CallGuest(ctx, base(), game::td::kAssetSetTableBuild, {game::td::kAssetSetTable, at, file.size()}) != 1) std::abort();

    // Ready entries whose texture records are made-up addresses.
    guest::GuestVector entries(ctx, base(), game::td::kAssetSetEntries, game::text_draw::asset_entry::kSize);
    entries.Resize(kSets);
    const uint32_t by_index = game::td::kAssetSetTable + game::text_draw::asset_table::kByIndex;
    for (uint32_t k = 0; k < kSets; ++k) {
      const uint32_t e = entries.At(k);
      const uint32_t pair = rex::Load32(base(), by_index) + k * game::text_draw::asset_pair::kSize;
      rex::Store32(base(), e + game::text_draw::asset_entry::kDescriptor, pair + game::text_draw::asset_pair::kDescriptor);
      rex::Store8(base(), e + game::text_draw::asset_entry::kSpriteDone, 1);
      rex::Store8(base(), e + game::text_draw::asset_entry::kTextureDone, 1);
      guest::GuestVector textures(ctx, base(), e + game::text_draw::asset_entry::kTextures, 4);
      for (uint32_t j = 0; j < kTextures; ++j) rex::Store32(base(), textures.PushBack(), 0x60000000u + k * 64 + j);
    }
    for (uint32_t k = 0; k < kSets; ++k) {
      HostSet s{keys[k], {}, {}};
      std::vector<std::pair<uint32_t, uint32_t>> by_id;
      for (uint32_t j = 0; j < kTextures; ++j) by_id.push_back({ids[k][j], 0x60000000u + k * 64 + j});
      std::sort(by_id.begin(), by_id.end());
      for (auto [id, record] : by_id) {
        s.ids.push_back(id);
        s.records.push_back(record);
      }
      host.push_back(s);
      for (uint32_t id : ids[k]) queries.push_back(keys[k] << 17 | id);
    }
    std::sort(host.begin(), host.end(), [](const HostSet& a, const HostSet& b) { return a.key < b.key; });
    std::shuffle(queries.begin(), queries.end(), rng);
    for (uint32_t q : queries) {
      if (uint32_t(rex::CallGuest(ctx, base(), game::td::kAssetSetGetTexture, {q})) != Host(q)) std::abort();
    }
  }

  uint32_t Host(uint32_t key) const {
    const uint32_t set = (key >> 17) & 0x7FF, id = key & 0x1FFFF;
    auto s = std::lower_bound(host.begin(), host.end(), set, [](const HostSet& h, uint32_t k) { return h.key < k; });
    if (s == host.end() || s->key != set) return 0;
    auto i = std::lower_bound(s->ids.begin(), s->ids.end(), id);
    if (i == s->ids.end() || *i != id) return 0;
    return s->records[size_t(i - s->ids.begin())];
  }
};

Fixture& F() {
  static Fixture f;
  return f;
}

void BM_AssetSetGetTexture(benchmark::State& state) {
  Fixture& f = F();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(rex::CallGuest(f.ctx, f.base(), game::td::kAssetSetGetTexture, {f.queries[i]}));
    if (++i == f.queries.size()) i = 0;
  }
}
BENCHMARK(BM_AssetSetGetTexture);

void BM_HostLowerBound(benchmark::State& state) {
  Fixture& f = F();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(f.Host(f.queries[i]));
    if (++i == f.queries.size()) i = 0;
  }
}
BENCHMARK(BM_HostLowerBound);

}  // namespace

int main(int argc, char** argv) {
  return corvane_bench::RunWithRatios(
      argc, argv, {{"BM_AssetSetGetTexture", "BM_HostLowerBound", "AssetSetGetTexture vs std::lower_bound (goal <= 3x)"}});
}
