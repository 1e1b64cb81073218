#pragma once
// Record layouts of the top level's own registry objects: the machine task, the overlay and the two
// display sequence tasks. Each continues a RegistryObject at +76.

#include <cstdint>

namespace game::top_level {

namespace machine_task {
constexpr uint32_t kRunOneFrame = 76;  // u8: the late draw pauses the task again while set
constexpr uint32_t kSize = 96;
}  // namespace machine_task

// StartupSequenceRecord, 32 bytes.
namespace startup_record {
constexpr uint32_t kStage = 0, kStageCountdown = 4, kWaitCounter = 8, kWaitHold = 12, kFrameCount = 16;
constexpr uint32_t kStageFlag = 20;  // u8
constexpr uint32_t kRecordList = 24;  // a heap vector of 32-byte records, 0 = none
constexpr uint32_t kSequenceDone = 28;
constexpr uint32_t kSize = 32;
constexpr uint32_t kListRecordSize = 32, kListRecordString = 4;
}  // namespace startup_record

// StartupSequenceTask: the inner StartupRequestTask (88 bytes) at +76, a font reference and a
// text-draw record.
namespace startup_task {
constexpr uint32_t kInner = 0x4C, kFontRef = 0xA4, kTextRecord = 0xD8;
constexpr uint32_t kRequestStage = 0x4C, kRequestCountdown = 0x50, kRequestId = 0x54;  // of the inner one
}  // namespace startup_task

namespace load_task {
constexpr uint32_t kState = 76;
constexpr uint32_t kTicks = 80;
constexpr uint32_t kTitleObject = 84;   // IdObject id, 0 = none
constexpr uint32_t kTitleElement = 88;  // -1 until the title object exists
constexpr uint32_t kCueLevel = 92;      // f32; -1.0 = no cue test
constexpr uint32_t kSize = 96;
}  // namespace load_task

namespace overlay {
constexpr uint32_t kState = 76;  // 0, 1 or 2; the message is drawn only at 2
constexpr uint32_t kSlots = 80;  // two IdObject ids, 0 = empty
constexpr uint32_t kKind = 88;
constexpr uint32_t kVariant = 92;
constexpr uint32_t kChanged = 96;  // u8
constexpr uint32_t kMessage = 100;
constexpr uint32_t kSize = 104;
constexpr uint32_t kDrawnState = 2;
constexpr uint32_t kMessageKind = 8;
}  // namespace overlay

// GlobalTask3088 (84 bytes) and GlobalTask30E0 (96 bytes).
namespace sequence_task {
constexpr uint32_t kState = 76;
constexpr uint32_t kObject = 80;
constexpr uint32_t kLevelA = 84;  // f32
constexpr uint32_t kLevel = 88;   // f32
constexpr uint32_t kHold = 92;
constexpr uint32_t kSize3088 = 84;
constexpr uint32_t kSize30E0 = 96;
}  // namespace sequence_task

}  // namespace game::top_level
