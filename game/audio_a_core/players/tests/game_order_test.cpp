// The game's order end to end: the sound layer's start, the library's start, a player on a sox-made
// WAVE file in a temporary game data folder, ticks of the library threads on the fake clock, the
// platform audio engine's output captured and compared with numpy, and the shutdown.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <set>
#include <thread>

#include "game/audio_a_platform/thread_records.h"
#include "game/support/testing/oracle.h"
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
    // Sleeps are on the fake clock, except while a file worker starts or ends: the thread waiting
    // for it in rounds of sleeps waits here until it has, as the worker needs no clock to get there.
    FakeAt(guest::kSleepMs).Does([](PPCContext& c, uint8_t* b) {
      if (!WorkersStarted(b)) {
        while (!WorkersStarted(b)) std::this_thread::yield();
        return;
      }
      rex::thread::Sleep(uint64_t(uint32_t(c.r3)) * 1000);
    });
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

  static uint32_t G(PPCContext& c, uint8_t* b, uint32_t address, std::initializer_list<uint64_t> args = {}) {
    return uint32_t(rex::CallGuest(c, b, address, args));
  }

  std::filesystem::path game_, user_;
  std::mutex blocks_mutex_;
  std::set<uint32_t> live_;
};

// What a player made of a file, played to its end in the game's order and shut down again.
struct Played {
  std::vector<int32_t> states;
  int32_t length = 0, rate = 0, position = 0, time = 0;
  std::vector<float> left, right;
};

class PlayToTheEndTest : public GameOrderTest {
 protected:
  Played PlayToTheEnd(const std::string& file) {
    Played p;
    guest::audio_engine::SetDefaultOutputChannels(2);
    const uint32_t out = Alloc(8);
    EXPECT_EQ(Run(guest::kAudioEngineCreate, {out, 0, 0}), 0u);
    const uint32_t engine = rex::Load32(base(), out);
    EXPECT_EQ(uint32_t(rex::CallVirtual(ctx, base(), engine, guest::audio_engine::kEngineCreateMasteringVoice, {out + 4, 0, 48000, 0, 0, 0})),
              0u);
    const uint32_t device = rex::Load32(base(), out + 4);
    const uint32_t name = Text("game:\\" + file), area = Area(143844, 40), values = Alloc(16);
    std::atomic<int> phase{0};  // 1 once everything is queued, 2 when the game is done
    FrameClock frames;
    std::thread game = OnHostThread([&](PPCContext& c) {
      uint8_t* b = base();
      G(c, b, addr::kSndAFileModuleInit, {0});
      EXPECT_EQ(int32_t(G(c, b, addr::kSndAOutputInit, {engine, device})), 0);
      EXPECT_EQ(G(c, b, addr::kSndAStartThreads, {2, 0}), 1u);
      frames.Begin(b);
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
      for (int frame = 0; frame < 2000; ++frame) {
        const int32_t state = int32_t(G(c, b, addr::kSndAGetPlayerState, {player}));
        if (p.states.empty() || p.states.back() != state) p.states.push_back(state);
        if (state >= player::kDraining) phase = std::max(phase.load(), 1);
        if (state == player::kEnded || state == player::kFailed) break;
        frames.EndFrame();
      }
      frames.End();
      p.length = int32_t(G(c, b, addr::kSndAGetPlayerLength, {player}));
      p.rate = int32_t(G(c, b, addr::kSndAGetPlayerSampleRate, {player}));
      G(c, b, addr::kSndAGetPlayerPosition, {player, values, values + 4});
      p.position = int32_t(rex::Load32(b, values));
      p.time = int32_t(G(c, b, addr::kSndAGetPlayerTime, {player}));
      // The shutdown, with the player and its voice still there: finishes are refused first.
      G(c, b, addr::kSndAFileModuleFinish);
      EXPECT_EQ(int32_t(G(c, b, addr::kSndAOutputFinish)), -1);
      G(c, b, addr::kSndAFinish);
      EXPECT_EQ(G(c, b, addr::kSndAStopThreads), 1u);
      EXPECT_EQ(int32_t(G(c, b, addr::kSndAOutputFinish)), 0);
      G(c, b, addr::kSndAFileModuleFinish);
      phase = 2;
    });
    // The clock moves a tick at a time; once all is queued the engine renders four frames every tick.
    while (phase != 2) {
      frames.Step(base(), [&] {
        if (phase == 1) {
          EXPECT_TRUE(audio().Pull(4));
        }
      });
    }
    game.join();
    for (const auto& frame : audio().Frames()) {
      p.left.insert(p.left.end(), frame.begin(), frame.begin() + guest::audio_engine::kFrameSamples);
      p.right.insert(p.right.end(), frame.begin() + guest::audio_engine::kFrameSamples, frame.begin() + 2 * guest::audio_engine::kFrameSamples);
    }
    return p;
  }

