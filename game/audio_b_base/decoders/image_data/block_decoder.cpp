// Image data of the voices' block-audio decoder: its class table, allocation tags and notices.
#include <cstdint>
#include <utility>

#include "game/audio_b_base/addresses.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace {

namespace da = game::audio_b_base::addr::decoders;

void LayAudioBBlockDecoderData(uint8_t* base) {
  const uint32_t slots[] = {da::kSndBBlockDecoderDestroy, da::kSndBBlockDecoderProcess, da::kSndBBlockDecoderDelete};
  for (uint32_t i = 0; i < 3; ++i) rex::Store32(base, da::kSndBBlockDecoderClass + 4 * i, slots[i]);
  const std::pair<uint32_t, const char*> texts[] = {
      {da::kBlockDecoderTag, "SndBBlockDecoder"},
      {da::kBlockDecoderMemoryTag, "SndBBlockDecoder codec"},
      {da::kMsgBlockDecoderNoMemory, "SndBBlockDecoder: no memory for the decoder"},
      {da::kMsgBlockDecoderNoCodecMemory, "SndBBlockDecoder: no memory for the codec"},
      {da::kMsgBlockDecoderBadHeader, "SndBBlockDecoder: not a block-audio header"},
      {da::kMsgBlockDecoderBadValues, "SndBBlockDecoder: the header's channels, rate or length cannot play"},
      {da::kMsgBlockDecoderChannels, "SndBBlockDecoder: unplayable channel count"},
  };
  for (const auto& [at, text] : texts) rex::StoreString(base, at, text);
}

}  // namespace

REX_IMAGE_DATA("audio_b_block_decoder", LayAudioBBlockDecoderData)
