// Fog, line width, point size and point parameters, and the per-unit coordinate replacement of
// point sprites. Only the point size and its limits reach the device; the rest is stored.

#include <cmath>

#include "game/graphics/addresses.h"
#include "guest/imports.h"
#include "rex/function_table.h"
#include "rex/guest_range.h"
#include "state_internal.h"

namespace game::graphics::state {
namespace {

// Fields after kFogDensity and kPointSize.
constexpr uint32_t kFogStart = render_state::kFogDensity + 4, kFogEnd = render_state::kFogDensity + 8, kFogScale = render_state::kFogDensity + 12,
                   kFogIndex = render_state::kFogDensity + 16;
// The attenuation takes three words, + 4 to + 12, so the minimum size follows at + 16.
// GlPointDefaults writes its seven floats in this same order.
constexpr uint32_t kPointAttenuation = render_state::kPointSize + 4, kPointSizeMin = render_state::kPointSize + 16,
                   kPointSizeMax = render_state::kPointSize + 20, kPointFadeThreshold = render_state::kPointSize + 24;

// Keeps 1 / (end - start) next to the two values, so it must run after either of them is stored.
// Start 10 and end 60 give 0.02; swapped, they give -0.02, since the absolute value is used only
// for the test. A difference below the epsilon gives 0.0 instead of a huge or infinite scale.
void RecomputeFogScale(uint8_t* base, uint32_t state) {
  const float d = F32(base, state + kFogEnd) - F32(base, state + kFogStart);
  // A NaN difference is not below the epsilon and divides.
  const float scale = std::fabs(d) < F32(base, addr::kGlFogEpsilon) ? 0.0f : 1.0f / d;
  rex::StoreF32(base, state + kFogScale, scale);
}

// (state, pname, words)
void GlFogImpl(PPCContext& ctx, uint8_t* base) {
  const uint32_t state = Arg(ctx, 0), pname = Arg(ctx, 1), params = Arg(ctx, 2);
  // The group is marked before the pname and the pointer are checked, so a call that stores
  // nothing still counts as a change.
  Mark(base, state, group::kFog);
  // GL_FOG_COLOR has four words, the other parameters one; the count sets how many bytes must be
  // readable.
  const uint32_t count = pname == 0x0B66 ? 4 : 1;
  const bool known = pname >= 0x0B61 && pname <= 0x0B66;
  if (known && rex::GuestRangePointer(base, params, count * 4) != nullptr) {
    const uint32_t first = rex::Load32(base, params);
    switch (pname) {
      // The index arrives as a signed integer and is kept as a float, so 3 becomes 3.0f. The other
      // cases copy the caller's bits unchanged.
      case 0x0B61: rex::StoreF32(base, state + kFogIndex, float(int32_t(first))); break;
      case 0x0B62: rex::Store32(base, state + render_state::kFogDensity, first); break;
      case 0x0B63:
        rex::Store32(base, state + kFogStart, first);
        RecomputeFogScale(base, state);
        break;
      case 0x0B64:
        rex::Store32(base, state + kFogEnd, first);
        RecomputeFogScale(base, state);
        break;
      case 0x0B65: rex::Store32(base, state + render_state::kFogMode, first); break;
      case 0x0B66:
        for (uint32_t i = 0; i < 4; ++i) rex::Store32(base, state + render_state::kFogColor + 4 * i, rex::Load32(base, params + 4 * i));
        break;
      default: break;
    }
  }
  // Both flag bytes are raised on every call, including those with an unknown pname or unreadable
  // values.
  rex::Store8(base, addr::kGlFogChanged, 1);
  rex::Store8(base, addr::kGlFogChanged + 1, 1);
}

void GlLineWidthImpl(PPCContext& ctx, uint8_t* base) {
  const uint32_t state = Arg(ctx, 0);
  Mark(base, state, group::kLine);
  rex::StoreF32(base, state + render_state::kLineWidth, FloatArg(ctx, 0));
}

void GlPointSizeImpl(PPCContext& ctx, uint8_t* base) {
  const uint32_t state = Arg(ctx, 0);
  const float size = FloatArg(ctx, 0);
  Mark(base, state, group::kPoint);
  rex::StoreF32(base, state + render_state::kPointSize, size);
  // The size goes to the device as its bit pattern, 0x3F800000 for 1.0f. Without an active device
  // Setter returns at once, and the record alone holds the size.
  Setter(ctx, base, guest::kD3DSetPointSize, {Bits(size)});
}

// A size limit below 0.0 is ignored; NaN is not below it and is kept (and sent).
void SizeLimit(PPCContext& ctx, uint8_t* base, uint32_t field, uint32_t setter, uint32_t bits) {
  // The caller's bits are compared as a float; -0.0 is not below 0.0 and is stored too.
  if (std::bit_cast<float>(bits) < 0.0f) return;
  rex::Store32(base, field, bits);
  // A setter of 0 stands for a limit kept only in the record, as with the fade threshold.
  if (setter != 0) Setter(ctx, base, setter, {bits});
}

// (state, pname, words)
void GlPointParameterImpl(PPCContext& ctx, uint8_t* base) {
  const uint32_t state = Arg(ctx, 0), pname = Arg(ctx, 1), params = Arg(ctx, 2);
  Mark(base, state, group::kPoint);
  // 0x8129 is the distance attenuation with three floats; every other pname reads one word.
  const uint32_t count = pname == 0x8129 ? 3 : 1;
  if (rex::GuestRangePointer(base, params, count * 4) == nullptr) return;
  const uint32_t first = rex::Load32(base, params);
  switch (pname) {
    case 0x8129:
      for (uint32_t i = 0; i < 3; ++i) rex::Store32(base, state + kPointAttenuation + 4 * i, rex::Load32(base, params + 4 * i));
      break;
    case 0x8126: SizeLimit(ctx, base, state + kPointSizeMin, guest::kD3DSetPointSizeMin, first); break;
    case 0x8127: SizeLimit(ctx, base, state + kPointSizeMax, guest::kD3DSetPointSizeMax, first); break;
    case 0x8128: SizeLimit(ctx, base, state + kPointFadeThreshold, 0, first); break;
    case 0x8863:
      // Accepts 0, GL_S or GL_R; with another value the record keeps its previous mode.
      if (first == 0 || first == 0x2000 || first == 0x2002) rex::Store32(base, state + render_state::kPointSpriteRMode, first);
      break;
    case 0x8CA0:
      // Only GL_LOWER_LEFT and GL_UPPER_LEFT are stored.
      if (first == 0x8CA1 || first == 0x8CA2) rex::Store32(base, state + render_state::kPointSpriteOrigin, first);
      break;
    default: break;
  }
}

// (state, unit, flag)
void GlCoordReplaceImpl(PPCContext& ctx, uint8_t* base) {
  const uint32_t state = Arg(ctx, 0), unit = Arg(ctx, 1);
  // Checked before Mark, so a unit out of range leaves both the record and the mask untouched. It
  // also keeps the store below within the array of one byte per unit.
  if (unit >= render_state::kTextureUnits) return;
  Mark(base, state, group::kPoint);
  rex::Store8(base, state + render_state::kCoordReplace + unit, uint8_t(Arg(ctx, 2)));
}

}  // namespace

// GlRenderStateDefaults calls GlLineWidthImpl through the address bound here.
REX_GUEST_FUNCTION(addr::kGlFogImpl, GlFogImpl)
REX_GUEST_FUNCTION(addr::kGlLineWidthImpl, GlLineWidthImpl)
REX_GUEST_FUNCTION(addr::kGlPointSizeImpl, GlPointSizeImpl)
REX_GUEST_FUNCTION(addr::kGlPointParameterImpl, GlPointParameterImpl)
REX_GUEST_FUNCTION(addr::kGlCoordReplaceImpl, GlCoordReplaceImpl)

}  // namespace game::graphics::state
