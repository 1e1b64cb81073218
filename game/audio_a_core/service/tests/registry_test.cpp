// The global lock's references and the step registry: slots, groups, results and test-and-set.
#include "guest/imports.h"
#include "service_test.h"

namespace game::audio_a_core::testing {
namespace {

using rex::Load32;

// Drives the guest routines for the global lock and the step registry through emulated calls, then
// checks return values, guest memory and the captured sink texts. The lock tests begin with no
// lock reference held, while the registry tests take one registry reference in their set-up. Steps
// are fakes at addresses counted up from this base, and each notes the user word it was given.
// TakeSink empties the captured list, so a check of it covers only the reports made since the
// previous check.
constexpr uint32_t kStep = 0x8FFF0000u;  // step functions of the tests, 4 apart

class GlobalLockTest : public ServiceTest {
 protected:
  // Whether another host thread can take and give back the global lock now (it never blocks).
  bool OtherThreadCanTake() {
    // The probe needs a thread of its own: the lock is recursive, so a try on the thread that
    // holds it would succeed. The join comes before the read, so a plain bool is enough.
    bool taken = false;
    OnHostThread([&](PPCContext& c) {
      const uint32_t lock = Load32(base(), addr::kGlobalLock);
      taken = rex::CallGuest(c, base(), guest::kRtlTryEnterCriticalSection, {lock}) == 1;
      // Gives back only what the probe took, so the lock's depth is unchanged for the steps that
      // follow.
      if (taken) rex::CallGuest(c, base(), guest::kRtlLeaveCriticalSection, {lock});
    }).join();
    return taken;
  }
};

TEST_F(GlobalLockTest, LivesFromTheFirstReferenceToTheLastAndIsRecursive) {
  Call(addr::kSndAGlobalLockAcquire);
  Call(addr::kSndAGlobalLockAcquire);
  Call(addr::kSndAGlobalLockRelease);
  const uint32_t lock = Load32(base(), addr::kGlobalLock);
  EXPECT_EQ(lock, addr::kGlobalLockArea) << "two acquires and one release leave it in place";

  Call(addr::kSndALock);
  Call(addr::kSndALockQueues);
  // The two lock calls enter the same critical section, so the depth is 2 here and 1 after the
  // first unlock. Another thread gets in only at 0.
  EXPECT_FALSE(OtherThreadCanTake());
  Call(addr::kSndAUnlock);
  EXPECT_FALSE(OtherThreadCanTake());
  Call(addr::kSndAUnlockQueues);
  EXPECT_TRUE(OtherThreadCanTake());
  EXPECT_TRUE(TakeSink().empty());

  Call(addr::kSndAGlobalLockRelease);
  EXPECT_EQ(Load32(base(), addr::kGlobalLock), 0u);
  // `lock` still holds the address read earlier, as the pointer word itself is 0 by now. The loop
  // covers seven words, at offsets 0 to 24.
  for (uint32_t i = 0; i < 28; i += 4) EXPECT_EQ(Load32(base(), lock + i), 0u) << i;
  Call(addr::kSndAGlobalLockAcquire);
  EXPECT_EQ(Load32(base(), addr::kGlobalLock), addr::kGlobalLockArea) << "a fresh lock in the same area";
}

TEST_F(GlobalLockTest, WithoutALockEachEnterAndLeaveIsReportedAndTheCallerGoesOn) {
  Call(addr::kSndALock);
  Call(addr::kSndAUnlock);
  // Each call yields two texts, the one about the null lock before the one about the failed global
  // operation, and their order is part of the check.
  EXPECT_EQ(TakeSink(), (std::vector{TextAt(ap::kTextLockEnterNull), TextAt(addr::kTextGlobalLockEnterFailed),
                                     TextAt(ap::kTextLockLeaveNull), TextAt(addr::kTextGlobalLockLeaveFailed)}));
}

class RegistryTest : public ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    Call(addr::kSndARegistryInit);
  }
  uint32_t SlotWord(int32_t group, int32_t slot, uint32_t field) {
    // The slots form one flat array, group after group. With six slots of 12 bytes to a group,
    // slot 4 of group 3 is entry 3 * 6 + 4 = 22, at byte 264.
    return Load32(base(), addr::kSteps + uint32_t(group * step_registry::kSlots + slot) * step_registry::kSlotSize + field);
  }
  int32_t Register(int32_t group, uint32_t fn, uint32_t user = 0, uint32_t name = 0) {
    return int32_t(Run(addr::kSndARegisterStep, {uint32_t(group), fn, user, name}));
  }
  // A step that answers `result` and notes its user word.
  void Step(uint32_t fn, int32_t result) {
    FakeAt(fn).Does([this, result](PPCContext& c, uint8_t*) {
      users_.push_back(uint32_t(c.r3));
      // Sign-extended to the full register, so -2 is returned as 0xFFFFFFFFFFFFFFFE.
      c.r3 = uint64_t(int64_t(result));
    });
  }
  std::vector<uint32_t> users_;
};

