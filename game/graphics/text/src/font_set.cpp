// The font set: eight grid fonts and the eight entries font references bind to, built on first use
// and destroyed at exit; and the font data file that refines two of the fonts at start-up.

#include "game/resources/addresses.h"
#include "guest/containers.h"
#include "guest/exceptions.h"
#include "guest/startup.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_range.h"
#include "rex/logging.h"
#include "text_internal.h"

namespace game::graphics::text {

namespace {

// The glyph record of a code in a font, or the fixed default glyph past the font's table.
uint32_t GlyphRecordAt(const uint8_t* base, uint32_t font, uint32_t code) {
  const uint32_t first = rex::Load32(base, font + font_record::kGlyphs);
  const uint32_t last = rex::Load32(base, font + font_record::kGlyphs + 4);
  const uint32_t count = (last - first) / glyph_record::kSize;
  // Grid fonts hold 256 glyphs, so code 0x100 gives the default glyph there, while a font refined
  // from the file has a record for every 16-bit code.
  return code < count ? first + code * glyph_record::kSize : addr::kDefaultGlyph;
}

// Start-up values of one font. A file_id of -1 marks a font the data file never refines.
struct GridFont {
  uint32_t image_id;
  uint8_t glyph_w, glyph_h, cell_w, cell_h, numerator, denominator;
  int32_t file_id;
};
// The position in this table is the font's number in the set. Only fonts 1 and 6 carry a file id
// (1 and 2), and they are also the two with ratio 1/2.
constexpr GridFont kGridFonts[font_set::kCount] = {
    {0x20001, 10, 16, 10, 16, 1, 1, -1}, {0, 46, 46, 47, 47, 1, 2, 1},
    {0x20009, 45, 66, 45, 66, 1, 1, -1}, {0x20006, 24, 45, 24, 45, 1, 1, -1},
    {0x20007, 27, 48, 27, 48, 1, 1, -1}, {0x20008, 27, 48, 27, 48, 1, 1, -1},
    {0x20411, 62, 56, 62, 56, 1, 2, 2},  {0x20455, 24, 44, 24, 44, 1, 1, -1},
};
// Entry 6 is the one entry that requests proportional spacing; it also gets 4 units of extra width
// per character.
constexpr uint32_t kProportionalEntry = 6;
constexpr int16_t kProportionalEntryExtraX = 4;

// Wraps the vector stored inside the font record, so what is done through the returned object
// changes guest memory and outlasts the object.
guest::GuestVector Glyphs(PPCContext& ctx, uint8_t* base, uint32_t font) {
  return guest::GuestVector(ctx, base, font + font_record::kGlyphs, glyph_record::kSize);
}

// The font's glyph size becomes the entry's display size, so the font must be initialised first.
// Extra spacing is reset to 0, and a caller wanting another value must store it afterwards.
void FillEntry(uint8_t* base, uint32_t entry, uint32_t font, uint8_t request) {
  rex::Store32(base, entry + font_entry::kFont, font);
  rex::Store16(base, entry + font_entry::kWidth, rex::Load8(base, font + font_record::kGlyphWidth));
  rex::Store16(base, entry + font_entry::kHeight, rex::Load8(base, font + font_record::kGlyphHeight));
  rex::Store16(base, entry + font_entry::kExtraX, 0);
  rex::Store16(base, entry + font_entry::kExtraY, 0);
  rex::Store8(base, entry + font_entry::kProportionalRequest, request);
}

// (font, image id, glyph w, glyph h, cell w, cell h, numerator, denominator, file font id in the
// argument area)
void FontRecordInitGrid(PPCContext& ctx, uint8_t* base) {
  const uint32_t font = uint32_t(ctx.r3);
  const uint8_t glyph_w = uint8_t(ctx.r5), numerator = uint8_t(ctx.r9), denominator = uint8_t(ctx.r10);
  rex::Store32(base, font + font_record::kImageId, uint32_t(ctx.r4));
  rex::Store8(base, font + font_record::kGlyphWidth, glyph_w);
  rex::Store8(base, font + font_record::kGlyphHeight, uint8_t(ctx.r6));
  rex::Store8(base, font + font_record::kCellWidth, uint8_t(ctx.r7));
  rex::Store8(base, font + font_record::kCellHeight, uint8_t(ctx.r8));
  rex::Store8(base, font + font_record::kNumerator, numerator);
  rex::Store8(base, font + font_record::kDenominator, denominator);
  // The first eight arguments arrive in r3 to r10; this ninth one (index 8) is read from the
  // stack, which is why FontSetConstruct uses CallGuestWithStack.
  rex::Store32(base, font + font_record::kFileFontId, rex::GuestArgument(ctx, base, 8));
  rex::StoreF32(base, font + font_record::kRatio, float(numerator) / float(denominator));
  rex::Store32(base, font + font_record::kGridGlyphCount, font_record::kGridGlyphs);
  rex::Store32(base, font + font_record::kGridColumns, 16);
  rex::Store8(base, font + font_record::kProportional, 0);
  // The vector must already be constructed, as the glyphs are appended to it.
  guest::GuestVector glyphs = Glyphs(ctx, base, font);
  // Room for all 256 is made once, so the pushes below need not grow the table.
  glyphs.Reserve(font_record::kGridGlyphs);
  // Set for a font whose denominator isn't 1, which in the built-in table means fonts 1 and 6.
  const uint8_t narrow = denominator != 1 ? 1 : 0;
  for (uint32_t i = 0; i < font_record::kGridGlyphs; ++i) {
    // Code 0x41 lands in column 1, row 4 of the 16-wide grid. The last two bytes are 0 and the
    // full glyph width; ParseFontFile writes its records in this same byte order.
    const uint8_t g[glyph_record::kSize] = {1, narrow, uint8_t(i % 16), uint8_t(i / 16), 0, glyph_w};
    glyphs.PushBack(g);
  }
}

// (set, entry, font, proportional request) -> the entry
void FontSetAssignEntry(PPCContext& ctx, uint8_t* base) {
  const uint32_t set = uint32_t(ctx.r3), e = uint32_t(ctx.r4), k = uint32_t(ctx.r5);
  // The indices are unsigned, so a negative argument is refused too.
  if (e >= font_set::kCount || k >= font_set::kCount) guest::ThrowOutOfRange(ctx, base);
  FillEntry(base, set + font_set::Entry(e), set + font_set::Font(k), uint8_t(ctx.r6));
  ctx.r3 = set + font_set::Entry(e);
}

// (set)
void FontSetConstruct(PPCContext& ctx, uint8_t* base) {
  const uint32_t set = uint32_t(ctx.r3);
  rex::CallGuest(ctx, base, res::kResourceHandleInit, {set + font_set::kFileHandle});
  rex::Store8(base, set + font_set::kProcessed, 0);
  // Each glyph table must be a valid empty vector before FontRecordInitGrid appends to it in the
  // next loop.
  for (uint32_t k = 0; k < font_set::kCount; ++k) Glyphs(ctx, base, set + font_set::Font(k)).Construct();
  for (uint32_t k = 0; k < font_set::kCount; ++k) {
    const GridFont& f = kGridFonts[k];
    rex::CallGuestWithStack(ctx, base, addr::kFontRecordInitGrid,
                            {set + font_set::Font(k), f.image_id, f.glyph_w, f.glyph_h, f.cell_w, f.cell_h, f.numerator,
                             f.denominator, uint32_t(f.file_id)});
  }
  // Entries come after all fonts because FillEntry reads the glyph sizes from the font records.
  for (uint32_t k = 0; k < font_set::kCount; ++k) {
    if (k != kProportionalEntry) FillEntry(base, set + font_set::Entry(k), set + font_set::Font(k), 0);
  }
  rex::CallGuest(ctx, base, addr::kFontSetAssignEntry, {set, kProportionalEntry, kProportionalEntry, 1});
  // Stored after the assignment, which has just reset the entry's extra width to 0.
  rex::Store16(base, set + font_set::Entry(kProportionalEntry) + font_entry::kExtraX, uint16_t(kProportionalEntryExtraX));
  ctx.r3 = set;
}

// () -> the set, built on the first call.
void FontSetInstance(PPCContext& ctx, uint8_t* base) {
  const uint32_t guard = rex::Load32(base, addr::kFontSetGuard);
  if (!(guard & 1)) {
    // Bit 0 is set before construction, so a call arriving while the set is being built gets its
    // address instead of building it again. The guard's other bits are kept.
    rex::Store32(base, addr::kFontSetGuard, guard | 1);
    rex::CallGuest(ctx, base, addr::kFontSetConstruct, {addr::kFontSet});
    rex::CallGuest(ctx, base, guest::kRegisterAtExit, {addr::kFontSetDestroyAtExit});
  }
  ctx.r3 = addr::kFontSet;
}

// (the set's fonts): frees the glyph tables of fonts 7 down to 0.
void FontSetFreeEntries(PPCContext& ctx, uint8_t* base) {
  const uint32_t fonts = uint32_t(ctx.r3);
  // The test comes before the decrement, so the unsigned counter runs from 7 to 0 and stops
  // without wrapping inside the body.
  for (uint32_t k = font_set::kCount; k-- > 0;) Glyphs(ctx, base, fonts + k * font_record::kSize).Release();
}

void FontSetDestroyAtExit(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, addr::kFontSetFreeEntries, {addr::kFontSet + font_set::kFonts});
  rex::CallGuest(ctx, base, res::kResourceRelease, {addr::kFontSet + font_set::kFileHandle});
}

// (n) -> entry n, or entry 0 for n outside 0-7.
void FontSetEntry(PPCContext& ctx, uint8_t* base) {
  const uint32_t n = uint32_t(ctx.r3);
  const uint32_t set = rex::CallGuestU32(ctx, base, addr::kFontSetInstance);
  // n is unsigned, so -1 becomes a large number and also gives entry 0.
  ctx.r3 = set + font_set::Entry(n < font_set::kCount ? n : 0);
}

// (font, code) -> the glyph record
void FontGlyphAt(PPCContext& ctx, uint8_t* base) {
  // Only the low 16 bits of the code count: 0x10041 finds the same glyph as 0x41.
  ctx.r3 = GlyphRecordAt(base, uint32_t(ctx.r3), uint32_t(ctx.r4) & 0xFFFF);
}

// ---- The font data file ----

uint32_t LoadLE32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// The 28 bytes of a record with its four 32-bit fields in the guest's order.
void ReadRecord(uint8_t* base, uint32_t out, const uint8_t* record) {
  // All bytes are copied first, which settles the single-byte fields. The four words are then
  // rewritten, since the file is little-endian and the guest big-endian: file bytes 01 00 00 00
  // become 00 00 00 01.
  rex::CopyToGuest(base, out, record, font_file::kRecordSize);
  for (uint32_t field : {font_file::kRecordFontId, font_file::kRecordColumns, font_file::kRecordGlyphCount, font_file::kRecordGlyphOffset}) {
    rex::Store32(base, out + field, LoadLE32(record + field));
  }
}

// (out 28 bytes, file data, offset) -> out
void FontFileReadRecord(PPCContext& ctx, uint8_t* base) {
  const uint32_t out = uint32_t(ctx.r3);
  // No size is passed in, so the caller must know that a whole record lies at this offset.
  // ParseFontFile checks that with Fits before it uses ReadRecord.
  ReadRecord(base, out, rex::HostPtr(base, uint32_t(ctx.r4) + uint32_t(ctx.r5)));
  ctx.r3 = out;
}

// The private-use icons come in two blocks of 21 whose places the file has exchanged.
uint32_t RemapCode(uint32_t code) {
  // 0xE000 goes to 0xE015 and 0xE015 back to 0xE000, so applying the mapping twice gives the
  // original code.
  if (code >= 0xE000 && code <= 0xE014) return code + 21;
  if (code >= 0xE015 && code <= 0xE029) return code - 21;
  return code;
}

// The sum is made in 64 bits, so an offset near the top of the 32-bit range can't wrap round and
// appear to fit.
bool Fits(uint64_t offset, uint64_t length, uint32_t size) { return offset + length <= size; }

}  // namespace

