// plume's Vulkan back end, through volk. Needs a Vulkan 1.3 device (dynamic rendering); runs on Mesa's
// software driver lavapipe. Without descriptor indexing, large descriptor ranges are clamped to what one
// shader stage may see. Swap chains present into an SDL window's Vulkan surface, or, when SDL runs
// without a display (offscreen or dummy video driver), into an offscreen chain of images whose last
// presented image is kept on the host.

#include <volk.h>

#include <SDL.h>
#include <SDL_vulkan.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string_view>

#include "plume/plume.h"
#include "rex/logging.h"

namespace plume {
namespace {

constexpr std::string_view kLog = "core";

// Formats a message and logs it at error level under the shared category. The format string is
// checked against the argument types at compile time, so a mismatched placeholder stops the build
// instead of failing while an error is being reported.
template <typename... Args>
void Report(spdlog::format_string_t<Args...> fmt, Args&&... args) {
  rex::LogError(kLog, fmt, std::forward<Args>(args)...);
}

// Maps a format to its Vulkan counterpart. Values without a case, UNKNOWN among them, become
// VK_FORMAT_UNDEFINED. Texture creation and vertex attributes treat that as a refusal, while for
// the depth target of a pipeline it is how Vulkan spells "no depth attachment". A new RenderFormat
// needs a case here and one in RenderFormatSize.
VkFormat ToVk(RenderFormat f) {
  switch (f) {
    case RenderFormat::R32G32B32A32_FLOAT: return VK_FORMAT_R32G32B32A32_SFLOAT;
    case RenderFormat::R32G32B32_FLOAT: return VK_FORMAT_R32G32B32_SFLOAT;
    case RenderFormat::R16G16B16A16_FLOAT: return VK_FORMAT_R16G16B16A16_SFLOAT;
    case RenderFormat::R32G32_FLOAT: return VK_FORMAT_R32G32_SFLOAT;
    case RenderFormat::R8G8B8A8_UNORM: return VK_FORMAT_R8G8B8A8_UNORM;
    case RenderFormat::R8G8B8A8_UINT: return VK_FORMAT_R8G8B8A8_UINT;
    case RenderFormat::R8G8B8A8_SNORM: return VK_FORMAT_R8G8B8A8_SNORM;
    case RenderFormat::R8G8B8A8_SINT: return VK_FORMAT_R8G8B8A8_SINT;
    case RenderFormat::B8G8R8A8_UNORM: return VK_FORMAT_B8G8R8A8_UNORM;
    case RenderFormat::D32_FLOAT: return VK_FORMAT_D32_SFLOAT;
    case RenderFormat::R32_FLOAT: return VK_FORMAT_R32_SFLOAT;
    case RenderFormat::R32_UINT: return VK_FORMAT_R32_UINT;
    case RenderFormat::R8G8_UNORM: return VK_FORMAT_R8G8_UNORM;
    case RenderFormat::R16_UINT: return VK_FORMAT_R16_UINT;
    case RenderFormat::R8_UNORM: return VK_FORMAT_R8_UNORM;
    // The RGBA variant keeps the one-bit alpha a BC1 block can encode; the RGB variant would read
    // such texels as opaque.
    case RenderFormat::BC1_UNORM: return VK_FORMAT_BC1_RGBA_UNORM_BLOCK;
    case RenderFormat::BC2_UNORM: return VK_FORMAT_BC2_UNORM_BLOCK;
    case RenderFormat::BC3_UNORM: return VK_FORMAT_BC3_UNORM_BLOCK;
    default: return VK_FORMAT_UNDEFINED;
  }
}

// Decides the image aspect used for views, barriers, copies and clears. A further depth format has
// to be added here as well as to ToVk, or its images would be addressed through the colour aspect,
// which Vulkan rejects.
bool IsDepth(RenderFormat f) { return f == RenderFormat::D32_FLOAT; }

// The colour and alpha factors of a blend description both pass through here. UNKNOWN falls to the
// default and acts as ONE.
VkBlendFactor ToVk(RenderBlend b) {
  switch (b) {
    case RenderBlend::ZERO: return VK_BLEND_FACTOR_ZERO;
    case RenderBlend::ONE: return VK_BLEND_FACTOR_ONE;
    case RenderBlend::SRC_COLOR: return VK_BLEND_FACTOR_SRC_COLOR;
    case RenderBlend::INV_SRC_COLOR: return VK_BLEND_FACTOR_ONE_MINUS_SRC_COLOR;
    case RenderBlend::SRC_ALPHA: return VK_BLEND_FACTOR_SRC_ALPHA;
    case RenderBlend::INV_SRC_ALPHA: return VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
    case RenderBlend::DEST_ALPHA: return VK_BLEND_FACTOR_DST_ALPHA;
    case RenderBlend::INV_DEST_ALPHA: return VK_BLEND_FACTOR_ONE_MINUS_DST_ALPHA;
    case RenderBlend::DEST_COLOR: return VK_BLEND_FACTOR_DST_COLOR;
    case RenderBlend::INV_DEST_COLOR: return VK_BLEND_FACTOR_ONE_MINUS_DST_COLOR;
    case RenderBlend::SRC_ALPHA_SAT: return VK_BLEND_FACTOR_SRC_ALPHA_SATURATE;
    case RenderBlend::BLEND_FACTOR: return VK_BLEND_FACTOR_CONSTANT_COLOR;
    case RenderBlend::INV_BLEND_FACTOR: return VK_BLEND_FACTOR_ONE_MINUS_CONSTANT_COLOR;
    default: return VK_BLEND_FACTOR_ONE;
  }
}

// UNKNOWN falls to ADD, the same operation a default RenderBlendDesc carries.
VkBlendOp ToVk(RenderBlendOperation op) {
  switch (op) {
    case RenderBlendOperation::SUBTRACT: return VK_BLEND_OP_SUBTRACT;
    case RenderBlendOperation::REV_SUBTRACT: return VK_BLEND_OP_REVERSE_SUBTRACT;
    case RenderBlendOperation::MIN: return VK_BLEND_OP_MIN;
    case RenderBlendOperation::MAX: return VK_BLEND_OP_MAX;
    default: return VK_BLEND_OP_ADD;
  }
}

// Serves both depth tests and comparison samplers. The default case covers ALWAYS and UNKNOWN
// alike, so an unset function lets everything pass.
VkCompareOp ToVk(RenderComparisonFunction f) {
  switch (f) {
    case RenderComparisonFunction::NEVER: return VK_COMPARE_OP_NEVER;
    case RenderComparisonFunction::LESS: return VK_COMPARE_OP_LESS;
    case RenderComparisonFunction::EQUAL: return VK_COMPARE_OP_EQUAL;
    case RenderComparisonFunction::LESS_EQUAL: return VK_COMPARE_OP_LESS_OR_EQUAL;
    case RenderComparisonFunction::GREATER: return VK_COMPARE_OP_GREATER;
    case RenderComparisonFunction::NOT_EQUAL: return VK_COMPARE_OP_NOT_EQUAL;
    case RenderComparisonFunction::GREATER_EQUAL: return VK_COMPARE_OP_GREATER_OR_EQUAL;
    default: return VK_COMPARE_OP_ALWAYS;
  }
}

// WRAP and UNKNOWN share the default, which is plain repetition.
VkSamplerAddressMode ToVk(RenderTextureAddressMode m) {
  switch (m) {
    case RenderTextureAddressMode::MIRROR: return VK_SAMPLER_ADDRESS_MODE_MIRRORED_REPEAT;
    case RenderTextureAddressMode::CLAMP: return VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
    case RenderTextureAddressMode::BORDER: return VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_BORDER;
    case RenderTextureAddressMode::MIRROR_ONCE: return VK_SAMPLER_ADDRESS_MODE_MIRROR_CLAMP_TO_EDGE;
    default: return VK_SAMPLER_ADDRESS_MODE_REPEAT;
  }
}

// IDENTITY leaves a channel where it is, so a default component mapping yields an unswizzled view.
// R in the green position, by contrast, makes the view's green read the image's red.
VkComponentSwizzle ToVk(RenderSwizzle s) {
  switch (s) {
    case RenderSwizzle::ZERO: return VK_COMPONENT_SWIZZLE_ZERO;
    case RenderSwizzle::ONE: return VK_COMPONENT_SWIZZLE_ONE;
    case RenderSwizzle::R: return VK_COMPONENT_SWIZZLE_R;
    case RenderSwizzle::G: return VK_COMPONENT_SWIZZLE_G;
    case RenderSwizzle::B: return VK_COMPONENT_SWIZZLE_B;
    case RenderSwizzle::A: return VK_COMPONENT_SWIZZLE_A;
    default: return VK_COMPONENT_SWIZZLE_IDENTITY;
  }
}

// TRIANGLE_LIST and UNKNOWN share the default case.
VkPrimitiveTopology ToVk(RenderPrimitiveTopology t) {
  switch (t) {
    case RenderPrimitiveTopology::POINT_LIST: return VK_PRIMITIVE_TOPOLOGY_POINT_LIST;
    case RenderPrimitiveTopology::LINE_LIST: return VK_PRIMITIVE_TOPOLOGY_LINE_LIST;
    case RenderPrimitiveTopology::LINE_STRIP: return VK_PRIMITIVE_TOPOLOGY_LINE_STRIP;
    case RenderPrimitiveTopology::TRIANGLE_STRIP: return VK_PRIMITIVE_TOPOLOGY_TRIANGLE_STRIP;
    default: return VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
  }
}

// Translates the stage mask of a push constant range. Bits other than VERTEX and PIXEL are
// dropped, and a mask of 0 stays 0.
VkShaderStageFlags ToVkStages(uint32_t flags) {
  VkShaderStageFlags out = 0;
  if (flags & RenderShaderStageFlag::VERTEX) out |= VK_SHADER_STAGE_VERTEX_BIT;
  if (flags & RenderShaderStageFlag::PIXEL) out |= VK_SHADER_STAGE_FRAGMENT_BIT;
  return out;
}

class VulkanDevice;

// A buffer with a memory allocation of its own. The constructor just stores the description;
// Create does the Vulkan work, and after a failure the destructor releases whatever was already
// made, which is why the handles start out null.
class VulkanBuffer final : public RenderBuffer {
 public:
  VulkanBuffer(VulkanDevice* device, const RenderBufferDesc& desc) : device_(device), desc_(desc) {}
  ~VulkanBuffer() override;
  bool Create();
  // Upload and readback memory is mapped once in Create and stays mapped until destruction, so
  // this hands out a stored pointer and unmap has nothing to do. A DEFAULT buffer is never mapped
  // and gives null.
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
  // Stays 0 unless the buffer was made with DEVICE_ADDRESSABLE on a device that reports the buffer
  // device address feature.
  uint64_t address_ = 0;
};

// An image with a default view over its mip levels. It either owns image and memory (Create) or
// borrows an image from a swap chain (Wrap); in both cases the view is its own.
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
  // False after Wrap: the destructor then destroys just the view and leaves the image to the swap
  // chain it came from.
  bool owned_ = true;
};

// An extra view of a texture, for another format or swizzle. It holds no reference to the texture,
// so the texture has to outlive it.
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
  struct Range {
    VkDescriptorType type;
    uint32_t binding, count, first;  // first: index of the range's first descriptor over the whole set
  };
  VkDescriptorSetLayout layout = VK_NULL_HANDLE;
  std::vector<Range> ranges;
  // Sums over all ranges: capacity counts what was granted after clamping, requested what the
  // description asked for. The two differ exactly when a range was cut down or when a range asking
  // for 0 was raised to 1.
  uint32_t capacity = 0, requested = 0;
};

// Owns the pipeline layout and the set layouts it was built from. The set layouts are separate
// objects from those inside descriptor sets; Vulkan accepts a set with this layout because equal
// descriptions produce identically defined set layouts.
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

// One set with its own layout and its own pool, sized for exactly this set. Slots are numbered
// across all ranges in the order of the description, not by binding number.
class VulkanDescriptorSet final : public RenderDescriptorSet {
 public:
  VulkanDescriptorSet(VulkanDevice* device) : device_(device) {}
  ~VulkanDescriptorSet() override;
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
};

// Only a list of attachments and a size: with dynamic rendering there is no Vulkan framebuffer
// object. The texture pointers are not owned, so the textures must outlive the framebuffer.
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

