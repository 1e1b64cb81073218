// Image data of audio library B's voice and its decoders: the decoder base class table, the class
// tables of the ADPCM and PCM decoders, the voice and the voice unit, the voice's pitch and envelope
// constants, the 16-bit sample scales, the random routine's seed, allocation tags and notices.
#include <array>
#include <cstdint>
#include <utility>

#include "game/audio_b_base/addresses.h"
#include "game/sound_b_engine/addresses.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace {

void LaySoundBVoiceData(uint8_t* base) {
  // Destroy, Process, deleting destructor. The base class has no Process of its own.
  const std::pair<uint32_t, std::array<uint32_t, 3>> classes[] = {
      {game::ba::kSndBDecoderClass, {game::ba::kSndBDecoderDestroy, 0, game::ba::kSndBDecoderDelete}},
      {game::be::kSndBAdpcmDecoderClass, {game::be::kSndBAdpcmDecoderDestroy, game::be::kSndBAdpcmDecoderProcess, game::be::kSndBAdpcmDecoderDelete}},
      {game::be::kSndBPcmDecoderClass, {game::ba::kSndBDecoderDestroy, game::be::kSndBPcmDecoderProcess, game::be::kSndBPcmDecoderDelete}},
  };
  for (const auto& [table, slots] : classes) {
    for (uint32_t i = 0; i < slots.size(); ++i) rex::Store32(base, table + 4 * i, slots[i]);
  }
  // The voice unit: Destroy, deleting destructor, Initialise, Finish, Convert.
  const uint32_t unit_slots[] = {game::be::kSndBVoiceUnitDestroy, game::be::kSndBVoiceUnitDelete, game::be::kSndBVoiceUnitInitialise,
                                 game::be::kSndBVoiceUnitFinish, game::be::kSndBVoiceUnitConvert};
  for (uint32_t i = 0; i < 5; ++i) rex::Store32(base, game::be::kSndBVoiceUnitClass + 4 * i, unit_slots[i]);
  // The voice: its deleting destructor.
  rex::Store32(base, game::be::kSndBVoiceClass, game::be::kSndBVoiceDelete);
  // Pitch in cents: +-4800 (four octaves), a ratio of 2^(cents / 1200). Envelope times are seconds.
  rex::StoreF32(base, game::be::kPitchMin, -4800.0f);
  rex::StoreF32(base, game::be::kPitchMax, 4800.0f);
  rex::StoreF32(base, game::be::kPitchScale, 1.0f / 1200.0f);
  rex::StoreF64(base, game::be::kPitchBase, 2.0);
  rex::StoreF32(base, game::be::kEnvelopeTimeScale, 1.0f);
  // Until the player gives an envelope, a voice sustains at full level.
  rex::StoreF32(base, game::be::kVoiceDefaultEnvelopeLevel, 1.0f);
  // 1/32768 on both signs: -32768 maps to -1.0 exactly and 32767 stays just below 1.0, as common
  // tools convert 16-bit samples to floats.
  rex::StoreF32(base, game::be::kPcmScalePositive, 1.0f / 32768.0f);
  rex::StoreF32(base, game::be::kPcmScaleNegative, 1.0f / 32768.0f);
  // The random routine's seed.
  rex::Store32(base, game::be::kSndBRandomState, 0x2545F491u);

  const std::pair<uint32_t, const char*> texts[] = {
      {game::be::kAdpcmDecoderTag, "SndBAdpcmDecoder"},
      {game::be::kPcmDecoderTag, "SndBPcmDecoder"},
      {game::be::kVoiceUnitTag, "SndBVoiceUnit"},
      {game::be::kVoiceUnitContext, "SndBVoiceUnit"},
      {game::be::kMsgVoiceUnitNoMemory, "SndBVoiceUnit: no memory for the unit"},
      {game::be::kVoiceTag, "SndBVoice"},
      {game::be::kVoiceSourceNodeTag, "SndBVoiceSource"},
      {game::be::kMsgVoiceNoMemory, "SndBVoice: no memory for the voice"},
      {game::be::kMsgVoiceSourceNodeNoMemory, "SndBVoice: no memory for the source node"},
      {game::be::kMsgVoiceCodecKind, "SndBVoice: no decoder for this codec kind"},
      {game::be::kMsgVoiceChannels, "SndBVoice: more channels than a voice plays (8)"},
      {game::be::kMsgAdpcmDecoderNoMemory, "SndBAdpcmDecoder: no memory for the decoder"},
      {game::be::kMsgPcmDecoderNoMemory, "SndBPcmDecoder: no memory for the decoder"},
      {game::be::kMsgAdpcmBadStream, "SndBAdpcmDecoder: not a playable ADPCM stream; input dropped"},
      {game::be::kMsgPcmBadStream, "SndBPcmDecoder: not a playable 16-bit PCM wave; input dropped"},
  };
  for (const auto& [at, text] : texts) rex::StoreString(base, at, text);
}

}  // namespace

REX_IMAGE_DATA("sound_b_voice", LaySoundBVoiceData)
