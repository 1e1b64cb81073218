// Frame end and presentation: submit, copy, wait, present, release what the frame retired, and on
// some frames inspect and dump the pixels and log reports.

#include <chrono>
#include <cstdlib>
#include <string>
#include <utility>

#include "kv_plume/internal.h"

namespace kv_plume {

using namespace plume;

namespace {

double MsSince(uint64_t startNs) { return double(NowNs() - startNs) / 1e6; }

void PutLE(uint8_t* p, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) p[i] = uint8_t(v >> (8 * i));
}

// Writes the frame as a 32-bit top-down Windows bitmap; false when the file cannot be opened.
bool WriteFrameBmp(const std::string& path, const uint8_t* pixels) {
  uint8_t header[54] = {'B', 'M'};
  PutLE(header + 2, 54 + kFrameBytes, 4);
  PutLE(header + 10, 54, 4);
  PutLE(header + 14, 40, 4);
  PutLE(header + 18, kFrameWidth, 4);
  PutLE(header + 22, uint32_t(-int32_t(kFrameHeight)), 4);
  PutLE(header + 26, 1, 2);
  PutLE(header + 28, 32, 2);
  PutLE(header + 34, kFrameBytes, 4);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  std::fwrite(header, 1, sizeof header, f);
  std::fwrite(pixels, 1, kFrameBytes, f);
  std::fclose(f);
  return true;
}

void LogConstantBlock(const char* name, const float (&block)[256][4]) {
  uint32_t nonZero = 0;
  std::string listed;
  for (uint32_t i = 0; i < 256; ++i) {
    const float* c = block[i];
    if (c[0] == 0.0f && c[1] == 0.0f && c[2] == 0.0f && c[3] == 0.0f) continue;
    if (++nonZero <= 6) listed += fmt::format("c{}=({:.3f},{:.3f},{:.3f},{:.3f}) ", i, c[0], c[1], c[2], c[3]);
  }
  Warn("plume:   {} constants -- {} of {} registers non-zero; {}", name, nonZero, 256, nonZero ? listed : "ALL ZERO");
}

void TimingReport(State& s) {
  const uint64_t now = NowNs();
  const double wall = s.lastReportNs ? double(now - s.lastReportNs) / 1e6 : 0.0;
  const double fps = wall != 0.0 ? 300000.0 / wall : 0.0;
  const double gpuPct = s.endFrameMs != 0.0 ? s.gpuWaitMs * 100.0 / s.endFrameMs : 0.0;
  const double ourWork = s.endFrameMs - s.gpuWaitMs - s.presentMs;
  const double guestRest = wall - s.endFrameMs - s.scatterMs - s.recordMs;
  Warn("plume: timing over 300 frames -- wall {:.0f}ms ({:.1f}fps), endframe {:.0f}ms (of which GPU-wait {:.0f}ms = "
       "{:.0f}%, present {:.0f}ms, our work {:.0f}ms), scatter {:.0f}ms ({} scatters), record {:.0f}ms, guest+rest "
       "{:.0f}ms; {} binds served from the mirror ({} a generation late); {} presents ({} of them from an "
       "already-closed frame) for {} guest Swaps",
       wall, fps, s.endFrameMs, s.gpuWaitMs, gpuPct, s.presentMs, ourWork, s.scatterMs, s.scatters, s.recordMs,
       guestRest, s.mirrorBinds, s.mirrorBindsLate, s.presents, s.presentsFromClosedFrame, s.guestSwaps);
  if (s.sw.prof) {
    const double rest = s.recordMs - s.profVertexMs - s.profVertexBufferMs - s.profTextureMs - s.profConstantMs -
                        s.profCommandMs;
    Warn("plume: record breakdown over 300 frames -- vtx {:.0f}ms, vbuf {:.0f}ms, tex {:.0f}ms (probe {:.0f}ms in {} "
         "calls), cb {:.0f}ms, cmd {:.0f}ms, rest {:.0f}ms; arena {} chunks, {} KB used at this frame's peak",
         s.profVertexMs, s.profVertexBufferMs, s.profTextureMs, s.profProbeMs, s.profProbeCalls, s.profConstantMs,
         s.profCommandMs, rest, s.arenaChunks, s.arenaPeak / 1024);
  }
  s.lastReportNs = now;
  s.endFrameMs = s.gpuWaitMs = s.presentMs = s.recordMs = s.scatterMs = 0;
  s.presents = s.presentsFromClosedFrame = s.guestSwaps = s.scatters = 0;
  s.mirrorBinds = s.mirrorBindsLate = 0;
  s.profVertexMs = s.profVertexBufferMs = s.profTextureMs = s.profProbeMs = s.profConstantMs = s.profCommandMs = 0;
  s.profProbeCalls = 0;
}

void InspectFrame(State& s, uint32_t n, const uint8_t* pixels, uint32_t buffersReleased, bool presented) {
  uint32_t touched = 0, coloured = 0, first = 0;
  for (uint32_t i = 0; i < kFrameWidth * kFrameHeight; ++i) {
    const uint8_t* p = pixels + size_t(i) * 4;
    if (p[0] == 24 && p[1] == 16 && p[2] == 16) continue;
    ++touched;
    if (p[0] || p[1] || p[2]) {
      if (coloured++ == 0) first = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    }
  }
  const char* suffix = presented ? ", presented" : s.swapChain ? ", not presented (mid-frame resolve)" : "";
  Warn("plume: FRAME {} -- {} draws recorded ({} skipped, {} dropped for want of a pipeline so far), {} buffers; {} "
       "of {} pixels touched, {} with colour, first {:08X}{}",
       n, s.drawsRecorded, s.drawsSkipped, s.drawsDroppedNoPipeline, buffersReleased, touched,
       kFrameWidth * kFrameHeight, coloured, first, suffix);
}

}  // namespace

