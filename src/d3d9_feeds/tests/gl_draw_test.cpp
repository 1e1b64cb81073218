// GL-style draws end to end on the software Vulkan driver: the layer's start-up, its built-in
// shaders compiled from test texts whose containers the renderer knows as its position-colour
// shaders, vertex parameters 0-3 as their transform, and triangles, a fan and quads drawn from
// client arrays (through the transient ring and a prebuilt declaration) or from an interleaved buffer
// object (through bank 0 and the declaration bound to its shader), presented by GlSwapBuffers.

#include <bit>
#include <vector>

#include "game/graphics/addresses.h"
#include "game/graphics/device_layout.h"
#include "game/top_level/addresses.h"
#include "guest/d3d9.h"
#include "guest/imports.h"
#include "guest/shader_compiler.h"
#include "kv_plume/shader_blobs.h"
#include "kv_plume/testing/draw_fixture.h"
#include "kv_shader_dump/kv_shader_dump.h"

namespace kv_plume::testing {
namespace {

namespace gl = game::graphics;
constexpr uint32_t kGlFloat = 0x1406, kGlUnsignedByte = 0x1401, kGlArrayBuffer = 0x8892;
constexpr uint32_t kGlTriangles = 4, kGlTriangleFan = 6, kGlQuads = 7;

class GlDrawTest : public DrawTest {
 protected:
  void TearDown() override {
    SetShaderBlobTableForTest(nullptr);
    kv_shader_dump::SetRendererLinks({});
    DrawTest::TearDown();
  }

  // The layer started, its six built-in programs compiled from "vs" (a position and a colour in)
  // and "ps", whose containers the renderer's table maps to its position-colour shaders.
  void StartLayer(bool knownShaders = true) {
    AppWindow();
    ASSERT_TRUE(Init());
    kv_shader_dump::testing::ResetShaderDump();
    kv_shader_dump::SetRendererLinks({&kv_plume::Enabled, &kv_plume::OnShaderCreated});
    constexpr uint32_t kAlloc = gl::addr::kWindow + 0xFF00, kFree = gl::addr::kWindow + 0xFF04;
    UseFakeHeap(kAlloc, kFree);
    UseFakeHeap(game::top_level::addr::kOperatorNew, game::top_level::addr::kOperatorDelete);
    Call(gl::addr::kGlSetAllocHooks, {kAlloc, kFree});

    guest::ShaderDescription vs;
    vs.inputs = {{0, 0}, {10, 0}};
    guest::RegisterShaderDescription("vs", vs);
    const std::vector<uint8_t> vsContainer = guest::ShaderContainerFor("vs"), psContainer = guest::ShaderContainerFor("ps");
    records_[0] = *FindShaderBlob(kVsPositionColor);
    records_[0].key = kv_shader_dump::ContainerHash(vsContainer.data(), vsContainer.size());
    records_[1] = *FindShaderBlob(kPsColor);
    records_[1].key = kv_shader_dump::ContainerHash(psContainer.data(), psContainer.size());
    const ShaderBlobTable& generated = ActiveShaderBlobs();
    table_ = {records_, 2, generated.dxilPool, generated.dxilPoolSize, generated.spirvPool, generated.spirvPoolSize};
    if (knownShaders) SetShaderBlobTableForTest(&table_);

    Call(gl::addr::kGraphicsDeviceSetup);
    ASSERT_EQ(Result(), 1u);
    layerDevice = rex::Load32(base(), gl::addr::kGlDeviceBlock + gl::device_block::kActiveDevice);
    Call(guest::kD3D_InterruptCallback, {0, layerDevice});  // the start-up frame's swap completes
    for (uint32_t i = 0; i < 6; ++i) LayWords(gl::addr::kGlShaderSources + 4 * i, {Text(i % 2 ? "ps" : "vs")});
    LayWords(gl::addr::kGlShaderEntryPoint, {Text("main")});
    Call(gl::addr::kGlSetupShaders);
    // Vertex parameters 0-3: the identity, one row each.
    for (uint32_t r = 0; r < 4; ++r) {
      const uint32_t row = Alloc(16);
      rex::StoreF32(base(), row + 4 * r, 1.0f);
      Call(gl::addr::kGlProgramEnvParameter4fv, {0x8620, r, row});
    }
  }
  uint32_t Text(const char* text) {
    const uint32_t at = Alloc(16);
    LayString(at, text);
    return at;
  }

