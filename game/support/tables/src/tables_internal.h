#pragma once
// What the scanning routines, the two tables, their reader and the pattern matchers share, on host
// copies of the guest records: views, the scanner, the character sets and the sorting core.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "game/support/addresses.h"
#include "game/support/tables_layout.h"
#include "guest/containers.h"
#include "rex/guest_access.h"
#include "rex/ppc_context.h"

namespace game::support::tables::internal {

struct View {
  uint32_t begin = 0, end = 0;
  uint32_t size() const { return end - begin; }
  bool empty() const { return begin == end; }
};
inline View LoadView(const uint8_t* base, uint32_t a) {
  return {rex::Load32(base, a + kViewBegin), rex::Load32(base, a + kViewEnd)};
}
inline void StoreView(uint8_t* base, uint32_t a, View v) {
  rex::Store32(base, a + kViewBegin, v.begin);
  rex::Store32(base, a + kViewEnd, v.end);
}
// The characters of a view (none when its ends are not in order or not in guest memory).
std::string_view Chars(const uint8_t* base, View v);

struct Scanner {
  uint32_t begin = 0, end = 0, cur = 0, flags = 0, context = 0;
  bool AtEnd() const { return cur >= end; }
};
Scanner LoadScanner(const uint8_t* base, uint32_t a);
void StoreScanner(uint8_t* base, uint32_t a, const Scanner& s);

// Membership in one of the reader's fixed sets (a 0-terminated text); the zero byte is in none.
bool InSet(const uint8_t* base, uint32_t set, uint8_t c);

// ---- the scanning routines ----
View ReadTextLine(const uint8_t* base, View& text);
void ParsePropertyLine(PPCContext& ctx, uint8_t* base, View& text, View* key, View* value);
View UnescapeInPlace(PPCContext& ctx, uint8_t* base, View in);
// The UTF-8 bytes of a code point: none for surrogates and past 0x10FFFF.
std::string Utf8Bytes(uint32_t cp);
int CursorPeek(const uint8_t* base, const Scanner& s);
void CursorSkipChars(const uint8_t* base, Scanner& s);
int ParseEscapeChar(PPCContext& ctx, uint8_t* base, Scanner& s);

// ---- the text reader's character readers (results 0, -1, -2, -3) ----
int ReadKeyChar(PPCContext& ctx, uint8_t* base, Scanner& s, guest::GuestString& key);
int ReadValue(PPCContext& ctx, uint8_t* base, Scanner& s, guest::GuestString& value);
std::string ReadBraceGroup(PPCContext& ctx, uint8_t* base, Scanner& s);

// ---- the sorting core ----
// An entry kind: its size, its key's bytes, and what destroying one means.
struct EntryKind {
  uint32_t size;
  std::function<std::string(uint32_t entry)> key;
  std::function<void(uint32_t entry)> destroy;  // null: nothing to destroy
};
EntryKind StringPairKind(PPCContext& ctx, uint8_t* base);
EntryKind RangePairKind(PPCContext& ctx, uint8_t* base);
// Pending entries first, then the sorted ones; stable by key; the first of equal keys kept.
void Commit(PPCContext& ctx, uint8_t* base, uint32_t block, const EntryKind& kind);
// Destroys the entries of both vectors (storage kept); unsortedCount 0.
void ClearBlock(PPCContext& ctx, uint8_t* base, uint32_t block, const EntryKind& kind);
// Destroys the entries and frees the storage of pending, then of sorted.
void ReleaseBlock(PPCContext& ctx, uint8_t* base, uint32_t block, const EntryKind& kind);

}  // namespace game::support::tables::internal
