// The device: its creation on a Vulkan 1.3 physical device with dynamic rendering, and the factories of
// its objects, pipelines among them.

#include <algorithm>
#include <cstring>

#include "vulkan_internal.h"

namespace plume::vulkan {

// Brings up the logical device and creates the objects that command lists work with, translating
// the renderer's descriptions into Vulkan structures. Create() comes first: it picks the queue
// family, enables features and fills the memory table and limits that the other methods read.
// Descriptor sets and pipeline layouts both derive their set layouts from MakeSetLayout(), so
// equal descriptions give compatible layouts. The factories return null when a description is
// refused or a Vulkan call fails.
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
      return swapchainExtension ? VK_IMAGE_LAYOUT_PRESENT_SRC_KHR : VK_IMAGE_LAYOUT_GENERAL;
    default: return VK_IMAGE_LAYOUT_UNDEFINED;
  }
}

// Returns the lowest memory type that is allowed by bits and has all wanted and preferred flags,
// else the lowest with the wanted flags alone, else -1. If types 0 and 1 both have the wanted
// flags and just type 1 has the preferred ones, the result is 1; with bits 0b01 it is 0.
int32_t VulkanDevice::FindMemoryType(uint32_t bits, VkMemoryPropertyFlags want, VkMemoryPropertyFlags prefer) const {
  int32_t fallback = -1;
  for (uint32_t i = 0; i < memory_.memoryTypeCount; ++i) {
    const VkMemoryPropertyFlags f = memory_.memoryTypes[i].propertyFlags;
    if (!(bits & (1u << i)) || (f & want) != want) continue;
    if ((f & prefer) == prefer) return int32_t(i);
    if (fallback < 0) fallback = int32_t(i);
  }
  return fallback;
}

// Returns false with a report when the device has no graphics queue, lacks dynamic rendering or
// cannot be created. The checks run before vkCreateDevice, so an early return leaves no Vulkan
// object behind.
bool VulkanDevice::Create() {
  VkPhysicalDeviceProperties props;
  vkGetPhysicalDeviceProperties(physical_, &props);
  description_.name = props.deviceName;
  description_.vendorId = props.vendorID;
  vkGetPhysicalDeviceMemoryProperties(physical_, &memory_);

  uint32_t familyCount = 0;
  // The first call asks for the count alone, the second fills the array sized from it.
  vkGetPhysicalDeviceQueueFamilyProperties(physical_, &familyCount, nullptr);
  std::vector<VkQueueFamilyProperties> families(familyCount);
  vkGetPhysicalDeviceQueueFamilyProperties(physical_, &familyCount, families.data());
  bool found = false;
  // Takes the first family with graphics support. Such a family can also run transfer commands, so
  // copies and draws share one queue.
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
  // Chaining the structures lets one query fill the 1.2 and 1.3 features together with the core
  // ones.
  f12.pNext = &f13;
  VkPhysicalDeviceFeatures2 features{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2};
  features.pNext = &f12;
  vkGetPhysicalDeviceFeatures2(physical_, &features);
  // The command lists and pipelines use no render pass objects, so there is no fallback without
  // this feature.
  if (!f13.dynamicRendering) {
    Report("plume: Vulkan device \"{}\" lacks dynamic rendering", description_.name);
    return false;
  }

  // A second chain carries what is switched on, so that the device gets just the features used
  // here and not everything it reports.
  VkPhysicalDeviceVulkan12Features e12{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_FEATURES};
  VkPhysicalDeviceVulkan13Features e13{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES};
  e12.pNext = &e13;
  e13.dynamicRendering = VK_TRUE;
  // Optional features are copied from the query, because vkCreateDevice fails when asked for one
  // that the hardware lacks.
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
    // Presentation is optional: without the extension the device is still created,
    // presentFromQueue is false and ToVk() maps PRESENT to GENERAL, since the present layout
    // belongs to the extension.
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
  // The features travel in the pNext chain, so pEnabledFeatures has to stay null; Vulkan forbids
  // using both.
  info.pNext = &enable;
  info.queueCreateInfoCount = 1;
  info.pQueueCreateInfos = &q;
  info.enabledExtensionCount = uint32_t(enabled.size());
  info.ppEnabledExtensionNames = enabled.data();
  const VkResult r = vkCreateDevice(physical_, &info, nullptr, &device_);
  if (r != VK_SUCCESS) {
    Report("plume: vkCreateDevice failed ({}) on \"{}\"", int(r), description_.name);
    device_ = VK_NULL_HANDLE;
    return false;
  }
  // Index 0 is the one queue requested above.
  vkGetDeviceQueue(device_, queueFamily, 0, &queue);

  // Descriptor indexing (update-after-bind, partially bound, runtime arrays) is not used: without it a
  // set is limited by what one stage may see.
  capabilities_.descriptorIndexing = false;
  // From here on the capabilities describe the created device. MakeSetLayout() and
  // createPipelineLayout() rely on the limits below, so they must not run before this point.
  capabilities_.bufferDeviceAddress = f12.bufferDeviceAddress == VK_TRUE;
  capabilities_.presentFromQueue = swapchainExtension;
  capabilities_.maxSampledImagesPerStage = props.limits.maxPerStageDescriptorSampledImages;
  capabilities_.maxSamplersPerStage = props.limits.maxPerStageDescriptorSamplers;
  capabilities_.maxPushConstantsSize = props.limits.maxPushConstantsSize;
  return true;
}

