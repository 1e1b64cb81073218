// Link groups and pointer lists over player records: completion, removal, release, chaining, and the
// chained copy undone whichever allocation fails.
#include "players_test.h"

namespace game::sound_b_engine {
namespace {

// Runs the group and list routines through guest addresses on records laid out in guest memory,
// then reads the lists and counts back word by word. A group holds one reference for its creator
// and one for each node in its member and predecessor lists. Creating a group after an earlier one
// turns the earlier group's current members into predecessors, and each of those players lists the
// new group as waiting, so joins to the earlier group must come first. Completion is read only
// after an update pass.
class LinkGroupTest : public PlayersTest {
 protected:
  // A player record as the groups see it: state copy, busy word and its waiting groups.
  uint32_t Member(uint32_t state = player_control::kPrimed, uint32_t busy = 0) {
    const uint32_t p = Alloc(player2::kSize);
    // An all-zero list header is an empty list, so this fill also gives the record an empty
    // waiting list for chaining to append to.
    rex::FillGuest(base(), p, 0, player2::kSize);
    rex::Store32(base(), p + player2::kStateCopy, state);
    rex::Store32(base(), p + player2::kBusy, busy);
    rex::Store32(base(), p + player2::kPoolAllocator, allocator());
    return p;
  }
  uint32_t Group(uint32_t key = 7) { return uint32_t(CallR(addr::kSndBLinkGroupCreate, {allocator(), key})); }
  // The count is 16 bits wide and read as signed, so a drop below zero would show as a negative
  // number rather than as 65535.
  int16_t Refs(uint32_t g) { return int16_t(rex::Load16(base(), g + link_group::kReferences)); }
  uint32_t Count(uint32_t list) { return Word(list + link_list::kCount); }
  std::vector<uint32_t> Values(uint32_t list) {
    std::vector<uint32_t> v;
    // Follows the links until a zero one and ignores the stored count, so ExpectLinked can compare
    // the two. An object joined twice appears twice.
    for (uint32_t n = Word(list + link_list::kFirst); n != 0; n = Word(n + link_list::kNext)) v.push_back(Word(n + link_list::kValue));
    return v;
  }
  // Walks the list backwards too: the links must agree both ways.
  void ExpectLinked(uint32_t list) {
    std::vector<uint32_t> back;
    // Each value goes in at the front, so the backward walk ends up in forward order and can be
    // compared with Values directly.
    for (uint32_t n = Word(list + link_list::kLast); n != 0; n = Word(n + link_list::kPrevious)) back.insert(back.begin(), Word(n + link_list::kValue));
    EXPECT_EQ(back, Values(list));
    EXPECT_EQ(Count(list), Values(list).size());
  }
  uint32_t Complete(uint32_t g) {
    // The update comes first so that a state or busy word stored just before this call counts in
    // the answer.
    Call(addr::kSndBLinkGroupUpdate, {g});
    return uint32_t(CallR(addr::kSndBLinkGroupIsComplete, {g}));
  }
};

TEST_F(LinkGroupTest, CompletionNeedsStartPrimedMembersAndIdlePredecessors) {
  struct Case {
    const char* name;
    bool started;
    std::vector<uint32_t> member_states;
    // One earlier player is made per entry, with this busy word. {0, 1} gives two predecessors,
    // and the second one alone keeps the group from completing.
    std::vector<uint32_t> predecessor_busy;
    uint32_t complete;
  };
  const Case cases[] = {
      {"not started", false, {player_control::kPrimed}, {}, 0},
      {"empty and started", true, {}, {}, 1},
      {"all primed", true, {player_control::kPrimed, player_control::kPrimed}, {}, 1},
      {"one still started", true, {player_control::kPrimed, player_control::kStarted}, {}, 0},
      {"one playing", true, {player_control::kPlaying}, {}, 0},
      {"predecessors idle", true, {player_control::kPrimed}, {0, 0}, 1},
      {"a predecessor busy", true, {player_control::kPrimed}, {0, 1}, 0},
  };
  for (const Case& k : cases) {
    const uint32_t earlier = Group(1);
    // Predecessors are playing in every case, including the one that completes, so it is the busy
    // word and not the state that holds the group back.
    for (uint32_t busy : k.predecessor_busy) ASSERT_EQ(CallR(addr::kSndBLinkGroupJoin, {earlier, Member(player_control::kPlaying, busy)}), 1u);
    const uint32_t g = uint32_t(CallR(addr::kSndBLinkGroupCreateAfter, {allocator(), 2, earlier}));
    ASSERT_NE(g, 0u) << k.name;
    EXPECT_EQ(Count(g + link_group::kPredecessors), k.predecessor_busy.size()) << k.name;
    for (uint32_t s : k.member_states) Call(addr::kSndBLinkGroupJoin, {g, Member(s)});
    if (k.started) Call(addr::kSndBLinkGroupStart, {g});
    EXPECT_EQ(Complete(g), k.complete) << k.name;
  }
}

TEST_F(LinkGroupTest, CompleteNeverRevertsAndAnEmptyStartedGroupIsFinished) {
  const uint32_t g = Group();
  const uint32_t m = Member();
  Call(addr::kSndBLinkGroupJoin, {g, m});
  EXPECT_EQ(CallR(addr::kSndBLinkGroupIsFinished, {g}), 0u);
  Call(addr::kSndBLinkGroupStart, {g});
  EXPECT_EQ(Complete(g), 1u);
  // Takes the member out of the primed state after completion; a started member would have kept a
  // group that was not yet complete waiting.
  rex::Store32(base(), m + player2::kStateCopy, player_control::kStarted);
  EXPECT_EQ(Complete(g), 1u);
  // Complete is not finished: the member is still listed, and the group finishes only once it is
  // removed.
  EXPECT_EQ(CallR(addr::kSndBLinkGroupIsFinished, {g}), 0u);
  Call(addr::kSndBLinkGroupRemove, {g, m});
  EXPECT_EQ(CallR(addr::kSndBLinkGroupIsFinished, {g}), 1u);
  EXPECT_EQ(Refs(g), 1);
}

TEST_F(LinkGroupTest, RemoveTakesEveryNodeOfTheObjectFromBothListsAndKeepsTheGroup) {
  const uint32_t earlier = Group(1);
  const uint32_t a = Member(), b = Member();
  Call(addr::kSndBLinkGroupJoin, {earlier, a});
  const uint32_t g = uint32_t(CallR(addr::kSndBLinkGroupCreateAfter, {allocator(), 2, earlier}));
  // a is a predecessor and, joining twice, twice a member; b once.
  Call(addr::kSndBLinkGroupJoin, {g, a});
  Call(addr::kSndBLinkGroupJoin, {g, b});
  Call(addr::kSndBLinkGroupJoin, {g, a});
  EXPECT_EQ(Values(g + link_group::kMembers), (std::vector<uint32_t>{a, b, a}));
  // One reference for the creator, three for the member nodes and one for the predecessor node
  // make 5. Removing a then drops three nodes at once, leaving 2.
  EXPECT_EQ(Refs(g), 5);
  Call(addr::kSndBLinkGroupRemove, {g, a});
  EXPECT_EQ(Values(g + link_group::kMembers), (std::vector<uint32_t>{b}));
  EXPECT_EQ(Count(g + link_group::kPredecessors), 0u);
  ExpectLinked(g + link_group::kMembers);
  ExpectLinked(g + link_group::kPredecessors);
  EXPECT_EQ(Refs(g), 2);
  // Down to 0 references the group still stands: only a release destroys it.
  Call(addr::kSndBLinkGroupRemove, {g, b});
  // b has no node left by now, so this second removal takes no reference and the count stays at 1.
  Call(addr::kSndBLinkGroupRemove, {g, b});
  EXPECT_EQ(Refs(g), 1);
  EXPECT_EQ(live_blocks().count(g), 1u);
}

TEST_F(LinkGroupTest, ReleaseDestroysAtTheLastReferenceWithItsNodes) {
  const uint32_t g = Group();
  for (int i = 0; i < 3; ++i) Call(addr::kSndBLinkGroupJoin, {g, Member()});
  // The owner's reference is the last one that counts: nodes hold the others, but a release that
  // brings the count to 0 or below destroys the group whatever its lists still hold.
  rex::Store16(base(), g + link_group::kReferences, 1);
  Call(addr::kSndBLinkGroupRelease, {g});
  ExpectNoLeaks();
  const uint32_t h = Group();
  Call(addr::kSndBLinkGroupJoin, {h, Member()});
  Call(addr::kSndBLinkGroupRelease, {h});
  // The join had raised the count to 2, so this release only lowers it and the member node stays.
  EXPECT_EQ(Refs(h), 1);
  EXPECT_EQ(live_blocks().count(h), 1u);
  Call(addr::kSndBLinkGroupClear, {h});
  EXPECT_EQ(Values(h + link_group::kMembers), std::vector<uint32_t>{});
  // Clearing empties the list but leaves the last reference in place, so one more release is still
  // needed to destroy the group.
  EXPECT_EQ(Refs(h), 1);
  Call(addr::kSndBLinkGroupRelease, {h});
  ExpectNoLeaks();
}

TEST_F(LinkGroupTest, ChainedGroupWaitsForTheEarlierMembersAndTellsThem) {
  const uint32_t earlier = Group(1);
  const uint32_t a = Member(player_control::kPlaying, 1), b = Member(player_control::kPlaying, 1);
  Call(addr::kSndBLinkGroupJoin, {earlier, a});
  Call(addr::kSndBLinkGroupJoin, {earlier, b});
  const uint32_t g = uint32_t(CallR(addr::kSndBLinkGroupCreateAfter, {allocator(), 2, earlier}));
  EXPECT_EQ(Values(g + link_group::kPredecessors), (std::vector<uint32_t>{a, b}));
  EXPECT_EQ(Refs(g), 3);
  EXPECT_EQ(Values(a + player2::kWaitingGroups), std::vector<uint32_t>{g});
  EXPECT_EQ(Values(b + player2::kWaitingGroups), std::vector<uint32_t>{g});
  Call(addr::kSndBLinkGroupStart, {g});
  EXPECT_EQ(Complete(g), 0u);
  rex::Store32(base(), a + player2::kBusy, 0);
  // a is idle now but b is not: every predecessor has to be idle before the group completes.
  EXPECT_EQ(Complete(g), 0u);
  rex::Store32(base(), b + player2::kBusy, 0);
  EXPECT_EQ(Complete(g), 1u);
  // A player leaving its waiting group takes itself off the group's predecessors.
  Call(addr::kSndBPlayerRemoveWaitingGroup, {a, g});
  EXPECT_EQ(Values(a + player2::kWaitingGroups), std::vector<uint32_t>{});
  EXPECT_EQ(Values(g + link_group::kPredecessors), std::vector<uint32_t>{b});
  Call(addr::kSndBPlayerRemoveWaitingGroup, {a, g});  // not held: nothing changes
  EXPECT_EQ(Values(g + link_group::kPredecessors), std::vector<uint32_t>{b});
  // Two predecessor nodes and the creator made 3; a's node went once, and the repeated call took
  // nothing more.
  EXPECT_EQ(Refs(g), 2);
}

TEST_F(LinkGroupTest, AChainedCopyIsUndoneWhicheverAllocationFails) {
  // Allocations of a chained group over three members: the group, then per member the waiting node
  // and the predecessor node.
  for (uint32_t n = 1; n <= 8; ++n) {
    const uint32_t earlier = Group(1);
    const uint32_t members[] = {Member(), Member(), Member()};
    for (uint32_t m : members) Call(addr::kSndBLinkGroupJoin, {earlier, m});
    // Taken after the joins, so the earlier group and its nodes belong to the baseline that a
    // failed copy must return to.
    const size_t live = live_blocks().size();
    ClearNotices();
    // Armed only after the setup, so that n counts allocations of the chained creation alone. With
    // n = 5 the second member's predecessor node fails, when its waiting node and the first
    // member's pair already exist.
    FailNthAllocation(n);
    const uint32_t g = uint32_t(CallR(addr::kSndBLinkGroupCreateAfter, {allocator(), 2, earlier}));
    // Moves the failure out of reach, or the next round's setup could hit it.
    FailNthAllocation(1000000);
    if (n == 8) {
      ASSERT_NE(g, 0u);
      EXPECT_EQ(Values(g + link_group::kPredecessors).size(), 3u);
      continue;
    }
    EXPECT_EQ(g, 0u) << n;
    EXPECT_EQ(live_blocks().size(), live) << n;
    // The undo must reach into the players as well: a waiting node left there would point at a
    // group that no longer exists.
    for (uint32_t m : members) EXPECT_EQ(Count(m + player2::kWaitingGroups), 0u) << n;
    ASSERT_EQ(notices().size(), 1u) << n;
    EXPECT_EQ(notices()[0].message, n == 1 ? addr::kMsgLinkGroupAfterNoMemory : addr::kMsgLinkNodeNoMemory) << n;
    EXPECT_EQ(notices()[0].words.at(0), uint32_t(-3));
    EXPECT_EQ(Values(earlier + link_group::kMembers).size(), 3u);
  }
}

TEST_F(LinkGroupTest, AppendAndEraseKeepBothDirectionsLinked) {
  const uint32_t list = Alloc(link_list::kSize), cell = Alloc(4);
  LayWords(list, {0, 0, 0});
  for (uint32_t v : {11u, 22u, 33u, 44u}) {
    // The value is passed by address and the same cell is reused for each append, so the list must
    // copy the word; otherwise all nodes would read 44.
    rex::Store32(base(), cell, v);
    ASSERT_EQ(CallR(addr::kSndBLinkListAppend, {list, cell, allocator(), 2}), 1u);
  }
  const uint32_t out = Alloc(4);
  // Middle, first, last: the out word gets the erased node's next.
  const uint32_t second = Word(Word(list + link_list::kFirst) + link_list::kNext);
  const uint32_t third = Word(second + link_list::kNext);
  Call(addr::kSndBLinkListErase, {out, list, second});
  EXPECT_EQ(Word(out), third);
  EXPECT_EQ(Values(list), (std::vector<uint32_t>{11, 33, 44}));
  ExpectLinked(list);
  // Erasing the first and then the last node exercises both header links. The last node has no
  // next, so the out word ends at 0.
  Call(addr::kSndBLinkListErase, {out, list, Word(list + link_list::kFirst)});
  Call(addr::kSndBLinkListErase, {out, list, Word(list + link_list::kLast)});
  EXPECT_EQ(Word(out), 0u);
  EXPECT_EQ(Values(list), (std::vector<uint32_t>{33}));
  ExpectLinked(list);
  FailNthAllocation(1);
  // A failed append returns 0 and must leave the list as it was, with 33 as its only value.
  EXPECT_EQ(CallR(addr::kSndBLinkListAppend, {list, cell, allocator(), 2}), 0u);
  EXPECT_EQ(Values(list), (std::vector<uint32_t>{33}));
}

}  // namespace
}  // namespace game::sound_b_engine
