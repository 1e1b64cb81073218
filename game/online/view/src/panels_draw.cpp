// The lobby view's status panel (one boxed text and the default status line) and its session
// browser (title, labels, status line, one row per listed session, the selected session's settings).
#include "game/assets/addresses.h"
#include "game/shell/addresses.h"
#include "game/text_draw/addresses.h"
#include "rex/function_table.h"
#include "view_internal.h"

namespace game::online::view {
namespace {

constexpr uint32_t kLineFlags = 2, kOwnFormat = 8, kBoxFlags = 0x800, kRowFlags = 0x00400000;
constexpr uint32_t kSecondIcon = 0x260527;
constexpr uint32_t kMaxCountText = 8;  // player and slot counts have texts for 0 to 8

uint8_t U8(const uint8_t* base, uint32_t at) { return rex::Load8(base, at); }
// Treats any non-zero answer of the transition as shown.
bool Shown(PPCContext& ctx, uint8_t* base, uint32_t t) { return Call(ctx, base, sh::kUiTransitionIsShown, {t}) != 0; }

// LobbyStatusPanelDraw (lobby)
void LobbyStatusPanelDraw(PPCContext& ctx, uint8_t* base) {
  const uint32_t L = uint32_t(ctx.r3);
  const uint32_t t1 = L + lobby::Transition(lobby::kT1);
  // A hidden panel leaves before the latch is looked at, so the status line stays due for
  // whichever draw runs next.
  if (!Shown(ctx, base, t1)) return;
  // Text 710 is used on own transport and when nothing below applies. Otherwise either hint flag,
  // or state 2 or 3, switches to text 666.
  uint32_t id = 710;
  if (U8(base, L + lobby::kOwnTransport) == 0) {
    const int32_t state = rex::LoadS32(base, L + lobby::kStateWord);
    if (U8(base, L + kHintBlockFlag) != 0 || state == 2 || U8(base, L + kSecondHintFlag) != 0 || state == 3) id = 666;
  }
  DrawRecords r(ctx, base, false);
  const uint32_t text = Call(ctx, base, text_draw::addr::kTextGet, {id});
  const Point p = r.Anchor(t1, 1427, true);
  const Point q = r.Anchor(t1, 1428, false, 1);
  r.Bind(1, 2);
  r.SizeLocalized(F32(base, on::view::kBoxSize));
  r.Spacing(F32(base, on::view::kSpacing1), F32(base, on::view::kSpacing2));
  r.Layer(kTopLayer);
  if (text != 0) {
    // The two anchors are opposite corners of the box, so their difference is its size.
    const float width = q.x - p.x, height = q.y - p.y;
    const uint32_t length = uint32_t(rex::LoadString(base, text).size());
    // Call() carries integer arguments only, so the wrapping width goes in f1. The measured size
    // is written at scratch + 16, and its second float, at + 20, is the text's height.
    ctx.f1 = width;
    Call(ctx, base, graphics::addr::kTextMeasure, {r.scratch() + 16, r.record(), text, length});
    const float th = F32(base, r.scratch() + 20);
    // The text is moved down by a share of the unused height. If the factor were 0.5, a box 100
    // high with text 40 high would start it 30 lower.
    r.Box(p.x, p.y + F32(base, on::view::kMarginFactor) * (height - th), width, height);
    r.Colour(255, 255, 255, Alpha(base, p.fade));
    Call(ctx, base, graphics::addr::kTextPrintfFlags, {r.record(), kBoxFlags, on::view::kPlainFormat, text});
    // The status line below prints with the same record, so the box must be switched off first.
    rex::Store8(base, r.record() + graphics::text_record::kBoxFlag, 0);
  }
  // The latch is shared with the session browser and the room: whichever draws the status line
  // first sets it, and the others then leave the line alone.
  if (U8(base, L + lobby::kStatusLatch) != 0) return;
  StatusLineSetUp(base, r, L);
  r.PrintId(6, kLineFlags);
  rex::Store8(base, L + lobby::kStatusLatch, 1);
}

// Sets only colour and position, so the caller must have chosen font, size and spacing beforehand.
void SettingLabels(const uint8_t* base, DrawRecords& r, uint32_t t2) {
  for (uint32_t row = 0; row < 5; ++row) {
    const Point a = r.Anchor(t2, kSettingElements[row], false);
    r.Colour(0, 0, 0, Alpha(base, a.fade));
    r.Place(a.x, a.y);
    r.PrintId(kSettingLabels[row], 0);
  }
}

// The texts are consecutive: 0 gives 182, 8 gives 190, and 9 or more gives kNoText.
uint32_t CountText(uint32_t n) { return n <= kMaxCountText ? 182 + n : kNoText; }

// LobbySessionListDraw (lobby)
void LobbySessionListDraw(PPCContext& ctx, uint8_t* base) {
  const uint32_t L = uint32_t(ctx.r3);
  const uint32_t t2 = L + lobby::Transition(2), t4 = L + lobby::Transition(4);
  if (!Shown(ctx, base, t2)) return;
  int32_t selected = rex::LoadS32(base, L + lobby::kSelectedEntry);
  // No selection means the whole browser is skipped, title included.
  if (selected < 0) return;
  const bool own = U8(base, L + lobby::kOwnTransport) != 0;
  const uint32_t list = own ? L + lobby::kLocalSessions : L + lobby::kOnlineSessions;
  const uint32_t begin = rex::Load32(base, list), end = rex::Load32(base, list + 4);
  // Comparing first keeps an empty or reversed range from wrapping round in the unsigned
  // subtraction.
  uint32_t count = end > begin ? (end - begin) / session_entry::kSize : 0;
  if (count > kMaxListed) count = kMaxListed;
  // A selection past the list shows the last entry.
  if (count > 0 && uint32_t(selected) >= count) selected = int32_t(count - 1);
  // With an empty list this address belongs to no entry, so nothing may be read through it until
  // the count is known to be above 0.
  const uint32_t chosen = begin + session_entry::kSize * uint32_t(selected);
  DrawRecords r(ctx, base, true);
  r.Layer(kLayer);
  if (Shown(ctx, base, t4)) {
    const Point p = r.Anchor(t4, 1165, true);
    r.Bind(6);
    r.Colour(255, 255, 185, Alpha(base, p.fade));
    r.Place(p.x, p.y);
    if (const uint32_t title = Call(ctx, base, text_draw::addr::kTextGet, {399})) r.PrintLiteral(title, kOwnFormat);
  }
  const float subtitle = F32(base, on::view::kSubtitleSize);
  r.Bind(1, 2);
  r.SizeLocalized(subtitle);
  r.Spacing(F32(base, on::view::kSpacing1), F32(base, on::view::kSpacing2));
  r.Size(subtitle, subtitle);
  const Point s = r.Anchor(t2, 1613, true);
  r.Colour(238, 0, 0, Alpha(base, s.fade));
  r.Place(s.x, s.y);
  r.PrintId(391, 0);
  r.SizeLocalized(F32(base, on::view::kSettingsSize));
  SettingLabels(base, r, t2);

  // Read once, as it decides both the extra hint beside the status line and the text for an empty
  // list.
  const int32_t word_a = rex::LoadS32(base, L + lobby::kSearchFlag);
  if (U8(base, L + lobby::kStatusLatch) == 0) {
    StatusLineSetUp(base, r, L);
    // The empty case has to be tested first because the later branches read the chosen entry.
    // Online, an entry measured with a figure other than 0xFFFF pairs text 388 with 3; an
    // unmeasured one, or one at 0xFFFF, pairs it with 6.
    if (count == 0) r.PrintId(6, kLineFlags);
    else if (own) r.PrintId(3, kLineFlags);
    else if (U8(base, chosen + session_entry::kMeasured) != 0 && rex::Load16(base, chosen + session_entry::kFigure2) != 0xFFFF)
      r.PrintPair(on::view::kPairFormat, 388, 3, kLineFlags);
    else r.PrintPair(on::view::kPairFormat, 388, 6, kLineFlags);
    const int32_t word_b = rex::LoadS32(base, L + lobby::kQosRunning), word_c = rex::LoadS32(base, L + lobby::kQosDone);
    // Text 390 appears only online, with the search flag at 0 and the quality lookup either not
    // running or done.
    if (!own && word_a == 0 && (word_b == 0 || word_c != 0)) {
      r.Place(F32(base, L + lobby::kAnchorB), F32(base, L + lobby::kAnchorA + 4));
      r.PrintId(390, 0);
    }
    rex::Store8(base, L + lobby::kStatusLatch, 1);
  }
  if (count == 0) {
    // While the search flag is set the list may still fill, so the "empty" text 667 is held back.
    if (word_a == 0) {
      r.Bind(1, 2);
      r.SizeLocalized(subtitle);
      r.Spacing(F32(base, on::view::kSpacing1), F32(base, on::view::kSpacing2));
      const Point e = r.Anchor(t2, 1586, false);
      r.Colour(255, 255, 255, Alpha(base, e.fade));
      r.Place(e.x, e.y);
      r.PrintId(667, kOwnFormat);
    }
    // Rows and setting values both need an entry, so an empty list stops here.
    return;
  }
  const Point p = r.Anchor(t2, 1579, false);
  const Point q = r.Anchor(t2, 1580, false, 1);
  // Two anchors fix the row spacing: at y 100 and 130 the pitch is 30 and the third row is drawn
  // at 160.
  const float pitch = q.y - p.y;
  const uint8_t alpha = Alpha(base, p.fade);
  r.Bind(1);
  r.ResetDesc();
  float pen = p.y;
  for (uint32_t i = 0; i < count; ++i, pen += pitch) {
    const uint32_t e = begin + session_entry::kSize * i;
    const bool on = int32_t(i) == selected;
    if (on) {
      // The cursor's position and third figure travel in f1 to f3, which are loaded right before
      // the call so that no other call can overwrite them.
      ctx.f1 = p.x + F32(base, on::view::kListCursorOffset);
      ctx.f2 = pen;
      ctx.f3 = F32(base, on::view::kListCursorOffset);
      Call(ctx, base, sh::kUiTransitionHoldStep, {t2});
    }
    const float ty = pen + F32(base, on::view::kListRowTextY), iy = pen + F32(base, on::view::kListRowIconY);
    // Size and spacing are set again on every row, because the counts further down change both.
    r.Size(F32(base, on::view::kBoxSize), subtitle);
    r.Spacing(F32(base, on::view::kSpacing1));
    r.Place(p.x + F32(base, on::view::kListNameX), ty);
    if (on) r.Colour(255, 198, 0, alpha);
    else r.Colour(255, 255, 255, alpha);
    r.Name(e + session_entry::kHostName, 16);
    r.Size(subtitle, subtitle);
    r.Place(p.x + F32(base, on::view::kListCountX), ty);
    r.Spacing(F32(base, on::view::kCountSpacing));
    // Six public and two private slots make 8, text 190. A sum above 8 has no text of its own.
    const uint32_t slots = rex::Load32(base, e + session_entry::kPublicSlots) + rex::Load32(base, e + session_entry::kPrivateSlots);
    r.PrintPair(on::view::kRowPairFormat, CountText(rex::Load32(base, e + session_entry::kPlayers)), CountText(slots), kOwnFormat);
    // Local sessions and unmeasured entries get no quality icon; a measured 0xFFFF still gets the
    // one LinkQualityIcon keeps for that value.
    if (!own && U8(base, e + session_entry::kMeasured) != 0) {
      const uint32_t icon = Call(ctx, base, addr::kLinkQualityIcon, {L, rex::Load16(base, e + session_entry::kFigure2)});
      r.Sprite(icon, p.x + F32(base, on::view::kListQualityX), iy, kRowFlags);
    }
    r.Sprite(kHostIcon, p.x + F32(base, on::view::kListHostX), iy, kRowFlags);
    r.Sprite(kSecondIcon, p.x + F32(base, on::view::kListSecondIconX), iy, kRowFlags);
  }
  // The rows left their own font, size and spacing behind, so the settings' values set them up
  // again.
  r.Bind(1, 2);
  r.SizeLocalized(F32(base, on::view::kSettingsSize));
  r.Spacing(F32(base, on::view::kSpacing1), F32(base, on::view::kSpacing2));
  for (uint32_t row = 0; row < 5; ++row) {
    const Point a = r.Anchor(t2, kSettingElements[row], false);
    r.Colour(255, 255, 255, Alpha(base, a.fade));
    // Each value uses its label's anchor, lowered by a fixed drop, so label and value move
    // together.
    r.Place(a.x, a.y + F32(base, on::view::kListValueDrop));
    r.PrintId(SettingValueText(base, chosen + session_entry::kSettings, row), 0);
  }
}

}  // namespace

// Ties each function to its guest address, through which guest code reaches it.
REX_GUEST_FUNCTION(addr::kLobbyStatusPanelDraw, LobbyStatusPanelDraw)
REX_GUEST_FUNCTION(addr::kLobbySessionListDraw, LobbySessionListDraw)

}  // namespace game::online::view
