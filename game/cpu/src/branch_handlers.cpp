// The handlers that change the flow of the emulated program: branches, conditional branches, call and
// return; compare-and-branch and bit-test-and-branch; the test that turns the condition code into a
// register value; and the memory-format branch, branch-and-link and call to an effective address.
// A taken relative branch returns its displacement, which the step adds to the branch's own address;
// a handler that places the instruction pointer itself returns 0.
#include "memory_format_internal.h"
#include "rex/function_table.h"

namespace game::cpu {
namespace {

// Branch format: bits 0-23, signed, all bits counting.
uint32_t Displacement24(uint32_t word) { return uint32_t(int32_t(word << 8) >> 8); }
// Compare-and-branch format: bits 0-12, signed, bits 0-1 ignored.
uint32_t Displacement13(uint32_t word) { return uint32_t(int32_t(word << 19) >> 19) & ~3u; }

// On entry r3 holds the guest pointer of the instruction, and on exit the byte count, so a handler
// must fetch its word before it writes r3 or calls a guest function.
uint32_t Word(const uint8_t* base, const PPCContext& ctx) { return LoadEmulated32(base, uint32_t(ctx.r3)); }
uint32_t Condition(const Registers& r) { return r[reg::kArithControl] & reg::kConditionMask; }
// Replaces the condition bits and keeps the rest of the arithmetic control register.
void SetCondition(const Registers& r, uint32_t cc) {
  r.Set(reg::kArithControl, (r[reg::kArithControl] & ~reg::kConditionMask) | cc);
}

// ---- Branch format ----

void EmuBranchHandler(PPCContext& ctx, uint8_t* base) { ctx.r3 = Displacement24(Word(base, ctx)); }

void EmuBranchLinkHandler(PPCContext& ctx, uint8_t* base) {
  const uint32_t disp = Displacement24(Word(base, ctx));
  // The link is an emulated address, not a guest pointer. A branch at 0x2000 with displacement
  // 0x100 links 0x2004, and the step goes on at 0x2100.
  RegisterFile(base).Set(reg::kLink, InstructionAddress(base) + 4);
  ctx.r3 = disp;
}

void EmuCallHandler(PPCContext& ctx, uint8_t* base) {
  // Taken before the pointer moves, as the displacement counts from the call itself; computed
  // after the next line, the target would be 4 too high.
  const uint32_t target = InstructionAddress(base) + Displacement24(Word(base, ctx));
  // The call routine starts with the pointer already on the instruction after the call, where the
  // callee is to return.
  SetInstructionPointer(base, InstructionPointer(base) + 4);
  rex::CallGuest(ctx, base, addr::kEmuCall, {target});
  // The guest call may leave anything in r3. It must be 0, or the step would add it to the pointer
  // the call has placed.
  ctx.r3 = 0;
}

// The return routine places the pointer, so nothing may be added to it; the step still folds the
// address and stores it.
void EmuReturnHandler(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, addr::kEmuReturn);
  ctx.r3 = 0;
}

// Taken when the condition code has a bit of the mask set; the mask 0 handler when it is 0.
template <uint32_t Mask>
void BranchIf(PPCContext& ctx, uint8_t* base) {
  const uint32_t cc = Condition(RegisterFile(base));
  // The mask 0 case needs its own test, since cc & 0 is never nonzero. Example: mask 5 (less or
  // greater) with cc 2 (equal) shares no bit, so the result is 4 and the next instruction runs.
  const bool taken = Mask == 0 ? cc == 0 : (cc & Mask) != 0;
  ctx.r3 = taken ? Displacement24(Word(base, ctx)) : 4;
}
// Mask bits match the codes the compares set: 1 greater, 2 equal, 4 less. Combined conditions are
// their sums, such as 3 for greater or equal.
void EmuBranchIfGreater(PPCContext& ctx, uint8_t* base) { BranchIf<1>(ctx, base); }
void EmuBranchIfEqual(PPCContext& ctx, uint8_t* base) { BranchIf<2>(ctx, base); }
void EmuBranchIfGreaterOrEqual(PPCContext& ctx, uint8_t* base) { BranchIf<3>(ctx, base); }
void EmuBranchIfLess(PPCContext& ctx, uint8_t* base) { BranchIf<4>(ctx, base); }
void EmuBranchIfNotEqual(PPCContext& ctx, uint8_t* base) { BranchIf<5>(ctx, base); }
void EmuBranchIfLessOrEqual(PPCContext& ctx, uint8_t* base) { BranchIf<6>(ctx, base); }
// Mask 7 is not an unconditional branch: with a condition code of 0 it falls through, and the mask
// 0 handler takes that case.
void EmuBranchIfAny(PPCContext& ctx, uint8_t* base) { BranchIf<7>(ctx, base); }
void EmuBranchIfNone(PPCContext& ctx, uint8_t* base) { BranchIf<0>(ctx, base); }

// Writes 1 when the condition code is 0, else 0, to register dst + 32 x bit 13.
void EmuTestNoneHandler(PPCContext& ctx, uint8_t* base) {
  const uint32_t word = Word(base, ctx);
  const Registers r = RegisterFile(base);
  // With bit 13 set, dst 3 names register 35 instead of 3. The condition code is only read, so a
  // branch after this still sees it.
  r.Set(((word >> 19) & 31) + 32 * ((word >> 13) & 1), Condition(r) == 0 ? 1 : 0);
  ctx.r3 = 4;
}

// ---- Compare and branch ----

// (instruction pointer, mask): compares operand src1 (literal allowed) with register src2, sets the
// condition code and branches when it shares a bit with the mask. The entries run the same core with
// their mask.
template <bool Signed>
[[gnu::always_inline]] inline uint32_t CompareBranch(uint8_t* base, uint32_t p, uint32_t mask) {
  const uint32_t word = LoadEmulated32(base, p);
  const Registers r = RegisterFile(base);
  // Indices from 32 up name the register file's literal entries, so a literal src1 reads like a
  // register. Only src1 has a flag for this; src2 is one of registers 0-31.
  const uint32_t a = r[((word >> 19) & 31) + 32 * ((word >> 13) & 1)], b = r[(word >> 14) & 31];
  // Signedness matters only here: 0xFFFFFFFF against 1 is less when signed (-1) and greater when
  // unsigned.
  const bool less = Signed ? int32_t(a) < int32_t(b) : a < b;
  // Exactly one bit is set, so mask 7 is taken whatever the operands are, and mask 0 never.
  const uint32_t cc = less ? 4 : a == b ? 2 : 1;
  // Set whether or not the branch is taken, so later conditional branches can test the same
  // comparison.
  SetCondition(r, cc);
  // The displacement counts from this instruction, so a taken branch must not add 4 as well.
  return (cc & mask) ? Displacement13(word) : 4;
}
// The general entry takes its mask from the caller in r4; the entries below have theirs built in
// and don't read r4.
void EmuCompareIntBranch(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = CompareBranch<true>(base, uint32_t(ctx.r3), uint32_t(ctx.r4));
}
void EmuCompareOrdBranch(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = CompareBranch<false>(base, uint32_t(ctx.r3), uint32_t(ctx.r4));
}

// Each entry is an instance with a constant mask. The signed flag selects the comparison, so the
// same mask gives a different result for operands with the top bit set.
#define CPU_COMPARE_ENTRY(Name, Signed, Mask) \
  void Name(PPCContext& ctx, uint8_t* base) { ctx.r3 = CompareBranch<Signed>(base, uint32_t(ctx.r3), Mask); }
// Never branches, but still compares and sets the condition code, so it isn't a no-op.
CPU_COMPARE_ENTRY(EmuCompareIntBranchNever, true, 0)
CPU_COMPARE_ENTRY(EmuCompareIntBranchGreater, true, 1)
CPU_COMPARE_ENTRY(EmuCompareIntBranchEqual, true, 2)
CPU_COMPARE_ENTRY(EmuCompareIntBranchGreaterOrEqual, true, 3)
CPU_COMPARE_ENTRY(EmuCompareIntBranchLess, true, 4)
CPU_COMPARE_ENTRY(EmuCompareIntBranchNotEqual, true, 5)
CPU_COMPARE_ENTRY(EmuCompareIntBranchLessOrEqual, true, 6)
CPU_COMPARE_ENTRY(EmuCompareIntBranchAlways, true, 7)
CPU_COMPARE_ENTRY(EmuCompareOrdBranchGreater, false, 1)
CPU_COMPARE_ENTRY(EmuCompareOrdBranchGreaterOrEqual, false, 3)
CPU_COMPARE_ENTRY(EmuCompareOrdBranchLess, false, 4)
CPU_COMPARE_ENTRY(EmuCompareOrdBranchNotEqual, false, 5)
CPU_COMPARE_ENTRY(EmuCompareOrdBranchLessOrEqual, false, 6)
CPU_COMPARE_ENTRY(EmuCompareOrdBranchEqual, false, 2)
CPU_COMPARE_ENTRY(EmuCompareOrdBranchAlways, false, 7)
#undef CPU_COMPARE_ENTRY

// Bit test: bit (src1 & 31) of register src2. The condition code is cleared, and set to 2 when the
// branch is taken.
template <bool BranchWhenSet>
void BitTestBranch(PPCContext& ctx, uint8_t* base) {
  const uint32_t word = Word(base, ctx);
  const Registers r = RegisterFile(base);
  // The bit number comes from a register or literal and only its low five bits count: 35 tests bit
  // 3. This keeps the shift below 32.
  const uint32_t bit = r[((word >> 19) & 31) + 32 * ((word >> 13) & 1)] & 31;
  const bool set = (r[(word >> 14) & 31] >> bit) & 1;
  // Cleared before the decision so that the path without a branch leaves 0 and no old comparison
  // result. Both operands are already read.
  SetCondition(r, 0);
  if (set != BranchWhenSet) {
    ctx.r3 = 4;
    return;
  }
  // 2 is the code for equal, so a later branch-if-equal is taken exactly when this branch was.
  SetCondition(r, 2);
  ctx.r3 = Displacement13(word);
}
// Taken when the tested bit is 0; the condition code then becomes 2 all the same, as it records
// that the branch was taken, not the bit's value.
void EmuBitClearBranchHandler(PPCContext& ctx, uint8_t* base) { BitTestBranch<false>(ctx, base); }
void EmuBitSetBranchHandler(PPCContext& ctx, uint8_t* base) { BitTestBranch<true>(ctx, base); }

// ---- Memory-format control transfers ----

enum class Transfer { kBranch, kBranchLink, kCall };

// The effective address is computed from the registers as they were before the link is written, so a
// link register that is also the base register adds its old value.
template <Transfer T, Mode M>
void TransferHandler(PPCContext& ctx, uint8_t* base) {
  // Kept in a local because r3 is also the return register.
  const uint32_t p = uint32_t(ctx.r3);
  const uint32_t word = LoadEmulated32(base, p);
  const Registers r = RegisterFile(base);
  const uint32_t ea = EffectiveAddress<M>(base, r, p, word);
  if constexpr (T == Transfer::kBranch) {
    // The effective address is emulated while the stored pointer is a guest pointer, hence the
    // program base. It isn't folded here: the step folds it after the handler returns 0, so
    // 0x200004 becomes 4.
    SetInstructionPointer(base, ProgramBase(base) + ea);
  } else if constexpr (T == Transfer::kBranchLink) {
    // The link goes to the register named in the instruction, not to a fixed one, and skips the
    // whole instruction with any displacement word. It must be written before the pointer moves,
    // since InstructionAddress reads that pointer.
    r.Set(memory_field::Reg(word), InstructionAddress(base) + LengthOf(M));
    SetInstructionPointer(base, ProgramBase(base) + ea);
  } else {
    // Moves past the instruction and its displacement word first, so that the call routine finds
    // the return point in the pointer.
    SetInstructionPointer(base, InstructionPointer(base) + LengthOf(M));
    // Passes the emulated address without the program base, as the branch-format call does.
    rex::CallGuest(ctx, base, addr::kEmuCall, {ea});
  }
  // All three kinds have placed the pointer themselves, so the step has nothing to add.
  ctx.r3 = 0;
}

// Makes one handler per addressing mode for each kind of transfer, named by the suffixes used in
// the registrations below.
CPU_MODE_FAMILY(EmuBranchExtHandler, TransferHandler<Transfer::kBranch)
CPU_MODE_FAMILY(EmuBranchLinkExtHandler, TransferHandler<Transfer::kBranchLink)
CPU_MODE_FAMILY(EmuCallExtHandler, TransferHandler<Transfer::kCall)

}  // namespace

