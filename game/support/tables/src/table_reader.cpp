// The string pair table's text reader: one physical line at a time through a scanner, comment
// lines, a key that ends at a key terminator, an optional assignment character, backslash escapes
// (\u code points stored as UTF-8), continuation lines, and with flag bit 0 references of the form
// '$' '{' name '}', which are consumed and insert nothing.
#include <string>

#include "game/support/addresses.h"
#include "guest/containers.h"
#include "guest/imports.h"
#include "guest/streams.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "tables_internal.h"

namespace game::support::tables {
namespace internal {

namespace {
// '\' followed by an escape: 0 with its character appended, -3 when the line ends after the
// backslash, -2 for a bad escape (its characters stay consumed, nothing is appended).
int AppendEscape(PPCContext& ctx, uint8_t* base, Scanner& s, guest::GuestString& text) {
  const int e = ParseEscapeChar(ctx, base, s);
  if (e == -1) return -3;
  if (e == -2) return -2;
  for (char b : Utf8Bytes(uint32_t(e))) text.PushBack(b);
  return 0;
}
// '$' with references on: a reference whose name is not empty is consumed whole (true).
bool TakeReference(PPCContext& ctx, uint8_t* base, Scanner& s) {
  if ((s.flags & kReadReferences) == 0) return false;
  Scanner copy = s;
  if (ReadBraceGroup(ctx, base, copy).empty()) return false;
  s.cur = copy.cur;
  return true;
}
}  // namespace

int ReadKeyChar(PPCContext& ctx, uint8_t* base, Scanner& s, guest::GuestString& key) {
  if (s.AtEnd()) return -1;
  const uint8_t c = rex::Load8(base, s.cur++);
  if (c == '\\') return AppendEscape(ctx, base, s, key);
  if (c == '$' && TakeReference(ctx, base, s)) return 0;
  key.PushBack(char(c));
  return 0;
}

int ReadValue(PPCContext& ctx, uint8_t* base, Scanner& s, guest::GuestString& value) {
  std::string run;  // plain characters gathered between escapes
  auto flush = [&] {
    if (!run.empty()) value.Append(run);
    run.clear();
  };
  while (true) {
    if (s.AtEnd()) {
      flush();
      return -1;
    }
    const uint8_t c = rex::Load8(base, s.cur++);
    if (c == '\\') {
      flush();
      const int r = AppendEscape(ctx, base, s, value);
      if (r != 0) return r;
    } else if (!(c == '$' && TakeReference(ctx, base, s))) {
      run.push_back(char(c));
    }
  }
}

std::string ReadBraceGroup(PPCContext& ctx, uint8_t* base, Scanner& s) {
  if (CursorPeek(base, s) != '{') return {};
  ++s.cur;
  rex::GuestStackFrame frame(ctx, base, guest::GuestString::kFieldSize);
  guest::GuestString name(ctx, base, frame.Local());
  name.Construct();
  while (CursorPeek(base, s) != '}' && ReadKeyChar(ctx, base, s, name) >= 0) {
  }
  std::string result;
  if (CursorPeek(base, s) == '}') {
    ++s.cur;
    result = name.Get();
  }
  name.Release();
  return result;
}

}  // namespace internal

namespace {
using guest::GuestString;
constexpr uint32_t kStringField = GuestString::kFieldSize;

uint32_t StreamState(const uint8_t* base, uint32_t stream) {
  return rex::Load32(base, stream + guest::stream_layout::kState);
}
bool Failed(const uint8_t* base, uint32_t stream) {
  return (StreamState(base, stream) & (guest::kFailBit | guest::kBadBit)) != 0;
}

// r3 = out string (constructed here), r4 = stream -> r3 = out: the next line without its '\n' and
// one final '\r'; empty without reading when the stream has failed.
void ReadLineStripCR(PPCContext& ctx, uint8_t* base) {
  const uint32_t out = rex::Low32(ctx.r3), stream = rex::Low32(ctx.r4);
  GuestString line(ctx, base, out);
  line.Construct();
  if (!Failed(base, stream)) {
    rex::CallGuest(ctx, base, guest::kIStreamGetline, {stream, out, '\n'});
    const std::string text = line.Get();
    if (!text.empty() && text.back() == '\r') line.Assign(std::string_view(text).substr(0, text.size() - 1));
  }
  ctx.r3 = out;
}

// A scanner over a line string's characters.
internal::Scanner Over(PPCContext& ctx, uint8_t* base, uint32_t line, uint32_t flags) {
  const GuestString s(ctx, base, line);
  const uint32_t begin = s.data();
  return {begin, begin + s.size(), begin, flags, 0};
}

bool ReadEntry(PPCContext& ctx, uint8_t* base, uint32_t stream, uint32_t key_at, uint32_t value_at, uint32_t flags) {
  GuestString key(ctx, base, key_at), value(ctx, base, value_at);
  key.Assign({});
  value.Assign({});
  rex::GuestStackFrame frame(ctx, base, 2 * kStringField);
  const uint32_t line = frame.Local(), text = frame.Local(kStringField);
  rex::CallGuest(ctx, base, addr::kReadLineStripCR, {line, stream});
  GuestString line_s(ctx, base, line), text_s(ctx, base, text);
  text_s.Construct();
  internal::Scanner s = Over(ctx, base, line, flags);
  internal::CursorSkipChars(base, s);
  bool entry = !s.AtEnd() && !internal::InSet(base, addr::kReaderComment, rex::Load8(base, s.cur));
  bool continued = false;
  if (entry) {
    while (!s.AtEnd()) {
      const uint8_t c = rex::Load8(base, s.cur);
      if (internal::InSet(base, addr::kReaderKeyTerminators, c)) {
        internal::CursorSkipChars(base, s);
        if (!s.AtEnd() && internal::InSet(base, addr::kReaderAssignment, rex::Load8(base, s.cur))) {
          ++s.cur;
          internal::CursorSkipChars(base, s);
        }
        break;
      }
      const int r = internal::ReadKeyChar(ctx, base, s, text_s);
      if (r == -1) break;
      if (r == -3) {
        continued = true;
        break;
      }
    }
    key.Assign(text_s.Get());
    text_s.Assign({});
    if (!continued) continued = internal::ReadValue(ctx, base, s, text_s) == -3;
    while (continued && !Failed(base, stream)) {
      line_s.Release();
      rex::CallGuest(ctx, base, addr::kReadLineStripCR, {line, stream});
      s = Over(ctx, base, line, flags);
      internal::CursorSkipChars(base, s);
      continued = internal::ReadValue(ctx, base, s, text_s) == -3;
    }
    value.Assign(text_s.Get());
  }
  line_s.Release();
  text_s.Release();
  return entry;
}

// r3 = stream, r4 = key, r5 = value, r6 = flags -> r3 = 1 when an entry was read; 0 for a blank
// or comment line or a failed stream.
void PropertyReadEntry(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = ReadEntry(ctx, base, rex::Low32(ctx.r3), rex::Low32(ctx.r4), rex::Low32(ctx.r5), rex::Low32(ctx.r6)) ? 1 : 0;
}

// r3 = scanner, r4 = key text (appended to) -> r3 = 0, -1, -2 or -3.
void PropertyReadKeyChar(PPCContext& ctx, uint8_t* base) {
  const uint32_t at = rex::Low32(ctx.r3);
  internal::Scanner s = internal::LoadScanner(base, at);
  GuestString key(ctx, base, rex::Low32(ctx.r4));
  const int r = internal::ReadKeyChar(ctx, base, s, key);
  rex::Store32(base, at + kScanCur, s.cur);
  ctx.r3 = uint64_t(int64_t(r));
}

// r3 = scanner, r4 = value text (appended to) -> r3 = -1, -2 or -3.
void PropertyReadValue(PPCContext& ctx, uint8_t* base) {
  const uint32_t at = rex::Low32(ctx.r3);
  internal::Scanner s = internal::LoadScanner(base, at);
  GuestString value(ctx, base, rex::Low32(ctx.r4));
  const int r = internal::ReadValue(ctx, base, s, value);
  rex::Store32(base, at + kScanCur, s.cur);
  ctx.r3 = uint64_t(int64_t(r));
}

// r3 = out name (constructed here), r4 = scanner -> r3 = out: the name of a '{' name '}' group,
// empty when there is none (the characters read stay consumed).
void ReadBraceGroup(PPCContext& ctx, uint8_t* base) {
  const uint32_t out = rex::Low32(ctx.r3), at = rex::Low32(ctx.r4);
  internal::Scanner s = internal::LoadScanner(base, at);
  const std::string name = internal::ReadBraceGroup(ctx, base, s);
  rex::Store32(base, at + kScanCur, s.cur);
  GuestString result(ctx, base, out);
  result.Construct();
  result.Assign(name);
  ctx.r3 = out;
}

// r3 = table, r4 = input stream, r5 = flags: the table cleared, then every entry of the stream added
// in order and committed once (the first of equal keys kept).
void StringPairTableRead(PPCContext& ctx, uint8_t* base) {
  const uint32_t table = rex::Low32(ctx.r3), stream = rex::Low32(ctx.r4), flags = rex::Low32(ctx.r5);
  rex::CallGuest(ctx, base, addr::kStringPairTableClear, {table});
  rex::GuestStackFrame frame(ctx, base, 2 * kStringField + kKeyRefSize);
  const uint32_t key = frame.Local(), value = frame.Local(kStringField), ref = frame.Local(2 * kStringField);
  GuestString key_s(ctx, base, key), value_s(ctx, base, value);
  key_s.Construct();
  value_s.Construct();
  rex::Store32(base, ref + kRefTable, table);
  rex::Store32(base, ref + kRefKey, key);
  while (!Failed(base, stream)) {
    if (rex::CallGuest(ctx, base, addr::kPropertyReadEntry, {stream, key, value, flags}) & 1) {
      rex::CallGuest(ctx, base, addr::kStringPairTableAdd, {ref, value});
    }
  }
  key_s.Release();
  value_s.Release();
  rex::CallGuest(ctx, base, addr::kStringPairTableCommit, {table});
}

}  // namespace

REX_GUEST_FUNCTION(addr::kReadLineStripCR, ReadLineStripCR)
REX_GUEST_FUNCTION(addr::kPropertyReadEntry, PropertyReadEntry)
REX_GUEST_FUNCTION(addr::kPropertyReadKeyChar, PropertyReadKeyChar)
REX_GUEST_FUNCTION(addr::kPropertyReadValue, PropertyReadValue)
REX_GUEST_FUNCTION(addr::kReadBraceGroup, ReadBraceGroup)
REX_GUEST_FUNCTION(addr::kStringPairTableRead, StringPairTableRead)

}  // namespace game::support::tables
