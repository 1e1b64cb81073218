// Library B's counted lists (newest first) and the two block kernels: silencing a block and adding
// one channel into another.
#include <bit>
#include <cstring>

#include "common.h"
#include "rex/guest_simd.h"
#include "rex/kernel_clones.h"

namespace game::audio_b_modules::output {
namespace {

// SndBListCreate (r3 allocator) -> r3 a zero-filled 12-byte record, or 0 after a report.
void SndBListCreate(PPCContext& ctx, uint8_t* base) {
  const uint32_t list =
      rex::CallGuestU32(ctx, base, ba::kSndBNewMode1, {12, uint32_t(ctx.r3), addr::kSndBListCreateTag, 4});
  if (list == 0) {
    rex::CallGuest(ctx, base, ba::kSndBReportCode, {0, addr::kMsgListCreateNoMemory, kNoMemory});
    ctx.r3 = 0;
    return;
  }
  for (uint32_t w = 0; w < 12; w += 4) rex::Store32(base, list + w, 0);
  ctx.r3 = list;
}

// SndBListInsertAfter (r3 position, r4 node): links the node in on the newer side of `position`.
// Callers pass the newest node, whose newer-side word is 0.
void SndBListInsertAfter(PPCContext& ctx, uint8_t* base) {
  const uint32_t position = uint32_t(ctx.r3), n = uint32_t(ctx.r4);
  if (rex::Load32(base, n + sound_b_processing::list::kNodePrevious) != 0 || rex::Load32(base, n + sound_b_processing::list::kNodeNext) != 0) {
    rex::CallGuest(ctx, base, ba::kSndBNotify0, {0, addr::kMsgListAppendNodeLinked});
  }
  rex::Store32(base, n + sound_b_processing::list::kNodeNext, position);
  rex::Store32(base, n + sound_b_processing::list::kNodePrevious, rex::Load32(base, position + sound_b_processing::list::kNodePrevious));
  rex::Store32(base, position + sound_b_processing::list::kNodePrevious, n);
}

// SndBListAppend (r3 list, r4 node): the node becomes the newest; walks from the head visit it first.
void SndBListAppend(PPCContext& ctx, uint8_t* base) {
  const uint32_t list = uint32_t(ctx.r3), n = uint32_t(ctx.r4);
  if (const uint32_t newest = rex::Load32(base, list + sound_b_processing::list::kFirst); newest != 0) {
    rex::CallGuest(ctx, base, addr::kSndBListInsertAfter, {newest, n});
  } else {
    if (rex::Load32(base, list + sound_b_processing::list::kLast) != 0) rex::CallGuest(ctx, base, ba::kSndBNotify0, {0, addr::kMsgListAppendLastSet});
    rex::Store32(base, list + sound_b_processing::list::kLast, n);
  }
  rex::Store32(base, list + sound_b_processing::list::kFirst, n);
  rex::Store32(base, list + sound_b_processing::list::kCount, rex::Load32(base, list + sound_b_processing::list::kCount) + 1);
}

// Whether `n` is on the list: a walk from the head bounded by the count.
bool OnList(const uint8_t* base, uint32_t list, uint32_t n) {
  uint32_t steps = rex::Load32(base, list + sound_b_processing::list::kCount);
  for (uint32_t e = rex::Load32(base, list + sound_b_processing::list::kFirst); e != 0 && steps != 0; e = rex::Load32(base, e + sound_b_processing::list::kNodeNext), --steps) {
    if (e == n) return true;
  }
  return false;
}

// SndBListRemove (r3 list, r4 node). A node that is not on the list is refused with a notice: taking
// it out would join another list's neighbours and lower this list's count.
void SndBListRemove(PPCContext& ctx, uint8_t* base) {
  const uint32_t list = uint32_t(ctx.r3), n = uint32_t(ctx.r4);
  if (n == 0) {
    rex::CallGuest(ctx, base, ba::kSndBNotify0, {0, addr::kMsgListRemoveNull});
    return;
  }
  if (!OnList(base, list, n)) {
    rex::CallGuest(ctx, base, ba::kSndBNotify0, {0, addr::kMsgListRemoveForeign});
    return;
  }
  const uint32_t previous = rex::Load32(base, n + sound_b_processing::list::kNodePrevious), next = rex::Load32(base, n + sound_b_processing::list::kNodeNext);
  if (rex::Load32(base, list + sound_b_processing::list::kFirst) == n) rex::Store32(base, list + sound_b_processing::list::kFirst, next);
  if (rex::Load32(base, list + sound_b_processing::list::kLast) == n) rex::Store32(base, list + sound_b_processing::list::kLast, previous);
  if (previous != 0) rex::Store32(base, previous + sound_b_processing::list::kNodeNext, next);
  if (next != 0) rex::Store32(base, next + sound_b_processing::list::kNodePrevious, previous);
  rex::Store32(base, n + sound_b_processing::list::kNodePrevious, 0);
  rex::Store32(base, n + sound_b_processing::list::kNodeNext, 0);
  rex::Store32(base, list + sound_b_processing::list::kCount, rex::Load32(base, list + sound_b_processing::list::kCount) - 1);
}

// SndBUpdateAll (r3 result word): every manager's update, newest first, all on the one word.
void SndBUpdateAll(PPCContext& ctx, uint8_t* base) {
  const uint32_t result = uint32_t(ctx.r3);
  rex::Store32(base, result, 0);
  for (uint32_t link = rex::Load32(base, addr::kSndBUpdateList + sound_b_processing::list::kFirst); link != 0;) {
    rex::CallGuest(ctx, base, addr::kSndBManagerUpdate, {link - addr::kManagerUpdateLink, result});
    link = rex::Load32(base, link + sound_b_processing::list::kNodeNext);
  }
}
void SndBUpdateAll2(PPCContext& ctx, uint8_t* base) { rex::CallGuest(ctx, base, addr::kSndBUpdateAll); }

// SndBField8 (SndBThirdWord): (r3 record) -> r3 the word at +8.
void SndBField8(PPCContext& ctx, uint8_t* base) { ctx.r3 = rex::Load32(base, uint32_t(ctx.r3) + 8); }

// SndBBlockKernel12 (SndBMixBlockSilence): (r3 block): every channel below the capacity and 16 to the clear frame and
// zeros, inactive; the channels-in-use count stays.
void SndBBlockKernel12(PPCContext& ctx, uint8_t* base) {
  const uint32_t block = uint32_t(ctx.r3);
  const uint32_t capacity = rex::Load32(base, block + sound_b_processing::channel_set::kBufferCount);
  const uint32_t frames = rex::Load32(base, block + sound_b_processing::channel_set::kSampleCount);
  const uint32_t clear = rex::Load32(base, addr::kBlockClearFirst);
  for (uint32_t c = 0; c < capacity && c < sound_b_processing::channel_set::kMaxBuffers; ++c) {
    const uint32_t ch = rex::Load32(base, block + 4 * c);
    if (frames != 0) {
      rex::Store32(base, ch, clear);
      FillZero(base, ch + 4, frames - 1);
    }
    rex::Store8(base, block + sound_b_processing::channel_set::kPresence + c, 0);
  }
}

// Big-endian floats added four lanes at a time (the tail one by one); built for AVX2 hosts too.
using Bytes16 = uint8_t __attribute__((vector_size(16)));
using Floats4 = float __attribute__((vector_size(16)));
[[gnu::always_inline]] inline Bytes16 SwapLanes(Bytes16 x) {
  return __builtin_shufflevector(x, x, 3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12);
}
REX_KERNEL_CLONES("avx2", void, AddFloats, (uint8_t* dst, const uint8_t* src, uint32_t n), (dst, src, n)) {
  uint32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    Bytes16 a, b;
    std::memcpy(&a, dst + 4 * i, 16);
    std::memcpy(&b, src + 4 * i, 16);
    const Floats4 sum = std::bit_cast<Floats4>(SwapLanes(a)) + std::bit_cast<Floats4>(SwapLanes(b));
    const Bytes16 out = SwapLanes(std::bit_cast<Bytes16>(sum));
    std::memcpy(dst + 4 * i, &out, 16);
  }
  for (; i < n; ++i) {
    uint32_t a, b;
    std::memcpy(&a, dst + 4 * i, 4);
    std::memcpy(&b, src + 4 * i, 4);
    const float sum = std::bit_cast<float>(__builtin_bswap32(a)) + std::bit_cast<float>(__builtin_bswap32(b));
    const uint32_t out = __builtin_bswap32(std::bit_cast<uint32_t>(sum));
    std::memcpy(dst + 4 * i, &out, 4);
  }
}

// Eight floats at a time on hosts with AVX2 (the same additions lane by lane); answers how many were
// added.
__attribute__((target("avx2"))) uint32_t AddFloatsWide(uint8_t* dst, const uint8_t* src, uint32_t n) {
  const __m256i swap = rex::BE32SwapMask();
  uint32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256 a = rex::LoadBEFloat8(dst + 4 * i, swap), b = rex::LoadBEFloat8(src + 4 * i, swap);
    rex::StoreBEFloat8(dst + 4 * i, _mm256_add_ps(a, b), swap);
  }
  return i;
}

