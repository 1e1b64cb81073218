// Stand-ins for the pool's two buffer sizes, which come from game data not at hand.
#include <algorithm>

#include "game/sound_b_processing/addresses.h"
#include "game/sound_b_processing/layouts.h"
#include "guest/standin.h"
#include "rex/guest_access.h"

namespace game::sound_b_processing {
namespace {

// Buffer 0: one block of 128 samples for eight channels of singles.
constexpr uint32_t kBuffer0Bytes = 128 * 8 * 4;
// Buffer 1: a block of 128 singles per channel, at least one channel.
constexpr uint32_t kBuffer1BytesPerChannel = 128 * 4;

void SndBVoicePoolBuffer0Size(PPCContext& ctx, uint8_t*) {
  static std::atomic<bool> noted{false};
  guest::NoteStandIn(noted, "SndBVoicePoolBuffer0Size", addr::kSndBVoicePoolBuffer0Size);
  ctx.r3 = kBuffer0Bytes;
}
REX_GUEST_STANDIN(addr::kSndBVoicePoolBuffer0Size, SndBVoicePoolBuffer0Size)

void SndBVoicePoolBuffer1Size(PPCContext& ctx, uint8_t*) {
  static std::atomic<bool> noted{false};
  guest::NoteStandIn(noted, "SndBVoicePoolBuffer1Size", addr::kSndBVoicePoolBuffer1Size);
  const uint32_t channels = uint32_t(ctx.r4) == 0 ? 1 : std::min<uint32_t>(uint32_t(ctx.r4), 16);
  ctx.r3 = channels * kBuffer1BytesPerChannel;
}
REX_GUEST_STANDIN(addr::kSndBVoicePoolBuffer1Size, SndBVoicePoolBuffer1Size)

}  // namespace
}  // namespace game::sound_b_processing
