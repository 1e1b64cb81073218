// Percent and hexadecimal coding, the base-128 varint writer, and the fixed-capacity character
// arrays (FixedString<N>: at most N-1 bytes of text, zero-filled; FixedChars<N>: up to N bytes).
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "game/core/addresses.h"
#include "game/support/addresses.h"
#include "guest/imports.h"
#include "support_internal.h"
#include "rex/function_table.h"
#include "text_tables_internal.h"

namespace game::core {
namespace {
using namespace internal;

bool HexValid(uint8_t c) { return !(tables::kHexValue[c] & 0x80); }

// Percent-decoding of `len` bytes (byte i from at(i)) into at most `room` bytes; stops at a '%'
// without two valid hex digits and, in the buffer forms, at a 0 byte.
template <typename At>
std::string PercentDecode(At at, uint64_t len, uint64_t room, bool stop_at_zero) {
  std::string out;
  for (uint64_t i = 0; i < len && out.size() < room;) {
    const uint8_t c = at(i);
    if (c == 0 && stop_at_zero) break;
    if (c == '+') {
      out.push_back(' ');
      ++i;
    } else if (c == '%') {
      if (len - i < 3) break;
      const uint8_t hi = at(i + 1), lo = at(i + 2);
      if (!HexValid(hi) || !HexValid(lo)) break;
      out.push_back(char((tables::kHexValue[hi] << 4) | tables::kHexValue[lo]));
      i += 3;
    } else {
      out.push_back(char(c));
      ++i;
    }
  }
  return out;
}

// Percent-encoding: safe bytes are copied, others become "%XY"; the encoding ends before a byte
// whose code does not fit the room left.
template <typename At>
std::string PercentEncode(At at, uint64_t len, uint64_t room, bool stop_at_zero) {
  std::string out;
  for (uint64_t i = 0; i < len && out.size() < room; ++i) {
    const uint8_t c = at(i);
    if (c == 0 && stop_at_zero) break;
    if (tables::kSafe[c]) {
      out.push_back(char(c));
      continue;
    }
    if (room - out.size() < 3) break;
    out.push_back('%');
    out.push_back(tables::kHexDigits[c >> 4]);
    out.push_back(tables::kHexDigits[c & 15]);
  }
  return out;
}

template <typename Coder>
void CodeToBuffer(PPCContext& ctx, uint8_t* base, Coder code) {
  const uint32_t dst = uint32_t(ctx.r3), size = uint32_t(ctx.r4), src = uint32_t(ctx.r5), len = uint32_t(ctx.r6);
  if (dst == 0 || src == 0 || len == 0) {
    ctx.r3 = 0;
    return;
  }
  const std::string out = code([&](uint64_t i) { return Load8(base, src + uint32_t(i)); }, len, size, true);
  rex::CopyToGuest(base, dst, out.data(), out.size());
  ctx.r3 = out.size();
}

// The string forms read the whole source string; a 0 byte in it is an ordinary byte.
template <typename Coder>
void CodeString(PPCContext& ctx, uint8_t* base, Coder code) {
  const uint32_t out = uint32_t(ctx.r3), src = uint32_t(ctx.r4);
  const std::string in = gstr::Bytes(ctx, base, src);
  const std::string result = code(in);
  gstr::InitEmpty(ctx, base, out);
  gstr::Assign(ctx, base, out, result);
  ctx.r3 = out;
}

// r3 = destination, r4 = size, r5 = source, r6 = length -> r3 = bytes written (no terminator).
void UrlDecodeToBuffer(PPCContext& ctx, uint8_t* base) {
  CodeToBuffer(ctx, base, [](auto at, uint64_t len, uint64_t room, bool stop) { return PercentDecode(at, len, room, stop); });
}
void UrlEncodeToBuffer(PPCContext& ctx, uint8_t* base) {
  CodeToBuffer(ctx, base, [](auto at, uint64_t len, uint64_t room, bool stop) { return PercentEncode(at, len, room, stop); });
}

// r3 = output string (constructed here), r4 = source string -> r3 = output.
void UrlDecodeString(PPCContext& ctx, uint8_t* base) {
  CodeString(ctx, base, [](const std::string& in) {
    return PercentDecode([&](uint64_t i) { return uint8_t(in[i]); }, in.size(), ~uint64_t(0), false);
  });
}
void UrlEncodeString(PPCContext& ctx, uint8_t* base) {
  CodeString(ctx, base, [](const std::string& in) {
    return PercentEncode([&](uint64_t i) { return uint8_t(in[i]); }, in.size(), ~uint64_t(0), false);
  });
}

void HexEncodeString(PPCContext& ctx, uint8_t* base) {
  CodeString(ctx, base, [](const std::string& in) {
    std::string out;
    for (const char ch : in) {
      out.push_back(tables::kHexDigits[uint8_t(ch) >> 4]);
      out.push_back(tables::kHexDigits[uint8_t(ch) & 15]);
    }
    return out;
  });
}

void HexDecodeString(PPCContext& ctx, uint8_t* base) {
  CodeString(ctx, base, [](const std::string& in) {
    std::string out;
    size_t i = 0;
    if (in.size() % 2) {
      if (!HexValid(uint8_t(in[0]))) return out;
      out.push_back(char(tables::kHexValue[uint8_t(in[0])]));
      i = 1;
    }
    for (; i + 1 < in.size(); i += 2) {
      const uint8_t hi = uint8_t(in[i]), lo = uint8_t(in[i + 1]);
      if (!HexValid(hi) || !HexValid(lo)) break;
      out.push_back(char((tables::kHexValue[hi] << 4) | tables::kHexValue[lo]));
    }
    return out;
  });
}

// r3 = output stream, r4 = value: base-128 groups, low group first, each put through the stream.
void StreamWriteVarUInt(PPCContext& ctx, uint8_t* base) {
  const uint32_t stream = uint32_t(ctx.r3);
  uint32_t v = uint32_t(ctx.r4);
  while (v >= 128) {
    rex::CallGuest(ctx, base, guest::kOStreamPut, {stream, (v & 0x7F) | 0x80});
    v >>= 7;
  }
  rex::CallGuest(ctx, base, guest::kOStreamPut, {stream, v});
}

// --- Fixed-capacity strings ----------------------------------------------------------------------

uint32_t LengthWithin(const uint8_t* base, uint32_t text, uint32_t max) {
  uint32_t n = 0;
  while (n < max && Load8(base, text + n) != 0) ++n;
  return n;
}

// The bounded copy of n bytes into an array of `size` bytes, then zero fill of the rest.
void AssignBytes(uint8_t* base, uint32_t dst, uint32_t size, uint32_t src, uint32_t n) {
  n = std::min(n, size);
  if (n) std::memmove(rex::HostPtr(base, dst), rex::HostPtr(base, src), n);
  if (size > n) rex::FillGuest(base, dst + n, 0, size - n);
}

// dst (capacity N, keeping at most `keep` bytes) := the text at src, measured within `max`.
void AssignFrom(PPCContext& ctx, uint8_t* base, uint32_t capacity, uint32_t keep, uint32_t max) {
  const uint32_t dst = uint32_t(ctx.r3), src = uint32_t(ctx.r4);
  if (dst == src) return;
  AssignBytes(base, dst, capacity, src, std::min(LengthWithin(base, src, max), keep));
}

// r3 = array, r4 = size, r5 = text, r6 = count: at most size - 1 bytes are kept; size 0 keeps nothing.
void FixedStringAssign(PPCContext& ctx, uint8_t* base) {
  const uint32_t dst = uint32_t(ctx.r3), size = uint32_t(ctx.r4), src = uint32_t(ctx.r5), count = uint32_t(ctx.r6);
  if (size == 0) return;
  AssignBytes(base, dst, size, src, std::min(count, size - 1));
}

// r3 = fixed string, r4 = text, r5 = the most bytes of the text to measure.
void FixedString8AssignText(PPCContext& ctx, uint8_t* base) { AssignFrom(ctx, base, 8, 7, uint32_t(ctx.r5)); }
void FixedString8AssignTextB(PPCContext& ctx, uint8_t* base) { AssignFrom(ctx, base, 8, 7, uint32_t(ctx.r5)); }
void FixedString10AssignText(PPCContext& ctx, uint8_t* base) { AssignFrom(ctx, base, 10, 9, uint32_t(ctx.r5)); }
void FixedChars8Assign(PPCContext& ctx, uint8_t* base) { AssignFrom(ctx, base, 8, 8, uint32_t(ctx.r5)); }
void FixedChars10Assign(PPCContext& ctx, uint8_t* base) { AssignFrom(ctx, base, 10, 10, uint32_t(ctx.r5)); }
// r3 = fixed string, r4 = a FixedString<8>.
void FixedString7AssignFixed8(PPCContext& ctx, uint8_t* base) { AssignFrom(ctx, base, 7, 6, 8); }
void FixedString16AssignFixed8(PPCContext& ctx, uint8_t* base) { AssignFrom(ctx, base, 16, 15, 8); }

// r3 = FixedString<10>, r4 = source FixedString<10>, r5 = position, r6 = count.
void FixedString10AssignSub(PPCContext& ctx, uint8_t* base) {
  const uint32_t dst = uint32_t(ctx.r3), src = uint32_t(ctx.r4), position = uint32_t(ctx.r5), count = uint32_t(ctx.r6);
  const uint32_t length = LengthWithin(base, src, 10);
  if (position > length) {
    rex::CallGuest(ctx, base, support::addr::kThrowOutOfRangeText, {addr::kTextFixedStringPosition});
    return;
  }
  AssignBytes(base, dst, 10, src + position, std::min({length - position, count, 9u}));
}

void Equals(PPCContext& ctx, uint8_t* base, uint32_t capacity) {
  const uint32_t fs = uint32_t(ctx.r3), text = uint32_t(ctx.r4);
  const uint32_t a = LengthWithin(base, fs, capacity);
  uint32_t b = 0;
  while (Load8(base, text + b) != 0) ++b;
  ctx.r3 = a == b && std::memcmp(rex::HostPtr(base, fs), rex::HostPtr(base, text), a) == 0;
}

// r3 = fixed string, r4 = 0-terminated text -> r3 = 1 when equal.
void FixedString8Equals(PPCContext& ctx, uint8_t* base) { Equals(ctx, base, 8); }
void FixedString10Equals(PPCContext& ctx, uint8_t* base) { Equals(ctx, base, 10); }

// r3 = output stream, r4 = FixedString<10> -> r3 = stream.
void FixedString10Write(PPCContext& ctx, uint8_t* base) {
  const uint32_t stream = uint32_t(ctx.r3), fs = uint32_t(ctx.r4);
  rex::GuestStackFrame frame(ctx, base, 24);
  const uint32_t text = frame.Local();
  gstr::InitEmpty(ctx, base, text);
  std::string bytes(LengthWithin(base, fs, 10), '\0');
  rex::CopyFromGuest(base, fs, bytes.data(), bytes.size());
  gstr::Assign(ctx, base, text, bytes);
  rex::CallGuest(ctx, base, support::addr::kOStreamWriteString, {stream, text});
  gstr::Release(ctx, base, text);
  ctx.r3 = stream;
}

}  // namespace

REX_GUEST_FUNCTION(addr::kUrlDecodeToBuffer, UrlDecodeToBuffer)
REX_GUEST_FUNCTION(addr::kUrlEncodeToBuffer, UrlEncodeToBuffer)
REX_GUEST_FUNCTION(addr::kUrlDecodeString, UrlDecodeString)
REX_GUEST_FUNCTION(addr::kUrlEncodeString, UrlEncodeString)
REX_GUEST_FUNCTION(addr::kHexEncodeString, HexEncodeString)
REX_GUEST_FUNCTION(addr::kHexDecodeString, HexDecodeString)
REX_GUEST_FUNCTION(addr::kStreamWriteVarUInt, StreamWriteVarUInt)
REX_GUEST_FUNCTION(addr::kFixedStringAssign, FixedStringAssign)
REX_GUEST_FUNCTION(addr::kFixedString8AssignText, FixedString8AssignText)
REX_GUEST_FUNCTION(addr::kFixedString8AssignTextB, FixedString8AssignTextB)
REX_GUEST_FUNCTION(addr::kFixedString10AssignText, FixedString10AssignText)
REX_GUEST_FUNCTION(addr::kFixedString7AssignFixed8, FixedString7AssignFixed8)
REX_GUEST_FUNCTION(addr::kFixedString16AssignFixed8, FixedString16AssignFixed8)
REX_GUEST_FUNCTION(addr::kFixedChars8Assign, FixedChars8Assign)
REX_GUEST_FUNCTION(addr::kFixedChars10Assign, FixedChars10Assign)
REX_GUEST_FUNCTION(addr::kFixedString10AssignSub, FixedString10AssignSub)
REX_GUEST_FUNCTION(addr::kFixedString8Equals, FixedString8Equals)
REX_GUEST_FUNCTION(addr::kFixedString10Equals, FixedString10Equals)
REX_GUEST_FUNCTION(addr::kFixedString10Write, FixedString10Write)

}  // namespace game::core
