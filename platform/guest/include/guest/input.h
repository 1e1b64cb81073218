#pragma once
// The input library's records in guest memory (big-endian) and its result codes. Entry points:
// guest/imports.h. A device on a port is read through rex::input.

#include <cstdint>

namespace guest::input {

// Results.
constexpr uint32_t kSuccess = 0;
constexpr uint32_t kErrorBadArguments = 160;
constexpr uint32_t kErrorOperationAborted = 995;
constexpr uint32_t kErrorIoPending = 997;
constexpr uint32_t kErrorDeviceNotConnected = 1167;
constexpr uint32_t kErrorNotFound = 1168;

// A gamepad's controls, in the state (the values) and in the capabilities (what it has).
namespace gamepad {
constexpr uint32_t kButtons = 0;       // u16
constexpr uint32_t kLeftTrigger = 2;   // u8
constexpr uint32_t kRightTrigger = 3;  // u8
constexpr uint32_t kLeftX = 4;         // s16 each
constexpr uint32_t kLeftY = 6;
constexpr uint32_t kRightX = 8;
constexpr uint32_t kRightY = 10;
constexpr uint32_t kSize = 12;
}  // namespace gamepad

// Controller state: a packet number and the gamepad.
namespace state {
constexpr uint32_t kPacketNumber = 0;  // u32
constexpr uint32_t kGamepad = 4;
constexpr uint32_t kSize = 16;
}  // namespace state

// Capabilities: type, subtype, flags, the gamepad's supported controls (laid out as a state's
// gamepad) and the motors' top speeds.
namespace capabilities {
constexpr uint32_t kType = 0;     // u8
constexpr uint32_t kSubType = 1;  // u8
constexpr uint32_t kFlags = 2;    // u16
constexpr uint32_t kGamepad = 4;
constexpr uint32_t kLeftMotorSpeed = 16;   // u16
constexpr uint32_t kRightMotorSpeed = 18;  // u16
constexpr uint32_t kSize = 20;
constexpr uint8_t kTypeGamepad = 1;
constexpr uint8_t kSubTypeGamepad = 1;
constexpr uint8_t kSubTypeWheel = 2;
constexpr uint32_t kQueryGamepad = 1;  // the flags argument that asks for gamepads
}  // namespace capabilities

// Motor speeds.
namespace vibration {
constexpr uint32_t kLeftMotorSpeed = 0;   // u16
constexpr uint32_t kRightMotorSpeed = 2;  // u16
constexpr uint32_t kSize = 4;
}  // namespace vibration

// An asynchronous request block: the status reads 997 while the request runs and its result once it
// finished; the event named at +12 is set when it finishes.
namespace request_block {
constexpr uint32_t kStatus = 0;
constexpr uint32_t kEvent = 12;
constexpr uint32_t kExtendedError = 24;
constexpr uint32_t kSize = 28;
}  // namespace request_block

// Force feedback: capability words, effect records and play operations.
constexpr uint32_t kForceCapabilitiesSize = 16;
constexpr uint32_t kForceEffectRecordSize = 116;
constexpr uint32_t kForceEffectsMax = 64;  // records in one definition request
constexpr uint32_t kForcePairsMax = 64;    // pairs in one play request
constexpr uint32_t kForceOperationStop = 1;
constexpr uint32_t kForceOperationStart = 2;

// A wheel's device handle is its port + 1.
constexpr uint32_t kDeviceHandleBase = 1;

}  // namespace guest::input
