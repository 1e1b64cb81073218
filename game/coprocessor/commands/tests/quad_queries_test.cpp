// The twelve-word load, the point-in-quad test, and the quad list query on a 2 MB block the tests
// build (directory words 16 and 32, a list, records), directly and through the port as the emulated
// program sends it.
#include <gmock/gmock.h>

#include <limits>

#include "coprocessor_test_support.h"

namespace game::coprocessor::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

constexpr uint32_t kInside = 0xFFFFFFFF;
constexpr uint32_t kStatusAndCount = 0x00017FFC;  // b = 0x7FFC, stride 1: status, then count or key

// The unit square of the examples, clockwise in x-z: (0, 0), (0, 1), (1, 1), (1, 0).
std::vector<uint32_t> Square(float x, float z, float side, float h) {
  const float v[12] = {x, h, z, x, h, z + side, x + side, h, z + side, x + side, h, z};
  std::vector<uint32_t> words;
  for (float f : v) words.push_back(Bits(f));
  return words;
}

class PointInQuadTest : public CoproTest {
 protected:
  uint32_t Test(const std::vector<uint32_t>& quad, float x, float y, float z) {
    EXPECT_THAT(Run(kLoadTwelveWords, quad), ElementsAre());
    const std::vector<uint32_t> out = RunFloats(kPointInQuad, {x, y, z});
    return out.size() == 1 ? out[0] : 0xDEADBEEF;
  }
};

TEST_F(PointInQuadTest, TheTwelveWordsLandAtTheWriteOffsetInsideTheDataRam) {
  std::vector<uint32_t> words;
  for (uint32_t k = 0; k < 12; ++k) words.push_back(0xC0DE0000 + k);
  const uint32_t pointer = StateWord(state::kDataRamPtr);
  const uint32_t entry = addr::kCommandTable + command_entry::kSize * kLoadTwelveWords;
  // Offset -> first data word.
  for (auto [offset, first] : {std::pair{0x200u, 800u}, {0u, 288u}, {0x10u, 304u}, {740u, 4u}, {0xFFFFu, 287u}}) {
    SetCursor(state::kRamWriteOffset, uint16_t(offset));
    Run(kLoadTwelveWords, words);
    for (uint32_t k = 0; k < 12; ++k) EXPECT_EQ(DataWord((first + k) % 1024), words[k]) << offset << " word " << k;
    EXPECT_EQ(StateHalf(state::kRamWriteIndex), 300u);
    EXPECT_EQ(StateHalf(state::kRamWriteOffset), offset);
  }
  EXPECT_EQ(StateWord(state::kDataRamPtr), pointer) << "nothing lands past the data RAM";
  EXPECT_EQ(StateWord(state::kCurrentEntry), entry);
}

TEST_F(PointInQuadTest, EdgesAndVerticesCountAsInsideAndTheFirstNegativeEdgeStops) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  const std::vector<uint32_t> unit = Square(0, 0, 1, 0);
  const struct {
    float x, y, z;
    uint32_t out, write_index;
  } cases[] = {
      {0.5f, 9.0f, 0.5f, kInside, 300},   // all four edge values 0.5; y plays no part
      {2.0f, 0.0f, 0.5f, 0, 297},         // the third edge value is -1
      {-1.0f, 0.0f, 0.5f, 0, 291},        // stops at the first edge
      {0.0f, 0.0f, 0.0f, kInside, 300},   // a vertex
      {0.5f, 0.0f, 1.0f, kInside, 300},   // an edge
      {kNaN, 0.0f, 0.5f, kInside, 300},   // NaN edge values never reject
      {-1e-45f, 0.0f, 0.5f, kInside, 300},  // the denormal product is flushed: the edge value is 0
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Test(unit, c.x, c.y, c.z), c.out) << c.x << ", " << c.z;
    EXPECT_EQ(StateHalf(state::kRamWriteIndex), c.write_index) << c.x << ", " << c.z;
    EXPECT_EQ(StateHalf(state::kRamReadIndex), 290u);
  }
  // The words the command keeps: the point and its copy, vertex 0 and its closing copy, the last edge.
  Test(unit, 0.5f, 9.0f, 0.25f);
  EXPECT_EQ(DataWord(84), Bits(9.0f));
  EXPECT_EQ(DataWord(597), Bits(0.25f));
  EXPECT_THAT((std::array{MatrixWord(300), MatrixWord(301), MatrixWord(302)}), ElementsAre(0u, 0u, 0u));
  EXPECT_EQ(DataWord(89), Bits(0.0f)) << "the end x of the last edge";
  EXPECT_EQ(DataWord(600), Bits(0.0f));

  // A degenerate quad holds every point.
  const std::vector<uint32_t> point(12, Bits(3.0f));
  for (float x : {-100.0f, 3.0f, 7.5f}) EXPECT_EQ(Test(point, x, 0, -x), kInside) << x;
}

