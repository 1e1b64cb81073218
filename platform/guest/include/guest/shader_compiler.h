#pragma once
// The platform's shader compiler and its utility library, as far as this platform can give them: no
// compiler to the console's microcode exists here, so a compilation gives a container made from a
// description registered for the source text. Equal texts give equal containers (and so one container
// hash). The container's microcode holds one vertex-fetch placeholder per input, which the device
// patches from the vertex declaration in force at draw time; its header lists the inputs and the
// constant table.
//
// Container layout (big-endian): the header of kHeaderSize bytes and more, then the microcode.
//   +0 magic, +4 header bytes ("virtual size"), +8 microcode bytes ("physical size"), +12 the text's
//   64-bit hash, +20 input count, +24 constant count, +28 the inputs (kInputSize each: usage u8, usage
//   index u8, fetch instruction u16), then the constants (kConstantSize each: name offset from the
//   container's start u32, register set u16, register index u16, register count u16, two zero bytes),
//   then the zero-terminated names. Microcode: 12-byte instructions; input k's fetch is instruction
//   kFirstFetchInstruction + k.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

// The compiler's code and error-message objects: vtable slots.
namespace shader_buffer {
constexpr uint32_t kSlotRelease = 0;  // (buffer) -> references left
constexpr uint32_t kSlotPointer = 1;  // (buffer) -> address of the bytes
constexpr uint32_t kSlotSize = 2;     // (buffer) -> byte count
}  // namespace shader_buffer

// The constant-table object: vtable slots and the records its methods fill.
namespace constant_table {
constexpr uint32_t kSlotGetDesc = 0;             // (table, description out) -> 0 or an error
constexpr uint32_t kSlotGetConstant = 1;         // (table, parent 0, index) -> handle or 0
constexpr uint32_t kSlotGetConstantDesc = 2;     // (table, handle, description out, count in/out or 0) -> 0 or error
constexpr uint32_t kSlotGetConstantByName = 3;   // (table, parent 0, name) -> handle or 0
// Table description: creator (0), version, number of constants.
constexpr uint32_t kDescConstants = 8;
constexpr uint32_t kDescSize = 12;
// Constant description: name, register set, register index, register count.
constexpr uint32_t kConstantDescName = 0;
constexpr uint32_t kConstantDescRegisterSet = 4;
constexpr uint32_t kConstantDescRegisterIndex = 8;
constexpr uint32_t kConstantDescRegisterCount = 12;
constexpr uint32_t kConstantDescSize = 16;
}  // namespace constant_table

// Results of the library's calls.
constexpr uint32_t kShaderOk = 0;
constexpr uint32_t kShaderFail = 0x80004005u;
constexpr uint32_t kShaderInvalidCall = 0x8876086Cu;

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

// Registers what the text compiles to from now on in this run (replacing an earlier description of
// the same text). Descriptions past the bounds above are cut to them.
void RegisterShaderDescription(std::string text, ShaderDescription description);
// The container a successful compilation of the text gives: its registered description's, or one
// without inputs or constants for a text without a description.
std::vector<uint8_t> ShaderContainerFor(std::string_view text);

}  // namespace guest
