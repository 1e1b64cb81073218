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
namespace gfx = graphics::addr;
namespace tr = graphics::text_record;
namespace fr = graphics::font_ref;
namespace sd = sprite_desc;
namespace sv = services::addr;
namespace um = shell::ui_menu;
namespace orl = online_ranking;
namespace le = services::leaderboard_entry;

constexpr uint32_t kFormat = top_level::addr::kOneTextFormat;
constexpr uint32_t kTitleLayer = 15, kTextLayer = 16, kSpace = 13, kArrowsLayer = 14, kSpriteSlot = 16;
constexpr uint32_t kFlagsCentred = 8, kFlagsBoth = 0x28, kFlagsRight = 2, kFlagsBox = 2048;
constexpr uint32_t kCream = 0xFFFFB9, kWhite = 0xFFFFFF, kAmber = 0xFFC600;
constexpr uint32_t kBoardTexts[orl::kBoards] = {405, 406, 407, 408, 409, 410, 404};
constexpr uint32_t kViewTexts[orl::kViews] = {411, 412, 413};
constexpr uint32_t kTitleText = 212, kTotalText = 414, kOnlineReadyText = 693, kSignedInText = 694;
constexpr uint32_t kOtherUserText = 707, kInactiveText = 705, kMenuNoticeText = 692, kTaskNoticeText = 712;
constexpr uint32_t kTitleElement = 1165, kBoardElement = 1280, kLineA = 1285, kLineB = 1287, kSpan = 1286;
constexpr uint32_t kListElement = 1113, kRankElement = 1641, kNameElement = 1282, kTotalLabel = 1374;
constexpr uint32_t kTotalValue = 1289, kMarkerElement = 1283, kScoreElement = 1284, kDataIcon = 1277;
constexpr uint32_t kFlagOneIcon = 1279, kFlagTwoIcon = 1278, kArrowUp = 1264, kArrowDown = 1263;
constexpr uint32_t kNoticeTop = 1427, kNoticeBottom = 1428;
constexpr uint32_t kFlagOneKey = 0x4008A, kFlagTwoKey = 0x40089, kDataKey = 0x260454, kDataKeySecond = 0x260529;
constexpr uint32_t kSpriteFlags = 0x400000;
constexpr uint32_t kTextBound = 1024;

float F32(uint8_t* base, uint32_t at) { return rex::LoadF32(base, at); }

struct Point {
  float x, y, opacity;
};

