// The scene object: what the emulated machine's display output posts each frame (projections,
// views, quad items and seven layer lists), the fit of its picture on the display, and the
// projection matrices it builds for the quads. Float arithmetic is single precision, each step
// rounded as it is formed.
#include <atomic>
#include <cmath>

#include "game/graphics/addresses.h"
#include "game/graphics/text_layout.h"
#include "game/models/camera_layout.h"
#include "game/resources/addresses.h"
#include "game/top_level/heap_addresses.h"
#include "guest/containers.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/logging.h"
#include "scene_internal.h"

namespace game::models {
namespace {

using namespace scene_internal;

// The element size has to be the same at each use of a vector: the count is the byte distance
// between the first and end words divided by it.
guest::GuestVector Vec(PPCContext& ctx, uint8_t* base, uint32_t v, uint32_t size) {
  return guest::GuestVector(ctx, base, v, size);
}
// Takes the address of the frame part, not of the scene as Layer() in the header does. Entries are
// 4-byte words, packed by SceneAddQuad.
guest::GuestVector LayerVec(PPCContext& ctx, uint8_t* base, uint32_t frame, uint32_t k) {
  return Vec(ctx, base, frame + scene_frame::Layer(k), 4);
}

// r3 is the frame part's address (scene + kFrame), not the scene's. Focal lengths, view
// parameters, source size and depth range lie outside it and survive the reset.
void SceneFrameReset(PPCContext& ctx, uint8_t* base) {
  const uint32_t frame = uint32_t(ctx.r3);
  Vec(ctx, base, frame + scene_frame::kProjections, kMat4Size).Clear();
  Vec(ctx, base, frame + scene_frame::kViews, scene_view::kSize).Clear();
  // Items and layers keep their storage: only their end moves back to the start.
  rex::Store32(base, frame + scene_frame::kItems + 4, U32(base, frame + scene_frame::kItems));
  // An end equal to the first word makes a layer empty, so the next entry goes back into the
  // storage it already has.
  for (uint32_t k = 0; k < scene_frame::kLayerCount; ++k) rex::Store32(base, frame + scene_frame::Layer(k) + 4, U32(base, frame + scene_frame::Layer(k)));
  for (uint32_t k = 0; k < 4; ++k) rex::Store32(base, frame + scene_frame::kLayerWords + 4 * k, 0);
  rex::Store32(base, frame + scene_frame::kVertexSource, 0);
  rex::Store32(base, frame + scene_frame::kVertexCount, 0);
  // With no projection left and the flag down, a quad is dropped until SceneSetView or
  // SceneSetFocalLengths raises the flag again.
  rex::Store8(base, frame + scene_frame::kProjectionDirty, 0);
}

// The vectors are constructed before the reset, because the reset reads their first words to
// rewind them.
void SceneFrameInit(PPCContext& ctx, uint8_t* base) {
  const uint32_t frame = uint32_t(ctx.r3);
  Vec(ctx, base, frame + scene_frame::kProjections, kMat4Size).Construct();
  Vec(ctx, base, frame + scene_frame::kViews, scene_view::kSize).Construct();
  Vec(ctx, base, frame + scene_frame::kItems, quad_item::kSize).Construct();
  for (uint32_t k = 0; k < scene_frame::kLayerCount; ++k) LayerVec(ctx, base, frame, k).Construct();
  rex::CallGuest(ctx, base, addr::kSceneFrameReset, {frame});
}

// r3 is storage for a whole scene object, and comes back in r3 as the result. The frame part is
// set up first, then neutral values are stored, then the real display size replaces its zeros.
void SceneObjectInit(PPCContext& ctx, uint8_t* base) {
  const uint32_t s = uint32_t(ctx.r3);
  rex::Store32(base, s + scene::kVtable, addr::kSceneObjectVtable);
  rex::CallGuest(ctx, base, addr::kSceneFrameInit, {s + scene::kFrame});
  rex::FillGuest(base, s + scene::kViewParams, 0, view_params::kSize);
  rex::StoreF32(base, s + scene::kFocalX, 0.0f);
  rex::StoreF32(base, s + scene::kFocalY, 0.0f);
  // The source size is a divisor in SceneProjectionBuild, so it starts at 1 and not 0. Near and
  // far start equal, which makes near - far zero there: SceneSetDepthRange has to give two
  // different depths before the first projection is built.
  for (uint32_t f : {scene::kSourceWidth, scene::kSourceHeight, scene::kDepthNear, scene::kDepthFar, scene::kScaleX,
                     scene::kScaleY, scene::kAspectFactor}) {
    rex::StoreF32(base, s + f, 1.0f);
  }
  rex::StoreF32(base, s + scene::kDisplayWidth, 0.0f);
  rex::StoreF32(base, s + scene::kDisplayHeight, 0.0f);
  for (uint32_t k = 0; k < 4; ++k) rex::StoreF32(base, s + scene::kFitRect + 4 * k, 0.0f);
  rex::StoreF32(base, s + scene::kLodBias, 0.0f);
  rex::CallGuest(ctx, base, res::kResourceHandleInit, {s + scene::kResource});
  rex::Store8(base, s + scene::kResourceDone, 0);
  const uint32_t mode = uint32_t(rex::CallGuest(ctx, base, gfx::kCoordSpacePrimary));
  // The record holds the size as signed integers, hence the cast through int32_t before the
  // conversion to float.
  rex::StoreF32(base, s + scene::kDisplayWidth, float(int32_t(U32(base, mode + graphics::coord_space_record::kWidth))));
  rex::StoreF32(base, s + scene::kDisplayHeight, float(int32_t(U32(base, mode + graphics::coord_space_record::kHeight))));
  rex::Store8(base, s + scene::kDisplayFlag, rex::Load8(base, mode + graphics::coord_space_record::kFlag));
  // SceneAddQuad numbers projections from 0, so all ones is not the index of a projection an item
  // would name.
  rex::Store32(base, s + scene::kBoundProjection, 0xFFFFFFFFu);
  rex::CallGuest(ctx, base, addr::kMeshBufferAllocVertices,
                 {s + scene::kQuadBuffer, scene::kQuadCapacity, scene::kQuadFormat, quad_vertex::kSize});
  ctx.r3 = s;
}

// Slot 0. The quad buffer's GL storage stays as it is.
void SceneObjectDestroy(PPCContext& ctx, uint8_t* base) {
  const uint32_t s = uint32_t(ctx.r3), flags = uint32_t(ctx.r4);
  rex::CallGuest(ctx, base, addr::kViewportFromRect, {0});
  rex::CallGuest(ctx, base, res::kResourceRelease, {s + scene::kResource});
  const uint32_t frame = s + scene::kFrame;
  // The vectors are released in the reverse of the order in which SceneFrameInit constructs them.
  for (uint32_t k = scene_frame::kLayerCount; k-- > 0;) LayerVec(ctx, base, frame, k).Release();
  Vec(ctx, base, frame + scene_frame::kItems, quad_item::kSize).Release();
  Vec(ctx, base, frame + scene_frame::kViews, scene_view::kSize).Release();
  Vec(ctx, base, frame + scene_frame::kProjections, kMat4Size).Release();
  // Bit 0 of r4 asks for the object's memory to be freed as well. It has to be last, since the
  // vectors and the resource handle lie inside that memory; r3 then returns only the address
  // value.
  if (flags & 1) rex::CallGuest(ctx, base, top_level::addr::kOperatorDelete, {s});
  ctx.r3 = s;
}

// Slot 1: fits the source picture into the display. A size that is not positive (or not a number)
// would give infinite or meaningless scales; it is ignored and the fit stays as it was.
void SceneSetSourceSize(PPCContext& ctx, uint8_t* base) {
  const uint32_t s = uint32_t(ctx.r3);
  const float width = float(ctx.f1), height = float(ctx.f2);
  // The negated comparisons matter: a NaN fails every ordered comparison, so width <= 0 would let
  // it through.
  if (!(width > 0.0f) || !(height > 0.0f)) return;
  const float w = F32(base, s + scene::kDisplayWidth), hd = F32(base, s + scene::kDisplayHeight);
  const bool fill = FillFlag(base);
  rex::StoreF32(base, s + scene::kSourceWidth, width);
  rex::StoreF32(base, s + scene::kSourceHeight, height);
  float scale, fit_w, fit_h;
  // Fit across the width: the source height cancels out, so fit_h comes to ratio * w apart from
  // rounding. Where that is more than the display's height, free_h below is negative and the
  // picture starts above the display's top edge.
  if (rex::Load8(base, s + scene::kDisplayFlag) == 0 && fill) {
    const float ratio = F32(base, addr::kFitHeightRatio);
    const float across = w / height;
    scale = ratio * across;
    fit_w = w;
    fit_h = scale * height;
  } else {
    // Fit to the height: a 640 x 480 source on a 1280 x 720 display gives scale 1.5 and fit_w 960,
    // or 1280 with the fill flag. Both stored scales stay 1.5 even then; the horizontal difference
    // goes into the aspect factor.
    scale = hd / height;
    fit_h = hd;
    fit_w = fill ? w : scale * width;
  }
  rex::StoreF32(base, s + scene::kScaleX, scale);
  rex::StoreF32(base, s + scene::kScaleY, scale);
  // Half of the free space goes on each side. For the 960-wide picture above, with a halving
  // constant of 0.5, the rectangle is (160, 0, 960, 720).
  const float half = F32(base, addr::kHalvingConstant);
  const float free_w = w - fit_w, free_h = hd - fit_h;
  rex::StoreF32(base, s + scene::kFitRect + 0, half * free_w);
  rex::StoreF32(base, s + scene::kFitRect + 4, half * free_h);
  rex::StoreF32(base, s + scene::kFitRect + 8, fit_w);
  rex::StoreF32(base, s + scene::kFitRect + 12, fit_h);
  float aspect = 1.0f;
  // The vertical scale over the horizontal one. The example with fill gives 720 * 640 / (1280 *
  // 480) = 0.75, by which SceneProjectionBuild narrows x.
  if (fill) {
    const float top = fit_h * width, bottom = fit_w * height;
    aspect = top / bottom;
  }
  rex::StoreF32(base, s + scene::kAspectFactor, aspect);
}

// Neither this nor SceneSetSourceSize raises the projection's dirty flag. Projections already in
// the frame keep the old values; new ones reach the next projection that is built.
void SceneSetDepthRange(PPCContext& ctx, uint8_t* base) {
  const uint32_t s = uint32_t(ctx.r3);
  rex::StoreF32(base, s + scene::kDepthNear, float(ctx.f1));
  rex::StoreF32(base, s + scene::kDepthFar, float(ctx.f2));
}

void SceneSetLayerWord(PPCContext& ctx, uint8_t* base) {
  const uint32_t s = uint32_t(ctx.r3), index = uint32_t(ctx.r4);
  // The index is unsigned, so a negative argument is also out of range and ignored.
  // SceneFrameReset zeroes these words.
  if (index < 4) rex::Store32(base, s + scene::kFrame + scene_frame::kLayerWords + 4 * index, uint32_t(ctx.r5));
}

// Slot 4: the overlay texture on unit 1, clamped and unfiltered, or nothing bound there.
void SceneBindOverlayTexture(PPCContext& ctx, uint8_t* base) {
  using namespace gl_enum;
  const uint32_t texture = uint32_t(ctx.r4);
  rex::CallGuest(ctx, base, gfx::kGlActiveTexture, {kTexture1});
  const uint32_t name = texture != 0 ? U32(base, texture + texture_ref::kName) : 0;
  // A null reference and a reference whose name is 0 both take the unbinding path.
  if (name != 0) {
    const uint32_t target = U32(base, texture + texture_ref::kTarget);
    rex::CallGuest(ctx, base, gfx::kGlEnable, {target});
    rex::CallGuest(ctx, base, gfx::kGlBindTexture, {target, name});
    // The parameters apply to the texture bound to the target on the active unit, so they have to
    // follow the bind.
    rex::CallGuest(ctx, base, gfx::kGlTexParameteri, {target, 0x2802, 0x812F});
    rex::CallGuest(ctx, base, gfx::kGlTexParameteri, {target, 0x2803, 0x812F});
    rex::CallGuest(ctx, base, gfx::kGlTexParameteri, {target, 0x2800, 0x2600});
    rex::CallGuest(ctx, base, gfx::kGlTexParameteri, {target, 0x2801, 0x2600});
    rex::CallGuest(ctx, base, gfx::kGlTexParameteri, {target, 0x813C, 0});
    rex::CallGuest(ctx, base, gfx::kGlTexParameteri, {target, 0x813D, 0});
  } else {
    // Without a texture there is no target to go by, and an earlier call may have enabled either
    // one, so both are turned off and unbound.
    rex::CallGuest(ctx, base, gfx::kGlDisable, {kTextureTargetA});
    rex::CallGuest(ctx, base, gfx::kGlBindTexture, {kTextureTargetA, 0});
    rex::CallGuest(ctx, base, gfx::kGlDisable, {kTextureTargetB});
    rex::CallGuest(ctx, base, gfx::kGlBindTexture, {kTextureTargetB, 0});
  }
  // Unit 0 is made active again on both paths; later texture calls would otherwise change unit 1.
  rex::CallGuest(ctx, base, gfx::kGlActiveTexture, {kTexture0});
}

// Slot 5 has no caller.
void SceneNoOperation(PPCContext&, uint8_t*) {}

// The layer of a quad from its request's flag word (H high, F low half) and flag halfword G.
uint32_t QuadLayer(uint32_t flag_word, uint32_t g) {
  const uint32_t h = flag_word >> 16, f = flag_word & 0xFFFF;
  // This bit overrides all the others, so it has to be tested first.
  if (f & 0x4000) return 6;
  // Flag word 0x00001000 with G = 0x4000 gives layer 3; flag word 0x20001000 with G = 0x2000 gives
  // layer 5. The pair under mask 0x6000 has to be exactly 0x2000: with both bits set it counts as
  // the other case.
  if ((f & 0x1000) && !(g & 0x8000)) return (h & 0x6000) == 0x2000 ? 4 + ((g >> 13) & 1) : 2 + ((g >> 14) & 1);
  // Quads with F bit 0x1000 also come here when G has bit 0x8000 set. Flag word 0x20000000 gives
  // layer 1.
  return (h & 0x6000) == 0x2000 ? 1 : 0;
}

// Slot 6: (request, key). A quad before any projection of the frame is dropped; so is one past the
// 65536 items a 16-bit layer entry can name.
void SceneAddQuad(PPCContext& ctx, uint8_t* base) {
  const uint32_t s = uint32_t(ctx.r3), request = uint32_t(ctx.r4), key = uint32_t(ctx.r5) & 0xFFFF;
  const uint32_t frame = s + scene::kFrame;
  const uint32_t flag_word = U32(base, request + quad_request::kFlagWord);
  const uint16_t g = rex::Load16(base, request + quad_request::kFlagHalf);
  const uint16_t first_vertex = rex::Load16(base, request + quad_request::kFirstVertex);
  const uint32_t texture = U32(base, request + quad_request::kTexture);
  guest::GuestVector projections = Vec(ctx, base, frame + scene_frame::kProjections, kMat4Size);
  // The projection is built only when a quad needs it, so several view or focal changes in a row
  // cost one matrix. The low two bits of this quad's G choose the principal point; later quads
  // share the matrix whatever their own bits say, until the flag is raised again.
  if (rex::Load8(base, frame + scene_frame::kProjectionDirty) != 0) {
    // SceneProjectionBuild writes through a guest address, so the matrix is formed on the guest
    // stack before it is appended.
    rex::GuestStackFrame local(ctx, base, kMat4Size);
    const uint32_t m = local.Local();
    rex::CallGuest(ctx, base, addr::kSceneProjectionBuild, {m, s, uint32_t(g) & 3});
    projections.PushBack(rex::HostPtr(base, m));
    rex::Store8(base, frame + scene_frame::kProjectionDirty, 0);
  }
  const uint32_t n = projections.size();
  if (n == 0) return;
  guest::GuestVector items = Vec(ctx, base, frame + scene_frame::kItems, quad_item::kSize);
  if (items.size() >= scene::kMaxItems) {
    static std::atomic<bool> noted{false};
    // exchange returns the previous value, so only the first dropped quad is logged, for all
    // frames and scenes together.
    if (!noted.exchange(true)) rex::LogWarn("core", "scene object: a frame holds 65536 quads at most; further quads dropped");
    return;
  }
  const uint32_t item = items.PushBack();
  // The item refers to the newest projection by index, which stays valid when the vector grows and
  // moves.
  rex::Store32(base, item + quad_item::kProjection, n - 1);
  rex::Store32(base, item + quad_item::kFlagWord, flag_word);
  rex::Store16(base, item + quad_item::kFlagHalf, g);
  rex::Store16(base, item + quad_item::kFirstVertex, first_vertex);
  rex::Store32(base, item + quad_item::kTexture, texture);
  const uint32_t i = items.size() - 1;
  // Key in the high half, item index in the low half: key 1 for the frame's second quad gives
  // 0x00010001. Compared as unsigned words, entries order by key and then by the order of adding.
  const uint32_t entry = key << 16 | (i & 0xFFFF);
  rex::Store32(base, LayerVec(ctx, base, frame, QuadLayer(flag_word, g)).PushBack(), entry);
}

// Beyond kMaxViews no view is recorded, and quads added afterwards fall into the last recorded
// view's range.
void SceneViewAppend(PPCContext& ctx, uint8_t* base) {
  const uint32_t s = uint32_t(ctx.r3), params = uint32_t(ctx.r4);
  const uint32_t frame = s + scene::kFrame;
  guest::GuestVector views = Vec(ctx, base, frame + scene_frame::kViews, scene_view::kSize);
  if (views.size() >= scene::kMaxViews) return;
  const uint32_t view = views.PushBack();
  for (uint32_t k = 0; k < scene_frame::kLayerCount; ++k) {
    // The layer's current length is where this view's entries begin; they end where the next
    // view's begin. After one quad in layer 0, a second view stores 1 for layer 0 and 0 for the
    // others.
    rex::Store32(base, view + scene_view::kStarts + 4 * k, VecCount(base, frame + scene_frame::Layer(k), 4));
  }
  rex::CopyToGuest(base, view + scene_view::kParams, rex::HostPtr(base, params), view_params::kSize);
}

void SceneSetView(PPCContext& ctx, uint8_t* base) {
  const uint32_t s = uint32_t(ctx.r3), params = uint32_t(ctx.r4);
  // The parameters are kept twice: here for SceneProjectionBuild, which reads the current ones,
  // and in the view record for this view alone.
  rex::CopyToGuest(base, s + scene::kViewParams, rex::HostPtr(base, params), view_params::kSize);
  rex::CallGuest(ctx, base, addr::kSceneViewAppend, {s, params});
  rex::Store8(base, s + scene::kFrame + scene_frame::kProjectionDirty, 1);
}

// Only the address and the count are stored, not the vertices. SceneFrameReset zeroes both, so
// they have to be given again after each reset.
void SceneSetVertexSource(PPCContext& ctx, uint8_t* base) {
  const uint32_t s = uint32_t(ctx.r3);
  rex::Store32(base, s + scene::kFrame + scene_frame::kVertexSource, uint32_t(ctx.r4));
  rex::Store32(base, s + scene::kFrame + scene_frame::kVertexCount, uint32_t(ctx.r5));
}

void SceneSetLodBias(PPCContext& ctx, uint8_t* base) {
  rex::StoreF32(base, uint32_t(ctx.r3) + scene::kLodBias, float(ctx.f1));
}

void SceneSetFocalLengths(PPCContext& ctx, uint8_t* base) {
  const uint32_t s = uint32_t(ctx.r3);
  rex::StoreF32(base, s + scene::kFocalX, float(ctx.f1));
  rex::StoreF32(base, s + scene::kFocalY, float(ctx.f2));
  // Raises the flag without adding a view: the next quad gets a new projection but stays in the
  // current view.
  rex::Store8(base, s + scene::kFrame + scene_frame::kProjectionDirty, 1);
}

// (out, scene, set): a pinhole projection looking along +z, clip depth -1 at near and +1 at far.
void SceneProjectionBuild(PPCContext& ctx, uint8_t* base) {
  const uint32_t out = uint32_t(ctx.r3), s = uint32_t(ctx.r4), set = uint32_t(ctx.r5) & 3;
  // The template comes first, because only elements 0, 2, 5, 6, 10, 11 and 14 are overwritten
  // below; the other nine keep its values. Element k is row k / 4, column k % 4.
  rex::CopyToGuest(base, out, rex::HostPtr(base, U32(base, addr::kProjectionTemplatePointer)), kMat4Size);
  // Each of the four principal points is an x, y pair of floats, 8 bytes apart.
  const float px = F32(base, s + scene::kViewParams + view_params::kPrincipal + 8 * set);
  const float py = F32(base, s + scene::kViewParams + view_params::kPrincipal + 8 * set + 4);
  const float w = F32(base, s + scene::kSourceWidth), h = F32(base, s + scene::kSourceHeight);
  const float n = F32(base, s + scene::kDepthNear), f = F32(base, s + scene::kDepthFar);
  const float fx = F32(base, s + scene::kFocalX), fy = F32(base, s + scene::kFocalY);
  const float a = FillFlag(base) ? F32(base, s + scene::kAspectFactor) : 1.0f;
  const float two = F32(base, addr::kDoublingConstant);
  const float inv_w = 1.0f / w, inv_h = 1.0f / h;
  auto set_element = [&](uint32_t k, float v) { rex::StoreF32(base, out + 4 * k, v); };
  float t = fx * inv_w;
  t = two * t;
  set_element(0, a * t);
  // The principal point's place in clip space: px = 0 gives -1 and px = w gives +1 before the
  // aspect factor.
  t = px * inv_w;
  t = two * t;
  t = 1.0f - t;
  set_element(2, -(a * t));
  t = fy * inv_h;
  set_element(5, two * t);
  // Not negated as x is, because clip y points up: py = 0 gives +1, the top, and py = h gives -1.
  t = py * inv_h;
  t = two * t;
  set_element(6, 1.0f - t);
  // Near and far must differ. With n = 1 and f = 0.25, element 10 is -5/3 and element 11 is 2/3: z
  // = 1 gives -1, and z = 0.25 gives 0.25, which is +1 after division by w = z.
  const float sum = f + n, near_minus_far = n - f;
  set_element(10, -(sum / near_minus_far));
  t = two * n;
  t = t * f;
  set_element(11, t / near_minus_far);
  // Puts z into clip w, which makes the division a perspective one.
  set_element(14, 1.0f);
}

void SceneResourcePoll(PPCContext& ctx, uint8_t* base) {
  const uint32_t s = uint32_t(ctx.r3);
  // The done byte is tested first, so once it is set the resource is neither queried nor released
  // here again. The result is that byte: 0 while the resource is busy.
  if (rex::Load8(base, s + scene::kResourceDone) == 0 &&
      rex::CallGuest(ctx, base, res::kResourceIsBusy, {s + scene::kResource}) == 0) {
    rex::Store8(base, s + scene::kResourceDone, 1);
    rex::CallGuest(ctx, base, res::kResourceReleaseEx, {s + scene::kResource, 1});
  }
  ctx.r3 = rex::Load8(base, s + scene::kResourceDone);
}

// Takes no argument and finds the scene through the global handle. It does not release the
// resource, and SceneResourcePoll will not either once the byte is set; that is left to
// SceneObjectDestroy.
void SceneResourceMarkDone(PPCContext&, uint8_t* base) {
  const uint32_t s = U32(base, addr::kSceneHandle);
  if (s != 0) rex::Store8(base, s + scene::kResourceDone, 1);
}

// Polls once and returns without blocking, so a caller that has to wait must call again while the
// result is 0. With no scene the answer is 1, since there is nothing to wait for.
void SceneResourceWait(PPCContext& ctx, uint8_t* base) {
  const uint32_t s = U32(base, addr::kSceneHandle);
  ctx.r3 = s == 0 ? 1 : uint32_t(rex::CallGuest(ctx, base, addr::kSceneResourcePoll, {s}));
}

}  // namespace

// Ties each routine to its guest address. The CallGuest calls between the routines above name
// these same addresses.
REX_GUEST_FUNCTION(addr::kSceneFrameInit, SceneFrameInit)
REX_GUEST_FUNCTION(addr::kSceneFrameReset, SceneFrameReset)
REX_GUEST_FUNCTION(addr::kSceneObjectInit, SceneObjectInit)
REX_GUEST_FUNCTION(addr::kSceneObjectDestroy, SceneObjectDestroy)
REX_GUEST_FUNCTION(addr::kSceneSetSourceSize, SceneSetSourceSize)
REX_GUEST_FUNCTION(addr::kSceneSetDepthRange, SceneSetDepthRange)
REX_GUEST_FUNCTION(addr::kSceneSetLayerWord, SceneSetLayerWord)
REX_GUEST_FUNCTION(addr::kSceneBindOverlayTexture, SceneBindOverlayTexture)
REX_GUEST_FUNCTION(addr::kSceneNoOperation, SceneNoOperation)
REX_GUEST_FUNCTION(addr::kSceneAddQuad, SceneAddQuad)
REX_GUEST_FUNCTION(addr::kSceneViewAppend, SceneViewAppend)
REX_GUEST_FUNCTION(addr::kSceneSetView, SceneSetView)
REX_GUEST_FUNCTION(addr::kSceneSetVertexSource, SceneSetVertexSource)
REX_GUEST_FUNCTION(addr::kSceneSetLodBias, SceneSetLodBias)
REX_GUEST_FUNCTION(addr::kSceneSetFocalLengths, SceneSetFocalLengths)
REX_GUEST_FUNCTION(addr::kSceneProjectionBuild, SceneProjectionBuild)
REX_GUEST_FUNCTION(addr::kSceneResourcePoll, SceneResourcePoll)
REX_GUEST_FUNCTION(addr::kSceneResourceMarkDone, SceneResourceMarkDone)
REX_GUEST_FUNCTION(addr::kSceneResourceWait, SceneResourceWait)

}  // namespace game::models
