/*
 * Installs guest hook lists through the real installer, checks the patched program words, the slot
 * table and the log, then dispatches slots and steps hand-assembled programs through them. Tests
 * lay a list at list_, which the image data header points to, and call Install(), which saves the
 * eight bytes at a hooked address in a slot and writes a hook word over the first four. Dispatch()
 * enters a handler by slot number without the interpreter. The second fixture boots a program
 * before installing, so that the interpreter itself meets the hook words.
 */
#include <gmock/gmock.h>

#include "game/cpu/testing/cpu_test_support.h"
#include "game/emu_hooks/addresses.h"
#include "game/emu_hooks/hook_layout.h"
#include "game/input/addresses.h"
#include "hook_table_internal.h"
#include "rex/function_table.h"

namespace game::emu_hooks {
namespace {

using cpu::testing::Am;
using cpu::testing::Assembler;
using cpu::testing::Bytes;
using cpu::testing::Ctrl;
using cpu::testing::Lit;
using cpu::testing::MemInsn;
using cpu::testing::R;
using cpu::testing::Reg;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

constexpr uint32_t kHandler = 0x82144438;  // the hook list's handler word in these tests

class HookTableTest : public cpu::testing::CpuTest {
 protected:
  void SetUp() override {
    // The base set-up has to come first, because it installs the fake that the loop below
    // replaces.
    CpuTest::SetUp();
    // The CPU's fixture fakes the dispatch; these tests run the real one.
    for (const auto& r : rex::runtime::RegisteredFunctions()) {
      if (r.address == addr::kRunNativeHook && r.kind == rex::runtime::FunctionKind::kTranslated) {
        dispatcher().SetFunction(r.address, r.function);
      }
    }
    // 0x4000 bytes hold 2048 entries of eight bytes; the longest list here, 1001 entries and a
    // terminator, takes 8016.
    list_ = Alloc(0x4000);
    LayWords(addr::kImageDataHeader, {list_});
  }

  // Lays the hook list {address, handler} and its terminator.
  void LayList(const std::vector<uint32_t>& addresses, uint32_t handler = kHandler) {
    // Entry n starts at list_ + 8 * n with its address, and the handler word follows four bytes
    // later, so entry 5 has its handler at list_ + 44.
    for (size_t n = 0; n < addresses.size(); ++n) LayWords(list_ + 8 * uint32_t(n), {addresses[n], handler});
    // A pair of zero words ends the list, so an empty vector lays the terminator alone.
    LayWords(list_ + 8 * uint32_t(addresses.size()), {0, 0});
  }
  void Install() { Call(addr::kInstallHooks); }
  // Returns the slot's raw bytes in memory order, so they compare directly with what PutEmulated()
  // laid in program memory.
  Bytes Slot(uint32_t n) {
    Bytes out(8);
    rex::CopyFromGuest(base(), addr::kHookSlotTable + 8 * n, out.data(), 8);
    return out;
  }
  // Passes the slot number in register 3 and returns the byte count that comes back, which is 4
  // when the slot is refused.
  uint32_t Dispatch(uint32_t slot) {
    Call(addr::kRunNativeHook, {slot});
    return uint32_t(Result());
  }

