// The matrix stack: identity, push, load, pop and read sequences, pushes past the seventh slot, and
// offsets and matrix places that would reach past the data RAM.
#include <gmock/gmock.h>

#include "coprocessor_test_support.h"

namespace game::coprocessor::testing {
namespace {

using ::testing::ElementsAreArray;
using Matrix = std::array<uint32_t, 12>;

constexpr Matrix kIdentityMatrix = {0x3F800000, 0, 0, 0, 0x3F800000, 0, 0, 0, 0x3F800000, 0, 0, 0};

Matrix Distinct(uint32_t tag) {
  Matrix m;
  for (uint32_t k = 0; k < 12; ++k) m[k] = tag + k;
  return m;
}

class MatrixStackTest : public CoproTest {
 protected:
  uint32_t C() { return DataWord(data::kCurrentMatrix); }
  uint32_t Depth() { return DataWord(data::kMatrixDepth); }
};

TEST_F(MatrixStackTest, AfterResetTheBaseSlotIsClearAndTheStackEmpty) {
  EXPECT_THAT(Run(kRead), ElementsAreArray(std::vector<uint32_t>(12, 0)));
  Run(kStackReset);
  EXPECT_EQ(C(), 0x130u);
  EXPECT_EQ(Depth(), 0u);
}

TEST_F(MatrixStackTest, APopRestoresThePushedMatrix) {
  Run(kIdentity);
  Run(kPush);
  EXPECT_EQ(C(), 0x13Cu);
  EXPECT_EQ(Depth(), 1u);
  EXPECT_THAT(CurrentMatrix(), ElementsAreArray(kIdentityMatrix)) << "the new slot starts as a copy";
  for (uint32_t k = 0; k < 12; ++k) EXPECT_EQ(DataWord(16 + k), kIdentityMatrix[k]) << "the push's copy in data word " << 16 + k;
  EXPECT_EQ(StateHalf(state::kRamReadIndex), 28u);
  EXPECT_EQ(StateHalf(state::kRamWriteIndex), 0x13Cu + 12);

  LoadMatrix(Distinct(0x100));
  EXPECT_THAT(Run(kRead), ElementsAreArray(Distinct(0x100)));
  Run(kPop);
  EXPECT_EQ(C(), 0x130u);
  EXPECT_EQ(Depth(), 0u);
  EXPECT_THAT(Run(kRead), ElementsAreArray(kIdentityMatrix));
}

TEST_F(MatrixStackTest, PushesPastTheSeventhSlotAreOnlyCounted) {
  for (uint32_t i = 0; i < 8; ++i) {
    LoadMatrix(Distinct(0x1000 * (i + 1)));
    Run(kPush);
  }
  EXPECT_EQ(C(), 0x184u);
  EXPECT_EQ(Depth(), 8u);
  // The eighth push copied nothing: the top slot holds what the eighth load put there.
  EXPECT_THAT(CurrentMatrix(), ElementsAreArray(Distinct(0x8000)));
  Run(kPop);
  EXPECT_EQ(C(), 0x184u);
  EXPECT_EQ(Depth(), 7u);
  Run(kPop);
  EXPECT_EQ(C(), 0x178u);
  EXPECT_EQ(Depth(), 6u);
  EXPECT_THAT(CurrentMatrix(), ElementsAreArray(Distinct(0x7000)));

  // The reset restores the base slot and depth without touching the matrices.
  Run(kStackReset);
  EXPECT_EQ(C(), 0x130u);
  EXPECT_EQ(Depth(), 0u);
  EXPECT_THAT(CurrentMatrix(), ElementsAreArray(Distinct(0x1000)));
  // A pop of the empty stack changes nothing.
  Run(kPop);
  EXPECT_EQ(C(), 0x130u);
  EXPECT_EQ(Depth(), 0u);
}

TEST_F(MatrixStackTest, LoadAndReadAddTheWriteOffset) {
  LoadMatrix(Distinct(0x100));
  rex::Store16(base(), addr::kCoproState + state::kRamWriteOffset, 0x10);
  LoadMatrix(Distinct(0x200));
  for (uint32_t k = 0; k < 12; ++k) EXPECT_EQ(DataWord(0x130 + 16 + k), 0x200 + k);
  EXPECT_THAT(CurrentMatrix(), ElementsAreArray(Distinct(0x100))) << "the matrix itself is untouched";
  EXPECT_THAT(Run(kRead), ElementsAreArray(Distinct(0x200)));
  EXPECT_EQ(StateHalf(state::kRamWriteIndex), 0x130u + 12);
}

TEST_F(MatrixStackTest, IndexesPastTheDataRamWrapIntoIt) {
  // The words on both sides of the data RAM, and those where indexes past it would land, stay.
  const uint32_t ram = addr::kCoproState + state::kDataRam;
  std::vector<uint32_t> outside;
  for (uint32_t a = ram - 16; a < ram; a += 4) outside.push_back(a);
  for (uint32_t a = ram + 4 * 1026; a < ram + 4 * 1060; a += 4) outside.push_back(a);
  std::vector<uint32_t> kept;
  for (uint32_t a : outside) kept.push_back(rex::Load32(base(), a));

  // An offset that puts the load at data words 1044-1055 wraps it to words 20-31.
  rex::Store16(base(), addr::kCoproState + state::kRamWriteOffset, 1044 - 0x130);
  LoadMatrix(Distinct(0x300));
  for (uint32_t k = 0; k < 12; ++k) EXPECT_EQ(DataWord(20 + k), 0x300 + k);
  EXPECT_THAT(Run(kRead), ElementsAreArray(Distinct(0x300)));
  rex::Store16(base(), addr::kCoproState + state::kRamWriteOffset, 0x200);

  // A current matrix from matrix word 508 on runs round the end of the data RAM into its first words.
  SetDataWord(data::kCurrentMatrix, 0x1FC);
  Run(kIdentity);
  EXPECT_EQ(DataWord(1020), 0x3F800000u) << "m0";
  EXPECT_EQ(DataWord(0), 0x3F800000u) << "m4";
  EXPECT_EQ(DataWord(4), 0x3F800000u) << "m8";
  EXPECT_EQ(DataWord(7), 0u) << "m11";
  for (size_t i = 0; i < outside.size(); ++i) EXPECT_EQ(rex::Load32(base(), outside[i]), kept[i]) << std::hex << outside[i];
  EXPECT_EQ(rex::Load32(base(), addr::kCoproState + state::kDataRamPtr), ram);
}

}  // namespace
}  // namespace game::coprocessor::testing
