// plume's Vulkan back end, through volk: the interface that finds a Vulkan 1.3 device. Runs on Mesa's
// software driver lavapipe. Without descriptor indexing, large descriptor ranges are clamped to what one
// shader stage may see. Direct3D 12 is not available on this platform.

#include "vulkan_internal.h"

namespace plume {

namespace vulkan {
namespace {

// Loads Vulkan, creates an instance and passes it to a VulkanInterface, which then owns it and
// destroys it. createDevice drops physical devices below 1.3, moves the preferred one to the front
// and returns the first whose Create succeeds. The order of calls is fixed: volkInitialize comes
// before any other Vulkan call, and volkLoadInstance before the interface is used, because volk's
// function pointers are globals that these calls fill. Devices get the bare instance handle, so
// they must be gone before the interface is destroyed. Failures are logged and returned as null.
class VulkanInterface final : public RenderInterface {
 public:
  explicit VulkanInterface(VkInstance instance) : instance_(instance) {
    capabilities_.shaderFormat = RenderShaderFormat::SPIRV;
  }
  ~VulkanInterface() override { vkDestroyInstance(instance_, nullptr); }

  std::unique_ptr<RenderDevice> createDevice(const std::string& preferred) override {
    uint32_t count = 0;
    VkResult r = vkEnumeratePhysicalDevices(instance_, &count, nullptr);
    if (r != VK_SUCCESS || count == 0) {
      Report("plume: Vulkan found no physical device (result {}, {} devices)", int(r), count);
      return nullptr;
    }
    std::vector<VkPhysicalDevice> devices(count);
    vkEnumeratePhysicalDevices(instance_, &count, devices.data());
    std::vector<VkPhysicalDevice> order;
    for (VkPhysicalDevice d : devices) {
      VkPhysicalDeviceProperties p;
      vkGetPhysicalDeviceProperties(d, &p);
      // The packed version holds the major and minor numbers above the patch, so a plain integer
      // comparison orders versions: 1.2 with any patch number is below 1.3.0.
      if (p.apiVersion < VK_API_VERSION_1_3) {
        Report("plume: Vulkan device \"{}\" offers Vulkan {}.{}; 1.3 is needed", p.deviceName,
               VK_API_VERSION_MAJOR(p.apiVersion), VK_API_VERSION_MINOR(p.apiVersion));
        continue;
      }
      // The name must match exactly, and it is a preference, not a demand. With devices A, B, C
      // and "C" preferred, the order is C, A, B; with no match it stays A, B, C. Of two devices
      // with the preferred name, the later one is tried first.
      if (!preferred.empty() && preferred == p.deviceName) {
        order.insert(order.begin(), d);
      } else {
        order.push_back(d);
      }
    }
    for (VkPhysicalDevice d : order) {
      auto device = std::make_unique<VulkanDevice>(instance_, d);
      // A device whose Create fails is destroyed at the end of this pass, and the next candidate
      // is tried.
      if (device->Create()) return device;
    }
    Report("plume: no usable Vulkan device");
    return nullptr;
  }

  const RenderInterfaceCapabilities& getCapabilities() const override { return capabilities_; }

 private:
  VkInstance instance_;
  RenderInterfaceCapabilities capabilities_;
};

}  // namespace
}  // namespace vulkan

using vulkan::Report;
using vulkan::kLog;

std::unique_ptr<RenderInterface> CreateD3D12Interface() {
  rex::LogInfo(kLog, "plume: Direct3D 12 is not available on this platform");
  return nullptr;
}

std::unique_ptr<RenderInterface> CreateVulkanInterface() {
  // Being static, this runs on the first call only and its result is kept, so a failed load is not
  // retried within the process.
  static const VkResult loader = volkInitialize();
  if (loader != VK_SUCCESS) {
    Report("plume: the Vulkan loader (libvulkan.so.1) could not be loaded");
    return nullptr;
  }
  if (volkGetInstanceVersion() < VK_API_VERSION_1_3) {
    Report("plume: the Vulkan loader offers only Vulkan {}.{}; 1.3 is needed",
           VK_API_VERSION_MAJOR(volkGetInstanceVersion()), VK_API_VERSION_MINOR(volkGetInstanceVersion()));
    return nullptr;
  }
  uint32_t count = 0;
  vkEnumerateInstanceExtensionProperties(nullptr, &count, nullptr);
  std::vector<VkExtensionProperties> available(count);
  vkEnumerateInstanceExtensionProperties(nullptr, &count, available.data());
  std::vector<const char*> extensions;
  // Enabling an extension the loader does not offer would make vkCreateInstance fail, so only
  // those found are requested. With none of them the instance is still created, without surface
  // support.
  for (const auto& e : available) {
    const std::string_view name = e.extensionName;
    if (name == "VK_KHR_surface" || name == "VK_KHR_xcb_surface" || name == "VK_KHR_xlib_surface" ||
        name == "VK_KHR_wayland_surface") {
      // This stores a pointer into an element of available, which must therefore stay alive and
      // unchanged until vkCreateInstance returns.
      extensions.push_back(e.extensionName);
    }
  }
  VkApplicationInfo app{VK_STRUCTURE_TYPE_APPLICATION_INFO};
  app.pApplicationName = "corvane";
  app.pEngineName = "plume";
  app.apiVersion = VK_API_VERSION_1_3;
  VkInstanceCreateInfo info{VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO};
  info.pApplicationInfo = &app;
  info.enabledExtensionCount = uint32_t(extensions.size());
  info.ppEnabledExtensionNames = extensions.data();
  VkInstance instance = VK_NULL_HANDLE;
  const VkResult r = vkCreateInstance(&info, nullptr, &instance);
  if (r != VK_SUCCESS) {
    Report("plume: vkCreateInstance failed ({}){}", int(r),
           r == VK_ERROR_INCOMPATIBLE_DRIVER ? " -- no Vulkan driver is installed or selected" : "");
    return nullptr;
  }
  // Fills the instance-level function pointers, including the vkDestroyInstance that
  // VulkanInterface's destructor calls.
  volkLoadInstance(instance);
  return std::make_unique<vulkan::VulkanInterface>(instance);
}

}  // namespace plume
