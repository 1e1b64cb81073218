#pragma once
// The CPU's test fixture: the shared guest fixture with the test opcode map laid over the handler
// table, a boot record and start-up tables in program memory, programs assembled into it, native
// hooks faked by slot, and the register file and emulated memories read back.

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "game/cpu/addresses.h"
#include "game/cpu/cpu_layout.h"
#include "game/machine/addresses.h"
#include "game/cpu/testing/boot_image.h"
#include "game/cpu/testing/opcode_map.h"
#include "rex/testing/guest_test.h"

namespace game::cpu::testing {

using Bytes = std::vector<uint8_t>;

class CpuTest : public rex::testing::GuestTest {
 protected:
  // Where the tests' boot record puts things (emulated addresses).
  static constexpr uint32_t kSystemTable = boot_image::kSystemTable;
  static constexpr uint32_t kProcedureTable = boot_image::kProcedureTable;
  static constexpr uint32_t kControlBlock = boot_image::kControlBlock;
  static constexpr uint32_t kInterruptTable = boot_image::kInterruptTable;
  static constexpr uint32_t kCode = boot_image::kCode;
  static constexpr uint32_t kSupervisorStack = boot_image::kSupervisorStack;
  static constexpr uint32_t kInterruptStack = boot_image::kInterruptStack;
  // The hook slot whose fake asks for a yield (and advances 4).
  static constexpr uint32_t kYieldSlot = 0;

  void SetUp() override;

  // Boot record {system table, control block, -, start} and the tables it leads to; the interrupt
  // table at `interrupt_table`, the supervisor stack at `supervisor`.
  void LayBootRecord(uint32_t start = kCode, uint32_t supervisor = kSupervisorStack,
                     uint32_t interrupt_table = kInterruptTable);
  // Lays the program, lays the boot record starting at its origin and resets the CPU.
  void Boot(const Assembler& program);
  void Reset() { Call(addr::kEmuReset); }
  void RunUntilYield() { Call(addr::kEmuRunUntilYield); }

  // Native hook of a slot: returns the byte count. Slot kYieldSlot yields unless replaced.
  void OnHook(uint32_t slot, std::function<uint32_t(PPCContext&, uint8_t*)> hook) { hooks_[slot] = std::move(hook); }
  const std::vector<uint32_t>& HookSlotsRun() const { return slots_run_; }

  uint32_t Register(uint32_t n) { return rex::Load32(base(), addr::kRegisterFile + 4 * n); }
  void SetRegister(uint32_t n, uint32_t value) { rex::Store32(base(), addr::kRegisterFile + 4 * n, value); }
  uint32_t Condition() { return Register(reg::kArithControl) & reg::kConditionMask; }
  uint32_t Word(uint32_t guest) { return rex::Load32(base(), guest); }
  // The emulated address of the instruction pointer.
  uint32_t Ip() { return Word(addr::kInstructionPointer) - machine::addr::kProgramMemory; }
  void SetIp(uint32_t emulated) { rex::Store32(base(), addr::kInstructionPointer, machine::addr::kProgramMemory + emulated); }

  // Guest address of an emulated address in program memory or work RAM.
  static uint32_t Guest(uint32_t emulated);
  Bytes Emulated(uint32_t emulated, uint32_t n);
  void PutEmulated(uint32_t emulated, const Bytes& bytes);
  uint32_t EmulatedWord(uint32_t emulated);  // little-endian
  void PutEmulatedWord(uint32_t emulated, uint32_t word);

  // Runs one instruction word (and its displacement) placed at `at` as the next instruction, by
  // one step; returns the instruction pointer's emulated address afterwards.
  uint32_t StepOne(const std::vector<uint32_t>& words, uint32_t at = kCode);

 private:
  std::map<uint32_t, std::function<uint32_t(PPCContext&, uint8_t*)>> hooks_;
  std::vector<uint32_t> slots_run_;
};

// A processor booted from the tests' boot record, for tests of single instructions.
class BootedCpuTest : public CpuTest {
 protected:
  void SetUp() override;
  // Runs one register-format instruction as the next step; it must move on by 4 bytes.
  void RunRegister(uint8_t opcode, uint32_t opx, Operand src1, Operand src2, Operand dst);
};

}  // namespace game::cpu::testing
