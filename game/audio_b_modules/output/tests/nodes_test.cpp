// The processing nodes one by one: kernels, buffer node sums, the gain node's map and gains, the map
// node's cycles, the delay comb, ring sizes, the reverb's lengths and steps, and the lists.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "game/audio_b_modules/output/reverb.h"
#include "../src/layouts.h"
#include "output_fixture.h"
#include "rex/testing/oracle.h"

namespace game::audio_b_modules::output {
namespace {

// Processing nodes are made by their guest creators, fed by a fake source node and rendered into
// guest blocks whose samples are premarked with 9.0, so an untouched sample can be told from a
// written zero. The source's render entry is a host lambda that reads source_, active_ and shift_
// at each pull, so a test sets these before it calls Render. pulls_ counts the pulls and scales
// shift_, which makes successive pulls distinguishable. Sums and the delay comb are compared with
// a Python model; rings, adjusted lengths and lists are tested by direct calls.
constexpr uint32_t kSourceRender = kFakes + 0x80;

class NodesTest : public OutputTest {
 protected:
  void SetUp() override {
    OutputTest::SetUp();
    // Slot 0 is the entry that Render calls, so a node of this class runs the lambda below when it
    // is pulled.
    source_class_ = NewClass({{0, kSourceRender}});
    // The source writes its scripted channels into the block it is given.
    FakeAt(kSourceRender).Does([this](PPCContext& c, uint8_t* b) {
      ++pulls_;
      const uint32_t block = uint32_t(c.r4);
      for (uint32_t ch = 0; ch < source_.size(); ++ch) {
        // The flag is written before the capacity check: three source channels in a block of two
        // buffers still set three flags but fill two buffers. An empty active_ marks every source
        // channel active; otherwise it needs an entry for each one.
        rex::Store8(b, block + sound_b_processing::channel_set::kPresence + ch, active_.empty() ? 1 : active_[ch]);
        if (ch >= rex::Load32(b, block + sound_b_processing::channel_set::kBufferCount)) continue;
        const uint32_t buf = rex::Load32(b, block + 4 * ch);
        // pulls_ has already been raised, so the first pull adds nothing, the second adds shift_
        // and the third twice shift_.
        for (uint32_t i = 0; i < source_[ch].size(); ++i) rex::StoreF32(b, buf + 4 * i, source_[ch][i] + float(pulls_ - 1) * shift_);
      }
      // The source's own channel count is reported even when it exceeds the block's buffers, so
      // the node under test has to limit it.
      rex::Store32(b, block + sound_b_processing::channel_set::kChannelCount, uint32_t(source_.size()));
    });
  }
  // A block of `capacity` channels of `frames` floats, marked with 9.0.
  uint32_t Block(uint32_t capacity, uint32_t frames) {
    const uint32_t block = Alloc(sound_b_processing::channel_set::kSize);
    for (uint32_t c = 0; c < capacity; ++c) {
      // The extra 64 bytes are 16 guard floats. They are marked too, so a test can read just past
      // the last frame to catch an overrun.
      const uint32_t ch = Alloc(4 * frames + 64, 16);
      for (uint32_t i = 0; i < frames + 16; ++i) rex::StoreF32(base(), ch + 4 * i, 9.0f);
      rex::Store32(base(), block + 4 * c, ch);
    }
    rex::Store32(base(), block + sound_b_processing::channel_set::kBufferCount, capacity);
    rex::Store32(base(), block + sound_b_processing::channel_set::kSampleCount, frames);
    return block;
  }
  float Sample(uint32_t block, uint32_t c, uint32_t i) { return rex::LoadF32(base(), rex::Load32(base(), block + 4 * c) + 4 * i); }
  uint8_t Active(uint32_t block, uint32_t c) { return rex::Load8(base(), block + sound_b_processing::channel_set::kPresence + c); }
  uint32_t InUse(uint32_t block) { return rex::Load32(base(), block + sound_b_processing::channel_set::kChannelCount); }
  // A bare source node (node base only) linked into `node`.
  uint32_t Source() {
    const uint32_t n = Alloc(32);
    rex::Store32(base(), n, source_class_);
    rex::Store32(base(), n + 0x18, allocator());
    return n;
  }
  // Links from as an input of to and returns the link.
  uint32_t Attach(uint32_t from, uint32_t to) {
    Call(bp::kSndBTreeAttach, {from, to});
    return uint32_t(Result());
  }
  uint32_t Make(uint32_t creator, std::initializer_list<uint64_t> args) {
    Call(creator, args);
    return uint32_t(Result());
  }
  void Render(uint32_t node, uint32_t block) { CallVirtual(node, 0, block); }

