// The sprite command's draw: every layer of the chain is placed, one texture unit is bound per
// layer, and the rectangle goes out as one strip of four vertices with one (u, v) pair per layer.
#include "draw_internal.h"
#include "guest/containers.h"

#include <algorithm>

namespace game::text_draw {
namespace {

namespace gx = graphics::addr;
namespace sp = sprite;
namespace sv = sprite_vertex;
namespace st = strip_vertex;

// (vertex, position, vector of (u, v) pairs, colour bytes): at most eight pairs are written.
void SpriteVertexBuild(PPCContext& ctx, uint8_t* base) {
  const uint32_t vertex = uint32_t(ctx.r3), position = uint32_t(ctx.r4);
  const uint32_t pairs = uint32_t(ctx.r5), colour = uint32_t(ctx.r6);
  for (uint32_t i = 0; i < 12; i += 4) rex::Store32(base, vertex + sv::kPosition + i, rex::Load32(base, position + i));
  rex::Store32(base, vertex + sv::kColour, ColourWord(base, colour));
  const uint32_t first = rex::Load32(base, pairs), last = rex::Load32(base, pairs + 4);
  const uint32_t n = std::min<uint32_t>((last - first) / 8, sp::kMaxLayers);
  for (uint32_t i = 0; i < n; ++i) {
    rex::Store32(base, vertex + sv::kTexCoords + 8 * i, rex::Load32(base, first + 8 * i));
    rex::Store32(base, vertex + sv::kTexCoords + 8 * i + 4, rex::Load32(base, first + 8 * i + 4));
  }
}

void Tex(PPCContext& ctx, uint8_t* base, uint32_t layer, uint32_t& target, uint32_t& name) {
  const uint32_t texture = rex::Load32(base, layer + sp::kTexture);
  target = rex::Load32(base, texture + texture_record::kTarget);
  name = rex::Load32(base, texture + texture_record::kName);
  (void)ctx;
}

// Strip position k takes corner kStrip[k].
constexpr uint32_t kStrip[4] = {0, 1, 3, 2};

void SpriteCommandDraw(PPCContext& ctx, uint8_t* base) {
  const uint32_t head = uint32_t(ctx.r3);
  if (rex::Load32(base, head + sp::kTexture) == 0) return;
  if (!AboveThreshold(base, float(rex::Load8(base, head + sp::kColour + 3)))) return;
  uint32_t layers[sp::kMaxLayers];
  uint32_t n = 0;
  for (uint32_t c = head; c != 0; c = rex::Load32(base, c + sp::kNext)) {
    if (n == sp::kMaxLayers) {
      NoteMisuse(base, 4, "sprite: a layer chain longer than eight layers draws its first eight", head, c);
      break;
    }
    // A layer whose picture is not ready has no texture record to bind: the sprite waits for it.
    if (rex::Load32(base, c + sp::kTexture) == 0) return;
    layers[n++] = c;
  }
  const uint32_t last = layers[n - 1];
  for (uint32_t i = n; i-- > 0;) {
    const uint32_t c = layers[i];
    rex::CallVirtual(ctx, base, c, sp::kSlotToLayout,
                     {c + sp::kTranslation, c + sp::kScale, rex::Load32(base, c + sp::kLayout)});
    rex::CallVirtual(ctx, base, c, sp::kSlotBuildMatrix);
    rex::CallVirtual(ctx, base, c, sp::kSlotBuildCorners);
    rex::CallVirtual(ctx, base, c, sp::kSlotBuildTexCoords, {last});
  }
  if ((rex::Load32(base, head + sp::kFlags) & sp::kCullOffScreen) &&
      rex::CallGuest(ctx, base, addr::kQuadOnScreen, {last + sp::kCorners}) == 0) {
    return;
  }
  Call(ctx, base, addr::kDrawStateSetBlend, {1});
  Call(ctx, base, addr::kDrawStateSetBlendMode, {rex::Load32(base, last + sp::kBlend)});
  for (uint32_t i = n; i-- > 0;) {
    const uint32_t c = layers[i];
    uint32_t target, name;
    Tex(ctx, base, c, target, name);
    Call(ctx, base, addr::kDrawStateSetTextureUnit, {i});
    Call(ctx, base, addr::kDrawStateSetTextureEnabled, {target, 1});
    Call(ctx, base, addr::kDrawStateBindTexture, {target, name});
    Call(ctx, base, addr::kDrawStateSetWrap, {target, rex::Load32(base, c + sp::kWrap)});
    Call(ctx, base, addr::kDrawStateSetFilter, {target, rex::Load32(base, c + sp::kFilter)});
    Call(ctx, base, addr::kDrawStateSetTexEnvMode, {rex::Load32(base, c + sp::kTexEnv)});
  }

  rex::GuestStackFrame frame(ctx, base, 4 * sv::kSize + 4 * guest::GuestVector::kFieldSize);
  const uint32_t vertices = frame.Local();
  if (n == 1) {
    const uint32_t colour = ColourWord(base, head + sp::kColour);
    for (uint32_t k = 0; k < 4; ++k) {
      const uint32_t v = vertices + st::kSize * k, corner = kStrip[k];
      for (uint32_t i = 0; i < 12; i += 4) rex::Store32(base, v + i, rex::Load32(base, last + sp::kCorners + 12 * corner + i));
      rex::Store32(base, v + st::kColour, colour);
      rex::Store32(base, v + st::kU, rex::Load32(base, last + sp::kTexCoords + 8 * corner));
      rex::Store32(base, v + st::kU + 4, rex::Load32(base, last + sp::kTexCoords + 8 * corner + 4));
    }
    Call(ctx, base, addr::kDrawStateSetClientUnit, {0});
    Call(ctx, base, addr::kDrawStateSetVertexArray, {1});
    Call(ctx, base, addr::kDrawStateSetColorArray, {1});
    Call(ctx, base, addr::kDrawStateSetTexCoordArray, {1});
    Call(ctx, base, addr::kDrawStateVertexPointer, {st::kSize, vertices});
    Call(ctx, base, addr::kDrawStateColorPointer, {st::kSize, vertices + st::kColour});
    Call(ctx, base, addr::kDrawStateTexCoordPointer, {st::kSize, vertices + st::kU});
    Call(ctx, base, gx::kGlApplyShaderState);
    Call(ctx, base, gx::kGlDrawArrays, {gl::kTriangleStrip, 0, 4});
    Call(ctx, base, addr::kDrawStateSetVertexArray, {0});
    Call(ctx, base, addr::kDrawStateSetColorArray, {0});
    Call(ctx, base, addr::kDrawStateSetTexCoordArray, {0});
  } else {
    const uint32_t lists = frame.Local(4 * sv::kSize);
    for (uint32_t k = 0; k < 4; ++k) {
      guest::GuestVector list(ctx, base, lists + guest::GuestVector::kFieldSize * k, 8);
      list.Construct();
      for (uint32_t i = 0; i < n; ++i) {
        uint8_t pair[8];
        rex::StoreBE32(pair, rex::Load32(base, layers[i] + sp::kTexCoords + 8 * kStrip[k]));
        rex::StoreBE32(pair + 4, rex::Load32(base, layers[i] + sp::kTexCoords + 8 * kStrip[k] + 4));
        list.PushBack(pair);
      }
    }
    for (uint32_t k = 0; k < 4; ++k) {
      Call(ctx, base, addr::kSpriteVertexBuild,
           {vertices + sv::kSize * k, last + sp::kCorners + 12 * kStrip[k], lists + guest::GuestVector::kFieldSize * k,
            head + sp::kColour});
    }
    Call(ctx, base, addr::kDrawStateSetVertexArray, {1});
    Call(ctx, base, addr::kDrawStateSetColorArray, {1});
    Call(ctx, base, addr::kDrawStateVertexPointer, {sv::kSize, vertices + sv::kPosition});
    Call(ctx, base, addr::kDrawStateColorPointer, {sv::kSize, vertices + sv::kColour});
    for (uint32_t i = n; i-- > 0;) {
      Call(ctx, base, addr::kDrawStateSetClientUnit, {i});
      Call(ctx, base, addr::kDrawStateSetTexCoordArray, {1});
      Call(ctx, base, addr::kDrawStateTexCoordPointer, {sv::kSize, vertices + sv::kTexCoords + 8 * i});
    }
    Call(ctx, base, gx::kGlApplyShaderState);
    Call(ctx, base, gx::kGlDrawArrays, {gl::kTriangleStrip, 0, 4});
    for (uint32_t i = n; i-- > 0;) {
      Call(ctx, base, addr::kDrawStateSetClientUnit, {i});
      Call(ctx, base, addr::kDrawStateSetTexCoordArray, {0});
    }
    Call(ctx, base, addr::kDrawStateSetVertexArray, {0});
    Call(ctx, base, addr::kDrawStateSetColorArray, {0});
    for (uint32_t k = 0; k < 4; ++k) guest::GuestVector(ctx, base, lists + guest::GuestVector::kFieldSize * k, 8).Release();
  }

  for (uint32_t i = n; i-- > 0;) {
    uint32_t target, name;
    Tex(ctx, base, layers[i], target, name);
    Call(ctx, base, addr::kDrawStateSetTextureUnit, {i});
    Call(ctx, base, addr::kDrawStateSetWrap, {target, 1});
    Call(ctx, base, addr::kDrawStateSetFilter, {target, 1});
    Call(ctx, base, addr::kDrawStateSetTexEnvMode, {0});
    Call(ctx, base, addr::kDrawStateBindTexture, {target, 0});
    Call(ctx, base, addr::kDrawStateSetTextureEnabled, {target, 0});
  }
}

}  // namespace

REX_GUEST_FUNCTION(addr::kSpriteVertexBuild, SpriteVertexBuild)
REX_GUEST_FUNCTION(addr::kSpriteCommandDraw, SpriteCommandDraw)

}  // namespace game::text_draw
