// Image data of the voices' block-audio decoder: its class table, allocation tags and notices.
#include <cstdint>
#include <utility>

#include "game/audio_b_base/addresses.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace {

// Writes the block decoder's three-entry class table and its fixed texts into guest memory, where
// the decoder's code finds both by address: the table through the object's class word, the texts
// as allocation tags and notice messages.
void LayAudioBBlockDecoderData(uint8_t* base) {
  // The position in this list is the slot number, four bytes each, so Destroy is slot 0, Process
  // slot 1 and Delete slot 2; reordering them changes what a virtual call reaches.
  const uint32_t slots[] = {game::ba::decoders::kSndBBlockDecoderDestroy, game::ba::decoders::kSndBBlockDecoderProcess, game::ba::decoders::kSndBBlockDecoderDelete};
  for (uint32_t i = 0; i < 3; ++i) rex::Store32(base, game::ba::decoders::kSndBBlockDecoderClass + 4 * i, slots[i]);
  const std::pair<uint32_t, const char*> texts[] = {
      {game::ba::decoders::kBlockDecoderTag, "SndBBlockDecoder"},
      {game::ba::decoders::kBlockDecoderMemoryTag, "SndBBlockDecoder codec"},
      {game::ba::decoders::kMsgBlockDecoderNoMemory, "SndBBlockDecoder: no memory for the decoder"},
      {game::ba::decoders::kMsgBlockDecoderNoCodecMemory, "SndBBlockDecoder: no memory for the codec"},
      {game::ba::decoders::kMsgBlockDecoderBadHeader, "SndBBlockDecoder: not a block-audio header"},
      {game::ba::decoders::kMsgBlockDecoderBadValues, "SndBBlockDecoder: the header's channels, rate or length cannot play"},
      {game::ba::decoders::kMsgBlockDecoderChannels, "SndBBlockDecoder: unplayable channel count"},
  };
  for (const auto& [at, text] : texts) rex::StoreString(base, at, text);
}

}  // namespace

REX_IMAGE_DATA("audio_b_block_decoder", LayAudioBBlockDecoderData)
