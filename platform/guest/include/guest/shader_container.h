#pragma once
// The platform's shader containers: what its compiler makes of a source text and a description of
// the text's inputs and constants. Header-only, so that the renderer's table generator builds the
// same containers (and so the same container hashes) at build time as the compiler does at run time.
//
// Container layout (big-endian): the header of kHeaderSize bytes and more, then the microcode.
//   +0 magic, +4 header bytes ("virtual size"), +8 microcode bytes ("physical size"), +12 the text's
//   64-bit hash, +20 input count, +24 constant count, +28 the inputs (kInputSize each: usage u8, usage
//   index u8, fetch instruction u16), then the constants (kConstantSize each: name offset from the
//   container's start u32, register set u16, register index u16, register count u16, two zero bytes),
//   then the zero-terminated names. Microcode: 12-byte instructions; input k's fetch is instruction
//   kFirstFetchInstruction + k.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rex/guest_access.h"

namespace guest {

namespace shader_container {
constexpr uint32_t kMagic = 0x43565343u;  // "CVSC"
constexpr uint32_t kMagicOffset = 0;
constexpr uint32_t kHeaderBytesOffset = 4;
constexpr uint32_t kMicrocodeBytesOffset = 8;
constexpr uint32_t kTextHashOffset = 12;
constexpr uint32_t kInputCountOffset = 20;
constexpr uint32_t kConstantCountOffset = 24;
constexpr uint32_t kInputsOffset = 28;
constexpr uint32_t kHeaderSize = kInputsOffset;
constexpr uint32_t kInputSize = 4;
constexpr uint32_t kInputUsage = 0;
constexpr uint32_t kInputUsageIndex = 1;
constexpr uint32_t kInputInstruction = 2;  // u16
constexpr uint32_t kConstantSize = 12;
constexpr uint32_t kConstantName = 0;
constexpr uint32_t kConstantRegisterSet = 4;    // u16
constexpr uint32_t kConstantRegisterIndex = 6;  // u16
constexpr uint32_t kConstantRegisterCount = 8;  // u16
constexpr uint32_t kInstructionBytes = 12;
constexpr uint32_t kFirstFetchInstruction = 3;
// Bounds of a description and of a container the library reads.
constexpr uint32_t kMaxInputs = 16;
constexpr uint32_t kMaxConstants = 64;
constexpr uint32_t kMaxNameLength = 63;
constexpr uint32_t kMaxContainerBytes = 0x100000;
// A fetch placeholder: the instruction's identity in the low 20 bits of word 0, fetch constant 95,
// no format, no stride, no offset, the components in order.
constexpr uint32_t kFetchIdentityBase = 0x1000;
constexpr uint32_t kFetchSwizzle = 0x688;
constexpr uint32_t kRegisterSetFloat4 = 2;
}  // namespace shader_container

// What a registered source text compiles to.
struct ShaderInputDescription {
  uint8_t usage = 0;
  uint8_t usage_index = 0;
};
struct ShaderConstantDescription {
  std::string name;
  uint16_t register_set = shader_container::kRegisterSetFloat4;
  uint16_t register_index = 0;
  uint16_t register_count = 1;
};
struct ShaderDescription {
  std::vector<ShaderInputDescription> inputs;
  std::vector<ShaderConstantDescription> constants;
  bool fails = false;       // the compilation fails with `error` as its message
  std::string error;
};

// The container of a successful compilation of `text` with `d`. Equal texts and descriptions give
// equal containers; the synthetic instructions around the fetches come from the text's hash.
inline std::vector<uint8_t> BuildShaderContainer(std::string_view text, const ShaderDescription& d) {
  namespace sc = shader_container;
  uint64_t hash = 0xCBF29CE484222325ull;
  for (unsigned char c : text) hash = (hash ^ c) * 0x100000001B3ull;
  const auto synthetic = [hash](uint32_t n) {
    uint64_t z = hash + 0x9E3779B97F4A7C15ull * (n + 1);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return uint32_t(z ^ (z >> 31));
  };
  const uint32_t inputs = uint32_t(d.inputs.size()), constants = uint32_t(d.constants.size());
  uint32_t names = 0;
  for (const auto& c : d.constants) names += uint32_t(c.name.size()) + 1;
  const uint32_t header = (sc::kHeaderSize + inputs * sc::kInputSize + constants * sc::kConstantSize + names + 15) & ~15u;
  const uint32_t instructions = sc::kFirstFetchInstruction + inputs + 1;
  const uint32_t microcode = instructions * sc::kInstructionBytes;
  std::vector<uint8_t> b(header + microcode, 0);
  const auto put32 = [&b](size_t at, uint32_t v) { rex::StoreBE32(&b[at], v); };
  const auto put16 = [&b](size_t at, uint16_t v) { rex::StoreBE16(&b[at], v); };
  put32(sc::kMagicOffset, sc::kMagic);
  put32(sc::kHeaderBytesOffset, header);
  put32(sc::kMicrocodeBytesOffset, microcode);
  put32(sc::kTextHashOffset, uint32_t(hash >> 32));
  put32(sc::kTextHashOffset + 4, uint32_t(hash));
  put32(sc::kInputCountOffset, inputs);
  put32(sc::kConstantCountOffset, constants);
  for (uint32_t k = 0; k < inputs; ++k) {
    const size_t at = sc::kInputsOffset + k * sc::kInputSize;
    b[at + sc::kInputUsage] = d.inputs[k].usage;
    b[at + sc::kInputUsageIndex] = d.inputs[k].usage_index;
    put16(at + sc::kInputInstruction, uint16_t(sc::kFirstFetchInstruction + k));
  }
  uint32_t name_at = sc::kHeaderSize + inputs * sc::kInputSize + constants * sc::kConstantSize;
  for (uint32_t k = 0; k < constants; ++k) {
    const ShaderConstantDescription& c = d.constants[k];
    const size_t at = sc::kHeaderSize + inputs * sc::kInputSize + k * sc::kConstantSize;
    put32(at + sc::kConstantName, name_at);
    put16(at + sc::kConstantRegisterSet, c.register_set);
    put16(at + sc::kConstantRegisterIndex, c.register_index);
    put16(at + sc::kConstantRegisterCount, c.register_count);
    std::copy(c.name.begin(), c.name.end(), b.begin() + name_at);
    name_at += uint32_t(c.name.size()) + 1;
  }
  for (uint32_t i = 0; i < instructions; ++i) {
    const size_t at = header + i * sc::kInstructionBytes;
    const bool fetch = i >= sc::kFirstFetchInstruction && i < sc::kFirstFetchInstruction + inputs;
    if (fetch) {
      constexpr uint32_t kFetchConstant = 95;
      put32(at, (sc::kFetchIdentityBase + i) | (kFetchConstant / 3) << 20 | (kFetchConstant % 3) << 25);
      put32(at + 4, sc::kFetchSwizzle);
      put32(at + 8, 0);
    } else {
      for (uint32_t w = 0; w < 3; ++w) put32(at + 4 * w, synthetic(i * 3 + w));
    }
  }
  return b;
}

}  // namespace guest
