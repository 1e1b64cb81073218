// Image data of the voices' filter corner update: the high corner stays below half the rate less
// 1 Hz and at or above 20 Hz, and the low corner at least 1 Hz below it.
#include "game/audio_b_base/addresses.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace {

void LayFilterCornerData(uint8_t* base) {
  rex::StoreF32(base, game::ba::decoders::kCornerRateFactor, 0.5f);
  rex::StoreF32(base, game::ba::decoders::kCornerRateMargin, 1.0f);
  rex::StoreF32(base, game::ba::decoders::kCornerLowestHigh, 20.0f);
  rex::StoreF32(base, game::ba::decoders::kCornerGap, 1.0f);
}

}  // namespace

REX_IMAGE_DATA("audio_b_filter_corners", LayFilterCornerData)
