#pragma once
// Guest addresses of the screen manager, screens, menus and network messages (subsystem 21's
// game/screens): their routines, the data they keep and the routines other subsystems call. The
// scenes' own (game/scenes) are in game/scenes/addresses.h.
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

// ---- Routines no image address fixes: the subsystem's window ----
constexpr uint32_t kWindow = 0x8F150000;
constexpr uint32_t kScreenManagerGet = kWindow + 0x000;  // -> the ScreenManager record
// (byte): the in-game scene saves options record 0 while the save-pending byte is set.
constexpr uint32_t kSetProfileSavePending = kWindow + 0x004;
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

// ---- The game scene ----
constexpr uint32_t kGameSceneEnter = kWindow + 0x300;
constexpr uint32_t kGameSceneUpdate = kWindow + 0x304;
constexpr uint32_t kGameSceneExit = kWindow + 0x308;
constexpr uint32_t kGameSceneSignInHandler = kWindow + 0x30C;  // (userdata, argument)

// ---- Machine-driven screens ----
constexpr uint32_t kHoldScreenEnter = kWindow + 0x400;
constexpr uint32_t kHoldScreenUpdate = kWindow + 0x404;
constexpr uint32_t kHoldScreenExit = kWindow + 0x408;
constexpr uint32_t kPlayScreenEnter = kWindow + 0x40C;
constexpr uint32_t kPlayScreenUpdate = kWindow + 0x410;
constexpr uint32_t kPlayScreenExit = kWindow + 0x414;
constexpr uint32_t kWaitScreenEnter = kWindow + 0x418;
constexpr uint32_t kWaitScreenUpdate = kWindow + 0x41C;
constexpr uint32_t kWaitScreenExit = kWindow + 0x420;
constexpr uint32_t kSoundParamScreenUpdate = kWindow + 0x424;

// ---- The phase-watch scene, the asset groups and the asset screens ----
constexpr uint32_t kPhaseSceneEnter = kWindow + 0x500;
constexpr uint32_t kPhaseSceneUpdate = kWindow + 0x504;
constexpr uint32_t kPhaseSceneExit = kWindow + 0x508;
constexpr uint32_t kPhaseSceneSignInHandler = kWindow + 0x50C;  // (userdata, argument)
constexpr uint32_t kPhaseSceneJoinHandler = kWindow + 0x510;    // (userdata, argument)
constexpr uint32_t kPhaseSceneEventHandler = kWindow + 0x514;   // (listener, event)
constexpr uint32_t kPhaseClass = kWindow + 0x518;               // (phase) -> 0-4
constexpr uint32_t kAssetGroupARequest = kWindow + 0x51C;
constexpr uint32_t kAssetGroupAPoll = kWindow + 0x520;  // -> 1 while any member loads
constexpr uint32_t kAssetGroupARelease = kWindow + 0x524;
constexpr uint32_t kAssetGroupBPoll = kWindow + 0x528;  // -> 1 while any member loads
constexpr uint32_t kModeAssetScreenEnter = kWindow + 0x52C;
constexpr uint32_t kModeAssetScreenExit = kWindow + 0x530;
constexpr uint32_t kGroupCScreenEnter = kWindow + 0x534;
constexpr uint32_t kGroupCScreenExit = kWindow + 0x538;

// ---- Online messages ----
constexpr uint32_t kNetMessageBaseInit = kWindow + 0x600;  // (message): the base class's table
constexpr uint32_t kNetMessageDestroy = kWindow + 0x604;   // (message, flags): bit 0 frees
constexpr uint32_t kNetMessageCreate = kWindow + 0x608;    // (data, length, out) -> 0 or -1
// The transfer steps, one per layout: (message, stream) -> the stream's status.
constexpr uint32_t kNetMessageTransferList = kWindow + 0x610;        // type 0
constexpr uint32_t kNetMessageTransferBlob448 = kWindow + 0x614;     // type 1
constexpr uint32_t kNetMessageTransferBlob512 = kWindow + 0x618;     // type 2
constexpr uint32_t kNetMessageTransferWordList = kWindow + 0x61C;    // type 3
constexpr uint32_t kNetMessageTransferBlock36 = kWindow + 0x620;     // types 4, 6, 9, 11
constexpr uint32_t kNetMessageTransferHeaderOnly = kWindow + 0x624;  // type 7
constexpr uint32_t kNetMessageTransferBlock8 = kWindow + 0x628;      // type 8
constexpr uint32_t kNetMessageTransferPairList = kWindow + 0x62C;    // type 10
constexpr uint32_t kNetMessageTransferWord = kWindow + 0x630;        // type 12
constexpr uint32_t kNetMessageTransferTaggedBlob = kWindow + 0x634;  // type 13

