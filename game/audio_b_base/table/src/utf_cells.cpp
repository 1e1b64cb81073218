// Cell access over an open table of audio library B: typed getters that fall back to the column's
// constant, column and row searches, and up to four sorted row indexes per table. A cell is read only
// when it lies inside the table's body; a text only when it ends there. A null text matches no key
// and sorts before every text.
#include <bit>
#include <cmath>
#include <utility>
#include <vector>

#include "game/sound_b_processing/addresses.h"
#include "guest/crt.h"
#include "guest/imports.h"
#include "rex/guest_range.h"
#include "utf_internal.h"

namespace game::audio_b_base {
namespace {

using namespace internal;

constexpr uint64_t kNone = 0xFFFFFFFFFFFFFFFFull;  // -1 in r3

// A column of a table, with its cell for a row when it has one.
struct Column {
  Table t;
  uint32_t at;  // 0 for a column number out of range
  bool valid() const { return at != 0; }
  uint32_t type() const { return rex::Load32(t.base, at + utf::kColType); }
  bool per_row() const { return rex::Load8(t.base, at + utf::kColPerRow) != 0; }
  bool has_constant() const { return rex::Load8(t.base, at + utf::kColHasConstant) != 0; }
  uint32_t constant() const { return at + utf::kColConstant; }
  uint32_t name() const { return rex::Load32(t.base, at + utf::kColName); }
  // The cell's address, or 0 when the row has none or it would reach past the body.
  uint32_t Cell(uint32_t row, uint32_t width) const {
    if (!valid() || !per_row() || row >= t.row_count()) return 0;
    const uint64_t cell = uint64_t(t.rows()) + uint64_t(row) * t.row_width() + rex::Load16(t.base, at + utf::kColRowOffset);
    return cell <= 0xFFFFFFFFu && t.Readable(uint32_t(cell), width) ? uint32_t(cell) : 0;
  }
};
Column ColumnOf(uint8_t* base, uint32_t table, uint32_t c) {
  const Table t{base, table};
  return Column{t, c < t.column_count() ? t.column(c) : 0};
}

// The column's value as an unsigned integer of its type's width (codes 0-5), or nothing.
bool Integer(const Column& col, uint32_t row, uint32_t* value, uint32_t* width) {
  if (!col.valid()) return false;
  const uint32_t type = col.type();
  if (type > utf::kS32) return false;
  *width = TypeWidth(type);
  uint8_t* base = col.t.base;
  const uint32_t cell = col.Cell(row, *width);
  const uint32_t from = cell != 0 ? cell : (col.has_constant() ? col.constant() + utf::kValue : 0);
  if (from == 0) return false;
  *value = *width == 1 ? rex::Load8(base, from) : *width == 2 ? rex::Load16(base, from) : rex::Load32(base, from);
  return true;
}
template <uint32_t Mask>
void GetInteger(PPCContext& ctx, uint8_t* base) {
  uint32_t value = 0, width = 0;
  const Column col = ColumnOf(base, rex::Low32(ctx.r3), rex::Low32(ctx.r5));
  ctx.r3 = Integer(col, rex::Low32(ctx.r4), &value, &width) ? (value & Mask) : 0;
}

// The bytes of a cell (or of the constant's value area) for the untyped getters, or 0.
uint32_t RawSource(const Column& col, uint32_t row, uint32_t width) {
  if (!col.valid()) return 0;
  const uint32_t cell = col.Cell(row, width);
  if (cell != 0) return cell;
  return col.has_constant() ? col.constant() + utf::kValue : 0;
}

void SndBUtfGetU64(PPCContext& ctx, uint8_t* base) {
  const uint32_t from = RawSource(ColumnOf(base, rex::Low32(ctx.r3), rex::Low32(ctx.r5)), rex::Low32(ctx.r4), 8);
  ctx.r3 = from != 0 ? rex::Load64(base, from) : 0;
}
void SndBUtfGetFloat(PPCContext& ctx, uint8_t* base) {
  const uint32_t from = RawSource(ColumnOf(base, rex::Low32(ctx.r3), rex::Low32(ctx.r5)), rex::Low32(ctx.r4), 4);
  ctx.f1 = from != 0 ? double(rex::LoadF32(base, from)) : 0.0;
}
uint32_t GetString(uint8_t* base, uint32_t table, uint32_t row, uint32_t c) {
  const Column col = ColumnOf(base, table, c);
  if (!col.valid()) return 0;
  const uint32_t cell = col.Cell(row, 4);
  if (cell != 0) {
    const uint32_t offset = rex::Load32(base, cell);
    const uint32_t text = col.t.strings() + offset;
    return offset != 0 && col.t.TextInside(text) ? text : 0;
  }
  return col.has_constant() ? rex::Load32(base, col.constant() + utf::kValue) : 0;
}
void SndBUtfGetString(PPCContext& ctx, uint8_t* base) { ctx.r3 = GetString(base, rex::Low32(ctx.r3), rex::Low32(ctx.r4), rex::Low32(ctx.r5)); }

void SndBUtfGetValue(PPCContext& ctx, uint8_t* base) {
  const uint32_t table = rex::Low32(ctx.r3), row = rex::Low32(ctx.r4), out = rex::Low32(ctx.r6);
  const Column col = ColumnOf(base, table, rex::Low32(ctx.r5));
  const uint32_t cell = col.valid() ? col.Cell(row, TypeWidth(col.type())) : 0;
  if (cell != 0) {
    rex::CallGuest(ctx, base, addr::kSndBUtfReadTyped, {table, cell, col.type(), out});
  } else if (col.valid()) {
    rex::CallGuest(ctx, base, guest::kMemcpy, {out, col.constant(), utf::kValueSize});
  } else {
    rex::FillGuest(base, out, 0, utf::kValueSize);
    rex::Store8(base, out + utf::kValueType, utf::kNoConstant);
  }
  ctx.r3 = 1;
}

void SndBUtfColumnCount(PPCContext& ctx, uint8_t* base) { ctx.r3 = Table{base, rex::Low32(ctx.r3)}.column_count(); }

// The run time's compare of two texts (-1/0/1); null texts sort first. Searches and sorts compare
// many times: the run time's strcmp runs directly while it stands at its address.
constexpr rex::OwnFunction kOwnStrcmp[] = {{guest::kStrcmp, &guest::GuestStrcmp}};
int32_t Compare(PPCContext& ctx, uint8_t* base, uint32_t a, uint32_t b) {
  if (a == 0 || b == 0) return a == b ? 0 : (a == 0 ? -1 : 1);
  // Rows that hold one text share its address (the pool keeps each text once): it equals itself.
  const int32_t r = rex::OwnFunctionsStand<kOwnStrcmp>() ? (a == b ? 0 : guest::Strcmp(base, a, b))
                                                          : int32_t(uint32_t(rex::CallGuest(ctx, base, guest::kStrcmp, {a, b})));
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

void SndBUtfFindColumn(PPCContext& ctx, uint8_t* base) {
  const Table t{base, rex::Low32(ctx.r3)};
  const uint32_t name = rex::Low32(ctx.r4);
  const uint32_t count = t.column_count();
  for (uint32_t c = 0; c < count && name != 0; ++c) {
    const uint32_t column_name = rex::Load32(base, t.column(c) + utf::kColName);
    if (column_name != 0 && Compare(ctx, base, name, column_name) == 0) {
      ctx.r3 = c;
      return;
    }
  }
  ctx.r3 = kNone;
}

void SndBUtfFindRowByString(PPCContext& ctx, uint8_t* base) {
  const uint32_t table = rex::Low32(ctx.r3), c = rex::Low32(ctx.r4), key = rex::Low32(ctx.r5);
  const Column col = ColumnOf(base, table, c);
  if (!col.valid() || !col.per_row() || col.type() != utf::kString) {
    ctx.r3 = kNone;
    return;
  }
  for (uint32_t s = 0; s < utf::kSlots; ++s) {
    if (col.t.slot_column(s) == c) {
      rex::CallGuest(ctx, base, addr::kSndBUtfFindSorted, {table, s, key});
      return;
    }
  }
  // The scan answers the row count when no row matches (the callers treat both as not found).
  const uint32_t rows = col.t.row_count();
  rex::GuestStackFrame frame(ctx, base, utf::kValueSize);
  const uint32_t value = frame.Local();
  for (uint32_t row = 0; row < rows && key != 0; ++row) {
    const uint32_t cell = col.Cell(row, 4);
    if (cell == 0) continue;
    rex::CallGuest(ctx, base, addr::kSndBUtfReadTyped, {table, cell, utf::kString, value});
    const uint32_t text = rex::Load32(base, value + utf::kValue);
    if (text != 0 && Compare(ctx, base, key, text) == 0) {
      ctx.r3 = row;
      return;
    }
  }
  ctx.r3 = rows;
}

void SndBUtfFindRowByU32(PPCContext& ctx, uint8_t* base) {
  const uint32_t table = rex::Low32(ctx.r3), key = rex::Low32(ctx.r5);
  const Column col = ColumnOf(base, table, rex::Low32(ctx.r4));
  ctx.r3 = kNone;
  if (!col.valid() || !col.per_row() || col.type() != utf::kU32) return;
  rex::GuestStackFrame frame(ctx, base, utf::kValueSize);
  const uint32_t value = frame.Local();
  for (uint32_t row = 0, rows = col.t.row_count(); row < rows; ++row) {
    const uint32_t cell = col.Cell(row, 4);
    if (cell == 0) continue;
    rex::CallGuest(ctx, base, addr::kSndBUtfReadTyped, {table, cell, utf::kU32, value});
    if (rex::Load32(base, value + utf::kValue) == key) {
      ctx.r3 = row;
      return;
    }
  }
  ctx.r3 = kNone;
}

// The binary search reads a text per step: directly while the getter stands at its address.
constexpr rex::OwnFunction kOwnGetString[] = {{addr::kSndBUtfGetString, &SndBUtfGetString}};
void SndBUtfFindSorted(PPCContext& ctx, uint8_t* base) {
  const Table t{base, rex::Low32(ctx.r3)};
  const uint32_t slot = rex::Low32(ctx.r4), key = rex::Low32(ctx.r5);
  ctx.r3 = kNone;
  if (slot >= utf::kSlots || key == 0) return;
  const uint32_t index = t.slot_index(slot), c = t.slot_column(slot);
  uint32_t lo = 0, hi = t.row_count();
  if (hi == 0 || index == 0) return;
  uint32_t mid = (hi - 1) >> 1;
  for (;;) {
    const uint32_t row = rex::Load32(base, index + 4 * mid);
    const uint32_t s = rex::OwnFunctionsStand<kOwnGetString>()
                           ? GetString(base, t.at, row, c)
                           : uint32_t(rex::CallGuest(ctx, base, addr::kSndBUtfGetString, {t.at, row, c}));
    const int32_t r = Compare(ctx, base, s, key);
    if (r == 0) {
      ctx.r3 = row;
      return;
    }
    if (r < 0) {
      lo = mid + 1;
      if (lo == hi) break;
    } else {
      hi = mid;
      if (hi == lo) break;
    }
    mid = (lo + hi - 1) >> 1;
  }
  ctx.r3 = kNone;
}

void SortIndex(PPCContext& ctx, uint8_t* base, uint32_t table, uint32_t c, uint32_t index, uint32_t n);

void Refuse(PPCContext& ctx, uint8_t* base, uint32_t message) {
  rex::CallGuest(ctx, base, addr::kSndBNotify0, {0, message});
  ctx.r3 = 0;
}

void SndBUtfBuildSortedIndex(PPCContext& ctx, uint8_t* base) {
  const Table t{base, rex::Low32(ctx.r3)};
  const uint32_t slot = rex::Low32(ctx.r4), c = rex::Low32(ctx.r5);
  if (t.adapter() == 0) return Refuse(ctx, base, addr::text::kMsgIndexNoAdapter);
  if (slot >= utf::kSlots) return Refuse(ctx, base, addr::text::kMsgIndexBadSlot);
  if (t.slot_column(slot) != utf::kFreeSlot) return Refuse(ctx, base, addr::text::kMsgIndexSlotUsed);
  if (t.slot_index(slot) != 0) return Refuse(ctx, base, addr::text::kMsgIndexSlotFull);
  const uint32_t n = uint32_t(rex::CallGuest(ctx, base, sound_b_processing::addr::kSndBField48, {t.at}));
  const uint64_t bytes = uint64_t(n) * 4;
  const uint32_t index =
      bytes > 0xFFFFFFFFu ? 0
                          : uint32_t(rex::CallGuest(ctx, base, addr::kSndBUtfAdapterAlloc,
                                                    {t.adapter(), bytes, addr::text::kUtfIndexTag, 4, t.Word(utf::kTKind)}));
  if (index == 0) {
    rex::CallGuest(ctx, base, addr::kSndBReportCode, {0, addr::text::kMsgIndexNoMemory, Signed(kCodeNoMemory)});
    ctx.r3 = 0;
    return;
  }
  rex::Store32(base, t.at + utf::kTSlots + 8 * slot + 4, index);
  rex::FillGuest(base, index, 0, n * 4);
  rex::Store32(base, t.at + utf::kTSlots + 8 * slot, c);
  for (uint32_t i = 0; i < n; ++i) rex::Store32(base, index + 4 * i, i);
  rex::Store32(base, addr::kUtfSortContextTable, t.at);
  rex::Store32(base, addr::kUtfSortContextColumn, c);
  SortIndex(ctx, base, t.at, c, index, n);
  ctx.r3 = 1;
}

void SndBUtfReleaseIndex(PPCContext& ctx, uint8_t* base) {
  const Table t{base, rex::Low32(ctx.r3)};
  const uint32_t slot = rex::Low32(ctx.r4);
  if (slot >= utf::kSlots) return Refuse(ctx, base, addr::text::kMsgReleaseBadSlot);
  const uint32_t index = t.slot_index(slot);
  if (index == 0) return Refuse(ctx, base, addr::text::kMsgReleaseNoIndex);
  if (t.adapter() != 0) rex::CallGuest(ctx, base, addr::kSndBUtfAdapterFree, {t.adapter(), index});
  rex::Store32(base, t.at + utf::kTSlots + 8 * slot + 4, 0);
  rex::Store32(base, t.at + utf::kTSlots + 8 * slot, utf::kFreeSlot);
}

// 1 when a is smaller, 0 when equal, -1 when larger: numeric indexes list the larger values first.
template <typename T>
int32_t Descending(T a, T b) {
  return a < b ? 1 : (a == b ? 0 : -1);
}
int64_t SignExtend(uint64_t v, uint32_t width) {
  const uint32_t shift = 64 - 8 * width;
  return int64_t(v << shift) >> shift;
}

// The rows' comparison from their values (the value records kSndBUtfGetValue gives, in the guest's
// byte order) by the first one's type; `texts()` gives the two rows' texts, asked for string columns
// only.
template <typename Texts>
int32_t CompareValues(PPCContext& ctx, uint8_t* base, const uint8_t* va, const uint8_t* vb, Texts texts) {
  const uint8_t type = va[utf::kValueType];
  if (type <= utf::kS32) {
    const uint32_t width = TypeWidth(type);
    auto raw = [&](const uint8_t* v) -> uint64_t {
      const uint8_t* at = v + utf::kValue;
      return width == 1 ? at[0] : width == 2 ? rex::LoadBE16(at) : rex::LoadBE32(at);
    };
    return (type & 1) ? Descending(SignExtend(raw(va), width), SignExtend(raw(vb), width)) : Descending(raw(va), raw(vb));
  }
  if (type == utf::kU64 || type == utf::kS64) {
    return Descending(int64_t(rex::LoadBE64(va + utf::kValue)), int64_t(rex::LoadBE64(vb + utf::kValue)));
  }
  if (type == utf::kFloat) {
    const float x = std::bit_cast<float>(rex::LoadBE32(va + utf::kValue)), y = std::bit_cast<float>(rex::LoadBE32(vb + utf::kValue));
    return std::isnan(x) || std::isnan(y) ? 0 : Descending(x, y);
  }
  if (type == utf::kDouble) {
    const double x = std::bit_cast<double>(rex::LoadBE64(va + utf::kValue)), y = std::bit_cast<double>(rex::LoadBE64(vb + utf::kValue));
    return std::isnan(x) || std::isnan(y) ? 0 : Descending(x, y);
  }
  if (type == utf::kString) {
    const auto [sa, sb] = texts();
    return Compare(ctx, base, sa, sb);
  }
  return 0;
}

void SndBUtfCompareRows(PPCContext& ctx, uint8_t* base) {
  const uint32_t a = rex::Load32(base, rex::Low32(ctx.r3)), b = rex::Load32(base, rex::Low32(ctx.r4));
  const uint32_t table = rex::Load32(base, addr::kUtfSortContextTable), c = rex::Load32(base, addr::kUtfSortContextColumn);
  rex::GuestStackFrame frame(ctx, base, 2 * utf::kValueSize);
  const uint32_t va = frame.Local(), vb = frame.Local(utf::kValueSize);
  rex::CallGuest(ctx, base, addr::kSndBUtfGetValue, {table, a, c, va});
  rex::CallGuest(ctx, base, addr::kSndBUtfGetValue, {table, b, c, vb});
  uint8_t values[2][utf::kValueSize];
  rex::CopyFromGuest(base, va, values[0], utf::kValueSize);
  rex::CopyFromGuest(base, vb, values[1], utf::kValueSize);
  ctx.r3 = Signed(CompareValues(ctx, base, values[0], values[1], [&] {
    const uint32_t sa = uint32_t(rex::CallGuest(ctx, base, addr::kSndBUtfGetString, {table, a, c}));
    const uint32_t sb = uint32_t(rex::CallGuest(ctx, base, addr::kSndBUtfGetString, {table, b, c}));
    return std::pair{sa, sb};
  }));
}

// The index's rows, 0 to n - 1, sorted as qsort sorts them with the row comparison. While both
// stand at their addresses the comparison runs on the host: each row's value and text are read once
// (through the getters, as the comparison reads them) instead of twice per comparison, and qsort's
// order is kept, so rows that compare equal stay where the guest's sort puts them.
constexpr rex::OwnFunction kSortFunctions[] = {{guest::kQsort, &guest::GuestQsort},
                                               {addr::kSndBUtfCompareRows, &SndBUtfCompareRows}};
void SortIndex(PPCContext& ctx, uint8_t* base, uint32_t table, uint32_t c, uint32_t index, uint32_t n) {
  if (!rex::OwnFunctionsStand<kSortFunctions>()) {
    rex::CallGuest(ctx, base, guest::kQsort, {index, n, 4, addr::kSndBUtfCompareRows});
    return;
  }
  if (n < 2 || !rex::GuestRangeAccessible(index, n * 4)) return;
  std::vector<uint8_t> values(size_t(n) * utf::kValueSize);
  std::vector<uint32_t> texts;
  {
    rex::GuestStackFrame frame(ctx, base, utf::kValueSize);
    const uint32_t v = frame.Local();
    for (uint32_t row = 0; row < n; ++row) {
      rex::CallGuest(ctx, base, addr::kSndBUtfGetValue, {table, row, c, v});
      rex::CopyFromGuest(base, v, &values[size_t(row) * utf::kValueSize], utf::kValueSize);
    }
  }
  auto text = [&](uint32_t row) {
    if (texts.empty()) {
      texts.resize(n);
      for (uint32_t r = 0; r < n; ++r) texts[r] = uint32_t(rex::CallGuest(ctx, base, addr::kSndBUtfGetString, {table, r, c}));
    }
    return texts[row];
  };
  const std::vector<uint32_t> order = guest::QsortOrder(n, [&](uint32_t x, uint32_t y) {
    const uint8_t* vx = &values[size_t(x) * utf::kValueSize];
    const uint8_t* vy = &values[size_t(y) * utf::kValueSize];
    return CompareValues(ctx, base, vx, vy, [&] { return std::pair{text(x), text(y)}; }) < 0;
  });
  for (uint32_t i = 0; i < n; ++i) rex::Store32(base, index + 4 * i, order[i]);
}

}  // namespace

REX_GUEST_FUNCTION(addr::kSndBUtfGetU8, GetInteger<0xFFu>)
REX_GUEST_FUNCTION(addr::kSndBUtfGetU8b, GetInteger<0xFFu>)
REX_GUEST_FUNCTION(addr::kSndBUtfGetU16, GetInteger<0xFFFFu>)
REX_GUEST_FUNCTION(addr::kSndBUtfGetU16b, GetInteger<0xFFFFu>)
REX_GUEST_FUNCTION(addr::kSndBUtfGetU32, GetInteger<0xFFFFFFFFu>)
REX_GUEST_FUNCTION(addr::kSndBUtfGetU32b, GetInteger<0xFFFFFFFFu>)
REX_GUEST_FUNCTION(addr::kSndBUtfGetU64, SndBUtfGetU64)
REX_GUEST_FUNCTION(addr::kSndBUtfGetFloat, SndBUtfGetFloat)
REX_GUEST_FUNCTION(addr::kSndBUtfGetString, SndBUtfGetString)
REX_GUEST_FUNCTION(addr::kSndBUtfGetValue, SndBUtfGetValue)
REX_GUEST_FUNCTION(addr::kSndBUtfColumnCount, SndBUtfColumnCount)
REX_GUEST_FUNCTION(addr::kSndBUtfFindColumn, SndBUtfFindColumn)
REX_GUEST_FUNCTION(addr::kSndBUtfFindRowByString, SndBUtfFindRowByString)
REX_GUEST_FUNCTION(addr::kSndBUtfFindRowByU32, SndBUtfFindRowByU32)
REX_GUEST_FUNCTION(addr::kSndBUtfFindSorted, SndBUtfFindSorted)
REX_GUEST_FUNCTION(addr::kSndBUtfBuildSortedIndex, SndBUtfBuildSortedIndex)
REX_GUEST_FUNCTION(addr::kSndBUtfReleaseIndex, SndBUtfReleaseIndex)
REX_GUEST_FUNCTION(addr::kSndBUtfCompareRows, SndBUtfCompareRows)

}  // namespace game::audio_b_base
