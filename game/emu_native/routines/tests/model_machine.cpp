/*
 * Keeps a host-side copy of guest memory and the reference arithmetic that native routines are
 * compared against. Wider reads and writes are built from single bytes, held in a flat array for
 * work RAM and in pages made on demand elsewhere. Model::Write also logs its stores, whereas
 * writes made directly on mem leave no log entry. The send helpers pass the enable flag and
 * counter to one another through a shared SendClassState.
 */
#include "model_machine.h"

#include <cstring>

#include "guest/numeric.h"

namespace game::emu_native::testing {


uint8_t EmulatedMemory::Get(uint32_t a) const {
  // The unsigned subtraction wraps for addresses below the start, so one comparison checks both
  // ends.
  if (a - kWorkRamStart < kWorkRamSize) return work_ram_[a - kWorkRamStart];
  const auto it = pages_.find(a / kPage);
  return it == pages_.end() ? 0 : it->second[a % kPage];
}

void EmulatedMemory::Set(uint32_t a, uint8_t v) {
  if (a - kWorkRamStart < kWorkRamSize) {
    work_ram_[a - kWorkRamStart] = v;
    return;
  }
  auto [it, fresh] = pages_.try_emplace(a / kPage);
  if (fresh) it->second.fill(0);
  it->second[a % kPage] = v;
}

uint32_t EmulatedMemory::Read(uint32_t a, uint32_t width) const {
  uint32_t v = 0;
  for (uint32_t i = 0; i < width; ++i) v |= uint32_t(Get(a + i)) << (8 * i);
  return v;
}

void EmulatedMemory::Write(uint32_t a, uint32_t width, uint32_t v) {
  for (uint32_t i = 0; i < width; ++i) Set(a + i, uint8_t(v >> (8 * i)));
}

float EmulatedMemory::ReadFloat(uint32_t a) const {
  const uint32_t bits = Read(a, 4);
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

void EmulatedMemory::WriteFloat(uint32_t a, float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  Write(a, 4, bits);
}

void EmulatedMemory::CopyFrom(const EmulatedMemory& other) {
  std::memcpy(work_ram_, other.work_ram_, kWorkRamSize);
  pages_ = other.pages_;
}

uint32_t EmulatedMemory::FirstDifference(const EmulatedMemory& other) const {
  for (uint32_t i = 0; i < kWorkRamSize; ++i) {
    if (work_ram_[i] != other.work_ram_[i]) return kWorkRamStart + i;
  }
  // Both page maps are walked because a page may exist on one side alone; an absent page equals
  // one full of zeros. The address returned need not be the lowest, as work RAM is checked first.
  for (const auto* side : {this, &other}) {
    for (const auto& [page, bytes] : side->pages_) {
      for (uint32_t i = 0; i < kPage; ++i) {
        const uint32_t a = page * kPage + i;
        if (Get(a) != other.Get(a)) return a;
      }
    }
  }
  return 0xFFFFFFFF;
}

bool EmulatedMemory::SameAs(const EmulatedMemory& other) const { return FirstDifference(other) == 0xFFFFFFFF; }

// ---- The handler family's helpers ----

void ViewMarginTestHost(SendClassState& s, uint32_t& v, uint32_t margin, uint32_t d) {
  const uint32_t old = v;
  v = old - margin;
  // d is tested unsigned against the reduced v, but the factor test is signed. With old 100,
  // margin 20, d 70 and factor 1.2, v becomes 80, 80 < 84 holds, and v ends at 69. Otherwise v
  // keeps the subtracted value.
  if (int32_t(old) >= 0 && int32_t(d) >= 0 && !(d > v) &&
      float(int32_t(v)) < float(int32_t(d)) * s.margin_factor) {
    v = d - 1;
    s.enable = 1;
  }
}

void CountAdjustAndShiftHost(const SendClassState& s, const EmulatedMemory& mem, uint32_t shift, uint32_t& count) {
  const uint32_t gate = mem.Read(0x501A8C, 4);
  const uint32_t phase = mem.Get(0x5010A0);
  const bool phase_listed = phase == 3 || phase == 5 || phase == 7 || phase == 19 || phase == 20 || phase == 21 ||
                            phase == 22 || phase == 24 || phase == 28;
  // Checking count against the counter first keeps the unsigned subtraction from wrapping.
  if (phase_listed && gate <= 192 && count >= s.counter) count -= s.counter;
  count = guest::ShiftRightLogical32(count, shift & 63);
}

uint32_t SendClassSetHost(SendClassState& s, const EmulatedMemory& mem, uint32_t& count) {
  // The counter looks at count before the phase 28 step, which turns 1 to 3 into 2 to 4 and leaves
  // 0 alone.
  if (count != 0 && s.enable) ++s.counter;
  if (mem.Get(0x5010A0) == 28 && count >= 1 && count <= 3) ++count;
  return count & 0xFF;
}

// ---- Model ----

void Model::Write(uint32_t a, uint32_t width, uint32_t v) {
  // Width 4 is handled apart because shifting 1u by 32 is undefined; narrower values are cut
  // before logging.
  v = width == 4 ? v : v & ((1u << (8 * width)) - 1);
  mem.Write(a, width, v);
  writes.push_back({a, width, v});
}

void Model::Begin(uint32_t c) {
  r[30] = 0x0101 * c;
  copro.Command(c * 16, r[30]);
}

void Model::Cmd(uint32_t c, std::initializer_list<uint32_t> params) {
  Begin(c);
  for (uint32_t p : params) Param(p);
  r[30] = 0;
}

int32_t Model::Round(float v) const {
  // In mode 0 the bias pushes away from zero before truncation: with 0.5, -0.6 becomes -1.1 and
  // then -1; the other modes give 0.
  if ((r[68] >> 30) == 0) v = v < 0.0f ? v - rounding_bias : v + rounding_bias;
  return guest::TruncateToInt32(double(v));
}

float RandomFloat(std::mt19937& rng, float lo, float hi) {
  return std::uniform_real_distribution<float>(lo, hi)(rng);
}

}  // namespace game::emu_native::testing
