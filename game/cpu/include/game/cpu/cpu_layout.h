#pragma once
// Layouts of the emulated CPU: the register file's words, the memories its instructions are fetched
// from and its frames are kept in, and the records its start-up tables hold.

#include <cstdint>

namespace game::cpu {

// ---- Register file: word n of EmuRegisterFile ----
namespace reg {
constexpr uint32_t kCount = 72;
constexpr uint32_t kPreviousFrame = 0;  // bits 6-31 caller's frame, bits 0-2 return kind
constexpr uint32_t kStackPointer = 1;
constexpr uint32_t kReturnAddress = 2;
constexpr uint32_t kLocals = 16;        // R[0]-R[15] are saved and restored by call and return
constexpr uint32_t kLink = 30;
constexpr uint32_t kFramePointer = 31;
constexpr uint32_t kLiterals = 32;      // R[32 + k] = k after reset
constexpr uint32_t kFloat = 64;         // four single-precision registers
constexpr uint32_t kArithControl = 68;  // bits 0-2 condition code (bit 1 carry), bits 30-31 rounding
constexpr uint32_t kProcessControl = 69;  // bit 1, bit 13 interrupted, bits 16-20 priority
constexpr uint32_t kNextAddress = 70;   // emulated address of the next instruction

constexpr uint32_t kFrameMask = 0x3F;         // low bits of R[0] and R[31] that are not the frame
constexpr uint32_t kReturnKindMask = 0x7;     // R[0] bits 0-2
constexpr uint32_t kInterruptedState = 0x2000;  // R[69] bit 13
constexpr uint32_t kConditionMask = 0x7;      // R[68] bits 0-2: 4 less, 2 equal, 1 greater
constexpr uint32_t kCarry = 0x2;              // R[68] bit 1
}  // namespace reg

constexpr uint32_t kFrameSize = 64;       // a frame holds R[0]-R[15]
constexpr uint32_t kInterruptRecordSize = 16;  // below an interrupt frame: R[69], R[68], vector

// ---- Emulated memories the CPU translates addresses into ----
constexpr uint32_t kProgramSize = 0x200000;          // fetches come only from here
constexpr uint32_t kUpperHalfStart = 0x200000;       // 0x200000-0x21FFFF: program memory from 1 MB on
constexpr uint32_t kUpperHalfSize = 0x20000;
constexpr uint32_t kUpperHalfOffset = 0x100000;
constexpr uint32_t kWorkRamStart = 0x500000;
constexpr uint32_t kWorkRamSize = 0x100000;
constexpr uint32_t kMappedStart = 0x2000000;         // tables from here on lie in the memory blocks

// Instruction pointer folding after each step.
constexpr uint32_t kFoldStart = 0x200000;            // 0x200000-0x23FFFF runs from 0x000000-0x03FFFF
constexpr uint32_t kFoldSize = 0x40000;
constexpr uint32_t kHighFoldStart = 0xF0000000;      // from here on the low 20 bits are kept
constexpr uint32_t kHighFoldMask = 0xFFFFF;

// ---- Start-up tables (emulated memory) ----
namespace boot {
constexpr uint32_t kSystemTableWord = 0;  // little-endian words of the boot record at emulated 0
constexpr uint32_t kControlBlockWord = 4;
constexpr uint32_t kStartWord = 12;
constexpr uint32_t kProcedureTable = 120;    // system table + 120
constexpr uint32_t kSupervisorStack = 12;    // procedure table + 12
constexpr uint32_t kInterruptTable = 20;     // control block + 20
constexpr uint32_t kInterruptStack = 24;     // control block + 24
constexpr uint32_t kKeptPointer = 40;        // control block + 40
constexpr uint32_t kInterruptTableClear = 36;  // the pending-priority word and eight pending-bit words
constexpr uint32_t kReinitMessageType = 0x93;  // top byte of a re-initialise message's first word
}  // namespace boot

// Steps a run loop (the run until a yield, a call from native code) takes before it gives its caller
// control back as if the program had yielded; far more than one frame of the emulated program runs.
constexpr uint64_t kStepBudget = uint64_t(1) << 25;

constexpr uint32_t kHandlerTableSize = 4096;
constexpr uint32_t kLiteralRecordSize = 16;
constexpr uint32_t kHookOpcode = 0x04;

// ---- Interrupts ----
namespace irq {
constexpr uint32_t kPendingAddress = 0xE80000;
constexpr uint32_t kEnableAddress = 0xE80004;
constexpr uint32_t kAcknowledgeMask = 0xFFF;  // pending bits a written 0 clears
constexpr uint32_t kPriorityShift = 16;       // R[69] bits 16-20
constexpr uint32_t kPriorityMask = 0x1F;
constexpr uint32_t kPendingVectors = 4;       // table offset of the pending-vector bits
constexpr uint32_t kHandlers = 4;             // table offset of handler v: 4 + 4v
constexpr uint32_t kTableSize = 4 + 4 * 256;
constexpr uint32_t kInputReturnKind = 7;      // R[0] bits 0-2 of an interrupt frame
// A synchronous word move to this emulated address sets the four input vectors instead.
constexpr uint32_t kVectorsTarget = 0xFF000004;
}  // namespace irq

// ---- The operand capture's block (kTraceBlock): words most significant byte first ----
namespace trace {
constexpr uint32_t kRegisterFileBase = 4;  // input: guest address of register word 0
constexpr uint32_t kOperand1 = 8;          // operand locations (guest addresses), 0 = none
constexpr uint32_t kOperand2 = 12;
constexpr uint32_t kOperand3 = 16;
constexpr uint32_t kTarget = 20;           // branch target or effective address (emulated)
constexpr uint32_t kInstruction = 24;      // input: emulated address of the instruction
constexpr uint32_t kFollowing = 28;        // the word after a two-word instruction
constexpr uint32_t kText = 32;
constexpr uint32_t kTextSize = 128;
constexpr uint32_t kSize = kText + kTextSize;
}  // namespace trace

// ---- Scaled-value registers: four records of an enable byte and a value word ----
namespace scaled {
constexpr uint32_t kStart = 0xF00000;
constexpr uint32_t kRecords = 4;
constexpr uint32_t kRecordSize = 8;
constexpr uint32_t kValue = 4;
constexpr uint32_t kUnwritten = 0xFFFFF;
}  // namespace scaled

}  // namespace game::cpu
