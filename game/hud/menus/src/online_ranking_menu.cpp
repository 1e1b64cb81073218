// The online ranking menu: one statistics board at a time, ten rows a page, in three views (the
// player's friends, the rows around the player's own rank, the top). Board, view and page changes
// start statistics requests in the online-service task, polled each frame; a row whose player has
// attached data can be picked for download (entry mode 0), and any listed row opens its gamer card.
#include "game/emu_hooks/addresses.h"
#include "game/bridges/addresses.h"
#include "game/hud/addresses.h"
#include "game/input/addresses.h"
#include "game/screens/addresses.h"
#include "game/screens/screen_manager_layout.h"
#include "game/text_draw/addresses.h"
#include "game/top_level/registry_addresses.h"
#include "online_ranking_internal.h"
#include "rex/function_table.h"

namespace game::hud {
namespace {

using namespace options;
using ranking::Results;

// Runs the ranking screen as callbacks over one menu object in guest memory. Cursor A is the row
// on the page, cursor B the view, and kFirst the page's start: an index into the held rows in the
// friends view, a rank in the other two. OnlineRankingRequestPage drops the old results and starts
// a read, the update polls it, and RequestFinished then settles the page and its arrows. ListInput
// derives the picked player from the cursor. The pick still stored when the menu closes is its
// answer: non-zero after an accepted download question, zero after Leave.
constexpr int32_t kTitleKind = 19, kPanelKind = 33, kNoticeKind = 47, kPanelParam = 14, kNoticeParam = 16;
constexpr int32_t kFriendsCount = 0, kAroundCount = 19, kPageCount = 10;
// kBoardButtons covers 0x80 and kBoardDownButton, 0x40. A press of either turns the board, and
// whether 0x40 is held then decides the direction.
constexpr uint32_t kRequestButton = 8, kCardButton = 1, kBoardButtons = 0xC0, kBoardDownButton = 0x40;
constexpr int32_t kCaptionBusy = 4, kCaptionRow = 24, kCaptionPick = 26, kCaptionNone = 6;
constexpr int32_t kCaptionFixedRow = 22, kCaptionFixed = 8, kCaptionDialog = 0;
constexpr int32_t kTextAskDownload = 709, kTextNotAllowed = 697;
constexpr int32_t kLastRow = 9, kLastView = 2, kLastBoard = online_ranking::kBoards - 1;

uint8_t U8(uint8_t* base, uint32_t menu, uint32_t field) { return rex::Load8(base, menu + field); }
void SetU8(uint8_t* base, uint32_t menu, uint32_t field, bool v) { rex::Store8(base, menu + field, v ? 1 : 0); }
// The left arrow is side -1 and the right one side 1, the same signs kSpriteTrioSetValue is given
// for a move.
void SideFlags(PPCContext& ctx, uint8_t* base, uint32_t trio, bool left, bool right) {
  rex::CallGuest(ctx, base, sh::kSpriteTrioSetSideFlag, {trio, uint32_t(-1), left ? 1u : 0u});
  rex::CallGuest(ctx, base, sh::kSpriteTrioSetSideFlag, {trio, 1, right ? 1u : 0u});
}
// Reads kLastBoard from the menu, so the start has to store it before calling this. Board 0 clears
// the left side and the last board clears the right.
void BoardFlags(PPCContext& ctx, uint8_t* base, uint32_t menu) {
  const int32_t board = rex::LoadS32(base, menu + online_ranking::kBoard);
  SideFlags(ctx, base, menu + online_ranking::kBoardArrows, board > 0, board < rex::LoadS32(base, menu + online_ranking::kLastBoard));
}
void ViewFlags(PPCContext& ctx, uint8_t* base, uint32_t menu) {
  const int32_t view = rex::LoadS32(base, menu + shell::ui_menu::kCursorB);
  SideFlags(ctx, base, menu + online_ranking::kViewArrows, view > 0, view < kLastView);
}
// The list arrows, while the results are valid and present.
void ListFlags(PPCContext& ctx, uint8_t* base, uint32_t menu, const Results& r) {
  if (!r || U8(base, menu, online_ranking::kResultsValid) == 0) return;
  // Summed in 64 bits, since both values come from guest memory and two large ones would overflow
  // a signed 32-bit sum.
  const int64_t p = int64_t(rex::LoadS32(base, menu + online_ranking::kFirst)) + rex::LoadS32(base, menu + shell::ui_menu::kCursorA);
  if (rex::LoadS32(base, menu + shell::ui_menu::kCursorB) == online_ranking::kFriendsView) {
    SideFlags(ctx, base, menu + online_ranking::kListArrows, p > 0, p < r.held - 1);
  } else {
    // Here p is a rank counted from 1, not an index: with a total of 25, first 21 and cursor 4
    // give p = 25, and the right side goes off.
    SideFlags(ctx, base, menu + online_ranking::kListArrows, p > 1, p < int64_t(r.total));
  }
}
// A picked player of zero means no pick; the confirm, the dialog answer and the task that owns the
// menu test for it.
void ClearPick(uint8_t* base, uint32_t menu) {
  rex::Store64(base, menu + online_ranking::kPickedPlayer, 0);
  SetU8(base, menu, online_ranking::kPickedSecond, false);
}
bool SceneThree(uint8_t* base) { return rex::LoadS32(base, screens::addr::kScreenManager + screens::manager::kScene) == 3; }
void ShowTransition(PPCContext& ctx, uint8_t* base, uint32_t transition, int32_t param, int32_t kind) {
  rex::CallGuest(ctx, base, sh::kUiTransitionSetDrawOrder, {transition, uint32_t(param)});
  rex::CallGuest(ctx, base, sh::kUiTransitionShow, {transition, uint32_t(kind)});
}
// A new board or view starts at the top of its list (view 2 by rank 1), view 1 around the own row.
void RestartList(PPCContext& ctx, uint8_t* base, uint32_t menu) {
  switch (rex::LoadS32(base, menu + shell::ui_menu::kCursorB)) {
    case online_ranking::kFriendsView:
      SetS32(base, menu + shell::ui_menu::kCursorA, 0);
      SetS32(base, menu + online_ranking::kFirst, 0);
      break;
    case online_ranking::kTopView:
      SetS32(base, menu + shell::ui_menu::kCursorA, 0);
      SetS32(base, menu + online_ranking::kFirst, 1);
      break;
    default:
      // -1 asks for the rows around the own rank. The row cursor is left alone, because
      // RequestFinished sets it together with the real first rank once the rows are there.
      SetS32(base, menu + online_ranking::kFirst, -1);
  }
  rex::CallGuest(ctx, base, addr::kOnlineRankingRequestPage, {menu, uint32_t(rex::LoadS32(base, menu + online_ranking::kFirst))});
}

// (menu, start)
void OnlineRankingRequestPage(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = uint32_t(ctx.r3);
  const int32_t start = int32_t(ctx.r4);
  // The old results become invalid before a new read is tried, so no row can be selected or picked
  // from them while it runs or if it fails to start.
  for (uint32_t f : {online_ranking::kResultsValid, online_ranking::kRowSelected, online_ranking::kCancelAsked}) SetU8(base, menu, f, false);
  ClearPick(base, menu);
  SetU8(base, menu, online_ranking::kListActive, true);
  SideFlags(ctx, base, menu + online_ranking::kListArrows, false, false);
  const int32_t board = rex::LoadS32(base, menu + online_ranking::kBoard), view = rex::LoadS32(base, menu + shell::ui_menu::kCursorB);
  // The board indexes kBoardKinds below, and both values come from guest memory, so one out of
  // range ends here with the list emptied and no read started.
  if (board < 0 || board >= online_ranking::kBoards || view < 0 || view > kLastView) return;
  uint32_t kind = online_ranking::kBoardKinds[board];
  int32_t count = kFriendsCount, from = 0;
  // The friends read ignores start: it goes out with count 0 from 0, and page turns in that view
  // later move only kFirst over the rows held.
  if (view == online_ranking::kFriendsView) {
    kind += online_ranking::kFriendsFlag;
  } else {
    // A start of -1 asks for 19 rows around the player; a start of 21 asks for 10 rows from rank
    // 21.
    count = start == -1 ? kAroundCount : kPageCount;
    from = start;
  }
  const bool started = rex::CallGuestU8(ctx, base, sv::kStartLeaderboardRead, {kind, uint32_t(count), uint32_t(from)}) != 0;
  // A read that did not start is not polled and shows no notice; the list just stays empty.
  SetU8(base, menu, online_ranking::kRequesting, started);
  if (started) ShowTransition(ctx, base, menu + online_ranking::kNotice, kNoticeParam, kNoticeKind);
}

// Begins the closing and does not wait for it: Busy goes on reporting the layers, transitions and
// dialog until they are done. The callers set kClosing themselves, which stops further input.
void OnlineRankingMenuClose(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = uint32_t(ctx.r3);
  rex::CallGuest(ctx, base, sh::kUiMenuEndLayers, {menu});
  for (uint32_t t : {online_ranking::kTitle, online_ranking::kPanel, online_ranking::kNotice}) rex::CallGuest(ctx, base, sh::kUiTransitionHide, {menu + t});
  rex::CallGuest(ctx, base, tl::kRegistryRequestEnd, {menu + online_ranking::kMenuDialog});
  for (uint32_t a : {online_ranking::kBoardArrows, online_ranking::kViewArrows, online_ranking::kListArrows}) {
    rex::CallGuest(ctx, base, sh::kSpriteTrioRelease, {menu + a});
  }
}

// One layer still alive, one transition not idle or the dialog still registered is enough. The
// update turns this round into its return value, so the menu counts as finished only when none of
// them is left.
bool Busy(PPCContext& ctx, uint8_t* base, uint32_t menu) {
  if (rex::CallGuestU8(ctx, base, sh::kUiMenuLayersAlive, {menu}) != 0) return true;
  for (uint32_t t : {online_ranking::kTitle, online_ranking::kPanel, online_ranking::kNotice}) {
    if (rex::CallGuestU8(ctx, base, sh::kUiTransitionIsIdle, {menu + t}) == 0) return true;
  }
  return rex::CallGuestU8(ctx, base, tl::kRegistryContains, {menu + online_ranking::kMenuDialog}) != 0;
}
void OnlineRankingMenuBusy(PPCContext& ctx, uint8_t* base) { ctx.r3 = Busy(ctx, base, uint32_t(ctx.r3)) ? 1 : 0; }

void OnlineRankingMenuStart(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = uint32_t(ctx.r3);
  rex::CallGuest(ctx, base, sh::kUiMenuSetLayerAAnimated, {menu, 0});
  rex::CallGuest(ctx, base, sh::kUiMenuSetLayerBAnimated, {menu, SceneThree(base) ? 0u : 1u});
  rex::CallGuest(ctx, base, sh::kUiMenuOpen, {menu});
  // Rows wrap and views do not. OnlineRankingMenuOnVerticalMove depends on the row wrap: a cursor
  // at 9 after a move up must have come from 0, which means a page turn.
  rex::Store8(base, menu + shell::ui_menu::kWrapA, 1);
  SetS32(base, menu + shell::ui_menu::kLastA, kLastRow);
  rex::Store8(base, menu + shell::ui_menu::kWrapB, 0);
  SetS32(base, menu + shell::ui_menu::kLastB, kLastView);
  // Entry mode 2 takes its board from the running game instead of the last visit: a value of 1
  // becomes board 4 when the second call returns 3. The list starts inactive, so nothing is read
  // until the request button is pressed.
  if (ranking::EntryMode(base) == 2) {
    for (uint32_t f : {shell::ui_menu::kCursorA, shell::ui_menu::kCursorB, online_ranking::kFirst}) SetS32(base, menu + f, 0);
    SetU8(base, menu, online_ranking::kListActive, false);
    int32_t board = rex::CallGuestS32(ctx, base, bridges::addr::kEmuReadMode501460);
    if (rex::CallGuestS32(ctx, base, emu_hooks::addr::kGetMode) == 3) board += 3;
    SetS32(base, menu + online_ranking::kBoard, board);
  }
  // Cleared ahead of the request further down, which sets kRequesting; clearing it afterwards
  // would leave a running read that the update no longer polls.
  for (uint32_t f : {online_ranking::kRequesting, online_ranking::kResultsValid, online_ranking::kRowSelected, online_ranking::kDialogPending,
                     online_ranking::kCancelAsked}) {
    SetU8(base, menu, f, false);
  }
  ClearPick(base, menu);
  SetS32(base, menu + online_ranking::kLastBoard, kLastBoard);
  rex::CallGuest(ctx, base, sh::kSpriteTrioInit, {menu + online_ranking::kBoardArrows});
  BoardFlags(ctx, base, menu);
  rex::CallGuest(ctx, base, sh::kSpriteTrioInit, {menu + online_ranking::kViewArrows});
  ViewFlags(ctx, base, menu);
  rex::CallGuest(ctx, base, sh::kSpriteTrioPointsInit, {menu + online_ranking::kListArrows});
  SideFlags(ctx, base, menu + online_ranking::kListArrows, false, false);
  rex::CallGuest(ctx, base, sh::kUiTransitionInit, {menu + online_ranking::kTitle});
  ShowTransition(ctx, base, menu + online_ranking::kTitle, kPanelParam, kTitleKind);
  rex::CallGuest(ctx, base, sh::kUiTransitionInit, {menu + online_ranking::kPanel});
  ShowTransition(ctx, base, menu + online_ranking::kPanel, kPanelParam, kPanelKind);
  // Initialised but not shown, as the request shows it when a read starts. It must therefore be
  // ready before the request below.
  rex::CallGuest(ctx, base, sh::kUiTransitionInit, {menu + online_ranking::kNotice});
  rex::CallGuest(ctx, base, sh::kResultTaskInit, {menu + online_ranking::kMenuDialog});
  SetU8(base, menu, online_ranking::kClosing, false);
  if (U8(base, menu, online_ranking::kListActive) != 0) {
    rex::CallGuest(ctx, base, addr::kOnlineRankingRequestPage,
                   {menu, uint32_t(rex::LoadS32(base, menu + online_ranking::kFirst))});
  } else {
    // Overrides the flags set above. Neither board nor view can be changed while the list is
    // inactive, and ListInput sets these arrows again when the request button is pressed.
    SideFlags(ctx, base, menu + online_ranking::kBoardArrows, false, false);
    SideFlags(ctx, base, menu + online_ranking::kViewArrows, false, false);
  }
  ctx.r3 = 1;
}

// A finished request: view 1 aligns its page on a rank ending in 1 at or above the own row (at most
// a page above it), or fails without an own row.
void RequestFinished(PPCContext& ctx, uint8_t* base, uint32_t menu) {
  if (U8(base, menu, online_ranking::kResultsValid) != 0) {
    const Results r = ranking::ReadResults(ctx, base);
    // A negative first rank marks a page around the own row that is still to be placed; otherwise
    // the page asked for is already the right one.
    if (rex::LoadS32(base, menu + online_ranking::kFirst) < 0) {
      if (r && r.own >= 0) {
        // With the own row at index 9 and rank 57, and ranks rising by one, the walk stops at
        // index 3, rank 51: kFirst becomes 51 and the cursor 6. The limit of nine steps keeps the
        // cursor within 0-9 even when no rank ending in 1 turns up.
        int32_t i = r.own;
        while (i > 0 && r.own - i < kLastRow && r.Rank(base, i) % 10 != 1) --i;
        SetS32(base, menu + online_ranking::kFirst, int32_t(r.Rank(base, i)));
        SetS32(base, menu + shell::ui_menu::kCursorA, r.own - i);
      } else {
        // kFirst stays -1, so the results must not count as valid: the arrow update below then
        // does nothing and ListInput selects no row.
        SetU8(base, menu, online_ranking::kResultsValid, false);
      }
    }
    ListFlags(ctx, base, menu, r);
  }
  // Reached after a failed read too, so the notice goes away and input resumes whatever the
  // outcome.
  SetU8(base, menu, online_ranking::kRequesting, false);
  SetU8(base, menu, online_ranking::kCancelAsked, false);
  rex::CallGuest(ctx, base, sh::kUiTransitionHide, {menu + online_ranking::kNotice});
}

// Input of the list (steps of the update after the request and the dialog); false when the frame
// ends here.
bool ListInput(PPCContext& ctx, uint8_t* base, uint32_t menu) {
  // Selection and pick are worked out anew from the cursor, so a pick does not stay behind when
  // the cursor moves to a row without data.
  SetU8(base, menu, online_ranking::kRowSelected, false);
  ClearPick(base, menu);
  const bool active = U8(base, menu, online_ranking::kListActive) != 0;
  const int32_t entry = ranking::EntryMode(base);
  if (!active) {
    // An inactive list waits for this button; the request makes it active and reads the page kept
    // in kFirst.
    if (rex::CallGuestS32(ctx, base, in::kInputPlayerPressing, {kRequestButton, 0}) >= 0) {
      rex::CallGuest(ctx, base, addr::kOnlineRankingRequestPage,
                     {menu, uint32_t(rex::LoadS32(base, menu + online_ranking::kFirst))});
      rex::CallGuest(ctx, base, in::kUiSoundConfirm);
      BoardFlags(ctx, base, menu);
      ViewFlags(ctx, base, menu);
    }
    return true;
  }
  const Results r = ranking::ReadResults(ctx, base);
  if (r && U8(base, menu, online_ranking::kResultsValid) != 0) {
    // Turns the page position into an index in the buffer: first rank 51 held at index 3 with
    // cursor 6 gives 9. A rank that is not held gives r.held or more, which the range check
    // rejects.
    const int64_t s = int64_t(ranking::FirstShown(base, menu, r)) + rex::LoadS32(base, menu + shell::ui_menu::kCursorA);
    if (s >= 0 && s < r.held) {
      const uint32_t row = r.Row(int32_t(s));
      SetU8(base, menu, online_ranking::kRowSelected, true);
      if (entry == 0 && rex::Load32(base, row + services::leaderboard_entry::kAttachmentSize) != 0) {
        rex::Store64(base, menu + online_ranking::kPickedPlayer, rex::Load64(base, row + services::leaderboard_entry::kUserId));
        SetU8(base, menu, online_ranking::kPickedSecond, rex::Load32(base, row + services::leaderboard_entry::kSpare) != 0);
      }
      if (rex::CallGuestS32(ctx, base, in::kInputPlayerPressing, {kCardButton, 0}) >= 0) {
        rex::CallGuest(ctx, base, sv::kRequestGamerCardUi, {row + services::leaderboard_entry::kUserId});
        // Ends the frame's input, so the same frame does not also move, confirm or cancel behind
        // the card.
        return false;
      }
    }
  }
  if (entry == 2 || rex::CallGuestS32(ctx, base, in::kInputPlayerPressing, {kBoardButtons, 0}) < 0) return true;
  const int32_t board = rex::LoadS32(base, menu + online_ranking::kBoard);
  // With both board buttons down, 0x40 wins and the board goes down by one.
  const bool down = rex::CallGuestS32(ctx, base, in::kInputPlayerHolding, {kBoardDownButton}) >= 0;
  const int32_t next = std::clamp(down ? board - 1 : board + 1, 0, rex::LoadS32(base, menu + online_ranking::kLastBoard));
  // At either end the clamp gives back the same board, so no sound is played and no new read is
  // started.
  if (next == board) return true;
  rex::CallGuest(ctx, base, sh::kSpriteTrioSetValue, {menu + online_ranking::kBoardArrows, next > board ? 1u : uint32_t(-1)});
  // Stored before the two calls below, which read the board from the menu for the arrows and for
  // the request.
  SetS32(base, menu + online_ranking::kBoard, next);
  rex::CallGuest(ctx, base, in::kUiSoundMove);
  BoardFlags(ctx, base, menu);
  RestartList(ctx, base, menu);
  return false;
}

void OnlineRankingMenuUpdate(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = uint32_t(ctx.r3);
  for (uint32_t t : {online_ranking::kTitle, online_ranking::kPanel, online_ranking::kNotice}) rex::CallGuest(ctx, base, sh::kUiTransitionUpdate, {menu + t});
  rex::CallGuest(ctx, base, in::kInputEnablePlayers, {uint32_t(rex::LoadS32(base, menu + online_ranking::kMenuPlayerMode))});
  rex::CallGuest(ctx, base, sh::kUiMenuSetCaptionB, {menu, shell::ui_menu::kNoCaption});
  // Taken before the input below, so a close begun in this frame shows in the result of a later
  // one.
  const uint32_t finished = Busy(ctx, base, menu) ? 0 : 1;
  // The early returns leave just this lambda, so the player mode and the return value after it are
  // set on every path.
  [&] {
    if (U8(base, menu, online_ranking::kClosing) != 0) return;
    if (U8(base, menu, online_ranking::kRequesting) != 0) {
      if (U8(base, menu, online_ranking::kCancelAsked) == 0) {
        rex::CallGuest(ctx, base, sh::kUiMenuSetCaptionB, {menu, kCaptionBusy});
        if (rex::CallGuestS32(ctx, base, in::kInputPlayerPressedB) >= 0) {
          rex::CallGuest(ctx, base, sv::kOnlineServiceTaskCancel);
          SetU8(base, menu, online_ranking::kCancelAsked, true);
        }
      }
      // Polled after a cancel as well, since the request counts as running until the poll says
      // otherwise. The poll is what sets kResultsValid; the code here only clears it.
      if (rex::CallGuestU8(ctx, base, sv::kOnlineServiceTaskPoll, {menu + online_ranking::kResultsValid, 0}) == 0) return;
      RequestFinished(ctx, base, menu);
    }
    // While a system window such as the gamer card is up, the list and the dialog get no input.
    if (rex::CallGuestU8(ctx, base, sv::kSystemUiRequestIdle) == 0) return;
    if (U8(base, menu, online_ranking::kDialogPending) != 0) {
      rex::CallGuest(ctx, base, sh::kUiMenuSetCaptionB, {menu, kCaptionDialog});
      const int32_t answer = rex::CallGuestS32(ctx, base, sh::kResultTaskGetResult, {menu + online_ranking::kMenuDialog});
      // No answer yet. ListInput is not reached while the question is open, which keeps it from
      // clearing the pick the question is about.
      if (answer < 0) return;
      SetU8(base, menu, online_ranking::kDialogPending, false);
      // The pick is kept through this close, because the task reads it once the menu is gone.
      // After the "not allowed" notice the pick is zero, so answer 0 falls through and the menu
      // goes on.
      if (answer == 0 && rex::Load64(base, menu + online_ranking::kPickedPlayer) != 0) {
        rex::CallGuest(ctx, base, addr::kOnlineRankingMenuClose, {menu});
        SetU8(base, menu, online_ranking::kClosing, true);
        return;
      }
      SetU8(base, menu, shell::ui_menu::kChoiceTaken, false);
    }
    // Comes before the base's input handling, so a confirm in this frame finds the pick for the
    // current row.
    if (!ListInput(ctx, base, menu)) return;
    rex::CallGuest(ctx, base, sh::kUiMenuHandleInput, {menu});
    // Read again after the input: a page turn has just cleared it, and the caption then falls back
    // to the one without a row.
    const bool selected = U8(base, menu, online_ranking::kRowSelected) != 0;
    if (ranking::EntryMode(base) == 2) {
      rex::CallGuest(ctx, base, sh::kUiMenuSetCaptionB, {menu, uint32_t(selected ? kCaptionFixedRow : kCaptionFixed)});
    } else if (rex::Load64(base, menu + online_ranking::kPickedPlayer) != 0) {
      rex::CallGuest(ctx, base, sh::kUiMenuSetCaptionB, {menu, kCaptionPick});
    } else {
      rex::CallGuest(ctx, base, sh::kUiMenuSetCaptionB, {menu, uint32_t(selected ? kCaptionRow : kCaptionNone)});
    }
  }();
  rex::CallGuest(ctx, base, in::kInputEnablePlayers, {2});
  ctx.r3 = finished;
}

// (menu, direction): the base has moved the row cursor with wrap over 0-9; pages turn here.
void OnlineRankingMenuOnVerticalMove(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = uint32_t(ctx.r3);
  const int32_t direction = int32_t(ctx.r4);
  const Results r = ranking::ReadResults(ctx, base);
  if (!r || U8(base, menu, online_ranking::kResultsValid) == 0) {
    SetS32(base, menu + shell::ui_menu::kCursorA, 0);
    ctx.r3 = 1;
    return;
  }
  const int32_t row = rex::LoadS32(base, menu + shell::ui_menu::kCursorA), first = rex::LoadS32(base, menu + online_ranking::kFirst);
  const bool by_rank = rex::LoadS32(base, menu + shell::ui_menu::kCursorB) != online_ranking::kFriendsView;
  // A refused move only stores the cursor it leaves (never outside the page's rows 0-9).
  bool refused = false;
  int32_t forced = row;
  // The clamp matters for an empty friends list: a move down at row 0 asks for row -1 and gets 0.
  auto refuse = [&](int32_t to) { refused = true, forced = std::clamp(to, 0, kLastRow); };
  if (direction < 0) {
    if (row == kLastRow) {
      // Already on the first page, as ranks start at 1 and indices at 0: the wrapped cursor goes
      // back to row 0.
      if (first < (by_rank ? 2 : 1)) {
        refuse(0);
      } else {
        // From first rank 21 the page becomes 11 and the cursor stays at 9, so the selection moves
        // from rank 21 to 20. The friends view needs no read, as its rows are already held.
        SetS32(base, menu + online_ranking::kFirst, first - online_ranking::kPageRows);
        if (by_rank)
          rex::CallGuest(ctx, base, addr::kOnlineRankingRequestPage, {menu, uint32_t(first - online_ranking::kPageRows)});
      }
    }
  } else {
    const int64_t p = int64_t(first) + row;
    if (by_rank ? p > int64_t(r.total) : p >= r.held) {
      // The move went past the last entry: with 25 entries, first 21 and row 5 give rank 26, so
      // the cursor returns to row 4.
      refuse(row - 1);
    } else if (row == 0) {
      // Row 0 after a move down means a wrap from row 9. With 25 entries, first 11 leads to 21,
      // which exists; from 21 the next would be 31, so the cursor goes back to row 9.
      const int64_t next = int64_t(first) + online_ranking::kPageRows;
      if (by_rank ? next <= int64_t(r.total) : next < r.held) {
        SetS32(base, menu + online_ranking::kFirst, int32_t(next));
        if (by_rank) rex::CallGuest(ctx, base, addr::kOnlineRankingRequestPage, {menu, uint32_t(int32_t(next))});
      } else {
        refuse(kLastRow);
      }
    }
  }
  if (refused) {
    SetS32(base, menu + shell::ui_menu::kCursorA, forced);
  } else {
    rex::CallGuest(ctx, base, sh::kSpriteTrioSetValue, {menu + online_ranking::kListArrows, uint32_t(direction)});
    rex::CallGuest(ctx, base, sh::kUiMenuOnMoveDefault, {menu, uint32_t(direction)});
  }
  // After a ranked page turn the results are invalid and this changes nothing; the arrows stay off
  // until RequestFinished. In the friends view it takes up the new position at once.
  ListFlags(ctx, base, menu, r);
  ctx.r3 = 1;
}

void OnlineRankingMenuOnHorizontalMove(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = uint32_t(ctx.r3), direction = uint32_t(ctx.r4);
  // Before the first request there is no list to switch, so the move is answered with 0 and
  // nothing is read.
  if (U8(base, menu, online_ranking::kListActive) == 0) {
    ctx.r3 = 0;
    return;
  }
  rex::CallGuest(ctx, base, sh::kSpriteTrioSetValue, {menu + online_ranking::kViewArrows, direction});
  ViewFlags(ctx, base, menu);
  // Reads the new view from cursor B, and so picks both the starting position and the kind of
  // read.
  RestartList(ctx, base, menu);
  rex::CallGuest(ctx, base, sh::kUiMenuOnMoveDefault, {menu, direction});
  ctx.r3 = 1;
}

// Zeroing the pick tells the task to end without a download, unlike the accepted dialog, which
// closes the menu and keeps it.
void Leave(PPCContext& ctx, uint8_t* base, uint32_t menu) {
  rex::CallGuest(ctx, base, addr::kOnlineRankingMenuClose, {menu});
  rex::Store64(base, menu + online_ranking::kPickedPlayer, 0);
  SetU8(base, menu, online_ranking::kClosing, true);
  SetU8(base, menu, online_ranking::kPickedSecond, false);
}

void OnlineRankingMenuOnCancel(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = uint32_t(ctx.r3), player = uint32_t(ctx.r4);
  // Entry mode 2 ignores cancel; its way out is confirm, which leaves without a pick.
  if (ranking::EntryMode(base) == 2) return;
  rex::CallGuest(ctx, base, sh::kUiMenuOnCancelDefault, {menu, player});
  Leave(ctx, base, menu);
}

void OnlineRankingMenuOnConfirm(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = uint32_t(ctx.r3), player = uint32_t(ctx.r4), dialog = menu + online_ranking::kMenuDialog;
  if (ranking::EntryMode(base) == 2) {
    rex::CallGuest(ctx, base, sh::kUiMenuOnConfirmDefault, {menu, player});
    Leave(ctx, base, menu);
    return;
  }
  if (rex::Load64(base, menu + online_ranking::kPickedPlayer) == 0) return;
  rex::CallGuest(ctx, base, sh::kUiMenuOnConfirmDefault, {menu, player});
  rex::CallGuest(ctx, base, sh::kResultTaskInit, {dialog});
  rex::CallGuest(ctx, base, tl::kRegistryAddChild, {dialog, addr::kOnlineRankingQuestionName});
  SetS32(base, menu + online_ranking::kMenuDialogPlayer, rex::LoadS32(base, menu + online_ranking::kMenuPlayerMode));
  // From the next update on, the answer is awaited instead of list input, which also protects the
  // pick from being cleared.
  SetU8(base, menu, online_ranking::kDialogPending, true);
  SetU8(base, menu, online_ranking::kPickedSecond, false);
  if (rex::CallGuestU8(ctx, base, sv::kContentFromPlayerAllowed, {menu + online_ranking::kPickedPlayer}) != 0) {
    rex::Store32(base, menu + online_ranking::kMenuDialogText,
                 rex::CallGuestU32(ctx, base, text_draw::addr::kTextGet, {uint32_t(kTextAskDownload)}));
    rex::CallGuest(ctx, base, sh::kResultTaskAskChoice, {dialog, 0});
  } else {
    // Clearing the pick turns the dialog into a plain notice: whatever is answered, no download
    // can follow.
    rex::Store64(base, menu + online_ranking::kPickedPlayer, 0);
    rex::Store32(base, menu + online_ranking::kMenuDialogText,
                 rex::CallGuestU32(ctx, base, text_draw::addr::kTextGet, {uint32_t(kTextNotAllowed)}));
  }
}

void OnlineRankingMenuEnd(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = uint32_t(ctx.r3);
  rex::CallGuest(ctx, base, sh::kUiMenuClose, {menu});
  for (uint32_t t : {online_ranking::kTitle, online_ranking::kPanel, online_ranking::kNotice}) rex::CallGuest(ctx, base, sh::kUiTransitionReset, {menu + t});
  // The dialog and arrows are let go here as well as in the close, so an end that was not preceded
  // by a close does not leave them behind.
  rex::CallGuest(ctx, base, tl::kRegistryRequestEnd, {menu + online_ranking::kMenuDialog});
  for (uint32_t a : {online_ranking::kBoardArrows, online_ranking::kViewArrows, online_ranking::kListArrows}) {
    rex::CallGuest(ctx, base, sh::kSpriteTrioRelease, {menu + a});
  }
  ctx.r3 = 1;
}

}  // namespace

// Binds the handlers to their guest addresses. The code above calls the request and the close
// through these addresses too, with arguments in r3 and r4.
REX_GUEST_FUNCTION(addr::kOnlineRankingRequestPage, OnlineRankingRequestPage)
REX_GUEST_FUNCTION(addr::kOnlineRankingMenuClose, OnlineRankingMenuClose)
REX_GUEST_FUNCTION(addr::kOnlineRankingMenuBusy, OnlineRankingMenuBusy)
REX_GUEST_FUNCTION(addr::kOnlineRankingMenuStart, OnlineRankingMenuStart)
REX_GUEST_FUNCTION(addr::kOnlineRankingMenuUpdate, OnlineRankingMenuUpdate)
REX_GUEST_FUNCTION(addr::kOnlineRankingMenuOnVerticalMove, OnlineRankingMenuOnVerticalMove)
REX_GUEST_FUNCTION(addr::kOnlineRankingMenuOnHorizontalMove, OnlineRankingMenuOnHorizontalMove)
REX_GUEST_FUNCTION(addr::kOnlineRankingMenuOnCancel, OnlineRankingMenuOnCancel)
REX_GUEST_FUNCTION(addr::kOnlineRankingMenuOnConfirm, OnlineRankingMenuOnConfirm)
REX_GUEST_FUNCTION(addr::kOnlineRankingMenuEnd, OnlineRankingMenuEnd)

}  // namespace game::hud
