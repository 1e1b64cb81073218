/*
 * Drives the registry through whole frames and compares the logged steps and state words with what
 * each pass should produce. An update first applies pending requests and carries an object's next
 * state into its current one, then calls the steps; the two draw passes walk the same list
 * afterwards. Because of that order, a state left by a step, such as finished, takes effect only
 * in the following update. Tests change the scripts' answers between updates, and TakeLog empties
 * the log, so a check sees only the steps logged since the last TakeLog.
 */
#include <string>
#include <vector>

#include "game/top_level/testing/registry_fixture.h"

namespace game::top_level {
namespace {

using namespace registry_object;
using testing::State;
using Strings = std::vector<std::string>;

class RegistryPassesTest : public testing::RegistryTest {
 protected:
  // Registers the objects and runs one frame, so that they are running; the log is cleared.
  void Running() {
    // With the default script, start answers 1 and update answers 0, so one frame takes an object
    // from starting to state {2, 1, 0, 2, 1}. Objects that are only made, not added, stay idle.
    Frame();
    TakeLog();
  }
};

// A plain registry object works through the image's class table: in its first update it starts, asks
// to end and completes its end step (the shared routine that answers 1), and it leaves the list in the
// next one without ever being drawn.
TEST_F(RegistryPassesTest, PlainObjectRunsThroughTheImagesClassTable) {
  const uint32_t object = Alloc(kSize);
  Call(addr::kRegistryObjectConstruct, {object});
  Call(addr::kRegistryAdd, {object, 0, addr::kRegistryDefaultName, uint32_t(kDefaultPriority)});
  ASSERT_EQ(Result(), 1u);
  Frame();
  // The completed end step fills only the next state; the current one stays ending until the
  // second frame applies it and removes the object.
  EXPECT_EQ(StateOf(object), State(kLifeEnding, kRunActive, kReqNone, kLifeFinished, kRunOff));
  Frame();
  EXPECT_EQ(CallOn(addr::kRegistryContains, object), 0u);
}

TEST_F(RegistryPassesTest, FixedRateObjectsFollowTheLogicSteps) {
  struct Case {
    int32_t steps;
    Strings updates;
  };
  // The fixed-rate F gets as many updates as there are steps. With 3 steps, two run ahead of the
  // normal walk and the last takes F's usual place after P. With 0 or -2 steps F is skipped, while
  // P still gets its single update.
  const Case cases[] = {
      {0, {"update P"}},
      {1, {"update P", "update F"}},
      {3, {"update F", "update F", "update P", "update F"}},
      {-2, {"update P"}},
  };
  const uint32_t plain = Made("P");
  const uint32_t fixed = Made("F");
  Call(addr::kRegistrySetFixedRate, {fixed, 1});
  Update();
  for (const Case& c : cases) {
    TakeLog();
    SetSteps(c.steps);
    Update();
    EXPECT_EQ(TakeLog(), c.updates) << c.steps << " steps";
  }
  // Every update call of the frame is timed and summed.
  elapsed_us_ = 7;
  SetSteps(3);
  Update();
  // The fake timer answers 7 for each call, so F's three updates add up to 21 and P's one update
  // gives 7.
  EXPECT_EQ(Word(fixed, kUpdateTimeUs), 21);
  EXPECT_EQ(Word(plain, kUpdateTimeUs), 7);
  SetSteps(0);
  Update();
  EXPECT_EQ(Word(fixed, kUpdateTimeUs), 0) << "reset at each apply phase";
}

TEST_F(RegistryPassesTest, OrderOfEndingUpdatingAndDrawing) {
  Made("A", 0);
  Made("B", 4);
  Made("C", 2);
  Made("D", 4);
  Running();
  // Updates go from low to high priority, and in order of registration within one priority: A (0),
  // C (2), then B and D (4). Ending below runs exactly the other way round.
  Update();
  EXPECT_EQ(TakeLog(), (Strings{"update A", "update C", "update B", "update D"}));
  Call(addr::kRegistryDrawPassA);
  Call(addr::kRegistryDrawPassB);
  EXPECT_EQ(TakeLog(), (Strings{"drawA A", "drawA C", "drawA B", "drawA D", "drawB A", "drawB C", "drawB B",
                                "drawB D"}));
  Call(addr::kRegistryEndAll);
  Update();
  EXPECT_EQ(TakeLog(), (Strings{"end D", "end B", "end C", "end A"})) << "priority 4 first, newest first";
  Call(addr::kRegistryAnyEnding);
  EXPECT_EQ(Result(), 1u) << "ended objects wait for removal";
  Call(addr::kRegistryDrawPassA);
  EXPECT_TRUE(TakeLog().empty()) << "ending objects are not drawn";
  // This update applies the finished state that the end steps left behind, which is what takes the
  // four objects off the list.
  Update();
  EXPECT_TRUE(Listed().empty());
  EXPECT_EQ(Count(), 0u);
  Call(addr::kRegistryAnyEnding);
  EXPECT_EQ(Result(), 0u);
}

TEST_F(RegistryPassesTest, AnObjectEndsWithinOneCallAndLeavesInTheNextFrame) {
  const uint32_t object = Made("A");
  scripts_[object] = {true, true, true, nullptr};
  Update();
  EXPECT_EQ(TakeLog(), (Strings{"start A", "update A", "end A"}));
  EXPECT_EQ(StateOf(object), (State{3, 1, 0, 4, 0}));
  EXPECT_EQ(Listed(), (Strings{"A"}));
  // Counted while the object is still listed. The object's own memory comes from Alloc and not
  // from the fake heap, so a drop of one block can only be the list node.
  const size_t blocks = live_blocks().size();
  Update();
  EXPECT_TRUE(TakeLog().empty());
  EXPECT_TRUE(Listed().empty());
  EXPECT_EQ(StateOf(object), (State{4, 0, 0, 4, 0})) << "the object itself is not touched";
  EXPECT_EQ(live_blocks().size(), blocks - 1) << "the node is freed";
}

TEST_F(RegistryPassesTest, RestartFlagStartsTheObjectAgain) {
  const uint32_t object = Made("A");
  rex::Store8(base(), object + kRestartFlag, 1);
  scripts_[object].update = true;
  Update();
  EXPECT_EQ(TakeLog(), (Strings{"start A", "update A", "end A"}));
  // With the flag set, the completed end step puts both current and next state back to starting
  // instead of leaving {3, 1, 0, 4, 0}. The object therefore keeps its place in the list and
  // starts in the next update.
  EXPECT_EQ(StateOf(object), (State{1, 1, 0, 1, 1}));
  EXPECT_EQ(rex::Load8(base(), object + kRestartFlag), 0);
  scripts_[object].update = false;
  Update();
  EXPECT_EQ(TakeLog(), (Strings{"start A", "update A"}));
  EXPECT_EQ(Listed(), (Strings{"A"}));
}

TEST_F(RegistryPassesTest, ChildrenRegisteredDuringAnUpdate) {
  const uint32_t parent = Made("P");
  const uint32_t child = Make("C");
  Running();
  // The callback runs inside every step of the parent, so both conditions matter: the parent must
  // be in its running state, and the child must still be idle. Once added, the child is starting,
  // and later updates don't register it again.
  scripts_[parent].on_step = [&] {
    if (Word(parent, kLifeState) == kLifeRunning && Word(child, kLifeState) == kLifeIdle) {
      Call(addr::kRegistryAddChild, {child, NameText(child)});
    }
  };
  Update();
  EXPECT_EQ(TakeLog(), (Strings{"update P", "start C", "update C"})) << "reached in the same walk";
  EXPECT_EQ(Word(child, kParent), int32_t(parent));

  // The parent ends at once; the child one frame later.
  scripts_[parent].update = true;
  scripts_[parent].end = false;
  Update();
  EXPECT_EQ(TakeLog(), (Strings{"update P", "end P", "update C"}));
  // The parent's end request reaches the child after this frame's requests were applied, so the
  // child still updates once and keeps the request pending.
  EXPECT_EQ(StateOf(child), (State{2, 1, kReqEnd, 2, 1}));
  Update();
  // End steps run newest first, so the child ends before the parent's end step is tried again.
  EXPECT_EQ(TakeLog(), (Strings{"end C", "end P"}));
  scripts_[parent].end = true;
  Update();
  Update();
  EXPECT_TRUE(Listed().empty());
}

TEST_F(RegistryPassesTest, FirstDrawPassRefusesRequestsTheSecondAcceptsThem) {
  const uint32_t a = Made("A");
  const uint32_t extra = Make("X");
  Running();
  std::vector<uint32_t> answers;
  // Answers are collected in call order: pause, suspend, end, then the registration of X. Index 0
  // is therefore the pause and index 3 the registration.
  scripts_[a].on_step = [&] {
    for (uint32_t f : {addr::kRegistryRequestPause, addr::kRegistryRequestSuspend, addr::kRegistryRequestEnd})
      answers.push_back(CallOn(f, a));
    answers.push_back(Add(extra) ? 1 : 0);
    Call(addr::kRegistryApplyRequest, {a});
  };
  Call(addr::kRegistryDrawPassA);
  EXPECT_EQ(answers, (std::vector<uint32_t>{0, 0, 0, 0}));
  EXPECT_EQ(StateOf(a), (State{2, 1, 0, 2, 1}));
  EXPECT_EQ(Listed(), (Strings{"A"}));
  answers.clear();
  Call(addr::kRegistryDrawPassB);
  EXPECT_EQ(answers[0], 1u);
  EXPECT_EQ(answers[3], 1u);
  EXPECT_EQ(Listed(), (Strings{"A", "X"}));
}

TEST_F(RegistryPassesTest, WhatIsDrawnAndTimed) {
  struct Row {
    int32_t life, run;
    bool drawn;
  };
  // Paused objects (2/2) are drawn and suspended ones (2/3) are not. Starting, ending and finished
  // objects are skipped, yet an idle one in active run mode (0/1) is drawn.
  const Row rows[] = {{2, 1, true}, {2, 2, true}, {2, 3, false}, {1, 1, false}, {3, 1, false}, {0, 1, true}, {4, 0, false}};
  std::vector<uint32_t> objects;
  for (const Row& r : rows) objects.push_back(Made(std::to_string(r.life) + "/" + std::to_string(r.run)));
  const uint32_t hidden = Made("prio 7", 7);
  for (size_t i = 0; i < objects.size(); ++i) Force(objects[i], rows[i].life, rows[i].run);
  Force(hidden, kLifeRunning, kRunActive);
  elapsed_us_ = 13;
  Call(addr::kRegistryDrawPassA);
  Call(addr::kRegistryDrawPassB);
  Strings expected_a, expected_b;
  for (const Row& r : rows) {
    const std::string name = std::to_string(r.life) + "/" + std::to_string(r.run);
    if (r.drawn) expected_a.push_back("drawA " + name), expected_b.push_back("drawB " + name);
  }
  Strings expected = expected_a;
  expected.insert(expected.end(), expected_b.begin(), expected_b.end());
  EXPECT_EQ(TakeLog(), expected);
  // The field holds 13 after both passes and not 26, so the passes' times are not added together.
  for (uint32_t o : objects) EXPECT_EQ(Word(o, kDrawTimeUs), 13) << "timed whether drawn or not";
  EXPECT_EQ(Word(hidden, kDrawTimeUs), 0) << "outside priorities 0-4";

  // An object outside priorities 0-4 is applied but never stepped.
  SetWord(hidden, kPendingRequest, kReqPause);
  Update();
  EXPECT_EQ(Word(hidden, kRunMode), kRunPaused);
  // Other objects, such as 2/1, do log steps in this update, so the check looks for the name
  // instead of expecting an empty log.
  for (auto& line : TakeLog()) EXPECT_EQ(line.find("prio 7"), std::string::npos) << line;
}

TEST_F(RegistryPassesTest, TeardownEndsEverythingThenClearsTheList) {
  const uint32_t a = Made("A"), b = Made("B");
  Running();
  scripts_[b].end = false;
  int frames = 0;
  for (;; ++frames) {
    Call(addr::kRegistryEndAll);
    Update();
    Call(addr::kRegistryAnyEnding);
    if (Result() == 0) break;
    // B's end step refuses in rounds 0 to 2, completes in round 3, and B leaves the list in round
    // 4, where the loop stops.
    if (frames == 2) scripts_[b].end = true;
  }
  // An object whose end step completed still takes the next end request, which it keeps pending.
  EXPECT_EQ(frames, 4);
  EXPECT_TRUE(Listed().empty());
  Made("C");
  ASSERT_EQ(Count(), 1u);
  Call(addr::kRegistryClearList);
  EXPECT_EQ(Count(), 0u);
  EXPECT_TRUE(Listed().empty());
  const uint32_t head = rex::Load32(base(), Manager());
  // An empty list is a sentinel whose two link words both point back at itself; Listed relies on
  // this to stop.
  EXPECT_EQ(rex::Load32(base(), head), head);
  EXPECT_EQ(rex::Load32(base(), head + 4), head);
  EXPECT_EQ(StateOf(a), (State{4, 0, kReqEnd, 4, 0}));
}

// A listed object destroyed and freed must not leave its node behind: the walks would call its
// virtual table out of freed memory.
TEST_F(RegistryPassesTest, DestroyingAListedObjectDropsItsNode) {
  const uint32_t a = Made("A");
  // The object comes from the fake heap because the deleting destructor below frees it, and
  // live_blocks can then show that it did.
  Call(addr::kOperatorNew, {kSize});
  const uint32_t doomed = uint32_t(Result());
  Call(addr::kRegistryObjectConstruct, {doomed});
  rex::Store32(base(), doomed, rex::Load32(base(), a));
  Call(addr::kRegistryAdd, {doomed, 0, 0x820783B0, 2});
  ASSERT_EQ(Result(), 1u);
  // Added last, so that the doomed node sits between A and B and dropping it has to join its two
  // neighbours.
  Made("B");
  Running();
  ClearLog();
  Call(addr::kRegistryObjectDeletingDestruct, {doomed, 1});
  EXPECT_TRUE(Logged(fmt::format("registry object {:08X} destroyed while registered; its node is dropped", doomed)));
  EXPECT_FALSE(live_blocks().count(doomed));
  EXPECT_EQ(CallOn(addr::kRegistryContains, doomed), 0u);
  Frame();
  EXPECT_EQ(TakeLog(), (Strings{"update A", "update B", "drawA A", "drawA B", "drawB A", "drawB B"}));
  EXPECT_EQ(Listed(), (Strings{"A", "B"}));
  EXPECT_EQ(Count(), 2u);
}

}  // namespace
}  // namespace game::top_level
