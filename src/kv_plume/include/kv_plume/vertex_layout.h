#pragma once
// Host vertex layouts recovered from the guest's patched vertex-fetch instructions, the guest vertex
// formats the renderer understands, and the byte map that turns a guest vertex element into host order.

#include <cstdint>
#include <string>
#include <vector>

#include "plume/plume.h"

namespace kv_plume {

struct ShaderBlobVertexInput;

// One attribute of a vertex shader, decoded from its fetch instruction.
struct VertexLayoutElement {
  uint8_t usage = 0;
  uint8_t usageIndex = 0;
  uint32_t instruction = 0;
  uint32_t format = 0;  // GPUVERTEXFORMAT
  uint32_t stride = 0;  // bytes
  uint32_t offset = 0;  // bytes
  bool normalised = false;
  bool isSigned = false;
  uint32_t fetchConstant = 0;
  uint32_t patchedSwizzle = 0;
  uint32_t compiledSwizzle = 0;
  bool operator==(const VertexLayoutElement&) const = default;
};

using VertexLayout = std::vector<VertexLayoutElement>;

// A guest vertex format: its name in messages, element bytes, components and bytes per swapped word.
struct GuestVertexFormat {
  const char* name;
  uint32_t elementBytes, components, wordBytes;
};
const GuestVertexFormat& LookupGuestVertexFormat(uint32_t format);
// The plume format of an element; UNKNOWN when its guest format is not mapped.
plume::RenderFormat PlumeVertexFormat(const VertexLayoutElement& element);

// Decodes the three patched words of an attribute's fetch instruction.
VertexLayoutElement DecodeVertexFetch(uint32_t w0, uint32_t w1, uint32_t w2, const ShaderBlobVertexInput& input,
                                      uint32_t compiledSwizzle);
// The compiler leaves format and stride 0 until the guest patches the instruction.
inline bool IsPlaceholder(const VertexLayoutElement& e) { return e.format == 0 && e.stride == 0; }

bool VertexLayoutsEqual(const VertexLayout& a, const VertexLayout& b);

// Fills map[0..size) so that byte i of the host element is byte map[i] of the guest element; returns
// the element's size (0 for an unmapped format).
uint32_t UploadByteOrder(const VertexLayoutElement& element, uint8_t (&map)[16]);

// Four letters of "xyzw01?_" for the selectors x, y, z, w of a 12-bit swizzle.
std::string SwizzleLetters(uint32_t swizzle);

}  // namespace kv_plume
