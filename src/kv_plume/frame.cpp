// Frame end and presentation: submit, copy, wait, present, release what the frame retired, and on
// some frames inspect and dump the pixels and log reports.

#include <string>
#include <utility>

#include "kv_plume/internal.h"
#include "rex/env.h"

namespace kv_plume {

using namespace plume;

namespace {

double MsSince(uint64_t startNs) { return double(NowNs() - startNs) / 1e6; }

// Stores the low `bytes` bytes of v lowest first by shifting, so the result does not depend on the
// host's byte order: PutLE(p, 54, 4) writes 54, 0, 0, 0.
void PutLE(uint8_t* p, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) p[i] = uint8_t(v >> (8 * i));
}

// Writes the frame as a 32-bit top-down Windows bitmap; false when the file cannot be opened.
bool WriteFrameBmp(const std::string& path, const uint8_t* pixels) {
  // Bytes not set below stay zero, which in a bitmap header means, among other things,
  // uncompressed pixels.
  uint8_t header[54] = {'B', 'M'};
  // The pixels start at byte 54: a 14-byte file header, then a 40-byte info header. The file size
  // counts both headers and the pixels.
  PutLE(header + 2, 54 + kFrameBytes, 4);
  PutLE(header + 10, 54, 4);
  PutLE(header + 14, 40, 4);
  PutLE(header + 18, kFrameWidth, 4);
  // A negative height marks the rows as running from top to bottom, the order of the read-back.
  // 720 is stored as 0xFFFFFD30.
  PutLE(header + 22, uint32_t(-int32_t(kFrameHeight)), 4);
  PutLE(header + 26, 1, 2);
  PutLE(header + 28, 32, 2);
  PutLE(header + 34, kFrameBytes, 4);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  std::fwrite(header, 1, sizeof header, f);
  // Rows need no padding, since four-byte pixels already end each row on a four-byte boundary. The
  // target's blue, green, red, alpha order is also the bitmap's.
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
    // The count goes on past six, so the log gives the true total while listing only the first six
    // registers.
    if (++nonZero <= 6) listed += fmt::format("c{}=({:.3f},{:.3f},{:.3f},{:.3f}) ", i, c[0], c[1], c[2], c[3]);
  }
  Warn("plume:   {} constants -- {} of {} registers non-zero; {}", name, nonZero, 256, nonZero ? listed : "ALL ZERO");
}

// Logs the totals gathered since the last report and starts them again. EndFrame calls it before
// adding the closing frame's own wait, present and total times, so those fall into the next
// window.
void TimingReport(State& s) {
  const FrameTiming& t = s.timing;
  const RecordProfile& p = s.prof;
  const uint64_t now = NowNs();
  const double wall = t.lastReportNs ? double(now - t.lastReportNs) / 1e6 : 0.0;
  // 300 frames times 1000 ms: a wall time of 5000 ms gives 60 fps. With no earlier report wall is
  // zero, and the rate is given as zero instead of dividing by it.
  const double fps = wall != 0.0 ? 300000.0 / wall : 0.0;
  const double gpuPct = t.endFrameMs != 0.0 ? t.gpuWaitMs * 100.0 / t.endFrameMs : 0.0;
  const double ourWork = t.endFrameMs - t.gpuWaitMs - t.presentMs;
  const double guestRest = wall - t.endFrameMs - t.scatterMs - t.recordMs;
  Warn("plume: timing over 300 frames -- wall {:.0f}ms ({:.1f}fps), endframe {:.0f}ms (of which GPU-wait {:.0f}ms = "
       "{:.0f}%, present {:.0f}ms, our work {:.0f}ms), scatter {:.0f}ms ({} scatters), record {:.0f}ms, guest+rest "
       "{:.0f}ms; {} binds served from the mirror ({} a generation late); {} presents ({} of them from an "
       "already-closed frame) for {} guest Swaps",
       wall, fps, t.endFrameMs, t.gpuWaitMs, gpuPct, t.presentMs, ourWork, t.scatterMs, t.scatters, t.recordMs,
       guestRest, t.mirrorBinds, t.mirrorBindsLate, t.presents, t.presentsFromClosedFrame, t.guestSwaps);
  if (s.sw.prof) {
    const double rest = t.recordMs - p.vertexMs - p.vertexBufferMs - p.textureMs - p.constantMs - p.commandMs;
    Warn("plume: record breakdown over 300 frames -- vtx {:.0f}ms, vbuf {:.0f}ms, tex {:.0f}ms (probe {:.0f}ms in {} "
         "calls), cb {:.0f}ms, cmd {:.0f}ms, rest {:.0f}ms; arena {} chunks, {} KB used at this frame's peak",
         p.vertexMs, p.vertexBufferMs, p.textureMs, p.probeMs, p.probeCalls, p.constantMs, p.commandMs, rest,
         s.draw.arenaChunks, s.draw.arenaPeak / 1024);
  }
  s.timing = {};
  // Set after the reset, which would otherwise wipe it; the next report measures its wall time
  // from here.
  s.timing.lastReportNs = now;
  s.prof = {};
}

