/*
 * Connects the game's runtime to the host: it chooses paths, renderer and audio before set-up,
 * builds the overlay and input handling after it, and takes them down at the end. The renderer is
 * reached through optional functions in Links(), so each is tested before it is called. The
 * start-up and exit hooks record stages 1 to 5, which the performance window displays. F4, from
 * the keyboard or made from a gamepad chord, only raises a counter; RunFrameUiCallback later takes
 * that counter and opens or closes the settings dialog.
 */
#include "main/corvane_app.h"

#include <SDL2/SDL.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstring>

#include "corvane_debug/census.h"
#include "generated/corvane_init.h"
#include "guest/files.h"
#include "guest/imports.h"
#include "guest/system_ui.h"
#include "kv_null_audio/null_audio.h"
#include "main/host_links.h"
#include "main/settings_file.h"
#include "rex/cvar.h"
#include "rex/env.h"
#include "rex/kernel.h"
#include "rex/logging.h"
#include "rex/ui/keybinds.h"

namespace corvane {
namespace {

constexpr const char* kBindSettings = "bind_settings";
constexpr size_t kOverlayZOrder = 64;

std::unique_ptr<rex::system::IAudioSystem> NullAudioSystemFactory(rex::runtime::FunctionDispatcher* dispatcher) {
  return kv_null_audio::NullAudioSystem::Create(dispatcher);
}
std::unique_ptr<rex::system::IAudioSystem> ResilientAudioSystemFactory(rex::runtime::FunctionDispatcher* dispatcher) {
  return kv_null_audio::ResilientAudioSystem::Create(dispatcher);
}

// The gamepad chord's state; only the thread that delivers SDL events touches it.
bool g_start_held = false;
bool g_back_held = false;
// Set while the present hold has already sent its F4, so other button events during that hold do
// not send another.
bool g_chord_fired = false;

// SDL2 has no list of windows to take the first from: window ids count up from 1 as windows are
// made, so the lowest live id is the oldest window.
uint32_t FirstWindowId() {
  // Ids above 255 are not looked for; 0 means that no window was found.
  for (uint32_t id = 1; id < 256; ++id) {
    if (SDL_GetWindowFromID(id)) return id;
  }
  return 0;
}

}  // namespace

// Turns Start + Back into an F4 press, so the chord goes through the same bind as the key.
// Pressing Back, then Start, sends one press and release; letting go of either button arms the
// chord again. Buttons are not told apart by controller. SDL ignores the return value of a watch.
int GamepadChordWatch(void*, SDL_Event* event) {
  if (event->type != SDL_CONTROLLERBUTTONDOWN && event->type != SDL_CONTROLLERBUTTONUP) return 1;
  const bool down = event->type == SDL_CONTROLLERBUTTONDOWN;
  if (event->cbutton.button == SDL_CONTROLLER_BUTTON_START) g_start_held = down;
  if (event->cbutton.button == SDL_CONTROLLER_BUTTON_BACK) g_back_held = down;
  if (g_start_held && g_back_held) {
    if (!g_chord_fired) {
      // Set before pushing, because SDL_PushEvent runs the watches itself: this function is
      // entered again for both key events and leaves at its type test.
      g_chord_fired = true;
      SDL_Event key{};
      key.key.type = SDL_KEYDOWN;
      key.key.timestamp = SDL_GetTicks();
      key.key.windowID = FirstWindowId();
      key.key.state = SDL_PRESSED;
      key.key.keysym.scancode = SDL_SCANCODE_F4;
      key.key.keysym.sym = SDLK_F4;
      key.key.keysym.mod = 0;
      SDL_PushEvent(&key);
      // SDL_PushEvent copies the event, so the same object can be altered and sent again as the
      // release.
      key.key.type = SDL_KEYUP;
      key.key.state = SDL_RELEASED;
      SDL_PushEvent(&key);
    }
  } else {
    g_chord_fired = false;
  }
  return 1;
}

void CorvaneDebugDialog::DrawPerfWindow(ImGuiIO& io) {
  const corvane_debug::CensusSnapshot snapshot = corvane_debug::Snapshot();
  accumulated_seconds_ += std::max(0.0f, io.DeltaTime);
  // The rate is averaged over at least a quarter second, which steadies the figure and keeps the
  // divisor above zero. For example, 15 swaps in 0.25 s show as 60.
  if (accumulated_seconds_ >= 0.25f) {
    const uint32_t swaps = snapshot[guest::kD3DDevice_Swap].hits;
    swap_rate_ = float(swaps - last_swap_count_) / accumulated_seconds_;
    last_swap_count_ = swaps;
    accumulated_seconds_ = 0.0f;
  }
  ImGui::SetNextWindowPos(ImVec2(10, 10), ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowSize(ImVec2(260, 80), ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowBgAlpha(0.55f);
  if (ImGui::Begin("Corvane##perf", nullptr, ImGuiWindowFlags_NoResize)) {
    const float ms = io.Framerate > 0.0f ? 1000.0f / io.Framerate : 0.0f;
    ImGui::Text("Host  %.1f fps  %.2f ms", io.Framerate, ms);
    ImGui::Text("Swap  %.1f fps  stage: %s", swap_rate_, corvane_debug::StageName(snapshot.stage));
  }
  // ImGui requires End after each Begin, even when Begin returned false.
  ImGui::End();
}

CorvaneApp::CorvaneApp(rex::ui::WindowedAppContext* context) : ReXApp(context, "corvane", corvane_init(), "") {}

CorvaneApp::~CorvaneApp() {
  HostLinks& links = Links();
  // The callback captures this and the renderer was given the drawer's address, so both are
  // withdrawn before the objects behind them go.
  if (links.plume_set_frame_ui_callback) links.plume_set_frame_ui_callback({});
  if (links.plume_set_imgui_drawer) links.plume_set_imgui_drawer(nullptr);
  rex::ui::UnregisterBind(kBindSettings);
  perf_dialog_.reset();
  settings_path_.clear();
  // Reverse order of construction: the dialog was made on the drawer, and the drawer holds a plain
  // pointer to the immediate drawer.
  settings_dialog_.reset();
  own_imgui_drawer_.reset();
  own_immediate_drawer_.reset();
}

void CorvaneApp::ConfigurePaths(rex::PathConfig& paths) {
  const std::filesystem::path folder = rex::filesystem::GetExecutableFolder();
  settings_path_ = paths.config_file_path.empty() ? folder / "corvane.ini" : paths.config_file_path;
  paths.cache_root = folder / "cache";
  debug_overlay_ = ReadSettingsFile(folder, paths);
  // Comes after ReadSettingsFile, which is handed the same paths: assets is the fallback when the
  // root is still empty by then.
  if (paths.game_data_root.empty()) paths.game_data_root = folder / "assets";
}

void CorvaneApp::OnPreSetup(rex::RuntimeConfig& config) {
  corvane_debug::SetStage(1);
  if (const double rate = IgnoredRefreshRate(); rate != 0.0) {
    rex::LogWarn("core",
                 "corvane.ini: refresh_rate = {} is IGNORED. The guest runs at a fixed 60Hz and paces its own logic "
                 "off that tick, so honouring this would change GAME SPEED rather than smoothness -- at 30 the whole "
                 "game runs at half speed. Your window is unaffected.",
                 rate);
  }
  rex::cvar::SetFlagByName("gpu_allow_invalid_fetch_constants", "true");

  // A plugin already named in the configuration is kept. Otherwise plume is chosen, unless
  // KV_PLUME_NOGPU leaves the name empty.
  if (config.gpu_plugin.empty()) {
    if (rex::env::Present("KV_PLUME_NOGPU")) {
      rex::LogWarn("core", "KV_PLUME_NOGPU: no GPU plugin at all -- the guest is expected to hang before the first draw");
    } else {
      config.gpu_plugin = "plume";
    }
  }
  if (config.gpu_plugin == "xenos") {
    if (rex::env::Flag("KV_PLUME", false)) {
      rex::LogError("core",
                    "--gpu_plugin=xenos with KV_PLUME=1 forced: BOTH renderers will fight over one window. This "
                    "combination is known to die silently seconds after launch. Unset KV_PLUME unless you are "
                    "debugging exactly this conflict.");
    } else {
      // Xenos draws in this configuration, so the native renderer is switched off. With KV_PLUME
      // forced on, the branch above only logs the conflict and leaves both running.
      if (Links().plume_disable) Links().plume_disable();
      rex::LogWarn("core",
                   "--gpu_plugin=xenos: rendering through Xenos emulation; the native renderer is OFF for this run. "
                   "(This is the referee configuration; no KV_PLUME=0 needed.)");
    }
  }

  if (rex::env::Present("KV_NOAUDIO")) {
    config.audio_system_factory = &NullAudioSystemFactory;
    rex::LogWarn("core", "KV_NOAUDIO set -- using the silent null audio backend. There will be NO SOUND; this is for "
                         "unattended runs.");
  } else {
    config.audio_system_factory = &ResilientAudioSystemFactory;
  }

  rex::cvar::SetFlagByName("mnk_mode", "true");
  rex::cvar::SetFlagByName("mnk_mouse_capture", "false");
  // With KV_NO_READBACK present, the two flags keep whatever value they already have.
  if (!rex::env::Present("KV_NO_READBACK")) {
    rex::cvar::SetFlagByName("d3d12_readback_memexport", "true");
    rex::cvar::SetFlagByName("d3d12_readback_resolve", "true");
  }
}

void CorvaneApp::OnPostSetup() {
  corvane_debug::SetStage(2);
  // The guest's "game:" device is the game data folder (once a runtime runs; the shell's own
  // tests set up without one).
  if (rex::system::kernel_state()) guest::files::SetGameDataRoot(paths().game_data_root);
  if (rex::system::kernel_state()) guest::files::SetUserDataRoot(paths().user_data_root);
  HostLinks& links = Links();
  if (window() && links.plume_set_host_window) links.plume_set_host_window(window()->native_handle());

  // Only when this class has to make the drawer itself does it also install the frame callback and
  // the F4 bind, which depend on each other: one counts toggles, the other acts on them.
  if (!has_own_imgui_drawer()) {
    if (links.plume_create_immediate_drawer) own_immediate_drawer_ = links.plume_create_immediate_drawer();
    own_imgui_drawer_ = std::make_unique<rex::ui::ImGuiDrawer>(window(), kOverlayZOrder);
    own_imgui_drawer_->SetImmediateDrawer(own_immediate_drawer_.get());
    if (links.plume_set_imgui_drawer) links.plume_set_imgui_drawer(own_imgui_drawer_.get());
    if (links.plume_set_frame_ui_callback) links.plume_set_frame_ui_callback([this] { RunFrameUiCallback(); });
    rex::ui::RegisterBind(kBindSettings, "F4", "Toggle settings overlay", [this] { CountSettingsToggle(); });
    // Counts as one press of F4, so the dialog opens when the frame callback next runs.
    if (rex::env::StartsWith("KV_OVERLAY_OPEN", '1')) CountSettingsToggle();
  }

  // The platform's message boxes appear on the overlay that is drawn; without one they answer at once.
  rex::ui::ImGuiDrawer* overlay = has_own_imgui_drawer() ? imgui_drawer() : own_imgui_drawer_.get();
  // A drawer object alone is not enough: it needs an immediate drawer and, if made here, the link
  // through which the renderer received it.
  const bool overlay_drawn =
      overlay && overlay->immediate_drawer() && (has_own_imgui_drawer() || links.plume_set_imgui_drawer);
  guest::SetSystemUiDrawer(overlay_drawn ? overlay : nullptr);

  // Never removed. SDL drops its watches when its event loop stops, so the watch is put back on
  // every set-up, and taken out first so it is never there twice.
  SDL_DelEventWatch(&GamepadChordWatch, nullptr);
  SDL_AddEventWatch(&GamepadChordWatch, nullptr);
}

void CorvaneApp::CreateDialogs(rex::ui::ImGuiDrawer* drawer) {
  if (!debug_overlay_) return;
  // Destroy the old dialog first; assignment alone would build the new one while the old one still
  // existed.
  perf_dialog_.reset();
  perf_dialog_ = std::make_unique<CorvaneDebugDialog>(drawer);
}

std::unique_ptr<rex::ui::ImmediateDrawer> CorvaneApp::CreateImmediateDrawer() {
  return Links().plume_create_immediate_drawer ? Links().plume_create_immediate_drawer() : nullptr;
}

void CorvaneApp::OnPreLaunchModule() {
  corvane_debug::SetStage(3);
  if (window()) window()->SetTitle("Corvane v1.1.5");
}

void CorvaneApp::OnPostLaunchModule(rex::system::XThread*) { corvane_debug::SetStage(4); }

void CorvaneApp::OnGuestThreadExit(rex::system::XThread*) { corvane_debug::SetStage(5); }

void CorvaneApp::OnShutdown() {
  // Message boxes are detached from the overlay before anything is taken down. The dumps follow,
  // ahead of plume_shutdown, so they run before the renderer is stopped.
  guest::SetSystemUiDrawer(nullptr);
  HostLinks& links = Links();
  if (links.d3d9_trace_dump) links.d3d9_trace_dump("shutdown");
  if (links.shader_dump) links.shader_dump("shutdown");
  if (links.plume_dump) links.plume_dump("shutdown");
  if (links.plume_shutdown) links.plume_shutdown();
  corvane_debug::LogCensus("shutdown");
  perf_dialog_.reset();
}

// Leaves the dialog alone, so a toggle that arrives while the dialog is being drawn cannot destroy
// it on the spot.
void CorvaneApp::CountSettingsToggle() { pending_settings_toggles_.fetch_add(1); }

void CorvaneApp::RunFrameUiCallback() {
  if (settings_dialog_ && ImGui::GetCurrentContext()) {
    const float scale = float(rex::cvar::Query<double>("overlay_scale"));
    const size_t prefix = std::strlen(rex::ui::SettingsDialog::kWindowPrefix);
    // ImGui's public call scales only the window being built, so the scale is written into the
    // internal window records, matched by name prefix. Repeating it at each callback picks up new
    // windows and a changed overlay_scale.
    for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows) {
      if (w->Name && std::strncmp(w->Name, rex::ui::SettingsDialog::kWindowPrefix, prefix) == 0) {
        w->FontWindowScale = scale;
      }
    }
  }
  // Reads and clears in one atomic step, so a toggle counted at the same moment is kept for the
  // next call. Only an odd count matters: two presses cancel out, three act as one.
  const int32_t toggles = pending_settings_toggles_.exchange(0);
  if (toggles % 2 != 0) {
    if (settings_dialog_) {
      settings_dialog_.reset();
    } else {
      settings_dialog_ = std::make_unique<rex::ui::SettingsDialog>(own_imgui_drawer_.get(), settings_path_);
    }
  }
}

std::unique_ptr<rex::ReXApp> CreateApp(rex::ui::WindowedAppContext* context) {
  return std::make_unique<CorvaneApp>(context);
}

}  // namespace corvane

// Returns the function, not an app: nothing is built until the caller invokes it with a context.
rex::AppFactory GetAppFactory() { return &corvane::CreateApp; }
