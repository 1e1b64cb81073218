// The sound instance: creation and initialisation from its parameters, the per-frame step that runs
// its timed events and follows its player, run control, the held flag and gain, its getters, its
// release and the undo of its initialisation.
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

constexpr uint32_t kAllocMode = 2;
constexpr uint32_t kAlignment = 4;

// Delay units into clock units.
uint32_t EventTime(const uint8_t* base, float delay) {
  // The scale is read from guest memory at each call. The converted value is signed and is only
  // carried as unsigned.
  const float scaled = delay * rex::LoadF32(base, addr::kInstanceDelayScale);
  return uint32_t(TruncSat32(scaled));
}

// A timed event of the kind with the delay's clock units, appended to the instance's list; 0 when
// none could be made.
uint32_t ScheduleEvent(PPCContext& ctx, uint8_t* base, uint32_t e, uint32_t allocator, uint32_t kind, float delay) {
  // The delay is added before the event is appended, so an event in the list already has its time.
  // The caller owns no part of the result: the list keeps the event until DropEvent.
  const uint32_t ev = rex::CallGuestU32(ctx, base, addr::kSndBTimedEventCreate, {allocator, kind});
  if (ev == 0) return 0;
  rex::CallGuest(ctx, base, addr::kSndBTimedEventAdd, {ev, EventTime(base, delay)});
  // The list is threaded through a node inside the event, so it holds the address ev + kLink and
  // not ev itself. EventOfLink reverses this.
  rex::CallGuest(ctx, base, addr::kSndBListAppend2, {e + instance::kEvents, ev + timed_event::kLink});
  return ev;
}

// Zero stays zero, because subtracting the node offset from an empty link would give a false
// address.
uint32_t EventOfLink(uint32_t link) { return link != 0 ? link - timed_event::kLink : 0; }

// Takes the event out of the instance's list and releases it.
void DropEvent(PPCContext& ctx, uint8_t* base, uint32_t e, uint32_t ev) {
  // Unlinking comes first, since the node lies inside the event and the list must not point into
  // it once it is released.
  rex::CallGuest(ctx, base, bm::kSndBListRemove, {e + instance::kEvents, ev + timed_event::kLink});
  rex::CallVirtual(ctx, base, ev, timed_event::kSlotRelease);
}

void DropAllEvents(PPCContext& ctx, uint8_t* base, uint32_t e) {
  uint32_t link = L(base, e + instance::kEvents + list::kFirst);
  while (link != 0) {
    // The next link is read before the drop, because the node may be gone afterwards.
    const uint32_t next = L(base, link + list::kNodeNext);
    DropEvent(ctx, base, e, EventOfLink(link));
    link = next;
  }
}

// The priority is the 32-bit sum of two fields. It accepts the caller's record as well as the
// instance's own copy.
void SetPriorityFrom(PPCContext& ctx, uint8_t* base, uint32_t player, uint32_t params) {
  const uint32_t priority = L(base, params + instance_params::kPriorityA) + L(base, params + instance_params::kPriorityB);
  rex::CallGuest(ctx, base, addr::kSndBPlayerSetPriority, {player, priority});
}

// Tells the client that this instance is going and then clears the pointer, so a second call does
// nothing. That lets release, undo and SndBReleaseHeld24 all call it without tracking who came
// first. The caller chooses key_b; the other keys come from the instance.
void ForgetClient(PPCContext& ctx, uint8_t* base, uint32_t e, uint32_t key_b) {
  const uint32_t client = L(base, e + instance::kClient);
  if (client == 0) return;
  rex::CallVirtual(ctx, base, client, instance::kClientSlotForget,
                   {L(base, e + instance::kKeyA), key_b, L(base, e + instance::kKeyD), e});
  S(base, e + instance::kClient, 0);
}

