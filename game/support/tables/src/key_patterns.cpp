// Whether a dotted key matches a pattern: the dotted syntax ('.' the next segment, '?' any one
// segment, '*' any number of segments) and the slash syntax ('/' the next segment, '//' any number,
// the wildcard segment any one). Both compare segment names byte for byte and succeed only when the
// whole pattern has consumed the whole key. A wildcard retries the rest of the pattern at every
// remaining segment of the key; each (pattern position, key position) pair is tried once, so
// patterns with many wildcards cost what the two lengths cost, not an exponent of them.
#include <string_view>
#include <unordered_map>

#include "game/support/addresses.h"
#include "guest/containers.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "tables_internal.h"

namespace game::support::tables {
namespace {

// Views over host copies of the pattern and the key: offsets into their texts.
struct Cursor {
  std::string_view text;
  size_t at = 0;
  bool empty() const { return at >= text.size(); }
  std::string_view rest() const { return text.substr(at); }
};

std::string_view TakeKeySegment(Cursor& key) {
  if (key.empty()) return {};
  const std::string_view rest = key.rest();
  const size_t dot = rest.find('.');
  const std::string_view segment = rest.substr(0, dot);
  key.at = dot == std::string_view::npos ? key.text.size() : key.at + dot + 1;
  return segment;
}

int NextDottedToken(Cursor& pattern, std::string_view* token, std::string_view separators) {
  *token = {};
  if (pattern.empty()) return kTokenEnd;
  const std::string_view rest = pattern.rest();
  const size_t found = rest.find_first_of(separators);
  if (found == 0) {
    *token = rest.substr(0, 1);
    ++pattern.at;
    return uint8_t(rest[0]);
  }
  *token = rest.substr(0, found);
  pattern.at = found == std::string_view::npos ? pattern.text.size() : pattern.at + found;
  return kTokenName;
}

int NextSlashToken(Cursor& pattern, std::string_view* token, std::string_view wildcard) {
  *token = {};
  if (pattern.empty()) return kTokenEnd;
  const std::string_view rest = pattern.rest();
  if (rest[0] == '/') {
    const size_t n = rest.size() > 1 && rest[1] == '/' ? 2 : 1;
    *token = rest.substr(0, n);
    pattern.at += n;
    return n == 2 ? kTokenDoubleSlash : kTokenSlash;
  }
  const size_t slash = rest.find('/');
  *token = rest.substr(0, slash);
  pattern.at = slash == std::string_view::npos ? pattern.text.size() : pattern.at + slash;
  return *token == wildcard ? kTokenWildcard : kTokenName;
}

// One matcher for both syntaxes; the token kinds say which step a token takes.
class Matcher {
 public:
  Matcher(bool dotted, std::string_view separators, std::string_view wildcard)
      : dotted_(dotted), separators_(separators), wildcard_(wildcard) {}

  bool Match(Cursor pattern, Cursor key, bool start_at_separator) {
    bool separator_step = start_at_separator;
    while (true) {
      std::string_view token;
      if (!separator_step) {
        const int t = Next(pattern, &token);
        if (t == AnyOne()) {
          if (key.empty()) return false;
          TakeKeySegment(key);
        } else if (t == kTokenName) {
          if (TakeKeySegment(key) != token) return false;
        } else {
          return false;
        }
        if (pattern.empty() && key.empty()) return true;
      }
      separator_step = false;
      const int t = Next(pattern, &token);
      if (t == Step()) continue;
      if (t != AnyNumber()) return false;
      // Zero or more segments, then the rest of the pattern: each key position tried once.
      while (true) {
        if (Tried(pattern, key)) return false;
        if (Match(pattern, key, false)) return true;
        if (key.empty()) return false;
        TakeKeySegment(key);
      }
    }
  }

 private:
  int Next(Cursor& pattern, std::string_view* token) const {
    return dotted_ ? NextDottedToken(pattern, token, separators_) : NextSlashToken(pattern, token, wildcard_);
  }
  int AnyOne() const { return dotted_ ? '?' : kTokenWildcard; }
  int Step() const { return dotted_ ? '.' : kTokenSlash; }
  int AnyNumber() const { return dotted_ ? '*' : kTokenDoubleSlash; }
  // True when this rest of the pattern was already tried at this key position (it failed then, or
  // the match would have ended).
  bool Tried(const Cursor& pattern, const Cursor& key) {
    return !tried_.emplace((uint64_t(pattern.at) << 32) | uint64_t(key.at), true).second;
  }

