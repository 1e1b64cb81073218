#pragma once
// plume: the rendering interface the native renderer draws through. One abstract API (interface,
// device, queues, command lists, fences and semaphores, swap chains, buffers, textures and views,
// samplers, shaders, pipeline layouts and pipelines, descriptor sets, framebuffers) with a Vulkan back
// end. Direct3D 12 is not available on this platform: CreateD3D12Interface always gives none.
//
// Every object is handed out uniquely owned; destroying the handle releases the object. Objects made
// from a device must be released before the device, and the device before its interface.

#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace plume {

// Formats. The numbers of the named values are fixed: callers store and log them.
enum class RenderFormat : uint32_t {
  UNKNOWN = 0,
  R32G32B32A32_FLOAT = 2,
  R32G32B32_FLOAT = 6,
  R16G16B16A16_FLOAT = 10,
  R32G32_FLOAT = 16,
  R8G8B8A8_UNORM = 20,
  R8G8B8A8_UINT = 21,
  R8G8B8A8_SNORM = 22,
  R8G8B8A8_SINT = 23,
  B8G8R8A8_UNORM = 24,
  D32_FLOAT = 32,
  R32_FLOAT = 34,
  R32_UINT = 35,
  R8G8_UNORM = 49,
  R16_UINT = 57,
  R8_UNORM = 51,
  BC1_UNORM = 55,
  BC2_UNORM = 58,
  BC3_UNORM = 61,
};

enum class RenderShaderFormat : uint32_t { UNKNOWN = 0, DXIL = 1, SPIRV = 2 };

enum class RenderBlend : uint32_t {
  UNKNOWN = 0,
  ZERO = 1,
  ONE = 2,
  SRC_COLOR = 3,
  INV_SRC_COLOR = 4,
  SRC_ALPHA = 5,
  INV_SRC_ALPHA = 6,
  DEST_ALPHA = 7,
  INV_DEST_ALPHA = 8,
  DEST_COLOR = 9,
  INV_DEST_COLOR = 10,
  SRC_ALPHA_SAT = 11,
  BLEND_FACTOR = 12,
  INV_BLEND_FACTOR = 13,
};

enum class RenderBlendOperation : uint32_t { UNKNOWN = 0, ADD = 1, SUBTRACT = 2, REV_SUBTRACT = 3, MIN = 4, MAX = 5 };

enum class RenderComparisonFunction : uint32_t {
  UNKNOWN = 0,
  NEVER = 1,
  LESS = 2,
  EQUAL = 3,
  LESS_EQUAL = 4,
  GREATER = 5,
  NOT_EQUAL = 6,
  GREATER_EQUAL = 7,
  ALWAYS = 8,
};

enum class RenderTextureAddressMode : uint32_t { UNKNOWN = 0, WRAP = 1, MIRROR = 2, CLAMP = 3, BORDER = 4, MIRROR_ONCE = 5 };
enum class RenderFilter : uint32_t { UNKNOWN = 0, NEAREST = 1, LINEAR = 2 };
enum class RenderMipmapMode : uint32_t { UNKNOWN = 0, NEAREST = 1, LINEAR = 2 };
enum class RenderBorderColor : uint32_t { UNKNOWN = 0, TRANSPARENT_BLACK = 1, OPAQUE_BLACK = 2, OPAQUE_WHITE = 3 };

enum class RenderTextureLayout : uint32_t {
  UNKNOWN = 0,
  GENERAL,
  SHADER_READ,
  COLOR_WRITE,
  DEPTH_WRITE,
  DEPTH_READ,
  COPY_SOURCE,
  COPY_DEST,
  PRESENT,
};

