// The network library's random source: requests filled from the host's random source, refused past
// the guest range or with KV_NET_RANDOM_FAIL set (the buffer then unchanged).
#include <cstdlib>
#include <set>

#include "guest/imports.h"
#include "rex/testing/guest_test.h"

namespace guest {
namespace {

class NetRandomTest : public rex::testing::GuestTest {
 protected:
  void TearDown() override {
    unsetenv("KV_NET_RANDOM_FAIL");
    GuestTest::TearDown();
  }
  uint32_t Ask(uint32_t buffer, uint32_t count) {
    Call(kNetXNetRandom, {buffer, count});
    return uint32_t(Result());
  }
};

TEST_F(NetRandomTest, FillsRequestsWithDifferentBytes) {
  const uint32_t buffer = Alloc(64);
  std::set<uint64_t> seen;
  for (int i = 0; i < 8; ++i) {
    ASSERT_EQ(Ask(buffer, 8), 0u);
    seen.insert(rex::Load64(base(), buffer));
  }
  EXPECT_EQ(seen.size(), 8u);  // 8 draws of 64 bits: a repeat would mean no randomness
  EXPECT_EQ(Ask(buffer, 0), 0u);
}

TEST_F(NetRandomTest, FailsWhenSwitchedOffOrOutsideTheGuestRange) {
  const uint32_t buffer = Alloc(16);
  rex::Store32(base(), buffer, 0x12345678);
  setenv("KV_NET_RANDOM_FAIL", "1", 1);
  EXPECT_NE(Ask(buffer, 4), 0u);
  EXPECT_EQ(rex::Load32(base(), buffer), 0x12345678u);
  unsetenv("KV_NET_RANDOM_FAIL");
  EXPECT_NE(Ask(0xFFFFFFF0u, 64), 0u);
  EXPECT_NE(Ask(buffer, 1u << 20), 0u);
  EXPECT_EQ(Ask(buffer, 4), 0u);
}

}  // namespace
}  // namespace guest
