#pragma once
// An audio system for tests: every frame a render client submits is kept, and a client renders only
// when the test lets it (Pull), so tests never wait on a clock.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "rex/audio/audio_system.h"

namespace rex::testing {

class CapturingAudioSystem : public audio::AudioSystem {
 public:
  using AudioSystem::AudioSystem;
  ~CapturingAudioSystem() override;

  uint32_t CreateDriver(size_t index, thread::Semaphore* semaphore, audio::AudioDriver** out_driver) override;
  void DestroyDriver(audio::AudioDriver* driver) override;

  // Lets the newest client render `count` more frames and waits until they have been submitted.
  // False when there is no client or the frames did not come within seconds (a test failure; no
  // test waits on this for pacing).
  bool Pull(uint32_t count);
  // The frames submitted so far, in host floats, channel after channel: [frame][channel * 256 + i].
  std::vector<std::vector<float>> Frames();
  size_t live_drivers();

 private:
  struct Driver;
  void Capture(const uint8_t* guest_frame);

  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<Driver*> drivers_;
  std::vector<std::vector<float>> frames_;
};

}  // namespace rex::testing
