// Data of audio library A's stream readers: the texts of their reports.

#include <cstdint>

#include "game/audio_a_core/addresses.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace {

// Stores the texts that the reader code passes, by guest address, to its error reports. The texts
// ending in a colon are first halves: the phases pass each with a second text that names the
// reason, while kTextNoDescription is passed alone.
void LayAudioAReaderData(uint8_t* base) {
  rex::StoreString(base, game::ac::kTextNoDescription, "sound description: none");
  rex::StoreString(base, game::ac::kTextHeaderRefused, "stream reader: header refused: ");
  rex::StoreString(base, game::ac::kTextHeaderUnrecognised, "no reader recognises the data, or the header is bad");
  rex::StoreString(base, game::ac::kTextHeaderBeyondLookAhead, "no usable header within the look-ahead");
  rex::StoreString(base, game::ac::kTextWaveTrim, "stream reader: data end not trimmed: ");
  rex::StoreString(base, game::ac::kTextWaveNot16Bit, "WAVE data is not 16-bit");
}

}  // namespace

REX_IMAGE_DATA("audio_a_reader", LayAudioAReaderData)
