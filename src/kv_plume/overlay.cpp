// Overlay drawer: the runtime's Dear ImGui output drawn over the blitted frame.

#include <cstring>
#include <mutex>
#include <set>

#include "kv_plume/internal.h"

namespace kv_plume {

using namespace plume;

namespace {

// Overlay textures are owned by the runtime, which may keep them past the renderer's teardown; the
// teardown releases their GPU objects while the device still exists.
std::mutex g_textureMutex;
// Holds raw pointers without owning the textures: each texture adds itself when constructed and
// removes itself when destroyed. Every access takes g_textureMutex.
std::set<PlumeImGuiTexture*> g_liveTextures;

}  // namespace

PlumeImGuiTexture::PlumeImGuiTexture(uint32_t width, uint32_t height, uint32_t filter)
    : rex::ui::ImmediateTexture(width, height), filter(filter) {
  // Registering under the lock keeps the set from changing while ReleaseOverlayTextures walks it.
  std::lock_guard lock(g_textureMutex);
  g_liveTextures.insert(this);
}

// Leaves the live set before dropping its GPU objects, with the lock held throughout, so the
// teardown cannot reach a half-destroyed texture. After a teardown both pointers are already null
// and the resets do nothing.
PlumeImGuiTexture::~PlumeImGuiTexture() {
  std::lock_guard lock(g_textureMutex);
  g_liveTextures.erase(this);
  // The descriptor set refers to the texture, so it goes first; ReleaseOverlayTextures keeps the
  // same order.
  set.reset();
  texture.reset();
}

// Empties the textures but leaves the objects alive and registered, since their owner still holds
// them. Draw sees the null descriptor set of such a texture and uses the white one in its place.
void ReleaseOverlayTextures() {
  std::lock_guard lock(g_textureMutex);
  for (PlumeImGuiTexture* t : g_liveTextures) {
    t->set.reset();
    t->texture.reset();
  }
}

PlumeImmediateDrawer::~PlumeImmediateDrawer() { white_.reset(); }

// Builds the overlay's shaders, layout, samplers and pipeline once. The pipeline is created last,
// so its presence proves that the rest exists and later calls return at once. After a failure it
// stays null, and the next call starts over.
bool BuildImGuiPass() {
  State& s = state();
  OverlayState& o = s.overlay;
  if (o.pipeline) return true;
  if (!s.gpu.device) return false;
  RenderDevice& dev = *s.gpu.device;
  const bool spirv = s.gpu.shaderFormat == 2;
  o.vs = CreateEmbeddedShader(kOverlayVsSpirv, kOverlayVsSpirv_size, "main_vs");
  o.ps = CreateEmbeddedShader(kOverlayPsSpirv, kOverlayPsSpirv_size, "main_ps");
  if (!o.vs || !o.ps) {
    Warn("plume: overlay shaders failed to load as {}", spirv ? "SPIR-V" : "DXIL");
    return false;
  }
  const RenderDescriptorSetDesc textureSet = DescriptorSetDesc(RenderDescriptorRangeType::TEXTURE);
  const RenderDescriptorSetDesc samplerSet = DescriptorSetDesc(RenderDescriptorRangeType::SAMPLER);
  RenderPipelineLayoutDesc layout;
  layout.descriptorSetDescs = {textureSet, samplerSet};
  // Sets 0 and 1 hold the texture and the sampler, so the vertex shader's transform takes binding
  // 0 of the next space, 2. Begin fills it.
  layout.pushConstantRanges.push_back({0, 2, 0, sizeof(ImGuiTransform), RenderShaderStageFlag::VERTEX});
  layout.allowInputLayout = true;
  o.layout = dev.createPipelineLayout(layout);
  o.linearSet = dev.createDescriptorSet(samplerSet);
  o.nearestSet = dev.createDescriptorSet(samplerSet);
  RenderSamplerDesc linear;
  linear.addressU = linear.addressV = linear.addressW = RenderTextureAddressMode::CLAMP;
  RenderSamplerDesc nearest = linear;
  nearest.minFilter = nearest.magFilter = RenderFilter::NEAREST;
  o.linearSampler = dev.createSampler(linear);
  o.nearestSampler = dev.createSampler(nearest);
  if (!o.layout || !o.linearSet || !o.nearestSet || !o.linearSampler || !o.nearestSampler) {
    Warn("plume: overlay layout/samplers failed");
    return false;
  }
  // The sampler sets are written once here; Draw only picks one of them by the texture's filter.
  o.linearSet->setSampler(0, o.linearSampler.get());
  o.nearestSet->setSampler(0, o.nearestSampler.get());

  RenderGraphicsPipelineDesc p;
  p.pipelineLayout = o.layout.get();
  p.vertexShader = o.vs.get();
  p.pixelShader = o.ps.get();
  p.inputSlots.push_back({0, sizeof(rex::ui::ImmediateVertex), RenderInputSlotClassification::PER_VERTEX_DATA});
  // Offsets follow the vertex: two floats of position at 0, two floats of texture coordinate at 8,
  // four colour bytes at 16. A change to ImmediateVertex must be repeated here, as only the stride
  // follows by itself.
  p.inputElements = {{"POSITION", 0, 0, RenderFormat::R32G32_FLOAT, 0, 0},
                     {"TEXCOORD", 0, 1, RenderFormat::R32G32_FLOAT, 0, 8},
                     {"COLOR", 0, 2, RenderFormat::R8G8B8A8_UNORM, 0, 16}};
  p.primitiveTopology = RenderPrimitiveTopology::TRIANGLE_LIST;
  p.cullMode = RenderCullMode::NONE;
  p.frontFaceClockwise = true;
  p.depthClipEnabled = false;
  p.renderTargetFormat[0] = RenderFormat::B8G8R8A8_UNORM;
  p.renderTargetCount = 1;
  // Colour is blended by source alpha, while alpha uses ONE so that coverage accumulates. Source
  // alpha 0.25 over an opaque pixel gives 0.25 + 0.75 * 1 = 1, so the frame stays opaque;
  // SRC_ALPHA there would give 0.8125.
  RenderBlendDesc& b = p.renderTargetBlend[0];
  b.blendEnabled = true;
  b.srcBlend = RenderBlend::SRC_ALPHA;
  b.dstBlend = RenderBlend::INV_SRC_ALPHA;
  b.blendOp = RenderBlendOperation::ADD;
  b.srcBlendAlpha = RenderBlend::ONE;
  b.dstBlendAlpha = RenderBlend::INV_SRC_ALPHA;
  b.blendOpAlpha = RenderBlendOperation::ADD;
  b.renderTargetWriteMask = RenderColorWriteEnable::ALL;
  o.pipeline = dev.createGraphicsPipeline(p);
  if (!o.pipeline) {
    Warn("plume: overlay pipeline creation failed");
    return false;
  }
  Warn("plume: overlay pass ready -- the SDK's ImGui (settings/console) draws through the native renderer");
  return true;
}

// Uploads tightly packed RGBA bytes through a staging buffer and waits for the GPU before
// returning. Returns null on missing data, a zero dimension, or a failed allocation. The pixels
// are copied, so the caller may free them afterwards.
std::unique_ptr<rex::ui::ImmediateTexture> PlumeImmediateDrawer::CreateTexture(uint32_t width, uint32_t height,
                                                                           rex::ui::ImmediateTextureFilter filter,
                                                                           bool, const uint8_t* data) {
  State& s = state();
  OverlayState& o = s.overlay;
  if (!data || !s.gpu.device || !s.gpu.uploadList || width == 0 || height == 0) return nullptr;
  // The upload list may itself be recording the blit of a Swap without a frame; it cannot take an
  // upload in the middle of that.
  if (o.list == s.gpu.uploadList.get()) return nullptr;
  auto t = std::make_unique<PlumeImGuiTexture>(width, height, uint32_t(filter));
  RenderDevice& dev = *s.gpu.device;
  t->texture = dev.createTexture(RenderTextureDesc::Texture2D(width, height, 1, RenderFormat::R8G8B8A8_UNORM));
  if (!t->texture) return nullptr;
  // Rows in the staging buffer are pitch bytes apart, while the source rows are width * 4 apart,
  // hence the copy row by row.
  const uint32_t pitch = OverlayRowPitch(width);
  std::unique_ptr<RenderBuffer> staging = dev.createBuffer(RenderBufferDesc::UploadBuffer(uint64_t(height) * pitch));
  auto* mapped = staging ? static_cast<uint8_t*>(staging->map()) : nullptr;
  if (!mapped) return nullptr;
  for (uint32_t y = 0; y < height; ++y) std::memcpy(mapped + size_t(y) * pitch, data + size_t(y) * width * 4, width * 4);
  staging->unmap();
  RenderCommandList& l = *s.gpu.uploadList;
  l.begin();
  l.barriers(RenderBarrierStage::COPY, {t->texture.get(), RenderTextureLayout::COPY_DEST});
  // The footprint takes its row length in texels, so the byte pitch is divided by the 4 bytes of
  // an RGBA8 texel.
  l.copyTextureRegion(RenderTextureCopyLocation::Subresource(t->texture.get()),
                      RenderTextureCopyLocation::PlacedFootprint(staging.get(), RenderFormat::R8G8B8A8_UNORM, width,
                                                                 height, 1, pitch / 4));
  l.barriers(RenderBarrierStage::GRAPHICS, {t->texture.get(), RenderTextureLayout::SHADER_READ});
  l.end();
  s.gpu.queue->executeCommandLists(&l, s.gpu.uploadFence.get());
  // The staging buffer dies at the end of this function and the upload list is reused by the next
  // texture, so the copy must have finished first.
  s.gpu.queue->waitForCommandFence(s.gpu.uploadFence.get());
  t->set = dev.createDescriptorSet(DescriptorSetDesc(RenderDescriptorRangeType::TEXTURE));
  if (!t->set) return nullptr;
  t->set->setTexture(0, t->texture.get(), RenderTextureLayout::SHADER_READ);
  o.textureMade = true;
  Warn("plume: overlay texture {}x{} ({})", width, height, t->filter == 1 ? "linear" : "nearest");
  return t;
}

// Sets what stays the same for the whole overlay: pipeline, layout, viewport and transform. Width
// and height are the overlay's own coordinate space; the viewport is in target pixels, so the two
// may differ. Without a list nothing is recorded, here or in the calls that follow.
void PlumeImmediateDrawer::Begin(rex::ui::UIDrawContext& context, float width, float height) {
  rex::ui::ImmediateDrawer::Begin(context, width, height);
  State& s = state();
  OverlayState& o = s.overlay;
  RenderCommandList* l = o.list;
  if (!l) return;
  l->setPipeline(o.pipeline.get());
  l->setGraphicsPipelineLayout(o.layout.get());
  RenderViewport viewport;
  viewport.width = float(o.width);
  viewport.height = float(o.height);
  l->setViewports(viewport);
  l->setScissors(RenderRect{0, 0, int32_t(o.width), int32_t(o.height)});
  const ImGuiTransform xform = OverlayTransform(width, height, s.gpu.shaderFormat);
  l->setGraphicsPushConstants(0, &xform, 0, sizeof xform);
}

// Copies the batch into fresh upload buffers and binds them for the Draw calls that follow.
void PlumeImmediateDrawer::BeginDrawBatch(const rex::ui::ImmediateDrawBatch& batch) {
  State& s = state();
  OverlayState& o = s.overlay;
  RenderCommandList* l = o.list;
  if (!l) return;
  // Cleared first and set again only once an index buffer is bound, so a batch never inherits the
  // mode of the one before it.
  indexed_ = false;
  const uint32_t vertexBytes = batch.vertex_count * uint32_t(sizeof(rex::ui::ImmediateVertex));
  std::unique_ptr<RenderBuffer> vb =
      s.gpu.device->createBuffer(RenderBufferDesc::UploadBuffer(vertexBytes, RenderBufferFlag::VERTEX));
  if (!vb) return;
  void* mapped = vb->map();
  if (!mapped) return;
  std::memcpy(mapped, batch.vertices, vertexBytes);
  vb->unmap();
  const RenderInputSlot slot{0, sizeof(rex::ui::ImmediateVertex), RenderInputSlotClassification::PER_VERTEX_DATA};
  const RenderVertexBufferView view{RenderBufferReference(vb.get(), 0), vertexBytes};
  l->setVertexBuffers(0, &view, 1, &slot);
  // The GPU reads the buffer only when the list executes, so the frame's lists take ownership;
  // freeing it here would leave the recorded draws pointing at released memory.
  s.frame.lists.buffers.push_back(std::move(vb));
  if (!batch.indices || batch.index_count == 0) return;
  // Indices are 16 bits wide, matching R16_UINT below: six indices take 12 bytes.
  const uint32_t indexBytes = batch.index_count * 2;
  std::unique_ptr<RenderBuffer> ib =
      s.gpu.device->createBuffer(RenderBufferDesc::UploadBuffer(indexBytes, RenderBufferFlag::INDEX));
  void* mappedIndices = ib ? ib->map() : nullptr;
  if (!mappedIndices) return;
  std::memcpy(mappedIndices, batch.indices, indexBytes);
  ib->unmap();
  const RenderIndexBufferView iview{RenderBufferReference(ib.get(), 0), indexBytes, RenderFormat::R16_UINT};
  l->setIndexBuffer(&iview);
  s.frame.lists.buffers.push_back(std::move(ib));
  indexed_ = true;
}

// Records one triangle draw of the current batch, with its texture, sampler and scissor.
void PlumeImmediateDrawer::Draw(const rex::ui::ImmediateDraw& draw) {
  State& s = state();
  OverlayState& o = s.overlay;
  RenderCommandList* l = o.list;
  if (!l) return;
  if (draw.primitive_type != rex::ui::ImmediatePrimitiveType::kTriangles) {
    if (!o.lineWarned) {
      o.lineWarned = true;
      Warn("plume: overlay line draw skipped (no line pipeline)");
    }
    return;
  }
  // Null for a draw without a texture and for one of another type. Both fall back to a 1x1 white
  // texel, which is made on first need and kept in white_.
  auto* texture = dynamic_cast<const PlumeImGuiTexture*>(draw.texture);
  if (!texture || !texture->set) {
    if (!white_) {
      const uint8_t white[4] = {255, 255, 255, 255};
      white_ = CreateTexture(1, 1, rex::ui::ImmediateTextureFilter::kNearest, false, white);
    }
    // CreateTexture refuses while the overlay is recorded on the upload list; the draw is then
    // skipped and the next one tries again.
    if (!white_) return;
    texture = static_cast<const PlumeImGuiTexture*>(white_.get());
  }
  l->setGraphicsDescriptorSet(texture->set.get(), 0);
  l->setGraphicsDescriptorSet(texture->filter == 0 ? o.nearestSet.get() : o.linearSet.get(), 1);
  // Set for every draw, so the scissor of an earlier draw does not carry over to one that has
  // none.
  RenderRect rect{0, 0, int32_t(o.width), int32_t(o.height)};
  if (draw.scissor) {
    uint32_t left, top, width, height;
    if (!ScissorToRenderTarget(draw, left, top, width, height)) return;
    // From origin and size to edges: left 10 and width 100 give a right edge of 110.
    rect = {int32_t(left), int32_t(top), int32_t(left + width), int32_t(top + height)};
  }
  l->setScissors(rect);
  if (indexed_) {
    l->drawIndexedInstanced(draw.count, 1, draw.index_offset, int32_t(draw.base_vertex), 0);
  } else {
    l->drawInstanced(draw.count, 1, draw.base_vertex, 0);
  }
}

// Maps overlay coordinates to clip space as a scale and an offset. With a width of 1280, x 0 gives
// -1 and x 1280 gives 1. For SPIR-V (format 2) y 0 gives -1, the top in Vulkan; otherwise y is
// negated and y 0 gives 1. Neither size may be zero.
ImGuiTransform OverlayTransform(float width, float height, uint32_t shaderFormat) {
  if (shaderFormat == 2) return {{2.0f / width, 2.0f / height}, {-1.0f, -1.0f}};
  return {{2.0f / width, -2.0f / height}, {-1.0f, 1.0f}};
}

std::unique_ptr<rex::ui::ImmediateDrawer> CreateImmediateDrawer() {
  Warn("plume: detached-mode ImmediateDrawer created for the SDK overlay");
  return std::make_unique<PlumeImmediateDrawer>();
}

}  // namespace kv_plume
