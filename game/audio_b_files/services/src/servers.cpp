// The file layer's servers: a priority queue of work elements, and in threaded mode a worker thread
// that runs their steps and sleeps on an event while the queue is empty. Unthreaded servers run one
// step per kick on the kicking thread.
#include <chrono>

#include "guest/imports.h"
#include "rex/atomic_word.h"
#include "rex/spin.h"
#include "services_internal.h"

namespace game::audio_b_files {
namespace {

using namespace internal;

// ---- the list: links chained through the words they point at ----

void SndBQueueListInit(PPCContext& ctx, uint8_t* base) {
  const uint32_t list = rex::Low32(ctx.r3);
  rex::Store32(base, list, 0);
  rex::Store32(base, list + 4, 0);
  ctx.r3 = list;
}

void SndBQueueListClear(PPCContext& ctx, uint8_t* base) {
  rex::Store32(base, rex::Low32(ctx.r3), 0);
  rex::Store32(base, rex::Low32(ctx.r3) + 4, 0);
}

void SndBQueueListPushFront(PPCContext& ctx, uint8_t* base) {
  const uint32_t list = rex::Low32(ctx.r3), link = rex::Low32(ctx.r4);
  rex::Store32(base, link, rex::Load32(base, list));
  rex::Store32(base, list, link);
}

// The header's first word serves as the next word of a link in front of the first, so an empty
// list's walk ends at the header itself.
void SndBQueueListAppend(PPCContext& ctx, uint8_t* base) {
  const uint32_t list = rex::Low32(ctx.r3), link = rex::Low32(ctx.r4);
  uint32_t tail = rex::Load32(base, list + 4);
  if (tail == 0) {
    tail = list;
    while (rex::Load32(base, tail) != 0) tail = rex::Load32(base, tail);
  }
  rex::Store32(base, tail, link);
  rex::Store32(base, list + 4, link);
}

// The first of the highest priority (signed) wins; the last word is dropped so the next append walks.
void SndBQueueListTakeBest(PPCContext& ctx, uint8_t* base) {
  const uint32_t list = rex::Low32(ctx.r3);
  uint32_t best = rex::Load32(base, list);
  if (best == 0) {
    ctx.r3 = 0;
    return;
  }
  auto priority = [&](uint32_t link) {
    return int32_t(rex::Load32(base, rex::Load32(base, link + server::kEOwner - server::kLinkOffset) + server::kEPriority));
  };
  uint32_t best_before = list;
  int32_t best_priority = priority(best);
  for (uint32_t before = best, link = rex::Load32(base, best); link != 0; before = link, link = rex::Load32(base, link)) {
    const int32_t p = priority(link);
    if (p > best_priority) {
      best = link;
      best_before = before;
      best_priority = p;
    }
  }
  rex::Store32(base, best_before, rex::Load32(base, best));
  rex::Store32(base, best, 0);
  rex::Store32(base, list + 4, 0);
  ctx.r3 = best;
}

// ---- the queue: the list and a held slot under one lock ----

void SndBRequestQueueCreate(PPCContext& ctx, uint8_t* base) {
  const uint32_t queue = rex::Low32(ctx.r3);
  rex::CallGuest(ctx, base, guest::kMemset, {queue, 0, server::kQueueSize});
  const uint32_t lock =
      rex::CallGuest(ctx, base, ba::kSndBLockCreate, {queue + server::kQLockArea, server::kQLockAreaSize});
  rex::Store32(base, queue + server::kQLock, lock);
  if (lock == 0) {
    rex::CallGuest(ctx, base, addr::kSndBRequestQueueDestroy, {queue});
    ctx.r3 = 0;
    return;
  }
  rex::Store32(base, queue + server::kQList,
               rex::CallGuestU32(ctx, base, addr::kSndBQueueListInit, {queue + server::kQFirst}));
  ctx.r3 = queue;
}

void SndBRequestQueueDestroy(PPCContext& ctx, uint8_t* base) {
  const uint32_t queue = rex::Low32(ctx.r3);
  if (const uint32_t list = rex::Load32(base, queue + server::kQList); list != 0) {
    rex::CallGuest(ctx, base, addr::kSndBQueueListClear, {list});
    rex::Store32(base, queue + server::kQList, 0);
  }
  if (const uint32_t lock = rex::Load32(base, queue + server::kQLock); lock != 0) {
    rex::CallGuest(ctx, base, ba::kSndBLockDestroy, {lock});
    rex::Store32(base, queue + server::kQLock, 0);
  }
  rex::CallGuest(ctx, base, guest::kMemset, {queue, 0, server::kQueueSize});
}

class QueueLock {
 public:
  QueueLock(PPCContext& ctx, uint8_t* base, uint32_t queue)
      : ctx_(ctx), base_(base), lock_(rex::Load32(base, queue + server::kQLock)) {
    rex::CallGuest(ctx_, base_, ba::kSndBLockEnter, {lock_});
  }
  ~QueueLock() { rex::CallGuest(ctx_, base_, ba::kSndBLockLeave, {lock_}); }

