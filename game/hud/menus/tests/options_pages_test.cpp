// The options page screens over a fake page transition (holding or not, idle or not): confirms turn
// the pages in the order of the image's kind table and close after the last, cancel closes at once,
// input outside the hold is ignored. The asset-backed screen waits for its loads, starts on the last
// page in some regions, and releases its assets when it ends.
#include <vector>

#include "game/assets/addresses.h"
#include "game/hud/addresses.h"
#include "game/hud/options_set_layout.h"
#include "game/input/addresses.h"
#include "game/services/addresses.h"
#include "game/shell/addresses.h"
#include "game/shell/front_layout.h"
#include "game/text_draw/addresses.h"
#include "game/top_level/addresses.h"
#include "rex/testing/guest_test.h"

namespace game::hud {
namespace {

constexpr uint32_t kM2 = addr::kOptionsMenuSet + options_set::kPagesMenu;
constexpr uint32_t kM9 = addr::kOptionsMenuSet + options_set::kAssetPagesMenu;

// Logs most calls as a function and its first argument, and answers state queries from members the
// test changes between calls. Time does not pass by itself: a transition ends or a load finishes
// when a test sets the matching member.
class OptionsPagesTest : public rex::testing::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    for (uint32_t a : {sh::kUiTransitionInit, sh::kUiTransitionSetDrawOrder, sh::kUiTransitionUpdate, sh::kUiMenuOpen,
                       sh::kUiMenuClose, sh::kUiTransitionReset, sh::kUiMenuOnConfirmDefault, sh::kUiMenuOnCancelDefault,
                       sh::kUiMenuEndLayers, sh::kUiMenuSetLayerAAnimated, sh::kUiMenuSetLayerBAnimated,
                       sh::kUiMenuHandleInput, input::addr::kInputEnablePlayers, sh::kUiLayerReset, sh::kUiLayerEnd,
                       tl::kRegistryAddChild, tl::kRegistryRequestEnd, tl::kOverlayPostKind0, tl::kOverlayPostKind2,
                       td::kAssetSetRelease, assets::addr::kAssetCatalogRelease}) {
      // The address is captured by value because one body serves the whole list. These fakes only
      // log, so effects of the real defaults, such as setting kChoiceTaken, must be written by the
      // test.
      FakeAt(a).Does([this, a](PPCContext& c, uint8_t*) { calls_.push_back({a, uint32_t(c.r3)}); });
    }
    FakeAt(sh::kUiTransitionShow).Does([this](PPCContext& c, uint8_t*) { kinds_.push_back(int32_t(c.r4)); });
    FakeAt(sh::kUiTransitionHide).Does([this](PPCContext&, uint8_t*) { ++hides_; });
    FakeAt(sh::kUiTransitionIsShown).Does([this](PPCContext& c, uint8_t*) { c.r3 = holding_; });
    FakeAt(sh::kUiTransitionIsIdle).Does([this](PPCContext& c, uint8_t*) { c.r3 = idle_; });
    FakeAt(sh::kUiMenuLayersAlive).Does([this](PPCContext& c, uint8_t*) { c.r3 = layers_; });
    FakeAt(tl::kRegistryContains).Returns(0);
    // The returned address carries the text number: 0x7008 stands for text 8.
    FakeAt(td::kTextGet).Does([](PPCContext& c, uint8_t*) { c.r3 = 0x7000 + uint32_t(c.r3); });
    FakeAt(td::kAssetSetPoll).Does([this](PPCContext& c, uint8_t*) { c.r3 = set_loading_; });
    FakeAt(assets::addr::kAssetCatalogPoll).Does([this](PPCContext& c, uint8_t*) { c.r3 = package_loading_; });
    FakeAt(services::addr::kGameRegionClass).Does([this](PPCContext& c, uint8_t*) { c.r3 = region_; });
    // Distinct kinds let a Show tell both table and page: 41 is the second plain page, 52 the last
    // asset page.
    for (uint32_t i = 0; i < 3; ++i) {
      rex::Store32(base(), addr::kOptionsPageKinds + 4 * i, 40 + i);
      rex::Store32(base(), addr::kOptionsAssetPageKinds + 4 * i, 50 + i);
    }
  }
  // The page plays out: the outro has ended, the next page is shown by the update.
  void PlayOut(uint32_t menu, uint32_t update) {
    // The update shows the next page only when the transition is idle and no longer holding. The
    // flags then go back to the hold, without which the next confirm or cancel would be ignored.
    holding_ = 0;
    idle_ = 1;
    Call(update, {menu});
    idle_ = 0;
    holding_ = 1;
  }
  int Count(uint32_t function, uint32_t r3) {
    int n = 0;
    for (auto [f, a] : calls_) n += f == function && a == r3;
    return n;
  }
  int CountAny(uint32_t function) {
    int n = 0;
    for (auto [f, a] : calls_) n += f == function;
    return n;
  }
  // The done flag lies at a different offset in each of the two screens, so the field is passed
  // in.
  bool Done(uint32_t menu, uint32_t field) { return rex::Load8(base(), menu + field) != 0; }

