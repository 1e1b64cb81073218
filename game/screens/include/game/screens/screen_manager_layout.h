#pragma once
// The screen manager's record and the rows of the scene and screen tables.

#include <cstdint>

namespace game::screens {

// ScreenManager: 32-bit words and byte flags (0 or 1).
namespace manager {
constexpr uint32_t kScene = 0;
constexpr uint32_t kNextScene = 4;
constexpr uint32_t kPreviousScene = 8;
constexpr uint32_t kScenePhase = 12;            // 0 enter, 1 update, 2 exit
constexpr uint32_t kSceneChangePending = 16;    // u8
constexpr uint32_t kSceneExitDone = 17;         // u8
constexpr uint32_t kSceneStep = 24;
constexpr uint32_t kScreen = 28;                // 31: no screen
constexpr uint32_t kNextScreen = 32;
constexpr uint32_t kScreenPhase = 40;
constexpr uint32_t kScreenChangePending = 44;   // u8
constexpr uint32_t kScreenExitDone = 45;        // u8
constexpr uint32_t kScreenStep = 52;
constexpr uint32_t kSize = 56;

constexpr int32_t kSceneCount = 8;
constexpr int32_t kScreenCount = 31;
constexpr int32_t kNoScreen = 31;   // also ends a scene's screen list
constexpr int32_t kKeepScene = 8;   // a switch's scene id that keeps the current scene
constexpr int32_t kPhaseEnter = 0;
constexpr int32_t kPhaseUpdate = 1;
constexpr int32_t kPhaseExit = 2;
}  // namespace manager

// SceneTableEntry: 88 bytes.
namespace scene_row {
constexpr uint32_t kId = 0;
constexpr uint32_t kEnter = 4;
constexpr uint32_t kUpdate = 8;
constexpr uint32_t kExit = 12;
constexpr uint32_t kScreens = 16;     // 16 x i32, ended by 31
constexpr uint32_t kSuccessor = 80;
constexpr uint32_t kSize = 88;
constexpr uint32_t kListLength = 16;
constexpr uint32_t kSearched = 15;    // the 16th entry only follows the 15th
}  // namespace scene_row

// ScreenTableEntry: 20 bytes.
namespace screen_row {
constexpr uint32_t kId = 0;
constexpr uint32_t kFreezeFlag = 4;  // u8
constexpr uint32_t kEnter = 8;
constexpr uint32_t kUpdate = 12;
constexpr uint32_t kExit = 16;
constexpr uint32_t kSize = 20;
}  // namespace screen_row

}  // namespace game::screens

namespace game::screens {

// A listener of emulated events (the game scene's): its table, then the byte the handler sets.
namespace scene_listener {
constexpr uint32_t kVtable = 0;
constexpr uint32_t kEventSeen = 4;  // u8
constexpr uint32_t kSlotOnEvent = 1;
}  // namespace scene_listener

// The dispatcher's event record.
namespace emu_event {
constexpr uint32_t kE0 = 0, kE1 = 1, kE2 = 2, kE3 = 3;  // u8 each
constexpr uint32_t kWord = 4;
constexpr uint32_t kFlag = 8;  // u8
}  // namespace emu_event

}  // namespace game::screens
