// The profile save and load menu through the menu base's real input step: the hidden first row
// passed over with wrap, the three rows' actions, the load question answered yes or otherwise, the
// freeze while a save job runs, and a user leaving, which closes the question and then the menu.
#include <vector>

#include "game/hud/addresses.h"
#include "game/hud/options_set_layout.h"
#include "game/input/addresses.h"
#include "game/services/addresses.h"
#include "game/shell/addresses.h"
#include "game/shell/front_layout.h"
#include "game/shell/shell_layout.h"
#include "game/text_draw/addresses.h"
#include "game/top_level/testing/registry_fixture.h"

namespace game::hud {
namespace {

// The dialog's address is an offset inside the menu object, which itself sits inside the options
// menu set, so nothing here is allocated separately.
constexpr uint32_t kM8 = addr::kOptionsMenuSet + options_set::kProfileSaveLoadMenu, kDialog = kM8 + options_set::kProfileSaveLoadDialog;
// Differs from player 1, so an expected argument of 3 shows that the player was translated to a
// pad and not passed straight through.
constexpr uint32_t kPad = 3;

// One recorded guest call: the faked function's address and its leading integer arguments. Tests
// compare whole vectors of these, so order, count and arguments must all match.
struct Op {
  uint32_t function;
  std::vector<uint32_t> args;
  bool operator==(const Op&) const = default;
};

class ProfileMenuTest : public top_level::testing::RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    for (uint32_t a : {sh::kUiTransitionInit, sh::kUiTransitionSetDrawOrder, sh::kUiTransitionUpdate, sh::kUiMenuOpen,
                       input::addr::kInputEnablePlayers, input::addr::kUiSoundMove, input::addr::kUiSoundConfirm,
                       input::addr::kUiSoundCancel}) {
      FakeAt(a);
    }
    // Logs a call with its first n arguments, truncated to 32 bits. Only r3 to r5 are captured, so
    // n must not exceed 3. The address and count are captured by value because the fake outlives
    // this loop of calls.
    auto record = [this](uint32_t a, int n) {
      FakeAt(a).Does([this, a, n](PPCContext& c, uint8_t*) {
        const uint64_t r[] = {c.r3, c.r4, c.r5};
        std::vector<uint32_t> args;
        for (int i = 0; i < n; ++i) args.push_back(uint32_t(r[i]));
        ops_.push_back({a, args});
      });
    };
    record(sh::kOptionsLoad, 3);
    record(sh::kOptionsSave, 2);
    record(sh::kOptionsSaveRaw, 1);
    record(sh::kResultTaskInit, 1);
    record(sh::kResultTaskAskChoice, 2);
    record(sh::kUiMenuEndLayers, 1);
    record(sh::kUiTransitionHide, 1);
    record(tl::kRegistryRequestEnd, 1);
    FakeAt(sh::kUiTransitionShow).Does([this](PPCContext& c, uint8_t*) { kind_ = int32_t(c.r4); });
    // One flag drives both queries as opposites: 1 means layers alive and transition not idle, 0
    // means everything has ended.
    FakeAt(sh::kUiMenuLayersAlive).Does([this](PPCContext& c, uint8_t*) { c.r3 = layers_; });
    FakeAt(sh::kUiTransitionIsIdle).Does([this](PPCContext& c, uint8_t*) { c.r3 = !layers_; });
    // Adding the dialog raises dialog_, which the contains query below reports. Nothing lowers it
    // again, not even the recorded end request, so a test clears it by hand to play the question
    // having gone.
    FakeAt(tl::kRegistryAddChild).Does([this](PPCContext& c, uint8_t*) {
      ops_.push_back({tl::kRegistryAddChild, {uint32_t(c.r3)}});
      dialog_ = uint32_t(c.r3) == kDialog;
      c.r3 = 1;
    });
    FakeAt(tl::kRegistryContains).Does([this](PPCContext& c, uint8_t*) { c.r3 = uint32_t(c.r3) == kDialog && dialog_; });
    FakeAt(sh::kResultTaskGetResult).Does([this](PPCContext& c, uint8_t*) { c.r3 = uint32_t(answer_); });
    FakeAt(sh::kOptionsContentTaskIdle).Does([this](PPCContext& c, uint8_t*) { c.r3 = idle_; });
    FakeAt(services::addr::kIsUserReadyOrActive).Does([this](PPCContext& c, uint8_t*) {
      EXPECT_EQ(uint32_t(c.r3), kPad);
      c.r3 = ready_;
    });
    FakeAt(input::addr::kInputPlayerPad).Returns(kPad);
    // Turns a text id into a recognisable fake address: id 629 becomes 0x10000 + 629 = 0x10275.
    FakeAt(text_draw::addr::kTextGet).Does([](PPCContext& c, uint8_t*) { c.r3 = 0x10000 + uint32_t(c.r3); });
    // The vertical query moves one row in the asked direction with the menu's wrap.
    FakeAt(input::addr::kMenuNavigateVertical).Does([this](PPCContext& c, uint8_t* b) {
      const int32_t last = int32_t(c.r4), wrap = int32_t(c.r5 & 0xFF);
      // Each query moves the stored row again while step_ holds, so a second query in the same
      // frame passes one row further.
      int32_t row = int32_t(rex::Load32(b, uint32_t(c.r3))) + step_;
      if (row > last) row = wrap ? 0 : last;
      if (row < 0) row = wrap ? last : 0;
      rex::Store32(b, uint32_t(c.r3), uint32_t(row));
      // Non-zero reports that a direction was asked, even if the row was clamped back to where it
      // stood.
      c.r3 = step_ != 0;
    });
    FakeAt(input::addr::kMenuNavigateHorizontal).Returns(0);
    // -1 stands for no player, so these inputs stay silent throughout; only the A press below can
    // name one.
    FakeAt(input::addr::kInputPlayerHolding).Returns(uint32_t(-1));
    FakeAt(input::addr::kInputPlayerPressedB).Returns(uint32_t(-1));
    FakeAt(input::addr::kInputPlayerPressing).Returns(uint32_t(-1));
    FakeAt(input::addr::kInputPlayerPressedA).Does([this](PPCContext& c, uint8_t*) { c.r3 = uint32_t(press_a_); });
    Call(addr::kProfileSaveLoadMenuConstruct, {kM8});
    SetWord(kM8, options_set::kProfileSaveLoadPlayerMode, 1);
    Call(addr::kProfileSaveLoadMenuStart, {kM8});
    // Drops whatever construction and start recorded, so each test's expected list begins with its
    // own first frame.
    ops_.clear();
  }
  // One frame; `step` moves the cursor, `a` presses A for player 1. Returns the update's result.
  uint32_t Frame(int32_t step = 0, bool a = false) {
    step_ = step;
    press_a_ = a ? 1 : -1;
    Call(addr::kProfileSaveLoadMenuUpdate, {kM8});
    // Input lasts for this one update; a later direct Call or plain Frame sees no direction and no
    // press.
    step_ = 0;
    press_a_ = -1;
    return uint32_t(Result());
  }
  int32_t Cursor() { return Word(kM8, shell::ui_menu::kCursorA); }
  bool Done() { return rex::Load8(base(), kM8 + options_set::kProfileSaveLoadDone) != 0; }

