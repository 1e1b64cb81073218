// The records chooser: its rows open the view in the row's mode while the chooser keeps its layers,
// it shows its list again when the view has ended, a refused view leaves the closing byte 0, and its
// destructor takes the view down with it. The view: its modes (kind and hidden row), hidden rows
// passed over with wrap by the menu base's own input step, selector values from the table on every
// opening and bounded by the largest values.
#include <vector>

#include "game/hud/addresses.h"
#include "game/hud/options_set_layout.h"
#include "game/input/addresses.h"
#include "game/shell/addresses.h"
#include "game/shell/front_layout.h"
#include "game/top_level/testing/registry_fixture.h"

namespace game::hud {
namespace {

constexpr uint32_t kM6 = addr::kOptionsMenuSet + options_set::kRecordsMenu, kM7 = kM6 + options_set::kRecordsOwnSize;

class OptionsRecordsTest : public top_level::testing::RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    for (uint32_t a : {sh::kUiTransitionInit, sh::kUiTransitionSetDrawOrder, sh::kUiTransitionUpdate, sh::kUiMenuOpen,
                       sh::kUiMenuEndLayers, sh::kUiMenuHandleInput, sh::kUiMenuOnCancelDefault,
                       input::addr::kInputEnablePlayers}) {
      if (real_input_ && (a == sh::kUiMenuHandleInput || a == sh::kUiMenuOnCancelDefault)) continue;
      FakeAt(a).Does([this, a](PPCContext& c, uint8_t*) { calls_.push_back({a, uint32_t(c.r3)}); });
    }
    FakeAt(sh::kUiTransitionShow).Does([this](PPCContext& c, uint8_t*) { kinds_.push_back(int32_t(c.r4)); });
    FakeAt(sh::kUiTransitionHide).Does([this](PPCContext&, uint8_t*) { ++hides_; });
    FakeAt(sh::kUiMenuLayersAlive).Returns(1);
    FakeAt(sh::kUiTransitionIsIdle).Returns(0);
    if (!real_input_) {
      FakeAt(sh::kUiMenuOnConfirmDefault).Does([](PPCContext& c, uint8_t* b) { rex::Store8(b, uint32_t(c.r3) + 84, 1); });
    }
    FakeAt(tl::kRegistryIsAlive).Does([this](PPCContext& c, uint8_t*) { c.r3 = view_alive_; });
    FakeAt(tl::kRegistryAddChild).Does([this](PPCContext& c, uint8_t*) {
      added_.push_back(uint32_t(c.r3));
      c.r3 = accept_;
    });
  }
  std::vector<std::pair<uint32_t, uint32_t>> calls_;
  std::vector<int32_t> kinds_;
  std::vector<uint32_t> added_;
  int hides_ = 0;
  uint32_t view_alive_ = 0, accept_ = 1;
  bool real_input_ = false;  // the menu base's own input step, move, cancel and confirm
};

TEST_F(OptionsRecordsTest, RowOpensTheViewInItsModeAndTheListComesBackAfterIt) {
  rex::Store32(base(), kM6 + options_set::kRecordsPlayerMode, 1);
  Call(addr::kRecordsMenuStart, {kM6});
  EXPECT_EQ(kinds_, std::vector<int32_t>{13});
  EXPECT_EQ(rex::Load32(base(), kM6 + shell::ui_menu::kLastA), 2u);
  rex::Store32(base(), kM6 + shell::ui_menu::kCursorA, 2);
  Call(addr::kRecordsMenuUpdate, {kM6});
  EXPECT_EQ(rex::Load32(base(), kM6 + shell::ui_menu::kCaptionA), 158u);
  EXPECT_EQ(rex::Load32(base(), kM6 + shell::ui_menu::kCaptionB), 3u);

  Call(addr::kRecordsMenuOnConfirm, {kM6, 0});
  EXPECT_EQ(added_, std::vector<uint32_t>{kM7});
  EXPECT_EQ(rex::Load32(base(), kM7 + options_set::kRecordsViewMode), 2u);
  EXPECT_EQ(rex::Load32(base(), kM7 + options_set::kRecordsViewPlayerMode), 1u);
  EXPECT_EQ(hides_, 1);
  // While the view lives the chooser reads no input.
  view_alive_ = 1;
  calls_.clear();
  Call(addr::kRecordsMenuUpdate, {kM6});
  for (auto [f, a] : calls_) EXPECT_NE(f, sh::kUiMenuHandleInput);
  // The view has ended: the list shows again, the closing byte is cleared.
  view_alive_ = 0;
  Call(addr::kRecordsMenuUpdate, {kM6});
  EXPECT_EQ(kinds_, (std::vector<int32_t>{13, 13}));
  EXPECT_EQ(rex::Load8(base(), kM6 + shell::ui_menu::kChoiceTaken), 0u);
}

