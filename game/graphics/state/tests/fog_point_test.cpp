// Fog, line and point state: the fog scale, the fog index conversion, the point limits sent to the
// device, the accepted point-sprite values and the coordinate replacement.

#include <cmath>
#include <limits>

#include "state_fixture.h"

namespace game::graphics::testing {
namespace {

// Each test calls one of the layer's fog, point or line workers on the record at kState, then
// compares the stored words, the device's words and the changed-groups mask. Arguments that travel
// by pointer are first laid in guest memory by the fixture's Floats and Words, while CallF passes
// scalars in float registers. The mask accumulates until ClearMask, so a test clears it before the
// calls it wants to attribute bits to. Several case tables run in sequence on the same record, so
// a refused value is recognised by the field still holding what an earlier case left.
[[maybe_unused]] constexpr uint32_t kFogStart = render_state::kFogDensity + 4, kFogEnd = render_state::kFogDensity + 8,
                                    kFogScale = render_state::kFogDensity + 12, kFogIndex = render_state::kFogDensity + 16;

class FogPointTest : public StateTest {
 protected:
  // Passes the words untouched, so a test chooses the exact bits the worker reads; FogF stores a
  // single float's bits instead.
  void Fog(uint32_t pname, std::initializer_list<uint32_t> words) {
    Call(addr::kGlFogImpl, {kState, pname, Words(words)});
  }
  void FogF(uint32_t pname, float value) { Call(addr::kGlFogImpl, {kState, pname, Floats({value})}); }
  void Point(uint32_t pname, std::initializer_list<float> values) {
    Call(addr::kGlPointParameterImpl, {kState, pname, Floats(values)});
  }
};

TEST_F(FogPointTest, FogScaleFollowsStartAndEnd) {
  // The threshold is read from guest memory, so the test writes it there and the last two cases
  // fall on known sides of it.
  rex::StoreF32(base(), addr::kGlFogEpsilon, 1.0e-6f);
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    // With a threshold of 1e-6, a range of 5e-7 gives scale 0 while 2e-6 gives its reciprocal. The
    // range 50 to 0 gives -1/50, so the size of the difference is compared with the threshold, not
    // its signed value.
    float start, end, scale;
  } cases[] = {{10, 10, 0.0f}, {0, 50, 1.0f / 50.0f}, {50, 0, -1.0f / 50.0f}, {0, 5e-7f, 0.0f}, {0, 2e-6f, 1.0f / 2e-6f}};
  for (const Case& c : cases) {
    FogF(0x0B63, c.start);
    FogF(0x0B64, c.end);
    // Checked after both setters, since the scale depends on the pair; between the two calls it
    // mixes the new start with the previous case's end.
    EXPECT_EQ(StateF(kFogScale), c.scale) << c.start << " " << c.end;
  }
  // The start is still 0 from the last case, so the range itself is NaN. A NaN does not compare as
  // below the threshold, so the result must not fall back to 0.
  FogF(0x0B64, kNaN);
  EXPECT_TRUE(std::isnan(StateF(kFogScale))) << "a NaN range divides";
}

TEST_F(FogPointTest, FogParametersAndFlags) {
  rex::Store8(base(), addr::kGlFogChanged, 0);
  rex::Store8(base(), addr::kGlFogChanged + 1, 0);
  ClearMask();
  Fog(0x0B61, {3});
  EXPECT_EQ(StateF(kFogIndex), 3.0f);
  Fog(0x0B61, {std::bit_cast<uint32_t>(3.0f)});
  // 3.0f has the bits 0x40400000, which is 1077936128 as an integer and is exactly representable
  // as a float, so the comparison can be exact.
  EXPECT_EQ(StateF(kFogIndex), 1077936128.0f) << "the word is read as an integer";
  // A negative word separates signed from unsigned conversion: read as unsigned it would give
  // about 4.29e9.
  Fog(0x0B61, {uint32_t(-7)});
  EXPECT_EQ(StateF(kFogIndex), -7.0f);
  Fog(0x0B65, {0x2601});
  EXPECT_EQ(State(render_state::kFogMode), 0x2601u);
  FogF(0x0B62, 0.75f);
  EXPECT_EQ(StateF(render_state::kFogDensity), 0.75f);
  Call(addr::kGlFogImpl, {kState, 0x0B66, Floats({0.1f, 0.2f, 0.3f, 0.4f})});
  EXPECT_EQ(StateFloats(render_state::kFogColor, 4), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}));
  // All the fog calls since ClearMask share one group bit, so the mask holds just 0x80.
  EXPECT_EQ(Mask(), 0x80u);
  EXPECT_EQ(rex::Load8(base(), addr::kGlFogChanged), 1);
  EXPECT_EQ(rex::Load8(base(), addr::kGlFogChanged + 1), 1);

  rex::Store8(base(), addr::kGlFogChanged, 0);
  // Nine words from the colour onward are captured, so a stray write by the unknown pname next to
  // the colour would show too.
  const std::vector<float> before = StateFloats(render_state::kFogColor, 9);
  Fog(0x0B67, {1});
  EXPECT_EQ(StateFloats(render_state::kFogColor, 9), before);
  EXPECT_EQ(rex::Load8(base(), addr::kGlFogChanged), 1) << "flags rise for every pname";
}

