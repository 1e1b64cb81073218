#pragma once
// The layer's six built-in shader texts as the tests' game data gives them, and the renderer's
// precompiled shaders standing for what the platform's compiler makes of them. The compiler here
// builds a container from a description registered for the text, and the renderer builds pipelines
// only for containers its table knows, so a test that draws through the built-in programs registers
// the descriptions and puts a table in place whose records are the renderer's matching shaders
// re-keyed by the hashes of those containers.
// Tests that use it also link the renderer's test support (kv_plume_testing) and the shader dump.

#include <cstdint>
#include <vector>

#include "game/graphics/addresses.h"
#include "guest/shader_compiler.h"
#include "kv_plume/shader_blobs.h"
#include "kv_plume/testing/draw_fixture.h"
#include "kv_shader_dump/kv_shader_dump.h"
#include "rex/guest_access.h"

namespace game::graphics::testing {

struct BuiltinShader {
  const char* text;
  uint64_t renderer_shader;  // the key of the renderer's precompiled shader that fits it
};

// In the order of the game's source table: vertex and pixel text for 0, 1 and 2 enabled texture
// units. "vs" takes a position and a colour, "vst" a texture coordinate as well, "vst2" a second
// one; the pixel shaders write the colour, the unit's colour times it, and both units' colours times it.
inline constexpr uint32_t kBuiltinShaderCount = 6;
inline constexpr BuiltinShader kBuiltinShaders[kBuiltinShaderCount] = {
    {"vs", kv_plume::testing::kVsPositionColor}, {"ps", kv_plume::testing::kPsColor},
    {"vst", kv_plume::testing::kVsTex1},         {"pst", kv_plume::testing::kPsTextureModulate},
    {"vst2", kv_plume::testing::kVsTex2},        {"pst2", kv_plume::testing::kPsTwoTextures}};
inline constexpr const char* kBuiltinShaderEntryPoint = "main";

// What the compiler makes of the three vertex texts: their inputs as (usage, usage index).
inline void RegisterBuiltinShaderDescriptions() {
  constexpr uint8_t kPosition = 0, kTexCoord = 5, kColour = 10;
  guest::ShaderDescription vs;
  vs.inputs = {{kPosition, 0}, {kColour, 0}};
  guest::RegisterShaderDescription(kBuiltinShaders[0].text, vs);
  vs.inputs.push_back({kTexCoord, 0});
  guest::RegisterShaderDescription(kBuiltinShaders[2].text, vs);
  vs.inputs.push_back({kTexCoord, 1});
  guest::RegisterShaderDescription(kBuiltinShaders[4].text, vs);
}

// Points the game's source table and entry-point name at texts laid by `text_at` (text -> guest
// address).
template <typename TextAt>
void LayBuiltinShaderSources(uint8_t* base, TextAt&& text_at) {
  for (uint32_t i = 0; i < kBuiltinShaderCount; ++i) {
    rex::Store32(base, addr::kGlShaderSources + 4 * i, text_at(kBuiltinShaders[i].text));
  }
  rex::Store32(base, addr::kGlShaderEntryPoint, text_at(kBuiltinShaderEntryPoint));
}

// The renderer's table for the built-in texts' containers, built from the table in use when it is
// made (the descriptions registered first), in place from Install until it is destroyed.
class BuiltinShaderTable {
 public:
  BuiltinShaderTable() {
    RegisterBuiltinShaderDescriptions();
    for (uint32_t i = 0; i < kBuiltinShaderCount; ++i) {
      const std::vector<uint8_t> container = guest::ShaderContainerFor(kBuiltinShaders[i].text);
      if (const kv_plume::ShaderBlobRecord* record = kv_plume::FindShaderBlob(kBuiltinShaders[i].renderer_shader)) {
        records_[count_] = *record;
        records_[count_++].key = kv_shader_dump::ContainerHash(container.data(), container.size());
      }
    }
    const kv_plume::ShaderBlobTable& generated = kv_plume::ActiveShaderBlobs();
    table_ = {records_, count_, generated.dxilPool, generated.dxilPoolSize, generated.spirvPool, generated.spirvPoolSize};
  }
  ~BuiltinShaderTable() {
    if (installed_) kv_plume::SetShaderBlobTableForTest(nullptr);
  }
  BuiltinShaderTable(const BuiltinShaderTable&) = delete;
  BuiltinShaderTable& operator=(const BuiltinShaderTable&) = delete;

  // Whether every built-in text found its renderer shader.
  bool complete() const { return count_ == kBuiltinShaderCount; }
  void Install() {
    kv_plume::SetShaderBlobTableForTest(&table_);
    installed_ = true;
  }

 private:
  kv_plume::ShaderBlobRecord records_[kBuiltinShaderCount] = {};
  uint32_t count_ = 0;
  kv_plume::ShaderBlobTable table_{};
  bool installed_ = false;
};

}  // namespace game::graphics::testing
