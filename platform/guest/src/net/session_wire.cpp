// The session service's answers on the wire and the rule of search procedure 0 (guest/sessions.h).
// Answer: magic, kind 3, three zero bytes, nonce, session count (u8), then per session the 60-byte
// information, four slot words, property count (u8), context count (u8), properties (id u32, type
// u8, value u64) and contexts (id u32, value u32); all big-endian.
#include <algorithm>

#include "guest/sessions.h"

namespace guest::sessions {

namespace {

// Turns a session answer into bytes and back, decides whether a session fits a search, and works
// out the guest buffer size a list of results needs. EncodeAnswer and ParseAnswer mirror each
// other field by field, so a change of order or width in one has to be made in the other. Parsing
// runs through a Reader whose failure is sticky, which lets a group of reads be checked once
// afterwards. Matches works on decoded summaries alone, and nothing here keeps state between
// calls.
constexpr uint32_t kMagic = 0x4B565353u;  // "KVSS"
constexpr uint8_t kKindAnswer = 3;
constexpr uint32_t kVersionSearched = 0x1000001Du, kVersionCarried = 0x1000001Cu;
constexpr uint32_t kFirstSetting = 0x10000004u;

void Put32(std::vector<uint8_t>& b, uint32_t v) {
  // Most significant byte first: 0x4B565353 is pushed as 4B, 56, 53, 53.
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (24 - 8 * i)));
}
void Put64(std::vector<uint8_t>& b, uint64_t v) {
  Put32(b, uint32_t(v >> 32));
  Put32(b, uint32_t(v));
}

// A cursor over bytes it does not own. Once a read runs short, ok stays false and later reads give
// 0 without moving, so a 0 means nothing until ok has been checked.
struct Reader {
  const uint8_t* p;
  size_t left;
  bool ok = true;
  // Checks only; the caller advances p and left itself.
  bool Take(size_t n) {
    if (!ok || left < n) return ok = false;
    return true;
  }
  uint8_t U8() {
    if (!Take(1)) return 0;
    --left;
    return *p++;
  }
  uint32_t U32() {
    if (!Take(4)) return 0;
    const uint32_t v = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    p += 4;
    left -= 4;
    return v;
  }
  uint64_t U64() {
    // The high word is read in its own statement because C++ does not fix the order in which the
    // operands of | are evaluated.
    const uint64_t hi = U32();
    return hi << 32 | U32();
  }
};

const Property* Find(const std::vector<Property>& ps, uint32_t id) {
  for (const Property& p : ps)
    if (p.id == id) return &p;
  return nullptr;
}

}  // namespace

std::vector<uint8_t> EncodeAnswer(const Answer& answer) {
  std::vector<uint8_t> b;
  Put32(b, kMagic);
  b.insert(b.end(), {kKindAnswer, 0, 0, 0});
  Put32(b, answer.nonce);
  // ParseAnswer refuses counts above these same limits, so surplus entries are cut off here rather
  // than making the whole answer unreadable.
  const size_t n = std::min<size_t>(answer.sessions.size(), kMaxResults);
  b.push_back(uint8_t(n));
  for (size_t i = 0; i < n; ++i) {
    const SessionSummary& s = answer.sessions[i];
    b.insert(b.end(), s.info, s.info + kInfoSize);
    for (uint32_t v : {s.open_public, s.open_private, s.filled_public, s.filled_private}) Put32(b, v);
    const size_t np = std::min<size_t>(s.properties.size(), kMaxProperties);
    const size_t nc = std::min<size_t>(s.contexts.size(), kMaxContexts);
    b.push_back(uint8_t(np));
    b.push_back(uint8_t(nc));
    for (size_t k = 0; k < np; ++k) {
      Put32(b, s.properties[k].id);
      b.push_back(s.properties[k].type);
      Put64(b, s.properties[k].value);
    }
    for (size_t k = 0; k < nc; ++k) {
      Put32(b, s.contexts[k].id);
      Put32(b, s.contexts[k].value);
    }
  }
  return b;
}

