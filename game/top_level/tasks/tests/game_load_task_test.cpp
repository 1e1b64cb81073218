// The game load task over the real registry: every state with its polls held for a few frames, the
// title object by region, the held-button cue, ending early, the draw, and the assets' shutdown.

#include <map>
#include <string>
#include <vector>

#include "game/assets/addresses.h"
#include "game/assets/id_object_layout.h"
#include "game/bridges/addresses.h"
#include "game/graphics/addresses.h"
#include "game/input/addresses.h"
#include "game/machine/addresses.h"
#include "game/models/addresses.h"
#include "game/services/addresses.h"
#include "game/shared_store/addresses.h"
#include "game/sound/addresses.h"
#include "game/text_draw/addresses.h"
#include "game/top_level/tasks_layout.h"
#include "game/top_level/testing/registry_fixture.h"
#include "guest/containers.h"

namespace game::top_level {
namespace {

using Strings = std::vector<std::string>;

// Checks the game load task by what it asks of its neighbours and in what order. The fixture
// scripts the neighbours to log their calls and lets a poll stay busy for a chosen number of
// calls. Tests either run registry frames from Begin, or call Start, force the state word and call
// Update or Draw directly. The title object is reduced to id 90 with settings for finished, gone
// and current value. A derived fixture adds layout points and text scripts for the draw, and the
// last test covers the assets' init and shutdown.
class LoadTaskTest : public testing::RegistryTest {
 protected:
  static constexpr uint32_t kTask = addr::kGameLoadTask;

  // A neighbour that logs "name" or "name arg" and answers `busy_[name]` while that count lasts
  // (polls: nonzero while loading; a count runs down one per call), else `done`.
  void Neighbour(uint32_t address, const std::string& name, bool with_arg, uint32_t done = 0) {
    // The busy count is looked up by the whole log entry, argument included, so "poll 19" and
    // "poll 8" run down separately. An entry without a count is inserted at 0 and answers `done`
    // at once.
    FakeAt(address).Does([this, name, with_arg, done](PPCContext& c, uint8_t*) {
      const std::string entry = with_arg ? name + " " + std::to_string(uint32_t(c.r3)) : name;
      notes_.push_back(entry);
      int& busy = busy_[entry];
      if (busy > 0) {
        --busy;
        // The busy answer is the opposite of `done`. A poll that ends on 0 answers 1 while busy;
        // "modelsReady", "startup" and "signal" end on 1 and so answer 0 until their count runs
        // out.
        c.r3 = done == 0 ? 1 : 0;
      } else {
        c.r3 = done;
      }
    });
  }

