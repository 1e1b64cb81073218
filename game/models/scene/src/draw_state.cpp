// The quad pass's helpers: the vertex buffer's mapping, each layer's blend, depth-write and ramp
// state, each view's rectangle and viewport, a run's projection, texture and draw call; and the
// bars drawn over the strips the fitted picture leaves free.
#include <cmath>
#include <limits>

#include "game/graphics/addresses.h"
#include "game/graphics/text_layout.h"
#include "game/models/camera_layout.h"
#include "game/models/model_layout.h"
#include "game/text_draw/addresses.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "scene_internal.h"

namespace game::models {
namespace {

using namespace scene_internal;
using namespace gl_enum;

// (record, count) -> the write-only mapping of min(count, capacity) vertices, or 0.
void MeshBufferMapVertices(PPCContext& ctx, uint8_t* base) {
  const uint32_t record = uint32_t(ctx.r3), count = uint32_t(ctx.r4);
  const uint32_t capacity = U32(base, record + mesh_buffer::kVertexCapacity);
  // The request is cut to what the buffer holds: 5000 vertices against a capacity of 4096 give n =
  // 4096. A count of zero leads to bytes = 0, and then no GL call is made.
  const uint32_t n = count < capacity ? count : capacity;
  rex::Store32(base, record + mesh_buffer::kVertexCount, 0);
  const uint32_t bytes = U32(base, record + mesh_buffer::kStride) * n;
  uint32_t mapping = 0;
  if (bytes != 0) {
    rex::CallGuest(ctx, base, gfx::kGlBindBuffer, {kArrayBuffer, U32(base, record + mesh_buffer::kVertexBuffer)});
    // A null data pointer gives the buffer new storage of this size with undefined contents, so
    // nothing from the previous frame may be relied on. On success the buffer is left bound and
    // mapped, and the caller has to unmap and unbind it.
    rex::CallGuest(ctx, base, gfx::kGlBufferData, {kArrayBuffer, bytes, 0, 0x88E4});
    mapping = uint32_t(rex::CallGuest(ctx, base, gfx::kGlMapBuffer, {kArrayBuffer, 0x88B9}));
    if (mapping == 0) {
      rex::CallGuest(ctx, base, gfx::kGlUnmapBuffer, {kArrayBuffer});
      rex::CallGuest(ctx, base, gfx::kGlBindBuffer, {kArrayBuffer, 0});
    }
  }
  // The count is stored even when the mapping failed. A caller must therefore test r3 before
  // writing, and may use the count only as the upper limit of vertices.
  rex::Store32(base, record + mesh_buffer::kVertexCount, n);
  ctx.r3 = mapping;
}

// (scene, layer): blending, depth writes and the vertex program's depth ramp (parameter 0).
void LayerStateApply(PPCContext& ctx, uint8_t* base) {
  const uint32_t s = uint32_t(ctx.r3);
  const int32_t layer = int32_t(ctx.r4);
  struct Row {
    bool blend, depth_write;
    uint32_t base_constant;  // 0: 0.0
    float z;
    bool w_zero;
  };
  // Indexed by layer. Layers 0 and 1 are opaque, 2 to 5 blend but still write depth, and 6 alone
  // blends without writing depth. Only layer 1 forces the fourth component to zero; the others
  // read it from guest memory.
  static constexpr Row kRows[7] = {
      {false, true, 0, 0.0f, false},
      {false, true, 0, 1.0f, true},
      {true, true, addr::kRampBaseA, 0.0f, false},
      {true, true, addr::kRampBaseA, 0.0f, false},
      {true, true, addr::kRampBaseB, 1.0f, false},
      {true, true, addr::kRampBaseB, 0.0f, false},
      {true, false, addr::kRampBaseC, 1.0f, false},
  };
  // Layers outside 1 to 6, negative ones included, use row 0, so the index can't leave the table.
  const Row& row = kRows[layer >= 1 && layer <= 6 ? layer : 0];
  rex::CallGuest(ctx, base, row.blend ? gfx::kGlEnable : gfx::kGlDisable, {kBlend});
  rex::CallGuest(ctx, base, gfx::kGlDepthMask, {row.depth_write ? 1u : 0u});
  const float ramp_base = row.base_constant != 0 ? F32(base, row.base_constant) : 0.0f;
  const float w = row.w_zero ? 0.0f : F32(base, addr::kRampW);
  const float near = F32(base, s + scene::kDepthNear), far = F32(base, s + scene::kDepthFar);
  const float range = far - near;
  float scale = 0.0f, offset = 1.0f;
  // The pair is built so that depth * scale + offset gives ramp_base at near and ramp_base + 1 at
  // far. With near 10, far 110 and base 0, scale is 0.01 and offset -0.1, so 10 gives 0 and 110
  // gives 1. A range at or below the minimum, or NaN, keeps scale 0 and offset 1, which avoids
  // dividing by a tiny or zero range and ignores ramp_base.
  if (range > F32(base, addr::kRampMinRange)) {
    scale = 1.0f / range;
    const float shift = near * scale;
    offset = ramp_base - shift;
  }
  rex::GuestStackFrame frame(ctx, base, 16);
  const uint32_t v = frame.Local();
  const float values[4] = {scale, offset, row.z, w};
  for (uint32_t k = 0; k < 4; ++k) rex::StoreF32(base, v + 4 * k, values[k]);
  // GL copies the four floats during the call, so the stack frame may end right after it.
  rex::CallGuest(ctx, base, gfx::kGlProgramEnvParameter4fv, {0x8620, 0, v});
}

// (out, scene, corner A, corner B): the view's rectangle on the display, or the fitted picture.
void SceneViewRect(PPCContext& ctx, uint8_t* base) {
  const uint32_t out = uint32_t(ctx.r3), s = uint32_t(ctx.r4), a = uint32_t(ctx.r5), b = uint32_t(ctx.r6);
  // In fill mode the corners are ignored and each view gets the same stored rectangle.
  if (FillFlag(base)) {
    rex::CopyToGuest(base, out, rex::HostPtr(base, s + scene::kFitRect), 16);
    return;
  }
  const float sx = F32(base, s + scene::kScaleX), sy = F32(base, s + scene::kScaleY);
  float x0 = F32(base, a) * sx, y0 = F32(base, a + 4) * sy;
  const float x1 = F32(base, b) * sx, y1 = F32(base, b + 4) * sy;
  // Clamping comes before the size is taken, so a corner left of or above the display shrinks the
  // view: x0 = -20 and x1 = 300 give a width of 300, not 320. Corner B is not clamped.
  if (0.0f > x0) x0 = 0.0f;
  if (0.0f > y0) y0 = 0.0f;
  const float w = x1 - x0, h = y1 - y0;
  // Half the display minus half the view is the centring offset. Corners (0, 0) and (640, 480) at
  // scale 2 on a 1920 by 1080 display give a size of 1280 by 960, offsets 320 and 60, and the
  // rectangle (320, 60, 1280, 960).
  const float cx = 0.5f * F32(base, s + scene::kDisplayWidth) - 0.5f * w;
  const float cy = 0.5f * F32(base, s + scene::kDisplayHeight) - 0.5f * h;
  const float values[4] = {x0 + cx, y0 + cy, w, h};
  for (uint32_t k = 0; k < 4; ++k) rex::StoreF32(base, out + 4 * k, values[k]);
}

// Truncation toward zero as the console converts; values outside the 32-bit range saturate.
uint32_t ToInt(float v) {
  constexpr int32_t kLowest = std::numeric_limits<int32_t>::min(), kHighest = std::numeric_limits<int32_t>::max();
  // NaN and out-of-range values must be caught before the cast, which is undefined for them in
  // C++. NaN yields the lowest integer.
  if (std::isnan(v) || v < -2147483648.0f) return uint32_t(kLowest);
  // The largest 32-bit integer has no exact float and would round up to 2147483648, so the test is
  // made against that value with >=.
  if (v >= 2147483648.0f) return uint32_t(kHighest);
  return uint32_t(int32_t(v));
}

// A null rectangle means the whole primary coordinate space, at origin 0 with its width and height
// read as signed integers. Any other address must point to four floats: x, y, width and height.
// Each is truncated, so 320.7 becomes 320.
void ViewportFromRect(PPCContext& ctx, uint8_t* base) {
  const uint32_t rect = uint32_t(ctx.r3);
  float r[4];
  if (rect == 0) {
    const uint32_t mode = uint32_t(rex::CallGuest(ctx, base, gfx::kCoordSpacePrimary));
    r[0] = r[1] = 0.0f;
    r[2] = float(int32_t(U32(base, mode + graphics::coord_space_record::kWidth)));
    r[3] = float(int32_t(U32(base, mode + graphics::coord_space_record::kHeight)));
  } else {
    for (uint32_t k = 0; k < 4; ++k) r[k] = F32(base, rect + 4 * k);
  }
  rex::CallGuest(ctx, base, gfx::kGlViewport, {ToInt(r[0]), ToInt(r[1]), ToInt(r[2]), ToInt(r[3])});
}

// This only writes a word in guest memory and makes no GL call. Each path in QuadGroupDraw sets it
// before the shader programs are selected.
void SetTextureBound(uint8_t* base, uint32_t flag) { rex::Store32(base, text_draw::addr::kShaderParamTextureBound, flag); }

void QuadTextureBind(PPCContext& ctx, uint8_t* base) {
  const uint32_t texture = uint32_t(ctx.r4);
  // A null texture and a texture whose name is 0 end up in the same branch, which unbinds. The
  // target is read from the record only when there is a name to bind.
  const uint32_t name = texture != 0 ? U32(base, texture + texture_ref::kName) : 0;
  rex::CallGuest(ctx, base, gfx::kGlActiveTexture, {kTexture0});
  if (name != 0) {
    const uint32_t target = U32(base, texture + texture_ref::kTarget);
    rex::CallGuest(ctx, base, gfx::kGlEnable, {target});
    rex::CallGuest(ctx, base, gfx::kGlBindTexture, {target, name});
    SetTextureBound(base, 1);
  } else {
    rex::CallGuest(ctx, base, gfx::kGlDisable, {kTextureTargetA});
    rex::CallGuest(ctx, base, gfx::kGlBindTexture, {kTextureTargetA, 0});
    SetTextureBound(base, 0);
  }
}

// (scene, item, first vertex, quads): one GL_QUADS draw for a run.
void QuadGroupDraw(PPCContext& ctx, uint8_t* base) {
  const uint32_t s = uint32_t(ctx.r3), item = uint32_t(ctx.r4), first = uint32_t(ctx.r5), quads = uint32_t(ctx.r6);
  const uint32_t index = U32(base, item + quad_item::kProjection);
  const uint32_t projections = s + scene::kFrame + scene_frame::kProjections;
  // The matrix is loaded only when the index differs from the last one bound. An index beyond the
  // projection list changes nothing, so the run keeps the previous projection. MeshDrawFrame
  // resets the remembered index after each frame, because next frame's matrices may differ under
  // the same index.
  if (index != U32(base, s + scene::kBoundProjection) && index < VecCount(base, projections, kMat4Size)) {
    rex::CallGuest(ctx, base, gfx::kGlMatrixMode, {kProjection});
    rex::CallGuest(ctx, base, gfx::kGlLoadMatrixf, {VecFirst(base, projections) + index * kMat4Size});
    // The model-view stack is selected again so that later matrix calls do not overwrite the
    // projection.
    rex::CallGuest(ctx, base, gfx::kGlMatrixMode, {kModelView});
    rex::Store32(base, s + scene::kBoundProjection, index);
  }
  const uint32_t texture = U32(base, item + quad_item::kTexture);
  if (texture != 0) {
    rex::CallGuest(ctx, base, addr::kQuadTextureBind, {s, texture});
    // The LOD bias is the float argument of the call below. It applies to the active unit, which
    // QuadTextureBind has just set to unit 0.
    ctx.f1 = F32(base, s + scene::kLodBias);
    rex::CallGuest(ctx, base, gfx::kGlTexEnvf, {0x8500, 0x8501});
  } else {
    rex::CallGuest(ctx, base, gfx::kGlActiveTexture, {kTexture0});
    rex::CallGuest(ctx, base, gfx::kGlDisable, {kTextureTargetA});
    rex::CallGuest(ctx, base, gfx::kGlBindTexture, {kTextureTargetA, 0});
    SetTextureBound(base, 0);
  }
  rex::CallGuest(ctx, base, text_draw::addr::kShaderProgramsUse, {1});
  rex::CallGuest(ctx, base, gfx::kGlApplyShaderState);
  // Mode 7 is GL_QUADS. The first argument counts vertices, not quads: first = 8 with 3 quads
  // draws vertices 8 to 19.
  rex::CallGuest(ctx, base, gfx::kGlDrawArrays, {7, first, quads * 4});
}

// Halves go away from zero.
float NearestWholeOf(float value) {
  // The sign picks the direction: -2.5 becomes -3 through the ceiling of -3.0, and 2.5 becomes 3
  // through the floor of 3.0.
  if (value < 0.0f) return float(std::ceil(double(value - 0.5f)));
  return float(std::floor(double(value + 0.5f)));
}

// The register form of the rounding: argument and result both travel in f1, and the value is
// narrowed to float first.
void NearestWhole(PPCContext& ctx, uint8_t*) { ctx.f1 = double(NearestWholeOf(float(ctx.f1))); }

// (scene, rect): one bar in PackedColor1 as a triangle strip from client memory.
void FlatRectDraw(PPCContext& ctx, uint8_t* base) {
  const uint32_t rect = uint32_t(ctx.r4);
  const float x = F32(base, rect), y = F32(base, rect + 4), w = F32(base, rect + 8), h = F32(base, rect + 12);
  // Written as a negated comparison so that NaN is rejected along with zero and negative sizes. A
  // picture as large as the display, or larger, therefore draws no bar.
  if (!(w > 0.0f) || !(h > 0.0f)) return;
  const uint32_t packed = U32(base, U32(base, addr::PackedColorPointer(1)));
  // The swap reverses the bytes the colour array will read: 0x11223344 is stored as 0x44332211.
  const uint32_t colour = __builtin_bswap32(packed);
  rex::GuestStackFrame frame(ctx, base, 4 * kColorVertexSize);
  const uint32_t v = frame.Local();
  // Top left, bottom left, top right, bottom right: in this order a strip's two triangles cover
  // the rectangle. Going round the edge instead would leave part of it uncovered.
  const float corners[4][2] = {{x, y}, {x, y + h}, {x + w, y}, {x + w, y + h}};
  for (uint32_t k = 0; k < 4; ++k) {
    const uint32_t at = v + k * kColorVertexSize;
    rex::StoreF32(base, at, corners[k][0]);
    rex::StoreF32(base, at + 4, corners[k][1]);
    rex::StoreF32(base, at + 8, 0.0f);
    rex::Store32(base, at + 12, colour);
  }
  rex::CallGuest(ctx, base, gfx::kGlEnableClientState, {kVertexArray});
  rex::CallGuest(ctx, base, gfx::kGlEnableClientState, {kColorArray});
  // v is a memory address only while no array buffer is bound; with one bound, GL would take it as
  // an offset. TearDown unbinds the buffer before the bars are drawn.
  rex::CallGuest(ctx, base, gfx::kGlVertexPointer, {3, kFloat, kColorVertexSize, v});
  rex::CallGuest(ctx, base, gfx::kGlColorPointer, {4, kUnsignedByte, kColorVertexSize, v + 12});
  rex::CallGuest(ctx, base, gfx::kGlApplyShaderState);
  rex::CallGuest(ctx, base, gfx::kGlDrawArrays, {5, 0, 4});
  rex::CallGuest(ctx, base, gfx::kGlDisableClientState, {kVertexArray});
  rex::CallGuest(ctx, base, gfx::kGlDisableClientState, {kColorArray});
}

void SceneFitBarsDraw(PPCContext& ctx, uint8_t* base) {
  const uint32_t s = uint32_t(ctx.r3);
  rex::CallGuest(ctx, base, gfx::kGlActiveTexture, {kTexture0});
  rex::CallGuest(ctx, base, gfx::kGlDisable, {kCullFace});
  rex::CallGuest(ctx, base, gfx::kGlBindTexture, {kTextureTargetA, 0});
  // The texture and cull state above is set even when no bars are wanted.
  if (!BarsFlag(base)) return;
  const float dw = F32(base, s + scene::kDisplayWidth), dh = F32(base, s + scene::kDisplayHeight);
  rex::GuestStackFrame frame(ctx, base, 32);
  const uint32_t first = frame.Local(), second = frame.Local(16);
  auto lay = [&](uint32_t at, float x, float y, float w, float h) {
    const float v[4] = {x, y, w, h};
    for (uint32_t k = 0; k < 4; ++k) rex::StoreF32(base, at + 4 * k, v[k]);
  };
  if (!FillFlag(base)) {
    const float picture = F32(base, s + scene::kScaleX) * F32(base, s + scene::kSourceWidth);
    // Outside fill mode the free space is at the sides. A display 1920 wide with a source of 640
    // at scale 2 leaves 640 free, so each bar is 320 wide and the second starts at 1600.
    const float free_w = dw - picture;
    const float bar = NearestWholeOf(0.5f * free_w);
    lay(first, 0.0f, 0.0f, bar, dh);
    // The second bar is measured back from the far edge, so it reaches that edge however the half
    // was rounded.
    lay(second, dw - bar, 0.0f, bar, dh);
  } else if (rex::Load8(base, s + scene::kDisplayFlag) == 0) {
    const float picture = F32(base, s + scene::kScaleY) * F32(base, s + scene::kSourceHeight);
    // In fill mode with the display flag clear the free space is above and below: height 1080,
    // source 480 and scale 1.5 leave 360, which gives bars of 180 at y = 0 and y = 900.
    const float free_h = dh - picture;
    const float bar = NearestWholeOf(0.5f * free_h);
    lay(first, 0.0f, 0.0f, dw, bar);
    lay(second, 0.0f, dh - bar, dw, bar);
  } else {
    // Fill mode with the display flag set draws no bars.
    return;
  }
  rex::CallGuest(ctx, base, addr::kFlatRectDraw, {s, first});
  rex::CallGuest(ctx, base, addr::kFlatRectDraw, {s, second});
}

}  // namespace

REX_GUEST_FUNCTION(addr::kMeshBufferMapVertices, MeshBufferMapVertices)
REX_GUEST_FUNCTION(addr::kLayerStateApply, LayerStateApply)
REX_GUEST_FUNCTION(addr::kSceneViewRect, SceneViewRect)
REX_GUEST_FUNCTION(addr::kViewportFromRect, ViewportFromRect)
REX_GUEST_FUNCTION(addr::kQuadTextureBind, QuadTextureBind)
REX_GUEST_FUNCTION(addr::kQuadGroupDraw, QuadGroupDraw)
REX_GUEST_FUNCTION(addr::kNearestWhole, NearestWhole)
REX_GUEST_FUNCTION(addr::kFlatRectDraw, FlatRectDraw)
REX_GUEST_FUNCTION(addr::kSceneFitBarsDraw, SceneFitBarsDraw)

}  // namespace game::models
