#pragma once
// Record layouts of the emulated-memory bridges: the product-table parameters, the rewind record,
// its ring and the five snapshot records the ring keeps per slot. Guest records are big-endian;
// snapshot fields hold each emulated value at its own width.

#include <cstdint>

namespace game::bridges {

// ProductTableParams (12 bytes).
namespace product_table {
constexpr uint32_t kStep = 0;   // u32 A
constexpr uint32_t kBase = 4;   // u32 B
constexpr uint32_t kScale = 8;  // f32 S
constexpr uint32_t kRows = 32;
constexpr uint32_t kColumns = 64;
constexpr uint32_t kRowBytes = 512;
}  // namespace product_table

// RewindState: the run's allowance, the browse and its step requests, the ring.
namespace rewind_state {
constexpr uint32_t kAllowance = 0;    // u8: 0 none, 1-19 that many, 20 or more unlimited
constexpr uint32_t kBrowsing = 1;     // u8
constexpr uint32_t kStepForward = 2;  // u8 request
constexpr uint32_t kAdvance = 3;      // u8 request
constexpr uint32_t kStepBack = 4;     // u8 request
constexpr uint32_t kRing = 8;         // RewindRing
constexpr uint8_t kUnlimited = 20;    // an allowance at or above this is never used up
}  // namespace rewind_state

// RewindRing (48 bytes).
namespace rewind_ring {
constexpr uint32_t kEntityCount = 0;    // u32 N
constexpr uint32_t kObjectCount = 4;    // u32 M
constexpr uint32_t kSteppedBack = 8;    // u8
constexpr uint32_t kLastPosition = 12;  // u32
constexpr uint32_t kPosition = 16;      // u32 0-119: the slot being written
constexpr uint32_t kCount = 20;         // u32 0-119: completed slots behind the position
constexpr uint32_t kDistance = 24;      // u32 slots back from the position while browsing
constexpr uint32_t kEntityBuffer = 28;  // u32 guest pointer or 0: 120 x N EntitySnapshots
constexpr uint32_t kGlobalsBuffer = 32; // 120 GlobalsSnapshots
constexpr uint32_t kMiscBuffer = 36;    // 120 MiscSnapshots
constexpr uint32_t kBlockBuffer = 40;   // 120 BlockSnapshots
constexpr uint32_t kObjectBuffer = 44;  // 120 x M ObjectSnapshots
constexpr uint32_t kSize = 48;
constexpr uint32_t kSlots = 120;        // RewindSlotCount
}  // namespace rewind_ring

// GlobalsSnapshot (20 bytes).
namespace globals_snapshot {
constexpr uint32_t kSize = 20;
}

// MiscSnapshot (28 bytes).
namespace misc_snapshot {
constexpr uint32_t kSize = 28;
constexpr uint32_t kEntity0Offset = 20;  // the entity-0 word it copies, from E0
constexpr uint32_t kRecordWords[2] = {0, 12};  // the words it copies from Q
}  // namespace misc_snapshot

// BlockSnapshot (100 bytes): 25 words.
namespace block_snapshot {
constexpr uint32_t kSize = 100;
constexpr uint32_t kWords = 25;
}  // namespace block_snapshot

// ObjectSnapshot (36 bytes) of a 128-byte emulated object record.
namespace object_snapshot {
constexpr uint32_t kSize = 36;
constexpr uint32_t kRecordSize = 128;
}  // namespace object_snapshot

// EntitySnapshot (536 bytes) of the first 704 bytes of an emulated entity record.
namespace entity_snapshot {
constexpr uint32_t kSize = 536;
constexpr uint32_t kRecordSize = 704;
constexpr uint32_t kFields = 184;
constexpr uint32_t kBytesWritten = 520;
}  // namespace entity_snapshot

// RewindBufferSizes (guest data of ours): the counts the ring's entity and object buffers were last
// allocated for, each with the buffer it belongs to.
namespace rewind_buffer_sizes {
constexpr uint32_t kEntityBuffer = 0;    // u32 the entity buffer these counts describe
constexpr uint32_t kEntityCapacity = 4;  // u32 N it holds
constexpr uint32_t kObjectBuffer = 8;    // u32
constexpr uint32_t kObjectCapacity = 12; // u32 M it holds
constexpr uint32_t kSize = 16;
}  // namespace rewind_buffer_sizes

// Once-only log marks (guest data of ours), one byte each.
namespace log_mark {
constexpr uint32_t kOutsideWorkRam = 0;
constexpr uint32_t kCourseCode = 1;
constexpr uint32_t kBufferTooLarge = 2;
}  // namespace log_mark

}  // namespace game::bridges
