// The entrant list menu over the real registry: the order of its rows against std::stable_sort, the
// countdown, the gamer card and the captions through the input queries by address, and its draw
// as recorded sprites, texts and hold steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>

#include "game/hud/draw_desc_layout.h"
#include "scenes_test.h"

namespace game::scenes {
namespace {

using testing::ScenesTest;

// The menu object is a global at a fixed guest address, so the tests reach its state by adding
// field offsets to kMenu.
constexpr uint32_t kMenu = scenes::addr::kEntrantListMenu;
// Both transitions are members embedded in the menu, so their addresses are the menu's plus an
// offset.
constexpr uint32_t kT1 = kMenu + entrant_list_menu::kTitleTransition, kT2 = kMenu + entrant_list_menu::kListTransition;

// Address of record i. The table opens with a four-byte count, hence the 4 before the first
// record.
uint32_t Rec(uint32_t i) { return scenes::addr::kEntrantTable + 4 + entrant_record::kSize * i; }

// Holds the menu built once per test, with the calls it makes logged as strings such as
// "UiTransitionShow(T1,19)". Tests read results from guest memory and from that log, and steer the
// menu through answers_.
class EntrantListTest : public ScenesTest {
 protected:
  void SetUp() override {
    ScenesTest::SetUp();
    Call(scenes::addr::kEntrantListMenuConstruct, {kMenu});
    // Each entry gives the name written to the log, the guest address to replace and how many
    // arguments to print. The expected call lists below depend on these spellings and counts.
    for (const auto& [name, at, arity] : std::vector<std::tuple<const char*, uint32_t, int>>{
             {"UiMenuOpen", sh::kUiMenuOpen, 1}, {"UiMenuClose", sh::kUiMenuClose, 1},
             {"UiMenuEndLayers", sh::kUiMenuEndLayers, 1}, {"UiMenuSetLayerAEnabled", sh::kUiMenuSetLayerAAnimated, 2},
             {"UiMenuSetLayerBEnabled", sh::kUiMenuSetLayerBAnimated, 2}, {"UiTransitionInit", sh::kUiTransitionInit, 1},
             {"UiTransitionSetParam48", sh::kUiTransitionSetParameter, 2}, {"UiTransitionShow", sh::kUiTransitionShow, 2},
             {"UiTransitionHide", sh::kUiTransitionHide, 1}, {"UiTransitionReset", sh::kUiTransitionReset, 1},
             {"UiTransitionUpdate", sh::kUiTransitionUpdate, 1}, {"UiTransitionIsIdle", sh::kUiTransitionIsIdle, 1},
             {"UiMenuLayersAlive", sh::kUiMenuLayersAlive, 1}, {"UiMenuHandleInput", sh::kUiMenuHandleInput, 1},
             {"UiMenuOnConfirmDefault", sh::kUiMenuOnConfirmDefault, 2}, {"UiMenuOnMoveDefault", sh::kUiMenuOnMoveDefault, 2},
             {"InputEnablePlayers", in::kInputEnablePlayers, 1}, {"InputPlayerPressing", in::kInputPlayerPressing, 2},
             {"UiSoundConfirm", in::kUiSoundConfirm, 0}, {"RequestGamerCardUi", sv::kRequestGamerCardUi, 1},
             {"MusicPlayTrack", on::kMusicPlayTrack, 2}, {"SoundStreamStop", sound::addr::kSoundStreamStop, 1},
             {"OnlineLobbyIsActive", on::kOnlineLobbyIsActive, 0}, {"OnlineLobbyHasWord780", on::kOnlineLobbyHasNotice, 0},
             {"JoinRequestPendingFor", sv::kJoinRequestPendingFor, 1}, {"SystemUiRequestIdle", sv::kSystemUiRequestIdle, 0}}) {
      Log(name, at, arity);
    }
    // The caption setters store their argument in the menu instead of being logged, so tests read
    // the caption back from memory and call lists never hold it. The init-capture is there because
    // a structured binding cannot be captured by name before C++20.
    for (auto [at, field] : {std::pair{sh::kUiMenuSetCaptionA, shell::ui_menu::kCaptionA}, std::pair{sh::kUiMenuSetCaptionB, shell::ui_menu::kCaptionB}}) {
      FakeAt(at).Does([field = field](PPCContext& c, uint8_t* b) { rex::Store32(b, uint32_t(c.r3) + field, uint32_t(c.r4)); });
    }
    // Defaults for a quiet frame: transitions finished, no system view open, and -1 for no player
    // pressing. Tests override them one at a time.
    answers_["UiTransitionIsIdle"] = 1;
    answers_["SystemUiRequestIdle"] = 1;
    answers_["InputPlayerPressing"] = -1;
  }
  // Gives the three addresses the tests care about readable names in the log; other values print
  // as the base fixture does.
  std::string Arg(uint32_t v) const override {
    if (v == kMenu) return "menu";
    if (v == kT1) return "T1";
    if (v == kT2) return "T2";
    return ScenesTest::Arg(v);
  }
  // Writes the count apart from the records, so a test can claim fewer or more than the eight laid
  // out. All eight are rewritten each time, and those without a given ranking get -1.
  void Table(const std::vector<int32_t>& rankings, uint32_t count) {
    rex::Store32(base(), scenes::addr::kEntrantTable, count);
    for (uint32_t i = 0; i < 8; ++i) {
      std::memset(rex::HostPtr(base(), Rec(i)), 0, entrant_record::kSize);
      rex::Store64(base(), Rec(i), 0x1000 + i);
      rex::Store32(base(), Rec(i) + entrant_record::kSlot, i);
      rex::Store32(base(), Rec(i) + entrant_record::kRanking, uint32_t(i < rankings.size() ? rankings[i] : -1));
      rex::StoreString(base(), Rec(i) + entrant_record::kName, "P" + std::to_string(i));
    }
  }
  // Reads the menu's vector from its first and end pointers, four bytes per record address. Equal
  // pointers give an empty list.
  std::vector<uint32_t> Rows() {
    std::vector<uint32_t> rows;
    const uint32_t first = rex::Load32(base(), kMenu + entrant_list_menu::kEntrants), last = rex::Load32(base(), kMenu + entrant_list_menu::kEntrants + 4);
    for (uint32_t at = first; at < last; at += 4) rows.push_back(rex::Load32(base(), at));
    return rows;
  }
  // The assertion is fatal only to this helper: on failure the calling test is marked failed but
  // carries on.
  void Start() {
    Call(scenes::addr::kEntrantListMenuStart, {kMenu});
    ASSERT_EQ(Result(), 1u);
  }
  int32_t Countdown() { return int32_t(rex::Load32(base(), kMenu + entrant_list_menu::kCountdown)); }
};

TEST_F(EntrantListTest, StartOrdersTheRowsAsStdStableSort) {
  // The fixed seed makes the 40 rounds the same on every run.
  std::mt19937 gen(2011);
  for (int round = 0; round < 40; ++round) {
    // 0 to 8 entrants, so the empty list and the full table both come up.
    const uint32_t count = gen() % 9;
    std::vector<int32_t> rankings;
    for (uint32_t i = 0; i < 8; ++i) rankings.push_back(int32_t(gen() % 4) - 1);  // -1 and ties
    Table(rankings, count);
    std::vector<uint32_t> expected;
    for (uint32_t i = 0; i < count; ++i) expected.push_back(Rec(i));
    // Ties must keep table order, and rankings compare as signed, so -1 goes ahead of 0. The index
    // comes back from the address: Rec(2) is two record sizes past Rec(0), giving 2.
    std::stable_sort(expected.begin(), expected.end(), [&](uint32_t a, uint32_t b) {
      return rankings[(a - Rec(0)) / entrant_record::kSize] < rankings[(b - Rec(0)) / entrant_record::kSize];
    });
    // A leftover cursor, so the check for 0 below proves that the start resets it.
    rex::Store32(base(), kMenu + shell::ui_menu::kCursorA, 5);
    Start();
    EXPECT_EQ(Rows(), expected) << "round " << round;
    // The last row index is count - 1, which is -1 for an empty list; hence the signed comparison.
    EXPECT_EQ(int32_t(rex::Load32(base(), kMenu + shell::ui_menu::kLastA)), int32_t(count) - 1);
    EXPECT_EQ(rex::Load32(base(), kMenu + shell::ui_menu::kCursorA), 0u);
    EXPECT_EQ(Countdown(), 600);
  }
  // The total divides by 40 when every start makes the same number of calls, whatever the count.
  // The eleven listed in the next test would give 440.
  EXPECT_EQ(TakeCalls().size() % 40, 0u);
}

TEST_F(EntrantListTest, StartCallsInOrderAndTrustsNoCountBeyondTheTable) {
  Table({3, 2, 1, 0, 7, 6, 5, 4}, 12);  // a count past the eight records
  Start();
  // The layer flags go in before the open, and each transition is initialised and given its
  // parameter before it is shown.
  EXPECT_EQ(TakeCalls(), (std::vector<std::string>{
                             "UiMenuSetLayerAEnabled(menu,0)", "UiMenuSetLayerBEnabled(menu,1)", "UiMenuOpen(menu)",
                             "InputEnablePlayers(2)", "UiTransitionInit(T1)", "UiTransitionSetParam48(T1,10)",
                             "UiTransitionShow(T1,19)", "UiTransitionInit(T2)", "UiTransitionSetParam48(T2,10)",
                             "UiTransitionShow(T2,46)", "MusicPlayTrack(4,0)"}));
  // The count of 12 is cut to the eight records. Ranking 0 belongs to record 3 and ranking 4 to
  // record 7, so each half comes out reversed.
  EXPECT_EQ(Rows(), (std::vector<uint32_t>{Rec(3), Rec(2), Rec(1), Rec(0), Rec(7), Rec(6), Rec(5), Rec(4)}));
  EXPECT_EQ(rex::Load32(base(), kMenu + shell::ui_menu::kLastA), 7u);
  EXPECT_EQ(rex::Load8(base(), kMenu + shell::ui_menu::kWrapA), 1u);
  // Re-opening rebuilds the vector; the end empties it and stops the music.
  Table({0}, 1);
  Start();
  EXPECT_EQ(Rows(), std::vector<uint32_t>{Rec(0)});
  TakeCalls();
  Call(scenes::addr::kEntrantListMenuEnd, {kMenu});
  EXPECT_EQ(Rows(), std::vector<uint32_t>{});
  EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"UiMenuClose(menu)", "UiTransitionReset(T1)", "UiTransitionReset(T2)",
                                                    "SoundStreamStop(0)"}));
}