enum class RenderCommandListType : uint32_t { UNKNOWN = 0, DIRECT = 1, COMPUTE = 2, COPY = 3 };
enum class RenderPrimitiveTopology : uint32_t { UNKNOWN = 0, POINT_LIST, LINE_LIST, LINE_STRIP, TRIANGLE_LIST, TRIANGLE_STRIP };
enum class RenderCullMode : uint32_t { UNKNOWN = 0, NONE, FRONT, BACK };
enum class RenderInputSlotClassification : uint32_t { UNKNOWN = 0, PER_VERTEX_DATA, PER_INSTANCE_DATA };
enum class RenderDescriptorRangeType : uint32_t { UNKNOWN = 0, TEXTURE, SAMPLER, CONSTANT_BUFFER };
enum class RenderHeapType : uint32_t { UNKNOWN = 0, DEFAULT, UPLOAD, READBACK };
enum class RenderTextureDimension : uint32_t { UNKNOWN = 0, TEXTURE_2D = 2 };
enum class RenderSwizzle : uint32_t { IDENTITY = 0, ZERO, ONE, R, G, B, A };

namespace RenderBufferFlag {
enum : uint32_t {
  NONE = 0,
  VERTEX = 1u << 0,
  INDEX = 1u << 1,
  CONSTANT = 1u << 2,
  STORAGE = 1u << 3,
  DEVICE_ADDRESSABLE = 1u << 4,
};
}

namespace RenderTextureFlag {
enum : uint32_t { NONE = 0, RENDER_TARGET = 1u << 0, DEPTH_TARGET = 1u << 1 };
}

namespace RenderShaderStageFlag {
enum : uint32_t { NONE = 0, VERTEX = 1u << 0, PIXEL = 1u << 1, ALL = VERTEX | PIXEL };
}

// Pipeline stages a barrier waits on and unblocks.
namespace RenderBarrierStage {
enum : uint32_t { NONE = 0, GRAPHICS = 1u << 0, COPY = 1u << 1, ALL = GRAPHICS | COPY };
}

namespace RenderColorWriteEnable {
enum : uint8_t { RED = 1, GREEN = 2, BLUE = 4, ALPHA = 8, ALL = 15 };
}

class RenderBuffer;
class RenderTexture;
class RenderTextureView;
class RenderSampler;
class RenderShader;
class RenderPipelineLayout;
class RenderPipeline;
class RenderDescriptorSet;
class RenderFramebuffer;
class RenderCommandList;
class RenderCommandFence;
class RenderCommandSemaphore;
class RenderSwapChain;

// The native window a swap chain presents into: an SDL_Window*.
using RenderWindow = void*;

struct RenderColor {
  float r = 0.0f, g = 0.0f, b = 0.0f, a = 1.0f;
};

struct RenderRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

struct RenderViewport {
  float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;  // a negative height flips the viewport
  float minDepth = 0.0f, maxDepth = 1.0f;
};

struct RenderBufferDesc {
  uint64_t size = 0;
  RenderHeapType heapType = RenderHeapType::DEFAULT;
  uint32_t flags = RenderBufferFlag::NONE;

  static RenderBufferDesc UploadBuffer(uint64_t size, uint32_t flags = RenderBufferFlag::NONE) {
    return {size, RenderHeapType::UPLOAD, flags};
  }
  static RenderBufferDesc ReadbackBuffer(uint64_t size) { return {size, RenderHeapType::READBACK, RenderBufferFlag::NONE}; }
  static RenderBufferDesc DefaultBuffer(uint64_t size, uint32_t flags = RenderBufferFlag::NONE) {
    return {size, RenderHeapType::DEFAULT, flags};
  }
};

struct RenderTextureDesc {
  RenderTextureDimension dimension = RenderTextureDimension::TEXTURE_2D;
  uint32_t width = 0, height = 0, depth = 1;
  uint32_t mipLevels = 1, arraySize = 1, multisampling = 1;
  RenderFormat format = RenderFormat::UNKNOWN;
  uint32_t flags = RenderTextureFlag::NONE;

