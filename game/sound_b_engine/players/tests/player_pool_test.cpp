// The player pool: work size, creation and every Init failure without leftovers, the command walk,
// group upkeep, and two grouped players that start playing in the same update.
#include <algorithm>

#include "players_test.h"

namespace game::sound_b_engine {
namespace {

class PlayerPoolTest : public PlayersTest {
 protected:
  uint32_t Records(uint32_t n, uint32_t key = 0) {
    const uint32_t records = Alloc(player2::kPlayerRecordSize * std::max(n, 1u));
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t r = NewRecord(2, key);
      for (uint32_t w = 0; w < 4; ++w) rex::Store32(base(), records + player2::kPlayerRecordSize * i + 4 * w, Word(r + 4 * w));
    }
    return records;
  }
  uint32_t NewPool(uint32_t n, uint32_t records, uint32_t queue = 0) {
    return uint32_t(CallR(addr::kSndBPlayerPoolCreate, {allocator(), 0xC0C0, n, 0x4B, records, queue, 0}));
  }
  uint32_t Player(uint32_t pool, uint32_t i) { return Word(Word(pool + player_pool::kPlayers) + 4 * i); }
  // A command record of the queue: {unused, next, unused, done, kind, key, second key}.
  uint32_t NewCommand(uint32_t kind, uint32_t key, uint32_t second = 0, uint32_t done = 0) {
    const uint32_t c = Alloc(player_pool::kCmdSize);
    LayWords(c, {0, 0, 0, done, kind, key, second});
    return c;
  }
  uint32_t Queue(std::initializer_list<uint32_t> commands) {
    const uint32_t queue = Alloc(4);
    uint32_t previous = 0;
    rex::Store32(base(), queue, 0);
    for (uint32_t c : commands) {
      rex::Store32(base(), previous == 0 ? queue : previous + player_pool::kCmdNext, c);
      previous = c;
    }
    return queue;
  }
  std::vector<uint32_t> GroupKeys(uint32_t pool) {
    std::vector<uint32_t> keys;
    for (uint32_t n = Word(pool + player_pool::kGroups + link_list::kFirst); n != 0; n = Word(n + link_list::kNext)) keys.push_back(Word(Word(n + link_list::kValue) + link_group::kKey));
    return keys;
  }
};

TEST_F(PlayerPoolTest, WorkSizeIsTheHeapOverheadPlusAPlayerAndOverheadEach) {
  for (uint32_t n : {1u, 5u, 64u}) {
    const uint32_t pool = NewPool(n, Records(n));
    ASSERT_NE(pool, 0u) << n;
    EXPECT_EQ(CallR(addr::kSndBPlayerPoolWorkSize, {pool}), 48u + n * 156u) << n;
    Call(addr::kSndBPlayerPoolRelease, {pool});
  }
  ExpectNoLeaks();
}

TEST_F(PlayerPoolTest, CreationMakesEveryPlayerFromItsRecordAndReleaseLeavesNothing) {
  const uint32_t records = Records(3);
  const uint32_t pool = NewPool(3, records);
  ASSERT_NE(pool, 0u);
  EXPECT_EQ(Word(pool + player_pool::kCount), 3u);
  EXPECT_EQ(Word(pool + player_pool::kKeptWord), 0x4Bu);
  const uint32_t heap = Word(pool + player_pool::kHeap), work = Word(pool + player_pool::kWork);
  for (uint32_t i = 0; i < 3; ++i) {
    const uint32_t p = Player(pool, i);
    ASSERT_NE(p, 0u);
    EXPECT_GT(p, work);
    EXPECT_LT(p, work + 48 + 3 * 156);
    EXPECT_EQ(Word(p + player2::kIndex), i);
    EXPECT_EQ(Word(p + player2::kPool), pool);
    EXPECT_EQ(Word(p + player2::kAllocator), heap);
    EXPECT_EQ(Word(p + player2::kPoolAllocator), allocator());
    EXPECT_EQ(Word(p + player2::kControl), Word(records + 16 * i));
    EXPECT_EQ(Word(p + player2::kCreationWord2), Word(records + 16 * i + 12));
  }
  // A started player is given back too.
  Update(Player(pool, 1), player_control::kCmdStart);
  EXPECT_EQ(State(Player(pool, 1)), player_control::kStarted);
  Call(addr::kSndBPlayerPoolRelease, {pool});
  EXPECT_EQ(destroyed_units_.size(), 1u);
  ExpectNoLeaks();
}

TEST_F(PlayerPoolTest, NoInitFailureLeavesMemoryBehind) {
  // The pool, its player table and its work block come from the allocator.
  for (uint32_t n = 1; n <= 3; ++n) {
    ClearNotices();
    FailNthAllocation(n);
    EXPECT_EQ(NewPool(3, Records(3)), 0u) << n;
    ExpectNoLeaks();
    EXPECT_EQ(notices().size(), 1u) << n;
    EXPECT_EQ(notices().at(0).words.at(0), uint32_t(-3)) << n;
  }
  FailNthAllocation(1000000);
  // A heap with room for one player: the second fails, the first is destroyed again.
  FakeAt(addr::kSndBPlayerPoolWorkSize).Returns(48 + 156 + 60);
  ClearNotices();
  EXPECT_EQ(NewPool(3, Records(3)), 0u);
  const auto messages = NoticeMessages();
  EXPECT_EQ(std::count(messages.begin(), messages.end(), addr::kMsgPlayerNoMemory), 1);
  ExpectNoLeaks();
  // A work block too small for a heap: no report of the pool's own.
  FakeAt(addr::kSndBPlayerPoolWorkSize).Returns(8);
  ClearNotices();
  EXPECT_EQ(NewPool(3, Records(3)), 0u);
  for (uint32_t m : NoticeMessages()) EXPECT_NE(m, addr::kMsgPoolWorkNoMemory);
  ExpectNoLeaks();
  // A count no pool holds is refused as a table that cannot be had.
  EXPECT_EQ(NewPool(0x80000000u, Records(0)), 0u);
  ExpectNoLeaks();
}

TEST_F(PlayerPoolTest, CommandWalkRunsEachUndoneCommandOnceAndEndsEveryOne) {
  auto& end = FakeAt(addr::kSndBPlayerPoolEndCommand);
  const uint32_t skipped = NewCommand(player_pool::kKindAdd, 0x900, 0, 1);
  const uint32_t commands[] = {
      NewCommand(player_pool::kKindAdd, 0x100),
      skipped,
      NewCommand(player_pool::kKindAddAfter, 0x200, 0x100),  // after an existing group
      NewCommand(player_pool::kKindAddAfter, 0x300, 0x777),  // earlier unknown: a plain group
      NewCommand(player_pool::kKindStart, 0x200),
      NewCommand(player_pool::kKindStart, 0x555),  // unknown: a notice
      NewCommand(3, 0x400),               // other kinds do nothing
  };
  const uint32_t queue = Queue({commands[0], commands[1], commands[2], commands[3], commands[4], commands[5], commands[6]});
  const uint32_t pool = NewPool(1, Records(1), queue);
  ASSERT_NE(pool, 0u);
  ClearNotices();
  Call(addr::kSndBPlayerPoolUpdate, {pool});
  EXPECT_EQ(GroupKeys(pool), (std::vector<uint32_t>{0x100, 0x200, 0x300}));
  for (uint32_t c : commands) EXPECT_EQ(Word(c + player_pool::kCmdDone), 1u);
  ASSERT_EQ(end.count(), 7u);
  for (uint32_t i = 0; i < 7; ++i) {
    EXPECT_EQ(uint32_t(end.calls()[i].r3), pool);
    EXPECT_EQ(uint32_t(end.calls()[i].r4), commands[i]);
  }
  EXPECT_EQ(NoticeMessages(), std::vector<uint32_t>{addr::kMsgPoolGroupNotFound});
  EXPECT_EQ(notices()[0].words.at(0), 0x555u);
  const uint32_t started = uint32_t(CallR(addr::kSndBPlayerPoolFindGroup, {pool, 0x200}));
  EXPECT_EQ(rex::Load8(base(), started + link_group::kStarted), 1u);
  // Done commands are not run again; ending still comes for each.
  Call(addr::kSndBPlayerPoolUpdate, {pool});
  EXPECT_EQ(end.count(), 14u);
  // The started group without members or predecessors was finished and released in that update.
  EXPECT_EQ(GroupKeys(pool), (std::vector<uint32_t>{0x100, 0x300}));
  // A group that cannot be made is reported with its key and the command still done.
  const uint32_t failing = NewCommand(player_pool::kKindAdd, 0x600);
  rex::Store32(base(), queue, failing);
  ClearNotices();
  FailNthAllocation(1);
  Call(addr::kSndBPlayerPoolUpdate, {pool});
  EXPECT_EQ(Word(failing + player_pool::kCmdDone), 1u);
  EXPECT_EQ(NoticeMessages(), (std::vector<uint32_t>{addr::kMsgLinkGroupNoMemory, addr::kMsgPoolGroupNotMade}));
  EXPECT_EQ(notices()[1].words.at(0), 0x600u);
  Call(addr::kSndBPlayerPoolRelease, {pool});
  ExpectNoLeaks();
}

TEST_F(PlayerPoolTest, UpdateRunsEveryPlayerAndClearsItsCommands) {
  const uint32_t pool = NewPool(2, Records(2));
  for (uint32_t i = 0; i < 2; ++i) Command(Player(pool, i), player_control::kCmdStart | player_control::kCmdParams);
  Call(addr::kSndBPlayerPoolUpdate, {pool});
  for (uint32_t i = 0; i < 2; ++i) {
    EXPECT_EQ(State(Player(pool, i)), player_control::kStarted);
    EXPECT_EQ(Word(Control(Player(pool, i)) + player_control::kCommands), 0u);
  }
  Call(addr::kSndBPlayerPoolRelease, {pool});
  ExpectNoLeaks();
}

TEST_F(PlayerPoolTest, TwoGroupedPlayersStartPlayingInTheSameUpdate) {
  constexpr uint32_t kKey = 0x4201;
  const uint32_t queue = Queue({NewCommand(player_pool::kKindAdd, kKey)});
  const uint32_t pool = NewPool(2, Records(2, kKey), queue);
  const uint32_t a = Player(pool, 0), b = Player(pool, 1);
  // Both started with data in the block that makes the group: primed and held.
  Submit(a, 0, 0x40000000, 256);
  Submit(b, 0, 0x40100000, 256);
  Command(a, player_control::kCmdStart);
  Command(b, player_control::kCmdStart);
  Call(addr::kSndBPlayerPoolUpdate, {pool});
  for (uint32_t p : {a, b}) {
    EXPECT_EQ(State(p), player_control::kPrimed);
    EXPECT_EQ(Pause(p), player2::kHeldByGroup);
  }
  // The start command comes; the group completes at the next update's group pass, and both play.
  const uint32_t start = NewCommand(player_pool::kKindStart, kKey);
  rex::Store32(base(), Word(queue) + player_pool::kCmdNext, start);
  Call(addr::kSndBPlayerPoolUpdate, {pool});
  EXPECT_EQ(State(a), player_control::kPrimed);
  EXPECT_EQ(State(b), player_control::kPrimed);
  voice_calls_.clear();
  Call(addr::kSndBPlayerPoolUpdate, {pool});
  for (uint32_t p : {a, b}) {
    EXPECT_EQ(State(p), player_control::kPlaying);
    EXPECT_EQ(Pause(p), 0u);
  }
  EXPECT_EQ(CallsTo(addr::kSndBVoiceSetPaused), 2u);
  Call(addr::kSndBPlayerPoolRelease, {pool});
  ExpectNoLeaks();
}

}  // namespace
}  // namespace game::sound_b_engine
