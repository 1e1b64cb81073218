// Channel positions of a player output rendered by the platform audio engine into the fixture's
// capturing audio system: the speakers' gains are cos(d pi / 30) for a distance d from them, folded
// for a stereo output, checked with numpy.
#include <cmath>
#include <numbers>

#include "game/audio_a_core/addresses.h"
#include "game/audio_a_core/player_records.h"
#include "game/audio_a_core/stream_records.h"
#include "game/audio_a_platform/addresses.h"
#include "guest/audio_engine.h"
#include "guest/imports.h"
#include "rex/testing/guest_test.h"
#include "rex/testing/oracle.h"

namespace game::audio_a_core::testing {
namespace {

// Plays a known two-channel signal through a real player output and audio engine, and compares the
// captured samples with a mix computed by numpy. Up builds the engine, the mastering voice, two
// rings and the output; Play fills the rings, runs the output and returns the newly captured
// samples. The test works out the expected gain matrix itself for many positions on six and then
// two output channels. Handles live in the fixture, so TearDown can free them if a check ends the
// test early. A run renders 512 frames.
constexpr uint32_t kFrames = 512;

class PlayerRenderTest : public rex::testing::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    FakeAt(guest::kSleepMs);
    Run(addr::kSndAGlobalLockAcquire);
    Run(addr::kSndARingModuleStart);
    Run(ap::kSndAOutputStartup);
    rex::FillGuest(base(), addr::kPlayerOutputs, 0, player_output::kCount * player_output::kBytes);
  }
  void TearDown() override {
    // Undoes the setup in reverse: the output goes before the engine its voice belongs to, and the
    // modules stop last. A zero handle means the test has already released it.
    if (output_) Run(addr::kSndAPlayerOutputDestroy, {output_});
    if (engine_) rex::CallVirtual(ctx, base(), engine_, guest::audio_engine::kEngineRelease);
    Run(ap::kSndAOutputShutdown);
    Run(addr::kSndARingModuleStop);
    Run(addr::kSndAGlobalLockRelease);
    GuestTest::TearDown();
  }
  uint32_t Run(uint32_t address, std::initializer_list<uint64_t> args = {}) {
    Call(address, args);
    return uint32_t(Result());
  }
  void Up(uint32_t channels) {
    const uint32_t o = Alloc(8);
    // The 8 bytes at o receive the engine and, 4 bytes later, the mastering voice. A failed ASSERT
    // leaves this method but not the test, so the caller has to check for fatal failures.
    ASSERT_EQ(Run(guest::kAudioEngineCreate, {o, 0, 0}), 0u);
    engine_ = rex::Load32(base(), o);
    ASSERT_EQ(uint32_t(rex::CallVirtual(ctx, base(), engine_, guest::audio_engine::kEngineCreateMasteringVoice, {o + 4, channels, 48000, 0, 0, 0})),
              0u);
    Run(ap::kSndAOutputSetEngine, {engine_});
    ASSERT_EQ(Run(ap::kSndAOutputSetDevice, {rex::Load32(base(), o + 4)}), 0u);
    const uint32_t rings = Alloc(8);
    for (uint32_t c = 0; c < 2; ++c) {
      // The area is 16384 bytes of ring plus 192 bytes of overhang, the same layout a player's
      // work area uses.
      ring_[c] = Run(addr::kSndARingOpen, {Alloc(16384 + 192), 16384, 192});
      rex::Store32(base(), rings + 4 * c, ring_[c]);
    }
    output_ = Run(addr::kSndAPlayerOutputCreate, {rings, 2});
    ASSERT_NE(output_, 0u);
  }
  // Plays kFrames frames of the two channels and gives the rendered output channels.
  std::vector<std::vector<float>> Play(const std::vector<int16_t>& l, const std::vector<int16_t>& r, uint32_t channels) {
    const uint32_t reg = Alloc(region::kBytes);
    for (uint32_t c = 0; c < 2; ++c) {
      const std::vector<int16_t>& x = c == 0 ? l : r;
      size_t done = 0;
      while (done < x.size()) {
        // A take may return less than was asked, for example where the ring wraps, so the loop
        // commits what it got and asks again. Sizes are in bytes: 512 samples first ask for 1024,
        // and the length in the region is halved to get samples.
        rex::CallVirtual(ctx, base(), ring_[c], driver::kTake, {0, uint32_t(2 * (x.size() - done)), reg});
        const uint32_t at = rex::Load32(base(), reg);
        const uint32_t n = rex::Load32(base(), reg + 4) / 2;
        for (uint32_t i = 0; i < n; ++i) rex::Store16(base(), at + 2 * i, uint16_t(x[done + i]));
        rex::CallVirtual(ctx, base(), ring_[c], driver::kCommit, {1, reg});
        done += n;
      }
    }
    Run(addr::kSndAOutputStartOrStop, {output_, 1});
    // The end is marked once all samples are committed and the voice is started, and the service
    // step then acts on both before the engine is pulled.
    Run(addr::kSndAOutputSetEndOfData, {output_});
    Run(addr::kSndAOutputServiceAll);
    // Captured frames pile up over the whole test, so the count before the pull marks where this
    // run begins.
    const size_t first = audio().Frames().size();
    EXPECT_TRUE(audio().Pull(kFrames / guest::audio_engine::kFrameSamples));
    const auto frames = audio().Frames();
    std::vector<std::vector<float>> result(channels);
    for (size_t f = first; f < frames.size(); ++f) {
      for (uint32_t d = 0; d < channels; ++d) {
        // A captured frame holds its channels one after the other, so channel d starts at d *
        // kFrameSamples.
        result[d].insert(result[d].end(), frames[f].begin() + d * guest::audio_engine::kFrameSamples,
                         frames[f].begin() + (d + 1) * guest::audio_engine::kFrameSamples);
      }
    }
    // Resets the output so that the next position starts a new run.
    Run(addr::kSndAOutputReset, {output_});
    return result;
  }

