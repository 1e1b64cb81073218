// Shader containers the input chooses, handed over as the shader-creation hook hands them: the dump
// hashes a container only when its sizes are plausible and it lies wholly in readable memory, and
// then exactly its bytes; the patch test copies only microcode that is there and checks an object
// whose words the input chooses without reading past it.

#include <cstdlib>
#include <vector>

#include "kv_guest_mem/kv_guest_mem.h"
#include "kv_shader_dump/kv_shader_dump.h"
#include "kv_shader_patchtest/kv_shader_patchtest.h"
#include "rex/fuzzing/harness.h"
#include "rex/guest_access.h"

namespace {

using rex::fuzzing::Harness;

uint64_t g_announced = 0;

uint8_t* Word(uint32_t address, uint8_t* base) { return kv_guest_mem::GuestPointer(base, address, 4); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Harness& h = Harness::Get();
  static const bool once = [] {
    setenv("KV_PATCHTEST", "1", 1);
    kv_shader_dump::SetRendererLinks({[] { return true; }, [](uint64_t hash, bool) { g_announced = hash; }});
    return true;
  }();
  (void)once;
  uint8_t* base = h.base();
  FuzzedDataProvider input(data, size);
  const uint8_t kind = input.ConsumeBool() ? kv_shader_dump::kVertexShader : kv_shader_dump::kPixelShader;
  const std::vector<uint8_t> object_words = input.ConsumeBytes<uint8_t>(input.ConsumeIntegralInRange<size_t>(0, 128));
  const std::vector<uint8_t> container = input.ConsumeRemainingBytes<uint8_t>();
  const uint32_t ea = h.guarded().Place(container);

  // As the hook reads it: the two size words behind the container's first word.
  uint8_t* host = kv_guest_mem::GuestPointer(base, ea, 12);
  uint32_t virtual_size = 0, physical_size = 0;
  if (host) {
    virtual_size = rex::LoadBE32(host + 4);
    physical_size = rex::LoadBE32(host + 8);
  }
  g_announced = 0;
  const uint64_t hash = kv_shader_dump::Record(kind, ea, virtual_size, physical_size, host);
  const uint64_t total = uint64_t(virtual_size) + physical_size;
  const bool plausible = host && total >= 64 && total <= 0x100000 && total <= container.size();
  FUZZ_CHECK(plausible == (hash != 0));
  if (hash != 0) {
    FUZZ_CHECK(hash == kv_shader_dump::ContainerHash(container.data(), size_t(total)));
    FUZZ_CHECK(g_announced == hash);
    kv_shader_patchtest::SnapshotCode(hash, kind, ea, virtual_size, physical_size, host);
    const uint32_t object = h.guarded().Place(object_words);
    kv_shader_patchtest::RememberObject(hash, object);
    kv_shader_patchtest::Check("fuzz", &Word, base);
  }
  kv_shader_patchtest::testing::ResetPatchTest();
  kv_shader_dump::testing::ResetShaderDump();
  h.EndInput();
  return 0;
}
