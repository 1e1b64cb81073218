// Register-format comparisons (the condition code, bits 0-2 of R[68]: 4 less, 2 equal, 1 greater),
// the compare-and-step forms, the byte-lane search and the one-digit decimal operations. Setting the
// condition code clears bits 0-2 and ORs the value in, keeping the rest of R[68]. Every handler
// returns 4.
#include "cpu_internal.h"
#include "rex/function_table.h"

namespace game::cpu {
namespace {

constexpr uint32_t kCodeMask = 7;
constexpr uint32_t kLess = 4, kEqual = 2, kGreater = 1;

inline void SetCode(const Registers& r, uint32_t code) {
  r.Set(reg::kArithControl, r[reg::kArithControl] & ~kCodeMask);
  r.Set(reg::kArithControl, r[reg::kArithControl] | code);
}
template <typename T>
inline uint32_t Order(T a, T b) {
  return a < b ? kLess : a == b ? kEqual : kGreater;
}

// Compares A with B; with Step nonzero then R[d] = B + Step (wrapping).
template <typename T, int Step>
void Compare(PPCContext& ctx, uint8_t* base) {
  const Operands o = DecodeAt(base, uint32_t(ctx.r3));
  const Registers r = RegisterFile(base);
  const uint32_t a = r[o.a], b = r[o.b];
  SetCode(r, Order(T(a), T(b)));
  if constexpr (Step != 0) r.Set(o.d, b + uint32_t(Step));
  ctx.r3 = 4;
}
void EmuCompareSigned(PPCContext& ctx, uint8_t* base) { Compare<int32_t, 0>(ctx, base); }
void EmuCompareUnsigned(PPCContext& ctx, uint8_t* base) { Compare<uint32_t, 0>(ctx, base); }
void EmuCompareSignedDec(PPCContext& ctx, uint8_t* base) { Compare<int32_t, -1>(ctx, base); }
void EmuCompareUnsignedDec(PPCContext& ctx, uint8_t* base) { Compare<uint32_t, -1>(ctx, base); }
void EmuCompareSignedInc(PPCContext& ctx, uint8_t* base) { Compare<int32_t, 1>(ctx, base); }
void EmuCompareUnsignedInc(PPCContext& ctx, uint8_t* base) { Compare<uint32_t, 1>(ctx, base); }

// Continues a chain of range tests: nothing changes once "less" is set; otherwise greater or equal.
template <typename T>
void CondCompare(PPCContext& ctx, uint8_t* base) {
  const Operands o = DecodeAt(base, uint32_t(ctx.r3));
  const Registers r = RegisterFile(base);
  if ((r[reg::kArithControl] & kLess) == 0) SetCode(r, T(r[o.a]) > T(r[o.b]) ? kGreater : kEqual);
  ctx.r3 = 4;
}
void EmuCondCompareSigned(PPCContext& ctx, uint8_t* base) { CondCompare<int32_t>(ctx, base); }
void EmuCondCompareUnsigned(PPCContext& ctx, uint8_t* base) { CondCompare<uint32_t>(ctx, base); }

// Condition code 2 when any byte lane of A equals the same lane of B, else 0.
void EmuScanByte(PPCContext& ctx, uint8_t* base) {
  const Operands o = DecodeAt(base, uint32_t(ctx.r3));
  const Registers r = RegisterFile(base);
  const uint32_t a = r[o.a], b = r[o.b];
  SetCode(r, 0);
  for (uint32_t shift = 0; shift < 32; shift += 8) {
    if (((a >> shift) & 0xFF) == ((b >> shift) & 0xFF)) {
      r.Set(reg::kArithControl, r[reg::kArithControl] | kEqual);
      break;
    }
  }
  ctx.r3 = 4;
}

// One decimal digit with the carry C: s = digit(B) + digit(A) + C, or digit(B) - digit(A) - 1 + C;
// out of 0-9 it is brought back by 10 and the carry set (never cleared here). R[d] = (B & ~15) + s,
// an addition, so a digit past 15 carries upward.
template <bool Subtract>
void DecimalDigit(PPCContext& ctx, uint8_t* base) {
  const Operands o = DecodeAt(base, uint32_t(ctx.r3));
  const Registers r = RegisterFile(base);
  const uint32_t a = r[o.a], b = r[o.b];
  const int32_t carry = (r[reg::kArithControl] & reg::kCarry) ? 1 : 0;
  int32_t s = Subtract ? int32_t(b & 15) - int32_t(a & 15) - 1 + carry : int32_t(b & 15) + int32_t(a & 15) + carry;
  const bool out = Subtract ? s < 0 : s >= 10;
  if (out) {
    s += Subtract ? 10 : -10;
    r.Set(reg::kArithControl, r[reg::kArithControl] | reg::kCarry);
  }
  r.Set(o.d, (b & ~15u) + uint32_t(s));
  ctx.r3 = 4;
}
void EmuDecimalAdd(PPCContext& ctx, uint8_t* base) { DecimalDigit<false>(ctx, base); }
void EmuDecimalSubtract(PPCContext& ctx, uint8_t* base) { DecimalDigit<true>(ctx, base); }

// R[d] = A; condition code 2 when A's low byte is an ASCII decimal digit, else 0.
void EmuDecimalMoveTest(PPCContext& ctx, uint8_t* base) {
  const Operands o = DecodeAt(base, uint32_t(ctx.r3));
  const Registers r = RegisterFile(base);
  const uint32_t a = r[o.a];
  r.Set(o.d, a);
  const uint32_t low = a & 0xFF;
  SetCode(r, low >= 0x30 && low <= 0x39 ? kEqual : 0);
  ctx.r3 = 4;
}

// Their fast forms: none of these handlers calls out.
CPU_PROTOCOL_FAST_FORM(EmuCompareSigned)
CPU_PROTOCOL_FAST_FORM(EmuCompareUnsigned)
CPU_PROTOCOL_FAST_FORM(EmuCompareSignedDec)
CPU_PROTOCOL_FAST_FORM(EmuCompareUnsignedDec)
CPU_PROTOCOL_FAST_FORM(EmuCompareSignedInc)
CPU_PROTOCOL_FAST_FORM(EmuCompareUnsignedInc)
CPU_PROTOCOL_FAST_FORM(EmuCondCompareSigned)
CPU_PROTOCOL_FAST_FORM(EmuCondCompareUnsigned)
CPU_PROTOCOL_FAST_FORM(EmuScanByte)
CPU_PROTOCOL_FAST_FORM(EmuDecimalAdd)
CPU_PROTOCOL_FAST_FORM(EmuDecimalSubtract)
CPU_PROTOCOL_FAST_FORM(EmuDecimalMoveTest)

}  // namespace

REX_GUEST_FUNCTION(addr::kEmuCompareSigned, EmuCompareSigned)
REX_GUEST_FUNCTION(addr::kEmuCompareUnsigned, EmuCompareUnsigned)
REX_GUEST_FUNCTION(addr::kEmuCompareSignedDec, EmuCompareSignedDec)
REX_GUEST_FUNCTION(addr::kEmuCompareUnsignedDec, EmuCompareUnsignedDec)
REX_GUEST_FUNCTION(addr::kEmuCompareSignedInc, EmuCompareSignedInc)
REX_GUEST_FUNCTION(addr::kEmuCompareUnsignedInc, EmuCompareUnsignedInc)
REX_GUEST_FUNCTION(addr::kEmuCondCompareSigned, EmuCondCompareSigned)
REX_GUEST_FUNCTION(addr::kEmuCondCompareUnsigned, EmuCondCompareUnsigned)
REX_GUEST_FUNCTION(addr::kEmuScanByte, EmuScanByte)
REX_GUEST_FUNCTION(addr::kEmuDecimalAdd, EmuDecimalAdd)
REX_GUEST_FUNCTION(addr::kEmuDecimalSubtract, EmuDecimalSubtract)
REX_GUEST_FUNCTION(addr::kEmuDecimalMoveTest, EmuDecimalMoveTest)

}  // namespace game::cpu
