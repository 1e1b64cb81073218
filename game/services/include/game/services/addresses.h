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
constexpr uint32_t kGlobalTaskCDC4 = 0x833ECDC4;
constexpr uint32_t kSystemUiRequest = 0x833ECF08;
constexpr uint32_t kSystemMessageBox = 0x833ECF68;
constexpr uint32_t kOnlineServiceTask = 0x833ED000;
constexpr uint32_t kAwardWriter = 0x833EEC10;
// The award table: a vector of {award number, achievement id} pairs kept sorted.
constexpr uint32_t kAwardTable = 0x833ECD2C;

// Virtual tables and registry names of the system-UI jobs, the profile set-up and the award writer.
constexpr uint32_t kMessageBoxVtable = 0x8207800C;
constexpr uint32_t kProfileSetupVtable = 0x82078038;
constexpr uint32_t kProfileSetupName = 0x82078050;
constexpr uint32_t kSystemUiRequestVtable = 0x82078068;
constexpr uint32_t kSystemUiRequestName = 0x82078080;
constexpr uint32_t kAwardWriterVtable = 0x820782BC;
constexpr uint32_t kGlobalTaskCDC4Vtable = 0x820781FC;
constexpr uint32_t kOnlineServiceTaskVtable = 0x82078090;

// Routines in the image: the profile set-up's starter and the award writer's construction.
constexpr uint32_t kProfileSetupStart = 0x821F2488;  // -> bool: the task was registered
constexpr uint32_t kAwardWriterConstruct = 0x821FA488;  // (writer) -> writer
constexpr uint32_t kAwardWriterDestruct = 0x821FAD50;   // (writer)

// Object initialisers of the jobs (their slots in the object initialiser table) and the exit
// thunks they register.
// (object) -> object: the registry object 0x833ECDC4.
constexpr uint32_t kGlobalTaskCDC4Construct = 0x821F6A18;
constexpr uint32_t kMessageBoxInitialiser = 0x824FC250;
constexpr uint32_t kMessageBoxInitialiserSlot = 128;
constexpr uint32_t kMessageBoxExitThunk = 0x824FE448;
constexpr uint32_t kProfileSetupInitialiser = 0x824FC320;
constexpr uint32_t kProfileSetupInitialiserSlot = 130;
constexpr uint32_t kProfileSetupExitThunk = 0x824FE468;
constexpr uint32_t kAwardTableInitialiser = 0x824FC3B0;
constexpr uint32_t kAwardTableInitialiserSlot = 131;
constexpr uint32_t kAwardTableExitThunk = 0x824FE4F0;
constexpr uint32_t kAwardWriterInitialiser = 0x824FC3C0;
constexpr uint32_t kAwardWriterInitialiserSlot = 132;
constexpr uint32_t kAwardWriterExitThunk = 0x824FE4E0;
constexpr uint32_t kSystemUiRequestInitialiser = 0x824FC3F8;
constexpr uint32_t kSystemUiRequestInitialiserSlot = 133;
constexpr uint32_t kSystemUiRequestExitThunk = 0x824FE478;

// The game's title launch and exit routine (a host stub stands at it and ends the program).
constexpr uint32_t kLaunchTitle = 0x822105D8;

// The online service task: its results reset, object initialiser and exit thunk.
constexpr uint32_t kOnlineServiceStateReset = 0x821F16A0;  // (results)
constexpr uint32_t kOnlineServiceTaskInitialiser = 0x824FC460;
constexpr uint32_t kOnlineServiceTaskInitialiserSlot = 134;
constexpr uint32_t kOnlineServiceTaskExitThunk = 0x824FE488;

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
constexpr uint32_t kRequestGamerCardUi = kWindow + 0x404;      // address of a 64-bit player id -> bool
constexpr uint32_t kRequestAchievementsUi = kWindow + 0x408;   // -> bool
constexpr uint32_t kRequestFriendsUi = kWindow + 0x40C;        // -> bool
constexpr uint32_t kRequestLateBoundViewUi = kWindow + 0x410;  // -> bool (request type 6)
constexpr uint32_t kSystemUiRequestIdle = kWindow + 0x414;     // -> bool
constexpr uint32_t kSystemUiBusy = kWindow + 0x418;            // -> bool: an overlay word is set
constexpr uint32_t kStartDiscErrorUiThread = kWindow + 0x41C;  // -> thread handle
constexpr uint32_t kDiscErrorUiThread = kWindow + 0x420;       // the thread's start routine
constexpr uint32_t kSystemUiRequestBegin = kWindow + 0x424;    // registry steps: (request) -> bool
constexpr uint32_t kSystemUiRequestUpdate = kWindow + 0x428;
constexpr uint32_t kSystemUiRequestEnd = kWindow + 0x42C;
constexpr uint32_t kMessageBoxBegin = kWindow + 0x430;         // registry steps: (box) -> bool
constexpr uint32_t kMessageBoxUpdate = kWindow + 0x434;
constexpr uint32_t kMessageBoxEnd = kWindow + 0x438;

