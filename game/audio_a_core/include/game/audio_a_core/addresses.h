#pragma once
// Guest addresses of audio library A's interface and core (subsystem 26). No image address fixes
// them: functions take the subsystem's window of the table (0x8F1A0000), data its window of the data
// (0x7DA00000). The service group (reports, global lock, step registry, threads and the per-frame
// service) holds the functions up to 0x8F1A0118 and the data 0x7DA00000-0x7DA01FFF; the streams
// group (stream drivers, sources, the service pass, data handles) the functions 0x8F1A0200-0x8F1A08FF
// and the data 0x7DA02000-0x7DA0FFFF.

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
// SndAOpenHandle, which the resource manager knows as SndAPollHandle.
constexpr uint32_t kSndAOpenHandle = kWindow + 0x808;      // (name, flags) -> open data handle or 0
constexpr uint32_t kSndAPollHandle = kSndAOpenHandle;
constexpr uint32_t kSndAGetFileSize = kWindow + 0x80C;     // (handle) -> bytes
constexpr uint32_t kSndAGetSectorCount = kWindow + 0x810;  // (handle) -> sectors
constexpr uint32_t kSndAStartRead = kWindow + 0x814;       // (handle, sectors, buffer)
// The resource manager's name for the platform layer's start, which it asks for on every poll.
constexpr uint32_t kSndAStartupOnce = ::game::audio_a_platform::addr::kSndAPlatformInitOnce;
constexpr uint32_t kSndAGetHandleState = kWindow + 0x81C;  // (handle) -> 3 once the read is complete
constexpr uint32_t kSndACloseHandle = kWindow + 0x820;     // (handle)

// The players' service step (the players group): the waits of the sources and data handles run one
// between their service passes.
constexpr uint32_t kSndAServiceStep = kWindow + 0x3F0;