// Takes the manager, a tag, the parameter record and four keys in r3 to r9, and returns the new
// instance in r3, or 0 on failure. The arguments go into locals first because each guest call
// reuses those registers.
void SndBInstanceCreate(PPCContext& ctx, uint8_t* base) {
  const uint32_t manager = rex::Low32(ctx.r3), tag = rex::Low32(ctx.r4), params = rex::Low32(ctx.r5);
  const uint32_t keys[4] = {rex::Low32(ctx.r6), rex::Low32(ctx.r7), rex::Low32(ctx.r8), rex::Low32(ctx.r9)};
  if (manager == 0) {
    ctx.r3 = 0;
    return;
  }
  const uint32_t allocator = L(base, manager + sound_manager::kAllocator);
  const uint32_t e = rex::CallGuestU32(ctx, base, ba::kSndBNew, {instance::kSize, allocator, kAllocMode, addr::kSndBInstanceTag, kAlignment});
  if (e == 0) {
    // The code -3 is sign-extended to 64 bits, as it travels in a 64-bit register.
    rex::CallGuest(ctx, base, ba::kSndBReportCode, {0, addr::kMsgInstanceNoMemory, uint64_t(int64_t(-3))});
    ctx.r3 = 0;
    return;
  }
  // The class pointer must be in place before the first virtual call on the instance. The fields
  // after it are also set before initialisation, because a failed initialisation runs the undo,
  // which reads the player, client, copy, event list and state.
  S(base, e + instance::kClass, addr::kSndBInstanceClass);
  S(base, e + instance::kLink, 0);
  S(base, e + instance::kLink + 4, 0);
  S(base, e + instance::kReserved, 0);
  S(base, e + instance::kManager, manager);
  S(base, e + instance::kTag, tag);
  S(base, e + instance::kClient, L(base, params + instance_params::kClient));
  S(base, e + instance::kPlayer, 0);
  S(base, e + instance::kState, instance::kIdle);
  // The keys are written as four consecutive words starting at kKeyA, so the key fields must stay
  // adjacent and in argument order.
  for (uint32_t i = 0; i < 4; ++i) S(base, e + instance::kKeyA + 4 * i, keys[i]);
  for (uint32_t i = 0; i < 3; ++i) S(base, e + instance::kEvents + 4 * i, 0);
  S(base, e + instance::kGroup, L(base, params + instance_params::kGroup));
  // The step is a signed byte widened to 32 bits: 0xFE becomes -2, stored as 0xFFFFFFFE. Added to
  // a priority of 10, it wraps to 8, so a negative step lowers the priority.
  S(base, e + instance::kPriorityStep, uint32_t(int32_t(int8_t(rex::Load8(base, params + instance_fields::kStep)))));
  rex::Store8(base, e + instance::kName, 0);
  S(base, e + instance::kUnit, 0);
  S(base, e + instance::kParamsCopy, 0);
  // Both factors start at 1, so the product in SndBInstanceSetGainFactor is defined even before a
  // configuration has stored a level.
  rex::StoreF32(base, e + instance::kGainA, 1.0f);
  rex::StoreF32(base, e + instance::kGainB, 1.0f);
  if (rex::CallVirtual(ctx, base, e, instance::kSlotInit, {params}) == 0) {
    // Flag 1 asks the delete slot to free the memory too. Initialisation has already cleaned up
    // after itself by this point, unless it stopped at a missing manager.
    rex::CallVirtual(ctx, base, e, instance::kSlotDelete, {1});
    ctx.r3 = 0;
    return;
  }
  ctx.r3 = e;
}

