#pragma once
// Guest addresses of audio library A's platform layer and sound-file readers (subsystem 27) that
// other subsystems and the host's hooks call. Except where an image address is given, no image
// address fixes them: functions take the subsystem's window of the table (0x8F1B0000), data its
// window of the data (0x7DB00000). The window is shared: this layer takes the lower halves
// (0x8F1B0000-0x8F1B7FFF, 0x7DB00000-0x7DB7FFFF), the sound-file readers the upper. The threads
// group (locks, worker threads, the error sink, the sub-module lock) holds 0x8F1B0000-0x8F1B003F,
// 0x8F1B0060-0x8F1B007F and 0x7DB00000-0x7DB013FF.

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

// ---- the sub-module lock the three stream-driver kinds share ----
constexpr uint32_t kSndASubsysInit = kWindow + 0x60;
constexpr uint32_t kSndASubsysFinish = kWindow + 0x64;
constexpr uint32_t kSndASubsysLock = kWindow + 0x68;
constexpr uint32_t kSndASubsysUnlock = kWindow + 0x6C;
constexpr uint32_t kSndAReportNotice2 = kWindow + 0x70;         // (text)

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
// The sub-module lock: its start count (plain word), the lock in its 32-byte work area.
constexpr uint32_t kSubsysStarts = kData + 0x040;
constexpr uint32_t kSubsysLock = kData + 0x044;
constexpr uint32_t kSubsysLockArea = kData + 0x060;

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
constexpr uint32_t kTextSubsysLockCreateFailed = kTexts + 0x3C0;
constexpr uint32_t kTextSubsysLockEnterFailed = kTexts + 0x400;
constexpr uint32_t kTextSubsysLockLeaveFailed = kTexts + 0x440;


