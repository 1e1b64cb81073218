// The options menu set over the real registry, with its members under fake class tables that log
// their steps: the set opens the member a row asks for, waits for it, brings the top menu back, and
// ends on cancel or on the rows that leave. The top menu's row rules are driven through its start
// and update with the input queries faked.
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "game/assets/addresses.h"
#include "game/hud/addresses.h"
#include "game/hud/options_set_layout.h"
#include "game/input/addresses.h"
#include "game/screens/addresses.h"
#include "game/screens/screen_manager_layout.h"
#include "game/services/addresses.h"
#include "game/shell/addresses.h"
#include "game/shell/front_layout.h"
#include "game/text_draw/addresses.h"
#include "game/top_level/testing/registry_fixture.h"
#include "guest/startup.h"

namespace game::hud {
namespace {

constexpr uint32_t kSet = addr::kOptionsMenuSet, kTop = kSet + options_set::kTopMenu;
constexpr uint32_t kMemberSlots = 0x8FFD0000;

// Member offsets by name, in the order of the top menu's rows 0-5 and 7.
const std::map<uint32_t, std::string> kMembers = {
    {options_set::kTopMenu, "M1"},         {options_set::kPagesMenu, "M2"},    {options_set::kControlConfigMenu, "M3"},
    {options_set::kSettingsMenu, "M4"},    {options_set::kRangeSettingsMenu, "M5"}, {options_set::kRecordsMenu, "M6"},
    {options_set::kProfileSaveLoadMenu, "M8"}, {options_set::kAssetPagesMenu, "M9"}};

class OptionsSetTest : public top_level::testing::RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    for (uint32_t a : {sh::kUiTransitionInit, sh::kUiTransitionSetDrawOrder, sh::kUiTransitionShow,
                       sh::kUiTransitionUpdate, sh::kUiTransitionHide, sh::kUiTransitionReset, tl::kOverlayPostKind2,
                       screens::addr::kScreenManagerRequestScreen, text_draw::addr::kAssetSetRequest,
                       assets::addr::kAssetCatalogRequest}) {
      FakeAt(a).Does([this, a](PPCContext& c, uint8_t*) { calls_.push_back({a, uint32_t(c.r3), uint32_t(c.r4)}); });
    }
    LayString(addr::kOptionsMenuSetName, "Options");
    LayString(addr::kOptionsAssetPagesMenuName, "OptAsset");
    blocks_before_ = live_blocks().size();
    Call(addr::kOptionsMenuSetConstruct, {kSet});
    // Every member under a fake table: start answers 1, update the member's script, end 1.
    table_ = Alloc(4 * shell::ui_menu::kSlotCount);
    for (uint32_t slot = 0; slot < 6; ++slot) {
      rex::Store32(base(), table_ + 4 * slot, kMemberSlots + 4 * slot);
      FakeAt(kMemberSlots + 4 * slot).Does([this, slot](PPCContext& c, uint8_t*) {
        const std::string name = kMembers.at(uint32_t(c.r3) - kSet);
        if (slot >= 1 && slot <= 3) steps_.push_back(std::string(kStepNames[slot]) + " " + name);
        c.r3 = slot == 2 ? finishing_[name] : 1;
      });
    }
    for (const auto& [offset, name] : kMembers) rex::Store32(base(), kSet + offset, table_);
  }

  // The top menu leaves with (row, closing byte); the next frames run the set on.
  void LeaveTop(int32_t row, bool chosen) {
    SetWord(kTop, shell::ui_menu::kCursorA, row);
    rex::Store8(base(), kTop + shell::ui_menu::kChoiceTaken, chosen);
    finishing_["M1"] = 1;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Update();
  }
  bool Alive(uint32_t object) {
    Call(tl::kRegistryIsAlive, {object});
    return (Result() & 0xFF) != 0;
  }
  std::vector<std::string> TakeSteps() { return std::exchange(steps_, {}); }
  int Count(uint32_t function, uint32_t r3) {
    int n = 0;
    for (auto [f, a, b] : calls_) n += f == function && a == r3;
    return n;
  }

  size_t blocks_before_ = 0;
  uint32_t table_ = 0;
  std::map<std::string, uint32_t> finishing_;
  std::vector<std::string> steps_;
  std::vector<std::tuple<uint32_t, uint32_t, uint32_t>> calls_;
};

