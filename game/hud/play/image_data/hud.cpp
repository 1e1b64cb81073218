// Image data of the play heads-up task: its class table (the draw operation in the first draw slot,
// the second an empty operation) and its initialiser. Default records, formats, texts and layout
// floats are game data and are not laid here.
#include <cstdint>

#include "game/hud/addresses.h"
#include "guest/startup.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace {

void LayPlayHudTables(uint8_t* base) {
  const uint32_t table[] = {game::hu::kPlayHudTaskDeletingDestruct, game::hu::kPlayHudTaskStartStep, game::hu::kPlayHudTaskUpdate,
                            game::hu::kPlayHudTaskEndStep,          game::hu::kPlayHudTaskDraw,      game::hu::kOptionsNoOperation};
  for (uint32_t i = 0; i < 6; ++i) rex::Store32(base, game::hu::kPlayHudTaskVtable + 4 * i, table[i]);
  rex::Store32(base, guest::kObjectInitialisersFirst + 4 * (game::hu::kPlayHudTaskInitialiserSlot - 1),
               game::hu::kPlayHudTaskInitialiser);
}

}  // namespace

REX_IMAGE_DATA("hud_tables", LayPlayHudTables)
