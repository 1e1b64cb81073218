// The two trace wrappers that stand over audio library B's routines: each call is counted once and
// the routine's own result comes back unchanged.
#include "game/audio_b_base/addresses.h"
#include "game/audio_b_base/layouts.h"
#include "kv_d3d9_trace/kv_d3d9_trace.h"
#include "rex/testing/guest_test.h"

namespace d3d9_feeds {
namespace {

class AudioBTraceTest : public rex::testing::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    kv_d3d9_trace::testing::ResetTrace();
  }
};

TEST_F(AudioBTraceTest, TypedReadsAndQueueHeapSizesAreCountedOnceEach) {
  constexpr uint32_t kRead = kv_d3d9_trace::TraceIdOf(game::ba::kSndBUtfReadTyped);
  constexpr uint32_t kHeapSize = kv_d3d9_trace::TraceIdOf(game::ba::kSndBRegionQueueHeapSizeEx);
  static_assert(kRead == 118 && kHeapSize == 119);
  const uint32_t table = Alloc(game::audio_b_base::utf::kTableSize), source = Alloc(8), value = Alloc(game::audio_b_base::utf::kValueSize);
  LayWords(source, {0x12345678});
  Call(game::ba::kSndBUtfReadTyped, {table, source, game::audio_b_base::utf::kU32, value});
  EXPECT_EQ(rex::Load8(base(), value), game::audio_b_base::utf::kU32);
  EXPECT_EQ(rex::Load32(base(), value + game::audio_b_base::utf::kValue), 0x12345678u);
  EXPECT_EQ(kv_d3d9_trace::testing::CallCount(kRead), 1u);

  // The plain heap-size query reaches the body only through the wrapper.
  Call(game::ba::kSndBRegionQueueHeapSize, {1, 6});
  EXPECT_EQ(Result(), 48u + 16 * 6 + 8 + 88);
  EXPECT_EQ(kv_d3d9_trace::testing::CallCount(kHeapSize), 1u);
  EXPECT_EQ(kv_d3d9_trace::testing::CallCount(kRead), 1u);
}

}  // namespace
}  // namespace d3d9_feeds