  // The player went from opening to ended, and nothing is left after the shutdown: no thread, lock,
  // file slot, voice or block; the only reports are those of the two finishes refused first.
  void ExpectPlayedAndShutDown(const Played& p) {
    ASSERT_FALSE(p.states.empty());
    EXPECT_EQ(p.states.front(), player::kOpening);
    EXPECT_EQ(p.states.back(), player::kEnded);
    EXPECT_TRUE(std::is_sorted(p.states.begin(), p.states.end()));
    EXPECT_NE(std::find(p.states.begin(), p.states.end(), player::kPlaying), p.states.end());
    EXPECT_EQ(TakeSink(), (std::vector<std::string>{"file layer finish refused: the library still runs",
                                                     "output module finish refused: the library still runs"}));
    EXPECT_EQ(rex::Load32(base(), addr::kThreadRefs), 0u);
    EXPECT_EQ(rex::Load32(base(), addr::kGlobalLockRefs), 0u);
    EXPECT_EQ(rex::Load32(base(), addr::kGlobalLock), 0u);
    EXPECT_EQ(rex::Load32(base(), ap::kPlatformStartCount), 0u);
    EXPECT_EQ(rex::Load32(base(), ap::kOutputRefs), 0u);
    EXPECT_EQ(rex::Load32(base(), addr::kPrefixListRefs), 0u);
    EXPECT_EQ(rex::Load32(base(), addr::kInitCount), 0u);
    EXPECT_TRUE(Cleared(addr::kPlayers, player::kCount * player::kBytes));
    std::lock_guard lock(blocks_mutex_);
    EXPECT_TRUE(live_.empty());
  }

  // Output channel d is input channel d through the matrix (full gain on its own side, none across),
  // against the reference's 16-bit stereo frames: a WAVE file read by python, or raw s16le.
  std::string CompareWithReference(const Played& p, const std::filesystem::path& reference) {
    rex::testing::OracleFiles files;
    files.WriteFloats("left.f32", p.left);
    files.WriteFloats("right.f32", p.right);
    const auto compare = support::testing::RunPython(
        "import wave, numpy as np\n"
        "ref = '" + reference.string() + "'\n"
        "if ref.endswith('.wav'):\n"
        "    w = wave.open(ref)\n"
        "    raw = w.readframes(w.getnframes())\n"
        "else:\n"
        "    raw = open(ref, 'rb').read()\n"
        "x = np.frombuffer(raw, dtype='<i2').reshape(-1, 2) / 32768.0\n"
        "d = '" + files.folder().string() + "'\n"
        "out = [np.fromfile(d + '/left.f32', dtype='<f4'), np.fromfile(d + '/right.f32', dtype='<f4')]\n"
        "start = int(np.argmax(np.abs(out[0]) > 0)) - int(np.argmax(np.abs(x[:, 0]) > 0))\n"
        "ok = start >= 0 and len(out[0]) >= start + len(x)\n"
        "worst = max(float(np.max(np.abs(out[c][start:start + len(x)] - x[:, c]))) for c in (0, 1)) if ok else -1\n"
        "rest = float(np.max(np.abs(np.concatenate([out[0][start + len(x):], out[1][start + len(x):]])), initial=0))\n"
        "print('ok' if ok and worst < 1e-6 and rest < 1e-6 else 'start %d worst %g rest %g' % (start, worst, rest))\n",
        "");
    return compare.ok ? compare.out : "the oracle did not run";
  }
};

