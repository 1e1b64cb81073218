// The credits roll: a registry object that scrolls the game's 522 credits lines up the screen over a
// display layer, with a drop shadow, while music track 17 plays; players speed it up with three
// actions, hold it with buttons 1 and 8 together, and end it with B.
#include <algorithm>

#include "front_internal.h"
#include "game/input/addresses.h"
#include "game/online/addresses.h"
#include "game/shell/run_display_layout.h"
#include "game/sound/addresses.h"
#include "game/text_draw/addresses.h"
#include "guest/startup.h"
#include "rex/function_table.h"

namespace game::shell::front {
namespace {

using rex::Load32;
using rex::Load8;
using rex::Store32;
using rex::Store8;

// Runs the credits as one object at a fixed guest address, with a display layer embedded in it.
// CreditsRollStart stores the player mode and adds the object to the registry; the start handler
// resets the state, each update advances the scroll, and each draw turns the scroll into line
// positions. Draw sets the finished byte once the last line has left the top, and a later update
// reads it and returns 1, as it also does for B. The end handler stops the music stream and ends
// the layer.
constexpr uint32_t kRoll = addr::kCreditsRoll;
constexpr uint32_t kLayer = kRoll + credits_roll::kLayer;
constexpr uint32_t kMusicTrack = 17, kMusicStream = 0;
constexpr uint32_t kCaptionText = 6;
constexpr uint32_t kFont = 6;
constexpr uint32_t kTextLayout = 7;
constexpr uint32_t kHoldButtonA = 1, kHoldButtonB = 8;
constexpr uint32_t kFastActions[3] = {4, 5, 6};
constexpr uint32_t kBothPlayers = 2;
// A line's length is bounded by what the text output takes in one call.
constexpr uint32_t kMaxLineBytes = 512;

// Only the low 32 bits of the result count, read as signed: 0xFFFFFFFF becomes -1 and fails the >=
// 0 tests that mean a player was found.
int32_t S32Result(uint64_t r3) { return int32_t(uint32_t(r3)); }

float Constant(uint8_t* base, uint32_t field) { return F32(base, addr::kCreditsFloats + field); }

int32_t ScreenHeight(PPCContext& ctx, uint8_t* base) {
  const uint32_t primary = uint32_t(rex::CallGuest(ctx, base, gfx::kCoordSpacePrimary));
  return rex::LoadS32(base, primary + graphics::coord_space_record::kHeight);
}

// True only while both queries find a player; the second is not made when the first fails. Update
// and draw both ask this, so scrolling and drawing stop together.
bool Holding(PPCContext& ctx, uint8_t* base) {
  return S32Result(rex::CallGuest(ctx, base, in::kInputPlayerHolding, {kHoldButtonA})) >= 0 &&
         S32Result(rex::CallGuest(ctx, base, in::kInputPlayerHolding, {kHoldButtonB})) >= 0;
}

// ---- Drawing ----

float LineShadowed(PPCContext& ctx, uint8_t* base, uint32_t record, uint32_t font, float x, float y, uint32_t text,
                   uint32_t length) {
  const float h = FontHeight(base, font);
  const float screen = float(ScreenHeight(ctx, base));
  // Lines wholly off the screen are skipped but still report their height, which keeps the lines
  // below in place. With h = 20 and a 720 high screen, y = -20 and 719 are drawn, -21 and 720 are
  // not.
  if (y < -h || y >= screen) return h;
  const float shadow = Constant(base, credits_floats::kShadowOffset);
  // The black copy is printed first so that the white one lands on top of it.
  SetPen(base, record, x + shadow, y + shadow);
  SetColour(base, record + graphics::text_record::kTextColour, 0, 0, 0, 255);
  Store32(base, record + graphics::text_record::kSpace, kCodeWord);
  Store32(base, record + graphics::text_record::kFontRef, font);
  rex::CallGuest(ctx, base, gfx::kTextPrintfFlags, {record, 1, addr::kCreditsLineFormat, length, text});
  SetPen(base, record, x, y);
  SetColour(base, record + graphics::text_record::kTextColour, 255, 255, 255, 255);
  Store32(base, record + graphics::text_record::kSpace, kCodeWord);
  rex::CallGuest(ctx, base, gfx::kTextPrintfFlags, {record, 1, addr::kCreditsLineFormat, length, text});
  return h;
}

// (record, font, text, length; f1 x, f2 y) -> f1 the font's display height.
void TextLineShadowed(PPCContext& ctx, uint8_t* base) {
  ctx.f1 = LineShadowed(ctx, base, uint32_t(ctx.r3), uint32_t(ctx.r4), float(ctx.f1), float(ctx.f2), uint32_t(ctx.r5),
                        uint32_t(ctx.r6));
}

struct Style {
  // Offsets into the block of credits floats, resolved by Constant at each draw, not the measures
  // themselves.
  uint32_t size, spacing, margin;
};
constexpr Style kHeading{credits_floats::kHeadingSize, credits_floats::kHeadingSpacing, credits_floats::kLeftMargin};
constexpr Style kPlus{credits_floats::kPlusSize, credits_floats::kPlusSpacing, credits_floats::kLeftMargin};
constexpr Style kMinus{credits_floats::kPlainSize, credits_floats::kPlainSpacing, credits_floats::kLeftMargin};
// Differs from kMinus only in its margin.
constexpr Style kPlain{credits_floats::kPlainSize, credits_floats::kPlainSpacing, credits_floats::kPlainMargin};

// Returns how far to move down: the font's display height plus the style's spacing, for skipped
// lines too. The record is left pointing at a font in this frame, so the next print through it
// must set its own font, as LineShadowed does.
float DrawStyled(PPCContext& ctx, uint8_t* base, const Style& style, uint32_t record, float y, uint32_t text,
                 uint32_t length) {
  rex::GuestStackFrame frame(ctx, base, graphics::font_ref::kSize);
  const uint32_t font = frame.Local();
  const float size = Constant(base, style.size);
  ctx.f1 = size;
  ctx.f2 = size;
  rex::CallGuest(ctx, base, gfx::kFontRefInitSized, {font, kFont});
  const float h = LineShadowed(ctx, base, record, font, Constant(base, style.margin), y, text, length);
  return h + Constant(base, style.spacing);
}

// (record, text, length; f1 y) -> f1 the advance.
void LineDraw(PPCContext& ctx, uint8_t* base, const Style& style) {
  ctx.f1 = DrawStyled(ctx, base, style, uint32_t(ctx.r3), float(ctx.f1), uint32_t(ctx.r4), uint32_t(ctx.r5));
}
// These three print the text exactly as passed; the leading sign is removed by CreditsRollDraw,
// not here.
void CreditsLineDrawPlus(PPCContext& ctx, uint8_t* base) { LineDraw(ctx, base, kPlus); }
void CreditsLineDrawMinus(PPCContext& ctx, uint8_t* base) { LineDraw(ctx, base, kMinus); }
void CreditsLineDrawPlain(PPCContext& ctx, uint8_t* base) { LineDraw(ctx, base, kPlain); }

// Stops at the terminator or at 512 bytes, whichever comes first.
uint32_t LineLength(uint8_t* base, uint32_t text) {
  uint32_t n = 0;
  while (n < kMaxLineBytes && Load8(base, text + n) != 0) ++n;
  return n;
}

void CreditsRollDraw(PPCContext& ctx, uint8_t* base) {
  const uint32_t roll = uint32_t(ctx.r3);
  // While held nothing is drawn, and the finished byte cannot be set either.
  if (Holding(ctx, base)) return;
  rex::GuestStackFrame frame(ctx, base, graphics::text_record::kSize);
  const uint32_t record = frame.Local();
  rex::CallGuest(ctx, base, gfx::kTextDrawRecordInit, {record});
  Store32(base, record + graphics::text_record::kLayer, kTextLayout);
  // The roll starts just below the screen: with a height of 720, scroll 0 puts the first line at
  // 720 and scroll 100 puts it at 620.
  float y = float(ScreenHeight(ctx, base)) - F32(base, roll + credits_roll::kScroll);
  for (uint32_t i = 0; i < addr::kCreditsLineCount; ++i) {
    const uint32_t text = Load32(base, addr::kCreditsLines + 4 * i);
    const uint32_t length = text == 0 ? 0 : LineLength(base, text);
    // An empty or null line moves down by the plain size alone, without spacing.
    float advance = Constant(base, credits_floats::kPlainSize);
    if (length != 0) {
      // The first byte picks the style and is not printed. A line holding only the sign prints no
      // text but still takes its style's full advance.
      switch (Load8(base, text)) {
        case '*': advance = DrawStyled(ctx, base, kHeading, record, y, text + 1, length - 1); break;
        case '+': advance = DrawStyled(ctx, base, kPlus, record, y, text + 1, length - 1); break;
        case '-': advance = DrawStyled(ctx, base, kMinus, record, y, text + 1, length - 1); break;
        default: advance = DrawStyled(ctx, base, kPlain, record, y, text, length); break;
      }
    }
    y += advance;
  }
  // All lines were walked, visible or not, so y is now the end of the whole text. If the lines add
  // up to 20000 on a 720 high screen, this holds once the scroll passes 20720.
  if (y < 0.0f) Store8(base, roll + credits_roll::kFinished, 1);
}

// ---- Registry life ----

void CreditsRollOnStart(PPCContext& ctx, uint8_t* base) {
  const uint32_t roll = uint32_t(ctx.r3), layer = roll + credits_roll::kLayer;
  // The object is reused for every run, so what the last run left must be cleared.
  Store8(base, roll + credits_roll::kFinished, 0);
  rex::StoreF32(base, roll + credits_roll::kScroll, 0.0f);
  rex::CallGuest(ctx, base, online::addr::kMusicPlayTrack, {kMusicTrack, 0});
  rex::CallGuest(ctx, base, addr::kUiLayerReset, {layer});
  Store32(base, layer + ui_layer::kText, uint32_t(rex::CallGuest(ctx, base, text_draw::addr::kTextGet, {kCaptionText})));
  // Clearing the animated bit sends the caption through its still pose, the only path that draws
  // the bar.
  Store8(base, layer + ui_layer::kFlags, uint8_t((Load8(base, layer + ui_layer::kFlags) & ~ui_layer::kAnimated) | ui_layer::kBar));
  rex::CallGuest(ctx, base, tl::kRegistryAddChild, {layer, addr::kCreditsLayerName});
  ctx.r3 = 1;
}

void CreditsRollOnUpdate(PPCContext& ctx, uint8_t* base) {
  const uint32_t roll = uint32_t(ctx.r3);
  // Input is narrowed to the stored player mode for this update and set back at the end. Every
  // path must reach that last call, which is why the outcome is kept in result instead of returned
  // early.
  rex::CallGuest(ctx, base, in::kInputEnablePlayers, {Load32(base, roll + credits_roll::kPlayerMode)});
  uint32_t result = 0;
  // Checked before the hold test, so B ends the roll even while it is held.
  if (S32Result(rex::CallGuest(ctx, base, in::kInputPlayerPressedB)) >= 0) {
    rex::CallGuest(ctx, base, in::kUiSoundCancel);
    result = 1;
  }
  if (!Holding(ctx, base)) {
    if (Load8(base, roll + credits_roll::kFinished) != 0) result = 1;
    float speed = 1.0f;
    const uint32_t state = uint32_t(rex::CallGuest(ctx, base, in::kInputStateGet, {0}));
    // The first action found down wins, in the order 4, 5, 6, and takes the float at the same
    // index; speeds do not add up. With none down the scroll grows by 1.0 per update.
    for (uint32_t k = 0; k < 3; ++k) {
      if (Low(rex::CallGuest(ctx, base, in::kInputActionDown, {state, kFastActions[k]}))) {
        speed = Constant(base, credits_floats::kFastSpeed1 + 4 * k);
        break;
      }
    }
    rex::StoreF32(base, roll + credits_roll::kScroll, F32(base, roll + credits_roll::kScroll) + speed);
  }
  rex::CallGuest(ctx, base, in::kInputEnablePlayers, {kBothPlayers});
  ctx.r3 = result;
}

void CreditsRollOnEnd(PPCContext& ctx, uint8_t* base) {
  const uint32_t roll = uint32_t(ctx.r3);
  rex::CallGuest(ctx, base, sound::addr::kSoundStreamStop, {kMusicStream});
  rex::CallGuest(ctx, base, addr::kUiLayerEnd, {roll + credits_roll::kLayer});
  ctx.r3 = 1;
}

// Takes the object apart from the inside out: the layer's anchor map, the layer, then the roll
// itself. The memory is not freed, which suits the exit thunk, as the roll has static storage.
void Destroy(PPCContext& ctx, uint8_t* base, uint32_t roll) {
  const uint32_t layer = roll + credits_roll::kLayer;
  AnchorMap(ctx, base, layer + ui_layer::kTransition + ui_transition::kAnchors).Release();
  rex::CallGuest(ctx, base, tl::kRegistryObjectDestruct, {layer});
  rex::CallGuest(ctx, base, tl::kRegistryObjectDestruct, {roll});
}

void CreditsRollDeletingDestruct(PPCContext& ctx, uint8_t* base) {
  const uint32_t roll = uint32_t(ctx.r3), flags = uint32_t(ctx.r4);
  Destroy(ctx, base, roll);
  // Bit 0 of the flags asks for the memory to be freed as well, after the destruction.
  if (flags & 1) rex::CallGuest(ctx, base, tl::kOperatorDelete, {roll});
  ctx.r3 = roll;
}

void CreditsRollConstruct(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, tl::kRegistryObjectConstruct, {kRoll});
  // Set after the base constructor, so that the object ends up with the roll's own class table.
  Store32(base, kRoll + top_level::registry_object::kVtable, addr::kCreditsRollVtable);
  ConstructLayer(ctx, base, kLayer, addr::kUiLayerVtableB);
  ctx.r3 = kRoll;
}

// The static initialiser: the roll constructed, its destruction registered for the exit.
void CreditsRollInitialiser(PPCContext& ctx, uint8_t* base) {
  CreditsRollConstruct(ctx, base);
  // The registered thunk reads no argument and destroys the object at the fixed address.
  rex::CallGuest(ctx, base, guest::kRegisterAtExit, {addr::kCreditsRollExitThunk});
}
void CreditsRollExitThunk(PPCContext& ctx, uint8_t* base) { Destroy(ctx, base, kRoll); }

// ---- The interface screens use ----

void CreditsRollStart(PPCContext& ctx, uint8_t* base) {
  // Written before the add and kept even if the add is refused; OnUpdate reads it on each update.
  // The caller gets the roll's address, or 0 when it was not added.
  Store32(base, kRoll + credits_roll::kPlayerMode, uint32_t(ctx.r3));
  const bool added = Low(rex::CallGuest(ctx, base, tl::kRegistryAddChild, {kRoll, addr::kCreditsRollName}));
  ctx.r3 = added ? kRoll : 0;
}
// Only asks the registry to end the roll; the music and layer are stopped in CreditsRollOnEnd.
void CreditsRollEnd(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = Low(rex::CallGuest(ctx, base, tl::kRegistryRequestEnd, {kRoll})) ? 1 : 0;
}
void CreditsRollIsRunning(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = Low(rex::CallGuest(ctx, base, tl::kRegistryIsAlive, {kRoll})) ? 1 : 0;
}

}  // namespace