  std::vector<std::pair<uint32_t, uint32_t>> calls_;
  std::vector<int32_t> kinds_;
  int hides_ = 0;
  uint32_t holding_ = 1, idle_ = 0, layers_ = 1, set_loading_ = 0, package_loading_ = 0, region_ = 0;
};

TEST_F(OptionsPagesTest, ThreeConfirmsWalkThePagesAndLeaveWithClosingZero) {
  Call(addr::kOptionsPagesMenuStart, {kM2});
  EXPECT_EQ(Result(), 1u);
  EXPECT_EQ(kinds_, std::vector<int32_t>{40});
  Call(addr::kOptionsPagesMenuUpdate, {kM2});
  // Caption 29 stands on the pages that have another after them; the last page changes it to 8.
  EXPECT_EQ(rex::Load32(base(), kM2 + shell::ui_menu::kCaptionB), 29u);
  // An accepted confirm advances the page and hides the current one at once, while the next kind
  // is shown only by the update. The hide count equals the page number in each round, which also
  // proves that the ignored confirm of the round before hid nothing.
  for (int32_t page = 1; page <= 2; ++page) {
    Call(addr::kOptionsPagesMenuOnConfirm, {kM2, 0});
    EXPECT_EQ(hides_, page);
    rex::Store8(base(), kM2 + shell::ui_menu::kChoiceTaken, 1);  // as the confirm default (a fake here) does
    // Still holding the outro: a second A is ignored until the next page holds.
    holding_ = 0;
    Call(addr::kOptionsPagesMenuOnConfirm, {kM2, 0});
    EXPECT_EQ(rex::Load32(base(), kM2 + option_pages::kPage), uint32_t(page));
    PlayOut(kM2, addr::kOptionsPagesMenuUpdate);
    EXPECT_EQ(kinds_.back(), 40 + page);
    EXPECT_EQ(rex::Load8(base(), kM2 + shell::ui_menu::kChoiceTaken), 0u);
  }
  EXPECT_EQ(rex::Load32(base(), kM2 + shell::ui_menu::kCaptionB), 8u);
  rex::Store8(base(), kM2 + shell::ui_menu::kChoiceTaken, 1);
  // On the last page the confirm clears kChoiceTaken itself, since no further page will be shown
  // whose update would do it, then marks the screen done and ends its layers.
  Call(addr::kOptionsPagesMenuOnConfirm, {kM2, 0});
  EXPECT_EQ(rex::Load8(base(), kM2 + shell::ui_menu::kChoiceTaken), 0u);
  EXPECT_TRUE(Done(kM2, option_pages::kPagesDone));
  EXPECT_EQ(Count(sh::kUiMenuEndLayers, kM2), 1);
  // Finished once the layers and the transition have ended.
  layers_ = 0;
  idle_ = 1;
  Call(addr::kOptionsPagesMenuUpdate, {kM2});
  EXPECT_EQ(Result(), 1u);
  // Still three kinds: the closing update shows no page.
  EXPECT_EQ(kinds_.size(), 3u);
}

