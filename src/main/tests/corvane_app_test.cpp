/*
 * Checks the Corvane application from start-up to shutdown with the renderer, the GPU plug-in and
 * the guest entry point replaced by recording fakes. The fixture points the host links and the
 * plug-in loader at itself, so calls land in one ordered event list, while a log capture keeps the
 * messages. Some tests run the whole program through Run, where the guest entry fills a global
 * record; others build the application and call its hooks one by one. Settings come from a
 * temporary folder, and environment variables, flags and the global record outlive a test, so
 * SetUp must reset them first.
 */
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "corvane_debug/census.h"
#include "guest/imports.h"
#include "kv_null_audio/null_audio.h"
#include "main/corvane_app.h"
#include "main/host_links.h"
#include "rex/cvar.h"
#include "rex/kernel.h"
#include "rex/runtime.h"
#include "rex/testing/guest_test.h"
#include "rex/ui/keybinds.h"

namespace {

namespace fs = std::filesystem;

// The guest entry point of the end-to-end runs.
constexpr uint32_t kTestEntry = 0x82F00000;
// Nothing here registers a function at this address, so a guest call to it is how TestEntry makes
// the guest main thread fail.
constexpr uint32_t kMissingFunction = 0x82F00100;

// Shared between the test and the guest main thread: a test sets fail and status before Run,
// TestEntry fills in the rest, and the test reads it once Run has returned.
struct EntryRecord {
  std::mutex mutex;
  int calls = 0;
  int32_t stage_at_entry = -1;
  std::string thread_name;
  bool fail = false;
  uint32_t status = 0;  // what the entry returns
};
EntryRecord g_entry;

// Stands in for the title's code. It notes the start-up stage and the thread it runs on, then
// either fails or hands back the chosen status in r3, the register that carries a PowerPC
// function's result.
void TestEntry(PPCContext& ctx, uint8_t* base) {
  {
    // The lock's block closes before the failing guest call below, so the mutex is free again
    // however that call ends.
    std::lock_guard lock(g_entry.mutex);
    ++g_entry.calls;
    g_entry.stage_at_entry = corvane_debug::Stage();
    if (auto* t = rex::system::XThread::GetCurrentThread()) g_entry.thread_name = t->name();
  }
  if (g_entry.fail) rex::CallGuest(ctx, base, kMissingFunction);
  ctx.r3 = g_entry.status;
}
// Ties the function to the guest address that Run passes as the module entry, which lets a run
// start without a game image.
REX_GUEST_FUNCTION(kTestEntry, TestEntry)

class AppTest;

// A GPU plug-in without a presenter, as ferrogpu is; it records what the frame asks of it.
class FakeGraphicsSystem : public rex::system::IGraphicsSystem {
 public:
  // The pointer is borrowed. The destructor still reports to the test, so the plug-in has to be
  // gone before the fixture is; TearDown sees to that by dropping the application first.
  explicit FakeGraphicsSystem(AppTest* test) : test_(test) {}
  ~FakeGraphicsSystem() override;
  uint32_t SetupPresentation(rex::ui::WindowedAppContext* context) override;
  uint32_t SetupGuestGpu(rex::runtime::FunctionDispatcher* dispatcher, rex::system::KernelState* kernel) override;
  uint32_t ReservedSlot3() override { return 0; }
  rex::ui::UiProvider* GetUiProvider() override { return nullptr; }
  // With no presenter to offer, an application set up on this plug-in gets no ImGui drawer of its
  // own, which the perf window test relies on.
  rex::ui::Presenter* GetPresenter() override { return nullptr; }
  void SetInterruptCallback(uint32_t, uint32_t) override {}
  void InitializeRingBuffer(uint32_t, uint32_t) override {}
  void EnableReadPointerWriteBack(uint32_t, uint32_t) override {}
  void ReservedSlot9() override {}
  void Shutdown() override;

