// The mesh drawing: once per frame the scene object's quads go out, view by view and layer by
// layer, from one vertex buffer refilled from the frame's vertex source, then the fit bars; the
// face and cull state and the display fit settings are put back afterwards.
//
// The frame comes from the emulated program, so nothing in it is trusted: view start indices are
// clamped to the lists, an entry whose item or four vertices lie outside their counts is skipped
// by the upload and the draw alike (so the runs stay on the vertices uploaded for them), and the
// upload stops where the mapping ends.
#include <algorithm>
#include <vector>

#include "game/emu_hooks/addresses.h"
#include "game/graphics/addresses.h"
#include "game/shared_store/addresses.h"
#include "game/text_draw/addresses.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "scene_internal.h"

namespace game::models {
namespace {

using namespace scene_internal;
using namespace gl_enum;

// One entry of a view's layer range that may be drawn: its item and the item's first vertex.
struct Entry {
  uint32_t item;
  // An index into the frame's vertex source, not into the vertex buffer, where Upload packs the
  // quads anew.
  uint32_t first_vertex;
};

// The frame as the pass reads it, with every index checked against its list.
class FrameView {
 public:
  // The view, item and vertex counts are read once here and kept, while layer lists are looked up
  // again on each call. The frame's counts must therefore not change while the object is in use;
  // SortLayerThree only reorders entries.
  FrameView(const uint8_t* base, uint32_t s) : base_(base), frame_(s + scene::kFrame) {
    views_ = VecCount(base, frame_ + scene_frame::kViews, scene_view::kSize);
    items_ = VecCount(base, frame_ + scene_frame::kItems, quad_item::kSize);
    vertex_count_ = U32(base, frame_ + scene_frame::kVertexCount);
    // A source that would run past the top of the address space counts only what lies below it.
    const uint64_t source = U32(base, frame_ + scene_frame::kVertexSource);
    // The subtraction needs 64 bits because 2^32 does not fit in 32. A zero source leaves the
    // count as it is, and SceneQuadPass then skips the upload.
    if (source != 0) vertex_count_ = uint32_t(std::min<uint64_t>(vertex_count_, ((1ull << 32) - source) / quad_vertex::kSize));
  }
  uint32_t views() const { return views_; }
  uint32_t View(uint32_t v) const { return VecFirst(base_, frame_ + scene_frame::kViews) + v * scene_view::kSize; }
  uint32_t LayerFirst(uint32_t k) const { return VecFirst(base_, frame_ + scene_frame::Layer(k)); }
  uint32_t LayerSize(uint32_t k) const { return VecCount(base_, frame_ + scene_frame::Layer(k), 4); }
  // The view's range [begin, end) of layer k: from its start index to the next view's, clamped.
  std::pair<uint32_t, uint32_t> Range(uint32_t v, uint32_t k) const {
    const uint32_t size = LayerSize(k);
    // A view record begins with one start index per layer. With 10 entries and starts 3 and 7, the
    // first view gets [3, 7) and the last view [7, 10). A next start of 2 would end before the
    // beginning, so the final max turns the range into the empty [3, 3).
    const uint32_t begin = std::min(U32(base_, View(v) + 4 * k), size);
    const uint32_t end = v + 1 < views_ ? std::min(U32(base_, View(v + 1) + 4 * k), size) : size;
    return {begin, std::max(begin, end)};
  }
  // The entries of a range whose item and vertices exist, in list order.
  void Entries(uint32_t k, std::pair<uint32_t, uint32_t> range, std::vector<Entry>& out) const {
    out.clear();
    const uint32_t list = LayerFirst(k), items = VecFirst(base_, frame_ + scene_frame::kItems);
    for (uint32_t e = range.first; e < range.second; ++e) {
      // The low half of an entry is the item index; the high half is the key that SortLayerThree
      // compares.
      const uint32_t index = U32(base_, list + 4 * e) & 0xFFFF;
      if (index >= items_) continue;
      const uint32_t item = items + index * quad_item::kSize;
      const uint32_t first = rex::Load16(base_, item + quad_item::kFirstVertex);
      // All four vertices must exist. With 10 vertices, a first vertex of 6 is the last one
      // accepted, since 6 + 4 = 10.
      if (uint64_t(first) + 4 > vertex_count_) continue;
      out.push_back({item, first});
    }
  }

