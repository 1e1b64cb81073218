#pragma once
// The GL-style layer's tests: the layer's allocator on a fake heap, start-up on the platform's stand-in
// device through the hooks, and a spy that records the calls reaching chosen addresses.

#include <fmt/format.h>

#include <string>
#include <vector>

#include "game/graphics/addresses.h"
#include "game/graphics/device_layout.h"
#include "guest/d3d9.h"
#include "guest/imports.h"
#include "rex/guest_access.h"
#include "rex/testing/guest_test.h"

namespace game::graphics::testing {

class DeviceTest : public rex::testing::GuestTest {
 protected:
  // The allocation and free callbacks the tests install in the layer.
  static constexpr uint32_t kTestAlloc = addr::kWindow + 0xFF00, kTestFree = addr::kWindow + 0xFF04;

  void SetUp() override {
    GuestTest::SetUp();
    heap = &UseFakeHeap(kTestAlloc, kTestFree);
    Call(addr::kGlSetAllocHooks, {kTestAlloc, kTestFree});
    // The running program replaces the boot shaders' routine by a stub; so do these tests.
    FakeAt(addr::kGlBootShadersInit);
  }

  uint32_t BlockWord(uint32_t offset) { return rex::Load32(base(), addr::kGlDeviceBlock + offset); }
  uint8_t BlockByte(uint32_t offset) { return rex::Load8(base(), addr::kGlDeviceBlock + offset); }
  uint32_t Device() { return BlockWord(device_block::kActiveDevice); }
  uint32_t DeviceWord(uint32_t offset) { return rex::Load32(base(), Device() + offset); }

  // GraphicsDeviceSetup on the stand-in device; true when the layer started.
  bool StartUp() {
    Call(addr::kGraphicsDeviceSetup);
    return Result() == 1;
  }
  // Puts the layer's own boot-shader routine back in place of the stub of SetUp.
  void LiftBootShadersStub() {
    for (const auto& record : rex::runtime::RegisteredFunctions()) {
      if (record.address == addr::kGlBootShadersInit && record.kind == rex::runtime::FunctionKind::kTranslated) {
        dispatcher().SetFunction(record.address, record.function);
      }
    }
  }
  // One vertical blank of the platform's interrupt.
  void VerticalBlank() { Call(guest::kD3D_InterruptCallback, {0, Device()}); }

  // A spied address: its name in the trace and which argument registers (r3 + first, count of them)
  // the entry shows.
  struct Point {
    uint32_t address;
    const char* name;
    unsigned first = 0, count = 0;
  };
  // Records "name(arg, ...)" for every call reaching one of the points, then runs what stood there
  // (a hook keeps running its body). Values from 0x10000 on print in hexadecimal.
  void Spy(std::initializer_list<Point> points) {
    for (const Point& p : points) {
      const rex::runtime::GuestFunction previous = dispatcher().Lookup(p.address);
      FakeAt(p.address).Does([this, p, previous](PPCContext& c, uint8_t* b) {
        std::string entry = p.name;
        if (p.count) {
          entry += "(";
          for (unsigned k = 0; k < p.count; ++k) {
            const uint32_t v = uint32_t(c.gpr(3 + p.first + k));
            entry += (k ? "," : "") + (v < 0x10000 ? std::to_string(v) : fmt::format("0x{:X}", v));
          }
          entry += ")";
        }
        trace.push_back(entry);
        if (previous) previous(c, b);
      });
    }
  }
  // The trace with runs of one entry written once as "entry xN".
  std::vector<std::string> Collapsed() const {
    std::vector<std::string> out;
    for (size_t i = 0; i < trace.size();) {
      size_t j = i;
      while (j < trace.size() && trace[j] == trace[i]) ++j;
      out.push_back(j - i > 1 ? fmt::format("{} x{}", trace[i], j - i) : trace[i]);
      i = j;
    }
    return out;
  }

  rex::testing::FakeHeap* heap = nullptr;
  std::vector<std::string> trace;
};

}  // namespace game::graphics::testing
