// Texture parameters and the texture environment: a parameter updates the sampler fields of the record
// bound to the target, keeps the GL value, and sets the matching sampler state of the active unit.

#include <bit>

#include "game/graphics/render_state_layout.h"
#include "guest/imports.h"
#include "guest/numeric.h"
#include "rex/function_table.h"
#include "rex/guest_range.h"
#include "textures_internal.h"

namespace game::graphics::textures {
namespace {

// Turns GL texture parameter calls into D3D-style sampler state. The scalar entry points store
// their one value in a guest stack word and the vector one passes the caller's address, so a
// single worker can read every form through a pointer. That worker finds the record bound to the
// target, then hands the value to a setter that updates the record and calls the device for the
// active unit. Filters and anisotropy share fields: while anisotropy is on, both filter fields
// hold kAnisotropic, and the GL filters kept beside them allow the plain mapping to be rebuilt
// later.
constexpr uint32_t kGlTextureBorderColor = 0x1004, kGlTextureMagFilter = 0x2800, kGlTextureMinFilter = 0x2801,
                   kGlTextureWrapS = 0x2802, kGlTextureWrapT = 0x2803, kGlTextureWrapR = 0x8072,
                   kGlTextureBaseLevel = 0x813C, kGlTextureMaxLevel = 0x813D, kGlTextureMaxAnisotropy = 0x84FE,
                   kGlTextureLodBias = 0x8501;
constexpr uint32_t kGlTextureEnv = 0x2300, kGlTextureFilterControl = 0x8500, kGlPointSprite = 0x8861,
                   kGlCoordReplace = 0x8862;
// The first is a value of the min and mag filter fields, the second a value of the mip filter
// field; the third is the ceiling put on a requested anisotropy.
constexpr uint32_t kAnisotropic = 4, kNoMipmap = 2, kMaxAnisotropy = 16;

// Records live in guest memory, so `record` is a guest address and a field is its byte offset.
// Fields move as raw 32-bit words, which is why float parameters are passed around as their bits.
uint32_t Field(const uint8_t* base, uint32_t record, uint32_t field) { return rex::Load32(base, record + field); }
void SetField(uint8_t* base, uint32_t record, uint32_t field, uint32_t v) { rex::Store32(base, record + field, v); }

// Answers in r3, with all ones for a mode it does not know; SetWrap relies on that value to leave
// the record untouched. GL_CLAMP shares the result of clamp to edge, so the two cannot be told
// apart by the D3D mode, only by the GL value kept in the record.
void GlWrapToD3D(PPCContext& ctx, uint8_t*) {
  switch (Arg(ctx, 0)) {
    case 0x2901: ctx.r3 = 0; break;           // GL_REPEAT
    case 0x2900:                              // GL_CLAMP
    case 0x812F: ctx.r3 = 2; break;           // GL_CLAMP_TO_EDGE
    case 0x812D: ctx.r3 = 6; break;           // GL_CLAMP_TO_BORDER
    case 0x8370:                              // GL_MIRRORED_REPEAT
    case 0x8743: ctx.r3 = 1; break;           // mirror clamp to edge samples as mirror
    case 0x8742: ctx.r3 = 3; break;           // mirror clamp
    case 0x8912: ctx.r3 = 7; break;           // mirror clamp to border
    default: ctx.r3 = uint32_t(-1);
  }
}

// The non-anisotropic minification (filter, mip filter) and magnification filter of a GL filter.
struct MinMapping {
  // In both members 0 is nearest and 1 is linear; `mip` can also be kNoMipmap.
  uint32_t filter, mip;
};
// The two plain filters switch mipmapping off, the other four name a filter and a mip filter
// together. For example 0x2701, linear within the nearest level, gives {1, 0}, while 0x2702,
// nearest within two blended levels, gives {0, 1}.
std::optional<MinMapping> MinFilterOf(uint32_t gl) {
  switch (gl) {
    case 0x2600: return MinMapping{0, kNoMipmap};
    case 0x2601: return MinMapping{1, kNoMipmap};
    case 0x2700: return MinMapping{0, 0};
    case 0x2701: return MinMapping{1, 0};
    case 0x2702: return MinMapping{0, 1};
    case 0x2703: return MinMapping{1, 1};
    default: return std::nullopt;
  }
}
// Accepts the mipmapped filter names as well and keeps only their in-level part: 0x2702 counts as
// nearest (0) and 0x2703 as linear (1).
std::optional<uint32_t> MagFilterOf(uint32_t gl) {
  switch (gl) {
    case 0x2600:
    case 0x2700:
    case 0x2702: return 0;
    case 0x2601:
    case 0x2701:
    case 0x2703: return 1;
    default: return std::nullopt;
  }
}

// Decides whether a record that owns an alternate texture should be sampled through it. The
// setters call this after storing their filter, because the decision is read from the record and
// not from arguments.
void GlTextureUpdatePointAlternate(PPCContext& ctx, uint8_t* base) {
  const uint32_t manager = Arg(ctx, 0), record = Arg(ctx, 1);
  if (Field(base, record, texture_record::kAltTexture) == 0) return;
  const uint32_t mip = Field(base, record, texture_record::kMipFilter);
  // Point sampling has to hold throughout: filters 0 and 0 with mip 0 or kNoMipmap qualify, but
  // mip 1 blends two levels and an anisotropic filter is 4, so either one rules the alternate out.
  const bool want = Field(base, record, texture_record::kMinFilter) == 0 && Field(base, record, texture_record::kMagFilter) == 0 &&
                    (mip == 0 || mip == kNoMipmap);
  const uint32_t flags = Field(base, record, texture_record::kFlags);
  // Reapplying the unit is only needed when the choice flips, so an unchanged flag ends here.
  if (((flags & texture_record::kSampleAlternate) != 0) == want) return;
  SetField(base, record, texture_record::kFlags, want ? flags | texture_record::kSampleAlternate : flags & ~texture_record::kSampleAlternate);
  // The call receives only the manager, so the new flag must already be in the record.
  rex::CallGuest(ctx, base, addr::kGlTextureReapplyUnit, {manager});
}

// With anisotropy on, the field and the device get kAnisotropic whatever filter was asked for; the
// request itself is kept in kGlMagFilter, from which SetMaxAnisotropy restores it.
void SetMagFilter(PPCContext& ctx, uint8_t* base, uint32_t manager, uint32_t record, uint32_t unit, uint32_t gl) {
  uint32_t filter = kAnisotropic;
  // A field of 0 counts as off, the same as the 1 that SetMaxAnisotropy stores.
  if (Field(base, record, texture_record::kMaxAnisotropy) <= 1) {
    const std::optional<uint32_t> mapped = MagFilterOf(gl);
    // An unknown filter leaves before the first write, so record and device keep agreeing on the
    // previous one.
    if (!mapped) return;
    filter = *mapped;
  }
  SetField(base, record, texture_record::kMagFilter, filter);
  SetField(base, record, texture_record::kGlMagFilter, gl);
  rex::CallGuest(ctx, base, guest::kTraceHook25, {ActiveDevice(base), unit, filter});
  rex::CallGuest(ctx, base, addr::kGlTextureUpdatePointAlternate, {manager, record});
}

// Works like SetMagFilter but also carries the mip filter. Under anisotropy only the min filter is
// forced and the mip field keeps its earlier value.
void SetMinFilter(PPCContext& ctx, uint8_t* base, uint32_t manager, uint32_t record, uint32_t unit, uint32_t gl) {
  if (Field(base, record, texture_record::kMaxAnisotropy) > 1) {
    SetField(base, record, texture_record::kMinFilter, kAnisotropic);
  } else {
    const std::optional<MinMapping> mapped = MinFilterOf(gl);
    if (!mapped) return;
    SetField(base, record, texture_record::kMinFilter, mapped->filter);
    SetField(base, record, texture_record::kMipFilter, mapped->mip);
  }
  SetField(base, record, texture_record::kGlMinFilter, gl);
  // Both branches left their result in the record, so the device calls read it back from there
  // instead of tracking two sets of locals.
  rex::CallGuest(ctx, base, guest::kTraceHook24,
                 {ActiveDevice(base), unit, uint32_t(Field(base, record, texture_record::kMinFilter))});
  rex::CallGuest(ctx, base, guest::kSetSamplerState,
                 {ActiveDevice(base), unit, guest::sampler_state::kMipFilter, uint32_t(Field(base, record, texture_record::kMipFilter))});
  rex::CallGuest(ctx, base, addr::kGlTextureUpdatePointAlternate, {manager, record});
}

void SetMaxAnisotropy(PPCContext& ctx, uint8_t* base, uint32_t manager, uint32_t record, uint32_t unit, uint32_t bits) {
  const float v = std::bit_cast<float>(bits);
  SetField(base, record, texture_record::kGlMaxAnisotropy, bits);
  if (v > 1.0f) {
    uint32_t anisotropy = uint32_t(uint64_t(guest::TruncateToInt64(v)));
    if (anisotropy > kMaxAnisotropy) anisotropy = kMaxAnisotropy;
    SetField(base, record, texture_record::kMaxAnisotropy, anisotropy);
    // Only the D3D filter fields are overwritten. kGlMinFilter and kGlMagFilter must stay as they
    // are, since they are the sole source for the way back.
    SetField(base, record, texture_record::kMinFilter, kAnisotropic);
    SetField(base, record, texture_record::kMagFilter, kAnisotropic);
    rex::CallGuest(ctx, base, guest::kTraceHook24, {ActiveDevice(base), unit, kAnisotropic});
    rex::CallGuest(ctx, base, guest::kTraceHook25, {ActiveDevice(base), unit, kAnisotropic});
    rex::CallGuest(ctx, base, guest::kSetSamplerState,
                   {ActiveDevice(base), unit, guest::sampler_state::kMipFilter, uint32_t(Field(base, record, texture_record::kMipFilter))});
    rex::CallGuest(ctx, base, guest::kSetSamplerState, {ActiveDevice(base), unit, guest::sampler_state::kMaxAnisotropy, anisotropy});
    return;
  }
  // Anisotropy off (NaN too): the stored GL filters take their plain mapping again.
  SetField(base, record, texture_record::kMaxAnisotropy, 1);
  // The anisotropy field has to be 1 before these calls, because both setters read it and would
  // pick kAnisotropic again. A field that holds a plain filter needs no rebuild and is skipped.
  if (Field(base, record, texture_record::kMinFilter) == kAnisotropic) {
    SetMinFilter(ctx, base, manager, record, unit, Field(base, record, texture_record::kGlMinFilter));
  }
  if (Field(base, record, texture_record::kMagFilter) == kAnisotropic) {
    SetMagFilter(ctx, base, manager, record, unit, Field(base, record, texture_record::kGlMagFilter));
  }
}

// Serves all three axes, so `field`, `gl_field` and `state` must name the same one. GL_REPEAT on
// S, for instance, stores 0 in kAddressU and 0x2901 in kGlWrapS, then sends 0 to the device.
void SetWrap(PPCContext& ctx, uint8_t* base, uint32_t record, uint32_t unit, uint32_t gl, uint32_t field,
             uint32_t gl_field, uint32_t state) {
  const uint32_t mode = uint32_t(rex::CallGuest(ctx, base, addr::kGlWrapToD3D, {gl}));
  if (mode == uint32_t(-1)) return;
  SetField(base, record, field, mode);
  SetField(base, record, gl_field, gl);
  rex::CallGuest(ctx, base, guest::kSetSamplerState, {ActiveDevice(base), unit, state, mode});
}

// Expects `values` to be a guest address, never the value itself. Parameter names outside the
// switch are ignored.
void GlTexParameterImpl(PPCContext& ctx, uint8_t* base) {
  const uint32_t manager = Arg(ctx, 0), target = Arg(ctx, 1), pname = Arg(ctx, 2), values = Arg(ctx, 3);
  const uint32_t slot = uint32_t(rex::CallGuest(ctx, base, addr::kGlTextureSlotForTarget, {manager, target}));
  // Slot 0 means the target has no binding slot, and a zero word in the slot means no record; both
  // end in the return below.
  const uint32_t record = slot ? rex::Load32(base, slot) : 0;
  // The border colour is four floats, 16 bytes, and everything else one word. The whole range is
  // checked before the first load, so a bad address changes nothing.
  const uint32_t words = pname == kGlTextureBorderColor ? 4 : 1;
  if (record == 0 || !rex::GuestRangePointer(base, values, 4 * words)) return;
  // The word is loaded untyped and each parameter decides how to read it: filters and wraps as GL
  // enums, anisotropy as float bits.
  const uint32_t unit = ActiveUnit(base, manager), value = rex::Load32(base, values);
  switch (pname) {
    case kGlTextureBorderColor: {
      float c[4];
      for (uint32_t i = 0; i < 4; ++i) {
        c[i] = rex::LoadF32(base, values + 4 * i);
        rex::StoreF32(base, record + texture_record::kGlBorderColor + 4 * i, c[i]);
      }
      // The sampler only gets one of two borders: a colour that packs to 0 stays 0, any other
      // becomes all ones. The exact floats survive in kGlBorderColor.
      const uint32_t border = PackColor(base, c[0], c[1], c[2], c[3]) != 0 ? 0xFFFFFFFF : 0;
      SetField(base, record, texture_record::kBorderColor, border);
      rex::CallGuest(ctx, base, guest::kSetSamplerState, {ActiveDevice(base), unit, guest::sampler_state::kBorderColor, border});
      break;
    }
    case kGlTextureMagFilter: SetMagFilter(ctx, base, manager, record, unit, value); break;
    case kGlTextureMinFilter: SetMinFilter(ctx, base, manager, record, unit, value); break;
    case kGlTextureWrapS: SetWrap(ctx, base, record, unit, value, texture_record::kAddressU, texture_record::kGlWrapS, guest::sampler_state::kAddressU); break;
    case kGlTextureWrapT: SetWrap(ctx, base, record, unit, value, texture_record::kAddressV, texture_record::kGlWrapT, guest::sampler_state::kAddressV); break;
    case kGlTextureWrapR: SetWrap(ctx, base, record, unit, value, texture_record::kAddressW, texture_record::kGlWrapR, guest::sampler_state::kAddressW); break;
    // The base level is the largest mip level that may be sampled and the max level the smallest.
    // Both go to the record and the device as given, without a range check.
    case kGlTextureBaseLevel:
      SetField(base, record, texture_record::kFirstMipLevel, value);
      SetField(base, record, texture_record::kGlBaseLevel, value);
      rex::CallGuest(ctx, base, guest::kTraceHook27, {ActiveDevice(base), unit, value});
      break;
    case kGlTextureMaxLevel:
      SetField(base, record, texture_record::kMipLevelLimit, value);
      SetField(base, record, texture_record::kGlMaxLevel, value);
      rex::CallGuest(ctx, base, guest::kTraceHook28, {ActiveDevice(base), unit, value});
      break;
    case kGlTextureMaxAnisotropy: SetMaxAnisotropy(ctx, base, manager, record, unit, value); break;
    case kGlTextureLodBias:
      SetField(base, record, texture_record::kLodBias, value);
      SetField(base, record, texture_record::kGlLodBias, value);
      rex::CallGuest(ctx, base, guest::kTraceHook26, {ActiveDevice(base), unit, value});
      break;
    default: break;
  }
}

// The entry points keep a single value in a word of their own and pass its address.
template <uint32_t Worker, bool FloatValue>
void ValueEntry(PPCContext& ctx, uint8_t* base, bool bracketed) {
  // The arguments are copied out of the registers first, because the nested guest call loads its
  // own into them. A float argument arrives as a double in f1 and is narrowed before its bits are
  // taken, so 1.0 becomes 0x3F800000.
  const uint32_t target = Arg(ctx, 0), pname = Arg(ctx, 1);
  const uint32_t value = FloatValue ? std::bit_cast<uint32_t>(float(ctx.f1)) : Arg(ctx, 2);
  // The frame must outlive the worker call, as the worker reads the value through the cell's
  // address.
  rex::GuestStackFrame frame(ctx, base, 16);
  const uint32_t cell = frame.Local();
  rex::Store32(base, cell, value);
  auto call = [&] { rex::CallGuest(ctx, base, Worker, {addr::kGlTextureManager, target, pname, cell}); };
  if (bracketed) {
    Bracketed(ctx, base, call);
  } else {
    call();
  }
}

void GlTexParameterf(PPCContext& ctx, uint8_t* base) { ValueEntry<addr::kGlTexParameterImpl, true>(ctx, base, true); }
void GlTexParameteri(PPCContext& ctx, uint8_t* base) { ValueEntry<addr::kGlTexParameterImpl, false>(ctx, base, true); }
// No cell is needed here: the caller's address goes straight to the worker, which is how a
// four-float border colour gets through.
void GlTexParameterv(PPCContext& ctx, uint8_t* base) {
  const uint32_t target = Arg(ctx, 0), pname = Arg(ctx, 1), values = Arg(ctx, 2);
  Bracketed(ctx, base, [&] {
    rex::CallGuest(ctx, base, addr::kGlTexParameterImpl, {addr::kGlTextureManager, target, pname, values});
  });
}
void GlTexEnvf(PPCContext& ctx, uint8_t* base) { ValueEntry<addr::kGlTexEnvImpl, true>(ctx, base, false); }
void GlTexEnvi(PPCContext& ctx, uint8_t* base) { ValueEntry<addr::kGlTexEnvImpl, false>(ctx, base, false); }

// Acts on two pairs only, the filter control's LOD bias and the point sprite's coordinate
// replacement. The classic texture environment target returns at once, before its value is even
// looked at.
void GlTexEnvImpl(PPCContext& ctx, uint8_t* base) {
  const uint32_t manager = Arg(ctx, 0), target = Arg(ctx, 1), pname = Arg(ctx, 2), values = Arg(ctx, 3);
  if (target == kGlTextureEnv || !rex::GuestRangePointer(base, values, 4)) return;
  const uint32_t unit = ActiveUnit(base, manager), value = rex::Load32(base, values);
  if (target == kGlTextureFilterControl && pname == kGlTextureLodBias) {
    // The environment's entry points run without the call bracket; in suspend mode the device would be
    // missing, so this form brackets its one device call itself. The record keeps its own bias.
    Bracketed(ctx, base, [&] { rex::CallGuest(ctx, base, guest::kTraceHook26, {ActiveDevice(base), unit, value}); });
  } else if (target == kGlPointSprite && pname == kGlCoordReplace) {
    // Only the low byte is passed on, so 0x101 arrives as 1.
    rex::CallGuest(ctx, base, addr::kGlCoordReplaceImpl, {addr::kGlRenderState, unit, value & 0xFF});
  }
}

}  // namespace

// Ties each function to its guest address. The calls made above through CallGuest reach the
// worker, the wrap conversion and the alternate check by these addresses, so those need an entry
// here just as the public ones do.
REX_GUEST_FUNCTION(addr::kGlTexParameterf, GlTexParameterf)
REX_GUEST_FUNCTION(addr::kGlTexParameteri, GlTexParameteri)
REX_GUEST_FUNCTION(addr::kGlTexParameterv, GlTexParameterv)
REX_GUEST_FUNCTION(addr::kGlTexParameterImpl, GlTexParameterImpl)
REX_GUEST_FUNCTION(addr::kGlWrapToD3D, GlWrapToD3D)
REX_GUEST_FUNCTION(addr::kGlTextureUpdatePointAlternate, GlTextureUpdatePointAlternate)
REX_GUEST_FUNCTION(addr::kGlTexEnvf, GlTexEnvf)
REX_GUEST_FUNCTION(addr::kGlTexEnvi, GlTexEnvi)
REX_GUEST_FUNCTION(addr::kGlTexEnvImpl, GlTexEnvImpl)

}  // namespace game::graphics::textures
