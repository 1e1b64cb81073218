#pragma once
// GlMatrixStack and GlMatrixState: the layer's matrix stacks. Matrices are 16 f32 in GL's column-major
// order (element 4j + i is row i, column j).

#include <cstdint>

namespace game::graphics {

namespace matrix_stack {
constexpr uint32_t kCurrent = 0;   // the current matrix (the first of the storage)
constexpr uint32_t kStorage = 4;   // capacity matrices
constexpr uint32_t kDepth = 8;
constexpr uint32_t kCapacity = 12;
constexpr uint32_t kChanged = 16;  // u8
constexpr uint32_t kSize = 20;
constexpr uint32_t kMatrixBytes = 64;
}  // namespace matrix_stack

namespace matrix_state {
constexpr uint32_t kModelview = 0;
constexpr uint32_t kProjection = 20;
constexpr uint32_t kTextureStacks = 40;   // 16, one per texture unit
constexpr uint32_t kProgramStacks = 360;  // 8, GL_MATRIX0_ARB onwards
constexpr uint32_t kMode = 520;
constexpr uint32_t kCurrentStack = 524;
constexpr uint32_t kSize = 528;
constexpr uint32_t kTextureStackCount = 16;
constexpr uint32_t kProgramStackCount = 8;
constexpr uint32_t kModelviewCapacity = 32;
constexpr uint32_t kProjectionCapacity = 32;
constexpr uint32_t kTextureCapacity = 10;
constexpr uint32_t kProgramCapacity = 4;
constexpr uint32_t TextureStack(uint32_t unit) { return kTextureStacks + unit * 20; }
constexpr uint32_t ProgramStack(uint32_t index) { return kProgramStacks + index * 20; }
}  // namespace matrix_state

}  // namespace game::graphics
