// Swap chains: on an SDL window's Vulkan surface, or offscreen with the last presented image kept on the
// host when SDL runs without a display.

#include <SDL.h>
#include <SDL_vulkan.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "vulkan_internal.h"

namespace plume::vulkan {
namespace {

// The window's size in pixels; 0 x 0 when it is minimised or hidden.
void WindowPixelSize(SDL_Window* window, uint32_t* w, uint32_t* h) {
  // Both stay 0 for a minimised or hidden window, which the chains below treat as empty.
  int iw = 0, ih = 0;
  const uint32_t flags = SDL_GetWindowFlags(window);
  if (!(flags & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN))) {
    // On a high-density display the drawable can have more pixels than the window's nominal size.
    // A window without the Vulkan flag, which the offscreen chain accepts, falls back to the
    // nominal size.
    if (flags & SDL_WINDOW_VULKAN) {
      SDL_Vulkan_GetDrawableSize(window, &iw, &ih);
    } else {
      SDL_GetWindowSize(window, &iw, &ih);
    }
  }
  *w = uint32_t(std::max(0, iw));
  *h = uint32_t(std::max(0, ih));
}

// A chain of images with no display behind it: acquire hands them out in turn, and readPresented returns
// the image presented last, copied into a host buffer when it is first asked for.
class OffscreenSwapChain final : public RenderSwapChain {
 public:
  // At least one image is requested, because acquireTexture takes a remainder by the number of
  // images.
  OffscreenSwapChain(VulkanDevice* device, SDL_Window* window, uint32_t count, RenderFormat format)
      : device_(device), window_(window), count_(std::max(1u, count)), format_(format) {}
  // The command buffer goes with its pool. CopyShownLocked waits for each copy it submits, so the
  // pool is not in use here; the images and the host buffer follow as members, while the device
  // must still exist.
  ~OffscreenSwapChain() override {
    VkDevice d = device_->device_;
    if (fence_) vkDestroyFence(d, fence_, nullptr);
    if (pool_) vkDestroyCommandPool(d, pool_, nullptr);
  }

  // Succeeds even when the window has no size yet: the chain is then empty, and a later resize
  // fills it.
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
    MakeImages();
    return true;
  }

  // The image is only marked as shown: the copy into the host buffer waits for readPresented, so a
  // chain whose pictures nobody reads copies none. The submission consumes the frame's semaphores.
  bool present(uint32_t index, RenderCommandSemaphore** waits, uint32_t waitCount) override {
    if (index >= textures_.size()) return false;
    std::vector<VkSemaphore> sems;
    std::vector<VkPipelineStageFlags> stages;
    for (uint32_t i = 0; i < waitCount; ++i) {
      sems.push_back(static_cast<VulkanSemaphore*>(waits[i])->vk());
      stages.push_back(VK_PIPELINE_STAGE_ALL_COMMANDS_BIT);
    }
    // A batch without command buffers still waits on its semaphores and so returns them to the
    // unsignalled state. Without it the next frame would signal a semaphore that is already
    // signalled, which Vulkan forbids.
    if (!sems.empty()) {
      VkSubmitInfo s{VK_STRUCTURE_TYPE_SUBMIT_INFO};
      s.waitSemaphoreCount = uint32_t(sems.size());
      s.pWaitSemaphores = sems.data();
      s.pWaitDstStageMask = stages.data();
      // Vulkan wants access to a queue serialised by the caller. This lock ends with the block,
      // before frontMutex_ is taken: CopyShownLocked takes queueMutex while holding frontMutex_,
      // so nesting them the other way round here could deadlock.
      std::lock_guard lock(device_->queueMutex);
      if (vkQueueSubmit(device_->queue, 1, &s, VK_NULL_HANDLE) != VK_SUCCESS) return false;
    }
    std::lock_guard lock(frontMutex_);
    // An earlier picture that is still owed is dropped here without a copy, since only the last
    // presented one can be read.
    shown_ = index;
    owed_ = true;
    ++presents_;
    return true;
  }

  bool resize() override {
    // MakeImages destroys the images, so the device must have finished with them.
    device_->waitIdle();
    MakeImages();
    return !isEmpty();
  }

  bool needsResize() const override {
    uint32_t w, h;
    WindowPixelSize(window_, &w, &h);
    return w != width_ || h != height_;
  }

