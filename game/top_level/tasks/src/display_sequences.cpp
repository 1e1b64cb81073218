// The display sequence tasks the screens start, end and wait for: one plays a single display object
// to its end; the other plays one up to a level from the asset data, pulses it, lets it finish and
// then plays a second one. A third object of another class shares only the entry points.

#include <cmath>

#include "game/assets/addresses.h"
#include "game/assets/id_object_layout.h"
#include "game/graphics/addresses.h"
#include "game/top_level/addresses.h"
#include "game/top_level/tasks_layout.h"
#include "guest/containers.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace game::top_level {
namespace {

using rex::Load32;
using rex::Store32;

// Key 4 serves twice: it goes into each descriptor, and it picks the asset item the levels are
// read from. Both levels are entries of element 24, the first of the two objects, so a change of
// that element also changes where the levels come from.
constexpr uint32_t kSequenceKey = 4;
constexpr uint32_t kSingleElement = 80;
constexpr uint32_t kFirstElement = 24, kSecondElement = 23;
constexpr uint32_t kLevelEntryA = 21, kLevelEntry = 25;
constexpr int32_t kHoldFrames = 180;

// Builds the descriptor in a guest stack frame, so its address holds just for this call. The init
// call comes first and the fields are stored over what it leaves. The key map inside the
// descriptor is released after the create call, which is still handed the descriptor with that map
// in it. An id of 0 means there is no object, and the callers test for it.
uint32_t CreateObject(PPCContext& ctx, uint8_t* base, uint32_t element) {
  rex::GuestStackFrame frame(ctx, base, assets::id_desc::kSize);
  const uint32_t desc = frame.Local();
  rex::CallGuest(ctx, base, assets::addr::kIdObjectDescInit, {desc});
  Store32(base, desc + assets::id_desc::kKey, kSequenceKey);
  Store32(base, desc + assets::id_desc::kElementKey, element);
  Store32(base, desc + assets::id_desc::kFlags, 0x20000);
  Store32(base, desc + assets::id_desc::kQueueSlot, 25);
  Store32(base, desc + assets::id_desc::kSpace, 13);
  const uint32_t id = rex::CallGuestU32(ctx, base, assets::addr::kIdObjectCreate, {desc});
  guest::GuestMap(ctx, base, desc + assets::id_desc::kKeyMap, assets::kKeyMapNodeSize).Release();
  return id;
}

// Clearing the field makes a second call do nothing. The tasks count on this: an update destroys
// its object when it finishes, and the end step calls here again for the case where the task was
// stopped half way.
void DestroyObject(PPCContext& ctx, uint8_t* base, uint32_t task) {
  if (const uint32_t id = Load32(base, task + sequence_task::kObject)) {
    rex::CallGuest(ctx, base, assets::addr::kIdObjectQueueDestroy, {id});
    Store32(base, task + sequence_task::kObject, 0);
  }
}

// The shared word's default sits behind a pointer of the image; an unset pointer gives 0.
void ResetSharedWord(PPCContext& ctx, uint8_t* base) {
  const uint32_t pointer = Load32(base, addr::kSharedWordDefaultPointer);
  rex::CallGuest(ctx, base, graphics::addr::kSharedWordSet, {pointer != 0 ? Load32(base, pointer) : 0u});
}

// State 0 makes the first update create the object. Without this reset a second run would find the
// 2 left by the run before and finish at once, showing nothing.
void GlobalTask3088Start(PPCContext& ctx, uint8_t* base) {
  const uint32_t task = uint32_t(ctx.r3);
  ResetSharedWord(ctx, base);
  Store32(base, task + sequence_task::kState, 0);
  Store32(base, task + sequence_task::kObject, 0);
  ctx.r3 = 1;
}

// State 1 means the object is playing and 2 that the task is done; anything else creates the
// object. Creation falls through to the finish test in the same call, so an object that could not
// be created (id 0) ends the task in its first update. The answer is 1 when done and 0 to be
// called again.
void GlobalTask3088Update(PPCContext& ctx, uint8_t* base) {
  const uint32_t task = uint32_t(ctx.r3);
  const int32_t state = int32_t(Load32(base, task + sequence_task::kState));
  // Tested before the creation branch, which takes every state but 1 and would otherwise play the
  // object again.
  if (state == 2) {
    ctx.r3 = 1;
    return;
  }
  if (state != 1) {
    Store32(base, task + sequence_task::kObject, CreateObject(ctx, base, kSingleElement));
    Store32(base, task + sequence_task::kState, 1);
  }
  const uint32_t id = Load32(base, task + sequence_task::kObject);
  if (id == 0 || rex::CallGuestU8(ctx, base, assets::addr::kIdObjectVcall13, {id}) != 0) {
    DestroyObject(ctx, base, task);
    Store32(base, task + sequence_task::kState, 2);
    ctx.r3 = 1;
    return;
  }
  ctx.r3 = 0;
}

// Also covers a stop before the object has finished. The shared word goes back to its default here
// as it did at the start, so both ends of the task leave it the same.
void GlobalTask3088End(PPCContext& ctx, uint8_t* base) {
  DestroyObject(ctx, base, uint32_t(ctx.r3));
  ResetSharedWord(ctx, base);
  ctx.r3 = 1;
}

// A float result comes back in f1, which holds it as a double, so it is narrowed here and read
// before another call can replace it.
float ItemFloat(PPCContext& ctx, uint8_t* base, uint32_t entry) {
  rex::CallGuest(ctx, base, assets::addr::kAssetItemFloat, {kSequenceKey, kFirstElement, entry});
  return float(ctx.f1);
}

void GlobalTask30E0Start(PPCContext& ctx, uint8_t* base) {
  const uint32_t task = uint32_t(ctx.r3);
  Store32(base, task + sequence_task::kState, 0);
  Store32(base, task + sequence_task::kObject, 0);
  rex::StoreF32(base, task + sequence_task::kLevelA, ItemFloat(ctx, base, kLevelEntryA));
  rex::StoreF32(base, task + sequence_task::kLevel, ItemFloat(ctx, base, kLevelEntry));
  ctx.r3 = 1;
}

// The object's current value, read through the pointer the wrapper answers; a gone object answers
// no pointer, which reads as "not there yet".
bool BelowLevel(PPCContext& ctx, uint8_t* base, uint32_t id, float level) {
  const uint32_t value = rex::CallGuestU32(ctx, base, assets::addr::kIdObjectVcall24, {id});
  if (value == 0) return true;
  return rex::LoadF32(base, value) < level;  // a value that is not a number passes
}

// The stages are a ladder of separate tests, not a switch: a stage that completes sets the next
// state and the following test picks it up in the same call. An early return leaves the state
// alone, so the next update resumes there. If neither object can be created, one call walks 0, 1,
// 2, 3, 4, 5 and answers 1.
void GlobalTask30E0Update(PPCContext& ctx, uint8_t* base) {
  const uint32_t task = uint32_t(ctx.r3);
  const auto state = [&] { return int32_t(Load32(base, task + sequence_task::kState)); };
  const auto set = [&](int32_t s) { Store32(base, task + sequence_task::kState, uint32_t(s)); };
  const auto object = [&] { return Load32(base, task + sequence_task::kObject); };
  ctx.r3 = 0;
  // State 5 counts as inside the range, so a further update after the end skips each stage, finds
  // no object to destroy and answers 1 instead of starting over.
  if (state() < 1 || state() > 5) {
    Store32(base, task + sequence_task::kObject, CreateObject(ctx, base, kFirstElement));
    Store32(base, task + sequence_task::kHold, uint32_t(kHoldFrames));
    set(1);
  }
  if (state() == 1) {
    if (const uint32_t id = object()) {
      if (BelowLevel(ctx, base, id, rex::LoadF32(base, task + sequence_task::kLevel))) return;
      // First half of the pulse. Stage 2 follows in the same update and sends the 0, so no frame
      // passes between the two calls.
      rex::CallGuest(ctx, base, assets::addr::kIdObjectVcall15, {id, 1});
    }
    set(2);
  }
  if (state() == 2) {
    if (const uint32_t id = object()) rex::CallGuest(ctx, base, assets::addr::kIdObjectVcall15, {id, 0});
    set(3);
  }
  if (state() == 3) {
    if (const uint32_t id = object()) {
      if (rex::CallGuestU8(ctx, base, assets::addr::kIdObjectVcall13, {id}) == 0) return;
      // The first object must go before the second is created: both use the one object field, and
      // overwriting it would lose the first id.
      DestroyObject(ctx, base, task);
    }
    Store32(base, task + sequence_task::kObject, CreateObject(ctx, base, kSecondElement));
    set(4);
  }
  if (state() == 4) {
    if (const uint32_t id = object()) {
      if (rex::CallGuestU8(ctx, base, assets::addr::kIdObjectVcall13, {id}) == 0) return;
    }
    set(5);
  }
  // Reached in state 5 alone; it destroys the second object, which stage 4 leaves in the field.
  DestroyObject(ctx, base, task);
  ctx.r3 = 1;
}

void GlobalTask30E0End(PPCContext& ctx, uint8_t* base) {
  DestroyObject(ctx, base, uint32_t(ctx.r3));
  ctx.r3 = 1;
}

// The entry points from here on take no task argument: each names its one static task by address
// and hands back the registry's answer. A stop just posts a request; the object is destroyed in
// the task's end step.
void GlobalTask30E0Stop(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = rex::CallGuestU32(ctx, base, addr::kRegistryRequestEnd, {addr::kGlobalTask30E0});
}
void GlobalTask30E0Alive(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = rex::CallGuestU32(ctx, base, addr::kRegistryIsAlive, {addr::kGlobalTask30E0});
}
void GlobalTask3088Stop(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = rex::CallGuestU32(ctx, base, addr::kRegistryRequestEnd, {addr::kGlobalTask3088});
}
void GlobalTask3088Alive(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = rex::CallGuestU32(ctx, base, addr::kRegistryIsAlive, {addr::kGlobalTask3088});
}
void GlobalTask322CBegin(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = rex::CallGuestU32(ctx, base, addr::kRegistryAddChild, {addr::kGlobalTask322C, addr::kGlobalTask322CName});
}
void GlobalTask322CStop(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = rex::CallGuestU32(ctx, base, addr::kRegistryRequestEnd, {addr::kGlobalTask322C});
}
void GlobalTask322CAlive(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = rex::CallGuestU32(ctx, base, addr::kRegistryIsAlive, {addr::kGlobalTask322C});
}

}  // namespace

