// The attribute stack as sequences of pushes, changes and pops: what a push copies, which groups a pop
// re-applies (and through which setters), the saved mask, the stack's limits, and lights and fog
// coming back exactly as saved.

#include "game/graphics/matrix_layout.h"
#include "state_fixture.h"

namespace game::graphics::testing {
namespace {

// Checks the attribute stack by running guest pushes, state changes and pops, then comparing the
// live record, the stack entries, the device words and a trace of spied calls. An entry holds a
// copy laid out like the render-state record, so one field offset serves for both. The
// changed-groups mask links the steps: a push saves and clears it, setters mark it, and a pop uses
// it to decide what to re-apply before the saved mask returns. Spies are mostly installed just
// before the pop, so that the trace holds the pop's calls alone.
class AttribStackTest : public StateTest {
 protected:
  uint32_t Depth() { return rex::Load32(base(), addr::kGlAttribStack + attrib_stack::kDepth); }
  uint32_t EntryWord(uint32_t index, uint32_t field) {
    return rex::Load32(base(), addr::kGlAttribStack + index * attrib_stack::kEntrySize + attrib_stack::kEntryCopy + field);
  }
  // Each light record starts with its enable byte, and its floats begin 4 bytes later, hence the +
  // 4 where the tests read them.
  uint32_t Light(uint32_t i) { return render_state::kLights + i * render_state::kLightSize; }
  // Loads the identity first, so each call replaces the modelview translation and doesn't add to
  // the one before.
  void Translate(float x) {
    Call(addr::kGlMatrixMode, {0x1700});
    Call(addr::kGlLoadIdentity);
    CallF(addr::kGlTranslatef, {}, {x, 0.0f, 0.0f});
  }
};

TEST_F(AttribStackTest, ViewportGroupComesBackWithTheMaskOfBeforeThePush) {
  Call(addr::kGlViewport, {0, 0, 320, 240});
  // Overwrites the mark the viewport call just left with a recognisable value, so the last mask
  // check can only pass if the pop brings back this word.
  SetState(render_state::kChangedGroups, 0x4008);
  Call(addr::kGlPushAttrib, {0x800});
  EXPECT_EQ(Mask(), 0u) << "a push clears the mask";
  Call(addr::kGlViewport, {8, 16, 64, 32});
  SpySetters();
  Spy({{addr::kGlDepthRangeImpl, "DepthRange", 1, 1}, {addr::kGlViewportImpl, "ViewportImpl", 1, 4}});
  Call(addr::kGlPopAttrib);
  // The depth range is restored with its apply flag at 0, so it stores without sending. The
  // viewport worker then sends box and depth range together, which is why the device setter
  // appears once.
  EXPECT_EQ(trace, (std::vector<std::string>{"DepthRange(0)", "ViewportImpl(0,0,320,240)", "Viewport"}));
  EXPECT_EQ(DeviceWord(guest::kD3DDeviceViewportOffset + 8), 320u);
  EXPECT_EQ(Mask(), 0x4008u);
  EXPECT_EQ(Depth(), 0u);
}

TEST_F(AttribStackTest, UnchangedGroupsReachNoSetter) {
  SpySetters();
  Spy({{addr::kGlCapabilityImpl, "Cap", 1, 2}, {addr::kGlResumeForCall, "Resume"}});
  // Nothing changes between push and pop, so even the full mask has no group to re-apply.
  for (uint32_t mask : {0x800u, 0x4000u, 0xFFFFFFFFu, 0x000FFFFFu}) {
    Call(addr::kGlPushAttrib, {mask});
    Call(addr::kGlPopAttrib);
  }
  EXPECT_TRUE(trace.empty());
  // Changed, but not pushed: kept, and its mark gives way to the saved mask.
  Call(addr::kGlPushAttrib, {0x800});
  Call(addr::kGlEnable, {0x0B71});
  // The enable itself runs through the spied functions, so its calls are dropped before the pop is
  // watched.
  trace.clear();
  Call(addr::kGlPopAttrib);
  EXPECT_TRUE(trace.empty());
  EXPECT_EQ(StateByte(render_state::kDepthTestEnable), 1);
  EXPECT_EQ(Mask(), 0u);
}

TEST_F(AttribStackTest, FullMaskPopReappliesTheOwningGroupNotTheEnableGroup) {
  Call(addr::kGlPushAttrib, {0xFFFFFFFF});
  Call(addr::kGlEnable, {0x0BE2});
  SpySetters();
  Spy({{addr::kGlCapabilityImpl, "Cap", 1, 2}});
  Call(addr::kGlPopAttrib);
  // The names are in decimal: 3042 is 0x0BE2, the one switch that was changed. Its whole group is
  // re-applied around it, and the switch appears once, which shows that the enable group didn't
  // run as well.
  EXPECT_EQ(trace, (std::vector<std::string>{"Cap(3008,0)", "AlphaTest(0)", "Cap(3024,1)", "Cap(3058,0)", "ColorWrite(15)",
                                             "AlphaFunc(7)", "AlphaRef(0)", "Cap(3042,0)", "Blend(0,0x10001)",
                                             "BlendFactor(0)"}));
  EXPECT_EQ(StateByte(render_state::kBlendEnable), 0);
  EXPECT_EQ(DeviceWord(guest::kD3DBlendControlOffset), 0x00010001u);
}

TEST_F(AttribStackTest, EnableGroupRunsAllTwentyOneSwitchesWithTheSavedBytes) {
  Call(addr::kGlEnable, {0x4005});
  // A byte other than 0 or 1 shows that the saved value is handed over unchanged: the last call in
  // the trace is Cap(2912,7), not Cap(2912,1).
  SetStateByte(render_state::kFogEnable, 7);
  Call(addr::kGlPushAttrib, {0x2000});
  Call(addr::kGlEnable, {0x0BE2});
  Call(addr::kGlDisable, {0x4005});
  Spy({{addr::kGlCapabilityImpl, "Cap", 1, 2}});
  Call(addr::kGlPopAttrib);
  // Two switches changed after the push, yet all 21 run, because groups are re-applied whole.
  // 16389 is 0x4005, the light that was on at the push.
  EXPECT_EQ(trace, (std::vector<std::string>{
                       "Cap(3008,0)", "Cap(3042,0)", "Cap(3024,1)", "Cap(3058,0)", "Cap(2929,0)", "Cap(2884,0)",
                       "Cap(32823,0)", "Cap(16384,0)", "Cap(16385,0)", "Cap(16386,0)", "Cap(16387,0)",
                       "Cap(16388,0)", "Cap(16389,1)", "Cap(16390,0)", "Cap(16391,0)", "Cap(2896,0)", "Cap(2903,0)",
                       "Cap(34913,1)", "Cap(3089,0)", "Cap(2977,0)", "Cap(2912,7)"}));
  EXPECT_EQ(StateByte(render_state::kBlendEnable), 0);
  EXPECT_EQ(rex::Load8(base(), addr::kGlRenderState + Light(5)), 1);
}

TEST_F(AttribStackTest, FullAndPartialMasksCopyWholeRecordsOrGroups) {
  Call(addr::kGlViewport, {1, 2, 3, 4});
  Call(addr::kGlScissor, {5, 6, 7, 8});
  Call(addr::kGlPushAttrib, {0xFFFFFFFF});
  EXPECT_EQ(EntryWord(0, render_state::kViewport), 1u);
  EXPECT_EQ(EntryWord(0, render_state::kScissorBox), 5u);
  Call(addr::kGlPopAttrib);
  Call(addr::kGlViewport, {11, 12, 13, 14});
  Call(addr::kGlScissor, {15, 16, 17, 18});
  // Read before the push, because the push clears it.
  const uint32_t mask = Mask();
  Call(addr::kGlPushAttrib, {0x80000});
  EXPECT_EQ(rex::Load32(base(), addr::kGlAttribStack + attrib_stack::kEntryPushedMask), 0x80000u);
  EXPECT_EQ(EntryWord(0, render_state::kScissorBox), 15u) << "the pushed group is copied";
  // Entry 0 was used by the earlier full push and still holds that viewport, 1. A partial push
  // leaves such old words in place, so an entry is meaningful just for the groups in its pushed
  // mask.
  EXPECT_EQ(EntryWord(0, render_state::kViewport), 1u) << "the others keep what the entry held";
  EXPECT_EQ(EntryWord(0, render_state::kChangedGroups), mask) << "the mask is always saved";
  // 0x000FFFFF is not the full mask: only its groups, the texture enables among them, are copied.
  rex::Store8(base(), addr::kGlRenderState + render_state::kTextureEnables + 3, 1);
  // The push before this one is still open, so this copy lands in entry 1.
  Call(addr::kGlPushAttrib, {0x000FFFFF});
  EXPECT_EQ(rex::Load8(base(), addr::kGlAttribStack + attrib_stack::kEntrySize + attrib_stack::kEntryCopy + render_state::kTextureEnables + 3), 1);
  EXPECT_EQ(EntryWord(1, render_state::kViewport), 11u);
}

TEST_F(AttribStackTest, SixteenPushesFillTheStackAndTheSeventeenthIsIgnored) {
  for (uint32_t i = 0; i < 16; ++i) {
    // Every level gets its own x, from 0 to 15, so each pop can be matched to the push it undoes.
    Call(addr::kGlViewport, {i, 0, 1, 1});
    Call(addr::kGlPushAttrib, {0x800});
  }
  EXPECT_EQ(Depth(), 16u);
  SetState(render_state::kChangedGroups, 0x1234);
  Call(addr::kGlViewport, {99, 0, 1, 1});
  const uint32_t mask = Mask();
  Call(addr::kGlPushAttrib, {0x800});
  EXPECT_EQ(Depth(), 16u);
  EXPECT_EQ(Mask(), mask) << "an ignored push leaves the mask";
  for (int32_t i = 15; i >= 0; --i) {
    Call(addr::kGlPopAttrib);
    EXPECT_EQ(State(render_state::kViewport), uint32_t(i)) << "pop " << 16 - i;
    // 77 differs from every saved x, so the next check passes only if the pop really writes the
    // viewport. It is also the value the extra pop at the end must leave alone.
    Call(addr::kGlViewport, {77, 0, 1, 1});  // changed again before the next pop
  }
  EXPECT_EQ(Depth(), 0u);
  const uint32_t after = Mask();
  Call(addr::kGlPopAttrib);  // the seventeenth pop finds the stack empty
  EXPECT_EQ(Depth(), 0u);
  EXPECT_EQ(State(render_state::kViewport), 77u);
  EXPECT_EQ(Mask(), after);
}

TEST_F(AttribStackTest, LightsComeBackAsSavedWhateverTheModelviewAtThePop) {
  Translate(5.0f);
  Call(addr::kGlLightfv, {0x4002, 0x1203, Floats({1, 2, 3, 1})});
  Call(addr::kGlLightfv, {0x4002, 0x1204, Floats({0, 0, -1})});
  Call(addr::kGlLightfv, {0x4002, 0x1206, Floats({30})});
  const std::vector<float> saved = StateFloats(Light(2) + 4, 24);
  // Index 12 is the position's x, after three colours of four floats: 1 from the call plus 5 from
  // the translation.
  ASSERT_EQ(saved[12], 6.0f) << "stored through the modelview of the call";
  Call(addr::kGlPushAttrib, {0x40});
  Call(addr::kGlLightfv, {0x4002, 0x1206, Floats({60})});
  Call(addr::kGlLightfv, {0x4002, 0x1203, Floats({9, 9, 9, 1})});
  // Sending the saved position through the light call again would move it once more, from 6 to
  // 106. Equality with the saved floats rules that out, and rules out taking the cosine of a
  // stored cosine.
  Translate(100.0f);
  Call(addr::kGlPopAttrib);
  EXPECT_EQ(StateFloats(Light(2) + 4, 24), saved) << "position, direction and cutoff cosine exactly as saved";
}

TEST_F(AttribStackTest, FogIndexComesBackExactly) {
  // Written straight into the record because 2.5 has a fraction, which a round trip through an
  // integer would lose.
  rex::StoreF32(base(), addr::kGlRenderState + render_state::kFogDensity + 16, 2.5f);
  Call(addr::kGlPushAttrib, {0x80});
  Call(addr::kGlFogImpl, {kState, 0x0B61, Words({4})});
  Call(addr::kGlPopAttrib);
  EXPECT_EQ(StateF(render_state::kFogDensity + 16), 2.5f);
}

TEST_F(AttribStackTest, PopReappliesEachChangedGroupThroughItsSetters) {
  Call(addr::kGlPushAttrib, {0xFFFFFFFF});
  Call(addr::kGlEnable, {0x0B71});
  Call(addr::kGlDepthFunc, {0x0203});
  Call(addr::kGlDepthMask, {0});
  Call(addr::kGlEnable, {0x0C11});
  Call(addr::kGlScissor, {1, 2, 3, 4});
  Call(addr::kGlEnable, {0x0B44});
  Call(addr::kGlFrontFace, {0x900});
  CallF(addr::kGlPointSizeImpl, {kState}, {4.0f});
  SpySetters();
  Call(addr::kGlPopAttrib);
  // Cull(4) comes first because the cull switch is restored while the front face is still 0x900;
  // once the front face is back to its default, the same control gives 0. Bias and fill mode
  // didn't change but belong to a re-applied group.
  EXPECT_EQ(trace, (std::vector<std::string>{
                       "PointSprite(1)", "PointSize(0x3F800000)", "PointSizeMin(0x3F800000)", "PointSizeMax(0x42800000)",
                       "Cull(4)", "BiasSlope(0)", "Bias(0)", "Cull(0)", "Cull(0)", "FillMode(0)", "FillMode(0)",
                       "DepthTest(0)", "DepthFunc(1)", "DepthWrite(1)", "ScissorTest(0)", "ScissorRect"}));
  // Writes on is bit 2 and the function less is 1 in bits 4 to 6: 0x04 + 0x10 = 0x14.
  EXPECT_EQ(DeviceWord(guest::kD3DDepthControlOffset), 0x14u);
  EXPECT_EQ(DeviceWord(guest::kD3DModeControlOffset), 0u);
  EXPECT_EQ(DeviceWord(guest::kD3DDeviceScissorTestOffset), 0u);
  EXPECT_EQ(DeviceWord(guest::kD3DDevicePointSizeOffset), std::bit_cast<uint32_t>(1.0f));
}

}  // namespace
}  // namespace game::graphics::testing
