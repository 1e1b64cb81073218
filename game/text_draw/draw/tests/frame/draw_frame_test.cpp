// The draw queue end to end on the software Vulkan driver: commands filed into the queue, flushed by
// the frame stage list through the GL-style layer, and the presented frame compared with the same
// rectangles drawn by Pillow.
#include <algorithm>
#include <map>
#include <cstdio>
#include <string>

#include "game/bridges/addresses.h"
#include "game/graphics/testing/layer_frame_fixture.h"
#include "game/graphics/testing/pillow_frame.h"
#include "game/models/addresses.h"
#include "game/text_draw/addresses.h"
#include "game/text_draw/draw_layout.h"
#include "guest/containers.h"

namespace game::text_draw::testing {
namespace {

using graphics::testing::HasPillow;

constexpr uint32_t kW = kv_plume::kFrameWidth, kH = kv_plume::kFrameHeight;

struct Rect {
  float x, y, w, h;  // in clip space, y = -1 the top row
  uint8_t r, g, b;
  uint32_t slot;
};

class DrawFrameTest : public graphics::testing::LayerFrameTest {
 protected:
  void SetUp() override {
    LayerFrameTest::SetUp();
    for (uint32_t a : {bridges::addr::kPostEffectSetup, bridges::addr::kPostEffectBegin, bridges::addr::kPostEffectEnd,
                       bridges::addr::kPostEffectDraw, bridges::addr::kPostEffectRelease, models::addr::kMeshDrawFrame,
                       models::addr::kModelSetDrawFrame}) {
      FakeAt(a);
    }
    FakeAt(bridges::addr::kPostEffectGet).Returns(0);
    // The queue passes load the camera's 2D matrix as the projection: here a flip of y, so the
    // rectangles are given in clip space with y = -1 at the top row.
    FakeAt(models::addr::kCameraGetMatrix).Does([](PPCContext& c, uint8_t* b) {
      for (uint32_t i = 0; i < 16; ++i) rex::StoreF32(b, uint32_t(c.r3) + 4 * i, i == 5 ? -1.0f : i % 5 == 0 ? 1.0f : 0.0f);
    });
    FakeAt(top_level::addr::kHeapDeferFrees);
    FakeAt(top_level::addr::kHeapFlushFrees);
    LayWords(addr::kDrawBlendTable, {1, 0, 1, 0});  // row 0: the source replaces
    rex::StoreF32(base(), addr::kDrawThreshold, 0.001f);
    rex::StoreF32(base(), addr::kClearColourScale, 1.0f / 255.0f);
  }

  void File(const Rect& r) {
    const uint32_t record = Alloc(quad::kRecordSize);
    for (uint32_t i = 0; i < 4; ++i) rex::StoreF32(base(), record + 4 * i, (&r.x)[i]);
    LayWords(record + quad::kBlend, {0, uint32_t(r.r) << 24 | uint32_t(r.g) << 16 | uint32_t(r.b) << 8 | 0xFF, 16});
    Call(addr::kDrawQueueAddQuad, {record, r.slot, 0, 0});
  }

  // The frame against Pillow's picture of the rectangles in slot order over the clear stage's
  // background (the background word's colour).
  void ExpectPillow(const Image& frame, const std::vector<Rect>& rects) {
    std::vector<Rect> order = rects;
    std::stable_sort(order.begin(), order.end(), [](const Rect& a, const Rect& b) { return a.slot < b.slot; });
    std::vector<graphics::testing::PixelRect> pixels;
    for (const Rect& r : order) {
      pixels.push_back({Px(r.x, kW), Px(r.y, kH), Px(r.x + r.w, kW), Px(r.y + r.h, kH), r.r, r.g, r.b});
    }
    graphics::testing::ExpectFrameMatchesPillow(
        frame, graphics::testing::ClearStageColour(rex::Load32(base(), gfx::kBackgroundColorWord)), pixels);
  }

