// Commands on quad records of the record table: a reference point measured along the quad's own
// axes (extents), the quad's mean position and heading relative to a reference (centroid), the
// read-back of record words 12-15, and the twelve-word load that forms the point-in-quad test's quad.
//
// The twelve-word load's destination is taken modulo the data RAM, like every data RAM index.
#include "coprocessor_internal.h"
#include "guest/numeric.h"

namespace game::coprocessor {
namespace {

constexpr uint32_t kReference = 48;      // matrix words: reference x, y, z
constexpr uint32_t kDivisorWord = 53;    // matrix word: the centroid's divisor as popped
constexpr uint32_t kOffsetWord = 54;     // matrix word: the centroid's angle offset
constexpr uint32_t kFactor = 68;         // the mean factor; the extents' first coordinate
constexpr uint32_t kReferenceCoordinate = 98;  // the axis mean's reference
constexpr uint32_t kVertex = data::kRecord;  // vertex v axis k: data word 86 + 3v + k
constexpr uint32_t kHeading = 101;       // record word 15: bits 0-15 the heading angle
constexpr uint32_t kProduct = 115;
constexpr uint32_t kOffset = 116;
constexpr uint32_t kSine = 117, kCosine = 118;
constexpr uint32_t kDivisor = data::kOperandB;
constexpr uint32_t kTwelveWords = 288;   // data word, before the write offset

constexpr uint32_t kX = 0, kZ = 2;

// Fields of a single's (or an integer's) bits.
constexpr uint32_t kSignBit = 0x80000000u, kExponentField = 0x7F800000u, kMantissa = 0x007FFFFFu;
constexpr uint32_t kExponentHalf = 0x3F000000u;  // exponent 126

uint32_t Vertex(uint32_t v, uint32_t axis) { return kVertex + 3 * v + axis; }
float MatrixF(const uint8_t* base, uint32_t m) { return std::bit_cast<float>(Matrix(base, m)); }

// Pops a word into data word 112 and copies it to matrix word m.
void PopToMatrix(uint8_t* base, uint32_t m) {
  SetData(base, data::kOperandA, PopWord(base));
  SetMatrix(base, m, Data(base, data::kOperandA));
}

// One coordinate along a quad axis: fl(fl((first - first_ref) f) + fl((second - second_ref) g)), the
// differences rounded but not flushed; the first product stays in data word 115.
float AxisCoordinate(uint8_t* base, float first, float first_ref, float f, float second, float second_ref, float g) {
  SetDataF(base, kProduct, UnitProduct(base, first - first_ref, f));
  const float u = UnitProduct(base, second - second_ref, g);
  return UnitSum(base, DataF(base, kProduct), u);
}

// fl(h x fl(D[5] x fl(a + b))), h the single with data word 0's sign and mantissa and exponent 126
// (0.5 while word 0 is zero).
float ScaledSum(uint8_t* base, float a, float b) {
  const float h = std::bit_cast<float>((Data(base, data::kIntZero) & (kSignBit | kMantissa)) | kExponentHalf);
  return UnitProduct(base, h, UnitProduct(base, DataF(base, data::kFloatMinusOne), UnitSum(base, a, b)));
}

void CoproQuadExtents(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, addr::kCoproLoadRecord);
  PopToMatrix(base, kReference + kX);
  PopToMatrix(base, kReference + kZ);
  const float px = MatrixF(base, kReference + kX), pz = MatrixF(base, kReference + kZ);
  const uint32_t angle = Data(base, kHeading) & 0xFFFF;
  const auto D = [&](uint32_t n) { return DataF(base, n); };

  rex::CallGuest(ctx, base, addr::kAngleTablePair, {DataAddress(kSine), DataAddress(kCosine), angle});
  float first[2];
  for (uint32_t v = 0; v < 2; ++v) {
    first[v] = AxisCoordinate(base, D(Vertex(v, kZ)), pz, D(kSine), D(Vertex(v, kX)), px, D(kCosine));
    if (v == 0) SetDataF(base, kFactor, first[v]);
    PushFloat(base, first[v]);
  }
  PushFloat(base, ScaledSum(base, first[0], first[1]));

