// The machine task over the real registry: its start, its machine frames per logic step, its draw
// order, and pause, suspend, resume and the one-frame run.

#include <string>
#include <vector>

#include "game/assets/addresses.h"
#include "game/bridges/addresses.h"
#include "game/emu_hooks/addresses.h"
#include "game/machine/addresses.h"
#include "game/resources/addresses.h"
#include "game/text_draw/addresses.h"
#include "game/top_level/tasks_layout.h"
#include "game/top_level/testing/registry_fixture.h"

namespace game::top_level {
namespace {

using namespace registry_object;
using Strings = std::vector<std::string>;

class MachineTaskTest : public testing::RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    const std::pair<uint32_t, const char*> neighbours[] = {
        {machine::addr::kMachineSetRunning, "running"},
        {assets::addr::kEmptyDebugMessage, "empty"},
        {resources::addr::kSpriteSlotResetAll, "slotsReset"},
        {bridges::addr::kBridgeFramePre, "pre"},
        {machine::addr::kDeviceRunFrame, "frame"},
        {bridges::addr::kBridgeFramePost, "post"},
        {text_draw::addr::kListOwnerShowPending, "show"},
        {text_draw::addr::kListOwnerResetAll, "listReset"},
        {resources::addr::kSpriteSlotDestroyAll, "slotsRelease"},
        {machine::addr::kMachineDrawFrame, "draw"},
        {resources::addr::kSpriteSlotDrawAll, "slotsDraw"},
        {text_draw::addr::kListOwnerQueueDraw, "queue"},
        {emu_hooks::addr::kMachineDisplayStep, "mode"},
    };
    for (const auto& [address, name] : neighbours) {
      FakeAt(address).Does([this, name = std::string(name)](PPCContext&, uint8_t*) { log_.push_back(name); });
    }
    Call(addr::kRegistryObjectConstruct, {kTask});
    rex::Store32(base(), kTask, addr::kMachineTaskVtable);
    rex::StoreString(base(), addr::kMachineTaskName, "machine");
  }

  bool Ask(uint32_t entry, uint32_t arg = 0) {
    Call(entry, {arg});
    return (Result() & 0xFF) != 0;
  }
  // A frame on a registered, running task, with the log of the start frame dropped.
  void Running() {
    ASSERT_TRUE(Ask(addr::kMachineTaskRegister));
    Frame();
    TakeLog();
  }
  int32_t RunMode() { return Word(kTask, kRunMode); }
  bool Marked() { return rex::Load8(base(), kTask + machine_task::kRunOneFrame) != 0; }

  static constexpr uint32_t kTask = addr::kMachineTask;
};

TEST_F(MachineTaskTest, StartsFixedRateAndRunsOneMachineFramePerLogicStep) {
  rex::Store8(base(), kTask + machine_task::kRunOneFrame, 1);
  ASSERT_TRUE(Ask(addr::kMachineTaskRegister));
  EXPECT_EQ(Word(kTask, kParent), 0);
  EXPECT_EQ(Word(kTask, kPriority), 2);
  Frame();
  const Strings frame = {"pre", "frame", "post", "show"};
  const Strings draw = {"draw", "slotsDraw", "queue", "mode"};
  Strings first = {"running", "empty", "slotsReset"};
  first.insert(first.end(), frame.begin(), frame.end());
  first.insert(first.end(), draw.begin(), draw.end());
  EXPECT_EQ(TakeLog(), first) << "started and updated in the same update call";
  EXPECT_EQ(rex::Load8(base(), kTask + kFixedRate), 1);
  EXPECT_FALSE(Marked());

  for (int32_t steps : {0, 1, 2}) {
    SetSteps(steps);
    Frame();
    Strings want;
    for (int32_t i = 0; i < steps; ++i) want.insert(want.end(), frame.begin(), frame.end());
    want.insert(want.end(), draw.begin(), draw.end());
    EXPECT_EQ(TakeLog(), want) << steps << " logic steps";
  }
}

