#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "guest/imports.h"
#include "rex/audio/audio_system.h"
#include "rex/guest_access.h"
#include "rex/testing/guest_test.h"

namespace {

using rex::testing::GuestTest;

// A driver that, like a real device, asks for frames the moment it exists: its client's worker may run
// the render callback before the registering call has even returned.
class EagerAudioSystem : public rex::audio::AudioSystem {
 public:
  using AudioSystem::AudioSystem;
  struct Driver : rex::audio::AudioDriver {
    using AudioDriver::AudioDriver;
    void SubmitFrame(uint32_t) override {}
  };
  uint32_t CreateDriver(size_t, rex::thread::Semaphore* semaphore, rex::audio::AudioDriver** out) override {
    *out = new Driver(memory());
    semaphore->Release(1);
    return rex::system::X_STATUS_SUCCESS;
  }
  void DestroyDriver(rex::audio::AudioDriver* driver) override { delete driver; }
};

// The render callback submits through the driver word the registration wrote; a frame submitted under
// a word not yet written is lost, and with it the device's next request, so playback never starts.
TEST_F(GuestTest, TheRenderCallbackFindsItsDriverWordFromItsFirstRun) {
  constexpr uint32_t kCallback = 0x82000400u;
  EagerAudioSystem eager(&dispatcher());
  eager.Setup(&kernel());
  kernel().set_audio_system(&eager);

  const uint32_t record = Alloc(16), out = record + 8;
  rex::Store32(base(), record, kCallback);
  rex::Store32(base(), record + 4, 0x1234);
  std::mutex mutex;
  std::condition_variable ran;
  bool first_run = false;
  uint32_t seen = 0;
  FakeAt(kCallback).Does([&](PPCContext&, uint8_t* b) {
    std::lock_guard lock(mutex);
    if (first_run) return;
    seen = rex::Load32(b, out);
    first_run = true;
    ran.notify_all();
  });
  // Registration and the first callback race on every run; many runs make a lost word show.
  for (int run = 0; run < 50; ++run) {
    {
      std::lock_guard lock(mutex);
      first_run = false;
      seen = 0;
    }
    rex::Store32(base(), out, 0);
    Call(guest::kXAudioRegisterRenderDriverClient, {record, out});
    ASSERT_EQ(Result(), 0u);
    const uint32_t word = rex::Load32(base(), out);
    {
      std::unique_lock lock(mutex);
      ASSERT_TRUE(ran.wait_for(lock, std::chrono::seconds(10), [&] { return first_run; }));
      ASSERT_EQ(seen, word) << "run " << run;
    }
    ASSERT_NE(word, 0u);
    ASSERT_EQ(eager.UnregisterClient(word & 0xFFFFu), 0u);
  }
  kernel().set_audio_system(&audio());
}

}  // namespace
