#pragma once
// A random contact group laid into a model: the group's work record, its slot entries with both
// chains, the entry table, the route nodes and every table the contact routines read.
#include <random>

#include "model_machine.h"

namespace game::emu_native::testing {

struct ContactScene {
  static constexpr uint32_t kWork = 0x530000;
  static constexpr uint32_t kHead = 0x51F000;  // the chain head, outside the group
  static constexpr uint32_t kEntries = 0x520000;
  static constexpr uint32_t kStride = 0x300;
  static constexpr uint32_t kRouteNodes = 0x2860000;
  static uint32_t Entry(uint32_t i) { return kEntries + kStride * i; }
};

// A group of n entries (1 to 17); the head links into it after m second-chain links.
void LayContactScene(Model& m, std::mt19937& rng, uint32_t n);
// The tables and cells only (for tests that lay their own entries).
void LayContactTables(Model& m, std::mt19937& rng);

}  // namespace game::emu_native::testing
