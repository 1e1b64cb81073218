// Guest blend and depth state: the blend control and depth control words of a combination translated
// into the colour target's blend description and the pipeline's depth fields.

#include "kv_plume/internal.h"

namespace kv_plume {

using plume::RenderBlend;
using plume::RenderBlendOperation;

// Unpacks two packed guest words into plume descriptions. TranslateBlendControl runs each bit
// field through the factor and operation tables, where unlisted codes become ONE and ADD.
// ApplyDepthControl fills the pipeline's depth fields and takes depthEnabled from DrawsUseDepth,
// which the draw path also asks, so both agree on whether a draw touches depth.
RenderBlend TranslateBlendFactor(uint32_t factor) {
  static constexpr RenderBlend kFactors[17] = {
      RenderBlend::ZERO,           RenderBlend::ONE,          RenderBlend::ONE,
      RenderBlend::ONE,            RenderBlend::SRC_COLOR,    RenderBlend::INV_SRC_COLOR,
      RenderBlend::SRC_ALPHA,      RenderBlend::INV_SRC_ALPHA, RenderBlend::DEST_COLOR,
      RenderBlend::INV_DEST_COLOR, RenderBlend::DEST_ALPHA,   RenderBlend::INV_DEST_ALPHA,
      RenderBlend::BLEND_FACTOR,   RenderBlend::INV_BLEND_FACTOR, RenderBlend::BLEND_FACTOR,
      RenderBlend::INV_BLEND_FACTOR, RenderBlend::SRC_ALPHA_SAT,
  };
  // A factor field is five bits wide and can hold up to 31, so the bound check keeps the lookup
  // inside the 17 entries.
  return factor < 17 ? kFactors[factor] : RenderBlend::ONE;
}

RenderBlendOperation TranslateBlendOp(uint32_t op) {
  switch (op) {
    case 1: return RenderBlendOperation::SUBTRACT;
    case 2: return RenderBlendOperation::MIN;
    case 3: return RenderBlendOperation::MAX;
    case 4: return RenderBlendOperation::REV_SUBTRACT;
    default: return RenderBlendOperation::ADD;
  }
}

plume::RenderBlendDesc& TranslateBlendControl(plume::RenderBlendDesc& desc, uint32_t word, uint32_t mask) {
  // The low 16 bits describe colour and the high 16 alpha, laid out alike: 0x07060706 gives
  // SRC_ALPHA, ADD, INV_SRC_ALPHA in both.
  desc.srcBlend = TranslateBlendFactor(word & 0x1F);
  desc.blendOp = TranslateBlendOp((word >> 5) & 7);
  desc.dstBlend = TranslateBlendFactor((word >> 8) & 0x1F);
  desc.srcBlendAlpha = TranslateBlendFactor((word >> 16) & 0x1F);
  desc.blendOpAlpha = TranslateBlendOp((word >> 21) & 7);
  desc.dstBlendAlpha = TranslateBlendFactor((word >> 24) & 0x1F);
  // Source one, add, destination zero in both halves passes the colour through.
  desc.blendEnabled = (word & 0x1FFF) != 1 || ((word >> 16) & 0x1FFF) != 1;
  desc.renderTargetWriteMask = uint8_t(mask);
  return desc;
}

plume::RenderComparisonFunction TranslateCompareFunc(uint32_t func) {
  return plume::RenderComparisonFunction((func & 7) + 1);
}

bool DrawsUseDepth(uint32_t depthControl) {
  if (!state().sw.depthState) return false;
  const bool test = (depthControl & 2) != 0;
  // A test that always passes and writes nothing needs no depth: 0x72 yields false, 0x76 (write
  // bit set) and 0x32 (function 3) yield true.
  return test && (((depthControl >> 4) & 7) != 7 || (depthControl & 4) != 0);
}

void ApplyDepthControl(plume::RenderGraphicsPipelineDesc& desc, uint32_t depthControl) {
  if (!state().sw.depthState) return;
  const bool test = (depthControl & 2) != 0;
  // With the test bit clear the function is forced to 7 and writes go off, whatever the other bits
  // hold.
  const uint32_t func = test ? (depthControl >> 4) & 7 : 7;
  desc.depthFunction = TranslateCompareFunc(func);
  desc.depthWriteEnabled = test && (depthControl & 4) != 0;
  desc.depthEnabled = DrawsUseDepth(depthControl);
}

}  // namespace kv_plume