  uint32_t source_class_ = 0;
  // Runs on across renders within a test, so a test that expects exact values from a second node
  // resets it first.
  uint32_t pulls_ = 0;
  float shift_ = 0.0f;
  std::vector<std::vector<float>> source_;
  std::vector<uint8_t> active_;
};

// Each value is computed from its index rather than by repeated addition, so rounding doesn't
// build up. A step of 0 gives a constant signal.
std::vector<float> Ramp(uint32_t n, float start, float step) {
  std::vector<float> v(n);
  for (uint32_t i = 0; i < n; ++i) v[i] = start + step * float(i);
  return v;
}

// ---- kernels ----

TEST_F(NodesTest, SilenceClearsEveryChannelBelowTheCapacityAndKeepsTheCount) {
  // A cleared channel takes its first sample from this constant. Laying 0.25 there makes that
  // store visible among the zeros.
  LaySingle(bm::kBlockClearFirst, 0.25f);
  for (uint32_t capacity : {0u, 3u, 8u}) {
    // Eight buffers exist in every case; only the capacity word changes. Channels at or above it
    // must therefore keep their 9.0 and their flag.
    const uint32_t block = Block(8, 128);
    rex::Store32(base(), block + sound_b_processing::channel_set::kBufferCount, capacity);
    rex::Store32(base(), block + sound_b_processing::channel_set::kChannelCount, 5);
    // Flags are set for twice the channel count, so clearing flag 8 at full capacity would be
    // noticed.
    for (uint32_t c = 0; c < 16; ++c) rex::Store8(base(), block + sound_b_processing::channel_set::kPresence + c, 1);
    Call(bm::kSndBMixBlockSilence, {block});
    for (uint32_t c = 0; c < 8; ++c) {
      EXPECT_EQ(Sample(block, c, 0), c < capacity ? 0.25f : 9.0f) << capacity << " " << c;
      EXPECT_EQ(Sample(block, c, 127), c < capacity ? 0.0f : 9.0f);
      EXPECT_EQ(Active(block, c), c < capacity ? 0 : 1);
    }
    EXPECT_EQ(Active(block, 8), 1);
    EXPECT_EQ(InUse(block), 5u);
  }
}

// The sum against numpy's float32 addition, and only the frames asked for: 0, 1, 31, 33 and 128.
TEST_F(NodesTest, MixAddAddsExactlyTheFramesAskedFor) {
  // 160 floats leave at least 32 past the longest run, and these must keep their old values.
  const std::vector<float> a = Ramp(160, -3.0f, 0.173f), b = Ramp(160, 1.5f, -0.311f);
  rex::testing::OracleFiles files;
  files.WriteFloats("a.f32", a);
  files.WriteFloats("b.f32", b);
  ASSERT_TRUE(rex::testing::RunCommand(std::string("/usr/bin/python3 ") + OUTPUT_ORACLE + " sums " + files.folder().string()));
  const std::vector<float> sums = files.ReadFloats("y.f32");
  // 31 and 33 lie on either side of 32, so leftover frames after whole groups are covered as well
  // as the empty and single-frame cases.
  for (uint32_t n : {0u, 1u, 31u, 33u, 128u}) {
    const uint32_t dst = Alloc(4 * 160, 16), src = Alloc(4 * 160, 16);
    for (uint32_t i = 0; i < 160; ++i) {
      rex::StoreF32(base(), dst + 4 * i, a[i]);
      rex::StoreF32(base(), src + 4 * i, b[i]);
    }
    Call(bm::kSndBMixAdd, {dst, src, n});
    for (uint32_t i = 0; i < 160; ++i) {
      ASSERT_EQ(rex::LoadF32(base(), dst + 4 * i), i < n ? sums[i] : a[i]) << n << " " << i;
      ASSERT_EQ(rex::LoadF32(base(), src + 4 * i), b[i]);
    }
  }
}

// ---- buffer node ----

TEST_F(NodesTest, ABufferNodeSumsTheActiveChannelsOfEveryInput) {
  const uint32_t node = Make(bm::kSndBBufferNodeCreate, {allocator(), 0});
  ASSERT_NE(node, 0u);
  const uint32_t s1 = Source(), s2 = Source();
  Attach(s1, node);
  Attach(s2, node);
  // Three channels, channel 1 silent; each pull adds 1.0 to every sample.
  source_ = {Ramp(128, 0.5f, 0.01f), Ramp(128, 2.0f, 0.0f), Ramp(128, -1.0f, 0.02f)};
  // Channel 1 carries 2.0 but is flagged silent. The output must be 0 there, while the channel
  // count still includes it.
  active_ = {1, 0, 1};
  shift_ = 1.0f;
  const uint32_t out = Block(8, 128);
  Render(node, out);
  // One pull for each of the two inputs.
  EXPECT_EQ(pulls_, 2u);
  EXPECT_EQ(InUse(out), 3u);
  EXPECT_EQ(Active(out, 0), 1);
  EXPECT_EQ(Active(out, 1), 0);
  EXPECT_EQ(Active(out, 2), 1);
  for (uint32_t i = 0; i < 128; ++i) {
    // The second input is the same ramp raised by 1, so sample 0 of channel 0 is 0.5 + 1.5 = 2.
    // The expected value is added in the same order, which allows an exact comparison.
    ASSERT_EQ(Sample(out, 0, i), source_[0][i] + (source_[0][i] + 1.0f)) << i;
    ASSERT_EQ(Sample(out, 1, i), 0.0f);
    ASSERT_EQ(Sample(out, 2, i), source_[2][i] + (source_[2][i] + 1.0f));
  }
  // An input with more channels than out holds: only out's capacity is summed.
  const uint32_t narrow = Block(2, 128);
  Render(node, narrow);
  // The source reports three channels, yet the count written back is limited to the two buffers of
  // the block.
  EXPECT_EQ(InUse(narrow), 2u);
  // No input: silence, nothing active, the count kept.
  const uint32_t lone = Make(bm::kSndBBufferNodeCreate, {allocator(), 0});
  const uint32_t quiet = Block(8, 128);
  rex::Store32(base(), quiet + sound_b_processing::channel_set::kChannelCount, 6);
  Render(lone, quiet);
  EXPECT_EQ(InUse(quiet), 6u);
  for (uint32_t c = 0; c < 8; ++c) EXPECT_EQ(Active(quiet, c), 0);
}

// ---- gain node ----

struct GainCase {
  uint32_t mode;
  uint32_t n;  // source channels
  // Entry o names the source channel heard at output o.
  std::array<uint32_t, 8> map;  // 8: silent
};

TEST_F(NodesTest, TheGainNodesMapFollowsModeAndChannelCount) {
  // One past the last channel index, so it can't be mistaken for a real source channel.
  constexpr uint32_t S = 8;
  // Mode 1 picks a map by channel count, mode 2 sends channel 0 to every output and mode 7 uses
  // the node's custom map. In mode 1, seven channels give the same map as six, and with eight,
  // output 6 plays channel 7.
  const GainCase cases[] = {
      {1, 1, {0, 0, 0, 0, 0, 0, 0, 0}}, {1, 2, {0, 1, 0, 1, S, S, 0, 1}}, {1, 3, {0, 1, S, S, S, 2, S, S}},
      {1, 4, {0, 1, 2, 3, S, S, S, S}}, {1, 5, {0, 1, 2, 3, S, 4, S, S}}, {1, 6, {0, 1, 2, 3, 4, 5, S, S}},
      {1, 7, {0, 1, 2, 3, 4, 5, S, S}}, {1, 8, {0, 1, 2, 3, 4, 5, 7, S}},
      // 0 and 9 channels keep the map of the render before (here the identity); channels past the
      // source's are silent.
      {1, 0, {S, S, S, S, S, S, S, S}}, {1, 9, {0, 1, 2, 3, 4, 5, 6, 7}},
      {2, 3, {0, 0, 0, 0, 0, 0, 0, 0}}, {7, 8, {7, 6, 5, 4, 3, 2, 1, 0}},
  };
  for (const GainCase& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + ", " + std::to_string(c.n) + " channels");
    const uint32_t node = Make(bm::kSndBGainNodeCreate, {allocator(), 0, c.mode});
    ASSERT_NE(node, 0u);
    // The reversed custom map is laid in every case, so a mode that used it by mistake would give
    // the wrong channels.
    for (uint32_t i = 0; i < 8; ++i) rex::Store32(base(), node + gain_node::kCustomMap + 4 * i, 7 - i);
    Attach(Source(), node);
    source_.clear();
    // Channel ch holds the constant ch + 1, so an output sample names its source channel and 0 can
    // only mean silence.
    for (uint32_t ch = 0; ch < c.n; ++ch) source_.push_back(std::vector<float>(128, float(ch + 1)));
    active_.clear();
    const uint32_t out = Block(8, 128);
    Render(node, out);
    EXPECT_EQ(InUse(out), 8u);
    for (uint32_t o = 0; o < 8; ++o) {
      const float want = c.map[o] == S ? 0.0f : float(c.map[o] + 1);
      EXPECT_EQ(Sample(out, o, 0), want) << "output " << o;
      EXPECT_EQ(Sample(out, o, 127), want) << o;
      EXPECT_EQ(Active(out, o), c.map[o] == S ? 0 : 1) << o;
    }
  }
}


TEST_F(NodesTest, AGainOfZeroNegativeOrNaNSilencesAnActiveChannel) {
  // Mode 2 feeds channel 0 to all eight outputs, so each gain acts on the same 2.0: the outputs
  // are 1, 0, 0, 0, 2, 4, 0 and 0.5.
  const uint32_t node = Make(bm::kSndBGainNodeCreate, {allocator(), 0, 2});
  Attach(Source(), node);
  source_ = {std::vector<float>(128, 2.0f)};
  const float gains[8] = {0.5f, 0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), 1.0f, 2.0f, -0.0f, 0.25f};
  for (uint32_t c = 0; c < 8; ++c) rex::StoreF32(base(), node + gain_node::kGains + 4 * c, gains[c]);
  const uint32_t out = Block(8, 160);  // longer than the source's block: the rest zero, still active
  Render(node, out);
  for (uint32_t c = 0; c < 8; ++c) {
    // The comparison is false for NaN and for -0.0, so both fall on the silent side with zero and
    // the negative gain.
    const bool on = gains[c] > 0.0f;
    EXPECT_EQ(Active(out, c), on ? 1 : 0) << c;
    EXPECT_EQ(Sample(out, c, 0), on ? 2.0f * gains[c] : 0.0f) << c;
    EXPECT_EQ(Sample(out, c, 150), 0.0f) << c;
    EXPECT_EQ(Sample(out, c, 160), 9.0f) << c;  // nothing past out's frames
  }
}

