#pragma once
// The shader dump: identifies every guest shader container the game hands to Direct3D's
// shader-creation functions by its container hash, announces it to the renderer, counts the
// creations and, with KV_DUMP_SHADERS set, writes each distinct container once under ./shaders/.

#include <cstdint>

#include "kv_shader_dump/container_hash.h"

namespace kv_shader_dump {

constexpr uint8_t kPixelShader = 0;
constexpr uint8_t kVertexShader = 1;

// Hashes the container (virtual + physical bytes at `host`, the container at guest address `ea`)
// and returns the hash, or 0 when the container is not handled (no host pointer, nobody wants the
// hash, an implausible size, or bytes that are not readable guest memory).
uint64_t Record(uint8_t kind, uint32_t ea, uint32_t virtual_size, uint32_t physical_size, const uint8_t* host);

// Writes the shader inventory ("periodic", "shutdown").
void Dump(const char* tag);

// What the renderer provides: whether it is on, and the announcement of a created shader. It
// installs them at start; until then the renderer counts as off and nothing is announced.
struct RendererLinks {
  bool (*enabled)() = nullptr;
  void (*on_shader_created)(uint64_t hash, bool is_vertex_shader) = nullptr;
};
void SetRendererLinks(const RendererLinks& links);

}  // namespace kv_shader_dump

namespace kv_shader_dump::testing {
// Back to the program-start state: counters, dumped set, first-dump flag, the once-read switch.
void ResetShaderDump();
}  // namespace kv_shader_dump::testing