// ---- the file layer, its devices and the file module (the files group: functions from
// 0x8F1B0100, data from 0x7DB02000) ----
// Paths and the layer's globals.
constexpr uint32_t kSndAPlatSetBasePathLocked = kWindow + 0x100;   // (path or 0)
constexpr uint32_t kSndASetBasePath = kWindow + 0x104;             // (path or 0)
constexpr uint32_t kSndAPathToPlatform = kWindow + 0x108;          // (name, out 260 bytes) -> 0, or -1 refused
constexpr uint32_t kSndAPathIsOtherDevice = kWindow + 0x10C;       // (platform path) -> 0 title device, 1 other
constexpr uint32_t kSndAPathModuleInit = kWindow + 0x110;
constexpr uint32_t kSndAPathModuleFinish = kWindow + 0x114;
constexpr uint32_t kSndAPlatThreadModuleInit = kWindow + 0x118;
constexpr uint32_t kSndAPlatThreadModuleFinish = kWindow + 0x11C;
constexpr uint32_t kSndAPlatGetFileSize64 = kWindow + 0x120;       // (handle, out u64) -> 1 or 0
constexpr uint32_t kSndAPlatSetFilePointer64 = kWindow + 0x124;    // (handle, distance s64, out u64 or 0, origin) -> 1 or 0
constexpr uint32_t kSndAPlatSizeByName = kWindow + 0x128;          // (name) -> low word
constexpr uint32_t kSndAPlatSizeByNameHigh = kWindow + 0x12C;      // (name) -> high word
constexpr uint32_t kSndAPlatSizeByNameLow = kWindow + 0x130;       // (name) -> low word
constexpr uint32_t kSndAPlatFileExists = kWindow + 0x134;          // (name) -> 1 or 0
constexpr uint32_t kSndAPlatSectorSize = kWindow + 0x138;          // -> 2048
constexpr uint32_t kSndAPlatUnsupported = kWindow + 0x13C;
constexpr uint32_t kSndAPlatEmptyHook = kWindow + 0x140;
constexpr uint32_t kSndAPlatEmptyHook2 = kWindow + 0x144;
// The synchronous-open prefix list.
constexpr uint32_t kSndAPrefixListInit = kWindow + 0x160;          // -> 0 or -1
constexpr uint32_t kSndAPrefixListFinish = kWindow + 0x164;        // -> 0
constexpr uint32_t kSndAPrefixMatch = kWindow + 0x168;             // (name, out match) -> 0 or -1
constexpr uint32_t kSndAPrefixMatchEntry = kWindow + 0x16C;        // (entry, platform path, out match) -> 0
constexpr uint32_t kSndAPrefixRemoveLocked = kWindow + 0x170;      // (entry) -> 0 or -1
constexpr uint32_t kSndAPrefixRemove = kWindow + 0x174;            // (entry) -> 0 or -1
// Platform file slots (each takes a slot but open and rename).
constexpr uint32_t kSndAPlatOpen = kWindow + 0x180;                // (name, ignored, mode 0 read / 1 write) -> slot or 0
constexpr uint32_t kSndAPlatOpenRead = kWindow + 0x184;            // (name) -> slot or 0
constexpr uint32_t kSndAPlatOpenWrite = kWindow + 0x188;           // (name) -> slot or 0
constexpr uint32_t kSndAPlatStartRead = kWindow + 0x18C;           // (slot, sectors, buffer) -> sectors started
constexpr uint32_t kSndAPlatStartWrite = kWindow + 0x190;          // (slot, sectors, buffer) -> sectors queued
constexpr uint32_t kSndAPlatStartReadLocked = kWindow + 0x194;
constexpr uint32_t kSndAPlatStartWriteLocked = kWindow + 0x198;
constexpr uint32_t kSndAPlatSeek = kWindow + 0x19C;                // (slot, sectors, origin) -> position
constexpr uint32_t kSndAPlatTell = kWindow + 0x1A0;                // (slot) -> position
constexpr uint32_t kSndAPlatResize = kWindow + 0x1A4;              // (slot, size s64) -> 0 or -1
constexpr uint32_t kSndAPlatClose = kWindow + 0x1A8;               // (slot, last-write time or 0) -> 0 or -1
constexpr uint32_t kSndAPlatDiscard = kWindow + 0x1AC;             // (slot)
constexpr uint32_t kSndAPlatDiscardLocked = kWindow + 0x1B0;       // (slot)
constexpr uint32_t kSndAPlatRename = kWindow + 0x1B4;              // (rename request) -> 0 or -1
constexpr uint32_t kSndAPlatAbort = kWindow + 0x1B8;               // (slot)
constexpr uint32_t kSndAPlatCancel = kWindow + 0x1BC;              // (slot) -> 0
constexpr uint32_t kSndAPlatGetState = kWindow + 0x1C0;            // (slot) -> transfer state
constexpr uint32_t kSndAPlatIsOpen = kWindow + 0x1C4;              // (slot) -> 1 or 0
constexpr uint32_t kSndAPlatGetSizeLow = kWindow + 0x1C8;
constexpr uint32_t kSndAPlatGetSizeHigh = kWindow + 0x1CC;
constexpr uint32_t kSndAPlatGetTransferred = kWindow + 0x1D0;
constexpr uint32_t kSndAPlatGetTransferredHigh = kWindow + 0x1D4;
constexpr uint32_t kSndAPlatService = kWindow + 0x1D8;             // the completion pass under the lock
constexpr uint32_t kSndAPlatDispatch = kWindow + 0x1DC;            // the dispatch pass under the lock
constexpr uint32_t kSndAPlatControl = kWindow + 0x1E0;             // (argument, code) -> per code
constexpr uint32_t kSndAPlatDeviceStatus = kWindow + 0x1E4;        // (slot) -> state, a cancelled transfer as failed
// File jobs (each takes its parameter block) and the passes.
constexpr uint32_t kSndAPlatJobOpenRead = kWindow + 0x200;
constexpr uint32_t kSndAPlatJobOpenWrite = kWindow + 0x204;
constexpr uint32_t kSndAPlatJobRead = kWindow + 0x208;
constexpr uint32_t kSndAPlatJobWrite = kWindow + 0x20C;
constexpr uint32_t kSndAPlatJobResize = kWindow + 0x210;
constexpr uint32_t kSndAPlatJobClose = kWindow + 0x214;
constexpr uint32_t kSndAPlatJobRename = kWindow + 0x218;
constexpr uint32_t kSndAPlatDispatchPass = kWindow + 0x21C;
constexpr uint32_t kSndAPlatCompletionPass = kWindow + 0x220;
// The layer's start and finish (SndAPlatformInitOnce stands in the image, above).
constexpr uint32_t kSndAPlatSetup = kWindow + 0x240;
constexpr uint32_t kSndAPlatformFinish = kWindow + 0x244;
constexpr uint32_t kSndAPlatformDeviceDescriptor = kWindow + 0x248;  // -> the device's operation table
// File copy requests.
constexpr uint32_t kSndACopyModuleStart = kWindow + 0x260;
constexpr uint32_t kSndACopyModuleStop = kWindow + 0x264;
constexpr uint32_t kSndACopyServiceAll = kWindow + 0x268;
constexpr uint32_t kSndACopyService = kWindow + 0x26C;             // (request)
constexpr uint32_t kSndACopyRequestRelease = kWindow + 0x270;      // (request)
// The file module.
constexpr uint32_t kSndAFileTablesInit = kWindow + 0x280;
constexpr uint32_t kSndAFileTablesFinish = kWindow + 0x284;
constexpr uint32_t kSndAFileModuleStart = kWindow + 0x288;
constexpr uint32_t kSndAFileModuleStop = kWindow + 0x28C;
constexpr uint32_t kSndAFileSetErrorCallback = kWindow + 0x290;    // (function or 0, user word) -> function
constexpr uint32_t kSndAFileAddDevice = kWindow + 0x294;           // (name, descriptor function)
constexpr uint32_t kSndAFileSetDefaultDevice = kWindow + 0x298;    // (name)
constexpr uint32_t kSndAFileReportForward = kWindow + 0x29C;       // (ignored, text, argument)
constexpr uint32_t kSndAFileServiceDevicesLocked = kWindow + 0x2A0;
constexpr uint32_t kSndAFileServiceRequests = kWindow + 0x2A4;
constexpr uint32_t kSndAFileRunRequests = kWindow + 0x2A8;
constexpr uint32_t kSndAFileOpen = kWindow + 0x2AC;                // (name, flags, argument) -> file or 0
constexpr uint32_t kSndAFileClose = kWindow + 0x2B0;               // (file)
constexpr uint32_t kSndAFileSeek = kWindow + 0x2B4;                // (file, sector, whence)
constexpr uint32_t kSndAFileTell = kWindow + 0x2B8;                // (file) -> sector
constexpr uint32_t kSndAFileRead = kWindow + 0x2BC;                // (file, sectors, buffer) -> sectors accepted
constexpr uint32_t kSndAFileStatus = kWindow + 0x2C0;              // (file) -> 1 done, 3 failed, else busy
constexpr uint32_t kSndAFileIsOpenDone = kWindow + 0x2C4;          // (file) -> 1 or 0
constexpr uint32_t kSndAFileCancel = kWindow + 0x2C8;              // (file)
constexpr uint32_t kSndAFileRetry = kWindow + 0x2CC;               // (file)
constexpr uint32_t kSndAFileGetSize = kWindow + 0x2D0;             // (file) -> s64 bytes
constexpr uint32_t kSndAFileSizeByName = kWindow + 0x2D4;          // (name) -> s32 bytes
constexpr uint32_t kSndAFileSplitPath = kWindow + 0x2D8;           // (device out, path out, input) -> 0, or -1 too long
constexpr uint32_t kSndAFileFindDevice = kWindow + 0x2DC;          // (name) -> device or 0
constexpr uint32_t kSndAFileRegisterDevice = kWindow + 0x2E0;      // (name, descriptor function) -> device or 0
constexpr uint32_t kSndAFileResolveDevice = kWindow + 0x2E4;       // (device name, path in/out, input) -> device or 0
constexpr uint32_t kSndAFileDevicePath = kWindow + 0x2E8;          // (device name, path in/out)
// The memory device.
constexpr uint32_t kSndAMemSetReporter = kWindow + 0x300;          // (reporter, user word)
constexpr uint32_t kSndAMemSizeByPath = kWindow + 0x304;           // (path) -> bytes
constexpr uint32_t kSndAMemOpen = kWindow + 0x308;                 // (path, flags, argument) -> file or 0
constexpr uint32_t kSndAMemClose = kWindow + 0x30C;                // (file)
constexpr uint32_t kSndAMemSeek = kWindow + 0x310;                 // (file, units, whence) -> position
constexpr uint32_t kSndAMemTell = kWindow + 0x314;                 // (file) -> position
constexpr uint32_t kSndAMemRead = kWindow + 0x318;                 // (file, units, buffer) -> units read
constexpr uint32_t kSndAMemStatus = kWindow + 0x31C;               // (file) -> state
constexpr uint32_t kSndAMemControl = kWindow + 0x320;              // (file or path, code) -> per code
constexpr uint32_t kSndAMemCancel = kWindow + 0x324;               // (file)
constexpr uint32_t kSndAMemUnitBytes = kWindow + 0x328;            // (file) -> bytes
constexpr uint32_t kSndAMemSetUnitBytes = kWindow + 0x32C;         // (file, bytes)
constexpr uint32_t kSndAMemLastBytes = kWindow + 0x330;            // (file) -> bytes
constexpr uint32_t kSndAMemDeviceDescriptor = kWindow + 0x334;     // -> the device's operation table
constexpr uint32_t kSndAMemParsePath = kWindow + 0x338;            // (path, out size or 0) -> address