// Tells an empty frame from a drawn one by counting the pixels that differ from the renderer's own
// clear colour, and among those the ones that are not black. Alpha plays no part.
void InspectFrame(State& s, uint32_t n, const uint8_t* pixels, uint32_t buffersReleased, bool presented) {
  uint32_t touched = 0, coloured = 0, first = 0;
  for (uint32_t i = 0; i < kFrameWidth * kFrameHeight; ++i) {
    const uint8_t* p = pixels + size_t(i) * 4;
    // Blue 24, green 16, red 16: the colour BeginFrame clears to, in the byte order of the
    // read-back. After a guest clear to another colour even untouched pixels count as touched.
    if (p[0] == 24 && p[1] == 16 && p[2] == 16) continue;
    ++touched;
    if (p[0] || p[1] || p[2]) {
      // Packs the first coloured pixel as red, green, blue: bytes 1, 2, 3 in memory give
      // 0x00030201.
      if (coloured++ == 0) first = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    }
  }
  const char* suffix = presented ? ", presented" : s.swap.chain ? ", not presented (mid-frame resolve)" : "";
  Warn("plume: FRAME {} -- {} draws recorded ({} skipped, {} dropped for want of a pipeline so far), {} buffers; {} "
       "of {} pixels touched, {} with colour, first {:08X}{}",
       n, s.frame.drawsRecorded, s.frame.drawsSkipped, s.frame.drawsDroppedNoPipeline, buffersReleased, touched,
       kFrameWidth * kFrameHeight, coloured, first, suffix);
}

}  // namespace

