// UTF-8 and UTF-16 conversion. The 16-bit side holds one unit per character: characters above
// U+FFFF keep their low 16 bits and surrogate units are encoded one by one. Decoding accepts the
// well-formed UTF-8 sequences and, for lead bytes 0x81-0x9F, two-byte Shift-JIS characters.
#include <cstdint>
#include <string>

#include "game/core/addresses.h"
#include "game/text_draw/addresses.h"
#include "support_internal.h"
#include "rex/function_table.h"

namespace game::core {
namespace {
using namespace internal;

constexpr int kInvalid = -1;
constexpr int kIncomplete = -2;

uint32_t EncodedLength(uint16_t u) { return u < 0x80 ? 1 : u < 0x800 ? 2 : 3; }

uint32_t Encode(uint16_t u, uint8_t* out) {
  if (u < 0x80) {
    out[0] = uint8_t(u);
    return 1;
  }
  if (u < 0x800) {
    out[0] = uint8_t(0xC0 | (u >> 6));
    out[1] = uint8_t(0x80 | (u & 0x3F));
    return 2;
  }
  out[0] = uint8_t(0xE0 | (u >> 12));
  out[1] = uint8_t(0x80 | ((u >> 6) & 0x3F));
  out[2] = uint8_t(0x80 | (u & 0x3F));
  return 3;
}

// Decodes the character at src with n readable bytes: 1-4 bytes used, 0 at the terminator, -1
// invalid, -2 incomplete. `read` fetches byte i of the sequence (only bytes that the rules need).
template <typename Read>
int DecodeUtf8(Read read, uint32_t n, uint16_t* unit) {
  if (n == 0) return kInvalid;
  const uint8_t lead = read(0);
  uint32_t length;
  if (lead < 0x80) {
    length = 1;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
  } else {
    return kInvalid;
  }
  if (n < length) return kIncomplete;
  if (length == 1) {
    *unit = lead;
    return lead == 0 ? 0 : 1;
  }
  // The well-formed ranges of the second byte by lead; the further bytes are 0x80-0xBF.
  uint8_t lo = 0x80, hi = 0xBF;
  if (lead < 0xC2 || lead > 0xF4) return kInvalid;
  if (lead == 0xE0) lo = 0xA0;
  if (lead == 0xED) hi = 0x9F;
  if (lead == 0xF0) lo = 0x90;
  if (lead == 0xF4) hi = 0x8F;
  uint8_t b[4] = {lead, 0, 0, 0};
  for (uint32_t i = 1; i < length; ++i) {
    b[i] = read(i);
    const uint8_t min = i == 1 ? lo : 0x80, max = i == 1 ? hi : 0xBF;
    if (b[i] < min || b[i] > max) return kInvalid;
  }
  if (length == 2) *unit = uint16_t(((lead & 0x1F) << 6) | (b[1] & 0x3F));
  if (length == 3) *unit = uint16_t(((lead & 0x0F) << 12) | ((b[1] & 0x3F) << 6) | (b[2] & 0x3F));
  if (length == 4) *unit = uint16_t(((b[1] & 0x0F) << 12) | ((b[2] & 0x3F) << 6) | (b[3] & 0x3F));
  return int(length);
}

// One character of guest text, with the Shift-JIS fallback for leads 0x81-0x9F.
int DecodeChar(PPCContext& ctx, uint8_t* base, uint32_t src, uint32_t n, uint16_t* unit) {
  if (n != 0) {
    const uint8_t lead = Load8(base, src);
    if (lead >= 0x81 && lead <= 0x9F) {
      if (n < 2) return kIncomplete;
      rex::GuestStackFrame frame(ctx, base, 8);
      const uint32_t scratch = frame.Local();
      Store64(base, scratch, 0);
      const uint32_t written =
          uint32_t(rex::CallGuest(ctx, base, text_draw::addr::kConvertShiftJisText, {scratch, src}));
      if (written == 0 || written > 4) return kInvalid;
      uint8_t bytes[4];
      rex::CopyFromGuest(base, scratch, bytes, 4);
      uint16_t converted = 0;
      const int r = DecodeUtf8([&](uint32_t i) { return bytes[i]; }, 4, &converted);
      if (r <= 0) return kInvalid;
      *unit = converted;
      return 2;
    }
  }
  return DecodeUtf8([&](uint32_t i) { return Load8(base, src + i); }, n, unit);
}

// Bytes that remain from src up to end, where end may lie anywhere (an "unlimited" length).
uint32_t Remaining(uint32_t src, uint32_t end) { return end - src; }

// r3 = destination, r4 = unit -> r3 = bytes written (0 for a null destination).
void Utf8EncodeUnit(PPCContext& ctx, uint8_t* base) {
  const uint32_t dst = uint32_t(ctx.r3);
  if (dst == 0) {
    ctx.r3 = 0;
    return;
  }
  uint8_t bytes[3];
  const uint32_t n = Encode(uint16_t(ctx.r4), bytes);
  rex::CopyToGuest(base, dst, bytes, n);
  ctx.r3 = n;
}

// r3 = 16-bit text, r4 = byte limit (unsigned) -> r3 = UTF-8 bytes of the longest fitting prefix.
void Utf8LengthWithin(PPCContext& ctx, uint8_t* base) {
  const uint32_t src = uint32_t(ctx.r3);
  const uint32_t limit = uint32_t(ctx.r4);
  uint64_t sum = 0;
  for (uint32_t p = src; limit != 0; p += 2) {
    const uint16_t u = Load16(base, p);
    if (u == 0 || sum + EncodedLength(u) > limit) break;
    sum += EncodedLength(u);
  }
  ctx.r3 = uint32_t(sum);
}

// r3 = destination (or 0), r4 = reference to the source position, r5 = capacity in bytes, which
// includes the terminator. The text is cut at the last whole character that fits before the
// terminator, and the destination is always terminated when the capacity is not 0. Returns the
// bytes of text written (or counted, for a null destination); the source reference is left on the
// first unit not converted, or 0 when the whole text was converted.
void WideToUtf8Cursor(PPCContext& ctx, uint8_t* base) {
  const uint32_t dst = uint32_t(ctx.r3);
  const uint32_t ref = uint32_t(ctx.r4);
  const uint32_t capacity = uint32_t(ctx.r5);
  uint32_t src = Load32(base, ref);
  if (dst == 0) {
    uint32_t count = 0;
    for (uint16_t u; (u = Load16(base, src)) != 0; src += 2) count += EncodedLength(u);
    Store32(base, ref, 0);
    ctx.r3 = count;
    return;
  }
  if (capacity == 0) {
    Store32(base, ref, src);
    ctx.r3 = 0;
    return;
  }
  const uint32_t room = capacity - 1;  // the terminator's byte is kept free
  uint32_t written = 0;
  for (;; src += 2) {
    const uint16_t u = Load16(base, src);
    if (u == 0) {
      Store32(base, ref, 0);
      break;
    }
    uint8_t bytes[3];
    const uint32_t n = Encode(u, bytes);
    if (room - written < n) {
      Store32(base, ref, src);
      break;
    }
    rex::CopyToGuest(base, dst + written, bytes, n);
    written += n;
  }
  Store8(base, dst + written, 0);
  ctx.r3 = written;
}

// r3 = destination (or 0), r4 = 16-bit text, r5 = capacity -> r3 as WideToUtf8Cursor.
void WideToUtf8(PPCContext& ctx, uint8_t* base) {
  const uint64_t dst = ctx.r3, src = ctx.r4, capacity = ctx.r5;
  rex::GuestStackFrame frame(ctx, base, 4);
  const uint32_t ref = frame.Local();
  Store32(base, ref, uint32_t(src));
  rex::CallGuest(ctx, base, addr::kWideToUtf8Cursor, {dst, ref, capacity});
}

// r3 = destination unit (or 0), r4 = bytes, r5 = bytes available -> r3 = signed result.
void Utf8DecodeChar(PPCContext& ctx, uint8_t* base) {
  const uint32_t dst = uint32_t(ctx.r3);
  const uint32_t src = uint32_t(ctx.r4);
  const uint32_t n = uint32_t(ctx.r5);
  if (src == 0) {
    ctx.r3 = 0;
    return;
  }
  uint16_t unit = 0;
  const int r = DecodeChar(ctx, base, src, n, &unit);
  if (r >= 0 && dst != 0) Store16(base, dst, unit);
  ctx.r3 = uint64_t(int64_t(r));
}

// r3 = destination, r4 = 0-terminated UTF-8, r5 = capacity in units -> r3 = units stored or -1.
// A full destination is not terminated; the result then equals the capacity.
void Utf8ToWide(PPCContext& ctx, uint8_t* base) {
  const uint32_t dst = uint32_t(ctx.r3);
  uint32_t src = uint32_t(ctx.r4);
  const uint32_t count = uint32_t(ctx.r5);
  if (count == 0 || src == 0) {
    ctx.r3 = 0;
    return;
  }
  for (uint32_t stored = 0;; ++stored) {
    if (stored == count) {
      ctx.r3 = count;
      return;
    }
    uint16_t unit = 0;
    const int r = DecodeChar(ctx, base, src, 0xFFFFFFFFu, &unit);
    if (r < 0) {
      ctx.r3 = uint64_t(int64_t(kInvalid));
      return;
    }
    Store16(base, dst + 2 * stored, unit);
    if (r == 0) {
      ctx.r3 = stored;
      return;
    }
    src += uint32_t(r);
  }
}

// r3 = destination, r4 = bytes, r5 = capacity in units, r6 = source length -> r3 = units or -1.
void Utf8ToWideN(PPCContext& ctx, uint8_t* base) {
  const uint32_t dst = uint32_t(ctx.r3);
  uint32_t src = uint32_t(ctx.r4);
  const uint32_t count = uint32_t(ctx.r5);
  const uint32_t end = src + uint32_t(ctx.r6);
  for (uint32_t stored = 0;; ++stored) {
    if (stored == count) {
      ctx.r3 = count;
      return;
    }
    uint16_t unit = 0;
    const int r = src == end ? 0 : DecodeChar(ctx, base, src, Remaining(src, end), &unit);
    if (r == kInvalid) {
      ctx.r3 = uint64_t(int64_t(kInvalid));
      return;
    }
    if (r <= 0) {  // end of the source, a 0 byte, or a sequence cut off by the end
      Store16(base, dst + 2 * stored, 0);
      ctx.r3 = stored;
      return;
    }
    Store16(base, dst + 2 * stored, unit);
    src += uint32_t(r);
  }
}

// r3 = bytes, r4 = length -> r3 = bytes of whole valid characters, or -1.
void Utf8WholeCharPrefix(PPCContext& ctx, uint8_t* base) {
  const uint32_t start = uint32_t(ctx.r3);
  const uint32_t end = start + uint32_t(ctx.r4);
  uint32_t src = start;
  while (src != end) {
    uint16_t unit;
    const int r = DecodeChar(ctx, base, src, Remaining(src, end), &unit);
    if (r == kInvalid) {
      ctx.r3 = uint64_t(int64_t(kInvalid));
      return;
    }
    if (r <= 0) break;
    src += uint32_t(r);
  }
  ctx.r3 = src - start;
}

// r3 = output wide string (constructed here), r4 = bytes, r5 = length -> r3 = output.
void Utf8ToWideString(PPCContext& ctx, uint8_t* base) {
  const uint32_t out = uint32_t(ctx.r3);
  uint32_t src = uint32_t(ctx.r4);
  const uint32_t end = src + uint32_t(ctx.r5);
  std::u16string units;
  bool valid = true;
  while (src != end) {
    uint16_t unit;
    const int r = DecodeChar(ctx, base, src, Remaining(src, end), &unit);
    if (r == kInvalid) {
      valid = false;
      break;
    }
    if (r <= 0) break;
    units.push_back(unit);
    src += uint32_t(r);
  }
  gstr::InitEmptyWide(ctx, base, out);
  if (valid) gstr::AssignWide(ctx, base, out, units);
  ctx.r3 = out;
}

}  // namespace

REX_GUEST_FUNCTION(addr::kUtf8EncodeUnit, Utf8EncodeUnit)
REX_GUEST_FUNCTION(addr::kUtf8LengthWithin, Utf8LengthWithin)
REX_GUEST_FUNCTION(addr::kWideToUtf8Cursor, WideToUtf8Cursor)
REX_GUEST_FUNCTION(addr::kWideToUtf8, WideToUtf8)
REX_GUEST_FUNCTION(addr::kUtf8DecodeChar, Utf8DecodeChar)
REX_GUEST_FUNCTION(addr::kUtf8ToWide, Utf8ToWide)
REX_GUEST_FUNCTION(addr::kUtf8ToWideN, Utf8ToWideN)
REX_GUEST_FUNCTION(addr::kUtf8WholeCharPrefix, Utf8WholeCharPrefix)
REX_GUEST_FUNCTION(addr::kUtf8ToWideString, Utf8ToWideString)

}  // namespace game::core