 private:
  PPCContext& ctx_;
  uint8_t* base_;
  uint32_t lock_;
};

void SndBRequestQueuePut(PPCContext& ctx, uint8_t* base) {
  const uint32_t queue = rex::Low32(ctx.r3), link = rex::Low32(ctx.r4);
  QueueLock lock(ctx, base, queue);
  rex::CallGuest(ctx, base, addr::kSndBQueueListAppend, {rex::Load32(base, queue + server::kQList), link});
}

void SndBRequestQueueTake(PPCContext& ctx, uint8_t* base) {
  const uint32_t queue = rex::Low32(ctx.r3);
  uint32_t link;
  {
    QueueLock lock(ctx, base, queue);
    link = rex::Load32(base, queue + server::kQHeld);
    if (link != 0) {
      rex::Store32(base, queue + server::kQHeld, 0);
    } else {
      link = rex::CallGuestU32(ctx, base, addr::kSndBQueueListTakeBest, {rex::Load32(base, queue + server::kQList)});
    }
  }
  ctx.r3 = link;
}

void SndBRequestQueueReturn(PPCContext& ctx, uint8_t* base) {
  const uint32_t queue = rex::Low32(ctx.r3), link = rex::Low32(ctx.r4), keep = rex::Low32(ctx.r5);
  QueueLock lock(ctx, base, queue);
  if (keep != 0 && rex::Load32(base, queue + server::kQHeld) == 0) {
    rex::Store32(base, queue + server::kQHeld, link);
  } else {
    rex::CallGuest(ctx, base, addr::kSndBQueueListPushFront, {rex::Load32(base, queue + server::kQList), link});
  }
}

// ---- elements and servers ----

void SndBQueueElementInit(PPCContext& ctx, uint8_t* base) {
  const uint32_t element = rex::Low32(ctx.r3), priority = rex::Low32(ctx.r4), function = rex::Low32(ctx.r5), argument = rex::Low32(ctx.r6);
  rex::CallGuest(ctx, base, guest::kMemset, {element, 0, server::kElementSize});
  rex::Store32(base, element + server::kEPriority, priority);
  rex::Store32(base, element + server::kEOwner, element);
  rex::Store32(base, element + server::kEStep, function);
  rex::Store32(base, element + server::kEArgument, argument);
}

bool Threaded(const uint8_t* base, uint32_t server) {
  return rex::Load32(base, server + server::kConfig + server::kConfigMode) != server::kModeUnthreaded;
}

void SndBServerCreate(PPCContext& ctx, uint8_t* base) {
  const uint32_t server = rex::Low32(ctx.r3), config = rex::Low32(ctx.r4);
  rex::CallGuest(ctx, base, guest::kMemset, {server, 0, server::kSize});
  const uint32_t queue = rex::CallGuestU32(ctx, base, addr::kSndBRequestQueueCreate, {server + server::kQueue});
  rex::Store32(base, server + server::kQueuePtr, queue);
  auto fail = [&] {
    rex::CallGuest(ctx, base, addr::kSndBServerDestroy, {server});
    ctx.r3 = 0;
  };
  if (queue == 0) return fail();
  rex::CallGuest(ctx, base, guest::kMemcpy, {server + server::kConfig, config, server::kConfigSize});
  if (!Threaded(base, server)) {
    ctx.r3 = server;
    return;
  }
  const uint32_t event =
      rex::CallGuest(ctx, base, ba::kSndBEventCreate, {server + server::kEventArea, server::kEventAreaSize});
  rex::Store32(base, server + server::kEvent, event);
  if (event == 0) return fail();
  // The thread parameters travel by value, two words to a register.
  uint32_t params[audio_b_base::thread::kParamsSize / 4] = {};
  auto set = [&](uint32_t offset, uint32_t value) { params[offset / 4] = value; };
  auto from_config = [&](uint32_t offset) { return rex::Load32(base, config + offset); };
  set(audio_b_base::thread::kWork, addr::kSndBServerStepEntry);
  set(audio_b_base::thread::kWorkArg, server);
  set(audio_b_base::thread::kIdle, addr::kSndBEventIdleFn);
  set(audio_b_base::thread::kIdleArg, event);
  set(audio_b_base::thread::kWake, addr::kSndBEventWakeFn);
  set(audio_b_base::thread::kWakeArg, event);
  set(audio_b_base::thread::kName, from_config(server::kConfigName));
  set(audio_b_base::thread::kStart, from_config(server::kConfigStart));
  set(audio_b_base::thread::kStartArg, from_config(server::kConfigStartArg));
  set(audio_b_base::thread::kEnd, from_config(server::kConfigEnd));
  set(audio_b_base::thread::kEndArg, from_config(server::kConfigEndArg));
  set(audio_b_base::thread::kStack, from_config(server::kConfigStack));
  auto pair = [&](int i) { return (uint64_t(params[2 * i]) << 32) | params[2 * i + 1]; };
  const uint32_t thread =
      rex::CallGuest(ctx, base, ba::kSndBThreadCreate,
                     {from_config(server::kConfigThreadArea), from_config(server::kConfigThreadSize), pair(0), pair(1),
                      pair(2), pair(3), pair(4), pair(5)});
  rex::Store32(base, server + server::kThread, thread);
  if (thread == 0) return fail();
  ctx.r3 = server;
}

// The thread goes first: it uses the event and the queue until it has ended.
void SndBServerDestroy(PPCContext& ctx, uint8_t* base) {
  const uint32_t server = rex::Low32(ctx.r3);
  if (const uint32_t thread = rex::Load32(base, server + server::kThread); thread != 0) {
    rex::CallGuest(ctx, base, ba::kSndBThreadStop, {thread});
    rex::Store32(base, server + server::kThread, 0);
  }
  if (const uint32_t event = rex::Load32(base, server + server::kEvent); event != 0) {
    rex::CallGuest(ctx, base, ba::kSndBEventDestroy, {event});
    rex::Store32(base, server + server::kEvent, 0);
  }
  if (const uint32_t queue = rex::Load32(base, server + server::kQueuePtr); queue != 0) {
    rex::CallGuest(ctx, base, addr::kSndBRequestQueueDestroy, {queue});
    rex::Store32(base, server + server::kQueuePtr, 0);
  }
  rex::CallGuest(ctx, base, guest::kMemset, {server, 0, server::kSize});
}

void SndBServerSubmit(PPCContext& ctx, uint8_t* base) {
  const uint32_t server = rex::Low32(ctx.r3), element = rex::Low32(ctx.r4);
  rex::CallGuest(ctx, base, addr::kSndBRequestQueuePut,
                 {rex::Load32(base, server + server::kQueuePtr), element + server::kLinkOffset});
  if (Threaded(base, server)) rex::CallGuest(ctx, base, addr::kSndBEventWakeFn, {rex::Load32(base, server + server::kEvent)});
}

void SndBServerStep(PPCContext& ctx, uint8_t* base) {
  const uint32_t server = rex::Low32(ctx.r3);
  const uint32_t queue = rex::Load32(base, server + server::kQueuePtr);
  const uint32_t link = rex::CallGuestU32(ctx, base, addr::kSndBRequestQueueTake, {queue});
  if (link == 0) {
    ctx.r3 = 0;
    return;
  }
  const uint32_t element = rex::Load32(base, link + server::kEOwner - server::kLinkOffset);
  const uint32_t result = rex::CallGuestU32(ctx, base, rex::Load32(base, element + server::kEStep),
                                            {rex::Load32(base, element + server::kEArgument)});
  if (result == server::kStepAgain || result == server::kStepAtOnce) {
    rex::CallGuest(ctx, base, addr::kSndBRequestQueueReturn, {queue, link, result == server::kStepAtOnce ? 1u : 0u});
  }
  ctx.r3 = 1;
}

void SndBServerStepEntry(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = rex::CallGuest(ctx, base, addr::kSndBServerStep, {rex::Low32(ctx.r3)});
}

void SndBServerKick(PPCContext& ctx, uint8_t* base) {
  const uint32_t server = rex::Low32(ctx.r3);
  if (Threaded(base, server)) {
    rex::CallGuest(ctx, base, addr::kSndBEventWakeFn, {rex::Load32(base, server + server::kEvent)});
  } else {
    rex::CallGuest(ctx, base, addr::kSndBServerStep, {server});
  }
}

void SndBServerSetPriority(PPCContext& ctx, uint8_t* base) {
  const uint32_t server = rex::Low32(ctx.r3);
  if (Threaded(base, server)) {
    rex::CallGuest(ctx, base, ba::kSndBThreadSetPriority, {rex::Load32(base, server + server::kThread), ctx.r4});
  }
}

void SndBServerSetProcessor(PPCContext& ctx, uint8_t* base) {
  const uint32_t server = rex::Low32(ctx.r3);
  if (Threaded(base, server)) {
    rex::CallGuest(ctx, base, ba::kSndBThreadSetAffinity, {rex::Load32(base, server + server::kThread), ctx.r4});
  }
}

// A worker's idle and wake. A wake sets the pending word and sets the event only for a worker that
// sleeps; the idle worker watches the pending word for a short while before it sleeps on the event.
// Work handed over in quick succession (a load's next request, a step's follow-on) then costs neither
// a sleep nor the tens of microseconds a wake-up takes. The sleeping word is set before the last look
// at the pending word, and the pending word before the look at the sleeping word, so one side always
// sees the other: no wake is lost, at worst one is spurious. The idle returns as before: whenever there
// may be work, the worker polls.
constexpr auto kIdleSpin = std::chrono::microseconds(50);

void SndBEventIdleFn(PPCContext& ctx, uint8_t* base) {
  const uint32_t event = rex::Low32(ctx.r3);
  rex::AtomicWord32 pending(base, event + server::kEventPending), sleeping(base, event + server::kEventSleeping);
  if (rex::SpinUntil(kIdleSpin, [&] { return pending.Load(std::memory_order_relaxed) != 0; })) {
    pending.Exchange(0);
    return;
  }
  sleeping.Store(1);
  if (pending.Exchange(0) == 0) {
    rex::CallGuest(ctx, base, ba::kSndBEventWait, {event});
    pending.Exchange(0);  // the wake just taken
  }
  sleeping.Store(0);
}

// -> the platform's result when the event was set, else 1.
void SndBEventWakeFn(PPCContext& ctx, uint8_t* base) {
  const uint32_t event = rex::Low32(ctx.r3);
  rex::AtomicWord32(base, event + server::kEventPending).Store(1);
  ctx.r3 = rex::AtomicWord32(base, event + server::kEventSleeping).Load() != 0
               ? rex::CallGuest(ctx, base, ba::kSndBEventSignal, {event})
               : 1;
}

void SndBAtomicExchange(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = rex::AtomicWord32(base, rex::Low32(ctx.r3)).Exchange(rex::Low32(ctx.r4));
}

}  // namespace

REX_GUEST_FUNCTION(addr::kSndBQueueListInit, SndBQueueListInit)
REX_GUEST_FUNCTION(addr::kSndBQueueListClear, SndBQueueListClear)
REX_GUEST_FUNCTION(addr::kSndBQueueListPushFront, SndBQueueListPushFront)
REX_GUEST_FUNCTION(addr::kSndBQueueListAppend, SndBQueueListAppend)
REX_GUEST_FUNCTION(addr::kSndBQueueListTakeBest, SndBQueueListTakeBest)
REX_GUEST_FUNCTION(addr::kSndBRequestQueueCreate, SndBRequestQueueCreate)
REX_GUEST_FUNCTION(addr::kSndBRequestQueueDestroy, SndBRequestQueueDestroy)
REX_GUEST_FUNCTION(addr::kSndBRequestQueuePut, SndBRequestQueuePut)
REX_GUEST_FUNCTION(addr::kSndBRequestQueueTake, SndBRequestQueueTake)
REX_GUEST_FUNCTION(addr::kSndBRequestQueueReturn, SndBRequestQueueReturn)
REX_GUEST_FUNCTION(addr::kSndBQueueElementInit, SndBQueueElementInit)
REX_GUEST_FUNCTION(addr::kSndBServerCreate, SndBServerCreate)
REX_GUEST_FUNCTION(addr::kSndBServerDestroy, SndBServerDestroy)
REX_GUEST_FUNCTION(addr::kSndBServerSubmit, SndBServerSubmit)
REX_GUEST_FUNCTION(addr::kSndBServerStep, SndBServerStep)
REX_GUEST_FUNCTION(addr::kSndBServerStepEntry, SndBServerStepEntry)
REX_GUEST_FUNCTION(addr::kSndBServerKick, SndBServerKick)
REX_GUEST_FUNCTION(addr::kSndBServerSetPriority, SndBServerSetPriority)
REX_GUEST_FUNCTION(addr::kSndBServerSetProcessor, SndBServerSetProcessor)
REX_GUEST_FUNCTION(addr::kSndBEventIdleFn, SndBEventIdleFn)
REX_GUEST_FUNCTION(addr::kSndBEventWakeFn, SndBEventWakeFn)
REX_GUEST_FUNCTION(addr::kSndBAtomicExchange, SndBAtomicExchange)

}  // namespace game::audio_b_files
