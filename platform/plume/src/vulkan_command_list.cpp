// Command lists recorded with dynamic rendering, and the queue they are submitted to.

#include <algorithm>
#include <cstring>

#include "vulkan_internal.h"

namespace plume::vulkan {
namespace {

// Records graphics and copy commands into one Vulkan command buffer per list and submits finished
// buffers to the device's queue. A list runs from begin() to end(); in between, setFramebuffer()
// merely remembers its target, and the first draw or clear opens dynamic rendering on it.
// Barriers, copies, a framebuffer change and end() close that rendering again, since those
// commands are not allowed inside it or the target is about to change. The queue takes recorded
// lists, puts semaphore waits and signals around them, and ties a fence to their completion.
class VulkanCommandList final : public RenderCommandList {
 public:
  explicit VulkanCommandList(VulkanDevice* device) : device_(device) {}
  // Destroying the pool also frees cb_, so the buffer needs no release of its own. The GPU must
  // have finished with the list by then.
  ~VulkanCommandList() override {
    if (pool_) vkDestroyCommandPool(device_->device_, pool_, nullptr);
  }
  // Gives the list a pool of its own, so that begin() can reset it without touching other lists.
  // If the allocation fails after the pool was made, the destructor still releases the pool.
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

  // Resetting the pool recycles the previous recording, so the last submission of this list must
  // have completed first. The remembered framebuffer and layout are dropped as well; both have to
  // be set again after begin().
  void begin() override {
    vkResetCommandPool(device_->device_, pool_, 0);
    VkCommandBufferBeginInfo b{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
    // Each recording is submitted once; to run the same work again, record it again.
    b.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    vkBeginCommandBuffer(cb_, &b);
    framebuffer_ = nullptr;
    rendering_ = false;
    layout_ = nullptr;
  }

  void end() override {
    EndRendering();
    vkEndCommandBuffer(cb_);
  }

  // Moves whole textures, with all mips and layers, because a texture tracks a single layout. The
  // first parameter is ignored: the barrier spans all stages on both sides. Null textures are
  // skipped.
  void barriers(uint32_t, const RenderTextureBarrier* list, uint32_t count) override {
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
      b.oldLayout = t->layout;
      b.newLayout = next;
      b.srcQueueFamilyIndex = b.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
      b.image = t->image();
      b.subresourceRange = {t->aspect(), 0, VK_REMAINING_MIP_LEVELS, 0, VK_REMAINING_ARRAY_LAYERS};
      vk.push_back(b);
      // The tracked layout changes while recording, not when the GPU reaches the barrier. Lists
      // that touch the same texture must therefore be submitted in the order they were recorded,
      // or oldLayout will not match the image.
      t->layout = next;
    }
    if (vk.empty()) return;
    vkCmdPipelineBarrier(cb_, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0, 0, nullptr,
                         0, nullptr, uint32_t(vk.size()), vk.data());
  }

  void setFramebuffer(const RenderFramebuffer* framebuffer) override {
    // Must come before the pointer changes: BeginRendering() returns early while rendering_ is
    // set, so later draws would still go to the old attachments.
    EndRendering();
    framebuffer_ = static_cast<const VulkanFramebuffer*>(framebuffer);
  }

  void clearColor(uint32_t attachment, RenderColor color, const RenderRect* rect) override {
    // BeginRendering() has to be tested first, as it returns false for a null framebuffer_ and so
    // guards the dereference behind it. With two colour attachments, indices 0 and 1 are cleared
    // and index 2 is ignored.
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
    // Without clearDepth the mask stays zero, which Vulkan does not accept for a clear, so nothing
    // is recorded.
    if (a.aspectMask) Clear(a, rect);
  }

  void setPipeline(const RenderPipeline* pipeline) override {
    if (pipeline) vkCmdBindPipeline(cb_, VK_PIPELINE_BIND_POINT_GRAPHICS, static_cast<const VulkanPipeline*>(pipeline)->vk());
  }

