#pragma once
// The formatter's two digit generators (float_digits.cpp), which the formatter calls directly: they
// are its own steps, and no hook or test stands in for them. Their guest addresses lead to the same
// code for any other caller.

#include <cstdint>

#include "rex/ppc_context.h"

namespace game::core::internal {

// Digits of a non-negative finite double in fixed form, written from the area *start_ref points at:
// *start_ref and *end_ref receive the first and one past the last digit, *int_ref the digits before
// the point, *prec_ref (in: the precision) the fraction digits stored. Returns the digit count.
uint32_t FixedFormDigits(PPCContext& ctx, uint8_t* base, double x, uint32_t start_ref, uint32_t end_ref,
                         uint32_t int_ref, uint32_t prec_ref);

// The same in exponent form for the letter ('e', 'E', 'g' or 'G'), the exponent into *exp_ref.
// Returns the digit count, or -1 when a general letter chooses the fixed form.
int32_t ExponentFormDigits(PPCContext& ctx, uint8_t* base, double x, char letter, uint32_t start_ref,
                           uint32_t end_ref, uint32_t exp_ref, uint32_t prec_ref);

}  // namespace game::core::internal
