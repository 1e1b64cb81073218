// Colour, depth and face state: the value maps, the blend-control word, packed colours, and what each
// setter leaves in the record and in the device words the renderer decodes.

#include <cmath>
#include <limits>
#include <sstream>

#include "rex/testing/oracle.h"

#include "state_fixture.h"

namespace game::graphics::testing {
namespace {

// Checks how colour, depth and face calls turn GL values into device values, by making guest calls
// and reading both the record and the device words. The set-up fixes the channel scale at 255 and
// the depth-bias scale at 0.5, so the expected products can be worked out by hand. Most cases sit
// in tables and run one after the other on the same state, so some rows rely on what the row
// before left behind. The record is expected to keep GL values as passed, while the device word
// holds the mapped or scaled form.
class ColorDepthTest : public StateTest {
 protected:
  void SetUp() override {
    StateTest::SetUp();
    SetChannelScale(255.0f);
    rex::StoreF32(base(), addr::kGlDepthBiasScale, 0.5f);
  }
  // Runs one of the guest's mapping functions and returns its full 64-bit result, so stray high
  // bits would fail the comparison too.
  uint64_t Map(uint32_t address, uint32_t value) {
    Call(address, {value});
    return Result();
  }
};

TEST_F(ColorDepthTest, ComparisonAndBlendFactorMaps) {
  for (uint32_t f = 0x200; f <= 0x207; ++f) EXPECT_EQ(Map(addr::kGlCompareToD3D, f), f - 0x200);
  // Probes just below and just above the valid range, as well as far outside it: all of them map
  // to 7, the same result as 0x207.
  for (uint32_t f : {0x1FFu, 0x208u, 0x300u, 0u}) EXPECT_EQ(Map(addr::kGlCompareToD3D, f), 7u) << f;
  // The last three rows are values without a mapping of their own, picked next to the known
  // ranges; they give 1.
  const std::pair<uint32_t, uint32_t> factors[] = {
      {0, 0},       {1, 1},       {0x300, 4},   {0x301, 5},   {0x302, 6},   {0x303, 7},
      {0x304, 10},  {0x305, 11},  {0x306, 8},   {0x307, 9},   {0x308, 16},  {0x8001, 12},
      {0x8002, 13}, {0x8003, 14}, {0x8004, 15}, {0x309, 1},   {0x8005, 1},  {2, 1},
  };
  for (const auto& [gl, d3d] : factors) EXPECT_EQ(Map(addr::kGlBlendFactorToD3D, gl), d3d) << std::hex << gl;
}

TEST_F(ColorDepthTest, BlendControlWordFromFactorsAndEquations) {
  // The word holds the RGB source in bits 0-4, the RGB equation in 5-7 and the RGB destination
  // from bit 8, then the same layout for alpha from bit 16. In the third case source 1 with
  // equation 1 gives 0x21, destination 16 gives 0x1000, alpha source 12 with equation 4 gives
  // 0x8C, and alpha destination 15 gives 0x0F: 0x0F8C1021.
  struct Case {
    uint32_t factors[4], equations[2], word;
  } cases[] = {
      {{0x302, 0x303, 1, 0}, {0x8006, 0x8006}, 0x00010706},
      {{1, 0, 1, 0}, {0x8006, 0x8006}, 0x00010001},
      {{0x1234, 0x308, 0x8001, 0x8004}, {0x800A, 0x800B}, 0x0F8C1021},
      {{0x306, 0x307, 0x304, 0x305}, {0x8007, 0x8008}, 0x0B6A0948},
      {{0, 1, 0x300, 0x301}, {0x8009, 0x1234}, 0x05040100},  // unknown equations add
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.word);
    // Starts from all ones, so a field that the two calls fail to overwrite would show up in the
    // final word.
    SetState(render_state::kBlendControl, 0xFFFFFFFF);
    Call(addr::kGlBlendFuncSeparateImpl, {kState, c.factors[0], c.factors[1], c.factors[2], c.factors[3]});
    Call(addr::kGlBlendEquationSeparateImpl, {kState, c.equations[0], c.equations[1]});
    EXPECT_EQ(State(render_state::kBlendControl), c.word);
    EXPECT_EQ(State(render_state::kBlendSourceRgb), c.factors[0]) << "GL factors are stored as passed";
    EXPECT_EQ(State(render_state::kBlendEquationAlpha), c.equations[1]);
  }
}

TEST_F(ColorDepthTest, BlendStateReachesTheDeviceOnlyWhileBlendingIsOn) {
  SpySetters();
  Call(addr::kGlBlendFuncSeparate, {0x302, 0x303, 1, 0});
  EXPECT_TRUE(trace.empty()) << "blending is off after the defaults";
  // While blending is off the device holds source 1 and destination 0 for both colour and alpha;
  // the new factors wait in the record until the enable below sends them.
  EXPECT_EQ(DeviceWord(guest::kD3DBlendControlOffset), 0x00010001u);
  Call(addr::kGlEnable, {0x0BE2});
  EXPECT_EQ(DeviceWord(guest::kD3DBlendControlOffset), 0x00010706u);
  trace.clear();
  Call(addr::kGlBlendEquationSeparateImpl, {kState, 0x800A, 0x8006});
  // Equation 0x800A maps to 1 in bits 5-7, which adds 0x20 to the word: 0x10706 becomes 0x10726.
  EXPECT_EQ(trace, (std::vector<std::string>{"Blend(0,0x10726)"}));
  EXPECT_EQ(DeviceWord(guest::kD3DBlendControlOffset), 0x00010726u);
}

// Each channel is multiplied by 255, cut towards zero to a 64-bit integer, and its low byte is
// packed in the order alpha, red, green, blue. So 0.5 gives 127.5 and then 0x7F. Values beyond the
// 64-bit range saturate first: the largest integer ends in 0xFF and the smallest in 0x00.
TEST_F(ColorDepthTest, PackedColoursWrapUnclampedWithSaturatedConversions) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN(), kInf = std::numeric_limits<float>::infinity();
  struct Case {
    float r, g, b, a;
    uint32_t packed;
  } cases[] = {
      {1.0f, 0.5f, 0.0f, 1.0f, 0xFFFF7F00},
      {2.0f, -1.0f, 0.0f, 1.0f, 0xFFFE0100},  // 510 wraps to 0xFE, -255 leaves 0x01
      {kNaN, 0.25f, 1.0f, 0.0f, 0x00003FFF},  // NaN gives 0
      {kInf, -kInf, 1e30f, -1e30f, 0x00FF00FF},  // past the 64-bit range: 0xFF above, 0 below
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.packed);
    CallF(addr::kGlClearColor, {}, {c.r, c.g, c.b, c.a});
    EXPECT_EQ(State(render_state::kPackedClearColor), c.packed);
    EXPECT_EQ(Mask() & 0x4000, 0x4000u);
    CallF(addr::kGlBlendColorImpl, {kState}, {c.r, c.g, c.b, c.a});
    EXPECT_EQ(DeviceWord(guest::kD3DDeviceBlendFactorOffset), c.packed);
  }
  // Runs after the loop, so it sees the floats of the last case.
  EXPECT_EQ(StateFloats(render_state::kClearColor, 4), (std::vector<float>{kInf, -kInf, 1e30f, -1e30f}))
      << "the floats are stored unchanged";
}

