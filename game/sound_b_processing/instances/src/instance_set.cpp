// The instance set: per-frame update, start with admission and take-over, destruction, the control
// routines that act on instances by key, and the queries.
#include <functional>
#include <string>

#include "game/audio_b_base/addresses.h"
#include "game/audio_b_modules/addresses.h"
#include "game/sound_b_processing/addresses.h"
#include "game/sound_b_processing/layouts.h"
#include "game/sound_b_engine/addresses.h"
#include "instances_internal.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace game::sound_b_processing {
namespace {

using namespace instances;

// Wildcard for a wanted key. KeyMatches honours it on the wanted side, so a query passes it for
// the keys it wants to ignore.
constexpr uint32_t kAny = 0xFFFFFFFFu;
// Upper bound given to LoadString for names read through a guest address in FindVictim.
constexpr uint32_t kMaxNameText = 4096;

// List links point at the node embedded in an instance, so the offset of that node is subtracted
// to reach the instance. Zero marks the end of a list and is kept as zero; subtracting from it
// would wrap to a bogus address.
uint32_t OfLink(uint32_t link) { return link != 0 ? link - instance::kLink : 0; }

// The set stores its manager, not the core, so the core that holds the lock slots and the driver
// is reached through the manager.
uint32_t SetCore(const uint8_t* base, uint32_t set) { return CoreOfManager(base, L(base, set + instance_set_record::kOwner)); }

// Goes through the instance's own virtual slot. List removal is separate: where the instance is
// still linked, callers unlink it first, so that the list does not lead to a retired instance.
void Retire(PPCContext& ctx, uint8_t* base, uint32_t e) { rex::CallVirtual(ctx, base, e, instance::kSlotRetire); }
uint32_t StateOf(const uint8_t* base, uint32_t e) { return L(base, e + instance::kState); }
// Both states mean there is nothing left to stop, so the instance may be unlinked and retired.
bool Ended(const uint8_t* base, uint32_t e) {
  const uint32_t s = StateOf(base, e);
  return s == instance::kIdle || s == instance::kFinished;
}

// Walks a list from its first (newest) member, the successor taken before the member is handled.
void Walk(const uint8_t* base, uint32_t set, uint32_t list_off, const std::function<void(uint32_t)>& fn) {
  // Because the successor is saved first, the handler may unlink or retire the member it is given.
  // It must not remove that successor, or the walk would continue from a stale link.
  uint32_t link = L(base, set + list_off + list::kFirst);
  while (link != 0) {
    const uint32_t next = L(base, link + list::kNodeNext);
    fn(OfLink(link));
    link = next;
  }
}

// The wildcard works one way: wanting kAny accepts a stored 5, but wanting 5 does not accept a
// stored 0xFFFFFFFF.
bool KeyMatches(uint32_t want, uint32_t have) { return want == kAny || want == have; }
// All three keys must agree. With (7, kAny, 2), an instance holding 7, 40, 2 matches and one
// holding 7, 40, 3 does not.
bool MatchKeys(const uint8_t* base, uint32_t e, uint32_t a, uint32_t b, uint32_t c) {
  return KeyMatches(a, L(base, e + instance::kKeyA)) && KeyMatches(b, L(base, e + instance::kKeyB)) &&
         KeyMatches(c, L(base, e + instance::kKeyC));
}
// Keys A and B of a parameter record: its unit's serials.
uint32_t ParamsKeyA(const uint8_t* base, uint32_t params) { return L(base, L(base, params + instance_fields::kUnit) + audio_b_modules::unit_layout::kUnitSerial); }
uint32_t ParamsKeyB(const uint8_t* base, uint32_t params) {
  return L(base, L(base, params + instance_fields::kUnit) + audio_b_modules::unit_layout::kRequestSerial);
}

// Unlinks before releasing, since the link lives inside the instance. Valid for members of the
// pending list only; active ones are unlinked from the other list and go through Retire.
void ReleasePending(PPCContext& ctx, uint8_t* base, uint32_t set, uint32_t e) {
  rex::CallGuest(ctx, base, bm::kSndBListRemove, {set + instance_set_record::kPending, e + instance::kLink});
  rex::CallGuest(ctx, base, addr::kSndBInstanceRelease, {e});
}

void ForcedRetireNotice(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, ba::kSndBNotify0, {0, addr::kMsgInstanceForcedRetire});
}
// Both callers release the lock before coming here, so that processing can make progress while
// this thread sleeps. Keep it outside the EnterLock and UnlockLeave pair.
void WakeAndSleep(PPCContext& ctx, uint8_t* base, uint32_t core) {
  rex::CallGuest(ctx, base, addr::kSndBProcessDriverWake, {L(base, core + engine_core::kDriver)});
  rex::CallGuest(ctx, base, ba::kSndBSleep, {1});
}

// ---- update, start, destruction ----

