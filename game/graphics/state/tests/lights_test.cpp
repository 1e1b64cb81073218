// Lights, material and light model: what each setter stores, light positions and spot directions
// against numpy's product of the column-major modelview and the point, cutoff cosines against glibc.

#include <array>
#include <cmath>
#include <optional>
#include <cstdlib>
#include <sstream>

#include "game/graphics/matrix_layout.h"
#include "rex/testing/oracle.h"
#include "state_fixture.h"

namespace game::graphics::testing {
namespace {

// The tests send light, material and light-model parameters through the layer's setters and read
// the results back from the render-state record at the byte offsets below. Plain values are
// compared as given, positions and directions with products computed by a Python script, and the
// cutoff with the C library's cosine. Transformed parameters depend on the matrix current at the
// time of the call, so SetModelview must run before the setter. The changed-groups mask and the
// per-light flag bytes stay raised until a test clears them.
constexpr uint32_t kAmbient = 4, kDiffuse = 20, kSpecular = 36, kPosition = 52, kConstant = 68, kExponent = 80,
                   kDirection = 84, kCosine = 96;

class LightsTest : public StateTest {
 protected:
  uint32_t Light(uint32_t i) { return render_state::kLights + i * render_state::kLightSize; }
  // The matrix state holds a guest pointer to the current modelview, not the matrix itself. It is
  // loaded afresh on each use, so a stack that has moved is followed.
  uint32_t Modelview() {
    return rex::Load32(base(), addr::kGlMatrixState + matrix_state::kModelview + matrix_stack::kCurrent);
  }
  // Overwrites the current matrix in place, without going through the layer's matrix calls.
  // Element 4 * c + r is column c, row r, so the translation sits in elements 12 to 14.
  void SetModelview(const std::array<float, 16>& columns) {
    for (uint32_t i = 0; i < 16; ++i) rex::StoreF32(base(), Modelview() + 4 * i, columns[i]);
  }
  uint8_t Flag(uint32_t address) { return rex::Load8(base(), address); }
};

TEST_F(LightsTest, LightParametersAreStoredAndRaiseTheLightsFlags) {
  ClearMask();
  for (uint32_t i = 0; i < 8; ++i) rex::Store8(base(), addr::kGlLightChangedA + i, 0);  // raised by the defaults
  const uint32_t p = Floats({0.5f, 0.25f, 0.125f, 1.0f});
  struct Case {
    // Position, direction and cutoff are absent here because they are transformed before being
    // stored; tests of their own cover them. A count of 1 means that just the first of the four
    // values, 0.5, is taken.
    uint32_t pname, field, count;
  } cases[] = {{0x1200, kAmbient, 4}, {0x1201, kDiffuse, 4}, {0x1202, kSpecular, 4}, {0x1205, kExponent, 1},
               {0x1207, kConstant, 1}, {0x1208, kConstant + 4, 1}, {0x1209, kConstant + 8, 1}};
  for (const Case& c : cases) {
    Call(addr::kGlLightfv, {0x4003, c.pname, p});
    const std::vector<float> all = {0.5f, 0.25f, 0.125f, 1.0f};
    EXPECT_EQ(StateFloats(Light(3) + c.field, c.count), std::vector<float>(all.begin(), all.begin() + c.count))
        << std::hex << c.pname;
  }
  // Read again after the loop to show that the later parameters did not spill over the ambient,
  // nor the third attenuation value over the second.
  EXPECT_EQ(StateFloats(Light(3) + kAmbient, 4), (std::vector<float>{0.5f, 0.25f, 0.125f, 1.0f}));
  EXPECT_EQ(StateF(Light(3) + kConstant + 4), 0.5f);
  EXPECT_EQ(Mask(), 0x40u);
  EXPECT_EQ(Flag(addr::kGlLightChangedA + 3), 1);
  EXPECT_EQ(Flag(addr::kGlLightChangedB + 3), 1);
  // The neighbouring light's flag was cleared above and must still be 0, so the flags are raised
  // per light.
  EXPECT_EQ(Flag(addr::kGlLightChangedA + 2), 0);

  // An unknown pname stores nothing but marks the group and raises both flags of that light.
  const std::vector<float> before = StateFloats(Light(2) + kAmbient, 24);
  Call(addr::kGlLightfv, {0x4002, 0x120A, p});
  EXPECT_EQ(StateFloats(Light(2) + kAmbient, 24), before);
  EXPECT_EQ(Flag(addr::kGlLightChangedA + 2), 1);
  EXPECT_EQ(Flag(addr::kGlLightChangedB + 2), 1);
  // A light past GL_LIGHT7 changes nothing at all.
  ClearMask();
  // 0x4008 is one past the last light. Unlike an unknown pname, it is turned away before the group
  // is marked.
  Call(addr::kGlLightfv, {0x4008, 0x1200, p});
  EXPECT_EQ(Mask(), 0u);
}

// The modelview of each case: columns of a rotation about z by a right angle, a scale and a
// translation, all exact in single precision, so products and sums round alike on either side.
struct Transform {
  std::array<float, 16> columns;
  std::array<float, 4> position;
  std::array<float, 3> direction;
};
// The fourth position values 1, 2 and -1 show that the product takes 1 in their place. In the
// second case (1, 2, 3, 2) becomes (-2.5, -1, 9.5) with 2 kept as the fourth value; multiplying by
// the real 2 would add the translation twice. The direction (1, 0.5, -4) becomes (-1, 2, -2),
// without translation.
const Transform kTransforms[] = {
    {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 0, 0, 1}, {1, 2, 3, 1}, {0, 0, -1}},
    {{0, 2, 0, 0, -2, 0, 0, 0, 0, 0, 0.5f, 0, 1.5f, -3, 8, 1}, {1, 2, 3, 2}, {1, 0.5f, -4}},
    {{0.5f, 0.25f, 0, 0, 0, 1, 4, 0, 2, 0, -1, 0, -7, 0.125f, 16, 1}, {-3, 0.75f, 6, -1}, {0.25f, -2, 8}},
};

// Writes 23 floats per transform (16 matrix, 4 position, 3 direction) and reads back 6: the
// transformed position, then the direction. The script skips row[19], the fourth position value.
// The result is empty when numpy is absent or the command fails, and the caller then skips its
// test.
std::optional<std::vector<float>> NumpyLights() {
  if (!rex::testing::HasNumpy()) return std::nullopt;
  rex::testing::OracleFiles files;
  std::vector<float> input;
  // The order of these inserts must match the slices in the script: 0 to 15, 16 to 19 and 20 to
  // 22.
  for (const Transform& t : kTransforms) {
    input.insert(input.end(), t.columns.begin(), t.columns.end());
    input.insert(input.end(), t.position.begin(), t.position.end());
    input.insert(input.end(), t.direction.begin(), t.direction.end());
  }
  files.WriteFloats("in.f32", input);
  std::ostringstream py;
  py << "import numpy as np\n"
        "a = np.fromfile('" << files.Path("in.f32") << "', dtype='<f4').reshape(-1, 23)\n"
        "out = []\n"
        "for row in a:\n"
        "    m = row[:16].reshape(4, 4).T  # column-major storage\n"
        "    p = np.append(row[16:19], np.float32(1))\n"
        "    out += list((m @ p)[:3]) + list(m[:3, :3] @ row[20:23])\n"
        "np.array(out, dtype='<f4').tofile('" << files.Path("out.f32") << "')\n";
  // The script is passed between double quotes on the command line, so its own strings must use
  // single quotes.
  if (!rex::testing::RunCommand("/usr/bin/python3 -c \"" + py.str() + "\"")) return std::nullopt;
  return files.ReadFloats("out.f32");
}

TEST_F(LightsTest, PositionsAndSpotDirectionsGoThroughTheModelviewAsNumpyMultiplies) {
  const auto reference = NumpyLights();
  if (!reference) GTEST_SKIP() << "numpy is not installed";
  ASSERT_EQ(reference->size(), std::size(kTransforms) * 6);
  for (size_t k = 0; k < std::size(kTransforms); ++k) {
    SCOPED_TRACE(k);
    const Transform& t = kTransforms[k];
    SetModelview(t.columns);
    const auto& p = t.position;
    const auto& d = t.direction;
    Call(addr::kGlLightfv, {0x4001, 0x1203, Floats({p[0], p[1], p[2], p[3]})});
    Call(addr::kGlLightfv, {0x4001, 0x1204, Floats({d[0], d[1], d[2]})});
    const float* r = reference->data() + 6 * k;
    // The fourth value comes from the input because the script returns three numbers per position.
    EXPECT_EQ(StateFloats(Light(1) + kPosition, 4), (std::vector<float>{r[0], r[1], r[2], p[3]}))
        << "the fourth value stays";
    EXPECT_EQ(StateFloats(Light(1) + kDirection, 3), (std::vector<float>{r[3], r[4], r[5]}));
  }
  // A position at infinity stays as given, -0.0 included.
  Call(addr::kGlLightfv, {0x4001, 0x1203, Floats({1, 2, 3, -0.0f})});
  // The last transform is still loaded and would turn x into 0.5 * 1 + 2 * 3 = 6.5, so an
  // unchanged 1 shows that the product was skipped.
  EXPECT_EQ(StateFloats(Light(1) + kPosition, 3), (std::vector<float>{1, 2, 3}));
}

TEST_F(LightsTest, CutoffCosineAgainstGlibc) {
  for (float degrees : {0.0f, 30.0f, 45.0f, 90.0f, 180.0f, 12.5f}) {
    const float factor = 3.14159265358979323846f / 180.0f;
    rex::StoreF32(base(), addr::kGlSpotCutoffFactor, factor);
    Call(addr::kGlLightfv, {0x4000, 0x1206, Floats({degrees})});
    // The roundings must happen in this order: the angle is multiplied in single precision, the
    // cosine taken in double, and the result narrowed to float. For 90 degrees the expected value
    // is therefore the cosine of the rounded product, not a literal zero, and 180 gets no special
    // treatment.
    EXPECT_EQ(StateF(Light(0) + kCosine), float(std::cos(double(degrees * factor)))) << degrees;
  }
}

TEST_F(LightsTest, MaterialFacesAndShininess) {
  const uint32_t p = Floats({0.5f, 0.25f, 0.125f, 1.0f});
  ClearMask();
  Call(addr::kGlMaterialfv, {0x408, 0x1601, p});
  // Shininess is one number stored four times: the first value, 0.5, fills all four floats and the
  // other three inputs are ignored. Face 0x408 writes both materials.
  EXPECT_EQ(StateFloats(render_state::kFrontMaterial + 64, 4), (std::vector<float>(4, 0.5f)));
  EXPECT_EQ(StateFloats(render_state::kBackMaterial + 64, 4), (std::vector<float>(4, 0.5f)));
  Call(addr::kGlMaterialfv, {0x405, 0x1600, p});
  EXPECT_EQ(StateFloats(render_state::kBackMaterial + 48, 4), (std::vector<float>{0.5f, 0.25f, 0.125f, 1.0f}));
  // Face 0x405 must leave the front emission at its earlier value, which differs from the one just
  // sent.
  EXPECT_NE(StateFloats(render_state::kFrontMaterial + 48, 4), StateFloats(render_state::kBackMaterial + 48, 4));
  // GL_AMBIENT_AND_DIFFUSE stores nothing but still marks and raises the material flag.
  rex::Store8(base(), addr::kGlMaterialChanged, 0);
  // All 20 floats of the front material are kept; the first, the ambient's red, serves again in
  // the GlMaterialf check below.
  const std::vector<float> front = StateFloats(render_state::kFrontMaterial, 20);
  Call(addr::kGlMaterialfv, {0x404, 0x1602, p});
  EXPECT_EQ(StateFloats(render_state::kFrontMaterial, 20), front);
  EXPECT_EQ(rex::Load8(base(), addr::kGlMaterialChanged), 1);
  EXPECT_EQ(Mask(), 0x40u);

  // GlMaterialf carries one value: GL_SHININESS takes it, a four-value pname is refused whole.
  CallF(addr::kGlMaterialf, {0x404, 0x1601}, {7.0f});
  EXPECT_EQ(StateFloats(render_state::kFrontMaterial + 64, 4), (std::vector<float>(4, 7.0f)));
  // Cleared so that the refused call can be seen to leave the group unmarked, unlike the 0x1602
  // call above, which stores nothing yet marks it.
  ClearMask();
  CallF(addr::kGlMaterialf, {0x404, 0x1200}, {9.0f});
  EXPECT_EQ(StateF(render_state::kFrontMaterial), front[0]) << "ambient untouched";
  EXPECT_EQ(Mask(), 0u);
}

TEST_F(LightsTest, LightModelTakesOnlyTheAmbient) {
  const uint32_t p = Floats({0.5f, 0.25f, 0.125f, 1.0f});
  ClearMask();
  // 0x0B52 is the two-sided switch. It marks the group although the ambient keeps its earlier
  // value, so the mask alone does not prove a store.
  Call(addr::kGlLightModelfv, {0x0B52, p});
  EXPECT_EQ(Mask(), 0x40u);
  EXPECT_NE(StateF(render_state::kLightModelAmbient), 0.5f);
  Call(addr::kGlLightModelfv, {0x0B53, p});
  EXPECT_EQ(StateFloats(render_state::kLightModelAmbient, 4), (std::vector<float>{0.5f, 0.25f, 0.125f, 1.0f}));
}

}  // namespace
}  // namespace game::graphics::testing
