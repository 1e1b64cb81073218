// Data of the models, meshes and camera (subsystem 23) that no image address fixes, in the
// subsystem's data window. The colours, the projection template, the angles, the camera's
// constants, the table block and the line pair's first point are the game's own data: they stay
// zero here. Only the pointers through which the game reads the colours and the template are laid,
// pointing at those zero cells. The same holds for the default model-view matrix, the fit's height
// ratio, the layer ramp, the models' shininess and the display fit settings; the halving and
// doubling constants are 0.5 and 2.0. The scene object's virtual table is laid in slot order, and
// the fit settings' copy and the scene handle have their object initialisers' slots.
#include <iterator>

#include "game/models/addresses.h"
#include "guest/startup.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace {

void LayModelsData(uint8_t* base) {
  for (uint32_t n = 1; n <= 6; ++n) rex::Store32(base, game::md::PackedColorPointer(n), game::md::kPackedColorCells + 4 * (n - 1));
  for (uint32_t n = 1; n <= 5; ++n) rex::Store32(base, game::md::FloatColorPointer(n), game::md::kFloatColorCells + 16 * (n - 1));
  rex::Store32(base, game::md::kProjectionTemplatePointer, game::md::kProjectionTemplateCell);
  rex::Store32(base, game::md::kDefaultMatrixPointer, game::md::kDefaultMatrixCell);
  rex::StoreF32(base, game::md::kHalvingConstant, 0.5f);
  rex::StoreF32(base, game::md::kDoublingConstant, 2.0f);
  constexpr uint32_t kSceneSlots[] = {
      game::md::kSceneObjectDestroy,    game::md::kSceneSetSourceSize,   game::md::kSceneSetDepthRange, game::md::kSceneSetLayerWord,
      game::md::kSceneBindOverlayTexture, game::md::kSceneNoOperation,   game::md::kSceneAddQuad,       game::md::kSceneSetView,
      game::md::kSceneSetVertexSource,  game::md::kSceneSetLodBias,      game::md::kSceneSetFocalLengths,
  };
  for (uint32_t k = 0; k < std::size(kSceneSlots); ++k) rex::Store32(base, game::md::kSceneObjectVtable + 4 * k, kSceneSlots[k]);
  rex::Store32(base, guest::kObjectInitialisersFirst + 4 * (game::md::kDisplayFitInitialiserSlot - 1),
               game::md::kDisplayFitInitialiser);
  rex::Store32(base, guest::kObjectInitialisersFirst + 4 * (game::md::kSceneHandleInitialiserSlot - 1),
               game::md::kSceneHandleInitialiser);
}

}  // namespace

REX_IMAGE_DATA("game_models_data", LayModelsData)
