// Virtual tables of the top level's own registry objects. Slot 0 of each is the registry object's
// deleting destructor (the objects are static and never deleted); draw slots a class leaves open take
// the plain registry object's empty routine, and the outer start-up object ends as a plain one does.
// The overlay and the load task draw in the second pass, after the display object. GlobalTask322C is
// the graphics layer's join-aware message box, whose image data lays its class table.

#include "game/assets/addresses.h"
#include "game/top_level/addresses.h"
#include "game/top_level/registry_layout.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace {

using game::top_level::registry_object::kSlotCount;

void LayTable(uint8_t* base, uint32_t table, const uint32_t (&slots)[kSlotCount]) {
  for (uint32_t i = 0; i < kSlotCount; ++i) rex::Store32(base, table + 4 * i, slots[i]);
}

void LayTaskVtables(uint8_t* base) {
  const uint32_t destroy = game::tl::kRegistryObjectDeletingDestruct;
  const uint32_t none = game::assets::addr::kEmptyDebugMessage;
  LayTable(base, game::tl::kMachineTaskVtable,
           {destroy, game::tl::kMachineTaskStart, game::tl::kMachineTaskUpdate, game::tl::kMachineTaskEnd, game::tl::kMachineTaskDraw,
            game::tl::kMachineTaskLateDraw});
  LayTable(base, game::tl::kGameLoadTaskVtable,
           {destroy, game::tl::kGameLoadTaskStart, game::tl::kGameLoadTaskUpdate, game::tl::kGameLoadTaskEnd, none,
            game::tl::kGameLoadTaskDraw});
  LayTable(base, game::tl::kStartupSequenceVtable,
           {game::tl::kStartupSequenceDelete, game::tl::kStartupSequenceStart, game::tl::kStartupSequenceUpdate,
            game::tl::kSharedReturnOne, none, game::tl::kStartupSequenceDraw});
  LayTable(base, game::tl::kStartupRequestVtable,
           {destroy, game::tl::kStartupRequestStart, game::tl::kStartupRequestUpdate, game::tl::kStartupRequestEnd, none, none});
  LayTable(base, game::tl::kOverlayVtable,
           {destroy, game::tl::kOverlayStart, game::tl::kOverlayUpdate, game::tl::kOverlayEnd, game::tl::kOverlayDrawNothing,
            game::tl::kOverlayDrawPass});
  LayTable(base, game::tl::kGlobalTask3088Vtable,
           {destroy, game::tl::kGlobalTask3088Start, game::tl::kGlobalTask3088Update, game::tl::kGlobalTask3088End, none, none});
  LayTable(base, game::tl::kGlobalTask30E0Vtable,
           {destroy, game::tl::kGlobalTask30E0Start, game::tl::kGlobalTask30E0Update, game::tl::kGlobalTask30E0End, none, none});
}

}  // namespace

REX_IMAGE_DATA("top_level_tasks", LayTaskVtables)
