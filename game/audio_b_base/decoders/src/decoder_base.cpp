// The decoder base class: its deleting destructor (the class table back; the memory released when
// bit 0 of the flags is set) and the Destroy of kinds that hold nothing beyond the object.
#include "game/audio_b_base/addresses.h"
#include "game/audio_b_base/decoder_layouts.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace game::audio_b_base {
namespace {

// SndBDecoderDelete (r3 decoder, r4 flags) -> decoder.
void SndBDecoderDelete(PPCContext& ctx, uint8_t* base) {
  const uint32_t decoder = uint32_t(ctx.r3), flags = uint32_t(ctx.r4);
  rex::Store32(base, decoder + decoder_base::kClass, addr::kSndBDecoderClass);
  if ((flags & 1) != 0) rex::CallGuest(ctx, base, addr::kSndBDelete, {decoder, decoder_base::kSize});
  ctx.r3 = decoder;
}

// SndBDecoderDestroy (r3 decoder).
void SndBDecoderDestroy(PPCContext& ctx, uint8_t* base) {
  if (const uint32_t decoder = uint32_t(ctx.r3); decoder != 0) {
    rex::CallVirtual(ctx, base, decoder, decoder_base::kSlotDelete, {1});
  }
}

}  // namespace

REX_GUEST_FUNCTION(addr::kSndBDecoderDelete, SndBDecoderDelete)
REX_GUEST_FUNCTION(addr::kSndBDecoderDestroy, SndBDecoderDestroy)

}  // namespace game::audio_b_base
