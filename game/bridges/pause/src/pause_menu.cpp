// The pause menu: a list menu on the menu base class whose items depend on the kind of pause, that
// only the pausing player steers, with the Back, Y and X shortcuts and a position kept between
// openings, and its drawing.

#include "game/emu_hooks/addresses.h"
#include "game/graphics/addresses.h"
#include "game/graphics/text_layout.h"
#include "game/input/addresses.h"
#include "pause_internal.h"
#include "rex/function_table.h"

namespace game::bridges::pause {
namespace {

using rex::Load32;
using rex::Load8;
using rex::Store32;
using rex::Store8;

// Runs the pause list from opening to close and draws it, keeping its state in the guest menu
// object. Setup comes first, because opening takes the item layout from the stored kind and the
// cursor from the saved position. Each update then reads one frame of input for the pausing
// player, until a confirm or a shortcut marks the menu as confirmed. From then on it takes no
// input and only waits for its layers and title to go. Draw follows the same item states, so
// hidden entries take no room.
constexpr uint32_t kBackButton = 0x100, kYButton = 0x1, kXButton = 0x8;
// Used to blank both captions, and in the item table for positions without a text of their own.
constexpr int32_t kNoText = 729;
// The item texts by position; position 4 is never shown and position 8 is only the X shortcut's.
constexpr int32_t kPauseItemTextIds[pause_menu::kPositions] = {219, 220, 221, 223, kNoText, 331, 333, 225, kNoText};
// Replaces text 333 at position 6 when the kind is 2.
constexpr int32_t kQuitToResultsTextKindTwo = 332;
constexpr int32_t kTitleText = 218;
// Two elements of the one title transition: the first places the title, the second the list.
constexpr uint32_t kTitleElement = 1104, kListElement = 1107;
constexpr int32_t kHelpRestart = 31, kHelpRewind = 32;

struct KindLayout {
  uint16_t hidden;  // bit n: position n hidden
  uint32_t title_kind;
};
// Within positions 0 to 7, kind 0 hides 4, 5 and 6, kind 1 (0x01F) leaves 5, 6 and 7, and kind 2
// (0x09F) leaves 5 and 6. The starting positions chosen in the setup must stay among the visible
// ones.
constexpr KindLayout kKinds[3] = {{0x070, 23}, {0x01F, 13}, {0x09F, 12}};
constexpr KindLayout kOtherKind = {0x010, 23};

uint32_t MenuOf(PPCContext& ctx) { return uint32_t(ctx.r3); }
uint32_t Title(uint32_t menu) { return menu + pause_menu::kTitle; }
int32_t Kind(uint8_t* base, uint32_t menu) { return rex::LoadS32(base, menu + pause_menu::kKind); }
// The range test keeps a negative or large kind from indexing past the table; such a kind gets the
// layout that hides position 4 alone.
const KindLayout& LayoutOf(int32_t kind) { return kind >= 0 && kind < 3 ? kKinds[kind] : kOtherKind; }
bool ValidPosition(int32_t p) { return p >= 0 && p < int32_t(pause_menu::kPositions); }
// An invalid position counts as hidden, and that test comes first so no byte outside the item
// states is read.
bool Hidden(uint8_t* base, uint32_t menu, int32_t p) {
  return !ValidPosition(p) || Load8(base, menu + pause_menu::kItemStates + uint32_t(p)) == pause_menu::kHidden;
}

// Kind 0 and unknown kinds start at position 0 and kind 1 at 5. Kind 2 starts at 6 or 5, depending
// on the flag it asks for.
void PauseMenuSetup(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = MenuOf(ctx), player = uint32_t(ctx.r4);
  const int32_t kind = int32_t(uint32_t(ctx.r5));
  SetS32(base, menu + pause_menu::kKind, kind);
  Store32(base, menu + pause_menu::kPlayerMode, player);
  int32_t position = 0;
  if (kind == 1) position = 5;
  if (kind == 2) position = rex::CallGuestU8(ctx, base, emu_hooks::addr::kSpriteBlockFlag) != 0 ? 6 : 5;
  SetS32(base, menu + shell::ui_menu::kCursorA, position);
  // Opening copies the saved position over the cursor, so setting the cursor alone would be lost
  // and the position of an earlier pause would come back.
  SetS32(base, menu + pause_menu::kSavedPosition, position);
}

void PauseMenuOpen(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = MenuOf(ctx);
  rex::CallGuest(ctx, base, sh::kUiMenuSetLayerAAnimated, {menu, 0});
  rex::CallGuest(ctx, base, sh::kUiMenuSetLayerBAnimated, {menu, 1});
  rex::CallGuest(ctx, base, sh::kUiMenuOpen, {menu});
  // Stored after the base menu's open, as are the wrap, the item states and the cursor, so these
  // values stand over whatever that call leaves.
  SetS32(base, menu + shell::ui_menu::kLastA, pause_menu::kLastIndex);
  Store8(base, menu + shell::ui_menu::kWrapA, 1);
  const KindLayout& layout = LayoutOf(Kind(base, menu));
  for (uint32_t p = 0; p < pause_menu::kPositions; ++p) {
    // For kind 1, position 3 gives (0x01F >> 3) & 1 = 1 and is hidden; position 5 gives 0 and is
    // shown.
    Store8(base, menu + pause_menu::kItemStates + p, (layout.hidden >> p) & 1 ? pause_menu::kHidden : 0);
  }
  Store32(base, menu + shell::ui_menu::kCursorA, Load32(base, menu + pause_menu::kSavedPosition));
  rex::CallGuest(ctx, base, sh::kUiTransitionInit, {Title(menu)});
  rex::CallGuest(ctx, base, sh::kUiTransitionSetParameter, {Title(menu), 14});
  rex::CallGuest(ctx, base, sh::kUiTransitionShow, {Title(menu), layout.title_kind});
  // Lets the update take input again after an earlier close.
  Store8(base, menu + pause_menu::kConfirmed, 0);
  ctx.r3 = 1;
}

// The menu starts closing: its caption layers end and the title leaves.
void Close(PPCContext& ctx, uint8_t* base, uint32_t menu) {
  rex::CallGuest(ctx, base, sh::kUiMenuEndLayers, {menu});
  rex::CallGuest(ctx, base, sh::kUiTransitionHide, {Title(menu)});
  // This mark stops the input at once, while the menu itself lives on until its layers and title
  // have finished leaving.
  Store8(base, menu + pause_menu::kConfirmed, 1);
}
// Y and X: the position is kept for the next opening and the shortcut's position is taken.
void Shortcut(PPCContext& ctx, uint8_t* base, uint32_t menu, int32_t position) {
  // The old cursor is saved before it is overwritten. Pressing Y on position 3 confirms position
  // 5, yet the next opening starts at 3 again.
  Store32(base, menu + pause_menu::kSavedPosition, Load32(base, menu + shell::ui_menu::kCursorA));
  SetS32(base, menu + shell::ui_menu::kCursorA, position);
  // Calls the base confirm directly: PauseMenuConfirm would save the shortcut's position as the
  // one to reopen at.
  rex::CallGuest(ctx, base, sh::kUiMenuOnConfirmDefault, {menu});
  Close(ctx, base, menu);
}

// The input of one frame while the menu is open; the help caption it leaves, or -1 when a shortcut
// closed the menu.
int32_t Input(PPCContext& ctx, uint8_t* base, uint32_t menu) {
  // Runs before any button is read. In kind 0 a cursor of 5 is on a hidden item and goes back to
  // 0.
  if (Hidden(base, menu, rex::LoadS32(base, menu + shell::ui_menu::kCursorA))) SetS32(base, menu + shell::ui_menu::kCursorA, 0);
  int32_t help = 0;
  // Only kind 0 has shortcuts. They are tested in the order Back, Y, X, and the first one pressed
  // returns, so two buttons in one frame cannot take two choices.
  if (Kind(base, menu) == 0) {
    if (rex::CallGuestS32(ctx, base, in::kInputPlayerPressing, {kBackButton, 0}) >= 0) {
      // Back takes position 0 as the choice. The base confirm is not called here, so the choice is
      // marked by hand, and the saved position is left alone.
      SetS32(base, menu + shell::ui_menu::kCursorA, 0);
      Store8(base, menu + shell::ui_menu::kChoiceTaken, 1);
      Close(ctx, base, menu);
      return -1;
    }
    // With this flag set neither Y nor X works, and the help caption stays at 0.
    if (rex::CallGuestU8(ctx, base, emu_hooks::addr::kModeFlagC) == 0) {
      if (rex::CallGuestS32(ctx, base, in::kInputPlayerPressing, {kYButton, 0}) >= 0) {
        Shortcut(ctx, base, menu, 5);
        return -1;
      }
      help = kHelpRestart;
      // X counts only while a rewind is available, and only then does the help change from 31 to
      // 32.
      if (rex::CallGuestU8(ctx, base, addr::kRewindAvailable) != 0) {
        if (rex::CallGuestS32(ctx, base, in::kInputPlayerPressing, {kXButton, 0}) >= 0) {
          Shortcut(ctx, base, menu, pause_menu::kRewindPosition);
          rex::CallGuest(ctx, base, addr::kRewindBrowseBegin);
          return -1;
        }
        help = kHelpRewind;
      }
    }
  }
  rex::CallGuest(ctx, base, sh::kUiMenuHandleInput, {menu});
  return help;
}

void PauseMenuUpdate(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = MenuOf(ctx);
  rex::CallGuest(ctx, base, sh::kUiTransitionUpdate, {Title(menu)});
  // Input is narrowed to the pausing player before anything is read, and set again with 2 after
  // the input on every path.
  rex::CallGuest(ctx, base, in::kInputEnablePlayers, {Load32(base, menu + pause_menu::kPlayerMode)});
  // Both captions are blanked each frame, so a closing menu, which skips the input, shows no help.
  rex::CallGuest(ctx, base, sh::kUiMenuSetCaptionA, {menu, uint32_t(kNoText)});
  rex::CallGuest(ctx, base, sh::kUiMenuSetCaptionB, {menu, uint32_t(kNoText)});
  // Taken before the input, so a choice made in this frame cannot be reported as finished from its
  // own close; that shows in a later update.
  const bool finished = rex::CallGuestU8(ctx, base, sh::kUiMenuLayersAlive, {menu}) == 0 &&
                        rex::CallGuestU8(ctx, base, sh::kUiTransitionIsIdle, {Title(menu)}) != 0;
  if (Load8(base, menu + pause_menu::kConfirmed) == 0) {
    const int32_t help = Input(ctx, base, menu);
    if (help >= 0) rex::CallGuest(ctx, base, sh::kUiMenuSetCaptionB, {menu, uint32_t(help)});
  }
  rex::CallGuest(ctx, base, in::kInputEnablePlayers, {2});
  ctx.r3 = finished ? 1 : 0;
}

// Answers 0 for an invalid position or one with a nonzero state, without running the default move
// handling. In kind 1 a cursor on 4 is refused and one on 5 accepted.
void PauseMenuAcceptMove(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = MenuOf(ctx);
  const int32_t cursor = rex::LoadS32(base, menu + shell::ui_menu::kCursorA);
  if (!ValidPosition(cursor) || Load8(base, menu + pause_menu::kItemStates + uint32_t(cursor)) != 0) {
    ctx.r3 = 0;
    return;
  }
  rex::CallGuest(ctx, base, sh::kUiMenuOnMoveDefault, {menu, ctx.r4});
  ctx.r3 = 1;
}

void PauseMenuConfirm(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = MenuOf(ctx);
  rex::CallGuest(ctx, base, sh::kUiMenuOnConfirmDefault, {menu, ctx.r4});
  Close(ctx, base, menu);
  // The confirmed position itself is saved here, unlike with the shortcuts, so the menu reopens on
  // the item last chosen.
  Store32(base, menu + pause_menu::kSavedPosition, Load32(base, menu + shell::ui_menu::kCursorA));
}

void PauseMenuDraw(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = MenuOf(ctx);
  // One guest stack block holds the text record, the font reference and a position, since the
  // called functions take guest addresses. The refresh call fills the position, which is read back
  // as x, y and opacity at offsets 0, 4 and 8.
  rex::GuestStackFrame frame(ctx, base, graphics::text_record::kSize + graphics::font_ref::kSize + 16);
  const uint32_t record = frame.Local(), font = frame.Local(graphics::text_record::kSize), pos = frame.Local(graphics::text_record::kSize + graphics::font_ref::kSize);
  for (uint32_t k = 0; k < 3; ++k) rex::StoreF32(base, pos + 4 * k, 0.0f);
  rex::CallGuest(ctx, base, gfx::kTextDrawRecordInit, {record});
  rex::CallGuest(ctx, base, gfx::kFontRefInit, {font});
  // The list depends on the title's transition too, so nothing at all is drawn outside its shown
  // phase.
  if (rex::CallGuestU8(ctx, base, sh::kUiTransitionIsShown, {Title(menu)}) == 0) return;
  rex::CallGuest(ctx, base, sh::kUiTransitionRefresh, {Title(menu), pos, kTitleElement, 1});
  rex::CallGuest(ctx, base, gfx::kFontRefBind, {font, 6});
  ctx.f1 = F32(base, addr::kPauseTitleWidth);
  ctx.f2 = F32(base, addr::kPauseTitleHeight);
  rex::CallGuest(ctx, base, gfx::kFontRefSetSize, {font});
  const auto place = [&](uint32_t colour_rgb, float opacity, float x, float y) {
    // The colour is moved up to make room for the opacity in the low byte: 0xEE0000 with an
    // opacity byte of 0x80 gives 0xEE000080.
    Store32(base, record + graphics::text_record::kTextColour, colour_rgb << 8 | OpacityByte(base, opacity));
    Store32(base, record + graphics::text_record::kSpace, 13);
    for (uint32_t pen : {graphics::text_record::kPenX, graphics::text_record::kLineStartX}) {
      rex::StoreF32(base, record + pen, x);
      rex::StoreF32(base, record + pen + 4, y);
    }
  };
  place(0xEE0000, F32(base, pos + 8), F32(base, pos), F32(base, pos + 4));
  Store32(base, record + graphics::text_record::kLayer, 16);
  Store32(base, record + graphics::text_record::kFontRef, font);
  const int32_t kind = Kind(base, menu);
  // Only kind 0 prints a title, but the font and record set up above are still needed for the list
  // of every kind.
  if (kind == 0)
    rex::CallGuest(
        ctx, base, gfx::kTextPrintfDefault,
        {record, addr::kPausePlainFormat, rex::CallGuestU32(ctx, base, text_draw::addr::kTextGet, {kTitleText})});

  // Overwrites the position that served the title, so the title has to be placed before this call.
  rex::CallGuest(ctx, base, sh::kUiTransitionRefresh, {Title(menu), pos, kListElement, 0});
  const float x = F32(base, pos), opacity = F32(base, pos + 8);
  float y = F32(base, pos + 4);
  rex::CallGuest(ctx, base, gfx::kFontRefBind, {font, 1});
  rex::CallGuest(ctx, base, gfx::kFontRefSelectVariant, {font, 2});
  ctx.f1 = F32(base, addr::kPauseListFontSize);
  rex::CallGuest(ctx, base, gfx::kFontRefSetSizeLocalized, {font});
  // Read only after the localized sizing, so the row spacing follows the size actually set.
  const float height = F32(base, font + graphics::font_ref::kDisplayHeight);
  const float step = height + F32(base, kLineGap);
  const int32_t last = rex::LoadS32(base, menu + shell::ui_menu::kLastA), cursor = rex::LoadS32(base, menu + shell::ui_menu::kCursorA);
  // Bounded by the menu's last index and by the table size, so the text table is never read past
  // its end.
  for (int32_t p = 0; p <= last && p < int32_t(pause_menu::kPositions); ++p) {
    if (Hidden(base, menu, p)) continue;
    // Sets position 7 apart in kind 0. Positions 0 to 3 take rows 0 to 3, the hidden 4 to 6 take
    // none, and 7 lands on row 5 instead of 4.
    if (kind == 0 && p == 7) y += step;
    if (p == cursor) {
      // Passes the selected row's place and height in the float registers, so the call must come
      // before y moves to the next row.
      ctx.f1 = x, ctx.f2 = y, ctx.f3 = height;
      rex::CallGuest(ctx, base, sh::kUiTransitionHoldStep, {Title(menu)});
    }
    place(p == cursor ? 0xFFC600u : 0xFFFFFFu, opacity, x, y);
    const int32_t text = p == 6 && kind == 2 ? kQuitToResultsTextKindTwo : kPauseItemTextIds[p];
    rex::CallGuest(
        ctx, base, gfx::kTextPrintfDefault,
        {record, addr::kPausePlainFormat, rex::CallGuestU32(ctx, base, text_draw::addr::kTextGet, {uint32_t(text)})});
    y += step;
  }
}

}  // namespace

// The menu's virtual table holds these addresses, so open, update, draw, move and confirm reach
// the functions above through these entries.
REX_GUEST_FUNCTION(addr::kPauseMenuSetup, PauseMenuSetup)
REX_GUEST_FUNCTION(addr::kPauseMenuOpen, PauseMenuOpen)
REX_GUEST_FUNCTION(addr::kPauseMenuUpdate, PauseMenuUpdate)
REX_GUEST_FUNCTION(addr::kPauseMenuAcceptMove, PauseMenuAcceptMove)
REX_GUEST_FUNCTION(addr::kPauseMenuConfirm, PauseMenuConfirm)
REX_GUEST_FUNCTION(addr::kPauseMenuDraw, PauseMenuDraw)

}  // namespace game::bridges::pause
