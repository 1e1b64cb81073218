// The caption track of mode 4: text lines whose characters turn amber as the music stream's position
// reaches them ('$' breaks a line in two), and banners with a title, the running time and a label.
// The track's step and draw run only in mode 4 while the emulated phase is 19-22. Caption characters
// and texts are printed as the argument of the one-argument format, never as formats of their own.
#include <algorithm>
#include <cstring>
#include <string>

#include "game/emu_hooks/addresses.h"
#include "game/graphics/addresses.h"
#include "game/graphics/text_layout.h"
#include "game/hud/addresses.h"
#include "game/input/addresses.h"
#include "game/online/addresses.h"
#include "game/text_draw/addresses.h"
#include "game/top_level/addresses.h"
#include "guest/containers.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"

namespace game::hud {
namespace {

// The track (its layout belongs to the mode-4 set-up) and its 16-byte entries.
constexpr uint32_t kCount = 0, kEntries = 4, kWaiting = 8, kPhaseStart = 12, kIndex = 20, kReached = 24;
constexpr uint32_t kPause = 28, kKind = 29;
// The duration is read as 16 bits, the other fields as 32; the length counts characters of two
// bytes, not bytes.
constexpr uint32_t kEntrySize = 16, kEntryKind = 0, kEntryDuration = 6, kEntryLength = 8, kEntryText = 12;
// Value of the track's kKind byte at which CaptionEntryDraw draws nothing. This is the track's
// kind, not the entry's, where 2 is a banner.
constexpr uint8_t kTrackOff = 2;

// Game data of the image.
constexpr uint32_t kPositionX = 0x82046A60, kPositionY0 = 0x82046A5C, kPositionY1 = 0x82046A58;
constexpr uint32_t kLineFontSize = 0x82044794, kSecondLine = 0x820447D8;
constexpr uint32_t kBackdropTop = 0x820023C0, kBackdropMargin = 0x82046A64;
constexpr uint32_t kTimeOpen = 0x82046A78, kTimeMiddle = 0x82046A74;
constexpr uint32_t kBannerSize = 0x82046A70, kBannerSpacing = 0x82046A6C, kBannerGap = 0x82000B64;
constexpr uint32_t kTimeSpacing = 0x82046A68, kShadow = 0x82000B68;
// The title is picked by entry kind: 283 for kind 1 and 284 for kind 2.
constexpr int32_t kTitleText[2] = {283, 284}, kLabelText = 324;
constexpr uint32_t kSpace = 13, kLayer = 7, kPrintFlags = 1, kTextBound = 1024;

float F32(uint8_t* base, uint32_t a) { return rex::LoadF32(base, a); }

// Packs red into the highest byte and alpha into the lowest: the amber 255, 198, 0, 255 becomes
// 0xFFC600FF.
void Colour(uint8_t* base, uint32_t at, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  rex::Store32(base, at, uint32_t(r) << 24 | uint32_t(g) << 16 | uint32_t(b) << 8 | a);
}
// Pen and line start move together, so neither keeps a value from the line before. Runs printed
// without a Place between them rely on the pen carrying on where the last print stopped.
void Place(uint8_t* base, uint32_t record, float x, float y) {
  rex::StoreF32(base, record + graphics::text_record::kPenX, x);
  rex::StoreF32(base, record + graphics::text_record::kPenY, y);
  rex::StoreF32(base, record + graphics::text_record::kLineStartX, x);
  rex::StoreF32(base, record + graphics::text_record::kLineStartY, y);
}
// A zero text address prints nothing, which matches the zero size that Measure gives it.
void Print(PPCContext& ctx, uint8_t* base, uint32_t record, uint32_t text) {
  if (text != 0) rex::CallGuest(ctx, base, gfx::kTextPrintfFlags, {record, kPrintFlags, top_level::addr::kOneTextFormat, text});
}

// (kind byte) -> the (x, y) pair of the kind, the table filled on first use.
void CaptionPosition(PPCContext& ctx, uint8_t* base) {
  // Kinds above 2 share the last pair, (0, 0), so the returned address stays inside the table of
  // three.
  const uint32_t kind = std::min<uint32_t>(uint32_t(ctx.r3) & 0xFF, 2);
  const uint32_t flag = rex::Load32(base, addr::kCaptionPositionsFlag);
  if (!(flag & 1)) {
    // Only bit 0 marks the table as filled; the other bits of the word are kept.
    rex::Store32(base, addr::kCaptionPositionsFlag, flag | 1);
    const float pairs[6] = {F32(base, kPositionX), F32(base, kPositionY0), F32(base, kPositionX), F32(base, kPositionY1), 0.0f, 0.0f};
    for (uint32_t i = 0; i < 6; ++i) rex::StoreF32(base, addr::kCaptionPositions + 4 * i, pairs[i]);
  }
  // A pair takes 8 bytes, so kind 1 is found at offset 8. The caller gets a guest address and
  // reads x at 0 and y at 4.
  ctx.r3 = addr::kCaptionPositions + 8 * kind;
}

void RunDraw(PPCContext& ctx, uint8_t* base, bool reached) {
  // The arguments are copied out first, since the prints below go through the same registers.
  const uint32_t record = uint32_t(ctx.r3), first = uint32_t(ctx.r4), end = uint32_t(ctx.r5);
  if (reached) {
    Colour(base, record + graphics::text_record::kTextColour, 255, 198, 0, 255);
  } else {
    Colour(base, record + graphics::text_record::kTextColour, 255, 255, 255, 255);
  }
  rex::GuestStackFrame frame(ctx, base, 16);
  const uint32_t one = frame.Local();
  for (uint32_t unit = first; unit < end; unit += 2) {
    // A character is two bytes and only the second is used: 00 41 prints as 'A'. A '$' becomes a
    // space, so a run that begins at the break starts its line with one space.
    const uint8_t c = rex::Load8(base, unit + 1);
    rex::Store8(base, one, c == '$' ? ' ' : c);
    // The zero ends the one-character string that is handed to the print.
    rex::Store8(base, one + 1, 0);
    Print(ctx, base, record, one);
  }
}
void CaptionRunDrawReached(PPCContext& ctx, uint8_t* base) { RunDraw(ctx, base, true); }
void CaptionRunDrawPlain(PPCContext& ctx, uint8_t* base) { RunDraw(ctx, base, false); }

// (record; f1 x, f2 y, f3 w, f4 h): a half-transparent black panel behind a banner.
void CaptionBackdropDraw(PPCContext& ctx, uint8_t* base) {
  const uint32_t record = uint32_t(ctx.r3);
  const float x = float(ctx.f1), y = float(ctx.f2), w = float(ctx.f3), h = float(ctx.f4);
  const float m1 = F32(base, kBackdropTop), m2 = F32(base, kBackdropMargin);
  // The caller goes on using this record for the texts, so its quad colour is put back after the
  // panel is queued.
  const uint32_t saved = rex::Load32(base, record + graphics::text_record::kQuadColour);
  Colour(base, record + graphics::text_record::kQuadColour, 0, 0, 0, 127);
  rex::GuestStackFrame frame(ctx, base, 16);
  const uint32_t rect = frame.Local();
  // The panel starts at 0, not at x, so its third value reaches from there to the end of the text:
  // with x 100 and w 300 it is 400 plus the margin.
  const float r[4] = {0.0f, y - m1, x + w + m2, h + m2};
  for (uint32_t i = 0; i < 4; ++i) rex::StoreF32(base, rect + 4 * i, r[i]);
  rex::CallGuest(ctx, base, gfx::kSpriteQueueDraw, {record, rect, kSpace});
  rex::Store32(base, record + graphics::text_record::kQuadColour, saved);
}

// Goes through the registered function rather than the table, because that call is what fills the
// table on first use.
std::pair<float, float> Position(PPCContext& ctx, uint8_t* base, uint32_t track) {
  const uint32_t pair = uint32_t(rex::CallGuest(ctx, base, addr::kCaptionPosition, {rex::Load8(base, track + kKind)}));
  return {F32(base, pair), F32(base, pair + 4)};
}

void Runs(PPCContext& ctx, uint8_t* base, uint32_t record, uint32_t text, uint32_t from, uint32_t to, bool reached) {
  // Bounds are character indices with the end excluded. Skipping an empty run lets CaptionLineDraw
  // list its runs without testing for nothing reached or everything reached.
  if (from >= to) return;
  rex::CallGuest(ctx, base, reached ? addr::kCaptionRunDrawReached : addr::kCaptionRunDrawPlain, {record, text + 2 * from, text + 2 * to});
}

void CaptionLineDraw(PPCContext& ctx, uint8_t* base) {
  const uint32_t track = uint32_t(ctx.r3), entry = uint32_t(ctx.r4);
  rex::GuestStackFrame frame(ctx, base, graphics::font_ref::kSize + graphics::text_record::kSize);
  // Font and record lie in the same frame because the record holds the font's address and needs it
  // until the last run is printed.
  const uint32_t font = frame.Local(), record = font + graphics::font_ref::kSize;
  rex::CallGuest(ctx, base, gfx::kFontRefInitKind, {font, 7});
  rex::CallGuest(ctx, base, gfx::kFontRefSelectVariant, {font, 0});
  // The size call takes two sizes, in f1 and f2; they are set right before it, as earlier calls
  // may change these registers.
  ctx.f1 = ctx.f2 = F32(base, kLineFontSize);
  rex::CallGuest(ctx, base, gfx::kFontRefSetSize, {font});
  rex::CallGuest(ctx, base, gfx::kTextDrawRecordInit, {record});
  rex::Store32(base, record + graphics::text_record::kFontRef, font);
  rex::Store32(base, record + graphics::text_record::kLayer, kLayer);
  rex::Store32(base, record + graphics::text_record::kSpace, kSpace);
  const auto [x, y] = Position(ctx, base, track);
  Place(base, record, x, y);
  const uint32_t n = rex::Load32(base, entry + kEntryLength), text = rex::Load32(base, entry + kEntryText);
  // The reached count is held to the line's length, so the amber part can't run past the text.
  const uint32_t s = std::min(rex::Load32(base, track + kReached), n);
  // An index equal to the length stands for a line without a break. Only the first '$' breaks the
  // line; a later one just prints as a space.
  uint32_t i = n;
  for (uint32_t u = 0; u < n; ++u) {
    if (rex::Load8(base, text + 2 * u + 1) == '$') {
      i = u;
      break;
    }
  }
  // x and y are captured as copies under their own names, as a lambda can't capture structured
  // bindings directly before C++20.
  const auto second_line = [&, x = x, y = y] { Place(base, record, x, y + F32(base, kSecondLine)); };
  // s is where amber turns white and i where the line breaks. With n 10, i 4 and s 6: amber 0-4,
  // new line, amber 4-6, white 6-10. With s 2: amber 0-2, white 2-4, new line, white 4-10. With s
  // equal to i the last branch runs and its white run before the break is empty.
  if (i == n) {
    Runs(ctx, base, record, text, 0, s, true);
    Runs(ctx, base, record, text, s, n, false);
  } else if (i < s) {
    Runs(ctx, base, record, text, 0, i, true);
    second_line();
    Runs(ctx, base, record, text, i, s, true);
    Runs(ctx, base, record, text, s, n, false);
  } else {
    Runs(ctx, base, record, text, 0, s, true);
    Runs(ctx, base, record, text, s, i, false);
    second_line();
    Runs(ctx, base, record, text, i, n, false);
  }
}

std::pair<float, float> Measure(PPCContext& ctx, uint8_t* base, uint32_t record, uint32_t font, uint32_t text, uint32_t out) {
  if (text == 0) return {0.0f, 0.0f};
  // The measure call gets the record, not the font, so the font has to be put in the record first.
  rex::Store32(base, record + graphics::text_record::kFontRef, font);
  // The length is counted up to 1024 characters at most, so a text without an end is not followed
  // further.
  const uint32_t length = uint32_t(strnlen(reinterpret_cast<const char*>(rex::HostPtr(base, text)), kTextBound));
  ctx.f1 = -1.0;
  rex::CallGuest(ctx, base, gfx::kTextMeasure, {out, record, text, length});
  // Read out at once, because the three measurements of a banner share one result buffer.
  return {F32(base, out), F32(base, out + 4)};
}

void CaptionBannerDraw(PPCContext& ctx, uint8_t* base) {
  const uint32_t track = uint32_t(ctx.r3), entry = uint32_t(ctx.r4);
  constexpr uint32_t kString = guest::GuestString::kSize;
  // One frame holds the strings, both fonts, the record and, in the last 8 bytes, the measured
  // width and height.
  rex::GuestStackFrame frame(ctx, base, 3 * kString + 2 * graphics::font_ref::kSize + graphics::text_record::kSize + 8);
  const uint32_t time = frame.Local(), part = time + kString, f1 = part + kString, f2 = f1 + graphics::font_ref::kSize;
  const uint32_t record = f2 + graphics::font_ref::kSize, size = record + graphics::text_record::kSize;
  guest::GuestString t(ctx, base, time), p(ctx, base, part);
  t.Construct();
  // Copies exactly two bytes, so the pieces of the image need no terminator.
  const auto two = [&](uint32_t at) { return std::string(reinterpret_cast<const char*>(rex::HostPtr(base, at)), 2); };
  t.Append(two(kTimeOpen));
  const uint32_t now = uint32_t(rex::CallGuest(ctx, base, online::addr::kMusicStreamInfoWord));
  // With the stream at 820 and the phase start at 400, 420 / 60 is 7, shown as a blank and a 7
  // because the width is 2.
  rex::CallGuest(ctx, base, addr::kNumberDigitStringPadded, {part, (now - rex::Load32(base, track + kPhaseStart)) / 60, 2});
  t.Append(p.Get());
  // Both digit functions construct their result in place, so the part must be released before it
  // is filled again.
  p.Release();
  t.Append(two(kTimeMiddle));
  // The total time has no padding: a duration of 1800 gives 30.
  rex::CallGuest(ctx, base, addr::kNumberDigitString, {part, rex::Load16(base, entry + kEntryDuration) / 60u});
  t.Append(p.Get());
  p.Release();
  const uint32_t kind = rex::Load32(base, entry + kEntryKind);
  const uint32_t title = uint32_t(rex::CallGuest(ctx, base, text_draw::addr::kTextGet, {uint32_t(kTitleText[kind == 2])}));
  const uint32_t label = uint32_t(rex::CallGuest(ctx, base, text_draw::addr::kTextGet, {uint32_t(kLabelText)}));
  // The first font serves title and label, the second the time between them, with its own variant
  // and spacing.
  rex::CallGuest(ctx, base, gfx::kFontRefInit, {f1});
  rex::CallGuest(ctx, base, gfx::kFontRefBind, {f1, 1});
  rex::CallGuest(ctx, base, gfx::kFontRefSelectVariant, {f1, 2});
  ctx.f1 = F32(base, kBannerSize);
  rex::CallGuest(ctx, base, gfx::kFontRefSetSizeLocalized, {f1});
  rex::StoreF32(base, f1 + graphics::font_ref::kExtraX, F32(base, kBannerSpacing));
  rex::StoreF32(base, f1 + graphics::font_ref::kExtraY, F32(base, kBannerGap));
  rex::CallGuest(ctx, base, gfx::kFontRefInit, {f2});
  rex::CallGuest(ctx, base, gfx::kFontRefBind, {f2, 1});
  rex::CallGuest(ctx, base, gfx::kFontRefSelectVariant, {f2, 0});
  rex::StoreF32(base, f2 + graphics::font_ref::kExtraX, F32(base, kTimeSpacing));
  rex::CallGuest(ctx, base, gfx::kTextDrawRecordInit, {record});
  // Taken after the last append, so it is the address of the finished text.
  const uint32_t time_text = t.data();
  // All three sizes are needed before anything is drawn: the panel spans their sum, and the time
  // and label are placed by the widths before them.
  const auto title_size = Measure(ctx, base, record, f1, title, size);
  const auto label_size = Measure(ctx, base, record, f1, label, size);
  const auto time_size = Measure(ctx, base, record, f2, time_text, size);
  const auto [x, y] = Position(ctx, base, track);
  ctx.f1 = x;
  ctx.f2 = y;
  ctx.f3 = title_size.first + label_size.first + time_size.first;
  // The panel takes its height from the title alone.
  ctx.f4 = title_size.second;
  rex::CallGuest(ctx, base, addr::kCaptionBackdropDraw, {record});
  const float d = F32(base, kShadow);
  // The first pass prints in black, moved by d on both axes, and the second in white at the true
  // position, which leaves a shadow under the text.
  for (int pass = 0; pass < 2; ++pass) {
    const float px = pass == 0 ? x + d : x, py = pass == 0 ? y + d : y;
    const uint8_t c = pass == 0 ? 0 : 255;
    Colour(base, record + graphics::text_record::kTextColour, c, c, c, 255);
    rex::Store32(base, record + graphics::text_record::kLayer, kLayer);
    rex::Store32(base, record + graphics::text_record::kSpace, kSpace);
    rex::Store32(base, record + graphics::text_record::kFontRef, f1);
    Place(base, record, px, py);
    Print(ctx, base, record, title);
    rex::Store32(base, record + graphics::text_record::kFontRef, f2);
    // With x 50 and widths 100 for the title and 60 for the time, the time starts at 150 and the
    // label at 210.
    Place(base, record, px + title_size.first, py);
    Print(ctx, base, record, time_text);
    rex::Store32(base, record + graphics::text_record::kFontRef, f1);
    Place(base, record, px + title_size.first + time_size.first, py);
    Print(ctx, base, record, label);
  }
  // Released only now, as both passes print from its characters.
  t.Release();
}

void CaptionEntryDraw(PPCContext& ctx, uint8_t* base) {
  const uint32_t track = uint32_t(ctx.r3);
  const uint32_t index = rex::Load32(base, track + kIndex);
  // The index test comes first and also covers an empty track, whose count of 0 no index is below;
  // the entry address is formed only after it has passed.
  if (index >= rex::Load32(base, track + kCount) || rex::Load8(base, track + kKind) == kTrackOff ||
      rex::Load8(base, track + kWaiting) != 0 || rex::Load8(base, track + kPause) != 0) {
    return;
  }
  const uint32_t entry = rex::Load32(base, track + kEntries) + kEntrySize * index;
  const uint32_t kind = rex::Load32(base, entry + kEntryKind);
  if (kind == 0) {
    rex::CallGuest(ctx, base, addr::kCaptionLineDraw, {track, entry});
  } else if (kind <= 2) {
    rex::CallGuest(ctx, base, addr::kCaptionBannerDraw, {track, entry});
  }
}

void CaptionTrackStep(PPCContext& ctx, uint8_t* base) {
  // Step and draw use the same sequence object as the track, so the draw shows the index and
  // reached count that the step left there.
  if (rex::CallGuestU8(ctx, base, emu_hooks::addr::kModeFourInPhase) != 0)
    rex::CallGuest(ctx, base, input::addr::kModeFourSequenceStep, {input::addr::kModeFourSequence});
}
void CaptionTrackDraw(PPCContext& ctx, uint8_t* base) {
  if (rex::CallGuestU8(ctx, base, emu_hooks::addr::kModeFourInPhase) != 0)
    rex::CallGuest(ctx, base, addr::kCaptionEntryDraw, {input::addr::kModeFourSequence});
}

}  // namespace

// The drawing functions call each other by guest address, not directly, so each one that is called
// this way needs its entry here.
REX_GUEST_FUNCTION(addr::kCaptionTrackStep, CaptionTrackStep)
REX_GUEST_FUNCTION(addr::kCaptionTrackDraw, CaptionTrackDraw)
REX_GUEST_FUNCTION(addr::kCaptionEntryDraw, CaptionEntryDraw)
REX_GUEST_FUNCTION(addr::kCaptionLineDraw, CaptionLineDraw)
REX_GUEST_FUNCTION(addr::kCaptionBannerDraw, CaptionBannerDraw)
REX_GUEST_FUNCTION(addr::kCaptionRunDrawReached, CaptionRunDrawReached)
REX_GUEST_FUNCTION(addr::kCaptionRunDrawPlain, CaptionRunDrawPlain)
REX_GUEST_FUNCTION(addr::kCaptionPosition, CaptionPosition)
REX_GUEST_FUNCTION(addr::kCaptionBackdropDraw, CaptionBackdropDraw)

}  // namespace game::hud
