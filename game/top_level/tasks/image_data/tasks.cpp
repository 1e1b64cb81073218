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

namespace addr = game::top_level::addr;
using game::top_level::registry_object::kSlotCount;

void LayTable(uint8_t* base, uint32_t table, const uint32_t (&slots)[kSlotCount]) {
  for (uint32_t i = 0; i < kSlotCount; ++i) rex::Store32(base, table + 4 * i, slots[i]);
}

void LayTaskVtables(uint8_t* base) {
  const uint32_t destroy = addr::kRegistryObjectDeletingDestruct;
  const uint32_t none = game::assets::addr::kEmptyDebugMessage;
  LayTable(base, addr::kMachineTaskVtable,
           {destroy, addr::kMachineTaskStart, addr::kMachineTaskUpdate, addr::kMachineTaskEnd, addr::kMachineTaskDraw,
            addr::kMachineTaskLateDraw});
  LayTable(base, addr::kGameLoadTaskVtable,
           {destroy, addr::kGameLoadTaskStart, addr::kGameLoadTaskUpdate, addr::kGameLoadTaskEnd, none,
            addr::kGameLoadTaskDraw});
  LayTable(base, addr::kStartupSequenceVtable,
           {addr::kStartupSequenceDelete, addr::kStartupSequenceStart, addr::kStartupSequenceUpdate,
            addr::kSharedReturnOne, none, addr::kStartupSequenceDraw});
  LayTable(base, addr::kStartupRequestVtable,
           {destroy, addr::kStartupRequestStart, addr::kStartupRequestUpdate, addr::kStartupRequestEnd, none, none});
  LayTable(base, addr::kOverlayVtable,
           {destroy, addr::kOverlayStart, addr::kOverlayUpdate, addr::kOverlayEnd, addr::kOverlayDrawNothing,
            addr::kOverlayDrawPass});
  LayTable(base, addr::kGlobalTask3088Vtable,
           {destroy, addr::kGlobalTask3088Start, addr::kGlobalTask3088Update, addr::kGlobalTask3088End, none, none});
  LayTable(base, addr::kGlobalTask30E0Vtable,
           {destroy, addr::kGlobalTask30E0Start, addr::kGlobalTask30E0Update, addr::kGlobalTask30E0End, none, none});
}

}  // namespace

REX_IMAGE_DATA("top_level_tasks", LayTaskVtables)
