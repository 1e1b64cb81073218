// The online ranking menu's draw: title, board and view names with their arrows, the total and the
// ten rows of the page (rank, name, score, markers and icons) or a status text, and the loading
// notice; the task's draw shows its own loading notice. Rows come from the online-service task's
// result buffer, read within its bounds; each name is copied into a terminated buffer and printed as
// the argument of the plain format, so a '%' in it prints as it stands.
#include <algorithm>
#include <cstring>

#include "game/assets/addresses.h"
#include "game/graphics/addresses.h"
#include "game/graphics/text_layout.h"
#include "game/hud/addresses.h"
#include "game/hud/draw_desc_layout.h"
#include "game/text_draw/addresses.h"
#include "game/top_level/addresses.h"
#include "online_ranking_internal.h"
#include "rex/function_table.h"

namespace game::hud {
namespace {

using namespace options;
using ranking::Results;

// Draws the online ranking menu and the task's loading notice by filling text records and sprite
// descriptors in guest memory and handing them to guest routines. The menu's draw checks its
// title, panel and notice transitions in turn; Panel leads to ListPart, and that to Rows when
// there are results. They share one RankingDraw, whose single text record and four fonts keep
// their settings between steps, so a size or spacing set early still holds later. Positions and
// opacities are looked up by element number in the transitions' layouts. Colour, position, layer
// and font must be set before each print.
constexpr uint32_t kFormat = top_level::addr::kOneTextFormat;
constexpr uint32_t kTitleLayer = 15, kTextLayer = 16, kSpace = 13, kArrowsLayer = 14, kSpriteSlot = 16;
constexpr uint32_t kFlagsCentred = 8, kFlagsBoth = 0x28, kFlagsRight = 2, kFlagsBox = 2048;
// Colours are plain 24-bit RGB. The alpha joins them as the low byte when the record is filled, so
// amber with alpha 0xFF becomes 0xFFC600FF.
constexpr uint32_t kCream = 0xFFFFB9, kWhite = 0xFFFFFF, kAmber = 0xFFC600;
// Indexed by board, and the ids do not simply count up: board 0 gives 405, board 5 gives 410 and
// board 6 gives 404.
constexpr uint32_t kBoardTexts[online_ranking::kBoards] = {405, 406, 407, 408, 409, 410, 404};
constexpr uint32_t kViewTexts[online_ranking::kViews] = {411, 412, 413};
constexpr uint32_t kTitleText = 212, kTotalText = 414, kOnlineReadyText = 693, kSignedInText = 694;
constexpr uint32_t kOtherUserText = 707, kInactiveText = 705, kMenuNoticeText = 692, kTaskNoticeText = 712;
constexpr uint32_t kTitleElement = 1165, kBoardElement = 1280, kLineA = 1285, kLineB = 1287, kSpan = 1286;
constexpr uint32_t kListElement = 1113, kRankElement = 1641, kNameElement = 1282, kTotalLabel = 1374;
constexpr uint32_t kTotalValue = 1289, kMarkerElement = 1283, kScoreElement = 1284, kDataIcon = 1277;
constexpr uint32_t kFlagOneIcon = 1279, kFlagTwoIcon = 1278, kArrowUp = 1264, kArrowDown = 1263;
constexpr uint32_t kNoticeTop = 1427, kNoticeBottom = 1428;
constexpr uint32_t kFlagOneKey = 0x4008A, kFlagTwoKey = 0x40089, kDataKey = 0x260454, kDataKeySecond = 0x260529;
constexpr uint32_t kSpriteFlags = 0x400000;
// Longest length, in bytes, that a notice text is given when it is measured.
constexpr uint32_t kTextBound = 1024;

float F32(uint8_t* base, uint32_t at) { return rex::LoadF32(base, at); }

struct Point {
  float x, y, opacity;
};

// One draw's records on the guest stack: the text record, four font references, a placement, a
// box, the measure's output, a name buffer, a string and a sprite descriptor.
class RankingDraw {
 public:
  // Four bytes more than the name field, so that a name filling all 16 bytes still has a
  // terminator after it.
  static constexpr uint32_t kNameBuffer = services::leaderboard_entry::kNameSize + 4;
  // The frame's size is the sum of all the records laid out in it: 12 bytes are the placement's
  // three floats, 16 the box's four and 8 the measure's two. A record added to the address chain
  // must be added to this sum too, or the last one would run past the frame.
  RankingDraw(PPCContext& ctx, uint8_t* base)
      : ctx_(ctx), base_(base),
        frame_(ctx, base, graphics::text_record::kSize + 4 * graphics::font_ref::kSize + 12 + 16 + 8 + kNameBuffer + guest::GuestString::kSize + sprite_desc::kSize),
        record_(frame_.Local()), title_(record_ + graphics::text_record::kSize), panel_(title_ + graphics::font_ref::kSize), name_(panel_ + graphics::font_ref::kSize),
        rank_(name_ + graphics::font_ref::kSize), place_(rank_ + graphics::font_ref::kSize), box_(place_ + 12), measure_(box_ + 16),
        name_text_(measure_ + 8), string_(name_text_ + kNameBuffer), desc_(string_ + guest::GuestString::kSize) {
    // Guest stack memory holds leftovers, so the record, the fonts and the descriptor are
    // initialised before any method can use them.
    rex::CallGuest(ctx, base, gfx::kTextDrawRecordInit, {record_});
    for (uint32_t f : {title_, panel_, name_, rank_}) rex::CallGuest(ctx, base, gfx::kFontRefInit, {f});
    rex::CallGuest(ctx, base, assets::addr::kIdObjectDescInit3D, {desc_});
    // This one factor serves several ends: the scale of the flag icons, the opacity of an arrow at
    // the end of its range, and the share of a height or width used for centring.
    k_ = F32(base, shell::addr::kCursorFactor);
    one_ = F32(base, assets::addr::kFloatOne);
  }
  PPCContext& ctx() { return ctx_; }
  uint8_t* base() { return base_; }
  uint32_t record() const { return record_; }
  uint32_t title() const { return title_; }
  uint32_t panel() const { return panel_; }
  uint32_t name() const { return name_; }
  uint32_t rank() const { return rank_; }
  float k() const { return k_; }
  float one() const { return one_; }