  // Records nothing by itself. Descriptor sets and push constants need this layout and are
  // silently dropped while it is null, so call this before them.
  void setGraphicsPipelineLayout(const RenderPipelineLayout* layout) override {
    layout_ = static_cast<const VulkanPipelineLayout*>(layout);
  }

  void setGraphicsDescriptorSet(RenderDescriptorSet* set, uint32_t setIndex) override {
    if (!layout_ || !set) return;
    VkDescriptorSet s = static_cast<VulkanDescriptorSet*>(set)->vk();
    vkCmdBindDescriptorSets(cb_, VK_PIPELINE_BIND_POINT_GRAPHICS, layout_->layout, setIndex, 1, &s, 0, nullptr);
  }

  void setGraphicsPushConstants(uint32_t rangeIndex, const void* data, uint32_t offset, uint32_t size) override {
    if (!layout_ || rangeIndex >= layout_->pushRanges.size()) return;
    const VkPushConstantRange& r = layout_->pushRanges[rangeIndex];
    if (size == 0) size = r.size;
    // The offset counts from the start of the range, while Vulkan wants it from the start of the
    // push constant block: offset 4 in a range that begins at 16 writes at byte 20. A size of zero
    // was replaced by the full size of the range.
    vkCmdPushConstants(cb_, layout_->layout, r.stageFlags, r.offset + offset, size, data);
  }

  void setGraphicsRootDescriptor(RenderBufferReference, uint32_t) override {
    // exchange() returns the previous value, so just the first call on a device reports, even with
    // several threads recording.
    if (!device_->rootDescriptorWarned.exchange(true)) {
      Report("plume: root descriptors are a Direct3D 12 feature; ignored on Vulkan");
    }
  }

  void setViewports(const RenderViewport* viewports, uint32_t count) override {
    std::vector<VkViewport> vk(count);
    for (uint32_t i = 0; i < count; ++i) {
      vk[i] = {viewports[i].x, viewports[i].y, viewports[i].width, viewports[i].height, viewports[i].minDepth,
               viewports[i].maxDepth};
    }
    if (count) vkCmdSetViewport(cb_, 0, count, vk.data());
  }

  void setScissors(const RenderRect* rects, uint32_t count) override {
    std::vector<VkRect2D> vk(count);
    for (uint32_t i = 0; i < count; ++i) {
      // Vulkan forbids negative scissor offsets, so the left and top edges are moved to 0 and the
      // extent is measured from the moved edge. A rectangle from -10 to 100 becomes offset 0 with
      // extent 100, not 110; an inverted one gets extent 0.
      const int32_t l = std::max(0, rects[i].left), t = std::max(0, rects[i].top);
      vk[i].offset = {l, t};
      vk[i].extent = {uint32_t(std::max(0, rects[i].right - l)), uint32_t(std::max(0, rects[i].bottom - t))};
    }
    if (count) vkCmdSetScissor(cb_, 0, count, vk.data());
  }

  void setVertexBuffers(uint32_t startSlot, const RenderVertexBufferView* views, uint32_t count,
                        const RenderInputSlot*) override {
    // Bound with every draw: in batches through arrays on the stack.
    constexpr uint32_t kBatch = 16;
    VkBuffer buffers[kBatch];
    VkDeviceSize offsets[kBatch];
    // With startSlot 2 and 20 views, the first pass binds slots 2 to 17 and the second binds slots
    // 18 to 21. A count of zero binds nothing.
    for (uint32_t first = 0; first < count; first += kBatch) {
      const uint32_t n = std::min(kBatch, count - first);
      for (uint32_t i = 0; i < n; ++i) {
        buffers[i] = static_cast<const VulkanBuffer*>(views[first + i].buffer.ref)->vk();
        offsets[i] = views[first + i].buffer.offset;
      }
      vkCmdBindVertexBuffers(cb_, startSlot + first, n, buffers, offsets);
    }
  }

