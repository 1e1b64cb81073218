#pragma once
// The machine as the host models and their fakes see it: emulated memory as a flat little-endian
// store (work RAM in a given 1 MB image, everything else sparse), the log of bus writes, the
// coprocessor double's engine, the handler family's send-class helpers as host code, and the model's
// registers and settings.
#include <array>
#include <bit>
#include <cstdint>
#include <map>
#include <random>
#include <utility>
#include <vector>

#include "game/coprocessor/testing/copro_double.h"

namespace game::emu_native::testing {

// Bit patterns of singles and sign extension, for models and fixtures.
inline uint32_t F(float v) { return std::bit_cast<uint32_t>(v); }
inline float AsF(uint32_t bits) { return std::bit_cast<float>(bits); }
inline uint32_t S16(uint32_t v) { return uint32_t(int32_t(int16_t(v))); }

using coprocessor::testing::CommandRecord;
using coprocessor::testing::CoproEngine;

constexpr uint32_t kWorkRamStart = 0x500000;
constexpr uint32_t kWorkRamSize = 0x100000;

class EmulatedMemory {
 public:
  explicit EmulatedMemory(uint8_t* work_ram) : work_ram_(work_ram) {}
  // Points the store at another work-RAM image (a copied model's own).
  void Rebind(uint8_t* work_ram) { work_ram_ = work_ram; }
  uint8_t Get(uint32_t a) const;
  void Set(uint32_t a, uint8_t v);
  uint32_t Read(uint32_t a, uint32_t width) const;
  void Write(uint32_t a, uint32_t width, uint32_t v);
  float ReadFloat(uint32_t a) const;
  void WriteFloat(uint32_t a, float v);
  void CopyFrom(const EmulatedMemory& other);
  bool SameAs(const EmulatedMemory& other) const;
  const std::map<uint32_t, std::array<uint8_t, 4096>>& pages() const { return pages_; }
  static constexpr uint32_t kPageSize = 4096;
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
// Everything of the model but its memory.
struct ModelState {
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
};

struct Model : ModelState {
  Model() : wram(kWorkRamSize), mem(wram.data()) {}
  // A copy works on its own work RAM.
  Model(const Model& other) : ModelState(other), wram(other.wram), mem(other.mem) { mem.Rebind(wram.data()); }
  Model& operator=(const Model& other) {
    ModelState::operator=(other);
    wram = other.wram;
    mem = other.mem;
    mem.Rebind(wram.data());
    return *this;
  }
  std::vector<uint8_t> wram;
  EmulatedMemory mem;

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

// Random floats for fixtures.
float RandomFloat(std::mt19937& rng, float lo, float hi);

}  // namespace game::emu_native::testing
