// Image data of the text and data components: the random streams' virtual tables and the JIS X 0208
// to Unicode table of the Shift-JIS conversion (the standard mapping, generated once from glibc's
// iconv by tools/gen_sjis_table.py). The file names, known sprite keys, bindings and the key-0
// sprite's position are the game image's own and stay zero here. The drawing's virtual tables fix
// the draw commands' slots (the quad batch's steps in the order layout, bounds, matrix, transform)
// and the frame stages' order: the post-effect target is begun, cleared, drawn into by the meshes,
// the model object and the camera queue pass, ended and drawn, and the screen queue pass comes last.
// The drawing's tables and constants (blend, wrap and filter tables, threshold, centre factor,
// border colour, current queue) are the game's own and stay zero; the selection pair table holds
// only its end row.
#include <cstdint>
#include <initializer_list>

#include "game/text_draw/addresses.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace {

#include "sjis_table.inc"

void LayTextDrawData(uint8_t* base) {
  rex::Store32(base, game::td::kRandomStreamVtable, game::td::kRandomStreamDeleteArray);
  rex::Store32(base, game::td::kMtGeneratorVtable, game::td::kMtGeneratorDelete);
  auto table = [&](uint32_t at, std::initializer_list<uint32_t> slots) {
    for (uint32_t slot : slots) {
      rex::Store32(base, at, slot);
      at += 4;
    }
  };
  table(game::td::kDrawCommandVtable, {game::td::kDrawCommandDestroy, game::td::kDrawCommandDraw});
  table(game::td::kQuadCommandVtable, {game::td::kDrawCommandDestroy, game::td::kQuadCommandDraw});
  table(game::td::kSpriteCommandVtable, {game::td::kSpriteCommandDestroy, game::td::kSpriteCommandDraw, game::td::kSpriteCommandToLayout,
                                     game::td::kSpriteCommandBuildMatrix, game::td::kSpriteCommandBuildCorners,
                                     game::td::kSpriteCommandBuildTexCoords});
  table(game::td::kQuadBatchCommandVtable, {game::td::kQuadBatchCommandDestroy, game::td::kQuadBatchCommandDraw,
                                        game::td::kQuadBatchCommandToLayout, game::td::kQuadBatchCommandBounds,
                                        game::td::kQuadBatchCommandBuildMatrix, game::td::kQuadBatchCommandTransform});
  const uint32_t stage_runs[7] = {game::td::kPostEffectBeginStageRun, game::td::kClearStageRun, game::td::kMeshStageRun,
                                  game::td::kModelObjectStageRun, game::td::kDrawQueuePass1StageRun,
                                  game::td::kPostEffectEndStageRun, game::td::kDrawQueuePass0StageRun};
  const uint32_t tag_index[7] = {0, 0, 1, 2, 3, 0, 4};
  for (uint32_t kind = 0; kind < 7; ++kind) {
    table(game::td::kFrameStageVtables + 8 * kind, {game::td::kFrameStageDelete, stage_runs[kind]});
    rex::Store32(base, game::td::kFrameStageTagPointers + 4 * kind, game::td::kFrameStageTags + 4 * tag_index[kind]);
  }
  table(game::td::kRenderTargetVtable, {game::td::kRenderTargetDelete});
  table(game::td::kShaderSelectionPairs, {2, 0});
  for (uint32_t i = 0; i < sizeof(kSjisUnicodeValues) / sizeof(kSjisUnicodeValues[0]); ++i) {
    rex::Store16(base, game::td::kSjisUnicodeTable + 2 * i, kSjisUnicodeValues[i]);
  }
}

}  // namespace

REX_IMAGE_DATA("text_draw", LayTextDrawData)
