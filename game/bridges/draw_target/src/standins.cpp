// The draw target's element routines and the shader switch-off of subsystem 20, before their owner
// is built: no framebuffer and no textures are made, so nothing is bound or released.
#include "game/text_draw/addresses.h"
#include "guest/standin.h"

namespace game::bridges {
namespace {

GUEST_NEIGHBOUR_STANDIN(text_draw::addr::kDrawTargetElementInit, DrawTargetElementInit)
GUEST_NEIGHBOUR_STANDIN(text_draw::addr::kDrawTargetElementRelease, DrawTargetElementRelease)
GUEST_NEIGHBOUR_STANDIN(text_draw::addr::kGlobalCAA0Destruct, GlobalCAA0Destruct)
GUEST_NEIGHBOUR_STANDIN(text_draw::addr::kDrawTargetElementBind, DrawTargetElementBind)
GUEST_NEIGHBOUR_STANDIN(text_draw::addr::kDrawTargetElementUnbind, DrawTargetElementUnbind)
GUEST_NEIGHBOUR_STANDIN(text_draw::addr::kDrawTargetCreateTextures, DrawTargetCreateTextures)
GUEST_NEIGHBOUR_STANDIN(text_draw::addr::kShaderProgramsDisable, ShaderProgramsDisable)

}  // namespace
}  // namespace game::bridges