TEST_F(EntrantListTest, CountdownRunsOnlyWhileALobbyOrJoinRequestWaits) {
  Table({0, 1}, 2);
  Start();
  // More updates than the countdown holds, so one that ran by mistake would have reached 0.
  for (int i = 0; i < 700; ++i) Call(scenes::addr::kEntrantListMenuUpdate, {kMenu});
  EXPECT_EQ(Countdown(), 600);  // no lobby, no join request
  answers_["JoinRequestPendingFor(-1)"] = 1;
  int closed_at = -1;
  // Counting from 1 makes closed_at the number of updates made when the ending flag first shows.
  for (int i = 1; i <= 700 && closed_at < 0; ++i) {
    Call(scenes::addr::kEntrantListMenuUpdate, {kMenu});
    if (rex::Load8(base(), kMenu + entrant_list_menu::kEnding)) closed_at = i;
  }
  EXPECT_EQ(closed_at, 600);  // 600 updates after the open: the one that takes it from 1 to 0
  EXPECT_EQ(Countdown(), 0);
  TakeCalls();
  Call(scenes::addr::kEntrantListMenuUpdate, {kMenu});  // ending: only the transitions step
  // Even while ending, the update turns input off with 0 first and restores it with 2 last. The
  // countdown stays at 0 and does not go negative.
  EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"UiTransitionUpdate(T1)", "UiTransitionUpdate(T2)", "InputEnablePlayers(0)",
                                                    "UiMenuLayersAlive(menu)", "UiTransitionIsIdle(T1)",
                                                    "UiTransitionIsIdle(T2)", "InputEnablePlayers(2)"}));
  EXPECT_EQ(Result(), 1u);
  EXPECT_EQ(Countdown(), 0);
  // A countdown of 1 closes in that update, also while a system view is open.
  Start();
  rex::Store32(base(), kMenu + entrant_list_menu::kCountdown, 1);
  answers_["SystemUiRequestIdle"] = 0;
  answers_["OnlineLobbyIsActive"] = 1;
  Call(scenes::addr::kEntrantListMenuUpdate, {kMenu});
  EXPECT_EQ(rex::Load8(base(), kMenu + entrant_list_menu::kEnding), 1u);
}

