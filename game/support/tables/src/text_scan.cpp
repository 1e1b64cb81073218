// The character-level routines of the key/value readers: lines and key=value lines over views into
// a text that is unescaped in place, UTF-8 encoding of \u escapes, and the stream reader's scanner.
#include <cstring>
#include <string>

#include "game/core/addresses.h"
#include "guest/containers.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_range.h"
#include "tables_internal.h"

namespace game::support::tables {
namespace internal {

std::string_view Chars(const uint8_t* base, View v) {
  if (v.end <= v.begin) return {};
  const uint8_t* p = rex::GuestRangePointer(const_cast<uint8_t*>(base), v.begin, v.size());
  return p ? std::string_view(reinterpret_cast<const char*>(p), v.size()) : std::string_view();
}

Scanner LoadScanner(const uint8_t* base, uint32_t a) {
  Scanner s{rex::Load32(base, a + kScanBegin), rex::Load32(base, a + kScanEnd), rex::Load32(base, a + kScanCur),
            rex::Load32(base, a + kScanFlags), rex::Load32(base, a + kScanContext)};
  // A scanner over characters outside guest memory has nothing to read.
  if (s.cur < s.end && !rex::GuestRangeAccessible(s.cur, s.end - s.cur)) s.end = s.cur;
  return s;
}
void StoreScanner(uint8_t* base, uint32_t a, const Scanner& s) {
  rex::Store32(base, a + kScanBegin, s.begin);
  rex::Store32(base, a + kScanEnd, s.end);
  rex::Store32(base, a + kScanCur, s.cur);
  rex::Store32(base, a + kScanFlags, s.flags);
  rex::Store32(base, a + kScanContext, s.context);
}

bool InSet(const uint8_t* base, uint32_t set, uint8_t c) {
  return c != 0 && rex::LoadString(base, set, 64).find(char(c)) != std::string::npos;
}

View ReadTextLine(const uint8_t* base, View& text) {
  const std::string_view chars = Chars(base, text);
  const size_t p = chars.find('\n');
  if (p == std::string_view::npos) {
    const View line = chars.empty() ? View{text.begin, text.begin} : text;
    text.begin = text.end;
    return line;
  }
  View line{text.begin, text.begin + uint32_t(p)};
  if (p > 0 && chars[p - 1] == '\r') --line.end;
  text.begin += uint32_t(p) + 1;
  return line;
}

void ParsePropertyLine(PPCContext& ctx, uint8_t* base, View& text, View* key, View* value) {
  *key = {key->begin, key->begin};
  *value = {value->begin, value->begin};
  const View line = ReadTextLine(base, text);
  const std::string_view chars = Chars(base, line);
  if (chars.empty() || chars[0] == '#' || chars[0] == '!') return;
  const size_t q = chars.find('=');
  if (q == std::string_view::npos) {
    *key = UnescapeInPlace(ctx, base, line);
    return;
  }
  *key = UnescapeInPlace(ctx, base, {line.begin, line.begin + uint32_t(q)});
  *value = UnescapeInPlace(ctx, base, {line.begin + uint32_t(q) + 1, line.end});
}

std::string Utf8Bytes(uint32_t cp) {
  std::string out;
  if (cp < 0x80) {
    out.push_back(char(cp));
  } else if (cp < 0x800) {
    out.push_back(char(0xC0 | (cp >> 6)));
    out.push_back(char(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000 && (cp < 0xD800 || cp > 0xDFFF)) {
    out.push_back(char(0xE0 | (cp >> 12)));
    out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(char(0x80 | (cp & 0x3F)));
  } else if (cp >= 0x10000 && cp < 0x110000) {
    out.push_back(char(0xF0 | (cp >> 18)));
    out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(char(0x80 | (cp & 0x3F)));
  }
  return out;
}

namespace {
constexpr char kEscapeControl[][2] = {{'f', '\f'}, {'n', '\n'}, {'r', '\r'}, {'t', '\t'}};
int ControlFor(uint8_t e) {
  for (const auto& pair : kEscapeControl) {
    if (pair[0] == char(e)) return uint8_t(pair[1]);
  }
  return -1;
}
bool Surrogate(uint32_t v) { return v >= 0xD800 && v <= 0xDFFF; }
bool Hex(uint8_t c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The four characters at `text` as a hexadecimal number, through the game's bounded scan. The scan
// is variadic and stores its register arguments in this frame's parameter area (eight doublewords
// above the link area), so the locals lie above that area.
uint32_t ScanHexCode(PPCContext& ctx, uint8_t* base, uint32_t text) {
  constexpr uint32_t kParameterArea = 64;
  rex::GuestStackFrame frame(ctx, base, kParameterArea + 8);
  const uint32_t length = frame.Local(kParameterArea), value = frame.Local(kParameterArea + 4);
  rex::Store32(base, length, 4);
  rex::Store16(base, value, 0);
  rex::CallGuest(ctx, base, core::addr::kScanStringN, {text, length, addr::kScanHexCode, value});
  return rex::Load16(base, value);
}
}  // namespace

View UnescapeInPlace(PPCContext& ctx, uint8_t* base, View in) {
  uint8_t* p = in.end > in.begin ? rex::GuestRangeWritablePointer(base, in.begin, in.size()) : nullptr;
  if (!p) return in;
  const uint32_t n = in.size();
  const void* first = std::memchr(p, '\\', n);
  if (!first) return in;
  uint32_t r = uint32_t(static_cast<const uint8_t*>(first) - p), w = r;
  while (r < n) {
    const uint8_t c = p[r++];
    if (c != '\\') {
      p[w++] = c;
      continue;
    }
    if (r == n) break;  // a backslash at the very end is dropped
    const uint8_t e = p[r++];
    if (e != 'u') {
      const int control = ControlFor(e);
      p[w++] = control >= 0 ? uint8_t(control) : e;
      continue;
    }
    if (n - r < 4) break;
    const uint32_t v = ScanHexCode(ctx, base, in.begin + r);
    if (Surrogate(v)) break;
    for (char b : Utf8Bytes(v)) p[w++] = uint8_t(b);
    r += 4;
  }
  return {in.begin, in.begin + w};
}

int CursorPeek(const uint8_t* base, const Scanner& s) { return s.AtEnd() ? -1 : rex::Load8(base, s.cur); }

void CursorSkipChars(const uint8_t* base, Scanner& s) {
  const std::string set = rex::LoadString(base, addr::kReaderWhitespace, 3);
  while (!s.AtEnd() && set.find(char(rex::Load8(base, s.cur))) != std::string::npos) ++s.cur;
}

int ParseEscapeChar(PPCContext& ctx, uint8_t* base, Scanner& s) {
  if (s.AtEnd()) return -1;
  const uint8_t e = rex::Load8(base, s.cur++);
  if (e != 'u') {
    const int control = ControlFor(e);
    return control >= 0 ? control : e;
  }
  char digits[5] = {};
  for (int i = 0; i < 4; ++i) {
    if (s.AtEnd()) return -2;
    const uint8_t c = rex::Load8(base, s.cur++);
    if (!Hex(c)) return -2;
    digits[i] = char(c);
  }
  rex::GuestStackFrame frame(ctx, base, 8);
  const uint32_t text = frame.Local();
  rex::StoreString(base, text, digits);
  const uint32_t v = uint32_t(rex::CallGuest(ctx, base, core::addr::kCStrToUInt32, {text, 16}));
  return Surrogate(v) ? -2 : int(v);
}

}  // namespace internal

// The guest entry points; views and scanners go by address.
namespace {
// r3 = out view, r4 = text view (advanced) -> r3 = out.
void ReadTextLine(PPCContext& ctx, uint8_t* base) {
  internal::View text = internal::LoadView(base, rex::Low32(ctx.r4));
  const internal::View line = internal::ReadTextLine(base, text);
  internal::StoreView(base, rex::Low32(ctx.r4), text);
  internal::StoreView(base, rex::Low32(ctx.r3), line);
}

// r3 = text view (advanced), r4 = key view, r5 = value view.
void ParsePropertyLine(PPCContext& ctx, uint8_t* base) {
  const uint32_t text_at = rex::Low32(ctx.r3), key_at = rex::Low32(ctx.r4), value_at = rex::Low32(ctx.r5);
  internal::View text = internal::LoadView(base, text_at), key = internal::LoadView(base, key_at), value = internal::LoadView(base, value_at);
  internal::ParsePropertyLine(ctx, base, text, &key, &value);
  internal::StoreView(base, text_at, text);
  internal::StoreView(base, key_at, key);
  internal::StoreView(base, value_at, value);
}

// r3 = out view, r4 = view -> r3 = out: the unescaped view, from the same begin.
void UnescapeInPlace(PPCContext& ctx, uint8_t* base) {
  const uint32_t out = rex::Low32(ctx.r3);
  const internal::View v = internal::UnescapeInPlace(ctx, base, internal::LoadView(base, rex::Low32(ctx.r4)));
  internal::StoreView(base, out, v);
  ctx.r3 = out;
}

// r3 = position, r4 = code point -> r3 = the position after the bytes written.
void Utf8EncodeToBuffer(PPCContext& ctx, uint8_t* base) {
  const uint32_t at = rex::Low32(ctx.r3);
  const std::string bytes = internal::Utf8Bytes(rex::Low32(ctx.r4));
  if (!bytes.empty() && rex::GuestRangeWritablePointer(base, at, uint32_t(bytes.size()))) {
    rex::CopyToGuest(base, at, bytes.data(), bytes.size());
    ctx.r3 = at + uint32_t(bytes.size());
  } else {
    ctx.r3 = at;
  }
}

// r3 = string, r4 = code point: its bytes appended one at a time.
void Utf8AppendToString(PPCContext& ctx, uint8_t* base) {
  guest::GuestString s(ctx, base, rex::Low32(ctx.r3));
  for (char b : internal::Utf8Bytes(rex::Low32(ctx.r4))) s.PushBack(b);
}

// r3 = scanner -> r3 = the current byte or -1.
void CursorPeek(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = uint64_t(int64_t(internal::CursorPeek(base, internal::LoadScanner(base, rex::Low32(ctx.r3)))));
}

// r3 = scanner (advanced past the white space set).
void CursorSkipChars(PPCContext& ctx, uint8_t* base) {
  const uint32_t at = rex::Low32(ctx.r3);
  internal::Scanner s = internal::LoadScanner(base, at);
  internal::CursorSkipChars(base, s);
  rex::Store32(base, at + kScanCur, s.cur);
}

// r3 = scanner just after a backslash -> r3 = the character or code point, -1 or -2.
void ParseEscapeChar(PPCContext& ctx, uint8_t* base) {
  const uint32_t at = rex::Low32(ctx.r3);
  internal::Scanner s = internal::LoadScanner(base, at);
  const int r = internal::ParseEscapeChar(ctx, base, s);
  rex::Store32(base, at + kScanCur, s.cur);
  ctx.r3 = uint64_t(int64_t(r));
}

}  // namespace

REX_GUEST_FUNCTION(addr::kReadTextLine, ReadTextLine)
REX_GUEST_FUNCTION(addr::kParsePropertyLine, ParsePropertyLine)
REX_GUEST_FUNCTION(addr::kUnescapeInPlace, UnescapeInPlace)
REX_GUEST_FUNCTION(addr::kUtf8EncodeToBuffer, Utf8EncodeToBuffer)
REX_GUEST_FUNCTION(addr::kUtf8AppendToString, Utf8AppendToString)
REX_GUEST_FUNCTION(addr::kCursorPeek, CursorPeek)
REX_GUEST_FUNCTION(addr::kCursorSkipChars, CursorSkipChars)
REX_GUEST_FUNCTION(addr::kParseEscapeChar, ParseEscapeChar)

}  // namespace game::support::tables
