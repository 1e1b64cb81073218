// Registry objects, the manager's lifetime, registration, requests and queries.

#include <algorithm>

#include "guest/allocation.h"
#include "guest/imports.h"
#include "registry_internal.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/logging.h"

namespace game::top_level {
namespace {

using namespace registry_detail;
using rex::Load32;
using rex::Load8;
using rex::Store32;
using rex::Store8;

// One byte of the name field is kept back for the terminating zero.
constexpr uint32_t kMaxNameLength = kNameSize - 1;

// This is the gate for both accepting and applying requests. Without a manager it reads as closed,
// so no draw pass is assumed.
bool DrawPassActive(const uint8_t* base) {
  const uint32_t manager = Manager(base);
  return manager != 0 && Load8(base, manager + kDrawPassActive) != 0;
}

// Whether a request suits the object's run mode.
bool Fits(int32_t run_mode, int32_t request) {
  // A request that would leave the run mode as it is gets refused, such as pausing a paused
  // object. Start fits in every mode, and a value with no case, such as "no request", does not
  // fit, so apply then has nothing to carry out.
  switch (request) {
    case kReqStart: return true;
    case kReqEnd: return run_mode != kRunOff;
    case kReqPause: return run_mode == kRunActive || run_mode == kRunSuspended;
    case kReqSuspend: return run_mode == kRunActive || run_mode == kRunPaused;
    case kReqResume: return run_mode == kRunPaused || run_mode == kRunSuspended;
    default: return false;
  }
}

// Posts a request to every listed child of the object (and, through the tree, their descendants).
void RequestChildren(PPCContext& ctx, uint8_t* base, uint32_t object, int32_t request) {
  // The recursion goes from here to RegistryRequestTree and back, one level of children at a time,
  // with a full list walk per object. Parent links must therefore not form a cycle, or it would
  // not end.
  WalkForward(ctx, base, [&](uint32_t child) {
    if (Load32(base, child + kParent) == object) {
      rex::CallGuest(ctx, base, addr::kRegistryRequestTree, {child, uint32_t(request)});
    }
  });
}

// Membership is tested before the object's fields are read, so an address that is not listed is
// refused without being touched. Once the object itself passes, its descendants get the request
// without a check of their own; whether it fits them is decided when they apply it. There is one
// pending slot per object, so a newer request replaces an older one.
void PostRequest(PPCContext& ctx, uint8_t* base, int32_t request) {
  const uint32_t object = uint32_t(ctx.r3);
  if (rex::CallGuestU8(ctx, base, addr::kRegistryContains, {object}) == 0 ||
      !Answered(rex::CallGuest(ctx, base, addr::kRegistryCanRequest, {object, uint32_t(request)}))) {
    ctx.r3 = 0;
    return;
  }
  RequestChildren(ctx, base, object, request);
  SetField(base, object, kPendingRequest, request);
  ctx.r3 = 1;
}

// A destroyed object must not stay reachable from the list: the walks would call through freed
// memory. Its node keeps its place with no object and leaves at the next removal.
void DetachDestroyed(PPCContext& ctx, uint8_t* base, uint32_t object) {
  const uint32_t manager = Manager(base);
  if (manager == 0) return;
  const guest::GuestList nodes = Nodes(ctx, base, manager);
  // The node is emptied and not erased because a walk may be standing on it while its visitor
  // destroys the object. The walk reads the next link only after the visitor returns, and that
  // link has to be there still.
  for (uint32_t node = nodes.Begin(); node != nodes.End(); node = nodes.Next(node)) {
    if (Load32(base, node + kNodeObject) == object) {
      Store32(base, node + kNodeObject, 0);
      rex::LogWarn("core", "registry object {:08X} destroyed while registered; its node is dropped", object);
    }
  }
}

void Query(PPCContext& ctx, uint8_t* base, bool (*test)(int32_t life, int32_t run)) {
  const uint32_t object = uint32_t(ctx.r3);
  const bool listed = rex::CallGuestU8(ctx, base, addr::kRegistryContains, {object}) != 0;
  // The test runs only for a listed object, so the answer is 0 for an unlisted one whatever is
  // asked, and its fields are not read.
  ctx.r3 = listed && test(Field(base, object, kLifeState), Field(base, object, kRunMode)) ? 1 : 0;
}

// The value is nonzero only while TimedUpdate is running an object. Outside of that, an object
// added through RegistryAddChild gets 0 as its parent.
uint32_t RunningObject(const uint8_t* base) {
  const uint32_t manager = Manager(base);
  return manager ? Load32(base, manager + kRunningObject) : 0;
}

void RegistryCopyName(PPCContext& ctx, uint8_t* base) {
  const uint32_t dest = uint32_t(ctx.r3);
  const uint32_t src = uint32_t(ctx.r4);
  const uint32_t limit = uint32_t(ctx.r5);
  ctx.r3 = dest;
  if (dest == src) return;
  // Only the first 31 characters are kept, so the search never needs to look further.
  const uint32_t length = rex::CallGuest(ctx, base, guest::kStrnlen, {src, std::min(limit, kMaxNameLength)});
  // The length comes from the search, so the copy stops before the source's terminator and the
  // zero has to be stored separately. A 40-character name gives length 31: characters 0 to 30 are
  // copied and the zero goes to index 31.
  rex::CallGuest(ctx, base, guest::kStrncpy, {dest, src, length});
  Store8(base, dest + length, 0);
}

// Construction does not list the object; RegistryAdd does that. The fixed-rate flag starts off
// here and is not touched by RegistryAdd, so a choice made before adding is kept.
void RegistryObjectConstruct(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = uint32_t(ctx.r3);
  Store32(base, object + kVtable, addr::kRegistryObjectVtable);
  SetField(base, object, kPriority, kDefaultPriority);
  for (uint32_t off : {kParent, kLifeState, kRunMode, kPendingRequest, kNextLifeState, kNextRunMode}) {
    Store32(base, object + off, 0);
  }
  Store8(base, object + kRestartFlag, 0);
  Store8(base, object + kFixedRate, 0);
  rex::CallGuest(ctx, base, addr::kRegistryCopyName, {object + kName, addr::kRegistryDefaultName, 0xFFFFFFFFu});
  Store32(base, object + kUpdateTimeUs, 0);
  Store32(base, object + kDrawTimeUs, 0);
  // The calls above use r3 for their own arguments and results, so the object's address is put
  // back as the return value.
  ctx.r3 = object;
}

void RegistryObjectDestruct(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = uint32_t(ctx.r3);
  // Detaching comes first, so that no walk can reach the object once its vtable is the base one.
  // The memory is left to the caller.
  DetachDestroyed(ctx, base, object);
  Store32(base, object + kVtable, addr::kRegistryBaseVtable);
}

void RegistryObjectDeletingDestruct(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = uint32_t(ctx.r3);
  const uint32_t flags = uint32_t(ctx.r4);
  DetachDestroyed(ctx, base, object);
  Store32(base, object + kVtable, addr::kRegistryBaseVtable);
  // Bit 0 of the flags decides whether the memory goes too: 1 frees it, 0 only tears the object
  // down. The address is returned in both cases and must not be used after a free.
  if (flags & 1) guest::GuestDelete(ctx, base, object);
  ctx.r3 = object;
}

// The first holder creates the manager and later ones only raise the count, so two acquires leave
// one manager and a count of 2.
void RegistryManagerAcquire(PPCContext& ctx, uint8_t* base) {
  const int32_t count = int32_t(Load32(base, addr::kRegistryManagerRefCount));
  if (count == 0) {
    const uint32_t manager = guest::GuestNew(ctx, base, registry_manager::kSize);
    // Zeroing has to come before the list is constructed, or it would wipe the list's fields. It
    // also leaves the running object at 0 and the draw pass flag off.
    rex::FillGuest(base, manager, 0, registry_manager::kSize);
    Nodes(ctx, base, manager).Construct();
    Store32(base, addr::kRegistryManagerPointer, manager);
  }
  Store32(base, addr::kRegistryManagerRefCount, uint32_t(count + 1));
}

void RegistryManagerAddRef(PPCContext& ctx, uint8_t* base) {
  const uint32_t holder = uint32_t(ctx.r3);
  rex::CallGuest(ctx, base, addr::kRegistryManagerAcquire);
  // The holder's address is handed back in r3, which the acquire call may have changed.
  ctx.r3 = holder;
}

void RegistryManagerRelease(PPCContext& ctx, uint8_t* base) {
  const int32_t count = int32_t(Load32(base, addr::kRegistryManagerRefCount)) - 1;
  Store32(base, addr::kRegistryManagerRefCount, uint32_t(count));
  const uint32_t manager = Manager(base);
  if (count != 0 || manager == 0) return;
  // The list lives inside the manager, so it is released before the manager's memory. Clearing the
  // pointer afterwards makes the walks and the other manager lookups do nothing until a new
  // acquire.
  Nodes(ctx, base, manager).Release();
  guest::GuestDelete(ctx, base, manager);
  Store32(base, addr::kRegistryManagerPointer, 0);
}

void RegistryManagerReleaseThunk(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, addr::kRegistryManagerRelease);
}

// The search compares addresses and does not read the object, so it can be asked about an address
// that may be stale. An object of 0 is not found even if emptied nodes are listed, because the
// walk passes over them.
void RegistryContains(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = uint32_t(ctx.r3);
  bool found = false;
  Walk(ctx, base, true, [&](uint32_t listed) { return !(found = listed == object); });
  ctx.r3 = found ? 1 : 0;
}

void RegistryAdd(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = uint32_t(ctx.r3);
  const uint32_t parent = uint32_t(ctx.r4);
  const uint32_t name = uint32_t(ctx.r5);
  const int32_t priority = int32_t(ctx.r6);
  // This comes before the checks below, so an add that is refused also drops whatever request was
  // pending.
  SetField(base, object, kPendingRequest, kReqNone);
  const bool listed = rex::CallGuestU8(ctx, base, addr::kRegistryContains, {object}) != 0;
  // A listed object joins again only once its end step has completed and it awaits removal.
  if (listed && !(Field(base, object, kLifeState) == kLifeEnding &&
                  Field(base, object, kNextLifeState) == kLifeFinished)) {
    ctx.r3 = 0;
    return;
  }
  // Start fits every run mode, so this call refuses only while the first draw pass is active. The
  // manager is needed because the list belongs to it.
  if (!Answered(rex::CallGuest(ctx, base, addr::kRegistryCanRequest, {object, uint32_t(kReqStart)})) ||
      Manager(base) == 0) {
    ctx.r3 = 0;
    return;
  }
  SetField(base, object, kPriority, priority);
  Store32(base, object + kParent, parent);
  // An object that joins again is still in its ending state, in which apply would ignore the start
  // request. Clearing the states first lets the request through.
  for (uint32_t off : {kLifeState, kRunMode, kNextLifeState, kNextRunMode}) Store32(base, object + off, 0);
  // The caller may pass the object's own name field to keep the name it has.
  if (name != object + kName) rex::CallGuest(ctx, base, addr::kRegistryCopyName, {object + kName, name, 0xFFFFFFFFu});
  SetField(base, object, kPendingRequest, kReqStart);
  // Applying now instead of at the next frame means the object is already starting and active on
  // return. Its start step runs when an update call next reaches it.
  rex::CallGuest(ctx, base, addr::kRegistryApplyRequest, {object});
  // An object that joins again reuses its node and so keeps its old place; a second node would
  // make the walks visit it twice. A new node goes to the end, where a walk in progress can still
  // reach it.
  if (!listed) {
    const uint32_t node = Nodes(ctx, base, Manager(base)).PushBack();
    Store32(base, node + kNodeObject, object);
  }
  ctx.r3 = 1;
}

void RegistryAddChild(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = uint32_t(ctx.r3), name = uint32_t(ctx.r4);
  rex::CallGuest(ctx, base, addr::kRegistryAdd, {object, RunningObject(base), name, kDefaultPriority});
}

void RegistryAddChildPriority(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = uint32_t(ctx.r3), name = uint32_t(ctx.r4), priority = uint32_t(ctx.r5);
  rex::CallGuest(ctx, base, addr::kRegistryAdd, {object, RunningObject(base), name, priority});
}

// The parent is given by the caller here, so the link does not depend on which object is running.
void RegistryAddUnder(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = uint32_t(ctx.r3), parent = uint32_t(ctx.r4), name = uint32_t(ctx.r5);
  rex::CallGuest(ctx, base, addr::kRegistryAdd, {object, parent, name, kDefaultPriority});
}

// The object's membership is not tested here; PostRequest and RegistryAdd do that for themselves
// before they ask.
void RegistryCanRequest(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = uint32_t(ctx.r3);
  const int32_t request = int32_t(ctx.r4);
  ctx.r3 = !DrawPassActive(base) && Fits(Field(base, object, kRunMode), request) ? 1 : 0;
}

void RegistryApplyRequest(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = uint32_t(ctx.r3);
  const int32_t life = Field(base, object, kLifeState);
  // Requests wait while the object is starting or ending, and during the first draw pass.
  if (life != kLifeStarting && life != kLifeEnding && !DrawPassActive(base)) {
    const int32_t request = Field(base, object, kPendingRequest);
    if (Fits(Field(base, object, kRunMode), request)) {
      // The slot is emptied only when the request fits. One that does not fit stays pending and is
      // tried again at the next apply.
      SetField(base, object, kPendingRequest, kReqNone);
      switch (request) {
        case kReqStart:
          SetField(base, object, kNextLifeState, kLifeStarting);
          SetField(base, object, kNextRunMode, kRunActive);
          break;
        case kReqEnd:
          SetField(base, object, kNextLifeState, kLifeEnding);
          // Ending makes the run mode active because RegistryUpdateObject returns early in other
          // modes. A paused object that is told to end would otherwise never get its end step.
          SetField(base, object, kNextRunMode, kRunActive);
          break;
        // Pause, suspend and resume leave the life state alone, so a running object goes on from
        // where it stopped.
        case kReqPause: SetField(base, object, kNextRunMode, kRunPaused); break;
        case kReqSuspend: SetField(base, object, kNextRunMode, kRunSuspended); break;
        case kReqResume: SetField(base, object, kNextRunMode, kRunActive); break;
      }
    }
  }
  // The copy happens even when requests have to wait. It is what turns an object whose end step is
  // done from ending and active into finished and off; inside the condition above, such an object
  // would stay ending and never be removed.
  SetField(base, object, kLifeState, Field(base, object, kNextLifeState));
  SetField(base, object, kRunMode, Field(base, object, kNextRunMode));
}

void RegistryRequestTree(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = uint32_t(ctx.r3);
  const int32_t request = int32_t(ctx.r4);
  // A start concerns the object alone, and "no request" cancels only its own slot, so neither goes
  // down to the children. The write below is unchecked, because apply tests the fit later.
  if (request != kReqNone && request != kReqStart) RequestChildren(ctx, base, object, request);
  SetField(base, object, kPendingRequest, request);
}

// These four only post, and the run mode changes at the next apply. If an active object is asked
// to pause and then to resume before that, the resume is refused, since the mode still reads
// active, and the pause stands.
void RegistryRequestEnd(PPCContext& ctx, uint8_t* base) { PostRequest(ctx, base, kReqEnd); }
void RegistryRequestPause(PPCContext& ctx, uint8_t* base) { PostRequest(ctx, base, kReqPause); }
void RegistryRequestSuspend(PPCContext& ctx, uint8_t* base) { PostRequest(ctx, base, kReqSuspend); }
void RegistryRequestResume(PPCContext& ctx, uint8_t* base) { PostRequest(ctx, base, kReqResume); }

void RegistryIsSuspended(PPCContext& ctx, uint8_t* base) {
  // A listed object that is idle counts as suspended here and also as alive below, whatever its
  // run mode.
  Query(ctx, base, [](int32_t life, int32_t run) { return life == kLifeIdle || run == kRunSuspended; });
}
void RegistryIsAlive(PPCContext& ctx, uint8_t* base) {
  Query(ctx, base, [](int32_t life, int32_t run) { return life == kLifeIdle || run != kRunOff; });
}
void RegistryIsRunning(PPCContext& ctx, uint8_t* base) {
  Query(ctx, base, [](int32_t life, int32_t run) { return run == kRunActive && life == kLifeRunning; });
}
void RegistryIsEnding(PPCContext& ctx, uint8_t* base) {
  // This stays true after the end step has completed, until the next apply moves the object to
  // finished.
  Query(ctx, base, [](int32_t life, int32_t) { return life == kLifeEnding; });
}

void RegistrySetFixedRate(PPCContext& ctx, uint8_t* base) {
  // Only the low byte of r4 is kept, so 0x100 turns the flag off. RegistryExtraStep reads it at
  // each step, so a change counts from the object's next visit.
  Store8(base, uint32_t(ctx.r3) + kFixedRate, uint8_t(ctx.r4));
}

}  // namespace

