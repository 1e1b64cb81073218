// The string pair table: key/value text pairs in key order with unique keys, added through a pending
// list that every reading operation commits first, looked up through a chain of parent tables,
// expanded into texts with references, and written to a stream one entry per line.
#include <string>
#include <tuple>
#include <unordered_set>

#include "game/support/addresses.h"
#include "guest/containers.h"
#include "guest/imports.h"
#include "guest/startup.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "tables_internal.h"

namespace game::support::tables {
namespace {

using guest::GuestString;
using guest::GuestVector;

// Longest parent chain a look-up follows; a chain that comes back to a table it passed ends there.
constexpr uint32_t kMaxChain = 1024;

void CommitTable(PPCContext& ctx, uint8_t* base, uint32_t table) {
  internal::Commit(ctx, base, table, internal::StringPairKind(ctx, base));
}

// The entry with the key in this table's sorted entries, or 0.
uint32_t FindEntry(PPCContext& ctx, uint8_t* base, uint32_t table, const std::string& key) {
  CommitTable(ctx, base, table);
  GuestVector sorted(ctx, base, table + kSorted, kStringPairSize);
  uint32_t lo = 0, hi = sorted.size();
  while (lo < hi) {  // the first entry whose key is not smaller
    const uint32_t mid = lo + (hi - lo) / 2;
    if (GuestString(ctx, base, sorted.At(mid) + kPairKey).Get() < key) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  if (lo == sorted.size() || GuestString(ctx, base, sorted.At(lo) + kPairKey).Get() != key) return 0;
  return sorted.At(lo);
}

// The value string of the key in the table or the first of its parents that holds it, or 0.
uint32_t LookupValue(PPCContext& ctx, uint8_t* base, uint32_t table, const std::string& key) {
  std::unordered_set<uint32_t> seen;
  for (uint32_t t = table; t != 0 && seen.size() < kMaxChain && seen.insert(t).second;
       t = rex::Load32(base, t + kParent)) {
    if (const uint32_t entry = FindEntry(ctx, base, t, key)) return entry + kPairValue;
  }
  return 0;
}

// r3 = key reference {table, key}, r4 = value -> r3 = the reference: a new pending pair of copies.
void StringPairTableAdd(PPCContext& ctx, uint8_t* base) {
  const uint32_t ref = rex::Low32(ctx.r3), value = rex::Low32(ctx.r4);
  const uint32_t table = rex::Load32(base, ref + kRefTable), key = rex::Load32(base, ref + kRefKey);
  GuestVector pending(ctx, base, table + kPending, kStringPairSize);
  const uint32_t entry = pending.PushBack();
  GuestString(ctx, base, entry + kPairKey).CopyConstructFrom(key);
  GuestString(ctx, base, entry + kPairValue).CopyConstructFrom(value);
  ctx.r3 = ref;
}

void StringPairTableCommit(PPCContext& ctx, uint8_t* base) { CommitTable(ctx, base, rex::Low32(ctx.r3)); }

// r3 = out position, r4 = table, r5 = key -> r3 = out: the entry, or the end of the entries.
void StringPairTableFind(PPCContext& ctx, uint8_t* base) {
  const uint32_t out = rex::Low32(ctx.r3), table = rex::Low32(ctx.r4);
  const uint32_t entry = FindEntry(ctx, base, table, GuestString(ctx, base, rex::Low32(ctx.r5)).Get());
  rex::Store32(base, out, entry ? entry : GuestVector(ctx, base, table + kSorted, kStringPairSize).last());
  ctx.r3 = out;
}

// r3 = table, r4 = key -> r3 = the value string, or 0 when no table of the chain holds the key.
void StringPairTableLookup(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = LookupValue(ctx, base, rex::Low32(ctx.r3), GuestString(ctx, base, rex::Low32(ctx.r4)).Get());
}

// r3 = out string, r4 = table, r5 = key, r6 = default -> r3 = out: a copy of the value or default.
void StringPairTableGet(PPCContext& ctx, uint8_t* base) {
  const uint32_t out = rex::Low32(ctx.r3), fallback = rex::Low32(ctx.r6);
  const uint32_t value = LookupValue(ctx, base, rex::Low32(ctx.r4), GuestString(ctx, base, rex::Low32(ctx.r5)).Get());
  GuestString(ctx, base, out).CopyConstructFrom(value ? value : fallback);
  ctx.r3 = out;
}

// r3 = out string, r4 = text, r5 = table -> r3 = out: each opener-name-closer reference replaced by
// the name's value (nothing when absent); inserted values are not scanned again.
void StringPairTableExpand(PPCContext& ctx, uint8_t* base) {
  const uint32_t out = rex::Low32(ctx.r3), table = rex::Low32(ctx.r5);
  const std::string text = GuestString(ctx, base, rex::Low32(ctx.r4)).Get();
  const uint32_t opener_at = uint32_t(rex::CallGuest(ctx, base, addr::kStaticStringsInstance));
  const std::string opener = GuestString(ctx, base, opener_at).Get();
  const std::string closer = GuestString(ctx, base, addr::kExpandCloser).Get();
  std::string result;
  size_t pos = 0;
  while (!opener.empty() && !closer.empty()) {
    const size_t open = text.find(opener, pos);
    if (open == std::string::npos) break;
    const size_t close = text.find(closer, open + opener.size());
    if (close == std::string::npos) break;
    result.append(text, pos, open - pos);
    const uint32_t value =
        LookupValue(ctx, base, table, text.substr(open + opener.size(), close - open - opener.size()));
    if (value) result += GuestString(ctx, base, value).Get();
    pos = close + closer.size();
  }
  result.append(text, pos, std::string::npos);
  GuestString s(ctx, base, out);
  s.Construct();
  s.Assign(result);
  ctx.r3 = out;
}

// r3 = table, r4 = output stream: key, separator, value, line end for every entry in key order.
void StringPairTableWrite(PPCContext& ctx, uint8_t* base) {
  const uint32_t table = rex::Low32(ctx.r3), stream = rex::Low32(ctx.r4);
  CommitTable(ctx, base, table);
  GuestVector sorted(ctx, base, table + kSorted, kStringPairSize);
  for (uint32_t i = 0; i < sorted.size(); ++i) {
    const uint32_t entry = sorted.At(i);
    rex::CallGuest(ctx, base, addr::kOStreamWriteString, {stream, entry + kPairKey});
    rex::CallGuest(ctx, base, guest::kOStreamInsertText, {stream, addr::kTextPairSeparator});
    rex::CallGuest(ctx, base, addr::kOStreamWriteString, {stream, entry + kPairValue});
    rex::CallGuest(ctx, base, guest::kOStreamInsertText, {stream, addr::kTextLineEnd});
  }
}

void StringPairTableClear(PPCContext& ctx, uint8_t* base) {
  internal::ClearBlock(ctx, base, rex::Low32(ctx.r3), internal::StringPairKind(ctx, base));
}

void StringPairTablesDestruct(PPCContext& ctx, uint8_t* base) {
  internal::ReleaseBlock(ctx, base, rex::Low32(ctx.r3), internal::StringPairKind(ctx, base));
}

// () -> r3 = the opener string: on first use both reference strings are made from the fixed texts
// and their releases registered to run at exit, the opener's first.
void StaticStringsInstance(PPCContext& ctx, uint8_t* base) {
  if (rex::Load32(base, addr::kStaticStringsGuard) == 0) {
    rex::Store32(base, addr::kStaticStringsGuard, 1);
    for (auto [string, text, release] : {std::tuple(addr::kExpandOpener, addr::kTextOpener, addr::kStaticStringC0F8Release),
                                         std::tuple(addr::kExpandCloser, addr::kTextCloser, addr::kStaticStringC114Release)}) {
      GuestString s(ctx, base, string);
      s.Construct();
      s.Assign(rex::LoadString(base, text, 16));
      rex::CallGuest(ctx, base, guest::kRegisterAtExit, {release});
    }
  }
  ctx.r3 = addr::kExpandOpener;
}
void StaticStringC114Release(PPCContext& ctx, uint8_t* base) { GuestString(ctx, base, addr::kExpandCloser).Release(); }
void StaticStringC0F8Release(PPCContext& ctx, uint8_t* base) { GuestString(ctx, base, addr::kExpandOpener).Release(); }

}  // namespace

REX_GUEST_FUNCTION(addr::kStringPairTableAdd, StringPairTableAdd)
REX_GUEST_FUNCTION(addr::kStringPairTableCommit, StringPairTableCommit)
REX_GUEST_FUNCTION(addr::kStringPairTableFind, StringPairTableFind)
REX_GUEST_FUNCTION(addr::kStringPairTableLookup, StringPairTableLookup)
REX_GUEST_FUNCTION(addr::kStringPairTableGet, StringPairTableGet)
REX_GUEST_FUNCTION(addr::kStringPairTableExpand, StringPairTableExpand)
REX_GUEST_FUNCTION(addr::kStringPairTableWrite, StringPairTableWrite)
REX_GUEST_FUNCTION(addr::kStringPairTableClear, StringPairTableClear)
REX_GUEST_FUNCTION(addr::kStringPairTablesDestruct, StringPairTablesDestruct)
REX_GUEST_FUNCTION(addr::kStaticStringsInstance, StaticStringsInstance)
REX_GUEST_FUNCTION(addr::kStaticStringC114Release, StaticStringC114Release)
REX_GUEST_FUNCTION(addr::kStaticStringC0F8Release, StaticStringC0F8Release)

}  // namespace game::support::tables
