#pragma once
// A random object send scene laid into a model: a device window, send contexts, entry lists at the
// routines' fixed addresses and list tables, slot entries and the object list.
#include <random>

#include "model_machine.h"

namespace game::emu_native::testing {

struct SendScene {
  static constexpr uint32_t kDevice = 0x2900000;
  static constexpr uint32_t kPort = 0x1000;
  static constexpr uint32_t kContextHolder = 0x2810000;
  static constexpr uint32_t kContextA = 0x2811000;
  static constexpr uint32_t kContextB = 0x2812000;
  static constexpr uint32_t kEntries = 0x520000;
  static constexpr uint32_t kEntryStride = 0x300;
  static constexpr uint32_t kListArea = 0x2848000;  // lists of the entries and the tables
};

// Lays an entry list of `entries` random entries (w0 never 0) and its terminator.
void LayEntryList(Model& m, std::mt19937& rng, uint32_t at, uint32_t entries);
// Device, contexts, fixed lists and tables; running total and limit.
void LaySendWorld(Model& m, std::mt19937& rng);
// A random slot entry at `at` with its class lists.
void LaySlotEntry(Model& m, std::mt19937& rng, uint32_t at);
// LaySendWorld, `objects` slot entries and an object list over them with the gates open.
void LaySendScene(Model& m, std::mt19937& rng, uint32_t objects);

}  // namespace game::emu_native::testing
