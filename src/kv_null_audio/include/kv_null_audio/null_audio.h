#pragma once
// The application's audio back ends: ResilientAudioSystem plays through the runtime's SDL driver
// and falls back to silence when no playback device opens; NullAudioSystem is always silent. The
// silent driver keeps the game's audio pipeline moving at the pace of real playback. Only the resilient
// system opens the capture device (voice chat's microphone).

#include <memory>

#include "rex/audio/audio_system.h"

namespace kv_null_audio {

// One audio frame: 256 samples at 48 kHz.
constexpr uint64_t kAudioFramePeriodMicroseconds = 5333;

class NullAudioSystem : public rex::audio::AudioSystem {
 public:
  using AudioSystem::AudioSystem;
  static std::unique_ptr<rex::system::IAudioSystem> Create(rex::runtime::FunctionDispatcher* dispatcher);
  uint32_t CreateDriver(size_t index, rex::thread::Semaphore* semaphore, rex::audio::AudioDriver** out_driver) override;
  void DestroyDriver(rex::audio::AudioDriver* driver) override;
};

class ResilientAudioSystem : public rex::audio::AudioSystem {
 public:
  using AudioSystem::AudioSystem;
  static std::unique_ptr<rex::system::IAudioSystem> Create(rex::runtime::FunctionDispatcher* dispatcher);
  uint32_t CreateDriver(size_t index, rex::thread::Semaphore* semaphore, rex::audio::AudioDriver** out_driver) override;
  void DestroyDriver(rex::audio::AudioDriver* driver) override;
  std::unique_ptr<rex::audio::CaptureStream> OpenCapture(uint32_t rate) override;
};

}  // namespace kv_null_audio
