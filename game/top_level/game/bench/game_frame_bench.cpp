// One game frame (GameUpdate, then GameDraw) over what runs without a scene: the real frame clock,
// performance timers and registry with 60 registry objects (a third of them fixed-rate), while the
// neighbours that need the game's data or a device (input, resources, screens, sound, models,
// camera, draw queue, frame stage list, the present's swap) are empty functions. The reference is the
// same registry work called directly (update pass and both draw passes), so the ratio is what the
// top level adds around it. Both sides are first checked to step and draw every object alike. The
// phase times of the last frame are reported as counters.
//
// The second form is one game frame in the steady state of the whole program's synthetic scene
// (main/testing/scene.h): every module linked, the game-data folder loaded, the machine task
// running its program, the overlay up. The scene runs once before the benchmarks; each frame of its
// test screen after a settling time is timed in thread CPU time (GameUpdate and GameDraw together,
// and the phases they run), and the benchmark reports those frames' times as its iterations, the
// phases' means as counters, and prints the mean against the goal of 2 ms. The GPU plug-in's
// vertical blanks retire the swaps, as in the program; the presents that still ran out of polls
// before one came are counted.
//
// The third form is one frame of the program itself on the sample game data: its own title screen
// (no screen of the bench's), reached through the game's load, with the emulated machine running,
// the frames recorded, submitted and presented on the software Vulkan driver, on the real clock at
// the game's own pace (on the fake clock the threads that sleep would run ahead of the frames and
// the process's time per frame would mean nothing). Each title frame after
// a settling time is timed twice: the guest main thread's CPU time from GameUpdate to the end of
// GameDraw, and the whole process's CPU time from one frame's start to the next (every thread: the
// driver's rasterizers, the GPU plug-in, the audio), printed against the 16.7 ms budget of a 60 Hz
// frame and the goal of 4 ms on one core (pin the run to one core with taskset for that figure).
#include <benchmark/benchmark.h>
#include <time.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "corvane_bench/ratios.h"
#include "game/assets/addresses.h"
#include "game/graphics/addresses.h"
#include "game/input/addresses.h"
#include "game/models/addresses.h"
#include "game/resources/addresses.h"
#include "game/services/addresses.h"
#include "game/screens/addresses.h"
#include "game/sound/addresses.h"
#include "game/text_draw/addresses.h"
#include "game/top_level/addresses.h"
#include "game/top_level/frame_layout.h"
#include "game/top_level/registry_layout.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"
#include "main/testing/scene.h"
#include "rex/runtime.h"

namespace {

constexpr uint32_t kObjects = 60;
// The objects' virtual steps: functions of the bench at free addresses of the top level's window.
constexpr uint32_t kSteps = game::tl::kWindow + 0x3700;
// Each object counts its update steps and draws after its 76-byte base.
constexpr uint32_t kUpdates = game::top_level::registry_object::kSize;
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
    d.SetFunction(game::tl::kOperatorNew, &OperatorNew);
    d.SetFunction(game::tl::kOperatorDelete, &Nothing);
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
    rex::StoreF32(base(), game::tl::kFrameClockRatioValue, 1.0f);
    rex::StoreF32(base(), game::tl::kFrameClockSnapTolerance, 0.001f);
    Call(game::tl::kFrameClockInit);
    Call(game::tl::kRegistryManagerAcquire);
    const uint32_t name = Take(16);
    rex::StoreString(base(), name, "bench object");
    for (uint32_t i = 0; i < kObjects; ++i) {
      objects[i] = Take(game::top_level::registry_object::kSize + 16);
      Call(game::tl::kRegistryObjectConstruct, {objects[i]});
      rex::Store32(base(), objects[i], vtable);
      if (i % 3 == 0) Call(game::tl::kRegistrySetFixedRate, {objects[i], 1});
      Call(game::tl::kRegistryAdd, {objects[i], 0, name, i % 5});
    }
    Call(game::tl::kRegistryUpdateAll);  // every object starts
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
    Call(game::tl::kGameUpdate);
    Call(game::tl::kGameDraw);
  }
  void RegistryFrame() {
    Call(game::tl::kRegistryUpdateAll);
    Call(game::tl::kRegistryDrawPassA);
    Call(game::tl::kRegistryDrawPassB);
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
    const uint32_t record = game::tl::kGameContext + game::top_level::game_context::kPhaseTimes + i * game::top_level::phase_time::kSize;
    state.counters[names[i]] = double(int64_t(rex::Load64(f.base(), record + game::top_level::phase_time::kLastUs)));
  }
}
BENCHMARK(BM_GameFrame);

void BM_RegistryFrame(benchmark::State& state) {
  Fixture& f = Shared();
  for (auto _ : state) f.RegistryFrame();
}
BENCHMARK(BM_RegistryFrame);

// ---- The scene's steady state ----

double CpuSeconds(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}
double ThreadCpuSeconds() { return CpuSeconds(CLOCK_THREAD_CPUTIME_ID); }
double ProcessCpuSeconds() { return CpuSeconds(CLOCK_PROCESS_CPUTIME_ID); }

