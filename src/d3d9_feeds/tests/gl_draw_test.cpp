// GL-style draws end to end on the software Vulkan driver: the layer's start-up, its built-in
// shaders compiled from test texts whose containers the renderer knows as its position-colour
// shaders, vertex parameters 0-3 as their transform, and triangles, a fan and quads drawn from
// client arrays (through the transient ring and a prebuilt declaration) or from an interleaved buffer
// object (through bank 0 and the declaration bound to its shader), presented by GlSwapBuffers.

#include <bit>
#include <vector>

#include "game/graphics/testing/layer_frame_fixture.h"

namespace kv_plume::testing {
namespace {

constexpr uint32_t kGlArrayBuffer = 0x8892;
constexpr uint32_t kGlTriangles = 4, kGlTriangleFan = 6, kGlQuads = 7;

class GlDrawTest : public game::graphics::testing::LayerFrameTest {
 protected:
  // Triangles in red, a fan in green and quads in blue, side by side.
  static std::vector<Vertex> Scene() {
    std::vector<Vertex> all = Band(4, -1.0f, -1.0f / 3, 255, 0, 0);
    for (const auto& part : {Band(5, -1.0f / 3, 1.0f / 3, 0, 255, 0), Band(13, 1.0f / 3, 1.0f, 0, 0, 255)}) {
      all.insert(all.end(), part.begin(), part.end());
    }
    return all;
  }

  Image TwoFrames() {
    return LayerFrameTest::TwoFrames([&] {
      Call(game::gfx::kGlDrawArrays, {kGlTriangles, 0, 6});
      Call(game::gfx::kGlDrawArrays, {kGlTriangleFan, 6, 4});
      Call(game::gfx::kGlDrawArrays, {kGlQuads, 10, 4});
    });
  }
  void ExpectScene(const Image& frame) {
    ASSERT_EQ(frame.width, 1280u);
    for (uint32_t y : {100u, 360u, 620u}) {
      EXPECT_EQ(frame.at(213, y), (Pixel{0, 0, 255, 255})) << "triangles at y " << y;
      EXPECT_EQ(frame.at(640, y), (Pixel{0, 255, 0, 255})) << "fan at y " << y;
      EXPECT_EQ(frame.at(1066, y), (Pixel{255, 0, 0, 255})) << "quads at y " << y;
    }
    EXPECT_EQ(state().shaders.unresolved, 0u);
  }
};

TEST_F(GlDrawTest, ClientArraysOfPositionsAndByteColoursReachThePresentedFrame) {
  StartLayer();
  UseClientArrays(Scene());
  ExpectScene(TwoFrames());
  EXPECT_EQ(state().draw.draws, 6u);
}

TEST_F(GlDrawTest, AnInterleavedBufferDrawsThroughBankZero) {
  StartLayer();
  const std::vector<Vertex> scene = Scene();
  const uint32_t data = Alloc(uint32_t(scene.size()) * kStride), names = Alloc(4);
  for (uint32_t i = 0; i < scene.size(); ++i) {
    LayWords(data + kStride * i, {std::bit_cast<uint32_t>(scene[i].x), std::bit_cast<uint32_t>(scene[i].y),
                                  std::bit_cast<uint32_t>(scene[i].z), ColourWord(scene[i])});
  }
  Call(game::gfx::kGlGenBuffers, {1, names});
  Call(game::gfx::kGlBindBuffer, {kGlArrayBuffer, rex::Load32(base(), names)});
  Call(game::gfx::kGlBufferData, {kGlArrayBuffer, uint32_t(scene.size()) * kStride, data, 0x88E4});
  Call(game::gfx::kGlEnableClientState, {kGlVertexArray});
  Call(game::gfx::kGlEnableClientState, {kGlColorArray});
  Call(game::gfx::kGlVertexPointer, {3, kGlFloat, kStride, 0});
  Call(game::gfx::kGlColorPointer, {4, kGlUnsignedByte, kStride, 12});  // interleaved: stream 3 stays unbound
  Call(game::gfx::kGlSelectShaderBank, {1});
  ExpectScene(TwoFrames());
}

TEST_F(GlDrawTest, ShadersOfTextsTheRendererDoesNotKnowAreReportedAndTheirDrawsDropped) {
  StartLayer(false);
  // Six vertex shader objects (two per vertex program) and three pixel shaders, each announced.
  EXPECT_EQ(state().shaders.unresolved, 9u);
  EXPECT_EQ(CountLogged("plume: NO PRECOMPILED SHADER for VS container hash"), 6u);
  EXPECT_EQ(CountLogged("plume: NO PRECOMPILED SHADER for PS container hash"), 3u);
  const uint32_t positions = Alloc(14 * 12), colours = Alloc(14 * 4);
  Call(game::gfx::kGlEnableClientState, {kGlVertexArray});
  Call(game::gfx::kGlVertexPointer, {3, kGlFloat, 0, positions});
  Call(game::gfx::kGlColorPointer, {4, kGlUnsignedByte, 0, colours});
  TwoFrames();
  EXPECT_EQ(state().draw.draws, 6u);
  EXPECT_EQ(state().frame.drawsRecorded, 0u);
}

}  // namespace
}  // namespace kv_plume::testing
