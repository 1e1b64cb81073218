// StringFormatV with a formatted length no guest string can hold: the guest's allocation failure,
// with no host allocation of that length on the way.
#include "core_test.h"
#include "guest/exceptions.h"
#include "host_allocations.h"

namespace game::core::testing {
namespace {

using StringFormatTest = CoreTest;

TEST_F(StringFormatTest, AWidthNoGuestStringCanHoldEndsInTheGuestsAllocationFailure) {
  auto& allocate = FakeAt(top_level::addr::kOperatorNew).Returns(0);  // no guest heap has 2 GiB to give
  const uint32_t out = Scratch(24), format = Text("%2147483647d"), args = ArgList({7});
  ResetLargestHostAllocation();
  try {
    Call(addr::kStringFormatV, {out, format, args});
    ADD_FAILURE() << "no guest exception";
  } catch (const guest::GuestThrow& e) {
    EXPECT_EQ(e.vtable(), guest::kGuestAllocationFailureVtable);
  }
  ASSERT_EQ(allocate.count(), 1u);
  EXPECT_GE(allocate.calls()[0].r3, 0x80000000u) << "room for the whole text and its terminator";
  EXPECT_LT(LargestHostAllocation(), size_t(1) << 20);
}

}  // namespace
}  // namespace game::core::testing
