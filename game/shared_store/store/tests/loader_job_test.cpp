/*
 * Drives the loader job step by step on the test thread while its last stage runs on a real guest
 * worker thread. Most tests place the job in a state with SetState, call Step and read the state
 * and running flag back from guest memory. The fakes for mode byte, copy and publish log into
 * events_, so their relative order can be compared. A test that starts a worker has to see it end
 * before returning, because the worker uses the fixture and, where one is set, the test's local
 * gate.
 */
#include <atomic>
#include <cstring>
#include <map>
#include <thread>
#include <tuple>

#include "../src/loader_internal.h"
#include "game/bridges/addresses.h"
#include "game/machine/addresses.h"
#include "guest/exceptions.h"
#include "guest/imports.h"
#include "guest/kernel.h"
#include "guest/threads.h"
#include "loader_fixture.h"
#include "rex/shutdown_hooks.h"

namespace game::shared_store::testing {
namespace {

using namespace loader_job;

static_assert(addr::kMachineDeviceMemoryPublishIfDirty == machine::addr::kDeviceMemoryPublishIfDirty);
static_assert(addr::kBridgeReadByte501460 == bridges::addr::kBridgeReadByte501460);
static_assert(addr::kBridgeWriteByte501460 == bridges::addr::kBridgeWriteByte501460);
static_assert(addr::kBridgeEmuCopyBlockByMode == bridges::addr::kEmuCopyBlockByMode);

class LoaderJobTest : public LoaderTest {
 protected:
  void SetUp() override {
    LoaderTest::SetUp();
    FakeAt(addr::kBridgeReadByte501460).Does([this](PPCContext& c, uint8_t*) { c.r3 = mode_; });
    FakeAt(addr::kBridgeWriteByte501460).Does([this](PPCContext& c, uint8_t*) {
      mode_ = uint8_t(c.r3);
      events_.push_back("mode " + std::to_string(mode_));
    });
    FakeAt(addr::kBridgeEmuCopyBlockByMode).Does([this](PPCContext&, uint8_t*) { events_.push_back("copy"); });
    FakeAt(addr::kMachineDeviceMemoryPublishIfDirty).Does([this](PPCContext&, uint8_t*) { events_.push_back("publish"); });
    // The fake creates a real thread, so worker and test run in parallel, and records the
    // arguments; r3 is recorded but not passed on. A failure answers 0 and leaves created_ at 0.
    FakeAt(guest::kCreateGuestThread).Does([this](PPCContext& c, uint8_t* b) {
      if (fail_create_) {
        c.r3 = 0;
        return;
      }
      created_ = guest::CreateGuestThread(b, uint32_t(c.r4), uint32_t(c.r5), uint32_t(c.r6), uint32_t(c.r7), uint32_t(c.r8));
      create_args_ = {uint32_t(c.r3), uint32_t(c.r4), uint32_t(c.r5), uint32_t(c.r6), uint32_t(c.r7)};
      c.r3 = created_;
    });
    FakeAt(guest::kSetGuestThreadProcessor).Does([this](PPCContext& c, uint8_t*) {
      processor_ = uint32_t(c.r4);
      c.r3 = guest::SetGuestThreadProcessor(uint32_t(c.r3), int32_t(c.r4));
    });
    job_ = Alloc(16);
    LayTable({{0x800300, 0, 0, 0xA}, {0x800200, 0, 0, 0xB}, {0x800100, 0, 0, 0xC}});
    for (uint32_t i = 0; i < 3; ++i) SetOutput(i, {1, 1, 1});
  }

  void TearDown() override {
    // Nothing of a worker may run on into the next test.
    EXPECT_EQ(Workers().Running(), 0u);
    LoaderTest::TearDown();
  }

  uint32_t Step() {
    Call(addr::kLoaderJobStep, {job_});
    return uint32_t(Result());
  }
  uint32_t State() const { return rex::Load32(base(), job_ + kState); }
  uint8_t Running() const { return rex::Load8(base(), job_ + kRunning); }
  void SetState(uint32_t s) { rex::Store32(base(), job_ + kState, s); }

  // Steps state 8 until the worker hands over; the worker ends on its own.
  void StepUntilDone() {
    // A step in state 8 answers 1, including the one that ends the job. The job can be done before
    // the worker's thread is gone, so the running count is awaited as well.
    while (State() == 8) {
      ASSERT_EQ(Step(), 1u);
      std::this_thread::yield();
    }
    EXPECT_EQ(State(), kDone);
    while (Workers().Running() != 0) std::this_thread::yield();
  }

