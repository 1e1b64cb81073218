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

// ---- Pad vibration effects ----
constexpr uint32_t kVibrationStart = kWindow + 0x700;  // (effect, force, f1 scale)
constexpr uint32_t kVibrationFrameStep = kWindow + 0x704;
constexpr uint32_t kVibrationReset = kWindow + 0x708;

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
// (offsets in hook_layout.h), laid by generated/default.
constexpr uint32_t kImageDataHeader = kDataWindow + 0x0000;
// The heap-7 debug name of a state stream's read copy: the image's text, empty until it is loaded.
constexpr uint32_t kStateStreamTag = kDataWindow + 0x0080;
// The program whose hooks are installed: 1 once InstallHooks has patched program memory.
constexpr uint32_t kHooksInstalledWord = kDataWindow + 0x0100;
// One byte per slot: 1 when InstallHooks patched that slot's address.
constexpr uint32_t kHookSlotInstalled = kDataWindow + 0x0200;
// The zero-filled block the header's pointers lead into until the game's data is loaded.
constexpr uint32_t kImageDataBlock = kDataWindow + 0x10000;
constexpr uint32_t kImageDataBlockSize = 0x10000;
// The record a set summary is filled into, so the live parameter record stays as set up.
constexpr uint32_t kParamSummaryScratch = kDataWindow + 0x0500;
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
