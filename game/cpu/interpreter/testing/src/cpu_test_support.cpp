/*
 * Sets up the emulated CPU for a test and moves data between the test and guest memory. SetUp()
 * lays the opcode map and routes native hooks to a per-slot table, Boot() places a program and
 * boot record before resetting, and StepOne() runs a single instruction. Emulated addresses pass
 * through Guest(), which accepts program memory and work RAM only.
 */
#include "game/cpu/testing/cpu_test_support.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "game/emu_hooks/addresses.h"

namespace game::cpu::testing {

void CpuTest::SetUp() {
  GuestTest::SetUp();
  LayOpcodeMap(base());
  // The machine's memory set-up stores the work-RAM pointer the CPU's reset takes.
  LayWords(machine::addr::kWorkRamPointerWord, {machine::addr::kWorkRam});
  OnHook(kYieldSlot, [](PPCContext& ctx, uint8_t* base) {
    rex::CallGuest(ctx, base, addr::kEmuRequestYield);
    return 4u;
  });
  // Looks the slot up when the hook runs, so OnHook() can add or replace hooks after set-up. Slots
  // without a hook are still recorded and return 4.
  FakeAt(emu_hooks::addr::kRunNativeHook).Does([this](PPCContext& ctx, uint8_t* base) {
    const uint32_t slot = uint32_t(ctx.r3);
    slots_run_.push_back(slot);
    const auto it = hooks_.find(slot);
    ctx.r3 = it == hooks_.end() ? 4 : it->second(ctx, base);
  });
}

void CpuTest::LayBootRecord(uint32_t start, uint32_t supervisor, uint32_t interrupt_table) {
  for (auto [at, word] : BootRecordWords(start, supervisor, interrupt_table)) PutEmulatedWord(at, word);
}

void CpuTest::Boot(const Assembler& program) {
  program.LayInto(base(), machine::addr::kProgramMemory);
  // Laid after the program, so it wins where they overlap, and before Reset(), which starts from
  // it.
  LayBootRecord(program.Origin());
  Reset();
}

uint32_t CpuTest::Guest(uint32_t emulated) {
  if (emulated < kProgramSize) return machine::addr::kProgramMemory + emulated;
  // Unsigned subtraction also rejects addresses below the start, which wrap to huge values.
  if (emulated - kWorkRamStart < kWorkRamSize) return machine::addr::kWorkRam + (emulated - kWorkRamStart);
  throw std::invalid_argument("not an emulated address the tests keep data at");
}

Bytes CpuTest::Emulated(uint32_t emulated, uint32_t n) {
  Bytes out(n);
  rex::CopyFromGuest(base(), Guest(emulated), out.data(), n);
  return out;
}

void CpuTest::PutEmulated(uint32_t emulated, const Bytes& bytes) {
  rex::CopyToGuest(base(), Guest(emulated), bytes.data(), bytes.size());
}

uint32_t CpuTest::EmulatedWord(uint32_t emulated) {
  const Bytes b = Emulated(emulated, 4);
  return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

void CpuTest::PutEmulatedWord(uint32_t emulated, uint32_t word) {
  Assembler::LayEmulatedWord(base(), Guest(emulated), word);
}

uint32_t CpuTest::StepOne(const std::vector<uint32_t>& words, uint32_t at) {
  for (size_t i = 0; i < words.size(); ++i) PutEmulatedWord(at + 4 * uint32_t(i), words[i]);
  // Nothing is reset here, so registers carry over between steps.
  SetIp(at);
  Call(addr::kEmuStep);
  return Ip();
}

void BootedCpuTest::SetUp() {
  CpuTest::SetUp();
  LayBootRecord();
  Reset();
}

void BootedCpuTest::RunRegister(uint8_t opcode, uint32_t opx, Operand src1, Operand src2, Operand dst) {
  // A failed ASSERT leaves only this function; the calling test continues.
  ASSERT_EQ(StepOne({Reg(opcode, opx, src1, src2, dst)}), kCode + 4);
}

}  // namespace game::cpu::testing
