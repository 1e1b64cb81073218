// The player over a scripted voice and the real heaps and input stream: creation and start, scripted
// control-block sequences, command precedence, the buffer exchange with its two mends, parameters to
// the voice, and start failures that leave nothing held.
#include <functional>

#include "players_test.h"

namespace game::sound_b_engine {
namespace {

// Drives a player the way its user and its voice would, and checks what each update makes of it.
// Every test starts with one new record and player; it writes the control block or the parameters,
// runs Update with a set of commands, then reads back the state, the slots and the calls the
// scripted voice received. Submitting or consuming data shows in the control block only after a
// following Update, so the order of these calls is part of each test. ExpectNothingHeld looks at
// player_, so a test that makes further players must point player_ at the one it means.
class PlayerTest : public PlayersTest {
 protected:
  void SetUp() override {
    PlayersTest::SetUp();
    record_ = NewRecord();
    player_ = NewPlayer(record_);
    ASSERT_NE(player_, 0u);
  }
  // Buffers far apart, so the input stream never merges them.
  uint32_t Buffer(uint32_t i) { return 0x40000000u + 0x10000u * i; }
  uint32_t Available(uint32_t side) { return uint32_t(CallR(ba::kSndBStreamAvailable, {Word(player_ + player2::kInput), side})); }
  void ExpectNothingHeld(const std::string& what) {
    for (uint32_t f : {player2::kUnit, player2::kInput, player2::kHeap1, player2::kHeap2, player2::kStartGroup, player2::kSubmitPosition, player2::kCompletedPosition}) {
      EXPECT_EQ(Word(player_ + f), 0u) << what << " field " << f;
    }
    EXPECT_EQ(Pause(player_), 0u) << what;
  }
  uint32_t record_ = 0, player_ = 0;
};

TEST_F(PlayerTest, StartBuildsHeapsInputAndUnitAndHandsTheConfiguration) {
  const uint32_t params = Params(player_);
  // Both counts of a new control block start at 1, not 0; the counts expected in the other tests
  // build on that.
  EXPECT_EQ(Word(Control(player_) + player_control::kSubmitCount), 1u);
  EXPECT_EQ(Word(Control(player_) + player_control::kCompletedCount), 1u);
  // Written before the start command, because the update that starts the player hands these values
  // to the voice in its configuration.
  rex::StoreF32(base(), params + player_params::kSourceRate, 32000.0f);
  rex::Store32(base(), params + player_params::kUnitWord, 0xAAAA0400);
  rex::Store32(base(), params + player_params::kLayout, 1);
  Update(player_, player_control::kCmdStart);
  EXPECT_EQ(State(player_), player_control::kStarted);
  const uint32_t heap1 = Word(player_ + player2::kHeap1), heap2 = Word(player_ + player2::kHeap2);
  EXPECT_GE(heap1, Word(record_ + 8));
  EXPECT_LT(heap1, Word(record_ + 8) + 32);  // built in creation word 1's area
  EXPECT_GE(heap2, Word(record_ + 12));
  EXPECT_LT(heap2, Word(record_ + 12) + 32);
  // The configuration is compared as raw words, hence Bits() for the float rate. It carries the
  // address of the player's busy word, not its value; other tests clear that word to play a voice
  // that has run dry.
  EXPECT_EQ(last_config_, (std::vector<uint32_t>{0xC0C0, heap1, heap2, Word(player_ + player2::kInput), 2, Bits(32000.0f), 3,
                                                 player_ + player2::kBusy, 2, 0xAAAA0400, 1}));
  EXPECT_EQ(CallsTo(addr::kSndBVoiceStart), 1u);
  EXPECT_EQ(Word(player_ + player2::kBusy), 1u);
  EXPECT_EQ(Word(player_ + player2::kStateCopy), player_control::kStarted);
}

// One step of a scripted sequence: what the user (or the voice) does, the commands of the update, and
// the control block and player afterwards.
struct Step {
  const char* what;
  std::function<void()> before;
  // Zero stands for an update without any command.
  uint32_t commands;
  uint32_t state;
  uint8_t pause;
  // What the voice was last told, as opposed to the pause byte above, which holds the player's own
  // reasons for pausing.
  uint32_t voice_paused;
  uint32_t completed_count;
};

TEST_F(PlayerTest, GroupedPlayerPassesStartedPrimedPlayingAndStopsWhenDrained) {
  const uint32_t pool = Word(player_ + player2::kPool);
  rex::Store32(base(), pool + player_pool::kAllocator, allocator());
  Call(addr::kSndBPlayerPoolAddGroup, {pool, 5});
  const uint32_t group = uint32_t(CallR(addr::kSndBPlayerPoolFindGroup, {pool, 5}));
  ASSERT_NE(group, 0u);
  // The key has to be in place before the first step, since the player joins its group when it
  // starts.
  rex::Store32(base(), Params(player_) + player_params::kGroupKey, 5);
  const uint32_t a = Buffer(0);
  // The steps build on each other and cannot be reordered. 100 bytes are submitted once and used
  // in two parts: the first 60 open completed slot 1 and raise the count from 1 to 2, and the next
  // 40 follow on directly, so the same slot grows to 100 and the count stays 2. Release alone
  // leaves the player playing; it stops when the busy word reads 0.
  const std::vector<Step> steps = {
      {"start without data", [] {}, player_control::kCmdStart, player_control::kStarted, player2::kHeldByGroup, 1, 1},
      {"data arrives", [&] { Submit(player_, 0, a, 100); }, 0, player_control::kPrimed, player2::kHeldByGroup, 1, 1},
      {"group not started", [&] { Call(addr::kSndBLinkGroupUpdate, {group}); }, 0, player_control::kPrimed, player2::kHeldByGroup, 1, 1},
      {"group complete",
       [&] {
         Call(addr::kSndBLinkGroupStart, {group});
         Call(addr::kSndBLinkGroupUpdate, {group});
       },
       0, player_control::kPlaying, 0, 0, 1},
      {"pause", [] {}, player_control::kCmdPause, player_control::kPlaying, player2::kPausedByCommand, 1, 1},
      {"pause wins over resume", [] {}, player_control::kCmdPause | player_control::kCmdResume, player_control::kPlaying, player2::kPausedByCommand, 1, 1},
      {"resume", [] {}, player_control::kCmdResume, player_control::kPlaying, 0, 0, 1},
      {"60 bytes used", [&] { EXPECT_EQ(Consume(player_, 60), 60u); }, 0, player_control::kPlaying, 0, 0, 2},
      {"40 more continue the slot", [&] { EXPECT_EQ(Consume(player_, 40), 40u); }, 0, player_control::kPlaying, 0, 0, 2},
      {"release plays out", [] {}, player_control::kCmdRelease, player_control::kPlaying, 0, 0, 2},
      {"voice drained", [&] { rex::Store32(base(), player_ + player2::kBusy, 0); }, 0, player_control::kStopped, 0, 0, 1},
  };
  for (const Step& s : steps) {
    // The action comes first, so the update in the same step already reacts to it.
    s.before();
    Update(player_, s.commands);
    EXPECT_EQ(State(player_), s.state) << s.what;
    EXPECT_EQ(Word(player_ + player2::kStateCopy), s.state) << s.what;
    EXPECT_EQ(Pause(player_), s.pause) << s.what;
    EXPECT_EQ(paused_, s.voice_paused) << s.what;
    EXPECT_EQ(Word(Control(player_) + player_control::kCompletedCount), s.completed_count) << s.what;
  }
  // Stopping puts the count back to 1 but leaves the slot's contents, so the used buffer can still
  // be read after the end.
  EXPECT_EQ(Completed(player_, 1), std::make_pair(a, 100u));
  EXPECT_EQ(CallsTo(addr::kSndBVoiceRelease), 1u);
  EXPECT_EQ(Word(Control(player_) + player_control::kPlayedFrames), 1234u);
  EXPECT_EQ(Word(Control(player_) + player_control::kLoopPosition), 77u);
  ExpectNothingHeld("drained");
  // The drained player left its group: the group, started and empty, is finished.
  EXPECT_EQ(CallR(addr::kSndBLinkGroupIsFinished, {group}), 1u);
}

TEST_F(PlayerTest, CommandPrecedenceAndReleaseOrStopByPauseState) {
  struct Case {
    const char* what;
    bool running;
    uint8_t pause;
    uint32_t commands;
    uint32_t state;
    // Starts are counted over the player's whole life, including the one that set the case up; the
    // other three count the tested update alone.
    uint32_t units_destroyed, starts, releases, stops;
  };
  // The table shows two ways to end. A running voice that is not paused is only told to release or
  // stop, keeps its unit, and the state stays started. A paused or held one has its unit destroyed
  // at once, without a word to the voice, and shows stopped.
  const Case cases[] = {
      {"start wins over release and stop", true, 0, player_control::kCmdStart | player_control::kCmdRelease | player_control::kCmdStop, player_control::kStarted, 1, 2, 0, 0},
      {"free and start in one update", true, 0, player_control::kCmdFree | player_control::kCmdStart, player_control::kStarted, 1, 2, 0, 0},
      {"free alone", true, 0, player_control::kCmdFree, player_control::kReset, 1, 1, 0, 0},
      {"release wins over stop", true, 0, player_control::kCmdRelease | player_control::kCmdStop, player_control::kStarted, 0, 1, 1, 0},
      {"stop", true, 0, player_control::kCmdStop, player_control::kStarted, 0, 1, 0, 1},
      {"release while paused", true, player2::kPausedByCommand, player_control::kCmdRelease, player_control::kStopped, 1, 1, 0, 0},
      {"stop while held by the group", true, player2::kHeldByGroup, player_control::kCmdStop, player_control::kStopped, 1, 1, 0, 0},
      {"release without a voice", false, 0, player_control::kCmdRelease, player_control::kStopped, 0, 0, 0, 0},
      {"stop without a voice", false, 0, player_control::kCmdStop, player_control::kStopped, 0, 0, 0, 0},
  };
  for (const Case& k : cases) {
    // A new player for each case, so that no state or pause reason carries over.
    const uint32_t p = NewPlayer(NewRecord());
    if (k.running) Update(p, player_control::kCmdStart);
    // The pause byte is set directly, which produces the held-by-group case without building a
    // group.
    rex::Store8(base(), p + player2::kPause, k.pause);
    voice_calls_.clear();
    destroyed_units_.clear();
    // The setup's start was wiped from the record just above, so it is added back by hand: a
    // restart then gives 1 + 1 = 2.
    const size_t starts_before = k.running ? 1 : 0;
    Update(p, k.commands);
    EXPECT_EQ(State(p), k.state) << k.what;
    EXPECT_EQ(destroyed_units_.size(), k.units_destroyed) << k.what;
    EXPECT_EQ(CallsTo(addr::kSndBVoiceStart) + starts_before, k.starts) << k.what;
    EXPECT_EQ(CallsTo(addr::kSndBVoiceRelease), k.releases) << k.what;
    EXPECT_EQ(CallsTo(addr::kSndBVoiceStop), k.stops) << k.what;
  }
}

TEST_F(PlayerTest, SubmitFollowsTheRingAndWaitsForFreeEntries) {
  Update(player_, player_control::kCmdStart);
  // A size-0 slot is skipped; the position moves on only when the next slot has an address.
  Submit(player_, 0, Buffer(9), 0);
  Update(player_);
  // The slot after it has no address yet, so the position stays at 0 although the empty buffer was
  // dropped.
  EXPECT_EQ(Word(player_ + player2::kSubmitPosition), 0u);
  EXPECT_EQ(Available(1), 0u);
  // Each size differs, so the sum of 406 shows that every buffer arrived once.
  for (uint32_t i = 0; i < 4; ++i) Submit(player_, i, Buffer(i), 100 + i);
  Update(player_);
  // Four separate regions take four of the six entries; the position stays on the last slot.
  EXPECT_EQ(Available(1), 100u + 101 + 102 + 103);
  EXPECT_EQ(Word(player_ + player2::kSubmitPosition), 3u);
  // Read as signed because the word runs below zero: from 1 to -2 is three down, matching the
  // three slots the position moved on.
  EXPECT_EQ(int32_t(Word(Control(player_) + player_control::kSubmitCount)), -2);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(Word(Control(player_) + player_control::kSubmitSize + 4 * i), 0u);
  EXPECT_EQ(CallR(ba::kSndBListCountLocked, {Word(player_ + player2::kInput)}), 2u);
  // A fifth buffer finds only two free entries: it waits in its slot until used regions come back.
  Submit(player_, 0, Buffer(4), 50);
  Update(player_);
  EXPECT_EQ(Word(Control(player_) + player_control::kSubmitSize), 50u);
  EXPECT_EQ(Available(1), 406u);
  // The position has wrapped from slot 3 to slot 0, which now has an address, even though its
  // buffer is still waiting there.
  EXPECT_EQ(Word(player_ + player2::kSubmitPosition), 0u);
  // Asking for 1000 yields 100, because one call reaches no further than the end of the first
  // region.
  EXPECT_EQ(Consume(player_, 1000), 100u);
  // Submitting comes before collecting: the entry the used region frees serves the next update.
  Update(player_);
  EXPECT_EQ(Word(Control(player_) + player_control::kSubmitSize), 50u);
  Update(player_);
  EXPECT_EQ(Word(Control(player_) + player_control::kSubmitSize), 0u);
  // 406 less the 100 used leaves 306, and the waiting 50 bytes have now joined them.
  EXPECT_EQ(Available(1), 306u + 50u);
}

TEST_F(PlayerTest, UsedRegionsWithoutASlotGoBackAndAreCollectedLater) {
  Update(player_, player_control::kCmdStart);
  for (uint32_t i = 0; i < 4; ++i) Submit(player_, i, Buffer(i), 100);
  Update(player_);
  // Three used buffers fill slots 1-3; the count reaches 4.
  for (uint32_t i = 0; i < 3; ++i) {
    Consume(player_, 100);
    Update(player_);
    // The first used buffer lands in slot 1, since the count starts at 1; the slots follow in the
    // order of use.
    EXPECT_EQ(Completed(player_, i + 1), std::make_pair(Buffer(i), 100u));
  }
  EXPECT_EQ(Word(Control(player_) + player_control::kCompletedCount), 4u);
  // The fourth has no slot: it goes back to the used side, not to the voice's readable side.
  Consume(player_, 100);
  Update(player_);
  EXPECT_EQ(Available(1), 0u);
  // Slot 0 is empty and still receives nothing: the count of 4 holds the region back, not the
  // slot.
  EXPECT_EQ(Completed(player_, 0), std::make_pair(0u, 0u));
  Update(player_);
  EXPECT_EQ(Completed(player_, 0), std::make_pair(0u, 0u));
  // The user takes slots 2 and 3: the region lands in slot 0.
  for (uint32_t slot : {2u, 3u}) {
    rex::Store32(base(), Control(player_) + player_control::kCompletedAddress + 4 * slot, 0);
    rex::Store32(base(), Control(player_) + player_control::kCompletedSize + 4 * slot, 0);
  }
  // Emptying the slots is not enough, the user lowers the count as well: 4 less the two taken is
  // 2. The collected region then brings it to 3.
  rex::Store32(base(), Control(player_) + player_control::kCompletedCount, 2);
  Update(player_);
  EXPECT_EQ(Completed(player_, 0), std::make_pair(Buffer(3), 100u));
  EXPECT_EQ(Word(Control(player_) + player_control::kCompletedCount), 3u);
  // The next slot (1) still taken: the region waits again, then follows once slot 1 is free.
  Submit(player_, 0, Buffer(5), 80);
  Update(player_);
  Consume(player_, 80);
  Update(player_);
  EXPECT_EQ(Available(1), 0u);
  // Here the count of 3 would leave room, but slot 1 still holds its old buffer. A region needs
  // both a count below 4 and an empty slot.
  EXPECT_EQ(Completed(player_, 1), std::make_pair(Buffer(0), 100u));
  rex::Store32(base(), Control(player_) + player_control::kCompletedAddress + 4, 0);
  rex::Store32(base(), Control(player_) + player_control::kCompletedSize + 4, 0);
  Update(player_);
  EXPECT_EQ(Completed(player_, 1), std::make_pair(Buffer(5), 80u));
}

TEST_F(PlayerTest, EndOfDataIsToldOnEveryUpdateWhileNothingIsPending) {
  Update(player_, player_control::kCmdStart);
  rex::Store32(base(), Control(player_) + player_control::kEndOfData, 1);
  rex::Store8(base(), Params(player_) + player_params::kSegmentCount, 3);
  Submit(player_, 0, Buffer(0), 10);
  rex::Store32(base(), Control(player_) + player_control::kSubmitSize + 4, 5);  // a size without an address still counts as pending
  Update(player_);
  // The size left in slot 1 counts as data still to come, so the voice is not told of the end yet.
  EXPECT_EQ(CallsTo(addr::kSndBVoiceUnitSetInputEnded), 0u);
  rex::Store32(base(), Control(player_) + player_control::kSubmitSize + 4, 0);
  Update(player_);
  Update(player_);
  EXPECT_EQ(CallsTo(addr::kSndBVoiceUnitSetInputEnded), 2u);
  // This 3 is the number of updates since the segment byte was written, not the byte's value; the
  // update that started the player came before it.
  EXPECT_EQ(CallsTo(addr::kSndBVoiceSetSegmentCount), 3u);
}

TEST_F(PlayerTest, ParametersReachTheVoiceWithExtraLevelsOnTheLayoutsChannel) {
  const uint32_t params = Params(player_);
  // Every cell gets its own value, so that a swapped channel and output would show.
  for (uint32_t i = 0; i < 64; ++i) rex::StoreF32(base(), params + player_params::kSendMatrix + 4 * i, 0.01f * float(i));
  for (uint32_t o = 0; o < 8; ++o) rex::StoreF32(base(), params + player_params::kExtraLevels + 4 * o, 0.5f + float(o));
  rex::StoreF32(base(), params + player_params::kPitch, 1.5f);
  rex::StoreF32(base(), params + player_params::kVolume, 0.25f);
  rex::StoreF32(base(), params + player_params::kExtraSend1, 0.75f);
  rex::Store32(base(), params + player_params::kLayout, 1);
  // A layout row of our own: output 0 fed by channel 1, output 1 by channel 0, output 2 by channel 1.
  auto& row = FakeAt(addr::kSndBOutputLayoutRow).Does([](PPCContext& c, uint8_t* b) {
    // 0xFF marks an output that no channel feeds; it gets no extra level.
    const uint8_t bytes[8] = {1, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    for (uint32_t o = 0; o < 8; ++o) rex::Store8(b, uint32_t(c.r4) + o, bytes[o]);
  });
  // Without a voice unit nothing happens, not even to the pause byte.
  Command(player_, player_control::kCmdPause);
  Call(addr::kSndBPlayerApplyParams, {player_});
  EXPECT_EQ(Pause(player_), 0u);
  EXPECT_EQ(sends_->count(), 0u);
  // Withdraws the pause command, so that the start below runs without it.
  Command(player_, 0);
  Update(player_, player_control::kCmdStart);
  ASSERT_EQ(row.count(), 1u);
  EXPECT_EQ(uint32_t(row.calls()[0].r3), 2u);
  EXPECT_EQ(uint32_t(row.calls()[0].r5), 1u);
  // All 8 x 8 cells are sent although the player has two channels.
  ASSERT_EQ(sends_->count(), 64u);
  const uint8_t feeds[8] = {1, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  for (uint32_t k = 0; k < 8; ++k) {
    for (uint32_t o = 0; o < 8; ++o) {
      const auto& call = sends_->calls()[8 * k + o];
      EXPECT_EQ(uint32_t(call.r4), k);
      EXPECT_EQ(uint32_t(call.r5), o);
      float want = 0.01f * float(8 * k + o);
      // For channel 1 and output 0 this gives 0.08 + 0.5 = 0.58; channel 0 and output 0 stays at
      // 0. The sum is formed in single precision from the same stored floats, which is what allows
      // an exact comparison.
      if (feeds[o] == k) want = want + (0.5f + float(o));
      EXPECT_EQ(float(call.f1), want) << k << "," << o;
    }
  }
  // Order: pitch, start delay, envelope, sends, filter, volume, the two extra sends.
  std::vector<VoiceCall> order;
  for (const auto& v : voice_calls_) {
    if (v.routine != addr::kSndBVoiceStart && v.routine != addr::kSndBVoiceSetPaused) order.push_back(v);
  }
  // The matrix sends are recorded in sends_ and not in voice_calls_, so they are missing from this
  // list.
  const uint32_t want[] = {addr::kSndBVoiceSetPitch, addr::kSndBVoiceSetStartDelay, addr::kSndBVoiceSetEnvelope,
                           addr::kSndBVoiceSetFilter, addr::kSndBVoiceSetVolume, addr::kSndBVoiceSetExtraSend,
                           addr::kSndBVoiceSetExtraSend};
  ASSERT_EQ(order.size(), std::size(want));
  for (size_t i = 0; i < order.size(); ++i) EXPECT_EQ(order[i].routine, want[i]) << i;
  EXPECT_EQ(order[0].f1, 1.5);
  EXPECT_EQ(order[4].f1, 0.25);
  EXPECT_EQ(order[6].r4, 1u);
  EXPECT_EQ(order[6].f1, 0.75);
  // A channel count outside the layout table gets the plain matrix and no row look-up.
  rex::Store8(base(), params + player_params::kChannels, 0);
  Update(player_, player_control::kCmdParams);
  EXPECT_EQ(row.count(), 1u);
  ASSERT_EQ(sends_->count(), 128u);
  // Call 65 is channel 0, output 1 of the second round. With the layout row it would be 0.01 +
  // 1.5; without it the plain 0.01 remains.
  EXPECT_EQ(float(sends_->calls()[64 + 1].f1), 0.01f);
}

TEST_F(PlayerTest, AFailedStartHoldsNothingAndShowsStopped) {
  struct Case {
    const char* what;
    std::function<void(uint32_t)> arrange;
  };
  // The cases fail at successively different points of a start. A heap size of 20 is too little
  // for the heap itself, while 64 lets heap 1 come into being but leaves no room for the input
  // stream inside it.
  const Case cases[] = {
      {"channel count 0", [&](uint32_t p) { rex::Store8(base(), Params(p) + player_params::kChannels, 0); }},
      {"channel count 9", [&](uint32_t p) { rex::Store8(base(), Params(p) + player_params::kChannels, 9); }},
      {"heap 1 too small", [&](uint32_t) { FakeAt(addr::kSndBPlayerUnitHeapSize).Returns(20); }},
      {"heap 2 too small", [&](uint32_t) { FakeAt(addr::kSndBPlayerDataHeapSize).Returns(20); }},
      {"no room for the input stream", [&](uint32_t) { FakeAt(addr::kSndBPlayerUnitHeapSize).Returns(64); }},
      {"an unknown group key", [&](uint32_t p) { rex::Store32(base(), Params(p) + player_params::kGroupKey, 99); }},
      {"no voice unit", [&](uint32_t) { fail_unit_ = true; }},
  };
  for (const Case& k : cases) {
    const uint32_t p = NewPlayer(NewRecord());
    player_ = p;
    // Sizes faked by an earlier case stay in force, so the good values are put back before each
    // arrangement; otherwise a later case would fail for the wrong reason.
    FakeAt(addr::kSndBPlayerUnitHeapSize).Returns(kHeapBytes);
    FakeAt(addr::kSndBPlayerDataHeapSize).Returns(kHeapBytes);
    fail_unit_ = false;
    k.arrange(p);
    ClearNotices();
    Update(p, player_control::kCmdStart);
    EXPECT_EQ(State(p), player_control::kStopped) << k.what;
    ExpectNothingHeld(k.what);
    EXPECT_EQ(Word(Control(p) + player_control::kSubmitCount), 1u) << k.what;
  }
  // The refused channel counts were reported.
  player_ = NewPlayer(NewRecord(9));
  ClearNotices();
  Update(player_, player_control::kCmdStart);
  ASSERT_EQ(NoticeMessages(), std::vector<uint32_t>{addr::kMsgPlayerChannels});
  // The notice carries the refused channel count as its first word.
  EXPECT_EQ(notices()[0].words.at(0), 9u);
}

TEST_F(PlayerTest, ReleaseEmptiesHeapOneAndDropsHeapTwo) {
  auto& release_all = FakeAt(ba::kSndBHeapReleaseAll);
  Update(player_, player_control::kCmdStart);
  // Read before the free command, because the player clears the field when it lets the heap go.
  const uint32_t heap1 = Word(player_ + player2::kHeap1);
  Update(player_, player_control::kCmdFree);
  // Exactly one call, and for heap 1: heap 2 is dropped without being emptied.
  ASSERT_EQ(release_all.count(), 1u);
  EXPECT_EQ(uint32_t(release_all.calls()[0].r3), heap1);
  EXPECT_EQ(State(player_), player_control::kReset);
  ExpectNothingHeld("freed");
  // A player never started: only positions, counts, state and pause byte change.
  const uint32_t p = NewPlayer(NewRecord());
  // Plants another state, so that the reset seen below must have been written by the release
  // itself.
  rex::Store32(base(), Control(p) + player_control::kState, 3);
  Call(addr::kSndBPlayerReleaseResources, {p});
  EXPECT_EQ(State(p), player_control::kReset);
  // Still the one call from the first player: without a heap there is nothing to empty.
  EXPECT_EQ(release_all.count(), 1u);
}

}  // namespace
}  // namespace game::sound_b_engine
