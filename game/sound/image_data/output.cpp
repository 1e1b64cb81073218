// Data of the sound layer's audio output: the worker's operation tables and its base's, library B's
// allocator table, and the read-only values the output reads. Values no piece of the game's data
// gives are this port's: the identity channel order, a usual 5.1-to-stereo level matrix, the
// standard float sub-format identifier, a maximum frequency ratio of 2, a ratio factor of 1/48000
// (an argument of 48000 plays at the recorded rate), the output rate as library B's mixer parameter,
// and two heap labels.

#include <cstdint>

#include "game/sound/addresses.h"
#include "game/sound/output_records.h"
#include "guest/audio_engine.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace {

void LaySoundOutputData(uint8_t* base) {
  const uint32_t worker_ops[game::sound::worker::kSlots] = {game::snd::kAudioWorkerRelease,     game::snd::kAudioWorkerSetRenderCallback,
                                          game::snd::kAudioWorkerStart,       game::snd::kAudioWorkerStop,
                                          game::snd::kAudioWorkerSetFrequencyRatio, game::snd::kAudioWorkerRenderBlock,
                                          game::snd::kAudioWorkerDestroy};
  for (uint32_t slot = 0; slot < game::sound::worker::kSlots; ++slot) {
    rex::Store32(base, game::snd::kAudioWorkerVtable + 4 * slot, worker_ops[slot]);
    rex::Store32(base, game::snd::kAudioWorkerBaseVtable + 4 * slot,
                 slot == game::sound::worker::kOpDestroy ? game::snd::kAudioWorkerBaseDestroy : game::snd::kAudioWorkerBaseEmptySlot);
  }
  for (uint32_t k = 0; k < game::sound::worker::kChannelCount; ++k) rex::Store32(base, game::snd::kAudioChannelOrder + 4 * k, k);
  const auto& id = guest::audio_engine::kSubFormatFloat;
  rex::CopyToGuest(base, game::snd::kAudioSubFormatId, id.data(), id.size());
  rex::StoreF32(base, game::snd::kAudioMaxFrequencyRatio, 2.0f);
  rex::StoreF32(base, game::snd::kAudioFrequencyRatioFactor, 1.0f / 48000.0f);
  // Destination-major: left, then right, over front left, front right, centre, low frequency, back
  // left, back right. The centre and each back channel reach their side at -3 dB; the low-frequency
  // channel is left out.
  constexpr float kHalfPower = 0.70710678f;
  const float matrix[12] = {1.0f, 0.0f, kHalfPower, 0.0f, kHalfPower, 0.0f,
                            0.0f, 1.0f, kHalfPower, 0.0f, 0.0f,       kHalfPower};
  for (uint32_t i = 0; i < 12; ++i) rex::StoreF32(base, game::snd::kAudioLevelMatrix + 4 * i, matrix[i]);

  rex::Store32(base, game::snd::kSoundLibBAllocatorTable + 4 * game::sound::lib_b_allocator::kOpAlloc, game::snd::kSoundLibBAlloc);
  rex::Store32(base, game::snd::kSoundLibBAllocatorTable + 4 * game::sound::lib_b_allocator::kOpAllocAlt, game::snd::kSoundLibBAllocAlt);
  rex::Store32(base, game::snd::kSoundLibBAllocatorTable + 4 * 2, game::snd::kSoundLibBAllocatorEmptySlot);
  rex::Store32(base, game::snd::kSoundLibBAllocatorTable + 4 * game::sound::lib_b_allocator::kOpFree, game::snd::kSoundLibBFree);
  rex::StoreF32(base, game::snd::kSoundMixerParameter, float(game::sound::kOutputRate));
  rex::StoreString(base, game::snd::kSoundFsWorkTag, "SoundFileSystem");
  rex::StoreString(base, game::snd::kSoundLibATag, "SoundLibraryA");
}

}  // namespace

REX_IMAGE_DATA("sound_output", LaySoundOutputData)
