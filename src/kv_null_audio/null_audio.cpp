/*
 * Supplies audio drivers that either play through SDL or discard the sound while still releasing
 * the frame semaphore, so code waiting for the next frame keeps running. CreateDriver allocates
 * the driver, and the caller gives it back to DestroyDriver of the same system, which finds the
 * concrete type by dynamic_cast before stopping and deleting it. The silent driver owns one worker
 * thread, which is joined before the object goes away.
 */
#include "kv_null_audio/null_audio.h"

#include <atomic>
#include <thread>

#include "rex/audio/sdl_audio_driver.h"
#include "rex/chrono.h"
#include "rex/logging.h"

namespace kv_null_audio {
namespace {

// Discards every frame and releases the frame semaphore once per frame period, as a device would.
class NullAudioDriver : public rex::audio::AudioDriver {
 public:
  NullAudioDriver(rex::memory::Memory* memory, rex::thread::Semaphore* semaphore)
      : AudioDriver(memory), semaphore_(semaphore) {}
  ~NullAudioDriver() override {
    if (running_.load()) Stop();
  }

  void SubmitFrame(uint32_t) override {}

  // The flag is set before the thread exists because the loop tests it first and would otherwise
  // end at once. The release ahead of the thread lets the first frame through without waiting a
  // period. Starting again without Stop would assign over a joinable thread, which terminates the
  // process.
  void Start() {
    running_ = true;
    semaphore_->Release(1);
    worker_ = std::thread([this] {
      while (running_.load()) {
        rex::thread::Sleep(kAudioFramePeriodMicroseconds);
        semaphore_->Release(1);
      }
    });
  }

  // A worker caught asleep finishes its sleep and releases the semaphore once more before it sees
  // the flag, so the semaphore must stay valid until this returns.
  void Stop() {
    // Exactly one stopper joins the worker.
    if (running_.exchange(false) && worker_.joinable()) worker_.join();
  }

 private:
  rex::thread::Semaphore* semaphore_;
  std::atomic<bool> running_{false};
  std::thread worker_;
};

rex::audio::AudioDriver* MakeSilentDriver(rex::memory::Memory* memory, rex::thread::Semaphore* semaphore) {
  auto* driver = new NullAudioDriver(memory, semaphore);
  driver->Start();
  return driver;
}

// Returns false for null or another driver type and leaves it alone, which lets the resilient
// system go on to try SDL.
bool DestroySilentDriver(rex::audio::AudioDriver* driver) {
  auto* d = dynamic_cast<NullAudioDriver*>(driver);
  if (!d) return false;
  d->Stop();
  delete d;
  return true;
}

}  // namespace

std::unique_ptr<rex::system::IAudioSystem> NullAudioSystem::Create(rex::runtime::FunctionDispatcher* dispatcher) {
  return std::make_unique<NullAudioSystem>(dispatcher);
}

uint32_t NullAudioSystem::CreateDriver(size_t, rex::thread::Semaphore* semaphore, rex::audio::AudioDriver** out_driver) {
  if (!out_driver) return rex::system::X_STATUS_INVALID_PARAMETER;
  *out_driver = MakeSilentDriver(memory(), semaphore);
  return rex::system::X_STATUS_SUCCESS;
}

void NullAudioSystem::DestroyDriver(rex::audio::AudioDriver* driver) { DestroySilentDriver(driver); }

std::unique_ptr<rex::system::IAudioSystem> ResilientAudioSystem::Create(
    rex::runtime::FunctionDispatcher* dispatcher) {
  return std::make_unique<ResilientAudioSystem>(dispatcher);
}

uint32_t ResilientAudioSystem::CreateDriver(size_t, rex::thread::Semaphore* semaphore,
                                            rex::audio::AudioDriver** out_driver) {
  if (!out_driver) return rex::system::X_STATUS_INVALID_PARAMETER;
  auto* sdl = new rex::audio::sdl::SDLAudioDriver(memory(), semaphore);
  if (sdl->Initialize()) {
    *out_driver = sdl;
    return rex::system::X_STATUS_SUCCESS;
  }
  // The failed SDL driver is removed before the silent one replaces it, and the caller still gets
  // success; only a null out_driver is an error.
  sdl->Shutdown();
  delete sdl;
  rex::LogError("core",
                "AUDIO: no playback device could be opened -- THERE WILL BE NO SOUND. The game is continuing in "
                "silence rather than exiting, which is what a failed audio init used to do here. Check that an "
                "output device is present and enabled (a sleeping display often takes an HDMI audio endpoint with "
                "it), then restart.");
  *out_driver = MakeSilentDriver(memory(), semaphore);
  return rex::system::X_STATUS_SUCCESS;
}

void ResilientAudioSystem::DestroyDriver(rex::audio::AudioDriver* driver) {
  if (!driver || DestroySilentDriver(driver)) return;
  if (auto* sdl = dynamic_cast<rex::audio::sdl::SDLAudioDriver*>(driver)) {
    sdl->Shutdown();
    delete sdl;
  }
}

// The microphone, when there is one; a silent run (NullAudioSystem) captures nothing.
std::unique_ptr<rex::audio::CaptureStream> ResilientAudioSystem::OpenCapture(uint32_t rate) {
  return rex::audio::sdl::OpenCaptureDevice(rate);
}

}  // namespace kv_null_audio
