// The shared empty routine: whatever it is given, it returns at once and changes no register.
#include "game/assets/addresses.h"
#include "rex/function_table.h"

namespace game::assets {
namespace {

void EmptyDebugMessage(PPCContext&, uint8_t*) {}

}  // namespace

REX_GUEST_FUNCTION(addr::kEmptyDebugMessage, EmptyDebugMessage)

}  // namespace game::assets
