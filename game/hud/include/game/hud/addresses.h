#pragma once
// Guest addresses of the screen and heads-up classes (subsystem 22) that other subsystems call.

#include <cstdint>

namespace game::hud::addr {

// No image address fixes these routines; they take the subsystem's window of the table.
constexpr uint32_t kWindow = 0x8F160000;
// Applies the records table of options record 0 (selector 0).
constexpr uint32_t kRecordsWriteProfileRankings = 0x82150C88;
// The play HUD task: (player) -> the task or 0; and its end request -> 1 when posted.
constexpr uint32_t kGlobalTask1B4CStart = 0x821594F0;
constexpr uint32_t kGlobalTask1B4CEnd = 0x82159550;
constexpr uint32_t kScreenJobAlive = kWindow + 0x000;  // -> whether the screens' shared job is alive

// The best-records lists of the current mode, handed to the records display.
constexpr uint32_t kRecordsSelectForMode = kWindow + 0x004;
constexpr uint32_t kRecordsSelectDefaultForMode = kWindow + 0x008;
constexpr uint32_t kRecordsSubmitResult = kWindow + 0x00C;  // (save-now byte)
constexpr uint32_t kModeFourFrameStep = kWindow + 0x010;
constexpr uint32_t kModeFourDisplayStep = kWindow + 0x014;

// ---- Settings words 8 and 9 of options record 0 ----
constexpr uint32_t kOptionsSettingIsTwo = 0x8214D7A8;   // -> 1 when word 8 is 2
constexpr uint32_t kOptionsSettingIsZero = 0x8214D7D8;  // -> 1 when word 8 is 0
constexpr uint32_t kOptionsSettingNineSet = 0x8214D808;  // -> 1 when word 9 is not 0
// The empty operation a table of the image points to.
constexpr uint32_t kOptionsNoOperation = 0x8214D6E4;

// (destination): the 1200-byte default records table of an options record.
constexpr uint32_t kRecordsCopyDefaults = kWindow + 0x018;
// The options menu's largest value of each of its eight rows (music level, effects level, ...).
constexpr uint32_t kOptionsMenuMaxima = 0x82046F98;

// (menu): the menu base's destructor (both layers' anchor caches, the layers and the registry base).
constexpr uint32_t kUiMenuDestruct = 0x82154EE0;
// (dialog, flags) -> dialog: the prompt window's deleting destructor; bit 0 frees the object.
constexpr uint32_t kResultDialogDelete = 0x82154E70;

// The global registry task's state word and the emulated run's stored result.
constexpr uint32_t kGlobalTaskSetValue = kWindow + 0x7F00;  // (value)
constexpr uint32_t kModeStoreResult = kWindow + 0x7F04;
// (descriptor): a sprite descriptor's defaults (unit scales, an identity matrix).
constexpr uint32_t kSpriteDescInit = 0x82150E38;
// (out GuestString, value): the value's decimal digits as a text string.
constexpr uint32_t kDigitsToTextString = kWindow + 0x7F0C;

// The two global screen tasks: start (player, a, reset) and the alive test.
constexpr uint32_t kGlobalTaskFD80Start = kWindow + 0x7E00;
constexpr uint32_t kGlobalTaskFD80Alive = kWindow + 0x7E04;
constexpr uint32_t kGlobalTask1598Start = 0x82156998;
constexpr uint32_t kGlobalTask1598Alive = 0x82156A30;
// The online lobby's view reset: its transitions, held display objects and child view taken down.
constexpr uint32_t kLobbyViewReset = 0x8215A758;  // (lobby)

}  // namespace game::hud::addr