  static int Px(float v, uint32_t size) { return int(std::lround((v + 1.0f) * 0.5f * float(size))); }
};

TEST_F(DrawFrameTest, QuadsFlushedByTheStageListMatchPillow) {
  if (!HasPillow()) GTEST_SKIP() << "Pillow is not installed";
  StartLayer();
  Call(gfx::kSharedWordSet, {0x20406000});
  Call(addr::kFrameStageListInit);
  // Slot order decides the overlap: the red quad of slot 9 lies over the green one of slot 4 filed after it.
  const std::vector<Rect> rects = {{-0.5f, -0.5f, 1.0f, 0.5f, 200, 30, 40, 9},
                                   {-0.75f, -0.75f, 0.75f, 1.25f, 20, 180, 60, 4},
                                   {0.25f, 0.25f, 0.5f, 0.5f, 250, 240, 10, 12}};
  const Image frame = TwoFrames([&] {
    Call(addr::kDrawQueueClearAll);
    for (const Rect& r : rects) File(r);
    Call(addr::kFrameStageListRun);
  });
  ASSERT_EQ(frame.width, kW);
  ASSERT_EQ(frame.height, kH);

  ExpectPillow(frame, rects);
}

// A one-colour texture from the texture cache, drawn as a one-layer sprite and as a batch of two
// glyphs; white vertices keep the texture's colour.
TEST_F(DrawFrameTest, SpritesAndAGlyphBatchFlushedByTheStageListMatchPillow) {
  if (!HasPillow()) GTEST_SKIP() << "Pillow is not installed";
  StartLayer();
  Call(gfx::kTextureCacheInit);
  constexpr uint32_t kSide = 8, kKey = 0x00710001;
  const uint32_t pixels = Alloc(kSide * kSide * 4 * 2);
  for (uint32_t i = 0; i < kSide * kSide * 2; ++i) LayWords(pixels + 4 * i, {0x5AA05AFF});  // red and blue alike: 90, 160, 90
  rex::CallGuestWithStack(ctx, base(), gfx::kTexCacheAcquire, {0x700001, 0x8058, kSide, kSide, pixels, 0});
  const uint32_t texture = uint32_t(Result());
  ASSERT_NE(texture, 0u);
  FakeAt(addr::kAssetSetGetTexture).Does([=](PPCContext& c, uint8_t*) { c.r3 = uint32_t(c.r3) == kKey ? texture : 0; });
  FakeAt(addr::kAssetSetGetSprite).Returns(0);
  LayWords(addr::kDrawWrapTable, {0x812F, 0x812F});
  LayWords(addr::kDrawFilterTable, {0x2600, 0x2600});
  Call(addr::kFrameStageListInit);

  auto sprite = [&](float x, float y, float w, float h, uint32_t slot) {
    const uint32_t d = Alloc(sprite_desc::kSize);
    LayWords(d, {kKey | 0x10000});
    for (uint32_t i = 0; i < 4; ++i) rex::StoreF32(base(), d + sprite_desc::kSource + 4 * i, i < 2 ? 0.0f : float(kSide));
    LayWords(d + sprite_desc::kBlend, {0, 1, 1, 0, 0});
    const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (uint32_t i = 0; i < 16; ++i) rex::StoreF32(base(), d + sprite_desc::kBase + 4 * i, m[i]);
    const float place[12] = {x, y, 0, 0, 0, 0, w / kSide, h / kSide, 1, 0, 0, 0};
    for (uint32_t i = 0; i < 12; ++i) rex::StoreF32(base(), d + sprite_desc::kTranslation + 4 * i, place[i]);
    LayWords(d + sprite_desc::kColour, {0xFFFFFFFF, 16, 16, 0});
    Call(addr::kDrawQueueAddDesc, {d, slot, 0, 0});
  };
  auto batch = [&](std::vector<std::array<float, 4>> glyphs, uint32_t slot) {
    const uint32_t d = Alloc(batch_desc::kSize);
    LayWords(d, {kKey | 0x10000, 0});
    guest::GuestVector v(ctx, base(), d + batch_desc::kVertices, batch_vertex::kSize);
    v.Construct();
    for (const auto& g : glyphs) {
      const float corners[4][4] = {{g[0], g[1], 0, 0}, {g[0], g[1] + g[3], 0, kSide}, {g[0] + g[2], g[1] + g[3], kSide, kSide},
                                   {g[0] + g[2], g[1], kSide, 0}};
      for (const auto& c : corners) {
        uint8_t e[batch_vertex::kSize];
        const float f[5] = {c[0], c[1], 0.0f, c[2], c[3]};
        for (int k = 0; k < 5; ++k) rex::StoreBE32(e + 4 * k, std::bit_cast<uint32_t>(f[k]));
        e[20] = e[21] = e[22] = e[23] = 255;
        v.PushBack(e);
      }
    }
    const float place[9] = {0, 0, 0, 0, 0, 0, 1, 1, 1};
    for (uint32_t i = 0; i < 9; ++i) rex::StoreF32(base(), d + batch_desc::kTranslation + 4 * i, place[i]);
    LayWords(d + batch_desc::kBlend, {0, 0, 16, 0});
    Call(addr::kDrawQueueAddQuadBatch, {d, slot, 0, 0});
  };

  const std::vector<Rect> rects = {{-0.9f, -0.9f, 0.6f, 0.8f, 90, 160, 90, 5},   // one-layer sprite
                                   {0.3f, 0.2f, 0.2f, 0.5f, 90, 160, 90, 7},     // glyph 1
                                   {0.6f, 0.2f, 0.3f, 0.4f, 90, 160, 90, 7},     // glyph 2
                                   {-0.8f, 0.3f, 0.5f, 0.5f, 200, 30, 40, 8}};    // a quad over nothing
  const Image frame = TwoFrames([&] {
    Call(addr::kDrawQueueClearAll);
    sprite(rects[0].x, rects[0].y, rects[0].w, rects[0].h, 5);
    batch({{rects[1].x, rects[1].y, rects[1].w, rects[1].h}, {rects[2].x, rects[2].y, rects[2].w, rects[2].h}}, 7);
    File(rects[3]);
    Call(addr::kFrameStageListRun);
  });
  ASSERT_EQ(frame.width, kW);
  ExpectPillow(frame, rects);
}

// A two-layer sprite: the head on unit 0 and the last (geometry) layer on unit 1, both with the
// default environment (each unit modulates what comes before it), so the frame shows head texel x
// last texel x the head's colour. The head is placed at twice the last layer's scale with its source
// moved by (2, 1) texels, so the drawn rectangle samples only texels 2-5 x 1-4 of its texture while
// the last layer's whole texture spans it. Pillow crops and scales the two textures, numpy multiplies
// them and the colour.
TEST_F(DrawFrameTest, ATwoLayerSpriteShowsBothTexturesMultipliedAsPillowComposesThem) {
  if (!HasPillow() || !rex::testing::RunCommand("/usr/bin/python3 -c 'import numpy' 2>/dev/null")) {
    GTEST_SKIP() << "Pillow or numpy is not installed";
  }
  StartLayer();
  Call(gfx::kTextureCacheInit);
  constexpr uint32_t kSide = 8, kHeadKey = 0x00710001, kLastKey = 0x00710002;  // bit 16: a texture, no sprite
  // Texels as the cache's RGBA8 upload takes them (B, G, R, A bytes), rows from the top; every texel
  // of each texture differs from its neighbours. `channel` gives red (0), green (1) and blue (2).
  auto texels = [](auto channel) {
    std::vector<uint8_t> t;
    for (uint32_t y = 0; y < kSide; ++y) {
      for (uint32_t x = 0; x < kSide; ++x) {
        for (int k : {2, 1, 0}) t.push_back(uint8_t(channel(x, y, k)));
        t.push_back(255);
      }
    }
    return t;
  };
  const std::vector<uint8_t> head_texels = texels([](uint32_t x, uint32_t y, int k) {
    return k == 0 ? 30 + 28 * x : k == 1 ? 240 - 25 * y : 90 + 20 * ((x + 2 * y) % 8);
  });
  const std::vector<uint8_t> last_texels = texels([](uint32_t x, uint32_t y, int k) {
    return k == 0 ? 255 - 20 * y : k == 1 ? 60 + 24 * x : 200 - 18 * ((3 * x + y) % 8);
  });
  std::map<uint32_t, uint32_t> textures;
  for (const auto& [key, data] : {std::pair{kHeadKey, &head_texels}, std::pair{kLastKey, &last_texels}}) {
    const uint32_t pixels = Alloc(uint32_t(data->size()));
    rex::CopyToGuest(base(), pixels, data->data(), data->size());
    rex::CallGuestWithStack(ctx, base(), gfx::kTexCacheAcquire, {0x700000 | (key & 0xFF), 0x8058, kSide, kSide, pixels, 0});
    textures[key] = uint32_t(Result());
    ASSERT_NE(textures[key], 0u);
  }
  FakeAt(addr::kAssetSetGetTexture).Does([=](PPCContext& c, uint8_t*) {
    const auto it = textures.find(uint32_t(c.r3));
    c.r3 = it == textures.end() ? 0 : it->second;
  });
  FakeAt(addr::kAssetSetGetSprite).Returns(0);
  LayWords(addr::kDrawWrapTable, {0x812F, 0x812F});
  LayWords(addr::kDrawFilterTable, {0x2600, 0x2600});
  Call(addr::kFrameStageListInit);

  // Both layers start at (-0.5, -0.5); the last one spans 1.0 x 1.0 of clip space.
  constexpr float kLastScale = 1.0f / kSide, kHeadScale = 2.0f / kSide;
  constexpr uint8_t kColour[3] = {250, 220, 180};
  auto desc = [&](uint32_t key, float scale, float sx, float sy, uint32_t next) {
    const uint32_t d = Alloc(sprite_desc::kSize);
    LayWords(d, {key});
    const float source[4] = {sx, sy, float(kSide), float(kSide)};
    for (uint32_t i = 0; i < 4; ++i) rex::StoreF32(base(), d + sprite_desc::kSource + 4 * i, source[i]);
    LayWords(d + sprite_desc::kBlend, {0, 1, 1, 0, 0});
    for (uint32_t i = 0; i < 16; ++i) rex::StoreF32(base(), d + sprite_desc::kBase + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
    const float place[12] = {-0.5f, -0.5f, 0, 0, 0, 0, scale, scale, 1, 0, 0, 0};
    for (uint32_t i = 0; i < 12; ++i) rex::StoreF32(base(), d + sprite_desc::kTranslation + 4 * i, place[i]);
    LayWords(d + sprite_desc::kColour,
             {uint32_t(kColour[0]) << 24 | uint32_t(kColour[1]) << 16 | uint32_t(kColour[2]) << 8 | 0xFF, 16, 16, next});
    return d;
  };
  const Image frame = TwoFrames([&] {
    Call(addr::kDrawQueueClearAll);
    Call(addr::kSpriteCommandCreate, {desc(kLastKey, kLastScale, 0, 0, 0)});
    const uint32_t last = uint32_t(Result());
    Call(addr::kDrawQueueAddDesc, {desc(kHeadKey, kHeadScale, 2, 1, last), 5, 0, 0});
    Call(addr::kFrameStageListRun);
  });
  ASSERT_EQ(frame.width, kW);

  constexpr const char* kCompose = R"(
import sys
import numpy as np
from PIL import Image
v = sys.stdin.read().split()
w, h, x0, y0, x1, y1 = [int(x) for x in v[:6]]
bg, colour = tuple(int(x) for x in v[6:9]), tuple(int(x) for x in v[9:12])
side = int(v[12])
head = Image.frombytes('RGBA', (side, side), bytes.fromhex(v[13]), 'raw', 'BGRA').convert('RGB')
last = Image.frombytes('RGBA', (side, side), bytes.fromhex(v[14]), 'raw', 'BGRA').convert('RGB')
size = (x1 - x0, y1 - y0)
head = head.crop((2, 1, 6, 5)).resize(size, Image.NEAREST)
last = last.resize(size, Image.NEAREST)
product = np.asarray(head, float) * np.asarray(last, float) * np.array(colour, float) / (255.0 * 255.0)
img = Image.new('RGB', (w, h), bg)
img.paste(Image.fromarray(np.rint(product).astype(np.uint8)), (x0, y0))
sys.stdout.buffer.write(img.tobytes())
)";
  const int x0 = Px(-0.5f, kW), y0 = Px(-0.5f, kH), x1 = Px(0.5f, kW), y1 = Px(0.5f, kH);
  auto hex = [](const std::vector<uint8_t>& bytes) {
    std::string out;
    char two[3];
    for (uint8_t b : bytes) {
      std::snprintf(two, sizeof two, "%02x", b);
      out += two;
    }
    return out;
  };
  const auto bg = graphics::testing::ClearStageColour(rex::Load32(base(), gfx::kBackgroundColorWord));
  std::string in = std::to_string(kW) + " " + std::to_string(kH);
  for (int n : {x0, y0, x1, y1, int(bg.r), int(bg.g), int(bg.b), int(kColour[0]), int(kColour[1]), int(kColour[2])}) {
    in += " " + std::to_string(n);
  }
  in += " " + std::to_string(kSide) + " " + hex(head_texels) + " " + hex(last_texels);
  const auto want = game::support::testing::RunPython(kCompose, in);
  ASSERT_TRUE(want.ok);
  // Texel edges of the last layer (eight across) hold those of the head (four across).
  std::vector<int> columns, rows;
  for (uint32_t i = 0; i <= kSide; ++i) {
    columns.push_back(x0 + int(std::lround(double(x1 - x0) * i / kSide)));
    rows.push_back(y0 + int(std::lround(double(y1 - y0) * i / kSide)));
  }
  // The driver multiplies in single precision: within one step of the rounded exact product.
  graphics::testing::ExpectFrameMatchesPicture(frame, want.out, columns, rows, 1);
}

}  // namespace
}  // namespace game::text_draw::testing