constexpr double kGoalSeconds = 0.002;
// Frames of the scene's test screen: the first ones settle (overlay posts, the machine resumed),
// the last ones see the exit.
constexpr uint32_t kSceneFrames = 600, kSettleFrames = 30, kEndFrames = 4;
// The phases timed inside the frame: what the game's own phase timers cover, and the rest.
constexpr std::array<std::pair<const char*, uint32_t>, 9> kPhases = {{
    {"input_us", game::input::addr::kInputUpdateAll},
    {"resources_us", game::resources::addr::kResourceManagerUpdate},
    {"screens_us", game::screens::addr::kScreenManagerUpdate},
    {"registry_us", game::tl::kRegistryUpdateAll},
    {"draw_pass_a_us", game::tl::kRegistryDrawPassA},
    {"display_us", game::text_draw::addr::kFrameStageListRun},
    {"sound_us", game::sound::addr::kSoundLayerUpdate},
    {"draw_pass_b_us", game::tl::kRegistryDrawPassB},
    {"present_us", game::tl::kFrameClockPresent},
}};

struct SceneFrames {
  std::vector<double> frames;                     // seconds per frame
  std::array<std::vector<double>, kPhases.size()> phases;  // seconds per frame and phase
  uint32_t present_give_ups = 0;  // presents that ran out of polls before a vertical blank
};

class SceneBench : public main_testing::SceneTest {
 public:
  void TestBody() override {}

  // Runs the scene and collects its steady frames; empty when the run did not reach the scene.
  SceneFrames Measure() {
    SetUp();
    SceneFrames out;
    const auto update = TranslatedAt(game::tl::kGameUpdate), draw = TranslatedAt(game::tl::kGameDraw);
    double frame_start = 0;
    std::array<double, kPhases.size()> phase{};
    uint32_t seen = 0;
    auto steady = [](uint8_t* b) {
      return int32_t(rex::Load32(b, game::screens::addr::kScreenManager + game::screens::manager::kScreen)) == main_testing::kSceneScreen;
    };
    FakeAt(game::tl::kGameUpdate).Does([&, update](PPCContext& c, uint8_t* b) {
      phase.fill(0);
      frame_start = ThreadCpuSeconds();
      update(c, b);
    });
    FakeAt(game::tl::kGameDraw).Does([&, draw](PPCContext& c, uint8_t* b) {
      draw(c, b);
      const double spent = ThreadCpuSeconds() - frame_start;
      if (!steady(b)) return;
      if (++seen <= kSettleFrames) return;
      out.frames.push_back(spent);
      for (size_t i = 0; i < kPhases.size(); ++i) out.phases[i].push_back(phase[i]);
    });
    for (size_t i = 0; i < kPhases.size(); ++i) {
      const auto real = TranslatedAt(kPhases[i].second);
      FakeAt(kPhases[i].second).Does([&, i, real](PPCContext& c, uint8_t* b) {
        const double t = ThreadCpuSeconds();
        real(c, b);
        phase[i] += ThreadCpuSeconds() - t;
      });
    }
    const main_testing::SceneRun run = RunScene(kSceneFrames);
    TearDown();
    if (run.deepest_load_state != 22 || run.machine_frames + 2 < kSceneFrames || run.swaps_retired == 0) {
      std::fprintf(stderr,
                   "the scene did not reach its steady state (load state %d, %u machine frames, %u swaps retired)\n",
                   run.deepest_load_state, run.machine_frames, run.swaps_retired);
      std::abort();
    }
    out.present_give_ups = run.present_give_ups;
    const size_t keep = out.frames.size() > kEndFrames ? out.frames.size() - kEndFrames : 0;
    out.frames.resize(keep);
    for (auto& p : out.phases) p.resize(keep);
    return out;
  }
};

SceneFrames& Scene() {
  static SceneFrames frames = SceneBench().Measure();
  return frames;
}

double Mean(const std::vector<double>& v) {
  double sum = 0;
  for (double x : v) sum += x;
  return v.empty() ? 0 : sum / double(v.size());
}

// The present waits, yielding, for the vertical blank that retires the swap before it; the frame
// without it is the game's own work.
double MeanWithoutPresent(const SceneFrames& scene) {
  constexpr size_t kPresent = kPhases.size() - 1;
  static_assert(kPhases[kPresent].second == game::tl::kFrameClockPresent);
  double sum = 0;
  for (size_t i = 0; i < scene.frames.size(); ++i) sum += scene.frames[i] - scene.phases[kPresent][i];
  return scene.frames.empty() ? 0 : sum / double(scene.frames.size());
}

void BM_SceneFrame(benchmark::State& state) {
  const SceneFrames& scene = Scene();
  size_t i = 0;
  for (auto _ : state) state.SetIterationTime(scene.frames[i++ % scene.frames.size()]);
  for (size_t p = 0; p < kPhases.size(); ++p) state.counters[kPhases[p].first] = 1e6 * Mean(scene.phases[p]);
  state.counters["frames"] = double(scene.frames.size());
  state.counters["without_present_us"] = 1e6 * MeanWithoutPresent(scene);
  state.counters["present_give_ups"] = double(scene.present_give_ups);
}
BENCHMARK(BM_SceneFrame)->UseManualTime();

