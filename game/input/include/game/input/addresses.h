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
constexpr uint32_t kPlayerPadSetFloat = kWindow + 0x50;  // (player, effect set, f1 scale)
constexpr uint32_t kPlayerVibrationStop = kWindow + 0x54;  // (player, motor; other than 0-1: both)
constexpr uint32_t kPlayerPadHookCall = kWindow + 0x58;    // (player, value)
constexpr uint32_t kModeFourApplyParams = kWindow + 0x5C;
constexpr uint32_t kPlayerPadCapsFlag = kWindow + 0x60;    // (player) -> capability byte of the bound pad
// (player, ignored, frames, priority, motor, force, f1 level)
constexpr uint32_t kPlayerVibrationStart = kWindow + 0x64;

// ---- Pad queries the emulated program's hooks make ----
constexpr uint32_t kInputActionPressed = kWindow + 0x400;  // (state, action) -> 1 when in the first bit set
constexpr uint32_t kInputPlayerPressing = kWindow + 0x404; // (mask, repeat) -> the first player pressing, or -1
constexpr uint32_t kInputPlayerPressedA = kWindow + 0x408; // -> the first player pressing A, or -1
constexpr uint32_t kPlayerPadState = kWindow + 0x40C;      // (player) -> the pad's state word

// ---- Control configuration, which the options block drives ----
constexpr uint32_t kOptionsControlDefaults = kWindow + 0x68;  // (32-byte settings block)
constexpr uint32_t kControlPresetLoad = kWindow + 0x6C;       // (six bindings, preset 0-2)
constexpr uint32_t kControlBlockDiffers = kWindow + 0x70;     // (settings a, settings b) -> bool
// (player, preset out, codes out, settings out): the player's live configuration
constexpr uint32_t kInputCopyPlayerState = kWindow + 0x74;
constexpr uint32_t kPadApplyControlConfig = kWindow + 0x78;   // (player, preset, bindings, settings)

// Players and their pads: the pad a player is bound to, and which players the queries listen to
// (0 or 1: that player only, 2: both).
constexpr uint32_t kInputPlayerPad = kWindow + 0x500;      // (player) -> pad (user) index or -1
constexpr uint32_t kInputEnablePlayers = kWindow + 0x504;  // (mode)

// ---- the player layer ----
constexpr uint32_t kPlayerEnable = 0x82B2F700;      // u8 per player
constexpr uint32_t kInputHeader = 0x82B2F704;       // 20 bytes set at start-up (player_layout.h)
constexpr uint32_t kPlayerRecords = 0x82B2F718;     // PlayerInputRecord x 2
constexpr uint32_t kInputSystem = 0x82E1F4E8;       // InputSystem
constexpr uint32_t kModeFourSequence = 0x82B2FD1C;  // ModeFourSequence
constexpr uint32_t kControlPresetTable = 0x820446B8;  // rows of 12 BindingEntry
constexpr uint32_t kSequenceTable = 0x8250155C;     // 8-byte entries: count, SequenceEntry array

// The image's constants the player layer reads (f32 unless marked).
constexpr uint32_t kSteeringIntScale = 0x82044780;   // K1
constexpr uint32_t kPedalIntScale = kMotorSpeedScale;  // K2
constexpr uint32_t kAnalogUnitScale = 0x82044698;    // S
constexpr uint32_t kPadPedalLow = 0x8204473C;        // L, also the default low of both pedals
constexpr uint32_t kPadPedalHigh = 0x82044738;       // H, also the default high of pedal one
constexpr uint32_t kPedalGain = 0x82044784;          // M
constexpr uint32_t kPedalExponent = 0x82044788;      // E, f64
constexpr uint32_t kFilterStep = 0x820446B0;         // T, also the settings' comparison tolerance
constexpr uint32_t kFilterOutward = 0x820446B4;      // T2
constexpr uint32_t kFilterExponentBase = 0x82044718; // C1
constexpr uint32_t kFilterExponentSlope = 0x82044778;  // C2
constexpr uint32_t kFilterGain = 0x82000A80;         // K3, also the default pad output level
constexpr uint32_t kFilterRateBase = 0x82044720;     // R0
constexpr uint32_t kFilterRateSlope = 0x82044774;    // R1
constexpr uint32_t kFilterRateScale = 0x82000C24;    // R2
constexpr uint32_t kFilterClampLow = 0x82044770;     // LO
constexpr uint32_t kFilterClampHigh = 0x8204476C;    // HI
constexpr uint32_t kDefaultDeadZone = 0x82044744;
constexpr uint32_t kDefaultSaturation = 0x82044740;
constexpr uint32_t kDefaultPedalTwoHigh = 0x82044734;
// The interface sounds' names.
constexpr uint32_t kUiSoundMoveName = 0x82044748;
constexpr uint32_t kUiSoundConfirmName = 0x82044754;
constexpr uint32_t kUiSoundCancelName = 0x82044760;

