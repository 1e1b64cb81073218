#pragma once
// The native routines' test kit: emulated memory as a flat little-endian store (work RAM in the
// machine's own image, everything else sparse), the bus entries faked over it with a log of every bus
// write, the coprocessor double behind its bus entries, the handler family's send-class helpers as
// host fakes, and a host model of the machine for the routines' models to run on.
#include <array>
#include <cstdint>
#include <map>
#include <random>
#include <vector>

#include "game/coprocessor/testing/copro_double.h"
#include "game/cpu/addresses.h"
#include "game/cpu/cpu_layout.h"
#include "game/emu_native/addresses.h"
#include "game/emu_native/records.h"
#include "game/machine/addresses.h"
#include "rex/testing/guest_test.h"

namespace game::emu_native::testing {

using coprocessor::testing::CommandRecord;
using coprocessor::testing::CoproEngine;

constexpr uint32_t kWorkRamStart = 0x500000;
constexpr uint32_t kWorkRamSize = 0x100000;

class EmulatedMemory {
 public:
  explicit EmulatedMemory(uint8_t* work_ram) : work_ram_(work_ram) {}
  uint8_t Get(uint32_t a) const;
  void Set(uint32_t a, uint8_t v);
  uint32_t Read(uint32_t a, uint32_t width) const;
  void Write(uint32_t a, uint32_t width, uint32_t v);
  float ReadFloat(uint32_t a) const;
  void WriteFloat(uint32_t a, float v);
  void CopyFrom(const EmulatedMemory& other);
  bool SameAs(const EmulatedMemory& other) const;
  // The first differing emulated address, for messages.
  uint32_t FirstDifference(const EmulatedMemory& other) const;

 private:
  static constexpr uint32_t kPage = 4096;
  uint8_t* work_ram_;
  std::map<uint32_t, std::array<uint8_t, kPage>> pages_;
};

struct BusWrite {
  uint32_t address, width, value;
  bool operator==(const BusWrite&) const = default;
};

// The handler family's send-class state and its helpers, as host code over an emulated memory.
struct SendClassState {
  uint32_t counter = 0;
  uint8_t enable = 0;
  float margin_factor = 0.75f;
};
// The bridges' pair test as the tests answer it: a fixed function of the two addresses.
inline uint32_t SlotPairUsableHost(uint32_t x, uint32_t y) { return ((x * 3 + y) >> 4) & 1; }
void ViewMarginTestHost(SendClassState& s, uint32_t& v, uint32_t m, uint32_t d);
void CountAdjustAndShiftHost(const SendClassState& s, const EmulatedMemory& mem, uint32_t shift, uint32_t& count);
// Returns the byte the entry's class receives (written through the bus by the caller).
uint32_t SendClassSetHost(SendClassState& s, const EmulatedMemory& mem, uint32_t& count);

// The machine as the host model sees it.
struct Model {
  Model() : wram(kWorkRamSize), mem(wram.data()) {}
  std::vector<uint8_t> wram;
  EmulatedMemory mem;
  uint32_t r[72] = {};
  CoproEngine copro;
  std::vector<BusWrite> writes;
  SendClassState send;
  uint32_t returns = 0;
  uint32_t mode_flag_a = 0;
  uint32_t mode = 0;  // what GetMode answers
  std::vector<std::pair<uint32_t, uint32_t>> linked;  // BridgeLinkSlotPair calls
  std::vector<uint32_t> emulated_calls;              // EmuCallAndRun targets
  uint32_t traps = 0;
  float factor_k = 0.0f;
  float rounding_bias = 0.0f;

  uint32_t Read(uint32_t a, uint32_t width) const { return mem.Read(a, width); }
  void Write(uint32_t a, uint32_t width, uint32_t v);
  void Cmd(uint32_t c, std::initializer_list<uint32_t> params);
  void Begin(uint32_t c);
  void Param(uint32_t w) { copro.Parameter(w, r[30]); }
  uint32_t Result() { return copro.ReadResult(r[30]); }
  int32_t Round(float v) const;
  // Forgets what earlier runs left in the logs (commands, writes, returns, calls).
  void ClearTraces();
  void Finish(uint32_t flag) {
    if (flag & 0xFF) ++returns;
  }
};

class NativeTest : public rex::testing::GuestTest {
 protected:
  void SetUp() override;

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

// Random little-endian words and floats for fixtures.
float RandomFloat(std::mt19937& rng, float lo, float hi);

}  // namespace game::emu_native::testing