 private:
  AppTest* test_;
};

// Holds what the tests share: the fakes' event list, the log capture, the temporary folder, and
// the application with its SDL context for tests that don't go through Run.
class AppTest : public ::testing::Test {
 public:
  // Appends under the lock, so calls from different threads still give one list in a definite
  // order.
  void Event(const std::string& e) {
    std::lock_guard lock(events_mutex_);
    events_.push_back(e);
  }

 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // The variables are cleared because for some of them mere presence changes the outcome: a
    // KV_NOAUDIO left over from the shell or an earlier test would swap the audio back end even
    // with the value 0.
    for (const char* v : {"KV_PLUME", "KV_PLUME_NOGPU", "KV_NOAUDIO", "KV_NO_READBACK", "KV_OVERLAY_OPEN", "KV_TRACE_D3D9"}) {
      unsetenv(v);
    }
    rex::cvar::ResetAllToDefaults();
    corvane_debug::testing::ResetCensus();
    // mkdtemp writes the final name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/corvane_app_XXXXXX";
    dir_ = mkdtemp(tmpl);
    rex::filesystem::SetExecutableFolderForTest(dir_);
    rex::AddLogSink(log_);
    // Every renderer and report call is recorded in order.
    corvane::HostLinks& l = corvane::Links();
    l.plume_disable = [this] { Event("plume_disable"); };
    l.plume_set_host_window = [this](void* w) { Event(w ? "plume_set_host_window" : "plume_set_host_window(null)"); };
    // Gives back an empty drawer; the run carries on regardless, as plume_set_imgui_drawer still
    // follows in the expected event order.
    l.plume_create_immediate_drawer = [this] {
      Event("plume_create_immediate_drawer");
      return std::unique_ptr<rex::ui::ImmediateDrawer>();
    };
    l.plume_set_imgui_drawer = [this](rex::ui::ImGuiDrawer* d) { Event(d ? "plume_set_imgui_drawer" : "plume_set_imgui_drawer(null)"); };
    // Keeps the callback as well as recording it, so a test can play the renderer and call it to
    // run one frame of the overlay.
    l.plume_set_frame_ui_callback = [this](std::function<void()> f) {
      Event(f ? "plume_set_frame_ui_callback" : "plume_set_frame_ui_callback(empty)");
      frame_ui_callback_ = std::move(f);
    };
    l.plume_dump = [this](const char* tag) { Event(std::string("plume_dump ") + tag); };
    l.plume_shutdown = [this] { Event("plume_shutdown"); };
    l.d3d9_trace_dump = [this](const char* tag) { Event(std::string("d3d9_trace_dump ") + tag); };
    l.shader_dump = [this](const char* tag) { Event(std::string("shader_dump ") + tag); };
    // The name "missing" is the one that fails to load; any other name yields the fake, so tests
    // can tell plug-ins apart only by the recorded "load" event.
    rex::SetGpuPluginLoader([this](const std::string& name) -> std::unique_ptr<rex::system::IGraphicsSystem> {
      Event("load " + name);
      if (name == "missing") return nullptr;
      return std::make_unique<FakeGraphicsSystem>(this);
    });
    // The record is global and would otherwise carry a previous test's call count, failure or
    // status into this one.
    g_entry.calls = 0;
    g_entry.fail = false;
    g_entry.status = 0;
  }
  // The application goes first, while its context, the links and the log sink are still in place
  // for its destructor to use. Only then are the links and the loader replaced, since their
  // lambdas hold this fixture's pointer.
  void TearDown() override {
    app_.reset();
    context_.reset();
    rex::SetGpuPluginLoader({});
    corvane::Links() = {};
    rex::RemoveLogSink(log_);
    rex::filesystem::SetExecutableFolderForTest({});
    // With an error code, remove_all reports a failure instead of throwing out of TearDown.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  std::vector<std::string> Events() {
    std::lock_guard lock(events_mutex_);
    return events_;
  }
  // Compares whole messages, not parts of them, so a single changed word in an expected line makes
  // the check fail.
  bool Logged(const std::string& text) {
    for (auto& t : log_->Texts()) {
      if (t == text) return true;
    }
    return false;
  }
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // application reads it. An existing file is overwritten.
  void WriteIni(const std::string& text) { std::ofstream(dir_ / "corvane.ini") << text; }

  // Runs the whole program and returns its process status. An entry of 0 means no fake entry, so
  // start-up goes looking for real game data.
  int Run(std::vector<std::string> args, uint32_t entry = kTestEntry) {
    // The program name has to go in before the pointers are collected, because inserting moves the
    // strings; args then keeps them alive until RunApp returns.
    args.insert(args.begin(), "corvane");
    std::vector<const char*> argv;
    for (auto& a : args) argv.push_back(a.c_str());
    return rex::RunApp(int(argv.size()), argv.data(), GetAppFactory(), {.module_entry = entry});
  }

