/*
 * Tests the SDL audio driver: the reordering of a guest frame for playback, the semaphore that
 * counts played frames back, and start-up without a device. SDL chooses its backend from
 * SDL_AUDIODRIVER, so the tests that start a driver set it first.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "rex/audio/sdl_audio_driver.h"
#include "rex/guest_access.h"
#include "rex/runtime.h"

namespace {

using rex::audio::kFrameChannels;
using rex::audio::kFrameSamples;

TEST(SDLAudioDriverTest, InterleavesTheGuestsChannelAfterChannelFrame) {
  std::vector<uint8_t> guest(rex::audio::kFrameBytes);
  for (uint32_t ch = 0; ch < kFrameChannels; ++ch) {
    for (uint32_t s = 0; s < kFrameSamples; ++s) {
      // Each sample names its own place: channel 2, sample 100 holds 2.1, so a misplaced one
      // shows.
      const float v = float(ch) + float(s) / 1000.0f;
      uint32_t bits;
      std::memcpy(&bits, &v, 4);
      rex::StoreBE32(&guest[4 * (ch * kFrameSamples + s)], bits);
    }
  }
  std::vector<float> out(kFrameSamples * kFrameChannels);
  rex::audio::sdl::SDLAudioDriver::InterleaveFrame(guest.data(), out.data());
  for (uint32_t s : {0u, 1u, 100u, 255u}) {
    for (uint32_t ch = 0; ch < kFrameChannels; ++ch) {
      EXPECT_EQ(out[s * kFrameChannels + ch], float(ch) + float(s) / 1000.0f) << s << "/" << ch;
    }
  }
}

TEST(SDLAudioDriverTest, EveryFramePlayedReleasesTheSemaphore) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  rex::Runtime runtime;
  ASSERT_TRUE(runtime.Setup({}));
  rex::thread::Semaphore semaphore(0, rex::audio::kMaximumQueuedFrames);
  rex::audio::sdl::SDLAudioDriver driver(runtime.memory(), &semaphore);
  ASSERT_TRUE(driver.Initialize());
  EXPECT_EQ(semaphore.count(), rex::audio::sdl::SDLAudioDriver::kPrefetchFrames);
  // Takes out the prefetch permits, so the waits below can be met only by releases made later.
  while (semaphore.TryWait()) {
  }
  const uint32_t frame = runtime.memory()->SystemHeapAlloc(rex::audio::kFrameBytes);
  ASSERT_NE(frame, 0u);
  driver.SubmitFrame(frame);
  driver.SubmitFrame(0xFFFF0000);  // not readable guest memory: plays as silence
  semaphore.Wait();                // the device played the first frame...
  semaphore.Wait();                // ...and the second
  driver.Shutdown();
}

TEST(SDLAudioDriverTest, NoPlaybackDeviceFailsInitialisation) {
  setenv("SDL_AUDIODRIVER", "no-such-audio-driver", 1);
  rex::thread::Semaphore semaphore(0, rex::audio::kMaximumQueuedFrames);
  rex::audio::sdl::SDLAudioDriver driver(nullptr, &semaphore);
  EXPECT_FALSE(driver.Initialize());
  // A failed start must not hand out the prefetch permits.
  EXPECT_EQ(semaphore.count(), 0);
  // The environment outlives the test, so the unusable name must not reach later tests in this
  // process.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
}

}  // namespace
