#pragma once
// The draw group's tests: the layer started on the platform's stand-in device, the game's allocators
// on fake heaps, and helpers to read the array state, the buffer manager and the shader manager.

#include <vector>

#include "game/graphics/addresses.h"
#include "game/graphics/draw_layout.h"
#include "game/graphics/testing/device_fixture.h"
#include "game/top_level/addresses.h"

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

  uint32_t Word(uint32_t address) { return rex::Load32(base(), address); }
  uint8_t Byte(uint32_t address) { return rex::Load8(base(), address); }
  uint32_t ArrayField(uint32_t slot, uint32_t field) {
    return field <= array_record::kInBuffer ? Byte(addr::kGlVertexArrayState + vertex_array_state::Record(slot) + field)
                                            : Word(addr::kGlVertexArrayState + vertex_array_state::Record(slot) + field);
  }
  uint32_t BufferRecord(uint32_t name) { return addr::kGlBufferManager + buffer_manager::Record(name - 1); }
  uint32_t Manager(uint32_t field) { return Word(addr::kGlShaderManager + field); }
};

}  // namespace game::graphics::testing