  static RenderTextureDesc Texture2D(uint32_t width, uint32_t height, uint32_t mipLevels, RenderFormat format,
                                     uint32_t flags = RenderTextureFlag::NONE) {
    RenderTextureDesc d;
    d.width = width;
    d.height = height;
    d.mipLevels = mipLevels;
    d.format = format;
    d.flags = flags;
    return d;
  }
};

struct RenderComponentMapping {
  RenderSwizzle r = RenderSwizzle::IDENTITY, g = RenderSwizzle::IDENTITY, b = RenderSwizzle::IDENTITY,
                a = RenderSwizzle::IDENTITY;
};

struct RenderTextureViewDesc {
  RenderTextureDimension dimension = RenderTextureDimension::TEXTURE_2D;
  RenderFormat format = RenderFormat::UNKNOWN;
  uint32_t mipLevels = 1, arraySize = 1;  // all mips and layers of a one-level, one-layer texture
  RenderComponentMapping componentMapping;

  static RenderTextureViewDesc Texture2D(RenderFormat format) {
    RenderTextureViewDesc d;
    d.format = format;
    return d;
  }
};

struct RenderSamplerDesc {
  RenderFilter minFilter = RenderFilter::LINEAR, magFilter = RenderFilter::LINEAR;
  RenderMipmapMode mipmapMode = RenderMipmapMode::LINEAR;
  RenderTextureAddressMode addressU = RenderTextureAddressMode::WRAP, addressV = RenderTextureAddressMode::WRAP,
                           addressW = RenderTextureAddressMode::WRAP;
  float mipLODBias = 0.0f;
  uint32_t maxAnisotropy = 16;
  bool anisotropyEnabled = false;
  bool comparisonEnabled = false;
  RenderComparisonFunction comparisonFunction = RenderComparisonFunction::NEVER;
  RenderBorderColor borderColor = RenderBorderColor::OPAQUE_BLACK;
  float minLOD = 0.0f, maxLOD = FLT_MAX;
  uint32_t shaderVisibility = RenderShaderStageFlag::ALL;
};

struct RenderDescriptorRange {
  RenderDescriptorRangeType type = RenderDescriptorRangeType::UNKNOWN;
  uint32_t count = 1;
  uint32_t binding = 0;
};

// A descriptor set of ranges. When lastRangeIsBoundless is set, the last range asks for
// boundlessRangeSize descriptors; a device without descriptor indexing clamps large ranges to what one
// shader stage may see (getCapacity tells what was granted).
struct RenderDescriptorSetDesc {
  std::vector<RenderDescriptorRange> descriptorRanges;
  bool lastRangeIsBoundless = false;
  uint32_t boundlessRangeSize = 0;
};

struct RenderPushConstantRange {
  uint32_t binding = 0, set = 0;  // register and space of a root constant block (Direct3D 12 only)
  uint32_t offset = 0, size = 0;
  uint32_t stageFlags = RenderShaderStageFlag::NONE;
};

struct RenderRootDescriptorDesc {
  uint32_t shaderRegister = 0, registerSpace = 0;
};

struct RenderPipelineLayoutDesc {
  std::vector<RenderPushConstantRange> pushConstantRanges;
  std::vector<RenderDescriptorSetDesc> descriptorSetDescs;  // index = set number
  std::vector<RenderRootDescriptorDesc> rootDescriptorDescs;  // Direct3D 12 only; refused on Vulkan
  bool allowInputLayout = false;
};

struct RenderInputSlot {
  uint32_t index = 0, stride = 0;
  RenderInputSlotClassification classification = RenderInputSlotClassification::PER_VERTEX_DATA;
};

struct RenderInputElement {
  std::string semanticName;
  uint32_t semanticIndex = 0, location = 0;
  RenderFormat format = RenderFormat::UNKNOWN;
  uint32_t slotIndex = 0, alignedByteOffset = 0;
};

