// The sound instance: creation, delays, the step's events and state machine, undo and release.
#include <cmath>
#include <limits>

#include "instances_fixture.h"

namespace game::sound_b_processing {
namespace {

// Checks one sound instance at a time by calling its operations directly, without the set that
// would otherwise drive them. A test builds a parameter record, creates an instance from it, moves
// the clock, scripts the player's state and steps the instance. It then compares the state, the
// unit's recorded moves and a log of one letter per faked call. Log and moves are emptied when
// read, so an expectation covers what happened since the last read. The clock comes from the same
// allocator as the instances and has to be released before leaks are counted.
class InstanceTest : public InstancesTest {
 protected:
  // The three serials differ from one another, so a mix-up between them would show in the client's
  // log entry.
  void SetUp() override {
    InstancesTest::SetUp();
    unit_ = NewUnit(11, 22, 33);
    client_ = NewClient(0x77);
  }
  // Builds a record with a client, group 9 and priority parts 10 and 5, which reach the player as
  // 15. The word at kClearedInCopy is filled with 0x99 so that a test can see it turn to 0 in the
  // copy.
  uint32_t Params(float delay, int8_t step = 0, float step_delay = 0.0f) {
    const uint32_t p = NewParams(unit_, "boom", delay);
    Set(p + instance_params::kClient, client_);
    Set(p + instance_params::kGroup, 9);
    Set(p + instance_params::kPriorityA, 10);
    Set(p + instance_params::kPriorityB, 5);
    rex::Store8(base(), p + instance_fields::kStep, uint8_t(step));
    rex::StoreF32(base(), p + instance_fields::kStepDelay, step_delay);
    Set(p + instance_fields::kClearedInCopy, 0x99);
    return p;
  }
  // The list links events through a field inside them, so the link's offset is subtracted to get
  // the event itself. An empty list gives 0 rather than a wrapped address.
  uint32_t FirstEvent(uint32_t e) const {
    const uint32_t link = Word(e + instance::kEvents + list::kFirst);
    return link ? link - timed_event::kLink : 0;
  }
  // The fixture's unit fake raises and lowers these counters as moves arrive. A move missing its
  // counterpart leaves a count above 0 or wraps it below, and either fails here.
  void ExpectCountersZero() {
    for (uint32_t off : {audio_b_modules::unit_layout::kKind1Count, audio_b_modules::unit_layout::kKinds2To4Count, audio_b_modules::unit_layout::kKind8Count, audio_b_modules::unit_layout::kKind6Count}) {
      EXPECT_EQ(Word(unit_ + off), 0u) << off;
    }
  }
  // Ends a test: undo lets go of what the instance holds, delete frees its memory, and the clock
  // goes last before the leak check. No SetTime may follow, since the clock is gone.
  void Finish(uint32_t e) {
    Call(addr::kSndBInstanceUndoInit, {e});
    Call(addr::kSndBInstanceDelete, {e, 1});
    ReleaseClock();
    ExpectNoLeaks();
    ExpectCountersZero();
  }
  uint32_t unit_ = 0, client_ = 0;
};

TEST_F(InstanceTest, CreationWithoutDelayMakesTheConfiguredPlayer) {
  // The step of -3 goes through a single byte of the record; the instance must hold it
  // sign-extended to 32 bits, not as 253.
  const uint32_t p = Params(0.0f, -3, 0.25f);
  const uint32_t e = Create(p, 11, 22, 5, 33);
  ASSERT_NE(e, 0u);
  // Order matters here: player made (p), configured (C), given priority 10 + 5 (r15), client told
  // (s), instance attached (a). Key C, which is 5, is not among the values the client gets.
  EXPECT_EQ(Take(), "pCr15s11,22,33a");
  EXPECT_EQ(Word(e + instance::kClass), addr::kSndBInstanceClass);
  EXPECT_EQ(Word(e + instance::kManager), manager_);
  EXPECT_EQ(Word(e + instance::kTag), 0x1234u);
  EXPECT_EQ(Word(e + instance::kClient), client_);
  EXPECT_EQ(Word(e + instance::kPlayer), players_.at(0));
  EXPECT_EQ(State(e), instance::kIdle);  // the set's start begins it
  EXPECT_EQ(Word(e + instance::kKeyA), 11u);
  EXPECT_EQ(Word(e + instance::kKeyC), 5u);
  EXPECT_EQ(Word(e + instance::kKeyD), 33u);
  EXPECT_EQ(Word(e + instance::kGroup), 9u);
  EXPECT_EQ(int32_t(Word(e + instance::kPriorityStep)), -3);
  EXPECT_EQ(rex::LoadString(base(), e + instance::kName, 128), "boom");
  EXPECT_EQ(Word(e + instance::kUnit), unit_);
  EXPECT_EQ(Word(e + instance::kParamsCopy), 0u);
  EXPECT_EQ(rex::LoadF32(base(), e + instance::kGainA), 1.0f);
  EXPECT_EQ(rex::LoadF32(base(), e + instance::kGainB), 1.0f);
  // The priority step: a kind-1 event of 0.25 x 1000 clock units.
  EXPECT_EQ(Word(e + instance::kEvents + list::kCount), 1u);
  const uint32_t ev = FirstEvent(e);
  EXPECT_EQ(Word(ev + timed_event::kKind), timed_event::kPriorityStep);
  EXPECT_EQ(int32_t(Word(ev + timed_event::kRemaining)), 250);
  EXPECT_TRUE(moves_.empty());
  Finish(e);
  // One player was made and the same one destroyed, exactly once.
  EXPECT_EQ(destroyed_, players_);
}

// The test for a delay is a comparison with zero. Negative zero equals zero and starts at once,
// while NaN equals nothing and so waits, as does a negative delay.
TEST_F(InstanceTest, OnlyADelayOfExactlyZeroStartsAtOnce) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    float delay;
    bool waits;
    // The expected count is the delay times 1000, held to the 32-bit range: 0.5 gives 500, 1e30
    // stops at the largest value and NaN becomes the smallest.
    int32_t units;
  } cases[] = {{0.0f, false, 0}, {-0.0f, false, 0}, {nan, true, INT32_MIN}, {-1.0f, true, -1000},
               {0.5f, true, 500},  {1e30f, true, INT32_MAX}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.delay);
    const uint32_t p = Params(c.delay);
    const uint32_t e = Create(p);
    ASSERT_NE(e, 0u);
    if (!c.waits) {
      EXPECT_EQ(State(e), instance::kIdle);
      EXPECT_EQ(Word(e + instance::kEvents + list::kCount), 0u);
      EXPECT_TRUE(TakeMoves().empty());
      Call(addr::kSndBInstanceUndoInit, {e});
      Call(addr::kSndBInstanceDelete, {e, 1});
      continue;
    }
    EXPECT_EQ(State(e), instance::kWaiting);
    EXPECT_EQ(Word(e + instance::kPlayer), 0u);
    // A waiting instance is counted at its unit from creation on, so the move from 0 to 6 comes
    // before any player exists.
    EXPECT_EQ(TakeMoves(), (std::vector<Move>{{unit_, 0, 6}}));
    const uint32_t copy = Word(e + instance::kParamsCopy);
    ASSERT_NE(copy, 0u);
    // The copy isn't a plain duplicate of the record: this word was 0x99 in the source and is 0
    // here, while the unit is carried over.
    EXPECT_EQ(Word(copy + instance_fields::kClearedInCopy), 0u);
    EXPECT_EQ(Word(copy + instance_fields::kUnit), unit_);
    const uint32_t ev = FirstEvent(e);
    EXPECT_EQ(Word(ev + timed_event::kKind), timed_event::kDelayedStart);
    EXPECT_EQ(int32_t(Word(ev + timed_event::kRemaining)), c.units);
    // The release frees copy, event and instance, tells the client and the unit.
    Take();
    Call(addr::kSndBInstanceRelease, {e});
    // The client is told to forget with key B, the 2 that Create passes by default.
    EXPECT_EQ(Take(), "f2");
    EXPECT_EQ(TakeMoves(), (std::vector<Move>{{unit_, 6, 0}}));
  }
  ReleaseClock();
  ExpectNoLeaks();
  ExpectCountersZero();
}