  uint32_t list_ = 0;
};

TEST_F(HookTableTest, InstallationPatchesHookWordsAndKeepsTheDisplacedBytes) {
  // 373 hooks 16 bytes apart, each over its own recognisable eight bytes.
  std::vector<uint32_t> at;
  for (uint32_t n = 0; n < 373; ++n) {
    at.push_back(0x10000 + 16 * n);
    // The first two bytes carry the hook's number, so a slot filled from the wrong address shows:
    // 371 is 0x173, and its bytes begin 73 01.
    PutEmulated(at.back(), {uint8_t(n), uint8_t(n >> 8), 0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6});
  }
  LayList(at);
  Install();
  // A hook word is 0x04000000 plus four times the slot, stored low byte first. Slot 371 gives 371
  // * 4 = 0x5CC, hence CC 05 00 04.
  const struct {
    uint32_t slot;
    Bytes patched;
  } cases[] = {
      {0, {0x00, 0x00, 0x00, 0x04}}, {1, {0x04, 0x00, 0x00, 0x04}}, {371, {0xCC, 0x05, 0x00, 0x04}},
      {372, {0xD0, 0x05, 0x00, 0x04}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.slot);
    EXPECT_EQ(Emulated(at[c.slot], 4), c.patched);
    EXPECT_EQ(Emulated(at[c.slot] + 4, 4), (Bytes{0xC3, 0xD4, 0xE5, 0xF6})) << "the word after stays";
    EXPECT_EQ(Slot(c.slot), (Bytes{uint8_t(c.slot), uint8_t(c.slot >> 8), 0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6}));
  }
  EXPECT_EQ(HookWord(371), 0x040005CCu);
}

TEST_F(HookTableTest, AnEmptyListPatchesNothing) {
  PutEmulated(0x100, {1, 2, 3, 4, 5, 6, 7, 8});
  LayList({});
  Install();
  EXPECT_EQ(Emulated(0x100, 8), (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
  for (uint32_t n = 0; n < kHookSlotCount; ++n) ASSERT_EQ(Slot(n), Bytes(8, 0)) << n;
  // The default data's header leads to an empty list as well.
  EXPECT_EQ(rex::Load32(base(), rex::Load32(base(), addr::kImageDataHeader)), 0u);
}

TEST_F(HookTableTest, UntrustworthyEntriesAreSkippedAndLogged) {
  // Program memory ends at 0x200000: eight bytes from 0x1FFFF8 just fit, while eight from 0x1FFFF9
  // need one more.
  PutEmulated(0x1FFFF8, {9, 9, 9, 9, 9, 9, 9, 9});
  PutEmulated(0x3000, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88});
  // Slot 1 passes the end of program memory by one byte; slot 3 repeats slot 0's address; slot 4
  // lies four bytes after slot 0 and keeps its word as found.
  LayList({0x3000, 0x1FFFF9, 0x1FFFF8, 0x3000, 0x3004});
  Install();
  EXPECT_THAT(LogTexts(), Contains(HasSubstr("passes the end of program memory")));
  EXPECT_THAT(LogTexts(), Contains(HasSubstr("repeats address 003000")));
  EXPECT_EQ(Slot(1), Bytes(8, 0));
  EXPECT_EQ(Slot(2), (Bytes{9, 9, 9, 9, 9, 9, 9, 9}));
  EXPECT_EQ(Slot(3), Bytes(8, 0));
  // The second half of slot 0 must be the program's own bytes, not the hook word that slot 4 puts
  // at 0x3004.
  EXPECT_EQ(Slot(0), (Bytes{0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}));
  // Slot 0's patch covers 0x3000 to 0x3003, so the bytes slot 4 displaces are still the original
  // 55 66 77 88.
  EXPECT_EQ(Slot(4), (Bytes{0x55, 0x66, 0x77, 0x88, 0, 0, 0, 0}));
  EXPECT_EQ(Emulated(0x3000, 8), (Bytes{0x00, 0x00, 0x00, 0x04, 0x10, 0x00, 0x00, 0x04}));

  // Skipped slots never dispatch; the installed ones do.
  auto& handler = FakeAt(kHandler).Returns(4);
  // The fake handler also answers 4, the same as a refused slot, so the call count is what tells
  // the two apart.
  EXPECT_EQ(Dispatch(3), 4u);
  EXPECT_EQ(Dispatch(1), 4u);
  EXPECT_EQ(handler.count(), 0u);
  Dispatch(4);
  EXPECT_EQ(handler.count(), 1u);

  // A second installation over the patched program does nothing.
  ClearLog();
  // Saving a second time would copy the hook words into the slots and lose the displaced
  // instructions, so slot 0 must still begin with 11 22 33 44.
  Install();
  EXPECT_THAT(LogTexts(), Contains(HasSubstr("installed already")));
  EXPECT_EQ(Slot(0), (Bytes{0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}));
}

TEST_F(HookTableTest, InstallationStopsAtTheSlotTablesEnd) {
  std::vector<uint32_t> at;
  // One address more than there are slots, eight bytes apart so that no two displaced ranges
  // overlap.
  for (uint32_t n = 0; n < kHookSlotCount + 1; ++n) at.push_back(0x20000 + 8 * n);
  LayList(at);
  // Slots 0 to 999 fill the table exactly; writing a slot 1000 would destroy this marker.
  rex::Store32(base(), addr::kHookSlotTable + 8 * kHookSlotCount, 0xFEEDFACE);  // the word after the table
  Install();
  EXPECT_THAT(LogTexts(), Contains(HasSubstr("more than 1000 entries")));
  // Reaching the limit keeps the hooks already accepted: entry 999 is patched, and entry 1000
  // leaves its program word at 0.
  EXPECT_EQ(EmulatedWord(at[999]), HookWord(999));
  EXPECT_EQ(EmulatedWord(at[1000]), 0u);
  EXPECT_EQ(rex::Load32(base(), addr::kHookSlotTable + 8 * kHookSlotCount), 0xFEEDFACEu);
}

TEST_F(HookTableTest, AListRunningOutOfGuestMemoryEndsThere) {
  // One entry and the first half of a second, directly before a no-access page.
  const std::vector<uint8_t> entries = {0, 0, 0x30, 0x00, 0x82, 0x14, 0x44, 0x38, 0, 0, 0x30, 0x08};
  // The second entry's address, 0x3008, can be read but its handler word cannot, so that entry is
  // dropped whole while the first stays installed.
  LayWords(addr::kImageDataHeader, {GuardedInput(entries)});
  Install();
  EXPECT_THAT(LogTexts(), Contains(HasSubstr("lies outside guest memory")));
  EXPECT_EQ(EmulatedWord(0x3000), HookWord(0));
  EXPECT_EQ(EmulatedWord(0x3008), 0u);
}

TEST_F(HookTableTest, DispatchReachesOnlyInstalledSlotsBelow372WithARegisteredHandler) {
  std::vector<uint32_t> at;
  for (uint32_t n = 0; n < 373; ++n) at.push_back(0x10000 + 8 * n);
  LayList(at);
  Install();
  // Answering 0x100 plus register 3 shows that the handler receives the slot number unchanged.
  auto& handler = FakeAt(kHandler).Does([](PPCContext& c, uint8_t*) { c.r3 = 0x100 + c.r3; });
  EXPECT_EQ(Dispatch(0), 0x100u);
  EXPECT_EQ(Dispatch(371), 0x100u + 371);
  // Slot 372 was installed from the same list, yet the dispatcher's own bound refuses it.
  EXPECT_EQ(Dispatch(372), 4u);
  // Eight times this number is 0x1FF000000, which wraps to 0xFF000000 in 32 bits, so the slot
  // number itself has to be bounded and not an offset made from it.
  EXPECT_EQ(Dispatch(0x3FE00000), 4u);
  EXPECT_EQ(handler.count(), 2u);

  // A handler word that names no function is refused, logged once.
  LayWords(list_ + 8 * 5 + 4, {0x82100004});
  // The list was changed after installation and the change takes effect, so the handler word is
  // looked up at dispatch time.
  EXPECT_EQ(Dispatch(5), 4u);
  EXPECT_EQ(Dispatch(5), 4u);
  const std::vector<std::string> log = LogTexts();
  EXPECT_EQ(std::count_if(log.begin(), log.end(),
                          [](const std::string& t) { return t.find("names no function") != std::string::npos; }),
            1);
}

// The length comes from byte 3, the opcode, and from bits 2 to 5 of byte 1, the form field. With
// an opcode of 0x80 or more, forms 5 and 12 to 15 give eight bytes here, and forms 0, 4, 6 and 11
// give four. The row 15 << 2 | 3 is 0x3F, which is still form 15 because the two low bits are
// masked off.
TEST_F(HookTableTest, TheLengthRuleOfADisplacedInstruction) {
  const struct {
    uint8_t byte1, opcode;
    uint32_t length;
  } cases[] = {
      {0x3C, 0x7F, 4},          // below 0x80, whatever the form field
      {11 << 2, 0x80, 4},       {12 << 2, 0x80, 8}, {13 << 2, 0xC0, 8}, {14 << 2, 0x90, 8},
      {15 << 2 | 3, 0xFF, 8},   {5 << 2, 0x88, 8},  {4 << 2, 0x88, 4},  {0, 0x80, 4},
      {6 << 2 | 0x40, 0x85, 4}, // bits outside the field do not count
  };
  for (uint32_t i = 0; i < std::size(cases); ++i) {
    rex::Store8(base(), addr::kHookSlotTable + 8 * i + 1, cases[i].byte1);
    rex::Store8(base(), addr::kHookSlotTable + 8 * i + 3, cases[i].opcode);
    // The guest routine and the C++ function are both asked, since they have to agree on each row.
    Call(addr::kHookSlotInstructionLength, {i});
    EXPECT_EQ(Result(), cases[i].length) << i;
    EXPECT_EQ(HookSlotLength(base(), i), cases[i].length) << i;
  }
  rex::Store8(base(), addr::kHookSlotTable + 8 * 999 + 3, 0x80);
  rex::Store8(base(), addr::kHookSlotTable + 8 * 999 + 1, 12 << 2);
  EXPECT_EQ(HookSlotLength(base(), 999), 8u);
  // One past the last slot counts as a four-byte instruction, and running it also reports an
  // advance of 4.
  EXPECT_EQ(HookSlotLength(base(), 1000), 4u);
  EXPECT_EQ(RunDisplaced(ctx, base(), 1000), 4u);
}

TEST_F(HookTableTest, TheCaptureWordsReadBack) {
  Call(addr::kHookCapturedValue);
  EXPECT_EQ(Result(), 0u);
  // Three different words make an offset that is one word off visible: the two readers return the
  // second and the third.
  LayWords(addr::kHookScratch, {1, 0x12345678, 0x9ABCDEF0});
  Call(addr::kHookCapturedValue);
  EXPECT_EQ(Result(), 0x12345678u);
  Call(addr::kHookCapturedValueB);
  EXPECT_EQ(Result(), 0x9ABCDEF0u);
}

// ---- With the CPU core: hand-assembled programs reach the handlers through the hook instruction ----

class HookedProgramTest : public HookTableTest {
 protected:
  // Boots the program, installs the hooks at the given addresses and steps `steps` instructions.
  void BootAndInstall(const Assembler& program, const std::vector<uint32_t>& hooked) {
    // The program must be in memory before Install(), which saves the instructions it finds and
    // then overwrites them.
    Boot(program);
    LayList(hooked);
    Install();
  }
  // Runs one emulated step and returns the instruction pointer it leaves, so that a test sees the
  // advance made for a hook.
  uint32_t Step() {
    Call(cpu::addr::kEmuStep);
    return Ip();
  }
};

TEST_F(HookedProgramTest, DisplacedInstructionsRunFromTheirSlots) {
  Assembler a(kCode);
  a << Reg(cpu::testing::op::kAlu, cpu::testing::kAdd, Lit(5), R(3), R(3));                       // 4 bytes, hooked
  a << MemInsn(cpu::testing::op::kLoadAddress, Am::kDisp, {.reg = 5, .value = 0x12345});          // 8 bytes, hooked
  a << Reg(cpu::testing::op::kAlu, cpu::testing::kMove, Lit(7), R(0), R(6));
  // Slot 0 saves eight bytes and so also holds the start of the second instruction, but its own
  // length is 4, and running it executes the add alone.
  BootAndInstall(a, {kCode, kCode + 4});
  std::vector<uint32_t> slots;
  FakeAt(kHandler).Does([&](PPCContext& c, uint8_t* b) {
    slots.push_back(uint32_t(c.r3));
    // RunDisplaced() executes the saved instruction and returns its length; handing that back in
    // register 3 is what moves the instruction pointer.
    c.r3 = RunDisplaced(c, b, uint32_t(c.r3));
  });
  SetRegister(3, 10);
  SetIp(kCode);
  EXPECT_EQ(Step(), kCode + 4);
  EXPECT_EQ(Register(3), 15u);
  EXPECT_EQ(Step(), kCode + 12) << "past the displacement word, which still stands in program memory";
  EXPECT_EQ(Register(5), 0x12345u);
  EXPECT_EQ(Step(), kCode + 16);
  EXPECT_EQ(Register(6), 7u);
  EXPECT_THAT(slots, ElementsAre(0u, 1u));
  EXPECT_EQ(EmulatedWord(kCode + 8), 0x12345u);
}

TEST_F(HookedProgramTest, ByteCountsMoveTheInstructionPointer) {
  Assembler a(kCode);
  a << Reg(cpu::testing::op::kAlu, cpu::testing::kMove, Lit(1), R(0), R(3));
  BootAndInstall(a, {kCode});
  uint32_t count = 0;
  FakeAt(kHandler).Does([&](PPCContext& c, uint8_t*) { c.r3 = count; });
  // The count is signed: 0xFFFFFF28 is -216, so a handler can send the pointer backwards as well
  // as forwards.
  const struct {
    uint32_t count, ip;
  } cases[] = {{0xFFFFFF28, kCode - 216}, {4, kCode + 4}, {400, kCode + 400}};
  for (const auto& c : cases) {
    count = c.count;
    SetIp(kCode);
    EXPECT_EQ(Step(), c.ip) << c.count;
  }
  EXPECT_EQ(Register(3), 0u) << "the displaced instruction never ran";
}

TEST_F(HookedProgramTest, AnInterruptRaisedInAHandlerIsTakenPastTheAdvance) {
  Assembler a(kCode);
  a << MemInsn(cpu::testing::op::kLoadAddress, Am::kDisp, {.reg = 5, .value = 0x777});
  BootAndInstall(a, {kCode});
  std::vector<uint32_t> taken_at;
  // Notes where the pointer stands when the interrupt is signalled; kCode + 8 means the handler's
  // count had been applied by then.
  auto& signal = FakeAt(cpu::addr::kEmuSignalInterruptInput).Does([&](PPCContext&, uint8_t*) { taken_at.push_back(Ip()); });
  FakeAt(kHandler).Does([](PPCContext& c, uint8_t* b) {
    c.r3 = RunDisplaced(c, b, uint32_t(c.r3));
    // The byte is set while the handler is still running, before its count has reached the
    // instruction pointer.
    rex::Store8(b, cpu::addr::kInterruptRaisedByte, 1);
  });
  SetIp(kCode);
  EXPECT_EQ(Step(), kCode + 8) << "the interpreter adds nothing more";
  EXPECT_EQ(signal.count(), 1u);
  EXPECT_THAT(taken_at, ElementsAre(kCode + 8));
  EXPECT_EQ(Register(5), 0x777u);
}

TEST_F(HookedProgramTest, AFrameYieldEndsTheRunAndAPadWaitRepeatsItsStretchUntilThePadIsReady) {
  Assembler a(kCode);
  a << Reg(cpu::testing::op::kAlu, cpu::testing::kAdd, Lit(1), R(7), R(7));  // once per pass over the stretch
  // One add and 53 moves make 54 instructions of four bytes, 216 in all, which is the distance the
  // pad wait jumps back.
  for (int i = 1; i < 54; ++i) a << Reg(cpu::testing::op::kAlu, cpu::testing::kMove, Lit(7), R(0), R(6));
  const uint32_t wait = a.Here();
  ASSERT_EQ(wait, kCode + 216);
  a << Reg(cpu::testing::op::kAlu, cpu::testing::kAdd, Lit(1), R(8), R(8));   // hooked: the pad wait
  a << Reg(cpu::testing::op::kAlu, cpu::testing::kMove, Lit(9), R(0), R(9));  // hooked: the frame yield
  a << Reg(cpu::testing::op::kAlu, cpu::testing::kMove, Lit(1), R(0), R(10));
  Boot(a);
  // LayList() gives the whole list one handler, so a list with several handlers is laid by hand,
  // terminator included.
  LayWords(list_, {wait, addr::kHookWaitPadReady, wait + 4, addr::kHookFrameYield, 0, 0});
  Install();
  // The pad becomes ready on the third pass.
  FakeAt(input::addr::kPlayerPadState).Does([this](PPCContext& c, uint8_t*) { c.r3 = Register(7) >= 3 ? 1 : 0; });
  // Register 7 is 1 and then 2 at the first two polls, and each sends the pointer back to kCode.
  // At 3 the wait's own add runs and the yield follows.
  SetIp(kCode);
  RunUntilYield();
  EXPECT_EQ(Register(7), 3u);
  EXPECT_EQ(Register(8), 1u) << "the wait's own instruction ran once, when the pad was ready";
  EXPECT_EQ(Register(9), 9u) << "the yield's instruction completes";
  EXPECT_EQ(Register(10), 0u) << "nothing after the yield runs in this step";
  EXPECT_EQ(Ip(), wait + 8);
}

TEST_F(HookedProgramTest, HooksNestInsideTheEmulatedProceduresAHookRuns) {
  Assembler a(kCode);
  a << Reg(cpu::testing::op::kAlu, cpu::testing::kMove, Lit(2), R(0), R(22));  // hooked: the mode-4 phase calls
  a << Reg(cpu::testing::op::kAlu, cpu::testing::kMove, Lit(9), R(0), R(9));   // hooked: the frame yield
  Boot(a);
  // Short routines go to the two procedure addresses that the outer hook calls. They too must be
  // laid before Install(), so that the first one's move is saved in its slot.
  Assembler first(0x01277C);
  first << Reg(cpu::testing::op::kAlu, cpu::testing::kMove, Lit(5), R(0), R(3));  // hooked: register 3 = 32 after it
  // Register 20 keeps what register 3 held after the hooked move: 5 from the move alone, 32 once
  // the inner handler has run.
  first << Reg(cpu::testing::op::kAlu, cpu::testing::kMove, R(3), R(0), R(20)) << Ctrl(cpu::testing::op::kReturn, 0);
  first.LayInto(base(), machine::addr::kProgramMemory);
  Assembler second(0x010E80);
  // Adding register 29 to register 21 leaves a trace of the object address that was in place
  // during the call.
  second << Reg(cpu::testing::op::kAlu, cpu::testing::kAdd, R(29), R(21), R(21)) << Ctrl(cpu::testing::op::kReturn, 0);
  second.LayInto(base(), machine::addr::kProgramMemory);
  LayWords(list_, {kCode, addr::kHookModeFourPhaseCalls, kCode + 4, addr::kHookFrameYield, 0x01277C,
                   addr::kHookSet3To32, 0, 0});
  Install();
  rex::Store32(base(), addr::kModeWord, 4);
  const uint8_t params[5] = {0, 0, 1, 0, 0};
  rex::CopyToGuest(base(), addr::kModeParams, params, 5);
  PutEmulated(0x5010A0, {22});
  // This word holds the current object's address, which register 29 carries while the procedures
  // run.
  PutEmulatedWord(0x501220, 0x520000);
  // A value unlike the object's address shows that register 29 is restored once the calls are
  // done.
  SetRegister(29, 0x700);
  SetIp(kCode);
  RunUntilYield();
  EXPECT_EQ(Register(20), 32u) << "the inner hook ran inside the emulated call";
  EXPECT_EQ(Register(21), 0x520000u) << "the procedures ran on the current object";
  EXPECT_EQ(Register(29), 0x700u);
  EXPECT_EQ(Register(22), 2u);
  EXPECT_EQ(Register(9), 9u);
  EXPECT_EQ(Ip(), kCode + 8);
}

}  // namespace
}  // namespace game::emu_hooks
