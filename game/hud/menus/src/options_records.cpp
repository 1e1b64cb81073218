// The records chooser: three rows, each opening the records view in its own mode. The chooser stays
// with its layers while the view runs and shows its list again when the view has ended. The view has
// three selector rows (group, variant, parameter) whose values pick the records its draw shows; its
// mode decides its transition and which row is hidden.
#include "game/hud/options_set_layout.h"
#include "game/input/addresses.h"
#include "game/screens/addresses.h"
#include "game/screens/screen_manager_layout.h"
#include "game/top_level/registry_addresses.h"
#include "options_internal.h"
#include "rex/function_table.h"

namespace game::hud {
namespace {

using namespace options;

constexpr uint32_t kRows = 3;
constexpr int32_t kCaptions[kRows] = {156, 157, 158};
// kKind is used twice, when the chooser starts and when its list comes back after the view, so
// both show the same transition.
constexpr int32_t kCaptionBrowse = 3, kTransitionParam = 14, kKind = 13;

uint32_t Transition(uint32_t menu) { return menu + options_set::kRecordsTransition; }
// The view lies inside the chooser's allocation, directly after the chooser's own bytes. Its
// kRecordsView offsets count from this address, not from the menu.
uint32_t View(uint32_t menu) { return menu + options_set::kRecordsOwnSize; }

void RecordsMenuStart(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = uint32_t(ctx.r3);
  const uint32_t enabled = SceneThree(base) ? 0 : 1;
  OpenMenu(ctx, base, menu, enabled, enabled);
  // Only the row cursor is set up, because the chooser's rows hold no values to step through. It
  // wraps over 0 to 2.
  SetS32(base, menu + shell::ui_menu::kLastA, int32_t(kRows) - 1);
  SetS32(base, menu + shell::ui_menu::kCursorA, 0);
  rex::Store8(base, menu + shell::ui_menu::kWrapA, 1);
  for (uint32_t row = 0; row < kRows; ++row) rex::Store8(base, menu + options_set::kRecordsDisabled + row, 0);
  ShowTransition(ctx, base, Transition(menu), kTransitionParam, kKind);
  // Update reads input only while this flag is 0, so it must be cleared on each start or a chooser
  // closed earlier would come back deaf.
  rex::Store8(base, menu + options_set::kRecordsDone, 0);
  ctx.r3 = 1;
}

void RecordsMenuUpdate(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = uint32_t(ctx.r3);
  rex::CallGuest(ctx, base, sh::kUiTransitionUpdate, {Transition(menu)});
  // Input is narrowed to the chooser's player mode here and set to 2 again at the end. There is no
  // return between the two, and an early one would leave the narrowed setting behind.
  rex::CallGuest(ctx, base, in::kInputEnablePlayers, {rex::Load32(base, menu + options_set::kRecordsPlayerMode)});
  SetS32(base, menu + shell::ui_menu::kCaptionA, shell::ui_menu::kNoCaption);
  SetS32(base, menu + shell::ui_menu::kCaptionB, shell::ui_menu::kNoCaption);
  // The result turns 1 only when no layer is alive and the transition is idle, so a cancelled
  // chooser stays until its closing has played out.
  const bool finished =
      rex::CallGuestU8(ctx, base, sh::kUiMenuLayersAlive, {menu}) == 0 && rex::CallGuestU8(ctx, base, sh::kUiTransitionIsIdle, {Transition(menu)}) != 0;
  // While the view is alive the chooser handles no input, which keeps one button press from
  // driving both menus. Its transition is still updated above.
  if (rex::Load8(base, menu + options_set::kRecordsDone) == 0 && rex::CallGuestU8(ctx, base, tl::kRegistryIsAlive, {View(menu)}) == 0) {
    // OnConfirm clears kChoiceTaken when the view is refused and leaves it alone when the view
    // opens. A set flag without a live view therefore marks the return to the list.
    if (rex::Load8(base, menu + shell::ui_menu::kChoiceTaken) != 0) {  // the view has just ended
      rex::CallGuest(ctx, base, sh::kUiTransitionShow, {Transition(menu), uint32_t(kKind)});
      // Clearing the flag makes this branch run once per view. Input is handled again from the
      // next update on.
      rex::Store8(base, menu + shell::ui_menu::kChoiceTaken, 0);
    } else {
      rex::CallGuest(ctx, base, sh::kUiMenuHandleInput, {menu});
      // Read after the input step so that the caption belongs to the row the cursor ends on.
      const int32_t row = rex::LoadS32(base, menu + shell::ui_menu::kCursorA);
      SetS32(base, menu + shell::ui_menu::kCaptionA, row >= 0 && row < int32_t(kRows) ? kCaptions[row] : shell::ui_menu::kNoCaption);
      SetS32(base, menu + shell::ui_menu::kCaptionB, kCaptionBrowse);
    }
  }
  rex::CallGuest(ctx, base, in::kInputEnablePlayers, {2});
  ctx.r3 = finished ? 1 : 0;
}

// Opens the view in the mode of the cursor's row; a refused view leaves the chooser as it was.
void RecordsMenuOnConfirm(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = uint32_t(ctx.r3), player = uint32_t(ctx.r4), view = View(menu);
  // The default handling runs first; a refusal below then takes back the choice flag.
  rex::CallGuest(ctx, base, sh::kUiMenuOnConfirmDefault, {menu, player});
  // The row number is the view's mode, so row 2 opens mode 2. Mode and player mode must be in
  // place before the view is registered, because its Start picks the transition and the hidden row
  // from the mode.
  SetS32(base, view + options_set::kRecordsViewMode, rex::LoadS32(base, menu + shell::ui_menu::kCursorA));
  SetS32(base, view + options_set::kRecordsViewPlayerMode, rex::LoadS32(base, menu + options_set::kRecordsPlayerMode));
  if (rex::CallGuestU8(ctx, base, tl::kRegistryAddChild, {view, addr::kOptionsMemberNames + 16 * 7}) != 0) {
    // The list is hidden only when the view was accepted. Update shows it again once the view is
    // gone.
    rex::CallGuest(ctx, base, sh::kUiTransitionHide, {Transition(menu)});
  } else {
    // Without this, Update would find the flag set and no live view, and would replay the list's
    // transition as if a view had ended.
    rex::Store8(base, menu + shell::ui_menu::kChoiceTaken, 0);
  }
}

void RecordsMenuOnCancel(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = uint32_t(ctx.r3), player = uint32_t(ctx.r4);
  rex::CallGuest(ctx, base, sh::kUiMenuOnCancelDefault, {menu, player});
  // Ending the layers and hiding the transition are what the finished test in Update waits for;
  // the done flag stops input in the meantime.
  rex::CallGuest(ctx, base, sh::kUiMenuEndLayers, {menu});
  rex::CallGuest(ctx, base, sh::kUiTransitionHide, {Transition(menu)});
  rex::Store8(base, menu + options_set::kRecordsDone, 1);
}

// The view's transition and base, then the chooser's.
void RecordsMenuDestruct(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = uint32_t(ctx.r3);
  // Each call takes its own object's address together with an offset counted from that object, so
  // the two pairs must not be mixed.
  MenuDestruct(ctx, base, View(menu), options_set::kRecordsViewTransition);
  MenuDestruct(ctx, base, menu, options_set::kRecordsTransition);
  ctx.r3 = menu;
}
// The chooser's own destructor is handed over, so deleting the chooser also takes down the view
// embedded in it.
void RecordsMenuDelete(PPCContext& ctx, uint8_t* base) { DeleteMenu(ctx, base, addr::kRecordsMenuDestruct); }

// ---- The records view ----
constexpr int32_t kViewCaptionBrowse = 6;
// Per mode: the transition kind and the hidden row (-1 none). Modes outside 0-2 take the nearest.
struct ViewMode {
  int32_t kind, hidden;
};
// Mode 0 shows kind 30 without row 1, mode 1 shows kind 31 with all three rows, and mode 2 shows
// kind 32 without row 2. Row 0 is never hidden, which matters because Start puts the cursor there
// without a check.
constexpr ViewMode kViewModes[3] = {{30, 1}, {31, -1}, {32, 2}};

uint32_t ViewTransition(uint32_t view) { return view + options_set::kRecordsViewTransition; }
uint32_t Arrows(uint32_t view) { return view + options_set::kRecordsViewArrows; }
uint32_t Value(uint32_t view, uint32_t row) { return view + options_set::kRecordsViewValues + 4 * row; }
int32_t Largest(uint8_t* base, uint32_t row) { return rex::LoadS32(base, addr::kRecordsViewLargestValues + 4 * row); }
// Tested before a signed cursor row is used as an index into the values, the hidden flags or the
// table of largest values.
bool SelectorRow(int32_t row) { return row >= 0 && row < int32_t(options_set::kRecordsViewRows); }

// The arrows of a value between 0 and the row's largest value (values do not wrap).
void SetArrows(PPCContext& ctx, uint8_t* base, uint32_t view, int32_t value, int32_t largest) {
  // The lower side is on above 0 and the upper side below largest. A row whose largest value is 0
  // has both sides off.
  rex::CallGuest(ctx, base, sh::kSpriteTrioSetSideFlag, {Arrows(view), uint32_t(-1), value > 0 ? 1u : 0u});
  rex::CallGuest(ctx, base, sh::kSpriteTrioSetSideFlag, {Arrows(view), 1, value < largest ? 1u : 0u});
}

void RecordsViewMenuConstruct(PPCContext& ctx, uint8_t* base) {
  // The address is kept in a local because the guest calls below reuse r3, and it is returned in
  // r3 at the end.
  const uint32_t view = uint32_t(ctx.r3);
  MenuBase(ctx, base, view, addr::kRecordsViewMenuVtable);
  ConstructTransition(ctx, base, ViewTransition(view));
  rex::CallGuest(ctx, base, sh::kSpriteTrioInit, {Arrows(view)});
  ctx.r3 = view;
}
void RecordsViewMenuDelete(PPCContext& ctx, uint8_t* base) {
  DeleteTransitionMenu(ctx, base, options_set::kRecordsViewTransition);
}

void RecordsViewMenuStart(PPCContext& ctx, uint8_t* base) {
  const uint32_t view = uint32_t(ctx.r3);
  // Unlike the chooser, which passes the same flag twice, the view always passes 0 for the first
  // one and lets SceneThree decide the second.
  OpenMenu(ctx, base, view, 0, SceneThree(base) ? 0u : 1u);
  SetS32(base, view + shell::ui_menu::kLastA, int32_t(options_set::kRecordsViewRows) - 1);
  // This limit serves row 0 until the first vertical move, when OnVertical loads the largest value
  // of the row being entered.
  SetS32(base, view + shell::ui_menu::kLastB, 2);
  SetS32(base, view + shell::ui_menu::kCursorA, 0);
  rex::Store8(base, view + shell::ui_menu::kWrapA, 1);
  rex::Store8(base, view + shell::ui_menu::kWrapB, 0);
  // Each start goes back to the initial values, so a selection does not carry over from the last
  // visit. All hidden flags are cleared too; otherwise a row hidden by the previous mode would
  // stay hidden in this one.
  for (uint32_t row = 0; row < options_set::kRecordsViewRows; ++row) {
    SetS32(base, Value(view, row), rex::LoadS32(base, addr::kRecordsViewInitialValues + 4 * row));
    rex::Store8(base, view + options_set::kRecordsViewHidden + row, 0);
  }
  const int32_t value = rex::LoadS32(base, Value(view, 0));
  // Cursor B has to match row 0's value, since a horizontal move stores cursor B into the row
  // under cursor A.
  SetS32(base, view + shell::ui_menu::kCursorB, value);
  rex::CallGuest(ctx, base, sh::kSpriteTrioInit, {Arrows(view)});
  // The side flags are set after the trio has been initialised, and from the value just loaded.
  SetArrows(ctx, base, view, value, Largest(base, 0));
  const int32_t mode = rex::LoadS32(base, view + options_set::kRecordsViewMode);
  // The index is held to 0-2 before the table is read: a mode of -1 uses entry 0 and a mode of 5
  // uses entry 2.
  const ViewMode& m = kViewModes[mode < 0 ? 0 : mode > 2 ? 2 : mode];
  if (m.hidden >= 0) rex::Store8(base, view + options_set::kRecordsViewHidden + uint32_t(m.hidden), 1);
  ShowTransition(ctx, base, ViewTransition(view), kTransitionParam, m.kind);
  rex::Store8(base, view + options_set::kRecordsViewDone, 0);
  ctx.r3 = 1;
}

void RecordsViewMenuUpdate(PPCContext& ctx, uint8_t* base) {
  const uint32_t view = uint32_t(ctx.r3);
  rex::CallGuest(ctx, base, sh::kUiTransitionUpdate, {ViewTransition(view)});
  rex::CallGuest(ctx, base, in::kInputEnablePlayers, {rex::Load32(base, view + options_set::kRecordsViewPlayerMode)});
  SetS32(base, view + shell::ui_menu::kCaptionA, shell::ui_menu::kNoCaption);
  SetS32(base, view + shell::ui_menu::kCaptionB, shell::ui_menu::kNoCaption);
  // Taken before input is handled, so a cancel in this update can be reported as finished in the
  // next one at the earliest.
  const bool finished = rex::CallGuestU8(ctx, base, sh::kUiMenuLayersAlive, {view}) == 0 &&
                        rex::CallGuestU8(ctx, base, sh::kUiTransitionIsIdle, {ViewTransition(view)}) != 0;
  // After a cancel the view takes no more input but goes on updating its transition until the
  // finished test passes.
  if (rex::Load8(base, view + options_set::kRecordsViewDone) == 0) {
    rex::CallGuest(ctx, base, sh::kUiMenuHandleInput, {view});
    SetS32(base, view + shell::ui_menu::kCaptionB, kViewCaptionBrowse);
  }
  rex::CallGuest(ctx, base, in::kInputEnablePlayers, {2});
  ctx.r3 = finished ? 1 : 0;
}

// (view, direction) -> 0 for a hidden row, which the input step passes over.
void RecordsViewMenuOnVertical(PPCContext& ctx, uint8_t* base) {
  const uint32_t view = uint32_t(ctx.r3), direction = uint32_t(ctx.r4);
  const int32_t row = rex::LoadS32(base, view + shell::ui_menu::kCursorA);
  // The test precedes every store, so a refused row leaves the value cursor, the limit and the
  // arrows on the old row. In mode 0, moving down from row 0 meets row 1, gets 0 and goes on to
  // row 2.
  if (SelectorRow(row) && rex::Load8(base, view + options_set::kRecordsViewHidden + uint32_t(row)) != 0) {
    ctx.r3 = 0;
    return;
  }
  if (!SelectorRow(row)) {
    // A row without a value gets a limit of 0, which leaves the value cursor nothing to move
    // through.
    SetS32(base, view + shell::ui_menu::kLastB, 0);
  } else {
    const int32_t value = rex::LoadS32(base, Value(view, uint32_t(row))), largest = Largest(base, uint32_t(row));
    SetS32(base, view + shell::ui_menu::kCursorB, value);
    SetArrows(ctx, base, view, value, largest);
    // This limit is what bounds the row's value: OnHorizontal stores the value cursor without a
    // test of its own.
    SetS32(base, view + shell::ui_menu::kLastB, largest);
  }
  rex::Store8(base, view + shell::ui_menu::kWrapB, 0);
  rex::CallGuest(ctx, base, sh::kUiMenuOnMoveDefault, {view, direction});
  ctx.r3 = 1;
}

void RecordsViewMenuOnHorizontal(PPCContext& ctx, uint8_t* base) {
  const uint32_t view = uint32_t(ctx.r3), direction = uint32_t(ctx.r4);
  const int32_t row = rex::LoadS32(base, view + shell::ui_menu::kCursorA);
  if (!SelectorRow(row)) {
    ctx.r3 = 0;
    return;
  }
  const int32_t value = rex::LoadS32(base, view + shell::ui_menu::kCursorB);
  // The rows do not depend on each other, so the value is stored as it comes. It relies on the
  // limit set for this row and on wrapping being off.
  SetS32(base, Value(view, uint32_t(row)), value);
  // The side flags are refreshed from the new value before the trio is told the direction of the
  // move.
  SetArrows(ctx, base, view, value, Largest(base, uint32_t(row)));
  rex::CallGuest(ctx, base, sh::kSpriteTrioSetValue, {Arrows(view), direction});
  rex::CallGuest(ctx, base, sh::kUiMenuOnMoveDefault, {view, direction});
  ctx.r3 = 1;
}

void RecordsViewMenuOnCancel(PPCContext& ctx, uint8_t* base) {
  const uint32_t view = uint32_t(ctx.r3), player = uint32_t(ctx.r4);
  rex::CallGuest(ctx, base, sh::kUiMenuOnCancelDefault, {view, player});
  rex::CallGuest(ctx, base, sh::kUiMenuEndLayers, {view});
  rex::CallGuest(ctx, base, sh::kUiTransitionHide, {ViewTransition(view)});
  // The arrows are released at once, while the layers and the transition are still closing. End
  // releases them again, which also covers a view that ends without a cancel.
  rex::CallGuest(ctx, base, sh::kSpriteTrioRelease, {Arrows(view)});
  rex::Store8(base, view + options_set::kRecordsViewDone, 1);
}

void RecordsViewMenuEnd(PPCContext& ctx, uint8_t* base) {
  const uint32_t view = uint32_t(ctx.r3);
  // The selector values are not touched here; the next Start overwrites them. Once the view is no
  // longer alive, the chooser's Update brings its list back.
  rex::CallGuest(ctx, base, sh::kUiMenuClose, {view});
  rex::CallGuest(ctx, base, sh::kUiTransitionReset, {ViewTransition(view)});
  rex::CallGuest(ctx, base, sh::kSpriteTrioRelease, {Arrows(view)});
  ctx.r3 = 1;
}

}  // namespace

// Both menus are registered here under their guest addresses. The view has no destructor entry of
// its own: its delete function works from the transition's offset, and the chooser's destructor
// handles the embedded view.
REX_GUEST_FUNCTION(addr::kRecordsViewMenuConstruct, RecordsViewMenuConstruct)
REX_GUEST_FUNCTION(addr::kRecordsViewMenuDelete, RecordsViewMenuDelete)
REX_GUEST_FUNCTION(addr::kRecordsViewMenuStart, RecordsViewMenuStart)
REX_GUEST_FUNCTION(addr::kRecordsViewMenuUpdate, RecordsViewMenuUpdate)
REX_GUEST_FUNCTION(addr::kRecordsViewMenuOnVertical, RecordsViewMenuOnVertical)
REX_GUEST_FUNCTION(addr::kRecordsViewMenuOnHorizontal, RecordsViewMenuOnHorizontal)
REX_GUEST_FUNCTION(addr::kRecordsViewMenuOnCancel, RecordsViewMenuOnCancel)
REX_GUEST_FUNCTION(addr::kRecordsViewMenuEnd, RecordsViewMenuEnd)
REX_GUEST_FUNCTION(addr::kRecordsMenuStart, RecordsMenuStart)
REX_GUEST_FUNCTION(addr::kRecordsMenuUpdate, RecordsMenuUpdate)
REX_GUEST_FUNCTION(addr::kRecordsMenuOnConfirm, RecordsMenuOnConfirm)
REX_GUEST_FUNCTION(addr::kRecordsMenuOnCancel, RecordsMenuOnCancel)
REX_GUEST_FUNCTION(addr::kRecordsMenuDestruct, RecordsMenuDestruct)
REX_GUEST_FUNCTION(addr::kRecordsMenuDelete, RecordsMenuDelete)

}  // namespace game::hud
