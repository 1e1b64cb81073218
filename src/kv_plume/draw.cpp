// Draw recording: each captured guest draw becomes commands of the open frame. Vertex data is copied out
// of guest memory through the guest's vertex fetch constants, put into host byte order and uploaded;
// quad lists and fans are drawn through two prebuilt expansion index buffers.

#include <chrono>
#include <cstring>

#include "kv_guest_mem/kv_guest_mem.h"
#include "kv_plume/internal.h"
#include "rex/guest_access.h"
#include "rex/guest_range.h"

namespace kv_plume {

using namespace plume;

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Times a step into an accumulator when KV_PLUME_PROF is on.
class ProfTimer {
 public:
  explicit ProfTimer(double& into) : into_(state().sw.prof ? &into : nullptr) {
    if (into_) start_ = Clock::now();
  }
  ~ProfTimer() {
    if (into_) *into_ += MsSince(start_);
  }

 private:
  double* into_;
  Clock::time_point start_;
};

struct IndexPlan {
  uint32_t count = 0;
  const RenderBuffer* buffer = nullptr;
};

// Skips the rest of the draw; the message is given once per combination.
template <typename... Args>
void SkipDraw(KvPlumeCombination& c, spdlog::format_string_t<Args...> fmt, Args&&... args) {
  if (!c.skipWarned) {
    c.skipWarned = true;
    Warn(fmt, std::forward<Args>(args)...);
  }
  ++state().frame.drawsSkipped;
}

// The guest bytes of one input slot: N vertices of stride T from the draw's start vertex, read through
// the slot's vertex fetch constant. Null when any part of it is not readable guest memory.
const uint8_t* SlotSource(uint32_t device, uint32_t fetchConstant, uint32_t start, uint32_t count, uint32_t stride,
                          uint8_t* base, uint32_t* firstVertex) {
  if (count == 0 || stride == 0 || fetchConstant >= 96 || device == 0) return nullptr;
  const uint64_t bytes = uint64_t(count) * stride;
  const uint64_t span = (uint64_t(start) + count) * stride;
  if (bytes > kMaxSlotBytes || span > 0xFFFFFFFFull) return nullptr;
  const uint8_t* fetch = rex::GuestRangePointer(base, device + kVertexFetchOffset + fetchConstant * 8, 8);
  if (!fetch) return nullptr;
  const uint32_t physical = rex::LoadBE32(fetch) & ~3u;
  if (physical == 0) return nullptr;
  // The alias found is readable over the whole span, which holds the draw's vertices.
  const uint32_t address = kv_guest_mem::PhysicalToVirtual(physical, uint32_t(span));
  if (address == 0) return nullptr;
  *firstVertex = address + stride * start;
  return rex::HostPtr(base, *firstVertex);
}

// The byte-order conversions of a combination's attributes that change anything.
void PlanByteOrder(KvPlumeCombination& c) {
  c.byteOrder.clear();
  for (const VertexLayoutElement& e : c.attributes) {
    ByteOrderStep step;
    step.size = UploadByteOrder(e, step.map);
    bool identity = true, reverse = step.size % 4 == 0;
    for (uint32_t i = 0; i < step.size; ++i) {
      identity = identity && step.map[i] == i;
      reverse = reverse && step.map[i] == (i ^ 3);
    }
    if (step.size == 0 || identity) continue;
    step.fetchConstant = e.fetchConstant;
    step.offset = e.offset;
    step.reverseWords = reverse;
    c.byteOrder.push_back(step);
  }
  c.byteOrderKnown = true;
}

// Puts every element of the slot's vertices into host byte order, in place, attribute by attribute;
// an attribute stops at the first vertex whose bytes would end past the data.
void ConvertSlot(KvPlumeCombination& c, uint32_t fetchConstant, uint32_t count, uint32_t stride,
                 std::vector<uint8_t>& data) {
  if (!c.byteOrderKnown) PlanByteOrder(c);
  for (const ByteOrderStep& e : c.byteOrder) {
    if (e.fetchConstant != fetchConstant) continue;
    for (uint32_t v = 0; v < count; ++v) {
      const uint64_t p = e.offset + uint64_t(stride) * v;
      if (p + e.size > data.size()) break;
      uint8_t* bytes = &data[p];
      if (e.reverseWords) {
        for (uint32_t i = 0; i < e.size; i += 4) {
          uint32_t word;
          std::memcpy(&word, bytes + i, 4);
          word = __builtin_bswap32(word);
          std::memcpy(bytes + i, &word, 4);
        }
        continue;
      }
      uint8_t in[16];
      std::memcpy(in, bytes, e.size);
      for (uint32_t i = 0; i < e.size; ++i) bytes[i] = in[e.map[i]];
    }
  }
}

uint64_t GpuAddress(const UploadAlloc& a) { return a.buffer->getDeviceAddress() + a.offset; }

}  // namespace