class QuadListTest : public CoproTest {
 protected:
  static constexpr uint32_t kList = 0x1000, kRecords = 0x2000;  // block word addresses

  void SetUp() override {
    CoproTest::SetUp();
    SelectTableSet(kList, kRecords);
  }
  void LayRecord(uint32_t id, const std::vector<uint32_t>& words) { LayBlockWords(kRecords + 16 * id, words); }
  void LayList(uint32_t offset, std::vector<uint32_t> ids) {
    ids.insert(ids.begin(), uint32_t(ids.size()));
    LayBlockWords(kList + offset, ids);
  }
  std::vector<uint32_t> Query(uint32_t position, float reference, uint32_t offset, float px, float pz) {
    for (uint32_t w : {shared::kStatus, shared::kKey, shared::kValue}) SetSharedWord(w, 0xAAAAAAAA);
    return Run(kQuadListQuery, {position, Bits(reference), offset, Bits(px), Bits(pz)});
  }
  std::vector<uint32_t> Pairs(uint32_t count) {
    std::vector<uint32_t> out;
    for (uint32_t k = 0; k < 2 * count; ++k) out.push_back(MatrixWord(0x110 + k));
    return out;
  }
  uint32_t Accepted() { return DataWord(75); }
};

TEST_F(QuadListTest, TheQuadsThatHoldThePointArePairedAndTheNearestIsPosted) {
  LayRecord(4, Square(5, 5, 1, 9.0f));
  LayRecord(7, Square(0, 0, 2, 1.0f));
  LayRecord(9, Square(-1, -1, 4, 4.0f));
  LayList(0x10, {4, 7, 9});
  EXPECT_THAT(Query(kStatusAndCount, 3.5f, 0x10, 0.5f, 0.5f), ElementsAre()) << "the query pushes nothing";
  EXPECT_THAT(Pairs(2), ElementsAre(Bits(1.0f), 7u, Bits(4.0f), 9u));
  EXPECT_EQ(Accepted(), 2u);
  EXPECT_EQ(SharedWord(shared::kStatus), 0u);
  EXPECT_EQ(SharedWord(shared::kKey), Bits(4.0f)) << "the count, then the chosen key over it";
  EXPECT_EQ(SharedWord(shared::kValue), 9u);
  EXPECT_EQ(DataWord(data::kMailboxAddress), 0x407FFFu);
  EXPECT_EQ(DataWord(110), 0x407FFCu);
  EXPECT_EQ(DataWord(74), 0u);
  EXPECT_EQ(StateHalf(state::kRamWriteIndex), 0x7FFCu);
  EXPECT_EQ(StateHalf(state::kRamWriteOffset), 0x200u);

  // The nearer reference picks the other pair; a quad listed twice is evaluated twice.
  LayList(0, {9, 7, 9});
  Query(kStatusAndCount, 1.25f, 0, 0.5f, 0.5f);
  EXPECT_THAT(Pairs(3), ElementsAre(Bits(4.0f), 9u, Bits(1.0f), 7u, Bits(4.0f), 9u));
  EXPECT_EQ(SharedWord(shared::kKey), Bits(1.0f));
  EXPECT_EQ(SharedWord(shared::kValue), 7u);
}

