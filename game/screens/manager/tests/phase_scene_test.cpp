// The phase-watch scene, its handlers, the asset groups and the group-B, mode-asset and group-C
// screens: calls in order, step words and results by step, emulated state and answers.
#include "machine_fixture.h"

namespace game::screens::testing {
namespace {

// The scene-function fixture is set up first and the phase neighbours are added on top, so these
// tests share its call log, emulated state and settable answers.
class PhaseSceneTest : public SceneFunctionsTest {
 protected:
  void SetUp() override {
    SceneFunctionsTest::SetUp();
    UsePhaseNeighbours();
  }
  // One byte links the phase functions: the event handler sets it, the scene's enter clears it and
  // the scene's update ends once it is set. Tests also write it directly in place of an event.
  uint8_t PhaseSeen() { return rex::Load8(base(), addr::kPhaseSceneListener + scene_listener::kEventSeen); }
};

// The enter asks for group A in this order, and the exit releases it in the same order. A busy
// member does not cut the polling short, so the whole list is expected even in rows that stay on
// step 2.
const Calls kGroupAPolls = {"setPoll(4)", "catPoll(2)", "setPoll(11)", "catPoll(9)"};

// Appends copies of the parts in order, so a shared list such as the polls can be used in several
// rows without being changed.
Calls Join(std::initializer_list<Calls> parts) {
  Calls all;
  for (const Calls& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// The values sit on both sides of each class boundary: 16 is still class 0 and 17 is class 1, then
// 18/19, 28/29 and 30/31. 255 is the largest value an event's phase byte can hold.
TEST_F(PhaseSceneTest, PhaseClassesByPhase) {
  for (auto [phase, cls] : {std::pair{0u, 0u}, {16u, 0u}, {17u, 1u}, {18u, 1u}, {19u, 2u}, {28u, 2u}, {29u, 3u},
                            {30u, 3u}, {31u, 4u}, {255u, 4u}}) {
    Call(addr::kPhaseClass, {phase});
    EXPECT_EQ(Result(), cls) << phase;
  }
}

// An event's old and new phase (e0, e1) decide by their classes; every event marks the listener.
TEST_F(PhaseSceneTest, EventHandlerByPhaseClasses) {
  struct Case {
    const char* name;
    uint8_t e0, e1;
    int32_t word;
    uint8_t flag;
    std::map<std::string, uint32_t> answers;
    Calls calls;
    int32_t scene, screen;  // requests, -1 for none
  };
  // Leaving class 3 is decided in a fixed order: mode 1 first, then flag C, then the event's own
  // flag. The first two rows from class 3 also carry flag 1 and still go to scene 3, so the mode
  // checks win over it. With mode 1 the handler does not even ask for flag C. With none of the
  // three, only overlay2 is called.
  const std::vector<Case> cases = {
      {"same class 0", 3, 5, 0, 0, {}, {}, -1, -1},
      {"same class 1, word 5", 17, 18, 5, 0, {}, {"overlay5(5)"}, -1, -1},
      {"same class 1, negative word", 18, 17, -1, 0, {}, {}, -1, -1},
      {"same class 2", 19, 25, 5, 1, {}, {}, -1, -1},
      {"from class 0", 5, 20, 0, 0, {}, {"overlay2"}, -1, -1},
      {"from class 2 past phase 19", 20, 5, 0, 0, {}, {"before19"}, -1, 10},
      {"from class 2 before phase 19", 20, 5, 0, 0, {{"before19", 1}}, {"before19"}, -1, -1},
      {"from class 3 in mode 1", 29, 5, 0, 1, {{"getMode", 1}}, {"getMode", "overlay8", "suspend(1)"}, 3, -1},
      {"from class 3 with flag C", 30, 5, 0, 1, {{"modeFlagC", 1}},
       {"getMode", "modeFlagC", "overlay8", "suspend(1)"}, 3, -1},
      {"from class 3 with the event's flag", 29, 5, 0, 1, {}, {"getMode", "modeFlagC", "overlay6"}, -1, 11},
      {"from class 3 in mode 0 only", 29, 5, 0, 0, {}, {"getMode", "modeFlagC", "overlay2"}, -1, -1},
      {"from class 1", 17, 5, 0, 1, {}, {}, -1, -1},
      {"from class 4", 31, 5, 0, 1, {}, {}, -1, -1},
  };
  const uint32_t event = Alloc(16);
  // Each case starts again from this copy, so an answer such as getMode 1 does not leak into the
  // cases after it.
  const std::map<std::string, uint32_t> defaults = answers_;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the request left by the case before; otherwise its pending byte would still be set
    // where this case expects no change.
    rex::FillGuest(base(), addr::kScreenManager, 0, manager::kSize);
    rex::Store8(base(), addr::kPhaseSceneListener + scene_listener::kEventSeen, 0);
    answers_ = defaults;
    for (const auto& [k, v] : c.answers) answers_[k] = v;
    // The old phase goes in the top byte of the first word and the new phase in the next one: 29
    // and 5 give 0x1D050000. The signed word follows at offset 4, and the flag is the top byte of
    // the word at offset 8.
    LayWords(event, {uint32_t(c.e0) << 24 | uint32_t(c.e1) << 16, uint32_t(c.word), uint32_t(c.flag) << 24});
    // Going through the listener's table also checks that the slot leads to this handler, which a
    // call by address would not.
    rex::CallVirtual(ctx, base(), addr::kPhaseSceneListener, scene_listener::kSlotOnEvent, {event});
    EXPECT_EQ(TakeCalls(), c.calls);
    EXPECT_EQ(PhaseSeen(), 1);
    // Without a request only the pending byte is checked; the next-scene field says nothing until
    // that byte is set.
    EXPECT_EQ(Byte(manager::kSceneChangePending), c.scene >= 0);
    if (c.scene >= 0) {
      EXPECT_EQ(Field(manager::kNextScene), c.scene);
    }
    EXPECT_EQ(Byte(manager::kScreenChangePending), c.screen >= 0);
    if (c.screen >= 0) {
      EXPECT_EQ(Field(manager::kNextScreen), c.screen);
    }
  }
}

TEST_F(PhaseSceneTest, PhaseSceneEnterBySteps) {
  const Calls subscribe = {"subscribe(0)", "subscribe(1)", "joinPending(4294967295)"};
  // Set beforehand so that the 0 read after the rows shows that the enter clears it.
  rex::Store8(base(), addr::kPhaseSceneListener + scene_listener::kEventSeen, 1);
  // A row gives the step word before, the state byte, the sub-state, the answers that differ from
  // the defaults, the calls, the step word after and the result. Steps fall through while nothing
  // is busy: from 0 the first row reaches 3 and returns 1 in a single call. suspend(1) comes first
  // whatever the step.
  RunRows(addr::kPhaseSceneEnter, manager::kSceneStep, {
      {"all at once", 0, 5, 0, {},
       Join({{"suspend(1)", "addListener", "setReq(4)", "catReq(2)", "setReq(11)", "catReq(9)"}, kGroupAPolls,
             subscribe, {"userContexts"}}), 3, 1},
      // Every member is polled even when the first is still busy.
      {"group A loading", 2, 5, 0, {{"setPoll(4)", 1}}, Join({{"suspend(1)"}, kGroupAPolls}), 2, 0},
      {"last member loading", 2, 5, 0, {{"catPoll(9)", 1}}, Join({{"suspend(1)"}, kGroupAPolls}), 2, 0},
      {"already entered", 3, 5, 0, {}, Join({{"suspend(1)"}, subscribe, {"userContexts"}}), 3, 1},
  });
  EXPECT_EQ(PhaseSeen(), 0);
  // Checked before the next rows, because the waiting join request there does ask for a scene
  // change.
  EXPECT_EQ(Byte(manager::kSceneChangePending), 0);
  // A join request already queued is handled as the join handler would.
  RunRows(addr::kPhaseSceneEnter, manager::kSceneStep, {
      {"join request waiting", 3, 5, 0, {{"joinPending", 1}},
       Join({{"suspend(1)"}, subscribe, {"overlay1", "suspend(1)", "modeCond(1)", "restart", "userContexts"}}), 3, 1},
  });
  // The enter still returns 1 in that row; the move to scene 3 is only requested.
  EXPECT_EQ(Field(manager::kNextScene), 3);
}

// Without an event the update makes one call and answers 0. With the byte set it makes the same
// call first, then shuts the timer down, answers 1 and requests both a scene and a screen.
TEST_F(PhaseSceneTest, PhaseSceneUpdateEndsOnTheFirstEvent) {
  EXPECT_EQ(Run(addr::kPhaseSceneUpdate), 0u);
  EXPECT_EQ(TakeCalls(), Calls{"pending(77,2)"});
  rex::Store8(base(), addr::kPhaseSceneListener + scene_listener::kEventSeen, 1);
  EXPECT_EQ(Run(addr::kPhaseSceneUpdate), 1u);
  EXPECT_EQ(TakeCalls(), (Calls{"pending(77,2)", "readMode", "timerCategory(0,2)", "flag5010D8", "timerFlag(0,1)",
                                "timerEnd(0)"}));
  EXPECT_EQ(Field(manager::kNextScene), 1);
  // A scene request clears a pending screen change, so the request for screen 7 has to come after
  // the one for scene 1 to be still pending here.
  EXPECT_EQ(Field(manager::kNextScreen), 7);
  EXPECT_EQ(Byte(manager::kScreenChangePending), 1);
}

TEST_F(PhaseSceneTest, PhaseSceneExitAndHandlers) {
  EXPECT_EQ(Run(addr::kPhaseSceneExit), 1u);
  EXPECT_EQ(TakeCalls(), (Calls{"suspend(1)", "removeListener", "unsubscribe(0)", "unsubscribe(1)", "spriteReset",
                                "keyGroupsOff", "setRel(4)", "catRel(2)", "setRel(11)", "catRel(9)", "modeSix"}));
  // With argument 0 the handler goes back to scene 0 without asking about the user. With a nonzero
  // argument it asks first, and a user who is not ready stops it there.
  Call(addr::kPhaseSceneSignInHandler, {0, 0});
  EXPECT_EQ(TakeCalls(), (Calls{"suspend(1)", "restart", "modeCond(0)"}));
  EXPECT_EQ(Field(manager::kNextScene), 0);
  EXPECT_EQ(Field(manager::kNextScreen), 2);
  Answer("userReady", 0);
  Call(addr::kPhaseSceneSignInHandler, {0, 0x40001000});
  EXPECT_EQ(TakeCalls(), (Calls{"activeUser", "userReady(2)"}));
  // The sign-in handler left a screen change pending; it must be gone before the join handler is
  // checked for requesting a scene alone.
  rex::FillGuest(base(), addr::kScreenManager, 0, manager::kSize);
  Call(addr::kPhaseSceneJoinHandler, {0, 0x40001000});
  EXPECT_EQ(TakeCalls(), (Calls{"overlay1", "suspend(1)", "modeCond(1)", "restart"}));
  EXPECT_EQ(Field(manager::kNextScene), 3);
  EXPECT_EQ(Byte(manager::kScreenChangePending), 0);
}

TEST_F(PhaseSceneTest, GroupBScreenBySteps) {
  // A nonzero optionZero picks set 18 with catalogue 16, and zero picks 13 with 11. The option is
  // asked again for the requests, the polls and the release rather than remembered, so its answer
  // has to stay the same from enter to exit for the same assets to be named.
  const Calls request18 = {"optionZero", "setReq(6)", "catReq(4)", "setReq(18)", "catReq(16)"};
  const Calls polls18 = {"optionZero", "setPoll(6)", "catPoll(4)", "setPoll(18)", "catPoll(16)"};
  // Step 9 is out of range and runs as step 0. With sub-state 18 already there, that call gets as
  // far as step 4 but still answers 0; the next call, entered on step 4, shows the overlay, starts
  // the HUD and answers 1.
  RunRows(addr::kGroupBScreenEnter, manager::kScreenStep, {
      // Entered before phase 19 the screen skips its request and only lets the machine run.
      {"before phase 19", 0, 5, 0, {{"before19", 1}}, {"before19", "suspend(0)"}, 3, 0},
      {"load, then wait for sub-state 18", 0, 5, 0, {},
       Join({{"before19", "suspend(1)"}, request18, polls18, {"suspend(0)", "before19"}}), 3, 0},
      {"the option picks set 13, catalogue 11", 9, 5, 18, {{"optionZero", 0}},
       {"before19", "suspend(1)", "optionZero", "setReq(6)", "catReq(4)", "setReq(13)", "catReq(11)", "optionZero",
        "setPoll(6)", "catPoll(4)", "setPoll(13)", "catPoll(11)", "suspend(0)", "before19"}, 4, 0},
      {"group B loading", 2, 5, 0, {{"catPoll(4)", 1}}, polls18, 2, 0},
      {"sub-state 18", 3, 5, 18, {}, {"before19"}, 4, 0},
      {"done", 4, 5, 0, {}, {"overlay0", "hudStart(0)"}, 4, 1},
  });
  // On step 3, before phase 19 and with the machine stopped, the enter requests screen 10 and
  // stays where it is. The row runs apart from the others so that the field read next is its own
  // request.
  RunRows(addr::kGroupBScreenEnter, manager::kScreenStep, {
      {"stopped before phase 19", 3, 5, 18, {{"before19", 1}}, {"before19", "isSuspended"}, 3, 0},
  });
  EXPECT_EQ(Field(manager::kNextScreen), 10);
  EXPECT_EQ(Run(addr::kGroupBScreenExit), 1u);
  EXPECT_EQ(TakeCalls(), (Calls{"hudEnd", "suspend(1)", "spriteReset", "optionZero", "setRel(6)", "catRel(4)",
                                "setRel(18)", "catRel(16)"}));
}

TEST_F(PhaseSceneTest, ModeAssetScreenBySteps) {
  // The music follows the course word: 1, 2, 3 -> tracks 3, 8, 13; anything else -> 6.
  for (auto [course, track] : {std::pair{1u, 3u}, {2u, 8u}, {3u, 13u}, {0u, 6u}, {7u, 6u}}) {
    SCOPED_TRACE(course);
    Answer("course", course);
    RunRows(addr::kModeAssetScreenEnter, manager::kScreenStep, {
        {"all at once", 0, 5, 0, {},
         {"suspend(1)", "assetsRequest", "course", "music(" + std::to_string(track) + ",1)", "before19", "readMode",
          "entrySet(2)", "assetsPoll", "before19", "suspend(0)", "before19"}, 4, 0},
    });
  }
  // The course is still 7 from the loop above, hence track 6. Before phase 19, step 2 needs the
  // object gone as well as the assets loaded. Step 3 waits while either the state byte or the
  // sub-state is 19, and then for phase 19; step 4 looks at none of these.
  RunRows(addr::kModeAssetScreenEnter, manager::kScreenStep, {
      {"before phase 19: device memory published", 1, 5, 0, {{"before19", 1}, {"objectGone", 0}},
       {"assetsRequest", "course", "music(6,1)", "before19", "copyBlock", "publish", "readMode", "entrySet(2)",
        "assetsPoll", "before19", "objectGone"}, 2, 0},
      {"assets loading", 2, 5, 0, {{"assetsPoll", 1}}, {"assetsPoll"}, 2, 0},
      {"state byte 19", 3, 19, 0, {}, {}, 3, 0},
      {"sub-state 19", 3, 5, 19, {}, {}, 3, 0},
      {"before phase 19", 3, 5, 0, {{"before19", 1}}, {"before19"}, 3, 0},
      {"done", 4, 19, 19, {}, {"overlay0", "soundStart", "pauseStart"}, 4, 1},
  });
  // A nonzero value is left in the float register so that the 0.0 seen by padFloat must have been
  // put there by the exit. The call text shows only the integer arguments.
  ctx.f1 = 9.0;
  EXPECT_EQ(Run(addr::kModeAssetScreenExit), 1u);
  EXPECT_EQ(TakeCalls(), (Calls{"suspend(1)", "spriteReset", "assetsRelease", "soundReset", "pauseStop",
                                "vibStop(0,4294967295)", "padFloat(0,0)"}));
  EXPECT_EQ(pad_float_->calls().back().f1, 0.0);
}

TEST_F(PhaseSceneTest, GroupCScreenBySteps) {
  const Calls polls = {"setPoll(5)", "catPoll(3)", "setPoll(12)", "catPoll(10)"};
  // Even with the assets loaded at once the enter takes three calls: 0 to 3, then 3 to 4, and only
  // the call entered on step 4 returns 1.
  RunRows(addr::kGroupCScreenEnter, manager::kScreenStep, {
      {"loaded at once", 0, 5, 0, {},
       Join({{"suspend(1)", "setReq(5)", "catReq(3)", "setReq(12)", "catReq(10)"}, polls, {"suspend(0)"}}), 3, 0},
      {"loading", 2, 5, 0, {{"setPoll(12)", 1}}, polls, 2, 0},
      {"one more frame", 3, 5, 0, {}, {}, 4, 0},
      {"done", 4, 5, 0, {}, {"overlay0"}, 4, 1},
  });
  EXPECT_EQ(Run(addr::kGroupCScreenExit), 1u);
  EXPECT_EQ(TakeCalls(), (Calls{"suspend(1)", "spriteReset", "setRel(5)", "catRel(3)", "setRel(12)", "catRel(10)"}));
}

}  // namespace
}  // namespace game::screens::testing
