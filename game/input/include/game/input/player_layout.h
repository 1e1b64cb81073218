#pragma once
// Byte offsets of the player layer's records (big-endian guest data): player input records and their
// bindings, action sets and blocks, control settings, the per-player input states of the action sets
// and the mode-four sequence.

#include <cstdint>

namespace game::input {

constexpr uint32_t kPlayerCount = 2;
constexpr uint32_t kActionCount = 110;   // actions 0-109
constexpr uint32_t kNoForcedAction = 110;
constexpr uint32_t kAnalogWordCount = 18;
constexpr uint32_t kPortBitCount = 22;

// ActionSet: 110 bits in two big-endian u64 words; action a is bit (a & 63) of word (a >> 6).
namespace action_set {
constexpr uint32_t kSize = 16;
constexpr uint64_t kWordOneMask = (uint64_t(1) << (kActionCount - 64)) - 1;  // actions 64-109
}  // namespace action_set

// BindingEntry: a pad button mask and the action code it holds.
namespace binding_entry {
constexpr uint32_t kSize = 8;
constexpr uint32_t kButtonMask = 0;  // u32, pad button-word bits
constexpr uint32_t kActionCode = 4;  // u16
constexpr uint32_t kCount = 12;      // bindings per record and per preset row
constexpr uint32_t kConfigurable = 6;  // bindings 0-5 take the player's own codes
}  // namespace binding_entry

// PlayerActionBlock: one player's per-frame input as the player layer hands it on.
namespace action_block {
constexpr uint32_t kSize = 128;
constexpr uint32_t kPressed = 0;
constexpr uint32_t kReleased = 16;
constexpr uint32_t kHeld = 32;
constexpr uint32_t kAnalog = 48;      // 18 x s32: steering, pedal one, pedal two, then spares
constexpr uint32_t kKeptWord = 120;   // s32
}  // namespace action_block

// ControlBlock: a player's control settings.
namespace control_block {
constexpr uint32_t kSize = 32;
constexpr uint32_t kVibration = 0;       // u8
constexpr uint32_t kShiftInverted = 1;   // u8
constexpr uint32_t kOutputLevel = 4;     // f32 x 7 from here
constexpr uint32_t kDeadZone = 8;
constexpr uint32_t kSaturation = 12;
constexpr uint32_t kPedalOneLow = 16;
constexpr uint32_t kPedalOneHigh = 20;
constexpr uint32_t kPedalTwoLow = 24;
constexpr uint32_t kPedalTwoHigh = 28;
constexpr uint32_t kFloatCount = 7;
}  // namespace control_block

// PlayerInputRecord: one per player, 280 bytes.
namespace player_record {
constexpr uint32_t kSize = 280;
constexpr uint32_t kBindings = 0;        // 12 BindingEntry
constexpr uint32_t kBlock = 96;          // the PlayerActionBlock, +96 to +223
constexpr uint32_t kPressed = 96;
constexpr uint32_t kReleased = 112;
constexpr uint32_t kHeld = 128;
constexpr uint32_t kSteering = 144;      // s32
constexpr uint32_t kPedalOne = 148;      // s32
constexpr uint32_t kPedalTwo = 152;      // s32
constexpr uint32_t kAnalog = 144;        // the block's 18 analog words
constexpr uint32_t kPad = 224;           // s32, 0-3 or -1
constexpr uint32_t kBlockSelector = 228; // s32
constexpr uint32_t kForcedAction = 232;  // s32, 110 for none
constexpr uint32_t kPreset = 236;        // s32
constexpr uint32_t kControls = 240;      // ControlBlock
constexpr uint32_t kFilteredSteering = 272;  // f32
constexpr int32_t kSteeringNoPad = 32767;
}  // namespace player_record

// InputState: one player's action sets, 2464 bytes.
namespace input_state {
constexpr uint32_t kSize = 2464;
constexpr uint32_t kPressed = 0;     // A
constexpr uint32_t kReleased = 16;   // B
constexpr uint32_t kHeld = 32;       // C
constexpr uint32_t kPrevious = 48;   // D
constexpr uint32_t kDouble = 64;     // E
constexpr uint32_t kLongHold = 80;   // F
constexpr uint32_t kRepeat = 96;     // G
constexpr uint32_t kToggle = 112;    // H
constexpr uint32_t kAnalog = 128;    // 18 x s32
constexpr uint32_t kAnalogTaken = 8; // words 0-7 come from the block
constexpr uint32_t kPortBits = 200;  // u32
constexpr uint32_t kBlockTaken = 208;     // u8
constexpr uint32_t kDoubleCount = 212;    // 110 x u32 each
constexpr uint32_t kDoubleArmed = 652;
constexpr uint32_t kHoldCount = 1092;
constexpr uint32_t kRepeatCount = 1532;
constexpr uint32_t kRepeatPhase = 1972;
}  // namespace input_state

// InputSystem: both players' InputStates, then the tuning values and masks.
namespace input_system {
constexpr uint32_t kSize = 4984;
constexpr uint32_t kReady = 4929;          // u8
constexpr uint32_t kRepeatDelay = 4932;    // s32 each
constexpr uint32_t kRepeatInterval = 4936;
constexpr uint32_t kDoubleWindow = 4940;
constexpr uint32_t kHoldThreshold = 4944;
constexpr uint32_t kRepeatMask = 4952;     // ActionSet
constexpr uint32_t kHoldMask = 4968;       // ActionSet
// Start-up tuning values.
constexpr int32_t kStartRepeatDelay = 40;
constexpr int32_t kStartRepeatInterval = 3;
constexpr int32_t kStartDoubleWindow = 15;
constexpr int32_t kStartHoldThreshold = 12;
}  // namespace input_system

// The 20 bytes between the enable bytes and the record table.
namespace input_header {
constexpr uint32_t kWordA = 4, kWordB = 8, kWordC = 12, kWordD = 16;
}  // namespace input_header

// ModeFourSequence.
namespace mode_four_sequence {
constexpr uint32_t kCount = 0;         // u32
constexpr uint32_t kEntries = 4;       // u32 guest pointer
constexpr uint32_t kStartPending = 8;  // u8
constexpr uint32_t kPhaseStart = 12;   // u32
constexpr uint32_t kSubStart = 16;     // u32
constexpr uint32_t kIndex = 20;        // u32
constexpr uint32_t kSubIndex = 24;     // u32
constexpr uint32_t kPhase = 28;        // u8: 1 waiting, 0 active
constexpr uint32_t kPlayMode = 29;     // u8: 2 stops the stepping
constexpr uint8_t kPlayModeStopped = 2;
}  // namespace mode_four_sequence

// Sequence table entries (8 bytes) and SequenceEntry (16 bytes).
namespace sequence_table {
constexpr uint32_t kEntrySize = 8;
constexpr uint32_t kCount = 0;    // u32
constexpr uint32_t kEntries = 4;  // u32 guest pointer
}  // namespace sequence_table
namespace sequence_entry {
constexpr uint32_t kSize = 16;
constexpr uint32_t kType = 0;        // u32: 0-2 stepped, 0 with sub-steps
constexpr uint32_t kWait = 4;        // u16
constexpr uint32_t kActive = 6;      // u16
constexpr uint32_t kSubCount = 8;    // u32
constexpr uint32_t kSubSteps = 12;   // u32 guest pointer, 2 bytes a sub-step
constexpr uint32_t kSubStepSize = 2;
}  // namespace sequence_entry

// The mode parameter bytes.
namespace mode_four_params {
constexpr uint32_t kSequence = 0, kPlayMode = 1, kByte2 = 2;
}  // namespace mode_four_params

}  // namespace game::input
