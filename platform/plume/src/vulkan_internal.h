/*
 * Declares the classes behind plume's abstract interfaces, with VulkanDevice at the centre: its
 * create methods build the other objects and return them to the caller, who owns them. The objects
 * that hold Vulkan handles keep a bare pointer back to the device, with no reference counting, so
 * they must be destroyed before it. Buffers, textures and the device itself are built in two
 * steps, a constructor that only stores its arguments and a Create that can fail. Command queues
 * share one VkQueue, so access to it goes through the device's queueMutex.
 */
#pragma once
// The Vulkan back end's own types, shared by its files: conversions of plume's enumerations
// (vulkan_formats.cpp), the resources (vulkan_resources.cpp), the device (vulkan_device.cpp), command
// lists and the queue (vulkan_command_list.cpp), swap chains (vulkan_swap_chain.cpp) and the interface
// (vulkan_interface.cpp).

#include <volk.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "plume/plume.h"
#include "rex/logging.h"

namespace plume::vulkan {

inline constexpr std::string_view kLog = "core";

// The format string type lets the arguments be checked against the string at compile time, so the
// string must be a constant expression. Messages go out at error level under kLog.
template <typename... Args>
void Report(spdlog::format_string_t<Args...> fmt, Args&&... args) {
  rex::LogError(kLog, fmt, std::forward<Args>(args)...);
}

VkFormat ToVk(RenderFormat f);
// VulkanTexture::aspect relies on this test to choose between the depth and the colour aspect, so
// a further depth format must be added here as well as to the conversion tables.
inline bool IsDepth(RenderFormat f) { return f == RenderFormat::D32_FLOAT; }
VkBlendFactor ToVk(RenderBlend b);
VkBlendOp ToVk(RenderBlendOperation op);
VkCompareOp ToVk(RenderComparisonFunction f);
VkSamplerAddressMode ToVk(RenderTextureAddressMode m);
VkComponentSwizzle ToVk(RenderSwizzle s);
VkPrimitiveTopology ToVk(RenderPrimitiveTopology t);
VkShaderStageFlags ToVkStages(uint32_t flags);

// The resource classes hold only pointers to the device, so this declaration is enough for them.
// VulkanDevice itself must come after VulkanBuffer and VulkanTexture, because its inline create
// methods need their full definitions.
class VulkanDevice;

// The handles stay null until Create has run, so vk() is of no use before that. Create reports
// failure by returning false, and the destructor must then cope with a partly built buffer, since
// createBuffer simply drops it.
class VulkanBuffer final : public RenderBuffer {
 public:
  VulkanBuffer(VulkanDevice* device, const RenderBufferDesc& desc) : device_(device), desc_(desc) {}
  ~VulkanBuffer() override;
  bool Create();
  // Nothing is mapped per call: map hands out the stored pointer, which is null as long as mapped_
  // has not been set. As unmap does nothing, the pointer remains usable after it.
  void* map() override { return mapped_; }
  void unmap() override {}
  uint64_t getDeviceAddress() const override { return address_; }
  const RenderBufferDesc& getDesc() const override { return desc_; }
  VkBuffer vk() const { return buffer_; }

 private:
  VulkanDevice* device_;
  RenderBufferDesc desc_;
  VkBuffer buffer_ = VK_NULL_HANDLE;
  VkDeviceMemory memory_ = VK_NULL_HANDLE;
  void* mapped_ = nullptr;
  uint64_t address_ = 0;
};

// A texture gets its image in one of two ways, through Create or through Wrap, and the constructor
// does neither. Until one of them has run, image() and view() return null handles.
class VulkanTexture final : public RenderTexture {
 public:
  VulkanTexture(VulkanDevice* device, const RenderTextureDesc& desc) : device_(device), desc_(desc) {}
  ~VulkanTexture() override;
  bool Create();
  // Wraps an image owned elsewhere (a presentation image).
  bool Wrap(VkImage image);
  const RenderTextureDesc& getDesc() const override { return desc_; }
  VkImage image() const { return image_; }
  VkImageView view() const { return view_; }
  VkImageAspectFlags aspect() const {
    return IsDepth(desc_.format) ? VK_IMAGE_ASPECT_DEPTH_BIT : VK_IMAGE_ASPECT_COLOR_BIT;
  }
  // The layout the last recorded barrier left the image in.
  VkImageLayout layout = VK_IMAGE_LAYOUT_UNDEFINED;

 private:
  bool MakeView();
  VulkanDevice* device_;
  RenderTextureDesc desc_;
  VkImage image_ = VK_NULL_HANDLE;
  VkDeviceMemory memory_ = VK_NULL_HANDLE;
  VkImageView view_ = VK_NULL_HANDLE;
  bool owned_ = true;
};

// Receives a finished handle, so unlike VulkanBuffer and VulkanTexture it has no Create step that
// could fail. The sampler, shader, pipeline, fence and semaphore classes have the same shape.
class VulkanTextureView final : public RenderTextureView {
 public:
  VulkanTextureView(VulkanDevice* device, VkImageView view) : device_(device), view_(view) {}
  ~VulkanTextureView() override;
  VkImageView vk() const { return view_; }