// ---- data of the files group ----
constexpr uint32_t kBasePath = kData + 0x2000;            // 260 bytes
constexpr uint32_t kBasePathColon = kData + 0x2104;
constexpr uint32_t kPathModuleRefs = kData + 0x2108;
constexpr uint32_t kPlatformStartCount = kData + 0x210C;
constexpr uint32_t kPlatformLock = kData + 0x2110;
constexpr uint32_t kPlatformLockArea = kData + 0x2120;    // 32 bytes
constexpr uint32_t kTitleWorker = kData + 0x2140;
constexpr uint32_t kStorageWorker = kData + 0x2144;
constexpr uint32_t kWorkerPriority = kData + 0x2148;      // laid by the program's data
constexpr uint32_t kWorkerProcessor = kData + 0x214C;
constexpr uint32_t kTitleWorkerArea = kData + 0x2150;     // 88 bytes
constexpr uint32_t kStorageWorkerArea = kData + 0x21B0;   // 88 bytes
constexpr uint32_t kMessageText = kData + 0x2210;         // 324 bytes
constexpr uint32_t kRenamePending = kData + 0x2360;
constexpr uint32_t kRenameTicket = kData + 0x2364;
// The prefix list.
constexpr uint32_t kPrefixHead = kData + 0x2400;
constexpr uint32_t kPrefixLock = kData + 0x2404;
constexpr uint32_t kPrefixRefs = kData + 0x2408;
constexpr uint32_t kPrefixLockArea = kData + 0x2420;      // 32 bytes
// The copy machine.
constexpr uint32_t kCopyStarts = kData + 0x2440;
constexpr uint32_t kCopyLock = kData + 0x2444;
constexpr uint32_t kCopyHead = kData + 0x2448;
constexpr uint32_t kCopyLockArea = kData + 0x2460;        // 32 bytes
// The file module.
constexpr uint32_t kFileTablesRefs = kData + 0x2480;
constexpr uint32_t kFileModuleStarts = kData + 0x2484;
constexpr uint32_t kFileErrorCallback = kData + 0x2488;   // {function, user word}
constexpr uint32_t kDefaultDeviceName = kData + 0x2490;   // 9 bytes
constexpr uint32_t kDeviceTable = kData + 0x2500;         // 32 x {device, name[12]}
constexpr uint32_t kOpenFileTable = kData + 0x2700;       // 80 x {device, handle}
// The memory device.
constexpr uint32_t kMemReporter = kData + 0x2980;         // {function, user word}
constexpr uint32_t kMemReportText = kData + 0x2A00;       // 300 bytes
constexpr uint32_t kMemFiles = kData + 0x2B40;            // 80 records
// The two devices' operation tables (laid by the program's data).
constexpr uint32_t kPlatformDevice = kData + 0x3D00;
constexpr uint32_t kMemoryDevice = kData + 0x3D80;
// The platform file slots.
constexpr uint32_t kPlatFileTable = kData + 0x4000;       // 80 slots