// Awards.
constexpr uint32_t kSetPendingAwardBit = kWindow + 0x500;      // user, award number
constexpr uint32_t kAwardTableAdd = kWindow + 0x504;           // award number, achievement id
constexpr uint32_t kAwardTableClear = kWindow + 0x508;
constexpr uint32_t kAwardFlush = kWindow + 0x50C;
constexpr uint32_t kAwardWriterStart = kWindow + 0x510;        // writer, 12 mask words -> bool
constexpr uint32_t kAwardWriterBegin = kWindow + 0x514;        // registry steps: (writer) -> bool
constexpr uint32_t kAwardWriterUpdate = kWindow + 0x518;
constexpr uint32_t kAwardWriterEnd = kWindow + 0x51C;
constexpr uint32_t kAwardWriterDeletingDestruct = kWindow + 0x520;  // (writer, flags) -> writer

// The profile set-up task.
constexpr uint32_t kProfileSetupIdle = kWindow + 0x600;        // -> bool: the task is not registered
constexpr uint32_t kClaimSoleSignedInUser = kWindow + 0x604;
constexpr uint32_t kActiveUserProfileUsable = kWindow + 0x608; // -> bool
constexpr uint32_t kProfileSetupBegin = kWindow + 0x60C;       // registry steps: (task) -> bool
constexpr uint32_t kProfileSetupUpdate = kWindow + 0x610;
constexpr uint32_t kProfileSetupEnd = kWindow + 0x614;

// ---- Saved content and the pending settings (the options block's loads and saves) ----
constexpr uint32_t kContentWriteRecord = kWindow + 0x700;        // (user, record, size, only if enabled)
// (user, destination, size, completion(success, loaded), word1, word2)
constexpr uint32_t kContentReadRecord = kWindow + 0x704;
constexpr uint32_t kContentSetRecordCallback = kWindow + 0x708;  // (callback(buffer, size))
constexpr uint32_t kContentStartSized = kWindow + 0x70C;         // (user, size)
constexpr uint32_t kContentTaskIdle = kWindow + 0x710;           // -> bool

