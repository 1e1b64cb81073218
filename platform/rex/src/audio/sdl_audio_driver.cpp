/*
 * Plays guest audio frames through SDL2. SubmitFrame converts a frame and queues it, and SDL's
 * device thread drains the queue through Callback and Fill. Each frame used up releases the
 * semaphore once, which lets the client's worker ask the guest for another. mutex_ guards the
 * queue and the read offset shared by the two threads.
 */
#include "rex/audio/sdl_audio_driver.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstring>

#include "rex/guest_access.h"
#include "rex/logging.h"
#include "rex/memory.h"

namespace rex::audio::sdl {

SDLAudioDriver::SDLAudioDriver(memory::Memory* memory, thread::Semaphore* semaphore)
    : AudioDriver(memory), semaphore_(semaphore) {}

SDLAudioDriver::~SDLAudioDriver() { Shutdown(); }

// On a failure halfway, subsystem_ and device_ record what was acquired, and the destructor's
// Shutdown undoes just that.
bool SDLAudioDriver::Initialize() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    LogWarn("core", "SDL audio: {}", SDL_GetError());
    return false;
  }
  subsystem_ = true;
  SDL_AudioSpec want{};
  want.freq = int(kSampleRate);
  want.format = AUDIO_F32SYS;
  want.channels = uint8_t(kFrameChannels);
  want.samples = uint16_t(kFrameSamples);
  want.callback = &SDLAudioDriver::Callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  // No changes allowed: SDL converts our 48 kHz 5.1 floats to whatever the device plays.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device_ == 0) {
    LogWarn("core", "SDL audio: cannot open a playback device: {}", SDL_GetError());
    return false;
  }
  // Grants the first frames up front so the guest can start filling the queue. SDL opens the
  // device paused, so Fill is not called before the next line.
  semaphore_->Release(kPrefetchFrames);
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

// Closing the device waits for a running callback, so nothing touches the queue afterwards. The
// reset fields make a second call harmless, as when DestroyDriver calls this and the destructor
// follows.
void SDLAudioDriver::Shutdown() {
  if (device_ != 0) {
    SDL_CloseAudioDevice(device_);
    device_ = 0;
  }
  if (subsystem_) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    subsystem_ = false;
  }
}

// The guest stores all samples of one channel together; SDL wants the channels side by side. With
// 6 channels, sample 2 of channel 1 is read from word kFrameSamples + 2 and written to out[2 * 6 +
// 1], which is out[13].
void SDLAudioDriver::InterleaveFrame(const uint8_t* guest_frame, float* out) {
  for (uint32_t ch = 0; ch < kFrameChannels; ++ch) {
    for (uint32_t s = 0; s < kFrameSamples; ++s) {
      const uint32_t bits = LoadBE32(guest_frame + 4 * (ch * kFrameSamples + s));
      // The word already holds a float's bits, so they are copied as they are and not converted as
      // a number.
      std::memcpy(&out[s * kFrameChannels + ch], &bits, 4);
    }
  }
}

void SDLAudioDriver::SubmitFrame(uint32_t samples_address) {
  // Starts as zeros and is queued even when the address cannot be read, so each submitted frame
  // still leads to one semaphore release later.
  std::vector<float> frame(kFrameSamples * kFrameChannels, 0.0f);
  // A frame outside readable guest memory plays as silence rather than reading past the end.
  memory::BaseHeap* heap = memory()->LookupHeap(samples_address);
  if (heap && (heap->QueryRangeAccess(samples_address, samples_address + kFrameBytes - 1) & memory::kProtectRead)) {
    InterleaveFrame(memory()->TranslateVirtual(samples_address), frame.data());
  }
  // Taken only after the conversion, to keep the device thread from waiting on it.
  std::lock_guard lock(mutex_);
  queue_.push_back(std::move(frame));
}

void SDLAudioDriver::Callback(void* userdata, uint8_t* stream, int length) {
  static_cast<SDLAudioDriver*>(userdata)->Fill(reinterpret_cast<float*>(stream), size_t(length) / sizeof(float));
}

// Runs on SDL's device thread. One request may span several frames: with 100 floats left in the
// front frame and 250 wanted, the first turn copies 100 and drops the frame, and the second copies
// 150 from the next, leaving read_offset_ at 150 and finished at 1.
void SDLAudioDriver::Fill(float* out, size_t floats) {
  int32_t finished = 0;
  {
    std::lock_guard lock(mutex_);
    while (floats > 0 && !queue_.empty()) {
      const std::vector<float>& front = queue_.front();
      const size_t n = std::min(floats, front.size() - read_offset_);
      std::memcpy(out, front.data() + read_offset_, n * sizeof(float));
      out += n;
      floats -= n;
      read_offset_ += n;
      if (read_offset_ == front.size()) {
        queue_.pop_front();
        read_offset_ = 0;
        ++finished;
      }
    }
  }
  if (floats > 0) std::memset(out, 0, floats * sizeof(float));  // starved: silence
  // Every frame played makes room for one more.
  if (finished > 0) semaphore_->Release(finished);
}

std::unique_ptr<system::IAudioSystem> SDLAudioSystem::Create(runtime::FunctionDispatcher* dispatcher) {
  return std::make_unique<SDLAudioSystem>(dispatcher);
}

uint32_t SDLAudioSystem::CreateDriver(size_t, thread::Semaphore* semaphore, AudioDriver** out_driver) {
  if (!out_driver) return system::X_STATUS_INVALID_PARAMETER;
  auto driver = std::make_unique<SDLAudioDriver>(memory(), semaphore);
  // The unique_ptr still owns the driver here, so a failed start cleans up after itself.
  if (!driver->Initialize()) return system::X_STATUS_UNSUCCESSFUL;
  *out_driver = driver.release();
  return system::X_STATUS_SUCCESS;
}

void SDLAudioSystem::DestroyDriver(AudioDriver* driver) {
  // A null pointer or a driver of another type fails the cast and is left alone.
  if (auto* d = dynamic_cast<SDLAudioDriver*>(driver)) {
    d->Shutdown();
    delete d;
  }
}

}  // namespace rex::audio::sdl
