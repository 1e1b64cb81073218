// The file layer's tick service: up to eight callbacks run again and again, either on a thread of the
// service's own (on demand, every 17 ms, or back to back) or on whichever thread kicks it. One global
// record, started and finished by reference count.
#include "game/sound_b_engine/addresses.h"
#include "guest/imports.h"
#include "services_internal.h"

namespace game::audio_b_files {
namespace {

using namespace internal;
// Every helper below that uses Get or Set works on this one record, so a second, independent
// service is not possible.
constexpr uint32_t kService = addr::kSndBTickService;

// The field is a byte offset into the record, not an index; table entries are reached by adding 4
// * i to the table's offset.
uint32_t Get(const uint8_t* base, uint32_t field) { return rex::Load32(base, kService + field); }
void Set(uint8_t* base, uint32_t field, uint32_t value) { rex::Store32(base, kService + field, value); }

void SndBTickNow(PPCContext& ctx, uint8_t* base) { ctx.r3 = rex::CallGuestU32(ctx, base, guest::kReadTickCount); }

// Later minus earlier on the wrapping millisecond clock, as a signed word.
void SndBTickElapsed(PPCContext& ctx, uint8_t*) { ctx.r3 = uint64_t(int64_t(int32_t(rex::Low32(ctx.r4) - rex::Low32(ctx.r3)))); }

// Shared by a failed start and the last finish. A part that was not made is 0 and is skipped, as
// the event is unless pacing is on demand. Zeroing after the destroy keeps a second call from
// destroying the same part twice.
void TearDownParts(PPCContext& ctx, uint8_t* base) {
  if (const uint32_t event = Get(base, tick::kEvent); event != 0) {
    rex::CallGuest(ctx, base, ba::kSndBEventDestroy, {event});
    Set(base, tick::kEvent, 0);
  }
  if (const uint32_t lock = Get(base, tick::kLock); lock != 0) {
    rex::CallGuest(ctx, base, ba::kSndBLockDestroy, {lock});
    Set(base, tick::kLock, 0);
  }
}

// The count becomes 1 only at the very end, so a start whose thread cannot be made leaves the
// service unstarted and the next start begins afresh. On a repeated start the area and size
// arguments are ignored, since the thread already has its memory.
void SndBTickStart(PPCContext& ctx, uint8_t* base) {
  const uint32_t config = rex::Low32(ctx.r3), area = rex::Low32(ctx.r4), size = rex::Low32(ctx.r5);
  const uint32_t mode = rex::Load32(base, config + tick::kConfigMode);
  const uint32_t pacing = rex::Load32(base, config + tick::kConfigPacing);
  const uint32_t starts = Get(base, tick::kStarts);
  if (starts != 0) {
    // Pacing is compared in thread mode alone, because without a thread it is stored as 0 whatever
    // the config says. A mismatch raises a notice and leaves the count as it was, so that call
    // must not be matched by a finish.
    if (mode != Get(base, tick::kMode) || (mode == tick::kModeThread && pacing != Get(base, tick::kPacing))) {
      rex::CallGuest(ctx, base, audio_b_base::addr::kSndBNotify0, {0, addr::text::kMsgTickConfigDiffers});
      return;
    }
    Set(base, tick::kStarts, starts + 1);
    return;
  }
  Set(base, tick::kLock,
      rex::CallGuestU32(ctx, base, ba::kSndBLockCreate, {kService + tick::kLockArea, tick::kLockAreaSize}));
  rex::CallGuest(ctx, base, guest::kMemset, {kService, 0, tick::kEvent + 4});
  for (uint32_t field : {tick::kPeriod, tick::kLastWake, tick::kCarry, tick::kLate, tick::kPacing}) Set(base, field, 0);
  Set(base, tick::kMode, mode);
  if (mode == tick::kModeThread) {
    const uint32_t no_op = sound_b_engine::addr::kSndNoOp;
    // Starts as zeros, so idle and wake entries that the chosen pacing does not fill are passed as
    // 0.
    uint32_t params[audio_b_base::thread::kParamsSize / 4] = {};
    auto param = [&](uint32_t offset, uint32_t value) { params[offset / 4] = value; };
    param(audio_b_base::thread::kWork, addr::kSndBTickWork);
    param(audio_b_base::thread::kName, addr::kTickThreadName);
    if (pacing == tick::kPacingOnDemand) {
      const uint32_t event =
          rex::CallGuest(ctx, base, ba::kSndBEventCreate, {kService + tick::kEventArea, tick::kEventAreaSize});
      // Recorded before the thread is created, so that TearDownParts finds the event if the
      // creation fails.
      Set(base, tick::kEvent, event);
      param(audio_b_base::thread::kIdle, addr::kSndBEventIdleFn);
      param(audio_b_base::thread::kIdleArg, event);
      param(audio_b_base::thread::kWake, addr::kSndBEventWakeFn);
      param(audio_b_base::thread::kWakeArg, event);
    } else if (pacing == tick::kPacingPeriodic) {
      // Period and last wake must be in the record before the thread exists, because its idle
      // function reads both, possibly at once.
      Set(base, tick::kPeriod, tick::kPeriodMs);
      Set(base, tick::kLastWake, rex::CallGuestU32(ctx, base, addr::kSndBTickNow));
      param(audio_b_base::thread::kIdle, addr::kSndBTickWaitPeriod);
      // The wait function takes the record's address as its argument instead of using the global
      // one.
      param(audio_b_base::thread::kIdleArg, kService);
      param(audio_b_base::thread::kWake, no_op);
    } else if (pacing == tick::kPacingNoOpIdle) {
      param(audio_b_base::thread::kIdle, no_op);
      param(audio_b_base::thread::kWake, no_op);
    }
    Set(base, tick::kPacing, pacing);
    // Packs two neighbouring words into one 64-bit argument, the lower offset in the high half:
    // words 1 and 2 become 0x0000000100000002. Six pairs carry the first 48 bytes of the
    // parameters.
    auto pair = [&](int i) { return (uint64_t(params[2 * i]) << 32) | params[2 * i + 1]; };
    const uint32_t thread = rex::CallGuestU32(ctx, base, ba::kSndBThreadCreate,
                                              {area, size, pair(0), pair(1), pair(2), pair(3), pair(4), pair(5)});
    Set(base, tick::kThread, thread);
    if (thread == 0) {
      TearDownParts(ctx, base);
      return;
    }
    // The priority is widened with its sign, so a negative value stays negative in the 64-bit
    // register.
    rex::CallGuest(ctx, base, ba::kSndBThreadSetPriority, {thread, uint64_t(int64_t(tick::kThreadPriority))});
    rex::CallGuest(ctx, base, ba::kSndBThreadSetAffinity, {thread, tick::kThreadProcessor});
  }
  Set(base, tick::kStarts, 1);
}

// Lends the thread the area built into the record, so the caller passes just a config.
void SndBTickStartDefault(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, addr::kSndBTickStart, {rex::Low32(ctx.r3), kService + tick::kThreadArea, tick::kThreadAreaSize});
}

// A finish without a start leaves the count at 0 rather than wrapping it to "started".
void SndBTickFinish(PPCContext& ctx, uint8_t* base) {
  const uint32_t starts = Get(base, tick::kStarts);
  if (starts == 0) return;
  if (starts == 1) {
    // The thread goes first: its idle function may be using the event and its work enters the
    // lock, both of which TearDownParts destroys.
    if (const uint32_t thread = Get(base, tick::kThread); thread != 0) {
      rex::CallGuest(ctx, base, ba::kSndBThreadStop, {thread});
      Set(base, tick::kThread, 0);
    }
    TearDownParts(ctx, base);
  }
  Set(base, tick::kStarts, starts - 1);
}

// Pending entries become active under the lock, and the callbacks are then called from the active
// table with the lock released. A slow callback therefore does not hold up a thread that is
// registering another one.
void SndBTickRun(PPCContext& ctx, uint8_t* base) {
  const uint32_t lock = Get(base, tick::kLock);
  rex::CallGuest(ctx, base, ba::kSndBLockEnter, {lock});
  if (Get(base, tick::kChanged) != 0) {
    for (uint32_t i = 0; i < tick::kSlots; ++i) Set(base, tick::kActive + 4 * i, Get(base, tick::kPending + 4 * i));
    Set(base, tick::kChanged, 0);
  }
  rex::CallGuest(ctx, base, ba::kSndBLockLeave, {lock});
  for (uint32_t i = 0; i < tick::kSlots; ++i) {
    if (const uint32_t callback = Get(base, tick::kActive + 4 * i); callback != 0) rex::CallGuest(ctx, base, callback);
  }
}

void SndBTickWork(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, addr::kSndBTickRun);
  // Gives a fixed result; otherwise r3 would hold whatever the last callback left there.
  ctx.r3 = 0;
}

