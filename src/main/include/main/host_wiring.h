#pragma once
// The program's one place that connects its modules: the native renderer to the shell and to the
// hooks that feed it, and the diagnostic reports to the shell's shutdown. Modules only offer plain
// set-up interfaces; nothing connects itself. Without this call (as in the modules' own tests) the
// shell skips the renderer and the reports, and the hooks only count and log.

namespace corvane {

// Fills the shell's links (main/host_links.h) and installs the renderer's handlers in the hooks and
// the shader dump. The program runs it once at start-up, before the application frame starts.
void ConnectHost();

}  // namespace corvane