// Outputs past the node's eight entries get silence instead of a read past its map and gains.
TEST_F(NodesTest, GainAndMapNodesServeAtMostEightChannels) {
  const uint32_t gain = Make(bm::kSndBGainNodeCreate, {allocator(), 0, 2});
  Attach(Source(), gain);
  source_ = {std::vector<float>(128, 3.0f)};
  const uint32_t wide = Block(12, 128);
  Render(gain, wide);
  for (uint32_t c = 8; c < 12; ++c) {
    EXPECT_EQ(Active(wide, c), 0) << c;
    EXPECT_EQ(Sample(wide, c, 5), 0.0f) << c;
  }
  const uint32_t map = Make(bm::kSndBMapNodeCreate, {allocator(), 0});
  Attach(Source(), map);
  source_.assign(8, std::vector<float>(128, 1.0f));
  const uint32_t out = Block(12, 128);
  Render(map, out);
  EXPECT_EQ(InUse(out), 8u);
  // The map node leaves channels past its eight alone, so the mark survives, whereas the gain node
  // above writes silence there.
  EXPECT_EQ(Sample(out, 8, 0), 9.0f);
}

// ---- map node ----

TEST_F(NodesTest, AMapNodePullsOncePerCycleOfItsConsumers) {
  for (uint32_t consumers : {1u, 2u}) {
    SCOPED_TRACE(std::to_string(consumers) + " consumers");
    // The expected first samples depend on the pull number, so each round starts the count again.
    pulls_ = 0;
    const uint32_t map = Make(bm::kSndBMapNodeCreate, {allocator(), 0});
    rex::Store32(base(), map + 36, 1);  // map 1, 1, 2, ...
    Attach(Source(), map);
    // These buffer nodes are never rendered. They exist to give the map node its number of
    // consumers.
    for (uint32_t k = 0; k < consumers; ++k) Attach(map, Make(bm::kSndBBufferNodeCreate, {allocator(), 0}));
    source_ = {std::vector<float>(128, 4.0f), std::vector<float>(128, 5.0f)};
    // Outputs 0 and 1 both take source channel 1, whose flag is 0. Output 0 showing 0 proves that
    // the flag follows the map and not the output's own index.
    active_ = {1, 0};
    shift_ = 10.0f;
    std::vector<float> firsts;
    for (uint32_t r = 0; r < 3; ++r) {
      const uint32_t out = Block(8, 128);
      Render(map, out);
      EXPECT_EQ(InUse(out), 2u);
      EXPECT_EQ(Active(out, 0), 0);  // source channel 1's flag
      EXPECT_EQ(Active(out, 1), 0);
      EXPECT_EQ(Sample(out, 0, 0), Sample(out, 1, 0));
      // The source has two channels, so output 2 is not written.
      EXPECT_EQ(Sample(out, 2, 0), 9.0f);
      firsts.push_back(Sample(out, 0, 0));
    }
    // With two consumers, renders 1 and 2 share one pull and render 3 starts the next cycle: 2
    // pulls, first samples 5, 5, 15. With one consumer every render pulls: 5, 15, 25.
    EXPECT_EQ(pulls_, consumers == 1 ? 3u : 2u);
    if (consumers == 2) {
      EXPECT_EQ(firsts, (std::vector<float>{5.0f, 5.0f, 15.0f}));
    } else {
      EXPECT_EQ(firsts, (std::vector<float>{5.0f, 15.0f, 25.0f}));
    }
  }
}

