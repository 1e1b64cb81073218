#pragma once
// Layouts of the online race's link: the lobby's race settings, the link configuration in the
// emulated work RAM (emulated addresses), the 448-byte link records of the banked RAM, the link
// packet between the machines and the race-state watcher.

#include <cstdint>

namespace game::scenes {

// LobbyRaceSettings: the fields the race set-up reads.
namespace race_settings {
constexpr uint32_t kSeed = 4;            // u32
constexpr uint32_t kKind = 8;            // u8 1-5
constexpr uint32_t kModeParameter = 18;  // u8, taken below 3
constexpr uint32_t kFlag = 19;           // u8
constexpr uint32_t kSelector = 20;       // u8 1, 2 or other
constexpr uint32_t kValue = 21;          // u8
}  // namespace race_settings

// The link configuration the emulated program reads (emulated addresses, little-endian values).
namespace link_config {
constexpr uint32_t kMachineCount = 0x540001;   // u8 n
constexpr uint32_t kLocalSlot = 0x540002;      // u8 1-n
constexpr uint32_t kBlocksEnd = 0x540004;      // u32
constexpr uint32_t kFirstBlock = 0x540008;     // u32: the block of the machine in slot 1 (its order bytes)
constexpr uint32_t kFirstBlockCopy = 0x54000C;  // u32
constexpr uint32_t kMachineCountCopy = 0x540027;  // u8 n
constexpr uint32_t kSlotList = 0x540028;          // u8 per machine: its slot
constexpr uint32_t kPhaseWord = 0x5010D0;         // u32
constexpr uint32_t kLinkFlag = 0x5FE5A8;          // u16
constexpr uint32_t kLocalIndex = 0x5FE624;        // u16 local slot - 1
constexpr uint32_t kHeader = 0x540C00;            // 64-byte link header block
constexpr uint32_t kBlocks = 0x540C40;            // eight 64-byte per-machine blocks
constexpr uint32_t kBlockSize = 64;
constexpr uint32_t kMachineByte = 0x2E;           // the machine (0-based) a block stands for
constexpr uint32_t kNoEntriesWord = 0x501A80;     // u32: set, packets carry no table entries
constexpr uint32_t kProgramBaseWord = 0x501220;   // u32: the emulated program's player objects
constexpr uint32_t kSenderWordOffset = 0x1FC;     // from that base: the sender's word
constexpr uint32_t kPlayerSize = 768;
constexpr uint32_t kPlayerIndex = 4;    // u8
constexpr uint32_t kPlayerAbsent = 760;  // u8
}  // namespace link_config

// A link record in a bank: record 0 the local machine's, 1-8 the others' and the local copy.
namespace link_record {
constexpr uint32_t kBankSize = 0x4000;
constexpr uint32_t kRecords = 8192;  // bank offset of record 0
constexpr uint32_t kSize = 448;
constexpr uint32_t kSenderWord = 120;    // u32
constexpr uint32_t kCounter = 52;        // u32 update counter
constexpr uint32_t kUnpackedMark = 60;   // u32 0xFFFFFFFF once written by the native side
constexpr uint32_t kTable = 288;         // 16 entries of two u16
constexpr uint32_t kTableEntries = 16;
}  // namespace link_record

// The link packet: a fixed part, the host block when +1 is set, then N four-byte entries.
namespace link_packet {
constexpr uint32_t kLength = 0;   // u8 total length
constexpr uint32_t kHost = 1;     // u8 1 from the machine in slot 1
constexpr uint32_t kEntries = 2;  // u8 N
constexpr uint32_t kCounter = 8;  // u32
constexpr uint32_t kSenderWord = 40;
constexpr uint32_t kFixedSize = 72;
constexpr uint32_t kHostBlockSize = 16;
constexpr uint32_t kEntrySize = 4;
constexpr uint32_t kMaxEntries = 14;
constexpr uint32_t kBufferSize = 256;
}  // namespace link_packet

// RaceStateWatch: a vtable word, then the changed flag.
namespace race_watch {
constexpr uint32_t kChanged = 4;  // u8
}  // namespace race_watch

}  // namespace game::scenes