  // An application up to the end of SetupPresentation, on a live SDL context.
  corvane::CorvaneApp& Present() {
    // Replaces the context before the application, so a test that calls this twice must reset app_
    // in between, or the old application would be left pointing at a destroyed context. The checks
    // are EXPECT because gtest's ASSERT can't be used in a function that returns a value.
    context_ = std::make_unique<rex::ui::SDLWindowedAppContext>();
    EXPECT_TRUE(context_->Initialize());
    app_ = std::make_unique<corvane::CorvaneApp>(context_.get());
    EXPECT_TRUE(app_->SetupEnvironment());
    EXPECT_TRUE(app_->SetupPresentation());
    return *app_;
  }
  // An application whose OnPostSetup ran without a window, as the renderer-overlay path sees it.
  corvane::CorvaneApp& PostSetupOnly() {
    app_ = std::make_unique<corvane::CorvaneApp>(nullptr);
    app_->OnPostSetup();
    return *app_;
  }

  fs::path dir_;
  std::shared_ptr<rex::testing::LogCapture> log_ = std::make_shared<rex::testing::LogCapture>();
  std::mutex events_mutex_;
  std::vector<std::string> events_;
  std::function<void()> frame_ui_callback_;
  std::unique_ptr<rex::ui::SDLWindowedAppContext> context_;
  // Declared after context_ so that it is destroyed before it, the same order TearDown uses.
  std::unique_ptr<corvane::CorvaneApp> app_;
};

// These bodies stand below the fixture because they call Event, and AppTest is only
// forward-declared where the class is defined.
FakeGraphicsSystem::~FakeGraphicsSystem() { test_->Event("gpu_deleted"); }
uint32_t FakeGraphicsSystem::SetupPresentation(rex::ui::WindowedAppContext* context) {
  test_->Event(context ? "gpu_setup_presentation" : "gpu_setup_presentation(null)");
  return 0;
}
uint32_t FakeGraphicsSystem::SetupGuestGpu(rex::runtime::FunctionDispatcher* dispatcher, rex::system::KernelState* kernel) {
  test_->Event(dispatcher && kernel ? "gpu_setup_guest_gpu" : "gpu_setup_guest_gpu(null)");
  // The runtime routes the guest's video calls here only once it owns the plug-in.
  EXPECT_EQ(rex::system::GetGraphicsSystem(), nullptr);
  return 0;
}
void FakeGraphicsSystem::Shutdown() { test_->Event("gpu_shutdown"); }

// Pins the full order of a normal run. At the end, the dumps come before plume_shutdown, the
// renderer stops before the plug-in is shut down and deleted, and the UI callback and drawer are
// withdrawn last.
TEST_F(AppTest, RunsTheEntryOnTheGuestMainThreadAndShutsDownInOrder) {
  EXPECT_EQ(Run({}), 0);
  EXPECT_EQ(g_entry.calls, 1);
  EXPECT_EQ(g_entry.stage_at_entry, 4);  // PostLaunchModule
  EXPECT_EQ(g_entry.thread_name, "Main XThread");
  EXPECT_EQ(corvane_debug::Stage(), 5);
  const std::vector<std::string> expected = {
      "load plume",
      "gpu_setup_presentation",
      "gpu_setup_guest_gpu",
      "plume_set_host_window",
      "plume_create_immediate_drawer",
      "plume_set_imgui_drawer",
      "plume_set_frame_ui_callback",
      "d3d9_trace_dump shutdown",
      "shader_dump shutdown",
      "plume_dump shutdown",
      "plume_shutdown",
      "gpu_shutdown",
      "gpu_deleted",
      "plume_set_frame_ui_callback(empty)",
      "plume_set_imgui_drawer(null)",
  };
  EXPECT_EQ(Events(), expected);
  bool census = false;
  // rfind with position 0 matches only at the start of the message, so the part of the census line
  // after the stage is left open.
  for (auto& t : log_->Texts()) census |= t.rfind("Corvane hook census (shutdown): stage=GuestThreadExit ", 0) == 0;
  EXPECT_TRUE(census);
  EXPECT_TRUE(fs::exists(dir_ / "corvane.ini"));  // written on the first run
  EXPECT_FALSE(rex::ui::IsBindRegistered("bind_settings"));
}

// The guest failure becomes process status 1, and the stage still reaches 5, the same as after a
// normal run.
TEST_F(AppTest, AGuestMainThreadThatFailsEndsWithANonZeroStatus) {
  g_entry.fail = true;
  EXPECT_EQ(Run({}), 1);
  EXPECT_EQ(corvane_debug::Stage(), 5);
}