// ---- stream drivers: the pools' module starts, ring buffers, memory readers, block queues ----
constexpr uint32_t kSndARingModuleStart = kWindow + 0x200;
constexpr uint32_t kSndARingModuleStop = kWindow + 0x204;
constexpr uint32_t kSndAMemReaderModuleStart = kWindow + 0x208;
constexpr uint32_t kSndAMemReaderModuleStop = kWindow + 0x20C;
constexpr uint32_t kSndABlockQueueModuleStart = kWindow + 0x210;
constexpr uint32_t kSndABlockQueueModuleStop = kWindow + 0x214;
constexpr uint32_t kSndADriverNotice = kWindow + 0x218;         // (prefix, problem)
constexpr uint32_t kSndARingRegion = kWindow + 0x21C;           // (region, limit, out first, out rest)
constexpr uint32_t kSndARingOpen = kWindow + 0x220;             // (buffer, size, overhang) -> ring or 0
constexpr uint32_t kSndARingGetBuffer = kWindow + 0x224;        // (ring)
constexpr uint32_t kSndARingGetSize = kWindow + 0x228;          // (ring)
constexpr uint32_t kSndARingGetOverhang = kWindow + 0x22C;      // (ring)
constexpr uint32_t kSndARingDefaultEvent = kWindow + 0x230;     // (user word, code)
constexpr uint32_t kSndARingClose = kWindow + 0x234;            // (ring)
constexpr uint32_t kSndARingReset = kWindow + 0x238;            // (ring)
constexpr uint32_t kSndARingTake = kWindow + 0x23C;             // (ring, side, max, region out)
constexpr uint32_t kSndARingGiveBack = kWindow + 0x240;         // (ring, side, region)
constexpr uint32_t kSndARingCommit = kWindow + 0x244;           // (ring, side, region)
constexpr uint32_t kSndARingQuery = kWindow + 0x248;            // (ring, side) -> bytes
constexpr uint32_t kSndARingName = kWindow + 0x24C;             // (ring) -> text
constexpr uint32_t kSndARingSetEventCallback = kWindow + 0x250; // (ring, function, user word)
constexpr uint32_t kSndARingPeek = kWindow + 0x254;             // (ring, side, wanted, out count) -> 1 or 0
constexpr uint32_t kSndARingResetLocked = kWindow + 0x258;
constexpr uint32_t kSndARingTakeLocked = kWindow + 0x25C;
constexpr uint32_t kSndARingGiveBackLocked = kWindow + 0x260;
constexpr uint32_t kSndARingCommitLocked = kWindow + 0x264;
constexpr uint32_t kSndAMemReaderOpen = kWindow + 0x280;        // (base, size) -> reader or 0
constexpr uint32_t kSndAMemReaderDefaultEvent = kWindow + 0x284;
constexpr uint32_t kSndAMemReaderClose = kWindow + 0x288;
constexpr uint32_t kSndAMemReaderReset = kWindow + 0x28C;
constexpr uint32_t kSndAMemReaderTake = kWindow + 0x290;
constexpr uint32_t kSndAMemReaderGiveBack = kWindow + 0x294;
constexpr uint32_t kSndAMemReaderCommit = kWindow + 0x298;
constexpr uint32_t kSndAMemReaderQuery = kWindow + 0x29C;
constexpr uint32_t kSndAMemReaderName = kWindow + 0x2A0;
constexpr uint32_t kSndAMemReaderSetEventCallback = kWindow + 0x2A4;
constexpr uint32_t kSndAMemReaderPeek = kWindow + 0x2A8;
constexpr uint32_t kSndAMemReaderGiveBackLocked = kWindow + 0x2AC;
constexpr uint32_t kSndABlockQueueClose = kWindow + 0x2C0;
constexpr uint32_t kSndABlockQueueReset = kWindow + 0x2C4;
constexpr uint32_t kSndABlockQueueTake = kWindow + 0x2C8;
constexpr uint32_t kSndABlockQueueGiveBack = kWindow + 0x2CC;
constexpr uint32_t kSndABlockQueueCommit = kWindow + 0x2D0;
constexpr uint32_t kSndABlockQueueQuery = kWindow + 0x2D4;
constexpr uint32_t kSndABlockQueueName = kWindow + 0x2D8;
constexpr uint32_t kSndABlockQueueSetEventCallback = kWindow + 0x2DC;
constexpr uint32_t kSndABlockQueuePeek = kWindow + 0x2E0;
constexpr uint32_t kSndABlockQueueResetLocked = kWindow + 0x2E4;
constexpr uint32_t kSndABlockQueueTakeLocked = kWindow + 0x2E8;
constexpr uint32_t kSndABlockQueueCommitLocked = kWindow + 0x2EC;
constexpr uint32_t kSndABlockQueueGiveBackLocked = kWindow + 0x2F0;
constexpr uint32_t kSndABlockQueueDefaultEvent = kWindow + 0x2F4;

// ---- stream sources and the service pass ----
constexpr uint32_t kSndASourceModuleStart = kWindow + 0x300;
constexpr uint32_t kSndASourceModuleStop = kWindow + 0x304;
constexpr uint32_t kSndASourceCreate = kWindow + 0x308;          // (sink or 0, size class) -> source or 0
constexpr uint32_t kSndASourceSetFile = kWindow + 0x30C;         // (source, name, flags, start sector, byte size s64)
constexpr uint32_t kSndASourceSetSink = kWindow + 0x310;         // (source, sink)
constexpr uint32_t kSndASourceSetFill = kWindow + 0x314;         // (source, fill threshold, request bytes) -> 1
constexpr uint32_t kSndASourceSetMaxSectors = kWindow + 0x318;   // (source, sectors) -> 1
constexpr uint32_t kSndASourceSetPaused = kWindow + 0x31C;       // (source, flag)
constexpr uint32_t kSndASourceSetEndCallback = kWindow + 0x320;  // (source, function, user word)
constexpr uint32_t kSndASourceSetEndLocked = kWindow + 0x324;    // (source, sector or -1)
constexpr uint32_t kSndASourceSetPositionLocked = kWindow + 0x328;  // (source, sector) -> position
constexpr uint32_t kSndASourceGetStateLocked = kWindow + 0x32C;
constexpr uint32_t kSndASourceGetPositionLocked = kWindow + 0x330;
constexpr uint32_t kSndASourceGetByteSize = kWindow + 0x334;     // -> s64
constexpr uint32_t kSndASourceGetSectorCount = kWindow + 0x338;
constexpr uint32_t kSndASourceIsSettled = kWindow + 0x33C;
constexpr uint32_t kSndASourceIsOpenOrOpening = kWindow + 0x340;
constexpr uint32_t kSndASourceStart = kWindow + 0x344;           // (source) -> 1
constexpr uint32_t kSndASourceStartCount = kWindow + 0x348;      // (source, sectors) -> 1
constexpr uint32_t kSndASourceStop = kWindow + 0x34C;
constexpr uint32_t kSndASourceStopWait = kWindow + 0x350;
constexpr uint32_t kSndASourceClose = kWindow + 0x354;
constexpr uint32_t kSndASourceCloseWait = kWindow + 0x358;
constexpr uint32_t kSndASourceDestroy = kWindow + 0x35C;
constexpr uint32_t kSndASourceServiceAll = kWindow + 0x360;
constexpr uint32_t kSndASourceService = kWindow + 0x364;         // (source)
constexpr uint32_t kSndASourceReadStep = kWindow + 0x368;        // (source)
constexpr uint32_t kSndAServicePass = kWindow + 0x36C;