// Either creates the player at once or schedules a delayed start with a private copy of the
// record. It returns false without cleaning up; SndBInstanceInit then calls the undo slot, which
// copes with whatever part was built.
bool InitBody(PPCContext& ctx, uint8_t* base, uint32_t e, uint32_t params) {
  const uint32_t allocator = L(base, L(base, e + instance::kManager) + sound_manager::kAllocator);
  const uint32_t unit = L(base, params + instance_fields::kUnit);
  S(base, e + instance::kUnit, unit);
  // A step of zero schedules nothing, whatever its delay. A non-zero step needs its event, and
  // failing to make one fails the initialisation.
  if (L(base, e + instance::kPriorityStep) != 0 &&
      ScheduleEvent(ctx, base, e, allocator, timed_event::kPriorityStep, rex::LoadF32(base, params + instance_fields::kStepDelay)) == 0) {
    return false;
  }
  const float delay = rex::LoadF32(base, params + instance_fields::kStartDelay);
  if (delay == 0.0f) {  // only exactly zero (either sign) starts at once; NaN waits like any other delay
    const uint32_t player = rex::Low32(rex::CallVirtual(ctx, base, e, instance::kSlotCreatePlayer, {params}));
    // Stored before the test, so a failed creation leaves 0 here and the undo has no player to
    // release.
    S(base, e + instance::kPlayer, player);
    if (player == 0) return false;
    rex::CallVirtual(ctx, base, e, instance::kSlotConfigure, {params});
    // SndBInstanceConfigure returns early for a player without a voice, before it reaches the
    // priority, so the priority is set here in either case. The state stays kIdle until the
    // instance is begun.
    SetPriorityFrom(ctx, base, player, params);
    return true;
  }
  // From here a failure can leave an event in the list; the undo drops it.
  if (ScheduleEvent(ctx, base, e, allocator, timed_event::kDelayedStart, delay) == 0) return false;
  // The record is needed again when the delay has run out, so the instance keeps its own copy
  // rather than the caller's address. SndBInstanceUpdatePending can refresh that copy during the
  // wait.
  const uint32_t copy = rex::CallGuestU32(
       ctx, base, ba::kSndBNew, {instance_params::kSize, allocator, kAllocMode, addr::kSndBInstanceCopyTag, kAlignment});
  if (copy == 0) {
    rex::CallGuest(ctx, base, ba::kSndBNotify0, {0, addr::kMsgInstanceCopyNoMemory});
    return false;
  }
  for (uint32_t off = 0; off < instance_params::kSize; off += 4) S(base, copy + off, L(base, params + off));
  S(base, e + instance::kParamsCopy, copy);
  S(base, copy + instance_fields::kClearedInCopy, 0);
  // Set only after the event and the copy both exist, so a failure above leaves the state at
  // kIdle. The unit is then told of the same move from idle to waiting.
  S(base, e + instance::kState, instance::kWaiting);
  rex::CallGuest(ctx, base, kSndBUnitMoveCategory, {unit, instance::kIdle, instance::kWaiting});
  return true;
}

void SndBInstanceInit(PPCContext& ctx, uint8_t* base) {
  const uint32_t e = rex::Low32(ctx.r3), params = rex::Low32(ctx.r4);
  // Without a manager there is no allocator to work with, so this returns 0 before anything is
  // built and without running the undo.
  if (L(base, e + instance::kManager) == 0) {
    ctx.r3 = 0;
    return;
  }
  if (!InitBody(ctx, base, e, params)) {
    rex::CallVirtual(ctx, base, e, instance::kSlotUndoInit);
    ctx.r3 = 0;
    return;
  }
  // The client hears of the start only after the body has succeeded, first through its slot with
  // the unit's three serials and then by being attached to the instance.
  if (const uint32_t client = L(base, e + instance::kClient); client != 0) {
    const uint32_t unit = L(base, e + instance::kUnit);
    rex::CallVirtual(ctx, base, client, instance::kClientSlotStarted,
                     {L(base, unit + audio_b_modules::unit_layout::kUnitSerial), L(base, unit + audio_b_modules::unit_layout::kRequestSerial), L(base, unit + audio_b_modules::unit_layout::kStartSerial)});
    rex::CallGuest(ctx, base, be::kSndBClientAttachInstance, {client, e});
  }
  ctx.r3 = 1;
}