// Just DIRECT queues exist here; other types give null, which callers have to handle.
std::unique_ptr<RenderCommandQueue> VulkanDevice::createCommandQueue(RenderCommandListType type) {
  if (type != RenderCommandListType::DIRECT) return nullptr;
  return CreateCommandQueue(this);
}

std::unique_ptr<RenderTextureView> VulkanDevice::createTextureView(const RenderTexture* texture,
                                                                   const RenderTextureViewDesc& desc) {
  auto* t = static_cast<const VulkanTexture*>(texture);
  if (!t) return nullptr;
  VkImageViewCreateInfo v{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
  v.image = t->image();
  v.viewType = VK_IMAGE_VIEW_TYPE_2D;
  // UNKNOWN stands for the texture's own format; another value reinterprets the texels and has to
  // be compatible with the image.
  v.format = vulkan::ToVk(desc.format == RenderFormat::UNKNOWN ? t->getDesc().format : desc.format);
  v.components = {vulkan::ToVk(desc.componentMapping.r), vulkan::ToVk(desc.componentMapping.g),
                  vulkan::ToVk(desc.componentMapping.b), vulkan::ToVk(desc.componentMapping.a)};
  // The view covers every mip from 0 up; a sampler narrows the choice with its minimum and maximum
  // LOD.
  v.subresourceRange = {t->aspect(), 0, VK_REMAINING_MIP_LEVELS, 0, VK_REMAINING_ARRAY_LAYERS};
  VkImageView view;
  if (vkCreateImageView(device_, &v, nullptr, &view) != VK_SUCCESS) return nullptr;
  return std::make_unique<VulkanTextureView>(this, view);
}

std::unique_ptr<RenderSampler> VulkanDevice::createSampler(const RenderSamplerDesc& d) {
  VkSamplerCreateInfo s{VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO};
  // Filters and mipmap modes other than NEAREST become linear, and border colours other than the
  // two opaque ones become transparent black.
  s.minFilter = d.minFilter == RenderFilter::NEAREST ? VK_FILTER_NEAREST : VK_FILTER_LINEAR;
  s.magFilter = d.magFilter == RenderFilter::NEAREST ? VK_FILTER_NEAREST : VK_FILTER_LINEAR;
  s.mipmapMode = d.mipmapMode == RenderMipmapMode::NEAREST ? VK_SAMPLER_MIPMAP_MODE_NEAREST : VK_SAMPLER_MIPMAP_MODE_LINEAR;
  s.addressModeU = vulkan::ToVk(d.addressU);
  s.addressModeV = vulkan::ToVk(d.addressV);
  s.addressModeW = vulkan::ToVk(d.addressW);
  s.mipLodBias = d.mipLODBias;
  s.anisotropyEnable = d.anisotropyEnabled ? VK_TRUE : VK_FALSE;
  s.maxAnisotropy = float(d.maxAnisotropy);
  s.compareEnable = d.comparisonEnabled ? VK_TRUE : VK_FALSE;
  s.compareOp = vulkan::ToVk(d.comparisonFunction);
  s.minLod = d.minLOD;
  s.maxLod = d.maxLOD;
  s.borderColor = d.borderColor == RenderBorderColor::OPAQUE_WHITE  ? VK_BORDER_COLOR_FLOAT_OPAQUE_WHITE
                  : d.borderColor == RenderBorderColor::OPAQUE_BLACK ? VK_BORDER_COLOR_FLOAT_OPAQUE_BLACK
                                                                      : VK_BORDER_COLOR_FLOAT_TRANSPARENT_BLACK;
  VkSampler sampler;
  if (vkCreateSampler(device_, &s, nullptr, &sampler) != VK_SUCCESS) return nullptr;
  return std::make_unique<VulkanSampler>(this, sampler);
}

std::unique_ptr<RenderShader> VulkanDevice::createShader(const void* data, uint64_t size, const char* entry,
                                                         RenderShaderFormat format) {
  // A SPIR-V header takes five 32-bit words, hence at least 20 bytes, and the code is a stream of
  // whole words. A size of 22 is refused by the second test.
  if (format != RenderShaderFormat::SPIRV || !data || size < 20 || size % 4 != 0) return nullptr;
  uint32_t magic;
  // Copied out instead of read through a cast pointer, so the check does not depend on the
  // alignment of data. A module in the opposite byte order fails the comparison.
  std::memcpy(&magic, data, 4);
  if (magic != 0x07230203u) return nullptr;
  VkShaderModuleCreateInfo info{VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO};
  info.codeSize = size_t(size);
  info.pCode = static_cast<const uint32_t*>(data);
  VkShaderModule module;
  if (vkCreateShaderModule(device_, &info, nullptr, &module) != VK_SUCCESS) return nullptr;
  // The name must match an entry point in the module; it is used later, when a pipeline is
  // created.
  return std::make_unique<VulkanShader>(this, module, entry ? entry : "main");
}

// Turns the ranges into Vulkan bindings and records where each one starts in a flat index over the
// whole set. Two textures followed by one sampler start at 0 and 2, with a capacity of 3. An
// unsupported range type returns false.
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
    // Just the last range can be boundless. With a count of 1 and a boundless size of 4096 it
    // requests 4096, which is then clamped like any other range.
    if (desc.lastRangeIsBoundless && i + 1 == desc.descriptorRanges.size()) {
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
        // Constant buffers are not clamped: the cap equals the request.
        cap = requested;
        break;
      default: return false;
    }
    // With a limit of 64 sampled images the texture cap is 16, so a request for 100 gets 16. A
    // texture or sampler range of zero gets one descriptor.
    const uint32_t granted = std::min(std::max(1u, requested), cap);
    VkDescriptorSetLayoutBinding b{};
    b.binding = r.binding;
    b.descriptorType = type;
    b.descriptorCount = granted;
    // Both stages see each binding, so a range counts against the limits of the vertex and the
    // fragment stage alike.
    b.stageFlags = VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT;
    bindings.push_back(b);
    out.ranges.push_back({type, r.binding, granted, first});
    first += granted;
    // Sums the sizes before clamping, so requested can exceed capacity; with the numbers above,
    // 100 against 16.
    out.requested += requested;
  }
  out.capacity = first;
  VkDescriptorSetLayoutCreateInfo info{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO};
  info.bindingCount = uint32_t(bindings.size());
  info.pBindings = bindings.data();
  return vkCreateDescriptorSetLayout(device_, &info, nullptr, &out.layout) == VK_SUCCESS;
}