// Closes the open frame, if there is one: finishes its list, submits it, waits for the list the
// next frame will use, and presents when a swapchain texture was acquired. The wait has to come
// before anything retired is released or a list is begun again.
void EndFrame(bool present) {
  State& s = state();
  FrameState& f = s.frame;
  SwapChainState& swap = s.swap;
  if (!f.open) return;
  const uint64_t start = NowNs();
  f.open = false;

  // Give the overlay source a chance to make its textures while nothing can be recorded.
  if (s.overlay.imguiDrawer && !s.overlay.textureMade && BuildImGuiPass()) {
    rex::ui::AppUIDrawContext context(nullptr, kFrameWidth, kFrameHeight);
    s.overlay.imguiDrawer->Draw(context);
  }

  // Raised before use, so the number belongs to the frame now closing. MeshDumpDue, which runs
  // while the frame is still being recorded, adds one to get the same number.
  const uint32_t n = ++f.number;
  if (s.diag.meshDumpFile) {
    std::fclose(s.diag.meshDumpFile);
    s.diag.meshDumpFile = nullptr;
    ++s.diag.meshFramesDumped;
  }
  if (n % 300 == 0) TimingReport(s);
  // A read-back makes the CPU wait for this very frame, because the lists are then not swapped
  // below. It is therefore kept to the first eight frames, every 300th, mesh dumps and resolves
  // whose pixels are scattered.
  const bool readback = n < 9 || s.diag.meshDumpFrame || (s.sw.scatter && f.resolveClosing) || n % 300 == 0;

  RenderTexture* swapTexture = nullptr;
  uint32_t swapIndex = 0;
  // With swapPresent off, every closing frame tries to present, whatever the caller asked for. If
  // no texture can be acquired, swapTexture stays null and the frame is submitted without
  // semaphores.
  if ((present || !s.sw.swapPresent) && EnsureSwapchainSized() &&
      swap.chain->acquireTexture(swap.acquireSemaphore.get(), &swapIndex)) {
    swapTexture = swap.chain->getTexture(swapIndex);
  }
  RenderCommandList& l = *f.list;
  // What reads the target below reads the frame: while it is in the mirror alone, it is copied back.
  if (swapTexture || readback) RestoreTargetFromMirror(l);
  // This plain pointer keeps naming the image that holds the frame, even after a trade below has
  // made that image the mirror.
  RenderTexture* color = s.target.color.get();
  RenderTexture* mirror = f.resolveClosing ? s.textures.resolveMirror.get() : nullptr;
  // A resolve refreshes the mirror: still holding the frame, it is left as it is; otherwise the target
  // hands it its image once the reads below are recorded, or, when the two cannot trade, the frame is
  // copied into it.
  const bool trade = mirror && !s.target.inMirror && s.target.mirrorFramebuffer;
  if (mirror && !s.target.inMirror && !trade) {
    l.barriers(RenderBarrierStage::COPY, {{color, RenderTextureLayout::COPY_SOURCE},
                                          {mirror, RenderTextureLayout::COPY_DEST}});
    l.copyTexture(mirror, color);
    l.barriers(RenderBarrierStage::GRAPHICS, {mirror, RenderTextureLayout::SHADER_READ});
  } else {
    // Both branches leave the colour image as a copy source, the layout the blit is told to expect
    // and the read-back copies from.
    l.barriers(RenderBarrierStage::COPY, {color, RenderTextureLayout::COPY_SOURCE});
  }
  bool blitted = false;
  if (swapTexture) blitted = RecordBlit(&l, swapTexture, swapIndex, RenderTextureLayout::COPY_SOURCE);
  if (readback) {
    l.copyTextureRegion(RenderTextureCopyLocation::PlacedFootprint(s.target.readback.get(),
                                                                   RenderFormat::B8G8R8A8_UNORM, kFrameWidth,
                                                                   kFrameHeight, 1, kFrameWidth),
                        RenderTextureCopyLocation::Subresource(color));
  }
  if (trade && TradeTargetAndMirror()) {
    // After the trade `color` is the new mirror's image, so it is the one made readable by
    // shaders. BeginFrame moves the new target to its own layout.
    l.barriers(RenderBarrierStage::GRAPHICS, {color, RenderTextureLayout::SHADER_READ});
  } else if (trade) {
    // The trade can still be refused, when only one of the two blit texture sets exists. The frame
    // is then copied, and target and mirror keep their images.
    l.barriers(RenderBarrierStage::COPY, {mirror, RenderTextureLayout::COPY_DEST});
    l.copyTexture(mirror, color);
    l.barriers(RenderBarrierStage::GRAPHICS, {mirror, RenderTextureLayout::SHADER_READ});
  }
  if (mirror) {
    ++s.textures.mirrorRefreshes;
    s.target.matchesMirror = true;
  }
  l.end();

  const RenderCommandList* submitted = &l;
  if (swapTexture) {
    RenderCommandSemaphore* wait = swap.acquireSemaphore.get();
    RenderCommandSemaphore* signal = swap.presentSemaphore.get();
    // The GPU starts once the acquired texture is free and signals when the list is done; the
    // present below waits for that signal.
    s.gpu.queue->executeCommandLists(&submitted, 1, &wait, 1, &signal, 1, f.fence.get());
  } else {
    s.gpu.queue->executeCommandLists(&submitted, 1, nullptr, 0, nullptr, 0, f.fence.get());
  }
  f.pending = true;

  // Sets the list just submitted aside and takes up the other one with its fence, pending flag and
  // retired resources. If frame 5 went out on list A, the wait below is for frame 4 on list B, and
  // frame 6 records into B. A read-back frame does not swap, since its own pixels are needed
  // below.
  if (s.sw.ring && !readback) {
    std::swap(f.list, f.altList);
    std::swap(f.fence, f.altFence);
    f.pending = f.altPending;
    f.altPending = true;
    std::swap(f.lists, f.altLists);
  }

  const uint64_t waitStart = NowNs();
  // Not pending means nothing was submitted on this fence since the last wait, as when the
  // alternate list is first taken up.
  if (f.pending) {
    s.gpu.queue->waitForCommandFence(f.fence.get());
    f.pending = false;
  }
  s.timing.gpuWaitMs += MsSince(waitStart);

  bool presented = false;
  if (swapTexture) {
    const uint64_t presentStart = NowNs();
    RenderCommandSemaphore* wait = swap.presentSemaphore.get();
    // A blit that could not be recorded leaves nothing to show, but the acquired texture must still go
    // back to the chain so the semaphores stay paired.
    presented = swap.chain->present(swapIndex, &wait, 1) && blitted;
    ++s.timing.presents;
    s.timing.presentMs += MsSince(presentStart);
  }
  PumpWindowMessages();

  // Counted before the lists are emptied, for the frame report further down.
  const uint32_t buffersReleased = uint32_t(f.lists.buffers.size());
  f.lists.buffers.clear();
  f.lists.retiredTextures.clear();
  f.lists.retiredSets.clear();
  // The list the next frame records into has finished on the GPU: begin it now, so the first draw of
  // that frame does not pay for resetting what it recorded before.
  f.list->begin();
  // Tells BeginFrame that the list is already begun, so that it does not begin it a second time.
  f.listBegun = true;

  if (s.draw.newCombination) BuildPipelinesLocked("new combination");

  if (readback) {
    // The buffer holds this frame, because a read-back keeps the lists unswapped and the wait
    // above was for its own fence.
    const auto* pixels = static_cast<const uint8_t*>(s.target.readback->map());
    if (!pixels) {
      Warn("plume: frame readback map failed");
    } else {
      if (f.resolveClosing && s.sw.scatter) f.pixels.assign(pixels, pixels + kFrameBytes);
      Diagnostics& diag = s.diag;
      // The environment is read once, on the first frame that is read back; later changes to it
      // have no effect. The dump itself is also considered only on frames that are read back.
      if (!diag.dumpSwitchRead) {
        diag.dumpSwitchRead = true;
        diag.dumpSet = rex::env::Present("KV_PLUME_DUMP");
        diag.dumpFrame = rex::env::Int("KV_PLUME_DUMP", 0);
      }
      std::string path;
      // The frame chosen through the environment goes before a mesh dump due on the same frame, so
      // at most one bitmap is written.
      if (diag.dumpSet && n == uint32_t(diag.dumpFrame)) {
        path = "plume_frame.bmp";
      } else if (diag.meshDumpFrame) {
        char name[32];
        std::snprintf(name, sizeof name, "/mesh_%06u.bmp", n);
        path = s.sw.meshDumpFolder + name;
      }
      if (!path.empty() && WriteFrameBmp(path, pixels)) Warn("plume: wrote frame {} to {}", n, path);
      diag.meshDumpFrame = false;
      if (n <= 8 || n % 300 == 0) {
        const DrawPath& d = s.draw;
        InspectFrame(s, n, pixels, buffersReleased, presented);
        LogConstantBlock("vertex", d.vertexConstants);
        LogConstantBlock("pixel", d.pixelConstants);
        if (d.droppedConstantRegions) {
          Warn("plume:   {} constant regions were dropped -- the pending list overflowed", d.droppedConstantRegions);
        }
      }
      s.target.readback->unmap();
    }
  }
  s.timing.endFrameMs += MsSince(start);
}