// ---- data handles: what the resource manager does not call (its calls are above) ----
constexpr uint32_t kSndAHandleModuleStart = kWindow + 0x380;
constexpr uint32_t kSndAHandleModuleStop = kWindow + 0x384;
constexpr uint32_t kSndAHandleServiceAll = kWindow + 0x388;
constexpr uint32_t kSndAHandleDestroyAll = kWindow + 0x38C;
constexpr uint32_t kSndAHandleCreate = kWindow + 0x390;          // (name, flags) -> handle or 0
constexpr uint32_t kSndAHandleStartRead = kWindow + 0x394;       // (handle, sectors, buffer)
constexpr uint32_t kSndAHandlePrepareRead = kWindow + 0x398;     // (handle, sectors) -> sectors
constexpr uint32_t kSndAHandleService = kWindow + 0x39C;         // (handle)
constexpr uint32_t kSndAHandleSectorCount = kWindow + 0x3A0;     // (handle)
constexpr uint32_t kSndAHandleIsReady = kWindow + 0x3A4;         // (handle)
constexpr uint32_t kSndAHandleWaitOpen = kWindow + 0x3A8;        // (handle)
constexpr uint32_t kSndAHandleDestroy = kWindow + 0x3AC;         // (handle)

// Stream players, as the game's music stream drives them (0x8F1A0900 on).
constexpr uint32_t kSndACreatePlayer = kWindow + 0x900;        // (count, work area, work size) -> player or 0
constexpr uint32_t kSndASetPlayerPaused = kWindow + 0x904;     // (player, flag)
constexpr uint32_t kSndAIsPlayerPaused = kWindow + 0x908;      // (player) -> 1/0
constexpr uint32_t kSndAStopPlayback = kWindow + 0x90C;        // (player)
constexpr uint32_t kSndAGetPlayerState = kWindow + 0x910;      // (player) -> state 0-6, -1 for none
constexpr uint32_t kSndASetPlayerPrefetch = kWindow + 0x914;   // (player, ignored, channels, rate, f1 seconds)
constexpr uint32_t kSndAPlayerPrepareNamed = kWindow + 0x918;  // (player, path)
constexpr uint32_t kSndASetPlayerVolume = kWindow + 0x91C;     // (player, level)
constexpr uint32_t kSndAGetPlayerLength = kWindow + 0x920;     // (player) -> samples
constexpr uint32_t kSndAGetPlayerSampleRate = kWindow + 0x924; // (player) -> samples per second
constexpr uint32_t kSndAGetPlayerPosition = kWindow + 0x928;   // (player, out count, out rate)
// The rest of the players' interface (functions 0x8F1A0940-0x8F1A09FF).
constexpr uint32_t kSndADestroyPlayer = kWindow + 0x940;       // (player)
constexpr uint32_t kSndADestroyAllPlayers = kWindow + 0x944;
constexpr uint32_t kSndAPlayerStartStream = kWindow + 0x948;   // (player, sound data)
constexpr uint32_t kSndASetPlayerLoop = kWindow + 0x94C;       // (player, flag)
constexpr uint32_t kSndAGetPlayerTime = kWindow + 0x950;       // (player) -> time units
constexpr uint32_t kSndAGetPlayerChannels = kWindow + 0x954;   // (player) -> channels
constexpr uint32_t kSndASetServiceRate = kWindow + 0x958;      // (ticks per second)
constexpr uint32_t kSndAPlayerBuild = kWindow + 0x95C;         // (count, work area, work size) -> player or 0
constexpr uint32_t kSndAPlayerReset = kWindow + 0x960;         // (player)
constexpr uint32_t kSndAPlayerStop = kWindow + 0x964;          // (player)
constexpr uint32_t kSndAPlayerDestroy = kWindow + 0x968;       // (player)
constexpr uint32_t kSndAPlayerAttach = kWindow + 0x96C;        // (player, input)
constexpr uint32_t kSndAPlayerStartNamedRead = kWindow + 0x970;  // (player, name, flags, start sector, sectors)
constexpr uint32_t kSndAPlayerGetPosition = kWindow + 0x974;   // (player, out position, out rate)
constexpr uint32_t kSndAPlayerPositionChecked = kWindow + 0x978;  // (player, out position, out rate)
// Operations on a player's stream reader.
constexpr uint32_t kSndAGetStateByte = kWindow + 0x97C;        // (record) -> its second byte, signed
constexpr uint32_t kSndAReaderAttach = kWindow + 0x980;        // (reader, input)
constexpr uint32_t kSndAReaderSetStepSize = kWindow + 0x984;   // (reader, samples)
constexpr uint32_t kSndAReaderRunHook3 = kWindow + 0x988;      // (reader)
constexpr uint32_t kSndAReaderReset = kWindow + 0x98C;         // (reader)
constexpr uint32_t kSndAReaderDestroy = kWindow + 0x990;       // (reader)
// The players' service step and the pools behind the players.
constexpr uint32_t kSndAServiceStepBody = kWindow + 0x994;
constexpr uint32_t kSndAPlayerOutputModuleStart = kWindow + 0x998;
constexpr uint32_t kSndAPlayerOutputModuleStop = kWindow + 0x99C;
constexpr uint32_t kSndARequestQueueModuleStart = kWindow + 0x9A0;
constexpr uint32_t kSndARequestQueueModuleStop = kWindow + 0x9A4;
constexpr uint32_t kSndAReaderModuleStart = kWindow + 0x9A8;
constexpr uint32_t kSndAReaderModuleStop = kWindow + 0x9AC;