void SndBInstanceSetUpdate(PPCContext& ctx, uint8_t* base) {
  // Arguments are copied out of the registers before any guest call, because those calls share the
  // same context. The active list is walked before the pending one, so an instance promoted in
  // this pass gets its first step as an active member in the next update.
  const uint32_t set = rex::Low32(ctx.r3);
  Walk(base, set, instance_set_record::kActive, [&](uint32_t e) {
    rex::CallGuest(ctx, base, addr::kSndBInstanceStep, {e});
    // The state is read after the step, so an instance that ends during this update is unlinked
    // and retired in the same pass.
    if (Ended(base, e)) {
      rex::CallGuest(ctx, base, bm::kSndBListRemove, {set + instance_set_record::kActive, e + instance::kLink});
      Retire(ctx, base, e);
    }
  });
  Walk(base, set, instance_set_record::kPending, [&](uint32_t e) {
    rex::CallGuest(ctx, base, addr::kSndBInstanceStep, {e});
    const uint32_t s = StateOf(base, e);
    // A pending instance that has fallen back to idle is dropped without having begun. One that is
    // neither idle nor ready stays pending and is stepped again next time.
    if (s == instance::kIdle) {
      rex::CallGuest(ctx, base, bm::kSndBListRemove, {set + instance_set_record::kPending, e + instance::kLink});
      Retire(ctx, base, e);
    } else if (s == instance::kReady) {
      // An instance has a single link, used for both lists, so it must leave the pending list
      // before it is appended to the active one. It is begun between the two, as Start also begins
      // an instance before appending it.
      rex::CallGuest(ctx, base, bm::kSndBListRemove, {set + instance_set_record::kPending, e + instance::kLink});
      rex::CallGuest(ctx, base, addr::kSndBInstanceBegin, {e});
      rex::CallGuest(ctx, base, bm::kSndBListAppend, {set + instance_set_record::kActive, e + instance::kLink});
    }
  });
}

void SndBInstanceSetStart(PPCContext& ctx, uint8_t* base) {
  const uint32_t set = rex::Low32(ctx.r3), params = rex::Low32(ctx.r4), key_c = rex::Low32(ctx.r5);
  // Admission runs before the lock is taken: it may retire a victim synchronously, which takes and
  // releases the lock for each attempt and sleeps in between. A refusal returns 0 with nothing
  // created.
  if (rex::CallGuest(ctx, base, addr::kSndBInstanceSetAdmit, {set, params}) == 0) {
    ctx.r3 = 0;
    return;
  }
  const uint32_t manager = L(base, set + instance_set_record::kOwner);
  const uint32_t core = CoreOfManager(base, manager);
  EnterLock(ctx, base, core);
  const uint32_t unit = L(base, params + instance_fields::kUnit);
  // The unit and request serials passed here are the same two values that ParamsKeyA and
  // ParamsKeyB read, which lets a later call with the same parameter record address this instance.
  // Creation can fail and yield zero; the lock is still released and the result is then 0.
  const uint32_t e = rex::CallGuestU32(ctx, base, addr::kSndBInstanceCreate,
                                       {manager, addr::kSndBStartInstanceTag, params, L(base, unit + audio_b_modules::unit_layout::kUnitSerial),
                                        L(base, unit + audio_b_modules::unit_layout::kRequestSerial), key_c, L(base, unit + audio_b_modules::unit_layout::kStartSerial)});
  if (e != 0) {
    // The gain factor travels in the floating-point register f1, not in the argument list, so it
    // must be set right before the call. It is applied before the instance can begin.
    ctx.f1 = double(rex::LoadF32(base, unit + audio_b_modules::unit_layout::kLevel));
    rex::CallGuest(ctx, base, addr::kSndBInstanceSetGainFactor, {e});
    // Only a waiting instance is parked as pending, for Update to begin once it is ready. In any
    // other state it begins at once and goes straight to the active list.
    if (StateOf(base, e) == instance::kWaiting) {
      rex::CallGuest(ctx, base, bm::kSndBListAppend, {set + instance_set_record::kPending, e + instance::kLink});
    } else {
      rex::CallGuest(ctx, base, addr::kSndBInstanceBegin, {e});
      rex::CallGuest(ctx, base, bm::kSndBListAppend, {set + instance_set_record::kActive, e + instance::kLink});
    }
  }
  UnlockLeave(ctx, base, core);
  ctx.r3 = e != 0;
}

// Pending instances are released too: they hold their parameter copies, events and unit counts.
void SndBInstanceSetDestroy(PPCContext& ctx, uint8_t* base) {
  const uint32_t set = rex::Low32(ctx.r3);
  // Both lists are emptied before the set is deleted, since their heads are stored inside the
  // set's own memory.
  Walk(base, set, instance_set_record::kActive, [&](uint32_t e) {
    rex::CallGuest(ctx, base, bm::kSndBListRemove, {set + instance_set_record::kActive, e + instance::kLink});
    Retire(ctx, base, e);
  });
  Walk(base, set, instance_set_record::kPending, [&](uint32_t e) { ReleasePending(ctx, base, set, e); });
  rex::CallGuest(ctx, base, ba::kSndBDelete, {set, instance_set_record::kSize});
}

