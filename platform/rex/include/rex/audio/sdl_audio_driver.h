#pragma once
// Audio output through SDL2: 48 kHz, 5.1 float samples; SDL converts to what the device plays.

#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "rex/audio/audio_system.h"

namespace rex::audio::sdl {

class SDLAudioDriver : public AudioDriver {
 public:
  // Frames the driver asks for before the first one plays.
  static constexpr int32_t kPrefetchFrames = 4;

  SDLAudioDriver(memory::Memory* memory, thread::Semaphore* semaphore);
  ~SDLAudioDriver() override;

  // Opens the default playback device. False when there is none (or SDL has no audio back end).
  bool Initialize();
  void Shutdown();
  void SubmitFrame(uint32_t samples_address) override;

  // Turns a guest frame (channel after channel, big-endian) into interleaved host floats.
  static void InterleaveFrame(const uint8_t* guest_frame, float* out);

 private:
  static void Callback(void* userdata, uint8_t* stream, int length);
  void Fill(float* out, size_t floats);

  thread::Semaphore* semaphore_;
  uint32_t device_ = 0;
  bool subsystem_ = false;
  std::mutex mutex_;
  std::deque<std::vector<float>> queue_;
  size_t read_offset_ = 0;  // floats of the front frame already played
};

// The default capture device through SDL2, 16-bit mono at `rate` (SDL converts from what the
// device records); at most a second of samples waits to be read. nullptr when no capture device
// opens.
std::unique_ptr<CaptureStream> OpenCaptureDevice(uint32_t rate);

// The frame's default audio system: an SDL driver per client, or failure when no device opens.
class SDLAudioSystem : public AudioSystem {
 public:
  using AudioSystem::AudioSystem;
  static std::unique_ptr<system::IAudioSystem> Create(runtime::FunctionDispatcher* dispatcher);
  uint32_t CreateDriver(size_t index, thread::Semaphore* semaphore, AudioDriver** out_driver) override;
  void DestroyDriver(AudioDriver* driver) override;
  std::unique_ptr<CaptureStream> OpenCapture(uint32_t rate) override;
};

}  // namespace rex::audio::sdl