TEST_F(OptionsPagesTest, CancelClosesAtOnceButNotOutsideTheHold) {
  Call(addr::kOptionsPagesMenuStart, {kM2});
  // Moves to page 1 first, so that the cancel is seen to close from a middle page without stepping
  // back or on.
  Call(addr::kOptionsPagesMenuOnConfirm, {kM2, 0});
  PlayOut(kM2, addr::kOptionsPagesMenuUpdate);
  holding_ = 0;
  Call(addr::kOptionsPagesMenuOnCancel, {kM2, 0});
  EXPECT_FALSE(Done(kM2, option_pages::kPagesDone));
  holding_ = 1;
  Call(addr::kOptionsPagesMenuOnCancel, {kM2, 0});
  EXPECT_TRUE(Done(kM2, option_pages::kPagesDone));
  EXPECT_EQ(rex::Load32(base(), kM2 + option_pages::kPage), 1u);
  // One call for two cancels: the one outside the hold does not reach the default either.
  EXPECT_EQ(Count(sh::kUiMenuOnCancelDefault, kM2), 1);
}

TEST_F(OptionsPagesTest, AssetPagesWaitForTheirLoadsAndShowOnlyTheLastPageInSomeRegions) {
  // The first frame waits for the asset set and the second for the package, so each load alone is
  // seen to hold the start back with result 0.
  set_loading_ = 1;
  for (int frame = 0; frame < 2; ++frame) {
    Call(addr::kOptionsAssetPagesMenuStart, {kM9});
    EXPECT_EQ(Result(), 0u);
    set_loading_ = 0;
    package_loading_ = 1;
  }
  // Each waiting start posts the overlay again, once per frame, and shows no page.
  EXPECT_EQ(CountAny(tl::kOverlayPostKind2), 2);
  EXPECT_TRUE(kinds_.empty());
  package_loading_ = 0;
  region_ = 1;
  Call(addr::kOptionsAssetPagesMenuStart, {kM9});
  EXPECT_EQ(Result(), 1u);
  EXPECT_EQ(kinds_, std::vector<int32_t>{52});
  const uint32_t layer = kM9 + option_pages::kCaptionLayer;
  // Start has run three times by now, yet the layer was added once: registering it waits for the
  // loads.
  EXPECT_EQ(Count(tl::kRegistryAddChild, layer), 1);
  EXPECT_EQ(rex::Load32(base(), layer + shell::ui_layer::kDrawLayer), 27u);
  // Masked because other flag bits may be set as well.
  EXPECT_NE(rex::Load8(base(), layer + shell::ui_layer::kFlags) & 8, 0);

  // An arbitrary value that would be overwritten if the update set the menu's own caption, as the
  // plain pages do.
  rex::Store32(base(), kM9 + shell::ui_menu::kCaptionB, 5);
  Call(addr::kOptionsAssetPagesMenuUpdate, {kM9});
  EXPECT_EQ(rex::Load32(base(), layer + shell::ui_layer::kText), 0x7000u + 8);
  EXPECT_EQ(rex::Load32(base(), kM9 + shell::ui_menu::kCaptionB), 5u);  // its own captions are left alone
  // The screen started on its last page, so a single confirm closes it. The caption layer is only
  // asked to end here and may stay registered for a while.
  Call(addr::kOptionsAssetPagesMenuOnConfirm, {kM9, 0});
  EXPECT_TRUE(Done(kM9, option_pages::kAssetDone));
  EXPECT_EQ(Count(tl::kRegistryRequestEnd, layer), 1);
  // Not finished while the caption layer is still registered.
  layers_ = 0;
  idle_ = 1;
  // Replaces the earlier answer. With the menu's layers gone and the transition idle, the
  // registered caption layer is the one thing left that delays the finish.
  FakeAt(tl::kRegistryContains).Returns(1);
  Call(addr::kOptionsAssetPagesMenuUpdate, {kM9});
  EXPECT_EQ(Result(), 0u);
  FakeAt(tl::kRegistryContains).Returns(0);
  Call(addr::kOptionsAssetPagesMenuUpdate, {kM9});
  EXPECT_EQ(Result(), 1u);
  Call(addr::kOptionsAssetPagesMenuEnd, {kM9});
  EXPECT_EQ(Count(td::kAssetSetRelease, 23), 1);
  EXPECT_EQ(Count(assets::addr::kAssetCatalogRelease, 21), 1);
  // Counted over the whole test, so neither the waiting starts nor the updates have posted this
  // kind.
  EXPECT_EQ(CountAny(tl::kOverlayPostKind0), 1);
  EXPECT_EQ(Count(sh::kUiLayerEnd, layer), 1);
}

}  // namespace
}  // namespace game::hud
