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
constexpr uint32_t kHudTextStep = kWindow + 0x024;
// The run's end: the best value of the run's variant, the published pair, the award and the save.
constexpr uint32_t kBestValueRecord = 0x82160288;
constexpr uint32_t kRunFinishStatistics = kBestValueRecord;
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

// ---- The application object and its run loop ----
constexpr uint32_t kShellGlobals = 0x82B3445C;  // argc, argv, update callback, render callback
constexpr uint32_t kAppConstruct = kWindow + 0x040;  // (app, argc, argv) -> app
constexpr uint32_t kAppRunLoop = kWindow + 0x044;
constexpr uint32_t kAppStartup = kWindow + 0x048;    // -> bool
constexpr uint32_t kAppReady = kWindow + 0x04C;      // -> true at once
constexpr uint32_t kAppFrameStep = kWindow + 0x050;  // -> bool: keep running
constexpr uint32_t kAppBeginFrame = kWindow + 0x054;
constexpr uint32_t kAppRenderStep = kWindow + 0x058;
constexpr uint32_t kAppEndFrame = kWindow + 0x05C;
constexpr uint32_t kAppShutdown = kWindow + 0x060;
constexpr uint32_t kAppDeletingDestruct = kWindow + 0x064;  // (app, flags) -> app
constexpr uint32_t kAppBaseConstruct = kWindow + 0x068;
constexpr uint32_t kAppBaseUpdate = kWindow + 0x06C;        // -> true
constexpr uint32_t kAppBaseBeginFrame = kWindow + 0x070;
constexpr uint32_t kAppBaseEndFrame = kWindow + 0x074;
constexpr uint32_t kAppBaseShutdown = kWindow + 0x078;
constexpr uint32_t kAppBaseDeletingDestruct = kWindow + 0x07C;
constexpr uint32_t kAppNoOperation = kWindow + 0x080;       // the table slots nothing calls

// ---- The broadcast registry (channels 0-11) ----
constexpr uint32_t kBroadcastInit = kWindow + 0x100;         // -> 1
constexpr uint32_t kBroadcastShutdown = kWindow + 0x104;     // -> 1 when it was initialised
constexpr uint32_t kBroadcastSubscribe = kWindow + 0x108;    // (channel, callback, user word, append) -> 1/0
constexpr uint32_t kBroadcastUnsubscribe = kWindow + 0x10C;  // (channel, callback, user word) -> 1/0

// ---- The options block ----
constexpr uint32_t kOptionsResourceHandle = 0x82B34300;
constexpr uint32_t kOptionsRecordReset = kWindow + 0x200;   // (record)
constexpr uint32_t kOptionsInit = kWindow + 0x204;          // -> 1
constexpr uint32_t kOptionsFrameUpdate = kWindow + 0x208;
constexpr uint32_t kOptionsRecordForPad = kWindow + 0x20C;  // (pad) -> record or 0
constexpr uint32_t kOptionsSetSettingsWords = kWindow + 0x210;
constexpr uint32_t kOptionsVolumeLevels = kWindow + 0x214;
constexpr uint32_t kOptionsSetVolumeLevels = kWindow + 0x218;  // (two levels): clamped, then applied
constexpr uint32_t kOptionsAutoSaveWord = kWindow + 0x21C;
constexpr uint32_t kOptionsSetAutoSaveWord = kWindow + 0x220;
constexpr uint32_t kOptionsRecordsTable = kWindow + 0x224;
constexpr uint32_t kOptionsSetRecordsTable = kWindow + 0x228;
constexpr uint32_t kOptionsBestValues = kWindow + 0x22C;
constexpr uint32_t kOptionsSetBestValues = kWindow + 0x230;
constexpr uint32_t kOptionsControlBlockForPlayer = kWindow + 0x234;  // (player) -> 48-byte block
constexpr uint32_t kOptionsApplyControlBlock = kWindow + 0x238;      // (player, block) -> 1 changed
constexpr uint32_t kOptionsApplyControls = kWindow + 0x23C;          // (player)
constexpr uint32_t kOptionsSave = kWindow + 0x240;                   // (only if enabled, pad)
constexpr uint32_t kOptionsSaveRaw = kWindow + 0x244;                // (pad)
constexpr uint32_t kOptionsContentTaskIdle = kWindow + 0x248;        // -> bool
constexpr uint32_t kOptionsLoad = kWindow + 0x24C;                   // (word1, word2, pad)
constexpr uint32_t kOptionsLoadedRecord0 = kWindow + 0x250;          // (success, loaded)
constexpr uint32_t kOptionsLoadedRecord1 = kWindow + 0x254;          // (success, loaded)
constexpr uint32_t kOptionsLoadedCallback0 = kWindow + 0x258;        // (buffer, size) -> 1
constexpr uint32_t kOptionsLoadedCallback1 = kWindow + 0x25C;        // (buffer, size) -> 1
constexpr uint32_t kOptionsResetForActiveUser = kWindow + 0x264;
// Aliases of the accessors above under their own names.
constexpr uint32_t kOptionsExtraBytes = kOptionsBytes1332;
constexpr uint32_t kOptionsSetExtraBytes = kOptionsSetBytes1332;

