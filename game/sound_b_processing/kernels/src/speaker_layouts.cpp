// The library's start-up step for the pan law's speaker layouts: both global layouts get four
// speakers (indices 1 to 4) at the angles the image's read-only cells give; all other angles are 0.
#include "game/sound_b_processing/addresses.h"
#include "game/sound_b_processing/layouts.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace game::sound_b_processing {
namespace {

void FillLayout(uint8_t* base, uint32_t layout) {
  for (uint32_t i = 0; i < speaker_layout::kSpeakers; ++i) rex::StoreF32(base, layout + speaker_layout::kAngles + 4 * i, 0.0f);
  rex::Store32(base, layout + speaker_layout::kCount, 4);
  rex::Store32(base, layout + speaker_layout::kFirst, 1);
  const uint32_t cells[4] = {addr::kSpeakerAngle1, addr::kSpeakerAngle2, addr::kSpeakerAngle3, addr::kSpeakerAngle4};
  for (uint32_t i = 0; i < 4; ++i) rex::Store32(base, layout + speaker_layout::kAngles + 4 * (i + 1), rex::Load32(base, cells[i]));
}

// SndBSpeakerLayoutsInit: no arguments, no result.
void SndBSpeakerLayoutsInit(PPCContext&, uint8_t* base) {
  FillLayout(base, addr::kSpeakerLayout);
  FillLayout(base, addr::kSpeakerLayoutSecond);
}

}  // namespace
REX_GUEST_FUNCTION(addr::kSndBSpeakerLayoutsInit, SndBSpeakerLayoutsInit)
}  // namespace game::sound_b_processing
