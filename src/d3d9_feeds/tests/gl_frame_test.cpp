// The GL-style layer on the platform's device, end to end on the software Vulkan driver: start-up,
// a clear with the render state's clear colour, and the frame clock's present; the presented frame
// holds that colour.

#include "game/graphics/addresses.h"
#include "game/graphics/device_layout.h"
#include "game/graphics/render_state_layout.h"
#include "game/top_level/addresses.h"
#include "guest/imports.h"
#include "kv_plume/testing/draw_fixture.h"

namespace kv_plume::testing {
namespace {

TEST_F(DrawTest, GlStartUpClearAndTheFrameClocksPresentShowTheClearColour) {
  AppWindow();
  ASSERT_TRUE(Init());
  constexpr uint32_t kAlloc = game::gfx::kWindow + 0xFF00, kFree = game::gfx::kWindow + 0xFF04;
  UseFakeHeap(kAlloc, kFree);
  Call(game::gfx::kGlSetAllocHooks, {kAlloc, kFree});
  Call(game::gfx::kGraphicsDeviceSetup);
  ASSERT_EQ(Result(), 1u);
  const uint32_t device = rex::Load32(base(), game::gfx::kGlDeviceBlock + game::graphics::device_block::kActiveDevice);

  Call(guest::kD3D_InterruptCallback, {0, device});  // the start-up frame's swap completes
  // The renderer opens a frame at its first draw; the layer draws nothing yet, so the test opens it.
  {
    std::lock_guard lock(RendererMutex());
    ASSERT_TRUE(BeginFrame());
  }
  rex::Store32(base(), game::gfx::kGlRenderState + game::graphics::render_state::kPackedClearColor, 0xFF20C040);
  Call(game::gfx::kGlClear, {0x4100});
  Call(game::top_level::addr::kFrameClockPresent);

  const Image frame = Presented();  // blue, green, red, alpha
  ASSERT_EQ(frame.width, 1280u);
  for (uint32_t y = 0; y < frame.height; y += 97) {
    for (uint32_t x = 0; x < frame.width; x += 101) ASSERT_EQ(frame.at(x, y), (Pixel{0x40, 0xC0, 0x20, 255})) << x << "," << y;
  }
  // The depth comes from the render state's clear depth, 1.0 after the defaults.
  EXPECT_TRUE(Logged("plume: CLEAR #2 flags 0x1f target z colour (0.125,0.753,0.251,1.000) z=1.000 stencil=0 "
                     "rect=00000000 (frame 0 open)"));
}

}  // namespace
}  // namespace kv_plume::testing
