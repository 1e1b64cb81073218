// Table wrappers over a bank's section tables, the row readers of the five sections, the
// parameter-set reader with its four table generations, the log position and the line cut.
#include <cmath>

#include "common.h"
#include "game/audio_b_base/layouts.h"

namespace game::audio_b_modules::data {
namespace {

// Native bodies for guest functions that unpack table rows into plain records in guest memory.
// Arguments arrive in r3 to r6 and results return in r3, or in f1 for a float; addresses are guest
// addresses, read and written through base. A wrapper keeps a table handle and a copy of its row
// count: opening fills both, closing zeroes both. The readers check the row against that count
// before using the handle, so a closed wrapper makes them return 0 and leave the record alone.
// Columns are addressed by fixed numbers, and the column count decides whether later ones are read
// or replaced by defaults.
uint32_t Handle(const uint8_t* base, uint32_t wrapper) { return L(base, wrapper + table_wrapper::kHandle); }
// The comparison is unsigned, so a row of -1 arrives as 0xFFFFFFFF and fails, as does any row of a
// wrapper whose count is 0.
bool InRange(const uint8_t* base, uint32_t wrapper, uint32_t row) { return row < L(base, wrapper + table_wrapper::kRows); }

// The data block of a cell: its address and size.
std::pair<uint32_t, uint32_t> CellBlock(PPCContext& ctx, uint8_t* base, uint32_t table, uint32_t row,
                                        uint32_t column) {
  // The value lives in a guest stack frame because the callee writes it through a guest address.
  // It is zeroed first, so a word the call leaves unwritten reads as 0, and both words are copied
  // out before the frame ends.
  rex::GuestStackFrame frame(ctx, base, audio_b_base::utf::kValueSize);
  const uint32_t value = frame.Local();
  rex::FillGuest(base, value, 0, audio_b_base::utf::kValueSize);
  rex::CallGuest(ctx, base, ba::kSndBUtfGetValue, {table, row, column, value});
  return {L(base, value + audio_b_base::utf::kValue), L(base, value + audio_b_base::utf::kValue + 4)};
}

// ---- the wrapper ----

void SndBTableWrapperOpen(PPCContext& ctx, uint8_t* base) {
  // The wrapper address is taken out of r3 before the first call, since guest calls run on the
  // same register context.
  const uint32_t wrapper = W(ctx.r3);
  const uint32_t handle = W(rex::CallGuest(ctx, base, ba::kSndBUtfOpen, {ctx.r4, 2, ctx.r5, ctx.r6}));
  if (handle == 0) {
    rex::CallGuest(ctx, base, ba::kSndBReportCode, {0, bm::data_text::kMsgTableNoMemory, Code(-3)});
    // Failure goes through the close slot of the object's own class and not straight to the close
    // function here, then reports 0 to the caller.
    rex::CallVirtual(ctx, base, wrapper, table_wrapper::kSlotClose, {});
    ctx.r3 = 0;
    return;
  }
  S(base, wrapper + table_wrapper::kHandle, handle);
  // The row count is cached here, so range checks need no look at the table itself. It must change
  // together with the handle.
  S(base, wrapper + table_wrapper::kRows, L(base, handle + audio_b_base::utf::kTRowCount));
  ctx.r3 = 1;
}

void SndBTableWrapperClose(PPCContext& ctx, uint8_t* base) {
  const uint32_t wrapper = W(ctx.r3);
  // A zero handle skips the guest call, so closing twice, or closing a wrapper whose handle is
  // still 0, does nothing more than store the zeros again.
  if (const uint32_t handle = Handle(base, wrapper); handle != 0) rex::CallGuest(ctx, base, ba::kSndBUtfClose, {handle});
  S(base, wrapper + table_wrapper::kHandle, 0);
  S(base, wrapper + table_wrapper::kRows, 0);
}

void SndBTableWrapperDelete(PPCContext& ctx, uint8_t* base) {
  const uint32_t wrapper = W(ctx.r3);
  // Puts this class's own class word back before the memory may go. Bit 0 of r4 asks for the
  // wrapper itself to be freed; the table is not closed here, so a caller that skips the close
  // slot first loses the handle. The address is returned in both cases, and after a free it is
  // only a number.
  S(base, wrapper + table_wrapper::kClass, bm::kSndBTableWrapperClass);
  if (ctx.r4 & 1) rex::CallGuest(ctx, base, ba::kSndBDelete, {wrapper, table_wrapper::kSize});
  ctx.r3 = wrapper;
}

// Closes the table and frees the wrapper.
void SndBTableWrapperRelease(PPCContext& ctx, uint8_t* base) {
  const uint32_t wrapper = W(ctx.r3);
  // Close must come first: the delete call with 1 frees the wrapper, and with it the handle that
  // close needs.
  rex::CallVirtual(ctx, base, wrapper, table_wrapper::kSlotClose, {});
  rex::CallVirtual(ctx, base, wrapper, table_wrapper::kSlotDelete, {1});
}

// ---- row readers ----

void SndBReadDirEntry(PPCContext& ctx, uint8_t* base) {
  const uint32_t wrapper = W(ctx.r3), row = W(ctx.r4), out = W(ctx.r5);
  if (!InRange(base, wrapper, row)) {
    ctx.r3 = 0;
    return;
  }
  const uint32_t t = Handle(base, wrapper);
  // Column 0 is the name, column 1 a byte widened to a word, and column 2 a data block. The name
  // and data fields receive guest addresses, not copies of the bytes.
  S(base, out + dir_entry::kName, rex::CallGuestU32(ctx, base, ba::kSndBUtfGetString, {uint32_t(t), row, 0}));
  const auto [data, size] = CellBlock(ctx, base, t, row, 2);
  S(base, out + dir_entry::kData, data);
  S(base, out + dir_entry::kDataSize, size);
  S(base, out + dir_entry::kKind, CellU8(ctx, base, t, row, 1));
  ctx.r3 = 1;
}

void SndBFindDirEntry(PPCContext& ctx, uint8_t* base) {
  const uint32_t wrapper = W(ctx.r3), out = W(ctx.r5);
  const uint32_t row = FindRow(ctx, base, wrapper, W(ctx.r4));
  // The row goes on unchecked because the row reader makes the range check; its result, 0 for a
  // row outside the table, becomes this function's result.
  ctx.r3 = rex::CallGuest(ctx, base, bm::kSndBReadDirEntry, {wrapper, row, out});
}

void SndBReadRecordRef(PPCContext& ctx, uint8_t* base) {
  const uint32_t wrapper = W(ctx.r3), row = W(ctx.r4), out = W(ctx.r5);
  if (!InRange(base, wrapper, row)) {
    ctx.r3 = 0;
    return;
  }
  const uint32_t t = Handle(base, wrapper);
  S(base, out + record_ref::kName, rex::CallGuestU32(ctx, base, ba::kSndBUtfGetString, {uint32_t(t), row, 0}));
  S(base, out + record_ref::kId, rex::CallGuestU32(ctx, base, ba::kSndBUtfGetU32, {uint32_t(t), row, 1}));
  S(base, out + record_ref::kParamSet, rex::CallGuestU32(ctx, base, ba::kSndBUtfGetString, {uint32_t(t), row, 2}));
  // A column exists when the count is greater than its index: a table with 3 columns ends at index
  // 2, so this field becomes 0 there.
  S(base, out + record_ref::kText2,
    ColumnCount(ctx, base, t) > 3 ? rex::CallGuestU32(ctx, base, ba::kSndBUtfGetString, {uint32_t(t), row, 3}) : 0);
  rex::Store8(base, out + record_ref::kFlags, uint8_t(CellU8(ctx, base, t, row, 4)));
  ctx.r3 = 1;
}

void SndBFindRowIndex(PPCContext& ctx, uint8_t* base) {
  const uint32_t wrapper = W(ctx.r3), out = W(ctx.r5);
  const uint32_t row = FindRow(ctx, base, wrapper, W(ctx.r4));
  // The row is stored before the check, so the output is written even when the result is 0.
  // Callers must go by r3 and not by the stored row.
  S(base, out, row);
  ctx.r3 = InRange(base, wrapper, row) ? 1 : 0;
}

void SndBReadBlockRecord(PPCContext& ctx, uint8_t* base) {
  const uint32_t wrapper = W(ctx.r3), row = W(ctx.r4), out = W(ctx.r5);
  if (!InRange(base, wrapper, row)) {
    ctx.r3 = 0;
    return;
  }
  const uint32_t t = Handle(base, wrapper);
  S(base, out + block_record::kName, rex::CallGuestU32(ctx, base, ba::kSndBUtfGetString, {uint32_t(t), row, 0}));
  const auto [data, size] = CellBlock(ctx, base, t, row, 1);
  S(base, out + block_record::kData, data);
  S(base, out + block_record::kDataSize, size);
  // The first code fills a whole word, while the next two are single bytes. Keep these widths: a
  // word store into a byte field would overwrite its neighbours.
  S(base, out + block_record::kCode1, CellU8(ctx, base, t, row, 2));
  rex::Store8(base, out + block_record::kCode2, uint8_t(CellU8(ctx, base, t, row, 3)));
  rex::Store8(base, out + block_record::kCode3, uint8_t(CellU8(ctx, base, t, row, 4)));
  S(base, out + block_record::kValue1, rex::CallGuestU32(ctx, base, ba::kSndBUtfGetU32, {uint32_t(t), row, 5}));
  // Column 6 is optional: it is read from tables with 7 or more columns and is 0 otherwise.
  S(base, out + block_record::kValue2,
    ColumnCount(ctx, base, t) > 6 ? rex::CallGuestU32(ctx, base, ba::kSndBUtfGetU32, {uint32_t(t), row, 6}) : 0);
  ctx.r3 = 1;
}

void SndBReadElementRecord(PPCContext& ctx, uint8_t* base) {
  const uint32_t wrapper = W(ctx.r3), row = W(ctx.r4), out = W(ctx.r5);
  if (!InRange(base, wrapper, row)) {
    ctx.r3 = 0;
    return;
  }
  const uint32_t t = Handle(base, wrapper);
  S(base, out + element_record::kName, rex::CallGuestU32(ctx, base, ba::kSndBUtfGetString, {uint32_t(t), row, 0}));
  S(base, out + element_record::kText, rex::CallGuestU32(ctx, base, ba::kSndBUtfGetString, {uint32_t(t), row, 1}));
  S(base, out + element_record::kCode, CellU8(ctx, base, t, row, 2));
  const auto [data, size] = CellBlock(ctx, base, t, row, 3);
  S(base, out + element_record::kData, data);
  S(base, out + element_record::kDataSize, size);
  // The scale is a byte times a factor held in guest memory. Tables with 4 columns or fewer have
  // no such cell and get 0.0, not a neutral 1.0.
  const float scale = ColumnCount(ctx, base, t) > 4
                          ? float(CellU8(ctx, base, t, row, 4)) * rex::LoadF32(base, bm::kLevelScaleK2)
                          : 0.0f;
  rex::StoreF32(base, out + element_record::kScale, scale);
  ctx.r3 = 1;
}

void SndBFindNamedValue(PPCContext& ctx, uint8_t* base) {
  const uint32_t wrapper = W(ctx.r3), out = W(ctx.r5);
  const uint32_t row = FindRow(ctx, base, wrapper, W(ctx.r4));
  // The lookup result is used only after this check, so a row outside the table leaves the output
  // untouched and returns 0.
  if (!InRange(base, wrapper, row)) {
    ctx.r3 = 0;
    return;
  }
  const uint32_t t = Handle(base, wrapper);
  S(base, out + named_value::kName, rex::CallGuestU32(ctx, base, ba::kSndBUtfGetString, {uint32_t(t), row, 0}));
  S(base, out + named_value::kValue, rex::CallGuestU32(ctx, base, ba::kSndBUtfGetU32, {uint32_t(t), row, 1}));
  ctx.r3 = 1;
}

// ---- the parameter set ----

float LogPosition(const uint8_t* base, float x) {
  // Places x between two bounds on a logarithmic scale, after clamping it to them. Dividing by
  // ln(lo) cancels out, leaving (ln x - ln lo) / (ln hi - ln lo). With bounds of 10 and 1000, for
  // example, x = 100 gives (2 - 1) / (3 - 1) = 0.5. The bounds must be positive and different, and
  // lo must not be 1, whose logarithm is 0.
  const float lo = rex::LoadF32(base, bm::kLogLo), hi = rex::LoadF32(base, bm::kLogHi);
  if (lo > x) x = lo;
  if (x > hi) x = hi;
  const float ln_lo = std::log(lo);
  const float d = std::log(hi) / ln_lo - 1.0f;
  const float t = (std::log(x) / ln_lo - 1.0f) / d;
  const float low = rex::LoadF32(base, bm::kLogLimitLow), high = rex::LoadF32(base, bm::kLogLimitHigh);
  // The negated tests also catch a NaN, which fails each comparison: it returns the low limit here
  // and does not reach the caller.
  if (!(t > low)) return low;
  if (!(t < high)) return high;
  return t;
}

void SndBLogPosition(PPCContext& ctx, uint8_t* base) { ctx.f1 = double(LogPosition(base, float(ctx.f1))); }

void SndBParamSetInit(PPCContext& ctx, uint8_t* base) {
  const uint32_t r = W(ctx.r3);
  // Only the text fields listed here and the five arrays of eight words are cleared. Other fields,
  // such as the kind and the two levels, keep what the memory held until the reader fills them.
  for (uint32_t f : {param_set::kName, param_set::kChildText, param_set::kNameList, param_set::kText20, param_set::kText21, param_set::kText30}) S(base, r + f, 0);
  for (uint32_t f : {param_set::kLevelsA, param_set::kLevelsB, param_set::kLevelsC, param_set::kLevelsD, param_set::kTextList}) {
    for (uint32_t i = 0; i < 8; ++i) S(base, r + f + 4 * i, 0);
  }
}

// The head of a parameter set: the fields the reader stores first, each from one cell (a text, or a
// byte stored as a word).
struct HeadCell {
  // The field is a byte offset into the record, the column an index into the table. With text set
  // the value is a string's guest address, otherwise a byte widened to a word.
  uint32_t field, column;
  bool text;
};
// Both the full reader and ParamSetHeadField go through this list, so a single lookup gives the
// same value as a full read. A change to a column belongs here.
constexpr HeadCell kHead[] = {{param_set::kName, 0, true},
                              {param_set::kKind, 1, false},
                              {param_set::kGroupMode, 2, false},
                              {param_set::kChildText, 3, true},
                              {param_set::kNameList, 4, true}};
uint32_t HeadValue(PPCContext& ctx, uint8_t* base, uint32_t table, uint32_t row, const HeadCell& h) {
  if (!h.text) return CellU8(ctx, base, table, row, h.column);
  return rex::CallGuestU32(ctx, base, ba::kSndBUtfGetString, {table, row, uint32_t(h.column)});
}

// The two levels of a set: cell 5 signed and scaled by K1, cell 6 signed.
float LevelValue(PPCContext& ctx, uint8_t* base, uint32_t table, uint32_t row, uint32_t field) {
  // The 16-bit cell is reinterpreted as signed before the conversion: 0xFFF6 becomes -10 and not
  // 65526. Any field other than kLevel5 falls through to column 6, which is not scaled.
  if (field == param_set::kLevel5) return float(int16_t(CellU16(ctx, base, table, row, 5))) * rex::LoadF32(base, bm::kParamScaleK1);
  return float(int16_t(CellU16(ctx, base, table, row, 6)));
}

// Fills the whole record from one row, or returns 0 and leaves it untouched when the row is out of
// range. Up to column 51 the layout is shared; after that the column count picks real cells or
// defaults in three steps, at 52, 84 and 87. Each step tests only the first column of its group,
// so a table must carry a group whole. Columns 8, 15, 18 and 79 are not read.
void SndBReadParamSet(PPCContext& ctx, uint8_t* base) {
  const uint32_t wrapper = W(ctx.r3), row = W(ctx.r4), r = W(ctx.r5);
  if (!InRange(base, wrapper, row)) {
    ctx.r3 = 0;
    return;
  }
  const uint32_t t = Handle(base, wrapper);
  const float k1 = rex::LoadF32(base, bm::kParamScaleK1), k2 = rex::LoadF32(base, bm::kLevelScaleK2);
  auto str = [&](uint32_t field, uint32_t c) {
    S(base, r + field, rex::CallGuestU32(ctx, base, ba::kSndBUtfGetString, {uint32_t(t), row, uint32_t(c)}));
  };
  auto u8w = [&](uint32_t field, uint32_t c) { S(base, r + field, CellU8(ctx, base, t, row, c)); };
  auto u8b = [&](uint32_t field, uint32_t c) { rex::Store8(base, r + field, uint8_t(CellU8(ctx, base, t, row, c))); };
  auto u16 = [&](uint32_t c) { return float(CellU16(ctx, base, t, row, c)); };
  auto s16 = [&](uint32_t c) { return float(int16_t(CellU16(ctx, base, t, row, c))); };
  auto f = [&](uint32_t field, float v) { rex::StoreF32(base, r + field, v); };
  // Eight consecutive cells become eight consecutive floats: for kLevelsA, i = 7 reads column 29
  // and writes at byte offset 28 of the array.
  auto levels = [&](uint32_t field, uint32_t first) {
    for (uint32_t i = 0; i < 8; ++i) f(field + 4 * i, u16(first + i) * k2);
  };
  for (const HeadCell& h : kHead) S(base, r + h.field, HeadValue(ctx, base, t, row, h));
  f(param_set::kLevel5, LevelValue(ctx, base, t, row, param_set::kLevel5));
  f(param_set::kLevel6, LevelValue(ctx, base, t, row, param_set::kLevel6));
  // A float holds whole numbers exactly only up to 16777216, so larger values in this 32-bit cell
  // may be rounded.
  f(param_set::kValue7, float(rex::CallGuestU32(ctx, base, ba::kSndBUtfGetU32, {uint32_t(t), row, 7})));
  for (uint32_t i = 0; i < 5; ++i) f(param_set::kValues9 + 4 * i, u16(9 + i));
  f(param_set::kValue14, u16(14) * k1);
  str(param_set::kText20, 20);
  str(param_set::kText21, 21);
  levels(param_set::kLevelsA, 22);
  str(param_set::kText30, 30);
  levels(param_set::kLevelsC, 31);
  for (uint32_t i = 0; i < 8; ++i) str(param_set::kTextList + 4 * i, 39 + i);
  str(param_set::kText47, 47);
  u8w(param_set::kCode48, 48);
  u8w(param_set::kCode49, 49);
  f(param_set::kValue50, u16(50));
  u8b(param_set::kCode51, 51);
  S(base, r + param_set::kSpare, 0);
  auto band = [&](float a, float b, float c, float d) {
    f(param_set::kBand, a);
    f(param_set::kBand + 4, b);
    f(param_set::kBand + 8, c);
    f(param_set::kBand + 12, d);
  };
  // Tables of 52 columns or fewer end at index 51 at the latest, so the fields fed by columns 52
  // to 78 get fixed values here. Column 19 is not consulted either; its field is set to 2.
  if (ColumnCount(ctx, base, t) <= 52) {
    for (uint32_t i = 0; i < 8; ++i) {
      f(param_set::kLevelsB + 4 * i, 1.0f);
      f(param_set::kLevelsD + 4 * i, 1.0f);
    }
    S(base, r + param_set::kCode74, 0);
    for (uint32_t field : {param_set::kValue75, param_set::kValue76, param_set::kZeroValue, param_set::kUnitValue, param_set::kValue77, param_set::kValue78}) f(field, 0.0f);
    rex::Store8(base, r + param_set::kFixedByte, 2);
    S(base, r + param_set::kFixedWord, 5);
    // The two cells are used unscaled in this layout, while the longer layout multiplies them by
    // K1. Equal cells, say 500 and 500, mean the full band 0 to 1; otherwise each edge is
    // converted to its log position.
    const float a = u16(16), b = u16(17);
    if (a == b) band(0.0f, 1.0f, 1.0f, 1.0f);
    else band(LogPosition(base, a), 1.0f, LogPosition(base, b), 1.0f);
    f(param_set::kBandFloor, 0.0f);
    f(param_set::kBandCeiling, 1.0f);
    rex::Store8(base, r + param_set::kCode19, 2);
    for (uint32_t i = 0; i < 6; ++i) f(param_set::kValues52 + 4 * i, 0.0f);
  } else {
    levels(param_set::kLevelsB, 58);
    levels(param_set::kLevelsD, 66);
    u8w(param_set::kCode74, 74);
    f(param_set::kValue75, u16(75) * k1);
    f(param_set::kValue76, u16(76) * k1);
    f(param_set::kZeroValue, 0.0f);
    f(param_set::kUnitValue, 1.0f);
    f(param_set::kValue77, u16(77) * k1);
    f(param_set::kValue78, u16(78) * k1);
    rex::Store8(base, r + param_set::kFixedByte, 2);
    S(base, r + param_set::kFixedWord, 5);
    const float a = u16(16) * k1, b = u16(17) * k1;
    // Here only two zeros select the explicit band from columns 80 to 83. Equal cells that are not
    // zero, such as 500 and 500, still go through the log conversion and give two equal edges,
    // unlike in the shorter layout.
    if (a == 0.0f && b == 0.0f) band(u16(80) * k1, u16(81) * k1, u16(82) * k1, u16(83) * k1);
    else band(LogPosition(base, a), 1.0f, LogPosition(base, b), 1.0f);
    f(param_set::kBandFloor, 0.0f);
    f(param_set::kBandCeiling, 1.0f);
    u8b(param_set::kCode19, 19);
    f(param_set::kValues52, s16(52) * k1);
    f(param_set::kValues52 + 4, s16(53) * k1);
    // Of the six signed cells 52 to 57, column 54 alone is stored without the K1 factor, which is
    // why it is kept out of the loop.
    f(param_set::kValues52 + 8, s16(54));
    for (uint32_t i = 3; i < 6; ++i) f(param_set::kValues52 + 4 * i, s16(52 + i) * k1);
  }
  // This test stands apart from the one above because a table can have the columns up to 83 and
  // still lack these three. Their defaults are 100, 0 and 1.
  if (ColumnCount(ctx, base, t) > 84) {
    u8b(param_set::kCode84, 84);
    u8b(param_set::kCode85, 85);
    u8b(param_set::kCode86, 86);
  } else {
    rex::Store8(base, r + param_set::kCode84, 100);
    rex::Store8(base, r + param_set::kCode85, 0);
    rex::Store8(base, r + param_set::kCode86, 1);
  }
  if (ColumnCount(ctx, base, t) > 87) {
    S(base, r + param_set::kValue87, rex::CallGuestU32(ctx, base, ba::kSndBUtfGetU32, {uint32_t(t), row, 87}));
    u8b(param_set::kCode88, 88);
  } else {
    S(base, r + param_set::kValue87, 0);
    rex::Store8(base, r + param_set::kCode88, 0);
  }
  ctx.r3 = 1;
}

// SndBTextGetLine(text, line, buffer): line `line` without its line feed, cut at 127 bytes so a
// 128-byte buffer holds it. An empty line inside the text gives an empty buffer and 1.
void SndBTextGetLine(PPCContext& ctx, uint8_t* base) {
  const uint32_t text = W(ctx.r3), line = W(ctx.r4), buffer = W(ctx.r5);
  // The buffer is emptied before anything can fail, so a null text or a missing line leaves an
  // empty string along with the 0. The buffer itself must be valid.
  rex::Store8(base, buffer, 0);
  ctx.r3 = 0;
  if (text == 0) return;
  uint32_t at = text;
  for (uint32_t feeds = 0; feeds < line; ++at) {
    const uint8_t c = rex::Load8(base, at);
    if (c == 0) return;
    if (c == 10) ++feeds;
  }
  ctx.r3 = TextLineAt(base, at, buffer);
}

// These pairs repeat bindings made by REX_GUEST_FUNCTION at the end, so a renamed or replaced
// function has to change in both places.
constexpr rex::OwnFunction kOwnSetReader[] = {{bm::kSndBReadParamSet, &SndBReadParamSet}};
constexpr rex::OwnFunction kOwnGetLine[] = {{bm::kSndBTextGetLine, &SndBTextGetLine}};

}  // namespace

bool ParamSetReaderStands() { return rex::OwnFunctionsStand<kOwnSetReader>(); }
bool TextGetLineStands() { return rex::OwnFunctionsStand<kOwnGetLine>(); }

uint32_t TextLineAt(uint8_t* base, uint32_t at, uint32_t buffer) {
  rex::Store8(base, buffer, 0);
  // A terminator at the start means there is no line, which gives 0; a line feed there is an empty
  // line, which gives 1. So a text ending in a line feed has no extra empty line after it.
  if (rex::Load8(base, at) == 0) return 0;
  uint32_t n = 0;
  // Stopping at kLineSize - 1 leaves one byte for the terminator. The rest of a longer line is
  // dropped, and a carriage return before the feed is kept as text.
  while (n < kLineSize - 1) {
    const uint8_t c = rex::Load8(base, at + n);
    if (c == 0 || c == 10) break;
    ++n;
  }
  CopyText(base, buffer, at, n, kLineSize);
  return 1;
}

// Takes the table handle, not the wrapper, and makes no range check, so the caller must already
// know that the row exists.
float ParamSetLevel(PPCContext& ctx, uint8_t* base, uint32_t table, uint32_t row, uint32_t field) {
  return LevelValue(ctx, base, table, row, field);
}

uint32_t ParamSetHeadField(PPCContext& ctx, uint8_t* base, uint32_t table, uint32_t row, uint32_t field) {
  for (const HeadCell& h : kHead) {
    if (h.field == field) return HeadValue(ctx, base, table, row, h);
  }
  // A field outside the head list gives 0, which looks the same as a byte cell that holds 0. The
  // row is not checked here either.
  return 0;
}

// Binds each native body to its guest function. Calls made by guest id, such as the one from
// SndBFindDirEntry to the row reader, depend on these entries.
REX_GUEST_FUNCTION(bm::kSndBTableWrapperOpen, SndBTableWrapperOpen)
REX_GUEST_FUNCTION(bm::kSndBTableWrapperClose, SndBTableWrapperClose)
REX_GUEST_FUNCTION(bm::kSndBTableWrapperDelete, SndBTableWrapperDelete)
REX_GUEST_FUNCTION(bm::kSndBTableWrapperRelease, SndBTableWrapperRelease)
REX_GUEST_FUNCTION(bm::kSndBReadDirEntry, SndBReadDirEntry)
REX_GUEST_FUNCTION(bm::kSndBFindDirEntry, SndBFindDirEntry)
REX_GUEST_FUNCTION(bm::kSndBReadRecordRef, SndBReadRecordRef)
REX_GUEST_FUNCTION(bm::kSndBFindRowIndex, SndBFindRowIndex)
REX_GUEST_FUNCTION(bm::kSndBReadBlockRecord, SndBReadBlockRecord)
REX_GUEST_FUNCTION(bm::kSndBReadElementRecord, SndBReadElementRecord)
REX_GUEST_FUNCTION(bm::kSndBFindNamedValue, SndBFindNamedValue)
REX_GUEST_FUNCTION(bm::kSndBLogPosition, SndBLogPosition)
REX_GUEST_FUNCTION(bm::kSndBParamSetInit, SndBParamSetInit)
REX_GUEST_FUNCTION(bm::kSndBReadParamSet, SndBReadParamSet)
REX_GUEST_FUNCTION(bm::kSndBTextGetLine, SndBTextGetLine)

}  // namespace game::audio_b_modules::data
