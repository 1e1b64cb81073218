// Plain files through the resource manager: loads equal their source, the queue advances one
// handle per step, the fatal path, and the manager's life.
#include "game/resources/testing/resource_manager_test.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace game::resources::testing {
namespace {

// Takes load handles through their life by guest calls and checks the handle's fields, the queue
// length and the live heap blocks after the steps. Start puts a handle in the queue, Pump makes
// one step, Wait pumps until the handle is done or the manager is fatal, and Release empties the
// handle. The fatal flag belongs to the manager and not to a handle, so one failed open stops the
// other loads too. The last tests cover shutdown with a load still under way and the reference
// count that keeps the manager alive.
TEST_F(ResourceManagerTest, FilesLoadedThroughWaitEqualTheirSource) {
  // The sizes sit around 2048: a single byte, one below, exactly one unit, and 70001, which is 34
  // units plus 369 bytes and so ends in a partial one.
  for (size_t size : {size_t(1), size_t(2047), size_t(2048), size_t(70001)}) {
    SCOPED_TRACE(size);
    const std::string content = Pattern(size);
    WriteFile("data/a.bin", content);
    const uint32_t h = NewHandle();
    ASSERT_EQ(Start(h, "data/a.bin"), 1u);
    EXPECT_EQ(State(h), resource_handle::kQueuedFile);
    EXPECT_EQ(NameAt(h, resource_handle::kName), "data/a.bin");
    EXPECT_EQ(NameAt(h, resource_handle::kPath), "game:\\data/a.bin");
    Wait(h);
    ASSERT_EQ(State(h), resource_handle::kLoaded);
    EXPECT_EQ(Loaded(h), content);
    EXPECT_EQ(Get(h, resource_handle::kFileSlot), 0u) << "the file is closed once read";
    Call(addr::kResourceRelease, {h});
    EXPECT_EQ(State(h), resource_handle::kEmpty);
    EXPECT_EQ(QueueLength(), 0u);
  }
  EXPECT_FALSE(Fatal());
}

TEST_F(ResourceManagerTest, PrefixedNameIsLookedForInItsQFormFirst) {
  // Only hd_a.bin has a counterpart under high/, so handle a must take that one while handle b has
  // to fall back to its plain name.
  std::filesystem::create_directories(HostPath("high"));
  WriteFile("hd_a.bin", "plain");
  WriteFile("high/hd_a.bin", "q form");
  WriteFile("hd_b.bin", "only plain");
  const uint32_t a = NewHandle(), b = NewHandle();
  ASSERT_EQ(Start(a, "hd_a.bin"), 1u);
  ASSERT_EQ(Start(b, "hd_b.bin"), 1u);
  // The choice is made in Start, before any step of the queue. Only the path changes; the name
  // stays as the caller gave it.
  EXPECT_EQ(NameAt(a, resource_handle::kPath), "game:\\high/hd_a.bin");
  EXPECT_EQ(NameAt(a, resource_handle::kName), "hd_a.bin");
  EXPECT_EQ(NameAt(b, resource_handle::kPath), "game:\\hd_b.bin");
  Wait(a);
  Wait(b);
  EXPECT_EQ(Loaded(a), "q form");
  EXPECT_EQ(Loaded(b), "only plain");
}

TEST_F(ResourceManagerTest, StartRefusals) {
  WriteFile("data/a.bin", "x");
  const uint32_t h = NewHandle();
  EXPECT_EQ(Start(h, "data/missing.bin"), 0u);
  EXPECT_EQ(State(h), resource_handle::kEmpty);
  // A refused Start must leave no name copy behind, so the name field is still 0.
  EXPECT_EQ(Get(h, resource_handle::kName), 0u);
  Call(addr::kResourceLoadStartSimple, {h, 0, 6});
  EXPECT_EQ(Result(), 0u);
  ASSERT_EQ(Start(h, "data/a.bin"), 1u);
  EXPECT_EQ(Start(h, "data/a.bin"), 0u) << "a busy handle";
  EXPECT_EQ(QueueLength(), 1u);
  // The refusal stays on to the end of the test, so nothing below this line may need the heap.
  refuse_allocations_ = true;
  EXPECT_EQ(Start(NewHandle(), "data/a.bin"), 0u) << "no heap for the name copies";
  EXPECT_EQ(QueueLength(), 1u);
  EXPECT_FALSE(Fatal());
  // Refusals are reported by the result alone: neither the fatal flag nor the disc error screen is
  // touched.
  EXPECT_EQ(disc_error_->count(), 0u);
}

TEST_F(ResourceManagerTest, QueuedFilesAdvanceOnePerStep) {
  const uint32_t h[3] = {NewHandle(), NewHandle(), NewHandle()};
  for (int i = 0; i < 3; ++i) {
    const std::string name = "data/" + std::to_string(i) + ".bin";
    // The lengths differ (3000, 3001, 3002), so a buffer handed to the wrong handle would show up
    // in the comparison.
    WriteFile(name, Pattern(3000 + i));
    ASSERT_EQ(Start(h[i], name), 1u);
  }
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    Pump();  // opened, buffer made, read started
    EXPECT_EQ(State(h[i]), resource_handle::kReading);
    for (int j = i + 1; j < 3; ++j) EXPECT_EQ(State(h[j]), resource_handle::kQueuedFile);
    // The read runs apart from the pump. Without this wait the second Pump could find it
    // unfinished and leave the handle in kReading.
    WaitForRead(h[i]);
    Pump();  // complete
    EXPECT_EQ(State(h[i]), resource_handle::kLoaded);
    EXPECT_EQ(Loaded(h[i]), Pattern(3000 + i));
  }
}

