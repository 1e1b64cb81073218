// The lobby room: title, settings rows, countdown, member rows with their icons, closed-slot bands,
// then the room's prompts (message box, start banner, status line); and the link-quality icon.
#include "game/assets/addresses.h"
#include "game/scenes/addresses.h"
#include "game/screens/addresses.h"
#include "game/services/addresses.h"
#include "game/shell/addresses.h"
#include "game/shell/front_layout.h"
#include "game/text_draw/addresses.h"
#include "guest/numeric.h"
#include "rex/function_table.h"
#include "view_internal.h"

namespace game::online::view {
namespace {

constexpr uint32_t kRowFlags = 0x00400000, kTensFlags = 0x00800000, kUnitsFlags = 0x00200000;
constexpr uint32_t kClockIcon = 0x260526, kReadyBox = 0x260524, kReadyMark = 0x260525, kReminderIcon = 0x260506;
constexpr uint32_t kPrintFlags40 = 40, kBoxFlags = 0x800, kLineFlags = 2;
constexpr uint32_t kMaxRows = 8;

// What the drawing steps of one frame share. LobbyRoomDraw fills it once before the first step, so
// all steps work from the same members, row count and capacity.
struct Room {
  uint32_t L;
  uint32_t panel;
  // True for states 5 to 17; it turns on the ready boxes and selects the other set of prompts.
  bool phase;
  uint32_t local;  // first list element's member record, 0 for an empty list
  uint32_t host;   // LobbyHostMember
  int32_t rows;
  // Public and private slots together; rows from this number on are drawn as closed.
  int32_t capacity;
};

uint8_t U8(const uint8_t* base, uint32_t at) { return rex::Load8(base, at); }

// The local member's ready byte; an empty member list has no local member, who is then not ready.
bool LocalReady(const uint8_t* base, const Room& m) { return m.local != 0 && U8(base, m.local + member::kReadyByte) != 0; }

uint32_t LocalMember(const uint8_t* base, uint32_t L) {
  // In an empty list the node after the sentinel is no member, so the count has to be checked
  // before following the link.
  if (rex::Load32(base, L + lobby::kListCount) == 0) return 0;
  return rex::Load32(base, L + lobby::kListSentinel + member_node::kNext) + member_node::kMember;
}

void Title(const uint8_t* base, DrawRecords& r, const Room& m) {
  const Point p = r.Anchor(m.panel, 1607, true);
  r.Bind(6);
  r.Size(F32(base, on::view::kTitleWidth), F32(base, on::view::kTitleHeight));
  r.Layer(kTopLayer);
  r.Colour(238, 0, 0, Alpha(base, p.fade));
  r.Place(p.x, p.y);
  r.PrintId(400, 0);
}

void SubtitleAndSettings(const uint8_t* base, DrawRecords& r, const Room& m) {
  r.Bind(1, 2);
  r.Size(F32(base, on::view::kSubtitleSize), F32(base, on::view::kSubtitleSize));
  r.Spacing(F32(base, on::view::kSpacing1), F32(base, on::view::kSpacing2));
  r.Layer(kLayer);
  const Point p = r.Anchor(m.panel, 1613, false);
  r.Colour(238, 0, 0, Alpha(base, p.fade));
  r.Place(p.x, p.y);
  r.PrintId(391, 0);
  // Size changes after the subtitle and then serves both the labels and the values in the loop.
  r.SizeLocalized(F32(base, on::view::kSettingsSize));
  for (uint32_t row = 0; row < 5; ++row) {
    const Point a = r.Anchor(m.panel, kSettingElements[row], false);
    const uint8_t alpha = Alpha(base, a.fade);
    r.Colour(0, 0, 0, alpha);
    r.Place(a.x, a.y);
    r.PrintId(kSettingLabels[row], 0);
    r.Colour(255, 255, 255, alpha);
    // The value shares its label's anchor and fade, and only its y is lowered.
    r.Place(a.x, a.y + F32(base, on::view::kValueDrop));
    r.PrintId(SettingValueText(base, m.L + lobby::kSettings, row), 0);
  }
}

void Countdown(PPCContext& ctx, uint8_t* base, DrawRecords& r, const Room& m) {
  const Point p = r.Anchor(m.panel, 1622, false);
  const uint32_t ticks = rex::Load32(base, m.L + lobby::kCountdown);
  // Fewer than two rows show 00. Otherwise 60 ticks make a second: 1800 gives 30 and 5999 gives
  // 99. The cap from 6000 on keeps the tens digit within 0 to 9, as it indexes the table of digit
  // keys.
  const uint32_t seconds = m.rows < 2 ? 0 : ticks >= 6000 ? 99 : ticks / 60;
  r.ResetDesc();
  const uint32_t d = r.desc();
  const float scale = F32(base, on::view::kDigitScale);
  // Both scale words stay in the descriptor for every later sprite, which is why the clock sets
  // them back to 1 and MemberRows starts with ResetDesc().
  rex::StoreF32(base, d + hud::sprite_desc::kScale, scale);
  rex::StoreF32(base, d + hud::sprite_desc::kScale + 4, scale);
  const uint32_t keys = scenes::addr::kEntrantDigitKeys;
  // Both digits are drawn at the same point; only their flags tell tens from units.
  r.Sprite(rex::Load32(base, keys + 4 * (seconds / 10)), p.x, p.y, kTensFlags);
  r.Sprite(rex::Load32(base, keys + 4 * (seconds % 10)), p.x, p.y, kUnitsFlags);
  const bool hosting = rex::Load32(base, m.L + lobby::kHostFlag) != 0;
  // A host sees the clock while the start toggle is set, any other member once the ticks have run
  // out. The raw ticks are tested, so a 00 shown because of too few rows does not bring it up by
  // itself.
  if ((hosting && U8(base, m.L + lobby::kStartToggle) != 0) || (!hosting && ticks == 0)) {
    rex::StoreF32(base, d + hud::sprite_desc::kScale, 1.0f);
    rex::StoreF32(base, d + hud::sprite_desc::kScale + 4, 1.0f);
    r.Sprite(kClockIcon, p.x, p.y, kRowFlags);
  }
  (void)ctx;
}

bool IdentityListed(const uint8_t* base, uint32_t L, uint64_t identity) {
  for (uint32_t i = 0; i < 8; ++i) {
    // Each table entry begins with a 64-bit identity, and all eight are searched in order.
    if (rex::Load64(base, L + lobby::kVoiceTable + lobby::kVoiceEntrySize * i) == identity) return true;
  }
  return false;
}

// The member rows; returns the pen's y after them.
float MemberRows(PPCContext& ctx, uint8_t* base, DrawRecords& r, const Room& m, float& pitch, int32_t& visited) {
  const Point first = r.Anchor(m.panel, 1614, false);
  const Point second = r.Anchor(m.panel, 1615, false, 1);
  // The pitch is handed back to the caller, because the closed bands continue the same grid below
  // the members.
  pitch = second.y - first.y;
  const float x = first.x;
  const uint8_t alpha = Alpha(base, first.fade);
  r.ResetDesc();
  float pen = first.y;
  const int32_t selected = rex::LoadS32(base, m.L + lobby::kSelectedRow);
  const uint8_t s4 = U8(base, m.L + lobby::kSettings + 4);
  const float icon_y = F32(base, on::view::kMemberIconY);
  // The row count is held to 0 to 8, so -1 visits none and 12 visits eight. This keeps the member
  // and indicator arrays from being read past eight rows.
  visited = m.rows < 1 ? 0 : m.rows > int32_t(kMaxRows) ? int32_t(kMaxRows) : m.rows;
  for (int32_t row = 0; row < visited; ++row) {
    const uint32_t M = rex::Load32(base, m.L + lobby::kRowMembers + 4 * uint32_t(row));
    // A row without a member does not move the pen, so the next member closes the gap. The row
    // number still advances, as selection and talk indicators are indexed by it.
    if (M == 0) continue;
    if (row == selected) {
      // Floating-point arguments go through f1 to f3, since Call() takes integers only.
      ctx.f1 = x + F32(base, on::view::kCursorOffset);
      ctx.f2 = pen;
      ctx.f3 = F32(base, on::view::kCursorSize);
      Call(ctx, base, sh::kUiTransitionHoldStep, {m.panel});
    }
    const float iy = pen + icon_y;
    if (M != m.local) {
      // The local member has no quality icon. The host's row shows the local member's own figure
      // when there is one, and every other row shows the figure stored with its member.
      const uint32_t from = (M == m.host && m.local != 0) ? m.local : M;
      const uint32_t icon = Call(ctx, base, addr::kLinkQualityIcon, {m.L, rex::Load16(base, from + member::kFigure2)});
      r.Sprite(icon, x + F32(base, on::view::kQualityX), iy, kRowFlags);
    }
    if (M == m.host) r.Sprite(kHostIcon, x + F32(base, on::view::kHostX), iy, kRowFlags);
    // The side tag that ended the previous row left font 6 bound, so font 1 is bound again before
    // any text of this row.
    r.Bind(1);
    const bool ready = U8(base, M + member::kReadyByte) != 0;
    // The reminder appears only beside the local member, while that member is not ready and
    // settings byte 4 is 0.
    if (s4 == 0 && M == m.local && !ready) {
      r.Sprite(kReminderIcon, x + F32(base, on::view::kSideTagX), iy, kRowFlags);
      r.Place(x + F32(base, on::view::kReminderTextX), pen + F32(base, on::view::kSettingsSize));
      r.PrintLiteral(on::view::kReminderText, kPrintFlags40);
    }
    if (m.phase) {
      r.Sprite(kReadyBox, x + F32(base, on::view::kReadyBoxX), iy, kRowFlags);
      // The mark uses the box's own position, so a ready member shows both and one who is not
      // ready shows an empty box.
      if (ready) r.Sprite(kReadyMark, x + F32(base, on::view::kReadyBoxX), iy, kRowFlags);
    }
    const uint32_t indicator = rex::Load32(base, m.L + lobby::kTalkIndicators + 4 * uint32_t(row));
    // An indicator needs both an object for the row and the member's id in the voice table;
    // checking the object first saves the search for rows without one.
    if (indicator != 0 && IdentityListed(base, m.L, rex::Load64(base, M + member::kPlayerId))) {
      ctx.f1 = x + F32(base, on::view::kIdentityX);
      ctx.f2 = iy;
      ctx.f3 = 0.0;
      // The first call takes the position from f1 to f3, so it has to follow their loading
      // directly.
      Call(ctx, base, assets::addr::kIdObjectVcall27, {indicator});
      Call(ctx, base, assets::addr::kIdObjectVcall16, {indicator, 0});
    }
    // Size and spacing also have to be set per row, because the side tag below replaces them.
    r.Size(F32(base, on::view::kBoxSize), F32(base, on::view::kSettingsSize));
    r.Spacing(F32(base, on::view::kSpacing1));
    if (row == selected) r.Colour(255, 198, 0, alpha);
    else r.Colour(255, 255, 255, alpha);
    r.Place(x + F32(base, on::view::kNameX), pen + F32(base, on::view::kNameY));
    r.Name(M + member::kName, member::kNameChars);
    r.Bind(6, 0);
    r.Size(F32(base, on::view::kTitleWidth), F32(base, on::view::kTitleHeight));
    r.Spacing(F32(base, on::view::kAttributeSpacing));
    r.Colour(255, 95, 0, alpha);
    r.Place(x + F32(base, on::view::kSideTagX), pen + F32(base, on::view::kSideTagY));
    // A non-zero settings byte 4 fixes one side for all rows: 1 gives side 0, 2 gives side 1, 3
    // gives side 0 again. At 0 each member's own attribute decides, through the lowest bit of its
    // fourth byte.
    const uint32_t side = s4 != 0 ? uint32_t(s4 - 1) & 1 : U8(base, M + member::kAttribute + 3) & 1;
    // The tag strings lie 16 bytes apart, so the side number picks one by offset.
    r.PrintLiteral(on::view::kSideTags + 16 * side, kPrintFlags40);
    pen += pitch;
  }
  // Handed on to ClosedBands, which starts drawing where the members stop.
  return pen;
}

void ClosedBands(PPCContext& ctx, uint8_t* base, DrawRecords& r, const Room& m, float pen, float pitch, int32_t visited) {
  const float left = r.Anchor(m.panel, 1113, false, 1).x;
  const float right = r.Anchor(m.panel, 1114, false, 2).x;
  const uint32_t quad = r.scratch();
  for (int32_t i = visited; i < int32_t(kMaxRows); ++i, pen += pitch) {
    // Open but empty slots get no band, yet the loop's increment still moves the pen past them.
    // With 3 rows visited and a capacity of 6, rows 3 to 5 stay blank and bands fall on rows 6 and
    // 7.
    if (i < m.capacity) continue;
    rex::StoreF32(base, quad + graphics::quad_record::kX, left);
    rex::StoreF32(base, quad + graphics::quad_record::kY, pen);
    // Only the x of the two anchors is used; the y comes from the pen.
    rex::StoreF32(base, quad + graphics::quad_record::kWidth, right - left);
    rex::StoreF32(base, quad + graphics::quad_record::kHeight, F32(base, on::view::kBandHeight));
    rex::Store32(base, quad + graphics::quad_record::kBlendMode, 0);
    rex::Store32(base, quad + graphics::quad_record::kColour, 0x00000066);
    rex::Store32(base, quad + graphics::quad_record::kSpace, kSpace);
    Call(ctx, base, text_draw::addr::kDrawQueueAddQuad, {quad, kLayer, 0, 0xFFFFFFFFu});
  }
}

void MessageBox(PPCContext& ctx, uint8_t* base, DrawRecords& r, const Room& m) {
  const uint32_t t5 = m.L + lobby::Transition(lobby::kT5);
  if (Call(ctx, base, sh::kUiTransitionIsShown, {t5}) == 0) return;
  const Point p = r.Anchor(t5, 1107, true);
  const Point q = r.Anchor(t5, 1108, false, 1);
  r.Bind(1, 2);
  r.SizeLocalized(F32(base, on::view::kBoxSize));
  r.Spacing(F32(base, on::view::kSpacing1), F32(base, on::view::kSpacing2));
  r.Layer(kLayer);
  r.Box(p.x, p.y, q.x - p.x, q.y - p.y);
  r.Colour(255, 255, 255, Alpha(base, p.fade));
  // Text 129 is for states outside the phase and 130 for those inside it. A pending join request
  // replaces 130 only when the local member is ready: 687 if it is pending for the active user,
  // 688 if not.
  uint32_t id = 129;
  if (m.phase) {
    id = 130;
    // The all-ones argument is asked first and the active user second, so the user index is
    // fetched only when the first answer is yes.
    if (Call(ctx, base, sv::kJoinRequestPendingFor, {0xFFFFFFFFu}) != 0 && LocalReady(base, m)) {
      const uint32_t user = Call(ctx, base, sv::kActiveUserIndex);
      if (Call(ctx, base, sv::kJoinRequestPendingFor, {user}) != 0) {
        id = 687;
      } else {
        id = 688;
        // Overrides the localized size chosen above, so it has to stay after SizeLocalized() and
        // before the print.
        if (Call(ctx, base, sv::kLanguageFlag) != 0) r.Size(F32(base, on::view::kBoxWideWidth), F32(base, on::view::kBoxSize));
      }
    }
  }
  r.PrintId(id, kBoxFlags);
  // Banner and StatusLine print with the same record afterwards and must not inherit the box.
  rex::Store8(base, r.record() + graphics::text_record::kBoxFlag, 0);
}

void Banner(PPCContext& ctx, uint8_t* base, DrawRecords& r, const Room& m) {
  const uint32_t t3 = m.L + lobby::Transition(lobby::kT3);
  // The transition being shown is not enough; its auxiliary flag must be set as well.
  if (Call(ctx, base, sh::kUiTransitionIsShown, {t3}) == 0 || U8(base, t3 + shell::ui_transition::kAuxFlag) == 0) return;
  const Point p = r.Anchor(t3, 1606, true);
  const float shadow = F32(base, on::view::kShadowOffset);
  // The start point already includes the shadow offset. The first pass prints in black there, then
  // x and y step back by the same amount and the second pass prints in white on the true position,
  // over the shadow.
  float x = p.x + F32(base, on::view::kBannerX) + shadow, y = p.y + shadow;
  r.Bind(1, 2);
  r.SizeLocalized(F32(base, on::view::kSettingsSize));
  r.Spacing(F32(base, on::view::kSpacing1), F32(base, on::view::kSpacing2));
  r.Layer(kTopLayer);
  const uint8_t alpha = Alpha(base, p.fade);
  const uint32_t line = U8(base, m.L + lobby::kStartToggle) == 0 ? 392 : 393;
  for (int pass = 0; pass < 2; ++pass) {
    r.Place(x, y);
    if (pass == 0) r.Colour(0, 0, 0, alpha);
    else r.Colour(255, 255, 255, alpha);
    const uint32_t tail = Call(ctx, base, text_draw::addr::kTextGet, {394});
    const uint32_t head = Call(ctx, base, text_draw::addr::kTextGet, {line});
    // The format takes both strings, so the line is left out unless both texts were found.
    if (head != 0 && tail != 0) Call(ctx, base, graphics::addr::kTextPrintfDefault, {r.record(), on::view::kBannerFormat, head, tail});
    // The tail starts from the same point as the line before it, so the position is set again
    // after that print.
    r.Place(x, y);
    r.PrintLiteral(on::view::kBannerTail, kLineFlags);
    x -= shadow;
    y -= shadow;
  }
}

void StatusLine(PPCContext& ctx, uint8_t* base, DrawRecords& r, const Room& m) {
  // Set up and printed once per clearing of the latch, not once per frame.
  if (U8(base, m.L + lobby::kStatusLatch) != 0) return;
  StatusLineSetUp(base, r, m.L);
  const bool network = U8(base, m.L + lobby::kOwnTransport) != 0;
  const bool ready = LocalReady(base, m);
  if (!m.phase) {
    if (network) {
      r.PrintId(13, kLineFlags);
    } else if (U8(base, m.L + kHintBlockFlag) == 0 && m.rows < m.capacity) {
      r.PrintPair(on::view::kPairFormat, 388, 13, kLineFlags);
      r.Place(F32(base, m.L + lobby::kAnchorB), F32(base, m.L + lobby::kAnchorA + 4));
      r.PrintLiteral(on::view::kStatusTail, 0);
      uint32_t id = 396;
      // Text 395, with its narrower setting, needs a user in the member list and a member count
      // other than 1; otherwise 396 is used.
      if (Call(ctx, base, sv::kUserInMemberList, {0xFFFFFFFFu}) != 0 && Call(ctx, base, sv::kActiveUserMemberCount) != 1) {
        r.Size(F32(base, on::view::kMemberWidth), F32(base, on::view::kBoxSize));
        id = 395;
      }
      r.PrintId(id, 0);
    }
  } else if (network) {
    // On own transport a ready member gets no text at all.
    if (!ready) r.PrintId(14, kLineFlags);
  } else if (ready) {
    r.PrintId(388, kLineFlags);
  } else {
    r.PrintPair(on::view::kPairFormat, 388, 14, kLineFlags);
  }
  // Set even when no branch printed, so a frame with nothing to say does not repeat the set-up on
  // the next one.
  rex::Store8(base, m.L + lobby::kStatusLatch, 1);
}

// LobbyRoomDraw (lobby)
void LobbyRoomDraw(PPCContext& ctx, uint8_t* base) {
  Room m{};
  m.L = uint32_t(ctx.r3);
  m.panel = m.L + lobby::Transition(lobby::kT0);
  // A hidden room draws none of its parts, its prompts included, and leaves the status latch as it
  // was.
  if (Call(ctx, base, sh::kUiTransitionIsShown, {m.panel}) == 0) return;
  DrawRecords r(ctx, base, true);
  const int32_t state = rex::LoadS32(base, m.L + lobby::kStateWord);
  // The first comparison is signed and rules out negative states, so the cast in the second cannot
  // turn one into a large number.
  m.phase = state > 4 && uint32_t(state) < 18;
  m.local = LocalMember(base, m.L);
  m.host = Call(ctx, base, addr::kLobbyHostMember, {m.L});
  m.rows = rex::LoadS32(base, m.L + lobby::kRowCount);
  m.capacity = int32_t(rex::Load32(base, m.L + lobby::kPublicSlots) + rex::Load32(base, m.L + lobby::kPrivateSlots));
  // All steps draw with the one set of records, and each sets the font, size and layer it needs or
  // inherits them from the step before. Countdown, for one, chooses no layer and uses the one set
  // for the settings.
  Title(base, r, m);
  SubtitleAndSettings(base, r, m);
  Countdown(ctx, base, r, m);
  float pitch = 0;
  int32_t visited = 0;
  // Has to run before ClosedBands, which needs the pen, the pitch and the number of rows visited.
  const float pen = MemberRows(ctx, base, r, m, pitch, visited);
  ClosedBands(ctx, base, r, m, pen, pitch, visited);
  MessageBox(ctx, base, r, m);
  Banner(ctx, base, r, m);
  StatusLine(ctx, base, r, m);
}

// LinkQualityIcon (lobby, value) -> asset key
void LinkQualityIcon(PPCContext& ctx, uint8_t* base) {
  // Only the second argument is used; the lobby in r3 is overwritten by the result.
  const uint32_t value = uint32_t(ctx.r4);
  // 0xFFFF has an icon of its own and must be caught before the scaling, which would treat it as a
  // very large figure.
  if (value == 0xFFFF) {
    ctx.r3 = 0x260513;
    return;
  }
  // Product and sum are each rounded to single precision before the cut to an integer. Keeping
  // more precision could move a value near a boundary to the neighbouring icon.
  const float scaled = float(float(value & 0xFFFF) * F32(base, on::view::kQualityScale));
  const int32_t n = guest::TruncateToInt32(float(scaled + F32(base, on::view::kQualityBias)));
  // After truncation, up to 4 gives 0x260512, 5 and 6 give 0x260511, 7 and 8 give 0x260510, and 9
  // or more gives 0x26050F. A sum of 6.9 is cut to 6 and so still gives 0x260511.
  ctx.r3 = n <= 4 ? 0x260512 : n <= 6 ? 0x260511 : n <= 8 ? 0x260510 : 0x26050F;
}

}  // namespace

// The icon function is registered too, because both the room and the session browser reach it by
// guest address and not by a direct call.
REX_GUEST_FUNCTION(addr::kLobbyRoomDraw, LobbyRoomDraw)
REX_GUEST_FUNCTION(addr::kLinkQualityIcon, LinkQualityIcon)

}  // namespace game::online::view