// Owns the logical device, its single queue and the placeholder descriptors. The objects it
// creates keep a raw pointer back to it and use device_ in their destructors, so they have to be
// gone before it is.
class VulkanDevice final : public RenderDevice {
 public:
  VulkanDevice(VkInstance instance, VkPhysicalDevice physical) : instance_(instance), physical_(physical) {}
  ~VulkanDevice() override {
    // Null when Create failed before or in vkCreateDevice; then there is nothing to wait for or
    // destroy.
    if (device_) {
      vkDeviceWaitIdle(device_);
      // The placeholders are members and would otherwise be destroyed after this body has run,
      // calling Vulkan with a device that no longer exists. They have to go before
      // vkDestroyDevice.
      placeholderTexture_.reset();
      placeholderSampler_.reset();
      vkDestroyDevice(device_, nullptr);
    }
  }
  bool Create();

  std::unique_ptr<RenderCommandQueue> createCommandQueue(RenderCommandListType type) override;
  std::unique_ptr<RenderBuffer> createBuffer(const RenderBufferDesc& desc) override {
    auto b = std::make_unique<VulkanBuffer>(this, desc);
    // On failure the half-built buffer is dropped here and its destructor releases the handles
    // that had been created.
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
    // Vulkan requires that no other thread uses the device's queues during vkDeviceWaitIdle, so
    // this takes the same lock as submission and presentation. A caller must not already hold
    // queueMutex, since the mutex is not recursive.
    std::lock_guard lock(queueMutex);
    vkDeviceWaitIdle(device_);
  }

  bool MakeSetLayout(const RenderDescriptorSetDesc& desc, SetLayout& out);
  int32_t FindMemoryType(uint32_t typeBits, VkMemoryPropertyFlags want, VkMemoryPropertyFlags prefer) const;
  // This member hides the free ToVk overloads inside the class, which is why the other device
  // methods write plume::ToVk for formats, blends and the rest. It is a member because the PRESENT
  // layout depends on the device.
  VkImageLayout ToVk(RenderTextureLayout layout) const;

  VkInstance instance_;
  VkPhysicalDevice physical_;
  VkDevice device_ = VK_NULL_HANDLE;
  VkQueue queue = VK_NULL_HANDLE;
  uint32_t queueFamily = 0;
  // Each vkQueueSubmit and vkQueuePresentKHR in the back end is made under this lock, because
  // Vulkan demands external synchronisation of a queue.
  std::mutex queueMutex;  // one VkQueue behind every RenderCommandQueue
  bool swapchainExtension = false;
  RenderDeviceDescription description_;
  RenderDeviceCapabilities capabilities_;
  VkPhysicalDeviceMemoryProperties memory_{};
  std::atomic<bool> rootDescriptorWarned{false};
  // What every texture and sampler descriptor of a new set holds until it is written: Direct3D 12 lets a
  // shader table carry unwritten descriptors, and the software driver faults on binding a set that has
  // them.
  std::mutex placeholderMutex;
  std::unique_ptr<RenderTexture> placeholderTexture_;
  std::unique_ptr<RenderSampler> placeholderSampler_;
};

// ---- resources -------------------------------------------------------------------------------------

VulkanBuffer::~VulkanBuffer() {
  VkDevice d = device_->device_;
  if (mapped_) vkUnmapMemory(d, memory_);
  if (buffer_) vkDestroyBuffer(d, buffer_, nullptr);
  if (memory_) vkFreeMemory(d, memory_, nullptr);
}

