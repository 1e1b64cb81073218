// The output layout rows and the library's empty trace hook.
#include "game/audio_b_base/addresses.h"
#include "rex/function_table.h"
#include "engine_internal.h"

namespace game::sound_b_engine {

namespace {

// SndBOutputLayoutRow (r3 layout from 1, r4 row out, r5 variant 0 or 1): copies the table's row
// (layout - 1) * 2 + variant. A layout or variant outside the table gives a row that names no input
// channel (0xFF in every byte) and a notice, instead of a read past the table.
void SndBOutputLayoutRow(PPCContext& ctx, uint8_t* base) {
  const uint32_t layout = uint32_t(ctx.r3);
  const uint32_t row = uint32_t(ctx.r4);
  const uint32_t variant = uint32_t(ctx.r5) & 0xFF;
  if (layout < 1 || layout > addr::kLayoutCount || variant > 1) {
    rex::FillGuest(base, row, 0xFF, 8);
    rex::CallGuest(ctx, base, ba::kSndBNotify2, {0, addr::kMsgLayoutRange, layout, variant});
    return;
  }
  const uint32_t from = addr::kOutputLayoutTable + 8 * ((layout - 1) * 2 + variant);
  for (uint32_t i = 0; i < 8; ++i) rex::Store8(base, row + i, rex::Load8(base, from + i));
}

// SndNoOp (any arguments): the library's trace hook; nothing happens.
void SndNoOp(PPCContext&, uint8_t*) {}

}  // namespace

REX_GUEST_FUNCTION(addr::kSndBOutputLayoutRow, SndBOutputLayoutRow)
REX_GUEST_FUNCTION(addr::kSndNoOp, SndNoOp)

}  // namespace game::sound_b_engine