TEST_F(InstanceTest, DelayedStartAndPlayerStatesFrameByFrame) {
  // With 2 units, the step at 100 takes the starting time, 101 leaves 1, 102 leaves 0 and 103 goes
  // below 0, which makes the event due.
  const uint32_t e = Create(Params(0.002f));  // 2 clock units
  ASSERT_NE(e, 0u);
  Take();
  TakeMoves();
  // The variable shares its name with the namespace. That works because a name in front of :: is
  // looked up among namespaces and types, not variables.
  uint32_t player = 0;
  struct Frame {
    const char* name;
    uint64_t time;
    int32_t player_state;  // -1: no player yet, or leave it
    const char* action;    // "begin", "halt", "stop" before the step
    uint32_t state;
    std::vector<Move> moves;
    const char* log;
  };
  const Frame frames[] = {
      {"first advance records the time", 100, -1, "", 6, {}, ""},
      {"one unit left", 101, -1, "", 6, {}, ""},
      {"a count of 0 is not due", 102, -1, "", 6, {}, ""},
      {"due: player made, still counted as waiting", 103, -1, "", 7, {}, "pCr15"},
      {"ready is not stepped", 104, 2, "", 7, {}, ""},
      {"begun by the set", 105, 1, "begin", 1, {{unit_, 7, 1}}, "B"},
      {"player 1 changes nothing", 106, 1, "", 1, {}, ""},
      {"player sounds", 107, 2, "", 2, {{unit_, 1, 2}}, ""},
      {"halted", 108, 2, "halt", 3, {{unit_, 2, 3}}, "LHU"},
      {"a halted instance whose player sounds stays halted", 109, 2, "", 3, {}, ""},
      {"player ends: finished", 110, 3, "", 5, {{unit_, 3, 5}}, ""},
      {"again: no move", 111, 3, "", 5, {}, ""},
      {"player idle", 112, 0, "", 0, {{unit_, 5, 0}}, ""},
      {"idle again: no move", 113, 0, "", 0, {}, ""},
  };
  for (const Frame& f : frames) {
    SCOPED_TRACE(f.name);
    SetTime(f.time);
    // The player appears during the step at 103, so the frame at 104 is the first that can pick it
    // up and script its state.
    if (player == 0) player = Word(e + instance::kPlayer);
    // The state is written before the action, so the action sees it, and again afterwards, because
    // the faked start overwrites it with kStarted and the step must see the row's value.
    if (f.player_state >= 0) Set(player + player::kState, uint32_t(f.player_state));
    if (std::string(f.action) == "begin") Call(addr::kSndBInstanceBegin, {e});
    if (std::string(f.action) == "halt") Call(addr::kSndBInstanceHalt, {e});
    if (f.player_state >= 0) Set(player + player::kState, uint32_t(f.player_state));
    Call(addr::kSndBInstanceStep, {e});
    EXPECT_EQ(State(e), f.state);
    EXPECT_EQ(TakeMoves(), f.moves);
    EXPECT_EQ(Take(), f.log);
  }
  EXPECT_EQ(Word(e + instance::kParamsCopy), 0u);
  EXPECT_EQ(Word(e + instance::kEvents + list::kCount), 0u);
  Finish(e);
}