// ---- The program's own title on the sample data ----

constexpr double kBudgetSeconds = 1.0 / 60.0, kProgramGoalSeconds = 0.004;
constexpr uint32_t kTitleScreen = 2, kTitleSettleFrames = 60, kTitleFrames = 600;
// A run that never reaches the title stops after this many frames.
constexpr uint32_t kLoadFrameBound = 6000;

struct ProgramFrames {
  std::vector<double> main_thread;  // seconds of the guest main thread's CPU time per frame
  std::vector<double> process;      // seconds of the process's CPU time per frame
  bool reached = false;
};

class ProgramBench : public main_testing::SceneTest {
 public:
  void TestBody() override {}

  ProgramFrames Measure() {
    SetUp();
    ProgramFrames out;
    main_testing::Written written;
    LaySample(&written);
    const auto update = TranslatedAt(game::tl::kGameUpdate), draw = TranslatedAt(game::tl::kGameDraw);
    double thread_start = 0, process_start = 0;
    uint32_t frames = 0, title_frames = 0;
    FakeAt(game::tl::kGameUpdate).Does([&, update](PPCContext& c, uint8_t* b) {
      const double now = ProcessCpuSeconds();
      if (title_frames > kTitleSettleFrames && process_start != 0) out.process.push_back(now - process_start);
      process_start = now;
      thread_start = ThreadCpuSeconds();
      update(c, b);
    });
    FakeAt(game::tl::kGameDraw).Does([&, draw](PPCContext& c, uint8_t* b) {
      draw(c, b);
      const double spent = ThreadCpuSeconds() - thread_start;
      const bool title = rex::Load32(b, game::screens::addr::kScreenManager + game::screens::manager::kScreen) == kTitleScreen;
      if (title && ++title_frames > kTitleSettleFrames) out.main_thread.push_back(spent);
      if (title_frames == kTitleSettleFrames + kTitleFrames || ++frames == kLoadFrameBound) {
        out.reached = title_frames >= kTitleSettleFrames + kTitleFrames;
        rex::CallGuest(c, b, game::tl::kRequestExit);
      }
    });
    FakeAt(game::services::addr::kLaunchTitle).Does([](PPCContext& c, uint8_t* b) {
      guest::RunExitSequence(c, b, false);
      guest::EndTitle(guest::TitleEndKind::kTerminateTitle, 0);
    });
    const main_testing::ProgramRun run = RunProgram(/*real_clock=*/true);
    TearDown();
    if (!out.reached || !run.renderer_ready || !run.gpu_ready) {
      std::fprintf(stderr, "the program did not reach its title (%u title frames)\n", title_frames);
      std::abort();
    }
    // The frames from the exit request on tear the game down.
    out.main_thread.resize(kTitleFrames - kEndFrames);
    out.process.resize(std::min(out.process.size(), out.main_thread.size()));
    return out;
  }
};

ProgramFrames& Program() {
  static ProgramFrames frames = ProgramBench().Measure();
  return frames;
}

void BM_ProgramFrame(benchmark::State& state) {
  const ProgramFrames& program = Program();
  size_t i = 0;
  for (auto _ : state) state.SetIterationTime(program.main_thread[i++ % program.main_thread.size()]);
  state.counters["frames"] = double(program.main_thread.size());
  state.counters["process_cpu_us"] = 1e6 * Mean(program.process);
}
BENCHMARK(BM_ProgramFrame)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
  // The scene runs first, alone: its program and the first form's fixture each set up a runtime.
  const SceneFrames& scene = Scene();
  const ProgramFrames& program = Program();
  const double mean = Mean(scene.frames);
  const int result = corvane_bench::RunWithRatios(argc, argv,
                                                  {{"BM_GameFrame", "BM_RegistryFrame",
                                                    "game frame of 60 registry objects vs the bare registry passes"}});
  const double work = MeanWithoutPresent(scene);
  std::printf("scene frame (GameUpdate + GameDraw, %zu steady frames): %.3f ms of CPU time against the 2 ms goal "
              "(%.2fx of it); without the present's wait for the swap %.3f ms (%.2fx)\n",
              scene.frames.size(), 1e3 * mean, mean / kGoalSeconds, 1e3 * work, work / kGoalSeconds);
  const double main_thread = Mean(program.main_thread), process = Mean(program.process);
  std::printf("program frame on the sample data (its title, %zu frames): %.3f ms of the main thread's CPU time, "
              "%.3f ms of the whole process's (%.2fx the 4 ms goal, %.1f%% of the 16.7 ms frame)\n",
              program.main_thread.size(), 1e3 * main_thread, 1e3 * process, process / kProgramGoalSeconds,
              100.0 * process / kBudgetSeconds);
  return result;
}
