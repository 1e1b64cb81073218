// The mesh drawing end to end on the software Vulkan driver, through the real GL-style layer, the
// Direct3D 9 stand-ins and the renderer: two views of coloured quads, the second one's quad in the
// blended layer 3, and the pillarbox bars, read back from the presented frame. The renderer's test
// shaders transform by vertex registers 0-3 and draw over the whole frame (they take neither the
// guest's viewport nor its matrices); the quad pass writes its layer ramp into register 0. So the
// ramp's game data is laid to make register 0 the pixel-to-clip row for x (range 0 to 640, bases 0,
// w -1), register 1 is laid as the one for y, and the quads are given in display pixels like the
// bars.
#include <cmath>
#include <cstdlib>

#include "game/graphics/testing/layer_frame_fixture.h"
#include "game/models/addresses.h"
#include "game/models/scene_layout.h"

namespace game::models::testing {
namespace {

using graphics::testing::LayerFrameTest;
using kv_plume::testing::Pixel;
namespace gl = graphics::addr;
namespace qv = quad_vertex;

class SceneFrameTest : public LayerFrameTest {
 protected:
  // A quad over the whole height from x0 to x1 (pixels) in one colour, at four consecutive vertices.
  void LayQuad(uint32_t vertices, uint32_t first, float x0, float x1, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    const float corners[4][2] = {{x0, 0}, {x1, 0}, {x1, 720}, {x0, 720}};
    for (uint32_t k = 0; k < 4; ++k) {
      const uint32_t v = vertices + (first + k) * qv::kSize;
      rex::StoreF32(base(), v, corners[k][0]);
      rex::StoreF32(base(), v + 4, corners[k][1]);
      rex::StoreF32(base(), v + 8, 0.5f);
      LayWords(v + qv::kColour, {ColourWord({0, 0, 0, r, g, b, a})});
      rex::StoreF32(base(), v + qv::kAttribute, 0.5f);
    }
  }
  uint32_t Request(uint32_t flag_word, uint16_t g, uint16_t first) {
    const uint32_t r = Alloc(quad_request::kSize);
    LayWords(r, {flag_word, uint32_t(g) << 16 | first, 0});
    return r;
  }
  uint32_t Params(float ax, float ay, float bx, float by) {
    const uint32_t p = Alloc(view_params::kSize);
    rex::FillGuest(base(), p, 0, view_params::kSize);
    const float v[4] = {ax, ay, bx, by};
    for (uint32_t k = 0; k < 4; ++k) rex::StoreF32(base(), p + 4 * k, v[k]);
    return p;
  }
  static void ExpectNear(const Pixel& got, int r, int g, int b, const char* what) {
    EXPECT_LE(std::abs(int(got.r) - r), 1) << what << " " << got;
    EXPECT_LE(std::abs(int(got.g) - g), 1) << what << " " << got;
    EXPECT_LE(std::abs(int(got.b) - b), 1) << what << " " << got;
  }
};

TEST_F(SceneFrameTest, TwoViewsOfQuadsWithTheBlendedLayerAndPillarboxBars) {
  StartLayer();
  rex::StoreF32(base(), addr::kRampMinRange, -1.0f);
  rex::StoreF32(base(), addr::kRampW, -1.0f);
  const uint32_t row = Alloc(16);
  const float y_row[4] = {0.0f, 2.0f / 720.0f, 0.0f, -1.0f};
  for (uint32_t k = 0; k < 4; ++k) rex::StoreF32(base(), row + 4 * k, y_row[k]);
  Call(gl::kGlProgramEnvParameter4fv, {0x8620, 1, row});
  // PackedColor1 in storage order r, g, b, a; the bars flag set in the block and its saved copy.
  const uint32_t packed = Alloc(4);
  LayWords(packed, {0x2040A0FF});
  rex::Store32(base(), addr::PackedColorPointer(1), packed);
  rex::Store32(base(), addr::kDisplayFitSettings + display_fit::kBarsFlag, 1);
  rex::Store32(base(), addr::kDisplayFitSaved + display_fit::kBarsFlag, 1);
  Call(top_level::addr::kOperatorNew, {scene::kSize});
  const uint32_t s = uint32_t(Result());
  Call(addr::kSceneObjectInit, {s});
  rex::StoreF32(base(), s + scene::kDisplayWidth, 1280.0f);
  rex::StoreF32(base(), s + scene::kDisplayHeight, 720.0f);
  rex::StoreF32(base(), s + scene::kDepthNear, 0.0f);
  rex::StoreF32(base(), s + scene::kDepthFar, 640.0f);
  rex::StoreF32(base(), s + scene::kSourceWidth, 640.0f);
  rex::StoreF32(base(), s + scene::kScaleX, 1.5f);  // a 960-pixel picture: bars of 160
  rex::Store32(base(), addr::kSceneHandle, s);
  constexpr uint8_t kAlpha = 96;
  const uint32_t vertices = Alloc(8 * qv::kSize);
  LayQuad(vertices, 0, 0.0f, 800.0f, 255, 0, 0, 255);
  LayQuad(vertices, 4, 480.0f, 1280.0f, 0, 255, 0, kAlpha);
  // View 0: the viewport (320, 0, 640, 720); view 1: (640, 0, 400, 720).
  const uint32_t view0 = Params(0, 0, 640, 720), view1 = Params(200, 0, 600, 720);
  const uint32_t red = Request(0, 0, 0), green = Request(0x1000, 0x4000, 4);
  Call(gl::kGlBlendFuncSeparate, {0x302, 0x303, 1, 0});
  const Image frame = TwoFrames([&] {
    Call(addr::kSceneFrameReset, {s + scene::kFrame});
    Call(addr::kSceneSetView, {s, view0});
    Call(addr::kSceneSetVertexSource, {s, vertices, 8});
    Call(addr::kSceneAddQuad, {s, red, 1});
    Call(addr::kSceneSetView, {s, view1});
    Call(addr::kSceneAddQuad, {s, green, 1});
    Call(addr::kMeshDrawFrame);
  });
  ASSERT_EQ(frame.width, 1280u);
  const Pixel clear = kv_plume::testing::kClearColor;
  const float a = kAlpha / 255.0f;
  ExpectNear(frame.at(80, 360), 0x20, 0x40, 0xA0, "left bar");
  ExpectNear(frame.at(320, 360), 255, 0, 0, "red alone");
  ExpectNear(frame.at(640, 360), int(std::lround(255 * (1 - a))), int(std::lround(255 * a)), 0,
             "layer 3 blended over the first view's quad");
  ExpectNear(frame.at(1000, 360), int(std::lround(clear.r * (1 - a))), int(std::lround(255 * a + clear.g * (1 - a))),
             int(std::lround(clear.b * (1 - a))), "green over the clear");
  ExpectNear(frame.at(1200, 100), 0x20, 0x40, 0xA0, "right bar");
  ExpectNear(frame.at(1119, 360), int(std::lround(clear.r * (1 - a))), int(std::lround(255 * a + clear.g * (1 - a))),
             int(std::lround(clear.b * (1 - a))), "just left of the right bar");
}

}  // namespace
}  // namespace game::models::testing
