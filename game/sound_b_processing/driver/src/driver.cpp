// The processing driver: one step brackets the owner's locks around the global selection and the
// update of every registered player; a processing thread runs a step per wake of its event and a tick
// thread wakes it every 16 ms.
#include <array>

#include "game/audio_b_base/addresses.h"
#include "game/audio_b_modules/addresses.h"
#include "game/sound_b_processing/addresses.h"
#include "game/sound_b_processing/layouts.h"
#include "game/sound_b_engine/addresses.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace game::sound_b_processing {
namespace {

// Guest addresses are 32-bit offsets into the memory at base. These two move whole words of a
// guest record, and an address or handle of 0 means "none" throughout the driver.
uint32_t L(uint8_t* base, uint32_t a) { return rex::Load32(base, a); }
void S(uint8_t* base, uint32_t a, uint32_t value) { rex::Store32(base, a, value); }

// The owner's operations a step takes and gives back: enter, lock ... unlock, leave.
constexpr uint32_t kOwnerEnter = 1, kOwnerLeave = 2, kOwnerLock = 3, kOwnerUnlock = 4;

// SndBProcessDriverCreate(allocator, owner) -> a started driver, or 0.
void SndBProcessDriverCreate(PPCContext& ctx, uint8_t* base) {
  const uint32_t allocator = rex::Low32(ctx.r3), owner = rex::Low32(ctx.r4);
  // The record is one block that also holds the work areas of the event and both threads, so it
  // has to outlive all three.
  const uint32_t driver = rex::CallGuestU32(ctx, base, ba::kSndBNewMode1, {process_driver::kSize, allocator, addr::kSndBProcessDriverTag, 8});
  if (driver == 0) {
    // The code is widened with its sign, so -3 fills the 64-bit argument as 0xFFFFFFFFFFFFFFFD and
    // its low word still reads as -3.
    rex::CallGuest(ctx, base, ba::kSndBReportCode, {0, addr::kMsgProcessDriverNoMemory, uint64_t(int64_t(-3))});
    ctx.r3 = 0;
    return;
  }
  // The class word goes in before the start, because the failure path below deletes the driver
  // through it.
  S(base, driver + process_driver::kClass, addr::kSndBProcessDriverClass);
  S(base, driver + process_driver::kOwner, owner);
  // Start may fail at once and run Stop, which takes any nonzero handle for a live object, so the
  // handles are cleared first. The three list words at 0 make the player list empty, which ends a
  // step's walk before its first player.
  for (uint32_t off : {process_driver::kPlayers, process_driver::kPlayers + 4, process_driver::kPlayers + 8, process_driver::kEvent, process_driver::kProcessThread, process_driver::kTickThread}) {
    S(base, driver + off, 0);
  }
  // A failed start has already stopped what it made, so only the memory is left to give back: flag
  // 1 makes the delete slot free the record.
  if (rex::CallGuestU32(ctx, base, addr::kSndBProcessDriverStart, {driver}) == 0) {
    rex::CallVirtual(ctx, base, driver, process_driver::kSlotDelete, {1});
    ctx.r3 = 0;
    return;
  }
  ctx.r3 = driver;
}

// Starts a worker of the thread service with the given callbacks, each with the driver as argument.
uint32_t StartThread(PPCContext& ctx, uint8_t* base, uint32_t driver, uint32_t area, uint32_t body, uint32_t wait,
                     uint32_t wake, uint32_t name) {
  // Field offsets are in bytes, hence the division by 4 to index words. Words that no field sets
  // stay 0 and are passed on as such.
  std::array<uint32_t, thread_params::kSize / 4> words{};
  words[thread_params::kBody / 4] = body;
  words[thread_params::kBodyArg / 4] = driver;
  words[thread_params::kWait / 4] = wait;
  words[thread_params::kWaitArg / 4] = driver;
  words[thread_params::kWake / 4] = wake;
  // Without a wake callback its argument is 0 too, so the whole pair reaches the thread service as
  // 0.
  words[thread_params::kWakeArg / 4] = wake != 0 ? driver : 0;
  words[thread_params::kName / 4] = name;
  // The parameter record travels by value, two words to a 64-bit argument with the earlier word in
  // the high half: a body and its argument become (body << 32) | driver. Six pairs carry twelve
  // words.
  auto pair = [&](int i) { return (uint64_t(words[2 * i]) << 32) | words[2 * i + 1]; };
  const uint32_t thread = rex::CallGuestU32(ctx, base, ba::kSndBThreadCreate,
                                            {area, process_driver::kThreadAreaSize, pair(0), pair(1), pair(2), pair(3), pair(4), pair(5)});
  // Both of the driver's threads start with the same priority and processor. A failed creation has
  // no handle to set them on, and the caller sees the 0.
  if (thread != 0) {
    rex::CallGuest(ctx, base, ba::kSndBThreadSetPriority, {thread, process_driver::kStepPriority});
    rex::CallGuest(ctx, base, ba::kSndBThreadSetAffinity, {thread, process_driver::kStepProcessor});
  }
  return thread;
}

// SndBProcessDriverStart(driver) -> 1, or 0 with whatever was made stopped again.
void SndBProcessDriverStart(PPCContext& ctx, uint8_t* base) {
  const uint32_t driver = rex::Low32(ctx.r3);
  // Usable after any of the steps below, since Stop skips the handles that are still 0. If the
  // tick thread fails, for example, Stop ends the processing thread and destroys the event.
  auto fail = [&] {
    rex::CallGuest(ctx, base, addr::kSndBProcessDriverStop, {driver});
    ctx.r3 = 0;
  };
  // The event comes first because the processing thread's wait callback loads it from the driver
  // record; it must be stored there before that thread exists.
  const uint32_t event = rex::CallGuestU32(ctx, base, ba::kSndBEventCreate, {driver + process_driver::kEventArea, process_driver::kEventAreaSize});
  S(base, driver + process_driver::kEvent, event);
  if (event == 0) return fail();
  const uint32_t process = StartThread(ctx, base, driver, driver + process_driver::kProcessArea, addr::kSndBProcessDriverThreadBody,
                                       addr::kSndBProcessDriverWait, addr::kSndBProcessDriverSignal, addr::kProcessThreadName);
  S(base, driver + process_driver::kProcessThread, process);
  if (process == 0) return fail();
  // Made last, because its body loads the processing thread's handle from the record to wake it.
  // It gets no wake callback: its wait is a plain timed sleep, with nothing to signal.
  const uint32_t tick = StartThread(ctx, base, driver, driver + process_driver::kTickArea, addr::kSndBProcessDriverTickBody,
                                    addr::kSndBProcessDriverTickWait, 0, addr::kTickThreadName);
  S(base, driver + process_driver::kTickThread, tick);
  if (tick == 0) return fail();
  ctx.r3 = 1;
}

// SndBProcessDriverStop(driver): the tick thread first, then the processing thread, then the event.
void SndBProcessDriverStop(PPCContext& ctx, uint8_t* base) {
  const uint32_t driver = rex::Low32(ctx.r3);
  // The tick thread uses the processing thread's handle, and the processing thread waits on the
  // event, so each user ends before the thing it uses. Clearing every handle makes a second stop
  // do nothing.
  for (uint32_t field : {process_driver::kTickThread, process_driver::kProcessThread}) {
    if (const uint32_t thread = L(base, driver + field); thread != 0) {
      rex::CallGuest(ctx, base, ba::kSndBThreadStop, {thread});
      S(base, driver + field, 0);
    }
  }
  if (const uint32_t event = L(base, driver + process_driver::kEvent); event != 0) {
    rex::CallGuest(ctx, base, ba::kSndBEventDestroy, {event});
    S(base, driver + process_driver::kEvent, 0);
  }
}

// SndBProcessDriverDestroy(driver).
void SndBProcessDriverDestroy(PPCContext& ctx, uint8_t* base) {
  const uint32_t driver = rex::Low32(ctx.r3);
  if (driver == 0) return;
  // Stop has to come before the delete, as the threads and the event live in areas inside the
  // record that the delete frees.
  rex::CallGuest(ctx, base, addr::kSndBProcessDriverStop, {driver});
  rex::CallVirtual(ctx, base, driver, process_driver::kSlotDelete, {1});
}

// SndBProcessDriverDelete(driver, flags) -> driver.
void SndBProcessDriverDelete(PPCContext& ctx, uint8_t* base) {
  const uint32_t driver = rex::Low32(ctx.r3);
  S(base, driver + process_driver::kClass, addr::kSndBProcessDriverClass);
  // Bit 0 of the flags asks for the memory to be freed; without it the record stays allocated. The
  // threads are not touched here, so a started driver must be stopped beforehand. The address
  // comes back in either case.
  if (ctx.r4 & 1) rex::CallGuest(ctx, base, ba::kSndBDelete, {driver, process_driver::kSize});
  ctx.r3 = driver;
}

// SndBProcessDriverStep(driver) -> 0.
void SndBProcessDriverStep(PPCContext& ctx, uint8_t* base) {
  const uint32_t driver = rex::Low32(ctx.r3);
  const uint32_t owner = L(base, driver + process_driver::kOwner);
  // Enter, then lock, and in reverse at the end. The selector and all player updates run between
  // the two, so the owner stays locked for the whole step, also when no player is registered.
  rex::CallVirtual(ctx, base, owner, kOwnerEnter);
  rex::CallVirtual(ctx, base, owner, kOwnerLock);
  rex::CallGuest(ctx, base, be::kSndBRunGlobalSelector);
  // The list chains the link field inside each player, not the player's own address, so the offset
  // is taken off again: with a link offset of 4, a link at 0x1004 belongs to the player at 0x1000.
  // A link of 0 ends the walk.
  for (uint32_t link = L(base, driver + process_driver::kPlayers + list::kFirst); link != 0;) {
    const uint32_t player = link - player::kLink;
    rex::CallGuest(ctx, base, addr::kSndBPlayerUpdate, {player});
    link = L(base, link + list::kNodeNext);  // read after the update, which may have changed it
  }
  rex::CallVirtual(ctx, base, owner, kOwnerUnlock);
  rex::CallVirtual(ctx, base, owner, kOwnerLeave);
  ctx.r3 = 0;
}

// The processing thread's body, run after its wait returns. It needs no lock of its own, since the
// step takes the owner's.
void SndBProcessDriverThreadBody(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, addr::kSndBProcessDriverStep, {ctx.r3});
}
// The event is read from the record at each wait, which is why Stop may destroy it only after this
// thread has ended.
void SndBProcessDriverWait(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, ba::kSndBEventWait, {L(base, rex::Low32(ctx.r3) + process_driver::kEvent)});
}
// The processing thread's wake callback: waking that thread through the thread service signals the
// event its wait blocks on.
void SndBProcessDriverSignal(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, ba::kSndBEventSignal, {L(base, rex::Low32(ctx.r3) + process_driver::kEvent)});
}
// The tick thread never runs a step itself; it only wakes the processing thread, so a slow step
// does not run on the tick thread.
void SndBProcessDriverTickBody(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, ba::kSndBThreadWake, {L(base, rex::Low32(ctx.r3) + process_driver::kProcessThread)});
  ctx.r3 = 0;
}
// The sleep is the tick thread's whole wait, so the period is 16 ms plus the time of one wake, or
// at most about 62 ticks a second.
void SndBProcessDriverTickWait(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, ba::kSndBSleep, {process_driver::kTickMilliseconds});
}
// The same wake as a tick's, for callers that want a step without waiting for the next tick.
void SndBProcessDriverWake(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, ba::kSndBThreadWake, {L(base, rex::Low32(ctx.r3) + process_driver::kProcessThread)});
}