 private:
  VulkanDevice* device_;
  VkImageView view_;
};

class VulkanSampler final : public RenderSampler {
 public:
  VulkanSampler(VulkanDevice* device, VkSampler sampler) : device_(device), sampler_(sampler) {}
  ~VulkanSampler() override;
  VkSampler vk() const { return sampler_; }

 private:
  VulkanDevice* device_;
  VkSampler sampler_;
};

class VulkanShader final : public RenderShader {
 public:
  // The entry name is taken by value and moved in, so the shader keeps its own copy.
  // getEntryPointName returns a reference to it, valid only while the shader lives.
  VulkanShader(VulkanDevice* device, VkShaderModule module, std::string entry)
      : device_(device), module_(module), entry_(std::move(entry)) {}
  ~VulkanShader() override;
  const std::string& getEntryPointName() const override { return entry_; }
  VkShaderModule vk() const { return module_; }

 private:
  VulkanDevice* device_;
  VkShaderModule module_;
  std::string entry_;
};

// A descriptor set layout with the per-range descriptor counts it was granted.
struct SetLayout {
  // Set-wide indices are turned into a binding and an element through first. With two ranges of 4
  // and 8 descriptors laid end to end, first is 0 and 4, so set-wide index 6 is element 2 of the
  // second range's binding.
  struct Range {
    VkDescriptorType type;
    uint32_t binding, count, first;  // first: index of the range's first descriptor over the whole set
  };
  VkDescriptorSetLayout layout = VK_NULL_HANDLE;
  std::vector<Range> ranges;
  // VulkanDescriptorSet returns these through getCapacity and getRequestedCount. A caller that
  // sizes its tables must go by the capacity, which can be the smaller of the two.
  uint32_t capacity = 0, requested = 0;
};

// The constructor stores only the device; the layout and the vectors are public and start out
// empty, to be filled in by whoever creates the object.
class VulkanPipelineLayout final : public RenderPipelineLayout {
 public:
  VulkanPipelineLayout(VulkanDevice* device) : device_(device) {}
  ~VulkanPipelineLayout() override;
  VulkanDevice* device_;
  VkPipelineLayout layout = VK_NULL_HANDLE;
  std::vector<VkDescriptorSetLayout> setLayouts;
  std::vector<VkPushConstantRange> pushRanges;
};

class VulkanPipeline final : public RenderPipeline {
 public:
  VulkanPipeline(VulkanDevice* device, VkPipeline pipeline) : device_(device), pipeline_(pipeline) {}
  ~VulkanPipeline() override;
  VkPipeline vk() const { return pipeline_; }

 private:
  VulkanDevice* device_;
  VkPipeline pipeline_;
};

class VulkanDescriptorSet final : public RenderDescriptorSet {
 public:
  VulkanDescriptorSet(VulkanDevice* device) : device_(device) {}
  ~VulkanDescriptorSet() override;
  // The index counts over the whole set, not within a binding. The result must be checked, since
  // an index outside the ranges of the matching descriptor type is refused.
  bool setTexture(uint32_t index, const RenderTexture* texture, RenderTextureLayout layout,
                  const RenderTextureView* view) override;
  bool setSampler(uint32_t index, const RenderSampler* sampler) override;
  uint32_t getCapacity() const override { return layout_.capacity; }
  uint32_t getRequestedCount() const override { return layout_.requested; }
  VkDescriptorSet vk() const { return set_; }

  VulkanDevice* device_;
  SetLayout layout_;
  VkDescriptorPool pool_ = VK_NULL_HANDLE;
  VkDescriptorSet set_ = VK_NULL_HANDLE;

 private:
  const SetLayout::Range* Find(uint32_t index, VkDescriptorType type) const;
  // Writes one descriptor of the type at a set-wide index; false when no range of that type holds it.
  bool Write(uint32_t index, VkDescriptorType type, const VkDescriptorImageInfo& image);
};

// A plain record of attachments with no Vulkan framebuffer object behind it. The texture pointers
// are not owned, so the textures must outlive it, and a null depth means that there is no depth
// attachment.
class VulkanFramebuffer final : public RenderFramebuffer {
 public:
  std::vector<VulkanTexture*> colors;
  VulkanTexture* depth = nullptr;
  uint32_t width = 0, height = 0;
  uint32_t getWidth() const override { return width; }
  uint32_t getHeight() const override { return height; }
};

class VulkanFence final : public RenderCommandFence {
 public:
  VulkanFence(VulkanDevice* device, VkFence fence) : device_(device), fence_(fence) {}
  ~VulkanFence() override;
  VkFence vk() const { return fence_; }

 private:
  VulkanDevice* device_;
  VkFence fence_;
};

class VulkanSemaphore final : public RenderCommandSemaphore {
 public:
  VulkanSemaphore(VulkanDevice* device, VkSemaphore semaphore) : device_(device), semaphore_(semaphore) {}
  ~VulkanSemaphore() override;
  VkSemaphore vk() const { return semaphore_; }

