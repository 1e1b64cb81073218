// Image data of the emulated run's display and the credits roll: the count triggers' base interface
// and the four interfaces of this port (the conditions paired with the counts in their order), each
// trigger's interface word, the credits roll's class table, static initialiser and registry names,
// and the format that prints a credits line as it stands. The triggers' notification indexes, the
// key, amount, caption and digit tables, the display's floats and formats and the credits' lines
// and floats are the game data's.
#include <cstdint>

#include "game/assets/addresses.h"
#include "game/shell/addresses.h"
#include "game/shell/run_display_layout.h"
#include "game/top_level/registry_layout.h"
#include "guest/startup.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace {

void LayCountTriggers(uint8_t* base) {
  rex::Store32(base, game::sh::kEmuCountTriggerBaseVtable + 4 * game::shell::count_trigger::kSlotDestruct, game::sh::kEmuCountTriggerDestruct);
  const uint32_t conditions[4] = {game::sh::kEmuCondValue100Bit5Clear, game::sh::kEmuCondValue100WordZero,
                                  game::sh::kEmuCondValue290, game::sh::kEmuCondValue200Bit8Set};
  const uint32_t counts[4] = {game::sh::kEmuTriggerCount960, game::sh::kEmuTriggerCount512, game::sh::kEmuTriggerCount640,
                              game::sh::kEmuTriggerCount128};
  for (uint32_t k = 0; k < game::sh::kEmuCountTriggerCount; ++k) {
    const uint32_t table = game::sh::kEmuCountTriggerVtables + k * game::shell::count_trigger::kVtableStride;
    rex::Store32(base, table + 4 * game::shell::count_trigger::kSlotDestruct, game::sh::kEmuCountTriggerDestruct);
    rex::Store32(base, table + 4 * game::shell::count_trigger::kSlotCondition, conditions[k]);
    rex::Store32(base, table + 4 * game::shell::count_trigger::kSlotRequired, counts[k]);
    rex::Store32(base, game::sh::kEmuCountTriggers + k * game::shell::count_trigger::kSize + game::shell::count_trigger::kVtable, table);
  }
}

// The roll draws in the first pass; the second is the plain registry object's empty one.
void LayCreditsRoll(uint8_t* base) {
  using namespace game::top_level::registry_object;
  uint32_t slots[kSlotCount] = {};
  slots[kSlotDestroy] = game::sh::kCreditsRollDeletingDestruct;
  slots[kSlotStart] = game::sh::kCreditsRollOnStart;
  slots[kSlotUpdate] = game::sh::kCreditsRollOnUpdate;
  slots[kSlotEnd] = game::sh::kCreditsRollOnEnd;
  slots[kSlotDrawA] = game::sh::kCreditsRollDraw;
  slots[kSlotDrawB] = game::assets::addr::kEmptyDebugMessage;
  for (uint32_t i = 0; i < kSlotCount; ++i) rex::Store32(base, game::sh::kCreditsRollVtable + 4 * i, slots[i]);
  rex::Store32(base, guest::kObjectInitialisersFirst + 4 * (game::sh::kCreditsRollInitialiserSlot - 1),
               game::sh::kCreditsRollInitialiser);
  rex::StoreString(base, game::sh::kCreditsRollName, "CreditsRoll");
  rex::StoreString(base, game::sh::kCreditsLayerName, "CreditsLayer");
  rex::StoreString(base, game::sh::kCreditsLineFormat, "%.*s");
}

}  // namespace

REX_IMAGE_DATA("shell_count_triggers", LayCountTriggers)
REX_IMAGE_DATA("shell_credits_roll", LayCreditsRoll)
