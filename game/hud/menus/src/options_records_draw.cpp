// The records and profile menus' texts, and the records view: its three selectors above and, below,
// the stored records they pick from the records table (a timed table of five entries, or one record
// sheet of times). Everything is drawn only while the menu's own transition holds. Selector values
// outside the table's range draw no records; an entry's four name bytes are printed as at most four
// characters, and times as the argument of the one-string format.
#include <cstdint>

#include "game/assets/addresses.h"
#include "game/hud/draw_desc_layout.h"
#include "game/hud/options_set_layout.h"
#include "game/text_draw/addresses.h"
#include "guest/containers.h"
#include "options_draw.h"
#include "rex/function_table.h"

namespace game::hud {
namespace {

using namespace options;

// ---- The two three-row menus ----
struct RowMenu {
  // The title and the rows are text numbers for Draw::Print. The transition and the flags are byte
  // offsets from the menu's address.
  uint32_t title;
  uint32_t rows[3];
  uint32_t transition, flags;
  bool flags_hide;  // a flagged row is left out (else dimmed in place)
};
// With flags_hide false, a disabled row keeps its line and is drawn dimmer.
constexpr RowMenu kRecordsRows{426, {549, 550, 551}, options_set::kRecordsTransition, options_set::kRecordsDisabled, false};
// With flags_hide true, a hidden row gives up its line and the rows after it move up.
constexpr RowMenu kProfileRows{427, {562, 563, 565}, options_set::kProfileSaveLoadTransition, options_set::kProfileSaveLoadHidden, true};

// Draws the title and the rows of either menu. The record and the font are set up first, but
// nothing is printed unless the menu's transition is shown. The title's query passes true as its
// last argument and comes before the list's query, which passes false.
void DrawRows(PPCContext& ctx, uint8_t* base, uint32_t menu, const RowMenu& m) {
  const uint32_t transition = menu + m.transition;
  Draw d(ctx, base);
  d.InitRecord();
  d.InitFont();
  if (rex::CallGuestU8(ctx, base, sh::kUiTransitionIsShown, {transition}) == 0) return;
  Placement p = d.Query(transition, kTitleElement, true);
  d.TitleFont();
  d.Place(kTitleRed, Alpha(base, p.opacity), kTextLayer, p.x, p.y);
  d.Print(m.title);
  p = d.Query(transition, kListElement, false);
  // ListFont selects the list's font and also returns the distance from one row to the next.
  const float pitch = d.ListFont();
  // Rows beyond the text table have no text to draw.
  const int32_t last = rex::LoadS32(base, menu + shell::ui_menu::kLastA);
  // The last row is an inclusive index: 1 draws rows 0 and 1, 5 is cut to 2 so that m.rows is not
  // overrun, and -1 draws no row.
  const int32_t rows = last < 3 ? last : 2;
  float y = p.y;
  for (int32_t row = 0; row <= rows; ++row) {
    const bool flagged = rex::Load8(base, menu + m.flags + uint32_t(row)) != 0;
    // The skip comes before y moves on, so no gap is left: with row 1 hidden, row 2 is drawn at
    // p.y + pitch.
    if (flagged && m.flags_hide) continue;
    // The cursor is compared with the row's own index, not with its place among the visible rows.
    const bool at_cursor = row == rex::LoadS32(base, menu + shell::ui_menu::kCursorA);
    if (at_cursor) d.HoldStep(transition, p.x, y, d.Height());
    float factor = p.opacity;
    // Dimming multiplies the list's opacity, so a disabled row still fades along with the rest of
    // the transition.
    if (flagged) factor *= F32(base, addr::kOptionsDimFactor);
    d.Place(at_cursor ? kAmber : kWhite, Alpha(base, factor), kTextLayer, p.x, y);
    d.Print(m.rows[row]);
    y += pitch;
  }
}

// Nothing while the view the chooser holds is alive.
void RecordsMenuDraw(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = uint32_t(ctx.r3);
  if (rex::CallGuestU8(ctx, base, tl::kRegistryIsAlive, {menu + options_set::kRecordsOwnSize}) != 0) return;
  DrawRows(ctx, base, menu, kRecordsRows);
}
void ProfileSaveLoadMenuDraw(PPCContext& ctx, uint8_t* base) { DrawRows(ctx, base, uint32_t(ctx.r3), kProfileRows); }

// ---- The records view ----
constexpr uint32_t kSelectorNames[options_set::kRecordsViewRows] = {555, 559, 243};
// Indexed by the view's mode after Run has clamped it to 0 to 2.
constexpr uint32_t kTitles[3] = {552, 553, 554};
constexpr uint32_t kValueElement = 1169, kIconC = 1231, kIconD = 1230, kNumberColumn = 1232;
constexpr uint32_t kStringColumn = 1233, kTimeColumn = 1234;
constexpr uint32_t kColumnA = 1270, kColumnB = 1271, kHeadA = 1272, kHeadB = 1273;
constexpr uint32_t kArrowAlignment = 4;
constexpr uint32_t kNumberFlags = kFlagsCentredBoth;
constexpr uint32_t kIconKeyC = 0x4008A, kIconKeyD = 0x40089, kIconFlags = 0x400000;
// The records table: nine ranking blocks of five 16-byte entries, then twelve 40-byte run records.
constexpr uint32_t kBlockSize = 80, kEntrySize = 16, kEntries = 5, kRunRecords = 720, kRunRecordSize = 40;
// An entry is four words: the printed number at 0, the time at 4, the four name bytes at 8 and the
// icon bits at 12.
constexpr uint32_t kEntryB = 4, kEntryName = 8, kEntryC = 12, kNameBytes = 4;
// Groups times parameters give the nine ranking blocks. Groups times variants give six run
// records, and the table holds two such sets, chosen by the mode.
constexpr int32_t kGroups = 3, kVariants = 2, kParameters = 3;
// Serves both as the mark for a missing offset in kSheet and as the value then handed to Time.
constexpr uint32_t kNoTime = 0xFFFFFFFF;

// Column heads and times of the record sheet by group: three strings and three record offsets per
// column (kNoTime shows the constant -1).
struct SheetColumns {
  // Indexed by column, then by line. The line's head and its time share the same two indices.
  uint32_t strings[2][3];
  // Byte offsets inside one 40-byte run record. They start at 16 because Sheet draws the words at
  // 0 to 12 separately.
  uint32_t times[2][3];
};
// Fills the unused lines of a column, since the heading format takes three strings whatever the
// group.
constexpr uint32_t kE = addr::kRecordsHeadEmpty;
// In group 2 the columns take alternate words: 16, 24, 32 on the left and 20, 28, 36 on the right,
// which uses the record up to its end at 40.
constexpr SheetColumns kSheet[3] = {
    {{{kE, kE, kE}, {kE, kE, kE}}, {{kNoTime, kNoTime, kNoTime}, {kNoTime, kNoTime, kNoTime}}},
    {{{addr::kRecordsHeadA1, addr::kRecordsHeadA2, kE}, {addr::kRecordsHeadB1, kE, kE}},
     {{16, 24, kNoTime}, {20, kNoTime, kNoTime}}},
    {{{addr::kRecordsHeadA1, addr::kRecordsHeadA2, addr::kRecordsHeadA3},
      {addr::kRecordsHeadB1, addr::kRecordsHeadB2, addr::kRecordsHeadB3}},
     {{16, 24, 32}, {20, 28, 36}}},
};

// The view draw's own records after the shared ones: two font references, eight placements, two
// element blocks, a sprite descriptor, a string and a name buffer.
constexpr uint32_t kPlacements = 8;
// These are offsets into the extra space that Draw reserves. Each one is the end of the item
// before it, so a new item must be put into the chain and must be counted in kViewExtra.
constexpr uint32_t kFontF6 = 0, kFontF2 = kFontF6 + graphics::font_ref::kSize, kPlacesAt = kFontF2 + graphics::font_ref::kSize;
constexpr uint32_t kBlockC = kPlacesAt + 12 * kPlacements, kBlockD = kBlockC + options::element_block::kSize;
constexpr uint32_t kDescAt = kBlockD + options::element_block::kSize, kStringAt = kDescAt + sprite_desc::kSize;
// The name buffer takes 8 bytes: four for the name, one for the closing zero and three spare.
constexpr uint32_t kNameAt = kStringAt + guest::GuestString::kSize, kViewExtra = kNameAt + 8;
// Slots for queried placements. Run and Selectors both use kA, first for the title and then for
// the list; kP3 is the number column in the timed table and the first time column in the sheet.
enum Place : uint32_t { kA, kB, kP1, kP2, kP3, kP4, kP5, kP6 };

// State of a single draw of the view. It keeps three fonts: f1 for the selectors and later the
// times, f6 for the title, the entry numbers and the sheet's column heads, and f2 for names and
// the sheet's row heading. A font has to be made current with Use before it is sized or printed
// with.
class ViewDraw {
 public:
  ViewDraw(PPCContext& ctx, uint8_t* base, uint32_t view)
      : d_(ctx, base, kViewExtra), ctx_(ctx), base_(base), view_(view), transition_(view + options_set::kRecordsViewTransition) {
    // Clears all 24 floats: eight placements of three floats, 12 bytes each.
    for (uint32_t i = 0; i < 3 * kPlacements; ++i) rex::StoreF32(base, at(kPlacesAt) + 4 * i, 0.0f);
  }
  void Run();