// ---- the library frame (the service group: functions 0x8F1A0830-0x8F1A087F, data
// 0x7DA00800-0x7DA0083F, texts 0x7DA01800-0x7DA01BFF) ----
constexpr uint32_t kSndAIsInitialised = kWindow + 0x830;       // -> 1 or 0
constexpr uint32_t kSndARemovePrefix = kWindow + 0x834;        // (entry) -> 0 or -1
constexpr uint32_t kSndAPrefixListAcquire = kWindow + 0x838;
constexpr uint32_t kSndAPrefixListRelease = kWindow + 0x83C;
// The three periodic steps the library's start registers (user word, ...) -> 0.
constexpr uint32_t kSndAPlayerVoiceStep = kWindow + 0x840;     // group 2, slot 1
constexpr uint32_t kSndAQueueStep = kWindow + 0x844;
constexpr uint32_t kSndAHandleServiceStep = kWindow + 0x848;   // group 4
constexpr uint32_t kSndAEmptyStep = kWindow + 0x84C;           // group 5

// ---- the reader group: sound-data descriptions and stream readers (functions 0x8F1A0C00-0x8F1A0CFF,
// data 0x7DA20000-0x7DA23FFF) ----
constexpr uint32_t kSndAInfoPoolStart = kWindow + 0xC00;
constexpr uint32_t kSndAInfoCreate = kWindow + 0xC04;            // (reader channels, output base, ring samples, span samples) -> info or 0
constexpr uint32_t kSndAInfoFree = kWindow + 0xC08;              // (info or 0)
constexpr uint32_t kSndAInfoOddInputAllowed = kWindow + 0xC0C;   // -> switch word
constexpr uint32_t kSndAInfoDefaultProvider = kWindow + 0xC10;   // (info, out offset, out contiguous, out remaining) -> output base
constexpr uint32_t kSndAInfoDefaultConsumer = kWindow + 0xC14;   // (info, input bytes, samples) -> written samples
constexpr uint32_t kSndAInfoSetProvider = kWindow + 0xC18;       // (info, function, user word)
constexpr uint32_t kSndAInfoFormatCode = kWindow + 0xC1C;
constexpr uint32_t kSndAInfoChannels = kWindow + 0xC20;          // -> channels, or -1 reported for no description
constexpr uint32_t kSndAInfoBits = kWindow + 0xC24;
constexpr uint32_t kSndAInfoTotalSamples = kWindow + 0xC28;
constexpr uint32_t kSndAInfoOutputBase = kWindow + 0xC2C;
constexpr uint32_t kSndAInfoTagLength = kWindow + 0xC30;
constexpr uint32_t kSndAInfoOwnLevel = kWindow + 0xC34;
constexpr uint32_t kSndAInfoChannelPosition = kWindow + 0xC38;   // (info, channel)
constexpr uint32_t kSndAInfoBlockBytes = kWindow + 0xC3C;
constexpr uint32_t kSndAInfoBlockSamples = kWindow + 0xC40;
constexpr uint32_t kSndAInfoSourceBits = kWindow + 0xC44;
constexpr uint32_t kSndAReaderFormatCode = kWindow + 0xC48;      // the reader accessors take a reader
constexpr uint32_t kSndAReaderSampleRate = kWindow + 0xC4C;
constexpr uint32_t kSndAReaderChannels = kWindow + 0xC50;
constexpr uint32_t kSndAReaderSourceBits = kWindow + 0xC54;
constexpr uint32_t kSndAReaderSamplesPerBlock = kWindow + 0xC58;
constexpr uint32_t kSndAReaderTotalSamples = kWindow + 0xC5C;
constexpr uint32_t kSndAReaderLoopEnabled = kWindow + 0xC60;
constexpr uint32_t kSndAReaderLoopStartSample = kWindow + 0xC64;
constexpr uint32_t kSndAReaderLoopStartByte = kWindow + 0xC68;
constexpr uint32_t kSndAReaderLoopEndSample = kWindow + 0xC6C;
constexpr uint32_t kSndAReaderLoopEndByte = kWindow + 0xC70;
constexpr uint32_t kSndAReaderOwnLevel = kWindow + 0xC74;
constexpr uint32_t kSndAReaderChannelPosition = kWindow + 0xC78;  // (reader, channel)
constexpr uint32_t kSndAInfoSetStepSize = kWindow + 0xC7C;       // (info, samples): no effect
constexpr uint32_t kSndAInfoExtAttach = kWindow + 0xC80;         // (info): no effect
constexpr uint32_t kSndAInfoExtHook3 = kWindow + 0xC84;          // (info): no effect
constexpr uint32_t kSndAReaderCreate = kWindow + 0xCA0;          // (input, channel count, channel rings) -> reader or 0
constexpr uint32_t kSndAReaderStop = kWindow + 0xCA4;            // (reader)
constexpr uint32_t kSndAReaderServiceAll = kWindow + 0xCA8;
constexpr uint32_t kSndAReaderService = kWindow + 0xCAC;         // (reader)
constexpr uint32_t kSndAReaderProvider = kWindow + 0xCB0;        // (reader, out offset, out contiguous, out remaining) -> output base
constexpr uint32_t kSndAReaderSetPosition = kWindow + 0xCB4;     // (reader, samples)
constexpr uint32_t kSndAReaderSetLimit = kWindow + 0xCB8;        // (reader, samples or -1)
constexpr uint32_t kSndAReaderSetMarkSamples = kWindow + 0xCBC;  // (reader, samples)
constexpr uint32_t kSndAReaderSetMarkBytes = kWindow + 0xCC0;    // (reader, bytes)
constexpr uint32_t kSndAReaderSetLimitCallback = kWindow + 0xCC4;  // (reader, function, user word)
constexpr uint32_t kSndASetReaderLoop = kWindow + 0xCC8;         // (reader, flag)
constexpr uint32_t kSndAReaderHeaderBytes = kWindow + 0xCCC;     // (reader) -> address of the header copy
constexpr uint32_t kSndAReaderGetDecoderParams = kWindow + 0xCD0;  // (reader)
constexpr uint32_t kSndAReaderSetDecoderParams = kWindow + 0xCD4;  // (reader)
constexpr uint32_t kSndAReaderHeaderPhase = kWindow + 0xCE0;     // (reader)
constexpr uint32_t kSndAReaderDataPhase = kWindow + 0xCE4;       // (reader)
constexpr uint32_t kSndAReaderFeed = kWindow + 0xCE8;            // (reader)
constexpr uint32_t kSndAReaderDeliver = kWindow + 0xCEC;         // (reader)

