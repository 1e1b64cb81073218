// The online ranking menu over fakes of the online-service task and the menu base: the statistics
// request of every board and view, the pages of the three views, view 1's alignment on its own row,
// the board buttons, the row under the cursor (download offer, gamer card, captions), B and A in each
// entry mode, the download question, and result buffers whose counts lie.
#include <tuple>

#include "online_ranking_test.h"

namespace game::hud {
namespace {

using namespace ranking_testing;

// Drives the menu's own functions with the service, input, sound and dialog calls faked. Calls
// whose order matters are written to the shared log; inputs and answers are members that a test
// sets before the next call.
class RankingMenuTest : public RankingTest {
 protected:
  void SetUp() override {
    RankingTest::SetUp();
    // Logs the kind in hex, then the row count and the start as signed numbers. The text is built
    // before r3 is overwritten, since r3 carries both the first argument and the result.
    Note("request", sv::kStartLeaderboardRead, [this](PPCContext& c) {
      const std::string s = Hex(uint32_t(c.r3)) + "," + std::to_string(int32_t(c.r4)) + "," + std::to_string(int32_t(c.r5));
      c.r3 = starts_;
      return s;
    });
    for (uint32_t a : {sh::kUiTransitionInit, sh::kUiTransitionUpdate, sh::kUiTransitionReset, sh::kUiMenuOpen,
                       sh::kUiMenuSetLayerAAnimated, sh::kUiMenuSetLayerBAnimated, sh::kUiMenuHandleInput,
                       sh::kResultTaskInit, tl::kRegistryRequestEnd, sh::kUiMenuClose}) {
      FakeAt(a);
    }
    Note("param", sh::kUiTransitionSetDrawOrder, [](PPCContext& c) { return std::to_string(uint32_t(c.r4)); });
    Note("show", sh::kUiTransitionShow, [](PPCContext& c) { return Where(uint32_t(c.r3)) + "," + std::to_string(uint32_t(c.r4)); });
    Note("hide", sh::kUiTransitionHide, [](PPCContext& c) { return Where(uint32_t(c.r3)); });
    Note("endLayers", sh::kUiMenuEndLayers);
    Note("move", sh::kUiMenuOnMoveDefault, [](PPCContext& c) { return std::to_string(int32_t(c.r4)); });
    Note("confirmSound", in::kUiSoundConfirm);
    Note("moveSound", in::kUiSoundMove);
    Note("cancelDefault", sh::kUiMenuOnCancelDefault);
    Note("confirmDefault", sh::kUiMenuOnConfirmDefault);
    Note("cancelRequest", sv::kOnlineServiceTaskCancel);
    // The argument is the address of a 64-bit player id, so the log shows the id found there.
    Note("card", sv::kRequestGamerCardUi, [this](PPCContext& c) { return Hex(rex::Load64(base(), uint32_t(c.r3))); });
    Note("ask", sh::kResultTaskAskChoice, [](PPCContext& c) { return std::to_string(uint32_t(c.r4)); });
    Note("add", tl::kRegistryAddChild, [](PPCContext& c) { return Where(uint32_t(c.r3)) + "," + Hex(uint32_t(c.r4)); });
    Answer(sv::kContentFromPlayerAllowed, [this](PPCContext& c) { c.r3 = allowed_; });
    // Only the last caption is kept and it does not enter the log, so the expected logs below need
    // not mention it.
    Answer(sh::kUiMenuSetCaptionB, [this](PPCContext& c) { caption_ = int32_t(c.r4); });
    Answer(in::kInputEnablePlayers, [this](PPCContext& c) { modes_.push_back(int32_t(c.r3)); });
    // Returns a player index, 0, when the asked mask is in pressing_ and -1 for nobody. The mask
    // must match as a whole: {0xC0} answers a query for 0xC0, not one for 0x40.
    Answer(in::kInputPlayerPressing, [this](PPCContext& c) {
      c.r3 = pressing_.count(uint32_t(c.r3)) ? 0u : uint32_t(-1);
    });
    // Knows the single mask 0x40. Together with a press of 0xC0 it gives the direction: held means
    // one board down, not held one board up.
    Answer(in::kInputPlayerHolding, [this](PPCContext& c) { c.r3 = uint32_t(c.r3) == 0x40 && holding_ ? 0u : uint32_t(-1); });
    Answer(in::kInputPlayerPressedB, [this](PPCContext& c) { c.r3 = uint32_t(pressed_b_); });
    // The success byte is written only once the request is over and only if the caller passed an
    // address; until then the caller's byte is left alone.
    Answer(sv::kOnlineServiceTaskPoll, [this](PPCContext& c) {
      if (over_ && uint32_t(c.r3)) rex::Store8(base(), uint32_t(c.r3), success_);
      c.r3 = over_;
    });
    Answer(sv::kSystemUiRequestIdle, [](PPCContext& c) { c.r3 = 1; });
    Answer(sh::kResultTaskGetResult, [this](PPCContext& c) { c.r3 = uint32_t(answer_); });
    Answer(sh::kUiMenuLayersAlive, [this](PPCContext& c) { c.r3 = layers_alive_; });
    // Transitions count as idle throughout, so whether a closing menu is done depends on
    // layers_alive_ alone.
    Answer(sh::kUiTransitionIsIdle, [](PPCContext& c) { c.r3 = 1; });
    Answer(bridges::addr::kEmuReadMode501460, [](PPCContext& c) { c.r3 = 2; });
    Answer(emu_hooks::addr::kGetMode, [this](PPCContext& c) { c.r3 = mode_; });
    // This 1 is the first mode that Update expects to see enabled; the 2 answered by the read-mode
    // fake above is the second.
    SetWord(kMenu, online_ranking::kMenuPlayerMode, 1);
  }