std::optional<Answer> ParseAnswer(const uint8_t* bytes, size_t size) {
  if (bytes == nullptr) return std::nullopt;
  // The header takes 13 bytes and a session 78, plus 13 per property and 8 per context: one
  // session with two properties and one context makes 13 + 78 + 26 + 8 = 125.
  Reader r{bytes, size};
  if (r.U32() != kMagic || r.U8() != kKindAnswer || r.U8() != 0 || r.U8() != 0 || r.U8() != 0) return std::nullopt;
  Answer a;
  a.nonce = r.U32();
  const uint32_t n = r.U8();
  if (!r.ok || n > kMaxResults) return std::nullopt;
  for (uint32_t i = 0; i < n; ++i) {
    SessionSummary s;
    if (!r.Take(kInfoSize)) return std::nullopt;
    std::copy(r.p, r.p + kInfoSize, s.info);
    r.p += kInfoSize;
    r.left -= kInfoSize;
    s.open_public = r.U32();
    s.open_private = r.U32();
    s.filled_public = r.U32();
    s.filled_private = r.U32();
    const uint32_t np = r.U8(), nc = r.U8();
    if (!r.ok || np > kMaxProperties || nc > kMaxContexts) return std::nullopt;
    for (uint32_t k = 0; k < np; ++k) {
      Property p;
      p.id = r.U32();
      p.type = r.U8();
      p.value = r.U64();
      if (p.type != 1 && p.type != 2) return std::nullopt;
      // Type 1 holds a 32-bit value, so set upper bits mark a malformed answer.
      if (p.type == 1 && p.value > 0xFFFFFFFFu) return std::nullopt;
      s.properties.push_back(p);
    }
    for (uint32_t k = 0; k < nc; ++k) {
      ContextValue c;
      c.id = r.U32();
      c.value = r.U32();
      s.contexts.push_back(c);
    }
    if (!r.ok) return std::nullopt;
    a.sessions.push_back(std::move(s));
  }
  // Leftover bytes are refused too; the size must fit the counts exactly.
  if (!r.ok || r.left != 0) return std::nullopt;
  return a;
}

bool Matches(const SessionSummary& session, const std::vector<Property>& search,
             const std::vector<ContextValue>& contexts) {
  // Every context searched for must be present with an equal value; an empty list excludes no
  // session.
  for (const ContextValue& c : contexts) {
    auto it = std::find_if(session.contexts.begin(), session.contexts.end(),
                           [&](const ContextValue& s) { return s.id == c.id; });
    if (it == session.contexts.end() || it->value != c.value) return false;
  }
  if (const Property* v = Find(search, kVersionSearched)) {
    const Property* carried = Find(session.properties, kVersionCarried);
    if (carried == nullptr || carried->value != v->value) return false;
  }
  // Settings come in threes: the id, then its two bounds. For k = 1 the setting is 0x10000007 and
  // its bounds are 0x10000008 and 0x10000009. With either bound absent from the search, the
  // setting is not tested.
  for (uint32_t k = 0; k < 8; ++k) {
    const Property* a = Find(search, kFirstSetting + 3 * k + 1);
    const Property* b = Find(search, kFirstSetting + 3 * k + 2);
    if (a == nullptr || b == nullptr) continue;
    const Property* setting = Find(session.properties, kFirstSetting + 3 * k);
    if (setting == nullptr) return false;
    // The bounds may come in either order and are inclusive: 10 and 5 accept 5 to 10.
    const uint64_t lo = std::min(a->value, b->value), hi = std::max(a->value, b->value);
    if (setting->value < lo || setting->value > hi) return false;
  }
  return true;
}

uint32_t ResultBytes(const std::vector<SessionSummary>& sessions) {
  uint32_t size = kHeaderSize;
  for (const SessionSummary& s : sessions)
    size += kResultRecordSize + kPropertySize * uint32_t(s.properties.size()) + kContextSize * uint32_t(s.contexts.size());
  return size;
}

}  // namespace guest::sessions
