// Many loader runs from reset to done over varied tables while two other threads allocate and free
// on heap 6, with the game's own heaps and operator new: every cache is right, no worker is left,
// and heap 6 ends as it began. Built with CORVANE_TSAN this is the loader's race check.
#include <algorithm>
#include <atomic>
#include <numeric>
#include <random>
#include <thread>

#include "../src/loader_internal.h"
#include "game/graphics/addresses.h"
#include "game/top_level/heap_layout.h"
#include "guest/containers.h"
#include "loader_fixture.h"

namespace game::shared_store::testing {
namespace {

// Bytes per element of the four mesh arrays, in the order polygons, positions, normals and texture
// coordinates. The final check multiplies them by the counts to predict where the next model's
// data begins.
constexpr uint32_t kElement[4] = {32, 12, 12, 8};

class LoaderStressTest : public rex::testing::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    const uint32_t names = Alloc(0x100);
    const char* text[4] = {"HeapZero", "HeapTwo", "HeapFour", "HeapSix"};
    const uint32_t index[4] = {0, 2, 4, 6}, size[4] = {1u << 20, 1u << 20, 1u << 20, 64u << 20};
    for (uint32_t i = 0; i < 4; ++i) {
      LayString(names + 32 * i, text[i]);
      // A descriptor is four words, 16 bytes: heap index, size, 32 and the address of the name.
      // Heap 6 gets 64 MiB because the loader's blocks and both allocating threads share it; the
      // other three get 1 MiB each.
      LayWords(tl::kHeapDescriptors + 16 * i, {index[i], size[i], 32, names + 32 * i});
    }
    FakeAt(graphics::addr::kGlSetAllocHooks);
    FakeAt(graphics::addr::kTexCacheAcquire).Returns(0);
    FakeAt(addr::kEntrySetPrepareStep).Returns(1);
    for (const uint32_t a : {addr::kBridgeReadByte501460, addr::kBridgeWriteByte501460, addr::kBridgeEmuCopyBlockByMode,
                             addr::kMachineDeviceMemoryPublishIfDirty}) {
      FakeAt(a);
    }
    // The table fakes read the members at call time, so a cycle changes tables by assigning table_
    // and count_ before it resets the job.
    FakeAt(resources::addr::kLoaderTablePointer).Does([this](PPCContext& c, uint8_t*) { c.r3 = table_; });
    FakeAt(resources::addr::kLoaderTableEntryCount).Does([this](PPCContext& c, uint8_t*) { c.r3 = count_; });
    FakeAt(addr::kModelConvert).Does([this](PPCContext& c, uint8_t* b) { converter_.Convert(c, b); });
    Call(addr::kSharedBufferCreate);
    buffer_ = rex::Load32(base(), addr::kSharedBufferAddress);
    ASSERT_NE(buffer_, 0u);
  }

  // Allocated blocks and free bytes of heap 6, read while nothing else runs.
  std::pair<uint32_t, uint32_t> Heap6() {
    const uint32_t heap = rex::Load32(base(), tl::kHeapTable + 4 * 6);
    // The two figures are fields that this call refreshes, so it has to come before the loads.
    Call(tl::kGeneralHeapUpdateStatistics, {heap});
    const uint32_t stats = heap + top_level::general_heap::kStats;
    return {rex::Load32(base(), stats + top_level::general_heap::kStatAllocatedCount),
            rex::Load32(base(), stats + top_level::general_heap::kStatFreeTotal)};
  }

  uint32_t buffer_ = 0, table_ = 0, count_ = 0;
  FakeConverter converter_;
};