  void setIndexBuffer(const RenderIndexBufferView* view) override {
    if (!view || !view->buffer.ref) return;
    // Any format other than R32_UINT is read as 16-bit indices.
    vkCmdBindIndexBuffer(cb_, static_cast<const VulkanBuffer*>(view->buffer.ref)->vk(), view->buffer.offset,
                         view->format == RenderFormat::R32_UINT ? VK_INDEX_TYPE_UINT32 : VK_INDEX_TYPE_UINT16);
  }

  void drawInstanced(uint32_t vertexCount, uint32_t instanceCount, uint32_t firstVertex,
                     uint32_t firstInstance) override {
    // Rendering opens here on demand; without a framebuffer the draw is skipped.
    if (BeginRendering()) vkCmdDraw(cb_, vertexCount, instanceCount, firstVertex, firstInstance);
  }

  void drawIndexedInstanced(uint32_t indexCount, uint32_t instanceCount, uint32_t firstIndex, int32_t baseVertex,
                            uint32_t firstInstance) override {
    if (BeginRendering()) vkCmdDrawIndexed(cb_, indexCount, instanceCount, firstIndex, baseVertex, firstInstance);
  }

  // Copies between a buffer and one mip of a texture, in the direction given by which members are
  // set; other combinations record nothing. The texture must already be in a layout that permits
  // the copy, since its tracked layout is passed on unchanged. Just array layer 0 is covered.
  void copyTextureRegion(const RenderTextureCopyLocation& dst, const RenderTextureCopyLocation& src) override {
    EndRendering();
    if (dst.texture && src.buffer) {
      auto* t = static_cast<VulkanTexture*>(const_cast<RenderTexture*>(dst.texture));
      VkBufferImageCopy r{};
      r.bufferOffset = src.offset;
      // Vulkan counts the row length in texels, not bytes, and takes zero as tightly packed rows.
      r.bufferRowLength = src.rowWidth;
      r.imageSubresource = {t->aspect(), dst.mipLevel, 0, 1};
      r.imageExtent = {src.width, src.height, std::max(1u, src.depth)};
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

  void copyTexture(const RenderTexture* dst, const RenderTexture* src) override {
    EndRendering();
    auto* d = static_cast<const VulkanTexture*>(dst);
    auto* s = static_cast<const VulkanTexture*>(src);
    if (!d || !s) return;
    VkImageCopy r{};
    r.srcSubresource = {s->aspect(), 0, 0, 1};
    r.dstSubresource = {d->aspect(), 0, 0, 1};
    // Limits the copy to the area both textures share, from their top left corners: 1024x512 and
    // 512x1024 give 512x512. Mip 0 and layer 0 alone are copied.
    r.extent = {std::min(d->getDesc().width, s->getDesc().width), std::min(d->getDesc().height, s->getDesc().height),
                1};
    vkCmdCopyImage(cb_, s->image(), s->layout, d->image(), d->layout, 1, &r);
  }

  void copyTextureRects(const RenderTexture* dst, const RenderTexture* src, const RenderTextureRectCopy* rects,
                        uint32_t count) override {
    EndRendering();
    auto* d = static_cast<const VulkanTexture*>(dst);
    auto* s = static_cast<const VulkanTexture*>(src);
    if (!d || !s || count == 0) return;
    const RenderTextureDesc &dd = d->getDesc(), &sd = s->getDesc();
    // The sum is formed in 64 bits so that it cannot wrap: x 4294967295 with width 2 gives
    // 4294967297 and is rejected, where 32 bits would give 1 and pass.
    auto inside = [](uint64_t at, uint64_t size, uint32_t bound) { return at + size <= bound; };
    std::vector<VkImageCopy> regions;
    regions.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
      // A rectangle that does not lie inside both textures is not copied.
      const RenderTextureRectCopy& c = rects[i];
      if (!inside(c.srcX, c.width, sd.width) || !inside(c.srcY, c.height, sd.height) ||
          !inside(c.dstX, c.width, dd.width) || !inside(c.dstY, c.height, dd.height)) {
        continue;
      }
      VkImageCopy& r = regions.emplace_back();
      r.srcSubresource = {s->aspect(), 0, 0, 1};
      r.dstSubresource = {d->aspect(), 0, 0, 1};
      r.srcOffset = {int32_t(rects[i].srcX), int32_t(rects[i].srcY), 0};
      r.dstOffset = {int32_t(rects[i].dstX), int32_t(rects[i].dstY), 0};
      r.extent = {rects[i].width, rects[i].height, 1};
    }
    // Vulkan requires at least one region, and the loop may have dropped them all.
    if (!regions.empty()) {
      vkCmdCopyImage(cb_, s->image(), s->layout, d->image(), d->layout, uint32_t(regions.size()), regions.data());
    }
  }

 private:
  // Opens rendering on the remembered framebuffer unless it is already open, and returns false if
  // there is none. No layout is changed here: the caller must have moved the attachments to
  // COLOR_WRITE and DEPTH_WRITE with barriers() beforehand.
  bool BeginRendering() {
    if (rendering_) return true;
    if (!framebuffer_) return false;
    std::vector<VkRenderingAttachmentInfo> colors;
    for (VulkanTexture* t : framebuffer_->colors) {
      VkRenderingAttachmentInfo a{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
      a.imageView = t ? t->view() : VK_NULL_HANDLE;
      a.imageLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
      // Rendering may be closed and reopened around a copy or barrier in mid-frame, so contents
      // are loaded and stored each time; otherwise earlier draws would be lost. Clears are
      // therefore separate commands.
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

  void EndRendering() {
    // The early return lets callers use this without knowing whether rendering is open.
    if (!rendering_) return;
    vkCmdEndRendering(cb_);
    rendering_ = false;
  }

  // Expects open rendering, as vkCmdClearAttachments is valid just there. A null rect clears the
  // full framebuffer, and a rect whose right lies left of its left gets width 0 instead of a huge
  // unsigned value.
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
  // Borrowed, like layout_: the framebuffer must stay alive while the list may still open
  // rendering on it.
  const VulkanFramebuffer* framebuffer_ = nullptr;
  const VulkanPipelineLayout* layout_ = nullptr;
  bool rendering_ = false;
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
    return CreateSwapChain(device_, window, count, format);
  }

  // Puts all lists into one submission, in array order. Null lists are skipped, and a call without
  // lists still submits, so its semaphores and fence take effect. Entries of waits and signals
  // must not be null.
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
    // A fence has to be unsignaled when submitted, and createCommandFence() makes it signaled. Its
    // previous submission must have completed before it is reused here.
    if (f) vkResetFences(device_->device_, 1, &f);
    // Vulkan requires that one thread at a time uses a queue, so submissions take the mutex kept
    // on the device.
    std::lock_guard lock(device_->queueMutex);
    const VkResult r = vkQueueSubmit(device_->queue, 1, &info, f);
    if (r != VK_SUCCESS) Report("plume: vkQueueSubmit failed ({})", int(r));
  }

  // Blocks without a timeout and leaves the fence signaled, so a second wait returns at once. The
  // reset happens in executeCommandLists().
  void waitForCommandFence(RenderCommandFence* fence) override {
    if (!fence) return;
    VkFence f = static_cast<VulkanFence*>(fence)->vk();
    vkWaitForFences(device_->device_, 1, &f, VK_TRUE, UINT64_MAX);
  }

 private:
  VulkanDevice* device_;
};

}  // namespace

std::unique_ptr<RenderCommandQueue> CreateCommandQueue(VulkanDevice* device) {
  return std::make_unique<VulkanCommandQueue>(device);
}

}  // namespace plume::vulkan
