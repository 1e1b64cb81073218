// Callback records and the random source: calls through a record, static records made once with
// one exit registration, and the random routine's range and replay from a seed.
#include <algorithm>

#include "guest/startup.h"
#include "game/sound_b_engine/testing/engine_test.h"

namespace game::sound_b_engine {
namespace {

class CallbacksTest : public SoundBEngineTest {
 protected:
  uint32_t CallR(uint32_t address, std::initializer_list<uint64_t> args = {}) {
    Call(address, args);
    return uint32_t(Result());
  }
};

TEST_F(CallbacksTest, InvokeCallsTheRecordsFunctionOnlyWhenSet) {
  rex::testing::Fake& fn = FakeAt(kTestWindow + 0x20);
  const uint32_t record = Alloc(8);
  LayWords(record, {kTestWindow + 0x20, 0xBEEF});
  Call(addr::kSndBInvokeCallback, {record, 77});
  ASSERT_EQ(fn.count(), 1u);
  EXPECT_EQ(uint32_t(fn.calls()[0].r3), 77u);
  EXPECT_EQ(uint32_t(fn.calls()[0].r4), 0xBEEFu);
  FakeAt(guest::kRegisterAtExit).Returns(0);
  Call(addr::kSndBInvokeCallback, {CallR(addr::kSndBGetNullCallback), 5});
  EXPECT_EQ(fn.count(), 1u);
}

TEST_F(CallbacksTest, StaticRecordsAreMadeOnceAndRegisteredForExit) {
  rex::testing::Fake& at_exit = FakeAt(guest::kRegisterAtExit).Returns(0);
  const uint32_t null1 = CallR(addr::kSndBGetNullCallback), null2 = CallR(addr::kSndBGetNullCallback);
  EXPECT_EQ(null1, addr::kSndBStaticRecord);
  EXPECT_EQ(null2, null1);
  EXPECT_EQ(rex::Load32(base(), null1), 0u);
  const uint32_t random = CallR(addr::kSndBGetRandomSource);
  EXPECT_EQ(rex::Load32(base(), random), addr::kSndBRandomFunction);
  EXPECT_EQ(rex::Load32(base(), random + 4), 0x7FFFu);
  rex::Store32(base(), random + 4, 9);  // filled only once: a second call keeps what is there
  EXPECT_EQ(CallR(addr::kSndBGetRandomSource), random);
  EXPECT_EQ(rex::Load32(base(), random + 4), 9u);
  ASSERT_EQ(at_exit.count(), 2u);
  EXPECT_EQ(uint32_t(at_exit.calls()[0].r3), addr::kSndBNullCallbackAtExit);
  EXPECT_EQ(uint32_t(at_exit.calls()[1].r3), addr::kSndBRandomSourceAtExit);
}

TEST_F(CallbacksTest, RandomValuesStayInRangeAndReplayFromTheSeed) {
  auto draw = [&](uint32_t seed, uint32_t range, int n) {
    rex::Store32(base(), addr::kSndBRandomState, seed);
    std::vector<uint32_t> v;
    for (int i = 0; i < n; ++i) v.push_back(CallR(addr::kSndBRandomFunction, {range}));
    return v;
  };
  const auto a = draw(12345, 0x7FFF, 4000);
  EXPECT_EQ(draw(12345, 0x7FFF, 4000), a);
  EXPECT_NE(draw(54321, 0x7FFF, 4000), a);
  uint32_t lo = 0, hi = 0;
  for (uint32_t x : a) {
    ASSERT_LE(x, 0x7FFFu);
    lo += x < 0x4000;
    hi += x >= 0x4000;
  }
  EXPECT_GT(lo, 1800u);  // both halves of the range are drawn about equally
  EXPECT_GT(hi, 1800u);
  for (uint32_t x : draw(7, 1, 200)) ASSERT_LE(x, 1u);
  for (uint32_t x : draw(0, 0, 10)) ASSERT_EQ(x, 0u);  // an unseeded state still draws
  const auto six = draw(99, 5, 600);
  for (uint32_t k = 0; k <= 5; ++k) EXPECT_GT(std::count(six.begin(), six.end(), k), 50) << k;
}

}  // namespace
}  // namespace game::sound_b_engine
