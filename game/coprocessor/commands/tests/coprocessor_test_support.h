#pragma once
// The coprocessor's test fixture: a command table of the tests' own numbering (the numbers native
// code sends where they are known), the angle table and the arc tangent's constants by their roles,
// a 2 MB data block, the reset, and word streams through CoproWrite.

#include <array>
#include <bit>
#include <cstdint>
#include <vector>

#include "game/coprocessor/addresses.h"
#include "game/coprocessor/state_layout.h"
#include "game/machine/addresses.h"
#include "rex/testing/guest_test.h"

namespace game::coprocessor::testing {

// Command numbers of the tests' table and the handlers they name (not the image's table).
enum Command : uint32_t {
  kNop = 0,
  kNopTwoWords = 1,  // a no-op whose entry declares two parameter words
  kMultiply = 2,
  kDivide = 3,
  kStackReset = 4,
  kPush = 5,
  kPop = 6,
  kLoad = 7,
  kSelectTables = 8,
  kReadRecord0To11 = 9,
  kQuadExtents = 10,
  kQuadCentroid = 11,
  kReadRecord12To14 = 12,
  kReadRecord15 = 13,
  kLoadTwelveWords = 14,
  kPointInQuad = 15,
  kIdentity = 16,
  kRead = 17,
  kTranslate = 18,
  kScale = 19,
  kRotateX = 20,
  kRotateY = 21,
  kRotateZ = 22,
  kQuadListQuery = 23,
  kSetCircle = 24,
  kCircleDistance = 25,
  kTransformPoint = 26,
  kAccumulatorSet = 36,
  kAccumulatorGet = 37,
  kAccumulatorAdd = 38,
  kAccumulatorSubtract = 39,
  kAccumulatorMultiply = 40,
  kAccumulatorDivide = 41,
  kAngleValue = 42,
  kAngleQuarterValue = 43,
  kAngleValueScaled = 44,
  kAngleQuarterValueScaled = 45,
  kPolarToCartesian = 46,
  kPolarOffset = 47,
  kPolarSum = 48,
  kVectorAngle = 49,
  kPointAngle = 50,
  kPointDistance = 51,
  kNormalize = 52,
};

inline uint32_t Bits(float v) { return std::bit_cast<uint32_t>(v); }
inline float Float(uint32_t bits) { return std::bit_cast<float>(bits); }

// Runs tests/quad_reference.py in `mode` on the words of the cases; its output words (empty when it
// failed, with the failure added to the test).
std::vector<uint32_t> QuadReference(const char* mode, const std::vector<uint32_t>& input);
// Compares our words with the reference's in `mode` on the input, case by case (per_case words each),
// naming the first few that differ.
void ExpectQuadReference(const char* mode, const std::vector<uint32_t>& input, const std::vector<uint32_t>& ours,
                         size_t per_case);

// The angle table by its role: the sine of each angle rounded to single, exact at the quarter turns.
float AngleSine(uint32_t angle);

class CoproTest : public rex::testing::GuestTest {
 protected:
  void SetUp() override;

  // Writes the command table entry n.
  void SetEntry(uint32_t n, uint32_t handler, int32_t count);
  // The reset as the machine's device reset calls it.
  void Reset();
  // One word through CoproWrite; its answer.
  int32_t Write(uint32_t word);
  // A command word and its parameters through CoproWrite; the result words the last write copied to
  // the result buffer.
  std::vector<uint32_t> Run(uint32_t command, const std::vector<uint32_t>& params = {});
  std::vector<uint32_t> RunFloats(uint32_t command, const std::vector<float>& params);

  uint32_t StateWord(uint32_t field) { return rex::Load32(base(), addr::kCoproState + field); }
  uint16_t StateHalf(uint32_t field) { return rex::Load16(base(), addr::kCoproState + field); }
  uint32_t DataWord(uint32_t n) { return rex::Load32(base(), addr::kCoproState + state::kDataRam + 4 * n); }
  void SetDataWord(uint32_t n, uint32_t v) { rex::Store32(base(), addr::kCoproState + state::kDataRam + 4 * n, v); }
  uint32_t MatrixWord(uint32_t m) { return DataWord(data::kMatrixWord0 + m); }
  void SetMatrixWord(uint32_t m, uint32_t v) { SetDataWord(data::kMatrixWord0 + m, v); }
  uint32_t SharedWord(uint32_t w) { return rex::Load32(base(), machine::addr::kMachineSharedMemory + 4 * w); }
  void SetSharedWord(uint32_t w, uint32_t v) { rex::Store32(base(), machine::addr::kMachineSharedMemory + 4 * w, v); }
  void SetCursor(uint32_t field, uint16_t v) { rex::Store16(base(), addr::kCoproState + field, v); }
  // Block words from `word` on.
  void LayBlockWords(uint32_t word, const std::vector<uint32_t>& words);
  // Table set 0 with the list base and record table base given (block word addresses), selected.
  void SelectTableSet(uint32_t list, uint32_t records);
  std::array<uint32_t, 12> CurrentMatrix();
  void LoadMatrix(const std::array<uint32_t, 12>& m);

  uint32_t block_ = 0;  // the 2 MB data block
};

}  // namespace game::coprocessor::testing
