// One game frame (GameUpdate, then GameDraw) over what runs without a scene: the real frame clock,
// performance timers and registry with 60 registry objects (a third of them fixed-rate), while the
// neighbours that need the game's data or a device (input, resources, screens, sound, models,
// camera, draw queue, frame stage list, the present's swap) are empty functions. The reference is the
// same registry work called directly (update pass and both draw passes), so the ratio is what the
// top level adds around it. Both sides are first checked to step and draw every object alike. The
// phase times of the last frame are reported as counters.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "corvane_bench/ratios.h"
#include "game/assets/addresses.h"
#include "game/graphics/addresses.h"
#include "game/input/addresses.h"
#include "game/models/addresses.h"
#include "game/resources/addresses.h"
#include "game/screens/addresses.h"
#include "game/sound/addresses.h"
#include "game/text_draw/addresses.h"
#include "game/top_level/addresses.h"
#include "game/top_level/frame_layout.h"
#include "game/top_level/registry_layout.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"
#include "rex/runtime.h"

namespace {

namespace tl = game::top_level;
namespace addr = game::top_level::addr;

constexpr uint32_t kObjects = 60;
// The objects' virtual steps: functions of the bench at free addresses of the top level's window.
constexpr uint32_t kSteps = addr::kWindow + 0x3700;
// Each object counts its update steps and draws after its 76-byte base.
constexpr uint32_t kUpdates = tl::registry_object::kSize;
constexpr uint32_t kDraws = kUpdates + 4;

void Nothing(PPCContext&, uint8_t*) {}
void Yes(PPCContext& ctx, uint8_t*) { ctx.r3 = 1; }
void Update(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = uint32_t(ctx.r3);
  rex::Store32(base, object + kUpdates, rex::Load32(base, object + kUpdates) + 1);
  ctx.r3 = 0;
}
void Draw(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = uint32_t(ctx.r3);
  rex::Store32(base, object + kDraws, rex::Load32(base, object + kDraws) + 1);
}

uint32_t g_next = 0, g_end = 0;
void OperatorNew(PPCContext& ctx, uint8_t*) {
  const uint32_t size = (uint32_t(ctx.r3) + 15) & ~15u;
  if (g_end - g_next < size) std::abort();
  ctx.r3 = g_next;
  g_next += size;
}

struct Fixture {
  rex::Runtime runtime;
  PPCContext ctx;
  uint32_t arena = 0;
  uint32_t objects[kObjects] = {};

