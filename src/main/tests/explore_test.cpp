// Temporary exploration of the real flow on the sample data (not committed).
#include <cstdio>
#include "main/testing/scene.h"

namespace {
using namespace main_testing;
// Adds nothing to the base fixture; it gives this run a suite name of its own.
class ExploreTest : public SceneTest {};
TEST_F(ExploreTest, RealFlow) {
  Written written;
  std::string error;
  // A failed assertion returns from the test here, before the clock thread below exists, so no
  // joinable thread is left behind.
  ASSERT_TRUE(WriteGameFiles(root_, &written, &error)) << error;
  LayImage(base());
  uint32_t frame = 0, updates = 0;
  const rex::runtime::GuestFunction load_update = TranslatedAt(tl::kGameLoadTaskUpdate);
  // The fake counts the call and then forwards it to the translated function, so the load task
  // still does its work.
  FakeAt(tl::kGameLoadTaskUpdate).Does([&](PPCContext& c, uint8_t* b) { ++updates; load_update(c, b); });
  int last_scene = -2, last_screen = -2, last_kind = -2, last_state = -2;
  const rex::runtime::GuestFunction render = TranslatedAt(tl::kGameFrameCallback);
  FakeAt(tl::kGameFrameCallback).Does([&](PPCContext& c, uint8_t* b) {
    // The real callback runs first, so the values read below are the state that this frame left
    // behind.
    render(c, b);
    ++frame;
    const int scene = int(rex::Load32(b, sa::kScreenManager + m::kScene));
    const int screen = int(rex::Load32(b, sa::kScreenManager + m::kScreen));
    const int kind = int(rex::Load32(b, tl::kOverlayObject + game::top_level::overlay::kKind));
    const int state = int(rex::Load32(b, tl::kGameLoadTask + game::top_level::load_task::kState));
    // Prints on a change of any of the four values, which keeps a long run down to its
    // transitions. The start values of -2 make the first frame print unless the guest holds -2
    // itself.
    if (scene != last_scene || screen != last_screen || kind != last_kind || state != last_state) {
      last_state = state;
      std::printf("frame %u: scene %d screen %d overlay kind %d load state %d\n", frame, scene, screen, kind,
                  int(rex::Load32(b, tl::kGameLoadTask + game::top_level::load_task::kState)));
      last_scene = scene; last_screen = screen; last_kind = kind;
    }
    if (frame % 200 == 0) {
      std::printf("frame %u: loader state %u running %u\n", frame, rex::Load32(b, 0x825029B0), rex::Load8(b, 0x825029B5));
      std::printf("frame %u: load updates %u, set poll %u catalogue poll %u\n", frame, updates,
                  uint32_t(rex::CallGuest(c, b, game::text_draw::addr::kAssetSetPoll, {21})),
                  uint32_t(rex::CallGuest(c, b, game::assets::addr::kAssetCatalogPoll, {19})));
    }
    // The counter rises by one per callback, so this block runs once, at frame 1000, and then asks
    // the title to exit.
    if (frame == 1000) {
      const auto img = Presented();
      std::map<uint32_t, size_t> colours;
      for (uint32_t y = 0; y < img.height; ++y) for (uint32_t x = 0; x < img.width; ++x) {
        const auto p = img.at(x, y);
        colours[uint32_t(p.r) << 16 | uint32_t(p.g) << 8 | p.b]++;
      }
      for (auto [c, n] : colours) std::printf("colour %06X: %zu\n", c, n);
      // The box starts inside out so that the first differing pixel sets all four edges. If every
      // pixel has the background colour 204060, it prints as 9999,9999 - 0,0.
      uint32_t x0 = 9999, y0 = 9999, x1 = 0, y1 = 0;
      for (uint32_t y = 0; y < img.height; ++y) for (uint32_t x = 0; x < img.width; ++x) {
        const auto p = img.at(x, y);
        if ((uint32_t(p.r) << 16 | uint32_t(p.g) << 8 | p.b) != 0x204060) { x0 = std::min(x0, x); y0 = std::min(y0, y); x1 = std::max(x1, x); y1 = std::max(y1, y); }
      }
      std::printf("box %u,%u - %u,%u\n", x0, y0, x1, y1);
      rex::CallGuest(c, b, tl::kRequestExit);
    }
  });
  FakeAt(game::services::addr::kLaunchTitle).Does([](PPCContext& c, uint8_t* b) {
    guest::RunExitSequence(c, b, false);
    guest::EndTitle(guest::TitleEndKind::kTerminateTitle, 0);
  });
  std::atomic<bool> ended{false};
  std::thread clock([&] {
    while (!ended.load()) {
      // Time moves on when a sleeper is waiting for it. The flag is tested again after the wait
      // because the title may have ended meanwhile.
      rex::thread::WaitForFakeSleepers(1);
      if (ended.load()) break;
      rex::chrono::Clock::AdvanceFake(1'000'000);
    }
  });
  corvane::ConnectHost();
  AppWindow();
  kv_plume::Init();
  if (std::unique_ptr<rex::system::IGraphicsSystem> gpu = rex::system::LoadGpuPlugin("plume")) {
    // The system is installed if setup returns 0; otherwise the pointer destroys it at the end of
    // this block.
    if (gpu->SetupGuestGpu(&dispatcher(), &kernel()) == 0) rex::system::SetGraphicsSystem(std::move(gpu));
  }
  guest::RunTitle(ctx, base(), {"corvane"});
  rex::system::SetGraphicsSystem(nullptr);
  // Set before the clock leaves fake mode and before the join, so that the thread finds it true
  // when its wait returns and leaves the loop.
  ended.store(true);
  rex::chrono::Clock::SetFake(false);
  clock.join();
  rex::chrono::Clock::SetFake(true);
  for (const auto& line : LogLines()) {
    // The search is case sensitive: a line with "Error" alone is not printed.
    if (line.text.find("not built") != std::string::npos || line.text.find("error") != std::string::npos) std::printf("LOG %s\n", line.text.c_str());
  }
}
}  // namespace
