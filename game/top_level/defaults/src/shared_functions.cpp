// The shared routine that answers 1: class tables name it for steps that have nothing to do and
// are done at once.
#include "game/top_level/addresses.h"
#include "rex/function_table.h"

namespace game::top_level {
namespace {

void SharedReturnOne(PPCContext& ctx, uint8_t*) { ctx.r3 = 1; }

}  // namespace

REX_GUEST_FUNCTION(addr::kSharedReturnOne, SharedReturnOne)

}  // namespace game::top_level