  // Triangles in red, a fan in green and quads in blue, side by side.
  static std::vector<Vertex> Scene() {
    std::vector<Vertex> all = Band(4, -1.0f, -1.0f / 3, 255, 0, 0);
    for (const auto& part : {Band(5, -1.0f / 3, 1.0f / 3, 0, 255, 0), Band(13, 1.0f / 3, 1.0f, 0, 0, 255)}) {
      all.insert(all.end(), part.begin(), part.end());
    }
    return all;
  }
  // The colour word as the console's fetch reads it: the bytes of a 32-bit word back to front.
  static uint32_t ColourWord(const Vertex& v) {
    return uint32_t(v.a) << 24 | uint32_t(v.b) << 16 | uint32_t(v.g) << 8 | v.r;
  }

  void DrawScene() {
    Call(gl::addr::kGlApplyShaderState);
    Call(gl::addr::kGlDrawArrays, {kGlTriangles, 0, 6});
    Call(gl::addr::kGlDrawArrays, {kGlTriangleFan, 6, 4});
    Call(gl::addr::kGlDrawArrays, {kGlQuads, 10, 4});
  }
  // Two frames: the first one's draws make the renderer build their pipelines at its swap.
  Image TwoFrames() {
    for (int frame = 0; frame < 2; ++frame) {
      DrawScene();
      Call(gl::addr::kGlSwapBuffers);
      Call(guest::kD3D_InterruptCallback, {0, layerDevice});
    }
    return Presented();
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

  ShaderBlobRecord records_[2];
  ShaderBlobTable table_{};
  uint32_t layerDevice = 0;
};

TEST_F(GlDrawTest, ClientArraysOfPositionsAndByteColoursReachThePresentedFrame) {
  StartLayer();
  const std::vector<Vertex> scene = Scene();
  const uint32_t positions = Alloc(uint32_t(scene.size()) * 12), colours = Alloc(uint32_t(scene.size()) * 4);
  for (uint32_t i = 0; i < scene.size(); ++i) {
    LayWords(positions + 12 * i, {std::bit_cast<uint32_t>(scene[i].x), std::bit_cast<uint32_t>(scene[i].y),
                                  std::bit_cast<uint32_t>(scene[i].z)});
    LayWords(colours + 4 * i, {ColourWord(scene[i])});
  }
  Call(gl::addr::kGlEnableClientState, {0x8074});
  Call(gl::addr::kGlEnableClientState, {0x8076});
  Call(gl::addr::kGlVertexPointer, {3, kGlFloat, 0, positions});
  Call(gl::addr::kGlColorPointer, {4, kGlUnsignedByte, 0, colours});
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
  Call(gl::addr::kGlGenBuffers, {1, names});
  Call(gl::addr::kGlBindBuffer, {kGlArrayBuffer, rex::Load32(base(), names)});
  Call(gl::addr::kGlBufferData, {kGlArrayBuffer, uint32_t(scene.size()) * kStride, data, 0x88E4});
  Call(gl::addr::kGlEnableClientState, {0x8074});
  Call(gl::addr::kGlEnableClientState, {0x8076});
  Call(gl::addr::kGlVertexPointer, {3, kGlFloat, kStride, 0});
  Call(gl::addr::kGlColorPointer, {4, kGlUnsignedByte, kStride, 12});  // interleaved: stream 3 stays unbound
  Call(gl::addr::kGlSelectShaderBank, {1});
  ExpectScene(TwoFrames());
}

TEST_F(GlDrawTest, ShadersOfTextsTheRendererDoesNotKnowAreReportedAndTheirDrawsDropped) {
  StartLayer(false);
  // Six vertex shader objects (two per vertex program) and three pixel shaders, each announced.
  EXPECT_EQ(state().shaders.unresolved, 9u);
  EXPECT_EQ(CountLogged("plume: NO PRECOMPILED SHADER for VS container hash"), 6u);
  EXPECT_EQ(CountLogged("plume: NO PRECOMPILED SHADER for PS container hash"), 3u);
  const uint32_t positions = Alloc(14 * 12), colours = Alloc(14 * 4);
  Call(gl::addr::kGlEnableClientState, {0x8074});
  Call(gl::addr::kGlVertexPointer, {3, kGlFloat, 0, positions});
  Call(gl::addr::kGlColorPointer, {4, kGlUnsignedByte, 0, colours});
  TwoFrames();
  EXPECT_EQ(state().draw.draws, 6u);
  EXPECT_EQ(state().frame.drawsRecorded, 0u);
}

}  // namespace
}  // namespace kv_plume::testing
