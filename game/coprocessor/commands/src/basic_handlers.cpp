// The smallest command handlers (nothing, and the accumulator's raw set and get) and two routines the
// larger handlers share: loading a 16-word record from the 2 MB data block, and a polar pair.
//
// Record words that would lie past the 2 MB block (or in a block never allocated) read 0.
#include "coprocessor_internal.h"
#include "game/machine/addresses.h"
#include "rex/dispatcher.h"

namespace game::coprocessor {
namespace {

void CoproNop(PPCContext&, uint8_t*) {}

void CoproAccumulatorSet(PPCContext&, uint8_t* base) { SetData(base, data::kAccumulator, PopWord(base)); }

void CoproAccumulatorGet(PPCContext&, uint8_t* base) { PushWord(base, Data(base, data::kAccumulator)); }

void CoproLoadRecord(PPCContext& ctx, uint8_t* base) {
  const uint32_t p = PopWord(base);
  const uint32_t a = Data(base, data::kRecordTableBase) + 16 * p;
  const uint32_t block = uint32_t(rex::CallGuest(ctx, base, machine::addr::kEmuBlock2MB));
  uint32_t write = data::kRecord, read = a & 0xFFFF;
  const uint32_t page = a & 0xF0000;
  for (uint32_t k = 0; k < 16; ++k) {
    const uint32_t word = page | read;
    SetData(base, write, BlockWord(base, block, word));
    read = (read + 1) & 0xFFFF;
    ++write;
  }
  SetCursor(base, state::kRamWriteIndex, write);
  SetCursor(base, state::kRamReadIndex, read);
}

// (out1, out2): radius x T[angle] and radius x T[angle + a quarter turn], rounded to single.
void CoproPopPolarPair(PPCContext& ctx, uint8_t* base) {
  const uint32_t out1 = uint32_t(ctx.r3), out2 = uint32_t(ctx.r4);
  const uint32_t angle = PopWord(base) & 0xFFFF;
  rex::CallGuest(ctx, base, addr::kAngleTablePair, {out1, out2, angle});
  const float r = PopFloat(base);
  rex::StoreF32(base, out1, r * rex::LoadF32(base, out1));
  rex::StoreF32(base, out2, r * rex::LoadF32(base, out2));
}

}  // namespace

REX_GUEST_FUNCTION(addr::kCoproNop, CoproNop)
REX_GUEST_FUNCTION(addr::kCoproAccumulatorSet, CoproAccumulatorSet)
REX_GUEST_FUNCTION(addr::kCoproAccumulatorGet, CoproAccumulatorGet)
REX_GUEST_FUNCTION(addr::kCoproLoadRecord, CoproLoadRecord)
REX_GUEST_FUNCTION(addr::kCoproPopPolarPair, CoproPopPolarPair)

}  // namespace game::coprocessor
