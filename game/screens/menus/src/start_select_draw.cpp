// The start-selection menu's draw: the list of three rows of ten cells with the cell marker, the
// prompt describing the entry under the cursors, and the notice; and the key of one cell's sprite.

#include <cmath>

#include "game/emu_hooks/param_layout.h"
#include "game/hud/addresses.h"
#include "game/text_draw/addresses.h"
#include "game/text_draw/draw_layout.h"
#include "guest/containers.h"
#include "menu_draw.h"
#include "rex/function_table.h"

namespace game::screens::menus {
namespace {

using draw::Point;
using draw::Records;

// Draws the menu from the state that its update and input handlers leave in guest memory, without
// changing cursors or flags. StartSelectMenuDraw sets up one set of text records with extra room
// behind it, and the three panels share that space in turn. Each panel asks its own transition
// whether it is shown, takes positions and fade from the layout elements, and files text and
// sprites into the draw queue. The list also moves the marker, a separate object that has to be
// switched even when the list is not drawn. CellKeyOf picks the cell sprites and is also callable
// from the guest.
constexpr uint32_t kOutsideKey = 0x00260481, kCurrentCellKey = 0x0026047E, kLockedCellKey = 0x00260481;
constexpr uint32_t kCells = 10, kListSlot = 16, kNoticeSlot = 20, kAnchorFlags = 0x400000;
constexpr uint32_t kTitle = 1104, kBoxTop = 1107, kBoxBottom = 1108, kRowFirst = 1344, kRowSecond = 1345,
                   kHoldRow = 1113, kNotice = 1343, kPromptHead = 1347, kPromptPair = 1350, kPromptValue = 1351;

// A done cell whose entry falls outside the 30-entry table (a negative cell, or one past the row's
// ten below a larger progress byte) has no key there and gets the key of a cell outside the grid.
uint32_t CellKeyOf(PPCContext& ctx, uint8_t* base, int32_t row, int32_t cell) {
  if (row < 0 || row > 2) return kOutsideKey;
  const int32_t progress =
      int32_t(rex::Load8(base, rex::CallGuestU32(ctx, base, sh::kOptionsBytes1332) + uint32_t(row)));
  if (cell < progress) {
    // Widened to 64 bits so that a negative cell stays negative; with the unsigned kCells in 32
    // bits it would wrap and the test for entries below zero could not catch it. Row 1, cell 3 is
    // entry 13, read 52 bytes into the table; row 2, cell 10 is entry 30 and is turned away.
    const int64_t entry = int64_t(row) * kCells + cell;
    if (entry < 0 || entry >= 3 * int64_t(kCells)) return kOutsideKey;
    return rex::Load32(base, addr::kStartSelectDoneCellKeys + 4 * uint32_t(entry));
  }
  // The keys for the current and the locked cell run on by row: with progress 5 in row 1, cell 5
  // gets 0x0026047F and cell 6 gets 0x00260482. Row 0's locked key equals the key for outside the
  // grid.
  if (cell == progress) return kCurrentCellKey + uint32_t(row);
  return kLockedCellKey + uint32_t(row);
}

// Row and cell arrive in the second and third argument registers; the first is not used. Both are
// taken as signed, so a negative value reaches the range checks as such.
void StartSelectCellKey(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = CellKeyOf(ctx, base, int32_t(uint32_t(ctx.r4)), int32_t(uint32_t(ctx.r5)));
}

// The style-B title of a panel.
void Title(Records& r, uint32_t transition) {
  const Point p = r.Refresh(transition, 0, kTitle, true);
  r.Bind(6);
  r.SetSize(draw::F32(r.base(), addr::kMenuTitleFontWidth), draw::F32(r.base(), addr::kMenuTitleFontHeight));
  r.Slot(kListSlot);
  r.Colour(draw::kRed, draw::AlphaByte(r.base(), p.fade));
  r.Place(p.x, p.y);
  r.Print(draw::kMenuTextFormat, rex::CallGuestU32(r.ctx(), r.base(), text_draw::addr::kTextGet, {259}));
}

// Sets T in the panel's box (elements 1107 and 1108) in the list font, with the given slot; returns
// the box's top element.
Point InBox(Records& r, uint32_t transition, uint32_t slot) {
  const Point b0 = r.Refresh(transition, 1, kBoxTop, false);
  const Point b1 = r.Refresh(transition, 2, kBoxBottom, false);
  r.ListFont();
  r.Slot(slot);
  const uint32_t box = r.scratch();
  // Turns two corners into position and size: a top at (100, 50) and a bottom at (500, 350) become
  // 100, 50, 400, 300. The four floats go through guest scratch memory because the callee takes an
  // address.
  const float rect[4] = {b0.x, b0.y, b1.x - b0.x, b1.y - b0.y};
  for (uint32_t k = 0; k < 4; ++k) rex::StoreF32(r.base(), box + 4 * k, rect[k]);
  rex::CallGuest(r.ctx(), r.base(), gfx::kTextRecordSetPosition, {r.record(), box, draw::kLayout});
  // Only the top element's fade sets the alpha. Callers reuse the returned point to recolour later
  // text with the same fade.
  r.Colour(draw::kWhite, draw::AlphaByte(r.base(), b0.fade));
  return b0;
}

// Overwrites key, position, layout and flags on each call; the other descriptor fields keep what
// the last initialisation left, so the descriptor must be initialised before the first sprite.
void FileSprite(Records& r, uint32_t desc, uint32_t key, float x, float y) {
  rex::Store32(r.base(), desc + text_draw::sprite_desc::kKey, key);
  rex::StoreF32(r.base(), desc + text_draw::sprite_desc::kTranslation, x);
  rex::StoreF32(r.base(), desc + text_draw::sprite_desc::kTranslation + 4, y);
  rex::Store32(r.base(), desc + text_draw::sprite_desc::kLayout, draw::kLayout);
  rex::Store32(r.base(), desc + text_draw::sprite_desc::kFlags, kAnchorFlags);
  rex::CallGuest(r.ctx(), r.base(), text_draw::addr::kDrawQueueAddDesc, {desc, kListSlot, 0, uint32_t(-1)});
}

void ListPanel(Records& r, uint32_t menu, uint32_t desc) {
  uint8_t* base = r.base();
  PPCContext& ctx = r.ctx();
  const uint32_t list = menu + start_select_menu::kListTransition, marker = rex::Load32(base, menu + start_select_menu::kMarkerId);
  if (rex::CallGuestU8(ctx, base, sh::kUiTransitionIsShown, {list}) == 0) {
    // The marker is not part of the queued list, so it has to be switched off here as well;
    // returning without this call would leave it in its last state.
    rex::CallGuest(ctx, base, as::kIdObjectVcall16, {marker, 1});
    return;
  }
  Title(r, list);
  const Point p0 = r.Refresh(list, 0, kRowFirst, false);
  const Point p1 = r.Refresh(list, 1, kRowSecond, false);
  const Point p2 = r.Refresh(list, 2, kHoldRow, false);
  // Starts from the off state; the marker is switched on below only after it has been placed in
  // the cursor's row. If no drawn row matches the cursor, it stays off.
  rex::CallGuest(ctx, base, as::kIdObjectVcall16, {marker, 1});
  // Two elements fix the row spacing: with the first at y 200 and the second at 260, row 2 is
  // drawn at 320.
  const float dy = p1.y - p0.y;
  const int32_t cursor = VerticalCursor(base, menu), horizontal = HorizontalCursor(base, menu);
  const float pitch = draw::F32(base, addr::kStartSelectCellPitch), cell_x = draw::F32(base, addr::kStartSelectCellX);
  const int32_t last = rex::LoadS32(base, menu + shell::ui_menu::kLastA);
  // The bound comes from the menu's last index and is inclusive. A row past the three can still
  // get the hold step, but leaves before the tables with three rows are read.
  for (int32_t row = 0; row <= last; ++row) {
    const float y = std::fmaf(float(row), dy, p0.y);
    if (row == cursor) {
      const float hold = draw::F32(base, addr::kMenuHoldOffset);
      r.HoldStep(list, p0.x + hold, std::fmaf(float(row), dy, p2.y), dy);
    }
    if (row >= int32_t(start_select_menu::kRows)) continue;
    if (row == cursor) {
      const int32_t number = rex::LoadS32(base, menu + start_select_menu::kRowNumbers + 4 * uint32_t(row));
      // The same formula as for the cells below, so the marker sits on its cell: origin 100, pitch
      // 40, cell offset 12 and number 3 give x 232. The column comes from the row's stored number,
      // not the live cursor.
      ctx.f1 = std::fmaf(float(number), pitch, p0.x) + cell_x, ctx.f2 = y, ctx.f3 = 0.0;
      rex::CallGuest(ctx, base, as::kIdObjectVcall27, {marker});
      rex::CallGuest(ctx, base, as::kIdObjectVcall16, {marker, 0});
    }
    // Initialised once for each row, then reused for the row sprite and its ten cells, eleven
    // entries in all.
    rex::CallGuest(ctx, base, hud::addr::kSpriteDescInit, {desc});
    FileSprite(r, desc, rex::Load32(base, addr::kStartSelectRowSpriteKeys + 4 * uint32_t(row)),
               p0.x + draw::F32(base, addr::kStartSelectRowSpriteX), y);
    for (uint32_t c = 0; c < kCells; ++c) {
      FileSprite(r, desc, CellKeyOf(ctx, base, row, int32_t(c)), std::fmaf(float(c), pitch, p0.x) + cell_x, y);
    }
  }
  const uint32_t name = uint32_t(rex::CallGuest(ctx, base, emu_hooks::addr::kParamSetTitleText, {uint32_t(cursor), uint32_t(horizontal)}));
  // Has to come before the box text, as it selects font, slot, rectangle and colour; the label
  // below then changes the size and place that it left.
  const Point b0 = InBox(r, list, kListSlot);
  r.PrintFlags(draw::kFlagsBox, draw::kMenuTextFormat, name);
  const float size = draw::F32(base, addr::kStartSelectLabelFontSize);
  r.SetSize(size, size);
  r.Place(b0.x, b0.y + draw::F32(base, addr::kStartSelectLabelOffsetY));
  r.Print(draw::kMenuTextFormat, rex::CallGuestU32(ctx, base, text_draw::addr::kTextGet, {315}));
  r.Colour(draw::kAmber, draw::AlphaByte(base, b0.fade));
  r.Print(draw::kMenuTextFormat,
          uint32_t(rex::CallGuest(ctx, base, emu_hooks::addr::kParamSetNameText, {uint32_t(cursor), uint32_t(horizontal)})));
}

void PromptPanel(Records& r, uint32_t menu) {
  uint8_t* base = r.base();
  PPCContext& ctx = r.ctx();
  const uint32_t prompt = menu + start_select_menu::kPromptTransition;
  if (rex::CallGuestU8(ctx, base, sh::kUiTransitionIsShown, {prompt}) == 0) return;
  const uint32_t cursor = uint32_t(VerticalCursor(base, menu)), horizontal = uint32_t(HorizontalCursor(base, menu));
  const uint32_t summary = r.extra();
  // Filled before anything is printed, because the hold flag, the time and the choice flag are all
  // read from this record further down.
  rex::CallGuest(ctx, base, emu_hooks::addr::kParamSetSummary, {summary, cursor, horizontal});
  Title(r, prompt);
  const Point head = r.Refresh(prompt, 0, kPromptHead, false);
  r.Place(head.x, head.y);
  r.Print(draw::kMenuTextFormat, rex::CallGuestU32(ctx, base, text_draw::addr::kTextGet, {322}));
  const Point b0 = InBox(r, prompt, kListSlot);
  r.PrintFlags(draw::kFlagsBox, draw::kMenuTextFormat,
               uint32_t(rex::CallGuest(ctx, base, emu_hooks::addr::kParamSetTitleText, {cursor, horizontal})));
  if (rex::Load8(base, summary + emu_hooks::param_summary::kHoldFlag) != 0) {
    r.Colour(draw::kAmber, draw::AlphaByte(base, b0.fade));
    r.Print(addr::kStartSelectNoteFormat, rex::CallGuestU32(ctx, base, text_draw::addr::kTextGet, {328}));
  }
  // Undoes the amber of the optional note, so the lines below are white whether or not the note
  // was printed.
  r.Colour(draw::kWhite, draw::AlphaByte(base, b0.fade));
  const Point pair = r.Refresh(prompt, 0, kPromptPair, false);
  r.Place(pair.x, pair.y);
  const uint32_t t323 = rex::CallGuestU32(ctx, base, text_draw::addr::kTextGet, {323}),
                 t325 = rex::CallGuestU32(ctx, base, text_draw::addr::kTextGet, {325});
  // The format takes both strings, so if either text is missing the whole line is left out rather
  // than printed with a null argument.
  if (t323 != 0 && t325 != 0)
    rex::CallGuest(ctx, base, gfx::kTextPrintfDefault, {r.record(), addr::kStartSelectPairFormat, t323, t325});
  const Point value = r.Refresh(prompt, 0, kPromptValue, false);
  r.Place(value.x, value.y);
  // The string sits 16 bytes into the extra space and the sprite descriptor starts at 48, which
  // leaves it 32 bytes; growing the summary or the string means moving these offsets together.
  guest::GuestString digits(ctx, base, summary + 16);
  digits.Construct();
  rex::CallGuest(ctx, base, hud::addr::kDigitsToTextString, {summary + 16, rex::Load32(base, summary + emu_hooks::param_summary::kTime)});
  const uint32_t t324 = rex::CallGuestU32(ctx, base, text_draw::addr::kTextGet, {324});
  const uint32_t choice = rex::CallGuestU32(ctx, base, text_draw::addr::kTextGet,
                                            {uint32_t(rex::Load8(base, summary + emu_hooks::param_summary::kAuxFlag) != 0 ? 327 : 326)});
  // A missing text skips only the print. The release below runs either way, and must stay after
  // the print, which reads the string's data.
  if (t324 != 0 && choice != 0) {
    rex::CallGuest(ctx, base, gfx::kTextPrintfFlags, {r.record(), draw::kFlagsEnd, addr::kStartSelectValueFormat, digits.data(), t324, choice});
  }
  digits.Release();
}

void NoticePanel(Records& r, uint32_t menu) {
  uint8_t* base = r.base();
  PPCContext& ctx = r.ctx();
  const uint32_t notice = menu + start_select_menu::kNoticeTransition;
  if (rex::CallGuestU8(ctx, base, sh::kUiTransitionIsShown, {notice}) == 0) return;
  const Point p = r.Refresh(notice, 0, kNotice, true);
  const uint32_t text = rex::CallGuestU32(ctx, base, text_draw::addr::kTextGet, {329});
  r.Bind(6);
  r.Slot(kNoticeSlot);
  // The same text is filed twice: white and shifted first, then slate at the true position. With
  // an offset of 2, a title at (320, 100) has its first copy at (322, 102).
  const float shadow = draw::F32(base, addr::kStartSelectShadowOffset);
  r.Colour(draw::kWhite, draw::AlphaByte(base, p.fade));
  r.Place(p.x + shadow, p.y + shadow);
  r.PrintFlags(draw::kFlagsCentre, draw::kMenuTextFormat, text);
  r.Colour(draw::kSlate, draw::AlphaByte(base, p.fade));
  r.Place(p.x, p.y);
  r.PrintFlags(draw::kFlagsCentre, draw::kMenuTextFormat, text);
  // The box text uses the notice's slot instead of the list's, the same one as the heading above.
  InBox(r, notice, kNoticeSlot);
  r.PrintFlags(draw::kFlagsBox, draw::kMenuTextFormat, rex::CallGuestU32(ctx, base, text_draw::addr::kTextGet, {330}));
}

void StartSelectMenuDraw(PPCContext& ctx, uint8_t* base) {
  // Read before anything else, since the guest calls that follow return their results in the same
  // register.
  const uint32_t menu = uint32_t(ctx.r3);
  // The sprite descriptor, the summary record and the digits' string follow the shared records.
  Records r(ctx, base, text_draw::sprite_desc::kSize + 48);
  const uint32_t desc = r.extra() + 48;
  rex::CallGuest(ctx, base, as::kIdObjectDescInit3D, {desc});
  // Called even when the list is hidden, because it also switches the marker off; the other two
  // panels simply return when not shown.
  ListPanel(r, menu, desc);
  PromptPanel(r, menu);
  NoticePanel(r, menu);
}

}  // namespace

REX_GUEST_FUNCTION(addr::kStartSelectMenuDraw, StartSelectMenuDraw)
REX_GUEST_FUNCTION(addr::kStartSelectCellKey, StartSelectCellKey)

}  // namespace game::screens::menus
