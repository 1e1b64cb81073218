// Decode, step and run loop: table indices, instruction-pointer folding, hook words, the run loop's
// ends (a yield, a stop of the machine, the step budget), and handler-table holes.
#include <gmock/gmock.h>

#include "game/cpu/testing/cpu_test_support.h"
#include "game/assets/addresses.h"
#include "guest/imports.h"

namespace game::cpu::testing {
namespace {

using ::testing::ElementsAre;

// Each test begins with a boot record in memory and the machine just reset, so the halt word, the
// log-once notes and the instruction pointer don't carry over from another test.
class RunLoopTest : public CpuTest {
 protected:
  void SetUp() override {
    CpuTest::SetUp();
    LayBootRecord();
    Reset();
  }
  // Keeps only lines logged at level err, in log order, so a test can demand an exact list of
  // errors without naming the notes logged at other levels.
  std::vector<std::string> Errors() {
    std::vector<std::string> out;
    for (const auto& line : LogLines()) {
      if (line.level == spdlog::level::err) out.push_back(line.text);
    }
    return out;
  }
  uint32_t Halt() { return Word(machine::addr::kMachineHaltWord); }
};

TEST_F(RunLoopTest, DecodeFindsTheEntryOfOpcodeAndSubField) {
  // Fills each table entry with a marker that holds its own index, so the word the decoder returns
  // tells which entry it read: 0x7000059A means entry 0x59A.
  for (uint32_t i = 0; i < kHandlerTableSize; ++i) rex::Store32(base(), addr::kEmuHandlerTable + 4 * i, 0x70000000 + i);
  // An index is opcode x 16 + sub-field. The first word has opcode 0x59 and 0xA in bits 7-10,
  // giving 0x59A; its low seven bits are set to show that they don't count. In 0xCF001800 bit 12
  // selects the long form and bits 10-13 hold 6. Opcodes 0x4F and 0xD0 stand just outside the two
  // groups that have a sub-field.
  const std::pair<uint32_t, uint32_t> cases[] = {
      {0x59000000 | 0xA << 7 | 0x7F, 0x59A},   // register format: opx, bits 7-10
      {0x50000000, 0x500},
      {0x7F000780, 0x7FF},
      {0x90002000, 0x908},                     // memory short form with base
      {0x90000FFF, 0x900},                     // short form without
      {0x90000000 | 0xD << 10, 0x90D},         // long form: mode
      {0xCF001800, 0xCF6},
      {0x10FFFFFF, 0x100},                     // every other opcode: sub 0
      {0x4F003F80, 0x4F0},
      {0xD0003F80, 0xD00},
  };
  const uint32_t at = Guest(0x3000);
  for (auto [word, index] : cases) {
    PutEmulatedWord(0x3000, word);
    Call(addr::kEmuDecode, {at});
    EXPECT_EQ(Result(), 0x70000000 + index) << std::hex << word;
  }
}

TEST_F(RunLoopTest, TheStepFoldsTheNewInstructionPointer) {
  // 0x200000 up to 0x23FFFF folds down to 0, so 0x23FFFC gives 0x3FFFC, while 0x240000 is the
  // first address past that window. 0xF0000000 begins the high fold and 0xEFFFFFFC is the last
  // word below it. 0x1FFFF8 is ordinary program memory.
  const std::pair<uint32_t, uint32_t> cases[] = {
      {0x200004, 0x4}, {0x23FFFC, 0x3FFFC}, {0x240000, 0x240000}, {0x1FFFF8, 0x1FFFF8},
      {0xFFFFFFF0, 0xFFFF0}, {0xF0000000, 0x0}, {0xEFFFFFFC, 0xEFFFFFFC},
  };
  for (auto [target, folded] : cases) {
    // The branch handler places the pointer and returns 0, so only the fold can change the target.
    // A target outside program memory is still stored here, because the range check comes at the
    // start of the next step.
    EXPECT_EQ(StepOne(MemInsn(op::kBranchExt, Am::kDisp, {.value = target})), folded) << std::hex << target;
    EXPECT_EQ(Register(reg::kNextAddress), folded);
  }
}

TEST_F(RunLoopTest, HookWordsRunTheirNativeSlot) {
  EXPECT_EQ(StepOne({0x04000010}), kCode + 4);
  EXPECT_EQ(StepOne({HookWord(371)}), kCode + 4);
  EXPECT_EQ(StepOne({0x04800000}), kCode + 4) << "a hook word with bit 23 set advances 4";
  // Slot numbers are the low 24 bits taken as signed and divided by 4: 0x10 gives 4, and 0x800000
  // extends to 0xFF800000, which shifted right by 2 is 0x3FE00000.
  EXPECT_THAT(HookSlotsRun(), ElementsAre(4u, 371u, 0x3FE00000u));
  // A hook's return value is the number of bytes to advance, here 12 instead of the usual 4.
  OnHook(6, [](PPCContext&, uint8_t*) { return 12u; });
  EXPECT_EQ(StepOne({HookWord(6)}), kCode + 12);
}

TEST_F(RunLoopTest, ARaisedInterruptIsTakenAfterTheHookInstruction) {
  // The interrupt sees the instruction pointer already past the hook instruction.
  std::vector<uint32_t> taken_at;
  // The pointer is recorded inside the fake, as it stands at the moment of the interrupt; read
  // after the step it couldn't show the order of the two.
  auto& signal = FakeAt(addr::kEmuSignalInterruptInput).Does([&](PPCContext&, uint8_t*) { taken_at.push_back(Ip()); });
  OnHook(7, [](PPCContext&, uint8_t* base) {
    rex::Store8(base, addr::kInterruptRaisedByte, 1);
    return 8u;
  });
  EXPECT_EQ(StepOne({HookWord(7)}), kCode + 8) << "the step adds nothing more";
  // An assertion that ends the test, since the next line reads the first call.
  ASSERT_EQ(signal.count(), 1u);
  EXPECT_EQ(signal.calls()[0].r3, 0u);
  // The raised byte is cleared once the interrupt is taken, so one raise gives one interrupt.
  EXPECT_EQ(rex::Load8(base(), addr::kInterruptRaisedByte), 0);

  // The null hook advances 4 without native code, taking a raised interrupt the same way.
  rex::Store8(base(), addr::kInterruptRaisedByte, 1);
  EXPECT_EQ(StepOne({Ctrl(op::kNullHook, 0x40)}), kCode + 4);
  EXPECT_EQ(signal.count(), 2u);
  EXPECT_THAT(taken_at, ElementsAre(kCode + 8, kCode + 4));
  EXPECT_THAT(HookSlotsRun(), ElementsAre(7u));
}

TEST_F(RunLoopTest, TheRunLoopEndsAfterTheInstructionThatYields) {
  auto& empty = FakeAt(assets::addr::kEmptyDebugMessage);
  Assembler program(kCode);
  // The words lie at kCode, +4 and +8. The first run ends after the first word, the second runs
  // the no-op and the second yield and ends at +12.
  program << HookWord(kYieldSlot) << Ctrl(op::kNop, 0) << HookWord(kYieldSlot);
  Boot(program);
  RunUntilYield();
  EXPECT_EQ(Ip(), kCode + 4) << "exactly one instruction";
  EXPECT_EQ(empty.count(), 2u);
  // The yield byte is 0 again after the run, so the next run gets past the no-op instead of ending
  // at once on the old yield.
  EXPECT_EQ(rex::Load8(base(), addr::kYieldByte), 0);
  RunUntilYield();
  EXPECT_EQ(Ip(), kCode + 12) << "the next run goes on where the last stopped";
}

TEST_F(RunLoopTest, ExecuteInstructionAtRunsOneInstructionFromAnywhere) {
  const uint32_t slot = Alloc(16);
  const std::vector<uint32_t> insn = MemInsn(op::kLoadAddress, Am::kRelative, {.reg = 9, .value = 0x10});
  Assembler::LayEmulatedWord(base(), slot, insn[0]);
  Assembler::LayEmulatedWord(base(), slot + 4, insn[1]);
  SetIp(0x3000);
  const uint32_t next = Register(reg::kNextAddress);
  Call(addr::kExecuteInstructionAt, {slot});
  // The result is the byte count: instruction word plus displacement word. Moving the pointer and
  // writing the next-address register belong to the step, so both stay as they were.
  EXPECT_EQ(Result(), 8u);
  // 0x3000 + 8 + 0x10 = 0x3018: the address of the slot that holds the words plays no part.
  EXPECT_EQ(Register(9), 0x3018u) << "the relative mode counts from the instruction pointer";
  EXPECT_EQ(Ip(), 0x3000u);
  EXPECT_EQ(Register(reg::kNextAddress), next);
}

TEST_F(RunLoopTest, ATableWordNamingNoFunctionRunsAsAFourByteNoOp) {
  const std::string hole = "cpu: handler-table entry E00 names no function (00000000); its instructions run as 4-byte no-ops";
  EXPECT_EQ(StepOne({0xE0000000}), kCode + 4);
  // Same opcode and sub-field 0, so the same entry E00 as the step before; the note is logged once
  // per entry, not per instruction.
  EXPECT_EQ(StepOne({0xE0123456}), kCode + 4);
  LayWords(addr::kEmuHandlerTable + 4 * 0xE10, {0x8F0AFFF0});
  EXPECT_EQ(StepOne({0xE1000000}), kCode + 4);
  EXPECT_THAT(LogTexts(), ElementsAre(hole, "cpu: handler-table entry E10 names no function (8F0AFFF0); its "
                                            "instructions run as 4-byte no-ops"));
  // The reset comes before the log is cleared, so lines it may write are dropped too and only the
  // repeated note remains.
  Reset();
  ClearLog();
  StepOne({0xE0000000});
  EXPECT_THAT(LogTexts(), ElementsAre(hole)) << "noted again after a reset";
}

TEST_F(RunLoopTest, LeavingProgramMemoryStopsTheMachine) {
  Assembler program(kCode);
  // The first step runs the branch and stores 0x240000, which no fold changes; the second step
  // finds the pointer out of range and stops the machine, which also ends the run loop.
  program << MemInsn(op::kBranchExt, Am::kDisp, {.value = 0x240000});
  Boot(program);
  RunUntilYield();
  EXPECT_EQ(Halt(), 1u);
  EXPECT_THAT(Errors(), ElementsAre("cpu: instruction pointer 00240000 lies outside program memory; the machine "
                                    "stops until it is reset"));
  // Halted, the machine runs nothing, and says so once.
  SetIp(kCode);
  // The pointer is valid again at this point, so the halt word alone keeps both the run loop and a
  // single step from running anything.
  RunUntilYield();
  Call(addr::kEmuStep);
  EXPECT_EQ(Ip(), kCode);
  EXPECT_EQ(Errors().size(), 1u);
}

TEST_F(RunLoopTest, TheLastWordOfProgramMemoryRunsUnlessItsDisplacementLiesBeyond) {
  EXPECT_EQ(StepOne({Ctrl(op::kNop, 0)}, 0x1FFFFC), 0u) << "0x200000 folds to 0";
  EXPECT_EQ(Halt(), 0u);
  // Only the first word is laid: its displacement word would lie at 0x200000, past the end. The
  // step must stop before the handler runs, so the pointer stays on the instruction.
  PutEmulatedWord(0x1FFFFC, MemInsn(op::kLoadWord, Am::kDisp, {.reg = 3})[0]);
  SetIp(0x1FFFFC);
  Call(addr::kEmuStep);
  EXPECT_EQ(Halt(), 1u);
  EXPECT_EQ(Ip(), 0x1FFFFCu);
}

TEST_F(RunLoopTest, ARunThatNeverYieldsGivesControlBackAfterItsBudget) {
  Assembler program(kCode);
  // A displacement of 0 branches to itself, so the program never ends by a yield or by leaving
  // memory.
  program << Ctrl(op::kBranch, 0);
  Boot(program);
  RunUntilYield();
  EXPECT_THAT(Errors(), ElementsAre(fmt::format("cpu: the run loop ran {} steps without an end at instruction "
                                                "pointer 00002000; it returns to its caller and goes on from there "
                                                "next time", kStepBudget)));
  // Spending the budget logs an error but doesn't halt the machine, unlike an instruction pointer
  // out of range.
  EXPECT_EQ(Halt(), 0u);
  EXPECT_EQ(Ip(), kCode);
}

}  // namespace
}  // namespace game::cpu::testing
