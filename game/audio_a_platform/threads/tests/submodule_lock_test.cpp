// The sub-module lock: reference-counted life across the driver kinds, and the reports of a lock that
// does not exist.
#include "platform_test.h"

namespace game::audio_a_platform::testing {
namespace {

using rex::Load32;

TEST_F(PlatformTest, SubmoduleLockLivesFromTheFirstStartToTheLastStop) {
  Run(addr::kSndASubsysInit);
  const uint32_t lock = Load32(base(), addr::kSubsysLock);
  ASSERT_NE(lock, 0u);
  Run(addr::kSndASubsysInit);
  Run(addr::kSndASubsysInit);
  Run(addr::kSndASubsysFinish);
  Run(addr::kSndASubsysFinish);
  EXPECT_EQ(Load32(base(), addr::kSubsysLock), lock);
  Run(addr::kSndASubsysLock);  // recursive: the operations nest
  Run(addr::kSndASubsysLock);
  Run(addr::kSndASubsysUnlock);
  Run(addr::kSndASubsysUnlock);
  Run(addr::kSndASubsysFinish);
  EXPECT_EQ(Load32(base(), addr::kSubsysLock), 0u);
  EXPECT_EQ(Load32(base(), addr::kSubsysStarts), 0u);
  EXPECT_TRUE(TakeSink().empty());

  Run(addr::kSndASubsysInit);
  EXPECT_NE(Load32(base(), addr::kSubsysLock), 0u);
  Run(addr::kSndASubsysFinish);
}

TEST_F(PlatformTest, SubmoduleLockWithoutALockReportsAndGoesOn) {
  Call(addr::kSndASubsysLock, {0x1234});
  EXPECT_EQ(Result(), 0x1234u);  // the caller's r3 survives
  Run(addr::kSndASubsysUnlock);
  EXPECT_EQ(TakeSink(), (std::vector<std::string>{TextAt(addr::kTextLockEnterNull), TextAt(addr::kTextSubsysLockEnterFailed),
                                                 TextAt(addr::kTextLockLeaveNull), TextAt(addr::kTextSubsysLockLeaveFailed)}));
}

}  // namespace
}  // namespace game::audio_a_platform::testing
