#pragma once
// The precompiled shader table: one record per guest shader container the game is known to create,
// keyed by the container hash, with the shader's SPIR-V (smol-v compressed) and its DXIL variants.

#include <cstddef>
#include <cstdint>
#include <string_view>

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
  // The renderer's shader that draws it (a source of game_shaders.txt), by which the renderer knows
  // what a draw through it computes; null in a table that does not say.
  const char* source = nullptr;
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

// One of the GL-style layer's built-in programs: the source text the game compiles at start-up and
// the record that draws the container the platform's compiler makes of it. The record is keyed by
// that container's hash and shares the table's pools with the record whose shader it uses; its
// vertex inputs are what the compiler makes of the text's inputs.
struct BuiltinProgram {
  const char* text;
  ShaderBlobRecord record;
};

// The record whose key is the hash, or null. The generated table's records come first, then the
// built-in programs' (a test's own table stands alone).
const ShaderBlobRecord* FindShaderBlob(uint64_t hash);
// The built-in program whose source text this is, or null.
const BuiltinProgram* FindBuiltinProgram(std::string_view text);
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
extern const kv_plume::BuiltinProgram* const kBuiltinPrograms;
extern const size_t kBuiltinProgramCount;
}
