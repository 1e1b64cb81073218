// Voices on the platform audio engine while its output renders on another thread: SDL's disk back
// end carries a voice's tone, and voices come and go while the engine mixes.
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <numbers>
#include <thread>

#include "rex/audio/sdl_audio_driver.h"
#include "rex/testing/oracle.h"
#include "output_test.h"

namespace game::audio_a_platform::testing {
namespace {

class VoiceEngineThreadsTest : public OutputTest {
 protected:
  void TearDown() override {
    if (engine_) rex::CallVirtual(ctx, base(), engine_, guest::audio_engine::kEngineRelease);
    engine_ = 0;
    OutputTest::TearDown();
  }
  // The engine with a six-channel output voice on the kernel's current audio system.
  void Up() {
    const uint32_t out = Alloc(8);
    ASSERT_EQ(Run(guest::kAudioEngineCreate, {out, 0, 0}), 0u);
    engine_ = rex::Load32(base(), out);
    ASSERT_EQ(uint32_t(rex::CallVirtual(ctx, base(), engine_, guest::audio_engine::kEngineCreateMasteringVoice, {out + 4, 6, 48000, 0, 0, 0})),
              0u);
    Run(addr::kSndAOutputSetEngine, {engine_});
    ASSERT_EQ(Run(addr::kSndAOutputSetDevice, {rex::Load32(base(), out + 4)}), 0u);
  }
  // A voice on two new rings, sending left to the front left speaker and right to the front right.
  uint32_t RoutedVoice() {
    const uint32_t voice = NewVoice();
    SetSource(voice, {NewRing(), NewRing()});
    RunWithFloat(addr::kSndAVoiceSetSendLevel, 0.0f, {voice, 0, 0, 0});
    RunWithFloat(addr::kSndAVoiceSetSendLevel, 0.0f, {voice, 1, 1, 0});
    return voice;
  }
  uint32_t Ring(uint32_t voice, uint32_t i) { return rex::Load32(base(), voice + voice::kSourceRings + 4 * i); }
};

// SDL's disk back end writes what it plays to a file: past the zeros of the start and of starved
// turns, the front left channel is the voice's tone.
TEST_F(VoiceEngineThreadsTest, SdlsDiskBackEndCarriesAVoicesTone) {
  if (!rex::testing::HasNumpy()) GTEST_SKIP() << "python3 with numpy is not installed";
  rex::testing::OracleFiles files;
  const std::string path = files.Path("disk.raw");
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
  setenv("SDL_DISKAUDIODELAY", "1", 1);
  auto sdl = rex::audio::sdl::SDLAudioSystem::Create(&dispatcher());
  sdl->Setup(&kernel());
  kernel().set_audio_system(sdl.get());
  // However the test ends, the engine goes and the capturing system is back before the SDL one is
  // destroyed.
  auto restore_now = [this, system = sdl.get()] {
    if (engine_) rex::CallVirtual(ctx, base(), engine_, guest::audio_engine::kEngineRelease);
    engine_ = 0;
    system->Shutdown();
    kernel().set_audio_system(&audio());
  };
  std::unique_ptr<void, std::function<void(void*)>> restore(this, [&](void*) { restore_now(); });
  ASSERT_NO_FATAL_FAILURE(Up());

  // A 1 kHz tone above zero (silence is how the back end's own zeros are told apart).
  constexpr size_t kFrames = 4096;
  std::vector<int16_t> tone(kFrames);
  for (size_t i = 0; i < kFrames; ++i) tone[i] = int16_t(std::lround(9000.0 + 6000.0 * std::sin(2 * std::numbers::pi * 1000.0 * double(i) / 48000.0)));
  const uint32_t voice = RoutedVoice();
  Produce(Ring(voice, 0), tone);
  Produce(Ring(voice, 1), tone);
  Run(addr::kSndAVoiceStart, {voice});
  Run(addr::kSndAVoiceSetEndOfData, {voice});
  Run(addr::kSndAVoiceService, {voice});
  Run(addr::kSndAOutputCommit);  // the changes tagged with the module's operation set apply
  ASSERT_EQ(VoiceS32(voice, voice::kRunning), 1);

  // SDL's device thread plays in real time, so the wait is on it: after each render round of the
  // engine the voice is serviced as the library's periodic service would, until it has finished.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  auto running = [&] { return std::chrono::steady_clock::now() < deadline && guest::audio_engine::WaitForRenderRound(); };
  while (VoiceS32(voice, voice::kState) != voice::kFinished && running()) {
    Run(addr::kSndAVoiceService, {voice});
    Run(addr::kSndAOutputCommit);
  }
  ASSERT_EQ(VoiceS32(voice, voice::kState), voice::kFinished);
  const uintmax_t written = std::filesystem::file_size(path);
  while (std::filesystem::file_size(path) < written + 16 * 256 * 24 && running()) {
  }
  Run(addr::kSndAVoiceDestroy, {voice});
  restore.reset();

  const std::vector<float> raw = files.ReadFloats("disk.raw");
  ASSERT_EQ(raw.size() % 6, 0u);
  std::vector<float> played;
  for (size_t f = 0; f < raw.size() / 6; ++f) {
    if (raw[6 * f] != 0.0f) played.push_back(raw[6 * f]);
  }
  ASSERT_EQ(played.size(), kFrames);
  for (size_t i = 0; i < kFrames; ++i) ASSERT_EQ(played[i], float(tone[i]) / 32768.0f) << i;
  double mean = 0;
  for (float x : played) mean += x;
  mean /= double(played.size());
  for (float& x : played) x -= float(mean);
  files.WriteFloats("signal.f32", played);
  ASSERT_TRUE(rex::testing::RunCommand(rex::testing::OracleCommand("audio_oracle.py") + " peak " + files.folder().string() +
                                       " 48000"));
  EXPECT_NEAR(std::stod(files.ReadText("peak.txt")), 1000.0, 48000.0 / double(kFrames));
}

// Voice records come from guard pages that are unmapped when freed: were a destroyed voice's packet
// still read by the mix, the mix would fault.
TEST_F(VoiceEngineThreadsTest, VoicesAreDestroyedSafelyWhileTheEngineMixes) {
  constexpr uint32_t kAlloc = 0x8FFE1000u, kFree = 0x8FFE1004u, kHeapAlloc = 0x8FFE1008u, kHeapFree = 0x8FFE100Cu;
  rex::testing::FakeHeap& heap = UseFakeHeap(kHeapAlloc, kHeapFree, 8u << 20, rex::testing::FakeHeapMode::kGuardPages);
  FakeAt(kAlloc).Does([](PPCContext& c, uint8_t* b) { rex::CallGuest(c, b, kHeapAlloc, {c.r4}); });
  FakeAt(kFree).Does([](PPCContext& c, uint8_t* b) { rex::CallGuest(c, b, kHeapFree, {c.r4}); });
  Run(addr::kSndAOutputSetAllocFn, {kAlloc, 0});
  Run(addr::kSndAOutputSetFreeFn, {kFree, 0});
  ASSERT_NO_FATAL_FAILURE(Up());

  std::atomic<bool> stop{false};
  std::atomic<bool> mixer_done{false}, pull_failed{false};
  std::atomic<uint32_t> frames{0};
  std::thread mixer = OnHostThread([&](PPCContext&) {
    while (!stop.load()) {
      if (!audio().Pull(1)) {
        pull_failed.store(true);
        break;
      }
      frames.fetch_add(1);
    }
    mixer_done.store(true);
  });
  const std::vector<int16_t> samples = Ramp(1, 4096, 7);
  for (int round = 0; round < 20; ++round) {
    const uint32_t voice = RoutedVoice();
    Produce(Ring(voice, 0), samples);
    Produce(Ring(voice, 1), samples);
    Run(addr::kSndAVoiceStart, {voice});
    Run(addr::kSndAVoiceService, {voice});
    Run(addr::kSndAVoiceService, {voice});
    Run(addr::kSndAOutputCommit);
    // Let the mix take some of the queued packets, then take the voice away under it.
    const uint32_t seen = frames.load();
    while (frames.load() < seen + 2 && !mixer_done.load()) std::this_thread::yield();
    EXPECT_EQ(Run(addr::kSndAVoiceDestroy, {voice}), 0u);
    if (mixer_done.load()) break;
  }
  stop.store(true);
  mixer.join();
  EXPECT_FALSE(pull_failed.load()) << "the output stopped rendering";
  EXPECT_TRUE(heap.live_blocks().empty());
  EXPECT_GT(frames.load(), 0u);
}

}  // namespace
}  // namespace game::audio_a_platform::testing
