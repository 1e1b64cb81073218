/*
 * Filters GL state changes: a setter compares its request with a record of the last value, kept in
 * guest memory at kCache, and calls GL and updates the record only when they differ. Texture
 * target, name and environment mode are kept per active unit, texture coordinate arrays and
 * pointers per client unit, so the unit must be selected before those setters run. DrawStateReset
 * sends GL a known state and writes the matching record. GL calls that bypass the setters leave
 * the record stale until then. The helpers at the end turn typed arguments into register calls of
 * the setters.
 */
#pragma once
// The draw-state cache's wrappers, visible to the commands so that they can run them directly (see
// CallOwn in draw_internal.h); their addresses lead to the same bodies for every other caller.

#include "draw_internal.h"

namespace game::text_draw::state {

// Guest address of the record; the draw_state fields are byte offsets from it. The state lives in
// guest memory rather than in C++ variables, so direct calls and calls by address share one copy.
constexpr uint32_t kCache = addr::kDrawStateCache;

inline uint32_t Word(const uint8_t* base, uint32_t field) { return rex::Load32(base, kCache + field); }
inline void SetWord(uint8_t* base, uint32_t field, uint32_t v) { rex::Store32(base, kCache + field, v); }
inline uint8_t Byte(const uint8_t* base, uint32_t field) { return rex::Load8(base, kCache + field); }
inline void SetByte(uint8_t* base, uint32_t field, uint8_t v) { rex::Store8(base, kCache + field, v); }
// The unit a per-unit field is indexed by, kept within the eight units.
inline uint32_t Unit(const uint8_t* base, uint32_t field) { return Word(base, field) & (draw_state::kUnits - 1); }

// A flag wrapper: the enabling or disabling call when the byte differs. True when it made the call
// (so for every wrapper body returning bool: whether it called through the dispatcher).
inline bool SetFlag(PPCContext& ctx, uint8_t* base, uint32_t field, uint32_t arg, uint32_t on, uint32_t off, uint32_t what) {
  // Only the low byte of the argument counts: 0x100 becomes 0 and disables. The full byte is
  // compared and stored, so a change from 1 to 2 calls the enabling function again.
  const uint8_t flag = uint8_t(arg);
  if (Byte(base, field) == flag) return false;
  rex::CallGuest(ctx, base, flag ? on : off, {what});
  // Stored after the call, so the record changes only once GL has been told.
  SetByte(base, field, flag);
  return true;
}

// Sends the four factors of one table row without looking at the recorded mode.
// DrawStateSetBlendMode does the comparing, while DrawStateReset relies on the unconditional call.
inline void BlendFactors(PPCContext& ctx, uint8_t* base, uint32_t code) {
  if (code >= addr::kDrawBlendRows) {
    NoteMisuse(base, 2, "draw state: blend code outside the blend table", code, 0);
    // Changes only this local copy. DrawStateSetBlendMode still records the code it was given, so
    // repeating the same out-of-range code is skipped as already in force, with row 0's factors
    // active.
    code = 0;
  }
  // A row is four 32-bit words, 16 bytes: code 3 starts at offset 48. The words go out in
  // glBlendFuncSeparate's order: source and destination colour, then source and destination alpha.
  const uint32_t row = addr::kDrawBlendTable + 16 * code;
  rex::CallGuest(ctx, base, gfx::kGlBlendFuncSeparate,
                 {rex::Load32(base, row), rex::Load32(base, row + 4), rex::Load32(base, row + 8), rex::Load32(base, row + 12)});
}

// A wrap or filter table entry; codes past the table read entry 0.
inline uint32_t TableEntry(uint8_t* base, uint32_t table, uint32_t code) {
  if (code >= addr::kDrawTableCodes) {
    // Wrap and filter codes share note slot 3, so the first bad code of either kind is the one
    // logged; the table address logged with it tells which kind it was.
    NoteMisuse(base, 3, "draw state: wrap or filter code outside its table", code, table);
    code = 0;
  }
  // Entries are 32-bit GL values, so code 2 is read at offset 8.
  return rex::Load32(base, table + 4 * code);
}

// Returns whether GL was called, which the OwnCallRun form of Blend needs; the void wrapper below
// drops the result to fit the signature used in kOwnFunctions. The other bool bodies are paired
// with void wrappers in the same way.
inline bool SetBlendBody(PPCContext& ctx, uint8_t* base) {
  return SetFlag(ctx, base, draw_state::kBlendEnabled, uint32_t(ctx.r3), gfx::kGlEnable, gfx::kGlDisable, gl::kBlend);
}
inline void DrawStateSetBlend(PPCContext& ctx, uint8_t* base) { SetBlendBody(ctx, base); }

inline bool SetBlendModeBody(PPCContext& ctx, uint8_t* base) {
  const uint32_t code = uint32_t(ctx.r3);
  // Compares codes, not factors: two codes whose rows hold equal factors still cause a call when
  // switching between them.
  if (Word(base, draw_state::kBlendMode) == code) return false;
  BlendFactors(ctx, base, code);
  SetWord(base, draw_state::kBlendMode, code);
  return true;
}
inline void DrawStateSetBlendMode(PPCContext& ctx, uint8_t* base) { SetBlendModeBody(ctx, base); }

inline void DrawStateSetTextureUnit(PPCContext& ctx, uint8_t* base) {
  const uint32_t unit = uint32_t(ctx.r3);
  if (Word(base, draw_state::kActiveUnit) == unit) return;
  // The unit is sent and recorded as given; the masking in Unit applies only when it indexes a
  // per-unit field. A unit of 0 to 7 therefore keeps GL's unit and the indexed slot the same.
  rex::CallGuest(ctx, base, gfx::kGlActiveTexture, {gl::kTexture0 + unit});
  SetWord(base, draw_state::kActiveUnit, unit);
}

inline void DrawStateSetTextureEnabled(PPCContext& ctx, uint8_t* base) {
  const uint32_t target = uint32_t(ctx.r3);
  const uint8_t flag = uint8_t(ctx.r4);
  const uint32_t u = Unit(base, draw_state::kActiveUnit);
  // Both the target and the flag must match to skip the call. The target is a 32-bit word, hence
  // the step of 4 per unit, while the flag is a single byte: for unit 3 the offsets are 12 and 3.
  if (Word(base, draw_state::kUnitTarget + 4 * u) == target && Byte(base, draw_state::kUnitEnabled + u) == flag) return;
  rex::CallGuest(ctx, base, flag ? gfx::kGlEnable : gfx::kGlDisable, {target});
  SetWord(base, draw_state::kUnitTarget + 4 * u, target);
  SetByte(base, draw_state::kUnitEnabled + u, flag);
}

inline void DrawStateBindTexture(PPCContext& ctx, uint8_t* base) {
  const uint32_t target = uint32_t(ctx.r3), texture = uint32_t(ctx.r4);
  const uint32_t u = Unit(base, draw_state::kActiveUnit);
  // The record holds one texture name per unit and no target, so the name alone decides whether to
  // bind.
  if (Word(base, draw_state::kUnitTexture + 4 * u) == texture) return;
  rex::CallGuest(ctx, base, gfx::kGlBindTexture, {target, texture});
  SetWord(base, draw_state::kUnitTexture + 4 * u, texture);
}

inline void DrawStateSetTexEnvMode(PPCContext& ctx, uint8_t* base) {
  const uint32_t code = uint32_t(ctx.r3);
  const uint32_t u = Unit(base, draw_state::kActiveUnit);
  if (Word(base, draw_state::kUnitEnvMode + 4 * u) == code) return;
  switch (code) {
    case 0: rex::CallGuest(ctx, base, gfx::kGlTexEnvi, {gl::kTextureEnv, gl::kTextureEnvMode, gl::kModulate}); break;
    case 1: rex::CallGuest(ctx, base, gfx::kGlTexEnvi, {gl::kTextureEnv, gl::kTextureEnvMode, gl::kAdd}); break;
    // Codes 2 and 3 share the first three calls: combine mode, with colour replaced by the primary
    // colour, so the texture's colour is not used. They differ only in the alpha operand: code 2
    // takes source alpha as it is, code 3 its complement, so an alpha of 0.25 is read as 0.75.
    case 2:
    case 3:
      rex::CallGuest(ctx, base, gfx::kGlTexEnvi, {gl::kTextureEnv, gl::kTextureEnvMode, gl::kCombine});
      rex::CallGuest(ctx, base, gfx::kGlTexEnvi, {gl::kTextureEnv, gl::kCombineRgb, gl::kReplace});
      rex::CallGuest(ctx, base, gfx::kGlTexEnvi, {gl::kTextureEnv, gl::kSource0Rgb, gl::kPrimaryColor});
      rex::CallGuest(
          ctx, base, gfx::kGlTexEnvi,
          {gl::kTextureEnv, gl::kOperand0Alpha, uint32_t(code == 2 ? gl::kSrcAlpha : gl::kOneMinusSrcAlpha)});
      break;
    // Other codes make no GL call, yet the code is still recorded below, so GL keeps its previous
    // environment and a later return to a known code is sent again.
    default: break;
  }
  SetWord(base, draw_state::kUnitEnvMode + 4 * u, code);
}

inline bool SetVertexArrayBody(PPCContext& ctx, uint8_t* base) {
  return SetFlag(ctx, base, draw_state::kVertexArrayEnabled, uint32_t(ctx.r3), gfx::kGlEnableClientState,
                 gfx::kGlDisableClientState, gl::kVertexArray);
}
inline void DrawStateSetVertexArray(PPCContext& ctx, uint8_t* base) { SetVertexArrayBody(ctx, base); }

inline bool SetColorArrayBody(PPCContext& ctx, uint8_t* base) {
  return SetFlag(ctx, base, draw_state::kColorArrayEnabled, uint32_t(ctx.r3), gfx::kGlEnableClientState,
                 gfx::kGlDisableClientState, gl::kColorArray);
}
inline void DrawStateSetColorArray(PPCContext& ctx, uint8_t* base) { SetColorArrayBody(ctx, base); }

inline void DrawStateSetTexCoordArray(PPCContext& ctx, uint8_t* base) {
  // Indexed by the client unit, not the active unit: GL selects the unit for coordinate arrays
  // separately from the unit for texture binding. ClientUnit must therefore come before this call
  // and before TexCoordPointer.
  SetFlag(ctx, base, draw_state::kTexCoordEnabled + Unit(base, draw_state::kClientUnit), uint32_t(ctx.r3), gfx::kGlEnableClientState,
          gfx::kGlDisableClientState, gl::kTexCoordArray);
}

// A pointer wrapper: compares the pointer only.
inline bool SetPointer(PPCContext& ctx, uint8_t* base, uint32_t field, uint32_t gl_call, uint32_t size, uint32_t type) {
  // Stride comes in r3 and pointer in r4, while the GL call wants size, type, stride, pointer;
  // size and type are fixed by the wrapper. Both registers are copied out before ctx is handed to
  // the call.
  const uint32_t stride = uint32_t(ctx.r3), pointer = uint32_t(ctx.r4);
  if (Word(base, field) == pointer) return false;
  rex::CallGuest(ctx, base, gl_call, {size, type, stride, pointer});
  SetWord(base, field, pointer);
  return true;
}

inline bool VertexPointerBody(PPCContext& ctx, uint8_t* base) {
  // Positions are three floats per vertex.
  return SetPointer(ctx, base, draw_state::kVertexPointer, gfx::kGlVertexPointer, 3, gl::kFloat);
}
inline void DrawStateVertexPointer(PPCContext& ctx, uint8_t* base) { VertexPointerBody(ctx, base); }
inline bool ColorPointerBody(PPCContext& ctx, uint8_t* base) {
  // Colours are four unsigned bytes per vertex.
  return SetPointer(ctx, base, draw_state::kColorPointer, gfx::kGlColorPointer, 4, gl::kUnsignedByte);
}
inline void DrawStateColorPointer(PPCContext& ctx, uint8_t* base) { ColorPointerBody(ctx, base); }
inline void DrawStateTexCoordPointer(PPCContext& ctx, uint8_t* base) {
  // Coordinates are two floats per vertex, with one recorded pointer word per client unit.
  SetPointer(ctx, base, draw_state::kTexCoordPointer + 4 * Unit(base, draw_state::kClientUnit), gfx::kGlTexCoordPointer, 2, gl::kFloat);
}

inline void DrawStateSetClientUnit(PPCContext& ctx, uint8_t* base) {
  const uint32_t unit = uint32_t(ctx.r3);
  if (Word(base, draw_state::kClientUnit) == unit) return;
  rex::CallGuest(ctx, base, gfx::kGlClientActiveTexture, {gl::kTexture0 + unit});
  SetWord(base, draw_state::kClientUnit, unit);
}

inline void DrawStateSetWrap(PPCContext& ctx, uint8_t* base) {
  const uint32_t target = uint32_t(ctx.r3);
  const uint32_t mode = TableEntry(base, addr::kDrawWrapTable, uint32_t(ctx.r4));
  // The border colour matters only in this clamp mode, so it is sent just then. The argument is
  // the guest address of the colour, as glTexParameterv takes a pointer.
  if (mode == gl::kClampToBorder) rex::CallGuest(ctx, base, gfx::kGlTexParameterv, {target, gl::kBorderColor, addr::kDrawBorderColour});
  rex::CallGuest(ctx, base, gfx::kGlTexParameteri, {target, gl::kWrapS, mode});
  // Both axes get the same mode. These parameters belong to the texture bound to the target, not
  // to the unit, so the right texture must be bound first.
  rex::CallGuest(ctx, base, gfx::kGlTexParameteri, {target, gl::kWrapT, mode});
}

inline void DrawStateSetFilter(PPCContext& ctx, uint8_t* base) {
  const uint32_t target = uint32_t(ctx.r3);
  const uint32_t filter = TableEntry(base, addr::kDrawFilterTable, uint32_t(ctx.r4));
  // One table value serves both filters. GL accepts only nearest and linear for magnification, so
  // the table's entries cannot be mipmap filters.
  rex::CallGuest(ctx, base, gfx::kGlTexParameteri, {target, gl::kMagFilter, filter});
  rex::CallGuest(ctx, base, gfx::kGlTexParameteri, {target, gl::kMinFilter, filter});
}

// Forces the defaults without comparing first, since the record may not match GL when this runs.
// Wrap and filter are left alone because they have no recorded value.
inline void DrawStateReset(PPCContext& ctx, uint8_t* base) {
  SetByte(base, draw_state::kBlendEnabled, 0);
  SetWord(base, draw_state::kBlendMode, 0);
  rex::CallGuest(ctx, base, gfx::kGlDisable, {gl::kBlend});
  // Called directly because the recorded mode was just set to 0: DrawStateSetBlendMode would find
  // code 0 already in force and send nothing.
  BlendFactors(ctx, base, 0);
  // Runs from the highest unit down to 0, testing before the decrement so that the unsigned
  // counter ends properly. Unit 0 is handled last and so stays active in both GL and the record.
  for (uint32_t unit = draw_state::kUnits; unit-- > 0;) {
    SetWord(base, draw_state::kActiveUnit, unit);
    SetWord(base, draw_state::kUnitTarget + 4 * unit, gl::kTextureTarget);
    SetWord(base, draw_state::kUnitTexture + 4 * unit, 0);
    SetWord(base, draw_state::kUnitEnvMode + 4 * unit, 0);
    SetByte(base, draw_state::kUnitEnabled + unit, 0);
    // Must precede the three calls below, which act on whichever unit is active.
    rex::CallGuest(ctx, base, gfx::kGlActiveTexture, {gl::kTexture0 + unit});
    rex::CallGuest(ctx, base, gfx::kGlBindTexture, {gl::kTextureTarget, 0});
    rex::CallGuest(ctx, base, gfx::kGlDisable, {gl::kTextureTarget});
    rex::CallGuest(ctx, base, gfx::kGlTexEnvi, {gl::kTextureEnv, gl::kTextureEnvMode, gl::kModulate});
  }
  SetByte(base, draw_state::kVertexArrayEnabled, 0);
  // Only the recorded pointer is cleared; no pointer call is made. Any nonzero pointer set
  // afterwards differs from 0 and is sent to GL.
  SetWord(base, draw_state::kVertexPointer, 0);
  rex::CallGuest(ctx, base, gfx::kGlDisableClientState, {gl::kVertexArray});
  for (uint32_t unit = draw_state::kUnits; unit-- > 0;) {
    SetWord(base, draw_state::kTexCoordPointer + 4 * unit, 0);
    SetWord(base, draw_state::kClientUnit, unit);
    SetByte(base, draw_state::kTexCoordEnabled + unit, 0);
    // Selects the client unit whose coordinate array the next call disables. As above, the
    // countdown leaves unit 0 selected.
    rex::CallGuest(ctx, base, gfx::kGlClientActiveTexture, {gl::kTexture0 + unit});
    rex::CallGuest(ctx, base, gfx::kGlDisableClientState, {gl::kTexCoordArray});
  }
  SetByte(base, draw_state::kColorArrayEnabled, 0);
  SetWord(base, draw_state::kColorPointer, 0);
  rex::CallGuest(ctx, base, gfx::kGlDisableClientState, {gl::kColorArray});
}

}  // namespace game::text_draw::state

