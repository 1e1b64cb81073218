// The draw-state cache: wrappers over the GL-style layer that remember the last blending, texture
// unit, binding, texture environment and client-array state and skip a call whose value is already
// in force; wrapping and filtering always call.
#include "draw_state_internal.h"
#include "rex/logging.h"

namespace game::text_draw {

void NoteMisuse(uint8_t* base, uint32_t which, const char* text, uint32_t a, uint32_t b) {
  if (rex::Load8(base, addr::kDrawMisuseNoted + which) != 0) return;
  rex::Store8(base, addr::kDrawMisuseNoted + which, 1);
  rex::LogWarn("core", "{} ({:08X}, {:08X})", text, a, b);
}

const rex::OwnFunction kOwnFunctions[kOwnFunctionCount] = {
    {addr::kDrawStateSetBlend, &state::DrawStateSetBlend},
    {addr::kDrawStateSetBlendMode, &state::DrawStateSetBlendMode},
    {addr::kDrawStateSetTextureUnit, &state::DrawStateSetTextureUnit},
    {addr::kDrawStateSetTextureEnabled, &state::DrawStateSetTextureEnabled},
    {addr::kDrawStateBindTexture, &state::DrawStateBindTexture},
    {addr::kDrawStateSetTexEnvMode, &state::DrawStateSetTexEnvMode},
    {addr::kDrawStateSetVertexArray, &state::DrawStateSetVertexArray},
    {addr::kDrawStateVertexPointer, &state::DrawStateVertexPointer},
    {addr::kDrawStateSetClientUnit, &state::DrawStateSetClientUnit},
    {addr::kDrawStateSetTexCoordArray, &state::DrawStateSetTexCoordArray},
    {addr::kDrawStateTexCoordPointer, &state::DrawStateTexCoordPointer},
    {addr::kDrawStateSetColorArray, &state::DrawStateSetColorArray},
    {addr::kDrawStateColorPointer, &state::DrawStateColorPointer},
    {addr::kDrawStateSetWrap, &state::DrawStateSetWrap},
    {addr::kDrawStateSetFilter, &state::DrawStateSetFilter},
    {addr::kDrawStateReset, &state::DrawStateReset},
    {addr::kDrawQueuePush, &DrawQueuePush},
    {addr::kSpriteCommandInit, &SpriteCommandInit},
    {addr::kQuadBatchCommandInit, &QuadBatchCommandInit},
    {addr::kVec3TransformInPlace, &Vec3TransformInPlace},
    {addr::kSpriteVertexBuild, &SpriteVertexBuild},
    {addr::kQuadOnScreen, &QuadOnScreen},
};

using namespace state;

// The commands of this module call these wrappers, and the functions listed in kOwnFunctions,
// directly while no test or hook stands at any of their addresses (CallOwn); the tests that record
// the commands' calls at the wrappers replace them, which sends those calls through the dispatcher.
REX_GUEST_FUNCTION(addr::kDrawStateSetBlend, DrawStateSetBlend)
REX_GUEST_FUNCTION(addr::kDrawStateSetBlendMode, DrawStateSetBlendMode)
REX_GUEST_FUNCTION(addr::kDrawStateSetTextureUnit, DrawStateSetTextureUnit)
REX_GUEST_FUNCTION(addr::kDrawStateSetTextureEnabled, DrawStateSetTextureEnabled)
REX_GUEST_FUNCTION(addr::kDrawStateBindTexture, DrawStateBindTexture)
REX_GUEST_FUNCTION(addr::kDrawStateSetTexEnvMode, DrawStateSetTexEnvMode)
REX_GUEST_FUNCTION(addr::kDrawStateSetVertexArray, DrawStateSetVertexArray)
REX_GUEST_FUNCTION(addr::kDrawStateVertexPointer, DrawStateVertexPointer)
REX_GUEST_FUNCTION(addr::kDrawStateSetClientUnit, DrawStateSetClientUnit)
REX_GUEST_FUNCTION(addr::kDrawStateSetTexCoordArray, DrawStateSetTexCoordArray)
REX_GUEST_FUNCTION(addr::kDrawStateTexCoordPointer, DrawStateTexCoordPointer)
REX_GUEST_FUNCTION(addr::kDrawStateSetColorArray, DrawStateSetColorArray)
REX_GUEST_FUNCTION(addr::kDrawStateColorPointer, DrawStateColorPointer)
REX_GUEST_FUNCTION(addr::kDrawStateSetWrap, DrawStateSetWrap)
REX_GUEST_FUNCTION(addr::kDrawStateSetFilter, DrawStateSetFilter)
REX_GUEST_FUNCTION(addr::kDrawStateReset, DrawStateReset)

}  // namespace game::text_draw
