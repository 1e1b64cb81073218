// Moves one network message through a message stream in up to three stages, the message's virtual
// operations in slots 1 to 3, each (message, stream) -> status, 0 to go on.
#include "game/top_level/addresses.h"
#include "game/top_level/transfer_layout.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace game::top_level {
namespace {

// The first nonzero error stays: a stage's status is stored only while the stream has no error,
// so an overflow that the stream's own transfer routine records during a stage is not erased by
// the stage then returning 0.
void HandlerQueryChain(PPCContext& ctx, uint8_t* base) {
  const uint32_t stream = uint32_t(ctx.r3), message = uint32_t(ctx.r4);
  const uint32_t error_word = stream + kNetStreamErrorWord;
  for (uint32_t slot : kNetMessageStageSlots) {
    if (rex::Load32(base, error_word) != 0) break;
    const uint32_t status = uint32_t(rex::CallVirtual(ctx, base, message, slot, {stream}));
    if (rex::Load32(base, error_word) == 0) rex::Store32(base, error_word, status);
  }
  ctx.r3 = rex::Load32(base, error_word);
}

}  // namespace

REX_GUEST_FUNCTION(addr::kHandlerQueryChain, HandlerQueryChain)

}  // namespace game::top_level