struct RenderBlendDesc {
  bool blendEnabled = false;
  RenderBlend srcBlend = RenderBlend::ONE, dstBlend = RenderBlend::ZERO;
  RenderBlendOperation blendOp = RenderBlendOperation::ADD;
  RenderBlend srcBlendAlpha = RenderBlend::ONE, dstBlendAlpha = RenderBlend::ZERO;
  RenderBlendOperation blendOpAlpha = RenderBlendOperation::ADD;
  uint8_t renderTargetWriteMask = RenderColorWriteEnable::ALL;
};

struct RenderSpecConstant {
  uint32_t index = 0, value = 0;
};

constexpr uint32_t kMaxRenderTargets = 8;

struct RenderGraphicsPipelineDesc {
  const RenderPipelineLayout* pipelineLayout = nullptr;
  const RenderShader* vertexShader = nullptr;
  const RenderShader* geometryShader = nullptr;  // not supported on this platform; must stay null
  const RenderShader* pixelShader = nullptr;
  std::vector<RenderInputSlot> inputSlots;
  std::vector<RenderInputElement> inputElements;
  RenderPrimitiveTopology primitiveTopology = RenderPrimitiveTopology::TRIANGLE_LIST;
  RenderCullMode cullMode = RenderCullMode::NONE;
  bool frontFaceClockwise = true;
  bool depthClipEnabled = false;
  float depthBias = 0.0f, slopeScaledDepthBias = 0.0f;
  RenderFormat renderTargetFormat[kMaxRenderTargets] = {};
  RenderBlendDesc renderTargetBlend[kMaxRenderTargets] = {};
  uint32_t renderTargetCount = 0;
  RenderFormat depthTargetFormat = RenderFormat::UNKNOWN;
  bool depthEnabled = false, depthWriteEnabled = false;
  RenderComparisonFunction depthFunction = RenderComparisonFunction::LESS;
  bool stencilEnabled = false;
  uint32_t multisampling = 1;
  bool logicOpEnabled = false;
  std::vector<RenderSpecConstant> specConstants;
};

struct RenderFramebufferDesc {
  std::vector<const RenderTexture*> colorAttachments;
  const RenderTexture* depthAttachment = nullptr;
};

struct RenderTextureBarrier {
  RenderTexture* texture = nullptr;
  RenderTextureLayout layout = RenderTextureLayout::UNKNOWN;
};

struct RenderBufferReference {
  const RenderBuffer* ref = nullptr;
  uint64_t offset = 0;
  RenderBufferReference() = default;
  RenderBufferReference(const RenderBuffer* buffer, uint64_t at = 0) : ref(buffer), offset(at) {}
};

struct RenderVertexBufferView {
  RenderBufferReference buffer;
  uint32_t size = 0;
};

struct RenderIndexBufferView {
  RenderBufferReference buffer;
  uint32_t size = 0;
  RenderFormat format = RenderFormat::R16_UINT;
};

// One side of a copy between a texture subresource and a buffer laid out as a placed footprint.
// A rectangle of texels copied from (srcX, srcY) of one texture to (dstX, dstY) of another.
struct RenderTextureRectCopy {
  uint32_t srcX = 0, srcY = 0, dstX = 0, dstY = 0, width = 0, height = 0;
};

struct RenderTextureCopyLocation {
  const RenderTexture* texture = nullptr;
  const RenderBuffer* buffer = nullptr;
  uint32_t mipLevel = 0;
  // Footprint (buffer side): format, extent and row width in texels, at a byte offset.
  RenderFormat format = RenderFormat::UNKNOWN;
  uint32_t width = 0, height = 0, depth = 1, rowWidth = 0;
  uint64_t offset = 0;