REX_GUEST_FUNCTION(addr::kCreditsRollConstruct, CreditsRollConstruct)
REX_GUEST_FUNCTION(addr::kCreditsRollInitialiser, CreditsRollInitialiser)
REX_GUEST_FUNCTION(addr::kCreditsRollExitThunk, CreditsRollExitThunk)
REX_GUEST_FUNCTION(addr::kCreditsRollDeletingDestruct, CreditsRollDeletingDestruct)
REX_GUEST_FUNCTION(addr::kCreditsRollOnStart, CreditsRollOnStart)
REX_GUEST_FUNCTION(addr::kCreditsRollOnUpdate, CreditsRollOnUpdate)
REX_GUEST_FUNCTION(addr::kCreditsRollOnEnd, CreditsRollOnEnd)
REX_GUEST_FUNCTION(addr::kCreditsRollDraw, CreditsRollDraw)
REX_GUEST_FUNCTION(addr::kCreditsRollStart, CreditsRollStart)
REX_GUEST_FUNCTION(addr::kCreditsRollEnd, CreditsRollEnd)
REX_GUEST_FUNCTION(addr::kCreditsRollIsRunning, CreditsRollIsRunning)
REX_GUEST_FUNCTION(addr::kTextLineShadowed, TextLineShadowed)
REX_GUEST_FUNCTION(addr::kCreditsLineDrawPlus, CreditsLineDrawPlus)
REX_GUEST_FUNCTION(addr::kCreditsLineDrawMinus, CreditsLineDrawMinus)
REX_GUEST_FUNCTION(addr::kCreditsLineDrawPlain, CreditsLineDrawPlain)

}  // namespace game::shell::front
