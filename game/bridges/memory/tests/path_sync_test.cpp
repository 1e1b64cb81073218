// The path walk of the unlisted objects on a straight path along +z (direction 0, a node every 10
// units), and the sync that copies or walks their target nodes.

#include <vector>

#include "linked_test.h"

namespace game::bridges::testing {
namespace {

// Walks objects along a path laid in emulated memory and checks which node they head for. The
// first fixture calls the walk directly; UnlistedSyncTest adds two listed and two unlisted objects
// and a master's record behind the bus, and runs the sync that uses the walk. Path length travels
// through nodes_: LayPath sets it and Walker copies it into an object, so Walker has to come
// second.
constexpr uint32_t kPath = 0x560000;
// Size of a node in bytes. Nodes are passed and stored as byte offsets from the path's start, so
// node 2 is 56.
constexpr uint32_t kNode = 28;

class PathSyncTest : public LinkedTest {
 protected:
  void SetUp() override {
    LinkedTest::SetUp();
    LayPath(10);
    Walker(Object(0));
  }
  void LayPath(uint32_t nodes) {
    for (uint32_t i = 0; i < nodes; ++i) {
      SetRamFloat(kPath + kNode * i + 0x00, 0.0f);
      SetRamFloat(kPath + kNode * i + 0x08, 10.0f * float(i));
      Poke(kPath + kNode * i + 0x12, 0, 2);
    }
    nodes_ = nodes;
  }
  void Walker(uint32_t object) {
    // The top bit marks an object that walks; with 0x7FFFFFFF the node comes back unchanged.
    Poke(object + 0x00, 0x80000000u, 4);
    // Distance covered in one step. A span of 450 at step 100 is four and a half steps, or 13.5
    // units.
    SetRamFloat(object + 0x34, 3.0f);
    Poke(object + 0x130, nodes_, 2);
    Poke(object + 0x134, kPath, 4);
  }
  uint32_t Advance(uint32_t object, uint32_t node, int32_t span, uint32_t step = 100) {
    return Run(addr::kPathNodeAdvance, {object, node, uint32_t(span), step});
  }
  uint32_t nodes_ = 0;
};

TEST_F(PathSyncTest, TheWalkPassesNodesAsTheyFallBehind) {
  struct Case {
    const char* what;
    uint32_t from;
    int32_t span;
    uint32_t node;
  };
  // From z 0, 13.5 units pass the nodes at 0 and 10, leaving node 2. A span of 5000 would be 50
  // steps but stops at 20, at z 60: node 6 lies exactly there and is not yet passed.
  for (const Case c : {Case{"four and a half steps", 0, 450, 2}, {"stops after 20 steps", 0, 5000, 6},
                       {"backward passes nothing", 5, -450, 5}, {"span 0", 3, 0, 3}}) {
    EXPECT_EQ(Advance(Object(0), kNode * c.from, c.span), kNode * c.node) << c.what;
  }
}

TEST_F(PathSyncTest, TheLastNodeWrapsToTheFirst) {
  LayPath(3);
  // Needed again: the object still holds the old count of 10, with which node 2 would lead on to
  // node 3.
  Walker(Object(0));
  EXPECT_EQ(Advance(Object(0), kNode * 2, 100), 0u);
}

TEST_F(PathSyncTest, AnObjectThatDoesNotWalkKeepsTheNode) {
  Poke(Object(0), 0x7FFFFFFF, 4);
  EXPECT_EQ(Advance(Object(0), kNode * 4, 450), kNode * 4);
}

class UnlistedSyncTest : public PathSyncTest {
 protected:
  void SetUp() override {
    PathSyncTest::SetUp();
    ListSlots({0, 1});
    // Four objects but two listed slots, so objects 2 and 3 are the unlisted ones.
    Poke(emu::kObjectCount, 4, 4);
    for (uint32_t i = 2; i < 4; ++i) {
      Poke(Object(i) + slot_object::kSlot, i + 3, 1);  // object numbers 5 and 6
      Poke(Object(i) + 0x138, 0x100 + i, 2);
      // A marker in the target node, which shows whether the sync wrote it.
      Poke(Object(i) + 0x13A, 0xEEEE, 2);
    }
    other_read_ = [this](uint32_t, uint32_t address) -> uint32_t {
      reads_.push_back(address);
      const uint32_t offset = address - record_;
      if (offset == comm_record::kClock) return sent_;
      if (offset == comm_record::kPeriod) return step_;
      if (offset == 0x120 + 4 * 5) return 0x00FF;  // flags of object 5
      if (offset == 0x122 + 4 * 5) return kNode * 1;
      if (offset == 0x120 + 4 * 6) return 0;
      if (offset == 0x122 + 4 * 6) return kNode * 7;
      ADD_FAILURE() << std::hex << "bus read at " << address;
      return 0;
    };
    // Station count 3, local station 2, master 7: relative index (7 - 2 + 3 - 1) mod 3 = 1.
    Poke(link_table::kStationCount, 3, 1);
    Poke(link_table::kLocalStation, 2, 1);
    Poke(link_table::kSlotStations, 7, 1);
    // 450 past the sent clock of 10,000, which is the span the master's node is walked on by.
    rex::Store32(base(), Block(bridge_block::kClock), 10'450);
  }
  uint32_t record_ = 0x1A12380;
  uint32_t sent_ = 10'000, step_ = 100;
  std::vector<uint32_t> reads_;
};

TEST_F(UnlistedSyncTest, OutsideTheLinkedModeTheCurrentNodeIsCopied) {
  // Has bits 19 to 22 clear and the others set; 0x00080000, used below, selects the linked mode.
  Poke(emu::kGateWord, 0xFF87FFFF, 4);
  Call(addr::kUnlistedObjectPathSync);
  EXPECT_EQ(Peek(Object(2) + 0x13A, 2), 0x102u);
  EXPECT_EQ(Peek(Object(3) + 0x13A, 2), 0x103u);
  EXPECT_EQ(Peek(Object(1) + 0x13A, 2), 0u);
  EXPECT_TRUE(reads_.empty());
}

TEST_F(UnlistedSyncTest, LinkedObjectsTakeTheMastersNodeWalkedToThePresent) {
  Poke(emu::kGateWord, 0x00080000, 4);
  Walker(Object(2));
  // After Walker, which would reset this word. Bits 0 and 1 are in the low half, where the
  // record's flags arrive: of 0x00FF the low five bits get through, giving 0x001F, and the upper
  // half keeps 0x8000.
  Poke(Object(2), 0x80000003, 4);
  Call(addr::kUnlistedObjectPathSync);
  // Object 5 walks from node 1 (z 10) over 450 units: past node 1 at z 13 and node 2 at z 22, it
  // stops at z 23.5 heading for node 3.
  EXPECT_EQ(Peek(Object(2) + 0x13A, 2), kNode * 3);
  EXPECT_EQ(Peek(Object(2), 2), 0x001Fu);
  EXPECT_EQ(Peek(Object(2) + 2, 2), 0x8000u);
  // Object 6 does not walk: the record's node as it stands; no flags to copy.
  EXPECT_EQ(Peek(Object(3) + 0x13A, 2), kNode * 7);
  EXPECT_EQ(Peek(Object(3), 4), 0u);
  EXPECT_FALSE(reads_.empty());
  // The subtraction is unsigned, so an address below the record wraps to a large offset and fails
  // as well.
  for (uint32_t a : reads_) EXPECT_LT(a - record_, comm_record::kSize) << std::hex << a;
}

TEST_F(UnlistedSyncTest, NothingIsWrittenWithoutARecordClockOrPeriodOrUnlistedObjects) {
  Poke(emu::kGateWord, 0x00080000, 4);
  // One condition is missing per row: sent clock 0, period 0, or an object count equal to the two
  // listed slots.
  for (const auto& [sent, step, count] : {std::tuple{0u, 100u, 4u}, {10'000u, 0u, 4u}, {10'000u, 100u, 2u}}) {
    sent_ = sent;
    step_ = step;
    Poke(emu::kObjectCount, count, 4);
    Call(addr::kUnlistedObjectPathSync);
    EXPECT_EQ(Peek(Object(2) + 0x13A, 2), 0xEEEEu);
    EXPECT_EQ(Peek(Object(3) + 0x13A, 2), 0xEEEEu);
  }
}

TEST_F(UnlistedSyncTest, AStationCountOfZeroReportsTheTrapAndReadsNoRecord) {
  Poke(emu::kGateWord, 0x00080000, 4);
  Poke(link_table::kStationCount, 0, 1);
  Call(addr::kUnlistedObjectPathSync);
  EXPECT_TRUE(reads_.empty());
  EXPECT_TRUE(Logged("tw/td trap hit (type 0)"));
  EXPECT_EQ(Peek(Object(2) + 0x13A, 2), 0xEEEEu);
}

}  // namespace
}  // namespace game::bridges::testing