// Does nothing before a start, when there is no lock for a run to enter. Without a thread the
// callbacks have finished when this returns; with one, it merely wakes the thread.
void SndBTickKick(PPCContext& ctx, uint8_t* base) {
  if (Get(base, tick::kStarts) == 0) return;
  if (const uint32_t thread = Get(base, tick::kThread); thread != 0) {
    rex::CallGuest(ctx, base, ba::kSndBThreadWake, {thread});
  } else {
    rex::CallGuest(ctx, base, addr::kSndBTickRun);
  }
}

// A removal waits until a run has taken the change, so the removed callback has stopped running when
// it returns. Before a start there is no run to wait for (and the first start clears the tables).
void SndBTickSetCallback(PPCContext& ctx, uint8_t* base) {
  const uint32_t function = rex::Low32(ctx.r3), slot = rex::Low32(ctx.r4);
  // The lock is created by the start, so this write goes without it.
  if (Get(base, tick::kStarts) == 0) {
    Set(base, tick::kPending + 4 * (slot % tick::kSlots), function);
    Set(base, tick::kChanged, 1);
    return;
  }
  const uint32_t lock = Get(base, tick::kLock);
  rex::CallGuest(ctx, base, ba::kSndBLockEnter, {lock});
  // The slot wraps instead of being refused: with eight slots, slot 9 replaces the callback in
  // slot 1.
  Set(base, tick::kPending + 4 * (slot % tick::kSlots), function);
  Set(base, tick::kChanged, 1);
  rex::CallGuest(ctx, base, ba::kSndBLockLeave, {lock});
  // An added callback needs no wait; the next run picks it up.
  if (function != 0) return;
  // A run holds the lock while it copies the table and clears the flag, so reading the flag under
  // the same lock cannot catch a half-made copy.
  auto changed = [&] {
    rex::CallGuest(ctx, base, ba::kSndBLockEnter, {lock});
    const bool still = Get(base, tick::kChanged) != 0;
    rex::CallGuest(ctx, base, ba::kSndBLockLeave, {lock});
    return still;
  };
  // Wakes again on each pass, since another caller may set the flag anew before this one sees it
  // clear. Without a thread the direct run clears it, and the second check then normally skips the
  // sleep.
  while (changed()) {
    if (const uint32_t thread = Get(base, tick::kThread); thread != 0) {
      rex::CallGuest(ctx, base, ba::kSndBThreadWake, {thread});
    } else {
      rex::CallGuest(ctx, base, addr::kSndBTickRun);
    }
    if (changed()) rex::CallGuest(ctx, base, ba::kSndBSleep, {tick::kRemovePollMs});
  }
}

