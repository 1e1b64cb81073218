#pragma once
// Records of the model store: ModelEntry, MeshGroup, MeshBuffer, Material, the vertex records, and
// the model table block's layout.

#include <cstdint>

namespace game::models {

// The map of the store (12 bytes) keeps ModelEntry payloads: node = 16 + 40 + colour and nil bytes.
constexpr uint32_t kModelStoreNodeSize = 60;
constexpr uint32_t kModelKeyBase = 0x21000000;
constexpr uint32_t kDetailCount = 32;

namespace model_entry {
constexpr uint32_t kUseCount = 0;
constexpr uint32_t kKey = 4;
constexpr uint32_t kGroups = 8;      // GuestVector of MeshGroup (16-byte field)
constexpr uint32_t kMaterials = 24;  // GuestVector of Material
constexpr uint32_t kSize = 40;
}  // namespace model_entry

// A MeshGroup is a GuestVector of MeshBuffer, 16 bytes as an element.
constexpr uint32_t kMeshGroupSize = 16;

namespace mesh_buffer {
constexpr uint32_t kVertexBuffer = 0;
constexpr uint32_t kVertexFormat = 4;
constexpr uint32_t kStride = 8;
constexpr uint32_t kVertexCount = 12;
constexpr uint32_t kVertexCapacity = 16;
constexpr uint32_t kIndexBuffer = 20;
constexpr uint32_t kIndexType = 24;
constexpr uint32_t kDrawCount = 28;
constexpr uint32_t kIndexCount = 32;
constexpr uint32_t kPrimitiveMode = 36;
constexpr uint32_t kFaceWord = 40;
constexpr uint32_t kMaterial = 44;
constexpr uint32_t kReserved = 48;
constexpr uint32_t kSize = 52;
}  // namespace mesh_buffer

// Seventeen floats: diffuse (4), ambient (4), specular (4), shininess, emission (4).
namespace material {
constexpr uint32_t kDiffuse = 0;
constexpr uint32_t kAmbient = 16;
constexpr uint32_t kSpecular = 32;
constexpr uint32_t kShininess = 48;
constexpr uint32_t kEmission = 52;
constexpr uint32_t kSize = 68;
}  // namespace material

// Vertex records: ColorVertex {x, y, z, colour}, NormalVertex {x, y, z, nx, ny, nz},
// NormalColorVertex {x, y, z, nx, ny, nz, colour}.
constexpr uint32_t kColorVertexSize = 16;
constexpr uint32_t kNormalVertexSize = 24;
constexpr uint32_t kNormalColorVertexSize = 28;
constexpr uint32_t kFormatPosNormal = 3, kFormatPosColor = 0x101, kFormatPosNormalColor = 0x103;

// The model table block: six groups' vertex and index tables at fixed offsets.
namespace model_tables {
constexpr uint32_t kBlockSize = 8104;
constexpr uint32_t kGroupCount = 6;
struct Group {
  uint32_t vertex_offset, vertex_count, index_offset, index_count, material;
};
constexpr uint32_t kSharedIndices = 5248;
constexpr Group kGroups[kGroupCount] = {
    {7192, 38, kSharedIndices, 57, 0}, {6280, 38, kSharedIndices, 57, 1}, {5368, 38, kSharedIndices, 57, 2},
    {3248, 74, 5024, 109, 0},          {1624, 60, 3064, 92, 1},           {0, 60, 1440, 91, 2},
};
}  // namespace model_tables

}  // namespace game::models
