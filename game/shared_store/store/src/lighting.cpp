// The scene lighting: one set of eight fixed-function lights and a light-model ambient colour,
// constructed statically, given its working values at game start and sent to the GL-style layer
// whenever lit geometry is drawn.
#include <cmath>

#include "game/graphics/addresses.h"
#include "game/shared_store/frame_layout.h"
#include "guest/startup.h"
#include "rex/dispatcher.h"
#include "shared_store_internal.h"

namespace game::shared_store {
namespace {

using namespace light_record;

// The light names are consecutive, so light 3 is 0x4000 + 3.
constexpr uint32_t kGlLight0 = 0x4000, kGlLighting = 0x0B50, kGlLightModelAmbient = 0x0B53;
constexpr uint32_t kGlAmbient = 0x1200, kGlDiffuse = 0x1201, kGlSpecular = 0x1202, kGlPosition = 0x1203;
constexpr uint32_t kGlSpotDirection = 0x1204, kGlSpotExponent = 0x1205, kGlSpotCutoff = 0x1206;
constexpr uint32_t kGlConstantAttenuation = 0x1207, kGlLinearAttenuation = 0x1208, kGlQuadraticAttenuation = 0x1209;

// Writes the values to consecutive words from `a`, so one call can fill several neighbouring
// fields of a record.
void StoreFloats(uint8_t* base, uint32_t a, std::initializer_list<float> values) {
  for (const float v : values) {
    rex::StoreF32(base, a, v);
    a += 4;
  }
}
// Moves whole words as integers, which keeps the float bits exactly as they were.
void CopyWords(uint8_t* base, uint32_t to, uint32_t from, uint32_t n) {
  for (uint32_t k = 0; k < n; ++k) rex::Store32(base, to + 4 * k, rex::Load32(base, from + 4 * k));
}
// The constants name a word that holds the colour's address, so one load gives the source for
// CopyWords, not the colour itself.
uint32_t DefaultColour(const uint8_t* base) { return rex::Load32(base, addr::kDefaultLightColourPointer); }
uint32_t ZeroColour(const uint8_t* base) { return rex::Load32(base, addr::kLightZeroColourPointer); }

// Puts a record into the off state with complete default parameters, so a later change of kind
// needs to set only what differs.
void LightRecordInit(PPCContext& ctx, uint8_t* base) {
  const uint32_t light = uint32_t(ctx.r3);
  rex::Store32(base, light + kKind, kOff);
  for (const uint32_t colour : {kAmbient, kDiffuse, kSpecular}) CopyWords(base, light + colour, DefaultColour(base), 4);
  // Only three components are stored; LightApply supplies the fourth from the kind.
  StoreFloats(base, light + kPosition, {0.0f, 0.0f, 1.0f});
  StoreFloats(base, light + kSpotDirection, {0.0f, 0.0f, -1.0f});
  // One run of five words starting at kSpotExponent: exponent 0, the default cutoff, then 1, 0, 0.
  // It relies on these fields lying next to each other in the record.
  StoreFloats(base, light + kSpotExponent, {0.0f, rex::LoadF32(base, addr::kDefaultSpotCutoff), 1.0f, 0.0f, 0.0f});
  rex::FillGuest(base, light + kReserved, 0, kSize - kReserved);
}

// Builds each record through the registered LightRecordInit, then the part behind the records.
// Returns the set in r3.
void LightSetInit(PPCContext& ctx, uint8_t* base) {
  const uint32_t set = uint32_t(ctx.r3);
  for (uint32_t i = 0; i < light_set::kLightCount; ++i) rex::CallGuest(ctx, base, addr::kLightRecordInit, {set + kSize * i});
  // Must come before the ambient colour is stored, since the fill starts at that very field and
  // would wipe it.
  rex::FillGuest(base, set + light_set::kAmbient, 0, light_set::kSize - light_set::kAmbient);
  const float level = rex::LoadF32(base, addr::kDefaultAmbientLevel);
  StoreFloats(base, set + light_set::kAmbient, {level, level, level, 1.0f});
  // The records start at the set's own address, so these offsets reach light 0 alone; the other
  // lights keep the default colour in both fields.
  CopyWords(base, set + kDiffuse, ZeroColour(base), 4);
  CopyWords(base, set + kSpecular, ZeroColour(base), 4);
  ctx.r3 = set;
}

void LightSetInitialiser(PPCContext& ctx, uint8_t* base) { rex::CallGuest(ctx, base, addr::kLightSetInit, {addr::kLightSet}); }

// (light, direction): a directional light along the direction; its spot direction is the
// direction mirrored in y and z and normalised, or straight down when that is nearly zero.
void LightSetDirectional(PPCContext& ctx, uint8_t* base) {
  // The position keeps the direction at its given length; LightApply normalises a copy when it
  // sends it.
  const uint32_t light = uint32_t(ctx.r3), d = uint32_t(ctx.r4);
  const float x = rex::LoadF32(base, d), y = rex::LoadF32(base, d + 4), z = rex::LoadF32(base, d + 8);
  rex::Store32(base, light + kKind, kDirectional);
  StoreFloats(base, light + kPosition, {x, y, z});
  rex::GuestStackFrame frame(ctx, base, 32);
  const uint32_t v = frame.Local(), zero = frame.Local(16);
  // For a direction of (0, 1, 1) this gives (0, -1, -1), which ends up as about (0, -0.707,
  // -0.707) after the division below.
  StoreFloats(base, v, {x, -y, -z});
  StoreFloats(base, zero, {0.0f, 0.0f, 0.0f});
  // The tolerance travels in f1, the register for a float argument, while the two vector addresses
  // go in the call's list.
  ctx.f1 = rex::LoadF32(base, addr::kLightDirectionEpsilon);
  const bool near_zero = (rex::CallGuest(ctx, base, addr::kCoreVec3NearlyEqual, {v, zero}) & 0xFF) != 0;
  float s[3] = {x, -y, -z};
  if (near_zero) {
    s[0] = 0.0f;
    s[1] = -1.0f;
    s[2] = 0.0f;
  }
  const float length = std::sqrt((s[0] * s[0] + s[1] * s[1]) + s[2] * s[2]);
  // Keeps a zero length out of the division; the components then stay as they are.
  if (length != 0.0f) {
    const float inverse = 1.0f / length;
    for (float& c : s) c = c * inverse;
  }
  StoreFloats(base, light + kSpotDirection, {s[0], s[1], s[2]});
}

// Expects LightSetInit to have run on the set: only the ambient colour and light 0's kind,
// position, spot direction and colours are written here. The cutoff, the attenuation and the off
// state of the other seven lights come from that earlier call.
void SceneLightingInit(PPCContext& ctx, uint8_t* base) {
  const uint32_t set = addr::kLightSet, light0 = addr::kLightSet + light_set::kLights;
  StoreFloats(base, set + light_set::kAmbient, {1.0f, 1.0f, 1.0f, 1.0f});
  rex::GuestStackFrame frame(ctx, base, 16);
  const uint32_t direction = frame.Local();
  StoreFloats(base, direction, {rex::LoadF32(base, addr::kDefaultLightDirectionX), 1.0f, 1.0f});
  rex::CallGuest(ctx, base, addr::kLightSetDirectional, {light0, direction});
  CopyWords(base, light0 + kAmbient, DefaultColour(base), 4);
  CopyWords(base, light0 + kDiffuse, ZeroColour(base), 4);
  CopyWords(base, light0 + kSpecular, ZeroColour(base), 4);
}

// (light or 0, index 0-7)
void LightApply(PPCContext& ctx, uint8_t* base) {
  // The index is added to the GL name without a check, so the caller must keep it within 0-7. A
  // light that is off is only disabled, and none of its other fields are sent.
  const uint32_t light = uint32_t(ctx.r3), gl_light = kGlLight0 + uint32_t(ctx.r4);
  if (light == 0) return;
  const int32_t kind = int32_t(rex::Load32(base, light + kKind));
  if (kind == kOff) {
    rex::CallGuest(ctx, base, gfx::kGlDisable, {gl_light});
    return;
  }
  // Only a spot light uses its own cutoff, capped at kMaxSpotCutoff; other kinds send the default
  // whatever their record holds.
  float cutoff = rex::LoadF32(base, addr::kDefaultSpotCutoff);
  if (kind == kSpot) {
    cutoff = rex::LoadF32(base, light + kSpotCutoff);
    const float most = rex::LoadF32(base, addr::kMaxSpotCutoff);
    if (cutoff > most) cutoff = most;  // a NaN on either side keeps the light's value
  }
  rex::CallGuest(ctx, base, gfx::kGlLightfv, {uint32_t(gl_light), kGlAmbient, light + kAmbient});
  rex::CallGuest(ctx, base, gfx::kGlLightfv, {uint32_t(gl_light), kGlSpecular, light + kSpecular});
  rex::CallGuest(ctx, base, gfx::kGlLightfv, {uint32_t(gl_light), kGlDiffuse, light + kDiffuse});
  rex::GuestStackFrame frame(ctx, base, 32);
  // The position is built on the guest stack because the record has no fourth component to send,
  // and normalising in place must not alter the record.
  const uint32_t position = frame.Local(), cutoff_value = frame.Local(16);
  CopyWords(base, position, light + kPosition, 3);
  // The layer reads four components: 0 marks a direction, 1 a point it transforms.
  rex::StoreF32(base, position + 12, kind == kDirectional ? 0.0f : 1.0f);
  // Only a direction may be rescaled; doing so to a point or spot light would move it.
  if (kind == kDirectional) rex::CallGuest(ctx, base, gfx::kVec3NormalizeInPlace, {position});
  rex::CallGuest(ctx, base, gfx::kGlLightfv, {uint32_t(gl_light), kGlPosition, position});
  rex::CallGuest(ctx, base, gfx::kGlLightfv, {uint32_t(gl_light), kGlSpotDirection, light + kSpotDirection});
  rex::CallGuest(ctx, base, gfx::kGlLightfv, {uint32_t(gl_light), kGlSpotExponent, light + kSpotExponent});
  // The call takes the address of its value, so the chosen cutoff needs a word of guest memory.
  rex::StoreF32(base, cutoff_value, cutoff);
  rex::CallGuest(ctx, base, gfx::kGlLightfv, {uint32_t(gl_light), kGlSpotCutoff, uint32_t(cutoff_value)});
  rex::CallGuest(ctx, base, gfx::kGlLightfv,
                 {uint32_t(gl_light), kGlConstantAttenuation, light + kConstantAttenuation});
  rex::CallGuest(ctx, base, gfx::kGlLightfv,
                 {uint32_t(gl_light), kGlLinearAttenuation, light + kLinearAttenuation});
  rex::CallGuest(ctx, base, gfx::kGlLightfv,
                 {uint32_t(gl_light), kGlQuadraticAttenuation, light + kQuadraticAttenuation});
  // Enabled last, once its parameters are in place.
  rex::CallGuest(ctx, base, gfx::kGlEnable, {gl_light});
}

// Turns off each light as well as the lighting switch, so enabling lighting again later does not
// bring old lights back with it.
void DisableAll(PPCContext& ctx, uint8_t* base) {
  for (uint32_t i = 0; i < light_set::kLightCount; ++i) rex::CallGuest(ctx, base, gfx::kGlDisable, {kGlLight0 + i});
  rex::CallGuest(ctx, base, gfx::kGlDisable, {kGlLighting});
}

// A set address of 0 means no lighting. Otherwise all eight records are applied, including those
// that are off, so a light left enabled by earlier drawing is disabled here. Lighting is switched
// on even when every record is off, which leaves the ambient colour in effect.
void LightSetApply(PPCContext& ctx, uint8_t* base) {
  const uint32_t set = uint32_t(ctx.r3);
  if (set == 0) return DisableAll(ctx, base);
  rex::GuestStackFrame frame(ctx, base, 16);
  const uint32_t ambient = frame.Local();
  CopyWords(base, ambient, set + light_set::kAmbient, 4);
  rex::CallGuest(ctx, base, gfx::kGlLightModelfv, {kGlLightModelAmbient, ambient});
  for (uint32_t i = 0; i < light_set::kLightCount; ++i) rex::CallGuest(ctx, base, addr::kLightApply, {set + kSize * i, i});
  rex::CallGuest(ctx, base, gfx::kGlEnable, {kGlLighting});
}

// (n): there is one set; any other n would name memory past it and is refused.
void LightSetApplyIndex(PPCContext& ctx, uint8_t* base) {
  // A refused index returns without touching the current lighting state.
  if (uint32_t(ctx.r3) != 0) return;
  rex::CallGuest(ctx, base, addr::kLightSetApply, {addr::kLightSet});
}

void GlDisableAllLights(PPCContext& ctx, uint8_t* base) { DisableAll(ctx, base); }

}  // namespace

// The functions above call one another through these addresses, so their register arguments must
// stay as the callers pass them: LightSetApply, for example, hands LightApply the record in r3 and
// the index in r4.
REX_GUEST_FUNCTION(addr::kLightRecordInit, LightRecordInit)
REX_GUEST_FUNCTION(addr::kLightSetInit, LightSetInit)
REX_GUEST_FUNCTION(addr::kLightSetInitialiser, LightSetInitialiser)
REX_GUEST_FUNCTION(addr::kLightSetDirectional, LightSetDirectional)
REX_GUEST_FUNCTION(addr::kSceneLightingInit, SceneLightingInit)
REX_GUEST_FUNCTION(addr::kLightApply, LightApply)
REX_GUEST_FUNCTION(addr::kLightSetApply, LightSetApply)
REX_GUEST_FUNCTION(addr::kLightSetApplyIndex, LightSetApplyIndex)
REX_GUEST_FUNCTION(addr::kGlDisableAllLights, GlDisableAllLights)

}  // namespace game::shared_store