// Returns how many records were applied. A bad header or record table ends the parse with 0 and
// leaves the fonts untouched, while a bad record is skipped and those after it are still read.
uint32_t ParseFontFile(PPCContext& ctx, uint8_t* base, uint32_t set, uint32_t data, uint32_t size) {
  if (size < font_file::kHeaderSize) {
    rex::LogWarn("core", "font data file: {} bytes are too few for its header", size);
    return 0;
  }
  const uint8_t* file = rex::HostPtr(base, data);
  if (LoadLE32(file) != font_file::kMagic) {
    rex::LogWarn("core", "font data file: wrong magic, no font refined");
    return 0;
  }
  const uint32_t count = LoadLE32(file + font_file::kRecordCount);
  const uint32_t table = LoadLE32(file + font_file::kTableOffset);
  // The product is widened as well: a count of 0x40000001 times 4 would be just 4 in 32 bits.
  if (!Fits(table, uint64_t(count) * 4, size)) {
    rex::LogWarn("core", "font data file: record table of {} records at {} runs past its {} bytes", count, table, size);
    return 0;
  }
  uint32_t applied = 0;
  // One guest buffer serves every record; each ReadRecord overwrites the last.
  rex::GuestStackFrame frame(ctx, base, font_file::kRecordSize);
  const uint32_t record = frame.Local();
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t at = LoadLE32(file + table + 4 * i);
    if (!Fits(at, font_file::kRecordSize, size)) {
      rex::LogWarn("core", "font data file: record {} at {} runs past its {} bytes", i, at, size);
      continue;
    }
    ReadRecord(base, record, file + at);
    const int32_t id = int32_t(rex::Load32(base, record + font_file::kRecordFontId));
    // Address 0 stands for no match, and the loop stops at the first font found.
    uint32_t font = 0;
    for (uint32_t k = 0; k < font_set::kCount && !font; ++k) {
      const int32_t file_id = int32_t(rex::Load32(base, set + font_set::Font(k) + font_record::kFileFontId));
      // The -1 test keeps a record whose id is 0xFFFFFFFF from matching the fonts that have no
      // file id.
      if (file_id != -1 && file_id == id) font = set + font_set::Font(k);
    }
    if (!font) continue;
    const uint32_t glyph_count = rex::Load32(base, record + font_file::kRecordGlyphCount);
    const uint32_t glyph_at = rex::Load32(base, record + font_file::kRecordGlyphOffset);
    // Checked before the font is changed, so a refused record leaves its glyphs and ratio as they
    // were.
    if (!Fits(glyph_at, uint64_t(glyph_count) * font_file::kGlyphSize, size)) {
      rex::LogWarn("core", "font data file: {} glyphs of record {} at {} run past its {} bytes", glyph_count, i,
                   glyph_at, size);
      continue;
    }
    const uint8_t numerator = rex::Load8(base, record + font_file::kRecordNumerator);
    const uint8_t denominator = rex::Load8(base, record + font_file::kRecordDenominator);
    rex::Store8(base, font + font_record::kNumerator, numerator);
    rex::Store8(base, font + font_record::kDenominator, denominator);
    rex::Store32(base, font + font_record::kGridColumns, rex::Load32(base, record + font_file::kRecordColumns));
    // Proportional is bit 1 of the flags: 2 gives 1, while 1 gives 0.
    rex::Store8(base, font + font_record::kProportional, (rex::Load8(base, record + font_file::kRecordFlags) >> 1) & 1);
    rex::StoreF32(base, font + font_record::kRatio, float(numerator) / float(denominator));
    guest::GuestVector glyphs = Glyphs(ctx, base, font);
    // Emptying the table first means no old grid glyph survives the resize, even for codes the
    // file doesn't list.
    glyphs.Clear();
    glyphs.Resize(font_record::kFullGlyphs);
    // Read after the resize, which may move the table to new memory.
    const uint32_t table_first = glyphs.first();
    for (uint32_t g = 0; g < glyph_count; ++g) {
      const uint8_t* e = file + glyph_at + g * font_file::kGlyphSize;
      // The code is 16 bits and the remap stays within its range, so it always falls inside the
      // 65536 records. If a code appears twice, the later glyph replaces the earlier one.
      const uint32_t code = RemapCode(uint32_t(e[0]) | uint32_t(e[1]) << 8);
      // The first byte is 1, as in the grid glyphs, and byte 3 of the file's entry is not carried
      // over.
      const uint8_t glyph[glyph_record::kSize] = {1, e[2], e[4], e[5], e[6], e[7]};
      rex::CopyToGuest(base, table_first + code * glyph_record::kSize, glyph, glyph_record::kSize);
    }
    ++applied;
  }
  return applied;
}

