// Bounded string and memory helpers of audio library B: a copy that does not fit is refused with 0
// instead of being cut. The C run time is reached by address.
#include "base_internal.h"
#include "guest/imports.h"
#include "guest/variadic.h"

namespace game::audio_b_base {
namespace {

using namespace internal;

uint32_t Length(PPCContext& ctx, uint8_t* base, uint32_t text) {
  return uint32_t(rex::CallGuest(ctx, base, guest::kStrlen, {text}));
}

// SndBStrCopyN(dst, size, src) -> dst, or 0 when the text and its terminator do not fit. The source is
// measured no further than the size: a text that has no terminator there does not fit either way.
void SndBStrCopyN(PPCContext& ctx, uint8_t* base) {
  const uint32_t dst = W(ctx.r3), size = W(ctx.r4), src = W(ctx.r5);
  if (uint32_t(rex::CallGuest(ctx, base, guest::kStrnlen, {src, size})) >= size) {
    ctx.r3 = 0;
    return;
  }
  rex::CallGuest(ctx, base, guest::kStrcpy, {dst, src});
  ctx.r3 = dst;
}

// SndBStrNCopy(dst, size, src, count) -> dst (count bytes written, zero-padded), or 0 when count > size.
void SndBStrNCopy(PPCContext& ctx, uint8_t* base) {
  const uint32_t dst = W(ctx.r3), size = W(ctx.r4), src = W(ctx.r5), count = W(ctx.r6);
  if (count > size) {
    ctx.r3 = 0;
    return;
  }
  rex::CallGuest(ctx, base, guest::kStrncpy, {dst, src, count});
  ctx.r3 = dst;
}

// SndBStrAppendN(dst, size, src) -> dst, or 0 when the joined text does not fit.
void SndBStrAppendN(PPCContext& ctx, uint8_t* base) {
  const uint32_t dst = W(ctx.r3), size = W(ctx.r4), src = W(ctx.r5);
  const uint64_t joined = uint64_t(Length(ctx, base, dst)) + Length(ctx, base, src);
  if (joined >= size) {
    ctx.r3 = 0;
    return;
  }
  rex::CallGuest(ctx, base, guest::kStrcpy, {dst + Length(ctx, base, dst), src});
  ctx.r3 = dst;
}

// SndBFormatV(buffer, size, format, ...) -> the run time's vsnprintf result.
void SndBFormatV(PPCContext& ctx, uint8_t* base) {
  const uint32_t buffer = W(ctx.r3), size = W(ctx.r4), format = W(ctx.r5);
  const uint32_t list = guest::HomeVariadicArgs(ctx, base, 3);
  rex::CallGuest(ctx, base, guest::kVsnprintf, {buffer, size, format, list});
}

// SndBMemCopyChecked(dst, size, src, count) -> dst, or 0 when count > size.
void SndBMemCopyChecked(PPCContext& ctx, uint8_t* base) {
  const uint32_t dst = W(ctx.r3), size = W(ctx.r4), src = W(ctx.r5), count = W(ctx.r6);
  if (count > size) {
    ctx.r3 = 0;
    return;
  }
  rex::CallGuest(ctx, base, guest::kMemcpy, {dst, src, count});
  ctx.r3 = dst;
}

void SndBMemSet(PPCContext& ctx, uint8_t* base) {
  const uint32_t dst = W(ctx.r3);
  rex::CallGuest(ctx, base, guest::kMemset, {dst, ctx.r4 & 0xFF, W(ctx.r5)});
  ctx.r3 = dst;
}

void SndBMemZero(PPCContext& ctx, uint8_t* base) {
  const uint32_t dst = W(ctx.r3);
  rex::CallGuest(ctx, base, guest::kMemset, {dst, 0, W(ctx.r4)});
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