// ---- ring and delay ----

TEST_F(NodesTest, RingCapacitiesAreThePowerOfTwoAboveTheLength) {
  struct Case {
    int32_t length;
    uint32_t granule, capacity;
  };
  // The capacity is the smallest power of two greater than the length and not below the granule: 3
  // gives 4, but 4 gives 8. A length of 0 with granule 4 gives 4, -5 counts as 0, and a length
  // over the maximum is cut to it.
  const Case cases[] = {{0, 1, 1}, {3, 1, 4}, {4, 1, 8}, {7, 1, 8}, {8, 1, 16}, {0, 4, 4}, {1, 4, 4}, {5, 4, 8}, {-5, 1, 1},
                        {int32_t(bm::kMaxLineLength) + 100, 1, bm::kMaxLineLength + 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.length) + "/" + std::to_string(c.granule));
    const uint32_t ring = Alloc(28);
    rex::Store32(base(), ring + 24, c.granule);
    if (c.capacity > 1024) FailNthAllocation(1);  // the size only: no 64 MiB block from the kit
    Call(bm::kSndBRingResize, {ring, allocator(), 2, uint32_t(c.length)});
    // The size words are stored even when the allocation fails, so they can be checked in the
    // oversized case too.
    EXPECT_EQ(rex::Load32(base(), ring + 8), c.capacity);
    // Capacity minus one serves as an index mask because the capacity is a power of two: 8 gives
    // 7.
    EXPECT_EQ(rex::Load32(base(), ring + 20), c.capacity - 1);
    if (c.capacity > 1024) {
      EXPECT_EQ(Result(), 0u);
      // Ends the forced failure, so the allocations that follow succeed.
      FailNthAllocation(0);
      continue;
    }
    EXPECT_EQ(Result(), 1u);
    const uint32_t buffer = rex::Load32(base(), ring + 4);
    // The buffer is aligned to one granule of floats, 16 bytes for a granule of 4.
    EXPECT_EQ(buffer % (4 * c.granule), 0u);
    for (uint32_t i = 0; i < c.capacity; ++i) EXPECT_EQ(rex::LoadF32(base(), buffer + 4 * i), 0.0f);
  }
}

