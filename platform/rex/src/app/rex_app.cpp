/*
 * Runs a title as a host application, from reading the settings to the exit status. RunApp parses
 * the flags, creates the application through the factory, and calls OnInitialize, the event loop
 * and OnDestroy in that order. OnInitialize is a chain of steps that stops at the first failure,
 * and OnDestroy runs after a failed start too, so it checks each part before taking it down. The
 * guest's main thread runs beside the event loop; a waiter thread watches for its end, stores the
 * exit code and asks the loop to quit.
 */
#include "rex/app/rex_app.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <vector>

#include "rex/audio/sdl_audio_driver.h"
#include "rex/entry_image.h"
#include "rex/flags.h"
#include "rex/kernel.h"
#include "rex/logging.h"
#include "rex/runtime.h"

namespace rex {

namespace {

// Allocated once and never freed, so the mutex and the loader stay usable while other globals are
// being constructed or destroyed.
std::mutex& LoaderMutex() {
  static auto* m = new std::mutex();
  return *m;
}
GpuPluginLoader& Loader() {
  static auto* loader = new GpuPluginLoader();
  return *loader;
}
// Returns a copy made under the lock, so the caller runs the loader without holding the mutex.
// With no loader set, the result calls system::LoadGpuPlugin.
GpuPluginLoader CurrentLoader() {
  std::lock_guard lock(LoaderMutex());
  if (Loader()) return Loader();
  return [](const std::string& name) { return system::LoadGpuPlugin(name); };
}

constexpr uint32_t kMainThreadStackSize = 256 * 1024;
constexpr size_t kOwnOverlayZOrder = 64;
constexpr const char* kSeeFlagList = "try --help for the list of flags";

// Tries XDG_DATA_HOME, then HOME, then the executable's folder; a variable that is set but empty
// counts as unset. With only HOME=/home/u, an application named "demo" gets
// /home/u/.local/share/demo.
std::filesystem::path DefaultUserDataFolder(const std::string& app_name) {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / app_name;
  if (const char* home = std::getenv("HOME"); home && *home) {
    return std::filesystem::path(home) / ".local" / "share" / app_name;
  }
  return filesystem::GetExecutableFolder() / app_name;
}

}  // namespace

// An empty loader brings the default back. The choice is read once, in SetupPresentation, so it
// must be made before OnInitialize.
void SetGpuPluginLoader(GpuPluginLoader loader) {
  std::lock_guard lock(LoaderMutex());
  Loader() = std::move(loader);
}

ReXApp::ReXApp(ui::WindowedAppContext* app_context, std::string name, PPCImageInfo image, std::string title)
    : app_context_(app_context), name_(std::move(name)), image_(image), title_(std::move(title)) {}

// Destroying a std::thread that is still joinable terminates the process. After OnDestroy has
// joined the waiter this does nothing.
ReXApp::~ReXApp() {
  if (waiter_.joinable()) waiter_.join();
}

// The order matters: the settings file must be applied before the window flags are read, the paths
// must be absolute before ConstructRuntime looks for the game data, and the plug-in needs its
// presentation side set up before its guest side. Whatever was built before a failing step is left
// for OnDestroy.
bool ReXApp::OnInitialize() {
  if (!SetupEnvironment()) return false;
  if (!SetupPresentation()) return false;
  if (!ResolvePaths(paths_)) return false;
  if (!ConstructRuntime()) return false;
  return LaunchModule();
}

// Takes the parts down so that nothing outlives what it uses: the waiter before the guest thread
// object, audio and graphics before the runtime whose dispatcher and kernel state they were given.
// The runtime goes last.
void ReXApp::OnDestroy() {
  if (started_) OnShutdown();
  if (main_thread_ && !main_thread_->has_ended()) {
    // Nothing can stop a guest thread from outside; it must not outlive the memory it runs on.
    LogWarn("core", "the guest main thread is still running at shutdown; ending the process");
    // std::_Exit runs no destructors and no atexit handlers, so the logs have to be flushed by
    // hand first.
    FlushLogs();
    std::_Exit(exit_code_);
  }
  // The waiter reads main_thread_ and app_context_, so it must be finished before the thread
  // object is released below.
  if (waiter_.joinable()) waiter_.join();
  // The overlay objects stay until the application is destroyed (its dialogs may still point at
  // them); their drawing side goes now.
  if (imgui_drawer_) imgui_drawer_->SetImmediateDrawer(nullptr);
  immediate_drawer_.reset();
  if (audio_system_) {
    // The kernel holds a plain pointer to the audio system and has to drop it before the object is
    // destroyed.
    if (runtime_ && runtime_->kernel_state()) runtime_->kernel_state()->set_audio_system(nullptr);
    audio_system_->Shutdown();
  }
  audio_system_.reset();
  // Compares addresses first, so a graphics system that someone else has installed in the meantime
  // is left alone.
  if (installed_graphics_system_ && system::GetGraphicsSystem() == installed_graphics_system_) {
    system::SetGraphicsSystem(nullptr);  // shuts the plug-in down and deletes it
  }
  installed_graphics_system_ = nullptr;
  // Still owned here only when start-up stopped before ConstructRuntime handed the plug-in over;
  // after the hand-over this pointer is null.
  if (graphics_system_) {
    graphics_system_->Shutdown();
    graphics_system_.reset();
  }
  if (main_thread_) {
    main_thread_->Release();
    main_thread_ = nullptr;
  }
  if (window_) window_->Close();
  runtime_.reset();
}

void ReXApp::OnPreSetup(RuntimeConfig&) {}
void ReXApp::OnLoadEntryPath(const std::string&) {}
void ReXApp::OnPostSetup() {}
void ReXApp::CreateDialogs(ui::ImGuiDrawer*) {}
void ReXApp::OnShutdown() {}
void ReXApp::ConfigurePaths(PathConfig&) {}
void ReXApp::OnPreLaunchModule() {}
void ReXApp::OnPostLaunchModule(system::XThread*) {}
void ReXApp::OnGuestThreadExit(system::XThread*) {}
std::unique_ptr<ui::ImmediateDrawer> ReXApp::CreateImmediateDrawer() { return nullptr; }

// Gives the user data folder its default, then makes each path that was set absolute against the
// current directory and tidies it: "/games/./a/../b" becomes "/games/b". The tidying works on the
// text alone and does not follow symbolic links. Other empty paths stay empty.
bool ReXApp::ResolvePaths(PathConfig& paths) {
  if (paths.user_data_root.empty()) paths.user_data_root = DefaultUserDataFolder(name_);
  for (std::filesystem::path* p : {&paths.game_data_root, &paths.user_data_root, &paths.update_data_root,
                                   &paths.cache_root, &paths.metadata_root, &paths.config_file_path}) {
    if (p->empty()) continue;
    std::error_code ec;
    auto absolute = std::filesystem::absolute(*p, ec);
    if (ec) {
      LogError("core", "cannot resolve the path \"{}\": {}", p->string(), ec.message());
      return false;
    }
    *p = absolute.lexically_normal();
  }
  return true;
}

bool ReXApp::SetupEnvironment() {
  paths_.game_data_root = *FLAGS_game_data_root;
  paths_.user_data_root = *FLAGS_user_data_root;
  paths_.update_data_root = *FLAGS_update_data_root;
  paths_.cache_root = *FLAGS_cache_root;
  paths_.metadata_root = *FLAGS_metadata_root;
  paths_.config_file_path = filesystem::GetExecutableFolder() / (name_ + ".ini");
  // An override of ConfigurePaths may throw; that becomes a logged, failed start instead of an
  // exception leaving OnInitialize.
  try {
    ConfigurePaths(paths_);
  } catch (const std::exception& e) {
    LogError("core", "start-up stopped while reading the settings: {}", e.what());
    return false;
  }
  std::error_code ec;
  // With the error_code overload a missing file throws nothing and is simply skipped.
  if (std::filesystem::is_regular_file(paths_.config_file_path, ec)) cvar::ApplyConfigFile(paths_.config_file_path);
  // Logging is configured a second time here, after the settings file, so log settings from that
  // file take effect over the early ones RunApp used.
  LogConfig log;
  log.level = *FLAGS_log_level;
  log.file = *FLAGS_log_file;
  log.verbose = *FLAGS_log_verbose;
  log.max_files = *FLAGS_log_max_files;
  log.max_file_size_mb = *FLAGS_log_max_file_size_mb;
  ConfigureLogging(log);
  return true;
}

bool ReXApp::SetupPresentation() {
  runtime_config_.gpu_plugin = *FLAGS_gpu_plugin;
  runtime_config_.audio_system_factory = &audio::sdl::SDLAudioSystem::Create;
  // Runs after the defaults are filled in and before they are used, so an override can change the
  // plug-in name or replace the audio factory.
  OnPreSetup(runtime_config_);

  const std::string& plugin = runtime_config_.gpu_plugin;
  // An empty name means running without a graphics system; the window still opens. A name that was
  // given but does not load stops the start.
  if (!plugin.empty()) {
    graphics_system_ = CurrentLoader()(plugin);
    if (!graphics_system_) {
      LogError("core", "start-up stopped: the GPU plug-in \"{}\" could not be loaded", plugin);
      return false;
    }
    if (const uint32_t status = graphics_system_->SetupPresentation(app_context_); status != system::X_STATUS_SUCCESS) {
      LogError("core", "start-up stopped: the GPU plug-in \"{}\" could not set up presentation (status {:08X})",
               plugin, status);
      return false;
    }
    has_presenter_ = graphics_system_->GetPresenter() != nullptr;
  }

  window_ = std::make_unique<ui::Window>(app_context_, title_.empty() ? name_ : title_, *FLAGS_window_width,
                                         *FLAGS_window_height);
  // The listeners are attached before Open, so they are already in place for events raised while
  // the window opens.
  window_->AddListener(this);
  window_->AddInputListener(this, 0);
  if (!window_->Open(*FLAGS_fullscreen)) return false;

  // Without a plug-in, or with one that presents, the overlay is the frame's; otherwise the
  // plug-in's side owns it.
  if (!graphics_system_ || has_presenter_) {
    // The base version returns null, and the overlay and its dialogs are created even then.
    immediate_drawer_ = CreateImmediateDrawer();
    imgui_drawer_ = std::make_unique<ui::ImGuiDrawer>(window_.get(), kOwnOverlayZOrder);
    imgui_drawer_->SetImmediateDrawer(immediate_drawer_.get());
    CreateDialogs(imgui_drawer_.get());
  }
  return true;
}

// Builds the runtime and connects audio and graphics to it. For a title, the game data is searched
// first, so a missing game is reported before the runtime is created. A non-zero module_entry_
// skips the data and the entry image, though image_ is still passed to the runtime's Setup.
bool ReXApp::ConstructRuntime() {
  // A test's own entry replaces the title and its image.
  const bool title = module_entry_ == 0;
  if (title) {
    OnLoadEntryPath(kEntryImagePath);
    std::string message;
    if (!Runtime::FindGameData(paths_.game_data_root, &message)) {
      LogError("core", "{}", message);
      return false;
    }
    LogInfo("core", "{}", message);
    module_entry_ = image_.entry_point;
  }
  runtime_ = std::make_unique<Runtime>();
  if (!runtime_->Setup(image_)) {
    LogError("core", "the runtime could not be set up");
    return false;
  }
  // Has to follow Setup, because the image is loaded at the runtime's memory base. Only a damaged
  // image stops the start; any status other than damaged or loaded is logged as a warning and
  // start-up goes on.
  if (title) {
    const entry_image::Outcome image = entry_image::Load(paths_.game_data_root, runtime_->base());
    if (image.status == entry_image::Status::kDamaged) {
      LogError("core", "{}", image.message);
      return false;
    }
    if (image.status == entry_image::Status::kLoaded) {
      LogInfo("core", "{}", image.message);
    } else {
      LogWarn("core", "{}", image.message);
    }
  }
  // Audio is optional: an empty factory, or one that returns null, leaves the title running
  // without it.
  if (runtime_config_.audio_system_factory) {
    audio_system_ = runtime_config_.audio_system_factory(runtime_->dispatcher());
    if (audio_system_) {
      // The audio system needs its kernel state before the kernel can pass clients to it, since
      // RegisterClient refuses without one.
      audio_system_->Setup(runtime_->kernel_state());
      // The guest's audio engine registers its render client with the kernel, which serves it here.
      runtime_->kernel_state()->set_audio_system(audio_system_.get());
    }
  }
  if (graphics_system_) {
    const uint32_t status = graphics_system_->SetupGuestGpu(runtime_->dispatcher(), runtime_->kernel_state());
    if (status != system::X_STATUS_SUCCESS) {
      LogError("core", "start-up stopped: the GPU plug-in \"{}\" could not set up the guest GPU (status {:08X})",
               runtime_config_.gpu_plugin, status);
      return false;
    }
    // From here the runtime owns it and routes the guest's video calls to it.
    installed_graphics_system_ = graphics_system_.get();
    // The move leaves graphics_system_ null; from now on OnDestroy goes by the raw pointer saved
    // just before.
    system::SetGraphicsSystem(std::move(graphics_system_));
  }
  OnPostSetup();
  return true;
}

// Starts the guest's main thread at module_entry_. It is created suspended, so OnPostLaunchModule
// has run and the waiter exists before the first guest instruction executes.
bool ReXApp::LaunchModule() {
  OnPreLaunchModule();
  if (!runtime_->dispatcher()->Lookup(module_entry_)) {
    LogError("core", "no guest function at the entry point {:08X}", module_entry_);
    return false;
  }
  system::XThread::CreationParams params;
  params.stack_size = kMainThreadStackSize;
  params.creation_flags = system::XThread::kCreateSuspended;
  params.start_address = module_entry_;
  main_thread_ = new system::XThread(runtime_->kernel_state(), params, "Main XThread");
  main_thread_->Create();
  OnPostLaunchModule(main_thread_);
  // Waits without a timeout for the guest thread to end. The result is cut to its low 8 bits, so a
  // guest exit code of 0x1FF becomes 0xFF, or 255. RequestQuit comes last, so the code is stored
  // before the loop is asked to stop.
  waiter_ = std::thread([this] {
    main_thread_->Wait(0, 0, false, nullptr);
    // A thread that failed ends the process with 1; otherwise its result is the title's status.
    exit_code_ = main_thread_->failure().empty() ? int(main_thread_->exit_code() & 0xFF) : 1;
    OnGuestThreadExit(main_thread_);
    app_context_->RequestQuit();
  });
  // OnDestroy calls OnShutdown only when this is set, so a start that failed earlier never reaches
  // that hook.
  started_ = true;
  main_thread_->Resume();
  return true;
}

// Ends the whole process at once with status 0, because the guest thread may still be running and
// cannot be stopped from outside. No OnDestroy or destructor follows, hence the explicit flush.
void ReXApp::OnClosing(ui::Window*) {
  LogInfo("core", "the window was closed; ending the title");
  FlushLogs();
  std::_Exit(0);
}

// Draws nothing when the plug-in's side owns the overlay, as imgui_drawer_ is then null, or when
// the window is closed.
void ReXApp::DrawOwnOverlay() {
  if (!imgui_drawer_ || !window_ || !window_->is_open()) return;
  ui::AppUIDrawContext context(nullptr, uint32_t(window_->width()), uint32_t(window_->height()));
  imgui_drawer_->Draw(context);
}

// Settings are applied in layers, the later one winning: command line, environment, then the
// settings file in SetupEnvironment. A flag given as 800, 1024 and 1280 in that order ends up as
// 1280. Returns the title's exit code, or 1 when start-up failed.
int RunApp(int argc, const char* const* argv, AppFactory factory, const AppRunOptions& options) {
  const cvar::CommandLine command_line = cvar::ParseCommandLine(argc, argv);
  if (command_line.help) {
    const std::string program = argc > 0 ? std::filesystem::path(argv[0]).filename().string() : "corvane";
    std::fputs(cvar::HelpText(program).c_str(), stdout);
    std::fflush(stdout);
    return 0;
  }
  const std::vector<std::string> refused_environment = cvar::ApplyEnvironment();
  // Logging starts only now, since its own flags may come from the command line or the
  // environment; messages from both were collected until this point.
  LogConfig early;
  early.level = *FLAGS_log_level;
  early.file = *FLAGS_log_file;
  early.verbose = *FLAGS_log_verbose;
  ConfigureLogging(early);
  // A value a flag refuses leaves its default; a command line that cannot be understood stops the
  // program before anything starts, so a mistyped flag is never silently run without.
  for (const std::string& m : command_line.refused) LogWarn("core", "{}", m);
  for (const std::string& m : refused_environment) LogWarn("core", "{}", m);
  if (!command_line.errors.empty() || !command_line.words.empty()) {
    for (const std::string& e : command_line.errors) LogError("core", "{}; {}", e, kSeeFlagList);
    for (const std::string& w : command_line.words) {
      LogError("core", "\"{}\" on the command line is not a flag (flags are --name=value); {}", w, kSeeFlagList);
    }
    FlushLogs();
    return 1;
  }

  ui::SDLWindowedAppContext context;
  if (!context.Initialize()) {
    FlushLogs();
    return 1;
  }
  std::unique_ptr<ReXApp> app = factory ? factory(&context) : nullptr;
  if (!app) {
    LogError("core", "the application could not be created");
    FlushLogs();
    return 1;
  }
  app->set_module_entry(options.module_entry);
  const bool started = app->OnInitialize();
  if (started) context.RunLoop([&] { app->DrawOwnOverlay(); });
  app->OnDestroy();
  const int code = started ? app->exit_code() : 1;
  // The application holds a pointer to the context, so it is destroyed first; the flush after it
  // also catches what its destructors log.
  app.reset();
  FlushLogs();
  return code;
}

}  // namespace rex
