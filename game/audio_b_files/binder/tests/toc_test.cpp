// Archive tables of contents over tables that python3 writes: names, rows, revisions, size and
// attribute rules, ids-only offsets summed and cached, ids mapped to rows.
#include <map>

#include "game/audio_b_files/testing/binder_builder.h"
#include "gtest/gtest.h"

namespace game::audio_b_files {
namespace {

// Builds tables of contents from tables and expected answers that the python model prints, then
// compares lookups by name, row and id with those answers. TableToc runs the model and keeps its
// lines, so a test must read lines_ before building another table. Find gives the three kinds of
// lookup one calling form and one result to compare.
class TocTest : public testing::BinderTest {
 protected:
  std::vector<std::string> Oracle(const std::string& args) {
    return RunLines(std::string("/usr/bin/python3 ") + TOC_ORACLE + " " + args);
  }
  // Field 0 is the line's tag. A k past the end answers the last field, because a failed read
  // leaves the string as it was.
  static std::string Field(const std::string& line, int k) {
    std::istringstream in(line);
    std::string s;
    for (int i = 0; i <= k; ++i) in >> s;
    return s;
  }
  // A file table of `rows` rows in a fresh table of contents; the oracle's lines stay in lines_.
  uint32_t TableToc(int rows, int seed, bool sorted, int revision, uint64_t content = 0) {
    lines_ = Oracle("table " + std::to_string(rows) + " " + std::to_string(seed) + " " + (sorted ? "1" : "0") + " " +
                    std::to_string(revision));
    // A fatal assertion cannot be used in a function that returns a value, so the failure is
    // recorded here and the next line returns before lines_[0] is touched.
    EXPECT_FALSE(lines_.empty());
    if (lines_.empty()) return 0;
    const uint32_t t = Alloc(toc::kSize);
    // The content value is a base that lookups add to the row's offset; the sorted flag must agree
    // with the order the model wrote.
    TocFromTable(t, OpenTable(Field(lines_[0], 1)), uint32_t(revision), std::stoul(Field(lines_[1], 1)), sorted, content);
    return t;
  }
  struct Result {
    uint32_t found, stored, size;
    uint64_t offset;
  };
  // The key is a row number, the guest address of a name or an id, depending on fn.
  Result Find(uint32_t fn, uint32_t t, uint64_t key) {
    const uint32_t result = Alloc(toc::kResultSize);
    // The fill makes a miss visible: zeros in the result must then have been written by the
    // lookup.
    rex::FillGuest(base(), result, 0xEE, toc::kResultSize);
    const uint32_t found = CallR(fn, {t, result, key});
    return {found, Word(result), Word(result + 4), rex::Load64(base(), result + 8)};
  }
  Result ByName(uint32_t t, const std::string& name) { return Find(addr::kSndBTocFindByName, t, GuardedInput(name + '\0')); }

