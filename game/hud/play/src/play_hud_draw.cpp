// The play heads-up task's drawing: hint texts placed by the layout elements of the display objects
// in sprite slots 70/71, 74 and 91, and the record boxes (mode 1: the best times of the records table;
// mode 3: the three best values of options record 0). Free texts (the hints, text 263) are printed
// as the argument of the one-argument format, never as a format of their own.
#include <algorithm>

#include "game/assets/addresses.h"
#include "game/assets/id_object_layout.h"
#include "game/bridges/addresses.h"
#include "game/emu_hooks/addresses.h"
#include "game/graphics/addresses.h"
#include "game/graphics/text_layout.h"
#include "game/hud/addresses.h"
#include "game/hud/play_hud_layout.h"
#include "game/input/addresses.h"
#include "game/resources/addresses.h"
#include "game/services/addresses.h"
#include "game/shell/addresses.h"
#include "game/text_draw/addresses.h"
#include "game/top_level/addresses.h"
#include "guest/containers.h"
#include "guest/numeric.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"

namespace game::hud {
namespace {

constexpr uint32_t kStringSize = guest::GuestString::kSize;

// Game data of the image: layout floats and the hint strings.
constexpr uint32_t kGroupAFontSize = 0x82074FD4, kSmallFontSize = 0x82046A70, kSmallSpacing = 0x82046A6C;
constexpr uint32_t kValueSpacing = 0x82046A68;
// The two hints are handed on as string addresses, while the float entries around them are read
// through F32 at the point of use.
constexpr uint32_t kHint = 0x82047618, kHintAlternative = 0x8204761C;
// The array holds addresses, one for each group 0 to 2; the x itself still has to be loaded.
constexpr uint32_t kBoxY = 0x82047614, kBoxX[3] = {0x82047610, 0x8204760C, 0x82047608};
constexpr uint32_t kBoxXVariant0 = 0x82047604, kBoxXVariant1 = 0x82047600;
constexpr uint32_t kBoxFontSize = 0x82047130, kBoxWidth = 0x820475E0, kBoxHeight = 0x820475DC;
constexpr uint32_t kBoxTextX = 0x820475D8, kBoxNumberX = 0x820475D4, kBoxValueY = 0x820475D0;
constexpr uint32_t kValueFontWidth = 0x82047118, kValueFontHeight = 0x820470DC;

// Element map nodes: key at +12, the 96-byte layout element from +16 (x +80, y +84, opacity +104).
constexpr uint32_t kNodeX = 80, kNodeY = 84, kNodeOpacity = 104;
constexpr uint32_t kElementNodeSize = 116;
constexpr uint32_t kCentred = 0x28, kLeft = 8, kRight = 2, kSpace = 13, kLayer = 8;
constexpr uint32_t kKeyPlain = 0x0B0029, kKeyAlternative = 0x10003E;
constexpr int32_t kGroupBText = 250, kGroupCText = 263, kBoxLabel = 262;

float F32(uint8_t* base, uint32_t a) { return rex::LoadF32(base, a); }

// Red goes into the top byte and alpha into the lowest, so the label colour 255, 198, 0, 255
// becomes 0xFFC600FF.
void Colour(uint8_t* base, uint32_t at, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  rex::Store32(base, at, uint32_t(r) << 24 | uint32_t(g) << 16 | uint32_t(b) << 8 | a);
}
// The line start moves together with the pen, so a text placed here keeps no line origin from an
// earlier one.
void Place(uint8_t* base, uint32_t record, float x, float y) {
  rex::StoreF32(base, record + graphics::text_record::kPenX, x);
  rex::StoreF32(base, record + graphics::text_record::kPenY, y);
  rex::StoreF32(base, record + graphics::text_record::kLineStartX, x);
  rex::StoreF32(base, record + graphics::text_record::kLineStartY, y);
}
// The sizes travel in f1 and f2 and not in the argument list, so a call overwrites any floats the
// caller still has there.
void SetSize(PPCContext& ctx, uint8_t* base, uint32_t font, float w, float h) {
  ctx.f1 = w;
  ctx.f2 = h;
  rex::CallGuest(ctx, base, gfx::kFontRefSetSize, {font});
}
void Font(PPCContext& ctx, uint8_t* base, uint32_t font, uint32_t number, uint32_t variant) {
  rex::CallGuest(ctx, base, gfx::kFontRefBind, {font, number});
  rex::CallGuest(ctx, base, gfx::kFontRefSelectVariant, {font, variant});
}

// The common part of both boxes: panel, strip, label, then the value font.
void BoxFrame(PPCContext& ctx, uint8_t* base, uint32_t record, uint32_t font, float x, float y) {
  // The callers rely on what is left behind at the end: value font, white text, layer and font
  // reference are set here, so they only place the pen and print.
  Font(ctx, base, font, 1, 2);
  SetSize(ctx, base, font, F32(base, kBoxFontSize), F32(base, kBoxFontSize));
  rex::StoreF32(base, font + graphics::font_ref::kExtraX, F32(base, kSmallSpacing));
  rex::GuestStackFrame frame(ctx, base, 16);
  // The rectangle is four floats, x, y, width and height, and serves both the panel and the strip.
  const uint32_t rect = frame.Local();
  rex::StoreF32(base, rect + 0, x);
  rex::StoreF32(base, rect + 4, y);
  rex::StoreF32(base, rect + 8, F32(base, kBoxWidth));
  rex::StoreF32(base, rect + 12, F32(base, kBoxHeight));
  Colour(base, record + graphics::text_record::kQuadColour, 0, 0, 0, 191);
  // The record holds the address of the font reference, so the later Font and SetSize calls on it
  // need no second store.
  rex::Store32(base, record + graphics::text_record::kFontRef, font);
  rex::Store32(base, record + graphics::text_record::kLayer, kLayer);
  rex::CallGuest(ctx, base, gfx::kSpriteQueueDraw, {record, rect, kSpace});
  // Only the height changes: the strip keeps the panel's x, y and width and is queued after it,
  // opaque where the panel has alpha 191.
  rex::StoreF32(base, rect + 12, F32(base, kSmallFontSize));
  Colour(base, record + graphics::text_record::kQuadColour, 0, 0, 0, 255);
  rex::CallGuest(ctx, base, gfx::kSpriteQueueDraw, {record, rect, kSpace});
  Colour(base, record + graphics::text_record::kTextColour, 255, 198, 0, 255);
  rex::Store32(base, record + graphics::text_record::kSpace, kSpace);
  Place(base, record, x + F32(base, kBoxTextX), y + 1.0f);
  // A zero label leaves out this text alone; the value font is still set up for the caller.
  if (const uint32_t label = rex::CallGuestU32(ctx, base, text_draw::addr::kTextGet, {kBoxLabel})) {
    rex::CallGuest(ctx, base, gfx::kTextPrintfFlags, {record, kLeft, top_level::addr::kOneTextFormat, label});
  }
  Font(ctx, base, font, 6, 0);
  SetSize(ctx, base, font, F32(base, kValueFontWidth), F32(base, kValueFontHeight));
  rex::StoreF32(base, font + graphics::font_ref::kExtraX, F32(base, kValueSpacing));
  Colour(base, record + graphics::text_record::kTextColour, 255, 255, 255, 255);
  rex::Store32(base, record + graphics::text_record::kSpace, kSpace);
}

// (task, record, font, time; f1 x, f2 y): the time as minutes, seconds and hundredths.
void PlayHudDrawTimeBox(PPCContext& ctx, uint8_t* base) {
  // The arguments are copied out first because BoxFrame makes guest calls on the same context, and
  // its SetSize writes f1 and f2.
  const uint32_t record = uint32_t(ctx.r4), font = uint32_t(ctx.r5), time = uint32_t(ctx.r6);
  const float x = float(ctx.f1), y = float(ctx.f2);
  BoxFrame(ctx, base, record, font, x, y);
  Place(base, record, x + F32(base, kBoxTextX), y + F32(base, kBoxValueY));
  rex::GuestStackFrame frame(ctx, base, kStringSize);
  const uint32_t text = frame.Local();
  // The temporary handle ends with this statement while the string in the frame lives on, so the
  // string needs an explicit Release, and only after the print has used its data.
  guest::GuestString(ctx, base, text).Construct();
  rex::CallGuest(ctx, base, emu_hooks::addr::kFormatTimeMinSecHundredths, {text, time});
  guest::GuestString s(ctx, base, text);
  rex::CallGuest(ctx, base, gfx::kTextPrintfFlags, {record, kLeft, top_level::addr::kOneTextFormat, s.data()});
  s.Release();
}

// (task, record, font, value; f1 x, f2 y): the value through the number format.
void PlayHudDrawNumberBox(PPCContext& ctx, uint8_t* base) {
  // As in the time box, the registers must be read before BoxFrame reuses them; the task in r3 is
  // not needed.
  const uint32_t record = uint32_t(ctx.r4), font = uint32_t(ctx.r5), value = uint32_t(ctx.r6);
  const float x = float(ctx.f1), y = float(ctx.f2);
  BoxFrame(ctx, base, record, font, x, y);
  Place(base, record, x + F32(base, kBoxNumberX), y + F32(base, kBoxValueY));
  rex::CallGuest(ctx, base, gfx::kTextPrintfFlags, {record, kRight, addr::kNumberFormat, value});
}

// Holds the working state of one draw: a single guest stack frame cut into element map, layout
// descriptor, text record and font reference, which the groups share and set up again in turn.
class HudDraw {
 public:
  // The frame is laid out in order: 16 bytes for the map, then descriptor, record and font. Each
  // address is derived from the one before it, so a changed size moves everything behind it.
  HudDraw(PPCContext& ctx, uint8_t* base, uint32_t task)
      : ctx_(ctx), base_(base), task_(task), frame_(ctx, base, 16 + assets::id_desc::kSize + graphics::text_record::kSize + graphics::font_ref::kSize),
        map_(frame_.Local()), desc_(map_ + 16), record_(desc_ + assets::id_desc::kSize), font_(record_ + graphics::text_record::kSize) {
    Map().Construct();
    rex::CallGuest(ctx, base, assets::addr::kIdObjectDescInit, {desc_});
    rex::CallGuest(ctx, base, gfx::kTextDrawRecordInit, {record_});
    rex::CallGuest(ctx, base, gfx::kFontRefInit, {font_});
    // Just the low byte of the flag's result counts; the choice is between two string addresses,
    // and nothing is loaded here.
    hint_ = (rex::CallGuest(ctx, base, services::addr::kTextVariantFlag) & 0xFF) ? kHintAlternative : kHint;
    const bool plain = (rex::CallGuest(ctx, base, addr::kOptionsSettingIsZero) & 0xFF) == 0;
    rex::Store32(base, desc_ + assets::id_desc::kKey, plain ? kKeyPlain : kKeyAlternative);
    scale_ = F32(base, assets::addr::kColourFactor);
  }
  // The descriptor carries a key map of its own, which is released besides the element map.
  // Members are destroyed after this body, so the frame still exists while both maps are being
  // released.
  ~HudDraw() {
    guest::GuestMap(ctx_, base_, desc_ + assets::id_desc::kKeyMap, assets::kKeyMapNodeSize).Release();
    Map().Release();
  }

