// The records chooser: its rows open the view in the row's mode while the chooser keeps its layers,
// it shows its list again when the view has ended, a refused view leaves the closing byte 0, and its
// destructor takes the view down with it.
#include <vector>

#include "game/hud/addresses.h"
#include "game/hud/options_set_layout.h"
#include "game/input/addresses.h"
#include "game/shell/addresses.h"
#include "game/shell/front_layout.h"
#include "game/top_level/testing/registry_fixture.h"

namespace game::hud {
namespace {

namespace tl = top_level::addr;
namespace sh = shell::addr;
namespace um = shell::ui_menu;
namespace os = options_set;

// The chooser's routines are called by guest address while the menu, transition and registry calls
// beneath them are faked. The view itself is not run: view_alive_ is what the registry reports
// about it, and accept_ decides whether it can be added. Tests step through start, update, confirm
// and cancel in the order a player would cause them, then check guest memory and the recorded
// shows, hides and additions.
constexpr uint32_t kM6 = addr::kOptionsMenuSet + os::kRecordsMenu, kM7 = kM6 + os::kRecordsOwnSize;

class OptionsRecordsTest : public top_level::testing::RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    for (uint32_t a : {sh::kUiTransitionInit, sh::kUiTransitionSetParam48, sh::kUiTransitionUpdate, sh::kUiMenuOpen,
                       sh::kUiMenuEndLayers, sh::kUiMenuHandleInput, sh::kUiMenuOnCancelDefault,
                       input::addr::kInputEnablePlayers}) {
      // The address is captured by value, so each fake logs which routine was called along with
      // its first argument.
      FakeAt(a).Does([this, a](PPCContext& c, uint8_t*) { calls_.push_back({a, uint32_t(c.r3)}); });
    }
    FakeAt(sh::kUiTransitionShow).Does([this](PPCContext& c, uint8_t*) { kinds_.push_back(int32_t(c.r4)); });
    FakeAt(sh::kUiTransitionHide).Does([this](PPCContext&, uint8_t*) { ++hides_; });
    // Layers alive and a transition that is not idle keep Update from reporting that the chooser
    // has finished.
    FakeAt(sh::kUiMenuLayersAlive).Returns(1);
    FakeAt(sh::kUiTransitionIsIdle).Returns(0);
    // This plays the default confirm's part of setting the choice byte. The offset has to match
    // kChoiceTaken, or Update would not show the list again after the view.
    FakeAt(sh::kUiMenuOnConfirmDefault).Does([](PPCContext& c, uint8_t* b) { rex::Store8(b, uint32_t(c.r3) + 84, 1); });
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
  // By default no view is running and the registry accepts one.
  uint32_t view_alive_ = 0, accept_ = 1;
};

TEST_F(OptionsRecordsTest, RowOpensTheViewInItsModeAndTheListComesBackAfterIt) {
  rex::Store32(base(), kM6 + os::kRecordsPlayerMode, 1);
  Call(addr::kRecordsMenuStart, {kM6});
  EXPECT_EQ(kinds_, std::vector<int32_t>{13});
  EXPECT_EQ(rex::Load32(base(), kM6 + um::kLastA), 2u);
  // Set after Start, which puts the cursor back to 0; the faked input handler does not move it.
  rex::Store32(base(), kM6 + um::kCursorA, 2);
  Call(addr::kRecordsMenuUpdate, {kM6});
  EXPECT_EQ(rex::Load32(base(), kM6 + um::kCaptionA), 158u);
  EXPECT_EQ(rex::Load32(base(), kM6 + um::kCaptionB), 3u);

  Call(addr::kRecordsMenuOnConfirm, {kM6, 0});
  // The object added is the view inside the chooser, not a new allocation.
  EXPECT_EQ(added_, std::vector<uint32_t>{kM7});
  EXPECT_EQ(rex::Load32(base(), kM7 + os::kRecordsViewMode), 2u);
  EXPECT_EQ(rex::Load32(base(), kM7 + os::kRecordsViewPlayerMode), 1u);
  EXPECT_EQ(hides_, 1);
  // While the view lives the chooser reads no input.
  view_alive_ = 1;
  // Drops the input call logged by the first update, which would otherwise fail the check below.
  calls_.clear();
  Call(addr::kRecordsMenuUpdate, {kM6});
  for (auto [f, a] : calls_) EXPECT_NE(f, sh::kUiMenuHandleInput);
  // The view has ended: the list shows again, the closing byte is cleared.
  view_alive_ = 0;
  Call(addr::kRecordsMenuUpdate, {kM6});
  // The first show came from Start. The second comes from this update, which finds the choice byte
  // still set by the confirm and no view alive.
  EXPECT_EQ(kinds_, (std::vector<int32_t>{13, 13}));
  EXPECT_EQ(rex::Load8(base(), kM6 + um::kChoiceTaken), 0u);
}

TEST_F(OptionsRecordsTest, RefusedViewLeavesClosingZeroAndCancelLeaves) {
  Call(addr::kRecordsMenuStart, {kM6});
  accept_ = 0;
  Call(addr::kRecordsMenuOnConfirm, {kM6, 0});
  EXPECT_EQ(rex::Load8(base(), kM6 + um::kChoiceTaken), 0u);
  // The list stays up after a refusal, so the single hide counted at the end belongs to the
  // cancel.
  EXPECT_EQ(hides_, 0);
  Call(addr::kRecordsMenuOnCancel, {kM6, 0});
  EXPECT_EQ(rex::Load8(base(), kM6 + os::kRecordsDone), 1u);
  EXPECT_EQ(hides_, 1);
}

TEST_F(OptionsRecordsTest, DestructorTakesTheViewDownWithTheChooser) {
  std::vector<uint32_t> destructed;
  FakeAt(addr::kUiMenuDestruct).Does([&](PPCContext& c, uint8_t*) { destructed.push_back(uint32_t(c.r3)); });
  // Flags 0 leave bit 0 clear, so the storage is kept and just the destruction is exercised.
  Call(addr::kRecordsMenuDelete, {kM6, 0});
  EXPECT_EQ(Result(), kM6);
  // The contained view must be destroyed before the chooser around it.
  EXPECT_EQ(destructed, (std::vector<uint32_t>{kM7, kM6}));
}

}  // namespace
}  // namespace game::hud
