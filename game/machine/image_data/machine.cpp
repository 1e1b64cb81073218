// The emulated machine's region table: for each of the 64 rows of the emulated address space, the
// handlers of its reads and writes of 1, 2, 4, 8, 12 and 16 bytes, as the machine's memory map gives
// them. Words of accesses a row does not serve stay 0 (open), and the bus drops those accesses.
#include <cstdint>

#include "game/machine/addresses.h"
#include "game/machine/machine_layout.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace {

using Family = const uint32_t (&)[6];

void LayHandlers(uint8_t* base, uint32_t row, const uint32_t* reads, const uint32_t* writes) {
  for (uint32_t w = 0; w < 6; ++w) {
    const uint32_t word = game::mc::kBusRegionTable + 4 * (row * game::machine::bus::kWordsPerRow);
    if (reads) rex::Store32(base, word + 4 * game::machine::bus::SlotOf(w, false), reads[w]);
    if (writes) rex::Store32(base, word + 4 * game::machine::bus::SlotOf(w, true), writes[w]);
  }
}

void LayRows(uint8_t* base, uint32_t first, uint32_t last, Family reads, Family writes) {
  for (uint32_t row = first; row <= last; ++row) LayHandlers(base, row, reads, writes);
}
void LayReadRows(uint8_t* base, uint32_t first, uint32_t last, Family reads) {
  for (uint32_t row = first; row <= last; ++row) LayHandlers(base, row, reads, nullptr);
}

void LayBusRegionTable(uint8_t* base) {
  LayReadRows(base, 0x00, 0x01, game::mc::kProgramMemoryRead);
  LayRows(base, 0x02, 0x02, game::mc::kProgramWindowRead, game::mc::kProgramWindowWrite);
  LayRows(base, 0x05, 0x05, game::mc::kWorkRamRead, game::mc::kWorkRamWrite);
  LayRows(base, 0x08, 0x09, game::mc::kCoproPortRead, game::mc::kCoproPortWrite);
  LayRows(base, 0x0E, 0x0F, game::mc::kSystemAreaRead, game::mc::kSystemAreaWrite);
  LayRows(base, 0x10, 0x10, game::mc::kDisplayRead, game::mc::kDisplayWrite);
  LayRows(base, 0x18, 0x18, game::mc::kDisplayTableRead, game::mc::kDisplayTableWrite);
  LayRows(base, 0x1A, 0x1B, game::mc::kBankedRamRead, game::mc::kBankedRamWrite);
  LayRows(base, 0x1C, 0x1D, game::mc::kIoAreaRead, game::mc::kIoAreaWrite);
  LayReadRows(base, 0x20, 0x30, game::mc::kPagedRead);
  // Row 0x31: the render device's texture pages and lookup table take writes of 2, 4 and 16 bytes.
  const uint32_t row31 = game::mc::kBusRegionTable + 4 * (0x31 * game::machine::bus::kWordsPerRow);
  rex::Store32(base, row31 + 4 * game::machine::bus::SlotOf(1, true), game::mc::kRenderTextureWrite16);
  rex::Store32(base, row31 + 4 * game::machine::bus::SlotOf(2, true), game::mc::kRenderTextureWrite32);
  rex::Store32(base, row31 + 4 * game::machine::bus::SlotOf(5, true), game::mc::kRenderTextureWrite128);
}

}  // namespace

REX_IMAGE_DATA("game_machine_bus", LayBusRegionTable)