TEST_F(FogPointTest, PointSizeAndLimitsReachTheDevice) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  // The device keeps these sizes as float bits in words, so they are reinterpreted, not converted.
  auto device_f = [&](uint32_t offset) { return std::bit_cast<float>(DeviceWord(offset)); };
  CallF(addr::kGlPointSizeImpl, {kState}, {3.5f});
  EXPECT_EQ(device_f(guest::kD3DDevicePointSizeOffset), 3.5f);
  EXPECT_EQ(StateF(render_state::kPointSize), 3.5f);
  struct Case {
    // A device offset of 0 means that the case has no device word to check, as for pname 0x8128,
    // whose value is looked for in the record alone.
    uint32_t pname, field, device;
    float value;
    bool kept;
  } cases[] = {
      {0x8126, render_state::kPointSize + 16, guest::kD3DDevicePointSizeMinOffset, 0.0f, true},
      {0x8126, render_state::kPointSize + 16, guest::kD3DDevicePointSizeMinOffset, -1.0f, false},
      {0x8127, render_state::kPointSize + 20, guest::kD3DDevicePointSizeMaxOffset, 256.0f, true},
      {0x8127, render_state::kPointSize + 20, guest::kD3DDevicePointSizeMaxOffset, -0.5f, false},
      {0x8127, render_state::kPointSize + 20, guest::kD3DDevicePointSizeMaxOffset, kNaN, true},
      {0x8128, render_state::kPointSize + 24, 0, 2.0f, true},
      {0x8128, render_state::kPointSize + 24, 0, -2.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.pname << " " << c.value);
    // Taken before the call because a refused value must leave both places as they were: after 0.0
    // is accepted, -1.0 must leave the bits of 0.0.
    const uint32_t stored = State(c.field), sent = c.device ? DeviceWord(c.device) : 0;
    ClearMask();
    Point(c.pname, {c.value});
    EXPECT_EQ(Mask(), 0x2u) << "the group is marked for every value";
    // The comparison is on bits because a NaN never equals itself as a float. NaN is kept since it
    // is not less than zero, the condition that refuses -0.5.
    const uint32_t bits = std::bit_cast<uint32_t>(c.value);
    EXPECT_EQ(State(c.field), c.kept ? bits : stored);
    if (c.device) { EXPECT_EQ(DeviceWord(c.device), c.kept ? bits : sent); }
  }
  Point(0x8129, {1.0f, 0.5f, 0.25f});
  EXPECT_EQ(StateFloats(render_state::kPointSize + 4, 3), (std::vector<float>{1.0f, 0.5f, 0.25f}));
}

TEST_F(FogPointTest, SpriteModesTakeOnlyTheirValues) {
  struct Case {
    // The order of the cases matters: 0x2001 is refused and must leave the 0x2002 stored just
    // before it, and 0x8CA3 must leave 0x8CA1.
    uint32_t pname, value, field, stored;
  } cases[] = {
      {0x8863, 0x2002, render_state::kPointSpriteRMode, 0x2002}, {0x8863, 0x2001, render_state::kPointSpriteRMode, 0x2002},
      {0x8863, 0x2000, render_state::kPointSpriteRMode, 0x2000}, {0x8863, 0, render_state::kPointSpriteRMode, 0},
      {0x8CA0, 0x8CA1, render_state::kPointSpriteOrigin, 0x8CA1}, {0x8CA0, 0x8CA3, render_state::kPointSpriteOrigin, 0x8CA1},
      {0x8CA0, 0x8CA2, render_state::kPointSpriteOrigin, 0x8CA2},
  };
  for (const Case& c : cases) {
    ClearMask();
    Call(addr::kGlPointParameterImpl, {kState, c.pname, Words({c.value})});
    EXPECT_EQ(State(c.field), c.stored) << std::hex << c.pname << " " << c.value;
    // A refused value marks the group as well, so the mask does not tell whether the field
    // changed.
    EXPECT_EQ(Mask(), 0x2u);
  }
}

TEST_F(FogPointTest, CoordinateReplaceAndLineWidth) {
  ClearMask();
  Call(addr::kGlCoordReplaceImpl, {kState, 16, 1});
  EXPECT_EQ(Mask(), 0u) << "unit 16 changes nothing";
  // Unit 15 is the last one accepted. The flag 0x201 has bits above the low byte, and the byte
  // stored for it must be exactly 1.
  Call(addr::kGlCoordReplaceImpl, {kState, 15, 0x201});
  EXPECT_EQ(StateByte(render_state::kCoordReplace + 15), 1);
  EXPECT_EQ(Mask(), 0x2u);
  CallF(addr::kGlLineWidthImpl, {kState}, {2.5f});
  EXPECT_EQ(StateF(render_state::kLineWidth), 2.5f);
  // The mask was not cleared after the coordinate replacement, so its 0x2 remains beside the 0x4
  // of the line width.
  EXPECT_EQ(Mask(), 0x6u);
}

}  // namespace
}  // namespace game::graphics::testing
