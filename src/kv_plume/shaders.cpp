// Precompiled shader blobs and shader registration.

#include <string>

#include "kv_plume/internal.h"
#include "smolv/smolv.h"

namespace kv_plume {

namespace {

// Null selects the built-in table. The table is borrowed, and shader entries keep pointers to its
// records, so a test table must outlive both its use here and those entries.
const ShaderBlobTable* g_testTable = nullptr;

const char* StageText(bool vertex) { return vertex ? "VS" : "PS"; }

}  // namespace

const ShaderBlobTable& ActiveShaderBlobs() { return g_testTable ? *g_testTable : kv_shader_blobs::kTable; }

void SetShaderBlobTableForTest(const ShaderBlobTable* table) { g_testTable = table; }

// Searches the active table first, then the built-in programs. The result points into the table
// and is not the caller's to free.
const ShaderBlobRecord* FindShaderBlob(uint64_t hash) {
  const ShaderBlobTable& t = ActiveShaderBlobs();
  for (uint64_t i = 0; i < t.recordCount; ++i) {
    if (t.records[i].key == hash) return &t.records[i];
  }
  // A test table replaces the built-in programs as well, so a test finds only the records it
  // supplied.
  if (g_testTable) return nullptr;
  for (size_t i = 0; i < kv_shader_blobs::kBuiltinProgramCount; ++i) {
    if (kv_shader_blobs::kBuiltinPrograms[i].record.key == hash) return &kv_shader_blobs::kBuiltinPrograms[i].record;
  }
  return nullptr;
}

const BuiltinProgram* FindBuiltinProgram(std::string_view text) {
  for (size_t i = 0; i < kv_shader_blobs::kBuiltinProgramCount; ++i) {
    if (text == kv_shader_blobs::kBuiltinPrograms[i].text) return &kv_shader_blobs::kBuiltinPrograms[i];
  }
  return nullptr;
}

// Only the bits in the record's mask tell variants apart. With mask 0x6, constants 0x5 give key
// 0x4, the same as 0x4 alone. Accepts a null record, so a failed FindShaderBlob can be passed
// straight in.
const ShaderBlobVariant* FindShaderVariant(const ShaderBlobRecord* record, uint32_t specConstants) {
  if (!record) return nullptr;
  const uint32_t key = specConstants & record->specMask;
  for (uint32_t i = 0; i < record->variantCount; ++i) {
    if (record->variants[i].key == key) return &record->variants[i];
  }
  return nullptr;
}

const char* DeclUsageName(uint8_t usage) {
  switch (usage) {
    case 0: return "POSITION";
    case 3: return "NORMAL";
    case 5: return "TEXCOORD";
    case 6: return "TANGENT";
    case 10: return "COLOR";
    case 12: return "DEPTH";
    default: return "?";
  }
}

// Creates the host shader for a container hash once. Failures leave no entry behind, so a later
// call with the same hash tries again and logs again.
void OnShaderCreated(uint64_t hash, bool isVertexShader) {
  // Init runs before the mutex is taken, and readiness is tested again under it.
  if (!SwitchOn() || !Init()) return;
  std::lock_guard lock(RendererMutex());
  State& s = state();
  if (!s.run.ready || s.shaders.entries.count(hash)) return;
  const ShaderBlobRecord* record = FindShaderBlob(hash);
  if (!record) {
    ++s.shaders.unresolved;
    Warn("plume: NO PRECOMPILED SHADER for {} container hash {:016X} -- re-run gen_shader_blobs, the game created a "
         "shader we have never seen",
         StageText(isVertexShader), hash);
    return;
  }
  if ((record->stage == 1) != isVertexShader) {
    ++s.shaders.failed;
    Warn("plume: STAGE MISMATCH for {}: table says {}, hook says {}", record->name, StageText(record->stage == 1),
         StageText(isVertexShader));
    return;
  }
  const ShaderBlobTable& table = ActiveShaderBlobs();
  const uint8_t* code = nullptr;
  size_t codeSize = 0;
  // Format 1 has a separate DXIL blob for each variant, and the one for all-zero constants is
  // created here. The other branch has a single packed SPIR-V blob per record.
  if (s.gpu.shaderFormat == 1) {
    const ShaderBlobVariant* v = FindShaderVariant(record, 0);
    // Widened to 64 bits so that a large offset plus size cannot wrap and pass the test.
    if (!v || uint64_t(v->dxilOffset) + v->dxilSize > table.dxilPoolSize) {
      ++s.shaders.failed;
      Warn("plume: {} has no specialisation for spec constants {:#x} (mask {:#x}, {} variants)", record->name, 0,
           record->specMask, record->variantCount);
      return;
    }
    code = table.dxilPool + v->dxilOffset;
    codeSize = v->dxilSize;
  } else {
    const bool inPool = uint64_t(record->spirvOffset) + record->spirvSize <= table.spirvPoolSize;
    const uint8_t* packed = inPool ? table.spirvPool + record->spirvOffset : nullptr;
    // A blob outside the pool gives size 0 here and so shares the failure path of an undecodable
    // header.
    const size_t decodedSize = packed ? smolv::GetDecodedBufferSize(packed, record->spirvSize) : 0;
    if (decodedSize == 0) {
      ++s.shaders.failed;
      Warn("plume: {} smol-v header is not decodable ({} bytes at +{})", record->name, record->spirvSize,
           record->spirvOffset);
      return;
    }
    // Kept in the shader state under the hash, so the bytes outlive this call; code points into
    // this vector.
    std::vector<uint8_t>& decoded = s.shaders.decodedSpirv[hash];
    decoded.resize(decodedSize);
    if (!smolv::Decode(packed, record->spirvSize, decoded.data(), decoded.size(), 0)) {
      ++s.shaders.failed;
      // Otherwise a partly decoded buffer would stay under this hash.
      s.shaders.decodedSpirv.erase(hash);
      Warn("plume: {} smol-v DECODE FAILED ({} -> {} bytes)", record->name, record->spirvSize, decodedSize);
      return;
    }
    code = decoded.data();
    codeSize = decoded.size();
  }
  std::unique_ptr<plume::RenderShader> shader =
      s.gpu.device->createShader(code, codeSize, "main", plume::RenderShaderFormat(s.gpu.shaderFormat));
  if (!shader) {
    ++s.shaders.failed;
    Warn("plume: createShader FAILED for {} ({} bytes)", record->name, codeSize);
    return;
  }
  ++s.shaders.created;
  if (record->vertexInputCount) {
    std::string inputs;
    for (uint32_t i = 0; i < record->vertexInputCount; ++i) {
      const ShaderBlobVertexInput& in = record->vertexInputs[i];
      inputs += DeclUsageName(in.usage);
      // One digit only, so TEXCOORD with index 1 is logged as TEXCOORD1 and an index of 10 would
      // show as 0.
      inputs += char('0' + in.usageIndex % 10);
      inputs += ' ';
    }
    Warn("plume: created VS {} ({} B) inputs: {}", record->name, codeSize, inputs);
  } else {
    Warn("plume: created PS {} ({} B)", record->name, codeSize);
  }
  // Added only once creation has succeeded, so an entry found for a hash has a usable shader. The
  // early return above relies on this.
  ShaderEntry& entry = s.shaders.entries[hash];
  entry.record = record;
  entry.shader = std::move(shader);
}

// Ties a guest shader object to its hash. Call it after OnShaderCreated: without an entry for the
// hash only the object mapping is stored, and the code bytes are not kept.
void RegisterShaderObject(uint32_t guestObject, uint64_t hash, const uint8_t* code, uint32_t codeLength) {
  if (!SwitchOn() || guestObject == 0) return;
  std::lock_guard lock(RendererMutex());
  State& s = state();
  // Overwrites the old mapping, so a guest address reused for another shader follows the new hash.
  s.shaders.objects[guestObject] = hash;
  auto it = s.shaders.entries.find(hash);
  if (it == s.shaders.entries.end()) return;
  it->second.guestObject = guestObject;
  // Copies the bytes, so the caller's buffer may go away. The first code given for a hash is kept,
  // even when more objects with that hash are registered, while guestObject follows the latest
  // one.
  if (code && codeLength && it->second.guestCode.empty()) it->second.guestCode.assign(code, code + codeLength);
}

}  // namespace kv_plume