// Binds the handlers to the guest addresses where the step looks them up. The order of entries
// differs by table: conditional branches have masks 1 to 7 and then 0; signed compares have index
// equal to mask; unsigned compares run 1, 3, 4, 5, 6, 2, 7 with no mask 0. An entry in the wrong
// slot would still compile but test another condition.
REX_GUEST_FUNCTION(addr::kEmuBranchHandler, EmuBranchHandler)
REX_GUEST_FUNCTION(addr::kEmuBranchLinkHandler, EmuBranchLinkHandler)
REX_GUEST_FUNCTION(addr::kEmuCallHandler, EmuCallHandler)
REX_GUEST_FUNCTION(addr::kEmuReturnHandler, EmuReturnHandler)

REX_GUEST_FUNCTION(addr::kEmuBranchIfHandler[0], EmuBranchIfGreater)
REX_GUEST_FUNCTION(addr::kEmuBranchIfHandler[1], EmuBranchIfEqual)
REX_GUEST_FUNCTION(addr::kEmuBranchIfHandler[2], EmuBranchIfGreaterOrEqual)
REX_GUEST_FUNCTION(addr::kEmuBranchIfHandler[3], EmuBranchIfLess)
REX_GUEST_FUNCTION(addr::kEmuBranchIfHandler[4], EmuBranchIfNotEqual)
REX_GUEST_FUNCTION(addr::kEmuBranchIfHandler[5], EmuBranchIfLessOrEqual)
REX_GUEST_FUNCTION(addr::kEmuBranchIfHandler[6], EmuBranchIfAny)
REX_GUEST_FUNCTION(addr::kEmuBranchIfHandler[7], EmuBranchIfNone)
REX_GUEST_FUNCTION(addr::kEmuTestNoneHandler, EmuTestNoneHandler)

