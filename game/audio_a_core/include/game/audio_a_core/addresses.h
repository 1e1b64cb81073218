#pragma once
// Guest addresses of audio library A's interface and core (subsystem 26). No image address fixes
// them: functions take the subsystem's window of the table (0x8F1A0000), data its window of the data
// (0x7DA00000). The service group (reports, global lock, step registry, threads and the per-frame
// service) holds the functions up to 0x8F1A0118 and the data 0x7DA00000-0x7DA01FFF.

#include <cstdint>

#include "game/audio_a_platform/addresses.h"

namespace game::audio_a_core::addr {

constexpr uint32_t kWindow = 0x8F1A0000;

// The calls of the sound layer's output start-up and shutdown.
constexpr uint32_t kSndAFileModuleInit = kWindow + 0x00;    // (configuration or 0)
constexpr uint32_t kSndAFileModuleFinish = kWindow + 0x04;
constexpr uint32_t kSndAOutputInit = kWindow + 0x08;        // (engine, output voice) -> 0 or -1
constexpr uint32_t kSndAOutputFinish = kWindow + 0x0C;
constexpr uint32_t kSndAStartThreads = kWindow + 0x10;      // (thread mode, configuration or 0) -> 1 or 0
constexpr uint32_t kSndAStopThreads = kWindow + 0x14;       // -> 1 or 0
constexpr uint32_t kSndASetAllocCallback = kWindow + 0x18;  // (function, user word)
constexpr uint32_t kSndASetFreeCallback = kWindow + 0x1C;   // (function, user word)

// ---- reports and the bounded string helpers (string helpers answer their destination) ----
constexpr uint32_t kSndAReportError = kWindow + 0x20;           // (text or 0)
constexpr uint32_t kSndAReportError2 = kWindow + 0x24;          // (text or 0, text or 0)
constexpr uint32_t kSndAReportNotice = kWindow + 0x28;          // (text or 0)
constexpr uint32_t kSndAReportNoticeF = kWindow + 0x2C;         // (format, variadic)
constexpr uint32_t kSndAReportErrorF = kWindow + 0x30;          // (format, variadic)
constexpr uint32_t kSndASetLayerErrorCallback = kWindow + 0x34; // (function or 0, user word)
constexpr uint32_t kSndALayerErrorForward = kWindow + 0x38;     // (user word, text)
constexpr uint32_t kSndAFileLayerErrorSink = kWindow + 0x3C;    // (user word, text)
constexpr uint32_t kSndAPlatformError = kWindow + 0x40;         // (text)
constexpr uint32_t kSndAErrorReset = kWindow + 0x44;
constexpr uint32_t kSndAStrCopy = kWindow + 0x48;               // (destination, size, source)
constexpr uint32_t kSndAStrCopyN = kWindow + 0x4C;              // (destination, size, source, count)
constexpr uint32_t kSndAStrAppend = kWindow + 0x50;             // (destination, size, source)
constexpr uint32_t kSndAStrAppendN = kWindow + 0x54;            // (destination, size, source, count)
constexpr uint32_t kSndAFormatV = kWindow + 0x58;               // (buffer, size, format, variadic)
constexpr uint32_t kSndAFormatVa = kWindow + 0x5C;              // (buffer, size, format, argument list)
constexpr uint32_t kSndAIntToText = kWindow + 0x60;             // (value, buffer, size)
constexpr uint32_t kSndAFormatPair = kWindow + 0x64;            // (first, second, buffer, size)

// ---- the global lock ----
constexpr uint32_t kSndAGlobalLockAcquire = kWindow + 0x68;
constexpr uint32_t kSndAGlobalLockRelease = kWindow + 0x6C;
constexpr uint32_t kSndALock = kWindow + 0x70;
constexpr uint32_t kSndAUnlock = kWindow + 0x74;
constexpr uint32_t kSndALockQueues = kWindow + 0x78;
constexpr uint32_t kSndAUnlockQueues = kWindow + 0x7C;

// ---- the step registry ----
constexpr uint32_t kSndARegistryInit = kWindow + 0x80;
constexpr uint32_t kSndARegistryFinish = kWindow + 0x84;
constexpr uint32_t kSndARegistryClear = kWindow + 0x88;
constexpr uint32_t kSndARegisterStep = kWindow + 0x8C;    // (group, function, user word, name) -> slot or -1
constexpr uint32_t kSndARegisterStepAt = kWindow + 0x90;  // (group, slot, function, user word, name)
constexpr uint32_t kSndAUnregisterStep = kWindow + 0x94;  // (group, slot)
constexpr uint32_t kSndARunGroup = kWindow + 0x98;        // (group) -> OR of the steps' results
constexpr uint32_t kSndARunGroup0 = kWindow + 0x9C;       // eight runners, 4 apart: SndARunGroup0-7
constexpr uint32_t kSndAGroupLock = kWindow + 0xBC;       // (group)
constexpr uint32_t kSndAGroupUnlock = kWindow + 0xC0;     // (group)
constexpr uint32_t kSndASetTestAndSet = kWindow + 0xC4;   // (function) -> 1 installed, 0 one was
constexpr uint32_t kSndATestAndSet = kWindow + 0xC8;      // (word) -> 1 taken, 0 not
constexpr uint32_t kSndAAtomicTestAndSet = kWindow + 0xCC;  // (word) -> 1 taken, 0 not
constexpr uint32_t kSndARegistryEnter = kWindow + 0xD0;   // (token)
constexpr uint32_t kSndARegistryLeave = kWindow + 0xD4;   // (token)
constexpr uint32_t kSndAEnable1 = kWindow + 0xD8;
constexpr uint32_t kSndAEnable1b = kWindow + 0xDC;

// ---- threads, the tick and the per-frame service ----
constexpr uint32_t kSndAServe = kWindow + 0xE0;                // -> 0
constexpr uint32_t kSndASetServiceMode = kWindow + 0xE4;       // (mode)
constexpr uint32_t kSndAThreadsRunning = kWindow + 0xE8;       // -> 1 or 0
constexpr uint32_t kSndAGetTimeMs64 = kWindow + 0xEC;          // -> milliseconds, 64-bit
constexpr uint32_t kSndAWaitNextTick = kWindow + 0xF0;
constexpr uint32_t kSndAThreadsAcquire = kWindow + 0xF4;       // (configuration or 0)
constexpr uint32_t kSndAThreadsRelease = kWindow + 0xF8;
constexpr uint32_t kSndAThreadsCreate = kWindow + 0xFC;        // -> 0 or -1
constexpr uint32_t kSndAThreadsSetPriorities = kWindow + 0x100;  // -> 0 or minus the failures
constexpr uint32_t kSndAThreadsStopAll = kWindow + 0x104;      // -> 0 or minus the threads that did not end
constexpr uint32_t kSndAServerThread = kWindow + 0x108;        // (0) -> 0: thread 1's body
constexpr uint32_t kSndAServerThread2 = kWindow + 0x10C;       // (0) -> 0: thread 2's body
constexpr uint32_t kSndAWorkerThread = kWindow + 0x110;        // (0) -> 0: thread 3's body
constexpr uint32_t kSndAServeByMode = kWindow + 0x114;         // -> 0
constexpr uint32_t kSndAServeAll = kWindow + 0x118;

// The library's start and end and its data handles, as the resource manager uses them.
constexpr uint32_t kSndAInit = kWindow + 0x800;
constexpr uint32_t kSndAFinish = kWindow + 0x804;
constexpr uint32_t kSndAPollHandle = kWindow + 0x808;      // (path, 0) -> open data handle or 0
constexpr uint32_t kSndAGetFileSize = kWindow + 0x80C;     // (handle) -> bytes
constexpr uint32_t kSndAGetSectorCount = kWindow + 0x810;  // (handle) -> sectors
constexpr uint32_t kSndAStartRead = kWindow + 0x814;       // (handle, sectors, buffer)
// The resource manager's name for the platform layer's start, which it asks for on every poll.
constexpr uint32_t kSndAStartupOnce = ::game::audio_a_platform::addr::kSndAPlatformInitOnce;
constexpr uint32_t kSndAGetHandleState = kWindow + 0x81C;  // (handle) -> 3 once the read is complete
constexpr uint32_t kSndACloseHandle = kWindow + 0x820;     // (handle)

// Stream players, as the game's music stream drives them (0x8F1A0900 on).
constexpr uint32_t kSndACreatePlayer = kWindow + 0x900;        // (count, work area, work size) -> player or 0
constexpr uint32_t kSndASetPlayerPaused = kWindow + 0x904;     // (player, flag)
constexpr uint32_t kSndAIsPlayerPaused = kWindow + 0x908;      // (player) -> 1/0
constexpr uint32_t kSndAStopPlayback = kWindow + 0x90C;        // (player)
constexpr uint32_t kSndAGetPlayerState = kWindow + 0x910;      // (player) -> state 0-6, -1 for none
constexpr uint32_t kSndAPlayerSetTiming = kWindow + 0x914;     // (player, ignored, channels, rate, f1 factor)
constexpr uint32_t kSndAPlayerPrepareNamed = kWindow + 0x918;  // (player, path)
constexpr uint32_t kSndASetPlayerVolume = kWindow + 0x91C;     // (player, level)
constexpr uint32_t kSndAGetSourceLength = kWindow + 0x920;     // (player) -> samples
constexpr uint32_t kSndAGetSourceRate = kWindow + 0x924;       // (player) -> samples per second
constexpr uint32_t kSndAGetPlayerPosition = kWindow + 0x928;   // (player, out count, out rate)

// ---- data: the reports ----
constexpr uint32_t kData = 0x7DA00000;
constexpr uint32_t kErrorText = kData + 0x000;          // 256 bytes
constexpr uint32_t kNoticeText = kData + 0x100;         // 256 bytes
constexpr uint32_t kLayerErrorText = kData + 0x200;     // 256 bytes
constexpr uint32_t kLayerErrorCallback = kData + 0x300; // {function, user word}
// The lock around each report: made by the first report (state 0 none, 1 being made, 2 made).
constexpr uint32_t kReportLock = kData + 0x308;
constexpr uint32_t kReportLockState = kData + 0x30C;
constexpr uint32_t kReportLockArea = kData + 0x310;     // 32 bytes

// ---- data: the global lock ----
constexpr uint32_t kGlobalLockArea = kData + 0x340;     // 32 bytes
constexpr uint32_t kGlobalLock = kData + 0x360;
constexpr uint32_t kGlobalLockRefs = kData + 0x364;

// ---- data: the step registry ----
constexpr uint32_t kSteps = kData + 0x380;              // 8 groups x 6 slots x 12 bytes
constexpr uint32_t kGroupLockAreas = kData + 0x5C0;     // 8 x 32 bytes
constexpr uint32_t kGroupLocks = kData + 0x6C0;         // 8 lock pointers
constexpr uint32_t kRegistryRefs = kData + 0x6E0;
constexpr uint32_t kTestAndSetFn = kData + 0x6E4;

// ---- data: the threads and the clock ----
constexpr uint32_t kThreadsStarted = kData + 0x700;
constexpr uint32_t kThreadMode = kData + 0x704;
constexpr uint32_t kServiceMode = kData + 0x708;        // -1 (automatic) at load
constexpr uint32_t kThreadRefs = kData + 0x70C;
constexpr uint32_t kThreadConfig = kData + 0x710;       // 24 bytes
constexpr uint32_t kLibraryThreads = kData + 0x730;     // three records, 20 bytes each
constexpr uint32_t kLastTick = kData + 0x770;
constexpr uint32_t kTickWraps = kData + 0x774;
constexpr uint32_t kDefaultThreadConfig = kData + 0x780;  // read-only: priorities 2, 1, -15; processors 5, 5, 3

// ---- data: the texts (read-only, 0x40 apart) ----
constexpr uint32_t kTexts = kData + 0x1000;
constexpr uint32_t kTextDefaultError = kTexts + 0x000;
constexpr uint32_t kTextPlainFormat = kTexts + 0x040;     // "%s": a text handed on unformatted
constexpr uint32_t kTextPairSeparator = kTexts + 0x080;
constexpr uint32_t kTextDefaultStepName = kTexts + 0x0C0;
constexpr uint32_t kTextGlobalLockCreateFailed = kTexts + 0x100;
constexpr uint32_t kTextGlobalLockEnterFailed = kTexts + 0x140;
constexpr uint32_t kTextGlobalLockLeaveFailed = kTexts + 0x180;
constexpr uint32_t kTextStepGroupOutOfRange = kTexts + 0x1C0;
constexpr uint32_t kTextStepSlotOutOfRange = kTexts + 0x200;
constexpr uint32_t kTextStepGroupFull = kTexts + 0x240;
constexpr uint32_t kTextStepSlotTaken = kTexts + 0x280;
constexpr uint32_t kTextGroupLockCreateFailed = kTexts + 0x2C0;
constexpr uint32_t kTextGroupLockEnterFailed = kTexts + 0x300;
constexpr uint32_t kTextGroupLockLeaveFailed = kTexts + 0x340;
constexpr uint32_t kTextThreadsAlreadyStarted = kTexts + 0x380;
constexpr uint32_t kTextThreadsNotStarted = kTexts + 0x3C0;
constexpr uint32_t kTextUnknownThreadMode = kTexts + 0x400;
constexpr uint32_t kTextThreadStillRunning = kTexts + 0x440;
// Texts naming one thread: three each, 0x40 apart (threads 1, 2 and 3).
constexpr uint32_t kTextThreadCreateFailed = kTexts + 0x480;
constexpr uint32_t kTextThreadPriorityFailed = kTexts + 0x540;
constexpr uint32_t kTextThreadProcessorFailed = kTexts + 0x600;
constexpr uint32_t kTextThreadDidNotEnd = kTexts + 0x6C0;
constexpr uint32_t kTextStride = 0x40;

}  // namespace game::audio_a_core::addr
