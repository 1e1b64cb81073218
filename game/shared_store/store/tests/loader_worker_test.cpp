/*
 * Runs the loader's worker over small hand-made tables and checks what it leaves in the shared
 * buffer: the sorted model cache, the four blocks and the work mesh that holds their unused rest.
 * A test lays the table and the converter's outputs first, because the worker reads both during
 * the call. The worker drops entries outside the memory ranges, sorts the others by key and
 * converts them one behind the other into the blocks. A second run in the same test starts from
 * the first one's state and has to give its blocks and records back.
 */
#include <array>

#include "loader_fixture.h"

namespace game::shared_store::testing {
namespace {

using namespace converted_mesh;

// Capacities in elements, not bytes: the large set when the table holds at least one model, the
// small set when it holds none. For polygons, 0x28258 x 32 is a request for 0x504B00 bytes and
// 0x800 x 32 one for 0x10000.
constexpr uint32_t kLarge[4] = {0x28258, 0x34800, 0x28400, 0x89000};
constexpr uint32_t kSmall[4] = {0x800, 0x800, 0x400, 0x1000};
constexpr uint32_t kElement[4] = {32, 12, 12, 8};

class LoaderWorkerTest : public LoaderTest {
 protected:
  void Run() { Call(addr::kLoaderWorkerRun); }