constexpr uint32_t kSoundInfos = 0x7DA20000;                // 32 SndASoundInfo
constexpr uint32_t kOddInputAllowed = 0x7DA21F00;           // switch word: cleared at the pool's start
constexpr uint32_t kStreamReaders = 0x7DA22000;             // 32 SndAStreamReader
// The reader group's texts (read-only, 0x40 apart).
constexpr uint32_t kReaderTexts = 0x7DA23000;
constexpr uint32_t kTextNoDescription = kReaderTexts + 0x000;
constexpr uint32_t kTextHeaderRefused = kReaderTexts + 0x040;      // with one of the next three
constexpr uint32_t kTextHeaderUnrecognised = kReaderTexts + 0x080;
constexpr uint32_t kTextHeaderBeyondLookAhead = kReaderTexts + 0x0C0;
constexpr uint32_t kTextWaveTrim = kReaderTexts + 0x100;            // with the next
constexpr uint32_t kTextWaveNot16Bit = kReaderTexts + 0x140;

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

// ---- data: the library frame ----
constexpr uint32_t kInitCount = kData + 0x800;
constexpr uint32_t kHandleStepSlot = kData + 0x804;
constexpr uint32_t kEmptyStepSlot = kData + 0x808;
constexpr uint32_t kFileLayerStarted = kData + 0x80C;
constexpr uint32_t kOutputStarted = kData + 0x810;
constexpr uint32_t kPrefixListRefs = kData + 0x814;
// The frame's texts (read-only, 0x40 apart).
constexpr uint32_t kFrameTexts = kData + 0x1800;
constexpr uint32_t kTextFinishWithoutInit = kFrameTexts + 0x000;
constexpr uint32_t kTextPlayerLeftInUse = kFrameTexts + 0x040;
constexpr uint32_t kTextFileLayerStartedTwice = kFrameTexts + 0x080;
constexpr uint32_t kTextFileLayerFinishWhileRunning = kFrameTexts + 0x0C0;
constexpr uint32_t kTextFileLayerNotStarted = kFrameTexts + 0x100;
constexpr uint32_t kTextOutputStartedTwice = kFrameTexts + 0x140;
constexpr uint32_t kTextOutputFinishWhileRunning = kFrameTexts + 0x180;
constexpr uint32_t kTextOutputNotStarted = kFrameTexts + 0x1C0;
constexpr uint32_t kTextPlayerStepName = kFrameTexts + 0x200;
constexpr uint32_t kTextHandleStepName = kFrameTexts + 0x240;
constexpr uint32_t kTextEmptyStepName = kFrameTexts + 0x280;
constexpr uint32_t kTextPrefixListFailed = kFrameTexts + 0x2C0;

