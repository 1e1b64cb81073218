// Whether a point lies inside a convex quad in the x-z plane (four edge functions, none below zero),
// and the query that walks a quad list of the 2 MB data block, keeps the quads that contain a point,
// measures the ground height in each and posts the one nearest a reference value to the machine's
// shared memory.
//
// The query stops accepting quads once the next pair would pass the end of the data RAM (the count
// stays that of the pairs kept), list and record words past the block read 0, and a list's count is
// held to the 65,535 identifiers its page has room for after the count.
#include <algorithm>

#include "coprocessor_internal.h"
#include "game/machine/addresses.h"

namespace game::coprocessor {
namespace {

constexpr uint32_t kTwelveWordQuad = 288;     // matrix word: the quad of the point-in-quad test
constexpr uint32_t kListQuad = 0x100;         // matrix word: the quad under test in the list query
constexpr uint32_t kVertex0 = 86;             // x, y, z
constexpr uint32_t kEndX = 89, kEndZ = 91;    // the end vertex of the edge last evaluated
constexpr uint32_t kStartX = 598, kStartZ = 600;  // the start vertex of the next edge
constexpr uint32_t kPointCopy = 595;          // x, y, z

// The list query's working words.
constexpr uint32_t kListAddress = 56, kLeft = 74, kAccepted = 75, kNextPair = 77, kQuadId = 78;
constexpr uint32_t kRunningIndex = 102, kSharedPosition = 110;
constexpr uint32_t kPairList = 0x110;  // matrix word of the first (value, identifier) pair
constexpr uint32_t kMatrixMemoryWords = data::kWords - data::kMatrixWord0;
constexpr uint32_t kSharedTag = 0x400000;
// A list never leaves its 65,536-word page, so after its count the page holds at most this many
// identifiers; a larger count would only walk the page's words round again, up to 2^32 - 1 times.
constexpr uint32_t kPageIdentifiers = 0xFFFF;

// The edge test over the quad's four edges, edge k from the vertex at matrix word
// `ramWriteIndex` + 3k to the one after it, with the start vertex of edge 0 in words 598 and 600:
// false as soon as an edge value is below zero (a NaN is not).
bool PointInsideQuad(uint8_t* base, float px, float pz) {
  const float zero = rex::LoadF32(base, addr::kZero);
  const auto M = [&](uint32_t m) { return std::bit_cast<float>(Matrix(base, m)); };
  const auto D = [&](uint32_t n) { return DataF(base, n); };
  for (uint32_t edge = 4;; --edge) {
    const uint32_t i = Cursor(base, state::kRamWriteIndex);
    const float a = UnitProduct(base, M(i), pz);
    SetCursor(base, state::kRamWriteIndex, i + 2);
    const float b = UnitProduct(base, M(i + 2), px);
    SetCursor(base, state::kRamWriteIndex, i + 3);
    float s = UnitDifference(base, a, b);
    SetData(base, kEndX, Matrix(base, i + 3));
    SetCursor(base, state::kRamWriteIndex, i + 5);
    s = UnitDifference(base, s, UnitProduct(base, pz, D(kEndX)));
    SetData(base, kEndZ, Matrix(base, i + 5));
    SetCursor(base, state::kRamWriteIndex, i + 3);
    s = UnitSum(base, UnitProduct(base, D(kEndZ), px), s);
    s = UnitDifference(base, s, UnitProduct(base, D(kStartX), D(kEndZ)));
    const float f = UnitProduct(base, D(kStartZ), D(kEndX));
    SetData(base, kStartX, Data(base, kEndX));
    s = UnitSum(base, f, s);
    SetData(base, kStartZ, Data(base, kEndZ));
    if (zero > s) return false;
    if (edge == 1) return true;
  }
}

// Copies vertex 0 of the quad at matrix word `quad` into data words 86-88 (the read cursor left on
// its z) and again after vertex 3, so that the last edge closes the quad; the edge test then starts
// at the quad.
void CloseQuad(uint8_t* base, uint32_t quad) {
  for (uint32_t k = 0; k < 3; ++k) {
    SetCursor(base, state::kRamReadIndex, quad + k);
    SetData(base, kVertex0 + k, Matrix(base, quad + k));
  }
  for (uint32_t k = 0; k < 3; ++k) {
    SetCursor(base, state::kRamWriteIndex, quad + 12 + k);
    SetMatrix(base, quad + 12 + k, Data(base, kVertex0 + k));
  }
  SetData(base, kStartX, Data(base, kVertex0));
  SetData(base, kStartZ, Data(base, kVertex0 + 2));
  SetCursor(base, state::kRamWriteIndex, quad);
}

void CoproPointInQuad(PPCContext&, uint8_t* base) {
  for (uint32_t k = 0; k < 3; ++k) SetData(base, data::kPoint + k, PopWord(base));
  for (uint32_t k = 0; k < 3; ++k) SetData(base, kPointCopy + k, Data(base, data::kPoint + k));
  CloseQuad(base, kTwelveWordQuad);
  const bool inside = PointInsideQuad(base, DataF(base, data::kPoint), DataF(base, data::kPoint + 2));
  PushWord(base, inside ? 0xFFFFFFFFu : 0u);
}

// Bits 16-22 of the position word as a signed 7-bit stride.
int32_t Stride(uint32_t position) { return int32_t((position >> 16) & 0x7F) << 25 >> 25; }

void CoproQuadListQuery(PPCContext& ctx, uint8_t* base) {
  const uint32_t block = uint32_t(rex::CallGuest(ctx, base, machine::addr::kEmuBlock2MB));
  const uint32_t position = PopWord(base);
  rex::Store32(base, S(state::kScratch1), position);
  SetData(base, data::kQuery, PopWord(base));

  const uint32_t d = uint32_t(Stride(position)), b = position & 0xFFFF;
  SetData(base, data::kMailboxStep, d);
  SetData(base, kSharedPosition, kSharedTag + b);
  SetData(base, data::kMailboxAddress, kSharedTag + b + d);
  SetCursor(base, state::kRamWriteIndex, b + d);
  if (b == shared::kStatus) SetSharedWord(base, shared::kStatus, Data(base, data::kIntMinusOne));

  SetData(base, kAccepted, Data(base, data::kMatrixWord0));
  SetData(base, kNextPair, kPairList);
  const uint32_t list = Data(base, data::kListBase) + PopWord(base);
  SetData(base, kListAddress, list);
  SetData(base, data::kPoint, PopWord(base));
  SetData(base, data::kPoint + 2, PopWord(base));
  SetData(base, kPointCopy + 2, Data(base, data::kPoint + 2));

  // The list and the records stay inside the 65,536-word page their address names; the read cursor
  // runs along the list, kept aside while a quad is loaded.
  const uint32_t list_page = list & 0xF0000;
  const auto next_list_word = [&] {
    const uint32_t r = Cursor(base, state::kRamReadIndex);
    SetCursor(base, state::kRamReadIndex, r + 1);
    return BlockWord(base, block, list_page | r);
  };
  SetCursor(base, state::kRamReadIndex, list);
  SetData(base, kLeft, std::min(next_list_word(), kPageIdentifiers));
  SetCursor(base, state::kRamWriteIndex, Data(base, data::kWriteIndexStart));

  if (Data(base, kLeft) != Data(base, data::kIntZero)) {
    do {
      const uint32_t id = next_list_word();
      SetData(base, kQuadId, id);
      SetData(base, kRunningIndex, Cursor(base, state::kRamReadIndex));
      SetData(base, kPointCopy, Data(base, data::kPoint));

      const uint32_t record = Data(base, data::kRecordTableBase) + 16 * id;
      SetCursor(base, state::kRamReadIndex, record);
      SetCursor(base, state::kRamWriteIndex, kListQuad);
      for (uint32_t k = 0; k < 12; ++k) {
        const uint32_t read = Cursor(base, state::kRamReadIndex), write = Cursor(base, state::kRamWriteIndex);
        SetData(base, write + Cursor(base, state::kRamWriteOffset), BlockWord(base, block, (record & 0xF0000) | read));
        SetCursor(base, state::kRamReadIndex, read + 1);
        SetCursor(base, state::kRamWriteIndex, write + 1);
      }
      CloseQuad(base, kListQuad);
      SetCursor(base, state::kRamReadIndex, kListQuad + 3);

      const uint32_t k = Data(base, kNextPair) & 0xFFFF;
      if (PointInsideQuad(base, DataF(base, data::kPoint), DataF(base, data::kPoint + 2)) &&
          k + 1 < kMatrixMemoryWords) {
        rex::CallGuest(ctx, base, addr::kCoproQuadHeight);
        SetMatrix(base, k, Data(base, data::kPoint + 1));
        SetMatrix(base, k + 1, Data(base, kQuadId));
        SetData(base, kNextPair, (k + 2) & 0xFFFF);
        SetData(base, kAccepted, Data(base, kAccepted) + 1);
      }
      SetData(base, kLeft, Data(base, kLeft) - Data(base, data::kIntOne));
      SetCursor(base, state::kRamReadIndex, Data(base, kRunningIndex));
    } while (Data(base, kLeft) != 0);
    SetCursor(base, state::kRamReadIndex, kPairList);
  }

  // The count of quads accepted, then the nearest pair, then the status word.
  const uint32_t q = Data(base, data::kMailboxAddress);
  SetData(base, data::kMailboxAddress, q + d);
  SetCursor(base, state::kRamWriteIndex, q + d);
  if ((q & 0xFFFF) == shared::kKey) SetSharedWord(base, shared::kKey, Data(base, kAccepted));
  SetData(base, data::kOperandA, Data(base, kAccepted));
  if (Data(base, data::kIntZero) + Data(base, kAccepted) != 0) rex::CallGuest(ctx, base, addr::kCoproNearestEntry);
  SetCursor(base, state::kRamWriteIndex, Data(base, kSharedPosition));
  if (b == shared::kStatus) SetSharedWord(base, shared::kStatus, Data(base, data::kIntZero));
  SetCursor(base, state::kRamWriteOffset, data::kStartupWriteOffset);
}

}  // namespace

REX_GUEST_FUNCTION(addr::kCoproPointInQuad, CoproPointInQuad)
REX_GUEST_FUNCTION(addr::kCoproQuadListQuery, CoproQuadListQuery)

}  // namespace game::coprocessor