void EndFrame(bool present) {
  State& s = state();
  if (!s.frameOpen) return;
  const uint64_t start = NowNs();
  s.frameOpen = false;

  // Give the overlay source a chance to make its textures while nothing can be recorded.
  if (s.imguiDrawer && !s.overlayTextureMade && BuildImGuiPass()) {
    rex::ui::AppUIDrawContext context(nullptr, kFrameWidth, kFrameHeight);
    s.imguiDrawer->Draw(context);
  }

  const uint32_t n = ++s.frameNumber;
  if (s.meshDumpFile) {
    std::fclose(s.meshDumpFile);
    s.meshDumpFile = nullptr;
    ++s.meshFramesDumped;
  }
  if (n % 300 == 0) TimingReport(s);
  const bool readback = n < 9 || s.meshDumpFrame || (s.sw.scatter && s.resolveClosing) || n % 300 == 0;

  RenderTexture* swapTexture = nullptr;
  uint32_t swapIndex = 0;
  if ((present || !s.sw.swapPresent) && EnsureSwapchainSized() &&
      s.swapChain->acquireTexture(s.acquireSemaphore.get(), &swapIndex)) {
    swapTexture = s.swapChain->getTexture(swapIndex);
  }
  const bool mirror = s.resolveMirror && s.resolveClosing;
  RenderCommandList& l = *s.frameList;
  if (mirror) {
    l.barriers(RenderBarrierStage::COPY, {{s.colorTarget.get(), RenderTextureLayout::COPY_SOURCE},
                                          {s.resolveMirror.get(), RenderTextureLayout::COPY_DEST}});
    l.copyTexture(s.resolveMirror.get(), s.colorTarget.get());
    l.barriers(RenderBarrierStage::GRAPHICS, {s.resolveMirror.get(), RenderTextureLayout::SHADER_READ});
    ++s.mirrorRefreshes;
  } else {
    l.barriers(RenderBarrierStage::COPY, {s.colorTarget.get(), RenderTextureLayout::COPY_SOURCE});
  }
  bool blitted = false;
  if (swapTexture) blitted = RecordBlit(&l, swapTexture, swapIndex, RenderTextureLayout::COPY_SOURCE);
  if (readback) {
    l.copyTextureRegion(RenderTextureCopyLocation::PlacedFootprint(s.readback.get(), RenderFormat::B8G8R8A8_UNORM,
                                                                   kFrameWidth, kFrameHeight, 1, kFrameWidth),
                        RenderTextureCopyLocation::Subresource(s.colorTarget.get()));
  }
  l.end();

  const RenderCommandList* submitted = &l;
  if (swapTexture) {
    RenderCommandSemaphore* wait = s.acquireSemaphore.get();
    RenderCommandSemaphore* signal = s.presentSemaphore.get();
    s.queue->executeCommandLists(&submitted, 1, &wait, 1, &signal, 1, s.frameFence.get());
  } else {
    s.queue->executeCommandLists(&submitted, 1, nullptr, 0, nullptr, 0, s.frameFence.get());
  }
  s.framePending = true;

  if (s.sw.ring && !readback) {
    std::swap(s.frameList, s.altFrameList);
    std::swap(s.frameFence, s.altFrameFence);
    s.framePending = s.altFramePending;
    s.altFramePending = true;
    std::swap(s.lists, s.altLists);
  }

  const uint64_t waitStart = NowNs();
  if (s.framePending) {
    s.queue->waitForCommandFence(s.frameFence.get());
    s.framePending = false;
  }
  s.gpuWaitMs += MsSince(waitStart);

  bool presented = false;
  if (swapTexture) {
    const uint64_t presentStart = NowNs();
    RenderCommandSemaphore* wait = s.presentSemaphore.get();
    // A blit that could not be recorded leaves nothing to show, but the acquired texture must still go
    // back to the chain so the semaphores stay paired.
    presented = s.swapChain->present(swapIndex, &wait, 1) && blitted;
    ++s.presents;
    s.presentMs += MsSince(presentStart);
  }
  PumpWindowMessages();

  const uint32_t buffersReleased = uint32_t(s.lists.buffers.size());
  s.lists.buffers.clear();
  s.lists.retiredTextures.clear();

  if (s.newCombination) BuildPipelinesLocked("new combination");

  if (readback) {
    const auto* pixels = static_cast<const uint8_t*>(s.readback->map());
    if (!pixels) {
      Warn("plume: frame readback map failed");
    } else {
      if (s.resolveClosing && s.sw.scatter) s.framePixels.assign(pixels, pixels + kFrameBytes);
      if (!s.dumpSwitchRead) {
        s.dumpSwitchRead = true;
        if (const char* v = std::getenv("KV_PLUME_DUMP")) {
          s.dumpSet = true;
          s.dumpFrame = std::atoi(v);
        }
      }
      std::string path;
      if (s.dumpSet && n == uint32_t(s.dumpFrame)) {
        path = "plume_frame.bmp";
      } else if (s.meshDumpFrame) {
        char name[32];
        std::snprintf(name, sizeof name, "/mesh_%06u.bmp", n);
        path = s.sw.meshDumpFolder + name;
      }
      if (!path.empty() && WriteFrameBmp(path, pixels)) Warn("plume: wrote frame {} to {}", n, path);
      s.meshDumpFrame = false;
      if (n <= 8 || n % 300 == 0) {
        InspectFrame(s, n, pixels, buffersReleased, presented);
        LogConstantBlock("vertex", s.vertexConstants);
        LogConstantBlock("pixel", s.pixelConstants);
        if (s.droppedConstantRegions) {
          Warn("plume:   {} constant regions were dropped -- the pending list overflowed", s.droppedConstantRegions);
        }
      }
      s.readback->unmap();
    }
  }
  s.endFrameMs += MsSince(start);
}

