#pragma once
// What the lobby's views share: the records of one draw on the guest stack (text record, font
// reference, sprite descriptor, anchors), the alpha rule, the settings rows and guarded text prints.

#include <cstdint>
#include <initializer_list>

#include "game/graphics/addresses.h"
#include "game/graphics/text_layout.h"
#include "game/hud/draw_desc_layout.h"
#include "game/online/addresses.h"
#include "game/online/lobby_layout.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"

namespace game::online::view {

constexpr uint32_t kSpace = 13, kLayer = 12, kTopLayer = 16;
constexpr uint32_t kHostIcon = 0x260523;
// The lobby fields the views test for the status hints: quick match blocks the open-slot hint, a
// chosen invitation is the second hint.
constexpr uint32_t kHintBlockFlag = lobby::kQuickMatch, kSecondHintFlag = lobby::kInvitationChoice;
constexpr uint32_t kMaxListed = 32;  // the most sessions either search keeps
constexpr uint32_t kNoText = 0xFFFFFFFFu;  // an id formed from a value outside its group: nothing is asked for

inline uint32_t Call(PPCContext& ctx, uint8_t* base, uint32_t f, std::initializer_list<uint64_t> args = {}) {
  rex::CallGuest(ctx, base, f, args);
  return uint32_t(ctx.r3);
}
inline float F32(const uint8_t* base, uint32_t at) { return rex::LoadF32(base, at); }

struct Point {
  float x = 0, y = 0, fade = 0;
};

// The alpha byte of a fade: the product with the alpha scale truncated toward zero, its low 8 bits.
uint8_t Alpha(const uint8_t* base, float fade);

// The records of one draw; the font reference is bound to the text record.
class DrawRecords {
 public:
  DrawRecords(PPCContext& ctx, uint8_t* base, bool with_desc);
  // Anchor n of a transition into anchor record i; a missing element leaves the record as it was.
  Point Anchor(uint32_t transition, uint32_t element, bool rebuild, uint32_t i = 0);
  void Colour(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
  void Place(float x, float y);  // start and pen position, mode 13
  void Layer(uint32_t layer);
  void Bind(uint32_t font, int32_t variant = -1);
  void Size(float w, float h);
  void SizeLocalized(float s);
  void Spacing(float first);
  void Spacing(float first, float second);
  // Prints text id n through the plain format (flags 0 = TextPrintfDefault); a missing text prints nothing.
  void PrintId(uint32_t id, uint32_t flags);
  // Prints two texts through a two-argument format; nothing when either is missing.
  void PrintPair(uint32_t format, uint32_t first_id, uint32_t second_id, uint32_t flags);
  void PrintLiteral(uint32_t text, uint32_t flags);
  // Draws a guest wide name of at most `max_units` units, stopping at its terminator.
  void Name(uint32_t name, uint32_t max_units);
  void ResetDesc();
  void Sprite(uint32_t key, float x, float y, uint32_t flags);
  // The text record's box from two corners, laid with TextRecordSetPosition (sets the box flag).
  void Box(float x, float y, float w, float h);
  uint32_t record() const { return record_; }
  uint32_t font() const { return font_; }
  uint32_t desc() const { return desc_; }
  uint32_t scratch() const { return scratch_; }

 private:
  PPCContext& ctx_;
  uint8_t* base_;
  rex::GuestStackFrame frame_;
  uint32_t record_, font_, desc_, anchors_, scratch_;
};

// The value text id of settings row `row` (0-4) for the settings bytes at `settings` (setting k at
// +k), or kNoText when a setting lies outside its group: other consoles send these bytes.
uint32_t SettingValueText(const uint8_t* base, uint32_t settings, uint32_t row);
extern const uint32_t kSettingElements[5];
extern const uint32_t kSettingLabels[5];

// The status-line set-up every producer of the status line uses.
void StatusLineSetUp(const uint8_t* base, DrawRecords& r, uint32_t lobby_at);

}  // namespace game::online::view
