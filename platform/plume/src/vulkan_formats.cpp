// Conversions of plume's enumerations to Vulkan's, and the sizes of plume's formats.

#include "vulkan_internal.h"

namespace plume::vulkan {

// Translates plume's enumerators into Vulkan's through overloads that share the name ToVk, so the
// argument type picks the table. The overloads and RenderFormatSize are plain switches without
// shared state, and they can be called in any order and from any thread. An enumerator without a
// case takes the default: for formats that is VK_FORMAT_UNDEFINED, for the other overloads a
// usable Vulkan value. ToVk and RenderFormatSize list the same formats independently, so a new
// format needs a case in both.
VkFormat ToVk(RenderFormat f) {
  switch (f) {
    case RenderFormat::R32G32B32A32_FLOAT: return VK_FORMAT_R32G32B32A32_SFLOAT;
    case RenderFormat::R32G32B32_FLOAT: return VK_FORMAT_R32G32B32_SFLOAT;
    case RenderFormat::R16G16B16A16_FLOAT: return VK_FORMAT_R16G16B16A16_SFLOAT;
    case RenderFormat::R32G32_FLOAT: return VK_FORMAT_R32G32_SFLOAT;
    case RenderFormat::R8G8B8A8_UNORM: return VK_FORMAT_R8G8B8A8_UNORM;
    case RenderFormat::R8G8B8A8_UINT: return VK_FORMAT_R8G8B8A8_UINT;
    case RenderFormat::R8G8B8A8_SNORM: return VK_FORMAT_R8G8B8A8_SNORM;
    case RenderFormat::R8G8B8A8_SINT: return VK_FORMAT_R8G8B8A8_SINT;
    case RenderFormat::B8G8R8A8_UNORM: return VK_FORMAT_B8G8R8A8_UNORM;
    case RenderFormat::D32_FLOAT: return VK_FORMAT_D32_SFLOAT;
    case RenderFormat::R32_FLOAT: return VK_FORMAT_R32_SFLOAT;
    case RenderFormat::R32_UINT: return VK_FORMAT_R32_UINT;
    case RenderFormat::R8G8_UNORM: return VK_FORMAT_R8G8_UNORM;
    case RenderFormat::R16_UINT: return VK_FORMAT_R16_UINT;
    case RenderFormat::R8_UNORM: return VK_FORMAT_R8_UNORM;
    // The RGBA variant keeps BC1's one-bit transparency: texels that a block marks as transparent
    // decode with alpha 0, where the RGB variant would give opaque black.
    case RenderFormat::BC1_UNORM: return VK_FORMAT_BC1_RGBA_UNORM_BLOCK;
    case RenderFormat::BC2_UNORM: return VK_FORMAT_BC2_UNORM_BLOCK;
    case RenderFormat::BC3_UNORM: return VK_FORMAT_BC3_UNORM_BLOCK;
    default: return VK_FORMAT_UNDEFINED;
  }
}

VkBlendFactor ToVk(RenderBlend b) {
  switch (b) {
    case RenderBlend::ZERO: return VK_BLEND_FACTOR_ZERO;
    case RenderBlend::ONE: return VK_BLEND_FACTOR_ONE;
    case RenderBlend::SRC_COLOR: return VK_BLEND_FACTOR_SRC_COLOR;
    // INV_ becomes ONE_MINUS_ throughout this table: with INV_SRC_ALPHA, a source alpha of 0.25
    // gives the factor 0.75.
    case RenderBlend::INV_SRC_COLOR: return VK_BLEND_FACTOR_ONE_MINUS_SRC_COLOR;
    case RenderBlend::SRC_ALPHA: return VK_BLEND_FACTOR_SRC_ALPHA;
    case RenderBlend::INV_SRC_ALPHA: return VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
    case RenderBlend::DEST_ALPHA: return VK_BLEND_FACTOR_DST_ALPHA;
    case RenderBlend::INV_DEST_ALPHA: return VK_BLEND_FACTOR_ONE_MINUS_DST_ALPHA;
    case RenderBlend::DEST_COLOR: return VK_BLEND_FACTOR_DST_COLOR;
    case RenderBlend::INV_DEST_COLOR: return VK_BLEND_FACTOR_ONE_MINUS_DST_COLOR;
    // For colour the factor is min(source alpha, 1 - destination alpha), so 0.6 over 0.7 gives
    // 0.3; for alpha it is 1.
    case RenderBlend::SRC_ALPHA_SAT: return VK_BLEND_FACTOR_SRC_ALPHA_SATURATE;
    // The constant is not part of the factor: it comes from the pipeline's blend constants or,
    // when that state is dynamic, from vkCmdSetBlendConstants.
    case RenderBlend::BLEND_FACTOR: return VK_BLEND_FACTOR_CONSTANT_COLOR;
    case RenderBlend::INV_BLEND_FACTOR: return VK_BLEND_FACTOR_ONE_MINUS_CONSTANT_COLOR;
    default: return VK_BLEND_FACTOR_ONE;
  }
}

// The operand order matters for the two subtractions. With weighted values of 0.75 for the source
// and 0.25 for the destination, SUBTRACT gives 0.5 and REV_SUBTRACT gives -0.5, which a UNORM
// target stores as 0. MIN and MAX ignore the blend factors.
VkBlendOp ToVk(RenderBlendOperation op) {
  switch (op) {
    case RenderBlendOperation::SUBTRACT: return VK_BLEND_OP_SUBTRACT;
    case RenderBlendOperation::REV_SUBTRACT: return VK_BLEND_OP_REVERSE_SUBTRACT;
    case RenderBlendOperation::MIN: return VK_BLEND_OP_MIN;
    case RenderBlendOperation::MAX: return VK_BLEND_OP_MAX;
    default: return VK_BLEND_OP_ADD;
  }
}

// In a depth test the incoming fragment's value is the left operand, so LESS passes 0.4 against a
// stored 0.5. The default lets everything pass, so an unlisted value rejects nothing.
VkCompareOp ToVk(RenderComparisonFunction f) {
  switch (f) {
    case RenderComparisonFunction::NEVER: return VK_COMPARE_OP_NEVER;
    case RenderComparisonFunction::LESS: return VK_COMPARE_OP_LESS;
    case RenderComparisonFunction::EQUAL: return VK_COMPARE_OP_EQUAL;
    case RenderComparisonFunction::LESS_EQUAL: return VK_COMPARE_OP_LESS_OR_EQUAL;
    case RenderComparisonFunction::GREATER: return VK_COMPARE_OP_GREATER;
    case RenderComparisonFunction::NOT_EQUAL: return VK_COMPARE_OP_NOT_EQUAL;
    case RenderComparisonFunction::GREATER_EQUAL: return VK_COMPARE_OP_GREATER_OR_EQUAL;
    default: return VK_COMPARE_OP_ALWAYS;
  }
}

VkSamplerAddressMode ToVk(RenderTextureAddressMode m) {
  switch (m) {
    case RenderTextureAddressMode::MIRROR: return VK_SAMPLER_ADDRESS_MODE_MIRRORED_REPEAT;
    case RenderTextureAddressMode::CLAMP: return VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
    case RenderTextureAddressMode::BORDER: return VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_BORDER;
    // Mirrors once around zero and then clamps: -0.25 reads at 0.25, while -1.5 and 1.5 both read
    // the edge. Vulkan allows this mode only when the device was created with the
    // samplerMirrorClampToEdge feature or the matching KHR extension.
    case RenderTextureAddressMode::MIRROR_ONCE: return VK_SAMPLER_ADDRESS_MODE_MIRROR_CLAMP_TO_EDGE;
    // Repeating keeps just the fraction of the coordinate, so 1.25 reads at 0.25.
    default: return VK_SAMPLER_ADDRESS_MODE_REPEAT;
  }
}

VkComponentSwizzle ToVk(RenderSwizzle s) {
  switch (s) {
    case RenderSwizzle::ZERO: return VK_COMPONENT_SWIZZLE_ZERO;
    case RenderSwizzle::ONE: return VK_COMPONENT_SWIZZLE_ONE;
    case RenderSwizzle::R: return VK_COMPONENT_SWIZZLE_R;
    case RenderSwizzle::G: return VK_COMPONENT_SWIZZLE_G;
    case RenderSwizzle::B: return VK_COMPONENT_SWIZZLE_B;
    case RenderSwizzle::A: return VK_COMPONENT_SWIZZLE_A;
    // IDENTITY depends on the slot it is used in: it gives green in the green slot, whereas R
    // would put red there.
    default: return VK_COMPONENT_SWIZZLE_IDENTITY;
  }
}

VkPrimitiveTopology ToVk(RenderPrimitiveTopology t) {
  switch (t) {
    case RenderPrimitiveTopology::POINT_LIST: return VK_PRIMITIVE_TOPOLOGY_POINT_LIST;
    case RenderPrimitiveTopology::LINE_LIST: return VK_PRIMITIVE_TOPOLOGY_LINE_LIST;
    case RenderPrimitiveTopology::LINE_STRIP: return VK_PRIMITIVE_TOPOLOGY_LINE_STRIP;
    // A strip reuses the previous two vertices, so 5 vertices make 3 triangles; as a list they
    // would make one, with two vertices left over.
    case RenderPrimitiveTopology::TRIANGLE_STRIP: return VK_PRIMITIVE_TOPOLOGY_TRIANGLE_STRIP;
    default: return VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
  }
}

// Tests each bit separately, so a mask with both flags yields both stages. Other bits are dropped,
// and a mask with neither flag returns 0, which Vulkan does not accept as the stages of a push
// constant range.
VkShaderStageFlags ToVkStages(uint32_t flags) {
  VkShaderStageFlags out = 0;
  if (flags & RenderShaderStageFlag::VERTEX) out |= VK_SHADER_STAGE_VERTEX_BIT;
  if (flags & RenderShaderStageFlag::PIXEL) out |= VK_SHADER_STAGE_FRAGMENT_BIT;
  return out;
}

}  // namespace plume::vulkan

