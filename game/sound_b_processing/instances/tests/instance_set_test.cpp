// The instance set: start, update, destruction, admission and take-over.
#include <algorithm>
#include <bit>
#include <cstdio>
#include <limits>
#include <sstream>
#include <functional>
#include <optional>
#include <string>

#include "instances_fixture.h"
#include "rex/testing/oracle.h"

namespace game::sound_b_processing {
namespace {

// Runs the set's routines on a zeroed set record, with the time moved by hand and voices ended by
// writing the player's state word. A test starts sounds from parameter blocks, drives them through
// the set's update or control calls, and reads back the two lists, the instance states and the
// trace string, which Take() empties. ControlTest adds five members with mixed keys and sums up
// their fate in one letter each. DestroyAndCheck and Finish destroy the set, release the clock and
// only then look for leaks and for unit counters that are not back at zero.
class InstanceSetTest : public InstancesTest {
 protected:
  void SetUp() override {
    InstancesTest::SetUp();
    Call(audio_b_base::addr::kSndBNewMode1, {instance_set_record::kSize, allocator(), addr::kSndBInstanceSetTag, 4});
    set_ = uint32_t(Result());
    // All zero means two empty lists, mode 0 and no callback.
    for (uint32_t off = 0; off < instance_set_record::kSize; off += 4) Set(set_ + off, 0);
    Set(set_ + instance_set_record::kOwner, manager_);
    unit_ = NewUnit(11, 22, 33);
    // A value other than 1, so that it can be recognised later as the kGainB of a started
    // instance.
    rex::StoreF32(base(), unit_ + audio_b_modules::unit_layout::kLevel, 0.75f);
    client_ = NewClient(0x77);
    FakeAt(sound_b_engine::addr::kSndBInvokeCallback).Does([this](PPCContext& c, uint8_t*) {
      EXPECT_EQ(uint32_t(c.r3), callback_);
      const uint32_t r = uint32_t(c.r4);
      // The three words are copied during the call, so the tests do not depend on how long the
      // record lives.
      decisions_.push_back({Word(r), Word(r + 4), Word(r + 8)});
    });
  }
  uint32_t Params(const char* name, int32_t priority, float delay = 0.0f) {
    const uint32_t p = NewParams(unit_, name, delay);
    Set(p + instance_params::kClient, client_);
    // The priority is split over two words that the code adds: 5 is laid as 4 and 1. A routine
    // that read only one of them would rank the sounds wrongly.
    Set(p + instance_params::kPriorityA, uint32_t(priority - 1));
    Set(p + instance_params::kPriorityB, 1);
    return p;
  }
  // Starts a sound; answers the newest instance of the list it went to (or 0).
  uint32_t Start(uint32_t params, uint32_t key_c = 3) {
    Call(addr::kSndBInstanceSetStart, {set_, params, key_c});
    if (Result() == 0) return 0;
    // A new instance is linked at the head of its list, so one of the two first links belongs to
    // it. An empty list gives 0, which loses the comparison below.
    const uint32_t pending = Word(set_ + instance_set_record::kPending + list::kFirst);
    const uint32_t active = Word(set_ + instance_set_record::kActive + list::kFirst);
    const uint32_t newest = std::max(pending, active);  // blocks are handed out upwards
    // The lists hold the address of the link inside an instance, so kLink has to be taken off to
    // get the instance itself.
    return newest - instance::kLink;
  }
  uint32_t Count(uint32_t list_off) const { return Word(set_ + list_off + list::kCount); }
  std::vector<uint32_t> Members(uint32_t list_off) const {
    std::vector<uint32_t> out;
    // The next link stands 4 bytes into each link and 0 ends the chain. The result runs from head
    // to tail, newest first.
    for (uint32_t l = Word(set_ + list_off + list::kFirst); l != 0; l = Word(l + 4)) out.push_back(l - instance::kLink);
    return out;
  }
  // A state set by hand, counted as the instance's own changes are.
  void SetCounted(uint32_t e, uint32_t state) {
    // The move must come before the write, as State(e) still has to give the old state. If the
    // unit were not told, its counters would not come back to zero when the instance is released.
    Call(kUnitMove, {unit_, State(e), state});
    Set(e + instance::kState, state);
  }
  void Update() { Call(addr::kSndBInstanceSetUpdate, {set_}); }
  void ExpectCountersZero() {
    for (uint32_t off : {audio_b_modules::unit_layout::kKind1Count, audio_b_modules::unit_layout::kKinds2To4Count, audio_b_modules::unit_layout::kKind8Count, audio_b_modules::unit_layout::kKind6Count}) {
      EXPECT_EQ(Word(unit_ + off), 0u) << off;
    }
  }
  void DestroyAndCheck() {
    Call(addr::kSndBInstanceSetDestroy, {set_});
    // The clock would count as a leak if it were still held at the check.
    ReleaseClock();
    ExpectNoLeaks();
    ExpectCountersZero();
  }
  uint32_t NewCallback() {
    callback_ = Alloc(8);
    Set(callback_, 0x8F1DF000);  // any function: the invocation is faked
    Set(callback_ + 4, 0);
    Set(set_ + instance_set_record::kStatic, callback_);
    return callback_;
  }