  void SetUp() override {
    RegistryTest::SetUp();
    Neighbour(sound::addr::kSoundStreamPlay, "stream", false);
    // This script answers in place of the plain logger above. It checks the first two arguments
    // and logs the third, which is what separates the opening "stream 1" from the cue's "stream
    // 0".
    FakeAt(sound::addr::kSoundStreamPlay).Does([this](PPCContext& c, uint8_t*) {
      EXPECT_EQ(uint32_t(c.r3), 0u);
      EXPECT_EQ(uint32_t(c.r4), addr::kTitleStreamName);
      notes_.push_back("stream " + std::to_string(uint32_t(c.r5)));
    });
    Neighbour(td::kDisplayParamsUpdate, "params", false);
    Neighbour(td::kAssetSetRequest, "setRequest", true);
    Neighbour(td::kAssetSetPoll, "setPoll", true);
    Neighbour(td::kAssetSetRelease, "setRelease", true);
    Neighbour(as::kAssetCatalogRequest, "request", true);
    Neighbour(as::kAssetCatalogPoll, "poll", true);
    Neighbour(as::kAssetCatalogRelease, "release", true);
    Neighbour(graphics::addr::kFontSetLoadStart, "fontStart", false);
    Neighbour(graphics::addr::kFontSetPoll, "fontPoll", false);
    Neighbour(td::kTextTableLoadStart, "textStart", false);
    Neighbour(td::kTextTablePoll, "textPoll", false);
    Neighbour(sound::addr::kSoundDataLoad, "bankStart", false);
    Neighbour(sound::addr::kSoundDataPoll, "bankPoll", false);
    Neighbour(models::addr::kSceneResourceMarkDone, "modelsRequest", false);
    Neighbour(models::addr::kSceneResourceWait, "modelsReady", false, 1);
    Neighbour(machine::addr::kMachineControlClear, "clear", false);
    Neighbour(machine::addr::kMachineSetupMemory, "setup", false);
    Neighbour(machine::addr::kMachineStartup, "startup", false, 1);
    Neighbour(addr::kMachineTaskRegister, "register", false, 1);
    Neighbour(machine::addr::kMachineProgramSignal, "signal", false, 1);
    Neighbour(addr::kMachineTaskSetSuspended, "suspend", true);
    Neighbour(shared_store::addr::kLoaderJobReset, "jobReset", false);
    Neighbour(shared_store::addr::kLoaderStep, "jobStep", false);
    Neighbour(bridges::addr::kStateBuffersAlloc, "buffers", false);
    Neighbour(graphics::addr::kGlEnterSuspendMode, "suspendMode", false);
    Neighbour(graphics::addr::kGlLeaveSuspendMode, "leaveSuspendMode", false);
    Neighbour(as::kIdObjectQueueDestroy, "destroy", true);
    // The default answer is 0, which the task takes as player 0 holding the button, not as nobody;
    // nobody is -1.
    Neighbour(input::addr::kInputPlayerHolding, "holding", true);
    // Frames draw as well once the task is far enough on. With no points collected there is no
    // box, so the draw prints nothing and adds no notes to the frame table.
    FakeAt(as::kIdObjectApplyDesc);  // an empty layout: no load text
    FakeAt(services::addr::kGameRegionClass).Does([this](PPCContext& c, uint8_t*) { c.r3 = region_; });
    // Keeps the descriptor words in the order key, element, start marker, end marker, flags,
    // space. The region test compares the whole vector, so its expected values must follow the
    // same order.
    FakeAt(as::kIdObjectCreate).Does([this](PPCContext& c, uint8_t* b) {
      const uint32_t desc = uint32_t(c.r3);
      title_ = {rex::Load32(b, desc + assets::id_desc::kKey), rex::Load32(b, desc + assets::id_desc::kElementKey),
                rex::Load32(b, desc + assets::id_desc::kStartMarker), rex::Load32(b, desc + assets::id_desc::kEndMarker),
                rex::Load32(b, desc + assets::id_desc::kFlags), rex::Load32(b, desc + assets::id_desc::kSpace)};
      notes_.push_back("create");
      c.r3 = 90;
    });
    FakeAt(as::kIdObjectVcall13).Does([this](PPCContext& c, uint8_t*) { c.r3 = finished_ ? 1 : 0; });
    value_at_ = Alloc(16);
    FakeAt(as::kIdObjectVcall24).Does([this](PPCContext& c, uint8_t* b) {
      rex::StoreF32(b, value_at_, value_);
      c.r3 = gone_ ? 0 : value_at_;
    });
    // The cue levels are read from guest memory, so they are seeded here: 0.25 for region 0, 0.5
    // for the other regions tested, and -1 as the level that marks a cue already used.
    rex::StoreF32(base(), addr::kNoCueLevel, -1.0f);
    rex::StoreF32(base(), addr::kTitleCueLevel, 0.5f);
    rex::StoreF32(base(), addr::kTitleCueLevelClass0, 0.25f);
    Call(addr::kRegistryObjectConstruct, {kTask});
    // Follows the constructor call so that the task's own vtable is the one left in the first
    // word.
    rex::Store32(base(), kTask, addr::kGameLoadTaskVtable);
  }

  int32_t State() { return int32_t(rex::Load32(base(), kTask + load_task::kState)); }
  // Takes the notes and leaves the log empty, which lets the frame table check one frame at a
  // time.
  Strings Notes() { return std::exchange(notes_, {}); }
  bool Begin() {
    Call(addr::kGameLoadTaskBegin);
    return Result() != 0;
  }

