#pragma once
// The precompiled shader table: one record per guest shader container the game is known to create,
// keyed by the container hash, with the shader's SPIR-V (smol-v compressed) and its DXIL variants.

#include <cstddef>
#include <cstdint>

namespace kv_plume {

struct ShaderBlobVariant {
  uint32_t key;  // (specialisation constants AND the record's mask) that selects this variant
  uint32_t dxilOffset;
  uint32_t dxilSize;
};

struct ShaderBlobVertexInput {
  uint8_t usage;         // Direct3D 9 declaration usage
  uint8_t usageIndex;
  uint16_t instruction;  // index, in 96-bit units, of the vertex-fetch instruction loading it
};

struct ShaderBlobRecord {
  uint64_t key;
  const char* name;
  uint8_t stage;  // 0 pixel shader, 1 vertex shader
  uint32_t spirvOffset;
  uint32_t spirvSize;
  uint32_t specMask;
  const ShaderBlobVariant* variants;
  uint32_t variantCount;
  const ShaderBlobVertexInput* vertexInputs;
  uint32_t vertexInputCount;
};

// A whole table: its records and the two pools they point into.
struct ShaderBlobTable {
  const ShaderBlobRecord* records;
  uint64_t recordCount;
  const uint8_t* dxilPool;
  size_t dxilPoolSize;
  const uint8_t* spirvPool;
  size_t spirvPoolSize;
};

// The record whose key is the hash, or null.
const ShaderBlobRecord* FindShaderBlob(uint64_t hash);
// The first variant of the record whose key equals (constants AND mask), or null.
const ShaderBlobVariant* FindShaderVariant(const ShaderBlobRecord* record, uint32_t specConstants);
// Name of a declaration usage in messages ("?" for the unnamed ones).
const char* DeclUsageName(uint8_t usage);

// The table in use: the generated one unless a test put its own in place (null restores it).
const ShaderBlobTable& ActiveShaderBlobs();
void SetShaderBlobTableForTest(const ShaderBlobTable* table);

}  // namespace kv_plume

namespace kv_shader_blobs {
extern const kv_plume::ShaderBlobTable kTable;
}