// The single-precision products of the channel scale and the depth-bias scale, against numpy's float32
// arithmetic: the packed channel byte, the alpha reference's low 32 bits and the scaled units.
TEST_F(ColorDepthTest, ProductsAgreeWithNumpyFloat32) {
  if (!rex::testing::HasNumpy()) GTEST_SKIP() << "numpy is not installed";
  // All products stay far inside the 64-bit range, so the plain integer cast in the script is
  // enough; NaN and infinities are covered by the packed-colour test above.
  const std::vector<float> values = {1.0f, 0.5f, 0.3f, 0.7f, 0.999f, 2.0f, -1.0f, 1.7f, -0.4f, 123.456f, -7.77f, 1e6f};
  // 0.37 has no exact float form, so a product formed or rounded differently would change the low
  // bits; the fixture's 0.5 would hide that. The set-up's value is replaced for this test.
  constexpr float kBiasScale = 0.37f;
  rex::StoreF32(base(), addr::kGlDepthBiasScale, kBiasScale);
  rex::testing::OracleFiles files;
  files.WriteFloats("in.f32", values);
  std::ostringstream py;
  // The script prints three integers per input: the low byte of the product with 255, its low 32
  // bits, and the bit pattern of the product with the bias scale. They are read back in the same
  // order as the values.
  py << "import numpy as np\n"
        "v = np.fromfile('" << files.Path("in.f32") << "', dtype='<f4')\n"
        "p = (v * np.float32(255)).astype(np.int64)\n"
        "s = (v * np.float32(" << kBiasScale << ")).astype(np.float32).view(np.uint32)\n"
        "open('" << files.Path("out.txt") << "', 'w').write(' '.join('%d %d %d' % (a & 0xFF, a & 0xFFFFFFFF, b) "
        "for a, b in zip(p, s)))\n";
  ASSERT_TRUE(rex::testing::RunCommand("/usr/bin/python3 -c \"" + py.str() + "\""));
  std::istringstream expected(files.ReadText("out.txt"));
  for (float v : values) {
    SCOPED_TRACE(v);
    uint32_t byte = 0, reference = 0, scaled = 0;
    // An assertion rather than an expectation, since a short output would leave every later
    // comparison without a reference.
    ASSERT_TRUE(expected >> byte >> reference >> scaled);
    CallF(addr::kGlClearColor, {}, {v, 0.0f, 0.0f, 0.0f});
    // Red sits in bits 16-23 of the packed word, and the value under test is passed as red.
    EXPECT_EQ((State(render_state::kPackedClearColor) >> 16) & 0xFF, byte);
    CallF(addr::kGlAlphaFuncImpl, {kState, 0x207}, {v});
    EXPECT_EQ(DeviceWord(guest::kD3DDeviceAlphaRefOffset), reference);
    CallF(addr::kGlPolygonOffsetImpl, {kState}, {0.0f, v});
    EXPECT_EQ(State(render_state::kScaledPolygonOffsetUnits), scaled);
  }
}

