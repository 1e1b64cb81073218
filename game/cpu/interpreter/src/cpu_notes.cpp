// The CPU's diagnostics: what it reports once between resets when the emulated program leads it
// somewhere it cannot go, and the stop of the machine.
#include <array>
#include <atomic>

#include "cpu_internal.h"
#include "game/machine/addresses.h"
#include "rex/logging.h"

namespace game::cpu {
namespace {

// Each warning has a latch that its first call swaps to true, so a condition met over and over
// logs one line until ClearCpuNotes, which EmuReset calls first, rearms it. Handler-table entries
// have a latch apiece, while frames share one and tables another. Stopping the machine uses the
// halt word in guest memory instead, and a spent step budget is logged on each call.
std::array<std::atomic<bool>, kHandlerTableSize> g_unknown_handler_noted{};
std::atomic<bool> g_frame_noted{false};
std::atomic<bool> g_table_noted{false};

}  // namespace

void NoteFrameOutside(uint32_t emulated) {
  if (g_frame_noted.exchange(true, std::memory_order_relaxed)) return;
  rex::LogWarn("cpu", "cpu: frame or interrupt record at {:08X} lies outside the machine's memory; what is "
               "saved there is dropped and what is loaded from there reads 0", emulated);
}

// The index selects the latch unchecked, so it must be below kHandlerTableSize.
void NoteUnknownHandler(uint32_t index, uint32_t word) {
  if (g_unknown_handler_noted[index].exchange(true, std::memory_order_relaxed)) return;
  rex::LogWarn("cpu", "cpu: handler-table entry {:03X} names no function ({:08X}); its instructions run as "
               "4-byte no-ops", index, word);
}

// Only the exact value 1 counts as halted.
bool MachineHalted(const uint8_t* base) { return rex::Load32(base, machine::addr::kMachineHaltWord) == 1; }

void StopMachine(uint8_t* base, uint32_t emulated) {
  if (MachineHalted(base)) return;
  rex::LogError("cpu", "cpu: instruction pointer {:08X} lies outside program memory; the machine stops until "
                "it is reset", emulated);
  // From here on MachineHalted is true, so a later call returns before it logs again.
  rex::Store32(base, machine::addr::kMachineHaltWord, 1);
}

void NoteBudgetSpent(uint8_t* base, const char* loop) {
  rex::LogError("cpu", "cpu: {} ran {} steps without an end at instruction pointer {:08X}; it returns to its "
                "caller and goes on from there next time", loop, kStepBudget, InstructionAddress(base));
}

// Both wordings share one latch: after a start-up warning, a refused message is not logged until
// the next reset.
void NoteTableOutside(const char* table, uint32_t emulated, bool refused) {
  if (g_table_noted.exchange(true, std::memory_order_relaxed)) return;
  if (refused) {
    rex::LogWarn("cpu", "cpu: the {} at {:08X} lies outside the machine's memory; the re-initialise message is "
                 "refused", table, emulated);
  } else {
    rex::LogWarn("cpu", "cpu: the {} at {:08X} lies outside the machine's memory; nothing is kept there", table,
                 emulated);
  }
}

void ClearCpuNotes() {
  for (auto& noted : g_unknown_handler_noted) noted.store(false, std::memory_order_relaxed);
  g_frame_noted.store(false, std::memory_order_relaxed);
  g_table_noted.store(false, std::memory_order_relaxed);
}

}  // namespace game::cpu