  // None of the modes the job sets on its way (0, 2, 1), so a final "mode 7" proves the restore.
  uint8_t mode_ = 7;
  std::vector<std::string> events_;
  bool fail_create_ = false;
  uint32_t created_ = 0, processor_ = 0xFFFF;
  std::array<uint32_t, 5> create_args_{};
  uint32_t job_ = 0;
};

TEST_F(LoaderJobTest, RunsTheSetsInTurnThenTheWorkerAndRestoresTheModeByte) {
  Call(addr::kLoaderJobReset);
  ASSERT_EQ(Result(), addr::kLoaderJob);
  // kLoaderStep is called without a job and works on the global one, so the helpers have to read
  // that job from here on.
  job_ = addr::kLoaderJob;
  // Junk in the colour block makes the comparison below depend on state 0 having copied the table.
  rex::FillGuest(base(), buffer_ + buffer::kColourBlock, 0xEE, buffer::kColourBlockSize);
  std::map<uint32_t, uint32_t> steps_in;
  uint32_t calls = 0;
  while (true) {
    const uint32_t state = State();
    if (state == 8) break;
    Call(addr::kLoaderStep);
    ASSERT_EQ(Result(), 1u) << "state " << state;
    ++steps_in[state];
    if (state == 1) {
      EXPECT_EQ(events_, (std::vector<std::string>{"mode 0", "copy", "publish"}));
    }
    // Reaching state 8 takes 370 steps in all; the limit ends the test if the job gets stuck.
    ASSERT_LT(++calls, 1000u);
  }
  // The counts fit five entries a step: 310, 937 and 587 entries need 62, 188 and 118 steps, and
  // one of each falls into the single-step state before (1, 3 and 5).
  EXPECT_EQ(steps_in, (std::map<uint32_t, uint32_t>{{0, 1}, {1, 1}, {2, 61}, {3, 1}, {4, 187}, {5, 1}, {6, 117}, {7, 1}}));
  EXPECT_EQ(events_, (std::vector<std::string>{"mode 0", "copy", "publish", "mode 2", "copy", "publish", "mode 1", "copy",
                                               "publish", "mode 7"}));
  // State 0 primed the buffer with the image's initial tables.
  for (const auto& [offset, source, size] :
       {std::tuple{buffer::kColourBlock, addr::kInitialColourBlock, buffer::kColourBlockSize},
        std::tuple{buffer::kIntensityTables, addr::kInitialIntensityTables, buffer::kIntensityTablesSize}}) {
    EXPECT_EQ(std::memcmp(rex::HostPtr(base(), buffer_ + offset), rex::HostPtr(base(), source), size), 0);
  }
  EXPECT_EQ(rex::Load32(base(), buffer_ + buffer::kCurrentSet), Set(0));
  EXPECT_EQ(SetCount(0), 310u);
  EXPECT_EQ(SetCount(1), 937u);
  EXPECT_EQ(SetCount(2), 587u);
  StepUntilDone();
  EXPECT_EQ(Cache().size(), 3u);
  Call(addr::kLoaderStep);
  EXPECT_EQ(Result(), 0u);
}

TEST_F(LoaderJobTest, StartsThePinnedWorkerHoldsStateEightWhileItRunsAndClosesItsHandle) {
  rex::testing::Gate gate;
  gate.Close();
  converter_.set_gate(&gate);
  SetState(7);
  EXPECT_EQ(Step(), 1u);
  EXPECT_EQ(State(), 8u);
  EXPECT_EQ(create_args_, (std::array<uint32_t, 5>{0, 0, addr::kLoaderWorkerThread, job_, guest::kCreateThreadSuspended}));
  EXPECT_EQ(processor_, 3u);
  EXPECT_EQ(guest::HandleRef<rex::system::XObject>(created_).object(), nullptr) << "the handle is closed";
  // From here the worker is known to stand at the gate after its first model, so the steps below
  // meet a running worker, not one that has yet to start or has ended.
  gate.WaitArrived(1);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(Step(), 1u);
    EXPECT_EQ(State(), 8u);
    EXPECT_EQ(Running(), 1u);
  }
  // One model is already converted, yet no record shows while the worker is held.
  EXPECT_TRUE(Cache().empty());
  gate.Open();
  StepUntilDone();
  EXPECT_EQ(Running(), 0u);
  EXPECT_EQ(Cache().size(), 3u);
  EXPECT_EQ(Step(), 0u);
}

TEST_F(LoaderJobTest, DoneJobsAnswerZeroAndChangeNothing) {
  for (const uint32_t state : {9u, 10u, 0xFFFFFFFFu}) {
    SetState(state);
    // Set beforehand, so that a step which cleared the flag would show.
    rex::Store8(base(), job_ + kRunning, 1);
    EXPECT_EQ(Step(), 0u) << state;
    EXPECT_EQ(State(), state);
    EXPECT_EQ(Running(), 1u);
  }
  EXPECT_TRUE(events_.empty());
}

TEST_F(LoaderJobTest, AFailedThreadCreationEndsTheJobAtOnce) {
  fail_create_ = true;
  SetState(7);
  // The failing step itself still answers 1; the end shows in the answer of the next one.
  EXPECT_EQ(Step(), 1u);
  EXPECT_EQ(State(), kDone);
  EXPECT_EQ(Running(), 0u);
  EXPECT_EQ(Step(), 0u);
  EXPECT_EQ(convert_->count(), 0u);
}

TEST_F(LoaderJobTest, WithoutTheSharedBufferTheJobEndsWithoutWritingIt) {
  rex::Store32(base(), addr::kSharedBufferAddress, 0);
  // One state each for priming, preparing a set and starting the worker; created_ staying 0 shows
  // that state 7 made no thread.
  for (const uint32_t state : {0u, 4u, 7u}) {
    SetState(state);
    EXPECT_EQ(Step(), 1u);
    EXPECT_EQ(State(), kDone);
  }
  EXPECT_TRUE(events_.empty());
  EXPECT_EQ(created_, 0u);
  EXPECT_TRUE(LoggedPart("no shared buffer"));
}

TEST_F(LoaderJobTest, AnExceptionInTheWorkerClearsTheFlagAndIsLogged) {
  // Before the blocks are touched: the previous cache stays. During conversion: the blocks the
  // previous cache lay in are gone, so it is emptied.
  for (const bool during_conversion : {false, true}) {
    SCOPED_TRACE(during_conversion);
    SetState(7);
    Step();
    StepUntilDone();
    ASSERT_EQ(Cache().size(), 3u);
    // Without this the second round could match the failure line of the first.
    ClearLog();
    if (during_conversion) {
      convert_->Does([](PPCContext& c, uint8_t* b) { guest::ThrowAllocationFailure(c, b); });
    } else {
      table_fake_->Does([](PPCContext& c, uint8_t* b) { guest::ThrowLengthError(c, b); });
    }
    SetState(7);
    EXPECT_EQ(Step(), 1u);
    StepUntilDone();
    EXPECT_EQ(Running(), 0u);
    EXPECT_EQ(Cache().size(), during_conversion ? 0u : 3u);
    EXPECT_TRUE(LoggedPart("the loader worker failed"));
    // The next round begins with a load that must succeed, so both fakes go back to normal, which
    // can be done here because the worker has ended.
    table_fake_->Does([this](PPCContext& c, uint8_t*) { c.r3 = table_; });
    convert_->Does([this](PPCContext& c, uint8_t* b) { converter_.Convert(c, b); });
  }
}

TEST_F(LoaderJobTest, TeardownStopsAWorkerAtItsNextModelAndJoinsIt) {
  rex::testing::Gate gate;
  gate.Close();
  converter_.set_gate(&gate);
  SetState(7);
  Step();
  gate.WaitArrived(1);
  // The hooks wait for the worker, which stands at the gate, so running them on this thread would
  // block for good.
  std::thread teardown([this] { rex::system::RunShutdownHooks(kernel()); });
  while (!Workers().StopRequested()) std::this_thread::yield();
  // Opened once the stop request is visible; any earlier, the worker could go on to a second model
  // and the count below would exceed 1.
  gate.Open();
  teardown.join();
  EXPECT_EQ(Workers().Running(), 0u);
  EXPECT_EQ(convert_->count(), 1u) << "no model after the one under way";
  EXPECT_EQ(Running(), 0u);
  EXPECT_TRUE(Cache().empty());
}

}  // namespace
}  // namespace game::shared_store::testing
