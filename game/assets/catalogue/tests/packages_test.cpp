// Packages frame by frame over a scripted resource manager: requests, polls and releases, loads
// that fail or cannot be placed, and the look-ups of loaded items.
#include <gtest/gtest.h>

#include "catalogue_test.h"
#include "game/assets/testing/table_builder.h"

namespace game::assets::testing {
namespace {

class PackagesTest : public CatalogueTest {
 protected:
  void SetUp() override {
    CatalogueTest::SetUp();
    // Group 10: two items (keys 70000 and 5); group 20: one item; group 30: no items.
    scripts_["hd_assets/catalog.bin"] = {
        BuildTable({{10, "ten", "ten.far", 0, {{70000, "big"}, {5, "five"}}},
                    {20, "twenty", "twenty.far", 0, {{1, "one"}}},
                    {30, "thirty", "thirty.far", 0, {}}})
            .bytes,
        0};
    scripts_["hd_assets/ten.far"] = {BuildPackage(2), 2};
    scripts_["hd_assets/twenty.far"] = {BuildPackage(1), 1};
    Call(addr::kAssetCatalogLoad);
    ASSERT_EQ(PackageCount(), 3u);
    heap6_ = LiveIn(6);
  }
  uint32_t Poll(uint32_t group) { return Op(addr::kAssetCatalogPoll, {group}); }
  void Request(uint32_t group) { Call(addr::kAssetCatalogRequest, {group}); }
  void Release(uint32_t group) { Call(addr::kAssetCatalogRelease, {group}); }
  uint32_t Item(uint32_t packed) { return Op(addr::kAssetCatalogGetItem, {packed}); }
  // Frames of pump and poll until the poll answers 0; the number of frames it took.
  int PollToEnd(uint32_t group) {
    for (int frame = 1; frame < 100; ++frame) {
      Pump();
      if (Poll(group) == 0) return frame;
    }
    return -1;
  }
  size_t heap6_ = 0;
};

TEST_F(PackagesTest, TwoRequestsOneReleaseStaysLoaded) {
  Request(10);
  Request(10);
  EXPECT_EQ(Requests(0), 2u);
  EXPECT_EQ(starts_->count(), 1u);  // the package file once
  EXPECT_EQ(Poll(10), 1u);
  EXPECT_EQ(Item((10u << 16) | 5), 0u);  // not loaded yet
  EXPECT_EQ(PollToEnd(10), 3);
  EXPECT_EQ(flag155_->count(), 1u);
  EXPECT_EQ(Poll(10), 0u);
  EXPECT_EQ(flag155_->count(), 1u);  // an already loaded package calls nothing
  const uint32_t data = DataOf(0);
  EXPECT_EQ(Item((10u << 16) | 5), data + 8 + 8 + 52);  // key 5 is ordinal 1
  EXPECT_EQ(Get(Item(0xF0000000u | (10u << 16) | 5)), 0x1001u);  // bits 28-31 ignored
  EXPECT_EQ(Item((10u << 16) | (70000 & 0xFFFF)), 0u);           // key 70000 cannot be named
  EXPECT_EQ(State(Package(0) + package::kHandle), kStateEmpty);  // the file went back after the copy
  EXPECT_EQ(LiveIn(6), heap6_ + 1);
  Release(10);
  EXPECT_EQ(Requests(0), 1u);
  EXPECT_EQ(Loaded(0), 1u);
  Release(10);
  EXPECT_EQ(Requests(0), 0u);
  EXPECT_EQ(Loaded(0), 0u);
  EXPECT_EQ(DataOf(0), 0u);
  EXPECT_EQ(LiveIn(6), heap6_);
  Release(10);  // at 0: nothing
  EXPECT_EQ(Requests(0), 0u);
}

TEST_F(PackagesTest, ReleaseMidLoadCancelsAndARequestLoadsIntoANewBlock) {
  Request(10);
  Pump();
  EXPECT_EQ(Poll(10), 1u);
  Release(10);
  EXPECT_EQ(State(Package(0) + package::kHandle), kStateEmpty);
  EXPECT_EQ(Requests(0), 0u);
  EXPECT_EQ(Poll(10), 0u);  // idle, nothing loaded, nothing touched
  EXPECT_EQ(Loaded(0), 0u);
  EXPECT_EQ(LiveIn(6), heap6_);
  EXPECT_EQ(flag155_->count(), 0u);

  Request(10);
  EXPECT_EQ(PollToEnd(10), 3);
  const uint32_t first = DataOf(0);
  Release(10);
  Request(10);
  EXPECT_EQ(PollToEnd(10), 3);
  EXPECT_NE(DataOf(0), 0u);
  EXPECT_NE(DataOf(0), first);
  EXPECT_EQ(Get(Item((10u << 16) | 5)), 0x1001u);
  EXPECT_EQ(flag155_->count(), 2u);
  Release(10);
  EXPECT_EQ(LiveIn(6), heap6_);
}

TEST_F(PackagesTest, AbsentKeysAndPackagesWithoutItems) {
  EXPECT_EQ(Poll(99), 0u);
  Request(99);
  Release(99);
  EXPECT_EQ(Item((99u << 16) | 1), 0u);
  // No items: no load is started, the poll answers 0 and nothing is copied or relocated.
  Request(30);
  EXPECT_EQ(Requests(2), 1u);
  EXPECT_EQ(starts_->count(), 0u);
  EXPECT_EQ(Poll(30), 0u);
  EXPECT_EQ(Loaded(2), 0u);
  EXPECT_EQ(DataOf(2), 0u);
  EXPECT_EQ(LiveIn(6), heap6_);
  Release(30);
  EXPECT_EQ(Requests(2), 0u);
}

// A poll of a package never requested finds its handle idle: 0, no block, no relocation.
TEST_F(PackagesTest, PollWithoutALoadTouchesNothing) {
  const uint32_t p = Package(1);
  EXPECT_EQ(Op(addr::kAssetPackagePoll, {p}), 0u);
  EXPECT_EQ(DataOf(1), 0u);
  EXPECT_EQ(LiveIn(6), heap6_);
  EXPECT_EQ(Item((20u << 16) | 1), 0u);
}

// A member the manager cannot deliver would keep the poll at 1 for ever.
TEST_F(PackagesTest, FailedLoadEndsUnloaded) {
  scripts_["hd_assets/twenty.far"].fail = true;
  Request(20);
  EXPECT_EQ(Poll(20), 1u);
  Pump();
  Pump();
  ClearLog();
  EXPECT_EQ(Poll(20), 0u);
  EXPECT_TRUE(Mentioned("twenty.far"));
  EXPECT_EQ(State(Package(1) + package::kHandle), kStateEmpty);
  EXPECT_EQ(Loaded(1), 0u);
  EXPECT_EQ(Item((20u << 16) | 1), 0u);
  EXPECT_EQ(Poll(20), 0u);
  EXPECT_EQ(flag155_->count(), 0u);
  Release(20);
  EXPECT_EQ(Requests(1), 0u);
  EXPECT_EQ(LiveIn(6), heap6_);
}

// Heap 6 refusing the block: the loaded file stays in the handle, one error, and a later poll
// places it.
TEST_F(PackagesTest, RefusedBlockIsRetried) {
  Request(20);
  Pump();
  Pump();
  refuse_heap_ = 6;
  ClearLog();
  EXPECT_EQ(Poll(20), 1u);
  EXPECT_EQ(Poll(20), 1u);
  size_t errors = 0;
  for (const auto& line : LogLines()) errors += line.level == spdlog::level::err;
  EXPECT_EQ(errors, 1u);
  EXPECT_EQ(State(Package(1) + package::kHandle), kStateLoaded);
  refuse_heap_ = -1;
  EXPECT_EQ(Poll(20), 0u);
  EXPECT_EQ(Loaded(1), 1u);
  EXPECT_EQ(Get(Item((20u << 16) | 1)), 0x1000u);
  Release(20);
}

TEST_F(PackagesTest, ItemOrdinalsPastTheTableAnswerZero) {
  Request(20);
  PollToEnd(20);
  const uint32_t p = Package(1);
  EXPECT_NE(Op(addr::kAssetPackageGetItem, {p, 0}), 0u);
  for (uint32_t ordinal : {1u, 2u, 0xFFFFu, 0xFFFFFFFFu}) EXPECT_EQ(Op(addr::kAssetPackageGetItem, {p, ordinal}), 0u);
  Release(20);
}

TEST_F(PackagesTest, DamagedPackageStaysUnloaded) {
  std::string bad = BuildPackage(1);
  PutWord(bad, 4, 0x7FFFFFF0u);  // the item table far outside
  scripts_["hd_assets/twenty.far"] = {bad, 0};
  Request(20);
  ClearLog();
  EXPECT_EQ(PollToEnd(20), 1);
  EXPECT_TRUE(Mentioned("twenty.far"));
  EXPECT_EQ(Loaded(1), 0u);
  EXPECT_EQ(DataOf(1), 0u);
  EXPECT_EQ(Item((20u << 16) | 1), 0u);
  EXPECT_EQ(LiveIn(6), heap6_);
  EXPECT_EQ(Poll(20), 0u);
  Release(20);
}

TEST_F(PackagesTest, UnloadAndReloadGiveIdenticalTablesAndIdlePackages) {
  Request(10);
  Request(20);
  PollToEnd(10);
  PollToEnd(20);
  const auto keys = DumpTable(kCatalog + catalog::kKeyTable);
  const auto index = DumpTable(kCatalog + catalog::kIndexTable);
  Call(addr::kAssetCatalogUnload);
  EXPECT_EQ(LiveIn(6), heap6_);
  EXPECT_EQ(PackageCount(), 0u);
  Call(addr::kAssetCatalogLoad);
  EXPECT_EQ(DumpTable(kCatalog + catalog::kKeyTable), keys);
  EXPECT_EQ(DumpTable(kCatalog + catalog::kIndexTable), index);
  ASSERT_EQ(PackageCount(), 3u);
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(Requests(i), 0u);
    EXPECT_EQ(Loaded(i), 0u);
    EXPECT_EQ(DataOf(i), 0u);
    EXPECT_EQ(Get(Package(i)), addr::kAssetPackageVtable);
  }
  Call(addr::kAssetCatalogUnload);
  Call(addr::kAssetCatalogDestruct, {kCatalog});
  guest::GuestVector(ctx, base(), addr::kAssetPackageVector, package::kSize).Release();
  EXPECT_EQ(LiveIn(6), 0u);
  EXPECT_EQ(Heap7Growth(), 0);
}

}  // namespace
}  // namespace game::assets::testing
