// The start-selection menu's update, input handlers and end: three rows of ten cells, a prompt that
// starts the chosen entry at once or from its state file, and a notice panel. A state file that
// fails to load is released and named in the log, so that the next load from the menu can start.
#include <algorithm>
#include <string>

#include "game/assets/addresses.h"
#include "game/bridges/addresses.h"
#include "game/resources/addresses.h"
#include "guest/containers.h"
#include "menus_internal.h"
#include "rex/function_table.h"
#include "rex/logging.h"

namespace game::screens::menus {
namespace {

// Drives the menu as a small state machine held in guest memory: the three transitions and the
// flags for a requested load and a started fade-out decide which branch StartSelectMenuUpdate
// takes each frame. Confirming in the list swaps it for the prompt, and from then on the buttons
// are read by PromptInput rather than the shared menu input. A load is polled across frames, and
// its flag stays set on success so that StartTheRun knows which way to begin. The run starts only
// once all three transitions have gone and the menu is marked as closing. The accept handlers keep
// the cursors within the progress bytes, one for each row.
constexpr uint32_t kLoadButton = 8;
constexpr uint32_t kStateFileHeap = 7;
constexpr uint32_t kListKind = 36, kPromptKind = 37;

uint32_t List(uint32_t menu) { return menu + start_select_menu::kListTransition; }
uint32_t Prompt(uint32_t menu) { return menu + start_select_menu::kPromptTransition; }
uint32_t Notice(uint32_t menu) { return menu + start_select_menu::kNoticeTransition; }
uint32_t Handle(uint32_t menu) { return menu + start_select_menu::kStateHandle; }

uint8_t ProgressByte(PPCContext& ctx, uint8_t* base, int32_t row) {
  return U8(base, uint32_t(rex::CallGuest(ctx, base, sh::kOptionsBytes1332)) + uint32_t(row));
}
// Guards the reads indexed by row, here the progress bytes and the row numbers: with three rows, 0
// to 2 pass, while -1 and 3 do not.
bool ValidRow(int32_t row) { return row >= 0 && row < int32_t(start_select_menu::kRows); }

// Runs `use` with the state-file name of the selected entry in a temporary guest string.
template <typename Use>
void WithEntryName(PPCContext& ctx, uint8_t* base, uint32_t menu, Use use) {
  // The string object lives in this stack frame, so the name can be used only inside `use`; a
  // callback must not keep the reference or its data pointer.
  rex::GuestStackFrame frame(ctx, base, guest::GuestString::kFieldSize);
  guest::GuestString name(ctx, base, frame.Local());
  name.Construct();
  // The formatter writes into the constructed string, taking the row first and the cell second.
  // The name follows the cursors at the time of the call, not those at the time of an earlier
  // request.
  rex::CallGuest(ctx, base, emu_hooks::addr::kFormatLetterNumber,
                 {frame.Local(), uint32_t(VerticalCursor(base, menu)), uint32_t(HorizontalCursor(base, menu))});
  use(name);
  name.Release();
}

void HideAll(PPCContext& ctx, uint8_t* base, uint32_t menu) {
  rex::CallGuest(ctx, base, sh::kUiTransitionHide, {uint32_t(List(menu))});
  rex::CallGuest(ctx, base, sh::kUiTransitionHide, {uint32_t(Prompt(menu))});
  rex::CallGuest(ctx, base, sh::kUiTransitionHide, {uint32_t(Notice(menu))});
}
// Sets the flag last, and from then on Update reads no more input and polls no load: it only
// advances the transitions until all have gone. Confirming, cancelling and a finished load all end
// here.
void FadeOut(PPCContext& ctx, uint8_t* base, uint32_t menu) {
  rex::CallGuest(ctx, base, sh::kUiMenuEndLayers, {menu});
  HideAll(ctx, base, menu);
  SetU8(base, menu + start_select_menu::kFadeOutStarted, 1);
}

void StartTheRun(PPCContext& ctx, uint8_t* base, uint32_t menu) {
  // Still set only if PollLoad succeeded, because every failure path clears it; a start with A
  // therefore finds it zero and takes the other branch.
  const bool from_state = U8(base, menu + start_select_menu::kLoadRequested) != 0;
  const uint32_t row = uint32_t(VerticalCursor(base, menu)) & 0xFF, cell = uint32_t(HorizontalCursor(base, menu)) & 0xFF;
  if (from_state) {
    rex::CallGuest(ctx, base, emu_hooks::addr::kModeUseLoadedState);
  } else {
    // The entry is passed as a pointer to two bytes, row then cell; row 2, cell 7 is stored as 02
    // 07.
    rex::GuestStackFrame frame(ctx, base, 16);
    rex::Store8(base, frame.Local(), uint8_t(row));
    rex::Store8(base, frame.Local() + 1, uint8_t(cell));
    rex::CallGuest(ctx, base, emu_hooks::addr::kModeSetTwo, {frame.Local()});
  }
  rex::CallGuest(ctx, base, core::addr::kSecondsClockMark, {0});
  rex::CallGuest(ctx, base, machine::addr::kMachineSetRequestLatch, {1});
  if (!from_state) {
    // The row is the overlay's variant; a clear flag shows it as kind 9.
    rex::CallGuest(ctx, base, tl::kOverlayPostVariant, {Overlay(base), uint32_t(VerticalCursor(base, menu)), 0});
    rex::CallGuest(ctx, base, emu_hooks::addr::kModeObjectAttach);
  } else {
    rex::CallGuest(ctx, base, tl::kOverlayPostKind1, {Overlay(base)});
  }
  rex::CallGuest(ctx, base, shared_store::addr::kPendingValuePost, {rex::Load32(base, shared_store::addr::kPromptPointer), 2});
  rex::CallGuest(ctx, base, addr::kScreenManagerRequestScene, {kGameScene});
  SetU8(base, menu + start_select_menu::kRunStarted, 1);
  // An eight-bit sum that wraps at 256: progress bytes 10, 4 and 0 give 14, while 100, 100 and 100
  // would give 44. Code comparing against it has to add up in the same width.
  uint8_t sum = 0;
  for (int32_t r = 0; r < int32_t(start_select_menu::kRows); ++r) sum = uint8_t(sum + ProgressByte(ctx, base, r));
  SetU8(base, menu + start_select_menu::kProgressSumAtRun, sum);
}

// One frame of a requested state-file load.
void PollLoad(PPCContext& ctx, uint8_t* base, uint32_t menu) {
  const uint32_t handle = Handle(menu);
  // Failure is tested before busy, so a failed handle is dealt with at once even if it also
  // reports busy. A load that is merely busy leaves everything as it is for the next frame.
  const bool failed = rex::CallGuestU8(ctx, base, res::kResourceHasFailed, {handle}) != 0;
  if (!failed && rex::CallGuestU8(ctx, base, res::kResourceIsBusy, {handle}) != 0) return;
  if (failed) {
    // A failed handle refuses every later load: give it back and say which file it was.
    WithEntryName(ctx, base, menu, [&](guest::GuestString& name) {
      rex::LogWarn("core", "StartSelectMenu: the state file \"{}\" could not be loaded", name.Get());
    });
    rex::CallGuest(ctx, base, res::kResourceReleaseEx, {handle, 1});
    SetU8(base, menu + start_select_menu::kLoadRequested, 0);
    return;
  }
  // Data and size are fetched and consumed before the handle is released, as the loader reads from
  // the resource's own data. The loader takes the size first, then the data.
  const uint32_t data = uint32_t(rex::CallGuest(ctx, base, res::kResourceGetData, {handle}));
  const uint32_t size = uint32_t(rex::CallGuest(ctx, base, res::kResourceGetSize, {handle}));
  const bool loaded = rex::CallGuestU8(ctx, base, bridges::addr::kStateBlobLoad, {size, data}) != 0;
  rex::CallGuest(ctx, base, res::kResourceReleaseEx, {handle, 1});
  // The file arrived but its contents were refused. Clearing the request hands control back to the
  // prompt, which was never hidden, so the player can choose again.
  if (!loaded) {
    SetU8(base, menu + start_select_menu::kLoadRequested, 0);
    return;
  }
  // Closing has to be set as well as the fade-out: without it the menu would fade and report
  // itself gone, but Update would not call StartTheRun. The load request is left set on purpose
  // for that call.
  SetClosing(base, menu, true);
  FadeOut(ctx, base, menu);
}

void PromptInput(PPCContext& ctx, uint8_t* base, uint32_t menu) {
  Captions(ctx, base, menu, 108, 33);
  // Buttons count only once the prompt reports itself shown; until then just the captions are set.
  // The tests below run in the order load, A, B, so one frame acts on at most one of them.
  if (rex::CallGuestU8(ctx, base, sh::kUiTransitionIsShown, {uint32_t(Prompt(menu))}) == 0) return;
  if (rex::CallGuestS32(ctx, base, in::kInputPlayerPressing, {kLoadButton, 0}) >= 0) {
    rex::CallGuest(ctx, base, in::kUiSoundConfirm);
    // Raised before the load is queued and taken back if the queue refuses it. Left set after a
    // refusal, it would send Update to PollLoad for a load that never began.
    SetU8(base, menu + start_select_menu::kLoadRequested, 1);
    bool queued = false;
    WithEntryName(ctx, base, menu, [&](guest::GuestString& name) {
      queued = rex::CallGuestU8(ctx, base, res::kResourceLoadStartSimple, {Handle(menu), name.data(), kStateFileHeap}) != 0;
    });
    if (!queued) SetU8(base, menu + start_select_menu::kLoadRequested, 0);
  } else if (int32_t player = rex::CallGuestS32(ctx, base, in::kInputPlayerPressedA); player >= 0) {
    rex::CallGuest(ctx, base, sh::kUiMenuOnConfirmDefault, {menu, uint32_t(player)});
    FadeOut(ctx, base, menu);
  } else if (rex::CallGuestS32(ctx, base, in::kInputPlayerPressedB) >= 0) {
    rex::CallGuest(ctx, base, in::kUiSoundCancel);
    // Going back mirrors Confirm: once the prompt is idle again, Update returns to the list's
    // input.
    rex::CallGuest(ctx, base, sh::kUiTransitionHide, {uint32_t(Prompt(menu))});
    rex::CallGuest(ctx, base, sh::kUiTransitionShow, {uint32_t(List(menu)), kListKind});
  }
}

// StartSelectMenuUpdate (menu) -> 1 once the menu has gone; a run with A or from a loaded state
// file is started in that frame
void StartSelectMenuUpdate(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = uint32_t(ctx.r3);
  rex::CallGuest(ctx, base, sh::kUiTransitionUpdate, {uint32_t(List(menu))});
  rex::CallGuest(ctx, base, sh::kUiTransitionUpdate, {uint32_t(Prompt(menu))});
  rex::CallGuest(ctx, base, sh::kUiTransitionUpdate, {uint32_t(Notice(menu))});
  // Input is narrowed to one player for the whole update and widened again at the end, so an early
  // return between the two calls would leave the other player disabled.
  rex::CallGuest(ctx, base, in::kInputEnablePlayers, {kPlayerZeroOnly});
  Captions(ctx, base, menu, kNoText, kNoText);
  // Taken after the transitions have advanced and before any input is handled, so the result
  // describes this frame's state even if a branch below shows or hides a panel.
  const bool idle = AllGone(ctx, base, menu, {List(menu), Prompt(menu), Notice(menu)});
  if (idle && Closing(base, menu)) StartTheRun(ctx, base, menu);
  // Deliberately empty: during the fade-out, and in the frame that starts the run, neither input
  // nor a load may be handled.
  if (U8(base, menu + start_select_menu::kFadeOutStarted) != 0) {
  } else if (U8(base, menu + start_select_menu::kLoadRequested) != 0) {
    PollLoad(ctx, base, menu);
  } else if (rex::CallGuestU8(ctx, base, sh::kUiTransitionIsIdle, {uint32_t(Prompt(menu))}) != 0) {
    if (rex::CallGuestU8(ctx, base, sh::kUiTransitionIsIdle, {uint32_t(Notice(menu))}) != 0) {
      rex::CallGuest(ctx, base, sh::kUiMenuHandleInput, {menu});
      Captions(ctx, base, menu, 107, 3);
    } else {
      rex::CallGuest(ctx, base, sh::kUiMenuSetCaptionB, {menu, 21});
      if (rex::CallGuestU8(ctx, base, sh::kUiTransitionIsShown, {uint32_t(Notice(menu))}) != 0 &&
          rex::CallGuestS32(ctx, base, in::kInputPlayerPressedA) >= 0) {
        rex::CallGuest(ctx, base, in::kUiSoundConfirm);
        rex::CallGuest(ctx, base, sh::kUiTransitionHide, {uint32_t(Notice(menu))});
      }
    }
  } else {
    PromptInput(ctx, base, menu);
  }
  rex::CallGuest(ctx, base, in::kInputEnablePlayers, {kBothPlayers});
  ctx.r3 = idle ? 1 : 0;
}

// StartSelectMenuAcceptRow (menu, direction) -> 0 for a disabled row; the cell is carried over,
// held down to the new row's progress
void StartSelectMenuAcceptRow(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = uint32_t(ctx.r3);
  const int32_t r = VerticalCursor(base, menu);
  // The bound is checked before the flag is read, so a row outside the three never indexes the
  // flags; such a row is not refused here but gets an empty value range below.
  if (r >= 0 && r < 3 && U8(base, menu + start_select_menu::kRowDisabled + uint32_t(r)) != 0) {
    ctx.r3 = 0;
    return;
  }
  if (!ValidRow(r)) {
    SetS32(base, menu + shell::ui_menu::kLastB, 0);
    SetU8(base, menu + shell::ui_menu::kWrapB, 0);
  } else {
    const int32_t progress = ProgressByte(ctx, base, r);
    // Coming from cell 7 to a row with progress 4 lands on cell 4; coming from cell 2 keeps 2. The
    // result goes into both the row's stored number, which the draw uses to place the marker, and
    // the live cursor, so the two agree.
    const int32_t cell = std::min(HorizontalCursor(base, menu), progress);
    SetS32(base, menu + start_select_menu::kRowNumbers + 4 * uint32_t(r), cell);
    SetS32(base, menu + shell::ui_menu::kCursorB, cell);
    SetS32(base, menu + shell::ui_menu::kLastB, TableWord(base, addr::kStartSelectRowLast, uint32_t(r)));
    SetU8(base, menu + shell::ui_menu::kWrapB, 0);
  }
  rex::CallGuest(ctx, base, sh::kUiMenuOnMoveDefault, {menu, ctx.r4});
  ctx.r3 = 1;
}

// StartSelectMenuAcceptValue (menu, direction) -> 0 for a cell beyond the row's progress
void StartSelectMenuAcceptValue(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = uint32_t(ctx.r3);
  const int32_t r = VerticalCursor(base, menu), cell = HorizontalCursor(base, menu);
  // The cell equal to the progress is still allowed: progress 4 accepts cell 4 and refuses cell 5.
  // A refused move leaves the row's stored number untouched.
  if (!ValidRow(r) || int32_t(ProgressByte(ctx, base, r)) < cell) {
    ctx.r3 = 0;
    return;
  }
  SetS32(base, menu + start_select_menu::kRowNumbers + 4 * uint32_t(r), cell);
  rex::CallGuest(ctx, base, sh::kUiMenuOnMoveDefault, {menu, ctx.r4});
  ctx.r3 = 1;
}

// StartSelectMenuCancel (menu, player): fades out without a run
void StartSelectMenuCancel(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = uint32_t(ctx.r3);
  rex::CallGuest(ctx, base, sh::kUiMenuOnCancelDefault, {menu, ctx.r4});
  FadeOut(ctx, base, menu);
}

// StartSelectMenuConfirm (menu, player): the list gives way to the prompt
void StartSelectMenuConfirm(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = uint32_t(ctx.r3);
  rex::CallGuest(ctx, base, in::kUiSoundConfirm);
  // Showing the prompt is what moves the input over, since Update calls PromptInput whenever the
  // prompt is not idle.
  rex::CallGuest(ctx, base, sh::kUiTransitionHide, {uint32_t(List(menu))});
  rex::CallGuest(ctx, base, sh::kUiTransitionShow, {uint32_t(Prompt(menu)), kPromptKind});
}

// StartSelectMenuEnd (menu) -> 1
void StartSelectMenuEnd(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = uint32_t(ctx.r3);
  rex::CallGuest(ctx, base, sh::kUiMenuClose, {menu});
  rex::CallGuest(ctx, base, sh::kUiTransitionReset, {uint32_t(List(menu))});
  rex::CallGuest(ctx, base, sh::kUiTransitionReset, {uint32_t(Prompt(menu))});
  rex::CallGuest(ctx, base, sh::kUiTransitionReset, {uint32_t(Notice(menu))});
  // The id is cleared after the marker is destroyed, so a second End finds zero and does not
  // destroy it again.
  if (const uint32_t marker = rex::Load32(base, menu + start_select_menu::kMarkerId); marker != 0) {
    rex::CallGuest(ctx, base, assets::addr::kIdObjectQueueDestroy, {marker});
    rex::Store32(base, menu + start_select_menu::kMarkerId, 0);
  }
  ctx.r3 = 1;
}

}  // namespace

REX_GUEST_FUNCTION(addr::kStartSelectMenuUpdate, StartSelectMenuUpdate)
REX_GUEST_FUNCTION(addr::kStartSelectMenuAcceptRow, StartSelectMenuAcceptRow)
REX_GUEST_FUNCTION(addr::kStartSelectMenuAcceptValue, StartSelectMenuAcceptValue)
REX_GUEST_FUNCTION(addr::kStartSelectMenuCancel, StartSelectMenuCancel)
REX_GUEST_FUNCTION(addr::kStartSelectMenuConfirm, StartSelectMenuConfirm)
REX_GUEST_FUNCTION(addr::kStartSelectMenuEnd, StartSelectMenuEnd)

}  // namespace game::screens::menus