// ---- data of the files group: the texts (read-only, 0x40 apart) ----
constexpr uint32_t kFileTexts = kData + 0xE000;
constexpr uint32_t kTitleDevicePrefix = kFileTexts + 0x000;      // four letters and a colon
constexpr uint32_t kTitleDeviceShort = kFileTexts + 0x040;       // "D:"
constexpr uint32_t kDefaultBasePath = kFileTexts + 0x080;        // a three-letter device, a colon and a path
constexpr uint32_t kPlatThreadModuleText = kFileTexts + 0x0C0;
constexpr uint32_t kPlatformDeviceName = kFileTexts + 0x100;
constexpr uint32_t kMemoryDeviceName = kFileTexts + 0x140;
// Reports: one text each, 0x40 apart from kFileReports on, in the order of FileReport.
constexpr uint32_t kFileReports = kFileTexts + 0x200;

// ---- the output module and its voices (the output group: functions from 0x8F1B0400, data from
// 0x7DB10000) ----
constexpr uint32_t kSndAOutputStartup = kWindow + 0x400;       // -> 0 or -1
constexpr uint32_t kSndAOutputShutdown = kWindow + 0x404;      // -> 0
constexpr uint32_t kSndAOutputSetEngine = kWindow + 0x408;     // (engine or 0) -> 0
constexpr uint32_t kSndAOutputSetDevice = kWindow + 0x40C;     // (output voice or 0) -> 0 or -1
constexpr uint32_t kSndAOutputSetAllocFn = kWindow + 0x410;    // (function, user word) -> 0
constexpr uint32_t kSndAOutputSetFreeFn = kWindow + 0x414;     // (function, user word) -> 0
constexpr uint32_t kSndAOutputCommit = kWindow + 0x418;        // -> 0
// The pipeline of a voice with an engine source voice (each takes the voice first).
constexpr uint32_t kSndAVoiceStartService = kWindow + 0x420;
constexpr uint32_t kSndAVoicePlayService = kWindow + 0x424;
constexpr uint32_t kSndAVoiceHaltPlatform = kWindow + 0x428;
constexpr uint32_t kSndAVoiceAvailable = kWindow + 0x42C;      // (voice, out bytes)
constexpr uint32_t kSndAVoiceSubmit = kWindow + 0x430;         // (voice, bytes) -> 0
constexpr uint32_t kSndAVoiceFillPacket = kWindow + 0x434;     // (voice, slot, frames) -> 0 or -1
constexpr uint32_t kSndAVoiceQueueEnd = kWindow + 0x438;       // (voice) -> 0 or -1
constexpr uint32_t kSndAVoiceApplyRate = kWindow + 0x43C;
constexpr uint32_t kSndAVoiceFoldStereo = kWindow + 0x440;
constexpr uint32_t kSndAVoiceFoldMono = kWindow + 0x444;
constexpr uint32_t kSndAVoiceApplyMatrix = kWindow + 0x448;
// Counter-driven voices.
constexpr uint32_t kSndAVoiceSimStart = kWindow + 0x450;
constexpr uint32_t kSndAVoiceSimPlay = kWindow + 0x454;
constexpr uint32_t kSndAVoiceDiscard = kWindow + 0x458;        // (voice, bytes) -> 0
// The voice operations.
constexpr uint32_t kSndAVoiceNoOp = kWindow + 0x45C;           // (voice) -> 0: the empty table entries
constexpr uint32_t kSndAVoiceCreate = kWindow + 0x460;         // (out voice) -> 0 or -1
constexpr uint32_t kSndAVoiceDestroy = kWindow + 0x464;        // (voice) -> 0 or -1; the rest likewise
constexpr uint32_t kSndAVoiceStart = kWindow + 0x468;
constexpr uint32_t kSndAVoiceReset = kWindow + 0x46C;
constexpr uint32_t kSndAVoicePause = kWindow + 0x470;
constexpr uint32_t kSndAVoiceResume = kWindow + 0x474;
constexpr uint32_t kSndAVoiceIsPaused = kWindow + 0x478;       // (voice, out word)
constexpr uint32_t kSndAVoiceService = kWindow + 0x47C;
constexpr uint32_t kSndAVoiceSetEndOfData = kWindow + 0x480;
constexpr uint32_t kSndAVoiceGetState = kWindow + 0x484;       // (voice, out word)
constexpr uint32_t kSndAVoiceGetRate = kWindow + 0x488;        // (voice, out word)
constexpr uint32_t kSndAVoiceGetPosition = kWindow + 0x48C;    // (voice, out u64)
constexpr uint32_t kSndAVoiceSetRate = kWindow + 0x490;        // (voice, Hz)
constexpr uint32_t kSndAVoiceSetPitch = kWindow + 0x494;       // (voice, f1 factor)
constexpr uint32_t kSndAVoiceSetChannelCount = kWindow + 0x498;  // (voice, 1 or 2)
constexpr uint32_t kSndAVoiceSetSource = kWindow + 0x49C;      // (voice, ring array, count, ring bytes)
constexpr uint32_t kSndAVoiceSetLevel = kWindow + 0x4A0;       // (voice, f1 level)
constexpr uint32_t kSndAVoiceSetSendLevel = kWindow + 0x4A4;   // (voice, source channel, output channel, f1 level)
constexpr uint32_t kSndAVoiceLevelToGain = kWindow + 0x4A8;    // (f1 level) -> f1 gain

