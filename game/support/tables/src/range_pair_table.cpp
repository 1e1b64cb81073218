// The buffer-backed key/value table: the whole text of a stream in one string, cut into lines, keys
// and values that are unescaped in place, each entry four pointers into that text, kept in the
// same sorting core as the string pair table.
#include <string>

#include "game/support/addresses.h"
#include "guest/containers.h"
#include "guest/imports.h"
#include "guest/streams.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "tables_internal.h"

namespace game::support::tables {
namespace {

using guest::GuestString;
using guest::GuestVector;

uint32_t Block(uint32_t table) { return table + kRangeEntries; }

// r3 = the table's sorted block: both vectors emptied (storage kept), unsortedCount 0.
void SortedBlockClear(PPCContext& ctx, uint8_t* base) {
  internal::ClearBlock(ctx, base, rex::Low32(ctx.r3), internal::RangePairKind(ctx, base));
}

// r3 = table, r4 = view over characters of the table's text: one entry per line with a key.
void RangePairTableParse(PPCContext& ctx, uint8_t* base) {
  const uint32_t table = rex::Low32(ctx.r3);
  internal::View text = internal::LoadView(base, rex::Low32(ctx.r4));
  GuestVector sorted(ctx, base, Block(table) + kSorted, kRangePairSize);
  while (!text.empty()) {
    internal::View key, value;
    internal::ParsePropertyLine(ctx, base, text, &key, &value);
    if (key.empty()) continue;
    const uint32_t entry = sorted.PushBack();
    rex::Store32(base, entry + kKeyBegin, key.begin);
    rex::Store32(base, entry + kKeyEnd, key.end);
    rex::Store32(base, entry + kValueBegin, value.begin);
    rex::Store32(base, entry + kValueEnd, value.end);
    rex::Store32(base, Block(table) + kUnsortedCount, rex::Load32(base, Block(table) + kUnsortedCount) + 1);
  }
}

// r3 = table, r4 = input stream: the table's content replaced by what the stream holds.
void RangePairTableLoad(PPCContext& ctx, uint8_t* base) {
  const uint32_t table = rex::Low32(ctx.r3), source = rex::Low32(ctx.r4);
  rex::CallGuest(ctx, base, addr::kSortedBlockClear, {Block(table)});
  GuestString text(ctx, base, table + kRangeText);
  text.Assign({});
  rex::GuestStackFrame frame(ctx, base, guest::stream_layout::kSize + kViewSize);
  const uint32_t copy = frame.Local(), view = frame.Local(guest::stream_layout::kSize);
  rex::CallGuest(ctx, base, guest::kStringStreamConstruct, {copy, guest::kModeOut, 0, 0});
  rex::CallGuest(ctx, base, guest::kOStreamInsertStream, {copy, source});
  // The copy's characters become the text: the record moves over, the old storage is released.
  text.Release();
  uint8_t record[GuestString::kSize];
  rex::CopyFromGuest(base, copy + guest::stream_layout::kText, record, sizeof record);
  rex::CopyToGuest(base, table + kRangeText, record, sizeof record);
  GuestString(ctx, base, copy + guest::stream_layout::kText).Construct();
  rex::CallGuest(ctx, base, guest::kStringStreamDestruct, {copy});
  const uint32_t data = text.data();
  internal::StoreView(base, view, {data, data + text.size()});
  rex::CallGuest(ctx, base, addr::kRangePairTableParse, {table, view});
}

void RangePairTableCommit(PPCContext& ctx, uint8_t* base) {
  internal::Commit(ctx, base, Block(rex::Low32(ctx.r3)), internal::RangePairKind(ctx, base));
}

// r3 = table, r4 = output stream: key, separator, value, line end for every entry in key order,
// the characters as they stand in the text.
void RangePairTableWrite(PPCContext& ctx, uint8_t* base) {
  const uint32_t table = rex::Low32(ctx.r3), stream = rex::Low32(ctx.r4);
  rex::CallGuest(ctx, base, addr::kRangePairTableCommit, {table});
  GuestVector sorted(ctx, base, Block(table) + kSorted, kRangePairSize);
  for (uint32_t i = 0; i < sorted.size(); ++i) {
    const uint32_t entry = sorted.At(i);
    const uint32_t key = rex::Load32(base, entry + kKeyBegin), key_end = rex::Load32(base, entry + kKeyEnd);
    const uint32_t value = rex::Load32(base, entry + kValueBegin), value_end = rex::Load32(base, entry + kValueEnd);
    rex::CallGuest(ctx, base, guest::kOStreamWrite, {stream, key, internal::Chars(base, {key, key_end}).size()});
    rex::CallGuest(ctx, base, guest::kOStreamInsertText, {stream, addr::kTextPairSeparator});
    rex::CallGuest(ctx, base, guest::kOStreamWrite, {stream, value, internal::Chars(base, {value, value_end}).size()});
    rex::CallGuest(ctx, base, guest::kOStreamInsertText, {stream, addr::kTextLineEnd});
  }
}

// r3 = table: the entries' storage freed, then the text's; everything left empty.
void RangePairTableDestruct(PPCContext& ctx, uint8_t* base) {
  const uint32_t table = rex::Low32(ctx.r3);
  internal::ReleaseBlock(ctx, base, Block(table), internal::RangePairKind(ctx, base));
  GuestString(ctx, base, table + kRangeText).Release();
}

}  // namespace

REX_GUEST_FUNCTION(addr::kRangePairTableLoad, RangePairTableLoad)
REX_GUEST_FUNCTION(addr::kRangePairTableParse, RangePairTableParse)
REX_GUEST_FUNCTION(addr::kRangePairTableCommit, RangePairTableCommit)
REX_GUEST_FUNCTION(addr::kRangePairTableWrite, RangePairTableWrite)
REX_GUEST_FUNCTION(addr::kSortedBlockClear, SortedBlockClear)
REX_GUEST_FUNCTION(addr::kRangePairTableDestruct, RangePairTableDestruct)

}  // namespace game::support::tables