namespace game::text_draw::state {

// The commands' calls of the wrappers (CallOwn: directly while the module's functions stand), inlined
// where they are called: each is a check and a short body, smaller than a call's own saving and
// restoring of registers.
[[gnu::always_inline]] inline void Blend(PPCContext& ctx, uint8_t* base, uint32_t on) {
  // The template function and the address must name the same wrapper: one is run directly, the
  // other is used when calls go through the dispatcher. The braced values arrive in r3, r4 in the
  // order listed.
  CallOwn<DrawStateSetBlend>(ctx, base, addr::kDrawStateSetBlend, {on});
}
[[gnu::always_inline]] inline void BlendMode(PPCContext& ctx, uint8_t* base, uint32_t code) {
  CallOwn<DrawStateSetBlendMode>(ctx, base, addr::kDrawStateSetBlendMode, {code});
}
[[gnu::always_inline]] inline void TextureUnit(PPCContext& ctx, uint8_t* base, uint32_t unit) {
  CallOwn<DrawStateSetTextureUnit>(ctx, base, addr::kDrawStateSetTextureUnit, {unit});
}
[[gnu::always_inline]] inline void TextureEnabled(PPCContext& ctx, uint8_t* base, uint32_t target, uint32_t on) {
  CallOwn<DrawStateSetTextureEnabled>(ctx, base, addr::kDrawStateSetTextureEnabled, {target, on});
}
[[gnu::always_inline]] inline void Bind(PPCContext& ctx, uint8_t* base, uint32_t target, uint32_t name) {
  CallOwn<DrawStateBindTexture>(ctx, base, addr::kDrawStateBindTexture, {target, name});
}
[[gnu::always_inline]] inline void TexEnvMode(PPCContext& ctx, uint8_t* base, uint32_t code) {
  CallOwn<DrawStateSetTexEnvMode>(ctx, base, addr::kDrawStateSetTexEnvMode, {code});
}
[[gnu::always_inline]] inline void VertexArray(PPCContext& ctx, uint8_t* base, uint32_t on) {
  CallOwn<DrawStateSetVertexArray>(ctx, base, addr::kDrawStateSetVertexArray, {on});
}
[[gnu::always_inline]] inline void ColorArray(PPCContext& ctx, uint8_t* base, uint32_t on) {
  CallOwn<DrawStateSetColorArray>(ctx, base, addr::kDrawStateSetColorArray, {on});
}
[[gnu::always_inline]] inline void TexCoordArray(PPCContext& ctx, uint8_t* base, uint32_t on) {
  CallOwn<DrawStateSetTexCoordArray>(ctx, base, addr::kDrawStateSetTexCoordArray, {on});
}
[[gnu::always_inline]] inline void VertexPointer(PPCContext& ctx, uint8_t* base, uint32_t stride, uint32_t pointer) {
  // Stride goes before pointer, matching the r3 and r4 that SetPointer reads; swapping them would
  // still compile, as both are uint32_t.
  CallOwn<DrawStateVertexPointer>(ctx, base, addr::kDrawStateVertexPointer, {stride, pointer});
}
[[gnu::always_inline]] inline void ColorPointer(PPCContext& ctx, uint8_t* base, uint32_t stride, uint32_t pointer) {
  CallOwn<DrawStateColorPointer>(ctx, base, addr::kDrawStateColorPointer, {stride, pointer});
}
[[gnu::always_inline]] inline void TexCoordPointer(PPCContext& ctx, uint8_t* base, uint32_t stride, uint32_t pointer) {
  CallOwn<DrawStateTexCoordPointer>(ctx, base, addr::kDrawStateTexCoordPointer, {stride, pointer});
}
[[gnu::always_inline]] inline void ClientUnit(PPCContext& ctx, uint8_t* base, uint32_t unit) {
  CallOwn<DrawStateSetClientUnit>(ctx, base, addr::kDrawStateSetClientUnit, {unit});
}
[[gnu::always_inline]] inline void Wrap(PPCContext& ctx, uint8_t* base, uint32_t target, uint32_t code) {
  CallOwn<DrawStateSetWrap>(ctx, base, addr::kDrawStateSetWrap, {target, code});
}
[[gnu::always_inline]] inline void Filter(PPCContext& ctx, uint8_t* base, uint32_t target, uint32_t code) {
  CallOwn<DrawStateSetFilter>(ctx, base, addr::kDrawStateSetFilter, {target, code});
}
[[gnu::always_inline]] inline void Reset(PPCContext& ctx, uint8_t* base) { CallOwn<DrawStateReset>(ctx, base, addr::kDrawStateReset); }

// The same within a run of calls (OwnCallRun), for the wrappers a quad's draw makes.
[[gnu::always_inline]] inline void Blend(OwnCallRun& run, PPCContext& ctx, uint8_t* base, uint32_t on) {
  // Passes the bool body instead of the void wrapper, so the run can learn whether the dispatcher
  // was used, while the address remains that of the public wrapper.
  CallOwn<SetBlendBody>(run, ctx, base, addr::kDrawStateSetBlend, {on});
}
[[gnu::always_inline]] inline void BlendMode(OwnCallRun& run, PPCContext& ctx, uint8_t* base, uint32_t code) {
  CallOwn<SetBlendModeBody>(run, ctx, base, addr::kDrawStateSetBlendMode, {code});
}
[[gnu::always_inline]] inline void VertexArray(OwnCallRun& run, PPCContext& ctx, uint8_t* base, uint32_t on) {
  CallOwn<SetVertexArrayBody>(run, ctx, base, addr::kDrawStateSetVertexArray, {on});
}
[[gnu::always_inline]] inline void ColorArray(OwnCallRun& run, PPCContext& ctx, uint8_t* base, uint32_t on) {
  CallOwn<SetColorArrayBody>(run, ctx, base, addr::kDrawStateSetColorArray, {on});
}
[[gnu::always_inline]] inline void VertexPointer(OwnCallRun& run, PPCContext& ctx, uint8_t* base, uint32_t stride,
                                                 uint32_t pointer) {
  CallOwn<VertexPointerBody>(run, ctx, base, addr::kDrawStateVertexPointer, {stride, pointer});
}
[[gnu::always_inline]] inline void ColorPointer(OwnCallRun& run, PPCContext& ctx, uint8_t* base, uint32_t stride,
                                                uint32_t pointer) {
  // The texture coordinate, texture and unit setters have no form taking a run; those calls use
  // the plain helpers above.
  CallOwn<ColorPointerBody>(run, ctx, base, addr::kDrawStateColorPointer, {stride, pointer});
}

}  // namespace game::text_draw::state
