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

// Blocks whose frames are all behind the position leave the queue; the end of a stream starts the
// count of frames played again.
void DropPlayed(Voice& voice) {
  while (!voice.queue.empty() && voice.position >= double(voice.queue.front().frames)) {
    const QueuedBlock& front = voice.queue.front();
    voice.position -= double(front.frames);
    voice.played = front.end_of_stream ? 0 : voice.played + front.frames;
    voice.queue.pop_front();
  }
}

// destination += gain x source over one frame's samples (whole frames, so it vectorises).
void AddScaled(float* __restrict destination, const float* __restrict source, float gain) {
  for (uint32_t j = 0; j < kFrameSamples; ++j) destination[j] += gain * source[j];
}

template <bool Pcm16>
inline float DecodeSample(const uint8_t* frame, uint32_t channel) {
  return Pcm16 ? float(int16_t(rex::LoadBE16(frame + 2 * channel))) / 32768.0f
               : std::bit_cast<float>(rex::LoadBE32(frame + 4 * channel));
}

// One voice with C channels into the frame: output sample i reads the source at the voice's
// position, between frame k and k + 1 (the first frame of the next block at a block's end, the same
// frame when nothing follows), and the position moves by the ratio times the source rate over the
// output rate. The voice is resampled first, channel after channel, then its levels are applied.
template <uint32_t C, bool Pcm16>
void MixVoice(const uint8_t* base, Voice& voice, const Tap* taps, size_t tap_count, float* out) {
  constexpr uint32_t kFrameBytes = C * (Pcm16 ? 2 : 4);
  const double step = double(voice.ratio) * double(voice.rate) / double(kOutputRate);
  float resampled[C][kFrameSamples];
  auto lerp = [&](uint32_t i, const uint8_t* frame_a, const uint8_t* frame_b, float frac) {
    for (uint32_t c = 0; c < C; ++c) {
      const float a = DecodeSample<Pcm16>(frame_a, c), b = DecodeSample<Pcm16>(frame_b, c);
      resampled[c][i] = a + (b - a) * frac;
    }
  };
  uint32_t i = 0;
  while (i < kFrameSamples) {
    DropPlayed(voice);
    if (voice.queue.empty()) break;  // starved: the rest of the frame stays silent
    const QueuedBlock& front = voice.queue.front();
    const uint8_t* data = rex::HostPtr(base, front.data);
    const double last = double(front.frames - 1);
    // Both neighbours inside the block.
    for (; i < kFrameSamples && voice.position < last; ++i, voice.position += step) {
      const uint32_t k = uint32_t(voice.position);
      lerp(i, data + k * kFrameBytes, data + (k + 1) * kFrameBytes, float(voice.position - double(k)));
    }
    // The block's last frame leans on the next block's first.
    if (i < kFrameSamples && voice.position < last + 1.0) {
      const uint32_t k = front.frames - 1;
      const uint8_t* frame = data + k * kFrameBytes;
      const uint8_t* following = voice.queue.size() > 1 ? rex::HostPtr(base, voice.queue[1].data) : frame;
      lerp(i, frame, following, float(voice.position - double(k)));
      ++i;
      voice.position += step;
    }
  }
  DropPlayed(voice);
  for (uint32_t c = 0; c < C; ++c) std::fill(resampled[c] + i, resampled[c] + kFrameSamples, 0.0f);
  for (size_t t = 0; t < tap_count; ++t) {
    AddScaled(out + taps[t].destination * kFrameSamples, resampled[taps[t].source], taps[t].gain);
  }
}

using MixFunction = void (*)(const uint8_t*, Voice&, const Tap*, size_t, float*);
template <bool Pcm16>
constexpr MixFunction kMixers[kMaxChannels + 1] = {nullptr,
                                                   &MixVoice<1, Pcm16>,
                                                   &MixVoice<2, Pcm16>,
                                                   &MixVoice<3, Pcm16>,
                                                   &MixVoice<4, Pcm16>,
                                                   &MixVoice<5, Pcm16>,
                                                   &MixVoice<6, Pcm16>};

}  // namespace

void MixFrameLocked(const uint8_t* base, Engine& engine, float* out) {
  std::fill_n(out, kMaxChannels * kFrameSamples, 0.0f);
  Tap taps[kMaxChannels * kMaxChannels];
  for (const auto& voice : engine.inputs) {
    if (!voice->started) continue;
    const size_t n = Taps(*voice, engine.output_channels, engine.output_volume, taps);
    (voice->pcm16 ? kMixers<true> : kMixers<false>)[voice->channels](base, *voice, taps, n, out);
  }
}

}  // namespace guest::audio_engine