// ---- The save-content task, its operations and its requests ----
// The task's construction and destruction, its object initialiser and exit thunk, and the accept
// routine every load arms.
constexpr uint32_t kContentTaskConstruct = 0x821FB828;  // (task) -> task
constexpr uint32_t kContentTaskDestruct = 0x821FB5C8;   // (task)
constexpr uint32_t kContentTaskInitialiser = 0x824FC530;
constexpr uint32_t kContentTaskInitialiserSlot = 135;
constexpr uint32_t kContentTaskExitThunk = 0x824FE548;
constexpr uint32_t kContentAcceptLoadedData = 0x821F6270;  // (bytes, length) -> bool
constexpr uint32_t kContentTaskSaveName = 0x820780EC;      // registry name of a save
// The requests of the options code are the task's options requests.
constexpr uint32_t kContentTaskSaveOptions = kContentWriteRecord;         // (user, payload, length, automatic)
constexpr uint32_t kContentTaskLoadOptions = kContentReadRecord;          // (user, destination, capacity, completion, offer create, automatic)
constexpr uint32_t kContentTaskSetSecondaryCallback = kContentSetRecordCallback;  // (routine)
constexpr uint32_t kContentTaskChooseDevice = kContentStartSized;         // (user, payload length)
// Registry steps and the progress display.
constexpr uint32_t kContentTaskStart = kWindow + 0x800;         // (task) -> bool
constexpr uint32_t kContentTaskUpdate = kWindow + 0x804;        // (task) -> bool: finished
constexpr uint32_t kContentTaskEnd = kWindow + 0x808;           // (task) -> 1
constexpr uint32_t kContentTaskDraw = kWindow + 0x80C;          // (task)
constexpr uint32_t kContentTaskShowProgress = kWindow + 0x810;  // (task)
constexpr uint32_t kContentTaskHideProgress = kWindow + 0x814;  // (task)
constexpr uint32_t kContentTaskDeletingDestruct = kWindow + 0x818;  // (task, flags) -> task
// Content operations on the task: a bool, or a platform status (0 done, 997 started, 996 running).
constexpr uint32_t kContentDeviceSelectStart = kWindow + 0x840;  // (task) -> bool
constexpr uint32_t kContentEnumerateStart = kWindow + 0x844;     // (task, content type) -> bool
constexpr uint32_t kContentEnumerateStep = kWindow + 0x848;      // (task, file-name filter) -> bool: over
constexpr uint32_t kContentOpenForRead = kWindow + 0x84C;        // (task, content data, path) -> status
constexpr uint32_t kContentReadStep = kWindow + 0x850;           // (task) -> status
constexpr uint32_t kContentIsCreator = kWindow + 0x854;          // (task, content data) -> bool
constexpr uint32_t kContentCreateForSave = kWindow + 0x858;      // (task, content data or 0) -> status
constexpr uint32_t kContentWriteStep = kWindow + 0x85C;          // (task) -> status
constexpr uint32_t kDataBlobCheck = kWindow + 0x860;             // (bytes, expected version) -> bool
constexpr uint32_t kContentSizeEstimate = kWindow + 0x864;       // (file size u64) -> bytes needed u64
// The snapshot-slot requests and the others of the requests.
constexpr uint32_t kContentTaskSaveSlot = kWindow + 0x880;   // (user, payload, length, slot)
constexpr uint32_t kContentTaskLoadSlot = kWindow + 0x884;   // (user, destination, capacity, slot)
constexpr uint32_t kContentTaskResult = kWindow + 0x888;     // (size out or 0, name buffer or 0, capacity) -> bool
constexpr uint32_t kContentTaskBeginSave = kWindow + 0x88C;  // (automatic, thumbnail file, registry name)
constexpr uint32_t kContentTaskBeginLoad = kWindow + 0x890;  // (automatic, offer create, thumbnail file, registry name)

