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
  kIdentity = 16,
  kRead = 17,
  kTranslate = 18,
  kScale = 19,
  kRotateX = 20,
  kRotateY = 21,
  kRotateZ = 22,
  kTransformPoint = 26,
  kAccumulatorSet = 36,
  kAccumulatorGet = 37,
  kAccumulatorAdd = 38,
  kAccumulatorSubtract = 39,
  kAccumulatorMultiply = 40,
  kAccumulatorDivide = 41,
};

inline uint32_t Bits(float v) { return std::bit_cast<uint32_t>(v); }
inline float Float(uint32_t bits) { return std::bit_cast<float>(bits); }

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
  std::array<uint32_t, 12> CurrentMatrix();
  void LoadMatrix(const std::array<uint32_t, 12>& m);

  uint32_t block_ = 0;  // the 2 MB data block
};

}  // namespace game::coprocessor::testing