// Covers two failures in a row: no assets folder at all, then a folder whose image is just the
// four characters "CVIM", too short for a header. Both return 1 without the guest entry being
// called.
TEST_F(AppTest, WithoutGameDataOrWithADamagedImageStartUpStopsNamingTheFolder) {
  EXPECT_EQ(Run({}, /*entry=*/0), 1);
  EXPECT_TRUE(Logged("no game data found: the game data folder \"" + (dir_ / "assets").string() +
                     "\" does not exist; pass --game_data_root=<folder with the game's files>"));
  // Start-up never completed: no shutdown reports.
  for (auto& e : Events()) EXPECT_NE(e, "plume_shutdown");

  fs::create_directories(dir_ / "data");
  std::ofstream(dir_ / "data" / "default.xex") << "CVIM";
  // Drops the first run's messages, so the check below can only match what the second run logged.
  log_->Clear();
  EXPECT_EQ(Run({"--game_data_root=" + (dir_ / "data").string()}, 0), 1);
  EXPECT_TRUE(Logged("the game image \"" + (dir_ / "data" / "default.xex").string() +
                     "\" cannot be read: it holds 4 bytes, fewer than its header"));
  EXPECT_EQ(g_entry.calls, 0);
}

// The value travels from g_entry.status through r3 to the result of RunApp: 3 goes in and 3 comes
// out.
TEST_F(AppTest, TheTitlesStatusIsTheProcesssStatus) {
  g_entry.status = 3;
  EXPECT_EQ(Run({}), 3);
}

TEST_F(AppTest, APlugInThatCannotBeLoadedStopsStartUp) {
  EXPECT_EQ(Run({"--gpu_plugin=missing"}), 1);
  EXPECT_TRUE(Logged("start-up stopped: the GPU plug-in \"missing\" could not be loaded"));
  EXPECT_EQ(g_entry.calls, 0);
  // Without one (KV_PLUME_NOGPU) the run goes on and the overlay is the frame's own.
  setenv("KV_PLUME_NOGPU", "1", 1);
  // Returns the flags to their defaults so the first run's plug-in name can't carry over; a named
  // plug-in would win over KV_PLUME_NOGPU, as the "ferro" case of the next plug-in test shows.
  rex::cvar::ResetAllToDefaults();
  events_.clear();
  EXPECT_EQ(Run({}), 0);
  EXPECT_EQ(g_entry.calls, 1);
  for (auto& e : Events()) EXPECT_NE(e.rfind("load", 0), 0u) << e;
}

TEST_F(AppTest, ASettingsFileThatCannotBeTestedStopsStartUp) {
  // The relative target resolves inside dir_, so the link points at itself. Following it fails
  // with the symbolic link error quoted below, which is different from the file simply not
  // existing.
  fs::create_symlink("corvane.ini", dir_ / "corvane.ini");
  EXPECT_EQ(Run({}), 1);
  const std::string path = (dir_ / "corvane.ini").string();
  EXPECT_TRUE(Logged("start-up stopped while reading the settings: filesystem error: cannot test for the settings "
                     "file: Too many levels of symbolic links [" + path + "]"));
  EXPECT_EQ(g_entry.calls, 0);
}

// An explicit plug-in name beats KV_PLUME_NOGPU, which otherwise leaves the choice empty even when
// set to "0". With xenos the native renderer is disabled unless KV_PLUME is exactly "1": "0",
// "yes" and unset all turn it off.
TEST_F(AppTest, ThePluginChoiceFollowsTheFlagAndTheEnvironment) {
  struct Case {
    const char* gpu_plugin;
    std::vector<std::pair<const char*, const char*>> env;
    const char* chosen;
    bool disabled;
    const char* line;  // the one line logged, or null
  };
  const char* kNoGpu = "KV_PLUME_NOGPU: no GPU plugin at all -- the guest is expected to hang before the first draw";
  const char* kXenosOff =
      "--gpu_plugin=xenos: rendering through Xenos emulation; the native renderer is OFF for this run. (This is the "
      "referee configuration; no KV_PLUME=0 needed.)";
  const char* kXenosForced =
      "--gpu_plugin=xenos with KV_PLUME=1 forced: BOTH renderers will fight over one window. This combination is "
      "known to die silently seconds after launch. Unset KV_PLUME unless you are debugging exactly this conflict.";
  const Case cases[] = {
      {"", {}, "plume", false, nullptr},
      {"", {{"KV_PLUME_NOGPU", "0"}}, "", false, kNoGpu},
      {"ferro", {{"KV_PLUME_NOGPU", "1"}}, "ferro", false, nullptr},
      {"xenos", {{"KV_PLUME_NOGPU", "1"}}, "xenos", true, kXenosOff},
      {"xenos", {{"KV_PLUME", "1"}}, "xenos", false, kXenosForced},
      {"xenos", {{"KV_PLUME", "0"}}, "xenos", true, kXenosOff},
      {"xenos", {{"KV_PLUME", "yes"}}, "xenos", true, kXenosOff},
      {"xenos", {}, "xenos", true, kXenosOff},
  };
  for (const Case& c : cases) {
    for (auto [name, value] : c.env) setenv(name, value, 1);
    setenv("KV_NOAUDIO", "1", 1);
    corvane::CorvaneApp app(nullptr);
    rex::RuntimeConfig config;
    config.gpu_plugin = c.gpu_plugin;
    log_->Clear();
    events_.clear();
    app.OnPreSetup(config);
    EXPECT_EQ(config.gpu_plugin, c.chosen) << c.gpu_plugin;
    // The disable call has to be the first event, not just present somewhere; an empty list counts
    // as not disabled.
    EXPECT_EQ(!Events().empty() && Events()[0] == "plume_disable", c.disabled) << c.gpu_plugin;
    std::vector<std::string> lines = log_->Texts();
    // KV_NOAUDIO is set for each case and logs a line of its own. Once that is removed, the list
    // must equal the one expected line or be empty, so extra messages fail too.
    std::erase_if(lines, [](const std::string& t) { return t.rfind("KV_NOAUDIO", 0) == 0; });
    EXPECT_EQ(lines, c.line ? std::vector<std::string>{c.line} : std::vector<std::string>{}) << c.gpu_plugin;
    for (auto [name, value] : c.env) unsetenv(name);
  }
  EXPECT_EQ(corvane_debug::Stage(), 1);
}

