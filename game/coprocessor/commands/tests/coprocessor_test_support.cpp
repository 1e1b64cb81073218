/*
 * Builds the guest memory that a coprocessor test starts from and gives tests short ways to drive
 * it. SetUp fills the angle table, the constants, the command table and the address of a data
 * block, then resets. From there Write hands one word to the guest entry, Run strings such writes
 * together and reads the answer from the result buffer, and LoadMatrix and SelectTableSet end in a
 * Run. Apart from the fixture, two functions check result words against a Python script, with
 * files carrying the data both ways.
 */
#include "coprocessor_test_support.h"

#include <cmath>
#include <numbers>
#include <string>

#include "rex/testing/oracle.h"

namespace game::coprocessor::testing {

// Words go to the script as signed integers with the same 32 bits, and its floats are turned back
// into words, so callers compare bit patterns and not values. After a failed run the empty answer
// also fails the size check in ExpectQuadReference, unless there were no results to compare.
std::vector<uint32_t> QuadReference(const char* mode, const std::vector<uint32_t>& input) {
  rex::testing::OracleFiles files;
  files.WriteInts("in", std::vector<int32_t>(input.begin(), input.end()));
  if (!rex::testing::RunCommand(std::string("/usr/bin/python3 ") + COPRO_QUAD_REFERENCE_SCRIPT + " " + mode + " " +
                                files.Path("in") + " " + files.Path("out"))) {
    ADD_FAILURE() << "the quad reference failed in mode " << mode;
    return {};
  }
  std::vector<uint32_t> out;
  for (float v : files.ReadFloats("out")) out.push_back(Bits(v));
  return out;
}

// The sizes are asserted first because the loop indexes both vectors. The assertion leaves only
// this function, so the calling test goes on.
void ExpectQuadReference(const char* mode, const std::vector<uint32_t>& input, const std::vector<uint32_t>& ours,
                         size_t per_case) {
  const std::vector<uint32_t> reference = QuadReference(mode, input);
  ASSERT_EQ(reference.size(), ours.size()) << mode;
  uint32_t mismatches = 0;
  for (size_t i = 0; i < ours.size(); ++i) {
    // The counter rises on each difference but only the first five are printed; the check after
    // the loop reports the full number. With per_case 3, index 7 is named case 2 word 1.
    if (reference[i] != ours[i] && ++mismatches <= 5) {
      ADD_FAILURE() << mode << " case " << i / per_case << " word " << i % per_case << ": " << std::hex << ours[i]
                    << " against " << reference[i];
    }
  }
  EXPECT_EQ(mismatches, 0u) << mode;
}

float AngleSine(uint32_t angle) {
  // The low 16 bits make one full turn: their top two pick the quadrant, the other 14 the place in
  // it. Angle 0x5000 has quadrant 1 and within 0x1000, so q becomes 0x3000, the mirrored place in
  // the first quadrant.
  const uint32_t a = angle & 0xFFFF, within = a & 0x3FFF, quadrant = a >> 14;
  // Mirror the first quadrant, so the quarter turns are exactly 0, 1, 0 and -1.
  const uint32_t q = (quadrant & 1) ? 0x4000 - within : within;
  // Without this return, angle 0x8000 would give -0, whose bits differ from those of 0.
  if (q == 0) return 0.0f;
  const float v = float(std::sin(std::numbers::pi / 2 * q / 0x4000));
  return quadrant >= 2 ? -v : v;
}

void CoproTest::SetUp() {
  GuestTest::SetUp();
  for (uint32_t a = 0; a < angle::kUnits; ++a) rex::StoreF32(base(), addr::kAngleTable + 4 * a, AngleSine(a));
  // The turn's constants by role; the arc tangent's coefficients are those of the [3/3] Pade
  // approximant of atan(t) / t in u = t^2, scaled so that the denominator's u^3 term is 1, rounded to
  // single (fitted offline with python3 mpmath.pade; |R(t) t - atan t| < 6e-6 over [0, 1]).
  const std::pair<uint32_t, uint32_t> constants[] = {
      {addr::kFullTurn, 0x40C90FDB},          {addr::kHalfTurn, 0x40490FDB},
      {addr::kQuarterTurn, 0x3FC90FDB},       {addr::kMinusQuarterTurn, 0xBFC90FDB},
      {addr::kUnitsPerRadian, 0x4622F983},    {addr::kAtanK, 0x41441D42},
      {addr::kAtanE, 0x419E6666},             {addr::kAtanC, 0x417B6DB7},
      {addr::kAtanD, 0x41100000},             {addr::kAtanB, 0x409B3EE7},
      {addr::kAtanA, 0x3E55FEBF},
  };
  for (auto [address, bits] : constants) rex::Store32(base(), address, bits);

  const std::pair<uint32_t, std::pair<uint32_t, int32_t>> entries[] = {
      {kNop, {addr::kCoproNop, 0}},
      {kNopTwoWords, {addr::kCoproNop, 2}},
      {kMultiply, {addr::kCoproMultiply, 2}},
      {kDivide, {addr::kCoproDivide, 2}},
      {kStackReset, {addr::kCoproMatrixStackReset, 0}},
      {kPush, {addr::kCoproMatrixPushEntry, 0}},
      {kPop, {addr::kCoproMatrixPop, 0}},
      {kLoad, {addr::kCoproMatrixLoad, 12}},
      {kSelectTables, {addr::kCoproSelectTables, 1}},
      {kReadRecord0To11, {addr::kCoproReadRecordWords0To11, 1}},
      {kQuadExtents, {addr::kCoproQuadExtents, 3}},
      {kQuadCentroid, {addr::kCoproQuadCentroid, 6}},
      {kReadRecord12To14, {addr::kCoproReadRecordWords12To14, 1}},
      {kReadRecord15, {addr::kCoproReadRecordWord15, 1}},
      {kLoadTwelveWords, {addr::kCoproLoadTwelveWords, 12}},
      {kPointInQuad, {addr::kCoproPointInQuad, 3}},
      {kIdentity, {addr::kCoproMatrixIdentityEntry, 0}},
      {kRead, {addr::kCoproMatrixRead, 0}},
      {kTranslate, {addr::kCoproMatrixTranslate, 3}},
      {kScale, {addr::kCoproMatrixScale, 3}},
      {kRotateX, {addr::kCoproMatrixRotateX, 1}},
      {kRotateY, {addr::kCoproMatrixRotateY, 1}},
      {kRotateZ, {addr::kCoproMatrixRotateZ, 1}},
      {kQuadListQuery, {addr::kCoproQuadListQuery, 5}},
      {kSetCircle, {addr::kCoproSetCircle, 3}},
      {kCircleDistance, {addr::kCoproCircleDistance, 2}},
      {kTransformPoint, {addr::kCoproTransformPoint, 3}},
      {kAccumulatorSet, {addr::kCoproAccumulatorSet, 1}},
      {kAccumulatorGet, {addr::kCoproAccumulatorGet, 0}},
      {kAccumulatorAdd, {addr::kCoproAccumulatorAdd, 1}},
      {kAccumulatorSubtract, {addr::kCoproAccumulatorSubtract, 1}},
      {kAccumulatorMultiply, {addr::kCoproAccumulatorMultiply, 1}},
      {kAccumulatorDivide, {addr::kCoproAccumulatorDivide, 1}},
      {kAngleValue, {addr::kCoproAngleValue, 1}},
      {kAngleQuarterValue, {addr::kCoproAngleQuarterValue, 1}},
      {kAngleValueScaled, {addr::kCoproAngleValueScaled, 2}},
      {kAngleQuarterValueScaled, {addr::kCoproAngleQuarterValueScaled, 2}},
      {kPolarToCartesian, {addr::kCoproPolarToCartesian, 2}},
      {kPolarOffset, {addr::kCoproPolarOffset, 4}},
      {kPolarSum, {addr::kCoproPolarSum, 4}},
      {kVectorAngle, {addr::kCoproVectorAngle, 2}},
      {kPointAngle, {addr::kCoproPointAngle, 4}},
      {kPointDistance, {addr::kCoproPointDistance, 4}},
      {kNormalize, {addr::kCoproNormalize, 3}},
  };
  // The count in an entry is the number of words CoproWrite collects before the handler runs, so
  // it must agree with what the tests pass to Run.
  for (const auto& [n, entry] : entries) SetEntry(n, entry.first, entry.second);

  block_ = Alloc(0x200000);
  // The block's address has to be in place before the reset, because the reset's start-up data
  // words include table bases taken from the block.
  rex::Store32(base(), machine::addr::kEmuBlockTable + 4 * 5, block_);
  Reset();
}

void CoproTest::SetEntry(uint32_t n, uint32_t handler, int32_t count) {
  LayWords(addr::kCommandTable + command_entry::kSize * n, {handler, uint32_t(count)});
}

// The second address is where results are copied on a flush. Run reads from the same address, so
// the two have to change together.
void CoproTest::Reset() { Call(addr::kCoproReset, {machine::addr::kMachineSharedMemory, machine::addr::kCoproOutputBuffer}); }

// The low 32 bits of the result are read as signed: -1 while parameters are still due, otherwise
// the number of bytes copied out, which is 0 for a command that pushes nothing.
int32_t CoproTest::Write(uint32_t word) {
  Call(addr::kCoproWrite, {word});
  return int32_t(uint32_t(Result()));
}

std::vector<uint32_t> CoproTest::Run(uint32_t command, const std::vector<uint32_t>& params) {
  int32_t bytes = Write(command);
  for (uint32_t p : params) {
    EXPECT_EQ(bytes, -1) << "command " << command << " ran before its last parameter";
    bytes = Write(p);
  }
  std::vector<uint32_t> out;
  // An answer of 12 bytes gives three words. A command still waiting for parameters answers -1,
  // and -1 / 4 is 0 in C++, so it gives an empty vector.
  for (int32_t i = 0; i < bytes / 4; ++i) out.push_back(rex::Load32(base(), machine::addr::kCoproOutputBuffer + 4 * i));
  return out;
}

std::vector<uint32_t> CoproTest::RunFloats(uint32_t command, const std::vector<float>& params) {
  std::vector<uint32_t> words;
  for (float p : params) words.push_back(Bits(p));
  return Run(command, words);
}

void CoproTest::LayBlockWords(uint32_t word, const std::vector<uint32_t>& words) {
  for (size_t k = 0; k < words.size(); ++k) rex::Store32(base(), block_ + 4 * (word + uint32_t(k)), words[k]);
}

// Both directory entries are written before the select command runs; its parameter 0 picks the
// first entry of each.
void CoproTest::SelectTableSet(uint32_t list, uint32_t records) {
  LayBlockWords(data::kListDirectory, {list});
  LayBlockWords(data::kRecordDirectory, {records});
  Run(kSelectTables, {0});
}

// Follows the current matrix's place in the data RAM directly, without the write offset that the
// load and read commands add. It does not wrap either, so the twelve words must end inside the
// data RAM.
std::array<uint32_t, 12> CoproTest::CurrentMatrix() {
  std::array<uint32_t, 12> m;
  const uint32_t c = DataWord(data::kCurrentMatrix) & 0xFFFF;
  for (uint32_t k = 0; k < 12; ++k) m[k] = DataWord(data::kMatrixWord0 + c + k);
  return m;
}

void CoproTest::LoadMatrix(const std::array<uint32_t, 12>& m) { Run(kLoad, std::vector<uint32_t>(m.begin(), m.end())); }

}  // namespace game::coprocessor::testing