TEST_F(RegistryTest, AGroupTakesSixStepsInSlotOrder) {
  const uint32_t name = Text("players");
  // Only slot 2 gets a name of its own. The others pass 0, which lets slot 4 show the default name
  // below.
  for (int32_t s = 0; s < step_registry::kSlots; ++s) EXPECT_EQ(Register(3, kStep + 4 * s, 0x100 + s, s == 2 ? name : 0), s);
  EXPECT_TRUE(TakeSink().empty());
  EXPECT_EQ(Register(3, kStep + 0x40), -1);
  EXPECT_EQ(TakeSink(), std::vector{TextAt(addr::kTextStepGroupFull)});
  EXPECT_EQ(SlotWord(3, 4, step_registry::kFunction), kStep + 16);
  EXPECT_EQ(SlotWord(3, 4, step_registry::kUserWord), 0x104u);
  EXPECT_EQ(SlotWord(3, 4, step_registry::kName), addr::kTextDefaultStepName);
  EXPECT_EQ(SlotWord(3, 2, step_registry::kName), name);

  for (int32_t group : {8, -1}) EXPECT_EQ(Register(group, kStep), -1) << group;
  EXPECT_EQ(TakeSink(), std::vector(2, TextAt(addr::kTextStepGroupOutOfRange)));

  Call(addr::kSndAUnregisterStep, {3, 1});
  EXPECT_EQ(SlotWord(3, 1, step_registry::kFunction), 0u);
  EXPECT_EQ(SlotWord(3, 1, step_registry::kName), 0u);
  EXPECT_EQ(Register(3, kStep + 0x44), 1) << "the freed slot is the first free one";
}

TEST_F(RegistryTest, RegisterAtReplacesATakenSlotWithANoticeAndChecksTheSlotFirst) {
  EXPECT_EQ(Register(5, kStep), 0);
  Call(addr::kSndARegisterStepAt, {5, 0, kStep + 4, 9, 0});
  EXPECT_EQ(TakeSink(), std::vector{TextAt(addr::kTextStepSlotTaken)});
  EXPECT_EQ(SlotWord(5, 0, step_registry::kFunction), kStep + 4);
  EXPECT_EQ(SlotWord(5, 0, step_registry::kUserWord), 9u);
  Call(addr::kSndARegisterStepAt, {5, 3, kStep + 8, 0, 0});
  EXPECT_TRUE(TakeSink().empty()) << "a free slot";

  // Slot 6 and group 9 are both out of range, yet only the slot is reported, so the call ends at
  // its first failed check. The next call has a valid slot and therefore gets as far as the group.
  Call(addr::kSndARegisterStepAt, {9, 6, kStep, 0, 0});
  Call(addr::kSndARegisterStepAt, {9, 0, kStep, 0, 0});
  Call(addr::kSndAUnregisterStep, {uint32_t(-1), 6});
  Call(addr::kSndAUnregisterStep, {uint32_t(-1), 0});
  EXPECT_EQ(TakeSink(), (std::vector{TextAt(addr::kTextStepSlotOutOfRange), TextAt(addr::kTextStepGroupOutOfRange),
                                     TextAt(addr::kTextStepSlotOutOfRange), TextAt(addr::kTextStepGroupOutOfRange)}));
}

