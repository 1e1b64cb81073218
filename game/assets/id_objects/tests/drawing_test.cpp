// Drawing: the object's matrix and the element transforms against numpy float32 products, the walk's
// rules, the leaf's frame calls, the frame's draw descriptor against python3 struct, persistent draw
// commands, layout points and the layout collection.
#include <cmath>
#include <cstring>
#include <limits>
#include <fstream>
#include <sstream>

#include "game/core/addresses.h"
#include "id_object_fixture.h"
#include "rex/testing/oracle.h"

namespace game::assets::testing {
namespace {
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr uint32_t kSpy = 0x8FFE2000;  // fakes standing in class-table slots

using Matrix = std::array<float, 16>;

// One call of the frame step as the leaf made it. Equality is exact, weight included, so expected
// weights must go through the same double to float rounding as the drawing code.
struct FrameCall {
  uint32_t element_key;
  int32_t index;
  float weight;
  bool operator==(const FrameCall&) const = default;
};

// Puts known factors into guest memory and lets a test swap single virtual steps of an object for
// fakes. That way the list, element, leaf and frame steps can be watched one at a time while the
// steps around them run for real.
class DrawingTest : public IdObjectTest {
 protected:
  void SetUp() override {
    IdObjectTest::SetUp();
    // The code under test reads these from guest memory, so the expected values below depend on
    // them: angles up to 0.01 are skipped, a centre pivot is half the size, element angles are
    // halved and colours scale to 0..255.
    F(addr::kAngleThreshold, 0.01f);
    F(addr::kCentreFactor, 0.5f);
    F(addr::kAngleFactor, 0.5f);
    F(addr::kColourFactor, 255.0f);
  }

  // Sixteen floats by rows, with the translation in elements 3, 7 and 11.
  Matrix ReadMatrix(uint32_t m) {
    Matrix r;
    for (uint32_t k = 0; k < 16; ++k) r[k] = F(m + 4 * k);
    return r;
  }
  uint32_t Identity() {
    const uint32_t m = Take(64);
    // Twenty bytes are one row of four floats plus one more, the step along the diagonal.
    for (uint32_t k = 0; k < 4; ++k) F(m + 20 * k, 1.0f);
    return m;
  }
  // Replaces one slot of the object's own table by a fake.
  rex::testing::Fake& Spy(uint32_t table, uint32_t slot) {
    // The slot number picks the fake's address, so several slots of one object can be spied on
    // together. The table must belong to the object: a write to a shared class table would change
    // other objects too.
    W(table + 4 * slot, kSpy + 4 * slot);
    return FakeAt(kSpy + 4 * slot);
  }