// Goes through three audio settings times two readback settings, six combinations, each with fresh
// flags and a fresh application. The cast gives the null entry the same type as the literals,
// without which the braced list has no single element type.
TEST_F(AppTest, AudioBackEndAndForcedFlags) {
  const char* kNoAudio =
      "KV_NOAUDIO set -- using the silent null audio backend. There will be NO SOUND; this is for unattended runs.";
  for (const char* no_audio : {"0", "1", static_cast<const char*>(nullptr)}) {
    for (const char* no_readback : {"0", static_cast<const char*>(nullptr)}) {
      rex::cvar::ResetAllToDefaults();
      no_audio ? setenv("KV_NOAUDIO", no_audio, 1) : unsetenv("KV_NOAUDIO");
      no_readback ? setenv("KV_NO_READBACK", no_readback, 1) : unsetenv("KV_NO_READBACK");
      log_->Clear();
      corvane::CorvaneApp app(nullptr);
      rex::RuntimeConfig config;
      config.gpu_plugin = "plume";
      app.OnPreSetup(config);
      ASSERT_TRUE(config.audio_system_factory);
      auto audio = config.audio_system_factory(nullptr);
      // Only the presence of a variable counts, never its value.
      if (no_audio) {
        EXPECT_NE(dynamic_cast<kv_null_audio::NullAudioSystem*>(audio.get()), nullptr);
        EXPECT_TRUE(Logged(kNoAudio));
      } else {
        EXPECT_NE(dynamic_cast<kv_null_audio::ResilientAudioSystem*>(audio.get()), nullptr);
        EXPECT_FALSE(Logged(kNoAudio));
      }
      // KV_NO_READBACK is only ever "0" or unset here, and "0" still switches both readback flags
      // off. The three flags checked after them keep one value in all combinations.
      const char* readback = no_readback ? "false" : "true";
      EXPECT_EQ(rex::cvar::FindFlag("d3d12_readback_memexport")->ToString(), readback);
      EXPECT_EQ(rex::cvar::FindFlag("d3d12_readback_resolve")->ToString(), readback);
      EXPECT_EQ(rex::cvar::FindFlag("gpu_allow_invalid_fetch_constants")->ToString(), "true");
      EXPECT_EQ(rex::cvar::FindFlag("mnk_mode")->ToString(), "true");
      EXPECT_EQ(rex::cvar::FindFlag("mnk_mouse_capture")->ToString(), "false");
    }
  }
}

// 60 and 0 pass silently, while 59.94 and 30 each give exactly one warning that repeats the number
// as written.
TEST_F(AppTest, RefreshRateWarning) {
  const std::pair<const char*, const char*> cases[] = {{"60", nullptr}, {"59.94", "59.94"}, {"30", "30"}, {"0", nullptr}};
  for (auto [value, shown] : cases) {
    WriteIni(std::string("[Display]\nrefresh_rate = ") + value + "\n");
    corvane::CorvaneApp app(nullptr);
    rex::PathConfig paths;
    app.ConfigurePaths(paths);
    rex::RuntimeConfig config;
    // Cleared after ConfigurePaths, which settles the settings file, so only messages from
    // OnPreSetup are counted.
    log_->Clear();
    app.OnPreSetup(config);
    int warnings = 0;
    for (auto& t : log_->Texts()) warnings += t.rfind("corvane.ini: refresh_rate", 0) == 0;
    EXPECT_EQ(warnings, shown ? 1 : 0) << value;
    if (shown) {
      EXPECT_TRUE(Logged(std::string("corvane.ini: refresh_rate = ") + shown +
                         " is IGNORED. The guest runs at a fixed 60Hz and paces its own logic off that tick, so "
                         "honouring this would change GAME SPEED rather than smoothness -- at 30 the whole game runs "
                         "at half speed. Your window is unaffected."));
    }
  }
}

