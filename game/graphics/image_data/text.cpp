// Image data of the layer's 2D services: the join-aware message box's class table, the font data
// file's path and label, and the object initialisers of the default font reference and the secondary
// coordinate-space record. The one global box is the top level's GlobalTask322C, whose class table
// this is; the slots the box leaves to its base (the deleting destructor, the second draw pass) are the
// message-box base's. The centring factor, the character classes and the coordinate spaces are
// the game's own data and stay as the image has them.

#include "game/graphics/addresses.h"
#include "game/shell/addresses.h"
#include "game/top_level/addresses.h"
#include "game/top_level/registry_layout.h"
#include "guest/startup.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace {

namespace addr = game::graphics::addr;
namespace ro = game::top_level::registry_object;

void LayGraphicsTextData(uint8_t* base) {
  uint32_t slots[ro::kSlotCount] = {};
  slots[ro::kSlotDestroy] = game::shell::addr::kUiLayerNoOperation;
  slots[ro::kSlotStart] = addr::kJoinAwareMessageBoxStart;
  slots[ro::kSlotUpdate] = addr::kJoinAwareMessageBoxUpdate;
  slots[ro::kSlotEnd] = addr::kJoinAwareMessageBoxEnd;
  slots[ro::kSlotDrawA] = addr::kJoinAwareMessageBoxDraw;
  slots[ro::kSlotDrawB] = game::shell::addr::kUiLayerNoOperation;
  for (uint32_t i = 0; i < ro::kSlotCount; ++i) {
    rex::Store32(base, game::top_level::addr::kGlobalTask322CVtable + 4 * i, slots[i]);
  }
  rex::StoreString(base, addr::kFontFilePath, "hd_/fontdata.fmh");
  rex::StoreString(base, addr::kFontFileLabel, "FontData");
  rex::Store32(base, guest::kObjectInitialisersFirst + 4 * (addr::kDefaultFontRefInitialiserSlot - 1),
               addr::kDefaultFontRefInitialiser);
  rex::Store32(base, guest::kObjectInitialisersFirst + 4 * (addr::kCoordSpaceSecondaryInitialiserSlot - 1),
               addr::kCoordSpaceSecondaryInitialiser);
}

}  // namespace

REX_IMAGE_DATA("graphics_text", LayGraphicsTextData)