namespace plume {

// The size is in bytes per texel for the plain formats and per block of 4x4 texels for the BC
// formats, so row and image sizes must be counted in blocks for the latter. A 256x256 BC1 image
// has 64x64 blocks of 8 bytes, 32768 in total. An unlisted format gives 0, which a caller must
// rule out before dividing by the result.
uint32_t RenderFormatSize(RenderFormat format) {
  switch (format) {
    case RenderFormat::R32G32B32A32_FLOAT: return 16;
    case RenderFormat::R32G32B32_FLOAT: return 12;
    case RenderFormat::R16G16B16A16_FLOAT:
    case RenderFormat::R32G32_FLOAT: return 8;
    case RenderFormat::R8G8B8A8_UNORM:
    case RenderFormat::R8G8B8A8_UINT:
    case RenderFormat::R8G8B8A8_SNORM:
    case RenderFormat::R8G8B8A8_SINT:
    case RenderFormat::B8G8R8A8_UNORM:
    case RenderFormat::D32_FLOAT:
    case RenderFormat::R32_FLOAT:
    case RenderFormat::R32_UINT: return 4;
    case RenderFormat::R8G8_UNORM:
    case RenderFormat::R16_UINT: return 2;
    case RenderFormat::R8_UNORM: return 1;
    case RenderFormat::BC1_UNORM: return 8;
    case RenderFormat::BC2_UNORM:
    case RenderFormat::BC3_UNORM: return 16;
    default: return 0;
  }
}

}  // namespace plume
