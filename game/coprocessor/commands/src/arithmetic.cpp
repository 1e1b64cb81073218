// Single-precision arithmetic commands: the product and the safe quotient of two parameters, and the
// four operations on the float accumulator (data word 104).
#include "coprocessor_internal.h"
#include "rex/dispatcher.h"

namespace game::coprocessor {
namespace {

// Goes through the guest routine, with n in f1 and d in f2; CallFloat overwrites f1 to f3.
float SafeQuotient(PPCContext& ctx, uint8_t* base, float n, float d) { return CallFloat(ctx, base, addr::kSafeDivide, n, d); }

void CoproMultiply(PPCContext&, uint8_t* base) {
  // The declarators run left to right, so p is the parameter that was sent first.
  const float p = PopFloat(base), q = PopFloat(base);
  // Pushed as computed, without the denormal flush that UnitProduct applies.
  PushFloat(base, q * p);
}

// The first parameter is the numerator: sending 6 and then 3 asks for 6 / 3.
void CoproDivide(PPCContext& ctx, uint8_t* base) {
  const float p = PopFloat(base), q = PopFloat(base);
  PushFloat(base, SafeQuotient(ctx, base, p, q));
}

// The accumulator is the left operand and the popped word the right: 10 less a parameter of 4
// leaves 6. Nothing is pushed, so the result stays in the data RAM.
template <typename Op>
void Accumulate(uint8_t* base, Op op) {
  const float v = PopFloat(base);
  SetDataF(base, data::kAccumulator, op(DataF(base, data::kAccumulator), v));
}

void CoproAccumulatorAdd(PPCContext&, uint8_t* base) { Accumulate(base, [](float a, float v) { return a + v; }); }
void CoproAccumulatorSubtract(PPCContext&, uint8_t* base) { Accumulate(base, [](float a, float v) { return a - v; }); }
void CoproAccumulatorMultiply(PPCContext&, uint8_t* base) { Accumulate(base, [](float a, float v) { return a * v; }); }
void CoproAccumulatorDivide(PPCContext& ctx, uint8_t* base) {
  // Captures ctx because the quotient is a guest call.
  Accumulate(base, [&](float a, float v) { return SafeQuotient(ctx, base, a, v); });
}

}  // namespace

REX_GUEST_FUNCTION(addr::kCoproMultiply, CoproMultiply)
REX_GUEST_FUNCTION(addr::kCoproDivide, CoproDivide)
REX_GUEST_FUNCTION(addr::kCoproAccumulatorAdd, CoproAccumulatorAdd)
REX_GUEST_FUNCTION(addr::kCoproAccumulatorSubtract, CoproAccumulatorSubtract)
REX_GUEST_FUNCTION(addr::kCoproAccumulatorMultiply, CoproAccumulatorMultiply)
REX_GUEST_FUNCTION(addr::kCoproAccumulatorDivide, CoproAccumulatorDivide)

}  // namespace game::coprocessor
