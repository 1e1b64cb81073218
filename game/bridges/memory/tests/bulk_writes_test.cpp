// The product tables against a python3 reference of their arithmetic, and the course-bank copy
// through a recording bus.

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "bridges_test.h"
#include "game/bridges/bridges_layout.h"
#include "game/coprocessor/addresses.h"
#include "rex/guest_access.h"
#include "rex/testing/oracle.h"

namespace game::bridges::testing {
namespace {

// Bus writes that fall outside work RAM are collected in order, and the tests judge the table fill
// and the bank copy from that list: which address got which value at which width. For the tables,
// the helpers set step, base and scale, run the fill and reduce the writes to one table, which is
// compared with a script's output or with values worked out by hand. The course-bank tests replace
// the copy with a fake to see which bank is chosen, then run the real copy against a computed
// source.
struct BusAccess {
  uint32_t width, address, value;
};

class BulkWritesTest : public BridgesTest {
 protected:
  void SetUp() override {
    BridgesTest::SetUp();
    // The 1.0 constant is placed in guest memory before any fill; Reference passes the same value
    // to its script.
    rex::StoreF32(base(), coprocessor::addr::kOne, 1.0f);
    other_write_ = [this](uint32_t width, uint32_t address, uint32_t value) { writes_.push_back({width, address, value}); };
  }

  // Sets the parameters through their setters and fills; the entries of table 0, row-major.
  std::vector<uint16_t> Fill(uint32_t step, uint32_t base_b, float scale) {
    EXPECT_EQ(Run(addr::kProductTableSetStep, {step}), step);
    EXPECT_EQ(Run(addr::kProductTableSetBase, {base_b}), base_b);
    // The scale travels in the floating-point register f1, not in the integer argument list.
    ctx.f1 = double(scale);
    Call(addr::kProductTableSetScale);
    // Without this, writes from an earlier fill would shift the step of three used below.
    writes_.clear();
    Call(addr::kProductTableFill);
    std::vector<uint16_t> table;
    // Each entry is written to three tables in turn, so writes 0, 3, 6 and so on belong to the
    // first.
    for (size_t i = 0; i < writes_.size(); i += 3) table.push_back(uint16_t(writes_[i].value));
    return table;
  }

  // The reference's entries for the same parameters.
  std::vector<uint16_t> Reference(uint32_t step, uint32_t base_b, float scale) {
    rex::testing::OracleFiles files;
    // Floats go to the script as their bit patterns in decimal, since printing them as numbers
    // would lose a NaN's payload and could round.
    const std::string command = "/usr/bin/python3 " BRIDGES_ORACLE_DIR "/product_table.py " + std::to_string(step) +
                                " " + std::to_string(base_b) + " " + std::to_string(std::bit_cast<uint32_t>(scale)) +
                                " " + std::to_string(std::bit_cast<uint32_t>(1.0f)) + " " + files.Path("table");
    EXPECT_TRUE(rex::testing::RunCommand(command)) << command;
    const std::string bytes = files.ReadText("table");
    // The script's output is read as raw 16-bit values in the host's byte order.
    std::vector<uint16_t> table(bytes.size() / 2);
    std::memcpy(table.data(), bytes.data(), table.size() * 2);
    return table;
  }

