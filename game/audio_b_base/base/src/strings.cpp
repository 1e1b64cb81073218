// Bounded string and memory helpers of audio library B: a copy that does not fit is refused with 0
// instead of being cut. The C run time is reached by address.
#include <algorithm>

#include "base_internal.h"
#include "guest/imports.h"
#include "guest/variadic.h"
#include "rex/guest_range.h"

namespace game::audio_b_base {
namespace {

using namespace internal;

// The length of the text at `text`, measured no further than `limit` bytes and no further than
// readable memory reaches: `limit` when no terminator lies in those bytes. Texts come from callers
// and bank files, so neither a missing terminator nor a lying size may carry the read off a page.
uint32_t LengthWithin(PPCContext& ctx, uint8_t* base, uint32_t text, uint32_t limit) {
  constexpr uint32_t kPage = 0x1000;
  uint32_t n = 0;
  while (n < limit) {
    const uint32_t at = text + n;
    const uint32_t chunk = std::min(limit - n, kPage - (at & (kPage - 1)));
    if (!rex::GuestRangeAccessible(at, chunk)) return limit;
    const uint32_t k = uint32_t(rex::CallGuest(ctx, base, guest::kStrnlen, {at, chunk}));
    n += k;
    if (k < chunk) return n;
  }
  return limit;
}

// SndBStrCopyN(dst, size, src) -> dst, or 0 when the text and its terminator do not fit. The source is
// measured no further than the size: a text that has no terminator there (or before readable memory
// ends) does not fit either way.
void SndBStrCopyN(PPCContext& ctx, uint8_t* base) {
  const uint32_t dst = rex::Low32(ctx.r3), size = rex::Low32(ctx.r4), src = rex::Low32(ctx.r5);
  if (LengthWithin(ctx, base, src, size) >= size) {
    ctx.r3 = 0;
    return;
  }
  rex::CallGuest(ctx, base, guest::kStrcpy, {dst, src});
  ctx.r3 = dst;
}

// SndBStrNCopy(dst, size, src, count) -> dst (count bytes written, zero-padded), or 0 when count > size.
void SndBStrNCopy(PPCContext& ctx, uint8_t* base) {
  const uint32_t dst = rex::Low32(ctx.r3), size = rex::Low32(ctx.r4), src = rex::Low32(ctx.r5), count = rex::Low32(ctx.r6);
  if (count > size) {
    ctx.r3 = 0;
    return;
  }
  rex::CallGuest(ctx, base, guest::kStrncpy, {dst, src, count});
  ctx.r3 = dst;
}

// SndBStrAppendN(dst, size, src) -> dst, or 0 when the joined text does not fit. Each text is measured
// no further than the room the destination leaves it: one that has no terminator there (or before
// readable memory ends) does not fit.
void SndBStrAppendN(PPCContext& ctx, uint8_t* base) {
  const uint32_t dst = rex::Low32(ctx.r3), size = rex::Low32(ctx.r4), src = rex::Low32(ctx.r5);
  const uint32_t have = LengthWithin(ctx, base, dst, size);
  if (have >= size || LengthWithin(ctx, base, src, size - have) >= size - have) {
    ctx.r3 = 0;
    return;
  }
  rex::CallGuest(ctx, base, guest::kStrcpy, {dst + have, src});
  ctx.r3 = dst;
}

// SndBFormatV(buffer, size, format, ...) -> the run time's vsnprintf result.
void SndBFormatV(PPCContext& ctx, uint8_t* base) {
  const uint32_t buffer = rex::Low32(ctx.r3), size = rex::Low32(ctx.r4), format = rex::Low32(ctx.r5);
  const uint32_t list = guest::HomeVariadicArgs(ctx, base, 3);
  rex::CallGuest(ctx, base, guest::kVsnprintf, {buffer, size, format, list});
}

// SndBMemCopyChecked(dst, size, src, count) -> dst, or 0 when count > size.
void SndBMemCopyChecked(PPCContext& ctx, uint8_t* base) {
  const uint32_t dst = rex::Low32(ctx.r3), size = rex::Low32(ctx.r4), src = rex::Low32(ctx.r5), count = rex::Low32(ctx.r6);
  if (count > size) {
    ctx.r3 = 0;
    return;
  }
  rex::CallGuest(ctx, base, guest::kMemcpy, {dst, src, count});
  ctx.r3 = dst;
}

void SndBMemSet(PPCContext& ctx, uint8_t* base) {
  const uint32_t dst = rex::Low32(ctx.r3);
  rex::CallGuest(ctx, base, guest::kMemset, {dst, ctx.r4 & 0xFF, rex::Low32(ctx.r5)});
  ctx.r3 = dst;
}

void SndBMemZero(PPCContext& ctx, uint8_t* base) {
  const uint32_t dst = rex::Low32(ctx.r3);
  rex::CallGuest(ctx, base, guest::kMemset, {dst, 0, rex::Low32(ctx.r4)});
  ctx.r3 = dst;
}

}  // namespace

REX_GUEST_FUNCTION(addr::kSndBStrCopyN, SndBStrCopyN)
REX_GUEST_FUNCTION(addr::kSndBStrNCopy, SndBStrNCopy)
REX_GUEST_FUNCTION(addr::kSndBStrAppendN, SndBStrAppendN)
REX_GUEST_FUNCTION(addr::kSndBFormatV, SndBFormatV)
REX_GUEST_FUNCTION(addr::kSndBMemCopyChecked, SndBMemCopyChecked)
REX_GUEST_FUNCTION(addr::kSndBMemSet, SndBMemSet)
REX_GUEST_FUNCTION(addr::kSndBMemZero, SndBMemZero)

}  // namespace game::audio_b_base
