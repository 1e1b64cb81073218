#pragma once
// Host-side state of the platform audio engine and its mix (audio_engine.cpp, audio_mix.cpp).

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "guest/audio_engine.h"

namespace guest::audio_engine {

struct QueuedBlock {
  uint32_t data = 0;
  uint32_t frames = 0;
  uint32_t context = 0;
  bool end_of_stream = false;
};

struct Voice {
  uint32_t address = 0;
  uint32_t channels = 0;
  uint32_t rate = kOutputRate;
  bool pcm16 = false;  // else 32-bit float samples
  uint32_t frame_bytes = 0;
  float volume = 1.0f;
  float ratio = 1.0f;
  float max_ratio = 1.0f;
  // Destination-major levels (entry (d, s) at channels * d + s) as set; empty: source channel c
  // plays on output channel c.
  std::vector<float> matrix;
  bool started = false;
  std::deque<QueuedBlock> queue;
  double position = 0.0;  // frames into the front block
  uint64_t played = 0;    // frames of the blocks that left the queue
};

// A change of a voice's settings as it is made: applied at once, or held with its operation set.
struct VoiceChange {
  enum class Kind : uint8_t { kVolume, kMatrix, kStart, kStop, kRatio };
  uint32_t operation_set = 0;
  uint32_t voice = 0;  // the voice object (the output voice takes only volumes)
  Kind kind = Kind::kVolume;
  float value = 0.0f;         // volume or frequency ratio
  std::vector<float> levels;  // an output matrix
};

struct Engine {
  uint32_t address = 0;
  std::mutex mutex;  // the voices, their queues and settings; held for a whole mix
  uint32_t output_voice = 0;
  uint32_t output_channels = 0;
  float output_volume = 1.0f;
  std::vector<std::unique_ptr<Voice>> inputs;  // in creation order
  std::vector<VoiceChange> deferred;           // changes waiting for their operation set, in order
};

// Mixes one frame of every started input voice into `out` (kMaxChannels x kFrameSamples floats,
// channel after channel, zeroed first) and moves the voices' queues on. The engine's lock is held.
void MixFrameLocked(const uint8_t* base, Engine& engine, float* out);

// The frames a voice has played since its stream last ended: those of the blocks gone plus the whole
// frames of the front block.
inline uint64_t PlayedFrames(const Voice& voice) { return voice.played + uint64_t(voice.position); }

}  // namespace guest::audio_engine