  // An element of the transition's layout; a missing one is the origin with opacity 0.
  Point Query(uint32_t transition, uint32_t element, bool rebuild = false) {
    // The zeros are what a missing element yields, because the same three floats are read back
    // whatever the refresh did. In each draw the first query of a transition passes rebuild as
    // true, and the later ones reuse that layout.
    for (uint32_t i = 0; i < 3; ++i) rex::StoreF32(base_, place_ + 4 * i, 0.0f);
    rex::CallGuest(ctx_, base_, sh::kUiTransitionRefresh, {transition, place_, element, rebuild ? 1u : 0u});
    return {F32(base_, place_), F32(base_, place_ + 4), F32(base_, place_ + 8)};
  }
  // Prepares the shared record for one print. The line start gets the same point as the pen, so
  // nothing remains of the previous text's position. The font is stored as the address of its
  // reference, which must therefore stay in the frame until the print is done.
  void Set(uint32_t rgb, float opacity, uint32_t layer, uint32_t font, float x, float y) {
    rex::Store32(base_, record_ + graphics::text_record::kTextColour, rgb << 8 | Alpha(base_, opacity));
    rex::StoreF32(base_, record_ + graphics::text_record::kPenX, x);
    rex::StoreF32(base_, record_ + graphics::text_record::kPenY, y);
    rex::StoreF32(base_, record_ + graphics::text_record::kLineStartX, x);
    rex::StoreF32(base_, record_ + graphics::text_record::kLineStartY, y);
    rex::Store32(base_, record_ + graphics::text_record::kLayer, layer);
    rex::Store32(base_, record_ + graphics::text_record::kSpace, kSpace);
    rex::Store32(base_, record_ + graphics::text_record::kFontRef, font);
  }
  // A text through the plain format; a missing text prints nothing.
  void Print(uint32_t text, uint32_t flags) {
    if (text != 0) rex::CallGuest(ctx_, base_, gfx::kTextPrintfFlags, {record_, flags, kFormat, text});
  }
  void PrintDefault(uint32_t text) {
    if (text != 0) rex::CallGuest(ctx_, base_, gfx::kTextPrintfDefault, {record_, kFormat, text});
  }
  // The result may be 0 for a missing text. Callers need no check of their own, because both print
  // methods skip 0 and Notice tests for it before measuring.
  uint32_t Text(uint32_t id) { return rex::CallGuestU32(ctx_, base_, text_draw::addr::kTextGet, {id}); }
  // A digit string of `value` built by `builder`, printed and released.
  void PrintDigits(uint32_t builder, uint32_t value, uint32_t flags) {
    // The builder constructs its string in string_, which every digit print reuses. It has to be
    // released after the print and before the next builder call writes over it.
    rex::CallGuest(ctx_, base_, builder, {string_, value});
    guest::GuestString s(ctx_, base_, string_);
    rex::CallGuest(ctx_, base_, gfx::kTextPrintfFlags, {record_, flags, kFormat, s.data()});
    s.Release();
  }
  // A row's name, at most its 16 bytes, terminated.
  uint32_t Name(uint32_t row) {
    char bytes[services::leaderboard_entry::kNameSize];
    // Copies the whole field without looking for an end, since a full name has none.
    rex::CopyFromGuest(base_, row + services::leaderboard_entry::kName, bytes, sizeof bytes);
    rex::CopyToGuest(base_, name_text_, bytes, sizeof bytes);
    // Zeroes the four bytes after the field, so a 16-character name ends at byte 16. The buffer is
    // shared by all rows: a name must be printed before the next one is fetched.
    rex::FillGuest(base_, name_text_ + services::leaderboard_entry::kNameSize, 0, kNameBuffer - services::leaderboard_entry::kNameSize);
    return name_text_;
  }
  void Sprite(uint32_t key, float x, float y, bool scaled) {
    // Starting from the defaults each time keeps one sprite's scale from carrying over to the
    // next. An unscaled sprite relies on the scale of one set here.
    rex::CallGuest(ctx_, base_, addr::kSpriteDescInit, {desc_});
    rex::Store32(base_, desc_ + sprite_desc::kKey, key);
    rex::Store32(base_, desc_ + sprite_desc::kFlags, kSpriteFlags);
    rex::StoreF32(base_, desc_ + sprite_desc::kX, x);
    rex::StoreF32(base_, desc_ + sprite_desc::kY, y);
    rex::Store32(base_, desc_ + sprite_desc::kSpace, kSpace);
    if (scaled) {
      for (uint32_t i = 0; i < 3; ++i) rex::StoreF32(base_, desc_ + sprite_desc::kScale + 4 * i, k_);
    }
    rex::CallGuest(ctx_, base_, text_draw::addr::kDrawQueueAddDesc, {desc_, kSpriteSlot, 0, uint32_t(-1)});
  }
  // The loading notice: the text measured to the box's width and centred in its height.
  void Notice(uint32_t transition, uint32_t id, bool spacing) {
    const uint32_t text = Text(id);
    // The two elements are the top and bottom corners of the notice's box. The top one is queried
    // first with rebuild, so the bottom one is read from the fresh layout.
    const Point a = Query(transition, kNoticeTop, true), b = Query(transition, kNoticeBottom);
    // The font must be ready before the text is measured, because its size and spacing decide the
    // height.
    ListFont(spacing);
    rex::Store32(base_, record_ + graphics::text_record::kLayer, kTextLayer);
    rex::Store32(base_, record_ + graphics::text_record::kFontRef, panel_);
    const float height = b.y - a.y;
    const float box[4] = {a.x, a.y, b.x - a.x, height};
    // Stays 0 when the text is missing. The print at the end then does nothing.
    float text_height = 0.0f;
    if (text != 0) {
      const uint32_t length = uint32_t(strnlen(reinterpret_cast<const char*>(rex::HostPtr(base_, text)), kTextBound));
      // Float arguments are not part of CallGuest's list; they go into the f registers just before
      // the call. Here f1 is the width to measure against.
      ctx_.f1 = box[2];
      rex::CallGuest(ctx_, base_, gfx::kTextMeasure, {measure_, record_, text, length});
      text_height = F32(base_, measure_ + 4);
    }
    // This is the box's top plus the spare height times the factor. Were the factor 0.5, a box 100
    // high with a text 40 high would start the text 30 below the top.
    const float y = a.y + height * k_ - text_height * k_;
    rex::StoreF32(base_, box_, box[0]);
    rex::StoreF32(base_, box_ + 4, y);
    rex::StoreF32(base_, box_ + 8, box[2]);
    rex::StoreF32(base_, box_ + 12, box[3]);
    rex::CallGuest(ctx_, base_, gfx::kTextRecordSetPosition, {record_, box_, kSpace});
    // The colour is written directly instead of through Set, which would replace the position just
    // taken from the box.
    rex::Store32(base_, record_ + graphics::text_record::kTextColour, kWhite << 8 | Alpha(base_, a.opacity));
    Print(text, kFlagsBox);
  }
  // Binds and sizes the panel font. Without spacing, the extra distances keep what the font
  // reference already holds, which in the task's draw are its initial values.
  void ListFont(bool spacing) {
    rex::CallGuest(ctx_, base_, gfx::kFontRefBind, {panel_, 1});
    rex::CallGuest(ctx_, base_, gfx::kFontRefSelectVariant, {panel_, 2});
    ctx_.f1 = F32(base_, addr::kOptionsListFontSize);
    rex::CallGuest(ctx_, base_, gfx::kFontRefSetSizeLocalized, {panel_});
    if (spacing) {
      rex::StoreF32(base_, panel_ + graphics::font_ref::kExtraX, F32(base_, addr::kOptionsListCharSpacing));
      rex::StoreF32(base_, panel_ + graphics::font_ref::kExtraY, F32(base_, addr::kOptionsListLineGap));
    }
  }
  void Size(uint32_t font, float width, float height) {
    ctx_.f1 = width, ctx_.f2 = height;
    rex::CallGuest(ctx_, base_, gfx::kFontRefSetSize, {font});
  }
  void HoldStep(uint32_t transition, float x, float y, float height) {
    ctx_.f1 = x, ctx_.f2 = y, ctx_.f3 = height;
    rex::CallGuest(ctx_, base_, sh::kUiTransitionHoldStep, {transition});
  }

