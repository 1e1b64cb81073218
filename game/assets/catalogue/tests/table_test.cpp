// The catalogue table: seeded tables packed by python's struct against its sorted and bisect,
// damaged tables refused with one error and an empty catalogue, and the table file read through
// the (scripted) resource manager.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "catalogue_test.h"
#include "game/assets/testing/table_builder.h"

namespace game::assets::testing {
namespace {

class TableTest : public CatalogueTest {
 protected:
  uint32_t Build(const std::string& bytes) {
    const uint32_t name = Alloc(16);
    LayString(name, "table.bin");
    return Op(addr::kAssetCatalogBuildTables, {kCatalog, GuardedInput(bytes), bytes.size(), name});
  }
  uint32_t Entries(uint32_t table) { return (Get(kCatalog + table + 4) - Get(kCatalog + table)) / catalog_entry::kSize; }
};

// Lines of one table split into entries (an "E" line with its "I" lines), with their keys.
std::vector<std::pair<uint32_t, std::string>> Split(const std::vector<std::string>& lines) {
  std::vector<std::pair<uint32_t, std::string>> out;
  for (const std::string& l : lines) {
    if (l[0] == 'E') {
      out.push_back({uint32_t(std::stoul(l.substr(2))), l});
    } else {
      out.back().second += "\n" + l;
    }
  }
  return out;
}

TEST_F(TableTest, SeededTablesMatchPythonSortedAndBisect) {
  for (int seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(seed);
    rex::testing::OracleFiles files;
    if (!RunOracle(files, "catalogue_table.py", std::to_string(seed))) GTEST_SKIP() << "no python3";
    ASSERT_EQ(Build(ReadHost(files.Path("table.bin"))), 1u);
    std::istringstream expected_text(ReadHost(files.Path("expected.txt")));
    std::vector<std::string> expected_keys, expected_index;
    bool index = false;
    for (std::string l; std::getline(expected_text, l);) {
      if (l == "--") {
        index = true;
      } else {
        (index ? expected_index : expected_keys).push_back(l);
      }
    }
    // The index table is in package order, with items in ordinal order: exactly python's.
    EXPECT_EQ(DumpTable(kCatalog + catalog::kIndexTable), expected_index);
    // The key table is sorted by key; records sharing a key may come in any order.
    auto got = Split(DumpTable(kCatalog + catalog::kKeyTable));
    auto want = Split(expected_keys);
    EXPECT_TRUE(std::is_sorted(got.begin(), got.end(), [](auto& a, auto& b) { return a.first < b.first; }));
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);

    std::istringstream queries(ReadHost(files.Path("queries.txt")));
    for (std::string l; std::getline(queries, l);) {
      std::istringstream q(l);
      char kind;
      uint32_t key;
      q >> kind >> key;
      std::vector<int64_t> answers;
      for (int64_t a; q >> a;) answers.push_back(a);
      const int32_t r = int32_t(Op(kind == 'P' ? addr::kAssetCatalogFindPacked : addr::kAssetCatalogFindIndex, {key}));
      EXPECT_NE(std::find(answers.begin(), answers.end(), int64_t(r)), answers.end()) << l << " gave " << r;
    }
    Call(addr::kAssetCatalogUnload);
    EXPECT_EQ(Entries(catalog::kKeyTable), 0u);
  }
  Call(addr::kAssetCatalogDestruct, {kCatalog});
  EXPECT_EQ(Heap7Growth(), 0);
}

TEST_F(TableTest, SharedListsAndStringsReadTheSameForEachRecord) {
  TableLayout t = BuildTable({{5, "a label of twenty chars", "f", 1, {{9, "nine"}, {3, "three"}}}, {4, "", "", 2, {}}});
  // Record 1 takes record 0's item list and label.
  PutWord(t.bytes, t.record_at[1] + 16, t.list_at[0]);
  uint32_t label = 0;
  for (int i = 0; i < 4; ++i) label = label << 8 | uint8_t(t.bytes[t.record_at[0] + 4 + i]);
  PutWord(t.bytes, t.record_at[1] + 4, label);
  ASSERT_EQ(Build(t.bytes), 1u);
  EXPECT_EQ(DumpTable(kCatalog + catalog::kIndexTable),
            (std::vector<std::string>{"E 0 5 [a label of twenty chars] [f] 1 2", "I 0 9 [nine]", "I 1 3 [three]",
                                      "E 1 4 [a label of twenty chars] [] 2 2", "I 0 9 [nine]", "I 1 3 [three]"}));
  EXPECT_EQ(Op(addr::kAssetCatalogFindPacked, {(4u << 16) | 3}), (1u << 16) | 1);
  EXPECT_EQ(Op(addr::kAssetCatalogFindPacked, {(5u << 16) | 9}), 0u);
}

// Damaged tables: one error naming the file and the field, nothing built, and nothing read outside
// the input (it ends at a no-access page).
TEST_F(TableTest, DamagedTablesGiveOneErrorAndAnEmptyCatalogue) {
  const TableLayout t = BuildTable({{1, "label", "file", 0, {{1, "one"}, {2, "two"}}}, {2, "l2", "f2", 0, {{7, "x"}}}});
  const uint32_t size = uint32_t(t.bytes.size());
  struct Case {
    std::string what;
    std::string bytes;
    int64_t field;  // -1: any
  };
  auto with = [&](uint32_t at, uint32_t v) {
    std::string s = t.bytes;
    PutWord(s, at, v);
    return s;
  };
  std::vector<Case> cases = {
      {"records one past the end", with(4, size - 40 + 1), 4},
      {"N 2^32-1", with(0, 0xFFFFFFFFu), 0},
      {"label at the end", with(t.record_at[0] + 4, size), t.record_at[0] + 4},
      {"file name past the end", with(t.record_at[1] + 8, 0xFFFFFFF0u), t.record_at[1] + 8},
      {"item list one past the end", with(t.record_at[1] + 16, size - 7), t.record_at[1] + 16},
      {"M 2^32-1", with(t.list_at[0], 0xFFFFFFFFu), t.list_at[0]},
      {"references one past the end", with(t.list_at[1] + 4, size - 7), t.list_at[1] + 4},
      {"item name past the end", with(t.refs_at[0] + 4, size + 1), t.refs_at[0] + 4},
  };
  std::string open_end = t.bytes;
  open_end.back() = 'x';
  cases.push_back({"unterminated last string", open_end, -1});
  for (uint32_t cut = 0; cut < size; ++cut) cases.push_back({"cut to " + std::to_string(cut), t.bytes.substr(0, cut), -1});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearLog();
    EXPECT_EQ(Build(c.bytes), 0u);
    EXPECT_EQ(Errors(), 1u);
    EXPECT_TRUE(Mentioned("table.bin"));
    if (c.field >= 0) {
      std::ostringstream hex;
      hex << "offset 0x" << std::hex << c.field;
      EXPECT_TRUE(Mentioned(hex.str())) << (LogTexts().empty() ? "" : LogTexts().back());
    }
    EXPECT_EQ(Entries(catalog::kKeyTable), 0u);
    EXPECT_EQ(Entries(catalog::kIndexTable), 0u);
  }
  EXPECT_EQ(Heap7Growth(), 0);
}