// Both threads move together: the processing thread first, then the tick thread.
void ForBothThreads(PPCContext& ctx, uint8_t* base, uint32_t routine) {
  // The value is a processor or a priority, depending on the routine. The driver must be started,
  // so that both handles are set.
  const uint32_t driver = rex::Low32(ctx.r3), value = rex::Low32(ctx.r4);
  rex::CallGuest(ctx, base, routine, {L(base, driver + process_driver::kProcessThread), value});
  rex::CallGuest(ctx, base, routine, {L(base, driver + process_driver::kTickThread), value});
}
// Replaces the processor StartThread chose, for both threads at once, so they keep sharing one.
void SndBProcessDriverSetProcessor(PPCContext& ctx, uint8_t* base) { ForBothThreads(ctx, base, ba::kSndBThreadSetAffinity); }
void SndBProcessDriverSetPriority(PPCContext& ctx, uint8_t* base) { ForBothThreads(ctx, base, ba::kSndBThreadSetPriority); }

// SndBListAppendInner(driver, player): registers the player. A null player would put the link
// address 4 on the list and break every later step's walk, so it is refused with a notice.
void SndBListAppendInner(PPCContext& ctx, uint8_t* base) {
  const uint32_t driver = rex::Low32(ctx.r3), player = rex::Low32(ctx.r4);
  if (player == 0) {
    rex::CallGuest(ctx, base, ba::kSndBNotify0, {0, addr::kMsgDriverNullPlayer});
    return;
  }
  // The list gets the address of the link inside the player, which the step's walk turns back into
  // the player.
  rex::CallGuest(ctx, base, addr::kSndBListAppend2, {driver + process_driver::kPlayers, player + player::kLink});
}

