// The lobby's voice-chat record: cleared when the lobby object is built, its engine given back when
// the lobby object goes.

#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "text_internal.h"

namespace game::graphics::text {
namespace {

namespace vc = voice_chat_record;

// (record): every field but the 1680-byte block becomes 0.
void VoiceChatRecordInit(PPCContext& ctx, uint8_t* base) {
  const uint32_t r = uint32_t(ctx.r3);
  rex::FillGuest(base, r + vc::kEngine, 0, vc::kBlock - vc::kEngine);
  rex::FillGuest(base, r + vc::kHalfwords, 0, vc::kSize - vc::kHalfwords);
}

// (record): the engine's second virtual operation gives it back; the pointer is cleared so a second
// release finds nothing.
void VoiceChatEngineRelease(PPCContext& ctx, uint8_t* base) {
  const uint32_t r = uint32_t(ctx.r3);
  const uint32_t engine = rex::Load32(base, r + vc::kEngine);
  if (!engine) return;
  rex::CallVirtual(ctx, base, engine, vc::kEngineSlotRelease);
  rex::Store32(base, r + vc::kEngine, 0);
}

}  // namespace

REX_GUEST_FUNCTION(addr::kVoiceChatRecordInit, VoiceChatRecordInit)
REX_GUEST_FUNCTION(addr::kVoiceChatEngineRelease, VoiceChatEngineRelease)

}  // namespace game::graphics::text
