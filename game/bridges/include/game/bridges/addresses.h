#pragma once
// Guest addresses of the emulated-memory bridges (subsystem 14) that other subsystems and the
// host's hooks call, the guest data they keep, and the emulated machine's fixed addresses they read
// and write. Routines not built yet keep stand-ins in the table.

#include <cstdint>

namespace game::bridges::addr {

// The offscreen draw target's release: walks its array of 36-byte elements.
constexpr uint32_t kDrawTargetRelease = 0x821B7000;  // (target)
constexpr uint32_t kScan36ByteRecords = kDrawTargetRelease;

// No image address fixes these routines; they take the subsystem's window of the table.
constexpr uint32_t kWindow = 0x8F0E0000;

// ---- Fixed-address bridges and the work-RAM base ----
constexpr uint32_t kWorkRamBase = kWindow + 0x000;            // -> guest address of the work-RAM copy
constexpr uint32_t kEmuReadMode501460 = kWindow + 0x004;      // -> course number 0-2
constexpr uint32_t kBridgeReadByte501460 = kWindow + 0x008;   // -> the course byte
constexpr uint32_t kBridgeWriteByte501460 = kWindow + 0x00C;  // (value)
constexpr uint32_t kEmuStateByte501460 = kWindow + 0x010;     // -> the course byte
constexpr uint32_t kBridgeIsByte5010D8Set = kWindow + 0x014;  // -> 1 when nonzero
constexpr uint32_t kEmuIsByte5fe626One = kWindow + 0x018;     // -> 1 when exactly 1
constexpr uint32_t kBridgeReadHalf5FE5A8 = kWindow + 0x01C;   // -> the halfword, zero-extended
constexpr uint32_t kBridgeReadByte540027 = kWindow + 0x020;   // -> the slot count byte
constexpr uint32_t kBridgeReadWord501AB8 = kWindow + 0x024;   // -> the status word
constexpr uint32_t kEmuReadMode501a98 = kWindow + 0x028;      // -> the word, codes 1 and 2 exchanged
constexpr uint32_t kBridgeTestPhase21Or22 = kWindow + 0x02C;  // -> 1 in race phase 21 or 22
constexpr uint32_t kRewindEntityCount = kWindow + 0x030;      // -> entities per rewind slot
constexpr uint32_t kRewindObjectCount = kWindow + 0x034;      // -> objects per rewind slot
constexpr uint32_t kEmuSetFlag82502534 = kWindow + 0x038;     // (value) -> the byte stored
constexpr uint32_t kStateFlagsFirstOnly = kWindow + 0x03C;    // -> 1 when the first state flag is set and the second clear

// ---- State flags and the loaded state, reached by the mode block ----
constexpr uint32_t kStateFlagsSetRecording = kWindow + 0x040;
constexpr uint32_t kModeAuxRecordFromState = kWindow + 0x044;
constexpr uint32_t kPlaybackAtEnd = kWindow + 0x048;           // -> 1 once playback reached the recorded end
constexpr uint32_t kStateRecordC17CAddress = kWindow + 0x04C;  // -> the 8-byte state record
constexpr uint32_t kStateRecordC17CSet = kWindow + 0x050;      // (8-byte source)
// The mode's frame logic: the run's state flags and its record comparisons.
constexpr uint32_t kStateFlagsClear = kWindow + 0x058;
constexpr uint32_t kStateBlobSaveWantedUpdate = kWindow + 0x060;  // save-wanted byte = RunUnderStoredRecord
constexpr uint32_t kModeAuxPairFromRecordTable = kWindow + 0x064;

// ---- State records, run settings and the record comparisons ----
constexpr uint32_t kStateRecordC17CReset = kWindow + 0x400;
constexpr uint32_t kStateBlobSaveWanted = kWindow + 0x404;        // -> the save-wanted byte in mode 1, else 0
constexpr uint32_t kRunUnderStoredRecord = kWindow + 0x40C;       // -> 1 when the run beat the course's record
constexpr uint32_t kRunSettingsCapture = kWindow + 0x414;         // (record)
constexpr uint32_t kAuxRecordFromSettings = kWindow + 0x418;      // (settings)

// ---- Run recording and playback ----
constexpr uint32_t kRecordingEnsureBuffers = kWindow + 0x500;  // (recording)
constexpr uint32_t kRecordingSetupBuffers = kWindow + 0x504;
constexpr uint32_t kRunStartBridge = kWindow + 0x508;
constexpr uint32_t kRecordingStepBridge = kWindow + 0x50C;
constexpr uint32_t kSampleExtraBridgeA = kWindow + 0x510;
constexpr uint32_t kSampleExtraBridgeB = kWindow + 0x514;
constexpr uint32_t kPairLogCurrentFlag = kWindow + 0x518;   // -> the flag of the pair-log entry in playback
constexpr uint32_t kRecordingCancel = kWindow + 0x51C;
constexpr uint32_t kRecordingRestart = kWindow + 0x520;
constexpr uint32_t kRecordingPresent = kWindow + 0x524;     // -> 1 when a recording can be played
constexpr uint32_t kRecordingCaptureStep = kWindow + 0x528;  // (recording, step)
constexpr uint32_t kRecordingPlayStep = kWindow + 0x52C;     // (recording, step)

// ---- The state blob ----
constexpr uint32_t kStateBlobTransfer = kWindow + 0x600;          // (stream) -> 1 or 0
constexpr uint32_t kStateBlobSave = kWindow + 0x604;              // (stream, flag) -> 1 or 0
constexpr uint32_t kStateBlobLoad = kWindow + 0x608;              // (size, data) -> 1 or 0
constexpr uint32_t kStateBlobHeaderTransfer = kWindow + 0x60C;    // (record, stream) -> 1 or 0
constexpr uint32_t kStateRecordC17CTransfer = kWindow + 0x610;    // (record, stream) -> 1 or 0
constexpr uint32_t kStateRecordC17CFlagsTransfer = kWindow + 0x614;
constexpr uint32_t kStateRecordC17CTailTransfer = kWindow + 0x618;
constexpr uint32_t kRunSettingsTransfer = kWindow + 0x61C;
constexpr uint32_t kPairLogTransfer = kWindow + 0x620;
constexpr uint32_t kWordLogTransfer = kWindow + 0x624;
constexpr uint32_t kRecordingTransfer = kWindow + 0x628;
constexpr uint32_t kSampleEntryTransfer = kWindow + 0x62C;
constexpr uint32_t kEntityEntryTransfer = kWindow + 0x630;

// ---- Product tables and the course-bank copy ----
constexpr uint32_t kProductTableSetStep = kWindow + 0x100;   // (value) -> value
constexpr uint32_t kProductTableSetBase = kWindow + 0x104;   // (value) -> value
constexpr uint32_t kProductTableSetScale = kWindow + 0x108;  // (f1 = scale)
constexpr uint32_t kProductTableFill = kWindow + 0x10C;
constexpr uint32_t kEmuCopyBlockByMode = kWindow + 0x110;
constexpr uint32_t kEmuBankCopyToWindow = kWindow + 0x114;  // (emulated source address)

// ---- Rewind: state, ring and snapshots ----
constexpr uint32_t kRewindPrepare = kWindow + 0x200;
constexpr uint32_t kRewindFinish = kWindow + 0x204;
constexpr uint32_t kRewindReleaseBuffers = kWindow + 0x208;
constexpr uint32_t kRewindFrameBegin = kWindow + 0x20C;
constexpr uint32_t kRewindFrameEnd = kWindow + 0x210;
constexpr uint32_t kRewindSyncEntities = kWindow + 0x214;
constexpr uint32_t kRewindSyncObjects = kWindow + 0x218;
constexpr uint32_t kRewindSyncMisc = kWindow + 0x21C;
constexpr uint32_t kRewindRingSetup = kWindow + 0x220;        // (ring, entity count, object count)
constexpr uint32_t kRewindRingRelease = 0x821D5350;           // (ring)
constexpr uint32_t kRewindCaptureEntities = kWindow + 0x228;  // (ring)
constexpr uint32_t kRewindRestoreEntities = kWindow + 0x22C;  // (ring)
constexpr uint32_t kRewindCaptureObjects = kWindow + 0x230;   // (ring)
constexpr uint32_t kRewindRestoreObjects = kWindow + 0x234;   // (ring)
constexpr uint32_t kGlobalsSnapshotCapture = kWindow + 0x238;  // (record)
constexpr uint32_t kGlobalsSnapshotRestore = kWindow + 0x23C;  // (record)
constexpr uint32_t kMiscSnapshotCapture = kWindow + 0x240;     // (record)
constexpr uint32_t kMiscSnapshotRestore = kWindow + 0x244;     // (record)
constexpr uint32_t kEntitySnapshotCapture = kWindow + 0x248;   // (snapshot, emulated record)
constexpr uint32_t kEntitySnapshotRestore = kWindow + 0x24C;   // (snapshot, emulated record)

// ---- Rewind: browse control and queries ----
constexpr uint32_t kRewindIsBrowsing = kWindow + 0x300;         // -> the browsing byte
constexpr uint32_t kRewindUnlimited = kWindow + 0x304;          // -> 1 at an allowance of 20 or more
constexpr uint32_t kRewindAllowanceShown = kWindow + 0x308;     // -> the allowance to display
constexpr uint32_t kBridgeTestPhase22Ready = kWindow + 0x30C;   // -> 1 when a rewind may run now
constexpr uint32_t kRewindAvailable = kWindow + 0x310;          // -> 1 when a browse may begin
constexpr uint32_t kRewindBrowseBegin = kWindow + 0x314;
constexpr uint32_t kRewindRequestStepBack = kWindow + 0x318;    // -> 1 when a step is pending
constexpr uint32_t kRewindRequestStepForward = kWindow + 0x31C; // -> 1 when a step is pending
constexpr uint32_t kRewindAtLatest = kWindow + 0x320;           // -> 1 at the newest snapshot
constexpr uint32_t kRewindBrowseEnd = kWindow + 0x324;
constexpr uint32_t kRewindRingSettle = kWindow + 0x328;         // (ring) -> 0 after a committed rewind
constexpr uint32_t kRewindRingClear = kWindow + 0x32C;

// ---- The in-race pause controller, its menu, rewind view and overlay ----
constexpr uint32_t kPauseControllerConstruct = 0x821B6D60;  // (controller) -> controller
constexpr uint32_t kPauseControllerDestruct = 0x821B6E88;   // (controller)
constexpr uint32_t kPauseControllerStart = 0x821B4680;      // registers the instance under the running object
constexpr uint32_t kPauseControllerInitialiser = 0x824FBC28;
constexpr uint32_t kPauseControllerInitialiserSlot = 88;
constexpr uint32_t kPauseControllerExitThunk = 0x824FE0C8;
// No image address fixes these routines; they take the subsystem's window.
constexpr uint32_t kPauseControllerStop = kWindow + 0x2000;
constexpr uint32_t kPauseControllerDeletingDestruct = kWindow + 0x2004;  // (controller, flags) -> controller
constexpr uint32_t kPauseControllerStartStep = kWindow + 0x2008;         // (controller) -> 1
constexpr uint32_t kPauseControllerUpdateStep = kWindow + 0x200C;        // (controller) -> 1 ends it
constexpr uint32_t kPauseControllerEndStep = kWindow + 0x2010;           // (controller) -> 1
constexpr uint32_t kPauseControllerDraw = kWindow + 0x2014;              // (controller)
constexpr uint32_t kPauseControllerStep = kWindow + 0x2018;              // (controller) -> 1 ends it
constexpr uint32_t kPauseRequestCheck = kWindow + 0x201C;                // (controller) -> next state
constexpr uint32_t kPauseResumeEffects = kWindow + 0x2020;               // (controller)
constexpr uint32_t kPauseMenuChoiceToState = kWindow + 0x2024;           // (controller) -> next state
constexpr uint32_t kPauseScoreUploadStart = kWindow + 0x2028;            // (controller) -> next state
constexpr uint32_t kPauseShowRewindPicture = kWindow + 0x202C;           // (controller, kind) -> 1 changed
constexpr uint32_t kPauseRewindInputStep = kWindow + 0x2030;             // (controller) -> 1 leaves the view
constexpr uint32_t kPauseMenuSetup = kWindow + 0x2034;                   // (menu, player, kind)
constexpr uint32_t kPauseMenuOpen = kWindow + 0x2038;                    // (menu) -> 1
constexpr uint32_t kPauseMenuUpdate = kWindow + 0x203C;                  // (menu) -> 1 finished
constexpr uint32_t kPauseMenuAcceptMove = kWindow + 0x2040;              // (menu, direction) -> 1 accepted
constexpr uint32_t kPauseMenuConfirm = kWindow + 0x2044;                 // (menu, player)
constexpr uint32_t kPauseMenuDraw = kWindow + 0x2048;                    // (menu)
// Guest data and image data of the pause controller.
constexpr uint32_t kPauseController = 0x82B3C664;  // PauseController (pause_layout.h)
constexpr uint32_t kPauseControllerVtable = 0x82074FA0;
constexpr uint32_t kPauseMenuVtable = 0x82074F14;
constexpr uint32_t kPauseControllerName = 0x82074EC0;
constexpr uint32_t kPauseMenuName = 0x82074F84;
constexpr uint32_t kPauseLayerNameFlagC = 0x82074EC8;
constexpr uint32_t kPauseLayerNameBanner = 0x82074F90;
constexpr uint32_t kPauseLayerNameDialog = 0x82074EE8;
constexpr uint32_t kPauseLayerNameUpload = 0x82074F64;
constexpr uint32_t kPauseLayerNameUploadFailed = 0x82074F50;
constexpr uint32_t kPauseDialogNameRestart = 0x82074F70;
constexpr uint32_t kPauseDialogNameUploadFailed = 0x82074F58;
constexpr uint32_t kPauseDialogNameQuit = 0x82074F3C;
constexpr uint32_t kPauseDialogNameRewind = 0x82074EF8;
constexpr uint32_t kPauseQuitOverlayWord = 0x820785E8;  // u32 posted with the quit's overlay request
constexpr uint32_t kPausePlainFormat = 0x820470CC;      // one string
constexpr uint32_t kPauseNumberFormat = 0x820471A0;     // one number
constexpr uint32_t kPauseLegendFormat = 0x82074ED4;     // the legend's first column
constexpr uint32_t kPauseTitleWidth = 0x82047118;       // f32
constexpr uint32_t kPauseTitleHeight = 0x820470DC;      // f32
constexpr uint32_t kPauseListFontSize = 0x82046A70;     // f32
constexpr uint32_t kPauseListExtraX = 0x82046A6C;       // f32
constexpr uint32_t kPauseBannerExtraX = 0x82046A68;     // f32
constexpr uint32_t kPauseCounterOffsetX = 0x82074EDC;   // f32
constexpr uint32_t kPauseCounterOffsetY = 0x82074EE0;   // f32
constexpr uint32_t kPauseSymbolOffsetX = 0x82074EE4;    // f32
constexpr uint32_t kPauseLegendColumn = 0x8205A880;     // f32

// ---- The offscreen draw target and two start-up leftovers ----
constexpr uint32_t kDrawTargetInstance = 0x821B77C0;   // -> the target, constructed on first use
constexpr uint32_t kDrawTargetExitThunk = 0x824FE0D8;
constexpr uint32_t kStartupStringTemp = 0x821BB210;
constexpr uint32_t kStartupStringTempInitialiser = 0x824FBD00;
constexpr uint32_t kStartupStringTempInitialiserSlot = 92;
// No image address fixes these routines; they take the subsystem's window.
constexpr uint32_t kDrawTargetSetup = kWindow + 0x2100;          // (target, w1, h1, w2, h2)
constexpr uint32_t kDrawTargetBegin = kWindow + 0x2104;          // (target)
constexpr uint32_t kDrawTargetEnd = kWindow + 0x2108;            // (target)
constexpr uint32_t kDrawTargetPresent = kWindow + 0x210C;        // (target)
constexpr uint32_t kDrawTarget2DState = kWindow + 0x2110;        // ()
constexpr uint32_t kDrawTargetQuad = kWindow + 0x2114;           // (target, texture, flag)
constexpr uint32_t kDrawTargetComputeExtents = kWindow + 0x2118; // (target)
constexpr uint32_t kStartupClassDestroy = kWindow + 0x211C;      // (object, flags) -> object
constexpr uint32_t kDrawTarget = 0x82B3CA9C;       // DrawTarget (pause_layout.h)
constexpr uint32_t kDrawTargetGuard = 0x82B3CAF8;  // bit 0: constructed
// The target's one render target, the member at draw_target::kElements (a RenderTarget of the
// text and draw components); the exit-time destructor of that static member works on it.
constexpr uint32_t kDrawTargetRenderTarget = kDrawTarget + 0x04;
// The frame stage list calls the draw target its post-effect target: the same routines.
constexpr uint32_t kPostEffectGet = kDrawTargetInstance;      // () -> the target
constexpr uint32_t kPostEffectSetup = kDrawTargetSetup;       // (target, width, height, second width, second height)
constexpr uint32_t kPostEffectBegin = kDrawTargetBegin;       // (target)
constexpr uint32_t kPostEffectEnd = kDrawTargetEnd;           // (target)
constexpr uint32_t kPostEffectDraw = kDrawTargetPresent;      // (target)
constexpr uint32_t kPostEffectRelease = kDrawTargetRelease;   // (target)
constexpr uint32_t kStartupStringObject = 0x82B59FE4;
constexpr uint32_t kStartupStringText = 0x82075018;
constexpr uint32_t kStartupClassVtable = 0x82075010;

// ---- Guest data ----
constexpr uint32_t kRewindState = 0x82E1C140;  // RewindState; its RewindRing at +8
constexpr uint32_t kRewindRing = 0x82E1C148;
constexpr uint32_t kProductTableParams = 0x82502528;
constexpr uint32_t kEmuFlag82502534 = 0x82502534;
// The run's state records and its recording.
constexpr uint32_t kStateBlobSaveWantedByte = 0x82E1C178;  // u8
constexpr uint32_t kStateRecordC17C = 0x82E1C17C;          // StateRecordC17C
constexpr uint32_t kRunSettings = 0x82E1C190;              // RunSettings
constexpr uint32_t kStateFlags = 0x82E1C194;               // StateFlags
constexpr uint32_t kPairLog = 0x82E1C198;                  // PairLog
constexpr uint32_t kWordLog = 0x82E1C600;                  // WordLog
constexpr uint32_t kRecording = 0x82E1CB08;                // Recording
// Image data: the name strings that tag the recording's two arrays.
constexpr uint32_t kRecordingSampleTag = 0x82076848;
constexpr uint32_t kRecordingEntityTag = 0x8207683C;
// Image data: the entity counts of course codes 0, 1 and 2 (three big-endian words).
constexpr uint32_t kRewindEntityCounts = 0x82076830;
// Image data: the name strings that tag the rewind buffers' allocations.
constexpr uint32_t kRewindEntityBufferTag = 0x82076820;
constexpr uint32_t kRewindGlobalsBufferTag = 0x82076814;
constexpr uint32_t kRewindMiscBufferTag = 0x82076804;
constexpr uint32_t kRewindBlockBufferTag = 0x820767F4;
constexpr uint32_t kRewindObjectBufferTag = 0x820767E4;

// No image address fixes this data; it takes the subsystem's data window. The rewind ring's record
// of the sizes its two count-dependent buffers were allocated with, and the bridges' once-only log
// marks (guest data, so each run of the program starts afresh).
constexpr uint32_t kDataWindow = 0x7CE00000;
constexpr uint32_t kRewindBufferSizes = kDataWindow + 0x000;  // RewindBufferSizes (16 bytes)
constexpr uint32_t kBridgeLogMarks = kDataWindow + 0x010;     // one byte per once-only message

// ---- The link bridge and the snapshot and track steps the emulated program's hooks call ----
constexpr uint32_t kBridgeFloatA = kWindow + 0xC00;             // -> f1, the bridge block's factor A
constexpr uint32_t kBridgeFloatB = kWindow + 0xC04;             // -> f1, factor B
constexpr uint32_t kBridgeSlotMaskTest = kWindow + 0xC08;       // (slot index) -> 1 when its mask bit is set
constexpr uint32_t kBridgeLinkTimingStep = kWindow + 0xC0C;
constexpr uint32_t kBridgeLinkPublishBlock = kWindow + 0xC10;
constexpr uint32_t kBridgeLinkDispatch = kWindow + 0xC14;
constexpr uint32_t kBridgeLinkSlotExchange = kWindow + 0xC18;
constexpr uint32_t kBridgeLinkSlotUpdate = kWindow + 0xC1C;
constexpr uint32_t kBridgeLinkMaskFromRecord = kWindow + 0xC20;
constexpr uint32_t kBridgeLinkMaxSlotValue = kWindow + 0xC24;   // -> a 16-bit value
constexpr uint32_t kBridgeLinkFloatStep = kWindow + 0xC28;
constexpr uint32_t kBridgeLinkMarkC1A = kWindow + 0xC2C;
constexpr uint32_t kBridgeLinkSlotPair = kWindow + 0xC30;       // (first slot entry, second slot entry)
constexpr uint32_t kBridgeSyncWord5010D0 = kWindow + 0xC34;
constexpr uint32_t kBridgeScanSlotTable = kWindow + 0xC38;      // (byte) -> 1 when every active slot is ready

// ---- The contact pass's pair test ----
constexpr uint32_t kBridgeSlotPairUsable = kWindow + 0xD00;  // (slot entry X, slot entry Y) -> 1 or 0


// ---- The linked race: slot records, the bridge block and their reset ----
constexpr uint32_t kBridgeReset = kWindow + 0xE00;
constexpr uint32_t kBridgeSlotOrderReset = kWindow + 0xE04;
// (record): its image address, where the game's other pieces call it; it also still stands at the
// window address it had.
constexpr uint32_t kBridgeSlotRecordInit = 0x821BB168;
constexpr uint32_t kBridgeSlotRecordInitWindowEntry = kWindow + 0xE08;
constexpr uint32_t kBridgeSlotRecordsInit = kWindow + 0xE0C;    // start-up: records 7 to 0
constexpr uint32_t kBridgeSlotSamplesInit = kWindow + 0xE10;    // start-up: previous samples cleared
constexpr uint32_t kBridgeLinkIntoRecord = kWindow + 0xE14;     // (record, other slot entry)
constexpr uint32_t kSlotHistoryAdvance = kWindow + 0xE18;       // (record, slot object)
constexpr uint32_t kSlotHistoryRestore = kWindow + 0xE1C;       // (record, entry or 0)
constexpr uint32_t kSlotHistoryCapture = kWindow + 0xE20;       // (record, replay step)
constexpr uint32_t kSlotLinkOffsetsSave = kWindow + 0xE24;      // (record)
constexpr uint32_t kSlotLinkOffsetsApply = kWindow + 0xE28;     // (record)
// Image data: the f32 that blends a recaptured x and z with the stored ones.
constexpr uint32_t kBridgeBlendFactor = 0x82000A80;
// BridgeSlotPairValid is the contact pass's pair test, kBridgeSlotPairUsable.
constexpr uint32_t kBridgeBlock = 0x82B3CB00;        // BridgeBlock (128 bytes)
constexpr uint32_t kSlotPrevSamples = 0x82B3CB80;    // SlotPrevSample x 8 (80 bytes each)
constexpr uint32_t kBridgeSlotRecords = 0x82B3CE00;  // BridgeSlotRecord x 8 (14,908 bytes each)

// ---- The linked race: replay, samples, link clock, ranking and path sync ----
// The hooks' bridge entries are these routines under the names the hook table gives them.
constexpr uint32_t kSlotReplayFrame = kBridgeLinkDispatch;
constexpr uint32_t kBridgeClockUpdate = kBridgeLinkTimingStep;
constexpr uint32_t kBridgePublishClock = kBridgeLinkPublishBlock;
constexpr uint32_t kUnlistedObjectPathSync = kBridgeLinkSlotExchange;
constexpr uint32_t kBridgeRankSlots = kBridgeLinkSlotUpdate;
constexpr uint32_t kBridgeTakeSlotMask = kBridgeLinkMaskFromRecord;
constexpr uint32_t kBridgeMaxProgress = kBridgeLinkMaxSlotValue;
constexpr uint32_t kBridgeGapFactors = kBridgeLinkFloatStep;
constexpr uint32_t kBridgeRaiseStationFlag = kBridgeLinkMarkC1A;
constexpr uint32_t kSlotSampleRead = kWindow + 0xE2C;         // (sample, slot object, slot)
constexpr uint32_t kSlotSampleExtrapolate = kWindow + 0xE30;  // (sample)
constexpr uint32_t kSlotSampleStep = kWindow + 0xE34;         // (sample, target clock, payload or 0)
constexpr uint32_t kSlotSampleCommit = kWindow + 0xE38;       // (sample)
constexpr uint32_t kSlotLapUpdate = kWindow + 0xE3C;          // (slot object)
constexpr uint32_t kBridgeGatherSlotClocks = kWindow + 0xE40;
constexpr uint32_t kBridgeAnyStationFlagged = kWindow + 0xE44;  // -> 1 or 0
constexpr uint32_t kPathNodeAdvance = kWindow + 0xE48;          // (object, node, span, step) -> node
// Image data of the linked race (single floats unless marked); 0.0, 1.0 and -1.0 are the
// coprocessor's cells.
constexpr uint32_t kOutOfRaceCoordinate = 0x82074FC0;
constexpr uint32_t kOutOfRaceSpacing = 0x82046A64;
constexpr uint32_t kSpeedRateBlend = 0x82072E2C;
constexpr uint32_t kAngleScale = 0x82074FC8;       // f64 radians per 16-bit angle unit
constexpr uint32_t kRadiansToAngle = 0x82075000;   // f64
constexpr uint32_t kSlotSpeedScale = 0x82074FFC;
constexpr uint32_t kGapFactorTable = 0x82074FD8;   // f32 indexed by the slot count (0-8)
constexpr uint32_t kGapFactorScale = 0x82044684;
constexpr uint32_t kGapFactorEpsilon = 0x82074FBC;
constexpr uint32_t kGapFactorTopA = 0x82074FD4;
constexpr uint32_t kGapFactorTopB = 0x82074FD0;

// ---- The machine task's names for the bridges' frame steps and the recording's set-up ----
// The machine frame's two bridge steps are the rewind ring's frame steps (the ring's phase-21/22
// capture before the frame, its counters and step requests after it), and the state buffers are
// the run recording's two arrays.
constexpr uint32_t kBridgeFramePre = kRewindFrameBegin;
constexpr uint32_t kBridgeFramePost = kRewindFrameEnd;
constexpr uint32_t kStateBuffersAlloc = kRecordingSetupBuffers;

}  // namespace game::bridges::addr

