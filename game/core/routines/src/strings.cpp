// Byte-text routines: bounded copy and append, formatting into guest strings, character
// replacement, case-folded range comparisons and the integer front ends.
#include <algorithm>
#include <cstring>
#include <cstdint>
#include <string>

#include "game/core/addresses.h"
#include "guest/imports.h"
#include "guest/variadic.h"
#include "rex/function_table.h"
#include "support_internal.h"
#include "text_tables_internal.h"

namespace game::core {
namespace {
using namespace internal;

uint32_t CopyBounded(uint8_t* base, uint32_t dst, uint32_t src, uint32_t size) {
  uint32_t i = 0;
  if (size != 0) {
    for (; i + 1 < size; ++i) {
      const uint8_t c = Load8(base, src + i);
      Store8(base, dst + i, c);
      if (c == 0) return i;
    }
    Store8(base, dst + size - 1, 0);
  }
  while (Load8(base, src + i) != 0) ++i;
  return i;
}

// r3 = destination, r4 = source, r5 = destination size -> r3 = length of the source.
void StrCopyBounded(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = CopyBounded(base, uint32_t(ctx.r3), uint32_t(ctx.r4), uint32_t(ctx.r5));
}

// r3 = destination holding text, r4 = source, r5 = size -> r3 = length it tried to create.
void StrAppendBounded(PPCContext& ctx, uint8_t* base) {
  const uint32_t dst = uint32_t(ctx.r3), src = uint32_t(ctx.r4), size = uint32_t(ctx.r5);
  const uint32_t hit = uint32_t(rex::CallGuest(ctx, base, guest::kMemchr, {dst, 0, size}));
  if (!hit) {
    ctx.r3 = size + uint32_t(rex::CallGuest(ctx, base, guest::kStrlen, {src}));
    return;
  }
  const uint32_t n = hit - dst;
  ctx.r3 = n + uint32_t(rex::CallGuest(ctx, base, addr::kStrCopyBounded, {dst + n, src, size - n}));
}

// r3 = output string (constructed here), r4 = format, r5 = argument list -> r3 = output.
void StringFormatV(PPCContext& ctx, uint8_t* base) {
  const uint32_t out = uint32_t(ctx.r3);
  const uint64_t format = ctx.r4, args = ctx.r5;
  rex::GuestStackFrame frame(ctx, base, 256 + 24);
  const uint32_t buf = frame.Local();
  const uint32_t temp = buf + 256;
  const int32_t n = int32_t(rex::CallGuest(ctx, base, addr::kFormatStringV, {buf, 256, format, args}));
  gstr::InitEmpty(ctx, base, out);
  if (n >= 0 && n <= 255) {
    std::string text(size_t(n), '\0');
    rex::CopyFromGuest(base, buf, text.data(), text.size());
    gstr::Assign(ctx, base, out, text);
  } else if (n >= 256) {
    // Formatted again straight into a string of the exact size. The guest string is sized first, so
    // a length no guest allocation can hold ends in the guest's allocation failure, and no host
    // buffer of that length is ever made.
    gstr::InitEmpty(ctx, base, temp);
    gstr::GuestString(ctx, base, temp).Reserve(uint32_t(n) + 1);
    const int32_t again = int32_t(
        rex::CallGuest(ctx, base, addr::kFormatStringV, {gstr::Data(ctx, base, temp), uint32_t(n) + 1, format, args}));
    if (again == n) {
      Store32(base, temp + gstr::kSize, uint32_t(n));
      Store8(base, gstr::Data(ctx, base, temp) + uint32_t(n), 0);
      gstr::Move(ctx, base, out, temp);
    }
    gstr::Release(ctx, base, temp);
  }
  ctx.r3 = out;
}

// r3 = output string, r4 = format, further arguments -> r3 = output.
void StringFormat(PPCContext& ctx, uint8_t* base) {
  const uint32_t args = guest::HomeVariadicArgs(ctx, base, 2);
  rex::CallGuest(ctx, base, addr::kStringFormatV, {ctx.r3, ctx.r4, args});
}

// r3 = output string (constructed here), r4 = source string, r5 = from, r6 = to -> r3 = output.
void StringReplaceChar(PPCContext& ctx, uint8_t* base) {
  const uint32_t out = uint32_t(ctx.r3), src = uint32_t(ctx.r4);
  const char from = char(ctx.r5), to = char(ctx.r6);
  std::string text = gstr::Bytes(ctx, base, src);
  std::replace(text.begin(), text.end(), from, to);
  gstr::InitEmpty(ctx, base, out);
  gstr::Assign(ctx, base, out, text);
  ctx.r3 = out;
}

template <uint32_t kUnit>
void CompareMapped(PPCContext& ctx, uint8_t* base) {
  const uint32_t a = uint32_t(ctx.r3), len_a = uint32_t(ctx.r4);
  const uint32_t b = uint32_t(ctx.r5), len_b = uint32_t(ctx.r6);
  const uint32_t n = std::min(len_a, len_b);
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t ca = kUnit == 1 ? Load8(base, a + i) : Load16(base, a + 2 * i);
    const uint32_t cb = kUnit == 1 ? Load8(base, b + i) : Load16(base, b + 2 * i);
    const int32_t x = tables::kFold[ca & 0xFF], y = tables::kFold[cb & 0xFF];
    if (x != y) {
      ctx.r3 = uint64_t(int64_t(x - y));
      return;
    }
  }
  ctx.r3 = uint64_t(int64_t(len_a < len_b ? -1 : len_a > len_b ? 1 : 0));
}

// r3 = a, r4 = length of a, r5 = b, r6 = length of b -> r3 = signed order.
void StringCompareRangesMapped(PPCContext& ctx, uint8_t* base) { CompareMapped<1>(ctx, base); }
void WideCompareRangesMapped(PPCContext& ctx, uint8_t* base) { CompareMapped<2>(ctx, base); }

// r3 = 0-terminated text, r4 = base -> r3 = unsigned 32-bit value.
void CStrToUInt32(PPCContext& ctx, uint8_t* base) {
  const uint32_t text = uint32_t(ctx.r3);
  const uint64_t radix = ctx.r4;
  uint32_t end = text;
  while (Load8(base, end) != 0) ++end;
  rex::GuestStackFrame frame(ctx, base, 4);
  const uint32_t end_ref = frame.Local();
  Store32(base, end_ref, end);
  rex::CallGuest(ctx, base, addr::kStrToUInt32, {text, end_ref, radix});
}

// r3 = guest string, r4 = base -> r3 = signed 32-bit value.
void StringToInt32(PPCContext& ctx, uint8_t* base) {
  const uint32_t s = uint32_t(ctx.r3);
  const uint64_t radix = ctx.r4;
  const uint32_t data = gstr::Data(ctx, base, s);
  rex::GuestStackFrame frame(ctx, base, 4);
  const uint32_t end_ref = frame.Local();
  Store32(base, end_ref, data + gstr::Size(ctx, base, s));
  rex::CallGuest(ctx, base, addr::kStrToInt32, {data, end_ref, radix});
}

}  // namespace

REX_GUEST_FUNCTION(addr::kStrCopyBounded, StrCopyBounded)
REX_GUEST_FUNCTION(addr::kStrAppendBounded, StrAppendBounded)
REX_GUEST_FUNCTION(addr::kStringFormatV, StringFormatV)
REX_GUEST_FUNCTION(addr::kStringFormat, StringFormat)
REX_GUEST_FUNCTION(addr::kStringReplaceChar, StringReplaceChar)
REX_GUEST_FUNCTION(addr::kStringCompareRangesMapped, StringCompareRangesMapped)
REX_GUEST_FUNCTION(addr::kWideCompareRangesMapped, WideCompareRangesMapped)
REX_GUEST_FUNCTION(addr::kCStrToUInt32, CStrToUInt32)
REX_GUEST_FUNCTION(addr::kStringToInt32, StringToInt32)

}  // namespace game::core
