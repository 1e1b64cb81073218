// Data of audio library A's sound-file readers: the G.711 mu-law expansion (signed 16-bit, +-32124),
// the block decoder's low-nibble values (the nibble read as a signed 4-bit number), the switch that
// keeps two-channel blocks apart, and the tags of the chunked and the paged format.

#include <cstdint>

#include "game/audio_a_platform/addresses.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace {

int16_t MuLawExpand(uint8_t coded) {
  const uint8_t u = uint8_t(~coded);
  const int32_t t = ((int32_t(u & 0x0F) << 3) + 0x84) << ((u & 0x70) >> 4);
  return int16_t((u & 0x80) != 0 ? 0x84 - t : t - 0x84);
}

void LayAudioAReadersData(uint8_t* base) {
  for (uint32_t i = 0; i < 256; ++i) rex::Store16(base, game::ap::kSndAMuLawTable + 2 * i, uint16_t(MuLawExpand(uint8_t(i))));
  for (uint32_t i = 0; i < 16; ++i) rex::Store32(base, game::ap::kSndANibbleTable + 4 * i, uint32_t(i < 8 ? int32_t(i) : int32_t(i) - 16));
  rex::Store32(base, game::ap::kSndABlockStereoOutput, 1);
  rex::CopyToGuest(base, game::ap::kChunkedTagA, "RIFF", 4);
  rex::CopyToGuest(base, game::ap::kChunkedTagB, "WAVE", 4);
  rex::CopyToGuest(base, game::ap::kPagedTag, "PAGE", 4);
}

}  // namespace

REX_IMAGE_DATA("audio_a_readers", LayAudioAReadersData)
