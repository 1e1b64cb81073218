/*
 * Runs an editing menu's update against fakes whose answers and logs are plain members of the
 * fixture. A test sets those members, calls Frame, then reads back record words and the logs of
 * shows, hides, saves and volume pairs. The fakes reach the members through a captured this or a
 * pointer, so a value changed after SetUp counts from the next call on. Getters hand out addresses
 * inside the same record the setters write, so an edit made in one frame is what the next frame
 * starts from.
 */
#pragma once
// The editing menus (settings, range settings, control configuration) driven through the menu base's
// real input step: the navigation queries move the cursors by the steps a test asks for, holding a
// back button turns the direction to -1, and the options record lies in the test's own memory
// behind fakes of its accessors.
#include <vector>

#include "game/hud/addresses.h"
#include "game/hud/options_set_layout.h"
#include "game/input/addresses.h"
#include "game/screens/addresses.h"
#include "game/screens/screen_manager_layout.h"
#include "game/shell/addresses.h"
#include "game/shell/front_layout.h"
#include "game/shell/shell_layout.h"
#include "game/top_level/testing/registry_fixture.h"

namespace game::hud::testing {

// A logged call with its arguments in register order. The defaulted equality lets a test compare a
// whole save log at once, order included.
struct Op {
  uint32_t function;
  std::vector<uint32_t> args;
  bool operator==(const Op&) const = default;
};

class OptionsEditTest : public top_level::testing::RegistryTest {
 protected:
  static constexpr uint32_t kPad = 3;
  void SetUp() override {
    RegistryTest::SetUp();
    record_ = Alloc(0x100);
    for (uint32_t a : {sh::kUiTransitionInit, sh::kUiTransitionSetDrawOrder, sh::kUiTransitionUpdate, sh::kUiMenuOpen,
                       sh::kUiMenuClose, sh::kUiTransitionReset, sh::kSpriteTrioInit, in::kInputEnablePlayers,
                       in::kUiSoundMove, in::kUiSoundCancel}) {
      FakeAt(a);
    }
    FakeAt(in::kUiSoundConfirm).Does([this](PPCContext&, uint8_t*) { ++confirm_sounds_; });
    FakeAt(sh::kUiTransitionShow).Does([this](PPCContext& c, uint8_t*) { kinds_.push_back(int32_t(c.r4)); });
    FakeAt(sh::kUiTransitionHide).Does([this](PPCContext&, uint8_t*) { ++hides_; });
    FakeAt(sh::kUiMenuEndLayers);
    FakeAt(sh::kUiMenuLayersAlive).Does([this](PPCContext& c, uint8_t*) { c.r3 = layers_; });
    FakeAt(sh::kUiTransitionIsIdle).Does([this](PPCContext& c, uint8_t*) { c.r3 = idle_transition_; });
    // A negative side goes to left_, zero or a positive one to right_. Both start at -1, so a side
    // that was never set differs from one set to 0.
    FakeAt(sh::kSpriteTrioSetSideFlag).Does([this](PPCContext& c, uint8_t*) {
      (int32_t(c.r4) < 0 ? left_ : right_) = int32_t(c.r5);
    });
    FakeAt(sh::kSpriteTrioSetValue);
    FakeAt(sh::kSpriteTrioRelease).Does([this](PPCContext&, uint8_t*) { ++releases_; });
    for (auto [query, step] : {std::pair{in::kMenuNavigateVertical, &vertical_},
                               std::pair{in::kMenuNavigateHorizontal, &horizontal_}}) {
      // The init capture copies the pointer, which outlives the loop variable; the step behind it
      // is read at call time.
      FakeAt(query).Does([step = step](PPCContext& c, uint8_t* b) {
        const uint32_t at = uint32_t(c.r3);
        const int32_t last = int32_t(c.r4), wrap = int32_t(c.r5 & 0xFF);
        // With last 2, a step of +1 from 2 gives 3, which wraps to 0 or stays at 2; a step of -1
        // from 0 wraps to 2 or stays at 0.
        int32_t v = int32_t(rex::Load32(b, at)) + *step;
        if (v > last) v = wrap ? 0 : last;
        if (v < 0) v = wrap ? last : 0;
        rex::Store32(b, at, uint32_t(v));
        // Tells whether a step was asked for, not whether the cursor moved: a cursor stopped at
        // its end still reports 1.
        c.r3 = *step != 0;
      });
    }
    // One answer serves both axes, so a negative step on either of them reports the hold for the
    // other as well.
    FakeAt(in::kInputPlayerHolding).Does([this](PPCContext& c, uint8_t*) {
      c.r3 = (vertical_ < 0 || horizontal_ < 0) ? 0 : uint32_t(-1);
    });
    FakeAt(in::kInputPlayerPressedB).Returns(uint32_t(-1));
    FakeAt(in::kInputPlayerPressedA).Does([this](PPCContext& c, uint8_t*) { c.r3 = press_a_ ? 0 : uint32_t(-1); });
    // The mask arrives in the register that carries the answer. A mask other than 1 gets -1 even
    // while press_mask1_ is set.
    FakeAt(in::kInputPlayerPressing).Does([this](PPCContext& c, uint8_t*) {
      c.r3 = (uint32_t(c.r3) == 1 && press_mask1_) ? 0 : uint32_t(-1);
    });
    FakeAt(in::kInputPlayerPad).Returns(kPad);
    FakeAt(sh::kOptionsContentTaskIdle).Does([this](PPCContext& c, uint8_t*) { c.r3 = content_idle_; });
    // Options record 0's accessors over the test's record.
    FakeAt(sh::kOptionsSettingsWords).Does([this](PPCContext& c, uint8_t*) { c.r3 = record_ + shell::options_record::kSettingsWords; });
    FakeAt(sh::kOptionsVolumeLevels).Does([this](PPCContext& c, uint8_t*) { c.r3 = record_ + shell::options_record::kEffectsLevel; });
    FakeAt(sh::kOptionsAutoSaveWord).Does([this](PPCContext& c, uint8_t*) { c.r3 = record_ + shell::options_record::kSaveEnabled; });
    FakeAt(sh::kOptionsSetSettingsWords).Does([this](PPCContext& c, uint8_t* b) {
      for (uint32_t i = 0; i < 10; ++i) {
        rex::Store32(b, record_ + shell::options_record::kSettingsWords + 4 * i, rex::Load32(b, uint32_t(c.r3) + 4 * i));
      }
    });
    FakeAt(sh::kOptionsSetVolumeLevels).Does([this](PPCContext& c, uint8_t* b) {
      const uint32_t first = rex::Load32(b, uint32_t(c.r3)), second = rex::Load32(b, uint32_t(c.r3) + 4);
      rex::Store32(b, record_ + shell::options_record::kEffectsLevel, first);
      rex::Store32(b, record_ + shell::options_record::kEffectsLevel + 4, second);
      // Logged on each call, even when the levels did not change.
      volume_pairs_.push_back({int32_t(first), int32_t(second)});
    });
    FakeAt(sh::kOptionsSetAutoSaveWord).Does([this](PPCContext& c, uint8_t* b) {
      rex::Store32(b, record_ + shell::options_record::kSaveEnabled, rex::Load32(b, uint32_t(c.r3)));
    });
    // Both ways of saving go into one log, so a test sees which was taken and in what order.
    FakeAt(sh::kOptionsSave).Does([this](PPCContext& c, uint8_t*) {
      saves_.push_back({sh::kOptionsSave, {uint32_t(c.r3), uint32_t(c.r4)}});
    });
    FakeAt(screens::addr::kSetProfileSavePending).Does([this](PPCContext& c, uint8_t*) {
      saves_.push_back({screens::addr::kSetProfileSavePending, {uint32_t(c.r3)}});
    });
    SetScene(0);
    SetContext(0);
  }
  void SetScene(int32_t scene) { SetWord(screens::addr::kScreenManager, screens::manager::kScene, scene); }
  void SetContext(int32_t context) { SetWord(addr::kOptionsContext, 0, context); }
  void SetRecordWord(uint32_t offset, int32_t v) { SetWord(record_, offset, v); }
  int32_t RecordWord(uint32_t offset) { return Word(record_, offset); }
  // One frame of `update` with the cursors asked to move by the given steps.
  void Frame(uint32_t update, uint32_t menu, int32_t vertical, int32_t horizontal) {
    // The steps are zeroed after the call so that a later direct Call neither moves a cursor nor
    // reports a hold. The press flags are not reset and stay down until the test clears them.
    vertical_ = vertical;
    horizontal_ = horizontal;
    Call(update, {menu});
    vertical_ = horizontal_ = 0;
  }

  uint32_t record_ = 0;
  std::vector<int32_t> kinds_;
  std::vector<std::pair<int32_t, int32_t>> volume_pairs_;
  std::vector<Op> saves_;
  int32_t vertical_ = 0, horizontal_ = 0, left_ = -1, right_ = -1, hides_ = 0, releases_ = 0, confirm_sounds_ = 0;
  // The start values stand for an open menu: layers alive, transition not idle, content task idle.
  uint32_t layers_ = 1, idle_transition_ = 0, content_idle_ = 1;
  bool press_a_ = false, press_mask1_ = false;
};

}  // namespace game::hud::testing