// Fixed addresses of the emulated machine (work RAM is emulated 0x500000-0x5FFFFF, little-endian).
namespace game::bridges::emu {

constexpr uint32_t kWorkRamStart = 0x500000;
constexpr uint32_t kWorkRamEnd = 0x600000;

constexpr uint32_t kPhase = 0x5010A0;            // u8 phase of the emulated program
constexpr uint32_t kResultWord = 0x5010A8;       // u32 130 once a mode-1 or mode-3 race has a result
constexpr uint32_t kCounter = 0x5010CC;          // u32 frame counter that paces the rewind ring
constexpr uint32_t kFlag5010D8 = 0x5010D8;       // u8
constexpr uint32_t kSpeedUnit = 0x501054;        // u16; 16 or more sets a pair-log entry's flag
constexpr uint32_t kRunStartWord = 0x5010B0;     // u32 cleared at run start
constexpr uint32_t kRunSetting0 = 0x501464;      // u8; nonzero sets run setting 0
constexpr uint32_t kRunStartByte = 0x503680;     // u8 cleared at run start
constexpr uint32_t kEntity0 = 0x501220;          // u32 address of entity 0's record
constexpr uint32_t kEntityTable = 0x501224;      // u32 T: entities 1 and up at T + (i - 1) x S
constexpr uint32_t kEntityStrideOffset = 8;      // S is the word at T + 8
constexpr uint32_t kObjectTable = 0x501254;      // u32 O: object k at O + 128 x (k + 1)
constexpr uint32_t kMiscRecord = 0x501270;       // u32 Q
constexpr uint32_t kCourseByte = 0x501460;       // u8 course code (1 and 2 exchanged)
constexpr uint32_t kStatusWord501854 = 0x501854; // u32; bit 0 set outside a running race
constexpr uint32_t kSingleEntity = 0x501A80;     // u16; nonzero selects a single entity
constexpr uint32_t kRewindHold = 0x501A8C;       // u32; nonzero empties the rewind ring
constexpr uint32_t kMode501A98 = 0x501A98;       // u32 codes 1 and 2 in the emulated order
constexpr uint32_t kStatus501AB8 = 0x501AB8;     // u32
constexpr uint32_t kBlock = 0x503600;            // 25 words of the block snapshot
constexpr uint32_t kSlotCount = 0x540027;        // u8
constexpr uint32_t kLocalSlot = 0x501088;        // u8 local slot index
constexpr uint32_t kObjectCount = 0x501080;      // s32 objects in the slot-object table
constexpr uint32_t kGateWord = 0x501090;         // u32; bits 19-26 enable the replay, 19-22 the linked mode
constexpr uint32_t kPhaseNext = 0x5010A4;        // u8 phase the emulated program moves to
constexpr uint32_t kCountdown = 0x5010D0;        // s32 countdown word of the linked race
constexpr uint32_t kStepArgument = 0x501204;     // u32 register 29 of every replayed step
constexpr uint32_t kCommitParams = 0x501100;     // four u32 parameter words of the commit's settling
constexpr uint32_t kLapLength = 0x501434;        // u16
constexpr uint32_t kReplayHalfA = 0x501A02;      // u16 kept across the replay
constexpr uint32_t kReplayHalfB = 0x501A04;      // u16
constexpr uint32_t kSlotCommitProcedure = 0xF2F0;  // emulated procedure that ends a committed slot's frame
constexpr uint32_t kHalf5FE5A8 = 0x5FE5A8;       // u16
constexpr uint32_t kFlag5FE626 = 0x5FE626;       // u8

// Product tables: three tables of 32 rows of 512 bytes (64 used 16-bit entries per row).
constexpr uint32_t kProductTables[3] = {0x1810000, 0x1814000, 0x1818000};
// Course banks of 1 MB (16-bit words) and the two windows they are copied into.
constexpr uint32_t kCourseBank0 = 0x2200000;
constexpr uint32_t kCourseBank1 = 0x2300000;
constexpr uint32_t kCourseBank2 = 0x2400000;
constexpr uint32_t kWindow16 = 0x12200000;
constexpr uint32_t kWindow32 = 0x12600000;

}  // namespace game::bridges::emu

namespace game {
// The book's short name, the one alias of it (CONTRIBUTING.md lists them all).
namespace br = bridges::addr;
}  // namespace game