  std::vector<std::string> lines_;
};

// One leading separator on the name or the directory is ignored, and a null directory acts like an
// empty one. "sounds/x" shows that matching the directory's letters is not enough: a separator has
// to follow them.
TEST_F(TocTest, NamesMatchDirectoryAndFileAcrossCaseAndSeparators) {
  struct Case {
    const char *name, *dir, *file;
    bool equal;
  } cases[] = {
      {"/Sound/A.bin", "sound", "a.bin", true}, {"Sound\\a.BIN", "sound", "a.bin", true},
      {"a.bin", "", "a.bin", true},             {"/a.bin", "", "a.bin", true},
      {"a.bin", nullptr, "a.bin", true},        {"sound", "sound", "x", false},
      {"sound/", "sound", "x", false},          {"sounds/x", "sound", "x", false},
      {"sound/x", "/sound", "x", true},         {"sound/xy", "sound", "x", false},
  };
  for (const Case& c : cases) {
    // Every text ends at a guard page: a compare that reads past a terminator faults.
    const uint32_t name = GuardedInput(std::string(c.name) + '\0');
    const uint32_t dir = c.dir ? GuardedInput(std::string(c.dir) + '\0') : 0;
    const uint32_t file = GuardedInput(std::string(c.file) + '\0');
    const int32_t r = int32_t(CallR(addr::kSndBTocNameCompare, {name, dir, file}));
    // Just equality is checked for the table; the sign matters to the binary search and is checked
    // separately below.
    EXPECT_EQ(r == 0, c.equal) << c.name << " vs " << (c.dir ? c.dir : "(null)") << " / " << c.file;
  }
  // The name that ends where the directory does orders before the row.
  EXPECT_LT(int32_t(CallR(addr::kSndBTocNameCompare, {Text("sound"), Text("sound"), Text("x")})), 0);
}

// Unsorted and sorted tables, revisions 7 and 8: every row read and every query answered as the
// python model says; the binary search agrees with the linear scan.
TEST_F(TocTest, FileTablesAnswerAsThePythonModel) {
  for (int revision : {7, 8}) {
    for (bool sorted : {false, true}) {
      for (int seed = 1; seed <= 4; ++seed) {
        // The base lies above 32 bits, so an offset added in 32-bit arithmetic would lose it: seed
        // 2 gives 0x200000000.
        const uint64_t content = 0x100000000ull * uint64_t(seed);
        const uint32_t t = TableToc(40, seed, sorted, revision, content);
        const std::string context = "revision " + std::to_string(revision) + (sorted ? " sorted" : " unsorted") +
                                    " seed " + std::to_string(seed);
        std::map<int, std::vector<uint64_t>> rows;
        for (const auto& line : lines_) {
          if (Field(line, 0) != "ROW") continue;
          // The four values are stored size, size, offset and attribute, in that order; the offset
          // is without the content base.
          rows[std::stoi(Field(line, 1))] = {std::stoull(Field(line, 2)), std::stoull(Field(line, 3)),
                                             std::stoull(Field(line, 4)), std::stoull(Field(line, 5))};
          const Result r = Find(addr::kSndBTocFindByRow, t, uint32_t(std::stoi(Field(line, 1))));
          const auto& want = rows[std::stoi(Field(line, 1))];
          EXPECT_EQ(r.found, 1u) << context << " " << line;
          EXPECT_EQ(r.stored, want[0]) << context << " " << line;
          EXPECT_EQ(r.size, want[1]) << context << " " << line;
          EXPECT_EQ(r.offset, want[2] + content) << context << " " << line;
          // The lookup result has no attribute, so the row is read again into the larger info
          // block to check it.
          const uint32_t info = Alloc(toc::kInfoSize40);
          Call(addr::kSndBTocReadRow, {t + toc::kFileTable, info, uint32_t(std::stoi(Field(line, 1)))});
          EXPECT_EQ(Word(info + toc::kInfoAttribute), want[3]) << context << " " << line;
        }
        // Queries get a second pass because their expected row is used as a key into rows, which
        // the first pass must have filled.
        for (const auto& line : lines_) {
          if (Field(line, 0) != "QUERY") continue;
          const std::string hex = Field(line, 1);
          // An empty name is written as "-", since an empty field would vanish when the line is
          // split at spaces.
          const auto bytes = hex == "-" ? std::vector<uint8_t>{} : Hex(hex);
          const std::string name(bytes.begin(), bytes.end());
          // A negative row means the name must not be found.
          const int want = std::stoi(Field(line, 2));
          const Result r = ByName(t, name);
          EXPECT_EQ(r.found, want >= 0 ? 1u : 0u) << context << " " << name;
          if (want >= 0 && r.found) {
            EXPECT_EQ(r.offset, rows[want][2] + content) << context << " " << name;
          } else {
            // A miss must clear all three fields that Find had filled; the sum checks them
            // together.
            EXPECT_EQ(r.stored + r.size + r.offset, 0u) << context << " " << name;
          }
          // The binary search needs rows in name order, so it is compared with the scan on sorted
          // tables alone. The offsets must agree on a miss too.
          if (sorted) {
            const uint32_t a = Alloc(toc::kInfoSize40), b = Alloc(toc::kInfoSize40);
            const uint32_t n = GuardedInput(name + '\0');
            EXPECT_EQ(CallR(addr::kSndBTocSearchByName, {t + toc::kFileTable, a, n}),
                      CallR(addr::kSndBTocScanByName, {t + toc::kFileTable, b, n}));
            EXPECT_EQ(rex::Load64(base(), a + toc::kInfoOffset), rex::Load64(base(), b + toc::kInfoOffset));
          }
        }
      }
    }
  }
}

TEST_F(TocTest, RowsStateAndMissingTablesAnswerNotFound) {
  const uint32_t t = TableToc(5, 3, false, 8);
  ClearSeen();
  // Five rows make 4 the last valid one. Row 5 is just past it, and -1 turns into the largest
  // unsigned row.
  EXPECT_EQ(Find(addr::kSndBTocFindByRow, t, 5).found, 0u);
  EXPECT_EQ(Find(addr::kSndBTocFindByRow, t, uint32_t(-1)).found, 0u);
  EXPECT_TRUE(Saw("row out of range"));
  EXPECT_EQ(Find(addr::kSndBTocFindByRow, t, 4).found, 1u);
  // The row asked for next is valid and the table is present, so the state alone causes the miss.
  rex::Store32(base(), t + toc::kState, 17);
  ClearSeen();
  const Result r = Find(addr::kSndBTocFindByRow, t, 4);
  EXPECT_EQ(r.found, 0u);
  EXPECT_EQ(r.stored + r.size + r.offset, 0u);
  EXPECT_TRUE(Texts().empty());  // a table of contents that is not ready answers without a notice
  // The state is made ready again first; otherwise the lookup would stop there and never notice
  // the missing table.
  rex::Store32(base(), t + toc::kState, toc::kReady);
  rex::Store32(base(), t + toc::kFileTable, 0);
  EXPECT_EQ(Find(addr::kSndBTocFindByRow, t, 1).found, 0u);
  EXPECT_TRUE(Saw("no file table"));
  // An empty sorted table finds nothing (no probe of a row that is not there).
  const uint32_t e = TableToc(0, 1, true, 8);
  EXPECT_EQ(ByName(e, "a.bin").found, 0u);
}

// A sorted table past 65,536 rows: the binary search with 32-bit indices finds rows the linear scan
// finds, where 16-bit indices would wrap.
TEST_F(TocTest, SortedSearchCoversTablesPastSixteenBitRows) {
  const uint32_t t = TableToc(70000, 11, true, 8);
  // The test means nothing unless the table really passes 65,536 rows.
  ASSERT_EQ(Rows(Word(t + toc::kFileTable)), 70000u);
  // Counted so that output without QUERY lines fails the test instead of passing it unchecked.
  int checked = 0;
  for (const auto& line : lines_) {
    if (Field(line, 0) != "QUERY") continue;
    const std::string hex = Field(line, 1);
    const auto bytes = hex == "-" ? std::vector<uint8_t>{} : Hex(hex);
    const int want = std::stoi(Field(line, 2));
    const uint32_t info = Alloc(toc::kInfoSize40);
    EXPECT_EQ(CallR(addr::kSndBTocSearchByName, {t + toc::kFileTable, info, Text(std::string(bytes.begin(), bytes.end()))}),
              want >= 0 ? 1u : 0u);
    ++checked;
  }
  EXPECT_GT(checked, 40);
  // The last rows, past 65,536, by the name each row holds.
  const uint32_t table = Word(t + toc::kFileTable);
  // These rows lie at both ends and around the 16-bit limits. Cut to 16 bits, row 69999 would
  // become 4463.
  for (uint32_t row : {0u, 32767u, 65535u, 65536u, 69999u}) {
    const uint32_t dir_col = CallR(audio_b_base::addr::kSndBUtfFindColumn, {table, addr::TocColumn(toc::kColDir)});
    const uint32_t file_col = CallR(audio_b_base::addr::kSndBUtfFindColumn, {table, addr::TocColumn(toc::kColFile)});
    const std::string dir = rex::LoadString(base(), CallR(audio_b_base::addr::kSndBUtfGetString, {table, row, dir_col}));
    const std::string file = rex::LoadString(base(), CallR(audio_b_base::addr::kSndBUtfGetString, {table, row, file_col}));
    const uint32_t info = Alloc(toc::kInfoSize40), want = Alloc(toc::kInfoSize40);
    // This reads the row by number, without a search, and gives the offset that the search must
    // arrive at.
    Call(addr::kSndBTocReadRow, {t + toc::kFileTable, want, row});
    // A row without a directory is asked for by its bare file name, with no separator in front.
    EXPECT_EQ(CallR(addr::kSndBTocSearchByName, {t + toc::kFileTable, info, Text(dir.empty() ? file : dir + "/" + file)}), 1u)
        << row;
    // Being found is not enough: the offset shows that the search ended on this row and not on
    // another.
    EXPECT_EQ(rex::Load64(base(), info + toc::kInfoOffset), rex::Load64(base(), want + toc::kInfoOffset)) << row;
  }
}

// One expected answer from the model's id lines. The offset is relative, so the content base is
// added when comparing.
struct IdCase {
  uint32_t id, found, stored, size;
  uint64_t offset;
};
// Skips the tag and reads the rest as hex numbers; "-" stands for an empty list and adds nothing.
std::vector<uint64_t> Values(const std::string& line) {
  std::vector<uint64_t> out;
  std::istringstream in(line);
  std::string s;
  in >> s;
  while (in >> s) {
    if (s != "-") out.push_back(std::stoull(s, nullptr, 16));
  }
  return out;
}

TEST_F(TocTest, IdsOnlyOffsetsSumAlignedSizesOfSmallerIds) {
  // The worked case: {1: 10, 5: 3000} with 16-bit sizes, {3: 70000} with 32-bit sizes, alignment 2048.
  {
    const auto lines = Oracle("fixed");
    ASSERT_GE(lines.size(), 4u);
    const uint32_t t = Alloc(toc::kSize);
    TocFromIds(t, OpenTable(Field(lines[0], 1)), OpenTable(Field(lines[1], 1)), 2048, 0x10000, 0, {}, {}, 0x700000000ull);
    const Result r = Find(addr::kSndBTocFindById, t, 5);
    EXPECT_EQ(r.found, 1u);
    EXPECT_EQ(r.stored, 3000u);
    // Files lie in id order across both size tables, each rounded up to 2048. Before id 5 come id
    // 1, 10 bytes taking 2048, and id 3, 70000 bytes taking 35 * 2048 = 71680. The file's own 3000
    // bytes do not count.
    EXPECT_EQ(r.offset, 0x700000000ull + 0x10000 + 2048 + 71680);
    EXPECT_EQ(Find(addr::kSndBTocFindById, t, 0).found, 0u);  // below every id
    EXPECT_EQ(Find(addr::kSndBTocFindById, t, 4).found, 0u);  // between ids
    const uint32_t info = Alloc(toc::kInfoSize40), result = Alloc(16);
    // 0x10003 keeps its low 16 bits, so this asks for id 3.
    EXPECT_EQ(CallR(addr::kSndBTocFindByIdInfo, {t, info, result, 0x10003}), 1u);  // the id is 16 bits
    EXPECT_EQ(Word(info + toc::kInfoId), 3u);
    EXPECT_EQ(Word(info + toc::kInfoAttribute), 11u);
  }
  // Seeded tables: summed and cached offsets (steps 1, 2, 5) against the python model.
  for (int step : {0, 1, 2, 5}) {
    for (int seed = 1; seed <= 8; ++seed) {
      const auto lines = Oracle("ids " + std::to_string(seed) + " " + std::to_string(step));
      // Six lines come before the cases: two tables, the alignment, the start offset and the two
      // cached lists. The loop over ids therefore begins at 6.
      ASSERT_GE(lines.size(), 6u);
      const uint32_t t = Alloc(toc::kSize);
      const auto c16 = Values(lines[4]), c32 = Values(lines[5]);
      const std::string i16 = Field(lines[0], 1), i32 = Field(lines[1], 1);
      TocFromIds(t, OpenTable(i16), OpenTable(i32), std::stoul(Field(lines[2], 1)), std::stoul(Field(lines[3], 1)), step,
                 c16, c32, 0x40);
      for (size_t i = 6; i < lines.size(); ++i) {
        std::istringstream in(lines[i]);
        std::string tag;
        IdCase c{};
        in >> tag >> c.id >> c.found >> c.stored >> c.size >> c.offset;
        const Result r = Find(addr::kSndBTocFindById, t, c.id);
        EXPECT_EQ(r.found, c.found) << "step " << step << " seed " << seed << " id " << c.id;
        // For an id that is not found, the sizes and offset are not compared.
        if (c.found) {
          EXPECT_EQ(r.stored, c.stored) << "step " << step << " seed " << seed << " id " << c.id;
          EXPECT_EQ(r.size, c.size) << "step " << step << " seed " << seed << " id " << c.id;
          // The 0x40 is the content base given to TocFromIds, which the model's offset leaves out.
          EXPECT_EQ(r.offset, c.offset + 0x40) << "step " << step << " seed " << seed << " id " << c.id;
        }
      }
    }
  }
}

TEST_F(TocTest, IdModeOneMapsIdsToFileTableRows) {
  const uint32_t t = TableToc(40, 5, false, 8, 0x1000);
  std::map<int, std::vector<uint64_t>> rows;
  for (const auto& line : lines_) {
    // Here a row keeps two values, stored size and offset, so the offset is at position 1 and not
    // 2 as in the file table test.
    if (Field(line, 0) == "ROW") rows[std::stoi(Field(line, 1))] = {std::stoull(Field(line, 2)), std::stoull(Field(line, 4))};
  }
  const auto map = Oracle("map 9");
  ASSERT_FALSE(map.empty());
  const uint32_t id_table = OpenTable(Field(map[0], 1));
  // TableToc sets up just the file table, so the id part is filled in by hand: a table position,
  // the mode, the table and its row count.
  rex::Store64(base(), t + toc::kHeader + toc::kHIdTablePos, 0x2000);
  rex::Store16(base(), t + toc::kHeader + toc::kHIdMode, 1);
  rex::Store32(base(), t + toc::kIdTables + toc::kITable32, id_table);
  rex::Store32(base(), t + toc::kIdTables + toc::kIRows32, Rows(id_table));
  for (size_t i = 1; i < map.size(); ++i) {
    const uint32_t id = std::stoul(Field(map[i], 1));
    // The mapped row must be one of the 40 read above; a missing key would insert an empty vector
    // and the checks would index past its end.
    const int row = std::stoi(Field(map[i], 2));
    const Result r = Find(addr::kSndBTocFindById, t, id);
    EXPECT_EQ(r.found, 1u) << id;
    // The answer comes from the file table's row, so an id lookup in this mode gives the same size
    // and offset as asking for that row directly.
    EXPECT_EQ(r.stored, rows[row][0]) << id;
    EXPECT_EQ(r.offset, rows[row][1] + 0x1000) << id;
  }
  EXPECT_EQ(Find(addr::kSndBTocFindById, t, 0).found, 0u);
}

}  // namespace
}  // namespace game::audio_b_files
