// The quad pass over a frame made from the input: views with any start indices, items with any
// projection index and first vertex, layer entries naming any item, a vertex source of any count
// and a quad buffer of any capacity. Every list, the source and the mapping end at a no-access
// page, so a read or write past any of them faults; every draw must stay within the vertices the
// buffer holds.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <vector>

#include "game/emu_hooks/addresses.h"
#include "game/graphics/addresses.h"
#include "game/models/addresses.h"
#include "game/models/model_layout.h"
#include "game/models/scene_layout.h"
#include "game/shared_store/addresses.h"
#include "game/text_draw/addresses.h"
#include "rex/fuzzing/harness.h"
#include "rex/guest_access.h"

namespace {

// Carries the upload's size between the GL replacements: BufferData records the bytes, MapBuffer
// turns them into a block and a vertex count, and DrawArrays checks its range against that count.
uint32_t g_buffer_bytes = 0, g_mapping = 0, g_buffer_vertices = 0;
rex::fuzzing::Harness* g_harness = nullptr;

void BufferData(PPCContext& ctx, uint8_t*) { g_buffer_bytes = uint32_t(ctx.r4); }
// Allocates a new block of exactly the recorded size on each call, so a write past the requested
// storage faults. The division rounds down: 100 bytes count as 2 vertices of 36.
void MapBuffer(PPCContext& ctx, uint8_t*) {
  g_mapping = g_harness->guarded().Allocate(g_buffer_bytes);
  g_buffer_vertices = g_buffer_bytes / game::models::quad_vertex::kSize;
  ctx.r3 = g_mapping;
}
void DrawArrays(PPCContext& ctx, uint8_t*) {
  // Widened to 64 bits so that the sum cannot wrap: first 0xFFFFFFFF with count 2 would give 1 in
  // 32 bits and pass. A negative count arrives as a huge unsigned one and fails.
  const uint64_t first = uint32_t(ctx.r4), count = uint32_t(ctx.r5);
  // Mode 7 is GL_QUADS, the one mode accepted here.
  FUZZ_CHECK(uint32_t(ctx.r3) == 7);
  FUZZ_CHECK(first + count <= g_buffer_vertices);
}
uint32_t g_display = 0;
void DisplayMode(PPCContext& ctx, uint8_t*) { ctx.r3 = g_display; }

void SetUp(rex::fuzzing::Harness& h) {
  g_harness = &h;
  auto& d = h.dispatcher();
  for (uint32_t a : {game::gfx::kGlMatrixMode, game::gfx::kGlLoadMatrixf, game::gfx::kGlEnable, game::gfx::kGlDisable, game::gfx::kGlDepthMask,
                     game::gfx::kGlDepthFunc, game::gfx::kGlShadeModel, game::gfx::kGlBindBuffer, game::gfx::kGlUnmapBuffer,
                     game::gfx::kGlEnableClientState, game::gfx::kGlDisableClientState, game::gfx::kGlVertexPointer, game::gfx::kGlColorPointer,
                     game::gfx::kGlTexCoordPointer, game::gfx::kGlEnableVertexAttribArray, game::gfx::kGlVertexAttribPointer,
                     game::gfx::kGlClientActiveTexture, game::gfx::kGlActiveTexture, game::gfx::kGlBindTexture, game::gfx::kGlTexEnvf,
                     game::gfx::kGlSelectShaderBank, game::gfx::kGlApplyShaderState, game::gfx::kGlProgramEnvParameter4fv, game::gfx::kGlViewport,
                     game::gfx::kGlPolygonOffset, game::text_draw::addr::kShaderProgramsUse,
                     game::text_draw::addr::kShaderParamsReset, game::text_draw::addr::kShaderProgramsDisable,
                     game::shared_store::addr::kSceneObjectPassStoreWord}) {
    d.SetFunction(a, &rex::fuzzing::DoesNothing);
  }
  // A constant answer keeps this result from varying between inputs.
  d.SetFunction(game::emu_hooks::addr::kModeFlagA, &rex::fuzzing::Answers<0>);
  d.SetFunction(game::gfx::kGlBufferData, &BufferData);
  d.SetFunction(game::gfx::kGlMapBuffer, &MapBuffer);
  d.SetFunction(game::gfx::kGlDrawArrays, &DrawArrays);
  d.SetFunction(game::gfx::kCoordSpacePrimary, &DisplayMode);
  g_display = h.guarded().Allocate(32);
  rex::Store32(h.base(), g_display + 4, 1280);
  rex::Store32(h.base(), g_display + 8, 720);
}

// A vector at `field` holding `bytes` from a guarded block of exactly that size.
void LayVector(rex::fuzzing::Harness& h, uint32_t field, const std::vector<uint8_t>& bytes) {
  uint8_t* base = h.base();
  const uint32_t block = h.guarded().Allocate(uint32_t(bytes.size()));
  if (!bytes.empty()) rex::CopyToGuest(base, block, bytes.data(), bytes.size());
  // Begin, end and end of storage. The last two are equal, so there is no spare room and the first
  // byte after the last element is already out of bounds. An empty vector has all three equal.
  rex::Store32(base, field, block);
  rex::Store32(base, field + 4, block + uint32_t(bytes.size()));
  rex::Store32(base, field + 8, block + uint32_t(bytes.size()));
}

// Each word is either within the limit, to get past range checks often, or any 32-bit value. Bytes
// go out most significant first, as the guest reads them: 0x0003FFFF becomes 00 03 FF FF. Once the
// input is used up, the words are zero.
std::vector<uint8_t> Words(FuzzedDataProvider& in, size_t count, uint32_t limit) {
  std::vector<uint8_t> out;
  for (size_t k = 0; k < count; ++k) {
    const uint32_t v = in.ConsumeBool() ? in.ConsumeIntegralInRange<uint32_t>(0, limit) : in.ConsumeIntegral<uint32_t>();
    for (int b = 3; b >= 0; --b) out.push_back(uint8_t(v >> (8 * b)));
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rex::fuzzing::Harness& h = rex::fuzzing::Harness::Get();
  // The comma expression in a static initialiser runs SetUp once, on the first input; later inputs
  // reuse the registered functions.
  static const bool ready = (SetUp(h), true);
  (void)ready;
  uint8_t* base = h.base();
  FuzzedDataProvider in(data, size);

  const uint32_t s = h.guarded().Allocate(game::models::scene::kSize);
  const uint32_t frame = s + game::models::scene::kFrame;
  // At most three projections are laid out, so this index matches none of them and the pass starts
  // with no usable projection bound.
  rex::Store32(base, s + game::models::scene::kBoundProjection, 0xFFFFFFFFu);
  rex::StoreF32(base, s + game::models::scene::kDisplayWidth, 1280.0f);
  rex::StoreF32(base, s + game::models::scene::kDisplayHeight, 720.0f);
  rex::StoreF32(base, s + game::models::scene::kScaleX, 1.0f);
  rex::StoreF32(base, s + game::models::scene::kScaleY, 1.0f);
  // The provider yields finite values only, but they may be negative, and near may exceed far.
  rex::StoreF32(base, s + game::models::scene::kDepthNear, in.ConsumeFloatingPoint<float>());
  rex::StoreF32(base, s + game::models::scene::kDepthFar, in.ConsumeFloatingPoint<float>());
  const uint32_t buffer = s + game::models::scene::kQuadBuffer;
  rex::Store32(base, buffer + game::models::mesh_buffer::kVertexBuffer, 1);
  rex::Store32(base, buffer + game::models::mesh_buffer::kStride, game::models::quad_vertex::kSize);
  // Capacities below 4 cannot hold even one quad, and 0 holds no vertex at all.
  rex::Store32(base, buffer + game::models::mesh_buffer::kVertexCapacity, in.ConsumeIntegralInRange<uint32_t>(0, 0xFFFF));

  // Views: seven start indices and the corners; the rest of the parameters zero.
  const size_t views = in.ConsumeIntegralInRange<size_t>(0, 8);
  std::vector<uint8_t> view_bytes;
  for (size_t v = 0; v < views; ++v) {
    // Layer lists have at most 24 entries, so a start of 24 is at or past the end of any list, and
    // the unlimited words lie far beyond. Starts need not rise from view to view either.
    std::vector<uint8_t> starts = Words(in, 7, 24);
    // Seven words are 28 bytes; the zeros bring the record to its 76.
    starts.resize(game::models::scene_view::kSize, 0);
    view_bytes.insert(view_bytes.end(), starts.begin(), starts.end());
  }
  LayVector(h, frame + game::models::scene_frame::kViews, view_bytes);
  // Projections: zero matrices.
  LayVector(h, frame + game::models::scene_frame::kProjections, std::vector<uint8_t>(64 * in.ConsumeIntegralInRange<size_t>(0, 3), 0));
  // Items: projection index, flags, first vertex, texture (none or one named record).
  const uint32_t texture = h.guarded().Allocate(32);
  rex::Store32(base, texture, 3);
  rex::Store32(base, texture + game::models::texture_ref::kTarget, 0x9000);
  const size_t items = in.ConsumeIntegralInRange<size_t>(0, 48);
  std::vector<uint8_t> item_bytes;
  for (size_t i = 0; i < items; ++i) {
    // Three words make the first 12 bytes, with the projection index often 0-4 against at most
    // three projections. Bytes 10 and 11 are then replaced by the first vertex, and the texture
    // address completes the 16.
    std::vector<uint8_t> item = Words(in, 3, 4);
    // Small values often fall inside the source, while larger ones reach beyond its 300 vertices
    // at most. A quad may also straddle the end: first 298 needs vertices 298 to 301.
    const uint16_t first = in.ConsumeBool() ? in.ConsumeIntegralInRange<uint16_t>(0, 64) : in.ConsumeIntegral<uint16_t>();
    item[10] = uint8_t(first >> 8);
    item[11] = uint8_t(first);
    const uint32_t t = in.ConsumeBool() ? texture : 0;
    for (int b = 3; b >= 0; --b) item.push_back(uint8_t(t >> (8 * b)));
    item_bytes.insert(item_bytes.end(), item.begin(), item.end());
  }
  LayVector(h, frame + game::models::scene_frame::kItems, item_bytes);
  for (uint32_t k = 0; k < game::models::scene_frame::kLayerCount; ++k) {
    // The limit leaves all 16 index bits free and two bits above them: 0x00020005 names item 5
    // with 2 in its upper half. An index of 48 or more names no item.
    LayVector(h, frame + game::models::scene_frame::Layer(k), Words(in, in.ConsumeIntegralInRange<size_t>(0, 24), 0x0003FFFF));
  }
  // The vertex source: exactly `count` vertices, or none.
  const uint32_t count = in.ConsumeIntegralInRange<uint32_t>(0, 300);
  uint32_t source = 0;
  if (in.ConsumeBool()) {
    source = h.guarded().Allocate(count * game::models::quad_vertex::kSize);
    // May return fewer bytes than asked when the input runs short, so the copy uses the size of
    // what came back.
    std::vector<uint8_t> bytes = in.ConsumeBytes<uint8_t>(count * game::models::quad_vertex::kSize);
    if (!bytes.empty()) rex::CopyToGuest(base, source, bytes.data(), bytes.size());
  }
  rex::Store32(base, frame + game::models::scene_frame::kVertexSource, source);
  // The stated count is never larger than the block, since the remainder lies in 0 to count;
  // adding 1 also avoids dividing by zero when count is 0. It may be non-zero while the source
  // address is 0.
  rex::Store32(base, frame + game::models::scene_frame::kVertexCount, in.ConsumeBool() ? count : in.ConsumeIntegral<uint32_t>() % (count + 1));

  // Cleared so that a draw made before any mapping is not measured against the previous input's
  // buffer; with 0 vertices only an empty draw at 0 passes.
  g_mapping = 0;
  g_buffer_vertices = 0;
  PPCContext ctx = h.Context();
  // Nothing is compared after the call. A failure shows during it, as a fault on a guard page or a
  // failed check in DrawArrays.
  h.Call(ctx, game::md::kSceneQuadPass, {s});
  h.EndInput();
  return 0;
}
