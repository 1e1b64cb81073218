#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "kv_null_audio/null_audio.h"
#include "rex/audio/sdl_audio_driver.h"
#include "rex/chrono.h"
#include "rex/testing/guest_test.h"

namespace {

using rex::thread::Semaphore;

const char* kNoDevice =
    "AUDIO: no playback device could be opened -- THERE WILL BE NO SOUND. The game is continuing in silence rather "
    "than exiting, which is what a failed audio init used to do here. Check that an output device is present and "
    "enabled (a sleeping display often takes an HDMI audio endpoint with it), then restart.";

class AudioBackEndTest : public rex::testing::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    setenv("SDL_AUDIODRIVER", "dummy", 1);
  }
  void TearDown() override {
    rex::chrono::Clock::SetFake(false);  // lets every silent driver's last sleep end
    GuestTest::TearDown();
  }
  int ErrorLines() {
    int n = 0;
    for (auto& t : LogTexts()) n += t == kNoDevice;
    return n;
  }
};

TEST_F(AudioBackEndTest, SilentDriverReleasesOnceAtStartThenOncePerFramePeriod) {
  kv_null_audio::NullAudioSystem system(&dispatcher());
  Semaphore semaphore(0, rex::audio::kMaximumQueuedFrames);
  EXPECT_EQ(system.CreateDriver(0, &semaphore, nullptr), 0xC000000Du);
  EXPECT_EQ(semaphore.count(), 0);

  rex::audio::AudioDriver* driver = nullptr;
  ASSERT_EQ(system.CreateDriver(0, &semaphore, &driver), 0u);
  ASSERT_NE(driver, nullptr);
  EXPECT_EQ(semaphore.count(), 1);
  semaphore.Wait();
  driver->SubmitFrame(0x40000000);  // discarded
  for (int frame = 0; frame < 3; ++frame) {
    rex::thread::WaitForFakeSleepers(1);
    AdvanceClock(5332'000);
    EXPECT_FALSE(semaphore.TryWait()) << frame;
    AdvanceClock(1'000);
    semaphore.Wait();
  }
  rex::chrono::Clock::SetFake(false);  // the worker's last sleep ends on the real clock
  system.DestroyDriver(driver);
}

TEST_F(AudioBackEndTest, DestroyingASilentDriverJoinsWithinOneFramePeriod) {
  rex::chrono::Clock::SetFake(false);
  kv_null_audio::NullAudioSystem system(&dispatcher());
  Semaphore semaphore(0, rex::audio::kMaximumQueuedFrames);
  rex::audio::AudioDriver* driver = nullptr;
  ASSERT_EQ(system.CreateDriver(0, &semaphore, &driver), 0u);
  const auto start = std::chrono::steady_clock::now();
  system.DestroyDriver(driver);
  const auto took = std::chrono::steady_clock::now() - start;
  // One period is 5.3 ms; the bound leaves room for a loaded machine.
  EXPECT_LT(took, std::chrono::milliseconds(100));
  EXPECT_GE(semaphore.count(), 1);
}

TEST_F(AudioBackEndTest, ResilientSystemPlaysThroughSdlWhenADeviceOpens) {
  kv_null_audio::ResilientAudioSystem system(&dispatcher());
  Semaphore semaphore(0, rex::audio::kMaximumQueuedFrames);
  EXPECT_EQ(system.CreateDriver(0, &semaphore, nullptr), 0xC000000Du);
  rex::audio::AudioDriver* driver = nullptr;
  ASSERT_EQ(system.CreateDriver(0, &semaphore, &driver), 0u);
  EXPECT_NE(dynamic_cast<rex::audio::sdl::SDLAudioDriver*>(driver), nullptr);
  EXPECT_EQ(ErrorLines(), 0);
  system.DestroyDriver(nullptr);  // nothing
  system.DestroyDriver(driver);
}

TEST_F(AudioBackEndTest, ResilientSystemFallsBackToSilencePerDriverWithoutADevice) {
  setenv("SDL_AUDIODRIVER", "no-such-audio-driver", 1);
  rex::chrono::Clock::SetFake(false);
  kv_null_audio::ResilientAudioSystem system(&dispatcher());
  Semaphore first(0, rex::audio::kMaximumQueuedFrames), second(0, rex::audio::kMaximumQueuedFrames);
  rex::audio::AudioDriver* a = nullptr;
  rex::audio::AudioDriver* b = nullptr;
  ASSERT_EQ(system.CreateDriver(0, &first, &a), 0u);
  EXPECT_EQ(ErrorLines(), 1);
  EXPECT_EQ(dynamic_cast<rex::audio::sdl::SDLAudioDriver*>(a), nullptr);
  first.Wait();  // the silent driver's release at start...
  first.Wait();  // ...and the next one a frame period later
  ASSERT_EQ(system.CreateDriver(1, &second, &b), 0u);  // every creation tries the device again
  EXPECT_EQ(ErrorLines(), 2);
  system.DestroyDriver(a);
  system.DestroyDriver(b);
}

// The runtime's client loop on a silent driver: the guest's render callback runs on the audio
// worker once per released frame and submits a frame each time.
constexpr uint32_t kRenderCallback = 0x82F10000;

TEST_F(AudioBackEndTest, ClientCallbackRunsOncePerFrame) {
  Semaphore called(0, 1000);
  std::string worker_name;
  kv_null_audio::NullAudioSystem system(&dispatcher());
  size_t index = 99;
  // The worker may call back before the registration has written `index`: the callback takes the
  // client's index as published before the worker starts.
  std::atomic<size_t> published{99};
  // Once the test lets the clock run for real to end, the silent driver releases more frames, and one
  // of them may reach the callback while the client is being unregistered: that one finds no client.
  std::atomic<bool> leaving{false};
  FakeAt(kRenderCallback).Does([&](PPCContext& c, uint8_t*) {
    worker_name = rex::system::XThread::GetCurrentThread()->name();
    const uint32_t status = system.SubmitFrame(published.load(), uint32_t(c.r3));
    if (!leaving.load()) EXPECT_EQ(status, 0u);
    called.Release(1);
  });
  EXPECT_EQ(system.RegisterClient(kRenderCallback, 0x1234, &index), 0xC000000Du);  // not set up yet
  system.Setup(&kernel());
  ASSERT_EQ(system.RegisterClient(kRenderCallback, 0x40001000, &index, [&](size_t i) { published = i; }), 0u);
  EXPECT_EQ(index, 0u);
  called.Wait();
  rex::thread::WaitForFakeSleepers(1);
  AdvanceClock(5333'000);
  called.Wait();
  EXPECT_EQ(worker_name, "Audio Worker");
  EXPECT_EQ(system.SubmitFrame(3, 0x40001000), 0xC000000Du);
  leaving = true;
  rex::chrono::Clock::SetFake(false);
  EXPECT_EQ(system.UnregisterClient(0), 0u);
  EXPECT_EQ(system.UnregisterClient(0), 0xC000000Du);
  system.Shutdown();
}

}  // namespace
