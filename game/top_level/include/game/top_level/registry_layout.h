#pragma once
// Record layouts of the object registry: registry objects with a life state, a run mode and one
// pending request, and the manager whose list the per-frame walks update and draw.

#include <cstdint>

namespace game::top_level {

// RegistryObject, 76 bytes; derived classes continue at +76.
namespace registry_object {
constexpr uint32_t kVtable = 0;
constexpr uint32_t kPriority = 4;
constexpr uint32_t kParent = 8;
constexpr uint32_t kLifeState = 12;
constexpr uint32_t kRunMode = 16;
constexpr uint32_t kPendingRequest = 20;
constexpr uint32_t kNextLifeState = 24;
constexpr uint32_t kNextRunMode = 28;
constexpr uint32_t kRestartFlag = 32;
constexpr uint32_t kFixedRate = 33;
constexpr uint32_t kName = 34;
constexpr uint32_t kNameSize = 32;
constexpr uint32_t kUpdateTimeUs = 68;
constexpr uint32_t kDrawTimeUs = 72;
constexpr uint32_t kSize = 76;

constexpr uint32_t kDefaultPriority = 2;

// Virtual slots.
constexpr uint32_t kSlotDestroy = 0;
constexpr uint32_t kSlotStart = 1;
constexpr uint32_t kSlotUpdate = 2;
constexpr uint32_t kSlotEnd = 3;
constexpr uint32_t kSlotDrawA = 4;
constexpr uint32_t kSlotDrawB = 5;
constexpr uint32_t kSlotCount = 6;
}  // namespace registry_object

enum LifeState : int32_t { kLifeIdle = 0, kLifeStarting = 1, kLifeRunning = 2, kLifeEnding = 3, kLifeFinished = 4 };
enum RunMode : int32_t { kRunOff = 0, kRunActive = 1, kRunPaused = 2, kRunSuspended = 3 };
enum Request : int32_t { kReqNone = 0, kReqStart = 1, kReqEnd = 2, kReqPause = 3, kReqSuspend = 4, kReqResume = 5 };

// RegistryManager, 20 bytes: a guest list of the registered objects (+0 head node, +4 count), then
// its own words. RegistryNode, 12 bytes: {next, previous, object}.
namespace registry_manager {
constexpr uint32_t kList = 0;
constexpr uint32_t kCount = 4;
constexpr uint32_t kRunningObject = 12;
constexpr uint32_t kDrawPassActive = 16;
constexpr uint32_t kSize = 20;
constexpr uint32_t kNodeNext = 0;
constexpr uint32_t kNodePrev = 4;
constexpr uint32_t kNodeObject = 8;
constexpr uint32_t kNodeSize = 12;

constexpr int32_t kPriorityCount = 5;
}  // namespace registry_manager

}  // namespace game::top_level