// Shows the last finished frame again when a guest swap comes with no frame open. It records into
// the upload list and waits on the upload fence at once, so the frame lists and their pending
// flags are left alone.
void PresentOnly() {
  State& s = state();
  SwapChainState& swap = s.swap;
  if (s.target.offscreenState != 1 || !s.target.initialised || !EnsureSwapchainSized()) return;
  uint32_t index = 0;
  // Nothing has been acquired on this path, so there is nothing to hand back.
  if (!swap.chain->acquireTexture(swap.acquireSemaphore.get(), &index)) return;
  RenderTexture* texture = swap.chain->getTexture(index);
  if (!texture) return;
  RenderCommandList& l = *s.gpu.uploadList;
  l.begin();
  // After a trade the target owns the mirror's former image, and the finished frame is in the
  // mirror until it is copied back.
  RestoreTargetFromMirror(l);
  const bool blitted = RecordBlit(&l, texture, index, RenderTextureLayout::COPY_SOURCE);
  l.end();
  RenderCommandSemaphore* wait = swap.acquireSemaphore.get();
  RenderCommandSemaphore* signal = swap.presentSemaphore.get();
  const RenderCommandList* list = &l;
  // Without a blit the acquired texture is still handed back, so the acquire semaphore is consumed.
  s.gpu.queue->executeCommandLists(&list, 1, &wait, 1, &signal, 1, s.gpu.uploadFence.get());
  s.gpu.queue->waitForCommandFence(s.gpu.uploadFence.get());
  swap.chain->present(index, &signal, 1);
  // Only presents that carried a picture are counted here, whereas EndFrame counts each present it
  // attempts.
  if (!blitted) return;
  ++s.timing.presents;
  ++s.timing.presentsFromClosedFrame;
  PumpWindowMessages();
}