TEST_F(OptionsRecordsTest, RefusedViewLeavesClosingZeroAndCancelLeaves) {
  Call(addr::kRecordsMenuStart, {kM6});
  accept_ = 0;
  Call(addr::kRecordsMenuOnConfirm, {kM6, 0});
  EXPECT_EQ(rex::Load8(base(), kM6 + shell::ui_menu::kChoiceTaken), 0u);
  EXPECT_EQ(hides_, 0);
  Call(addr::kRecordsMenuOnCancel, {kM6, 0});
  EXPECT_EQ(rex::Load8(base(), kM6 + options_set::kRecordsDone), 1u);
  EXPECT_EQ(hides_, 1);
}

TEST_F(OptionsRecordsTest, DestructorTakesTheViewDownWithTheChooser) {
  std::vector<uint32_t> destructed;
  FakeAt(addr::kUiMenuDestruct).Does([&](PPCContext& c, uint8_t*) { destructed.push_back(uint32_t(c.r3)); });
  Call(addr::kRecordsMenuDelete, {kM6, 0});
  EXPECT_EQ(Result(), kM6);
  EXPECT_EQ(destructed, (std::vector<uint32_t>{kM7, kM6}));
}

// The view driven through the menu base's real input step; the vertical navigation query moves the
// cursor one row in the direction the test asks for, with the menu's wrap.
class RecordsViewTest : public OptionsRecordsTest {
 protected:
  RecordsViewTest() { real_input_ = true; }
  void SetUp() override {
    OptionsRecordsTest::SetUp();
    for (uint32_t a : {input::addr::kUiSoundMove, input::addr::kUiSoundConfirm, input::addr::kUiSoundCancel}) {
      FakeAt(a).Does([this, a](PPCContext&, uint8_t*) { sounds_.push_back(a); });
    }
    FakeAt(input::addr::kMenuNavigateVertical).Does([this](PPCContext& c, uint8_t* b) {
      const uint32_t at = uint32_t(c.r3);
      const int32_t last = int32_t(c.r4), wrap = int32_t(c.r5 & 0xFF);
      int32_t row = int32_t(rex::Load32(b, at)) + step_;
      if (row > last) row = wrap ? 0 : last;
      if (row < 0) row = wrap ? last : 0;
      rex::Store32(b, at, uint32_t(row));
      c.r3 = step_ != 0;
    });
    for (uint32_t a : {input::addr::kMenuNavigateHorizontal, input::addr::kInputPlayerHolding,
                       input::addr::kInputPlayerPressedA, input::addr::kInputPlayerPressedB,
                       input::addr::kInputPlayerPressing}) {
      FakeAt(a).Returns(a == input::addr::kMenuNavigateHorizontal ? 0 : uint32_t(-1));
    }
    FakeAt(sh::kSpriteTrioSetSideFlag).Does([this](PPCContext& c, uint8_t*) {
      (int32_t(c.r4) < 0 ? left_ : right_) = int32_t(c.r5);
    });
    FakeAt(sh::kSpriteTrioSetValue).Does([this](PPCContext& c, uint8_t*) { values_.push_back(int32_t(c.r4)); });
    FakeAt(sh::kSpriteTrioInit);
    FakeAt(sh::kSpriteTrioRelease).Does([this](PPCContext&, uint8_t*) { ++releases_; });
    for (uint32_t i = 0; i < 3; ++i) {
      rex::Store32(base(), addr::kRecordsViewInitialValues + 4 * i, kInitial[i]);
      rex::Store32(base(), addr::kRecordsViewLargestValues + 4 * i, kLargest[i]);
    }
    Call(addr::kRecordsViewMenuConstruct, {kM7});
  }
  void Open(int32_t mode) {
    SetWord(kM7, options_set::kRecordsViewMode, mode);
    kinds_.clear();
    Call(addr::kRecordsViewMenuStart, {kM7});
    ASSERT_EQ(Result(), 1u);
  }
  // One frame with the cursor asked to move by `step` rows; returns the cursor row.
  int32_t Move(int32_t step) {
    step_ = step;
    Call(addr::kRecordsViewMenuUpdate, {kM7});
    step_ = 0;
    return Word(kM7, shell::ui_menu::kCursorA);
  }
  int32_t Value(uint32_t row) { return Word(kM7, options_set::kRecordsViewValues + 4 * row); }

  static constexpr uint32_t kInitial[3] = {1, 0, 2}, kLargest[3] = {2, 1, 2};
  std::vector<uint32_t> sounds_;
  std::vector<int32_t> values_;
  int32_t step_ = 0, left_ = -1, right_ = -1, releases_ = 0;
};

