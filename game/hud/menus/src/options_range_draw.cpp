// The range settings menu's rows: the two value rows (name and right-aligned value) and the three
// ranges, each two name rows under a heading with a bar on which the pair's low and high values mark
// the ends of a span. The span, its end markers and the highlight of the cursor's pair go to the
// deferred draw queue; the menu's display object (the range cursor) sits on the span end the cursor
// row edits and is hidden otherwise; the arrows frame the cursor row's value or span end. Rows past
// the eight the menu has draw nothing.
#include <algorithm>
#include <cstdint>

#include "game/hud/draw_desc_layout.h"
#include "game/hud/options_set_layout.h"
#include "game/text_draw/addresses.h"
#include "options_draw.h"
#include "rex/function_table.h"

namespace game::hud {
namespace {

using namespace options;

constexpr uint32_t kTitle = 425, kFirstValueText = 450, kSwitchText = 542, kFirstHeading = 544;
constexpr uint32_t kRowNames[options_set::kRangeRows] = {540, 541, 547, 548, 547, 548, 547, 548};
constexpr uint32_t kValueNames = 1377, kValueValues = 1378, kRangeNames = 1381, kRangeSecondRow = 1382;
constexpr uint32_t kHeadings = 1379, kHighlightLeft = 1113, kBarLeft = 1386, kBarRight = 1387;
constexpr int32_t kValueRows = 2, kLastRow = int32_t(options_set::kRangeRows) - 1;
constexpr uint32_t kQuadLayer = 14, kMarkerLayer = 15, kFlagsMiddle = 32;
constexpr uint32_t kValueAlignment = 4, kSpanAlignment = 2;
// The span ends' marker sprite.
constexpr uint32_t kMarkerKey = 0x2604A3, kMarkerFlags = 0x400000;

// The call's records beyond the shared ones: three placements, the bar ends' element copies, the
// rectangle, the marker descriptor and the range cursor's vector.
constexpr uint32_t kPlaceB = 0, kPlaceC = 12, kPlaceD = 24, kLeftEnd = 36, kRightEnd = kLeftEnd + options::element_block::kSize;
constexpr uint32_t kRect = kRightEnd + options::element_block::kSize, kDesc = kRect + graphics::quad_record::kSize, kVector = kDesc + sprite_desc::kSize;
constexpr uint32_t kExtra = kVector + 12;

class RangeDraw {
 public:
  RangeDraw(PPCContext& ctx, uint8_t* base, uint32_t menu)
      : ctx_(ctx), base_(base), menu_(menu), transition_(menu + options_set::kRangeTransition), d_(ctx, base, kExtra) {}
  void Run();

 private:
  uint32_t at(uint32_t offset) const { return d_.extra() + offset; }
  float F(uint32_t address) const { return F32(base_, address); }
  int32_t Value(int32_t row) const { return rex::LoadS32(base_, menu_ + options_set::kRangeValues + 4 * uint32_t(row)); }
  uint32_t Cursor() const { return rex::Load32(base_, menu_ + options_set::kRangeObject); }
  void Vector(uint32_t slot, float x, float y, float z) {
    const uint32_t v = at(kVector);
    rex::StoreF32(base_, v, x);
    rex::StoreF32(base_, v + 4, y);
    rex::StoreF32(base_, v + 8, z);
    rex::CallGuest(ctx_, base_, slot, {Cursor(), v});
  }
  void Quad(float x, float y, float width, float height, uint32_t rgba) {
    const uint32_t r = at(kRect);
    rex::StoreF32(base_, r + graphics::quad_record::kX, x);
    rex::StoreF32(base_, r + graphics::quad_record::kY, y);
    rex::StoreF32(base_, r + graphics::quad_record::kWidth, width);
    rex::StoreF32(base_, r + graphics::quad_record::kHeight, height);
    rex::Store32(base_, r + graphics::quad_record::kColour, rgba);
    rex::CallGuest(ctx_, base_, text_draw::addr::kDrawQueueAddQuad, {r, kQuadLayer, 0, uint32_t(-1)});
  }
  void Marker(float x, float y) {
    rex::StoreF32(base_, at(kDesc) + sprite_desc::kX, x);
    rex::StoreF32(base_, at(kDesc) + sprite_desc::kY, y);
    rex::CallGuest(ctx_, base_, text_draw::addr::kDrawQueueAddDesc, {at(kDesc), kMarkerLayer, 0, uint32_t(-1)});
  }
  void ValueRows(int32_t cursor);
  void RangeRows(int32_t cursor);

