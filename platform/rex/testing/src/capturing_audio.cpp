/*
 * Keeps submitted render frames in memory and feeds capture clients samples that a test scripted,
 * with no sound device involved. Pull releases the semaphore of the newest driver to ask for
 * frames; each one submitted through Driver reaches Capture, which stores it and wakes Pull. The
 * capture side is separate: a Microphone with its own mutex is shared by the system and its open
 * streams.
 */
#include "rex/testing/capturing_audio.h"

#include <algorithm>
#include <bit>
#include <chrono>

#include "rex/guest_access.h"
#include "rex/guest_range.h"
#include "rex/memory.h"

namespace rex::testing {

struct CapturingAudioSystem::Driver : audio::AudioDriver {
  Driver(CapturingAudioSystem* owner, memory::Memory* memory, thread::Semaphore* semaphore)
      : AudioDriver(memory), owner(owner), semaphore(semaphore) {}
  void SubmitFrame(uint32_t samples_address) override {
    const uint8_t* frame = GuestRangePointer(memory()->virtual_membase(), samples_address, audio::kFrameBytes);
    owner->Capture(frame);
  }
  CapturingAudioSystem* owner;
  thread::Semaphore* semaphore;
};

// Held by shared pointer, so a stream that is still open stays valid after the audio system is
// gone. The mutex guards all the other fields.
struct CapturingAudioSystem::Microphone {
  std::mutex mutex;
  bool present = false;
  size_t open = 0;
  uint32_t rate = 0;
  std::deque<int16_t> samples;
};

namespace {

class ScriptedCapture : public audio::CaptureStream {
 public:
  explicit ScriptedCapture(std::shared_ptr<CapturingAudioSystem::Microphone> mic) : mic_(std::move(mic)) {}
  // Balances the increment that OpenCapture made before it built this stream.
  ~ScriptedCapture() override {
    std::lock_guard lock(mic_->mutex);
    --mic_->open;
  }
  size_t Available() override {
    std::lock_guard lock(mic_->mutex);
    return mic_->samples.size();
  }
  size_t Read(int16_t* out, size_t count) override {
    std::lock_guard lock(mic_->mutex);
    // A short read does not wait: with 3 samples queued and a count of 5 it copies 3, empties the
    // queue and returns 3. Streams share the one queue, so samples read by one are gone for the
    // others.
    const size_t n = std::min(count, mic_->samples.size());
    std::copy_n(mic_->samples.begin(), n, out);
    mic_->samples.erase(mic_->samples.begin(), mic_->samples.begin() + std::ptrdiff_t(n));
    return n;
  }

 private:
  std::shared_ptr<CapturingAudioSystem::Microphone> mic_;
};

}  // namespace

CapturingAudioSystem::~CapturingAudioSystem() = default;

void CapturingAudioSystem::SetCaptureDevice(bool present) {
  if (!microphone_) microphone_ = std::make_shared<Microphone>();
  std::lock_guard lock(microphone_->mutex);
  microphone_->present = present;
}

void CapturingAudioSystem::AddCaptured(const std::vector<int16_t>& samples) {
  if (!microphone_) microphone_ = std::make_shared<Microphone>();
  std::lock_guard lock(microphone_->mutex);
  microphone_->samples.insert(microphone_->samples.end(), samples.begin(), samples.end());
}

// Gives no stream until SetCaptureDevice(true), even when samples were already added; those stay
// queued for a later stream.
std::unique_ptr<audio::CaptureStream> CapturingAudioSystem::OpenCapture(uint32_t rate) {
  if (!microphone_) return nullptr;
  std::lock_guard lock(microphone_->mutex);
  if (!microphone_->present) return nullptr;
  ++microphone_->open;
  microphone_->rate = rate;
  return std::make_unique<ScriptedCapture>(microphone_);
}

size_t CapturingAudioSystem::open_captures() {
  if (!microphone_) return 0;
  std::lock_guard lock(microphone_->mutex);
  return microphone_->open;
}

uint32_t CapturingAudioSystem::capture_rate() {
  if (!microphone_) return 0;
  std::lock_guard lock(microphone_->mutex);
  return microphone_->rate;
}

uint32_t CapturingAudioSystem::CreateDriver(size_t, thread::Semaphore* semaphore, audio::AudioDriver** out_driver) {
  if (!out_driver) return system::X_STATUS_INVALID_PARAMETER;
  auto* driver = new Driver(this, memory(), semaphore);
  std::lock_guard lock(mutex_);
  drivers_.push_back(driver);
  *out_driver = driver;
  return system::X_STATUS_SUCCESS;
}

void CapturingAudioSystem::DestroyDriver(audio::AudioDriver* driver) {
  {
    // The driver leaves the list first, so Pull can no longer pick it by the time it is deleted.
    std::lock_guard lock(mutex_);
    std::erase(drivers_, driver);
  }
  delete static_cast<Driver*>(driver);
}

void CapturingAudioSystem::Capture(const uint8_t* guest_frame) {
  std::vector<float> frame(audio::kFrameSamples * audio::kFrameChannels, 0.0f);
  // A null frame is stored as silence, so it still counts toward the total Pull waits for.
  if (guest_frame) {
    for (size_t i = 0; i < frame.size(); ++i) frame[i] = std::bit_cast<float>(LoadBE32(guest_frame + 4 * i));
  }
  {
    std::lock_guard lock(mutex_);
    frames_.push_back(std::move(frame));
  }
  arrived_.notify_all();
}

bool CapturingAudioSystem::Pull(uint32_t count) {
  std::unique_lock lock(mutex_);
  if (drivers_.empty()) return false;
  thread::Semaphore* semaphore = drivers_.back()->semaphore;
  const size_t target = frames_.size() + count;
  while (count > 0) {
    const uint32_t step = std::min<uint32_t>(count, audio::kMaximumQueuedFrames);
    semaphore->Release(int32_t(step));
    count -= step;
    // The wait gives up the mutex, which Capture needs to add a frame. count is already reduced
    // here, so target - count is the total due after this step: with 2 frames stored, Pull(5) and
    // a limit of 3 per step, the first wait is for 5 frames and the second for 7.
    if (!arrived_.wait_for(lock, std::chrono::seconds(10), [&] { return frames_.size() >= target - count; })) {
      return false;
    }
  }
  return true;
}

std::vector<std::vector<float>> CapturingAudioSystem::Frames() {
  std::lock_guard lock(mutex_);
  return frames_;
}

size_t CapturingAudioSystem::live_drivers() {
  std::lock_guard lock(mutex_);
  return drivers_.size();
}

}  // namespace rex::testing
