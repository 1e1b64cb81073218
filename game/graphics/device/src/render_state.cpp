// The capability switches GlEnable / GlDisable with their worker, the enable query and the cull
// computation over the render-state record.

#include <bit>

#include "device_internal.h"
#include "game/graphics/addresses.h"
#include "game/graphics/render_state_layout.h"
#include "game/graphics/texture_layout.h"
#include "guest/imports.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace game::graphics {
namespace {

using internal::Arg;

// What switching a capability does on the device besides storing its flag.
enum class Effect { kNone, kCull, kDepthTest, kAlphaTest, kBlend, kScissorTest, kPolygonOffset, kPointSprite };

struct Capability {
  uint32_t cap;
  uint32_t field;   // the enable byte in the record
  uint32_t groups;  // ORed into the changed-group mask
  Effect effect;
};

constexpr Capability kCapabilities[] = {
    {0x0B44, render_state::kCullFaceEnable, 0x2008, Effect::kCull},                // GL_CULL_FACE
    {0x0B50, render_state::kLightingEnable, 0x2040, Effect::kNone},                // GL_LIGHTING
    {0x0B57, render_state::kColorMaterialEnable, 0x2040, Effect::kNone},           // GL_COLOR_MATERIAL
    {0x0B60, render_state::kFogEnable, 0x2080, Effect::kNone},                     // GL_FOG
    {0x0B71, render_state::kDepthTestEnable, 0x2100, Effect::kDepthTest},          // GL_DEPTH_TEST
    {0x0BA1, render_state::kNormalizeEnable, 0x3000, Effect::kNone},               // GL_NORMALIZE
    {0x0BC0, render_state::kAlphaTestEnable, 0x6000, Effect::kAlphaTest},          // GL_ALPHA_TEST
    {0x0BD0, render_state::kDitherEnable, 0x6000, Effect::kNone},                  // GL_DITHER
    {0x0BE2, render_state::kBlendEnable, 0x6000, Effect::kBlend},                  // GL_BLEND
    {0x0BF2, render_state::kLogicOpEnable, 0x6000, Effect::kNone},                 // GL_COLOR_LOGIC_OP
    {0x0C11, render_state::kScissorTestEnable, 0x82000, Effect::kScissorTest},     // GL_SCISSOR_TEST
    {0x8037, render_state::kPolygonOffsetFillEnable, 0x2008, Effect::kPolygonOffset},  // GL_POLYGON_OFFSET_FILL
    {0x8620, render_state::kVertexProgramEnable, 0, Effect::kNone},                // vertex program
    {0x8804, render_state::kFragmentProgramEnable, 0, Effect::kNone},              // fragment program
    {0x8861, render_state::kPointSpriteEnable, 0x2002, Effect::kPointSprite},      // GL_POINT_SPRITE
};
constexpr uint32_t kGlLight0 = 0x4000, kLights = 8, kLightGroups = 0x2040;
constexpr uint32_t kBlendOff = 0x00010001;  // source ONE, destination ZERO for colour and alpha

bool IsTextureTarget(uint32_t cap) {
  return cap == texture_target::k2D || cap == texture_target::kUnbacked || cap == texture_target::kCube ||
         cap == texture_target::kSingleLevel;
}

// The enable byte of the capability in the record, or 0 when the capability has none (the texture
// targets use the flag of the active unit; a unit past the 16 the record keeps has none).
uint32_t FieldOf(const uint8_t* base, uint32_t state, uint32_t cap, const Capability** entry) {
  *entry = nullptr;
  for (const Capability& c : kCapabilities) {
    if (c.cap == cap) {
      *entry = &c;
      return state + c.field;
    }
  }
  if (cap - kGlLight0 < kLights) return state + render_state::kLights + (cap - kGlLight0) * render_state::kLightSize;
  if (IsTextureTarget(cap)) {
    const uint32_t unit = rex::Load32(base, addr::kGlTextureManager + texture_manager::kActiveUnit);
    if (unit < render_state::kTextureUnits) return state + render_state::kTextureEnables + unit;
  }
  return 0;
}

void ApplyToDevice(PPCContext& ctx, uint8_t* base, uint32_t state, Effect effect, uint8_t flag) {
  if (effect == Effect::kNone) return;
  const uint32_t device = internal::DeviceForCall(base);
  if (device == 0) return;
  switch (effect) {
    case Effect::kCull: {
      const uint32_t bits = uint32_t(rex::CallGuest(
          ctx, base, addr::kGlCullControlBits,
          {rex::Load32(base, state + render_state::kFrontFace), rex::Load32(base, state + render_state::kCullFaceMode), flag}));
      rex::CallGuest(ctx, base, guest::kD3DSetCullMode, {device, bits});
      break;
    }
    case Effect::kDepthTest: rex::CallGuest(ctx, base, guest::kD3DSetDepthTestEnable, {device, flag}); break;
    case Effect::kAlphaTest: rex::CallGuest(ctx, base, guest::kD3DSetAlphaTestEnable, {device, flag}); break;
    case Effect::kBlend:
      rex::CallGuest(ctx, base, guest::kD3DSetBlendEnable,
                     {device, 0, flag ? rex::Load32(base, state + render_state::kBlendControl) : kBlendOff});
      break;
    case Effect::kScissorTest: rex::CallGuest(ctx, base, guest::kD3DSetScissorTestEnable, {device, flag}); break;
    case Effect::kPolygonOffset: {
      const uint32_t slope = flag ? rex::Load32(base, state + render_state::kPolygonOffsetFactor) : 0;
      const uint32_t bias = flag ? rex::Load32(base, state + render_state::kScaledPolygonOffsetUnits) : 0;
      rex::CallGuest(ctx, base, guest::kD3DSetDepthBiasSlope, {device, slope});
      rex::CallGuest(ctx, base, guest::kD3DSetDepthBias, {device, bias});
      break;
    }
    case Effect::kPointSprite: rex::CallGuest(ctx, base, guest::kD3DSetPointSpriteEnable, {device, flag}); break;
    case Effect::kNone: break;
  }
}

// (state, cap, flag): only the flag's low byte counts; it is stored and passed on unchanged.
void GlCapabilityImpl(PPCContext& ctx, uint8_t* base) {
  const uint32_t state = Arg(ctx, 0), cap = Arg(ctx, 1);
  const uint8_t flag = uint8_t(Arg(ctx, 2));
  const Capability* entry = nullptr;
  const uint32_t field = FieldOf(base, state, cap, &entry);
  if (field == 0) return;
  rex::Store8(base, field, flag);
  const uint32_t groups = entry ? entry->groups : IsTextureTarget(cap) ? 0 : kLightGroups;
  const uint32_t mask = state + render_state::kChangedGroups;
  rex::Store32(base, mask, rex::Load32(base, mask) | groups);
  if (entry) ApplyToDevice(ctx, base, state, entry->effect, flag);
}

void GlIsEnabledImpl(PPCContext& ctx, uint8_t* base) {
  const Capability* entry = nullptr;
  const uint32_t field = FieldOf(base, Arg(ctx, 0), Arg(ctx, 1), &entry);
  ctx.r3 = field ? rex::Load8(base, field) : 0;
}

// (front face, cull mode, enabled) -> bit 0 cull front faces, bit 1 back faces, bit 2 clockwise fronts.
void GlCullControlBits(PPCContext& ctx, uint8_t*) {
  constexpr uint32_t kGlCcw = 0x901, kGlFront = 0x404, kGlBack = 0x405;
  const uint32_t front_face = Arg(ctx, 0), mode = Arg(ctx, 1), enabled = Arg(ctx, 2);
  uint32_t bits = front_face != kGlCcw ? 4 : 0;
  if (enabled != 0) bits |= mode == kGlFront ? 1 : mode == kGlBack ? 2 : 0;
  ctx.r3 = bits;
}

template <uint32_t Flag>
void GlSwitch(PPCContext& ctx, uint8_t* base) {
  const uint32_t cap = Arg(ctx, 0);
  if (!internal::LayerHasDevice(base)) return;
  internal::Bracketed(ctx, base, [&] { rex::CallGuest(ctx, base, addr::kGlCapabilityImpl, {addr::kGlRenderState, cap, Flag}); });
}
void GlEnable(PPCContext& ctx, uint8_t* base) { GlSwitch<1>(ctx, base); }
void GlDisable(PPCContext& ctx, uint8_t* base) { GlSwitch<0>(ctx, base); }

}  // namespace

REX_GUEST_FUNCTION(addr::kGlEnable, GlEnable)
REX_GUEST_FUNCTION(addr::kGlDisable, GlDisable)
REX_GUEST_FUNCTION(addr::kGlCapabilityImpl, GlCapabilityImpl)
REX_GUEST_FUNCTION(addr::kGlIsEnabledImpl, GlIsEnabledImpl)
REX_GUEST_FUNCTION(addr::kGlCullControlBits, GlCullControlBits)

}  // namespace game::graphics
