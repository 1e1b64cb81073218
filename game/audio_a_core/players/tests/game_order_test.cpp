// The game's order end to end: the sound layer's start, the library's start, a player on a sox-made
// WAVE file in a temporary game data folder, ticks of the library threads on the fake clock, the
// platform audio engine's output captured and compared with numpy, and the shutdown.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "game/audio_a_platform/thread_records.h"
#include "game/support/oracle.h"
#include "guest/audio_engine.h"
#include "guest/files.h"
#include "guest/imports.h"
#include "guest/threads.h"
#include "rex/atomic_word.h"
#include "rex/chrono.h"
#include "rex/testing/oracle.h"
#include "library_test.h"

namespace game::audio_a_core::testing {
namespace {

namespace eng = guest::audio_engine;
namespace si = sound_info;
namespace pt = audio_a_platform::plat_thread;

constexpr uint64_t kTickNs = 17'000'000;
constexpr uint32_t kGameAlloc = 0x8FFF2000u, kGameFree = 0x8FFF2004u;

class GameOrderTest : public LibraryTest {
 protected:
  void SetUp() override {
    start_library_ = false;
    LibraryTest::SetUp();
    const std::string id = std::to_string(getpid()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    game_ = std::filesystem::temp_directory_path() / ("corvane_players_game_" + id);
    user_ = std::filesystem::temp_directory_path() / ("corvane_players_user_" + id);
    std::filesystem::create_directories(game_);
    std::filesystem::create_directories(user_);
    guest::files::SetGameDataRoot(game_);
    guest::files::SetUserDataRoot(user_);
    // Sleeps are on the fake clock, except a file worker's start, which needs the thread to run.
    FakeAt(guest::kSleepMs).Does([this](PPCContext& c, uint8_t* b) {
      if (!WorkersStarted(b)) {
        for (int i = 0; i < 10'000'000 && !WorkersStarted(b); ++i) std::this_thread::yield();
        return;
      }
      rex::thread::Sleep(uint64_t(uint32_t(c.r3)) * 1000);
    });
    // The WAVE probe and decode step belong to the sound-file readers: a probe of the two tags and
    // a 16-bit decode that keeps the decode contract stand in for them.
    FakeAt(platform::kSndAIsChunkedHeader).Does([](PPCContext& c, uint8_t* b) {
      const uint8_t* p = b + uint32_t(c.r3);
      c.r3 = std::memcmp(p, "RIFF", 4) == 0 && std::memcmp(p + 8, "WAVE", 4) == 0 ? 1 : 0;
    });
    FakeAt(platform::kSndAChunkedDecode).Does([](PPCContext& c, uint8_t* b) { DecodePcm16(c, b, uint32_t(c.r3)); });
    // The game's allocator, through which the output module makes its voices.
    FakeAt(kGameAlloc).Does([this](PPCContext& c, uint8_t*) {
      const uint32_t block = Alloc(uint32_t(c.r4));
      std::lock_guard lock(blocks_mutex_);
      live_.insert(block);
      c.r3 = block;
    });
    FakeAt(kGameFree).Does([this](PPCContext& c, uint8_t*) {
      std::lock_guard lock(blocks_mutex_);
      live_.erase(uint32_t(c.r4));
    });
  }
  void TearDown() override {
    LibraryTest::TearDown();
    std::error_code ec;
    std::filesystem::remove_all(game_, ec);
    std::filesystem::remove_all(user_, ec);
  }

  static void DecodePcm16(PPCContext& c, uint8_t* b, uint32_t info) {
    using rex::Load32;
    if (Load32(b, info + si::kDecodeState) != uint32_t(si::kInputReady)) return;
    const uint32_t out = uint32_t(rex::CallGuest(c, b, Load32(b, info + si::kProvider),
                                                 {Load32(b, info + si::kProviderUser), info + si::kJobWriteOffset,
                                                  info + si::kJobContiguous, info + si::kJobRemaining}));
    const uint32_t at = Load32(b, info + si::kJobWriteOffset), channels = rex::Load8(b, info + si::kChannels);
    const int32_t n = std::max(0, std::min({int32_t(Load32(b, info + si::kJobContiguous)),
                                            int32_t(Load32(b, info + si::kJobInputUnits)),
                                            int32_t(Load32(b, info + si::kJobRemaining))}));
    const uint32_t in = Load32(b, info + si::kJobInput), span = Load32(b, info + si::kRingSpanSamples);
    for (uint32_t i = 0; i < uint32_t(n); ++i) {
      for (uint32_t ch = 0; ch < channels; ++ch) {
        const uint32_t p = in + 2 * (i * channels + ch);
        rex::Store16(b, out + 2 * (ch * span + at + i), uint16_t(rex::Load8(b, p) | rex::Load8(b, p + 1) << 8));
      }
    }
    rex::Store32(b, info + si::kBlockSamples, uint32_t(n));
    rex::Store32(b, info + si::kBlockInputBytes, uint32_t(n) * channels * 2);
    rex::CallGuest(c, b, Load32(b, info + si::kConsumer),
                   {Load32(b, info + si::kConsumerUser), uint32_t(n) * channels * 2, uint32_t(n)});
    rex::Store32(b, info + si::kDecodeState, uint32_t(si::kBlockFinished));
  }

  // Every file worker that exists has begun, and every one told to stop has ended.
  static bool WorkersStarted(uint8_t* b) {
    for (const uint32_t area : {platform::kTitleWorkerArea, platform::kStorageWorkerArea}) {
      const uint32_t record = (area + 3) & ~3u;
      const uint32_t thread = rex::AtomicWord32(b, record + pt::kThread).Load();
      if (thread == 0) continue;
      if (rex::AtomicWord32(b, record + pt::kStarted).Load() == 0) return false;
      uint32_t code = 0;
      if (rex::AtomicWord32(b, record + pt::kStop).Load() != 0 && guest::GetGuestThreadExitCode(thread, &code) &&
          code == guest::kStillActive) {
        return false;
      }
    }
    return true;
  }

  static uint32_t G(PPCContext& c, uint8_t* b, uint32_t address, std::initializer_list<uint64_t> args = {}) {
    return uint32_t(rex::CallGuest(c, b, address, args));
  }

  std::filesystem::path game_, user_;
  std::mutex blocks_mutex_;
  std::set<uint32_t> live_;
};

TEST_F(GameOrderTest, AWaveFilePlaysToItsEndAndTheEngineOutputsItsSamples) {
  if (!rex::testing::HasNumpy()) GTEST_SKIP() << "python3 with numpy is not installed";
  const std::filesystem::path wav = game_ / "music.wav";
  ASSERT_EQ(std::system(("sox -n -r 48000 -c 2 -b 16 -e signed-integer '" + wav.string() +
                         "' synth 0.3 sine 440 sine 1000 gain -3 2>/dev/null").c_str()),
            0);
  eng::SetDefaultOutputChannels(2);
  const uint32_t out = Alloc(8);
  ASSERT_EQ(Run(guest::kAudioEngineCreate, {out, 0, 0}), 0u);
  const uint32_t engine = rex::Load32(base(), out);
  ASSERT_EQ(uint32_t(rex::CallVirtual(ctx, base(), engine, eng::kEngineCreateMasteringVoice, {out + 4, 0, 48000, 0, 0, 0})), 0u);
  const uint32_t device = rex::Load32(base(), out + 4);
  const uint32_t name = Text("game:\\music.wav"), area = Area(143844, 40), values = Alloc(16);

  std::atomic<int> phase{0};  // 1 once everything is queued, 2 when the game is done
  std::vector<int32_t> states;
  int32_t length = 0, rate = 0, position = 0, time = 0;
  std::thread game = OnHostThread([&](PPCContext& c) {
    uint8_t* b = base();
    G(c, b, addr::kSndAFileModuleInit, {0});
    EXPECT_EQ(int32_t(G(c, b, addr::kSndAOutputInit, {engine, device})), 0);
    EXPECT_EQ(G(c, b, addr::kSndAStartThreads, {2, 0}), 1u);
    G(c, b, addr::kSndASetAllocCallback, {kGameAlloc, 0x77});
    G(c, b, addr::kSndASetFreeCallback, {kGameFree, 0x77});
    G(c, b, addr::kSndAInit);
    const uint32_t player = G(c, b, addr::kSndACreatePlayer, {2, area, 143844});
    EXPECT_NE(player, 0u);
    c.f1 = 1.0;
    G(c, b, addr::kSndASetPlayerPrefetch, {player, 0, 2, 48000});
    G(c, b, addr::kSndAPlayerPrepareNamed, {player, name});
    G(c, b, addr::kSndASetPlayerVolume, {player, 0});
    // Every frame, as the sound layer asks.
    for (int frame = 0; frame < 20000; ++frame) {
      const int32_t state = int32_t(G(c, b, addr::kSndAGetPlayerState, {player}));
      if (states.empty() || states.back() != state) states.push_back(state);
      if (state >= pl::kDraining) phase = std::max(phase.load(), 1);
      if (state == pl::kEnded || state == pl::kFailed) break;
      rex::thread::Sleep(16000);
    }
    length = int32_t(G(c, b, addr::kSndAGetPlayerLength, {player}));
    rate = int32_t(G(c, b, addr::kSndAGetPlayerSampleRate, {player}));
    G(c, b, addr::kSndAGetPlayerPosition, {player, values, values + 4});
    position = int32_t(rex::Load32(b, values));
    time = int32_t(G(c, b, addr::kSndAGetPlayerTime, {player}));
    // The shutdown, with the player and its voice still there: finishes are refused first.
    G(c, b, addr::kSndAFileModuleFinish);
    EXPECT_EQ(int32_t(G(c, b, addr::kSndAOutputFinish)), -1);
    G(c, b, addr::kSndAFinish);
    EXPECT_EQ(G(c, b, addr::kSndAStopThreads), 1u);
    EXPECT_EQ(int32_t(G(c, b, addr::kSndAOutputFinish)), 0);
    G(c, b, addr::kSndAFileModuleFinish);
    phase = 2;
    rex::thread::Sleep(1000);
  });
  // The clock moves a tick at a time; once all is queued the engine renders, a frame per tick.
  while (phase != 2) {
    AdvanceClock(kTickNs);
    if (phase == 1) ASSERT_TRUE(audio().Pull(4));
    std::this_thread::yield();
  }
  for (int i = 0; i < 100; ++i) AdvanceClock(kTickNs);
  game.join();

  // The only reports are those of the two finishes refused while the library ran.
  EXPECT_EQ(TakeSink(), (std::vector<std::string>{"file layer finish refused: the library still runs",
                                                   "output module finish refused: the library still runs"}));
  ASSERT_FALSE(states.empty());
  EXPECT_EQ(states.front(), pl::kOpening);
  EXPECT_EQ(states.back(), pl::kEnded);
  EXPECT_TRUE(std::is_sorted(states.begin(), states.end()));
  EXPECT_NE(std::find(states.begin(), states.end(), pl::kPlaying), states.end());

  // The file's own numbers, as python reads them.
  const auto numbers = support::testing::RunPython(
      "import wave\nw = wave.open('" + wav.string() +
          "')\nn, r = w.getnframes(), w.getframerate()\nprint(n, r, n * 1000 // r)\n",
      "");
  ASSERT_TRUE(numbers.ok);
  EXPECT_EQ(numbers.out, std::to_string(length) + " " + std::to_string(rate) + " " + std::to_string(time) + "\n");
  EXPECT_EQ(position, length);

  // Output channel d is input channel d through the matrix: full gain on its own side, none across.
  rex::testing::OracleFiles files;
  std::vector<float> left, right;
  for (const auto& frame : audio().Frames()) {
    left.insert(left.end(), frame.begin(), frame.begin() + eng::kFrameSamples);
    right.insert(right.end(), frame.begin() + eng::kFrameSamples, frame.begin() + 2 * eng::kFrameSamples);
  }
  files.WriteFloats("left.f32", left);
  files.WriteFloats("right.f32", right);
  const auto compare = support::testing::RunPython(
      "import wave, numpy as np\n"
      "w = wave.open('" + wav.string() + "')\n"
      "x = np.frombuffer(w.readframes(w.getnframes()), dtype='<i2').reshape(-1, 2) / 32768.0\n"
      "d = '" + files.folder().string() + "'\n"
      "out = [np.fromfile(d + '/left.f32', dtype='<f4'), np.fromfile(d + '/right.f32', dtype='<f4')]\n"
      "start = int(np.argmax(np.abs(out[0]) > 0)) - int(np.argmax(np.abs(x[:, 0]) > 0))\n"
      "worst = max(float(np.max(np.abs(out[c][start:start + len(x)] - x[:, c]))) for c in (0, 1))\n"
      "rest = float(np.max(np.abs(np.concatenate([out[0][start + len(x):], out[1][start + len(x):]])), initial=0))\n"
      "print('ok' if start >= 0 and len(out[0]) >= start + len(x) and worst < 1e-6 and rest < 1e-6 else\n"
      "      'start %d worst %g rest %g' % (start, worst, rest))\n",
      "");
  ASSERT_TRUE(compare.ok);
  EXPECT_EQ(compare.out, "ok\n");

  // Nothing is left: no thread, lock, file slot, voice or block.
  EXPECT_EQ(rex::Load32(base(), addr::kThreadRefs), 0u);
  EXPECT_EQ(rex::Load32(base(), addr::kGlobalLockRefs), 0u);
  EXPECT_EQ(rex::Load32(base(), addr::kGlobalLock), 0u);
  EXPECT_EQ(rex::Load32(base(), platform::kPlatformStartCount), 0u);
  EXPECT_EQ(rex::Load32(base(), platform::kOutputRefs), 0u);
  EXPECT_EQ(rex::Load32(base(), addr::kPrefixListRefs), 0u);
  EXPECT_TRUE(Cleared(addr::kPlayers, pl::kCount * pl::kBytes));
  EXPECT_TRUE(live_.empty());
  EXPECT_EQ(rex::Load32(base(), addr::kInitCount), 0u);
}

// Run it in the ThreadSanitizer build (CORVANE_TSAN): host threads read files through data handles
// while a player plays under the library threads and the file workers.
TEST_F(GameOrderTest, DataHandlesReadOnSeveralThreadsWhileAPlayerPlays) {
  constexpr int kReaders = 3, kRounds = 6;
  ASSERT_EQ(std::system(("sox -n -r 48000 -c 2 -b 16 -e signed-integer '" + (game_ / "music.wav").string() +
                         "' synth 2 sine 440 sine 1000 2>/dev/null").c_str()),
            0);
  std::vector<std::string> contents;
  for (int t = 0; t < kReaders; ++t) {
    std::string data(40000 + 3000 * size_t(t), '\0');
    for (size_t i = 0; i < data.size(); ++i) data[i] = char((i * (7 + size_t(t))) ^ (i >> 9));
    std::ofstream(game_ / ("data" + std::to_string(t) + ".bin"), std::ios::binary) << data;
    contents.push_back(data);
  }
  const uint32_t name = Text("game:\\music.wav"), area = Area(143844);
  std::vector<uint32_t> names, buffers;
  for (int t = 0; t < kReaders; ++t) {
    names.push_back(Text("game:\\data" + std::to_string(t) + ".bin"));
    buffers.push_back(Alloc(uint32_t(contents[size_t(t)].size()) + 2048));
  }
  std::atomic<int> phase{0}, readers_done{0}, mismatches{0};
  std::atomic<int32_t> best_state{0};
  std::thread game = OnHostThread([&](PPCContext& c) {
    uint8_t* b = base();
    G(c, b, addr::kSndAFileModuleInit, {0});
    G(c, b, addr::kSndAOutputInit, {0, 0});
    G(c, b, addr::kSndAStartThreads, {2, 0});
    G(c, b, addr::kSndAInit);
    const uint32_t player = G(c, b, addr::kSndACreatePlayer, {2, area, 143844});
    c.f1 = 1.0;
    G(c, b, addr::kSndASetPlayerPrefetch, {player, 0, 2, 48000});
    G(c, b, addr::kSndAPlayerPrepareNamed, {player, name});
    phase = 1;
    while (readers_done < kReaders) {
      best_state = std::max(best_state.load(), int32_t(G(c, b, addr::kSndAGetPlayerState, {player})));
      G(c, b, addr::kSndAGetPlayerPosition, {player, area, area + 4});
      rex::thread::Sleep(16000);
    }
    G(c, b, addr::kSndAFinish);
    G(c, b, addr::kSndAStopThreads);
    G(c, b, addr::kSndAOutputFinish);
    G(c, b, addr::kSndAFileModuleFinish);
    phase = 2;
    rex::thread::Sleep(1000);
  });
  while (phase == 0) {
    AdvanceClock(kTickNs);
    std::this_thread::yield();
  }
  std::vector<std::thread> readers;
  for (int t = 0; t < kReaders; ++t) {
    readers.push_back(OnHostThread([&, t](PPCContext& c) {
      const std::string& want = contents[size_t(t)];
      const uint32_t sectors = uint32_t((want.size() + 2047) / 2048);
      for (int round = 0; round < kRounds; ++round) {
        const uint32_t h = G(c, base(), addr::kSndAOpenHandle, {names[size_t(t)], 0});
        if (h == 0 || int32_t(G(c, base(), addr::kSndAGetSectorCount, {h})) != int32_t(sectors)) {
          ++mismatches;
          continue;
        }
        G(c, base(), addr::kSndAStartRead, {h, sectors, buffers[size_t(t)]});
        while (int32_t(G(c, base(), addr::kSndAGetHandleState, {h})) == 2) std::this_thread::yield();
        std::string got(want.size(), '\0');
        rex::CopyFromGuest(base(), buffers[size_t(t)], got.data(), uint32_t(got.size()));
        if (got != want) ++mismatches;
        G(c, base(), addr::kSndACloseHandle, {h});
      }
      ++readers_done;
    }));
  }
  while (phase != 2) {
    AdvanceClock(kTickNs);
    std::this_thread::yield();
  }
  for (auto& r : readers) r.join();
  for (int i = 0; i < 100; ++i) AdvanceClock(kTickNs);
  game.join();
  EXPECT_EQ(mismatches.load(), 0);
  EXPECT_GE(best_state.load(), pl::kPlaying);
  EXPECT_LT(best_state.load(), pl::kFailed);
  EXPECT_TRUE(TakeSink().empty());
  EXPECT_EQ(rex::Load32(base(), addr::kGlobalLockRefs), 0u);
  EXPECT_EQ(rex::Load32(base(), platform::kPlatformStartCount), 0u);
}

}  // namespace
}  // namespace game::audio_a_core::testing
