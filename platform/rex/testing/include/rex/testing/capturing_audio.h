#pragma once
// An audio system for tests: every frame a render client submits is kept, and a client renders only
// when the test lets it (Pull), so tests never wait on a clock. Its capture device is scripted.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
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

  // A scripted capture device: once present, OpenCapture hands out a stream that reads the samples
  // given to AddCaptured (those given before it opened too).
  void SetCaptureDevice(bool present);
  void AddCaptured(const std::vector<int16_t>& samples);
  std::unique_ptr<audio::CaptureStream> OpenCapture(uint32_t rate) override;
  size_t open_captures();
  uint32_t capture_rate();  // the rate the last stream was opened with
  struct Microphone;  // the device's state, shared with its streams

 private:
  struct Driver;
  std::shared_ptr<Microphone> microphone_;
  void Capture(const uint8_t* guest_frame);

  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<Driver*> drivers_;
  std::vector<std::vector<float>> frames_;
};

}  // namespace rex::testing