void SndBInstanceSetCountSounding(PPCContext& ctx, uint8_t* base) {
  const uint32_t set = rex::Low32(ctx.r3);
  uint32_t count = 0;
  Walk(base, set, instance_set_record::kActive, [&](uint32_t e) {
    // An active instance may have no player, so the pointer is tested before the player's state is
    // read. Pending instances are not counted.
    const uint32_t player = L(base, e + instance::kPlayer);
    if (player != 0 && L(base, player + player::kState) != 0) ++count;
  });
  ctx.r3 = count;
}

// One step of a retire loop. It returns 1 once the instance had already ended and has now been
// retired, after which the caller must not use it again. Otherwise it stops the feed, steps the
// instance once and returns 0, even if that step ended it; the next attempt then sees the end. It
// does not unlink, so the caller must have done that before.
void SndBInstanceSetTryRetire(PPCContext& ctx, uint8_t* base) {
  const uint32_t e = rex::Low32(ctx.r4);
  if (Ended(base, e)) {
    Retire(ctx, base, e);
    ctx.r3 = 1;
    return;
  }
  rex::CallGuest(ctx, base, addr::kSndBInstanceStopFeed, {e});
  rex::CallGuest(ctx, base, addr::kSndBInstanceStep, {e});
  ctx.r3 = 0;
}

// ---- admission ----

void SndBInstanceSetFindVictim(PPCContext& ctx, uint8_t* base) {
  // Picks the instance a newcomer would displace: the lowest priority among active instances of
  // the same name, plus the number of instances that occupy a place. A record without a name, or
  // with the exempt name, returns zero and leaves the count word unwritten, so a caller must test
  // the result before reading the count.
  const uint32_t set = rex::Low32(ctx.r3), params = rex::Low32(ctx.r4), count_out = rex::Low32(ctx.r5);
  const uint32_t name_text = L(base, params + instance_fields::kName);
  if (name_text == 0) {
    ctx.r3 = 0;
    return;
  }
  const std::string name = rex::LoadString(base, name_text, kMaxNameText);
  if (name == rex::LoadString(base, addr::kInstanceLimitExemptName, kMaxNameText)) {
    ctx.r3 = 0;
    return;
  }
  S(base, count_out, 0);
  // In mode 1 Admit waits until the victim is gone, so one that is still stopping holds its place.
  // In other modes a stopping instance no longer counts and cannot be chosen again.
  const bool stopping_occupies = int32_t(L(base, set + instance_set_record::kMode)) == 1;
  uint32_t victim = 0;
  int32_t victim_priority = 0;
  uint32_t count = 0;
  // The walk runs from the last member, the oldest, towards the newest. Together with the strict
  // comparison below, this gives ties to the oldest.
  for (uint32_t link = L(base, set + instance_set_record::kActive + list::kLast); link != 0; link = L(base, link + list::kNodePrevious)) {
    const uint32_t e = OfLink(link);
    // The instance holds its name inline, while the parameter record holds the address of one;
    // hence the different ways of loading them.
    if (rex::LoadString(base, e + instance::kName, instance::kNameSize) != name) continue;
    const uint32_t s = StateOf(base, e);
    if (!(s == instance::kBegun || s == instance::kPlaying || s == instance::kHalted || (stopping_occupies && s == instance::kStopping))) continue;
    const int32_t priority = int32_t(rex::CallGuestU32(ctx, base, addr::kSndBInstancePriority, {e}));
    // With priorities 5, 3, 3 from oldest to newest, the second instance becomes the victim, the
    // third does not replace it, and the count is 3. The null test lets the first candidate in
    // whatever its priority, negative ones included.
    if (victim == 0 || priority < victim_priority) {
      victim = e;
      victim_priority = priority;
    }
    ++count;
  }
  S(base, count_out, count);
  ctx.r3 = victim;
}

// Retires a victim that is already out of the active list: one attempt at a time under the pair, the
// processing thread woken between them; a victim that never ends is retired by force.
void RetireSynchronously(PPCContext& ctx, uint8_t* base, uint32_t set, uint32_t victim) {
  const uint32_t core = SetCore(base, set);
  // The number of attempts is bounded, so a victim that does not end cannot hold up the caller
  // forever. The lock is dropped before each sleep.
  for (uint32_t attempt = 0; attempt < kMaxRetireAttempts; ++attempt) {
    EnterLock(ctx, base, core);
    const bool retired = rex::CallGuest(ctx, base, addr::kSndBInstanceSetTryRetire, {set, victim}) != 0;
    UnlockLeave(ctx, base, core);
    if (retired) return;
    WakeAndSleep(ctx, base, core);
  }
  ForcedRetireNotice(ctx, base);
  EnterLock(ctx, base, core);
  Retire(ctx, base, victim);
  UnlockLeave(ctx, base, core);
}

