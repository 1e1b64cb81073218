#pragma once
// Layouts of the linked race's shared state: the eight game-side slot records with their history
// rings, the bridge block with the link clock and per-slot copies, the previous-sample records, and
// the emulated link table, station records, communication records and slot objects they read.
// Guest records are big-endian; emulated ones little-endian.

#include <cstdint>

#include "rex/guest_access.h"

namespace game::bridges {

constexpr uint32_t kSlots = 8;

// BridgeSlotRecord (14,908 bytes), one per slot index.
namespace slot_record {
constexpr uint32_t kSize = 14908;
constexpr uint32_t kEntries = 60;
constexpr uint32_t kEntrySize = 248;
constexpr uint32_t kRingBytes = kEntries * kEntrySize;  // 14880
constexpr uint32_t kHead = 14880;           // s32 index of the newest entry
constexpr uint32_t kStop = 14884;           // s32 index of the oldest valid entry
constexpr uint32_t kDepth = 14888;          // s32 frames that may be replayed (60 at most)
constexpr uint32_t kObject = 14892;         // u32 emulated address of the slot object last recorded
constexpr uint32_t kCurrentEntry = 14896;   // u32 guest address of the entry being replayed, 0 none
constexpr uint32_t kStep = 14900;           // s32 replay step being run
constexpr uint32_t kReplayActive = 14904;   // u8
constexpr int32_t kFullDepth = 60;
}  // namespace slot_record

// SlotHistoryEntry (248 bytes).
namespace history_entry {
constexpr uint32_t kFilled = 0;        // u8
constexpr uint32_t kOffsetsSaved = 4;  // u8; bytes 4-151 are cleared with the filled flag
constexpr uint32_t kLinkMask = 5;      // u8 bit k: linked with slot k
constexpr uint32_t kSpeed = 8;         // f32
constexpr uint32_t kOwnX = 12;         // f32
constexpr uint32_t kOwnZ = 16;         // f32
constexpr uint32_t kPassCounter = 20;  // u32
constexpr uint32_t kLinkCounters = 24;  // u32 per linked slot k at +4k
constexpr uint32_t kLinkOffsets = 56;   // x, z f32 per linked slot k at +8k
constexpr uint32_t kLinkObjects = 120;  // u32 emulated slot-object address per linked slot k at +4k
constexpr uint32_t kLinkedBlockEnd = 152;
constexpr uint32_t kStateBlock = 152;   // 94 bytes
constexpr uint32_t kStateBlockSize = 94;
}  // namespace history_entry

// BridgeBlock (128 bytes at guest addr::kBridgeBlock): offsets from its start.
namespace bridge_block {
constexpr uint32_t kSize = 128;
constexpr uint32_t kClockOrigin = 0x00;  // u64 microseconds
constexpr uint32_t kLatchedClock = 0x08;  // u32
constexpr uint32_t kClock = 0x0C;         // u32
constexpr uint32_t kEarliestClock = 0x10;  // u32, 0xFFFFFFFF when none
constexpr uint32_t kPeriod = 0x14;         // u32 microseconds
constexpr uint32_t kSlotClocks = 0x18;     // u32 per slot
constexpr uint32_t kSlotLatched = 0x38;    // u32 per slot
constexpr uint32_t kSlotPeriods = 0x58;    // u16 per slot
constexpr uint32_t kOrder = 0x68;          // u8 per slot, rank 0 = first
constexpr uint32_t kSlotMask = 0x70;       // u8
constexpr uint32_t kCountdownStarted = 0x71;  // u8
constexpr uint32_t kFactorA = 0x74;        // f32
constexpr uint32_t kFactorB = 0x78;        // f32
constexpr uint32_t kResetPeriod = 16667;
}  // namespace bridge_block

// SlotPrevSample (80 bytes each, eight behind the block).
namespace prev_sample {
constexpr uint32_t kSize = 80;
constexpr uint32_t kValid = 0x00;       // u8
constexpr uint32_t kClock = 0x04;       // u32 slot clock of the sample
constexpr uint32_t kFrames = 0x08;      // s32 frames since the sample
constexpr uint32_t kRates = 0x0C;       // 60 bytes: SlotSample +0x2C to +0x67
constexpr uint32_t kHalf28 = 0x48;      // u16 object +0x28 after the commit's routines
constexpr uint32_t kHalf2C = 0x4C;      // u16 object +0x2C
}  // namespace prev_sample

// SlotSample (124 bytes, big-endian guest memory): one slot's newest state on its way to the coming
// frame. Each 16-bit "triple" holds a rate (s16), the value at the sample and the value now.
namespace slot_sample {
constexpr uint32_t kSize = 124;
constexpr uint32_t kValid = 0x00;        // u8
constexpr uint32_t kObject = 0x04;       // u32 emulated slot object
constexpr uint32_t kSlot = 0x08;         // u8
constexpr uint32_t kClock = 0x0C;        // u32 slot clock
constexpr uint32_t kPeriod = 0x10;       // u16
constexpr uint32_t kX = 0x18, kY = 0x1C, kZ = 0x20;  // f32
constexpr uint32_t kGapFactor = 0x24;    // f32
constexpr uint32_t kArea = 0x28;         // u32
constexpr uint32_t kSpeedRate = 0x2C;    // f32
constexpr uint32_t kSpeedAtSample = 0x30;  // f32
constexpr uint32_t kSpeedNow = 0x34;     // f32
constexpr uint32_t kTripleA = 0x38;      // heading
constexpr uint32_t kTripleB = 0x3E;
constexpr uint32_t kTripleC = 0x44;      // three f32
constexpr uint32_t kTripleD = 0x50, kTripleE = 0x56, kTripleF = 0x5C, kTripleG = 0x62;
constexpr uint32_t kRatesEnd = 0x68;
constexpr uint32_t kPrev = 0x68;         // u32 guest address of the SlotPrevSample, 0 none
constexpr uint32_t kSmoothed = 0x6C;     // u16
constexpr uint32_t kSmoothedLessOffset = 0x6E;  // u16
constexpr uint32_t kHeadingOffset = 0x70;  // s16
constexpr uint32_t kAreaHeading = 0x72;  // u16
constexpr uint32_t kFrames = 0x74;       // s32 frames since the sample
constexpr uint32_t kAge = 0x78;          // s32
// A 16-bit triple's parts.
constexpr uint32_t kRate = 0, kAtSample = 2, kNow = 4;
}  // namespace slot_sample

// LinkTable in emulated work RAM.
namespace link_table {
constexpr uint32_t kStationCount = 0x540001;  // u8
constexpr uint32_t kLocalStation = 0x540002;  // u8 1-8
constexpr uint32_t kLastMessage = 0x540004;   // u32
constexpr uint32_t kNewestMessage = 0x540008;  // u32; +10 u8 slot mask, +40 u32 countdown
constexpr uint32_t kSlotStations = 0x540028;  // u8 per slot
constexpr uint32_t kMaxProgress = 0x540034;   // u16
constexpr uint32_t kLocalRecord = 0x540C00;   // LinkStationRecord
constexpr uint32_t kStationRecords = 0x540C40;  // LinkStationRecord of relative station k at +64k
constexpr uint32_t kStationRecordSize = 64;
}  // namespace link_table

// LinkStationRecord (64 bytes, emulated).
namespace station_record {
constexpr uint32_t kFinishedMask = 0x0A;  // u8; bytes 0..slot count-1 hold ranks
constexpr uint32_t kReady = 0x15;         // u8
constexpr uint32_t kCountdownRequest = 0x1A;  // u8
constexpr uint32_t kPeriod = 0x2C;        // u16
constexpr uint32_t kClock = 0x34;         // u32
constexpr uint32_t kLatchedClock = 0x38;  // u32
}  // namespace station_record

// LinkCommRecord (448 bytes, emulated, reached through the bus).
namespace comm_record {
constexpr uint32_t kFirst = 0x1A121C0;
constexpr uint32_t kSize = 448;
constexpr uint32_t kPeriod = 44;        // u16
constexpr uint32_t kClock = 52;         // u32
constexpr uint32_t kLatchedClock = 56;  // u32
}  // namespace comm_record

// EmuSlotObject (768 bytes, emulated); the table's address is the word at emu::kEntity0.
namespace slot_object {
constexpr uint32_t kSize = 768;
constexpr uint32_t kSlot = 0x04;         // u8 slot index
constexpr uint32_t kProgress = 0x60;     // u16
constexpr uint32_t kRank = 0x6D;         // u8
constexpr uint32_t kHighestLap = 0x6F;   // s8
constexpr uint32_t kLap = 0x70;          // s8
constexpr uint32_t kLapPosition = 0x12C;  // s16 position within the lap
constexpr uint32_t kGapEnable = 0x1FA;   // s8
constexpr uint32_t kGapFactor = 0x1FC;   // f32
constexpr uint32_t kOutOfRace = 0x2F8;   // u8
}  // namespace slot_object

// The relative index of the station owning a slot: the station after the local one is 0, the local
// one n - 1 (a signed remainder, as the emulated program computes it).
constexpr int32_t RelativeStation(int32_t station, int32_t local, int32_t count) {
  return (station - local + count - 1) % count;
}

// The guest address of the entry k frames behind the head of a record's ring (k = -1: the head
// itself), or 0 when k is below -1 or the walk meets the ring stop first.
inline uint32_t SlotHistoryEntryAt(const uint8_t* base, uint32_t record, int32_t k) {
  if (k < -1) return 0;
  int32_t i = int32_t(rex::Load32(base, record + slot_record::kHead));
  const int32_t stop = int32_t(rex::Load32(base, record + slot_record::kStop));
  for (int64_t n = 0; n < int64_t(k) + 1; ++n) {
    if (i == stop) return 0;
    if (--i < 0) i = int32_t(slot_record::kEntries) - 1;
  }
  return record + slot_record::kEntrySize * uint32_t(i);
}

}  // namespace game::bridges
