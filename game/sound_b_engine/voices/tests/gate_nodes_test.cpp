/*
 * Checks the nodes that hold back or pass on their parent's block, the deleting destructors of
 * five node classes, and the mapping from a level to a filter corner. The gate tests share a
 * scripted parent that counts its renders and marks two channels as written, so a test can tell
 * silence made by the node from a block fetched upstream. The corner test needs no node: it passes
 * a level in f1 and reads the frequency back from f1.
 */
#include <cmath>
#include <sstream>
#include <tuple>

#include "game/audio_b_base/addresses.h"
#include "game/sound_b_engine/testing/engine_test.h"

namespace game::sound_b_engine {
namespace {

class GateNodeTest : public SoundBEngineTest {
 protected:
  void SetUp() override {
    SoundBEngineTest::SetUp();
    parent_ = NewScripted([this](uint32_t, uint32_t bus) {
      ++parent_renders_;
      rex::Store32(base(), bus + sound_b_processing::channel_set::kChannelCount, 2);
      rex::Store8(base(), bus + sound_b_processing::channel_set::kPresence, 1);
      rex::Store8(base(), bus + sound_b_processing::channel_set::kPresence + 1, 1);
    });
    bus_ = NewBus(2, 128);
  }
  // No constructor runs here: the node is bare memory with its class word set, and a test stores
  // the fields it needs. Passing false for linked leaves it without a parent.
  uint32_t NewNode(uint32_t node_class, uint32_t size, bool linked = true) {
    const uint32_t node = Alloc(size);
    rex::Store32(base(), node, node_class);
    if (linked) LinkParent(node, parent_);
    return node;
  }
  uint32_t parent_ = 0, bus_ = 0, parent_renders_ = 0;
};

TEST_F(GateNodeTest, DelayStaysSilentForTheBlocksItsTimeNeeds) {
  // With scale d (milliseconds), rate r and 128-frame blocks the delay holds for the smallest b with
  // b * 128 / r * d >= delayTime; the b-th block is still silent (kept).
  struct Case { float delay_ms, rate; uint32_t silent_blocks; };
  // At 48000 Hz a block lasts 128 / 48000 * 1000 = 2.6667 ms, so 10 ms needs 3.75 blocks, rounded
  // up to 4; 2.67 ms just exceeds one block and needs 2. At 32000 Hz a block lasts 4 ms and 100 ms
  // is exactly 25.
  const Case cases[] = {{10.0f, 48000.0f, 4}, {2.6666667f, 48000.0f, 1}, {2.67f, 48000.0f, 2}, {100.0f, 32000.0f, 25}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.delay_ms);
    const uint32_t node = NewNode(addr::kSndBDelayNodeClass, delay_node::kSize);
    rex::StoreF32(base(), node + delay_node::kDelayTime, c.delay_ms);
    rex::Store32(base(), node + delay_node::kEnabled, 1);
    rex::StoreF32(base(), bus_ + sound_b_processing::channel_set::kSingle76, c.rate);
    parent_renders_ = 0;
    uint32_t silent = 0;
    for (uint32_t b = 0; b < c.silent_blocks + 3; ++b) {
      // The count is cleared before each render, so a produced count of 1 has to come from this
      // call and not from the block before.
      rex::Store32(base(), bus_ + sound_b_processing::channel_set::kChannelCount, 0);
      Call(addr::kSndBDelayNodeRender, {node, bus_});
      if (Produced(bus_) == 1 && WrittenFlag(bus_, 0) == 0 && parent_renders_ == 0) ++silent;
    }
    EXPECT_EQ(silent, c.silent_blocks);
    // Just the three extra blocks reach the parent, and the delay has switched itself off by then.
    EXPECT_EQ(parent_renders_, 3u);
    EXPECT_EQ(rex::Load32(base(), node + delay_node::kEnabled), 0u);
  }
  // Not enabled and without a parent: the bus is left as it was.
  const uint32_t lone = NewNode(addr::kSndBDelayNodeClass, delay_node::kSize, false);
  rex::Store32(base(), bus_ + sound_b_processing::channel_set::kChannelCount, 9);
  Call(addr::kSndBDelayNodeRender, {lone, bus_});
  EXPECT_EQ(Produced(bus_), 9u);
}

TEST_F(GateNodeTest, PauseProducesNothingWithoutAskingItsParent) {
  const uint32_t node = NewNode(addr::kSndBPauseNodeClass, pause_node::kSize);
  rex::Store32(base(), node + pause_node::kPaused, 1);
  // Channel 1 is marked as written beforehand, so the check below proves that the paused node
  // clears the flag itself.
  rex::Store8(base(), bus_ + sound_b_processing::channel_set::kPresence + 1, 1);
  Call(addr::kSndBPauseNodeRender, {node, bus_});
  EXPECT_EQ(parent_renders_, 0u);
  EXPECT_EQ(Produced(bus_), 0u);
  EXPECT_EQ(WrittenFlag(bus_, 0) + WrittenFlag(bus_, 1), 0);
  rex::Store32(base(), node + pause_node::kPaused, 0);
  Call(addr::kSndBPauseNodeRender, {node, bus_});
  EXPECT_EQ(parent_renders_, 1u);
  EXPECT_EQ(Produced(bus_), 2u);
}

TEST_F(GateNodeTest, DeletingDestructorsReleaseOnlyWithFlagBitZero) {
  for (const auto& [node_class, size, del] : {std::tuple{addr::kSndBDelayNodeClass, delay_node::kSize, addr::kSndBDelayNodeDelete},
                                             std::tuple{addr::kSndBPauseNodeClass, pause_node::kSize, addr::kSndBPauseNodeDelete},
                                             std::tuple{addr::kSndBSourceNodeClass, source_node::kSize, addr::kSndBSourceNodeDelete},
                                             std::tuple{addr::kSndBEnvelopeNodeClass, envelope::kSize, addr::kSndBEnvelopeNodeDelete},
                                             std::tuple{addr::kSndBResamplerNodeClass, resampler_node::kSize, addr::kSndBResamplerNodeDelete}}) {
    Call(::game::audio_b_base::addr::kSndBNewMode1, {size, allocator(), 0, 16});
    const uint32_t node = uint32_t(Result());
    Call(del, {node, 0});
    EXPECT_EQ(rex::Load32(base(), node), bp::kSndBRootClass);  // the root destructor body ran
    EXPECT_EQ(live_blocks().count(node), 1u);
    // The first call left the root class in the class word. It is set back so that the second
    // call, which also frees the memory, starts from the node's own class.
    rex::Store32(base(), node, node_class);
    Call(del, {node, 1});
    EXPECT_EQ(Result(), node);
  }
  ExpectNoLeaks();
}

class CornerMappingTest : public SoundBEngineTest {
 protected:
  float Corner(float x) {
    ctx.f1 = x;
    Call(addr::kSndBFilterCornerFromLevel);
    return float(ctx.f1);
  }
};

TEST_F(CornerMappingTest, LogarithmicBetweenTheLimitsAndClampedOutside) {
  if (!rex::testing::HasNumpy()) GTEST_SKIP() << "python3 with numpy is not installed";
  rex::testing::OracleFiles files;
  ASSERT_TRUE(Oracle(files, "corner", "20 20000"));
  std::istringstream want(files.ReadText("corner.txt"));
  for (const float x : {0.0f, 0.5f, 1.0f}) {
    double ideal = 0.0, stepwise = 0.0;
    // The levels must be taken in the order in which the model wrote its lines. With limits 20 and
    // 20000 the law is 20 * 1000^x, so 0.5 gives about 632.46.
    want >> ideal >> stepwise;
    const float got = Corner(x);
    // Within one unit of the last place of the double power taken at the single-precision exponent,
    // and within 1e-6 of the exact geometric law.
    const float ulp = std::nextafter(float(stepwise), INFINITY) - float(stepwise);
    // The rounded power can land slightly above the upper limit, where the node clamps, so the
    // expected value is clamped as well.
    EXPECT_LE(std::fabs(double(got) - std::min(stepwise, 20000.0)), ulp) << x;
    EXPECT_NEAR(got, ideal, 1e-6 * ideal) << x;
  }
  EXPECT_EQ(Corner(-1.0f), 20.0f);
  EXPECT_EQ(Corner(3.0f), 20000.0f);
  // A NaN level passes through the clamps and is not turned into one of the limits.
  EXPECT_TRUE(std::isnan(Corner(std::nanf(""))));
}

}  // namespace
}  // namespace game::sound_b_engine