// ---- The menus (game/screens/menus): routines 0x8F151000-0x8F151FFF ----
// Fixed by the image: the global menus, the match-settings record, the menus' tables, the row-last
// table of the start-selection menu and the operations the image places.
constexpr uint32_t kMainMenu = 0x82B3AB94;        // MainMenu (3380 bytes)
constexpr uint32_t kOnlineEntryMenu = 0x82B3B8C8;  // OnlineEntryMenu
constexpr uint32_t kMatchSettings = 0x82B3BE18;    // MatchSettings
constexpr uint32_t kStartSelectRowLast = 0x820729CC;  // 3 x i32
constexpr uint32_t kSettingsStartMenuVtable = 0x82072B70;  // eleven slots each
constexpr uint32_t kModeFourSetupMenuVtable = 0x82072B9C;
constexpr uint32_t kStartSelectMenuVtable = 0x82072BC8;
constexpr uint32_t kOnlineMatchMenuVtable = 0x82072BF4;
constexpr uint32_t kModeSelectMenuVtable = 0x82072C20;
constexpr uint32_t kOnlineEntryMenuVtable = 0x82072C4C;
constexpr uint32_t kMainMenuVtable = 0x82072C78;
constexpr uint32_t kStartSelectMenuUpdate = 0x821A3530;
constexpr uint32_t kStartSelectMenuAcceptValue = 0x821A0F10;
constexpr uint32_t kStartSelectMenuEnd = 0x821A0EB0;
constexpr uint32_t kOnlineEntryMenuUpdate = 0x821A10E8;
constexpr uint32_t kOnlineEntryMenuConfirm = 0x821A13E8;

constexpr uint32_t kMenusWindow = kWindow + 0x1000;
constexpr uint32_t kMainMenuStart = kMenusWindow + 0x000;
constexpr uint32_t kMainMenuUpdate = kMenusWindow + 0x004;
constexpr uint32_t kMainMenuEnd = kMenusWindow + 0x008;
constexpr uint32_t kMainMenuAcceptRow = kMenusWindow + 0x00C;
constexpr uint32_t kMainMenuCancel = kMenusWindow + 0x010;
constexpr uint32_t kMainMenuConfirm = kMenusWindow + 0x014;
constexpr uint32_t kMainMenuTakeDown = kMenusWindow + 0x018;  // (menu)
constexpr uint32_t kSettingsStartMenuStart = kMenusWindow + 0x100;
constexpr uint32_t kSettingsStartMenuUpdate = kMenusWindow + 0x104;
constexpr uint32_t kSettingsStartMenuEnd = kMenusWindow + 0x108;
constexpr uint32_t kSettingsStartMenuAcceptRow = kMenusWindow + 0x10C;
constexpr uint32_t kSettingsStartMenuAcceptValue = kMenusWindow + 0x110;
constexpr uint32_t kSettingsStartMenuCancel = kMenusWindow + 0x114;
constexpr uint32_t kSettingsStartMenuConfirm = kMenusWindow + 0x118;
constexpr uint32_t kModeFourSetupMenuStart = kMenusWindow + 0x140;
constexpr uint32_t kModeFourSetupMenuUpdate = kMenusWindow + 0x144;
constexpr uint32_t kModeFourSetupMenuEnd = kMenusWindow + 0x148;
constexpr uint32_t kModeFourSetupMenuAcceptRow = kMenusWindow + 0x14C;
constexpr uint32_t kModeFourSetupMenuAcceptValue = kMenusWindow + 0x150;
constexpr uint32_t kModeFourSetupMenuCancel = kMenusWindow + 0x154;
constexpr uint32_t kModeFourSetupMenuConfirm = kMenusWindow + 0x158;
constexpr uint32_t kModeSelectMenuStart = kMenusWindow + 0x200;
constexpr uint32_t kModeSelectMenuUpdate = kMenusWindow + 0x204;
constexpr uint32_t kModeSelectMenuEnd = kMenusWindow + 0x208;
constexpr uint32_t kModeSelectMenuAcceptRow = kMenusWindow + 0x20C;
constexpr uint32_t kModeSelectMenuCancel = kMenusWindow + 0x210;
constexpr uint32_t kModeSelectMenuConfirm = kMenusWindow + 0x214;
constexpr uint32_t kStartSelectMenuAcceptRow = kMenusWindow + 0x300;
constexpr uint32_t kStartSelectMenuCancel = kMenusWindow + 0x304;
constexpr uint32_t kStartSelectMenuConfirm = kMenusWindow + 0x308;
constexpr uint32_t kOnlineEntryMenuEnd = kMenusWindow + 0x400;
constexpr uint32_t kOnlineEntryMenuCancel = kMenusWindow + 0x404;
constexpr uint32_t kOnlineEntryMenuFillMatchSettings = kMenusWindow + 0x408;  // (menu, settings)
constexpr uint32_t kMatchSettingsFill = kMenusWindow + 0x40C;                 // (settings)
constexpr uint32_t kMatchSettingsDefaults = kMenusWindow + 0x410;             // (settings)
constexpr uint32_t kMatchSettingsFromMenu = kMenusWindow + 0x414;             // (match menu, settings)
constexpr uint32_t kOnlineMatchMenuOpen = kMenusWindow + 0x500;  // (menu, mode) -> added
constexpr uint32_t kOnlineMatchMenuStart = kMenusWindow + 0x504;
constexpr uint32_t kOnlineMatchMenuUpdate = kMenusWindow + 0x508;
constexpr uint32_t kOnlineMatchMenuEnd = kMenusWindow + 0x50C;
constexpr uint32_t kOnlineMatchMenuAcceptRow = kMenusWindow + 0x510;
constexpr uint32_t kOnlineMatchMenuAcceptValue = kMenusWindow + 0x514;
constexpr uint32_t kOnlineMatchMenuCancel = kMenusWindow + 0x518;
constexpr uint32_t kOnlineMatchMenuConfirm = kMenusWindow + 0x51C;
// The main-menu scene, join requests and the menus' reset.
constexpr uint32_t kMainMenuSceneEnter = kMenusWindow + 0x600;
constexpr uint32_t kMainMenuSceneExit = kMenusWindow + 0x604;
constexpr uint32_t kJoinSubscribeEnter = kMenusWindow + 0x608;
constexpr uint32_t kJoinSubscribeExit = kMenusWindow + 0x60C;
constexpr uint32_t kJoinRequestHandler = kMenusWindow + 0x610;  // (userdata, argument)
constexpr uint32_t kOverlaySuspendStep = kMenusWindow + 0x614;
constexpr uint32_t kShellTaskScreenUpdate = kMenusWindow + 0x618;  // -> 0
constexpr uint32_t kShellTaskScreenExit = kMenusWindow + 0x61C;    // -> 1
constexpr uint32_t kMainMenuReset = kMenusWindow + 0x620;
// The online lobby as the menus ask about it.
constexpr uint32_t kOnlineLobbyIsRegistered = kMenusWindow + 0x700;  // -> 1 while the lobby is registered
constexpr uint32_t kOnlineLobbyBusy = kMenusWindow + 0x704;  // -> 1 while it runs with a request pending

