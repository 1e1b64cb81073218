// Resource handle set-up, the state queries and the queue order.
#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

#include "game/resources/addresses.h"
#include "game/resources/resource_records.h"
#include "rex/guest_access.h"
#include "rex/testing/guest_test.h"

namespace game::resources {
namespace {

// Runs the handle routines against a manager record that is only zeroed memory: no manager is
// constructed, so the routines see just the fields a test writes.
class ResourceHandlesTest : public rex::testing::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    manager_ = addr::kResourceManagerStorage;
    // Zero leaves the fatal flag clear and the resident archive without a name, which the state
    // queries and the queue order both depend on.
    for (uint32_t off = 0; off < resource_manager::kRecordSize; off += 4) rex::Store32(base(), manager_ + off, 0);
    rex::Store32(base(), addr::kResourceManagerPointer, manager_);
  }
  uint32_t NewHandle() {
    const uint32_t h = Alloc(resource_handle::kRecordSize);
    Call(addr::kResourceHandleInit, {h});
    return h;
  }
  // Lays the text in guest memory with room for a closing NUL and returns its address. Each call
  // takes a new block, so equal texts get different addresses.
  uint32_t Text(std::string_view text) {
    const uint32_t a = Alloc(uint32_t(text.size()) + 1);
    LayString(a, text);
    return a;
  }
  void Set(uint32_t h, uint32_t field, uint32_t value) { rex::Store32(base(), h + field, value); }
  uint32_t Get(uint32_t h, uint32_t field) { return rex::Load32(base(), h + field); }
  uint32_t Ask(uint32_t address, uint32_t h) {
    Call(address, {h});
    return uint32_t(Result());
  }
  bool Before(uint32_t a, uint32_t b) {
    Call(addr::kResourceQueueBefore, {a, b});
    return Result() != 0;
  }

  uint32_t manager_ = 0;
};

TEST_F(ResourceHandlesTest, InitClearsEveryFieldButRankStateAndHeap) {
  // At its image address, where the game's other pieces call it, and at its window address alike.
  for (uint32_t at : {addr::kResourceHandleInit, addr::kResourceHandleInitWindowEntry}) {
    const uint32_t h = Alloc(resource_handle::kRecordSize);
    // The filler makes a field that the routine leaves alone show up, as no expected value equals
    // it.
    for (uint32_t off = 0; off < resource_handle::kRecordSize; off += 4) rex::Store32(base(), h + off, 0xA5A5A5A5);
    Call(at, {h});
    for (uint32_t off = 0; off < resource_handle::kRecordSize; off += 4) {
      // A new handle has rank 3, state 6 and heap 6, and each other word is 0.
      const uint32_t expected = off == resource_handle::kQueueRank ? 3 : off == resource_handle::kState ? 6 : off == resource_handle::kHeapIndex ? 6 : 0;
      EXPECT_EQ(Get(h, off), expected) << std::hex << at << " field at " << off;
    }
  }
}

// The routines the game image places stand at their image address and at their window address,
// one routine at both.
TEST_F(ResourceHandlesTest, ImagePlacedRoutinesStandAtBothAddresses) {
  const std::pair<uint32_t, uint32_t> pairs[] = {
      {addr::kArchiveInit, addr::kArchiveInitWindowEntry},
      {addr::kResourceHandleInit, addr::kResourceHandleInitWindowEntry},
      {addr::kResourceRelease, addr::kResourceReleaseWindowEntry},
      {addr::kResourceManagerGuardInit, addr::kResourceManagerGuardInitWindowEntry},
      {addr::kResourceManagerAcquire, addr::kResourceManagerAcquireWindowEntry},
      {addr::kResourceManagerGuardRelease, addr::kResourceManagerGuardReleaseWindowEntry},
      {addr::kResourceManagerConstruct, addr::kResourceManagerConstructWindowEntry},
      {addr::kResourceManagerDestruct, addr::kResourceManagerDestructWindowEntry}};
  for (const auto& [image, window] : pairs) {
    EXPECT_EQ(image >> 24, 0x82u) << std::hex << image;
    // Both lookups could give null and still compare equal, so the image address is first checked
    // to hold a routine.
    ASSERT_NE(dispatcher().Lookup(image), nullptr) << std::hex << image;
    EXPECT_EQ(dispatcher().Lookup(image), dispatcher().Lookup(window)) << std::hex << image;
  }
}

