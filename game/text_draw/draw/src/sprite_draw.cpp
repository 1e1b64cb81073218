// The sprite command's draw: every layer of the chain is placed, one texture unit is bound per
// layer, and the rectangle goes out as one strip of four vertices with one (u, v) pair per layer.
#include "draw_state_internal.h"
#include "guest/containers.h"

#include <algorithm>
#include <cstring>

namespace game::text_draw {
namespace {

}  // namespace

// (vertex, position, vector of (u, v) pairs, colour bytes): at most eight pairs are written.
void SpriteVertexBuild(PPCContext& ctx, uint8_t* base) {
  // The four arguments arrive in guest registers as 32-bit guest addresses. Position and texture
  // coordinates move as raw words, so their float bits reach the vertex unchanged.
  const uint32_t vertex = uint32_t(ctx.r3), position = uint32_t(ctx.r4);
  const uint32_t pairs = uint32_t(ctx.r5), colour = uint32_t(ctx.r6);
  for (uint32_t i = 0; i < 12; i += 4) rex::Store32(base, vertex + sprite_vertex::kPosition + i, rex::Load32(base, position + i));
  rex::Store32(base, vertex + sprite_vertex::kColour, ColourWord(base, colour));
  // The vector's first two words are its begin and end addresses, and a pair takes 8 bytes: an end
  // 24 bytes past the begin gives n = 3. An empty vector gives 0 and leaves the vertex's
  // coordinate slots as they were.
  const uint32_t first = rex::Load32(base, pairs), last = rex::Load32(base, pairs + 4);
  const uint32_t n = std::min<uint32_t>((last - first) / 8, sprite::kMaxLayers);
  for (uint32_t i = 0; i < n; ++i) {
    rex::Store32(base, vertex + sprite_vertex::kTexCoords + 8 * i, rex::Load32(base, first + 8 * i));
    rex::Store32(base, vertex + sprite_vertex::kTexCoords + 8 * i + 4, rex::Load32(base, first + 8 * i + 4));
  }
}

namespace {

// A layer's texture target and name; a record's fields are reached from its host place.
void Tex(const uint8_t* base, const uint8_t* layer, uint32_t& target, uint32_t& name) {
  // The layer holds the record's guest address, which must be non-zero here; the draw returns
  // before its first call if a layer it keeps has none.
  const uint8_t* texture = rex::HostPtr(base, rex::LoadBE32(layer + sprite::kTexture));
  target = rex::LoadBE32(texture + texture_record::kTarget);
  name = rex::LoadBE32(texture + texture_record::kName);
}

// Strip position k takes corner kStrip[k].
constexpr uint32_t kStrip[4] = {0, 1, 3, 2};

// Gathers the chain into layers[], head first, so that index i is also the texture unit and the
// client unit of layer i. The head supplies colour and flags; the last layer supplies the corners
// and the blend row. All the early returns come before the first state call, so a sprite that is
// not drawn leaves nothing to undo.
[[gnu::flatten]] void SpriteCommandDraw(PPCContext& ctx, uint8_t* base) {
  const uint32_t head = uint32_t(ctx.r3);
  const uint8_t* h = rex::HostPtr(base, head);
  if (rex::LoadBE32(h + sprite::kTexture) == 0) return;
  // Only the head's fourth colour byte, its alpha, decides this; the other layers' colours are not
  // read.
  if (!AboveThreshold(base, float(h[sprite::kColour + 3]))) return;
  uint32_t layers[sprite::kMaxLayers];
  uint32_t n = 0;
  for (uint32_t c = head; c != 0;) {
    // Tested before the store, so layers[] cannot overflow and a chain that loops back on itself
    // still ends. Exactly eight layers leave the loop with c at 0 and note nothing; a ninth is
    // noted and dropped.
    if (n == sprite::kMaxLayers) {
      NoteMisuse(base, 4, "sprite: a layer chain longer than eight layers draws its first eight", head, c);
      break;
    }
    const uint8_t* p = rex::HostPtr(base, c);
    // A layer whose picture is not ready has no texture record to bind: the sprite waits for it.
    if (rex::LoadBE32(p + sprite::kTexture) == 0) return;
    layers[n++] = c;
    c = rex::LoadBE32(p + sprite::kNext);
  }
  // The loop has stored at least the head, so n - 1 is a valid index. With a single layer, head
  // and last are the same.
  const uint32_t last = layers[n - 1];
  // For a chain A, B, C the calls go C, B, A, each also given C's address.
  for (uint32_t i = n; i-- > 0;) PlaceSpriteLayer(ctx, base, layers[i], last);
  if (rex::LoadBE32(h + sprite::kFlags) & sprite::kCullOffScreen) {
    // The answer comes back in r3, so it has to be read before another guest call replaces it.
    CallOwn<QuadOnScreen>(ctx, base, addr::kQuadOnScreen, {last + sprite::kCorners});
    if (ctx.r3 == 0) return;
  }
  state::Blend(ctx, base, 1);
  state::BlendMode(ctx, base, rex::Load32(base, last + sprite::kBlend));
  for (uint32_t i = n; i-- > 0;) {
    const uint8_t* p = rex::HostPtr(base, layers[i]);
    uint32_t target, name;
    Tex(base, p, target, name);
    // The unit is chosen first because the enable, the binding and the environment mode belong to
    // the active unit. Wrap and filter follow the bind since they apply to the texture bound at
    // that moment. Counting down leaves unit 0 active.
    state::TextureUnit(ctx, base, i);
    state::TextureEnabled(ctx, base, target, 1);
    state::Bind(ctx, base, target, name);
    state::Wrap(ctx, base, target, rex::LoadBE32(p + sprite::kWrap));
    state::Filter(ctx, base, target, rex::LoadBE32(p + sprite::kFilter));
    state::TexEnvMode(ctx, base, rex::LoadBE32(p + sprite::kTexEnv));
  }

  // Guest stack space for four vertices, then four vector headers. It must outlive the draw call,
  // as the array pointers set below point into it.
  rex::GuestStackFrame frame(ctx, base, 4 * sprite_vertex::kSize + 4 * guest::GuestVector::kFieldSize);
  const uint32_t vertices = frame.Local();
  if (n == 1) {
    // The words are copied as they lie (corner position, texture coordinates); the colour word is
    // the head's colour bytes reversed.
    uint32_t colour;
    std::memcpy(&colour, rex::HostPtr(base, head + sprite::kColour), 4);
    // Bytes 11 22 33 80 in the command become 80 33 22 11 in the vertex, alpha first.
    colour = rex::ByteSwap32(colour);
    const uint8_t* layer = rex::HostPtr(base, last);
    uint8_t* v = rex::HostPtr(base, vertices);
    for (uint32_t k = 0; k < 4; ++k, v += strip_vertex::kSize) {
      // Corners run round the rectangle, while a strip needs them zigzag: 0, 1, 3, 2 gives the
      // triangles 0-1-3 and 1-3-2, which together cover it. So k = 2 reads corner 3, at byte 36 of
      // the corners and byte 24 of the coordinates.
      const uint32_t corner = kStrip[k];
      std::memcpy(v, layer + sprite::kCorners + 12 * corner, 12);
      std::memcpy(v + strip_vertex::kColour, &colour, 4);
      std::memcpy(v + strip_vertex::kU, layer + sprite::kTexCoords + 8 * corner, 8);
    }
    // The coordinate array's switch and pointer are held per client unit, so unit 0 is selected
    // before either is set.
    state::ClientUnit(ctx, base, 0);
    state::VertexArray(ctx, base, 1);
    state::ColorArray(ctx, base, 1);
    state::TexCoordArray(ctx, base, 1);
    state::VertexPointer(ctx, base, strip_vertex::kSize, vertices);
    state::ColorPointer(ctx, base, strip_vertex::kSize, vertices + strip_vertex::kColour);
    state::TexCoordPointer(ctx, base, strip_vertex::kSize, vertices + strip_vertex::kU);
    rex::CallGuest(ctx, base, gfx::kGlApplyShaderState);
    rex::CallGuest(ctx, base, gfx::kGlDrawArrays, {gl::kTriangleStrip, 0, 4});
    state::VertexArray(ctx, base, 0);
    state::ColorArray(ctx, base, 0);
    state::TexCoordArray(ctx, base, 0);
  } else {
    const uint32_t lists = frame.Local(4 * sprite_vertex::kSize);
    for (uint32_t k = 0; k < 4; ++k) {
      // The host object only wraps header k in the frame, so the same vector can be wrapped again
      // for its release.
      guest::GuestVector list(ctx, base, lists + guest::GuestVector::kFieldSize * k, 8);
      list.Construct();
      for (uint32_t i = 0; i < n; ++i) {
        uint8_t pair[8];
        // Load32 yields a host-order value; storing it big-endian restores the guest's byte order
        // before the vector takes the bytes.
        rex::StoreBE32(pair, rex::Load32(base, layers[i] + sprite::kTexCoords + 8 * kStrip[k]));
        rex::StoreBE32(pair + 4, rex::Load32(base, layers[i] + sprite::kTexCoords + 8 * kStrip[k] + 4));
        list.PushBack(pair);
      }
    }
    for (uint32_t k = 0; k < 4; ++k) {
      // Every layer shares the last layer's rectangle and the head's colour; just the coordinate
      // pairs differ between layers.
      CallOwn<SpriteVertexBuild>(ctx, base, addr::kSpriteVertexBuild,
           {vertices + sprite_vertex::kSize * k, last + sprite::kCorners + 12 * kStrip[k], lists + guest::GuestVector::kFieldSize * k,
            head + sprite::kColour});
    }
    state::VertexArray(ctx, base, 1);
    state::ColorArray(ctx, base, 1);
    state::VertexPointer(ctx, base, sprite_vertex::kSize, vertices + sprite_vertex::kPosition);
    state::ColorPointer(ctx, base, sprite_vertex::kSize, vertices + sprite_vertex::kColour);
    for (uint32_t i = n; i-- > 0;) {
      state::ClientUnit(ctx, base, i);
      state::TexCoordArray(ctx, base, 1);
      // Pair i was pushed for layer i, whose texture sits on unit i. Layer 2, for example, reads
      // 16 bytes past the first pair.
      state::TexCoordPointer(ctx, base, sprite_vertex::kSize, vertices + sprite_vertex::kTexCoords + 8 * i);
    }
    rex::CallGuest(ctx, base, gfx::kGlApplyShaderState);
    rex::CallGuest(ctx, base, gfx::kGlDrawArrays, {gl::kTriangleStrip, 0, 4});
    for (uint32_t i = n; i-- > 0;) {
      state::ClientUnit(ctx, base, i);
      state::TexCoordArray(ctx, base, 0);
    }
    state::VertexArray(ctx, base, 0);
    state::ColorArray(ctx, base, 0);
    // The vertices hold copies of the pairs, so the vectors' storage can go; the frame itself
    // frees only the headers.
    for (uint32_t k = 0; k < 4; ++k) guest::GuestVector(ctx, base, lists + guest::GuestVector::kFieldSize * k, 8).Release();
  }

  // Wrap and filter are put back while the layer's texture is still bound; after the bind to 0
  // they would no longer reach it. The loop again ends on unit 0.
  for (uint32_t i = n; i-- > 0;) {
    uint32_t target, name;
    Tex(base, rex::HostPtr(base, layers[i]), target, name);
    state::TextureUnit(ctx, base, i);
    state::Wrap(ctx, base, target, 1);
    state::Filter(ctx, base, target, 1);
    state::TexEnvMode(ctx, base, 0);
    state::Bind(ctx, base, target, 0);
    state::TextureEnabled(ctx, base, target, 0);
  }
}

}  // namespace

// The draw calls SpriteVertexBuild directly while no test or hook stands at it (CallOwn).
REX_GUEST_FUNCTION(addr::kSpriteVertexBuild, SpriteVertexBuild)
REX_GUEST_FUNCTION(addr::kSpriteCommandDraw, SpriteCommandDraw)

}  // namespace game::text_draw
