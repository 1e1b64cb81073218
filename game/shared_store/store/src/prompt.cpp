// The blinking prompt: a static registry object through which screens show a message that blinks
// with a 31-frame rhythm, optionally beside an image. Screens post what it shows and switch it on or
// off; its own steps keep the rhythm and draw.
#include "game/assets/addresses.h"
#include "game/graphics/addresses.h"
#include "game/graphics/text_layout.h"
#include "game/shared_store/frame_layout.h"
#include "game/text_draw/addresses.h"
#include "game/top_level/registry_addresses.h"
#include "guest/startup.h"
#include "rex/dispatcher.h"
#include "shared_store_internal.h"

namespace game::shared_store {
namespace {

using namespace prompt;
// The rhythm's countdown and phase live at this fixed address, apart from the prompt object, which
// holds the posted mode and the switch.
constexpr uint32_t kBlink = addr::kPromptBlinkState;

// Read as signed because the countdown passes through -1 before it starts again.
int32_t Countdown(const uint8_t* base) { return int32_t(rex::Load32(base, kBlink + kCountdown)); }

// The vtable is stored after the base construction, so that it is the one that stays. The blink
// state is not set here; PromptStart does that.
void PromptInitialiser(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, top_level::addr::kRegistryObjectConstruct, {addr::kPrompt});
  rex::Store32(base, addr::kPrompt, addr::kPromptVtable);
  rex::Store32(base, addr::kPrompt + kPostedMode, 0);
  rex::Store8(base, addr::kPrompt + kEnable, 0);
  rex::CallGuest(ctx, base, guest::kRegisterAtExit, {addr::kPromptExit});
}
void PromptExit(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, top_level::addr::kRegistryObjectDestruct, {addr::kPrompt});
}

// Posting a mode also switches the prompt on. PendingFlagSet changes the switch alone, so a prompt
// turned off and on again shows the mode posted last.
void PendingValuePost(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = uint32_t(ctx.r3);
  rex::Store32(base, object + kPostedMode, uint32_t(ctx.r4));
  rex::Store8(base, object + kEnable, 1);
}
void PendingFlagSet(PPCContext& ctx, uint8_t* base) { rex::Store8(base, uint32_t(ctx.r3) + kEnable, uint8_t(ctx.r4)); }

// Drops whatever was posted earlier, so a screen must post again after the start.
void PromptStart(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = uint32_t(ctx.r3);
  rex::Store32(base, object + kPostedMode, 0);
  rex::Store8(base, object + kEnable, 0);
  rex::Store32(base, kBlink + kCountdown, uint32_t(kCountdownStart));
  rex::Store32(base, kBlink + kPhase, 0);
  ctx.r3 = 1;
}

// The first step only moves the phase from 0 to 1; the countdown falls by one on each later step.
// A negative value restarts from the start value less one: with a start of 30 the values then run
// from 29 down to -1, which is 31 steps. The switch is not looked at, so a prompt turned on later
// joins the rhythm wherever it stands.
void PromptUpdate(PPCContext& ctx, uint8_t* base) {
  const int32_t phase = int32_t(rex::Load32(base, kBlink + kPhase));
  if (phase == 0) {
    rex::Store32(base, kBlink + kPhase, 1);
  } else if (phase == 1) {
    const int32_t c = Countdown(base);
    rex::Store32(base, kBlink + kCountdown, uint32_t((c < 0 ? kCountdownStart : c) - 1));
  }
  ctx.r3 = 0;
}

// The prompt ends at once when asked; its second draw pass draws nothing.
void PromptEnd(PPCContext& ctx, uint8_t*) { ctx.r3 = 1; }
void PromptDrawNothing(PPCContext&, uint8_t*) {}

void PromptDraw(PPCContext& ctx, uint8_t* base) { rex::CallGuest(ctx, base, addr::kPromptDrawMode, {kBlink}); }

// A prompt that is switched off counts as mode 0 and draws nothing. Mode 1 draws the message, mode
// 3 the image and then the message, and other modes nothing. The image does not blink, because
// only PromptDrawMessage tests the countdown.
void PromptDrawMode(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = rex::Load32(base, addr::kPromptPointer);
  const uint32_t mode = rex::Load8(base, object + kEnable) != 0 ? rex::Load32(base, object + kPostedMode) : 0;
  if (mode == 3) rex::CallGuest(ctx, base, addr::kPromptDrawImage);
  if (mode == 1 || mode == 3) rex::CallGuest(ctx, base, addr::kPromptDrawMessage);
}

void PromptDrawMessage(PPCContext& ctx, uint8_t* base) {
  if (Countdown(base) < kShownFrom) return;
  // TextDrawAt takes its point in f1 and f2, so both must be set before the call.
  ctx.f1 = rex::LoadF32(base, addr::kPromptTextX);
  ctx.f2 = rex::LoadF32(base, addr::kPromptTextY);
  rex::CallGuest(ctx, base, addr::kTextDrawAt, {addr::kPromptMessage, kTextFlags});
}

