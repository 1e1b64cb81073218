// Render state set through the GL-style layer reaching frames drawn on the software Vulkan driver:
// blending of overlapping quads against the blend computed here, a masked channel, a depth-tested
// pair, and a push and pop around a state change. The quads are client arrays drawn by GlDrawArrays;
// the renderer ignores culling and alpha test by design, which the device-word tests cover.

#include <cmath>
#include <cstdlib>

#include "game/graphics/testing/layer_frame_fixture.h"

namespace game::graphics::testing {
namespace {

using kv_plume::testing::Pixel;
using kv_plume::testing::Vertex;

constexpr uint32_t kGlQuads = 7;
constexpr uint32_t kState = addr::kGlRenderState;

// A quad over the whole height from x0 to x1 at depth z.
std::vector<Vertex> Quad(float x0, float x1, float z, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
  return {{x0, -1, z, r, g, b, a}, {x1, -1, z, r, g, b, a}, {x1, 1, z, r, g, b, a}, {x0, 1, z, r, g, b, a}};
}

// The pixel column of an x in clip space.
uint32_t Column(float x) { return uint32_t((x + 1.0f) * 0.5f * 1280.0f); }

class RenderStateFrameTest : public LayerFrameTest {
 protected:
  // The quads laid one after another as the layer's client arrays; DrawQuad(i) draws quad i.
  void LayQuads(std::initializer_list<std::vector<Vertex>> quads) {
    std::vector<Vertex> all;
    for (const auto& q : quads) all.insert(all.end(), q.begin(), q.end());
    UseClientArrays(all);
  }
  void DrawQuad(uint32_t i) { Call(addr::kGlDrawArrays, {kGlQuads, 4 * i, 4}); }

  static void ExpectNear(const Pixel& got, int r, int g, int b, const char* what) {
    EXPECT_LE(std::abs(int(got.r) - r), 1) << what << " " << got;
    EXPECT_LE(std::abs(int(got.g) - g), 1) << what << " " << got;
    EXPECT_LE(std::abs(int(got.b) - b), 1) << what << " " << got;
  }
};

TEST_F(RenderStateFrameTest, AlphaBlendingOfOverlappingQuads) {
  StartLayer();
  constexpr uint8_t kAlpha = 96;
  LayQuads({Quad(-1.0f, 0.25f, 0.5f, 255, 0, 0), Quad(-0.25f, 1.0f, 0.5f, 0, 255, 0, kAlpha)});
  Call(addr::kGlBlendFuncSeparate, {0x302, 0x303, 1, 0});  // source alpha, one minus source alpha
  Call(addr::kGlEnable, {0x0BE2});
  const Image frame = TwoFrames([&] {
    DrawQuad(0);
    DrawQuad(1);
  });
  ASSERT_EQ(frame.width, 1280u);
  const float a = kAlpha / 255.0f;
  ExpectNear(frame.at(Column(-0.6f), 360), 255, 0, 0, "red alone");
  ExpectNear(frame.at(Column(0.0f), 360), int(std::lround(255 * (1 - a))), int(std::lround(255 * a)), 0, "overlap");
  const Pixel clear = kBackground;
  ExpectNear(frame.at(Column(0.6f), 360), int(std::lround(clear.r * (1 - a))),
             int(std::lround(255 * a + clear.g * (1 - a))), int(std::lround(clear.b * (1 - a))), "green over the clear");
}

TEST_F(RenderStateFrameTest, MaskedChannelKeepsWhatWasThere) {
  StartLayer();
  LayQuads({Quad(-1.0f, 0.0f, 0.5f, 255, 255, 255), Quad(0.0f, 1.0f, 0.5f, 255, 255, 255)});
  const Image frame = TwoFrames([&] {
    Call(addr::kGlColorMaskImpl, {kState, 1, 1, 1, 1});
    DrawQuad(0);
    Call(addr::kGlColorMaskImpl, {kState, 1, 0, 1, 1});  // green masked
    DrawQuad(1);
  });
  ASSERT_EQ(frame.width, 1280u);
  EXPECT_EQ(frame.at(Column(-0.5f), 360), (Pixel{255, 255, 255, 255}));
  const Pixel clear = kBackground;
  EXPECT_EQ(frame.at(Column(0.5f), 360), (Pixel{255, clear.g, 255, 255}));
}

TEST_F(RenderStateFrameTest, DepthTestedPairKeepsTheNearerQuad) {
  setenv("KV_PLUME_DEPTHSTATE", "1", 1);  // restored by the fixture
  StartLayer();
  // Left: near red first, far blue second, depth test on. Right: the same pair with the test off.
  LayQuads({Quad(-1.0f, 0.0f, 0.25f, 255, 0, 0), Quad(-1.0f, 0.0f, 0.75f, 0, 0, 255), Quad(0.0f, 1.0f, 0.25f, 255, 0, 0),
            Quad(0.0f, 1.0f, 0.75f, 0, 0, 255)});
  const Image frame = TwoFrames([&] {
    Call(addr::kGlEnable, {0x0B71});
    Call(addr::kGlDepthFunc, {0x0201});  // GL_LESS
    DrawQuad(0);
    DrawQuad(1);
    Call(addr::kGlDisable, {0x0B71});
    DrawQuad(2);
    DrawQuad(3);
  });
  ASSERT_EQ(frame.width, 1280u);
  EXPECT_EQ(frame.at(Column(-0.5f), 360), (Pixel{0, 0, 255, 255})) << "the far quad failed the test";
  EXPECT_EQ(frame.at(Column(0.5f), 360), (Pixel{255, 0, 0, 255})) << "without the test the later quad covers";
}

TEST_F(RenderStateFrameTest, PushAndPopAroundAStateChangeRestoreThePicture) {
  StartLayer();
  LayQuads({Quad(-1.0f, -0.34f, 0.5f, 200, 100, 50), Quad(-0.34f, 0.34f, 0.5f, 200, 100, 50),
            Quad(0.34f, 1.0f, 0.5f, 200, 100, 50)});
  const Image frame = TwoFrames([&] {
    DrawQuad(0);
    Call(addr::kGlPushAttrib, {0x4000});
    Call(addr::kGlColorMaskImpl, {kState, 0, 1, 1, 1});
    Call(addr::kGlBlendFuncSeparate, {1, 1, 1, 1});
    Call(addr::kGlEnable, {0x0BE2});
    DrawQuad(1);
    Call(addr::kGlPopAttrib);
    DrawQuad(2);
  });
  ASSERT_EQ(frame.width, 1280u);
  const Pixel clear = kBackground;
  EXPECT_EQ(frame.at(Column(-0.67f), 360), (Pixel{50, 100, 200, 255}));
  EXPECT_EQ(frame.at(Column(0.0f), 360), (Pixel{uint8_t(50 + clear.b), uint8_t(100 + clear.g), clear.r, 255}))
      << "red masked, the others added to the clear";
  EXPECT_EQ(frame.at(Column(0.67f), 360), (Pixel{50, 100, 200, 255})) << "the pop gave the picture of before";
  EXPECT_EQ(rex::Load32(base(), layerDevice + guest::kD3DBlendControlOffset), 0x00010001u);
  EXPECT_EQ(rex::Load32(base(), layerDevice + guest::kD3DColorMaskOffset), 0xFu);
}

}  // namespace
}  // namespace game::graphics::testing
