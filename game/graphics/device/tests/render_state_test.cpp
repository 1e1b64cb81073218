// The capability switches: for each capability the field, the changed groups and the device call;
// the enable query and the cull control.

#include <bit>

#include "game/graphics/testing/device_fixture.h"
#include "game/graphics/matrix_layout.h"
#include "game/graphics/render_state_layout.h"
#include "game/graphics/texture_layout.h"

namespace game::graphics::testing {
namespace {

// Checks a capability switch in three places: the flag byte in the render-state record, the
// changed-groups word, and the device setter calls collected in trace. Inputs such as the blend
// factors or cull mode are written into the record beforehand, because the switches read them from
// there when they call the device.
class RenderStateTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    ASSERT_TRUE(StartUp());
    // Installed after StartUp, so setter calls made during start-up stay out of the trace. The
    // spied setters still do their work, which the test of the device registers relies on.
    Spy({{guest::kD3DSetCullMode, "Cull", 1, 1},
         {guest::kD3DSetAlphaTestEnable, "AlphaTest", 1, 1},
         {guest::kD3DSetBlendEnable, "Blend", 1, 2},
         {guest::kD3DSetDepthTestEnable, "DepthTest", 1, 1},
         {guest::kD3DSetDepthBiasSlope, "BiasSlope", 1, 1},
         {guest::kD3DSetDepthBias, "Bias", 1, 1},
         {guest::kD3DSetPointSpriteEnable, "PointSprite", 1, 1},
         {guest::kD3DSetScissorTestEnable, "ScissorTest", 1, 1}});
  }
  uint32_t State(uint32_t offset) { return rex::Load32(base(), addr::kGlRenderState + offset); }
  // The capability flags are single bytes, packed next to each other in the texture case, so they
  // must not be read as words.
  uint8_t StateByte(uint32_t offset) { return rex::Load8(base(), addr::kGlRenderState + offset); }
  void SetState(uint32_t offset, uint32_t value) { rex::Store32(base(), addr::kGlRenderState + offset, value); }
  uint64_t IsEnabled(uint32_t cap) {
    Call(addr::kGlIsEnabledImpl, {addr::kGlRenderState, cap});
    return Result();
  }
  void SetActiveUnit(uint32_t unit) {
    rex::Store32(base(), addr::kGlTextureManager + texture_manager::kActiveUnit, unit);
  }
};