// ---- data of the output group ----
constexpr uint32_t kOutputLockArea = kData + 0x10000;     // 32 bytes
constexpr uint32_t kOutputRefs = kData + 0x10020;
constexpr uint32_t kOutputEngine = kData + 0x10024;
constexpr uint32_t kOutputCreationFlags = kData + 0x10028;
constexpr uint32_t kOutputVoice = kData + 0x1002C;
constexpr uint32_t kOutputLock = kData + 0x10030;
constexpr uint32_t kOutputHeap = kData + 0x10034;
constexpr uint32_t kOutputAllocFn = kData + 0x10038;      // {function, user word}
constexpr uint32_t kOutputFreeFn = kData + 0x10040;       // {function, user word}
constexpr uint32_t kOutputErrorText = kData + 0x10100;    // 256 bytes
// Laid by the program's data (read-only).
constexpr uint32_t kOutputOperationSet = kData + 0x10200;
constexpr uint32_t kOutputFormat = kData + 0x10210;       // 18-byte WAVE format record
constexpr uint32_t kOutputEndFrame = kData + 0x10230;     // the end-of-stream descriptor's 4-byte frame
constexpr uint32_t kOutputMaxRatio = kData + 0x10234;     // float
constexpr uint32_t kOutputRatioPerHz = kData + 0x10238;   // float: rate in Hz to frequency ratio
constexpr uint32_t kOutputSurroundFold = kData + 0x1023C; // float
constexpr uint32_t kOutputMonoFold = kData + 0x10240;     // float
constexpr uint32_t kOutputSilentLevel = kData + 0x10244;  // float: levels at or below are silence
constexpr uint32_t kOutputGainScale = kData + 0x10248;    // float: gain = base ^ (level x scale)
constexpr uint32_t kOutputGainBase = kData + 0x10250;     // double
// Reports: one text each, 0x40 apart from kOutputReports on, in the order of OutputReport.
constexpr uint32_t kOutputReports = kData + 0x11000;

