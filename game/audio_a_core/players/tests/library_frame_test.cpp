// The library's frame: the counted start and finish, the steps it registers, the players it leaves
// behind, and the refusals of the module entry points.
#include "game/audio_a_core/service_records.h"
#include "library_test.h"

namespace game::audio_a_core::testing {
namespace {

// Runs the library's entry points directly and reads the step table, counters and captured reports
// afterwards. LibraryTest::SetUp has already made one start, so a test here begins with a start
// count of one.
class LibraryFrameTest : public LibraryTest {
 protected:
  // The table is flat, group after group: group 2, slot 1 is entry 2 * kSlots + 1. A result of 0
  // means that no step is registered there.
  uint32_t StepFunction(uint32_t group, uint32_t slot) {
    return rex::Load32(base(), addr::kSteps + (group * step_registry::kSlots + slot) * step_registry::kSlotSize + step_registry::kFunction);
  }
};

TEST_F(LibraryFrameTest, TwoStartsNeedTwoFinishesAndTheLastOneDestroysTheLeftPlayers) {
  EXPECT_EQ(StepFunction(2, 1), addr::kSndAPlayerVoiceStep);
  EXPECT_EQ(StepFunction(4, uint32_t(S32(addr::kHandleStepSlot))), addr::kSndAHandleServiceStep);
  EXPECT_EQ(StepFunction(5, uint32_t(S32(addr::kEmptyStepSlot))), addr::kSndAEmptyStep);
  EXPECT_EQ(S32(addr::kServiceRate), 60);
  EXPECT_EQ(Run(addr::kSndAIsInitialised), 1u);
  const uint32_t player = NewPlayer();
  ASSERT_NE(player, 0u);
  // This is the second start, so the finish after it only brings the count back to one, and the
  // steps and the player must survive.
  Run(addr::kSndAInit);
  Run(addr::kSndAFinish);
  EXPECT_EQ(Run(addr::kSndAIsInitialised), 1u);
  EXPECT_EQ(StepFunction(2, 1), addr::kSndAPlayerVoiceStep);
  EXPECT_EQ(U8(player + player::kInUse), 1);
  // Read before the last finish, so that the checks below look at the entries that were in use,
  // whatever the finish leaves in these two words.
  const uint32_t handle_slot = uint32_t(S32(addr::kHandleStepSlot)), empty_slot = uint32_t(S32(addr::kEmptyStepSlot));
  Run(addr::kSndAFinish);
  EXPECT_EQ(Run(addr::kSndAIsInitialised), 0u);
  EXPECT_EQ(StepFunction(2, 1), 0u);
  EXPECT_EQ(StepFunction(4, handle_slot), 0u);
  EXPECT_EQ(StepFunction(5, empty_slot), 0u);
  EXPECT_TRUE(Cleared(addr::kPlayers, player::kCount * player::kBytes));
  for (uint32_t count : {addr::kPlayerOutputStarts, addr::kRequestQueueStarts, addr::kReaderStarts}) EXPECT_EQ(S32(count), 0);
  // A start after the full finish builds everything again from cleared tables.
  Run(addr::kSndAInit);
  // The player lands in the table's first record, so the one left behind earlier no longer holds
  // it.
  EXPECT_EQ(NewPlayer(), addr::kPlayers);
}

TEST_F(LibraryFrameTest, FinishesOfTheFileLayerAndOutputAreRefusedWhileTheLibraryRuns) {
  TakeSink();
  Run(addr::kSndAFileModuleFinish);
  EXPECT_EQ(RunS(addr::kSndAOutputFinish), -1);
  EXPECT_EQ(TakeSink().size(), 2u);
  EXPECT_EQ(RunS(addr::kSndAOutputInit, {0, 0}), 0);
  EXPECT_EQ(RunS(addr::kSndAOutputInit, {0, 0}), -1);
  // TakeSink empties the list, so this counts only the report of the second, refused start.
  EXPECT_EQ(TakeSink().size(), 1u);
  EXPECT_EQ(RunS(addr::kSndAOutputFinish), -1);  // still refused: the library runs
  Run(addr::kSndAFinish);
  EXPECT_EQ(RunS(addr::kSndAOutputFinish), 0);
  EXPECT_EQ(RunS(addr::kSndAOutputFinish), -1);  // now without a start
  // Drops the report of the refused output finish, so the next count is the file layer's alone.
  TakeSink();
  Run(addr::kSndAFileModuleFinish);
  EXPECT_EQ(TakeSink().size(), 1u);
}

class UnstartedLibraryTest : public LibraryTest {
 protected:
  void SetUp() override {
    // Must come before the base SetUp, which reads the flag; TearDown then skips its finishes too.
    start_library_ = false;
    LibraryTest::SetUp();
  }
};

TEST_F(UnstartedLibraryTest, AFinishWithoutAStartIsANoticeAndNothingElse) {
  Run(addr::kSndAFinish);
  EXPECT_EQ(TakeSink().size(), 1u);
  EXPECT_EQ(S32(addr::kInitCount), 0);
  EXPECT_EQ(S32(addr::kGlobalLockRefs), 0);
}

// The count goes 2, 1, 0 and stays at 0, while the lock word is nonzero as long as one reference
// remains.
TEST_F(UnstartedLibraryTest, ThePrefixListLivesWhileItHasReferences) {
  Run(addr::kSndAPrefixListAcquire);
  Run(addr::kSndAPrefixListAcquire);
  Run(addr::kSndAPrefixListRelease);
  EXPECT_EQ(S32(addr::kPrefixListRefs), 1);
  EXPECT_NE(rex::Load32(base(), ap::kPrefixLock), 0u);
  Run(addr::kSndAPrefixListRelease);
  Run(addr::kSndAPrefixListRelease);  // one too many: the count stays 0
  EXPECT_EQ(S32(addr::kPrefixListRefs), 0);
  EXPECT_EQ(rex::Load32(base(), ap::kPrefixLock), 0u);
}

}  // namespace
}  // namespace game::audio_a_core::testing
