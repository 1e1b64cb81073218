#pragma once
// Record layouts of audio library B's file and device layer (offsets into big-endian guest records).

#include <cstdint>

namespace game::audio_b_files {

// SndBMemHooks: an allocate and a release function with their user words, and the count of
// allocations not yet released.
namespace mem_hooks {
constexpr uint32_t kAlloc = 0;
constexpr uint32_t kAllocUser = 4;
constexpr uint32_t kFree = 8;
constexpr uint32_t kFreeUser = 12;
constexpr uint32_t kOutstanding = 16;
constexpr uint32_t kSize = 20;
}  // namespace mem_hooks

// SndBFixedPool: a header at the 8-aligned start of the caller's work area, the blocks, then one
// flag byte per block (1 while handed out).
namespace fixed_pool {
constexpr uint32_t kStride = 0;
constexpr uint32_t kCount = 4;
constexpr uint32_t kInUse = 8;
constexpr uint32_t kPeak = 12;
constexpr uint32_t kFirstBlock = 16;
constexpr uint32_t kFlags = 20;
constexpr uint32_t kLock = 24;
constexpr uint32_t kLockArea = 28;
constexpr uint32_t kLockAreaSize = 72;
constexpr uint32_t kHeaderSize = 104;
// Largest work size a pool may have; larger requests are refused rather than wrapped.
constexpr uint64_t kMaxWorkSize = 0x7FFFFFFF;
}  // namespace fixed_pool

// Packed blob: payload size (little-endian) at bytes 8-11, the first expanded bytes stored raw at its end.
namespace packed {
constexpr uint32_t kPayloadSizeOffset = 8;
constexpr uint32_t kRawTail = 256;
constexpr uint32_t kScratchSize = 260;
}  // namespace packed

// SndBServerConfig, SndBServer, SndBRequestQueue and SndBQueueElement.
namespace server {
constexpr uint32_t kConfigMode = 0, kConfigName = 4, kConfigStart = 8, kConfigStartArg = 12, kConfigEnd = 16,
                   kConfigEndArg = 20, kConfigThreadArea = 24, kConfigThreadSize = 28, kConfigStack = 32;
constexpr uint32_t kConfigSize = 36;
constexpr uint32_t kModeUnthreaded = 0, kModeThreaded = 1;
constexpr uint32_t kQueue = 0, kQueuePtr = 92, kConfig = 100, kEvent = 136, kEventArea = 140, kThread = 212;
constexpr uint32_t kEventAreaSize = 72;
// Words the idle and wake functions keep beside the event in its 72-byte area (offsets from the
// event, which sits at most 4 bytes into the area): a wake waiting to be taken, and a worker asleep.
constexpr uint32_t kEventPending = 8, kEventSleeping = 12;
constexpr uint32_t kSize = 216;
// The queue.
constexpr uint32_t kQLock = 0, kQLockArea = 4, kQFirst = 76, kQLast = 80, kQList = 84, kQHeld = 88;
constexpr uint32_t kQLockAreaSize = 72;
constexpr uint32_t kQueueSize = 92;
// The element; its link is the address of its next word.
constexpr uint32_t kEStep = 0, kEArgument = 4, kENext = 8, kEPriority = 12, kEOwner = 16;
constexpr uint32_t kElementSize = 24;
constexpr uint32_t kLinkOffset = kENext;
// Step results: 0 and 1 keep the element; everything else (unsigned) finishes it.
constexpr uint32_t kStepAgain = 0, kStepAtOnce = 1;
}  // namespace server

// SndBTickConfig and the tick service's global record.
namespace tick {
constexpr uint32_t kConfigMode = 0, kConfigPacing = 4;
constexpr uint32_t kModeThread = 0;
constexpr uint32_t kPacingOnDemand = 0, kPacingPeriodic = 1, kPacingNoOpIdle = 2;
constexpr uint32_t kSlots = 8;
constexpr uint32_t kActive = 0, kChanged = 32, kPending = 36, kThread = 68, kEvent = 72, kEventArea = 76,
                   kPeriod = 148, kLastWake = 152, kCarry = 156, kLate = 160, kPacing = 164, kMode = 168, kLock = 172,
                   kLockArea = 176, kThreadArea = 248, kStarts = 392;
constexpr uint32_t kEventAreaSize = 72, kLockAreaSize = 72, kThreadAreaSize = 144;
constexpr uint32_t kSize = 396;
constexpr uint32_t kPeriodMs = 17;
constexpr uint32_t kMaxLate = 5;
constexpr uint32_t kMaxSleepMs = 1000;
constexpr uint32_t kRemovePollMs = 10;
constexpr int32_t kThreadPriority = 2;
constexpr uint32_t kThreadProcessor = 5;
}  // namespace tick

// SndBFileHandle, the handle record of both devices.
namespace file_handle {
constexpr uint32_t kNative = 0, kSize = 8, kReadCount = 16, kWriteCount = 24;
constexpr uint32_t kRecordSize = 32;
constexpr uint32_t kMinPoolBlock = 24;   // what the memory device needs
constexpr uint32_t kNoNative = 0xFFFFFFFFu;
}  // namespace file_handle

// SndBDevice: operation slots (0 = missing). 64-bit arguments travel in one register each.
namespace device {
constexpr uint32_t kExists = 0, kRemove = 1, kRename = 2, kOpen = 3, kClose = 4, kSize = 5, kRead = 6, kReadDone = 7,
                   kReadCount = 9, kWrite = 10, kWriteDone = 11, kWriteCount = 13, kFlush = 14;
// The plain-file driver's two operations no caller reaches through the table.
constexpr uint32_t kNative = 15, kSetSize = 16;
constexpr uint32_t kPlainSlots = 17, kMemorySlots = 15;
// Open modes and access values.
constexpr uint32_t kModeOpenOrCreate = 0, kModeCreateAlways = 1, kModeCreateNew = 2, kModeOpenExisting = 3,
                   kModeOpenOrCreate2 = 4, kModeTruncate = 5, kModeOpenExisting2 = 10;
constexpr uint32_t kAccessRead = 0, kAccessWrite = 1, kAccessBoth = 2;
// Server indices that resolution gives.
constexpr int32_t kServerDrive = 0, kServerPlain = 1, kServerMemory = 4, kServerUnresolved = -1;
// Name prefixes: the memory prefix (case-sensitive) and the two drive prefixes (any letter case).
constexpr uint32_t kMemoryPrefixLength = 9;
constexpr uint32_t kMemoryNameMinLength = 13;
constexpr uint32_t kMemoryDigitsAt = kMemoryPrefixLength + 1;
constexpr uint32_t kShortDriveLength = 3, kLongDriveLength = 6;
// Directory creation builds each parent in a buffer of this size.
constexpr uint32_t kPathBufferSize = 260;
// Others may read and write a file the driver opens.
constexpr uint32_t kShareReadWrite = 3;
}  // namespace device

// SndBFsConfig: nine signed words, and the file system's defaults.
namespace fs_config {
constexpr uint32_t kThreadMode = 0, kBinderCount = 4, kLoaderCount = 8, kReserveCount = 12, kRecordCount = 16,
                   kCopyCount = 20, kBindCount = 24, kHandleCount = 28, kMaxPath = 32;
constexpr uint32_t kSize = 36;
constexpr int32_t kDefaults[9] = {0, 16, 16, 2, 16, 0, 16, 16, 256};
constexpr int32_t kMinPath = 28;
constexpr int32_t kReserveSmall = 8;
constexpr uint32_t kReserveBlock = 696, kReserveSmallBlock = 16;
// The work area's pieces start 8-aligned; the size asked for carries 8 bytes of reserve.
constexpr uint32_t kAreaReserve = 8;
constexpr uint64_t kMaxArea = 0x7FFFFFFF;
constexpr uint32_t kTickSlot = 5;
constexpr uint32_t kTickPacingPeriodic = 1;
}  // namespace fs_config

// SndBRequestServers and SndBUnpackServer, static blocks of the file layer.
namespace fs_servers {
constexpr uint32_t kRequestCount = 5;
constexpr uint32_t kThreadAreaSize = 144, kNameSize = 32;
constexpr uint32_t kThreadAreas = 0, kServers = 0x300, kStarted = 0x740, kAddresses = 0x750, kNames = 0x780;
constexpr uint32_t kUThreadArea = 0, kUScratch = 0xA0, kUServer = 0x200, kUStarted = 0x300, kUAddress = 0x304,
                   kUScratchWord = 0x308, kUName = 0x320;
constexpr uint32_t kScratchSize = 292;
constexpr int32_t kPriorityHigh = 2, kPriorityLow = -2;
constexpr uint32_t kProcessor = 5;
constexpr uint32_t kMemoryServer = 4;
}  // namespace fs_servers

// SndBLoaderPools and SndBReservePools, static words.
namespace loader_pools {
constexpr uint32_t kStarted = 0, kUser = 4, kSystem = 8, kPathCapacity = 12;
}  // namespace loader_pools
namespace reserve_pools {
constexpr uint32_t kStarted = 0, kRecordAddress = 4, kRecord = 8;
constexpr uint32_t kCount = 0, kSmallCount = 4, kPool = 8, kSmallPool = 12;
}  // namespace reserve_pools

// SndBLoader: a 296-byte record followed by its path buffer.
namespace loader {
constexpr uint32_t kPool = 0, kPathBuffer = 4, kPathCapacity = 8, kElement = 12, kElementPriorityWord = 24, kTransfer = 40,
                   kTransferAddress = 144, kRequestServer = 148, kUnpackServer = 152, kStatus = 156,
                   kServerIndex = 160, kDevice = 164, kPriority = 168, kBusy = 172, kStepWord = 176,
                   kSharedHandle = 180, kKeepRange = 181, kCheckExists = 182, kCloseAtEnd = 183, kCancelled = 185,
                   kInCallback = 186, kCallback = 188, kCallbackArg = 192, kActiveCallback = 196,
                   kActiveArg = 200, kBinder = 204, kHolderId = 208, kPathCopy = 212, kId = 216,
                   kLocatedSize = 224, kName = 232, kBaseOffset = 240, kStoredSize = 248, kHandle = 256,
                   kRangeOffset = 264, kOwnerWord = 272, kReserved = 276;
// The reserved bytes that a prepare resets, which nothing reads: a word 0 and two 64-bit fields, 0 and -1.
constexpr uint32_t kReservedWord = kReserved, kReservedFirst = 280, kReservedSecond = 288;
constexpr uint32_t kRecordSize = 296;
constexpr int32_t kIdle = 0, kLoading = 1, kComplete = 2, kFailed = 3;
constexpr uint32_t kKindUser = 0, kKindSystem = 1;
constexpr uint32_t kStopPriority = 0x7FFFFFFF;
constexpr uint32_t kWaitMs = 10;
constexpr uint32_t kStepBusySleepMs = 1;
constexpr uint64_t kMaxRange = 0x7FFFFFFF;
// SndBFileLocation, filled by the binder.
constexpr uint32_t kLocSource = 0, kLocOffset = 8, kLocStoredSize = 16, kLocSize = 24, kLocPath = 32,
                   kLocHolderId = 36, kLocOwnerWord = 40;
constexpr uint32_t kLocationSize = 64;
// Access-hook events.
constexpr uint32_t kHookOpenOnly = 1, kHookRead = 2, kHookCloseOnly = 3, kHookTransferBase = 3;
}  // namespace loader

// SndBLoadTransfer, 104 bytes.
namespace load_transfer {
constexpr uint32_t kDevice = 0, kHandle = 4, kScratch = 8, kState = 12, kInFlight = 16, kFailureKind = 20,
                   kFailureCode = 24, kOwnerWord = 28, kName = 32, kFileSize = 40, kOffset = 48, kSize = 56,
                   kReadLimit = 60, kCurrentRead = 64, kDone = 68, kResult = 72, kCapacity = 76, kBuffer = 80,
                   kReadFailed = 84, kCheckExists = 85, kCloseOption = 86, kCancel = 87, kStage4 = 88, kUnpack = 89,
                   kOpenedHere = 90, kDirectOpen = 91, kObserver = 92, kObserverArg = 96;
constexpr uint32_t kRecordSize = 104;
constexpr int32_t kIdle = 0, kOpening = 1, kReading = 2, kClosing = 3, kStage4Pending = 4, kUnpacking = 5,
                  kComplete = 6, kFailed = 7;
constexpr int32_t kNoFailure = 0, kNotFound = 1, kOpenFailed = 2, kReadFailedKind = 3, kStage4Kind = 5,
                  kUnpackFailed = 6;
// Observer events.
constexpr uint32_t kBeforeOpen = 1, kAfterOpen = 2, kBeforeRead = 3, kAfterRead = 4, kBeforeClose = 5,
                   kAfterClose = 6;
constexpr uint32_t kOpenMode = 3, kDirectOpenMode = 10;
constexpr int32_t kDeviceBusy = -2;
}  // namespace load_transfer

// SndBFileRequest (the fields the layer uses) and SndBFileTransfer.
namespace file_request {
constexpr uint32_t kElement = 12, kTransfer = 136, kServer = 140, kState = 144, kServerIndex = 148, kDevice = 152,
                   kPriority = 156, kCallerBusy = 160, kExecutorBusy = 164, kCheckExists = 168, kRemove = 169,
                   kFlush = 170, kClose = 171, kStopped = 172, kCompletion = 176, kCompletionArg = 180, kName = 184,
                   kFile = 188;
constexpr uint32_t kRecordSize = 192;
constexpr int32_t kIdle = 0, kRunning = 1, kComplete = 2, kFailed = 3;
}  // namespace file_request
namespace file_transfer {
constexpr uint32_t kDevice = 0, kFile = 4, kState = 8, kInFlight = 12, kName = 16, kOffset = 24, kSize = 32,
                   kWriteLimit = 40, kCurrentWrite = 48, kPosition = 56, kResult = 64, kCapacity = 72, kBuffer = 80,
                   kWriteFailed = 84, kCheckExists = 85, kRemove = 86, kFlush = 87, kClose = 88, kCancel = 89;
constexpr uint32_t kRecordSize = 96;
constexpr int32_t kIdle = 0, kOpening = 1, kWriting = 2, kWritten = 3, kFinishing = 4, kComplete = 5, kFailed = 6;
constexpr uint32_t kOpenMode = 4, kAccessWrite = 1;
constexpr uint32_t kBusySleepMs = 10;
}  // namespace file_transfer

// SndBCopyServer: a 28-byte control block and the areas it uses.
namespace copy_server {
constexpr uint32_t kLock = 0, kPool = 4, kThread = 8, kEvent = 12, kCount = 20, kMode = 24;
constexpr uint32_t kControlSize = 28, kLockAreaSize = 72, kEventAreaSize = 72, kThreadAreaSize = 144;
constexpr uint32_t kRequestSize = 192, kPlainRequestSize = 120;
constexpr uint32_t kExtraMode0 = 324, kExtraMode1 = 108, kExtraMode2 = 36;
constexpr uint32_t kModeThread = 0, kModeLock = 1, kModeNone = 2;
constexpr int32_t kThreadPriority = 1;
constexpr uint32_t kThreadProcessor = 5;
}  // namespace copy_server
// SndBCopyRequest, a block of the copy server's request pool: a loader reads the source into a ring
// buffer, a file request writes the ring out. 64-bit fields are big-endian doublewords.
namespace copy_request {
constexpr uint32_t kLock = 4, kLoader = 8, kFileRequest = 12, kState = 24, kFailedSide = 32, kRing = 40,
                   kRingSize = 48, kRingWrite = 56, kBytesRead = 64, kReadStage = 72, kRingRead = 80,
                   kBytesWritten = 88, kWriteStage = 96, kTotal = 104, kProgress = 112, kStop = 116;
constexpr int32_t kIdle = 0, kRunning = 1, kComplete = 2, kFailed = 3;
constexpr uint32_t kSideRead = 1, kSideWrite = 2;
// Stages of either side: 0 open, 1 opening, 2 moving data, 3 winding down, 4 closing, 5 closed, 6 failed.
constexpr int32_t kStageOpen = 0, kStageOpening = 1, kStageMoving = 2, kStageWinding = 3, kStageClosing = 4,
                  kStageClosed = 5, kStageFailed = 6;
}  // namespace copy_request
namespace record_pools {
constexpr uint32_t kBlock48 = 48, kExtBase = 192;
}  // namespace record_pools

// The start-up parameter records: ten words each.
namespace param_record {
constexpr uint32_t kSize = 40;
constexpr uint32_t kFirstWord = 4, kLastWord = 1;
constexpr uint32_t kConstants = 4;
}  // namespace param_record

// SndBBindNode (64 bytes; its path buffer lies apart), SndBBindIdEntry and the binder's work area.
namespace bind_node {
constexpr uint32_t kBack = 0, kNext = 4, kChild = 8, kReleaseCallback = 12, kWord16 = 16, kId = 20, kKind = 24,
                   kSourceKind = 28, kState = 32, kPathBuffer = 36, kBasePath = 40, kWord44 = 44, kOwnerKey = 48,
                   kData1 = 52, kData2 = 56, kRecord = 60;
constexpr uint32_t kSize = 64;
constexpr uint32_t kFree = 0, kRoot = 1, kBinder = 2, kDirectory = 3, kArchive = 4, kFileList = 5;
constexpr uint32_t kSourcePlain = 2, kSourceInBind = 3, kSourceRoot = 6;
constexpr uint32_t kReady = 2;
constexpr uint32_t kIdEntrySize = 8;
// Work size: count x (path + 72) + 96.
constexpr uint32_t kPerNode = 72, kAreaExtra = 96;
}  // namespace bind_node

// SndBBinderState, the binder's one global record.
namespace binder_state {
constexpr uint32_t kRoot = 0x00;       // SndBBindNode
constexpr uint32_t kTopLevel = 0x40;   // {head, work area, work size, first node}
constexpr uint32_t kUserHooks = 0x60, kBinderHooks = 0x80, kTocHooks = 0xA0;  // SndBMemHooks
constexpr uint32_t kTreeLock = 0xC0, kListLock = 0xC4, kHookLock = 0xC8;
constexpr uint32_t kMarker = 0xCC, kNodeCount = 0xD0, kMaxPath = 0xD4, kIndex = 0xD8, kIndexCount = 0xDC;
constexpr uint32_t kUserHooksAddress = 0xE0, kBinderHooksAddress = 0xE4, kTocHooksAddress = 0xE8;
constexpr uint32_t kGroupSwitch = 0xEC, kGroupParam1 = 0xF0, kGroupParam2 = 0xF4;
constexpr uint32_t kTreeLockArea = 0x100, kListLockArea = 0x148, kHookLockArea = 0x190;
constexpr uint32_t kLockAreaSize = 72;
constexpr uint32_t kSize = 0x1D8;
}  // namespace binder_state

// What a lookup reports: SndBFileEntry, SndBFileSpan, SndBBindQuery, and the records attached to binds.
namespace bind_lookup {
constexpr uint32_t kESource = 0, kEOffset = 8, kEStoredSize = 16, kESize = 20, kEPath = 24, kEHolder = 28;
constexpr uint32_t kEntrySize = 32;
constexpr uint32_t kSSource = 0, kSPath = 4, kSOffset = 8, kSHolder = 16, kSBindId = 20;
constexpr uint32_t kSpanSize = 24;
constexpr uint32_t kQEntry = 0, kQName = 4, kQNumber = 8, kQNested = 12, kQSpan = 16, kQVisits = 40,
                   kQCandidates = 44, kQCandidateCount = 84;
constexpr uint32_t kQuerySize = 88;
constexpr uint32_t kMaxCandidates = 5;
// Archive record: its own entry at 0, the table of contents at 32, the source record's address at 480.
constexpr uint32_t kArchiveToc = 32, kArchiveSource = 480;
constexpr uint32_t kArchiveRecordSize = 484;
// Source record of an archive inside another bind.
constexpr uint32_t kRState = 0, kRSource = 8, kROffset = 16, kRPath = 32, kRHolder = 36, kRWord52 = 52;
constexpr uint32_t kSourceRecordSize = 56;
constexpr uint32_t kLocated = 2, kRelocated = 5;
// Directory record: the path for reported entries at 24, a nested binder at 32.
constexpr uint32_t kDirPath = 24, kDirNested = 32;
constexpr uint32_t kDirRecordSize = 36;
// File-list record {count, entries}; entries of 56 bytes.
constexpr uint32_t kListCount = 0, kListEntries = 4;
constexpr uint32_t kLState = 0, kLImage = 8, kLName = 40, kLHash = 48;
constexpr uint32_t kListEntrySize = 56;
constexpr uint32_t kComposeSize = 260, kFileSizeCompose = 520;
constexpr uint32_t kMarkerDigitsAt = 3;  // the number starts this far behind the marker
constexpr uint32_t kRowDigits = 9;       // digits after '*'
}  // namespace bind_lookup

// SndBToc, its header, file table, id tables and group tables, and what lookups give.
namespace toc {
constexpr uint32_t kState = 0, kHeader = 40, kFileTable = 184, kGroupTables = 196, kIdTables = 268,
                   kCursorWords = 304, kContentOffset = 328;
constexpr uint32_t kSize = 336;
constexpr uint32_t kReady = 18;
// Header fields (from the header's start).
constexpr uint32_t kHDataBase = 0, kHFileTablePos = 16, kHIdTablePos = 48, kHRevision = 96, kHSorted = 110,
                   kHIdMode = 112;
constexpr uint32_t kFirstOwnDataBase = 8, kFixedDataBase = 2048;
// File table {handle, rows, header address}.
constexpr uint32_t kFTable = 0, kFRows = 4, kFHeader = 8;
// Id tables.
constexpr uint32_t kITable16 = 0, kITable32 = 4, kIRows16 = 8, kIRows32 = 12, kIAlign = 16, kIBase = 20, kIStep = 24,
                   kICache16 = 28, kICache32 = 32;
// Entry info (40 bytes) and result (16 bytes).
constexpr uint32_t kInfoDir = 0, kInfoFile = 4, kInfoStored = 8, kInfoSize = 12, kInfoOffset = 16, kInfoId = 24,
                   kInfoUser = 28, kInfoAttribute = 32;
constexpr uint32_t kInfoSize40 = 40;
constexpr uint32_t kRStored = 0, kRSize = 4, kROffset = 8;
constexpr uint32_t kResultSize = 16;
// Ids-only lookup record.
constexpr uint32_t kOId = 0, kOStored = 4, kOSize = 8, kOOffset = 16, kOAttribute = 24;
constexpr uint32_t kIdOutSize = 32;
// Column roles of the file table: index into the column-name cells.
constexpr uint32_t kColDir = 0, kColFile = 1, kColStored = 2, kColSize = 3, kColOffset = 4, kColId = 5, kColUser = 6,
                   kColAttribute = 7;
// Tree and group tables' column names.
constexpr uint32_t kColTreeName = 8, kColTreeNext = 9, kColTreeFirst = 10, kColGroupName = 11, kColGroupCount = 12;
constexpr uint32_t kColumnNameCount = 13;
// Group tables (from their start).
constexpr uint32_t kGTree = 4, kGEntries = 8, kGGroups = 12, kGGroupRows = 24, kGFileTable = 28, kGCurrent = 32,
                   kGCurrent2 = 36, kGFlag = 42, kGEntry = 44, kGChecked = 52, kGTreeRow = 60;
// Group request and reply.
constexpr uint32_t kQDirectory = 0, kQGroup = 4, kQName = 8, kQReplies = 12, kQCapacity = 16, kQId = 20, kQTag = 22;
constexpr uint32_t kRequestSize = 24;
constexpr uint32_t kYDir = 0, kYFile = 4, kY8 = 8, kY12 = 12, kYRow = 16, kYId = 20;
constexpr uint32_t kReplySize = 24;
constexpr uint32_t kTagByName = 0x4650, kTagById = 0x4944;
constexpr uint32_t kRowMask = 0x3FFFFFFF, kContiguous = 0x80;
constexpr uint32_t kStackDepth = 16;
}  // namespace toc

}  // namespace game::audio_b_files