TEST_F(RenderStateTest, EachCapabilityStoresItsFlagMarksItsGroupsAndReachesItsSetter) {
  // Distinct values are laid down first, so the expected calls show which field each setter was
  // fed from. The offsets travel as float bits: 1.5 is 0x3FC00000 and -4 is 0xC0800000.
  SetState(render_state::kBlendControl, 0x04050607);
  SetState(render_state::kFrontFace, 0x900);
  SetState(render_state::kCullFaceMode, 0x405);
  SetState(render_state::kPolygonOffsetFactor, std::bit_cast<uint32_t>(1.5f));
  SetState(render_state::kScaledPolygonOffsetUnits, std::bit_cast<uint32_t>(-4.0f));
  // Wherever a group is marked, bit 0x2000 is set along with the group's own bit; the two program
  // capabilities mark none and call no setter. Lights are consecutive, so 0x4007 is found seven
  // light records after the first.
  struct Case {
    uint32_t cap, field, groups;
    std::vector<std::string> on, off;
  } cases[] = {
      {0x0B44, render_state::kCullFaceEnable, 0x2008, {"Cull(6)"}, {"Cull(4)"}},
      {0x0B50, render_state::kLightingEnable, 0x2040, {}, {}},
      {0x0B57, render_state::kColorMaterialEnable, 0x2040, {}, {}},
      {0x0B60, render_state::kFogEnable, 0x2080, {}, {}},
      {0x0B71, render_state::kDepthTestEnable, 0x2100, {"DepthTest(1)"}, {"DepthTest(0)"}},
      {0x0BA1, render_state::kNormalizeEnable, 0x3000, {}, {}},
      {0x0BC0, render_state::kAlphaTestEnable, 0x6000, {"AlphaTest(1)"}, {"AlphaTest(0)"}},
      {0x0BD0, render_state::kDitherEnable, 0x6000, {}, {}},
      {0x0BE2, render_state::kBlendEnable, 0x6000, {"Blend(0,0x4050607)"}, {"Blend(0,0x10001)"}},
      {0x0BF2, render_state::kLogicOpEnable, 0x6000, {}, {}},
      {0x0C11, render_state::kScissorTestEnable, 0x82000, {"ScissorTest(1)"}, {"ScissorTest(0)"}},
      {0x4000, render_state::kLights, 0x2040, {}, {}},
      {0x4007, render_state::kLights + 7 * render_state::kLightSize, 0x2040, {}, {}},
      {0x8037, render_state::kPolygonOffsetFillEnable, 0x2008, {"BiasSlope(0x3FC00000)", "Bias(0xC0800000)"},
       {"BiasSlope(0)", "Bias(0)"}},
      {0x8620, render_state::kVertexProgramEnable, 0, {}, {}},
      {0x8804, render_state::kFragmentProgramEnable, 0, {}, {}},
      {0x8861, render_state::kPointSpriteEnable, 0x2002, {"PointSprite(1)"}, {"PointSprite(0)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("cap {:04X}", c.cap));
    // The groups accumulate from call to call, so they are zeroed to see what this one switch
    // contributes.
    SetState(render_state::kChangedGroups, 0);
    trace.clear();
    Call(addr::kGlEnable, {c.cap});
    EXPECT_EQ(StateByte(c.field), 1);
    EXPECT_EQ(State(render_state::kChangedGroups), c.groups);
    EXPECT_EQ(trace, c.on);
    EXPECT_EQ(IsEnabled(c.cap), 1u);
    trace.clear();
    Call(addr::kGlDisable, {c.cap});
    EXPECT_EQ(StateByte(c.field), 0);
    EXPECT_EQ(trace, c.off);
    EXPECT_EQ(IsEnabled(c.cap), 0u);
  }
  // Disabling sends 0x10001 to the device but must not write it to the record, or the next enable
  // would have lost the factors.
  EXPECT_EQ(State(render_state::kBlendControl), 0x04050607u) << "switching blending off keeps the factors";
  EXPECT_EQ(State(render_state::kPolygonOffsetFactor), std::bit_cast<uint32_t>(1.5f));
}

TEST_F(RenderStateTest, SettersReachTheDeviceRegistersDrawsRead) {
  // Reads the device structure itself, to show that the setters' effects arrive there and not only
  // that they were called. Front face 0x901 with mode 0x404 gives cull bits 1.
  const uint32_t device = Device();
  SetState(render_state::kBlendControl, 0x04050607);
  SetState(render_state::kFrontFace, 0x901);
  SetState(render_state::kCullFaceMode, 0x404);
  for (uint32_t cap : {0x0B44u, 0x0B71u, 0x0BC0u, 0x0BE2u}) Call(addr::kGlEnable, {cap});
  EXPECT_EQ(rex::Load32(base(), device + guest::kD3DModeControlOffset) & 7, 1u);
  EXPECT_EQ(rex::Load32(base(), device + guest::kD3DDepthControlOffset) & 2, 2u);
  EXPECT_EQ(rex::Load32(base(), device + guest::kD3DColorControlOffset) & 8, 8u);
  EXPECT_EQ(rex::Load32(base(), device + guest::kD3DBlendControlOffset), 0x04050607u);
  Call(addr::kGlDisable, {0x0BE2});
  EXPECT_EQ(rex::Load32(base(), device + guest::kD3DBlendControlOffset), 0x00010001u);
}

TEST_F(RenderStateTest, OnlyTheFlagsLowByteCountsAndUnknownCapabilitiesDoNothing) {
  // 0x100 is non-zero as a word but has a zero low byte, so it must switch the test off. 0x102
  // below keeps its low byte and is stored as 2, not reduced to 1.
  Call(addr::kGlCapabilityImpl, {addr::kGlRenderState, 0x0B71, 0x100});
  EXPECT_EQ(StateByte(render_state::kDepthTestEnable), 0);
  EXPECT_EQ(trace, (std::vector<std::string>{"DepthTest(0)"}));
  Call(addr::kGlCapabilityImpl, {addr::kGlRenderState, 0x0BE2, 0x102});
  EXPECT_EQ(StateByte(render_state::kBlendEnable), 2) << "stored unchanged";

  std::vector<uint8_t> before(render_state::kSize), after(render_state::kSize);
  // Compares the whole record, so a stray write to any field, the changed groups included, fails
  // the test.
  rex::CopyFromGuest(base(), addr::kGlRenderState, before.data(), before.size());
  trace.clear();
  // Values just outside the accepted ranges: 0x4008 follows the eight lights, and 0x9001 and
  // 0x9005 lie beside the texture targets 0x9000 and 0x9002 to 0x9004.
  for (uint32_t cap : {0x9001u, 0x0DE1u, 0x4008u, 0x9005u, 0u}) Call(addr::kGlEnable, {cap});
  rex::CopyFromGuest(base(), addr::kGlRenderState, after.data(), after.size());
  EXPECT_EQ(after, before);
  EXPECT_TRUE(trace.empty());
  EXPECT_EQ(IsEnabled(0x9001), 0u);
}

TEST_F(RenderStateTest, TextureTargetsShareTheActiveUnitsFlag) {
  SetActiveUnit(3);
  Call(addr::kGlEnable, {0x9002});
  EXPECT_EQ(StateByte(render_state::kTextureEnables + 3), 1);
  EXPECT_EQ(State(render_state::kChangedGroups), 0u) << "no group";
  // The flag belongs to the unit and not to the target, so enabling 0x9002 makes all four read as
  // enabled, and disabling through 0x9000 below clears it for all.
  for (uint32_t target : {0x9000u, 0x9002u, 0x9003u, 0x9004u}) EXPECT_EQ(IsEnabled(target), 1u) << target;
  SetActiveUnit(4);
  EXPECT_EQ(IsEnabled(0x9000), 0u);
  SetActiveUnit(3);
  Call(addr::kGlDisable, {0x9000});
  EXPECT_EQ(StateByte(render_state::kTextureEnables + 3), 0);

  // A unit past the sixteen the record keeps changes nothing (the word after the flags is the
  // matrix-mode word).
  SetState(render_state::kMatrixModeWord, 0x1700);
  for (uint32_t unit : {16u, 17u, 0xFFFFFFFFu}) {
    SetActiveUnit(unit);
    Call(addr::kGlEnable, {0x9000});
    EXPECT_EQ(IsEnabled(0x9000), 0u);
  }
  EXPECT_EQ(State(render_state::kMatrixModeWord), 0x1700u);
}

TEST_F(RenderStateTest, CullControlBits) {
  // Mode 0x404 contributes 1 and 0x405 contributes 2, but only while enabled; 0x408 contributes
  // nothing. A front face other than 0x901 adds 4 whether culling is on or not, so 0x900 with
  // 0x405 gives 6 enabled, and the disabled 0x900 case gives 4. The unset value 0 counts like
  // 0x900.
  struct Case {
    uint32_t front, mode, enabled, bits;
  } cases[] = {{0x901, 0x404, 1, 1}, {0x901, 0x405, 1, 2}, {0x901, 0x408, 1, 0}, {0x901, 0x405, 0, 0},
               {0x900, 0x404, 1, 5}, {0x900, 0x405, 1, 6}, {0x900, 0x408, 1, 4}, {0x900, 0x404, 0, 4},
               {0, 0x405, 1, 6}};
  for (const Case& c : cases) {
    Call(addr::kGlCullControlBits, {c.front, c.mode, c.enabled});
    EXPECT_EQ(Result(), c.bits) << std::hex << c.front << " " << c.mode << " " << c.enabled;
  }
}

}  // namespace
}  // namespace game::graphics::testing