// The comb against numpy's model: echoes 1.0, 0.5, 0.25 at 10, 20, 30 for an impulse, over blocks
// whose input goes silent after the first; and length 0 (one frame of delay).
TEST_F(NodesTest, TheDelayNodesCombMatchesTheModel) {
  struct Case {
    float time, feedback;
    uint32_t length;
  };
  // The half frame in 10.5 and 7.5 keeps the product with the rate well away from a whole number,
  // so truncation gives 10 and 7 despite rounding.
  for (const Case& c : {Case{10.5f / kRate, 0.5f, 10}, Case{0.0f, 0.5f, 0}, Case{7.5f / kRate, 0.0f, 7}}) {
    SCOPED_TRACE(std::to_string(c.length));
    const uint32_t delay = Make(bm::kSndBDelayNodeCreate, {allocator(), 0});
    ASSERT_NE(delay, 0u);
    rex::StoreF32(base(), delay + 64, c.time);
    rex::StoreF32(base(), delay + 68, c.feedback);
    // The line length is derived from the time here, so the resize has to follow the stores.
    Call(bm::kSndBDelayNodeResize, {delay});
    ASSERT_EQ(Result(), 1u);
    EXPECT_EQ(rex::Load32(base(), delay + 28 + 12), c.length);
    Attach(Source(), delay);
    std::vector<float> x(384, 0.0f), y;
    x[0] = 1.0f;
    x[1] = 0.25f;
    for (uint32_t b = 0; b < 3; ++b) {
      source_ = {std::vector<float>(x.begin() + 128 * b, x.begin() + 128 * (b + 1))};
      // Only the first block's input is active. The node must keep rendering, and flag its output
      // active, while echoes may remain in the line.
      active_ = {uint8_t(b == 0 ? 1 : 0)};
      const uint32_t out = Block(8, 128);
      Render(delay, out);
      EXPECT_EQ(InUse(out), 1u);
      EXPECT_EQ(Active(out, 0), 1);
      for (uint32_t i = 0; i < 128; ++i) y.push_back(Sample(out, 0, i));
    }
    for (uint32_t i = 128; i < 384; ++i) x[i] = 0.0f;
    rex::testing::OracleFiles files;
    files.WriteFloats("x.f32", x);
    std::FILE* f = std::fopen(files.Path("case.txt").c_str(), "w");
    // Nine significant digits are enough to carry a float through text unchanged.
    std::fprintf(f, "%u %.9g %u\n", c.length, double(c.feedback), 384u);
    std::fclose(f);
    ASSERT_TRUE(rex::testing::RunCommand(std::string("/usr/bin/python3 ") + OUTPUT_ORACLE + " comb " + files.folder().string()));
    const std::vector<float> want = files.ReadFloats("y.f32");
    for (uint32_t i = 0; i < 384; ++i) ASSERT_EQ(y[i], want[i]) << i;
    if (c.length == 10) {
      // The impulse leaves after 10 frames at full level, and each further trip of 10 frames
      // multiplies it by the feedback of 0.5.
      EXPECT_EQ(y[10], 1.0f);
      EXPECT_EQ(y[20], 0.5f);
      EXPECT_EQ(y[30], 0.25f);
    }
  }
}