  std::vector<Op> ops_;
  // -1 means nothing yet: no transition shown, no player pressing, no answer given.
  int32_t kind_ = -1, step_ = 0, press_a_ = -1, answer_ = -1;
  uint32_t ready_ = 1, idle_ = 1, layers_ = 1;
  bool dialog_ = false;
};

TEST_F(ProfileMenuTest, OpensOnRowOneAndPassesTheHiddenFirstRowWithWrap) {
  EXPECT_EQ(kind_, 12);
  EXPECT_EQ(Cursor(), 1);
  EXPECT_EQ(rex::Load8(base(), kM8 + options_set::kProfileSaveLoadHidden), 1);
  Frame();
  EXPECT_EQ(Word(kM8, shell::ui_menu::kCaptionA), 160);
  EXPECT_EQ(Word(kM8, shell::ui_menu::kCaptionB), 3);
  // Up from row 1 lands on hidden row 0 and goes on by wrap to the last row, 2.
  Frame(-1);
  EXPECT_EQ(Cursor(), 2);
  EXPECT_EQ(Word(kM8, shell::ui_menu::kCaptionA), 161);
  // Down from row 2 wraps to 0, which is hidden, and so ends on row 1.
  Frame(1);
  EXPECT_EQ(Cursor(), 1);
  Frame(-1);
  EXPECT_EQ(Cursor(), 2);
}

TEST_F(ProfileMenuTest, RowActionsKeepTheMenuOpenAndTheNextFrameClearsTheClosingByte) {
  SetWord(kM8, shell::ui_menu::kCursorA, 2);
  Frame(0, true);
  EXPECT_EQ(ops_, (std::vector<Op>{{sh::kOptionsSaveRaw, {kPad}}}));
  EXPECT_EQ(rex::Load8(base(), kM8 + shell::ui_menu::kChoiceTaken), 1);
  EXPECT_FALSE(Done());
  ops_.clear();
  Frame();
  EXPECT_EQ(rex::Load8(base(), kM8 + shell::ui_menu::kChoiceTaken), 0);
  EXPECT_TRUE(ops_.empty());
  // Row 0 is never reached through the input step; its confirm saves now.
  SetWord(kM8, shell::ui_menu::kCursorA, 0);
  Call(addr::kProfileSaveLoadMenuOnConfirm, {kM8, 0});
  EXPECT_EQ(ops_, (std::vector<Op>{{sh::kOptionsSave, {0, kPad}}}));
}

