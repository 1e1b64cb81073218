// The frame's way to the runtime's GPU plug-in loader.
#include <string>

#include "rex/app/rex_app.h"
#include "rex/logging.h"

namespace rex {

bool LoadGpuPluginThroughRuntime(const std::string& name, ui::WindowedAppContext*, LoadedGpuPlugin*,
                                 std::string*) {
  LogWarn("core", "GPU plug-in \"{}\" not loaded: this build has no plug-in loader yet; running without one", name);
  return true;
}

}  // namespace rex
