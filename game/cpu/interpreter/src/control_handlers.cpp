// Register-format handlers that change the arithmetic- and process-control words, read-modify-write
// one memory word, move one word between emulated addresses and hand a message to the processor's
// re-initialisation. Memory is reached only through the bus, by emulated address. None of them
// writes the condition code; the process-control change and a message that re-initialised the
// processor place the instruction pointer themselves and return 0, every other case returns 4.
#include "cpu_internal.h"
#include "rex/function_table.h"

namespace game::cpu {
namespace {

// R[d] = the previous arithmetic-control word; A is the mask, B the new bits.
void EmuArithControlOp(PPCContext& ctx, uint8_t* base) {
  const Operands o = DecodeAt(base, uint32_t(ctx.r3));
  const Registers r = RegisterFile(base);
  const uint32_t mask = r[o.a], value = r[o.b];
  r.Set(o.d, uint32_t(rex::CallGuest(ctx, base, addr::kEmuModifyArithControl, {value, mask})));
  ctx.r3 = 4;
}

// D supplies the new bits under the mask B and receives the previous process-control word. With the
// instruction pointer already past this instruction, a pending interrupt the lowered priority lets in
// is entered here and returns to the next instruction.
void EmuProcessControlOp(PPCContext& ctx, uint8_t* base) {
  const Operands o = DecodeAt(base, uint32_t(ctx.r3));
  const Registers r = RegisterFile(base);
  const uint32_t mask = r[o.b], value = r[o.d];
  const uint32_t old = uint32_t(rex::CallGuest(ctx, base, addr::kEmuModifyProcessControl, {value, mask}));
  r.Set(o.d, old);
  const uint32_t priority = (old >> irq::kPriorityShift) & irq::kPriorityMask;
  rex::CallGuest(ctx, base, addr::kEmuAdvanceInstructionPointer, {4});
  rex::CallGuest(ctx, base, addr::kEmuCheckPendingBelow, {priority});
  ctx.r3 = 0;
}

// The word at A (aligned down): D's bits where B is set, the old bits elsewhere; R[d] = the old word.
void EmuAtomicModify(PPCContext& ctx, uint8_t* base) {
  const Operands o = DecodeAt(base, uint32_t(ctx.r3));
  const Registers r = RegisterFile(base);
  const uint32_t address = r[o.a] & ~3u, mask = r[o.b], value = r[o.d];
  const uint32_t old = BusWord(ctx, base, address);
  BusPutWord(ctx, base, address, (value & mask) | (old & ~mask));
  r.Set(o.d, old);
  ctx.r3 = 4;
}

// The word at the address (R[src1], or with lit1 word 0 of literal record src1 & 15) gains B;
// R[d] = the old word.
void EmuAtomicAdd(PPCContext& ctx, uint8_t* base) {
  const uint32_t word = LoadEmulated32(base, uint32_t(ctx.r3));
  const Operands o = Decode(word);
  const Registers r = RegisterFile(base);
  const uint32_t address = rex::Load32(base, WideSource(r, word & 31, (word >> 11) & 1)) & ~3u;
  const uint32_t old = BusWord(ctx, base, address);
  BusPutWord(ctx, base, address, old + r[o.b]);
  r.Set(o.d, old);
  ctx.r3 = 4;
}

// The word at B (as it stands) to A aligned down to 4; the vectors' address sets the input vectors.
void EmuSyncMoveWord(PPCContext& ctx, uint8_t* base) {
  const Operands o = DecodeAt(base, uint32_t(ctx.r3));
  const Registers r = RegisterFile(base);
  const uint32_t target = r[o.a] & ~3u;
  const uint32_t value = BusWord(ctx, base, r[o.b]);
  if (target == irq::kVectorsTarget) {
    rex::CallGuest(ctx, base, addr::kEmuSetInterruptVectors, {value});
  } else {
    BusPutWord(ctx, base, target, value);
  }
  ctx.r3 = 4;
}

// One word from B to A aligned down to 8: the second word of the target is left as it was.
void EmuSyncMoveLong(PPCContext& ctx, uint8_t* base) {
  const Operands o = DecodeAt(base, uint32_t(ctx.r3));
  const Registers r = RegisterFile(base);
  const uint32_t target = r[o.a] & ~7u;
  BusPutWord(ctx, base, target, BusWord(ctx, base, r[o.b]));
  ctx.r3 = 4;
}

// B is the emulated address of a message; a re-initialisation has placed the instruction pointer.
void EmuMessageOp(PPCContext& ctx, uint8_t* base) {
  const Operands o = DecodeAt(base, uint32_t(ctx.r3));
  const uint32_t message = RegisterFile(base)[o.b];
  ctx.r3 = uint32_t(rex::CallGuest(ctx, base, addr::kEmuReinitMessage, {message})) != 0 ? 0 : 4;
}

}  // namespace

REX_GUEST_FUNCTION(addr::kEmuArithControlOp, EmuArithControlOp)
REX_GUEST_FUNCTION(addr::kEmuProcessControlOp, EmuProcessControlOp)
REX_GUEST_FUNCTION(addr::kEmuAtomicModify, EmuAtomicModify)
REX_GUEST_FUNCTION(addr::kEmuAtomicAdd, EmuAtomicAdd)
REX_GUEST_FUNCTION(addr::kEmuSyncMoveWord, EmuSyncMoveWord)
REX_GUEST_FUNCTION(addr::kEmuSyncMoveLong, EmuSyncMoveLong)
REX_GUEST_FUNCTION(addr::kEmuMessageOp, EmuMessageOp)

}  // namespace game::cpu
