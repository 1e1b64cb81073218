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

uint32_t Condition(const Registers& r) { return r[reg::kArithControl] & reg::kConditionMask; }
void SetCondition(const Registers& r, uint32_t cc) {
  r.Set(reg::kArithControl, (r[reg::kArithControl] & ~reg::kConditionMask) | cc);
}

// ---- Branch format ----

uint64_t BranchCore(PPCContext&, uint8_t*, const Registers&, const Instruction& i) { return i.Next(Displacement24(i.word)); }
CPU_HANDLER(EmuBranchHandler, BranchCore)

uint64_t BranchLinkCore(PPCContext&, uint8_t*, const Registers& r, const Instruction& i) {
  r.Set(reg::kLink, i.at + 4);
  return i.Next(Displacement24(i.word));
}
CPU_HANDLER(EmuBranchLinkHandler, BranchLinkCore)

// A call to an emulated target from the instruction at i, `length` bytes long. The fast form makes the
// call's frame itself while the function table still holds EmuCall, and leaves placing the instruction
// pointer to the step.
template <bool Fast>
[[gnu::always_inline]] inline uint64_t CallTo(PPCContext& ctx, uint8_t* base, const Registers& r, const Instruction& i,
                                              uint32_t length, uint32_t target) {
  if (Fast && g_fast_form_cache.call_stands) [[likely]] {
    return i.Next(EnterCallFrame(base, r, i.at + length, target) - i.at);
  }
  SetInstructionPointer(base, InstructionPointer(base) + length);
  rex::CallGuest(ctx, base, addr::kEmuCall, {target});
  return CalledOut(0);
}

template <bool Fast>
uint64_t CallCore(PPCContext& ctx, uint8_t* base, const Registers& r, const Instruction& i) {
  return CallTo<Fast>(ctx, base, r, i, 4, i.at + Displacement24(i.word));
}
void EmuCallHandler(PPCContext& ctx, uint8_t* base) { RunCore<&CallCore<false>>(ctx, base); }
CPU_FAST_FORM(__COUNTER__, EmuCallHandler, CallCore<true>)

// The fast form returns from a plain frame itself while the function table still holds EmuReturn; an
// interrupt's return lets a pending interrupt in, which goes the function table's way.
template <bool Fast>
uint64_t ReturnCore(PPCContext& ctx, uint8_t* base, const Registers& r, const Instruction& i) {
  if (Fast && !InterruptFrame(r) && g_fast_form_cache.return_stands) [[likely]] {
    return i.Next(LeavePlainFrame(base, r) - i.at);
  }
  rex::CallGuest(ctx, base, addr::kEmuReturn);
  return CalledOut(0);
}
void EmuReturnHandler(PPCContext& ctx, uint8_t* base) { RunCore<&ReturnCore<false>>(ctx, base); }
CPU_FAST_FORM(__COUNTER__, EmuReturnHandler, ReturnCore<true>)

// Taken when the condition code has a bit of the mask set; the mask 0 handler when it is 0.
template <uint32_t Mask>
uint64_t BranchIf(PPCContext&, uint8_t*, const Registers& r, const Instruction& i) {
  const uint32_t cc = Condition(r);
  const bool taken = Mask == 0 ? cc == 0 : (cc & Mask) != 0;
  return i.Next(taken ? Displacement24(i.word) : 4);
}
CPU_HANDLER(EmuBranchIfGreater, BranchIf<1>)
CPU_HANDLER(EmuBranchIfEqual, BranchIf<2>)
CPU_HANDLER(EmuBranchIfGreaterOrEqual, BranchIf<3>)
CPU_HANDLER(EmuBranchIfLess, BranchIf<4>)
CPU_HANDLER(EmuBranchIfNotEqual, BranchIf<5>)
CPU_HANDLER(EmuBranchIfLessOrEqual, BranchIf<6>)
CPU_HANDLER(EmuBranchIfAny, BranchIf<7>)
CPU_HANDLER(EmuBranchIfNone, BranchIf<0>)

// Writes 1 when the condition code is 0, else 0, to register dst + 32 x bit 13.
uint64_t TestNoneCore(PPCContext&, uint8_t*, const Registers& r, const Instruction& i) {
  r.Set(((i.word >> 19) & 31) + 32 * ((i.word >> 13) & 1), Condition(r) == 0 ? 1 : 0);
  return i.Next(4);
}
CPU_HANDLER(EmuTestNoneHandler, TestNoneCore)

// ---- Compare and branch ----