// ---- The image archive, which the resource manager looks in before the disc ----
constexpr uint32_t kImageArchive = 0x82B34358;               // an Archive of the resource layer
constexpr uint32_t kImageArchiveDestroy = 0x82162D00;
constexpr uint32_t kOptionsArchiveLoadFile = kWindow + 0x034;  // (path) -> 1 it holds the file
constexpr uint32_t kOptionsArchiveFileSize = kWindow + 0x038;  // (path) -> size or 0
constexpr uint32_t kOptionsArchiveReadFile = kWindow + 0x03C;  // (path, destination, capacity) -> 1/0
constexpr uint32_t kImageArchiveHasFile = kOptionsArchiveLoadFile;
constexpr uint32_t kImageArchiveFileSize = kOptionsArchiveFileSize;
constexpr uint32_t kImageArchiveReadFile = kOptionsArchiveReadFile;

// ---- The input command link (a static registry object) ----
constexpr uint32_t kInputLink = 0x82B34488;
constexpr uint32_t kInputLinkVtable = 0x820497C4;
constexpr uint32_t kInputLinkStart = 0x82165CB8;
constexpr uint32_t kInputLinkEnd = kWindow + 0x340;
constexpr uint32_t kInputLinkSend = kWindow + 0x344;     // (command) -> key
constexpr uint32_t kInputLinkQueue = kWindow + 0x348;    // (link, command) -> key
constexpr uint32_t kInputLinkPending = kWindow + 0x34C;  // (key) -> bool
constexpr uint32_t kInputLinkReply = kWindow + 0x350;    // (key) -> answer byte, 0 when unknown
constexpr uint32_t kInputLinkOnStart = kWindow + 0x354;
constexpr uint32_t kInputLinkOnUpdate = kWindow + 0x358;
constexpr uint32_t kInputLinkOnEnd = kWindow + 0x35C;
constexpr uint32_t kInputLinkDeletingDestruct = kWindow + 0x360;  // (link, flags) -> link
constexpr uint32_t kInputLinkDrawNothing = kWindow + 0x368;

// ---- Object initialisers (their slots in the object initialiser table) and their exit thunks ----
constexpr uint32_t kOptionsBlockInitialiser = 0x824FB1C0;
constexpr uint32_t kOptionsBlockInitialiserSlot = 50;
constexpr uint32_t kOptionsBlockExitThunk = 0x824FDC10;
constexpr uint32_t kInputLinkInitialiser = 0x824FB460;
constexpr uint32_t kInputLinkInitialiserSlot = 54;
constexpr uint32_t kInputLinkExitThunk = 0x824FDC70;

