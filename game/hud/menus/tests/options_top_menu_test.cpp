// The options top menu's row rules: which rows can be chosen from where (the in-game menu, the
// front end, scene 3), the profile row that needs a ready user and no save job, the cursor sent
// home from a disabled row, the shortcut to row 7, and the vertical move that passes disabled rows.
#include <vector>

#include "game/hud/addresses.h"
#include "game/hud/options_set_layout.h"
#include "game/input/addresses.h"
#include "game/screens/addresses.h"
#include "game/screens/screen_manager_layout.h"
#include "game/services/addresses.h"
#include "game/shell/addresses.h"
#include "game/shell/front_layout.h"
#include "game/top_level/testing/registry_fixture.h"

namespace game::hud {
namespace {

// Runs the options top menu's start, update, confirm, cancel and vertical-move functions by
// address against guest memory, with the UI, input and service calls they lean on replaced by
// fakes. Each test sets the context, the scene and the answers of the fakes, calls Start, then an
// update or a handler, and reads the menu's bytes and words back. The fakes log what they were
// called with, so a test can also check which calls were made and in what order. Start has to come
// before an update, because it lays down the state that the update works on.
constexpr uint32_t kTop = addr::kOptionsMenuSet + options_set::kTopMenu;

class OptionsTopMenuTest : public top_level::testing::RegistryTest {
 protected:
  // The menu is constructed last, when the fakes are in place, so any of these functions the
  // constructor reaches is caught as well.
  void SetUp() override {
    RegistryTest::SetUp();
    for (uint32_t a : {sh::kUiTransitionInit, sh::kUiTransitionSetDrawOrder, sh::kUiTransitionUpdate,
                       sh::kUiTransitionHide, sh::kUiMenuOpen, sh::kUiMenuEndLayers, sh::kUiMenuHandleInput,
                       sh::kUiMenuOnConfirmDefault, input::addr::kUiSoundMove}) {
      // Only the function's address and its first argument are kept; Count looks at the address
      // alone.
      FakeAt(a).Does([this, a](PPCContext& c, uint8_t*) { calls_.push_back({a, uint32_t(c.r3)}); });
    }
    FakeAt(sh::kUiTransitionShow).Does([this](PPCContext& c, uint8_t*) { kind_ = int32_t(c.r4); });
    FakeAt(input::addr::kInputEnablePlayers).Does([this](PPCContext& c, uint8_t*) { modes_.push_back(int32_t(c.r3)); });
    FakeAt(input::addr::kInputPlayerPad).Returns(uint32_t(-1));
    // This fake and the next two read the member when they are called, so a test can change the
    // user, the save job or the pressing player between two updates without faking again.
    FakeAt(services::addr::kIsUserReadyOrActive).Does([this](PPCContext& c, uint8_t*) { c.r3 = ready_; });
    FakeAt(sh::kOptionsContentTaskIdle).Does([this](PPCContext& c, uint8_t*) { c.r3 = idle_; });
    FakeAt(input::addr::kInputPlayerPressing).Does([this](PPCContext& c, uint8_t*) { c.r3 = uint32_t(pressing_); });
    FakeAt(sh::kUiMenuLayersAlive).Returns(1);
    FakeAt(sh::kUiTransitionIsIdle).Returns(0);
    Call(sh::kUiMenuConstruct, {kTop});
  }
  // Context and scene are written before the call because the start reads them to pick the last
  // row, the transition kind and the layer animation.
  void Start(int32_t context, int32_t scene) {
    SetWord(addr::kOptionsContext, 0, context);
    SetWord(screens::addr::kScreenManager, screens::manager::kScene, scene);
    Call(addr::kOptionsTopMenuStart, {kTop});
    EXPECT_EQ(Result(), 1u);
  }
  // The bytes are widened to int so that a failed comparison prints numbers instead of characters.
  std::vector<int> Disabled() {
    std::vector<int> out;
    for (uint32_t r = 0; r < 8; ++r) out.push_back(rex::Load8(base(), kTop + options_set::kTopMenuDisabled + r));
    return out;
  }
  int Count(uint32_t function) {
    int n = 0;
    for (auto [f, a] : calls_) n += f == function;
    return n;
  }

