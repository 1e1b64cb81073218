// Register-format division: A is the divisor, B the dividend. A zero divisor leaves the destination
// as it was in the 32-bit forms; the extended divide reports it as a trap and goes on. No handler
// touches the condition code, and every one returns 4.
#include "cpu_internal.h"
#include "rex/function_table.h"
#include "rex/trap.h"

namespace game::cpu {
namespace {

// Truncating signed quotient on the magnitudes, modulo 2^32: INT32_MIN / -1 is INT32_MIN.
inline uint32_t SignedQuotient(uint32_t b, uint32_t a) {
  const uint32_t mb = int32_t(b) < 0 ? 0u - b : b, ma = int32_t(a) < 0 ? 0u - a : a;
  const uint32_t q = mb / ma;
  return (int32_t(a ^ b) < 0) ? 0u - q : q;
}
inline bool SignsDiffer(uint32_t b, uint32_t a) { return int32_t(a ^ b) < 0; }

// R[d] = op(B, A) when A is not 0.
template <typename Op>
[[gnu::always_inline]] inline void Divide(PPCContext& ctx, uint8_t* base, Op op) {
  const Operands o = DecodeAt(base, uint32_t(ctx.r3));
  const Registers r = RegisterFile(base);
  const uint32_t a = r[o.a], b = r[o.b];
  if (a != 0) r.Set(o.d, op(b, a));
  ctx.r3 = 4;
}
void EmuDivideSigned(PPCContext& ctx, uint8_t* base) { Divide(ctx, base, SignedQuotient); }
void EmuDivideUnsigned(PPCContext& ctx, uint8_t* base) {
  Divide(ctx, base, [](uint32_t b, uint32_t a) { return b / a; });
}
// The remainder takes the sign of the dividend.
void EmuRemainderSigned(PPCContext& ctx, uint8_t* base) {
  Divide(ctx, base, [](uint32_t b, uint32_t a) { return b - a * SignedQuotient(b, a); });
}
void EmuRemainderUnsigned(PPCContext& ctx, uint8_t* base) {
  Divide(ctx, base, [](uint32_t b, uint32_t a) { return b - (b / a) * a; });
}
// The remainder moved toward the divisor's sign when the signs differ, even when it is 0 (-6 mod 3
// is 3): programs rely on that result.
void EmuModuloSigned(PPCContext& ctx, uint8_t* base) {
  Divide(ctx, base, [](uint32_t b, uint32_t a) {
    const uint32_t r = b - a * SignedQuotient(b, a);
    return SignsDiffer(b, a) ? r + a : r;
  });
}

// The 64-bit dividend (R[src2], R[src2 + 1] low first, or words 0 and 1 of literal record src2 & 15)
// by A: R[d + 1] = the quotient's low word, R[d] = the remainder's. A zero divisor is reported as two
// traps and gives quotient 0.
void EmuExtendedDivide(PPCContext& ctx, uint8_t* base) {
  const uint32_t word = LoadEmulated32(base, uint32_t(ctx.r3));
  const Operands o = Decode(word);
  const Registers r = RegisterFile(base);
  const uint32_t source = WideSource(r, (word >> 14) & 31, (word >> 12) & 1);
  const uint64_t n = uint64_t(rex::Load32(base, source + 4)) << 32 | rex::Load32(base, source);
  const uint64_t v = r[o.a];
  uint64_t q = 0;
  if (v != 0) {
    q = n / v;
  } else {
    rex::ppc_trap(ctx, base, 0);
  }
  r.Set(o.d + 1, uint32_t(q));
  if (v == 0) rex::ppc_trap(ctx, base, 0);
  r.Set(o.d, uint32_t(n - q * v));
  ctx.r3 = 4;
}

// Their fast forms: none of these handlers calls out but the extended divide, whose trap may.
CPU_PROTOCOL_FAST_FORM(EmuDivideSigned)
CPU_PROTOCOL_FAST_FORM(EmuDivideUnsigned)
CPU_PROTOCOL_FAST_FORM(EmuRemainderSigned)
CPU_PROTOCOL_FAST_FORM(EmuRemainderUnsigned)
CPU_PROTOCOL_FAST_FORM(EmuModuloSigned)
CPU_PROTOCOL_FAST_FORM(EmuExtendedDivide, true)

}  // namespace

REX_GUEST_FUNCTION(addr::kEmuDivideSigned, EmuDivideSigned)
REX_GUEST_FUNCTION(addr::kEmuDivideUnsigned, EmuDivideUnsigned)
REX_GUEST_FUNCTION(addr::kEmuRemainderSigned, EmuRemainderSigned)
REX_GUEST_FUNCTION(addr::kEmuRemainderUnsigned, EmuRemainderUnsigned)
REX_GUEST_FUNCTION(addr::kEmuModuloSigned, EmuModuloSigned)
REX_GUEST_FUNCTION(addr::kEmuExtendedDivide, EmuExtendedDivide)

}  // namespace game::cpu