  // Nothing here waits for a display, so the setting is merely remembered for isVsyncEnabled.
  void setVsyncEnabled(bool enabled) override { vsync_ = enabled; }
  bool isVsyncEnabled() const override { return vsync_; }
  uint32_t getWidth() const override { return width_; }
  uint32_t getHeight() const override { return height_; }
  RenderTexture* getTexture(uint32_t i) override { return i < textures_.size() ? textures_[i].get() : nullptr; }
  uint32_t getTextureCount() const override { return uint32_t(textures_.size()); }

  bool acquireTexture(RenderCommandSemaphore* signal, uint32_t* index) override {
    if (isEmpty() || !index) return false;
    // With two images next_ starts at 1, so the calls hand out 0, 1, 0 and so on. With one image
    // the result is 0 each time.
    next_ = (next_ + 1) % uint32_t(textures_.size());
    {
      // An image handed out again is drawn over: the picture it shows is kept before that.
      std::lock_guard lock(frontMutex_);
      // This has to come before the index is handed out, as the caller may then draw. In a
      // one-image chain it happens on the first acquire after a present, unless readPresented has
      // already made the copy.
      if (owed_ && shown_ == next_) CopyShownLocked();
    }
    *index = next_;
    // No presentation engine exists to signal the semaphore, so an empty batch does it, and the
    // caller can wait on it just as with a window's chain. A null signal is accepted here.
    if (signal) {
      VkSemaphore sem = static_cast<VulkanSemaphore*>(signal)->vk();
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

  // Fills pixels with tightly packed rows of 4 bytes per pixel, so a 16 x 8 image gives 512 bytes.
  // The method is const although it may submit a copy, which is why the bookkeeping fields are
  // mutable.
  bool readPresented(std::vector<uint8_t>& pixels, uint32_t* width, uint32_t* height) const override {
    std::lock_guard lock(frontMutex_);
    if (presents_ == 0 || !front_) return false;
    CopyShownLocked();
    // The present count survives a resize but the front size does not. After MakeImages this test
    // is what reports that the new images have shown nothing.
    if (frontWidth_ == 0 || frontHeight_ == 0) return false;
    pixels.assign(static_cast<const uint8_t*>(front_->map()),
                  static_cast<const uint8_t*>(front_->map()) + size_t(frontWidth_) * frontHeight_ * 4);
    if (width) *width = frontWidth_;
    if (height) *height = frontHeight_;
    return true;
  }
  uint64_t getPresentCount() const override {
    std::lock_guard lock(frontMutex_);
    return presents_;
  }

 private:
  // Copies the image presented last into the host buffer when its picture is not there yet, and waits
  // for the copy (frontMutex_ held). The queue runs in order, so the frame that drew it is done first.
  void CopyShownLocked() const {
    if (!owed_ || shown_ >= textures_.size() || !front_) return;
    owed_ = false;
    VulkanTexture* t = textures_[shown_].get();
    // The pool was created without the flag for resetting single command buffers, so the whole
    // pool is reset. The previous copy was waited for, so the buffer is no longer pending.
    vkResetCommandPool(device_->device_, pool_, 0);
    VkCommandBufferBeginInfo b{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
    b.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    vkBeginCommandBuffer(cb_, &b);
    // Vulkan does not allow a transition into UNDEFINED, so an image never drawn to ends in
    // GENERAL instead. In other cases the layout found is restored, and later barriers that start
    // from t->layout stay right.
    const VkImageLayout shown = t->layout == VK_IMAGE_LAYOUT_UNDEFINED ? VK_IMAGE_LAYOUT_GENERAL : t->layout;
    Transition(t, t->layout, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
    // A row length and image height of zero mean tightly packed rows, which matches the width *
    // height * 4 bytes of the host buffer.
    VkBufferImageCopy r{};
    r.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    r.imageExtent = {width_, height_, 1};
    vkCmdCopyImageToBuffer(cb_, t->image(), VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, front_->vk(), 1, &r);
    Transition(t, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, shown);
    t->layout = shown;
    vkEndCommandBuffer(cb_);
    VkSubmitInfo s{VK_STRUCTURE_TYPE_SUBMIT_INFO};
    s.commandBufferCount = 1;
    s.pCommandBuffers = &cb_;
    // A fence must be unsignalled when it is submitted, and the previous copy left it signalled.
    vkResetFences(device_->device_, 1, &fence_);
    {
      std::lock_guard lock(device_->queueMutex);
      if (vkQueueSubmit(device_->queue, 1, &s, fence_) != VK_SUCCESS) return;
    }
    // Once this returns the pixels are in the host buffer, and cb_ and the fence can be used again
    // for the next copy.
    vkWaitForFences(device_->device_, 1, &fence_, VK_TRUE, UINT64_MAX);
    // The size is recorded after the copy, so a nonzero front size means that the buffer holds a
    // picture.
    frontWidth_ = width_;
    frontHeight_ = height_;
  }

  // Builds the chain for the window's present size, all or nothing: a window without size, a
  // failed image or a failed host buffer leaves textures_ empty, which isEmpty reports. The device
  // must be idle if images already exist.
  void MakeImages() {
    {
      // The host buffer goes with the images: nothing is shown until the next present.
      std::lock_guard lock(frontMutex_);
      owed_ = false;
      frontWidth_ = frontHeight_ = 0;
    }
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
    auto front = std::make_unique<VulkanBuffer>(device_, RenderBufferDesc::ReadbackBuffer(uint64_t(width_) * height_ * 4));
    if (front->Create()) front_ = std::move(front);
    if (!front_) textures_.clear();
    // The first acquire advances before it hands out, so starting at the last image makes it
    // return 0: for two images, (1 + 1) % 2.
    next_ = count_ - 1;
  }

  // Waits for all earlier work and makes its writes visible to what follows, so the caller need
  // not know how the image was last used. Mip 0 and layer 0 are the whole of these images.
  void Transition(VulkanTexture* t, VkImageLayout from, VkImageLayout to) const {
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
  // What the host buffer shows and the image it still owes, guarded by frontMutex_.
  mutable std::mutex frontMutex_;
  mutable uint32_t frontWidth_ = 0, frontHeight_ = 0;
  // An index into textures_, which matters only while owed_ is true.
  uint32_t shown_ = 0;
  // Set by present and cleared once the copy is started or the images are replaced.
  mutable bool owed_ = false;
  bool vsync_ = true;
  // Counts successful presents over the chain's whole life; a resize does not reset it.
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
  // The chain takes over the surface and destroys it in its destructor, so the caller must not
  // destroy it after this point.
  SurfaceSwapChain(VulkanDevice* device, SDL_Window* window, VkSurfaceKHR surface, uint32_t count, RenderFormat format)
      : device_(device), window_(window), surface_(surface), count_(count), format_(format) {}
  // The order matters: the views in textures_ refer to swap chain images, and the swap chain
  // refers to the surface.
  ~SurfaceSwapChain() override {
    textures_.clear();
    if (swapchain_) vkDestroySwapchainKHR(device_->device_, swapchain_, nullptr);
    vkDestroySurfaceKHR(device_->instance_, surface_, nullptr);
  }

  // Builds the swap chain, or replaces the current one. The device must be idle on a rebuild,
  // which resize sees to, because the old views and images are destroyed here.
  bool Make() {
    textures_.clear();
    outdated_ = false;
    VkSurfaceCapabilitiesKHR caps;
    if (vkGetPhysicalDeviceSurfaceCapabilitiesKHR(device_->physical_, surface_, &caps) != VK_SUCCESS) return false;
    uint32_t w = caps.currentExtent.width, h = caps.currentExtent.height;
    // This value is Vulkan's way of saying that the surface takes its size from the swap chain, so
    // the window is asked instead.
    if (w == 0xFFFFFFFFu) WindowPixelSize(window_, &w, &h);
    width_ = w;
    height_ = h;
    // The previous handle stays in swapchain_ meanwhile, and the next successful pass gives it to
    // Vulkan as oldSwapchain.
    if (w == 0 || h == 0) return true;  // empty until the window has a size
    uint32_t modeCount = 0;
    vkGetPhysicalDeviceSurfacePresentModesKHR(device_->physical_, surface_, &modeCount, nullptr);
    std::vector<VkPresentModeKHR> modes(modeCount);
    vkGetPhysicalDeviceSurfacePresentModesKHR(device_->physical_, surface_, &modeCount, modes.data());
    // FIFO is the one mode that Vulkan guarantees, so it needs no lookup. With vsync off,
    // immediate is tried first, then mailbox, and FIFO remains if neither is offered.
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
    // The count is raised to the surface's minimum, then capped by its maximum, where 0 means no
    // limit. A request for 2 with a minimum of 3 gives 3; a request for 5 with a maximum of 4
    // gives 4.
    info.minImageCount = std::max(count_, caps.minImageCount);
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
    info.oldSwapchain = swapchain_;
    VkSwapchainKHR next = VK_NULL_HANDLE;
    const VkResult r = vkCreateSwapchainKHR(device_->device_, &info, nullptr, &next);
    // Creation retires the old swap chain even when it fails, so the old handle is destroyed in
    // both cases and swapchain_ becomes the new one or null.
    if (swapchain_) vkDestroySwapchainKHR(device_->device_, swapchain_, nullptr);
    swapchain_ = next;
    if (r != VK_SUCCESS) {
      Report("plume: vkCreateSwapchainKHR failed ({})", int(r));
      // A zero size makes the chain empty and keeps needsResize true while the window has a size,
      // so the caller gets another chance to rebuild.
      width_ = height_ = 0;
      return false;
    }
    // The driver may create more images than the minimum asked for, so the real number is queried.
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
    // A suboptimal present did reach the screen, so it counts as a success and only asks for a
    // rebuild. An out-of-date one was not shown and returns false.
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
    // The present mode is fixed when a swap chain is created, so a change takes effect at the next
    // resize, which needsResize now asks for.
    if (enabled != vsync_) outdated_ = true;
    vsync_ = enabled;
  }
  bool isVsyncEnabled() const override { return vsync_; }
  uint32_t getWidth() const override { return width_; }
  uint32_t getHeight() const override { return height_; }
  RenderTexture* getTexture(uint32_t i) override { return i < textures_.size() ? textures_[i].get() : nullptr; }
  uint32_t getTextureCount() const override { return uint32_t(textures_.size()); }

  bool acquireTexture(RenderCommandSemaphore* signal, uint32_t* index) override {
    // Unlike offscreen, the semaphore is required: Vulkan needs a semaphore or a fence to signal
    // on acquire, and no fence is passed.
    if (isEmpty() || !index || !signal) return false;
    const VkResult r = vkAcquireNextImageKHR(device_->device_, swapchain_, UINT64_MAX,
                                             static_cast<VulkanSemaphore*>(signal)->vk(), VK_NULL_HANDLE, index);
    // The image has been acquired and the semaphore will be signalled, so this frame goes on and
    // the rebuild comes later.
    if (r == VK_SUBOPTIMAL_KHR) outdated_ = true;
    if (r == VK_ERROR_OUT_OF_DATE_KHR) {
      outdated_ = true;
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

}  // namespace

// Chooses the offscreen chain when SDL has no real display and the surface chain otherwise. Null
// means that no chain could be made; a window without size still gets one, which is empty until it
// is resized.
std::unique_ptr<RenderSwapChain> CreateSwapChain(VulkanDevice* device, RenderWindow window, uint32_t count,
                                                 RenderFormat format) {
  auto* sdl = static_cast<SDL_Window*>(window);
  if (!sdl) return nullptr;
  // SDL returns null here when its video subsystem has not been initialised, which counts as
  // having no display.
  const char* driver = SDL_GetCurrentVideoDriver();
  const bool noDisplay =
      !driver || std::string_view(driver) == "offscreen" || std::string_view(driver) == "dummy";
  if (noDisplay) {
    auto chain = std::make_unique<OffscreenSwapChain>(device, sdl, count, format);
    if (!chain->Create()) return nullptr;
    return chain;
  }
  if (!device->swapchainExtension) {
    Report("plume: the Vulkan device cannot present (no VK_KHR_swapchain)");
    return nullptr;
  }
  // SDL can make a Vulkan surface only for a window created with this flag.
  if (!(SDL_GetWindowFlags(sdl) & SDL_WINDOW_VULKAN)) {
    Report("plume: the window was not made for Vulkan; no surface");
    return nullptr;
  }
  VkSurfaceKHR surface = VK_NULL_HANDLE;
  if (!SDL_Vulkan_CreateSurface(sdl, device->instance_, &surface)) {
    Report("plume: SDL_Vulkan_CreateSurface failed: {}", SDL_GetError());
    return nullptr;
  }
  VkBool32 supported = VK_FALSE;
  vkGetPhysicalDeviceSurfaceSupportKHR(device->physical_, device->queueFamily, surface, &supported);
  if (!supported) {
    Report("plume: the device's queue cannot present to this window");
    // No chain owns the surface yet, so it is destroyed by hand. From the construction below
    // onwards the chain's destructor does this, also when Make fails.
    vkDestroySurfaceKHR(device->instance_, surface, nullptr);
    return nullptr;
  }
  auto chain = std::make_unique<SurfaceSwapChain>(device, sdl, surface, count, format);
  if (!chain->Make()) return nullptr;
  return chain;
}

}  // namespace plume::vulkan
