#pragma once
// Guest addresses of the application shell, options and display layers (subsystem 7) that other
// subsystems and the host's hooks call. Its routines are not built yet; stand-ins hold their places
// in the table.

#include <cstdint>

#include "guest/startup.h"

namespace game::shell::addr {

// (application object): the boot graphics initialisation.
constexpr uint32_t kBootGraphicsInit = 0x82176F48;
// The game's main (argc, argv, envp) -> exit code; the C run time's start-up calls it by this name.
using ::guest::kGameMain;
// The options block's volume routine.
constexpr uint32_t kApplyVolumeOptions = 0x82161FE0;
// (object-id holder): empties the holder (stores 0).
constexpr uint32_t kIdHandleClear = 0x82162FE0;

// No image address fixes these routines; they take the subsystem's window of the table.
constexpr uint32_t kWindow = 0x8F070000;
constexpr uint32_t kAppForwardArgs = kWindow + 0x000;     // -> the game's top-level entry's result
constexpr uint32_t kSetUpdateCallback = kWindow + 0x004;  // function or 0 (0 ends the run loop)
constexpr uint32_t kSetRenderCallback = kWindow + 0x008;  // function or 0
constexpr uint32_t kBroadcastSend = kWindow + 0x00C;      // channel 0-11, argument

// Options record 0 and its accessor (no image address fixes the accessor).
constexpr uint32_t kOptionsRecord0 = kWindow + 0x010;  // -> guest address of options record 0
constexpr uint32_t kOptionsRecord0Data = 0x82B33858;

// (index below 17): shows an emulated sprite built from the emulated program's records (mode 3).
constexpr uint32_t kEmuSpriteShow = kWindow + 0x014;
// The three progress bytes of options record 0: their address, and (source) a copy into them.
constexpr uint32_t kOptionsBytes1332 = kWindow + 0x018;
constexpr uint32_t kOptionsSetBytes1332 = kWindow + 0x01C;
// The heads-up display and the options record's run statistics and awards.
constexpr uint32_t kEmuHudSpritesUpdate = kWindow + 0x020;
constexpr uint32_t kHudTextStep = kWindow + 0x024;
constexpr uint32_t kRunFinishStatistics = kWindow + 0x028;
constexpr uint32_t kAwardAchievement = kWindow + 0x02C;    // (award, -1 for the active user) -> 1 when new
constexpr uint32_t kEmuObjectSpriteCheck = kWindow + 0x030;

// ---- The mode-3 display state and the settings words the emulated program's hooks read ----
constexpr uint32_t kPhaseRateValue = kWindow + 0x400;        // -> 64 x 40, 60 or 50 by the state byte
constexpr uint32_t kModeThreeLatchFlag = kWindow + 0x404;
constexpr uint32_t kModeThreeValue = kWindow + 0x408;        // -> a word of the mode-3 display state
constexpr uint32_t kModeThreeValueClear = kWindow + 0x40C;
constexpr uint32_t kModeThreeLevelValue = kWindow + 0x410;   // -> 0xAE2136, 0xAE2137 or 0xAE2138
constexpr uint32_t kModeThreeFrameUpdate = kWindow + 0x414;
constexpr uint32_t kModeThreeObjectsReset = kWindow + 0x418;
constexpr uint32_t kModeThreeSpriteSetUp = kWindow + 0x41C;
constexpr uint32_t kOptionsSettingsWords = kWindow + 0x420;  // -> the ten settings words of options record 0

// The options archive that the resource manager looks in before the disc.
constexpr uint32_t kOptionsArchiveLoadFile = kWindow + 0x034;  // (name) -> 1 it holds the file
constexpr uint32_t kOptionsArchiveFileSize = kWindow + 0x038;  // (name) -> size or 0
constexpr uint32_t kOptionsArchiveReadFile = kWindow + 0x03C;  // (name, destination, capacity) -> 1/0

// -> guest address of the 1200-byte record table in options record 0 (its byte +0x84).
constexpr uint32_t kOptionsTable1200 = kWindow + 0x040;
constexpr uint32_t kOptionsTable1200Data = kOptionsRecord0Data + 0x84;

}  // namespace game::shell::addr