  bool dotted_;
  std::string_view separators_, wildcard_;
  std::unordered_map<uint64_t, bool> tried_;
};

std::string Separators(const uint8_t* base) { return rex::LoadString(base, addr::kDottedSeparators, 3); }
std::string Wildcard(const uint8_t* base) { return rex::LoadString(base, addr::kSlashWildcard, 1); }

// A cursor over a guest view's characters, kept in `storage`.
Cursor ViewCursor(const uint8_t* base, uint32_t view, std::string& storage) {
  storage = std::string(internal::Chars(base, internal::LoadView(base, view)));
  return {storage, 0};
}
void StoreCursor(uint8_t* base, uint32_t view, const Cursor& c) {
  internal::View v = internal::LoadView(base, view);
  v.begin += uint32_t(c.at);
  internal::StoreView(base, view, v);
}
// Stores the piece of `from` as a guest view over the characters that `view` covers (an empty view
// at the begin when there is no piece).
void StorePiece(uint8_t* base, uint32_t out, uint32_t view, const Cursor& from, std::string_view piece) {
  const uint32_t view_begin = internal::LoadView(base, view).begin;
  const uint32_t begin = piece.data() ? view_begin + uint32_t(piece.data() - from.text.data()) : view_begin;
  internal::StoreView(base, out, {begin, begin + uint32_t(piece.size())});
}

bool MatchStrings(PPCContext& ctx, uint8_t* base, bool dotted) {
  const std::string pattern = guest::GuestString(ctx, base, rex::Low32(ctx.r3)).Get();
  const std::string key = guest::GuestString(ctx, base, rex::Low32(ctx.r4)).Get();
  const std::string separators = Separators(base), wildcard = Wildcard(base);
  Matcher m(dotted, separators, wildcard);
  if (dotted) return m.Match({pattern, 0}, {key, 0}, !pattern.empty() && pattern[0] == '*');
  return !pattern.empty() && pattern[0] == '/' && m.Match({pattern, 0}, {key, 0}, true);
}

// r3 = pattern string, r4 = key string -> r3 = 1 when the key matches.
void MatchDottedPattern(PPCContext& ctx, uint8_t* base) { ctx.r3 = MatchStrings(ctx, base, true); }
void MatchSlashPattern(PPCContext& ctx, uint8_t* base) { ctx.r3 = MatchStrings(ctx, base, false); }

// r3 = pattern view, r4 = key view, r5 = start at the separator step -> r3 = 1 on a match.
void MatchSegments(PPCContext& ctx, uint8_t* base, bool dotted) {
  std::string pattern_text, key_text;
  const Cursor pattern = ViewCursor(base, rex::Low32(ctx.r3), pattern_text), key = ViewCursor(base, rex::Low32(ctx.r4), key_text);
  const std::string separators = Separators(base), wildcard = Wildcard(base);
  Matcher m(dotted, separators, wildcard);
  ctx.r3 = m.Match(pattern, key, (ctx.r5 & 0xFF) != 0);
}
void MatchDottedSegments(PPCContext& ctx, uint8_t* base) { MatchSegments(ctx, base, true); }
void MatchSlashSegments(PPCContext& ctx, uint8_t* base) { MatchSegments(ctx, base, false); }

// r3 = pattern view (advanced), r4 = token view -> r3 = the token's kind.
void NextToken(PPCContext& ctx, uint8_t* base, bool dotted) {
  const uint32_t pattern_at = rex::Low32(ctx.r3), token_at = rex::Low32(ctx.r4);
  std::string storage;
  Cursor pattern = ViewCursor(base, pattern_at, storage);
  const Cursor before = pattern;
  std::string_view token;
  const std::string separators = Separators(base), wildcard = Wildcard(base);
  const int kind = dotted ? NextDottedToken(pattern, &token, separators) : NextSlashToken(pattern, &token, wildcard);
  StorePiece(base, token_at, pattern_at, before, token);
  StoreCursor(base, pattern_at, pattern);
  ctx.r3 = uint64_t(int64_t(kind));
}
void NextDottedTokenEntry(PPCContext& ctx, uint8_t* base) { NextToken(ctx, base, true); }
void NextSlashTokenEntry(PPCContext& ctx, uint8_t* base) { NextToken(ctx, base, false); }

// r3 = out view, r4 = key view (advanced) -> r3 = out: the next segment.
void TakeKeySegmentEntry(PPCContext& ctx, uint8_t* base) {
  const uint32_t out = rex::Low32(ctx.r3), key_at = rex::Low32(ctx.r4);
  std::string storage;
  Cursor key = ViewCursor(base, key_at, storage);
  const Cursor before = key;
  const std::string_view segment = TakeKeySegment(key);
  StorePiece(base, out, key_at, before, segment);
  StoreCursor(base, key_at, key);
  ctx.r3 = out;
}

// r3 = out view, r4 = view, r5 = position, r6 = count -> r3 = out; a position past the end raises
// the range error.
void TextViewSubstr(PPCContext& ctx, uint8_t* base) {
  const uint32_t out = rex::Low32(ctx.r3);
  const internal::View v = internal::LoadView(base, rex::Low32(ctx.r4));
  const uint32_t pos = rex::Low32(ctx.r5), n = rex::Low32(ctx.r6);
  const uint32_t length = v.end >= v.begin ? v.size() : 0;
  if (pos > length) {
    rex::CallGuest(ctx, base, addr::kThrowOutOfRangeText, {addr::kTextSubstrPosition});
    return;
  }
  const uint32_t begin = v.begin + pos;
  internal::StoreView(base, out, {begin, begin + std::min(n, length - pos)});
  ctx.r3 = out;
}

}  // namespace

REX_GUEST_FUNCTION(addr::kMatchDottedPattern, MatchDottedPattern)
REX_GUEST_FUNCTION(addr::kMatchSlashPattern, MatchSlashPattern)
REX_GUEST_FUNCTION(addr::kMatchDottedSegments, MatchDottedSegments)
REX_GUEST_FUNCTION(addr::kMatchSlashSegments, MatchSlashSegments)
REX_GUEST_FUNCTION(addr::kNextDottedToken, NextDottedTokenEntry)
REX_GUEST_FUNCTION(addr::kNextSlashToken, NextSlashTokenEntry)
REX_GUEST_FUNCTION(addr::kTakeKeySegment, TakeKeySegmentEntry)
REX_GUEST_FUNCTION(addr::kTextViewSubstr, TextViewSubstr)

}  // namespace game::support::tables