// Returns 1 if a new instance may start and 0 if it is refused. On a take-over the victim is
// stopped or retired before the return.
void SndBInstanceSetAdmit(PPCContext& ctx, uint8_t* base) {
  const uint32_t set = rex::Low32(ctx.r3), params = rex::Low32(ctx.r4);
  rex::GuestStackFrame frame(ctx, base, 16);
  const uint32_t count_word = frame.Local();
  const uint32_t record = count_word + 4;  // the 12-byte decision record
  const uint32_t victim = rex::CallGuestU32(ctx, base, addr::kSndBInstanceSetFindVictim, {set, params, count_word});
  // The victim test comes first because the count word is valid only then. No victim means no
  // limit applies, even with a maximum of 0. With a maximum of 2, one occupant admits the newcomer
  // directly, while two make it compete with the victim.
  if (victim == 0 || L(base, count_word) < L(base, params + instance_fields::kMaximum)) {
    ctx.r3 = 1;
    return;
  }
  // The two priority parts are added as unsigned words and the sum is then read as signed, so a
  // negative part lowers the total.
  const int32_t wanted = int32_t(L(base, params + instance_params::kPriorityA) + L(base, params + instance_params::kPriorityB));
  const int32_t held = int32_t(rex::CallGuestU32(ctx, base, addr::kSndBInstancePriority, {victim}));
  // A higher priority takes over and a lower one is refused. On a tie, say 5 against 5, the
  // newcomer wins only if its equal-priority flag is zero.
  const bool take_over = held < wanted || (held == wanted && L(base, params + instance_fields::kEqualPriorityFlag) == 0);
  const uint32_t callback = L(base, set + instance_set_record::kStatic);
  // The callback is optional twice over: the set may hold no callback record, or the record's
  // first word may be zero.
  if (callback != 0 && L(base, callback) != 0) {
    const uint32_t client = L(base, params + instance_params::kClient);
    const uint32_t client_key = client != 0 ? L(base, client + instance::kClientKey) : 0;
    // The callback is told of either outcome, before the victim is touched. The second word is the
    // newcomer's client key, or 0 without a client. The third is read from the victim on a
    // take-over and repeats the client key on a refusal.
    S(base, record + 0, 0);
    S(base, record + 4, client_key);
    S(base, record + 8,
      take_over ? rex::CallGuestU32(ctx, base, addr::kSndBInstancePlayerWord20, {victim}) : client_key);
    rex::CallGuest(ctx, base, be::kSndBInvokeCallback, {callback, record});
  }
  if (!take_over) {
    ctx.r3 = 0;
    return;
  }
  // Mode 1 frees the place before returning, and the victim is unlinked first because TryRetire
  // leaves the list alone. In other modes the victim is merely told to stop and stays in the
  // active list until Update finds it ended.
  if (int32_t(L(base, set + instance_set_record::kMode)) == 1) {
    rex::CallGuest(ctx, base, bm::kSndBListRemove, {set + instance_set_record::kActive, victim + instance::kLink});
    RetireSynchronously(ctx, base, set, victim);
  } else {
    rex::CallGuest(ctx, base, addr::kSndBInstanceStop, {victim});
  }
  ctx.r3 = 1;
}

// ---- control by key ----

// Stop and wait for one active instance: retired once it has ended, stopped and stepped until then.
void StopAndWait(PPCContext& ctx, uint8_t* base, uint32_t set, uint32_t e) {
  const uint32_t core = SetCore(base, set);
  for (uint32_t attempt = 0; attempt < kMaxRetireAttempts; ++attempt) {
    EnterLock(ctx, base, core);
    // Unlike in RetireSynchronously, the instance stays in the active list while it is being
    // stopped, so unlinking and retiring happen together under one hold of the lock.
    const bool done = Ended(base, e);
    if (done) {
      rex::CallGuest(ctx, base, bm::kSndBListRemove, {set + instance_set_record::kActive, e + instance::kLink});
      Retire(ctx, base, e);
    } else {
      rex::CallGuest(ctx, base, addr::kSndBInstanceStopFeed, {e});
      rex::CallGuest(ctx, base, addr::kSndBInstanceStep, {e});
    }
    UnlockLeave(ctx, base, core);
    if (done) return;
    WakeAndSleep(ctx, base, core);
  }
  // Reached once the attempts are used up: the instance is unlinked and retired whatever its
  // state, after the notice has been sent.
  ForcedRetireNotice(ctx, base);
  EnterLock(ctx, base, core);
  rex::CallGuest(ctx, base, bm::kSndBListRemove, {set + instance_set_record::kActive, e + instance::kLink});
  Retire(ctx, base, e);
  UnlockLeave(ctx, base, core);
}

