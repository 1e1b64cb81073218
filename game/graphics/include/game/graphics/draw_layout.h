#pragma once
// Records of the layer's draw side: the client vertex-array state, the buffer manager and the shader
// manager with its program records. Offsets in bytes; every word is big-endian.

#include <cstdint>

#include "game/graphics/device_layout.h"

namespace game::graphics {

// One attribute slot's array: enable byte, in-buffer byte, then stride, size, type, pointer.
namespace array_record {
constexpr uint32_t kEnabled = 0;   // u8
constexpr uint32_t kInBuffer = 1;  // u8: a buffer object was bound to GL_ARRAY_BUFFER at pointer time
constexpr uint32_t kStride = 4;
constexpr uint32_t kSize = 8;
constexpr uint32_t kType = 12;
constexpr uint32_t kPointer = 16;
constexpr uint32_t kBytes = 20;
}  // namespace array_record

namespace vertex_array_state {
constexpr uint32_t kClientActiveUnit = 0;
constexpr uint32_t kRecords = 4;  // 16 array records, slot 0 first
constexpr uint32_t kSlots = 16;
constexpr uint32_t kPrimitiveRestart = kRecords + kSlots * array_record::kBytes;  // bit 31
constexpr uint32_t kSmallVertexBuffer = kPrimitiveRestart + 4;
constexpr uint32_t kSize = kSmallVertexBuffer + 4;
constexpr uint32_t Record(uint32_t slot) { return kRecords + slot * array_record::kBytes; }
// Slot 0 positions, 3 colours, 8 + k texture-coordinate set k.
constexpr uint32_t kPositionSlot = 0;
constexpr uint32_t kNormalSlot = 2;
constexpr uint32_t kColorSlot = 3;
constexpr uint32_t kTexCoordSlot = 8;
constexpr uint32_t kClientUnits = 8;
static_assert(kSize == kGlVertexArrayStateSize);
}  // namespace vertex_array_state

// A buffer name's record: flags, the pixel-buffer heap block, the storage size, the Direct3D vertex
// and index buffers.
namespace buffer_record {
constexpr uint32_t kFlags = 0;
constexpr uint32_t kHeapBlock = 4;
constexpr uint32_t kStorageSize = 8;
constexpr uint32_t kVertexBuffer = 12;
constexpr uint32_t kIndexBuffer = 16;
constexpr uint32_t kBytes = 20;
constexpr uint32_t kAllocated = 1u << 31;
constexpr uint32_t kStorage = 1u << 30;
constexpr uint32_t kMapped = 1u << 28;
}  // namespace buffer_record

namespace buffer_manager {
constexpr uint32_t kRecordCount = 5000;
constexpr uint32_t kRecords = 0;  // record n - 1 belongs to name n
constexpr uint32_t kSearchHint = kRecordCount * buffer_record::kBytes;
constexpr uint32_t kBindings = kSearchHint + 4;  // GL_ARRAY_BUFFER, ELEMENT_ARRAY, PIXEL_PACK, PIXEL_UNPACK
constexpr uint32_t kSize = kBindings + 4 * 4;
constexpr uint32_t Record(uint32_t index) { return kRecords + index * buffer_record::kBytes; }
static_assert(kSize == kGlBufferManagerSize);
}  // namespace buffer_manager

// A program: its id, kind, shader objects, function copy, constant table and the constants found in it.
namespace program_record {
constexpr uint32_t kId = 0;
constexpr uint32_t kKind = 4;
constexpr uint32_t kShader = 8;        // vertex: bank 0; pixel: the pixel shader
constexpr uint32_t kBank1Shader = 12;  // vertex programs only
constexpr uint32_t kFunctionCopy = 16;
constexpr uint32_t kConstantTable = 20;
constexpr uint32_t kFunctionSize = 24;
constexpr uint32_t kDeclaration = 28;
constexpr uint32_t kRangeConstantA = 32;
constexpr uint32_t kRangeConstantB = 36;
constexpr uint32_t kNamedConstantA = 40;
constexpr uint32_t kNamedConstantB = 44;
constexpr uint32_t kBytes = 48;
}  // namespace program_record

namespace shader_manager {
constexpr uint32_t kVertexConstantCount = 68;
constexpr uint32_t kPixelConstantCount = 28;
constexpr uint32_t kVertexConstants = 0;  // 68 x 4 f32
constexpr uint32_t kPixelConstants = kVertexConstants + kVertexConstantCount * 16;  // 28 x 4 f32
constexpr uint32_t kVertexVariants = kPixelConstants + kPixelConstantCount * 16;    // 3 ids
constexpr uint32_t kPixelVariants = kVertexVariants + 12;                           // 3 ids
constexpr uint32_t kBank = kPixelVariants + 12;
constexpr uint32_t kBoundVertexProgram = kBank + 4;
constexpr uint32_t kBoundPixelProgram = kBoundVertexProgram + 4;
constexpr uint32_t kAppliedVertexProgram = kBoundPixelProgram + 4;
constexpr uint32_t kAppliedPixelProgram = kAppliedVertexProgram + 4;
constexpr uint32_t kChangeFlags = kAppliedPixelProgram + 4;  // 17 vertex groups, then 7 pixel groups
constexpr uint32_t kVertexGroups = 17;
constexpr uint32_t kChangeFlagCount = 24;
constexpr uint32_t kProgramTable = kChangeFlags + kChangeFlagCount;
constexpr uint32_t kProgramCount = kProgramTable + 4;
constexpr uint32_t kSize = kProgramCount + 4;
constexpr uint32_t kNoProgram = 0xFFFF;
constexpr uint32_t kMinimumTableRecords = 140;
static_assert(kSize == kGlShaderManagerSize);
}  // namespace shader_manager

}  // namespace game::graphics