// Ends the instance. Everything that reads its fields, including the unit's move from the current
// state to idle, has to come before the delete slot, which is asked to free the memory.
void SndBInstanceRelease(PPCContext& ctx, uint8_t* base) {
  const uint32_t e = rex::Low32(ctx.r3);
  if (const uint32_t copy = L(base, e + instance::kParamsCopy); copy != 0) {
    rex::CallGuest(ctx, base, ba::kSndBDelete, {copy, instance_params::kSize});
    S(base, e + instance::kParamsCopy, 0);
  }
  ForgetClient(ctx, base, e, L(base, e + instance::kKeyB));
  DropAllEvents(ctx, base, e);
  rex::CallGuest(ctx, base, kSndBUnitMoveCategory,
                 {uint32_t(L(base, e + instance::kUnit)), uint32_t(L(base, e + instance::kState)), instance::kIdle});
  rex::CallVirtual(ctx, base, e, instance::kSlotDelete, {1});
}

// A due event; false leaves it in the list.
void HandleDueEvent(PPCContext& ctx, uint8_t* base, uint32_t e, uint32_t ev) {
  // An event leaves the list only where a branch drops it. A step without a player, or an event of
  // another kind, stays and is advanced again on the next SndBInstanceStep.
  const uint32_t kind = L(base, ev + timed_event::kKind);
  if (kind == timed_event::kPriorityStep) {
    const uint32_t player = L(base, e + instance::kPlayer);
    // A step that falls due while the delayed start has no player yet waits for the player.
    if (player == 0) return;
    // The step is added to the player's present priority, not to the record's, so changes made in
    // the meantime are kept. The event is then dropped, so each event steps the priority once.
    const uint32_t now = rex::CallGuestU32(ctx, base, addr::kSndBPlayerGetPriority, {player});
    rex::CallGuest(ctx, base, addr::kSndBPlayerSetPriority, {player, now + L(base, e + instance::kPriorityStep)});
    DropEvent(ctx, base, e, ev);
  } else if (kind == timed_event::kDelayedStart) {
    const uint32_t copy = L(base, e + instance::kParamsCopy);
    // The player is built from the private copy, so it starts with the values last written there
    // by an update or a held-flag change.
    const uint32_t player = rex::Low32(rex::CallVirtual(ctx, base, e, instance::kSlotCreatePlayer, {copy}));
    S(base, e + instance::kPlayer, player);
    if (player != 0) {
      rex::CallVirtual(ctx, base, e, instance::kSlotConfigure, {copy});
      SetPriorityFrom(ctx, base, player, copy);
      S(base, e + instance::kState, instance::kReady);  // still counted as waiting until it is begun
    } else {
      rex::CallGuest(ctx, base, ba::kSndBNotify0, {0, addr::kMsgInstanceNoPlayer});
      // With no player the instance falls back to idle, and later steps stop at their test for a
      // player.
      SetState(ctx, base, e, instance::kIdle);
    }
    // Both outcomes end here: the event and the copy are used up. The zero in kParamsCopy is what
    // SndBInstanceUpdatePending and SndBInstanceSetPendingHeldFlag test to see that the wait is
    // over.
    DropEvent(ctx, base, e, ev);
    rex::CallGuest(ctx, base, ba::kSndBDelete, {copy, instance_params::kSize});
    S(base, e + instance::kParamsCopy, 0);
  }
}

