// The present blit: the 1280 x 720 frame target drawn, scaled and letterboxed, into a swap-chain
// texture, with the overlay over it.

#include <algorithm>

#include "kv_plume/internal.h"

namespace kv_plume {

using namespace plume;

namespace {

// Puts the frame target onto a swap-chain texture. BuildBlit makes the pass objects once and must
// have succeeded before RecordBlit, which otherwise returns false. RecordBlit either copies the
// frame, when ShowsFrameAsIs finds the same size and format, or draws it into the box FitFrame
// computes. Both paths then draw the overlay on top, leave the texture ready to present and return
// the frame target to the layout the caller named.
RenderSamplerDesc ClampedLinearSampler() {
  RenderSamplerDesc d;
  d.addressU = d.addressV = d.addressW = RenderTextureAddressMode::CLAMP;
  return d;
}

// The overlay over the frame, into the swap-chain texture the list renders to.
void DrawOverlay(RenderCommandList* list, const SwapChainState& swap) {
  OverlayState& overlay = state().overlay;
  if (!overlay.imguiDrawer || !BuildImGuiPass()) return;
  // The callback runs before this pass sets the list and size in the overlay state.
  if (overlay.frameUiCallback) overlay.frameUiCallback();
  // The list is borrowed for the length of Draw and cleared afterwards, so the shared state never
  // keeps a pointer to a list that has moved on.
  overlay.list = list;
  overlay.width = swap.chain->getWidth();
  overlay.height = swap.chain->getHeight();
  rex::ui::AppUIDrawContext context(nullptr, overlay.width, overlay.height);
  overlay.imguiDrawer->Draw(context);
  overlay.list = nullptr;
}

}  // namespace

bool ShowsFrameAsIs(const RenderTexture& texture) {
  const RenderTextureDesc& shown = texture.getDesc();
  const RenderTexture* frame = state().target.color.get();
  // A texture copy neither scales nor converts, so size and format must both match. A depth of 0
  // or 1 counts as a flat texture.
  return frame && shown.width == kFrameWidth && shown.height == kFrameHeight && shown.depth <= 1 &&
         shown.format == frame->getDesc().format;
}

std::unique_ptr<RenderShader> CreateEmbeddedShader(const uint8_t* spirv, size_t spirvSize, const char* entry) {
  const DeviceState& gpu = state().gpu;
  const auto format = RenderShaderFormat(gpu.shaderFormat);
  if (gpu.shaderFormat == 2) return gpu.device->createShader(spirv, spirvSize, entry, format);
  return gpu.device->createShader(kDxilPlaceholder, sizeof kDxilPlaceholder, entry, format);
}

bool BuildBlit() {
  State& s = state();
  BlitPass& b = s.blit;
  // The pipeline is made last, so having it means everything before it exists. After a failure the
  // next call starts over and replaces whatever was made.
  if (b.pipeline) return true;
  RenderDevice& dev = *s.gpu.device;
  const bool spirv = s.gpu.shaderFormat == 2;
  b.vs = CreateEmbeddedShader(kBlitVsSpirv, kBlitVsSpirv_size, "main_vs");
  b.ps = CreateEmbeddedShader(kBlitPsSpirv, kBlitPsSpirv_size, "main_ps");
  if (!b.vs || !b.ps) {
    Warn("plume: blit shaders failed to load as {} (vs={} ps={})", spirv ? "SPIR-V" : "DXIL", bool(b.vs), bool(b.ps));
    return false;
  }
  const RenderDescriptorSetDesc textureSet = DescriptorSetDesc(RenderDescriptorRangeType::TEXTURE);
  const RenderDescriptorSetDesc samplerSet = DescriptorSetDesc(RenderDescriptorRangeType::SAMPLER);
  RenderPipelineLayoutDesc layout;
  // The order fixes the set numbers: the texture is set 0 and the sampler set 1, as RecordBlit
  // binds them.
  layout.descriptorSetDescs = {textureSet, samplerSet};
  b.layout = dev.createPipelineLayout(layout);
  b.textureSet = dev.createDescriptorSet(textureSet);
  b.samplerSet = dev.createDescriptorSet(samplerSet);
  b.sampler = dev.createSampler(ClampedLinearSampler());
  if (!b.layout || !b.textureSet || !b.samplerSet || !b.sampler) {
    Warn("plume: blit layout/sets/sampler failed");
    return false;
  }
  b.samplerSet->setSampler(0, b.sampler.get());
  // The set names the target's image in SHADER_READ layout, so RecordBlit has to move the target
  // there before drawing.
  b.textureSet->setTexture(0, s.target.color.get(), RenderTextureLayout::SHADER_READ);
  // The mirror's image is the target's after the next resolve: it has a set of its own.
  if (s.textures.resolveMirror) {
    b.mirrorTextureSet = dev.createDescriptorSet(textureSet);
    // The mirror's set is optional: if it cannot be created it stays null and the build goes on.
    if (b.mirrorTextureSet) b.mirrorTextureSet->setTexture(0, s.textures.resolveMirror.get(), RenderTextureLayout::SHADER_READ);
  }

  RenderGraphicsPipelineDesc p;
  p.pipelineLayout = b.layout.get();
  p.vertexShader = b.vs.get();
  p.pixelShader = b.ps.get();
  p.primitiveTopology = RenderPrimitiveTopology::TRIANGLE_LIST;
  p.cullMode = RenderCullMode::NONE;
  // The pipeline is tied to this colour format, so the framebuffers it draws into must have it
  // too.
  p.renderTargetFormat[0] = RenderFormat::B8G8R8A8_UNORM;
  p.renderTargetCount = 1;
  b.pipeline = dev.createGraphicsPipeline(p);
  if (!b.pipeline) {
    Warn("plume: blit pipeline creation failed");
    return false;
  }
  Warn("plume: present blit ready -- the frame is DRAWN into the backbuffer, so the window may be any size");
  return true;
}

Letterbox FitFrame(float w, float h) {
  // The smaller ratio wins so that the whole frame fits. For 1920 x 1200 the ratios are 1.667 and
  // 1.5; 1.5 gives a 1920 x 1080 picture at x 0, y 60.
  const float scale = std::min(h / float(kFrameHeight), w / float(kFrameWidth));
  const float vw = float(kFrameWidth) * scale, vh = float(kFrameHeight) * scale;
  return {(w - vw) / 2.0f, (h - vh) / 2.0f, vw, vh};
}

bool RecordBlit(RenderCommandList* list, RenderTexture* texture, uint32_t index, RenderTextureLayout colorLayout) {
  State& s = state();
  const BlitPass& b = s.blit;
  const SwapChainState& swap = s.swap;
  // All checks come before the first command, so a false return leaves the list untouched.
  if (!list || !texture || !b.pipeline || index >= swap.framebuffers.size() || !swap.framebuffers[index]) {
    return false;
  }
  RenderTexture* color = s.target.color.get();
  if (ShowsFrameAsIs(*texture)) {
    // The frame fills the texture texel for texel: a copy shows the same pixels as the filtered draw
    // without a shaded pass over all of them, and nothing around it needs clearing.
    list->barriers(RenderBarrierStage::COPY, {{color, RenderTextureLayout::COPY_SOURCE},
                                              {texture, RenderTextureLayout::COPY_DEST}});
    list->copyTexture(texture, color);
    // The overlay is rendered into the texture through its framebuffer, so it must leave the copy
    // layout first.
    list->barriers(RenderBarrierStage::GRAPHICS, {texture, RenderTextureLayout::COLOR_WRITE});
    list->setFramebuffer(swap.framebuffers[index].get());
    DrawOverlay(list, swap);
    list->barriers(RenderBarrierStage::GRAPHICS, {texture, RenderTextureLayout::PRESENT});
    list->barriers(RenderBarrierStage::ALL, {color, colorLayout});
    return true;
  }
  const float width = float(swap.chain->getWidth()), height = float(swap.chain->getHeight());
  const Letterbox box = FitFrame(width, height);
  list->barriers(RenderBarrierStage::GRAPHICS, {color, RenderTextureLayout::SHADER_READ});
  list->barriers(RenderBarrierStage::GRAPHICS, {texture, RenderTextureLayout::COLOR_WRITE});
  list->setFramebuffer(swap.framebuffers[index].get());
  // Only the bars around the placed frame are cleared; a frame that fills the texture leaves none.
  if (box.x != 0.0f || box.y != 0.0f || box.width != width || box.height != height) {
    // The clear covers the whole texture and has to precede the draw, which then paints over all
    // but the bars.
    list->clearColor(0, RenderColor{0.0f, 0.0f, 0.0f, 1.0f});
  }
  list->setPipeline(b.pipeline.get());
  list->setGraphicsPipelineLayout(b.layout.get());
  list->setGraphicsDescriptorSet(b.textureSet.get(), 0);
  list->setGraphicsDescriptorSet(b.samplerSet.get(), 1);
  RenderViewport viewport;
  viewport.x = box.x;
  viewport.width = box.width;
  if (s.gpu.shaderFormat == 2) {
    viewport.y = box.y + box.height;  // flipped: SPIR-V's clip space has y down
    // The negative height turns the picture over: for a box at y 60 and 1080 high, the viewport
    // starts at 1140 and runs up to 60.
    viewport.height = -box.height;
  } else {
    viewport.y = box.y;
    viewport.height = box.height;
  }
  list->setViewports(viewport);
  // The scissor keeps top-down coordinates in both cases, and its edges are cut to whole pixels: a
  // 1000 x 700 texture has y 68.75 and height 562.5, giving edges 68 and 631.
  list->setScissors(RenderRect{int32_t(box.x), int32_t(box.y), int32_t(box.x + box.width), int32_t(box.y + box.height)});
  list->drawInstanced(3, 1, 0, 0);
  DrawOverlay(list, swap);
  list->barriers(RenderBarrierStage::GRAPHICS, {texture, RenderTextureLayout::PRESENT});
  list->barriers(RenderBarrierStage::ALL, {color, colorLayout});
  return true;
}

}  // namespace kv_plume
