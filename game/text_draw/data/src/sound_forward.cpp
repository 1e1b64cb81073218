// The sound callback forwarder: audio library B calls it on its own thread with a context object and
// three words; the call goes on to the context's own operation. It keeps no state.
#include "game/text_draw/addresses.h"
#include "game/text_draw/data_layout.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace game::text_draw {
namespace {

// (context, a, b, c) -> c: the context's slot-3 operation runs with (a, c, b, out-word), the
// out-word starting at 0 and not read afterwards.
void SoundCallbackForward(PPCContext& ctx, uint8_t* base) {
  const uint32_t context = uint32_t(ctx.r3), a = uint32_t(ctx.r4), b = uint32_t(ctx.r5);
  const uint32_t c = uint32_t(ctx.r6);
  rex::GuestStackFrame frame(ctx, base, 4);
  rex::Store32(base, frame.Local(0), 0);
  rex::CallVirtual(ctx, base, context, sound_forward::kSlot, {a, c, b, frame.Local(0)});
  ctx.r3 = c;
}

}  // namespace

REX_GUEST_FUNCTION(addr::kSoundRenderCallback, SoundCallbackForward)

}  // namespace game::text_draw