TEST_F(TableTest, ReadThroughTheResourceManagerAndReleased) {
  scripts_["hd_assets/catalog.bin"] = {BuildTable({{3, "l", "f", 0, {{1, "a"}}}, {1, "l", "g", 0, {}}}).bytes, 2};
  Call(addr::kAssetCatalogLoad);
  EXPECT_EQ(rex::Load8(base(), kCatalog + catalog::kLoaded), 1u);
  EXPECT_EQ(PackageCount(), 2u);
  EXPECT_EQ(Op(addr::kAssetCatalogFindIndex, {3}), 0u);
  EXPECT_EQ(Op(addr::kAssetCatalogFindIndex, {1}), 1u);
  EXPECT_EQ(State(kCatalog), kStateEmpty);  // the file's data went back
  EXPECT_EQ(LiveIn(6), 0u);
  // Each package points at its descriptor in the index table.
  EXPECT_EQ(Get(Package(1) + package::kDescriptor), Get(kCatalog + catalog::kIndexTable) + catalog_entry::kSize + 4);
  Call(addr::kAssetCatalogUnload);
  EXPECT_EQ(PackageCount(), 0u);
  EXPECT_EQ(rex::Load8(base(), kCatalog + catalog::kLoaded), 0u);
}

// A missing table file would be read at address 0: it leaves an empty catalogue instead.
TEST_F(TableTest, MissingTableGivesAnEmptyCatalogue) {
  Call(addr::kAssetCatalogLoad);
  EXPECT_EQ(PackageCount(), 0u);
  EXPECT_EQ(Op(addr::kAssetCatalogFindIndex, {0}), 0xFFFFFFFFu);
  EXPECT_TRUE(Mentioned("hd_assets/catalog.bin"));
  EXPECT_EQ(rex::Load8(base(), kCatalog + catalog::kLoaded), 1u);
}

}  // namespace
}  // namespace game::assets::testing
