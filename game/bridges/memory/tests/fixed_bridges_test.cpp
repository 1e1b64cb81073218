// The fixed-address bridges: each one's result over the values that matter, and the path it takes
// into emulated memory (bus, work-RAM accessors or the work-RAM base).

#include <string>
#include <vector>

#include "bridges_test.h"
#include "rex/guest_access.h"

namespace game::bridges::testing {
namespace {

// Checks a set of fixed-address readers from one table, then three more routines by hand. Each
// table row lays a few values into cleared work RAM, runs one function and compares both its
// result and the access counters, so a reader that gives the right value by the wrong route still
// fails. The writer and the flag setter are checked against neighbouring bytes that must survive.
struct Lay {
  uint32_t address, value, width;
};

struct Case {
  std::string name;
  uint32_t function;
  std::vector<Lay> lays;
  uint32_t result;
  // Compared with the whole of counts_, so an access of a kind the row does not name fails it too.
  PathCounts path;
};

constexpr PathCounts kBusRead{.bus_reads = 1};
constexpr PathCounts kAccessorRead{.accessor_reads = 1};
constexpr PathCounts kPointerOnly{.pointer_calls = 1};
constexpr PathCounts kPointerAndAccessor{.accessor_reads = 1, .pointer_calls = 1};
constexpr PathCounts kTwoAccessorReads{.accessor_reads = 2};

std::vector<Case> Cases() {
  using namespace game::bridges::emu;
  // Values are picked to tell near misses apart: 0xBEEF has its top bit set, so sign extension
  // would give 0xFFFFBEEF, and the 0xFFFF after it would show in a wider read. Status 0xFFFFFFFE
  // still lets phase 22 pass, since bit 0 is what refuses it. With the single-entity halfword at
  // 0x100 the count is 1 after one accessor read, so course code 7 is not consulted; without it
  // code 7 takes two reads and gives 40.
  return {
      {"course byte 0 is course 0", br::kEmuReadMode501460, {{kCourseByte, 0, 1}}, 0, kBusRead},
      {"course byte 1 is course 2", br::kEmuReadMode501460, {{kCourseByte, 1, 1}}, 2, kBusRead},
      {"course byte 2 is course 1", br::kEmuReadMode501460, {{kCourseByte, 2, 1}}, 1, kBusRead},
      {"course byte 3 is course 0", br::kEmuReadMode501460, {{kCourseByte, 3, 1}}, 0, kBusRead},
      {"course byte 255 is course 0", br::kEmuReadMode501460, {{kCourseByte, 255, 1}}, 0, kBusRead},
      {"course byte read unchanged", br::kBridgeReadByte501460, {{kCourseByte, 3, 1}}, 3, kBusRead},
      {"course byte read past the bus", br::kEmuStateByte501460, {{kCourseByte, 0xFE, 1}}, 0xFE, kAccessorRead},
      {"5010D8 clear", br::kBridgeIsByte5010D8Set, {{kFlag5010D8, 0, 1}}, 0, kBusRead},
      {"5010D8 any nonzero", br::kBridgeIsByte5010D8Set, {{kFlag5010D8, 0x80, 1}}, 1, kBusRead},
      {"5FE626 one", br::kEmuIsByte5fe626One, {{kFlag5FE626, 1, 1}}, 1, kBusRead},
      {"5FE626 two is not one", br::kEmuIsByte5fe626One, {{kFlag5FE626, 2, 1}}, 0, kBusRead},
      {"5FE5A8 zero-extended", br::kBridgeReadHalf5FE5A8, {{kHalf5FE5A8, 0xBEEF, 2}, {kHalf5FE5A8 + 2, 0xFFFF, 2}}, 0xBEEF,
       kBusRead},
      {"540027 slot count", br::kBridgeReadByte540027, {{kSlotCount, 0xC7, 1}, {kSlotCount + 1, 0xFF, 1}}, 0xC7, kBusRead},
      {"501AB8 word", br::kBridgeReadWord501AB8, {{kStatus501AB8, 0x89ABCDEF, 4}}, 0x89ABCDEF, kBusRead},
      {"501A98 0 unchanged", br::kEmuReadMode501a98, {{kMode501A98, 0, 4}}, 0, kBusRead},
      {"501A98 1 is 2", br::kEmuReadMode501a98, {{kMode501A98, 1, 4}}, 2, kBusRead},
      {"501A98 2 is 1", br::kEmuReadMode501a98, {{kMode501A98, 2, 4}}, 1, kBusRead},
      {"501A98 3 unchanged", br::kEmuReadMode501a98, {{kMode501A98, 3, 4}}, 3, kBusRead},
      {"501A98 other words unchanged", br::kEmuReadMode501a98, {{kMode501A98, 0x12345678, 4}}, 0x12345678, kBusRead},
      {"phase 20", br::kBridgeTestPhase21Or22, {{kPhase, 20, 1}}, 0, kPointerOnly},
      {"phase 21", br::kBridgeTestPhase21Or22, {{kPhase, 21, 1}}, 1, kPointerAndAccessor},
      {"phase 22", br::kBridgeTestPhase21Or22, {{kPhase, 22, 1}, {kStatusWord501854, 0xFFFFFFFE, 4}}, 1,
       kPointerAndAccessor},
      {"phase 22 with status bit 0", br::kBridgeTestPhase21Or22, {{kPhase, 22, 1}, {kStatusWord501854, 1, 4}}, 0,
       kPointerAndAccessor},
      {"phase 23", br::kBridgeTestPhase21Or22, {{kPhase, 23, 1}}, 0, kPointerOnly},
      {"single entity before the course", br::kRewindEntityCount, {{kSingleEntity, 0x100, 2}, {kCourseByte, 7, 1}}, 1,
       kAccessorRead},
      {"entities of code 0", br::kRewindEntityCount, {{kCourseByte, 0, 1}}, 12, kTwoAccessorReads},
      {"entities of code 1", br::kRewindEntityCount, {{kCourseByte, 1, 1}}, 23, kTwoAccessorReads},
      {"entities of code 2", br::kRewindEntityCount, {{kCourseByte, 2, 1}}, 34, kTwoAccessorReads},
      {"entities of code 7", br::kRewindEntityCount, {{kCourseByte, 7, 1}}, 40, kTwoAccessorReads},
      {"objects of code 0", br::kRewindObjectCount, {{kCourseByte, 0, 1}}, 10, kAccessorRead},
      {"objects of code 1", br::kRewindObjectCount, {{kCourseByte, 1, 1}}, 35, kAccessorRead},
      {"objects of code 2", br::kRewindObjectCount, {{kCourseByte, 2, 1}}, 15, kAccessorRead},
      {"objects of code 3", br::kRewindObjectCount, {{kCourseByte, 3, 1}}, 0, kAccessorRead},
  };
}

class FixedBridgesTest : public BridgesTest {};

TEST_F(FixedBridgesTest, ReadersGiveTheirValuesThroughTheirPaths) {
  // Laid once, before the loop: the fill below covers the work RAM copy at ram_, and the rows for
  // entity codes 0 to 2 expect these words to be there still.
  LayWords(addr::kRewindEntityCounts, {12, 23, 34});
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    // Without this a row would inherit the last one's values: the 0x100 laid for the single entity
    // would turn the later entity counts into 1.
    rex::FillGuest(base(), ram_, 0, emu::kWorkRamEnd - emu::kWorkRamStart);
    for (const Lay& p : c.lays) Poke(p.address, p.value, p.width);
    // Cleared after the laying, so that the comparison sees what Run alone did.
    counts_ = {};
    EXPECT_EQ(Run(c.function), c.result);
    EXPECT_EQ(counts_, c.path);
  }
}

TEST_F(FixedBridgesTest, WorkRamBaseIsTheCopyThePointerRoutineNames) {
  EXPECT_EQ(Run(addr::kWorkRamBase), ram_);
  EXPECT_EQ(counts_, kPointerOnly);
}

TEST_F(FixedBridgesTest, CourseByteWriteStoresTheLowByteThroughTheBus) {
  // Surrounds the course byte with 0xAA. Of 0x1234 the low byte 0x34 is stored, and as the word
  // starts one byte earlier and is little-endian, it reads back as 0xAAAA34AA.
  Poke(emu::kCourseByte - 1, 0xAAAAAAAA, 4);
  Poke(emu::kCourseByte + 1, 0xAA, 1);
  Call(addr::kBridgeWriteByte501460, {0x1234});
  EXPECT_EQ(Peek(emu::kCourseByte - 1, 4), 0xAAAA34AAu);
  EXPECT_EQ(counts_, (PathCounts{.bus_writes = 1}));
}

TEST_F(FixedBridgesTest, FlagSetterStoresAndReturnsTheLowByte) {
  // A guard behind the flag: 0x1FF must be cut to 0xFF and stored as one byte, leaving this 0x55
  // alone.
  rex::Store8(base(), addr::kEmuFlag82502534 + 1, 0x55);
  EXPECT_EQ(Run(addr::kEmuSetFlag82502534, {0x1FF}), 0xFFu);
  EXPECT_EQ(rex::Load8(base(), addr::kEmuFlag82502534), 0xFF);
  EXPECT_EQ(rex::Load8(base(), addr::kEmuFlag82502534 + 1), 0x55);
}

}  // namespace
}  // namespace game::bridges::testing