  uint32_t engine_ = 0, output_ = 0;
  uint32_t ring_[2] = {};
};

// The gain of a speaker at distance d (kept at most 15) from a position.
double Pan(int32_t distance) { return std::cos(std::min(std::abs(distance), 15) * std::numbers::pi / 30.0); }

TEST_F(PlayerRenderTest, PositionsOnSixAndTwoChannelOutputsFollowThePanAndTheFolds) {
  if (!rex::testing::HasNumpy()) GTEST_SKIP() << "python3 with numpy is not installed";
  std::vector<int16_t> l(kFrames), r(kFrames);
  for (uint32_t i = 0; i < kFrames; ++i) {
    // A fixed sequence that looks random and differs between the channels, so swapped channels
    // show up. For i = 1 it gives 7919 - 30000 = -22081. The subtraction is unsigned and wraps;
    // the cast to 16 bits restores the sign.
    l[i] = int16_t((i * 7919) % 60000 - 30000);
    r[i] = int16_t((i * 104729 + 777) % 60000 - 30000);
  }
  std::vector<float> input(2 * kFrames);
  for (uint32_t i = 0; i < kFrames; ++i) input[2 * i] = float(l[i]) / 32768.0f, input[2 * i + 1] = float(r[i]) / 32768.0f;
  const double k = 1.0 / std::sqrt(2.0);
  for (uint32_t channels : {6u, 2u}) {
    SCOPED_TRACE(channels);
    ASSERT_NO_FATAL_FAILURE(Up(channels));
    // Positions -15 to 15 for the left channel with the right one mirrored, then automatic ones.
    for (int32_t p = -15; p <= 16; ++p) {
      // 16 is not a position: that last pass uses -15 and 15, where automatic placement puts a
      // stereo sound.
      const bool automatic = p == 16;
      const int32_t pl = automatic ? -15 : p, pr = automatic ? 15 : -p;
      Run(addr::kSndAOutputSetChannelPosition, {output_, 0, uint32_t(pl)});
      Run(addr::kSndAOutputSetChannelPosition, {output_, 1, uint32_t(pr)});
      // Speakers 0-2 of each source channel: front left, front right, centre.
      double g[2][3];
      for (uint32_t s = 0; s < 2; ++s) {
        const int32_t q = s == 0 ? pl : pr;
        g[s][0] = Pan(q + 15), g[s][1] = Pan(q - 15), g[s][2] = Pan(q);
      }
      std::vector<float> matrix(2 * channels, 0.0f);
      for (uint32_t s = 0; s < 2; ++s) {
        if (channels == 6) {
          // The matrix has a row per output channel and a column per source channel. Rows 3 to 5
          // stay zero, so those outputs must be silent.
          for (uint32_t d = 0; d < 3; ++d) matrix[2 * d + s] = float(g[s][d]);
        } else {
          // The stereo fold adds the centre at 1 / sqrt(2) to each side and caps the sum at 1. For
          // position 5 the left gets 0.7071 * 0.866, about 0.61, while the right would get 0.5 +
          // 0.61 = 1.11 and is held at 1.
          matrix[s] = float(std::min(1.0, g[s][0] + k * g[s][2]));
          matrix[2 + s] = float(std::min(1.0, g[s][1] + k * g[s][2]));
        }
      }
      rex::testing::OracleFiles files;
      files.WriteFloats("matrix.f32", matrix);
      files.WriteFloats("input.f32", input);
      ASSERT_TRUE(rex::testing::RunCommand(rex::testing::OracleCommand("audio_oracle.py") + " mix " +
                                           files.folder().string() + " " + std::to_string(channels)));
      const std::vector<float> expected = files.ReadFloats("numpy.f32");
      const auto got = Play(l, r, channels);
      for (uint32_t d = 0; d < channels; ++d) {
        ASSERT_EQ(got[d].size(), kFrames);
        // The oracle's samples are interleaved while Play returns one vector per channel, hence
        // the different indexing.
        for (uint32_t i = 0; i < kFrames; ++i) ASSERT_NEAR(got[d][i], expected[i * channels + d], 2e-6) << p << " " << d << " " << i;
      }
    }
    // The output and engine must go before Up builds the next pair, and the handles are zeroed so
    // TearDown does not free them again.
    Run(addr::kSndAPlayerOutputDestroy, {output_});
    output_ = 0;
    rex::CallVirtual(ctx, base(), engine_, guest::audio_engine::kEngineRelease);
    engine_ = 0;
  }
}

}  // namespace
}  // namespace game::audio_a_core::testing