// ---- The backup block checksum ----
constexpr uint32_t kCrc16Compute = kWindow + 0x380;  // (data, stride, count) -> crc
constexpr uint32_t kBackupBlockDefaults = 0x82165960;  // -> the 128-byte default block
constexpr uint32_t kBackupBlock = 0x82502400;
constexpr uint32_t kCrc16Table = kBackupBlock - 512;  // 256 big-endian words just before the block

// ---- Data no image address places: the subsystem's data window ----
constexpr uint32_t kData = 0x7C700000;
constexpr uint32_t kAppVtable = kData + 0x000;      // ten slots
constexpr uint32_t kAppBaseVtable = kData + 0x040;  // ten slots
constexpr uint32_t kBroadcast = kData + 0x100;      // the registry (layout: shell_layout.h)
constexpr uint32_t kScratchControlBlock = kData + 0x1000;  // 48 bytes
constexpr uint32_t kScratchOptionsRecord = kData + 0x1100;  // 1352 bytes a load reads into
constexpr uint32_t kOptionsExtensionKey = kData + 0x1700;   // 15 characters
constexpr uint32_t kImageSectionName = kData + 0x1720;
constexpr uint32_t kInputLinkName = kData + 0x1740;
constexpr uint32_t kVolumeConstants = kData + 0x1780;  // binary32 S, T, K1, K2

// ---- Display transitions and the small indicator (UiTransition: 60 bytes, its ordered map at +32
// and two floats at +52 and +56) ----
constexpr uint32_t kUiTransitionInit = kWindow + 0x500;         // (transition)
constexpr uint32_t kUiTransitionUpdate = kWindow + 0x504;       // (transition)
constexpr uint32_t kUiTransitionIsShown = kWindow + 0x508;      // (transition) -> 1 while it holds
constexpr uint32_t kUiTransitionIsIdle = kWindow + 0x50C;       // (transition) -> 1 while nothing moves
constexpr uint32_t kUiTransitionShow = kWindow + 0x510;         // (transition, kind)
constexpr uint32_t kUiTransitionSetParameter = kWindow + 0x514; // (transition, value)
constexpr uint32_t kUiTransitionSetOptionByte = kWindow + 0x518;  // (transition, byte)
constexpr uint32_t kUiTransitionHide = kWindow + 0x51C;         // (transition)
constexpr uint32_t kUiTransitionReset = kWindow + 0x520;        // (transition)
constexpr uint32_t kUiTransitionRefresh = kWindow + 0x524;      // (transition, point out {x, y, opacity}, element, rebuild) -> 1 found
constexpr uint32_t kIdHandleRelease = kWindow + 0x52C;          // (id holder)

// The message box of the front end (a result task) and the object-id holders its derived boxes use.
constexpr uint32_t kResultTaskInit = kWindow + 0x600;         // (box)
constexpr uint32_t kMessageBoxTaskStart = kWindow + 0x604;    // (box) -> 1
constexpr uint32_t kMessageBoxTaskUpdate = kWindow + 0x608;   // (box) -> 1 ends it
constexpr uint32_t kMessageBoxTaskEnd = kWindow + 0x60C;      // (box) -> 1
constexpr uint32_t kMessageBoxTaskDraw = kWindow + 0x610;     // (box)
constexpr uint32_t kMessageBoxTaskAnchor = kWindow + 0x614;   // (box, out 3 f32) -> 1 written, 0 not
constexpr uint32_t kIdHandleSetFlag = kWindow + 0x618;        // (holder, 1 show / 0 hide)
constexpr uint32_t kIdHandleSetPosition = kWindow + 0x61C;    // (holder; f1 x, f2 y)
constexpr uint32_t kUiTransitionSpawnFixed = kWindow + 0x624; // (holder)

