// The window and its swap chain: the application's window or the renderer's own, and the swap chain
// sized to it that the frame target is blitted into.

#include <SDL.h>

#include "kv_plume/internal.h"
#include "rex/env.h"

namespace kv_plume {

using namespace plume;

namespace {

constexpr const char* kWindowTitle = "Corvane -- plume native renderer";

// The renderer's own window (the watch's user data) is never closed by the user: a close request only
// hides it.
int WindowProc(void* ownWindow, SDL_Event* event) {
  auto* window = static_cast<SDL_Window*>(ownWindow);
  // The watch sees events of every window, so the ID is compared to leave other windows alone.
  if (event->type == SDL_WINDOWEVENT && event->window.event == SDL_WINDOWEVENT_CLOSE &&
      event->window.windowID == SDL_GetWindowID(window)) {
    SDL_HideWindow(window);
  }
  // SDL ignores what an event watch returns; the event still goes to the queue.
  return 0;
}

// The renderer's own window, or null when there is none or the window is the application's.
SDL_Window* OwnWindow(const WindowState& w) { return w.appWindow ? nullptr : static_cast<SDL_Window*>(w.handle); }

// With either of these drivers EnsureWindow leaves out the Vulkan window flag.
bool NoDisplayDriver() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0);
}

}  // namespace

// The first handle wins: a later one, or one that comes after the renderer made its own window, is
// ignored. A failed or headless EnsureWindow does not block it, because the handle is still null
// then.
void SetHostWindow(void* handle) {
  std::lock_guard lock(RendererMutex());
  WindowState& w = state().window;
  if (!handle || w.handle) return;
  w.handle = handle;
  w.appWindow = true;
  w.attempted = true;
  Warn("plume: presenting into the application's window ({}), not a second one", handle);
}

// Makes at most one attempt to create a window and afterwards repeats its outcome. ReleaseWindow
// leaves the attempted flag set, so no new window is created after it.
bool EnsureWindow() {
  WindowState& w = state().window;
  if (w.handle) return true;
  if (w.attempted) return false;
  // Set before the work, so that every failure below counts as the one attempt and is logged once.
  w.attempted = true;
  // A value starting with 0 composes headless.
  if (rex::env::StartsWith("KV_PLUME_WINDOW", '0')) {
    Warn("plume: KV_PLUME_WINDOW=0 -- composing headless, no window");
    return false;
  }
  SDL_Window* window = nullptr;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
    SDL_SetHint(SDL_HINT_WINDOW_NO_ACTIVATION_WHEN_SHOWN, "1");
    const uint32_t flags = SDL_WINDOW_SHOWN;
    window = SDL_CreateWindow(kWindowTitle, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, int(kFrameWidth),
                              int(kFrameHeight), flags | (NoDisplayDriver() ? 0 : SDL_WINDOW_VULKAN));
  }
  // Also reached when the video subsystem failed to start, as the pointer is still null then.
  if (!window) {
    Warn("plume: CreateWindowExW failed ({}), composing headless", SDL_GetError());
    return false;
  }
  SDL_AddEventWatch(WindowProc, window);
  w.handle = window;
  return true;
}

// Works only for the renderer's own window; the application's events are left in the queue.
void PumpWindowMessages() {
  if (!OwnWindow(state().window)) return;
  SDL_PumpEvents();
  SDL_Event events[32];
  // Removes window events in batches until none are left: 70 events go as 32, 32 and 6. Other
  // event types stay queued, and close requests were already handled by the watch.
  while (SDL_PeepEvents(events, 32, SDL_GETEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT) > 0) {
  }
}

void ReleaseWindow() {
  WindowState& w = state().window;
  if (SDL_Window* own = OwnWindow(w)) {
    // The watch holds the window pointer, so it has to go before the window is destroyed.
    SDL_DelEventWatch(WindowProc, own);
    SDL_DestroyWindow(own);
  }
  w.handle = nullptr;
  w.appWindow = false;
}

