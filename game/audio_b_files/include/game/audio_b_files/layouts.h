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

}  // namespace game::audio_b_files