// ---- The front end's building blocks: transitions, message box, layers, menus, arrow pairs ----
// Transitions (UiTransition, 60 bytes; layout in front_layout.h).
constexpr uint32_t kUiTransitionSetDrawOrder = kUiTransitionSetParameter;  // (transition, layer)
constexpr uint32_t kUiTransitionSetAuxFlag = kUiTransitionSetOptionByte;   // (transition, byte)
constexpr uint32_t kUiTransitionSetVisible = kWindow + 0x530;     // (transition, byte)
constexpr uint32_t kUiTransitionRefreshCopy = kWindow + 0x534;    // (transition, out 96 bytes, key, rebuild) -> 1 found
constexpr uint32_t kUiTransitionHoldStep = kWindow + 0x538;       // (transition; f1 x, f2 y, f3 height)
constexpr uint32_t kUiTransitionStartPhase = kWindow + 0x53C;     // (transition, phase 0-2)
// The message box (ResultTask, 180 bytes) under the names its callers know.
constexpr uint32_t kResultTaskVtable = 0x820471B0;
constexpr uint32_t kResultTaskStart = kMessageBoxTaskStart;
constexpr uint32_t kResultTaskUpdate = kMessageBoxTaskUpdate;
constexpr uint32_t kResultTaskEnd = kMessageBoxTaskEnd;
constexpr uint32_t kResultTaskDraw = kMessageBoxTaskDraw;
constexpr uint32_t kResultTaskPanelCentre = kMessageBoxTaskAnchor;
constexpr uint32_t kResultTaskAskChoice = kWindow + 0x628;        // (box, initial choice)
constexpr uint32_t kResultTaskGetResult = kWindow + 0x62C;        // (box) -> choice, or -1
// Object-id holders (one word: the display object's id).
constexpr uint32_t kIdHandleCreatePresetB = kUiTransitionSpawnFixed;  // (holder): created and shown
constexpr uint32_t kUiIndicatorSpawn = kIdHandleCreatePresetB;
constexpr uint32_t kIdHandleCreate = kWindow + 0x634;        // (holder, key, sequence, layer; f1 x, f2 y)
constexpr uint32_t kIdHandleCreatePresetA = kWindow + 0x638; // (holder): created hidden
// Arrow pairs of value selectors (SpriteTrio, 40 bytes; SpriteTrioPoints, 44 bytes).
constexpr uint32_t kSpriteTrioInit = kWindow + 0x700;        // (trio)
constexpr uint32_t kSpriteTrioSetValue = kWindow + 0x704;    // (trio, direction)
constexpr uint32_t kSpriteTrioSetSideFlag = kWindow + 0x708; // (trio, side, shown)
constexpr uint32_t kSpriteTrioRelease = kWindow + 0x70C;     // (trio)
// (trio, alignment, layer; f1 x, f2 y, f3 width, f4 scale)
constexpr uint32_t kSpriteTrioPlace = kWindow + 0x710;
constexpr uint32_t kSpriteTrioPointsInit = kWindow + 0x714;  // (record)
constexpr uint32_t kSpriteTrioPointsPlace = kWindow + 0x718; // (record, layer; f1 x1, f2 y1, f3 x2, f4 y2)
// Display layers (UiLayer, 152 bytes) and menus (UiMenu, 428 bytes).
constexpr uint32_t kUiLayerVtableA = 0x8204971C;  // seven slots
constexpr uint32_t kUiLayerVtableB = 0x820471CC;  // seven slots
constexpr uint32_t kUiMenuVtable = 0x82049738;    // eleven slots
constexpr uint32_t kUiMenuConstruct = 0x821657B8; // (menu) -> menu
constexpr uint32_t kUiLayerReset = kWindow + 0x800;           // (layer)
constexpr uint32_t kUiLayerSetVisible = kWindow + 0x804;      // (layer, byte)
constexpr uint32_t kUiLayerEnd = kWindow + 0x808;             // (layer)
constexpr uint32_t kUiLayerStart = kWindow + 0x80C;           // (layer) -> 1
constexpr uint32_t kUiLayerStartKind9 = kWindow + 0x810;      // (layer) -> 1
constexpr uint32_t kUiLayerUpdate = kWindow + 0x814;          // (layer) -> 0
constexpr uint32_t kUiLayerUpdateTransient = kWindow + 0x818; // (layer) -> 1 ends it
constexpr uint32_t kUiLayerDrawCaption = kWindow + 0x81C;     // (layer)
constexpr uint32_t kUiLayerDrawTextBox = kWindow + 0x820;     // (layer)
// -> 1 at once: the end step and the unused slots of the layer and message-box classes.
constexpr uint32_t kUiLayerNoOperation = kWindow + 0x824;
constexpr uint32_t kUiMenuDeletingDestruct = kWindow + 0x830; // (menu, flags) -> menu
constexpr uint32_t kUiMenuOpen = kWindow + 0x834;             // (menu) -> 1
constexpr uint32_t kUiMenuStartLayers = kWindow + 0x838;      // (menu)
constexpr uint32_t kUiMenuEndLayers = kWindow + 0x83C;        // (menu)
constexpr uint32_t kUiMenuLayersAlive = kWindow + 0x840;      // (menu) -> 1 while a layer is listed
constexpr uint32_t kUiMenuClose = kWindow + 0x844;            // (menu) -> 1
constexpr uint32_t kUiMenuSetCaptionA = kWindow + 0x848;      // (menu, text id)
constexpr uint32_t kUiMenuSetCaptionB = kWindow + 0x84C;      // (menu, text id)
constexpr uint32_t kUiMenuSetLayerAAnimated = kWindow + 0x850;   // (menu, byte)
constexpr uint32_t kUiMenuSetLayerBAnimated = kWindow + 0x854;   // (menu, byte)
constexpr uint32_t kUiMenuSetLayerADrawOrder = kWindow + 0x858;  // (menu, layer)
constexpr uint32_t kUiMenuSetLayerBDrawOrder = kWindow + 0x85C;  // (menu, layer)
constexpr uint32_t kUiMenuHandleInput = kWindow + 0x860;      // (menu) -> 0
constexpr uint32_t kUiMenuOnMoveDefault = kWindow + 0x864;    // (menu, direction) -> 1
constexpr uint32_t kUiMenuOnCancelDefault = kWindow + 0x868;  // (menu, player)
constexpr uint32_t kUiMenuOnConfirmDefault = kWindow + 0x86C; // (menu, player)
constexpr uint32_t kUiMenuNoOperation = kWindow + 0x870;      // the menu class's draw passes: nothing