  void Mode(int32_t entry) { SetWord(addr::kOnlineRankingEntryMode, 0, entry); }
  // A shown list: board, view, first position, cursor, with valid results.
  void Shown(int32_t board, int32_t view, int32_t first, int32_t cursor) {
    SetWord(kMenu, online_ranking::kBoard, board);
    SetWord(kMenu, online_ranking::kLastBoard, 6);
    SetWord(kMenu, shell::ui_menu::kCursorB, view);
    SetWord(kMenu, online_ranking::kFirst, first);
    SetWord(kMenu, shell::ui_menu::kCursorA, cursor);
    // The three flags describe a finished request. Closing, a pending dialog and the picked player
    // are left as they are, so a test that goes on with the same menu has to reset those itself.
    rex::Store8(base(), kMenu + online_ranking::kListActive, 1);
    rex::Store8(base(), kMenu + online_ranking::kResultsValid, 1);
    rex::Store8(base(), kMenu + online_ranking::kRequesting, 0);
  }
  // Runs one update and checks on the way that the enabled players are switched exactly twice, to
  // 1 and then to 2, whatever path the update takes. Returns the menu's result, which is 1 once it
  // has closed.
  uint32_t Update() {
    modes_.clear();
    Call(addr::kOnlineRankingMenuUpdate, {kMenu});
    EXPECT_EQ(modes_, (std::vector<int32_t>{1, 2}));
    return uint32_t(Result());
  }
  // The shown flags of a trio's left and right arrow, in that order.
  std::pair<int, int> Sides(uint32_t trio) {
    return {rex::Load8(base(), kMenu + trio + shell::sprite_trio::kLeftShown), rex::Load8(base(), kMenu + trio + shell::sprite_trio::kRightShown)};
  }
  uint8_t Byte(uint32_t f) { return rex::Load8(base(), kMenu + f); }

