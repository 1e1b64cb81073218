#pragma once
// Layout of the mode block: the mode word and its parameter bytes, the flags, the saved copy, the
// auxiliary records, the vibration state, the distance and the countdown object.

#include <cstdint>

namespace game::emu_hooks {

// Byte offsets from addr::kModeBlock.
namespace mode_block {
constexpr uint32_t kSavedMode = 0x00;
constexpr uint32_t kSavedParams = 0x04;  // 8 bytes
constexpr uint32_t kFrameCounter = 0x0C;
constexpr uint32_t kFrameLatch = 0x10;
constexpr uint32_t kAuxRecord = 0x14;    // 16 bytes
constexpr uint32_t kAuxPair = 0x24;      // two words
constexpr uint32_t kMode = 0x2C;
constexpr uint32_t kParams = 0x30;       // p0-p4 and three bytes that travel with the saved copy
constexpr uint32_t kEffectState = 0x38;  // 48 bytes
constexpr uint32_t kFlagA = 0x68;
constexpr uint32_t kFlagB = 0x69;
constexpr uint32_t kFlagC = 0x6A;
constexpr uint32_t kEventCooldown = 0x6C;
constexpr uint32_t kDistance = 0x70;
constexpr uint32_t kLastPosition = 0x74;  // three floats
constexpr uint32_t kRegistryHolder = 0x90;
constexpr uint32_t kModeObject = 0x94;

constexpr uint32_t kParamBytes = 5;
constexpr uint32_t kSavedParamBytes = 8;
constexpr uint32_t kAuxRecordSize = 16;
constexpr uint32_t kAuxPairSize = 8;
}  // namespace mode_block

// VibrationState, from mode_block::kEffectState.
namespace vibration_state {
constexpr uint32_t kTable = 0;
constexpr uint32_t kEffect = 4;
constexpr uint32_t kPriority = 8;
constexpr uint32_t kHold = 12;
constexpr uint32_t kMotorFrames = 16;    // two words
constexpr uint32_t kMotorStrength = 24;  // two floats
constexpr uint32_t kPrevWheel = 32;      // four words
}  // namespace vibration_state

// An effect record of the game image's vibration tables (24 records each).
namespace vibration_effect {
constexpr uint32_t kPriority = 0;
constexpr uint32_t kHold = 4;
constexpr uint32_t kRunTime = 8;   // two words
constexpr uint32_t kStart = 16;    // two floats
constexpr uint32_t kChange = 24;   // two floats
constexpr uint32_t kSize = 32;
constexpr uint32_t kCount = 24;
}  // namespace vibration_effect

// The auxiliary record's fields, from mode_block::kAuxRecord.
namespace aux_record {
constexpr uint32_t kStateByte = 0;
constexpr uint32_t kSecondByte = 1;
constexpr uint32_t kWordA = 4;
constexpr uint32_t kWordB = 8;
constexpr uint32_t kHalf = 12;
}  // namespace aux_record

// The player's emulated object record: the fields the mode's frame logic reads.
namespace player_record {
constexpr uint32_t kSpriteWord = 0x18;
constexpr uint32_t kPosition = 0x1C;  // three floats x, y, z
constexpr uint32_t kSection = 0x30;
constexpr uint32_t kNeighbourA = 0x8C;
constexpr uint32_t kNeighbourB = 0x90;
constexpr uint32_t kTriggerFlagC = 0x9D;
constexpr uint32_t kTriggerFlagA = 0xD8;
constexpr uint32_t kTriggerLevelB = 0xF0;
constexpr uint32_t kWheelWords = 0x1BE;  // four halfwords
constexpr uint32_t kTriggerCode = 0x278;
constexpr uint32_t kPairState = 0x281;
}  // namespace player_record

// The countdown object: a registry object and its cue counter.
namespace mode_object {
constexpr uint32_t kCueCounter = 76;
constexpr uint32_t kSize = 80;
constexpr uint32_t kCueStart = 192;
constexpr uint32_t kPriority = 2;
}  // namespace mode_object

constexpr uint32_t kModeCount = 7;  // modes 0-6

}  // namespace game::emu_hooks