// The common shape: an action on matching active members, another on matching pending members.
void ForMatching(PPCContext& /*ctx*/, uint8_t* base, uint32_t set, const std::function<bool(uint32_t)>& match,
                 const std::function<void(uint32_t)>& active, const std::function<void(uint32_t)>& pending) {
  Walk(base, set, instance_set_record::kActive, [&](uint32_t e) {
    // An empty action skips its list's members without calling the matcher. Because this goes
    // through Walk, an action may unlink the member it is given.
    if (active && match(e)) active(e);
  });
  Walk(base, set, instance_set_record::kPending, [&](uint32_t e) {
    if (pending && match(e)) pending(e);
  });
}

// The kind selects the key to compare: 0 is key A, 1 is key D and 2 is key C. Any other kind
// matches nothing. kAny as the key selects every member for a valid kind.
void SndBInstanceSetStopByKey(PPCContext& ctx, uint8_t* base) {
  const uint32_t set = rex::Low32(ctx.r3), kind = rex::Low32(ctx.r4), key = rex::Low32(ctx.r5);
  auto match = [&](uint32_t e) {
    switch (kind) {
      case 0: return MatchKeys(base, e, key, kAny, kAny);
      case 1: return KeyMatches(key, L(base, e + instance::kKeyD));
      case 2: return MatchKeys(base, e, kAny, kAny, key);
      default: return false;
    }
  };
  Walk(base, set, instance_set_record::kActive, [&](uint32_t e) {
    if (match(e)) rex::CallGuest(ctx, base, addr::kSndBInstanceStop, {e});
  });
  Walk(base, set, instance_set_record::kPending, [&](uint32_t e) {
    // Kind 2 stops active instances but leaves pending ones in place; ReleasePendingByKeyC is the
    // routine that drops those.
    if (kind <= 1 && match(e)) ReleasePending(ctx, base, set, e);
  });
}

// Shared body of the stop and halt routines: the given guest function is called on matching active
// instances, while matching pending ones are released outright, as they have not begun.
void ByKeys(PPCContext& ctx, uint8_t* base, uint32_t set, uint32_t a, uint32_t b, uint32_t c, uint32_t active_fn) {
  ForMatching(
      ctx, base, set, [&](uint32_t e) { return MatchKeys(base, e, a, b, c); },
      [&](uint32_t e) { rex::CallGuest(ctx, base, active_fn, {e}); },
      [&](uint32_t e) { ReleasePending(ctx, base, set, e); });
}