  // The defaults describe a quiet menu: requests are accepted but never end, content is allowed,
  // no button is down and no dialog is answered.
  uint32_t starts_ = 1, over_ = 0, allowed_ = 1, layers_alive_ = 0, mode_ = 0;
  uint8_t success_ = 1;
  bool holding_ = false;
  int32_t pressed_b_ = -1, answer_ = -1, caption_ = -1;
  std::set<uint32_t> pressing_;
  std::vector<int32_t> modes_;
};

TEST_F(RankingMenuTest, RequestOfEveryBoardAndView) {
  // The request kind by board. View 0 adds 0x20000 and passes zeros for count and start; the other
  // views ask for 19 rows from start -1 and for 10 from a given rank. Board 2 in view 1 from -1 is
  // thus request(241,19,-1).
  const uint32_t kinds[7] = {0x211, 0x221, 0x241, 0x112, 0x122, 0x142, 0x104};
  for (int32_t board = 0; board < 7; ++board) {
    for (int32_t view = 0; view < 3; ++view) {
      for (int32_t start : {-1, 1, 51}) {
        SCOPED_TRACE(::testing::Message() << board << " " << view << " " << start);
        Shown(board, view, 0, 0);
        // A leftover pick, to see that a new request drops it.
        rex::Store64(base(), kMenu + online_ranking::kPickedPlayer, 5);
        Call(addr::kOnlineRankingRequestPage, {kMenu, uint32_t(start)});
        const std::string want = view == 0 ? Hex(kinds[board] + 0x20000) + ",0,0"
                                           : Hex(kinds[board]) + "," + (start == -1 ? "19" : "10") + "," +
                                                 std::to_string(start);
        // The order matters: the notice gets its draw order and is shown after the request has
        // been accepted.
        EXPECT_EQ(Take(), (Log{"request(" + want + ")", "param(16)", "show(+660,47)"}));
        EXPECT_EQ(Byte(online_ranking::kResultsValid), 0);
        EXPECT_EQ(Byte(online_ranking::kRequesting), 1);
        EXPECT_EQ(rex::Load64(base(), kMenu + online_ranking::kPickedPlayer), 0u);
      }
    }
  }
  // Outside the tables nothing is requested, but the list is active; a refused request shows no notice.
  for (auto [board, view] : {std::pair{7, 0}, std::pair{0, 3}, std::pair{-1, 1}}) {
    Shown(board, view, 0, 0);
    rex::Store8(base(), kMenu + online_ranking::kListActive, 0);
    Call(addr::kOnlineRankingRequestPage, {kMenu, 1});
    EXPECT_EQ(Take(), Log{});
    EXPECT_EQ(Byte(online_ranking::kListActive), 1);
    EXPECT_EQ(Byte(online_ranking::kRequesting), 0);
  }
  starts_ = 0;
  Shown(0, 2, 1, 0);
  Call(addr::kOnlineRankingRequestPage, {kMenu, 1});
  EXPECT_EQ(Take(), (Log{"request(211,10,1)"}));
  // A refused request must not leave the menu waiting for an end that will not come.
  EXPECT_EQ(Byte(online_ranking::kRequesting), 0);
}

TEST_F(RankingMenuTest, PagesOfTheThreeViews) {
  // The cursor is given as the base menu leaves it, already wrapped over ten rows. So cursor 0
  // with direction 1 means the player stepped down from row 9, and cursor 9 with direction -1
  // means up from row 0.
  struct Case {
    const char* name;
    int32_t view, held, total, first, cursor, direction;  // cursor: after the base's wrapped move
    int32_t want_first, want_cursor;
    Log log;
  };
  // In view 0 first is an index into rows already held, so a page turn needs no request: from 0 it
  // goes to 10. In the other views it is a rank, and the new page is requested. At an end the
  // cursor is put back: with 23 rows and first 20 the last row is 2, so cursor 3 becomes 2 without
  // a sound.
  const Case cases[] = {
      {"view 0: down from row 9 turns the page", 0, 23, 23, 0, 0, 1, 10, 0, {"move(1)"}},
      {"view 0: the last row stays", 0, 23, 23, 20, 3, 1, 20, 2, {}},
      {"view 0: up from row 0 of the first page", 0, 23, 23, 0, 9, -1, 0, 0, {}},
      {"view 0: up from row 0 of a later page", 0, 23, 23, 10, 9, -1, 0, 9, {"move(-1)"}},
      {"view 0: no page past the rows", 0, 20, 20, 10, 0, 1, 10, 9, {}},
      {"view 0: a plain move", 0, 23, 23, 0, 4, 1, 0, 4, {"move(1)"}},
      {"view 2: down to rank 11", 2, 10, 15, 1, 0, 1, 11, 0, {"request(241,10,11)", "param(16)", "show(+660,47)", "move(1)"}},
      {"view 2: not past rank 15", 2, 5, 15, 11, 5, 1, 11, 4, {}},
      {"view 2: up from rank 11", 2, 5, 15, 11, 9, -1, 1, 9, {"request(241,10,1)", "param(16)", "show(+660,47)", "move(-1)"}},
      {"view 2: up from rank 1", 2, 10, 15, 1, 9, -1, 1, 0, {}},
      {"view 1: no page past the total", 1, 10, 20, 11, 0, 1, 11, 9, {}},
      // A first rank past the total: the cursor stays on the page instead of going back to -1.
      {"view 2: a stale page", 2, 10, 15, 41, 0, 1, 41, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetResults(uint32_t(c.total), c.held, -1, Ranks(uint32_t(c.view == 0 ? 1 : c.first), uint32_t(std::min(c.held, 23))));
    Shown(2, c.view, c.first, c.cursor);
    Call(addr::kOnlineRankingMenuOnVerticalMove, {kMenu, uint32_t(c.direction)});
    // The move counts as handled even when the cursor was put back.
    EXPECT_EQ(Result(), 1u);
    EXPECT_EQ(Word(kMenu, online_ranking::kFirst), c.want_first);
    EXPECT_EQ(Word(kMenu, shell::ui_menu::kCursorA), c.want_cursor);
    EXPECT_EQ(Take(), c.log);
  }
  // Without valid results the cursor goes home.
  Shown(0, 0, 10, 5);
  rex::Store8(base(), kMenu + online_ranking::kResultsValid, 0);
  Call(addr::kOnlineRankingMenuOnVerticalMove, {kMenu, 1});
  EXPECT_EQ(Word(kMenu, shell::ui_menu::kCursorA), 0);
  // Only the cursor is reset; the page keeps its place.
  EXPECT_EQ(Word(kMenu, online_ranking::kFirst), 10);
}

TEST_F(RankingMenuTest, ListArrowsFollowThePositionInTheList) {
  // The left arrow stands for rows above the cursor and the right one for rows below it, counted
  // over the whole list and not the page. Rank 15 of 15, for instance, gives {1, 0}.
  struct Case {
    int32_t view, held, total, first, cursor, direction;
    std::pair<int, int> sides;
  };
  const Case cases[] = {{0, 23, 23, 0, 1, 1, {1, 1}},  {0, 23, 23, 0, 0, -1, {0, 1}}, {0, 23, 23, 20, 3, 1, {1, 0}},
                        {2, 5, 15, 11, 5, 1, {1, 0}},  {2, 10, 15, 1, 0, -1, {0, 1}}, {2, 10, 15, 1, 1, 1, {1, 1}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.view << " " << c.first << " " << c.cursor);
    SetResults(uint32_t(c.total), c.held, -1, Ranks(uint32_t(c.view == 0 ? 1 : c.first), uint32_t(c.held)));
    Shown(0, c.view, c.first, c.cursor);
    // The cursor is corrected first and the arrows follow from the result: first 20 and cursor 3
    // become row 2, the last of 23, so the right arrow goes out.
    Call(addr::kOnlineRankingMenuOnVerticalMove, {kMenu, uint32_t(c.direction)});
    EXPECT_EQ(Sides(online_ranking::kListArrows), c.sides);
  }
}

// View 1 gets rows around the player's own and starts its page at the nearest rank at or above it
// that ends in 1. Ranks 48 to 66 with the own row at index 9 give rank 57, so the page starts at
// 51 and the cursor is on row 6.
TEST_F(RankingMenuTest, ViewOneAlignsOnARankEndingInOneOrFails) {
  struct Case {
    const char* name;
    int32_t held, own;
    std::vector<Row> rows;
    bool valid;
    int32_t first, cursor;
  };
  std::vector<Row> ties = Ranks(48, 19);
  // With equal ranks the search for a rank ending in 1 finds nothing. Own row 12 then puts the
  // page start at index 3 and the cursor on row 9, the last of the page.
  for (Row& r : ties) r.rank = 57;
  const Case cases[] = {
      {"own row 9 at rank 57", 19, 9, Ranks(48, 19), true, 51, 6},
      {"own row 0", 19, 0, Ranks(57, 19), true, 57, 0},
      {"own row at rank 61", 19, 3, Ranks(58, 19), true, 61, 0},
      {"no own row", 19, -1, Ranks(48, 19), false, -1, 4},
      {"own row beyond the rows held", 5, 9, Ranks(48, 19), false, -1, 4},
      {"rows held -1", -1, 0, Ranks(48, 19), false, -1, 4},
      // No rank ending in 1 within a page above the own row: the page starts nine rows above it.
      {"ties", 19, 12, ties, true, 57, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetResults(500, c.held, c.own, c.rows);
    // Start -1 and cursor 4 are values that a failed case must leave untouched, so a partial
    // alignment would show.
    Shown(1, 1, -1, 4);
    rex::Store8(base(), kMenu + online_ranking::kResultsValid, 0);
    rex::Store8(base(), kMenu + online_ranking::kRequesting, 1);
    // The poll ends with success in each case, so where the results turn out invalid it is because
    // the own row cannot be used, not because the request failed.
    over_ = 1;
    Update();
    EXPECT_EQ(Byte(online_ranking::kResultsValid), c.valid);
    EXPECT_EQ(Byte(online_ranking::kRequesting), 0);
    EXPECT_EQ(Word(kMenu, online_ranking::kFirst), c.first);
    EXPECT_EQ(Word(kMenu, shell::ui_menu::kCursorA), c.cursor);
    EXPECT_TRUE(Has("hide(+660)"));
    // Empties the log, so that the next case has to produce its own hide.
    Take();
  }
}

TEST_F(RankingMenuTest, RequestRunningShowsCaptionFourAndAnyEnabledPlayersBCancelsOnce) {
  Mode(0);
  Shown(0, 2, 1, 0);
  rex::Store8(base(), kMenu + online_ranking::kRequesting, 1);
  Update();
  EXPECT_EQ(caption_, 4);
  EXPECT_EQ(Take(), Log{});
  // Player 1 and not player 0, so a check of the first player alone would miss the press. It stays
  // down over both updates, yet the cancel is sent once.
  pressed_b_ = 1;
  Update();
  Update();
  EXPECT_EQ(Take(), (Log{"cancelRequest"}));
  EXPECT_EQ(caption_, 729);
  // Cancelled: the poll ends without success.
  over_ = 1, success_ = 0;
  Update();
  // The flag that held back a second cancel is cleared with the end of the request, ready for the
  // next one.
  EXPECT_EQ(Byte(online_ranking::kCancelAsked), 0);
  EXPECT_EQ(Byte(online_ranking::kResultsValid), 0);
}

TEST_F(RankingMenuTest, BoardButtonsMoveWithinTheBoardsOnly) {
  struct Case {
    const char* name;
    int32_t entry, board, view;
    bool active, hold;
    int32_t want_board;
    Log log;
  };
  // The press is the same in each case and hold picks the direction. A move plays its sound before
  // the request and starts the new board from the top: board 3 down in view 2 asks for kind 241,
  // the one of board 2, from rank 1.
  const Case cases[] = {
      {"board 0 with 0x40", 0, 0, 2, true, true, 0, {}},
      {"board 6 without 0x40", 0, 6, 2, true, false, 6, {}},
      {"board 3 down in view 2", 0, 3, 2, true, true, 2, {"moveSound", "request(241,10,1)", "param(16)", "show(+660,47)"}},
      {"board 3 up in view 0", 1, 3, 0, true, false, 4, {"moveSound", "request(20122,0,0)", "param(16)", "show(+660,47)"}},
      {"board 0 up in view 1", 0, 0, 1, true, false, 1, {"moveSound", "request(221,19,-1)", "param(16)", "show(+660,47)"}},
      {"list not active", 0, 3, 2, false, false, 3, {}},
      {"fixed board", 2, 3, 2, true, false, 3, {}},
  };
  SetResults(100, 10, -1, Ranks(31, 10));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Mode(c.entry);
    Shown(c.board, c.view, 31, 5);
    rex::Store8(base(), kMenu + online_ranking::kListActive, c.active);
    pressing_ = {0xC0};
    holding_ = c.hold;
    Take();
    Update();
    EXPECT_EQ(Word(kMenu, online_ranking::kBoard), c.want_board);
    EXPECT_EQ(Take(), c.log);
    if (c.want_board != c.board) {
      EXPECT_EQ(Word(kMenu, online_ranking::kFirst), c.view == 0 ? 0 : c.view == 2 ? 1 : -1);
      // View 1 keeps the cursor for now, because its page and cursor are set when the rows arrive;
      // the other views start again at row 0.
      EXPECT_EQ(Word(kMenu, shell::ui_menu::kCursorA), c.view == 1 ? 5 : 0);
      // Boards 0 and 6 are the ends, so the left arrow needs a board above 0 and the right one a
      // board below 6.
      EXPECT_EQ(Sides(online_ranking::kBoardArrows), (std::pair{int(c.want_board > 0), int(c.want_board < 6)}));
    }
  }
  // Before the first request, button 8 makes it.
  Shown(0, 2, 1, 0);
  rex::Store8(base(), kMenu + online_ranking::kListActive, 0);
  // Replaces the set, so the board buttons are no longer down. The request uses the page as it
  // stands, and here the sound follows the request.
  pressing_ = {8};
  Update();
  EXPECT_EQ(Take(), (Log{"request(211,10,1)", "param(16)", "show(+660,47)", "confirmSound"}));
}

TEST_F(RankingMenuTest, TheRowUnderTheCursorByEntryMode) {
  std::vector<Row> rows = Ranks(1, 4);
  // The one row with data, and so the one that can be picked for download; the other rows differ
  // from it in having none.
  rows[2].data = 77, rows[2].second = 1, rows[2].id = kPlayerId;
  SetResults(4, 4, -1, rows);
  struct Case {
    int32_t entry, cursor;
    uint64_t picked;
    int32_t caption;
  };
  const Case cases[] = {{0, 2, kPlayerId, 26}, {1, 2, 0, 24}, {2, 2, 0, 22}, {0, 1, 0, 24},
                        {0, 7, 0, 6},          {2, 7, 0, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.entry << " " << c.cursor);
    Mode(c.entry);
    Shown(0, 2, 1, c.cursor);
    Update();
    // A pick needs both entry mode 0 and a row with data. Row 2 is picked in mode 0 but not in
    // modes 1 and 2, and row 1 is not picked even in mode 0.
    EXPECT_EQ(rex::Load64(base(), kMenu + online_ranking::kPickedPlayer), c.picked);
    EXPECT_EQ(Byte(online_ranking::kPickedSecond), c.picked != 0);
    // A row counts as selected in every entry mode as long as the cursor lies on one of the four
    // rows held.
    EXPECT_EQ(Byte(online_ranking::kRowSelected), c.cursor < 4);
    EXPECT_EQ(caption_, c.caption);
  }
  // Rows left in the buffer by a failed request are not offered.
  Mode(0);
  Shown(0, 2, 1, 2);
  rex::Store8(base(), kMenu + online_ranking::kResultsValid, 0);
  Update();
  EXPECT_EQ(Byte(online_ranking::kRowSelected), 0);
  EXPECT_EQ(rex::Load64(base(), kMenu + online_ranking::kPickedPlayer), 0u);
  EXPECT_EQ(caption_, 6);
  // Button 1 opens the gamer card of the row under the cursor.
  Mode(1);
  Shown(0, 2, 1, 2);
  pressing_ = {1};
  Take();
  Update();
  // The id comes from the row itself, since mode 1 leaves the picked player at 0.
  EXPECT_EQ(Take(), (Log{"card(" + Hex(kPlayerId) + ")"}));
  // A count beyond the buffer is clamped: no row past what it can hold is read.
  SetResults(300, 300, -1, Ranks(1, 4));
  // First 100 and cursor 5 ask for index 105, which is below the claimed 300, so comparing with
  // that count alone would let the read through. The button is down to show that no card is opened
  // either.
  Shown(0, 0, 100, 5);
  pressing_ = {1};
  Update();
  EXPECT_EQ(Byte(online_ranking::kRowSelected), 0);
  EXPECT_EQ(Take(), Log{});
}

TEST_F(RankingMenuTest, BAndAByEntryModeAndTheDownloadQuestion) {
  Mode(2);
  Call(addr::kOnlineRankingMenuOnCancel, {kMenu, 0});
  EXPECT_EQ(Take(), Log{});
  EXPECT_EQ(Byte(online_ranking::kClosing), 0);
  Call(addr::kOnlineRankingMenuOnConfirm, {kMenu, 0});
  // In entry mode 2, B is ignored and A is the way out: the layers are ended and the three
  // transitions hidden before the menu counts as closing.
  EXPECT_EQ(Take(), (Log{"confirmDefault", "endLayers", "hide(+540)", "hide(+600)", "hide(+660)"}));
  EXPECT_EQ(Byte(online_ranking::kClosing), 1);
  // The menu reports done once nothing is alive any more.
  layers_alive_ = 1;
  EXPECT_EQ(Update(), 0u);
  layers_alive_ = 0;
  EXPECT_EQ(Update(), 1u);

  Mode(0);
  // Reopened by hand, as the steps below go on with the same menu.
  rex::Store8(base(), kMenu + online_ranking::kClosing, 0);
  Call(addr::kOnlineRankingMenuOnConfirm, {kMenu, 0});  // nothing picked: nothing happens
  EXPECT_EQ(Take(), Log{});
  for (uint32_t allowed : {1u, 0u}) {
    SCOPED_TRACE(allowed);
    allowed_ = allowed;
    // Stored directly because no update runs here to take the pick from the row under the cursor.
    rex::Store64(base(), kMenu + online_ranking::kPickedPlayer, kPlayerId);
    Call(addr::kOnlineRankingMenuOnConfirm, {kMenu, 0});
    Log want = {"confirmDefault", "add(+844,82047480)"};
    // The dialog is added in both cases, but only allowed content gets a question with a choice.
    // Otherwise it shows text 697 as a plain message and the pick is dropped, so nothing is left
    // to download.
    if (allowed) want.push_back("ask(0)");
    EXPECT_EQ(Take(), want);
    EXPECT_EQ(Word(kMenu, online_ranking::kMenuDialogPlayer), 1);
    EXPECT_EQ(rex::Load32(base(), kMenu + online_ranking::kMenuDialogText), allowed ? 0x1000u + 709 : 0x1000u + 697);
    EXPECT_EQ(rex::Load64(base(), kMenu + online_ranking::kPickedPlayer), allowed ? kPlayerId : 0u);
    EXPECT_EQ(Byte(online_ranking::kDialogPending), 1);
  }
  // Choice 1 keeps the menu open; choice 0 on a pick closes it with the pick kept.
  SetResults(4, 4, -1, Ranks(1, 4));
  Shown(0, 2, 1, 0);
  // -1 stands for no answer yet. The 0 comes last because it sets the closing flag, which nothing
  // in the loop clears again.
  for (int32_t answer : {-1, 1, 0}) {
    SCOPED_TRACE(answer);
    rex::Store8(base(), kMenu + online_ranking::kDialogPending, 1);
    rex::Store8(base(), kMenu + shell::ui_menu::kChoiceTaken, 1);
    rex::Store64(base(), kMenu + online_ranking::kPickedPlayer, kPlayerId);
    answer_ = answer;
    Update();
    // After choice 1 the same update goes on to the row under the cursor, and row 0, which has no
    // data, gives caption 24.
    EXPECT_EQ(caption_, answer == 1 ? 24 : 0);  // 0 while the dialog is pending
    EXPECT_EQ(Byte(online_ranking::kDialogPending), answer < 0);
    EXPECT_EQ(Byte(online_ranking::kClosing), answer == 0);
    // Choice 1 gives the menu its input back by clearing the taken choice; while waiting or
    // closing it stays set.
    EXPECT_EQ(Byte(shell::ui_menu::kChoiceTaken), answer != 1);
    EXPECT_EQ(rex::Load64(base(), kMenu + online_ranking::kPickedPlayer), answer == 1 ? 0u : kPlayerId);
  }
  Take();
  Mode(1);
  rex::Store8(base(), kMenu + online_ranking::kClosing, 0);
  Call(addr::kOnlineRankingMenuOnCancel, {kMenu, 1});
  EXPECT_EQ(Take(), (Log{"cancelDefault", "endLayers", "hide(+540)", "hide(+600)", "hide(+660)"}));
  EXPECT_EQ(Byte(online_ranking::kClosing), 1);
  // The pick was still there from choice 0 above, so the zero shows that leaving with B drops it.
  EXPECT_EQ(rex::Load64(base(), kMenu + online_ranking::kPickedPlayer), 0u);
}

TEST_F(RankingMenuTest, StartByEntryMode) {
  SetWord(screens::addr::kScreenManager, screens::manager::kScene, 3);
  for (int32_t entry : {0, 2}) {
    SCOPED_TRACE(entry);
    Mode(entry);
    // A place left over from an earlier visit: board 1, view 1, rank 51, row 6. Entry 0 has to
    // keep it, entry 2 has to replace it.
    Shown(1, 1, 51, 6);
    mode_ = 3;
    Take();
    Call(addr::kOnlineRankingMenuStart, {kMenu});
    EXPECT_EQ(Result(), 1u);
    // The last row is 9 and the cursor wraps, which is what lets the vertical move recognise a
    // step over the page's edge. The three views do not wrap.
    EXPECT_EQ(Word(kMenu, shell::ui_menu::kLastA), 9);
    EXPECT_EQ(Byte(shell::ui_menu::kWrapA), 1);
    EXPECT_EQ(Word(kMenu, shell::ui_menu::kLastB), 2);
    EXPECT_EQ(Byte(shell::ui_menu::kWrapB), 0);
    EXPECT_EQ(Word(kMenu, online_ranking::kLastBoard), 6);
    const Log shown = {"param(14)", "show(+540,19)", "param(14)", "show(+600,33)"};
    if (entry == 2) {
      // Course 2 in mode 3: board 5, nothing requested until button 8.
      EXPECT_EQ(Word(kMenu, online_ranking::kBoard), 5);
      EXPECT_EQ(Word(kMenu, online_ranking::kFirst), 0);
      EXPECT_EQ(Byte(online_ranking::kListActive), 0);
      EXPECT_EQ(Take(), shown);
      EXPECT_EQ(Sides(online_ranking::kBoardArrows), (std::pair{0, 0}));
    } else {
      Log want = shown;
      // The kept page is asked for again: kind 221 for board 1 and ten rows from rank 51, not the
      // 19 rows of a start at -1.
      want.insert(want.end(), {"request(221,10,51)", "param(16)", "show(+660,47)"});
      EXPECT_EQ(Take(), want);
      EXPECT_EQ(Sides(online_ranking::kBoardArrows), (std::pair{1, 1}));
      EXPECT_EQ(Sides(online_ranking::kViewArrows), (std::pair{1, 1}));
    }
    // No list arrow shows in either mode before rows have arrived.
    EXPECT_EQ(Sides(online_ranking::kListArrows), (std::pair{0, 0}));
  }
}

}  // namespace
}  // namespace game::hud
