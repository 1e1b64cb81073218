#pragma once
// Guest addresses of the screen manager, scenes and screens (subsystem 21; game/screens and
// game/scenes): their routines, the data they keep and the routines other subsystems call.
//
// Window: routines 0x8F150000-0x8F15FFFF, data 0x7D500000-0x7D5FFFFF. The screen manager and the
// scene and screen functions of game/screens take the lower halves (0x8F150000-0x8F157FFF,
// 0x7D500000-0x7D57FFFF), the scenes' routines of game/scenes the upper halves.

#include <cstdint>

namespace game::screens::addr {

// ---- Fixed by the image ----
constexpr uint32_t kScreenManager = 0x82B3AB1C;  // the single ScreenManager record
// The emulated-event listener of the game scene: its event operation, and the group-B screen.
constexpr uint32_t kGameSceneEventHandler = 0x8219DC88;  // (listener, event)
constexpr uint32_t kGroupBScreenEnter = 0x8219E420;
constexpr uint32_t kGroupBScreenExit = 0x8219E580;
// Pointers the scene and screen functions read: the overlay object they post to.
constexpr uint32_t kOverlayPointer = 0x820785E8;

// (MT19937 state, key words, key length): the reference init_by_array seeding.
constexpr uint32_t kMtSeedByArray = 0x821AA100;

// ---- Routines no image address fixes: the subsystem's window ----
constexpr uint32_t kWindow = 0x8F150000;
constexpr uint32_t kScreenManagerGet = kWindow + 0x000;  // -> the ScreenManager record
// (byte): the in-game scene saves options record 0 while the save-pending byte is set.
constexpr uint32_t kSetProfileSavePending = kWindow + 0x004;
constexpr uint32_t kScreenOverlayStep = kWindow + 0x008;
constexpr uint32_t kProfileSavePending = 0x82B3AF23;  // u8
// -> 1 while the screen manager's current scene id is 1.
constexpr uint32_t kScreenManagerSceneIsOne = kWindow + 0x00C;

// ---- The screen manager ----
constexpr uint32_t kScreenManagerRequestScene = kWindow + 0x010;   // (scene id)
constexpr uint32_t kScreenManagerRequestScreen = kWindow + 0x014;  // (screen id)
constexpr uint32_t kScreenManagerScreenFlag = kWindow + 0x018;     // -> the current screen's freeze flag
constexpr uint32_t kScreenManagerRunScreen = kWindow + 0x01C;      // (manager) -> 1 when the exit completed
constexpr uint32_t kScreenManagerSwitch = kWindow + 0x020;         // (scene id or 8, screen id or 31)
constexpr uint32_t kScreenManagerInit = kWindow + 0x024;
constexpr uint32_t kScreenManagerUpdate = kWindow + 0x028;

// ---- Screen functions handing control to the emulated machine ----
constexpr uint32_t kScreenRunMachineUntilReady = kWindow + 0x100;  // -> 1 once the machine reports ready

// ---- Mode-launch screens ----
constexpr uint32_t kMachineMenuReady = kWindow + 0x200;         // -> 1 when the program accepts a run
constexpr uint32_t kMachineRestartUnlessMenu = kWindow + 0x204;  // -> 1
constexpr uint32_t kModeOneLaunchUpdate = kWindow + 0x208;
constexpr uint32_t kModeThreeLaunchUpdate = kWindow + 0x20C;
constexpr uint32_t kSavedModeLaunchUpdate = kWindow + 0x210;
constexpr uint32_t kLaunchScreenExit = kWindow + 0x214;

constexpr uint32_t kScenesWindow = kWindow + 0x8000;
constexpr uint32_t kLinkRecordUnpack = kScenesWindow + 0x0;  // (record, packet, received length) -> 1 applied

// ---- Data no image address fixes: the subsystem's data window ----
constexpr uint32_t kDataWindow = 0x7D500000;
constexpr uint32_t kSceneTable = kDataWindow + 0x000;   // 8 SceneTableEntry rows
constexpr uint32_t kScreenTable = kDataWindow + 0x400;  // 31 ScreenTableEntry rows

}  // namespace game::screens::addr