// ---- The online service task ----
constexpr uint32_t kStartLeaderboardRead = kWindow + 0x900;     // (flags, rows requested, row start) -> bool
// (address of the user id, destination, capacity, flags) -> bool
constexpr uint32_t kStartAttachmentDownload = kWindow + 0x904;
// (value words, value count, flags, attachment bytes, attachment length) -> bool
constexpr uint32_t kStartLeaderboardWrite = kWindow + 0x908;
constexpr uint32_t kOnlineServiceTaskPoll = kWindow + 0x90C;    // (success byte out or 0, length out or 0) -> bool: over
constexpr uint32_t kOnlineServiceTaskResults = kWindow + 0x910; // -> LeaderboardResults or 0
constexpr uint32_t kOnlineServiceTaskCancel = kWindow + 0x914;
constexpr uint32_t kOnlineServiceTaskBegin = kWindow + 0x918;   // registry steps: (task) -> bool
constexpr uint32_t kOnlineServiceTaskUpdate = kWindow + 0x91C;
constexpr uint32_t kOnlineServiceTaskEnd = kWindow + 0x920;
// What the task does with its own fields (there is one task): pack the caller's attachment, apply a
// page of rows, the friends list or the friends board, check and copy a download.
constexpr uint32_t kAttachmentPack = kWindow + 0x924;           // (bytes, length)
constexpr uint32_t kLeaderboardRowsApply = kWindow + 0x928;
constexpr uint32_t kFriendsListApply = kWindow + 0x92C;
constexpr uint32_t kFriendsBoardApply = kWindow + 0x930;
constexpr uint32_t kAttachmentDownloadCheck = kWindow + 0x934;  // -> bool: checked and copied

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
constexpr uint32_t kCrcTable = kDataWindow + 0x100;             // 256 words
constexpr uint32_t kFileRootText = kDataWindow + 0x500;         // the game's file root
constexpr uint32_t kExitPathText = kDataWindow + 0x540;         // the path the title exit launches
// The system-UI jobs' state beside them: how often the box's platform call was refused, and since
// when a job waits for the system UI (ticks of ReadTickCount).
constexpr uint32_t kMessageBoxRefusals = kDataWindow + 0x580;       // uint32
constexpr uint32_t kMessageBoxClosedSince = kDataWindow + 0x584;    // uint32, valid while the byte below is set
constexpr uint32_t kMessageBoxClosedSeen = kDataWindow + 0x588;     // byte
constexpr uint32_t kSystemUiRequestOpened = kDataWindow + 0x58C;    // uint32
// Texts of the game's data no piece gives (laid empty): the registry names of the message box and
// the award writer, the message box's fallback title, the heap tag of the profile settings.
constexpr uint32_t kMessageBoxName = kDataWindow + 0x590;
constexpr uint32_t kAwardWriterName = kDataWindow + 0x5B0;
constexpr uint32_t kMessageBoxFallbackTitle = kDataWindow + 0x5D0;  // at most two characters
constexpr uint32_t kProfileSettingsTag = kDataWindow + 0x5D8;
// The save-content task's own record of a content about to be created, its virtual table, and the
// texts of its requests (values of this port; see the image data).
constexpr uint32_t kNewContentRecord = kDataWindow + 0x800;  // 308 bytes
constexpr uint32_t kContentTaskVtable = kDataWindow + 0x980; // 6 slots
constexpr uint32_t kContentTexts = kDataWindow + 0xA00;
constexpr uint32_t kContentRootName = kContentTexts + 0x000;       // the root name of every content call
constexpr uint32_t kOptionsFilePath = kContentTexts + 0x040;       // data file inside the options content
constexpr uint32_t kOptionsFileName = kContentTexts + 0x080;       // the options content's file name
constexpr uint32_t kOptionsDisplayText = kContentTexts + 0x0C0;    // UTF-8
constexpr uint32_t kOptionsThumbnailFile = kContentTexts + 0x100;  // thumbnail archive file
constexpr uint32_t kSlotFilePath = kContentTexts + 0x140;
constexpr uint32_t kSlotBaseName = kContentTexts + 0x180;
constexpr uint32_t kSlotFileNameFormat = kContentTexts + 0x1C0;    // (base name, slot number)
constexpr uint32_t kSlotNamePrefix = kContentTexts + 0x200;        // UTF-8, its first 11 characters begin a slot's name
constexpr uint32_t kSlotNameMiddle = kContentTexts + 0x240;        // UTF-8, 16 characters
constexpr uint32_t kSlotSuffix0 = kContentTexts + 0x280;
constexpr uint32_t kSlotSuffix1 = kContentTexts + 0x2C0;
constexpr uint32_t kSlotSuffixOther = kContentTexts + 0x300;
constexpr uint32_t kSlotThumbnailFile = kContentTexts + 0x340;
constexpr uint32_t kContentTaskLoadName = kContentTexts + 0x380;   // registry names of a load and a device choice
constexpr uint32_t kContentTaskChooseName = kContentTexts + 0x3A0;
constexpr uint32_t kContentBufferTag = kContentTexts + 0x3C0;      // heap tag of the whole-file buffers
constexpr uint32_t kOneStringFormat = kContentTexts + 0x3E0;       // the one-string format of the texts drawn
constexpr uint32_t kNumberFormat = kContentTexts + 0x3F0;          // the number of the code-8 message
// Texts of the online service task: registry names of its three jobs, the heap tag of its blocks
// and the item names of the storage paths (values of this port; see the image data).
constexpr uint32_t kOnlineTexts = kDataWindow + 0xE00;
constexpr uint32_t kOnlineReadName = kOnlineTexts + 0x00;
constexpr uint32_t kOnlineDownloadName = kOnlineTexts + 0x20;
constexpr uint32_t kOnlineWriteName = kOnlineTexts + 0x40;
constexpr uint32_t kOnlineHeapTag = kOnlineTexts + 0x60;
constexpr uint32_t kOnlineUploadItem = kOnlineTexts + 0x80;
constexpr uint32_t kOnlineDownloadItem = kOnlineTexts + 0xA0;

}  // namespace game::services::addr

namespace game {
// The book's short name, the one alias of it (CONTRIBUTING.md lists them all).
namespace sv = services::addr;
}  // namespace game