  // The second axis turns the first by a quarter: minus the sine with the cosine.
  rex::CallGuest(ctx, base, addr::kAngleTablePair, {DataAddress(kSine), DataAddress(kCosine), angle});
  SetDataF(base, kSine, D(kSine) * rex::LoadF32(base, addr::kMinusOne));
  float second[2];
  for (uint32_t v = 1; v < 3; ++v) {
    second[v - 1] = AxisCoordinate(base, D(Vertex(v, kX)), px, D(kSine), D(Vertex(v, kZ)), pz, D(kCosine));
    if (v == 1) SetDataF(base, kFactor, second[0]);
    PushFloat(base, second[v - 1]);
  }
  PushFloat(base, ScaledSum(base, second[0], second[1]));
}

// Bits 23-30 of an integer replaced by copies of its sign bit.
constexpr uint32_t SignFill(uint32_t v) { return (v & (kSignBit | kMantissa)) | (v & kSignBit ? kExponentField : 0u); }
float SignFilledFloat(uint32_t v) { return float(int32_t(SignFill(v))); }

float Reciprocal(PPCContext& ctx, uint8_t* base) {
  return CallFloat(ctx, base, addr::kSafeDivide, rex::LoadF32(base, addr::kOne), DataF(base, kDivisor));
}

// Pushes (the mean of the four vertices' coordinate at data word `ramWriteIndex` and every third
// word after it, less data word 98) times the reciprocal of the divisor in data word 113.
void CoproQuadAxisMean(PPCContext& ctx, uint8_t* base) {
  const uint32_t i = Cursor(base, state::kRamWriteIndex);
  float sum = DataF(base, i);
  for (uint32_t v = 1; v < 4; ++v) {
    sum = UnitSum(base, sum, DataF(base, i + 3 * v));
    SetCursor(base, state::kRamWriteIndex, i + 3 * v);
  }
  const float mean = UnitProduct(base, sum, DataF(base, kFactor));
  SetDataF(base, data::kOperandA, UnitDifference(base, mean, DataF(base, kReferenceCoordinate)));
  PushFloat(base, UnitProduct(base, DataF(base, data::kOperandA), Reciprocal(ctx, base)));
}

void CoproQuadCentroid(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, addr::kCoproLoadRecord);
  for (uint32_t k = 0; k < 3; ++k) PopToMatrix(base, kReference + k);
  PopToMatrix(base, kOffsetWord);
  PopToMatrix(base, kDivisorWord);
  SetData(base, kDivisor, Matrix(base, kDivisorWord));
  SetDataF(base, kDivisor, SignFilledFloat(Data(base, kDivisor)));
  SetDataF(base, kOffset, SignFilledFloat(Matrix(base, kOffsetWord)));
  SetMatrix(base, kOffsetWord, Data(base, kOffset));
  SetDataF(base, kFactor, 0.25f);
  for (uint32_t k = 0; k < 3; ++k) {
    SetCursor(base, state::kRamWriteIndex, Vertex(0, k));
    SetData(base, kReferenceCoordinate, Matrix(base, kReference + k));
    rex::CallGuest(ctx, base, addr::kCoproQuadAxisMean);
  }

  // The heading of the first edge, less the offset, scaled by the same reciprocal.
  const float dz = UnitDifference(base, DataF(base, Vertex(1, kZ)), DataF(base, Vertex(0, kZ)));
  const float dx = UnitDifference(base, DataF(base, Vertex(1, kX)), DataF(base, Vertex(0, kX)));
  const float heading = float(int32_t(Angle16(ctx, base, dx, dz)));
  SetDataF(base, data::kOperandA, UnitDifference(base, heading, MatrixF(base, kOffsetWord)));
  const float q = UnitProduct(base, DataF(base, data::kOperandA), Reciprocal(ctx, base));
  PushWord(base, SignFill(uint32_t(guest::TruncateToInt32(q))));
}

// Record words 12-14, or 15, of the record whose number is popped, as stored.
void PushRecordWords(PPCContext& ctx, uint8_t* base, uint32_t first, uint32_t count) {
  rex::CallGuest(ctx, base, addr::kCoproLoadRecord);
  for (uint32_t k = 0; k < count; ++k) PushWord(base, Data(base, data::kRecord + first + k));
}
void CoproReadRecordWords12To14(PPCContext& ctx, uint8_t* base) { PushRecordWords(ctx, base, 12, 3); }
void CoproReadRecordWord15(PPCContext& ctx, uint8_t* base) { PushRecordWords(ctx, base, 15, 1); }

void CoproLoadTwelveWords(PPCContext&, uint8_t* base) {
  SetCursor(base, state::kRamWriteIndex, kTwelveWords);
  for (uint32_t k = 0; k < 12; ++k) {
    const uint32_t at = Cursor(base, state::kRamWriteIndex);
    SetData(base, at + Cursor(base, state::kRamWriteOffset), PopWord(base));
    SetCursor(base, state::kRamWriteIndex, at + 1);
  }
}

}  // namespace

REX_GUEST_FUNCTION(addr::kCoproQuadExtents, CoproQuadExtents)
REX_GUEST_FUNCTION(addr::kCoproQuadAxisMean, CoproQuadAxisMean)
REX_GUEST_FUNCTION(addr::kCoproQuadCentroid, CoproQuadCentroid)
REX_GUEST_FUNCTION(addr::kCoproReadRecordWords12To14, CoproReadRecordWords12To14)
REX_GUEST_FUNCTION(addr::kCoproReadRecordWord15, CoproReadRecordWord15)
REX_GUEST_FUNCTION(addr::kCoproLoadTwelveWords, CoproLoadTwelveWords)

}  // namespace game::coprocessor
