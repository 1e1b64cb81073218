// plume on Mesa's software Vulkan driver: each test runs in its own process (CTest), so each can choose
// its driver before the first Vulkan call.

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>

#include "plume/lavapipe.h"
#include "plume/plume.h"

namespace plume {
namespace {

// Gives each test a device, a DIRECT queue, one command list and one fence on the software driver.
// Tests record into list_ and wait on fence_ before they record again or look at results.
class PlumeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The driver variables must be set before the interface is created, because the Vulkan loader
    // reads them when it looks for drivers.
    testing::UseLavapipe();
    interface_ = CreateVulkanInterface();
    ASSERT_TRUE(interface_);
    device_ = interface_->createDevice();
    ASSERT_TRUE(device_);
    queue_ = device_->createCommandQueue(RenderCommandListType::DIRECT);
    list_ = queue_->createCommandList();
    fence_ = device_->createCommandFence();
    ASSERT_TRUE(queue_ && list_ && fence_);
  }

  // Blocks until the device is done, so that afterwards list_ can be recorded again, readback
  // memory holds its data and temporary resources can go.
  void Submit() {
    queue_->executeCommandLists(list_.get(), fence_.get());
    queue_->waitForCommandFence(fence_.get());
  }

  // Clears a B8G8R8A8 texture and reads it back through a buffer.
  std::vector<uint8_t> ClearAndRead(RenderTexture* target, RenderColor color, uint32_t w, uint32_t h) {
    RenderFramebufferDesc fb;
    fb.colorAttachments.push_back(target);
    // The framebuffer and the readback buffer are locals that the recorded commands refer to;
    // Submit waits before they are destroyed on return.
    auto framebuffer = device_->createFramebuffer(fb);
    auto readback = device_->createBuffer(RenderBufferDesc::ReadbackBuffer(uint64_t(w) * h * 4));
    list_->begin();
    list_->barriers(RenderBarrierStage::GRAPHICS, {target, RenderTextureLayout::COLOR_WRITE});
    list_->setFramebuffer(framebuffer.get());
    list_->clearColor(0, color);
    list_->barriers(RenderBarrierStage::COPY, {target, RenderTextureLayout::COPY_SOURCE});
    // The last footprint argument is the row width in pixels. Passing w leaves no padding, so w *
    // h * 4 bytes hold the entire image.
    list_->copyTextureRegion(RenderTextureCopyLocation::PlacedFootprint(readback.get(), RenderFormat::B8G8R8A8_UNORM, w, h, 1, w),
                             RenderTextureCopyLocation::Subresource(target));
    list_->end();
    Submit();
    const auto* p = static_cast<const uint8_t*>(readback->map());
    // The pixels are copied into the returned vector while the readback buffer, and with it the
    // mapped pointer, still exists.
    return {p, p + size_t(w) * h * 4};
  }

  // Members are destroyed in reverse order, so the fence, list and queue go before the device, and
  // the device before the interface. Keep this order when adding one.
  std::unique_ptr<RenderInterface> interface_;
  std::unique_ptr<RenderDevice> device_;
  std::unique_ptr<RenderCommandQueue> queue_;
  std::unique_ptr<RenderCommandList> list_;
  std::unique_ptr<RenderCommandFence> fence_;
};

TEST_F(PlumeTest, VulkanDeviceComesUpWithSpirvAndLavapipeLimits) {
  // A backend that is not available is reported as a null interface, not as an error.
  EXPECT_EQ(CreateD3D12Interface(), nullptr);
  EXPECT_EQ(interface_->getCapabilities().shaderFormat, RenderShaderFormat::SPIRV);
  EXPECT_NE(device_->getDescription().name.find("llvmpipe"), std::string::npos);
  EXPECT_EQ(device_->getDescription().vendorId, 0x10005u);
  const RenderDeviceCapabilities& caps = device_->getCapabilities();
  EXPECT_FALSE(caps.descriptorIndexing);
  EXPECT_EQ(caps.maxSampledImagesPerStage, 128u);
  EXPECT_EQ(caps.maxSamplersPerStage, 32u);
}