// Huge, negative and NaN times give bounded line lengths instead of a wrapped conversion.
TEST_F(NodesTest, DelayTimesSaturateIntoTheRingsRange) {
  const uint32_t delay = Make(bm::kSndBDelayNodeCreate, {allocator(), 0});
  for (float t : {-3.0f, std::numeric_limits<float>::quiet_NaN(), 1e30f}) {
    rex::StoreF32(base(), delay + 64, t);
    // NaN compares false here, so only 1e30 has its allocation refused, which avoids a buffer of
    // the maximum length.
    if (t > 1.0f) FailNthAllocation(1);
    Call(bm::kSndBDelayNodeResize, {delay});
    FailNthAllocation(0);
    const uint32_t length = rex::Load32(base(), delay + 28 + 12);
    // Negative and NaN times become 0 and succeed. The huge time stops at the maximum, and the
    // length stays readable although the resize returned 0.
    EXPECT_EQ(length, t > 1.0f ? bm::kMaxLineLength : 0u) << t;
    EXPECT_EQ(Result(), t > 1.0f ? 0u : 1u);
  }
}

// ---- reverb ----

TEST_F(NodesTest, AdjustedLengthsStepPastSmallOddDivisors) {
  // Apart from 0, every result is a prime or a power of two. 9 goes to 11 because 3 divides 9 and
  // 5 divides 10; 14 goes to 16 because 7 divides 14 and 3 divides 15. Between 1000 and 1009 even
  // 1004 = 4 × 251 is passed over.
  const std::pair<uint32_t, uint32_t> cases[] = {{0, 0}, {5, 5}, {6, 7}, {8, 8}, {9, 11}, {14, 16}, {15, 16}, {100, 101}, {1000, 1009}};
  for (const auto& [n, want] : cases) EXPECT_EQ(AdjustedLength(n), want) << n;
}

