#pragma once
// The calls the application shell makes into the native renderer and the diagnostic reports. The
// program fills these entries at start-up (main/host_wiring.h); an empty entry is skipped, so the
// shell runs without them (and tests put recorders here).

#include <functional>
#include <memory>

#include "rex/ui/imgui_drawer.h"
#include "rex/ui/immediate_drawer.h"

namespace corvane {

struct HostLinks {
  // The native renderer.
  std::function<void()> plume_disable;
  std::function<void(void* native_window)> plume_set_host_window;
  std::function<std::unique_ptr<rex::ui::ImmediateDrawer>()> plume_create_immediate_drawer;
  std::function<void(rex::ui::ImGuiDrawer*)> plume_set_imgui_drawer;
  std::function<void(std::function<void()>)> plume_set_frame_ui_callback;
  std::function<void(const char* tag)> plume_dump;
  std::function<void()> plume_shutdown;
  // The Direct3D 9 call trace and the shader inventory.
  std::function<void(const char* tag)> d3d9_trace_dump;
  std::function<void(const char* tag)> shader_dump;
};

// The process's links.
HostLinks& Links();

}  // namespace corvane
