#pragma once
// Record layouts of the front end's menus: the main menu with its two embedded menus, the setting
// menus, the mode select and start-selection menus, the online entry and online match menus, and
// the match-settings record the online entry menu fills. Every menu begins with the menu base
// (UiMenu, 428 bytes); the fields after it are the menu's own.

#include <cstdint>

#include "game/shell/front_layout.h"
#include "game/shell/shell_layout.h"

namespace game::screens {

namespace menu_sizes {
constexpr uint32_t kUiMenu = shell::ui_menu::kSize;
constexpr uint32_t kTransition = shell::ui_transition::kSize;
constexpr uint32_t kSpriteTrio = shell::sprite_trio::kSize;
constexpr uint32_t kResultTask = 180;
constexpr uint32_t kResourceHandle = 88;
constexpr uint32_t kGuestStringField = 28;  // the 24-byte string and its allocator word
}  // namespace menu_sizes

// SettingsStartMenu, 620 bytes: five value rows, started in mode 0.
namespace settings_start_menu {
constexpr uint32_t kRowValues = 428;  // 5 x i32
constexpr uint32_t kRows = 5;
constexpr uint32_t kTitleTransition = 448;
constexpr uint32_t kListTransition = 508;
constexpr uint32_t kFinished = 568;     // u8
constexpr uint32_t kRowDisabled = 569;  // 5 x u8
constexpr uint32_t kValueArrows = 576;  // SpriteTrio
constexpr uint32_t kUnlockSnapshot = 616;  // u8
constexpr uint32_t kSize = 620;
static_assert(kRowValues == menu_sizes::kUiMenu && kTitleTransition == kRowValues + 4 * kRows);
static_assert(kListTransition == kTitleTransition + menu_sizes::kTransition);
static_assert(kFinished == kListTransition + menu_sizes::kTransition && kRowDisabled + kRows <= kValueArrows);
static_assert(kUnlockSnapshot == kValueArrows + menu_sizes::kSpriteTrio && kUnlockSnapshot < kSize);
}  // namespace settings_start_menu

// ModeFourSetupMenu, 544 bytes: three value rows with constant defaults, started in mode 4.
namespace mode_four_menu {
constexpr uint32_t kRowValues = 428;  // 3 x i32
constexpr uint32_t kRows = 3;
constexpr uint32_t kListTransition = 440;
constexpr uint32_t kFinished = 500;     // u8
constexpr uint32_t kRowDisabled = 501;  // 3 x u8
constexpr uint32_t kValueArrows = 504;  // SpriteTrio
constexpr uint32_t kSize = 544;
static_assert(kListTransition == kRowValues + 4 * kRows && kFinished == kListTransition + menu_sizes::kTransition);
static_assert(kRowDisabled + kRows == kValueArrows && kValueArrows + menu_sizes::kSpriteTrio == kSize);
}  // namespace mode_four_menu

// StartSelectMenu, 728 bytes: three rows of ten cells, a prompt and a notice panel.
namespace start_select_menu {
constexpr uint32_t kRowNumbers = 428;  // 3 x i32
constexpr uint32_t kRows = 3;
constexpr uint32_t kListTransition = 440;
constexpr uint32_t kPromptTransition = 500;
constexpr uint32_t kNoticeTransition = 560;
constexpr uint32_t kFadeOutStarted = 620;  // u8
constexpr uint32_t kMarkerId = 624;
constexpr uint32_t kRowDisabled = 628;     // 3 x u8
constexpr uint32_t kLoadRequested = 631;   // u8
constexpr uint32_t kStateHandle = 632;     // ResourceHandle
constexpr uint32_t kRunStarted = 720;      // u8
constexpr uint32_t kProgressSumAtRun = 721;  // u8
constexpr uint32_t kSize = 728;
static_assert(kListTransition == kRowNumbers + 4 * kRows && kNoticeTransition == kListTransition + 2 * menu_sizes::kTransition);
static_assert(kFadeOutStarted == kNoticeTransition + menu_sizes::kTransition && kRowDisabled + kRows == kLoadRequested);
static_assert(kRunStarted == kStateHandle + menu_sizes::kResourceHandle && kProgressSumAtRun < kSize);
}  // namespace start_select_menu

// ModeSelectMenu, 1832 bytes: four rows, two of them open the embedded menus.
namespace mode_select_menu {
constexpr uint32_t kTitleTransition = 428;
constexpr uint32_t kListTransition = 488;
constexpr uint32_t kFinished = 548;     // u8
constexpr uint32_t kRowDisabled = 549;  // 4 x u8
constexpr uint32_t kRows = 4;
constexpr uint32_t kRunningChild = 556;
constexpr uint32_t kModeFourMenu = 560;    // ModeFourSetupMenu
constexpr uint32_t kStartSelectMenu = 1104;  // StartSelectMenu
constexpr uint32_t kSize = 1832;
static_assert(kTitleTransition == menu_sizes::kUiMenu && kFinished == kListTransition + menu_sizes::kTransition);
static_assert(kRowDisabled + kRows <= kRunningChild && kModeFourMenu == kRunningChild + 4);
static_assert(kStartSelectMenu == kModeFourMenu + mode_four_menu::kSize);
static_assert(kSize == kStartSelectMenu + start_select_menu::kSize);
}  // namespace mode_select_menu

// OnlineMatchMenu, 568 bytes: seven value rows and the row that starts the match.
namespace online_match_menu {
constexpr uint32_t kRowValues = 428;  // 7 x i32
constexpr uint32_t kValueRows = 7;
constexpr uint32_t kStartRow = 7;
constexpr uint32_t kListTransition = 456;
constexpr uint32_t kFinished = 516;     // u8
constexpr uint32_t kModeByte = 517;     // u8
constexpr uint32_t kRowDisabled = 518;  // 8 x u8
constexpr uint32_t kValueArrows = 528;  // SpriteTrio
constexpr uint32_t kSize = 568;
static_assert(kListTransition == kRowValues + 4 * kValueRows && kFinished == kListTransition + menu_sizes::kTransition);
static_assert(kRowDisabled + 8 <= kValueArrows && kValueArrows + menu_sizes::kSpriteTrio == kSize);
}  // namespace online_match_menu

// OnlineEntryMenu: three rows, the embedded match menu, a message dialog and its text.
namespace online_entry_menu {
constexpr uint32_t kTitleTransition = 428;
constexpr uint32_t kListTransition = 488;
constexpr uint32_t kFinished = 548;     // u8
constexpr uint32_t kRowDisabled = 549;  // 3 x u8
constexpr uint32_t kOnlineStateChecked = 552;  // u8
constexpr uint32_t kRunningChild = 556;
constexpr uint32_t kMatchMenu = 560;       // OnlineMatchMenu
constexpr uint32_t kResultTask = 1128;     // ResultTask: the message dialog
constexpr uint32_t kMessageText = 1308;    // GuestString
constexpr uint32_t kCloseAfterMessage = 1336;  // u8
constexpr uint32_t kStayAfterMessage = 1337;   // u8
constexpr uint32_t kSize = 1340;
static_assert(kTitleTransition == menu_sizes::kUiMenu && kFinished == kListTransition + menu_sizes::kTransition);
static_assert(kResultTask == kMatchMenu + online_match_menu::kSize);
static_assert(kMessageText == kResultTask + menu_sizes::kResultTask);
static_assert(kCloseAfterMessage == kMessageText + menu_sizes::kGuestStringField);
}  // namespace online_entry_menu

// MainMenu, 3380 bytes: the front end's top menu, one global object.
namespace main_menu {
constexpr uint32_t kTitleTransition = 428;
constexpr uint32_t kListTransition = 488;
constexpr uint32_t kNoticeDialog = 548;  // ResultTask
constexpr uint32_t kQuitDialog = 728;    // ResultTask
constexpr uint32_t kQuitDialogOpen = 908;     // u8
constexpr uint32_t kResumeRow3 = 909;         // u8
constexpr uint32_t kResumeRow5 = 910;         // u8
constexpr uint32_t kProfileSavePending = 911;  // u8
constexpr uint32_t kFinished = 912;            // u8
constexpr uint32_t kRowDisabled = 913;         // 8 x u8
constexpr uint32_t kRows = 8;
constexpr uint32_t kRunningChild = 924;
constexpr uint32_t kSettingsStartMenu = 928;
constexpr uint32_t kModeSelectMenu = 1548;
constexpr uint32_t kSize = 3380;
static_assert(kNoticeDialog == kListTransition + menu_sizes::kTransition && kQuitDialog == kNoticeDialog + menu_sizes::kResultTask);
static_assert(kQuitDialogOpen == kQuitDialog + menu_sizes::kResultTask && kRowDisabled + kRows <= kRunningChild);
static_assert(kSettingsStartMenu == kRunningChild + 4 && kModeSelectMenu == kSettingsStartMenu + settings_start_menu::kSize);
static_assert(kSize == kModeSelectMenu + mode_select_menu::kSize);
}  // namespace main_menu

// MatchSettings: bytes only, filled from the online entry menu's choice and the match menu's values.
namespace match_settings {
constexpr uint32_t kHead = 0;     // 4 x u8
constexpr uint32_t kGroup1 = 4;   // 8 x u8: an entry-row-2 match
constexpr uint32_t kGroup2 = 12;  // 8 x u8: an entry-row-1 match
constexpr uint32_t kGroup3 = 20;  // 8 x u8: an entry-row-1 match
constexpr uint32_t kEntryRowTwo = 28;
constexpr uint32_t kAfterEntryRowTwo = 29;
constexpr uint32_t kCopyBlocked = 30;
constexpr uint32_t kJoinRequest = 31;
constexpr uint32_t kEntryRowZero = 32;
constexpr uint32_t kLast = 33;
constexpr uint32_t kSize = 34;
}  // namespace match_settings

}  // namespace game::screens