TEST_F(LoaderStressTest, ManyRunsBesideTwoAllocatingThreadsLeaveRightCachesAndHeapSixAsItWas) {
  const auto baseline = Heap6();
  std::atomic<bool> stop{false};
  std::vector<std::thread> allocators;
  for (uint32_t t = 0; t < 2; ++t) {
    // The index t is captured by value because the loop goes on changing it while the thread
    // starts; it seeds the thread's own generator, 100 or 101. Guest calls use the thread's own
    // context c, not the fixture's.
    allocators.push_back(OnHostThread([&, t](PPCContext& c) {
      std::mt19937 rng(100 + t);
      std::vector<uint32_t> live;
      while (!stop.load(std::memory_order_acquire)) {
        // Below 16 live blocks, two draws in three allocate 16 to 4111 bytes. Otherwise a random
        // live block is freed, so frees come out of allocation order; with nothing live the pass
        // does nothing.
        if (live.size() < 16 && rng() % 3 != 0) {
          const uint32_t block = uint32_t(rex::CallGuest(c, base(), tl::kHeapAlloc, {6, 16 + rng() % 4096, 0, 0}));
          if (block != 0) live.push_back(block);
        } else if (!live.empty()) {
          const size_t k = rng() % live.size();
          rex::CallGuest(c, base(), tl::kHeapFree, {6, live[k]});
          live.erase(live.begin() + long(k));
        }
      }
      // Whatever is still live goes back before the thread ends, or the closing comparison with
      // the baseline would count it as lost.
      for (const uint32_t block : live) rex::CallGuest(c, base(), tl::kHeapFree, {6, block});
    }));
  }

  std::mt19937 rng(5);
  const auto draw = [&](uint32_t bound) { return uint32_t(rng() % bound); };
  constexpr uint32_t kCycles = 24, kMaxEntries = 40;
  // An entry takes 20 bytes, so a cycle has 800 bytes of its own and no table overwrites an
  // earlier one.
  const uint32_t tables = Alloc(kCycles * kMaxEntries * 20);
  for (uint32_t cycle = 0; cycle < kCycles; ++cycle) {
    SCOPED_TRACE(cycle);
    // Up to 40 entries, about two in three of them models with distinct keys.
    const uint32_t n = draw(kMaxEntries + 1);
    std::vector<Entry> entries;
    converter_.Clear();
    struct Expected {
      uint32_t key0, key1, key2, id, counts[4];
    };
    std::vector<Expected> expected;
    // A shuffled permutation makes the model keys distinct but unsorted in the table: order 0
    // gives 0x800000, order 39 gives 0x800270. With no duplicates, sorting by the first key alone
    // fixes the expected order.
    std::vector<uint32_t> order(n);
    std::iota(order.begin(), order.end(), 0u);
    std::shuffle(order.begin(), order.end(), rng);
    for (uint32_t i = 0; i < n; ++i) {
      const bool model = draw(3) != 0;
      // Non-models start at 0x1000000, just past the word memory, so the first word alone rejects
      // them. The next two words stay below 0x800000, so a model is not rejected for its
      // coordinates or texture words.
      const Entry e{model ? 0x800000 + 16 * order[i] : 0x1000000 + i, draw(0x800000), draw(0x800000), uint32_t(rng())};
      entries.push_back(e);
      const Output out{draw(3) == 0 ? 0 : draw(40), draw(10), draw(10), draw(2) == 0};
      converter_.Set(i, out);
      if (!model) continue;
      const uint32_t p = out.polygons;
      // The key takes the third word before the second. Without polygons every count is 0;
      // otherwise there are four positions a polygon, or four in total when they are shared and
      // weld. Three polygons, 2 normals and 5 coordinates give {3, 12, 2, 5}, or {3, 4, 2, 5} if
      // shared.
      expected.push_back({e.w0, e.w2, e.w1, i,
                          {p, p == 0 ? 0 : out.shared ? 4 : 4 * p, p == 0 ? 0 : out.normals, p == 0 ? 0 : out.coords}});
    }
    std::sort(expected.begin(), expected.end(), [](const Expected& a, const Expected& b) { return a.key0 < b.key0; });
    const std::string packed = PackTable(entries);
    table_ = tables + cycle * kMaxEntries * 20;
    rex::CopyToGuest(base(), table_, packed.data(), packed.size());
    count_ = n;

    Call(addr::kLoaderJobReset);
    uint32_t steps = 0;
    while (true) {
      // A result of 0 means the job is done; until then the thread yields and steps again. The
      // step limit turns a job that never finishes into a failure instead of a hang.
      Call(addr::kLoaderStep);
      if (Result() == 0) break;
      ASSERT_LT(++steps, 100000000u);
      std::this_thread::yield();
    }
    while (Workers().Running() != 0) std::this_thread::yield();

    // The cache is read only after the wait above has seen no running worker. Its first two words
    // are the begin and end addresses, so their distance over the record size is the number of
    // models.
    const uint32_t first = rex::Load32(base(), buffer_ + buffer::kModelCache);
    ASSERT_EQ((rex::Load32(base(), buffer_ + buffer::kModelCache + 4) - first) / model_record::kSize, expected.size());
    uint32_t at[4];
    for (uint32_t i = 0; i < 4; ++i) at[i] = rex::Load32(base(), buffer_ + buffer::kWorkMeshBlocks + 4 * i);
    for (size_t k = 0; k < expected.size(); ++k) {
      const uint32_t r = first + uint32_t(k) * model_record::kSize;
      const Expected& x = expected[k];
      ASSERT_EQ(rex::Load32(base(), r), x.key0) << k;
      ASSERT_EQ(rex::Load32(base(), r + 4), x.key1) << k;
      ASSERT_EQ(rex::Load32(base(), r + 8), x.key2) << k;
      ASSERT_EQ(rex::Load32(base(), r + model_record::kMesh), x.id) << k;
      for (uint32_t i = 0; i < 4; ++i) {
        const uint32_t array = r + model_record::kMesh + converted_mesh::kPolygons + 12 * i;
        ASSERT_EQ(rex::Load32(base(), array), x.counts[i]) << k << " array " << i;
        ASSERT_EQ(rex::Load32(base(), array + 8), at[i]) << k << " array " << i;
        // The models lie back to back in key order, so each one's data starts where the previous
        // one's ends. Counts {3, 12, 2, 5} move the four addresses by 96, 144, 24 and 40 bytes.
        at[i] += x.counts[i] * kElement[i];
      }
    }
  }
  // The threads are stopped only after the last cycle, so they compete with every run, and joined
  // before heap 6 is measured.
  stop.store(true, std::memory_order_release);
  for (std::thread& t : allocators) t.join();

  // What the last run left: its four blocks and the cache's records.
  for (uint32_t i = 0; i < 4; ++i) {
    Call(tl::kHeapFree, {6, rex::Load32(base(), buffer_ + buffer::kWorkMeshBlocks + 4 * i)});
  }
  guest::GuestVector(ctx, base(), buffer_ + buffer::kModelCache, model_record::kSize).Release();
  guest::GuestVector(ctx, base(), buffer_ + buffer::kModelCache, model_record::kSize).Construct();
  EXPECT_EQ(Heap6(), baseline);
  EXPECT_EQ(Workers().Running(), 0u);
}

}  // namespace
}  // namespace game::shared_store::testing
