// Sample clocks: a set of 64-bit sample counters that the engine advances by every run it renders.
#include "game/audio_b_base/addresses.h"
#include "game/sound_b_processing/addresses.h"
#include "game/sound_b_processing/layouts.h"
#include "rex/atomic_word.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace game::sound_b_processing {
namespace {

constexpr uint64_t kNoMemory = uint64_t(int64_t(-3));

// SndBClockCreate (r3 allocator) -> r3 clock or 0.
void SndBClockCreate(PPCContext& ctx, uint8_t* base) {
  const uint32_t clock = uint32_t(rex::CallGuest(ctx, base, ba::kSndBNewMode1, {sample_clock::kSize, uint32_t(ctx.r3), addr::kSndBClockTag, 4}));
  if (clock == 0) {
    rex::CallGuest(ctx, base, ba::kSndBReportCode, {0, addr::kMsgClockNoMemory, kNoMemory});
    ctx.r3 = 0;
    return;
  }
  rex::Store32(base, clock + sample_clock::kLink + list::kNodePrevious, 0);
  rex::Store32(base, clock + sample_clock::kLink + list::kNodeNext, 0);
  rex::Store32(base, clock + 0x10, 0);
  rex::Store64(base, clock + sample_clock::kCount, 0);
  rex::Store32(base, clock + sample_clock::kClass, addr::kSndBClockClass);
  ctx.r3 = clock;
}

// SndBClockSetCreate (r3 allocator) -> r3 set or 0; the set starts with one clock (none when it could
// not be made).
void SndBClockSetCreate(PPCContext& ctx, uint8_t* base) {
  const uint32_t allocator = uint32_t(ctx.r3);
  const uint32_t set = uint32_t(rex::CallGuest(ctx, base, ba::kSndBNewMode1, {clock_set::kSize, allocator, addr::kSndBClockSetTag, 4}));
  if (set == 0) {
    rex::CallGuest(ctx, base, ba::kSndBReportCode, {0, addr::kMsgClockSetNoMemory, kNoMemory});
    ctx.r3 = 0;
    return;
  }
  rex::Store32(base, set + clock_set::kClass, addr::kSndBClockSetClass);
  for (uint32_t w : {list::kFirst, list::kLast, list::kCount}) rex::Store32(base, set + clock_set::kList + w, 0);
  rex::Store32(base, set + clock_set::kAllocator, allocator);
  if (const uint32_t clock = uint32_t(rex::CallGuest(ctx, base, addr::kSndBClockCreate, {allocator})); clock != 0) {
    rex::CallGuest(ctx, base, addr::kSndBListAppend2, {set + clock_set::kList, clock + sample_clock::kLink});
  }
  ctx.r3 = set;
}

// SndBClockSetAdvance (r3 set, r4 delta): the low word of r4 is a signed delta; counts wrap. The
// renderer advances the counts on the audio thread while the managers' frame update reads them on
// the game's, so each count is one atomic doubleword.
void SndBClockSetAdvance(PPCContext& ctx, uint8_t* base) {
  const uint32_t set = uint32_t(ctx.r3);
  const uint64_t delta = uint64_t(int64_t(int32_t(uint32_t(ctx.r4))));
  for (uint32_t link = rex::Load32(base, set + clock_set::kList + list::kFirst); link != 0;) {
    rex::AtomicDoubleword count(base, link - sample_clock::kLink + sample_clock::kCount);
    count.Store(count.Load() + delta);
    link = rex::Load32(base, link + list::kNodeNext);
  }
}

// SndBClockSetTime (r3 set) -> r3 the first clock's count; a set without clocks reads 0.
void SndBClockSetTime(PPCContext& ctx, uint8_t* base) {
  const uint32_t link = rex::Load32(base, uint32_t(ctx.r3) + clock_set::kList + list::kFirst);
  ctx.r3 = link != 0 ? rex::AtomicDoubleword(base, link - sample_clock::kLink + sample_clock::kCount).Load() : 0;
}

// Takes a node off a counted list: first and last fixed, the neighbours relinked, the node cleared.
void Unlink(PPCContext& ctx, uint8_t* base, uint32_t list, uint32_t node) {
  if (node == 0) {
    rex::CallGuest(ctx, base, ba::kSndBNotify0, {0, addr::kMsgListRemoveNullNode});
    return;
  }
  const uint32_t prev = rex::Load32(base, node + list::kNodePrevious);
  const uint32_t next = rex::Load32(base, node + list::kNodeNext);
  if (rex::Load32(base, list + list::kFirst) == node) rex::Store32(base, list + list::kFirst, next);
  if (rex::Load32(base, list + list::kLast) == node) rex::Store32(base, list + list::kLast, prev);
  if (prev != 0) rex::Store32(base, prev + list::kNodeNext, next);
  if (next != 0) rex::Store32(base, next + list::kNodePrevious, prev);
  rex::Store32(base, node + list::kNodePrevious, 0);
  rex::Store32(base, node + list::kNodeNext, 0);
  rex::Store32(base, list + list::kCount, rex::Load32(base, list + list::kCount) - 1);
}

// SndBClockSetRelease (r3 set, r4 flags): every clock is unlinked and deleted with the flags given,
// then the set deletes itself.
void SndBClockSetRelease(PPCContext& ctx, uint8_t* base) {
  const uint32_t set = uint32_t(ctx.r3);
  const uint32_t flags = uint32_t(ctx.r4);
  for (uint32_t link = rex::Load32(base, set + clock_set::kList + list::kFirst); link != 0;) {
    const uint32_t next = rex::Load32(base, link + list::kNodeNext);
    Unlink(ctx, base, set + clock_set::kList, link);
    rex::CallVirtual(ctx, base, link - sample_clock::kLink, sample_clock::kSlotDelete, {flags});
    link = next;
  }
  rex::CallVirtual(ctx, base, set, clock_set::kSlotDelete, {1});
}

// SndBClockSetDelete (r3 set, r4 flags) -> r3 set.
void SndBClockSetDelete(PPCContext& ctx, uint8_t* base) {
  const uint32_t set = uint32_t(ctx.r3);
  rex::Store32(base, set + clock_set::kClass, addr::kSndBClockSetClass);
  if (ctx.r4 & 1) rex::CallGuest(ctx, base, ba::kSndBDelete, {set, clock_set::kSize});
  ctx.r3 = set;
}

// SndBClockDelete (r3 clock, r4 flags) -> r3 clock.
void SndBClockDelete(PPCContext& ctx, uint8_t* base) {
  const uint32_t clock = uint32_t(ctx.r3);
  rex::Store32(base, clock + sample_clock::kClass, addr::kSndBClockClass);
  if (ctx.r4 & 1) rex::CallGuest(ctx, base, ba::kSndBDelete, {clock, sample_clock::kSize});
  ctx.r3 = clock;
}

}  // namespace
REX_GUEST_FUNCTION(addr::kSndBClockCreate, SndBClockCreate)
REX_GUEST_FUNCTION(addr::kSndBClockSetCreate, SndBClockSetCreate)
REX_GUEST_FUNCTION(addr::kSndBClockSetAdvance, SndBClockSetAdvance)
REX_GUEST_FUNCTION(addr::kSndBClockSetTime, SndBClockSetTime)
REX_GUEST_FUNCTION(addr::kSndBClockSetRelease, SndBClockSetRelease)
REX_GUEST_FUNCTION(addr::kSndBClockSetDelete, SndBClockSetDelete)
REX_GUEST_FUNCTION(addr::kSndBClockDelete, SndBClockDelete)
}  // namespace game::sound_b_processing