TEST_F(EntrantListTest, GamerCardAndCaptions) {
  Table({5, 2}, 2);  // rows: record 1, record 0
  Start();
  struct Case {
    const char* label;
    uint8_t local, stop;
    bool lobby, press;
    uint32_t cursor;
    bool card;
    int32_t caption;
  };
  // With a lobby online, the caption is 729 on a listed row and 17 past the list. A local game
  // gives 20 with a lobby and 8 without. Online, a player who stops or a missing lobby gives 16.
  const Case cases[] = {
      {"card of the cursor row", 0, 0, true, true, 1, true, 729},
      {"no card past the list", 0, 0, true, true, 2, false, 17},
      {"no card locally", 1, 0, true, true, 0, false, 20},
      {"local without a lobby", 1, 0, false, false, 0, false, 8},
      {"online, the player stops", 0, 1, true, false, 0, false, 16},
      {"online without a lobby", 0, 0, false, false, 0, false, 16},
  };
  // The cases share one started menu. Only four of them have a lobby, far too few updates for the
  // countdown to close it.
  for (const Case& c : cases) {
    SetRequest(lobby_request::kLocalNetwork, c.local);
    SetRequest(lobby_request::kNoFurtherRace, c.stop);
    answers_["OnlineLobbyIsActive"] = c.lobby;
    // Answers only the call with arguments (1,0), where 0 is the pressing player.
    answers_["InputPlayerPressing(1,0)"] = c.press ? 0 : -1;
    rex::Store32(base(), kMenu + shell::ui_menu::kCursorA, c.cursor);
    TakeCalls();
    Call(scenes::addr::kEntrantListMenuUpdate, {kMenu});
    const std::vector<std::string> calls = TakeCalls();
    // The log prints arguments as signed decimals, so the address is converted the same way.
    // Cursor 1 must ask for record 0, which shows that the row is looked up in the sorted list and
    // not in the table.
    const bool card = std::count(calls.begin(), calls.end(), "RequestGamerCardUi(" + std::to_string(int32_t(Rec(0))) + ")") == 1;
    EXPECT_EQ(card, c.card) << c.label;
    // A card request takes the place of the menu's input step for that update.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "UiMenuHandleInput(menu)"), c.card ? 0 : 1) << c.label;
    EXPECT_EQ(int32_t(rex::Load32(base(), kMenu + shell::ui_menu::kCaptionB)), c.caption) << c.label;
    EXPECT_EQ(calls.back(), "InputEnablePlayers(2)") << c.label;
  }
  // The lobby's notice shows caption 0 and takes no input.
  answers_["OnlineLobbyHasWord780"] = 1;
  // The last case left caption 16, so reading 0 shows that this update wrote it.
  Call(scenes::addr::kEntrantListMenuUpdate, {kMenu});
  EXPECT_EQ(int32_t(rex::Load32(base(), kMenu + shell::ui_menu::kCaptionB)), 0);
  // The confirmation closes at once; every move is accepted.
  TakeCalls();
  // The base's confirm step runs first, then the layers end and both transitions are hidden; the
  // menu's end resets them instead.
  Call(scenes::addr::kEntrantListConfirmSlot, {kMenu, 1});
  EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"UiMenuOnConfirmDefault(menu,1)", "UiMenuEndLayers(menu)",
                                                    "UiTransitionHide(T1)", "UiTransitionHide(T2)"}));
  EXPECT_EQ(rex::Load8(base(), kMenu + entrant_list_menu::kEnding), 1u);
  Call(scenes::addr::kEntrantListMoveSlot, {kMenu, uint64_t(-1)});
  EXPECT_EQ(Result(), 1u);
}

}  // namespace
}  // namespace game::scenes