// ---- data: the stream drivers, sources and data handles ----
constexpr uint32_t kRingStarts = kData + 0x2000;
constexpr uint32_t kMemReaderStarts = kData + 0x2004;
constexpr uint32_t kBlockQueueStarts = kData + 0x2008;
constexpr uint32_t kSourceStarts = kData + 0x2010;
constexpr uint32_t kSourceServiceGuard = kData + 0x2014;
constexpr uint32_t kPassStage = kData + 0x2018;
constexpr uint32_t kHandleStarts = kData + 0x201C;
constexpr uint32_t kSourceRanges = kData + 0x2020;      // laid by the program's data: see stream_records.h
constexpr uint32_t kHandleTraceIndex = kData + 0x2040;
constexpr uint32_t kHandleTraceCounters = kData + 0x2060;  // 16 x u16
constexpr uint32_t kHandleTrace = kData + 0x2100;       // 16 entries x 16 bytes
constexpr uint32_t kRingDriver = kData + 0x2200;        // the three operation tables, 12 slots each
constexpr uint32_t kMemReaderDriver = kData + 0x2240;
constexpr uint32_t kBlockQueueDriver = kData + 0x2280;
constexpr uint32_t kHandles = kData + 0x2300;           // 16 records
constexpr uint32_t kSources = kData + 0x3000;           // 80 records
constexpr uint32_t kMemReaders = kData + 0x5000;        // 48 records
constexpr uint32_t kBlockQueues = kData + 0x6000;       // 96 records
constexpr uint32_t kRings = kData + 0x8000;             // 384 records
// The streams group's texts (read-only, 0x40 apart).
constexpr uint32_t kStreamTexts = kData + 0xD000;
constexpr uint32_t kTextRingName = kStreamTexts + 0x000;
constexpr uint32_t kTextMemReaderName = kStreamTexts + 0x040;
constexpr uint32_t kTextBlockQueueName = kStreamTexts + 0x080;
constexpr uint32_t kTextNullHandle = kStreamTexts + 0x0C0;
constexpr uint32_t kTextNotOpen = kStreamTexts + 0x100;
constexpr uint32_t kTextZeroSize = kStreamTexts + 0x140;
constexpr uint32_t kTextRingEventSide = kStreamTexts + 0x180;     // code -3
constexpr uint32_t kTextRingEventMinus2 = kStreamTexts + 0x1C0;
constexpr uint32_t kTextRingEventMinus1 = kStreamTexts + 0x200;
constexpr uint32_t kTextRingEventOther = kStreamTexts + 0x240;
constexpr uint32_t kTextMemReaderEvent = kStreamTexts + 0x280;
constexpr uint32_t kTextBlockQueueEvent = kStreamTexts + 0x2C0;
// One operation prefix per driver operation, 0x40 apart in the order of DriverOp (stream_records.h),
// for each kind: rings, memory readers, block queues.
constexpr uint32_t kTextRingPrefixes = kStreamTexts + 0x400;
constexpr uint32_t kTextMemReaderPrefixes = kStreamTexts + 0x800;
constexpr uint32_t kTextBlockQueuePrefixes = kStreamTexts + 0xC00;
// Reports of the sources and data handles, 0x40 apart in the order of StreamReport.
constexpr uint32_t kStreamReports = kStreamTexts + 0x1000;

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