 private:
  const uint8_t* base_;
  uint32_t frame_;
  uint32_t views_ = 0, items_ = 0, vertex_count_ = 0;
};

// Layer 3 of every view in descending key order; equal keys keep their order.
void SortLayerThree(uint8_t* base, const FrameView& frame) {
  std::vector<uint32_t> entries;
  for (uint32_t v = 0; v < frame.views(); ++v) {
    // Each view's range is sorted on its own, so entries never move from one view to another. This
    // has to happen before Upload and Draw, which both walk the lists and must see the same order.
    const auto [begin, end] = frame.Range(v, 3);
    if (begin == end) continue;
    const uint32_t list = frame.LayerFirst(3);
    entries.clear();
    for (uint32_t e = begin; e < end; ++e) entries.push_back(U32(base, list + 4 * e));
    // Only the high halves are compared, but whole words move: 0x00050001, 0x00090002, 0x00050003
    // become 0x00090002, 0x00050001, 0x00050003.
    std::stable_sort(entries.begin(), entries.end(), [](uint32_t a, uint32_t b) { return (a >> 16) > (b >> 16); });
    for (uint32_t e = begin; e < end; ++e) rex::Store32(base, list + 4 * e, entries[e - begin]);
  }
}

// Copies four vertices per drawable entry, in draw order, while the mapping has room.
void Upload(uint8_t* base, const FrameView& frame, uint32_t source, uint32_t mapping, uint32_t room) {
  std::vector<Entry> entries;
  uint32_t written = 0;
  for (uint32_t v = 0; v < frame.views(); ++v) {
    for (uint32_t k = 0; k < scene_frame::kLayerCount; ++k) {
      frame.Entries(k, frame.Range(v, k), entries);
      for (const Entry& e : entries) {
        // Room is counted in vertices and only whole quads are written, so room 10 takes two
        // quads. The return ends the whole upload, not just this layer; Draw reaches the same
        // limit with its own count.
        if (written + 4 > room) return;
        // The source position comes from the item, the destination from the running count. The
        // quads thus lie next to each other in draw order, which lets Draw issue a run as one
        // call. An item listed twice is copied twice.
        rex::CopyToGuest(base, mapping + written * quad_vertex::kSize, rex::HostPtr(base, source + e.first_vertex * quad_vertex::kSize),
                         4 * quad_vertex::kSize);
        written += 4;
      }
    }
  }
}

// The buffer has to be bound before the pointer calls, because the pointers given here are byte
// offsets into it and GL records the bound buffer with each one.
void SetUpArrays(PPCContext& ctx, uint8_t* base, uint32_t s) {
  const uint32_t name = U32(base, s + scene::kQuadBuffer + mesh_buffer::kVertexBuffer);
  rex::CallGuest(ctx, base, gfx::kGlBindBuffer, {kArrayBuffer, name});
  rex::CallGuest(ctx, base, gfx::kGlEnableClientState, {kVertexArray});
  rex::CallGuest(ctx, base, gfx::kGlVertexPointer, {3, kFloat, quad_vertex::kSize, quad_vertex::kPosition});
  rex::CallGuest(ctx, base, gfx::kGlEnableClientState, {kColorArray});
  rex::CallGuest(ctx, base, gfx::kGlColorPointer, {4, kUnsignedByte, quad_vertex::kSize, quad_vertex::kColour});
  rex::CallGuest(ctx, base, gfx::kGlEnableVertexAttribArray, {5});
  // Attribute 5 is one float per vertex, passed without normalisation.
  rex::CallGuest(ctx, base, gfx::kGlVertexAttribPointer, {5, 1, kFloat, 0, quad_vertex::kSize, quad_vertex::kAttribute});
  rex::CallGuest(ctx, base, gfx::kGlClientActiveTexture, {kTexture0});
  rex::CallGuest(ctx, base, gfx::kGlEnableClientState, {kTexCoordArray});
  rex::CallGuest(ctx, base, gfx::kGlTexCoordPointer, {2, kFloat, quad_vertex::kSize, quad_vertex::kTexCoord0});
  // The client unit decides which texture coordinate array the next two calls affect. It is left
  // at unit 1 until TearDown.
  rex::CallGuest(ctx, base, gfx::kGlClientActiveTexture, {kTexture1});
  rex::CallGuest(ctx, base, gfx::kGlEnableClientState, {kTexCoordArray});
  rex::CallGuest(ctx, base, gfx::kGlTexCoordPointer, {2, kFloat, quad_vertex::kSize, quad_vertex::kTexCoord1});
}

void Draw(PPCContext& ctx, uint8_t* base, uint32_t s, const FrameView& frame, uint32_t room) {
  std::vector<Entry> entries;
  // The buffer position of the next quad. It must advance exactly as Upload's written count does,
  // so both functions use the same views, layers and Entries filter; changing one alone would make
  // runs draw the wrong vertices.
  uint32_t counter = 0;
  for (uint32_t v = 0; v < frame.views(); ++v) {
    for (uint32_t k = 0; k < scene_frame::kLayerCount; ++k) {
      const auto range = frame.Range(v, k);
      if (range.first == range.second) continue;
      frame.Entries(k, range, entries);
      // Entries past the buffer's vertices were not uploaded: they are not drawn.
      const uint32_t fits = counter >= room ? 0 : (room - counter) / 4;
      // With room 10 and counter 4, one more quad fits. Once the counter reaches the limit, later
      // layers still set their state but draw nothing.
      if (entries.size() > fits) entries.resize(fits);
      rex::CallGuest(ctx, base, addr::kLayerStateApply, {s, k});
      {
        const uint32_t view = frame.View(v) + scene_view::kParams;
        rex::GuestStackFrame local(ctx, base, 16);
        const uint32_t rect = local.Local();
        // The rectangle lives in a stack frame that ends with this block, and the viewport call
        // reads it before then.
        rex::CallGuest(ctx, base, addr::kSceneViewRect,
                       {rect, s, view + view_params::kCornerA, view + view_params::kCornerB});
        rex::CallGuest(ctx, base, addr::kViewportFromRect, {rect});
      }
      for (size_t i = 0; i < entries.size();) {
        const uint32_t texture = U32(base, entries[i].item + quad_item::kTexture);
        const uint32_t projection = U32(base, entries[i].item + quad_item::kProjection);
        size_t j = i + 1;
        // Only neighbours with equal texture and projection are joined, and nothing is reordered,
        // so the list order that blending depends on is kept. Textures A, A, B, A under one
        // projection give three draws of 2, 1 and 1 quads, starting at vertices 0, 8 and 12.
        while (j < entries.size() && U32(base, entries[j].item + quad_item::kTexture) == texture &&
               U32(base, entries[j].item + quad_item::kProjection) == projection) {
          ++j;
        }
        const uint32_t quads = uint32_t(j - i);
        rex::CallGuest(ctx, base, addr::kQuadGroupDraw, {s, entries[i].item, counter, quads});
        counter += 4 * quads;
        i = j;
      }
    }
  }
}

void TearDown(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, text_draw::addr::kShaderParamsReset);
  rex::CallGuest(ctx, base, text_draw::addr::kShaderProgramsDisable);
  rex::CallGuest(ctx, base, gfx::kGlSelectShaderBank, {0});
  // The normal array is switched off too, although SetUpArrays does not enable it.
  for (uint32_t array : {kVertexArray, kNormalArray, kColorArray}) {
    rex::CallGuest(ctx, base, gfx::kGlDisableClientState, {array});
  }
  // Unit 1 goes first so that unit 0 is the selected client unit when the loop ends.
  for (uint32_t unit : {1u, 0u}) {
    rex::CallGuest(ctx, base, gfx::kGlClientActiveTexture, {kTexture0 + unit});
    rex::CallGuest(ctx, base, gfx::kGlDisableClientState, {kTexCoordArray});
  }
  // Needed before FlatRectDraw, which passes memory addresses as its array pointers.
  rex::CallGuest(ctx, base, gfx::kGlBindBuffer, {kArrayBuffer, 0});
  rex::CallGuest(ctx, base, shared_store::addr::kSceneObjectPassStoreWord, {0});
  rex::CallGuest(ctx, base, gfx::kGlActiveTexture, {kTexture0});
  rex::CallGuest(ctx, base, gfx::kGlDisable, {kTextureTargetA});
  rex::CallGuest(ctx, base, gfx::kGlDisable, {kTextureTargetB});
  rex::CallGuest(ctx, base, gfx::kGlBindTexture, {kTextureTargetA, 0});
  rex::CallGuest(ctx, base, gfx::kGlBindTexture, {kTextureTargetB, 0});
  for (uint32_t cap : {kBlend, kAlphaTest, kDepthTest, kPolygonOffsetFill}) {
    rex::CallGuest(ctx, base, gfx::kGlDisable, {cap});
  }
  // The last layer turns depth writes off. Left that way, later depth clears and draws would not
  // change the depth buffer.
  rex::CallGuest(ctx, base, gfx::kGlDepthMask, {1});
  // Back to GL_LESS, the GL default, from the GL_LEQUAL this pass uses.
  rex::CallGuest(ctx, base, gfx::kGlDepthFunc, {0x0201});
  // The polygon offset's factor and units are float arguments, hence f1 and f2 rather than the
  // argument list.
  ctx.f1 = 0.0;
  ctx.f2 = 0.0;
  rex::CallGuest(ctx, base, gfx::kGlPolygonOffset);
}

void SceneQuadPass(PPCContext& ctx, uint8_t* base) {
  const uint32_t s = uint32_t(ctx.r3);
  // The mirror matrix is built on the first call only and then kept in guest memory, guarded by
  // this byte.
  if (rex::Load8(base, addr::kMirrorXBuilt) == 0) {
    // Indices 0, 5, 10 and 15 are the diagonal of a 4 by 4 matrix, so this writes the identity.
    // The next line turns element 0 into -1, which flips x.
    for (uint32_t k = 0; k < 16; ++k) rex::StoreF32(base, addr::kMirrorXMatrix + 4 * k, k % 5 == 0 ? 1.0f : 0.0f);
    rex::StoreF32(base, addr::kMirrorXMatrix, -1.0f);
    rex::Store8(base, addr::kMirrorXBuilt, 1);
  }
  const bool mirrored = rex::CallGuest(ctx, base, emu_hooks::addr::kModeFlagA) != 0;
  const uint32_t matrix = mirrored ? addr::kMirrorXMatrix : U32(base, addr::kDefaultMatrixPointer);
  rex::CallGuest(ctx, base, gfx::kGlMatrixMode, {kModelView});
  rex::CallGuest(ctx, base, gfx::kGlLoadMatrixf, {matrix});

  // The mirror matrix reverses the winding of the quads; with culling off, this can't remove them.
  rex::CallGuest(ctx, base, gfx::kGlDisable, {kCullFace});
  rex::CallGuest(ctx, base, gfx::kGlShadeModel, {0x1D00});
  rex::CallGuest(ctx, base, gfx::kGlDisable, {kLighting});
  rex::CallGuest(ctx, base, gfx::kGlEnable, {kDepthTest});
  rex::CallGuest(ctx, base, gfx::kGlDisable, {kAlphaTest});
  // GL_LEQUAL lets a later quad at the same depth draw over an earlier one.
  rex::CallGuest(ctx, base, gfx::kGlDepthFunc, {0x0203});
  rex::CallGuest(ctx, base, shared_store::addr::kSceneObjectPassStoreWord, {1});

  const FrameView frame(base, s);
  SortLayerThree(base, frame);

  const uint32_t buffer = s + scene::kQuadBuffer;
  const uint32_t vertex_count = U32(base, s + scene::kFrame + scene_frame::kVertexCount);
  const uint32_t mapping = uint32_t(rex::CallGuest(ctx, base, addr::kMeshBufferMapVertices, {buffer, vertex_count}));
  // Read only after the mapping call, which has just stored the clamped count there.
  const uint32_t room = U32(base, buffer + mesh_buffer::kVertexCount);
  if (mapping != 0) {
    const uint32_t source = U32(base, s + scene::kFrame + scene_frame::kVertexSource);
    if (source != 0) Upload(base, frame, source, mapping, room);
    // This runs even when there was no source to copy, because GL does not allow drawing from a
    // buffer that is still mapped.
    rex::CallGuest(ctx, base, gfx::kGlUnmapBuffer, {kArrayBuffer});
    rex::CallGuest(ctx, base, gfx::kGlBindBuffer, {kArrayBuffer, 0});
  }

  SetUpArrays(ctx, base, s);
  rex::CallGuest(ctx, base, gfx::kGlSelectShaderBank, {1});
  rex::CallGuest(ctx, base, text_draw::addr::kShaderParamsReset);
  Draw(ctx, base, s, frame, room);
  TearDown(ctx, base);
}

void MeshDrawFrame(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, gfx::kGlMatrixMode, {kProjection});
  rex::CallGuest(ctx, base, gfx::kGlLoadIdentity);
  rex::CallGuest(ctx, base, gfx::kGlMatrixMode, {kModelView});
  rex::CallGuest(ctx, base, gfx::kGlLoadIdentity);
  uint32_t front_face = kCcw, cull_mode = kBack;
  uint8_t cull_enabled = 0;
  {
    rex::GuestStackFrame local(ctx, base, 16);
    const uint32_t cells = local.Local();
    // The cells start with GL's default values, so the restore below has usable ones even if a
    // query writes nothing.
    rex::Store32(base, cells, kCcw);
    rex::Store32(base, cells + 4, kBack);
    rex::Store8(base, cells + 8, 0);
    rex::CallGuest(ctx, base, gfx::kGlGetIntegerv, {0x0B46, cells});
    rex::CallGuest(ctx, base, gfx::kGlGetIntegerv, {0x0B45, cells + 4});
    // The boolean query writes a single byte, so its cell is read back as a byte.
    rex::CallGuest(ctx, base, gfx::kGlGetBooleanv, {kCullFace, cells + 8});
    front_face = U32(base, cells);
    cull_mode = U32(base, cells + 4);
    cull_enabled = rex::Load8(base, cells + 8);
  }
  rex::CallGuest(ctx, base, gfx::kGlFrontFace, {kCcw});
  rex::CallGuest(ctx, base, gfx::kGlCullFace, {kBack});
  rex::CallGuest(ctx, base, gfx::kGlDisable, {kCullFace});
  // Without a scene object nothing is drawn, but the saved state and the fit settings are still
  // put back.
  const uint32_t s = U32(base, addr::kSceneHandle);
  if (s != 0) {
    rex::CallGuest(ctx, base, addr::kSceneQuadPass, {s});
    rex::CallGuest(ctx, base, addr::kSceneFitBarsDraw, {s});
    // No real index matches this value, so next frame's first run with a valid projection loads
    // its matrix. That is needed because the projection is set to identity at the start of each
    // frame.
    rex::Store32(base, s + scene::kBoundProjection, 0xFFFFFFFFu);
  }
  rex::CallGuest(ctx, base, gfx::kGlFrontFace, {front_face});
  rex::CallGuest(ctx, base, gfx::kGlCullFace, {cull_mode});
  rex::CallGuest(ctx, base, cull_enabled != 0 ? gfx::kGlEnable : gfx::kGlDisable, {kCullFace});
  rex::CallGuest(ctx, base, shared_store::addr::kGlDisableAllLights);
  // Changes made to the fit settings during a frame last only until this copy, so the scene must
  // be drawn before it.
  rex::CopyToGuest(base, addr::kDisplayFitSettings, rex::HostPtr(base, addr::kDisplayFitSaved),
                   addr::kDisplayFitSettingsSize);
}

}  // namespace

REX_GUEST_FUNCTION(addr::kSceneQuadPass, SceneQuadPass)
REX_GUEST_FUNCTION(addr::kMeshDrawFrame, MeshDrawFrame)

}  // namespace game::models
