// The emulated run's heads-up text and digits (mode 3): a label and the run value, the caption and
// amount of each live notification, and a second label-and-value group on the anchors of an
// animation that follows the time of sprite slot 208's object.
#include <algorithm>

#include "game/graphics/addresses.h"
#include "game/graphics/text_layout.h"
#include "game/hud/addresses.h"
#include "game/resources/addresses.h"
#include "game/text_draw/addresses.h"
#include "guest/numeric.h"
#include "rex/function_table.h"
#include "run_internal.h"

namespace game::shell::run {
namespace {

using rex::Load32;
using rex::Store32;

constexpr uint32_t kGroupOneSlot = 201, kGroupTwoSlot = 208, kFirstRingSlot = 202;
constexpr uint32_t kLabelText = 0x14F;
constexpr uint32_t kLabelFont = 1, kLabelVariant = 2, kValueFont = 6, kValueVariant = 0, kCaptionFont = 7;
constexpr uint32_t kTextLayout = 7;
constexpr uint32_t kSignKey = 0x2604B2, kSignFlags = 0x400000, kValueDigitFlags = 0x100000;
constexpr uint32_t kQueueA = 7, kQueueB = 0, kCurrentQueue = 0xFFFFFFFFu;
constexpr uint32_t kGroupTwoAsset = 0x110040, kGroupTwoSequence = 0x58B;
constexpr uint32_t kLabelAnchor = 0x589, kValueAnchor = 0x588;
// The mask keeps the 26 low bits, the ones that survive the shift by 6 which EmuSpriteShow applies
// to the same table entry.
constexpr uint32_t kMaxAmount = 99, kAmountMask = 0x3FFFFFF;
// Keeps the last seven digits: 12345678 is drawn as 2345678.
constexpr uint32_t kValueModulus = 10000000;
constexpr uint8_t kGold[3] = {255, 198, 0};

// `field` is a byte offset into the HUD float table, not an index.
float HudFloat(uint8_t* base, uint32_t field) { return rex::LoadF32(base, addr::kEmuHudFloats + field); }

// Guest addresses of three records in EmuRunHudDraw's stack frame, valid until it returns. Both
// groups write into the same records, so a field one of them doesn't set keeps what was there
// before.
struct Records {
  uint32_t text, font, sprite;
};

void SetColour(uint8_t* base, uint32_t record, const uint8_t rgb[3], uint8_t alpha) {
  for (uint32_t k = 0; k < 3; ++k) rex::Store8(base, record + graphics::text_record::kTextColour + k, rgb[k]);
  rex::Store8(base, record + graphics::text_record::kTextColour + 3, alpha);
}
// Pen and line start get the same point; in both pairs y lies 4 bytes after x.
void SetPen(uint8_t* base, uint32_t record, float x, float y) {
  for (uint32_t at : {graphics::text_record::kPenX, graphics::text_record::kLineStartX}) {
    rex::StoreF32(base, record + at, x);
    rex::StoreF32(base, record + at + 4, y);
  }
}
// The text record holds the font record's address, so the font record has to stay in place until
// the text has been printed.
void SetLayout(const Records& r, uint8_t* base) {
  Store32(base, r.text + graphics::text_record::kLayer, kTextLayout);
  Store32(base, r.text + graphics::text_record::kSpace, kCodeWord);
  Store32(base, r.text + graphics::text_record::kFontRef, r.font);
}
// A negative variant skips the selection and leaves the font as the bind set it; captions use
// this.
void BindFont(PPCContext& ctx, uint8_t* base, uint32_t font, uint32_t number, int32_t variant) {
  rex::CallGuest(ctx, base, gfx::kFontRefBind, {font, number});
  if (variant >= 0) rex::CallGuest(ctx, base, gfx::kFontRefSelectVariant, {font, uint32_t(variant)});
}

// The label: font 1, variant 2, the label size and adjustments, gold.
void DrawLabel(PPCContext& ctx, uint8_t* base, const Records& r, float x, float y, uint8_t alpha) {
  BindFont(ctx, base, r.font, kLabelFont, kLabelVariant);
  // The size travels in f1, the guest's first float argument register, so it is loaded right
  // before the call.
  ctx.f1 = HudFloat(base, hud_floats::kLabelSize);
  rex::CallGuest(ctx, base, gfx::kFontRefSetSizeLocalized, {r.font});
  rex::StoreF32(base, r.font + graphics::font_ref::kExtraX, HudFloat(base, hud_floats::kLabelAdjust1));
  rex::StoreF32(base, r.font + graphics::font_ref::kExtraY, HudFloat(base, hud_floats::kLabelAdjust2));
  SetColour(base, r.text, kGold, alpha);
  SetPen(base, r.text, x, y);
  SetLayout(r, base);
  rex::CallGuest(ctx, base, gfx::kTextPrintfDefault,
                 {r.text, addr::kEmuHudFormatA, rex::CallGuestU32(ctx, base, text_draw::addr::kTextGet, {kLabelText})});
}

// The run value: the integer part of the mode block's float, truncated toward zero.
int32_t RunValueShown(PPCContext& ctx, uint8_t* base) {
  // The call leaves its result in f1. The value is cut to 64 bits first and then to its low 32:
  // -2.7 gives -2, and 4294967297.0 gives 1.
  rex::CallGuest(ctx, base, emu_hooks::addr::kModeBlockFloat);
  return int32_t(uint32_t(guest::TruncateToInt64(ctx.f1)));
}

// Writes just the key and x. The y, flags, space and scale come from what the caller stored in the
// descriptor, which lets one descriptor serve a whole row of digits.
void QueueSprite(PPCContext& ctx, uint8_t* base, uint32_t desc, uint32_t key, float x) {
  Store32(base, desc + assets::id_desc_3d::kKey, key);
  rex::StoreF32(base, desc + assets::id_desc_3d::kFloats, x);
  rex::CallGuest(ctx, base, text_draw::addr::kDrawQueueAddDesc, {desc, kQueueA, kQueueB, kCurrentQueue});
}
// `digit` must be 0-9; callers pass a remainder of ten or the tens of an amount capped at 99.
uint32_t DigitKey(uint8_t* base, uint32_t digit) { return Load32(base, addr::kEmuDigitTable + 4 * digit); }

// One notification's caption, sign and amount (at most 99) beside its sprite.
void DrawNotification(PPCContext& ctx, uint8_t* base, const Records& r, uint32_t index, float tx, float ty) {
  static constexpr uint8_t kWhite[3] = {255, 255, 255};
  BindFont(ctx, base, r.font, kCaptionFont, -1);
  SetPen(base, r.text, tx + HudFloat(base, hud_floats::kCaptionOffsetX), ty + HudFloat(base, hud_floats::kCaptionOffsetY));
  SetColour(base, r.text, kWhite, 255);
  rex::StoreF32(base, r.font + graphics::font_ref::kExtraX, HudFloat(base, hud_floats::kCaptionAdjust));
  SetLayout(r, base);
  rex::CallGuest(ctx, base, gfx::kTextPrintfDefault,
                 {r.text, addr::kEmuHudFormatA, Load32(base, addr::kEmuCaptionTable + 4 * index)});

  // Capping at 99 keeps the amount to two digits, so a / 10 below is a valid digit: a table value
  // of 150 shows as 99.
  const uint32_t a = std::min(Load32(base, addr::kEmuAmountTable + 4 * index) & kAmountMask, kMaxAmount);
  const uint32_t desc = r.sprite;
  // Set up again for each notification, because the one before left its digit scale and flags in
  // the shared descriptor.
  rex::CallGuest(ctx, base, hud::addr::kSpriteDescInit, {desc});
  rex::StoreF32(base, desc + assets::id_desc_3d::kFloats + 4, ty + HudFloat(base, hud_floats::kDigitOffsetY));
  Store32(base, desc + assets::id_desc_3d::kDrawFlags, kSignFlags);
  Store32(base, desc + assets::id_desc_3d::kSpace, kCodeWord);
  // This place has two uses. With 7 the sign stands here and the 7 at the ones offset; with 42 the
  // sign moves to the two-digit offset and the 4 takes this place.
  const float one_digit = tx + HudFloat(base, hud_floats::kSignOffsetOneDigit);
  QueueSprite(ctx, base, desc, kSignKey, a >= 10 ? tx + HudFloat(base, hud_floats::kSignOffsetTwoDigits) : one_digit);
  // Stored after the sign has been queued, so the scale applies to the digits alone.
  const float scale = HudFloat(base, hud_floats::kDigitScale);
  rex::StoreF32(base, desc + assets::id_desc_3d::kScale, scale);
  rex::StoreF32(base, desc + assets::id_desc_3d::kScale + 4, scale);
  QueueSprite(ctx, base, desc, DigitKey(base, a % 10), tx + HudFloat(base, hud_floats::kOnesOffsetX));
  if (a >= 10) QueueSprite(ctx, base, desc, DigitKey(base, a / 10), one_digit);
}

// Draws the label and run value at the points LoadAnchors stored, then the notifications. As the
// ring is walked here, captions and amounts appear only while slot 201 is occupied.
void DrawGroupOne(PPCContext& ctx, uint8_t* base, const Records& r) {
  DrawLabel(ctx, base, r, rex::LoadF32(base, kNotify + notify_state::kLabelPoint), rex::LoadF32(base, kNotify + notify_state::kLabelPoint + 4),
            255);

  BindFont(ctx, base, r.font, kValueFont, kValueVariant);
  rex::StoreF32(base, r.font + graphics::font_ref::kExtraX, HudFloat(base, hud_floats::kValueAdjust));
  const int32_t n = RunValueShown(ctx, base);
  SetColour(base, r.text, kGold, 255);
  SetPen(base, r.text, rex::LoadF32(base, kNotify + notify_state::kValuePoint), rex::LoadF32(base, kNotify + notify_state::kValuePoint + 4));
  SetLayout(r, base);
  rex::CallGuest(ctx, base, gfx::kTextPrintfFlags, {r.text, 2, addr::kEmuHudFormatB, uint32_t(n)});

  // The slot's object fills a whole layout point (96 bytes); its anchor point is the position.
  rex::GuestStackFrame frame(ctx, base, assets::layout_point::kSize);
  const uint32_t transform = frame.Local();
  // The ring position is the next entry to be written, so the one before it is the newest. From
  // position 2 the walk visits 1, 0, 5, 4, 3, 2.
  int32_t j = int32_t(Load32(base, kNotify + notify_state::kRingPosition)) - 1;
  for (uint32_t k = 0; k < notify_state::kRingSize; ++k, --j) {
    // Wraps below zero and also pulls in a stored position past the ring: 9 gives j = 8, which
    // becomes 5.
    if (j < 0 || j >= int32_t(notify_state::kRingSize)) j = int32_t(notify_state::kRingSize) - 1;
    const uint32_t slot = kFirstRingSlot + uint32_t(j);
    if (uint32_t(rex::CallGuest(ctx, base, res::kSpriteSlotGetId, {slot})) == 0) continue;
    // The guest answers with a byte, so the upper bits of the result are masked off.
    if ((rex::CallGuest(ctx, base, res::kSpriteSlotIsFinished, {slot}) & 0xFF) != 0) continue;
    // Ring entries are the state's own, but only 0-16 name a notification.
    const int32_t index = int32_t(Load32(base, kNotify + notify_state::kRing + 4 * uint32_t(j)));
    if (index < 0 || index >= int32_t(notify_state::kNotificationCount)) continue;
    if (uint32_t(rex::CallGuest(ctx, base, res::kSpriteSlotQueryState, {slot, transform})) == 0) continue;
    const float tx = rex::LoadF32(base, transform + assets::layout_point::kPoint);
    const float ty = rex::LoadF32(base, transform + assets::layout_point::kPoint + 4);
    DrawNotification(ctx, base, r, uint32_t(index), tx, ty);
  }
}

void DrawGroupTwo(PPCContext& ctx, uint8_t* base, const Records& r) {
  rex::CallGuest(ctx, base, res::kSpriteSlotGetFloat, {kGroupTwoSlot});
  // Copied at once, since later guest calls may overwrite f1.
  const float time = float(ctx.f1);
  rex::GuestStackFrame frame(ctx, base, AnchorPose::kBytes);
  AnchorPose pose(ctx, base, frame.Local(), kGroupTwoAsset, kGroupTwoSequence, time);
  // Find gives 0 when the pose has no such part; label and value are looked up separately, so
  // either can be drawn without the other.
  if (const uint32_t anchor = pose.Find(kLabelAnchor)) {
    const float opacity = rex::LoadF32(base, anchor + assets::layout_point::kOpacity);
    // The scaled opacity is truncated and then cut to its low byte, so the product has to stay
    // within 0-255 to come out unchanged.
    const uint8_t alpha = uint8_t(uint32_t(guest::TruncateToInt32(opacity * HudFloat(base, hud_floats::kAnchorAlphaScale))));
    DrawLabel(ctx, base, r, AnchorX(base, anchor), AnchorY(base, anchor), alpha);
  }
  if (const uint32_t anchor = pose.Find(kValueAnchor)) {
    // A negative value would index the digit table backwards; it draws as 0.
    uint32_t n = uint32_t(std::max(RunValueShown(ctx, base), 0)) % kValueModulus;
    const uint32_t desc = r.sprite;
    rex::CallGuest(ctx, base, hud::addr::kSpriteDescInit, {desc});
    Store32(base, desc + assets::id_desc_3d::kDrawFlags, kValueDigitFlags);
    Store32(base, desc + assets::id_desc_3d::kSpace, kCodeWord);
    rex::StoreF32(base, desc + assets::id_desc_3d::kFloats + 4, AnchorY(base, anchor));
    const float step = HudFloat(base, hud_floats::kValueDigitStep);
    // The anchor marks the ones digit and the number grows to the left: 305 puts 5 at x, 0 at x -
    // step and 3 at x - 2 * step.
    float x = AnchorX(base, anchor);
    // Testing at the end lets a value of 0 still draw one digit.
    do {
      QueueSprite(ctx, base, desc, DigitKey(base, n % 10), x);
      x -= step;
      n /= 10;
    } while (n != 0);
  }
}

// Runs both groups on one set of records; each group is drawn only if its sprite slot holds an
// object.
void EmuRunHudDraw(PPCContext& ctx, uint8_t* base) {
  if (rex::CallGuestU32(ctx, base, emu_hooks::addr::kGetMode) != 3) return;
  // One frame holds the text, font and sprite records back to back; the offsets in the next line
  // must follow the same order as this sum.
  rex::GuestStackFrame frame(ctx, base, graphics::text_record::kSize + graphics::font_ref::kSize + assets::id_desc_3d::kSize);
  const Records r{frame.Local(), frame.Local(graphics::text_record::kSize), frame.Local(graphics::text_record::kSize + graphics::font_ref::kSize)};
  // The records are initialised once, before both groups. Group two therefore starts with the text
  // and font fields group one left, and DrawLabel sets again those it depends on.
  rex::CallGuest(ctx, base, gfx::kTextDrawRecordInit, {r.text});
  rex::CallGuest(ctx, base, gfx::kFontRefInit, {r.font});
  rex::CallGuest(ctx, base, assets::addr::kIdObjectDescInit3D, {r.sprite});
  if (uint32_t(rex::CallGuest(ctx, base, res::kSpriteSlotGetId, {kGroupOneSlot})) != 0) DrawGroupOne(ctx, base, r);
  if (uint32_t(rex::CallGuest(ctx, base, res::kSpriteSlotGetId, {kGroupTwoSlot})) != 0) DrawGroupTwo(ctx, base, r);
}

}  // namespace

REX_GUEST_FUNCTION(addr::kEmuRunHudDraw, EmuRunHudDraw)

}  // namespace game::shell::run