void SnapshotDrawVertices(uint8_t* base) {
  State& s = state();
  if (!SwitchOn() || !s.run.ready || !base || !IsRenderThread()) return;
  DrawPath& d = s.draw;
  // Each accepted capture is recorded once.
  if (!d.captureValid) return;
  d.captureValid = false;
  if (d.vertexCount == 0) return;
  std::lock_guard lock(RendererMutex());
  if (!s.run.ready) return;
  auto it = s.shaders.entries.find(d.vsHash);
  if (it == s.shaders.entries.end() || !it->second.layoutKnown) {
    ++s.frame.drawsDroppedNoPipeline;
    return;
  }
  ShaderEntry& entry = it->second;
  FlushConstants(base);
  if (d.currentCombination != kNoCombination) {
    KvPlumeCombination& c = d.combos[d.currentCombination];
    if (c.pipelineState == 0 && !entry.layout.empty() &&
        (!c.attributesCopied || !VertexLayoutsEqual(c.attributes, entry.layout))) {
      c.attributes = entry.layout;
      c.attributesCopied = true;
      c.byteOrderKnown = false;
    }
    const Clock::time_point start = Clock::now();
    if (c.pipelineState == 1 && c.pipeline) {
      if (d.indexBuffersState != 1) {
        ++d.droppedNoIndexBuffers;
      } else if (!BeginFrame()) {
      } else if (s.frame.drawsRecorded >= kMaxDrawsPerFrame) {
        ++s.frame.drawsSkipped;
      } else {
        DrawIntoFrame(c, entry, base);
      }
    } else {
      ++s.frame.drawsDroppedNoPipeline;
    }
    s.timing.recordMs += MsSince(start);
  }
  // Whether the draw was recorded or not.
  VertexSnapshot(entry, d.startVertex, d.vertexCount, d.device, base);
}