void SndBInstanceSetHaltByKeyA(PPCContext& ctx, uint8_t* base) {
  ByKeys(ctx, base, rex::Low32(ctx.r3), rex::Low32(ctx.r4), kAny, kAny, addr::kSndBInstanceHalt);
}
// Keys A and B come from the unit in the parameter record and key C from the caller, so kAny for
// key C reaches all instances of that request.
void SndBInstanceSetStopByParams(PPCContext& ctx, uint8_t* base) {
  const uint32_t params = rex::Low32(ctx.r4);
  ByKeys(ctx, base, rex::Low32(ctx.r3), ParamsKeyA(base, params), ParamsKeyB(base, params), rex::Low32(ctx.r5), addr::kSndBInstanceStop);
}
void SndBInstanceSetHaltByParams(PPCContext& ctx, uint8_t* base) {
  const uint32_t params = rex::Low32(ctx.r4);
  ByKeys(ctx, base, rex::Low32(ctx.r3), ParamsKeyA(base, params), ParamsKeyB(base, params), rex::Low32(ctx.r5), addr::kSndBInstanceHalt);
}
// The null action leaves active instances with this key running.
void SndBInstanceSetReleasePendingByKeyC(PPCContext& ctx, uint8_t* base) {
  const uint32_t set = rex::Low32(ctx.r3), key_c = rex::Low32(ctx.r4);
  ForMatching(
      ctx, base, set, [&](uint32_t e) { return MatchKeys(base, e, kAny, kAny, key_c); }, nullptr,
      [&](uint32_t e) { ReleasePending(ctx, base, set, e); });
}
// The group is compared for plain equality, so kAny is no wildcard here. Each matching active
// instance is waited for in turn before the pending ones are released, so the call can take many
// sleeps.
void SndBInstanceSetStopWaitByGroup(PPCContext& ctx, uint8_t* base) {
  const uint32_t set = rex::Low32(ctx.r3), group = rex::Low32(ctx.r4);
  ForMatching(
      ctx, base, set, [&](uint32_t e) { return L(base, e + instance::kGroup) == group; },
      [&](uint32_t e) { StopAndWait(ctx, base, set, e); }, [&](uint32_t e) { ReleasePending(ctx, base, set, e); });
}
// Here kAny does act as a wildcard and would stop and wait for every active instance, then release
// every pending one.
void SndBInstanceSetStopWaitByKeyA(PPCContext& ctx, uint8_t* base) {
  const uint32_t set = rex::Low32(ctx.r3), key = rex::Low32(ctx.r4);
  ForMatching(
      ctx, base, set, [&](uint32_t e) { return MatchKeys(base, e, key, kAny, kAny); },
      [&](uint32_t e) { StopAndWait(ctx, base, set, e); }, [&](uint32_t e) { ReleasePending(ctx, base, set, e); });
}
// Only key A is taken from the parameter record; B and C are passed in, so one record can be
// applied to several requests of the same unit.
void SndBInstanceSetReconfigure(PPCContext& ctx, uint8_t* base) {
  const uint32_t set = rex::Low32(ctx.r3), params = rex::Low32(ctx.r4), b = rex::Low32(ctx.r5), c = rex::Low32(ctx.r6);
  const uint32_t a = ParamsKeyA(base, params);
  const uint32_t core = SetCore(base, set);
  ForMatching(
      ctx, base, set, [&](uint32_t e) { return MatchKeys(base, e, a, b, c); },
      [&](uint32_t e) {
        // The lock is held for one active instance at a time, not for the whole walk. Pending
        // instances take the new parameters through a different virtual slot, without this lock.
        CoreSlot(ctx, base, core, sound_manager::kSlotLock);
        rex::CallVirtual(ctx, base, e, instance::kSlotConfigure, {params});
        CoreSlot(ctx, base, core, sound_manager::kSlotUnlock);
      },
      [&](uint32_t e) { rex::CallVirtual(ctx, base, e, instance::kSlotUpdatePending, {params}); });
}
// Active and pending instances need different setters for the same flag, so a change to one path
// usually has to be mirrored in the other.
void SndBInstanceSetApplyHeldFlag(PPCContext& ctx, uint8_t* base) {
  const uint32_t set = rex::Low32(ctx.r3), a = rex::Low32(ctx.r4), b = rex::Low32(ctx.r5), c = rex::Low32(ctx.r6), flag = rex::Low32(ctx.r7);
  ForMatching(
      ctx, base, set, [&](uint32_t e) { return MatchKeys(base, e, a, b, c); },
      [&](uint32_t e) { rex::CallGuest(ctx, base, addr::kSndBInstanceSetHeldFlag, {e, flag}); },
      [&](uint32_t e) { rex::CallGuest(ctx, base, addr::kSndBInstanceSetPendingHeldFlag, {e, flag}); });
}
void SndBInstanceSetApplyGainFactor(PPCContext& ctx, uint8_t* base) {
  const uint32_t set = rex::Low32(ctx.r3), key = rex::Low32(ctx.r4);
  // The factor arrives in f1, which the guest calls made along the way may overwrite. It is saved
  // here and loaded again for each instance.
  const double factor = ctx.f1;
  const uint32_t core = SetCore(base, set);
  auto gain = [&](uint32_t e) {
    ctx.f1 = factor;
    rex::CallGuest(ctx, base, addr::kSndBInstanceSetGainFactor, {e});
  };
  ForMatching(
      ctx, base, set, [&](uint32_t e) { return MatchKeys(base, e, key, kAny, kAny); },
      [&](uint32_t e) {
        // Active instances are changed under the core's lock slot; pending ones get the same gain
        // call without it.
        CoreSlot(ctx, base, core, sound_manager::kSlotLock);
        gain(e);
        CoreSlot(ctx, base, core, sound_manager::kSlotUnlock);
      },
      gain);
}

// ---- queries ----

uint32_t NthOldest(const uint8_t* base, uint32_t set, uint32_t a, uint32_t b, uint32_t c, uint32_t n) {
  uint32_t count = 0;
  for (uint32_t link = L(base, set + instance_set_record::kActive + list::kLast); link != 0; link = L(base, link + list::kNodePrevious)) {
    const uint32_t e = OfLink(link);
    if (!MatchKeys(base, e, a, b, c)) continue;
    if (count == n) return e;
    ++count;
  }
  return 0;
}
// Walks from the opposite end to NthOldest and returns the first match, or zero if none. Pending
// instances are not searched.
uint32_t Newest(const uint8_t* base, uint32_t set, uint32_t a, uint32_t b, uint32_t c) {
  for (uint32_t link = L(base, set + instance_set_record::kActive + list::kFirst); link != 0; link = L(base, link + list::kNodeNext)) {
    if (MatchKeys(base, OfLink(link), a, b, c)) return OfLink(link);
  }
  return 0;
}

void SndBInstanceSetNthOldest(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = NthOldest(base, rex::Low32(ctx.r3), rex::Low32(ctx.r4), rex::Low32(ctx.r5), rex::Low32(ctx.r6), rex::Low32(ctx.r7));
}
void SndBInstanceSetNewest(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = Newest(base, rex::Low32(ctx.r3), rex::Low32(ctx.r4), rex::Low32(ctx.r5), rex::Low32(ctx.r6));
}

