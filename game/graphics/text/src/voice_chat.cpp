// The lobby's voice-chat record: cleared when the lobby object is built, its engine given back when
// the lobby object goes.

#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "text_internal.h"

namespace game::graphics::text {
namespace {

// (record): every field but the 1680-byte block becomes 0.
void VoiceChatRecordInit(PPCContext& ctx, uint8_t* base) {
  const uint32_t r = uint32_t(ctx.r3);
  rex::FillGuest(base, r + voice_chat_record::kEngine, 0, voice_chat_record::kBlock - voice_chat_record::kEngine);
  rex::FillGuest(base, r + voice_chat_record::kHalfwords, 0, voice_chat_record::kSize - voice_chat_record::kHalfwords);
}

// (record): the engine's second virtual operation gives it back; the pointer is cleared so a second
// release finds nothing.
void VoiceChatEngineRelease(PPCContext& ctx, uint8_t* base) {
  const uint32_t r = uint32_t(ctx.r3);
  const uint32_t engine = rex::Load32(base, r + voice_chat_record::kEngine);
  if (!engine) return;
  rex::CallVirtual(ctx, base, engine, voice_chat_record::kEngineSlotRelease);
  rex::Store32(base, r + voice_chat_record::kEngine, 0);
}

}  // namespace

REX_GUEST_FUNCTION(addr::kVoiceChatRecordInit, VoiceChatRecordInit)
REX_GUEST_FUNCTION(addr::kVoiceChatEngineRelease, VoiceChatEngineRelease)

}  // namespace game::graphics::text
