#pragma once
// The application frame: a program derives its application class from ReXApp and hands the frame
// a factory; the frame runs the start-up sequence, the UI loop and the teardown, and calls the
// virtual operations below at fixed points. The operations are declared in the order of their
// slots.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "rex/filesystem.h"
#include "rex/function_table.h"
#include "rex/graphics_system.h"
#include "rex/ui/imgui_drawer.h"
#include "rex/ui/immediate_drawer.h"
#include "rex/ui/window.h"

namespace rex {
class Runtime;
namespace system {
class IAudioSystem;
class KernelState;
class XThread;
}  // namespace system
namespace runtime {
class FunctionDispatcher;
}

// Loads the named GPU plug-in (the name is never empty); null when it cannot (the reason is logged).
// The frame uses system::LoadGpuPlugin; tests put a fake in its place (an empty function restores
// the default).
using GpuPluginLoader = std::function<std::unique_ptr<system::IGraphicsSystem>(const std::string& name)>;
void SetGpuPluginLoader(GpuPluginLoader loader);

class ReXApp : public ui::WindowListener, public ui::WindowInputListener {
 public:
  ReXApp(ui::WindowedAppContext* app_context, std::string name, PPCImageInfo image, std::string title = {});
  ~ReXApp() override;
  ReXApp(const ReXApp&) = delete;
  ReXApp& operator=(const ReXApp&) = delete;

  // Start-up: SetupEnvironment, SetupPresentation, ResolvePaths, ConstructRuntime, LaunchModule.
  // False when start-up stopped (the reason is logged).
  virtual bool OnInitialize();
  // Teardown after the UI loop: OnShutdown (when start-up completed), then the frame's overlay, the
  // window, the plug-in, the audio system and the runtime.
  virtual void OnDestroy();
  // Runtime configuration: the GPU plug-in's name and the audio-system factory.
  virtual void OnPreSetup(RuntimeConfig& config);
  // Receives the guest path of the entry image before it is loaded.
  virtual void OnLoadEntryPath(const std::string& guest_path);
  // The runtime is set up and the entry image loaded; the window exists.
  virtual void OnPostSetup();
  // The frame built its own overlay: dialogs go on this drawer.
  virtual void CreateDialogs(ui::ImGuiDrawer* drawer);
  // First step of the teardown.
  virtual void OnShutdown();
  // The paths, filled from the flags, before the runtime's configuration file is read.
  virtual void ConfigurePaths(PathConfig& paths);
  // Makes the storage paths absolute and fills the defaults (user data: the platform's data folder
  // joined with the application's name). False when a path cannot be resolved.
  virtual bool ResolvePaths(PathConfig& paths);
  virtual void OnPreLaunchModule();
  virtual void OnPostLaunchModule(system::XThread* main_thread);
  // Runs on the frame's waiter thread once the guest main thread has ended.
  virtual void OnGuestThreadExit(system::XThread* main_thread);
  // The drawer behind the frame's own overlay (none: the overlay computes but draws nothing).
  virtual std::unique_ptr<ui::ImmediateDrawer> CreateImmediateDrawer();
  virtual bool SetupEnvironment();
  virtual bool ConstructRuntime();
  virtual bool SetupPresentation();
  virtual bool LaunchModule();

  // The user closed the window: the title ends and the process with it, at once.
  void OnClosing(ui::Window* window) override;

  const std::string& name() const { return name_; }
  ui::WindowedAppContext* app_context() const { return app_context_; }
  ui::Window* window() const { return window_.get(); }
  // The overlay the frame built for itself (null when the plug-in's renderer owns the overlay).
  ui::ImGuiDrawer* imgui_drawer() const { return imgui_drawer_.get(); }
  bool has_own_imgui_drawer() const { return imgui_drawer_ != nullptr; }
  Runtime* runtime() const { return runtime_.get(); }
  const PathConfig& paths() const { return paths_; }
  const RuntimeConfig& runtime_config() const { return runtime_config_; }
  system::IAudioSystem* audio_system() const { return audio_system_.get(); }
  // The GPU plug-in's graphics system (the runtime owns it once the runtime is set up), or null.
  system::IGraphicsSystem* graphics_system() const {
    return graphics_system_ ? graphics_system_.get() : installed_graphics_system_;
  }
  system::XThread* main_thread() const { return main_thread_; }
  // The process's exit status: the guest main thread's result (the title's status, its low byte), or
  // 1 when the thread failed.
  int exit_code() const { return exit_code_; }

  // The guest function that LaunchModule starts instead of the entry image's entry point.
  void set_module_entry(uint32_t guest_address) { module_entry_ = guest_address; }
  // One turn of the frame's own overlay (the UI loop calls it between events).
  void DrawOwnOverlay();

 private:
  ui::WindowedAppContext* app_context_;
  std::string name_;
  PPCImageInfo image_;
  std::string title_;
  PathConfig paths_;
  RuntimeConfig runtime_config_;
  std::unique_ptr<ui::Window> window_;
  std::unique_ptr<ui::ImmediateDrawer> immediate_drawer_;
  std::unique_ptr<ui::ImGuiDrawer> imgui_drawer_;
  std::unique_ptr<system::IGraphicsSystem> graphics_system_;  // until the runtime takes it
  system::IGraphicsSystem* installed_graphics_system_ = nullptr;
  bool has_presenter_ = false;
  std::unique_ptr<Runtime> runtime_;
  std::unique_ptr<system::IAudioSystem> audio_system_;
  system::XThread* main_thread_ = nullptr;
  std::thread waiter_;
  uint32_t module_entry_ = 0;
  bool started_ = false;
  int exit_code_ = 0;
};

using AppFactory = std::unique_ptr<ReXApp> (*)(ui::WindowedAppContext* context);

struct AppRunOptions {
  // Start this guest function instead of loading the entry image (0: load the image).
  uint32_t module_entry = 0;
};

// The program entry: command line to flags, the environment's flags, early logging, the window
// context, the application from the factory, start-up, the UI loop and teardown. Returns the
// process's exit status.
int RunApp(int argc, const char* const* argv, AppFactory factory, const AppRunOptions& options = {});

}  // namespace rex

// Defined by the application: the factory the program entry asks for.
rex::AppFactory GetAppFactory();
