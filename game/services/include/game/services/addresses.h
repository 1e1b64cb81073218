#pragma once
// Guest addresses of the system services (subsystem 24): the services record, the sign-in block and
// the static jobs that other pieces of the game place in the image, the routines and data no image
// address fixes (the subsystem's windows), and the title launch the services end the program with.

#include <cstdint>

namespace game::services::addr {

// ---- Records and jobs in the image ----
constexpr uint32_t kSigninState = 0x82B27BE0;     // SigninState (layout: services_layout.h)
constexpr uint32_t kSystemServices = 0x833EAC98;  // SystemServices, with the ContentTask at its end
constexpr uint32_t kContentTask = 0x833EBC10;
constexpr uint32_t kProfileSetupTask = 0x833ECD40;
constexpr uint32_t kSystemUiRequest = 0x833ECF08;
constexpr uint32_t kSystemMessageBox = 0x833ECF68;
constexpr uint32_t kOnlineServiceTask = 0x833ED000;

// The game's title launch and exit routine (a host stub stands at it and ends the program).
constexpr uint32_t kLaunchTitle = 0x822105D8;

// ---- Routines no image address fixes: the subsystem's window ----
constexpr uint32_t kWindow = 0x8F180000;

// Start-up, the record's getters, CRC-32, the guarded game entry and the title exit.
constexpr uint32_t kSystemServicesStart = kWindow + 0x000;
constexpr uint32_t kSystemServicesInit = kWindow + 0x004;        // services record
constexpr uint32_t kElapsedMicroseconds = kWindow + 0x008;       // -> int64
constexpr uint32_t kGameRegionClass = kWindow + 0x00C;
constexpr uint32_t kLanguageFlag = kWindow + 0x010;
constexpr uint32_t kConfigurationWord = kWindow + 0x014;
constexpr uint32_t kTextVariantFlag = kWindow + 0x018;
constexpr uint32_t kNetworkLinkUp = kWindow + 0x01C;             // the byte at +42 the lobby reads
constexpr uint32_t kSystemMusicPlaying = kWindow + 0x020;
constexpr uint32_t kProfileSettingValueA = kWindow + 0x024;
constexpr uint32_t kProfileSettingValueB = kWindow + 0x028;
constexpr uint32_t kCrc32 = kWindow + 0x02C;                     // data, length -> crc
constexpr uint32_t kCrc32BuildTable = kWindow + 0x030;
constexpr uint32_t kFileSearchRoot = kWindow + 0x034;            // index -> text or 0
constexpr uint32_t kGameEntryRun = kWindow + 0x038;
constexpr uint32_t kTitleExit = kWindow + 0x03C;
constexpr uint32_t kSystemServicesSetBootFlag = kWindow + 0x040;

// Sign-in state and system notifications.
constexpr uint32_t kSigninListenerInit = kWindow + 0x100;  // minimum, maximum, online only, panes
constexpr uint32_t kSigninRefresh = kWindow + 0x104;       // -> 1
constexpr uint32_t kSystemNotifyPoll = kWindow + 0x108;    // -> result bits
constexpr uint32_t kSystemServicesPoll = kWindow + 0x10C;
constexpr uint32_t kMessageBoxForUser = kWindow + 0x110;   // user, title, text, buttons, count, focus -> bool
constexpr uint32_t kMessageBoxIdle = kWindow + 0x114;

// The active user and the user queries.
constexpr uint32_t kActiveUserIndex = kWindow + 0x200;
constexpr uint32_t kClaimActiveUser = kWindow + 0x204;             // user
constexpr uint32_t kSetUserEnabled = kWindow + 0x208;              // user, enable
constexpr uint32_t kSetOtherUserEnabled = kWindow + 0x20C;         // user, enable byte
constexpr uint32_t kIsUserReady = kWindow + 0x210;                 // user -> bool
constexpr uint32_t kIsUserReadyOrActive = kWindow + 0x214;         // user (negative: the active user) -> bool
constexpr uint32_t kUserSigninFlagsIsOne = kWindow + 0x218;        // user -> bool
constexpr uint32_t kActiveUserOnlineReady = kWindow + 0x21C;       // -> byte
constexpr uint32_t kUserCanUsePrivilege254 = kWindow + 0x220;      // -> bool
constexpr uint32_t kUserHasPrivilege = kWindow + 0x224;            // user, privilege -> bool
constexpr uint32_t kOnlineStateNotThree = kWindow + 0x228;         // -> bool
constexpr uint32_t kUsersContentPrivilegeCheck = kWindow + 0x22C;  // out byte or 0 -> bool
constexpr uint32_t kContentFromPlayerAllowed = kWindow + 0x230;    // address of a 64-bit player id -> bool
constexpr uint32_t kUserSlotState = kWindow + 0x234;               // user, byte flag -> byte
constexpr uint32_t kUpdateUserContexts = kWindow + 0x238;          // user filter (negative: all)
constexpr uint32_t kSettingsCallOption = kWindow + 0x23C;          // address of an option pointer -> value
constexpr uint32_t kActiveUserSignedIn = kWindow + 0x240;          // -> bool

// Join requests and party members.
constexpr uint32_t kJoinRequestService = kWindow + 0x300;
constexpr uint32_t kJoinRequestPendingFor = kWindow + 0x304;  // user (outside 0-3: any) -> bool
constexpr uint32_t kJoinRequestFrontUser = kWindow + 0x308;   // -> user or -1
constexpr uint32_t kJoinRequestTake = kWindow + 0x30C;        // 84-byte destination or 0 -> bool
constexpr uint32_t kJoinRequestPop = kWindow + 0x310;
constexpr uint32_t kMemberListRefresh = kWindow + 0x314;      // -> 1
constexpr uint32_t kUserInMemberList = kWindow + 0x318;       // user (negative: the active user) -> bool
constexpr uint32_t kActiveUserMemberCount = kWindow + 0x31C;  // -> count

// System-UI requests and message boxes.
// box, user, title or 0, text, button texts, count, focus, flags -> bool: the box job was registered
constexpr uint32_t kMessageBoxStart = kWindow + 0x400;

// ---- Data no image address places: the subsystem's data window ----
constexpr uint32_t kDataWindow = 0x7D800000;
constexpr uint32_t kActiveUser = kDataWindow + 0x000;           // int32, -1 none
constexpr uint32_t kCrcTableReady = kDataWindow + 0x004;        // byte
constexpr uint32_t kAwardsDirty = kDataWindow + 0x005;          // byte
constexpr uint32_t kNetworkStartFailed = kDataWindow + 0x006;   // byte
constexpr uint32_t kGameStarted = kDataWindow + 0x007;          // byte
constexpr uint32_t kLastPollResult = kDataWindow + 0x008;       // int32
constexpr uint32_t kExitOnNetworkFailure = kDataWindow + 0x00C; // byte of the game's build
constexpr uint32_t kAwardMasks = kDataWindow + 0x010;           // 4 users x 3 words
constexpr uint32_t kAwardTable = kDataWindow + 0x040;           // vector of 8-byte pairs
constexpr uint32_t kCrcTable = kDataWindow + 0x100;             // 256 words
constexpr uint32_t kFileRootText = kDataWindow + 0x500;         // the game's file root
constexpr uint32_t kExitPathText = kDataWindow + 0x540;         // the path the title exit launches

}  // namespace game::services::addr
