// The pause controller's drawing: the rewind panel over the rewind picture, the result banner of a
// finished race and the upload message. Everything is built and released within the call.

#include "game/assets/id_object_layout.h"
#include "game/emu_hooks/addresses.h"
#include "game/graphics/addresses.h"
#include "game/graphics/text_layout.h"
#include "game/hud/addresses.h"
#include "game/services/addresses.h"
#include "guest/containers.h"
#include "pause_internal.h"
#include "rex/function_table.h"

namespace game::bridges::pause {
namespace {

using rex::Load32;
using rex::Store32;

// Colours are 24-bit rgb. They are shifted left by 8 when stored so that the opacity fills the low
// byte: kMarked with opacity byte 0x80 becomes 0xFFC60080.
constexpr uint32_t kWhite = 0xFFFFFF, kMarked = 0xFFC600, kBlack = 0x000000;
constexpr uint32_t kShadowBody = 0x3C3F48, kFirstWord = 0xEE0000;
constexpr uint32_t kPanelKey = 0x00110044, kPanelSet = 1389;
constexpr uint32_t kCounterEntry = 1398;
constexpr uint32_t kCounterSprite = 0x002604A6, kSymbolSprite = 0x002604A7;
constexpr uint32_t kBannerTitleText = 334, kUploadText = 710;

// Mirrors the three consecutive floats that Refresh reads back: x at 0, y at 4, opacity at 8.
struct Point {
  float x, y, opacity;
};

// The text-draw record and font reference of one call, on the guest stack.
class Pen {
 public:
  // One guest frame holds the record, then the font reference, then the 32 scratch bytes. All
  // three addresses die with the Pen, so none may be kept after it.
  Pen(PPCContext& ctx, uint8_t* base)
      : ctx_(ctx), base_(base), frame_(ctx, base, graphics::text_record::kSize + graphics::font_ref::kSize + 32), record_(frame_.Local()),
        font_(frame_.Local(graphics::text_record::kSize)), scratch_(frame_.Local(graphics::text_record::kSize + graphics::font_ref::kSize)) {
    rex::CallGuest(ctx, base, gfx::kTextDrawRecordInit, {record_});
    rex::CallGuest(ctx, base, gfx::kFontRefInit, {font_});
    // Set after the init calls, so that these values are the ones that stand when something is
    // printed.
    Store32(base, record_ + graphics::text_record::kLayer, 16);
    // The record holds the font reference's address, so a later Bind, Variant or size change
    // reaches the next print without touching the record again.
    Store32(base, record_ + graphics::text_record::kFontRef, font_);
  }
  uint32_t record() const { return record_; }
  uint32_t font() const { return font_; }
  uint32_t scratch() const { return scratch_; }  // 32 bytes for a point, a box or a measure

  void Colour(uint32_t rgb, float opacity) {
    Store32(base_, record_ + graphics::text_record::kTextColour, rgb << 8 | OpacityByte(base_, opacity));
    Store32(base_, record_ + graphics::text_record::kSpace, 13);
  }
  // Moves both the pen and the start of the line, y lying 4 bytes after x in each. A print without
  // a preceding At goes on from where the last one left the pen.
  void At(float x, float y) {
    for (uint32_t pen : {graphics::text_record::kPenX, graphics::text_record::kLineStartX}) {
      rex::StoreF32(base_, record_ + pen, x);
      rex::StoreF32(base_, record_ + pen + 4, y);
    }
  }
  void Bind(uint32_t font_number) { rex::CallGuest(ctx_, base_, gfx::kFontRefBind, {font_, font_number}); }
  void Variant(uint32_t selector) { rex::CallGuest(ctx_, base_, gfx::kFontRefSelectVariant, {font_, selector}); }
  void Size(float width, float height) {
    // Float arguments travel in f1 and f2, outside CallGuest's argument list, so they must be set
    // directly before the call.
    ctx_.f1 = width, ctx_.f2 = height;
    rex::CallGuest(ctx_, base_, gfx::kFontRefSetSize, {font_});
  }
  void SizeLocalized(float size) {
    ctx_.f1 = size;
    rex::CallGuest(ctx_, base_, gfx::kFontRefSetSizeLocalized, {font_});
  }
  // The proportional list font of the legend and the upload message.
  void ListFont() {
    Bind(1);
    Variant(2);
    SizeLocalized(F32(base_, addr::kPauseListFontSize));
    // The two extras are stored straight into the font reference, after the font, variant and size
    // calls have run on it.
    rex::StoreF32(base_, font_ + graphics::font_ref::kExtraX, F32(base_, addr::kPauseListExtraX));
    rex::StoreF32(base_, font_ + graphics::font_ref::kExtraY, F32(base_, kLineGap));
  }
  void Print(uint32_t format, uint32_t text) { rex::CallGuest(ctx_, base_, gfx::kTextPrintfDefault, {record_, format, text}); }
  void PrintFlags(uint32_t flags, uint32_t format, uint32_t value) {
    rex::CallGuest(ctx_, base_, gfx::kTextPrintfFlags, {record_, flags, format, value});
  }

