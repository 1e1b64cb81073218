#pragma once
// The render-state tests: the layer started on the platform's stand-in device (so the defaults ran),
// helpers for the record's fields, workers called with float arguments, and a spy on every device
// setter the render state reaches.

#include <bit>
#include <initializer_list>
#include <vector>

#include "game/graphics/render_state_layout.h"
#include "game/graphics/testing/device_fixture.h"

namespace game::graphics::testing {

class StateTest : public DeviceTest {
 protected:
  static constexpr uint32_t kState = addr::kGlRenderState;

  void SetUp() override {
    DeviceTest::SetUp();
    ASSERT_TRUE(StartUp());
  }

  // Records every render-state setter's call (the arguments after the device).
  void SpySetters() {
    Spy({{guest::kD3DSetCullMode, "Cull", 1, 1},
         {guest::kD3DSetAlphaTestEnable, "AlphaTest", 1, 1},
         {guest::kD3DSetBlendEnable, "Blend", 1, 2},
         {guest::kD3DSetDepthTestEnable, "DepthTest", 1, 1},
         {guest::kD3DSetDepthWriteEnable, "DepthWrite", 1, 1},
         {guest::kD3DSetDepthFunc, "DepthFunc", 1, 1},
         {guest::kD3DSetDepthBiasSlope, "BiasSlope", 1, 1},
         {guest::kD3DSetDepthBias, "Bias", 1, 1},
         {guest::kD3DSetPointSpriteEnable, "PointSprite", 1, 1},
         {guest::kD3DSetScissorTestEnable, "ScissorTest", 1, 1},
         {guest::kD3DDevice_SetViewport, "Viewport"},
         {guest::kD3DDevice_SetScissorRect, "ScissorRect"},
         {guest::kD3DSetFillMode, "FillMode", 1, 1},
         {guest::kD3DSetAlphaRef, "AlphaRef", 1, 1},
         {guest::kD3DSetAlphaFunc, "AlphaFunc", 1, 1},
         {guest::kD3DSetBlendFactor, "BlendFactor", 1, 1},
         {guest::kD3DSetColorWriteEnable, "ColorWrite", 1, 1},
         {guest::kD3DSetPointSize, "PointSize", 1, 1},
         {guest::kD3DSetPointSizeMin, "PointSizeMin", 1, 1},
         {guest::kD3DSetPointSizeMax, "PointSizeMax", 1, 1}});
  }

  uint32_t State(uint32_t offset) { return rex::Load32(base(), kState + offset); }
  float StateF(uint32_t offset) { return rex::LoadF32(base(), kState + offset); }
  uint8_t StateByte(uint32_t offset) { return rex::Load8(base(), kState + offset); }
  void SetState(uint32_t offset, uint32_t value) { rex::Store32(base(), kState + offset, value); }
  void SetStateByte(uint32_t offset, uint8_t value) { rex::Store8(base(), kState + offset, value); }
  std::vector<float> StateFloats(uint32_t offset, uint32_t count) {
    std::vector<float> v;
    for (uint32_t i = 0; i < count; ++i) v.push_back(StateF(offset + 4 * i));
    return v;
  }
  uint32_t Mask() { return State(render_state::kChangedGroups); }
  void ClearMask() { SetState(render_state::kChangedGroups, 0); }

  // A call with integer arguments from r3 and float arguments from f1.
  void CallF(uint32_t address, std::initializer_list<uint64_t> args, std::initializer_list<float> floats) {
    unsigned f = 1;
    for (float v : floats) ctx.fpr(f++) = v;
    Call(address, args);
  }
  // Guest words holding the values; returns their address.
  uint32_t Floats(std::initializer_list<float> values) {
    const uint32_t at = Alloc(uint32_t(values.size()) * 4 + 4);
    uint32_t i = 0;
    for (float v : values) rex::StoreF32(base(), at + 4 * i++, v);
    return at;
  }
  uint32_t Words(std::initializer_list<uint32_t> values) {
    const uint32_t at = Alloc(uint32_t(values.size()) * 4 + 4);
    LayWords(at, values);
    return at;
  }
  void SetChannelScale(float scale) { rex::StoreF32(base(), addr::kGlChannelScale, scale); }
};

}  // namespace game::graphics::testing
