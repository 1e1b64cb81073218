// Data of the models, meshes and camera (subsystem 23) that no image address fixes, in the
// subsystem's data window. The colours, the projection template, the angles, the camera's
// constants, the table block and the line pair's first point are the game's own data: they stay
// zero here. Only the pointers through which the game reads the colours and the template are laid,
// pointing at those zero cells.
#include "game/models/addresses.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace {

namespace addr = game::models::addr;

void LayModelsData(uint8_t* base) {
  for (uint32_t n = 1; n <= 6; ++n) rex::Store32(base, addr::PackedColorPointer(n), addr::kPackedColorCells + 4 * (n - 1));
  for (uint32_t n = 1; n <= 5; ++n) rex::Store32(base, addr::FloatColorPointer(n), addr::kFloatColorCells + 16 * (n - 1));
  rex::Store32(base, addr::kProjectionTemplatePointer, addr::kProjectionTemplateCell);
}

}  // namespace

REX_IMAGE_DATA("game_models_data", LayModelsData)
