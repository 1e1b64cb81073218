#pragma once
// Record layouts of audio library B's base services: byte offsets and sizes of the records in guest
// memory (all fields big-endian).

#include <cstdint>

namespace game::audio_b_base {

// Result codes of the library's reports.
constexpr int32_t kCodeGeneral = -1;
constexpr int32_t kCodeArgument = -2;
constexpr int32_t kCodeNoMemory = -3;
constexpr int32_t kCodeBusy = -4;

// SndBLock: critical section, owner, depth.
namespace lock {
constexpr uint32_t kSize = 36;
constexpr uint32_t kOwner = 28;
constexpr uint32_t kDepth = 32;
}  // namespace lock

// SndBHeap header and block header.
namespace heap {
constexpr uint32_t kHeaderSize = 24;
constexpr uint32_t kTable = 0;
constexpr uint32_t kTotal = 4;
constexpr uint32_t kPeak = 8;
constexpr uint32_t kInUse = 12;
constexpr uint32_t kFirst = 16;
constexpr uint32_t kLast = 20;
constexpr uint32_t kBlockHeader = 28;
constexpr uint32_t kPrev = 0;
constexpr uint32_t kNext = 4;
constexpr uint32_t kBlockSize = 8;
constexpr uint32_t kBlockInUse = 12;
constexpr uint32_t kKind = 13;
constexpr uint32_t kPadding = 14;
constexpr uint32_t kTrail = 16;
constexpr uint32_t kTag = 20;
constexpr uint8_t kKindGeneral = 0, kKindFront = 1, kKindBack = 2;
}  // namespace heap

// SndBThreadParams, SndBThread, SndBRawThread, SndBEvent.
namespace thread {
constexpr uint32_t kParamsSize = 48;
constexpr uint32_t kWork = 0, kWorkArg = 4, kIdle = 8, kIdleArg = 12, kWake = 16, kWakeArg = 20, kName = 24,
                   kStart = 28, kStartArg = 32, kEnd = 36, kEndArg = 40, kStack = 44;
constexpr uint32_t kRecordSize = 64;
constexpr uint32_t kRaw = 48, kRunning = 52, kFinished = 56, kStop = 60;
constexpr uint32_t kRawAreaSize = 72;
constexpr uint32_t kWorkAreaSize = kRecordSize + kRawAreaSize;  // from its 8-aligned start
constexpr uint32_t kRawSize = 28;
constexpr uint32_t kRawEntry = 0, kRawArgument = 4, kRawStarted = 8, kRawHandle = 12, kRawPriority = 16,
                   kRawName = 20, kRawProcessor = 24;
constexpr uint32_t kStopPollMs = 10;
// The debugger's thread-naming exception and its record type.
constexpr uint32_t kNameException = 0x406D1388;
constexpr uint32_t kNameRecordType = 0x1000;
}  // namespace thread

// Regions, arena, region queue, ring, view.
namespace region {
constexpr uint32_t kStart = 0, kLength = 4, kSize = 8;
// Region buffer table slots.
constexpr uint32_t kSlotDestroy = 0, kSlotReset = 1, kSlotAcquire = 2, kSlotGiveBack = 3, kSlotSubmit = 4,
                   kSlotAmount = 5;
constexpr uint32_t kAll = 0xFFFFFFFFu;
// SndBArena.
constexpr uint32_t kArenaStart = 0, kArenaPosition = 4, kArenaSize = 8;
// SndBCreateOptions.
constexpr uint32_t kOptLocked = 0, kOptMode = 4;
// The heap-size functions' allowance for a private heap around the object (twice a lock's work size
// at alignment 8).
constexpr uint32_t kHeapAllowance = 88;
// The lock area every locked object takes.
constexpr uint32_t kLockArea = 72;
}  // namespace region

namespace queue {
constexpr uint32_t kConfigLocked = 0, kConfigMerge = 4, kConfigEntries = 8;
constexpr uint32_t kSize = 40;
constexpr uint32_t kTable = 0, kText = 4, kLock = 8, kMerge = 12, kHeads = 16, kEntries = 32, kFree = 36;
constexpr uint32_t kLists = 4;
constexpr uint32_t kEntrySize = 16;
constexpr uint32_t kEntryNext = 0, kEntryStart = 8, kEntryLength = 12;
}  // namespace queue

namespace ring {
constexpr uint32_t kConfigLocked = 0, kConfigRing = 4, kConfigMirror = 8, kConfigAlignment = 12, kConfigLabel = 16;
constexpr uint32_t kConfigSize = 20;
constexpr uint32_t kSize = 60;
constexpr uint32_t kTable = 0, kText = 4, kLock = 8, kLabel = 12, kData = 16, kFree = 20, kWritePos = 24,
                   kReadPos = 28, kArea = 32, kRing = 36, kMirror = 40, kAcquiredWrite = 44, kFreed = 48,
                   kAcquiredRead = 52, kWritten = 56;
}  // namespace ring

namespace view {
constexpr uint32_t kSize = 12;
constexpr uint32_t kTable = 0, kText = 4, kInner = 8;
constexpr uint32_t kMinArea = 20;
// The view's operations in its table: the six region-buffer slots, then acquire, give back, submit
// and amount by kind.
constexpr uint32_t kSlotAcquire = 6, kSlotGiveBack = 7, kSlotSubmit = 8, kSlotAmount = 9;
constexpr uint32_t kSlots = 10;
}  // namespace view

// The table format.
namespace utf {
constexpr uint32_t kTag = 0x40555446;  // "@UTF"
constexpr uint32_t kPrefixSize = 8;
constexpr uint32_t kHeaderSize = 24;
// Body header offsets.
constexpr uint32_t kHdrRows = 2, kHdrStrings = 4, kHdrData = 8, kHdrName = 12, kHdrColumns = 16, kHdrRowWidth = 18,
                   kHdrRowCount = 20;
// Flags of a column descriptor.
constexpr uint8_t kFlagTypeMask = 0x0F, kFlagName = 0x10, kFlagConstant = 0x20, kFlagPerRow = 0x40;
// Type codes.
constexpr uint32_t kU8 = 0, kS8 = 1, kU16 = 2, kS16 = 3, kU32 = 4, kS32 = 5, kU64 = 6, kS64 = 7, kFloat = 8,
                   kDouble = 9, kString = 10, kDataRange = 11, kBytes16 = 12;
constexpr uint8_t kNoConstant = 0xFF;
// SndBUtfValue: type +0, value +8, extra +16.
constexpr uint32_t kValueType = 0, kValue = 8, kValueExtra = 16, kValueSize = 24;
// SndBUtfColumn.
constexpr uint32_t kColType = 0, kColName = 4, kColHasConstant = 8, kColPerRow = 9, kColRowOffset = 10,
                   kColConstant = 16;
constexpr uint32_t kColumnSize = 40;
// SndBUtfAllocAdapter.
constexpr uint32_t kAdAllocate = 0, kAdRelease = 4, kAdUser = 8, kAdapterSize = 12;
// SndBUtfTable. kTReadSize: the bytes of the body at hand, from its start (the body size, unless the
// table was opened from the front of its image only).
constexpr uint32_t kTAdapter = 0, kTAdapterCopy = 4, kTKind = 16, kTBody = 20, kTBodySize = 24, kTStrings = 28,
                   kTData = 32, kTRows = 36, kTName = 40, kTColumnCount = 44, kTRowWidth = 46, kTRowCount = 48,
                   kTColumns = 52, kTSlots = 56, kTTableBlock = 88, kTColumnBlock = 92, kTReadSize = 96;
constexpr uint32_t kTableSize = 100;
constexpr uint32_t kSlots = 4;
constexpr uint32_t kFreeSlot = 0xFFFFFFFFu;
constexpr uint32_t kBlockAlignment = 16;
constexpr uint32_t kUnknownSize = 0x7FFFFFFF;
}  // namespace utf

}  // namespace game::audio_b_base