// The states are written straight into the instance, so the unit receives moves that no earlier
// move balances: the rows 1 / 0 and 1 / 2 alone take the begun counter to -2. For that reason the
// test ends without Finish, whose counter check would fail.
TEST_F(InstanceTest, PlayerStateMapping) {
  // Player state 0 leads to 0, 2 to 2, 3 to 5 and 4 to 8; 1, 5 and 9 change nothing. States 3 and
  // 4 resist a sounding player, so 3 / 2 stays 3. A move is reported when the state really
  // changes.
  const struct {
    uint32_t old_state, player_state, state;
    bool moved;
  } rows[] = {
      {1, 0, 0, true}, {0, 0, 0, false}, {1, 1, 1, false}, {1, 2, 2, true}, {3, 2, 3, false}, {4, 2, 4, false},
      {3, 3, 5, true}, {4, 3, 5, true},  {5, 3, 5, false}, {2, 4, 8, true}, {8, 4, 8, false}, {2, 5, 2, false},
      {2, 9, 2, false},
  };
  const uint32_t e = Create(Params(0.0f));
  const uint32_t player = Word(e + instance::kPlayer);
  for (const auto& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.old_state << " / " << r.player_state);
    Set(e + instance::kState, r.old_state);
    Set(player + player::kState, r.player_state);
    TakeMoves();
    Call(addr::kSndBInstanceStep, {e});
    EXPECT_EQ(State(e), r.state);
    const std::vector<Move> want = r.moved ? std::vector<Move>{{unit_, r.old_state, r.state}} : std::vector<Move>{};
    EXPECT_EQ(TakeMoves(), want);
  }
  // A memory player (word +60 is 0) is updated by the step itself.
  Set(player + player::kKind, 0);
  Take();
  Call(addr::kSndBInstanceStep, {e});
  EXPECT_EQ(Take(), "u");
  // Idle has no counter at the unit, so the instance is put there before it is undone.
  Set(e + instance::kState, 0);
  Call(addr::kSndBInstanceUndoInit, {e});
  Call(addr::kSndBInstanceDelete, {e, 1});
}