 private:
  uint32_t at(uint32_t offset) const { return d_.extra() + offset; }
  uint32_t f1() const { return d_.font(); }
  uint32_t f6() const { return at(kFontF6); }
  uint32_t f2() const { return at(kFontF2); }
  // Fills the slot in guest memory and keeps a host copy in places_. White reads that copy, so a
  // slot must be queried before White is called for it.
  Placement Query(Place p, uint32_t element, bool rebuild = false) {
    places_[p] = d_.QueryInto(at(kPlacesAt) + 12 * p, transition_, element, rebuild);
    return places_[p];
  }
  // The value is returned as stored, without a range check. The table draws test it before they
  // turn it into an address.
  int32_t Selector(uint32_t row) const { return rex::LoadS32(base_, view_ + options_set::kRecordsViewValues + 4 * row); }
  // White at the element's alpha, layer 16.
  void White(Place p, float dy = 0.0f) {
    d_.Place(kWhite, Alpha(base_, places_[p].opacity), kTextLayer, places_[p].x, places_[p].y + dy);
  }
  // The guest call builds the digits in the string slot. The string is released after printing
  // because the next time is built in the same slot.
  void Time(uint32_t value) {
    rex::CallGuest(ctx_, base_, addr::kTimeDigitString, {at(kStringAt), value});
    guest::GuestString s(ctx_, base_, at(kStringAt));
    d_.PrintTextFlags(kFlagsEnd, s.data());
    s.Release();
  }
  void Selectors();
  void TimedTable(uint32_t table);
  void Icon(uint32_t key, uint32_t block, float dy);
  void Sheet(uint32_t table);