TEST_F(MachineTaskTest, EntryPointsFollowTheStateTable) {
  EXPECT_FALSE(Ask(addr::kMachineTaskSetPaused, 1)) << "a task that is not listed refuses";
  EXPECT_FALSE(Ask(addr::kMachineTaskIsSuspended));
  Running();
  EXPECT_EQ(Word(kTask, kLifeState), kLifeRunning);
  EXPECT_EQ(RunMode(), kRunActive);

  struct Row {
    uint32_t entry, arg;
    bool accepted;
    int32_t run_mode;
    Strings log;
  };
  const Strings frame = {"pre", "frame", "post", "show"};
  const Strings draw = {"draw", "slotsDraw", "queue", "mode"};
  Strings both = frame;
  both.insert(both.end(), draw.begin(), draw.end());
  const Row rows[] = {
      {addr::kMachineTaskSetPaused, 0x100, false, kRunActive, both},  // only the low byte counts: resume
      {addr::kMachineTaskSetPaused, 1, true, kRunPaused, draw},
      {addr::kMachineTaskSetSuspended, 1, true, kRunSuspended, {}},
      {addr::kMachineTaskSetSuspended, 1, false, kRunSuspended, {}},
      {addr::kMachineTaskSetPaused, 1, true, kRunPaused, draw},
      {addr::kMachineTaskSetSuspended, 0, true, kRunActive, both},
      {addr::kMachineTaskSetSuspended, 0, false, kRunActive, both},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(Ask(r.entry, r.arg), r.accepted) << std::hex << r.entry << " " << r.arg;
    Frame();
    EXPECT_EQ(RunMode(), r.run_mode) << std::hex << r.entry << " " << r.arg;
    EXPECT_EQ(TakeLog(), r.log) << std::hex << r.entry << " " << r.arg;
    EXPECT_EQ(Ask(addr::kMachineTaskIsSuspended), r.run_mode == kRunSuspended);
  }

  EXPECT_TRUE(Ask(addr::kRegistryRequestEnd, kTask));
  Frame();
  EXPECT_EQ(TakeLog(), (Strings{"listReset", "slotsRelease"}));
  EXPECT_EQ(Word(kTask, kLifeState), kLifeEnding);
  Frame();
  EXPECT_EQ(Count(), 0u);
}

TEST_F(MachineTaskTest, OneFrameRunUpdatesFrameKPlusOneAndPausesAgain) {
  Running();
  ASSERT_TRUE(Ask(addr::kMachineTaskSetPaused, 1));
  Frame();
  TakeLog();
  // Frame k: the mark is posted during the frame's update pass (from a neighbour's update).
  EXPECT_TRUE(Ask(addr::kMachineTaskResumeMarked));
  EXPECT_TRUE(Marked());
  Call(addr::kRegistryDrawPassA);
  Call(addr::kRegistryDrawPassB);
  EXPECT_EQ(RunMode(), kRunPaused) << "still paused until the next apply phase";
  TakeLog();
  // Frame k + 1: resumed, updated as many times as the frame has logic steps, paused in its late draw.
  SetSteps(2);
  Frame();
  EXPECT_EQ(TakeLog(), (Strings{"pre", "frame", "post", "show", "pre", "frame", "post", "show", "draw",
                                "slotsDraw", "queue", "mode"}));
  EXPECT_FALSE(Marked());
  // Frame k + 2: paused again, drawn only.
  Frame();
  EXPECT_EQ(RunMode(), kRunPaused);
  EXPECT_EQ(TakeLog(), (Strings{"draw", "slotsDraw", "queue", "mode"}));
}

TEST_F(MachineTaskTest, ResumeMarkedOnSuspendedAndActiveTasks) {
  Running();
  // Active: the resume is refused, yet the mark makes the late draw pause the task.
  EXPECT_FALSE(Ask(addr::kMachineTaskResumeMarked));
  EXPECT_TRUE(Marked());
  Frame();
  EXPECT_FALSE(Marked());
  Frame();
  EXPECT_EQ(RunMode(), kRunPaused);

  // Suspended: answers 1 and changes nothing; a mark left over is cleared by the late draw (the
  // registry draws no suspended task, so the step is called directly).
  ASSERT_TRUE(Ask(addr::kMachineTaskSetSuspended, 1));
  Frame();
  rex::Store8(base(), kTask + machine_task::kRunOneFrame, 0);
  EXPECT_TRUE(Ask(addr::kMachineTaskResumeMarked));
  EXPECT_FALSE(Marked());
  EXPECT_EQ(Word(kTask, kPendingRequest), kReqNone);
  rex::Store8(base(), kTask + machine_task::kRunOneFrame, 1);
  Call(addr::kMachineTaskLateDraw, {kTask});
  EXPECT_FALSE(Marked());
  TakeLog();
  Frame();
  EXPECT_EQ(RunMode(), kRunSuspended);
  EXPECT_EQ(TakeLog(), Strings{});
}

}  // namespace
}  // namespace game::top_level