  std::vector<std::pair<uint32_t, uint32_t>> calls_;
  std::vector<int32_t> modes_;
  // pressing_ at -1 means that no player presses the shortcut; the shortcut test sets it to 1 for
  // a single update.
  int32_t kind_ = -1, pressing_ = -1;
  uint32_t ready_ = 1, idle_ = 1;
};

TEST_F(OptionsTopMenuTest, ItsTransitionDrawsAtTheLayerItWasGiven) {
  // The fake of SetUp only logs and writes nothing to the transition, so the real function has to
  // be back before Start for the layer word to change from 10 to 14.
  Unfake(sh::kUiTransitionSetDrawOrder);
  const uint32_t layer = kTop + options_set::kTopMenuTransition + shell::ui_transition::kDrawLayer;
  rex::Store32(base(), layer, 10);
  Start(0, 0);
  EXPECT_EQ(rex::Load32(base(), layer), 14u);
}

TEST_F(OptionsTopMenuTest, RowRulesByContextSceneUserAndSaveJob) {
  struct Case {
    int32_t context, scene;
    uint32_t ready, idle;
    std::vector<int> disabled;
    int32_t last, kind, caption_b;
  };
  // Each row lists the inputs, the eight disabled flags, then the last row, the transition kind
  // and the second caption. In {0, 3, 0, 1}, scene 3 opens row 6 while the user who isn't ready
  // closes row 5.
  const Case cases[] = {
      {1, 0, 1, 1, {0, 0, 0, 0, 1, 1, 1, 1}, 3, 14, 3},
      {1, 3, 1, 1, {0, 0, 0, 0, 1, 1, 1, 1}, 3, 14, 3},
      {0, 0, 1, 1, {0, 0, 0, 0, 0, 0, 1, 1}, 6, 17, 28},
      {0, 3, 1, 1, {0, 0, 0, 0, 0, 0, 0, 1}, 6, 17, 28},
      {0, 3, 0, 1, {0, 0, 0, 0, 0, 1, 0, 1}, 6, 17, 28},
      {0, 0, 1, 0, {0, 0, 0, 0, 0, 1, 1, 1}, 6, 17, 28},
      // The restricted start re-enables row 5 for a ready user: it is above the last row anyway.
      {1, 0, 0, 0, {0, 0, 0, 0, 1, 1, 1, 1}, 3, 14, 3},
  };
  // All cases run on the same menu, so a start and update must also undo what the case before
  // left: row 6 is open in the two scene 3 cases with context 0 and must be closed again in the
  // next one.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.context << " " << c.scene << " " << c.ready << " " << c.idle);
    ready_ = c.ready;
    idle_ = c.idle;
    Start(c.context, c.scene);
    EXPECT_EQ(rex::Load8(base(), kTop + shell::ui_menu::kLayerAAnimated), c.scene != 3);
    EXPECT_EQ(rex::Load8(base(), kTop + shell::ui_menu::kLayerBAnimated), c.scene != 3);
    EXPECT_EQ(Word(kTop, shell::ui_menu::kLastA), c.last);
    EXPECT_EQ(kind_, c.kind);
    Call(addr::kOptionsTopMenuUpdate, {kTop});
    std::vector<int> expected = c.disabled;
    // In context 1 the update sets row 5 from the user and the save job, whatever the table says:
    // the first two cases expect 0 there, the last one 1. With the last row at 3 the cursor
    // doesn't get that far.
    if (c.context == 1) expected[5] = !(c.ready && c.idle);
    EXPECT_EQ(Disabled(), expected);
    EXPECT_EQ(Word(kTop, shell::ui_menu::kCaptionB), c.caption_b);
  }
}

TEST_F(OptionsTopMenuTest, CursorOnADisabledRowGoesHomeAndCaptionFollowsTheRow) {
  // Start takes the cursor from the saved row, so this has to be written first.
  SetWord(kTop, options_set::kTopMenuSavedCursor, 5);
  Start(0, 0);
  EXPECT_EQ(Word(kTop, shell::ui_menu::kCursorA), 5);
  Call(addr::kOptionsTopMenuUpdate, {kTop});
  EXPECT_EQ(Word(kTop, shell::ui_menu::kCursorA), 5);
  // The caption moves with the row: 131 for row 0, and 131 + 5 = 136 for row 5.
  EXPECT_EQ(Word(kTop, shell::ui_menu::kCaptionA), 136);
  idle_ = 0;  // a save job starts under the cursor
  Call(addr::kOptionsTopMenuUpdate, {kTop});
  EXPECT_EQ(Word(kTop, shell::ui_menu::kCursorA), 0);
  EXPECT_EQ(Word(kTop, shell::ui_menu::kCaptionA), 131);
  // Narrowed to the player mode for the input step only.
  SetWord(kTop, options_set::kTopMenuPlayerMode, 1);
  // Dropping the modes logged so far leaves those of one update: the menu's own mode 1, then 2
  // again.
  modes_.clear();
  Call(addr::kOptionsTopMenuUpdate, {kTop});
  EXPECT_EQ(modes_, (std::vector<int32_t>{1, 2}));
}

TEST_F(OptionsTopMenuTest, ShortcutChoosesRowSevenOutsideTheInGameMenu) {
  for (int32_t context : {0, 1}) {
    SCOPED_TRACE(context);
    calls_.clear();
    SetWord(kTop, options_set::kTopMenuSavedCursor, 2);
    Start(context, 0);
    pressing_ = 1;
    Call(addr::kOptionsTopMenuUpdate, {kTop});
    // Back to nobody pressing, so that in the second update below it is the done byte, not the
    // shortcut, that keeps input from being read.
    pressing_ = -1;
    if (context == 0) {
      EXPECT_EQ(Word(kTop, shell::ui_menu::kCursorA), 7);
      // The shortcut moves the cursor without saving it, unlike a confirm, so the next start would
      // return to row 2.
      EXPECT_EQ(Word(kTop, options_set::kTopMenuSavedCursor), 2);
      EXPECT_EQ(rex::Load8(base(), kTop + options_set::kTopMenuDone), 1);
      EXPECT_EQ(Count(sh::kUiMenuOnConfirmDefault), 1);
      // The shortcut takes the place of the input step in the update that sees it.
      EXPECT_EQ(Count(sh::kUiMenuHandleInput), 0);
      // Once leaving, input is no longer read.
      Call(addr::kOptionsTopMenuUpdate, {kTop});
      EXPECT_EQ(Count(sh::kUiMenuHandleInput), 0);
    } else {
      EXPECT_EQ(Word(kTop, shell::ui_menu::kCursorA), 2);
      // The pass for context 0 left the done byte at 1, so this also shows that Start clears it.
      EXPECT_EQ(Count(sh::kUiMenuHandleInput), 1);
    }
  }
}

TEST_F(OptionsTopMenuTest, ConfirmRemembersTheRowCancelHidesTheSetAndLeavesClosingZero) {
  Start(0, 0);
  SetWord(kTop, shell::ui_menu::kCursorA, 3);
  Call(addr::kOptionsTopMenuOnConfirm, {kTop, 0});
  EXPECT_EQ(Word(kTop, options_set::kTopMenuSavedCursor), 3);
  EXPECT_EQ(rex::Load8(base(), kTop + options_set::kTopMenuDone), 1);

  FakeAt(sh::kUiMenuOnCancelDefault);
  std::vector<uint32_t> hidden;
  // From here the hide calls go to this list, whose comparison fixes the order too: the set's
  // transition first, then the menu's own.
  FakeAt(sh::kUiTransitionHide).Does([&](PPCContext& c, uint8_t*) { hidden.push_back(uint32_t(c.r3)); });
  Start(0, 0);
  // Zeroed beforehand, so the check below shows that the cancel does not set it.
  rex::Store8(base(), kTop + shell::ui_menu::kChoiceTaken, 0);
  Call(addr::kOptionsTopMenuOnCancel, {kTop, 0});
  EXPECT_EQ(hidden, (std::vector<uint32_t>{addr::kOptionsMenuSet + options_set::kTransition, kTop + options_set::kTopMenuTransition}));
  EXPECT_EQ(rex::Load8(base(), kTop + shell::ui_menu::kChoiceTaken), 0);
  EXPECT_EQ(rex::Load8(base(), kTop + options_set::kTopMenuDone), 1);
}

TEST_F(OptionsTopMenuTest, VerticalMovePassesDisabledRows) {
  Start(0, 0);  // rows 6 and 7 disabled
  // Rows 8 and -1 lie outside the eight rows and are refused like the disabled 6 and 7.
  for (auto [row, accepted] : {std::pair{4, 1u}, {6, 0u}, {7, 0u}, {0, 1u}, {8, 0u}, {-1, 0u}}) {
    SetWord(kTop, shell::ui_menu::kCursorA, row);
    Call(addr::kOptionsRowsOnVertical, {kTop, 1});
    EXPECT_EQ(Result(), accepted) << row;
  }
  // One sound for each accepted row, here 4 and 0, and none for a refused one.
  EXPECT_EQ(Count(input::addr::kUiSoundMove), 2);
}

}  // namespace
}  // namespace game::hud
