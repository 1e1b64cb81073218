/*
 * Gives host code the byte layout, state values and guest addresses of the registry, and declares
 * the host functions that carry the same names as those addresses. Objects and the manager live in
 * guest memory, so they are described by offsets to add to a guest address rather than by C++
 * structs. Every function has one signature, the CPU context and the base of guest memory, so
 * guest arguments and results pass through the context's registers instead of C++ parameters. A
 * change to an offset or value here has to match the guest's own data.
 */
#pragma once
// The object registry: registry objects with a life state, a run mode and one pending request, and
// the manager's list that the per-frame walks update and draw.

#include <cstdint>

#include "rex/ppc_context.h"

namespace game {

// RegistryObject, 76 bytes; derived classes continue at +76.
namespace registry_object {
constexpr uint32_t kVtable = 0;
constexpr uint32_t kPriority = 4;
constexpr uint32_t kParent = 8;
constexpr uint32_t kLifeState = 12;
constexpr uint32_t kRunMode = 16;
// One word holds the request, so an object can have a single request waiting at a time.
constexpr uint32_t kPendingRequest = 20;
constexpr uint32_t kNextLifeState = 24;
constexpr uint32_t kNextRunMode = 28;
// This flag and the next are single bytes, which is why the name starts at 34, off any word
// boundary.
constexpr uint32_t kRestartFlag = 32;
constexpr uint32_t kFixedRate = 33;
constexpr uint32_t kName = 34;
// The name field ends at 34 + 32 = 66; two bytes of padding bring the next word to 68.
constexpr uint32_t kNameSize = 32;
constexpr uint32_t kUpdateTimeUs = 68;
constexpr uint32_t kDrawTimeUs = 72;
// The last word starts at 72 and ends here, where the fields of a derived class begin.
constexpr uint32_t kSize = 76;

constexpr uint32_t kBaseVtable = 0x82078398;    // slot 0: RegistryObjectDeletingDestruct
constexpr uint32_t kObjectVtable = 0x820783BC;  // slots 0-5
constexpr uint32_t kDefaultName = 0x820783B0;
constexpr uint32_t kDefaultPriority = 2;

// Virtual slots.
constexpr uint32_t kSlotDestroy = 0;
// Slots are indexes of 32-bit entries, not byte offsets: slot 1 is read at byte 4 of the table and
// slot 5 at byte 20.
constexpr uint32_t kSlotStart = 1;
constexpr uint32_t kSlotUpdate = 2;
constexpr uint32_t kSlotEnd = 3;
constexpr uint32_t kSlotDrawA = 4;
constexpr uint32_t kSlotDrawB = 5;
}  // namespace registry_object

// The 32-bit underlying type matches the width of the state words at offsets 12 and 24.
enum LifeState : int32_t { kLifeIdle = 0, kLifeStarting = 1, kLifeRunning = 2, kLifeEnding = 3, kLifeFinished = 4 };
enum RunMode : int32_t { kRunOff = 0, kRunActive = 1, kRunPaused = 2, kRunSuspended = 3 };
// Requests are numbered apart from run modes, so one cannot be cast to the other: pausing is
// request 3 but mode 2, and suspending is request 4 but mode 3.
enum Request : int32_t { kReqNone = 0, kReqStart = 1, kReqEnd = 2, kReqPause = 3, kReqSuspend = 4, kReqResume = 5 };

// RegistryManager, 20 bytes, and RegistryNode, 12 bytes {next, previous, object}.
namespace registry_manager {
constexpr uint32_t kHead = 0;
constexpr uint32_t kCount = 4;
// The offsets step from 4 to 12 here, so the fields are not simply consecutive words.
constexpr uint32_t kRunningObject = 12;
constexpr uint32_t kDrawPassActive = 16;
constexpr uint32_t kSize = 20;
// Node offsets count from the node's own address, not from the manager's.
constexpr uint32_t kNodeNext = 0;
constexpr uint32_t kNodePrev = 4;
constexpr uint32_t kNodeObject = 8;
constexpr uint32_t kNodeSize = 12;

// This and the reference count are absolute guest addresses of global words, unlike the offsets
// above, and must not be added to a manager address.
constexpr uint32_t kManagerPointer = 0x833F3070;
constexpr uint32_t kRefCount = 0x833F306C;
constexpr int32_t kPriorityCount = 5;
}  // namespace registry_manager

// Guest addresses: objects, requests and queries.
constexpr uint32_t kRegistryObjectDestruct = 0x821FDB68;
constexpr uint32_t kRegistrySetFixedRate = 0x821FDB78;
constexpr uint32_t kRegistryCanRequest = 0x821FDB80;
constexpr uint32_t kRegistryApplyRequest = 0x821FDC18;
constexpr uint32_t kRegistryCopyName = 0x821FDDB8;
constexpr uint32_t kRegistryContains = 0x821FDFD8;
constexpr uint32_t kRegistryRequestTree = 0x821FE018;
constexpr uint32_t kRegistryRequestEnd = 0x821FE128;
constexpr uint32_t kRegistryRequestPause = 0x821FE1D8;
constexpr uint32_t kRegistryRequestSuspend = 0x821FE288;
constexpr uint32_t kRegistryRequestResume = 0x821FE338;
constexpr uint32_t kRegistryIsSuspended = 0x821FE3E8;
constexpr uint32_t kRegistryIsAlive = 0x821FE450;
constexpr uint32_t kRegistryIsRunning = 0x821FE4B8;
constexpr uint32_t kRegistryIsEnding = 0x821FE510;
constexpr uint32_t kRegistryManagerAcquire = 0x821FE6B0;
constexpr uint32_t kRegistryObjectConstruct = 0x821FE948;
constexpr uint32_t kRegistryObjectDeletingDestruct = 0x821FE9D0;
constexpr uint32_t kRegistryAdd = 0x821FEA18;
constexpr uint32_t kRegistryManagerAddRef = 0x821FEB68;
constexpr uint32_t kRegistryManagerRelease = 0x821FEB98;
constexpr uint32_t kRegistryAddChild = 0x821FEE08;
constexpr uint32_t kRegistryAddChildPriority = 0x821FEE20;
constexpr uint32_t kRegistryAddUnder = 0x821FEE38;
constexpr uint32_t kRegistryManagerReleaseThunk = 0x821FEE40;

// Guest addresses: the per-frame walks.
constexpr uint32_t kRegistryClearList = 0x821FDE50;
constexpr uint32_t kRegistryDrawPassA = 0x821FDE60;
constexpr uint32_t kRegistryDrawPassB = 0x821FDF40;
constexpr uint32_t kRegistryUpdateObject = 0x821FE558;
constexpr uint32_t kRegistryExtraStep = 0x821FE748;
constexpr uint32_t kRegistryEndAll = 0x821FE860;
constexpr uint32_t kRegistryAnyEnding = 0x821FE8B0;
constexpr uint32_t kRegistryUpdateAll = 0x821FEC08;

// Shared guest functions the registry's own virtual table uses.
constexpr uint32_t kSharedEmptyFunction = 0x82126280;
constexpr uint32_t kSharedReturnOne = 0x824007E0;

// Each host function below pairs with the address constant of the same name with a leading k, such
// as kRegistryAdd with RegistryAdd. Keep both in step when one is renamed or added.
void RegistryObjectConstruct(PPCContext& ctx, uint8_t* base);
void RegistryObjectDestruct(PPCContext& ctx, uint8_t* base);
// As a deleting destructor, this is the entry that slot 0 of the base virtual table points to,
// unlike the plain destructor above.
void RegistryObjectDeletingDestruct(PPCContext& ctx, uint8_t* base);
void RegistryCopyName(PPCContext& ctx, uint8_t* base);
void RegistryManagerAcquire(PPCContext& ctx, uint8_t* base);
void RegistryManagerAddRef(PPCContext& ctx, uint8_t* base);
void RegistryManagerRelease(PPCContext& ctx, uint8_t* base);
void RegistryManagerReleaseThunk(PPCContext& ctx, uint8_t* base);
void RegistryAdd(PPCContext& ctx, uint8_t* base);
void RegistryAddChild(PPCContext& ctx, uint8_t* base);
void RegistryAddChildPriority(PPCContext& ctx, uint8_t* base);
void RegistryAddUnder(PPCContext& ctx, uint8_t* base);
void RegistryContains(PPCContext& ctx, uint8_t* base);
void RegistryCanRequest(PPCContext& ctx, uint8_t* base);
void RegistryApplyRequest(PPCContext& ctx, uint8_t* base);
void RegistryRequestTree(PPCContext& ctx, uint8_t* base);
void RegistryRequestEnd(PPCContext& ctx, uint8_t* base);
void RegistryRequestPause(PPCContext& ctx, uint8_t* base);
void RegistryRequestSuspend(PPCContext& ctx, uint8_t* base);
void RegistryRequestResume(PPCContext& ctx, uint8_t* base);
void RegistryIsSuspended(PPCContext& ctx, uint8_t* base);
void RegistryIsAlive(PPCContext& ctx, uint8_t* base);
void RegistryIsRunning(PPCContext& ctx, uint8_t* base);
void RegistryIsEnding(PPCContext& ctx, uint8_t* base);
void RegistrySetFixedRate(PPCContext& ctx, uint8_t* base);

void RegistryUpdateAll(PPCContext& ctx, uint8_t* base);
void RegistryExtraStep(PPCContext& ctx, uint8_t* base);
void RegistryUpdateObject(PPCContext& ctx, uint8_t* base);
void RegistryDrawPassA(PPCContext& ctx, uint8_t* base);
void RegistryDrawPassB(PPCContext& ctx, uint8_t* base);
void RegistryEndAll(PPCContext& ctx, uint8_t* base);
void RegistryAnyEnding(PPCContext& ctx, uint8_t* base);
void RegistryClearList(PPCContext& ctx, uint8_t* base);

}  // namespace game