// ---- the formats group: format recognition and decode dispatch, the WAVE and block-format header
// readers, the block format's decode step (functions 0x8F1B0800-0x8F1B08FF, data 0x7DB20000-0x7DB21FFF) ----
// Header pieces: each takes (data, size, outputs...) and answers 0 or a negative code.
constexpr uint32_t kSndABlockParseBase = kWindow + 0x800;         // (data, size, out length u16, out encoding u8, out bits u8, out block bytes u8, out channels u8, out rate, out samples, out samples per block)
constexpr uint32_t kSndABlockParseCutoff = kWindow + 0x804;       // (data, size, out cutoff u16)
constexpr uint32_t kSndABlockParseVersion = kWindow + 0x808;      // (data, size, out version u8, out flags u8)
constexpr uint32_t kSndABlockParseDecoderWords = kWindow + 0x80C; // (data, size, out pair A u16[2], out pair B u16[2])
constexpr uint32_t kSndABlockParseLoop = kWindow + 0x810;         // (data, size, out value s32, out flag u16, out word u16, out start sample, out start byte, out end sample, out end byte)
constexpr uint32_t kSndABlockParseInfoChunk = kWindow + 0x814;    // (data, size, out length, out identifier[16], out level u16, out positions u16[2])
constexpr uint32_t kSndABlockEndLength = kWindow + 0x818;         // (data, size, out length u16)
constexpr uint32_t kSndABlockFindMarker = kWindow + 0x81C;        // (data, size, out offset u16)
constexpr uint32_t kSndAPredictorCoefficients = kWindow + 0x820;  // (cutoff, rate, out c1 s16, out c2 s16)
constexpr uint32_t kSndAWaveRead = kWindow + 0x840;               // (info, data, bytes) -> header length, 0 more data, -1
constexpr uint32_t kSndAWaveParse = kWindow + 0x844;              // (data, bytes, out header length, out encoding u8, out bits u8, out block bytes u8, out channels u8, out rate, out total, out samples per block, out sample encoding s16) -> 0 or -1
constexpr uint32_t kSndAHeaderRead = kWindow + 0x860;             // (info, data, bytes) -> header length, 0 more data, -1
constexpr uint32_t kSndADescrambleParams = kWindow + 0x864;       // (info, key samples, out p1, out p2, out p3) -> 0 or -1
constexpr uint32_t kSndADescrambleDerive = kWindow + 0x868;       // (text, length, out p1, out p2, out p3) -> 0 or -1
constexpr uint32_t kSndABlockDecodeStep = kWindow + 0x86C;        // (info)
constexpr uint32_t kSndABlockPlan = kWindow + 0x870;              // (info)
constexpr uint32_t kSndABlockStartMono = kWindow + 0x874;         // (info, blocks)
constexpr uint32_t kSndABlockStartStereo = kWindow + 0x878;       // (info, blocks per channel)
constexpr uint32_t kSndABlockAccount = kWindow + 0x87C;           // (info)
constexpr uint32_t kSndABlockWrapCopy = kWindow + 0x880;          // (info, samples past the ring's end)
constexpr uint32_t kSndAInfoRecognise = kWindow + 0x8A0;          // (info, data, bytes) -> header length, 0 more data, negative
constexpr uint32_t kSndAInfoDecodeStep = kWindow + 0x8A4;         // (info)
constexpr uint32_t kSndAInfoSetInput = kWindow + 0x8A8;           // (info, address, bytes)
constexpr uint32_t kSndAInfoMarkInputReady = kWindow + 0x8AC;     // (info)
constexpr uint32_t kSndAInfoResetDecoder = kWindow + 0x8B0;       // (info)
constexpr uint32_t kSndAInfoFinishBlock = kWindow + 0x8B4;        // (info)
constexpr uint32_t kSndAInfoGetDecoderParams = kWindow + 0x8B8;   // (info)
constexpr uint32_t kSndAInfoSetDecoderParams = kWindow + 0x8BC;   // (info)

// Constant data of the formats group (laid by the program's data).
constexpr uint32_t kFormatsData = kData + 0x20000;
constexpr uint32_t kPredictorKa = kFormatsData + 0x00;      // f32
constexpr uint32_t kPredictorKb = kFormatsData + 0x08;      // f64
constexpr uint32_t kPredictorK1 = kFormatsData + 0x10;      // f32
constexpr uint32_t kPredictorK2 = kFormatsData + 0x14;      // f32
constexpr uint32_t kDescrambleBuild = kFormatsData + 0x18;  // the build-configuration word B
constexpr uint32_t kDescrambleStarts = kFormatsData + 0x1C;    // u16 x 3
constexpr uint32_t kDescrambleDefaults = kFormatsData + 0x24;  // s16 x 3
constexpr uint32_t kDescrambleKeyFormat = kFormatsData + 0x40;  // 32 bytes of text
constexpr uint32_t kDescrambleKeyText = kFormatsData + 0x60;    // 16-byte buffer
constexpr uint32_t kDescrambleTable = kFormatsData + 0x100;     // u16 x 256
constexpr uint32_t kDescrambleTableEntries = 256;
// The formats group's texts (read-only, 0x40 apart).
constexpr uint32_t kFormatsTexts = kFormatsData + 0x1000;
constexpr uint32_t kTextBlockHeader = kFormatsTexts + 0x000;   // with one of the next two
constexpr uint32_t kTextOddAddress = kFormatsTexts + 0x040;
constexpr uint32_t kTextExtensionEncoding = kFormatsTexts + 0x080;

