/*
 * Exercises two holders of sends, a table with a fixed number of slots and a linked list of
 * members, which both mix into a bus through the function at kSndBSendMix. A recording fake stands
 * in for that function, so the tests check which sends are mixed and in what order, not the mixed
 * sound. The table is filled through its own add call, while the list's members are built and
 * chained by hand in memory. Failed allocations must leave nothing behind and raise one notice.
 */
#include "game/audio_b_base/addresses.h"
#include "game/sound_b_engine/testing/engine_test.h"

namespace game::sound_b_engine {
namespace {

class SendTableTest : public SoundBEngineTest {
 protected:
  void SetUp() override {
    SoundBEngineTest::SetUp();
    // The base's slot-0 allocation and release, over the kit's allocator.
    FakeAt(ba::kSndBAllocSlot0).Does([](PPCContext& c, uint8_t* b) {
      // The allocator arrives in r3 and its own virtual slot does the work with r4 to r6 passed
      // on, so the request ends at the allocator the test gave to Create.
      rex::CallVirtual(c, b, uint32_t(c.r3), ba::kAllocatorSlotAllocate, {c.r4, c.r5, c.r6});
    });
    FakeAt(ba::kSndBAllocatorFree).Does([](PPCContext& c, uint8_t* b) {
      rex::CallVirtual(c, b, uint32_t(c.r3), ba::kAllocatorSlotRelease, {c.r4});
    });
    // Without this fake a render would run the real mix on sends such as 0x100, which are plain
    // marker numbers here and not send records.
    mix_ = &FakeAt(addr::kSndBSendMix);
  }
  uint32_t Create(uint32_t capacity) {
    Call(addr::kSndBSendTableCreate, {allocator(), 0x1234, capacity, 77});
    return uint32_t(Result());
  }
  // The result is cut to its low 32 bits and then read as signed, so a refused add compares equal
  // to -1.
  int32_t Add(uint32_t table, uint32_t s, uint32_t value) {
    Call(addr::kSndBSendTableAdd, {table, s, value});
    return int32_t(uint32_t(Result()));
  }
  rex::testing::Fake* mix_ = nullptr;
};

TEST_F(SendTableTest, CreateLaysTheFieldsAndDestroyGivesEverythingBack) {
  const uint32_t table = Create(4);
  ASSERT_NE(table, 0u);
  EXPECT_EQ(rex::Load32(base(), table), addr::kSndBSendTableClass);
  EXPECT_EQ(rex::Load32(base(), table + send_table::kName), 0x1234u);
  EXPECT_EQ(rex::Load32(base(), table + send_table::kBaseAllocator), allocator());
  EXPECT_EQ(rex::Load32(base(), table + send_table::kAllocator), allocator());
  EXPECT_EQ(rex::Load32(base(), table + send_table::kCapacity), 4u);
  EXPECT_EQ(rex::Load32(base(), table + send_table::kUserWord), 77u);
  // Both arrays hold one word per slot and must start at zero, because a zero entry marks a slot
  // as free.
  for (const uint32_t field : {send_table::kEntries, send_table::kValues}) {
    const uint32_t a = rex::Load32(base(), table + field);
    ASSERT_NE(a, 0u);
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(rex::Load32(base(), a + 4 * i), 0u);
  }
  Call(addr::kSndBSendTableDestroy, {table});
  ExpectNoLeaks();
}

TEST_F(SendTableTest, OutOfMemoryAtEachStepReleasesWhatWasTaken) {
  // The first allocation is the table and the next two are its arrays, so n = 3 fails with two
  // blocks already taken, and both must come back.
  for (uint32_t n = 1; n <= 3; ++n) {
    SCOPED_TRACE(n);
    // Each pass expects exactly one notice, so those of the pass before must go first.
    ClearNotices();
    FailNthAllocation(n);
    EXPECT_EQ(Create(4), 0u);
    ExpectNoLeaks();
    ASSERT_EQ(notices().size(), 1u);
    EXPECT_TRUE(notices()[0].report);
    EXPECT_EQ(int32_t(notices()[0].words[0]), -3);
    EXPECT_EQ(notices()[0].message, n == 1 ? addr::kMsgSendTableNoMemory : addr::kMsgSendTableArrayNoMemory);
  }
}

TEST_F(SendTableTest, AddTakesTheLowestFreeSlotAndRemoveKeepsTheValueWord) {
  const uint32_t table = Create(2);
  EXPECT_EQ(Add(table, 0x100, 11), 0);
  EXPECT_EQ(Add(table, 0x200, 22), 1);
  EXPECT_EQ(Add(table, 0x300, 33), -1);
  // One below the first index and one past the last, for a capacity of 2.
  for (const int32_t bad : {-1, 2}) {
    Call(addr::kSndBSendTableRemove, {table, uint32_t(bad)});
    EXPECT_EQ(Result(), 0u) << bad;
  }
  Call(addr::kSndBSendTableRemove, {table, 0});
  EXPECT_EQ(Result(), 1u);
  const uint32_t entries = rex::Load32(base(), table + send_table::kEntries), values = rex::Load32(base(), table + send_table::kValues);
  EXPECT_EQ(rex::Load32(base(), entries), 0u);
  EXPECT_EQ(rex::Load32(base(), values), 11u);  // kept as it was
  // Slot 0 is free again while slot 1 is still taken, so the add reuses 0 and overwrites the kept
  // 11 with 44.
  EXPECT_EQ(Add(table, 0x400, 44), 0);
  EXPECT_EQ(rex::Load32(base(), entries), 0x400u);
  EXPECT_EQ(rex::Load32(base(), values), 44u);
  EXPECT_EQ(Add(Create(0), 0x100, 1), -1);
}

TEST_F(SendTableTest, RenderClearsTheBusMixesEverySendAndProducesEveryChannel) {
  const uint32_t table = Create(3);
  Add(table, 0x100, 0);
  Add(table, 0x200, 0);
  Add(table, 0x300, 0);
  Call(addr::kSndBSendTableRemove, {table, 1});
  const uint32_t bus = NewBus(6, 128, 9.0f);
  Call(addr::kSndBSendTableRender, {table, bus});
  EXPECT_EQ(clear_->count(), 1u);
  // Slot 1 is empty, and the walk must step over it and still reach 0x300 in slot 2.
  EXPECT_EQ(mix_->Args(), (std::vector<std::pair<uint32_t, uint32_t>>{{bus, 0x100}, {bus, 0x300}}));
  // The count follows the bus's 6 channels, not the two sends that were mixed.
  EXPECT_EQ(Produced(bus), 6u);
  // No sends: silence, every flag 0, every channel counted.
  const uint32_t empty = Create(0);
  // Filled with 9.0 beforehand, so the zeros found later must have been written by the render.
  const uint32_t bus2 = NewBus(2, 128, 9.0f);
  Call(addr::kSndBSendTableRender, {empty, bus2});
  EXPECT_EQ(Floats(Channel(bus2, 1), 128), std::vector<float>(128, 0.0f));
  EXPECT_EQ(WrittenFlag(bus2, 0) + WrittenFlag(bus2, 1), 0);
  EXPECT_EQ(Produced(bus2), 2u);
}

class MemberListTest : public SoundBEngineTest {
 protected:
  // A member whose mix answer is `active`; its send lies at record + 140.
  uint32_t NewMember(bool active) {
    // Each member needs its own function address, 4 bytes apart, since one shared fake could not
    // answer yes for one member and no for another.
    const uint32_t fn = kTestWindow + 0x100 + 4 * members_;
    FakeAt(fn).Returns(active ? 1 : 0);
    const uint32_t member = Alloc(64);
    rex::Store32(base(), member, NewClass({{member_list::kSlotIsMixActive, fn}}));
    rex::Store32(base(), member + member_list::kMemberRecord, Alloc(member_list::kRecordSend + send::kSize));
    ++members_;
    return member;
  }
  // The send is embedded in the record, so only the record pointer is loaded and the send's
  // address is computed from it.
  uint32_t SendOf(uint32_t member) { return rex::Load32(base(), member + member_list::kMemberRecord) + member_list::kRecordSend; }
  uint32_t members_ = 0;
};

TEST_F(MemberListTest, MixesActiveMembersInOrderAndDestroyClearsEveryLink) {
  Call(addr::kSndBMemberListCreate, {allocator()});
  const uint32_t list = uint32_t(Result());
  ASSERT_NE(list, 0u);
  EXPECT_EQ(rex::Load32(base(), list), allocator());
  auto& mix = FakeAt(addr::kSndBSendMix);
  const uint32_t bus = NewBus(2, 128);
  Call(addr::kSndBMemberListMix, {list, bus});  // empty: nothing
  EXPECT_EQ(mix.count(), 0u);
  const uint32_t m[3] = {NewMember(true), NewMember(false), NewMember(true)};
  for (uint32_t i = 0; i < 3; ++i) {
    // A link is two words, previous then next, and they hold the addresses of the neighbours'
    // links, not of the members. Zero ends the chain on either side.
    const uint32_t link = m[i] + member_list::kMemberLink;
    rex::Store32(base(), link, i == 0 ? 0 : m[i - 1] + member_list::kMemberLink);
    rex::Store32(base(), link + 4, i == 2 ? 0 : m[i + 1] + member_list::kMemberLink);
  }
  // The list's words are the first link, the last link and the count.
  LayWords(list + member_list::kFirst, {m[0] + member_list::kMemberLink, m[2] + member_list::kMemberLink, 3});
  Call(addr::kSndBMemberListMix, {list, bus});
  EXPECT_EQ(mix.Args(), (std::vector<std::pair<uint32_t, uint32_t>>{{bus, SendOf(m[0])}, {bus, SendOf(m[2])}}));
  Call(addr::kSndBMemberListDestroy, {list});
  // The members outlive the list, so destroying it must leave no pointer to a neighbour in them.
  for (const uint32_t member : m) {
    EXPECT_EQ(rex::Load32(base(), member + 4), 0u);
    EXPECT_EQ(rex::Load32(base(), member + 8), 0u);
  }
  ExpectNoLeaks();
}

TEST_F(MemberListTest, CreateReportsOutOfMemory) {
  FailNthAllocation(1);
  Call(addr::kSndBMemberListCreate, {allocator()});
  EXPECT_EQ(Result(), 0u);
  // Comparing the whole vector also proves that no second notice was sent.
  EXPECT_EQ(NoticeMessages(), std::vector<uint32_t>{addr::kMsgMemberListNoMemory});
}

}  // namespace
}  // namespace game::sound_b_engine