REX_GUEST_FUNCTION(addr::kEmuCompareIntBranch, EmuCompareIntBranch)
REX_GUEST_FUNCTION(addr::kEmuCompareOrdBranch, EmuCompareOrdBranch)
REX_GUEST_FUNCTION(addr::kEmuCompareIntBranchEntry[0], EmuCompareIntBranchNever)
REX_GUEST_FUNCTION(addr::kEmuCompareIntBranchEntry[1], EmuCompareIntBranchGreater)
REX_GUEST_FUNCTION(addr::kEmuCompareIntBranchEntry[2], EmuCompareIntBranchEqual)
REX_GUEST_FUNCTION(addr::kEmuCompareIntBranchEntry[3], EmuCompareIntBranchGreaterOrEqual)
REX_GUEST_FUNCTION(addr::kEmuCompareIntBranchEntry[4], EmuCompareIntBranchLess)
REX_GUEST_FUNCTION(addr::kEmuCompareIntBranchEntry[5], EmuCompareIntBranchNotEqual)
REX_GUEST_FUNCTION(addr::kEmuCompareIntBranchEntry[6], EmuCompareIntBranchLessOrEqual)
REX_GUEST_FUNCTION(addr::kEmuCompareIntBranchEntry[7], EmuCompareIntBranchAlways)
REX_GUEST_FUNCTION(addr::kEmuCompareOrdBranchEntry[0], EmuCompareOrdBranchGreater)
REX_GUEST_FUNCTION(addr::kEmuCompareOrdBranchEntry[1], EmuCompareOrdBranchGreaterOrEqual)
REX_GUEST_FUNCTION(addr::kEmuCompareOrdBranchEntry[2], EmuCompareOrdBranchLess)
REX_GUEST_FUNCTION(addr::kEmuCompareOrdBranchEntry[3], EmuCompareOrdBranchNotEqual)
REX_GUEST_FUNCTION(addr::kEmuCompareOrdBranchEntry[4], EmuCompareOrdBranchLessOrEqual)
REX_GUEST_FUNCTION(addr::kEmuCompareOrdBranchEntry[5], EmuCompareOrdBranchEqual)
REX_GUEST_FUNCTION(addr::kEmuCompareOrdBranchEntry[6], EmuCompareOrdBranchAlways)
REX_GUEST_FUNCTION(addr::kEmuBitClearBranchHandler, EmuBitClearBranchHandler)
REX_GUEST_FUNCTION(addr::kEmuBitSetBranchHandler, EmuBitSetBranchHandler)

