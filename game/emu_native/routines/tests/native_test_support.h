#pragma once
// The native routines' test fixture: the bus entries faked over the flat emulated memory with a log
// of every bus write, the coprocessor double behind its bus entries, the handler family's and the
// bridges' helpers as host fakes, and the comparison of a run with its host model.
#include <memory>

#include "game/cpu/addresses.h"
#include "game/cpu/cpu_layout.h"
#include "game/emu_native/addresses.h"
#include "game/emu_native/records.h"
#include "game/machine/addresses.h"
#include "model_machine.h"
#include "rex/testing/guest_test.h"

namespace game::emu_native::testing {

class NativeTest : public rex::testing::GuestTest {
 protected:
  void SetUp() override;
  // A fixture that drives the machine's own coprocessor through its ports answers false.
  virtual bool FakeCoprocessor() const { return true; }

  EmulatedMemory& mem() { return *mem_; }
  uint32_t Reg(uint32_t n) { return rex::Load32(base(), cpu::addr::kRegisterFile + 4 * n); }
  void SetReg(uint32_t n, uint32_t v) { rex::Store32(base(), cpu::addr::kRegisterFile + 4 * n, v); }
  void SetRounding(uint32_t mode);  // bits 30-31 of the arithmetic-control word
  void SetModeFlagA(uint32_t v) { mode_flag_a_ = v; }
  std::vector<std::pair<uint32_t, uint32_t>> linked_;
  std::vector<uint32_t> emulated_calls_;

  // Copies the model's memory, registers and settings onto the guest side (before a run).
  void Load(Model& m);
  // Runs a routine with the entry flag.
  void Run(uint32_t routine, uint32_t flag) { Call(routine, {flag}); }
  // Everything a run leaves: memory, registers, coprocessor traffic, bus writes, emulated returns.
  void ExpectSameAs(const Model& m);

  const std::vector<CommandRecord>& Commands() { return copro_.log(); }
  CoproEngine& copro() { return copro_; }
  std::vector<BusWrite> writes_;
  uint32_t returns_ = 0;
  SendClassState send_;

 private:
  std::unique_ptr<EmulatedMemory> mem_;
  CoproEngine copro_;
  uint32_t mode_flag_a_ = 0;
  uint32_t mode_ = 0;
};

}  // namespace game::emu_native::testing