  // GroupA has to come first: it sets no kExtraX, so after SmallFont or BoxFrame it could print
  // with their spacing. A group that returns early does not stop the ones after it.
  void Run() {
    GroupA();
    GroupB(74, false);
    GroupB(91, true);
    Boxes();
  }

 private:
  // Makes a new handle for each use; the map's state is in the guest frame, so handles can come
  // and go.
  guest::GuestMap Map() { return guest::GuestMap(ctx_, base_, map_, kElementNodeSize); }

  void Layout(uint32_t set, uint32_t slot) {
    // Slots 74 and 91 both use set 797 and element 1032, so without the clear a node left by the
    // first could be found for the second.
    Map().Clear();
    rex::Store32(base_, desc_ + assets::id_desc::kElementKey, set);
    rex::CallGuest(ctx_, base_, resources::addr::kSpriteSlotGetFloat, {slot});
    // The slot's float comes back in f1 and has to be taken before another guest call replaces it.
    rex::StoreF32(base_, desc_ + assets::id_desc::kStartOverride, float(ctx_.f1));
    rex::CallGuest(ctx_, base_, assets::addr::kIdObjectApplyDesc, {desc_, map_});
  }
  // Places the record at the element and sets its colour; false when the layout lacks it.
  bool At(uint32_t element, uint8_t r, uint8_t g, uint8_t b) {
    const uint32_t node = Map().Find(element);
    // On a missing element the record keeps its former place and colour, so callers must not print
    // after false.
    if (node == Map().End()) return false;
    const float product = F32(base_, node + kNodeOpacity) * scale_;
    // The product is truncated, not rounded, and its low byte kept: 127.9 gives 127, and 256.0
    // would give 0.
    const uint8_t alpha = uint8_t(uint64_t(guest::TruncateToInt64(product)) & 0xFF);
    Colour(base_, record_ + graphics::text_record::kTextColour, r, g, b, alpha);
    rex::Store32(base_, record_ + graphics::text_record::kSpace, kSpace);
    Place(base_, record_, F32(base_, node + kNodeX), F32(base_, node + kNodeY));
    return true;
  }
  void Print(uint32_t text) {
    if (text != 0) rex::CallGuest(ctx_, base_, gfx::kTextPrintfFlags, {record_, kCentred, top_level::addr::kOneTextFormat, text});
  }
  // Unlike GroupA this also stores the spacing, so what it prints does not depend on which font
  // was used before.
  void SmallFont() {
    Font(ctx_, base_, font_, 1, 2);
    SetSize(ctx_, base_, font_, F32(base_, kSmallFontSize), F32(base_, kSmallFontSize));
    rex::StoreF32(base_, font_ + graphics::font_ref::kExtraX, F32(base_, kSmallSpacing));
    rex::Store32(base_, record_ + graphics::text_record::kLayer, kLayer);
    rex::Store32(base_, record_ + graphics::text_record::kFontRef, font_);
  }