// Safe to call repeatedly: it returns true at once when a chain exists and stores a new one only
// after it has a size.
bool TrySwapchain(const char* reason) {
  State& s = state();
  SwapChainState& swap = s.swap;
  if (swap.chain) return true;
  if (!EnsureWindow()) return false;
  std::unique_ptr<RenderSwapChain> chain =
      s.gpu.queue->createSwapChain(s.window.handle, 2, RenderFormat::B8G8R8A8_UNORM, 2);
  // Remembered before the reset below, so the message can tell a missing size from a failed
  // creation.
  const bool made = chain != nullptr;
  if (chain && chain->isEmpty()) chain->resize();
  if (!chain || chain->isEmpty()) {
    chain.reset();
    if (!swap.unavailableLogged) {
      swap.unavailableLogged = true;
      Warn("plume: swapchain not available yet ({}) -- {}. Composing headless and retrying; if this never resolves "
           "the window never got a size.",
           reason, made ? "the window has no size yet (0x0)" : "the surface could not be created");
    }
    return false;
  }
  swap.chain = std::move(chain);
  // The semaphores outlive a chain, so they are created only when absent.
  if (!swap.acquireSemaphore) swap.acquireSemaphore = s.gpu.device->createCommandSemaphore();
  if (!swap.presentSemaphore) swap.presentSemaphore = s.gpu.device->createCommandSemaphore();
  swap.chain->setVsyncEnabled(false);
  RebuildSwapchainFramebuffers();
  Warn("plume: swapchain ready ({}) -- {}x{} for a {}x{} frame, 2 buffers, vsync off", reason, swap.chain->getWidth(),
       swap.chain->getHeight(), kFrameWidth, kFrameHeight);
  return true;
}

void RebuildSwapchainFramebuffers() {
  State& s = state();
  SwapChainState& swap = s.swap;
  // Cleared even without a chain, so no framebuffer remains for textures that are gone.
  swap.framebuffers.clear();
  if (!swap.chain) return;
  for (uint32_t i = 0; i < swap.chain->getTextureCount(); ++i) {
    RenderFramebufferDesc desc;
    desc.colorAttachments.push_back(swap.chain->getTexture(i));
    swap.framebuffers.push_back(s.gpu.device->createFramebuffer(desc));
  }
}

bool EnsureSwapchainSized() {
  SwapChainState& swap = state().swap;
  if (!swap.chain) return false;
  if (!swap.chain->needsResize()) return true;
  // The order matters: wait for submitted frames, drop the framebuffers that refer to the chain's
  // textures, and only then resize.
  WaitForSubmittedFramesLocked();
  swap.framebuffers.clear();
  swap.chain->resize();
  RebuildSwapchainFramebuffers();
  Warn("plume: swapchain resized to {}x{} (frame is {}x{})", swap.chain->getWidth(), swap.chain->getHeight(),
       kFrameWidth, kFrameHeight);
  // False when the chain still has no size, as with a window of 0x0, so the caller must not draw
  // into it.
  return !swap.chain->needsResize() && !swap.chain->isEmpty();
}

void RetrySwapchain() {
  State& s = state();
  if (!SwitchOn() || !s.run.ready || s.swap.chain) return;
  const uint32_t n = ++s.swap.retries;
  if (s.target.offscreenState == 1) {
    std::lock_guard lock(RendererMutex());
    if (!s.run.ready) return;  // torn down between the check and the lock
    // Re-arms the message before the attempt, so a lasting failure is reported again at calls 300,
    // 600 and so on.
    if (n % 300 == 0) s.swap.unavailableLogged = false;
    TrySwapchain("swap hook");
    if (n % 300 == 0 && !s.swap.chain) {
      Warn("plume: swapchain retry #{} -- window {}, create still failing", n, EnsureWindow() ? "FOUND" : "NOT FOUND");
    }
  } else if (n % 300 == 0) {
    Warn("plume: swapchain retry #{} still waiting -- offscreen state {} not ready", n, s.target.offscreenState);
  }
}

}  // namespace kv_plume