// One draw's records on the guest stack: the text record, four font references, a placement, a
// box, the measure's output, a name buffer, a string and a sprite descriptor.
class RankingDraw {
 public:
  static constexpr uint32_t kNameBuffer = le::kNameSize + 4;
  RankingDraw(PPCContext& ctx, uint8_t* base)
      : ctx_(ctx), base_(base),
        frame_(ctx, base, tr::kSize + 4 * fr::kSize + 12 + 16 + 8 + kNameBuffer + guest::GuestString::kSize + sd::kSize),
        record_(frame_.Local()), title_(record_ + tr::kSize), panel_(title_ + fr::kSize), name_(panel_ + fr::kSize),
        rank_(name_ + fr::kSize), place_(rank_ + fr::kSize), box_(place_ + 12), measure_(box_ + 16),
        name_text_(measure_ + 8), string_(name_text_ + kNameBuffer), desc_(string_ + guest::GuestString::kSize) {
    rex::CallGuest(ctx, base, gfx::kTextDrawRecordInit, {record_});
    for (uint32_t f : {title_, panel_, name_, rank_}) rex::CallGuest(ctx, base, gfx::kFontRefInit, {f});
    rex::CallGuest(ctx, base, assets::addr::kIdObjectDescInit3D, {desc_});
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
    for (uint32_t i = 0; i < 3; ++i) rex::StoreF32(base_, place_ + 4 * i, 0.0f);
    rex::CallGuest(ctx_, base_, sh::kUiTransitionRefresh, {transition, place_, element, rebuild ? 1u : 0u});
    return {F32(base_, place_), F32(base_, place_ + 4), F32(base_, place_ + 8)};
  }
  void Set(uint32_t rgb, float opacity, uint32_t layer, uint32_t font, float x, float y) {
    rex::Store32(base_, record_ + tr::kTextColour, rgb << 8 | Alpha(base_, opacity));
    rex::StoreF32(base_, record_ + tr::kPenX, x);
    rex::StoreF32(base_, record_ + tr::kPenY, y);
    rex::StoreF32(base_, record_ + tr::kLineStartX, x);
    rex::StoreF32(base_, record_ + tr::kLineStartY, y);
    rex::Store32(base_, record_ + tr::kLayer, layer);
    rex::Store32(base_, record_ + tr::kSpace, kSpace);
    rex::Store32(base_, record_ + tr::kFontRef, font);
  }
  // A text through the plain format; a missing text prints nothing.
  void Print(uint32_t text, uint32_t flags) {
    if (text != 0) rex::CallGuest(ctx_, base_, gfx::kTextPrintfFlags, {record_, flags, kFormat, text});
  }
  void PrintDefault(uint32_t text) {
    if (text != 0) rex::CallGuest(ctx_, base_, gfx::kTextPrintfDefault, {record_, kFormat, text});
  }
  uint32_t Text(uint32_t id) { return rex::CallGuestU32(ctx_, base_, text_draw::addr::kTextGet, {id}); }
  // A digit string of `value` built by `builder`, printed and released.
  void PrintDigits(uint32_t builder, uint32_t value, uint32_t flags) {
    rex::CallGuest(ctx_, base_, builder, {string_, value});
    guest::GuestString s(ctx_, base_, string_);
    rex::CallGuest(ctx_, base_, gfx::kTextPrintfFlags, {record_, flags, kFormat, s.data()});
    s.Release();
  }
  // A row's name, at most its 16 bytes, terminated.
  uint32_t Name(uint32_t row) {
    char bytes[le::kNameSize];
    rex::CopyFromGuest(base_, row + le::kName, bytes, sizeof bytes);
    rex::CopyToGuest(base_, name_text_, bytes, sizeof bytes);
    rex::FillGuest(base_, name_text_ + le::kNameSize, 0, kNameBuffer - le::kNameSize);
    return name_text_;
  }
  void Sprite(uint32_t key, float x, float y, bool scaled) {
    rex::CallGuest(ctx_, base_, addr::kSpriteDescInit, {desc_});
    rex::Store32(base_, desc_ + sd::kKey, key);
    rex::Store32(base_, desc_ + sd::kFlags, kSpriteFlags);
    rex::StoreF32(base_, desc_ + sd::kX, x);
    rex::StoreF32(base_, desc_ + sd::kY, y);
    rex::Store32(base_, desc_ + sd::kSpace, kSpace);
    if (scaled) {
      for (uint32_t i = 0; i < 3; ++i) rex::StoreF32(base_, desc_ + sd::kScale + 4 * i, k_);
    }
    rex::CallGuest(ctx_, base_, text_draw::addr::kDrawQueueAddDesc, {desc_, kSpriteSlot, 0, uint32_t(-1)});
  }
  // The loading notice: the text measured to the box's width and centred in its height.
  void Notice(uint32_t transition, uint32_t id, bool spacing) {
    const uint32_t text = Text(id);
    const Point a = Query(transition, kNoticeTop, true), b = Query(transition, kNoticeBottom);
    ListFont(spacing);
    rex::Store32(base_, record_ + tr::kLayer, kTextLayer);
    rex::Store32(base_, record_ + tr::kFontRef, panel_);
    const float height = b.y - a.y;
    const float box[4] = {a.x, a.y, b.x - a.x, height};
    float text_height = 0.0f;
    if (text != 0) {
      const uint32_t length = uint32_t(strnlen(reinterpret_cast<const char*>(rex::HostPtr(base_, text)), kTextBound));
      ctx_.f1 = box[2];
      rex::CallGuest(ctx_, base_, gfx::kTextMeasure, {measure_, record_, text, length});
      text_height = F32(base_, measure_ + 4);
    }
    const float y = a.y + height * k_ - text_height * k_;
    rex::StoreF32(base_, box_, box[0]);
    rex::StoreF32(base_, box_ + 4, y);
    rex::StoreF32(base_, box_ + 8, box[2]);
    rex::StoreF32(base_, box_ + 12, box[3]);
    rex::CallGuest(ctx_, base_, gfx::kTextRecordSetPosition, {record_, box_, kSpace});
    rex::Store32(base_, record_ + tr::kTextColour, kWhite << 8 | Alpha(base_, a.opacity));
    Print(text, kFlagsBox);
  }
  void ListFont(bool spacing) {
    rex::CallGuest(ctx_, base_, gfx::kFontRefBind, {panel_, 1});
    rex::CallGuest(ctx_, base_, gfx::kFontRefSelectVariant, {panel_, 2});
    ctx_.f1 = F32(base_, addr::kOptionsListFontSize);
    rex::CallGuest(ctx_, base_, gfx::kFontRefSetSizeLocalized, {panel_});
    if (spacing) {
      rex::StoreF32(base_, panel_ + fr::kExtraX, F32(base_, addr::kOptionsListCharSpacing));
      rex::StoreF32(base_, panel_ + fr::kExtraY, F32(base_, addr::kOptionsListLineGap));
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
  rex::GuestStackFrame frame_;
  uint32_t record_, title_, panel_, name_, rank_, place_, box_, measure_, name_text_, string_, desc_;
  float k_ = 0.0f, one_ = 1.0f;
};

void Rows(RankingDraw& d, uint32_t menu, const Results& r, Point list, Point rank, Point name, float hx) {
  uint8_t* base = d.base();
  const uint32_t panel = menu + orl::kPanel;
  const Point marker = d.Query(panel, kMarkerElement), score = d.Query(panel, kScoreElement);
  const Point data = d.Query(panel, kDataIcon), flag_one = d.Query(panel, kFlagOneIcon);
  const Point flag_two = d.Query(panel, kFlagTwoIcon);
  rex::CallGuest(d.ctx(), base, gfx::kFontRefBind, {d.name(), 1});
  d.Size(d.name(), F32(base, addr::kRankingNameFontWidth), F32(base, addr::kRankingListFontSize));
  rex::StoreF32(base, d.name() + fr::kExtraX, F32(base, addr::kOptionsListCharSpacing));
  rex::CallGuest(d.ctx(), base, gfx::kFontRefBind, {d.rank(), 6});
  d.Size(d.rank(), F32(base, addr::kRankingRankFontWidth), F32(base, addr::kRankingRankFontHeight));
  rex::CallGuest(d.ctx(), base, gfx::kFontRefBind, {d.panel(), 1});
  d.Size(d.panel(), F32(base, addr::kRankingListFontSize), F32(base, addr::kRankingListFontSize));
  rex::StoreF32(base, d.panel() + fr::kExtraX, F32(base, addr::kRankingRowSpacingX));
  const int32_t first = ranking::FirstShown(base, menu, r);
  if (first < 0 || first >= r.held) return;  // a stale first position: no row of the page
  const int32_t cursor = rex::LoadS32(base, menu + um::kCursorA), board = rex::LoadS32(base, menu + orl::kBoard);
  const bool times = board >= 0 && board < orl::kTimeBoards, full = ranking::EntryMode(base) == 0;
  const float step = F32(base, addr::kRankingRowStep);
  for (int32_t row = 0; row < orl::kPageRows; ++row) {
    const float o = float(row) * step;
    const uint32_t colour = row == cursor ? kAmber : kWhite;
    if (row == cursor) d.HoldStep(panel, hx, list.y + o, F32(base, addr::kRankingRankFontWidth));
    const int32_t i = first + row;
    if (i >= r.held) continue;
    const uint32_t at = r.Row(i);
    d.Set(colour, name.opacity, kTextLayer, d.name(), name.x, name.y + o);
    d.PrintDefault(d.Name(at));
    d.Set(colour, name.opacity, kTextLayer, d.rank(), rank.x, rank.y + o);
    rex::CallGuest(d.ctx(), base, gfx::kTextPrintfFlags,
                   {d.record(), kFlagsBoth, addr::kRankFormat, rex::Load32(base, at + le::kRank)});
    const uint32_t flags = rex::Load32(base, at + le::kColumn1);
    if (times) {
      d.Set(colour, name.opacity, kTextLayer, d.panel(), marker.x, marker.y + o);
      d.Print(flags & 1 ? addr::kRankingMarkerSet : addr::kRankingMarkerClear, kFlagsCentred);
    }
    d.Set(colour, name.opacity, kTextLayer, d.panel(), score.x, score.y + o);
    const uint32_t rating = uint32_t(rex::Load64(base, at + le::kRating));
    d.PrintDigits(times ? addr::kTimeDigitString : addr::kNumberDigitString, rating, kFlagsRight);
    if (times && (flags & 2)) d.Sprite(kFlagOneKey, flag_one.x, flag_one.y + o, true);
    if (times && (flags & 4)) d.Sprite(kFlagTwoKey, flag_two.x, flag_two.y + o, true);
    if (full && rex::Load32(base, at + le::kAttachmentSize) != 0) {
      d.Sprite(rex::Load32(base, at + le::kSpare) == 0 ? kDataKey : kDataKeySecond, data.x, data.y + o, false);
    }
  }
}

void ListPart(RankingDraw& d, uint32_t menu) {
  uint8_t* base = d.base();
  PPCContext& ctx = d.ctx();
  const uint32_t panel = menu + orl::kPanel;
  const Point list = d.Query(panel, kListElement), rank = d.Query(panel, kRankElement);
  const Point name = d.Query(panel, kNameElement);
  const float size = F32(base, addr::kRankingListFontSize);
  d.Size(d.panel(), size, size);
  rex::StoreF32(base, d.panel() + fr::kExtraY, F32(base, addr::kRankingListSpacingY));
  const Results r = ranking::ReadResults(ctx, base);
  const float hx = rank.x - F32(base, addr::kRankingHighlightInset);
  const bool active = rex::Load8(base, menu + orl::kListActive) != 0;
  if (active && rex::Load8(base, menu + orl::kResultsValid) != 0 && r) {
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
    if ((rex::CallGuestU32(ctx, base, sv::kActiveUserOnlineReady) & 0xFF) != 0) {
      status = kOnlineReadyText;
    } else {
      const int32_t user = rex::CallGuestS32(ctx, base, sv::kActiveUserIndex);
      status = user >= 0 && rex::CallGuestU8(ctx, base, sv::kUserSigninFlagsIsOne, {uint32_t(user)}) != 0 ? kSignedInText : kOtherUserText;
    }
  }
  d.HoldStep(panel, hx, list.y + F32(base, addr::kRankingStatusOffset), 0.0f);
  d.Set(kWhite, name.opacity, kTextLayer, d.panel(), hx, name.y);
  d.PrintDefault(d.Text(status));
}

void Panel(RankingDraw& d, uint32_t menu) {
  uint8_t* base = d.base();
  PPCContext& ctx = d.ctx();
  const uint32_t panel = menu + orl::kPanel;
  const Point p = d.Query(panel, kBoardElement, true);
  const float g = d.Query(panel, kLineB).y - d.Query(panel, kLineA).y;
  const Point span = d.Query(panel, kSpan), line_a = d.Query(panel, kLineA);
  const float w = span.x - line_a.x;
  d.ListFont(true);
  const int32_t board = rex::LoadS32(base, menu + orl::kBoard), view = rex::LoadS32(base, menu + um::kCursorB);
  const int32_t last = rex::LoadS32(base, menu + orl::kLastBoard);
  d.Set(kWhite, p.opacity, kTextLayer, d.panel(), p.x, p.y);
  if (board >= 0 && board < orl::kBoards) d.Print(d.Text(kBoardTexts[board]), kFlagsBoth);
  d.Set(kWhite, p.opacity, kTextLayer, d.panel(), p.x, p.y + g);
  if (view >= 0 && view < orl::kViews) d.Print(d.Text(kViewTexts[view]), kFlagsBoth);
  auto place = [&](uint32_t trio, float y) {
    ctx.f1 = p.x, ctx.f2 = y, ctx.f3 = w, ctx.f4 = d.one();
    rex::CallGuest(ctx, base, sh::kSpriteTrioPlace, {trio, 2, kArrowsLayer});
  };
  if (ranking::EntryMode(base) != 2) {
    const float reach = w * d.k() + F32(base, addr::kRankingGlyphGap);
    d.Set(kWhite, p.opacity * (board > 0 ? d.one() : d.k()), kTextLayer, d.panel(), p.x - reach, p.y);
    d.Print(addr::kRankingGlyphLeft, kFlagsBoth);
    d.Set(kWhite, p.opacity * (board < last ? d.one() : d.k()), kTextLayer, d.panel(), p.x + reach, p.y);
    d.Print(addr::kRankingGlyphRight, kFlagsBoth);
    place(menu + orl::kBoardArrows, p.y);
  }
  place(menu + orl::kViewArrows, p.y + g);
  if (rex::Load8(base, menu + orl::kRequesting) == 0) ListPart(d, menu);
  const Point a = d.Query(panel, kArrowUp), b = d.Query(panel, kArrowDown);
  ctx.f1 = a.x, ctx.f2 = a.y, ctx.f3 = b.x, ctx.f4 = b.y;
  rex::CallGuest(ctx, base, sh::kSpriteTrioPointsPlace, {menu + orl::kListArrows, kArrowsLayer});
}

void OnlineRankingMenuDraw(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = uint32_t(ctx.r3);
  RankingDraw d(ctx, base);
  if (rex::CallGuestU8(ctx, base, sh::kUiTransitionIsShown, {menu + orl::kTitle}) != 0) {
    const Point p = d.Query(menu + orl::kTitle, kTitleElement, true);
    rex::CallGuest(ctx, base, gfx::kFontRefBind, {d.title(), 6});
    d.Set(kCream, p.opacity, kTitleLayer, d.title(), p.x, p.y);
    d.Print(d.Text(kTitleText), kFlagsCentred);
  }
  if (rex::CallGuestU8(ctx, base, sh::kUiTransitionIsShown, {menu + orl::kPanel}) != 0) Panel(d, menu);
  if (rex::CallGuestU8(ctx, base, sh::kUiTransitionIsShown, {menu + orl::kNotice}) != 0)
    d.Notice(menu + orl::kNotice, kMenuNoticeText, true);
}

void OnlineRankingTaskDraw(PPCContext& ctx, uint8_t* base) {
  const uint32_t task = uint32_t(ctx.r3);
  if (rex::CallGuestU8(ctx, base, sh::kUiTransitionIsShown, {task + orl::kLoading}) == 0) return;
  RankingDraw d(ctx, base);
  d.Notice(task + orl::kLoading, kTaskNoticeText, false);
}

}  // namespace

REX_GUEST_FUNCTION(addr::kOnlineRankingMenuDraw, OnlineRankingMenuDraw)
REX_GUEST_FUNCTION(addr::kOnlineRankingTaskDraw, OnlineRankingTaskDraw)

}  // namespace game::hud
