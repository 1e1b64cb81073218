// Colour, depth and face state: the workers that store the colour-buffer, depth and polygon-face
// fields of the render state and pass on what the device does, their public entry points, and the
// comparison and blend-factor maps.

#include "game/graphics/addresses.h"
#include "guest/imports.h"
#include "rex/function_table.h"
#include "state_internal.h"

namespace game::graphics::state {
namespace {

// Translates GL-style state calls into device settings. An entry point puts the render-state
// address in front of the caller's arguments and calls a worker, which marks its group as changed,
// stores the values as given and, where the device takes part, sends a translated form through
// Setter. Keeping the untranslated values is what lets a pop of the attribute stack replay them
// through the same workers. Blend factors and equations share one packed control word, and the
// cull setters share three fields, so those workers store first and then build the device value
// from the record.
constexpr uint32_t kGlPoint = 0x1B00, kGlLine = 0x1B01;
// The device's fill values for the two modes above; GlPolygonModeImpl uses the solid value for any
// other mode.
constexpr uint32_t kFillPoint = 1, kFillWireframe = 0x25, kFillSolid = 0;

// The eight functions 0x200 to 0x207 map in order to 0 to 7, so 0x203 gives 3. The subtraction is
// unsigned: a value below 0x200 wraps to a large number, fails the test and gives 7, the same
// result as 0x207.
uint32_t CompareToD3D(uint32_t func) { return func - 0x200 <= 7 ? func - 0x200 : 7; }

// A table and not a subtraction, because the device order differs: 0x304 gives 10 while 0x306
// gives 8. Results stay at or below 16 and so fit the five-bit source fields of the control word.
// An unknown factor is treated like factor 1.
uint32_t BlendFactorToD3D(uint32_t factor) {
  switch (factor) {
    case 0: return 0;
    case 1: return 1;
    case 0x300: return 4;
    case 0x301: return 5;
    case 0x302: return 6;
    case 0x303: return 7;
    case 0x304: return 10;
    case 0x305: return 11;
    case 0x306: return 8;
    case 0x307: return 9;
    case 0x308: return 16;
    case 0x8001: return 12;
    case 0x8002: return 13;
    case 0x8003: return 14;
    case 0x8004: return 15;
    default: return 1;
  }
}

// Results run from 0 to 4 and fit the three-bit operation fields of the control word.
uint32_t BlendOpToD3D(uint32_t mode) {
  switch (mode) {
    case 0x8007: return 2;  // GL_MIN
    case 0x8008: return 3;  // GL_MAX
    case 0x800A: return 1;  // GL_FUNC_SUBTRACT
    case 0x800B: return 4;  // GL_FUNC_REVERSE_SUBTRACT
    default: return 0;      // GL_FUNC_ADD and everything else
  }
}

// Sends the blend-control word to render target 0 while blending is on.
void SendBlendControlIfEnabled(PPCContext& ctx, uint8_t* base, uint32_t state) {
  // While blending is off the new word stays in the record and the device is not told.
  if (rex::Load8(base, state + render_state::kBlendEnable) != 0) {
    Setter(ctx, base, guest::kD3DSetBlendEnable, {0, rex::Load32(base, state + render_state::kBlendControl)});
  }
}

// Works from the live record, so a caller must store its new field before calling this. The
// capability switch takes part in the result along with the winding and the mode.
void SendCullControl(PPCContext& ctx, uint8_t* base, uint32_t state) {
  const uint32_t bits = uint32_t(rex::CallGuest(ctx, base, addr::kGlCullControlBits,
                                                {rex::Load32(base, state + render_state::kFrontFace), rex::Load32(base, state + render_state::kCullFaceMode),
                                                 rex::Load8(base, state + render_state::kCullFaceEnable)}));
  Setter(ctx, base, guest::kD3DSetCullMode, {bits});
}

// Reads the first four float arguments, so it has to run before any guest call that could change
// the float registers.
void StoreFour(uint8_t* base, uint32_t at, const PPCContext& ctx) {
  for (unsigned i = 0; i < 4; ++i) rex::StoreF32(base, at + 4 * i, FloatArg(ctx, i));
}

// ---- the workers ----

void GlClearColorImpl(PPCContext& ctx, uint8_t* base) {
  const uint32_t state = Arg(ctx, 0);
  Mark(base, state, group::kColorBuffer);
  StoreFour(base, state + render_state::kClearColor, ctx);
  // The packed form is stored beside the four floats and must be updated together with them; no
  // device call is made here.
  rex::Store32(base, state + render_state::kPackedClearColor,
               PackColor(base, FloatArg(ctx, 0), FloatArg(ctx, 1), FloatArg(ctx, 2), FloatArg(ctx, 3)));
}

void GlColorMaskImpl(PPCContext& ctx, uint8_t* base) {
  const uint32_t state = Arg(ctx, 0);
  Mark(base, state, group::kColorBuffer);
  uint32_t bits = 0;
  // The flag is the low byte of the argument and is stored as given, while any nonzero value sets
  // its bit. Flags 1, 0, 1, 1 give bits 1 + 4 + 8 = 13.
  for (unsigned i = 0; i < 4; ++i) {
    const uint8_t flag = uint8_t(Arg(ctx, 1 + i));
    rex::Store8(base, state + render_state::kColorWriteMask + i, flag);
    if (flag != 0) bits |= 1u << i;
  }
  rex::Store32(base, state + render_state::kColorWriteBits, bits);
  Setter(ctx, base, guest::kD3DSetColorWriteEnable, {bits});
}

void GlLogicOpImpl(PPCContext& ctx, uint8_t* base) {
  const uint32_t state = Arg(ctx, 0);
  Mark(base, state, group::kColorBuffer);
  rex::Store32(base, state + render_state::kLogicOpOpcode, Arg(ctx, 1));
}

void GlAlphaFuncImpl(PPCContext& ctx, uint8_t* base) {
  const uint32_t state = Arg(ctx, 0), func = Arg(ctx, 1);
  // Taken into a local because it is needed again after the first device call, which may change
  // the float registers.
  const float reference = FloatArg(ctx, 0);
  Mark(base, state, group::kColorBuffer);
  rex::StoreF32(base, state + render_state::kAlphaReference, reference);
  rex::Store32(base, state + render_state::kAlphaFunction, func);
  Setter(ctx, base, guest::kD3DSetAlphaFunc, {CompareToD3D(func)});
  // The record keeps the reference as given; only the device gets the scaled integer. The fraction
  // is dropped, not rounded: a scaled 127.5 is sent as 127.
  const float scaled = reference * F32(base, addr::kGlChannelScale);
  Setter(ctx, base, guest::kD3DSetAlphaRef, {uint32_t(uint64_t(guest::TruncateToInt64(scaled)))});
}

void GlBlendColorImpl(PPCContext& ctx, uint8_t* base) {
  const uint32_t state = Arg(ctx, 0);
  Mark(base, state, group::kColorBuffer);
  StoreFour(base, state + render_state::kBlendColor, ctx);
  Setter(ctx, base, guest::kD3DSetBlendFactor,
         {PackColor(base, FloatArg(ctx, 0), FloatArg(ctx, 1), FloatArg(ctx, 2), FloatArg(ctx, 3))});
}

// Keeps both modes for replay and merges their device codes into the control word. Only bits 5 to
// 7 (colour) and 21 to 23 (alpha) are replaced, so the factors already in the word survive.
void GlBlendEquationSeparateImpl(PPCContext& ctx, uint8_t* base) {
  const uint32_t state = Arg(ctx, 0), rgb = Arg(ctx, 1), alpha = Arg(ctx, 2);
  Mark(base, state, group::kColorBuffer);
  rex::Store32(base, state + render_state::kBlendEquationRgb, rgb);
  rex::Store32(base, state + render_state::kBlendEquationAlpha, alpha);
  // Starts from the stored word, not from zero, since the remaining bits belong to
  // GlBlendFuncSeparateImpl.
  uint32_t word = rex::Load32(base, state + render_state::kBlendControl);
  word = (word & ~0x000000E0u) | BlendOpToD3D(rgb) << 5;
  word = (word & ~0x00E00000u) | BlendOpToD3D(alpha) << 21;
  rex::Store32(base, state + render_state::kBlendControl, word);
  SendBlendControlIfEnabled(ctx, base, state);
}

// Stores the four factors and replaces their bits in the control word: colour source in 0 to 4,
// colour destination in 8 to 15, alpha source in 16 to 20, alpha destination in 24 to 31. The
// operation bits between them stay.
void GlBlendFuncSeparateImpl(PPCContext& ctx, uint8_t* base) {
  const uint32_t state = Arg(ctx, 0);
  const uint32_t src_rgb = Arg(ctx, 1), dst_rgb = Arg(ctx, 2), src_alpha = Arg(ctx, 3), dst_alpha = Arg(ctx, 4);
  Mark(base, state, group::kColorBuffer);
  rex::Store32(base, state + render_state::kBlendSourceRgb, src_rgb);
  rex::Store32(base, state + render_state::kBlendDestRgb, dst_rgb);
  rex::Store32(base, state + render_state::kBlendSourceAlpha, src_alpha);
  rex::Store32(base, state + render_state::kBlendDestAlpha, dst_alpha);
  // With 0x302 and 0x303 for both colour and alpha the codes are 6 and 7, which gives 0x07060706
  // when the operations are 0. Had GL_FUNC_SUBTRACT been set for both, the word would be
  // 0x07260726.
  uint32_t word = rex::Load32(base, state + render_state::kBlendControl);
  word = (word & ~0x0000001Fu) | (BlendFactorToD3D(src_rgb) & 0x1F);
  word = (word & ~0x0000FF00u) | BlendFactorToD3D(dst_rgb) << 8;
  word = (word & ~0x001F0000u) | (BlendFactorToD3D(src_alpha) & 0x1F) << 16;
  word = (word & ~0xFF000000u) | BlendFactorToD3D(dst_alpha) << 24;
  rex::Store32(base, state + render_state::kBlendControl, word);
  SendBlendControlIfEnabled(ctx, base, state);
}

// Only recorded; neither this nor the stencil clear value is sent to the device here.
void GlClearDepthImpl(PPCContext& ctx, uint8_t* base) {
  const uint32_t state = Arg(ctx, 0);
  Mark(base, state, group::kDepth);
  rex::StoreF32(base, state + render_state::kClearDepth, FloatArg(ctx, 0));
}

void GlClearStencilImpl(PPCContext& ctx, uint8_t* base) {
  const uint32_t state = Arg(ctx, 0);
  Mark(base, state, group::kStencil);
  rex::Store32(base, state + render_state::kClearStencil, Arg(ctx, 1));
}

// The record keeps the GL value, which a pop passes back through this worker; only the device sees
// the translated one.
void GlDepthFuncImpl(PPCContext& ctx, uint8_t* base) {
  const uint32_t state = Arg(ctx, 0), func = Arg(ctx, 1);
  Mark(base, state, group::kDepth);
  rex::Store32(base, state + render_state::kDepthFunction, func);
  Setter(ctx, base, guest::kD3DSetDepthFunc, {CompareToD3D(func)});
}

// The platform's setter looks only at bit 0, so a stored 2 turns depth writes off.
void GlDepthMaskImpl(PPCContext& ctx, uint8_t* base) {
  const uint32_t state = Arg(ctx, 0);
  const uint8_t flag = uint8_t(Arg(ctx, 1));
  Mark(base, state, group::kDepth);
  rex::Store8(base, state + render_state::kDepthWriteMask, flag);
  Setter(ctx, base, guest::kD3DSetDepthWriteEnable, {flag});
}

void GlShadeModelImpl(PPCContext& ctx, uint8_t* base) {
  const uint32_t state = Arg(ctx, 0);
  Mark(base, state, group::kLighting);
  rex::Store32(base, state + render_state::kShadeModel, Arg(ctx, 1));
}

// Even with culling switched off the mode is stored and the cull control sent, because the switch
// is one of the inputs to that value.
void GlCullFaceImpl(PPCContext& ctx, uint8_t* base) {
  const uint32_t state = Arg(ctx, 0);
  Mark(base, state, group::kPolygon);
  rex::Store32(base, state + render_state::kCullFaceMode, Arg(ctx, 1));
  SendCullControl(ctx, base, state);
}

void GlFrontFaceImpl(PPCContext& ctx, uint8_t* base) {
  const uint32_t state = Arg(ctx, 0);
  Mark(base, state, group::kPolygon);
  rex::Store32(base, state + render_state::kFrontFace, Arg(ctx, 1));
  SendCullControl(ctx, base, state);
}

// The fill mode goes to the device whatever the face, as the layer always sent it.
void GlPolygonModeImpl(PPCContext& ctx, uint8_t* base) {
  const uint32_t state = Arg(ctx, 0), face = Arg(ctx, 1), mode = Arg(ctx, 2);
  Mark(base, state, group::kPolygon);
  // A face other than front, back or both changes neither field. With front and GL_LINE, the front
  // field becomes 0x1B01 and the back field keeps its old mode.
  if (face == kGlFront || face == kGlFrontAndBack) rex::Store32(base, state + render_state::kPolygonModeFront, mode);
  if (face == kGlBack || face == kGlFrontAndBack) rex::Store32(base, state + render_state::kPolygonModeBack, mode);
  const uint32_t fill = mode == kGlPoint ? kFillPoint : mode == kGlLine ? kFillWireframe : kFillSolid;
  Setter(ctx, base, guest::kD3DSetFillMode, {fill});
}

void GlPolygonOffsetImpl(PPCContext& ctx, uint8_t* base) {
  const uint32_t state = Arg(ctx, 0);
  // Both floats are read before the first device call, and the units are scaled once for the
  // record and the device alike.
  const float factor = FloatArg(ctx, 0), units = FloatArg(ctx, 1);
  const float scaled = units * F32(base, addr::kGlDepthBiasScale);
  Mark(base, state, group::kPolygon);
  rex::StoreF32(base, state + render_state::kPolygonOffsetUnits, units);
  rex::StoreF32(base, state + render_state::kPolygonOffsetFactor, factor);
  // The scaled units are stored even while fill offset is off, so the record holds them ready next
  // to the caller's own number.
  rex::StoreF32(base, state + render_state::kScaledPolygonOffsetUnits, scaled);
  if (rex::Load8(base, state + render_state::kPolygonOffsetFillEnable) != 0) {
    // The setters take integer arguments, so each float goes over as its bit pattern. The slope
    // factor is sent unscaled.
    Setter(ctx, base, guest::kD3DSetDepthBiasSlope, {Bits(factor)});
    Setter(ctx, base, guest::kD3DSetDepthBias, {Bits(scaled)});
  }
}

// ---- the value maps ----

void GlCompareToD3D(PPCContext& ctx, uint8_t*) { ctx.r3 = CompareToD3D(Arg(ctx, 0)); }
void GlBlendFactorToD3D(PPCContext& ctx, uint8_t*) { ctx.r3 = BlendFactorToD3D(Arg(ctx, 0)); }

// ---- the public entry points: the worker on the one render state ----

// The worker with the render state put before the caller's arguments (floats stay in f1 onwards).
template <uint32_t Worker, unsigned Args>
void OnRenderState(PPCContext& ctx, uint8_t* base) {
  // Runs from the last argument down, because each register is overwritten by the one below it.
  // For four arguments r6 goes to r7, then r5 to r6, r4 to r5 and r3 to r4; going upwards would
  // spread r3 over all of them.
  for (unsigned i = Args; i > 0; --i) ctx.gpr(3 + i) = ctx.gpr(2 + i);
  ctx.r3 = addr::kGlRenderState;
  // The empty list leaves the registers as just arranged. Args counts integer arguments only,
  // which is why GlClearColor and GlPolygonOffset use 0.
  rex::CallGuest(ctx, base, Worker, {});
}
template <uint32_t Worker, unsigned Args>
void OnRenderStateBracketed(PPCContext& ctx, uint8_t* base) {
  // Must be captured before Bracketed starts, and restored inside it just before the shift, so
  // that the worker sees the caller's values.
  const CallArguments arguments(ctx);  // the bracket's own calls may change the argument registers
  Bracketed(ctx, base, [&] {
    arguments.Restore(ctx);
    OnRenderState<Worker, Args>(ctx, base);
  });
}

}  // namespace

// Workers are registered beside the public entry points because both the entry points and the
// attribute stack call them by address. Template instances with two parameters need their extra
// parentheses, or the macro would split them at the comma.
REX_GUEST_FUNCTION(addr::kGlClearColorImpl, GlClearColorImpl)
REX_GUEST_FUNCTION(addr::kGlColorMaskImpl, GlColorMaskImpl)
REX_GUEST_FUNCTION(addr::kGlLogicOpImpl, GlLogicOpImpl)
REX_GUEST_FUNCTION(addr::kGlAlphaFuncImpl, GlAlphaFuncImpl)
REX_GUEST_FUNCTION(addr::kGlBlendColorImpl, GlBlendColorImpl)
REX_GUEST_FUNCTION(addr::kGlBlendEquationSeparateImpl, GlBlendEquationSeparateImpl)
REX_GUEST_FUNCTION(addr::kGlBlendFuncSeparateImpl, GlBlendFuncSeparateImpl)
REX_GUEST_FUNCTION(addr::kGlClearDepthImpl, GlClearDepthImpl)
REX_GUEST_FUNCTION(addr::kGlClearStencilImpl, GlClearStencilImpl)
REX_GUEST_FUNCTION(addr::kGlDepthFuncImpl, GlDepthFuncImpl)
REX_GUEST_FUNCTION(addr::kGlDepthMaskImpl, GlDepthMaskImpl)
REX_GUEST_FUNCTION(addr::kGlShadeModelImpl, GlShadeModelImpl)
REX_GUEST_FUNCTION(addr::kGlCullFaceImpl, GlCullFaceImpl)
REX_GUEST_FUNCTION(addr::kGlFrontFaceImpl, GlFrontFaceImpl)
REX_GUEST_FUNCTION(addr::kGlPolygonModeImpl, GlPolygonModeImpl)
REX_GUEST_FUNCTION(addr::kGlPolygonOffsetImpl, GlPolygonOffsetImpl)
REX_GUEST_FUNCTION(addr::kGlCompareToD3D, GlCompareToD3D)
REX_GUEST_FUNCTION(addr::kGlBlendFactorToD3D, GlBlendFactorToD3D)
// GlClearColor and GlShadeModel make no device call and take no bracket.
REX_GUEST_FUNCTION(addr::kGlClearColor, (OnRenderState<addr::kGlClearColorImpl, 0>))
REX_GUEST_FUNCTION(addr::kGlShadeModel, (OnRenderState<addr::kGlShadeModelImpl, 1>))
REX_GUEST_FUNCTION(addr::kGlBlendFuncSeparate, (OnRenderStateBracketed<addr::kGlBlendFuncSeparateImpl, 4>))
REX_GUEST_FUNCTION(addr::kGlDepthFunc, (OnRenderStateBracketed<addr::kGlDepthFuncImpl, 1>))
REX_GUEST_FUNCTION(addr::kGlDepthMask, (OnRenderStateBracketed<addr::kGlDepthMaskImpl, 1>))
REX_GUEST_FUNCTION(addr::kGlCullFace, (OnRenderStateBracketed<addr::kGlCullFaceImpl, 1>))
REX_GUEST_FUNCTION(addr::kGlFrontFace, (OnRenderStateBracketed<addr::kGlFrontFaceImpl, 1>))
REX_GUEST_FUNCTION(addr::kGlPolygonOffset, (OnRenderStateBracketed<addr::kGlPolygonOffsetImpl, 0>))

}  // namespace game::graphics::state
