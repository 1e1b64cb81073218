/*
 * Checks two hooks, one that places a follower relative to a leader and one that lists the grid
 * cells a viewer can see, against models written in the tests. Inputs go into emulated memory and
 * the K constants, the hook runs, and its output is read back and compared, bit for bit in the
 * case of the placed coordinates. The models repeat the order of operations and the points of
 * rounding, so rearranging an expression that looks equivalent can break a comparison. Random
 * scenes give breadth; separate edge tests pin cases that can be worked out by hand.
 */
#include <cmath>
#include <numbers>
#include <random>

#include "hook_handler_fixture.h"

namespace game::emu_hooks {
namespace {

// Reaches the hook through emulated register 29, while the leader is found through the pointer
// word at 0x501240.
constexpr uint32_t kFollower = 0x520000;
constexpr uint32_t kLeader = 0x521000;

float Round(double v) { return float(v); }
// Sine in double, rounded once to float. The float overload of std::sin may differ in the last
// bit, which the exact comparisons would report.
float SinF(float t) { return float(std::sin(double(t))); }
float CosF(float t) { return float(std::cos(double(t))); }

class PlacementTest : public testing::HookHandlerTest {
 protected:
  void SetUp() override {
    HookHandlerTest::SetUp();
    SetRegister(29, kFollower);
    PutEmulatedWord(0x501240, kLeader);
  }
  // Keeps copies of what it installs, so that Angle computes with the same K7 and K8 as the hook.
  void SetConstants(float k7, double k8) {
    k7_ = k7;
    k8_ = k8;
    SetK(7, k7);
    SetKDouble(8, k8);
  }
  // The angle conversion as the steps give it: n x K7 rounded, x K8 in double, rounded once.
  float Angle(int16_t n) const { return Round(double(float(n) * k7_) * k8_); }
  float k7_ = 0;
  double k8_ = 0;
};

TEST_F(PlacementTest, FollowPlacementMatchesTheStepsBitForBit) {
  std::mt19937 rng(4711);
  std::uniform_real_distribution<float> coord(-3000.0f, 3000.0f), off(-50.0f, 50.0f), k(0.5f, 40.0f);
  std::uniform_int_distribution<int> angle(-32768, 32767), flag(0, 2);
  // K7 maps a 16-bit angle to radians, 16384 becoming about pi/2. K8 is slightly off 1 and not
  // exact in float, so doing its multiplication in float instead of double can change the result.
  SetConstants(float(2 * std::numbers::pi / 65536), 1.0000001);
  for (int round = 0; round < 500; ++round) {
    const float k9 = k(rng), k10 = k(rng), k11 = k(rng);
    SetK(9, k9);
    SetK(10, k10);
    SetK(11, k11);
    // Round 0 forces the offset placement and round 1 forces h to -32768; the other rounds draw
    // both freely.
    const uint32_t m = round == 0 ? 1 : uint32_t(flag(rng));
    const int16_t a = int16_t(angle(rng)), h = round == 1 ? int16_t(-32768) : int16_t(angle(rng)),
                  pa = int16_t(angle(rng));
    const float px = coord(rng), pz = coord(rng), u = off(rng), v = off(rng);
    PutEmulatedWord(0x5014A4, m);
    PutHalf(0x5014A8, uint16_t(a));
    PutFloat(kLeader + 28, px);
    PutFloat(kLeader + 36, pz);
    PutHalf(kLeader + 40, uint16_t(pa));
    PutHalf(kLeader + 42, uint16_t(h));
    PutFloat(kLeader + 192, u);
    PutFloat(kLeader + 200, v);
    // The hook does the whole placement itself: it returns 400 and the displaced instruction must
    // not run.
    EXPECT_EQ(Hook(addr::kHookFollowPlacement), 400u);
    ASSERT_FALSE(Ran());

    const float t2 = Angle(a);
    float x, z;
    uint16_t angle_out;
    if (m == 1) {
      // The negation wraps in 16 bits: -(-32768) is 32768, which reads back as -32768, so that
      // angle is its own negative.
      const float t1 = Angle(int16_t(uint16_t(-int32_t(h))));
      const float s1 = SinF(t1), c1 = CosF(t1);
      const float sv = s1 * -v, su = s1 * -u;
      // Rotates the offsets by the negated h. One product of each pair is rounded beforehand and
      // the other is fused into the sum; swapping them changes low bits. With h = 0 the sine is 0
      // and the cosine 1, so big_a is -u and x becomes px - (k9 * sin(t2) - u).
      const float big_a = std::fmaf(c1, -u, -sv);
      const float big_b = std::fmaf(c1, -v, su);
      const float kx = k9 * SinF(t2), kz = k10 * CosF(t2);
      const float sx = kx + big_a, sz = kz + big_b;
      x = px - sx;
      z = pz - sz;
      angle_out = uint16_t(pa);
    } else {
      // Any flag other than 1 takes this branch: the follower sits k11 - v from the leader along
      // t2, and its angle is the leader's negated modulo 65536.
      const float d = k11 - v;
      const float dx = SinF(t2) * d, dz = CosF(t2) * d;
      x = px + dx;
      z = pz - dz;
      angle_out = uint16_t(-pa);
    }
    // Compares bit patterns, so 0.0 and -0.0 count as different.
    ASSERT_EQ(EmulatedWord(kFollower + 28), std::bit_cast<uint32_t>(x)) << round;
    ASSERT_EQ(EmulatedWord(kFollower + 36), std::bit_cast<uint32_t>(z)) << round;
    ASSERT_EQ(Half(kFollower + 40), angle_out);
  }
}

TEST_F(PlacementTest, FollowPlacementEdges) {
  SetConstants(float(2 * std::numbers::pi / 65536), 1.0);
  SetK(9, 3.0f);
  SetK(10, 5.0f);
  SetK(11, 12.0f);
  PutFloat(kLeader + 28, 100.0f);
  PutFloat(kLeader + 36, 200.0f);
  PutHalf(kLeader + 40, 0x1234);
  // Offset placement with no offsets: independent of the second angle.
  PutEmulatedWord(0x5014A4, 1);
  // 0x2000 is an eighth of a turn, where sine and cosine are both nonzero and K9 and K10 both show
  // in the result.
  PutHalf(0x5014A8, 0x2000);
  PutFloat(kLeader + 192, 0.0f);
  PutFloat(kLeader + 200, 0.0f);
  const float t2 = Angle(0x2000);
  for (int16_t h : {int16_t(0), int16_t(1000), int16_t(-32768)}) {
    PutHalf(kLeader + 42, uint16_t(h));
    Hook(addr::kHookFollowPlacement);
    EXPECT_EQ(FloatAt(kFollower + 28), 100.0f - 3.0f * SinF(t2));
    EXPECT_EQ(FloatAt(kFollower + 36), 200.0f - 5.0f * CosF(t2));
    EXPECT_EQ(Half(kFollower + 40), 0x1234);
  }
  // Distance placement at angle 0 (flags 0 and 2 alike), whatever the slot.
  PutHalf(0x5014A8, 0);
  // The distance is 12 - 2 = 10; at angle 0 the sine is 0 and the cosine 1, so x stays 100 and z
  // is 200 - 10 = 190.
  PutFloat(kLeader + 200, 2.0f);
  for (uint32_t m : {0u, 2u}) {
    PutEmulatedWord(0x5014A4, m);
    EXPECT_EQ(HookAtSlot(addr::kHookFollowPlacement, 371 + 1000 * m), 400u);
    EXPECT_EQ(FloatAt(kFollower + 28), 100.0f);
    EXPECT_EQ(FloatAt(kFollower + 36), 190.0f);
    EXPECT_EQ(Half(kFollower + 40), uint16_t(-0x1234));
  }
}

// ---- Visible cell list ----

constexpr uint32_t kViewer = 0x520000;

// Inputs of one listing. s picks a block of 256 entries in both tables, and cell holds the row in
// its high four bits and the column in its low four.
struct Scene {
  uint32_t s, w1, w2, cell;
  float x, z, k12, k13;
  int16_t angle;
  double k14;
  std::vector<uint16_t> a, b;  // 3 x 256 entries each
};

// The listing written straight from the steps: scan order, range tables both ways, then the four
// corners in order against the cone.
std::vector<uint8_t> ModelList(const Scene& sc, float k7, double k8) {
  std::vector<uint8_t> out;
  if (sc.s > 2 || sc.cell > 255) return out;
  // World to grid units: with k12 = 1024 and k13 = 1/128, a coordinate of 0 lands on 8, the middle
  // of the 16 x 16 grid.
  const float gx = sc.k13 * (sc.k12 + sc.x), gz = sc.k13 * (sc.k12 + sc.z);
  const float t = float(double(float(sc.angle) * k7) * k8);
  const float sn = float(std::sin(double(t))), cs = float(std::cos(double(t)));
  const float k = float(std::cos(sc.k14));
  const uint16_t e = sc.a[sc.s * 256 + sc.cell];
  const int c0 = int(sc.cell & 15), r0 = int(sc.cell >> 4 & 15);
  // Both words must reach 128 for the 3 x 3 scan; one below it, such as 127 with 200, gives the
  // full reach of 9.
  const int big_r = sc.w1 >= 128 && sc.w2 >= 128 ? 1 : 9;
  // An entry packs four reaches of 0 to 15, from nibble 3 down to 0: toward lower columns, higher
  // columns, lower rows, higher rows.
  const auto field = [](uint16_t v, int n) { return int(v >> (4 * n) & 15); };
  for (int dz = -big_r; dz <= big_r; ++dz) {
    for (int dx = -big_r; dx <= big_r; ++dx) {
      const int row = r0 + dz, col = c0 + dx;
      if (row < 0 || row > 15 || col < 0 || col > 15) continue;
      const int cell = row * 16 + col;
      bool listed = uint32_t(cell) == sc.cell;
      if (!listed) {
        const uint16_t f = sc.b[sc.s * 256 + cell];
        // Either direction suffices. For a cell two columns to the right in the same row, the
        // viewer's nibble 2 or the target's nibble 3 must be at least 2.
        const bool own_reach = -field(e, 3) <= dx && dx <= field(e, 2) && -field(e, 1) <= dz && dz <= field(e, 0);
        const bool their_reach =
            -field(f, 3) <= -dx && -dx <= field(f, 2) && -field(f, 1) <= -dz && -dz <= field(f, 0);
        if (own_reach || their_reach) {
          const int corners[4][2] = {{col, row}, {col + 1, row}, {col, row + 1}, {col + 1, row + 1}};
          for (const auto& cn : corners) {
            const float ddx = float(cn[0]) - gx, ddz = float(cn[1]) - gz;
            const float zc = ddz * cs;
            // Distance along the view direction, which at angle 0 points to higher rows. The
            // single rounding of the fused step matters for corners on the edge of the cone.
            const float proj = std::fmaf(ddx, -sn, zc);
            const float zz = ddz * ddz;
            const float dist = std::sqrt(std::fmaf(ddx, ddx, zz));
            const float dk = dist * k;
            // Inside the cone when dist * cos(half-angle) <= proj. An unordered comparison counts
            // as a pass, and so does a corner exactly at the viewer, where both sides are 0.
            if (std::isnan(proj) || std::isnan(dk) || dk <= proj) {
              listed = true;
              break;
            }
          }
        }
      }
      if (listed && out.size() < 63) out.push_back(uint8_t(cell));
    }
  }
  return out;
}

class VisibleCellsTest : public PlacementTest {
 protected:
  void SetUp() override {
    PlacementTest::SetUp();
    SetRegister(29, kViewer);
    SetConstants(float(2 * std::numbers::pi / 65536), 1.0);
  }
  // Writes the whole scene to where the hook reads it. A change to a Scene has no effect on the
  // hook until it is laid again.
  void Lay(const Scene& sc) {
    PutByte(0x501460, uint8_t(sc.s));
    PutEmulatedWord(0x501A8C, sc.w1);
    PutEmulatedWord(0x50112C, sc.w2);
    PutFloat(kViewer + 28, sc.x);
    PutFloat(kViewer + 36, sc.z);
    PutHalf(kViewer + 46, uint16_t(sc.cell));
    PutHalf(0x5014A8, uint16_t(sc.angle));
    SetK(12, sc.k12);
    SetK(13, sc.k13);
    SetKDouble(14, sc.k14);
    for (uint32_t i = 0; i < 768; ++i) {
      rex::Store16(base(), Datum(hook_data::kCellRangeTableA) + 2 * i, sc.a[i]);
      rex::Store16(base(), Datum(hook_data::kCellRangeTableB) + 2 * i, sc.b[i]);
    }
  }
  std::vector<uint8_t> Listed() {
    const uint8_t n = Byte(0x5016C0);
    return n == 0 ? std::vector<uint8_t>{} : Emulated(0x5016C1, n);
  }
  // Viewer in cell 0x88 at grid point (8, 8), with empty range tables, so nothing beyond its own
  // cell is in reach.
  Scene Plain() {
    return {0, 0, 0, 0x88, 0.0f, 0.0f, 1024.0f, 1.0f / 128, 0, std::numbers::pi / 4,
            std::vector<uint16_t>(768), std::vector<uint16_t>(768)};
  }
};

TEST_F(VisibleCellsTest, ListMatchesTheModelOnRandomScenes) {
  std::mt19937 rng(90210);
  std::uniform_int_distribution<int> row(0, 2), cell(0, 255), angle(-32768, 32767), narrow(0, 3);
  std::uniform_int_distribution<uint32_t> entry(0, 0xFFFF);
  std::uniform_real_distribution<float> pos(-1100.0f, 1100.0f);
  std::uniform_real_distribution<double> half_angle(0.0, std::numbers::pi);
  const uint32_t narrowing[] = {0, 127, 128, 200};
  size_t total = 0;
  for (int round = 0; round < 300; ++round) {
    Scene sc = Plain();
    sc.s = uint32_t(row(rng));
    sc.cell = uint32_t(cell(rng));
    sc.w1 = narrowing[narrow(rng)];
    sc.w2 = narrowing[narrow(rng)];
    sc.x = pos(rng);
    sc.z = pos(rng);
    sc.angle = int16_t(angle(rng));
    sc.k14 = half_angle(rng);
    // Sparse extents so that both directions of the range test matter.
    for (auto* t : {&sc.a, &sc.b})
      for (auto& v : *t) v = uint16_t(entry(rng) & entry(rng) & entry(rng));
    Lay(sc);
    Forget();
    EXPECT_EQ(Hook(addr::kHookVisibleCellList), kRanCount);
    const auto expected = ModelList(sc, k7_, k8_);
    ASSERT_EQ(Listed(), expected) << "round " << round;
    EXPECT_TRUE(Ran());
    total += expected.size();
  }
  // These scenes have valid inputs and list at least one cell apiece, so 300 rounds give 300
  // anyway; a larger total proves that other cells were listed too.
  EXPECT_GT(total, 300u) << "the scenes list something";
}

TEST_F(VisibleCellsTest, Edges) {
  // The own cell is listed whatever the tables and the cone say.
  Scene sc = Plain();
  sc.k14 = 0.0;  // a cone of no width
  sc.angle = 0x4000;
  Lay(sc);
  Hook(addr::kHookVisibleCellList);
  EXPECT_EQ(Listed(), std::vector<uint8_t>{0x88});

  // A half-angle of pi/2 (k is cos(pi/2) rounded, a hair above 0): corners ahead pass, a corner at
  // the viewer passes, a corner level with the viewer beside it does not. Viewer at the grid point
  // (8, 8) facing +row, all extents full, 3 x 3 scan.
  sc = Plain();
  sc.x = sc.z = 0.0f;
  sc.k14 = std::numbers::pi / 2;
  sc.w1 = sc.w2 = 128;
  std::fill(sc.a.begin(), sc.a.end(), 0xFFFF);
  Lay(sc);
  Hook(addr::kHookVisibleCellList);
  // 0x79 is the one missing: its nearest corners lie level with the viewer in row 8, where proj is
  // 0 but dist * k is slightly positive. 0x77 and 0x78 pass because they touch the viewer's own
  // point.
  EXPECT_EQ(Listed(), (std::vector<uint8_t>{0x77, 0x78, 0x87, 0x88, 0x89, 0x97, 0x98, 0x99}));
  EXPECT_EQ(Listed(), ModelList(sc, k7_, k8_));
  sc.w1 = 127;
  Lay(sc);
  Hook(addr::kHookVisibleCellList);
  EXPECT_EQ(Listed(), ModelList(sc, k7_, k8_));
  EXPECT_GT(Listed().size(), 9u) << "the full neighbourhood is scanned";

  // A corner whose test turns on the fused projection: unfused, cell 124 would be dropped.
  sc = Plain();
  // Cell 109 is row 6, column 13, and 124 is row 7, column 12. The deciding corner is column 12,
  // row 8, nearly on the edge of a very narrow cone.
  sc.cell = 109;
  sc.x = 706.931641f;
  sc.z = -240.625488f;
  sc.angle = 7085;
  sc.k14 = 0.001582359030797266;
  sc.w1 = sc.w2 = 128;
  std::fill(sc.a.begin(), sc.a.end(), 0xFFFF);
  Lay(sc);
  Hook(addr::kHookVisibleCellList);
  EXPECT_EQ(Listed(), (std::vector<uint8_t>{109, 124}));

  // More than 63 qualifying cells: the first 63 in scan order; bytes past the count stay.
  sc = Plain();
  sc.k14 = std::numbers::pi;
  std::fill(sc.a.begin(), sc.a.end(), 0xFFFF);
  Lay(sc);
  PutByte(0x5016C1 + 63, 0xEE);
  Hook(addr::kHookVisibleCellList);
  EXPECT_EQ(Byte(0x5016C0), 63);
  std::vector<uint8_t> first63;
  // The scan starts at row 0, column 0, so the list fills with cells 0 to 62 before it reaches the
  // viewer's own cell 0x88, which is therefore left out.
  for (int cell = 0; cell < 63; ++cell) first63.push_back(uint8_t(cell));
  EXPECT_EQ(Listed(), first63);
  EXPECT_EQ(Byte(0x5016C1 + 63), 0xEE);

  // Column 0: nothing of negative columns, no wrap to column 15.
  sc.cell = 0x40;
  Lay(sc);
  Hook(addr::kHookVisibleCellList);
  // From column 0 the reach of 9 ends at column 9; a negative column that wrapped into the
  // previous row would show up as 10 to 15.
  for (uint8_t cell : Listed()) EXPECT_LE(cell & 15, 9) << int(cell);

  // A state byte above 2 or a cell past the grid lists nothing, and the instruction still runs.
  PutByte(0x5016C1, 0x5A);
  // One bad state byte, one bad cell, then both. The 0x5A marker shows that the list bytes are not
  // written when the count is 0.
  for (const auto& [s, cell] : std::vector<std::pair<uint8_t, uint16_t>>{{3, 0x10}, {0, 256}, {255, 0xFFFF}}) {
    PutByte(0x501460, s);
    PutHalf(kViewer + 46, cell);
    Forget();
    EXPECT_EQ(Hook(addr::kHookVisibleCellList), kRanCount);
    EXPECT_EQ(Byte(0x5016C0), 0);
    EXPECT_EQ(Byte(0x5016C1), 0x5A);
    EXPECT_TRUE(Ran());
  }
}

}  // namespace
}  // namespace game::emu_hooks
