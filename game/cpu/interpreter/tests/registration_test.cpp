// Every routine and handler of the CPU stands once in the function table, every entry of the test
// opcode map names one of them, and the image data lays the hook instruction's entry.
#include <map>
#include <vector>

#include "game/cpu/testing/cpu_test_support.h"

namespace game::cpu::testing {
namespace {

// Collects the address of each routine and handler the CPU is expected to register: the single
// routines by name, then the handler arrays whole. A newly added routine has to be entered here or
// in one of the arrays, and the expected total in the test below changed with it.
std::vector<uint32_t> CpuAddresses() {
  std::vector<uint32_t> out = {
      addr::kEmuRegisters, addr::kEmuSetRegister, addr::kEmuSetRegisterFloat, addr::kEmuCallDepth,
      addr::kEmuRequestYield, addr::kEmuTranslateAddress, addr::kEmuModifyArithControl,
      addr::kEmuModifyProcessControl, addr::kEmuInstructionAddress, addr::kEmuSetInstructionAddress,
      addr::kEmuAdvanceInstructionPointer, addr::kEmuSetInterruptVectors, addr::kEmuReset,
      addr::kEmuInitFromBootRecord, addr::kEmuReinitMessage, addr::kEmuDecode, addr::kEmuStep,
      addr::kEmuRunUntilYield, addr::kExecuteInstructionAt, addr::kEmuApplyHookResult, addr::kEmuCall,
      addr::kEmuReturn, addr::kEmuCallAndRun, addr::kEmuRangeTableLookup, addr::kEmuNopHandler,
      addr::kHookOpcodeHandler, addr::kNullHookOpcodeHandler, addr::kEmuTestNoneHandler, addr::kEmuBranchHandler,
      addr::kEmuBranchLinkHandler, addr::kEmuCallHandler, addr::kEmuReturnHandler, addr::kEmuCompareIntBranch,
      addr::kEmuCompareOrdBranch, addr::kEmuBitClearBranchHandler, addr::kEmuBitSetBranchHandler,
      addr::kEmuLiteralRecord, addr::kEmuRoundByControl, addr::kEmuFloatPowInt, addr::kTraceCaptureRegOperands,
      addr::kTraceCaptureBranchTarget, addr::kTraceCaptureCompareOperands, addr::kTraceCaptureMemOperand,
  };
  out.insert(out.end(), std::begin(addr::kEmuBranchIfHandler), std::end(addr::kEmuBranchIfHandler));
  out.insert(out.end(), std::begin(addr::kEmuCompareIntBranchEntry), std::end(addr::kEmuCompareIntBranchEntry));
  out.insert(out.end(), std::begin(addr::kEmuCompareOrdBranchEntry), std::end(addr::kEmuCompareOrdBranchEntry));
  // Each family holds one handler per addressing mode, nine in all, which gives the 18 * 9 term of
  // the expected total.
  for (const MemoryFamily& f : kMemoryFamilies) out.insert(out.end(), std::begin(*f.handlers), std::end(*f.handlers));
  out.insert(out.end(), std::begin(kAluHandlers), std::end(kAluHandlers));
  out.insert(out.end(), std::begin(kAluMoreHandlers), std::end(kAluMoreHandlers));
  out.insert(out.end(), std::begin(kBitsHandlers), std::end(kBitsHandlers));
  out.insert(out.end(), std::begin(kCompareHandlers), std::end(kCompareHandlers));
  out.insert(out.end(), std::begin(kDivideHandlers), std::end(kDivideHandlers));
  out.insert(out.end(), std::begin(kFloatHandlers), std::end(kFloatHandlers));
  out.insert(out.end(), std::begin(kControlHandlers), std::end(kControlHandlers));
  return out;
}

class CpuRegistrationTest : public CpuTest {};

TEST_F(CpuRegistrationTest, EveryRoutineIsRegisteredOnceAsTranslated) {
  // Both maps count by address. A missing key starts at 0, so an unregistered routine shows as 0
  // and one registered twice as 2.
  std::map<uint32_t, int> translated, listed;
  for (const auto& record : rex::runtime::RegisteredFunctions()) {
    if (record.kind == rex::runtime::FunctionKind::kTranslated) ++translated[record.address];
  }
  const std::vector<uint32_t> addresses = CpuAddresses();
  // The terms add up to 306, the first two, 24 + 19, being the 43 routines named singly. The total
  // catches an array that grew or shrank, which the checks per address would not notice.
  EXPECT_EQ(addresses.size(), 24u + 19u + 8u + 8u + 7u + 18u * 9u + 15u + 5u + 15u + 12u + 6u + 18u + 7u);
  // Duplicates in the list are looked for first, since a repeated address would keep the total
  // right while hiding one left out.
  for (uint32_t a : addresses) EXPECT_EQ(++listed[a], 1) << std::hex << a << " listed twice";
  for (uint32_t a : addresses) EXPECT_EQ(translated[a], 1) << std::hex << a;
  // The interrupt entries stand in until the machine's interrupts are built.
  EXPECT_NE(dispatcher().Lookup(addr::kEmuSignalInterruptInput), nullptr);
  EXPECT_NE(dispatcher().Lookup(addr::kEmuDeliverPending), nullptr);
}

// Guards the map the tests decode with: an index past the table's end, an index given twice or a
// handler nobody registered would otherwise surface as a puzzling failure in some other test.
TEST_F(CpuRegistrationTest, EveryEntryOfTheTestOpcodeMapResolves) {
  std::map<uint32_t, int> indices;
  for (const auto& [index, handler] : OpcodeMapEntries()) {
    EXPECT_LT(index, kHandlerTableSize);
    EXPECT_EQ(++indices[index], 1) << std::hex << index << " mapped twice";
    EXPECT_NE(dispatcher().Lookup(handler), nullptr) << std::hex << index << " -> " << handler;
  }
}

// Derives from GuestTest directly, so the set-up of CpuTest does not run and the handler table is
// read as the image data leaves it.
class CpuImageDataTest : public rex::testing::GuestTest {};

TEST_F(CpuImageDataTest, TheHandlerTableHoldsTheHookInstructionAndNothingElse) {
  for (uint32_t i = 0; i < kHandlerTableSize; ++i) {
    const uint32_t word = rex::Load32(base(), addr::kEmuHandlerTable + 4 * i);
    // Entries are 4-byte handler addresses, so index 0x040 is the word at byte 0x100. Zero in
    // every other entry means that the remaining instructions have to be mapped by someone else
    // before they can be decoded.
    EXPECT_EQ(word, i == 0x040 ? addr::kHookOpcodeHandler : 0u) << std::hex << i;
  }
}

}  // namespace
}  // namespace game::cpu::testing