// ---- player outputs and the sound controls (the players group: functions from 0x8F1A0A00, data
// from 0x7DA10000) ----
constexpr uint32_t kSndAPlayerOutputCreate = kWindow + 0xA00;    // (ring array, count) -> output or 0
constexpr uint32_t kSndAPlayerOutputDestroy = kWindow + 0xA04;   // (output)
constexpr uint32_t kSndAOutputReset = kWindow + 0xA08;           // (output)
constexpr uint32_t kSndAOutputResetIf = kWindow + 0xA0C;         // (output, flag)
constexpr uint32_t kSndAOutputStartOrStop = kWindow + 0xA10;     // (output, 1 start / else reset)
constexpr uint32_t kSndAOutputGetPosition = kWindow + 0xA14;     // (output, out position, out rate)
constexpr uint32_t kSndAOutputBufferedSamples = kWindow + 0xA18; // (output) -> samples waiting
constexpr uint32_t kSndAOutputNoLimit = kWindow + 0xA1C;         // (output) -> 0x7FFFFFFF
constexpr uint32_t kSndAOutputVoiceState = kWindow + 0xA20;      // (output) -> 2 playing, else 0
constexpr uint32_t kSndAOutputSetChannelCount = kWindow + 0xA24; // (output, count)
constexpr uint32_t kSndAOutputSetRate = kWindow + 0xA28;         // (output, Hz)
constexpr uint32_t kSndAOutputSetEndOfData = kWindow + 0xA2C;    // (output)
constexpr uint32_t kSndAOutputSetLevel = kWindow + 0xA30;        // (output, level)
constexpr uint32_t kSndAOutputSetPitch = kWindow + 0xA34;        // (output, semitones, cents)
constexpr uint32_t kSndAOutputGetPitch = kWindow + 0xA38;        // (output, out semitones or 0, out cents or 0)
constexpr uint32_t kSndAOutputSetChannelPosition = kWindow + 0xA3C;  // (output, channel, position)
constexpr uint32_t kSndAOutputSetPaused = kWindow + 0xA40;       // (output, flag)
constexpr uint32_t kSndAOutputIsPaused = kWindow + 0xA44;        // (output) -> 1 or 0
constexpr uint32_t kSndAOutputServiceAll = kWindow + 0xA48;
// Public sound controls (SndASetPlayerVolume, SndASetPlayerPaused and SndAIsPlayerPaused above).
constexpr uint32_t kSndASetChannelPosition = kWindow + 0xA60;    // (player, channel, position)
constexpr uint32_t kSndASetPlayerPitch = kWindow + 0xA64;        // (player, semitones, cents)
constexpr uint32_t kSndAGetPlayerPitch = kWindow + 0xA68;        // (player, out semitones, out cents)