// Constants of the game image the front end reads.
constexpr uint32_t kTransitionKindTable = 0x82049458;  // 12-byte rows {asset key, sequence, companion style}
constexpr uint32_t kCursorOffset = 0x82047130;         // f32
constexpr uint32_t kCursorFactor = 0x82000A80;         // f32, also the arrow pairs' alignment factor
constexpr uint32_t kArrowOffset = 0x8204970C;          // f32
constexpr uint32_t kHighlightColourPointer = 0x82502F8C;  // -> the highlight colour word
// Constants no image address places (the data window); the game data supplies them.
constexpr uint32_t kMessageTextSize = kData + 0x2000;      // f32
constexpr uint32_t kMessageCharSpacing = kData + 0x2004;   // f32
constexpr uint32_t kMessageLineSpacing = kData + 0x2008;   // f32
constexpr uint32_t kMiddleSizeFactor = kData + 0x200C;     // f32
constexpr uint32_t kOpacityScale = kData + 0x2010;         // f32
constexpr uint32_t kBarMargin = kData + 0x2014;            // f32
constexpr uint32_t kNarrowCompanionScale = kData + 0x2018; // f32
constexpr uint32_t kPresetAPosition = kData + 0x201C;      // f32 x, y
constexpr uint32_t kPlainFormat = kData + 0x2040;          // at most 3 characters and the terminator
constexpr uint32_t kFirstAnswerFormat = kData + 0x2060;    // up to 32 bytes; ends the line
constexpr uint32_t kLayerAName = kData + 0x2080;           // up to 32 bytes
constexpr uint32_t kLayerBName = kData + 0x20A0;           // up to 32 bytes