TEST_F(QuadListTest, AnEmptyListPostsACountOfZeroAndSearchesNothing) {
  auto& search = FakeAt(addr::kCoproNearestEntry);
  LayList(0, {});
  Query(kStatusAndCount, 1.0f, 0, 0.5f, 0.5f);
  EXPECT_EQ(search.count(), 0u);
  EXPECT_EQ(SharedWord(shared::kStatus), 0u);
  EXPECT_EQ(SharedWord(shared::kKey), 0u);
  EXPECT_EQ(SharedWord(shared::kValue), 0xAAAAAAAAu);
  EXPECT_EQ(StateHalf(state::kRamReadIndex), (kList & 0xFFFF) + 1);

  // Bits 16-22 all set make the stride -1 (bits 23-31 play no part): b + d = 0x7FFB, and the count is
  // not posted; the status word still is.
  LayRecord(1, Square(0, 0, 1, 2.0f));
  LayList(0, {1});
  Query(0xFFFF7FFC, 1.0f, 0, 0.5f, 0.5f);
  EXPECT_EQ(DataWord(data::kMailboxStep), 0xFFFFFFFFu);
  EXPECT_EQ(SharedWord(shared::kStatus), 0u);
  EXPECT_EQ(SharedWord(shared::kKey), 0xAAAAAAAAu);
  EXPECT_EQ(Accepted(), 1u);
  EXPECT_EQ(search.count(), 1u);
}

TEST_F(QuadListTest, AcceptingStopsWhereThePairListWouldPassTheDataRam) {
  std::vector<uint32_t> ids, startup;
  for (uint32_t id = 0; id < 130; ++id) {
    LayRecord(id, Square(0, 0, 1, 2.0f));
    ids.push_back(id);
  }
  for (uint32_t n = 0; n < 14; ++n) startup.push_back(DataWord(n));
  const uint32_t pointer = StateWord(state::kDataRamPtr);
  LayList(0, ids);
  Query(kStatusAndCount, 2.0f, 0, 0.5f, 0.5f);
  EXPECT_EQ(Accepted(), 120u);
  EXPECT_EQ(DataWord(77), 0x200u);
  EXPECT_EQ(MatrixWord(510), Bits(2.0f));
  EXPECT_EQ(MatrixWord(511), 119u);
  EXPECT_EQ(SharedWord(shared::kValue), 119u) << "equal keys: the last pair kept wins";
  EXPECT_EQ(DataWord(74), 0u) << "the whole list was walked";
  for (uint32_t n = 0; n < 14; ++n) EXPECT_EQ(DataWord(n), startup[n]) << "data word " << n;
  EXPECT_EQ(StateWord(state::kDataRamPtr), pointer);
}

TEST_F(QuadListTest, ListAndRecordWordsPastTheBlockReadZero) {
  block_ = GuardedInput(std::vector<uint8_t>(4 * kBlockWords, 0));
  rex::Store32(base(), machine::addr::kEmuBlockTable + 4 * 5, block_);
  // Records past the block: an all-zero quad holds every point and lies in a vertical plane.
  SelectTableSet(kList, 0x90000);
  LayList(0, {3});
  Query(kStatusAndCount, 0.0f, 0, 0.5f, 0.5f);
  EXPECT_EQ(Accepted(), 1u);
  EXPECT_THAT(Pairs(1), ElementsAre(0xBDCCCCCDu, 3u));
  // A list past the block is empty.
  SelectTableSet(0xFFFF0, kRecords);
  Query(kStatusAndCount, 0.0f, 0, 0.5f, 0.5f);
  EXPECT_EQ(Accepted(), 0u);
  EXPECT_EQ(SharedWord(shared::kKey), 0u);
}

