#pragma once
// Guest addresses of the front end's scenes (subsystem 21's game/scenes): the scene and screen
// callbacks, the race screen and the link exchange, the entrant list, the main menu family's
// construction and start operations, and the globals and image data they keep.
//
// Window: the upper halves of the subsystem's windows, routines 0x8F158000-0x8F15FFFF and data
// 0x7D580000-0x7D5FFFFF (the screens take the lower halves, game/screens/addresses.h).

#include <cstdint>

#include "game/screens/addresses.h"

namespace game::scenes::addr {

// ---- Fixed by the image ----
// (MT19937 state, key words, key length): the reference init_by_array seeding.
constexpr uint32_t kMtSeedByArray = 0x821AA100;

// The start operations of the start-selection and online entry menus (built with their constructors).
constexpr uint32_t kStartSelectMenuStart = 0x821A4B40;
constexpr uint32_t kOnlineEntryMenuStart = 0x821A44C8;

// Scene and screen callbacks: () -> 1 when the phase is finished.
constexpr uint32_t kTitleReturnListener = 0x821A5350;  // (userdata, argument): channel 0
constexpr uint32_t kOnlineSceneEnter = 0x821A5390;
constexpr uint32_t kOnlineSceneExit = 0x821A5458;
constexpr uint32_t kLobbySetupEnter = 0x821A54D0;
constexpr uint32_t kLobbySetupUpdate = 0x821A5560;
constexpr uint32_t kLobbyStartEnter = 0x821A55B0;
constexpr uint32_t kLobbyWaitUpdate = 0x821A56A0;
constexpr uint32_t kEntrantListEnter = 0x821A57A8;
constexpr uint32_t kEntrantListUpdate = 0x821A5860;
constexpr uint32_t kRaceContinuePredicate = 0x821A5988;
constexpr uint32_t kRaceSetup = 0x821A5B18;
// The online race: the race screen, its watcher of emulated events, the link exchange and the
// listeners of the lobby's member broadcasts.
constexpr uint32_t kRaceScreenEnter = 0x821A6A58;
constexpr uint32_t kRaceScreenUpdate = 0x821A74B0;
constexpr uint32_t kRaceScreenExit = 0x821A6DD0;
constexpr uint32_t kRaceStateWatch = 0x82502D00;        // vtable word, u8 changed
constexpr uint32_t kRaceStateWatchDelete = 0x821A5AD0;  // (watcher, flags) -> watcher
constexpr uint32_t kRaceStateWatchOnEvent = 0x821A5A70;  // (watcher, event record)
constexpr uint32_t kEmuEventListenerBaseVtable = 0x8205A788;
constexpr uint32_t kLinkSlotsToBank = 0x821A6100;   // (bank, size)
constexpr uint32_t kLinkBankExchange = 0x821A73E0;  // (bank, size)
constexpr uint32_t kEntrantReadyListener = 0x821A5760;  // (userdata, argument): channel 5
constexpr uint32_t kRaceResultListener = 0x821A6798;    // (userdata, argument): channel 9
constexpr uint32_t kEntrantAbsentListener = 0x821A6990;  // (userdata, argument): channel 10
constexpr uint32_t kRaceTimeScale = 0x8205A7C4;  // f32 (game data)
constexpr uint32_t kStandingsOverlayDraw = 0x821A98E0;
// The standings' text: position, the font's two floats and the "slot name" format (game data).
constexpr uint32_t kStandingsX = 0x820470D8;     // f32
constexpr uint32_t kStandingsY = 0x82072DA8;     // f32
constexpr uint32_t kStandingsFontX = 0x820493E0;  // f32
constexpr uint32_t kStandingsFontY = 0x82000B64;  // f32
constexpr uint32_t kStandingsFormat = 0x82072D9C;  // (slot number, name)
constexpr uint32_t kPostRaceUpdate = 0x821A6F30;
constexpr uint32_t kMenuTitleListener = 0x821A9B88;   // (userdata, argument): channel 0
constexpr uint32_t kJoinRequestListener = 0x821A9BE8;  // (userdata, argument): channel 1
constexpr uint32_t kMenuSceneEnter = 0x821A9C68;
constexpr uint32_t kMenuSceneExit = 0x821A9CC8;
constexpr uint32_t kGlobalTask3154Enter = 0x821A9D18;
constexpr uint32_t kGlobalTask3154Update = 0x821A9D40;
constexpr uint32_t kGlobalTask3154Exit = 0x821A9D70;
constexpr uint32_t kGlobalTask322CEnter = 0x821A9DA8;
constexpr uint32_t kGlobalTask322CUpdate = 0x821A9DE0;
constexpr uint32_t kGlobalTask322CExit = 0x821A9E10;
constexpr uint32_t kTitleScreenEnter = 0x821A9E38;
constexpr uint32_t kTitleScreenUpdate = 0x821A9EA8;
constexpr uint32_t kTitleScreenExit = 0x821A9F50;
constexpr uint32_t kUserSelectEnter = 0x821A9F80;
constexpr uint32_t kUserSelectUpdate = 0x821A9FB0;
constexpr uint32_t kProfileLoadEnter = 0x821AA060;
constexpr uint32_t kProfileLoadUpdate = 0x821AA0B0;
// The entrant list menu (EntrantListMenu, 568 bytes) and its backdrop (140 bytes).
constexpr uint32_t kEntrantListMoveSlot = 0x821A5910;     // (menu, direction) -> 1
constexpr uint32_t kEntrantListConfirmSlot = 0x821A5938;  // (menu, player)
constexpr uint32_t kEntrantListMenuUpdate = 0x821A7040;   // (menu) -> 1 once faded out
constexpr uint32_t kEntrantListMenuDraw = 0x821A7A08;
constexpr uint32_t kEntrantListMenuEnd = 0x821A8810;
constexpr uint32_t kEntrantListNoOperation = 0x821A9230;
constexpr uint32_t kEntrantListMenuStart = 0x821A9358;
constexpr uint32_t kEntrantListBackdropUpdate = 0x821A95D8;
constexpr uint32_t kEntrantListBackdropEnd = 0x821A9600;
constexpr uint32_t kEntrantListBackdropStart = 0x821A9650;
constexpr uint32_t kEntrantListBackdropDelete = 0x821A9700;  // (backdrop, flags) -> backdrop
constexpr uint32_t kEntrantListMenuConstruct = 0x821A9770;
constexpr uint32_t kEntrantListMenuDestruct = 0x821A9808;
constexpr uint32_t kEntrantListMenuDelete = 0x821A9890;  // (menu, flags) -> menu
// The main menu family: constructors, destructors and deleting destructors (object, flags) -> object.
constexpr uint32_t kOnlineEntryMenuConstruct = 0x821A4F00;
constexpr uint32_t kOnlineEntryMenuDestruct = 0x821A4FE0;
constexpr uint32_t kOnlineEntryMenuDelete = 0x821A50B8;
constexpr uint32_t kSettingsStartMenuDelete = 0x821A47D8;
constexpr uint32_t kStartSelectMenuDelete = 0x821A4A10;
constexpr uint32_t kOnlineMatchMenuDelete = 0x821A4AD0;
constexpr uint32_t kModeSelectMenuDelete = 0x821A4EB0;
constexpr uint32_t kMainMenuConstruct = 0x821A5108;
constexpr uint32_t kMainMenuDestruct = 0x821A51F0;
constexpr uint32_t kMainMenuDelete = 0x821A5300;
constexpr uint32_t kMainMenuExit = 0x824FDFB8;         // exit routine: MainMenuDestruct on the global
constexpr uint32_t kOnlineEntryMenuExit = 0x824FDFA8;  // exit routine: OnlineEntryMenuDestruct on the global
// Globals and image data of the scenes.
constexpr uint32_t kLobbySessionHeader = 0x82B3BE08;  // 4 x u32
constexpr uint32_t kLobbyRequest = screens::addr::kMatchSettings;  // 34 bytes
constexpr uint32_t kEntrantTable = 0x82B3BE3C;        // count, 8 x EntrantRecord
constexpr uint32_t kRaceFrameCounter = 0x82B3BF80;    // u32
constexpr uint32_t kRaceContinueFlag = 0x82B3BF84;    // u8
constexpr uint32_t kEntrantListBackdrop = 0x82B3BF98;
constexpr uint32_t kEntrantListMenu = 0x82B3C028;
constexpr uint32_t kEntrantListBackdropVtable = 0x82072D54;  // six slots
constexpr uint32_t kEntrantListMenuVtable = 0x82072D70;      // eleven slots
constexpr uint32_t kTitleComponentName = 0x82072920;
constexpr uint32_t kEntrantListBackdropName = 0x82072D10;
constexpr uint32_t kEntrantListMenuName = 0x82072D1C;
constexpr uint32_t kStartSoundName = 0x82072DB0;
constexpr uint32_t kGlobalTask3154Name = 0x8207842C;
constexpr uint32_t kGlobalTask322CName = 0x820784A4;
constexpr uint32_t kOnlineMessageWarningName = 0x82072B54;  // the online menu's two message-task names
constexpr uint32_t kOnlineMessageFailureName = 0x82072B60;
// The entrant list's draw: the digit keys, layout offsets and font sizes (game data, f32 each).
constexpr uint32_t kEntrantDigitKeys = 0x82072CE8;  // 10 x u32
constexpr uint32_t kEntrantHighlightX = 0x82072D34;
constexpr uint32_t kEntrantHighlightExtent = 0x82072D38;
constexpr uint32_t kEntrantRankX = 0x82072D3C;
constexpr uint32_t kEntrantRankY = 0x8204715C;
constexpr uint32_t kEntrantSlotX = 0x82072D40;
constexpr uint32_t kEntrantSlotY = 0x8204774C;
constexpr uint32_t kEntrantMarkerX = 0x82072D44;
constexpr uint32_t kEntrantTextX = 0x82072D48;
constexpr uint32_t kEntrantTextY = 0x82072D4C;
constexpr uint32_t kEntrantFontWidth = 0x82046A70;
constexpr uint32_t kEntrantFontHeight = 0x82047130;
constexpr uint32_t kEntrantFontExtra = 0x82046A6C;  // the font reference's float +44

// ---- Routines no image address fixes: 0x8F158000-0x8F15FFFF ----
constexpr uint32_t kScenesWindow = screens::addr::kWindow + 0x8000;
constexpr uint32_t kLinkRecordUnpack = kScenesWindow + 0x0;  // (record, packet, received length) -> 1 applied
constexpr uint32_t kLinkRecordPack = kScenesWindow + 0x4;    // (packet, capacity, record) -> length or 0
constexpr uint32_t kLinkSlotApply = kScenesWindow + 0x8;     // (slot 1-8)
constexpr uint32_t kRaceStateClassify = kScenesWindow + 0xC;  // (phase value) -> class 0-5
// Construction and destruction of the menu family's members and the global objects' initialisers.
constexpr uint32_t kSettingsStartMenuConstruct = kScenesWindow + 0x100;  // (menu) -> menu
constexpr uint32_t kModeFourSetupMenuConstruct = kScenesWindow + 0x104;
constexpr uint32_t kOnlineMatchMenuConstruct = kScenesWindow + 0x108;
constexpr uint32_t kModeSelectMenuConstruct = kScenesWindow + 0x10C;
constexpr uint32_t kModeSelectMenuDestruct = kScenesWindow + 0x110;
constexpr uint32_t kStartSelectMenuConstruct = kScenesWindow + 0x114;
constexpr uint32_t kStartSelectMenuDestruct = kScenesWindow + 0x118;
constexpr uint32_t kMainMenuInitialiser = 0x824FB9D0;
constexpr uint32_t kOnlineEntryMenuInitialiser = 0x824FBA08;
constexpr uint32_t kEntrantListMenuInitialiser = 0x824FBA88;
constexpr uint32_t kEntrantListMenuExit = 0x824FE040;
constexpr uint32_t kEntrantListBackdropInitialiser = 0x824FBAC0;
constexpr uint32_t kEntrantListBackdropExit = 0x824FDFF0;
// Slots of the object-initialiser table (counted from 1).
constexpr uint32_t kMainMenuInitialiserSlot = 77;
constexpr uint32_t kOnlineEntryMenuInitialiserSlot = 78;
constexpr uint32_t kEntrantListMenuInitialiserSlot = 81;
constexpr uint32_t kEntrantListBackdropInitialiserSlot = 82;

// ---- Data no image address fixes: 0x7D580000-0x7D5FFFFF ----
constexpr uint32_t kScenesData = screens::addr::kDataWindow + 0x80000;
// u8: the online scene's exit left its clean-up owed (the lobby was still active).
constexpr uint32_t kOnlineCleanUpOwed = kScenesData + 0x000;
// The race-state watcher's virtual table (slots 0 delete, 1 event).
constexpr uint32_t kRaceStateWatchVtable = kScenesData + 0x010;

}  // namespace game::scenes::addr

namespace game {
// The book's short name, the one alias of it (CONTRIBUTING.md lists them all).
namespace scn = scenes::addr;
}  // namespace game