// Tells whether an instance for this parameter record and key C is still in use, in either list.
// An idle or finished instance that has not yet been unlinked does not count.
void SndBInstanceSetIsLive(PPCContext& ctx, uint8_t* base) {
  const uint32_t set = rex::Low32(ctx.r3), params = rex::Low32(ctx.r4), c = rex::Low32(ctx.r5);
  const uint32_t a = ParamsKeyA(base, params), b = ParamsKeyB(base, params);
  bool live = false;
  Walk(base, set, instance_set_record::kActive, [&](uint32_t e) {
    const uint32_t s = StateOf(base, e);
    // This is a range test, so it relies on the numeric order of the state values: every state
    // from kBegun to kStopping counts as live. Renumbering the states or inserting one between
    // them changes the answer.
    if (MatchKeys(base, e, a, b, c) && s >= instance::kBegun && s <= instance::kStopping) live = true;
  });
  Walk(base, set, instance_set_record::kPending, [&](uint32_t e) {
    const uint32_t s = StateOf(base, e);
    if (MatchKeys(base, e, a, b, c) && (s == instance::kWaiting || s == instance::kReady)) live = true;
  });
  ctx.r3 = live;
}

// The result is returned in f1, not r3. Without an nth match it is the guest's zero constant;
// otherwise it is what the source-value call leaves there.
void SndBInstanceSetNthSourceValue(PPCContext& ctx, uint8_t* base) {
  const uint32_t e = NthOldest(base, rex::Low32(ctx.r3), rex::Low32(ctx.r4), kAny, kAny, rex::Low32(ctx.r5));
  if (e == 0) {
    ctx.f1 = double(rex::LoadF32(base, addr::kZeroF));
    return;
  }
  rex::CallGuest(ctx, base, addr::kSndBInstanceSourceValue, {e});
}

// The low word of the player's single converted to a 64-bit integer.
uint32_t PlayerFloatWord(PPCContext& ctx, uint8_t* base, uint32_t e) {
  // The player's value comes back in f1 and is narrowed to single before conversion. Only the low
  // 32 bits survive, so 4294967296.0 gives 0.
  rex::CallGuest(ctx, base, addr::kSndBInstancePlayerFloat28, {e});
  return uint32_t(uint64_t(TruncSat64(float(ctx.f1))));
}

void SndBInstanceSetNewestQueueWord50(PPCContext& ctx, uint8_t* base) {
  // The output address is taken from r6 before any guest call can reuse that register. The word is
  // written in both cases, as 0 without a match, and r3 tells a real 0 from a missing instance.
  const uint32_t out = rex::Low32(ctx.r6);
  const uint32_t e = Newest(base, rex::Low32(ctx.r3), rex::Low32(ctx.r4), rex::Low32(ctx.r5), kAny);
  S(base, out, e != 0 ? rex::CallGuestU32(ctx, base, addr::kSndBInstanceQueueWord50, {e}) : 0);
  ctx.r3 = e != 0;
}

// Shared body of the two queries below. It writes a word from the newest match and that player's
// converted float; none_b is what the second output receives when nothing matches. The flag
// chooses whether success returns the instance itself or a plain 1; failure returns 0 either way.
void NewestWithFloat(PPCContext& ctx, uint8_t* base, uint32_t word_fn, uint32_t none_b, bool result_instance) {
  const uint32_t out_a = rex::Low32(ctx.r6), out_b = rex::Low32(ctx.r7);
  const uint32_t e = Newest(base, rex::Low32(ctx.r3), rex::Low32(ctx.r4), rex::Low32(ctx.r5), kAny);
  if (e == 0) {
    S(base, out_a, 0);
    S(base, out_b, none_b);
    ctx.r3 = 0;
    return;
  }
  S(base, out_a, rex::CallGuestU32(ctx, base, word_fn, {e}));
  S(base, out_b, PlayerFloatWord(ctx, base, e));
  ctx.r3 = result_instance ? e : 1;
}
// Without a match the outputs are 0 and 1; with one, r3 is the instance.
void SndBInstanceSetNewestQueueWord64Float(PPCContext& ctx, uint8_t* base) {
  NewestWithFloat(ctx, base, addr::kSndBInstanceQueueWord64, 1, true);
}
// Without a match both outputs are 0; with one, r3 is 1.
void SndBInstanceSetNewestQueueWord50Float(PPCContext& ctx, uint8_t* base) {
  NewestWithFloat(ctx, base, addr::kSndBInstanceQueueWord50, 0, false);
}