// The rules differ by path: a cache root given beforehand is replaced by the one in the program's
// folder, while a given settings file or game data folder is kept. The relative "saves" ends up
// below the program's folder.
TEST_F(AppTest, ConfigurePathsSetsTheCacheAndGameDataDefaults) {
  WriteIni("[Storage]\nuser_data_path = saves\n");
  corvane::CorvaneApp app(nullptr);
  rex::PathConfig paths;
  paths.cache_root = "/given/on/the/command/line";
  paths.config_file_path = dir_ / "elsewhere.ini";
  app.ConfigurePaths(paths);
  EXPECT_EQ(app.settings_path(), dir_ / "elsewhere.ini");
  EXPECT_EQ(paths.config_file_path, dir_ / "elsewhere.ini");
  EXPECT_EQ(paths.cache_root, dir_ / "cache");
  EXPECT_EQ(paths.user_data_root, dir_ / "saves");
  EXPECT_EQ(paths.game_data_root, dir_ / "assets");
  rex::PathConfig given;
  given.game_data_root = "/games/corvane";
  app.ConfigurePaths(given);
  EXPECT_EQ(given.game_data_root, "/games/corvane");
  EXPECT_EQ(app.settings_path(), dir_ / "corvane.ini");
}

// Unlike the variables where presence is enough, this one is judged by its first character: "10"
// opens the dialog, but "0", "yes" and an empty value do not.
TEST_F(AppTest, OverlayOpenAtStartOnlyWhenTheVariableStartsWithOne) {
  const std::pair<const char*, bool> cases[] = {{"1", true}, {"10", true}, {"0", false}, {"yes", false}, {"", false},
                                                {nullptr, false}};
  for (auto [value, open] : cases) {
    value ? setenv("KV_OVERLAY_OPEN", value, 1) : unsetenv("KV_OVERLAY_OPEN");
    corvane::CorvaneApp& app = PostSetupOnly();
    ASSERT_TRUE(frame_ui_callback_);
    frame_ui_callback_();
    EXPECT_EQ(app.settings_dialog() != nullptr, open) << (value ? value : "(unset)");
    // Without this, the next PostSetupOnly would construct the new application while the old one
    // was still alive, because the old one is released only on assignment.
    app_.reset();
  }
}

// Key presses only add to a counter, which the next frame callback consumes: 2 presses cancel out
// and leave the dialog closed, 3 open it, and 1 more closes it.
TEST_F(AppTest, PendingTogglesFlipTheDialogOnlyOnAnOddCount) {
  corvane::CorvaneApp& app = PostSetupOnly();
  EXPECT_TRUE(rex::ui::IsBindRegistered("bind_settings"));
  auto press = [](int n) {
    for (int i = 0; i < n; ++i) rex::ui::DispatchBindKey(SDLK_F4, false);
  };
  press(2);
  EXPECT_EQ(app.pending_settings_toggles(), 2);
  app.RunFrameUiCallback();
  EXPECT_EQ(app.settings_dialog(), nullptr);
  EXPECT_EQ(app.pending_settings_toggles(), 0);
  press(3);
  app.RunFrameUiCallback();
  ASSERT_NE(app.settings_dialog(), nullptr);
  EXPECT_EQ(app.settings_dialog()->settings_path(), app.settings_path());
  rex::ui::DispatchBindKey(SDLK_F4, /*repeat=*/true);  // a held key does not toggle again
  app.RunFrameUiCallback();
  EXPECT_NE(app.settings_dialog(), nullptr);
  press(1);
  app.RunFrameUiCallback();
  EXPECT_EQ(app.settings_dialog(), nullptr);
}

