// The slot history ring: the advance's head, stop and depth over the ring's turning points and what
// it clears in the new head entry; the restore of a captured frame into the emulated slot object,
// field by field at each field's width, and its refusals.

#include <algorithm>
#include <bit>
#include <utility>
#include <vector>

#include "bridges_test.h"
#include "game/bridges/slot_records.h"
#include "rex/guest_access.h"

namespace game::bridges::testing {
namespace {

// Each test lays a ring of entries and its head, stop and depth words straight into guest memory,
// makes one guest call and reads the same memory back. The three calls share that state: an
// advance opens a new head entry, a capture fills an entry at or behind the head from the slot
// object, and a restore copies a filled entry back into the object. The entry's first byte ties
// them together, since the advance clears it, the capture sets it to 1 and the restore does
// nothing while it is 0. Entry(j) is plain indexing with no wrap, so a test passes a position
// already reduced to 0 to 59.
constexpr uint32_t kRecord = addr::kBridgeSlotRecords + slot_record::kSize * 2;
constexpr uint32_t kObject = 0x530000;
constexpr uint32_t Entry(uint32_t j) { return kRecord + slot_record::kEntrySize * j; }

class SlotHistoryTest : public BridgesTest {
 protected:
  void SetRing(int32_t head, int32_t stop, int32_t depth) {
    rex::Store32(base(), kRecord + slot_record::kHead, uint32_t(head));
    rex::Store32(base(), kRecord + slot_record::kStop, uint32_t(stop));
    rex::Store32(base(), kRecord + slot_record::kDepth, uint32_t(depth));
  }
  int32_t Field(uint32_t offset) { return int32_t(rex::Load32(base(), kRecord + offset)); }
};

// The head goes up by one and wraps from 59 to 0. The stop moves only when the new head lands on
// it, so 59/0 gives head 0 and stop 1, while 59/30 leaves the stop at 30. The stop wraps the same
// way, from 59 to 0. The depth grows by one up to 60, and a negative depth counts up through the
// same step, -4 to -3.
TEST_F(SlotHistoryTest, AdvanceMovesTheHeadPushesTheStopAndCapsTheDepth) {
  struct Case {
    int32_t head, stop, depth;
    int32_t new_head, new_stop, new_depth;
  };
  for (const Case c : {Case{0, 0, 60, 1, 0, 60}, {59, 0, 5, 0, 1, 6}, {59, 30, 0, 0, 30, 1}, {5, 6, 59, 6, 7, 60},
                       {58, 59, 12, 59, 0, 13}, {3, 0, -4, 4, 0, -3}}) {
    SCOPED_TRACE(::testing::Message() << c.head << "/" << c.stop << "/" << c.depth);
    SetRing(c.head, c.stop, c.depth);
    Call(addr::kSlotHistoryAdvance, {kRecord, kObject});
    EXPECT_EQ(Field(slot_record::kHead), c.new_head);
    EXPECT_EQ(Field(slot_record::kStop), c.new_stop);
    EXPECT_EQ(Field(slot_record::kDepth), c.new_depth);
    EXPECT_EQ(uint32_t(Field(slot_record::kObject)), kObject);
  }
}

TEST_F(SlotHistoryTest, AdvanceAssertsOnARingPositionOutsideTheRing) {
  // The threadsafe style runs each death statement in a freshly started process, which repeats the
  // test up to that statement.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const auto& [head, stop] : {std::pair{60, 0}, {0, -1}, {-1, 3}, {5, 60}}) {
    SetRing(head, stop, 0);
    // In a build with NDEBUG this macro just runs the statement and expects no death, so the
    // refusal is checked in debug builds only.
    EXPECT_DEBUG_DEATH(Call(addr::kSlotHistoryAdvance, {kRecord, kObject}), "") << head << "/" << stop;
  }
}

TEST_F(SlotHistoryTest, AdvanceClearsTheFlagAndLinkBlockOfTheNewHeadOnly) {
  // 0xEE marks every ring byte, so a byte the advance leaves alone can be told from one it clears.
  // The head starts at 59 to make the new head entry 0, which also takes the clearing across the
  // wrap.
  std::fill_n(rex::HostPtr(base(), kRecord), slot_record::kRingBytes, 0xEE);
  SetRing(59, 10, 1);
  Call(addr::kSlotHistoryAdvance, {kRecord, kObject});
  const uint8_t* e = rex::HostPtr(base(), Entry(0));
  EXPECT_EQ(e[0], 0);
  // Bytes 1 to 3 lie between the flag and the link block and must survive. The block runs from 4
  // to 151, and the captured state from 152 on is left stale, guarded by the cleared flag alone.
  EXPECT_EQ(std::vector<uint8_t>(e + 1, e + 4), std::vector<uint8_t>(3, 0xEE));
  EXPECT_EQ(std::vector<uint8_t>(e + 4, e + 152), std::vector<uint8_t>(148, 0));
  EXPECT_EQ(std::vector<uint8_t>(e + 152, e + 248), std::vector<uint8_t>(96, 0xEE));
  EXPECT_EQ(rex::Load8(base(), Entry(59)), 0xEE);
  EXPECT_EQ(rex::Load8(base(), Entry(1)), 0xEE);
}

TEST_F(SlotHistoryTest, RestoreWritesEveryStateFieldAtItsWidthInCopyOrder) {
  // The lists are in copy order, widest fields first. The entry packs them without gaps from byte
  // 152: 15 * 4 + 14 * 2 + 6 * 1 = 94 bytes, ending at 246. Moving or resizing one field shifts
  // the entry position of all that follow it.
  const std::vector<uint32_t> object4 = {0x000, 0x01C, 0x020, 0x024, 0x030, 0x034, 0x05C, 0x0A8,
                                         0x0B0, 0x21C, 0x220, 0x290, 0x294, 0x298, 0x29C};
  const std::vector<uint32_t> object2 = {0x02C, 0x048, 0x04E, 0x058, 0x0D2, 0x0D8, 0x12C,
                                         0x12E, 0x138, 0x13C, 0x13E, 0x216, 0x21A, 0x272};
  const std::vector<uint32_t> object1 = {0x09C, 0x0F1, 0x211, 0x218, 0x281, 0x2A8};
  const uint32_t entry = Entry(7);
  // The 94 source bytes run from 0x80 to 0xDD, all different and none equal to the 0x5A filler of
  // the object, so a wrong offset or width shows up in the values.
  for (uint32_t i = 0; i < 94; ++i) rex::Store8(base(), entry + 152 + i, uint8_t(0x80 + i));
  rex::Store8(base(), entry + history_entry::kFilled, 1);
  rex::Store32(base(), kRecord + slot_record::kObject, kObject);
  for (uint32_t i = 0; i < slot_object::kSize; ++i) Poke(kObject + i, 0x5A, 1);

  const std::vector<AccessorCall> calls = AccessorCalls({addr::kSlotHistoryRestore}, {kRecord, entry});
  // This has to be an ASSERT, because check indexes the call list up to 34 and would read past a
  // shorter one.
  ASSERT_EQ(calls.size(), 35u);
  std::vector<uint32_t> written;
  uint32_t at = entry + 152;
  // The source position in at carries over from one use of check to the next, so the three uses
  // must keep the order 4, 2, 1 bytes, and first must be the number of fields already checked: 0,
  // 15, 29.
  auto check = [&](const std::vector<uint32_t>& offsets, uint32_t width, size_t first) {
    for (size_t i = 0; i < offsets.size(); ++i) {
      SCOPED_TRACE(::testing::Message() << "object +" << std::hex << offsets[i]);
      const AccessorCall& call = calls[first + i];
      EXPECT_TRUE(call.write);
      EXPECT_EQ(call.width, width);
      EXPECT_EQ(call.address, kObject + offsets[i]);
      EXPECT_EQ(call.variable, at);
      const uint32_t expected = width == 4 ? rex::Load32(base(), at) : width == 2 ? rex::Load16(base(), at) : rex::Load8(base(), at);
      EXPECT_EQ(Peek(kObject + offsets[i], width), expected);
      at += width;
      for (uint32_t b = 0; b < width; ++b) written.push_back(offsets[i] + b);
    }
  };
  check(object4, 4, 0);
  check(object2, 2, 15);
  check(object1, 1, 29);
  // Bytes that belong to no listed field must still hold the filler, which catches a write wider
  // than its field.
  for (uint32_t i = 0; i < slot_object::kSize; ++i) {
    if (std::find(written.begin(), written.end(), i) == written.end()) {
      EXPECT_EQ(Peek(kObject + i, 1), 0x5Au) << i;
    }
  }
}

TEST_F(SlotHistoryTest, RestoreOfNoEntryOrAnUnfilledOneWritesNothing) {
  rex::Store32(base(), kRecord + slot_record::kObject, kObject);
  SetRing(6, 0, 60);
  // The entry is marked filled before the advance, so the refusal that follows proves the advance
  // cleared the flag. An empty call list means the restore did not even read the object.
  rex::Store8(base(), Entry(7), 1);
  Call(addr::kSlotHistoryAdvance, {kRecord, kObject});  // entry 7 becomes the head, its flag cleared
  EXPECT_TRUE(AccessorCalls({addr::kSlotHistoryRestore}, {kRecord, Entry(7)}).empty());
  EXPECT_TRUE(AccessorCalls({addr::kSlotHistoryRestore}, {kRecord, 0}).empty());
}

// The walk from the head to the entry of step k, and whether anything was captured there.
TEST_F(SlotHistoryTest, CaptureFindsTheEntryOfItsStepOrNone) {
  struct Case {
    int32_t head, stop, k;
    int32_t entry;  // -1: nothing captured
  };
  for (const Case c : {Case{5, 5, -1, 5}, {5, 5, 0, -1}, {5, 0, 0, 4}, {0, 30, 0, 59}, {5, 0, 4, 0}, {5, 0, 5, -1},
                       {5, 0, -2, -1}, {2, 10, 6, 55}, {2, 10, 51, 10}, {2, 10, 52, -1}}) {
    SCOPED_TRACE(::testing::Message() << "head " << c.head << " stop " << c.stop << " step " << c.k);
    std::fill_n(rex::HostPtr(base(), kRecord), slot_record::kRingBytes, 0);
    SetRing(c.head, c.stop, 60);
    rex::Store32(base(), kRecord + slot_record::kObject, kObject);
    // The step is sign-extended to the full 64-bit argument, so that -1 and -2 arrive as negative
    // numbers.
    Call(addr::kSlotHistoryCapture, {kRecord, uint64_t(int64_t(c.k))});
    // All 60 flags are compared, so a capture into a wrong entry fails even when the expected one
    // was also filled.
    for (int32_t j = 0; j < 60; ++j) EXPECT_EQ(rex::Load8(base(), Entry(uint32_t(j))), j == c.entry ? 1 : 0) << j;
  }
}

TEST_F(SlotHistoryTest, CaptureCopiesTheObjectAndBlendsARecapturedPosition) {
  rex::StoreF32(base(), addr::kBridgeBlendFactor, 0.5f);
  rex::Store32(base(), kRecord + slot_record::kObject, kObject);
  for (uint32_t i = 0; i < slot_object::kSize; ++i) Poke(kObject + i, (i * 7 + 3) & 0xFF, 1);
  auto lay_xz = [&](float x, float z) {
    Poke(kObject + 0x1C, std::bit_cast<uint32_t>(x), 4);
    Poke(kObject + 0x24, std::bit_cast<uint32_t>(z), 4);
  };
  struct Case {
    const char* name;
    uint8_t filled;
    int32_t depth;
    float stored_x, stored_z, x, z;
    float want_x, want_z;
  };
  const float third = 1.0f / 3.0f;
  // With a factor of 0.5 a filled entry ends halfway between old and new: (8 + 3) / 2 = 5.5 and (2
  // - 5) / 2 = -1.5. In the large case the midpoint is 50000001.5, but singles near there are 4
  // apart, so 5.0e7 comes out. The last case has step 2 with depth 2, and the position is
  // overwritten although the entry is filled.
  const std::vector<Case> cases = {
      {"unfilled entry takes the position", 0, 60, 8.0f, 2.0f, 3.0f, -5.0f, 3.0f, -5.0f},
      {"filled entry blends", 1, 60, 8.0f, 2.0f, 3.0f, -5.0f, 5.5f, -1.5f},
      {"blend rounds each step to single", 1, 60, 1.0e8f, third, 3.0f, third, 5.0e7f, third},
      {"step at the depth overwrites", 1, 2, 8.0f, 2.0f, 3.0f, -5.0f, 3.0f, -5.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetRing(10, 0, c.depth);
    const uint32_t entry = Entry(7);  // step 2: three entries behind the head
    std::fill_n(rex::HostPtr(base(), entry), slot_record::kEntrySize, 0xC3);
    rex::Store8(base(), entry, c.filled);
    // 0x9C and 0xA4 are where the copy order puts object fields 0x1C and 0x24: 152 + 4 and 152 +
    // 12.
    rex::StoreF32(base(), entry + 0x9C, c.stored_x);
    rex::StoreF32(base(), entry + 0xA4, c.stored_z);
    lay_xz(c.x, c.z);
    Call(addr::kSlotHistoryCapture, {kRecord, 2});
    EXPECT_EQ(rex::LoadF32(base(), entry + 0x9C), c.want_x);
    EXPECT_EQ(rex::LoadF32(base(), entry + 0xA4), c.want_z);
    EXPECT_EQ(rex::Load8(base(), entry), 1);
    const uint8_t* e = rex::HostPtr(base(), entry);
    EXPECT_EQ(std::vector<uint8_t>(e + 1, e + 152), std::vector<uint8_t>(151, 0xC3));
    EXPECT_EQ(std::vector<uint8_t>(e + 246, e + 248), std::vector<uint8_t>(2, 0xC3));
    // The other fields: a restore of the capture gives the object back unchanged.
    std::vector<uint32_t> before(slot_object::kSize);
    // After a blend the entry no longer matches the object's own position, so the expected one is
    // laid into the object before the snapshot. Without this the restore would seem to change x
    // and z.
    lay_xz(c.want_x, c.want_z);
    for (uint32_t i = 0; i < slot_object::kSize; ++i) before[i] = Peek(kObject + i, 1);
    // One byte from each width group is zeroed, so the comparison fails if the restore writes
    // nothing.
    for (uint32_t off : {0x000u, 0x058u, 0x2A8u}) Poke(kObject + off, 0, 1);
    Call(addr::kSlotHistoryRestore, {kRecord, entry});
    for (uint32_t i = 0; i < slot_object::kSize; ++i) EXPECT_EQ(Peek(kObject + i, 1), before[i]) << i;
  }
  // These tie two fields to fixed entry offsets, which a round trip alone cannot do: a capture and
  // a restore sharing the same wrong layout would still agree. 0xD6 is 152 + 60 + 2, the second of
  // the 2-byte fields.
  EXPECT_EQ(Peek(kObject + 0x000, 4), rex::Load32(base(), Entry(7) + 0x98));
  EXPECT_EQ(Peek(kObject + 0x048, 2), rex::Load16(base(), Entry(7) + 0xD6));
}

}  // namespace
}  // namespace game::bridges::testing
