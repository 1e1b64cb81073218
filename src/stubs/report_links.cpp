// Hands the shell the shutdown reports of the shader dump and the Direct3D 9 call trace.

#include "kv_d3d9_trace/kv_d3d9_trace.h"
#include "kv_shader_dump/kv_shader_dump.h"
#include "main/host_links.h"

namespace {
[[maybe_unused]] const bool g_report_links = [] {
  corvane::HostLinks& links = corvane::Links();
  links.shader_dump = [](const char* tag) { kv_shader_dump::Dump(tag); };
  links.d3d9_trace_dump = [](const char* tag) { kv_d3d9_trace::Dump(tag); };
  return true;
}();
}  // namespace