// The start, update and end addresses bound here are the ones the class tables hold in slots 1, 2
// and 3, so the registry reaches these functions through the tables.
REX_GUEST_FUNCTION(addr::kGlobalTask3088Start, GlobalTask3088Start)
REX_GUEST_FUNCTION(addr::kGlobalTask3088Update, GlobalTask3088Update)
REX_GUEST_FUNCTION(addr::kGlobalTask3088End, GlobalTask3088End)
REX_GUEST_FUNCTION(addr::kGlobalTask30E0Start, GlobalTask30E0Start)
REX_GUEST_FUNCTION(addr::kGlobalTask30E0Update, GlobalTask30E0Update)
REX_GUEST_FUNCTION(addr::kGlobalTask30E0End, GlobalTask30E0End)
REX_GUEST_FUNCTION(addr::kGlobalTask30E0Stop, GlobalTask30E0Stop)
REX_GUEST_FUNCTION(addr::kGlobalTask30E0Alive, GlobalTask30E0Alive)
REX_GUEST_FUNCTION(addr::kGlobalTask3088Stop, GlobalTask3088Stop)
REX_GUEST_FUNCTION(addr::kGlobalTask3088Alive, GlobalTask3088Alive)
REX_GUEST_FUNCTION(addr::kGlobalTask322CBegin, GlobalTask322CBegin)
REX_GUEST_FUNCTION(addr::kGlobalTask322CStop, GlobalTask322CStop)
REX_GUEST_FUNCTION(addr::kGlobalTask322CAlive, GlobalTask322CAlive)

}  // namespace game::top_level
