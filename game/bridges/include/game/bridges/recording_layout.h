#pragma once
// Record layouts of a run's state records, its recording and the state blob. Guest records are
// big-endian; the blob is little-endian and packed (see the state blob's transfer).

#include <cstdint>

namespace game::bridges {

// StateRecordC17C (20 bytes): the record that travels in the state blob.
namespace state_record {
constexpr uint32_t kFlags = 0;       // u8: bits 5-7 carried, bits 0-4 kept
constexpr uint32_t kValue = 4;       // u32: bits 3-31 carried, bits 0-2 kept
constexpr uint32_t kTail = 8;        // the 12-byte tail
constexpr uint32_t kTailByte = 8;    // u8
constexpr uint32_t kTailFlag1 = 9;   // u8 boolean
constexpr uint32_t kTailFlag2 = 10;  // u8 boolean
constexpr uint32_t kTailWord1 = 12;  // u32
constexpr uint32_t kTailWord2 = 16;  // u32
constexpr uint32_t kSize = 20;
constexpr uint32_t kTailSize = 12;
constexpr uint32_t kHeadSize = 8;  // flags byte, three following bytes, value word
constexpr uint8_t kFlagsKept = 0x1F;
constexpr uint32_t kValueKept = 0x7;
}  // namespace state_record

// RunSettings (3 bytes).
namespace run_settings {
constexpr uint32_t kSetting0 = 0;  // u8 boolean
constexpr uint32_t kSetting1 = 1;  // u8 boolean
constexpr uint32_t kCourse = 2;    // u8 course code
}  // namespace run_settings

// StateFlags (2 bytes): idle (0, 0), playback (1, 0), recording (1, 1).
namespace state_flags {
constexpr uint32_t kActive = 0;
constexpr uint32_t kRecording = 1;
}  // namespace state_flags

// The mode block's aux record (16 bytes) and result pair (8 bytes).
namespace mode_aux_record {
constexpr uint32_t kCourse = 0;     // u8
constexpr uint32_t kSetting0 = 1;   // u8 0 or 1
constexpr uint32_t kSetting1 = 4;   // u32 0 or 1
constexpr uint32_t kCourseWord = 8; // u32
constexpr uint32_t kZero = 12;      // u16
constexpr uint32_t kSize = 16;
}  // namespace mode_aux_record
namespace mode_aux_pair {
constexpr uint32_t kStored = 0;  // u32 the stored record word
constexpr uint32_t kBest = 4;    // u32 the smaller of the run counter and the stored word
constexpr uint32_t kSize = 8;
}  // namespace mode_aux_pair

// The options' record table: six 40-byte entries from byte 964, entry 2 x course + setting; each
// begins with its stored record word.
namespace record_table {
constexpr uint32_t kSize = 1200;
constexpr uint32_t kEntries = 964;
constexpr uint32_t kEntrySize = 40;
}  // namespace record_table

// PairLog: u32 cursor, then 562 entries of 2 bytes (flag, low byte of entity 0's word +0x14C).
namespace pair_log {
constexpr uint32_t kCursor = 0;
constexpr uint32_t kEntries = 4;
constexpr uint32_t kCount = 562;
constexpr uint32_t kEntrySize = 2;
constexpr uint32_t kFlag = 0;  // u8: 16 or 0
constexpr uint32_t kByte = 1;  // u8
}  // namespace pair_log

// WordLog: u32 cursor, then 321 entries of 4 bytes (byte at +0, 16-bit value at +2).
namespace word_log {
constexpr uint32_t kCursor = 0;
constexpr uint32_t kEntries = 4;
constexpr uint32_t kCount = 321;
constexpr uint32_t kEntrySize = 4;
constexpr uint32_t kByte = 0;  // u8
constexpr uint32_t kHalf = 2;  // u16
}  // namespace word_log

// Recording (24 bytes); the state blob and the step bridges take its address at +4 (kEntityCount).
namespace recording {
constexpr uint32_t kCursor = 0;         // u32 step index of the per-step bridges
constexpr uint32_t kEntityCount = 4;    // u32 A
constexpr uint32_t kSampleCount = 8;    // u32 B
constexpr uint32_t kSamples = 12;       // u32 guest pointer or 0
constexpr uint32_t kEntities = 16;      // u32 guest pointer or 0
constexpr uint32_t kOverflow = 20;      // u8
constexpr uint32_t kSize = 24;
constexpr uint32_t kSampleCapacity = 21760;
constexpr uint32_t kEntityCapacity = 870400;
}  // namespace recording

// SampleEntry (32 bytes): fields of entity 0 for one step.
namespace sample_entry {
constexpr uint32_t kSize = 32;
constexpr uint32_t kExtraA = 26;  // u16 entity 0's +0x48
constexpr uint32_t kExtraB = 28;  // u16 entity 0's +0x12C
}  // namespace sample_entry

// EntityEntry (20 bytes): fields of one entity for one step.
namespace entity_entry {
constexpr uint32_t kSize = 20;
}  // namespace entity_entry

// StateBlobHeader (17 bytes in the blob).
namespace state_blob_header {
constexpr uint32_t kMagic = 0;     // u16 0x4352
constexpr uint32_t kVersion = 2;   // u16 5
constexpr uint32_t kTailSize = 4;  // u32 12
constexpr uint32_t kSampleSize = 8;   // u32 32
constexpr uint32_t kEntitySize = 12;  // u32 20
constexpr uint32_t kSpare = 16;       // u8 0, not compared
constexpr uint32_t kSize = 17;
constexpr uint16_t kMagicValue = 0x4352;
constexpr uint16_t kVersionValue = 5;
}  // namespace state_blob_header

}  // namespace game::bridges