TEST_F(AppTest, OverlayScaleAppliesToTheSettingsWindowsOnly) {
  corvane::CorvaneApp& app = PostSetupOnly();
  app.CountSettingsToggle();
  app.RunFrameUiCallback();
  ASSERT_NE(app.settings_dialog(), nullptr);
  rex::ui::AppUIDrawContext ctx(nullptr, 1280, 720);
  // A second dialog on the same drawer, whose window must stay at scale 1 while the settings
  // window grows.
  struct Other : rex::ui::ImGuiDialog {
    using ImGuiDialog::ImGuiDialog;
    void OnDraw(ImGuiIO&) override {
      ImGui::Begin("Other window");
      ImGui::End();
    }
  } other(app.own_imgui_drawer());
  // ImGui knows a window by name only after it has been begun once, so a frame is drawn before the
  // windows are looked up.
  app.own_imgui_drawer()->Draw(ctx);
  rex::cvar::SetFlagByName("overlay_scale", "1.5");
  app.RunFrameUiCallback();
  ImGuiWindow* settings = ImGui::FindWindowByName("Settings##rex/main");
  ImGuiWindow* plain = ImGui::FindWindowByName("Other window");
  ASSERT_NE(settings, nullptr);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(settings->FontWindowScale, 1.5f);
  EXPECT_EQ(plain->FontWindowScale, 1.0f);
}

// Collects the key events the chord watch pushed.
std::vector<SDL_KeyboardEvent> PushedKeys() {
  // Removes key events from SDL's queue one at a time until none is left, leaving other event
  // types queued. Tests also call it just to discard what is pending.
  std::vector<SDL_KeyboardEvent> keys;
  SDL_Event e;
  while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_KEYDOWN, SDL_KEYUP) == 1) keys.push_back(e.key);
  return keys;
}

// Hands the event straight to the chord watch without going through SDL's queue, so the only key
// events found afterwards are those the watch pushed. It must return 1 for each button event.
void Button(uint8_t button, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
  e.cbutton.button = button;
  EXPECT_EQ(corvane::GamepadChordWatch(nullptr, &e), 1);
}

// The watch keeps its state between calls without any user data, so each part of this test
// releases both buttons before it ends.
TEST_F(AppTest, GamepadChordPushesOneF4PressPerChord) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0);
  PushedKeys();
  // No window: the key event carries window id 0.
  Button(SDL_CONTROLLER_BUTTON_START, true);
  Button(SDL_CONTROLLER_BUTTON_BACK, true);
  auto keys = PushedKeys();
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].windowID, 0u);
  Button(SDL_CONTROLLER_BUTTON_START, false);
  Button(SDL_CONTROLLER_BUTTON_BACK, false);

  SDL_Window* w = SDL_CreateWindow("chord", 0, 0, 64, 64, 0);
  ASSERT_NE(w, nullptr);
  // Back goes down first this time, the reverse of the part above: the chord doesn't depend on the
  // order of the buttons.
  Button(SDL_CONTROLLER_BUTTON_BACK, true);
  Button(SDL_CONTROLLER_BUTTON_START, true);
  for (int frame = 0; frame < 50; ++frame) {  // held for many frames, other buttons pressed meanwhile
    Button(SDL_CONTROLLER_BUTTON_START, true);
    Button(SDL_CONTROLLER_BUTTON_A, frame % 2 == 0);
  }
  keys = PushedKeys();
  // 50 repeated Start presses and 25 presses and releases of A add nothing: one chord gives one
  // key down and one key up.
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].type, 0x300u);
  EXPECT_EQ(keys[0].state, SDL_PRESSED);
  EXPECT_EQ(keys[1].type, 0x301u);
  EXPECT_EQ(keys[1].state, SDL_RELEASED);
  for (auto& k : keys) {
    // 61 is SDL's scancode for F4, and its key code is that number with bit 30 set: 0x3D |
    // 0x40000000 = 0x4000003D.
    EXPECT_EQ(k.keysym.scancode, 61);
    EXPECT_EQ(uint32_t(k.keysym.sym), 0x4000003Du);
    EXPECT_EQ(k.keysym.mod, 0);
    EXPECT_EQ(k.windowID, SDL_GetWindowID(w));
  }
  // Releasing Back and pressing it again is a new chord.
  Button(SDL_CONTROLLER_BUTTON_BACK, false);
  EXPECT_TRUE(PushedKeys().empty());
  // Start has stayed down since the first chord, so pressing Back alone completes a new one.
  Button(SDL_CONTROLLER_BUTTON_BACK, true);
  EXPECT_EQ(PushedKeys().size(), 2u);
  Button(SDL_CONTROLLER_BUTTON_BACK, false);
  Button(SDL_CONTROLLER_BUTTON_START, false);
  SDL_DestroyWindow(w);
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

