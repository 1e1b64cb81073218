// The sprite command: its construction from a sprite descriptor, its destruction with the layer
// chain behind it, the four steps that place it (layout, model matrix, corners, texture coordinates)
// and the helpers of its draw (off-screen test, multi-layer vertex).
#include "commands_internal.h"
#include "draw_internal.h"
#include "game/core/addresses.h"
#include "game/core/matrix_host.h"
#include "game/models/addresses.h"
#include "game/text_draw/data_layout.h"
#include "guest/allocation.h"

#include <bit>
#include <cstring>

namespace game::text_draw {
namespace {

float F(const uint8_t* base, uint32_t a) { return rex::LoadF32(base, a); }
void SetF(uint8_t* base, uint32_t a, float v) { rex::StoreF32(base, a, v); }

// The texture source rule: the descriptor's rectangle when its width and height are both above 0,
// else the whole texture, else nothing.
void TextureSource(uint8_t* base, uint8_t* command, const uint8_t* desc, uint32_t texture) {
  uint8_t* src = command + sprite::kSource;
  if (FloatAt(desc + sprite_desc::kSource + 8) > 0.0f && FloatAt(desc + sprite_desc::kSource + 12) > 0.0f) {
    std::memmove(src, desc + sprite_desc::kSource, 16);
    return;
  }
  const float w = texture ? float(rex::Load32(base, texture + texture_record::kWidth)) : 0.0f;
  const float h = texture ? float(rex::Load32(base, texture + texture_record::kHeight)) : 0.0f;
  SetFloatAt(src, 0.0f);
  SetFloatAt(src + 4, 0.0f);
  SetFloatAt(src + 8, w);
  SetFloatAt(src + 12, h);
}

}  // namespace

// (command, descriptor) -> command
void SpriteCommandInit(PPCContext& ctx, uint8_t* base) {
  const uint32_t command = uint32_t(ctx.r3), desc = uint32_t(ctx.r4);
  uint8_t* c = rex::HostPtr(base, command);
  const uint8_t* d = rex::HostPtr(base, desc);
  rex::StoreBE32(c, addr::kSpriteCommandVtable);
  const uint32_t key = rex::LoadBE32(d + sprite_desc::kKey);
  const uint32_t texture = uint32_t(rex::CallGuest(ctx, base, addr::kAssetSetGetTexture, {key}));
  rex::StoreBE32(c + sprite::kTexture, texture);
  TextureSource(base, c, d, texture);
  std::memset(c + sprite::kCorners, 0, 80);
  CopyGuestRecord<20>(c + sprite::kBlend, d + sprite_desc::kBlend);  // blend, wrap, filter, texEnv, flags
  CopyGuestRecord<64>(c + sprite::kMatrix, d + sprite_desc::kBase);
  CopyGuestRecord<48>(c + sprite::kTranslation, d + sprite_desc::kTranslation);  // translation, rotation, scale, pivot
  CopyGuestRecord<16>(c + sprite::kColour, d + sprite_desc::kColour);  // colour, layout, layoutB, next
  if (!(key & 0x10000)) {
    const uint32_t s = uint32_t(rex::CallGuest(ctx, base, addr::kAssetSetGetSprite, {key}));
    uint8_t* src = c + sprite::kSource;
    if (s == 0) {
      std::memset(src, 0, 16);
    } else if (FloatAt(d + sprite_desc::kSource + 8) > 0.0f && FloatAt(d + sprite_desc::kSource + 12) > 0.0f) {
      SetFloatAt(src, F(base, s + asset_sprite::kX) + FloatAt(d + sprite_desc::kSource));
      SetFloatAt(src + 4, F(base, s + asset_sprite::kY) + FloatAt(d + sprite_desc::kSource + 4));
      std::memmove(src + 8, d + sprite_desc::kSource + 8, 8);
    } else {
      CopyGuestWords(base, command + sprite::kSource, s + asset_sprite::kX, 16);
    }
  }
  ctx.r3 = command;
}

namespace {

// (descriptor) -> a new, unfiled command
void SpriteCommandCreate(PPCContext& ctx, uint8_t* base) {
  const uint32_t desc = uint32_t(ctx.r3);
  const uint32_t command = guest::GuestNew(ctx, base, sprite::kSize);
  CallOwn<SpriteCommandInit>(ctx, base, addr::kSpriteCommandInit, {command, desc});
}

// (descriptor, slot, queue offset, queue)
void DrawQueueAddDesc(PPCContext& ctx, uint8_t* base) {
  const uint32_t desc = uint32_t(ctx.r3);
  const uint32_t slot = uint32_t(ctx.r4), offset = uint32_t(ctx.r5), queue = uint32_t(ctx.r6);
  const uint32_t command = guest::GuestNew(ctx, base, sprite::kSize);
  CallOwn<SpriteCommandInit>(ctx, base, addr::kSpriteCommandInit, {command, desc});
  CallOwn<DrawQueuePush>(ctx, base, addr::kDrawQueuePush, {command, slot, offset, queue});
}

// (command, flags) -> command: the chain behind it goes first.
void SpriteCommandDestroy(PPCContext& ctx, uint8_t* base) {
  const uint32_t command = uint32_t(ctx.r3), flags = uint32_t(ctx.r4);
  rex::Store32(base, command, addr::kSpriteCommandVtable);
  if (const uint32_t next = rex::Load32(base, command + sprite::kNext)) {
    rex::CallVirtual(ctx, base, next, kSlotDestroy, {1});
    rex::Store32(base, command + sprite::kNext, 0);
  }
  rex::Store32(base, command, addr::kDrawCommandVtable);
  if (flags & 1) guest::GuestDelete(ctx, base, command);
  ctx.r3 = command;
}

// (command, translation, scale, layout)
void SpriteCommandToLayout(PPCContext& ctx, uint8_t* base) {
  const uint32_t translation = uint32_t(ctx.r4), scale = uint32_t(ctx.r5), layout = uint32_t(ctx.r6);
  const uint32_t current = CurrentLayout(ctx, base);
  if (layout == 16) return;
  rex::GuestStackFrame frame(ctx, base, 8);
  const uint32_t out = frame.Local();
  rex::CallGuest(ctx, base, gfx::kCoordSpaceMapPoint, {translation, current, translation, layout});
  rex::CallGuest(ctx, base, gfx::kCoordSpaceScale, {out, current, layout});
  SetF(base, translation + 8, F(base, translation + 8) * F(base, out + 4));
  rex::CallGuest(ctx, base, gfx::kCoordSpaceScale, {out, current, layout});
  SetF(base, scale, F(base, scale) * F(base, out));
  SetF(base, scale + 4, F(base, scale + 4) * F(base, out + 4));
}

void SpriteCommandBuildMatrix(PPCContext& ctx, uint8_t* base) {
  const uint32_t c = uint32_t(ctx.r3);
  uint8_t* p = rex::HostPtr(base, c);
  const uint32_t flags = rex::LoadBE32(p + sprite::kFlags);
  // Translation, rotation, scale and pivot (twelve words from kTranslation), read once; a word the
  // anchor or a mirror changes is stored back at once, before any call could read it.
  static_assert(sprite::kRotation == sprite::kTranslation + 12 && sprite::kScale == sprite::kTranslation + 24 &&
                sprite::kPivot == sprite::kTranslation + 36);
  float v[12];
  for (uint32_t k = 0; k < 12; ++k) v[k] = FloatAt(p + sprite::kTranslation + 4 * k);
  auto set = [&](uint32_t k, float value) {
    v[k] = value;
    SetFloatAt(p + sprite::kTranslation + 4 * k, value);
  };
  constexpr uint32_t kRotZ = 5, kScaleX = 6, kScaleY = 7, kPivotX = 9;
  float px, py;
  if ((flags & sprite::kAnchorBits) &&
      AnchorPivot(base, flags, FloatAt(p + sprite::kSource + 8), FloatAt(p + sprite::kSource + 12), px, py)) {
    set(kPivotX, px);
    set(kPivotX + 1, py);
    set(kPivotX + 2, 0.0f);
  }
  if (flags & sprite::kMirrorX) {
    set(kScaleX, v[kScaleX] * -1.0f);
    set(kRotZ, v[kRotZ] * -1.0f);
  }
  if (flags & sprite::kMirrorY) {
    set(kScaleY, v[kScaleY] * -1.0f);
    set(kRotZ, v[kRotZ] * -1.0f);
  }
  const uint32_t m = c + sprite::kMatrix;
  const float* angles = v + 3;
  if (rex::OwnFunctionsStand<core::kPlacementRoutines>()) [[likely]] {
    // The routines' host forms in the order of the calls below, on a host copy of the matrix.
    const core::Mat4 saved = core::LoadMat4(base, m);
    core::Mat4 t = core::TranslationOf(v[0], v[1], v[2]);
    RotateHostCopy(ctx, base, m, t, angles);
    // Scale and pivot are read again: without SinCos standing the rotations call out.
    auto at = [&](uint32_t k) { return FloatAt(p + sprite::kTranslation + 4 * k); };
    core::ScaleAxesOf(t, at(kScaleX), at(kScaleY), at(kScaleY + 1));
    core::TranslateBy(t, -at(kPivotX), -at(kPivotX + 1), -at(kPivotX + 2));
    core::StoreMat4(base, m, core::Product(t, saved));
    return;
  }
  rex::GuestStackFrame frame(ctx, base, 64);
  const uint32_t saved = frame.Local();
  CopyGuestWords(base, saved, m, 64);
  rex::CallGuest(ctx, base, cr::kMat4Translation, {m, c + sprite::kTranslation});
  RotateMatrix(ctx, base, m, angles, false);
  CallF(ctx, base, cr::kMat4ScaleAxes, {m}, F(base, c + sprite::kScale), F(base, c + sprite::kScale + 4),
        F(base, c + sprite::kScale + 8));
  CallF(ctx, base, cr::kMat4Translate, {m}, -F(base, c + sprite::kPivot), -F(base, c + sprite::kPivot + 4),
        -F(base, c + sprite::kPivot + 8));
  rex::CallGuest(ctx, base, cr::kMat4Multiply, {m, m, saved});
}

}  // namespace

// (matrix, point): the point transformed in place.
void Vec3TransformInPlace(PPCContext& ctx, uint8_t* base) {
  const uint32_t m = uint32_t(ctx.r3), point = uint32_t(ctx.r4);
  rex::GuestStackFrame frame(ctx, base, 12);
  const uint32_t copy = frame.Local();
  // Word by word: the point's words were just stored one by one, and a wider copy would have to wait
  // for them.
  for (uint32_t i = 0; i < 12; i += 4) rex::Store32(base, copy + i, rex::Load32(base, point + i));
  rex::CallGuest(ctx, base, cr::kMat4TransformPoint, {m, copy, point});
}

namespace {

void SpriteCommandBuildCorners(PPCContext& ctx, uint8_t* base) {
  const uint32_t c = uint32_t(ctx.r3);
  const uint8_t* p = rex::HostPtr(base, c);
  const float w = FloatAt(p + sprite::kSource + 8), h = FloatAt(p + sprite::kSource + 12);
  const float local[4][3] = {{0.0f, 0.0f, 0.0f}, {0.0f, h, 0.0f}, {w, h, 0.0f}, {w, 0.0f, 0.0f}};
  // While the in-place transform and the point transform under it stand, the point transform's host
  // form makes the four corners from their local points in one run (the corners lie apart from the
  // matrix in the command).
  if (OwnFunctionsStand() && rex::OwnFunctionsStand<core::kPointTransformRoutine>()) [[likely]] {
    core::TransformPointsTo(base, c + sprite::kMatrix, local, 4, c + sprite::kCorners, 12);
    return;
  }
  for (uint32_t i = 0; i < 4; ++i) {
    const uint32_t corner = c + sprite::kCorners + 12 * i;
    for (uint32_t k = 0; k < 3; ++k) SetF(base, corner + 4 * k, local[i][k]);
    CallOwn<Vec3TransformInPlace>(ctx, base, addr::kVec3TransformInPlace, {c + sprite::kMatrix, corner});
  }
}

// (command, geometry command). A layer without a texture record keeps its coordinates at 0.
void SpriteCommandBuildTexCoords(PPCContext& ctx, uint8_t* base) {
  const uint32_t c = uint32_t(ctx.r3), geometry = uint32_t(ctx.r4);
  uint8_t* p = rex::HostPtr(base, c);
  const uint32_t texture = rex::LoadBE32(p + sprite::kTexture);
  if (texture == 0) return;
  float local[4][2];
  const float w = FloatAt(p + sprite::kSource + 8), h = FloatAt(p + sprite::kSource + 12);
  if (geometry == c) {
    // Element by element: a block built in one place and copied whole would be read back from
    // stores it only partly overlaps.
    local[0][0] = 0.0f, local[0][1] = 0.0f;
    local[1][0] = 0.0f, local[1][1] = h;
    local[2][0] = w, local[2][1] = h;
    local[3][0] = w, local[3][1] = 0.0f;
  } else {
    rex::GuestStackFrame frame(ctx, base, 64 + 12);
    const uint32_t inverse = frame.Local(), p = frame.Local(64);
    CopyGuestWords(base, inverse, c + sprite::kMatrix, 64);
    rex::CallGuest(ctx, base, cr::kMat4Inverse, {inverse});
    for (uint32_t i = 0; i < 4; ++i) {
      rex::CallGuest(ctx, base, models::addr::kTransformPoint, {inverse, geometry + sprite::kCorners + 12 * i, p});
      local[i][0] = F(base, p);
      local[i][1] = F(base, p + 4);
    }
  }
  const uint8_t* record = rex::HostPtr(base, texture);
  const TexelSize texel = TexelSizeOf(record);
  const float sx = FloatAt(p + sprite::kSource), sy = FloatAt(p + sprite::kSource + 4);
  for (uint32_t i = 0; i < 4; ++i) {
    SetFloatAt(p + sprite::kTexCoords + 8 * i, (local[i][0] + sx) * texel.x);
    SetFloatAt(p + sprite::kTexCoords + 8 * i + 4, (local[i][1] + sy) * texel.y);
  }
}

uint32_t Outcode(float rx, float ry, float rw, float rh, float px, float py) {
  const float right = rx + rw, bottom = ry + rh;
  uint32_t code = 0;
  if (px < rx) code |= 1;
  else if (px > right) code |= 2;
  if (py < ry) code |= 4;
  else if (py > bottom) code |= 8;
  return code;
}

// (rect 4 f32, point) -> region code
void PointOutcode(PPCContext& ctx, uint8_t* base) {
  const uint32_t r = uint32_t(ctx.r3), p = uint32_t(ctx.r4);
  ctx.r3 = Outcode(F(base, r), F(base, r + 4), F(base, r + 8), F(base, r + 12), F(base, p), F(base, p + 4));
}

}  // namespace

// (4 corners) -> 1 when the quadrilateral may be visible on the current screen. A quad whose edges
// all pass outside the screen may still surround it: it is off screen only when all four region
// codes share a bit (all beyond one side of the screen).
void QuadOnScreen(PPCContext& ctx, uint8_t* base) {
  const uint32_t corners = uint32_t(ctx.r3);
  const uint32_t record = uint32_t(rex::CallGuest(ctx, base, gfx::kCoordSpacePrimary));
  const float w = float(int32_t(rex::Load32(base, record + 4))), h = float(int32_t(rex::Load32(base, record + 8)));
  uint32_t codes[4];
  for (uint32_t i = 0; i < 4; ++i) {
    codes[i] = Outcode(0.0f, 0.0f, w, h, F(base, corners + 12 * i), F(base, corners + 12 * i + 4));
    if (codes[i] == 0) {
      ctx.r3 = 1;
      return;
    }
  }
  ctx.r3 = (codes[0] & codes[1] & codes[2] & codes[3]) == 0 ? 1 : 0;
}

namespace {

// The placement steps a draw runs for each layer (RunStep, commands_internal.h).
constexpr rex::OwnFunction kPlacementSteps[] = {
    {addr::kSpriteCommandToLayout, &SpriteCommandToLayout},
    {addr::kSpriteCommandBuildMatrix, &SpriteCommandBuildMatrix},
    {addr::kSpriteCommandBuildCorners, &SpriteCommandBuildCorners},
    {addr::kSpriteCommandBuildTexCoords, &SpriteCommandBuildTexCoords}};

}  // namespace

[[gnu::flatten]] void PlaceSpriteLayer(PPCContext& ctx, uint8_t* base, uint32_t layer, uint32_t geometry) {
  const uint8_t* at = rex::HostPtr(base, layer);
  RunStep<kPlacementSteps, SpriteCommandToLayout, addr::kSpriteCommandToLayout>(
      ctx, base, layer, at, sprite::kSlotToLayout,
      {layer + sprite::kTranslation, layer + sprite::kScale, rex::LoadBE32(at + sprite::kLayout)});
  RunStep<kPlacementSteps, SpriteCommandBuildMatrix, addr::kSpriteCommandBuildMatrix>(ctx, base, layer, at,
                                                                                      sprite::kSlotBuildMatrix);
  RunStep<kPlacementSteps, SpriteCommandBuildCorners, addr::kSpriteCommandBuildCorners>(ctx, base, layer, at,
                                                                                        sprite::kSlotBuildCorners);
  RunStep<kPlacementSteps, SpriteCommandBuildTexCoords, addr::kSpriteCommandBuildTexCoords>(
      ctx, base, layer, at, sprite::kSlotBuildTexCoords, {geometry});
}

// SpriteCommandInit, Vec3TransformInPlace and QuadOnScreen are called directly by the module's own
// filing, corner step and draw while no test or hook stands at them (CallOwn, draw_internal.h); the
// four placement steps (ToLayout, BuildMatrix, BuildCorners, BuildTexCoords) by the draw's
// PlaceSpriteLayer while they stand and the layer's vtable slot holds their address.
REX_GUEST_FUNCTION(addr::kSpriteCommandInit, SpriteCommandInit)
REX_GUEST_FUNCTION(addr::kSpriteCommandCreate, SpriteCommandCreate)
REX_GUEST_FUNCTION(addr::kDrawQueueAddDesc, DrawQueueAddDesc)
REX_GUEST_FUNCTION(addr::kSpriteCommandDestroy, SpriteCommandDestroy)
REX_GUEST_FUNCTION(addr::kSpriteCommandToLayout, SpriteCommandToLayout)
REX_GUEST_FUNCTION(addr::kSpriteCommandBuildMatrix, SpriteCommandBuildMatrix)
REX_GUEST_FUNCTION(addr::kVec3TransformInPlace, Vec3TransformInPlace)
REX_GUEST_FUNCTION(addr::kSpriteCommandBuildCorners, SpriteCommandBuildCorners)
REX_GUEST_FUNCTION(addr::kSpriteCommandBuildTexCoords, SpriteCommandBuildTexCoords)
REX_GUEST_FUNCTION(addr::kPointOutcode, PointOutcode)
REX_GUEST_FUNCTION(addr::kQuadOnScreen, QuadOnScreen)

}  // namespace game::text_draw
