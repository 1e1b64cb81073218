// The emulated machine's region table: for each of the 64 rows of the emulated address space, the
// handlers of its reads and writes of 1, 2, 4, 8, 12 and 16 bytes, as the machine's memory map gives
// them. Words of accesses a row does not serve stay 0 (open), and the bus drops those accesses.
#include <cstdint>

#include "game/machine/addresses.h"
#include "game/machine/machine_layout.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace {

namespace addr = game::machine::addr;
namespace bus = game::machine::bus;

using Family = const uint32_t (&)[6];

void LayHandlers(uint8_t* base, uint32_t row, const uint32_t* reads, const uint32_t* writes) {
  for (uint32_t w = 0; w < 6; ++w) {
    const uint32_t word = addr::kBusRegionTable + 4 * (row * bus::kWordsPerRow);
    if (reads) rex::Store32(base, word + 4 * bus::SlotOf(w, false), reads[w]);
    if (writes) rex::Store32(base, word + 4 * bus::SlotOf(w, true), writes[w]);
  }
}

void LayRows(uint8_t* base, uint32_t first, uint32_t last, Family reads, Family writes) {
  for (uint32_t row = first; row <= last; ++row) LayHandlers(base, row, reads, writes);
}
void LayReadRows(uint8_t* base, uint32_t first, uint32_t last, Family reads) {
  for (uint32_t row = first; row <= last; ++row) LayHandlers(base, row, reads, nullptr);
}

void LayBusRegionTable(uint8_t* base) {
  LayReadRows(base, 0x00, 0x01, addr::kProgramMemoryRead);
  LayRows(base, 0x02, 0x02, addr::kProgramWindowRead, addr::kProgramWindowWrite);
  LayRows(base, 0x05, 0x05, addr::kWorkRamRead, addr::kWorkRamWrite);
  LayRows(base, 0x08, 0x09, addr::kCoproPortRead, addr::kCoproPortWrite);
  LayRows(base, 0x0E, 0x0F, addr::kSystemAreaRead, addr::kSystemAreaWrite);
  LayRows(base, 0x10, 0x10, addr::kDisplayRead, addr::kDisplayWrite);
  LayRows(base, 0x18, 0x18, addr::kDisplayTableRead, addr::kDisplayTableWrite);
  LayRows(base, 0x1A, 0x1B, addr::kBankedRamRead, addr::kBankedRamWrite);
  LayRows(base, 0x1C, 0x1D, addr::kIoAreaRead, addr::kIoAreaWrite);
  LayReadRows(base, 0x20, 0x30, addr::kPagedRead);
  // Row 0x31: the render device's texture pages and lookup table take writes of 2, 4 and 16 bytes.
  const uint32_t row31 = addr::kBusRegionTable + 4 * (0x31 * bus::kWordsPerRow);
  rex::Store32(base, row31 + 4 * bus::SlotOf(1, true), addr::kRenderTextureWrite16);
  rex::Store32(base, row31 + 4 * bus::SlotOf(2, true), addr::kRenderTextureWrite32);
  rex::Store32(base, row31 + 4 * bus::SlotOf(5, true), addr::kRenderTextureWrite128);
}

}  // namespace

REX_IMAGE_DATA("game_machine_bus", LayBusRegionTable)
