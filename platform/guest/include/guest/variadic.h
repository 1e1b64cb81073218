#pragma once
// The guest's variadic convention: every argument takes one 8-byte slot, in order; a 64-bit integer
// or a double fills its slot (a double as its 64-bit pattern), a 32-bit integer, pointer or
// character sits in the slot's low word. Doublewords 0-7 travel in r3-r10, later ones in the
// caller's parameter area at r1 + 16 + 8k. A va_list is the guest address of the next slot.

#include <bit>
#include <cstdint>
#include <string>

#include "rex/guest_access.h"
#include "rex/ppc_context.h"

namespace guest {

class VariadicArgs {
 public:
  // The variadic arguments of a call in progress, from parameter doubleword `first` on.
  VariadicArgs(const PPCContext& ctx, const uint8_t* base, unsigned first)
      : ctx_(&ctx), base_(base), next_(first) {}
  // A va_list: slots in guest memory from `address` on.
  static VariadicArgs FromList(const uint8_t* base, uint32_t address) {
    VariadicArgs a(base);
    a.list_ = (address + 7) & ~7u;
    return a;
  }

  uint64_t NextSlot() {
    if (ctx_) {
      const unsigned k = next_++;
      return k < 8 ? ctx_->gpr(3 + k) : rex::Load64(base_, uint32_t(ctx_->r1) + 16 + 8 * k);
    }
    const uint64_t v = rex::Load64(base_, list_);
    list_ += 8;
    return v;
  }
  uint32_t NextU32() { return uint32_t(NextSlot()); }
  int32_t NextI32() { return int32_t(NextU32()); }
  uint64_t NextU64() { return NextSlot(); }
  double NextDouble() { return std::bit_cast<double>(NextSlot()); }

 private:
  explicit VariadicArgs(const uint8_t* base) : base_(base) {}
  const PPCContext* ctx_ = nullptr;
  const uint8_t* base_;
  unsigned next_ = 0;
  uint32_t list_ = 0;
};

// A variadic routine that hands its arguments on as a va_list first stores the register doublewords
// from `first` on in their home slots of the parameter area, so that all its variadic arguments lie
// in consecutive slots. Returns that va_list: the address of doubleword `first`.
inline uint32_t HomeVariadicArgs(const PPCContext& ctx, uint8_t* base, unsigned first) {
  for (unsigned k = first; k < 8; ++k) rex::Store64(base, uint32_t(ctx.r1) + 16 + 8 * k, ctx.gpr(3 + k));
  return uint32_t(ctx.r1) + 16 + 8 * first;
}

// C formatting of a guest format string with guest arguments, conversion by conversion through the
// host's own printf: d i u o x X c s p n % with the flags, width, precision (also *), and the
// length modifiers hh h l ll j z t L; f F e E g G a A for doubles. %s reads a guest string (null
// prints "(null)"), %ls and %lc big-endian UTF-16 printed as UTF-8, %n stores the count so far
// through its guest pointer. `written` receives the number of characters, or -1 for a format the
// host cannot take or a width or precision beyond 4096 (the text up to there is kept).
std::string FormatGuest(uint8_t* base, uint32_t format, VariadicArgs& args, int* written);

// C scanning of a guest text with a guest format into the guest places the arguments name, as the
// host's sscanf reads: d i u o x X p, f e g a (and upper case), s c and scan sets, n, %%, with '*',
// widths and the length modifiers hh h l ll j z t L (long is 32-bit, long double is double). Wide
// characters are not taken: the scan stops there. Returns the number of assignments, or -1 when
// the input ended before the first conversion.
int ScanGuest(uint8_t* base, uint32_t text, uint32_t format, VariadicArgs& args);

}  // namespace guest