// Follows the full path: the pushed buttons reach the chord watch, the F4 events it pushes are
// delivered by PumpEvents, and the key binding counts a toggle. The key's press counts and its
// release does not, hence 1.
TEST_F(AppTest, GamepadChordReachesTheSettingsToggleThroughTheEventLoop) {
  setenv("KV_NOAUDIO", "1", 1);
  corvane::CorvaneApp& app = Present();
  app.OnPostSetup();  // the plug-in path: the app's own overlay, the binding and the chord watch
  context_->PumpEvents();
  for (uint8_t b : {SDL_CONTROLLER_BUTTON_START, SDL_CONTROLLER_BUTTON_BACK}) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERBUTTONDOWN;
    e.cbutton.button = b;
    SDL_PushEvent(&e);
  }
  context_->PumpEvents();
  EXPECT_EQ(app.pending_settings_toggles(), 1);
  // Releases the buttons again so that the watch doesn't start the next test believing the chord
  // is still held.
  for (uint8_t b : {SDL_CONTROLLER_BUTTON_START, SDL_CONTROLLER_BUTTON_BACK}) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERBUTTONUP;
    e.cbutton.button = b;
    SDL_PushEvent(&e);
  }
  context_->PumpEvents();
}

// The debug_overlay setting alone isn't enough: with the default plug-in there is no drawer and so
// no perf window, and with KV_PLUME_NOGPU the application makes both.
TEST_F(AppTest, PerfWindowOnlyThroughTheFramesOwnOverlay) {
  WriteIni("[Diagnostics]\ndebug_overlay = true\n");
  {
    corvane::CorvaneApp& app = Present();  // default plug-in, which has no presenter
    EXPECT_TRUE(app.debug_overlay());
    EXPECT_FALSE(app.has_own_imgui_drawer());
    EXPECT_EQ(app.perf_dialog(), nullptr);
    // Has to happen before the second Present, which replaces the context this application uses.
    app_.reset();
  }
  setenv("KV_PLUME_NOGPU", "1", 1);
  corvane::CorvaneApp& app = Present();
  ASSERT_TRUE(app.has_own_imgui_drawer());
  ASSERT_NE(app.perf_dialog(), nullptr);
  app.DrawOwnOverlay();
  ImGuiWindow* perf = ImGui::FindWindowByName("Corvane##perf");
  ASSERT_NE(perf, nullptr);
  EXPECT_EQ(perf->Pos.x, 10.0f);
  EXPECT_EQ(perf->Size.x, 260.0f);
  EXPECT_EQ(perf->Size.y, 80.0f);
  EXPECT_TRUE(perf->Flags & ImGuiWindowFlags_NoResize);

  // The Swap rate: hits of the Swap hook over at least a quarter second of frames.
  corvane::CorvaneDebugDialog dialog(nullptr);
  // 30 hits over two frames of 0.125 s make 30 / 0.25 = 120 per second. The next measurement
  // starts afresh: 5 hits over one frame of 0.5 s give 10.
  for (int i = 0; i < 30; ++i) corvane_debug::RecordHookHit(guest::kD3DDevice_Swap, PPCContext{});
  ImGuiIO& io = ImGui::GetIO();
  io.DeltaTime = 0.125f;
  ImGui::NewFrame();
  dialog.DrawPerfWindow(io);
  EXPECT_EQ(dialog.swap_rate(), 0.0f);  // not a quarter second yet
  dialog.DrawPerfWindow(io);
  EXPECT_EQ(dialog.swap_rate(), 120.0f);
  for (int i = 0; i < 5; ++i) corvane_debug::RecordHookHit(guest::kD3DDevice_Swap, PPCContext{});
  io.DeltaTime = 0.5f;
  dialog.DrawPerfWindow(io);
  EXPECT_EQ(dialog.swap_rate(), 10.0f);
  // Ends the frame opened by hand above before OnShutdown takes the perf dialog away.
  ImGui::EndFrame();
  app.OnShutdown();
  EXPECT_EQ(app.perf_dialog(), nullptr);
}

TEST_F(AppTest, ClosingTheWindowEndsTheProcessAtOnce) {
  // The threadsafe style runs the program again for the child process instead of only forking,
  // which matters when threads may already be running. The child must exit with 0 on the close
  // event; if the loop merely returned, the exit with 3 would fail the check.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        setenv("KV_NOAUDIO", "1", 1);
        corvane::CorvaneApp& app = Present();
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = SDL_WINDOWEVENT_CLOSE;
        e.window.windowID = app.window()->id();
        SDL_PushEvent(&e);
        context_->PumpEvents();
        std::exit(3);  // not reached
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