namespace {

void FontSetLoadStart(PPCContext& ctx, uint8_t* base) {
  const uint32_t set = rex::CallGuestU32(ctx, base, addr::kFontSetInstance);
  // Once the file has been processed no new load starts, until FontSetRelease clears the flag.
  if (rex::Load8(base, set + font_set::kProcessed)) return;
  rex::CallGuest(ctx, base, res::kResourceLoadStart,
                 {set + font_set::kFileHandle, addr::kFontFilePath, addr::kFontFileLabel, 6, 0});
}

// () -> 1 while the load is pending, else 0.
void FontSetPoll(PPCContext& ctx, uint8_t* base) {
  const uint32_t set = rex::CallGuestU32(ctx, base, addr::kFontSetInstance);
  const uint32_t handle = set + font_set::kFileHandle;
  // Answered before the handle is touched, because the poll that finished the work also released
  // it.
  if (rex::Load8(base, set + font_set::kProcessed)) {
    ctx.r3 = 0;
    return;
  }
  // Only the low byte of the result carries the answer, so the upper bits are masked off.
  if (rex::CallGuest(ctx, base, res::kResourceIsBusy, {handle}) & 0xFF) {
    ctx.r3 = 1;
    return;
  }
  const uint32_t data = uint32_t(rex::CallGuest(ctx, base, res::kResourceGetData, {handle}));
  const uint32_t size = uint32_t(rex::CallGuest(ctx, base, res::kResourceGetSize, {handle}));
  // A handle that never loaded (a refused start) holds no data: nothing to refine, and the set
  // counts as processed so start-up goes on.
  if (data == 0 || size == 0) {
    rex::LogWarn("core", "font data file: the load ended without data, no font refined");
  } else if (!rex::GuestRangeAccessible(data, size)) {
    rex::LogWarn("core", "font data file: its {} bytes at {:08X} are not readable", size, data);
  } else {
    // The number of refined fonts isn't used: after a rejected file the set still counts as
    // processed and the built-in grids stay in use.
    ParseFontFile(ctx, base, set, data, size);
  }
  // Released only after parsing, which reads straight from the resource's data. The glyphs have
  // been copied into the font tables by then, so nothing there points into the file.
  rex::CallGuest(ctx, base, res::kResourceReleaseEx, {handle, 1});
  rex::Store8(base, set + font_set::kProcessed, 1);
  ctx.r3 = 0;
}

void FontSetRelease(PPCContext& ctx, uint8_t* base) {
  const uint32_t set = rex::CallGuestU32(ctx, base, addr::kFontSetInstance);
  rex::CallGuest(ctx, base, res::kResourceReleaseEx, {set + font_set::kFileHandle, 1});
  // Clearing the flag lets the file be loaded and polled again. The fonts keep their present
  // glyphs and ratios until a later parse replaces them.
  rex::Store8(base, set + font_set::kProcessed, 0);
}

}  // namespace

REX_GUEST_FUNCTION(addr::kFontRecordInitGrid, FontRecordInitGrid)
REX_GUEST_FUNCTION(addr::kFontSetAssignEntry, FontSetAssignEntry)
REX_GUEST_FUNCTION(addr::kFontSetConstruct, FontSetConstruct)
REX_GUEST_FUNCTION(addr::kFontSetInstance, FontSetInstance)
REX_GUEST_FUNCTION(addr::kFontSetFreeEntries, FontSetFreeEntries)
REX_GUEST_FUNCTION(addr::kFontSetDestroyAtExit, FontSetDestroyAtExit)
REX_GUEST_FUNCTION(addr::kFontSetEntry, FontSetEntry)
REX_GUEST_FUNCTION(addr::kFontGlyphAt, FontGlyphAt)
REX_GUEST_FUNCTION(addr::kFontFileReadRecord, FontFileReadRecord)
REX_GUEST_FUNCTION(addr::kFontSetLoadStart, FontSetLoadStart)
REX_GUEST_FUNCTION(addr::kFontSetPoll, FontSetPoll)
REX_GUEST_FUNCTION(addr::kFontSetRelease, FontSetRelease)

}  // namespace game::graphics::text
