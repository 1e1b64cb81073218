// Table wrappers over a bank's section tables, the row readers of the five sections, the
// parameter-set reader with its four table generations, the log position and the line cut.
#include <cmath>

#include "common.h"
#include "game/audio_b_base/layouts.h"

namespace game::audio_b_modules::data {
namespace {

namespace u = audio_b_base::utf;
namespace de = dir_entry;
namespace rr = record_ref;
namespace br = block_record;
namespace er = element_record;
namespace nv = named_value;
namespace ps = param_set;

uint32_t Handle(const uint8_t* base, uint32_t wrapper) { return L(base, wrapper + tw::kHandle); }
bool InRange(const uint8_t* base, uint32_t wrapper, uint32_t row) { return row < L(base, wrapper + tw::kRows); }

// The data block of a cell: its address and size.
std::pair<uint32_t, uint32_t> CellBlock(PPCContext& ctx, uint8_t* base, uint32_t table, uint32_t row,
                                        uint32_t column) {
  rex::GuestStackFrame frame(ctx, base, u::kValueSize);
  const uint32_t value = frame.Local();
  rex::FillGuest(base, value, 0, u::kValueSize);
  rex::CallGuest(ctx, base, ba::kSndBUtfGetValue, {table, row, column, value});
  return {L(base, value + u::kValue), L(base, value + u::kValue + 4)};
}

// ---- the wrapper ----

void SndBTableWrapperOpen(PPCContext& ctx, uint8_t* base) {
  const uint32_t wrapper = W(ctx.r3);
  const uint32_t handle = W(rex::CallGuest(ctx, base, ba::kSndBUtfOpen, {ctx.r4, 2, ctx.r5, ctx.r6}));
  if (handle == 0) {
    rex::CallGuest(ctx, base, ba::kSndBReportCode, {0, tx::kMsgTableNoMemory, Code(-3)});
    rex::CallVirtual(ctx, base, wrapper, tw::kSlotClose, {});
    ctx.r3 = 0;
    return;
  }
  S(base, wrapper + tw::kHandle, handle);
  S(base, wrapper + tw::kRows, L(base, handle + u::kTRowCount));
  ctx.r3 = 1;
}

void SndBTableWrapperClose(PPCContext& ctx, uint8_t* base) {
  const uint32_t wrapper = W(ctx.r3);
  if (const uint32_t handle = Handle(base, wrapper); handle != 0) rex::CallGuest(ctx, base, ba::kSndBUtfClose, {handle});
  S(base, wrapper + tw::kHandle, 0);
  S(base, wrapper + tw::kRows, 0);
}

void SndBTableWrapperDelete(PPCContext& ctx, uint8_t* base) {
  const uint32_t wrapper = W(ctx.r3);
  S(base, wrapper + tw::kClass, ma::kSndBTableWrapperClass);
  if (ctx.r4 & 1) rex::CallGuest(ctx, base, ba::kSndBDelete, {wrapper, tw::kSize});
  ctx.r3 = wrapper;
}

// Closes the table and frees the wrapper.
void SndBTableWrapperRelease(PPCContext& ctx, uint8_t* base) {
  const uint32_t wrapper = W(ctx.r3);
  rex::CallVirtual(ctx, base, wrapper, tw::kSlotClose, {});
  rex::CallVirtual(ctx, base, wrapper, tw::kSlotDelete, {1});
}

// ---- row readers ----

void SndBReadDirEntry(PPCContext& ctx, uint8_t* base) {
  const uint32_t wrapper = W(ctx.r3), row = W(ctx.r4), out = W(ctx.r5);
  if (!InRange(base, wrapper, row)) {
    ctx.r3 = 0;
    return;
  }
  const uint32_t t = Handle(base, wrapper);
  S(base, out + de::kName, rex::CallGuestU32(ctx, base, ba::kSndBUtfGetString, {uint32_t(t), row, 0}));
  const auto [data, size] = CellBlock(ctx, base, t, row, 2);
  S(base, out + de::kData, data);
  S(base, out + de::kDataSize, size);
  S(base, out + de::kKind, CellU8(ctx, base, t, row, 1));
  ctx.r3 = 1;
}

void SndBFindDirEntry(PPCContext& ctx, uint8_t* base) {
  const uint32_t wrapper = W(ctx.r3), out = W(ctx.r5);
  const uint32_t row = FindRow(ctx, base, wrapper, W(ctx.r4));
  ctx.r3 = rex::CallGuest(ctx, base, ma::kSndBReadDirEntry, {wrapper, row, out});
}

void SndBReadRecordRef(PPCContext& ctx, uint8_t* base) {
  const uint32_t wrapper = W(ctx.r3), row = W(ctx.r4), out = W(ctx.r5);
  if (!InRange(base, wrapper, row)) {
    ctx.r3 = 0;
    return;
  }
  const uint32_t t = Handle(base, wrapper);
  S(base, out + rr::kName, rex::CallGuestU32(ctx, base, ba::kSndBUtfGetString, {uint32_t(t), row, 0}));
  S(base, out + rr::kId, rex::CallGuestU32(ctx, base, ba::kSndBUtfGetU32, {uint32_t(t), row, 1}));
  S(base, out + rr::kParamSet, rex::CallGuestU32(ctx, base, ba::kSndBUtfGetString, {uint32_t(t), row, 2}));
  S(base, out + rr::kText2,
    ColumnCount(ctx, base, t) > 3 ? rex::CallGuestU32(ctx, base, ba::kSndBUtfGetString, {uint32_t(t), row, 3}) : 0);
  rex::Store8(base, out + rr::kFlags, uint8_t(CellU8(ctx, base, t, row, 4)));
  ctx.r3 = 1;
}

void SndBFindRowIndex(PPCContext& ctx, uint8_t* base) {
  const uint32_t wrapper = W(ctx.r3), out = W(ctx.r5);
  const uint32_t row = FindRow(ctx, base, wrapper, W(ctx.r4));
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
  S(base, out + br::kName, rex::CallGuestU32(ctx, base, ba::kSndBUtfGetString, {uint32_t(t), row, 0}));
  const auto [data, size] = CellBlock(ctx, base, t, row, 1);
  S(base, out + br::kData, data);
  S(base, out + br::kDataSize, size);
  S(base, out + br::kCode1, CellU8(ctx, base, t, row, 2));
  rex::Store8(base, out + br::kCode2, uint8_t(CellU8(ctx, base, t, row, 3)));
  rex::Store8(base, out + br::kCode3, uint8_t(CellU8(ctx, base, t, row, 4)));
  S(base, out + br::kValue1, rex::CallGuestU32(ctx, base, ba::kSndBUtfGetU32, {uint32_t(t), row, 5}));
  S(base, out + br::kValue2,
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
  S(base, out + er::kName, rex::CallGuestU32(ctx, base, ba::kSndBUtfGetString, {uint32_t(t), row, 0}));
  S(base, out + er::kText, rex::CallGuestU32(ctx, base, ba::kSndBUtfGetString, {uint32_t(t), row, 1}));
  S(base, out + er::kCode, CellU8(ctx, base, t, row, 2));
  const auto [data, size] = CellBlock(ctx, base, t, row, 3);
  S(base, out + er::kData, data);
  S(base, out + er::kDataSize, size);
  const float scale = ColumnCount(ctx, base, t) > 4
                          ? float(CellU8(ctx, base, t, row, 4)) * rex::LoadF32(base, ma::kLevelScaleK2)
                          : 0.0f;
  rex::StoreF32(base, out + er::kScale, scale);
  ctx.r3 = 1;
}

void SndBFindNamedValue(PPCContext& ctx, uint8_t* base) {
  const uint32_t wrapper = W(ctx.r3), out = W(ctx.r5);
  const uint32_t row = FindRow(ctx, base, wrapper, W(ctx.r4));
  if (!InRange(base, wrapper, row)) {
    ctx.r3 = 0;
    return;
  }
  const uint32_t t = Handle(base, wrapper);
  S(base, out + nv::kName, rex::CallGuestU32(ctx, base, ba::kSndBUtfGetString, {uint32_t(t), row, 0}));
  S(base, out + nv::kValue, rex::CallGuestU32(ctx, base, ba::kSndBUtfGetU32, {uint32_t(t), row, 1}));
  ctx.r3 = 1;
}

// ---- the parameter set ----

float LogPosition(const uint8_t* base, float x) {
  const float lo = rex::LoadF32(base, ma::kLogLo), hi = rex::LoadF32(base, ma::kLogHi);
  if (lo > x) x = lo;
  if (x > hi) x = hi;
  const float ln_lo = std::log(lo);
  const float d = std::log(hi) / ln_lo - 1.0f;
  const float t = (std::log(x) / ln_lo - 1.0f) / d;
  const float low = rex::LoadF32(base, ma::kLogLimitLow), high = rex::LoadF32(base, ma::kLogLimitHigh);
  if (!(t > low)) return low;
  if (!(t < high)) return high;
  return t;
}

void SndBLogPosition(PPCContext& ctx, uint8_t* base) { ctx.f1 = double(LogPosition(base, float(ctx.f1))); }

void SndBParamSetInit(PPCContext& ctx, uint8_t* base) {
  const uint32_t r = W(ctx.r3);
  for (uint32_t f : {ps::kName, ps::kChildText, ps::kNameList, ps::kText20, ps::kText21, ps::kText30}) S(base, r + f, 0);
  for (uint32_t f : {ps::kLevelsA, ps::kLevelsB, ps::kLevelsC, ps::kLevelsD, ps::kTextList}) {
    for (uint32_t i = 0; i < 8; ++i) S(base, r + f + 4 * i, 0);
  }
}

// The head of a parameter set: the fields the reader stores first, each from one cell (a text, or a
// byte stored as a word).
struct HeadCell {
  uint32_t field, column;
  bool text;
};
constexpr HeadCell kHead[] = {{ps::kName, 0, true},
                              {ps::kKind, 1, false},
                              {ps::kGroupMode, 2, false},
                              {ps::kChildText, 3, true},
                              {ps::kNameList, 4, true}};
uint32_t HeadValue(PPCContext& ctx, uint8_t* base, uint32_t table, uint32_t row, const HeadCell& h) {
  if (!h.text) return CellU8(ctx, base, table, row, h.column);
  return rex::CallGuestU32(ctx, base, ba::kSndBUtfGetString, {table, row, uint32_t(h.column)});
}

// The two levels of a set: cell 5 signed and scaled by K1, cell 6 signed.
float LevelValue(PPCContext& ctx, uint8_t* base, uint32_t table, uint32_t row, uint32_t field) {
  if (field == ps::kLevel5) return float(int16_t(CellU16(ctx, base, table, row, 5))) * rex::LoadF32(base, ma::kParamScaleK1);
  return float(int16_t(CellU16(ctx, base, table, row, 6)));
}

void SndBReadParamSet(PPCContext& ctx, uint8_t* base) {
  const uint32_t wrapper = W(ctx.r3), row = W(ctx.r4), r = W(ctx.r5);
  if (!InRange(base, wrapper, row)) {
    ctx.r3 = 0;
    return;
  }
  const uint32_t t = Handle(base, wrapper);
  const float k1 = rex::LoadF32(base, ma::kParamScaleK1), k2 = rex::LoadF32(base, ma::kLevelScaleK2);
  auto str = [&](uint32_t field, uint32_t c) {
    S(base, r + field, rex::CallGuestU32(ctx, base, ba::kSndBUtfGetString, {uint32_t(t), row, uint32_t(c)}));
  };
  auto u8w = [&](uint32_t field, uint32_t c) { S(base, r + field, CellU8(ctx, base, t, row, c)); };
  auto u8b = [&](uint32_t field, uint32_t c) { rex::Store8(base, r + field, uint8_t(CellU8(ctx, base, t, row, c))); };
  auto u16 = [&](uint32_t c) { return float(CellU16(ctx, base, t, row, c)); };
  auto s16 = [&](uint32_t c) { return float(int16_t(CellU16(ctx, base, t, row, c))); };
  auto f = [&](uint32_t field, float v) { rex::StoreF32(base, r + field, v); };
  auto levels = [&](uint32_t field, uint32_t first) {
    for (uint32_t i = 0; i < 8; ++i) f(field + 4 * i, u16(first + i) * k2);
  };
  for (const HeadCell& h : kHead) S(base, r + h.field, HeadValue(ctx, base, t, row, h));
  f(ps::kLevel5, LevelValue(ctx, base, t, row, ps::kLevel5));
  f(ps::kLevel6, LevelValue(ctx, base, t, row, ps::kLevel6));
  f(ps::kValue7, float(rex::CallGuestU32(ctx, base, ba::kSndBUtfGetU32, {uint32_t(t), row, 7})));
  for (uint32_t i = 0; i < 5; ++i) f(ps::kValues9 + 4 * i, u16(9 + i));
  f(ps::kValue14, u16(14) * k1);
  str(ps::kText20, 20);
  str(ps::kText21, 21);
  levels(ps::kLevelsA, 22);
  str(ps::kText30, 30);
  levels(ps::kLevelsC, 31);
  for (uint32_t i = 0; i < 8; ++i) str(ps::kTextList + 4 * i, 39 + i);
  str(ps::kText47, 47);
  u8w(ps::kCode48, 48);
  u8w(ps::kCode49, 49);
  f(ps::kValue50, u16(50));
  u8b(ps::kCode51, 51);
  S(base, r + ps::kSpare, 0);
  auto band = [&](float a, float b, float c, float d) {
    f(ps::kBand, a);
    f(ps::kBand + 4, b);
    f(ps::kBand + 8, c);
    f(ps::kBand + 12, d);
  };
  if (ColumnCount(ctx, base, t) <= 52) {
    for (uint32_t i = 0; i < 8; ++i) {
      f(ps::kLevelsB + 4 * i, 1.0f);
      f(ps::kLevelsD + 4 * i, 1.0f);
    }
    S(base, r + ps::kCode74, 0);
    for (uint32_t field : {ps::kValue75, ps::kValue76, ps::kZeroValue, ps::kUnitValue, ps::kValue77, ps::kValue78}) f(field, 0.0f);
    rex::Store8(base, r + ps::kFixedByte, 2);
    S(base, r + ps::kFixedWord, 5);
    const float a = u16(16), b = u16(17);
    if (a == b) band(0.0f, 1.0f, 1.0f, 1.0f);
    else band(LogPosition(base, a), 1.0f, LogPosition(base, b), 1.0f);
    f(ps::kBandFloor, 0.0f);
    f(ps::kBandCeiling, 1.0f);
    rex::Store8(base, r + ps::kCode19, 2);
    for (uint32_t i = 0; i < 6; ++i) f(ps::kValues52 + 4 * i, 0.0f);
  } else {
    levels(ps::kLevelsB, 58);
    levels(ps::kLevelsD, 66);
    u8w(ps::kCode74, 74);
    f(ps::kValue75, u16(75) * k1);
    f(ps::kValue76, u16(76) * k1);
    f(ps::kZeroValue, 0.0f);
    f(ps::kUnitValue, 1.0f);
    f(ps::kValue77, u16(77) * k1);
    f(ps::kValue78, u16(78) * k1);
    rex::Store8(base, r + ps::kFixedByte, 2);
    S(base, r + ps::kFixedWord, 5);
    const float a = u16(16) * k1, b = u16(17) * k1;
    if (a == 0.0f && b == 0.0f) band(u16(80) * k1, u16(81) * k1, u16(82) * k1, u16(83) * k1);
    else band(LogPosition(base, a), 1.0f, LogPosition(base, b), 1.0f);
    f(ps::kBandFloor, 0.0f);
    f(ps::kBandCeiling, 1.0f);
    u8b(ps::kCode19, 19);
    f(ps::kValues52, s16(52) * k1);
    f(ps::kValues52 + 4, s16(53) * k1);
    f(ps::kValues52 + 8, s16(54));
    for (uint32_t i = 3; i < 6; ++i) f(ps::kValues52 + 4 * i, s16(52 + i) * k1);
  }
  if (ColumnCount(ctx, base, t) > 84) {
    u8b(ps::kCode84, 84);
    u8b(ps::kCode85, 85);
    u8b(ps::kCode86, 86);
  } else {
    rex::Store8(base, r + ps::kCode84, 100);
    rex::Store8(base, r + ps::kCode85, 0);
    rex::Store8(base, r + ps::kCode86, 1);
  }
  if (ColumnCount(ctx, base, t) > 87) {
    S(base, r + ps::kValue87, rex::CallGuestU32(ctx, base, ba::kSndBUtfGetU32, {uint32_t(t), row, 87}));
    u8b(ps::kCode88, 88);
  } else {
    S(base, r + ps::kValue87, 0);
    rex::Store8(base, r + ps::kCode88, 0);
  }
  ctx.r3 = 1;
}

// SndBTextGetLine(text, line, buffer): line `line` without its line feed, cut at 127 bytes so a
// 128-byte buffer holds it. An empty line inside the text gives an empty buffer and 1.
void SndBTextGetLine(PPCContext& ctx, uint8_t* base) {
  const uint32_t text = W(ctx.r3), line = W(ctx.r4), buffer = W(ctx.r5);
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

constexpr rex::OwnFunction kOwnSetReader[] = {{ma::kSndBReadParamSet, &SndBReadParamSet}};
constexpr rex::OwnFunction kOwnGetLine[] = {{ma::kSndBTextGetLine, &SndBTextGetLine}};

}  // namespace

bool ParamSetReaderStands() { return rex::OwnFunctionsStand<kOwnSetReader>(); }
bool TextGetLineStands() { return rex::OwnFunctionsStand<kOwnGetLine>(); }

uint32_t TextLineAt(uint8_t* base, uint32_t at, uint32_t buffer) {
  rex::Store8(base, buffer, 0);
  if (rex::Load8(base, at) == 0) return 0;
  uint32_t n = 0;
  while (n < kLineSize - 1) {
    const uint8_t c = rex::Load8(base, at + n);
    if (c == 0 || c == 10) break;
    ++n;
  }
  CopyText(base, buffer, at, n, kLineSize);
  return 1;
}

float ParamSetLevel(PPCContext& ctx, uint8_t* base, uint32_t table, uint32_t row, uint32_t field) {
  return LevelValue(ctx, base, table, row, field);
}

uint32_t ParamSetHeadField(PPCContext& ctx, uint8_t* base, uint32_t table, uint32_t row, uint32_t field) {
  for (const HeadCell& h : kHead) {
    if (h.field == field) return HeadValue(ctx, base, table, row, h);
  }
  return 0;
}

REX_GUEST_FUNCTION(ma::kSndBTableWrapperOpen, SndBTableWrapperOpen)
REX_GUEST_FUNCTION(ma::kSndBTableWrapperClose, SndBTableWrapperClose)
REX_GUEST_FUNCTION(ma::kSndBTableWrapperDelete, SndBTableWrapperDelete)
REX_GUEST_FUNCTION(ma::kSndBTableWrapperRelease, SndBTableWrapperRelease)
REX_GUEST_FUNCTION(ma::kSndBReadDirEntry, SndBReadDirEntry)
REX_GUEST_FUNCTION(ma::kSndBFindDirEntry, SndBFindDirEntry)
REX_GUEST_FUNCTION(ma::kSndBReadRecordRef, SndBReadRecordRef)
REX_GUEST_FUNCTION(ma::kSndBFindRowIndex, SndBFindRowIndex)
REX_GUEST_FUNCTION(ma::kSndBReadBlockRecord, SndBReadBlockRecord)
REX_GUEST_FUNCTION(ma::kSndBReadElementRecord, SndBReadElementRecord)
REX_GUEST_FUNCTION(ma::kSndBFindNamedValue, SndBFindNamedValue)
REX_GUEST_FUNCTION(ma::kSndBLogPosition, SndBLogPosition)
REX_GUEST_FUNCTION(ma::kSndBParamSetInit, SndBParamSetInit)
REX_GUEST_FUNCTION(ma::kSndBReadParamSet, SndBReadParamSet)
REX_GUEST_FUNCTION(ma::kSndBTextGetLine, SndBTextGetLine)

}  // namespace game::audio_b_modules::data