REX_GUEST_FUNCTION(addr::kEmuBranchExtHandler[0], EmuBranchExtHandlerOffset)
REX_GUEST_FUNCTION(addr::kEmuBranchExtHandler[1], EmuBranchExtHandlerBaseOffset)
REX_GUEST_FUNCTION(addr::kEmuBranchExtHandler[2], EmuBranchExtHandlerBase)
REX_GUEST_FUNCTION(addr::kEmuBranchExtHandler[3], EmuBranchExtHandlerRelative)
REX_GUEST_FUNCTION(addr::kEmuBranchExtHandler[4], EmuBranchExtHandlerBaseIndex)
REX_GUEST_FUNCTION(addr::kEmuBranchExtHandler[5], EmuBranchExtHandlerDisplacement)
REX_GUEST_FUNCTION(addr::kEmuBranchExtHandler[6], EmuBranchExtHandlerBaseDisplacement)
REX_GUEST_FUNCTION(addr::kEmuBranchExtHandler[7], EmuBranchExtHandlerIndexDisplacement)
REX_GUEST_FUNCTION(addr::kEmuBranchExtHandler[8], EmuBranchExtHandlerBaseIndexDisplacement)

REX_GUEST_FUNCTION(addr::kEmuBranchLinkExtHandler[0], EmuBranchLinkExtHandlerOffset)
REX_GUEST_FUNCTION(addr::kEmuBranchLinkExtHandler[1], EmuBranchLinkExtHandlerBaseOffset)
REX_GUEST_FUNCTION(addr::kEmuBranchLinkExtHandler[2], EmuBranchLinkExtHandlerBase)
REX_GUEST_FUNCTION(addr::kEmuBranchLinkExtHandler[3], EmuBranchLinkExtHandlerRelative)
REX_GUEST_FUNCTION(addr::kEmuBranchLinkExtHandler[4], EmuBranchLinkExtHandlerBaseIndex)
REX_GUEST_FUNCTION(addr::kEmuBranchLinkExtHandler[5], EmuBranchLinkExtHandlerDisplacement)
REX_GUEST_FUNCTION(addr::kEmuBranchLinkExtHandler[6], EmuBranchLinkExtHandlerBaseDisplacement)
REX_GUEST_FUNCTION(addr::kEmuBranchLinkExtHandler[7], EmuBranchLinkExtHandlerIndexDisplacement)
REX_GUEST_FUNCTION(addr::kEmuBranchLinkExtHandler[8], EmuBranchLinkExtHandlerBaseIndexDisplacement)

REX_GUEST_FUNCTION(addr::kEmuCallExtHandler[0], EmuCallExtHandlerOffset)
REX_GUEST_FUNCTION(addr::kEmuCallExtHandler[1], EmuCallExtHandlerBaseOffset)
REX_GUEST_FUNCTION(addr::kEmuCallExtHandler[2], EmuCallExtHandlerBase)
REX_GUEST_FUNCTION(addr::kEmuCallExtHandler[3], EmuCallExtHandlerRelative)
REX_GUEST_FUNCTION(addr::kEmuCallExtHandler[4], EmuCallExtHandlerBaseIndex)
REX_GUEST_FUNCTION(addr::kEmuCallExtHandler[5], EmuCallExtHandlerDisplacement)
REX_GUEST_FUNCTION(addr::kEmuCallExtHandler[6], EmuCallExtHandlerBaseDisplacement)
REX_GUEST_FUNCTION(addr::kEmuCallExtHandler[7], EmuCallExtHandlerIndexDisplacement)
REX_GUEST_FUNCTION(addr::kEmuCallExtHandler[8], EmuCallExtHandlerBaseIndexDisplacement)

}  // namespace game::cpu