TEST_F(RecordsViewTest, ModesPickKindAndHiddenRowAndHiddenRowsArePassedWithWrap) {
  struct Case {
    int32_t mode, kind;
    std::vector<int> hidden;
    std::vector<int32_t> down, up;  // rows after successive moves from row 0
  };
  const Case cases[] = {
      {0, 30, {0, 1, 0}, {2, 0, 2}, {2, 0}},
      {1, 31, {0, 0, 0}, {1, 2, 0}, {2, 1, 0}},
      {2, 32, {0, 0, 1}, {1, 0, 1}, {1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    Open(c.mode);
    EXPECT_EQ(kinds_, std::vector<int32_t>{c.kind});
    std::vector<int> hidden;
    for (uint32_t r = 0; r < 3; ++r) hidden.push_back(rex::Load8(base(), kM7 + options_set::kRecordsViewHidden + r));
    EXPECT_EQ(hidden, c.hidden);
    EXPECT_EQ(rex::Load8(base(), kM7 + shell::ui_menu::kLayerAAnimated), 0);
    std::vector<int32_t> down, up;
    for (size_t i = 0; i < c.down.size(); ++i) down.push_back(Move(1));
    EXPECT_EQ(down, c.down);
    SetWord(kM7, shell::ui_menu::kCursorA, 0);
    for (size_t i = 0; i < c.up.size(); ++i) up.push_back(Move(-1));
    EXPECT_EQ(up, c.up);
    EXPECT_EQ(Word(kM7, shell::ui_menu::kCaptionB), 6);
  }
}

TEST_F(RecordsViewTest, ValuesStartFromTheTableOnEveryOpeningAndStayWithinTheLargest) {
  Open(1);
  EXPECT_EQ(Word(kM7, shell::ui_menu::kCursorB), 1);  // row 0's value
  EXPECT_EQ(Word(kM7, shell::ui_menu::kLastB), 2);
  EXPECT_EQ(rex::Load8(base(), kM7 + shell::ui_menu::kWrapB), 0);
  EXPECT_EQ(std::pair(left_, right_), std::pair(1, 1));
  // A horizontal move stores the value cursor into the row and moves the arrows.
  SetWord(kM7, shell::ui_menu::kCursorB, 2);
  Call(addr::kRecordsViewMenuOnHorizontal, {kM7, 1});
  EXPECT_EQ(Result(), 1u);
  EXPECT_EQ(Value(0), 2);
  EXPECT_EQ(std::pair(left_, right_), std::pair(1, 0));
  EXPECT_EQ(values_, std::vector<int32_t>{1});
  // Moving to row 1 takes its value and its largest value.
  Move(1);
  EXPECT_EQ(Word(kM7, shell::ui_menu::kCursorB), 0);
  EXPECT_EQ(Word(kM7, shell::ui_menu::kLastB), 1);
  EXPECT_EQ(std::pair(left_, right_), std::pair(0, 1));
  // Rows outside the three selectors: a vertical move leaves no values to step, a horizontal one is refused.
  SetWord(kM7, shell::ui_menu::kCursorA, 3);
  Call(addr::kRecordsViewMenuOnVertical, {kM7, 1});
  EXPECT_EQ(Result(), 1u);
  EXPECT_EQ(Word(kM7, shell::ui_menu::kLastB), 0);
  Call(addr::kRecordsViewMenuOnHorizontal, {kM7, 1});
  EXPECT_EQ(Result(), 0u);
  // Opened again: the table's values, not the last ones.
  Open(0);
  EXPECT_EQ(std::vector<int32_t>({Value(0), Value(1), Value(2)}), std::vector<int32_t>({1, 0, 2}));
  EXPECT_EQ(Word(kM7, shell::ui_menu::kCursorA), 0);
}

TEST_F(RecordsViewTest, ConfirmOnlySoundsCancelLeavesAndTheChooserComesBack) {
  Call(addr::kRecordsMenuStart, {kM6});
  SetWord(kM6, shell::ui_menu::kCursorA, 2);
  Call(addr::kRecordsMenuOnConfirm, {kM6, 0});
  Open(Word(kM7, options_set::kRecordsViewMode));
  EXPECT_EQ(kinds_, std::vector<int32_t>{32});
  sounds_.clear();
  Call(rex::Load32(base(), addr::kRecordsViewMenuVtable + 4 * shell::ui_menu::kSlotConfirm), {kM7, 0});
  EXPECT_EQ(sounds_, std::vector<uint32_t>{input::addr::kUiSoundConfirm});
  EXPECT_EQ(rex::Load8(base(), kM7 + options_set::kRecordsViewDone), 0);
  const int hides = hides_;
  Call(addr::kRecordsViewMenuOnCancel, {kM7, 0});
  EXPECT_EQ(rex::Load8(base(), kM7 + options_set::kRecordsViewDone), 1);
  EXPECT_EQ(hides_, hides + 1);
  EXPECT_EQ(releases_, 1);
  calls_.clear();
  Call(addr::kRecordsViewMenuUpdate, {kM7});  // leaving: no input read
  for (auto [f, a] : calls_) EXPECT_NE(f, sh::kUiMenuHandleInput);
  Call(addr::kRecordsViewMenuEnd, {kM7});
  EXPECT_EQ(releases_, 2);
  // The view has gone: the chooser shows its list again.
  view_alive_ = 0;
  kinds_.clear();
  Call(addr::kRecordsMenuUpdate, {kM6});
  EXPECT_EQ(kinds_, std::vector<int32_t>{13});
}

}  // namespace
}  // namespace game::hud
