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

namespace addr = game::sound::addr;
namespace w = game::sound::worker;

void LaySoundOutputData(uint8_t* base) {
  const uint32_t worker_ops[w::kSlots] = {addr::kAudioWorkerRelease,     addr::kAudioWorkerSetRenderCallback,
                                          addr::kAudioWorkerStart,       addr::kAudioWorkerStop,
                                          addr::kAudioWorkerSetFrequencyRatio, addr::kAudioWorkerRenderBlock,
                                          addr::kAudioWorkerDestroy};
  for (uint32_t slot = 0; slot < w::kSlots; ++slot) {
    rex::Store32(base, addr::kAudioWorkerVtable + 4 * slot, worker_ops[slot]);
    rex::Store32(base, addr::kAudioWorkerBaseVtable + 4 * slot,
                 slot == w::kOpDestroy ? addr::kAudioWorkerBaseDestroy : addr::kAudioWorkerBaseEmptySlot);
  }
  for (uint32_t k = 0; k < w::kChannelCount; ++k) rex::Store32(base, addr::kAudioChannelOrder + 4 * k, k);
  const auto& id = guest::audio_engine::kSubFormatFloat;
  rex::CopyToGuest(base, addr::kAudioSubFormatId, id.data(), id.size());
  rex::StoreF32(base, addr::kAudioMaxFrequencyRatio, 2.0f);
  rex::StoreF32(base, addr::kAudioFrequencyRatioFactor, 1.0f / 48000.0f);
  // Destination-major: left, then right, over front left, front right, centre, low frequency, back
  // left, back right. The centre and each back channel reach their side at -3 dB; the low-frequency
  // channel is left out.
  constexpr float kHalfPower = 0.70710678f;
  const float matrix[12] = {1.0f, 0.0f, kHalfPower, 0.0f, kHalfPower, 0.0f,
                            0.0f, 1.0f, kHalfPower, 0.0f, 0.0f,       kHalfPower};
  for (uint32_t i = 0; i < 12; ++i) rex::StoreF32(base, addr::kAudioLevelMatrix + 4 * i, matrix[i]);

  namespace alloc = game::sound::lib_b_allocator;
  rex::Store32(base, addr::kSoundLibBAllocatorTable + 4 * alloc::kOpAlloc, addr::kSoundLibBAlloc);
  rex::Store32(base, addr::kSoundLibBAllocatorTable + 4 * alloc::kOpAllocAlt, addr::kSoundLibBAllocAlt);
  rex::Store32(base, addr::kSoundLibBAllocatorTable + 4 * 2, addr::kSoundLibBAllocatorEmptySlot);
  rex::Store32(base, addr::kSoundLibBAllocatorTable + 4 * alloc::kOpFree, addr::kSoundLibBFree);
  rex::StoreF32(base, addr::kSoundMixerParameter, float(game::sound::kOutputRate));
  rex::StoreString(base, addr::kSoundFsWorkTag, "SoundFileSystem");
  rex::StoreString(base, addr::kSoundLibATag, "SoundLibraryA");
}

}  // namespace

REX_IMAGE_DATA("sound_output", LaySoundOutputData)
