// Small platform routines of the image that game code reaches by address.
#include "guest/imports.h"
#include "rex/function_table.h"

namespace guest {
namespace {

// (anything, value) -> value.
void PlatformSecondArgument(PPCContext& ctx, uint8_t*) { ctx.r3 = ctx.r4; }

}  // namespace

REX_GUEST_STANDIN(kPlatformSecondArgument, PlatformSecondArgument)

}  // namespace guest