TEST_F(ResourceManagerTest, CompletionCallbackSeesTheData) {
  WriteFile("data/a.bin", "abc");
  const uint32_t callback = 0x8F11F000;
  auto& on_complete = FakeAt(callback);
  const uint32_t h = NewHandle();
  // Both fields are set before Start, so the test also depends on Start leaving them as they are.
  rex::Store32(base(), h + resource_handle::kOnComplete, callback);
  rex::Store32(base(), h + resource_handle::kCompleteArg, 77);
  ASSERT_EQ(Start(h, "data/a.bin"), 1u);
  Wait(h);
  ASSERT_EQ(on_complete.count(), 1u);
  EXPECT_EQ(on_complete.calls()[0].r3, 77u);
  EXPECT_EQ(on_complete.calls()[0].r4, Get(h, resource_handle::kData));
}

TEST_F(ResourceManagerTest, RestartingALoadedHandleGivesItsBufferNamesAndSlotBack) {
  WriteFile("data/a.bin", Pattern(5000));
  WriteFile("data/b.bin", "second");
  // With a size limit the loaded handle keeps its file open in a slot.
  for (uint32_t limit : {0u, 100u}) {
    SCOPED_TRACE(limit);
    const uint32_t h = NewHandle();
    // Counted before Start, so that name copies and buffers of both loads have to be given back to
    // reach this figure again.
    const size_t before = LiveBlocks();
    ASSERT_EQ(Start(h, "data/a.bin"), 1u);
    // Has to be stored before Wait runs the load. A limit of 0 loads all 5000 bytes, a limit of
    // 100 only the first 100.
    rex::Store32(base(), h + resource_handle::kSizeLimit, limit);
    Wait(h);
    ASSERT_EQ(State(h), resource_handle::kLoaded);
    EXPECT_EQ(Loaded(h), Pattern(limit ? limit : 5000));
    EXPECT_EQ(SlotsInUse(), limit ? 1u : 0u);
    // Unlike a queued handle, a loaded one may be started again without a release; Start itself
    // gives back what the first load held.
    ASSERT_EQ(Start(h, "data/b.bin"), 1u);
    EXPECT_EQ(QueueLength(), 1u) << "queued once";
    Wait(h);
    EXPECT_EQ(Loaded(h), "second");
    Call(addr::kResourceRelease, {h});
    EXPECT_EQ(LiveBlocks(), before);
    EXPECT_EQ(SlotsInUse(), 0u);
  }
}

TEST_F(ResourceManagerTest, ReleaseExWithoutTidyLeavesTheHandleQueuedUntilTheNextStep) {
  WriteFile("data/a.bin", "x");
  const uint32_t h = NewHandle();
  ASSERT_EQ(Start(h, "data/a.bin"), 1u);
  Wait(h);
  // The 0 leaves out the tidying: the handle reads as empty at once, but its queue entry stays
  // until the next Pump drops it.
  Call(addr::kResourceReleaseEx, {h, 0});
  EXPECT_EQ(State(h), resource_handle::kEmpty);
  EXPECT_EQ(QueueLength(), 1u);
  Pump();
  EXPECT_EQ(QueueLength(), 0u);
}

