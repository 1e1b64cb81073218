#pragma once
// Record layouts of the streaming side of audio library B's processing: data blocks, block queues, the
// shared block pool, stream requests and stream feeders (all big-endian).

#include <cstdint>

namespace game::sound_b_engine {

// SndBDataBlock: one block of the pool. Its data area follows the block pool's marker: the four bytes
// 32 bytes before the data area hold the pool's block marker.
namespace data_block {
constexpr uint32_t kNext = 0;
constexpr uint32_t kFileOffset = 8;  // 64-bit signed, -1 while not lent
constexpr uint32_t kCapacity = 16;
constexpr uint32_t kDataSize = 20;
constexpr uint32_t kData = 24;
constexpr uint32_t kSize = 32;
constexpr uint32_t kMarkerLead = 32;  // the marker lies this many bytes before the data area
}  // namespace data_block

// SndBBlockQueue (one per stream).
namespace block_queue {
constexpr uint32_t kNext = 0;
constexpr uint32_t kAllocator = 4;
constexpr uint32_t kPool = 8;
constexpr uint32_t kReady = 12;
constexpr uint32_t kPrevious = 16;
constexpr uint32_t kLoading = 20;
constexpr uint32_t kDelivered = 24;
constexpr uint32_t kRate = 28;            // float, bits per second
constexpr uint32_t kLastBuffered = 32;    // float
constexpr uint32_t kRequestId = 36;
constexpr uint32_t kRequestStart = 40;    // 64-bit
constexpr uint32_t kRequestLength = 48;   // 64-bit
constexpr uint32_t kPosition = 56;        // 64-bit
constexpr uint32_t kLoadPending = 64;
constexpr uint32_t kPinned = 68;
constexpr uint32_t kOwner = 72;
constexpr uint32_t kNeedsData = 76;
constexpr uint32_t kHighWater = 80;       // float seconds
constexpr uint32_t kSize = 84;
}  // namespace block_queue

// SndBBlockPool: the fields the queues and feeders use, then what its creation keeps.
namespace block_pool {
constexpr uint32_t kAllocator = 0;
constexpr uint32_t kTotalBlocks = 4;
constexpr uint32_t kBlockSize = 8;
constexpr uint32_t kFree = 12;
constexpr uint32_t kQueues = 16;
constexpr uint32_t kNeediest = 20;
constexpr uint32_t kSecondsPerStream = 24;  // float
constexpr uint32_t kMinLowWater = 28;       // float
constexpr uint32_t kBlocks = 32;            // the block records, one allocation
constexpr uint32_t kArea = 36;              // the data areas with their markers, one allocation
constexpr uint32_t kRefused = 40;           // blocks given back linked or with a damaged marker, kept out
constexpr uint32_t kSize = 44;
// Each data area: 32 bytes holding the marker, then the block size in bytes.
constexpr uint32_t kAreaLead = 32;
constexpr uint32_t kAreaAlignment = 32;
// Rated queues one rebalance takes part in; a 129th rated queue is refused.
constexpr uint32_t kMaxRated = 128;
}  // namespace block_pool

// SndBStreamRequest (8-aligned: its 64-bit fields sit on 8-byte boundaries).
namespace stream_request {
constexpr uint32_t kId = 0;
constexpr uint32_t kName = 4;
constexpr uint32_t kNameSize = 256;
constexpr uint32_t kStart = 264;   // 64-bit
constexpr uint32_t kLength = 272;  // 64-bit
constexpr uint32_t kRepeat = 280;
constexpr uint32_t kSize = 288;
static_assert(kName + kNameSize <= kStart && kStart % 8 == 0);
}  // namespace stream_request

// SndBStreamRequestQueue.
namespace request_queue {
constexpr uint32_t kClass = 0;
constexpr uint32_t kEntries = 8;
constexpr uint32_t kReadIndex = kEntries + 2 * stream_request::kSize;
constexpr uint32_t kWriteIndex = kReadIndex + 4;
constexpr uint32_t kCount = kWriteIndex + 4;
constexpr uint32_t kSize = 600;
constexpr uint32_t kCapacity = 2;
static_assert(kCount + 4 <= kSize && kSize % 8 == 0);
}  // namespace request_queue

// SndBStreamFeeder (936 bytes).
namespace stream_feeder {
constexpr uint32_t kAllocator = 0;
constexpr uint32_t kStreamBuffer = 4;
constexpr uint32_t kRequests = 8;
constexpr uint32_t kBlockQueue = kRequests + request_queue::kSize;
constexpr uint32_t kState = kBlockQueue + 4;
constexpr uint32_t kReaderState = kState + 4;
constexpr uint32_t kReader = kReaderState + 4;
constexpr uint32_t kCurrent = 624;  // SndBStreamRequest
constexpr uint32_t kReadList = kCurrent + stream_request::kSize;
constexpr uint32_t kReadCount = kReadList + 4;
constexpr uint32_t kReadCapacity = kReadCount + 4;
constexpr uint32_t kEndOfRequests = kReadCapacity + 4;
constexpr uint32_t kStop = kEndOfRequests + 4;
constexpr uint32_t kFirstRead = kStop + 4;
constexpr uint32_t kSize = kFirstRead + 4;
static_assert(kBlockQueue == 608 && kState == 612 && kReader == 620 && kStop == 928 && kSize == 936);
static_assert(kReader + 4 == kCurrent);
// States.
constexpr uint32_t kIdle = 0, kRunning = 1, kDraining = 2, kFinished = 3, kFailed = 4;
// Reader states.
constexpr uint32_t kNoFile = 0, kOpening = 1, kOpen = 2, kReading = 4, kFileDone = 5;
// A read covers at most this many bytes.
constexpr uint32_t kReadLimit = 0x100000;
// Destroy's updates (1 ms apart) before a stop that does not complete is forced.
constexpr uint32_t kDestroyUpdates = 2000;
}  // namespace stream_feeder

// SndBScatterEntry (16 bytes): data address, a word the feeder leaves alone, 64-bit length.
namespace scatter_entry {
constexpr uint32_t kData = 0;
constexpr uint32_t kLength = 8;
constexpr uint32_t kSize = 16;
}  // namespace scatter_entry

// SndBFileReader's operations, in slot order; its status values.
namespace file_reader {
constexpr uint32_t kSlotDestroy = 0, kSlotOpen = 1, kSlotStop = 2, kSlotRead = 3, kSlotSeek = 4, kSlotUpdate = 5,
                   kSlotGetStatus = 6;
constexpr uint32_t kIdle = 0, kBusy = 1, kDone = 2, kFailed = 5;
// The library's own reader over one loader of the file layer (the request's identifier is the binder).
constexpr uint32_t kClass = 0;
constexpr uint32_t kAllocator = 4;
constexpr uint32_t kLoader = 8;
constexpr uint32_t kBinder = 12;
constexpr uint32_t kStatus = 16;
constexpr uint32_t kList = 20;
constexpr uint32_t kCount = 24;
constexpr uint32_t kIndex = 28;
constexpr uint32_t kPosition = 32;  // 64-bit
constexpr uint32_t kStopping = 40;
constexpr uint32_t kName = 44;
constexpr uint32_t kNameSize = 256;
constexpr uint32_t kSize = kName + kNameSize;
// One loader read covers at most this many bytes of an entry.
constexpr uint32_t kMaxRead = 0x7FFFFFFF;
}  // namespace file_reader

// The library's streaming set-up: the pool the program's sound start-up makes after the file system.
namespace streaming_setup {
constexpr uint32_t kBlocks = 24;
constexpr uint32_t kBlockSize = 0x8000;
constexpr float kSecondsPerStream = 0.5f;
constexpr float kMinLowWater = 1.0f;
}  // namespace streaming_setup

// The two source objects the factories make.
namespace source {
constexpr uint32_t kKind0Size = 72, kKind1Size = 80;
constexpr uint32_t kSlotDelete = 1;
// Kind 0: the record's words and where they go.
constexpr uint32_t kOwner = 16;
constexpr uint32_t kWord1 = 20, kWord2 = 24, kWord3 = 28, kWord5 = 56, kWord7 = 60, kWord8 = 64, kWord9 = 68;
constexpr uint32_t kAttached = 44;  // the attached object (the voice)
// The owner's words: its allocator and the list it keeps its sources in.
constexpr uint32_t kOwnerAllocator = 4, kOwnerList = 176;
}  // namespace source

}  // namespace game::sound_b_engine