TEST_F(InstanceTest, DelayedStartWithoutPlayerGoesIdle) {
  const uint32_t e = Create(Params(0.001f));
  TakeMoves();
  // The flag is read when a player is asked for, which for a delayed instance is the step that
  // finds the start due, not the creation.
  fail_player_ = true;
  // One unit of delay: 10 takes the time, 11 leaves 0, 12 falls below 0 and tries the start.
  for (uint64_t t : {10, 11, 12}) {
    SetTime(t);
    Call(addr::kSndBInstanceStep, {e});
  }
  EXPECT_EQ(State(e), instance::kIdle);
  // A failed start still has to balance the move to waiting made at creation, or the unit would
  // count a waiting sound forever.
  EXPECT_EQ(TakeMoves(), (std::vector<Move>{{unit_, 6, 0}}));
  EXPECT_EQ(NoticeMessages(), (std::vector<uint32_t>{addr::kMsgInstanceNoPlayer}));
  EXPECT_EQ(Word(e + instance::kParamsCopy), 0u);
  Finish(e);
}

// A priority step that falls due before the delayed start waits for the player instead of asking
// a player that does not exist.
TEST_F(InstanceTest, PriorityStepDueBeforeTheStartWaitsForThePlayer) {
  // The start is due after 4 units and the step of +7 after 1. The step therefore falls due at 12,
  // three frames before a player exists.
  const uint32_t e = Create(Params(0.004f, 7, 0.001f));
  ASSERT_NE(e, 0u);
  Take();
  const uint64_t times[] = {10, 11, 12, 13, 14, 15};
  for (uint64_t t : times) {
    SetTime(t);
    Call(addr::kSndBInstanceStep, {e});
  }
  // At 15 the start fell due (4 units after 10 plus one): the player exists, the step still pending.
  EXPECT_EQ(State(e), instance::kReady);
  EXPECT_EQ(Take(), "pCr15");
  EXPECT_EQ(Word(e + instance::kEvents + list::kCount), 1u);
  SetTime(16);
  Call(addr::kSndBInstanceStep, {e});
  // The pending step now reads the player's priority and writes it back raised: 15 + 7 = 22. Its
  // event is freed afterwards.
  EXPECT_EQ(Take(), "r22");
  EXPECT_EQ(Word(e + instance::kEvents + list::kCount), 0u);
  Set(e + instance::kState, 6);  // as it still counts
  Finish(e);
}

TEST_F(InstanceTest, UndoByState) {
  // Waiting: copy and event freed, counted back to 0.
  uint32_t e = Create(Params(1.0f));
  TakeMoves();
  Take();
  Call(addr::kSndBInstanceUndoInit, {e});
  EXPECT_EQ(Take(), "f2");
  EXPECT_EQ(TakeMoves(), (std::vector<Move>{{unit_, 6, 0}}));
  EXPECT_EQ(Word(e + instance::kParamsCopy), 0u);
  EXPECT_EQ(Word(e + instance::kEvents + list::kCount), 0u);
  EXPECT_EQ(Word(e + instance::kClient), 0u);
  Call(addr::kSndBReleaseHeld24, {e});  // no client any more: nothing
  EXPECT_EQ(Take(), "");
  Call(addr::kSndBInstanceDelete, {e, 1});
  // Finished: kept at 5, no move; the player is released through slot 7.
  e = Create(Params(0.0f));
  // State 5 is written directly to reach the finished case without running a player through its
  // states.
  Set(e + instance::kState, instance::kFinished);
  Take();
  Call(addr::kSndBReleaseHeld24, {e});  // key B passed as any
  // Forget receives key B as 0xFFFFFFFF, which the fixture prints as a signed -1.
  EXPECT_EQ(Take(), "f-1");
  Call(addr::kSndBInstanceUndoInit, {e});
  // The client was let go just before, so undo logs the player's destruction and no second forget.
  EXPECT_EQ(Take(), "D");
  EXPECT_EQ(State(e), instance::kFinished);
  EXPECT_TRUE(TakeMoves().empty());
  Call(addr::kSndBInstanceDelete, {e, 1});
  ReleaseClock();
  ExpectNoLeaks();
}

TEST_F(InstanceTest, FailedCreationLeavesNothing) {
  // Allocations: instance, step event, start event, copy.
  for (uint32_t n = 1; n <= 4; ++n) {
    SCOPED_TRACE(n);
    // A failure at n must undo the n - 1 allocations before it. At 4 the instance and both events
    // already exist when the copy fails.
    FailNthAllocation(n);
    EXPECT_EQ(Create(Params(1.0f, 2, 1.0f)), 0u);
    ExpectCountersZero();
  }
  // Without a delay a missing player fails the creation itself, unlike the delayed case, which
  // exists by then and goes idle.
  fail_player_ = true;
  EXPECT_EQ(Create(Params(0.0f)), 0u);
  Call(addr::kSndBInstanceCreate, {0, 0, Params(0.0f), 1, 2, 3, 4});  // no manager
  EXPECT_EQ(Result(), 0u);
  ReleaseClock();
  ExpectNoLeaks();
  ExpectCountersZero();
}

