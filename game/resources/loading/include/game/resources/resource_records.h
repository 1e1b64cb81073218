#pragma once
// Record layouts of the resource manager: the 88-byte resource handle, the manager with its
// resident-archive handle, archive, staging buffers and inflater.

#include <cstdint>

#include "game/resources/loading_records.h"
#include "game/support/inflate_stream_layout.h"

namespace game::resources {

namespace resource_handle {
constexpr uint32_t kKind = 0;          // s32: 1 a file load, 0 never started
constexpr uint32_t kQueueRank = 4;     // s32: sort key of the queue
constexpr uint32_t kState = 8;         // s32
constexpr uint32_t kSourceName = 12;   // heap copy of the archive's name, 0 for a plain file
constexpr uint32_t kName = 16;         // heap copy of the caller's name
constexpr uint32_t kPath = 20;         // heap copy of the resolved path, 0 for a member
constexpr uint32_t kHeapIndex = 24;    // s32: 0-7 a game heap, 8 the C run-time heap
constexpr uint32_t kOnComplete = 28;
constexpr uint32_t kOnAbort = 32;
constexpr uint32_t kOnWindow = 36;
constexpr uint32_t kCompleteArg = 40;
constexpr uint32_t kAbortArg = 44;
constexpr uint32_t kWindowArg = 48;
constexpr uint32_t kMode = 52;         // s32: 0 file slot, 1 audio library data handle, 3 options archive
constexpr uint32_t kFileSlot = 56;
constexpr uint32_t kAudioHandle = 60;
constexpr uint32_t kSize = 64;
constexpr uint32_t kData = 68;
constexpr uint32_t kSizeLimit = 72;
constexpr uint32_t kFullSize = 76;
constexpr uint32_t kFailureCount = 80;
constexpr uint32_t kWholeArchive = 84;  // u8
constexpr uint32_t kRecordSize = 88;

constexpr int32_t kKindFile = 1;
constexpr int32_t kDefaultHeap = 6;
constexpr int32_t kRuntimeHeap = 8;

// Queue ranks.
constexpr int32_t kRankLast = 0;
constexpr int32_t kRankArchiveImage = 1;
constexpr int32_t kRankMemberReading = 2;
constexpr int32_t kRankQueued = 3;
constexpr int32_t kRankDone = 5;

// States.
constexpr int32_t kNever = 0;
constexpr int32_t kQueuedFile = 1;
constexpr int32_t kOpened = 2;
constexpr int32_t kReading = 3;
constexpr int32_t kReadDone = 4;
constexpr int32_t kLoaded = 5;
constexpr int32_t kEmpty = 6;
constexpr int32_t kQueuedMember = 7;
constexpr int32_t kAwaitArchive = 8;
constexpr int32_t kLocateMember = 9;
constexpr int32_t kMemberFirstPiece = 10;
constexpr int32_t kMemberStored = 11;
constexpr int32_t kMemberPackedFirst = 12;
constexpr int32_t kMemberInflating = 13;
constexpr int32_t kMemberPackedNext = 14;
constexpr int32_t kFailed = 15;

// Modes.
constexpr int32_t kModeSlot = 0;
constexpr int32_t kModeAudio = 1;
constexpr int32_t kModeOptions = 3;
}  // namespace resource_handle

// A 2,048-byte staging buffer of a member read.
namespace staging_buffer {
constexpr uint32_t kBuffer = 0;
constexpr uint32_t kRequestSize = 4;
constexpr uint32_t kDataStart = 8;
constexpr uint32_t kValidLength = 12;
constexpr uint32_t kConsumed = 16;  // u8
constexpr uint32_t kRecordSize = 20;
constexpr uint32_t kBytes = 2048;
}  // namespace staging_buffer

namespace resource_manager {
constexpr uint32_t kQueue = 0;           // vector of handle addresses (a 16-byte field)
constexpr uint32_t kDefaultMode = 16;
constexpr uint32_t kStartupPhase = 20;   // u8
constexpr uint32_t kShutDown = 21;       // u8
constexpr uint32_t kArchiveHandle = 24;  // ResourceHandle
constexpr uint32_t kArchive = kArchiveHandle + resource_handle::kRecordSize;  // Archive
constexpr uint32_t kArchiveImageResident = kArchive + archive::kSize;        // u8
constexpr uint32_t kArchiveHandleStarted = kArchiveImageResident + 1;        // u8
constexpr uint32_t kArchiveReleaseRequested = kArchiveImageResident + 2;     // u8
constexpr uint32_t kInflateBuffer = kArchiveImageResident + 4;
constexpr uint32_t kWritePointer = kInflateBuffer + 4;
constexpr uint32_t kReadOffset = kInflateBuffer + 8;
constexpr uint32_t kRemaining = kInflateBuffer + 12;
constexpr uint32_t kWindowFill = kInflateBuffer + 16;
constexpr uint32_t kCurrentBuffer = kInflateBuffer + 20;
constexpr uint32_t kStaging = kInflateBuffer + 24;  // two StagingBuffer records
constexpr uint32_t kInflater = kStaging + 2 * staging_buffer::kRecordSize;
constexpr uint32_t kFatalError = kInflater + support::inflate_stream::kSize;  // u8
constexpr uint32_t kRecordSize = kFatalError + 4;

constexpr uint32_t kQueueReserve = 32;
constexpr uint32_t kInflateBufferBytes = 16384;

static_assert(kArchive == 112 && kInflateBuffer == 144 && kStaging == 168 && kInflater == 208);
static_assert(kRecordSize == 276);
}  // namespace resource_manager

}  // namespace game::resources