TEST_F(NodesTest, TheReverbRunsInFourFrameStepsAndRefusesAPartialStep) {
  LaySingle(bm::kTimeScaleK, 1.0f);
  const uint32_t reverb = Make(bm::kSndBReverbNodeCreate, {allocator(), 0});
  ASSERT_NE(reverb, 0u);
  ASSERT_EQ(rex::Load32(base(), reverb + reverb_node::kReady), 1u);
  Attach(Source(), reverb);
  source_ = {Ramp(128, 0.0f, 1.0f)};
  active_ = {0};
  const uint32_t out = Block(8, 128);
  Render(reverb, out);
  // 128 frames in steps of four make 32 steps.
  EXPECT_EQ(reverb_steps_, 32u);
  EXPECT_EQ(InUse(out), 4u);
  for (uint32_t c = 0; c < 4; ++c) EXPECT_EQ(Active(out, c), 1);
  // The source's ramp is 64 at this frame, so a 0 shows that the inactive channel's samples were
  // not used.
  EXPECT_EQ(Sample(out, 3, 64), 0.0f);  // an inactive input runs the steps on zeros
  // 130 frames are not a whole number of steps: the block stays as its source left it.
  reverb_steps_ = 0;
  active_ = {1};
  const uint32_t odd = Block(8, 130);
  Render(reverb, odd);
  EXPECT_EQ(reverb_steps_, 0u);
  // 130 leaves a remainder of 2. The source has already been pulled by then, so its one channel is
  // in the block, and channel 1 keeps its mark.
  EXPECT_EQ(InUse(odd), 1u);
  EXPECT_EQ(Sample(odd, 1, 0), 9.0f);
  // The comb gains: C to the power of time over decay; a comb whose time is the decay time gets C.
  rex::StoreF32(base(), reverb + reverb_node::kCombTimes, 2.0f);
  rex::StoreF32(base(), reverb + reverb_node::kDecayTime, 2.0f);
  // The gains are recomputed only from the stored times, so the update comes after both stores.
  // Here C is 0.001: 0.001 to the power 2 / 2 is 0.001, while a comb time of 1 would give about
  // 0.032.
  Call(bm::kSndBReverbUpdate, {reverb});
  EXPECT_EQ(rex::LoadF32(base(), reverb + reverb_node::kCombGains), 0.001f);
  // The first comb's gain must also reach the third float of the lanes the steps read.
  EXPECT_EQ(rex::LoadF32(base(), reverb + reverb_node::kCombs + reverb_node::kCombGainLanes + 8), 0.001f);
}

