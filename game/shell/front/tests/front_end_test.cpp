// End to end on the real registry: a derived menu with its own class table in guest memory opens a
// question box when its confirm button is pressed and reads the answer over the frames that follow.
#include <gtest/gtest.h>

#include "front_test.h"

namespace game::shell {
namespace {

// Checks that a menu, a question box and the transition sequencer work together under the real
// registry's frames. A derived menu is built in guest memory from a copy of the base class table
// with three steps replaced by fakes. Its update reads input until a choice is taken, then
// registers the box, asks, and from then on only polls for the answer. The test steers it with
// button values and by finishing the fake animations by hand.
constexpr uint32_t kPanel = 0x110041;

// Lays the menu and the box side by side in one allocation and names both for the registry.
class FrontEndTest : public testing::FrontTest {
 protected:
  static constexpr uint32_t kDerived = 0x8FFB0000;
  // Addresses in the guest function space at which the three fake steps are installed.
  static constexpr uint32_t kStart = kDerived, kUpdate = kDerived + 4, kEnd = kDerived + 8;

  void SetUp() override {
    FrontTest::SetUp();
    LayFrontConstants();
    // The sequence is 1500 plus the kind, so the object's sequence tells which kind the box chose,
    // 1502 being kind 2.
    for (int32_t kind : {2, 10}) LayKind(kind, kPanel, 1500 + uint32_t(kind), 0);
    LayText(90, "Quit the race?");
    LayText(91, "Main menu");
    menu_ = Alloc(ui_menu::kSize + result_task::kSize);
    box_ = menu_ + ui_menu::kSize;
    names_ = Alloc(32);
    LayString(names_, "MainMenu");
    LayString(names_ + 16, "QuitBox");
    Call(addr::kUiMenuConstruct, {menu_});
    Call(top_level::addr::kRegistryObjectConstruct, {box_});
    rex::Store32(base(), box_, addr::kResultTaskVtable);
    // The transition only clears its anchor map and never constructs it; with no map head every
    // anchor lookup would return nothing.
    guest::GuestMap(ctx, base(), box_ + result_task::kTransition + ui_transition::kAnchors, assets::kLayoutPointNodeSize).Construct();

    // The derived class: its own table over the base's, with its own start, update and end steps.
    const uint32_t vtable = Alloc(4 * ui_menu::kSlotCount);
    // The whole table is copied first so that each slot not replaced keeps the base behaviour.
    for (uint32_t slot = 0; slot < ui_menu::kSlotCount; ++slot) {
      rex::Store32(base(), vtable + 4 * slot, rex::Load32(base(), addr::kUiMenuVtable + 4 * slot));
    }
    // Starts one word in: slot 0 stays the base's, and slots 1 to 3 become start, update and end.
    LayWords(vtable + 4, {kStart, kUpdate, kEnd});
    rex::Store32(base(), menu_, vtable);
    FakeAt(kStart).Does([this](PPCContext& c, uint8_t* b) {
      rex::CallGuest(c, b, addr::kUiMenuOpen, {menu_});
      rex::CallGuest(c, b, addr::kUiMenuSetCaptionA, {menu_, 91});
      rex::Store32(b, menu_ + ui_menu::kLastA, 2);
      c.r3 = 1;
    });
    FakeAt(kUpdate).Does([this](PPCContext& c, uint8_t* b) {
      ++updates_;
      // Once the question is out the menu stops reading input, so the same buttons steer the box
      // alone.
      if (!asked_) {
        rex::CallGuest(c, b, addr::kUiMenuHandleInput, {menu_});
        if (rex::Load8(b, menu_ + ui_menu::kChoiceTaken)) {
          rex::CallGuest(c, b, addr::kResultTaskInit, {box_});
          rex::Store32(b, box_ + result_task::kMessageText, uint32_t(rex::CallGuest(c, b, text_draw::addr::kTextGet, {90})));
          // The box has to be in the registry to get its own updates and draws; its name is the
          // second string, at offset 16.
          rex::CallGuest(c, b, top_level::addr::kRegistryAddChild, {box_, names_ + 16});
          rex::CallGuest(c, b, addr::kResultTaskAskChoice, {box_, 0});
          asked_ = true;
        }
      } else {
        // Polled on every later update; -1 means no answer yet.
        answer_ = int32_t(rex::CallGuest(c, b, addr::kResultTaskGetResult, {box_}));
      }
      c.r3 = 0;
    });
    FakeAt(kEnd).Does([this](PPCContext& c, uint8_t* b) {
      rex::CallGuest(c, b, addr::kUiMenuClose, {menu_});
      c.r3 = 1;
    });
  }
  uint32_t BoxMain() { return rex::Load32(base(), box_ + result_task::kTransition + ui_transition::kMainObject); }
  int32_t BoxState() { return int32_t(rex::Load32(base(), box_ + result_task::kTransition + ui_transition::kState)); }

  uint32_t menu_ = 0, box_ = 0, names_ = 0;
  bool asked_ = false;
  int updates_ = 0;
  // Starts at -2 to tell "never polled" from the pending -1.
  int32_t answer_ = -2;
};

TEST_F(FrontEndTest, DerivedMenuAsksAQuestionAndReadsTheAnswer) {
  Call(top_level::addr::kRegistryAddChild, {menu_, names_});
  pressed_ = 4;
  for (int i = 0; i < 4 && !asked_; ++i) Frame();
  ASSERT_TRUE(asked_);
  EXPECT_EQ(updates_, 2) << "the first input step after opening reads nothing";
  EXPECT_EQ(sounds_.front(), "confirm");
  pressed_ = 0;
  // Asking only requests the panel; its object exists once a later update has started the intro.
  for (int i = 0; i < 3 && BoxMain() == 0; ++i) Frame();
  ASSERT_NE(BoxMain(), 0u);
  EXPECT_EQ(Object(BoxMain()).sequence, 1502u) << "a short question: kind 2";
  // The sequencer creates the panel one slot below its draw layer, so 23 means a draw layer of 24.
  EXPECT_EQ(Object(BoxMain()).layer, 23);
  // Makes the fake report the end of its animation, which lets the next update go from the intro
  // to the hold.
  Finish(BoxMain());
  Frame();
  EXPECT_EQ(BoxState(), ui_transition::kHolding);
  ASSERT_FALSE(prints_.empty());
  EXPECT_EQ(prints_[prints_.size() - 3].text, "Quit the race?") << "drawn in the registry's draw pass";
  repeat_ = 0x44000;
  Frame();
  repeat_ = 0;
  EXPECT_EQ(rex::Load32(base(), box_ + result_task::kChoice), 1u);
  EXPECT_EQ(rex::Load32(base(), menu_ + ui_menu::kCursorA), 0u) << "the menu does not read input while it waits";
  pressed_ = 4;
  Frame();
  pressed_ = 0;
  // The answer is held back while the outro plays, so it still reads as pending here.
  Frame();
  EXPECT_EQ(answer_, -1);
  // BoxMain is read again because the outro runs on a new object, not on the one finished earlier.
  Finish(BoxMain());
  for (int i = 0; i < 4 && answer_ < 0; ++i) Frame();
  // The position chosen in the box before confirming, 1.
  EXPECT_EQ(answer_, 1);
}

}  // namespace
}  // namespace game::shell