  static RenderTextureCopyLocation Subresource(const RenderTexture* texture, uint32_t mip = 0) {
    RenderTextureCopyLocation l;
    l.texture = texture;
    l.mipLevel = mip;
    return l;
  }
  static RenderTextureCopyLocation PlacedFootprint(const RenderBuffer* buffer, RenderFormat format, uint32_t width,
                                                   uint32_t height, uint32_t depth, uint32_t rowWidth,
                                                   uint64_t offset = 0) {
    RenderTextureCopyLocation l;
    l.buffer = buffer;
    l.format = format;
    l.width = width;
    l.height = height;
    l.depth = depth;
    l.rowWidth = rowWidth;
    l.offset = offset;
    return l;
  }
};

struct RenderDeviceDescription {
  std::string name;
  uint32_t vendorId = 0;
};

struct RenderInterfaceCapabilities {
  RenderShaderFormat shaderFormat = RenderShaderFormat::UNKNOWN;
};

struct RenderDeviceCapabilities {
  bool descriptorIndexing = false;
  bool bufferDeviceAddress = false;
  bool presentFromQueue = false;
  uint32_t maxSampledImagesPerStage = 0;
  uint32_t maxSamplersPerStage = 0;
  uint32_t maxPushConstantsSize = 0;
};

class RenderBuffer {
 public:
  virtual ~RenderBuffer() = default;
  // Host pointer of an upload or readback buffer (the same pointer for every call), or null.
  virtual void* map() = 0;
  virtual void unmap() = 0;
  // GPU address, for buffers made with DEVICE_ADDRESSABLE; 0 otherwise.
  virtual uint64_t getDeviceAddress() const = 0;
  virtual const RenderBufferDesc& getDesc() const = 0;
  RenderBufferReference at(uint64_t offset) const { return RenderBufferReference(this, offset); }
};

class RenderTexture {
 public:
  virtual ~RenderTexture() = default;
  virtual const RenderTextureDesc& getDesc() const = 0;
};

class RenderTextureView {
 public:
  virtual ~RenderTextureView() = default;
};

class RenderSampler {
 public:
  virtual ~RenderSampler() = default;
};

class RenderShader {
 public:
  virtual ~RenderShader() = default;
  virtual const std::string& getEntryPointName() const = 0;
};

class RenderPipelineLayout {
 public:
  virtual ~RenderPipelineLayout() = default;
};

class RenderPipeline {
 public:
  virtual ~RenderPipeline() = default;
};

class RenderFramebuffer {
 public:
  virtual ~RenderFramebuffer() = default;
  virtual uint32_t getWidth() const = 0;
  virtual uint32_t getHeight() const = 0;
};

class RenderDescriptorSet {
 public:
  virtual ~RenderDescriptorSet() = default;
  // Writes a texture (and optionally a view of it) into the slot of the set's descriptors, counted over
  // all ranges. Slots beyond the granted capacity are refused (false).
  virtual bool setTexture(uint32_t descriptorIndex, const RenderTexture* texture, RenderTextureLayout layout,
                          const RenderTextureView* view = nullptr) = 0;
  virtual bool setSampler(uint32_t descriptorIndex, const RenderSampler* sampler) = 0;
  // Descriptors granted (after clamping) and asked for, over all ranges.
  virtual uint32_t getCapacity() const = 0;
  virtual uint32_t getRequestedCount() const = 0;
};

class RenderCommandFence {
 public:
  virtual ~RenderCommandFence() = default;
};

class RenderCommandSemaphore {
 public:
  virtual ~RenderCommandSemaphore() = default;
};