// A count larger than the list's page can hold: the query visits the 65,535 identifiers after the
// count and does not come round to the count word itself (read as identifier 0x10005, which
// names the same record as identifier 5, the one quad that holds the point).
TEST_F(QuadListTest, ACountIsHeldToTheIdentifiersItsPageHolds) {
  constexpr uint32_t kPageList = 0x10000;  // a page of its own, zero after the count
  SelectTableSet(kPageList, kRecords);
  LayRecord(0, Square(5, 5, 1, 9.0f));
  LayRecord(5, Square(0, 0, 2, 1.0f));
  LayBlockWords(kPageList, {0x10005});
  Query(kStatusAndCount, 1.0f, 0, 0.5f, 0.5f);
  EXPECT_EQ(Accepted(), 0u);
  EXPECT_EQ(SharedWord(shared::kKey), 0u);
  EXPECT_EQ(DataWord(74), 0u);
  EXPECT_EQ(StateHalf(state::kRamReadIndex), 0x110u);
}

// The query as the emulated program sends it: words through the port at 0x884000, the posted words
// read back through the shared-memory window.
class QuadListPortTest : public QuadListTest {
 protected:
  void SetUp() override {
    QuadListTest::SetUp();
    Call(machine::addr::kCoproDeviceReset);
    buffer_ = Alloc(16);
  }
  void BusWrite32(uint32_t address, uint32_t word) {
    rex::Store32(base(), buffer_, word);
    Call(machine::addr::kBusWrite32, {address, buffer_});
  }
  uint32_t BusRead32(uint32_t address) {
    Call(machine::addr::kBusRead32, {buffer_, address});
    return rex::Load32(base(), buffer_);
  }
  std::array<uint32_t, 3> Posted() { return {BusRead32(0x91FFF0), BusRead32(0x91FFF4), BusRead32(0x91FFF8)}; }

  uint32_t buffer_ = 0;
};

TEST_F(QuadListPortTest, AQueryThroughThePortPostsStatusCountAndTheChosenEntry) {
  constexpr uint32_t kPort = 0x884000;
  LayRecord(4, Square(5, 5, 1, 9.0f));
  LayRecord(7, Square(0, 0, 2, 1.0f));
  LayRecord(9, Square(-1, -1, 4, 4.0f));
  LayList(0, {4, 7, 9});
  LayList(0x40, {});
  for (uint32_t w = 0x7FFC; w < 0x7FFF; ++w) SetSharedWord(w, 0xAAAAAAAA);

  const auto send = [&](uint32_t offset) {
    for (uint32_t word : {uint32_t(kQuadListQuery), kStatusAndCount, Bits(3.5f), offset, Bits(0.5f), Bits(0.5f)}) {
      BusWrite32(kPort, word);
    }
  };
  send(0);
  EXPECT_THAT(Posted(), ElementsAre(0u, Bits(4.0f), 9u));
  EXPECT_EQ(BusRead32(0x980004), 1u) << "no results: the port's status shows nothing to read";

  send(0x40);
  EXPECT_THAT(Posted(), ElementsAre(0u, 0u, 9u)) << "an empty list posts the count 0 and leaves the entry";

  // 130 quads that all hold the point at one height: the first 120 are kept, the last of them wins.
  std::vector<uint32_t> ids;
  for (uint32_t id = 100; id < 230; ++id) {
    LayRecord(id, Square(0, 0, 1, 2.0f));
    ids.push_back(id);
  }
  LayList(0x100, ids);
  send(0x100);
  EXPECT_THAT(Posted(), ElementsAre(0u, Bits(2.0f), 219u));
  EXPECT_EQ(Accepted(), 120u);
}

}  // namespace
}  // namespace game::coprocessor::testing
