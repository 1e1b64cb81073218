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

namespace a = game::audio_a_platform::addr;

void LayAudioAFormatsData(uint8_t* base) {
  rex::StoreF32(base, a::kPredictorKa, float(2.0 * std::numbers::pi));
  rex::StoreF64(base, a::kPredictorKb, 2.0);
  rex::StoreF32(base, a::kPredictorK1, 8192.0f);
  rex::StoreF32(base, a::kPredictorK2, -4096.0f);
  rex::Store32(base, a::kDescrambleBuild, 0);
  rex::FillGuest(base, a::kDescrambleStarts, 0, 6);
  rex::FillGuest(base, a::kDescrambleDefaults, 0, 6);
  rex::FillGuest(base, a::kDescrambleKeyFormat, 0, 32);
  rex::FillGuest(base, a::kDescrambleTable, 0, 2 * a::kDescrambleTableEntries);
  rex::StoreString(base, a::kTextBlockHeader, "block-format header: ");
  rex::StoreString(base, a::kTextOddAddress, "header at an odd address");
  rex::StoreString(base, a::kTextExtensionEncoding, "extension encoding type not supported");
}

}  // namespace

REX_IMAGE_DATA("audio_a_formats", LayAudioAFormatsData)
