// The emulated CPU's state block: the register accessors, address translation, the processor reset
// and the start-up from the emulated program's boot record and tables.
//
// The start-up tables come from the emulated program. A table that does not lie in the machine's
// memory gets the pointer 0 and is never written through: the interrupt table's clear is skipped,
// and a re-initialise message naming such a table is refused.
#include <bit>

#include "cpu_internal.h"
#include "game/machine/addresses.h"
#include "rex/function_table.h"

namespace game::cpu {

// Keeps the emulated CPU's registers, base pointers and boot state in guest memory, behind
// functions that take arguments from r3 up and return in r3. EmuReset clears that state, stores
// the memory bases and then calls EmuInitFromBootRecord; EmuReinitMessage checks the tables and
// takes the same start-up without the clearing. Table words are read over the bus, whose functions
// work on guest addresses, so BusWord and BusPutWord pass the value through a 4-byte guest stack
// buffer. The read buffer starts at 0, which is the result if the bus stores nothing.
uint32_t BusWord(PPCContext& ctx, uint8_t* base, uint32_t a) {
  rex::GuestStackFrame frame(ctx, base, 4);
  const uint32_t buffer = frame.Local();
  rex::Store32(base, buffer, 0);
  rex::CallGuest(ctx, base, machine::addr::kBusRead32, {buffer, a});
  return rex::Load32(base, buffer);
}

// The argument order differs from the read: the bus write takes the address first and the buffer
// second.
void BusPutWord(PPCContext& ctx, uint8_t* base, uint32_t a, uint32_t value) {
  rex::GuestStackFrame frame(ctx, base, 4);
  const uint32_t buffer = frame.Local();
  rex::Store32(base, buffer, value);
  rex::CallGuest(ctx, base, machine::addr::kBusWrite32, {a, buffer});
}

namespace {

void EmuRegisters(PPCContext& ctx, uint8_t* base) { ctx.r3 = rex::Load32(base, addr::kRegisterFilePointer); }

// (n, value): registers 0-31 only.
void EmuSetRegister(PPCContext& ctx, uint8_t* base) {
  // The unsigned compare turns away negative numbers too: -1 becomes 0xFFFFFFFF.
  if (uint32_t(ctx.r3) < 32) RegisterFile(base).Set(uint32_t(ctx.r3), uint32_t(ctx.r4));
}

// (n, f1): the value rounded to single precision.
void EmuSetRegisterFloat(PPCContext& ctx, uint8_t* base) {
  // The bit pattern is stored, not a converted integer: 1.0 goes in as 0x3F800000.
  if (uint32_t(ctx.r3) < 32) RegisterFile(base).Set(uint32_t(ctx.r3), std::bit_cast<uint32_t>(float(ctx.f1)));
}

void EmuCallDepth(PPCContext& ctx, uint8_t* base) { ctx.r3 = rex::Load32(base, addr::kCallDepth); }

void EmuRequestYield(PPCContext&, uint8_t* base) { rex::Store8(base, addr::kYieldByte, 1); }

void EmuTranslateAddress(PPCContext& ctx, uint8_t* base) { ctx.r3 = TranslateAddress(base, uint32_t(ctx.r3)); }

// (value, mask) -> the old word.
template <uint32_t Register>
void ModifyControl(PPCContext& ctx, uint8_t* base) {
  const Registers r = RegisterFile(base);
  const uint32_t old = r[Register], mask = uint32_t(ctx.r4);
  // Bits under the mask come from the value, the others stay: old 0xF0, value 0x0F and mask 0x03
  // give 0xF3.
  r.Set(Register, (old & ~mask) | (uint32_t(ctx.r3) & mask));
  // r3 brings the value in and takes the old word out, so it is overwritten only after the
  // register is set.
  ctx.r3 = old;
}
void EmuModifyArithControl(PPCContext& ctx, uint8_t* base) { ModifyControl<reg::kArithControl>(ctx, base); }
void EmuModifyProcessControl(PPCContext& ctx, uint8_t* base) { ModifyControl<reg::kProcessControl>(ctx, base); }

void EmuInstructionAddress(PPCContext& ctx, uint8_t* base) { ctx.r3 = InstructionAddress(base); }

void EmuSetInstructionAddress(PPCContext& ctx, uint8_t* base) {
  // The argument is an emulated address, while the stored pointer includes the program base.
  SetInstructionPointer(base, ProgramBase(base) + uint32_t(ctx.r3));
}

void EmuAdvanceInstructionPointer(PPCContext& ctx, uint8_t* base) {
  // The sum wraps at 32 bits, so a negative distance steps back: -4 is added as 0xFFFFFFFC.
  SetInstructionPointer(base, InstructionPointer(base) + uint32_t(ctx.r3));
}

void EmuSetInterruptVectors(PPCContext& ctx, uint8_t* base) {
  const uint32_t w = uint32_t(ctx.r3);
  // The lowest byte goes first: 0x44332211 is stored as 0x11, 0x22, 0x33, 0x44.
  for (uint32_t n = 0; n < 4; ++n) rex::Store8(base, addr::kInputVectors + n, uint8_t(w >> (8 * n)));
}

// The interrupt table at emulated address t: its guest pointer (0 when it has none) and whether the
// words the start-up clears lie in the machine's memory behind it.
struct InterruptTable {
  // May be nonzero while whole is false, when only the beginning of the table can be reached.
  uint32_t pointer;
  // Must be true before anything is cleared through the pointer.
  bool whole;
};
// Addresses from kMappedStart up are resolved by the guest's mapping function, lower ones by
// direct translation.
InterruptTable FindInterruptTable(PPCContext& ctx, uint8_t* base, uint32_t t) {
  constexpr uint32_t kLast = boot::kInterruptTableClear - 1;
  if (t >= kMappedStart) {
    const uint32_t pointer = uint32_t(rex::CallGuest(ctx, base, machine::addr::kEmuMapAddress, {t}));
    // The comparison rejects a table that wraps past the top of the address space. The last byte
    // must then map exactly kLast beyond the first, since an end that maps elsewhere would send
    // the clear into unrelated memory.
    const bool whole = pointer != 0 && t + kLast > t &&
                       uint32_t(rex::CallGuest(ctx, base, machine::addr::kEmuMapAddress, {t + kLast})) == pointer + kLast;
    return {pointer, whole};
  }
  return {TranslateAddress(base, t), TranslateRange(base, t, boot::kInterruptTableClear) != 0};
}

// (system table, control block, start address), all emulated.
void EmuInitFromBootRecord(PPCContext& ctx, uint8_t* base) {
  // Copied out first, because the bus reads below make guest calls on the same ctx.
  const uint32_t sys = uint32_t(ctx.r3), ctl = uint32_t(ctx.r4), start = uint32_t(ctx.r5);
  rex::Store32(base, addr::kControlBlockAddress, ctl);
  rex::Store32(base, addr::kSystemTableAddress, sys);
  const uint32_t procedures = BusWord(ctx, base, sys + boot::kProcedureTable);
  rex::Store32(base, addr::kProcedureTablePointer, TranslateAddress(base, procedures));
  // The stack address is rounded down to a word boundary: 0x1003 becomes 0x1000.
  rex::Store32(base, addr::kSupervisorStack, BusWord(ctx, base, procedures + boot::kSupervisorStack) & ~3u);
  const uint32_t table_address = BusWord(ctx, base, ctl + boot::kInterruptTable);
  const InterruptTable table = FindInterruptTable(ctx, base, table_address);
  // Stored even when the table is not whole; only the clear at the end depends on that.
  rex::Store32(base, addr::kInterruptTablePointer, table.pointer);
  rex::Store32(base, addr::kInterruptStack, BusWord(ctx, base, ctl + boot::kInterruptStack));
  rex::Store32(base, addr::kControlBlock40Pointer,
               TranslateAddress(base, BusWord(ctx, base, ctl + boot::kKeptPointer)));

  const Registers r = RegisterFile(base);
  // These two steps only add bits 16-20 and bit 1. The other bits keep their values, which matters
  // on a re-initialise, where the registers are not cleared first.
  r.Set(reg::kProcessControl, r[reg::kProcessControl] | 0x1F0000u);
  r.Set(reg::kProcessControl, r[reg::kProcessControl] | 2u);
  const uint32_t supervisor = rex::Load32(base, addr::kSupervisorStack);
  // The supervisor stack is rounded up to a frame boundary and the old low bits of the frame
  // pointer are kept. With a mask of 63, 0x1004 gives 0x1040.
  r.Set(reg::kFramePointer, ((supervisor + 63) & ~reg::kFrameMask) | (r[reg::kFramePointer] & reg::kFrameMask));
  // The kept low bits are masked off again, so the stack begins exactly kFrameSize above the
  // frame's start.
  r.Set(reg::kStackPointer, (r[reg::kFramePointer] & ~reg::kFrameMask) + kFrameSize);
  SetInstructionPointer(base, ProgramBase(base) + start);
  // The register holds the plain emulated address, without the program base added above.
  r.Set(reg::kNextAddress, start);

  if (table.whole) {
    rex::FillGuest(base, table.pointer, 0, boot::kInterruptTableClear);
  } else {
    NoteTableOutside("interrupt table", table_address, false);
  }
}

// (emulated address of a message) -> 1 when it re-initialised the processor, else 0.
void EmuReinitMessage(PPCContext& ctx, uint8_t* base) {
  // One check covers all 16 bytes, and so the type byte at 3 and the words at 4, 8 and 12.
  const uint32_t message = TranslateRange(base, uint32_t(ctx.r3), 16);
  if (message == 0 || rex::Load8(base, message + 3) != boot::kReinitMessageType) {
    ctx.r3 = 0;
    return;
  }
  // These are the three start-up arguments, in the order system table, control block, start
  // address.
  const uint32_t sys = LoadEmulated32(base, message + 4), ctl = LoadEmulated32(base, message + 8);
  const uint32_t start = LoadEmulated32(base, message + 12);
  // Every table the start-up keeps a pointer to must lie in the machine's memory.
  const uint32_t procedures = BusWord(ctx, base, sys + boot::kProcedureTable);
  const uint32_t table = BusWord(ctx, base, ctl + boot::kInterruptTable);
  const uint32_t kept = BusWord(ctx, base, ctl + boot::kKeptPointer);
  // All checks finish before the start-up stores anything, so a refused message leaves the
  // registers and kept pointers as they were. Only the first table that fails is named.
  const char* outside = nullptr;
  uint32_t where = 0;
  if (TranslateAddress(base, procedures) == 0) {
    outside = "procedure table", where = procedures;
  } else if (!FindInterruptTable(ctx, base, table).whole) {
    outside = "interrupt table", where = table;
  } else if (TranslateAddress(base, kept) == 0) {
    outside = "control block's kept table", where = kept;
  }
  if (outside) {
    NoteTableOutside(outside, where, true);
    ctx.r3 = 0;
    return;
  }
  rex::CallGuest(ctx, base, addr::kEmuInitFromBootRecord, {sys, ctl, start});
  // Set after the call, which uses r3 for its first argument.
  ctx.r3 = 1;
}

// The order matters: clear, store the bases, run the start-up that relies on them, then set the
// flags.
void EmuReset(PPCContext& ctx, uint8_t* base) {
  ClearCpuNotes();
  rex::FillGuest(base, addr::kRegisterFile, 0, 4 * reg::kCount);
  // Gives each literal slot its own number, slot 5 holding 5, so a literal can be read like a
  // register. It has to follow the fill, which would zero it.
  for (uint32_t k = 0; k < 32; ++k) rex::Store32(base, addr::kRegisterFile + 4 * (reg::kLiterals + k), k);
  // The end is exclusive: the instruction pointer is not cleared here but set by the start-up. The
  // program base lies in the cleared range, so it is stored afterwards.
  rex::FillGuest(base, addr::kProgramBase, 0, addr::kInstructionPointer - addr::kProgramBase);
  rex::Store32(base, addr::kRegisterFilePointer, addr::kRegisterFile);
  rex::Store32(base, addr::kProgramBase, uint32_t(rex::CallGuest(ctx, base, machine::addr::kProgramMemoryBase)));
  rex::Store32(base, addr::kWorkRamBase, uint32_t(rex::CallGuest(ctx, base, machine::addr::kWorkRamPointer)));
  rex::Store32(base, addr::kUpperHalfBase,
               uint32_t(rex::CallGuest(ctx, base, machine::addr::kProgramMemoryUpperHalf)));

  // The boot record's words are read straight from program memory, not over the bus, so the
  // program base must already be stored.
  const uint32_t program = ProgramBase(base);
  rex::CallGuest(ctx, base, addr::kEmuInitFromBootRecord,
                 {LoadEmulated32(base, program + boot::kSystemTableWord),
                  LoadEmulated32(base, program + boot::kControlBlockWord),
                  LoadEmulated32(base, program + boot::kStartWord)});

  // Written after the start-up, so these values replace whatever it left there.
  rex::Store8(base, addr::kYieldByte, 0);
  rex::Store8(base, addr::kResetClearedByte, 0);
  // Clears only the first byte of each of the four 8-byte records.
  for (uint32_t i = 0; i < 4; ++i) rex::Store8(base, addr::kScaledRegRecords + 8 * i, 0);
  rex::Store32(base, addr::kInterruptPending, 0);
  rex::Store32(base, addr::kInterruptEnable, 0);
  rex::Store32(base, addr::kResetClearedWord, 0);
  rex::Store8(base, addr::kInterruptRaisedByte, 0);
  rex::Store8(base, addr::kResetSetByte, 1);
}

}  // namespace

// Binds each guest address to its function. The reset and the re-initialise message call the
// start-up by its address, so they depend on its entry here.
REX_GUEST_FUNCTION(addr::kEmuRegisters, EmuRegisters)
REX_GUEST_FUNCTION(addr::kEmuSetRegister, EmuSetRegister)
REX_GUEST_FUNCTION(addr::kEmuSetRegisterFloat, EmuSetRegisterFloat)
REX_GUEST_FUNCTION(addr::kEmuCallDepth, EmuCallDepth)
REX_GUEST_FUNCTION(addr::kEmuRequestYield, EmuRequestYield)
REX_GUEST_FUNCTION(addr::kEmuTranslateAddress, EmuTranslateAddress)
REX_GUEST_FUNCTION(addr::kEmuModifyArithControl, EmuModifyArithControl)
REX_GUEST_FUNCTION(addr::kEmuModifyProcessControl, EmuModifyProcessControl)
REX_GUEST_FUNCTION(addr::kEmuInstructionAddress, EmuInstructionAddress)
REX_GUEST_FUNCTION(addr::kEmuSetInstructionAddress, EmuSetInstructionAddress)
REX_GUEST_FUNCTION(addr::kEmuAdvanceInstructionPointer, EmuAdvanceInstructionPointer)
REX_GUEST_FUNCTION(addr::kEmuSetInterruptVectors, EmuSetInterruptVectors)
REX_GUEST_FUNCTION(addr::kEmuInitFromBootRecord, EmuInitFromBootRecord)
REX_GUEST_FUNCTION(addr::kEmuReinitMessage, EmuReinitMessage)
REX_GUEST_FUNCTION(addr::kEmuReset, EmuReset)

}  // namespace game::cpu