// (instruction pointer, mask): compares operand src1 (literal allowed) with register src2, sets the
// condition code and branches when it shares a bit with the mask. The entries run the same core with
// their mask.
template <bool Signed>
[[gnu::always_inline]] inline uint32_t CompareBranch(const Registers& r, uint32_t word, uint32_t mask) {
  const uint32_t a = r[((word >> 19) & 31) + 32 * ((word >> 13) & 1)], b = r[(word >> 14) & 31];
  const bool less = Signed ? int32_t(a) < int32_t(b) : a < b;
  const uint32_t cc = less ? 4 : a == b ? 2 : 1;
  SetCondition(r, cc);
  return (cc & mask) ? Displacement13(word) : 4;
}
void EmuCompareIntBranch(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = CompareBranch<true>(RegisterFile(base), LoadEmulated32(base, uint32_t(ctx.r3)), uint32_t(ctx.r4));
}
void EmuCompareOrdBranch(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = CompareBranch<false>(RegisterFile(base), LoadEmulated32(base, uint32_t(ctx.r3)), uint32_t(ctx.r4));
}

template <bool Signed, uint32_t Mask>
uint64_t CompareBranchEntry(PPCContext&, uint8_t*, const Registers& r, const Instruction& i) {
  return i.Next(CompareBranch<Signed>(r, i.word, Mask));
}
CPU_HANDLER(EmuCompareIntBranchNever, CompareBranchEntry<true, 0>)
CPU_HANDLER(EmuCompareIntBranchGreater, CompareBranchEntry<true, 1>)
CPU_HANDLER(EmuCompareIntBranchEqual, CompareBranchEntry<true, 2>)
CPU_HANDLER(EmuCompareIntBranchGreaterOrEqual, CompareBranchEntry<true, 3>)
CPU_HANDLER(EmuCompareIntBranchLess, CompareBranchEntry<true, 4>)
CPU_HANDLER(EmuCompareIntBranchNotEqual, CompareBranchEntry<true, 5>)
CPU_HANDLER(EmuCompareIntBranchLessOrEqual, CompareBranchEntry<true, 6>)
CPU_HANDLER(EmuCompareIntBranchAlways, CompareBranchEntry<true, 7>)
CPU_HANDLER(EmuCompareOrdBranchGreater, CompareBranchEntry<false, 1>)
CPU_HANDLER(EmuCompareOrdBranchGreaterOrEqual, CompareBranchEntry<false, 3>)
CPU_HANDLER(EmuCompareOrdBranchLess, CompareBranchEntry<false, 4>)
CPU_HANDLER(EmuCompareOrdBranchNotEqual, CompareBranchEntry<false, 5>)
CPU_HANDLER(EmuCompareOrdBranchLessOrEqual, CompareBranchEntry<false, 6>)
CPU_HANDLER(EmuCompareOrdBranchEqual, CompareBranchEntry<false, 2>)
CPU_HANDLER(EmuCompareOrdBranchAlways, CompareBranchEntry<false, 7>)

// Bit test: bit (src1 & 31) of register src2. The condition code is cleared, and set to 2 when the
// branch is taken.
template <bool BranchWhenSet>
uint64_t BitTestBranch(PPCContext&, uint8_t*, const Registers& r, const Instruction& i) {
  const uint32_t word = i.word;
  const uint32_t bit = r[((word >> 19) & 31) + 32 * ((word >> 13) & 1)] & 31;
  const bool set = (r[(word >> 14) & 31] >> bit) & 1;
  SetCondition(r, 0);
  if (set != BranchWhenSet) return i.Next(4);
  SetCondition(r, 2);
  return i.Next(Displacement13(word));
}
CPU_HANDLER(EmuBitClearBranchHandler, BitTestBranch<false>)
CPU_HANDLER(EmuBitSetBranchHandler, BitTestBranch<true>)

// ---- Memory-format control transfers ----

enum class Transfer { kBranch, kBranchLink, kCall };

// The effective address is computed from the registers as they were before the link is written, so a
// link register that is also the base register adds its old value. The handler places the instruction
// pointer itself and returns 0; the fast form leaves that to the step.
template <Transfer T, Mode M, bool Fast>
uint64_t TransferCore(PPCContext& ctx, uint8_t* base, const Registers& r, const Instruction& i) {
  const uint32_t ea = EffectiveAddress<M>(base, r, i);
  if constexpr (T == Transfer::kCall) {
    return CallTo<Fast>(ctx, base, r, i, LengthOf(M), ea);
  } else {
    if constexpr (T == Transfer::kBranchLink) r.Set(memory_field::Reg(i.word), i.at + LengthOf(M));
    if constexpr (Fast) return i.Next(ea - i.at);
    SetInstructionPointer(base, ProgramBase(base) + ea);
    return i.Next(0);
  }
}

CPU_MODE_FAMILY(CPU_SPLIT_HANDLER, EmuBranchExtHandler, TransferCore<Transfer::kBranch)
CPU_MODE_FAMILY(CPU_SPLIT_HANDLER, EmuBranchLinkExtHandler, TransferCore<Transfer::kBranchLink)
CPU_MODE_FAMILY(CPU_SPLIT_HANDLER, EmuCallExtHandler, TransferCore<Transfer::kCall)

}  // namespace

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