  Fixture() {
    if (!runtime.Setup(rex::PPCImageInfo{})) std::abort();
    rex::memory::BaseHeap* heap = runtime.memory()->LookupHeap(0x40000000u);
    const uint32_t size = 8u << 20;
    if (!heap->Alloc(size, 0x10000, rex::memory::kAllocationReserve | rex::memory::kAllocationCommit,
                     rex::memory::kProtectRead | rex::memory::kProtectWrite, false, &arena)) {
      std::abort();
    }
    ctx.r1 = arena + (1 << 20) - 0x100;
    g_next = arena + (1 << 20);
    g_end = arena + size;
    rex::runtime::FunctionDispatcher& d = *runtime.dispatcher();
    d.SetFunction(addr::kOperatorNew, &OperatorNew);
    d.SetFunction(addr::kOperatorDelete, &Nothing);
    for (uint32_t a : {game::input::addr::kInputUpdateAll, game::resources::addr::kResourceManagerUpdate,
                       game::screens::addr::kScreenManagerUpdate, game::sound::addr::kSoundLayerUpdate,
                       game::models::addr::kModelSetFrame, game::models::addr::kCameraFrame,
                       game::text_draw::addr::kDrawQueueClearAll, game::text_draw::addr::kFrameStageListRun,
                       game::graphics::addr::kGlSwapBuffers}) {
      d.SetFunction(a, &Nothing);
    }
    const rex::runtime::GuestFunction steps[6] = {&Nothing, &Yes, &Update, &Yes, &Draw, &Draw};
    const uint32_t vtable = Take(32);
    for (uint32_t slot = 0; slot < 6; ++slot) {
      d.SetFunction(kSteps + 4 * slot, steps[slot]);
      rex::Store32(base(), vtable + 4 * slot, kSteps + 4 * slot);
    }
    rex::StoreF32(base(), addr::kFrameClockRatioValue, 1.0f);
    rex::StoreF32(base(), addr::kFrameClockSnapTolerance, 0.001f);
    Call(addr::kFrameClockInit);
    Call(addr::kRegistryManagerAcquire);
    const uint32_t name = Take(16);
    rex::StoreString(base(), name, "bench object");
    for (uint32_t i = 0; i < kObjects; ++i) {
      objects[i] = Take(tl::registry_object::kSize + 16);
      Call(addr::kRegistryObjectConstruct, {objects[i]});
      rex::Store32(base(), objects[i], vtable);
      if (i % 3 == 0) Call(addr::kRegistrySetFixedRate, {objects[i], 1});
      Call(addr::kRegistryAdd, {objects[i], 0, name, i % 5});
    }
    Call(addr::kRegistryUpdateAll);  // every object starts
    Reset();
  }
  uint8_t* base() { return runtime.base(); }
  uint32_t Take(uint32_t n) {
    ctx.r3 = n;
    OperatorNew(ctx, base());
    const uint32_t a = uint32_t(ctx.r3);
    rex::FillGuest(base(), a, 0, n);
    return a;
  }
  void Call(uint32_t address, std::initializer_list<uint64_t> args = {}) {
    rex::CallGuest(ctx, base(), address, args);
  }
  void Reset() {
    for (uint32_t o : objects) rex::Store32(base(), o + kUpdates, 0), rex::Store32(base(), o + kDraws, 0);
  }
  std::string Counts() {
    std::string s;
    for (uint32_t o : objects) {
      s += std::to_string(rex::Load32(base(), o + kUpdates)) + "/" + std::to_string(rex::Load32(base(), o + kDraws)) + " ";
    }
    return s;
  }
  void GameFrame() {
    Call(addr::kGameUpdate);
    Call(addr::kGameDraw);
  }
  void RegistryFrame() {
    Call(addr::kRegistryUpdateAll);
    Call(addr::kRegistryDrawPassA);
    Call(addr::kRegistryDrawPassB);
  }
};

Fixture& Shared() {
  static Fixture* f = [] {
    auto* fixture = new Fixture;
    for (int i = 0; i < 10; ++i) fixture->GameFrame();
    const std::string game = fixture->Counts();
    fixture->Reset();
    for (int i = 0; i < 10; ++i) fixture->RegistryFrame();
    if (fixture->Counts() != game) {
      std::fprintf(stderr, "the game frame and the bare registry frame differ:\n%s\n%s\n", game.c_str(),
                   fixture->Counts().c_str());
      std::abort();
    }
    return fixture;
  }();
  return *f;
}

void BM_GameFrame(benchmark::State& state) {
  Fixture& f = Shared();
  for (auto _ : state) f.GameFrame();
  const char* names[6] = {"input_us", "resources_us", "screens_us", "registry_us", "draw_pass_a_us", "display_us"};
  for (uint32_t i = 0; i < 6; ++i) {
    const uint32_t record = addr::kGameContext + tl::game_context::kPhaseTimes + i * tl::phase_time::kSize;
    state.counters[names[i]] = double(int64_t(rex::Load64(f.base(), record + tl::phase_time::kLastUs)));
  }
}
BENCHMARK(BM_GameFrame);

void BM_RegistryFrame(benchmark::State& state) {
  Fixture& f = Shared();
  for (auto _ : state) f.RegistryFrame();
}
BENCHMARK(BM_RegistryFrame);

}  // namespace

int main(int argc, char** argv) {
  return corvane_bench::RunWithRatios(argc, argv,
                                      {{"BM_GameFrame", "BM_RegistryFrame",
                                        "game frame of 60 registry objects vs the bare registry passes"}});
}