TEST_F(OptionsSetTest, ConstructedSetLetsEveryPlayerSteer) {
  EXPECT_EQ(rex::Load32(base(), kSet), addr::kOptionsMenuSetVtable);
  EXPECT_EQ(Word(kSet, options_set::kPlayerMode), 2);
  EXPECT_EQ(Word(kSet, options_set::kState), 0);
  EXPECT_EQ(Word(kSet, options_set::kRunningMember), 0);
}

TEST_F(OptionsSetTest, ImageTablesInitialiserAndExitFreeEveryAnchorCache) {
  EXPECT_EQ(rex::Load32(base(), guest::kObjectInitialisersFirst + 4 * (addr::kOptionsMenuSetInitialiserSlot - 1)),
            addr::kOptionsMenuSetInitialiser);
  const uint32_t set_slots[] = {addr::kOptionsMenuSetDelete, addr::kOptionsMenuSetStart, addr::kOptionsMenuSetUpdate,
                                addr::kOptionsMenuSetEnd};
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(rex::Load32(base(), addr::kOptionsMenuSetVtable + 4 * i), set_slots[i]);
  EXPECT_EQ(rex::Load32(base(), addr::kOptionsTopMenuVtable + 12), addr::kOptionsRowsEnd);
  EXPECT_EQ(rex::Load32(base(), addr::kOptionsTopMenuVtable + 24), addr::kOptionsRowsOnVertical);
  EXPECT_EQ(rex::Load32(base(), addr::kProfileSaveLoadMenuVtable + 12), addr::kOptionsRowsEnd);
  EXPECT_EQ(rex::Load32(base(), addr::kRecordsViewMenuVtable + 28), addr::kRecordsViewMenuOnHorizontal);
  // Nine menus with two layer caches each, and the transitions of M1, M2, M3 and M5 with their
  // dialogs, M4, M6, M7, M8 with its dialog, M9 with its layer, and the set.
  EXPECT_EQ(live_blocks().size(), blocks_before_ + 9 * 2 + 14);
  Call(addr::kOptionsMenuSetDestruct, {kSet});
  EXPECT_EQ(live_blocks().size(), blocks_before_);
  std::vector<uint32_t> exits;
  FakeAt(guest::kRegisterAtExit).Does([&](PPCContext& c, uint8_t*) { exits.push_back(uint32_t(c.r3)); });
  Call(addr::kOptionsMenuSetInitialiser);
  EXPECT_EQ(exits, std::vector<uint32_t>{addr::kOptionsMenuSetExit});
  Call(addr::kOptionsMenuSetExit);
  EXPECT_EQ(live_blocks().size(), blocks_before_);
  Call(addr::kOptionsMenuSetConstruct, {kSet});
}

TEST_F(OptionsSetTest, StarterStoresModeAndContextEvenWhenRefused) {
  SetWord(kTop, shell::ui_menu::kCursorA, 4);
  SetWord(kTop, options_set::kTopMenuSavedCursor, 4);
  Call(addr::kGlobalTaskFD80Start, {1, 1, 0});
  EXPECT_EQ(uint32_t(Result()), kSet);
  EXPECT_EQ(Word(kTop, shell::ui_menu::kCursorA), 4);  // no reset asked
  Call(addr::kGlobalTaskFD80Alive);
  EXPECT_EQ(Result(), 1u);
  // Still running: refused, but mode, context and the cleared cursors are stored.
  Call(addr::kGlobalTaskFD80Start, {0, 0, 1});
  EXPECT_EQ(Result(), 0u);
  EXPECT_EQ(Word(kSet, options_set::kPlayerMode), 0);
  EXPECT_EQ(rex::Load32(base(), addr::kOptionsPlayerMode), 0u);
  EXPECT_EQ(rex::Load32(base(), addr::kOptionsContext), 0u);
  EXPECT_EQ(Word(kTop, shell::ui_menu::kCursorA), 0);
  EXPECT_EQ(Word(kTop, options_set::kTopMenuSavedCursor), 0);
}