TEST_F(ResourceHandlesTest, QueriesByState) {
  const uint32_t h = NewHandle();
  Set(h, resource_handle::kData, 0x1234);
  Set(h, resource_handle::kSize, 77);
  struct Case {
    int32_t state;
    uint32_t busy, failed, data, size;
  };
  // Columns are state, busy, failed, data and size. Data and size are stored in the handle
  // throughout, yet are given out only in state 5; the other states listed answer 0. State 15
  // counts as busy and failed at once.
  const Case cases[] = {
      {0, 0, 0, 0, 0},  {1, 1, 0, 0, 0},  {3, 1, 0, 0, 0},        {4, 1, 0, 0, 0},
      {5, 0, 0, 0x1234, 77}, {6, 0, 0, 0, 0}, {7, 1, 0, 0, 0}, {14, 1, 0, 0, 0}, {15, 1, 1, 0, 0},
  };
  for (const Case& c : cases) {
    Set(h, resource_handle::kState, uint32_t(c.state));
    EXPECT_EQ(Ask(addr::kResourceIsBusy, h), c.busy) << "state " << c.state;
    EXPECT_EQ(Ask(addr::kResourceHasFailed, h), c.failed) << "state " << c.state;
    EXPECT_EQ(Ask(addr::kResourceGetData, h), c.data) << "state " << c.state;
    EXPECT_EQ(Ask(addr::kResourceGetSize, h), c.size) << "state " << c.state;
  }
  // A fatal manager makes every handle failed, a loaded one too.
  rex::Store8(base(), manager_ + resource_manager::kFatalError, 1);
  Set(h, resource_handle::kState, 5);
  EXPECT_EQ(Ask(addr::kResourceHasFailed, h), 1u);
}

TEST_F(ResourceHandlesTest, QueueOrder) {
  // The archive "b.far" is resident in the manager's own handle.
  Set(manager_ + resource_manager::kArchiveHandle, resource_handle::kName, Text("b.far"));
  // The second "a.far" has the same text at another address, so the last case holds only if names
  // are compared by content and not by pointer.
  const uint32_t a_far = Text("a.far"), b_far = Text("b.far"), c_far = Text("c.far"), a_far2 = Text("a.far");
  struct H {
    int32_t rank;
    uint32_t source;
  };
  auto make = [&](H fields) {
    const uint32_t h = NewHandle();
    Set(h, resource_handle::kQueueRank, uint32_t(fields.rank));
    Set(h, resource_handle::kSourceName, fields.source);
    return h;
  };
  struct Case {
    H a, b;
    bool before;
    const char* why;
  };
  // A source of 0 stands for a plain file. The source decides only when both ranks are 3: a member
  // of the resident "b.far" then goes before one of "a.far" although its name sorts later, while
  // "a.far" and "c.far" go by name. Handles that tie answer false, so neither is before the other.
  const Case cases[] = {
      {{0, 0}, {5, 0}, false, "rank 0 never goes first"},
      {{5, 0}, {0, 0}, true, "anything before rank 0"},
      {{0, 0}, {0, 0}, false, "two rank 0"},
      {{1, 0}, {3, b_far}, true, "lower rank first"},
      {{5, 0}, {2, 0}, false, "higher rank later"},
      {{2, a_far}, {2, b_far}, false, "equal ranks other than 3"},
      {{3, 0}, {3, a_far}, false, "plain file after a member"},
      {{3, 0}, {3, 0}, false, "two plain files"},
      {{3, a_far}, {3, 0}, true, "member before a plain file"},
      {{3, b_far}, {3, a_far}, true, "resident archive's member first"},
      {{3, b_far}, {3, b_far}, false, "two members of the resident archive"},
      {{3, a_far}, {3, b_far}, false, "other archive after the resident one"},
      {{3, a_far}, {3, c_far}, true, "other archives by name"},
      {{3, c_far}, {3, a_far}, false, "other archives by name, reversed"},
      {{3, a_far}, {3, a_far2}, false, "same archive name"},
  };
  for (const Case& c : cases) EXPECT_EQ(Before(make(c.a), make(c.b)), c.before) << c.why;
}

TEST_F(ResourceHandlesTest, QueueOrderComparesNamesAsUnsignedBytes) {
  const uint32_t a = NewHandle(), b = NewHandle();
  // As unsigned bytes 0x80 is 128 and sorts after 0x7F, which is 127. Compared as signed values it
  // would be -128 and the order would turn round.
  Set(a, resource_handle::kSourceName, Text("x\x80"));
  Set(b, resource_handle::kSourceName, Text("x\x7F"));
  EXPECT_FALSE(Before(a, b));
  EXPECT_TRUE(Before(b, a));
  // Without a resident archive name the resident rule does not apply.
  Set(a, resource_handle::kSourceName, Text("ab"));
  Set(b, resource_handle::kSourceName, Text("abc"));
  EXPECT_TRUE(Before(a, b));
}

}  // namespace
}  // namespace game::resources
