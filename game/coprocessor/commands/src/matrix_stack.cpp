// The current matrix and its stack in the data RAM's upper half: reset, push (seven slots above the
// base; deeper pushes are only counted), pop, identity, and the matrix loaded from or read back as
// twelve words. Words move unchanged.
#include "coprocessor_internal.h"
#include "rex/dispatcher.h"

namespace game::coprocessor {
namespace {

// The depth is not set to a constant: it takes whatever matrix word 0 holds, so that word must
// hold the empty depth when this runs.
void CoproMatrixStackReset(PPCContext&, uint8_t* base) {
  SetData(base, data::kCurrentMatrix, Data(base, data::kMatrixStackBase));
  SetData(base, data::kMatrixDepth, Matrix(base, 0));
}

void CoproMatrixPush(PPCContext&, uint8_t* base) {
  const uint32_t depth = Data(base, data::kMatrixDepth);
  // With eight slots, a push at depth 7 only raises the count to 8 and leaves the current matrix
  // where it is, so the next push or matrix command works on the same slot.
  if (depth >= data::kStackSlots - 1) {
    SetData(base, data::kMatrixDepth, depth + 1);
    return;
  }
  // The matrix goes through the data words at kPushCopy: the first loop copies it out and leaves
  // `read` twelve words on, which is the new slot the second loop fills.
  uint32_t write = data::kPushCopy, read = CurrentMatrix(base);
  for (uint32_t k = 0; k < data::kMatrixWords; ++k) {
    SetData(base, write, Matrix(base, read));
    read = (read + 1) & 0xFFFF, write = (write + 1) & 0xFFFF;
  }
  SetData(base, data::kCurrentMatrix, read);
  SetData(base, data::kMatrixDepth, depth + 1);
  const uint32_t c = read;
  read = data::kPushCopy, write = c;
  for (uint32_t k = 0; k < data::kMatrixWords; ++k) {
    SetMatrix(base, write, Data(base, read));
    read = (read + 1) & 0xFFFF, write = (write + 1) & 0xFFFF;
  }
  // The cursors end one past the last word copied: `read` after the staging copy, `write` after
  // the new matrix.
  SetCursor(base, state::kRamReadIndex, read);
  SetCursor(base, state::kRamWriteIndex, write);
}

// Goes through the guest address rather than calling CoproMatrixPush directly, so it depends on
// that address being registered below.
void CoproMatrixPushEntry(PPCContext& ctx, uint8_t* base) { rex::CallGuest(ctx, base, addr::kCoproMatrixPush); }

void CoproMatrixPop(PPCContext&, uint8_t* base) {
  const uint32_t depth = Data(base, data::kMatrixDepth);
  // An empty stack stays as it is, which keeps the depth from wrapping below zero.
  if (depth == Data(base, data::kIntZero)) return;
  // Undoes only pushes that moved the matrix: from depth 8 to 7 the address stays, from 7 to 6 it
  // goes back twelve words.
  if (depth < data::kStackSlots) SetData(base, data::kCurrentMatrix, Data(base, data::kCurrentMatrix) - data::kMatrixWords);
  SetData(base, data::kMatrixDepth, depth - Data(base, data::kIntOne));
}

void CoproMatrixIdentity(PPCContext&, uint8_t* base) {
  const uint32_t c = CurrentMatrix(base);
  const uint32_t zero = Data(base, data::kFloatZero), one = Data(base, data::kFloatOne);
  for (uint32_t k = 0; k < data::kMatrixWords; ++k) SetMatrix(base, (c + k) & 0xFFFF, zero);
  // The ones land on words 0, 4 and 8, the diagonal of the three rows; words 9 to 11, the
  // translation, stay zero.
  for (uint32_t k = 0; k < 3; ++k) SetMatrix(base, (c + 4 * k) & 0xFFFF, one);
  SetCursor(base, state::kRamWriteIndex, c + data::kMatrixWords);
}

void CoproMatrixIdentityEntry(PPCContext& ctx, uint8_t* base) { rex::CallGuest(ctx, base, addr::kCoproMatrixIdentity); }

// Loads and reads address data word (index + offset), two 16-bit values added without wrapping.
void CoproMatrixLoad(PPCContext&, uint8_t* base) {
  const uint32_t c = CurrentMatrix(base), offset = Cursor(base, state::kRamWriteOffset);
  for (uint32_t k = 0; k < data::kMatrixWords; ++k) SetData(base, ((c + k) & 0xFFFF) + offset, PopWord(base));
  SetCursor(base, state::kRamWriteIndex, c + data::kMatrixWords);
}

void CoproMatrixRead(PPCContext&, uint8_t* base) {
  const uint32_t c = CurrentMatrix(base), offset = Cursor(base, state::kRamWriteOffset);
  for (uint32_t k = 0; k < data::kMatrixWords; ++k) PushWord(base, Data(base, ((c + k) & 0xFFFF) + offset));
  // Although this command reads, it is the write cursor that moves past the matrix, just as after
  // a load.
  SetCursor(base, state::kRamWriteIndex, c + data::kMatrixWords);
}

}  // namespace

REX_GUEST_FUNCTION(addr::kCoproMatrixStackReset, CoproMatrixStackReset)
REX_GUEST_FUNCTION(addr::kCoproMatrixPush, CoproMatrixPush)
REX_GUEST_FUNCTION(addr::kCoproMatrixPushEntry, CoproMatrixPushEntry)
REX_GUEST_FUNCTION(addr::kCoproMatrixPop, CoproMatrixPop)
REX_GUEST_FUNCTION(addr::kCoproMatrixIdentity, CoproMatrixIdentity)
REX_GUEST_FUNCTION(addr::kCoproMatrixIdentityEntry, CoproMatrixIdentityEntry)
REX_GUEST_FUNCTION(addr::kCoproMatrixLoad, CoproMatrixLoad)
REX_GUEST_FUNCTION(addr::kCoproMatrixRead, CoproMatrixRead)

}  // namespace game::coprocessor