 private:
  PPCContext& ctx_;
  uint8_t* base_;
  // Must stay declared before the three addresses: members are initialised in declaration order,
  // and the addresses are taken from this frame.
  rex::GuestStackFrame frame_;
  uint32_t record_, font_, scratch_;
};

// Reads the point of one key from a transition. The callers pass rebuild 1 for their first key and
// 0 for the others of the same transition. The result is a copy, so one scratch buffer can serve
// several keys in a row.
Point Refresh(PPCContext& ctx, uint8_t* base, uint32_t transition, uint32_t out, uint32_t key, uint32_t rebuild) {
  // Cleared first, so a point the call leaves unwritten reads as (0, 0) with opacity 0 and not as
  // leftover scratch data.
  for (uint32_t k = 0; k < 3; ++k) rex::StoreF32(base, out + 4 * k, 0.0f);
  rex::CallGuest(ctx, base, sh::kUiTransitionRefresh, {transition, out, key, rebuild});
  return {F32(base, out), F32(base, out + 4), F32(base, out + 8)};
}

// ---- The rewind panel ----

void QueueSprite(PPCContext& ctx, uint8_t* base, uint32_t sprite, uint32_t key, float x, float y, uint32_t colour,
                 uint32_t flags) {
  // The caller reuses one descriptor for the counter and the symbol, so both inits run before each
  // set of fields is stored.
  rex::CallGuest(ctx, base, assets::addr::kIdObjectDescInit3D, {sprite});
  rex::CallGuest(ctx, base, hud::addr::kSpriteDescInit, {sprite});
  Store32(base, sprite + assets::id_desc_3d::kKey, key);
  rex::StoreF32(base, sprite + assets::id_desc_3d::kFloats, x);
  rex::StoreF32(base, sprite + assets::id_desc_3d::kFloats + 4, y);
  Store32(base, sprite + assets::id_desc_3d::kColour, colour);
  Store32(base, sprite + assets::id_desc_3d::kSpace, 13);
  Store32(base, sprite + assets::id_desc_3d::kDrawFlags, flags);
  rex::CallGuest(ctx, base, text_draw::addr::kDrawQueueAddDesc, {sprite, 16, 0, 0xFFFFFFFFu});
}

// One legend line: `entry` is the key of its layout point, the other numbers are text numbers for
// kTextGet.
struct LegendRow {
  uint32_t entry, first, first_swapped;
  bool column;  // the second text starts at the column's offset, else where the first stopped
  uint32_t second;
};
// Only the rows 1470 and 1471 depend on the variant: they trade the texts 498 and 497. The other
// two carry the same number twice so that the loop needs no special case.
constexpr LegendRow kLegend[4] = {
    {1468, 496, 496, true, 227}, {1469, 499, 499, true, 226}, {1470, 498, 497, false, 229}, {1471, 497, 498, true, 228}};

void DrawRewindPanel(PPCContext& ctx, uint8_t* base, uint32_t c, Pen& pen) {
  rex::GuestStackFrame frame(ctx, base, assets::id_desc::kSize + assets::id_desc_3d::kSize + 16);
  // The frame is cut into three parts: the layout descriptor, the 3D sprite descriptor and 16
  // bytes for the map header.
  const uint32_t desc = frame.Local(), sprite = frame.Local(assets::id_desc::kSize), map = frame.Local(assets::id_desc::kSize + assets::id_desc_3d::kSize);
  guest::GuestMap entries(ctx, base, map, assets::kLayoutPointNodeSize);
  // The map must be constructed before kIdObjectApplyDesc gets it to fill. There is no early
  // return between here and the releases at the end; keep it that way, or release on the new path
  // too.
  entries.Construct();
  rex::CallGuest(ctx, base, assets::addr::kIdObjectDescInit, {desc});
  Store32(base, desc + assets::id_desc::kKey, kPanelKey);
  Store32(base, desc + assets::id_desc::kElementKey, kPanelSet);
  // The call gives the address of a float, or 0. With 0 the descriptor keeps the start value its
  // init gave it.
  const uint32_t time = uint32_t(rex::CallGuest(ctx, base, assets::addr::kIdObjectVcall24, {Load32(base, c + pause_controller::kPictureId)}));
  if (time != 0) rex::StoreF32(base, desc + assets::id_desc::kStartOverride, F32(base, time));
  Store32(base, desc + assets::id_desc::kSpace, 13);
  rex::CallGuest(ctx, base, assets::addr::kIdObjectApplyDesc, {desc, map});
  // Gives 0 for a key the layout did not produce, and both users then skip that element without
  // drawing it.
  const auto find = [&](uint32_t key) -> uint32_t {
    const uint32_t node = entries.Find(key);
    return node == entries.End() ? 0 : entries.Payload(node);
  };

  if (const uint32_t counter = find(kCounterEntry)) {
    const float x = F32(base, counter + assets::layout_point::kPoint), y = F32(base, counter + assets::layout_point::kPoint + 4);
    const float opacity = F32(base, counter + assets::layout_point::kOpacity);
    const int32_t kind = rex::LoadS32(base, c + pause_controller::kPictureKind);
    // Kinds 3, 4 and 5 are drawn in the marked colour; the sprite, the number and the symbol share
    // it.
    const uint32_t rgb = kind >= 3 && kind <= 5 ? kMarked : kWhite;
    const uint32_t colour = rgb << 8 | OpacityByte(base, opacity);
    QueueSprite(ctx, base, sprite, kCounterSprite, x, y, colour, 0x400000);
    const float below = y - F32(base, addr::kPauseCounterOffsetY);
    // With a limited allowance the number is printed; otherwise the symbol sprite takes its place
    // at the same height, with its own x offset.
    if (rex::CallGuestU8(ctx, base, addr::kRewindUnlimited) == 0) {
      const uint32_t n = uint32_t(rex::CallGuest(ctx, base, addr::kRewindAllowanceShown));
      pen.Bind(6);
      pen.At(x + F32(base, addr::kPauseCounterOffsetX), below);
      pen.Colour(rgb, opacity);
      pen.PrintFlags(8, addr::kPauseNumberFormat, n);
    } else {
      QueueSprite(ctx, base, sprite, kSymbolSprite, x + F32(base, addr::kPauseSymbolOffsetX), below, colour, 0x40000);
    }
  }

  // Has to follow the counter, which may have left font 6 bound on the same pen.
  pen.ListFont();
  const float size = F32(base, addr::kPauseListFontSize);
  // The flag works inverted: a value of 0 selects the swapped texts.
  const bool swapped = rex::CallGuestU8(ctx, base, services::addr::kTextVariantFlag) == 0;
  for (const LegendRow& row : kLegend) {
    const uint32_t entry = find(row.entry);
    if (entry == 0) continue;
    const float x = F32(base, entry + assets::layout_point::kPoint), y = F32(base, entry + assets::layout_point::kPoint + 4);
    // Each row starts again from the plain size, because the row before ended with the localized
    // size set for its second text.
    pen.Size(size, size);
    pen.Colour(kBlack, F32(base, entry + assets::layout_point::kOpacity));
    pen.At(x, y);
    pen.Print(addr::kPauseLegendFormat, rex::CallGuestU32(ctx, base, text_draw::addr::kTextGet,
                                                          {uint32_t(swapped ? row.first_swapped : row.first)}));
    pen.SizeLocalized(size);
    // A column offset of 0 acts like column = false: the pen is not moved, and the second text
    // follows directly on the first.
    const float offset = row.column ? F32(base, addr::kPauseLegendColumn) : 0.0f;
    if (offset > 0.0f) pen.At(x + offset, y);
    pen.Print(addr::kPausePlainFormat, rex::CallGuestU32(ctx, base, text_draw::addr::kTextGet, {uint32_t(row.second)}));
  }
  // The descriptor carries a key map of its own besides `entries`. Both are released while the
  // frame that holds their headers is still alive.
  guest::GuestMap(ctx, base, desc + assets::id_desc::kKeyMap, assets::kKeyMapNodeSize).Release();
  entries.Release();
}

// ---- The result banner ----

void PrintTime(PPCContext& ctx, uint8_t* base, Pen& pen, uint32_t string, uint32_t word) {
  // The string header lives in the caller's frame and is built anew on each call. Its release has
  // to wait until after the print, which reads the characters through data().
  guest::GuestString text(ctx, base, string);
  text.Construct();
  rex::CallGuest(ctx, base, emu_hooks::addr::kFormatTimeMinSecHundredths, {string, word});
  // The time is printed as text through the plain format, never as a format of its own.
  pen.PrintFlags(8, addr::kPausePlainFormat, text.data());
  text.Release();
}

void DrawBanner(PPCContext& ctx, uint8_t* base, uint32_t c, Pen& pen) {
  const uint32_t banner = c + pause_controller::kBanner, out = pen.scratch();
  const int32_t mode = int32_t(uint32_t(rex::CallGuest(ctx, base, emu_hooks::addr::kGetMode)));
  // The three points place the title, the second word and the first word in that order. Only the
  // title's opacity is used for drawing, so all the texts fade together.
  const Point a = Refresh(ctx, base, banner, out, 1104, 1);
  const Point b = Refresh(ctx, base, banner, out, 1348, 0);
  const Point r = Refresh(ctx, base, banner, out, 1349, 0);
  const float width = F32(base, addr::kPauseTitleWidth), height = F32(base, addr::kPauseTitleHeight);
  pen.Bind(6);
  pen.Size(width, height);
  pen.Colour(kBlack, a.opacity);
  pen.At(a.x, a.y);
  pen.Print(addr::kPausePlainFormat, rex::CallGuestU32(ctx, base, text_draw::addr::kTextGet, {kBannerTitleText}));

  pen.Bind(6);
  pen.Variant(0);
  rex::StoreF32(base, pen.font() + graphics::font_ref::kExtraX, F32(base, addr::kPauseBannerExtraX));
  // Other modes have no pair of values to show, so their banner ends with the title.
  if (mode != 1 && mode != 3) return;
  const uint32_t words = uint32_t(rex::CallGuest(ctx, base, emu_hooks::addr::kModeAuxPairAddress));
  const uint32_t first = Load32(base, words), second = Load32(base, words + 4);
  const float shadow = F32(base, kShadowOffset);
  rex::GuestStackFrame frame(ctx, base, 32);
  const uint32_t string = frame.Local();
  // The same word is a time in mode 1 and a plain number in mode 3.
  const auto print = [&](uint32_t word) {
    if (mode == 1) {
      PrintTime(ctx, base, pen, string, word);
    } else {
      pen.PrintFlags(8, addr::kPauseNumberFormat, word);
    }
  };
  // The second word is printed twice: a white copy shifted by the same amount in x and y, then the
  // body at the point itself. The order puts the body on top.
  pen.Colour(kWhite, a.opacity);
  pen.At(b.x + shadow, b.y + shadow);
  print(second);
  pen.Colour(kShadowBody, a.opacity);
  pen.At(b.x, b.y);
  print(second);
  pen.Size(width, height);
  pen.Colour(kFirstWord, a.opacity);
  pen.At(r.x, r.y);
  print(first);
}

// ---- The upload message ----

void DrawUpload(PPCContext& ctx, uint8_t* base, uint32_t c, Pen& pen) {
  const uint32_t upload = c + pause_controller::kUpload, out = pen.scratch();
  const uint32_t text = rex::CallGuestU32(ctx, base, text_draw::addr::kTextGet, {kUploadText});
  const Point a = Refresh(ctx, base, upload, out, 1427, 1);
  const Point b = Refresh(ctx, base, upload, out, 1428, 0);
  pen.ListFont();
  // Turns two corner points into x, y, width and height: corners (100, 200) and (500, 260) give
  // {100, 200, 400, 60}.
  float box[4] = {a.x, a.y, b.x - a.x, b.y - a.y};
  // Counts the bytes before the terminating zero, giving up at 0x10000. A null text is measured
  // with length 0.
  uint32_t length = 0;
  if (text != 0) {
    while (length < 0x10000 && rex::Load8(base, text + length) != 0) ++length;
  }
  ctx.f1 = 0.0;
  rex::CallGuest(ctx, base, gfx::kTextMeasure, {out, pen.record(), text, length});
  // The scratch buffer now holds the measure, and the box overwrites it below, so the height must
  // be read out here.
  const float text_height = F32(base, out + 4);
  // Moves the box down by a share of the height the text leaves free. With a factor of 0.5, a box
  // 60 high and text 20 high, y grows by 20.
  box[1] = box[1] + F32(base, kUploadCentring) * (box[3] - text_height);
  for (uint32_t k = 0; k < 4; ++k) rex::StoreF32(base, out + 4 * k, box[k]);
  rex::CallGuest(ctx, base, gfx::kTextRecordSetPosition, {pen.record(), out, 13});
  pen.Colour(kWhite, a.opacity);
  pen.PrintFlags(0x800, addr::kPausePlainFormat, text);
}

void PauseControllerDraw(PPCContext& ctx, uint8_t* base) {
  // r3 must be read before the first guest call, as it is also the register that carries results.
  const uint32_t c = uint32_t(ctx.r3);
  const int32_t state = rex::LoadS32(base, c + pause_controller::kState);
  if (state == pause_controller::kRewindBrowse && Load32(base, c + pause_controller::kPictureId) != 0) {
    // Each part gets its own Pen, so no font, size or colour carries over, and the guest frame is
    // given back before the next part.
    Pen pen(ctx, base);
    DrawRewindPanel(ctx, base, c, pen);
  }
  if (state == pause_controller::kBanner22 && rex::CallGuestU8(ctx, base, sh::kUiTransitionIsShown, {c + pause_controller::kBanner}) != 0) {
    Pen pen(ctx, base);
    DrawBanner(ctx, base, c, pen);
  }
  // Depends on the transition alone and not on the state, so the message keeps being drawn for as
  // long as it counts as shown.
  if (rex::CallGuestU8(ctx, base, sh::kUiTransitionIsShown, {c + pause_controller::kUpload}) != 0) {
    Pen pen(ctx, base);
    DrawUpload(ctx, base, c, pen);
  }
}

}  // namespace

REX_GUEST_FUNCTION(addr::kPauseControllerDraw, PauseControllerDraw)

}  // namespace game::bridges::pause
