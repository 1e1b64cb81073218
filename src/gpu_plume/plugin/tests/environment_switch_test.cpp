// The plug-in reads KV_PLUME_NOBIN and KV_PLUME_NOSWEEP once per process, so this program sets both
// before anything runs: NOBIN by presence alone (empty value), NOSWEEP with a value.
#include <cstdlib>

#include "gpu_test_support.h"

namespace ferrogpu::testing {
namespace {

// Runs packets through the real plug-in with both switches on and checks guest memory, registers
// and the log for what was executed or skipped. The switches are set while this program's globals
// are initialised, ahead of the fixture's SetUp, which loads the plug-in. They hold for the whole
// process, so every test here sees both, and a case that needs either one off belongs in another
// program.
const bool kSwitchesSet = [] {
  setenv("KV_PLUME_NOBIN", "", 1);
  setenv("KV_PLUME_NOSWEEP", "1", 1);
  return true;
}();

using rex::Load32;
using EnvironmentSwitchTest = GpuTest;

// The bin select is set to zero before the predicated packets, yet both must run. The shadow
// event's last word is 0, so the 1 expected at target + 4 can't be copied from it; it stands for
// the swap marker having been counted.
TEST_F(EnvironmentSwitchTest, NoBinIgnoresThePredicateEvenForSwapMarkers) {
  ASSERT_TRUE(kSwitchesSet);
  StartGpu();
  const uint32_t target = AllocPhysical(0x1000);
  Submit({pm4::Type3(pm4::kSetBinSelect, 2), 0, 0,
          pm4::Type3(pm4::kMemWrite, 2, true), Phys(target) | 2, 1,
          pm4::Type3(pm4::kSwapMarker, 1, true), 0,
          pm4::Type3(pm4::kEventWriteShadow, 3), 0x80000000, Phys(target + 4) | 2, 0});
  EXPECT_EQ(Load32(base(), target), 1u);
  EXPECT_EQ(Load32(base(), target + 4), 1u);
  EXPECT_FALSE(LoggedPrefix("ferrogpu: predicated SKIP"));
}

TEST_F(EnvironmentSwitchTest, NoSweepSkipsTheRegisterAndEventOpcodesSilently) {
  StartGpu();
  const uint32_t target = AllocPhysical(0x1000);
  const uint32_t block = AllocPhysical(0x1000);
  // Preset to all ones so that a clear that wrongly ran would show; fresh zeroes would hide it.
  rex::Store32(base(), target + 8, 0xFFFFFFFF);
  // A nonzero start value exposes two packets: kRegRmw would change it, and kRegToMem would copy
  // 0xF0 to target, which must stay 0.
  WriteReg(0x0500, 0xF0);
  Submit({pm4::Type3(pm4::kRegRmw, 3), 0x0500, 0, 0x1,
          pm4::Type3(pm4::kQueryEvent, 1), 0x100,
          pm4::Type3(pm4::kLoadRegisterBlock, 2), 0x00040000, 0xA0,
          pm4::Type3(pm4::kLoadRegisterBlockFromMemory, 3), Phys(block), 0x00040001, 1,
          pm4::Type3(pm4::kRegToMem, 2), 0x0500, Phys(target) | 2,
          pm4::Type3(pm4::kCondWrite, 6), 7, 0, 0, 0, 0x0501, 1,
          pm4::Type3(pm4::kEventWrite, 1), 3,
          pm4::Type3(pm4::kClearMemoryWord, 1), Phys(target + 8) | 2,
          pm4::Type3(pm4::kSetConstant, 2), 0x0502, 1,
          pm4::Type3(pm4::kSetConstantAlt, 2), 0x0503, 1,
          pm4::Type3(pm4::kEventWriteExtent, 2), 3, Phys(target + 16),
          // Not swept: fences and packet registers still work.
          pm4::Type3(pm4::kMemWrite, 2), Phys(target + 4) | 2, 0x77,
          pm4::Type0(0x0504, 1), 0x66});
  EXPECT_EQ(ReadReg(0x0500), 0xF0u);
  for (uint32_t r : {0x0501u, 0x0502u, 0x0503u, 0x2000u, 0x2001u, 0x21F9u, 0x0C44u}) EXPECT_EQ(ReadReg(r), 0u) << r;
  EXPECT_EQ(Load32(base(), target), 0u);
  EXPECT_EQ(Load32(base(), target + 8), 0xFFFFFFFFu);
  EXPECT_EQ(Load32(base(), target + 16), 0u);
  EXPECT_EQ(Load32(base(), target + 4), 0x77u);
  EXPECT_EQ(ReadReg(0x0504), 0x66u);
  // Eleven swept opcodes come before the memory write, and none may be announced; the closing
  // type-0 packet has no type-3 opcode to report.
  EXPECT_EQ(CountLoggedPrefix("ferrogpu: first PM4 type-3 opcode"), 1);  // 3D alone
}

// A swept opcode stays skipped however often it comes, also once packets of other opcodes have run.
TEST_F(EnvironmentSwitchTest, NoSweepHoldsForEveryPacketOfAnOpcode) {
  StartGpu();
  // Each round uses its own registers, so a packet that slips through in a later round shows at
  // its own index: round 2 checks 0x0512, 0x2012 and 0x0522.
  for (uint32_t i = 0; i < 3; ++i) {
    Submit({pm4::Type3(pm4::kSetConstant, 2), 0x0510 + i, 1, pm4::Type3(pm4::kLoadRegisterBlock, 2), 0x00040010 + i, 1,
            pm4::Type3(pm4::kSwapMarker, 1), 0, pm4::Type0(0x0520 + i, 1), 2});
  }
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(ReadReg(0x0510 + i), 0u) << i;
    EXPECT_EQ(ReadReg(0x2010 + i), 0u) << i;
    // The type-0 write comes last in each round, so its 2 arrives only if the skipped packets were
    // stepped over by their full length.
    EXPECT_EQ(ReadReg(0x0520 + i), 2u) << i;
  }
}

}  // namespace
}  // namespace ferrogpu::testing