TEST_F(OptionsSetTest, MemberRunsThenTopMenuComesBackThenCancelEndsTheSet) {
  Call(addr::kGlobalTaskFD80Start, {1, 0, 1});
  Frames(1);
  EXPECT_EQ(TakeSteps(), (std::vector<std::string>{"start M1", "update M1"}));
  EXPECT_EQ(Word(kTop, options_set::kTopMenuPlayerMode), 1);
  EXPECT_EQ(Count(sh::kUiTransitionShow, kSet + options_set::kTransition), 1);

  LeaveTop(2, true);  // settings
  Frames(2);
  finishing_["M1"] = 0;
  EXPECT_EQ(TakeSteps(), (std::vector<std::string>{"update M1", "end M1", "start M4", "update M4"}));
  EXPECT_EQ(Word(kSet, options_set::kState), options_set::kMemberRunning);
  EXPECT_EQ(uint32_t(Word(kSet, options_set::kRunningMember)), kSet + options_set::kSettingsMenu);
  EXPECT_EQ(Word(kSet + options_set::kSettingsMenu, options_set::kSettingsPlayerMode), 1);

  finishing_["M4"] = 1;
  Frames(4);
  std::vector<std::string> steps = TakeSteps();
  EXPECT_EQ(steps.front(), "update M4");
  EXPECT_NE(std::find(steps.begin(), steps.end(), "start M1"), steps.end());
  EXPECT_EQ(Word(kSet, options_set::kState), options_set::kShowingTop);
  EXPECT_TRUE(Alive(kTop));

  LeaveTop(2, false);  // cancelled: closing byte 0
  Frames(4);
  EXPECT_FALSE(Alive(kSet));
  EXPECT_EQ(Count(sh::kUiTransitionReset, kSet + options_set::kTransition), 1);
}

TEST_F(OptionsSetTest, EachRowOpensItsMemberOrEndsTheSet) {
  struct Case {
    int32_t row;
    const char* member;  // nullptr: the set ends
  };
  const Case cases[] = {{0, "M2"}, {1, "M3"}, {2, "M4"}, {3, "M5"}, {4, "M6"},
                        {5, "M8"}, {6, nullptr}, {7, "M9"}, {8, nullptr}, {-1, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    Call(addr::kGlobalTaskFD80Start, {0, 0, 0});
    Frames(2);
    LeaveTop(c.row, true);
    Frames(3);
    finishing_["M1"] = 0;
    const std::vector<std::string> steps = TakeSteps();
    const bool opened = c.member && std::find(steps.begin(), steps.end(), std::string("start ") + c.member) != steps.end();
    EXPECT_EQ(opened, c.member != nullptr);
    EXPECT_EQ(Alive(kSet), c.member != nullptr);
    EXPECT_EQ(Count(tl::kOverlayPostKind2, 0) > 0 || Count(screens::addr::kScreenManagerRequestScreen, 15) > 0,
              c.row == 6);
    if (c.row == 7) {
      EXPECT_EQ(Word(kSet + options_set::kAssetPagesMenu, 652), 0);
      EXPECT_EQ(Count(text_draw::addr::kAssetSetRequest, 23), 1);
      EXPECT_EQ(Count(assets::addr::kAssetCatalogRequest, 21), 1);
    }
    if (c.member) {  // let the member go and cancel the top menu that comes back
      finishing_[c.member] = 1;
      Frames(4);
      finishing_[c.member] = 0;
      LeaveTop(0, false);
      Frames(4);
      finishing_["M1"] = 0;
      EXPECT_FALSE(Alive(kSet));
    }
    calls_.clear();
    TakeSteps();
  }
}

TEST_F(OptionsSetTest, RefusedMemberBringsTheTopMenuBackAndAssetsAreNotRequested) {
  for (uint32_t member : {kSet + options_set::kSettingsMenu, kSet + options_set::kAssetPagesMenu}) {
    // The member is registered already (its update never ends), so the set's registration is refused.
    Call(tl::kRegistryAdd, {member, 0, addr::kOptionsMenuSetName, 2});
    ASSERT_NE(Result(), 0u);
    Call(addr::kGlobalTaskFD80Start, {0, 0, 0});
    Frames(2);
    LeaveTop(member == kSet + options_set::kSettingsMenu ? 2 : 7, true);
    Frames(2);
    finishing_["M1"] = 0;
    EXPECT_EQ(Word(kSet, options_set::kRunningMember), 0);
    TakeSteps();
    Frames(3);
    const std::vector<std::string> steps = TakeSteps();
    EXPECT_NE(std::find(steps.begin(), steps.end(), "start M1"), steps.end());
    EXPECT_EQ(Count(text_draw::addr::kAssetSetRequest, 23), 0);
    EXPECT_EQ(Count(assets::addr::kAssetCatalogRequest, 21), 0);
    LeaveTop(0, false);
    finishing_[kMembers.at(member - kSet)] = 1;
    Frames(5);
    finishing_["M1"] = 0;
    finishing_[kMembers.at(member - kSet)] = 0;
    EXPECT_FALSE(Alive(kSet));
    EXPECT_FALSE(Alive(member));
  }
}

}  // namespace
}  // namespace game::hud
