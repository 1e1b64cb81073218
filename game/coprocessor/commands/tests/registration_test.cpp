// Every routine of the coprocessor stands once in the function table as a translated function (the
// polar pair too, beneath the host's trace hook).
#include <map>

#include "coprocessor_test_support.h"

namespace game::coprocessor::testing {
namespace {

// Compares the runtime's function table with a hand-written list of guest addresses. The test
// tallies the translated records at each address and the times each address occurs in the list,
// and wants both to be one. A routine that is registered but absent from the list goes unnoticed,
// so a new one has to be added here.
class RegistrationTest : public CoproTest {};

TEST_F(RegistrationTest, EveryRoutineIsRegisteredOnceAsTranslated) {
  const uint32_t addresses[] = {
      addr::kCoproWrite, addr::kCoproAcceptWord, addr::kCoproBeginCommand, addr::kCoproPushParameter,
      addr::kCoproRunCommand, addr::kCoproPopParameter, addr::kCoproPopParameterFloat, addr::kCoproPushResult,
      addr::kCoproPushResultFloat, addr::kCoproFlushOutput, addr::kCoproReset, addr::kCoproNop,
      addr::kCoproAccumulatorSet, addr::kCoproAccumulatorGet, addr::kCoproLoadRecord, addr::kCoproPopPolarPair,
      addr::kCoproSetTableBases, addr::kCoproReadRecordWords0To11, addr::kCoproDataRamInit, addr::kCoproSelectTables,
      addr::kAngleTableValue, addr::kAngleTableQuarterValue, addr::kAngleTablePair, addr::kWrapFullTurn,
      addr::kVectorAngleRadians, addr::kVectorAngle16, addr::kSafeDivide, addr::kReciprocalSqrt, addr::kSquareRoot,
      addr::kInverseLength3, addr::kCoproMatrixStackReset, addr::kCoproMatrixPushEntry, addr::kCoproMatrixPush,
      addr::kCoproMatrixPop, addr::kCoproMatrixIdentityEntry, addr::kCoproMatrixIdentity, addr::kCoproMatrixLoad,
      addr::kCoproMatrixRead, addr::kCoproMatrixTranslate, addr::kCurrentMatrixTranslate, addr::kCoproMatrixScale,
      addr::kCoproMatrixRotateX, addr::kCoproMatrixRotateY, addr::kCoproMatrixRotateZ, addr::kCoproTransformPoint,
      addr::kCoproMultiply, addr::kCoproDivide, addr::kCoproAccumulatorAdd, addr::kCoproAccumulatorSubtract,
      addr::kCoproAccumulatorMultiply, addr::kCoproAccumulatorDivide, addr::kCoproMacSubtract, addr::kCoproRamDivide,
      addr::kCoproQuadHeight, addr::kCoproNearestEntry, addr::kCoproQuadExtents, addr::kCoproQuadAxisMean,
      addr::kCoproQuadCentroid, addr::kCoproReadRecordWords12To14, addr::kCoproReadRecordWord15,
      addr::kCoproLoadTwelveWords, addr::kCoproPointInQuad, addr::kCoproQuadListQuery, addr::kCoproSetCircle,
      addr::kCoproCircleDistance, addr::kCoproAngleValue, addr::kCoproAngleQuarterValue, addr::kCoproAngleValueScaled,
      addr::kCoproAngleQuarterValueScaled, addr::kCoproPolarToCartesian, addr::kCoproPolarSum,
      addr::kCoproPolarOffset, addr::kCoproVectorAngle, addr::kCoproPointDistance, addr::kCoproPointAngle,
      addr::kCoproNormalize,
  };
  // Counts rather than sets, so that a second registration of one address shows as 2 instead of
  // vanishing.
  std::map<uint32_t, int> translated, listed;
  for (const auto& record : rex::runtime::RegisteredFunctions()) {
    // Records of other kinds are passed over, so a hook at a translated routine's address does not
    // raise its count.
    if (record.kind == rex::runtime::FunctionKind::kTranslated) ++translated[record.address];
  }
  for (uint32_t a : addresses) {
    // The count rises before it is compared: an address's first turn gives 1, a repeat gives 2.
    // Two constants holding the same address are caught as well.
    EXPECT_EQ(++listed[a], 1) << std::hex << a << " listed twice";
    // An address without a translated record reads as 0, and the loop goes on after a failure, so
    // one run reports every mismatch.
    EXPECT_EQ(translated[a], 1) << std::hex << a;
  }
}

}  // namespace
}  // namespace game::coprocessor::testing
