#pragma once
// Points the Vulkan loader at Mesa's software driver and SDL at its offscreen video driver, so tests
// render for real without a GPU or a display. Call before the first Vulkan or SDL use in the process.

#include <dlfcn.h>

#include <cstdlib>

namespace plume::testing {

inline constexpr const char* kLavapipeIcd = "/usr/share/vulkan/icd.d/lvp_icd.x86_64.json";
inline constexpr const char* kLavapipeLibrary = "libvulkan_lvp.so";

inline void UseLavapipe(const char* icd = kLavapipeIcd) {
  // Keep the driver resident: the loader unloads it with the last instance, and what the driver still
  // holds then looks leaked to the leak checker.
  dlopen(kLavapipeLibrary, RTLD_NOW | RTLD_NODELETE);
  setenv("VK_ICD_FILENAMES", icd, 1);
  setenv("VK_DRIVER_FILES", icd, 1);
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
}

}  // namespace plume::testing
