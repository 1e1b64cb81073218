// The draw-state cache: wrappers over the GL-style layer that remember the last blending, texture
// unit, binding, texture environment and client-array state and skip a call whose value is already
// in force; wrapping and filtering always call.
#include "draw_internal.h"
#include "rex/logging.h"

namespace game::text_draw {

namespace gx = graphics::addr;
namespace ds = draw_state;

void NoteMisuse(uint8_t* base, uint32_t which, const char* text, uint32_t a, uint32_t b) {
  if (rex::Load8(base, addr::kDrawMisuseNoted + which) != 0) return;
  rex::Store8(base, addr::kDrawMisuseNoted + which, 1);
  rex::LogWarn("core", "{} ({:08X}, {:08X})", text, a, b);
}

namespace {

constexpr uint32_t kCache = addr::kDrawStateCache;

uint32_t Word(const uint8_t* base, uint32_t field) { return rex::Load32(base, kCache + field); }
void SetWord(uint8_t* base, uint32_t field, uint32_t v) { rex::Store32(base, kCache + field, v); }
uint8_t Byte(const uint8_t* base, uint32_t field) { return rex::Load8(base, kCache + field); }
void SetByte(uint8_t* base, uint32_t field, uint8_t v) { rex::Store8(base, kCache + field, v); }
// The unit a per-unit field is indexed by, kept within the eight units.
uint32_t Unit(const uint8_t* base, uint32_t field) { return Word(base, field) & (ds::kUnits - 1); }

// A flag wrapper: the enabling or disabling call when the byte differs.
void SetFlag(PPCContext& ctx, uint8_t* base, uint32_t field, uint32_t arg, uint32_t on, uint32_t off, uint32_t what) {
  const uint8_t flag = uint8_t(arg);
  if (Byte(base, field) == flag) return;
  Call(ctx, base, flag ? on : off, {what});
  SetByte(base, field, flag);
}

void BlendFactors(PPCContext& ctx, uint8_t* base, uint32_t code) {
  if (code >= addr::kDrawBlendRows) {
    NoteMisuse(base, 2, "draw state: blend code outside the blend table", code, 0);
    code = 0;
  }
  const uint32_t row = addr::kDrawBlendTable + 16 * code;
  Call(ctx, base, gx::kGlBlendFuncSeparate,
       {rex::Load32(base, row), rex::Load32(base, row + 4), rex::Load32(base, row + 8), rex::Load32(base, row + 12)});
}

// A wrap or filter table entry; codes past the table read entry 0.
uint32_t TableEntry(uint8_t* base, uint32_t table, uint32_t code) {
  if (code >= addr::kDrawTableCodes) {
    NoteMisuse(base, 3, "draw state: wrap or filter code outside its table", code, table);
    code = 0;
  }
  return rex::Load32(base, table + 4 * code);
}

void DrawStateSetBlend(PPCContext& ctx, uint8_t* base) {
  SetFlag(ctx, base, ds::kBlendEnabled, uint32_t(ctx.r3), gx::kGlEnable, gx::kGlDisable, gl::kBlend);
}

void DrawStateSetBlendMode(PPCContext& ctx, uint8_t* base) {
  const uint32_t code = uint32_t(ctx.r3);
  if (Word(base, ds::kBlendMode) == code) return;
  BlendFactors(ctx, base, code);
  SetWord(base, ds::kBlendMode, code);
}

void DrawStateSetTextureUnit(PPCContext& ctx, uint8_t* base) {
  const uint32_t unit = uint32_t(ctx.r3);
  if (Word(base, ds::kActiveUnit) == unit) return;
  Call(ctx, base, gx::kGlActiveTexture, {gl::kTexture0 + unit});
  SetWord(base, ds::kActiveUnit, unit);
}

void DrawStateSetTextureEnabled(PPCContext& ctx, uint8_t* base) {
  const uint32_t target = uint32_t(ctx.r3);
  const uint8_t flag = uint8_t(ctx.r4);
  const uint32_t u = Unit(base, ds::kActiveUnit);
  if (Word(base, ds::kUnitTarget + 4 * u) == target && Byte(base, ds::kUnitEnabled + u) == flag) return;
  Call(ctx, base, flag ? gx::kGlEnable : gx::kGlDisable, {target});
  SetWord(base, ds::kUnitTarget + 4 * u, target);
  SetByte(base, ds::kUnitEnabled + u, flag);
}

void DrawStateBindTexture(PPCContext& ctx, uint8_t* base) {
  const uint32_t target = uint32_t(ctx.r3), texture = uint32_t(ctx.r4);
  const uint32_t u = Unit(base, ds::kActiveUnit);
  if (Word(base, ds::kUnitTexture + 4 * u) == texture) return;
  Call(ctx, base, gx::kGlBindTexture, {target, texture});
  SetWord(base, ds::kUnitTexture + 4 * u, texture);
}

void TexEnv(PPCContext& ctx, uint8_t* base, uint32_t name, uint32_t value) {
  Call(ctx, base, gx::kGlTexEnvi, {gl::kTextureEnv, name, value});
}

void DrawStateSetTexEnvMode(PPCContext& ctx, uint8_t* base) {
  const uint32_t code = uint32_t(ctx.r3);
  const uint32_t u = Unit(base, ds::kActiveUnit);
  if (Word(base, ds::kUnitEnvMode + 4 * u) == code) return;
  switch (code) {
    case 0: TexEnv(ctx, base, gl::kTextureEnvMode, gl::kModulate); break;
    case 1: TexEnv(ctx, base, gl::kTextureEnvMode, gl::kAdd); break;
    case 2:
    case 3:
      TexEnv(ctx, base, gl::kTextureEnvMode, gl::kCombine);
      TexEnv(ctx, base, gl::kCombineRgb, gl::kReplace);
      TexEnv(ctx, base, gl::kSource0Rgb, gl::kPrimaryColor);
      TexEnv(ctx, base, gl::kOperand0Alpha, code == 2 ? gl::kSrcAlpha : gl::kOneMinusSrcAlpha);
      break;
    default: break;
  }
  SetWord(base, ds::kUnitEnvMode + 4 * u, code);
}

void DrawStateSetVertexArray(PPCContext& ctx, uint8_t* base) {
  SetFlag(ctx, base, ds::kVertexArrayEnabled, uint32_t(ctx.r3), gx::kGlEnableClientState, gx::kGlDisableClientState,
          gl::kVertexArray);
}

void DrawStateSetColorArray(PPCContext& ctx, uint8_t* base) {
  SetFlag(ctx, base, ds::kColorArrayEnabled, uint32_t(ctx.r3), gx::kGlEnableClientState, gx::kGlDisableClientState,
          gl::kColorArray);
}

void DrawStateSetTexCoordArray(PPCContext& ctx, uint8_t* base) {
  SetFlag(ctx, base, ds::kTexCoordEnabled + Unit(base, ds::kClientUnit), uint32_t(ctx.r3), gx::kGlEnableClientState,
          gx::kGlDisableClientState, gl::kTexCoordArray);
}

// A pointer wrapper: compares the pointer only.
void SetPointer(PPCContext& ctx, uint8_t* base, uint32_t field, uint32_t gl_call, uint32_t size, uint32_t type) {
  const uint32_t stride = uint32_t(ctx.r3), pointer = uint32_t(ctx.r4);
  if (Word(base, field) == pointer) return;
  Call(ctx, base, gl_call, {size, type, stride, pointer});
  SetWord(base, field, pointer);
}

void DrawStateVertexPointer(PPCContext& ctx, uint8_t* base) {
  SetPointer(ctx, base, ds::kVertexPointer, gx::kGlVertexPointer, 3, gl::kFloat);
}
void DrawStateColorPointer(PPCContext& ctx, uint8_t* base) {
  SetPointer(ctx, base, ds::kColorPointer, gx::kGlColorPointer, 4, gl::kUnsignedByte);
}
void DrawStateTexCoordPointer(PPCContext& ctx, uint8_t* base) {
  SetPointer(ctx, base, ds::kTexCoordPointer + 4 * Unit(base, ds::kClientUnit), gx::kGlTexCoordPointer, 2, gl::kFloat);
}

void DrawStateSetClientUnit(PPCContext& ctx, uint8_t* base) {
  const uint32_t unit = uint32_t(ctx.r3);
  if (Word(base, ds::kClientUnit) == unit) return;
  Call(ctx, base, gx::kGlClientActiveTexture, {gl::kTexture0 + unit});
  SetWord(base, ds::kClientUnit, unit);
}

void DrawStateSetWrap(PPCContext& ctx, uint8_t* base) {
  const uint32_t target = uint32_t(ctx.r3);
  const uint32_t mode = TableEntry(base, addr::kDrawWrapTable, uint32_t(ctx.r4));
  if (mode == gl::kClampToBorder) Call(ctx, base, gx::kGlTexParameterv, {target, gl::kBorderColor, addr::kDrawBorderColour});
  Call(ctx, base, gx::kGlTexParameteri, {target, gl::kWrapS, mode});
  Call(ctx, base, gx::kGlTexParameteri, {target, gl::kWrapT, mode});
}

void DrawStateSetFilter(PPCContext& ctx, uint8_t* base) {
  const uint32_t target = uint32_t(ctx.r3);
  const uint32_t filter = TableEntry(base, addr::kDrawFilterTable, uint32_t(ctx.r4));
  Call(ctx, base, gx::kGlTexParameteri, {target, gl::kMagFilter, filter});
  Call(ctx, base, gx::kGlTexParameteri, {target, gl::kMinFilter, filter});
}

void DrawStateReset(PPCContext& ctx, uint8_t* base) {
  SetByte(base, ds::kBlendEnabled, 0);
  SetWord(base, ds::kBlendMode, 0);
  Call(ctx, base, gx::kGlDisable, {gl::kBlend});
  BlendFactors(ctx, base, 0);
  for (uint32_t unit = ds::kUnits; unit-- > 0;) {
    SetWord(base, ds::kActiveUnit, unit);
    SetWord(base, ds::kUnitTarget + 4 * unit, gl::kTextureTarget);
    SetWord(base, ds::kUnitTexture + 4 * unit, 0);
    SetWord(base, ds::kUnitEnvMode + 4 * unit, 0);
    SetByte(base, ds::kUnitEnabled + unit, 0);
    Call(ctx, base, gx::kGlActiveTexture, {gl::kTexture0 + unit});
    Call(ctx, base, gx::kGlBindTexture, {gl::kTextureTarget, 0});
    Call(ctx, base, gx::kGlDisable, {gl::kTextureTarget});
    TexEnv(ctx, base, gl::kTextureEnvMode, gl::kModulate);
  }
  SetByte(base, ds::kVertexArrayEnabled, 0);
  SetWord(base, ds::kVertexPointer, 0);
  Call(ctx, base, gx::kGlDisableClientState, {gl::kVertexArray});
  for (uint32_t unit = ds::kUnits; unit-- > 0;) {
    SetWord(base, ds::kTexCoordPointer + 4 * unit, 0);
    SetWord(base, ds::kClientUnit, unit);
    SetByte(base, ds::kTexCoordEnabled + unit, 0);
    Call(ctx, base, gx::kGlClientActiveTexture, {gl::kTexture0 + unit});
    Call(ctx, base, gx::kGlDisableClientState, {gl::kTexCoordArray});
  }
  SetByte(base, ds::kColorArrayEnabled, 0);
  SetWord(base, ds::kColorPointer, 0);
  Call(ctx, base, gx::kGlDisableClientState, {gl::kColorArray});
}

}  // namespace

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
