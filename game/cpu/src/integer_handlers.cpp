// Register-format integer arithmetic, logic and moves. Operands: a = src1 + 32 x lit1, b = src2 + 32 x
// lit2, d = dst + 32 x lit3, so a set literal flag reads (or writes) a literal slot. Every source is
// read before the destination is written, and every handler returns 4.
#include "cpu_internal.h"
#include "rex/function_table.h"

namespace game::cpu {
namespace {

// R[d] = op(B, A).
template <typename Op>
[[gnu::always_inline]] inline void Binary(PPCContext& ctx, uint8_t* base, Op op) {
  const Operands o = Decode(LoadEmulated32(base, uint32_t(ctx.r3)));
  const Registers r = RegisterFile(base);
  r.Set(o.d, op(r[o.b], r[o.a]));
  ctx.r3 = 4;
}

#define CPU_BINARY(Name, expression)                                                               \
  void Name(PPCContext& ctx, uint8_t* base) {                                                      \
    Binary(ctx, base, [](uint32_t b, [[maybe_unused]] uint32_t a) -> uint32_t { return expression; }); \
  }
CPU_BINARY(EmuAdd, b + a)
CPU_BINARY(EmuSubtract, b - a)
CPU_BINARY(EmuMultiply, b * a)
CPU_BINARY(EmuAnd, b & a)
CPU_BINARY(EmuAndNot, b & ~a)
CPU_BINARY(EmuOr, b | a)
CPU_BINARY(EmuOrNot, b | ~a)
CPU_BINARY(EmuXor, b ^ a)
CPU_BINARY(EmuXnor, ~(b ^ a))
CPU_BINARY(EmuNand, ~(b & a))
CPU_BINARY(EmuNor, ~(b | a))
CPU_BINARY(EmuNotAnd, ~b & a)
CPU_BINARY(EmuNotOr, ~b | a)
#undef CPU_BINARY

// R[d] = op(A); src2 is not read.
template <typename Op>
[[gnu::always_inline]] inline void Unary(PPCContext& ctx, uint8_t* base, Op op) {
  const Operands o = Decode(LoadEmulated32(base, uint32_t(ctx.r3)));
  const Registers r = RegisterFile(base);
  r.Set(o.d, op(r[o.a]));
  ctx.r3 = 4;
}
void EmuNot(PPCContext& ctx, uint8_t* base) { Unary(ctx, base, [](uint32_t a) { return ~a; }); }
void EmuMove(PPCContext& ctx, uint8_t* base) { Unary(ctx, base, [](uint32_t a) { return a; }); }

// With the carry C (bit 1 of R[68]): R[d] = B + A + C, or B - A - 1 + C; then C = (B > result) and
// bit 0 of R[68] cleared, its other bits kept.
template <bool Subtract>
void WithCarry(PPCContext& ctx, uint8_t* base) {
  const Operands o = Decode(LoadEmulated32(base, uint32_t(ctx.r3)));
  const Registers r = RegisterFile(base);
  const uint32_t a = r[o.a], b = r[o.b];
  const uint32_t carry = (r[reg::kArithControl] & reg::kCarry) ? 1 : 0;
  const uint32_t result = Subtract ? b - a - 1 + carry : b + a + carry;
  r.Set(o.d, result);
  const uint32_t control = r[reg::kArithControl] & ~(reg::kCarry | 1u);
  r.Set(reg::kArithControl, control | (b > result ? reg::kCarry : 0));
  ctx.r3 = 4;
}
void EmuAddWithCarry(PPCContext& ctx, uint8_t* base) { WithCarry<false>(ctx, base); }
void EmuSubtractWithCarry(PPCContext& ctx, uint8_t* base) { WithCarry<true>(ctx, base); }

// R[d + k] = source word k, one word at a time; the source is R[src1] on, or with lit1 set the literal
// record of src1 & 15.
template <uint32_t Words>
void MoveWords(PPCContext& ctx, uint8_t* base) {
  const uint32_t word = LoadEmulated32(base, uint32_t(ctx.r3));
  const Operands o = Decode(word);
  const Registers r = RegisterFile(base);
  const uint32_t source = WideSource(r, word & 31, (word >> 11) & 1);
  for (uint32_t k = 0; k < Words; ++k) r.Set(o.d + k, rex::Load32(base, source + 4 * k));
  ctx.r3 = 4;
}
void EmuMoveTwoWords(PPCContext& ctx, uint8_t* base) { MoveWords<2>(ctx, base); }
void EmuMoveThreeWords(PPCContext& ctx, uint8_t* base) { MoveWords<3>(ctx, base); }
void EmuMoveFourWords(PPCContext& ctx, uint8_t* base) { MoveWords<4>(ctx, base); }

// (n) -> the address of literal record n.
void EmuLiteralRecord(PPCContext& ctx, uint8_t*) {
  ctx.r3 = addr::kEmuLiteralTable + kLiteralRecordSize * uint32_t(ctx.r3);
}

}  // namespace

REX_GUEST_FUNCTION(addr::kEmuAdd, EmuAdd)
REX_GUEST_FUNCTION(addr::kEmuSubtract, EmuSubtract)
REX_GUEST_FUNCTION(addr::kEmuMultiply, EmuMultiply)
REX_GUEST_FUNCTION(addr::kEmuAnd, EmuAnd)
REX_GUEST_FUNCTION(addr::kEmuAndNot, EmuAndNot)
REX_GUEST_FUNCTION(addr::kEmuOr, EmuOr)
REX_GUEST_FUNCTION(addr::kEmuOrNot, EmuOrNot)
REX_GUEST_FUNCTION(addr::kEmuXor, EmuXor)
REX_GUEST_FUNCTION(addr::kEmuXnor, EmuXnor)
REX_GUEST_FUNCTION(addr::kEmuNand, EmuNand)
REX_GUEST_FUNCTION(addr::kEmuNor, EmuNor)
REX_GUEST_FUNCTION(addr::kEmuNotAnd, EmuNotAnd)
REX_GUEST_FUNCTION(addr::kEmuNotOr, EmuNotOr)
REX_GUEST_FUNCTION(addr::kEmuNot, EmuNot)
REX_GUEST_FUNCTION(addr::kEmuMove, EmuMove)
REX_GUEST_FUNCTION(addr::kEmuAddWithCarry, EmuAddWithCarry)
REX_GUEST_FUNCTION(addr::kEmuSubtractWithCarry, EmuSubtractWithCarry)
REX_GUEST_FUNCTION(addr::kEmuMoveTwoWords, EmuMoveTwoWords)
REX_GUEST_FUNCTION(addr::kEmuMoveThreeWords, EmuMoveThreeWords)
REX_GUEST_FUNCTION(addr::kEmuMoveFourWords, EmuMoveFourWords)
REX_GUEST_FUNCTION(addr::kEmuLiteralRecord, EmuLiteralRecord)

}  // namespace game::cpu
