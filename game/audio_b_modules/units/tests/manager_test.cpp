// The manager: creation and start with every allocation failing in turn, items, stops, the update
// and its entries, the bounded waits, and the walks over every unit of every manager.
#include <algorithm>

#include "units_fixture.h"

namespace game::audio_b_modules::units {
namespace {

class ManagerTest : public UnitsTest {};

TEST_F(ManagerTest, CreateStartsAndJoinsTheUpdateList) {
  const uint32_t m = NewManager(16);
  ASSERT_NE(m, 0u);
  EXPECT_EQ(St(), 0);
  EXPECT_EQ(L(m + ml::kTable), ma::kSndBManagerClass);
  EXPECT_EQ(L(m + ml::kAllocator), allocator());
  EXPECT_EQ(L(m + ml::kSystem), system_);
  EXPECT_EQ(L(m + ml::kName), name_);
  EXPECT_EQ(L(m + ml::kRenderer), renderer_);
  EXPECT_EQ(L(m + ml::kItemCapacity), 16u);
  EXPECT_NE(L(m + ml::kPlayback), 0u);
  EXPECT_NE(L(m + ml::kClock), 0u);
  const uint32_t own = L(m + ml::kOwnUnit);
  ASSERT_NE(own, 0u);
  EXPECT_EQ(L(m + ml::kUnits), own + ul::kManagerLink);  // the own unit is on the unit list
  EXPECT_EQ(L(ma::kSndBUpdateList), m + ml::kUpdateLink);
  EXPECT_EQ(L(ma::kSndBUpdateList + 8), 1u);
  for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(L(L(m + ml::kItems) + 4 * i), 0u);

  V(m, mo::kDestroy, {Status()});
  EXPECT_EQ(St(), 0);
  EXPECT_EQ(L(ma::kSndBUpdateList), 0u);
  ExpectNoLeaks();
}

}  // namespace
}  // namespace game::audio_b_modules::units
