// Data of audio library A's stream readers: the texts of their reports.

#include <cstdint>

#include "game/audio_a_core/addresses.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace {

namespace a = game::audio_a_core::addr;

void LayAudioAReaderData(uint8_t* base) {
  rex::StoreString(base, a::kTextNoDescription, "sound description: none");
  rex::StoreString(base, a::kTextHeaderRefused, "stream reader: header refused: ");
  rex::StoreString(base, a::kTextHeaderUnrecognised, "no reader recognises the data, or the header is bad");
  rex::StoreString(base, a::kTextHeaderBeyondLookAhead, "no usable header within the look-ahead");
  rex::StoreString(base, a::kTextWaveTrim, "stream reader: data end not trimmed: ");
  rex::StoreString(base, a::kTextWaveNot16Bit, "WAVE data is not 16-bit");
}

}  // namespace

REX_IMAGE_DATA("audio_a_reader", LayAudioAReaderData)
