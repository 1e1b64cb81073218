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

namespace addr = game::shell::addr;
namespace ct = game::shell::count_trigger;

void LayCountTriggers(uint8_t* base) {
  rex::Store32(base, addr::kEmuCountTriggerBaseVtable + 4 * ct::kSlotDestruct, addr::kEmuCountTriggerDestruct);
  const uint32_t conditions[4] = {addr::kEmuCondValue100Bit5Clear, addr::kEmuCondValue100WordZero,
                                  addr::kEmuCondValue290, addr::kEmuCondValue200Bit8Set};
  const uint32_t counts[4] = {addr::kEmuTriggerCount960, addr::kEmuTriggerCount512, addr::kEmuTriggerCount640,
                              addr::kEmuTriggerCount128};
  for (uint32_t k = 0; k < addr::kEmuCountTriggerCount; ++k) {
    const uint32_t table = addr::kEmuCountTriggerVtables + k * ct::kVtableStride;
    rex::Store32(base, table + 4 * ct::kSlotDestruct, addr::kEmuCountTriggerDestruct);
    rex::Store32(base, table + 4 * ct::kSlotCondition, conditions[k]);
    rex::Store32(base, table + 4 * ct::kSlotRequired, counts[k]);
    rex::Store32(base, addr::kEmuCountTriggers + k * ct::kSize + ct::kVtable, table);
  }
}

// The roll draws in the first pass; the second is the plain registry object's empty one.
void LayCreditsRoll(uint8_t* base) {
  using namespace game::top_level::registry_object;
  uint32_t slots[kSlotCount] = {};
  slots[kSlotDestroy] = addr::kCreditsRollDeletingDestruct;
  slots[kSlotStart] = addr::kCreditsRollOnStart;
  slots[kSlotUpdate] = addr::kCreditsRollOnUpdate;
  slots[kSlotEnd] = addr::kCreditsRollOnEnd;
  slots[kSlotDrawA] = addr::kCreditsRollDraw;
  slots[kSlotDrawB] = game::assets::addr::kEmptyDebugMessage;
  for (uint32_t i = 0; i < kSlotCount; ++i) rex::Store32(base, addr::kCreditsRollVtable + 4 * i, slots[i]);
  rex::Store32(base, guest::kObjectInitialisersFirst + 4 * (addr::kCreditsRollInitialiserSlot - 1),
               addr::kCreditsRollInitialiser);
  rex::StoreString(base, addr::kCreditsRollName, "CreditsRoll");
  rex::StoreString(base, addr::kCreditsLayerName, "CreditsLayer");
  rex::StoreString(base, addr::kCreditsLineFormat, "%.*s");
}

}  // namespace

REX_IMAGE_DATA("shell_count_triggers", LayCountTriggers)
REX_IMAGE_DATA("shell_credits_roll", LayCreditsRoll)
