// The range settings menu: the analog part of the player's control block as eight rows (a scale, an
// on/off value and three ranges whose low and high stay at least 4 apart), converted from the
// block's floats at start and back at the end, where a changed block is applied and saved (or the
// save left to the game scene). One button asks whether to restore the defaults. The menu keeps a
// display object, created hidden at start and destroyed at the end, for its draw.
#include <algorithm>

#include "game/assets/id_object_layout.h"
#include "game/hud/options_set_layout.h"
#include "game/input/addresses.h"
#include "game/screens/addresses.h"
#include "game/screens/screen_manager_layout.h"
#include "game/shell/shell_layout.h"
#include "game/text_draw/addresses.h"
#include "game/top_level/registry_addresses.h"
#include "guest/numeric.h"
#include "options_internal.h"
#include "rex/function_table.h"

namespace game::hud {
namespace {

using namespace options;

constexpr uint32_t kRows = options_set::kRangeRows;
constexpr int32_t kCaptions[kRows] = {148, 149, 150, 151, 152, 153, 154, 155};
// Indexed by row. The pairs 1/13, 2/18 and 2/12 must themselves keep kGap, because the restore
// branch in Update stores them without consulting RowBounds.
constexpr int32_t kDefaults[kRows] = {5, 0, 1, 13, 2, 18, 2, 12};
constexpr int32_t kTransitionParam = 14, kKind = 26, kCaptionBrowse = 30, kCaptionDialog = 0;
constexpr int32_t kGap = 4, kHighestLow = 20;  // a range's low and high stay kGap apart
constexpr uint32_t kQuestionText = 720, kRestoreButton = 1;
// Byte offsets into the control block. Rows 2-7 take consecutive floats from 12, so row 7 sits at
// 12 + 4 * 5 = 32 and ends at 36, inside the 48 bytes that End copies.
constexpr uint32_t kBlockSize = 48, kOnOffByte = 5, kScaleFloat = 8, kFirstRangeFloat = 12;
// The display object's descriptor.
constexpr uint32_t kObjectKey = 0x00110040, kObjectElement = 1368, kObjectFlags = 0x00010000;
constexpr uint32_t kObjectQueueSlot = 16, kObjectSpace = 13;

// These helpers return guest addresses made from the menu's address and a fixed offset. They go
// through the rex load and store calls with base and are not host pointers.
uint32_t Transition(uint32_t menu) { return menu + options_set::kRangeTransition; }
uint32_t Dialog(uint32_t menu) { return menu + options_set::kRangeDialog; }
uint32_t Arrows(uint32_t menu) { return menu + options_set::kRangeArrows; }
uint32_t Value(uint32_t menu, uint32_t row) { return menu + options_set::kRangeValues + 4 * row; }
int32_t Largest(uint8_t* base, uint32_t row) { return rex::LoadS32(base, addr::kRangeSettingsLargestValues + 4 * row); }
// Cursor rows are signed and are tested here before being cast to an unsigned index; a row of -1
// would otherwise address far outside the values and the tables.
bool ValueRow(int32_t row) { return row >= 0 && row < int32_t(kRows); }

struct Bounds {
  // Both ends are inclusive: OnHorizontal refuses a value only when it lies below smallest or
  // above largest.
  int32_t smallest, largest;
};
// Rows 2-7 are three (low, high) pairs: each narrows its partner's bounds.
Bounds RowBounds(uint8_t* base, uint32_t menu, uint32_t row) {
  // Rows 0 and 1 have no partner and keep 0 to the table's largest. For the others the partner's
  // stored value is read on each call, so the bounds follow the last accepted edit.
  Bounds b{0, Largest(base, row)};
  // A low row may rise to its partner minus the gap: a high of 13 gives 9. The floor of 0 keeps
  // largest from falling below smallest, as with a high of 2, where the difference would be -2.
  if (row >= 2 && row % 2 == 0) b.largest = std::max(rex::LoadS32(base, Value(menu, row + 1)) - kGap, 0);
  // A high row starts at its partner plus the gap: a low of 1 gives 5. From a low of 17 on the cap
  // decides, so 18 gives 20 and not 22.
  if (row >= 3 && row % 2 == 1) b.smallest = std::min(rex::LoadS32(base, Value(menu, row - 1)) + kGap, kHighestLow);
  return b;
}

void SetArrows(PPCContext& ctx, uint8_t* base, uint32_t menu, int32_t value, Bounds b) {
  // The side is -1 for down and 1 for up. The comparisons are strict, so a value standing on a
  // bound switches that side off: with bounds 0 to 9, a value of 9 passes 1 for the lower side and
  // 0 for the upper.
  rex::CallGuest(ctx, base, sh::kSpriteTrioSetSideFlag, {Arrows(menu), uint32_t(-1), value > b.smallest ? 1u : 0u});
  rex::CallGuest(ctx, base, sh::kSpriteTrioSetSideFlag, {Arrows(menu), 1, value < b.largest ? 1u : 0u});
}

// A block float times a scale in single precision, truncated toward zero (saturating, NaN the most
// negative value) and then kept within the row's absolute bounds, so that a damaged block cannot
// drive the draws' texts and bars out of range.
int32_t RowFromBlock(uint8_t* base, uint32_t at, uint32_t scale, uint32_t row) {
  const float product = rex::LoadF32(base, at) * rex::LoadF32(base, scale);
  // std::clamp needs its upper limit to be no less than its lower one, hence the inner max for a
  // negative table entry. NaN arrives as the most negative integer and so ends as 0. The partner
  // row plays no part here.
  return std::clamp(guest::TruncateToInt32(double(product)), 0, std::max(Largest(base, row), 0));
}

void RangeSettingsMenuConstruct(PPCContext& ctx, uint8_t* base) {
  // r3 carries the menu in and the result out. Guest calls reuse the same registers, so the
  // address is kept in a local and put back before returning.
  const uint32_t menu = uint32_t(ctx.r3);
  ConstructDialogMenu(ctx, base, menu, addr::kRangeSettingsMenuVtable, options_set::kRangeTransition, options_set::kRangeDialog);
  rex::CallGuest(ctx, base, sh::kSpriteTrioInit, {Arrows(menu)});
  ctx.r3 = menu;
}
void RangeSettingsMenuDestruct(PPCContext& ctx, uint8_t* base) {
  // The helper is given offsets but no menu address, so r3 must reach it unchanged from the
  // caller.
  DestructDialogMenu(ctx, base, options_set::kRangeTransition, options_set::kRangeDialog);
}
void RangeSettingsMenuDelete(PPCContext& ctx, uint8_t* base) {
  DeleteMenu(ctx, base, addr::kRangeSettingsMenuDestruct);
}

void RangeSettingsMenuStart(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = uint32_t(ctx.r3);
  // The flag is inverted: OpenMenu gets 0 for both arguments when SceneThree holds, otherwise 1.
  const uint32_t enabled = SceneThree(base) ? 0 : 1;
  OpenMenu(ctx, base, menu, enabled, enabled);
  // Cursor A is the row and wraps over 0 to 7. Cursor B is the value of that row and does not
  // wrap. The limit of 10 serves the first row until OnVertical replaces it with the entry of the
  // row moved to.
  SetS32(base, menu + shell::ui_menu::kCursorA, 0);
  SetS32(base, menu + shell::ui_menu::kLastA, int32_t(kRows) - 1);
  rex::Store8(base, menu + shell::ui_menu::kWrapA, 1);
  SetS32(base, menu + shell::ui_menu::kLastB, 10);
  rex::Store8(base, menu + shell::ui_menu::kWrapB, 0);

  const uint32_t block =
      rex::CallGuest(ctx, base, sh::kOptionsControlBlockForPlayer, {rex::Load32(base, menu + options_set::kRangeSettingsPlayerMode)});
  // The first row has a scale of its own, while rows 2-7 share another. End multiplies by separate
  // outgoing scales, so the incoming and outgoing constants have to be changed together.
  SetS32(base, Value(menu, 0), RowFromBlock(base, block + kScaleFloat, addr::kRangeScaleIn0, 0));
  // Any non-zero byte becomes 1, which keeps the row to the two values its text lookup expects.
  SetS32(base, Value(menu, 1), rex::Load8(base, block + kOnOffByte) != 0 ? 1 : 0);
  for (uint32_t row = 2; row < kRows; ++row) {
    SetS32(base, Value(menu, row), RowFromBlock(base, block + kFirstRangeFloat + 4 * (row - 2), addr::kRangeScaleIn, row));
  }
  const int32_t value = rex::LoadS32(base, Value(menu, 0));
  // Cursor B must mirror the stored value of the row under cursor A, since OnHorizontal stores
  // cursor B into that row.
  SetS32(base, menu + shell::ui_menu::kCursorB, value);

  // The trio is initialised before its side flags are set. Plain bounds are enough here because
  // row 0 has no partner.
  rex::CallGuest(ctx, base, sh::kSpriteTrioInit, {Arrows(menu)});
  SetArrows(ctx, base, menu, value, {0, Largest(base, 0)});
  ShowTransition(ctx, base, Transition(menu), kTransitionParam, kKind);
  rex::Store8(base, menu + options_set::kRangeDone, 0);
  // The question is reset along with its open flag, so a menu started again does not begin by
  // polling an earlier answer.
  rex::CallGuest(ctx, base, sh::kResultTaskInit, {Dialog(menu)});
  rex::Store8(base, menu + options_set::kRangeDialogOpen, 0);

  // The descriptor has to live in guest memory because guest functions take its address. The frame
  // provides that space until Start returns.
  rex::GuestStackFrame frame(ctx, base, assets::id_desc::kSize);
  const uint32_t desc = frame.Local();
  rex::CallGuest(ctx, base, assets::addr::kIdObjectDescInit, {desc});
  rex::Store32(base, desc + assets::id_desc::kKey, kObjectKey);
  rex::Store32(base, desc + assets::id_desc::kElementKey, kObjectElement);
  rex::Store32(base, desc + assets::id_desc::kFlags, kObjectFlags);
  rex::Store32(base, desc + assets::id_desc::kQueueSlot, kObjectQueueSlot);
  rex::Store32(base, desc + assets::id_desc::kSpace, kObjectSpace);
  const uint32_t id = rex::CallGuestU32(ctx, base, assets::addr::kIdObjectCreate, {desc});
  // The id is kept for the draw, which moves and shows the object, and for End, which destroys it.
  rex::Store32(base, menu + options_set::kRangeObject, id);
  // The descriptor's key map is released explicitly after the create call has used it and while
  // the frame still holds the descriptor.
  guest::GuestMap(ctx, base, desc + assets::id_desc::kKeyMap, assets::kKeyMapNodeSize).Release();
  rex::CallGuest(ctx, base, assets::addr::kIdObjectVcall16, {id, 1});  // starts hidden
  ctx.r3 = 1;
}

void RangeSettingsMenuUpdate(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = uint32_t(ctx.r3), dialog = Dialog(menu);
  const uint32_t mode = rex::Load32(base, menu + options_set::kRangeSettingsPlayerMode);
  rex::CallGuest(ctx, base, sh::kUiTransitionUpdate, {Transition(menu)});
  // Input is narrowed to this menu's player mode for the length of the update. Each way out goes
  // through leave, which sets it to 2 again; a new return path must do the same.
  rex::CallGuest(ctx, base, in::kInputEnablePlayers, {mode});
  // Both captions are cleared first and set again by the branch that runs, so no caption outlives
  // the state that asked for it.
  SetS32(base, menu + shell::ui_menu::kCaptionA, shell::ui_menu::kNoCaption);
  SetS32(base, menu + shell::ui_menu::kCaptionB, shell::ui_menu::kNoCaption);
  const auto leave = [&](uint32_t result) {
    rex::CallGuest(ctx, base, in::kInputEnablePlayers, {2});
    ctx.r3 = result;
  };
  if (rex::Load8(base, menu + options_set::kRangeDialogOpen) != 0) {
    SetS32(base, menu + shell::ui_menu::kCaptionB, kCaptionDialog);
    const int32_t answer = rex::CallGuestS32(ctx, base, sh::kResultTaskGetResult, {dialog});
    // Returning here keeps the rows and the restore button from reacting while the question is up.
    if (answer < 0) return leave(0);  // still asking
    // The flag is cleared for any answer. An answer above 0 changes no value and falls through to
    // the ordinary input handling in the same update.
    rex::Store8(base, menu + options_set::kRangeDialogOpen, 0);
    if (answer == 0) {  // restore confirmed
      // This changes the menu's own values; the control block follows when End runs.
      for (uint32_t row = 0; row < kRows; ++row) SetS32(base, Value(menu, row), kDefaults[row]);
      // The value cursor still holds the old number and must be reloaded. On row 3 it becomes 13;
      // left alone, the next horizontal move would start from the value before the restore.
      const int32_t row = rex::LoadS32(base, menu + shell::ui_menu::kCursorA);
      if (ValueRow(row)) {
        const int32_t value = rex::LoadS32(base, Value(menu, uint32_t(row)));
        SetS32(base, menu + shell::ui_menu::kCursorB, value);
        SetArrows(ctx, base, menu, value, {0, Largest(base, uint32_t(row))});
      }
      return leave(0);
    }
  }
  // Both the layers and the transition must have run out. The test is made before input is
  // handled, so a menu closed further down is reported as finished in a later update at the
  // earliest.
  const bool finished =
      rex::CallGuestU8(ctx, base, sh::kUiMenuLayersAlive, {menu}) == 0 && rex::CallGuestU8(ctx, base, sh::kUiTransitionIsIdle, {Transition(menu)}) != 0;
  // Once the done flag is set no input is read, while the transition keeps updating until the
  // finished test passes.
  if (rex::Load8(base, menu + options_set::kRangeDone) == 0) {
    if (rex::CallGuestS32(ctx, base, in::kInputPlayerPressing, {kRestoreButton, 0}) >= 0) {
      rex::CallGuest(ctx, base, in::kUiSoundConfirm);
      // The dialog is initialised before it is registered and asked, and its player mode and
      // message are filled in afterwards. The open flag comes last and makes the next update poll
      // for the answer.
      rex::CallGuest(ctx, base, sh::kResultTaskInit, {dialog});
      rex::CallGuest(ctx, base, tl::kRegistryAddChild, {dialog, addr::kRangeDialogName});
      rex::CallGuest(ctx, base, sh::kResultTaskAskChoice, {dialog, 1});
      rex::Store32(base, dialog + shell::result_task::kPlayerMode, mode);
      rex::Store32(base, dialog + shell::result_task::kMessageText, rex::CallGuestU32(ctx, base, text_draw::addr::kTextGet, {kQuestionText}));
      rex::Store8(base, menu + options_set::kRangeDialogOpen, 1);
    } else {
      rex::CallGuest(ctx, base, sh::kUiMenuHandleInput, {menu});
      // The row is read after the input step, which may have moved it, so the caption matches the
      // new row.
      const int32_t row = rex::LoadS32(base, menu + shell::ui_menu::kCursorA);
      SetS32(base, menu + shell::ui_menu::kCaptionA, ValueRow(row) ? kCaptions[row] : shell::ui_menu::kNoCaption);
      if (rex::CallGuestU8(ctx, base, sh::kOptionsContentTaskIdle) != 0) SetS32(base, menu + shell::ui_menu::kCaptionB, kCaptionBrowse);
    }
  }
  leave(finished ? 1 : 0);
}

void RangeSettingsMenuOnVertical(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = uint32_t(ctx.r3), direction = uint32_t(ctx.r4);
  // Cursor A already names the row being entered, so this loads that row's value, arrows and limit
  // for the horizontal moves that follow.
  const int32_t row = rex::LoadS32(base, menu + shell::ui_menu::kCursorA);
  if (!ValueRow(row)) {
    SetS32(base, menu + shell::ui_menu::kLastB, 0);
  } else {
    const int32_t value = rex::LoadS32(base, Value(menu, uint32_t(row)));
    SetS32(base, menu + shell::ui_menu::kCursorB, value);
    SetArrows(ctx, base, menu, value, RowBounds(base, menu, uint32_t(row)));
    // This limit is the table's, not the pair's. With a high of 13 the low row's arrows stop at 9,
    // and it is OnHorizontal that turns down a 10.
    SetS32(base, menu + shell::ui_menu::kLastB, Largest(base, uint32_t(row)));
  }
  rex::Store8(base, menu + shell::ui_menu::kWrapB, 0);
  rex::CallGuest(ctx, base, sh::kUiMenuOnMoveDefault, {menu, direction});
  ctx.r3 = 1;
}

// A value outside the row's bounds is refused; the input step then puts the value cursor back.
void RangeSettingsMenuOnHorizontal(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = uint32_t(ctx.r3), direction = uint32_t(ctx.r4);
  const int32_t row = rex::LoadS32(base, menu + shell::ui_menu::kCursorA), value = rex::LoadS32(base, menu + shell::ui_menu::kCursorB);
  if (!ValueRow(row)) {
    ctx.r3 = 0;
    return;
  }
  // The test comes before any store, so a refused value leaves the row and the arrows as they
  // were. With a high of 13, a low of 9 is taken and 10 returns 0.
  const Bounds b = RowBounds(base, menu, uint32_t(row));
  if (value < b.smallest || value > b.largest) {
    ctx.r3 = 0;
    return;
  }
  SetS32(base, Value(menu, uint32_t(row)), value);
  // The bounds computed above still hold after the store, because they depend on the partner row
  // and not on the row just changed.
  SetArrows(ctx, base, menu, value, b);
  rex::CallGuest(ctx, base, sh::kSpriteTrioSetValue, {Arrows(menu), direction});
  rex::CallGuest(ctx, base, sh::kUiMenuOnMoveDefault, {menu, direction});
  ctx.r3 = 1;
}

void RangeSettingsMenuOnConfirm(PPCContext& ctx, uint8_t* base) {
  ConfirmArrowsMenu(ctx, base, options_set::kRangeTransition, options_set::kRangeArrows, options_set::kRangeDone);
}

// The block is written back even unchanged; only a reported change saves.
void RangeSettingsMenuEnd(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = uint32_t(ctx.r3), mode = rex::Load32(base, menu + options_set::kRangeSettingsPlayerMode);
  rex::GuestStackFrame frame(ctx, base, kBlockSize);
  const uint32_t block = frame.Local();
  // The edits go into a copy, so the apply call can compare it with the live block. Bytes that no
  // row covers keep their current values through this copy.
  rex::CopyToGuest(base, block, rex::HostPtr(base, rex::CallGuestU32(ctx, base, sh::kOptionsControlBlockForPlayer, {mode})),
                   kBlockSize);
  rex::Store8(base, block + kOnOffByte, rex::LoadS32(base, Value(menu, 1)) != 0 ? 1 : 0);
  rex::StoreF32(base, block + kScaleFloat, float(rex::LoadS32(base, Value(menu, 0))) * rex::LoadF32(base, addr::kRangeScaleOut0));
  const float scale = rex::LoadF32(base, addr::kRangeScaleOut);
  for (uint32_t row = 2; row < kRows; ++row) {
    rex::StoreF32(base, block + kFirstRangeFloat + 4 * (row - 2), float(rex::LoadS32(base, Value(menu, row))) * scale);
  }
  if (rex::CallGuestU8(ctx, base, sh::kOptionsApplyControlBlock, {mode, block}) != 0) {
    // With a non-zero options context the save is only marked as pending for the screens code;
    // otherwise it is made at once for the pad of this player mode.
    if (rex::LoadS32(base, addr::kOptionsContext) != 0) {
      rex::CallGuest(ctx, base, screens::addr::kSetProfileSavePending, {1});
    } else {
      rex::CallGuest(ctx, base, sh::kOptionsSave, {1, rex::CallGuestU32(ctx, base, in::kInputPlayerPad, {mode})});
    }
  }
  rex::CallGuest(ctx, base, sh::kUiMenuClose, {menu});
  rex::CallGuest(ctx, base, sh::kUiTransitionReset, {Transition(menu)});
  rex::CallGuest(ctx, base, sh::kSpriteTrioRelease, {Arrows(menu)});
  const uint32_t id = rex::Load32(base, menu + options_set::kRangeObject);
  // An id of 0 means there is no object. Clearing the field after queueing the destruction keeps a
  // repeated End from queueing the same id twice.
  if (id != 0) {
    rex::CallGuest(ctx, base, assets::addr::kIdObjectQueueDestroy, {id});
    rex::Store32(base, menu + options_set::kRangeObject, 0);
  }
  ctx.r3 = 1;
}

}  // namespace

// Each line ties a function to its guest address. The functions share one signature and take their
// arguments and return their results through the registers in ctx.
REX_GUEST_FUNCTION(addr::kRangeSettingsMenuConstruct, RangeSettingsMenuConstruct)
REX_GUEST_FUNCTION(addr::kRangeSettingsMenuDestruct, RangeSettingsMenuDestruct)
REX_GUEST_FUNCTION(addr::kRangeSettingsMenuDelete, RangeSettingsMenuDelete)
REX_GUEST_FUNCTION(addr::kRangeSettingsMenuStart, RangeSettingsMenuStart)
REX_GUEST_FUNCTION(addr::kRangeSettingsMenuUpdate, RangeSettingsMenuUpdate)
REX_GUEST_FUNCTION(addr::kRangeSettingsMenuOnVertical, RangeSettingsMenuOnVertical)
REX_GUEST_FUNCTION(addr::kRangeSettingsMenuOnHorizontal, RangeSettingsMenuOnHorizontal)
REX_GUEST_FUNCTION(addr::kRangeSettingsMenuOnConfirm, RangeSettingsMenuOnConfirm)
REX_GUEST_FUNCTION(addr::kRangeSettingsMenuEnd, RangeSettingsMenuEnd)

}  // namespace game::hud
