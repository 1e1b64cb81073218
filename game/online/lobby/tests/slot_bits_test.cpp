// The slot search and single-bit index against brute force.
#include <bit>

#include "game/online/addresses.h"
#include "rex/testing/guest_test.h"

namespace game::online {
namespace {

class SlotBitsTest : public rex::testing::GuestTest {};

TEST_F(SlotBitsTest, FindFreeMatchesBruteForceOverEveryOccupancyAndStart) {
  const uint32_t word = Alloc(4);
  // Only the low eight bits are slots, so the bits above them must not change the answer whether
  // clear or set.
  for (uint32_t high : {0u, 0xFFFFFF00u}) {
    for (uint32_t occupancy = 0; occupancy < 256; ++occupancy) {
      rex::Store32(base(), word, occupancy | high);
      // Starts of 8, 9 and 0xFFFFFFFF lie past the last slot: the expected loop does not run and
      // the answer stays -1.
      for (uint32_t start : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 0xFFFFFFFFu}) {
        int32_t expected = -1;
        for (uint32_t s = start; s < 8; ++s) {
          if ((occupancy & (1u << s)) == 0) {
            expected = int32_t(s);
            break;
          }
        }
        Call(addr::kSlotBitsFindFree, {word, start});
        ASSERT_EQ(int32_t(Result()), expected) << "occupancy " << occupancy << " start " << start;
      }
    }
  }
  rex::Store32(base(), word, 0xFFFFFFFFu);
  Call(addr::kSlotBitsFindFree, {word, 0});
  EXPECT_EQ(int32_t(Result()), -1);
}

// For a single bit, x - 1 sets just the bits below it: 8 gives 7, whose three ones are index 3.
// Zero wraps to 0xFFFFFFFF and gives 32; with several bits set the result is a plain popcount, 15
// for 0x12345678.
TEST_F(SlotBitsTest, SingleBitIndexIsPopcountOfXMinusOne) {
  std::vector<uint32_t> xs = {0, 1, 2, 0x80000000u, 0xFFFFFFFFu, 0x12345678u};
  for (uint32_t b = 0; b < 32; ++b) xs.push_back(1u << b);
  for (uint32_t x : xs) {
    Call(addr::kSingleBitIndex, {x});
    EXPECT_EQ(Result(), uint32_t(std::popcount(x - 1))) << x;
  }
}

}  // namespace
}  // namespace game::online