// Asks for boundless ranges above and below what one stage can take. A request for 4096 textures
// is cut to 32, while one for 8 stays at 8, and in both cases the set remembers the number asked
// for.
TEST_F(PlumeTest, BoundlessRangesAreClampedToOneStageAndRecordTheRequest) {
  struct Case {
    RenderDescriptorRangeType type;
    uint32_t requested, granted;
  } cases[] = {{RenderDescriptorRangeType::TEXTURE, 4096, 32},
               {RenderDescriptorRangeType::SAMPLER, 64, 32},
               {RenderDescriptorRangeType::TEXTURE, 8, 8},
               {RenderDescriptorRangeType::SAMPLER, 1, 1}};
  auto sampler = device_->createSampler(RenderSamplerDesc{});
  auto texture = device_->createTexture(RenderTextureDesc::Texture2D(4, 4, 1, RenderFormat::R8G8B8A8_UNORM));
  for (const Case& c : cases) {
    RenderDescriptorSetDesc desc;
    desc.descriptorRanges.push_back({c.type, 1, 0});
    desc.lastRangeIsBoundless = true;
    desc.boundlessRangeSize = c.requested;
    auto set = device_->createDescriptorSet(desc);
    ASSERT_TRUE(set);
    EXPECT_EQ(set->getCapacity(), c.granted);
    EXPECT_EQ(set->getRequestedCount(), c.requested);
    const bool textures = c.type == RenderDescriptorRangeType::TEXTURE;
    // Picks the setter that fits the range's type, since a set refuses a write of the other type.
    auto put = [&](uint32_t slot) {
      return textures ? set->setTexture(slot, texture.get(), RenderTextureLayout::SHADER_READ)
                      : set->setSampler(slot, sampler.get());
    };
    // Checks both sides of the limit: with 32 granted, slot 31 is accepted and slot 32 lies
    // outside the range.
    EXPECT_TRUE(put(c.granted - 1));
    EXPECT_FALSE(put(c.granted)) << "a slot beyond the granted capacity is refused";
  }
}

TEST_F(PlumeTest, ClearsCopiesAndUploadsThroughTheQueue) {
  auto target = device_->createTexture(
      RenderTextureDesc::Texture2D(8, 4, 1, RenderFormat::B8G8R8A8_UNORM, RenderTextureFlag::RENDER_TARGET));
  ASSERT_TRUE(target);
  // The format stores blue first, so red 1.0 appears in byte 2. Green 0.5 becomes 0.5 * 255 =
  // 127.5, which is stored as 128.
  const std::vector<uint8_t> pixels = ClearAndRead(target.get(), {1.0f, 0.5f, 0.0f, 1.0f}, 8, 4);
  for (size_t i = 0; i < pixels.size(); i += 4) {
    ASSERT_EQ(pixels[i + 0], 0) << i;  // blue
    ASSERT_EQ(pixels[i + 1], 128) << i;
    ASSERT_EQ(pixels[i + 2], 255) << i;
    ASSERT_EQ(pixels[i + 3], 255) << i;
  }

  // A padded upload (row pitch 256 bytes) lands row by row; read back tightly.
  auto texture = device_->createTexture(RenderTextureDesc::Texture2D(3, 2, 1, RenderFormat::R8G8B8A8_UNORM));
  // Two rows at a pitch of 256 bytes need 512 bytes for the upload, while the tight readback needs
  // 3 * 2 * 4 = 24.
  auto staging = device_->createBuffer(RenderBufferDesc::UploadBuffer(512));
  auto readback = device_->createBuffer(RenderBufferDesc::ReadbackBuffer(24));
  auto* up = static_cast<uint8_t*>(staging->map());
  // A row has 3 pixels of 4 bytes, so 12 bytes are filled at offset 0 and 12 at offset 256. The
  // distinct values would reveal swapped rows or padding read as pixels.
  for (int i = 0; i < 12; ++i) {
    up[i] = uint8_t(i + 1);
    up[256 + i] = uint8_t(100 + i);
  }
  list_->begin();
  list_->barriers(RenderBarrierStage::COPY, {texture.get(), RenderTextureLayout::COPY_DEST});
  list_->copyTextureRegion(RenderTextureCopyLocation::Subresource(texture.get()),
                           RenderTextureCopyLocation::PlacedFootprint(staging.get(), RenderFormat::R8G8B8A8_UNORM, 3, 2, 1, 64));
  // The upload has to finish and the layout has to change before the same texture can be the
  // source of the second copy.
  list_->barriers(RenderBarrierStage::COPY, {texture.get(), RenderTextureLayout::COPY_SOURCE});
  list_->copyTextureRegion(RenderTextureCopyLocation::PlacedFootprint(readback.get(), RenderFormat::R8G8B8A8_UNORM, 3, 2, 1, 3),
                           RenderTextureCopyLocation::Subresource(texture.get()));
  list_->end();
  Submit();
  const auto* back = static_cast<const uint8_t*>(readback->map());
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(back[i], i + 1);
    // Without padding the second row starts at byte 12, where it held offset 256 in the upload.
    EXPECT_EQ(back[12 + i], 100 + i);
  }
}

