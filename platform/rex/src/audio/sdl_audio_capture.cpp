// The default capture device through SDL2: SDL's device thread hands each captured block to the
// callback, which keeps the newest samples in a bounded queue for the reader.
#include <SDL2/SDL.h>

#include <algorithm>
#include <deque>
#include <mutex>

#include "rex/audio/sdl_audio_driver.h"
#include "rex/logging.h"

namespace rex::audio::sdl {
namespace {

class SDLCaptureStream : public CaptureStream {
 public:
  explicit SDLCaptureStream(size_t kept) : kept_(kept) {}
  ~SDLCaptureStream() override {
    // Closing waits for SDL's device thread, so no callback runs after this.
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  bool Open(uint32_t rate) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      LogWarn("core", "SDL audio: {}", SDL_GetError());
      return false;
    }
    subsystem_ = true;
    SDL_AudioSpec want{};
    want.freq = int(rate);
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = uint16_t(std::max<uint32_t>(rate / 50, 1));  // 20 ms a turn
    want.callback = &SDLCaptureStream::Callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts whatever the device records to our format.
    device_ = SDL_OpenAudioDevice(nullptr, 1, &want, &have, 0);
    if (device_ == 0) {
      LogWarn("core", "SDL audio: no capture device opens: {}", SDL_GetError());
      return false;
    }
    SDL_PauseAudioDevice(device_, 0);
    return true;
  }

  size_t Available() override {
    std::lock_guard lock(mutex_);
    return samples_.size();
  }

  size_t Read(int16_t* out, size_t count) override {
    std::lock_guard lock(mutex_);
    const size_t n = std::min(count, samples_.size());
    std::copy_n(samples_.begin(), n, out);
    samples_.erase(samples_.begin(), samples_.begin() + std::ptrdiff_t(n));
    return n;
  }

 private:
  static void Callback(void* userdata, uint8_t* stream, int length) {
    static_cast<SDLCaptureStream*>(userdata)->Keep(reinterpret_cast<const int16_t*>(stream), size_t(length) / 2);
  }
  void Keep(const int16_t* in, size_t count) {
    std::lock_guard lock(mutex_);
    samples_.insert(samples_.end(), in, in + count);
    if (samples_.size() > kept_) samples_.erase(samples_.begin(), samples_.end() - std::ptrdiff_t(kept_));
  }

  const size_t kept_;
  uint32_t device_ = 0;
  bool subsystem_ = false;
  std::mutex mutex_;
  std::deque<int16_t> samples_;
};

}  // namespace

std::unique_ptr<CaptureStream> OpenCaptureDevice(uint32_t rate) {
  auto stream = std::make_unique<SDLCaptureStream>(rate);  // a second of samples
  if (!stream->Open(rate)) return nullptr;
  return stream;
}

std::unique_ptr<CaptureStream> SDLAudioSystem::OpenCapture(uint32_t rate) {
  return OpenCaptureDevice(rate);
}

}  // namespace rex::audio::sdl