 private:
  VulkanDevice* device_;
  VkSemaphore semaphore_;
};

class VulkanDevice final : public RenderDevice {
 public:
  VulkanDevice(VkInstance instance, VkPhysicalDevice physical) : instance_(instance), physical_(physical) {}
  ~VulkanDevice() override {
    // The handle is still null when Create never got as far as making the logical device, and then
    // there is nothing to release.
    if (device_) {
      // Vulkan forbids destroying objects that submitted work still uses, so the queues must drain
      // first.
      vkDeviceWaitIdle(device_);
      // The placeholders belong to this device and must go before vkDestroyDevice. Left to the
      // normal destruction of members they would be released after this body, when the device no
      // longer exists.
      placeholderTexture_.reset();
      placeholderSampler_.reset();
      vkDestroyDevice(device_, nullptr);
    }
  }
  bool Create();

  std::unique_ptr<RenderCommandQueue> createCommandQueue(RenderCommandListType type) override;
  std::unique_ptr<RenderBuffer> createBuffer(const RenderBufferDesc& desc) override {
    auto b = std::make_unique<VulkanBuffer>(this, desc);
    // On failure the unique_ptr destroys the half-built buffer and the caller gets null;
    // createTexture works the same way.
    if (!b->Create()) return nullptr;
    return b;
  }
  std::unique_ptr<RenderTexture> createTexture(const RenderTextureDesc& desc) override {
    auto t = std::make_unique<VulkanTexture>(this, desc);
    if (!t->Create()) return nullptr;
    return t;
  }
  std::unique_ptr<RenderTextureView> createTextureView(const RenderTexture* texture,
                                                       const RenderTextureViewDesc& desc) override;
  std::unique_ptr<RenderSampler> createSampler(const RenderSamplerDesc& desc) override;
  std::unique_ptr<RenderShader> createShader(const void* data, uint64_t size, const char* entry,
                                             RenderShaderFormat format) override;
  std::unique_ptr<RenderPipelineLayout> createPipelineLayout(const RenderPipelineLayoutDesc& desc) override;
  std::unique_ptr<RenderPipeline> createGraphicsPipeline(const RenderGraphicsPipelineDesc& desc) override;
  std::unique_ptr<RenderDescriptorSet> createDescriptorSet(const RenderDescriptorSetDesc& desc) override;
  std::unique_ptr<RenderFramebuffer> createFramebuffer(const RenderFramebufferDesc& desc) override;
  std::unique_ptr<RenderCommandFence> createCommandFence() override;
  std::unique_ptr<RenderCommandSemaphore> createCommandSemaphore() override;
  const RenderDeviceDescription& getDescription() const override { return description_; }
  const RenderDeviceCapabilities& getCapabilities() const override { return capabilities_; }
  void waitIdle() override {
    // Vulkan requires that no other thread uses any of the device's queues during
    // vkDeviceWaitIdle, hence the lock. The mutex is not recursive, so this must not be called by
    // a thread that already holds it.
    std::lock_guard lock(queueMutex);
    vkDeviceWaitIdle(device_);
  }

  bool MakeSetLayout(const RenderDescriptorSetDesc& desc, SetLayout& out);
  int32_t FindMemoryType(uint32_t typeBits, VkMemoryPropertyFlags want, VkMemoryPropertyFlags prefer) const;
  // This member hides the namespace's ToVk overloads inside the class: an unqualified ToVk in a
  // member function finds only this one, so the conversions of formats, blending and the like must
  // be written vulkan::ToVk there.
  VkImageLayout ToVk(RenderTextureLayout layout) const;

  VkInstance instance_;
  VkPhysicalDevice physical_;
  VkDevice device_ = VK_NULL_HANDLE;
  VkQueue queue = VK_NULL_HANDLE;
  uint32_t queueFamily = 0;
  std::mutex queueMutex;  // one VkQueue behind every RenderCommandQueue
  bool swapchainExtension = false;
  RenderDeviceDescription description_;
  RenderDeviceCapabilities capabilities_;
  VkPhysicalDeviceMemoryProperties memory_{};
  // Atomic, so that threads can test and set it without taking either of the mutexes.
  std::atomic<bool> rootDescriptorWarned{false};
  // What every texture and sampler descriptor of a new set holds until it is written: Direct3D 12 lets a
  // shader table carry unwritten descriptors, and the software driver faults on binding a set that has
  // them.
  std::mutex placeholderMutex;
  // Both placeholders start out null, and the destructor's reset does nothing for one that was
  // never made.
  std::unique_ptr<RenderTexture> placeholderTexture_;
  std::unique_ptr<RenderSampler> placeholderSampler_;
};

// The queue every command list is submitted to.
std::unique_ptr<RenderCommandQueue> CreateCommandQueue(VulkanDevice* device);

// A swap chain presenting into the SDL window: on its Vulkan surface, or, when SDL runs without a
// display, an offscreen chain whose last presented image is kept on the host. Null when there is none.
std::unique_ptr<RenderSwapChain> CreateSwapChain(VulkanDevice* device, RenderWindow window, uint32_t count,
                                                 RenderFormat format);

}  // namespace plume::vulkan
