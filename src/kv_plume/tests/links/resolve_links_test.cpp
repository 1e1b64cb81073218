// The program's links from the Direct3D 9 hooks to the renderer, as the program connects them at
// start-up: cache invalidations, resolve flags, resolves and the periodic report reach the renderer
// through the guest's calls, with their registers.

#include <bit>

#include "d3d9_feeds/feeds.h"
#include "kv_plume/testing/draw_fixture.h"
#include "main/host_links.h"
#include "main/host_wiring.h"

namespace kv_plume::testing {
namespace {

constexpr uint32_t kInvalidateGpuCache = 0x82221818u, kResolveEx = 0x8222DA70u, kResolve = 0x8222EBC0u,
                   kSwap = 0x82233C80u;

class ResolveLinksTest : public DrawTest {
 protected:
  void SetUp() override {
    DrawTest::SetUp();
    d3d9_feeds::testing::ResetFeeds();
    corvane::ConnectHost();
  }
};

TEST_F(ResolveLinksTest, InvalidationsAndResolvesThroughTheHooksReachTheRenderer) {
  Call(kInvalidateGpuCache, {device, 0x1A2B3000, 0x4000});
  Call(kInvalidateGpuCache, {device, 0x1A2B3000, 0x4000});
  ASSERT_EQ(state().textures.invalidations.size(), 1u);
  EXPECT_EQ(state().textures.invalidations[0].calls, 2u);
  EXPECT_TRUE(Logged("plume: INVALIDATE GPU CACHE 1A2B3000+0x4000 (new range #1, call #1, frame 0)"));

  // ResolveEx: flags in r4, the clear colour pointer and stencil on the caller's stack, depth in f1.
  const uint32_t colour = Alloc(16);
  LayWords(colour, {std::bit_cast<uint32_t>(0.25f), std::bit_cast<uint32_t>(0.5f), 0, std::bit_cast<uint32_t>(1.0f)});
  const uint32_t r1 = uint32_t(ctx.r1);
  LayWords(r1 + 92, {colour});
  LayWords(r1 + 108, {9});
  ctx.f1 = 0.75;
  Call(kResolveEx, {device, 0x301});
  ASSERT_EQ(state().resolves.flags.size(), 1u);
  EXPECT_EQ(state().resolves.flags[0].flags, 0x301u);
  EXPECT_EQ(state().target.pendingClear.color[0], 0.25f);
  EXPECT_EQ(state().target.pendingClear.color[1], 0.5f);
  EXPECT_EQ(state().target.pendingClear.depth, 0.75f);
  EXPECT_EQ(state().target.pendingClear.stencil, 9u);

  // Resolve: the destination texture in r6, handed on after the body ran.
  Call(kResolve, {device, 0, 0, 0x40123400});
  EXPECT_EQ(state().resolves.entries, 1u);
  EXPECT_TRUE(Logged("plume: RESOLVE entry #1 early-out (enabled=true init=false dest=40123400)"));
}

TEST_F(ResolveLinksTest, TheSwapHookReportsTheRendererEvery1800Swaps) {
  for (uint32_t s = 1; s < 1800; ++s) Call(kSwap, {device});
  EXPECT_EQ(CountLogged("===== plume renderer ("), 0u);
  Call(kSwap, {device});
  EXPECT_TRUE(Logged("===== plume renderer (periodic) ====="));
  EXPECT_TRUE(Logged("===== end plume renderer ====="));
}

// A shell link left empty would silently keep the renderer or a report out of the program.
TEST_F(ResolveLinksTest, TheShellGetsEveryLink) {
  const corvane::HostLinks& l = corvane::Links();
  const std::pair<const char*, bool> links[] = {
      {"plume_disable", bool(l.plume_disable)},
      {"plume_set_host_window", bool(l.plume_set_host_window)},
      {"plume_create_immediate_drawer", bool(l.plume_create_immediate_drawer)},
      {"plume_set_imgui_drawer", bool(l.plume_set_imgui_drawer)},
      {"plume_set_frame_ui_callback", bool(l.plume_set_frame_ui_callback)},
      {"plume_dump", bool(l.plume_dump)},
      {"plume_shutdown", bool(l.plume_shutdown)},
      {"d3d9_trace_dump", bool(l.d3d9_trace_dump)},
      {"shader_dump", bool(l.shader_dump)},
  };
  for (auto [name, set] : links) EXPECT_TRUE(set) << name;
  ClearLog();
  l.shader_dump("shutdown");
  EXPECT_TRUE(Logged("===== shader inventory (shutdown) ====="));
}

}  // namespace
}  // namespace kv_plume::testing
