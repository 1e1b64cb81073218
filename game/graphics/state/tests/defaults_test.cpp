// The render-state defaults: the record after start-up, the switches left on, and what reached the
// device on the way.

#include <cmath>

#include "state_fixture.h"

namespace game::graphics::testing {
namespace {

// Checks the state that the fixture's start-up leaves behind, before a test has changed anything:
// first the switches and the attribute stack, then the record's values, then the device words.
// Expected values are literals, except for a few that are read from guest constants, so those
// follow the guest's own data. The record and the device can differ on purpose, as with the
// viewport, whose zero size is stored but not sent.
class DefaultsTest : public StateTest {
 protected:
  uint32_t Light(uint32_t i) { return render_state::kLights + i * render_state::kLightSize; }
  uint64_t IsEnabled(uint32_t cap) {
    Call(addr::kGlIsEnabledImpl, {kState, cap});
    return Result();
  }
};

TEST_F(DefaultsTest, OnlyPointSpriteAndDitherAreOnAndTheMaskAndStackAreEmpty) {
  const uint32_t caps[] = {0x0B44, 0x0B50, 0x0B57, 0x0B60, 0x0B71, 0x0BA1, 0x0BC0, 0x0BD0, 0x0BE2, 0x0BF2, 0x0C11,
                           0x4000, 0x4001, 0x4007, 0x8037, 0x8620, 0x8804, 0x8861, 0x9000, 0x9002, 0x9003, 0x9004};
  // The two switches that are on must return exactly 1 and the others exactly 0, compared over the
  // whole 64-bit result.
  for (uint32_t cap : caps) EXPECT_EQ(IsEnabled(cap), cap == 0x8861 || cap == 0x0BD0 ? 1u : 0u) << std::hex << cap;
  EXPECT_EQ(Mask(), 0u);
  EXPECT_EQ(rex::Load32(base(), addr::kGlAttribStack + attrib_stack::kDepth), 0u);
  // An empty stack: a pop changes nothing; a push and pop of any group re-applies nothing.
  SpySetters();
  // The stack is empty here, so this pop has nothing to restore; the push and pop after it cover
  // the full mask with no group marked as changed.
  Call(addr::kGlPopAttrib);
  Call(addr::kGlPushAttrib, {0xFFFFFFFF});
  Call(addr::kGlPopAttrib);
  EXPECT_TRUE(trace.empty());
}

TEST_F(DefaultsTest, RecordHoldsTheDefaultValues) {
  const float a = rex::LoadF32(base(), addr::kGlDefaultAmbient), d = rex::LoadF32(base(), addr::kGlDefaultDiffuse);
  EXPECT_EQ(State(render_state::kBlendControl), 0x00010001u);
  EXPECT_EQ(State(render_state::kColorWriteBits), 0xFu);
  // Four separate bytes of 1, one per channel; the device form of the same mask is the 0xF on the
  // line above.
  EXPECT_EQ(State(render_state::kColorWriteMask), 0x01010101u);
  EXPECT_EQ(State(render_state::kAlphaFunction), 0x207u);
  EXPECT_EQ(State(render_state::kLogicOpOpcode), 0x1503u);
  EXPECT_EQ(State(render_state::kBlendEquationRgb), 0x8006u);
  EXPECT_EQ(State(render_state::kDepthFunction), 0x201u);
  EXPECT_EQ(StateByte(render_state::kDepthWriteMask), 1);
  EXPECT_EQ(StateF(render_state::kClearDepth), 1.0f);
  EXPECT_EQ(State(render_state::kFrontFace), 0x901u);
  EXPECT_EQ(State(render_state::kCullFaceMode), 0x405u);
  EXPECT_EQ(State(render_state::kPolygonModeFront), 0x1B02u);
  EXPECT_EQ(State(render_state::kShadeModel), 0x1D01u);
  EXPECT_EQ(State(render_state::kColorMaterialFace), 0x408u);
  EXPECT_EQ(State(render_state::kColorMaterialMode), 0x1602u);
  EXPECT_EQ(State(render_state::kFogMode), 0x800u);
  EXPECT_EQ(StateFloats(render_state::kFogDensity, 5), (std::vector<float>{1.0f, 0.0f, 1.0f, 1.0f, 0.0f})) << "fog scale 1.0";
  EXPECT_EQ(State(render_state::kMatrixModeWord), 0x1700u);
  EXPECT_EQ(State(render_state::kPointSpriteOrigin), 0x8CA2u);
  // Seven consecutive floats, of which the sixth, the largest point size, is read from the guest's
  // constant.
  EXPECT_EQ(StateFloats(render_state::kPointSize, 7),
            (std::vector<float>{1, 1, 0, 0, 1, rex::LoadF32(base(), addr::kGlDefaultPointSizeMax), 1}));
  EXPECT_EQ(StateF(render_state::kLineWidth), 1.0f);
  EXPECT_EQ(StateFloats(render_state::kDepthRange, 2), (std::vector<float>{0.0f, 1.0f}));
  for (uint32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(State(render_state::kViewport + 4 * i), 0u) << "the default viewport stays (0, 0, 0, 0)";
    EXPECT_EQ(State(render_state::kScissorBox + 4 * i), 0u);
  }
  // Light 0 is white, the others black, alpha included; positions at infinity along z; the cutoff
  // cosine of the default cutoff through the cutoff factor.
  const float cosine = float(std::cos(double(rex::LoadF32(base(), addr::kGlDefaultSpotCutoff) *
                                             rex::LoadF32(base(), addr::kGlSpotCutoffFactor))));
  for (uint32_t i = 0; i < 8; ++i) {
    const float lit = i == 0 ? 1.0f : 0.0f;
    // Starts 4 bytes into the light, past its enable byte. Three colours fill floats 0 to 11, the
    // position 12 to 15 with a last component of 0, and the spot direction 20 to 22, followed by
    // the cutoff cosine.
    EXPECT_EQ(StateFloats(Light(i) + 4, 24), (std::vector<float>{0, 0, 0, 1, lit, lit, lit, lit, lit, lit, lit, lit, 0, 0,
                                                                 1, 0, 1, 0, 0, 0, 0, 0, -1, cosine}))
        << "light " << i;
  }
  EXPECT_EQ(StateFloats(render_state::kLightModelAmbient, 4), (std::vector<float>{a, a, a, 1}));
  for (uint32_t m : {render_state::kFrontMaterial, render_state::kBackMaterial}) {
    // Both materials hold the same 20 floats: four colours with alpha 1, the first two grey from
    // the guest constants and the others black, then four zeros.
    EXPECT_EQ(StateFloats(m, 20), (std::vector<float>{a, a, a, 1, d, d, d, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0}));
  }
}

TEST_F(DefaultsTest, DeviceFollowsTheDefaults) {
  EXPECT_EQ(DeviceWord(guest::kD3DBlendControlOffset), 0x00010001u);
  EXPECT_EQ(DeviceWord(guest::kD3DColorMaskOffset), 0xFu);
  // 0x14 is the write bit 0x04 plus function 1 shifted to bit 4; the test bit 0x02 is clear.
  EXPECT_EQ(DeviceWord(guest::kD3DDepthControlOffset), 0x14u) << "test off, writes on, function less";
  EXPECT_EQ(DeviceWord(guest::kD3DColorControlOffset), 0x7u) << "alpha test off, function always";
  EXPECT_EQ(DeviceWord(guest::kD3DModeControlOffset), 0u);
  EXPECT_EQ(DeviceWord(guest::kD3DDevicePointSpriteOffset), 1u);
  EXPECT_EQ(DeviceWord(guest::kD3DDevicePointSizeOffset), std::bit_cast<uint32_t>(1.0f));
  EXPECT_EQ(DeviceWord(guest::kD3DDeviceScissorTestOffset), 0u);
  // The word at + 8 is the width. SendViewport returns early for the stored size of 0, so the
  // device word stays as it was.
  EXPECT_EQ(DeviceWord(guest::kD3DDeviceViewportOffset + 8), 0u) << "no viewport of size 0 reaches the device";
}

}  // namespace
}  // namespace game::graphics::testing
