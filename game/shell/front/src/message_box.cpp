// The front end's message box: a text in an animated panel sized to it, either a plain message the
// player dismisses or a question with two answers, and the answer once the box has left the registry.
#include "front_internal.h"
#include "game/input/addresses.h"
#include "game/shell/shell_layout.h"
#include "game/text_draw/addresses.h"
#include "game/top_level/registry_addresses.h"
#include "rex/function_table.h"

namespace game::shell::front {
namespace {

using rex::Load32;
using rex::Store32;
using rex::Store8;
using rex::StoreF32;

// 1107 and 1108 are opposite corners of the text area. The prompt of a plain message sits at 1109,
// the first answer of a question at 1111.
constexpr uint32_t kTextRect = 1107, kTextCorner = 1108, kPromptAnchor = 1109, kFirstAnswerAnchor = 1111;
// The pose that ResultTaskStart measures the text area in, before the box has a panel of its own.
constexpr int32_t kReferenceSequence = 1065, kReferenceLabel = 1101;
constexpr uint32_t kTextFirstAnswer = 167, kTextSecondAnswer = 168, kTextDismiss = 171;
// Indexed by SizeClass: pairs for small, middle and large, with the plain message first and the
// question second. Index 3, a middle question, gives kind 5.
constexpr int32_t kKindsBySize[6] = {1, 2, 4, 5, 7, 8};
constexpr uint32_t kBothPlayers = 2;
constexpr uint32_t kPrintInBox = 0x800;
constexpr uint32_t kFontRefBytes = 64;  // a FontRef, rounded up

uint32_t Box(PPCContext& ctx) { return uint32_t(ctx.r3); }

void ResultTaskInit(PPCContext& ctx, uint8_t* base) {
  const uint32_t box = Box(ctx);
  // Zero leaves the size to the measured text height; 1 to 3 force one.
  Store32(base, box + result_task::kSizeOverride, 0);
  Store32(base, box + result_task::kTwoChoice, 0);
  Store32(base, box + result_task::kChoice, 0);
  Store8(base, box + result_task::kAnswered, 0);
  Store32(base, box + result_task::kMessageText, 0);
  StoreF32(base, box + result_task::kMargin, 0.0f);
  // The panel's draw layer. The text is drawn one above it, so 24 here puts the text on 25.
  Store32(base, box + result_task::kBoxDrawLayer, 24);
  Store32(base, box + result_task::kPlayerMode, kBothPlayers);
}

// Turns the box into a question, with the argument as the answer selected at first: 0 for the
// first, 1 for the second. It has to come after the init, which clears both fields, and before the
// start, which picks the panel by them.
void ResultTaskAskChoice(PPCContext& ctx, uint8_t* base) {
  Store32(base, Box(ctx) + result_task::kChoice, uint32_t(ctx.r4));
  Store32(base, Box(ctx) + result_task::kTwoChoice, 1);
}

// Returns -1 until the box is answered and has also left the registry, so a caller does not go on
// while the panel is still closing. A plain message then gives 0, the value the init stored.
void ResultTaskGetResult(PPCContext& ctx, uint8_t* base) {
  const uint32_t box = Box(ctx);
  const bool answered = rex::Load8(base, box + result_task::kAnswered) != 0;
  const bool listed = answered && Low(rex::CallGuest(ctx, base, top_level::addr::kRegistryContains, {box}));
  ctx.r3 = answered && !listed ? Load32(base, box + result_task::kChoice) : 0xFFFFFFFFu;
}

// Returns 1 when the box is finished. Buttons count while the panel holds; presses during its
// intro or outro are ignored.
void ResultTaskUpdate(PPCContext& ctx, uint8_t* base) {
  const uint32_t box = Box(ctx), transition = box + result_task::kTransition;
  rex::CallGuest(ctx, base, addr::kUiTransitionUpdate, {transition});
  // Limits input to the box's player mode for this update. The call at the end sets both players
  // again, so a return added in between would leave the limit in force.
  rex::CallGuest(ctx, base, input::addr::kInputEnablePlayers, {Load32(base, box + result_task::kPlayerMode)});
  uint32_t result = 0;
  if (rex::Load8(base, box + result_task::kAnswered) != 0) {
    // Once answered, the box lives on until its hide has played out.
    result = rex::LoadS32(base, transition + ui_transition::kState) == ui_transition::kIdle ? 1 : 0;
  } else if (rex::LoadS32(base, transition + ui_transition::kState) == ui_transition::kHolding) {
    const bool question = Load32(base, box + result_task::kTwoChoice) != 0;
    // Two answers mean a last index of 1, without wrapping. A move takes precedence over a press
    // in the same frame.
    if (question && Low(rex::CallGuest(ctx, base, input::addr::kMenuNavigateVertical, {box + result_task::kChoice, 1, 0}))) {
      rex::CallGuest(ctx, base, input::addr::kUiSoundMove);
    } else if (int32_t(rex::CallGuest(ctx, base, input::addr::kInputPlayerPressedA)) >= 0) {
      Store8(base, box + result_task::kAnswered, 1);
      // The second answer gets the cancel sound, but it is stored like the first and reported as
      // 1.
      const bool second = question && Load32(base, box + result_task::kChoice) != 0;
      rex::CallGuest(ctx, base, second ? input::addr::kUiSoundCancel : input::addr::kUiSoundConfirm);
      rex::CallGuest(ctx, base, addr::kUiTransitionHide, {transition});
    }
  }
  rex::CallGuest(ctx, base, input::addr::kInputEnablePlayers, {kBothPlayers});
  ctx.r3 = result;
}

void ResultTaskEnd(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, addr::kUiTransitionReset, {Box(ctx) + result_task::kTransition});
  ctx.r3 = 1;
}

// Returns 0 to 5, the range of kKindsBySize: twice the size, plus one for a question. With
// invented numbers, a font height of 20, a = 2 and b = 3 give limits 43 and 65; a height of 50 is
// then size 1, and a question gives 3.
int32_t SizeClass(uint8_t* base, float height, float font_height, int32_t override_size, bool question) {
  const float a = F32(base, addr::kMessageLineSpacing), b = F32(base, addr::kMiddleSizeFactor);
  const float small = 1.0f + font_height * a + a;
  const float middle = 1.0f + font_height * b + a * a;
  // A height or limit that is not a number compares as "not above": the smaller size is taken.
  int32_t size = !(height > small) ? 0 : !(height > middle) ? 1 : 2;
  // A forced size of 1 to 3 becomes 0 to 2; other values leave the measured size in place.
  if (override_size >= 1 && override_size <= 3) size = override_size - 1;
  return 2 * size + (question ? 1 : 0);
}

void ResultTaskStart(PPCContext& ctx, uint8_t* base) {
  const uint32_t box = Box(ctx);
  // One guest stack block holds the font, the text record, the measured pair, an empty text and
  // the pose, in that order. A change to one part has to be made both in this sum and in the
  // offsets below.
  rex::GuestStackFrame frame(ctx, base, kFontRefBytes + graphics::text_record::kSize + 8 + 4 + StillPose::kBytes);
  const uint32_t font = frame.Local(), record = font + kFontRefBytes, measured = record + graphics::text_record::kSize;
  const uint32_t empty = measured + 8, pose_at = empty + 4;
  MessageFontRef(ctx, base, font);
  StoreF32(base, box + result_task::kWrapWidth, 0.0f);
  StoreF32(base, box + result_task::kTextHeight, 0.0f);
  {
    // The scope ends the reference pose before the box's own transition is set up.
    StillPose pose(ctx, base, pose_at, kReferenceSequence, -1.0f, kReferenceLabel);
    float wrap = 0.0f;
    if (const uint32_t corner = pose.Find(kTextCorner)) wrap = AnchorX(base, corner);
    // Width from the left corner plus margin to the right corner: 900 - (300 + 20) = 580.
    if (const uint32_t rect = pose.Find(kTextRect)) wrap = wrap - (AnchorX(base, rect) + F32(base, box + result_task::kMargin));
    StoreF32(base, box + result_task::kWrapWidth, wrap);
    rex::CallGuest(ctx, base, gfx::kTextDrawRecordInit, {record});
    Store32(base, record + graphics::text_record::kFontRef, font);
    // A box without a text is measured as an empty one.
    uint32_t text = Load32(base, box + result_task::kMessageText);
    // A zero word on the stack frame serves as the empty text, so measuring gets a real guest
    // address.
    Store32(base, empty, 0);
    if (text == 0) text = empty;
    rex::FillGuest(base, measured, 0, 8);
    // The wrap width travels in the first float register, apart from the integer arguments in the
    // list.
    ctx.f1 = wrap;
    rex::CallGuest(ctx, base, gfx::kTextMeasure, {measured, record, text, TextLength(base, text)});
    // The second float of the measured pair is the height, which decides the panel size below.
    StoreF32(base, box + result_task::kTextHeight, F32(base, measured + 4));
  }
  const int32_t size = SizeClass(base, F32(base, box + result_task::kTextHeight), FontHeight(base, font),
                                 rex::LoadS32(base, box + result_task::kSizeOverride), Load32(base, box + result_task::kTwoChoice) != 0);
  Store32(base, box + result_task::kSizeClass, uint32_t(size));
  const uint32_t transition = box + result_task::kTransition;
  rex::CallGuest(ctx, base, addr::kUiTransitionInit, {transition});
  Store32(base, transition + ui_transition::kDrawLayer, Load32(base, box + result_task::kBoxDrawLayer));
  rex::CallGuest(ctx, base, addr::kUiTransitionShow, {transition, uint32_t(kKindsBySize[size])});
  ctx.r3 = 1;
}

// Position and height go in float registers, so they are set by hand before the call.
void HoldStep(PPCContext& ctx, uint8_t* base, uint32_t transition, float x, float y, float height) {
  ctx.f1 = x;
  ctx.f2 = y;
  ctx.f3 = height;
  rex::CallGuest(ctx, base, addr::kUiTransitionHoldStep, {transition});
}

// Draws the message, then one prompt or two answers, at anchors read from the running panel.
// Nothing is drawn until the panel holds, or if there is no text.
void ResultTaskDraw(PPCContext& ctx, uint8_t* base) {
  const uint32_t box = Box(ctx), transition = box + result_task::kTransition;
  const uint32_t message = Load32(base, box + result_task::kMessageText);
  if (rex::LoadS32(base, transition + ui_transition::kState) != ui_transition::kHolding || message == 0) return;
  rex::GuestStackFrame frame(ctx, base, 2 * kOutFloats + 16 + graphics::text_record::kSize + kFontRefBytes);
  const uint32_t a = frame.Local(), b = a + kOutFloats, rect = b + kOutFloats, record = rect + 16;
  const uint32_t font = record + graphics::text_record::kSize;
  // Zeroed first, so an anchor that cannot be read yields zeros instead of old stack contents.
  rex::FillGuest(base, a, 0, 2 * kOutFloats);
  rex::CallGuest(ctx, base, addr::kUiTransitionRefresh, {transition, uint32_t(a), kTextRect, 1u});
  rex::CallGuest(ctx, base, addr::kUiTransitionRefresh, {transition, uint32_t(b), kTextCorner, 0u});
  const float left = F32(base, a) + F32(base, box + result_task::kMargin), top = F32(base, a + 4);
  StoreF32(base, rect, left);
  StoreF32(base, rect + 4, top);
  // The rectangle is position and size. The margin is already in left, so the width matches the
  // wrap width measured at the start: 900 - 320 = 580.
  StoreF32(base, rect + 8, F32(base, b) - left);
  StoreF32(base, rect + 12, F32(base, b + 4) - top);
  rex::CallGuest(ctx, base, gfx::kTextDrawRecordInit, {record});
  Store32(base, record + graphics::text_record::kLayer, Load32(base, box + result_task::kBoxDrawLayer) + 1);
  MessageFontRef(ctx, base, font);
  Store32(base, record + graphics::text_record::kFontRef, font);
  rex::CallGuest(ctx, base, gfx::kTextRecordSetPosition, {record, rect, kCodeWord});
  SetColour(base, record + graphics::text_record::kTextColour, 255, 255, 255, OpacityAlpha(base, F32(base, a + 8)));
  // The message is passed as an argument and not as the format, so percent signs in it are not
  // read as format codes.
  rex::CallGuest(ctx, base, gfx::kTextPrintfFlags, {record, kPrintInBox, addr::kPlainFormat, message});
  // The same record prints the prompts next, and those are placed by the pen instead of the
  // message's box.
  Store8(base, record + graphics::text_record::kBoxFlag, 0);

  const float h = FontHeight(base, font), spacing = F32(base, font + graphics::font_ref::kExtraY);
  const bool question = Load32(base, box + result_task::kTwoChoice) != 0;
  // A missing prompt anchor leaves anchor 1107's values in place.
  rex::CallGuest(ctx, base, addr::kUiTransitionRefresh,
                 {transition, uint32_t(a), uint32_t(question ? kFirstAnswerAnchor : kPromptAnchor), 0u});
  const float x = F32(base, a), y = F32(base, a + 4);
  const uint8_t alpha = OpacityAlpha(base, F32(base, a + 8));
  SetPen(base, record, x, y);
  Store32(base, record + graphics::text_record::kSpace, kCodeWord);
  if (!question) {
    HoldStep(ctx, base, transition, x, y, h);
    SetColour(base, record + graphics::text_record::kTextColour, 255, 255, 255, alpha);
    rex::CallGuest(
        ctx, base, gfx::kTextPrintfDefault,
        {record, addr::kPlainFormat, rex::CallGuestU32(ctx, base, text_draw::addr::kTextGet, {kTextDismiss})});
    return;
  }
  const bool second = Load32(base, box + result_task::kChoice) != 0;
  // The second answer lies one line lower: y = 400, a height of 20 and a spacing of 4 give 424.
  HoldStep(ctx, base, transition, x, second ? y + h + spacing : y, h);
  const uint8_t orange_g = 198, orange_b = 0;
  // The selected answer is orange and the other white; the test is repeated in reverse for the
  // second answer.
  if (second) SetColour(base, record + graphics::text_record::kTextColour, 255, 255, 255, alpha);
  else SetColour(base, record + graphics::text_record::kTextColour, 255, orange_g, orange_b, alpha);
  rex::CallGuest(
      ctx, base, gfx::kTextPrintfDefault,
      {record, addr::kFirstAnswerFormat, rex::CallGuestU32(ctx, base, text_draw::addr::kTextGet, {kTextFirstAnswer})});
  if (second) SetColour(base, record + graphics::text_record::kTextColour, 255, orange_g, orange_b, alpha);
  else SetColour(base, record + graphics::text_record::kTextColour, 255, 255, 255, alpha);
  // The pen is not set again, so the second answer starts where printing the first one left it.
  rex::CallGuest(
      ctx, base, gfx::kTextPrintfDefault,
      {record, addr::kPlainFormat, rex::CallGuestU32(ctx, base, text_draw::addr::kTextGet, {kTextSecondAnswer})});
}

// (box, out 3 f32) -> 1 written: the point between the text area's corners while the panel holds.
void ResultTaskPanelCentre(PPCContext& ctx, uint8_t* base) {
  const uint32_t box = Box(ctx), out = uint32_t(ctx.r4), transition = box + result_task::kTransition;
  ctx.r3 = 0;
  if (rex::LoadS32(base, transition + ui_transition::kState) != ui_transition::kHolding) return;
  if (!Low(rex::CallGuest(ctx, base, addr::kUiTransitionRefresh, {transition, out, kTextRect, 1}))) {
    ctx.r3 = 0;
    return;
  }
  // The second corner gets its own buffer, because out already holds the first one.
  rex::GuestStackFrame frame(ctx, base, kOutFloats);
  const uint32_t corner = frame.Local();
  rex::FillGuest(base, corner, 0, kOutFloats);
  if (!Low(rex::CallGuest(ctx, base, addr::kUiTransitionRefresh, {transition, corner, kTextCorner, 0}))) {
    ctx.r3 = 0;
    return;
  }
  const float factor = F32(base, addr::kCursorFactor);
  // Blends x and y and leaves the third float as the first anchor gave it. A factor of 0.5 between
  // 300 and 900 would give 600.
  for (uint32_t k = 0; k < 2; ++k) {
    const float from = F32(base, out + 4 * k), to = F32(base, corner + 4 * k);
    StoreF32(base, out + 4 * k, from + (to - from) * factor);
  }
  ctx.r3 = 1;
}

}  // namespace

// Ties the box's guest addresses to the functions above, so guest code and the registry's calls
// arrive here.
REX_GUEST_FUNCTION(addr::kResultTaskInit, ResultTaskInit)
REX_GUEST_FUNCTION(addr::kResultTaskAskChoice, ResultTaskAskChoice)
REX_GUEST_FUNCTION(addr::kResultTaskGetResult, ResultTaskGetResult)
REX_GUEST_FUNCTION(addr::kResultTaskUpdate, ResultTaskUpdate)
REX_GUEST_FUNCTION(addr::kResultTaskEnd, ResultTaskEnd)
REX_GUEST_FUNCTION(addr::kResultTaskStart, ResultTaskStart)
REX_GUEST_FUNCTION(addr::kResultTaskDraw, ResultTaskDraw)
REX_GUEST_FUNCTION(addr::kResultTaskPanelCentre, ResultTaskPanelCentre)

}  // namespace game::shell::front