// Sleeps out the rest of the period since the last wake, less what the last sleep overslept. A run
// that overran gets up to five yields before one full period's sleep lets other threads in.
void SndBTickWaitPeriod(PPCContext& ctx, uint8_t* base) {
  const uint32_t service = rex::Low32(ctx.r3);
  auto get = [&](uint32_t field) { return rex::Load32(base, service + field); };
  auto set = [&](uint32_t field, uint32_t value) { rex::Store32(base, service + field, value); };
  const uint32_t now = rex::CallGuestU32(ctx, base, addr::kSndBTickNow);
  const int32_t period = S(get(tick::kPeriod));
  // With a period of 17, a carry of 2 and 5 ms spent since the last wake, 10 ms remain. The
  // elapsed time survives a clock wrap: from 0xFFFFFFF0 to 0x10 is 32 ms.
  const int64_t remaining = int64_t(period) - S(get(tick::kCarry)) -
                            rex::CallGuestS32(ctx, base, addr::kSndBTickElapsed, {uint32_t(get(tick::kLastWake)), now});
  int64_t sleep = 0;
  if (remaining > 0) {
    set(tick::kLate, 0);
    sleep = remaining;
  } else if (get(tick::kLate) < tick::kMaxLate) {
    set(tick::kLate, get(tick::kLate) + 1);
  } else {
    set(tick::kLate, 0);
    sleep = period;
  }
  // Bounds a single sleep; the oversleep below is measured against this shortened value.
  if (sleep > tick::kMaxSleepMs) sleep = tick::kMaxSleepMs;
  rex::CallGuest(ctx, base, ba::kSndBSleep, {uint32_t(sleep)});
  const uint32_t woke = rex::CallGuestU32(ctx, base, addr::kSndBTickNow);
  set(tick::kLastWake, woke);
  // Measured from the clock reading taken before the sleep. Asked for 10 ms and woken after 13, it
  // carries 3 into the next wait, which is shortened by that much; waking early carries 0.
  const int64_t overslept = int64_t(rex::CallGuestS32(ctx, base, addr::kSndBTickElapsed, {now, woke})) - sleep;
  set(tick::kCarry, overslept > 0 ? uint32_t(overslept) : 0);
}

}  // namespace

REX_GUEST_FUNCTION(addr::kSndBTickNow, SndBTickNow)
REX_GUEST_FUNCTION(addr::kSndBTickElapsed, SndBTickElapsed)
REX_GUEST_FUNCTION(addr::kSndBTickStart, SndBTickStart)
REX_GUEST_FUNCTION(addr::kSndBTickStartDefault, SndBTickStartDefault)
REX_GUEST_FUNCTION(addr::kSndBTickFinish, SndBTickFinish)
REX_GUEST_FUNCTION(addr::kSndBTickRun, SndBTickRun)
REX_GUEST_FUNCTION(addr::kSndBTickWork, SndBTickWork)
REX_GUEST_FUNCTION(addr::kSndBTickKick, SndBTickKick)
REX_GUEST_FUNCTION(addr::kSndBTickSetCallback, SndBTickSetCallback)
REX_GUEST_FUNCTION(addr::kSndBTickWaitPeriod, SndBTickWaitPeriod)

}  // namespace game::audio_b_files
