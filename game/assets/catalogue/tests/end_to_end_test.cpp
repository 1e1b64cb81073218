// The catalogue over real files: a table and two archives (gzip members) in a temporary game data
// folder, read through the real resource manager and its pump, items read by key.
#include <gtest/gtest.h>

#include <bit>
#include <filesystem>
#include <sstream>

#include "catalogue_test.h"
#include "game/resources/testing/resource_manager_test.h"
#include "game/support/testing/oracle.h"
#include "game/assets/testing/packed_archive.h"
#include "game/assets/testing/table_builder.h"

namespace game::assets::testing {
namespace {

// Unlike CatalogueTest, this keeps the real resource manager of its base class; only the guest's
// memory copy is replaced here. The catalogue's own handle is initialised before any test loads
// through it.
class EndToEndTest : public resources::testing::ResourceManagerTest {
 protected:
  void SetUp() override {
    ResourceManagerTest::SetUp();
    FakeAt(tl::kMemCopy).Does([](PPCContext& c, uint8_t* b) {
      std::memmove(b + uint32_t(c.r3), b + uint32_t(c.r4), uint32_t(c.r5));
    });
    Call(res::kResourceHandleInit, {kCatalog + catalog::kHandle});
  }
  uint32_t Op(uint32_t address, std::initializer_list<uint64_t> args) {
    Call(address, args);
    return uint32_t(Result());
  }
  uint32_t Package(uint32_t index) { return rex::Load32(base(), addr::kAssetPackageVector) + index * package::kSize; }
};

TEST_F(EndToEndTest, TableAndTwoArchivesLoadedThroughThePump) {
  // Two packages from the seeded tree oracle; their item keys are 200 + ordinal.
  std::string data[2], floats[2];
  for (int i = 0; i < 2; ++i) {
    rex::testing::OracleFiles files;
    if (!RunOracle(files, "package_tree.py", std::to_string(i + 2) + " 0")) GTEST_SKIP() << "no python3";
    data[i] = ReadHost(files.Path("data.bin"));
    floats[i] = ReadHost(files.Path("floats.txt"));
  }
  // Reads only the low byte of the big-endian count word, so it holds for packages of up to 255
  // items.
  auto count = [&](int i) { return uint32_t(uint8_t(data[i][3])); };
  std::vector<TableRecord> records;
  for (int i = 0; i < 2; ++i) {
    // Groups run against package order: package 0 is group 40 and package 1 is group 39. Both use
    // item keys from 200 up, so only the group tells their items apart.
    TableRecord rec{uint32_t(40 - i), "pack " + std::to_string(i), "p" + std::to_string(i) + ".far", 0, {}};
    for (uint32_t k = 0; k < count(i); ++k) rec.items.push_back({200 + k, "item"});
    records.push_back(rec);
  }
  std::filesystem::create_directories(HostPath("hd_assets"));
  WriteFile("hd_assets/catalog.bin", BuildTable(records).bytes);
  for (int i = 0; i < 2; ++i) {
    // "items" is the second member, so taking whichever member comes first would load the wrong
    // bytes.
    WriteFile("hd_assets/p" + std::to_string(i) + ".far", PackedArchive({{"other", "x"}, {"items", data[i]}}));
  }
  const size_t blocks = LiveBlocks();

  Call(addr::kAssetCatalogLoad);
  ASSERT_EQ(guest::GuestVector(ctx, base(), addr::kAssetPackageVector, package::kSize).size(), 2u);
  EXPECT_EQ(LiveBlocks(), blocks);  // the table's data went back
  for (uint32_t g : {40u, 39u}) Call(addr::kAssetCatalogRequest, {g});
  // Polled before any pump has run, so the request must still be pending; once both handles settle
  // the answer has to be 0.
  EXPECT_EQ(Op(addr::kAssetCatalogPoll, {40}), 1u);
  for (uint32_t i = 0; i < 2; ++i) Wait(Package(i) + package::kHandle);  // the pump, until they settle
  for (uint32_t g : {40u, 39u}) EXPECT_EQ(Op(addr::kAssetCatalogPoll, {g}), 0u);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const uint32_t group = uint32_t(40 - i);
    const uint32_t block = rex::Load32(base(), Package(uint32_t(i)) + package::kData);
    ASSERT_NE(block, 0u);
    for (uint32_t k = 0; k < count(i); ++k) {
      uint32_t offset = 0;
      // The table's offset comes from the low half of the word at 4, so it must be below 65536.
      // With a table at 8, item 1's offset is read from bytes 12 to 15.
      const uint32_t table = uint32_t(uint8_t(data[i][6])) << 8 | uint8_t(data[i][7]);
      for (int b = 0; b < 4; ++b) offset = offset << 8 | uint8_t(data[i][table + 4 * k + b]);
      // The group fills the high half of the key: group 40 with item 200 is 0x002800C8. The
      // address expected is the file's offset added to where the data was loaded.
      EXPECT_EQ(Op(addr::kAssetCatalogGetItem, {(group << 16) | (200 + k)}), block + offset);
    }
    std::istringstream lines(floats[i]);
    uint32_t element, entry, bits;
    while (lines >> element >> entry >> bits) {
      Call(addr::kAssetItemFloat, {(group << 16) | 200, element, entry});
      // Comparing bits rather than values tells -0.0 from 0.0 and allows no rounding difference.
      EXPECT_EQ(std::bit_cast<uint32_t>(float(ctx.f1)), bits);
    }
  }
  for (uint32_t g : {40u, 39u}) Call(addr::kAssetCatalogRelease, {g});
  // The manager keeps the last archive resident until it is asked to let it go.
  Call(res::kResourceRequestArchiveRelease);
  Pump();
  EXPECT_EQ(LiveBlocks(), blocks);
  Call(addr::kAssetCatalogUnload);
  Call(addr::kAssetCatalogDestruct, {kCatalog});
  // The package vector has an address of its own outside the catalogue object, so the test gives
  // its storage back itself, after the destructor has run.
  guest::GuestVector(ctx, base(), addr::kAssetPackageVector, package::kSize).Release();
}

}  // namespace
}  // namespace game::assets::testing
