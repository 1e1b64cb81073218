#pragma once
// The GL-style layer drawing on the software Vulkan driver: the layer started on the platform's device,
// its built-in shaders compiled from test texts whose containers the renderer knows as its
// position-colour shaders, a flip of y as the layer's transform, client arrays laid from
// the renderer fixture's vertices, resolves handed to the renderer, and frames presented through
// GlSwapBuffers.
// Tests that use it also link the renderer's test support (kv_plume_testing) and the Direct3D 9 feeds
// that hand the platform's calls to the renderer.

#include <bit>
#include <optional>
#include <utility>
#include <vector>

#include "d3d9_feeds/feeds.h"
#include "game/graphics/addresses.h"
#include "game/graphics/device_layout.h"
#include "game/graphics/testing/builtin_shaders.h"
#include "game/top_level/addresses.h"
#include "guest/d3d9.h"
#include "guest/imports.h"
#include "kv_plume/texture_heap.h"
#include "kv_plume/testing/draw_fixture.h"
#include "kv_shader_dump/kv_shader_dump.h"

namespace game::graphics::testing {

class LayerFrameTest : public kv_plume::testing::DrawTest {
 protected:
  using Image = kv_plume::testing::Image;
  using Pixel = kv_plume::testing::Pixel;
  using Vertex = kv_plume::testing::Vertex;

  // What the frames show where nothing is drawn: the device set-up clears its colour target to black
  // before the renderer's first frame, and that clear lands on the first frame.
  static constexpr Pixel kBackground = kv_plume::testing::kBlack;

  static constexpr uint32_t kGlFloat = 0x1406, kGlUnsignedByte = 0x1401;
  static constexpr uint32_t kGlVertexArray = 0x8074, kGlColorArray = 0x8076;

  void TearDown() override {
    shaders_.reset();
    kv_plume::SetShaderBlobTableForTest(nullptr);
    kv_shader_dump::SetRendererLinks({});
    d3d9_feeds::SetResolveLinks({});
    DrawTest::TearDown();
  }

  // The layer started, its six built-in programs compiled from the built-in texts of
  // builtin_shaders.h, whose containers the renderer's table maps to its matching shaders unless
  // `knownShaders` is false.
  void StartLayer(bool knownShaders = true) {
    AppWindow();
    ASSERT_TRUE(kv_plume::Init());
    kv_shader_dump::testing::ResetShaderDump();
    kv_shader_dump::SetRendererLinks({&kv_plume::Enabled, &kv_plume::OnShaderCreated});
    // Resolves reach the renderer as they do in the program.
    d3d9_feeds::ResolveLinks resolve;
    resolve.onResolveFlags = &kv_plume::OnResolveFlags;
    resolve.onResolve = &kv_plume::OnResolve;
    d3d9_feeds::SetResolveLinks(resolve);
    constexpr uint32_t kAlloc = addr::kWindow + 0xFF00, kFree = addr::kWindow + 0xFF04;
    UseFakeHeap(kAlloc, kFree);
    UseFakeHeap(game::top_level::addr::kOperatorNew, game::top_level::addr::kOperatorDelete);
    Call(addr::kGlSetAllocHooks, {kAlloc, kFree});

    shaders_.emplace();
    ASSERT_TRUE(shaders_->complete()) << "the renderer has a shader for each built-in text";
    // Without them the renderer knows no shader at all, not even the program's own for the texts.
    if (knownShaders) {
      shaders_->Install();
    } else {
      kv_plume::SetShaderBlobTableForTest(&kNoShaders);
    }
    Call(addr::kGraphicsDeviceSetup);
    ASSERT_EQ(Result(), 1u);
    layerDevice = rex::Load32(base(), addr::kGlDeviceBlock + device_block::kActiveDevice);
    Call(guest::kD3D_InterruptCallback, {0, layerDevice});  // the start-up frame's swap completes
    // Variant k serves draws with k texture units enabled.
    LayBuiltinShaderSources(base(), [this](const char* text) { return Text(text); });
    Call(addr::kGlSetupShaders);
    // The modelview the identity and the projection a flip of y, so the first GlApplyShaderState
    // uploads the combined transform (vertex registers 72-75) and vertices are given in clip space
    // with y = -1 at the top of the frame (the game's matrices put +1 there).
    Call(addr::kGlMatrixMode, {kGlModelview});
    Call(addr::kGlLoadIdentity);
    Call(addr::kGlMatrixMode, {kGlProjection});
    Call(addr::kGlLoadMatrixf, {FlipY()});
    Call(addr::kGlMatrixMode, {kGlModelview});
  }
  // The matrix that negates y (rows as GlLoadMatrixf takes them), in guest memory.
  uint32_t FlipY() {
    const uint32_t m = Alloc(64);
    for (uint32_t k = 0; k < 16; ++k) rex::StoreF32(base(), m + 4 * k, k == 5 ? -1.0f : k % 5 == 0 ? 1.0f : 0.0f);
    return m;
  }
  static constexpr uint32_t kGlModelview = 0x1700, kGlProjection = 0x1701;
  uint32_t Text(const char* text) {
    const uint32_t at = Alloc(16);
    LayString(at, text);
    return at;
  }

  // The colour word as the console's fetch reads it: the bytes of a 32-bit word back to front.
  static uint32_t ColourWord(const Vertex& v) {
    return uint32_t(v.a) << 24 | uint32_t(v.b) << 16 | uint32_t(v.g) << 8 | v.r;
  }

  // The vertices as client arrays: float positions and byte colours, both arrays enabled.
  void UseClientArrays(const std::vector<Vertex>& vertices) {
    const uint32_t positions = Alloc(uint32_t(vertices.size()) * 12), colours = Alloc(uint32_t(vertices.size()) * 4);
    for (uint32_t i = 0; i < vertices.size(); ++i) {
      LayWords(positions + 12 * i, {std::bit_cast<uint32_t>(vertices[i].x), std::bit_cast<uint32_t>(vertices[i].y),
                                    std::bit_cast<uint32_t>(vertices[i].z)});
      LayWords(colours + 4 * i, {ColourWord(vertices[i])});
    }
    Call(addr::kGlEnableClientState, {kGlVertexArray});
    Call(addr::kGlEnableClientState, {kGlColorArray});
    Call(addr::kGlVertexPointer, {3, kGlFloat, 0, positions});
    Call(addr::kGlColorPointer, {4, kGlUnsignedByte, 0, colours});
  }

  // Runs the frame's draws in two frames, each ended by GlSwapBuffers and its vertical blank: the
  // first one's draws make the renderer build their pipelines at its swap. Returns the second frame.
  template <typename Draws>
  Image TwoFrames(Draws&& draws) {
    for (int frame = 0; frame < 2; ++frame) {
      Call(addr::kGlApplyShaderState);
      draws();
      Call(addr::kGlSwapBuffers);
      Call(guest::kD3D_InterruptCallback, {0, layerDevice});
    }
    return Presented();
  }

  std::optional<BuiltinShaderTable> shaders_;
  static constexpr kv_plume::ShaderBlobTable kNoShaders{nullptr, 0, nullptr, 0, nullptr, 0};
  uint32_t layerDevice = 0;
};

}  // namespace game::graphics::testing