void SndBInstanceSetLongestRatio(PPCContext& ctx, uint8_t* base) {
  const uint32_t set = rex::Low32(ctx.r3), a = rex::Low32(ctx.r4), b = rex::Low32(ctx.r5), out_a = rex::Low32(ctx.r6), out_b = rex::Low32(ctx.r7);
  // The outputs start as the pair 0 and 1, a ratio of zero with a usable divisor, and keep it if
  // no instance beats zero. The answer is delivered through these two words; r3 is not set as a
  // result.
  S(base, out_a, 0);
  S(base, out_b, 1);
  float best = 0.0f;
  // Each pass searches again from the oldest active instance for the next index, and ends at the
  // first index without a match. The list must therefore not change order between passes.
  for (uint32_t i = 0;; ++i) {
    const uint32_t e = NthOldest(base, set, a, b, kAny, i);
    if (e == 0) break;
    const uint32_t v = rex::CallGuestU32(ctx, base, addr::kSndBInstanceClientValue, {e, a, b, kAny});
    const uint32_t t = PlayerFloatWord(ctx, base, e);
    // With v and t of 300 and 100 the ratio is 3; a later 500 and 250 gives 2 and leaves the
    // outputs at 300 and 100. A zero t with a non-zero v gives infinity, which beats any finite
    // ratio. Equal ratios keep the older instance.
    const float r = float(double(float(v)) / double(float(t)));
    if (r > best) {  // a NaN never wins
      S(base, out_a, v);
      S(base, out_b, t);
      best = r;
    }
  }
}

}  // namespace
// Pairs each guest address with its routine above. Start, Admit and RetireSynchronously reach
// Admit, FindVictim and TryRetire by address, not by direct C++ calls, so a wrong pairing here
// would also misdirect calls made within this code.
REX_GUEST_FUNCTION(addr::kSndBInstanceSetUpdate, SndBInstanceSetUpdate)
REX_GUEST_FUNCTION(addr::kSndBInstanceSetStart, SndBInstanceSetStart)
REX_GUEST_FUNCTION(addr::kSndBInstanceSetDestroy, SndBInstanceSetDestroy)
REX_GUEST_FUNCTION(addr::kSndBInstanceSetCountSounding, SndBInstanceSetCountSounding)
REX_GUEST_FUNCTION(addr::kSndBInstanceSetTryRetire, SndBInstanceSetTryRetire)
REX_GUEST_FUNCTION(addr::kSndBInstanceSetFindVictim, SndBInstanceSetFindVictim)
REX_GUEST_FUNCTION(addr::kSndBInstanceSetAdmit, SndBInstanceSetAdmit)
REX_GUEST_FUNCTION(addr::kSndBInstanceSetStopByKey, SndBInstanceSetStopByKey)
REX_GUEST_FUNCTION(addr::kSndBInstanceSetHaltByKeyA, SndBInstanceSetHaltByKeyA)
REX_GUEST_FUNCTION(addr::kSndBInstanceSetStopByParams, SndBInstanceSetStopByParams)
REX_GUEST_FUNCTION(addr::kSndBInstanceSetHaltByParams, SndBInstanceSetHaltByParams)
REX_GUEST_FUNCTION(addr::kSndBInstanceSetReleasePendingByKeyC, SndBInstanceSetReleasePendingByKeyC)
REX_GUEST_FUNCTION(addr::kSndBInstanceSetStopWaitByGroup, SndBInstanceSetStopWaitByGroup)
REX_GUEST_FUNCTION(addr::kSndBInstanceSetStopWaitByKeyA, SndBInstanceSetStopWaitByKeyA)
REX_GUEST_FUNCTION(addr::kSndBInstanceSetReconfigure, SndBInstanceSetReconfigure)
REX_GUEST_FUNCTION(addr::kSndBInstanceSetApplyHeldFlag, SndBInstanceSetApplyHeldFlag)
REX_GUEST_FUNCTION(addr::kSndBInstanceSetApplyGainFactor, SndBInstanceSetApplyGainFactor)
REX_GUEST_FUNCTION(addr::kSndBInstanceSetNthOldest, SndBInstanceSetNthOldest)
REX_GUEST_FUNCTION(addr::kSndBInstanceSetNewest, SndBInstanceSetNewest)
REX_GUEST_FUNCTION(addr::kSndBInstanceSetIsLive, SndBInstanceSetIsLive)
REX_GUEST_FUNCTION(addr::kSndBInstanceSetNthSourceValue, SndBInstanceSetNthSourceValue)
REX_GUEST_FUNCTION(addr::kSndBInstanceSetNewestQueueWord50, SndBInstanceSetNewestQueueWord50)
REX_GUEST_FUNCTION(addr::kSndBInstanceSetNewestQueueWord64Float, SndBInstanceSetNewestQueueWord64Float)
REX_GUEST_FUNCTION(addr::kSndBInstanceSetNewestQueueWord50Float, SndBInstanceSetNewestQueueWord50Float)
REX_GUEST_FUNCTION(addr::kSndBInstanceSetLongestRatio, SndBInstanceSetLongestRatio)
}  // namespace game::sound_b_processing