  void GroupA() {
    uint32_t slot = 70, set = 805;
    // Slot 70 has precedence and goes with set 805; slot 71 with set 806 is tried only when 70 is
    // empty, and with both empty nothing is drawn.
    if (rex::CallGuestU32(ctx_, base_, resources::addr::kSpriteSlotGetId, {70}) == 0) {
      if (rex::CallGuestU32(ctx_, base_, resources::addr::kSpriteSlotGetId, {71}) == 0) return;
      slot = 71;
      set = 806;
    }
    Font(ctx_, base_, font_, 1, 2);
    SetSize(ctx_, base_, font_, F32(base_, kGroupAFontSize), F32(base_, kGroupAFontSize));
    rex::Store32(base_, record_ + graphics::text_record::kLayer, kLayer);
    rex::Store32(base_, record_ + graphics::text_record::kFontRef, font_);
    Layout(set, slot);
    // The elements are independent: one that the layout lacks is passed over and the others are
    // still printed.
    for (uint32_t element : {1032u, 1054u, 1556u}) {
      if (At(element, 0, 0, 0)) Print(hint_);
    }
  }

  // Slot 74 prints text 250 followed by the hint; slot 91, with a user on the task player's pad,
  // prints text 263.
  void GroupB(uint32_t slot, bool user_text) {
    if (rex::CallGuestU32(ctx_, base_, resources::addr::kSpriteSlotGetId, {slot}) == 0) return;
    if (user_text) {
      const uint32_t pad = uint32_t(rex::CallGuest(ctx_, base_, input::addr::kInputPlayerPad, {rex::Load32(base_, task_ + play_hud::kPlayer)}));
      // A zero state in the low byte ends the group before any font or layout work is done.
      if ((rex::CallGuest(ctx_, base_, services::addr::kUserSlotState, {pad, 0}) & 0xFF) == 0) return;
    }
    SmallFont();
    Layout(797, slot);
    if (!At(1032, 255, 255, 255)) return;
    if (user_text) {
      Print(rex::CallGuestU32(ctx_, base_, text_draw::addr::kTextGet, {kGroupCText}));
    } else if (const uint32_t format =
                   rex::CallGuestU32(ctx_, base_, text_draw::addr::kTextGet, {kGroupBText})) {
      // Text 250 is itself the format here and hint_ its single argument, so the text must go on
      // accepting exactly one string.
      rex::CallGuest(ctx_, base_, gfx::kTextPrintfFlags, {record_, kCentred, format, hint_});
    }
  }