// SndBBlockKernel13 (SndBMixAdd): (r3 destination, r4 source, r5 frames): destination += source, float by float. Only the
// frames asked for are touched: a count that is not a multiple of 32 does not reach past the
// caller's buffers.
void SndBBlockKernel13(PPCContext& ctx, uint8_t* base) {
  const uint32_t frames = uint32_t(ctx.r5);
  if (frames == 0) return;
  uint8_t* dst = rex::HostPtr(base, uint32_t(ctx.r3));
  const uint8_t* src = rex::HostPtr(base, uint32_t(ctx.r4));
  static const bool wide = __builtin_cpu_supports("avx2");
  const uint32_t done = wide ? AddFloatsWide(dst, src, frames) : 0;
  if (done < frames) AddFloats(dst + 4 * done, src + 4 * done, frames - done);
}

}  // namespace
REX_GUEST_FUNCTION(addr::kSndBListCreate, SndBListCreate)
REX_GUEST_FUNCTION(addr::kSndBListAppend, SndBListAppend)
REX_GUEST_FUNCTION(addr::kSndBListInsertAfter, SndBListInsertAfter)
REX_GUEST_FUNCTION(addr::kSndBListRemove, SndBListRemove)
REX_GUEST_FUNCTION(addr::kSndBThirdWord, SndBField8)
REX_GUEST_FUNCTION(addr::kSndBUpdateAll, SndBUpdateAll)
REX_GUEST_FUNCTION(addr::kSndBUpdateAll2, SndBUpdateAll2)
REX_GUEST_FUNCTION(addr::kSndBMixBlockSilence, SndBBlockKernel12)
REX_GUEST_FUNCTION(addr::kSndBMixAdd, SndBBlockKernel13)
}  // namespace game::audio_b_modules::output
