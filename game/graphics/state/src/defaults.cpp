// The render state's start-up values: each group's defaults are written into the record, then the
// group is applied from the record through the same workers a pop of the attribute stack uses, so the
// device follows them.

#include <cstring>
#include <initializer_list>

#include "game/graphics/addresses.h"
#include "rex/function_table.h"
#include "state_internal.h"

namespace game::graphics::state {
namespace {

// Fills a render state record with its start-up values and applies them. GlRenderStateDefaults
// drives it: it clears the record and the attribute stack, then goes group by group, writing the
// fields first and calling guest workers afterwards, with the point, lighting, viewport, colour
// buffer and scissor groups handled by handlers of their own. The handlers share the record whose
// address arrives as the first argument, and the restore workers receive that address twice, so
// they read and write the same record. Workers mark groups as changed while they run, so the
// changed-group mask is cleared last.
void Put(uint8_t* base, uint32_t at, uint32_t value) { rex::Store32(base, at, value); }
// Writes the values as consecutive 32-bit floats, so a call with several values relies on the
// fields being adjacent: three values land at at, at + 4 and at + 8.
void PutF(uint8_t* base, uint32_t at, std::initializer_list<float> values) {
  for (float v : values) {
    rex::StoreF32(base, at, v);
    at += 4;
  }
}

// The viewport and scissor size: two words of the device block nothing in the layer writes, so the
// default boxes are (0, 0, 0, 0) and the game sets its own viewport before it draws.
uint32_t DefaultWidth(const uint8_t* base) { return rex::Load32(base, addr::kGlDeviceBlock + device_block::kDefaultFramebufferWidth); }
uint32_t DefaultHeight(const uint8_t* base) { return rex::Load32(base, addr::kGlDeviceBlock + device_block::kDefaultFramebufferHeight); }

void GlPointDefaults(PPCContext& ctx, uint8_t* base) {
  const uint32_t state = Arg(ctx, 0);
  // Seven adjacent floats from kPointSize on: the size 1.0, the attenuation (1, 0, 0), the minimum
  // size 1.0, the maximum size read from guest memory, and the fade threshold 1.0.
  PutF(base, state + render_state::kPointSize, {1.0f, 1.0f, 0.0f, 0.0f, 1.0f, F32(base, addr::kGlDefaultPointSizeMax), 1.0f});
  rex::Store8(base, state + render_state::kPointSpriteEnable, 1);
  // One byte per texture unit, so the unit count is also the byte count.
  std::memset(rex::HostPtr(base, state + render_state::kCoordReplace), 0, render_state::kTextureUnits);
  Put(base, state + render_state::kPointSpriteRMode, 0);
  Put(base, state + render_state::kPointSpriteOrigin, 0x8CA2);  // GL_UPPER_LEFT
  rex::CallGuest(ctx, base, addr::kGlRestorePointGroup, {state, state});
}

// Writes the lights, the light model and both materials into the record, then passes the addresses
// of those same fields to the workers as their values. The workers copy each field onto itself,
// mark the lighting group and raise the changed flags.
void GlLightingDefaults(PPCContext& ctx, uint8_t* base) {
  const uint32_t state = Arg(ctx, 0);
  const float a = F32(base, addr::kGlDefaultAmbient), d = F32(base, addr::kGlDefaultDiffuse);
  for (uint32_t i = 0; i < kLightCount; ++i) {
    const uint32_t light = state + render_state::kLights + i * render_state::kLightSize;
    // Light 0 starts with white diffuse and specular (1, 1, 1, 1), the other seven with (0, 0, 0,
    // 0); even the fourth component is 0 there.
    const float lit = i == 0 ? 1.0f : 0.0f;
    rex::Store8(base, light, 0);
    // 23 floats in the order of the record. The cosine of the cutoff, which follows the direction,
    // is not among them; GlLightImpl computes it in the second loop.
    PutF(base, light + render_state::kLightFloats, {0, 0, 0, 1, lit, lit, lit, lit, lit, lit, lit, lit, 0, 0, 1, 0,  // ambient ... position
                                          1, 0, 0, 0, 0, 0, -1});  // attenuation, exponent, direction
  }
  PutF(base, state + render_state::kLightModelAmbient, {a, a, a, 1.0f});
  std::memset(rex::HostPtr(base, state + render_state::kLightModelWords), 0, 32);
  for (uint32_t material : {render_state::kFrontMaterial, render_state::kBackMaterial}) {
    // 20 floats per face: ambient, diffuse, specular and emission with four each, then four words
    // of shininess, because the material worker stores that single value four times.
    PutF(base, state + material, {a, a, a, 1, d, d, d, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0});
  }
  rex::Store8(base, state + render_state::kLightingEnable, 0);
  rex::Store8(base, state + render_state::kColorMaterialEnable, 0);
  Put(base, state + render_state::kShadeModel, 0x1D01);          // GL_SMOOTH
  Put(base, state + render_state::kColorMaterialFace, 0x0408);   // GL_FRONT_AND_BACK
  Put(base, state + render_state::kColorMaterialMode, 0x1602);   // GL_AMBIENT_AND_DIFFUSE

  // Applied in the order of the lighting group's restore; the position (at infinity) stays as it is,
  // the direction goes through the modelview, the identity at start-up; the cutoff comes last.
  constexpr std::pair<uint32_t, uint32_t> kParameters[] = {
      {0x1200, 4},  {0x1201, 20}, {0x1202, 36}, {0x1203, 52}, {0x1207, 68},
      {0x1208, 72}, {0x1209, 76}, {0x1205, 80}, {0x1204, 84},
  };
  // The values must all be in the record by now, since the workers read them from there. Each
  // light is also switched off through the capability worker, matching the zero enable byte.
  for (uint32_t i = 0; i < kLightCount; ++i) {
    const uint32_t light = state + render_state::kLights + i * render_state::kLightSize;
    rex::CallGuest(ctx, base, addr::kGlCapabilityImpl, {state, kGlLight0 + i, 0});
    for (const auto& [pname, field] : kParameters) {
      // For light 1 and pname 0x1201 the source is light 1's record + 20, which is also where
      // GlLightImpl stores the diffuse colour.
      rex::CallGuest(ctx, base, addr::kGlLightImpl, {state, kGlLight0 + i, pname, light + field});
    }
    // The cutoff comes from a constant outside the record because GlLightImpl expects an angle but
    // stores its cosine. Passing the record's own field would take the cosine of a cosine.
    rex::CallGuest(ctx, base, addr::kGlLightImpl, {state, kGlLight0 + i, 0x1206, addr::kGlDefaultSpotCutoff});
  }
  // GL_LIGHTING, then GL_COLOR_MATERIAL, both off like the enable bytes written above.
  rex::CallGuest(ctx, base, addr::kGlCapabilityImpl, {state, 0x0B50, 0});
  rex::CallGuest(ctx, base, addr::kGlCapabilityImpl, {state, 0x0B57, 0});
  rex::CallGuest(ctx, base, addr::kGlShadeModelImpl, {state, 0x1D01});
  rex::CallGuest(ctx, base, addr::kGlLightModelImpl, {state, 0x0B53, state + render_state::kLightModelAmbient});
  // Pairs of pname and byte offset in a material record: four floats are 16 bytes, so emission is
  // at 48 and shininess at 64.
  constexpr std::pair<uint32_t, uint32_t> kMaterial[] = {{0x1200, 0}, {0x1201, 16}, {0x1202, 32}, {0x1600, 48}, {0x1601, 64}};
  for (const auto& [face, record] : {std::pair{kGlFront, render_state::kFrontMaterial}, std::pair{kGlBack, render_state::kBackMaterial}}) {
    for (const auto& [pname, field] : kMaterial) {
      rex::CallGuest(ctx, base, addr::kGlMaterialImpl, {state, face, pname, state + record + field});
    }
  }
}

void GlViewportDefaults(PPCContext& ctx, uint8_t* base) {
  const uint32_t state = Arg(ctx, 0);
  // Clears x, y, width and height; the last two, at + 8 and + 12, are then replaced by the default
  // size.
  for (uint32_t i = 0; i < 4; ++i) Put(base, state + render_state::kViewport + 4 * i, 0);
  Put(base, state + render_state::kViewport + 8, DefaultWidth(base));
  Put(base, state + render_state::kViewport + 12, DefaultHeight(base));
  PutF(base, state + render_state::kDepthRange, {0.0f, 1.0f});
  rex::CallGuest(ctx, base, addr::kGlRestoreViewportGroup, {state, state});
}

void GlColorBufferDefaults(PPCContext& ctx, uint8_t* base) {
  const uint32_t state = Arg(ctx, 0);
  PutF(base, state + render_state::kClearColor, {0, 0, 0, 0});
  // Four separate bytes, one per colour channel, all writable.
  for (uint32_t i = 0; i < 4; ++i) rex::Store8(base, state + render_state::kColorWriteMask + i, 1);
  rex::Store8(base, state + render_state::kAlphaTestEnable, 0);
  Put(base, state + render_state::kAlphaFunction, 0x0207);  // GL_ALWAYS
  PutF(base, state + render_state::kAlphaReference, {0.0f});
  Put(base, state + render_state::kLogicOpOpcode, 0x1503);  // GL_COPY
  rex::Store8(base, state + render_state::kLogicOpEnable, 0);
  rex::Store8(base, state + render_state::kDitherEnable, 1);
  rex::Store8(base, state + render_state::kBlendEnable, 0);
  PutF(base, state + render_state::kBlendColor, {0, 0, 0, 0});
  // Factors 1 and 0 are GL_ONE and GL_ZERO: the source replaces the destination, so blending
  // changes nothing even once it is enabled, until the factors are set.
  Put(base, state + render_state::kBlendSourceRgb, 1);
  Put(base, state + render_state::kBlendDestRgb, 0);
  Put(base, state + render_state::kBlendSourceAlpha, 1);
  Put(base, state + render_state::kBlendDestAlpha, 0);
  Put(base, state + render_state::kBlendEquationRgb, 0x8006);  // GL_FUNC_ADD
  Put(base, state + render_state::kBlendEquationAlpha, 0x8006);
  Put(base, state + render_state::kBlendControl, 0x00010001);
  rex::CallGuest(ctx, base, addr::kGlRestoreColorBufferGroup, {state, state});
}

void GlScissorDefaults(PPCContext& ctx, uint8_t* base) {
  const uint32_t state = Arg(ctx, 0);
  // The test is off, so the box below takes effect only after the scissor test is enabled.
  rex::Store8(base, state + render_state::kScissorTestEnable, 0);
  for (uint32_t i = 0; i < 4; ++i) Put(base, state + render_state::kScissorBox + 4 * i, 0);
  Put(base, state + render_state::kScissorBox + 8, DefaultWidth(base));
  Put(base, state + render_state::kScissorBox + 12, DefaultHeight(base));
  rex::CallGuest(ctx, base, addr::kGlRestoreScissorGroup, {state, state});
}

// (state): run once by the layer's start-up, with the device active and the modelview the identity.
void GlRenderStateDefaults(PPCContext& ctx, uint8_t* base) {
  // The order matters: memory is cleared first, then each group is written and applied, and the
  // mask is reset at the end.
  const uint32_t state = Arg(ctx, 0);
  rex::Store32(base, addr::kGlAttribStack + attrib_stack::kDepth, 0);
  // Has to precede the defaults, since it would wipe what they write.
  std::memset(rex::HostPtr(base, state), 0, render_state::kCopiedBytes);
  rex::Store8(base, state + render_state::kVertexProgramEnable, 0);
  rex::Store8(base, state + render_state::kFragmentProgramEnable, 0);
  // Clears every entry of the stack; with the depth at 0, nothing is left to pop.
  std::memset(rex::HostPtr(base, addr::kGlAttribStack), 0, attrib_stack::kEntries * attrib_stack::kEntrySize);

  rex::CallGuest(ctx, base, addr::kGlPointDefaults, {state});

  rex::StoreF32(base, state + render_state::kLineWidth, 1.0f);
  // GlLineWidthImpl takes the width in f1, hence the call with floats. It stores the same 1.0
  // again and marks the line group.
  CallWithFloats(ctx, base, addr::kGlLineWidthImpl, {state}, {1.0f});

  rex::Store8(base, state + render_state::kCullFaceEnable, 0);
  rex::Store8(base, state + render_state::kPolygonOffsetFillEnable, 0);
  Put(base, state + render_state::kPolygonModeFront, 0x1B02);  // GL_FILL
  Put(base, state + render_state::kPolygonModeBack, 0x1B02);
  Put(base, state + render_state::kFrontFace, 0x0901);         // GL_CCW
  Put(base, state + render_state::kCullFaceMode, 0x0405);      // GL_BACK
  // The polygon offset's factor and the word after it, its units.
  PutF(base, state + render_state::kPolygonOffsetFactor, {0.0f, 0.0f});
  rex::CallGuest(ctx, base, addr::kGlRestorePolygonGroup, {state, state});

  rex::CallGuest(ctx, base, addr::kGlLightingDefaults, {state});

  rex::Store8(base, state + render_state::kFogEnable, 0);
  PutF(base, state + render_state::kFogColor, {0, 0, 0, 0});
  Put(base, state + render_state::kFogMode, 0x0800);  // GL_EXP
  PutF(base, state + render_state::kFogDensity, {1.0f, 0.0f, 1.0f});  // density, start, end
  // The index is at + 16, not + 12: the word between is the fog scale, which GlFogImpl derives
  // when it receives a start or an end. With start 0 and end 1 that gives 1 / (1 - 0) = 1. A zero
  // word is also 0.0f, the form in which GlFogImpl keeps the index.
  Put(base, state + render_state::kFogDensity + 16, 0);               // index
  rex::CallGuest(ctx, base, addr::kGlRestoreFogGroup, {state, state});

  PutF(base, state + render_state::kClearDepth, {1.0f});
  rex::Store8(base, state + render_state::kDepthTestEnable, 0);
  Put(base, state + render_state::kDepthFunction, 0x0201);  // GL_LESS
  // Depth writes are on although the depth test is off.
  rex::Store8(base, state + render_state::kDepthWriteMask, 1);
  rex::CallGuest(ctx, base, addr::kGlRestoreDepthGroup, {state, state});

  Put(base, state + render_state::kClearStencil, 0);
  // The stencil clear value goes through its own worker, with the value as an argument, rather
  // than through a group restore.
  rex::CallGuest(ctx, base, addr::kGlClearStencilImpl, {state, 0});

  rex::CallGuest(ctx, base, addr::kGlViewportDefaults, {state});

  rex::Store8(base, state + render_state::kNormalizeEnable, 0);
  Put(base, state + render_state::kMatrixModeWord, 0x1700);  // GL_MODELVIEW
  // GL_NORMALIZE off, matching the byte above.
  rex::CallGuest(ctx, base, addr::kGlCapabilityImpl, {state, 0x0BA1, 0});

  rex::CallGuest(ctx, base, addr::kGlColorBufferDefaults, {state});
  rex::CallGuest(ctx, base, addr::kGlScissorDefaults, {state});

  // The workers called above set bits in this mask through Mark, so it can be cleared only after
  // the last of them; otherwise the defaults would count as changes.
  Put(base, state + render_state::kChangedGroups, 0);
}

}  // namespace

// Binds the handlers to their guest addresses, which is how GlRenderStateDefaults reaches the
// group handlers through CallGuest.
REX_GUEST_FUNCTION(addr::kGlPointDefaults, GlPointDefaults)
REX_GUEST_FUNCTION(addr::kGlLightingDefaults, GlLightingDefaults)
REX_GUEST_FUNCTION(addr::kGlViewportDefaults, GlViewportDefaults)
REX_GUEST_FUNCTION(addr::kGlColorBufferDefaults, GlColorBufferDefaults)
REX_GUEST_FUNCTION(addr::kGlScissorDefaults, GlScissorDefaults)
REX_GUEST_FUNCTION(addr::kGlRenderStateDefaults, GlRenderStateDefaults)

}  // namespace game::graphics::state
