// The ground height under a point: which of a quad's two triangles lies over the point (by its
// barycentric weights in the x-z plane), that triangle's plane, and the plane's y at the point; and
// the search that picks, from a list of (key, value) pairs, the key nearest a reference value and
// posts the pair to the machine's shared memory. Every step goes through the arithmetic unit in the
// order below, and every division through the divide step with its shortened divisor.
//
// The search returns at once for a count below 1, and ends where the next pair would lie past the
// matrix memory.
#include "coprocessor_internal.h"

namespace game::coprocessor {
namespace {

constexpr uint32_t kQuad = 0x100;            // matrix words of Q0..Q3 (x, y, z each)
constexpr uint32_t kSecondTriangle = 0x106;  // Q2, Q3: V1 and V2 of the second triangle
constexpr uint32_t kV0 = 86, kV1 = 89, kV2 = 92;
constexpr uint32_t kE1x = 68, kE0x = 69, kE1z = 70, kE0z = 71, kPx = 72, kPz = 73;  // from V2
constexpr uint32_t kWeight0 = 66, kWeight1 = 67;
constexpr uint32_t kNormal = 98;  // x, y, z
constexpr uint32_t kVerticalHeight = 6;  // matrix word
constexpr uint32_t kX = 0, kY = 1, kZ = 2;

// The search's words.
constexpr uint32_t kBestDistance = 98, kCandidateKey = 99, kCandidateValue = 100, kCandidateDistance = 66;
constexpr uint32_t kMatrixMemoryWords = data::kWords - data::kMatrixWord0;

uint32_t FloatBits(float v) { return std::bit_cast<uint32_t>(v); }
float Magnitude(float v) { return std::bit_cast<float>(FloatBits(v) & 0x7FFFFFFFu); }

// Copies `count` matrix words from `first` on into data words from `to` on, as sequential loads.
void LoadSequence(uint8_t* base, uint32_t first, uint32_t to, uint32_t count) {
  for (uint32_t k = 0; k < count; ++k) SetData(base, to + k, Matrix(base, first + k));
  SetCursor(base, state::kRamReadIndex, first + count);
}

// (address of scratch0): finishes one term, scratch2 = fl(scratch2 - scratch3), and starts the
// next, scratch3 = fl(scratch0 x scratch1).
void CoproMacSubtract(PPCContext& ctx, uint8_t* base) {
  const uint32_t scratch = uint32_t(ctx.r3);
  const float s0 = rex::LoadF32(base, scratch), s1 = rex::LoadF32(base, scratch + 4);
  rex::StoreF32(base, scratch + 8, Fl(rex::LoadF32(base, scratch + 8) - rex::LoadF32(base, scratch + 12)));
  rex::StoreF32(base, scratch + 12, Fl(s0 * s1));
}

// (a, b, c): D[c] = fl(SafeDivide(D[a], D[b] with its low 10 bits cleared)).
void CoproRamDivide(PPCContext& ctx, uint8_t* base) {
  const uint32_t a = uint32_t(ctx.r3), b = uint32_t(ctx.r4), c = uint32_t(ctx.r5);
  const float d = std::bit_cast<float>(Data(base, b) & 0xFFFFFC00u);
  SetDataF(base, c, Fl(CallFloat(ctx, base, addr::kSafeDivide, DataF(base, a), d)));
}

// One component of the normal (V1 - V0) x (V2 - V0) from the axes p and q: fl(d c - b a).
float NormalComponent(uint8_t* base, uint32_t p, uint32_t q) {
  const auto edge = [&](uint32_t vertex, uint32_t axis) {
    return UnitDifference(base, DataF(base, vertex + axis), DataF(base, kV0 + axis));
  };
  const float a = edge(kV2, p), b = edge(kV1, q);
  SetDataF(base, data::kOperandA, UnitProduct(base, b, a));
  const float c = edge(kV2, q), d = edge(kV1, p);
  return UnitDifference(base, UnitProduct(base, d, c), DataF(base, data::kOperandA));
}

void CoproQuadHeight(PPCContext& ctx, uint8_t* base) {
  const auto D = [&](uint32_t n) { return DataF(base, n); };
  const auto set = [&](uint32_t n, float v) { SetDataF(base, n, v); };
  LoadSequence(base, kQuad, kV0, 9);

  set(kE1x, UnitDifference(base, D(kV1 + kX), D(kV2 + kX)));
  set(kE1z, UnitDifference(base, D(kV1 + kZ), D(kV2 + kZ)));
  set(kE0x, UnitDifference(base, D(kV0 + kX), D(kV2 + kX)));
  set(kE0z, UnitDifference(base, D(kV0 + kZ), D(kV2 + kZ)));
  set(kPx, UnitDifference(base, D(data::kPoint + kX), D(kV2 + kX)));
  set(kPz, UnitDifference(base, D(data::kPoint + kZ), D(kV2 + kZ)));

  // The weight of V1.
  if (CountsAsZero(base, D(kE0z))) {
    rex::CallGuest(ctx, base, addr::kCoproRamDivide, {kPz, kE1z, data::kQuotient});
  } else {
    const float t1 = UnitProduct(base, D(kE1x), D(kE0z)), t2 = UnitProduct(base, D(kE0x), D(kE1z));
    set(data::kOperandA, UnitDifference(base, t1, t2));
    const float t3 = UnitProduct(base, D(kE0z), D(kPx)), t4 = UnitProduct(base, D(kE0x), D(kPz));
    set(data::kOperandB, UnitDifference(base, t3, t4));
    rex::CallGuest(ctx, base, addr::kCoproRamDivide, {data::kOperandB, data::kOperandA, data::kQuotient});
  }
  SetData(base, kWeight1, Data(base, data::kQuotient));

  // The weight of V0.
  if (CountsAsZero(base, D(kE0x))) {
    const float t5 = UnitProduct(base, D(kE1x), D(kPz)), t6 = UnitProduct(base, D(kE1z), D(kPx));
    set(data::kOperandA, UnitDifference(base, t5, t6));
    set(data::kOperandB, UnitProduct(base, D(kE0z), D(kE1x)));
    rex::CallGuest(ctx, base, addr::kCoproRamDivide, {data::kOperandA, data::kOperandB, data::kQuotient});
  } else {
    set(data::kOperandA, UnitDifference(base, D(kPx), UnitProduct(base, D(kWeight1), D(kE1x))));
    rex::CallGuest(ctx, base, addr::kCoproRamDivide, {data::kOperandA, kE0x, data::kQuotient});
  }
  SetData(base, kWeight0, Data(base, data::kQuotient));

  // The first triangle unless the weights' bits, ORed, make a number below zero.
  const float either = std::bit_cast<float>(Data(base, kWeight0) | Data(base, kWeight1));
  if (UnitSum(base, D(data::kFloatZero), either) < rex::LoadF32(base, addr::kZero)) {
    LoadSequence(base, kSecondTriangle, kV1, 6);
  }

  set(kNormal + kX, NormalComponent(base, kY, kZ));
  set(kNormal + kY, NormalComponent(base, kZ, kX));
  set(kNormal + kZ, NormalComponent(base, kX, kY));
  if (CountsAsZero(base, D(kNormal + kY))) {
    SetData(base, data::kPoint + kY, Matrix(base, kVerticalHeight));
    return;
  }

  // s = Nz Pz + Nx Px - Nx V0x - Ny V0y - Nz V0z, the three subtractions as multiply-and-subtract
  // steps: each call finishes one term and starts the next product.
  const float nx = D(kNormal + kX), ny = D(kNormal + kY), nz = D(kNormal + kZ);
  UnitSum(base, UnitProduct(base, nz, D(data::kPoint + kZ)), UnitProduct(base, nx, D(data::kPoint + kX)));
  UnitProduct(base, nx, D(kV0 + kX));
  const uint32_t scratch = S(state::kScratch0);
  UnitOperands(base, ny, D(kV0 + kY));
  rex::CallGuest(ctx, base, addr::kCoproMacSubtract, {scratch});
  UnitOperands(base, nz, D(kV0 + kZ));
  rex::CallGuest(ctx, base, addr::kCoproMacSubtract, {scratch});
  rex::CallGuest(ctx, base, addr::kCoproMacSubtract, {scratch});
  SetData(base, data::kOperandA, rex::Load32(base, S(state::kScratch2)));
  rex::CallGuest(ctx, base, addr::kCoproRamDivide, {data::kOperandA, kNormal + kY, data::kQuotient});
  set(data::kPoint + kY, UnitProduct(base, D(data::kQuotient), D(data::kFloatMinusOne)));
}

// Whether the pair at matrix word `at` lies inside the matrix memory.
bool PairInMatrixMemory(uint32_t at) { return at + 1 < kMatrixMemoryWords; }

// Reads the pair at `ramReadIndex` into two data words and advances the cursor past it.
void TakePair(uint8_t* base, uint32_t key_word, uint32_t value_word) {
  const uint32_t at = Cursor(base, state::kRamReadIndex);
  SetData(base, key_word, Matrix(base, at));
  SetData(base, value_word, Matrix(base, at + 1));
  SetCursor(base, state::kRamReadIndex, at + 2);
}

// |fl(q - |key|)|.
float Distance(uint8_t* base, float q, float key) { return Magnitude(UnitDifference(base, q, Magnitude(key))); }

void CoproNearestEntry(PPCContext&, uint8_t* base) {
  const int32_t count = int32_t(Data(base, data::kOperandA));
  if (count < 1 || !PairInMatrixMemory(Cursor(base, state::kRamReadIndex))) return;
  TakePair(base, data::kOperandB, data::kQuotient);
  const float q = DataF(base, data::kQuery);
  if (count != 1) {
    SetDataF(base, kBestDistance, Distance(base, q, DataF(base, data::kOperandB)));
    const float zero = rex::LoadF32(base, addr::kZero);
    for (;;) {
      const uint32_t left = Data(base, data::kOperandA) - 1;
      SetData(base, data::kOperandA, left);
      if (left == 0 || !PairInMatrixMemory(Cursor(base, state::kRamReadIndex))) break;
      TakePair(base, kCandidateKey, kCandidateValue);
      SetDataF(base, kCandidateDistance, Distance(base, q, DataF(base, kCandidateKey)));
      // Equal distances, and a NaN, take the later pair.
      if (UnitDifference(base, DataF(base, kCandidateDistance), DataF(base, kBestDistance)) > zero) continue;
      SetData(base, kBestDistance, Data(base, kCandidateDistance));
      SetData(base, data::kOperandB, Data(base, kCandidateKey));
      SetData(base, data::kQuotient, Data(base, kCandidateValue));
    }
  }

  // The mailbox: the key goes out when the address before the step is the key word, the value when
  // the address itself is the value word.
  const uint32_t a = Data(base, data::kMailboxAddress), step = Data(base, data::kMailboxStep);
  SetCursor(base, state::kRamWriteIndex, a);
  if (((a - step) & 0xFFFF) == shared::kKey) SetSharedWord(base, shared::kKey, Data(base, data::kOperandB));
  SetData(base, data::kMailboxAddress, a + step);
  SetCursor(base, state::kRamWriteIndex, a + step);
  if ((a & 0xFFFF) == shared::kValue) SetSharedWord(base, shared::kValue, Data(base, data::kQuotient));
}

}  // namespace

REX_GUEST_FUNCTION(addr::kCoproMacSubtract, CoproMacSubtract)
REX_GUEST_FUNCTION(addr::kCoproRamDivide, CoproRamDivide)
REX_GUEST_FUNCTION(addr::kCoproQuadHeight, CoproQuadHeight)
REX_GUEST_FUNCTION(addr::kCoproNearestEntry, CoproNearestEntry)

}  // namespace game::coprocessor
