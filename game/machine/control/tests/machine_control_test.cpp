// The machine's life through recording fakes: staged start-up, the ordered reset with its settings
// record, the per-step run, the restart, the control block's accessors and the service routines.
#include <string>
#include <vector>

#include "../../bus/tests/machine_test_support.h"
#include "game/bridges/addresses.h"
#include "game/cpu/addresses.h"
#include "game/emu_hooks/addresses.h"
#include "game/resources/addresses.h"
#include "game/services/addresses.h"
#include "game/sound/addresses.h"
#include "game/top_level/heap_addresses.h"

namespace game::machine::testing {
namespace {

using rex::testing::Fake;

// Follows the machine from cleared control block to running steps, with fakes standing in for the
// devices, CPU, sound and settings. Most fakes append a name to one shared list, so a test can
// compare the exact order of calls across subsystems. Results are also checked in the control
// block itself, whose words and bytes hold the stage, flags, step counter and halt word. Start-up
// is called repeatedly until it answers 1, and it ends in the reset; a restart ends in that same
// reset.
constexpr uint32_t kBlock = addr::kMachineControlBlock;

class MachineControlTest : public MachineTest {
 protected:
  // Puts a fake at the address that notes its name in the shared order of calls.
  Fake& Record(uint32_t address, std::string name, uint64_t result = 0) {
    // The name and result are captured by value because the fake runs long after this helper has
    // returned.
    return FakeAt(address).Does([this, name, result](PPCContext& c, uint8_t*) {
      order_.push_back(name);
      c.r3 = result;
    });
  }
  uint8_t Byte(uint32_t offset) { return rex::Load8(base(), kBlock + offset); }
  uint32_t Word(uint32_t offset) { return rex::Load32(base(), kBlock + offset); }

