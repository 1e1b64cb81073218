// The fixed-function lights, the front and back material and the light model: values stored in the
// render state for the attribute stack and the defaults; light positions and spot directions go
// through the modelview matrix of the time of the call.

#include <cmath>

#include "game/core/addresses.h"
#include "game/graphics/addresses.h"
#include "game/graphics/matrix_layout.h"
#include "guest/imports.h"
#include "rex/function_table.h"
#include "rex/guest_range.h"
#include "state_internal.h"

namespace game::graphics::state {
namespace {

// Offsets in a light record (after its enable byte) and a material record.
namespace light {
constexpr uint32_t kAmbient = 4, kDiffuse = 20, kSpecular = 36, kPosition = 52, kConstant = 68, kLinear = 72,
                   kQuadratic = 76, kSpotExponent = 80, kSpotDirection = 84, kCutoffCosine = 96;
}
namespace material {
constexpr uint32_t kAmbient = 0, kDiffuse = 16, kSpecular = 32, kEmission = 48, kShininess = 64;
}

constexpr uint32_t kGlShininess = 0x1601, kGlLightModelAmbient = 0x0B53;

// Copies count words of the caller's values into the record; false when they cannot be read.
bool CopyValues(uint8_t* base, uint32_t to, uint32_t values, uint32_t count) {
  if (rex::GuestRangePointer(base, values, count * 4) == nullptr) return false;
  for (uint32_t i = 0; i < count; ++i) rex::Store32(base, to + 4 * i, rex::Load32(base, values + 4 * i));
  return true;
}

// Applies the modelview matrix (GL's column-major product with the column vector) to three floats in
// place, as a point or as a direction.
void ThroughModelview(PPCContext& ctx, uint8_t* base, uint32_t at, bool point) {
  const uint32_t modelview = rex::Load32(base, addr::kGlMatrixState + matrix_state::kModelview + matrix_stack::kCurrent);
  if (modelview == 0) return;
  rex::CallGuest(ctx, base, core::addr::kMat4Transpose, {addr::kGlLightScratch, modelview});
  rex::CallGuest(ctx, base, point ? core::addr::kMat4TransformPoint : core::addr::kMat4TransformVector,
                 {addr::kGlLightScratch, at, at});
}

// (state, light, pname, values)
void GlLightImpl(PPCContext& ctx, uint8_t* base) {
  const uint32_t state = Arg(ctx, 0), which = Arg(ctx, 1), pname = Arg(ctx, 2), values = Arg(ctx, 3);
  const uint32_t index = which - kGlLight0;
  if (index >= kLightCount) return;
  Mark(base, state, group::kLighting);
  const uint32_t record = state + render_state::kLights + index * render_state::kLightSize;
  switch (pname) {
    case 0x1200: CopyValues(base, record + light::kAmbient, values, 4); break;
    case 0x1201: CopyValues(base, record + light::kDiffuse, values, 4); break;
    case 0x1202: CopyValues(base, record + light::kSpecular, values, 4); break;
    case 0x1203:
      // A position at infinity (fourth value 0.0 or -0.0) stays as given.
      if (CopyValues(base, record + light::kPosition, values, 4) && F32(base, record + light::kPosition + 12) != 0.0f) {
        ThroughModelview(ctx, base, record + light::kPosition, true);
      }
      break;
    case 0x1204:
      if (CopyValues(base, record + light::kSpotDirection, values, 3)) {
        ThroughModelview(ctx, base, record + light::kSpotDirection, false);
      }
      break;
    case 0x1205: CopyValues(base, record + light::kSpotExponent, values, 1); break;
    case 0x1206:
      if (rex::GuestRangePointer(base, values, 4) != nullptr) {
        const float angle = F32(base, values) * F32(base, addr::kGlSpotCutoffFactor);
        ctx.f1 = double(angle);
        rex::CallGuest(ctx, base, guest::kCos);
        rex::StoreF32(base, record + light::kCutoffCosine, float(ctx.f1));
      }
      break;
    case 0x1207: CopyValues(base, record + light::kConstant, values, 1); break;
    case 0x1208: CopyValues(base, record + light::kLinear, values, 1); break;
    case 0x1209: CopyValues(base, record + light::kQuadratic, values, 1); break;
    default: break;
  }
  rex::Store8(base, addr::kGlLightChangedA + index, 1);
  rex::Store8(base, addr::kGlLightChangedB + index, 1);
}

void MaterialValues(uint8_t* base, uint32_t record, uint32_t pname, uint32_t values) {
  switch (pname) {
    case 0x1200: CopyValues(base, record + material::kAmbient, values, 4); break;
    case 0x1201: CopyValues(base, record + material::kDiffuse, values, 4); break;
    case 0x1202: CopyValues(base, record + material::kSpecular, values, 4); break;
    case 0x1600: CopyValues(base, record + material::kEmission, values, 4); break;
    case kGlShininess:
      if (rex::GuestRangePointer(base, values, 4) != nullptr) {
        for (uint32_t i = 0; i < 4; ++i) rex::Store32(base, record + material::kShininess + 4 * i, rex::Load32(base, values));
      }
      break;
    default: break;  // GL_AMBIENT_AND_DIFFUSE among them
  }
}

// (state, face, pname, values)
void GlMaterialImpl(PPCContext& ctx, uint8_t* base) {
  const uint32_t state = Arg(ctx, 0), face = Arg(ctx, 1), pname = Arg(ctx, 2), values = Arg(ctx, 3);
  Mark(base, state, group::kLighting);
  if (face == kGlFront || face == kGlFrontAndBack) MaterialValues(base, state + render_state::kFrontMaterial, pname, values);
  if (face == kGlBack || face == kGlFrontAndBack) MaterialValues(base, state + render_state::kBackMaterial, pname, values);
  rex::Store8(base, addr::kGlMaterialChanged, 1);
}

// (state, pname, values)
void GlLightModelImpl(PPCContext& ctx, uint8_t* base) {
  const uint32_t state = Arg(ctx, 0), pname = Arg(ctx, 1), values = Arg(ctx, 2);
  Mark(base, state, group::kLighting);
  if (pname == kGlLightModelAmbient) CopyValues(base, state + render_state::kLightModelAmbient, values, 4);
}

// ---- the public entry points (no bracket: nothing reaches the device) ----

template <uint32_t Worker>
void OnRenderState(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, Worker, {addr::kGlRenderState, Arg(ctx, 0), Arg(ctx, 1), Arg(ctx, 2)});
}

// (face, pname, f1 value): a single value is all GlMaterialf carries, so only GL_SHININESS, the one
// material parameter of a single value, is taken; a four-value pname would read words nobody wrote.
void GlMaterialf(PPCContext& ctx, uint8_t* base) {
  const uint32_t face = Arg(ctx, 0), pname = Arg(ctx, 1);
  const float value = FloatArg(ctx, 0);
  if (pname != kGlShininess) return;
  rex::GuestStackFrame frame(ctx, base, 4);
  const uint32_t local = frame.Local();
  rex::StoreF32(base, local, value);
  rex::CallGuest(ctx, base, addr::kGlMaterialImpl, {addr::kGlRenderState, face, pname, local});
}

}  // namespace

REX_GUEST_FUNCTION(addr::kGlLightImpl, GlLightImpl)
REX_GUEST_FUNCTION(addr::kGlMaterialImpl, GlMaterialImpl)
REX_GUEST_FUNCTION(addr::kGlLightModelImpl, GlLightModelImpl)
REX_GUEST_FUNCTION(addr::kGlLightfv, OnRenderState<addr::kGlLightImpl>)
REX_GUEST_FUNCTION(addr::kGlMaterialfv, OnRenderState<addr::kGlMaterialImpl>)
REX_GUEST_FUNCTION(addr::kGlLightModelfv, OnRenderState<addr::kGlLightModelImpl>)
REX_GUEST_FUNCTION(addr::kGlMaterialf, GlMaterialf)

}  // namespace game::graphics::state
