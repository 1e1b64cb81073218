#pragma once
// Guest addresses of the object registry: registry objects, requests and queries, the per-frame
// walks and the registry's image data. What every registered object stands on, apart from the top
// level's orchestrators (addresses.h).

#include <cstdint>

namespace game::top_level::addr {

// ---- Registry: objects, requests and queries ----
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

// ---- Registry: the per-frame walks ----
constexpr uint32_t kRegistryClearList = 0x821FDE50;
constexpr uint32_t kRegistryDrawPassA = 0x821FDE60;
constexpr uint32_t kRegistryDrawPassB = 0x821FDF40;
constexpr uint32_t kRegistryUpdateObject = 0x821FE558;
constexpr uint32_t kRegistryExtraStep = 0x821FE748;
constexpr uint32_t kRegistryEndAll = 0x821FE860;
constexpr uint32_t kRegistryAnyEnding = 0x821FE8B0;
constexpr uint32_t kRegistryUpdateAll = 0x821FEC08;

// ---- Data of the image: registry ----
constexpr uint32_t kRegistryBaseVtable = 0x82078398;    // slot 0: the deleting destructor
constexpr uint32_t kRegistryObjectVtable = 0x820783BC;  // slots 0-5
constexpr uint32_t kRegistryDefaultName = 0x820783B0;
constexpr uint32_t kRegistryManagerRefCount = 0x833F306C;
constexpr uint32_t kRegistryManagerPointer = 0x833F3070;

}  // namespace game::top_level::addr

namespace game {
// The top level's short name, as its addresses.h gives it (a file that includes only this
// part of the book names it the same way).
namespace tl = top_level::addr;
}  // namespace game
