// Image data of the play heads-up task: its class table (the draw operation in the first draw slot,
// the second an empty operation) and its initialiser. Default records, formats, texts and layout
// floats are game data and are not laid here.
#include <cstdint>

#include "game/hud/addresses.h"
#include "guest/startup.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace {

namespace addr = game::hud::addr;

void LayPlayHudTables(uint8_t* base) {
  const uint32_t table[] = {addr::kPlayHudTaskDeletingDestruct, addr::kPlayHudTaskStartStep, addr::kPlayHudTaskUpdate,
                            addr::kPlayHudTaskEndStep,          addr::kPlayHudTaskDraw,      addr::kOptionsNoOperation};
  for (uint32_t i = 0; i < 6; ++i) rex::Store32(base, addr::kPlayHudTaskVtable + 4 * i, table[i]);
  rex::Store32(base, guest::kObjectInitialisersFirst + 4 * (addr::kPlayHudTaskInitialiserSlot - 1),
               addr::kPlayHudTaskInitialiser);
}

}  // namespace

REX_IMAGE_DATA("hud_tables", LayPlayHudTables)
