// The lobby's draw pass: the status line's claims (notice banner, session states, the dialog
// notice), the three views, then the join-request prompt.
#include <cstring>

#include "game/services/addresses.h"
#include "game/shell/addresses.h"
#include "game/shell/front_layout.h"
#include "game/text_draw/addresses.h"
#include "game/top_level/registry_addresses.h"
#include "rex/function_table.h"
#include "view_internal.h"

namespace game::online::view {
namespace {

// Draws the lobby in a fixed order: status line claims, the three views, then the join prompt on
// top of the sequence. One latch byte in the lobby object decides who owns the status line. It is
// cleared at the start of each draw that gets past the closing test, and set by a notice, by
// certain states or by a child view. The status panel and session list run afterwards and leave
// out their own status text when they find it set. The banner and the prompt each build their own
// DrawRecords, so no text state leaks between them.
constexpr uint32_t kLineFlags = 2, kBoxFlags = 0x800, kBannerEdgeEntry = 13;
constexpr size_t kTextBound = 1024;

void QuadColour(uint8_t* base, DrawRecords& r) { rex::Store32(base, r.record() + graphics::text_record::kQuadColour, 0x0000007F); }

// Fills with the quad colour held in the text record, so QuadColour has to come first. It
// overwrites the first 16 scratch bytes, the same ones Box uses.
void Rect(PPCContext& ctx, uint8_t* base, DrawRecords& r, float x, float y, float w, float h) {
  const uint32_t at = r.scratch();
  rex::StoreF32(base, at, x);
  rex::StoreF32(base, at + 4, y);
  rex::StoreF32(base, at + 8, w);
  rex::StoreF32(base, at + 12, h);
  Call(ctx, base, gfx::kSpriteQueueDraw, {r.record(), at, kSpace});
}

void NoticeBanner(PPCContext& ctx, uint8_t* base, uint32_t L) {
  DrawRecords r(ctx, base, false);
  r.Bind(1, 2);
  r.Spacing(F32(base, on::view::kSpacing1));
  r.Layer(kLayer);
  const uint32_t text = Call(ctx, base, text_draw::addr::kTextGet, {0});
  if (text == 0) return;  // no notice text: nothing to measure or print
  // The scan stops at 1024 bytes, so a text without a terminator cannot run on through guest
  // memory.
  const uint32_t length = uint32_t(strnlen(reinterpret_cast<const char*>(rex::HostPtr(base, text)), kTextBound));
  ctx.f1 = F32(base, on::view::kMeasureWidth);
  Call(ctx, base, gfx::kTextMeasure, {r.scratch() + 16, r.record(), text, length});
  const float tw = F32(base, r.scratch() + 16), th = F32(base, r.scratch() + 20);
  Call(ctx, base, gfx::kFontRefGetWidth, {r.font()});
  // The width comes back in f1, so it must be read before another guest call can replace it.
  const float fw = float(ctx.f1);
  const float fh = F32(base, r.font() + graphics::font_ref::kDisplayHeight);
  Call(ctx, base, gfx::kCoordSpaceGet, {r.scratch() + 32, kBannerEdgeEntry});
  const float sw = float(rex::LoadS32(base, r.scratch() + 32 + graphics::coord_space_record::kWidth));
  const float c = F32(base, on::view::kMarginFactor);
  const float sx = F32(base, L + lobby::kAnchorA), sy = F32(base, L + lobby::kAnchorA + 4);
  QuadColour(base, r);
  // The box starts a text width plus a margin left of the anchor and runs to about the screen-side
  // edge sw. With c = 0.5, sx = 600, tw = 100, fw = 10 and sw = 640, x is 497.5 and the width 145,
  // ending at 642.5. For that c the margins above and below the text are equal, a quarter of fh
  // each. It is queued before the text that goes over it.
  Rect(ctx, base, r, sx - tw - c * c * fw, sy - c * c * fh, (sw - sx) + tw + c * fw, th + c * fh);
  r.Colour(255, 255, 255, 255);
  r.Place(sx, sy);
  Call(ctx, base, gfx::kTextPrintfFlags, {r.record(), kLineFlags, on::view::kPlainFormat, text});
}

void JoinPrompt(PPCContext& ctx, uint8_t* base, uint32_t t5) {
  DrawRecords r(ctx, base, false);
  const Point p = r.Anchor(t5, 1107, true);
  // Stored as anchor 1 and without a rebuild, since the call for 1107 has just asked for one on
  // the same transition.
  const Point q = r.Anchor(t5, 1108, false, 1);
  const float w = q.x - p.x, h = q.y - p.y;
  r.Bind(1, 2);
  r.SizeLocalized(F32(base, on::view::kBoxSize));
  r.Spacing(F32(base, on::view::kSpacing1), F32(base, on::view::kSpacing2));
  r.Layer(kLayer);
  r.Box(p.x, p.y, w, h);
  QuadColour(base, r);
  r.Colour(255, 255, 255, Alpha(base, p.fade));
  const float m1 = F32(base, on::view::kPromptMargin1), m2 = F32(base, on::view::kPromptMargin2);
  // The quad is larger than the text box: m1 is the margin at the left and top, m2 - m1 the one at
  // the right and bottom. Only the text follows the fade; the quad keeps its fixed alpha.
  Rect(ctx, base, r, p.x - m1, p.y - m1, w + m2, h + m2);
  const uint32_t user = Call(ctx, base, sv::kActiveUserIndex);
  uint32_t id = 687;
  // The caller's test was not for a particular user, so a request can be pending without belonging
  // to the active one. That case prints 688, and only that text gets the wider font size when the
  // language flag is set.
  if (Call(ctx, base, sv::kJoinRequestPendingFor, {user}) == 0) {
    id = 688;
    if (Call(ctx, base, sv::kLanguageFlag) != 0) r.Size(F32(base, on::view::kBoxWideWidth), F32(base, on::view::kBoxSize));
  }
  r.PrintId(id, kBoxFlags);
}

bool Running(PPCContext& ctx, uint8_t* base, uint32_t object) {
  return Call(ctx, base, top_level::addr::kRegistryIsRunning, {object}) != 0;
}

// LobbyViewDraw (registry part)
void LobbyViewDraw(PPCContext& ctx, uint8_t* base) {
  // r3 points at the registry part inside the lobby, so its offset is subtracted to reach the
  // start. Read it before any Call, which leaves its own result in r3.
  const uint32_t L = uint32_t(ctx.r3) - lobby::kRegistryPart;
  if (rex::Load8(base, L + lobby::kClosing) != 0) return;
  const uint32_t latch = L + lobby::kStatusLatch;
  rex::Store8(base, latch, 0);
  if (rex::Load32(base, L + lobby::kNoticeCode) != 0) {
    if (Running(ctx, base, L + lobby::kDialogA)) NoticeBanner(ctx, base, L);
    // The line is claimed even when dialog A is not running and no banner was drawn, so no other
    // text takes its place.
    rex::Store8(base, latch, 1);
  }
  const int32_t state = rex::LoadS32(base, L + lobby::kStateWord);
  if (state == 2 || state == 19 || state == 20) rex::Store8(base, latch, 1);
  const uint32_t child = rex::Load32(base, L + lobby::kChildView);
  if (child != 0) {
    // Text 0 appears only if the line is still free and the child is dialog B itself. In state 19,
    // for example, the latch is already 1 and nothing is printed.
    if (rex::Load8(base, latch) == 0 && Running(ctx, base, child) && child == L + lobby::kDialogB) {
      DrawRecords r(ctx, base, false);
      StatusLineSetUp(base, r, L);
      r.PrintId(0, kLineFlags);
    }
    // Any child view takes the line, printed or not, which keeps the default status text from
    // showing behind it.
    rex::Store8(base, latch, 1);
  }
  Call(ctx, base, addr::kLobbyStatusPanelDraw, {L});
  Call(ctx, base, addr::kLobbySessionListDraw, {L});
  Call(ctx, base, addr::kLobbyRoomDraw, {L});
  const uint32_t t5 = L + lobby::Transition(lobby::kT5);
  // All four conditions must hold, tested left to right: a pending request, the enable byte, a
  // shown transition and a clear auxiliary flag. The prompt comes after the views so that its
  // commands are queued last.
  if (Call(ctx, base, sv::kJoinRequestPendingFor, {0xFFFFFFFFu}) != 0 && rex::Load8(base, L + lobby::kJoinPromptEnable) != 0 &&
      Call(ctx, base, shell::addr::kUiTransitionIsShown, {t5}) != 0 &&
      rex::Load8(base, t5 + shell::ui_transition::kAuxFlag) == 0) {
    JoinPrompt(ctx, base, t5);
  }
}

}  // namespace

REX_GUEST_FUNCTION(addr::kLobbyViewDraw, LobbyViewDraw)

}  // namespace game::online::view