TEST_F(PlumeTest, OffscreenSwapChainFollowsTheWindowAndKeepsThePresentedImage) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  // The window has no Vulkan flag, which is enough here because the offscreen chain never makes a
  // surface.
  SDL_Window* window = SDL_CreateWindow("t", 0, 0, 64, 48, SDL_WINDOW_SHOWN);
  ASSERT_TRUE(window) << SDL_GetError();
  auto chain = queue_->createSwapChain(window, 2, RenderFormat::B8G8R8A8_UNORM, 2);
  ASSERT_TRUE(chain);
  EXPECT_TRUE(chain->isOffscreen());
  EXPECT_FALSE(chain->isEmpty());
  EXPECT_EQ(chain->getWidth(), 64u);
  EXPECT_EQ(chain->getTextureCount(), 2u);
  auto acquired = device_->createCommandSemaphore();
  auto rendered = device_->createCommandSemaphore();

  std::vector<uint32_t> indices;
  for (int frame = 0; frame < 2; ++frame) {
    // 99 is no valid index for two images, so an index that acquire failed to write would stand
    // out.
    uint32_t index = 99;
    ASSERT_TRUE(chain->acquireTexture(acquired.get(), &index));
    indices.push_back(index);
    RenderTexture* texture = chain->getTexture(index);
    RenderFramebufferDesc fb;
    fb.colorAttachments.push_back(texture);
    auto framebuffer = device_->createFramebuffer(fb);
    list_->begin();
    list_->barriers(RenderBarrierStage::GRAPHICS, {texture, RenderTextureLayout::COLOR_WRITE});
    list_->setFramebuffer(framebuffer.get());
    list_->clearColor(0, frame == 0 ? RenderColor{0, 0, 1, 1} : RenderColor{0, 1, 0, 1});
    list_->barriers(RenderBarrierStage::GRAPHICS, {texture, RenderTextureLayout::PRESENT});
    list_->end();
    // Drawing waits for acquired and signals rendered, and present waits for rendered. Both
    // semaphores are thus consumed in each frame and can be used again in the next.
    RenderCommandSemaphore* wait = acquired.get();
    RenderCommandSemaphore* signal = rendered.get();
    const RenderCommandList* l = list_.get();
    queue_->executeCommandLists(&l, 1, &wait, 1, &signal, 1, fence_.get());
    queue_->waitForCommandFence(fence_.get());
    ASSERT_TRUE(chain->present(index, &signal, 1));
  }
  EXPECT_NE(indices[0], indices[1]) << "acquire hands the images out in turn";
  std::vector<uint8_t> shown;
  uint32_t w = 0, h = 0;
  ASSERT_TRUE(chain->readPresented(shown, &w, &h));
  EXPECT_EQ(w * h * 4, shown.size());
  // Frame 0 was cleared to blue and frame 1 to green, so zero in the blue byte shows that the
  // older picture was not returned.
  EXPECT_EQ(shown[0], 0);    // blue
  EXPECT_EQ(shown[1], 255);  // green: the second frame
  EXPECT_EQ(chain->getPresentCount(), 2u);

  // The chain does not follow the window by itself: needsResize notices the new size and resize
  // rebuilds the images.
  SDL_SetWindowSize(window, 100, 30);
  EXPECT_TRUE(chain->needsResize());
  EXPECT_TRUE(chain->resize());
  EXPECT_EQ(chain->getWidth(), 100u);
  EXPECT_EQ(chain->getHeight(), 30u);
  EXPECT_FALSE(chain->needsResize());
  // Two presents have been counted by now, but the picture went away with the old images.
  EXPECT_FALSE(chain->readPresented(shown, &w, &h)) << "the new images have shown nothing yet";

  // The old size is 100 x 30 and a hidden window counts as 0 x 0, so a resize is due, yet it
  // returns false because the chain ends up empty.
  SDL_HideWindow(window);
  EXPECT_TRUE(chain->needsResize()) << "a hidden window has no size";
  EXPECT_FALSE(chain->resize());
  EXPECT_TRUE(chain->isEmpty());
  uint32_t index;
  EXPECT_FALSE(chain->acquireTexture(acquired.get(), &index));
  // The chain keeps the window's pointer, so it is released before the window.
  chain.reset();
  SDL_DestroyWindow(window);
}

