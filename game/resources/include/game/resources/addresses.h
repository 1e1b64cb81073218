#pragma once
// Guest addresses of the resource manager, file slots and archives (subsystem 17).

#include <cstdint>

namespace game::resources::addr {

// No image address fixes these functions; they take the subsystem's window of the table.
constexpr uint32_t kWindow = 0x8F110000;
constexpr uint32_t kResourceLoadStartSimple = kWindow + 0x0;  // (handle, file name, heap index) -> 1 started
constexpr uint32_t kResourceIsBusy = kWindow + 0x4;           // (handle) -> 1 while the load is pending
constexpr uint32_t kResourceGetSize = kWindow + 0x8;          // (handle) -> loaded size or 0
constexpr uint32_t kResourceGetData = kWindow + 0xC;          // (handle) -> loaded data or 0
constexpr uint32_t kResourceReleaseEx = kWindow + 0x10;       // (handle, tidy flag)

// The sprite-slot array: (slot, kind, 7, 0) shows a slot; (slot) clears it.
constexpr uint32_t kSpriteSlotShow = kWindow + 0x14;
constexpr uint32_t kSpriteSlotReset = kWindow + 0x18;
// The native hooks' state that the emulated machine's reset rebuilds.
constexpr uint32_t kHookFlagBlockReset = kWindow + 0xF00;
// (five-byte settings record or 0): the routine that copies the default backup image into the
// machine's backup area, at its image address; it also still stands at the window address it had.
constexpr uint32_t kMachineBackupAreaBuild = 0x82177610;
constexpr uint32_t kMachineBackupAreaBuildWindowEntry = kWindow + 0xF04;

// ---- file slots: ids 1-8, 0 names no slot ----
constexpr uint32_t kFileSlotsInit = kWindow + 0x100;
constexpr uint32_t kFileSlotsShutdown = kWindow + 0x104;  // also closes the files still open
constexpr uint32_t kFileSlotOpen = kWindow + 0x108;       // (path, read flag, unbuffered flag) -> id or 0
constexpr uint32_t kFileSlotClose = kWindow + 0x10C;      // (id)
constexpr uint32_t kFileSlotReadAsync = kWindow + 0x110;  // (id, offset u64, count, buffer) -> 1 started or done, 0
constexpr uint32_t kFileSlotPoll = kWindow + 0x114;       // (id) -> state; 4 for an id that names no slot
constexpr uint32_t kFileSlotRead = kWindow + 0x118;       // (id, count, buffer) -> 1 read, 0 failed
constexpr uint32_t kFileSlotSeek = kWindow + 0x11C;       // (id, distance s64, method 0-2) -> 1/0
constexpr uint32_t kFileSlotGetInfo = kWindow + 0x120;    // (id, FileInfoRecord or 0) -> 1/0
constexpr uint32_t kFileSlotGetSize = kWindow + 0x124;    // (id, u32 out) -> 1/0 (the out is 0 on failure)
constexpr uint32_t kFileQueryInfo = kWindow + 0x128;      // (path, FileInfoRecord or 0) -> 1 the file exists

// ---- archive images ----
constexpr uint32_t kArchiveInit = 0x82166C20;              // (archive)
constexpr uint32_t kArchiveOpen = kWindow + 0x204;              // (archive, image, loaded length) -> 1/0
constexpr uint32_t kArchiveIsOpen = kWindow + 0x208;            // (archive) -> 1/0
constexpr uint32_t kArchiveEntryCount = kWindow + 0x20C;        // (archive) -> count
constexpr uint32_t kArchiveFind = kWindow + 0x210;              // (archive, name) -> index or -1
constexpr uint32_t kArchiveEntryOffset = kWindow + 0x214;       // (archive, index) -> offset or 0
constexpr uint32_t kArchiveEntrySize = kWindow + 0x218;         // (archive, index) -> stored size or 0
constexpr uint32_t kArchiveEntryUnpackedSize = kWindow + 0x21C; // (archive, index) -> unpacked size or 0
constexpr uint32_t kArchiveEntryData = kWindow + 0x220;         // (archive, index) -> address or 0
constexpr uint32_t kArchiveEntryExtract = kWindow + 0x224;      // (archive, destination, index, capacity) -> 1/0
constexpr uint32_t kArchiveClear = kWindow + 0x228;             // (archive): keeps the directory's storage
constexpr uint32_t kArchiveClose = kWindow + 0x22C;             // (archive): releases it

// ---- resource handles and the resource manager ----
constexpr uint32_t kResourceHandleInit = 0x821746B0;    // (handle)
constexpr uint32_t kResourceHasFailed = kWindow + 0x304;     // (handle) -> 1 failed or the manager fatal
constexpr uint32_t kResourceQueueBefore = kWindow + 0x308;   // (handle a, handle b) -> 1 a sorts first
// (handle, source name or 0, name, heap index, whole-archive flag) -> 1 started
constexpr uint32_t kResourceLoadStart = kWindow + 0x30C;
constexpr uint32_t kResourceRelease = 0x821754D0;         // (handle)
constexpr uint32_t kResourceSearchRoot = kWindow + 0x314;      // (index) -> root text or 0
constexpr uint32_t kResourceResolvePath = kWindow + 0x318;     // (name, out GuestString) -> 1 found
constexpr uint32_t kResourceHandleSetNames = kWindow + 0x31C;  // (handle, source name, name, path) -> 1/0
constexpr uint32_t kResourceHandleFreeNames = kWindow + 0x320; // (handle)
constexpr uint32_t kResourceFreeData = kWindow + 0x324;        // (handle)
constexpr uint32_t kResourceCancel = kWindow + 0x328;          // (handle) -> 1
constexpr uint32_t kResourceQueueTidy = kWindow + 0x32C;
constexpr uint32_t kResourceReadFailed = kWindow + 0x330;   // (handle) -> the manager's fatal flag
constexpr uint32_t kResourceHandleStep = kWindow + 0x334;   // (handle) -> 1 active
constexpr uint32_t kResourceManagerPump = kWindow + 0x338;
constexpr uint32_t kResourceManagerFlush = kWindow + 0x33C;
constexpr uint32_t kResourceWait = kWindow + 0x340;         // (handle): pump steps until it settles
constexpr uint32_t kResourceManagerGuardInit = 0x82176290;
constexpr uint32_t kResourceManagerAcquire = 0x82175F30;
constexpr uint32_t kResourceManagerGuardRelease = 0x82176410;
constexpr uint32_t kResourceManagerConstruct = 0x82175E40;
constexpr uint32_t kResourceManagerDestruct = 0x82176368;
constexpr uint32_t kResourceManagerAudioInit = kWindow + 0x358;
constexpr uint32_t kResourceManagerUpdate = kWindow + 0x35C;
constexpr uint32_t kResourceManagerShutdown = kWindow + 0x360;
constexpr uint32_t kResourceRequestArchiveRelease = kWindow + 0x364;
// The routines of this subsystem that the game image places (archive set-up, resource handles and
// the manager's life): their names above are their image addresses, and each also still stands at the
// window address it had, one routine at both.
constexpr uint32_t kArchiveInitWindowEntry = kWindow + 0x200;
constexpr uint32_t kResourceHandleInitWindowEntry = kWindow + 0x300;
constexpr uint32_t kResourceReleaseWindowEntry = kWindow + 0x310;
constexpr uint32_t kResourceManagerGuardInitWindowEntry = kWindow + 0x344;
constexpr uint32_t kResourceManagerAcquireWindowEntry = kWindow + 0x348;
constexpr uint32_t kResourceManagerGuardReleaseWindowEntry = kWindow + 0x34C;
constexpr uint32_t kResourceManagerConstructWindowEntry = kWindow + 0x350;
constexpr uint32_t kResourceManagerDestructWindowEntry = kWindow + 0x354;
// The asset catalogue's and the asset sets' note of a completed load: the manager's archive-release
// request (set once while clear; the pump acts on it).
constexpr uint32_t kResourceManagerSetFlag155 = kResourceRequestArchiveRelease;

// ---- loader address functions ----
// (emulated address) -> the guest address of its halfword in the 8 MB memory block.
constexpr uint32_t kEmuBlock8MBAddress = kWindow + 0xB00;

// ---- Sprite slots (slot numbers 0-251; kSpriteSlotShow and kSpriteSlotReset above) ----
constexpr uint32_t kSpriteSlotInitAll = kWindow + 0x400;
constexpr uint32_t kSpriteSlotDestroyAll = kWindow + 0x404;
constexpr uint32_t kSpriteSlotCreate = kWindow + 0x408;        // (slot, key, value, flags, layer, parameter)
constexpr uint32_t kSpriteSlotResetAll = kWindow + 0x40C;
constexpr uint32_t kSpriteSlotResetFirst65 = kWindow + 0x410;
constexpr uint32_t kSpriteSlotSetImage = kWindow + 0x414;      // (slot, image key, draw flags)
constexpr uint32_t kSpriteSlotSetText = kWindow + 0x418;       // (slot, text, draw flags, font)
constexpr uint32_t kSpriteSlotSetPos = kWindow + 0x41C;        // (slot, two floats)
constexpr uint32_t kSpriteSlotSetPair = kWindow + 0x420;       // (slot, a, b)
constexpr uint32_t kSpriteSlotGetPairFirst = kWindow + 0x424;  // (slot) -> s32
constexpr uint32_t kSpriteSlotSetFloat = kWindow + 0x428;      // (slot, f1)
constexpr uint32_t kSpriteSlotGetFloat = kWindow + 0x42C;      // (slot) -> f1
constexpr uint32_t kSpriteSlotSetFlagByte = kWindow + 0x430;   // (slot, byte)
constexpr uint32_t kSpriteSlotSendWord = kWindow + 0x434;      // (slot, word)
constexpr uint32_t kSpriteSlotsSendWordLower = kWindow + 0x438;  // (word): slots 65-91
constexpr uint32_t kSpriteSlotsSendWordUpper = kWindow + 0x43C;  // (word): slots 92-209
constexpr uint32_t kSpriteSlotIsFinished = kWindow + 0x440;    // (slot) -> byte
constexpr uint32_t kSpriteSlotQueryState = kWindow + 0x444;    // (slot, state record) -> byte
constexpr uint32_t kSpriteSlotGetId = kWindow + 0x448;         // (slot) -> id
constexpr uint32_t kSpriteSlotDrawAll = kWindow + 0x44C;

// ---- Emulated-event dispatcher ----
constexpr uint32_t kEmuEventAddListener = kWindow + 0x500;     // (listener) -> 0
constexpr uint32_t kEmuEventRemoveListener = kWindow + 0x504;  // (listener) -> 0
constexpr uint32_t kEmuEventListVectorErase = kWindow + 0x508; // (list, pointer to the value)
constexpr uint32_t kEmuEventBroadcast = kWindow + 0x50C;       // (list, event)
constexpr uint32_t kEmuEventListDestroy = kWindow + 0x510;     // (list, flags) -> list
constexpr uint32_t kEmuEventDispatcherDestroy = kWindow + 0x514;  // (dispatcher, flags) -> dispatcher

// ---- Native hook handlers: (entry number) -> the bytes the emulated instruction pointer moves ----
// Interrupt and frame-end hooks.
constexpr uint32_t kHookRaiseInterrupt = kWindow + 0x600;
constexpr uint32_t kHookRaiseInterruptReadR3 = kWindow + 0x604;
constexpr uint32_t kHookRaiseInterruptReadR4 = kWindow + 0x608;
constexpr uint32_t kHookFrameEnd = kWindow + 0x60C;
constexpr uint32_t kHookFrameEndReadR3 = kWindow + 0x610;
constexpr uint32_t kHookFrameEndEventsEntry = kWindow + 0x614;
constexpr uint32_t kHookFrameEndEvents = kWindow + 0x618;
// Machine-reset routines (kHookFlagBlockReset, kMachineBackupAreaBuild above) and sound hooks.
constexpr uint32_t kEmuStartedFlagGet = kWindow + 0x700;     // () -> byte
constexpr uint32_t kHookSoundCommand = kWindow + 0x704;
constexpr uint32_t kSoundCommandDispatch = kWindow + 0x708;  // (sound code)
constexpr uint32_t kHookRecordCopyEntry = kWindow + 0x70C;
constexpr uint32_t kHookRecordCopy = kWindow + 0x710;        // (4) -> 4 or 288
constexpr uint32_t kHookSoundParamUpdateAEntry = kWindow + 0x714;
constexpr uint32_t kHookSoundParamUpdateA = kWindow + 0x718;
constexpr uint32_t kHookSoundParamUpdateBEntry = kWindow + 0x71C;
constexpr uint32_t kHookSoundParamUpdateB = kWindow + 0x720;
constexpr uint32_t kHookSceneMusic = kWindow + 0x724;
// Register family.
constexpr uint32_t kHookSetR8One = kWindow + 0x800;
constexpr uint32_t kHookSetR3OneSkip = kWindow + 0x804;
constexpr uint32_t kHookClearR4Skip = kWindow + 0x808;
constexpr uint32_t kHookSetR3Const1651 = kWindow + 0x80C;
constexpr uint32_t kHookSetR3One = kWindow + 0x810;
constexpr uint32_t kHookClearR7 = kWindow + 0x814;
constexpr uint32_t kHookSetR4One = kWindow + 0x818;
constexpr uint32_t kHookCopyR16ToR4 = kWindow + 0x81C;
constexpr uint32_t kHookCopyR16ToR3 = kWindow + 0x820;
constexpr uint32_t kHookSetR16IoAddress = kWindow + 0x824;
constexpr uint32_t kHookDiffR3R12 = kWindow + 0x828;
constexpr uint32_t kHookSetR3Const896 = kWindow + 0x82C;
constexpr uint32_t kHookSkip8 = kWindow + 0x830;
constexpr uint32_t kHookSkip20 = kWindow + 0x834;
constexpr uint32_t kHookSettingsCall = kWindow + 0x838;
constexpr uint32_t kHookReturn = kWindow + 0x83C;
constexpr uint32_t kHookSceneCopyR16 = kWindow + 0x840;
// Float family.
constexpr uint32_t kHookScaledTableR3 = kWindow + 0x860;
constexpr uint32_t kHookScaledTableR16 = kWindow + 0x864;
constexpr uint32_t kHookOffsetPosition = kWindow + 0x868;
constexpr uint32_t kHookSetR4FloatA = kWindow + 0x86C;
constexpr uint32_t kHookSetR4FloatByMode = kWindow + 0x870;
constexpr uint32_t kHookSetR3FloatByFlag = kWindow + 0x874;
constexpr uint32_t kHookSetR4FloatB = kWindow + 0x878;
constexpr uint32_t kHookSetR6Float = kWindow + 0x87C;
constexpr uint32_t kHookLoadR4SignR3 = kWindow + 0x880;
// Memory family.
constexpr uint32_t kHookWaitByteChange = kWindow + 0x8A0;
constexpr uint32_t kHookTouchPortCopyR7 = kWindow + 0x8A4;
constexpr uint32_t kHookTouchPortInvertR3 = kWindow + 0x8A8;
constexpr uint32_t kHookLoadWord501A8C = kWindow + 0x8AC;
constexpr uint32_t kHookLoadHalfR29Plus56 = kWindow + 0x8B0;
constexpr uint32_t kHookLoadHalfCopyBlock = kWindow + 0x8B4;
constexpr uint32_t kHookCopyBlockUnlessNegative = kWindow + 0x8B8;
constexpr uint32_t kHookLoadTable501520 = kWindow + 0x8BC;
constexpr uint32_t kHookStepDownR4 = kWindow + 0x8C0;
constexpr uint32_t kHookDeviceLevel = kWindow + 0x8C4;
constexpr uint32_t kHookCheckHalfCopyWord = kWindow + 0x8C8;
constexpr uint32_t kHookModeSpritesMark = kWindow + 0x8CC;
constexpr uint32_t kHookWriteTransferWord = kWindow + 0x8D0;
constexpr uint32_t kHookSetNextStateStopMusic = kWindow + 0x8D4;
constexpr uint32_t kHookSetNextStateFlag = kWindow + 0x8D8;
constexpr uint32_t kHookSubtractR3FromR16 = kWindow + 0x8DC;
constexpr uint32_t kHookReadStateBytes = kWindow + 0x8E0;
constexpr uint32_t kHookTableFill = kWindow + 0x8E4;
// State and key-list families.
constexpr uint32_t kHookEventSignal1 = kWindow + 0x900;
constexpr uint32_t kHookEventSignal2 = kWindow + 0x904;
constexpr uint32_t kHookScreenFlagByR4 = kWindow + 0x908;
constexpr uint32_t kHookTakeRequestLatch = kWindow + 0x90C;
constexpr uint32_t kHookOverlayFlagCheck = kWindow + 0x910;
constexpr uint32_t kHookOverlayFlagSet = kWindow + 0x914;
constexpr uint32_t kHookLevelByte = kWindow + 0x918;
constexpr uint32_t kHookKeyRegisterOrLoad = kWindow + 0x91C;
constexpr uint32_t kHookKeyRemoveOrAdvance = kWindow + 0x920;
constexpr uint32_t kHookScreenFlag = kWindow + 0x924;  // () -> the screen flag byte (no hook)
// Sprite-slot, selection and display-list families.
constexpr uint32_t kHookShowEventPair = kWindow + 0x940;
constexpr uint32_t kHookStageSlots = kWindow + 0x944;
constexpr uint32_t kHookShowSlots6061 = kWindow + 0x948;
constexpr uint32_t kHookResetPanelSlots = kWindow + 0x94C;
constexpr uint32_t kHookShowSlot65 = kWindow + 0x950;
constexpr uint32_t kHookShowSlot170 = kWindow + 0x954;
constexpr uint32_t kHookShowSlot116 = kWindow + 0x958;
constexpr uint32_t kHookToggleSlots166 = kWindow + 0x95C;
constexpr uint32_t kHookHideSlots166 = kWindow + 0x960;
constexpr uint32_t kHookModeTwoSlots = kWindow + 0x964;
constexpr uint32_t kHookResetScoreSlots = kWindow + 0x968;
constexpr uint32_t kHookGaugeResetA = kWindow + 0x96C;
constexpr uint32_t kHookGaugeResetB = kWindow + 0x970;
// The stage-end hook stands at its image address: the emulated program's hook list names it there.
constexpr uint32_t kHookStageEnd = 0x8217CE38;
constexpr uint32_t kHookShowSlots98 = kWindow + 0x978;
constexpr uint32_t kHookReturnReset107 = kWindow + 0x97C;
constexpr uint32_t kHookSelectionPair = kWindow + 0x980;
constexpr uint32_t kHookTimeGauge = kWindow + 0x984;
constexpr uint32_t kHookLevelDigit = kWindow + 0x988;
constexpr uint32_t kHookListsResetAll = kWindow + 0x98C;
constexpr uint32_t kHookListCompactA = kWindow + 0x990;
constexpr uint32_t kHookListCompactB = kWindow + 0x994;
constexpr uint32_t kHookListCompactC = kWindow + 0x998;
constexpr uint32_t kHookListCompactD = kWindow + 0x99C;
// Patch latch and wrap counter.
constexpr uint32_t kHookPatchLatchEntry = kWindow + 0xE00;
constexpr uint32_t kHookPatchLatch = kWindow + 0xE04;         // (4) -> 8 latched, else 4
constexpr uint32_t kHookPatchedLoadEntry = kWindow + 0xE08;
constexpr uint32_t kHookPatchedLoad = kWindow + 0xE0C;        // (4) -> 4
constexpr uint32_t kWrapCountdown = kWindow + 0xE10;          // (s32 counter, amount, limit)
constexpr uint32_t kWrapCountClear = kWindow + 0xE14;
constexpr uint32_t kWrapFlagClear = kWindow + 0xE18;
constexpr uint32_t kWrapStep = kWindow + 0xE1C;               // (emulated base, u32 value)
constexpr uint32_t kWrapAdjust = kWindow + 0xE20;             // (shift, u32 value)
constexpr uint32_t kHookSharedFlagGet = kWindow + 0xE24;      // () -> byte
// Sound, music and native-routine hooks.
constexpr uint32_t kHookSoundParamFromR5 = kWindow + 0xC00;
constexpr uint32_t kHookSoundParamFromR4 = kWindow + 0xC04;
constexpr uint32_t kHookSoundParamFixed = kWindow + 0xC08;
constexpr uint32_t kHookMusicTrack16Entry = kWindow + 0xC0C;
constexpr uint32_t kHookMusicTrack16 = kWindow + 0xC10;       // (4) -> 4 or 128
// Forwarders to NativeProcA-I, in that order.
constexpr uint32_t kHookNativeProcs[9] = {kWindow + 0xC20, kWindow + 0xC24, kWindow + 0xC28,
                                          kWindow + 0xC2C, kWindow + 0xC30, kWindow + 0xC34,
                                          kWindow + 0xC38, kWindow + 0xC3C, kWindow + 0xC40};
// ---- Heads-up display handlers: each handler, then its one-line entry (4 or the entry number) ----
constexpr uint32_t kHud = kWindow + 0x1000;
// Counters, gauge, icons and labels.
constexpr uint32_t kHookHudClear = kHud + 0x000, kHookHudClearEntry = kHud + 0x004;
constexpr uint32_t kHookGaugeUpdate = kHud + 0x008, kHookGaugeUpdateEntry = kHud + 0x00C;
constexpr uint32_t kHookIconShow = kHud + 0x010, kHookIconShowEntry = kHud + 0x014;
constexpr uint32_t kHookInitialsFilter = kHud + 0x018, kHookInitialsFilterEntry = kHud + 0x01C;
constexpr uint32_t kHookTwoDigitPairShow = kHud + 0x020, kHookTwoDigitPairShowEntry = kHud + 0x024;
constexpr uint32_t kHookNumberTextShow = kHud + 0x028, kHookNumberTextShowEntry = kHud + 0x02C;
constexpr uint32_t kHookTwoDigitShow99 = kHud + 0x030, kHookTwoDigitShow99Entry = kHud + 0x034;
constexpr uint32_t kHookPlaceShow = kHud + 0x038, kHookPlaceShowEntry = kHud + 0x03C;
constexpr uint32_t kHookTwoDigitShow105 = kHud + 0x040, kHookTwoDigitShow105Entry = kHud + 0x044;
constexpr uint32_t kHookBadgePairShow = kHud + 0x048, kHookBadgePairShowEntry = kHud + 0x04C;
constexpr uint32_t kHookThreeDigitShow = kHud + 0x050, kHookThreeDigitShowEntry = kHud + 0x054;
constexpr uint32_t kHookIconTripletShow = kHud + 0x058, kHookIconTripletShowEntry = kHud + 0x05C;
constexpr uint32_t kHookStageSetup = kHud + 0x060, kHookStageSetupEntry = kHud + 0x064;
// Record table, counters and gauges.
constexpr uint32_t kHookRecordTableShow = kHud + 0x100, kHookRecordTableShowEntry = kHud + 0x104;
constexpr uint32_t kHookRecordTableHide = kHud + 0x108, kHookRecordTableHideEntry = kHud + 0x10C;
constexpr uint32_t kHookTwoDigitCounter = kHud + 0x110, kHookTwoDigitCounterEntry = kHud + 0x114;
constexpr uint32_t kHookInfoPanelShow = kHud + 0x118, kHookInfoPanelShowEntry = kHud + 0x11C;
constexpr uint32_t kHookCountdownShow = kHud + 0x120, kHookCountdownShowEntry = kHud + 0x124;
constexpr uint32_t kHookLevelSelect = kHud + 0x128, kHookLevelSelectEntry = kHud + 0x12C;
constexpr uint32_t kHookStateSpriteUpdate = kHud + 0x130, kHookStateSpriteUpdateEntry = kHud + 0x134;
constexpr uint32_t kHookGaugeFloat = kHud + 0x138, kHookGaugeFloatEntry = kHud + 0x13C;
constexpr uint32_t kHookScreenClear = kHud + 0x140, kHookScreenClearEntry = kHud + 0x144;
constexpr uint32_t kHookDistanceMarkers = kHud + 0x148, kHookDistanceMarkersEntry = kHud + 0x14C;
// Selector screens.
constexpr uint32_t kHookSelectorAnimate = kHud + 0x200, kHookSelectorAnimateEntry = kHud + 0x204;
constexpr uint32_t kHookSelectorConfirm = kHud + 0x208, kHookSelectorConfirmEntry = kHud + 0x20C;
constexpr uint32_t kHookSelectorFinish = kHud + 0x210, kHookSelectorFinishEntry = kHud + 0x214;
constexpr uint32_t kHookOptionScreenSetup = kHud + 0x218, kHookOptionScreenSetupEntry = kHud + 0x21C;
constexpr uint32_t kHookSubSelectorAnimate = kHud + 0x220, kHookSubSelectorAnimateEntry = kHud + 0x224;
constexpr uint32_t kHookSubSelectorConfirm = kHud + 0x228, kHookSubSelectorConfirmEntry = kHud + 0x22C;
// Times: (out string, time in 1/64 s) for the text, then the time displays.
constexpr uint32_t kFormatTimeText = kHud + 0x300;
constexpr uint32_t kHookPositionTimesShow = kHud + 0x308, kHookPositionTimesShowEntry = kHud + 0x30C;
constexpr uint32_t kHookTimeListEntry = kHud + 0x310, kHookTimeListEntryEntry = kHud + 0x314;
constexpr uint32_t kHookCapturedTimeShow = kHud + 0x318, kHookCapturedTimeShowEntry = kHud + 0x31C;
constexpr uint32_t kHookThreeTimesShow = kHud + 0x320, kHookThreeTimesShowEntry = kHud + 0x324;
constexpr uint32_t kHookTimePairShow = kHud + 0x328, kHookTimePairShowEntry = kHud + 0x32C;
constexpr uint32_t kHookResultShow = kHud + 0x330, kHookResultShowEntry = kHud + 0x334;
constexpr uint32_t kHookTwoTimesShow = kHud + 0x338, kHookTwoTimesShowEntry = kHud + 0x33C;
// Counter, selector set-up and marker.
constexpr uint32_t kHookHoldIndicator = kHud + 0x400, kHookHoldIndicatorEntry = kHud + 0x404;
constexpr uint32_t kHookSelectorSetup = kHud + 0x408, kHookSelectorSetupEntry = kHud + 0x40C;
constexpr uint32_t kHookThreeDigitCounter = kHud + 0x410, kHookThreeDigitCounterEntry = kHud + 0x414;
constexpr uint32_t kHookTwoDigitPositioned = kHud + 0x418, kHookTwoDigitPositionedEntry = kHud + 0x41C;
constexpr uint32_t kHookNumberText = kHud + 0x420, kHookNumberTextEntry = kHud + 0x424;
constexpr uint32_t kHookMarker = kHud + 0x428, kHookMarkerEntry = kHud + 0x42C;
// Loader address functions (kEmuBlock8MBAddress above).
constexpr uint32_t kLoaderTableEntryCount = kWindow + 0xD04;  // () -> 3190
constexpr uint32_t kLoaderTablePointer = kWindow + 0xD08;     // () -> guest address or 0
// Emulated addresses they map: the start of the mirror of the low 4 MB, and the loader's table.
constexpr uint32_t kEmuLowMirrorStart = 0x80200000;
constexpr uint32_t kEmuLoaderTable = 0x0283FBB4;

// ---- data the game image places ----
// The resource manager: the pointer to it while it exists (else 0), the record itself (276 bytes,
// built in place by the first reference) and the s32 count of start-up references.
constexpr uint32_t kResourceManagerPointer = 0x82B34F68;
constexpr uint32_t kResourceManagerStorage = 0x82B34F70;
constexpr uint32_t kResourceManagerRefCount = 0x82B35094;
// The emulated-event dispatcher (layout in hook_records.h), complete in the image: its listener list
// starts out empty and its exit thunk frees the list's storage.
constexpr uint32_t kEmuEventDispatcher = 0x82502548;
constexpr uint32_t kSpriteSlots = 0x82B35E28;  // 252 SpriteSlot records of 68 bytes

// ---- data (no image address fixes it: the subsystem's data window) ----
constexpr uint32_t kData = 0x7D100000;
constexpr uint32_t kFileSlots = kData + 0x000;             // 8 FileSlot records
constexpr uint32_t kPlatformWorkerConfig = kData + 0xA00;  // 36 bytes, read-only
// The load that last stepped without progress: handle, its state, tick count (ms) when it stopped.
constexpr uint32_t kResourceStallRecord = kData + 0xD28;  // 12 bytes
// Texts of the resource manager (values of this port).
constexpr uint32_t kResourcePrefixP = kData + 0xE00;     // 3 characters: names that may have a Q form
constexpr uint32_t kResourcePrefixQ = kData + 0xE04;     // 5 characters put in front of such a name
constexpr uint32_t kResourceSeparator = kData + 0xE0C;   // 1 character between a search root and a name
constexpr uint32_t kResourceLabelSource = kData + 0xE10; // heap labels of the three name copies
constexpr uint32_t kResourceLabelName = kData + 0xE30;
constexpr uint32_t kResourceLabelPath = kData + 0xE50;
constexpr uint32_t kResourceLabelStaging = kData + 0xE70;
constexpr uint32_t kResourceLabelInflate = kData + 0xE90;
constexpr uint32_t kResourceTextWait = kData + 0xEB0;         // a blocking wait during the game loop
constexpr uint32_t kResourceTextBadHeader = kData + 0xF00;    // (path) archive header magic wrong
constexpr uint32_t kResourceTextNoMember = kData + 0xF40;     // (name) member not in its archive
constexpr uint32_t kResourceTextNoAudioHandle = kData + 0xF80; // (path) audio data handle not opened

// ---- Native hooks' data (layouts in hook_records.h) ----
constexpr uint32_t kHookFlagBlock = kData + 0x1000;       // 48 bytes
// Game data of the hooks and the sprite slots (values of this port, laid by hooks/image_data).
constexpr uint32_t kSpriteSlotDefaults = kData + 0x8000;  // 252 records of 12 bytes
constexpr uint32_t kSpriteSlotReferenceText = kData + 0x8C00;  // a slot with this text draws nothing
constexpr uint32_t kSpriteSlotTextFormat = kData + 0x8C10;     // the one-argument text format
constexpr uint32_t kSpriteSlotAlphaScale = kData + 0x8C20;     // f32: opacity 1.0 to full alpha
constexpr uint32_t kHookFloats = kData + 0x8C40;               // f32 constants (hook_data offsets)
constexpr uint32_t kMarkerSlots = kData + 0x8D00;              // 29 slot numbers
constexpr uint32_t kDigitImagesD = kData + 0x8D80;             // 10 image keys
constexpr uint32_t kSoundEffectTable = kData + 0x9000;         // 169 {code, name}
constexpr uint32_t kSoundPairedTable = kData + 0x9600;         // 26 {code, name, alternative name}
constexpr uint32_t kSoundMusicTable = kData + 0x9800;          // 45 {code, name}
constexpr uint32_t kSoundNameTexts = kData + 0xA000;           // the tables' names

// Game data of the heads-up display handlers (values of this port, laid by hud/image_data;
// layouts in hud_records.h).
constexpr uint32_t kHudData = kData + 0xC000;

}  // namespace game::resources::addr

namespace game {
// The book's short name, the one alias of it (CONTRIBUTING.md lists them all).
namespace res = resources::addr;
}  // namespace game
