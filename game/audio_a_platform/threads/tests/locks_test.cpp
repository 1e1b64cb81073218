// The lock object: its work-area checks and placement, recursion, and the null lock's reports.
#include <thread>

#include "guest/imports.h"
#include "platform_test.h"

namespace game::audio_a_platform::testing {
namespace {

using rex::Load8;

// Drives the lock's create, enter, leave and destroy through guest calls and reads the results
// from return values, guest memory and the captured error texts. Whether the lock is held is asked
// from a second host thread, because the lock is recursive and its owner would get in again. The
// helper needs a lock that was really created, since it works on the critical section directly.
class LockTest : public PlatformTest {
 protected:
  // Whether a host thread other than the test's could take the lock now (it gives it back at once).
  bool OtherThreadCanTake(uint32_t lock) {
    bool taken = false;
    // The join makes the by-reference captures sound and the answer final before it is read. The
    // leave is on the same thread as the try, as a critical section requires.
    OnHostThread([&](PPCContext& c) {
      taken = rex::CallGuest(c, base(), guest::kRtlTryEnterCriticalSection, {lock}) == 1;
      if (taken) rex::CallGuest(c, base(), guest::kRtlLeaveCriticalSection, {lock});
    }).join();
    return taken;
  }
};

TEST_F(LockTest, CreateChecksTheAreaAndPlacesTheLockAtItsStartRoundedUpToFour) {
  const uint32_t area = Alloc(64);
  struct Case {
    uint32_t area, size, lock;
    uint32_t report;  // 0: none
  } cases[] = {
      {0, 32, 0, addr::kTextLockAreaNull},
      {area, 31, 0, addr::kTextLockAreaTooSmall},
      {area + 2, 32, area + 4, 0},
      {area + 8, 32, area + 8, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.area - area);
    // The filler shows stray writes on either side. For area + 2 the lock covers offsets 4 to 31,
    // so bytes 3 and 32 must still be 0xEE.
    rex::FillGuest(base(), area, 0xEE, 64);
    EXPECT_EQ(Run(addr::kSndALockCreate, {c.area, c.size}), c.lock);
    EXPECT_EQ(TakeSink(), c.report ? std::vector{TextAt(c.report)} : std::vector<std::string>{});
    if (c.lock == 0) continue;
    EXPECT_EQ(Load8(base(), c.lock - 1), 0xEE);
    EXPECT_EQ(Load8(base(), c.lock + lock_object::kSize), 0xEE) << "28 bytes, no more";
    EXPECT_EQ(rex::Load32(base(), c.lock), 0u) << "cleared before it is initialised";
    EXPECT_TRUE(OtherThreadCanTake(c.lock));
  }
}

TEST_F(LockTest, TheOwnerEntersTwiceAndHoldsItUntilTheSecondLeave) {
  const uint32_t lock = Run(addr::kSndALockCreate, {Alloc(32), 32});
  EXPECT_EQ(Run(addr::kSndALockEnter, {lock}), 0u);
  EXPECT_EQ(Run(addr::kSndALockEnter, {lock}), 0u);
  EXPECT_FALSE(OtherThreadCanTake(lock));
  EXPECT_EQ(Run(addr::kSndALockLeave, {lock}), 0u);
  // One leave for two enters still leaves the owner holding it.
  EXPECT_FALSE(OtherThreadCanTake(lock));
  EXPECT_EQ(Run(addr::kSndALockLeave, {lock}), 0u);
  EXPECT_TRUE(OtherThreadCanTake(lock));
  EXPECT_TRUE(TakeSink().empty());

  Call(addr::kSndALockDestroy, {lock});
  for (uint32_t i = 0; i < lock_object::kSize; ++i) ASSERT_EQ(Load8(base(), lock + i), 0u) << i;
}

TEST_F(LockTest, ANullLockIsReportedAndRefused) {
  EXPECT_EQ(int32_t(Run(addr::kSndALockEnter, {0})), -1);
  EXPECT_EQ(int32_t(Run(addr::kSndALockLeave, {0})), -1);
  Call(addr::kSndALockDestroy, {0});
  EXPECT_EQ(TakeSink(), (std::vector{TextAt(addr::kTextLockEnterNull), TextAt(addr::kTextLockLeaveNull),
                                     TextAt(addr::kTextLockDestroyNull)}));
}

}  // namespace
}  // namespace game::audio_a_platform::testing
