// Block-format sounds played from memory by a stream player over the library's real reader, block
// decoder and loop callbacks: files written by the python3 block encoder (header, loop block, info
// chunk, blocks, end block), the service stepped tick by tick on the test's thread, and every sample
// the player writes into its channel rings taken out and compared with the encoder's own numpy
// decode: loop regions repeat sample-exactly and without a gap, and a looping player goes on with
// the sound that follows an end block or a WAVE file.
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <string>
#include <vector>

#include "game/audio_a_platform/addresses.h"
#include "game/support/testing/oracle.h"
#include "guest/files.h"
#include "guest/imports.h"
#include "guest/threads.h"
#include "library_test.h"
#include "rex/testing/oracle.h"

namespace game::audio_a_core::testing {
namespace {

constexpr int32_t kRate = 48000;
constexpr uint16_t kCutoff = 3000;

std::vector<uint8_t> FromHex(const std::string& hex) {
  std::vector<uint8_t> out;
  if (hex == "-") return out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

std::vector<int16_t> SamplesFromHex(const std::string& hex) {
  const std::vector<uint8_t> b = FromHex(hex);
  std::vector<int16_t> out(b.size() / 2);
  for (size_t i = 0; i < out.size(); ++i) out[i] = int16_t(b[2 * i] << 8 | b[2 * i + 1]);
  return out;
}

// One block-format file and its decode by the encoder, channel by channel.
struct BlockFile {
  int32_t header_bytes = 0;
  std::vector<uint8_t> bytes;
  std::vector<int16_t> channel[2];
};

struct FileSpec {
  int32_t channels = 2, blocks = 0, loop_start = 0, loop_end = -1, seed = 1;
};

class BlockLoopTest : public LibraryTest {
 protected:
  // The decoder's prediction coefficients for the header's cutoff, as the header reader sets them.
  std::pair<int32_t, int32_t> Coefficients() {
    const uint32_t out = Alloc(4);
    Run(audio_a_platform::addr::kSndAPredictorCoefficients, {kCutoff, uint32_t(kRate), out, out + 2});
    return {S16(out), S16(out + 2)};
  }

  std::vector<BlockFile> Encode(const std::vector<FileSpec>& specs) {
    const auto [c1, c2] = Coefficients();
    std::ostringstream lines;
    for (const FileSpec& f : specs) {
      lines << f.channels << ' ' << kRate << ' ' << kCutoff << ' ' << c1 << ' ' << c2 << ' ' << f.seed << ' '
            << f.blocks << ' ' << f.loop_start << ' ' << f.loop_end << " 100 5 6\n";
    }
    const auto r = support::testing::RunTool(rex::testing::OracleCommand("block_adpcm.py") + " file", lines.str());
    EXPECT_TRUE(r.ok);
    std::istringstream in(r.out);
    std::vector<BlockFile> files(specs.size());
    for (BlockFile& f : files) {
      std::string data, left, right;
      in >> f.header_bytes >> data >> left >> right;
      f.bytes = FromHex(data);
      f.channel[0] = SamplesFromHex(left);
      f.channel[1] = SamplesFromHex(right);
    }
    return files;
  }

  // Lays the bytes into guest memory and starts a stereo player on them.
  uint32_t StartFromMemory(const std::vector<uint8_t>& bytes, bool loop_flag, int32_t channels = 2) {
    got_[0].clear(), got_[1].clear();
    channels_ = channels;
    const uint32_t data = Alloc(uint32_t(bytes.size()), 64);
    rex::CopyToGuest(base(), data, bytes.data(), uint32_t(bytes.size()));
    const uint32_t player = NewPlayer(2);
    EXPECT_NE(player, 0u);
    Run(addr::kSndAPlayerStartStream, {player, data});
    if (loop_flag) Run(addr::kSndASetPlayerLoop, {player, 1});
    player_ = player;
    return player;
  }

  // The output phase of the service step stands in for the voice: once the player plays, it takes
  // everything out of the channel rings.
  void SetUp() override {
    LibraryTest::SetUp();
    FakeAt(addr::kSndAOutputServiceAll).Does([this](PPCContext& c, uint8_t* b) {
      if (player_ == 0 || int8_t(rex::Load8(b, player_ + player::kState)) < player::kPlaying) return;
      const uint32_t reg = reg_;
      for (int32_t k = 0; k < channels_; ++k) {
        const uint32_t ring = rex::Load32(b, player_ + player::kChannelRings + 4 * uint32_t(k));
        for (;;) {
          rex::CallVirtual(c, b, ring, driver::kTake, {1, 0x7FFFFFFF, reg});
          const uint32_t at = rex::Load32(b, reg), n = rex::Load32(b, reg + 4) / 2;
          for (uint32_t i = 0; i < n; ++i) got_[k].push_back(int16_t(rex::Load16(b, at + 2 * i)));
          rex::CallVirtual(c, b, ring, driver::kCommit, {0, reg});
          if (n == 0) break;
        }
      }
    });
    reg_ = Alloc(region::kBytes);
  }

  void Tick() { Run(addr::kSndAServiceStep); }

  // Starts the library on a game data folder of its own with the file layer (whose workers read the
  // files on their threads), and a player on the named file written there.
  uint32_t StartNamed(const std::vector<uint8_t>& bytes) {
    folder_ = std::filesystem::temp_directory_path() / ("corvane_block_loop_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder_);
    std::ofstream(folder_ / "loop.blk", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    guest::files::SetGameDataRoot(folder_);
    // A sleep gives the other threads a turn; a file worker's start waits until the worker runs.
    FakeAt(guest::kSleepMs).Does([](PPCContext&, uint8_t* b) {
      for (int i = 0; i < 10'000'000 && !WorkersStarted(b); ++i) std::this_thread::yield();
      std::this_thread::yield();
    });
    Run(addr::kSndAFileModuleInit, {0});
    got_[0].clear(), got_[1].clear();
    channels_ = 2;
    player_ = NewPlayer(2);
    Run(addr::kSndAPlayerPrepareNamed, {player_, Text("game:\\loop.blk")});
    return player_;
  }

  void TearDown() override {
    if (!folder_.empty()) {
      if (player_ != 0) Run(addr::kSndADestroyPlayer, {player_});
      Run(addr::kSndAFinish);
      Run(addr::kSndAFileModuleFinish);
      std::error_code ec;
      std::filesystem::remove_all(folder_, ec);
    }
    LibraryTest::TearDown();
  }

  // Runs the service until the player has played its input out and ended.
  void PlayOut() {
    for (int tick = 0; tick < 400 && State(player_) != player::kEnded; ++tick) Tick();
  }

  int8_t State(uint32_t player) { return int8_t(U8(player + player::kState)); }
  void PlayNamedLoop(const FileSpec& spec, int32_t start_in_sector, int32_t loops, bool late_rewind = false);

  // Holds the file worker's first read at `offset` until Release(); Held() tells whether it waits.
  void GateReadAt(uint32_t offset) {
    const auto real = dispatcher().Lookup(guest::kFileRead);
    BlockLoopTest* self = this;
    gate_offset_ = offset;
    FakeAt(guest::kFileRead).Does([self, real](PPCContext& c, uint8_t* b) {
      const uint32_t request = uint32_t(c.r7);
      if (request != 0 && rex::Load32(b, request + 8) == self->gate_offset_) {
        std::unique_lock lock(self->gate_mutex_);
        if (!self->gate_used_) {
          self->gate_used_ = self->gate_held_ = true;
          self->gate_cv_.notify_all();
          self->gate_cv_.wait(lock, [self] { return self->gate_open_; });
          self->gate_held_ = false;
        }
      }
      real(c, b);
    });
  }
  bool Held() {
    std::lock_guard lock(gate_mutex_);
    return gate_held_;
  }
  void Release() {
    std::lock_guard lock(gate_mutex_);
    gate_open_ = true;
    gate_cv_.notify_all();
  }

  std::filesystem::path folder_;
  std::mutex gate_mutex_;
  std::condition_variable gate_cv_;
  uint32_t gate_offset_ = 0;
  bool gate_used_ = false, gate_held_ = false, gate_open_ = false;
  uint32_t player_ = 0, reg_ = 0;
  int32_t channels_ = 2;
  std::vector<int16_t> got_[2];
};

// The first pass up to the loop end, then the loop region over and over.
std::vector<int16_t> Looped(const std::vector<int16_t>& x, size_t start, size_t end, size_t length) {
  std::vector<int16_t> out(x.begin(), x.begin() + std::ptrdiff_t(end));
  while (out.size() < length) out.insert(out.end(), x.begin() + std::ptrdiff_t(start), x.begin() + std::ptrdiff_t(end));
  out.resize(length);
  return out;
}

TEST_F(BlockLoopTest, LoopRegionsRepeatSampleExactlyWithoutAGap) {
  if (!rex::testing::HasNumpy()) GTEST_SKIP() << "python3 with numpy is not installed";
  // A long stereo loop spanning many ticks, and a mono loop shorter than one tick's samples.
  const std::vector<FileSpec> specs = {{2, 240, 10, 200, 1}, {1, 12, 3, 7, 2}};
  const std::vector<BlockFile> files = Encode(specs);
  for (size_t k = 0; k < specs.size(); ++k) {
    const FileSpec& spec = specs[k];
    SCOPED_TRACE(spec.channels);
    const uint32_t player = StartFromMemory(files[k].bytes, false, spec.channels);
    const size_t start = size_t(32 * spec.loop_start), end = size_t(32 * spec.loop_end);
    const size_t want = end + 3 * (end - start) + 7;
    for (int tick = 0; tick < 400 && got_[0].size() < want; ++tick) {
      Tick();
      ASSERT_LT(State(player), player::kDraining);
    }
    ASSERT_GE(got_[0].size(), want);
    EXPECT_EQ(State(player), player::kPlaying);
    EXPECT_GE(S32(player + player::kLoopRewinds), 3);
    EXPECT_EQ(S32(player + player::kLoopSamples), int32_t(end - start));
    for (int32_t c = 0; c < spec.channels; ++c) {
      ASSERT_EQ(files[k].channel[c].size(), size_t(32 * spec.blocks));
      const std::vector<int16_t> expected = Looped(files[k].channel[c], start, end, got_[c].size());
      const auto at = std::mismatch(got_[c].begin(), got_[c].end(), expected.begin());
      EXPECT_EQ(at.first, got_[c].end()) << "channel " << c << " differs at sample " << (at.first - got_[c].begin());
    }
    EXPECT_TRUE(TakeSink().empty());
    Run(addr::kSndAStopPlayback, {player});
    Run(addr::kSndADestroyPlayer, {player});
  }
}

// A looping file read from the game data folder sector by sector: at the loop end the source goes
// back to the loop start's sector and the bytes of the loop end's last sector after the loop end,
// and of the loop start's sector before the loop start, are dropped. Plays it for `loops` loop
// rewinds and compares every sample with the encoder's decode; `start_in_sector` is where the loop
// start lies in its sector.
void BlockLoopTest::PlayNamedLoop(const FileSpec& spec, int32_t start_in_sector, int32_t loops, bool late_rewind) {
  const std::vector<BlockFile> files = Encode({spec});
  const int32_t start_byte = files[0].header_bytes + 36 * spec.loop_start;
  ASSERT_EQ(start_byte % 2048, start_in_sector);
  if (late_rewind) GateReadAt(uint32_t(start_byte / 2048 * 2048));
  const uint32_t player = StartNamed(files[0].bytes);
  const size_t start = size_t(32 * spec.loop_start), end = size_t(32 * spec.loop_end);
  const size_t want = end + size_t(loops) * (end - start) + 7;
  if (late_rewind) {
    // The read from the loop start's sector is held back past the loop end: the player reaches the
    // loop end with the bytes before the loop start not yet there, and the service goes on meanwhile.
    int pass = 0;
    for (; pass < 200'000 && S32(player + player::kPendingDrop) == 0 && State(player) < player::kDraining; ++pass) {
      Run(addr::kSndAServe);
      while (!WorkersIdle(base()) && !Held()) std::this_thread::yield();
    }
    ASSERT_TRUE(Held());
    ASSERT_GT(S32(player + player::kPendingDrop), 0);
    const size_t at_loop_end = got_[0].size();
    for (int i = 0; i < 50; ++i) Run(addr::kSndAServe);
    EXPECT_EQ(got_[0].size(), at_loop_end);
    EXPECT_EQ(S32(player + player::kLoopRewinds), 0);
    Release();
    while (!WorkersIdle(base())) std::this_thread::yield();
  }
  // Each pass waits until the file workers have done what the previous one asked of them, so every
  // read has arrived before the player may need it, however the host schedules the workers.
  for (int pass = 0; pass < 200'000 && got_[0].size() < want && State(player) < player::kDraining; ++pass) {
    Run(addr::kSndAServe);
    while (!WorkersIdle(base())) std::this_thread::yield();
  }
  ASSERT_GE(got_[0].size(), want);
  EXPECT_EQ(State(player), player::kPlaying);
  const int32_t end_byte = files[0].header_bytes + 36 * spec.loop_end;
  EXPECT_EQ(S32(player + player::kEndSector), (end_byte + 2047) / 2048);
  EXPECT_EQ(S32(player + player::kStepWords), (2048 - end_byte % 2048) % 2048);
  EXPECT_GE(S32(player + player::kLoopRewinds), loops);
  for (int32_t c = 0; c < 2; ++c) {
    const std::vector<int16_t> expected = Looped(files[0].channel[c], start, end, got_[c].size());
    const auto at = std::mismatch(got_[c].begin(), got_[c].end(), expected.begin());
    EXPECT_EQ(at.first, got_[c].end()) << "channel " << c << " differs at sample " << (at.first - got_[c].begin());
  }
  EXPECT_TRUE(TakeSink().empty());
}

TEST_F(BlockLoopTest, ANamedFileLoopsThroughItsSectorsSampleExactly) {
  if (!rex::testing::HasNumpy()) GTEST_SKIP() << "python3 with numpy is not installed";
  // 76 header bytes and 453 block pairs of 36 bytes put the loop start at byte 16,384 (sector 8);
  // the loop end at pair 3,500 (byte 126,076) lies inside sector 61, past the player's first read of
  // 53 sectors.
  PlayNamedLoop({2, 3600, 453, 3500, 5}, 0, 2);
}

// A file of 20 sectors is read whole before its header is known, past its loop end (pair 1,000,
// byte 36,076 in sector 17); its loop start (pair 100, byte 3,676) lies 1,628 bytes into sector 1.
TEST_F(BlockLoopTest, AShortNamedFileReadPastItsLoopEndStillLoops) {
  if (!rex::testing::HasNumpy()) GTEST_SKIP() << "python3 with numpy is not installed";
  PlayNamedLoop({2, 1100, 100, 1000, 6}, 1628, 3);
}

// A loop start off a sector boundary (pair 2,000: byte 72,076, 396 bytes into sector 35) with the
// loop end past the first read: each rewind skips the loop start sector's bytes before the loop.
TEST_F(BlockLoopTest, ALoopStartOffASectorBoundaryLoopsWithoutAGap) {
  if (!rex::testing::HasNumpy()) GTEST_SKIP() << "python3 with numpy is not installed";
  PlayNamedLoop({2, 3600, 2000, 3500, 7}, 396, 3);
}

// The same loop with the rewound read from the loop start's sector arriving only after the loop
// end: the 396 bytes before the loop start are dropped when they come, never decoded as sound.
TEST_F(BlockLoopTest, ALateRewoundReadIsDroppedWhenItArrives) {
  if (!rex::testing::HasNumpy()) GTEST_SKIP() << "python3 with numpy is not installed";
  PlayNamedLoop({2, 3600, 2000, 3500, 7}, 396, 3, true);
}

// Two sounds back to back, each closed by its end block: a looping player plays both without a gap,
// then only the silence written at the end; a player that does not loop stops after the first.
TEST_F(BlockLoopTest, ALoopingPlayerGoesOnWithTheSoundAfterAnEndBlock) {
  if (!rex::testing::HasNumpy()) GTEST_SKIP() << "python3 with numpy is not installed";
  const std::vector<BlockFile> files = Encode({{2, 70, 0, -1, 3}, {2, 45, 0, -1, 4}});
  std::vector<uint8_t> both = files[0].bytes;
  both.insert(both.end(), files[1].bytes.begin(), files[1].bytes.end());
  for (const bool loop_flag : {true, false}) {
    SCOPED_TRACE(loop_flag);
    const uint32_t player = StartFromMemory(both, loop_flag);
    PlayOut();
    ASSERT_EQ(State(player), player::kEnded);
    // The second sound follows the first one directly when the player loops; it is never played
    // otherwise. Only silence comes after.
    const size_t first = 32 * 70, second = loop_flag ? 32 * 45 : 0;
    EXPECT_EQ(S32(player + player::kFollowOnSamples), loop_flag ? int32_t(first) : 0);
    EXPECT_EQ(U8(player + player::kLoop), 0);  // nothing follows the last sound: the flag is cleared
    for (int32_t c = 0; c < 2; ++c) {
      ASSERT_GE(got_[c].size(), first + second);
      std::vector<int16_t> expected = files[0].channel[c];
      if (loop_flag) expected.insert(expected.end(), files[1].channel[c].begin(), files[1].channel[c].end());
      EXPECT_TRUE(std::equal(expected.begin(), expected.end(), got_[c].begin())) << "channel " << c;
      EXPECT_TRUE(std::all_of(got_[c].begin() + std::ptrdiff_t(first + second), got_[c].end(),
                              [](int16_t s) { return s == 0; }));
    }
    EXPECT_TRUE(TakeSink().empty());
    Run(addr::kSndADestroyPlayer, {player});
  }
}

TEST_F(BlockLoopTest, ALoopingPlayerGoesOnWithTheWaveFileAfterAWaveFile) {
  if (!rex::testing::HasNumpy()) GTEST_SKIP() << "python3 with numpy is not installed";
  // Two sox-made 48 kHz stereo WAVE files back to back, read back by python's wave module.
  const auto made = support::testing::RunPython(
      "import os, subprocess, tempfile, wave\n"
      "d = tempfile.mkdtemp()\n"
      "out = []\n"
      "for i, (secs, f) in enumerate([(0.07, 440), (0.05, 1234)]):\n"
      "    p = os.path.join(d, '%d.wav' % i)\n"
      "    subprocess.run(['sox', '-n', '-r', '48000', '-c', '2', '-b', '16', '-e', 'signed-integer', p,\n"
      "                    'synth', str(secs),\n"
      "                    'sine', str(f), 'sine', str(2 * f), 'gain', '-4'], check=True)\n"
      "    raw = open(p, 'rb').read()\n"
      "    w = wave.open(p)\n"
      "    frames = w.readframes(w.getnframes())\n"
      "    be = bytes(b for k in range(0, len(frames), 2) for b in (frames[k + 1], frames[k]))\n"
      "    out += [raw.hex(), be.hex()]\n"
      "    os.remove(p)\n"
      "os.rmdir(d)\n"
      "print(' '.join(out))\n",
      "");
  ASSERT_TRUE(made.ok);
  std::istringstream in(made.out);
  std::string file_hex[2], frames_hex[2];
  in >> file_hex[0] >> frames_hex[0] >> file_hex[1] >> frames_hex[1];
  std::vector<uint8_t> both = FromHex(file_hex[0]), second = FromHex(file_hex[1]);
  both.insert(both.end(), second.begin(), second.end());
  std::vector<int16_t> expected[2];
  for (const std::string& h : frames_hex) {
    const std::vector<int16_t> frames = SamplesFromHex(h);
    for (size_t i = 0; i < frames.size(); ++i) expected[i % 2].push_back(frames[i]);
  }
  const size_t first = SamplesFromHex(frames_hex[0]).size() / 2;
  const uint32_t player = StartFromMemory(both, true);
  PlayOut();
  ASSERT_EQ(State(player), player::kEnded);
  EXPECT_EQ(S32(player + player::kFollowOnSamples), int32_t(first));
  for (int32_t c = 0; c < 2; ++c) {
    ASSERT_GE(got_[c].size(), expected[c].size());
    EXPECT_TRUE(std::equal(expected[c].begin(), expected[c].end(), got_[c].begin())) << "channel " << c;
    EXPECT_TRUE(std::all_of(got_[c].begin() + std::ptrdiff_t(expected[c].size()), got_[c].end(),
                            [](int16_t s) { return s == 0; }));
  }
  EXPECT_TRUE(TakeSink().empty());
  Run(addr::kSndADestroyPlayer, {player});
}

}  // namespace
}  // namespace game::audio_a_core::testing