  // The sizes HeapAlloc was asked for on heap 6 with the buffer's tag, in call order.
  std::vector<uint32_t> BlockSizes() const {
    std::vector<uint32_t> sizes;
    for (const auto& call : heap_alloc_->calls()) {
      // Only requests on heap 6 with the buffer's tag count, and the shared buffer itself is left
      // out by its size, so what remains is the mesh blocks.
      if (uint32_t(call.r3) == 6 && uint32_t(call.r5) == addr::kHeapTag && uint32_t(call.r4) != buffer::kSize) {
        sizes.push_back(uint32_t(call.r4));
      }
    }
    return sizes;
  }
};

TEST_F(LoaderWorkerTest, KeepsEntriesThatDescribeModelsWithLittleEndianWordsAsSortedKeys) {
  struct Case {
    Entry e;
    bool kept;
  };
  const std::vector<Case> cases = {
      {{0x7FFFFF, 0, 0, 1}, false},            // polygon list below the word memory
      {{0x800000, 0, 0, 2}, true},             // its first word
      {{0x800004, 0x10, 0x20, 0x30}, true},    // key (0x800004, 0x20, 0x10), extra 0x30
      {{0xFFFFFF, 0x7FFFFF, 0x7FFFFF, 4}, true},
      {{0x1000000, 0, 0, 5}, false},           // past the word memory
      {{0x900000, 0x800000, 0, 6}, false},     // coordinates outside the halfword memory
      {{0x900000, 0, 0x800000, 7}, false},     // texture words outside it
      {{0x850000, 1, 2, 8}, true},
      {{0x800004, 0x10, 0x1F, 9, 0xFFFFFFFF}, true},  // the fifth word is not read
  };
  std::vector<Entry> entries;
  // The case index becomes the table index, which the worker passes on as the mesh id, so a cache
  // record can be traced back to its case.
  for (const Case& c : cases) entries.push_back(c.e);
  LayTable(entries);
  for (uint32_t i = 0; i < cases.size(); ++i) SetOutput(i, {1, 1, 1});
  Run();
  const auto cache = Cache();
  // Key order: (0x800000,0,0), (0x800004,0x1F,0x10), (0x800004,0x20,0x10), (0x850000,2,1),
  // (0xFFFFFF,...); the mesh ids are the table indices.
  ASSERT_EQ(cache.size(), 5u);
  // Cases 2 and 8 share their first word, so the third word decides: 0x1F sorts before 0x20
  // although case 8 comes later in the table.
  const std::array<uint32_t, 5> ids = {1, 8, 2, 7, 3};
  for (uint32_t k = 0; k < 5; ++k) {
    const Entry& e = cases[ids[k]].e;
    EXPECT_EQ(cache[k].id, ids[k]) << k;
    EXPECT_EQ(cache[k].key[0], e.w0) << k;
    EXPECT_EQ(cache[k].key[1], e.w2) << k;
    EXPECT_EQ(cache[k].key[2], e.w1) << k;
    EXPECT_EQ(cache[k].extra, e.w3) << k;
    EXPECT_EQ(cache[k].extra_word, e.w3) << k;
  }
  // Rejected entries never reach the converter: nine entries, five conversions.
  EXPECT_EQ(convert_->count(), 5u);
  EXPECT_EQ(BlockSizes(), (std::vector<uint32_t>{0x504B00, 0x34800 * 12, 0x28400 * 12, 0x89000 * 8}));
}

TEST_F(LoaderWorkerTest, PacksWeldedMeshesBehindEachOtherInKeyOrder) {
  // Table order 0, 1, 2; key order 2, 1, 0.
  LayTable({{0x800300, 0, 0, 0xA}, {0x800200, 0, 0, 0xB}, {0x800100, 0, 0, 0xC}});
  SetOutput(0, {3, 2, 5});
  SetOutput(1, {0, 4, 6});             // no polygons: every count becomes 0
  SetOutput(2, {2, 0, 0, /*shared=*/true});  // 8 positions at 4 places: welded to 4
  Run();
  const auto cache = Cache();
  ASSERT_EQ(cache.size(), 3u);
  const uint32_t b[4] = {Block(0), Block(1), Block(2), Block(3)};
  for (uint32_t i = 0; i < 4; ++i) ASSERT_NE(b[i], 0u);

  EXPECT_EQ(cache[0].id, 2u);
  EXPECT_EQ(cache[0].count, (std::array<uint32_t, 4>{2, 4, 0, 0}));
  EXPECT_EQ(cache[0].data, (std::array<uint32_t, 4>{b[0], b[1], b[2], b[3]}));
  EXPECT_EQ(cache[0].capacity, (std::array<uint32_t, 4>{kLarge[0], kLarge[1], kLarge[2], kLarge[3]}));
  // Both polygons name positions 0 to 3: welding merged their eight corners into four and rewrote
  // the indices to match.
  for (uint32_t p = 0; p < 2; ++p) {
    for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(rex::Load16(base(), b[0] + 32 * p + polygon_record::kCorners + 2 * k), k);
  }

  EXPECT_EQ(cache[1].id, 1u);
  EXPECT_EQ(cache[1].count, (std::array<uint32_t, 4>{0, 0, 0, 0}));
  // The first model used 2 polygons of 32 bytes and 4 positions of 12, but no normals or
  // coordinates, so only the first two addresses move on.
  const std::array<uint32_t, 4> after_first = {b[0] + 2 * 32, b[1] + 4 * 12, b[2], b[3]};
  EXPECT_EQ(cache[1].data, after_first);
  EXPECT_EQ(cache[2].id, 0u);
  EXPECT_EQ(cache[2].data, after_first) << "a model without polygons takes no room";
  EXPECT_EQ(cache[2].count, (std::array<uint32_t, 4>{3, 12, 2, 5}));
  // A record's capacity is what was left of the block when its model was converted: the large
  // capacity less the 2 polygons before it.
  EXPECT_EQ(cache[2].capacity[0], kLarge[0] - 2);

  // The work mesh keeps the rest of the blocks.
  const uint32_t used[4] = {5, 16, 2, 5};
  // The used counts are sums over the three models: 2 + 0 + 3 polygons, 4 + 0 + 12 positions, 2
  // normals and 5 coordinates. The work mesh ends with count 0, the remaining capacity and the
  // address of the first free element.
  for (uint32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(WorkWord(i, 0), 0u);
    EXPECT_EQ(WorkWord(i, 1), kLarge[i] - used[i]) << i;
    EXPECT_EQ(WorkWord(i, 2), b[i] + used[i] * kElement[i]) << i;
  }
}

TEST_F(LoaderWorkerTest, ATableWithoutModelsGetsSmallBlocksAndAnEmptyCacheAndFreesTheLastRunsBlocks) {
  LayTable({{0x800100, 0, 0, 1}});
  SetOutput(0, {1, 0, 0});
  Run();
  ASSERT_EQ(Cache().size(), 1u);
  // The addresses are kept now because the second run replaces them in the buffer.
  const std::array<uint32_t, 4> old = {Block(0), Block(1), Block(2), Block(3)};
  const size_t live = heap_->live_blocks().size();

  // One entry fails on its first word, the other on its second, so no model is left.
  LayTable({{0x7FFFFF, 0, 0, 1}, {0x800100, 0x800000, 0, 1}});
  Run();
  EXPECT_TRUE(Cache().empty());
  std::vector<uint32_t> freed;
  for (const auto& call : heap_free_->calls()) {
    EXPECT_EQ(uint32_t(call.r3), 6u);
    freed.push_back(uint32_t(call.r4));
  }
  EXPECT_EQ(freed, std::vector<uint32_t>(old.begin(), old.end()));
  for (uint32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(WorkWord(i, 1), kSmall[i]) << i;
    EXPECT_EQ(WorkWord(i, 2), Block(i)) << i;
  }
  const std::vector<uint32_t> sizes = BlockSizes();
  // The list spans both runs: four large requests from the first, then the four small ones checked
  // next.
  ASSERT_EQ(sizes.size(), 8u);
  EXPECT_EQ(std::vector<uint32_t>(sizes.begin() + 4, sizes.end()),
            (std::vector<uint32_t>{0x10000, 0x800 * 12, 0x400 * 12, 0x1000 * 8}));
  // The previous cache's records and the worker's own vector went back to the heap.
  EXPECT_EQ(heap_->live_blocks().size(), live - 1);
}

TEST_F(LoaderWorkerTest, AnUnmappedTableIsInstalledAsAnEmptyCache) {
  LayTable({{0x800100, 0, 0, 1}});
  SetOutput(0, {1, 0, 0});
  Run();
  ASSERT_EQ(Cache().size(), 1u);
  // With table address 0 the run still installs a result, the same as for a table without models,
  // so the old cache does not survive.
  table_ = 0;
  Run();
  EXPECT_TRUE(Cache().empty());
  EXPECT_EQ(WorkWord(0, 1), kSmall[0]);
  EXPECT_TRUE(LoggedPart("not mapped"));
}

TEST_F(LoaderWorkerTest, AFailedBlockLeavesItsArrayWithoutRoom) {
  heap_alloc_->Does([this](PPCContext& c, uint8_t*) {
    // Only the normals block is refused, recognised by its byte size; the other requests succeed.
    c.r3 = uint32_t(c.r4) == 0x28400 * 12 ? 0 : Alloc(uint32_t(c.r4));
  });
  LayTable({{0x800100, 0, 0, 1}});
  SetOutput(0, {1, 7, 2});
  Run();
  EXPECT_EQ(Block(2), 0u);
  EXPECT_EQ(WorkWord(2, 1), 0u);
  EXPECT_EQ(WorkWord(2, 2), 0u);
  const auto cache = Cache();
  ASSERT_EQ(cache.size(), 1u);
  // The converter was set to give 7 normals, but an array without capacity takes none; the other
  // three arrays are filled as usual.
  EXPECT_EQ(cache[0].count, (std::array<uint32_t, 4>{1, 4, 0, 2}));
  EXPECT_TRUE(LoggedPart("no room for a work mesh block"));
}

TEST_F(LoaderWorkerTest, WithoutTheSharedBufferNothingIsTouched) {
  LayTable({{0x800100, 0, 0, 1}});
  rex::Store32(base(), addr::kSharedBufferAddress, 0);
  Run();
  // The missing buffer is noticed before the table is asked for, so neither fake is called.
  EXPECT_EQ(convert_->count(), 0u);
  EXPECT_EQ(table_fake_->count(), 0u);
  EXPECT_TRUE(LoggedPart("no shared buffer"));
}

}  // namespace
}  // namespace game::shared_store::testing
