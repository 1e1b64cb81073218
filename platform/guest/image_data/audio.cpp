// Data of the platform audio engine: the operation tables of the engine, its output voice and its
// input voices. Slots this platform does not provide name the one function that refuses them.

#include <cstdint>
#include <initializer_list>
#include <utility>

#include "guest/audio_engine.h"
#include "guest/imports.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace {

using namespace guest;
using namespace guest::audio_engine;

using Slots = std::initializer_list<std::pair<uint32_t, uint32_t>>;

// A table of `slots` entries: the provided ones, the rest refused.
void LayTable(uint8_t* base, uint32_t table, uint32_t slots, Slots provided, Slots more = {}) {
  for (uint32_t slot = 0; slot < slots; ++slot) rex::Store32(base, table + 4 * slot, kAudioEngineUnsupported);
  for (Slots list : {provided, more}) {
    for (auto [slot, function] : list) rex::Store32(base, table + 4 * slot, function);
  }
}

void LayAudioEngineData(uint8_t* base) {
  LayTable(base, kAudioEngineVtable, kEngineSlots,
           {{kEngineRelease, kAudioEngineRelease},
            {kEngineCreateSourceVoice, kAudioEngineCreateSourceVoice},
            {kEngineCreateMasteringVoice, kAudioEngineCreateMasteringVoice},
            {kEngineCommitChanges, kAudioEngineCommitChanges}});
  const Slots voice = {{kVoiceGetDetails, kAudioVoiceGetDetails},
                       {kVoiceSetVolume, kAudioVoiceSetVolume},
                       {kVoiceSetOutputMatrix, kAudioVoiceSetOutputMatrix},
                       {kVoiceDestroy, kAudioVoiceDestroy}};
  LayTable(base, kAudioOutputVoiceVtable, kOutputVoiceSlots, voice);
  LayTable(base, kAudioInputVoiceVtable, kInputVoiceSlots, voice,
           {{kVoiceStart, kAudioVoiceStart},
            {kVoiceStop, kAudioVoiceStop},
            {kVoiceSubmitBuffer, kAudioVoiceSubmitBuffer},
            {kVoiceFlushBuffers, kAudioVoiceFlushBuffers},
            {kVoiceGetState, kAudioVoiceGetState},
            {kVoiceSetFrequencyRatio, kAudioVoiceSetFrequencyRatio}});
}

}  // namespace

REX_IMAGE_DATA("guest_audio", LayAudioEngineData)
