// Text output and measuring: 16-bit, UTF-8 and formatted text cut into lines at line feeds, each
// line laid out (or measured) in turn while the record's pen moves down.

#include "game/core/addresses.h"
#include "game/services/addresses.h"
#include "guest/variadic.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "text_internal.h"

namespace game::graphics::text {
namespace {

// Brings wide, UTF-8 and formatted text down to one form, a run of 16-bit characters, and walks it
// line by line. Output passes each line to the guest's line layout function and MeasureWide to its
// measuring twin, both through the dispatcher. UTF-8 and formatted text are first converted in
// guest stack frames that must stay open until the walk is done. Output keeps its place in the
// record's pen and line start, which later calls continue from, while measuring here leaves them
// alone.
constexpr uint32_t kWideCapacity = 512;   // characters after conversion
constexpr uint32_t kFormatCapacity = 1024;  // bytes of formatted text, terminator included
constexpr uint16_t kLineFeed = 0x000A;

// The character count of text, or 0 for a negative one.
uint32_t Count(uint64_t reg) { return int32_t(reg) > 0 ? uint32_t(reg) : 0; }

// Index of the first line feed at or after `from`, or count.
uint32_t NextLineFeed(const uint8_t* base, uint32_t text, uint32_t from, uint32_t count) {
  // Positions count characters from the start of text, so each is doubled to reach its address.
  for (uint32_t i = from; i < count; ++i) {
    if (rex::Load16(base, text + 2 * i) == kLineFeed) return i;
  }
  return count;
}

void Output(PPCContext& ctx, uint8_t* base, uint32_t record, uint32_t flags, uint32_t text, uint32_t count) {
  const uint32_t ref = rex::Load32(base, record + text_record::kFontRef);
  // The added flags live in this call's copy only. A record with its box flag set is boxed even if
  // the caller did not ask for it.
  if (!(flags & text_flags::kBoxed) && rex::Load8(base, record + text_record::kBoxFlag)) flags |= text_flags::kBoxed;
  if (rex::CallGuest(ctx, base, addr::kFontRefScaledTightCells, {ref}) & 0xFFFFFFFF) flags |= text_flags::kTightCells;
  // The language flag is looked up only for wrapping text; nonzero means breaking after spaces
  // instead of at any glyph.
  if ((flags & text_flags::kWrap) && int32_t(rex::CallGuest(ctx, base, services::addr::kLanguageFlag)) != 0) {
    flags |= text_flags::kWordWrap;
  }
  if (count == 0) return;
  rex::GuestStackFrame frame(ctx, base, 8);
  const uint32_t size = frame.Local();
  for (uint32_t line = 0;;) {
    // For five characters "AB", line feed, "CD", the first pass covers 0 to 2 and the second 3 to
    // 5. Two feeds in a row give an empty range, which is still laid out, so that a blank line can
    // report its height.
    const uint32_t p = NextLineFeed(base, text, line, count);
    rex::CallGuest(ctx, base, addr::kTextLayoutLine, {size, record, flags, text + 2 * line, text + 2 * p});
    // After the last line the pen stays where the layout left it, so another output can continue
    // on the same line.
    if (p == count) return;
    const float y = rex::LoadF32(base, record + text_record::kPenY) + RefF(base, ref, font_ref::kExtraY) + rex::LoadF32(base, size + 4);
    // The layout may have moved the pen along the line, so x is taken from the stored line start.
    rex::StoreF32(base, record + text_record::kPenX, rex::LoadF32(base, record + text_record::kLineStartX));
    rex::StoreF32(base, record + text_record::kPenY, y);
    rex::StoreF32(base, record + text_record::kLineStartY, y);
    // The pen has already moved down, so later output begins on the new line.
    if (p + 1 == count) return;  // nothing is laid out after a final line feed
    line = p + 1;
  }
}

// (record, flags, text, count)
void TextOutput(PPCContext& ctx, uint8_t* base) {
  Output(ctx, base, uint32_t(ctx.r3), uint32_t(ctx.r4), uint32_t(ctx.r5), Count(ctx.r6));
}

// (record, flags, text, length)
void TextOutputUtf8(PPCContext& ctx, uint8_t* base) {
  const uint32_t record = uint32_t(ctx.r3), flags = uint32_t(ctx.r4), text = uint32_t(ctx.r5);
  const uint32_t length = Count(ctx.r6);
  rex::GuestStackFrame frame(ctx, base, 2 * kWideCapacity);
  const int32_t n =
      rex::CallGuestS32(ctx, base, core::addr::kUtf8ToWideN, {uint32_t(frame.Local()), text, kWideCapacity, length});
  // A result of -1 means there is no converted text, so the record is left untouched.
  if (n != -1) Output(ctx, base, record, flags, frame.Local(), Count(uint32_t(n)));
}

int32_t VPrintf(PPCContext& ctx, uint8_t* base, uint32_t record, uint32_t flags, uint32_t format, uint32_t args) {
  // One frame holds both buffers, the formatted bytes first and the 16-bit text 1024 bytes in.
  rex::GuestStackFrame frame(ctx, base, kFormatCapacity + 2 * kWideCapacity);
  const uint32_t bytes = frame.Local(), wide = frame.Local(kFormatCapacity);
  const int32_t n = int32_t(rex::CallGuest(ctx, base, core::addr::kFormatStringV, {bytes, kFormatCapacity, format, args}));
  // The formatter can report more than the buffer holds, so the length is capped: 1500 converts
  // 1024 bytes while 1500 is still returned. A negative result is huge as unsigned and is capped
  // the same way.
  const uint32_t length = uint32_t(n) <= kFormatCapacity ? uint32_t(n) : kFormatCapacity;
  const int32_t m =
      rex::CallGuestS32(ctx, base, core::addr::kUtf8ToWideN, {uint32_t(wide), bytes, kWideCapacity, length});
  if (m != -1) Output(ctx, base, record, flags, wide, Count(uint32_t(m)));
  return n;
}

// (record, flags, format, va_list) -> the full length of the formatted text
void TextVPrintf(PPCContext& ctx, uint8_t* base) {
  // Widening through int64_t keeps a negative result negative in the 64-bit register.
  ctx.r3 = uint64_t(int64_t(
      VPrintf(ctx, base, uint32_t(ctx.r3), uint32_t(ctx.r4), uint32_t(ctx.r5), uint32_t(ctx.r6))));
}

// (record, format, ...)
void TextPrintfDefault(PPCContext& ctx, uint8_t* base) {
  const uint32_t record = uint32_t(ctx.r3), format = uint32_t(ctx.r4);
  // The number is the count of named arguments before the variable ones. This has to run before
  // any other guest call reuses the argument registers.
  const uint32_t args = guest::HomeVariadicArgs(ctx, base, 2);
  // Starting at the pen also moves the pen, so successive calls join up on one line.
  ctx.r3 = uint64_t(int64_t(VPrintf(ctx, base, record, text_flags::kStartAtPen, format, args)));
}

// (record, flags, format, ...)
void TextPrintfFlags(PPCContext& ctx, uint8_t* base) {
  const uint32_t record = uint32_t(ctx.r3), flags = uint32_t(ctx.r4), format = uint32_t(ctx.r5);
  const uint32_t args = guest::HomeVariadicArgs(ctx, base, 3);
  ctx.r3 = uint64_t(int64_t(VPrintf(ctx, base, record, flags, format, args)));
}

void MeasureWide(PPCContext& ctx, uint8_t* base, uint32_t out, uint32_t record, uint32_t text, uint32_t count,
                 double wrap) {
  float width = 0.0f, height = 0.0f;
  if (count != 0) {
    const float extra_y = RefF(base, rex::Load32(base, record + text_record::kFontRef), font_ref::kExtraY);
    rex::GuestStackFrame frame(ctx, base, 8);
    const uint32_t size = frame.Local();
    for (uint32_t line = 0;;) {
      const uint32_t p = NextLineFeed(base, text, line, count);
      // Set again for every line, because the measuring call may leave something else in f1.
      ctx.f1 = wrap;
      rex::CallGuest(ctx, base, addr::kTextMeasureLine, {size, record, text + 2 * line, text + 2 * p});
      const float w = rex::LoadF32(base, size);
      // The width is that of the widest line, while the heights add up.
      if (w > width) width = w;
      height = height + rex::LoadF32(base, size + 4);
      // The extra spacing goes only between lines: two lines of 20 with an extra of 4 measure 44.
      // A final line feed adds nothing here, although Output moves the pen for it.
      if (p == count || p + 1 == count) break;
      height = height + extra_y;
      line = p + 1;
    }
  }
  // Empty text stores a size of zero, so the caller's pair is always written.
  rex::StoreF32(base, out, width);
  rex::StoreF32(base, out + 4, height);
  ctx.r3 = out;
}

// (out 2 f32, record, text, count; f1 wrap width) -> out
void TextMeasureWide(PPCContext& ctx, uint8_t* base) {
  MeasureWide(ctx, base, uint32_t(ctx.r3), uint32_t(ctx.r4), uint32_t(ctx.r5), Count(ctx.r6), ctx.f1);
}

// (out 2 f32, record, UTF-8 text, length; f1 wrap width) -> out
void TextMeasure(PPCContext& ctx, uint8_t* base) {
  const uint32_t out = uint32_t(ctx.r3), record = uint32_t(ctx.r4), text = uint32_t(ctx.r5);
  const uint32_t length = Count(ctx.r6);
  // Saved before the conversion call, which may overwrite f1.
  const double wrap = ctx.f1;
  rex::GuestStackFrame frame(ctx, base, 2 * kWideCapacity);
  const int32_t n =
      rex::CallGuestS32(ctx, base, core::addr::kUtf8ToWideN, {uint32_t(frame.Local()), text, kWideCapacity, length});
  // Text that cannot be converted measures as zero by zero, and out is still returned as on
  // success.
  if (n == -1) {
    rex::StoreF32(base, out, 0.0f);
    rex::StoreF32(base, out + 4, 0.0f);
    ctx.r3 = out;
    return;
  }
  MeasureWide(ctx, base, out, record, frame.Local(), Count(uint32_t(n)), wrap);
}

}  // namespace

REX_GUEST_FUNCTION(addr::kTextOutput, TextOutput)
REX_GUEST_FUNCTION(addr::kTextOutputUtf8, TextOutputUtf8)
REX_GUEST_FUNCTION(addr::kTextVPrintf, TextVPrintf)
REX_GUEST_FUNCTION(addr::kTextPrintfDefault, TextPrintfDefault)
REX_GUEST_FUNCTION(addr::kTextPrintfFlags, TextPrintfFlags)
REX_GUEST_FUNCTION(addr::kTextMeasure, TextMeasure)
REX_GUEST_FUNCTION(addr::kTextMeasureWide, TextMeasureWide)

}  // namespace game::graphics::text