TEST_F(RegistryTest, RunningAGroupOrsItsStepsResults) {
  // The values tell OR from a sum: 1 | 4 | 1 is 5, not 6, and 8 | -2 stays -2 because that bit is
  // already set in -2. A group without steps answers 0.
  struct Case {
    std::vector<int32_t> results;
    int32_t expected;
  } cases[] = {{{}, 0}, {{0, 2}, 2}, {{1, 4, 1}, 5}, {{8, -2}, -2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    users_.clear();
    // Empties all six slots, or steps of the previous case would run as well and change both the
    // result and the noted user words.
    for (int32_t s = 0; s < step_registry::kSlots; ++s) Call(addr::kSndAUnregisterStep, {4, uint32_t(s)});
    for (size_t i = 0; i < c.results.size(); ++i) {
      Step(kStep + 4 * uint32_t(i), c.results[i]);
      // Steps go into slots 0, 2 and 4, so the run must pass over empty slots instead of ending at
      // the first one.
      Call(addr::kSndARegisterStepAt, {4, uint32_t(2 * i), kStep + 4 * uint32_t(i), 0x40 + uint32_t(i), 0});
    }
    EXPECT_EQ(int32_t(Run(addr::kSndARunGroup, {4})), c.expected);
    std::vector<uint32_t> expected_users;
    for (size_t i = 0; i < c.results.size(); ++i) expected_users.push_back(0x40 + uint32_t(i));
    EXPECT_EQ(users_, expected_users) << "in slot order, each with its user word";
  }
  // The runners' entries lie 4 apart, so this one is group 4's and takes no argument. The steps of
  // the last case are still registered, hence -2.
  EXPECT_EQ(int32_t(Run(addr::kSndARunGroup0 + 4 * 4)), -2) << "the numbered runner";
}

TEST_F(RegistryTest, TestAndSetIsPlainUntilTheAtomicRoutineIsInstalled) {
  const uint32_t word = Alloc(4);
  EXPECT_EQ(Run(addr::kSndATestAndSet, {word}), 1u);
  EXPECT_EQ(Load32(base(), word), 1u);
  EXPECT_EQ(Run(addr::kSndATestAndSet, {word}), 0u);

  EXPECT_EQ(Run(addr::kSndASetTestAndSet, {addr::kSndAAtomicTestAndSet}), 1u);
  EXPECT_EQ(Run(addr::kSndASetTestAndSet, {addr::kSndAAtomicTestAndSet}), 0u) << "one is installed already";
  // A value of 2 tells a test for 0 from a test for anything other than 1.
  rex::Store32(base(), word, 2);
  EXPECT_EQ(Run(addr::kSndATestAndSet, {word}), 0u) << "the atomic form owns only a word that was 0";
  rex::Store32(base(), word, 0);
  EXPECT_EQ(Run(addr::kSndATestAndSet, {word}), 1u);
  EXPECT_EQ(Run(addr::kSndATestAndSet, {word}), 0u);
}

TEST_F(RegistryTest, TheLastFinishDestroysTheGroupLocksAndClearsEverySlot) {
  // The set-up took the first reference and this takes the second, so the first finish below must
  // leave everything standing.
  Call(addr::kSndARegistryInit);
  Register(7, kStep);
  Call(addr::kSndASetTestAndSet, {addr::kSndAAtomicTestAndSet});
  Call(addr::kSndARegistryFinish);
  EXPECT_EQ(Load32(base(), addr::kGroupLocks + 4 * 7), addr::kGroupLockAreas + 7 * 32) << "one reference left";
  Call(addr::kSndARegistryFinish);
  for (int32_t g = 0; g < step_registry::kGroups; ++g) {
    EXPECT_EQ(Load32(base(), addr::kGroupLocks + 4 * uint32_t(g)), 0u);
    EXPECT_EQ(Load32(base(), addr::kGroupLockAreas + 32 * uint32_t(g) + 16), 0u) << "the lock's bytes cleared";
  }
  EXPECT_EQ(SlotWord(7, 0, step_registry::kFunction), 0u);
  EXPECT_EQ(Load32(base(), addr::kTestAndSetFn), 0u);
  EXPECT_EQ(Load32(base(), addr::kRegistryRefs), 0u);

  // A group lock that cannot be made: a notice, and no reference is taken.
  int made = 0;
  FakeAt(ap::kSndALockCreate).Does([&](PPCContext& c, uint8_t*) {
    // The unsigned subtraction checks both ends at once: an address below the areas wraps to a
    // huge number and fails the comparison.
    const bool group_lock = uint32_t(c.r3) - addr::kGroupLockAreas < 8 * 32;
    // The count rises only for group locks, and the third of them gets 0. Every other request gets
    // its own address back.
    c.r3 = group_lock && ++made == 3 ? 0 : uint32_t(c.r3);
  });
  Call(addr::kSndARegistryInit);
  // The count stops at 3, so the remaining five groups are not tried after the failure.
  EXPECT_EQ(made, 3);
  EXPECT_EQ(TakeSink(), std::vector{TextAt(addr::kTextGroupLockCreateFailed)});
  EXPECT_EQ(Load32(base(), addr::kRegistryRefs), 0u);
}

}  // namespace
}  // namespace game::audio_a_core::testing