// Creates the buffer, allocates memory of a fitting type, binds it and, for host heaps, maps it.
// An early false leaves partial state for the destructor, so Create is meant to be called once on
// a fresh object.
bool VulkanBuffer::Create() {
  if (desc_.size == 0) return false;
  VkBufferCreateInfo info{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
  info.size = desc_.size;
  // Copies in both directions are allowed for any buffer; the flags then add the other usages.
  info.usage = VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT;
  if (desc_.flags & RenderBufferFlag::VERTEX) info.usage |= VK_BUFFER_USAGE_VERTEX_BUFFER_BIT;
  if (desc_.flags & RenderBufferFlag::INDEX) info.usage |= VK_BUFFER_USAGE_INDEX_BUFFER_BIT;
  if (desc_.flags & RenderBufferFlag::CONSTANT) info.usage |= VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT;
  if (desc_.flags & RenderBufferFlag::STORAGE) info.usage |= VK_BUFFER_USAGE_STORAGE_BUFFER_BIT;
  // The request is silently downgraded on a device without the feature: the buffer is still
  // created and getDeviceAddress returns 0, which callers can test for.
  const bool addressable =
      (desc_.flags & RenderBufferFlag::DEVICE_ADDRESSABLE) && device_->getCapabilities().bufferDeviceAddress;
  if (addressable) info.usage |= VK_BUFFER_USAGE_SHADER_DEVICE_ADDRESS_BIT | VK_BUFFER_USAGE_STORAGE_BUFFER_BIT;
  info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
  VkDevice d = device_->device_;
  if (vkCreateBuffer(d, &info, nullptr, &buffer_) != VK_SUCCESS) return false;
  VkMemoryRequirements req;
  vkGetBufferMemoryRequirements(d, buffer_, &req);
  // "want" is mandatory and "prefer" a wish. A DEFAULT buffer asks for device-local memory but
  // accepts another type. Host heaps insist on visible and coherent memory, so neither side needs
  // explicit flushes or invalidations.
  VkMemoryPropertyFlags want = 0, prefer = VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT;
  if (desc_.heapType == RenderHeapType::UPLOAD) {
    want = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
    prefer = 0;
  } else if (desc_.heapType == RenderHeapType::READBACK) {
    want = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
    // Cached memory makes reading back on the CPU much faster; where no coherent type is cached,
    // FindMemoryType still returns a plain coherent one.
    prefer = VK_MEMORY_PROPERTY_HOST_CACHED_BIT;
  }
  const int32_t type = device_->FindMemoryType(req.memoryTypeBits, want, prefer);
  if (type < 0) return false;
  VkMemoryAllocateFlagsInfo flags{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_FLAGS_INFO};
  flags.flags = VK_MEMORY_ALLOCATE_DEVICE_ADDRESS_BIT;
  VkMemoryAllocateInfo alloc{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
  // Vulkan requires the device-address flag on memory bound to a buffer with device-address usage,
  // so the flags are chained in exactly when that usage was set above.
  alloc.pNext = addressable ? &flags : nullptr;
  alloc.allocationSize = req.size;
  alloc.memoryTypeIndex = uint32_t(type);
  if (vkAllocateMemory(d, &alloc, nullptr, &memory_) != VK_SUCCESS) return false;
  if (vkBindBufferMemory(d, buffer_, memory_, 0) != VK_SUCCESS) return false;
  // Looks at the requested flags rather than those of the chosen type: a DEFAULT buffer stays
  // unmapped even where device-local memory happens to be host visible, as on integrated or
  // software devices.
  if (want & VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT) {
    if (vkMapMemory(d, memory_, 0, VK_WHOLE_SIZE, 0, &mapped_) != VK_SUCCESS) return false;
  }
  if (addressable) {
    VkBufferDeviceAddressInfo ai{VK_STRUCTURE_TYPE_BUFFER_DEVICE_ADDRESS_INFO};
    ai.buffer = buffer_;
    address_ = vkGetBufferDeviceAddress(d, &ai);
  }
  return true;
}

// The view goes first because it refers to the image. For a wrapped image it is the only thing
// released.
VulkanTexture::~VulkanTexture() {
  VkDevice d = device_->device_;
  if (view_) vkDestroyImageView(d, view_, nullptr);
  if (owned_) {
    if (image_) vkDestroyImage(d, image_, nullptr);
    if (memory_) vkFreeMemory(d, memory_, nullptr);
  }
}

// Makes a 2D image in optimal tiling, gives it device-local memory if possible and ends with the
// default view. Refuses an unknown format, a zero width or height and any dimension but
// TEXTURE_2D.
bool VulkanTexture::Create() {
  const VkFormat format = plume::ToVk(desc_.format);
  if (format == VK_FORMAT_UNDEFINED || desc_.width == 0 || desc_.height == 0 ||
      desc_.dimension != RenderTextureDimension::TEXTURE_2D) {
    return false;
  }
  VkImageCreateInfo info{VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
  info.imageType = VK_IMAGE_TYPE_2D;
  info.format = format;
  info.extent = {desc_.width, desc_.height, 1};
  // A description with 0 levels or layers is read as 1, since Vulkan forbids 0. MakeView repeats
  // the rule for mip levels so that image and view agree.
  info.mipLevels = std::max(1u, desc_.mipLevels);
  info.arrayLayers = std::max(1u, desc_.arraySize);
  info.samples = VK_SAMPLE_COUNT_1_BIT;
  info.tiling = VK_IMAGE_TILING_OPTIMAL;
  // Sampling and copying are always allowed; drawing to the image needs RENDER_TARGET or
  // DEPTH_TARGET in the description. Leaving that flag out does not fail here but makes later use
  // as an attachment invalid.
  info.usage = VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT;
  if (desc_.flags & RenderTextureFlag::RENDER_TARGET) info.usage |= VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
  if (desc_.flags & RenderTextureFlag::DEPTH_TARGET) info.usage |= VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT;
  // The image starts without defined contents, matching the initial value of the layout field. The
  // first barrier therefore moves it out of UNDEFINED.
  info.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
  VkDevice d = device_->device_;
  if (vkCreateImage(d, &info, nullptr, &image_) != VK_SUCCESS) return false;
  VkMemoryRequirements req;
  vkGetImageMemoryRequirements(d, image_, &req);
  const int32_t type = device_->FindMemoryType(req.memoryTypeBits, 0, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
  if (type < 0) return false;
  VkMemoryAllocateInfo alloc{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
  alloc.allocationSize = req.size;
  alloc.memoryTypeIndex = uint32_t(type);
  if (vkAllocateMemory(d, &alloc, nullptr, &memory_) != VK_SUCCESS) return false;
  if (vkBindImageMemory(d, image_, memory_, 0) != VK_SUCCESS) return false;
  return MakeView();
}

bool VulkanTexture::Wrap(VkImage image) {
  // Set before MakeView so that even when the view fails the destructor leaves the foreign image
  // alone.
  owned_ = false;
  image_ = image;
  return MakeView();
}

bool VulkanTexture::MakeView() {
  VkImageViewCreateInfo v{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
  v.image = image_;
  v.viewType = VK_IMAGE_VIEW_TYPE_2D;
  v.format = plume::ToVk(desc_.format);
  // Covers all mip levels but just the first array layer, as the view type is plain 2D.
  v.subresourceRange = {aspect(), 0, std::max(1u, desc_.mipLevels), 0, 1};
  return vkCreateImageView(device_->device_, &v, nullptr, &view_) == VK_SUCCESS;
}

VulkanTextureView::~VulkanTextureView() { vkDestroyImageView(device_->device_, view_, nullptr); }
VulkanSampler::~VulkanSampler() { vkDestroySampler(device_->device_, sampler_, nullptr); }
VulkanShader::~VulkanShader() { vkDestroyShaderModule(device_->device_, module_, nullptr); }
VulkanPipeline::~VulkanPipeline() { vkDestroyPipeline(device_->device_, pipeline_, nullptr); }
VulkanFence::~VulkanFence() { vkDestroyFence(device_->device_, fence_, nullptr); }
VulkanSemaphore::~VulkanSemaphore() { vkDestroySemaphore(device_->device_, semaphore_, nullptr); }

// The set layout list may be incomplete and the pipeline layout null when createPipelineLayout
// gave up halfway; both cases are handled here.
VulkanPipelineLayout::~VulkanPipelineLayout() {
  VkDevice d = device_->device_;
  if (layout) vkDestroyPipelineLayout(d, layout, nullptr);
  for (VkDescriptorSetLayout s : setLayouts) vkDestroyDescriptorSetLayout(d, s, nullptr);
}

VulkanDescriptorSet::~VulkanDescriptorSet() {
  VkDevice d = device_->device_;
  if (pool_) vkDestroyDescriptorPool(d, pool_, nullptr);  // frees the set
  if (layout_.layout) vkDestroyDescriptorSetLayout(d, layout_.layout, nullptr);
}

// Finds the range holding a set-wide slot and checks its type. With 4 textures (first 0) and 2
// samplers (first 4), slot 5 lies in the second range: asked for as a sampler it is found, asked
// for as a texture it gives null. A slot past the capacity, 6 here, gives null too.
const SetLayout::Range* VulkanDescriptorSet::Find(uint32_t index, VkDescriptorType type) const {
  for (const auto& r : layout_.ranges) {
    if (index >= r.first && index < r.first + r.count) return r.type == type ? &r : nullptr;
  }
  return nullptr;
}

// Writes take effect at once, and the layout was made without update-after-bind. A set must
// therefore not be written while submitted commands may still read it, nor between being bound in
// a list and that list finishing.
bool VulkanDescriptorSet::setTexture(uint32_t index, const RenderTexture* texture, RenderTextureLayout layout,
                                     const RenderTextureView* view) {
  const SetLayout::Range* r = Find(index, VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE);
  if (!r || !texture) return false;
  VkDescriptorImageInfo image{};
  // An explicit view wins over the texture's default one, but the texture must be given in either
  // case because a null texture is refused above.
  image.imageView = view ? static_cast<const VulkanTextureView*>(view)->vk()
                         : static_cast<const VulkanTexture*>(texture)->view();
  // A promise, not a transition: the image has to be in this layout when a shader reads it, which
  // is up to the barriers recorded in the command list.
  image.imageLayout = device_->ToVk(layout);
  VkWriteDescriptorSet w{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
  w.dstSet = set_;
  w.dstBinding = r->binding;
  // Turns the set-wide slot into an element of the binding's array. With a range that starts at 4,
  // slot 5 is element 1.
  w.dstArrayElement = index - r->first;
  w.descriptorCount = 1;
  w.descriptorType = VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE;
  w.pImageInfo = &image;
  vkUpdateDescriptorSets(device_->device_, 1, &w, 0, nullptr);
  return true;
}

// Follows the same path as setTexture for sampler slots. The sampler is referenced, not owned, and
// has to stay alive as long as the set may be used.
bool VulkanDescriptorSet::setSampler(uint32_t index, const RenderSampler* sampler) {
  const SetLayout::Range* r = Find(index, VK_DESCRIPTOR_TYPE_SAMPLER);
  if (!r || !sampler) return false;
  VkDescriptorImageInfo image{};
  image.sampler = static_cast<const VulkanSampler*>(sampler)->vk();
  VkWriteDescriptorSet w{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
  w.dstSet = set_;
  w.dstBinding = r->binding;
  w.dstArrayElement = index - r->first;
  w.descriptorCount = 1;
  w.descriptorType = VK_DESCRIPTOR_TYPE_SAMPLER;
  w.pImageInfo = &image;
  vkUpdateDescriptorSets(device_->device_, 1, &w, 0, nullptr);
  return true;
}

// ---- command lists ---------------------------------------------------------------------------------

class VulkanCommandList final : public RenderCommandList {
 public:
  explicit VulkanCommandList(VulkanDevice* device) : device_(device) {}
  ~VulkanCommandList() override {
    // Destroying the pool frees the command buffer with it. The GPU must have finished with the
    // list by then.
    if (pool_) vkDestroyCommandPool(device_->device_, pool_, nullptr);
  }
  bool Create() {
    VkCommandPoolCreateInfo p{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
    p.queueFamilyIndex = device_->queueFamily;
    if (vkCreateCommandPool(device_->device_, &p, nullptr, &pool_) != VK_SUCCESS) return false;
    VkCommandBufferAllocateInfo a{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
    a.commandPool = pool_;
    a.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    a.commandBufferCount = 1;
    return vkAllocateCommandBuffers(device_->device_, &a, &cb_) == VK_SUCCESS;
  }
  VkCommandBuffer vk() const { return cb_; }

  // Resets the whole pool, which recycles the command buffer. The previous submission of this list
  // must have completed, normally by waiting on its fence, as Vulkan forbids resetting a pending
  // buffer.
  void begin() override {
    vkResetCommandPool(device_->device_, pool_, 0);
    VkCommandBufferBeginInfo b{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
    b.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    vkBeginCommandBuffer(cb_, &b);
    // No state carries over from an earlier recording: framebuffer, layout, pipeline, viewport and
    // scissor all have to be set again.
    framebuffer_ = nullptr;
    rendering_ = false;
    layout_ = nullptr;
  }

  void end() override {
    // A command buffer may not end with rendering still open.
    EndRendering();
    vkEndCommandBuffer(cb_);
  }

  // Moves textures to new layouts in one Vulkan call. The stage mask is not used: the barrier
  // makes all earlier commands finish before any later one starts, which is broad but holds for
  // every combination of stages.
  void barriers(uint32_t, const RenderTextureBarrier* list, uint32_t count) override {
    // Image layout transitions are not allowed inside dynamic rendering. The next clear or draw
    // reopens it with the contents preserved.
    EndRendering();
    std::vector<VkImageMemoryBarrier> vk;
    vk.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
      auto* t = static_cast<VulkanTexture*>(list[i].texture);
      if (!t) continue;
      const VkImageLayout next = device_->ToVk(list[i].layout);
      VkImageMemoryBarrier b{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER};
      b.srcAccessMask = VK_ACCESS_MEMORY_WRITE_BIT;
      b.dstAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
      // The caller names just the new layout; the old one comes from the texture. For a texture
      // never used before it is UNDEFINED, which lets the driver discard the contents.
      b.oldLayout = t->layout;
      b.newLayout = next;
      b.srcQueueFamilyIndex = b.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
      b.image = t->image();
      b.subresourceRange = {t->aspect(), 0, VK_REMAINING_MIP_LEVELS, 0, VK_REMAINING_ARRAY_LAYERS};
      vk.push_back(b);
      t->layout = next;
    }
    // Reached when the count was 0 or each entry had a null texture; there is nothing to record.
    if (vk.empty()) return;
    vkCmdPipelineBarrier(cb_, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0, 0, nullptr,
                         0, nullptr, uint32_t(vk.size()), vk.data());
  }

  void setFramebuffer(const RenderFramebuffer* framebuffer) override {
    // Closes rendering into the old targets. The new framebuffer is opened at the first clear or
    // draw, so barriers for its attachments can still be recorded after this call.
    EndRendering();
    framebuffer_ = static_cast<const VulkanFramebuffer*>(framebuffer);
  }

  void clearColor(uint32_t attachment, RenderColor color, const RenderRect* rect) override {
    // The order of the tests matters: BeginRendering returns false without a framebuffer, so
    // framebuffer_ is not dereferenced when null. Clears happen inside rendering through
    // vkCmdClearAttachments, not as a load operation.
    if (!BeginRendering() || attachment >= framebuffer_->colors.size()) return;
    VkClearAttachment a{};
    a.aspectMask = VK_IMAGE_ASPECT_COLOR_BIT;
    a.colorAttachment = attachment;
    a.clearValue.color = {{color.r, color.g, color.b, color.a}};
    Clear(a, rect);
  }

  void clearDepthStencil(bool clearDepth, bool clearStencil, float depth, uint32_t stencil,
                         const RenderRect* rect) override {
    if (!BeginRendering() || !framebuffer_->depth) return;
    VkClearAttachment a{};
    if (clearDepth) a.aspectMask |= VK_IMAGE_ASPECT_DEPTH_BIT;
    // D32 has no stencil aspect; a stencil clear of it is a no-op.
    (void)clearStencil;
    a.clearValue.depthStencil = {depth, stencil};
    // With clearDepth false the aspect mask is 0, which Vulkan does not accept, so nothing is
    // recorded.
    if (a.aspectMask) Clear(a, rect);
  }

  void setPipeline(const RenderPipeline* pipeline) override {
    if (pipeline) vkCmdBindPipeline(cb_, VK_PIPELINE_BIND_POINT_GRAPHICS, static_cast<const VulkanPipeline*>(pipeline)->vk());
  }

  // Records nothing itself but has to precede descriptor sets and push constants, which both need
  // the layout; without one they return without doing anything.
  void setGraphicsPipelineLayout(const RenderPipelineLayout* layout) override {
    layout_ = static_cast<const VulkanPipelineLayout*>(layout);
  }

  // Binds the set at the index it has in the current pipeline layout. The set must have been
  // created from a description equal to the one used there, otherwise Vulkan considers the two
  // incompatible.
  void setGraphicsDescriptorSet(RenderDescriptorSet* set, uint32_t setIndex) override {
    if (!layout_ || !set) return;
    VkDescriptorSet s = static_cast<VulkanDescriptorSet*>(set)->vk();
    vkCmdBindDescriptorSets(cb_, VK_PIPELINE_BIND_POINT_GRAPHICS, layout_->layout, setIndex, 1, &s, 0, nullptr);
  }

  void setGraphicsPushConstants(uint32_t rangeIndex, const void* data, uint32_t offset, uint32_t size) override {
    if (!layout_ || rangeIndex >= layout_->pushRanges.size()) return;
    const VkPushConstantRange& r = layout_->pushRanges[rangeIndex];
    // A size of 0 stands for the whole range, so data must then hold r.size bytes.
    if (size == 0) size = r.size;
    // The offset is relative to the range: for a range at byte 64, offset 16 writes from byte 80.
    // The stage flags have to be those the range was declared with, so they are taken from the
    // layout and not from the caller.
    vkCmdPushConstants(cb_, layout_->layout, r.stageFlags, r.offset + offset, size, data);
  }

  void setGraphicsRootDescriptor(RenderBufferReference, uint32_t) override {
    // exchange returns the previous value, so one call per device logs the message, even with
    // lists recorded on several threads.
    if (!device_->rootDescriptorWarned.exchange(true)) {
      Report("plume: root descriptors are a Direct3D 12 feature; ignored on Vulkan");
    }
  }

  void setViewports(const RenderViewport* viewports, uint32_t count) override {
    std::vector<VkViewport> vk(count);
    for (uint32_t i = 0; i < count; ++i) {
      // A negative height is passed through: Vulkan then flips the image vertically, and y has to
      // name the bottom edge. For a height of 720 flipped in place that means y = 720 and height =
      // -720.
      vk[i] = {viewports[i].x, viewports[i].y, viewports[i].width, viewports[i].height, viewports[i].minDepth,
               viewports[i].maxDepth};
    }
    if (count) vkCmdSetViewport(cb_, 0, count, vk.data());
  }

  void setScissors(const RenderRect* rects, uint32_t count) override {
    std::vector<VkRect2D> vk(count);
    for (uint32_t i = 0; i < count; ++i) {
      // Vulkan forbids negative scissor offsets, so left and top are moved to 0 and the extent is
      // measured from there. A rectangle from -10 to 100 becomes offset 0 with width 100, which
      // keeps the right edge. Inverted rectangles give an extent of 0 and so clip everything.
      const int32_t l = std::max(0, rects[i].left), t = std::max(0, rects[i].top);
      vk[i].offset = {l, t};
      vk[i].extent = {uint32_t(std::max(0, rects[i].right - l)), uint32_t(std::max(0, rects[i].bottom - t))};
    }
    if (count) vkCmdSetScissor(cb_, 0, count, vk.data());
  }

  // Strides are part of the pipeline here, taken from its input slots, so the slots passed in are
  // not needed. Each view must name a buffer, since the reference is followed without a check.
  void setVertexBuffers(uint32_t startSlot, const RenderVertexBufferView* views, uint32_t count,
                        const RenderInputSlot*) override {
    std::vector<VkBuffer> buffers(count);
    std::vector<VkDeviceSize> offsets(count);
    for (uint32_t i = 0; i < count; ++i) {
      buffers[i] = static_cast<const VulkanBuffer*>(views[i].buffer.ref)->vk();
      offsets[i] = views[i].buffer.offset;
    }
    if (count) vkCmdBindVertexBuffers(cb_, startSlot, count, buffers.data(), offsets.data());
  }

  // Any format other than R32_UINT is treated as 16-bit indices. A null view or buffer leaves the
  // earlier binding in place.
  void setIndexBuffer(const RenderIndexBufferView* view) override {
    if (!view || !view->buffer.ref) return;
    vkCmdBindIndexBuffer(cb_, static_cast<const VulkanBuffer*>(view->buffer.ref)->vk(), view->buffer.offset,
                         view->format == RenderFormat::R32_UINT ? VK_INDEX_TYPE_UINT32 : VK_INDEX_TYPE_UINT16);
  }

  void drawInstanced(uint32_t vertexCount, uint32_t instanceCount, uint32_t firstVertex,
                     uint32_t firstInstance) override {
    // Opens rendering on demand; without a framebuffer the draw is dropped silently.
    if (BeginRendering()) vkCmdDraw(cb_, vertexCount, instanceCount, firstVertex, firstInstance);
  }

  void drawIndexedInstanced(uint32_t indexCount, uint32_t instanceCount, uint32_t firstIndex, int32_t baseVertex,
                            uint32_t firstInstance) override {
    if (BeginRendering()) vkCmdDrawIndexed(cb_, indexCount, instanceCount, firstIndex, baseVertex, firstInstance);
  }

  // Handles the two directions between a buffer and one mip level of a texture; any other
  // combination records nothing. The texture side starts at texel (0, 0) and the size comes from
  // the buffer side's footprint.
  void copyTextureRegion(const RenderTextureCopyLocation& dst, const RenderTextureCopyLocation& src) override {
    EndRendering();
    if (dst.texture && src.buffer) {
      auto* t = static_cast<VulkanTexture*>(const_cast<RenderTexture*>(dst.texture));
      VkBufferImageCopy r{};
      r.bufferOffset = src.offset;
      // Counted in texels, not bytes. An image 100 texels wide with a rowWidth of 128 skips 28
      // texels at each row's end; 0 means that rows are tightly packed.
      r.bufferRowLength = src.rowWidth;
      r.imageSubresource = {t->aspect(), dst.mipLevel, 0, 1};
      r.imageExtent = {src.width, src.height, std::max(1u, src.depth)};
      // Uses the layout tracked for the texture, so a barrier to COPY_DEST, or COPY_SOURCE for the
      // other direction, has to be recorded first.
      vkCmdCopyBufferToImage(cb_, static_cast<const VulkanBuffer*>(src.buffer)->vk(), t->image(), t->layout, 1, &r);
    } else if (dst.buffer && src.texture) {
      auto* t = static_cast<const VulkanTexture*>(src.texture);
      VkBufferImageCopy r{};
      r.bufferOffset = dst.offset;
      r.bufferRowLength = dst.rowWidth;
      r.imageSubresource = {t->aspect(), src.mipLevel, 0, 1};
      r.imageExtent = {dst.width, dst.height, std::max(1u, dst.depth)};
      vkCmdCopyImageToBuffer(cb_, t->image(), t->layout, static_cast<const VulkanBuffer*>(dst.buffer)->vk(), 1, &r);
    }
  }

  // Copies the first mip level and first layer from corner to corner. Where sizes differ, the
  // smaller width and height apply, so the copy stays inside both images.
  void copyTexture(const RenderTexture* dst, const RenderTexture* src) override {
    EndRendering();
    auto* d = static_cast<const VulkanTexture*>(dst);
    auto* s = static_cast<const VulkanTexture*>(src);
    if (!d || !s) return;
    VkImageCopy r{};
    r.srcSubresource = {s->aspect(), 0, 0, 1};
    r.dstSubresource = {d->aspect(), 0, 0, 1};
    r.extent = {std::min(d->getDesc().width, s->getDesc().width), std::min(d->getDesc().height, s->getDesc().height),
                1};
    vkCmdCopyImage(cb_, s->image(), s->layout, d->image(), d->layout, 1, &r);
  }

 private:
  // Opens dynamic rendering on the current framebuffer if it is not open yet and tells whether
  // drawing is possible. Each clear and draw goes through it, so several of them in a row share
  // one rendering scope.
  bool BeginRendering() {
    if (rendering_) return true;
    if (!framebuffer_) return false;
    std::vector<VkRenderingAttachmentInfo> colors;
    for (VulkanTexture* t : framebuffer_->colors) {
      VkRenderingAttachmentInfo a{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
      a.imageView = t ? t->view() : VK_NULL_HANDLE;
      // Attachments are assumed to be in this layout already: a barrier to COLOR_WRITE, or
      // DEPTH_WRITE for depth, has to come first, as nothing here performs the transition.
      a.imageLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
      // Loading rather than clearing is essential, because rendering may be closed by a barrier or
      // copy and reopened in the middle of a frame. Anything else could lose what had been drawn
      // before the interruption.
      a.loadOp = VK_ATTACHMENT_LOAD_OP_LOAD;
      a.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
      colors.push_back(a);
    }
    VkRenderingAttachmentInfo depth{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
    if (framebuffer_->depth) {
      depth.imageView = framebuffer_->depth->view();
      depth.imageLayout = VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL;
      depth.loadOp = VK_ATTACHMENT_LOAD_OP_LOAD;
      depth.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
    }
    VkRenderingInfo info{VK_STRUCTURE_TYPE_RENDERING_INFO};
    info.renderArea = {{0, 0}, {framebuffer_->width, framebuffer_->height}};
    info.layerCount = 1;
    info.colorAttachmentCount = uint32_t(colors.size());
    info.pColorAttachments = colors.data();
    info.pDepthAttachment = framebuffer_->depth ? &depth : nullptr;
    vkCmdBeginRendering(cb_, &info);
    rendering_ = true;
    return true;
  }

  // May be called at any time; it does nothing when rendering is not open.
  void EndRendering() {
    if (!rendering_) return;
    vkCmdEndRendering(cb_);
    rendering_ = false;
  }

  // Runs inside rendering, with framebuffer_ set, which both callers ensure through
  // BeginRendering. Rectangle sizes are held at 0 or above, so an inverted rectangle does not wrap
  // to a huge unsigned extent.
  void Clear(const VkClearAttachment& a, const RenderRect* rect) {
    VkClearRect r{};
    r.layerCount = 1;
    if (rect) {
      r.rect.offset = {rect->left, rect->top};
      r.rect.extent = {uint32_t(std::max(0, rect->right - rect->left)), uint32_t(std::max(0, rect->bottom - rect->top))};
    } else {
      r.rect.extent = {framebuffer_->width, framebuffer_->height};
    }
    vkCmdClearAttachments(cb_, 1, &a, 1, &r);
  }

  VulkanDevice* device_;
  VkCommandPool pool_ = VK_NULL_HANDLE;
  VkCommandBuffer cb_ = VK_NULL_HANDLE;
  const VulkanFramebuffer* framebuffer_ = nullptr;
  const VulkanPipelineLayout* layout_ = nullptr;
  bool rendering_ = false;
};

// ---- swap chains -----------------------------------------------------------------------------------

// The window's size in pixels; 0 x 0 when it is minimised or hidden.
void WindowPixelSize(SDL_Window* window, uint32_t* w, uint32_t* h) {
  int iw = 0, ih = 0;
  const uint32_t flags = SDL_GetWindowFlags(window);
  if (!(flags & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN))) {
    if (flags & SDL_WINDOW_VULKAN) {
      // The drawable size is in pixels and can exceed the window size on a high-density display,
      // so it is the right one for a Vulkan window.
      SDL_Vulkan_GetDrawableSize(window, &iw, &ih);
    } else {
      SDL_GetWindowSize(window, &iw, &ih);
    }
  }
  *w = uint32_t(std::max(0, iw));
  *h = uint32_t(std::max(0, ih));
}

// A chain of images with no display behind it: acquire hands them out in turn, present copies the image
// into a host buffer that readPresented returns.
class OffscreenSwapChain final : public RenderSwapChain {
 public:
  OffscreenSwapChain(VulkanDevice* device, SDL_Window* window, uint32_t count, RenderFormat format)
      : device_(device), window_(window), count_(std::max(1u, count)), format_(format) {}
  // The front buffer and the images are members and are released after this body by their own
  // destructors, which still need the device to be alive.
  ~OffscreenSwapChain() override {
    VkDevice d = device_->device_;
    if (fence_) vkDestroyFence(d, fence_, nullptr);
    if (pool_) vkDestroyCommandPool(d, pool_, nullptr);
  }

  bool Create() {
    VkDevice d = device_->device_;
    VkCommandPoolCreateInfo p{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
    p.queueFamilyIndex = device_->queueFamily;
    if (vkCreateCommandPool(d, &p, nullptr, &pool_) != VK_SUCCESS) return false;
    VkCommandBufferAllocateInfo a{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
    a.commandPool = pool_;
    a.commandBufferCount = 1;
    if (vkAllocateCommandBuffers(d, &a, &cb_) != VK_SUCCESS) return false;
    VkFenceCreateInfo f{VK_STRUCTURE_TYPE_FENCE_CREATE_INFO};
    if (vkCreateFence(d, &f, nullptr, &fence_) != VK_SUCCESS) return false;
    // Its outcome is not an error: with a hidden window the chain exists but is empty, and resize
    // can fill it later.
    MakeImages();
    return true;
  }

  // Copies the image into the front buffer and blocks until the GPU is done. This costs a full
  // round trip per frame, but on return the pixels are on the host and the one command buffer and
  // fence can be reused for the next call.
  bool present(uint32_t index, RenderCommandSemaphore** waits, uint32_t waitCount) override {
    if (index >= textures_.size()) return false;
    VulkanTexture* t = textures_[index].get();
    vkResetCommandPool(device_->device_, pool_, 0);
    VkCommandBufferBeginInfo b{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
    b.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    vkBeginCommandBuffer(cb_, &b);
    // An image cannot be moved back to UNDEFINED, so one that was never given a layout ends in
    // GENERAL. Otherwise it returns to the layout it came in with, and the layout tracked by the
    // texture stays true.
    const VkImageLayout shown = t->layout == VK_IMAGE_LAYOUT_UNDEFINED ? VK_IMAGE_LAYOUT_GENERAL : t->layout;
    Transition(t, t->layout, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
    VkBufferImageCopy r{};
    r.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    r.imageExtent = {width_, height_, 1};
    vkCmdCopyImageToBuffer(cb_, t->image(), VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, front_->vk(), 1, &r);
    Transition(t, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, shown);
    t->layout = shown;
    vkEndCommandBuffer(cb_);
    std::vector<VkSemaphore> sems;
    std::vector<VkPipelineStageFlags> stages;
    for (uint32_t i = 0; i < waitCount; ++i) {
      // The copy must wait for the rendering that signals these semaphores; waiting at all
      // commands also holds back the first transition.
      sems.push_back(static_cast<VulkanSemaphore*>(waits[i])->vk());
      stages.push_back(VK_PIPELINE_STAGE_ALL_COMMANDS_BIT);
    }
    VkSubmitInfo s{VK_STRUCTURE_TYPE_SUBMIT_INFO};
    s.waitSemaphoreCount = uint32_t(sems.size());
    s.pWaitSemaphores = sems.data();
    s.pWaitDstStageMask = stages.data();
    s.commandBufferCount = 1;
    s.pCommandBuffers = &cb_;
    vkResetFences(device_->device_, 1, &fence_);
    {
      // The lock covers just the submission. Waiting for the fence happens outside it, so other
      // threads can submit in the meantime.
      std::lock_guard lock(device_->queueMutex);
      if (vkQueueSubmit(device_->queue, 1, &s, fence_) != VK_SUCCESS) return false;
    }
    vkWaitForFences(device_->device_, 1, &fence_, VK_TRUE, UINT64_MAX);
    frontWidth_ = width_;
    frontHeight_ = height_;
    ++presents_;
    return true;
  }

  bool resize() override {
    // Rebuilding destroys images that submitted work may still use, so the device is drained
    // first. Pointers obtained from getTexture before this call are invalid afterwards.
    device_->waitIdle();
    MakeImages();
    return !isEmpty();
  }

  bool needsResize() const override {
    uint32_t w, h;
    WindowPixelSize(window_, &w, &h);
    return w != width_ || h != height_;
  }

  // Only remembered, as there is no display whose refresh could be waited for.
  void setVsyncEnabled(bool enabled) override { vsync_ = enabled; }
  bool isVsyncEnabled() const override { return vsync_; }
  uint32_t getWidth() const override { return width_; }
  uint32_t getHeight() const override { return height_; }
  RenderTexture* getTexture(uint32_t i) override { return i < textures_.size() ? textures_[i].get() : nullptr; }
  uint32_t getTextureCount() const override { return uint32_t(textures_.size()); }

  bool acquireTexture(RenderCommandSemaphore* signal, uint32_t* index) override {
    if (isEmpty() || !index) return false;
    // MakeImages leaves next_ at count - 1, so the first acquire yields image 0: with 3 images, (2
    // + 1) % 3 = 0, then 1, 2 and 0 again.
    next_ = (next_ + 1) % uint32_t(textures_.size());
    *index = next_;
    if (signal) {
      VkSemaphore sem = static_cast<VulkanSemaphore*>(signal)->vk();
      // An empty submission whose sole effect is to signal the semaphore. A frame loop that waits
      // on it before rendering then works the same as with a real surface, where the presentation
      // engine signals it.
      VkSubmitInfo s{VK_STRUCTURE_TYPE_SUBMIT_INFO};
      s.signalSemaphoreCount = 1;
      s.pSignalSemaphores = &sem;
      std::lock_guard lock(device_->queueMutex);
      if (vkQueueSubmit(device_->queue, 1, &s, VK_NULL_HANDLE) != VK_SUCCESS) return false;
    }
    return true;
  }

  RenderWindow getWindow() const override { return window_; }
  bool isEmpty() const override { return width_ == 0 || height_ == 0 || textures_.empty(); }
  bool isOffscreen() const override { return true; }

  bool readPresented(std::vector<uint8_t>& pixels, uint32_t* width, uint32_t* height) const override {
    if (presents_ == 0 || !front_) return false;
    pixels.assign(static_cast<const uint8_t*>(front_->map()),
                  static_cast<const uint8_t*>(front_->map()) + size_t(frontWidth_) * frontHeight_ * 4);
    if (width) *width = frontWidth_;
    if (height) *height = frontHeight_;
    return true;
  }
  uint64_t getPresentCount() const override { return presents_; }

 private:
  // All or nothing: if an image or the front buffer cannot be made, the list is emptied and
  // isEmpty reports it. The GPU must be idle when this runs on a chain already in use.
  void MakeImages() {
    textures_.clear();
    front_.reset();
    WindowPixelSize(window_, &width_, &height_);
    if (width_ == 0 || height_ == 0) return;
    for (uint32_t i = 0; i < count_; ++i) {
      auto t = std::make_unique<VulkanTexture>(
          device_, RenderTextureDesc::Texture2D(width_, height_, 1, format_, RenderTextureFlag::RENDER_TARGET));
      if (!t->Create()) {
        textures_.clear();
        return;
      }
      textures_.push_back(std::move(t));
    }
    // Holds tightly packed rows of four bytes per pixel: 1280 x 720 takes 3,686,400 bytes. The
    // product is computed in 64 bits so that large windows do not overflow.
    auto front = std::make_unique<VulkanBuffer>(device_, RenderBufferDesc::ReadbackBuffer(uint64_t(width_) * height_ * 4));
    if (front->Create()) front_ = std::move(front);
    if (!front_) textures_.clear();
    next_ = count_ - 1;
  }

  // Records a full barrier in the chain's own command buffer. It takes both layouts from the
  // caller and does not touch the texture's tracked layout; present sets that itself.
  void Transition(VulkanTexture* t, VkImageLayout from, VkImageLayout to) {
    VkImageMemoryBarrier b{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER};
    b.srcAccessMask = VK_ACCESS_MEMORY_WRITE_BIT;
    b.dstAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
    b.oldLayout = from;
    b.newLayout = to;
    b.srcQueueFamilyIndex = b.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    b.image = t->image();
    b.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    vkCmdPipelineBarrier(cb_, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0, 0, nullptr,
                         0, nullptr, 1, &b);
  }

  VulkanDevice* device_;
  SDL_Window* window_;
  uint32_t count_;
  RenderFormat format_;
  uint32_t width_ = 0, height_ = 0, next_ = 0;
  uint32_t frontWidth_ = 0, frontHeight_ = 0;
  bool vsync_ = true;
  uint64_t presents_ = 0;
  std::vector<std::unique_ptr<VulkanTexture>> textures_;
  std::unique_ptr<VulkanBuffer> front_;
  VkCommandPool pool_ = VK_NULL_HANDLE;
  VkCommandBuffer cb_ = VK_NULL_HANDLE;
  VkFence fence_ = VK_NULL_HANDLE;
};

// A chain on the window's Vulkan surface.
class SurfaceSwapChain final : public RenderSwapChain {
 public:
  SurfaceSwapChain(VulkanDevice* device, SDL_Window* window, VkSurfaceKHR surface, uint32_t count, RenderFormat format)
      : device_(device), window_(window), surface_(surface), count_(count), format_(format) {}
  ~SurfaceSwapChain() override {
    // The textures hold views of images that belong to the swap chain, so they go before it, and
    // the surface goes last because the swap chain depends on it.
    textures_.clear();
    if (swapchain_) vkDestroySwapchainKHR(device_->device_, swapchain_, nullptr);
    vkDestroySurfaceKHR(device_->instance_, surface_, nullptr);
  }

  // Creates or recreates the swap chain for the current surface size. On a chain in use the device
  // has to be idle, which resize sees to, as the old image views are destroyed first.
  bool Make() {
    textures_.clear();
    outdated_ = false;
    VkSurfaceCapabilitiesKHR caps;
    if (vkGetPhysicalDeviceSurfaceCapabilitiesKHR(device_->physical_, surface_, &caps) != VK_SUCCESS) return false;
    uint32_t w = caps.currentExtent.width, h = caps.currentExtent.height;
    // Vulkan reports this extent when the surface takes its size from the swap chain, as on
    // Wayland; the window's own pixel size is used then.
    if (w == 0xFFFFFFFFu) WindowPixelSize(window_, &w, &h);
    width_ = w;
    height_ = h;
    if (w == 0 || h == 0) return true;  // empty until the window has a size
    uint32_t modeCount = 0;
    vkGetPhysicalDeviceSurfacePresentModesKHR(device_->physical_, surface_, &modeCount, nullptr);
    std::vector<VkPresentModeKHR> modes(modeCount);
    vkGetPhysicalDeviceSurfacePresentModesKHR(device_->physical_, surface_, &modeCount, modes.data());
    // FIFO waits for vertical blank and is the one mode the standard guarantees. Without vsync,
    // IMMEDIATE is tried before MAILBOX: a surface offering FIFO and MAILBOX ends up with MAILBOX,
    // one with FIFO alone stays synchronised.
    VkPresentModeKHR mode = VK_PRESENT_MODE_FIFO_KHR;
    if (!vsync_) {
      for (VkPresentModeKHR m : {VK_PRESENT_MODE_IMMEDIATE_KHR, VK_PRESENT_MODE_MAILBOX_KHR}) {
        if (std::find(modes.begin(), modes.end(), m) != modes.end()) {
          mode = m;
          break;
        }
      }
    }
    VkSwapchainCreateInfoKHR info{VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR};
    info.surface = surface_;
    info.minImageCount = std::max(count_, caps.minImageCount);
    // A maximum of 0 means no limit, hence the test. Asking for 3 images with a range of 2 to 2
    // gives 2; asking for 2 with a minimum of 3 and no limit gives 3.
    if (caps.maxImageCount) info.minImageCount = std::min(info.minImageCount, caps.maxImageCount);
    info.imageFormat = ToVk(format_);
    info.imageColorSpace = VK_COLOR_SPACE_SRGB_NONLINEAR_KHR;
    info.imageExtent = {w, h};
    info.imageArrayLayers = 1;
    info.imageUsage = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT;
    info.imageSharingMode = VK_SHARING_MODE_EXCLUSIVE;
    info.preTransform = caps.currentTransform;
    info.compositeAlpha = VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR;
    info.presentMode = mode;
    info.clipped = VK_TRUE;
    // Passing the old chain lets the driver reuse its resources. Creation retires it even on
    // failure, so it is destroyed below in both cases, and swapchain_ becomes the new handle or
    // null.
    info.oldSwapchain = swapchain_;
    VkSwapchainKHR next = VK_NULL_HANDLE;
    const VkResult r = vkCreateSwapchainKHR(device_->device_, &info, nullptr, &next);
    if (swapchain_) vkDestroySwapchainKHR(device_->device_, swapchain_, nullptr);
    swapchain_ = next;
    if (r != VK_SUCCESS) {
      Report("plume: vkCreateSwapchainKHR failed ({})", int(r));
      // A zero size makes isEmpty true, so acquireTexture refuses to run until a later resize
      // succeeds.
      width_ = height_ = 0;
      return false;
    }
    // The driver may create more images than the minimum asked for, so the real number is queried.
    // Callers should size per-image data by getTextureCount and not by the count they requested.
    uint32_t n = 0;
    vkGetSwapchainImagesKHR(device_->device_, swapchain_, &n, nullptr);
    std::vector<VkImage> images(n);
    vkGetSwapchainImagesKHR(device_->device_, swapchain_, &n, images.data());
    for (VkImage image : images) {
      auto t = std::make_unique<VulkanTexture>(
          device_, RenderTextureDesc::Texture2D(w, h, 1, format_, RenderTextureFlag::RENDER_TARGET));
      if (!t->Wrap(image)) return false;
      textures_.push_back(std::move(t));
    }
    return true;
  }

  // Queues the image for display once the semaphores are signalled and returns without waiting for
  // it to appear. The image must be in the PRESENT layout by then, through a barrier in the last
  // command list.
  bool present(uint32_t index, RenderCommandSemaphore** waits, uint32_t waitCount) override {
    if (!swapchain_) return false;
    std::vector<VkSemaphore> sems;
    for (uint32_t i = 0; i < waitCount; ++i) sems.push_back(static_cast<VulkanSemaphore*>(waits[i])->vk());
    VkPresentInfoKHR p{VK_STRUCTURE_TYPE_PRESENT_INFO_KHR};
    p.waitSemaphoreCount = uint32_t(sems.size());
    p.pWaitSemaphores = sems.data();
    p.swapchainCount = 1;
    p.pSwapchains = &swapchain_;
    p.pImageIndices = &index;
    VkResult r;
    {
      std::lock_guard lock(device_->queueMutex);
      r = vkQueuePresentKHR(device_->queue, &p);
    }
    // Suboptimal still shows the frame, so it counts as success and merely asks for a resize. Out
    // of date means the frame was not shown, so false is returned.
    if (r == VK_ERROR_OUT_OF_DATE_KHR || r == VK_SUBOPTIMAL_KHR) outdated_ = true;
    if (r == VK_SUCCESS || r == VK_SUBOPTIMAL_KHR) ++presents_;
    return r == VK_SUCCESS || r == VK_SUBOPTIMAL_KHR;
  }

  bool resize() override {
    device_->waitIdle();
    return Make() && !isEmpty();
  }

  bool needsResize() const override {
    if (outdated_) return true;
    uint32_t w, h;
    WindowPixelSize(window_, &w, &h);
    return w != width_ || h != height_;
  }

  void setVsyncEnabled(bool enabled) override {
    // The present mode is fixed when a chain is created, so a real change marks the chain as
    // outdated. Setting the same value again does not cause a rebuild.
    if (enabled != vsync_) outdated_ = true;
    vsync_ = enabled;
  }
  bool isVsyncEnabled() const override { return vsync_; }
  uint32_t getWidth() const override { return width_; }
  uint32_t getHeight() const override { return height_; }
  RenderTexture* getTexture(uint32_t i) override { return i < textures_.size() ? textures_[i].get() : nullptr; }
  uint32_t getTextureCount() const override { return uint32_t(textures_.size()); }

  // Blocks until an image is available. The semaphore is mandatory: the index can arrive before
  // the image may be written, and it is the semaphore that tells the GPU when rendering can begin.
  bool acquireTexture(RenderCommandSemaphore* signal, uint32_t* index) override {
    if (isEmpty() || !index || !signal) return false;
    const VkResult r = vkAcquireNextImageKHR(device_->device_, swapchain_, UINT64_MAX,
                                             static_cast<VulkanSemaphore*>(signal)->vk(), VK_NULL_HANDLE, index);
    if (r == VK_SUBOPTIMAL_KHR) outdated_ = true;
    if (r == VK_ERROR_OUT_OF_DATE_KHR) {
      outdated_ = true;
      // No image was acquired and the semaphore will not be signalled, so the caller must skip the
      // frame and resize instead of waiting on it. After SUBOPTIMAL the image and the semaphore
      // are both usable.
      return false;
    }
    return r == VK_SUCCESS || r == VK_SUBOPTIMAL_KHR;
  }

  RenderWindow getWindow() const override { return window_; }
  bool isEmpty() const override { return !swapchain_ || width_ == 0 || height_ == 0 || textures_.empty(); }
  bool isOffscreen() const override { return false; }
  bool readPresented(std::vector<uint8_t>&, uint32_t*, uint32_t*) const override { return false; }
  uint64_t getPresentCount() const override { return presents_; }

 private:
  VulkanDevice* device_;
  SDL_Window* window_;
  VkSurfaceKHR surface_;
  uint32_t count_;
  RenderFormat format_;
  VkSwapchainKHR swapchain_ = VK_NULL_HANDLE;
  uint32_t width_ = 0, height_ = 0;
  bool vsync_ = true, outdated_ = false;
  uint64_t presents_ = 0;
  std::vector<std::unique_ptr<VulkanTexture>> textures_;
};

// ---- queue -----------------------------------------------------------------------------------------

class VulkanCommandQueue final : public RenderCommandQueue {
 public:
  explicit VulkanCommandQueue(VulkanDevice* device) : device_(device) {}

  std::unique_ptr<RenderCommandList> createCommandList() override {
    auto l = std::make_unique<VulkanCommandList>(device_);
    if (!l->Create()) return nullptr;
    return l;
  }

  std::unique_ptr<RenderSwapChain> createSwapChain(RenderWindow window, uint32_t count, RenderFormat format,
                                                   uint32_t) override {
    auto* sdl = static_cast<SDL_Window*>(window);
    if (!sdl) return nullptr;
    const char* driver = SDL_GetCurrentVideoDriver();
    // SDL returns null when video was not initialised. These drivers have no Vulkan surface to
    // offer, so the choice is made by driver name before any surface call is tried.
    const bool noDisplay =
        !driver || std::string_view(driver) == "offscreen" || std::string_view(driver) == "dummy";
    if (noDisplay) {
      auto chain = std::make_unique<OffscreenSwapChain>(device_, sdl, count, format);
      if (!chain->Create()) return nullptr;
      return chain;
    }
    if (!device_->swapchainExtension) {
      Report("plume: the Vulkan device cannot present (no VK_KHR_swapchain)");
      return nullptr;
    }
    if (!(SDL_GetWindowFlags(sdl) & SDL_WINDOW_VULKAN)) {
      Report("plume: the window was not made for Vulkan; no surface");
      return nullptr;
    }
    VkSurfaceKHR surface = VK_NULL_HANDLE;
    if (!SDL_Vulkan_CreateSurface(sdl, device_->instance_, &surface)) {
      Report("plume: SDL_Vulkan_CreateSurface failed: {}", SDL_GetError());
      return nullptr;
    }
    VkBool32 supported = VK_FALSE;
    vkGetPhysicalDeviceSurfaceSupportKHR(device_->physical_, device_->queueFamily, surface, &supported);
    if (!supported) {
      Report("plume: the device's queue cannot present to this window");
      // Nothing owns the surface yet at this point, so it has to be destroyed by hand. From the
      // next step on the chain does it.
      vkDestroySurfaceKHR(device_->instance_, surface, nullptr);
      return nullptr;
    }
    auto chain = std::make_unique<SurfaceSwapChain>(device_, sdl, surface, count, format);
    if (!chain->Make()) return nullptr;
    return chain;
  }

  // Submits the lists as one batch, in array order. The lists must have been ended; null entries
  // are skipped, but the semaphore arrays must not contain null.
  void executeCommandLists(const RenderCommandList* const* lists, uint32_t listCount,
                           RenderCommandSemaphore* const* waits, uint32_t waitCount,
                           RenderCommandSemaphore* const* signals, uint32_t signalCount,
                           RenderCommandFence* fence) override {
    std::vector<VkCommandBuffer> cbs;
    for (uint32_t i = 0; i < listCount; ++i) {
      if (lists[i]) cbs.push_back(static_cast<const VulkanCommandList*>(lists[i])->vk());
    }
    std::vector<VkSemaphore> w, s;
    std::vector<VkPipelineStageFlags> stages;
    for (uint32_t i = 0; i < waitCount; ++i) {
      w.push_back(static_cast<VulkanSemaphore*>(waits[i])->vk());
      // The whole batch waits, not just its colour output, so that barriers and copies at the
      // start of a list are held back too.
      stages.push_back(VK_PIPELINE_STAGE_ALL_COMMANDS_BIT);
    }
    for (uint32_t i = 0; i < signalCount; ++i) s.push_back(static_cast<VulkanSemaphore*>(signals[i])->vk());
    VkSubmitInfo info{VK_STRUCTURE_TYPE_SUBMIT_INFO};
    info.waitSemaphoreCount = uint32_t(w.size());
    info.pWaitSemaphores = w.data();
    info.pWaitDstStageMask = stages.data();
    info.commandBufferCount = uint32_t(cbs.size());
    info.pCommandBuffers = cbs.data();
    info.signalSemaphoreCount = uint32_t(s.size());
    info.pSignalSemaphores = s.data();
    VkFence f = fence ? static_cast<VulkanFence*>(fence)->vk() : VK_NULL_HANDLE;
    // Callers never reset fences themselves. The fence must not belong to a submission still
    // pending, so wait on it before passing it again.
    if (f) vkResetFences(device_->device_, 1, &f);
    std::lock_guard lock(device_->queueMutex);
    const VkResult r = vkQueueSubmit(device_->queue, 1, &info, f);
    if (r != VK_SUCCESS) Report("plume: vkQueueSubmit failed ({})", int(r));
  }

  // Blocks without a time limit until the submission that carries the fence is finished.
  // Afterwards its command lists can be recorded again and its upload memory overwritten.
  void waitForCommandFence(RenderCommandFence* fence) override {
    if (!fence) return;
    VkFence f = static_cast<VulkanFence*>(fence)->vk();
    vkWaitForFences(device_->device_, 1, &f, VK_TRUE, UINT64_MAX);
  }

 private:
  VulkanDevice* device_;
};

// ---- device ----------------------------------------------------------------------------------------

VkImageLayout VulkanDevice::ToVk(RenderTextureLayout layout) const {
  switch (layout) {
    case RenderTextureLayout::GENERAL: return VK_IMAGE_LAYOUT_GENERAL;
    case RenderTextureLayout::SHADER_READ: return VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
    case RenderTextureLayout::COLOR_WRITE: return VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
    case RenderTextureLayout::DEPTH_WRITE: return VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL;
    case RenderTextureLayout::DEPTH_READ: return VK_IMAGE_LAYOUT_DEPTH_STENCIL_READ_ONLY_OPTIMAL;
    case RenderTextureLayout::COPY_SOURCE: return VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL;
    case RenderTextureLayout::COPY_DEST: return VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL;
    case RenderTextureLayout::PRESENT:
      // PRESENT_SRC may be used only with the swap chain extension enabled. Without it just the
      // offscreen chain can exist, and that one copies from whatever layout the texture tracks.
      return swapchainExtension ? VK_IMAGE_LAYOUT_PRESENT_SRC_KHR : VK_IMAGE_LAYOUT_GENERAL;
    default: return VK_IMAGE_LAYOUT_UNDEFINED;
  }
}

// Returns the first type that is allowed by bits and has all wanted and preferred flags, else the
// first with the wanted ones, else -1. Say types 0 and 1 are both coherent and type 1 is also
// cached: a readback buffer gets 1, and if bits excludes type 1 it gets 0.
int32_t VulkanDevice::FindMemoryType(uint32_t bits, VkMemoryPropertyFlags want, VkMemoryPropertyFlags prefer) const {
  int32_t fallback = -1;
  for (uint32_t i = 0; i < memory_.memoryTypeCount; ++i) {
    const VkMemoryPropertyFlags f = memory_.memoryTypes[i].propertyFlags;
    if (!(bits & (1u << i)) || (f & want) != want) continue;
    // With prefer equal to 0 this is true for the first type that passes, so the search ends
    // there.
    if ((f & prefer) == prefer) return int32_t(i);
    if (fallback < 0) fallback = int32_t(i);
  }
  return fallback;
}

// Picks a queue family, checks and enables features, and creates the logical device with one
// queue. The caller must have checked for Vulkan 1.3 first, because the feature structures used
// here belong to that version.
bool VulkanDevice::Create() {
  VkPhysicalDeviceProperties props;
  vkGetPhysicalDeviceProperties(physical_, &props);
  description_.name = props.deviceName;
  description_.vendorId = props.vendorID;
  vkGetPhysicalDeviceMemoryProperties(physical_, &memory_);

  uint32_t familyCount = 0;
  vkGetPhysicalDeviceQueueFamilyProperties(physical_, &familyCount, nullptr);
  std::vector<VkQueueFamilyProperties> families(familyCount);
  vkGetPhysicalDeviceQueueFamilyProperties(physical_, &familyCount, families.data());
  bool found = false;
  // Takes the first family with graphics. Vulkan guarantees that such a family can also copy, so
  // one queue serves drawing and transfers. Whether it can present is tested later for each
  // surface.
  for (uint32_t i = 0; i < familyCount && !found; ++i) {
    if (families[i].queueFlags & VK_QUEUE_GRAPHICS_BIT) {
      queueFamily = i;
      found = true;
    }
  }
  if (!found) {
    Report("plume: Vulkan device \"{}\" has no graphics queue", description_.name);
    return false;
  }

  VkPhysicalDeviceVulkan12Features f12{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_FEATURES};
  VkPhysicalDeviceVulkan13Features f13{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES};
  f12.pNext = &f13;
  VkPhysicalDeviceFeatures2 features{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2};
  features.pNext = &f12;
  vkGetPhysicalDeviceFeatures2(physical_, &features);
  // Command lists draw through vkCmdBeginRendering and have no render pass to fall back on, so a
  // device without this feature cannot be used.
  if (!f13.dynamicRendering) {
    Report("plume: Vulkan device \"{}\" lacks dynamic rendering", description_.name);
    return false;
  }

  VkPhysicalDeviceVulkan12Features e12{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_FEATURES};
  VkPhysicalDeviceVulkan13Features e13{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES};
  e12.pNext = &e13;
  e13.dynamicRendering = VK_TRUE;
  // Features are copied from what the device reported, because asking vkCreateDevice for an
  // unsupported one makes it fail. A feature that is missing here is simply left off.
  e12.bufferDeviceAddress = f12.bufferDeviceAddress;
  e12.timelineSemaphore = f12.timelineSemaphore;
  VkPhysicalDeviceFeatures2 enable{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2};
  enable.pNext = &e12;
  enable.features.depthClamp = features.features.depthClamp;
  enable.features.samplerAnisotropy = features.features.samplerAnisotropy;
  enable.features.textureCompressionBC = features.features.textureCompressionBC;
  enable.features.shaderInt64 = features.features.shaderInt64;
  enable.features.shaderSampledImageArrayDynamicIndexing = features.features.shaderSampledImageArrayDynamicIndexing;
  enable.features.independentBlend = features.features.independentBlend;

  uint32_t extCount = 0;
  vkEnumerateDeviceExtensionProperties(physical_, nullptr, &extCount, nullptr);
  std::vector<VkExtensionProperties> exts(extCount);
  vkEnumerateDeviceExtensionProperties(physical_, nullptr, &extCount, exts.data());
  std::vector<const char*> enabled;
  for (const auto& e : exts) {
    // Optional: a device without the extension is still accepted and can serve offscreen chains;
    // createSwapChain refuses real windows then.
    if (std::string_view(e.extensionName) == VK_KHR_SWAPCHAIN_EXTENSION_NAME) {
      swapchainExtension = true;
      enabled.push_back(VK_KHR_SWAPCHAIN_EXTENSION_NAME);
    }
  }

  const float priority = 1.0f;
  VkDeviceQueueCreateInfo q{VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO};
  q.queueFamilyIndex = queueFamily;
  q.queueCount = 1;
  q.pQueuePriorities = &priority;
  VkDeviceCreateInfo info{VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO};
  info.pNext = &enable;
  info.queueCreateInfoCount = 1;
  info.pQueueCreateInfos = &q;
  info.enabledExtensionCount = uint32_t(enabled.size());
  info.ppEnabledExtensionNames = enabled.data();
  const VkResult r = vkCreateDevice(physical_, &info, nullptr, &device_);
  if (r != VK_SUCCESS) {
    Report("plume: vkCreateDevice failed ({}) on \"{}\"", int(r), description_.name);
    // Keeps the destructor from touching a handle that was never validly created.
    device_ = VK_NULL_HANDLE;
    return false;
  }
  vkGetDeviceQueue(device_, queueFamily, 0, &queue);

  // Descriptor indexing (update-after-bind, partially bound, runtime arrays) is not used: without it a
  // set is limited by what one stage may see.
  capabilities_.descriptorIndexing = false;
  capabilities_.bufferDeviceAddress = f12.bufferDeviceAddress == VK_TRUE;
  capabilities_.presentFromQueue = swapchainExtension;
  capabilities_.maxSampledImagesPerStage = props.limits.maxPerStageDescriptorSampledImages;
  capabilities_.maxSamplersPerStage = props.limits.maxPerStageDescriptorSamplers;
  capabilities_.maxPushConstantsSize = props.limits.maxPushConstantsSize;
  return true;
}

std::unique_ptr<RenderCommandQueue> VulkanDevice::createCommandQueue(RenderCommandListType type) {
  // The device has a single graphics queue, so requests for compute or copy queues get null
  // instead of an alias of it.
  if (type != RenderCommandListType::DIRECT) return nullptr;
  return std::make_unique<VulkanCommandQueue>(this);
}

std::unique_ptr<RenderTextureView> VulkanDevice::createTextureView(const RenderTexture* texture,
                                                                   const RenderTextureViewDesc& desc) {
  auto* t = static_cast<const VulkanTexture*>(texture);
  if (!t) return nullptr;
  VkImageViewCreateInfo v{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
  v.image = t->image();
  v.viewType = VK_IMAGE_VIEW_TYPE_2D;
  // UNKNOWN, the default in the description, means the texture's own format.
  v.format = plume::ToVk(desc.format == RenderFormat::UNKNOWN ? t->getDesc().format : desc.format);
  v.components = {plume::ToVk(desc.componentMapping.r), plume::ToVk(desc.componentMapping.g),
                  plume::ToVk(desc.componentMapping.b), plume::ToVk(desc.componentMapping.a)};
  v.subresourceRange = {t->aspect(), 0, VK_REMAINING_MIP_LEVELS, 0, VK_REMAINING_ARRAY_LAYERS};
  VkImageView view;
  if (vkCreateImageView(device_, &v, nullptr, &view) != VK_SUCCESS) return nullptr;
  return std::make_unique<VulkanTextureView>(this, view);
}

// Translates the description field by field. For filters and mipmap mode, whatever is not NEAREST
// counts as LINEAR, UNKNOWN included.
std::unique_ptr<RenderSampler> VulkanDevice::createSampler(const RenderSamplerDesc& d) {
  VkSamplerCreateInfo s{VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO};
  s.minFilter = d.minFilter == RenderFilter::NEAREST ? VK_FILTER_NEAREST : VK_FILTER_LINEAR;
  s.magFilter = d.magFilter == RenderFilter::NEAREST ? VK_FILTER_NEAREST : VK_FILTER_LINEAR;
  s.mipmapMode = d.mipmapMode == RenderMipmapMode::NEAREST ? VK_SAMPLER_MIPMAP_MODE_NEAREST : VK_SAMPLER_MIPMAP_MODE_LINEAR;
  s.addressModeU = plume::ToVk(d.addressU);
  s.addressModeV = plume::ToVk(d.addressV);
  s.addressModeW = plume::ToVk(d.addressW);
  s.mipLodBias = d.mipLODBias;
  s.anisotropyEnable = d.anisotropyEnabled ? VK_TRUE : VK_FALSE;
  s.maxAnisotropy = float(d.maxAnisotropy);
  s.compareEnable = d.comparisonEnabled ? VK_TRUE : VK_FALSE;
  s.compareOp = plume::ToVk(d.comparisonFunction);
  s.minLod = d.minLOD;
  s.maxLod = d.maxLOD;
  // TRANSPARENT_BLACK and UNKNOWN share the last branch. The border colour matters only for BORDER
  // addressing.
  s.borderColor = d.borderColor == RenderBorderColor::OPAQUE_WHITE  ? VK_BORDER_COLOR_FLOAT_OPAQUE_WHITE
                  : d.borderColor == RenderBorderColor::OPAQUE_BLACK ? VK_BORDER_COLOR_FLOAT_OPAQUE_BLACK
                                                                      : VK_BORDER_COLOR_FLOAT_TRANSPARENT_BLACK;
  VkSampler sampler;
  if (vkCreateSampler(device_, &s, nullptr, &sampler) != VK_SUCCESS) return nullptr;
  return std::make_unique<VulkanSampler>(this, sampler);
}

std::unique_ptr<RenderShader> VulkanDevice::createShader(const void* data, uint64_t size, const char* entry,
                                                         RenderShaderFormat format) {
  // A SPIR-V module opens with a header of five 32-bit words, hence at least 20 bytes, and
  // consists of whole words, hence the multiple of 4. DXIL is refused, as Vulkan cannot take it.
  if (format != RenderShaderFormat::SPIRV || !data || size < 20 || size % 4 != 0) return nullptr;
  uint32_t magic;
  // Copied out instead of read through a cast pointer, so the check itself makes no demand on
  // alignment. A module in the opposite byte order fails the comparison and is refused.
  std::memcpy(&magic, data, 4);
  if (magic != 0x07230203u) return nullptr;
  VkShaderModuleCreateInfo info{VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO};
  info.codeSize = size_t(size);
  info.pCode = static_cast<const uint32_t*>(data);
  VkShaderModule module;
  if (vkCreateShaderModule(device_, &info, nullptr, &module) != VK_SUCCESS) return nullptr;
  return std::make_unique<VulkanShader>(this, module, entry ? entry : "main");
}

// Turns a description into a Vulkan set layout and records what each range was granted. Sets and
// pipeline layouts both go through here, so equal descriptions are clamped equally and stay
// compatible; clamping in just one of the two places would break binding.
bool VulkanDevice::MakeSetLayout(const RenderDescriptorSetDesc& desc, SetLayout& out) {
  // Large ranges are clamped: textures to a quarter of a stage's sampled images (three texture sets and
  // small sets still fit one stage), samplers to a stage's samplers.
  const uint32_t textureCap = std::max(1u, capabilities_.maxSampledImagesPerStage / 4);
  const uint32_t samplerCap = std::max(1u, capabilities_.maxSamplersPerStage);
  std::vector<VkDescriptorSetLayoutBinding> bindings;
  uint32_t first = 0;
  for (size_t i = 0; i < desc.descriptorRanges.size(); ++i) {
    const RenderDescriptorRange& r = desc.descriptorRanges[i];
    uint32_t requested = r.count;
    if (desc.lastRangeIsBoundless && i + 1 == desc.descriptorRanges.size()) {
      // The boundless size can raise the last range but not lower it: a count of 8 with a
      // boundless size of 4 still asks for 8.
      requested = std::max(requested, desc.boundlessRangeSize);
    }
    VkDescriptorType type;
    uint32_t cap;
    switch (r.type) {
      case RenderDescriptorRangeType::TEXTURE:
        type = VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE;
        cap = textureCap;
        break;
      case RenderDescriptorRangeType::SAMPLER:
        type = VK_DESCRIPTOR_TYPE_SAMPLER;
        cap = samplerCap;
        break;
      case RenderDescriptorRangeType::CONSTANT_BUFFER:
        type = VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
        // Constant buffers are not clamped by a limit of their own; the request is simply its own
        // cap.
        cap = requested;
        break;
      default: return false;
    }
    // With a texture cap of 250, a boundless range of 4096 gets 250 and one of 16 gets 16. A
    // request of 0 is raised to 1, so each range keeps at least one slot.
    const uint32_t granted = std::min(std::max(1u, requested), cap);
    VkDescriptorSetLayoutBinding b{};
    b.binding = r.binding;
    b.descriptorType = type;
    b.descriptorCount = granted;
    b.stageFlags = VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT;
    bindings.push_back(b);
    out.ranges.push_back({type, r.binding, granted, first});
    // Ranges are packed without gaps by granted size. If the first range was cut from 4096 to 250,
    // the next one starts at slot 250, so callers cannot derive slot numbers from the sizes they
    // asked for.
    first += granted;
    out.requested += requested;
  }
  out.capacity = first;
  VkDescriptorSetLayoutCreateInfo info{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO};
  info.bindingCount = uint32_t(bindings.size());
  info.pBindings = bindings.data();
  return vkCreateDescriptorSetLayout(device_, &info, nullptr, &out.layout) == VK_SUCCESS;
}

// Builds layout, pool and set, then fills texture and sampler slots with placeholders. Each step
// stores its handle in the object at once, so an early return lets the destructor release what
// exists.
std::unique_ptr<RenderDescriptorSet> VulkanDevice::createDescriptorSet(const RenderDescriptorSetDesc& desc) {
  auto set = std::make_unique<VulkanDescriptorSet>(this);
  if (!MakeSetLayout(desc, set->layout_)) return nullptr;
  std::vector<VkDescriptorPoolSize> sizes;
  // One entry per range, even when a type repeats; Vulkan adds entries of the same type together.
  for (const auto& r : set->layout_.ranges) sizes.push_back({r.type, r.count});
  VkDescriptorPoolCreateInfo p{VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO};
  p.maxSets = 1;
  p.poolSizeCount = uint32_t(sizes.size());
  p.pPoolSizes = sizes.data();
  // A description without ranges is refused here, though MakeSetLayout accepts it, so a pipeline
  // layout may still contain an empty set number.
  if (sizes.empty() || vkCreateDescriptorPool(device_, &p, nullptr, &set->pool_) != VK_SUCCESS) return nullptr;
  VkDescriptorSetAllocateInfo a{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO};
  a.descriptorPool = set->pool_;
  a.descriptorSetCount = 1;
  a.pSetLayouts = &set->layout_.layout;
  if (vkAllocateDescriptorSets(device_, &a, &set->set_) != VK_SUCCESS) return nullptr;
  {
    // Held just while the shared placeholders are created, on the first call. The writes below go
    // to the new set, which no other thread can see yet.
    std::lock_guard lock(placeholderMutex);
    if (!placeholderTexture_) {
      placeholderTexture_ = createTexture(RenderTextureDesc::Texture2D(1, 1, 1, RenderFormat::R8G8B8A8_UNORM));
    }
    if (!placeholderSampler_) placeholderSampler_ = createSampler(RenderSamplerDesc{});
  }
  for (const auto& r : set->layout_.ranges) {
    for (uint32_t i = 0; i < r.count; ++i) {
      if (r.type == VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE && placeholderTexture_) {
        set->setTexture(r.first + i, placeholderTexture_.get(), RenderTextureLayout::SHADER_READ, nullptr);
      } else if (r.type == VK_DESCRIPTOR_TYPE_SAMPLER && placeholderSampler_) {
        set->setSampler(r.first + i, placeholderSampler_.get());
      }
    }
  }
  return set;
}

// Makes one set layout per description, in order, so the position in the list is the set number
// the shaders use. Push constant ranges keep their order as well, and setGraphicsPushConstants
// refers to them by that index.
std::unique_ptr<RenderPipelineLayout> VulkanDevice::createPipelineLayout(const RenderPipelineLayoutDesc& desc) {
  if (!desc.rootDescriptorDescs.empty()) {
    Report("plume: root descriptors are a Direct3D 12 feature; a Vulkan layout cannot hold them");
    return nullptr;
  }
  auto layout = std::make_unique<VulkanPipelineLayout>(this);
  for (const auto& s : desc.descriptorSetDescs) {
    SetLayout made;
    if (!MakeSetLayout(s, made)) return nullptr;
    // Handed to the owning object straight away, so a failure further down does not leak the set
    // layouts already made.
    layout->setLayouts.push_back(made.layout);
  }
  for (const auto& r : desc.pushConstantRanges) {
    // An empty range is invalid in Vulkan, and one that ends beyond the device limit cannot be
    // stored. With a limit of 128, offset 64 and size 64 just fits; size 68 is refused.
    if (r.size == 0 || r.offset + r.size > capabilities_.maxPushConstantsSize) return nullptr;
    layout->pushRanges.push_back({ToVkStages(r.stageFlags), r.offset, r.size});
  }
  VkPipelineLayoutCreateInfo info{VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
  info.setLayoutCount = uint32_t(layout->setLayouts.size());
  info.pSetLayouts = layout->setLayouts.data();
  info.pushConstantRangeCount = uint32_t(layout->pushRanges.size());
  info.pPushConstantRanges = layout->pushRanges.data();
  if (vkCreatePipelineLayout(device_, &info, nullptr, &layout->layout) != VK_SUCCESS) return nullptr;
  return layout;
}

// Builds a complete pipeline for dynamic rendering. The vertex shader and layout are required; the
// pixel shader may be null, which gives a depth-only pipeline. The temporary vectors and
// structures are linked by pointer and must all live until vkCreateGraphicsPipelines returns.
std::unique_ptr<RenderPipeline> VulkanDevice::createGraphicsPipeline(const RenderGraphicsPipelineDesc& d) {
  auto* layout = static_cast<const VulkanPipelineLayout*>(d.pipelineLayout);
  auto* vs = static_cast<const VulkanShader*>(d.vertexShader);
  auto* ps = static_cast<const VulkanShader*>(d.pixelShader);
  if (!layout || !vs || d.geometryShader || d.renderTargetCount > kMaxRenderTargets) return nullptr;

  std::vector<VkSpecializationMapEntry> specEntries;
  std::vector<uint32_t> specValues;
  for (const auto& c : d.specConstants) {
    // Values are packed as consecutive 32-bit words, so the third constant sits at byte offset 8.
    // Both stages get the same table; Vulkan ignores an index that a shader does not declare.
    specEntries.push_back({c.index, uint32_t(specValues.size() * 4), 4});
    specValues.push_back(c.value);
  }
  // Set up after the loop because it keeps pointers into the two vectors, which could still move
  // while they were growing.
  VkSpecializationInfo spec{uint32_t(specEntries.size()), specEntries.data(), specValues.size() * 4,
                            specValues.data()};
  VkPipelineShaderStageCreateInfo stages[2] = {};
  uint32_t stageCount = 0;
  for (const VulkanShader* s : {vs, ps}) {
    if (!s) continue;
    // Null shaders are skipped without leaving a gap, so stages[0] to stages[stageCount - 1] are
    // always filled.
    VkPipelineShaderStageCreateInfo& st = stages[stageCount++];
    st.sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
    st.stage = s == vs ? VK_SHADER_STAGE_VERTEX_BIT : VK_SHADER_STAGE_FRAGMENT_BIT;
    st.module = s->vk();
    st.pName = s->getEntryPointName().c_str();
    st.pSpecializationInfo = specEntries.empty() ? nullptr : &spec;
  }

  std::vector<VkVertexInputBindingDescription> bindings;
  for (const auto& slot : d.inputSlots) {
    bindings.push_back({slot.index, slot.stride,
                        slot.classification == RenderInputSlotClassification::PER_INSTANCE_DATA
                            ? VK_VERTEX_INPUT_RATE_INSTANCE
                            : VK_VERTEX_INPUT_RATE_VERTEX});
  }
  std::vector<VkVertexInputAttributeDescription> attributes;
  for (const auto& e : d.inputElements) {
    const VkFormat f = plume::ToVk(e.format);
    // An attribute without a usable format cannot be read, so the whole pipeline is refused.
    if (f == VK_FORMAT_UNDEFINED) return nullptr;
    // Attributes are matched to the shader by location; the semantic name and index play no part
    // in Vulkan.
    attributes.push_back({e.location, e.slotIndex, f, e.alignedByteOffset});
  }
  VkPipelineVertexInputStateCreateInfo input{VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO};
  input.vertexBindingDescriptionCount = uint32_t(bindings.size());
  input.pVertexBindingDescriptions = bindings.data();
  input.vertexAttributeDescriptionCount = uint32_t(attributes.size());
  input.pVertexAttributeDescriptions = attributes.data();

  VkPipelineInputAssemblyStateCreateInfo assembly{VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO};
  assembly.topology = plume::ToVk(d.primitiveTopology);
  VkPipelineViewportStateCreateInfo viewport{VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO};
  // One viewport and one scissor are declared here, and their values are dynamic. A command list
  // must therefore call setViewports and setScissors before it draws with the pipeline.
  viewport.viewportCount = 1;
  viewport.scissorCount = 1;
  VkPipelineRasterizationStateCreateInfo raster{VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO};
  // Vulkan has no separate switch for depth clipping in its core: enabling the clamp turns
  // clipping off, so the flag is inverted.
  raster.depthClampEnable = d.depthClipEnabled ? VK_FALSE : VK_TRUE;
  raster.polygonMode = VK_POLYGON_MODE_FILL;
  raster.cullMode = d.cullMode == RenderCullMode::FRONT  ? VK_CULL_MODE_FRONT_BIT
                    : d.cullMode == RenderCullMode::BACK ? VK_CULL_MODE_BACK_BIT
                                                         : VK_CULL_MODE_NONE;
  raster.frontFace = d.frontFaceClockwise ? VK_FRONT_FACE_CLOCKWISE : VK_FRONT_FACE_COUNTER_CLOCKWISE;
  raster.depthBiasEnable = (d.depthBias != 0.0f || d.slopeScaledDepthBias != 0.0f) ? VK_TRUE : VK_FALSE;
  raster.depthBiasConstantFactor = d.depthBias;
  raster.depthBiasSlopeFactor = d.slopeScaledDepthBias;
  raster.lineWidth = 1.0f;
  VkPipelineMultisampleStateCreateInfo ms{VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO};
  ms.rasterizationSamples = VK_SAMPLE_COUNT_1_BIT;
  VkPipelineDepthStencilStateCreateInfo ds{VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO};
  ds.depthTestEnable = d.depthEnabled ? VK_TRUE : VK_FALSE;
  // Takes effect only together with depthEnabled, because Vulkan performs no depth writes while
  // the test is off. To write without comparing, enable the test with ALWAYS.
  ds.depthWriteEnable = d.depthWriteEnabled ? VK_TRUE : VK_FALSE;
  ds.depthCompareOp = plume::ToVk(d.depthFunction);
  ds.maxDepthBounds = 1.0f;
  std::vector<VkPipelineColorBlendAttachmentState> blends;
  std::vector<VkFormat> colorFormats;
  for (uint32_t i = 0; i < d.renderTargetCount; ++i) {
    const RenderBlendDesc& b = d.renderTargetBlend[i];
    VkPipelineColorBlendAttachmentState s{};
    s.blendEnable = b.blendEnabled ? VK_TRUE : VK_FALSE;
    s.srcColorBlendFactor = plume::ToVk(b.srcBlend);
    s.dstColorBlendFactor = plume::ToVk(b.dstBlend);
    s.colorBlendOp = plume::ToVk(b.blendOp);
    s.srcAlphaBlendFactor = plume::ToVk(b.srcBlendAlpha);
    s.dstAlphaBlendFactor = plume::ToVk(b.dstBlendAlpha);
    s.alphaBlendOp = plume::ToVk(b.blendOpAlpha);
    // RenderColorWriteEnable uses the same bit for each channel as Vulkan (red 1, green 2, blue 4,
    // alpha 8), so the mask passes through unchanged.
    s.colorWriteMask = b.renderTargetWriteMask & 0xF;
    blends.push_back(s);
    colorFormats.push_back(plume::ToVk(d.renderTargetFormat[i]));
  }
  VkPipelineColorBlendStateCreateInfo blend{VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO};
  blend.attachmentCount = uint32_t(blends.size());
  blend.pAttachments = blends.data();
  const VkDynamicState dynamics[] = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR};
  VkPipelineDynamicStateCreateInfo dynamic{VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO};
  dynamic.dynamicStateCount = 2;
  dynamic.pDynamicStates = dynamics;
  VkPipelineRenderingCreateInfo rendering{VK_STRUCTURE_TYPE_PIPELINE_RENDERING_CREATE_INFO};
  // With dynamic rendering the pipeline must state its attachment formats itself. They have to
  // match, in number and order, the framebuffer it is used with; a depth format of UNKNOWN stands
  // for none.
  rendering.colorAttachmentCount = uint32_t(colorFormats.size());
  rendering.pColorAttachmentFormats = colorFormats.data();
  rendering.depthAttachmentFormat = plume::ToVk(d.depthTargetFormat);

  VkGraphicsPipelineCreateInfo info{VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO};
  info.pNext = &rendering;
  info.stageCount = stageCount;
  info.pStages = stages;
  info.pVertexInputState = &input;
  info.pInputAssemblyState = &assembly;
  info.pViewportState = &viewport;
  info.pRasterizationState = &raster;
  info.pMultisampleState = &ms;
  info.pDepthStencilState = &ds;
  info.pColorBlendState = &blend;
  info.pDynamicState = &dynamic;
  info.layout = layout->layout;
  VkPipeline pipeline;
  if (vkCreateGraphicsPipelines(device_, VK_NULL_HANDLE, 1, &info, nullptr, &pipeline) != VK_SUCCESS) return nullptr;
  return std::make_unique<VulkanPipeline>(this, pipeline);
}

// Collects the attachments and takes the size from the first colour texture, or from the depth
// texture when there is no colour. Null colour entries and a description without attachments are
// refused. The render area uses this size, so attachments should not be smaller than the first.
std::unique_ptr<RenderFramebuffer> VulkanDevice::createFramebuffer(const RenderFramebufferDesc& desc) {
  auto fb = std::make_unique<VulkanFramebuffer>();
  for (const RenderTexture* t : desc.colorAttachments) {
    if (!t) return nullptr;
    fb->colors.push_back(static_cast<VulkanTexture*>(const_cast<RenderTexture*>(t)));
  }
  fb->depth = static_cast<VulkanTexture*>(const_cast<RenderTexture*>(desc.depthAttachment));
  const RenderTexture* first = !fb->colors.empty() ? fb->colors[0] : fb->depth;
  if (!first) return nullptr;
  fb->width = first->getDesc().width;
  fb->height = first->getDesc().height;
  return fb;
}

std::unique_ptr<RenderCommandFence> VulkanDevice::createCommandFence() {
  VkFenceCreateInfo info{VK_STRUCTURE_TYPE_FENCE_CREATE_INFO};
  info.flags = VK_FENCE_CREATE_SIGNALED_BIT;  // waiting before the first submission returns at once
  VkFence fence;
  if (vkCreateFence(device_, &info, nullptr, &fence) != VK_SUCCESS) return nullptr;
  return std::make_unique<VulkanFence>(this, fence);
}

std::unique_ptr<RenderCommandSemaphore> VulkanDevice::createCommandSemaphore() {
  VkSemaphoreCreateInfo info{VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO};
  VkSemaphore semaphore;
  if (vkCreateSemaphore(device_, &info, nullptr, &semaphore) != VK_SUCCESS) return nullptr;
  return std::make_unique<VulkanSemaphore>(this, semaphore);
}

// ---- interface -------------------------------------------------------------------------------------

class VulkanInterface final : public RenderInterface {
 public:
  explicit VulkanInterface(VkInstance instance) : instance_(instance) {
    capabilities_.shaderFormat = RenderShaderFormat::SPIRV;
  }
  ~VulkanInterface() override { vkDestroyInstance(instance_, nullptr); }

  // Filters the physical devices by version, puts the preferred one first and returns the first
  // that Create accepts. The name is a wish: if it matches nothing, or that device fails, the
  // others are still tried in the driver's order.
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
      // Tested before VulkanDevice is built, since its feature query would be invalid on an older
      // device. Unsuitable devices are logged, which explains a later "no usable device".
      if (p.apiVersion < VK_API_VERSION_1_3) {
        Report("plume: Vulkan device \"{}\" offers Vulkan {}.{}; 1.3 is needed", p.deviceName,
               VK_API_VERSION_MAJOR(p.apiVersion), VK_API_VERSION_MINOR(p.apiVersion));
        continue;
      }
      if (!preferred.empty() && preferred == p.deviceName) {
        // With devices A, B and C and B preferred, the list becomes B, A, C. The name must match
        // exactly, including case.
        order.insert(order.begin(), d);
      } else {
        order.push_back(d);
      }
    }
    for (VkPhysicalDevice d : order) {
      auto device = std::make_unique<VulkanDevice>(instance_, d);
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

std::unique_ptr<RenderInterface> CreateD3D12Interface() {
  rex::LogInfo(kLog, "plume: Direct3D 12 is not available on this platform");
  return nullptr;
}

std::unique_ptr<RenderInterface> CreateVulkanInterface() {
  // A function-local static: the loader is opened once, on the first call, even when threads race,
  // and the result is remembered. After a failure later calls fail at once without trying again.
  static const VkResult loader = volkInitialize();
  if (loader != VK_SUCCESS) {
    Report("plume: the Vulkan loader (libvulkan.so.1) could not be loaded");
    return nullptr;
  }
  // Checked before any instance is created, because the application asks for version 1.3 below and
  // the devices depend on it.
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
  for (const auto& e : available) {
    const std::string_view name = e.extensionName;
    // Enables whichever surface extensions are present, so one build serves X11 and Wayland. None
    // of them is required: without them the instance still works for offscreen chains, and SDL
    // reports the failure when a surface is asked for.
    if (name == "VK_KHR_surface" || name == "VK_KHR_xcb_surface" || name == "VK_KHR_xlib_surface" ||
        name == "VK_KHR_wayland_surface") {
      // Points into the list of available extensions, which must stay unchanged until
      // vkCreateInstance has returned.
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
  // Loads the remaining Vulkan entry points for this instance into volk's global function
  // pointers. It has to happen before the interface is used, as even vkEnumeratePhysicalDevices is
  // null until then.
  volkLoadInstance(instance);
  return std::make_unique<VulkanInterface>(instance);
}

// Used to size buffers for texel data. For block formats round up to whole blocks first: a 10 x 10
// BC1 image has 3 x 3 blocks of 8 bytes, so 72 bytes.
uint32_t RenderFormatSize(RenderFormat format) {
  switch (format) {
    case RenderFormat::R32G32B32A32_FLOAT: return 16;
    case RenderFormat::R32G32B32_FLOAT: return 12;
    case RenderFormat::R16G16B16A16_FLOAT:
    case RenderFormat::R32G32_FLOAT: return 8;
    case RenderFormat::R8G8B8A8_UNORM:
    case RenderFormat::R8G8B8A8_UINT:
    case RenderFormat::R8G8B8A8_SNORM:
    case RenderFormat::R8G8B8A8_SINT:
    case RenderFormat::B8G8R8A8_UNORM:
    case RenderFormat::D32_FLOAT:
    case RenderFormat::R32_FLOAT:
    case RenderFormat::R32_UINT: return 4;
    case RenderFormat::R8G8_UNORM:
    case RenderFormat::R16_UINT: return 2;
    case RenderFormat::R8_UNORM: return 1;
    case RenderFormat::BC1_UNORM: return 8;
    case RenderFormat::BC2_UNORM:
    case RenderFormat::BC3_UNORM: return 16;
    default: return 0;
  }
}

}  // namespace plume