  std::vector<BusAccess> writes_;
};

// The column is j and the row is k.
uint16_t At(const std::vector<uint16_t>& table, uint32_t j, uint32_t k) { return table[product_table::kColumns * k + j]; }

TEST_F(BulkWritesTest, ProductTablesMatchTheReference) {
  if (!rex::testing::HasNumpy()) GTEST_SKIP() << "python3 with numpy is not installed";
  // The exponent is all ones and the quiet bit is clear, so this is a signalling NaN with fraction
  // 0x212345.
  const float nan_with_payload = std::bit_cast<float>(0x7FA12345u);
  struct Case {
    const char* name;
    uint32_t step, base_b;
    float scale;
  } cases[] = {
      {"the handler's step and base at scale 1", 15, 10, 1.0f},
      {"a fractional scale", 15, 10, 0.37f},
      {"just above 1", 15, 10, std::nextafter(1.0f, 2.0f)},
      {"a large step", 0x01234567, 3, 2.5f},
      {"a negative scale", 1000, 7, -3.0f},
      {"a quiet NaN", 15, 10, std::numeric_limits<float>::quiet_NaN()},
      {"a NaN with a payload", 15, 10, nan_with_payload},
      {"a scale past 2^63 per unit", 15, 10, 1e30f},
      {"an infinite scale", 15, 10, std::numeric_limits<float>::infinity()},
      {"minus infinity", 15, 10, -std::numeric_limits<float>::infinity()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint16_t> table = Fill(c.step, c.base_b, c.scale);
    // The size is settled first, so a short or long fill stops here instead of printing a whole
    // table difference.
    ASSERT_EQ(table.size(), size_t(product_table::kRows * product_table::kColumns));
    EXPECT_EQ(table, Reference(c.step, c.base_b, c.scale));
  }
}

TEST_F(BulkWritesTest, ProductTableEntriesTheHandlerRelies) {
  const std::vector<uint16_t> table = Fill(15, 10, 1.0f);
  EXPECT_EQ(At(table, 1, 1), 10);  // (15 + 640) >> 6
  // The sum 15 x 63 x 31 + 640 is 29935, yet the cell holds 0xFFFF and not the shifted 467.
  EXPECT_EQ(At(table, 63, 31), 0xFFFF);  // 29935 >> 6 = 467
  // The base alone would give 640 >> 6 = 10 where the product is 0, so zeros here show that row 0
  // and column 0 do not follow the formula.
  for (uint32_t i = 0; i < product_table::kColumns; ++i) EXPECT_EQ(At(table, i, 0), 0) << i;
  for (uint32_t i = 0; i < product_table::kRows; ++i) EXPECT_EQ(At(table, 0, i), 0) << i;
}

TEST_F(BulkWritesTest, ScaleOfExactlyOneKeepsTheIntegerProduct) {
  // t = 2^24 + 63 has no single-precision form (it rounds to 2^24 + 64); the base brings the sum
  // down so that the rounding would move the entry from 0 to 1.
  const uint32_t step = (1u << 24) + 63, base_b = (0u - (1u << 24)) / 64;
  // The base times 64 is 2^32 - 2^24, so modulo 2^32 the exact sum is 63, and 63 >> 6 is 0. The
  // rounded product would make it 64, and 64 >> 6 is 1.
  EXPECT_EQ(At(Fill(step, base_b, 1.0f), 1, 1), 0);
  EXPECT_EQ(At(Fill(step, base_b, std::nextafter(1.0f, 2.0f)), 1, 1), 1);
}

TEST_F(BulkWritesTest, ScaleIsKeptInSinglePrecision) {
  // As a double, 0.1 differs from its single-precision form, so the stored bits show the
  // narrowing.
  ctx.f1 = 0.1;
  Call(addr::kProductTableSetScale);
  EXPECT_EQ(rex::Load32(base(), addr::kProductTableParams + product_table::kScale), std::bit_cast<uint32_t>(0.1f));
}

TEST_F(BulkWritesTest, FillWritesTheSameEntryToEachTableAndOnlyTheUsedCells) {
  Fill(15, 10, 0.37f);
  ASSERT_EQ(writes_.size(), size_t(3 * product_table::kRows * product_table::kColumns));
  size_t i = 0;
  for (uint32_t k = 0; k < product_table::kRows; ++k) {
    for (uint32_t j = 0; j < product_table::kColumns; ++j) {
      for (uint32_t table : emu::kProductTables) {
        const BusAccess& w = writes_[i++];
        ASSERT_EQ(w.width, 2u);
        // The distance between rows is its own constant, so an entry written with the wrong stride
        // fails here.
        ASSERT_EQ(w.address, table + product_table::kRowBytes * k + 2 * j);
        // The index has already moved on, so the current write is i - 1 and the expression finds
        // the first of its three. For write 7 that is 7 - 1 = 6.
        ASSERT_EQ(w.value, writes_[i - 1 - (i - 1) % 3].value);
      }
    }
  }
}

TEST_F(BulkWritesTest, CourseCodeChoosesTheBank) {
  auto& copy = FakeAt(addr::kEmuBankCopyToWindow);
  const struct {
    uint8_t code;
    uint32_t bank;
  } cases[] = {{0, emu::kCourseBank0}, {1, emu::kCourseBank2}, {2, emu::kCourseBank1}, {3, emu::kCourseBank0}};
  // Codes 1 and 2 name banks 2 and 1, crosswise, and code 3 shares bank 0 with code 0.
  for (auto c : cases) {
    Poke(emu::kCourseByte, c.code, 1);
    counts_ = {};
    Call(addr::kEmuCopyBlockByMode);
    EXPECT_EQ(copy.calls().back().r3, c.bank) << int(c.code);
    // The course code must be fetched with a single bus read and no accessor call.
    EXPECT_EQ(counts_, (PathCounts{.bus_reads = 1}));
  }
  EXPECT_TRUE(LogTexts().empty());
}

TEST_F(BulkWritesTest, CourseCodePastTheTableCopiesBankZeroAndSaysSoOnce) {
  auto& copy = FakeAt(addr::kEmuBankCopyToWindow);
  for (uint8_t code : {4, 255}) {
    Poke(emu::kCourseByte, code, 1);
    Call(addr::kEmuCopyBlockByMode);
    EXPECT_EQ(copy.calls().back().r3, emu::kCourseBank0);
  }
  EXPECT_TRUE(Logged("course bank copy: course code 4 names no bank; bank 0 is copied"));
  // Code 255 is out of range too but adds no second message: the limit is one in total, not one
  // per code.
  EXPECT_EQ(LogTexts().size(), 1u);
}

TEST_F(BulkWritesTest, BankCopyPlacesEveryWordInItsWindowCell) {
  constexpr uint32_t kSource = 0x2300000, kWords = 0x80000, kFirstPart = 0x60000;
  // The upper half of a multiplicative hash fits 16 bits and varies with the address, so a
  // misplaced word is very likely to be noticed.
  auto word = [](uint32_t address) { return (address * 2654435761u) >> 16; };
  uint32_t next_read = kSource, stray_reads = 0;
  other_read_ = [&](uint32_t width, uint32_t address) {
    if (width != 2 || address != next_read) ++stray_reads;
    // Expectation restarts from the address just read, so one jump counts as one stray read and
    // not as many.
    next_read = address + 2;
    return word(address);
  };
  writes_.reserve(kWords);
  Call(addr::kEmuBankCopyToWindow, {kSource});
  EXPECT_EQ(stray_reads, 0u);
  EXPECT_EQ(next_read, kSource + 2 * kWords);
  ASSERT_EQ(writes_.size(), size_t(kWords));
  for (uint32_t n = 0; n < kWords; ++n) {
    const BusAccess& w = writes_[n];
    // Words before 0x60000 must go out at width 2; later ones may use either width, and the row
    // check below settles which.
    ASSERT_TRUE(w.width == 2 || (n >= kFirstPart && w.width == 4)) << n;
    // Source words are 2 bytes apart but window cells are 4 apart, so word 0x60000 lands at offset
    // 0x180000 of the window its width selects.
    ASSERT_EQ(w.address, (w.width == 4 ? emu::kWindow32 : emu::kWindow16) + 4 * n) << n;
    ASSERT_EQ(w.value, word(kSource + 2 * n)) << n;
  }

  // Each row's runs of one width, as (width, length), for the rows of levels 0, 1, 2 and 8.
  auto runs_of_row = [&](uint32_t row) {
    std::vector<std::pair<uint32_t, uint32_t>> runs;
    // The last 0x20000 words form 256 rows of 512.
    for (uint32_t n = kFirstPart + 512 * row; n < kFirstPart + 512 * (row + 1); ++n) {
      if (runs.empty() || runs.back().first != writes_[n].width) runs.push_back({writes_[n].width, 0});
      ++runs.back().second;
    }
    return runs;
  };
  using Runs = std::vector<std::pair<uint32_t, uint32_t>>;
  const struct {
    uint32_t first_row, rows;
    Runs runs;
  } levels[] = {
      {0, 128, {{4, 512}}},
      {128, 64, {{4, 256}, {2, 256}}},
      {192, 32, {{4, 256}, {2, 128}, {4, 128}}},
      {255, 1, {{4, 256}, {2, 128}, {4, 64}, {2, 32}, {4, 16}, {2, 8}, {4, 4}, {2, 2}, {4, 2}}},
  };
  // Each level has half the rows of the one before and splits the last run in two, the widths
  // alternating. Row 255 adds up to 256 + 128 + 64 + 32 + 16 + 8 + 4 + 2 + 2 = 512.
  for (const auto& level : levels) {
    for (uint32_t row = level.first_row; row < level.first_row + level.rows; ++row) {
      EXPECT_EQ(runs_of_row(row), level.runs) << "row " << row;
    }
  }
}

}  // namespace
}  // namespace game::bridges::testing
