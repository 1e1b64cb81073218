// The model set's entries that other subsystems reach, for programs that do not link the scene
// module (the scene module's own functions take their place wherever it is linked). The shared
// handle stand-in hands out an empty handle: no scene object, no use count.
#include "game/models/addresses.h"
#include "guest/standin.h"
#include "rex/guest_access.h"

namespace game::models {
namespace {

void ModelSetShareHandle(PPCContext& ctx, uint8_t* base) {
  static std::atomic<bool> noted{false};
  guest::NoteStandIn(noted, "ModelSetShareHandle", addr::kModelSetShareHandle);
  const uint32_t handle = uint32_t(ctx.r3);
  if (handle == 0) return;
  rex::Store32(base, handle, 0);
  rex::Store32(base, handle + 4, 0);
}
REX_GUEST_STANDIN(addr::kModelSetShareHandle, ModelSetShareHandle)

// The frame's mesh and model drawing: nothing to draw yet.
GUEST_NEIGHBOUR_STANDIN(addr::kMeshDrawFrame, MeshDrawFrame)
GUEST_NEIGHBOUR_STANDIN(addr::kModelSetDrawFrame, ModelSetDrawFrame)

}  // namespace
}  // namespace game::models