TEST_F(InstanceTest, GainFactorReachesTheVoice) {
  const uint32_t e = Create(Params(0.0f));
  rex::StoreF32(base(), e + instance::kGainA, 0.5f);
  // The voice gets the product of both gains, 0.5 x 0.8 = 0.4, whenever there is a voice. The
  // player is marked changed in states 1 and 4 but not in 5 or 0. Without a voice the factor is
  // still stored.
  const struct {
    uint32_t state, has_voice;
    std::vector<float> param08;
    const char* log;
  } cases[] = {{1, 1, {0.4f}, "m"}, {4, 1, {0.4f}, "m"}, {5, 1, {0.4f}, ""}, {0, 1, {0.4f}, ""}, {2, 0, {}, ""}};
  for (const auto& c : cases) {
    Set(e + instance::kState, c.state);
    has_voice_ = c.has_voice;
    param08_.clear();
    Take();
    ctx.f1 = 0.8;
    Call(addr::kSndBInstanceSetGainFactor, {e});
    EXPECT_EQ(rex::LoadF32(base(), e + instance::kGainB), 0.8f);
    EXPECT_EQ(param08_, c.param08);
    EXPECT_EQ(Take(), c.log);
  }
  // Halving a float is exact, so the product can be compared for equality above.
  EXPECT_EQ(0.8f * 0.5f, 0.4f);
  Set(e + instance::kState, 0);
  Call(addr::kSndBInstanceUndoInit, {e});
  Call(addr::kSndBInstanceDelete, {e, 1});
}

TEST_F(InstanceTest, HeldFlagsAndKeys) {
  const uint32_t e = Create(Params(1.0f));
  const uint32_t copy = Word(e + instance::kParamsCopy);
  // The value 0x101 must end up as 1 in the copy's single byte.
  Call(addr::kSndBInstanceSetPendingHeldFlag, {e, 0x101});
  EXPECT_EQ(rex::Load8(base(), copy + instance_fields::kHeld), 1);
  // Without the copy a pending write goes to the player (the start made it), never through address 0.
  const uint32_t e2 = Create(Params(0.0f));
  Take();
  Call(addr::kSndBInstanceSetPendingHeldFlag, {e2, 1});
  EXPECT_EQ(Take(), "Lh1U");
  // The instance has keys 1, 2 and 3. A queried key of 0xFFFFFFFF matches anything in its place,
  // and the three places are judged together, so one wrong key refuses the match.
  const struct {
    uint32_t a, b, c;
    bool match;
  } keys[] = {{1, 2, 3, true}, {0xFFFFFFFF, 2, 3, true}, {1, 0xFFFFFFFF, 0xFFFFFFFF, true},
              {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, true}, {2, 2, 3, false}, {1, 2, 4, false}, {1, 3, 3, false}};
  for (const auto& k : keys) {
    Call(addr::kSndBInstanceMatchKeys, {e, k.a, k.b, k.c});
    EXPECT_EQ(Result(), uint64_t(k.match)) << k.a << " " << k.b << " " << k.c;
  }
  // Key D, 4 here, is matched by a call of its own with the same wildcard.
  for (const auto& [d, match] : std::vector<std::pair<uint32_t, bool>>{{4, true}, {0xFFFFFFFF, true}, {5, false}}) {
    Call(addr::kSndBInstanceMatchKeyD, {e, d});
    EXPECT_EQ(Result(), uint64_t(match));
  }
  // A playback's unit id and second key, which the sound objects' bindings match: keys A and B.
  Call(addr::kSndBPlaybackUnitId, {e});
  EXPECT_EQ(Result(), 1u);
  Call(addr::kSndBPlaybackSecondKey, {e});
  EXPECT_EQ(Result(), 2u);
  Call(addr::kSndBInstanceName, {e});
  EXPECT_EQ(Result(), e + instance::kName);
  Call(addr::kSndBInstanceClientValue, {e, 5, 6});
  // The fake answers 0 for a client without a laid value; after 42 is laid the same call returns
  // it, which shows that the client's answer is passed through.
  EXPECT_EQ(Result(), 0u);
  client_values_[client_] = 42;
  Call(addr::kSndBInstanceClientValue, {e, 5, 6});
  EXPECT_EQ(Result(), 42u);
}

}  // namespace
}  // namespace game::sound_b_processing
