#pragma once
// Record layouts of the in-race pause controller with its menu, and of the offscreen draw target.
// Offsets are from the start of each record; every field is big-endian.

#include <cstdint>

namespace game::bridges {

// PauseController: a RegistryObject (76 bytes), then these.
namespace pause_controller {
constexpr uint32_t kState = 76;          // s32 0-33, 0 watching
constexpr uint32_t kPlayer = 80;         // s32 the pausing player, -1 none
constexpr uint32_t kPauseKind = 84;      // s32 0 race, 1 finished with a result, 2 mode-2 condition
constexpr uint32_t kCountdown = 88;      // s32 frames before the machine is released
constexpr uint32_t kUploadTimer = 92;    // s32 frames before the upload message
constexpr uint32_t kRewindPlay = 96;     // u8 1 while the rewind view plays towards the present
constexpr uint32_t kMenu = 100;          // PauseMenu
constexpr uint32_t kDialog = 616;        // ResultTask question dialog (180 bytes)
constexpr uint32_t kLayer = 796;         // UiLayer caption strip (152 bytes)
constexpr uint32_t kPictureId = 948;     // u32 IdObject id of the rewind picture, 0 none
constexpr uint32_t kPictureKind = 952;   // s32 1-6, 0 none
constexpr uint32_t kStateStream = 956;   // u32 heap state stream holding the saved blob, 0 none
constexpr uint32_t kBanner = 960;        // UiTransition of the result banner
constexpr uint32_t kUpload = 1020;       // UiTransition of the upload message
constexpr uint32_t kSize = 1080;

// States of the pause state machine that other code names.
constexpr int32_t kWatching = 0, kEntered = 1, kOpenMenu = 2, kMenuRunning = 3, kResume = 12, kResuming = 13;
constexpr int32_t kRestartAsk = 14, kRestart = 16, kRewind = 19, kRewindIntro = 20, kRewindBrowse = 21;
constexpr int32_t kBanner22 = 22, kUploadFailed = 29, kQuitAsk = 30, kQuit = 32, kQuitToResults = 33;

constexpr int32_t kCountdownStart = 10;
constexpr int32_t kUploadDelay = 600;
}  // namespace pause_controller

// PauseMenu: a UiMenu (428 bytes), then these.
namespace pause_menu {
constexpr uint32_t kTitle = 428;           // UiTransition
constexpr uint32_t kConfirmed = 488;       // u8
constexpr uint32_t kKind = 492;            // s32
constexpr uint32_t kPlayerMode = 496;      // s32 the pausing player
constexpr uint32_t kItemStates = 500;      // 9 x u8: 0 shown, 2 hidden
constexpr uint32_t kSavedPosition = 512;   // s32
constexpr uint32_t kSize = 516;

constexpr uint32_t kPositions = 9;
constexpr uint8_t kHidden = 2;
constexpr int32_t kLastIndex = 7;
constexpr int32_t kRewindPosition = 8;  // only the X shortcut selects it
}  // namespace pause_menu

// DrawTarget, 92 bytes (a static object).
namespace draw_target {
constexpr uint32_t kLastElement = 0x00;      // s32 index of the last element
constexpr uint32_t kElements = 0x04;         // 36-byte RenderTargets (text_draw/draw_layout.h)
constexpr uint32_t kTexture = 0x28;          // u32 the texture the present shows
constexpr uint32_t kFirstWidth = 0x2C, kFirstHeight = 0x30;
constexpr uint32_t kSecondWidth = 0x34, kSecondHeight = 0x38;
constexpr uint32_t kDrawWidth = 0x3C, kDrawHeight = 0x40;        // the viewport of the begin step
constexpr uint32_t kTextureWidth = 0x44, kTextureHeight = 0x48;  // what the quad's coordinates scale against
constexpr uint32_t kViewportX = 0x4C, kViewportY = 0x50, kViewportWidth = 0x54, kViewportHeight = 0x58;
constexpr uint32_t kSize = 0x5C;
}  // namespace draw_target

}  // namespace game::bridges
