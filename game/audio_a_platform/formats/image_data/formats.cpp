// Data of audio library A's sound formats: the four constants of the block decoder's prediction
// filter (a two-pole filter in 1/4096 units: 2 pi, 2, 8192, -4096), the descrambler's configuration
// (the build word, start values, defaults, key format and table are the game's own data, which this
// port does not have: zeros), and the texts of the header readers' reports.

#include <cstdint>
#include <numbers>

#include "game/audio_a_platform/addresses.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace {

void LayAudioAFormatsData(uint8_t* base) {
  rex::StoreF32(base, game::ap::kPredictorKa, float(2.0 * std::numbers::pi));
  rex::StoreF64(base, game::ap::kPredictorKb, 2.0);
  rex::StoreF32(base, game::ap::kPredictorK1, 8192.0f);
  rex::StoreF32(base, game::ap::kPredictorK2, -4096.0f);
  rex::Store32(base, game::ap::kDescrambleBuild, 0);
  rex::FillGuest(base, game::ap::kDescrambleStarts, 0, 6);
  rex::FillGuest(base, game::ap::kDescrambleDefaults, 0, 6);
  rex::FillGuest(base, game::ap::kDescrambleKeyFormat, 0, 32);
  rex::FillGuest(base, game::ap::kDescrambleTable, 0, 2 * game::ap::kDescrambleTableEntries);
  rex::StoreString(base, game::ap::kTextBlockHeader, "block-format header: ");
  rex::StoreString(base, game::ap::kTextOddAddress, "header at an odd address");
  rex::StoreString(base, game::ap::kTextExtensionEncoding, "extension encoding type not supported");
}

}  // namespace

REX_IMAGE_DATA("audio_a_formats", LayAudioAFormatsData)