void PresentOnly() {
  State& s = state();
  if (s.offscreenState != 1 || !s.targetInitialised || !EnsureSwapchainSized()) return;
  uint32_t index = 0;
  if (!s.swapChain->acquireTexture(s.acquireSemaphore.get(), &index)) return;
  RenderTexture* texture = s.swapChain->getTexture(index);
  if (!texture) return;
  RenderCommandList& l = *s.uploadList;
  l.begin();
  const bool blitted = RecordBlit(&l, texture, index, RenderTextureLayout::COPY_SOURCE);
  l.end();
  RenderCommandSemaphore* wait = s.acquireSemaphore.get();
  RenderCommandSemaphore* signal = s.presentSemaphore.get();
  const RenderCommandList* list = &l;
  // Without a blit the acquired texture is still handed back, so the acquire semaphore is consumed.
  s.queue->executeCommandLists(&list, 1, &wait, 1, &signal, 1, s.uploadFence.get());
  s.queue->waitForCommandFence(s.uploadFence.get());
  s.swapChain->present(index, &signal, 1);
  if (!blitted) return;
  ++s.presents;
  ++s.presentsFromClosedFrame;
  PumpWindowMessages();
}

void OnSwap() {
  if (!SwitchOn() || !state().ready) return;
  std::lock_guard lock(RendererMutex());
  State& s = state();
  if (!s.ready) return;
  ++s.guestSwaps;
  if (s.frameOpen) {
    EndFrame(true);
  } else if (s.sw.swapPresent) {
    PresentOnly();
  }
}

void SetImGuiDrawer(rex::ui::ImGuiDrawer* drawer) {
  std::lock_guard lock(RendererMutex());
  // Detaching is told only when a drawer really leaves a running renderer (not at the teardown of a
  // start-up that never drew, nor after Shutdown, which lets go of the drawer itself).
  const bool detaches = !drawer && state().imguiDrawer && state().ready;
  state().imguiDrawer = drawer;
  if (drawer || detaches) {
    Warn("plume: SDK overlay {} -- settings/console will draw through the native renderer", drawer ? "attached" : "detached");
  }
}

void SetFrameUiCallback(std::function<void()> callback) {
  std::lock_guard lock(RendererMutex());
  state().frameUiCallback = std::move(callback);
}

}  // namespace kv_plume
