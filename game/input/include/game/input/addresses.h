#pragma once
// Guest addresses of the controller input (subsystem 15): the pad layer's routines, records,
// start-up and the image's constants and tables it reads.

#include <cstdint>

#include "game/services/addresses.h"
#include "game/services/services_layout.h"

namespace game::input::addr {

// ---- records ----
constexpr uint32_t kPadBlock = 0x82B2F9D0;         // PadBlock (pad_layout.h)
constexpr uint32_t kPadBlockPointer = 0x82501558;  // initialised data holding kPadBlock
constexpr uint32_t kForceEffectTable = 0x82B3C378; // six ForceEffectRecords

// ---- the image's constants and tables ----
constexpr uint32_t kStickDeadZone = 0x82044768;    // f32, a pad's dead zone
constexpr uint32_t kMotorSpeedScale = 0x8204477C;  // f32, motor level to speed
constexpr uint32_t kWheelRangeReset = 0x82074E70;  // f32, a wheel record's rotation range at reset
constexpr uint32_t kForceEffectSets = 0x82074E10;  // ForceEffectSet entries of the sets 0-7
constexpr uint32_t kForceGainScale = 0x82047734;   // f32, force level to gain

// ---- the system services' record that the pad layer reads (subsystem 24) ----
// Its two overlay words are nonzero while a system interface shows.
constexpr uint32_t kSigninOverlayA = services::addr::kSigninState + services::signin_state::kSystemUiShown;
constexpr uint32_t kSigninOverlayB = services::addr::kSigninState + services::signin_state::kSigninUiRequested;

// ---- start-up ----
// The pad block's object initialiser (slot 26 of the object initialiser table) and the exit thunk it
// registers, which only calls the shared empty function.
constexpr uint32_t kPadBlockInitialiser = 0x824FACC8;
constexpr uint32_t kPadBlockInitialiserSlot = 26;
constexpr uint32_t kPadBlockExitThunk = 0x824FD9F8;

// ---- routines ----
constexpr uint32_t kPadBlockInit = 0x821B4640;     // (block) -> block
constexpr uint32_t kPadRecordsInit = 0x821B34D0;   // (block) -> block
constexpr uint32_t kWheelRecordsInit = 0x821B4370; // (device base = block + 360)

// No image address fixes these routines; they take the subsystem's window of the table.
constexpr uint32_t kWindow = 0x8F0F0000;
constexpr uint32_t kPadPollAll = kWindow + 0x00;          // (block) -> 1
constexpr uint32_t kPadPoll = kWindow + 0x04;             // (block, port)
constexpr uint32_t kPadVibrationA = kWindow + 0x08;       // (block, port, motor)
constexpr uint32_t kPadVibrationB = kWindow + 0x0C;       // (block, port)
constexpr uint32_t kWheelRecordReset = kWindow + 0x10;    // (device base, port)
constexpr uint32_t kWheelPoll = kWindow + 0x14;           // (device base, port) -> 1 read, 0 not
constexpr uint32_t kWheelPedalOne = kWindow + 0x18;       // (block, port) -> f1
constexpr uint32_t kWheelPedalTwo = kWindow + 0x1C;       // (block, port) -> f1
constexpr uint32_t kWheelSteering = kWindow + 0x20;       // (block, port) -> f1
constexpr uint32_t kWheelShiftEvent = kWindow + 0x24;     // (block, port) -> -1, 0 or 1
constexpr uint32_t kWheelSelector = kWindow + 0x28;       // (block, port) -> the selector byte, sign-extended
constexpr uint32_t kPadSetEffectRequest = kWindow + 0x2C; // (block, port, effect set, f1 scale)
constexpr uint32_t kPadSetRecordFloat = kWindow + 0x30;   // (block, port, f1 level)
constexpr uint32_t kForceFeedbackUpdate = kWindow + 0x34; // (device base, port)
constexpr uint32_t kForceFeedbackEventsCreate = kWindow + 0x38;  // (block) -> 1
constexpr uint32_t kForceFeedbackEventsClose = kWindow + 0x3C;   // (block) -> 1
constexpr uint32_t kInputStateGet = kWindow + 0x40;      // (player) -> that player's input state
constexpr uint32_t kInputAnalogValue = kWindow + 0x44;   // (state, n) -> signed analog value n
constexpr uint32_t kInputActionDown = kWindow + 0x48;    // (state, action) -> 1 while held
constexpr uint32_t kInputOverrideSet = kWindow + 0x4C;   // (state, bit, on)
constexpr uint32_t kPlayerPadSetFloat = kWindow + 0x50;  // (player, channel, f1 value)
constexpr uint32_t kPlayerVibrationStop = kWindow + 0x54;  // (player, kind)
constexpr uint32_t kPlayerPadHookCall = kWindow + 0x58;    // (player, value)
constexpr uint32_t kModeFourApplyParams = kWindow + 0x5C;
constexpr uint32_t kPlayerPadKindByte = kWindow + 0x60;    // (player) -> the pad kind
// (player, 0, frames, priority, motor, 0, f1 level)
constexpr uint32_t kPlayerVibrationStart = kWindow + 0x64;

// ---- Pad queries the emulated program's hooks make ----
constexpr uint32_t kInputActionPressed = kWindow + 0x400;  // (state, action) -> 1 when in the first bit set
constexpr uint32_t kInputPlayerPressing = kWindow + 0x404; // (mask, repeat) -> the first player pressing, or -1
constexpr uint32_t kInputPlayerPressedA = kWindow + 0x408; // -> the first player pressing A, or -1
constexpr uint32_t kPlayerPadState = kWindow + 0x40C;      // (player) -> the pad's state word

// ---- Control configuration, which the options block drives ----
constexpr uint32_t kOptionsControlDefaults = kWindow + 0x68;  // (32-byte settings block)
constexpr uint32_t kControlPresetLoad = kWindow + 0x6C;       // (six bindings, preset 0-2)
constexpr uint32_t kControlSettingsDiffer = kWindow + 0x70;   // (settings a, settings b) -> bool
// (player, preset out, settings out, bindings out): the pad layer's live state of the player
constexpr uint32_t kInputCopyPlayerState = kWindow + 0x74;
constexpr uint32_t kPadApplyControlConfig = kWindow + 0x78;   // (player, preset, bindings, settings)

// Players and their pads: the pad a player is bound to, and which players the queries listen to
// (0 or 1: that player only, 2: both).
constexpr uint32_t kInputPlayerPad = kWindow + 0x500;      // (player) -> pad (user) index or -1
constexpr uint32_t kInputEnablePlayers = kWindow + 0x504;  // (mode)

// The front end's player queries, list navigation and sounds, which the menus and message boxes use.
constexpr uint32_t kInputPlayerHolding = kWindow + 0x600;      // (mask) -> the first player holding, or -1
constexpr uint32_t kInputPlayerPressedB = kWindow + 0x604;     // -> the first player pressing B, or -1
constexpr uint32_t kMenuNavigateVertical = kWindow + 0x608;    // (position, last, wrap) -> 1 when moved
constexpr uint32_t kMenuNavigateHorizontal = kWindow + 0x60C;  // (position, last, wrap) -> 1 when moved
constexpr uint32_t kUiSoundMove = kWindow + 0x610;
constexpr uint32_t kUiSoundCancel = kWindow + 0x614;
constexpr uint32_t kUiSoundConfirm = kWindow + 0x618;

}  // namespace game::input::addr