  std::vector<std::string> order_;
};

TEST_F(MachineControlTest, StartUpWaitsForTheImagesThenSetsUpHooksAndResetsInOneCall) {
  Record(addr::kEmuBlocksAllocate, "allocate");
  Record(addr::kEmuImagesLoadStart, "load start");
  int busy = 3;
  FakeAt(addr::kEmuImagesLoadFinish).Does([&](PPCContext& c, uint8_t*) {
    order_.push_back("finish");
    // Counting down from 3 gives three unfinished answers, then 1 on the fourth poll.
    c.r3 = --busy < 0 ? 1 : 0;
  });
  Record(emu_hooks::addr::kInstallHooks, "hooks");
  Record(addr::kMachineReset, "reset");
  LayWords(kBlock, {7, 0, 0x01010100, 9, 0, 1});  // a previous run's stage, flags, counter and halt word
  Call(addr::kMachineControlClear);
  EXPECT_EQ(Word(0), 0u);
  EXPECT_EQ(Read(kBlock + 8, 3), (Bytes{0, 0, 0}));
  EXPECT_EQ(Word(control::kFrameCounter), 9u);  // kept
  EXPECT_EQ(Word(control::kHaltWord), 1u);      // kept

  std::vector<uint64_t> answers;
  // The limit is one step more than needed, so a start-up that never finishes fails the comparison
  // instead of looping forever.
  for (int step = 0; step < 6; ++step) {
    Call(addr::kMachineStartup);
    answers.push_back(Result());
    if (Result() == 1) break;
  }
  // The first call only allocates and starts the loads. Three polls then answer 0, and the fifth
  // call polls once more, installs the hooks and resets before it answers 1.
  EXPECT_EQ(answers, (std::vector<uint64_t>{0, 0, 0, 0, 1}));
  EXPECT_EQ(order_, (std::vector<std::string>{"allocate", "load start", "finish", "finish", "finish", "finish", "hooks",
                                              "reset"}));
  EXPECT_EQ(Word(control::kStage), 2u);
  Call(addr::kMachineStartupStage);
  EXPECT_EQ(Result(), 1u);
  // The stage query answers 1 for stage 2 but 0 for stage 3, so it is not a test for "at least 2".
  rex::Store32(base(), kBlock, 3);
  Call(addr::kMachineStartupStage);
  EXPECT_EQ(Result(), 0u);
}

// The same start-up through the real image loader, with the resource manager faked: busy for the
// first polls, then every file small and in place.
TEST_F(MachineControlTest, StartUpAnswersZeroWhileTheResourceManagerIsBusy) {
  const uint32_t names = Alloc(0x100), data = Alloc(64);
  // Names lie 16 bytes apart, enough for "IMAGE0" and its terminator, and each size limit equals
  // the 64 bytes reported for every file.
  for (uint32_t i = 0; i < 7; ++i) {
    LayString(names + 16 * i, "IMAGE" + std::to_string(i));
    LayWords(addr::kImageFileNames + 4 * i, {names + 16 * i});
    LayWords(addr::kImageSizeLimits + 4 * i, {64});
  }
  // The loader's heap requests are served from test memory, with the size taken from the second
  // argument.
  FakeAt(top_level::addr::kHeapAlloc).Does([this](PPCContext& c, uint8_t*) { c.r3 = Alloc(uint32_t(c.r4)); });
  FakeAt(resources::addr::kResourceLoadStartSimple).Returns(1);
  int busy_polls = 5;
  FakeAt(resources::addr::kResourceIsBusy).Does([&](PPCContext& c, uint8_t*) {
    c.r3 = busy_polls > 0 ? 1 : 0;
    // The count stops at 0, so the check below shows that every busy answer was used up before
    // start-up finished.
    if (busy_polls > 0) --busy_polls;
  });
  FakeAt(resources::addr::kResourceGetSize).Returns(64);
  FakeAt(resources::addr::kResourceGetData).Returns(data);
  FakeAt(resources::addr::kResourceReleaseEx);
  auto& hooks = FakeAt(emu_hooks::addr::kInstallHooks);
  auto& reset = FakeAt(addr::kMachineReset);
  Call(addr::kMachineControlClear);
  int zeros = 0;
  // The limit of 20 calls keeps a stuck loader from hanging the test, and the reset must not
  // happen during any call that answers 0.
  for (; zeros < 20; ++zeros) {
    Call(addr::kMachineStartup);
    if (Result() != 0) break;
    EXPECT_EQ(reset.count(), 0u);
  }
  EXPECT_EQ(Result(), 1u);
  EXPECT_GE(zeros, 2);  // the call that starts the loads, then at least one busy poll
  EXPECT_EQ(busy_polls, 0);
  EXPECT_EQ(hooks.count(), 1u);
  EXPECT_EQ(reset.count(), 1u);
  EXPECT_EQ(Word(control::kStage), 2u);
}

TEST_F(MachineControlTest, SetUpMapsTheMemoriesThenResetsTheDevicesAndThePageTable) {
  Record(addr::kDisplayDeviceReset, "display");
  Record(addr::kRenderDeviceSetup, "render");
  Record(addr::kEmuPageTableClear, "pages");
  Call(addr::kMachineSetupMemory);
  // The page table is cleared last, after both devices.
  EXPECT_EQ(order_, (std::vector<std::string>{"display", "render", "pages"}));
  EXPECT_EQ(rex::Load32(base(), addr::kWorkRamPointerWord), 0x83252EF0u);
  // The accessor base is 0x500000 below the work RAM pointer, so adding an offset of 0x500000 to
  // it reaches the first byte.
  EXPECT_EQ(rex::Load32(base(), addr::kWorkRamAccessorBaseWord), 0x82D52EF0u);
  EXPECT_EQ(rex::Load32(base(), addr::kProgramWindowBaseWord), 0x82F52EE8u);
}

TEST_F(MachineControlTest, ResetRunsItsTwelveStepsInOrderWithTheSettingsRecord) {
  Record(addr::kWorkRamClear, "work RAM");
  Record(cpu::addr::kEmuReset, "cpu");
  Record(resources::addr::kHookFlagBlockReset, "hook flags");
  Record(addr::kIoRegistersReset, "io");
  Record(addr::kCoproDeviceReset, "copro");
  Record(addr::kBankedRamClear, "banked");
  Record(addr::kRenderDeviceReset, "render");
  auto& rotate = Record(addr::kDisplaySetRotateEnables, "rotate");
  Record(bridges::addr::kEmuSetFlag82502534, "flag");
  // Option values by slot: 2, 0x1C5, 3, 0 (so record byte 3 is 1), 0x104.
  const uint32_t values[5] = {2, 0x1C5, 3, 0, 0x104};
  FakeAt(services::addr::kSettingsCallOption).Does([&](PPCContext& c, uint8_t*) {
    // Each option is a 4-byte entry of the settings block, so the distance from the block's start
    // divided by 4 gives the slot.
    const uint32_t slot = (uint32_t(c.r3) - addr::kSettingsBlock) / 4;
    order_.push_back("option " + std::to_string(slot));
    c.r3 = values[slot];
  });
  Bytes record;
  FakeAt(resources::addr::kMachineBackupAreaBuild).Does([&](PPCContext& c, uint8_t* b) {
    order_.push_back("header");
    // The five bytes are copied during the call, because the caller's record need not outlive it.
    record = Read(uint32_t(c.r3), 5);
    EXPECT_EQ(rex::Load8(b, kBlock + control::kRequestLatch), 1);  // cleared only after the header
    EXPECT_EQ(rex::Load32(b, kBlock + control::kHaltWord), 0u);
  });
  // The counter, halt word and flags start nonzero, so a clear that is left out shows up below.
  LayWords(kBlock, {2, 0, 0x01010100, 77, 0, 1});
  Call(addr::kMachineReset);
  // Option 0 is asked for twice in a row. All options must be read before the header is built,
  // since they fill the record passed to it.
  EXPECT_EQ(order_, (std::vector<std::string>{"work RAM", "cpu", "hook flags", "io", "copro", "banked", "render",
                                              "rotate", "option 0", "option 0", "option 1", "option 2", "option 3",
                                              "option 4", "header", "flag"}));
  EXPECT_EQ(rotate.Args(), (std::vector<std::pair<uint32_t, uint32_t>>{{0, 0}}));
  // Values are cut to one byte, so 0x1C5 becomes 0xC5 and 0x104 becomes 0x04, while option 3 is
  // stored inverted: 0 becomes 1.
  EXPECT_EQ(record, (Bytes{2, 0xC5, 3, 1, 0x04}));
  EXPECT_EQ(Word(control::kFrameCounter), 0u);
  EXPECT_EQ(Word(control::kHaltWord), 0u);
  EXPECT_EQ(Byte(control::kRequestLatch), 0);
  // Stage, running flag and program signal are left as they were.
  EXPECT_EQ(Word(control::kStage), 2u);
  EXPECT_EQ(Byte(control::kRunning), 1);
  EXPECT_EQ(Byte(control::kProgramSignal), 1);
}

TEST_F(MachineControlTest, WorkRamClearZeroesTheWholeMegabyteOnly) {
  // The fill covers 4 guard bytes on each side of the work RAM, so a clear that starts early or
  // runs past the end is caught.
  Fill(addr::kWorkRam - 4, 0x5A, kWorkRamSize + 8);
  Call(addr::kWorkRamClear);
  EXPECT_EQ(Read(addr::kWorkRam - 4, 4), Bytes(4, 0x5A));
  EXPECT_EQ(Read(addr::kWorkRam, kWorkRamSize), Bytes(kWorkRamSize, 0));
  EXPECT_EQ(Read(addr::kWorkRam + kWorkRamSize, 4), Bytes(4, 0x5A));
}

TEST_F(MachineControlTest, RunFrameCountsWhileRunningAndRunsOnlyWhileNotHalted) {
  auto& run = FakeAt(cpu::addr::kEmuRunUntilYield);
  // Until the running flag is set, a step neither counts nor runs the CPU.
  Call(addr::kDeviceRunFrame);
  EXPECT_EQ(Word(control::kFrameCounter), 0u);
  EXPECT_EQ(run.count(), 0u);
  Call(addr::kMachineSetRunning);
  EXPECT_EQ(Byte(control::kRunning), 1);
  Call(addr::kDeviceRunFrame);
  Call(addr::kDeviceRunFrame);
  EXPECT_EQ(Word(control::kFrameCounter), 2u);
  EXPECT_EQ(run.count(), 2u);

  const struct {
    uint32_t halt;
    // Only the exact value 1 halts; other nonzero values such as 2 let the CPU run.
    bool runs;
  } halts[] = {{1, false}, {2, true}, {0xFFFFFFFF, true}};
  for (const auto& h : halts) {
    rex::Store32(base(), kBlock + control::kHaltWord, h.halt);
    Call(addr::kMachineHalted);
    EXPECT_EQ(Result(), h.halt == 1 ? 1u : 0u);
    // The fake's count carries over between cases, so each case compares against the count just
    // before its own step.
    const size_t before = run.count();
    Call(addr::kDeviceRunFrame);
    EXPECT_EQ(run.count(), before + (h.runs ? 1 : 0)) << h.halt;
  }
  // The counter is a plain 32-bit word and wraps from 0xFFFFFFFF to 0.
  rex::Store32(base(), kBlock + control::kFrameCounter, 0xFFFFFFFF);
  Call(addr::kDeviceRunFrame);
  EXPECT_EQ(Word(control::kFrameCounter), 0u);
}

TEST_F(MachineControlTest, RestartStopsSoundClearsTheBackupAndTheSignalThenResets) {
  Record(sound::addr::kSoundStopAllExceptCategory0, "sound entries");
  auto& stream = Record(sound::addr::kSoundStreamStop, "stream", 1);
  Record(addr::kMachineBackupClear, "backup clear");
  // The signal must already be clear when the reset starts, because the reset itself leaves that
  // byte alone.
  FakeAt(addr::kMachineReset).Does([&](PPCContext&, uint8_t* b) {
    order_.push_back("reset");
    EXPECT_EQ(rex::Load8(b, kBlock + control::kProgramSignal), 0);
  });
  // Setting the signal first, and reading it back as 1, makes the later clear visible.
  Call(addr::kMachineSetProgramSignal);
  Call(addr::kMachineProgramSignal);
  EXPECT_EQ(Result(), 1u);
  // The restart service routine runs the whole restart before it answers.
  Call(addr::kServiceRestart, {0x77});
  EXPECT_EQ(Result(), 0u);
  EXPECT_EQ(order_, (std::vector<std::string>{"sound entries", "stream", "backup clear", "reset"}));
  EXPECT_EQ(uint32_t(stream.calls()[0].r3), 0u);
}

TEST_F(MachineControlTest, TheLatchIsSetAndReadByteWise) {
  // Only the low byte is stored, so 0x1A5 reads back as 0xA5, and the program signal beside it
  // must not change.
  Call(addr::kMachineSetRequestLatch, {0x1A5});
  Call(addr::kMachineRequestLatch);
  EXPECT_EQ(Result(), 0xA5u);
  EXPECT_EQ(Byte(control::kProgramSignal), 0);
}

TEST_F(MachineControlTest, ServiceRoutinesAnswerTheirConstantsAndSetTheirHalfwords) {
  const struct {
    uint32_t routine, answer;
  } answers[] = {{addr::kServiceNoEffectA, 0}, {addr::kServiceZeroA, 0}, {addr::kServiceOne, 1},
                 {addr::kServiceTwoA, 2},      {addr::kServiceNoEffectB, 0}, {addr::kServiceZeroB, 0},
                 {addr::kServiceTwoB, 2}};
  for (const auto& a : answers) {
    // r3 carries both the argument and the result, so presetting 0x99 exposes a routine that
    // returns without writing its answer.
    ctx.r3 = 0x99;
    Call(a.routine);
    EXPECT_EQ(Result(), a.answer) << std::hex << a.routine;
  }
  // The routines below find work RAM through this word, so it must be set before they are called.
  LayWords(addr::kWorkRamPointerWord, {addr::kWorkRam});
  const struct {
    uint32_t routine, offset;
    uint16_t value;
  } halfwords[] = {{addr::kServiceFirstSetOne, 0x10DAC, 1},
                   {addr::kServiceFirstSet150, 0x10DAC, 150},
                   {addr::kServiceSecondSetOne, 0x12DAC, 1},
                   {addr::kServiceSecondSet150, 0x12DAC, 150}};
  for (const auto& h : halfwords) {
    Call(h.routine);
    EXPECT_EQ(Result(), 0u);
    // Little-endian in work RAM.
    EXPECT_EQ(Read(addr::kWorkRam + h.offset, 2), (Bytes{uint8_t(h.value), uint8_t(h.value >> 8)})) << h.value;
  }
  // Starting from a known 0, two toggles must give 1 and then 0 again.
  rex::Store8(base(), addr::kServiceToggleByte, 0);
  Call(addr::kServiceToggle);
  EXPECT_EQ(rex::Load8(base(), addr::kServiceToggleByte), 1);
  Call(addr::kServiceToggle);
  EXPECT_EQ(rex::Load8(base(), addr::kServiceToggleByte), 0);
  Call(addr::kServiceBlockInit);
  EXPECT_EQ(rex::Load8(base(), addr::kServiceToggleByte), 0);
}

}  // namespace
}  // namespace game::machine::testing