class RenderCommandList {
 public:
  virtual ~RenderCommandList() = default;
  virtual void begin() = 0;
  virtual void end() = 0;
  virtual void barriers(uint32_t stages, const RenderTextureBarrier* textureBarriers, uint32_t count) = 0;
  void barriers(uint32_t stages, const RenderTextureBarrier& barrier) { barriers(stages, &barrier, 1); }
  void barriers(uint32_t stages, std::initializer_list<RenderTextureBarrier> list) {
    barriers(stages, list.begin(), uint32_t(list.size()));
  }
  virtual void setFramebuffer(const RenderFramebuffer* framebuffer) = 0;
  // Clears colour attachment `attachment` of the framebuffer (whole target when rect is null).
  virtual void clearColor(uint32_t attachment, RenderColor color, const RenderRect* rect = nullptr) = 0;
  virtual void clearDepthStencil(bool clearDepth, bool clearStencil, float depth = 1.0f, uint32_t stencil = 0,
                                 const RenderRect* rect = nullptr) = 0;
  virtual void setPipeline(const RenderPipeline* pipeline) = 0;
  virtual void setGraphicsPipelineLayout(const RenderPipelineLayout* layout) = 0;
  virtual void setGraphicsDescriptorSet(RenderDescriptorSet* set, uint32_t setIndex) = 0;
  virtual void setGraphicsPushConstants(uint32_t rangeIndex, const void* data, uint32_t offset = 0,
                                        uint32_t size = 0) = 0;
  // Direct3D 12 root constant buffers; refused (logged once) on Vulkan.
  virtual void setGraphicsRootDescriptor(RenderBufferReference buffer, uint32_t rootDescriptorIndex) = 0;
  virtual void setViewports(const RenderViewport* viewports, uint32_t count) = 0;
  void setViewports(const RenderViewport& viewport) { setViewports(&viewport, 1); }
  virtual void setScissors(const RenderRect* rects, uint32_t count) = 0;
  void setScissors(const RenderRect& rect) { setScissors(&rect, 1); }
  virtual void setVertexBuffers(uint32_t startSlot, const RenderVertexBufferView* views, uint32_t viewCount,
                                const RenderInputSlot* inputSlots) = 0;
  virtual void setIndexBuffer(const RenderIndexBufferView* view) = 0;
  virtual void drawInstanced(uint32_t vertexCountPerInstance, uint32_t instanceCount, uint32_t startVertexLocation,
                             uint32_t startInstanceLocation) = 0;
  virtual void drawIndexedInstanced(uint32_t indexCountPerInstance, uint32_t instanceCount,
                                    uint32_t startIndexLocation, int32_t baseVertexLocation,
                                    uint32_t startInstanceLocation) = 0;
  // Buffer footprint -> texture subresource, or texture subresource -> buffer footprint.
  virtual void copyTextureRegion(const RenderTextureCopyLocation& dst, const RenderTextureCopyLocation& src) = 0;
  // Whole texture to a texture of the same size and format.
  virtual void copyTexture(const RenderTexture* dst, const RenderTexture* src) = 0;
  // Rectangles of one texture's first level into another of the same format; a rectangle that does
  // not lie inside both is left out.
  virtual void copyTextureRects(const RenderTexture* dst, const RenderTexture* src, const RenderTextureRectCopy* rects,
                                uint32_t count) = 0;
};

class RenderSwapChain {
 public:
  virtual ~RenderSwapChain() = default;
  virtual bool present(uint32_t textureIndex, RenderCommandSemaphore** waitSemaphores, uint32_t waitCount) = 0;
  virtual bool resize() = 0;
  virtual bool needsResize() const = 0;
  virtual void setVsyncEnabled(bool enabled) = 0;
  virtual bool isVsyncEnabled() const = 0;
  virtual uint32_t getWidth() const = 0;
  virtual uint32_t getHeight() const = 0;
  virtual RenderTexture* getTexture(uint32_t textureIndex) = 0;
  virtual uint32_t getTextureCount() const = 0;
  virtual bool acquireTexture(RenderCommandSemaphore* signalSemaphore, uint32_t* textureIndex) = 0;
  virtual RenderWindow getWindow() const = 0;
  virtual bool isEmpty() const = 0;
  // An offscreen chain (no display to present to) keeps a host copy of the last presented image.
  virtual bool isOffscreen() const = 0;
  // The last presented image of an offscreen chain as B8G8R8A8 rows, top row first; false otherwise.
  virtual bool readPresented(std::vector<uint8_t>& pixels, uint32_t* width, uint32_t* height) const = 0;
  virtual uint64_t getPresentCount() const = 0;
};

