// Buffers, textures and descriptor sets, and the destruction of the other resources.

#include <algorithm>

#include "vulkan_internal.h"

namespace plume::vulkan {

// Create can stop at any step, so each handle is tested before it is released. The buffer goes
// before the memory bound to it, and the mapping ends before that memory is freed.
VulkanBuffer::~VulkanBuffer() {
  VkDevice d = device_->device_;
  if (mapped_) vkUnmapMemory(d, memory_);
  if (buffer_) vkDestroyBuffer(d, buffer_, nullptr);
  if (memory_) vkFreeMemory(d, memory_, nullptr);
}

// On failure the handles made so far stay in the members and the destructor releases them, so no
// return path cleans up. Call it once per object, since a second call would overwrite live
// handles.
bool VulkanBuffer::Create() {
  // Vulkan does not allow a buffer of zero bytes.
  if (desc_.size == 0) return false;
  VkBufferCreateInfo info{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
  info.size = desc_.size;
  info.usage = VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT;
  if (desc_.flags & RenderBufferFlag::VERTEX) info.usage |= VK_BUFFER_USAGE_VERTEX_BUFFER_BIT;
  if (desc_.flags & RenderBufferFlag::INDEX) info.usage |= VK_BUFFER_USAGE_INDEX_BUFFER_BIT;
  if (desc_.flags & RenderBufferFlag::CONSTANT) info.usage |= VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT;
  if (desc_.flags & RenderBufferFlag::STORAGE) info.usage |= VK_BUFFER_USAGE_STORAGE_BUFFER_BIT;
  // A request for an address on a device without the feature is not an error: the buffer is made
  // as an ordinary one and address_ is not written here.
  const bool addressable =
      (desc_.flags & RenderBufferFlag::DEVICE_ADDRESSABLE) && device_->getCapabilities().bufferDeviceAddress;
  if (addressable) info.usage |= VK_BUFFER_USAGE_SHADER_DEVICE_ADDRESS_BIT | VK_BUFFER_USAGE_STORAGE_BUFFER_BIT;
  info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
  VkDevice d = device_->device_;
  if (vkCreateBuffer(d, &info, nullptr, &buffer_) != VK_SUCCESS) return false;
  VkMemoryRequirements req;
  vkGetBufferMemoryRequirements(d, buffer_, &req);
  // want holds the properties the mapping below depends on, prefer those that merely make access
  // faster.
  VkMemoryPropertyFlags want = 0, prefer = VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT;
  if (desc_.heapType == RenderHeapType::UPLOAD) {
    // Coherent memory lets the host and the device see each other's writes without explicit flush
    // or invalidate calls.
    want = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
    prefer = 0;
  } else if (desc_.heapType == RenderHeapType::READBACK) {
    want = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
    // The host reads uncached memory slowly, which matters for a buffer that exists to be read
    // back.
    prefer = VK_MEMORY_PROPERTY_HOST_CACHED_BIT;
  }
  const int32_t type = device_->FindMemoryType(req.memoryTypeBits, want, prefer);
  if (type < 0) return false;
  // Vulkan requires this flag on memory behind a buffer with device address usage. The struct is
  // chained in by pointer, so it has to stay alive until vkAllocateMemory returns.
  VkMemoryAllocateFlagsInfo flags{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_FLAGS_INFO};
  flags.flags = VK_MEMORY_ALLOCATE_DEVICE_ADDRESS_BIT;
  VkMemoryAllocateInfo alloc{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
  alloc.pNext = addressable ? &flags : nullptr;
  // The required size can exceed desc_.size because of alignment, so the allocation takes
  // req.size.
  alloc.allocationSize = req.size;
  alloc.memoryTypeIndex = uint32_t(type);
  if (vkAllocateMemory(d, &alloc, nullptr, &memory_) != VK_SUCCESS) return false;
  if (vkBindBufferMemory(d, buffer_, memory_, 0) != VK_SUCCESS) return false;
  // The mapping is made once and kept until the destructor, which is allowed for host-visible
  // memory even while the device uses it.
  if (want & VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT) {
    if (vkMapMemory(d, memory_, 0, VK_WHOLE_SIZE, 0, &mapped_) != VK_SUCCESS) return false;
  }
  if (addressable) {
    VkBufferDeviceAddressInfo ai{VK_STRUCTURE_TYPE_BUFFER_DEVICE_ADDRESS_INFO};
    ai.buffer = buffer_;
    // The address can be queried only after memory has been bound to the buffer.
    address_ = vkGetBufferDeviceAddress(d, &ai);
  }
  return true;
}

// The view belongs to this object in both cases, while the image and memory are released only if
// owned_ is set. An image taken in by Wrap stays with its swap chain.
VulkanTexture::~VulkanTexture() {
  VkDevice d = device_->device_;
  if (view_) vkDestroyImageView(d, view_, nullptr);
  if (owned_) {
    if (image_) vkDestroyImage(d, image_, nullptr);
    if (memory_) vkFreeMemory(d, memory_, nullptr);
  }
}

bool VulkanTexture::Create() {
  const VkFormat format = vulkan::ToVk(desc_.format);
  if (format == VK_FORMAT_UNDEFINED || desc_.width == 0 || desc_.height == 0 ||
      desc_.dimension != RenderTextureDimension::TEXTURE_2D) {
    return false;
  }
  VkImageCreateInfo info{VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
  info.imageType = VK_IMAGE_TYPE_2D;
  info.format = format;
  info.extent = {desc_.width, desc_.height, 1};
  // A mip count or array size of 0 in the description counts as 1; MakeView applies the same rule
  // to mips so that the view matches the image.
  info.mipLevels = std::max(1u, desc_.mipLevels);
  info.arrayLayers = std::max(1u, desc_.arraySize);
  info.samples = VK_SAMPLE_COUNT_1_BIT;
  info.tiling = VK_IMAGE_TILING_OPTIMAL;
  info.usage = VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT;
  if (desc_.flags & RenderTextureFlag::RENDER_TARGET) info.usage |= VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
  if (desc_.flags & RenderTextureFlag::DEPTH_TARGET) info.usage |= VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT;
  // The image starts without defined contents, so the first barrier has to name UNDEFINED as the
  // old layout.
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

// Takes an image that someone else owns and that must outlive this object. owned_ is cleared
// first, so the destructor leaves the image alone even when MakeView fails.
bool VulkanTexture::Wrap(VkImage image) {
  owned_ = false;
  image_ = image;
  return MakeView();
}

// The view spans all mip levels of array layer 0. Format and mip count come from desc_, so for a
// wrapped image the description has to agree with how that image was created.
bool VulkanTexture::MakeView() {
  VkImageViewCreateInfo v{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
  v.image = image_;
  v.viewType = VK_IMAGE_VIEW_TYPE_2D;
  v.format = vulkan::ToVk(desc_.format);
  v.subresourceRange = {aspect(), 0, std::max(1u, desc_.mipLevels), 0, 1};
  return vkCreateImageView(device_->device_, &v, nullptr, &view_) == VK_SUCCESS;
}

VulkanTextureView::~VulkanTextureView() { vkDestroyImageView(device_->device_, view_, nullptr); }
VulkanSampler::~VulkanSampler() { vkDestroySampler(device_->device_, sampler_, nullptr); }
VulkanShader::~VulkanShader() { vkDestroyShaderModule(device_->device_, module_, nullptr); }
VulkanPipeline::~VulkanPipeline() { vkDestroyPipeline(device_->device_, pipeline_, nullptr); }
VulkanFence::~VulkanFence() { vkDestroyFence(device_->device_, fence_, nullptr); }
VulkanSemaphore::~VulkanSemaphore() { vkDestroySemaphore(device_->device_, semaphore_, nullptr); }

// The set layouts are owned here along with the pipeline layout. A VulkanDescriptorSet destroys
// the layout it holds by itself, so the two must not share a handle.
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

// Maps a flat index to the range that contains it. With ranges of first 0, count 4 and first 4,
// count 8, index 6 lands in the second. A type mismatch ends the search with null, as the ranges
// are taken not to overlap.
const SetLayout::Range* VulkanDescriptorSet::Find(uint32_t index, VkDescriptorType type) const {
  for (const auto& r : layout_.ranges) {
    if (index >= r.first && index < r.first + r.count) return r.type == type ? &r : nullptr;
  }
  return nullptr;
}

// Vulkan reads the image info during the update call, so callers can pass a local. An index
// outside the ranges or of another type changes nothing and returns false.
bool VulkanDescriptorSet::Write(uint32_t index, VkDescriptorType type, const VkDescriptorImageInfo& image) {
  const SetLayout::Range* r = Find(index, type);
  if (!r) return false;
  VkWriteDescriptorSet w{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
  w.dstSet = set_;
  w.dstBinding = r->binding;
  // The array element counts from the start of the range: index 6 in a range with first 4 is
  // element 2.
  w.dstArrayElement = index - r->first;
  w.descriptorCount = 1;
  w.descriptorType = type;
  w.pImageInfo = &image;
  vkUpdateDescriptorSets(device_->device_, 1, &w, 0, nullptr);
  return true;
}

// A given view takes the place of the texture's own, but the texture must still be non-null. The
// layout has to be the one the image is in when a shader reads it.
bool VulkanDescriptorSet::setTexture(uint32_t index, const RenderTexture* texture, RenderTextureLayout layout,
                                     const RenderTextureView* view) {
  if (!texture) return false;
  VkDescriptorImageInfo image{};
  image.imageView = view ? static_cast<const VulkanTextureView*>(view)->vk()
                         : static_cast<const VulkanTexture*>(texture)->view();
  image.imageLayout = device_->ToVk(layout);
  return Write(index, VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, image);
}

bool VulkanDescriptorSet::setSampler(uint32_t index, const RenderSampler* sampler) {
  if (!sampler) return false;
  VkDescriptorImageInfo image{};
  image.sampler = static_cast<const VulkanSampler*>(sampler)->vk();
  return Write(index, VK_DESCRIPTOR_TYPE_SAMPLER, image);
}

}  // namespace plume::vulkan