  // Must stay the first member: the other members are set after it, and the constructor's body
  // reaches guest memory through its extra space.
  Draw d_;
  PPCContext& ctx_;
  uint8_t* base_;
  uint32_t view_, transition_;
  Placement places_[kPlacements] = {};
};

// Draws the title, the selectors, then the timed table for mode 0 or the sheet for other modes.
// The fonts and the descriptor are initialised before the transition test, which can end the draw.
void ViewDraw::Run() {
  d_.InitRecord();
  for (uint32_t f : {f1(), f6(), f2()}) d_.InitFont(f);
  rex::CallGuest(ctx_, base_, assets::addr::kIdObjectDescInit3D, {at(kDescAt)});
  if (rex::CallGuestU8(ctx_, base_, sh::kUiTransitionIsShown, {transition_}) == 0) return;
  const int32_t mode = rex::LoadS32(base_, view_ + options_set::kRecordsViewMode);
  // Held by value, because Selectors later reuses slot kA for the list.
  const Placement title = Query(kA, kTitleElement, true);
  d_.Use(f6());
  d_.TitleFont();
  d_.Place(kTitleRed, Alpha(base_, title.opacity), kTextLayer, title.x, title.y);
  // Mode -1 gives text 552, mode 1 gives 553 and mode 7 gives 554.
  d_.Print(kTitles[mode <= 0 ? 0 : mode >= 2 ? 2 : 1]);
  Selectors();

  // The selectors needed f1 as the list font. It is bound anew here for the times, so this has to
  // follow Selectors.
  d_.Use(f1());
  d_.Bind(1);
  d_.SetSpacing(graphics::font_ref::kExtraX, F32(base_, addr::kRecordsLowerSpacing));
  d_.Use(f2());
  d_.Bind(2);
  // Both lower views draw from kP1 and kP2, so these are queried before the choice between them.
  Query(kP1, kStringColumn);
  Query(kP2, kTimeColumn);
  const uint32_t table = rex::CallGuestU32(ctx_, base_, sh::kOptionsRecordsTable);
  if (mode == 0) {
    TimedTable(table);
  } else {
    Sheet(table);
  }
}

// Draws the visible selectors with name and value, and puts the arrow sprites beside the value
// under the cursor. On each path the arrows are either placed or released, so none stay behind
// from an earlier frame.
void ViewDraw::Selectors() {
  const Placement a = Query(kA, kListElement), b = Query(kB, kValueElement);
  const uint32_t arrows = view_ + options_set::kRecordsViewArrows;
  d_.Use(f1());
  const float pitch = d_.ListFont();
  const int32_t last = rex::LoadS32(base_, view_ + shell::ui_menu::kLastA), cursor = rex::LoadS32(base_, view_ + shell::ui_menu::kCursorA);
  if (last < 0) {
    rex::CallGuest(ctx_, base_, sh::kSpriteTrioRelease, {arrows});
    return;
  }
  float y = a.y, centre = 0.0f;
  // Stays 0 when the cursor is on a hidden row or on a row that is no selector, which releases the
  // arrows below.
  uint32_t arrow_text = 0;
  for (int32_t row = 0; row <= last; ++row) {
    const bool selector = row < int32_t(options_set::kRecordsViewRows);
    // A hidden selector takes no line, and the cursor's step is not drawn for it either.
    if (selector && rex::Load8(base_, view_ + options_set::kRecordsViewHidden + uint32_t(row)) != 0) continue;
    const bool at_cursor = row == cursor;
    if (at_cursor) {
      d_.HoldStep(transition_, a.x, y, d_.Height());
      centre = y + d_.Height() * F32(base_, addr::kOptionsCentreFactor);
    }
    if (selector) {
      const uint32_t colour = at_cursor ? kAmber : kWhite;
      const uint8_t alpha = Alpha(base_, a.opacity);
      const uint32_t name = kSelectorNames[row];
      d_.Place(colour, alpha, kTextLayer, a.x, y);
      d_.Print(name);
      // A selector's value texts follow its name in the text table: name 555 with value 2 gives
      // text 558.
      const uint32_t value = d_.Text(name + uint32_t(Selector(uint32_t(row))) + 1);
      if (at_cursor) arrow_text = value;
      d_.Place(colour, alpha, kTextLayer, b.x, y);
      d_.PrintTextFlags(kFlagsEnd, value);
    }
    y += pitch;
  }
  if (arrow_text == 0) {
    rex::CallGuest(ctx_, base_, sh::kSpriteTrioRelease, {arrows});
    return;
  }
  const float width = d_.Measure(arrow_text, -1.0f).width;
  // The guest call takes its float arguments from these registers, so they are filled directly
  // before it, after the measuring is done.
  ctx_.f1 = b.x, ctx_.f2 = centre, ctx_.f3 = width, ctx_.f4 = F32(base_, addr::kOptionsArrowScale);
  rex::CallGuest(ctx_, base_, sh::kSpriteTrioPlace, {arrows, kArrowAlignment, kTextLayer});
}

// Queues one sprite at the position in the element block, moved down by dy. The shared descriptor
// is initialised again for each icon, so no field carries over from the icon before.
void ViewDraw::Icon(uint32_t key, uint32_t block, float dy) {
  const uint32_t desc = at(kDescAt);
  rex::CallGuest(ctx_, base_, addr::kSpriteDescInit, {desc});
  rex::Store32(base_, desc + sprite_desc::kKey, key);
  rex::Store32(base_, desc + sprite_desc::kFlags, kIconFlags);
  rex::StoreF32(base_, desc + sprite_desc::kX, F32(base_, block + options::element_block::kX));
  rex::StoreF32(base_, desc + sprite_desc::kY, F32(base_, block + options::element_block::kY) + dy);
  for (uint32_t i = 0; i < 3; ++i) {
    // Steps of 20 bytes pick floats 0, 5 and 10, the diagonal of a matrix with four floats to a
    // row, as the three scales.
    rex::StoreF32(base_, desc + sprite_desc::kScale + 4 * i, F32(base_, block + options::element_block::kMatrix + 4 * 5 * i));
  }
  rex::Store32(base_, desc + sprite_desc::kSpace, kPlaced);
  rex::CallGuest(ctx_, base_, text_draw::addr::kDrawQueueAddDesc, {desc, kTextLayer, 0, uint32_t(-1)});
}

// Draws the five entries of the block chosen by the first and third selectors; the second has no
// effect here.
void ViewDraw::TimedTable(uint32_t table) {
  const uint32_t c = at(kBlockC), dblock = at(kBlockD);
  ClearBlock(base_, c);
  ClearBlock(base_, dblock);
  Query(kP3, kNumberColumn);
  rex::CallGuestU8(ctx_, base_, sh::kUiTransitionRefreshCopy, {transition_, c, kIconC, 0}) != 0;
  rex::CallGuestU8(ctx_, base_, sh::kUiTransitionRefreshCopy, {transition_, uint32_t(dblock), kIconD, 0}) !=
      0;
  d_.Use(f2());
  d_.SetSize(F32(base_, addr::kOptionsLabelFontSize), F32(base_, addr::kRecordsNameFontHeight));
  const int32_t g = Selector(0), k = Selector(2);
  if (table == 0 || g < 0 || g >= kGroups || k < 0 || k >= kParameters) return;
  // Group 1 with parameter 2 is block 5, at byte 400. The highest, block 8, starts at 640 and ends
  // at 720, where the run records begin.
  const uint32_t block = table + kBlockSize * uint32_t(kParameters * g + k);
  const float step = F32(base_, addr::kRecordsLineStep);
  for (uint32_t i = 0; i < kEntries; ++i) {
    const uint32_t entry = block + kEntrySize * i;
    const float dy = float(i) * step;
    d_.Use(f6());
    White(kP3, dy);
    rex::CallGuest(ctx_, base_, gfx::kTextPrintfFlags, {d_.record(), kNumberFlags, addr::kRecordsNumberFormat,
                                                        rex::Load32(base_, entry)});
    // The name bytes carry no terminator.
    const uint32_t name = at(kNameAt);
    for (uint32_t b = 0; b < kNameBytes; ++b) rex::Store8(base_, name + b, rex::Load8(base_, entry + kEntryName + b));
    rex::Store8(base_, name + kNameBytes, 0);
    d_.Use(f2());
    White(kP1, dy);
    d_.PrintText(name);
    d_.Use(f1());
    White(kP2, dy);
    Time(rex::Load32(base_, entry + kEntryB));
    const uint32_t icons = rex::Load32(base_, entry + kEntryC);
    // The two bits are independent: a value of 3 draws both icons, each at its own element's
    // position.
    if (icons & 1) Icon(kIconKeyC, c, dy);
    if (icons & 2) Icon(kIconKeyD, dblock, dy);
  }
}

// Draws the row heading and the column heads first, then the times of one run record. The heads
// appear even when there is no table or a selector is out of range.
void ViewDraw::Sheet(uint32_t table) {
  Query(kP3, kColumnA);
  Query(kP4, kColumnB);
  Query(kP5, kHeadA);
  Query(kP6, kHeadB);
  const float step = F32(base_, addr::kRecordsLineStep), column_step = F32(base_, addr::kRecordsColumnStep);
  d_.Use(f2());
  d_.SetSize(F32(base_, addr::kOptionsLabelFontSize), F32(base_, addr::kRecordsNameFontHeight));
  // Extra line spacing is the wanted step less the font's height, so the heading's lines match the
  // times placed one step apart. With a step of 30 and a height of 24 it is 6.
  d_.SetSpacing(graphics::font_ref::kExtraY, step - d_.Height());
  White(kP1);
  rex::CallGuest(ctx_, base_, gfx::kTextPrintfDefault,
                 {d_.record(), addr::kRecordsThreeTextFormat, addr::kRecordsHeading, addr::kRecordsHeading + 16,
                  addr::kRecordsHeading + 32});
  const int32_t mode = rex::LoadS32(base_, view_ + options_set::kRecordsViewMode);
  const int32_t g = Selector(0), c = Selector(1), k = Selector(2);
  d_.Use(f6());
  d_.SetSize(F32(base_, addr::kRecordsSheetFontWidth), F32(base_, addr::kRecordsSheetFontHeight));
  d_.SetSpacing(graphics::font_ref::kExtraY, column_step - d_.Height());
  d_.SelectVariant(0);
  d_.SetSpacing(graphics::font_ref::kExtraX, F32(base_, addr::kRecordsSheetSpacing));
  // A group outside the range takes the heads of group 2; the check further down then keeps its
  // times from being read.
  const SheetColumns& columns = kSheet[g >= 0 && g < kGroups ? g : 2];
  for (uint32_t col = 0; col < 2; ++col) {
    White(col == 0 ? kP5 : kP6);
    const uint32_t* s = columns.strings[col];
    rex::CallGuest(ctx_, base_, gfx::kTextPrintfFlags,
                   {d_.record(), kFlagsCentredBoth, addr::kRecordsThreeTextFormat, s[0], s[1], s[2]});
  }
  if (table == 0 || g < 0 || g >= kGroups || c < 0 || c >= kVariants || k < 0 || k >= kParameters) return;
  // Mode 1 uses records 0 to 5 and other modes 6 to 11. Group 2, variant 1 is record 5 at byte 920
  // in mode 1, and record 11 at byte 1160 otherwise.
  const uint32_t record =
      table + kRunRecords + kRunRecordSize * uint32_t(c + kVariants * g + (mode != 1 ? kGroups * kVariants : 0));
  d_.Use(f1());
  White(kP2);
  Time(rex::Load32(base_, record));
  White(kP2, step);
  // The third selector picks one of the three words at 4, 8 and 12.
  Time(rex::Load32(base_, record + 4 + 4 * uint32_t(k)));
  for (uint32_t col = 0; col < 2; ++col) {
    for (uint32_t line = 0; line < 3; ++line) {
      const uint32_t offset = columns.times[col][line];
      White(col == 0 ? kP3 : kP4, float(line) * column_step);
      // The missing mark is tested before the load, as it is no offset. The line is still printed,
      // with -1 as its time.
      Time(offset == kNoTime ? kNoTime : rex::Load32(base_, record + offset));
    }
  }
}

void RecordsViewMenuDraw(PPCContext& ctx, uint8_t* base) { ViewDraw(ctx, base, uint32_t(ctx.r3)).Run(); }

}  // namespace

REX_GUEST_FUNCTION(addr::kRecordsMenuDraw, RecordsMenuDraw)
REX_GUEST_FUNCTION(addr::kProfileSaveLoadMenuDraw, ProfileSaveLoadMenuDraw)
REX_GUEST_FUNCTION(addr::kRecordsViewMenuDraw, RecordsViewMenuDraw)

}  // namespace game::hud
