// The page screens' texts: every page shows the same title, a heading and up to four entries (a
// label and a description wrapped into its box), placed and coloured by the page transition's own
// layout elements; the asset page screen adds three lines on its last page. Drawn only while the
// page's transition holds.
#include <cstdint>

#include "game/hud/options_set_layout.h"
#include "options_draw.h"
#include "rex/function_table.h"

namespace game::hud {
namespace {

using namespace options;

constexpr uint32_t kNone = 729, kSlots = 4, kPages = 3;
struct PageTexts {
  uint32_t heading, labels[kSlots], descriptions[kSlots];
};
constexpr PageTexts kPageTexts[kPages] = {
    {569, {570, 572, 574, kNone}, {571, 573, 575, kNone}},
    {576, {578, 580, 582, kNone}, {577, 579, 581, 583}},
    {584, {585, 587, 589, 591}, {586, 588, 590, 592}},
};
constexpr uint32_t kTitleText = 422, kHeadingElement = 1453;
constexpr uint32_t kLabelElements[kSlots] = {1449, 1450, 1451, 1452};
constexpr uint32_t kBoxTopLeft[kSlots] = {1454, 1456, 1458, 1460}, kBoxBottomRight[kSlots] = {1455, 1457, 1459, 1461};
constexpr uint32_t kBox = 2 * options::element_block::kSize, kPagesExtra = kBox + 16;

uint8_t BlockAlpha(uint8_t* base, uint32_t block) { return Alpha(base, F32(base, block + options::element_block::kOpacity)); }
// A text at an element block's point, in its colour and alpha.
void PlaceAtBlock(Draw& d, uint32_t block) {
  uint8_t* base = d.base();
  d.Place(BlockColour(base, block), BlockAlpha(base, block), kTextLayer, F32(base, block + options::element_block::kX),
          F32(base, block + options::element_block::kY));
}

void OptionsPagesMenuDraw(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = uint32_t(ctx.r3), transition = menu + option_pages::kTransition;
  Draw d(ctx, base, kPagesExtra);
  const uint32_t one = d.extra(), two = one + options::element_block::kSize, box = d.extra() + kBox;
  ClearBlock(base, one);
  ClearBlock(base, two);
  d.InitRecord();
  d.InitFont();
  const int32_t page = rex::LoadS32(base, menu + option_pages::kPage);
  if (rex::CallGuestU8(ctx, base, sh::kUiTransitionIsShown, {uint32_t(transition)}) == 0) return;
  const Placement p = d.Query(transition, kTitleElement, true);
  d.TitleFont();
  d.Place(kTitleRed, Alpha(base, p.opacity), kTextLayer, p.x, p.y);
  d.Print(kTitleText);
  if (page < 0) return;  // no page's texts before the first
  const PageTexts& texts = kPageTexts[page >= int32_t(kPages) ? kPages - 1 : uint32_t(page)];

  d.ListFont();
  rex::CallGuestU8(ctx, base, sh::kUiTransitionRefreshCopy, {uint32_t(transition), one, kHeadingElement, 0}) != 0;
  PlaceAtBlock(d, one);
  const uint32_t heading = d.Text(texts.heading);
  d.PrintTextFlags(kFlagsCentredBoth, heading);
  const float k = F32(base, addr::kOptionsCentreFactor);
  const float width = d.Measure(heading, -1.0f).width;
  d.HoldStep(transition, F32(base, one + options::element_block::kX) - width * k, F32(base, one + options::element_block::kY), 0.0f);

  d.SetSizeLocalized(F32(base, addr::kOptionsLabelFontSize));
  for (uint32_t j = 0; j < kSlots; ++j) {
    if (texts.labels[j] == kNone) continue;
    rex::CallGuestU8(ctx, base, sh::kUiTransitionRefreshCopy,
                     {uint32_t(transition), one, uint32_t(kLabelElements[j]), 0}) != 0;
    PlaceAtBlock(d, one);
    d.Print(texts.labels[j]);
  }

  d.SetSizeLocalized(F32(base, addr::kOptionsDescriptionFontSize));
  for (uint32_t j = 0; j < kSlots; ++j) {
    if (texts.descriptions[j] == kNone) continue;
    rex::CallGuestU8(ctx, base, sh::kUiTransitionRefreshCopy,
                     {uint32_t(transition), one, uint32_t(kBoxTopLeft[j]), 0}) != 0;
    rex::CallGuestU8(ctx, base, sh::kUiTransitionRefreshCopy,
                     {uint32_t(transition), uint32_t(two), uint32_t(kBoxBottomRight[j]), 0}) != 0;
    const float x = F32(base, one + options::element_block::kX), y = F32(base, one + options::element_block::kY);
    const float w = F32(base, two + options::element_block::kX) - x, h = F32(base, two + options::element_block::kY) - y;
    const uint32_t text = d.Text(texts.descriptions[j]);
    const float th = d.Measure(text, w).height;
    // The text's middle on the box's middle: a text taller than its box starts above it.
    const float values[4] = {x, y + h * k - th * k, w, h};
    for (uint32_t i = 0; i < 4; ++i) rex::StoreF32(base, box + 4 * i, values[i]);
    rex::CallGuest(ctx, base, gfx::kTextRecordSetPosition, {d.record(), box, kPlaced});
    d.Colour(BlockColour(base, one), BlockAlpha(base, one));
    d.PrintTextFlags(kFlagsBox, text);
  }
}

// The asset page screen's last page: three lines at the layout's places, font 1 at the layout's size.
constexpr uint32_t kAssetTextLayer = 27;
struct Line {
  uint32_t text, format;
};
constexpr Line kAssetLines[3] = {{601, addr::kOptionsTwoTextFormat}, {598, addr::kOptionsTwoTextFormat},
                                 {599, kOneTextFormat}};

void OptionsAssetPagesMenuDraw(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = uint32_t(ctx.r3), transition = menu + option_pages::kTransition;
  if (rex::LoadS32(base, menu + option_pages::kPage) != 2 ||
      rex::CallGuestU8(ctx, base, sh::kUiTransitionIsShown, {uint32_t(transition)}) == 0)
    return;
  Draw d(ctx, base);
  d.InitRecord();
  rex::CallGuest(ctx, base, gfx::kFontRefInitKind, {d.font(), 1});
  d.SelectVariant(2);
  const uint32_t layout = addr::kAssetPageTextLayout;
  d.SetSize(F32(base, layout), F32(base, layout + 4));
  rex::Store32(base, d.record() + graphics::text_record::kLayer, kAssetTextLayer);
  for (uint32_t i = 0; i < 3; ++i) {
    d.Pen(F32(base, layout + 8 + 8 * i), F32(base, layout + 12 + 8 * i));
    d.PrintText(d.Text(kAssetLines[i].text), kAssetLines[i].format);
  }
}

}  // namespace

REX_GUEST_FUNCTION(addr::kOptionsPagesMenuDraw, OptionsPagesMenuDraw)
REX_GUEST_FUNCTION(addr::kOptionsAssetPagesMenuDraw, OptionsAssetPagesMenuDraw)

}  // namespace game::hud
