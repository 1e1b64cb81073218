#pragma once
// The tests' boot record and a program memory image made from an assembled program: what the CPU's
// fixture lays into program memory, as the bytes of a machine image file for tests that load the
// machine from a game-data folder.

#include <cstdint>
#include <utility>
#include <vector>

#include "game/cpu/cpu_layout.h"
#include "game/cpu/testing/opcode_map.h"

namespace game::cpu::testing {

// Where the tests' boot record puts things (emulated addresses).
namespace boot_image {
constexpr uint32_t kSystemTable = 0x1000;
constexpr uint32_t kProcedureTable = 0x1100;
constexpr uint32_t kControlBlock = 0x1200;
constexpr uint32_t kInterruptTable = 0x1300;
constexpr uint32_t kCode = 0x2000;
constexpr uint32_t kSupervisorStack = 0x5F0000;
constexpr uint32_t kInterruptStack = 0x5FFC00;
}  // namespace boot_image

// The boot record {system table, control block, -, start} and the tables it leads to, as
// (emulated address, little-endian word) pairs.
inline std::vector<std::pair<uint32_t, uint32_t>> BootRecordWords(uint32_t start,
                                                                  uint32_t supervisor = boot_image::kSupervisorStack,
                                                                  uint32_t interrupt_table = boot_image::kInterruptTable) {
  using namespace boot_image;
  return {{boot::kSystemTableWord, kSystemTable},
          {boot::kControlBlockWord, kControlBlock},
          {boot::kStartWord, start},
          {kSystemTable + boot::kProcedureTable, kProcedureTable},
          {kProcedureTable + boot::kSupervisorStack, supervisor},
          {kControlBlock + boot::kInterruptTable, interrupt_table},
          {kControlBlock + boot::kInterruptStack, kInterruptStack},
          {kControlBlock + boot::kKeptPointer, kSystemTable}};
}

// Program memory from emulated 0 to the program's end: the boot record starting at the program's
// origin and the program's words, little-endian, as the machine copies its program image.
inline std::vector<uint8_t> ProgramImage(const Assembler& program) {
  const std::vector<uint32_t> words = program.Words();
  std::vector<uint8_t> image(program.Origin() + 4 * words.size());
  auto put = [&](uint32_t at, uint32_t word) {
    for (uint32_t b = 0; b < 4; ++b) image[at + b] = uint8_t(word >> (8 * b));
  };
  for (auto [at, word] : BootRecordWords(program.Origin())) put(at, word);
  for (size_t i = 0; i < words.size(); ++i) put(program.Origin() + 4 * uint32_t(i), words[i]);
  return image;
}

}  // namespace game::cpu::testing