// ---- request queues and the player steps (the players group: functions 0x8F1B0900-0x8F1B09FF,
// data 0x7DB30000-0x7DB3FFFF) ----
constexpr uint32_t kSndACreateQueue = kWindow + 0x900;        // (ring) -> queue or 0
constexpr uint32_t kSndAQueueAlloc = kWindow + 0x904;         // (ring) -> queue or 0
constexpr uint32_t kSndAQueueSetSource = kWindow + 0x908;     // (queue, source)
constexpr uint32_t kSndAQueuePush = kWindow + 0x90C;          // (queue, name, flags, start sector, sectors) -> sequence or -1
constexpr uint32_t kSndAQueuePushLocked = kWindow + 0x910;    // the same under the lock
constexpr uint32_t kSndAQueueReset = kWindow + 0x914;         // (queue)
constexpr uint32_t kSndAGetQueueState = kWindow + 0x918;      // (queue) -> state or -1
constexpr uint32_t kSndAStopQueue = kWindow + 0x91C;          // (queue)
constexpr uint32_t kSndAReleaseQueue = kWindow + 0x920;       // (queue or 0)
constexpr uint32_t kSndAServeQueues = kWindow + 0x924;
constexpr uint32_t kSndAServeQueue = kWindow + 0x928;         // (queue)
constexpr uint32_t kSndAQueueStartEntry = kWindow + 0x92C;    // (queue)
constexpr uint32_t kSndAQueuePollEntry = kWindow + 0x930;     // (queue)
constexpr uint32_t kSndAQueueFinishEntry = kWindow + 0x934;   // (queue)
// The player steps and the callbacks of a player's reader and source (each takes the player).
constexpr uint32_t kSndAPlayerStep = kWindow + 0x940;
constexpr uint32_t kSndAPlayerStepOpening = kWindow + 0x944;
constexpr uint32_t kSndAPlayerStepBuffering = kWindow + 0x948;
constexpr uint32_t kSndAPlayerStepPlaying = kWindow + 0x94C;
constexpr uint32_t kSndAPlayerStepDraining = kWindow + 0x950;
constexpr uint32_t kSndAPlayerCheckFailure = kWindow + 0x954;
constexpr uint32_t kSndAPlayerCheckInputEnd = kWindow + 0x958;
constexpr uint32_t kSndAPlayerApplyChannelPositions = kWindow + 0x95C;
constexpr uint32_t kSndAPlayerLoopStartReached = kWindow + 0x960;
constexpr uint32_t kSndAPlayerLoopEndReached = kWindow + 0x964;
constexpr uint32_t kSndAPlayerSoundEndReached = kWindow + 0x968;
constexpr uint32_t kSndAPlayerSourceEndReached = kWindow + 0x96C;
// ---- data of the players group ----
constexpr uint32_t kRequestQueues = kData + 0x30000;      // 64 SndARequestQueue
// The players group's texts (read-only, 0x40 apart), in the order of QueueReport (queue_records.h).
constexpr uint32_t kQueueReports = kData + 0x39000;
// ---- the sound-file readers and the block decoder (the readers group: functions from 0x8F1B8000,
// data from 0x7DB80000) ----
constexpr uint32_t kReadersWindow = kWindow + 0x8000;
constexpr uint32_t kSndABlockPoolClear = kReadersWindow + 0x00;
constexpr uint32_t kSndABlockRequestAlloc = kReadersWindow + 0x04;   // -> request or 0
constexpr uint32_t kSndABlockRequestFree = kReadersWindow + 0x08;    // (request or 0)
constexpr uint32_t kSndABlockSetCutoff = kReadersWindow + 0x0C;      // (request, rate, cutoff)
constexpr uint32_t kSndABlockLoadHistory = kReadersWindow + 0x10;    // (request, newest[2], older[2])
constexpr uint32_t kSndABlockSaveHistory = kReadersWindow + 0x14;    // (request, newest[2], older[2])
constexpr uint32_t kSndABlockSetScramble = kReadersWindow + 0x18;    // (request, state, multiplier, increment)
constexpr uint32_t kSndABlockGetScramble = kReadersWindow + 0x1C;    // (request, out state, out multiplier, out increment)
constexpr uint32_t kSndABlockPrepareMono = kReadersWindow + 0x20;    // (request, input, blocks, output 0, output 1) -> 1 or 0
constexpr uint32_t kSndABlockPreparePairs = kReadersWindow + 0x24;   // (request, input, blocks, output 0, output 1) -> 1 or 0
constexpr uint32_t kSndABlockSubmit = kReadersWindow + 0x28;         // (request)
constexpr uint32_t kSndABlockProcess = kReadersWindow + 0x2C;        // (request)
constexpr uint32_t kSndABlockAcknowledge = kReadersWindow + 0x30;    // (request)
constexpr uint32_t kSndABlockReset = kReadersWindow + 0x34;          // (request)
constexpr uint32_t kSndABlockGetState = kReadersWindow + 0x38;       // (request) -> 0 idle .. 3 done
constexpr uint32_t kSndABlockGetResult = kReadersWindow + 0x3C;      // (request) -> blocks decoded
constexpr uint32_t kSndAIsPagedHeader = kReadersWindow + 0x40;       // (data) -> 1 or 0
constexpr uint32_t kSndAIsChunkedHeader = kReadersWindow + 0x44;     // (data): RIFF WAVE -> 1 or 0
constexpr uint32_t kSndAIsAiffHeader = kReadersWindow + 0x48;
constexpr uint32_t kSndAIsSunHeader = kReadersWindow + 0x4C;
constexpr uint32_t kSndAPagedOpen = kReadersWindow + 0x50;           // (info, data, bytes) -> header length or 0
constexpr uint32_t kSndAAiffOpen = kReadersWindow + 0x54;
constexpr uint32_t kSndASunOpen = kReadersWindow + 0x58;
constexpr uint32_t kSndAChunkedDecode = kReadersWindow + 0x5C;       // (info): the WAVE decode step
constexpr uint32_t kSndAConvertBe16 = kReadersWindow + 0x60;         // (info): the paged format's decode step
constexpr uint32_t kSndAAiffDecode = kReadersWindow + 0x64;
constexpr uint32_t kSndASunDecode = kReadersWindow + 0x68;
constexpr uint32_t kSndAFindChunkedTag = kReadersWindow + 0x6C;      // (data, bytes, out offset u16) -> 0 or -1
// ---- readers' entries: the names the player steps call them by ----
constexpr uint32_t kSndAFindFormatTag = kSndAFindChunkedTag;  // the WAVE opening tag's first offset
// Header readers: the parsers take (data, bytes, outputs...) and answer the first sample's address or 0;
// the readers take (data, bytes, out data offset s16, out mark u8, out bits u8, out bytes per frame u8,
// out channels u8, out rate, out frames, out unit frames[, out sample code s16]) and answer 0 or -1.
constexpr uint32_t kSndASunParseHeader = kReadersWindow + 0x70;      // (data, bytes, out rate, out channels, out bits, out frames, out sample code)
constexpr uint32_t kSndASunReadHeader = kReadersWindow + 0x74;
constexpr uint32_t kSndAAiffParseHeader = kReadersWindow + 0x78;     // (data, bytes, out rate, out channels, out bits, out frames)
constexpr uint32_t kSndAAiffReadHeader = kReadersWindow + 0x7C;
constexpr uint32_t kSndAPagedParseHeader = kReadersWindow + 0x80;    // as the readers, with a sample code -> 0 or -1
// The PCM converters (info): one conversion of the description's input into its output planes.
constexpr uint32_t kSndAConvertLe16 = kReadersWindow + 0x84;
constexpr uint32_t kSndAConvertLe16Split = kReadersWindow + 0x88;
constexpr uint32_t kSndAConvertU8 = kReadersWindow + 0x8C;
constexpr uint32_t kSndAConvertS8 = kReadersWindow + 0x90;
constexpr uint32_t kSndAConvertMuLaw = kReadersWindow + 0x94;
// The block ADPCM decoders -> blocks decoded.
// Mono: (input, blocks, output, history s16[2], c1, c2, state address, multiplier, increment).
// Pairs, Stereo, Mixed: (input, blocks of both channels, left output, left history, right output,
// right history, c1, c2, state address, multiplier, increment).
constexpr uint32_t kSndABlockDecodeMono = kReadersWindow + 0x98;
constexpr uint32_t kSndABlockDecodePairs = kReadersWindow + 0x9C;
constexpr uint32_t kSndABlockDecodeStereo = kReadersWindow + 0xA0;
constexpr uint32_t kSndABlockDecodeMixed = kReadersWindow + 0xA4;

// Data of the readers group.
constexpr uint32_t kReadersData = kData + 0x80000;
constexpr uint32_t kSndABlockPool = kReadersData + 0x000;           // 32 SndABlockRequest records
constexpr uint32_t kSndABlockOddCount = kReadersData + 0x800;       // 1 once a two-channel job had an odd count
constexpr uint32_t kSndABlockStereoOutput = kReadersData + 0x804;   // nonzero: two-channel blocks stay apart
// Laid by the program's data (read-only).
constexpr uint32_t kSndANibbleTable = kReadersData + 0x840;         // s32 x 16
constexpr uint32_t kSndAMuLawTable = kReadersData + 0x900;          // s16 x 256
constexpr uint32_t kChunkedTagA = kReadersData + 0xB00;             // "RIFF"
constexpr uint32_t kChunkedTagB = kReadersData + 0xB04;             // "WAVE"
constexpr uint32_t kPagedTag = kReadersData + 0xB08;

}  // namespace game::audio_a_platform::addr

namespace game {
// The book's short name, the one alias of it (CONTRIBUTING.md lists them all).
namespace ap = audio_a_platform::addr;
}  // namespace game