  // numpy's float32 products of the op lines; 16 floats per line, plus 3 for a line with "P".
  std::vector<float> Numpy(const std::vector<std::string>& lines) {
    rex::testing::OracleFiles files;
    {
      // The inner block closes the stream before python3 opens the file; without it the last lines
      // could still sit in the buffer.
      std::ofstream out(files.Path("ops.txt"));
      for (const auto& l : lines) out << l << "\n";
    }
    EXPECT_TRUE(rex::testing::RunCommand("/usr/bin/python3 " ID_OBJECT_ORACLES "/matrix_oracle.py " +
                                         files.Path("ops.txt") + " " + files.Path("out.f32")));
    return files.ReadFloats("out.f32");
  }
  static void ExpectNear(const float* ours, const float* expected, size_t n, const std::string& what) {
    for (size_t k = 0; k < n; ++k) {
      // The tolerance is part absolute, part relative: 0.0002 near zero, about 0.02 for a
      // translation of 100.
      EXPECT_NEAR(ours[k], expected[k], 2e-4f * (1.0f + std::fabs(expected[k]))) << what << " element " << k;
    }
  }
};

std::string Ops(std::initializer_list<std::pair<const char*, std::vector<float>>> ops) {
  std::ostringstream s;
  // Nine significant digits bring a float back exactly when the text is read. The space after an
  // operation lets strings be joined into one line, as in "T 4 -2 -0 RZ -0.600000024 ".
  s.precision(9);
  for (auto& [name, args] : ops) {
    s << name;
    for (float a : args) s << " " << a;
    s << " ";
  }
  return s.str();
}

// The list step is replaced, so a draw stops once the object's matrix is built. The same
// operations are written out as text for numpy, and the results are compared after the loop in one
// python3 run.
TEST_F(DrawingTest, ObjectMatrixAgainstNumpy) {
  if (!rex::testing::HasNumpy()) GTEST_SKIP() << "no numpy";
  NewItem(0x21, 0.0f, 10.0f, {NewList({Element(1)})}, 100, 50);
  struct Case {
    const char* what;
    uint32_t flags, space;
    float rotation[3];
  } cases[] = {
      {"explicit pivot, mapped position", 0, 2, {0.3f, -0.5f, 0.7f}},
      {"centre pivot, both mirrors", id_object::kCentrePivot | id_object::kMirrorX | id_object::kMirrorY, 13, {0.3f, -0.5f, 0.7f}},
      {"X mirror turns Z only; small angles skipped", id_object::kMirrorX, 13, {0.005f, -0.5f, 0.7f}},
      {"Y mirror; a NaN angle is skipped", id_object::kMirrorY, 13, {kNaN, 0.25f, -0.009f}},
  };
  std::vector<std::string> lines;
  std::vector<Matrix> ours;
  for (const Case& c : cases) {
    const uint32_t desc = NewDesc(0x21);
    W(desc + id_desc::kFlags, c.flags);
    W(desc + id_desc::kSpace, c.space);
    const float position[3] = {100.0f, 50.0f, 7.0f}, scale[3] = {2.0f, 3.0f, 4.0f}, pivot[3] = {3.0f, 4.0f, 5.0f};
    for (uint32_t k = 0; k < 3; ++k) {
      F(desc + id_desc::kPosition + 4 * k, position[k]);
      F(desc + id_desc::kRotation + 4 * k, c.rotation[k]);
      F(desc + id_desc::kScale + 4 * k, scale[k]);
      F(desc + id_desc::kPivot + 4 * k, pivot[k]);
    }
    const uint32_t obj = Construct(desc);
    ASSERT_EQ(W(obj + id_object::kItemSpace), 13u);
    Matrix m{};
    // r5 points at the matrix. It is copied inside the fake because the caller's storage need not
    // outlive the call.
    Spy(OwnTable(obj), id_object::kSlotDrawList).Does([&](PPCContext& cx, uint8_t*) { m = ReadMatrix(uint32_t(cx.r5)); });
    // Cleared after construction, so the one call counted is the draw's. It is made even when both
    // spaces are 13.
    map_calls_.clear();
    Call(addr::kIdObjectDraw, {obj});
    ours.push_back(m);
    ASSERT_EQ(map_calls_.size(), 1u);
    EXPECT_EQ(map_calls_[0], (std::pair<uint32_t, uint32_t>{13, c.space})) << "into the item's space";
    // The fixture's mapping of the position, then the product the Part gives.
    const float k = float(spaces_[13][0]) / float(spaces_[c.space][0]);
    float x = position[0], y = position[1];
    if (c.space != 13) {
      // Takes off the source space's centre, scales by the width ratio and adds the target's
      // centre, so centre maps onto centre. The width sets the ratio for both axes. std::fmaf
      // rounds product and sum together once, as separate operations would not.
      x = std::fmaf(kCentre, float(spaces_[13][0]), std::fmaf(-kCentre, float(spaces_[c.space][0]), x) * k);
      y = std::fmaf(kCentre, float(spaces_[13][1]), std::fmaf(-kCentre, float(spaces_[c.space][1]), y) * k);
    }
    const float sx = c.flags & id_object::kMirrorX ? -1.0f : 1.0f, sy = c.flags & id_object::kMirrorY ? -1.0f : 1.0f;
    const bool centre = c.flags & id_object::kCentrePivot;
    // Half of the 100 by 50 item gives the centre pivot (50, 25). Its depth is 0, and the
    // descriptor's pivot is ignored.
    const float px = centre ? 50.0f : pivot[0], py = centre ? 25.0f : pivot[1], pz = centre ? 0.0f : pivot[2];
    std::string line = Ops({{"T", {x, y, position[2]}}});
    // Written as a greater-than test so that NaN fails it: a NaN angle is dropped just like 0.005
    // and -0.009.
    auto big = [](float a) { return std::fabs(a) > 0.01f; };
    if (big(c.rotation[0])) line += Ops({{"RX", {c.rotation[0]}}});
    if (big(c.rotation[1])) line += Ops({{"RY", {c.rotation[1]}}});
    // A mirror on one axis reverses the turn about Z and a second one cancels that: with both
    // mirrors 0.7 stays 0.7, with one it is -0.7. The X and Y angles keep their sign.
    if (big(c.rotation[2])) line += Ops({{"RZ", {sx * sy * c.rotation[2]}}});
    // The rightmost operation reaches a point first, so the pivot is taken off in unscaled item
    // units before scale, rotation and position apply.
    line += Ops({{"S", {scale[0] * sx, scale[1] * sy, scale[2]}}, {"T", {-px, -py, -pz}}});
    lines.push_back(line);
  }
  const std::vector<float> expected = Numpy(lines);
  ASSERT_EQ(expected.size(), 16 * ours.size());
  for (size_t i = 0; i < ours.size(); ++i) ExpectNear(ours[i].data(), &expected[16 * i], 16, cases[i].what);
}

TEST_F(DrawingTest, LinkedElementTransformsAgainstNumpy) {
  if (!rex::testing::HasNumpy()) GTEST_SKIP() << "no numpy";
  // Far: position (4, -2), second Z angle 0.6 (× D), scales (2, 0.5), anchor (1, 3), no 3D block.
  // Near (linked to far): a 3D block with every angle, position z and anchor z; scale z 1.5.
  std::vector<uint32_t> els;
  NewList({Element(1), Element(2)}, &els);
  const uint32_t far = els[0], near = els[1];
  W(near + id_element::kLinked, far);
  const uint32_t far_set = W(far + id_element::kCurveSet);
  // X and Y are rounded with floor after adding 0.5, while the Z values further down are
  // truncated: -3.9 + 0.5 = -3.4 becomes -3, where floor would give -4.
  SetConst(far_set + id_curves::kPositionX, 4.2f);   // floor(4.2 + 0.5) = 4
  SetConst(far_set + id_curves::kPositionY, -2.4f);  // floor(-1.9) = -2
  SetConst(far_set + id_curves::kSecondZ, 1.2f);
  SetConst(far_set + id_curves::kScaleX, 2.0f);
  SetConst(far_set + id_curves::kScaleY, 0.5f);
  SetConst(far_set + id_curves::kAnchorX, 0.7f);     // floor(1.2) = 1
  SetConst(far_set + id_curves::kAnchorY, 2.5f);     // floor(3.0) = 3
  const uint32_t near_set = NewCurveSet(true);
  W(near + id_element::kCurveSet, near_set);
  const uint32_t set3d = W(near_set + id_curves::kSet3D);
  SetConst(near_set + id_curves::kPositionX, 10.0f);
  SetConst(set3d + id_curves::kPositionZ, 6.9f);     // (int)(7.4) = 7
  SetConst(set3d + id_curves::kAnchorZ, -3.9f);      // (int)(-3.4) = -3
  SetConst(set3d + id_curves::kFirstX, 0.4f);
  SetConst(set3d + id_curves::kFirstY, -0.8f);
  SetConst(set3d + id_curves::kFirstZ, 1.0f);
  SetConst(set3d + id_curves::kSecondX, 0.01f);      // × D = 0.005: at most E, left out
  SetConst(set3d + id_curves::kSecondY, 0.3f);
  SetConst(set3d + id_curves::kScaleZ, 1.5f);
  const uint32_t obj = Construct(NewDesc(0x404));
  const uint32_t signs = Take(8);
  F(signs, -1.0f);
  F(signs + 4, 1.0f);
  const uint32_t m = Identity(), out = Take(12);
  ctx.f1 = 3.0;
  Call(addr::kIdObjectElementTransform, {obj, near, m, out, 0, signs});
  // Expected angles are the curve values halved and negated: 1.2 gives -0.6 and the first Y of
  // -0.8 gives 0.4. The Z position is negated too, 7 to -7, and anchors are subtracted, so an
  // anchor of -3 appears as 3.
  const std::string far_ops = Ops({{"T", {4, -2, -0.0f}}, {"RZ", {-0.6f}}, {"S", {2, 0.5f, 1}}, {"T", {-1, -3, -0.0f}}});
  const std::string near_ops = Ops({{"T", {10, 0, -7}}, {"RX", {-0.2f}}, {"RY", {0.4f}}, {"RZ", {-0.5f}},
                                    {"RY", {-0.15f}}, {"S", {1, 1, 1.5f}}, {"T", {-0.0f, -0.0f, 3}}});
  const std::vector<float> expected = Numpy({"I " + far_ops + near_ops});
  ASSERT_EQ(expected.size(), 16u);
  const Matrix ours = ReadMatrix(m);
  ExpectNear(ours.data(), expected.data(), 16, "far link first, then the element");
  // The out vector is the element's own anchor added back to the translation column.
  EXPECT_EQ(F(out), ours[3] + 0.0f);
  EXPECT_EQ(F(out + 4), ours[7] + 0.0f);
  EXPECT_EQ(F(out + 8), ours[11] + -3.0f);
}

// Links come from package data: a chain that leads back to an element on it ends there, and a
// chain of distinct elements is followed 256 links deep at most.
TEST_F(DrawingTest, LinkedElementChainsEndOnACycleAndAtTheirDepth) {
  std::vector<float> positions;  // x of each position translation: one per element transformed
  // Replacing the translation counts the transforms without reading matrices. The x > 0 filter
  // drops the anchor translation, whose x is zero here, so one entry remains for an element.
  FakeAt(core::addr::kMat4Translate).Does([&](PPCContext& c, uint8_t*) {
    if (c.f1 > 0.0) positions.push_back(float(c.f1));
  });
  const uint32_t obj = Construct(NewDesc(0x404));
  auto transform = [&](uint32_t element) {
    positions.clear();
    ctx.f1 = 1.0;
    Call(addr::kIdObjectElementTransform, {obj, element, Identity(), Take(12), 0, obj + id_object::kSigns});
  };
  std::vector<uint32_t> els;
  NewList({Element(1), Element(2), Element(3)}, &els);
  for (uint32_t k = 0; k < 3; ++k) SetConst(W(els[k] + id_element::kCurveSet) + id_curves::kPositionX, float(k + 1));
  W(els[0] + id_element::kLinked, els[1]);
  W(els[1] + id_element::kLinked, els[2]);
  W(els[2] + id_element::kLinked, els[0]);
  transform(els[0]);
  EXPECT_EQ(positions, (std::vector<float>{3, 2, 1})) << "the farthest link first; the link back is left out";
  W(els[0] + id_element::kLinked, els[0]);
  transform(els[0]);
  EXPECT_EQ(positions, (std::vector<float>{1})) << "an element linked to itself";

  // 300 elements joined by 299 links, more than the limit: the 256 reached first contribute and
  // the other 44 do not.
  std::vector<ElementSpec> specs(300, Element(9));
  NewList(specs, &els);
  for (uint32_t k = 0; k + 1 < els.size(); ++k) {
    W(els[k] + id_element::kLinked, els[k + 1]);
    SetConst(W(els[k] + id_element::kCurveSet) + id_curves::kPositionX, 1.0f);
  }
  transform(els[0]);
  EXPECT_EQ(positions.size(), 256u);
  transform(els[0]);
  EXPECT_EQ(positions.size(), 256u) << "a later transform has the whole depth again";
}

TEST_F(DrawingTest, LayoutPointAgainstNumpy) {
  if (!rex::testing::HasNumpy()) GTEST_SKIP() << "no numpy";
  std::vector<uint32_t> els;
  const uint32_t sequence = NewSequence(2, 1.0f, 40, 24);
  ElementSpec leaf = Element(5, 1.0f, 9.0f, id_element::kKindFrames, sequence);
  NewItem(0x31, 0.0f, 10.0f, {NewList({leaf}, &els)}, 100, 50);
  const uint32_t set = W(els[0] + id_element::kCurveSet);
  SetConst(set + id_curves::kPositionX, 8.0f);
  SetConst(set + id_curves::kAnchorX, 2.4f);   // floor(2.9) = 2
  SetConst(set + id_curves::kAnchorY, -1.2f);  // floor(-0.7) = -1
  SetConst(set + id_curves::kOpacity, 0.5f);
  const uint32_t desc = NewDesc(0x31);
  // A layout point is written for a selected element, so this key is needed; the object without
  // one further down leaves its record untouched.
  W(desc + id_desc::kElementKey, 5);
  W(desc + id_desc::kFlags, id_object::kMirrorX);
  F(desc + id_desc::kPosition, 30.0f);
  F(desc + id_desc::kRotation + 8, 0.5f);
  F(desc + id_desc::kColour + 12, 0.8f);
  const uint32_t obj = Construct(desc);
  F(obj + id_object::kTime, 4.0f);
  const uint32_t point = Take(96);
  for (uint32_t k = 0; k < 96; k += 4) W(point + k, 0xEEEEEEEE);
  Call(addr::kIdObjectGetLayoutPoint, {obj, point});
  // Object matrix first, then the element's. P sends the anchor (2, -1) through the product, where
  // it cancels the last translation by (-2, 1) and lands on the element's position (8, 0) in the
  // object's space. Its three floats follow the sixteen of the matrix, hence 19.
  const std::vector<float> expected = Numpy({Ops({{"T", {30, 0, 0}}, {"RZ", {-0.5f}}, {"S", {-1, 1, 1}},
                                                  {"T", {-0.0f, -0.0f, -0.0f}}, {"T", {8, 0, -0.0f}},
                                                  {"S", {1, 1, 1}}, {"T", {-2, 1, -0.0f}}, {"P", {2, -1, 0}}})});
  ASSERT_EQ(expected.size(), 19u);
  const Matrix ours = ReadMatrix(point);
  ExpectNear(ours.data(), expected.data(), 16, "the element's full transform");
  const float anchor[3] = {F(point + layout_point::kPoint), F(point + layout_point::kPoint + 4), F(point + layout_point::kPoint + 8)};
  ExpectNear(anchor, &expected[16], 3, "the anchor on screen");
  EXPECT_EQ(W(point + layout_point::kBytes), 0xEEEEEEEEu) << "bytes +76..+79 are not written";
  EXPECT_EQ(F(point + layout_point::kWidth), 40.0f);
  EXPECT_EQ(F(point + layout_point::kHeight), 24.0f);
  EXPECT_EQ(F(point + layout_point::kOpacity), 0.5f * 0.8f);
  EXPECT_EQ(W(point + layout_point::kSpace), 13u);

  // Through the call by id; no element selected leaves the record alone but still answers 1.
  const uint32_t plain = Construct(NewDesc(0x31));
  // The call by id takes the number that registering returned, not the object's address.
  Call(addr::kIdObjectRegister, {plain});
  const uint32_t id = uint32_t(Result());
  const uint32_t untouched = Take(96);
  W(untouched, 0x12345678);
  Call(addr::kIdObjectVcall35, {id, untouched});
  EXPECT_EQ(Result(), 1u);
  EXPECT_EQ(W(untouched), 0x12345678u);
}

TEST_F(DrawingTest, TheElementStepTakesItsMatrixByValue) {
  // A selected element is drawn straight from the object: the matrix in r5-r10 and parameter
  // doublewords 8-9, the time in f1, the opacity in f2, the sign-pair pointer in doubleword 12.
  std::vector<uint32_t> els;
  NewItem(0x61, 0.0f, 10.0f, {NewList({Element(3)}, &els)});
  const uint32_t desc = NewDesc(0x61);
  W(desc + id_desc::kElementKey, 3);
  F(desc + id_desc::kPosition, 12.0f);
  F(desc + id_desc::kPosition + 4, -7.0f);
  F(desc + id_desc::kColour + 12, 0.75f);
  const uint32_t obj = Construct(desc);
  F(obj + id_object::kTime, 2.5f);
  Matrix passed{}, kept{};
  uint32_t signs = 0;
  float t = 0, opacity = 0;
  Spy(OwnTable(obj), id_object::kSlotDrawElement).Does([&](PPCContext& c, uint8_t* b) {
    // The parameter area starts 16 bytes above the stack pointer with r3 as doubleword 0, so r5
    // belongs to doubleword 2 at area + 16. Storing r5 to r10 in their places joins them to
    // doublewords 8 and 9, which the caller has already put on the stack, and gives one 64-byte
    // matrix.
    const uint32_t area = uint32_t(c.r1) + 16;
    for (uint32_t k = 0; k < 6; ++k) rex::Store64(b, area + 16 + 8 * k, c.gpr(5 + k));
    passed = ReadMatrix(area + 16);
    // A 32-bit pointer sits in the low half of its big-endian doubleword, hence the + 4.
    signs = rex::Load32(b, area + 8 * 12 + 4);
    t = float(c.f1);
    opacity = float(c.f2);
    // The callee's copy is its own: changing it leaves the caller's matrix alone.
    rex::StoreF32(b, area + 16 + 12, 999.0f);
  });
  Call(addr::kIdObjectDraw, {obj});
  Matrix expected{};
  for (uint32_t k = 0; k < 4; ++k) expected[5 * k] = 1.0f;
  expected[3] = 12.0f;
  expected[7] = -7.0f;
  EXPECT_EQ(passed, expected);
  EXPECT_EQ(signs, obj + id_object::kSigns);
  EXPECT_EQ(t, 2.5f);
  EXPECT_EQ(opacity, 0.75f);
  // The callee side unpacks the same layout: the real step draws the leaf from this matrix.
  std::vector<uint32_t> leaf_els;
  const uint32_t leaf_obj = Construct(NewDesc(0x404));
  Spy(OwnTable(leaf_obj), id_object::kSlotDrawLeaf).Does([&](PPCContext& c, uint8_t*) { kept = ReadMatrix(uint32_t(c.r5)); });
  NewList({Element(4, 0.0f, 10.0f, id_element::kKindFrames, NewSequence(1))}, &leaf_els);
  {
    const uint32_t m = Take(64);
    for (uint32_t k = 0; k < 16; ++k) F(m + 4 * k, float(k) + 1.0f);
    const uint32_t sign_pair = Take(8);
    F(sign_pair, 1.0f);
    F(sign_pair + 4, 1.0f);
    // Lay the call as the walk does, through the list step.
    const uint32_t list = NewList({});
    // The empty list is pointed at the leaf by hand: count 1, then the address of the element made
    // in the other list.
    W(list, 1);
    W(list + 4, leaf_els[0]);
    ctx.f1 = 1.0;
    ctx.f2 = 1.0;
    Call(addr::kIdObjectDrawList, {leaf_obj, list, m, 0, 0, sign_pair});
    Matrix original;
    for (uint32_t k = 0; k < 16; ++k) original[k] = float(k) + 1.0f;
    EXPECT_EQ(kept, original) << "an element without curves keeps the parent matrix";
    // The element step worked on its own copy, so the matrix handed to the list step is unchanged
    // and can serve the next sibling.
    EXPECT_EQ(ReadMatrix(m), original);
  }
}

TEST_F(DrawingTest, WalkRules) {
  // Each element draws its leaf at the element's own opacity; the key says which.
  const uint32_t sequence = NewSequence(1);
  auto leaf = [&](uint32_t key, float start, float end) { return Element(key, start, end, id_element::kKindFrames, sequence); };
  ElementSpec undrawn = leaf(4, 0.0f, 10.0f);
  // Clearing the flags takes the element out of an ordinary walk; it comes back further down, when
  // the object holds a persistent draw object.
  undrawn.flags = 0;
  ElementSpec nested = Element(8, 0.0f, 10.0f, id_element::kKindList, NewList({leaf(9, 12.0f, 13.0f)}));
  nested.base = 10.0f;
  nested.rate = 2.0f;
  std::vector<uint32_t> els;
  // At time 1.0 the ranges are tested at both edges: element 1 starts there and is drawn, element
  // 2 ends there and is not. The start belongs to a range, the end does not.
  const uint32_t root = NewList({leaf(1, 1.0f, 10.0f), leaf(2, -5.0f, 1.0f), Element(3, 0.0f, 10.0f, id_element::kKindHidden),
                                 undrawn, leaf(5, 0.0f, 10.0f), leaf(6, 0.0f, 10.0f), leaf(7, 0.0f, 10.0f), nested},
                                &els);
  SetConst(W(els[4] + id_element::kCurveSet) + id_curves::kOpacity, 1.7f);
  SetConst(W(els[5] + id_element::kCurveSet) + id_curves::kOpacity, kNaN);
  SetConst(W(els[6] + id_element::kCurveSet) + id_curves::kOpacity, 0.25f);
  SetConst(W(els[6] + id_element::kCurveSet) + id_curves::kPositionX, 20.0f);
  SetConst(W(els[0] + id_element::kCurveSet) + id_curves::kPositionX, 40.0f);
  NewItem(0x41, 0.0f, 10.0f, {root});
  const uint32_t desc = NewDesc(0x41);
  F(desc + id_desc::kPosition, 100.0f);
  F(desc + id_desc::kColour + 12, 0.5f);
  const uint32_t obj = Construct(desc);
  F(obj + id_object::kTime, 1.0f);
  const uint32_t table = OwnTable(obj);
  std::vector<std::tuple<uint32_t, float, float, float>> leaves;  // key, local time, opacity, x
  Spy(table, id_object::kSlotDrawLeaf).Does([&](PPCContext& c, uint8_t* b) {
    leaves.push_back({rex::Load32(b, uint32_t(c.r4) + 4), float(c.f1), float(c.f2), rex::LoadF32(b, uint32_t(c.r5) + 12)});
  });
  std::vector<uint32_t> transformed;
  // Records the element, then runs the real transform. Without the forwarded call the matrices
  // would lack the positions that the leaves are checked for.
  Spy(table, id_object::kSlotElementTransform).Does([&](PPCContext& c, uint8_t* b) {
    transformed.push_back(rex::Load32(b, uint32_t(c.r4) + 4));
    rex::CallGuest(c, b, addr::kIdObjectElementTransform);
  });
  Call(addr::kIdObjectDraw, {obj});
  // A list is walked from its last element to its first, so the nested list comes out first and
  // element 1 last. Opacity is the clamped element value times the object's 0.5, and x is the
  // object's 100 plus the element's position, 100 + 40 = 140 for element 1.
  const std::vector<std::tuple<uint32_t, float, float, float>> expected = {
      {9, 0.0f, 0.5f, 100.0f},   // nested: parent local time 10 + 2 × 1 = 12, the child's start
      {7, 1.0f, 0.125f, 120.0f}, // siblings start from the same parent matrix
      {6, 1.0f, 0.0f, 100.0f},   // NaN opacity draws with weight 0
      {5, 1.0f, 0.5f, 100.0f},   // clamped to 1
      {1, 0.0f, 0.5f, 140.0f},   // drawn at its start
  };
  EXPECT_EQ(leaves, expected);
  EXPECT_EQ(transformed, (std::vector<uint32_t>{8, 9, 7, 6, 5, 1})) << "kind 2 and undrawn skipped first";

  // With a persistent draw object the undrawn element is drawn too; hidden or itemless draws nothing.
  leaves.clear();
  W(obj + id_object::kPersistent, 0x1234);
  Call(addr::kIdObjectDraw, {obj});
  // The five leaves from before plus the undrawn element 4. Element 3, of the hidden kind, and
  // element 2, already ended, stay out.
  EXPECT_EQ(leaves.size(), 6u);
  leaves.clear();
  Call(addr::kIdObjectSetHidden, {obj, 1});
  Call(addr::kIdObjectDraw, {obj});
  EXPECT_TRUE(leaves.empty());
  // Clears the hidden state as well, so that the next draw tests the missing item and not the
  // hiding again.
  W(obj + id_object::kFlags, 0);
  W(obj + id_object::kItem, 0);
  Call(addr::kIdObjectDraw, {obj});
  EXPECT_TRUE(leaves.empty());
}

// Nested list pointers and counts come from package data: a list leading back to one being drawn,
// a list record on an unreadable page and a count past the readable elements draw nothing of
// that list; the rest of the tree is drawn as before.
TEST_F(DrawingTest, TheWalkDrawsNothingOfListsItCannotRead) {
  const uint32_t guard = UnreadablePageAfterReadable();
  const uint32_t sequence = NewSequence(1);
  std::vector<uint32_t> leaf_els;
  NewList({Element(5, 0.0f, 10.0f, id_element::kKindFrames, sequence)}, &leaf_els);
  const uint32_t last_element = guard - id_element::kSize;  // one readable element at the page's end
  // Copied word by word from a complete element, curve set and sequence pointers included, so the
  // element at the page's end can really be drawn.
  for (uint32_t k = 0; k < id_element::kSize; k += 4) W(last_element + k, W(leaf_els[0] + k));
  const uint32_t past = Take(8);
  // Claims two elements where one is readable. The list counts as a whole, so the readable one is
  // not drawn through this record either.
  W(past, 2);
  W(past + 4, last_element);
  const uint32_t fits = Take(8);
  W(fits, 1);
  W(fits + 4, last_element);
  const uint32_t root = Take(8);
  std::vector<uint32_t> els;
  const uint32_t list = NewList({Element(1, 0.0f, 10.0f, id_element::kKindFrames, sequence),
                                 Element(2, 0.0f, 10.0f, id_element::kKindList),
                                 Element(3, 0.0f, 10.0f, id_element::kKindList, guard - 4),
                                 Element(4, 0.0f, 10.0f, id_element::kKindList, past),
                                 Element(6, 0.0f, 10.0f, id_element::kKindList, fits)},
                                &els);
  W(root, 5);
  W(root + 4, W(list + 4));
  NewItem(0x42, 0.0f, 10.0f, {root});
  const uint32_t obj = Construct(NewDesc(0x42));
  // Set after construction, when the address of the root list that the walk will use is known. The
  // walk is then already inside that list when it meets element 2.
  W(els[1] + id_element::kChild, W(obj + id_object::kRootList));  // the item's own copy of the root list
  F(obj + id_object::kTime, 1.0f);
  std::vector<uint32_t> leaves;
  Spy(OwnTable(obj), id_object::kSlotDrawLeaf).Does([&](PPCContext& c, uint8_t* b) {
    leaves.push_back(rex::Load32(b, uint32_t(c.r4) + 4));
  });
  Call(addr::kIdObjectDraw, {obj});
  // Walked backwards: element 6 leads to the readable element 5, then 4, 3 and 2 give nothing, and
  // 1 is still reached.
  EXPECT_EQ(leaves, (std::vector<uint32_t>{5, 1}));
}

TEST_F(DrawingTest, LeafFrameCalls) {
  // With the offset at 0.0 the frame position is time × rate in the cases below.
  rex::StoreF64(base(), addr::kFrameOffset, 0.0);
  const uint32_t obj = Construct(NewDesc(0x404));
  std::vector<FrameCall> calls;
  Spy(OwnTable(obj), id_object::kSlotDrawFrame).Does([&](PPCContext& c, uint8_t* b) {
    calls.push_back({rex::Load32(b, uint32_t(c.r4) + 4), int32_t(uint32_t(c.r6)), float(c.f1)});
  });
  const float op = 0.8f;
  // Sine and cosine are taken in double, multiplied by the opacity and rounded to float once.
  // Rounding earlier could change the last bit and fail the exact comparison.
  auto sinw = [&](double w) { return float(std::sin(w) * op); };
  auto cosw = [&](double w) { return float(std::cos(w) * op); };
  // Plain, 2.0 × 1.75 = 3.5 draws frame 3. Blended slow, 0.5 × 5.0 = 2.5 draws frame 2 with
  // cos(0.5) and frame 3 with sin(0.5), the fraction being the angle; at 4.25 there is no next
  // frame to add. Blended fast adds the frames before and after, with weights that do not follow
  // the fraction: positions 4.0 and 0.5 both use the angle 0.75.
  struct Case {
    const char* what;
    uint32_t frames;
    float per_unit;
    bool blended;
    float t;
    std::vector<FrameCall> expected;
  } cases[] = {
      {"no frames", 0, 1.0f, false, 3.0f, {}},
      {"one frame", 1, 2.0f, true, 3.0f, {{1, 0, op}}},
      {"plain", 6, 2.0f, false, 1.75f, {{1, 3, op}}},
      {"plain past the end is still passed on", 6, 2.0f, false, 4.0f, {{1, 8, op}}},
      {"blended, slow", 5, 0.5f, true, 5.0f, {{1, 2, cosw(0.5)}, {1, 3, sinw(0.5)}}},
      {"blended, slow, at the last frame", 5, 0.5f, true, 8.5f, {{1, 4, cosw(0.25)}}},
      {"blended, fast", 9, 4.0f, true, 1.0f, {{1, 3, sinw(0.75)}, {1, 4, cosw(0.75)}, {1, 5, sinw(0.75)}}},
      {"blended, fast, previous below Z", 9, 4.0f, true, 0.125f, {{1, 0, cosw(0.75)}, {1, 1, sinw(0.75)}}},
  };
  for (const Case& c : cases) {
    ElementSpec spec = Element(1, 0.0f, 10.0f, id_element::kKindFrames, NewSequence(c.frames, c.per_unit));
    if (c.blended) spec.flags |= id_element::kBlended;
    std::vector<uint32_t> els;
    NewList({spec}, &els);
    calls.clear();
    ctx.f1 = c.t;
    ctx.f2 = op;
    Call(addr::kIdObjectDrawLeaf, {obj, els[0], Identity()});
    EXPECT_EQ(calls, c.expected) << c.what;
  }
  // A frame element without its sequence, or with one on an unreadable page, draws nothing.
  for (uint32_t sequence : {0u, UnreadablePageAfterReadable() - 8}) {
    // The second address starts on readable memory and runs onto the bad page, so testing the
    // first word of the sequence would not be enough.
    std::vector<uint32_t> els;
    NewList({Element(1, 0.0f, 10.0f, id_element::kKindFrames, sequence)}, &els);
    calls.clear();
    ctx.f1 = 1.0;
    Call(addr::kIdObjectDrawLeaf, {obj, els[0], Identity()});
    EXPECT_TRUE(calls.empty()) << sequence;
  }
}

// The draw descriptor of one frame, as python3's struct lays it out.
std::vector<uint8_t> ExpectedDesc(uint32_t key, uint32_t blend, uint32_t state, uint32_t flag, uint32_t mode,
                                  uint32_t draw_flags, const Matrix& m, const char* colour, uint32_t space,
                                  uint32_t persistent) {
  std::ostringstream v;
  v.precision(9);
  v << key << ", 0x11111111, 0x22222222, 0x33333333, 0x44444444, " << blend << ", " << state << ", " << flag
    << ", " << mode << ", " << draw_flags;
  for (float f : m) v << ", " << f;
  v << ", 0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0, " << colour << ", " << space << ", " << space << ", " << persistent;
  // Big-endian without padding: ten words, 16 matrix floats, 12 more floats, four colour bytes and
  // three words, 40 + 64 + 48 + 4 + 12 = 168 bytes. The colour arrives as text since it fills four
  // values of the format.
  return rex::testing::PythonStructPack(">10I16f12f4B3I", v.str());
}

TEST_F(DrawingTest, FrameDescriptorAgainstPythonStruct) {
  for (uint32_t k = 0; k < 4; ++k) W(addr::kDesc3DBytes + 4 * k, 0x11111111u * (k + 1));
  const uint32_t sequence = NewSequence(3);
  ElementSpec spec = Element(1, 0.0f, 10.0f, id_element::kKindFrames, sequence);
  spec.byte26 = 3;
  std::vector<uint32_t> els;
  NewList({spec}, &els);
  const uint32_t set = W(els[0] + id_element::kCurveSet);
  const uint32_t desc = NewDesc(0x404);
  W(desc + id_desc::kFlags, id_object::kMirrorX | id_object::kDrawFlag);
  W(desc + id_desc::kQueue, 2);
  W(desc + id_desc::kQueueSub, 1);
  W(desc + id_desc::kQueueSlot, 16);
  // Products are truncated to bytes: 0.5 × 255 = 127.5 gives 127 and 0.25 × 255 = 63.75 gives 63.
  // The frame's weight scales the fourth value alone, so a weight of 0.5 gives 0.8 × 0.5 × 255 =
  // 102.
  const float colour[4] = {0.5f, 0.25f, 1.0f, 0.8f};
  for (uint32_t k = 0; k < 4; ++k) F(desc + id_desc::kColour + 4 * k, colour[k]);
  // The three frames carry the keys 100, 101 and 102. The map replaces 100 by 555, gives 101 the
  // value 0xFFFFFFFF, which counts as no replacement, and has no entry for 102.
  guest::GuestMap keys(ctx, base(), desc + id_desc::kKeyMap, kKeyMapNodeSize);
  W(keys.Payload(keys.InsertUnique(100).first), 555);
  W(keys.Payload(keys.InsertUnique(101).first), 0xFFFFFFFF);
  const uint32_t obj = Construct(desc);
  const uint32_t m = Take(64);
  Matrix matrix;
  for (uint32_t k = 0; k < 16; ++k) F(m + 4 * k, matrix[k] = 0.5f * float(k) - 3.0f);
  struct Case {
    const char* what;
    uint8_t blend_type;
    int32_t index;
    float weight;
    uint32_t key, blend;
    const char* colour;
  } cases[] = {
      {"a replaced key, blend 5", 5, 0, 1.0f, 555, 2, "127, 63, 255, 204"},
      {"a key mapped to -1 stays, blend 6", 6, 1, 0.5f, 101, 3, "127, 63, 255, 102"},
      {"an unmapped key, blend 7", 7, 2, 0.25f, 102, 1, "127, 63, 255, 51"},
      {"another blend type keeps 0", 4, 2, 1.0f, 102, 0, "127, 63, 255, 204"},
  };
  for (const Case& c : cases) {
    // The blend type is read from the curve set when a frame is drawn, so a change here shows in
    // the next call. 5, 6 and 7 become 2, 3 and 1 in the descriptor.
    rex::Store8(base(), set + id_curves::kBlendType, c.blend_type);
    queued_.clear();
    ctx.f1 = c.weight;
    Call(addr::kIdObjectDrawFrame, {obj, els[0], m, uint32_t(c.index)});
    ASSERT_EQ(queued_.size(), 1u) << c.what;
    EXPECT_EQ(queued_[0].bytes, ExpectedDesc(c.key, c.blend, 1, 1, 0, 0x8010000, matrix, c.colour, 13, 0)) << c.what;
    EXPECT_EQ(queued_[0].slot, 16u);
    EXPECT_EQ(queued_[0].sub, 1u);
    EXPECT_EQ(queued_[0].queue, 2u);
  }
  // NaN colours give 0 bytes; out-of-range frame indices name no record and draw nothing.
  F(obj + id_object::kColour, kNaN);
  F(obj + id_object::kOpacity, kNaN);
  queued_.clear();
  ctx.f1 = 1.0;
  Call(addr::kIdObjectDrawFrame, {obj, els[0], m, 0});
  ASSERT_EQ(queued_.size(), 1u);
  EXPECT_EQ(queued_[0].bytes[id_desc_3d::kColour], 0u);
  EXPECT_EQ(queued_[0].bytes[id_desc_3d::kColour + 3], 0u);
  // -1 arrives as 0xFFFFFFFF, and 3 equals the frame count, the first index past the end. The
  // queue still holding its single entry shows that all three were dropped.
  for (int32_t index : {-1, 3, 1000000}) {
    Call(addr::kIdObjectDrawFrame, {obj, els[0], m, uint32_t(index)});
  }
  EXPECT_EQ(queued_.size(), 1u);
}

// Package data may leave a sequence's records out (0) whatever its count: no frame is drawn from
// them, nor from a missing sequence.
TEST_F(DrawingTest, NoFrameIsDrawnFromMissingRecords) {
  const uint32_t obj = Construct(NewDesc(0x404));
  const uint32_t no_records = NewSequence(2);
  // The count stays 2, so the indices 0 and 1 are in range and the missing record address itself
  // has to stop the draw.
  W(no_records + id_sequence::kFrames, 0);
  const uint32_t m = Take(64);
  for (uint32_t sequence : {no_records, 0u}) {
    std::vector<uint32_t> els;
    NewList({Element(1, 0.0f, 10.0f, id_element::kKindFrames, sequence)}, &els);
    queued_.clear();
    for (uint32_t index : {0u, 1u}) {
      ctx.f1 = 1.0;
      Call(addr::kIdObjectDrawFrame, {obj, els[0], m, index});
    }
    EXPECT_TRUE(queued_.empty()) << sequence;
  }
}

// Package data may leave an element's curve set or frame sequence out (0): a missing curve set
// reads as one whose curves are all empty (0.0), with no 3D set, no blend and not persistent, and a
// missing sequence as one without frames, instead of as guest memory from address 0.
TEST_F(DrawingTest, AMissingCurveSetOrFrameSequenceReadsAsEmpty) {
  std::vector<uint32_t> els;
  NewItem(0x61, 0.0f, 10.0f, {NewList({Element(1, 0.0f, 10.0f, id_element::kKindFrames, NewSequence(1))}, &els)});
  W(els[0] + id_element::kCurveSet, 0);
  const uint32_t desc = NewDesc(0x61);
  const uint32_t obj = Construct(desc);
  F(obj + id_object::kTime, 1.0f);
  Call(addr::kIdObjectDraw, {obj});
  ASSERT_EQ(queued_.size(), 1u) << "the frame, at opacity 0";
  // kColour + 3 is the fourth colour byte, the opacity. On the two words checked after it, + 3 is
  // the low byte, since guest words are big-endian.
  EXPECT_EQ(queued_[0].bytes[id_desc_3d::kColour + 3], 0u);
  EXPECT_EQ(queued_[0].bytes[id_desc_3d::kBlend + 3], 0u);
  EXPECT_EQ(queued_[0].bytes[id_desc_3d::kPersistentState + 3], 1u);
  EXPECT_TRUE(persistent_.empty());
  W(desc + id_desc::kElementKey, 1);
  const uint32_t selected = Construct(desc);
  F(selected + id_object::kTime, 1.0f);
  const uint32_t point = Take(layout_point::kSize);
  // A value other than the expected one, so a 0.0 afterwards shows that the field was written.
  F(point + layout_point::kOpacity, 9.0f);
  Call(addr::kIdObjectGetLayoutPoint, {selected, point});
  EXPECT_EQ(F(point + layout_point::kOpacity), 0.0f);
  EXPECT_EQ(F(point + layout_point::kPoint), 0.0f) << "floor(0.0 + 0.5), through the scale 0.0";
  EXPECT_EQ(F(point + layout_point::kWidth), 32.0f) << "the sequence is there";

  // A frame element without its sequence: no size, and a layout point with no bytes.
  W(els[0] + id_element::kCurveSet, NewCurveSet());
  W(els[0] + id_element::kChild, 0);
  F(point + layout_point::kWidth, 9.0f);
  Call(addr::kIdObjectGetLayoutPoint, {selected, point});
  EXPECT_EQ(F(point + layout_point::kWidth), 0.0f);
  EXPECT_EQ(F(point + layout_point::kHeight), 0.0f);
  EXPECT_EQ(F(point + layout_point::kOpacity), 1.0f);
  const uint32_t points = Take(12);
  guest::GuestMap map(ctx, base(), points, kLayoutPointNodeSize);
  // Take supplies bare storage, so the map needs its head node before the call can insert into it.
  map.Construct();
  // With no sequence the element counts as having no frames, which makes it a layout point in the
  // collection too, entered under its key 1.
  Call(addr::kIdObjectApplyDesc, {NewDesc(0x61), points});
  ASSERT_EQ(map.size(), 1u);
  // The shift drops the last byte, so the first three are compared.
  EXPECT_EQ(W(map.Payload(map.Find(1)) + layout_point::kBytes) >> 8, 0u);
  map.Release();
}

TEST_F(DrawingTest, PersistentDrawObject) {
  for (uint32_t k = 0; k < 4; ++k) W(addr::kDesc3DBytes + 4 * k, 0x11111111u * (k + 1));
  const uint32_t sequence = NewSequence(2);
  std::vector<uint32_t> els;
  NewList({Element(1, 0.0f, 10.0f, id_element::kKindFrames, sequence), Element(2, 0.0f, 10.0f, id_element::kKindFrames, sequence)}, &els);
  const uint32_t marked = W(els[0] + id_element::kCurveSet);
  // Marks the first element's curve set. The value 2 reappears as the object's persistent mode
  // once a frame of that element is drawn.
  rex::Store8(base(), marked + id_curves::kPersistent, 2);
  const uint32_t obj = Construct(NewDesc(0x404));
  const uint32_t m = Identity();
  Matrix identity{};
  for (uint32_t k = 0; k < 4; ++k) identity[5 * k] = 1.0f;
  ctx.f1 = 1.0;
  Call(addr::kIdObjectDrawFrame, {obj, els[0], m, 0});
  ASSERT_EQ(persistent_.size(), 1u);
  EXPECT_EQ(W(obj + id_object::kPersistentMode), 2u);
  EXPECT_EQ(W(obj + id_object::kPersistent), kPersistentCommand + 1);
  EXPECT_TRUE(queued_.empty());
  ctx.f1 = 1.0;
  // A marked frame does not go to the queue even when the object already holds a command, so
  // drawing index 1 leaves both lists as they were.
  Call(addr::kIdObjectDrawFrame, {obj, els[0], m, 1});
  EXPECT_EQ(persistent_.size(), 1u) << "made once";
  EXPECT_TRUE(queued_.empty());
  // The next unmarked frame hands the command over in its descriptor and forgets it.
  ctx.f1 = 1.0;
  Call(addr::kIdObjectDrawFrame, {obj, els[1], m, 1});
  ASSERT_EQ(queued_.size(), 1u);
  // Compared with an ordinary frame, the state word is 2 instead of 1 and the mode word 3 instead
  // of 0, and the last word names the command. The object then clears its field, so the command is
  // handed over once.
  EXPECT_EQ(queued_[0].bytes,
            ExpectedDesc(101, 0, 2, 0, 3, 0, identity, "255, 255, 255, 255", 13, kPersistentCommand + 1));
  EXPECT_EQ(W(obj + id_object::kPersistent), 0u);
}

TEST_F(DrawingTest, LayoutCollection) {
  // Points: key 1 (no frames), key 2 (a picture: not a point), key 1 again (the first stays),
  // a hidden kind, an element ended at t, and a nested list holding key 3.
  const uint32_t empty = NewSequence(0), pictures = NewSequence(2);
  std::vector<uint32_t> inner;
  const uint32_t child = NewList({Element(3, 0.0f, 5.0f, id_element::kKindFrames, empty)}, &inner);
  std::vector<uint32_t> els;
  const uint32_t root = NewList({Element(1, 0.0f, 10.0f, id_element::kKindFrames, empty),
                                 Element(2, 0.0f, 10.0f, id_element::kKindFrames, pictures),
                                 Element(1, 0.0f, 10.0f, id_element::kKindFrames, empty),
                                 Element(4, 0.0f, 10.0f, id_element::kKindHidden, empty),
                                 Element(5, -1.0f, 2.0f, id_element::kKindFrames, empty),
                                 Element(6, 0.0f, 10.0f, id_element::kKindList, child)},
                                &els);
  SetConst(W(els[2] + id_element::kCurveSet) + id_curves::kPositionX, 30.0f);
  SetConst(W(els[2] + id_element::kCurveSet) + id_curves::kAnchorY, 4.0f);
  SetConst(W(els[2] + id_element::kCurveSet) + id_curves::kOpacity, 0.5f);
  SetConst(W(els[0] + id_element::kCurveSet) + id_curves::kPositionX, 99.0f);
  SetConst(W(inner[0] + id_element::kCurveSet) + id_curves::kPositionY, 7.0f);
  NewItem(0x51, 0.0f, 10.0f, {root});
  const uint32_t desc = NewDesc(0x51);
  // Makes the object's time 2.0, which is where element 5 ends. Ends are exclusive, so it gives no
  // point.
  F(desc + id_desc::kStartOverride, 2.0f);
  F(desc + id_desc::kPosition, 10.0f);
  F(desc + id_desc::kColour + 12, 0.6f);
  const uint32_t points = Take(12);
  guest::GuestMap map(ctx, base(), points, kLayoutPointNodeSize);
  map.Construct();
  // Counted after the map has its head node, so the expected growth is one node per collected
  // point.
  const size_t blocks = live_blocks().size();
  // The call works from the descriptor, with no object made by the test. What it builds on the way
  // is gone afterwards, as the block count shows.
  Call(addr::kIdObjectApplyDesc, {desc, points});
  ASSERT_EQ(map.size(), 2u);
  const uint32_t first = map.Payload(map.Find(1)), third = map.Payload(map.Find(3));
  // Two elements share key 1. The third in the list is met first and gives 10 + 30 = 40; the
  // first, which would give 10 + 99 = 109, is met later and does not replace it.
  EXPECT_EQ(F(first + 12), 40.0f) << "the last element of the list is walked first and kept";
  EXPECT_EQ(F(first + layout_point::kPoint), 40.0f);
  EXPECT_EQ(F(first + 28), -4.0f) << "less the anchor";
  EXPECT_EQ(F(first + layout_point::kPoint + 4), 0.0f) << "the anchor lands on the element's position";
  EXPECT_EQ(F(first + layout_point::kOpacity), 0.5f * 0.6f);
  // The layout point call on an object leaves this word alone; the collection is what fills it.
  EXPECT_EQ(W(first + layout_point::kBytes), 0x07080900u);
  EXPECT_EQ(F(first + layout_point::kWidth), 0.0f);
  // Key 3 comes from the nested list, so its 7.0 shows that the walk goes into child lists and
  // puts their points into the same map.
  EXPECT_EQ(F(third + 28), 7.0f);
  EXPECT_EQ(live_blocks().size(), blocks + 2) << "the collector's own key map is freed";
  queued_.clear();
  EXPECT_TRUE(queued_.empty());

  // An unresolved key leaves the caller's map alone.
  Call(addr::kIdObjectApplyDesc, {NewDesc(0x999), points});
  EXPECT_EQ(map.size(), 2u);
}

}  // namespace
}  // namespace game::assets::testing