// ---- The menus' draw operations (game/screens/menus): routines 0x8F152000-0x8F1520FF ----
constexpr uint32_t kMenuDrawWindow = kWindow + 0x2000;
constexpr uint32_t kMainMenuDraw = kMenuDrawWindow + 0x00;
constexpr uint32_t kSettingsStartMenuDraw = kMenuDrawWindow + 0x04;
constexpr uint32_t kModeSelectMenuDraw = kMenuDrawWindow + 0x08;
constexpr uint32_t kModeFourSetupMenuDraw = kMenuDrawWindow + 0x0C;
constexpr uint32_t kOnlineEntryMenuDraw = kMenuDrawWindow + 0x10;
constexpr uint32_t kOnlineMatchMenuDraw = kMenuDrawWindow + 0x14;
constexpr uint32_t kStartSelectMenuDraw = kMenuDrawWindow + 0x18;
constexpr uint32_t kStartSelectCellKey = kMenuDrawWindow + 0x1C;  // (menu, row, cell) -> asset key

// ---- Data no image address fixes: the subsystem's data window ----
constexpr uint32_t kDataWindow = 0x7D500000;
constexpr uint32_t kSceneTable = kDataWindow + 0x000;   // 8 SceneTableEntry rows
constexpr uint32_t kScreenTable = kDataWindow + 0x400;  // 31 ScreenTableEntry rows
// The message classes' virtual tables (5 slots each): the base's, then type t's at + 20 * (t + 1)
// (type 5's class belongs to online play and has its table there).
constexpr uint32_t kNetMessageVtables = kDataWindow + 0x1000;
constexpr uint32_t kNetMessageBaseVtable = kNetMessageVtables;
constexpr uint32_t NetMessageVtable(uint32_t type) { return kNetMessageVtables + 20 * (type + 1); }
// The game scene's listener of emulated events: its table (slot 1: GameSceneEventHandler), then
// the byte eventSeen.
constexpr uint32_t kGameSceneListener = kDataWindow + 0x2000;
constexpr uint32_t kGameSceneListenerVtable = kDataWindow + 0x2010;
constexpr uint32_t kPendingValueTaskName = kDataWindow + 0x2040;  // the name it is registered under
// The pointer whose word the game scene and the play screen hand to SharedWordSet, and that word.
constexpr uint32_t kSceneSharedWordPointer = kDataWindow + 0x2060;
constexpr uint32_t kSceneSharedWord = kDataWindow + 0x2064;
// The phase-watch scene's listener: its table (slot 1: PhaseSceneEventHandler), then eventSeen.
constexpr uint32_t kPhaseSceneListener = kDataWindow + 0x2080;
constexpr uint32_t kPhaseSceneListenerVtable = kDataWindow + 0x2090;

