// The entrant list menu's draw: the title, one row per entrant (rank, slot and marker sprites and
// the name, the cursor row highlighted) and the two-digit countdown in seconds.
#include "game/graphics/addresses.h"
#include "game/graphics/text_layout.h"
#include "game/hud/addresses.h"
#include "game/hud/draw_desc_layout.h"
#include "game/online/addresses.h"
#include "game/scenes/scenes_layout.h"
#include "game/services/addresses.h"
#include "game/text_draw/addresses.h"
#include "guest/numeric.h"
#include "rex/function_table.h"
#include "scenes_internal.h"

namespace game::scenes {
namespace {

// Draws the menu from its guest memory: EntrantListMenuDraw builds one DrawRecords on the guest
// stack, asks the title and list transitions whether they are shown, and passes the records to the
// title, row and countdown helpers. The helpers share those records, so a font, colour, layer or
// pen position set by one stays until another overwrites it. Positions come from layout anchors
// looked up through a transition. Text goes out through the text record, sprites through a
// descriptor that is initialised again for each sprite.
constexpr uint32_t kRankKeys = 0x260514, kSlotKeys = 0x260507, kMarkerKey = 0x26051C;
constexpr uint32_t kSpriteFlags = 0x400000, kTensFlags = 0x800000, kUnitsFlags = 0x200000;
constexpr uint32_t kSpriteSlot = 12, kSpace = 13, kTitleText = 401, kTitleFont = 6, kListFont = 1;
constexpr uint32_t kTitleAnchor = 1165, kFirstRowAnchor = 1629, kSecondRowAnchor = 1630, kCountdownAnchor = 1622;
constexpr uint32_t kCentred = 8;

float F32(uint8_t* base, uint32_t at) { return rex::LoadF32(base, at); }

struct Point {
  float x, y, opacity;
};

// The records of one draw on the guest stack: the text record, the font reference, the sprite
// descriptor and an anchor.
class DrawRecords {
 public:
  // One frame holds the four records back to back, each address computed from the one before; the
  // last 12 bytes are the anchor's three floats.
  DrawRecords(PPCContext& ctx, uint8_t* base)
      : ctx_(ctx), base_(base), frame_(ctx, base, graphics::text_record::kSize + graphics::font_ref::kSize + hud::sprite_desc::kSize + 12),
        record_(frame_.Local()), font_(record_ + graphics::text_record::kSize), desc_(font_ + graphics::font_ref::kSize), anchor_(desc_ + hud::sprite_desc::kSize) {
    rex::CallGuest(ctx, base, gfx::kTextDrawRecordInit, {record_});
    rex::CallGuest(ctx, base, gfx::kFontRefInit, {font_});
    rex::CallGuest(ctx, base, assets::addr::kIdObjectDescInit3D, {desc_});
    // The text record refers to the font by guest address, so a later bind or resize through
    // font() applies to the text printed with this record.
    rex::Store32(base, record_ + graphics::text_record::kFontRef, font_);
  }

  // The anchor of the key in the transition's layout; a missing one leaves the last point.
  Point Anchor(uint32_t transition, uint32_t key, bool reload) {
    // Every lookup writes the same 12 bytes. The values are copied out at once, so a returned
    // Point survives the next lookup.
    rex::CallGuest(ctx_, base_, sh::kUiTransitionRefresh, {transition, anchor_, key, reload ? 1u : 0u});
    return {F32(base_, anchor_), F32(base_, anchor_ + 4), F32(base_, anchor_ + 8)};
  }
  // Must run before the first Anchor call: the buffer is stack memory, and a missing first key
  // would otherwise return whatever lay there.
  void ClearAnchor() {
    for (uint32_t i = 0; i < 3; ++i) rex::StoreF32(base_, anchor_ + 4 * i, 0.0f);
  }
  // Packs red into the top byte and alpha into the lowest: (255, 198, 0, 128) is stored as
  // 0xFFC60080.
  void Colour(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    rex::Store32(base_, record_ + graphics::text_record::kTextColour, uint32_t(r) << 24 | uint32_t(g) << 16 | uint32_t(b) << 8 | a);
  }
  // Pen and line start move together, so no line start of an earlier row stays in the record.
  void Place(float x, float y) {
    rex::StoreF32(base_, record_ + graphics::text_record::kPenX, x);
    rex::StoreF32(base_, record_ + graphics::text_record::kPenY, y);
    rex::StoreF32(base_, record_ + graphics::text_record::kLineStartX, x);
    rex::StoreF32(base_, record_ + graphics::text_record::kLineStartY, y);
  }
  void Sprite(uint32_t key, float x, float y, uint32_t flags) {
    // The descriptor is reused, so it is initialised first; otherwise fields set for the previous
    // sprite could carry over.
    rex::CallGuest(ctx_, base_, hud::addr::kSpriteDescInit, {desc_});
    rex::Store32(base_, desc_ + hud::sprite_desc::kKey, key);
    rex::StoreF32(base_, desc_ + hud::sprite_desc::kX, x);
    rex::StoreF32(base_, desc_ + hud::sprite_desc::kY, y);
    rex::Store32(base_, desc_ + hud::sprite_desc::kSpace, kSpace);
    rex::Store32(base_, desc_ + hud::sprite_desc::kFlags, flags);
    rex::CallGuest(ctx_, base_, text_draw::addr::kDrawQueueAddDesc, {desc_, kSpriteSlot, 0, 0xFFFFFFFFu});
  }
  uint32_t record() const { return record_; }
  uint32_t font() const { return font_; }

