// The accumulator's raw set and get, record loading from the 2 MB data block, table-set selection
// and the record read-back, and the polar pair.
#include <gmock/gmock.h>

#include "coprocessor_test_support.h"

namespace game::coprocessor::testing {
namespace {

using ::testing::ElementsAreArray;

class RecordsTest : public CoproTest {
 protected:
  // Block word w holds 0xB0000000 + w for the words a case reads.
  void FillBlockWords(uint32_t first, uint32_t count) {
    for (uint32_t w = first; w < first + count; ++w) rex::Store32(base(), block_ + 4 * w, 0xB0000000 + w);
  }
  std::vector<uint32_t> RecordWords() {
    std::vector<uint32_t> out;
    for (uint32_t n = 86; n < 102; ++n) out.push_back(DataWord(n));
    return out;
  }
};

TEST_F(RecordsTest, TheAccumulatorKeepsAnyBitPattern) {
  for (uint32_t bits : {0x3FC00000u, 0x7F800001u, 0xFFC12345u, 0x00000001u, 0x80000000u}) {
    EXPECT_EQ(Run(kAccumulatorSet, {bits}), std::vector<uint32_t>{});
    EXPECT_EQ(DataWord(data::kAccumulator), bits);
    EXPECT_EQ(Run(kAccumulatorGet), std::vector<uint32_t>{bits}) << std::hex << bits;
  }
}

TEST_F(RecordsTest, ARecordIsSixteenBlockWordsThatWrapWithinTheirPage) {
  const struct {
    uint32_t table_base, record, first;
  } cases[] = {
      {0x00801000, 2, 0x1020},    // the tag plays no part
      {0x0003FFE8, 1, 0x3FFF8},   // runs on from 0x3FFFF to 0x30000
      {0xFFF40000, 0x10, 0x40100},  // address bits above 19 play no part
  };
  for (const auto& c : cases) {
    SetDataWord(data::kRecordTableBase, c.table_base);
    std::vector<uint32_t> expected;
    for (uint32_t k = 0; k < 16; ++k) {
      const uint32_t word = (c.first & 0xF0000) | ((c.first + k) & 0xFFFF);
      FillBlockWords(word, 1);
      expected.push_back(0xB0000000 + word);
    }
    const std::vector<uint32_t> results = Run(kReadRecord0To11, {c.record});
    EXPECT_THAT(RecordWords(), ElementsAreArray(expected)) << std::hex << c.table_base;
    EXPECT_THAT(results, ElementsAreArray(expected.begin(), expected.begin() + 12));
    EXPECT_EQ(StateHalf(state::kRamReadIndex), (c.first + 16) & 0xFFFF);
    EXPECT_EQ(StateHalf(state::kRamWriteIndex), 98u);
  }
}

TEST_F(RecordsTest, RecordWordsPastTheBlockReadZero) {
  // The block ends at a page no one may read; word addresses reach 0xFFFFF, twice the block.
  block_ = GuardedInput(std::vector<uint8_t>(4 * kBlockWords, 0));
  rex::Store32(base(), machine::addr::kEmuBlockTable + 4 * 5, block_);
  rex::Store32(base(), block_ + 4 * 0x7FFFF, 0x12345678);
  rex::Store32(base(), block_ + 4 * 0x70000, 0x9ABCDEF0);
  const struct {
    uint32_t table_base;
    std::vector<uint32_t> words;
  } cases[] = {
      // The block's last eight words, then the start of their page.
      {0x0007FFF8, {0, 0, 0, 0, 0, 0, 0, 0x12345678, 0x9ABCDEF0, 0, 0, 0, 0, 0, 0, 0}},
      {0x00080000, std::vector<uint32_t>(16, 0)},
      {0x000FFFF0, std::vector<uint32_t>(16, 0)},
  };
  for (const auto& c : cases) {
    SetDataWord(data::kRecordTableBase, c.table_base);
    Run(kReadRecord0To11, {0});
    EXPECT_THAT(RecordWords(), ElementsAreArray(c.words)) << std::hex << c.table_base;
  }

  // Without a block nothing is read at all.
  rex::Store32(base(), machine::addr::kEmuBlockTable + 4 * 5, 0);
  SetDataWord(data::kRecordTableBase, 0x10);
  Run(kReadRecord0To11, {0});
  EXPECT_THAT(RecordWords(), ElementsAreArray(std::vector<uint32_t>(16, 0)));
}

TEST_F(RecordsTest, SelectingATableSetTakesItsBasesFromTheDirectory) {
  LayWords(block_ + 4 * 19, {0x00002000});
  LayWords(block_ + 4 * 35, {0xFFF01000});  // bits above 19 and the tag select no other block word
  EXPECT_EQ(Run(kSelectTables, {0x00010003}), std::vector<uint32_t>{});
  EXPECT_EQ(DataWord(data::kListBase), 0x00802000u);
  EXPECT_EQ(DataWord(data::kRecordTableBase), 0xFFF01000u + 0x800000u);
  EXPECT_EQ(StateHalf(state::kRamWriteIndex), 3u);
  EXPECT_EQ(StateHalf(state::kRamWriteOffset), 0x200u);

  // Records now come from the new table: record 1 at block word 0x1010.
  FillBlockWords(0x1010, 16);
  const std::vector<uint32_t> results = Run(kReadRecord0To11, {1});
  ASSERT_EQ(results.size(), 12u);
  EXPECT_EQ(results.front(), 0xB0001010u);
  EXPECT_EQ(results.back(), 0xB000101Bu);
}

TEST_F(RecordsTest, APolarPairScalesTheTablesSineAndCosine) {
  const uint32_t out = Alloc(8);
  const struct {
    uint32_t angle_word, sine_entry, cosine_entry;
  } cases[] = {{0x4000, 0x4000, 0x8000}, {0x0001C000, 0xC000, 0x0000}, {0x1234, 0x1234, 0x5234}};
  for (const auto& c : cases) {
    Call(addr::kCoproBeginCommand, {kNopTwoWords});
    Call(addr::kCoproPushParameter, {c.angle_word});
    Call(addr::kCoproPushParameter, {Bits(-2.5f)});
    Call(addr::kCoproPopPolarPair, {out, out + 4});
    EXPECT_EQ(rex::LoadF32(base(), out), -2.5f * AngleSine(c.sine_entry)) << std::hex << c.angle_word;
    EXPECT_EQ(rex::LoadF32(base(), out + 4), -2.5f * AngleSine(c.cosine_entry)) << std::hex << c.angle_word;
    Call(addr::kCoproRunCommand);
  }
}

}  // namespace
}  // namespace game::coprocessor::testing
