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

void LayGraphicsTextData(uint8_t* base) {
  uint32_t slots[game::top_level::registry_object::kSlotCount] = {};
  slots[game::top_level::registry_object::kSlotDestroy] = game::shell::addr::kUiLayerNoOperation;
  slots[game::top_level::registry_object::kSlotStart] = game::gfx::kJoinAwareMessageBoxStart;
  slots[game::top_level::registry_object::kSlotUpdate] = game::gfx::kJoinAwareMessageBoxUpdate;
  slots[game::top_level::registry_object::kSlotEnd] = game::gfx::kJoinAwareMessageBoxEnd;
  slots[game::top_level::registry_object::kSlotDrawA] = game::gfx::kJoinAwareMessageBoxDraw;
  slots[game::top_level::registry_object::kSlotDrawB] = game::shell::addr::kUiLayerNoOperation;
  for (uint32_t i = 0; i < game::top_level::registry_object::kSlotCount; ++i) {
    rex::Store32(base, game::top_level::addr::kGlobalTask322CVtable + 4 * i, slots[i]);
  }
  rex::StoreString(base, game::gfx::kFontFilePath, "hd_/fontdata.fmh");
  rex::StoreString(base, game::gfx::kFontFileLabel, "FontData");
  rex::Store32(base, guest::kObjectInitialisersFirst + 4 * (game::gfx::kDefaultFontRefInitialiserSlot - 1),
               game::gfx::kDefaultFontRefInitialiser);
  rex::Store32(base, guest::kObjectInitialisersFirst + 4 * (game::gfx::kCoordSpaceSecondaryInitialiserSlot - 1),
               game::gfx::kCoordSpaceSecondaryInitialiser);
}

}  // namespace

REX_IMAGE_DATA("graphics_text", LayGraphicsTextData)