TEST_F(ColorDepthTest, AlphaFunctionAndReferenceInTheColourControlAndDevice) {
  SpySetters();
  CallF(addr::kGlAlphaFuncImpl, {kState, 0x204}, {0.5f});
  // 0x204 maps to 4, and 0.5 times 255 is 127.5, cut to 127.
  EXPECT_EQ(trace, (std::vector<std::string>{"AlphaFunc(4)", "AlphaRef(127)"}));
  EXPECT_EQ(DeviceWord(guest::kD3DColorControlOffset) & 7, 4u);
  EXPECT_EQ(DeviceWord(guest::kD3DDeviceAlphaRefOffset), 127u);
  EXPECT_EQ(State(render_state::kAlphaFunction), 0x204u);
  EXPECT_EQ(StateF(render_state::kAlphaReference), 0.5f);
  // Out of range: the function maps to 7, the reference passes the low 32 bits of the 64-bit result.
  CallF(addr::kGlAlphaFuncImpl, {kState, 0x999}, {-2.0f});
  EXPECT_EQ(DeviceWord(guest::kD3DColorControlOffset) & 7, 7u);
  // -2.0 times 255 is -510. It isn't clamped to a byte, so the device word holds its 32-bit two's
  // complement form.
  EXPECT_EQ(DeviceWord(guest::kD3DDeviceAlphaRefOffset), uint32_t(-510));
  Call(addr::kGlEnable, {0x0BC0});
  EXPECT_EQ(DeviceWord(guest::kD3DColorControlOffset), 0xFu) << "alpha test in bit 3 beside the function";
}

TEST_F(ColorDepthTest, ColourMaskStoresBytesAndSendsBits) {
  Call(addr::kGlColorMaskImpl, {kState, 1, 0, 0x100, 7});  // only the low byte of each flag counts
  // The flags are stored as bytes 1, 0, 0 and 7, with the first in the highest byte of the word;
  // 0x100 has a low byte of 0. For the device each nonzero byte becomes one bit, so channels 0 and
  // 3 give 0x1 + 0x8 = 0x9.
  EXPECT_EQ(State(render_state::kColorWriteMask), 0x01000007u);
  EXPECT_EQ(State(render_state::kColorWriteBits), 0x9u);
  EXPECT_EQ(DeviceWord(guest::kD3DColorMaskOffset), 0x9u);
  Call(addr::kGlColorMaskImpl, {kState, 0, 2, 3, 0});
  EXPECT_EQ(DeviceWord(guest::kD3DColorMaskOffset), 0x6u);
  EXPECT_EQ(Mask(), 0x4000u);
}

TEST_F(ColorDepthTest, DepthFunctionAndWritesInTheDepthControl) {
  Call(addr::kGlEnable, {0x0B71});
  Call(addr::kGlDepthFunc, {0x0203});  // GL_LEQUAL
  // The parts add up as 0x02 + 0x04 + 0x30 = 0x36.
  EXPECT_EQ(DeviceWord(guest::kD3DDepthControlOffset), 0x36u) << "test bit 1, write bit 2, function 3 in bits 4-6";
  Call(addr::kGlDepthFunc, {0x0300});
  EXPECT_EQ(DeviceWord(guest::kD3DDepthControlOffset) >> 4, 7u) << "unknown comparisons map to always";
  EXPECT_EQ(State(render_state::kDepthFunction), 0x300u);
  Call(addr::kGlDepthMask, {2});  // bit 0 only: a stored 2 turns writes off
  // The record keeps the byte as passed even though its bit 0 is clear. This differs from the
  // colour mask, where a 2 counts as on.
  EXPECT_EQ(StateByte(render_state::kDepthWriteMask), 2);
  EXPECT_EQ(DeviceWord(guest::kD3DDepthControlOffset) & 4, 0u);
  Call(addr::kGlDepthMask, {0x101});
  EXPECT_EQ(DeviceWord(guest::kD3DDepthControlOffset) & 4, 4u);
  // Clears the marks of the depth calls above, so the final 0x500 comes from the clear depth and
  // clear stencil alone.
  ClearMask();
  CallF(addr::kGlClearDepthImpl, {kState}, {0.25f});
  Call(addr::kGlClearStencilImpl, {kState, uint32_t(-3)});
  EXPECT_EQ(StateF(render_state::kClearDepth), 0.25f);
  EXPECT_EQ(State(render_state::kClearStencil), uint32_t(-3));
  EXPECT_EQ(Mask(), 0x500u);
}