  uint32_t set_ = 0, unit_ = 0, client_ = 0, callback_ = 0;
  std::vector<std::vector<uint32_t>> decisions_;
};

TEST_F(InstanceSetTest, StartUpdateAndRetirement) {
  // A sound without delay is begun inside the start, under the pair.
  const uint32_t now = Start(Params("a", 5));
  ASSERT_NE(now, 0u);
  // The numbers 11, 22 and 33 are the unit's keys in the order given to NewUnit. The letters E and
  // L open the trace and U and X close it, so the whole start ran within one hold of the lock.
  EXPECT_EQ(Take(), "ELpCr5s11,22,33aBUX");
  EXPECT_EQ(State(now), instance::kBegun);
  EXPECT_EQ(rex::LoadF32(base(), now + instance::kGainB), 0.75f);
  EXPECT_EQ(Members(instance_set_record::kActive), std::vector<uint32_t>{now});
  // A delayed one waits in the pending list.
  SetTime(100);
  const uint32_t later = Start(Params("b", 5, 0.002f));
  EXPECT_EQ(State(later), instance::kWaiting);
  EXPECT_EQ(Members(instance_set_record::kPending), std::vector<uint32_t>{later});
  const uint32_t p_now = Word(now + instance::kPlayer);
  // One row is one update: the time and the player's state go in, and both lists and the
  // instance's state are compared afterwards.
  struct Frame {
    uint64_t time;
    uint32_t player_state;  // of the first instance's player
    std::vector<uint32_t> active, pending;
    uint32_t now_state;
  };
  // The rows build on each other. At 102 the failed player takes the instance to state 8, and
  // setting the player back to 2 at 103 does not bring it back. The delay of 0.002 from time 100
  // has not begun the second sound at 102 but has at 103.
  const Frame frames[] = {
      {100, 2, {now}, {later}, 2},
      {102, 4, {now}, {later}, 8},         // failed: stepped, not retired
      {103, 2, {later, now}, {}, 8},       // the delayed start fell due: begun, at the head
      {104, 3, {later}, {}, 0},            // finished: retired in the same update
  };
  for (const Frame& f : frames) {
    SCOPED_TRACE(f.time);
    SetTime(f.time);
    Set(p_now + player::kState, f.player_state);
    const uint32_t retired_before = uint32_t(destroyed_.size());
    Update();
    EXPECT_EQ(Members(instance_set_record::kActive), f.active);
    EXPECT_EQ(Members(instance_set_record::kPending), f.pending);
    // At 104 the first instance has been released, so its state word may no longer be read. The
    // growth of destroyed_ is checked instead.
    if (f.time < 104) {
      EXPECT_EQ(State(now), f.now_state);
    } else {
      EXPECT_EQ(destroyed_.size(), retired_before + 1);
    }
  }
  EXPECT_EQ(State(later), instance::kBegun);
  Call(addr::kSndBInstanceSetCountSounding, {set_});
  // Only the second sound is left, and it has begun.
  EXPECT_EQ(Result(), 1u);
  // Idle player: retired.
  Set(Word(later + instance::kPlayer) + player::kState, 0);
  Update();
  EXPECT_EQ(Count(instance_set_record::kActive), 0u);
  Update();  // an empty set's update does nothing
  DestroyAndCheck();
}

TEST_F(InstanceSetTest, DelayedStartWithoutPlayerIsRetiredFromPending) {
  SetTime(1);
  Start(Params("a", 5, 0.001f));
  // Set after the start, because a delayed sound asks for its player only when it falls due.
  fail_player_ = true;
  // The lists are looked at only after the third update, so the test does not fix which of the
  // updates retires the instance.
  for (uint64_t t : {2, 3, 4}) {
    SetTime(t);
    Update();
  }
  EXPECT_EQ(Count(instance_set_record::kPending), 0u);
  EXPECT_EQ(Count(instance_set_record::kActive), 0u);
  DestroyAndCheck();
}

// Destroying the set releases its pending instances with their copies, events and unit counts.
TEST_F(InstanceSetTest, DestroyReleasesActiveAndPending) {
  Start(Params("a", 5));
  Start(Params("b", 5, 1.0f));
  Start(Params("c", 5, 2.0f));
  EXPECT_EQ(Count(instance_set_record::kActive), 1u);
  EXPECT_EQ(Count(instance_set_record::kPending), 2u);
  // Checked before the destruction, as a counter that had never risen would make the later check
  // for zero worthless.
  EXPECT_NE(Word(unit_ + audio_b_modules::unit_layout::kKind6Count), 0u);
  DestroyAndCheck();
}

TEST_F(InstanceSetTest, RefusedOrFailedStartsLeaveTheListsAlone) {
  fail_player_ = true;
  // Start gives 0 here because the routine itself answers 0. The check at the end then shows that
  // nothing half built was kept.
  EXPECT_EQ(Start(Params("a", 5)), 0u);
  EXPECT_EQ(Count(instance_set_record::kActive) + Count(instance_set_record::kPending), 0u);
  DestroyAndCheck();
}

// A sound already in the set. Its priority is laid in the player and not in the parameters, since
// that is where the search for a victim gets it.
struct Occupant {
  const char* name;
  uint32_t state;
  int32_t priority;
};
// One admission question: who is in the set, what the new sound asks for, and what must come of
// it.
struct AdmitCase {
  const char* what;
  std::vector<Occupant> occupants;  // oldest first
  int32_t mode;
  const char* name;  // nullptr: no name
  int32_t priority;
  uint32_t equal_flag, maximum;
  bool admitted;
  int victim;  // index of the stopped occupant, -1 none
  // What the search writes to its count word; no value means that the word must stay untouched.
  std::optional<uint32_t> count;
  bool decision;  // a record reached the callback
};

TEST_F(InstanceSetTest, AdmissionAndVictims) {
  LayString(addr::kInstanceLimitExemptName, "free");
  // Traced for "lowest priority is the victim": three sounds named x with 7, 3 and 4 meet a
  // maximum of 2, so one has to yield. The lowest is 3, at index 1, and the new 9 beats it:
  // admitted, victim 1, count 3. In "below the maximum" two sounds against 3 leave room, so the
  // new one enters although its priority of 1 is below both.
  const AdmitCase cases[] = {
      {"no name is never limited", {{"x", 1, 9}}, 0, nullptr, 1, 1, 0, true, -1, std::nullopt, false},
      {"the exempt name is never limited", {{"free", 1, 9}}, 0, "free", 1, 1, 0, true, -1, std::nullopt, false},
      {"no occupant: admitted at once", {{"y", 1, 1}}, 0, "x", 1, 1, 0, true, -1, 0u, false},
      {"below the maximum", {{"x", 1, 9}, {"x", 2, 9}}, 0, "x", 1, 1, 3, true, -1, 2u, false},
      {"maximum 0: lower new priority refused", {{"x", 2, 5}}, 0, "x", 4, 0, 0, false, -1, 1u, true},
      {"higher new priority takes over", {{"x", 2, 5}}, 0, "x", 6, 1, 1, true, 0, 1u, true},
      {"equal priority, flag 0: takes over", {{"x", 3, 5}}, 0, "x", 5, 0, 1, true, 0, 1u, true},
      {"equal priority, flag set: refused", {{"x", 1, 5}}, 0, "x", 5, 1, 1, false, -1, 1u, true},
      {"lowest priority is the victim", {{"x", 1, 7}, {"x", 1, 3}, {"x", 1, 4}}, 0, "x", 9, 1, 2, true, 1, 3u, true},
      {"oldest on ties", {{"x", 1, 7}, {"x", 1, 3}, {"x", 1, 3}}, 0, "x", 9, 1, 2, true, 1, 3u, true},
      {"states 0, 4, 5, 8 do not occupy outside mode 1",
       {{"x", 0, 1}, {"x", 4, 1}, {"x", 5, 1}, {"x", 8, 1}}, 0, "x", 9, 1, 0, true, -1, 0u, false},
  };
  for (const AdmitCase& c : cases) {
    SCOPED_TRACE(c.what);
    Set(set_ + instance_set_record::kMode, uint32_t(c.mode));
    Set(set_ + instance_set_record::kStatic, 0);
    std::vector<uint32_t> occupants;
    for (const Occupant& o : c.occupants) {
      const uint32_t e = Start(Params(nullptr, 0));  // unnamed: admitted whatever the limit
      ASSERT_NE(e, 0u);
      // The name is laid only after the start, and from here on the instance counts towards the
      // limit.
      LayString(e + instance::kName, o.name);
      SetCounted(e, o.state);
      // The player's priority is set apart from the one the sound was started with, which was 0
      // for every occupant.
      priorities_[Word(e + instance::kPlayer)] = o.priority;
      occupants.push_back(e);
    }
    // A key that differs from the new sound's 0x77, so the decision record shows whose client it
    // names. The occupants share it; which of them was chosen is read from the states.
    const uint32_t victim_client = 0x3000 + uint32_t(occupants.size());
    for (uint32_t e : occupants) Set(Word(e + instance::kPlayer) + player::kClientKey, victim_client);
    // Attached after the occupants have started, so the only decision recorded comes from the
    // admission under test.
    NewCallback();
    decisions_.clear();
    const uint32_t p = Params(c.name, c.priority);
    Set(p + instance_fields::kEqualPriorityFlag, c.equal_flag);
    Set(p + instance_fields::kMaximum, c.maximum);
    const uint32_t count_word = Alloc(4);
    // A pattern no count here reaches. If it is still there after the search, the search left
    // before counting, as for a sound without a name.
    Set(count_word, 0xEEEE);
    Call(addr::kSndBInstanceSetFindVictim, {set_, p, count_word});
    EXPECT_EQ(Word(count_word), c.count.value_or(0xEEEE));
    std::vector<uint32_t> before;
    for (uint32_t e : occupants) before.push_back(State(e));
    Take();
    Call(addr::kSndBInstanceSetAdmit, {set_, p});
    EXPECT_EQ(Result(), uint64_t(c.admitted));
    for (size_t i = 0; i < occupants.size(); ++i) {
      // Only the victim may change, and in mode 0 it is merely told to stop: the admission does
      // not wait for its end.
      EXPECT_EQ(State(occupants[i]), int(i) == c.victim ? instance::kStopping : before[i]) << i;
    }
    if (c.decision) {
      ASSERT_EQ(decisions_.size(), 1u);
      // The third word names the client that loses: the victim's on a take-over, the new sound's
      // own on a refusal. The second is the new sound's in both cases.
      const uint32_t third = c.admitted ? victim_client : 0x77;
      EXPECT_EQ(decisions_[0], (std::vector<uint32_t>{0, 0x77, third}));
    } else {
      EXPECT_TRUE(decisions_.empty());
    }
    // Empty the set for the next case.
    for (uint32_t e : occupants) SetCounted(e, 0);
    // State 0 makes the update retire the occupants, the stopped victim included. The assertion
    // that follows ends the test if one stays, because it would count as an occupant in the next
    // case.
    Update();
    ASSERT_EQ(Count(instance_set_record::kActive), 0u);
  }
  // A refusal with no callback function set is silent.
  Set(callback_, 0);
  // The callback record is still attached to the set; only its function word is 0. Priority 1
  // against 5 is then refused without a call.
  const uint32_t e = Start(Params("x", 5));
  SetCounted(e, 2);
  decisions_.clear();
  const uint32_t p = Params("x", 1);
  Call(addr::kSndBInstanceSetAdmit, {set_, p});
  EXPECT_EQ(Result(), 0u);
  EXPECT_TRUE(decisions_.empty());
  SetCounted(e, 0);
  DestroyAndCheck();
}

TEST_F(InstanceSetTest, ModeOneRetiresTheVictimBeforeAdmitting) {
  Set(set_ + instance_set_record::kMode, 1);
  const uint32_t victim = Start(Params("x", 3));
  Call(addr::kSndBInstanceStop, {victim});  // stopping occupies in mode 1
  const uint32_t player = Word(victim + instance::kPlayer);
  Set(player + player::kState, 2);
  int wakes = 0;
  // The voice ends at the second wake, so the attempts before it have to fail and the loop must go
  // on.
  on_wake_ = [&] {
    if (++wakes == 2) Set(player + player::kState, 3);  // the processing thread sees the voice end
  };
  Take();
  const uint32_t p = Params("x", 9);
  Call(addr::kSndBInstanceSetAdmit, {set_, p});
  EXPECT_EQ(Result(), 1u);
  EXPECT_EQ(Count(instance_set_record::kActive), 0u);
  // Four attempts are made and only those that fail are followed by a sleep: 4 - 1 = 3.
  EXPECT_EQ(sleeps_, 3);
  // Each attempt that does not retire stops and steps it; the third step sees the end, the fourth
  // attempt retires it (undo: player released, client told).
  EXPECT_EQ(Take(), "ELFUXWELFUXWELFUXWELDf22UX");
  // The voice ended well within the bound, so nothing was retired by force. In the trace each W
  // comes after U and X: the lock is given up before the wait, or the thread that ends the voice
  // could not get in.
  EXPECT_TRUE(NoticeMessages().empty());
  DestroyAndCheck();
}

// A victim whose voice never ends is retired by force after the bound, with a notice.
TEST_F(InstanceSetTest, StuckVictimIsRetiredAfterTheBound) {
  Set(set_ + instance_set_record::kMode, 1);
  const uint32_t victim = Start(Params("x", 3));
  // No wake handler is set, so the player stays in this state through all the attempts.
  Set(Word(victim + instance::kPlayer) + player::kState, 2);
  const uint32_t p = Params("x", 9);
  Call(addr::kSndBInstanceSetAdmit, {set_, p});
  EXPECT_EQ(Result(), 1u);
  // This equals kMaxRetireAttempts. Here the last attempt fails and sleeps as well, so there are
  // as many sleeps as attempts.
  EXPECT_EQ(sleeps_, 1000);
  EXPECT_EQ(NoticeMessages(), (std::vector<uint32_t>{addr::kMsgInstanceForcedRetire}));
  EXPECT_EQ(destroyed_.size(), 1u);
  DestroyAndCheck();
}

TEST_F(InstanceSetTest, TryRetire) {
  const uint32_t e = Start(Params("x", 3));
  // Taken off the list first, as the routine is handed an instance that is in no list. The
  // destruction at the end cannot reach it any more, so the leak check passes only if the second
  // try has released it.
  Call(audio_b_modules::addr::kSndBListRemove, {set_ + instance_set_record::kActive, e + instance::kLink});
  Set(Word(e + instance::kPlayer) + player::kState, 2);
  Take();
  Call(addr::kSndBInstanceSetTryRetire, {set_, e});
  EXPECT_EQ(Result(), 0u);
  // There is no E, L, U or X in the trace: the routine does not take the lock itself, so a caller
  // must already hold it.
  EXPECT_EQ(Take(), "F");
  EXPECT_EQ(State(e), instance::kStopping);
  Set(Word(e + instance::kPlayer) + player::kState, 3);
  // The player's end reaches the instance only through a step. Without this call the second try
  // would still find it stopping.
  Call(addr::kSndBInstanceStep, {e});
  Call(addr::kSndBInstanceSetTryRetire, {set_, e});
  EXPECT_EQ(Result(), 1u);
  DestroyAndCheck();
}


// Five instances: three active, two pending, with their keys (A, B, C, D) and groups.
struct Member {
  // A, B and D belong to the unit, while C is handed over when the sound is started.
  uint32_t a, b, c, d, group;
  bool pending;
};
// The keys are laid crosswise. A = 1 picks members 0, 1 and 3, whereas B = 2, C = 3, D = 4 and
// group 9 each pick 0, 2 and 3. A routine that compared the wrong key would therefore give another
// outcome. Members 3 and 4 show what happens to pending sounds.
constexpr Member kMembers[] = {
    {1, 2, 3, 4, 9, false}, {1, 5, 6, 7, 8, false}, {2, 2, 3, 4, 9, false},
    {1, 2, 3, 4, 9, true},  {2, 5, 6, 7, 8, true},
};
constexpr uint32_t kAny = 0xFFFFFFFF;

// Fills the set with the members above and tells what became of each after a control call.
class ControlTest : public InstanceSetTest {
 protected:
  void Populate() {
    // Not 0, because a timed event takes a last time of 0 to mean that it has not been advanced
    // yet.
    SetTime(1);
    for (const Member& m : kMembers) {
      // Params() reads unit_, so it has to point to the member's own unit before the block is
      // built. The list keeps the units for the counter checks at the end.
      unit_ = NewUnit(m.a, m.b, m.d);
      units_.push_back(unit_);
      const uint32_t p = Params(nullptr, 5, m.pending ? 1.0f : 0.0f);
      Set(p + instance_params::kGroup, m.group);
      const uint32_t e = Start(p, m.c);
      ASSERT_NE(e, 0u);
      members_.push_back(e);
      // A running player, so that a stopped member stays in the list as stopping and is not
      // retired at once.
      if (!m.pending) Set(Word(e + instance::kPlayer) + player::kState, 2);
    }
    Take();
  }
  // '-' untouched, 'T' stopping, 'H' halted, 'R' retired or released.
  std::string Outcome() const {
    std::string out;
    const auto active = Members(instance_set_record::kActive), pending = Members(instance_set_record::kPending);
    for (size_t i = 0; i < members_.size(); ++i) {
      const auto& list = kMembers[i].pending ? pending : active;
      // Membership is tested before the state is read, since an instance that has left its list
      // may have been released.
      if (std::find(list.begin(), list.end(), members_[i]) == list.end()) {
        out += 'R';
      } else {
        const uint32_t s = State(members_[i]);
        out += s == instance::kStopping ? 'T' : s == instance::kHalted ? 'H' : '-';
      }
    }
    return out;
  }
  void Finish() {
    Call(addr::kSndBInstanceSetDestroy, {set_});
    ReleaseClock();
    ExpectNoLeaks();
    for (uint32_t u : units_) {
      // ExpectCountersZero looks at unit_, so it is pointed at each unit in turn.
      unit_ = u;
      ExpectCountersZero();
    }
  }
  std::vector<uint32_t> members_, units_;
};

TEST_F(ControlTest, TheTenRoutinesByMatchAndList) {
  constexpr uint32_t kParamsOf = 0xF0000000;  // an argument: parameters of member n's unit
  // In each outcome the first three letters are the active members and the last two the pending
  // ones. "Stop by key A" with 1 gives TT-R-: members 0 and 1 are stopping, and pending member 3,
  // which has no voice to stop, is released at once. Key C with 6 matches members 1 and 4, but
  // that kind leaves the pending list alone, hence -T---. The routines that wait show R for active
  // members too, as they come back only after the voices have ended.
  const struct {
    const char* what;
    uint32_t fn, x, y;
    const char* outcome;
  } cases[] = {
      {"stop by key A", addr::kSndBInstanceSetStopByKey, 0, 1, "TT-R-"},
      {"stop by key D", addr::kSndBInstanceSetStopByKey, 1, 4, "T-TR-"},
      {"stop by key C leaves pending", addr::kSndBInstanceSetStopByKey, 2, 6, "-T---"},
      {"other kinds do nothing", addr::kSndBInstanceSetStopByKey, 3, 1, "-----"},
      {"wildcard", addr::kSndBInstanceSetStopByKey, 0, kAny, "TTTRR"},
      {"halt by key A", addr::kSndBInstanceSetHaltByKeyA, 2, 0, "--H-R"},
      {"stop by params", addr::kSndBInstanceSetStopByParams, kParamsOf + 0, 3, "T--R-"},
      {"halt by params, any C", addr::kSndBInstanceSetHaltByParams, kParamsOf + 1, kAny, "-H---"},
      {"release pending by C", addr::kSndBInstanceSetReleasePendingByKeyC, 6, 0, "----R"},
      {"stop and wait by group", addr::kSndBInstanceSetStopWaitByGroup, 9, 0, "R-RR-"},
      {"the group has no wildcard", addr::kSndBInstanceSetStopWaitByGroup, kAny, 0, "-----"},
      {"stop and wait by key A", addr::kSndBInstanceSetStopWaitByKeyA, 1, 0, "RR-R-"},
  };
  Call(addr::kSndBInstanceSetDestroy, {set_});  // each case builds its own
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Call(audio_b_base::addr::kSndBNewMode1, {instance_set_record::kSize, allocator(), addr::kSndBInstanceSetTag, 4});
    set_ = uint32_t(Result());
    for (uint32_t off = 0; off < instance_set_record::kSize; off += 4) Set(set_ + off, 0);
    Set(set_ + instance_set_record::kOwner, manager_);
    members_.clear();
    units_.clear();
    // Left as it was, the list would make the wake handler write to players of earlier cases.
    players_.clear();
    Populate();
    uint32_t x = c.x;
    // The wildcard is also above kParamsOf in value and must be passed on as it is.
    if (x >= kParamsOf && x != kAny) {
      x = Alloc(instance_params::kSize);
      // The unit is the only field filled in, as A, B and D are taken from it and C is an argument
      // of its own.
      Set(x + instance_fields::kUnit, units_[c.x - kParamsOf]);
    }
    // Players end once the processing thread has been woken.
    on_wake_ = [this] {
      // Without this the waiting routines would run to their bound and retire by force, which the
      // outcome string could not tell from a proper end.
      for (uint32_t p : players_) Set(p + player::kState, 3);
    };
    Call(c.fn, {set_, x, c.y});
    EXPECT_EQ(Outcome(), c.outcome);
    // Removed so that the destruction below runs without the handler.
    on_wake_ = nullptr;
    Call(addr::kSndBInstanceSetDestroy, {set_});
    for (uint32_t u : units_) {
      unit_ = u;
      ExpectCountersZero();
    }
  }
  // The clock serves all the cases, so it is released, and leaks are counted, once after the last
  // of them.
  ReleaseClock();
  ExpectNoLeaks();
}

TEST_F(ControlTest, ReconfigureFlagAndGainReachBothLists) {
  Populate();
  const uint32_t p = Alloc(instance_params::kSize);
  Set(p + instance_fields::kUnit, units_[0]);
  Call(addr::kSndBInstanceSetReconfigure, {set_, p, kAny, kAny});  // key A 1
  // Members 0 and 1 are active, and each is configured within its own L and U. Pending member 3
  // only has its copy refreshed, the P, which takes no lock.
  EXPECT_EQ(Take(), "LCULCUP");
  Call(addr::kSndBInstanceSetApplyHeldFlag, {set_, kAny, 2, 3, 1});
  // With B = 2 and C = 3, members 0 and 2 are told through their players. Pending member 3 has no
  // player yet, so the flag goes into its copy, where it waits for the start; member 4 does not
  // match.
  EXPECT_EQ(Take(), "Lh1ULh1U");
  EXPECT_EQ(rex::Load8(base(), Word(members_[3] + instance::kParamsCopy) + instance_fields::kHeld), 1);
  EXPECT_EQ(rex::Load8(base(), Word(members_[4] + instance::kParamsCopy) + instance_fields::kHeld), 0);
  ctx.f1 = 0.5;
  Call(addr::kSndBInstanceSetApplyGainFactor, {set_, 1});
  // Members 0, 1 and 3 have A = 1 and take the 0.5; the other two keep 1.0. The gain reaches
  // member 3 although it is still pending.
  const float gains[] = {0.5f, 0.5f, 1.0f, 0.5f, 1.0f};
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(rex::LoadF32(base(), members_[i] + instance::kGainB), gains[i]) << i;
  Finish();
}

TEST_F(ControlTest, SearchesAndQueries) {
  Populate();
  const uint32_t a1 = members_[0], a2 = members_[1], a3 = members_[2];
  // The last number counts matching instances from 0, oldest first, in the active list alone. With
  // A = 1, places 0 and 1 are members 0 and 1, and place 2 gives 0 although pending member 3 has
  // that key too.
  const struct {
    uint32_t a, b, c, n, want;
  } nth[] = {{1, kAny, kAny, 0, a1}, {1, kAny, kAny, 1, a2}, {1, kAny, kAny, 2, 0},
             {kAny, 2, 3, 1, a3}, {kAny, kAny, kAny, 5, 0}};
  for (const auto& q : nth) {
    Call(addr::kSndBInstanceSetNthOldest, {set_, q.a, q.b, q.c, q.n});
    EXPECT_EQ(Result(), q.want) << q.a << " " << q.n;
  }
  Call(addr::kSndBInstanceSetNewest, {set_, 1, kAny, kAny});
  EXPECT_EQ(Result(), a2);
  Call(addr::kSndBInstanceSetNewest, {set_, 3, kAny, kAny});
  EXPECT_EQ(Result(), 0u);
  // Live: active states 1 to 4, pending 6 and 7.
  const uint32_t p3 = Alloc(instance_params::kSize), p5 = Alloc(instance_params::kSize);
  Set(p3 + instance_fields::kUnit, units_[2]);
  Set(p5 + instance_fields::kUnit, units_[4]);
  // The rows set a state by hand and ask again. The row with key C 4 fails on the key alone, as
  // its state would count as live, and the last row leaves member 4 at 6 again.
  const struct {
    uint32_t params, key_c, member, state;
    bool live;
  } live[] = {{p3, 3, 2, 1, true}, {p3, 3, 2, 4, true}, {p3, 3, 2, 5, false}, {p3, 3, 2, 8, false},
              {p3, 3, 2, 0, false}, {p3, 4, 2, 1, false}, {p5, 6, 4, 6, true}, {p5, 6, 4, 7, true},
              {p5, 6, 4, 1, false}, {p5, 6, 4, 6, true}};
  for (const auto& q : live) {
    Set(members_[q.member] + instance::kState, q.state);
    Call(addr::kSndBInstanceSetIsLive, {set_, q.params, q.key_c});
    EXPECT_EQ(Result(), uint64_t(q.live)) << q.member << " " << q.state;
  }
  // The writes above went past the unit's counters. The states have to be back where they were, or
  // the counters would not end at zero in Finish.
  Set(a3 + instance::kState, 1);
  // Values through the player.
  source_values_[Word(a2 + instance::kPlayer)] = 0.25;
  ctx.f1 = 9.0;
  Call(addr::kSndBInstanceSetNthSourceValue, {set_, 1, 1});
  EXPECT_EQ(ctx.f1, 0.25);
  // A value that is not an answer, so the 0.0 for a place beyond the last match must have been
  // written by the routine.
  ctx.f1 = 9.0;
  Call(addr::kSndBInstanceSetNthSourceValue, {set_, 1, 2});
  EXPECT_EQ(ctx.f1, 0.0);
  const uint32_t wa = Alloc(4), wb = Alloc(4);
  Call(addr::kSndBInstanceSetNewestQueueWord50, {set_, 1, 5, wa});
  EXPECT_EQ(Result(), 1u);
  // The expected word contains the low byte of the player's address, so it shows which player was
  // asked, not just that one was.
  EXPECT_EQ(Word(wa), 0x500 + Word(a2 + instance::kPlayer) % 0x100);
  Call(addr::kSndBInstanceSetNewestQueueWord50, {set_, 3, kAny, wa});
  EXPECT_EQ(Result(), 0u);
  // Without a match the word is cleared, not left with the result of the call before.
  EXPECT_EQ(Word(wa), 0u);
  // Not a whole number, so the 3 expected below shows that the fraction is cut off and not
  // rounded.
  rex::StoreF32(base(), Word(a3 + instance::kPlayer) + player::kValue28, 3.7f);
  Call(addr::kSndBInstanceSetNewestQueueWord64Float, {set_, 2, kAny, wa, wb});
  // This one answers the address of the instance it found, whereas the two queries for word 50
  // answer 1.
  EXPECT_EQ(Result(), a3);
  EXPECT_EQ(Word(wa), 0x640 + Word(a3 + instance::kPlayer) % 0x100);
  EXPECT_EQ(Word(wb), 3u);
  Call(addr::kSndBInstanceSetNewestQueueWord50Float, {set_, 2, kAny, wa, wb});
  EXPECT_EQ(Result(), 1u);
  EXPECT_EQ(Word(wa), 0x500 + Word(a3 + instance::kPlayer) % 0x100);
  for (const auto& [fn, b] : std::vector<std::pair<uint32_t, uint32_t>>{
           {addr::kSndBInstanceSetNewestQueueWord64Float, 1}, {addr::kSndBInstanceSetNewestQueueWord50Float, 0},
           {addr::kSndBInstanceSetLongestRatio, 1}}) {
    // Both words are filled first, because each of the three routines must write both even when
    // nothing matches. The second becomes 1 for two of them and 0 for the other.
    Set(wa, 0xAAAA);
    Set(wb, 0xBBBB);
    Call(fn, {set_, 3, kAny, wa, wb});
    EXPECT_EQ(Word(wa), 0u);
    EXPECT_EQ(Word(wb), b);
  }
  Finish();
}

// The ratio query against numpy's float32 division, over instances of one unit with their own clients.
TEST_F(ControlTest, LongestRatioAgainstNumpy) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Traced for the second row: 2.9 is cut to 2, so 5 / 2 = 2.5 beats 4 / 2 = 2.0, whereas 5 / 2.9
  // would be about 1.72 and lose. In the fourth row 0 / 0 is NaN and is passed over, and 5 / 0 is
  // infinite and beats 9 / 1.
  const std::vector<std::vector<std::pair<uint32_t, float>>> cases = {
      {{7, 3.0f}, {14, 6.0f}},                      // equal ratios: the oldest
      {{1, 3.0f}, {5, 2.9f}, {4, 2.0f}},           // truncation of t
      {{0, 0.0f}},                                 // NaN never wins
      {{0, 0.0f}, {5, 0.0f}, {9, 1.0f}},           // +inf wins
      {{16777217, 3.0f}, {5592406, 1.0f}},         // single rounding of v
      {{3, -2.5f}, {1, nan}, {2, 1e20f}},          // negative, NaN and huge floats
      {{0xFFFFFFFF, 7.0f}, {0x80000001, 3.5f}},
  };
  unit_ = NewUnit(1, 2, 4);
  std::string input;
  std::vector<std::pair<uint32_t, uint32_t>> ours;
  for (const auto& pairs : cases) {
    Call(addr::kSndBInstanceSetDestroy, {set_});
    Call(audio_b_base::addr::kSndBNewMode1, {instance_set_record::kSize, allocator(), addr::kSndBInstanceSetTag, 4});
    set_ = uint32_t(Result());
    for (uint32_t off = 0; off < instance_set_record::kSize; off += 4) Set(set_ + off, 0);
    Set(set_ + instance_set_record::kOwner, manager_);
    for (const auto& [v, t] : pairs) {
      const uint32_t e = Start(Params(nullptr, 5));
      // Each instance needs a client of its own, since v is read through the client and Params()
      // gives them all the same one.
      const uint32_t client = NewClient(0);
      Set(e + instance::kClient, client);
      client_values_[client] = v;
      rex::StoreF32(base(), Word(e + instance::kPlayer) + player::kValue28, t);
      char bits[16];
      // The single is passed as its bit pattern in hex, so the script works on exactly the same
      // value, NaN included, with no rounding through decimal text.
      std::snprintf(bits, sizeof bits, "%08x", std::bit_cast<uint32_t>(t));
      input += std::to_string(v) + " " + bits + " ";
    }
    // One line for each case, which the script answers with one pair of numbers.
    input += "\n";
    const uint32_t wa = Alloc(4), wb = Alloc(4);
    Call(addr::kSndBInstanceSetLongestRatio, {set_, 1, kAny, wa, wb});
    ours.push_back({Word(wa), Word(wb)});
    for (uint32_t m : Members(instance_set_record::kActive)) Set(m + instance::kClient, 0);  // the test's clients stay out of it
  }
  rex::testing::OracleFiles files;
  {
    std::FILE* f = std::fopen(files.Path("in.txt").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(input.c_str(), f);
    // Closed before the script is started, as the text may still be in the stream's buffer until
    // then.
    std::fclose(f);
  }
  ASSERT_TRUE(rex::testing::RunCommand(std::string("/usr/bin/python3 ") + INSTANCES_RATIO_ORACLE + " < " +
                                       files.Path("in.txt") + " > " + files.Path("out.txt")));
  std::istringstream want(files.ReadText("out.txt"));
  for (size_t i = 0; i < cases.size(); ++i) {
    uint64_t a = 0, b = 0;
    want >> a >> b;
    EXPECT_EQ(ours[i], (std::pair<uint32_t, uint32_t>{uint32_t(a), uint32_t(b)})) << "case " << i;
  }
  // Three answers are also fixed by hand, so they hold whatever the script says: the older of two
  // equal ratios, the pair 0 and 1 when no ratio wins, and the infinite one.
  EXPECT_EQ(ours[0], (std::pair<uint32_t, uint32_t>{7, 3}));
  EXPECT_EQ(ours[2], (std::pair<uint32_t, uint32_t>{0, 1}));
  EXPECT_EQ(ours[3], (std::pair<uint32_t, uint32_t>{5, 0}));
}

}  // namespace
}  // namespace game::sound_b_processing