// ---- lists ----

TEST_F(NodesTest, ListsLinkNewestFirstAndRefuseForeignNodes) {
  const uint32_t list = Alloc(12), other = Alloc(12);
  const uint32_t a = Alloc(8), b = Alloc(8), c = Alloc(8), stranger = Alloc(8);
  // Each append goes in at the front, so after a, b, c the first is c and the last is still a.
  for (uint32_t n : {a, b, c}) Call(bm::kSndBListAppend, {list, n});
  Call(bm::kSndBListAppend, {other, stranger});
  EXPECT_EQ(rex::Load32(base(), list + sound_b_processing::list::kFirst), c);
  EXPECT_EQ(rex::Load32(base(), list + sound_b_processing::list::kLast), a);
  EXPECT_EQ(rex::Load32(base(), list + sound_b_processing::list::kCount), 3u);
  std::vector<uint32_t> walk;
  for (uint32_t n = rex::Load32(base(), list); n != 0; n = rex::Load32(base(), n + sound_b_processing::list::kNodeNext)) walk.push_back(n);
  EXPECT_EQ(walk, (std::vector<uint32_t>{c, b, a}));
  // The list's third word is its count.
  Call(bm::kSndBThirdWord, {list});
  EXPECT_EQ(Result(), 3u);
  // A node of another list: a notice, and neither list changes.
  Call(bm::kSndBListRemove, {list, stranger});
  EXPECT_EQ(NoticeMessages(), std::vector<uint32_t>{bm::kMsgListRemoveForeign});
  EXPECT_EQ(rex::Load32(base(), list + sound_b_processing::list::kCount), 3u);
  EXPECT_EQ(rex::Load32(base(), other + sound_b_processing::list::kFirst), stranger);
  // The middle one: its neighbours are joined.
  Call(bm::kSndBListRemove, {list, b});
  EXPECT_EQ(rex::Load32(base(), c + sound_b_processing::list::kNodeNext), a);
  EXPECT_EQ(rex::Load32(base(), a + sound_b_processing::list::kNodePrevious), c);
  // The removed node's own link is cleared, so it no longer points into the list.
  EXPECT_EQ(rex::Load32(base(), b + sound_b_processing::list::kNodeNext), 0u);
  EXPECT_EQ(rex::Load32(base(), list + sound_b_processing::list::kCount), 2u);
  // Removing a null node is reported by a notice of its own.
  Call(bm::kSndBListRemove, {list, 0});
  EXPECT_EQ(NoticeMessages().back(), bm::kMsgListRemoveNull);
  // The update list with no manager: the word is cleared and nothing is called.
  const uint32_t word = Alloc(4);
  LayWords(word, {77});
  Call(bm::kSndBUpdateAll2, {word});
  EXPECT_EQ(rex::Load32(base(), word), 0u);
}

}  // namespace
}  // namespace game::audio_b_modules::output
