// Voice chat end to end through SDL's disk audio back end: a tone file is the microphone of one
// console, the other console's output is written to a file, and numpy checks that the tone arrived.
// The back end runs in real time, so this test takes about a second: its loop ends as soon as
// enough has played, bounded in frames and time (the "RealTime" in its name says so).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "game/sound/addresses.h"
#include "game/support/testing/oracle.h"
#include "guest/audio_engine.h"
#include "rex/audio/sdl_audio_driver.h"
#include "rex/testing/oracle.h"
#include "traffic_test.h"

namespace game::online::testing {
namespace {

class VoiceChatDiskTest : public TrafficTest {
 protected:
  // The fixture fakes the voice object's routines; this test runs the real ones.
  void Unfake(uint32_t address) {
    for (const auto& r : rex::runtime::RegisteredFunctions()) {
      if (r.address != address) continue;
      dispatcher().SetFunction(address, r.function);
      return;
    }
    ADD_FAILURE() << "nothing registered at " << std::hex << address;
  }
  // Samples of output channel `channel` that are not 0, in a raw file of six-channel floats.
  static size_t Heard(const std::string& path, uint32_t channel) {
    std::ifstream in(path, std::ios::binary);
    std::vector<float> frame(6);
    size_t n = 0;
    while (in.read(reinterpret_cast<char*>(frame.data()), 24)) n += frame[channel] != 0.0f;
    return n;
  }
};

TEST_F(VoiceChatDiskTest, RealTimeDiskAudio_AToneAsMicrophonePlaysAtThePeer) {
  if (!rex::testing::HasSox() || !rex::testing::HasNumpy()) GTEST_SKIP() << "sox and python3-numpy are needed";
  rex::testing::OracleFiles files;
  const std::string mic = files.Path("mic.raw"), speaker = files.Path("speaker.raw");
  // 0.6 s of 440 Hz at half scale, 8 kHz mono 16-bit: the format the engine opens the device with.
  ASSERT_TRUE(rex::testing::RunCommand("sox -R -n -r 8000 -c 1 -b 16 -e signed-integer -t raw " + mic +
                                       " synth 0.6 sine 440 vol 0.5"));
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", speaker.c_str(), 1);
  setenv("SDL_DISKAUDIOFILEIN", mic.c_str(), 1);
  unsetenv("SDL_DISKAUDIODELAY");  // real time, for playback and capture alike
  auto sdl = rex::audio::sdl::SDLAudioSystem::Create(&dispatcher());
  sdl->Setup(&kernel());
  kernel().set_audio_system(sdl.get());

  guest::audio_engine::SetDefaultOutputChannels(2);
  const uint32_t out = Alloc(8);
  Call(guest::kAudioEngineCreate, {out, 0, 0x30});
  ASSERT_EQ(Result(), guest::audio_engine::kOk);
  const uint32_t audio_engine = Get32(out, 0);
  Console& a = NewConsole(20);
  Console& b = NewConsole(10);
  const uint32_t va = a.L + lobby::kVoiceObject, vb = b.L + lobby::kVoiceObject;
  // However the test ends, the engines (with the capture device) and the audio engine go, and the
  // kernel's own audio system is back before the SDL one is destroyed.
  auto restore_now = [&, system = sdl.get()] {
    for (uint32_t v : {va, vb}) Call(addr::kVoiceObjectShutdown, {v});
    rex::CallVirtual(ctx, base(), audio_engine, guest::audio_engine::kEngineRelease, {});
    system->Shutdown();
    kernel().set_audio_system(&audio());
    for (const char* name : {"SDL_AUDIODRIVER", "SDL_DISKAUDIOFILE", "SDL_DISKAUDIOFILEIN"}) unsetenv(name);
  };
  std::unique_ptr<void, std::function<void(void*)>> restore(this, [&](void*) { restore_now(); });
  ASSERT_EQ(uint32_t(rex::CallVirtual(ctx, base(), audio_engine, guest::audio_engine::kEngineCreateMasteringVoice,
                                      {out + 4, 0, guest::audio_engine::kOutputRate, 0, 0, 0})),
            guest::audio_engine::kOk);
  FakeAt(sound::addr::kAudioEnginePointer).Returns(audio_engine);
  for (uint32_t address : {addr::kVoiceOutputPending, addr::kVoiceOutputRead, addr::kVoiceDataSubmit}) Unfake(address);

  Meet(a, b);
  Meet(b, a);
  Keys(a.L, {10, 20});
  allowed_ = {PlayerOf(10), PlayerOf(20)};
  for (uint32_t v : {va, vb}) {
    rex::FillGuest(base(), v, 0, 1728);
    Call(addr::kVoiceObjectSetup, {v});
    ASSERT_EQ(Result(), 0u);
    ASSERT_NE(Get32(v, 0), 0u) << "an engine";
  }
  Call(addr::kVoiceLocalTalkerAdd, {va, 0});  // a's user 0 holds the microphone
  Call(addr::kVoiceTalkerAdd, {vb, PlayerOf(20)});

  // 0.45 s of the 0.6 s tone heard on b's output; at most 10 s and 3000 frames.
  constexpr size_t kWanted = 48000 * 45 / 100;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  size_t heard = 0;
  // A frame per render round of the audio engine: SDL's device takes the rounds in real time, and the
  // microphone fills at the same pace.
  for (int f = 0; f < 3000 && heard < kWanted && std::chrono::steady_clock::now() < deadline; ++f) {
    Frame(a);
    Drain(b);
    if (!guest::audio_engine::WaitForRenderRound()) break;
    if (f % 16 == 0) heard = Heard(speaker, 0);
  }
  restore.reset();
  ASSERT_GE(Heard(speaker, 0), kWanted);

  // The longest stretch played (split at 24 zeros in a row): its frequency by FFT, its level against
  // the tone's, its correlation with the best-fitting sinusoid, and the left and right channels alike.
  const auto r = game::support::testing::RunPython(R"(
import sys, numpy as np
x = np.fromfile(sys.stdin.read().strip(), dtype='<f4')
x = x[: len(x) // 6 * 6].reshape(-1, 6)
l, r = x[:, 0], x[:, 1]
idx = np.flatnonzero(l != 0)
cut = np.flatnonzero(np.diff(idx) > 24)
starts = np.r_[idx[0], idx[cut + 1]]
ends = np.r_[idx[cut], idx[-1]] + 1
k = np.argmax(ends - starts)
s = l[starts[k]:ends[k]].astype(np.float64)
n = len(s)
spec = np.abs(np.fft.rfft(s * np.hanning(n), 16 * n))
f = np.argmax(spec) * 48000.0 / (16 * n)
t = np.arange(n) / 48000.0
A = np.c_[np.sin(2 * np.pi * f * t), np.cos(2 * np.pi * f * t), np.ones(n)]
fit = A @ np.linalg.lstsq(A, s, rcond=None)[0]
corr = np.corrcoef(s, fit)[0, 1]
level = 20 * np.log10(np.sqrt(np.mean(s ** 2)) / (0.5 / np.sqrt(2)))
print(f, level, corr, n / 48.0, int(np.array_equal(l, r)), np.count_nonzero(l) / 48.0)
)",
                                                   speaker);
  ASSERT_TRUE(r.ok);
  std::istringstream in(r.out);
  double frequency = 0, level_db = 0, correlation = 0, longest_ms = 0, both = 0, total_ms = 0;
  ASSERT_TRUE(in >> frequency >> level_db >> correlation >> longest_ms >> both >> total_ms) << r.out;
  EXPECT_NEAR(frequency, 440.0, 2.0);
  EXPECT_NEAR(level_db, 0.0, 1.0);
  EXPECT_GT(correlation, 0.99);
  EXPECT_GE(longest_ms, 150.0);
  EXPECT_LE(total_ms, 620.0) << "no more than the tone";
  EXPECT_EQ(both, 1.0) << "heard on the left and the right";
}

}  // namespace
}  // namespace game::online::testing
