#pragma once
// Byte offsets of the pad layer's records (big-endian guest data).

#include <cstdint>

namespace game::input {

constexpr uint32_t kPortCount = 4;

// PadBlock: four PadRecords, the auto-repeat settings, four WheelDeviceRecords, the steering lock.
namespace pad_block {
constexpr uint32_t kRecords = 0;          // PadRecord of port i at +88 * i
constexpr uint32_t kRepeatMask = 352;     // u32
constexpr uint32_t kRepeatDelay = 356;    // u8, polls
constexpr uint32_t kRepeatInterval = 357; // u8, polls
constexpr uint32_t kWheels = 360;         // WheelDeviceRecord of port i at +360 + 120 * i (the device base)
constexpr uint32_t kSteeringLock = 840;   // f32
constexpr uint32_t kSize = 844;
// Start-up values of the auto-repeat settings.
constexpr uint32_t kStartRepeatMask = 0x000FF0C9;
constexpr uint8_t kStartRepeatDelay = 24;
constexpr uint8_t kStartRepeatInterval = 3;
}  // namespace pad_block

namespace pad_record {
constexpr uint32_t kSize = 88;
constexpr uint32_t kConnected = 0;   // u8
constexpr uint32_t kHasMotors = 1;   // u8
constexpr uint32_t kCapsFlag2 = 2;   // u8: bit 0x0002 of the capability flags
constexpr uint32_t kWheel = 4;       // u32: 1 for a wheel
constexpr uint32_t kHeld = 8;        // u32 button words
constexpr uint32_t kPrevious = 12;
constexpr uint32_t kPressed = 16;
constexpr uint32_t kReleased = 20;
constexpr uint32_t kRepeat = 24;
constexpr uint32_t kRepeatCounter = 28;  // u16
constexpr uint32_t kPacketNumber = 32;   // u32
constexpr uint32_t kLeftX = 36;          // s32 each
constexpr uint32_t kLeftY = 40;
constexpr uint32_t kRightX = 44;
constexpr uint32_t kRightY = 48;
constexpr uint32_t kLeftTrigger = 52;    // u32, trigger byte << 7
constexpr uint32_t kRightTrigger = 56;
constexpr uint32_t kDeadZone = 60;       // f32
constexpr uint32_t kMotors = 64;         // motor m at +64 + 12 * m
constexpr uint32_t kMotorSize = 12;
// A motor's fields.
constexpr uint32_t kMotorLevel = 0;      // f32
constexpr uint32_t kMotorPollsLeft = 4;  // s32
constexpr uint32_t kMotorPriority = 8;   // u32
}  // namespace pad_record

namespace wheel_record {
constexpr uint32_t kSize = 120;
constexpr uint32_t kPropertiesRead = 0;   // u8
constexpr uint32_t kPedalOne = 4;         // f32
constexpr uint32_t kPedalTwo = 8;         // f32
constexpr uint32_t kSteering = 12;        // f32
constexpr uint32_t kShiftEvent = 16;      // s8
constexpr uint32_t kSelector = 17;        // u8
constexpr uint32_t kShiftHoldOff = 18;    // s8, polls
constexpr uint32_t kRange = 20;           // f32
constexpr uint32_t kSelectorPresent = 24; // u8
constexpr uint32_t kForceState = 28;      // u32
constexpr uint32_t kOutstanding = 32;     // u8
constexpr uint32_t kBlockA = 36;          // request blocks, 28 bytes each
constexpr uint32_t kBlockB = 64;
constexpr uint32_t kEventA = 92;          // u32 event handles
constexpr uint32_t kEventB = 96;
constexpr uint32_t kCurrentSet = 100;     // u32
constexpr uint32_t kRequestedSet = 104;   // u32
constexpr uint32_t kForceScale = 108;     // f32
constexpr uint32_t kLevelSent = 112;      // f32
constexpr uint32_t kLevel = 116;          // f32
// The device base's offset of the steering lock (PadBlock +840).
constexpr uint32_t kSteeringLockFromDevices = pad_block::kSteeringLock - pad_block::kWheels;
constexpr uint32_t kShiftHoldOffPolls = 12;
}  // namespace wheel_record

// Force-feedback states of a wheel record.
namespace force_state {
constexpr uint32_t kResetNeeded = 0;
constexpr uint32_t kResetPending = 1;
constexpr uint32_t kUploading = 2;
constexpr uint32_t kReady = 3;
constexpr uint32_t kSwitchPending = 4;
}  // namespace force_state

// ForceEffectTable: six records of 29 big-endian words; word 0 is the effect's identifier.
namespace force_effect {
constexpr uint32_t kRecordSize = 116;
constexpr uint32_t kCount = 6;
constexpr uint32_t kTableSize = kRecordSize * kCount;
}  // namespace force_effect

// ForceEffectSet entries (12 bytes) of the sets 0-7; set 7 means none.
namespace force_effect_set {
constexpr uint32_t kEntrySize = 12;
constexpr uint32_t kFirst = 0;  // u32 index of the first effect
constexpr uint32_t kCount = 4;  // s32
constexpr uint32_t kFlag = 8;   // u8
constexpr uint32_t kNone = 7;
constexpr uint32_t kMaxPairs = 5;  // {id, operation} pairs in one switch request
}  // namespace force_effect_set

}  // namespace game::input
