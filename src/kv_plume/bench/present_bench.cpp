// Frames presented per second through the renderer, headless on Mesa's software Vulkan driver: an
// empty frame, and the same frame with a Dear ImGui overlay drawn over it.

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <imgui.h>

#include "kv_plume/internal.h"
#include "plume/lavapipe.h"

namespace {

class Panel : public rex::ui::ImGuiDialog {
 public:
  using rex::ui::ImGuiDialog::ImGuiDialog;
  void OnDraw(ImGuiIO&) override {
    ImGui::SetNextWindowPos(ImVec2(10, 10));
    ImGui::Begin("bench");
    for (int i = 0; i < 20; ++i) ImGui::Text("line %d of the overlay", i);
    ImGui::End();
  }
};

struct Renderer {
  Renderer() {
    plume::testing::UseLavapipe();
    rex::LogConfig quiet;
    quiet.level = "off";
    rex::ConfigureLogging(quiet);
    SDL_InitSubSystem(SDL_INIT_VIDEO);
    window = SDL_CreateWindow("bench", 0, 0, 1280, 720, SDL_WINDOW_SHOWN);
    kv_plume::SetHostWindow(window);
    // A failed Init does not stop construction; each benchmark reads ok before its loop and skips
    // itself.
    ok = kv_plume::Init();
    drawer = kv_plume::CreateImmediateDrawer();
    imgui.SetImmediateDrawer(drawer.get());
  }
  SDL_Window* window = nullptr;
  bool ok = false;
  std::unique_ptr<rex::ui::ImmediateDrawer> drawer;
  // Declaration order matters: the panel takes this drawer's address, and reverse destruction ends
  // panel and ImGui drawer before the immediate drawer set on it.
  rex::ui::ImGuiDrawer imgui{nullptr, 64};
  Panel panel{&imgui};
};

// Built on the first call, which both benchmarks make ahead of their timed loops, so setup stays
// out of the figures.
Renderer& TheRenderer() {
  static Renderer r;
  return r;
}

// Opens a frame without recording draws, and releases the renderer mutex before the swap.
void Frame() {
  {
    std::lock_guard lock(kv_plume::RendererMutex());
    kv_plume::BeginFrame();
  }
  kv_plume::OnSwap();
}

void BM_EmptyFrame(benchmark::State& state) {
  Renderer& r = TheRenderer();
  if (!r.ok) return state.SkipWithError("no Vulkan device");
  kv_plume::SetImGuiDrawer(nullptr);
  for (auto _ : state) Frame();
  // The rate divides by wall time because of UseRealTime: 600 iterations in 2 s give 300.
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FrameWithOverlay(benchmark::State& state) {
  Renderer& r = TheRenderer();
  if (!r.ok) return state.SkipWithError("no Vulkan device");
  kv_plume::SetImGuiDrawer(&r.imgui);
  for (auto _ : state) Frame();
  kv_plume::SetImGuiDrawer(nullptr);
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FrameWithOverlay)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