// Runs the timed events first and then maps the player's state onto the instance's. The events may
// create the player or change the state, so both fields are read only after the loop.
void SndBInstanceStep(PPCContext& ctx, uint8_t* base) {
  const uint32_t e = rex::Low32(ctx.r3);
  // The clock is asked only when there is an event to advance, and one reading serves the whole
  // list.
  if (L(base, e + instance::kEvents + list::kFirst) != 0) {
    const uint32_t clock = L(base, L(base, e + instance::kManager) + sound_manager::kClock);
    const uint64_t now = rex::CallGuest(ctx, base, addr::kSndBManagerClockTime, {clock});
    uint32_t link = L(base, e + instance::kEvents + list::kFirst);
    while (link != 0) {
      // Read before the event is handled, because handling may unlink and release it.
      const uint32_t next = L(base, link + list::kNodeNext);
      const uint32_t ev = EventOfLink(link);
      const int32_t remaining = int32_t(rex::CallGuestU32(ctx, base, addr::kSndBTimedEventAdvance, {ev, now}));
      // An event is due only once its remaining time is below zero: at 0 it waits for another
      // step, at -1 it is handled.
      if (remaining < 0) HandleDueEvent(ctx, base, e, ev);
      link = next;
    }
  }
  const uint32_t player = L(base, e + instance::kPlayer);
  const uint32_t old = L(base, e + instance::kState);
  // A player made by a delayed start is left alone until SndBInstanceBegin. Without this test its
  // state could overwrite kReady.
  if (player == 0 || old == instance::kReady) return;
  // Only a player of kind 0 is updated from here; for other kinds the state is read as it stands.
  if (L(base, player + player::kKind) == 0) rex::CallGuest(ctx, base, addr::kSndBPlayerUpdate, {player});
  uint32_t next = old;
  switch (L(base, player + player::kState)) {
    case player::kIdle: next = instance::kIdle; break;
    // A playing player moves the instance on only from kBegun. A halted or stopping instance keeps
    // its state even if the player still reports playing, while idle, finished and failed replace
    // any earlier state.
    case player::kPlaying: next = old == instance::kBegun ? instance::kPlaying : old; break;
    case player::kFinished: next = instance::kFinished; break;
    case player::kFailed: next = instance::kFailed; break;
    default: break;  // started, or a value the player does not use
  }
  if (next != old) SetState(ctx, base, e, next);
}

// Starts the player and then records kBegun, the state from which SndBInstanceStep can go on to
// kPlaying. It expects kPlayer to be set already, either by initialisation or by the delayed
// start.
void SndBInstanceBegin(PPCContext& ctx, uint8_t* base) {
  const uint32_t e = rex::Low32(ctx.r3);
  rex::CallGuest(ctx, base, addr::kSndBPlayerStart, {L(base, e + instance::kPlayer)});
  SetState(ctx, base, e, instance::kBegun);
}

// Halt and stop: the player's request under the inner lock, the unit told after the unlock.
void LockedRequest(PPCContext& ctx, uint8_t* base, uint32_t request, uint32_t state) {
  const uint32_t e = rex::Low32(ctx.r3);
  const uint32_t core = CoreOf(base, e);
  CoreSlot(ctx, base, core, sound_manager::kSlotLock);
  // The request is skipped when there is no player, but the state still changes and the unit is
  // still told.
  if (const uint32_t player = L(base, e + instance::kPlayer); player != 0) rex::CallGuest(ctx, base, request, {player});
  // The old state is read and replaced under the same lock, so the pair given to the unit below
  // describes one real change.
  const uint32_t old = L(base, e + instance::kState);
  S(base, e + instance::kState, state);
  CoreSlot(ctx, base, core, sound_manager::kSlotUnlock);
  rex::CallGuest(ctx, base, kSndBUnitMoveCategory, {uint32_t(L(base, e + instance::kUnit)), old, state});
}
void SndBInstanceHalt(PPCContext& ctx, uint8_t* base) { LockedRequest(ctx, base, addr::kSndBPlayerHalt, instance::kHalted); }
void SndBInstanceStop(PPCContext& ctx, uint8_t* base) { LockedRequest(ctx, base, addr::kSndBPlayerStop, instance::kStopping); }

// Ends in kStopping like SndBInstanceStop, but sends the player a different request and does not
// take the manager's lock.
void SndBInstanceStopFeed(PPCContext& ctx, uint8_t* base) {
  const uint32_t e = rex::Low32(ctx.r3);
  if (const uint32_t player = L(base, e + instance::kPlayer); player != 0) {
    rex::CallGuest(ctx, base, addr::kSndBPlayerStopFeed, {player});
  }
  SetState(ctx, base, e, instance::kStopping);
}