class RenderCommandQueue {
 public:
  virtual ~RenderCommandQueue() = default;
  virtual std::unique_ptr<RenderCommandList> createCommandList() = 0;
  // A swap chain on an SDL window: a real surface when the window and video driver have one, otherwise an
  // offscreen chain the size of the window. Null when the window is null.
  virtual std::unique_ptr<RenderSwapChain> createSwapChain(RenderWindow window, uint32_t textureCount,
                                                           RenderFormat format, uint32_t maxFrameLatency) = 0;
  virtual void executeCommandLists(const RenderCommandList* const* commandLists, uint32_t commandListCount,
                                   RenderCommandSemaphore* const* waitSemaphores, uint32_t waitSemaphoreCount,
                                   RenderCommandSemaphore* const* signalSemaphores, uint32_t signalSemaphoreCount,
                                   RenderCommandFence* signalFence) = 0;
  void executeCommandLists(const RenderCommandList* list, RenderCommandFence* signalFence) {
    executeCommandLists(&list, 1, nullptr, 0, nullptr, 0, signalFence);
  }
  virtual void waitForCommandFence(RenderCommandFence* fence) = 0;
};

class RenderDevice {
 public:
  virtual ~RenderDevice() = default;
  virtual std::unique_ptr<RenderCommandQueue> createCommandQueue(RenderCommandListType type) = 0;
  virtual std::unique_ptr<RenderBuffer> createBuffer(const RenderBufferDesc& desc) = 0;
  virtual std::unique_ptr<RenderTexture> createTexture(const RenderTextureDesc& desc) = 0;
  virtual std::unique_ptr<RenderTextureView> createTextureView(const RenderTexture* texture,
                                                               const RenderTextureViewDesc& desc) = 0;
  virtual std::unique_ptr<RenderSampler> createSampler(const RenderSamplerDesc& desc) = 0;
  virtual std::unique_ptr<RenderShader> createShader(const void* data, uint64_t size, const char* entryPointName,
                                                     RenderShaderFormat format) = 0;
  virtual std::unique_ptr<RenderPipelineLayout> createPipelineLayout(const RenderPipelineLayoutDesc& desc) = 0;
  virtual std::unique_ptr<RenderPipeline> createGraphicsPipeline(const RenderGraphicsPipelineDesc& desc) = 0;
  virtual std::unique_ptr<RenderDescriptorSet> createDescriptorSet(const RenderDescriptorSetDesc& desc) = 0;
  virtual std::unique_ptr<RenderFramebuffer> createFramebuffer(const RenderFramebufferDesc& desc) = 0;
  virtual std::unique_ptr<RenderCommandFence> createCommandFence() = 0;
  virtual std::unique_ptr<RenderCommandSemaphore> createCommandSemaphore() = 0;
  virtual const RenderDeviceDescription& getDescription() const = 0;
  virtual const RenderDeviceCapabilities& getCapabilities() const = 0;
  virtual void waitIdle() = 0;
};

class RenderInterface {
 public:
  virtual ~RenderInterface() = default;
  // A device; the preferred name picks among several (empty: the first suitable one). Null on failure,
  // with the reason logged.
  virtual std::unique_ptr<RenderDevice> createDevice(const std::string& preferredDeviceName = "") = 0;
  virtual const RenderInterfaceCapabilities& getCapabilities() const = 0;
};

// Direct3D 12 is not available on this platform: logs that at each call and returns null.
std::unique_ptr<RenderInterface> CreateD3D12Interface();
// The Vulkan interface, or null (reason logged) when there is no loader or no instance.
std::unique_ptr<RenderInterface> CreateVulkanInterface();

// Bytes per texel (or per 4x4 block for the compressed formats); 0 for UNKNOWN.
uint32_t RenderFormatSize(RenderFormat format);

}  // namespace plume
