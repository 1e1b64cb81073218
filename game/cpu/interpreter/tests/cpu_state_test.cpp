// The CPU's state block: reset and start-up from the boot record, the register accessors, address
// translation and the re-initialise message, and start-up tables the machine's memory does not hold.
#include <gmock/gmock.h>

#include <bit>

#include "game/cpu/testing/cpu_test_support.h"

namespace game::cpu::testing {
namespace {

using ::testing::ElementsAre;

// The fixture does not reset the CPU by itself. Each test lays its boot record, and any stale
// state it wants to see cleared, before it calls Reset.
class CpuStateTest : public CpuTest {
 protected:
  // Interrupt table pointer, cleared words and the byte after them, with 0xFF laid there before.
  Bytes InterruptTableAfterReset(uint32_t table) {
    // The fill comes before Reset so that cleared bytes stand out, and it is 4 bytes longer than
    // the 36 to be cleared so that an overrun shows.
    PutEmulated(table, Bytes(40, 0xFF));
    LayBootRecord(kCode, kSupervisorStack, table);
    Reset();
    return Emulated(table, 40);
  }
};

TEST_F(CpuStateTest, ResetRestoresLiteralsAndStartsFromTheBootRecord) {
  // The stack address is deliberately off a 64-byte boundary, to show the rounding in the first
  // frame.
  LayBootRecord(0x2468, 0x5FF004);
  SetRegister(5, 123);
  // Register 40 is a literal slot, so Reset has to put 8 back here instead of clearing it.
  SetRegister(40, 99);
  SetRegister(reg::kFloat + 2, 7);
  LayWords(addr::kCallDepth, {9, 4});
  rex::Store8(base(), addr::kYieldByte, 1);
  rex::Store8(base(), addr::kInterruptRaisedByte, 1);
  rex::Store8(base(), addr::kScaledRegRecords + 8, 1);
  LayWords(addr::kInterruptPending, {1, 1});
  Reset();

  for (uint32_t k = 0; k < 32; ++k) EXPECT_EQ(Register(reg::kLiterals + k), k) << k;
  for (uint32_t n : {0u, 2u, 5u, 15u, 30u, 64u, 66u, 68u, 71u}) EXPECT_EQ(Register(n), 0u) << n;
  // Bits 16-20 hold the priority, which starts at 31, the highest value the field can hold.
  EXPECT_EQ(Register(reg::kProcessControl), 0x1F0002u);
  // 0x5FF004 rounds up to the next 64-byte boundary, 0x5FF040, and the stack pointer starts one
  // 64-byte frame above it. The supervisor stack word checked below keeps the unrounded address.
  EXPECT_EQ(Register(reg::kFramePointer), 0x5FF040u);
  EXPECT_EQ(Register(reg::kStackPointer), 0x5FF080u);
  EXPECT_EQ(Register(reg::kNextAddress), 0x2468u);
  EXPECT_EQ(Ip(), 0x2468u);

  EXPECT_EQ(Word(addr::kRegisterFilePointer), addr::kRegisterFile);
  EXPECT_EQ(Word(addr::kProgramBase), machine::addr::kProgramMemory);
  EXPECT_EQ(Word(addr::kWorkRamBase), machine::addr::kWorkRam);
  EXPECT_EQ(Word(addr::kUpperHalfBase), machine::addr::kProgramMemory + 0x100000);
  EXPECT_EQ(Word(addr::kSystemTableAddress), kSystemTable);
  EXPECT_EQ(Word(addr::kControlBlockAddress), kControlBlock);
  // Words named as pointers hold translated addresses that can be used directly, while the system
  // table, control block and stack words keep emulated addresses. Mixing up the two kinds would
  // read the wrong memory.
  EXPECT_EQ(Word(addr::kProcedureTablePointer), Guest(kProcedureTable));
  EXPECT_EQ(Word(addr::kSupervisorStack), 0x5FF004u);
  EXPECT_EQ(Word(addr::kInterruptTablePointer), Guest(kInterruptTable));
  EXPECT_EQ(Word(addr::kInterruptStack), kInterruptStack);
  EXPECT_EQ(Word(addr::kControlBlock40Pointer), Guest(kSystemTable));
  EXPECT_EQ(Word(addr::kCallDepth), 0u);
  EXPECT_EQ(Word(addr::kInterruptedDepth), 0u);
  EXPECT_EQ(Word(addr::kInterruptPending), 0u);
  EXPECT_EQ(Word(addr::kInterruptEnable), 0u);
  EXPECT_EQ(rex::Load8(base(), addr::kYieldByte), 0);
  EXPECT_EQ(rex::Load8(base(), addr::kInterruptRaisedByte), 0);
  EXPECT_EQ(rex::Load8(base(), addr::kScaledRegRecords + 8), 0);
  EXPECT_EQ(rex::Load8(base(), addr::kResetSetByte), 1);
}

TEST_F(CpuStateTest, StartUpClearsTheInterruptTablesFirstNineWords) {
  const Bytes table = InterruptTableAfterReset(0x5FF800);
  // Nine words are 36 bytes: the word of pending priorities and the pending bits of the vectors.
  // Handler addresses lie at 4 + 4 * vector, so vector 8 starts at byte 36, and clearing any
  // further would erase it.
  EXPECT_EQ(Bytes(table.begin(), table.begin() + 36), Bytes(36, 0));
  EXPECT_EQ(table[36], 0xFF);
}

TEST_F(CpuStateTest, AnInterruptTableOutsideTheMachinesMemoryIsNeverWritten) {
  // Not translated at all: the pointer is 0 and nothing is cleared.
  LayBootRecord(kCode, kSupervisorStack, 0x400000);
  Reset();
  EXPECT_EQ(Word(addr::kInterruptTablePointer), 0u);
  EXPECT_TRUE(Logged("cpu: the interrupt table at 00400000 lies outside the machine's memory; nothing is kept there"));

  // Its first byte in work RAM but the cleared words running past its end: the bytes that follow work
  // RAM stay as they were.
  const uint32_t after = machine::addr::kWorkRam + kWorkRamSize;
  LayWords(after, {0x12345678});
  // Only 16 bytes are left before work RAM ends, so clearing 36 would spill 20 bytes into what
  // follows.
  PutEmulated(0x5FFFF0, Bytes(16, 0xFF));
  LayBootRecord(kCode, kSupervisorStack, 0x5FFFF0);
  Reset();
  EXPECT_EQ(Word(addr::kInterruptTablePointer), Guest(0x5FFFF0));
  // Clearing is all or nothing: even the 16 bytes that would fit keep their 0xFF, although the
  // pointer is set.
  EXPECT_EQ(Emulated(0x5FFFF0, 16), Bytes(16, 0xFF));
  EXPECT_EQ(Word(after), 0x12345678u);
}

TEST_F(CpuStateTest, AnInterruptTableInTheMemoryBlocksGoesThroughTheMap) {
  const uint32_t block = Alloc(0x2000);
  auto& map = FakeAt(machine::addr::kEmuMapAddress).Does([block](PPCContext& ctx, uint8_t*) {
    const uint32_t a = uint32_t(ctx.r3);
    // The subtraction is unsigned, so an address below 0x2000000 wraps to a huge value and one
    // compare checks both ends of the block. An answer of 0 means not mapped.
    ctx.r3 = a - 0x2000000 < 0x2000 ? block + (a - 0x2000000) : 0;
  });
  rex::FillGuest(base(), block + 0x100, 0xFF, 40);
  LayBootRecord(kCode, kSupervisorStack, 0x2000100);
  Reset();
  EXPECT_EQ(Word(addr::kInterruptTablePointer), block + 0x100);
  EXPECT_EQ(Word(block + 0x100), 0u);
  // Offset 0x20 from the table is the ninth and last cleared word, and the byte at 0x24 must
  // survive.
  EXPECT_EQ(Word(block + 0x120), 0u);
  EXPECT_EQ(rex::Load8(base(), block + 0x124), 0xFF);
  EXPECT_GE(map.count(), 1u);

  // Its last cleared word past what the map answers: nothing is cleared.
  rex::FillGuest(base(), block + 0x1FF0, 0xFF, 16);
  // The ninth word would be at 0x2002010, past the last mapped address 0x2001FFF.
  LayBootRecord(kCode, kSupervisorStack, 0x2001FF0);
  Reset();
  EXPECT_EQ(Word(addr::kInterruptTablePointer), block + 0x1FF0);
  EXPECT_EQ(Word(block + 0x1FF0), 0xFFFFFFFFu);
}

TEST_F(CpuStateTest, TranslateAddressCoversProgramMemoryItsUpperHalfAndWorkRam) {
  LayBootRecord();
  Reset();
  const uint32_t program = machine::addr::kProgramMemory, work = machine::addr::kWorkRam;
  const std::pair<uint32_t, uint32_t> cases[] = {
      {0x0, program},           {0x1FFFFF, program + 0x1FFFFF}, {0x200000, program + 0x100000},
      {0x21FFFF, program + 0x11FFFF}, {0x220000, 0},            {0x4FFFFF, 0},
      {0x500000, work},         {0x5FFFFF, work + 0xFFFFF},     {0x600000, 0},
      {0xFFFFFFFF, 0},
  };
  // The cases take the first and last address of each range. The window from 0x200000 to 0x21FFFF
  // shows program memory from 0x100000 on a second time, so 0x200000 and 0x100000 reach the same
  // byte.
  for (auto [a, expected] : cases) {
    Call(addr::kEmuTranslateAddress, {a});
    EXPECT_EQ(Result(), expected) << std::hex << a;
  }
}

TEST_F(CpuStateTest, RegisterAccessorsKeepToTheirRegisters) {
  LayBootRecord();
  Reset();
  Call(addr::kEmuRegisters);
  EXPECT_EQ(Result(), addr::kRegisterFile);

  Call(addr::kEmuSetRegister, {31, 0xCAFE});
  // Writing here would change literal 0 for every later instruction that uses it, so the accessor
  // ignores numbers above 31.
  Call(addr::kEmuSetRegister, {32, 0xBAD});
  EXPECT_EQ(Register(31), 0xCAFEu);
  EXPECT_EQ(Register(32), 0u) << "the literal slot is not a register the accessor writes";
  // The value is passed as a double in f1 and stored as the bits of a single, so 1/3 is rounded on
  // the way.
  ctx.f1 = 1.0 / 3.0;
  Call(addr::kEmuSetRegisterFloat, {7});
  EXPECT_EQ(Register(7), std::bit_cast<uint32_t>(float(1.0 / 3.0)));
  Call(addr::kEmuSetRegisterFloat, {64});
  EXPECT_EQ(Register(64), 0u);

  SetRegister(reg::kArithControl, 0xC0000005);
  // The new bits come first and the mask second, and the result is the old word. A mask of 0 is
  // therefore a plain read.
  Call(addr::kEmuModifyArithControl, {0x12345678, 0});
  EXPECT_EQ(Result(), 0xC0000005u);
  EXPECT_EQ(Register(reg::kArithControl), 0xC0000005u);
  // Only masked bits change: 0xC0000007 clears the two top bits and replaces code 5 with 2.
  Call(addr::kEmuModifyArithControl, {0x00000002, 0xC0000007});
  EXPECT_EQ(Register(reg::kArithControl), 0x00000002u);
  Call(addr::kEmuModifyProcessControl, {0x00002000, 0x00002000});
  EXPECT_EQ(Result(), 0x1F0002u);
  EXPECT_EQ(Register(reg::kProcessControl), 0x1F2002u);

  Call(addr::kEmuSetInstructionAddress, {0x3000});
  Call(addr::kEmuAdvanceInstructionPointer, {uint32_t(-8)});
  Call(addr::kEmuInstructionAddress);
  EXPECT_EQ(Result(), 0x2FF8u);

  // The lowest byte goes to the first vector, so 0x0A090807 is stored as 07, 08, 09, 0A.
  Call(addr::kEmuSetInterruptVectors, {0x0A090807});
  EXPECT_THAT((Bytes{rex::Load8(base(), addr::kInputVectors), rex::Load8(base(), addr::kInputVectors + 1),
                     rex::Load8(base(), addr::kInputVectors + 2), rex::Load8(base(), addr::kInputVectors + 3)}),
              ElementsAre(0x07, 0x08, 0x09, 0x0A));

  LayWords(addr::kCallDepth, {6});
  Call(addr::kEmuCallDepth);
  EXPECT_EQ(Result(), 6u);
  Call(addr::kEmuRequestYield);
  EXPECT_EQ(rex::Load8(base(), addr::kYieldByte), 1);
}

TEST_F(CpuStateTest, AReinitialiseMessageOfType93RestartsFromItsTables) {
  LayBootRecord();
  Reset();
  // R[5] and the call depth are markers: Reset would zero both, but the message must leave them
  // alone.
  SetRegister(5, 77);
  LayWords(addr::kCallDepth, {3});
  const uint32_t message = 0x500100;
  PutEmulatedWord(message, 0x00000093);  // the type in the wrong byte
  PutEmulatedWord(message + 4, kSystemTable);
  PutEmulatedWord(message + 8, kControlBlock);
  PutEmulatedWord(message + 12, 0x4000);
  Call(addr::kEmuReinitMessage, {message});
  EXPECT_EQ(Result(), 0u);
  EXPECT_EQ(Ip(), kCode);

  // The type is the top byte of the first word. The three words after it name the system table,
  // the control block and the start address.
  PutEmulatedWord(message, 0x93000000);
  Call(addr::kEmuReinitMessage, {message});
  EXPECT_EQ(Result(), 1u);
  EXPECT_EQ(Ip(), 0x4000u);
  EXPECT_EQ(Register(reg::kNextAddress), 0x4000u);
  EXPECT_EQ(Register(5), 77u) << "registers the start-up does not set stay";
  EXPECT_EQ(Word(addr::kCallDepth), 3u);
}

TEST_F(CpuStateTest, AReinitialiseMessageNamingTablesOutsideTheMachineIsRefused) {
  struct Case {
    const char* table;
    uint32_t where;       // emulated word that names the table
    uint32_t value;
  };
  const Case cases[] = {
      {"procedure table", kSystemTable + boot::kProcedureTable, 0x300000},
      {"interrupt table", kControlBlock + boot::kInterruptTable, 0x5FFFF0},
      {"control block's kept table", kControlBlock + boot::kKeptPointer, 0x480000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    // Each round lays the record again, because the previous case left a bad address in one of the
    // tables.
    LayBootRecord();
    Reset();
    ClearLog();
    const uint32_t message = 0x500100;
    PutEmulatedWord(message, 0x93000000);
    PutEmulatedWord(message + 4, kSystemTable);
    PutEmulatedWord(message + 8, kControlBlock);
    PutEmulatedWord(message + 12, 0x4000);
    // The bad address goes in after Reset, so the CPU is running from good tables and only the
    // message meets the bad one.
    PutEmulatedWord(c.where, c.value);
    Call(addr::kEmuReinitMessage, {message});
    EXPECT_EQ(Result(), 0u);
    EXPECT_EQ(Ip(), kCode);
    // A refused message changes nothing: the instruction pointer and the interrupt table stay as
    // Reset left them.
    EXPECT_EQ(Word(addr::kInterruptTablePointer), Guest(kInterruptTable));
    EXPECT_TRUE(Logged(fmt::format("cpu: the {} at {:08X} lies outside the machine's memory; the re-initialise "
                                   "message is refused", c.table, c.value)));
  }
  // A message that itself lies outside is no message.
  Call(addr::kEmuReinitMessage, {0x400000});
  EXPECT_EQ(Result(), 0u);
}

}  // namespace
}  // namespace game::cpu::testing