// ---- The menus' data: 0x7D503000-0x7D503FFF ----
constexpr uint32_t kMenusData = kDataWindow + 0x3000;
constexpr uint32_t kSettingsStartValueMax = kMenusData + 0x000;  // 5 x i32
constexpr uint32_t kModeFourValueMax = kMenusData + 0x020;       // 3 x i32
constexpr uint32_t kModeFourValueDefaults = kMenusData + 0x030;  // 3 x i32
constexpr uint32_t kOnlineMatchValueMax = kMenusData + 0x040;    // 7 x i32
// Registry names of the menus, dialogs and children they add.
constexpr uint32_t kMainMenuName = kMenusData + 0x100;
constexpr uint32_t kSettingsStartMenuName = kMenusData + 0x120;
constexpr uint32_t kModeSelectMenuName = kMenusData + 0x140;
constexpr uint32_t kModeFourSetupMenuName = kMenusData + 0x160;
constexpr uint32_t kStartSelectMenuName = kMenusData + 0x180;
constexpr uint32_t kOnlineEntryMenuName = kMenusData + 0x1A0;
constexpr uint32_t kOnlineMatchMenuName = kMenusData + 0x1C0;
constexpr uint32_t kMenuDialogName = kMenusData + 0x1E0;
// The draw operations' constants: 0x7D503200-0x7D5033FF.
constexpr uint32_t kMenuDrawData = kMenusData + 0x200;
constexpr uint32_t kMenuListFontSize = kMenuDrawData + 0x00;     // f32
constexpr uint32_t kMenuListCharSpacing = kMenuDrawData + 0x04;  // f32
constexpr uint32_t kMenuListLineSpacing = kMenuDrawData + 0x08;  // f32
constexpr uint32_t kMenuTitleFontWidth = kMenuDrawData + 0x0C;   // f32
constexpr uint32_t kMenuTitleFontHeight = kMenuDrawData + 0x10;  // f32
constexpr uint32_t kMenuHighlightLeftPad = kMenuDrawData + 0x14;   // f32
constexpr uint32_t kMenuHighlightWidthPad = kMenuDrawData + 0x18;  // f32
constexpr uint32_t kMenuHoldOffset = kMenuDrawData + 0x1C;         // f32
constexpr uint32_t kStartSelectRowSpriteX = kMenuDrawData + 0x20;  // f32
constexpr uint32_t kStartSelectCellX = kMenuDrawData + 0x24;       // f32
constexpr uint32_t kStartSelectCellPitch = kMenuDrawData + 0x28;   // f32
constexpr uint32_t kStartSelectLabelOffsetY = kMenuDrawData + 0x2C;  // f32
constexpr uint32_t kStartSelectLabelFontSize = kMenuDrawData + 0x30;  // f32
constexpr uint32_t kStartSelectShadowOffset = kMenuDrawData + 0x34;   // f32
constexpr uint32_t kStartSelectRowSpriteKeys = kMenuDrawData + 0x40;  // 3 x u32
constexpr uint32_t kStartSelectDoneCellKeys = kMenuDrawData + 0x50;   // 30 x u32, row x 10 + cell
constexpr uint32_t kStartSelectNoteFormat = kMenuDrawData + 0x100;   // one text argument
constexpr uint32_t kStartSelectPairFormat = kMenuDrawData + 0x120;   // two text arguments
constexpr uint32_t kStartSelectValueFormat = kMenuDrawData + 0x140;  // a string and two texts
// Our own plain one-string format ("%s"), through which a title that was its own format prints.
constexpr uint32_t kMenuPlainFormat = kMenuDrawData + 0x160;

}  // namespace game::screens::addr

namespace game {
// The book's short name, the one alias of it (CONTRIBUTING.md lists them all).
namespace scr = screens::addr;
}  // namespace game
