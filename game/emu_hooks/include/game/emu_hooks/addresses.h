#pragma once
// Guest addresses of the emulated-program hooks and the mode state (subsystem 12) that other
// subsystems call.

#include <cstdint>

namespace game::emu_hooks::addr {

// No image address fixes these routines; they take the subsystem's window of the table.
constexpr uint32_t kWindow = 0x8F0C0000;
constexpr uint32_t kGetMode = kWindow + 0x000;    // -> the mode word (0-6)
constexpr uint32_t kModeFlagC = kWindow + 0x004;  // -> the mode block's third flag byte

constexpr uint32_t kModeIsZero = kWindow + 0x008;  // -> 1 when the mode word is 0

// (hook slot) -> the bytes the emulated instruction pointer advances; called by the CPU's hook
// instruction.
constexpr uint32_t kRunNativeHook = kWindow + 0x00C;

constexpr uint32_t kModeFlagA = kWindow + 0x010;          // -> the mode block's first flag byte
constexpr uint32_t kModeFourParamByte2 = kWindow + 0x014; // -> parameter byte 2 in mode 4, else 0
constexpr uint32_t kInstallHooks = kWindow + 0x018;       // patches the hook words into program memory

// ---- Hook table and dispatch ----
constexpr uint32_t kHookSlotInstructionLength = kWindow + 0x020;  // (slot) -> 4 or 8
constexpr uint32_t kHookCapturedValue = kWindow + 0x024;          // () -> capture word A
constexpr uint32_t kHookCapturedValueB = kWindow + 0x028;         // () -> capture word B

// ---- State stream (argument: the stream; transfers: (stream, variable) -> 1 or 0) ----
constexpr uint32_t kStateStreamInitWrite = kWindow + 0x100;  // (stream) -> stream
constexpr uint32_t kStateStreamOpenRead = kWindow + 0x104;   // (stream, size, data)
constexpr uint32_t kStateStreamReset = kWindow + 0x108;
constexpr uint32_t kStateStreamData = kWindow + 0x10C;       // (stream) -> bytes
constexpr uint32_t kStateStreamSize = kWindow + 0x110;       // (stream) -> byte count
constexpr uint32_t kStateStreamU8 = kWindow + 0x114;
constexpr uint32_t kStateStreamBool = kWindow + 0x118;
constexpr uint32_t kStateStreamU16 = kWindow + 0x11C;
constexpr uint32_t kStateStreamU32 = kWindow + 0x120;
constexpr uint32_t kStateStreamF32 = kWindow + 0x124;

// ---- Mode block: queries ----
constexpr uint32_t kModeIsTwo = kWindow + 0x200;
constexpr uint32_t kModeFrameLatch = kWindow + 0x208;
constexpr uint32_t kModeLowParamByte = kWindow + 0x20C;
constexpr uint32_t kModeFourParams = kWindow + 0x210;       // -> the parameter bytes in mode 4, else 0
constexpr uint32_t kModeFourInPhase = kWindow + 0x214;
constexpr uint32_t kModeRunActiveInPhase = kWindow + 0x218;
constexpr uint32_t kModeBeforePhase19 = kWindow + 0x21C;
constexpr uint32_t kModeBlockFloat = kWindow + 0x220;        // -> f1
constexpr uint32_t kModeDispatchQuery = kWindow + 0x224;     // (value) -> value
constexpr uint32_t kModeParamSpan = kWindow + 0x228;
constexpr uint32_t kModeScaleValue = kWindow + 0x22C;        // (f1) -> f1
constexpr uint32_t kModeParamFactor = kWindow + 0x230;       // (a, b) -> f1
constexpr uint32_t kModeAuxPairDiffers = kWindow + 0x234;
constexpr uint32_t kModeAuxPairAddress = kWindow + 0x238;
constexpr uint32_t kModeObjectGone = kWindow + 0x23C;

// ---- Mode block: setters and transitions ----
constexpr uint32_t kModeSet = kWindow + 0x280;               // (mode, five parameter bytes)
constexpr uint32_t kModeSetTwo = kWindow + 0x284;            // (16-bit {category, index})
constexpr uint32_t kModeSetFour = kWindow + 0x288;           // (three parameter bytes)
constexpr uint32_t kModeEnterSix = kWindow + 0x28C;
constexpr uint32_t kModeSaveCurrent = kWindow + 0x290;
constexpr uint32_t kModeRestoreSaved = kWindow + 0x294;
constexpr uint32_t kModeUseLoadedState = kWindow + 0x298;
constexpr uint32_t kModeApplyToMachine = kWindow + 0x29C;
constexpr uint32_t kModeSetAuxRecord = kWindow + 0x2A0;      // (16-byte record)
constexpr uint32_t kModeSetAuxPair = kWindow + 0x2A4;        // (8-byte record)
constexpr uint32_t kModeSetFlagB = kWindow + 0x2A8;
constexpr uint32_t kModeFrameCounterReset = kWindow + 0x2AC;
constexpr uint32_t kModeFrameCounterStep = kWindow + 0x2B0;
constexpr uint32_t kParamTripleClear = kWindow + 0x2B4;      // (three bytes)
constexpr uint32_t kParamTripleDefault = kWindow + 0x2B8;    // (three bytes)
constexpr uint32_t kModeBlockSerialize = kWindow + 0x2BC;    // (stream) -> 1 or 0
constexpr uint32_t kModeSerialize = kWindow + 0x2C0;         // (stream, mode word) -> 1 or 0
constexpr uint32_t kModeObjectAttach = 0x82142588;
// The countdown object's overrides.
constexpr uint32_t kModeObjectStart = kWindow + 0x2E0;
constexpr uint32_t kModeObjectUpdate = kWindow + 0x2E4;
constexpr uint32_t kModeObjectEnd = kWindow + 0x2E8;
// The statics: the registry holder and the countdown object, built before the game starts.
constexpr uint32_t kModeHolderInitialiser = 0x824FAC30;
constexpr uint32_t kModeHolderExit = 0x824FD9D8;
constexpr uint32_t kModeObjectInitialiser = 0x824FAC68;
constexpr uint32_t kModeObjectExit = 0x824FD9E8;
constexpr uint32_t kModeHolderInitialiserSlot = 24;
constexpr uint32_t kModeObjectInitialiserSlot = 25;

// ---- Parameter record and sprite-control block, reached by the mode block ----
constexpr uint32_t kParamRecordSetUp = kWindow + 0x300;         // (16-bit {category, index})
constexpr uint32_t kParamRecordModeTwoQuery = kWindow + 0x304;  // -> 1 or 0
constexpr uint32_t kParamRecordScale = kWindow + 0x308;         // -> f1, the record's scale
constexpr uint32_t kSpriteControlReset = kWindow + 0x30C;

// ---- Parameter record queries, texts and progress ----
constexpr uint32_t kParamRecordTime = kWindow + 0x400;
constexpr uint32_t kParamRecordSelector = kWindow + 0x404;
constexpr uint32_t kParamRecordCountPlusOne = kWindow + 0x408;
constexpr uint32_t kParamRecordHoldFlag = kWindow + 0x40C;
constexpr uint32_t kParamExtraNonZero = kWindow + 0x410;
constexpr uint32_t kParamExtraZero = kWindow + 0x414;
constexpr uint32_t kParamModeIsTwo = kWindow + 0x418;
constexpr uint32_t kParamExtraHalfOr = kWindow + 0x41C;             // (fallback) -> value
constexpr uint32_t kParamExtraScaledToRegister = kWindow + 0x420;   // (emulated register)
constexpr uint32_t kParamSetSummary = kWindow + 0x424;              // (out, category, index)
constexpr uint32_t kParamSetTitleText = kWindow + 0x428;            // (category, index) -> text
constexpr uint32_t kParamSetNameText = kWindow + 0x42C;             // (category, index) -> text
constexpr uint32_t kParamSetProgressAdvance = kWindow + 0x430;
constexpr uint32_t kParamGoalAMet = kWindow + 0x434;                // (goal A of a record) -> 1 or 0
// ---- Sprite-control block: queries and marks, mode-2 goals, start countdown, mark entries ----
constexpr uint32_t kSpriteSequenceStep = kWindow + 0x500;
constexpr uint32_t kSpriteSequenceFourth = kWindow + 0x504;
constexpr uint32_t kSpriteBlockFlag = kWindow + 0x508;
constexpr uint32_t kSpriteBlockByte1 = kWindow + 0x50C;
constexpr uint32_t kSpriteShowOnce = kWindow + 0x510;        // (sprite slot)
constexpr uint32_t kSpriteBlockSetWord8 = kWindow + 0x514;   // (value) -> the record's end flag
constexpr uint32_t kSpriteMarkSet = kWindow + 0x518;         // (mark 1-10)
constexpr uint32_t kSpriteMarksComplete = kWindow + 0x51C;
constexpr uint32_t kEmptyRoutine = kWindow + 0x520;
constexpr uint32_t kParamGoalsEvaluate = kWindow + 0x540;
constexpr uint32_t kParamGoalBMet = kWindow + 0x544;         // (goal B of a record) -> 1 or 0
constexpr uint32_t kParamGoalCMet = kWindow + 0x548;         // (goal C of a record) -> 1 or 0
constexpr uint32_t kThresholdTrackStep = kWindow + 0x54C;    // (tracker)
constexpr uint32_t kCountdownToRegisters = kWindow + 0x550;
constexpr uint32_t kParamStartGate = kWindow + 0x554;
constexpr uint32_t kMarkEntrySetUp = kWindow + 0x558;        // (n) -> 1 or 0
// ---- The mode's frame logic and run transitions ----
constexpr uint32_t kEmuChainClearTopBit = kWindow + 0x600;   // (emulated chain, count)
constexpr uint32_t kModeFrameUpdate = kWindow + 0x604;
constexpr uint32_t kModeRunFinish = kWindow + 0x608;
constexpr uint32_t kModeAuxRecordToMachine = kWindow + 0x60C;
constexpr uint32_t kModeParamsToMachine = kWindow + 0x610;
constexpr uint32_t kModeConditionalUpdate = kWindow + 0x614;  // (submit)
constexpr uint32_t kModeEventCount = kWindow + 0x618;         // (entry byte)
constexpr uint32_t kAwardForActiveUser = kWindow + 0x61C;     // (award)
constexpr uint32_t kModeDistanceStep = kWindow + 0x620;
constexpr uint32_t kModeLineAward = kWindow + 0x624;
constexpr uint32_t kModeDistanceAccumulate = kWindow + 0x628; // (record: total, x, y, z)
constexpr uint32_t kEmuPlayerPosition = kWindow + 0x62C;      // (three floats out)
constexpr uint32_t kEmuLineDistanceSq = kWindow + 0x630;      // -> f1
constexpr uint32_t kMachineDisplayStep = kWindow + 0x634;
constexpr uint32_t kFormatLetterNumber = kWindow + 0x638;           // (out string, index, n)
constexpr uint32_t kFormatTimeMinSecHundredths = kWindow + 0x63C;  // (out string, time in 1/64 s)
constexpr uint32_t kModeForwardToScreen = kWindow + 0x640;       // (value)

// ---- Pad vibration effects ----
constexpr uint32_t kVibrationStart = kWindow + 0x700;  // (effect, force, f1 scale)
constexpr uint32_t kVibrationFrameStep = kWindow + 0x704;
constexpr uint32_t kVibrationReset = kWindow + 0x708;

// ---- Capture, constant and random hooks ----
constexpr uint32_t kRandomRingPick = kWindow + 0x800;  // -> a value of the pick table

// ---- Native hook handlers: the hook list names them by these addresses ----
constexpr uint32_t kHookSnapshotStepA = 0x82144438;
constexpr uint32_t kHookFrameBridgeSteps = 0x821444A8;
constexpr uint32_t kHookSnapshotRestart = 0x82144538;
constexpr uint32_t kHookSnapshotStepC = 0x821445B8;
constexpr uint32_t kHookTrackStepB = 0x82144628;
constexpr uint32_t kHookStateFlagsAdjust = 0x82144698;
constexpr uint32_t kHookTrackStepC = 0x82144730;
constexpr uint32_t kHookPadSkip = 0x821447A0;
constexpr uint32_t kHookPadAdjust3 = 0x82144860;
constexpr uint32_t kHookReturnBeforePhase19 = 0x82144938;
constexpr uint32_t kHookCaptureClear = 0x821449C0;
constexpr uint32_t kHookModeFiveBroadcast = 0x82144A30;
constexpr uint32_t kHookScaleRegister3 = 0x82144AE8;
constexpr uint32_t kHookSpanToRegister3 = 0x82144B50;
constexpr uint32_t kHookModeFourTable5 = 0x82144BD8;
constexpr uint32_t kHookModeFourTable3 = 0x82144C98;
constexpr uint32_t kHookModeFourClear3 = 0x82144D48;
constexpr uint32_t kHookModeFourMusicOrGoals = 0x82144DC0;
constexpr uint32_t kHookModeThreeClear4 = 0x82144E80;
constexpr uint32_t kHookLoadCaptureB16 = 0x82144EE8;
constexpr uint32_t kHookStoreCaptureA3 = 0x82144F78;
constexpr uint32_t kHookStoreCaptureA5 = 0x82145008;
constexpr uint32_t kHookLoadCaptureA16 = 0x82145098;
constexpr uint32_t kHookLoadCaptureA3 = 0x82145128;
constexpr uint32_t kHookLoadCaptureA4 = 0x821451B8;
constexpr uint32_t kHookTimeAfter16 = 0x82145248;
constexpr uint32_t kHookTimeBefore3 = 0x821452D8;
constexpr uint32_t kHookSelectorTo17 = 0x82145360;
constexpr uint32_t kHookCountTo18 = 0x821453E8;
constexpr uint32_t kHookExtraNonZeroSkip = 0x82145460;
constexpr uint32_t kHookExtraState3 = 0x821454F8;
constexpr uint32_t kHookExtraNonZeroClear3 = 0x821455D8;
constexpr uint32_t kHookExtraScale3 = 0x821456A0;
constexpr uint32_t kHookExtraSpriteStep = 0x82145748;
constexpr uint32_t kHookExtraBeforeFourth3 = 0x821457D8;
constexpr uint32_t kHookExtraZeroOne3 = 0x82145888;
constexpr uint32_t kHookExtraFourthMask3 = 0x82145930;
constexpr uint32_t kHookExtraHalfTo17 = 0x821459E0;
constexpr uint32_t kHookExtraScaledTo3 = 0x82145A58;
constexpr uint32_t kHookFrameCounterReset = 0x82145AD0;
constexpr uint32_t kHookFrameCounterStep = 0x82145B28;
constexpr uint32_t kHookModeTwoClearBit21 = 0x82145B80;
constexpr uint32_t kHookMarkEntryJump28 = 0x82145C08;
constexpr uint32_t kHookBlockFlagClear3 = 0x82145CB0;
constexpr uint32_t kHookModeTwoOne4 = 0x82145D38;
constexpr uint32_t kHookExtraZeroClear4 = 0x82145DD0;
constexpr uint32_t kHookCountdownToRegisters = 0x82145E50;
constexpr uint32_t kHookStartGateSkip = 0x82145ED8;
constexpr uint32_t kHookSelectorSkip = 0x82145F70;
constexpr uint32_t kHookModeTwoMusic = 0x82146008;
constexpr uint32_t kHookModesOneTwoClear3 = 0x821460A0;
constexpr uint32_t kHookModesOneTwoClear3B = 0x82146188;
constexpr uint32_t kHookModeZeroAward3 = 0x82146270;
constexpr uint32_t kHookModeZeroAward5 = 0x821462D8;
constexpr uint32_t kHookModeThreeSprite = 0x82146350;
constexpr uint32_t kHookModeThreeLevel16 = 0x821463E0;
constexpr uint32_t kHookModeThreeSkip = 0x82146460;
constexpr uint32_t kHookModeThreeOne3 = 0x821464E8;
constexpr uint32_t kHookSetting5To3 = 0x82146578;
constexpr uint32_t kHookSetting7To16 = 0x82146620;
constexpr uint32_t kHookSetting6To16 = 0x821466E0;
constexpr uint32_t kHookVibrationReset = 0x82146788;
constexpr uint32_t kHookVibrationStep = 0x821467E0;
constexpr uint32_t kHookSettingZeroTo4 = 0x82146838;
constexpr uint32_t kHookSettingTwoTo3 = 0x821468D8;
constexpr uint32_t kHookPressedToRegister3 = 0x82146998;
constexpr uint32_t kHookWaitPadReady = 0x82146A20;
constexpr uint32_t kHookPadDirection16 = 0x82146AA8;
constexpr uint32_t kHookActionBit4 = 0x82146B78;
constexpr uint32_t kHookActionSecondBit3 = 0x82146BF8;
constexpr uint32_t kHookModeFiveCopy6 = 0x82146C78;
constexpr uint32_t kHookSet3To32 = 0x82146D18;
constexpr uint32_t kHookSet3To1 = 0x82146D78;
constexpr uint32_t kHookRandomPick5 = 0x82146EB8;
constexpr uint32_t kHookMirrorRegister19 = 0x82146FB0;
constexpr uint32_t kHookFrameYield = 0x82147078;
constexpr uint32_t kHookFrameYieldStartFlag = 0x821470D8;
constexpr uint32_t kHookLinkTiming = 0x82147140;
constexpr uint32_t kHookLinkPublishBlock = 0x821471B0;
constexpr uint32_t kHookLinkDispatch = 0x82147220;
constexpr uint32_t kHookLinkSlotExchange = 0x82147290;
constexpr uint32_t kHookLinkSkip = 0x82147318;
constexpr uint32_t kHookLinkSlotUpdate = 0x821473A0;
constexpr uint32_t kHookLinkMaskFromRecord = 0x82147410;
constexpr uint32_t kHookLinkJump36 = 0x82147480;
constexpr uint32_t kHookLinkMaxSlotValue = 0x82147500;
constexpr uint32_t kHookLinkFloatStep = 0x82147580;
constexpr uint32_t kHookLinkMarkC1A = 0x821475F0;
constexpr uint32_t kHookLinkJump112 = 0x82147660;
constexpr uint32_t kHookLinkRegister4Bits = 0x821476E0;
constexpr uint32_t kHookLinkJump80 = 0x82147758;
constexpr uint32_t kHookRegister15Gate = 0x821477D8;
constexpr uint32_t kHookLinkSetOne = 0x82147830;
constexpr uint32_t kHookLinkSlotPair = 0x821478A8;
constexpr uint32_t kHookLinkSlotPairReversed = 0x82147920;
constexpr uint32_t kHookLinkDecayB = 0x82147998;
constexpr uint32_t kHookLinkApproachOneBK = 0x82147A28;
constexpr uint32_t kHookLinkDecayIntB = 0x82147AB8;
constexpr uint32_t kHookLinkApproachOneB = 0x82147B60;
constexpr uint32_t kHookLinkDecayIntBK = 0x82147BE8;
constexpr uint32_t kHookLinkApproachOneA = 0x82147C98;
constexpr uint32_t kHookLinkDecayIntA = 0x82147D20;
constexpr uint32_t kHookChannelWordsRefresh = 0x82147E18;
constexpr uint32_t kHookModeFourPhaseCalls = 0x821480B8;
constexpr uint32_t kHookCaptureObjectR3 = 0x82148188;
constexpr uint32_t kHookCaptureObjectR5 = 0x82148220;
constexpr uint32_t kHookCountEvent = 0x821482B8;
constexpr uint32_t kHookPhase19SaveSum = 0x82148330;
constexpr uint32_t kHookPhase19UseSum = 0x821483F0;
constexpr uint32_t kHookAwardOnObjectWord = 0x821484A0;
constexpr uint32_t kHookModeThreeClearWord68 = 0x82148530;
constexpr uint32_t kHookModeThreeFlagOnObject = 0x821485B8;
constexpr uint32_t kHookModeValueToWorkRam = 0x82148638;
constexpr uint32_t kHookPadSelectOfThree = 0x82148710;
constexpr uint32_t kHookPadSelectOfTwo = 0x82148810;
constexpr uint32_t kHookObjectCompareGate = 0x82148910;
constexpr uint32_t kHookCopyWordToLinkArea = 0x821489B8;
constexpr uint32_t kHookRegister19Guard = 0x82148A00;
constexpr uint32_t kHookJumpIfBusyR25 = 0x82148B28;
constexpr uint32_t kHookLinkOwnSlotFlag = 0x82148BC0;
constexpr uint32_t kHookLinkCountdownRead = 0x82148CE0;
constexpr uint32_t kHookLinkCountdownSet = 0x82148D88;
constexpr uint32_t kHookLinkCountdownGate = 0x82148E10;
constexpr uint32_t kHookLinkFloatReplace = 0x82148EE0;
constexpr uint32_t kHookLinkSmoothTarget = 0x82149018;
constexpr uint32_t kHookLinkJumpIfBusy = 0x82149108;
constexpr uint32_t kHookSlotRecordAddress = 0x821491B0;
constexpr uint32_t kHookLinkSlotByte = 0x82149218;
constexpr uint32_t kHookClampRegister6 = 0x821492D0;
constexpr uint32_t kHookAddConstantToRegister5 = 0x82149420;
constexpr uint32_t kHookObjectByteToRegister4 = 0x821494D0;
constexpr uint32_t kHookFollowPlacement = 0x82149588;
constexpr uint32_t kHookVisibleCellList = 0x82149880;

// The thirty parameter-set fillers, (record), in address order.
constexpr uint32_t kParamSetFillers[30] = {
    0x821409E8, 0x82140A48, 0x82140AB0, 0x82140B38, 0x82140B98, 0x82140C28, 0x82140CC8, 0x82140D38,
    0x82140DC8, 0x82140E48, 0x82140EE8, 0x82140F60, 0x82140FE0, 0x82141058, 0x821410C0, 0x82141160,
    0x82141200, 0x821412A0, 0x82141310, 0x821413A0, 0x82141440, 0x821414B8, 0x82141540, 0x821415C0,
    0x82141648, 0x821416E8, 0x82141788, 0x82141828, 0x821418C8, 0x82141930};

// ---- Data with image addresses ----
constexpr uint32_t kModeBlock = 0x82B2D6C4;      // layout in mode_layout.h
constexpr uint32_t kModeWord = 0x82B2D6F0;
constexpr uint32_t kModeParams = 0x82B2D6F4;
constexpr uint32_t kModeRegistryHolder = 0x82B2D754;
constexpr uint32_t kModeObject = 0x82B2D758;
constexpr uint32_t kModeObjectVtable = 0x820439CC;
constexpr uint32_t kModeObjectName = 0x82043A18;  // the image's text
constexpr uint32_t kHookSlotTable = 0x82B2D7B8;  // 1000 slots of 8 bytes
// No name in the image fixes these: ours, in unnamed statics beside the slot table.
constexpr uint32_t kHookScratch = 0x82B2D7A8;    // saved sum, capture A, capture B
constexpr uint32_t kHookSavedSum = kHookScratch + 0;
constexpr uint32_t kHookCaptureA = kHookScratch + 4;
constexpr uint32_t kHookCaptureB = kHookScratch + 8;
constexpr uint32_t kSpriteControlBlock = 0x82B2D690;  // layout in param_layout.h
constexpr uint32_t kParamSetSelection = 0x82B2D6B4;  // category, index (ours)
constexpr uint32_t kParamRecord = 0x82500950;       // layout in param_layout.h

// ---- Data no image address fixes: the subsystem's data window ----
constexpr uint32_t kDataWindow = 0x7CC00000;
// The image-data header: one pointer word per datum of the game image this subsystem reads
// (offsets in hook_layout.h), laid by the subsystem's image data.
constexpr uint32_t kImageDataHeader = kDataWindow + 0x0000;
// The heap-7 debug name of a state stream's read copy: the image's text, empty until it is loaded.
constexpr uint32_t kStateStreamTag = kDataWindow + 0x0080;
// The program whose hooks are installed: 1 once InstallHooks has patched program memory.
constexpr uint32_t kHooksInstalledWord = kDataWindow + 0x0100;
// The position of the random ring's last pick.
constexpr uint32_t kRandomRingPosition = kDataWindow + 0x0180;
// One byte per slot: 1 when InstallHooks patched that slot's address.
constexpr uint32_t kHookSlotInstalled = kDataWindow + 0x0200;
// The zero-filled block the header's pointers lead into until the game's data is loaded.
constexpr uint32_t kImageDataBlock = kDataWindow + 0x10000;
constexpr uint32_t kImageDataBlockSize = 0x10000;
// The record a set summary is filled into, so the live parameter record stays as set up.
constexpr uint32_t kParamSummaryScratch = kDataWindow + 0x0800;
// The second image-data header: one pointer word per image constant and cell table the hooks read
// (offsets in hook_layout.h), laid by the subsystem's image data.
constexpr uint32_t kHookImageDataHeader = kDataWindow + 0x0C00;
// Work-RAM bytes and option words of the emulated program the mode block reads and writes.
constexpr uint32_t kEmuPhaseByte = 0x5010A0;
constexpr uint32_t kEmuOptionWordA = 0x5FE5BC;
constexpr uint32_t kEmuOptionWordB = 0x5FE600;
constexpr uint32_t kEmuObjectPointerWord = 0x501220;
constexpr uint32_t kEmuFlagWord5010D8 = 0x5010D8;
constexpr uint32_t kEmuGoalChain = 0x501248;
constexpr uint32_t kEmuCountdownHalf = 0x501850;
constexpr uint32_t kEmuStartWord = 0x5010A8;
constexpr uint32_t kEmuPhaseByteB = 0x5010A4;
constexpr uint32_t kEmuDistanceGate = 0x5010C4;
constexpr uint32_t kEmuStateCode = 0x501A8C;
// Halfwords a restart clears, in the order it clears them.
constexpr uint32_t kEmuRestartHalves[4] = {0x50132C, 0x5010D4, 0x5010DC, 0x5010D8};
// Record chains whose first words' top bits a restart clears: {head, count}.
constexpr uint32_t kEmuRestartChains[3][2] = {{0x50124C, 6}, {0x5012A4, 1}, {0x50122C, 1}};
// Targets of the auxiliary record.
constexpr uint32_t kEmuAuxStateByte = 0x501460;
constexpr uint32_t kEmuAuxSecondByte = 0x501464;
constexpr uint32_t kEmuAuxWordA = 0x501A80;
constexpr uint32_t kEmuAuxWordB = 0x501A98;
constexpr uint32_t kEmuAuxHalf = 0x501AB8;

}  // namespace game::emu_hooks::addr

namespace game {
// The book's short name, the one alias of it (CONTRIBUTING.md lists them all).
namespace eh = emu_hooks::addr;
}  // namespace game
