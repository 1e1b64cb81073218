#pragma once
// Layout of the parameter record of mode 2, its set table and its summary record.

#include <cstdint>

namespace game::emu_hooks {

// ParamRecord, 56 bytes, fields naturally aligned.
namespace param_record {
constexpr uint32_t kTimeValue = 0;     // u32, 1/64 units
constexpr uint32_t kAuxFlag = 4;       // u8
constexpr uint32_t kCountValue = 8;    // u32
constexpr uint32_t kScale = 12;        // f32
constexpr uint32_t kSelector = 16;     // u8
constexpr uint32_t kHoldFlag = 17;     // u8
constexpr uint32_t kExtraEnabled = 18;  // u8
constexpr uint32_t kExtraHalf = 20;    // u16
constexpr uint32_t kExtraValue = 24;   // u32
constexpr uint32_t kGoalAKind = 28;    // u8; goal A is {kind, value}
constexpr uint32_t kGoalAValue = 30;   // u16
constexpr uint32_t kGoalBKind = 32;    // three words
constexpr uint32_t kGoalBValue = 36;
constexpr uint32_t kGoalBExtra = 40;
constexpr uint32_t kGoalCKind = 44;    // two words
constexpr uint32_t kGoalCValue = 48;
constexpr uint32_t kMarksEnabled = 52;  // u8
constexpr uint32_t kEndFlag = 53;      // u8
constexpr uint32_t kSize = 56;
// Goal A's value, from the goal's own address.
constexpr uint32_t kGoalAValueFromKind = kGoalAValue - kGoalAKind;
}  // namespace param_record

// ParamSetTable rows: 3 categories of 10 sets.
namespace param_set {
constexpr uint32_t kFiller = 0;
constexpr uint32_t kNameOffset = 4;
constexpr uint32_t kRowSize = 8;
constexpr uint32_t kCategories = 3;
constexpr uint32_t kPerCategory = 10;
constexpr uint32_t kRows = 30;
constexpr uint32_t kFirstNameText = 316;
}  // namespace param_set

// The summary a set listing reads: {holdFlag, whole time units of 64, auxFlag}.
namespace param_summary {
constexpr uint32_t kHoldFlag = 0;
constexpr uint32_t kTime = 4;
constexpr uint32_t kAuxFlag = 8;
}  // namespace param_summary

// SpriteControlBlock, 36 bytes.
namespace sprite_block {
constexpr uint32_t kGoalMet = 0;
constexpr uint32_t kGoalFailed = 1;
constexpr uint32_t kCountdown = 4;
constexpr uint32_t kGoalCounter = 8;
constexpr uint32_t kGoalAReached = 12;
constexpr uint32_t kShownOnce = 13;
constexpr uint32_t kMarks = 14;          // marks 1-10
constexpr uint32_t kTrack = 24;          // the tracker: state, count, done
constexpr uint32_t kSize = 36;
constexpr uint32_t kMarkCount = 10;
// Offsets within the tracker.
constexpr uint32_t kTrackState = 0;
constexpr uint32_t kTrackCount = 4;
constexpr uint32_t kTrackDone = 8;
}  // namespace sprite_block

// Mark rows of the image's tables: {count, base, entries}; entries of 16 bytes {kind, x, y, z}.
namespace mark_row {
constexpr uint32_t kCount = 0;
constexpr uint32_t kBase = 4;
constexpr uint32_t kEntries = 8;
constexpr uint32_t kSize = 12;
constexpr uint32_t kEntrySize = 16;
}  // namespace mark_row

// Fields of the player's emulated object record (little-endian).
namespace emu_object {
constexpr uint32_t kObjectCount = 0x6C;
constexpr uint32_t kTrackEnable = 0x9A;
constexpr uint32_t kGoalAValue = 300;
constexpr uint32_t kTrackValue = 0x18E;
constexpr uint32_t kStatusBits = 0x1BC;
}  // namespace emu_object

}  // namespace game::emu_hooks
