// Pipeline building: one plume pipeline per combination, built in batches at frame boundaries on the
// one pipeline layout that reproduces the precompiled shaders' binding model.

#include <string>

#include "kv_plume/internal.h"

namespace kv_plume {

using namespace plume;

namespace {

// Describes the layout that every pipeline here shares. The order of the sets is the binding
// contract: the index in the list is the register space, textures in 0 to 2 and samplers in 3,
// which leaves space 4 for the constants.
RenderPipelineLayoutDesc SharedLayoutDesc(uint32_t shaderFormat) {
  const RenderDescriptorSetDesc textures = UnitTextureSetDesc();
  const RenderDescriptorSetDesc samplers = UnitSamplerSetDesc();
  RenderPipelineLayoutDesc desc;
  desc.descriptorSetDescs = {textures, textures, textures, samplers};
  if (shaderFormat == 2) {
    // b0, b1, b2 as three buffer addresses.
    desc.pushConstantRanges.push_back({0, 4, 0, 24, RenderShaderStageFlag::VERTEX | RenderShaderStageFlag::PIXEL});
  } else {
    // Pairs of register and space: b0, b1 and b2, all in space 4.
    desc.rootDescriptorDescs = {{0, 4}, {1, 4}, {2, 4}};
  }
  desc.allowInputLayout = true;
  return desc;
}

// Narrows down a failed pipeline by building it again with one part removed at a time. Each trial
// starts from a fresh copy of the failed description, so a line saying BUILDS points at that one
// part. The trial pipelines are discarded at once.
void Bisect(const RenderGraphicsPipelineDesc& failed) {
  RenderDevice& dev = *state().gpu.device;
  auto attempt = [&](const char* removed, const RenderGraphicsPipelineDesc& copy) {
    const bool builds = dev.createGraphicsPipeline(copy) != nullptr;
    Warn("plume:   bisect -- without {}: {}", removed, builds ? "BUILDS" : "still fails");
  };
  RenderGraphicsPipelineDesc copy = failed;
  copy.inputSlots.clear();
  copy.inputElements.clear();
  attempt("the input layout", copy);
  copy = failed;
  copy.pixelShader = nullptr;
  attempt("the pixel shader", copy);
  copy = failed;
  copy.depthTargetFormat = RenderFormat::UNKNOWN;
  attempt("the depth target", copy);
  copy = failed;
  copy.renderTargetCount = 0;
  copy.renderTargetFormat[0] = RenderFormat::UNKNOWN;
  attempt("the colour target", copy);
  RenderPipelineLayoutDesc empty;
  empty.allowInputLayout = true;
  // The empty layout must outlive the attempt, because the description holds only a raw pointer to
  // it.
  if (std::unique_ptr<RenderPipelineLayout> layout = dev.createPipelineLayout(empty)) {
    copy = failed;
    copy.pipelineLayout = layout.get();
    attempt("our root signature (empty layout instead)", copy);
  }
}

// Finds a shader that is both known and created. An entry whose shader object is still null counts
// as absent, so its combination waits. The pointer leads into the shared table and belongs to it.
const ShaderEntry* EntryWithShader(uint64_t hash) {
  auto it = state().shaders.entries.find(hash);
  return it != state().shaders.entries.end() && it->second.shader ? &it->second : nullptr;
}

}  // namespace

// Names guest primitive types for the log and the report; numbers not listed print as "?".
const char* PrimitiveTypeName(uint32_t type) {
  switch (type) {
    case 1: return "POINTLIST";
    case 2: return "LINELIST";
    case 3: return "LINESTRIP";
    case 4: return "TRIANGLELIST";
    case 5: return "TRIANGLEFAN";
    case 6: return "TRIANGLESTRIP";
    case 13: return "QUADLIST";
    default: return "?";
  }
}

// Gives the semantic name of a guest usage. TEXCOORD is both the name of usage 5 and the fallback
// for any usage not listed.
const char* SemanticName(uint8_t usage) {
  switch (usage) {
    case 0: return "POSITION";
    case 1: return "BLENDWEIGHT";
    case 2: return "BLENDINDICES";
    case 3: return "NORMAL";
    case 4: return "PSIZE";
    case 6: return "TANGENT";
    case 7: return "BINORMAL";
    case 10: return "COLOR";
    case 12: return "DEPTH";
    default: return "TEXCOORD";
  }
}

// Gives the shader input location of a usage and its index. Texture coordinates 0 to 3 take 4 to
// 7; 8 to 11 belong to colours and blend data, so coordinates 4 to 7 go on at 12 to 15. TEXCOORD2
// gives 2 | 4 = 6, TEXCOORD4 gives 4 + 8 = 12.
uint32_t InputLocation(uint8_t usage, uint8_t i) {
  switch (usage) {
    case 0: return i != 0 ? 15 : 0;
    case 1: return 10;
    case 2: return 9;
    case 3: return 1;
    case 5: return i < 4 ? (i | 4u) : i + 8u;
    case 6: return 2;
    case 7: return 3;
    case 10: return i != 0 ? 11 : 8;
    case 12: return 16;
    default: return 0;
  }
}

// Entry point for callers that do not hold the renderer mutex. The check before the lock only
// saves taking it for nothing.
void BuildPipelines(const char* reason) {
  if (!SwitchOn() || !state().run.ready) return;
  std::lock_guard lock(RendererMutex());
  state().draw.swapBuildDue = false;
  BuildPipelinesLocked(reason);
}

// Tells whether a build is due; BuildPipelines clears that flag.
bool HasNewCombination() {
  if (!SwitchOn() || !state().run.ready) return false;
  std::lock_guard lock(RendererMutex());
  return state().draw.swapBuildDue;
}

// Needs the renderer mutex held. Walks all combinations and builds those that are ready. State 1
// (built) and 2 (failed) are final here; a combination still waiting keeps its state and is looked
// at again on the next call.
void BuildPipelinesLocked(const char* reason) {
  State& s = state();
  // Ready is checked under the mutex: teardown may have run since the caller looked.
  if (!SwitchOn() || !s.run.ready) return;
  DrawPath& d = s.draw;
  d.newCombination = false;
  // Created on the first call and then shared by all pipelines. If creation fails the pointer
  // stays null and the next call tries again.
  if (!d.pipelineLayout) {
    d.pipelineLayout = s.gpu.device->createPipelineLayout(SharedLayoutDesc(s.gpu.shaderFormat));
    if (!d.pipelineLayout) {
      Warn("plume: createPipelineLayout failed; no pipelines can be built");
      return;
    }
    Warn("plume: pipeline layout built -- 4 descriptor sets (t/space0-2, s/space3) + b0/b1/b2 space4 as {}, matching "
         "the offline shader translator's binding model",
         s.gpu.shaderFormat == 2 ? "a 24-byte push-constant block of buffer addresses" : "3 root CBVs");
  }
  uint32_t built = 0, waiting = 0, failed = 0;
  for (uint32_t index = 0; index < d.comboCount; ++index) {
    KvPlumeCombination& c = d.combos[index];
    if (c.pipelineState == 1) {
      ++built;
      continue;
    }
    if (c.pipelineState == 2) {
      ++failed;
      continue;
    }
    const ShaderEntry* vs = EntryWithShader(c.vsHash);
    const ShaderEntry* ps = EntryWithShader(c.psHash);
    // Both shaders and a copied, non-empty attribute list are needed before a description can be
    // written.
    if (!vs || !ps || !c.attributesCopied || c.attributes.empty()) {
      ++waiting;
      continue;
    }
    std::vector<RenderInputSlot> slots;
    // Runs parallel to slots: entry i is the fetch constant that slot i reads. Attributes with the
    // same fetch constant share one slot.
    std::vector<uint32_t> slotConstants;
    std::vector<RenderInputElement> elements;
    const VertexLayoutElement* unmapped = nullptr;
    for (const VertexLayoutElement& a : c.attributes) {
      if (PlumeVertexFormat(a) == RenderFormat::UNKNOWN) {
        unmapped = &a;
        break;
      }
      uint32_t slot = 0;
      while (slot < slotConstants.size() && slotConstants[slot] != a.fetchConstant) ++slot;
      if (slot == slotConstants.size()) {
        // Streams count down from fetch constant 95: constant 95 is stream 0, 93 is stream 2. From
        // 96 on the subtraction would wrap, so a value meaning no stream is used.
        const uint32_t stream = a.fetchConstant < 96 ? 95 - a.fetchConstant : 0xFFFFFFFFu;
        const StreamPair* bound = nullptr;
        for (uint32_t p = 0; p < c.streamPairCount && !bound; ++p) {
          if (c.streamPairs[p].stream == stream) bound = &c.streamPairs[p];
        }
        // The stride the guest bound wins over the one in the shader: bound 32 against 28 gives
        // 32. A bound stride of 0 counts as not bound.
        uint32_t stride = a.stride;
        if (bound && bound->stride != 0) {
          stride = bound->stride;
          if (stride != a.stride) {
            Warn("plume: combo {} stream {} stride {} (bound) vs {} (shader) -- using the bound one", index, stream,
                 stride, a.stride);
          }
        } else {
          Warn("plume: combo {} {}{} maps to fetch const {} -> stream {}, which this combination never bound; falling "
               "back to the shader's stride {}",
               index, DeclUsageName(a.usage), a.usageIndex, a.fetchConstant, stream, a.stride);
        }
        RenderInputSlot made;
        made.index = slot;
        made.stride = stride;
        slots.push_back(made);
        slotConstants.push_back(a.fetchConstant);
      }
      RenderInputElement el;
      el.semanticName = SemanticName(a.usage);
      el.semanticIndex = a.usageIndex;
      el.location = InputLocation(a.usage, a.usageIndex);
      el.format = PlumeVertexFormat(a);
      el.slotIndex = slot;
      el.alignedByteOffset = a.offset;
      elements.push_back(el);
    }
    if (unmapped) {
      Warn("plume: combo {} unusable -- {}{} has unmapped GPUVERTEXFORMAT {}", index, DeclUsageName(unmapped->usage),
           unmapped->usageIndex, unmapped->format);
      c.pipelineState = 2;
      ++failed;
      continue;
    }
    // Kept for the draw path: Attribute in redraw.cpp finds a slot by its fetch constant and reads
    // the stride at the same index, so both lists must stay in step.
    c.inputSlots = slots;
    c.slotFetchConstants = slotConstants;

    RenderGraphicsPipelineDesc p;
    p.pipelineLayout = d.pipelineLayout.get();
    p.vertexShader = vs->shader.get();
    p.pixelShader = ps->shader.get();
    p.inputSlots = slots;
    p.inputElements = elements;
    // Only type 6 stays a strip; all others, fans (5) and quads (13) included, are built as
    // triangle lists.
    p.primitiveTopology = c.primitiveType == 6 ? RenderPrimitiveTopology::TRIANGLE_STRIP : RenderPrimitiveTopology::TRIANGLE_LIST;
    p.cullMode = RenderCullMode::NONE;
    p.renderTargetCount = 1;
    p.renderTargetFormat[0] = RenderFormat::B8G8R8A8_UNORM;
    TranslateBlendControl(p.renderTargetBlend[0], c.blendControl, c.writeMask);
    p.depthTargetFormat = RenderFormat::D32_FLOAT;
    ApplyDepthControl(p, c.depthKey);
    c.pipeline = s.gpu.device->createGraphicsPipeline(p);
    if (c.pipeline) {
      ++built;
      c.pipelineState = 1;
      std::string list;
      for (const RenderInputElement& el : elements) {
        list += fmt::format("{}{}@{}/s{}(fc{}) ", el.semanticName, el.semanticIndex, el.alignedByteOffset, el.slotIndex,
                            slotConstants[el.slotIndex]);
      }
      Warn("plume: pipeline {} BUILT  {} + {}  {} -> TRIANGLE_LIST  slots={} : {}", index, vs->record->name,
           ps->record->name, PrimitiveTypeName(c.primitiveType), slots.size(), list);
    } else {
      c.pipelineState = 2;
      ++failed;
      Warn("plume: pipeline {} FAILED ({} + {}, {})", index, vs->record->name, ps->record->name,
           PrimitiveTypeName(c.primitiveType));
      // One failure is taken apart and no more, since each bisection builds several further
      // pipelines.
      if (!d.bisectDone) {
        d.bisectDone = true;
        Bisect(p);
      }
    }
  }
  // Each combination was counted exactly once, so the three numbers add up to comboCount; with no
  // combinations nothing is logged.
  if (built || waiting || failed) {
    Warn("plume: pipelines ({}) -- built {} / waiting on layout {} / failed {} (of {} observed combinations)", reason,
         built, waiting, failed, d.comboCount);
  }
}

}  // namespace kv_plume