  Strings notes_;
  std::map<std::string, int> busy_;
  std::vector<uint32_t> title_;
  uint32_t region_ = 0, value_at_ = 0;
  float value_ = 0.0f;
  bool finished_ = false, gone_ = false;
};

// A count of 2 means two busy answers and then a ready one, so the task moves on in the third
// frame that polls. Holding the last poll of a group also shows that the polls before it are asked
// again on each waiting frame.
TEST_F(LoadTaskTest, RunsStateByStateWithEveryWaitHeld) {
  // Each wait is held for two frames by its last poll.
  busy_ = {{"poll 19", 2},  {"textPoll", 2}, {"poll 8", 2},   {"setPoll 10", 2}, {"bankPoll", 2},
           {"modelsReady", 2}, {"startup", 2}, {"signal", 2}, {"jobStep", 2}};
  ASSERT_TRUE(Begin());
  struct Frame_ {
    int32_t state_after;
    Strings notes;
  };
  // Each row is one frame: the state left behind and the calls made in it. In state 14 the waits
  // add up instead of overlapping: "bankPoll" is busy for two frames, during which "modelsReady"
  // is not asked, then "modelsReady" is busy for two more, and the fifth frame reaches 15. A state
  // missing from the first column, such as 6, is not one that a frame ends in here.
  const std::vector<Frame_> frames = {
      {2, {"suspendMode", "stream 1", "params", "setRequest 21", "request 19"}},
      {2, {"setPoll 21", "poll 19"}},
      {2, {"setPoll 21", "poll 19"}},
      {5, {"setPoll 21", "poll 19", "create", "params", "fontStart", "setRequest 0", "setRequest 1", "textStart"}},
      {5, {"fontPoll", "setPoll 0", "setPoll 1", "textPoll"}},
      {5, {"fontPoll", "setPoll 0", "setPoll 1", "textPoll"}},
      {7, {"fontPoll", "setPoll 0", "setPoll 1", "textPoll"}},
      {8, {"request 1", "request 0", "request 17", "request 2", "request 9", "request 8"}},
      {8, {"poll 1", "poll 0", "poll 17", "poll 2", "poll 9", "poll 8"}},
      {8, {"poll 1", "poll 0", "poll 17", "poll 2", "poll 9", "poll 8"}},
      {9, {"poll 1", "poll 0", "poll 17", "poll 2", "poll 9", "poll 8"}},
      {10, {}},
      {11, {"setRequest 3", "setRequest 2", "setRequest 19", "setRequest 4", "setRequest 11", "setRequest 10"}},
      {11, {"setPoll 3", "setPoll 2", "setPoll 19", "setPoll 4", "setPoll 11", "setPoll 10"}},
      {11, {"setPoll 3", "setPoll 2", "setPoll 19", "setPoll 4", "setPoll 11", "setPoll 10"}},
      {14, {"setPoll 3", "setPoll 2", "setPoll 19", "setPoll 4", "setPoll 11", "setPoll 10", "bankStart",
            "modelsRequest"}},
      {14, {"bankPoll"}},
      {14, {"bankPoll"}},
      {14, {"bankPoll", "modelsReady"}},
      {14, {"bankPoll", "modelsReady"}},
      {15, {"bankPoll", "modelsReady"}},
      {16, {}},
      {17, {"clear", "setup"}},
      {17, {"startup"}},
      {17, {"startup"}},
      {18, {"startup", "register"}},
      {18, {"signal"}},
      {18, {"signal"}},
      {19, {"signal", "suspend 1"}},
      {20, {"jobReset"}},
      {20, {"jobStep"}},
      {20, {"jobStep"}},
      {21, {"jobStep"}},
      {22, {"buffers"}},
      {22, {}},
  };
  for (size_t i = 0; i < frames.size(); ++i) {
    Frame();
    EXPECT_EQ(State(), frames[i].state_after) << "frame " << i;
    EXPECT_EQ(Notes(), frames[i].notes) << "frame " << i;
  }
  // One tick is counted per frame, waiting frames included.
  EXPECT_EQ(rex::Load32(base(), kTask + load_task::kTicks), frames.size());
  // With the loads done, the task rests in state 22 until the title reports finished. Two frames
  // then cover the whole ending, and a third leaves the registry empty.
  finished_ = true;
  Frame();
  Frame();
  EXPECT_EQ(Notes(), (Strings{"destroy 90", "release 19", "setRelease 21", "leaveSuspendMode"}));
  Frame();
  EXPECT_EQ(Count(), 0u);
}

// Region 0 has its own element, start marker and cue level. Regions 1 and 2 share an element but
// start at different markers, and 7 gets the same as 2, so an unlisted region falls back to that
// choice.
TEST_F(LoadTaskTest, TitleObjectByRegion) {
  struct Case {
    uint32_t region, element, start;
    float level;
  };
  for (const Case& c : {Case{0, 1213, 1217, 0.25f}, Case{1, 1199, 1223, 0.5f}, Case{2, 1199, 1225, 0.5f},
                        Case{7, 1199, 1225, 0.5f}}) {
    region_ = c.region;
    Call(addr::kGameLoadTaskStart, {kTask});
    // Jumps to the state that waits for the title's assets. No busy counts are set, so the polls
    // answer ready and this single update creates the title.
    rex::Store32(base(), kTask + load_task::kState, 2);
    Call(addr::kGameLoadTaskUpdate, {kTask});
    // The key packs group and item: 0x0013 is group 19 and 0x0043 is the item.
    EXPECT_EQ(title_, (std::vector<uint32_t>{0x00130043, c.element, c.start, 1551, 0x20000, 13})) << c.region;
    EXPECT_EQ(rex::Load32(base(), kTask + load_task::kTitleElement), c.element);
    EXPECT_EQ(rex::LoadF32(base(), kTask + load_task::kCueLevel), c.level);
  }
}

// The level must be exceeded, not just met: 0.5 against 0.5 does nothing, 0.75 triggers the test.
// Two updates then log a single "holding 6", because the first one uses up the cue whether or not
// a player was holding. The stream call follows just when the answer is a player, here 0 and not
// -1.
TEST_F(LoadTaskTest, CueIsTestedOnceHeldOrNot) {
  struct Case {
    int32_t player;
    Strings notes;
  };
  for (const Case& c : {Case{0, {"holding 6", "stream 0"}}, Case{-1, {"holding 6"}}}) {
    region_ = 1;
    Call(addr::kGameLoadTaskStart, {kTask});
    rex::Store32(base(), kTask + load_task::kState, 2);
    value_ = 0.5f;  // not above the level yet
    Call(addr::kGameLoadTaskUpdate, {kTask});
    Notes();
    // Scripted anew for each case, since the answer has to be that case's player. It still logs
    // the argument, so the number of times the button was tested stays visible.
    FakeAt(input::addr::kInputPlayerHolding).Does([this, &c](PPCContext& ctx, uint8_t*) {
      notes_.push_back("holding " + std::to_string(uint32_t(ctx.r3)));
      ctx.r3 = uint32_t(c.player);
    });
    rex::Store32(base(), kTask + load_task::kState, 23);
    value_ = 0.75f;
    Call(addr::kGameLoadTaskUpdate, {kTask});
    Call(addr::kGameLoadTaskUpdate, {kTask});
    EXPECT_EQ(Notes(), c.notes) << c.player;
    // The used level replaces the region's own in the case where nobody held the button too, so
    // there is no second chance later in the title.
    EXPECT_EQ(rex::LoadF32(base(), kTask + load_task::kCueLevel), -1.0f);
  }
}

// The value 9.0 is far above region 0's level of 0.25, so a task that used it despite the null
// address would test the button. Neither the update nor the draw may act, and the level stays at
// 0.25 instead of being marked used.
TEST_F(LoadTaskTest, AGoneTitleGivesNoCueAndNoDraw) {
  Call(addr::kGameLoadTaskStart, {kTask});
  rex::Store32(base(), kTask + load_task::kState, 2);
  Call(addr::kGameLoadTaskUpdate, {kTask});
  rex::Store32(base(), kTask + load_task::kState, 23);
  Notes();
  gone_ = true;
  value_ = 9.0f;
  // A new script whose calls are counted, to show that the draw stops before it asks for the
  // layout.
  rex::testing::Fake& apply = FakeAt(assets::addr::kIdObjectApplyDesc);
  Call(addr::kGameLoadTaskUpdate, {kTask});
  Call(addr::kGameLoadTaskDraw, {kTask});
  EXPECT_EQ(Notes(), Strings{});
  EXPECT_EQ(apply.count(), 0u);
  EXPECT_EQ(rex::LoadF32(base(), kTask + load_task::kCueLevel), 0.25f) << "the cue keeps waiting";
}

// One frame requests the title's assets but creates no title. The ending therefore logs no
// destroy, yet still gives back group 19 and set 21 and leaves suspend mode, matching what that
// first frame did.
TEST_F(LoadTaskTest, EndingBeforeTheTitleStillReleasesAndLeavesSuspendMode) {
  ASSERT_TRUE(Begin());
  Frame();
  Notes();
  Call(addr::kGameLoadTaskStop);
  Frame();
  Frame();
  EXPECT_EQ(Notes(), (Strings{"release 19", "setRelease 21", "leaveSuspendMode"}));
}

// Adds what the draw needs: a layout script that hands out the points a test chooses, a text, and
// scripts that record where and how it is printed. SetUp also takes the task through title
// creation, because the draw works from a living title object.
class LoadTaskDrawTest : public LoadTaskTest {
 protected:
  void SetUp() override {
    LoadTaskTest::SetUp();
    FakeAt(assets::addr::kIdObjectApplyDesc).Does([this](PPCContext& c, uint8_t* b) {
      const uint32_t desc = uint32_t(c.r3);
      EXPECT_EQ(rex::Load32(b, desc + assets::id_desc::kElementKey), 1213u);
      // The draw has to pass the title's current value as the start override, so that the layout
      // is taken at the moment being shown.
      EXPECT_EQ(rex::LoadF32(b, desc + assets::id_desc::kStartOverride), value_);
      ++applied_;
      // Inserts into the caller's own map. The nodes are real guest allocations that the draw must
      // free, which the live block count in the test below relies on.
      guest::GuestMap map(c, b, uint32_t(c.r4), assets::kLayoutPointNodeSize);
      for (const auto& [key, p] : points_) {
        const uint32_t payload = map.Payload(map.InsertUnique(key).first);
        rex::StoreF32(b, payload + assets::layout_point::kPoint, p.first);
        rex::StoreF32(b, payload + assets::layout_point::kPoint + 4, p.second);
      }
    });
    text_ = Alloc(32);
    // The percent sign is deliberate: used as a format it would be read as a conversion, so this
    // text shows whether it is passed as plain data.
    LayString(text_, "100%");
    FakeAt(text_draw::addr::kTextGet).Does([this](PPCContext& c, uint8_t*) {
      EXPECT_EQ(uint32_t(c.r3), 568u);
      c.r3 = text_;
    });
    FakeAt(graphics::addr::kTextMeasure).Does([](PPCContext& c, uint8_t* b) {
      EXPECT_EQ(uint32_t(c.r6), 4u);
      rex::StoreF32(b, uint32_t(c.r3), 30.0f);
    });
    FakeAt(graphics::addr::kTextRecordSetPosition).Does([this](PPCContext& c, uint8_t* b) {
      at_ = {rex::LoadF32(b, uint32_t(c.r4)), rex::LoadF32(b, uint32_t(c.r4) + 4)};
    });
    FakeAt(graphics::addr::kTextPrintfFlags).Does([this](PPCContext& c, uint8_t*) {
      printed_.push_back({uint32_t(c.r4), uint32_t(c.r5), uint32_t(c.r6)});
    });
    for (uint32_t a : {graphics::addr::kFontRefBind, graphics::addr::kFontRefSelectVariant,
                       graphics::addr::kFontRefSetSize, graphics::addr::kTextDrawRecordInit,
                       graphics::addr::kFontRefInit}) {
      FakeAt(a);
    }
    rex::StoreF32(base(), addr::kVerticalPlacement, 0.5f);
    Call(addr::kGameLoadTaskStart, {kTask});
    rex::Store32(base(), kTask + load_task::kState, 2);
    Call(addr::kGameLoadTaskUpdate, {kTask});
    // Changed after the title was created, so the layout script's check can tell the current value
    // from the one seen at creation. It stays below the cue level of 0.25.
    value_ = 0.125f;
  }
  std::map<uint32_t, std::pair<float, float>> points_;
  std::vector<std::vector<uint32_t>> printed_;
  std::pair<float, float> at_{-1.0f, -1.0f};
  uint32_t text_ = 0;
  int applied_ = 0;
};

// Points 1554 and 1555 are opposite corners of the box. From x 100 to 300 the width is 200; a text
// 30 wide leaves 170, half of which is 85, so it starts at x 185 with y 40 from the first corner.
TEST_F(LoadTaskDrawTest, DrawsTheTextInTheBoxFromStateSixOn) {
  points_ = {{1554, {100.0f, 40.0f}}, {1555, {300.0f, 60.0f}}};
  rex::Store32(base(), kTask + load_task::kState, 5);
  Call(addr::kGameLoadTaskDraw, {kTask});
  EXPECT_EQ(applied_, 0) << "nothing before state 6";
  rex::Store32(base(), kTask + load_task::kState, 6);
  const size_t live = live_blocks().size();
  Call(addr::kGameLoadTaskDraw, {kTask});
  EXPECT_EQ(at_, std::make_pair(100.0f + 0.5f * (200.0f - 30.0f), 40.0f));
  EXPECT_EQ(printed_, (std::vector<std::vector<uint32_t>>{{0x800, addr::kOneTextFormat, text_}}))
      << "the language file's text is an argument, never the format";
  // The same number of live blocks before and after shows that the draw freed the nodes collected
  // for it.
  EXPECT_EQ(live_blocks().size(), live);

  printed_.clear();
  points_.erase(1555);
  Call(addr::kGameLoadTaskDraw, {kTask});
  EXPECT_TRUE(printed_.empty()) << "a missing box entry draws nothing";
}

// Each of the six groups is released just before its asset set, whose number is the group's plus
// 2, as in "release 17" and "setRelease 19". They go in the order the load task requests them,
// with the text table freed ahead of group 8. Group 19 and set 21 are absent because the load task
// gives those back itself.
TEST_F(LoadTaskTest, AssetsShutdownReleasesInOrderOnlyAfterInit) {
  Neighbour(text_draw::addr::kTextTableFree, "textFree", false);
  Neighbour(text_draw::addr::kDrawQueueClearAll, "drawClear", false);
  Neighbour(assets::addr::kAssetCatalogUnload, "unload", false);
  Neighbour(assets::addr::kAssetCatalogLoad, "load", false);
  Neighbour(graphics::addr::kFontSetRelease, "fontRelease", false);
  Neighbour(text_draw::addr::kAssetSetInit, "setInit", false);
  Neighbour(text_draw::addr::kAssetSetShutdown, "setShutdown", false);
  Neighbour(sound::addr::kSoundDataUnload, "bankRelease", true);
  // Before init the ready byte is not set, so a shutdown must leave the neighbours alone.
  Call(addr::kGameAssetsShutdown);
  EXPECT_EQ(Notes(), Strings{});
  Call(addr::kGameAssetsInit);
  EXPECT_EQ(Notes(), (Strings{"setInit", "load"}));
  EXPECT_EQ(rex::Load8(base(), addr::kGameAssetsReady), 1);
  Call(addr::kGameAssetsShutdown);
  // The bank is logged by the guest address of its name, so the expected entry is built from that
  // address.
  EXPECT_EQ(Notes(), (Strings{"bankRelease " + std::to_string(addr::kSoundBankName), "release 1", "setRelease 3",
                              "release 0", "setRelease 2", "release 17", "setRelease 19", "release 2", "setRelease 4",
                              "release 9", "setRelease 11", "textFree", "release 8", "setRelease 10", "setRelease 1",
                              "setRelease 0", "drawClear", "unload", "fontRelease", "setShutdown"}));
}

}  // namespace
}  // namespace game::top_level