// Checks readiness first without the lock, to leave cheaply, and again under it, since the state
// may have changed while waiting. An open frame is ended and presented; otherwise the last one is
// shown again, unless swapPresent is off, when EndFrame already presents at each close.
void OnSwap() {
  if (!SwitchOn() || !state().run.ready) return;
  std::lock_guard lock(RendererMutex());
  State& s = state();
  if (!s.run.ready) return;
  ++s.timing.guestSwaps;
  if (s.frame.open) {
    EndFrame(true);
  } else if (s.sw.swapPresent) {
    PresentOnly();
  }
}

void SetImGuiDrawer(rex::ui::ImGuiDrawer* drawer) {
  std::lock_guard lock(RendererMutex());
  // Detaching is told only when a drawer really leaves a running renderer (not at the teardown of a
  // start-up that never drew, nor after Shutdown, which lets go of the drawer itself).
  const bool detaches = !drawer && state().overlay.imguiDrawer && state().run.ready;
  // Assigned only after `detaches` is worked out, which needs the drawer that was there before.
  state().overlay.imguiDrawer = drawer;
  if (drawer || detaches) {
    Warn("plume: SDK overlay {} -- settings/console will draw through the native renderer", drawer ? "attached" : "detached");
  }
}

// Takes the same lock as OnSwap, so the callback is not replaced while a swap is being handled.
void SetFrameUiCallback(std::function<void()> callback) {
  std::lock_guard lock(RendererMutex());
  state().overlay.frameUiCallback = std::move(callback);
}

}  // namespace kv_plume