// Start-up: the record initialisers (slots 28, 29 and 122 of the object initialiser table), the
// routines they run and their exit thunks.
constexpr uint32_t kInputHeaderInitialiser = 0x824FAD38;
constexpr uint32_t kInputHeaderInitialiserSlot = 28;
constexpr uint32_t kInputHeaderExitThunk = 0x824FDA18;
constexpr uint32_t kPlayerBlocksInitialiser = 0x824FAD70;
constexpr uint32_t kPlayerBlocksInitialiserSlot = 29;
constexpr uint32_t kInputSystemInitialiser = 0x824FC0D0;
constexpr uint32_t kInputSystemInitialiserSlot = 122;
constexpr uint32_t kInputSystemExitThunk = 0x824FE418;
constexpr uint32_t kInputHeaderInit = 0x821B34B0;      // (header)
constexpr uint32_t kInputSystemConstruct = 0x821E8A10; // (system) -> system
constexpr uint32_t kInputStateConstruct = 0x821E8750;  // (state) -> state

// No image address fixes these routines either.
constexpr uint32_t kInputSystemInit = kWindow + 0x80;
constexpr uint32_t kInputUpdateAll = kWindow + 0x84;
constexpr uint32_t kInputStateUpdate = kWindow + 0x88;      // (state, player)
// (block): its image address, where the game's other pieces call it (as InputStateInit); it also
// still stands at the window address it had.
constexpr uint32_t kPlayerActionBlockInit = 0x821E8A90;
constexpr uint32_t kPlayerActionBlockInitWindowEntry = kWindow + 0x8C;
constexpr uint32_t kPlayerActionBlockReset = kWindow + 0x90;  // (block)
constexpr uint32_t kInputActionConsume = kWindow + 0x94;    // (state, action)
constexpr uint32_t kInputFrameUpdate = kWindow + 0x98;
constexpr uint32_t kInputUpdatePlayer = kWindow + 0x9C;     // (player 0-1)
constexpr uint32_t kInputPlayersReset = kWindow + 0xA0;
constexpr uint32_t kActionSetAnd = kWindow + 0xA4;          // (out, a, b)
constexpr uint32_t kSteeringFilter = kWindow + 0xA8;        // (f1 t, f2 previous, f3 p1, f4 p2) -> f1
constexpr uint32_t kPadMotorStart = kWindow + 0xAC;   // (block, pad, frames, priority, motor, f1 level)
constexpr uint32_t kPadMotorsStart = kWindow + 0xB0;  // (block, pad, frames, priority, f1 level)
constexpr uint32_t kModeFourSequenceStep = kWindow + 0xB8;  // (sequence)
constexpr uint32_t kInputBindPadsToPlayers = kWindow + 0xBC;  // (mode)
constexpr uint32_t kInputPlayerEnabled = kWindow + 0xC0;      // (player) -> byte
constexpr uint32_t kPlayerPadConnected = kWindow + 0xC4;      // (player) -> byte
constexpr uint32_t kInputShutdownPads = kWindow + 0xC8;
constexpr uint32_t kInputFindStartPad = kWindow + 0xD4;       // -> pad or -1
constexpr uint32_t kInputCopyPlayerBlock = kWindow + 0xD8;    // (dst, player) -> 1 copied

// The front end's player queries, list navigation and sounds, which the menus and message boxes use.
constexpr uint32_t kInputPlayerHolding = kWindow + 0x600;      // (mask) -> the first player holding, or -1
constexpr uint32_t kInputPlayerPressedB = kWindow + 0x604;     // -> the first player pressing B, or -1
constexpr uint32_t kMenuNavigateVertical = kWindow + 0x608;    // (position, last, wrap) -> 1 when moved
constexpr uint32_t kMenuNavigateHorizontal = kWindow + 0x60C;  // (position, last, wrap) -> 1 when moved
constexpr uint32_t kUiSoundMove = kWindow + 0x610;
constexpr uint32_t kUiSoundCancel = kWindow + 0x614;
constexpr uint32_t kUiSoundConfirm = kWindow + 0x618;

}  // namespace game::input::addr

namespace game {
// The book's short name, the one alias of it (CONTRIBUTING.md lists them all).
namespace in = input::addr;
}  // namespace game