// Works on the player under the lock. Callers that may still be waiting for a delayed start use
// SndBInstanceSetPendingHeldFlag, which comes here only once a player exists.
void SndBInstanceSetHeldFlag(PPCContext& ctx, uint8_t* base) {
  const uint32_t e = rex::Low32(ctx.r3), flag = rex::Low32(ctx.r4);
  const uint32_t core = CoreOf(base, e);
  CoreSlot(ctx, base, core, sound_manager::kSlotLock);
  rex::CallGuest(ctx, base, addr::kSndBPlayerSetHeldFlag, {L(base, e + instance::kPlayer), flag});
  CoreSlot(ctx, base, core, sound_manager::kSlotUnlock);
}

// A pending instance whose copy has gone (its delayed start made the player) takes the flag through
// the player instead of writing through the released copy.
void SndBInstanceSetPendingHeldFlag(PPCContext& ctx, uint8_t* base) {
  const uint32_t e = rex::Low32(ctx.r3), flag = rex::Low32(ctx.r4);
  if (const uint32_t copy = L(base, e + instance::kParamsCopy); copy != 0) {
    // Only the low byte is kept, so 0x100 would be stored as 0. The player receives the flag when
    // the delayed start configures it from this copy.
    rex::Store8(base, copy + instance_fields::kHeld, uint8_t(flag));
  } else if (L(base, e + instance::kPlayer) != 0) {
    rex::CallGuest(ctx, base, addr::kSndBInstanceSetHeldFlag, {e, flag});
  }
}

// The factor is stored before any test, so one set during a delayed start is not lost: the
// configuration multiplies it in when the player arrives.
void SndBInstanceSetGainFactor(PPCContext& ctx, uint8_t* base) {
  const uint32_t e = rex::Low32(ctx.r3);
  rex::StoreF32(base, e + instance::kGainB, float(ctx.f1));
  const uint32_t player = L(base, e + instance::kPlayer);
  if (player == 0 || rex::CallGuest(ctx, base, addr::kSndBPlayerHasVoice, {player}) == 0) return;
  // f1 is loaded after the voice query, since that call may overwrite it. Both factors come from
  // the instance, so repeated calls do not accumulate: level 0.5 with factor 0.8 and then 0.4
  // gives 0.4 and then 0.2.
  ctx.f1 = double(rex::LoadF32(base, e + instance::kGainB) * rex::LoadF32(base, e + instance::kGainA));
  rex::CallGuest(ctx, base, addr::kSndBPlayerSetParam08, {player});
  const uint32_t state = L(base, e + instance::kState);
  if (state >= instance::kBegun && state <= instance::kStopping) rex::CallGuest(ctx, base, addr::kSndBPlayerMarkChanged, {player});
}

void SndBInstanceState(PPCContext& ctx, uint8_t* base) { ctx.r3 = L(base, rex::Low32(ctx.r3) + instance::kState); }
void SndBInstanceKeyA(PPCContext& ctx, uint8_t* base) { ctx.r3 = L(base, rex::Low32(ctx.r3) + instance::kKeyA); }
void SndBPlaybackSecondKey(PPCContext& ctx, uint8_t* base) { ctx.r3 = L(base, rex::Low32(ctx.r3) + instance::kKeyB); }
// The player's answer stays in r3 as this function's own result; the source value and queue word
// getters below work the same way.
void SndBInstancePriority(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, addr::kSndBPlayerGetPriority, {L(base, rex::Low32(ctx.r3) + instance::kPlayer)});
}
// Returns the address of the name inside the instance, not a copy, so it is valid only as long as
// the instance. An unnamed instance gives the address of an empty text.
void SndBInstanceName(PPCContext& ctx, uint8_t*) { ctx.r3 = rex::Low32(ctx.r3) + instance::kName; }
void SndBInstancePlayerWord20(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = L(base, L(base, rex::Low32(ctx.r3) + instance::kPlayer) + player::kClientKey);
}

