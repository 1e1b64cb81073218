// The game scene and the hold, play and wait screens: for each step word, emulated state and set
// of answers, the calls made in order, the step word after and the result.
#include "machine_fixture.h"

namespace game::screens::testing {
namespace {

TEST_F(SceneFunctionsTest, GameSceneEnterBySteps) {
  const Calls subscribe = {"addListener", "subscribe(0)", "userContexts"};
  // Copies the common opening calls and appends the tail, for rows that begin at step 0; rows
  // entered on a later step list their calls in full, since the subscription is not repeated.
  auto with = [&](Calls tail) {
    Calls c = subscribe;
    c.insert(c.end(), tail.begin(), tail.end());
    return c;
  };
  // A previous scene other than 6 keeps the machine restart out of these rows.
  SetField(manager::kPreviousScene, 3);
  // Each row gives the step before, state byte, sub-state, changed answers, calls, step after and
  // result. Steps fall through until something is not ready: loading assets hold step 2, and a
  // machine that still runs holds step 3. State bytes 0 and 1 add suspend(0) before the request,
  // while 2 and 5 do not.
  RunRows(addr::kGameSceneEnter, manager::kSceneStep, {
      {"all at once", 0, 5, 0, {}, with({"assetsRequest", "assetsPoll", "isSuspended", "addChild"}), 4, 1},
      {"a step word out of range starts over", 9, 2, 0, {}, with({"assetsRequest", "assetsPoll", "isSuspended", "addChild"}), 4, 1},
      {"state byte 1 lets the machine run", 0, 1, 0, {{"assetsPoll", 1}}, with({"suspend(0)", "assetsRequest", "assetsPoll"}), 2, 0},
      {"state byte 0 too", 0, 0, 0, {{"assetsPoll", 1}}, with({"suspend(0)", "assetsRequest", "assetsPoll"}), 2, 0},
      {"assets still loading", 2, 5, 0, {{"assetsPoll", 1}}, {"assetsPoll"}, 2, 0},
      {"machine still running", 2, 5, 0, {{"isSuspended", 0}}, {"assetsPoll", "isSuspended"}, 3, 0},
      {"machine stopped", 3, 5, 0, {}, {"isSuspended", "addChild"}, 4, 1},
      {"last step", 4, 5, 0, {}, {"addChild"}, 4, 1},
  });
  // The call text carries no arguments for addChild, so they are read from the registers of the
  // last call: the task in r3 and its name in r4.
  EXPECT_EQ(add_child_->calls().back().r3, kPendingTask);
  EXPECT_EQ(add_child_->calls().back().r4, addr::kPendingValueTaskName);
}

// Coming from scene 6, the machine restarts before the assets are requested.
TEST_F(SceneFunctionsTest, GameSceneEnterFromSceneSixRestartsTheMachine) {
  SetField(manager::kPreviousScene, 6);
  // Loading assets stop both rows at step 2, which keeps the lists to the part that differs. With
  // state byte 1 suspend(0) appears twice: once before the restart because of scene 6, and once
  // after it because of the state byte.
  RunRows(addr::kGameSceneEnter, manager::kSceneStep, {
      {"from scene 6, state 5", 0, 5, 0, {{"assetsPoll", 1}},
       {"addListener", "subscribe(0)", "userContexts", "suspend(0)", "restart", "assetsRequest", "assetsPoll"}, 2, 0},
      {"from scene 6, state 1", 0, 1, 0, {{"assetsPoll", 1}},
       {"addListener", "subscribe(0)", "userContexts", "suspend(0)", "restart", "suspend(0)", "assetsRequest",
        "assetsPoll"}, 2, 0},
  });
}

// The update leaves to scene 3 on A, on the start button or on a waiting join request, only while
// the frame clock's flag C is clear, the next scene is not 0 and the program's flag is set.
TEST_F(SceneFunctionsTest, GameSceneUpdateLeavesOnAPressOrAJoinRequest) {
  struct Case {
    const char* name;
    int32_t next_scene;
    std::map<std::string, uint32_t> answers;
    Calls calls;
    bool leaves;
  };
  const Calls leave = {"confirm", "pending(77,0)"};
  // Takes the first list by value, so the shared lists stay unchanged and calls can be nested, as
  // in the start and join rows.
  auto then = [](Calls a, const Calls& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  // The order matters, since each check can end the update: flag C and the next scene come before
  // the program's flag, and the buttons are read only after that.
  const Calls checks = {"pending(77,1)", "frameFlagC", "screenFlag", "pressedA"};
  // pressedA answers 0 for a press, the reverse of pressing, so its default means not pressed. The
  // sources are tried as A, start, then join, and the first that applies ends the search: with A
  // pressed, neither pressing nor joinPending is called.
  const std::vector<Case> cases = {
      {"A pressed", 1, {{"pressedA", 0}}, then(checks, leave), true},
      {"start pressed", 1, {{"pressing", 1}}, then(then(checks, {"pressing(512,0)"}), leave), true},
      {"join request", 1, {{"joinPending", 1}}, then(then(checks, {"pressing(512,0)", "joinPending(4294967295)"}), leave), true},
      {"nothing", 1, {}, then(checks, {"pressing(512,0)", "joinPending(4294967295)"}), false},
      {"next scene 0 ignores A", 0, {{"pressedA", 0}}, {"pending(77,1)", "frameFlagC"}, false},
      {"flag C set", 1, {{"pressedA", 0}, {"frameFlagC", 1}}, {"pending(77,1)", "frameFlagC"}, false},
      {"program flag clear", 1, {{"pressedA", 0}, {"screenFlag", 0}}, {"pending(77,1)", "frameFlagC", "screenFlag"}, false},
  };
  const std::map<std::string, uint32_t> defaults = answers_;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rex::FillGuest(base(), addr::kScreenManager, 0, manager::kSize);
    // Has to follow the fill, which would otherwise leave next scene 0, the value that makes the
    // update ignore the buttons.
    SetField(manager::kNextScene, c.next_scene);
    answers_ = defaults;
    for (const auto& [k, v] : c.answers) answers_[k] = v;
    // The result is 0 even when the scene leaves. The change goes through the request checked
    // below, not through the update's answer.
    EXPECT_EQ(Run(addr::kGameSceneUpdate), 0u);
    EXPECT_EQ(TakeCalls(), c.calls);
    EXPECT_EQ(Byte(manager::kSceneChangePending), c.leaves ? 1 : 0);
    if (c.leaves) {
      EXPECT_EQ(Field(manager::kNextScene), 3);
    }
  }
}

// Only event 0 is unsubscribed, matching the single subscription made on enter. The machine is
// stopped before the listener and the assets go.
TEST_F(SceneFunctionsTest, GameSceneExitUndoesTheEnter) {
  EXPECT_EQ(Run(addr::kGameSceneExit), 1u);
  EXPECT_EQ(TakeCalls(), (Calls{"suspend(1)", "removeListener", "unsubscribe(0)", "spriteReset", "keyGroupsOff",
                                "assetsRelease", "sharedWord(4660)"}));
}

// A sign-in broadcast with no argument, or with a ready active user, returns to scene 0, screen 2.
TEST_F(SceneFunctionsTest, SignInHandlerReturnsToTheTitle) {
  struct Case {
    uint32_t argument, ready;
    Calls calls;
    bool returns;
  };
  const Calls back = {"suspend(1)", "restart", "stateReset"};
  // Argument 0 skips the user check altogether. With a nonzero argument the active user, 2, must
  // be ready, or the handler stops after asking.
  for (const Case& c : {Case{0, 0, back, true}, Case{0x40001000, 1, {"activeUser", "userReady(2)", "suspend(1)", "restart", "stateReset"}, true},
                        Case{0x40001000, 0, {"activeUser", "userReady(2)"}, false}}) {
    SCOPED_TRACE(std::to_string(c.argument) + "/" + std::to_string(c.ready));
    rex::FillGuest(base(), addr::kScreenManager, 0, manager::kSize);
    Answer("userReady", c.ready);
    Call(addr::kGameSceneSignInHandler, {0, c.argument});
    EXPECT_EQ(TakeCalls(), c.calls);
    // Scene 0 is also what the cleared record holds, so it is the pending bytes that tell a
    // request from no request.
    EXPECT_EQ(Byte(manager::kSceneChangePending), c.returns ? 1 : 0);
    EXPECT_EQ(Byte(manager::kScreenChangePending), c.returns ? 1 : 0);
    if (c.returns) {
      EXPECT_EQ(Field(manager::kNextScene), 0);
      EXPECT_EQ(Field(manager::kNextScreen), 2);
    }
  }
}

// Through the listener's table, as the dispatcher calls it.
TEST_F(SceneFunctionsTest, EventHandlerStopsTheMachineOrMarksTheEvent) {
  // The listener's first word points to its table, and the handler is the table's second word. The
  // virtual call reads both, so they must be laid before an event is sent.
  LayWords(addr::kGameSceneListener, {addr::kGameSceneListenerVtable});
  LayWords(addr::kGameSceneListenerVtable, {0, addr::kGameSceneEventHandler});
  const uint32_t event = Alloc(16);
  struct Case {
    std::array<uint8_t, 4> e;
    Calls calls;
    uint8_t seen;
  };
  // First byte 2 with second byte 0 or 1 stops the machine and leaves the seen byte alone; with
  // second byte 2 nothing happens. The two events with first byte 0 only mark the listener. The
  // last two bytes are 5 in some rows to show that they do not change those outcomes.
  for (const Case& c : {Case{{2, 0, 0, 0}, {"suspend(1)", "rankings"}, 0}, Case{{2, 1, 5, 5}, {"suspend(1)", "rankings"}, 0},
                        Case{{3, 1, 5, 5}, {}, 0}, Case{{2, 2, 0, 0}, {}, 0}, Case{{0, 2, 1, 0}, {}, 1},
                        Case{{0, 7, 0, 1}, {}, 1}}) {
    SCOPED_TRACE(std::to_string(c.e[0]) + "," + std::to_string(c.e[1]));
    rex::Store8(base(), addr::kGameSceneListener + scene_listener::kEventSeen, 0);
    // Copied byte by byte, so e[0] lands at the event's first address whatever the byte order of
    // guest words.
    rex::CopyToGuest(base(), event, c.e.data(), 4);
    rex::CallVirtual(ctx, base(), addr::kGameSceneListener, scene_listener::kSlotOnEvent, {event});
    EXPECT_EQ(TakeCalls(), c.calls);
    EXPECT_EQ(EventSeen(), c.seen);
  }
}

TEST_F(SceneFunctionsTest, HoldScreenEnterBySteps) {
  const Calls start = {"glEnter", "clockUpdate"};
  // State 8, state 30 and sub-state 10 send step 0 to step 1 with the machine running; otherwise
  // it goes straight to 2. Step 1 stops the machine once the state allows it. Steps 2 and 3 each
  // take a call of their own, so the shortest way is 0, 2, 3 and then result 1. The last step no
  // longer looks at the state.
  RunRows(addr::kHoldScreenEnter, manager::kScreenStep, {
      {"ready at once: no resume, no suspend", 0, 5, 0, {}, start, 2, 0},
      {"state 8 lets the machine run", 0, 8, 0, {}, {"glEnter", "clockUpdate", "suspend(0)"}, 1, 0},
      {"state 30", 7, 30, 0, {}, {"glEnter", "clockUpdate", "suspend(0)"}, 1, 0},
      {"sub-state 10", 0, 5, 10, {}, {"glEnter", "clockUpdate", "suspend(0)"}, 1, 0},
      {"still excluded", 1, 5, 8, {}, {}, 1, 0},
      {"ready: the machine stops", 1, 5, 2, {}, {"suspend(1)"}, 2, 0},
      {"publish and music", 2, 5, 2, {}, {"copyBlock", "publish", "readMode", "entrySet(2)", "music(7,1)"}, 3, 0},
      {"done", 3, 8, 8, {}, {}, 3, 1},
  });
}

TEST_F(SceneFunctionsTest, HoldScreenWaitsForTheFirstDisplayObject) {
  Answer("aAlive", 1);
  EXPECT_EQ(Run(addr::kHoldScreenUpdate), 0u);
  Answer("aAlive", 0);
  EXPECT_EQ(Run(addr::kHoldScreenUpdate), 1u);
  EXPECT_EQ(Run(addr::kHoldScreenExit), 1u);
  // The log is taken once for the three runs: one aAlive for each update, then the two calls of
  // the exit.
  EXPECT_EQ(TakeCalls(), (Calls{"aAlive", "aAlive", "aEnd", "glLeave"}));
}

TEST_F(SceneFunctionsTest, PlayScreenEnterBySteps) {
  const Calls start = {"sharedWord(4660)", "clockUpdate", "suspend(0)"};
  // Set before the rows to find out which step clears it: it is still 1 after steps 0 and 1, and 0
  // once step 2 has run.
  rex::Store8(base(), addr::kGameSceneListener + scene_listener::kEventSeen, 1);
  // Step 1 passes only when neither the state byte nor the sub-state is 2. With 5 and 5 it follows
  // step 0 in the same call, giving 2; with state byte 2 the step word stays at 1.
  RunRows(addr::kPlayScreenEnter, manager::kScreenStep, {
      {"steps 0 and 1 in one call", 0, 5, 5, {}, start, 2, 0},
      {"state 2 holds step 1", 0, 2, 0, {}, start, 1, 0},
      {"sub-state 2 too", 1, 0, 2, {}, {}, 1, 0},
      {"neither is 2", 1, 0, 0, {}, {}, 2, 0},
  });
  EXPECT_EQ(EventSeen(), 1);
  RunRows(addr::kPlayScreenEnter, manager::kScreenStep, {{"done", 2, 2, 2, {}, {"overlay0"}, 2, 1}});
  EXPECT_EQ(EventSeen(), 0);
}

TEST_F(SceneFunctionsTest, PlayScreenRunsUntilTheListenerSawAnEvent) {
  // The machine is told to run on both updates, with or without an event; the seen byte adds
  // overlay3 and turns the answer to 1.
  EXPECT_EQ(Run(addr::kPlayScreenUpdate), 0u);
  EXPECT_EQ(TakeCalls(), Calls{"suspend(0)"});
  rex::Store8(base(), addr::kGameSceneListener + scene_listener::kEventSeen, 1);
  EXPECT_EQ(Run(addr::kPlayScreenUpdate), 1u);
  EXPECT_EQ(TakeCalls(), (Calls{"suspend(0)", "overlay3"}));
  // The music goes on only into the game scene.
  for (auto [next, calls] : {std::pair{2, Calls{"suspend(1)", "startedFlag(1)", "spriteReset"}},
                             {3, Calls{"suspend(1)", "startedFlag(1)", "spriteReset", "streamStop(0)"}}}) {
    SetField(manager::kNextScene, next);
    EXPECT_EQ(Run(addr::kPlayScreenExit), 1u);
    EXPECT_EQ(TakeCalls(), calls);
  }
}

TEST_F(SceneFunctionsTest, WaitScreenEndsOnTheSecondDisplayObjectOrTheStatusFlag) {
  EXPECT_EQ(Run(addr::kWaitScreenEnter), 1u);
  EXPECT_EQ(TakeCalls(), Calls{"clockUpdate"});
  // The polls are the same in the three cases: a finished display object does not keep the status
  // records from being read.
  const Calls polls = {"pendingFlag(77,0)", "bAlive", "statusRecord(0)", "statusRecord(1)"};
  // Either condition is enough. Alive with flag 0 goes on waiting, while an object that is gone,
  // or a flag of 1 with the object still alive, ends the screen.
  for (auto [alive, flag, done] : {std::tuple{1u, 0, 0u}, {0u, 0, 1u}, {1u, 1, 1u}}) {
    Answer("bAlive", alive);
    // The flag is written into the record that the status call hands back, so it is set in guest
    // memory and not as an answer.
    rex::Store8(base(), status_record_ + sound::addr::kStatusRecordFlag, uint8_t(flag));
    EXPECT_EQ(Run(addr::kWaitScreenUpdate), done);
    EXPECT_EQ(TakeCalls(), polls);
  }
  EXPECT_EQ(Run(addr::kWaitScreenExit), 1u);
  EXPECT_EQ(TakeCalls(), (Calls{"pendingFlag(77,1)", "bEnd"}));
  // This update applies the sound parameters and answers 0, so it does not end its screen here.
  EXPECT_EQ(Run(addr::kSoundParamScreenUpdate), 0u);
  EXPECT_EQ(TakeCalls(), Calls{"soundApply"});
}

}  // namespace
}  // namespace game::screens::testing
