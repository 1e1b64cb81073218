// Register-format integer arithmetic, logic and moves. Operands: a = src1 + 32 x lit1, b = src2 + 32 x
// lit2, d = dst + 32 x lit3, so a set literal flag reads (or writes) a literal slot. Every source is
// read before the destination is written, and every handler returns 4.
#include "cpu_internal.h"
#include "rex/function_table.h"

namespace game::cpu {
namespace {

// R[d] = op(B, A).
template <typename Op>
[[gnu::always_inline]] inline uint64_t Binary(const Registers& r, const Instruction& i, Op op) {
  const Operands o = Decode(i.word);
  r.Set(o.d, op(r[o.b], r[o.a]));
  return i.Next(4);
}

#define CPU_BINARY(Name, expression)                                                                       \
  uint64_t Name##Core(PPCContext&, uint8_t*, const Registers& r, const Instruction& i) {                    \
    return Binary(r, i, [](uint32_t b, [[maybe_unused]] uint32_t a) -> uint32_t { return expression; }); \
  }                                                                                                        \
  CPU_HANDLER(Name, Name##Core)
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
[[gnu::always_inline]] inline uint64_t Unary(const Registers& r, const Instruction& i, Op op) {
  const Operands o = Decode(i.word);
  r.Set(o.d, op(r[o.a]));
  return i.Next(4);
}
uint64_t NotCore(PPCContext&, uint8_t*, const Registers& r, const Instruction& i) {
  return Unary(r, i, [](uint32_t a) { return ~a; });
}
uint64_t MoveCore(PPCContext&, uint8_t*, const Registers& r, const Instruction& i) {
  return Unary(r, i, [](uint32_t a) { return a; });
}
CPU_HANDLER(EmuNot, NotCore)
CPU_HANDLER(EmuMove, MoveCore)

// With the carry C (bit 1 of R[68]): R[d] = B + A + C, or B - A - 1 + C; then C = (B > result) and
// bit 0 of R[68] cleared, its other bits kept.
template <bool Subtract>
uint64_t WithCarry(PPCContext&, uint8_t*, const Registers& r, const Instruction& i) {
  const Operands o = Decode(i.word);
  const uint32_t a = r[o.a], b = r[o.b];
  const uint32_t carry = (r[reg::kArithControl] & reg::kCarry) ? 1 : 0;
  const uint32_t result = Subtract ? b - a - 1 + carry : b + a + carry;
  r.Set(o.d, result);
  const uint32_t control = r[reg::kArithControl] & ~(reg::kCarry | 1u);
  r.Set(reg::kArithControl, control | (b > result ? reg::kCarry : 0));
  return i.Next(4);
}
CPU_HANDLER(EmuAddWithCarry, WithCarry<false>)
CPU_HANDLER(EmuSubtractWithCarry, WithCarry<true>)

// R[d + k] = source word k, one word at a time; the source is R[src1] on, or with lit1 set the literal
// record of src1 & 15.
template <uint32_t Words>
uint64_t MoveWords(PPCContext&, uint8_t* base, const Registers& r, const Instruction& i) {
  const Operands o = Decode(i.word);
  const uint32_t source = WideSource(r, i.word & 31, (i.word >> 11) & 1);
  for (uint32_t k = 0; k < Words; ++k) r.Set(o.d + k, rex::Load32(base, source + 4 * k));
  return i.Next(4);
}
CPU_HANDLER(EmuMoveTwoWords, MoveWords<2>)
CPU_HANDLER(EmuMoveThreeWords, MoveWords<3>)
CPU_HANDLER(EmuMoveFourWords, MoveWords<4>)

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
