// Interrupts through hand-assembled programs (vectors set from a hook, enabled by a bus store, raised
// by a hook, a nested raise left pending and entered at the return, acknowledged by a bus store), and
// the interrupt and scaled-value register blocks by table.
#include <bit>
#include <cmath>
#include <limits>

#include "game/cpu/testing/cpu_test_support.h"

namespace game::cpu::testing {
namespace {

// Each number is encoded into a program with HookWord and bound to a callback with OnHook, so
// HookSlotsRun can later prove the order in which the program reached them.
constexpr uint32_t kVectorsSlot = 1, kRaiseSlot = 2, kInHandler9Slot = 3, kInHandler10Slot = 4;
constexpr uint32_t kHandler9 = 0x3000, kHandler10 = 0x3100;

// Fixture for the tests that go through the whole interrupt path. The port refresh is replaced by
// a fake, so a test can count how often a raise got far enough to refresh the ports.
class InterruptTest : public CpuTest {
 protected:
  void SetUp() override {
    CpuTest::SetUp();
    refresh_ = &FakeAt(machine::addr::kInputPortsRefresh);
  }
  // The reset leaves the current priority at 31; the program lowers it as its start-up would.
  void LowerPriority() { SetRegister(reg::kProcessControl, Register(reg::kProcessControl) & ~(0x1Fu << 16)); }
  // Raises from inside a hook, on the context the hook was given. The 4 is passed back as the
  // hook's own result, as the other hooks of this test do.
  uint32_t Raise(PPCContext& ctx, uint8_t* base) {
    rex::CallGuest(ctx, base, addr::kEmuRaiseInterrupt);
    return 4u;
  }
  rex::testing::Fake* refresh_ = nullptr;
};

// Follows one raise from the main program into handler 9, keeps vector 10 waiting while 9 is
// serviced, and checks that 10 is entered when 9 returns. The control registers must end as they
// began.
TEST_F(InterruptTest, AProgramTakesVectorNineThenThePendingTenAtItsReturn) {
  Assembler a(kCode);
  a << HookWord(kVectorsSlot);
  // Computing the address 1 is a way to load the constant 1, which the next store puts into the
  // enable register.
  a << MemInsn(op::kLoadAddress, Am::kOffset, {.reg = 5, .value = 1});
  a << MemInsn(op::kStoreWord, Am::kDisp, {.reg = 5, .value = 0xE80004});
  a << HookWord(kRaiseSlot);
  // Taken right after the raising hook's word, so this is the address at which the program must go
  // on once both handlers have returned.
  const uint32_t resume = a.Here();
  a << HookWord(kYieldSlot);
  Assembler h9(kHandler9);
  h9 << HookWord(kInHandler9Slot) << Ctrl(op::kReturn, 0);
  Assembler h10(kHandler10);
  // Subtract takes the first operand from the second: 0 - 2 = 0xFFFFFFFE. Written to the pending
  // register, a zero bit acknowledges, so this clears bit 0 alone.
  h10 << Reg(op::kAlu, kSubtract, Lit(2), Lit(0), R(6));  // 0xFFFFFFFE
  h10 << MemInsn(op::kStoreWord, Am::kDisp, {.reg = 6, .value = 0xE80000});
  h10 << HookWord(kInHandler10Slot) << Ctrl(op::kReturn, 0);
  h9.LayInto(base(), machine::addr::kProgramMemory);
  h10.LayInto(base(), machine::addr::kProgramMemory);
  Boot(a);
  // Handler words start after 4 bytes of priority bits and 32 bytes of pending bits, with vector 8
  // first at byte 36. Vector 9 therefore lies at 4 + 4 * 9 = 40 and vector 10 at 44.
  PutEmulatedWord(kInterruptTable + 4 + 4 * 9, kHandler9);
  PutEmulatedWord(kInterruptTable + 4 + 4 * 10, kHandler10);
  // Must follow Boot, whose reset puts the priority back to 31. With the field at 0, vectors 9 and
  // 10, both of priority 1 (vector / 8), can be taken.
  LowerPriority();
  // Read after the priority is lowered, because these are the values the interrupt record must
  // save and the last return must restore.
  const uint32_t pc_before = Register(reg::kProcessControl), ac_before = Register(reg::kArithControl);

  OnHook(kVectorsSlot, [](PPCContext& ctx, uint8_t* base) {
    rex::CallGuest(ctx, base, addr::kEmuSetInterruptVectors, {9});
    return 4u;
  });
  OnHook(kRaiseSlot, [this](PPCContext& ctx, uint8_t* base) {
    EXPECT_EQ(Word(addr::kInterruptEnable), 1u);  // the bus store reached the enable register
    return Raise(ctx, base);
  });
  bool in9 = false, in10 = false;
  OnHook(kInHandler9Slot, [&](PPCContext& ctx, uint8_t* base) {
    in9 = true;
    EXPECT_EQ(Word(addr::kInterruptPending) & 1, 1u);
    // The priority field was 0 in pc_before, so the OR puts in the priority of vector 9, which is
    // 9 / 8 = 1.
    EXPECT_EQ(Register(reg::kProcessControl), pc_before | reg::kInterruptedState | (1u << 16));
    // The handler's frame starts at 0x5FFC40 and the stack pointer stands 0x40 bytes above it. The
    // 16 bytes below the frame, from 0x5FFC30, are where the interrupt record is kept.
    EXPECT_EQ(Register(reg::kFramePointer) & ~reg::kFrameMask, 0x5FFC40u);
    EXPECT_EQ(Register(reg::kStackPointer), 0x5FFC80u);
    // Return kind 7 in the low bits of register 0 marks a frame entered by an interrupt, which is
    // what lets the plain return instruction restore the saved controls.
    EXPECT_EQ(Register(0) & reg::kReturnKindMask, 7u);
    EXPECT_EQ(Register(reg::kReturnAddress), resume);  // past the raising hook
    // The record holds the saved process controls, the saved arithmetic controls and the vector
    // number, each with its most significant byte first, so the 9 is in the last byte.
    EXPECT_EQ(Emulated(0x5FFC30, 12), (Bytes{uint8_t(pc_before >> 24), uint8_t(pc_before >> 16), uint8_t(pc_before >> 8),
                                             uint8_t(pc_before), uint8_t(ac_before >> 24), uint8_t(ac_before >> 16),
                                             uint8_t(ac_before >> 8), uint8_t(ac_before), 0, 0, 0, 9}));
    EXPECT_EQ(Word(addr::kInterruptedDepth), 1u);
    // A raise for the vector being serviced does nothing more; one for vector 10 waits.
    Raise(ctx, base);
    rex::CallGuest(ctx, base, addr::kEmuApplyHookResult, {0});
    // Still 9 after the second raise, so that raise neither nested nor replaced the vector in
    // service.
    EXPECT_EQ(rex::Load8(base, addr::kServicedVector), 9);
    // Vector 10 has the same priority as the running 9, so the raise that follows can only mark it
    // pending. It is entered once handler 9 executes its return.
    rex::CallGuest(ctx, base, addr::kEmuSetInterruptVectors, {10});
    return Raise(ctx, base);
  });
  OnHook(kInHandler10Slot, [&](PPCContext&, uint8_t* base) {
    in10 = true;
    EXPECT_EQ(rex::Load8(base, addr::kServicedVector), 10);
    // The same controls and return address as in handler 9 show that vector 10 interrupts the main
    // program at the same point, and is not nested inside the first handler.
    EXPECT_EQ(Register(reg::kProcessControl), pc_before | reg::kInterruptedState | (1u << 16));
    EXPECT_EQ(Register(reg::kReturnAddress), resume);
    // Vector 10's pending bit and, with no other vector of priority 1 left, the priority bit are clear.
    EXPECT_EQ(Emulated(kInterruptTable, 6), (Bytes{0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Word(addr::kInterruptPending) & 1, 0u);  // the handler acknowledged bit 0
    return 4u;
  });
  RunUntilYield();
  EXPECT_TRUE(in9);
  EXPECT_TRUE(in10);
  // Handler 9 appears once although its vector was raised twice, and the yield comes last, after
  // both returns.
  EXPECT_EQ(HookSlotsRun(), (std::vector<uint32_t>{kVectorsSlot, kRaiseSlot, kInHandler9Slot, kInHandler10Slot, kYieldSlot}));
  EXPECT_EQ(Register(reg::kProcessControl), pc_before);
  EXPECT_EQ(Register(reg::kArithControl), ac_before);
  EXPECT_EQ(rex::Load8(base(), addr::kServicedVector), 0);
  EXPECT_EQ(Word(addr::kInterruptedDepth), 0u);
  // One raise comes from the main program and two from handler 9.
  EXPECT_EQ(refresh_->count(), 3u);  // every raise with the line enabled refreshes the ports
}

// The steps share their state: the enable bit laid for the second raise stays set for the third,
// so clearing the halt word is the only difference between the raise that is dropped and the one
// that counts.
TEST_F(InterruptTest, RaisesWhileDisabledOrHaltedAreDropped) {
  Assembler a(kCode);
  a << HookWord(kYieldSlot);
  Boot(a);
  // The enable register has not been written since Boot, so this raise leaves nothing pending.
  Call(addr::kEmuRaiseInterrupt);
  EXPECT_EQ(Word(addr::kInterruptPending), 0u);
  LayWords(addr::kInterruptEnable, {1});
  LayWords(machine::addr::kMachineHaltWord, {1});
  Call(addr::kEmuRaiseInterrupt);
  EXPECT_EQ(Word(addr::kInterruptPending), 0u);
  EXPECT_EQ(rex::Load8(base(), addr::kInterruptRaisedByte), 0);
  EXPECT_EQ(refresh_->count(), 0u);
  LayWords(machine::addr::kMachineHaltWord, {0});
  Call(addr::kEmuRaiseInterrupt);
  // LowerPriority was not called here, so the test looks only at the pending bit and the raised
  // byte and not at a handler being entered.
  EXPECT_EQ(Word(addr::kInterruptPending), 1u);
  EXPECT_EQ(rex::Load8(base(), addr::kInterruptRaisedByte), 1);
}

TEST_F(InterruptTest, OnlyPriorityOneIsDeliveredFromTheTable) {
  Assembler a(kCode);
  a << HookWord(kYieldSlot);
  Boot(a);
  LowerPriority();
  // Vector 17 (priority 2) pending: it stays pending.
  PutEmulated(kInterruptTable, {0, 0, 0, 0, 0, 0, 0x02});
  // Vector 17 is bit 17 % 8 = 1 of pending byte 17 / 8 = 2, hence 0x02 at table byte 4 + 2 = 6.
  // Its priority 17 / 8 = 2 needs bit 2 of the priority word as well.
  rex::Store32(base(), machine::addr::kProgramMemory + kInterruptTable, 1u << 2);
  Call(addr::kEmuDeliverPending);
  EXPECT_EQ(Result(), 0u);
  // Priority 2 is below the limit of 5, and still nothing is reported.
  Call(addr::kEmuCheckPendingBelow, {5});
  EXPECT_EQ(Result(), 0u);
  EXPECT_EQ(Emulated(kInterruptTable + 6, 1), Bytes{0x02});
}

TEST_F(InterruptTest, TableAccessesThroughANullPointerAreDropped) {
  Assembler a(kCode);
  a << HookWord(kYieldSlot);
  Boot(a);
  LowerPriority();
  LayWords(addr::kInterruptTablePointer, {0});
  // With the entry routine faked, a handler address of 0 is recorded in r3 and never run as code.
  auto& enter = FakeAt(addr::kEmuEnterInterrupt);
  rex::Store8(base(), addr::kInputVectors, 9);
  Call(addr::kEmuSignalInterruptInput, {0});
  ASSERT_EQ(enter.count(), 1u);
  EXPECT_EQ(uint32_t(enter.calls()[0].r3), 0u);  // no table: handler 0
  // A vector in service makes the next signal take the path that marks its vector pending, which
  // must cope with the missing table. The byte is cleared again before the delivery is tried.
  rex::Store8(base(), addr::kServicedVector, 3);
  Call(addr::kEmuSignalInterruptInput, {0});      // would mark pending: nothing to mark
  rex::Store8(base(), addr::kServicedVector, 0);
  Call(addr::kEmuDeliverPending);
  EXPECT_EQ(Result(), 0u);
  // A table at the very end of work RAM: its handler words lie past it and read 0.
  LayWords(addr::kInterruptTablePointer, {machine::addr::kWorkRam + kWorkRamSize - 8});
  // Vector 20's handler word would be at 4 + 4 * 20 = 84 bytes into a table that has only 8 bytes
  // of work RAM left.
  rex::Store8(base(), addr::kInputVectors, 20);
  Call(addr::kEmuSignalInterruptInput, {0});
  // A count of 2 also shows that neither the signal during service nor the delivery entered a
  // handler.
  ASSERT_EQ(enter.count(), 2u);
  EXPECT_EQ(uint32_t(enter.calls()[1].r3), 0u);
  EXPECT_EQ(Word(machine::addr::kWorkRam + kWorkRamSize), 0u);
}

// Calls the register blocks' read and write routines directly with an emulated address, a guest
// buffer and a length in bytes, so no program or bus is involved.
class RegisterBlockTest : public CpuTest {
 protected:
  void SetUp() override {
    CpuTest::SetUp();
    buffer_ = Alloc(64);
  }
  std::vector<uint32_t> ReadBlock(uint32_t routine, uint32_t a, uint32_t n) {
    // The filler makes words that the routine did not write show up as X, which tells a zero that
    // was read from a buffer left alone.
    for (uint32_t k = 0; k < 16; ++k) rex::Store32(base(), buffer_ + 4 * k, 0xA5A5A5A5);
    Call(routine, {a, buffer_, n});
    std::vector<uint32_t> out;
    for (uint32_t k = 0; k < 4; ++k) out.push_back(rex::Load32(base(), buffer_ + 4 * k));
    return out;
  }
  void WriteBlock(uint32_t routine, uint32_t a, std::initializer_list<uint32_t> words) {
    LayWords(buffer_, words);
    Call(routine, {a, buffer_, 4 * uint32_t(words.size())});
  }
  uint32_t buffer_ = 0;
  static constexpr uint32_t X = 0xA5A5A5A5;
};

TEST_F(RegisterBlockTest, InterruptRegistersReadWriteAndAcknowledgeBitsZeroToEleven) {
  // The pending and enable registers are neighbouring words, so one 8-byte read at 0xE80000
  // returns both. An address between registers reads 0, while a 2-byte read leaves the buffer
  // untouched.
  LayWords(addr::kInterruptPending, {0xFFFFFFFF, 0x12345678});
  EXPECT_EQ(ReadBlock(addr::kIrqRegsRead, 0xE80000, 8), (std::vector<uint32_t>{0xFFFFFFFF, 0x12345678, X, X}));
  EXPECT_EQ(ReadBlock(addr::kIrqRegsRead, 0xE80002, 4), (std::vector<uint32_t>{0, X, X, X}));
  EXPECT_EQ(ReadBlock(addr::kIrqRegsRead, 0xE40000, 4), (std::vector<uint32_t>{0, X, X, X}));
  EXPECT_EQ(ReadBlock(addr::kIrqRegsRead, 0xE80000, 2), (std::vector<uint32_t>{X, X, X, X}));
  // Each case starts with all bits pending. A zero written to bits 0 to 11 clears that bit and
  // higher bits ignore the write, so writing 0 leaves 0xFFFFF000 and 0xFFFFF7FF clears bit 11
  // alone.
  const struct {
    uint32_t written, pending;
  } acks[] = {{0xFFFFFFFE, 0xFFFFFFFE}, {0xFFFFFFFD, 0xFFFFFFFD}, {0, 0xFFFFF000}, {0xFFFFF7FF, 0xFFFFF7FF}};
  for (const auto& c : acks) {
    LayWords(addr::kInterruptPending, {0xFFFFFFFF});
    WriteBlock(addr::kIrqRegsWrite, 0xE80000, {c.written});
    EXPECT_EQ(Word(addr::kInterruptPending), c.pending) << std::hex << c.written;
  }
  // All ones acknowledge nothing, and the second word of the same write lands in the enable
  // register.
  WriteBlock(addr::kIrqRegsWrite, 0xE80000, {0xFFFFFFFF, 0x55});
  EXPECT_EQ(Word(addr::kInterruptEnable), 0x55u);
  LayWords(buffer_, {0});
  Call(addr::kIrqRegsWrite, {0xE80004, buffer_, 2});  // narrow: nothing
  EXPECT_EQ(Word(addr::kInterruptEnable), 0x55u);
}

TEST_F(RegisterBlockTest, ScaledRegistersConvertThroughTheImageFactorsAndSaturate) {
  const auto f = [](float x) { return std::bit_cast<uint32_t>(x); };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  Reset();
  // A register that has not been written since the reset reads 0xFFFFF.
  EXPECT_EQ(ReadBlock(addr::kScaledRegsRead, 0xF00004, 4), (std::vector<uint32_t>{0xFFFFF, X, X, X}));
  // The written word counts as unsigned, is multiplied by the factor and cut toward zero: 7 * 0.5
  // = 3.5 stores 3. Products outside the signed 32-bit range stop at its ends, and NaN gives the
  // lowest value.
  const struct {
    float write_factor;
    uint32_t w, stored;
  } writes[] = {
      {2.5f, 1, 2},           {0.5f, 7, 3},
      {1.0f, 0xFFFFFFFF, 0x7FFFFFFF},  {-1.0f, 0xFFFFFFFF, 0x80000000},
      {-1.0f, 0x80000000, 0x80000000},  // exactly -2^31
      {1.0f, 0x7FFFFF80, 0x7FFFFF80},   // the largest float below 2^31
      {nan, 5, 0x80000000},
  };
  for (const auto& c : writes) {
    LayWords(addr::kScaledWriteFactor, {f(c.write_factor)});
    WriteBlock(addr::kScaledRegsWrite, 0xF00008, {c.w});
    // Records are 8 bytes, a flag byte first and the value at offset 4. Address 0xF00008 is
    // register 2, so its record starts at 16.
    EXPECT_EQ(rex::Load8(base(), addr::kScaledRegRecords + 16), 1);
    EXPECT_EQ(Word(addr::kScaledRegRecords + 16 + 4), c.stored) << c.write_factor << " " << c.w;
  }
  // The stored value counts as signed, and the product is cut toward zero to 64 bits, of which the
  // low word is returned: 3.0 * 0x40000000 gives 0xC0000000, beyond the signed 32-bit range,
  // without saturating.
  const struct {
    float read_factor;
    int32_t value;
    uint32_t read;
  } reads[] = {
      {0.5f, -7, 0xFFFFFFFD},     {0.5f, 7, 3},          {1e10f, 0x7FFFFFFF, 0xFFFFFFFF},  // int64 max, low word
      {-1e10f, 0x7FFFFFFF, 0},   {nan, 1, 0},           {4.0f, 0x40000000, 0},            // 2^32: low word 0
      {3.0f, 0x40000000, 0xC0000000},
  };
  for (const auto& c : reads) {
    LayWords(addr::kScaledReadFactor, {f(c.read_factor)});
    // The top byte of the first word is the record's flag byte. It is set to 1 so that the value
    // is converted.
    LayWords(addr::kScaledRegRecords, {0x01000000, uint32_t(c.value)});
    EXPECT_EQ(ReadBlock(addr::kScaledRegsRead, 0xF00000, 4)[0], c.read) << c.read_factor << " " << c.value;
  }
}

TEST_F(RegisterBlockTest, ScaledRegistersFourAndFiveHaveNoStorage) {
  Reset();
  LayWords(addr::kScaledWriteFactor, {std::bit_cast<uint32_t>(1.0f)});
  // The yield byte and registers 0 and 1 are watched for stray stores, since the writes below
  // reach beyond the last stored register.
  rex::Store8(base(), addr::kYieldByte, 0x3C);
  const uint32_t r0 = Register(0), r1 = Register(1);
  // Four words from 0xF0000C address registers 3 to 6. Only register 3 has a record, at offset 24,
  // and keeps its 11.
  WriteBlock(addr::kScaledRegsWrite, 0xF0000C, {11, 22, 33, 44});
  EXPECT_EQ(Word(addr::kScaledRegRecords + 24 + 4), 11u);
  EXPECT_EQ(rex::Load8(base(), addr::kYieldByte), 0x3C);
  EXPECT_EQ(Register(0), r0);
  EXPECT_EQ(Register(1), r1);
  WriteBlock(addr::kScaledRegsWrite, 0xF00010, {55});
  EXPECT_EQ(rex::Load8(base(), addr::kYieldByte), 0x3C);
  LayWords(addr::kScaledReadFactor, {std::bit_cast<uint32_t>(1.0f)});
  // Register 3 gives back 11 through the factor 1.0, and the registers without storage read as
  // unwritten ones do.
  EXPECT_EQ(ReadBlock(addr::kScaledRegsRead, 0xF0000C, 16), (std::vector<uint32_t>{11, 0xFFFFF, 0xFFFFF, 0xFFFFF}));
  EXPECT_EQ(ReadBlock(addr::kScaledRegsRead, 0xF00000, 2), (std::vector<uint32_t>{X, X, X, X}));
}

}  // namespace
}  // namespace game::cpu::testing
