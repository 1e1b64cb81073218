// Timed events (a count of clock units that falls with the manager's clock) and the manager clock.
#include "game/audio_b_base/addresses.h"
#include "game/sound_b_processing/addresses.h"
#include "game/sound_b_processing/layouts.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace game::sound_b_processing {
namespace {

constexpr uint32_t kAllocMode = 2;
constexpr uint32_t kAlignment = 4;

void SndBTimedEventCreate(PPCContext& ctx, uint8_t* base) {
  const uint32_t allocator = uint32_t(ctx.r3), kind = uint32_t(ctx.r4);
  const uint32_t e = uint32_t(rex::CallGuest(
      ctx, base, ba::kSndBNew, {timed_event::kSize, allocator, kAllocMode, addr::kSndBTimedEventTag, kAlignment}));
  if (e == 0) {
    rex::CallGuest(ctx, base, ba::kSndBReportCode, {0, addr::kMsgTimedEventNoMemory, uint64_t(int64_t(-3))});
    ctx.r3 = 0;
    return;
  }
  // Word 0 is left out because the class address goes there next. The last time must start at 0,
  // since that is how the first advance knows it has nothing to subtract.
  for (uint32_t off = 4; off < timed_event::kSize; off += 4) rex::Store32(base, e + off, 0);
  rex::Store32(base, e + timed_event::kClass, addr::kSndBTimedEventClass);
  rex::Store32(base, e + timed_event::kKind, kind);
  ctx.r3 = e;
}

void SndBTimedEventSetRemaining(PPCContext& ctx, uint8_t* base) {
  // The last time stays as it is, so the next advance still subtracts everything since the
  // previous advance from the new count.
  rex::Store32(base, uint32_t(ctx.r3) + timed_event::kRemaining, uint32_t(ctx.r4));
}

void SndBTimedEventAdd(PPCContext& ctx, uint8_t* base) {
  const uint32_t e = uint32_t(ctx.r3);
  // The sum wraps modulo 2^32, so a negative amount works too: 5 plus 0xFFFFFFFD (-3) leaves 2.
  const uint32_t count = rex::Load32(base, e + timed_event::kRemaining) + uint32_t(ctx.r4);
  rex::Store32(base, e + timed_event::kRemaining, count);
  ctx.r3 = uint64_t(int64_t(int32_t(count)));
}

// The first advance after creation, or after an advance at time 0, only records the time.
void SndBTimedEventAdvance(PPCContext& ctx, uint8_t* base) {
  const uint32_t e = uint32_t(ctx.r3);
  const uint64_t now = ctx.r4;
  const uint64_t last = rex::Load64(base, e + timed_event::kLast);
  rex::Store64(base, e + timed_event::kLast, now);
  uint32_t count = rex::Load32(base, e + timed_event::kRemaining);
  if (last != 0) {
    // The low words are enough, as the difference is right modulo 2^32 even when the low word
    // wraps. With last 0xFFFFFFFE and now 0x100000003 it is 0xFFFFFFFB, that is -5, and a count of
    // 8 becomes 3.
    count += uint32_t(last) - uint32_t(now);
    rex::Store32(base, e + timed_event::kRemaining, count);
  }
  // Sign-extended, so a count that has run below zero reaches the caller as a negative 64-bit
  // value.
  ctx.r3 = uint64_t(int64_t(int32_t(count)));
}

void DeletingDestructor(PPCContext& ctx, uint8_t* base, uint32_t table, uint32_t size) {
  const uint32_t object = uint32_t(ctx.r3), flags = uint32_t(ctx.r4);
  rex::Store32(base, object, table);
  // Bit 0 of the flags decides whether the memory goes back too. The address is answered in either
  // case, so after a free it must not be followed.
  if (flags & 1) rex::CallGuest(ctx, base, ba::kSndBDelete, {object, size});
  ctx.r3 = object;
}
void SndBTimedEventDelete(PPCContext& ctx, uint8_t* base) {
  DeletingDestructor(ctx, base, addr::kSndBTimedEventClass, timed_event::kSize);
}
void SndBManagerClockDelete(PPCContext& ctx, uint8_t* base) {
  DeletingDestructor(ctx, base, addr::kSndBManagerClockClass, manager_clock::kSize);
}

void SndBReleaseViaSlot1(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = uint32_t(ctx.r3);
  // The 1 sets the flag bit on which DeletingDestructor frees the memory; a null object is passed
  // over.
  if (object != 0) rex::CallVirtual(ctx, base, object, timed_event::kSlotDelete, {1});
}

void SndBManagerClockCreate(PPCContext& ctx, uint8_t* base) {
  const uint32_t allocator = uint32_t(ctx.r3);
  const uint32_t c = uint32_t(
      rex::CallGuest(ctx, base, ba::kSndBNewMode1, {manager_clock::kSize, allocator, addr::kSndBManagerClockTag, kAlignment}));
  if (c == 0) {
    rex::CallGuest(ctx, base, ba::kSndBReportCode, {0, addr::kMsgManagerClockNoMemory, uint64_t(int64_t(-3))});
    ctx.r3 = 0;
    return;
  }
  rex::Store32(base, c + manager_clock::kClass, addr::kSndBManagerClockClass);
  ctx.r3 = c;
}

void SndBManagerClockSetTime(PPCContext& ctx, uint8_t* base) {
  const uint32_t c = uint32_t(ctx.r3);
  rex::Store64(base, c + manager_clock::kTime, ctx.r4);
  const uint32_t low = rex::Load32(base, c + manager_clock::kCountLow) + 1;
  rex::Store32(base, c + manager_clock::kCountLow, low);
  // The tally is 64 bits wide in two words. When the low word wraps from 0xFFFFFFFF to 0, the
  // carry goes into the high word.
  if (low == 0) rex::Store32(base, c + manager_clock::kCountHigh, rex::Load32(base, c + manager_clock::kCountHigh) + 1);
}

void SndBManagerClockTime(PPCContext& ctx, uint8_t* base) { ctx.r3 = rex::Load64(base, uint32_t(ctx.r3) + manager_clock::kTime); }

}  // namespace
REX_GUEST_FUNCTION(addr::kSndBTimedEventCreate, SndBTimedEventCreate)
REX_GUEST_FUNCTION(addr::kSndBTimedEventSetRemaining, SndBTimedEventSetRemaining)
REX_GUEST_FUNCTION(addr::kSndBTimedEventAdd, SndBTimedEventAdd)
REX_GUEST_FUNCTION(addr::kSndBTimedEventAdvance, SndBTimedEventAdvance)
REX_GUEST_FUNCTION(addr::kSndBTimedEventDelete, SndBTimedEventDelete)
REX_GUEST_FUNCTION(addr::kSndBReleaseViaSlot1, SndBReleaseViaSlot1)
REX_GUEST_FUNCTION(addr::kSndBManagerClockCreate, SndBManagerClockCreate)
REX_GUEST_FUNCTION(addr::kSndBManagerClockSetTime, SndBManagerClockSetTime)
REX_GUEST_FUNCTION(addr::kSndBManagerClockTime, SndBManagerClockTime)
REX_GUEST_FUNCTION(addr::kSndBManagerClockDelete, SndBManagerClockDelete)
}  // namespace game::sound_b_processing