TEST_F(ProfileMenuTest, LoadQuestionYesLoadsAnythingElseReturnsToBrowsing) {
  // Answer 0 is the yes that loads. Running 1 first shows that another answer leaves the menu able
  // to ask again from row 1.
  for (int32_t answer : {1, 0}) {
    SCOPED_TRACE(answer);
    ops_.clear();
    Frame(0, true);  // on row 1
    EXPECT_EQ(ops_, (std::vector<Op>{{sh::kResultTaskInit, {kDialog}},
                                     {tl::kRegistryAddChild, {kDialog}},
                                     {sh::kResultTaskAskChoice, {kDialog, 1}}}));
    EXPECT_EQ(Word(kDialog, shell::result_task::kPlayerMode), 1);
    EXPECT_EQ(rex::Load32(base(), kDialog + shell::result_task::kMessageText), 0x10000u + 629);
    // While the question is up the menu reads no input.
    ops_.clear();
    Frame(1, true);
    EXPECT_EQ(Cursor(), 1);
    EXPECT_EQ(Word(kM8, shell::ui_menu::kCaptionB), 0);
    EXPECT_TRUE(ops_.empty());
    // The question counts as over once the registry no longer holds the dialog; only then is the
    // answer set and the next frame run.
    dialog_ = false;
    answer_ = answer;
    Frame();
    if (answer == 0) {
      // After the load the dialog is initialised again, which the other answer does not do.
      EXPECT_EQ(ops_, (std::vector<Op>{{sh::kOptionsLoad, {0, 0, kPad}}, {sh::kResultTaskInit, {kDialog}}}));
      answer_ = -1;
    } else {
      EXPECT_TRUE(ops_.empty());
      EXPECT_EQ(Word(kM8, shell::ui_menu::kCaptionA), 160);
      answer_ = -1;
    }
  }
}

TEST_F(ProfileMenuTest, FrozenWhileASaveJobRuns) {
  idle_ = 0;
  layers_ = 0;  // everything has ended, yet the menu does not finish
  // Both a direction and an A press are offered, and neither has any effect while the job is busy.
  EXPECT_EQ(Frame(-1, true), 0u);
  EXPECT_EQ(Cursor(), 1);
  EXPECT_TRUE(ops_.empty());
  EXPECT_EQ(Word(kM8, shell::ui_menu::kCaptionB), 729);
  idle_ = 1;
  // With the job idle and no layers left, the same menu now reports that it has finished.
  EXPECT_EQ(Frame(), 1u);
}

TEST_F(ProfileMenuTest, UserLeavingClosesTheQuestionThenTheMenu) {
  Frame(0, true);
  ops_.clear();
  ready_ = 0;
  Frame();
  // The first frame only asks the dialog to end; the menu itself stays open until the dialog has
  // left the registry.
  EXPECT_EQ(ops_, (std::vector<Op>{{tl::kRegistryRequestEnd, {kDialog}}}));
  EXPECT_FALSE(Done());
  dialog_ = false;
  ops_.clear();
  Frame();
  EXPECT_EQ(ops_, (std::vector<Op>{{sh::kUiMenuEndLayers, {kM8}}, {sh::kUiTransitionHide, {kM8 + 428}}}));
  EXPECT_TRUE(Done());
  // Done alone does not finish the menu: the update returns 1 once the layers have ended too.
  layers_ = 0;
  EXPECT_EQ(Frame(), 1u);
}

TEST_F(ProfileMenuTest, CancelLeavesAndTheDestructorTakesTheQuestionDown) {
  Call(addr::kProfileSaveLoadMenuOnCancel, {kM8, 0});
  EXPECT_TRUE(Done());
  std::vector<uint32_t> destructed;
  // Both fakes hold a reference to the local vector, so they are valid only while this test body
  // runs.
  FakeAt(tl::kRegistryObjectDestruct).Does([&](PPCContext& c, uint8_t*) { destructed.push_back(uint32_t(c.r3)); });
  FakeAt(addr::kUiMenuDestruct).Does([&](PPCContext& c, uint8_t*) { destructed.push_back(uint32_t(c.r3)); });
  Call(addr::kProfileSaveLoadMenuDelete, {kM8, 0});
  // The dialog goes before the menu base, since it is embedded in the menu object.
  EXPECT_EQ(destructed, (std::vector<uint32_t>{kDialog, kM8}));
}

}  // namespace
}  // namespace game::hud