// The picture of a present is read when it is asked for: an image drawn over after it was presented,
// whether the next one (two images) or the same one again (one image), does not change what was shown.
TEST_F(PlumeTest, OffscreenSwapChainShowsThePresentedPictureAfterTheNextImageIsDrawn) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  SDL_Window* window = SDL_CreateWindow("t", 0, 0, 16, 8, SDL_WINDOW_SHOWN);
  ASSERT_TRUE(window) << SDL_GetError();
  // With one image the second frame draws over the presented one, so acquire must save it. With
  // two it draws on the other image, and the copy waits until readPresented.
  for (uint32_t count : {1u, 2u}) {
    SCOPED_TRACE(count);
    auto chain = queue_->createSwapChain(window, count, RenderFormat::B8G8R8A8_UNORM, count);
    ASSERT_TRUE(chain);
    auto acquired = device_->createCommandSemaphore();
    auto rendered = device_->createCommandSemaphore();
    // Acquires an image and clears it; presents it when asked.
    auto frame = [&](RenderColor color, bool present) {
      uint32_t index = 99;
      ASSERT_TRUE(chain->acquireTexture(acquired.get(), &index));
      RenderTexture* texture = chain->getTexture(index);
      RenderFramebufferDesc fb;
      fb.colorAttachments.push_back(texture);
      auto framebuffer = device_->createFramebuffer(fb);
      list_->begin();
      list_->barriers(RenderBarrierStage::GRAPHICS, {texture, RenderTextureLayout::COLOR_WRITE});
      list_->setFramebuffer(framebuffer.get());
      list_->clearColor(0, color);
      list_->barriers(RenderBarrierStage::GRAPHICS, {texture, RenderTextureLayout::PRESENT});
      list_->end();
      RenderCommandSemaphore* wait = acquired.get();
      RenderCommandSemaphore* signal = rendered.get();
      const RenderCommandList* l = list_.get();
      // A frame that is not presented signals nothing, since no present would consume the
      // semaphore and the next frame would signal it a second time.
      queue_->executeCommandLists(&l, 1, &wait, 1, present ? &signal : nullptr, present ? 1 : 0, fence_.get());
      queue_->waitForCommandFence(fence_.get());
      if (present) {
        ASSERT_TRUE(chain->present(index, &signal, 1));
      }
    };
    frame(RenderColor{1, 0, 0, 1}, true);
    frame(RenderColor{0, 1, 0, 1}, false);
    std::vector<uint8_t> shown;
    // Null size pointers are allowed; the vector's length is checked instead.
    ASSERT_TRUE(chain->readPresented(shown, nullptr, nullptr));
    ASSERT_EQ(shown.size(), 16u * 8u * 4u);
    EXPECT_EQ(shown[2], 255) << "red, as presented";
    EXPECT_EQ(shown[1], 0) << "not the green drawn after it";
    // A new present has to replace the picture already copied. With two images this frame is drawn
    // on index 0 again, the image that showed red.
    frame(RenderColor{0, 0, 1, 1}, true);
    ASSERT_TRUE(chain->readPresented(shown, nullptr, nullptr));
    EXPECT_EQ(shown[0], 255) << "the blue presented last";
    EXPECT_EQ(shown[2], 0);
  }
  SDL_DestroyWindow(window);
}

// Uses TEST without the fixture, whose SetUp would select the working driver and require an
// interface. The path names no driver file, so the loader finds none and creation returns null.
TEST(PlumeFailureTest, NoDriverMeansNoInterface) {
  testing::UseLavapipe("/nonexistent/icd.json");
  EXPECT_EQ(CreateVulkanInterface(), nullptr);
}

}  // namespace
}  // namespace plume
