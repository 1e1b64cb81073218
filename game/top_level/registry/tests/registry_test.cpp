/*
 * Checks the registry's routines one by one: construction, names, registration, requests, queries
 * and the manager's lifetime. A request only fills an object's pending word; applying it changes
 * the life state and run mode, and the steps called by an update move the object on from there.
 * Most tests put an object into a chosen state with Force, make one call, and compare the five
 * words of StateOf: current life and run, pending request, next life and run. The fixture's SetUp
 * takes one reference to the manager before each test, and the tests of its lifetime give that
 * reference back themselves.
 */
#include <string>
#include <vector>

#include "game/top_level/testing/registry_fixture.h"

namespace game::top_level {
namespace {

using namespace registry_object;
using testing::State;
using Strings = std::vector<std::string>;

class RegistryObjectTest : public testing::RegistryTest {};

TEST_F(RegistryObjectTest, ConstructSetsTheDefaults) {
  const uint32_t object = Alloc(kSize);
  // Filling the memory with 0xEE first makes a field that the constructor leaves alone show up as
  // a wrong value instead of passing as zero by chance.
  rex::FillGuest(base(), object, 0xEE, kSize);
  Call(addr::kRegistryObjectConstruct, {object});
  EXPECT_EQ(Result(), object);
  EXPECT_EQ(rex::Load32(base(), object), addr::kRegistryObjectVtable);
  EXPECT_EQ(Word(object, kPriority), 2);
  for (uint32_t off : {kParent, kLifeState, kRunMode, kPendingRequest, kNextLifeState, kNextRunMode,
                       kUpdateTimeUs, kDrawTimeUs}) {
    EXPECT_EQ(Word(object, off), 0) << off;
  }
  EXPECT_EQ(rex::Load8(base(), object + kRestartFlag), 0);
  EXPECT_EQ(rex::Load8(base(), object + kFixedRate), 0);
  // The text is the one that SetUp laid at the default name's address, so the constructor reads it
  // from there.
  EXPECT_EQ(rex::LoadString(base(), object + kName), "unnamed");
}

TEST_F(RegistryObjectTest, DestructorsStoreTheBaseTableAndFreeOnRequest) {
  Call(addr::kOperatorNew, {kSize});
  const uint32_t heap_object = uint32_t(Result());
  Call(addr::kRegistryObjectConstruct, {heap_object});
  // Flag 0 runs the destructor but keeps the block, so the table word can still be read and the
  // same object passed again with flag 1, which frees it. Both calls return the object's address.
  Call(addr::kRegistryObjectDeletingDestruct, {heap_object, 0});
  EXPECT_EQ(Result(), heap_object);
  EXPECT_EQ(rex::Load32(base(), heap_object), addr::kRegistryBaseVtable);
  EXPECT_TRUE(live_blocks().count(heap_object));
  Call(addr::kRegistryObjectDeletingDestruct, {heap_object, 1});
  EXPECT_EQ(Result(), heap_object);
  EXPECT_FALSE(live_blocks().count(heap_object));

  const uint32_t object = Make("A");
  Call(addr::kRegistryObjectDestruct, {object});
  EXPECT_EQ(rex::Load32(base(), object), addr::kRegistryBaseVtable);
  // The object was made but never added, so its destructor has no node to drop and writes no
  // message.
  EXPECT_TRUE(LogTexts().empty());
}

TEST_F(RegistryObjectTest, CopyNameKeepsAtMost31Characters) {
  struct Case {
    std::string source;
    uint32_t limit;
    std::string expected;
  };
  const std::string forty = "0123456789abcdefghijklmnopqrstuvwxyzABCD";
  // The limit 0xFFFFFFFF leaves only the field's own bound: the 40-character source is cut to 31
  // characters plus a terminator. A smaller limit wins, so 5 gives "01234" and 0 gives an empty
  // string.
  const Case cases[] = {
      {"short", 0xFFFFFFFF, "short"},
      {forty, 0xFFFFFFFF, forty.substr(0, 31)},
      {forty, 5, forty.substr(0, 5)},
      {forty, 0, ""},
      {"", 0xFFFFFFFF, ""},
  };
  const uint32_t field = Alloc(64);
  const uint32_t source = Alloc(64);
  for (const Case& c : cases) {
    // The 40 filled bytes reach past the longest result, which takes 32 bytes, so the byte after
    // the terminator can be checked in every case. For "short" that is byte 6, which shows that
    // the rest of the field is not padded with zeros.
    rex::FillGuest(base(), field, 'z', 40);
    LayString(source, c.source);
    Call(addr::kRegistryCopyName, {field, source, c.limit});
    EXPECT_EQ(Result(), field);
    EXPECT_EQ(rex::LoadString(base(), field), c.expected) << c.source << " " << c.limit;
    // The bytes after the terminator keep what they held.
    EXPECT_EQ(rex::Load8(base(), field + uint32_t(c.expected.size()) + 1), 'z');
  }
  // Copying a name onto itself changes nothing.
  LayString(field, "same");
  Call(addr::kRegistryCopyName, {field, field, 0xFFFFFFFF});
  EXPECT_EQ(rex::LoadString(base(), field), "same");
}

TEST_F(RegistryObjectTest, AddRegistersOnceAndAppends) {
  const uint32_t a = Make("A"), b = Make("B");
  rex::Store8(base(), a + kFixedRate, 1);
  rex::Store8(base(), a + kRestartFlag, 1);
  SetWord(a, kPendingRequest, kReqPause);
  // B is not listed yet when it is given as the parent, and the registration still succeeds. It
  // also clears the pause left pending above, while the two flag bytes stay.
  ASSERT_TRUE(Add(a, 3, b));
  ASSERT_TRUE(Add(b, 9));
  EXPECT_EQ(Listed(), (Strings{"A", "B"}));
  EXPECT_EQ(Count(), 2u);
  EXPECT_EQ(StateOf(a), (State{1, 1, 0, 1, 1}));
  EXPECT_EQ(Word(a, kPriority), 3);
  EXPECT_EQ(Word(a, kParent), int32_t(b));
  EXPECT_EQ(Word(b, kPriority), 9) << "the priority is not clamped";
  EXPECT_EQ(rex::LoadString(base(), a + kName), "A");
  EXPECT_EQ(rex::Load8(base(), a + kFixedRate), 1) << "flags survive registration";
  EXPECT_EQ(rex::Load8(base(), a + kRestartFlag), 1);

  // A listed, living object is refused, and its pending request is cleared all the same.
  SetWord(a, kPendingRequest, kReqSuspend);
  EXPECT_FALSE(Add(a));
  EXPECT_EQ(Word(a, kPendingRequest), 0);
  EXPECT_EQ(Count(), 2u);

  // Once its end step has completed it may join again, in place.
  Force(a, kLifeEnding, kRunActive);
  SetWord(a, kNextLifeState, kLifeFinished);
  SetWord(a, kNextRunMode, kRunOff);
  EXPECT_TRUE(Add(a, 1));
  EXPECT_EQ(StateOf(a), (State{1, 1, 0, 1, 1}));
  // A keeps its old node: a second one would list it twice, and a fresh one would put it behind B.
  EXPECT_EQ(Listed(), (Strings{"A", "B"}));

  // The object's own name field as the name leaves it untouched.
  const uint32_t c = Make("C");
  Call(addr::kRegistryAdd, {c, 0, c + kName, 2});
  EXPECT_EQ(Result(), 1u);
  EXPECT_EQ(rex::LoadString(base(), c + kName), "unnamed");
}

TEST_F(RegistryObjectTest, AddChildTakesTheRunningObjectAsParent) {
  const uint32_t parent = Made("P");
  const uint32_t child = Make("C"), loose = Make("L"), under = Make("U"), prio = Make("Q");
  scripts_[parent].on_step = [&] {
    // The first update call runs the start step before the update step, and the callback runs in
    // both. During start the parent is not running yet, so the children are added from the update
    // step only.
    if (Word(parent, kLifeState) != kLifeRunning) return;
    Call(addr::kRegistryAddChild, {child, NameText(child)});
    Call(addr::kRegistryAddChildPriority, {prio, NameText(prio), 4});
  };
  Update();
  EXPECT_EQ(Word(child, kParent), int32_t(parent));
  EXPECT_EQ(Word(child, kPriority), 2);
  EXPECT_EQ(Word(prio, kParent), int32_t(parent));
  EXPECT_EQ(Word(prio, kPriority), 4);
  // Outside an update call there is no parent.
  Call(addr::kRegistryAddChild, {loose, NameText(loose)});
  EXPECT_EQ(Word(loose, kParent), 0);
  // Here the parent is an argument, so it works outside any update call and takes the child, not
  // the object being updated.
  Call(addr::kRegistryAddUnder, {under, child, NameText(under)});
  EXPECT_EQ(Word(under, kParent), int32_t(child));
  EXPECT_EQ(Word(under, kPriority), 2);
  // The list keeps the order of registration. Q has priority 4 but still stands before L and U,
  // because priority shapes the walks and not the list.
  EXPECT_EQ(Listed(), (Strings{"P", "C", "Q", "L", "U"}));
}

// Picks the single routine a table row calls: kApply applies a pending request and calls no steps,
// kUpdate runs one object's update call with no request pending.
enum class Event { kApply, kUpdate };

// One row of the state table: the state to force, the event, the steps' answers and what must
// follow. The expected state has the word order of StateOf, and the steps are bare names without
// the object's name.
struct Transition {
  const char* what;
  int32_t life, run;
  Event event;
  int32_t request;                 // kApply: the pending request
  bool start, update, end, restart;  // kUpdate: the steps' answers
  State expected;
  Strings steps;
};

constexpr bool T = true, F = false;

TEST_F(RegistryObjectTest, StateMachine) {
  // A request that fits changes current and next state together and clears the pending word. One
  // that does not fit stays pending: pausing a paused object gives {2, 2, 3, 2, 2}. Starting and
  // ending objects hold requests in the same way. In an update call, a step that answers 1 lets
  // the next one run at once, so start, update and end can all happen in one call. Only a
  // completed end without the restart flag makes the next state differ from the current one.
  const Transition table[] = {
      // Requests applied (life / run -> life / run, pending, next life, next run).
      {"end idle", 0, 1, Event::kApply, kReqEnd, F, F, F, F, {3, 1, 0, 3, 1}, {}},
      {"end running", 2, 1, Event::kApply, kReqEnd, F, F, F, F, {3, 1, 0, 3, 1}, {}},
      {"end paused", 2, 2, Event::kApply, kReqEnd, F, F, F, F, {3, 1, 0, 3, 1}, {}},
      {"end suspended", 2, 3, Event::kApply, kReqEnd, F, F, F, F, {3, 1, 0, 3, 1}, {}},
      {"end finished", 4, 0, Event::kApply, kReqEnd, F, F, F, F, {4, 0, 2, 4, 0}, {}},
      {"pause active", 2, 1, Event::kApply, kReqPause, F, F, F, F, {2, 2, 0, 2, 2}, {}},
      {"pause suspended", 2, 3, Event::kApply, kReqPause, F, F, F, F, {2, 2, 0, 2, 2}, {}},
      {"pause paused", 2, 2, Event::kApply, kReqPause, F, F, F, F, {2, 2, 3, 2, 2}, {}},
      {"pause idle", 0, 1, Event::kApply, kReqPause, F, F, F, F, {0, 2, 0, 0, 2}, {}},
      {"suspend active", 2, 1, Event::kApply, kReqSuspend, F, F, F, F, {2, 3, 0, 2, 3}, {}},
      {"suspend paused", 2, 2, Event::kApply, kReqSuspend, F, F, F, F, {2, 3, 0, 2, 3}, {}},
      {"suspend suspended", 2, 3, Event::kApply, kReqSuspend, F, F, F, F, {2, 3, 4, 2, 3}, {}},
      {"resume paused", 2, 2, Event::kApply, kReqResume, F, F, F, F, {2, 1, 0, 2, 1}, {}},
      {"resume suspended", 2, 3, Event::kApply, kReqResume, F, F, F, F, {2, 1, 0, 2, 1}, {}},
      {"resume active", 2, 1, Event::kApply, kReqResume, F, F, F, F, {2, 1, 5, 2, 1}, {}},
      {"start idle", 0, 0, Event::kApply, kReqStart, F, F, F, F, {1, 1, 0, 1, 1}, {}},
      {"start running", 2, 1, Event::kApply, kReqStart, F, F, F, F, {1, 1, 0, 1, 1}, {}},
      {"start finished", 4, 0, Event::kApply, kReqStart, F, F, F, F, {1, 1, 0, 1, 1}, {}},
      {"held while starting", 1, 1, Event::kApply, kReqEnd, F, F, F, F, {1, 1, 2, 1, 1}, {}},
      {"held while ending", 3, 1, Event::kApply, kReqPause, F, F, F, F, {3, 1, 3, 3, 1}, {}},
      {"unknown request stays", 2, 1, Event::kApply, 7, F, F, F, F, {2, 1, 7, 2, 1}, {}},
      {"negative request stays", 2, 1, Event::kApply, -1, F, F, F, F, {2, 1, -1, 2, 1}, {}},
      // Steps of one update call.
      {"start not done", 1, 1, Event::kUpdate, 0, F, T, T, F, {1, 1, 0, 1, 1}, {"start"}},
      {"start done", 1, 1, Event::kUpdate, 0, T, F, T, F, {2, 1, 0, 2, 1}, {"start", "update"}},
      {"running", 2, 1, Event::kUpdate, 0, T, F, T, F, {2, 1, 0, 2, 1}, {"update"}},
      {"wants to end", 2, 1, Event::kUpdate, 0, T, T, F, F, {3, 1, 0, 3, 1}, {"update", "end"}},
      {"end not done", 3, 1, Event::kUpdate, 0, T, T, F, F, {3, 1, 0, 3, 1}, {"end"}},
      {"end done", 3, 1, Event::kUpdate, 0, T, T, T, F, {3, 1, 0, 4, 0}, {"end"}},
      {"end done, restart", 3, 1, Event::kUpdate, 0, T, T, T, T, {1, 1, 0, 1, 1}, {"end"}},
      {"all at once", 1, 1, Event::kUpdate, 0, T, T, T, F, {3, 1, 0, 4, 0}, {"start", "update", "end"}},
      {"paused is not updated", 2, 2, Event::kUpdate, 0, T, T, T, F, {2, 2, 0, 2, 2}, {}},
      {"suspended is not updated", 2, 3, Event::kUpdate, 0, T, T, T, F, {2, 3, 0, 2, 3}, {}},
      {"finished is not updated", 4, 0, Event::kUpdate, 0, T, T, T, F, {4, 0, 0, 4, 0}, {}},
  };
  for (const Transition& t : table) {
    const uint32_t object = Made("X");
    // Registration leaves the object at {1, 1, 0, 1, 1}, so the row's state has to be forced after
    // it. Force also clears the pending word, which is why the request is written later.
    Force(object, t.life, t.run);
    scripts_[object] = {t.start, t.update, t.end, nullptr};
    rex::Store8(base(), object + kRestartFlag, t.restart);
    TakeLog();
    if (t.event == Event::kApply) {
      SetWord(object, kPendingRequest, t.request);
      Call(addr::kRegistryApplyRequest, {object});
    } else {
      Call(addr::kRegistryUpdateObject, {object});
    }
    EXPECT_EQ(StateOf(object), t.expected) << t.what;
    Strings steps;
    // Cuts a log entry at its first space, so "start X" becomes "start" and compares with the
    // table.
    for (auto& line : TakeLog()) steps.push_back(line.substr(0, line.find(' ')));
    EXPECT_EQ(steps, t.steps) << t.what;
    // The flag is used up by the restart; if it stayed set, the object would start again after
    // every end.
    if (t.restart) {
      EXPECT_EQ(rex::Load8(base(), object + kRestartFlag), 0) << t.what;
    }
    // Empties the list so that the next row begins with only its own object registered.
    Call(addr::kRegistryClearList);
  }
}

TEST_F(RegistryObjectTest, CanRequestFollowsTheRunMode) {
  const uint32_t object = Made("A");
  // Rows: run mode 0..3; columns: request 0..6.
  const int expected[4][7] = {
      {0, 1, 0, 0, 0, 0, 0},
      {0, 1, 1, 1, 1, 0, 0},
      {0, 1, 1, 0, 1, 1, 0},
      {0, 1, 1, 1, 0, 1, 0},
  };
  for (int32_t run = 0; run < 4; ++run) {
    // The life state is running throughout, so the answers differ by run mode alone. A mode
    // refuses the request that would lead to itself: row 2, paused, has 0 for request 3, pause,
    // but 1 for request 5, resume. Requests 0 and 6 are refused in all four rows.
    Force(object, kLifeRunning, run);
    for (int32_t request = 0; request < 7; ++request) {
      EXPECT_EQ(CallOn(addr::kRegistryCanRequest, object, uint32_t(request)), uint32_t(expected[run][request]))
          << "run " << run << " request " << request;
    }
  }
}

TEST_F(RegistryObjectTest, RequestsAreRefusedForUnlistedObjectsAndUnfitModes) {
  const uint32_t loose = Make("L");
  // The active run mode would allow all three requests, so a refusal can only come from the object
  // not being listed.
  SetWord(loose, kRunMode, kRunActive);
  for (uint32_t f : {addr::kRegistryRequestEnd, addr::kRegistryRequestPause, addr::kRegistryRequestSuspend}) {
    EXPECT_EQ(CallOn(f, loose), 0u) << std::hex << f;
  }
  EXPECT_EQ(Word(loose, kPendingRequest), 0);
  const uint32_t object = Made("A");
  Force(object, kLifeRunning, kRunActive);
  // An active object has nothing to resume; the refused request also leaves the pending word at 0.
  EXPECT_EQ(CallOn(addr::kRegistryRequestResume, object), 0u);
  EXPECT_EQ(Word(object, kPendingRequest), 0);
  Force(object, kLifeFinished, kRunOff);
  for (uint32_t f : {addr::kRegistryRequestEnd, addr::kRegistryRequestPause, addr::kRegistryRequestSuspend,
                     addr::kRegistryRequestResume}) {
    EXPECT_EQ(CallOn(f, object), 0u) << "a finished object can only be registered again";
  }
}

TEST_F(RegistryObjectTest, LaterRequestsReplaceEarlierOnes) {
  const uint32_t a = Made("A"), b = Made("B");
  // Brings both objects from starting to running. Without it the requests would be held, and the
  // run modes checked at the end would still be active.
  Update();
  ASSERT_EQ(StateOf(a), (State{2, 1, 0, 2, 1}));
  EXPECT_EQ(CallOn(addr::kRegistryRequestPause, a), 1u);
  // Both requests to A are accepted because its run mode stays active until the next update. There
  // is one pending word, so the suspend overwrites the pause. B's resume is judged by its current
  // mode, not by the waiting pause, and its refusal leaves that pause in place.
  EXPECT_EQ(CallOn(addr::kRegistryRequestSuspend, a), 1u);
  EXPECT_EQ(CallOn(addr::kRegistryRequestPause, b), 1u);
  EXPECT_EQ(CallOn(addr::kRegistryRequestResume, b), 0u) << "b is still active";
  Update();
  EXPECT_EQ(Word(a, kRunMode), kRunSuspended);
  EXPECT_EQ(Word(b, kRunMode), kRunPaused);
}

TEST_F(RegistryObjectTest, RequestsReachEveryDescendant) {
  const uint32_t parent = Made("P");
  const uint32_t child = Make("C"), grandchild = Make("G"), other = Made("O");
  ASSERT_TRUE(Add(child, 2, parent));
  ASSERT_TRUE(Add(grandchild, 2, child));
  Update();
  // The three generations now have different run modes: parent active, child paused, grandchild
  // suspended.
  Force(child, kLifeRunning, kRunPaused);
  Force(grandchild, kLifeRunning, kRunSuspended);

  // A pause reaches the paused child, which keeps it pending and tries again at every apply.
  EXPECT_EQ(CallOn(addr::kRegistryRequestPause, parent), 1u);
  EXPECT_EQ(Word(child, kPendingRequest), kReqPause);
  // Only the request's target is checked against its run mode. The child would refuse a pause of
  // its own, yet it receives this one and passes it on to the grandchild.
  EXPECT_EQ(Word(grandchild, kPendingRequest), kReqPause);
  Update();
  EXPECT_EQ(Word(parent, kRunMode), kRunPaused);
  EXPECT_EQ(StateOf(child), (State{2, 2, kReqPause, 2, 2}));
  EXPECT_EQ(Word(grandchild, kRunMode), kRunPaused);
  Update();
  EXPECT_EQ(Word(child, kPendingRequest), kReqPause);

  // An end reaches children and grandchildren whatever their mode.
  Force(child, kLifeRunning, kRunSuspended);
  EXPECT_EQ(CallOn(addr::kRegistryRequestEnd, parent), 1u);
  for (uint32_t o : {parent, child, grandchild}) EXPECT_EQ(Word(o, kPendingRequest), kReqEnd);
  EXPECT_EQ(Word(other, kPendingRequest), 0);
  Update();
  for (uint32_t o : {child, grandchild}) EXPECT_EQ(Word(o, kLifeState), kLifeEnding);

  // The tree walk itself makes no check and passes starts to no one.
  Call(addr::kRegistryRequestTree, {parent, kReqStart});
  EXPECT_EQ(Word(parent, kPendingRequest), kReqStart);
  EXPECT_EQ(Word(child, kPendingRequest), 0);
}

TEST_F(RegistryObjectTest, RequestToAStartingObjectWaitsForItsStart) {
  const uint32_t object = Made("A");
  scripts_[object].start = false;
  EXPECT_EQ(CallOn(addr::kRegistryRequestPause, object), 1u);
  Update();
  Update();
  EXPECT_EQ(StateOf(object), (State{1, 1, kReqPause, 1, 1}));
  scripts_[object].start = true;
  Update();
  // Requests are applied before the steps run. The start completes only after this update has
  // tried the pause, so the object runs one update as active and is paused in the following one.
  EXPECT_EQ(StateOf(object), (State{2, 1, kReqPause, 2, 1}));
  Update();
  EXPECT_EQ(StateOf(object), (State{2, 2, 0, 2, 2}));
}

TEST_F(RegistryObjectTest, Queries) {
  struct Row {
    int32_t life, run;
    uint32_t suspended, alive, running, ending;
  };
  // Run mode 0 counts as suspended while the object is idle (0/0) but not once it has finished
  // (4/0). Everything except finished is alive, and a paused object (2/2) is neither running nor
  // suspended.
  const Row rows[] = {
      {0, 0, 1, 1, 0, 0}, {1, 1, 0, 1, 0, 0}, {2, 1, 0, 1, 1, 0}, {2, 2, 0, 1, 0, 0},
      {2, 3, 1, 1, 0, 0}, {3, 1, 0, 1, 0, 1}, {4, 0, 0, 0, 0, 0},
  };
  const uint32_t object = Made("A");
  for (const Row& r : rows) {
    Force(object, r.life, r.run);
    EXPECT_EQ(CallOn(addr::kRegistryIsSuspended, object), r.suspended) << r.life << "/" << r.run;
    EXPECT_EQ(CallOn(addr::kRegistryIsAlive, object), r.alive) << r.life << "/" << r.run;
    EXPECT_EQ(CallOn(addr::kRegistryIsRunning, object), r.running) << r.life << "/" << r.run;
    EXPECT_EQ(CallOn(addr::kRegistryIsEnding, object), r.ending) << r.life << "/" << r.run;
  }
  // An object that is not listed answers 0 to every query.
  const uint32_t loose = Make("L");
  for (uint32_t f : {addr::kRegistryIsSuspended, addr::kRegistryIsAlive, addr::kRegistryIsRunning, addr::kRegistryIsEnding, addr::kRegistryContains}) {
    EXPECT_EQ(CallOn(f, loose), 0u) << std::hex << f;
  }
  EXPECT_EQ(CallOn(addr::kRegistryContains, object), 1u);
  // An argument wider than a byte ends up as 1 in the one-byte flag.
  Call(addr::kRegistrySetFixedRate, {object, 0x101});
  EXPECT_EQ(rex::Load8(base(), object + kFixedRate), 1);
}

TEST_F(RegistryObjectTest, ManagerLivesWhileReferenced) {
  const uint32_t manager = Manager();
  Made("A");
  Made("B");
  // SetUp holds the first reference, so this is the second. The thunk's release brings the count
  // back to one and the manager stays; the plain release then takes the last one and frees it.
  Call(addr::kRegistryManagerAddRef, {0x1234});
  EXPECT_EQ(Result(), 0x1234u);
  EXPECT_EQ(Manager(), manager);
  Call(addr::kRegistryManagerReleaseThunk, {0x1234});
  EXPECT_EQ(Manager(), manager);
  EXPECT_EQ(Count(), 2u);
  Call(addr::kRegistryManagerRelease);
  EXPECT_EQ(Manager(), 0u);
  EXPECT_EQ(rex::Load32(base(), addr::kRegistryManagerRefCount), 0u);
  // A and B are still registered at this point. Their own memory comes from Alloc, not the fake
  // heap, so they don't count as live blocks.
  EXPECT_TRUE(live_blocks().empty()) << "nodes, sentinel and manager are freed";
  // A fresh manager starts empty.
  Call(addr::kRegistryManagerAcquire);
  ASSERT_NE(Manager(), 0u);
  EXPECT_EQ(Count(), 0u);
  EXPECT_TRUE(Listed().empty());
}

TEST_F(RegistryObjectTest, WithoutAManagerNothingIsRegistered) {
  Call(addr::kRegistryManagerRelease);
  ASSERT_EQ(Manager(), 0u);
  // Constructing an object needs no manager; only adding it fails. Count and Listed are not used
  // here because they read through the manager pointer, which is 0.
  const uint32_t object = Make("A");
  EXPECT_FALSE(Add(object));
  EXPECT_EQ(CallOn(addr::kRegistryContains, object), 0u);
  // Updating and drawing without a manager must return quietly, with no step called.
  Update();
  Call(addr::kRegistryDrawPassA);
  EXPECT_TRUE(log_.empty());
}

}  // namespace
}  // namespace game::top_level