 private:
  PPCContext& ctx_;
  uint8_t* base_;
  // Must stay declared before the addresses below: members are initialised in declaration order,
  // and those addresses point into this frame and are valid only while it lives.
  rex::GuestStackFrame frame_;
  uint32_t record_, font_, desc_, anchor_;
};

// The alpha byte of an opacity: the product with the colour factor truncated, its low 8 bits.
uint8_t Alpha(uint8_t* base, float opacity) {
  // Nothing clamps the product: 127.5 gives 127, but 256 wraps to 0 and -1 gives 255.
  const float product = opacity * F32(base, assets::addr::kColourFactor);
  return uint8_t(uint64_t(guest::TruncateToInt64(product)) & 0xFF);
}

void DrawTitle(PPCContext& ctx, uint8_t* base, DrawRecords& r, uint32_t t1) {
  const Point p = r.Anchor(t1, kTitleAnchor, true);
  rex::CallGuest(ctx, base, gfx::kFontRefBind, {r.font(), kTitleFont});
  r.Colour(255, 255, 185, Alpha(base, p.opacity));
  rex::Store32(base, r.record() + graphics::text_record::kLayer, 12);
  rex::Store32(base, r.record() + graphics::text_record::kSpace, kSpace);
  r.Place(p.x, p.y);
  // The title text goes through the plain format, so a '%' in it prints as it stands; none prints nothing.
  if (const uint32_t text = rex::CallGuestU32(ctx, base, text_draw::addr::kTextGet, {kTitleText})) {
    rex::CallGuest(ctx, base, gfx::kTextPrintfFlags, {r.record(), kCentred, scr::kMenuPlainFormat, text});
  }
}

void DrawRows(PPCContext& ctx, uint8_t* base, DrawRecords& r, uint32_t menu) {
  const uint32_t t2 = menu + entrant_list_menu::kListTransition;
  const Point first = r.Anchor(t2, kFirstRowAnchor, true);
  // No reload is requested here, because the lookup just before it asked for one on the same
  // transition.
  const Point second = r.Anchor(t2, kSecondRowAnchor, false);
  // The two anchors give the row spacing: with y at 100 and 130 the step is 30, and row 3 lands at
  // 190.
  const float step = second.y - first.y;
  rex::CallGuest(ctx, base, gfx::kFontRefBind, {r.font(), kListFont});
  // Float arguments are not part of the call's list; they go into f1 and f2 by hand, with no guest
  // call in between that could overwrite them.
  ctx.f1 = F32(base, scenes::addr::kEntrantFontWidth);
  ctx.f2 = F32(base, scenes::addr::kEntrantFontHeight);
  rex::CallGuest(ctx, base, gfx::kFontRefSetSize, {r.font()});
  rex::StoreF32(base, r.font() + graphics::font_ref::kExtraX, F32(base, scenes::addr::kEntrantFontExtra));
  rex::Store32(base, r.record() + graphics::text_record::kLayer, 16);
  // The first row's opacity serves the whole list; the second anchor contributes its y alone.
  const uint8_t alpha = Alpha(base, first.opacity);
  const uint32_t cursor = rex::Load32(base, menu + shell::ui_menu::kCursorA);
  const uint32_t items = rex::Load32(base, menu + entrant_list_menu::kEntrants);
  // The list is a begin and an end address over 4-byte guest pointers: 0x1000 to 0x1010 makes four
  // entrants, and equal addresses make none.
  const uint32_t count = (rex::Load32(base, menu + entrant_list_menu::kEntrants + 4) - items) / 4;
  const float x = first.x;
  float y = first.y;
  for (uint32_t i = 0; i < count; ++i, y += step) {
    const uint32_t e = rex::Load32(base, items + 4 * i);
    // The highlight is issued before the row's own sprites and text. A cursor at or past the count
    // matches no row.
    if (i == cursor) {
      ctx.f1 = x + F32(base, scenes::addr::kEntrantHighlightX);
      ctx.f2 = y;
      ctx.f3 = F32(base, scenes::addr::kEntrantHighlightExtent);
      rex::CallGuest(ctx, base, sh::kUiTransitionHoldStep, {t2});
    }
    const int32_t ranking = rex::LoadS32(base, e + entrant_record::kRanking);
    const uint32_t slot = rex::Load32(base, e + entrant_record::kSlot);
    const float slot_y = y + F32(base, scenes::addr::kEntrantSlotY);
    // The ranking is signed, so a negative one draws no sprite. Ranking 3 selects key 0x260517;
    // the bound of 8 keeps the key below kMarkerKey.
    if (rex::Load8(base, e + entrant_record::kAbsent) == 0 && ranking >= 0 && ranking < 8) {
      r.Sprite(kRankKeys + uint32_t(ranking), x + F32(base, scenes::addr::kEntrantRankX), y + F32(base, scenes::addr::kEntrantRankY),
               kSpriteFlags);
    }
    // The slot is unsigned, so a stored -1 reads as 0xFFFFFFFF and fails this test as well.
    if (slot < 8) r.Sprite(kSlotKeys + slot, x + F32(base, scenes::addr::kEntrantSlotX), slot_y, kSpriteFlags);
    if (rex::Load8(base, e + entrant_record::kMarker) != 0) r.Sprite(kMarkerKey, x + F32(base, scenes::addr::kEntrantMarkerX), slot_y, kSpriteFlags);
    // The colour is set for each row, because the cursor row's colour would otherwise stay in the
    // record for the rows after it.
    if (i == cursor) r.Colour(255, 198, 0, alpha);
    else r.Colour(255, 255, 255, alpha);
    rex::Store32(base, r.record() + graphics::text_record::kSpace, kSpace);
    r.Place(x + F32(base, scenes::addr::kEntrantTextX), y + F32(base, scenes::addr::kEntrantTextY));
    rex::CallGuest(ctx, base, gfx::kTextPrintfDefault, {r.record(), top_level::addr::kOneTextFormat, e + entrant_record::kName});
  }
}

void DrawCountdown(uint8_t* base, DrawRecords& r, uint32_t menu) {
  const Point p = r.Anchor(menu + entrant_list_menu::kListTransition, kCountdownAnchor, false);
  // The count runs at 60 to the second: 125 shows 02, 59 shows 00, and 6000 or more is held at 99
  // so that the tens index stays a single digit.
  const int32_t frames = rex::LoadS32(base, menu + entrant_list_menu::kCountdown);
  // Seconds of the countdown, shown with two digits (a spent countdown shows 00).
  const int32_t seconds = frames > 5999 ? 99 : frames < 0 ? 0 : frames / 60;
  // The table holds one 4-byte sprite key per digit: 42 seconds reads the words at offsets 16 and
  // 8.
  const uint32_t tens = rex::Load32(base, scenes::addr::kEntrantDigitKeys + 4 * uint32_t(seconds / 10));
  const uint32_t units = rex::Load32(base, scenes::addr::kEntrantDigitKeys + 4 * uint32_t(seconds % 10));
  // Both digits go to the same point; the flags alone tell the tens place from the units place.
  r.Sprite(tens, p.x, p.y, kTensFlags);
  r.Sprite(units, p.x, p.y, kUnitsFlags);
}

// EntrantListMenuDraw (menu)
void EntrantListMenuDraw(PPCContext& ctx, uint8_t* base) {
  // Read before any guest call, since r3 also carries results and is overwritten by them.
  const uint32_t menu = uint32_t(ctx.r3);
  DrawRecords r(ctx, base);
  r.ClearAnchor();
  if (rex::CallGuestU8(ctx, base, sh::kUiTransitionIsShown, {menu + entrant_list_menu::kTitleTransition}) != 0) {
    DrawTitle(ctx, base, r, menu + entrant_list_menu::kTitleTransition);
  }
  // A hidden list ends the draw, so the countdown never appears without the rows.
  if (rex::CallGuestU8(ctx, base, sh::kUiTransitionIsShown, {menu + entrant_list_menu::kListTransition}) == 0) return;
  DrawRows(ctx, base, r, menu);
  if ((rex::CallGuestU8(ctx, base, online::addr::kOnlineLobbyIsActive) != 0) ||
      rex::CallGuestU8(ctx, base, services::addr::kJoinRequestPendingFor, {0xFFFFFFFFu}) != 0) {
    DrawCountdown(base, r, menu);
  }
}

}  // namespace

REX_GUEST_FUNCTION(scenes::addr::kEntrantListMenuDraw, EntrantListMenuDraw)

}  // namespace game::scenes