  // x_at is the address of the x float. The box is called by guest address, so its position has to
  // go through f1 and f2.
  void TimeBox(uint32_t time, uint32_t x_at) {
    ctx_.f1 = F32(base_, x_at);
    ctx_.f2 = F32(base_, kBoxY);
    rex::CallGuest(ctx_, base_, addr::kPlayHudDrawTimeBox, {task_, record_, font_, time});
  }

  void Boxes() {
    const uint32_t mode = uint32_t(rex::CallGuest(ctx_, base_, emu_hooks::addr::kGetMode));
    const uint32_t phase = rex::Load32(base_, task_ + play_hud::kPhase);
    if (mode == 1) {
      const uint32_t t = uint32_t(rex::CallGuest(ctx_, base_, shell::addr::kOptionsRecordsTable));
      // Reads the word at +4 of a 40-byte run record in the mode 1 part of the table. Group 1,
      // variant 1 is record 3, so the offset is 960 + 120 + 4 = 1084.
      const auto best = [&](uint32_t g, uint32_t c) { return rex::Load32(base_, t + 960 + 40 * (2 * g + c) + 4); };
      if (phase == 1) {
        // One box for each group shows the smaller of its two variants, compared as unsigned
        // words: 3600 and 3480 give 3480.
        for (uint32_t g = 0; g < 3; ++g) TimeBox(std::min(best(g, 0), best(g, 1)), kBoxX[g]);
      } else if (phase == 3) {
        const uint32_t g = uint32_t(rex::CallGuest(ctx_, base_, bridges::addr::kEmuReadMode501460));
        // Six records end the table, so an index above 2 would read beyond it.
        if (g > 2) return;
        // Phase 3 shows both variants of the current group side by side instead of their minimum.
        TimeBox(best(g, 0), kBoxXVariant0);
        TimeBox(best(g, 1), kBoxXVariant1);
      }
    } else if (mode == 3 && phase == 1) {
      const uint32_t w = uint32_t(rex::CallGuest(ctx_, base_, shell::addr::kOptionsBestValues));
      for (uint32_t g = 0; g < 3; ++g) {
        // f1 and f2 are set again for each box because drawing the previous one has overwritten
        // them.
        ctx_.f1 = F32(base_, kBoxX[g]);
        ctx_.f2 = F32(base_, kBoxY);
        rex::CallGuest(ctx_, base_, addr::kPlayHudDrawNumberBox, {task_, record_, font_, rex::Load32(base_, w + 4 * g)});
      }
    }
  }

  PPCContext& ctx_;
  uint8_t* base_;
  uint32_t task_;
  // Must stay declared before the four addresses: members are initialised in declaration order,
  // and map_ is taken from this frame.
  rex::GuestStackFrame frame_;
  uint32_t map_, desc_, record_, font_;
  uint32_t hint_ = 0;
  float scale_ = 0.0f;
};

// The temporary lives to the end of the statement, so setup, drawing and the release of both maps
// all happen within this one call.
void PlayHudTaskDraw(PPCContext& ctx, uint8_t* base) {
  HudDraw(ctx, base, uint32_t(ctx.r3)).Run();
}

}  // namespace

// HudDraw reaches the two box functions through these addresses, not by a direct C++ call.
REX_GUEST_FUNCTION(addr::kPlayHudTaskDraw, PlayHudTaskDraw)
REX_GUEST_FUNCTION(addr::kPlayHudDrawTimeBox, PlayHudDrawTimeBox)
REX_GUEST_FUNCTION(addr::kPlayHudDrawNumberBox, PlayHudDrawNumberBox)

}  // namespace game::hud
