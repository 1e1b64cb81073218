#include "main/host_wiring.h"

#include "d3d9_feeds/feeds.h"
#include "guest/shader_compiler.h"
#include "kv_d3d9_trace/kv_d3d9_trace.h"
#include "kv_plume/draw.h"
#include "kv_plume/kv_plume.h"
#include "kv_plume/shader_blobs.h"
#include "kv_plume/texture_heap.h"
#include "kv_shader_dump/kv_shader_dump.h"
#include "main/host_links.h"
#include "stubs/hooks.h"

namespace corvane {
namespace {

// What the platform's compiler makes of one of the GL-style layer's built-in texts: the inputs of the
// renderer's record that draws it.
bool DescribeBuiltinProgram(std::string_view text, guest::ShaderDescription* out) {
  const kv_plume::BuiltinProgram* program = kv_plume::FindBuiltinProgram(text);
  if (!program) return false;
  *out = {};
  for (uint32_t k = 0; k < program->record.vertexInputCount; ++k) {
    out->inputs.push_back({program->record.vertexInputs[k].usage, program->record.vertexInputs[k].usageIndex});
  }
  return true;
}

}  // namespace

void ConnectHost() {
  // The shell: the renderer's window, overlay and shutdown, and the reports it writes at shutdown.
  HostLinks& links = Links();
  links.plume_disable = kv_plume::Disable;
  links.plume_set_host_window = kv_plume::SetHostWindow;
  links.plume_create_immediate_drawer = kv_plume::CreateImmediateDrawer;
  links.plume_set_imgui_drawer = kv_plume::SetImGuiDrawer;
  links.plume_set_frame_ui_callback = kv_plume::SetFrameUiCallback;
  links.plume_dump = kv_plume::Dump;
  links.plume_shutdown = kv_plume::Shutdown;
  links.shader_dump = [](const char* tag) { kv_shader_dump::Dump(tag); };
  links.d3d9_trace_dump = [](const char* tag) { kv_d3d9_trace::Dump(tag); };
  // The game's built-in shader texts compile to the containers the renderer has shaders for.
  guest::SetShaderDescriptionSource(&DescribeBuiltinProgram);
  // Every guest shader the creation hooks see is announced to the renderer before it is created.
  kv_shader_dump::SetRendererLinks({&kv_plume::Enabled, &kv_plume::OnShaderCreated});
  // The layout reader after the guest's incremental patch-and-load routine.
  stubs::SetIncrementalPatchHandler(&kv_plume::OnIncrementalPatch);
  // The guest's cache invalidations and resolves, and the periodic report of the Swap hook.
  d3d9_feeds::ResolveLinks resolve;
  resolve.onGpuCacheInvalidate = &kv_plume::OnGpuCacheInvalidate;
  resolve.onResolveFlags = &kv_plume::OnResolveFlags;
  resolve.onResolve = &kv_plume::OnResolve;
  resolve.dump = &kv_plume::Dump;
  d3d9_feeds::SetResolveLinks(resolve);
}

}  // namespace corvane
