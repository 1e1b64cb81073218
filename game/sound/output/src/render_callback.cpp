// The audio worker's render source: library B's mixer fills the worker's channel buffers.
#include "game/sound/output_records.h"
#include "game/text_draw/addresses.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace game::text_draw {
namespace {

// (mixer, channel count, channel-buffer array, frame count) -> the frame count it was given.
void SoundRenderCallback(PPCContext& ctx, uint8_t* base) {
  const uint32_t mixer = uint32_t(ctx.r3), channels = uint32_t(ctx.r4), buffers = uint32_t(ctx.r5);
  const uint32_t frames = uint32_t(ctx.r6);
  rex::GuestStackFrame frame(ctx, base, 4);
  rex::Store32(base, frame.Local(0), 0);  // the mixer's status word, not read afterwards
  rex::CallVirtual(ctx, base, mixer, sound::kMixerOpRender, {channels, frames, buffers, frame.Local(0)});
  ctx.r3 = frames;
}

}  // namespace

REX_GUEST_FUNCTION(addr::kSoundRenderCallback, SoundRenderCallback)

}  // namespace game::text_draw
