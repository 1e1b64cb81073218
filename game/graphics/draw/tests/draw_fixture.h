#pragma once
// The draw group's tests: the layer started on the platform's stand-in device, the game's allocators
// on fake heaps, and helpers to read the array state, the buffer manager and the shader manager.

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "game/graphics/addresses.h"
#include "game/graphics/draw_layout.h"
#include "game/graphics/testing/device_fixture.h"
#include "game/top_level/heap_addresses.h"
#include "guest/shader_compiler.h"

namespace game::graphics::testing {

class DrawLayerTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    UseFakeHeap(top_level::addr::kOperatorNew, top_level::addr::kOperatorDelete);
    // Heap 2 hands out zeroed blocks of the test's memory and records each (heap, size, tag, alignment).
    FakeAt(top_level::addr::kHeapAlloc).Does([this](PPCContext& c, uint8_t*) {
      c.r3 = c.r4 ? Alloc(uint32_t(c.r4)) : 0;
    });
    FakeAt(top_level::addr::kHeapFree);
  }

  uint8_t* At(uint32_t address) { return rex::HostPtr(base(), address); }
  uint32_t Word(uint32_t address) { return rex::Load32(base(), address); }
  uint8_t Byte(uint32_t address) { return rex::Load8(base(), address); }
  uint32_t ArrayField(uint32_t slot, uint32_t field) {
    return field <= array_record::kInBuffer ? Byte(addr::kGlVertexArrayState + vertex_array_state::Record(slot) + field)
                                            : Word(addr::kGlVertexArrayState + vertex_array_state::Record(slot) + field);
  }
  uint32_t BufferRecord(uint32_t name) { return addr::kGlBufferManager + buffer_manager::Record(name - 1); }
  uint32_t Manager(uint32_t field) { return Word(addr::kGlShaderManager + field); }
  uint32_t Program(uint32_t id, uint32_t field) {
    return Word(Manager(shader_manager::kProgramTable) + id * program_record::kBytes + field);
  }

  // A text in guest memory; returns its address.
  uint32_t Text(std::string_view text) {
    const uint32_t at = Alloc(uint32_t(text.size()) + 1);
    LayString(at, text);
    return at;
  }
  // The compiled container of a text with the description, in guest memory.
  uint32_t Container(const std::string& text, const guest::ShaderDescription& description) {
    guest::RegisterShaderDescription(text, description);
    const std::vector<uint8_t> bytes = guest::ShaderContainerFor(text);
    const uint32_t at = Alloc(uint32_t(bytes.size()));
    rex::CopyToGuest(base(), at, bytes.data(), bytes.size());
    return at;
  }

  // The game's data for the built-in shaders: six texts "vs0", "ps0", ..., "ps2" whose vertex shaders
  // take a position and a colour, the entry-point name and the two constant names; then
  // GlSetupShaders.
  static guest::ShaderDescription PositionColour() {
    guest::ShaderDescription d;
    d.inputs = {{0, 0}, {10, 0}};
    d.constants = {{"Transform", 2, 0, 4}, {"Tint", 2, 68, 1}};
    return d;
  }
  void SetUpBuiltins() {
    static const char* const kTexts[] = {"vs0", "ps0", "vs1", "ps1", "vs2", "ps2"};
    for (uint32_t i = 0; i < 6; ++i) {
      if (i % 2 == 0) guest::RegisterShaderDescription(kTexts[i], PositionColour());
      LayWords(addr::kGlShaderSources + 4 * i, {Text(kTexts[i])});
    }
    LayWords(addr::kGlShaderEntryPoint, {Text("main")});
    LayWords(addr::kGlBuiltinConstantNames, {Text("Tint"), Text("Transform")});
    Call(addr::kGlSetupShaders);
  }
};

}  // namespace game::graphics::testing