REX_GUEST_FUNCTION(addr::kRegistryObjectConstruct, RegistryObjectConstruct)
REX_GUEST_FUNCTION(addr::kRegistryObjectDestruct, RegistryObjectDestruct)
REX_GUEST_FUNCTION(addr::kRegistryObjectDeletingDestruct, RegistryObjectDeletingDestruct)
REX_GUEST_FUNCTION(addr::kRegistryCopyName, RegistryCopyName)
REX_GUEST_FUNCTION(addr::kRegistryManagerAcquire, RegistryManagerAcquire)
REX_GUEST_FUNCTION(addr::kRegistryManagerAddRef, RegistryManagerAddRef)
REX_GUEST_FUNCTION(addr::kRegistryManagerRelease, RegistryManagerRelease)
REX_GUEST_FUNCTION(addr::kRegistryManagerReleaseThunk, RegistryManagerReleaseThunk)
REX_GUEST_FUNCTION(addr::kRegistryContains, RegistryContains)
REX_GUEST_FUNCTION(addr::kRegistryAdd, RegistryAdd)
REX_GUEST_FUNCTION(addr::kRegistryAddChild, RegistryAddChild)
REX_GUEST_FUNCTION(addr::kRegistryAddChildPriority, RegistryAddChildPriority)
REX_GUEST_FUNCTION(addr::kRegistryAddUnder, RegistryAddUnder)
REX_GUEST_FUNCTION(addr::kRegistryCanRequest, RegistryCanRequest)
REX_GUEST_FUNCTION(addr::kRegistryApplyRequest, RegistryApplyRequest)
REX_GUEST_FUNCTION(addr::kRegistryRequestTree, RegistryRequestTree)
REX_GUEST_FUNCTION(addr::kRegistryRequestEnd, RegistryRequestEnd)
REX_GUEST_FUNCTION(addr::kRegistryRequestPause, RegistryRequestPause)
REX_GUEST_FUNCTION(addr::kRegistryRequestSuspend, RegistryRequestSuspend)
REX_GUEST_FUNCTION(addr::kRegistryRequestResume, RegistryRequestResume)
REX_GUEST_FUNCTION(addr::kRegistryIsSuspended, RegistryIsSuspended)
REX_GUEST_FUNCTION(addr::kRegistryIsAlive, RegistryIsAlive)
REX_GUEST_FUNCTION(addr::kRegistryIsRunning, RegistryIsRunning)
REX_GUEST_FUNCTION(addr::kRegistryIsEnding, RegistryIsEnding)
REX_GUEST_FUNCTION(addr::kRegistrySetFixedRate, RegistrySetFixedRate)

}  // namespace game::top_level
