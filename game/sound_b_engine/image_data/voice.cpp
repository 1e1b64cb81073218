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

namespace addr = game::sound_b_engine::addr;
namespace ba = game::audio_b_base::addr;

void LaySoundBVoiceData(uint8_t* base) {
  // Destroy, Process, deleting destructor. The base class has no Process of its own.
  const std::pair<uint32_t, std::array<uint32_t, 3>> classes[] = {
      {ba::kSndBDecoderClass, {ba::kSndBDecoderDestroy, 0, ba::kSndBDecoderDelete}},
      {addr::kSndBAdpcmDecoderClass, {addr::kSndBAdpcmDecoderDestroy, addr::kSndBAdpcmDecoderProcess, addr::kSndBAdpcmDecoderDelete}},
      {addr::kSndBPcmDecoderClass, {ba::kSndBDecoderDestroy, addr::kSndBPcmDecoderProcess, addr::kSndBPcmDecoderDelete}},
  };
  for (const auto& [table, slots] : classes) {
    for (uint32_t i = 0; i < slots.size(); ++i) rex::Store32(base, table + 4 * i, slots[i]);
  }
  // The voice unit: Destroy, deleting destructor, Initialise, Finish, Convert.
  const uint32_t unit_slots[] = {addr::kSndBVoiceUnitDestroy, addr::kSndBVoiceUnitDelete, addr::kSndBVoiceUnitInitialise,
                                 addr::kSndBVoiceUnitFinish, addr::kSndBVoiceUnitConvert};
  for (uint32_t i = 0; i < 5; ++i) rex::Store32(base, addr::kSndBVoiceUnitClass + 4 * i, unit_slots[i]);
  // The voice: its deleting destructor.
  rex::Store32(base, addr::kSndBVoiceClass, addr::kSndBVoiceDelete);
  // Pitch in cents: +-4800 (four octaves), a ratio of 2^(cents / 1200). Envelope times are seconds.
  rex::StoreF32(base, addr::kPitchMin, -4800.0f);
  rex::StoreF32(base, addr::kPitchMax, 4800.0f);
  rex::StoreF32(base, addr::kPitchScale, 1.0f / 1200.0f);
  rex::StoreF64(base, addr::kPitchBase, 2.0);
  rex::StoreF32(base, addr::kEnvelopeTimeScale, 1.0f);
  // Until the player gives an envelope, a voice sustains at full level.
  rex::StoreF32(base, addr::kVoiceDefaultEnvelopeLevel, 1.0f);
  // 1/32768 on both signs: -32768 maps to -1.0 exactly and 32767 stays just below 1.0, as common
  // tools convert 16-bit samples to floats.
  rex::StoreF32(base, addr::kPcmScalePositive, 1.0f / 32768.0f);
  rex::StoreF32(base, addr::kPcmScaleNegative, 1.0f / 32768.0f);
  // The random routine's seed.
  rex::Store32(base, addr::kSndBRandomState, 0x2545F491u);

  const std::pair<uint32_t, const char*> texts[] = {
      {addr::kAdpcmDecoderTag, "SndBAdpcmDecoder"},
      {addr::kPcmDecoderTag, "SndBPcmDecoder"},
      {addr::kVoiceUnitTag, "SndBVoiceUnit"},
      {addr::kVoiceUnitContext, "SndBVoiceUnit"},
      {addr::kMsgVoiceUnitNoMemory, "SndBVoiceUnit: no memory for the unit"},
      {addr::kVoiceTag, "SndBVoice"},
      {addr::kVoiceSourceNodeTag, "SndBVoiceSource"},
      {addr::kMsgVoiceNoMemory, "SndBVoice: no memory for the voice"},
      {addr::kMsgVoiceSourceNodeNoMemory, "SndBVoice: no memory for the source node"},
      {addr::kMsgVoiceCodecKind, "SndBVoice: no decoder for this codec kind"},
      {addr::kMsgVoiceChannels, "SndBVoice: more channels than a voice plays (8)"},
      {addr::kMsgAdpcmDecoderNoMemory, "SndBAdpcmDecoder: no memory for the decoder"},
      {addr::kMsgPcmDecoderNoMemory, "SndBPcmDecoder: no memory for the decoder"},
      {addr::kMsgAdpcmBadStream, "SndBAdpcmDecoder: not a playable ADPCM stream; input dropped"},
      {addr::kMsgPcmBadStream, "SndBPcmDecoder: not a playable 16-bit PCM wave; input dropped"},
  };
  for (const auto& [at, text] : texts) rex::StoreString(base, at, text);
}

}  // namespace

REX_IMAGE_DATA("sound_b_voice", LaySoundBVoiceData)
