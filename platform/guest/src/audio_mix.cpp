// The platform audio engine's mix: every started input voice, resampled by its frequency ratio with
// linear interpolation, through its volume and output matrix into one frame of the output voice.
#include <algorithm>
#include <bit>
#include <cstring>

#include "audio_engine_internal.h"
#include "rex/guest_access.h"

namespace guest::audio_engine {
namespace {

struct Tap {
  uint32_t destination;
  uint32_t source;
  float gain;
};

// The voice's non-zero levels, scaled by its volume and the output voice's.
size_t Taps(const Voice& voice, uint32_t output_channels, float output_volume, Tap* taps) {
  size_t n = 0;
  const float scale = voice.volume * output_volume;
  if (voice.matrix.empty()) {
    for (uint32_t c = 0; c < std::min(voice.channels, output_channels); ++c) taps[n++] = {c, c, scale};
    return n;
  }
  for (uint32_t d = 0; d < output_channels; ++d) {
    for (uint32_t s = 0; s < voice.channels; ++s) {
      const float level = voice.matrix[voice.channels * d + s];
      if (level != 0.0f) taps[n++] = {d, s, level * scale};
    }
  }
  return n;
}

void LoadFrame(const uint8_t* base, const Voice& voice, const QueuedBlock& block, uint32_t frame, float* out) {
  const uint8_t* p = rex::HostPtr(base, block.data + frame * voice.frame_bytes);
  if (voice.pcm16) {
    for (uint32_t c = 0; c < voice.channels; ++c) out[c] = float(int16_t(rex::LoadBE16(p + 2 * c))) / 32768.0f;
  } else {
    for (uint32_t c = 0; c < voice.channels; ++c) out[c] = std::bit_cast<float>(rex::LoadBE32(p + 4 * c));
  }
}

// Blocks whose frames are all behind the position leave the queue.
void DropPlayed(Voice& voice) {
  while (!voice.queue.empty() && voice.position >= double(voice.queue.front().frames)) {
    voice.position -= double(voice.queue.front().frames);
    voice.played += voice.queue.front().frames;
    voice.queue.pop_front();
  }
}

void MixVoice(const uint8_t* base, Voice& voice, const Tap* taps, size_t tap_count, float* out) {
  const double step = double(voice.ratio) * double(voice.rate) / double(kOutputRate);
  float a[kMaxChannels], b[kMaxChannels], v[kMaxChannels];
  for (uint32_t i = 0; i < kFrameSamples; ++i) {
    DropPlayed(voice);
    if (voice.queue.empty()) break;  // starved: the rest of the frame stays silent
    const QueuedBlock& front = voice.queue.front();
    const uint32_t k = uint32_t(voice.position);
    const float frac = float(voice.position - double(k));
    LoadFrame(base, voice, front, k, a);
    const float* sample = a;
    if (frac != 0.0f) {
      if (k + 1 < front.frames) {
        LoadFrame(base, voice, front, k + 1, b);
      } else if (voice.queue.size() > 1) {
        LoadFrame(base, voice, voice.queue[1], 0, b);
      } else {
        std::memcpy(b, a, sizeof(a));
      }
      for (uint32_t c = 0; c < voice.channels; ++c) v[c] = a[c] + (b[c] - a[c]) * frac;
      sample = v;
    }
    for (size_t t = 0; t < tap_count; ++t) out[taps[t].destination * kFrameSamples + i] += taps[t].gain * sample[taps[t].source];
    voice.position += step;
  }
  DropPlayed(voice);
}

}  // namespace

void MixFrameLocked(const uint8_t* base, Engine& engine, float* out) {
  std::fill_n(out, kMaxChannels * kFrameSamples, 0.0f);
  Tap taps[kMaxChannels * kMaxChannels];
  for (const auto& voice : engine.inputs) {
    if (!voice->started) continue;
    const size_t n = Taps(*voice, engine.output_channels, engine.output_volume, taps);
    MixVoice(base, *voice, taps, n, out);
  }
}

}  // namespace guest::audio_engine