// (track) -> 1 while music stream 0 plays that track's stream.
constexpr uint32_t kMusicTrackIsPlaying = kWindow + 0x7F00;

// ---- The emulated run's display (mode 3): notifications, their triggers, the heads-up text ----
// The routines the emulated program's hooks reach, under the names of the display.
constexpr uint32_t kEmuNotifyTriggersStep = kModeThreeFrameUpdate;
constexpr uint32_t kEmuRunFlagsClear = kModeThreeObjectsReset;
constexpr uint32_t kEmuNotifyByVariantTable = kModeThreeSpriteSetUp;
constexpr uint32_t kEmuNotifyOnValue = kEmuObjectSpriteCheck;
constexpr uint32_t kEmuBurstMarkPending = kModeThreeLatchFlag;
constexpr uint32_t kEmuAmountTotalGet = kModeThreeValue;        // -> the amount total, 1/64 units
constexpr uint32_t kEmuAmountTotalClear = kModeThreeValueClear;
constexpr uint32_t kEmuAmountClassValue = kModeThreeLevelValue;
constexpr uint32_t kEmuRunHudDraw = kHudTextStep;
constexpr uint32_t kMusicIsTrackPlaying = kMusicTrackIsPlaying;
constexpr uint32_t kEmuRunNotifyReset = kWindow + 0x900;
constexpr uint32_t kBestValuesClear = kWindow + 0x904;           // (three words)
// The steps of the triggers, each on its record.
constexpr uint32_t kEmuCountTriggerStep = kWindow + 0x910;       // (trigger)
constexpr uint32_t kEmuMagnitudeTriggerStep = kWindow + 0x914;   // (state word)
constexpr uint32_t kEmuKeyTriggerStep = kWindow + 0x918;         // (key table)
constexpr uint32_t kEmuKeyTableCheck = kWindow + 0x91C;          // (key table, key)
constexpr uint32_t kEmuKeyTableLoad = kWindow + 0x920;           // (key table, variant)
constexpr uint32_t kEmuKeyTableReset = kWindow + 0x924;          // (key table)
constexpr uint32_t kEmuMarkTriggerStep = kWindow + 0x928;        // (marker bytes)
constexpr uint32_t kEmuBurstTriggerStep = kWindow + 0x92C;       // (burst record)
constexpr uint32_t kEmuBurstPush = kWindow + 0x930;              // (burst record)
constexpr uint32_t kEmuBurstCountRecent = kWindow + 0x934;       // (burst record) -> count
// The operations of the count triggers' interfaces: destructor (trigger, flags), condition -> 1/0,
// required count.
constexpr uint32_t kEmuCountTriggerDestruct = kWindow + 0x940;
constexpr uint32_t kEmuCondValue100Bit5Clear = kWindow + 0x944;
constexpr uint32_t kEmuCondValue100WordZero = kWindow + 0x948;
constexpr uint32_t kEmuCondValue290 = kWindow + 0x94C;
constexpr uint32_t kEmuCondValue200Bit8Set = kWindow + 0x950;
constexpr uint32_t kEmuTriggerCount960 = kWindow + 0x954;
constexpr uint32_t kEmuTriggerCount512 = kWindow + 0x958;
constexpr uint32_t kEmuTriggerCount640 = kWindow + 0x95C;
constexpr uint32_t kEmuTriggerCount128 = kWindow + 0x960;