void DrawIntoFrame(KvPlumeCombination& c, ShaderEntry& entry, uint8_t* base) {
  State& s = state();
  DrawPath& d = s.draw;
  const uint32_t S = d.startVertex, N = d.vertexCount;
  const uint32_t type = c.primitiveType;
  if (type != 4 && type != 5 && type != 6 && type != 13) {
    SkipDraw(c, "plume: topology {} ({}) not drawable yet -- draws skipped", type, PrimitiveTypeName(type));
    return;
  }
  IndexPlan plan;
  if (type == 5 || type == 13) {
    if (N < (type == 5 ? 3u : 4u)) return;
    // The expansion buffers serve vertices 0..4095; a longer draw would index past their end.
    if (N > kMaxExpandedVertices) {
      SkipDraw(c, "plume: {} draw of {} vertices skipped -- the expansion index buffers serve at most {}",
               PrimitiveTypeName(type), N, kMaxExpandedVertices);
      return;
    }
    plan.count = type == 5 ? 3 * N - 6 : (N / 4) * 6;
    plan.buffer = type == 5 ? d.fanIndices.get() : d.quadIndices.get();
    if (plan.count == 0 || !plan.buffer) return;
  } else if (N < 3) {
    return;
  }

  // Reused from draw to draw, so a draw allocates nothing on the host.
  std::vector<RenderVertexBufferView>& views = d.vertexViews;
  views.clear();
  uint32_t firstVertex = 0;
  FrameBindings& bound = d.bound;
  // A draw of one input slot places its vertices a whole number of vertices after those of the draw
  // before when it can, and draws from the buffer that draw bound.
  const bool oneStream = c.inputSlots.size() == 1 && s.sw.arena;
  if (d.vertexBytes.size() < c.inputSlots.size()) d.vertexBytes.resize(c.inputSlots.size());
  for (uint32_t i = 0; i < c.inputSlots.size(); ++i) {
    const uint32_t T = c.inputSlots[i].stride, F = c.slotFetchConstants[i];
    std::vector<uint8_t>& bytes = d.vertexBytes[i];
    {
      ProfTimer timer(s.prof.vertexMs);
      uint32_t slotFirst = 0;
      const uint8_t* src = SlotSource(d.device, F, S, N, T, base, &slotFirst);
      if (!src) {
        SkipDraw(c, "plume: draws skipped -- slot {} (fetch const {}, stride {}) has no readable vertex data", i, F, T);
        return;
      }
      bytes.assign(src, src + size_t(T) * N);
      ConvertSlot(c, F, N, T, bytes);
      if (i == 0) {
        firstVertex = slotFirst;
        if (MeshDumpDue()) MeshDumpDraw(c, d.currentCombination, entry, S, N, T, bytes, base);
        // Counted up only after the slot loop: a draw dropped later in it keeps the turn.
        if (c.recordedDraws <= 2) SlotZeroLogs(c, T, bytes, N, entry);
      }
    }
    ProfTimer timer(s.prof.vertexBufferMs);
    Step("createBuffer(vertex)");
    const UploadAlloc alloc =
        oneStream ? ArenaTakeInStride(bytes.size(), 16, bound.stream.stride == T ? bound.stream : VertexStream{})
                  : UploadTake(bytes.size(), 16, RenderBufferFlag::VERTEX);
    if (!alloc.host) return;
    std::memcpy(alloc.host, bytes.data(), bytes.size());
    RenderVertexBufferView view;
    view.buffer = RenderBufferReference(alloc.buffer, alloc.offset);
    view.size = uint32_t(bytes.size());
    views.push_back(view);
  }
  if (views.empty()) return;
  ++c.recordedDraws;
  if (!d.constantsCaptured) {
    if (!d.noConstantsWarned) {
      d.noConstantsWarned = true;
      Warn("plume: no shader constants captured yet -- draws would transform by whatever is in the buffer, so they are "
           "skipped");
    }
    ++s.frame.drawsSkipped;
    return;
  }

  if (s.diag.firstDrawTrace) FirstDrawLogs(base);

  // A draw that fills rectangles of whole pixels with one colour is recorded as the clear of them.
  if (ClassifyFlatFill(c, entry, d.vertexBytes, N, d.flatFill)) {
    if (!d.flatFillLogged) {
      d.flatFillLogged = true;
      Warn("plume: a draw of one colour over whole pixels of {} rectangle(s) is recorded as a clear of them (frame {})",
           d.flatFill.rects.size(), s.frame.number + 1);
    }
    ++d.flatFillsCleared;
    ++s.frame.drawsRecorded;
    RenderCommandList& l = *s.frame.list;
    if (!d.flatFill.rects.empty()) RestoreTargetFromMirror(l);
    for (const RenderRect& r : d.flatFill.rects) l.clearColor(0, d.flatFill.colour, &r);
    if (!d.flatFill.rects.empty()) s.target.matchesMirror = false;
    return;
  }

  UnitSlots slots;
  const RenderDescriptorSet* textureSet = nullptr;
  const RenderDescriptorSet* samplerSet = nullptr;
  {
    ProfTimer timer(s.prof.textureMs);
    const uint8_t unresolved = BindSamplerUnits(base, slots);
    if (!c.texturesLogged) {
      c.texturesLogged = true;
      TextureMessage(d.currentCombination, entry, slots.slot, unresolved);
    }
    textureSet = UnitTextureSet(slots);
    samplerSet = UnitSamplerSet(slots);
    if (!textureSet || !samplerSet) return;
  }
  // A draw of the frame just resolved back over the target, texel for texel, needs no shaded pass: put
  // back as it is it changes nothing and is left out; over the whole target it is a copy of the mirror,
  // upside down or not.
  const RedrawKind redraw = ClassifyRedraw(c, entry, slots, d.vertexBytes, N, base);
  if (redraw != RedrawKind::kDrawn) {
    if (!d.redrawLogged) {
      d.redrawLogged = true;
      Warn("plume: a draw of the resolved frame over the target, texel for texel, is {} (frame {})",
           redraw == RedrawKind::kLeavesTarget ? "left out -- it would change no pixel"
           : redraw == RedrawKind::kFlipsRows  ? "recorded as a copy of the frame with its rows upside down"
                                               : "recorded as a copy of the frame",
           s.frame.number + 1);
    }
    if (redraw == RedrawKind::kLeavesTarget) {
      ++d.redrawsLeftOut;
      return;
    }
    ++d.redrawsCopied;
    CopyMirror(redraw == RedrawKind::kFlipsRows, *s.frame.list);
    return;
  }
  // The draw covers part of the target at most: the rest of it must be the frame.
  RestoreTargetFromMirror(*s.frame.list);
  {
    // b0 and b1 are each uploaded again only when the guest changed one of its constants since.
    ProfTimer timer(s.prof.constantMs);
    const bool vertex = d.cbVertexVersion != d.vertexFlushes || !d.cbVertex.host;
    const bool pixel = d.cbPixelVersion != d.pixelFlushes || !d.cbPixel.host;
    if (vertex) d.cbVertex = UploadTake(sizeof d.vertexConstants, 256, RenderBufferFlag::CONSTANT);
    if (pixel) d.cbPixel = UploadTake(sizeof d.pixelConstants, 256, RenderBufferFlag::CONSTANT);
    if (!d.cbVertex.host || !d.cbPixel.host) {
      // Neither is kept, so the next draw uploads both again.
      d.cbVertex = {};
      d.cbPixel = {};
      Warn("plume: could not upload the shader constant buffers");
      return;
    }
    if (vertex) {
      std::memcpy(d.cbVertex.host, d.vertexConstants, sizeof d.vertexConstants);
      d.cbVertexVersion = d.vertexFlushes;
    }
    if (pixel) {
      std::memcpy(d.cbPixel.host, d.pixelConstants, sizeof d.pixelConstants);
      d.cbPixelVersion = d.pixelFlushes;
    }
  }
  ++s.frame.drawsRecorded;
  s.target.matchesMirror = false;

  {
    // Only what differs from what the frame's list already has bound is recorded.
    ProfTimer timer(s.prof.commandMs);
    RenderCommandList& l = *s.frame.list;
    if (DrawsUseDepth(c.depthKey)) RecordWaitingDepthClear();
    if (bound.pipeline != c.pipeline.get()) {
      Step("setPipeline");
      l.setPipeline(c.pipeline.get());
      bound.pipeline = c.pipeline.get();
    }
    if (!bound.layout) {
      Step("setGraphicsPipelineLayout");
      l.setGraphicsPipelineLayout(d.pipelineLayout.get());
      bound.layout = true;
    }
    // b0 and b1; b2, once the shaders' table of heap slots, stays empty: the shaders find each unit's
    // texture and sampler in the sets bound below.
    const uint64_t addresses[3] = {GpuAddress(d.cbVertex), GpuAddress(d.cbPixel), 0};
    if (s.gpu.shaderFormat == 2) {
      if (std::memcmp(addresses, bound.constants, sizeof addresses) != 0) {
        Step("setGraphicsPushConstants (3 CBV addresses)");
        l.setGraphicsPushConstants(0, addresses, 0, sizeof addresses);
        std::memcpy(bound.constants, addresses, sizeof addresses);
      }
    } else {
      Step("setGraphicsRootDescriptor x2");
      l.setGraphicsRootDescriptor(RenderBufferReference(d.cbVertex.buffer, d.cbVertex.offset), 0);
      l.setGraphicsRootDescriptor(RenderBufferReference(d.cbPixel.buffer, d.cbPixel.offset), 1);
    }
    // Each unit's texture in set 0 and its sampler in set 3, at the unit's index.
    if (bound.textures != textureSet || bound.samplers != samplerSet) {
      Step("setGraphicsDescriptorSet x2");
      if (bound.textures != textureSet) l.setGraphicsDescriptorSet(const_cast<RenderDescriptorSet*>(textureSet), 0);
      if (bound.samplers != samplerSet) l.setGraphicsDescriptorSet(const_cast<RenderDescriptorSet*>(samplerSet), 3);
      bound.textures = textureSet;
      bound.samplers = samplerSet;
    }
    if (!bound.viewport) {
      Step("setViewports/setScissors");
      RenderViewport viewport;
      viewport.width = float(kFrameWidth);
      viewport.height = float(kFrameHeight);
      l.setViewports(viewport);
      l.setScissors(RenderRect{0, 0, int32_t(kFrameWidth), int32_t(kFrameHeight)});
      bound.viewport = true;
    }
    // The vertex data starts at the draw's start vertex: vertex `baseVertex` of the bound stream.
    uint32_t baseVertex = 0;
    const VertexStream& was = bound.stream;
    const uint64_t offset = views[0].buffer.offset;
    if (oneStream && was.buffer == views[0].buffer.ref && was.stride == c.inputSlots[0].stride &&
        offset >= was.origin && (offset - was.origin) % was.stride == 0) {
      baseVertex = uint32_t((offset - was.origin) / was.stride);
    } else {
      Step("setVertexBuffers");
      l.setVertexBuffers(0, views.data(), uint32_t(views.size()), c.inputSlots.data());
      bound.stream = oneStream ? VertexStream{views[0].buffer.ref, offset, c.inputSlots[0].stride} : VertexStream{};
    }
    if (!plan.buffer) {
      Step("drawInstanced");
      l.drawInstanced(N, 1, baseVertex, 0);
    } else {
      if (bound.indexBuffer != plan.buffer) {
        // The whole expansion buffer: every draw through it reads a prefix.
        Step("setIndexBuffer");
        RenderIndexBufferView index;
        index.buffer = RenderBufferReference(plan.buffer, 0);
        index.size = uint32_t(plan.buffer->getDesc().size);
        index.format = RenderFormat::R16_UINT;
        l.setIndexBuffer(&index);
        bound.indexBuffer = plan.buffer;
      }
      Step("drawIndexedInstanced");
      l.drawIndexedInstanced(plan.count, 1, 0, int32_t(baseVertex), 0);
    }
  }
  s.diag.firstDrawTrace = false;
  if (c.recordedDraws == 1) {
    Warn("plume: first draw of {} + {} recorded -- {} verts -> {} indices, {} slots (vertex data @{:08X})",
         entry.record->name, PrimitiveTypeName(type), N, plan.count, views.size(), firstVertex);
  }
}