  PPCContext& ctx_;
  uint8_t* base_;
  uint32_t menu_, transition_;
  Draw d_;
  float h_ = 0.0f;
  // The arrows' point, alignment and width; a width not above 0 releases them.
  float arrow_x_ = 0.0f, arrow_y_ = 0.0f, arrow_width_ = -1.0f;
  uint32_t alignment_ = kValueAlignment;
};

void RangeDraw::Run() {
  for (uint32_t i = 0; i < kLeftEnd; i += 4) rex::StoreF32(base_, at(i), 0.0f);
  const uint32_t rect = at(kRect);
  for (uint32_t i = 0; i < graphics::quad_record::kSize; i += 4) rex::Store32(base_, rect + i, 0);
  rex::Store32(base_, rect + graphics::quad_record::kColour, 0xFFFFFFFF);
  rex::Store32(base_, rect + graphics::quad_record::kSpace, kPlaced);
  d_.InitRecord();
  d_.InitFont();
  if (rex::CallGuestU8(ctx_, base_, sh::kUiTransitionIsShown, {transition_}) == 0) {
    rex::CallGuest(ctx_, base_, assets::addr::kIdObjectVcall16, {Cursor(), 1u});
    return;
  }
  const Placement title = d_.Query(transition_, kTitleElement, true);
  d_.TitleFont();
  d_.Place(kTitleRed, Alpha(base_, title.opacity), kTextLayer, title.x, title.y);
  d_.Print(kTitle);
  rex::CallGuest(ctx_, base_, assets::addr::kIdObjectVcall16,
                 {Cursor(), 1u});  // shown again below when the cursor edits a range
  const int32_t cursor = rex::LoadS32(base_, menu_ + shell::ui_menu::kCursorA);
  ValueRows(cursor);
  RangeRows(cursor);
  const uint32_t arrows = menu_ + options_set::kRangeArrows;
  if (!(arrow_width_ > 0.0f)) {
    rex::CallGuest(ctx_, base_, sh::kSpriteTrioRelease, {arrows});
    return;
  }
  ctx_.f1 = arrow_x_, ctx_.f2 = arrow_y_, ctx_.f3 = arrow_width_, ctx_.f4 = F(addr::kRangeArrowScale);
  rex::CallGuest(ctx_, base_, sh::kSpriteTrioPlace, {arrows, alignment_, kTextLayer});
}

// Rows 0 and 1, whatever the last row index.
void RangeDraw::ValueRows(int32_t cursor) {
  const Placement a = d_.Query(transition_, kValueNames, false);
  const Placement b = d_.QueryInto(at(kPlaceB), transition_, kValueValues, false);
  d_.ListFont(addr::kRangeFontSize);
  h_ = d_.Height();
  float y = a.y;
  for (int32_t row = 0; row < kValueRows; ++row) {
    const bool at_cursor = row == cursor;
    if (at_cursor) {
      d_.HoldStep(transition_, a.x, y, h_);
      arrow_x_ = b.x, arrow_y_ = y + h_ * F(addr::kOptionsCentreFactor), alignment_ = kValueAlignment;
    }
    const uint32_t colour = at_cursor ? kAmber : kWhite;
    const uint8_t alpha = Alpha(base_, a.opacity);
    d_.Place(colour, alpha, kTextLayer, a.x, y);
    d_.Print(kRowNames[row]);
    const uint32_t value = d_.Text((row == 0 ? kFirstValueText : kSwitchText) + uint32_t(Value(row)));
    if (at_cursor && value != 0) arrow_width_ = d_.Measure(value, -1.0f).width;
    d_.Place(colour, alpha, kTextLayer, b.x, y);
    d_.PrintTextFlags(kFlagsEnd, value);
    y += h_ + F(addr::kRangeRowGap);
  }
}

// Rows 2 to the last row index (at most 7): pair n is rows 2 + 2n (its low value) and 3 + 2n.
void RangeDraw::RangeRows(int32_t cursor) {
  const Placement a = d_.Query(transition_, kRangeNames, false);
  const Placement b = d_.QueryInto(at(kPlaceB), transition_, kRangeSecondRow, false);
  Placement c = d_.QueryInto(at(kPlaceC), transition_, kHeadings, false);
  const Placement dp = d_.QueryInto(at(kPlaceD), transition_, kHighlightLeft, false);
  const uint32_t left = at(kLeftEnd), right = at(kRightEnd);
  ClearBlock(base_, left);
  ClearBlock(base_, right);
  rex::CallGuestU8(ctx_, base_, sh::kUiTransitionRefreshCopy, {transition_, left, kBarLeft, 0}) != 0;
  rex::CallGuestU8(ctx_, base_, sh::kUiTransitionRefreshCopy, {transition_, uint32_t(right), kBarRight, 0}) !=
      0;
  const float x = a.x, k = F(addr::kOptionsCentreFactor), g = F(addr::kRangePairStep);
  const float pitch = b.y - a.y;
  float y = a.y, bar_y = F32(base_, left + options::element_block::kY);
  const int32_t last = std::min(rex::LoadS32(base_, menu_ + shell::ui_menu::kLastA), kLastRow);
  for (int32_t row = kValueRows; row <= last; ++row) {
    const bool at_cursor = row == cursor;
    if (at_cursor) {
      // The marker a row's half height and one unit (the image's 1.0) above the centred name.
      d_.HoldStep(transition_, x, y - (h_ * k + F(addr::kOptionsArrowScale)), h_);
      arrow_y_ = y;
    }
    d_.Place(at_cursor ? kAmber : kWhite, Alpha(base_, a.opacity), kTextLayer, x, y);
    d_.Print(kRowNames[row], true, kFlagsMiddle);
    if (row % 2 == 1) {
      y = y - pitch + g;
      continue;
    }
    const uint32_t pair = uint32_t(row - kValueRows) / 2;
    const bool lit = cursor == row || cursor == row + 1;
    d_.Place(lit ? kAmber : kWhite, Alpha(base_, c.opacity), kTextLayer, c.x, c.y);
    d_.Print(kFirstHeading + pair, true, kFlagsMiddle);
    if (lit) {
      const uint32_t pointer = rex::Load32(base_, sh::kHighlightColourPointer);
      Quad(dp.x, c.y - F(addr::kRangeHighlightRise), x - dp.x - F(addr::kRangeRowGap), F(addr::kRangeHighlightHeight),
           pointer != 0 ? rex::Load32(base_, pointer) : 0);
    }
    c.y += g;
    const float x0 = F32(base_, left + options::element_block::kX), length = F32(base_, right + options::element_block::kX) - x0;
    const float f = F(addr::kRangeSpanScale);
    const float low = float(Value(row)), high = float(Value(row + 1));
    const float span_x = x0 + length * low * f, span_width = length * (high - low) * f;
    Quad(span_x, bar_y - F(addr::kRangeSpanRise), span_width, F(addr::kRangeSpanHeight),
         BlockColour(base_, left) << 8 | Alpha(base_, F32(base_, left + options::element_block::kOpacity)));
    const uint32_t desc = at(kDesc);
    rex::CallGuest(ctx_, base_, addr::kSpriteDescInit, {desc});
    rex::Store32(base_, desc + sprite_desc::kKey, kMarkerKey);
    rex::Store32(base_, desc + sprite_desc::kFlags, kMarkerFlags);
    rex::Store32(base_, desc + sprite_desc::kSpace, kPlaced);
    Marker(span_x, bar_y);
    Marker(span_x + span_width, bar_y);
    if (cursor == row || cursor == row + 1) {
      const bool high_end = cursor == row + 1;
      const float end = high_end ? span_x + span_width : span_x;
      Vector(assets::addr::kIdObjectVcall27, end, bar_y, 0.0f);
      Vector(assets::addr::kIdObjectVcall29, 0.0f, 0.0f, high_end ? F(addr::kRangeHighEndTurn) : 0.0f);
      rex::CallGuest(ctx_, base_, assets::addr::kIdObjectVcall16, {Cursor(), 0u});
      arrow_x_ = end, alignment_ = kSpanAlignment, arrow_width_ = d_.Width();
      if (high_end) arrow_y_ = y + pitch;
    }
    bar_y += g;
    y += pitch;
  }
}

void RangeSettingsMenuDraw(PPCContext& ctx, uint8_t* base) { RangeDraw(ctx, base, uint32_t(ctx.r3)).Run(); }

}  // namespace

REX_GUEST_FUNCTION(addr::kRangeSettingsMenuDraw, RangeSettingsMenuDraw)

}  // namespace game::hud