// 0xFFFFFFFF on the wanted side matches anything. It is no wildcard on the stored side: a wanted 5
// does not match a stored 0xFFFFFFFF.
bool KeyMatches(uint32_t want, uint32_t have) { return want == 0xFFFFFFFFu || want == have; }
// Compares the first three keys, and all of them must match: (7, 0xFFFFFFFF, 0xFFFFFFFF) finds
// every instance whose key A is 7. The fourth key has its own test below.
void SndBInstanceMatchKeys(PPCContext& ctx, uint8_t* base) {
  const uint32_t e = rex::Low32(ctx.r3);
  ctx.r3 = KeyMatches(rex::Low32(ctx.r4), L(base, e + instance::kKeyA)) && KeyMatches(rex::Low32(ctx.r5), L(base, e + instance::kKeyB)) &&
           KeyMatches(rex::Low32(ctx.r6), L(base, e + instance::kKeyC));
}
void SndBInstanceMatchKeyD(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = KeyMatches(rex::Low32(ctx.r4), L(base, rex::Low32(ctx.r3) + instance::kKeyD));
}
void SndBInstanceSourceValue(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, addr::kSndBPlayerSourceValue, {L(base, rex::Low32(ctx.r3) + instance::kPlayer)});
}
void SndBInstanceQueueWord50(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, addr::kSndBPlayerQueueWord50, {L(base, rex::Low32(ctx.r3) + instance::kPlayer)});
}
void SndBInstanceQueueWord64(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, addr::kSndBPlayerQueueWord64, {L(base, rex::Low32(ctx.r3) + instance::kPlayer)});
}
// The result goes back in f1, widened from the stored single-precision value.
void SndBInstancePlayerFloat28(PPCContext& ctx, uint8_t* base) {
  ctx.f1 = double(rex::LoadF32(base, L(base, rex::Low32(ctx.r3) + instance::kPlayer) + player::kValue28));
}
// The client's value query with the caller's further arguments as they stand.
void SndBInstanceClientValue(PPCContext& ctx, uint8_t* base) {
  // Only r3 is used here, so the caller's other argument registers reach the client's slot
  // unchanged. Without a client the answer is 0.
  const uint32_t client = L(base, rex::Low32(ctx.r3) + instance::kClient);
  if (client == 0) {
    ctx.r3 = 0;
    return;
  }
  rex::CallVirtual(ctx, base, client, instance::kClientSlotValue);
}

// Takes back whatever initialisation managed to build. Each part is tested for zero and cleared
// once released, so it works after a failure at any point and can be repeated.
void SndBInstanceUndoInit(PPCContext& ctx, uint8_t* base) {
  const uint32_t e = rex::Low32(ctx.r3);
  if (const uint32_t player = L(base, e + instance::kPlayer); player != 0) {
    rex::CallVirtual(ctx, base, e, instance::kSlotReleasePlayer, {player});
    S(base, e + instance::kPlayer, 0);
  }
  ForgetClient(ctx, base, e, L(base, e + instance::kKeyB));
  if (const uint32_t copy = L(base, e + instance::kParamsCopy); copy != 0) {
    rex::CallGuest(ctx, base, ba::kSndBDelete, {copy, instance_params::kSize});
    S(base, e + instance::kParamsCopy, 0);
  }
  DropAllEvents(ctx, base, e);
  const uint32_t state = L(base, e + instance::kState);
  // An idle instance needs no move, and a finished one keeps that state; any other state is set
  // back to idle.
  if (state != instance::kIdle && state != instance::kFinished) SetState(ctx, base, e, instance::kIdle);
}

// Releases the player passed in r4 through its first virtual slot and leaves the instance's
// kPlayer alone; SndBInstanceUndoInit clears that field itself.
void SndBInstanceReleasePlayer(PPCContext& ctx, uint8_t* base) {
  if (const uint32_t player = rex::Low32(ctx.r4); player != 0) rex::CallVirtual(ctx, base, player, 0);
}

// Bit 0 of the flags decides whether the memory is freed. The address is returned either way, so
// after a freeing call it must not be used as an instance.
void SndBInstanceDelete(PPCContext& ctx, uint8_t* base) {
  const uint32_t e = rex::Low32(ctx.r3), flags = rex::Low32(ctx.r4);
  S(base, e + instance::kClass, addr::kSndBInstanceClass);
  if (flags & 1) rex::CallGuest(ctx, base, ba::kSndBDelete, {e, instance::kSize});
  ctx.r3 = e;
}

