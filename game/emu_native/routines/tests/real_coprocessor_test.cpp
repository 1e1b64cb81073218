// The contact pass on the machine's own coprocessor: two overlapping squares go through native
// procedure A and come out pushed apart by equal and opposite moves.
#include <cmath>
#include <numbers>

#include "game/coprocessor/addresses.h"
#include "game/coprocessor/state_layout.h"
#include "native_test_support.h"

namespace game::emu_native::testing {
namespace {

class RealCoprocessorTest : public NativeTest {
 protected:
  bool FakeCoprocessor() const override { return false; }

  void SetUp() override {
    NativeTest::SetUp();
    // The command table under the numbers native code sends.
    const std::pair<uint32_t, std::pair<uint32_t, int32_t>> entries[] = {
        {2, {cop::kCoproMultiply, 2}},
        {5, {cop::kCoproMatrixPushEntry, 0}},
        {6, {cop::kCoproMatrixPop, 0}},
        {10, {cop::kCoproVectorAngle, 2}},
        {15, {cop::kCoproPointAngle, 4}},
        {16, {cop::kCoproMatrixIdentityEntry, 0}},
        {18, {cop::kCoproMatrixTranslate, 3}},
        {20, {cop::kCoproMatrixRotateX, 1}},
        {21, {cop::kCoproMatrixRotateY, 1}},
        {22, {cop::kCoproMatrixRotateZ, 1}},
        {26, {cop::kCoproTransformPoint, 3}},
        {29, {cop::kCoproAngleValueScaled, 2}},
        {30, {cop::kCoproAngleQuarterValueScaled, 2}},
        {49, {cop::kCoproLoadTwelveWords, 12}},
        {50, {cop::kCoproPointInQuad, 3}},
        {64, {cop::kCoproSetCircle, 3}},
        {65, {cop::kCoproCircleDistance, 2}},
        {67, {cop::kCoproPointDistance, 4}},
    };
    for (const auto& [n, entry] : entries) {
      LayWords(cop::kCommandTable + coprocessor::command_entry::kSize * n, {entry.first, uint32_t(entry.second)});
    }
    // The angle table: the sine of each angle, exact at the quarter turns.
    for (uint32_t a = 0; a < coprocessor::angle::kUnits; ++a) {
      const uint32_t q = a & 0x3FFF, quadrant = a >> 14;
      const uint32_t within = (quadrant & 1) ? 0x4000 - q : q;
      float v = within == 0 ? 0.0f : float(std::sin(std::numbers::pi / 2 * within / 0x4000));
      if (quadrant >= 2) v = -v;
      rex::StoreF32(base(), cop::kAngleTable + 4 * a, v);
    }
    rex::StoreF32(base(), cop::kOne, 1.0f);
    rex::StoreF32(base(), cop::kMinusOne, -1.0f);
    rex::Store32(base(), machine::addr::kEmuBlockTable + 4 * 5, Alloc(0x200000));
    Call(cop::kCoproReset, {machine::addr::kMachineSharedMemory, machine::addr::kCoproOutputBuffer});
  }
};

TEST_F(RealCoprocessorTest, OverlappingSquaresArePushedApartEquallyAndOppositely) {
  constexpr uint32_t kWork = 0x530000, kHead = 0x51F000, kP = 0x520000, kQ = 0x520300;
  // A square outline of side 2 round each entry's position; the corner counter 4..1 names corners 0..3.
  // (The outline takes corners 0, 1, 3, 2 in that order, so 2 lies across from 1.)
  const float corners[4][3] = {{-1, 0, -1}, {-1, 0, 1}, {1, 0, -1}, {1, 0, 1}};
  for (uint32_t k = 0; k < 4; ++k) {
    for (uint32_t j = 0; j < 3; ++j) mem().WriteFloat(0x231F20 + 12 * k + 4 * j, corners[k][j]);
    mem().Write(0x233958 + 4 * k, 4, 0xF8 + 12 * k);
  }
  for (uint32_t j = 1; j <= 4; ++j) mem().Write(0x233944 + 4 * j, 4, 4 - j);
  mem().WriteFloat(0x156B4, 1.0f);
  for (uint32_t i = 0; i < 12; ++i) mem().Write(0x159B0 + 2 * i, 2, 0xFFFF);  // no impact grade
  mem().Write(0x501448, 4, 0x2860000);
  // The group: Q follows P along both chains; the head's second chain leads to P.
  mem().Write(0x501220, 4, kHead);
  mem().Write(kHead + 0x90, 4, kP);
  mem().Write(0x501224, 4, kP);
  mem().Write(0x501084, 4, 2);
  mem().Write(0x501434, 4, 1000);
  mem().Set(0x501088, 9);
  SetReg(29, kWork);
  mem().Write(kWork + 0xAC, 4, 2);
  mem().Write(kWork + 0xB4, 4, 0);
  for (uint32_t e : {kP, kQ}) {
    mem().Write(e + 8, 4, kQ - kP);
    mem().Set(e + 4, uint8_t(e == kP ? 1 : 2));
    mem().Write(e + 0x8C, 4, e == kP ? kQ : kP);
    mem().Write(e + 0x90, 4, e == kP ? kQ : kP);
    mem().Write(e + 0x12C, 2, 10);
    mem().Write(e + 0xD2, 2, 1);
  }
  const float start[2][2] = {{0.0f, 0.0f}, {1.5f, 0.5f}};
  for (uint32_t i = 0; i < 2; ++i) {
    const uint32_t e = i == 0 ? kP : kQ;
    mem().WriteFloat(e + 0x1C, start[i][0]);
    mem().WriteFloat(e + 0x24, start[i][1]);
    mem().WriteFloat(e + 0x290, start[i][0]);
    mem().WriteFloat(e + 0x294, start[i][1]);
  }
  // The scan's first step takes the group's second entry (index 0 + 1).
  mem().Set(0x503692, 0);
  mem().Set(0x149CC, 0);
  mem().Set(0x149CD, 0);

  Run(addr::kNativeProcA, 0);

  const uint32_t state = mem().Read(kWork + 0x34, 4);
  EXPECT_NE(state, 0u) << "the squares overlap";
  const float moved[2][2] = {{mem().ReadFloat(kP + 0x1C) - start[0][0], mem().ReadFloat(kP + 0x24) - start[0][1]},
                             {mem().ReadFloat(kQ + 0x1C) - start[1][0], mem().ReadFloat(kQ + 0x24) - start[1][1]}};
  EXPECT_TRUE(moved[0][0] != 0.0f || moved[0][1] != 0.0f);
  EXPECT_EQ(moved[0][0], -moved[1][0]);
  EXPECT_EQ(moved[0][1], -moved[1][1]);
  const float before = std::hypot(start[1][0] - start[0][0], start[1][1] - start[0][1]);
  const float after = std::hypot(mem().ReadFloat(kQ + 0x1C) - mem().ReadFloat(kP + 0x1C),
                                 mem().ReadFloat(kQ + 0x24) - mem().ReadFloat(kP + 0x24));
  EXPECT_GT(after, before);
  // Each entry holds the contact's edge code, the other's turned by two steps.
  EXPECT_EQ(mem().Get(kP + 0x281), (mem().Get(kQ + 0x281) - 2u) & 3u);
  EXPECT_EQ(Reg(30), 0u);
}

}  // namespace
}  // namespace game::emu_native::testing
