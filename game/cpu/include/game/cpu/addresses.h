#pragma once
// Guest addresses of the emulated CPU (subsystem 10): its state block, its routines and instruction
// handlers, and the image data it reads.

#include <cstdint>

namespace game::cpu::addr {

// ---- CPU state (EmuCpuState, 0x82B3A130-0x82B3A2C7; field offsets in cpu_layout.h) ----
constexpr uint32_t kCpuState = 0x82B3A130;
constexpr uint32_t kScaledRegRecords = 0x82B3A130;  // four records of 8 bytes
constexpr uint32_t kYieldByte = 0x82B3A150;
constexpr uint32_t kInterruptRaisedByte = 0x82B3A151;
constexpr uint32_t kRegisterFile = 0x82B3A158;      // EmuRegisterFile, 72 words
constexpr uint32_t kInterruptPending = 0x82B3A278;  // emulated register 0xE80000
constexpr uint32_t kInterruptEnable = 0x82B3A27C;   // emulated register 0xE80004
constexpr uint32_t kResetClearedWord = 0x82B3A280;
constexpr uint32_t kResetClearedByte = 0x82B3A284;
constexpr uint32_t kProgramBase = 0x82B3A288;        // guest address of emulated 0
constexpr uint32_t kWorkRamBase = 0x82B3A28C;        // guest address of emulated 0x500000
constexpr uint32_t kUpperHalfBase = 0x82B3A290;      // guest address emulated 0x200000 maps to
constexpr uint32_t kSystemTableAddress = 0x82B3A294;  // emulated
constexpr uint32_t kControlBlockAddress = 0x82B3A298;  // emulated
constexpr uint32_t kProcedureTablePointer = 0x82B3A29C;
constexpr uint32_t kSupervisorStack = 0x82B3A2A0;     // emulated
constexpr uint32_t kInterruptTablePointer = 0x82B3A2A4;
constexpr uint32_t kInterruptStack = 0x82B3A2A8;      // emulated
constexpr uint32_t kControlBlock40Pointer = 0x82B3A2AC;
constexpr uint32_t kCallDepth = 0x82B3A2B0;           // normal state
constexpr uint32_t kInterruptedDepth = 0x82B3A2B4;    // interrupted state
constexpr uint32_t kServicedVector = 0x82B3A2B8;
constexpr uint32_t kInputVectors = 0x82B3A2B9;        // four bytes, inputs 0-3
constexpr uint32_t kResetSetByte = 0x82B3A2BD;
constexpr uint32_t kInstructionPointer = 0x82B3A2C0;  // guest address of the next instruction
constexpr uint32_t kRegisterFilePointer = 0x82B3A2C4;
constexpr uint32_t kTraceBlock = 0x82B3A2C8;          // EmuTraceBlock (layout in cpu_layout.h)

// ---- Image data ----
constexpr uint32_t kEmuHandlerTable = 0x8205B5F0;  // 4096 handler words, index opcode x 16 + sub
constexpr uint32_t kRangeTable = 0x820620C8;       // {key, value} records ended by a value of 0
constexpr uint32_t kEmuLiteralTable = 0x82063F40;  // 32 records of 16 bytes
// The operand capture's image data: the register names (one string pointer per register), the two
// float constants of literal fields 16 and 22, the scale factors (eight words), the sign strings of a
// displacement and the address modes' format strings.
constexpr uint32_t kTraceRegisterNames = 0x82063DF0;
constexpr uint32_t kTraceLiteral16 = 0x82063E90;
constexpr uint32_t kTraceLiteral22 = 0x82063E94;
constexpr uint32_t kTraceScaleFactors = 0x82063E98;
constexpr uint32_t kTraceSignPlus = 0x82063F1C;
constexpr uint32_t kTraceSignMinus = 0x82063F20;
constexpr uint32_t kTraceFormatBase = 0x82063F24;             // mode 4
constexpr uint32_t kTraceFormatRelative = 0x82063F0C;         // mode 5
constexpr uint32_t kTraceFormatBaseIndex = 0x82063F00;        // mode 7
constexpr uint32_t kTraceFormatAbsolute = 0x82063EF8;         // mode 12 and the short form's offset
constexpr uint32_t kTraceFormatBaseDisp = 0x82063EE8;         // mode 13
constexpr uint32_t kTraceFormatIndexDisp = 0x82063ED8;        // mode 14
constexpr uint32_t kTraceFormatBaseIndexDisp = 0x82063EC4;    // mode 15
constexpr uint32_t kTraceFormatBaseOffset = 0x82063EB8;       // the short form with its base

// ---- Routines no image address fixes: the subsystem's window of the table ----
constexpr uint32_t kWindow = 0x8F0A0000;
// State, register file and start-up.
constexpr uint32_t kEmuRegisters = kWindow + 0x000;                // () -> register-file pointer
constexpr uint32_t kEmuSetRegister = kWindow + 0x004;              // (n, value)
constexpr uint32_t kEmuSetRegisterFloat = kWindow + 0x008;         // (n, f1)
constexpr uint32_t kEmuCallDepth = kWindow + 0x00C;                // () -> normal-state depth
constexpr uint32_t kEmuRequestYield = kWindow + 0x010;
constexpr uint32_t kEmuTranslateAddress = kWindow + 0x014;         // (emulated address) -> guest pointer or 0
constexpr uint32_t kEmuModifyArithControl = kWindow + 0x018;       // (value, mask) -> old word
constexpr uint32_t kEmuModifyProcessControl = kWindow + 0x01C;     // (value, mask) -> old word
constexpr uint32_t kEmuInstructionAddress = kWindow + 0x020;       // () -> emulated address
constexpr uint32_t kEmuSetInstructionAddress = kWindow + 0x024;    // (emulated address)
constexpr uint32_t kEmuAdvanceInstructionPointer = kWindow + 0x028;  // (bytes)
constexpr uint32_t kEmuSetInterruptVectors = kWindow + 0x02C;      // (four vector bytes)
constexpr uint32_t kEmuReset = kWindow + 0x030;
constexpr uint32_t kEmuInitFromBootRecord = kWindow + 0x034;       // (system table, control block, start)
constexpr uint32_t kEmuReinitMessage = kWindow + 0x038;            // (emulated message address) -> 1 or 0
// Decode, step and run loop.
constexpr uint32_t kEmuDecode = kWindow + 0x100;            // (instruction pointer) -> handler address
constexpr uint32_t kEmuStep = kWindow + 0x104;
constexpr uint32_t kEmuRunUntilYield = kWindow + 0x108;
constexpr uint32_t kExecuteInstructionAt = kWindow + 0x10C;  // (instruction pointer) -> byte count
constexpr uint32_t kEmuApplyHookResult = kWindow + 0x110;    // (byte count) -> byte count
// Call and return.
constexpr uint32_t kEmuCall = kWindow + 0x200;              // (emulated target)
constexpr uint32_t kEmuReturn = kWindow + 0x204;
constexpr uint32_t kEmuCallAndRun = kWindow + 0x208;        // (emulated target)
constexpr uint32_t kEmuRangeTableLookup = kWindow + 0x20C;  // (value, out pointer) -> value word
// Interrupts.
constexpr uint32_t kEmuSignalInterruptInput = kWindow + 0x300;  // (input 0-3)
constexpr uint32_t kEmuDeliverPending = kWindow + 0x304;        // () -> 1 when it entered a vector
constexpr uint32_t kEmuRaiseInterrupt = kWindow + 0x308;
constexpr uint32_t kEmuEnterInterrupt = kWindow + 0x30C;        // (emulated handler, vector)
constexpr uint32_t kEmuCheckPendingBelow = kWindow + 0x310;     // (priority) -> as kEmuDeliverPending, or 0
// The interrupt and scaled-value register blocks: (emulated address, buffer of big-endian words, width).
constexpr uint32_t kIrqRegsRead = kWindow + 0x314;
constexpr uint32_t kIrqRegsWrite = kWindow + 0x318;
constexpr uint32_t kScaledRegsRead = kWindow + 0x31C;
constexpr uint32_t kScaledRegsWrite = kWindow + 0x320;
// Operand capture into kTraceBlock: (descriptor pointer, instruction word).
constexpr uint32_t kTraceCaptureRegOperands = kWindow + 0x400;
constexpr uint32_t kTraceCaptureBranchTarget = kWindow + 0x404;
constexpr uint32_t kTraceCaptureCompareOperands = kWindow + 0x408;
constexpr uint32_t kTraceCaptureMemOperand = kWindow + 0x40C;
// The scaled-value registers' factors (f32, image data).
constexpr uint32_t kScaledReadFactor = 0x8205F5F0;
constexpr uint32_t kScaledWriteFactor = 0x8205F5F4;

// ---- Instruction handlers (reached through kEmuHandlerTable; argument: instruction pointer,
// result: byte count) ----
constexpr uint32_t kEmuNopHandler = 0x82180DC0;
constexpr uint32_t kHookOpcodeHandler = 0x82182648;      // opcode 0x04
constexpr uint32_t kNullHookOpcodeHandler = 0x821825E0;
constexpr uint32_t kEmuTestNoneHandler = 0x82182588;

// Branch format.
constexpr uint32_t kEmuBranchHandler = 0x821826A8;
constexpr uint32_t kEmuBranchLinkHandler = 0x821826E0;
constexpr uint32_t kEmuCallHandler = 0x82182A18;
constexpr uint32_t kEmuReturnHandler = 0x82182A98;
// Branch-if, by condition mask 1, 2, 3, 4, 5, 6, 7, then the one taken when the condition code is 0.
constexpr uint32_t kEmuBranchIfHandler[8] = {0x82182750, 0x821827A8, 0x82182800, 0x82182858,
                                             0x821828B0, 0x82182910, 0x82182968, 0x821829C0};

// Compare and branch: the two cores (instruction pointer, mask) -> byte count, and their entries.
constexpr uint32_t kEmuCompareIntBranch = 0x82182330;
constexpr uint32_t kEmuCompareOrdBranch = 0x82182460;
constexpr uint32_t kEmuCompareIntBranchEntry[8] = {0x82182420, 0x82182428, 0x82182430, 0x82182438,
                                                   0x82182440, 0x82182448, 0x82182450, 0x82182458};  // masks 0-7
// The ordinal entries in address order; their masks are kCompareOrdMasks.
constexpr uint32_t kEmuCompareOrdBranchEntry[7] = {0x82182550, 0x82182558, 0x82182560, 0x82182568,
                                                   0x82182570, 0x82182578, 0x82182580};
constexpr uint32_t kCompareOrdMasks[7] = {1, 3, 4, 5, 6, 2, 7};
constexpr uint32_t kEmuBitClearBranchHandler = 0x82182180;
constexpr uint32_t kEmuBitSetBranchHandler = 0x82182258;

// Memory-format families: one handler per addressing mode, in the order offset, base plus offset,
// base, relative, base plus scaled index, displacement, base plus displacement, scaled index plus
// displacement, base plus scaled index plus displacement (decode subs 0, 8, 4, 5, 7, 12, 13, 14, 15).
using ModeFamily = const uint32_t[9];
constexpr ModeFamily kEmuBranchExtHandler = {0x82182AC0, 0x82182AF8, 0x82182B50, 0x82182B98, 0x82182BE8,
                                             0x82182C50, 0x82182C98, 0x82182D00, 0x82182D78};
constexpr ModeFamily kEmuBranchLinkExtHandler = {0x82182E08, 0x82182E50, 0x82182EB0, 0x82182F00, 0x82182F68,
                                                 0x82182FD8, 0x82183030, 0x821830A0, 0x82183120};
constexpr ModeFamily kEmuCallExtHandler = {0x821831B8, 0x82183208, 0x82183278, 0x821832D0, 0x82183338,
                                           0x821833A0, 0x821833F8, 0x82183480, 0x821834F8};
constexpr ModeFamily kEmuLoadWord = {0x82183588, 0x821835D0, 0x82183630, 0x82183680, 0x821836E8,
                                     0x82183788, 0x821837E0, 0x82183850, 0x821838D0};
constexpr ModeFamily kEmuLoadByte = {0x82183970, 0x821839D0, 0x82183A48, 0x82183AB0, 0x82183B30,
                                     0x82183BB8, 0x82183C28, 0x82183CB0, 0x82183D48};
constexpr ModeFamily kEmuLoadHalf = {0x82183DF8, 0x82183E58, 0x82183ED0, 0x82183F38, 0x82183FB8,
                                     0x82184040, 0x821840B0, 0x82184138, 0x821841D0};
constexpr ModeFamily kEmuLoadSignedByte = {0x82184280, 0x821842E8, 0x82184368, 0x821843D0, 0x82184450,
                                           0x821844E0, 0x82184558, 0x821845E8, 0x82184680};
constexpr ModeFamily kEmuLoadSignedHalf = {0x82184730, 0x82184798, 0x82184818, 0x82184880, 0x82184900,
                                           0x82184990, 0x82184A08, 0x82184A98, 0x82184B30};
constexpr ModeFamily kEmuLoadTwoWords = {0x82184BE0, 0x82184C28, 0x82184C88, 0x82184CD8, 0x82184D40,
                                         0x82184DB0, 0x82184E08, 0x82184E78, 0x82184EF8};
constexpr ModeFamily kEmuLoadThreeWords = {0x82184F98, 0x82184FE0, 0x82185040, 0x82185090, 0x821850F8,
                                           0x82185168, 0x821851C0, 0x82185230, 0x821852B0};
constexpr ModeFamily kEmuLoadFourWords = {0x82185350, 0x82185398, 0x821853F8, 0x82185448, 0x821854B0,
                                          0x82185520, 0x82185578, 0x821855E8, 0x82185668};
constexpr ModeFamily kEmuLoadAddress = {0x82185708, 0x82185738, 0x82185780, 0x821857B0, 0x821857F8,
                                        0x82185850, 0x82185890, 0x821858E8, 0x82185948};
constexpr ModeFamily kEmuStoreWord = {0x821859C8, 0x82185A10, 0x82185A98, 0x82185AE8, 0x82185B48,
                                      0x82185BF0, 0x82185C48, 0x82185CB8, 0x82185D38};
constexpr ModeFamily kEmuStoreByte = {0x821860B0, 0x82186100, 0x82186168, 0x821861B8, 0x82185DD8,
                                      0x82186220, 0x82185E50, 0x82186280, 0x82185EC8};
constexpr ModeFamily kEmuStoreHalf = {0x82185F68, 0x82186300, 0x82186368, 0x821863B8, 0x82186420,
                                      0x82186498, 0x82185FB8, 0x82186030, 0x821864F8};
constexpr ModeFamily kEmuStoreTwoWords = {0x82186598, 0x821865E0, 0x82186640, 0x82186690, 0x821866F0,
                                          0x82186760, 0x821867B8, 0x82186828, 0x821868A8};
constexpr ModeFamily kEmuStoreThreeWords = {0x82186948, 0x82186990, 0x821869F0, 0x82186A40, 0x82186AA0,
                                            0x82186B10, 0x82186B68, 0x82186BD8, 0x82186C58};
constexpr ModeFamily kEmuStoreFourWords = {0x82186CF8, 0x82186D40, 0x82186DA0, 0x82186DF0, 0x82186E50,
                                           0x82186EC0, 0x82186F18, 0x82186F88, 0x82187008};

// Register format: integer arithmetic, logic and moves.
constexpr uint32_t kEmuAdd = 0x82187160;
constexpr uint32_t kEmuSubtract = 0x82189DF8;
constexpr uint32_t kEmuMultiply = 0x82188CC8;
constexpr uint32_t kEmuAnd = 0x821873E0;
constexpr uint32_t kEmuAndNot = 0x82187450;
constexpr uint32_t kEmuOr = 0x82189148;
constexpr uint32_t kEmuOrNot = 0x821891B8;
constexpr uint32_t kEmuXor = 0x8218A310;
constexpr uint32_t kEmuXnor = 0x8218A2A0;
constexpr uint32_t kEmuNand = 0x82188EA8;
constexpr uint32_t kEmuNor = 0x82188F18;
constexpr uint32_t kEmuNotAnd = 0x82188FE8;
constexpr uint32_t kEmuNotOr = 0x821890D8;
constexpr uint32_t kEmuNot = 0x82188F88;
constexpr uint32_t kEmuMove = 0x82188BA8;
constexpr uint32_t kEmuAddWithCarry = 0x821870A8;
constexpr uint32_t kEmuSubtractWithCarry = 0x82189D48;
constexpr uint32_t kEmuMoveTwoWords = 0x8218A670;
constexpr uint32_t kEmuMoveThreeWords = 0x8218A700;
constexpr uint32_t kEmuMoveFourWords = 0x8218A798;
constexpr uint32_t kEmuLiteralRecord = 0x8218A380;  // (n) -> literal record n's address

// Register format: bits, bit fields and shifts.
constexpr uint32_t kEmuSetBit = 0x821896F0;
constexpr uint32_t kEmuClearBit = 0x82187790;
constexpr uint32_t kEmuNotBit = 0x82189058;
constexpr uint32_t kEmuAlterBit = 0x82187340;
constexpr uint32_t kEmuCheckBit = 0x82187700;
constexpr uint32_t kEmuExtractField = 0x82188890;
constexpr uint32_t kEmuModifyMasked = 0x82188A88;
constexpr uint32_t kEmuRotate = 0x82189518;
constexpr uint32_t kEmuScanBit = 0x821895A0;
constexpr uint32_t kEmuSpanBit = 0x82189BA0;
constexpr uint32_t kEmuShiftLeft = 0x82189770;
constexpr uint32_t kEmuShiftRight = 0x821897F8;
constexpr uint32_t kEmuShiftLeftSigned = 0x82189880;
constexpr uint32_t kEmuShiftRightSigned = 0x82189910;
constexpr uint32_t kEmuShiftRightDividing = 0x821899F0;

// Register format: comparisons, the byte-lane search and decimal digits.
constexpr uint32_t kEmuCompareSigned = 0x82187810;
constexpr uint32_t kEmuCompareUnsigned = 0x821878A8;
constexpr uint32_t kEmuCompareSignedDec = 0x82187940;
constexpr uint32_t kEmuCompareUnsignedDec = 0x82187A08;
constexpr uint32_t kEmuCompareSignedInc = 0x82187AD0;
constexpr uint32_t kEmuCompareUnsignedInc = 0x82187B98;
constexpr uint32_t kEmuCondCompareSigned = 0x82187DD0;
constexpr uint32_t kEmuCondCompareUnsigned = 0x82187E60;
constexpr uint32_t kEmuScanByte = 0x82189648;
constexpr uint32_t kEmuDecimalAdd = 0x821882B0;
constexpr uint32_t kEmuDecimalSubtract = 0x821886B0;
constexpr uint32_t kEmuDecimalMoveTest = 0x82188620;

// Register format: divide, remainder and the extended divide.
constexpr uint32_t kEmuDivideSigned = 0x82188358;
constexpr uint32_t kEmuDivideUnsigned = 0x82188400;
constexpr uint32_t kEmuRemainderSigned = 0x82189228;
constexpr uint32_t kEmuRemainderUnsigned = 0x821892D8;
constexpr uint32_t kEmuModuloSigned = 0x821889C0;
constexpr uint32_t kEmuExtendedDivide = 0x8218A5A8;

// Register format: floating point, conversions and rounding.
constexpr uint32_t kEmuFloatAdd = 0x821871D0;
constexpr uint32_t kEmuFloatSubtract = 0x82189E68;
constexpr uint32_t kEmuFloatMultiply = 0x82188D38;
constexpr uint32_t kEmuFloatDivide = 0x82188488;
constexpr uint32_t kEmuFloatRemainder = 0x82189368;
constexpr uint32_t kEmuFloatArcTan = 0x821874C0;
constexpr uint32_t kEmuFloatCos = 0x82187EF0;
constexpr uint32_t kEmuFloatSin = 0x82189A88;
constexpr uint32_t kEmuFloatTan = 0x8218A188;
constexpr uint32_t kEmuFloatSqrt = 0x82189C48;
constexpr uint32_t kEmuFloatPowerMinusOne = 0x82188758;
constexpr uint32_t kEmuFloatScale = 0x8218A838;
constexpr uint32_t kEmuFloatMove = 0x82188C00;
constexpr uint32_t kEmuIntToFloat = 0x82188008;
constexpr uint32_t kEmuLongToFloat = 0x8218A4D0;
constexpr uint32_t kEmuFloatCompare = 0x82187C60;
constexpr uint32_t kEmuFloatToIntTrunc = 0x821881D8;
constexpr uint32_t kEmuFloatToIntRounded = 0x821880F0;
constexpr uint32_t kEmuRoundByControl = 0x82188098;  // (f1) -> the integer, by the rounding mode
constexpr uint32_t kEmuFloatPowInt = 0x8218A398;     // (f1 base, r3 n) -> f1 = base^n

// Register format: control words, atomic memory words, synchronous moves and the message.
constexpr uint32_t kEmuArithControlOp = 0x82188928;
constexpr uint32_t kEmuProcessControlOp = 0x82188B08;
constexpr uint32_t kEmuAtomicModify = 0x82187648;
constexpr uint32_t kEmuAtomicAdd = 0x8218A3F0;
constexpr uint32_t kEmuSyncMoveWord = 0x82189FD8;
constexpr uint32_t kEmuSyncMoveLong = 0x8218A088;
constexpr uint32_t kEmuMessageOp = 0x8218A118;

// Image constants of the float handlers (values are the image's; only their roles are fixed).
constexpr uint32_t kFloatZero = 0x820008B4;     // single +0.0
constexpr uint32_t kFloatOne = 0x820008B8;      // single +1.0
constexpr uint32_t kRoundingBias = 0x82000A80;  // single K, added away from zero in rounding mode 0
constexpr uint32_t kExpBase = 0x82044788;       // double E, the power-minus-one base
constexpr uint32_t kScaleBase = 0x82000B64;     // single P, the scale's base

}  // namespace game::cpu::addr

namespace game {
// The book's short name, the one alias of it (CONTRIBUTING.md lists them all).
namespace cp = cpu::addr;
}  // namespace game