TEST_F(PlayToTheEndTest, AWaveFilePlaysToItsEndAndTheEngineOutputsItsSamples) {
  if (!rex::testing::HasNumpy()) GTEST_SKIP() << "python3 with numpy is not installed";
  const std::filesystem::path wav = game_ / "music.wav";
  ASSERT_EQ(std::system(("sox -R -n -r 48000 -c 2 -b 16 -e signed-integer '" + wav.string() +
                         "' synth 0.3 sine 440 sine 1000 gain -3 2>/dev/null").c_str()),
            0);
  const Played p = PlayToTheEnd("music.wav");
  ExpectPlayedAndShutDown(p);
  // The file's own numbers, as python reads them.
  const auto numbers = support::testing::RunPython(
      "import wave\nw = wave.open('" + wav.string() +
          "')\nn, r = w.getnframes(), w.getframerate()\nprint(n, r, n * 1000 // r)\n",
      "");
  ASSERT_TRUE(numbers.ok);
  EXPECT_EQ(numbers.out, std::to_string(p.length) + " " + std::to_string(p.rate) + " " + std::to_string(p.time) + "\n");
  EXPECT_EQ(p.position, p.length);
  EXPECT_EQ(CompareWithReference(p, wav), "ok\n");
}

TEST_F(PlayToTheEndTest, AMuLawSunFilePlaysAsFfmpegDecodesIt) {
  if (!rex::testing::HasNumpy()) GTEST_SKIP() << "python3 with numpy is not installed";
  const std::filesystem::path au = game_ / "music.au", reference = user_ / "reference.raw";
  ASSERT_EQ(std::system(("ffmpeg -loglevel error -f lavfi -i 'sine=frequency=440:duration=0.25:sample_rate=48000' "
                         "-ac 2 -ar 48000 -c:a pcm_mulaw -y '" + au.string() + "'").c_str()),
            0);
  ASSERT_EQ(std::system(("ffmpeg -loglevel error -i '" + au.string() + "' -f s16le -c:a pcm_s16le -y '" +
                         reference.string() + "'").c_str()),
            0);
  const Played p = PlayToTheEnd("music.au");
  ExpectPlayedAndShutDown(p);
  EXPECT_EQ(p.length, int32_t(std::filesystem::file_size(reference) / 4));
  EXPECT_EQ(p.rate, 48000);
  EXPECT_EQ(CompareWithReference(p, reference), "ok\n");
}

// Run it in the ThreadSanitizer build (CORVANE_TSAN): host threads read files through data handles
// while a player plays under the library threads and the file workers.
TEST_F(GameOrderTest, DataHandlesReadOnSeveralThreadsWhileAPlayerPlays) {
  constexpr int kReaders = 3, kRounds = 6;
  ASSERT_EQ(std::system(("sox -R -n -r 48000 -c 2 -b 16 -e signed-integer '" + (game_ / "music.wav").string() +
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
    // The game goes on until the readers are done and the player has come to play.
    while (readers_done < kReaders || best_state.load() < player::kPlaying) {
      best_state = std::max(best_state.load(), int32_t(G(c, b, addr::kSndAGetPlayerState, {player})));
      G(c, b, addr::kSndAGetPlayerPosition, {player, area, area + 4});
      rex::thread::Sleep(16000);
    }
    G(c, b, addr::kSndAFinish);
    G(c, b, addr::kSndAStopThreads);
    G(c, b, addr::kSndAOutputFinish);
    G(c, b, addr::kSndAFileModuleFinish);
    phase = 2;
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
  game.join();
  EXPECT_EQ(mismatches.load(), 0);
  EXPECT_GE(best_state.load(), player::kPlaying);
  EXPECT_LT(best_state.load(), player::kFailed);
  EXPECT_TRUE(TakeSink().empty());
  EXPECT_EQ(rex::Load32(base(), addr::kGlobalLockRefs), 0u);
  EXPECT_EQ(rex::Load32(base(), ap::kPlatformStartCount), 0u);
}

}  // namespace
}  // namespace game::audio_a_core::testing