// The four count triggers (12 bytes each: interface, notification index, counter) and the base
// interface their destructor restores.
constexpr uint32_t kEmuCountTriggers = 0x825020E4;
constexpr uint32_t kEmuCountTriggerCount = 4;
constexpr uint32_t kEmuCountTriggerBaseVtable = 0x82049308;

// Data of the run's display no image address places.
constexpr uint32_t kEmuCountTriggerVtables = kData + 0x3000;  // four tables of three slots, 16 bytes apart
constexpr uint32_t kEmuNotifyState = kData + 0x3100;          // layout: run_display_layout.h
constexpr uint32_t kEmuKeyTableHeaders = kData + 0x3200;      // three {count, entries}
constexpr uint32_t kEmuAmountTable = kData + 0x3240;          // 17 words
constexpr uint32_t kEmuCaptionTable = kData + 0x32A0;         // 17 text pointers
constexpr uint32_t kEmuDigitTable = kData + 0x3300;           // 10 sprite asset keys, digit 0 first
constexpr uint32_t kEmuHudFloats = kData + 0x3340;            // f32 each, order: run_display_layout.h
constexpr uint32_t kEmuHudFormatA = kData + 0x3380;           // one text argument, up to 32 bytes
constexpr uint32_t kEmuHudFormatB = kData + 0x33A0;           // one integer argument, up to 32 bytes

// ---- The credits roll (a static registry object, its layer at +76) ----
constexpr uint32_t kCreditsRoll = 0x82B33668;
constexpr uint32_t kCreditsRollConstruct = 0x82160158;
constexpr uint32_t kCreditsRollStart = 0x8215FB10;             // (player mode) -> the roll or 0
constexpr uint32_t kCreditsRollInitialiser = 0x824FB0A0;
constexpr uint32_t kCreditsRollInitialiserSlot = 42;
constexpr uint32_t kCreditsRollExitThunk = 0x824FDB28;
constexpr uint32_t kCreditsRollEnd = kWindow + 0xA00;          // -> 1/0
constexpr uint32_t kCreditsRollIsRunning = kWindow + 0xA04;    // -> 1/0
constexpr uint32_t kCreditsRollDeletingDestruct = kWindow + 0xA08;  // (roll, flags) -> roll
constexpr uint32_t kCreditsRollOnStart = kWindow + 0xA0C;
constexpr uint32_t kCreditsRollOnUpdate = kWindow + 0xA10;
constexpr uint32_t kCreditsRollOnEnd = kWindow + 0xA14;
constexpr uint32_t kCreditsRollDraw = kWindow + 0xA18;
// (record, font ref, text, length; f1 x, f2 y) -> f1 the font's display height
constexpr uint32_t kTextLineShadowed = kWindow + 0xA1C;
// (record, text, length; f1 y) -> f1 the advance
constexpr uint32_t kCreditsLineDrawPlus = kWindow + 0xA20;
constexpr uint32_t kCreditsLineDrawMinus = kWindow + 0xA24;
constexpr uint32_t kCreditsLineDrawPlain = kWindow + 0xA28;

// The credits roll's image data.
constexpr uint32_t kCreditsRollVtable = kData + 0x3800;       // six slots
constexpr uint32_t kCreditsLines = kData + 0x3840;            // 522 text pointers, in roll order
constexpr uint32_t kCreditsLineCount = 522;
constexpr uint32_t kCreditsFloats = kData + 0x4080;           // f32 each, order: run_display_layout.h
constexpr uint32_t kCreditsRollName = kData + 0x40C0;         // up to 32 bytes
constexpr uint32_t kCreditsLayerName = kData + 0x40E0;        // up to 32 bytes
constexpr uint32_t kCreditsLineFormat = kData + 0x4100;       // "%.*s": a line printed as it stands

}  // namespace game::shell::addr

namespace game {
// The book's short name, the one alias of it (CONTRIBUTING.md lists them all).
namespace sh = shell::addr;
}  // namespace game
