// The entrant list run by the real registry through its class table, with the menu base's own
// input step (its layers and transitions are fakes): player 0's pad moves the cursor (the move slot accepts every row) and A confirms; the
// list fades out, the registry ends it and its end stops the music. The input queries are fakes by
// address that answer the frame's pad.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "scenes_test.h"

namespace game::scenes {
namespace {

using testing::ScenesTest;

constexpr uint32_t kMenu = scenes::addr::kEntrantListMenu;

class EntrantListRegistryTest : public ScenesTest {
 protected:
  void SetUp() override {
    ScenesTest::SetUp();
    Call(scenes::addr::kEntrantListMenuInitialiser);
    rex::Store32(base(), scenes::addr::kEntrantTable, 3);
    for (uint32_t i = 0; i < 3; ++i) rex::Store32(base(), scenes::addr::kEntrantTable + 4 + entrant_record::kSize * i + entrant_record::kRanking, i);
    for (const auto& [name, at, arity] : std::vector<std::tuple<const char*, uint32_t, int>>{
             {"UiSoundMove", in::kUiSoundMove, 0}, {"UiSoundConfirm", in::kUiSoundConfirm, 0},
             {"InputEnablePlayers", in::kInputEnablePlayers, 1}, {"MusicPlayTrack", online::addr::kMusicPlayTrack, 2},
             {"SoundStreamStop", sound::addr::kSoundStreamStop, 1}, {"OnlineLobbyIsActive", online::addr::kOnlineLobbyIsActive, 0},
             {"OnlineLobbyHasWord780", online::addr::kOnlineLobbyHasNotice, 0},
             {"JoinRequestPendingFor", services::addr::kJoinRequestPendingFor, 1},
             {"SystemUiRequestIdle", services::addr::kSystemUiRequestIdle, 0},
             {"UiTransitionInit", sh::kUiTransitionInit, 1}, {"UiTransitionSetParam48", sh::kUiTransitionSetParameter, 2},
             {"UiTransitionUpdate", sh::kUiTransitionUpdate, 1}}) {
      Log(name, at, arity);
    }
    answers_["SystemUiRequestIdle"] = 1;
    FakeAt(text_draw::addr::kTextGet).Returns(0);
    FakeAt(sh::kUiTransitionShow).Does([this](PPCContext& c, uint8_t*) { shown_.insert(uint32_t(c.r3)); });
    FakeAt(sh::kUiTransitionHide).Does([this](PPCContext& c, uint8_t*) { shown_.erase(uint32_t(c.r3)); });
    FakeAt(sh::kUiTransitionReset).Does([this](PPCContext& c, uint8_t*) { shown_.erase(uint32_t(c.r3)); });
    // The menu's layers live from its open to the end of its layers (as the menus' tests hold them).
    FakeAt(sh::kUiMenuOpen).Does([this](PPCContext& c, uint8_t* b) {
      layers_ = true;
      rex::Store8(b, uint32_t(c.r3) + shell::ui_menu::kSkipInput, 1);
      c.r3 = 1;
    });
    FakeAt(sh::kUiMenuEndLayers).Does([this](PPCContext&, uint8_t*) { layers_ = false; });
    FakeAt(sh::kUiMenuLayersAlive).Does([this](PPCContext& c, uint8_t*) { c.r3 = layers_ ? 1 : 0; });
    FakeAt(sh::kUiMenuClose).Returns(1);
    FakeAt(sh::kUiTransitionIsIdle).Does([this](PPCContext& c, uint8_t*) { c.r3 = shown_.count(uint32_t(c.r3)) ? 0 : 1; });
    FakeAt(sh::kUiTransitionIsShown).Does([this](PPCContext& c, uint8_t*) { c.r3 = shown_.count(uint32_t(c.r3)) ? 1 : 0; });
    FakeAt(in::kMenuNavigateVertical).Does([this](PPCContext& c, uint8_t* b) {
      const uint32_t at = uint32_t(c.r3);
      const int32_t last = int32_t(uint32_t(c.r4)), pos = int32_t(rex::Load32(b, at));
      int32_t next = pos + down_;
      if (next > last) next = c.r5 & 0xFF ? 0 : last;
      rex::Store32(b, at, uint32_t(next));
      c.r3 = next != pos ? 1 : 0;
    });
    FakeAt(in::kMenuNavigateHorizontal).Returns(0);
    FakeAt(in::kInputPlayerHolding).Returns(uint64_t(-1));
    FakeAt(in::kInputPlayerPressedB).Returns(uint64_t(-1));
    FakeAt(in::kInputPlayerPressedA).Does([this](PPCContext& c, uint8_t*) { c.r3 = uint32_t(a_ ? 0 : -1); });
    FakeAt(in::kInputPlayerPressing).Returns(uint64_t(-1));
  }
  void Frame(int down = 0, bool a = false) {
    down_ = down, a_ = a;
    Update();
    down_ = 0, a_ = false;
  }
  int32_t Cursor() { return int32_t(rex::Load32(base(), kMenu + shell::ui_menu::kCursorA)); }
  bool Listed(uint32_t object) {
    Call(top_level::addr::kRegistryContains, {object});
    return (Result() & 0xFF) != 0;
  }
  std::set<uint32_t> shown_;
  bool layers_ = false;
  int down_ = 0;
  bool a_ = false;
};

TEST_F(EntrantListRegistryTest, PadMovesTheCursorAndAClosesTheList) {
  Call(top_level::addr::kRegistryAdd, {kMenu, 0, scenes::addr::kEntrantListMenuName, 2});
  ASSERT_NE(Result(), 0u);
  Frame();  // started: the input is skipped once after the open
  EXPECT_EQ(rex::Load32(base(), kMenu + shell::ui_menu::kLastA), 2u);
  Frame();
  Frame(+1);
  EXPECT_EQ(Cursor(), 1);
  Frame(+1);
  Frame(+1);
  EXPECT_EQ(Cursor(), 0);  // the list wraps
  calls_.clear();
  Frame(0, true);
  EXPECT_EQ(rex::Load8(base(), kMenu + entrant_list_menu::kEnding), 1u);
  EXPECT_NE(std::find(calls_.begin(), calls_.end(), "UiSoundConfirm()"), calls_.end());
  int frames = 0;
  calls_.clear();
  for (; frames < 20 && Listed(kMenu); ++frames) Frame();
  EXPECT_LE(frames, 3);
  EXPECT_FALSE(Listed(kMenu));
  EXPECT_EQ(calls_.back(), "SoundStreamStop(0)");
  EXPECT_EQ(rex::Load32(base(), kMenu + entrant_list_menu::kEntrants), rex::Load32(base(), kMenu + entrant_list_menu::kEntrants + 4));
}

}  // namespace
}  // namespace game::scenes