 private:
  PPCContext& ctx_;
  uint8_t* base_;
  // Members are initialised in the order of declaration, and each address is computed from an
  // earlier one. The frame must stay ahead of the addresses, and they must keep the order of the
  // constructor's list.
  rex::GuestStackFrame frame_;
  uint32_t record_, title_, panel_, name_, rank_, place_, box_, measure_, name_text_, string_, desc_;
  float k_ = 0.0f, one_ = 1.0f;
};

// Draws the page's rows. The points passed in and queried here belong to the first row; each
// further row adds a multiple of the row step to y. The three fonts are set up once before the
// loop, as no row changes them.
void Rows(RankingDraw& d, uint32_t menu, const Results& r, Point list, Point rank, Point name, float hx) {
  uint8_t* base = d.base();
  const uint32_t panel = menu + online_ranking::kPanel;
  const Point marker = d.Query(panel, kMarkerElement), score = d.Query(panel, kScoreElement);
  const Point data = d.Query(panel, kDataIcon), flag_one = d.Query(panel, kFlagOneIcon);
  const Point flag_two = d.Query(panel, kFlagTwoIcon);
  rex::CallGuest(d.ctx(), base, gfx::kFontRefBind, {d.name(), 1});
  d.Size(d.name(), F32(base, addr::kRankingNameFontWidth), F32(base, addr::kRankingListFontSize));
  rex::StoreF32(base, d.name() + graphics::font_ref::kExtraX, F32(base, addr::kOptionsListCharSpacing));
  rex::CallGuest(d.ctx(), base, gfx::kFontRefBind, {d.rank(), 6});
  d.Size(d.rank(), F32(base, addr::kRankingRankFontWidth), F32(base, addr::kRankingRankFontHeight));
  rex::CallGuest(d.ctx(), base, gfx::kFontRefBind, {d.panel(), 1});
  d.Size(d.panel(), F32(base, addr::kRankingListFontSize), F32(base, addr::kRankingListFontSize));
  rex::StoreF32(base, d.panel() + graphics::font_ref::kExtraX, F32(base, addr::kRankingRowSpacingX));
  const int32_t first = ranking::FirstShown(base, menu, r);
  if (first < 0 || first >= r.held) return;  // a stale first position: no row of the page
  // The cursor is a row of the page, not an index into the results, so it is compared with row and
  // not with i.
  const int32_t cursor = rex::LoadS32(base, menu + shell::ui_menu::kCursorA), board = rex::LoadS32(base, menu + online_ranking::kBoard);
  // Boards below kTimeBoards show their rating as a time and have a marker and flag icons; the
  // others show a plain number. The attachment icon appears only in entry mode 0.
  const bool times = board >= 0 && board < online_ranking::kTimeBoards, full = ranking::EntryMode(base) == 0;
  const float step = F32(base, addr::kRankingRowStep);
  for (int32_t row = 0; row < online_ranking::kPageRows; ++row) {
    const float o = float(row) * step;
    const uint32_t colour = row == cursor ? kAmber : kWhite;
    // Done before the test for a held entry, so the highlight also follows the cursor onto an
    // empty row. With first 20 and 25 entries held, row 7 would need entry 27 and has no text, yet
    // the highlight is still placed there.
    if (row == cursor) d.HoldStep(panel, hx, list.y + o, F32(base, addr::kRankingRankFontWidth));
    const int32_t i = first + row;
    // Goes on instead of leaving the loop, because the cursor may be on a later empty row.
    if (i >= r.held) continue;
    const uint32_t at = r.Row(i);
    // The name element's opacity is used for all texts of the row, so they fade together.
    d.Set(colour, name.opacity, kTextLayer, d.name(), name.x, name.y + o);
    d.PrintDefault(d.Name(at));
    d.Set(colour, name.opacity, kTextLayer, d.rank(), rank.x, rank.y + o);
    rex::CallGuest(d.ctx(), base, gfx::kTextPrintfFlags,
                   {d.record(), kFlagsBoth, addr::kRankFormat, rex::Load32(base, at + services::leaderboard_entry::kRank)});
    // Used as bits, and only on time boards: 1 picks the marker, 2 shows the first flag icon and 4
    // the second. A value of 5 gives the set marker and the second icon.
    const uint32_t flags = rex::Load32(base, at + services::leaderboard_entry::kColumn1);
    if (times) {
      d.Set(colour, name.opacity, kTextLayer, d.panel(), marker.x, marker.y + o);
      d.Print(flags & 1 ? addr::kRankingMarkerSet : addr::kRankingMarkerClear, kFlagsCentred);
    }
    d.Set(colour, name.opacity, kTextLayer, d.panel(), score.x, score.y + o);
    // The rating is stored in 64 bits but printed from its low 32.
    const uint32_t rating = uint32_t(rex::Load64(base, at + services::leaderboard_entry::kRating));
    d.PrintDigits(times ? addr::kTimeDigitString : addr::kNumberDigitString, rating, kFlagsRight);
    if (times && (flags & 2)) d.Sprite(kFlagOneKey, flag_one.x, flag_one.y + o, true);
    if (times && (flags & 4)) d.Sprite(kFlagTwoKey, flag_two.x, flag_two.y + o, true);
    // A non-zero attachment size is what brings up the icon; the spare word only chooses between
    // its two pictures.
    if (full && rex::Load32(base, at + services::leaderboard_entry::kAttachmentSize) != 0) {
      d.Sprite(rex::Load32(base, at + services::leaderboard_entry::kSpare) == 0 ? kDataKey : kDataKeySecond, data.x, data.y + o, false);
    }
  }
}

// Shows either the total and the rows or a single status line, never both. The early return after
// Rows keeps the status from being drawn over the list.
void ListPart(RankingDraw& d, uint32_t menu) {
  uint8_t* base = d.base();
  PPCContext& ctx = d.ctx();
  const uint32_t panel = menu + online_ranking::kPanel;
  const Point list = d.Query(panel, kListElement), rank = d.Query(panel, kRankElement);
  const Point name = d.Query(panel, kNameElement);
  const float size = F32(base, addr::kRankingListFontSize);
  // Replaces the size that ListFont gave the panel font for the board and view names, so those
  // have to be printed before this runs.
  d.Size(d.panel(), size, size);
  rex::StoreF32(base, d.panel() + graphics::font_ref::kExtraY, F32(base, addr::kRankingListSpacingY));
  const Results r = ranking::ReadResults(ctx, base);
  const float hx = rank.x - F32(base, addr::kRankingHighlightInset);
  const bool active = rex::Load8(base, menu + online_ranking::kListActive) != 0;
  // All three are needed: an active list, results marked valid and a readable buffer. If one
  // fails, the status text is shown in place of the list.
  if (active && rex::Load8(base, menu + online_ranking::kResultsValid) != 0 && r) {
    const Point label = d.Query(panel, kTotalLabel);
    d.Set(kWhite, label.opacity, kTextLayer, d.panel(), label.x, label.y);
    d.PrintDefault(d.Text(kTotalText));
    const Point value = d.Query(panel, kTotalValue);
    d.Set(kWhite, value.opacity, kTextLayer, d.panel(), value.x, value.y);
    d.PrintDigits(addr::kNumberDigitString, r.total, kFlagsRight);
    Rows(d, menu, r, list, rank, name, hx);
    return;
  }
  uint32_t status = kInactiveText;
  if (active) {
    // Only the low byte of the returned register carries the answer, so the rest is masked off.
    if ((rex::CallGuestU32(ctx, base, sv::kActiveUserOnlineReady) & 0xFF) != 0) {
      status = kOnlineReadyText;
    } else {
      const int32_t user = rex::CallGuestS32(ctx, base, sv::kActiveUserIndex);
      // A negative index means there is no user to ask about. The test comes first, so the sign-in
      // query is not called with it and the other-user text is chosen.
      status = user >= 0 && rex::CallGuestU8(ctx, base, sv::kUserSigninFlagsIsOne, {uint32_t(user)}) != 0 ? kSignedInText : kOtherUserText;
    }
  }
  d.HoldStep(panel, hx, list.y + F32(base, addr::kRankingStatusOffset), 0.0f);
  d.Set(kWhite, name.opacity, kTextLayer, d.panel(), hx, name.y);
  d.PrintDefault(d.Text(status));
}

// Draws the board name, the view name one line lower, their arrows, the list and the list's
// arrows. The spacing is not fixed: the line distance g and the width w are differences between
// elements of the layout.
void Panel(RankingDraw& d, uint32_t menu) {
  uint8_t* base = d.base();
  PPCContext& ctx = d.ctx();
  const uint32_t panel = menu + online_ranking::kPanel;
  const Point p = d.Query(panel, kBoardElement, true);
  const float g = d.Query(panel, kLineB).y - d.Query(panel, kLineA).y;
  const Point span = d.Query(panel, kSpan), line_a = d.Query(panel, kLineA);
  const float w = span.x - line_a.x;
  d.ListFont(true);
  const int32_t board = rex::LoadS32(base, menu + online_ranking::kBoard), view = rex::LoadS32(base, menu + shell::ui_menu::kCursorB);
  const int32_t last = rex::LoadS32(base, menu + online_ranking::kLastBoard);
  d.Set(kWhite, p.opacity, kTextLayer, d.panel(), p.x, p.y);
  // An index outside the table prints no name, and the rest of the panel is still drawn. The view
  // below is treated the same way.
  if (board >= 0 && board < online_ranking::kBoards) d.Print(d.Text(kBoardTexts[board]), kFlagsBoth);
  d.Set(kWhite, p.opacity, kTextLayer, d.panel(), p.x, p.y + g);
  if (view >= 0 && view < online_ranking::kViews) d.Print(d.Text(kViewTexts[view]), kFlagsBoth);
  // Fills the float registers anew on each call, since guest calls between two placements may
  // change them.
  auto place = [&](uint32_t trio, float y) {
    ctx.f1 = p.x, ctx.f2 = y, ctx.f3 = w, ctx.f4 = d.one();
    rex::CallGuest(ctx, base, sh::kSpriteTrioPlace, {trio, 2, kArrowsLayer});
  };
  // Entry mode 2 leaves out the board's glyphs and arrows, while the view's arrows are placed in
  // every mode.
  if (ranking::EntryMode(base) != 2) {
    const float reach = w * d.k() + F32(base, addr::kRankingGlyphGap);
    // On board 0 the left glyph's opacity is multiplied by the factor instead of one, and on the
    // last board the right glyph's is. Both glyphs stay the same distance from the name's centre.
    d.Set(kWhite, p.opacity * (board > 0 ? d.one() : d.k()), kTextLayer, d.panel(), p.x - reach, p.y);
    d.Print(addr::kRankingGlyphLeft, kFlagsBoth);
    d.Set(kWhite, p.opacity * (board < last ? d.one() : d.k()), kTextLayer, d.panel(), p.x + reach, p.y);
    d.Print(addr::kRankingGlyphRight, kFlagsBoth);
    place(menu + online_ranking::kBoardArrows, p.y);
  }
  place(menu + online_ranking::kViewArrows, p.y + g);
  // While a request is running neither rows nor status are drawn, but the list's arrows below are
  // still placed.
  if (rex::Load8(base, menu + online_ranking::kRequesting) == 0) ListPart(d, menu);
  const Point a = d.Query(panel, kArrowUp), b = d.Query(panel, kArrowDown);
  ctx.f1 = a.x, ctx.f2 = a.y, ctx.f3 = b.x, ctx.f4 = b.y;
  rex::CallGuest(ctx, base, sh::kSpriteTrioPointsPlace, {menu + online_ranking::kListArrows, kArrowsLayer});
}

// The menu's address is read from r3 before RankingDraw is built, because that constructor makes
// guest calls. Each of the three parts is drawn only while its own transition is shown, so the
// notice can appear together with the panel.
void OnlineRankingMenuDraw(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = uint32_t(ctx.r3);
  RankingDraw d(ctx, base);
  if (rex::CallGuestU8(ctx, base, sh::kUiTransitionIsShown, {menu + online_ranking::kTitle}) != 0) {
    const Point p = d.Query(menu + online_ranking::kTitle, kTitleElement, true);
    rex::CallGuest(ctx, base, gfx::kFontRefBind, {d.title(), 6});
    d.Set(kCream, p.opacity, kTitleLayer, d.title(), p.x, p.y);
    d.Print(d.Text(kTitleText), kFlagsCentred);
  }
  if (rex::CallGuestU8(ctx, base, sh::kUiTransitionIsShown, {menu + online_ranking::kPanel}) != 0) Panel(d, menu);
  if (rex::CallGuestU8(ctx, base, sh::kUiTransitionIsShown, {menu + online_ranking::kNotice}) != 0)
    d.Notice(menu + online_ranking::kNotice, kMenuNoticeText, true);
}

void OnlineRankingTaskDraw(PPCContext& ctx, uint8_t* base) {
  const uint32_t task = uint32_t(ctx.r3);
  // Tested before RankingDraw is built, so a hidden notice costs neither a stack frame nor the
  // set-up calls.
  if (rex::CallGuestU8(ctx, base, sh::kUiTransitionIsShown, {task + online_ranking::kLoading}) == 0) return;
  RankingDraw d(ctx, base);
  d.Notice(task + online_ranking::kLoading, kTaskNoticeText, false);
}

}  // namespace

REX_GUEST_FUNCTION(addr::kOnlineRankingMenuDraw, OnlineRankingMenuDraw)
REX_GUEST_FUNCTION(addr::kOnlineRankingTaskDraw, OnlineRankingTaskDraw)

}  // namespace game::hud