// ---- data of the players group ----
constexpr uint32_t kPlayerOutputs = kData + 0x10000;            // 32 records
// Laid by the program's data (read-only).
constexpr uint32_t kLevelFactor = kData + 0x10800;              // float
constexpr uint32_t kSemitoneFactor = kData + 0x10804;           // float
constexpr uint32_t kCentFactor = kData + 0x10808;               // float
constexpr uint32_t kPitchBase = kData + 0x10810;                // double
constexpr uint32_t kPositionGains = kData + 0x10820;            // 16 floats (levels), by distance
constexpr uint32_t kFixedGain = kData + 0x10860;                // float (level) of the unsteered speakers
// The players group's texts (read-only, 0x40 apart).
constexpr uint32_t kPlayerTexts = kData + 0x10C00;
constexpr uint32_t kTextVolumeNullPlayer = kPlayerTexts + 0x000;
constexpr uint32_t kTextPositionNullPlayer = kPlayerTexts + 0x040;
constexpr uint32_t kTextPositionBadChannel = kPlayerTexts + 0x080;
constexpr uint32_t kTextPositionMissingChannel = kPlayerTexts + 0x0C0;
constexpr uint32_t kTextSetPitchNullPlayer = kPlayerTexts + 0x100;
constexpr uint32_t kTextGetPitchNullPlayer = kPlayerTexts + 0x140;
constexpr uint32_t kTextSetPausedNullPlayer = kPlayerTexts + 0x180;
constexpr uint32_t kTextIsPausedNullPlayer = kPlayerTexts + 0x1C0;

// ---- data of the players group: the player pool, its settings and the service step ----
constexpr uint32_t kPlayers = kData + 0x11000;                  // 32 SndAPlayer
constexpr uint32_t kServiceRate = kData + 0x12C00;              // ticks per second
constexpr uint32_t kCentredPositions = kData + 0x12C04;         // switch word, 0
constexpr uint32_t kPlayerTime = kData + 0x12C08;               // time word, 0
constexpr uint32_t kServicePhase = kData + 0x12C0C;
constexpr uint32_t kPlayerOutputStarts = kData + 0x12C10;
constexpr uint32_t kRequestQueueStarts = kData + 0x12C14;
constexpr uint32_t kReaderStarts = kData + 0x12C18;
// Laid by the program's data (read-only).
constexpr uint32_t kRefillFraction = kData + 0x12C40;           // float: share of the buffer refilled
constexpr uint32_t kTimeUnitFactor = kData + 0x12C44;           // float: time units per second
constexpr uint32_t kDefaultSourceEnd = kData + 0x12C48;         // s32: a named read's end sector
// The players' texts (read-only, 0x40 apart), in the order of PlayerReport (player_records.h).
constexpr uint32_t kPlayerReports = kData + 0x13000;

}  // namespace game::audio_a_core::addr

namespace game {
// The book's short name, the one alias of it (CONTRIBUTING.md lists them all).
namespace ac = audio_a_core::addr;
}  // namespace game
