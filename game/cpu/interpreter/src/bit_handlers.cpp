// Register-format bit, bit-field and shift operations. A bit number is the low five bits of the first
// source; a shift count is the whole first source, counts above 31 shifting everything out. Every
// handler returns 4.
#include "cpu_internal.h"
#include "rex/function_table.h"

namespace game::cpu {
namespace {

constexpr uint32_t kCodeMask = 7;  // bits 0-2 of R[68]
constexpr uint32_t kFound = 2;

// R[d] = op(B, A, D, R[68]).
template <typename Op>
[[gnu::always_inline]] inline void Apply(PPCContext& ctx, uint8_t* base, Op op) {
  const Operands o = DecodeAt(base, uint32_t(ctx.r3));
  const Registers r = RegisterFile(base);
  r.Set(o.d, op(r[o.b], r[o.a], r[o.d], r[reg::kArithControl]));
  ctx.r3 = 4;
}
#define CPU_BIT_OP(Name, expression)                                                                       \
  void Name(PPCContext& ctx, uint8_t* base) {                                                              \
    Apply(ctx, base,                                                                                       \
          []([[maybe_unused]] uint32_t b, [[maybe_unused]] uint32_t a, [[maybe_unused]] uint32_t d,        \
             [[maybe_unused]] uint32_t control) -> uint32_t { return expression; });                       \
  }
CPU_BIT_OP(EmuSetBit, b | (1u << (a & 31)))
CPU_BIT_OP(EmuClearBit, b & ~(1u << (a & 31)))
CPU_BIT_OP(EmuNotBit, b ^ (1u << (a & 31)))
CPU_BIT_OP(EmuAlterBit, (control & reg::kCarry) ? b | (1u << (a & 31)) : b & ~(1u << (a & 31)))
CPU_BIT_OP(EmuExtractField, b < 32 ? (d >> (a & 31)) & ((1u << b) - 1) : d >> (a & 31))
CPU_BIT_OP(EmuModifyMasked, (b & a) | (d & ~a))
CPU_BIT_OP(EmuRotate, std::rotl(b, int(a & 31)))
CPU_BIT_OP(EmuShiftLeft, a > 31 ? 0 : b << a)
CPU_BIT_OP(EmuShiftRight, a > 31 ? 0 : b >> a)
CPU_BIT_OP(EmuShiftLeftSigned, a > 31 ? 0 : b << a)
CPU_BIT_OP(EmuShiftRightSigned, a > 31 ? (int32_t(b) < 0 ? 0xFFFFFFFFu : 0u) : uint32_t(int32_t(b) >> a))
CPU_BIT_OP(EmuShiftRightDividing, a > 31 ? 0 : b >> a)
#undef CPU_BIT_OP

// Clears the condition code, then sets 2 when bit A & 31 of B is set; no register written.
void EmuCheckBit(PPCContext& ctx, uint8_t* base) {
  const Operands o = DecodeAt(base, uint32_t(ctx.r3));
  const Registers r = RegisterFile(base);
  const bool set = (r[o.b] >> (r[o.a] & 31)) & 1;
  r.Set(reg::kArithControl, (r[reg::kArithControl] & ~kCodeMask) | (set ? kFound : 0));
  ctx.r3 = 4;
}

// The highest set (or, spanning, clear) bit of A: R[d] = its number and condition code 2, or
// R[d] = 0xFFFFFFFF and condition code 0 when there is none.
template <bool Span>
void SearchBit(PPCContext& ctx, uint8_t* base) {
  const Operands o = DecodeAt(base, uint32_t(ctx.r3));
  const Registers r = RegisterFile(base);
  const uint32_t a = Span ? ~r[o.a] : r[o.a];
  r.Set(reg::kArithControl, r[reg::kArithControl] & ~kCodeMask);
  if (a == 0) {
    r.Set(o.d, 0xFFFFFFFF);
  } else {
    r.Set(o.d, 31 - uint32_t(std::countl_zero(a)));
    r.Set(reg::kArithControl, r[reg::kArithControl] | kFound);
  }
  ctx.r3 = 4;
}
void EmuScanBit(PPCContext& ctx, uint8_t* base) { SearchBit<false>(ctx, base); }
void EmuSpanBit(PPCContext& ctx, uint8_t* base) { SearchBit<true>(ctx, base); }

// Their fast forms: none of these handlers calls out.
CPU_PROTOCOL_FAST_FORM(EmuSetBit)
CPU_PROTOCOL_FAST_FORM(EmuClearBit)
CPU_PROTOCOL_FAST_FORM(EmuNotBit)
CPU_PROTOCOL_FAST_FORM(EmuAlterBit)
CPU_PROTOCOL_FAST_FORM(EmuCheckBit)
CPU_PROTOCOL_FAST_FORM(EmuExtractField)
CPU_PROTOCOL_FAST_FORM(EmuModifyMasked)
CPU_PROTOCOL_FAST_FORM(EmuRotate)
CPU_PROTOCOL_FAST_FORM(EmuScanBit)
CPU_PROTOCOL_FAST_FORM(EmuSpanBit)
CPU_PROTOCOL_FAST_FORM(EmuShiftLeft)
CPU_PROTOCOL_FAST_FORM(EmuShiftRight)
CPU_PROTOCOL_FAST_FORM(EmuShiftLeftSigned)
CPU_PROTOCOL_FAST_FORM(EmuShiftRightSigned)
CPU_PROTOCOL_FAST_FORM(EmuShiftRightDividing)

}  // namespace

REX_GUEST_FUNCTION(addr::kEmuSetBit, EmuSetBit)
REX_GUEST_FUNCTION(addr::kEmuClearBit, EmuClearBit)
REX_GUEST_FUNCTION(addr::kEmuNotBit, EmuNotBit)
REX_GUEST_FUNCTION(addr::kEmuAlterBit, EmuAlterBit)
REX_GUEST_FUNCTION(addr::kEmuCheckBit, EmuCheckBit)
REX_GUEST_FUNCTION(addr::kEmuExtractField, EmuExtractField)
REX_GUEST_FUNCTION(addr::kEmuModifyMasked, EmuModifyMasked)
REX_GUEST_FUNCTION(addr::kEmuRotate, EmuRotate)
REX_GUEST_FUNCTION(addr::kEmuScanBit, EmuScanBit)
REX_GUEST_FUNCTION(addr::kEmuSpanBit, EmuSpanBit)
REX_GUEST_FUNCTION(addr::kEmuShiftLeft, EmuShiftLeft)
REX_GUEST_FUNCTION(addr::kEmuShiftRight, EmuShiftRight)
REX_GUEST_FUNCTION(addr::kEmuShiftLeftSigned, EmuShiftLeftSigned)
REX_GUEST_FUNCTION(addr::kEmuShiftRightSigned, EmuShiftRightSigned)
REX_GUEST_FUNCTION(addr::kEmuShiftRightDividing, EmuShiftRightDividing)

}  // namespace game::cpu