// SndBListRemoveInner(driver, player): a null player reaches the list routine as a null link, which
// refuses it with a notice.
void SndBListRemoveInner(PPCContext& ctx, uint8_t* base) {
  const uint32_t driver = rex::Low32(ctx.r3), player = rex::Low32(ctx.r4);
  // Adding the link offset to a null player would give a small nonzero address that no longer
  // looks null to the list routine, so 0 is passed on unchanged.
  rex::CallGuest(ctx, base, bm::kSndBListRemove, {driver + process_driver::kPlayers, player != 0 ? player + player::kLink : 0});
}

}  // namespace
// Binds each routine to its guest address. Thread callbacks and the calls between these routines
// go by that address, so a routine left out here could not be reached by them.
REX_GUEST_FUNCTION(addr::kSndBProcessDriverCreate, SndBProcessDriverCreate)
REX_GUEST_FUNCTION(addr::kSndBProcessDriverStart, SndBProcessDriverStart)
REX_GUEST_FUNCTION(addr::kSndBProcessDriverStop, SndBProcessDriverStop)
REX_GUEST_FUNCTION(addr::kSndBProcessDriverDestroy, SndBProcessDriverDestroy)
REX_GUEST_FUNCTION(addr::kSndBProcessDriverDelete, SndBProcessDriverDelete)
REX_GUEST_FUNCTION(addr::kSndBProcessDriverStep, SndBProcessDriverStep)
REX_GUEST_FUNCTION(addr::kSndBProcessDriverThreadBody, SndBProcessDriverThreadBody)
REX_GUEST_FUNCTION(addr::kSndBProcessDriverWait, SndBProcessDriverWait)
REX_GUEST_FUNCTION(addr::kSndBProcessDriverSignal, SndBProcessDriverSignal)
REX_GUEST_FUNCTION(addr::kSndBProcessDriverTickBody, SndBProcessDriverTickBody)
REX_GUEST_FUNCTION(addr::kSndBProcessDriverTickWait, SndBProcessDriverTickWait)
REX_GUEST_FUNCTION(addr::kSndBProcessDriverWake, SndBProcessDriverWake)
REX_GUEST_FUNCTION(addr::kSndBProcessDriverSetProcessor, SndBProcessDriverSetProcessor)
REX_GUEST_FUNCTION(addr::kSndBProcessDriverSetPriority, SndBProcessDriverSetPriority)
REX_GUEST_FUNCTION(addr::kSndBListAppendInner, SndBListAppendInner)
REX_GUEST_FUNCTION(addr::kSndBListRemoveInner, SndBListRemoveInner)
}  // namespace game::sound_b_processing