// Gives each set a pool of its own, sized from the granted counts, so sets never compete for
// descriptors. A description without ranges yields null, as there is nothing to size a pool from.
std::unique_ptr<RenderDescriptorSet> VulkanDevice::createDescriptorSet(const RenderDescriptorSetDesc& desc) {
  auto set = std::make_unique<VulkanDescriptorSet>(this);
  if (!MakeSetLayout(desc, set->layout_)) return nullptr;
  std::vector<VkDescriptorPoolSize> sizes;
  for (const auto& r : set->layout_.ranges) sizes.push_back({r.type, r.count});
  VkDescriptorPoolCreateInfo p{VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO};
  p.maxSets = 1;
  p.poolSizeCount = uint32_t(sizes.size());
  p.pPoolSizes = sizes.data();
  if (sizes.empty() || vkCreateDescriptorPool(device_, &p, nullptr, &set->pool_) != VK_SUCCESS) return nullptr;
  VkDescriptorSetAllocateInfo a{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO};
  a.descriptorPool = set->pool_;
  a.descriptorSetCount = 1;
  a.pSetLayouts = &set->layout_.layout;
  if (vkAllocateDescriptorSets(device_, &a, &set->set_) != VK_SUCCESS) return nullptr;
  {
    // The placeholders are shared by all sets of the device and made on first need; the lock keeps
    // two threads from creating them at once.
    std::lock_guard lock(placeholderMutex);
    if (!placeholderTexture_) {
      placeholderTexture_ = createTexture(RenderTextureDesc::Texture2D(1, 1, 1, RenderFormat::R8G8B8A8_UNORM));
    }
    if (!placeholderSampler_) placeholderSampler_ = createSampler(RenderSamplerDesc{});
  }
  // Without partially bound descriptors, those a shader statically uses must be valid even if
  // never read, so texture and sampler slots start out with a placeholder. A range with first 2
  // and count 3 fills slots 2, 3 and 4. Constant buffers get none and must be set before a draw
  // uses them.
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

std::unique_ptr<RenderPipelineLayout> VulkanDevice::createPipelineLayout(const RenderPipelineLayoutDesc& desc) {
  // Refused here, while a command list merely ignores a root descriptor that is set.
  if (!desc.rootDescriptorDescs.empty()) {
    Report("plume: root descriptors are a Direct3D 12 feature; a Vulkan layout cannot hold them");
    return nullptr;
  }
  auto layout = std::make_unique<VulkanPipelineLayout>(this);
  for (const auto& s : desc.descriptorSetDescs) {
    SetLayout made;
    // The same clamping as in createDescriptorSet() applies, which is what lets a set made from
    // the same description be bound with this layout.
    if (!MakeSetLayout(s, made)) return nullptr;
    layout->setLayouts.push_back(made.layout);
  }
  for (const auto& r : desc.pushConstantRanges) {
    if (r.size == 0 || r.offset + r.size > capabilities_.maxPushConstantsSize) return nullptr;
    // The order is kept, because setGraphicsPushConstants() selects a range by its position in
    // this list.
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

// Many structures below point at local vectors and at each other, so these have to stay alive and
// unchanged until vkCreateGraphicsPipelines returns. The pixel shader is optional, as for
// depth-only passes; a geometry shader or too many targets gives null.
std::unique_ptr<RenderPipeline> VulkanDevice::createGraphicsPipeline(const RenderGraphicsPipelineDesc& d) {
  auto* layout = static_cast<const VulkanPipelineLayout*>(d.pipelineLayout);
  auto* vs = static_cast<const VulkanShader*>(d.vertexShader);
  auto* ps = static_cast<const VulkanShader*>(d.pixelShader);
  if (!layout || !vs || d.geometryShader || d.renderTargetCount > kMaxRenderTargets) return nullptr;

  std::vector<VkSpecializationMapEntry> specEntries;
  std::vector<uint32_t> specValues;
  for (const auto& c : d.specConstants) {
    // Values are packed as 4-byte words, and the offset is taken before the value is added: the
    // third constant lands at byte 8.
    specEntries.push_back({c.index, uint32_t(specValues.size() * 4), 4});
    specValues.push_back(c.value);
  }
  // Built after the loop, since growing the vectors may move the storage it points to. Both stages
  // share it.
  VkSpecializationInfo spec{uint32_t(specEntries.size()), specEntries.data(), specValues.size() * 4,
                            specValues.data()};
  VkPipelineShaderStageCreateInfo stages[2] = {};
  uint32_t stageCount = 0;
  for (const VulkanShader* s : {vs, ps}) {
    if (!s) continue;
    VkPipelineShaderStageCreateInfo& st = stages[stageCount++];
    st.sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
    st.stage = s == vs ? VK_SHADER_STAGE_VERTEX_BIT : VK_SHADER_STAGE_FRAGMENT_BIT;
    st.module = s->vk();
    // Points into the string held by the shader object, which must outlive this call.
    st.pName = s->getEntryPointName().c_str();
    st.pSpecializationInfo = specEntries.empty() ? nullptr : &spec;
  }

  std::vector<VkVertexInputBindingDescription> bindings;
  for (const auto& slot : d.inputSlots) {
    // The slot index becomes the binding number, the same number that setVertexBuffers() counts
    // from startSlot.
    bindings.push_back({slot.index, slot.stride,
                        slot.classification == RenderInputSlotClassification::PER_INSTANCE_DATA
                            ? VK_VERTEX_INPUT_RATE_INSTANCE
                            : VK_VERTEX_INPUT_RATE_VERTEX});
  }
  std::vector<VkVertexInputAttributeDescription> attributes;
  for (const auto& e : d.inputElements) {
    const VkFormat f = vulkan::ToVk(e.format);
    // An attribute format without a Vulkan equivalent rejects the pipeline instead of reading
    // vertices wrongly.
    if (f == VK_FORMAT_UNDEFINED) return nullptr;
    attributes.push_back({e.location, e.slotIndex, f, e.alignedByteOffset});
  }
  VkPipelineVertexInputStateCreateInfo input{VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO};
  input.vertexBindingDescriptionCount = uint32_t(bindings.size());
  input.pVertexBindingDescriptions = bindings.data();
  input.vertexAttributeDescriptionCount = uint32_t(attributes.size());
  input.pVertexAttributeDescriptions = attributes.data();

  VkPipelineInputAssemblyStateCreateInfo assembly{VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO};
  assembly.topology = vulkan::ToVk(d.primitiveTopology);
  VkPipelineViewportStateCreateInfo viewport{VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO};
  // One viewport and one scissor are fixed here, but their values are dynamic, so the list must
  // set both before drawing.
  viewport.viewportCount = 1;
  viewport.scissorCount = 1;
  VkPipelineRasterizationStateCreateInfo raster{VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO};
  // Clamping is the reverse of clipping: with clipping off, depth outside the range is clamped
  // instead of cutting the geometry away.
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
  ds.depthWriteEnable = d.depthWriteEnabled ? VK_TRUE : VK_FALSE;
  ds.depthCompareOp = vulkan::ToVk(d.depthFunction);
  ds.maxDepthBounds = 1.0f;
  std::vector<VkPipelineColorBlendAttachmentState> blends;
  std::vector<VkFormat> colorFormats;
  for (uint32_t i = 0; i < d.renderTargetCount; ++i) {
    const RenderBlendDesc& b = d.renderTargetBlend[i];
    VkPipelineColorBlendAttachmentState s{};
    s.blendEnable = b.blendEnabled ? VK_TRUE : VK_FALSE;
    s.srcColorBlendFactor = vulkan::ToVk(b.srcBlend);
    s.dstColorBlendFactor = vulkan::ToVk(b.dstBlend);
    s.colorBlendOp = vulkan::ToVk(b.blendOp);
    s.srcAlphaBlendFactor = vulkan::ToVk(b.srcBlendAlpha);
    s.dstAlphaBlendFactor = vulkan::ToVk(b.dstBlendAlpha);
    s.alphaBlendOp = vulkan::ToVk(b.blendOpAlpha);
    // Keeps the four channel bits; a mask of 0x1F becomes 0xF, all of RGBA.
    s.colorWriteMask = b.renderTargetWriteMask & 0xF;
    blends.push_back(s);
    // Blend states and formats are added in step, so both counts match, as dynamic rendering
    // requires.
    colorFormats.push_back(vulkan::ToVk(d.renderTargetFormat[i]));
  }
  VkPipelineColorBlendStateCreateInfo blend{VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO};
  blend.attachmentCount = uint32_t(blends.size());
  blend.pAttachments = blends.data();
  const VkDynamicState dynamics[] = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR};
  VkPipelineDynamicStateCreateInfo dynamic{VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO};
  dynamic.dynamicStateCount = 2;
  dynamic.pDynamicStates = dynamics;
  // Takes the place of a render pass: the formats given here must match the attachments that the
  // command list opens rendering on.
  VkPipelineRenderingCreateInfo rendering{VK_STRUCTURE_TYPE_PIPELINE_RENDERING_CREATE_INFO};
  rendering.colorAttachmentCount = uint32_t(colorFormats.size());
  rendering.pColorAttachmentFormats = colorFormats.data();
  rendering.depthAttachmentFormat = vulkan::ToVk(d.depthTargetFormat);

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

// Stores plain pointers without taking ownership, so the textures must outlive the framebuffer. A
// null colour entry or a description with no attachment at all gives null.
std::unique_ptr<RenderFramebuffer> VulkanDevice::createFramebuffer(const RenderFramebufferDesc& desc) {
  auto fb = std::make_unique<VulkanFramebuffer>();
  for (const RenderTexture* t : desc.colorAttachments) {
    if (!t) return nullptr;
    fb->colors.push_back(static_cast<VulkanTexture*>(const_cast<RenderTexture*>(t)));
  }
  fb->depth = static_cast<VulkanTexture*>(const_cast<RenderTexture*>(desc.depthAttachment));
  // The size comes from the first colour attachment, or from depth if there is none. It becomes
  // the render area, so the other attachments must be at least as large.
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

// With no type chained in, this is a binary semaphore: each signal is used up by one wait, so
// signals and waits have to come in pairs.
std::unique_ptr<RenderCommandSemaphore> VulkanDevice::createCommandSemaphore() {
  VkSemaphoreCreateInfo info{VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO};
  VkSemaphore semaphore;
  if (vkCreateSemaphore(device_, &info, nullptr, &semaphore) != VK_SUCCESS) return nullptr;
  return std::make_unique<VulkanSemaphore>(this, semaphore);
}

}  // namespace plume::vulkan
