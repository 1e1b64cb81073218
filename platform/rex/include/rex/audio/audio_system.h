#pragma once
// Audio output: the guest registers audio clients; each client has a driver that plays the frames
// the guest submits and releases the client's frame semaphore whenever it can take another frame.
// A worker thread per client waits on that semaphore and runs the guest's render callback, which
// submits the next frame.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "rex/kernel.h"

namespace rex::runtime {
class FunctionDispatcher;
}
namespace rex::memory {
class Memory;
}

namespace rex::audio {

// Samples of a capture device as they arrive: 16-bit mono at the rate it was opened with, kept in a
// bounded queue (the oldest go when nobody reads). The device is closed, and its thread joined,
// when the stream is destroyed.
class CaptureStream {
 public:
  virtual ~CaptureStream() = default;
  // Samples captured and not yet read.
  virtual size_t Available() = 0;
  // Moves up to `count` of the oldest samples to `out`; returns how many.
  virtual size_t Read(int16_t* out, size_t count) = 0;
};

}  // namespace rex::audio

namespace rex::system {

// The runtime's view of an audio system; the application supplies one through a factory.
class IAudioSystem {
 public:
  virtual ~IAudioSystem() = default;
  virtual uint32_t Setup(KernelState* kernel_state) = 0;
  virtual void Shutdown() = 0;
  // The guest's client calls: a render callback (guest function, called with callback_arg in r3)
  // that submits one frame each time the driver can take one. `publish` gets the new client's index
  // before the callback can first run, so the guest's driver word is in place when the callback
  // submits its first frame (a frame submitted under a stale word would be lost, and with it the
  // driver's wake-up).
  using PublishClient = std::function<void(size_t index)>;
  virtual uint32_t RegisterClient(uint32_t callback, uint32_t callback_arg, size_t* out_index,
                                  const PublishClient& publish = {}) = 0;
  virtual uint32_t UnregisterClient(size_t index) = 0;
  virtual uint32_t SubmitFrame(size_t index, uint32_t samples_address) = 0;
  // The default capture device, 16-bit mono at `rate`; nullptr when there is none (a silent system
  // captures nothing).
  virtual std::unique_ptr<audio::CaptureStream> OpenCapture(uint32_t /*rate*/) { return nullptr; }
};

}  // namespace rex::system

namespace rex::audio {

// One audio frame: 256 samples per channel, 6 channels (5.1: front left, front right, centre,
// low frequency, back left, back right), big-endian floats, one channel after another.
constexpr uint32_t kFrameSamples = 256;
constexpr uint32_t kFrameChannels = 6;
constexpr uint32_t kFrameBytes = kFrameSamples * kFrameChannels * 4;
constexpr uint32_t kSampleRate = 48000;
// Frames a client may have queued at once; also the frame semaphore's maximum count.
constexpr int32_t kMaximumQueuedFrames = 64;

class AudioDriver {
 public:
  explicit AudioDriver(memory::Memory* memory) : memory_(memory) {}
  virtual ~AudioDriver() = default;
  virtual void SubmitFrame(uint32_t samples_address) = 0;

 protected:
  memory::Memory* memory() const { return memory_; }

 private:
  memory::Memory* memory_;
};

class AudioSystem : public system::IAudioSystem {
 public:
  static constexpr size_t kMaximumClientCount = 8;

  explicit AudioSystem(runtime::FunctionDispatcher* dispatcher);
  ~AudioSystem() override;

  uint32_t Setup(system::KernelState* kernel_state) override;
  void Shutdown() override;
  virtual void Initialize() {}
  // Makes the driver of a new client; the driver is owned by the system until DestroyDriver.
  virtual uint32_t CreateDriver(size_t index, thread::Semaphore* semaphore, AudioDriver** out_driver) = 0;
  virtual void DestroyDriver(AudioDriver* driver) = 0;

  uint32_t RegisterClient(uint32_t callback, uint32_t callback_arg, size_t* out_index,
                          const PublishClient& publish = {}) override;
  uint32_t UnregisterClient(size_t index) override;
  uint32_t SubmitFrame(size_t index, uint32_t samples_address) override;

  memory::Memory* memory() const { return memory_; }
  runtime::FunctionDispatcher* dispatcher() const { return dispatcher_; }

 private:
  struct Client;
  void StopClient(Client& client);

  runtime::FunctionDispatcher* dispatcher_;
  memory::Memory* memory_;
  system::KernelState* kernel_state_ = nullptr;
  std::mutex mutex_;
  std::array<std::unique_ptr<Client>, kMaximumClientCount> clients_;
};

}  // namespace rex::audio
