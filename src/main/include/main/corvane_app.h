#pragma once
// corvane's application class on the runtime's application frame.

#include <atomic>
#include <filesystem>
#include <memory>

#include "rex/app/rex_app.h"
#include "rex/ui/imgui_drawer.h"
#include "rex/ui/settings_dialog.h"

union SDL_Event;

namespace corvane {

// The perf window: host frame rate, the guest's Swap rate and the start-up stage.
class CorvaneDebugDialog : public rex::ui::ImGuiDialog {
 public:
  using ImGuiDialog::ImGuiDialog;
  void OnDraw(ImGuiIO& io) override { DrawPerfWindow(io); }
  void DrawPerfWindow(ImGuiIO& io);
  float swap_rate() const { return swap_rate_; }

 private:
  uint32_t last_swap_count_ = 0;
  float swap_rate_ = 0.0f;
  float accumulated_seconds_ = 0.0f;
};

class CorvaneApp : public rex::ReXApp {
 public:
  explicit CorvaneApp(rex::ui::WindowedAppContext* context);
  ~CorvaneApp() override;

  void OnPreSetup(rex::RuntimeConfig& config) override;
  void OnPostSetup() override;
  void CreateDialogs(rex::ui::ImGuiDrawer* drawer) override;
  void OnShutdown() override;
  void ConfigurePaths(rex::PathConfig& paths) override;
  void OnPreLaunchModule() override;
  void OnPostLaunchModule(rex::system::XThread* thread) override;
  void OnGuestThreadExit(rex::system::XThread* thread) override;
  std::unique_ptr<rex::ui::ImmediateDrawer> CreateImmediateDrawer() override;

  // The settings toggle of the key binding: counted here, acted on at the next rendered frame.
  void CountSettingsToggle();
  // Run by the renderer once per presented frame.
  void RunFrameUiCallback();

  bool debug_overlay() const { return debug_overlay_; }
  int32_t pending_settings_toggles() const { return pending_settings_toggles_.load(); }
  rex::ui::SettingsDialog* settings_dialog() const { return settings_dialog_.get(); }
  CorvaneDebugDialog* perf_dialog() const { return perf_dialog_.get(); }
  rex::ui::ImGuiDrawer* own_imgui_drawer() const { return own_imgui_drawer_.get(); }
  const std::filesystem::path& settings_path() const { return settings_path_; }

 private:
  bool debug_overlay_ = false;
  std::unique_ptr<rex::ui::ImmediateDrawer> own_immediate_drawer_;
  std::unique_ptr<rex::ui::ImGuiDrawer> own_imgui_drawer_;
  std::unique_ptr<rex::ui::SettingsDialog> settings_dialog_;
  std::atomic<int32_t> pending_settings_toggles_{0};
  std::filesystem::path settings_path_;
  std::unique_ptr<CorvaneDebugDialog> perf_dialog_;
};

std::unique_ptr<rex::ReXApp> CreateApp(rex::ui::WindowedAppContext* context);

// The SDL event watch that turns Start + Back on a gamepad into one F4 press. SDL2's event numbers
// are the ones the chord is defined with: controller button down 0x651 and up 0x652, Back 4,
// Start 6, key down 0x300 and up 0x301, F4 as scan code 61 and key code 0x4000003D.
int GamepadChordWatch(void* userdata, SDL_Event* event);

}  // namespace corvane