TEST_F(ResourceManagerTest, ReadFailureIsFatalOnceAndStopsThePump) {
  WriteFile("data/a.bin", "x");
  WriteFile("data/b.bin", "y");
  const uint32_t a = NewHandle(), b = NewHandle();
  ASSERT_EQ(Start(a, "data/a.bin"), 1u);
  ASSERT_EQ(Start(b, "data/b.bin"), 1u);
  // Removed only after Start has accepted it, because Start refuses a missing file. This way the
  // failure comes from the pump's open.
  std::filesystem::remove(HostPath("data/a.bin"));
  Wait(a);  // returns: the manager is fatal
  EXPECT_TRUE(Fatal());
  EXPECT_EQ(State(a), resource_handle::kQueuedFile);
  EXPECT_TRUE(Logged("resource: open failed for game:\\data/a.bin"));
  // Handle b is merely queued, yet it counts as failed, since the manager's fatal state answers
  // for every handle.
  Call(addr::kResourceHasFailed, {b});
  EXPECT_EQ(Result(), 1u);
  Wait(b);
  Pump();
  EXPECT_EQ(State(b), resource_handle::kQueuedFile) << "nothing moves after the fatal error";
  EXPECT_EQ(disc_error_->count(), 1u);
  // Asking again reports the failure but must not raise the disc error a second time.
  Call(addr::kResourceReadFailed, {b});
  EXPECT_EQ(Result(), 1u);
  EXPECT_EQ(disc_error_->count(), 1u);
}

TEST_F(ResourceManagerTest, FlushAbortsQueuedHandles) {
  WriteFile("data/a.bin", "x");
  const uint32_t callback = 0x8F11F004;
  auto& on_abort = FakeAt(callback);
  const uint32_t h = NewHandle();
  rex::Store32(base(), h + resource_handle::kOnAbort, callback);
  rex::Store32(base(), h + resource_handle::kAbortArg, 5);
  const size_t before = LiveBlocks();
  ASSERT_EQ(Start(h, "data/a.bin"), 1u);
  Pump();
  ASSERT_EQ(State(h), resource_handle::kReading);
  // The read has ended but no Pump has taken its result, so the shutdown still aborts the handle
  // instead of completing it.
  WaitForRead(h);
  // Kept now because the shutdown empties the handle, while the abort callback must still be given
  // this address.
  const uint32_t data = Get(h, resource_handle::kData);
  Call(addr::kResourceManagerShutdown);
  ASSERT_EQ(on_abort.count(), 1u);
  EXPECT_EQ(on_abort.calls()[0].r3, 5u);
  EXPECT_EQ(on_abort.calls()[0].r4, data);
  EXPECT_EQ(State(h), resource_handle::kEmpty);
  EXPECT_EQ(QueueLength(), 0u);
  EXPECT_EQ(LiveBlocks(), before);
  Call(addr::kResourceManagerShutdown);  // a second shutdown flushes nothing
  EXPECT_EQ(on_abort.count(), 1u);
}

TEST_F(ResourceManagerTest, ManagerLivesFromTheFirstReferenceToTheLast) {
  // The fixture holds one reference; giving it back is enough to end the manager.
  Call(addr::kResourceManagerGuardRelease);
  ASSERT_EQ(rex::Load32(base(), addr::kResourceManagerPointer), 0u);
  EXPECT_EQ(LiveBlocks(), 0u) << "staging and inflate buffers go back with the manager";
  // Sixteen references, one construction. Fifteen releases leave the manager in place and the
  // sixteenth ends it.
  for (int i = 0; i < 16; ++i) Call(addr::kResourceManagerGuardInit);
  EXPECT_EQ(rex::Load32(base(), addr::kResourceManagerPointer), addr::kResourceManagerStorage);
  EXPECT_EQ(LiveBlocks(), 3u) << "constructed once: two staging buffers and the inflate buffer";
  EXPECT_EQ(rex::Load8(base(), manager_ + resource_manager::kStartupPhase), 1u);
  for (int i = 0; i < 15; ++i) Call(addr::kResourceManagerGuardRelease);
  EXPECT_NE(rex::Load32(base(), addr::kResourceManagerPointer), 0u);
  Call(addr::kResourceManagerGuardRelease);
  EXPECT_EQ(rex::Load32(base(), addr::kResourceManagerPointer), 0u);
  EXPECT_EQ(LiveBlocks(), 0u);
}

}  // namespace
}  // namespace game::resources::testing
