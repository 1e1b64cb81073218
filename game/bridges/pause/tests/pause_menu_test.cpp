// The pause menu: items by kind, moves onto hidden items refused, the Back, Y and X shortcuts with
// the position kept for the next opening, the finish, and the drawing of the title and the list.
#include <gtest/gtest.h>

#include <set>

#include "pause_test.h"

namespace game::bridges::testing {
namespace {

// Drives the pause menu through its guest entry points and checks its fields in guest memory, its
// results and the log of faked calls. MenuSetup chooses the player and kind and resets the saved
// position, Open takes the cursor from that position, and Update runs one frame. answers_ decides
// what the faked calls return, by name or by name with arguments. Most tests clear calls_ just
// before the step they examine, so the log holds that step alone.
class PauseMenuTest : public PauseTest {
 protected:
  void MenuSetup(int32_t player, int32_t kind) { Call(addr::kPauseMenuSetup, {kMenu, uint32_t(player), uint32_t(kind)}); }
  void Open() {
    Call(addr::kPauseMenuOpen, {kMenu});
    EXPECT_EQ(Result(), 1u);
  }
  uint32_t Update() {
    Call(addr::kPauseMenuUpdate, {kMenu});
    return uint32_t(Result());
  }
  int32_t Menu(uint32_t offset) { return int32_t(rex::Load32(base(), kMenu + offset)); }
  void SetMenu(uint32_t offset, int32_t v) { rex::Store32(base(), kMenu + offset, uint32_t(v)); }
  uint8_t MenuByte(uint32_t offset) { return rex::Load8(base(), kMenu + offset); }
  // Gathers the positions whose state is exactly kHidden; a position in some other state counts as
  // shown.
  std::set<int> HiddenItems() {
    std::set<int> out;
    for (uint32_t p = 0; p < pause_menu::kPositions; ++p) {
      if (MenuByte(pause_menu::kItemStates + p) == pause_menu::kHidden) out.insert(int(p));
    }
    return out;
  }
};

TEST_F(PauseMenuTest, ItemsAndTitleByKind) {
  struct Case {
    int32_t kind;
    int64_t sprite_flag;
    std::set<int> hidden;
    int32_t cursor;
    const char* title;
  };
  // Kind 2 appears twice because SpriteBlockFlag changes its first cursor and nothing else here: 1
  // gives position 6 and 0 gives 5, with the same items hidden.
  const Case cases[] = {
      {0, 0, {4, 5, 6}, 0, "UiTransitionShow(title,23)"},
      {1, 0, {0, 1, 2, 3, 4}, 5, "UiTransitionShow(title,13)"},
      {2, 1, {0, 1, 2, 3, 4, 7}, 6, "UiTransitionShow(title,12)"},
      {2, 0, {0, 1, 2, 3, 4, 7}, 5, "UiTransitionShow(title,12)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    answers_["SpriteBlockFlag"] = c.sprite_flag;
    MenuSetup(1, c.kind);
    EXPECT_EQ(Menu(pause_menu::kPlayerMode), 1);
    EXPECT_EQ(Menu(pause_menu::kSavedPosition), c.cursor);
    // Cleared after the setup, so the list compared below holds the calls of the opening alone.
    calls_.clear();
    Open();
    EXPECT_EQ(HiddenItems(), c.hidden);
    EXPECT_EQ(Menu(shell::ui_menu::kCursorA), c.cursor);
    EXPECT_EQ(Menu(shell::ui_menu::kLastA), 7);
    EXPECT_EQ(MenuByte(shell::ui_menu::kWrapA), 1);
    EXPECT_EQ(MenuByte(pause_menu::kConfirmed), 0);
    // The order is part of the check: the title transition is initialised before its parameter is
    // set, and shown last.
    EXPECT_EQ(Only({"UiMenu", "UiTransition"}),
              (std::vector<std::string>{"UiMenuSetLayerAEnabled(menu,0)", "UiMenuSetLayerBEnabled(menu,1)",
                                        "UiMenuOpen(menu)", "UiTransitionInit(title)",
                                        "UiTransitionSetParam48(title,14)", c.title}));
  }
}

TEST_F(PauseMenuTest, MovesOntoHiddenItemsAreRefused) {
  MenuSetup(0, 0);
  Open();
  // The loop runs one past the last list item, 7. Position 8 is accepted as well; it is where the
  // X shortcut puts the cursor.
  for (int32_t p = 0; p <= 8; ++p) {
    SCOPED_TRACE(p);
    // The cursor is written before the call because the routine judges the position already moved
    // to, not the one being left.
    SetMenu(shell::ui_menu::kCursorA, p);
    calls_.clear();
    Call(addr::kPauseMenuAcceptMove, {kMenu, 1});
    const bool shown = p != 4 && p != 5 && p != 6;
    EXPECT_EQ(Result(), shown ? 1u : 0u);
    EXPECT_EQ(calls_.size(), shown ? 1u : 0u) << "only an accepted move plays the move sound";
  }
  // Far past the item states, so the position has to be refused by its range.
  SetMenu(shell::ui_menu::kCursorA, 40);
  Call(addr::kPauseMenuAcceptMove, {kMenu, 1});
  EXPECT_EQ(Result(), 0u) << "a cursor outside the list";
}

// The menu base class's own input step: a move goes on past the items the pause menu refuses.
class PauseMenuOnTheBaseTest : public PauseMenuTest {
 protected:
  bool RealMenuInput() const override { return true; }
  void SetUp() override {
    PauseMenuTest::SetUp();
    // One step down a press, wrapping when the list wraps.
    FakeAt(input::addr::kMenuNavigateVertical).Does([this](PPCContext& c, uint8_t* b) {
      if (!down_pressed_) {
        c.r3 = 0;
        return;
      }
      const uint32_t at = uint32_t(c.r3);
      // The cursor is stepped in place, in guest memory, before the pause menu gets to accept or
      // refuse the new position.
      const int32_t last = int32_t(uint32_t(c.r4)), now = int32_t(rex::Load32(b, at));
      // With a last position of 7, 6 goes to 7, and 7 goes to 0 if the low byte of r5 asks for
      // wrapping. Without wrapping 7 stays 7 and the result is 0, meaning no move.
      const int32_t next = now < last ? now + 1 : (c.r5 & 0xFF) ? 0 : now;
      rex::Store32(b, at, uint32_t(next));
      c.r3 = next != now ? 1 : 0;
      calls_.push_back("down");
    });
    // Sideways input reports nothing, so a cursor change in these tests comes from the down step.
    FakeAt(input::addr::kMenuNavigateHorizontal).Returns(0);
  }
  // Read by the fake at each call, so a test can switch it off after SetUp. While it is on, every
  // call counts as a press, which lets one Update walk over several hidden items.
  bool down_pressed_ = true;
};

TEST_F(PauseMenuOnTheBaseTest, MovesSkipHiddenItems) {
  struct Case {
    int32_t kind, from, to;
  };
  // From 3 in kind 0, positions 4, 5 and 6 are refused and the move ends on 7. From 7 in kind 1 it
  // wraps to 0 and passes 0 to 4 before taking 5. From 6 in kind 2, the hidden 7 is passed first,
  // then the wrap leads to 5.
  const Case cases[] = {{0, 3, 7}, {0, 7, 0}, {0, 2, 3}, {1, 7, 5}, {2, 6, 5}, {2, 5, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + ": " + std::to_string(c.from));
    MenuSetup(0, c.kind);
    Open();
    SetMenu(shell::ui_menu::kCursorA, c.from);
    calls_.clear();
    Update();
    EXPECT_EQ(Menu(shell::ui_menu::kCursorA), c.to);
    EXPECT_EQ(Only({"UiMenuOnMoveDefault"}).size(), 1u) << "one move sound, for the item taken";
  }
}

TEST_F(PauseMenuOnTheBaseTest, BackInTheFinishedRaceMenuIsTheBaseClasss) {
  auto& cancel = FakeAt(shell::addr::kUiMenuOnCancelDefault);
  // Without this the fake would report a down step too, and Back would not be the sole input.
  down_pressed_ = false;
  MenuSetup(1, 1);
  Open();
  answers_["InputPlayerPressedB"] = 1;
  Update();
  ASSERT_EQ(cancel.count(), 1u);
  EXPECT_EQ(uint32_t(cancel.calls()[0].r4), 1u);
  // The base class's cancel is faked, so these flags would be set only if the pause menu itself
  // turned Back into a choice, as it does in kind 0.
  EXPECT_EQ(MenuByte(pause_menu::kConfirmed), 0);
  EXPECT_EQ(MenuByte(shell::ui_menu::kChoiceTaken), 0);
}

TEST_F(PauseMenuTest, BackResumesOnlyInTheRaceMenu) {
  MenuSetup(0, 0);
  Open();
  SetMenu(shell::ui_menu::kCursorA, 3);
  // Mask 256 is Back, and an answer of 0 is a press. The answer stays in place for the whole test,
  // so the loop over kinds 1 and 2 below runs with Back still pressed.
  answers_["InputPlayerPressing(256,0)"] = 0;
  calls_.clear();
  EXPECT_EQ(Update(), 0u);
  // Back is turned into a choice of item 0: the cursor leaves 3 and the choice is marked as taken,
  // so whoever reads the menu sees an ordinary selection.
  EXPECT_EQ(Menu(shell::ui_menu::kCursorA), 0);
  EXPECT_EQ(MenuByte(shell::ui_menu::kChoiceTaken), 1);
  EXPECT_EQ(MenuByte(pause_menu::kConfirmed), 1);
  // Input is narrowed to player 0, given in the setup, and restored to 2 after the closing calls.
  // UiMenuHandleInput is in the filter to show that the base class's step is skipped in this
  // frame.
  EXPECT_EQ(Only({"UiMenuEndLayers", "UiTransitionHide", "UiMenuHandleInput", "InputEnablePlayers"}),
            (std::vector<std::string>{"InputEnablePlayers(0)", "UiMenuEndLayers(menu)", "UiTransitionHide(title)",
                                      "InputEnablePlayers(2)"}));
  // Confirmed: the next frames read no input at all.
  calls_.clear();
  Update();
  EXPECT_TRUE(Only({"InputPlayerPressing", "UiMenuHandleInput"}).empty());

  // Kinds 1 and 2 leave Back to the base class's input step.
  for (int32_t kind : {1, 2}) {
    MenuSetup(1, kind);
    Open();
    calls_.clear();
    Update();
    EXPECT_EQ(MenuByte(pause_menu::kConfirmed), 0);
    // Caption 729 is set just for the length of the base class's input step and cleared after it.
    // No InputPlayerPressing entry appears, so these kinds do not poll the shortcuts themselves.
    EXPECT_EQ(Only({"InputPlayerPressing", "UiMenuHandleInput", "UiMenuSetCaptionB"}),
              (std::vector<std::string>{"UiMenuSetCaptionB(menu,729)", "UiMenuHandleInput(menu)", "UiMenuSetCaptionB(menu,0)"}));
  }
}

TEST_F(PauseMenuTest, ShortcutsKeepThePositionForTheNextOpening) {
  struct Case {
    const char* name;
    uint32_t mask;
    int32_t shortcut_position;
    std::vector<std::string> extra;
  };
  const Case cases[] = {{"Y asks for a restart", 1, 5, {}}, {"X opens the rewind", 8, 8, {"RewindBrowseBegin"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MenuSetup(0, 0);
    Open();
    SetMenu(shell::ui_menu::kCursorA, 2);
    // Emptied for each case, or the Y answer of the first would still count as a press in the
    // second.
    answers_.clear();
    answers_["RewindAvailable"] = 1;
    answers_["InputPlayerPressing"] = -1;
    // An answer keyed with its arguments wins over the one keyed by name alone, so exactly one
    // button is pressed and the others give -1.
    answers_["InputPlayerPressing(" + std::to_string(c.mask) + ",0)"] = 0;
    calls_.clear();
    Update();
    // The shortcut moves the cursor to its own position, while the saved position keeps the 2 the
    // player was on.
    EXPECT_EQ(Menu(shell::ui_menu::kCursorA), c.shortcut_position);
    EXPECT_EQ(Menu(pause_menu::kSavedPosition), 2);
    EXPECT_EQ(MenuByte(pause_menu::kConfirmed), 1);
    std::vector<std::string> want = {"UiMenuOnConfirmDefault(menu)", "UiMenuEndLayers(menu)", "UiTransitionHide(title)"};
    // The rewind has to begin after the layers and the title have been told to close, hence the
    // extra call at the end.
    want.insert(want.end(), c.extra.begin(), c.extra.end());
    EXPECT_EQ(Only({"UiMenuOnConfirmDefault", "UiMenuEndLayers", "UiTransitionHide", "RewindBrowseBegin", "UiMenuHandleInput"}),
              want);
    // Opened without a new setup on purpose: MenuSetup would put the saved position back to 0 and
    // hide what is being tested.
    Open();
    EXPECT_EQ(Menu(shell::ui_menu::kCursorA), 2) << "reopened where it was before the shortcut";
  }
}

TEST_F(PauseMenuTest, HelpCaptionAndTheExitMode) {
  struct Case {
    const char* name;
    int64_t flag_c, rewind;
    int32_t caption;
  };
  const Case cases[] = {{"no rewind yet", 0, 0, 31}, {"rewind available", 0, 1, 32}, {"exit mode", 1, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MenuSetup(0, 0);
    Open();
    answers_["ModeFlagC"] = c.flag_c;
    answers_["RewindAvailable"] = c.rewind;
    answers_["InputPlayerPressing"] = 0;  // every button: only Back counts in the exit mode...
    answers_["InputPlayerPressing(256,0)"] = -1;  // ...and Back is not pressed
    calls_.clear();
    Update();
    if (c.flag_c) {
      EXPECT_EQ(MenuByte(pause_menu::kConfirmed), 0) << "Y and X do nothing";
      EXPECT_EQ(Only({"UiMenuSetCaptionB"}).back(), "UiMenuSetCaptionB(menu,0)");
    } else {
      EXPECT_EQ(MenuByte(pause_menu::kConfirmed), 1) << "Y is taken first";
    }
    // The first half can leave the menu confirmed, and a confirmed menu reads no input. It is
    // therefore set up and opened afresh, with no button pressed, before the caption is checked.
    answers_["InputPlayerPressing"] = -1;
    MenuSetup(0, 0);
    Open();
    calls_.clear();
    Update();
    // The last caption call is what stays on screen, so earlier ones in the same update do not
    // matter.
    EXPECT_EQ(Only({"UiMenuSetCaptionB"}).back(), "UiMenuSetCaptionB(menu," + std::to_string(c.caption) + ")");
  }
}

TEST_F(PauseMenuTest, HiddenCursorFallsBackAndConfirmKeepsThePosition) {
  MenuSetup(0, 0);
  Open();
  SetMenu(shell::ui_menu::kCursorA, 5);  // hidden in a race pause
  Update();
  EXPECT_EQ(Menu(shell::ui_menu::kCursorA), 0);
  SetMenu(shell::ui_menu::kCursorA, 3);
  calls_.clear();
  // An ordinary confirm saves the cursor's own position, 3, unlike the shortcuts, which save the
  // position they jumped away from. The whole log is compared, so another recorded call would fail
  // the test.
  Call(addr::kPauseMenuConfirm, {kMenu, 0});
  EXPECT_EQ(Menu(pause_menu::kSavedPosition), 3);
  EXPECT_EQ(MenuByte(pause_menu::kConfirmed), 1);
  EXPECT_EQ(calls_, (std::vector<std::string>{"UiMenuOnConfirmDefault(menu)", "UiMenuEndLayers(menu)", "UiTransitionHide(title)"}));
}

TEST_F(PauseMenuTest, FinishesOnceTheLayersAreGoneAndTheTitleIsIdle) {
  MenuSetup(0, 0);
  Open();
  // Neither condition is enough by itself: live layers with an idle title give 0, and so do
  // finished layers with a busy title. The third update, with both met, gives 1.
  answers_["UiMenuLayersAlive"] = 1;
  answers_["UiTransitionIsIdle"] = 1;
  EXPECT_EQ(Update(), 0u);
  answers_["UiMenuLayersAlive"] = 0;
  answers_["UiTransitionIsIdle"] = 0;
  EXPECT_EQ(Update(), 0u);
  answers_["UiTransitionIsIdle"] = 1;
  EXPECT_EQ(Update(), 1u);
}

TEST_F(PauseMenuTest, DrawsTheTitleAndTheShownItems) {
  // The fixed numbers the drawing reads are laid into guest memory here, so the expected positions
  // and colours below can be worked out exactly.
  rex::StoreF32(base(), assets::addr::kColourFactor, 255.0f);
  rex::StoreF32(base(), assets::addr::kHermiteA, 2.0f);
  rex::StoreF32(base(), addr::kPauseListFontSize, 20.0f);
  rex::StoreF32(base(), addr::kPauseTitleWidth, 30.0f);
  rex::StoreF32(base(), addr::kPauseTitleHeight, 40.0f);
  LayString(addr::kPausePlainFormat, "%s");
  points_[1104] = {100.0f, 50.0f, 1.0f};
  // The third value is the opacity: 0.5 times the colour factor 255 is 127.5, cut to 0x7F, the
  // last byte of the item colours below.
  points_[1107] = {200.0f, 300.0f, 0.5f};
  auto& hold = FakeAt(shell::addr::kUiTransitionHoldStep);

  MenuSetup(0, 0);
  Open();
  Call(addr::kPauseMenuDraw, {kMenu});
  EXPECT_TRUE(prints_.empty()) << "nothing while the title is not shown";

  answers_["UiTransitionIsShown"] = 1;
  SetMenu(shell::ui_menu::kCursorA, 2);
  Call(addr::kPauseMenuDraw, {kMenu});
  struct Want {
    std::string text;
    uint32_t colour;
    float x, y;
    int32_t font;
  };
  // Rows are 22 apart, from 300 to 366. The last item stands at 410, not 388, so one row stays
  // empty before it. The item under the cursor, T221, has its own colour.
  const Want want[] = {{"T218", 0xEE0000FF, 100, 50, 6}, {"T219", 0xFFFFFF7F, 200, 300, 1}, {"T220", 0xFFFFFF7F, 200, 322, 1},
                       {"T221", 0xFFC6007F, 200, 344, 1}, {"T223", 0xFFFFFF7F, 200, 366, 1}, {"T225", 0xFFFFFF7F, 200, 410, 1}};
  ASSERT_EQ(prints_.size(), std::size(want));
  for (size_t i = 0; i < prints_.size(); ++i) {
    SCOPED_TRACE(want[i].text);
    EXPECT_EQ(prints_[i].text, want[i].text);
    EXPECT_EQ(prints_[i].colour, want[i].colour);
    EXPECT_EQ(prints_[i].x, want[i].x);
    EXPECT_EQ(prints_[i].y, want[i].y);
    EXPECT_EQ(prints_[i].font, want[i].font);
  }
  // The hold step runs once, for the item under the cursor: position 2 gives y = 300 + 2 * 22 =
  // 344, and the third argument is the font size 20.
  ASSERT_EQ(hold.count(), 1u);
  EXPECT_EQ(hold.calls()[0].f1, 200.0);
  EXPECT_EQ(hold.calls()[0].f2, 344.0);
  EXPECT_EQ(hold.calls()[0].f3, 20.0);

  // The finished-race menu: no title text, items 5, 6 and 7; the mode-2 menu names item 6 otherwise.
  for (int32_t kind : {1, 2}) {
    // prints_ grows with each draw, so it is emptied for each kind. The title transition still
    // answers as shown, so the missing title text comes from the kind.
    prints_.clear();
    MenuSetup(0, kind);
    Open();
    Call(addr::kPauseMenuDraw, {kMenu});
    std::vector<std::string> texts;
    for (const auto& p : prints_) texts.push_back(p.text);
    const std::vector<std::string> want = kind == 1 ? std::vector<std::string>{"T331", "T333", "T225"}
                                                    : std::vector<std::string>{"T331", "T332"};
    EXPECT_EQ(texts, want);
  }
}

}  // namespace
}  // namespace game::bridges::testing
