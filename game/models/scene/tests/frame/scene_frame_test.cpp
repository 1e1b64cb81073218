// The mesh drawing end to end on the software Vulkan driver, through the real GL-style layer, the
// Direct3D 9 stand-ins and the renderer, read back from the presented frame: two views of coloured
// quads, the second one's quad in the blended layer 3, and the pillarbox bars; and a draw-list object
// drawing the triangle model under the camera. The renderer takes its transform from the layer's
// combined matrix (vertex registers 72-75) and draws over the whole frame target (it does not take
// the guest's viewport): the views' pinhole projection gets a template (game data) and focal lengths
// that make it the display's pixel grid in the plane z = 0, so quads and bars land at their pixels.
#include <cmath>
#include <cstdlib>

#include "game/emu_hooks/addresses.h"
#include "game/graphics/testing/layer_frame_fixture.h"
#include "game/models/addresses.h"
#include "game/models/camera_layout.h"
#include "game/models/model_layout.h"
#include "game/models/scene_layout.h"
#include "game/models/testing/numpy_oracle.h"
#include "game/shared_store/addresses.h"
#include "guest/containers.h"

namespace game::models::testing {
namespace {

using graphics::testing::LayerFrameTest;
using kv_plume::testing::Pixel;

class SceneFrameTest : public LayerFrameTest {
 protected:
  void SetUp() override {
    LayerFrameTest::SetUp();
    // The machine's input ports are not linked: no channel is mirrored.
    FakeAt(emu_hooks::addr::kModeFlagA);
  }
  // A quad over the whole height from x0 to x1 (pixels) in one colour, at four consecutive vertices.
  void LayQuad(uint32_t vertices, uint32_t first, float x0, float x1, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    const float corners[4][2] = {{x0, 0}, {x1, 0}, {x1, 720}, {x0, 720}};
    for (uint32_t k = 0; k < 4; ++k) {
      const uint32_t v = vertices + (first + k) * quad_vertex::kSize;
      rex::StoreF32(base(), v, corners[k][0]);
      rex::StoreF32(base(), v + 4, corners[k][1]);
      rex::StoreF32(base(), v + 8, 0.0f);
      LayWords(v + quad_vertex::kColour, {ColourWord({0, 0, 0, r, g, b, a})});
      rex::StoreF32(base(), v + quad_vertex::kAttribute, 0.5f);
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
  // Game data: the quad pass's modelview, the identity; the projection's template, whose last row
  // gives w = 1 in the plane z = 0 and whose x and y rows move the origin to the top-left corner.
  // With focal lengths 0.5 and -1 on a 640 x 720 source the projection maps (x, y, 0) to the
  // display's pixel (x, y), clip y = +1 at the top.
  const uint32_t identity = Alloc(64), pinhole = Alloc(64);
  for (uint32_t k = 0; k < 16; ++k) rex::StoreF32(base(), identity + 4 * k, k % 5 == 0 ? 1.0f : 0.0f);
  rex::Store32(base(), addr::kDefaultMatrixPointer, identity);
  for (auto [k, v] : {std::pair{3u, -1.0f}, {7u, 1.0f}, {15u, 1.0f}}) rex::StoreF32(base(), pinhole + 4 * k, v);
  rex::Store32(base(), addr::kProjectionTemplatePointer, pinhole);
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
  rex::StoreF32(base(), s + scene::kDepthNear, 1.0f);  // depth 2nf / (n - f) = 2/3 in the plane z = 0
  rex::StoreF32(base(), s + scene::kDepthFar, 0.25f);
  rex::StoreF32(base(), s + scene::kSourceWidth, 640.0f);
  rex::StoreF32(base(), s + scene::kSourceHeight, 720.0f);
  rex::StoreF32(base(), s + scene::kFocalX, 0.5f);
  rex::StoreF32(base(), s + scene::kFocalY, -1.0f);
  rex::StoreF32(base(), s + scene::kScaleX, 1.5f);  // a 960-pixel picture: bars of 160
  rex::Store32(base(), addr::kSceneHandle, s);
  constexpr uint8_t kAlpha = 96;
  const uint32_t vertices = Alloc(8 * quad_vertex::kSize);
  LayQuad(vertices, 0, 0.0f, 800.0f, 255, 0, 0, 255);
  LayQuad(vertices, 4, 480.0f, 1280.0f, 0, 255, 0, kAlpha);
  // View 0: the viewport (320, 0, 640, 720); view 1: (640, 0, 400, 720).
  const uint32_t view0 = Params(0, 0, 640, 720), view1 = Params(200, 0, 600, 720);
  const uint32_t red = Request(0, 0, 0), green = Request(0x1000, 0x4000, 4);
  Call(gfx::kGlBlendFuncSeparate, {0x302, 0x303, 1, 0});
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
  const Pixel clear = kBackground;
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

// A draw-list object draws the triangle model of the model store under the camera: the pass loads
// the camera's projection and view (built by the camera's own routines), the GL-style layer hands
// their product to the renderer's vertex registers 72-75, and the triangle covers the pixels numpy
// projects from its corners through the same two matrices.
TEST_F(SceneFrameTest, TheTriangleModelUnderTheCameraCoversThePixelsNumpyProjects) {
  StartLayer();
  // One colour at the triangle's three corners (packed colours 2-4), material colours for the pass.
  constexpr uint8_t kColour[3] = {40, 200, 120};
  const uint32_t colours = Alloc(0x100);
  for (uint32_t n = 1; n <= 6; ++n) {
    LayWords(colours + 4 * (n - 1), {uint32_t(kColour[0]) << 24 | uint32_t(kColour[1]) << 16 | kColour[2] << 8 | 0xFF});
    rex::Store32(base(), addr::PackedColorPointer(n), colours + 4 * (n - 1));
  }
  for (uint32_t n = 1; n <= 5; ++n) rex::Store32(base(), addr::FloatColorPointer(n), colours + 0x40 + 16 * (n - 1));
  FakeAt(shared_store::addr::kLightSetApplyIndex);
  FakeAt(shared_store::addr::kGlDisableAllLights);

  // The model: the store's triangle (corners (0, 0, 0), (1, 0, 0), (0, 1, 0)) in a GL buffer.
  const uint32_t store = Alloc(16);
  guest::GuestMap(ctx, base(), store, kModelStoreNodeSize).Construct();
  constexpr uint32_t kKey = 0x51;
  Call(addr::kModelBuildTriangle, {store, kKey});
  Call(addr::kModelStoreAcquire, {store, kKey});
  const uint32_t entry = uint32_t(Result());
  const uint32_t buffer = rex::Load32(base(), rex::Load32(base(), entry + model_entry::kGroups));
  ASSERT_EQ(rex::Load32(base(), buffer + mesh_buffer::kDrawCount), 3u);
  ASSERT_EQ(rex::Load32(base(), buffer + mesh_buffer::kPrimitiveMode), 4u);

  // The camera: a perspective of 1280 x 720, a field of view of 1.0, depth 1 to 100; the eye
  // behind the triangle, turned a little about all three axes.
  const uint32_t params = Alloc(projection_params::kSize), projection = Alloc(64), pose = Alloc(camera_pose::kSize);
  const uint32_t view = Alloc(camera_view::kSize);
  const uint32_t zero_template = Alloc(64);
  rex::Store32(base(), addr::kProjectionTemplatePointer, zero_template);
  for (auto [at, v] : {std::pair{projection_params::kWidth, 1280.0f}, {projection_params::kHeight, 720.0f}, {projection_params::kFieldOfView, 1.0f},
                       {projection_params::kNear, 1.0f}, {projection_params::kFar, 100.0f}}) {
    rex::StoreF32(base(), params + at, v);
  }
  Call(addr::kPerspectiveFromParams, {projection, params});
  const float placement[6] = {0.3f, 0.2f, -3.0f, 0.1f, 0.2f, 0.05f};  // eye x, y, z, pitch, yaw, roll
  for (uint32_t k = 0; k < 6; ++k) rex::StoreF32(base(), pose + 4 * k, placement[k]);
  Call(addr::kCameraViewBuild, {view, pose});
  auto copy = [](uint32_t from) {
    return [from](PPCContext& c, uint8_t* b) { rex::CopyToGuest(b, uint32_t(c.r3), rex::HostPtr(b, from), 64); };
  };
  FakeAt(addr::kCameraGetProjection).Does(copy(projection));
  FakeAt(addr::kCameraGetView).Does(copy(view + camera_view::kView));

  // The draw-list object: slot 1 draws the model's vertices (position, normal, colour, as its
  // buffer holds them) from client arrays over the buffer's bytes, with the layer's built-in
  // position-and-colour program: no program of the renderer reads a normal.
  constexpr uint32_t kDrawSlot = 0x8FFE5004;
  const uint32_t table = Alloc(8), object = Alloc(16);
  LayWords(table, {0x8FFE5000, kDrawSlot});
  LayWords(object, {table});
  constexpr uint32_t kArrayBuffer = 0x8892;
  Call(gfx::kGlBindBuffer, {kArrayBuffer, rex::Load32(base(), buffer + mesh_buffer::kVertexBuffer)});
  Call(gfx::kGlMapBuffer, {kArrayBuffer, 0x88B8});
  const uint32_t vertices = uint32_t(Result());
  Call(gfx::kGlUnmapBuffer, {kArrayBuffer});
  Call(gfx::kGlBindBuffer, {kArrayBuffer, 0});
  ASSERT_NE(vertices, 0u);
  constexpr uint32_t kColourOffset = 24;  // after the position and the normal
  FakeAt(kDrawSlot).Does([buffer, vertices](PPCContext& c, uint8_t* b) {
    const uint32_t stride = rex::Load32(b, buffer + mesh_buffer::kStride);
    rex::CallGuest(c, b, gfx::kGlEnableClientState, {kGlVertexArray});
    rex::CallGuest(c, b, gfx::kGlEnableClientState, {kGlColorArray});
    rex::CallGuest(c, b, gfx::kGlVertexPointer, {3, kGlFloat, stride, vertices});
    rex::CallGuest(c, b, gfx::kGlColorPointer, {4, kGlUnsignedByte, stride, vertices + kColourOffset});
    rex::CallGuest(c, b, gfx::kGlApplyShaderState);
    rex::CallGuest(c, b, gfx::kGlDrawArrays, {rex::Load32(b, buffer + mesh_buffer::kPrimitiveMode), 0,
                                             rex::Load32(b, buffer + mesh_buffer::kDrawCount)});
    rex::CallGuest(c, b, gfx::kGlDisableClientState, {kGlVertexArray});
    rex::CallGuest(c, b, gfx::kGlDisableClientState, {kGlColorArray});
  });
  const uint32_t lists = Alloc(draw_lists::kSize);
  Call(addr::kDrawListsInit, {lists});
  guest::GuestList list(ctx, base(), lists, draw_lists::kNodeSize);
  LayWords(list.PushBack() + guest::GuestList::kPayload, {object});
  rex::Store32(base(), addr::kDrawListsPointer, lists);

  const Image frame = TwoFrames([&] { Call(addr::kModelSetDrawFrame); });
  ASSERT_EQ(frame.width, 1280u);
  ASSERT_EQ(frame.height, 720u);

  // numpy: clip = P V v with the matrices as the camera stored them (rows), then the frame's pixels
  // (clip x = -1 at the left edge, y = +1 at the top).
  std::string script = "P = np.array([";
  for (uint32_t k = 0; k < 16; ++k) script += PyFloat(rex::LoadF32(base(), projection + 4 * k)) + ",";
  script += "], dtype=f).reshape(4, 4)\nV = np.array([";
  for (uint32_t k = 0; k < 16; ++k) script += PyFloat(rex::LoadF32(base(), view + camera_view::kView + 4 * k)) + ",";
  script += R"py(], dtype=f).reshape(4, 4)
vals = []
for corner in ((0, 0, 0), (1, 0, 0), (0, 1, 0)):
    c = (P.astype(np.float64) @ V.astype(np.float64)) @ np.array(corner + (1,), dtype=np.float64)
    vals += [(c[0] / c[3] + 1) * 640, (1 - c[1] / c[3]) * 360, c[3]]
out(vals)
)py";
  const auto want = RunNumpy(script);
  if (!want) GTEST_SKIP() << "numpy is not installed";
  ASSERT_EQ(want->size(), 9u);
  float px[3], py[3];
  for (uint32_t k = 0; k < 3; ++k) {
    px[k] = (*want)[3 * k], py[k] = (*want)[3 * k + 1];
    ASSERT_GT((*want)[3 * k + 2], 0.0f) << "corner " << k << " lies in front of the eye";
  }
  // Signed distance of a point from each edge, positive inside whichever way the corners turn.
  const float area = (px[1] - px[0]) * (py[2] - py[0]) - (px[2] - px[0]) * (py[1] - py[0]);
  ASSERT_GT(std::abs(area), 2000.0f) << "the triangle covers a fair part of the frame";
  auto inside_by = [&](float x, float y) {
    float d = 1e9f;
    for (uint32_t k = 0; k < 3; ++k) {
      const uint32_t n = (k + 1) % 3;
      const float ex = px[n] - px[k], ey = py[n] - py[k];
      const float cross = (ex * (y - py[k]) - ey * (x - px[k])) * (area > 0 ? 1.0f : -1.0f);
      d = std::min(d, cross / std::hypot(ex, ey));
    }
    return d;
  };
  const Pixel clear = kBackground;
  int checked_inside = 0, wrong_inside = 0, wrong_outside = 0;
  for (uint32_t y = 1; y < 720; y += 3) {
    for (uint32_t x = 1; x < 1280; x += 3) {
      const float d = inside_by(float(x) + 0.5f, float(y) + 0.5f);
      if (std::abs(d) < 1.5f) continue;  // next to an edge: either way
      const Pixel got = frame.at(x, y);
      const bool in = d > 0;
      const bool ok = in ? (got.r == kColour[0] && got.g == kColour[1] && got.b == kColour[2])
                         : (got.r == clear.r && got.g == clear.g && got.b == clear.b);
      checked_inside += in ? 1 : 0;
      int& wrong = in ? wrong_inside : wrong_outside;
      if (!ok && ++wrong <= 5) ADD_FAILURE() << "(" << x << ", " << y << ") " << (in ? "inside" : "outside") << ": " << got;
    }
  }
  EXPECT_GT(checked_inside, 1000);
  EXPECT_EQ(wrong_inside, 0) << "pixels inside the projected triangle not in its colour";
  EXPECT_EQ(wrong_outside, 0) << "pixels outside it not the background";
}

}  // namespace
}  // namespace game::models::testing