// Front face 0x900 contributes 4; while culling is enabled, mode 0x404 adds 1 and 0x405 adds 2.
// Mode 0x408 adds nothing, so its word equals that of culling switched off. The unknown front face
// 0x123 gives the same 4 as 0x900.
TEST_F(ColorDepthTest, CullControlFromFaceModeAndEnable) {
  struct Case {
    uint32_t front, mode;
    bool enabled;
    uint32_t bits;
  } cases[] = {
      {0x901, 0x405, false, 0}, {0x901, 0x404, true, 1}, {0x901, 0x405, true, 2}, {0x901, 0x408, true, 0},
      {0x900, 0x405, false, 4}, {0x900, 0x404, true, 5}, {0x900, 0x405, true, 6}, {0x123, 0x408, true, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.front << " " << c.mode << " " << c.enabled);
    // The switch stays on from one case to the next, so every case begins by turning it off.
    Call(addr::kGlDisable, {0x0B44});
    if (c.enabled) Call(addr::kGlEnable, {0x0B44});
    Call(addr::kGlFrontFace, {c.front});
    Call(addr::kGlCullFace, {c.mode});
    EXPECT_EQ(DeviceWord(guest::kD3DModeControlOffset), c.bits);
    EXPECT_EQ(State(render_state::kFrontFace), c.front);
    EXPECT_EQ(State(render_state::kCullFaceMode), c.mode);
  }
}

TEST_F(ColorDepthTest, FillModeGoesOutWhateverTheFace) {
  // The rows depend on their order: front and back show what earlier rows left when a face isn't
  // addressed. Row 2 sets the back, so the front keeps 0x1B00 from row 1, and the row with face
  // 0x999 keeps both values of row 3.
  struct Case {
    uint32_t face, mode, front, back, fill;
  } cases[] = {
      {0x404, 0x1B00, 0x1B00, 0x1B02, 1},
      {0x405, 0x1B01, 0x1B00, 0x1B01, 0x25},
      {0x408, 0x1B02, 0x1B02, 0x1B02, 0},
      {0x999, 0x1B01, 0x1B02, 0x1B02, 0x25},  // no face stored, still sent
      {0x408, 0x7777, 0x7777, 0x7777, 0},
  };
  for (const Case& c : cases) {
    Call(addr::kGlPolygonModeImpl, {kState, c.face, c.mode});
    EXPECT_EQ(State(render_state::kPolygonModeFront), c.front);
    EXPECT_EQ(State(render_state::kPolygonModeBack), c.back);
    EXPECT_EQ(DeviceWord(guest::kD3DDeviceFillModeOffset), c.fill);
  }
}

TEST_F(ColorDepthTest, PolygonOffsetScalesTheUnitsAndSendsThemOnlyWhileEnabled) {
  SpySetters();
  CallF(addr::kGlPolygonOffset, {}, {1.5f, 6.0f});
  EXPECT_TRUE(trace.empty());
  // The third float is the scaled units, 6.0 times 0.5. The units as passed remain beside it.
  EXPECT_EQ(StateFloats(render_state::kPolygonOffsetFactor, 3), (std::vector<float>{1.5f, 6.0f, 3.0f}));
  Call(addr::kGlEnable, {0x8037});
  CallF(addr::kGlPolygonOffset, {}, {2.0f, -4.0f});
  EXPECT_EQ(std::bit_cast<float>(DeviceWord(guest::kD3DDeviceDepthBiasSlopeOffset)), 2.0f);
  // The device gets the scaled units, -4.0 times 0.5, while the factor above goes out unscaled.
  EXPECT_EQ(std::bit_cast<float>(DeviceWord(guest::kD3DDeviceDepthBiasOffset)), -2.0f);
  EXPECT_EQ(Mask() & 0x8, 0x8u);
}

TEST_F(ColorDepthTest, StoredOnlyStateMarksItsGroup) {
  ClearMask();
  Call(addr::kGlLogicOpImpl, {kState, 0x150A});
  Call(addr::kGlShadeModel, {0x1D00});
  EXPECT_EQ(State(render_state::kLogicOpOpcode), 0x150Au);
  EXPECT_EQ(State(render_state::kShadeModel), 0x1D00u);
  // Two groups are marked: 0x4000, which the colour mask also marks, and 0x40, the group that the
  // attribute stack tests push for lights.
  EXPECT_EQ(Mask(), 0x4040u);
}

}  // namespace
}  // namespace game::graphics::testing
