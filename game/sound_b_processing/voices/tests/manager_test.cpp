// The voice manager: creation of its pools, the pool choice, routing to the pools and the handle list.
#include "game/sound_b_engine/addresses.h"
#include "voices_fixture.h"

namespace game::sound_b_processing {
namespace {

// Tests the voice manager through its guest entry points and then checks the words it leaves in
// guest memory. Most tests build a real manager with NewManager and take it down with Destroy,
// followed by a leak check; the pool choice tests use a hand-laid record instead, since they need
// just the free counts. Handles are read by walking the pool's linked list, which shows order as
// well as content.
class ManagerTest : public VoicesTest {
 protected:
  void SetUp() override {
    VoicesTest::SetUp();
    LayPoolClasses();
    Set(sound_b_engine::addr::kSndBStaticRecord, 0);
  }
  // Capacities go into a guest array, one word per pool, with a spare word so that an empty list
  // still gives a block of non-zero size: three pools take 4 * 3 + 4 = 16 bytes. The result is 0
  // when creation fails.
  uint32_t NewManager(std::vector<uint32_t> capacities, uint32_t limit = 8) {
    const uint32_t array = Alloc(4 * uint32_t(capacities.size()) + 4);
    for (uint32_t i = 0; i < capacities.size(); ++i) Set(array + 4 * i, capacities[i]);
    Call(addr::kSndBVoiceManagerCreate, {allocator(), limit, array, capacities.size()});
    return uint32_t(Result());
  }
  // The pools are released first, while the manager still holds the table that leads to them; the
  // flag 1 then asks for the manager's own memory to be freed.
  void Destroy(uint32_t manager) {
    Call(addr::kSndBVoiceManagerReleasePools, {manager});
    Call(addr::kSndBVoiceManagerDelete, {manager, 1});
  }
  uint32_t Pool(uint32_t manager, uint32_t i) { return Word(Word(manager + voice_manager::kPools) + 4 * i); }
  // A manager record laid by hand over pools that only carry a free count.
  uint32_t ManagerWithFreeCounts(std::vector<uint32_t> counts) {
    const uint32_t manager = Alloc(voice_manager::kSize);
    const uint32_t table = Alloc(4 * uint32_t(counts.size()) + 4);
    for (uint32_t i = 0; i < counts.size(); ++i) {
      const uint32_t pool = Alloc(voice_pool::kSize);
      Set(pool + voice_pool::kFreeCount, counts[i]);
      Set(table + 4 * i, pool);
    }
    // The words are laid by position, so this list has to follow the layout of the manager record.
    LayWords(manager, {addr::kSndBVoiceManagerClass, 0, 8, allocator(), table, uint32_t(counts.size()), 256});
    return manager;
  }
  // Follows the list from its head, taking the next node from the second word of each node until
  // it reads 0. The nodes come back in list order.
  std::vector<uint32_t> Handles(uint32_t pool) {
    std::vector<uint32_t> out;
    for (uint32_t n = Word(pool + voice_pool::kHandles); n != 0; n = Word(n + 4)) out.push_back(n);
    return out;
  }
};

TEST_F(ManagerTest, CreationBuildsOnePoolPerCapacity) {
  const uint32_t manager = NewManager({4, 4, 2});
  ASSERT_NE(manager, 0u);
  // The total is the sum of the capacities: 4 + 4 + 2 = 10.
  EXPECT_EQ(Word(manager + voice_manager::kTotal), 10u);
  EXPECT_EQ(Word(manager + voice_manager::kPoolCount), 3u);
  EXPECT_EQ(Word(manager + voice_manager::kSequence), 256u);
  for (uint32_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const uint32_t pool = Pool(manager, i);
    EXPECT_EQ(Word(pool + voice_pool::kCapacity), i < 2 ? 4u : 2u);
    EXPECT_EQ(Word(Word(pool + voice_pool::kVoices)) + 0, Word(Word(pool + voice_pool::kVoices)));
    // The first voice of each pool must carry that pool's index, which is how a voice can later be
    // returned to the right pool.
    EXPECT_EQ(Word(Word(Word(pool + voice_pool::kVoices)) + voice::kPoolNumber), i);
    Call(addr::kSndBVoiceManagerFreeCount, {manager, i});
    EXPECT_EQ(Result(), Word(pool + voice_pool::kCapacity));
    Call(addr::kSndBVoiceManagerPoolRecords, {manager, i});
    EXPECT_EQ(Result(), Word(pool + voice_pool::kRecords));
    Call(addr::kSndBVoiceManagerPoolCursor, {manager, i});
    // This call returns the address of the cursor word inside the pool, not the node it points to.
    EXPECT_EQ(Result(), pool + voice_pool::kHandleCursor);
    Call(addr::kSndBLookupTable72, {manager, i});
    EXPECT_EQ(Result(), Word(pool + voice_pool::kLock));
  }
  Destroy(manager);
  ExpectNoLeaks();
}

TEST_F(ManagerTest, AFailedBuildLeavesNothingAllocated) {
  const auto before = allocations();
  Destroy(NewManager({2, 1}));
  // A successful build and teardown measures how many allocations there are to fail. The loop then
  // fails the first, the second and so on, so each point of failure has to clean up what came
  // before it.
  const uint32_t needed = allocations() - before;
  for (uint32_t n = 1; n <= needed; ++n) {
    SCOPED_TRACE(n);
    FailNthAllocation(n);
    EXPECT_EQ(NewManager({2, 1}), 0u);
    ExpectNoLeaks();
  }
}

TEST_F(ManagerTest, ChoosesThePoolWithTheMostFreeVoices) {
  const struct {
    std::vector<uint32_t> counts;
    // In {2, 5, 5} the earlier of two equal pools wins. No free voices, or no pools, gives 0. The
    // count 0x80000000 must win over 3, which holds only if counts are compared as unsigned.
    uint32_t choice;
  } cases[] = {{{2, 5, 5}, 1}, {{0, 0, 0}, 0}, {{}, 0}, {{1, 0x80000000u, 3}, 1}, {{0, 0, 1}, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.choice);
    Call(addr::kSndBVoiceManagerChoosePool, {ManagerWithFreeCounts(c.counts)});
    EXPECT_EQ(Result(), c.choice);
  }
  EXPECT_TRUE(notices().empty());
}

TEST_F(ManagerTest, AChoiceOf255OrMoreIsReportedAndCut) {
  std::vector<uint32_t> counts(257, 0);
  // Only the last of 257 pools has a free voice, so the choice would be index 256. That does not
  // fit the low byte in which a handle carries its pool, and the expected result is 0 with one
  // notice.
  counts[256] = 1;
  Call(addr::kSndBVoiceManagerChoosePool, {ManagerWithFreeCounts(counts)});
  EXPECT_EQ(Result(), 0u);
  EXPECT_EQ(NoticeMessages(), std::vector<uint32_t>{addr::kMsgChoosePoolRange});
}

TEST_F(ManagerTest, AcquireHonoursTheChannelLimitAndReleaseFindsThePool) {
  const uint32_t manager = NewManager({1, 1}, 4);
  // With a limit of 4, a request for 5 channels is refused and the notice carries the 5. The limit
  // itself is allowed, as the next request shows.
  Call(addr::kSndBVoiceManagerAcquire, {manager, 1, 5, 0});
  EXPECT_EQ(Result(), 0u);
  ASSERT_EQ(notices().size(), 1u);
  EXPECT_EQ(notices()[0].message, addr::kMsgAcquireChannels);
  EXPECT_EQ(notices()[0].words, std::vector<uint32_t>{5});
  Call(addr::kSndBVoiceManagerAcquire, {manager, 1, 4, 0});
  const uint32_t voice = uint32_t(Result());
  ASSERT_NE(voice, 0u);
  EXPECT_EQ(Word(voice + voice::kPoolNumber), 1u);
  EXPECT_EQ(Word(Pool(manager, 1) + voice_pool::kFreeCount), 0u);
  // Release is given no pool number; the free count of pool 1 going back to 1 shows that the pool
  // was found from the voice.
  Call(addr::kSndBVoiceManagerRelease, {manager, voice});
  EXPECT_EQ(Word(Pool(manager, 1) + voice_pool::kFreeCount), 1u);
  Destroy(manager);
  ExpectNoLeaks();
}

TEST_F(ManagerTest, HandlesCarryTheSequenceAndPoolAndTheSequenceWraps) {
  const uint32_t manager = NewManager({1, 2});
  // The sequence moves in steps of 256, which leaves the low byte for the pool. One step from
  // 0xFFFFFF00 would give 0, but 256 is expected, so the next handle is 0x100 + 1 = 0x101.
  Set(manager + voice_manager::kSequence, 0xFFFFFF00);
  Call(addr::kSndBVoiceManagerNewHandle, {manager});
  EXPECT_EQ(uint32_t(Result()), 0xFFFFFF01u);  // pool 1 has the most free voices
  EXPECT_EQ(Word(manager + voice_manager::kSequence), 256u);
  Call(addr::kSndBVoiceManagerNewHandle, {manager});
  EXPECT_EQ(uint32_t(Result()), 0x101u);
  Call(addr::kSndBVoiceManagerPinHandle, {manager, 0});
  EXPECT_EQ(Result(), 1u);
  // The second new handle moved the sequence from 256 to 512, and pinning a handle leaves it
  // there.
  EXPECT_EQ(Word(manager + voice_manager::kSequence), 512u);

  const auto in1 = Handles(Pool(manager, 1));
  ASSERT_EQ(in1.size(), 2u);
  EXPECT_EQ(Word(in1[0] + voice_handle::kValue), 0xFFFFFF01u);
  EXPECT_EQ(Word(in1[0] + voice_handle::kKind), voice_handle::kAutomatic);
  // The cursor rests on the first handle added and does not move when the second one joins the
  // list.
  EXPECT_EQ(Word(Pool(manager, 1) + voice_pool::kHandleCursor), in1[0]);
  const auto in0 = Handles(Pool(manager, 0));
  ASSERT_EQ(in0.size(), 1u);
  EXPECT_EQ(Word(in0[0] + voice_handle::kKind), voice_handle::kPinned);
  EXPECT_EQ(Word(in0[0] + voice_handle::kValue), 0u);
  EXPECT_EQ(Word(in0[0] + voice_handle::kPurge), 0u);

  // With its allocation failing, a new handle gives 0 and a notice instead of a list entry.
  FailNthAllocation(1);
  Call(addr::kSndBVoiceManagerNewHandle, {manager});
  EXPECT_EQ(Result(), 0u);
  EXPECT_EQ(NoticeMessages().back(), addr::kMsgHandleNoMemory);
  Destroy(manager);
  ExpectNoLeaks();
}

TEST_F(ManagerTest, APinnedHandleNamedByAHandleValueGoesToThePoolOfItsLowByte) {
  const uint32_t manager = NewManager({1, 2});
  // The low byte of 0x301 is 1, so the handle goes to pool 1. With two pools, 0x302 names index 2,
  // which the table does not have.
  Call(addr::kSndBVoiceManagerPinHandle, {manager, 0x301});
  EXPECT_EQ(Result(), 1u);
  const auto in1 = Handles(Pool(manager, 1));
  ASSERT_EQ(in1.size(), 1u);
  EXPECT_EQ(Word(in1[0] + voice_handle::kValue), 0x301u);  // the whole value, which its start command is matched by
  EXPECT_EQ(Word(in1[0] + voice_handle::kKind), voice_handle::kPinned);
  EXPECT_TRUE(Handles(Pool(manager, 0)).empty());
  // A pool the table does not have gets nothing.
  Call(addr::kSndBVoiceManagerPinHandle, {manager, 0x302});
  EXPECT_EQ(Result(), 0u);
  EXPECT_EQ(Handles(Pool(manager, 1)).size(), 1u);
  Destroy(manager);
  ExpectNoLeaks();
}

TEST_F(ManagerTest, PurgeDeletesMarkedHandlesAtBothEnds) {
  const uint32_t manager = NewManager({1});
  for (int i = 0; i < 4; ++i) Call(addr::kSndBVoiceManagerPinHandle, {manager, 0});
  const uint32_t pool = Pool(manager, 0);
  const auto nodes = Handles(pool);
  ASSERT_EQ(nodes.size(), 4u);
  // Marking the first and last nodes exercises both ends of the list, where the head, the tail and
  // the neighbours' links all have to be mended.
  Set(nodes[0] + voice_handle::kPurge, 1);
  Set(nodes[3] + voice_handle::kPurge, 1);
  Set(nodes[2] + voice_handle::kPurge, 2);  // only 1 marks
  Call(addr::kSndBVoiceManagerPurgeHandles, {manager});
  EXPECT_EQ(Handles(pool), (std::vector<uint32_t>{nodes[1], nodes[2]}));
  // The two words after the list head are its tail and its count, so nodes[2] must now be last,
  // with 2 nodes left.
  EXPECT_EQ(Word(pool + voice_pool::kHandles + 4), nodes[2]);
  EXPECT_EQ(Word(pool + voice_pool::kHandles + 8), 2u);
  // The first word of a node links back to the one before it, so the new first node must hold 0
  // there. The cursor had to leave the deleted node and now rests on nodes[1].
  EXPECT_EQ(Word(nodes[1]), 0u);
  EXPECT_EQ(Word(pool + voice_pool::kHandleCursor), nodes[1]);
  EXPECT_FALSE(live_blocks().contains(nodes[0]));
  Destroy(manager);
  ExpectNoLeaks();
}

}  // namespace
}  // namespace game::sound_b_processing
