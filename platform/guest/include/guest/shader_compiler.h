#pragma once
// The platform's shader compiler and its utility library, as far as this platform can give them: no
// compiler to the console's microcode exists here, so a compilation gives a container made from a
// description registered for the source text (or known to the program's own table). Equal texts give equal containers (and so one container
// hash). The container's microcode holds one vertex-fetch placeholder per input, which the device
// patches from the vertex declaration in force at draw time; its header lists the inputs and the
// constant table.
//
// The container's layout and how a description becomes one: guest/shader_container.h.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "guest/shader_container.h"

namespace guest {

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

// Registers what the text compiles to from now on in this run (replacing an earlier description of
// the same text). Descriptions past the bounds above are cut to them.
void RegisterShaderDescription(std::string text, ShaderDescription description);
// The container a successful compilation of the text gives: its registered description's, or one
// without inputs or constants for a text without a description.
std::vector<uint8_t> ShaderContainerFor(std::string_view text);

// What the compiler knows beyond this run's registrations: the program's own table of the texts it
// can compile (the game's built-in programs). Answers whether it knows the text, filling `out`.
// Null (the default) knows none.
using ShaderDescriptionSource = bool (*)(std::string_view text, ShaderDescription* out);
void SetShaderDescriptionSource(ShaderDescriptionSource source);

}  // namespace guest