// Detaches the client with 0xFFFFFFFF in place of key B and leaves the rest of the instance as it
// is. It does nothing if no client is set.
void SndBReleaseHeld24(PPCContext& ctx, uint8_t* base) { ForgetClient(ctx, base, rex::Low32(ctx.r3), 0xFFFFFFFFu); }

}  // namespace
// Ties the functions above to their guest addresses. Calls between them can go by address too, as
// SndBInstanceSetPendingHeldFlag does to reach SndBInstanceSetHeldFlag.
REX_GUEST_FUNCTION(addr::kSndBInstanceCreate, SndBInstanceCreate)
REX_GUEST_FUNCTION(addr::kSndBInstanceInit, SndBInstanceInit)
REX_GUEST_FUNCTION(addr::kSndBInstanceRelease, SndBInstanceRelease)
REX_GUEST_FUNCTION(addr::kSndBInstanceStep, SndBInstanceStep)
REX_GUEST_FUNCTION(addr::kSndBInstanceBegin, SndBInstanceBegin)
REX_GUEST_FUNCTION(addr::kSndBInstanceHalt, SndBInstanceHalt)
REX_GUEST_FUNCTION(addr::kSndBInstanceStop, SndBInstanceStop)
REX_GUEST_FUNCTION(addr::kSndBInstanceStopFeed, SndBInstanceStopFeed)
REX_GUEST_FUNCTION(addr::kSndBInstanceSetHeldFlag, SndBInstanceSetHeldFlag)
REX_GUEST_FUNCTION(addr::kSndBInstanceSetPendingHeldFlag, SndBInstanceSetPendingHeldFlag)
REX_GUEST_FUNCTION(addr::kSndBInstanceSetGainFactor, SndBInstanceSetGainFactor)
REX_GUEST_FUNCTION(addr::kSndBInstanceState, SndBInstanceState)
REX_GUEST_FUNCTION(addr::kSndBInstanceKeyA, SndBInstanceKeyA)
REX_GUEST_FUNCTION(addr::kSndBPlaybackSecondKey, SndBPlaybackSecondKey)
REX_GUEST_FUNCTION(addr::kSndBInstancePriority, SndBInstancePriority)
REX_GUEST_FUNCTION(addr::kSndBInstanceName, SndBInstanceName)
REX_GUEST_FUNCTION(addr::kSndBInstancePlayerWord20, SndBInstancePlayerWord20)
REX_GUEST_FUNCTION(addr::kSndBInstanceMatchKeys, SndBInstanceMatchKeys)
REX_GUEST_FUNCTION(addr::kSndBInstanceMatchKeyD, SndBInstanceMatchKeyD)
REX_GUEST_FUNCTION(addr::kSndBInstanceSourceValue, SndBInstanceSourceValue)
REX_GUEST_FUNCTION(addr::kSndBInstanceQueueWord50, SndBInstanceQueueWord50)
REX_GUEST_FUNCTION(addr::kSndBInstanceQueueWord64, SndBInstanceQueueWord64)
REX_GUEST_FUNCTION(addr::kSndBInstancePlayerFloat28, SndBInstancePlayerFloat28)
REX_GUEST_FUNCTION(addr::kSndBInstanceClientValue, SndBInstanceClientValue)
REX_GUEST_FUNCTION(addr::kSndBInstanceUndoInit, SndBInstanceUndoInit)
REX_GUEST_FUNCTION(addr::kSndBInstanceReleasePlayer, SndBInstanceReleasePlayer)
REX_GUEST_FUNCTION(addr::kSndBInstanceDelete, SndBInstanceDelete)
REX_GUEST_FUNCTION(addr::kSndBReleaseHeld24, SndBReleaseHeld24)
}  // namespace game::sound_b_processing
