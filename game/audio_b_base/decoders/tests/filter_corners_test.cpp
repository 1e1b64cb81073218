/*
 * Checks how a filter node takes a new pair of corner frequencies, with the coefficient design and
 * the coefficient copy replaced by fakes that count and record their calls. A test passes a low
 * and a high corner through Set, then reads back what the node stored in guest memory and what the
 * fakes were handed. The node carries eight filters: the first is designed, the other seven take
 * their coefficients from it. A pair of zero corners takes a path of its own, which clears the
 * histories and leaves the coefficients alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/audio_b_base/addresses.h"
#include "game/audio_b_modules/addresses.h"
#include "game/sound_b_processing/addresses.h"
#include "game/sound_b_engine/layouts.h"
#include "rex/guest_access.h"
#include "rex/testing/guest_test.h"

namespace game::audio_b_base::decoders {
namespace {

class FilterCornersTest : public rex::testing::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    node_ = Alloc(sound_b_engine::filter_node::kSize);
    rex::StoreF32(base(), node_ + sound_b_engine::filter_node::kRate, 48000.0f);
    // The design writes recognisable coefficients and vectors into the first filter.
    design_ = &FakeAt(::game::audio_b_modules::addr::kSndBChannelFilterDesign).Does([this](PPCContext& c, uint8_t* b) {
      // The gain equals the number of the design call, so a later read tells which design a
      // filter's coefficients came from: 1.0 means the first.
      ++designs_;
      const uint32_t f = uint32_t(c.r3);
      rex::StoreF32(b, f + sound_b_engine::channel_filter::kGain, float(designs_));
      rex::StoreF32(b, f + sound_b_engine::channel_filter::kB0, 0.5f);
      // With the feedback term subtracted, -0.25 here adds 0.25 of the previous output, the
      // recursion that the kernel vector test works out by hand.
      rex::StoreF32(b, f + sound_b_engine::channel_filter::kA1, -0.25f);
    });
    // Only the gain is carried over, so anything else found equal in filters 1 to 7 did not come
    // through this call.
    copies_ = &FakeAt(::game::sound_b_processing::addr::kSndBFilterCopyCoefs).Does([](PPCContext& c, uint8_t* b) {
      rex::Store32(b, uint32_t(c.r3) + sound_b_engine::channel_filter::kGain, rex::Load32(b, uint32_t(c.r4) + sound_b_engine::channel_filter::kGain));
    });
  }
  uint32_t Filter(uint32_t i) { return node_ + sound_b_engine::filter_node::kFilters + sound_b_engine::channel_filter::kSize * i; }
  void Set(float low, float high) {
    ctx.f1 = low;
    ctx.f2 = high;
    Call(ba::decoders::kSndBFilterNodeSetCorners, {node_});
  }
  float Low() { return rex::LoadF32(base(), node_ + sound_b_engine::filter_node::kCornerLow); }
  float High() { return rex::LoadF32(base(), node_ + sound_b_engine::filter_node::kCornerHigh); }
  // Writes one bit pattern over eight words of output history and eight of input history in each
  // filter, so both a clear and an unwanted write show up.
  void FillHistories(uint32_t word) {
    for (uint32_t i = 0; i < 8; ++i) {
      for (uint32_t k = 0; k < 8; ++k) {
        rex::Store32(base(), Filter(i) + sound_b_engine::channel_filter::kOutputHistory + 4 * k, word);
        rex::Store32(base(), Filter(i) + sound_b_engine::channel_filter::kInputHistory + 4 * k, word);
      }
    }
  }
  bool HistoriesAre(uint32_t word) {
    for (uint32_t i = 0; i < 8; ++i) {
      for (uint32_t k = 0; k < 8; ++k) {
        if (rex::Load32(base(), Filter(i) + sound_b_engine::channel_filter::kOutputHistory + 4 * k) != word) return false;
        if (rex::Load32(base(), Filter(i) + sound_b_engine::channel_filter::kInputHistory + 4 * k) != word) return false;
      }
    }
    return true;
  }

  uint32_t node_ = 0, designs_ = 0;
  rex::testing::Fake* design_ = nullptr;
  rex::testing::Fake* copies_ = nullptr;
};

TEST_F(FilterCornersTest, ClampTable) {
  // Rate 48000: the high corner at most 48000 * 0.5 - 1, at least 20; the low corner at least 1 Hz
  // below it and never below 1.
  struct Case { float low, high, want_low, want_high; };
  const Case cases[] = {
      {100.0f, 5000.0f, 100.0f, 5000.0f},   {100.0f, 30000.0f, 100.0f, 23999.0f},
      {100.0f, 5.0f, 19.0f, 20.0f},         {8000.0f, 4000.0f, 3999.0f, 4000.0f},
      {0.5f, 10.0f, 1.0f, 20.0f},           {-50.0f, 0.0f, 1.0f, 20.0f},
  };
  for (const Case& c : cases) {
    // For 100 and 5, the high corner rises to 20 first and the low corner is then held to 20 - 1 =
    // 19. Bounding the low corner against the unclamped 5 would give 4.
    Set(c.low, c.high);
    EXPECT_EQ(Low(), c.want_low) << c.low << " " << c.high;
    EXPECT_EQ(High(), c.want_high) << c.low << " " << c.high;
    EXPECT_EQ(float(design_->calls().back().f1), 48000.0f);
    // The last two cases both clamp to 1 and 20, so the latest recorded call fits whether or not
    // the repeated pair was designed again.
    EXPECT_EQ(float(design_->calls().back().f2), c.want_low);
    EXPECT_EQ(float(design_->calls().back().f3), c.want_high);
  }
  // A not-a-number corner skips its bounds.
  Set(100.0f, std::nanf(""));
  EXPECT_EQ(Low(), 100.0f);
  EXPECT_TRUE(std::isnan(High()));
  // A gap larger than the high corner leaves the low corner at 1.0, above the high corner.
  rex::StoreF32(base(), ba::decoders::kCornerLowestHigh, 0.5f);
  // 0.6 passes the lowered floor of 0.5, the one hertz gap gives 0.6 - 1 = -0.4, and the floor of
  // 1 is applied last.
  Set(100.0f, 0.6f);
  EXPECT_EQ(Low(), 1.0f);
  EXPECT_EQ(High(), 0.6f);
}

TEST_F(FilterCornersTest, DesignsOnceCopiesToTheOtherSevenAndKeepsHistories) {
  FillHistories(0x3F800000);
  Set(100.0f, 5000.0f);
  // The same pair again must cost nothing: one design and seven copies remain the totals after
  // both calls.
  Set(100.0f, 5000.0f);
  EXPECT_EQ(design_->count(), 1u);
  EXPECT_EQ(design_->calls()[0].r3, Filter(0));
  ASSERT_EQ(copies_->count(), 7u);
  for (uint32_t i = 1; i < 8; ++i) {
    EXPECT_EQ(copies_->calls()[i - 1].r3, Filter(i));
    EXPECT_EQ(copies_->calls()[i - 1].r4, Filter(0));
    EXPECT_EQ(rex::LoadF32(base(), Filter(i) + sound_b_engine::channel_filter::kGain), 1.0f);
    for (uint32_t k = 0; k < sound_b_engine::channel_filter::kVectorBytes; k += 4) {
      // These vectors depend on b0 and a1, which the copy fake leaves out, so they must reach
      // filter i by another way than that call.
      ASSERT_EQ(rex::Load32(base(), Filter(i) + sound_b_engine::channel_filter::kVectors + k), rex::Load32(base(), Filter(0) + sound_b_engine::channel_filter::kVectors + k));
    }
  }
  EXPECT_TRUE(HistoriesAre(0x3F800000));
  Set(200.0f, 5000.0f);
  EXPECT_EQ(design_->count(), 2u);
  EXPECT_TRUE(HistoriesAre(0x3F800000));
}

// The vectors of y = 0.5 x + 0.25 y1 (gain 1): the gain in every lane, and each column the section's
// four outputs to a unit input, e.g. in0 -> 0.5, 0.125, 0.03125, 0.0078125 and y1 -> 0.25, 0.0625, ...
TEST_F(FilterCornersTest, BuildsTheKernelVectorsFromTheDesignedCoefficients) {
  Set(100.0f, 5000.0f);
  auto lanes = [&](uint32_t vector) {
    std::vector<float> v(4);
    // A vector is four floats, 16 bytes. Exact comparison works below because the expected values
    // are zeros and powers of two.
    for (uint32_t l = 0; l < 4; ++l) v[l] = rex::LoadF32(base(), Filter(0) + sound_b_engine::channel_filter::kVectors + 16 * vector + 4 * l);
    return v;
  };
  EXPECT_EQ(lanes(0), std::vector<float>(4, 1.0f));
  EXPECT_EQ(lanes(4), (std::vector<float>{0.5f, 0.125f, 0.03125f, 0.0078125f}));  // in0
  EXPECT_EQ(lanes(1), (std::vector<float>{0.0f, 0.0f, 0.0f, 0.5f}));               // in3
  EXPECT_EQ(lanes(7), (std::vector<float>{0.25f, 0.0625f, 0.015625f, 0.00390625f}));  // y1
  EXPECT_EQ(lanes(5), (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f}));                // x1 (b1 = 0)
}

TEST_F(FilterCornersTest, ZeroCornersClearEveryHistoryEachTime) {
  Set(100.0f, 5000.0f);
  // The second round repeats the same zero pair over refilled histories: unlike a repeated
  // ordinary pair, it must not be skipped as unchanged.
  for (int round = 0; round < 2; ++round) {
    FillHistories(0x40000000);
    Set(0.0f, 0.0f);
    EXPECT_TRUE(HistoriesAre(0));
    EXPECT_EQ(Low(), 0.0f);
    EXPECT_EQ(High(), 0.0f);
  }
  EXPECT_EQ(design_->count(), 1u);
  EXPECT_EQ(rex::LoadF32(base(), Filter(3) + sound_b_engine::channel_filter::kGain), 1.0f);  // coefficients stay
}

}  // namespace
}  // namespace game::audio_b_base::decoders
