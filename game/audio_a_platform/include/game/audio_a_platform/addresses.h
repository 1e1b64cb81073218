#pragma once
// Guest addresses of audio library A's platform layer and sound-file readers (subsystem 27) that
// other subsystems and the host's hooks call. Except where an image address is given, no image
// address fixes them: functions take the subsystem's window of the table (0x8F1B0000), data its
// window of the data (0x7DB00000). The window is shared: this layer takes the lower halves
// (0x8F1B0000-0x8F1B7FFF, 0x7DB00000-0x7DB7FFFF), the sound-file readers the upper. The threads
// group (locks, worker threads, the error sink) holds 0x8F1B0000-0x8F1B003F and
// 0x7DB00000-0x7DB013FF.

#include <cstdint>

namespace game::audio_a_platform::addr {

// The platform layer's one-time start-up.
constexpr uint32_t kSndAPlatformInitOnce = 0x8248EB18;

constexpr uint32_t kWindow = 0x8F1B0000;

// ---- locks ----
constexpr uint32_t kSndALockCreate = kWindow + 0x00;   // (work area, size) -> lock or 0
constexpr uint32_t kSndALockDestroy = kWindow + 0x04;  // (lock)
constexpr uint32_t kSndALockEnter = kWindow + 0x08;    // (lock) -> 0 or -1
constexpr uint32_t kSndALockLeave = kWindow + 0x0C;    // (lock) -> 0 or -1

// ---- worker threads (each takes the record SndAPlatThreadCreate answered) ----
constexpr uint32_t kSndAPlatThreadCreate = kWindow + 0x10;        // (work area, size) -> record or 0
constexpr uint32_t kSndAPlatThreadPost = kWindow + 0x14;          // (thread, function, user word) -> id or -1
constexpr uint32_t kSndAPlatThreadKick = kWindow + 0x18;          // (thread) -> pending or -1
constexpr uint32_t kSndAPlatThreadIsDone = kWindow + 0x1C;        // (thread, id) -> 1 or 0
constexpr uint32_t kSndAPlatThreadFinishLocked = kWindow + 0x20;  // (thread, id)
constexpr uint32_t kSndAPlatThreadFinish = kWindow + 0x24;        // (thread, id)
constexpr uint32_t kSndAPlatThreadSetPriority = kWindow + 0x28;   // (thread, priority)
constexpr uint32_t kSndAPlatThreadSetProcessor = kWindow + 0x2C;  // (thread, processor)
constexpr uint32_t kSndAPlatThreadDestroy = kWindow + 0x30;       // (thread)
constexpr uint32_t kSndAPlatThreadBody = kWindow + 0x34;          // (thread) -> 0

// ---- the platform error sink's function: one log line per text ----
constexpr uint32_t kSndAPlatformErrorLog = kWindow + 0x38;        // (user word, text)

// ---- the file layer's worker settings (the file layer is not built yet) ----
constexpr uint32_t kSndAPlatSetWorkerPriority = kWindow + 0x3C;   // (priority)
constexpr uint32_t kSndAPlatSetWorkerProcessor = kWindow + 0x40;  // (processor)

// ---- data ----
constexpr uint32_t kData = 0x7DB00000;
// The platform error sink, fixed when the program is built: {function, user word 0}.
constexpr uint32_t kPlatformErrorSink = kData + 0x000;
// The worker-thread module (its start and finish come with the file layer): the lock every worker
// operation takes, in its 32-byte work area, the identification text kept beside it, and the count.
constexpr uint32_t kPlatThreadModuleLockArea = kData + 0x010;
constexpr uint32_t kPlatThreadModuleLock = kData + 0x030;
constexpr uint32_t kPlatThreadModuleName = kData + 0x034;
constexpr uint32_t kPlatThreadModuleRefs = kData + 0x038;

// ---- data: the texts (read-only, 0x40 apart) ----
constexpr uint32_t kTexts = kData + 0x1000;
constexpr uint32_t kTextLockAreaNull = kTexts + 0x000;
constexpr uint32_t kTextLockAreaTooSmall = kTexts + 0x040;
constexpr uint32_t kTextLockDestroyNull = kTexts + 0x080;
constexpr uint32_t kTextLockEnterNull = kTexts + 0x0C0;
constexpr uint32_t kTextLockLeaveNull = kTexts + 0x100;
constexpr uint32_t kTextWorkerAreaBad = kTexts + 0x140;
constexpr uint32_t kTextWorkerEventFailed = kTexts + 0x180;
constexpr uint32_t kTextWorkerLockFailed = kTexts + 0x1C0;
constexpr uint32_t kTextWorkerThreadFailed = kTexts + 0x200;
constexpr uint32_t kTextWorkerDidNotStart = kTexts + 0x240;
constexpr uint32_t kTextWorkerInvalid = kTexts + 0x280;
constexpr uint32_t kTextWorkerDestroyNull = kTexts + 0x2C0;
constexpr uint32_t kTextWorkerDidNotEnd = kTexts + 0x300;
// Shared by every locked operation of the platform layer.
constexpr uint32_t kTextLayerLockEnterFailed = kTexts + 0x340;
constexpr uint32_t kTextLayerLockLeaveFailed = kTexts + 0x380;

}  // namespace game::audio_a_platform::addr