// (text, flags; f1 x, f2 y): the text at a point of layout space 12, in font 2.
void TextDrawAt(PPCContext& ctx, uint8_t* base) {
  // The arguments are copied out first, since the calls below pass their own through the same
  // registers.
  const uint32_t text = uint32_t(ctx.r3), flags = uint32_t(ctx.r4);
  const float x = float(ctx.f1), y = float(ctx.f2);
  rex::GuestStackFrame frame(ctx, base, graphics::text_record::kSize + 32);
  // After the text record the frame has 16 bytes for the font reference and 16 for two points: the
  // given one at +0 and the mapped one at +8.
  const uint32_t record = frame.Local(), font = frame.Local(graphics::text_record::kSize), point = frame.Local(graphics::text_record::kSize + 16);
  rex::CallGuest(ctx, base, graphics::addr::kFontRefInitKind, {font, kFont});
  rex::CallGuest(ctx, base, graphics::addr::kTextDrawRecordInit, {record});
  // The fields are stored after the record's initialisation, which could otherwise overwrite them.
  // The record keeps the address of the font reference, so this frame must last until the print
  // call.
  rex::Store32(base, record + graphics::text_record::kLayer, kTextFirstWord);
  rex::Store32(base, record + graphics::text_record::kFontRef, font);
  rex::StoreF32(base, point, x);
  rex::StoreF32(base, point + 4, y);
  rex::CallGuest(ctx, base, graphics::addr::kCoordSpaceMapPoint, {point + 8, kLayoutTo, point, kLayoutFrom});
  const float cx = rex::LoadF32(base, point + 8), cy = rex::LoadF32(base, point + 12);
  rex::Store32(base, record + graphics::text_record::kSpace, kLayoutTo);
  // The pen and the line start get the same mapped point, so the record's two positions agree
  // before anything is printed.
  rex::StoreF32(base, record + graphics::text_record::kPenX, cx);
  rex::StoreF32(base, record + graphics::text_record::kPenY, cy);
  rex::StoreF32(base, record + graphics::text_record::kLineStartX, cx);
  rex::StoreF32(base, record + graphics::text_record::kLineStartY, cy);
  // The text is passed as an argument to the format at kPromptFormat, not as the format itself.
  rex::CallGuest(ctx, base, graphics::addr::kTextPrintfFlags, {record, flags, addr::kPromptFormat, text});
}

void PromptDrawImage(PPCContext& ctx, uint8_t* base) {
  rex::GuestStackFrame frame(ctx, base, image_desc::kSize);
  const uint32_t desc = frame.Local();
  rex::CallGuest(ctx, base, assets::addr::kIdObjectDescInit3D, {desc});
  rex::Store32(base, desc + image_desc::kKey, kImageId);
  rex::Store32(base, desc + image_desc::kDrawFlags, kImageFlag);
  // The position is copied as raw words, which keeps the bits unchanged. It is given directly in
  // the kLayoutTo space, so unlike the text's point it needs no mapping.
  rex::Store32(base, desc + image_desc::kPosition, rex::Load32(base, addr::kPromptImageX));
  rex::Store32(base, desc + image_desc::kPosition + 4, rex::Load32(base, addr::kPromptImageY));
  rex::Store32(base, desc + image_desc::kSpace, kLayoutTo);
  rex::CallGuest(ctx, base, text_draw::addr::kDrawQueueAddDesc, {desc, kImageQueueLayer, 0, 0});
}

}  // namespace

// The draw functions reach one another through these guest addresses by way of CallGuest, not by
// direct C++ calls.
REX_GUEST_FUNCTION(addr::kPromptInitialiser, PromptInitialiser)
REX_GUEST_FUNCTION(addr::kPromptExit, PromptExit)
REX_GUEST_FUNCTION(addr::kPendingValuePost, PendingValuePost)
REX_GUEST_FUNCTION(addr::kPendingFlagSet, PendingFlagSet)
REX_GUEST_FUNCTION(addr::kPromptStart, PromptStart)
REX_GUEST_FUNCTION(addr::kPromptUpdate, PromptUpdate)
REX_GUEST_FUNCTION(addr::kPromptEnd, PromptEnd)
REX_GUEST_FUNCTION(addr::kPromptDraw, PromptDraw)
REX_GUEST_FUNCTION(addr::kPromptDrawNothing, PromptDrawNothing)
REX_GUEST_FUNCTION(addr::kPromptDrawMode, PromptDrawMode)
REX_GUEST_FUNCTION(addr::kPromptDrawMessage, PromptDrawMessage)
REX_GUEST_FUNCTION(addr::kPromptDrawImage, PromptDrawImage)
REX_GUEST_FUNCTION(addr::kTextDrawAt, TextDrawAt)

}  // namespace game::shared_store
