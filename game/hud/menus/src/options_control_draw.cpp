// The control configuration menu's screen: the six game functions with the button bound to each and
// the vibration row, the cursor row's value framed by the arrows, a legend of six glyphs with their
// labels and a table of four label and value pairs. A binding outside the eleven buttons, a row past
// the vibration row and a missing text draw nothing; the table's labels are printed as texts, never
// as formats.
#include <cstdint>

#include "game/hud/options_set_layout.h"
#include "game/services/addresses.h"
#include "options_draw.h"
#include "rex/function_table.h"

namespace game::hud {
namespace {

using namespace options;

constexpr uint32_t kTitle = 423, kValueElement = 1169, kTableStart = 1315, kTableEnd = 1316;
constexpr uint32_t kArrowAlignment = 4, kNoElement = uint32_t(-1);
constexpr int32_t kBindingRows = int32_t(options_set::kControlConfigBindingRows);
constexpr int32_t kVibrationRow = int32_t(options_set::kControlConfigVibrationRow);
constexpr uint32_t kRowNames[options_set::kControlConfigVibrationRow + 1] = {499, 498, 496, 497, 500, 503, 537};
constexpr uint32_t kButtonTexts[addr::kButtonCodeCount] = {524, 525, 526, 527, 528, 529, 530, 430, 431, 432, 433};
constexpr uint32_t kVibrationTexts = 538;  // the vibration setting's texts follow the row's name
constexpr uint32_t kTableLabels = 516, kTableValues = 430, kTableRows = 4;

struct LegendEntry {
  uint32_t glyph_element, label_element, glyph, label;
};
constexpr LegendEntry kLegend[] = {
    {1304, 1305, addr::kLegendGlyph0, 533}, {1306, 1307, addr::kLegendGlyph1, 535},
    {kNoElement, 1308, 0, 531},             {1309, 1310, addr::kLegendGlyph3, 532},
    {1311, 1312, addr::kLegendGlyph4, 534}, {1313, 1314, addr::kLegendGlyph5, 536},
};

// The value text id of a row, or 0 for a binding outside the table.
uint32_t ValueText(uint8_t* base, uint32_t menu, int32_t row) {
  if (row == kVibrationRow) return kVibrationTexts + uint32_t(rex::LoadS32(base, menu + options_set::kControlConfigVibration));
  const int32_t index = rex::LoadS32(base, menu + options_set::kControlConfigBindings + 4 * uint32_t(row));
  return index >= 0 && index < int32_t(addr::kButtonCodeCount) ? kButtonTexts[index] : 0;
}

void ControlConfigMenuDraw(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = uint32_t(ctx.r3), transition = menu + options_set::kControlConfigTransition;
  const uint32_t arrows = menu + options_set::kControlConfigArrows;
  Draw d(ctx, base, 12);
  const uint32_t second = d.extra();
  for (uint32_t i = 0; i < 3; ++i) rex::StoreF32(base, second + 4 * i, 0.0f);
  d.InitRecord();
  d.InitFont();
  if (rex::CallGuestU8(ctx, base, sh::kUiTransitionIsShown, {uint32_t(transition)}) == 0) return;
  Placement a = d.Query(transition, kTitleElement, true);
  d.TitleFont();
  d.Place(kTitleRed, Alpha(base, a.opacity), kTextLayer, a.x, a.y);
  d.Print(kTitle);
  a = d.Query(transition, kListElement, false);
  Placement b = d.QueryInto(second, transition, kValueElement, false);
  const float list_size = F32(base, addr::kControlConfigListFontSize);
  const float pitch = d.ListFont(addr::kControlConfigListFontSize);
  const auto square = [&] { d.SetSize(list_size, list_size); };

  const int32_t last = rex::LoadS32(base, menu + shell::ui_menu::kLastA), cursor = rex::LoadS32(base, menu + shell::ui_menu::kCursorA);
  if (last < 0) {
    rex::CallGuest(ctx, base, sh::kSpriteTrioRelease, {arrows});
  } else {
    float y = a.y, centre = 0.0f;
    uint32_t arrow_text = 0;
    for (int32_t row = 0; row <= last; y += pitch, ++row) {
      const bool at_cursor = row == cursor;
      if (at_cursor) {
        d.HoldStep(transition, a.x, y, d.Height());
        centre = y + d.Height() * F32(base, addr::kOptionsCentreFactor);
      }
      if (row > kVibrationRow) continue;  // no such row: it takes space and shows nothing
      const uint8_t alpha = Alpha(base, a.opacity);
      if (row < kBindingRows) {
        square();
        d.Place(kWhite, alpha, kTextLayer, a.x + d.Width(), y);
        d.Print(kRowNames[row], true, kFlagsCentred);
        d.SetSizeLocalized(list_size);
      } else {
        d.Place(at_cursor ? kAmber : kWhite, alpha, kTextLayer, a.x, y);
        d.Print(kRowNames[row]);
      }
      const uint32_t id = ValueText(base, menu, row);
      const uint32_t value = id != 0 ? d.Text(id) : 0;
      if (at_cursor) arrow_text = value;
      d.Place(at_cursor ? kAmber : kWhite, alpha, kTextLayer, b.x, y);
      d.PrintTextFlags(kFlagsEnd, value);
    }
    if (arrow_text == 0) {
      rex::CallGuest(ctx, base, sh::kSpriteTrioRelease, {arrows});
    } else {
      const float width = d.Measure(arrow_text, -1.0f).width;
      ctx.f1 = b.x, ctx.f2 = centre, ctx.f3 = width, ctx.f4 = F32(base, addr::kControlConfigArrowScale);
      rex::CallGuest(ctx, base, sh::kSpriteTrioPlace, {arrows, kArrowAlignment, kTextLayer});
    }
  }

  // The first glyph keeps the size the list left; the others are square.
  for (const LegendEntry& e : kLegend) {
    if (e.glyph_element == kNoElement) continue;
    a = d.Query(transition, e.glyph_element, false);
    d.Place(kWhite, Alpha(base, a.opacity), kTextLayer, a.x, a.y);
    d.PrintTextFlags(kFlagsCentredBoth, e.glyph);
    square();
  }
  d.SetSizeLocalized(F32(base, addr::kOptionsDescriptionFontSize));
  for (const LegendEntry& e : kLegend) {
    a = d.Query(transition, e.label_element, false);
    d.Place(kWhite, Alpha(base, a.opacity), kTextLayer, a.x, a.y);
    d.Print(e.label, true, kFlagsCentredBoth);
  }

  a = d.Query(transition, kTableStart, false);
  b = d.QueryInto(second, transition, kTableEnd, false);
  d.SetSizeLocalized(list_size);
  const bool flagged = rex::CallGuestU32(ctx, base, services::addr::kLanguageFlag) != 0;
  const float divisor = F32(base, flagged ? addr::kControlConfigTableDivisor : addr::kOptionsListCharSpacing);
  d.Place(kWhite, Alpha(base, a.opacity), kTextLayer, a.x + (b.x - a.x) / divisor, a.y);
  // Each label ends at the pen and its value goes on from there.
  for (uint32_t i = 0; i < kTableRows; ++i) {
    d.PrintTextFlags(kFlagsEnd, d.Text(kTableLabels + i));
    d.PrintText(d.Text(kTableValues + i), addr::kControlConfigValueFormat);
  }
}

}  // namespace

REX_GUEST_FUNCTION(addr::kControlConfigMenuDraw, ControlConfigMenuDraw)

}  // namespace game::hud
