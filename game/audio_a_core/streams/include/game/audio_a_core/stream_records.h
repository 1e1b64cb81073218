#pragma once
// Layouts of the stream drivers, stream sources and data handles in guest memory (big-endian,
// 32-bit guest pointers, 64-bit words on 8-byte boundaries), and the numbering of their texts.

#include <cstdint>

#include "game/audio_a_core/addresses.h"

namespace game::audio_a_core {

constexpr uint32_t kStreamSectorBytes = 2048;

// SndARegion: {pointer, length}; empty when the length is 0 or less, or the pointer is 0.
namespace region {
constexpr uint32_t kPointer = 0, kLength = 4, kBytes = 8;
}

// SndAStreamDriver: the operation slots callers reach (each 4 bytes).
namespace driver {
constexpr uint32_t kName = 0, kSetEventCallback = 1, kPeek = 2;
constexpr uint32_t kClose = 3, kReset = 5, kTake = 6, kGiveBack = 7, kCommit = 8, kQuery = 9;
constexpr uint32_t kSlots = 12, kBytes = 48;
constexpr uint32_t Slot(uint32_t table, uint32_t slot) { return table + 4 * slot; }
}  // namespace driver

// The SndAStreamHandle head every handle record begins with. Ring buffers and memory readers keep
// the open flag as a word, block queues as the byte at kOpen.
namespace stream_handle {
constexpr uint32_t kDriver = 0, kOpen = 4, kName = 8, kBytes = 12;
}

// SndARing
namespace ring {
constexpr uint32_t kCount = 384;
constexpr uint32_t kDataBytes = 12, kFreeBytes = 16, kWritePos = 20, kReadPos = 24, kBuffer = 28, kSize = 32;
constexpr uint32_t kOverhang = 36, kEventFn = 40, kEventUser = 44, kBytes = 48;
}  // namespace ring

// SndAMemReader
namespace mem_reader {
constexpr uint32_t kCount = 48;
constexpr uint32_t kRemaining = 12, kPosition = 16, kBase = 20, kSize = 24, kEventFn = 28, kEventUser = 32;
constexpr uint32_t kBytes = 36;
}  // namespace mem_reader

// SndABlockQueue (open flag: the byte at stream_handle::kOpen) and its SndABlock descriptors.
namespace block_queue {
constexpr uint32_t kCount = 96;
constexpr uint32_t kSplit = 12;  // u8
constexpr uint32_t kBlocks = 16, kBlockCount = 20, kFreeList = 24, kQueues = 28;  // 4 heads
constexpr uint32_t kEventFn = 44, kEventUser = 48, kBytes = 52;
constexpr uint32_t kSides = 4;
}  // namespace block_queue
namespace block {
constexpr uint32_t kNext = 0, kWord = 4, kPointer = 8, kLength = 12, kBytes = 16;
}

// Prefixes of the driver operations' notices: one text per operation and kind.
enum class DriverOp : uint32_t {
  kClose, kReset, kTake, kGiveBack, kCommit, kQuery, kName, kSetEventCallback, kPeek, kGetBuffer, kGetSize,
  kGetOverhang, kCount,
};
constexpr uint32_t kDriverTextStride = 0x40;

// SndASource
namespace source {
constexpr uint32_t kCount = 80;
constexpr uint32_t kInUse = 0, kState = 1, kRequestPending = 2, kFromFirstRange = 3;  // u8 each
constexpr uint32_t kSink = 4, kFile = 8, kStartSector = 12;
constexpr uint32_t kByteSize = 16;  // s64
constexpr uint32_t kSectorCount = 24, kRequestBytes = 28, kFillThreshold = 32, kRequestSectors = 36;
constexpr uint32_t kRegion = 40;    // SndARegion
constexpr uint32_t kMaxRequestSectors = 48, kEndSector = 52, kBytesDone = 56, kEndCallback = 60, kEndUser = 64;
constexpr uint32_t kCapacity = 68;
constexpr uint32_t kPaused = 72, kOpenRequested = 73, kCloseRequested = 74, kStartRequested = 75;  // u8 each
constexpr uint32_t kStopRequested = 76, kFileOpen = 77;                                               // u8 each
constexpr uint32_t kName = 80, kFlags = 84, kPosition = 88, kCountLimit = 92, kBytes = 96;
constexpr int8_t kIdle = 1, kRunning = 2, kFinished = 3, kFailed = 4;
constexpr int32_t kDefaultMaxRequestSectors = 0x20000;
constexpr int32_t kNoLimit = 0x7FFFFFFF;
constexpr int64_t kSizeUnknown = 0x3FFFFFFF800;  // 0x7FFFFFFF sectors
constexpr int32_t kLargeSizeClass = 256;
}  // namespace source
// The two ranges of the source pool, laid by the program's data: {first record, count} below size
// class 256, then from it.
namespace source_ranges {
constexpr uint32_t kSmallFirst = 0, kSmallCount = 4, kLargeFirst = 8, kLargeCount = 12;
}

// SndADataHandle
namespace data_handle {
constexpr uint32_t kCount = 16;
constexpr uint32_t kInUse = 0, kState = 1;  // u8, s8
constexpr uint32_t kSource = 4, kRing = 8, kSectorCount = 12, kPosition = 16, kReadStart = 20, kReadCount = 24;
constexpr uint32_t kBuffer = 28, kBufferBytes = 32, kMaxRequestSectors = 36, kBytes = 40;
constexpr int8_t kOpen = 1, kReading = 2, kComplete = 3, kFailed = 4;
constexpr int32_t kLargestRead = 0x100000;  // sectors; a read must ask for fewer
}  // namespace data_handle
// The handle trace: 16 entries of {code u8, phase u8, count u16, three words}.
namespace handle_trace {
constexpr uint32_t kEntries = 16, kEntryBytes = 16, kCodes = 16;
constexpr uint8_t kOpen = 1, kClose = 3, kStartRead = 4, kAbortRead = 5;
}  // namespace handle_trace

// Reports of the sources and data handles, at kStreamReports + 0x40 x number.
enum class StreamReport : uint32_t {
  kSourceOpenFailed,    // second text: the file name
  kSourceStatusFailed,  // second text: the file name
  kOpenNameNull,
  kNoFreeHandle,
  kNoFreeSource,
  kHandleNull,
  kBufferMisaligned,
  kSectorsNegative,
  kSectorsTooMany,
  kBufferNull,
  kRingStillAttached,
  kCount,
};
constexpr uint32_t StreamReportText(StreamReport r) { return addr::kStreamReports + uint32_t(r) * 0x40; }

}  // namespace game::audio_a_core