bool BuildIndexBuffers() {
  State& s = state();
  if (!SwitchOn() || !s.run.ready) return false;
  std::lock_guard lock(RendererMutex());
  if (!s.run.ready) return false;
  DrawPath& d = s.draw;
  if (d.indexBuffersState != 0) return d.indexBuffersState == 1;
  std::vector<uint16_t> quads, fans;
  quads.reserve(kQuadIndexCount);
  for (uint16_t q = 0; q < kQuadIndexCount / 6; ++q) {
    const uint16_t v = uint16_t(4 * q);
    for (uint16_t i : {v, uint16_t(v + 1), uint16_t(v + 2), v, uint16_t(v + 2), uint16_t(v + 3)}) quads.push_back(i);
  }
  fans.reserve(kFanIndexCount);
  for (uint16_t i = 2; i < kMaxExpandedVertices; ++i) {
    for (uint16_t k : {uint16_t(0), uint16_t(i - 1), i}) fans.push_back(k);
  }
  auto make = [&](std::unique_ptr<RenderBuffer>& buffer, const std::vector<uint16_t>& indices) {
    const uint64_t bytes = indices.size() * 2;
    buffer = s.gpu.device->createBuffer(RenderBufferDesc::UploadBuffer(bytes, RenderBufferFlag::INDEX));
    void* mapped = buffer ? buffer->map() : nullptr;
    if (!mapped) return false;
    std::memcpy(mapped, indices.data(), bytes);
    buffer->unmap();
    return true;
  };
  if (!make(d.quadIndices, quads) || !make(d.fanIndices, fans)) {
    d.indexBuffersState = 2;
    Warn("plume: failed to create the expansion index buffers");
    return false;
  }
  d.indexBuffersState = 1;
  Warn("plume: index buffers ready -- quad {} indices ({} quads), fan {} indices, max {} vertices/draw", kQuadIndexCount,
       kQuadIndexCount / 6, kFanIndexCount, kMaxExpandedVertices);
  return true;
}

void ReleaseDrawResources() {
  State& s = state();
  DrawPath& d = s.draw;
  for (uint32_t i = 0; i < d.comboCount; ++i) d.combos[i].pipeline.reset();
  d.pipelineLayout.reset();
  d.quadIndices.reset();
  d.fanIndices.reset();
  d.indexBuffersState = 0;
  ReleaseUnitSets();
  ArenaReset();
}

}  // namespace kv_plume
