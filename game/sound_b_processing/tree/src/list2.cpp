// The counted list of the second kind: append after the last node.
#include "game/audio_b_base/addresses.h"
#include "game/sound_b_processing/addresses.h"
#include "game/sound_b_processing/layouts.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace game::sound_b_processing {
namespace {

// SndBListLinkAfter (r3 tail node, r4 new node). A node still linked is reported and linked anyway.
void SndBListLinkAfter(PPCContext& ctx, uint8_t* base) {
  const uint32_t tail = uint32_t(ctx.r3);
  const uint32_t node = uint32_t(ctx.r4);
  if (rex::Load32(base, node + list::kNodePrevious) != 0 || rex::Load32(base, node + list::kNodeNext) != 0) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBNotify0, {0, addr::kMsgListNodeLinked});
  }
  rex::Store32(base, node + list::kNodePrevious, tail);
  rex::Store32(base, node + list::kNodeNext, rex::Load32(base, tail + list::kNodeNext));
  rex::Store32(base, tail + list::kNodeNext, node);
}

// SndBListAppend2 (r3 list, r4 node).
void SndBListAppend2(PPCContext& ctx, uint8_t* base) {
  const uint32_t list = uint32_t(ctx.r3);
  const uint32_t node = uint32_t(ctx.r4);
  if (const uint32_t last = rex::Load32(base, list + list::kLast); last != 0) {
    rex::CallGuest(ctx, base, addr::kSndBListLinkAfter, {last, node});
    rex::Store32(base, list + list::kLast, node);
  } else {
    rex::Store32(base, list + list::kLast, node);
    if (rex::Load32(base, list + list::kFirst) != 0) {
      rex::CallGuest(ctx, base, audio_b_base::addr::kSndBNotify0, {0, addr::kMsgListFirstSet});
    }
    rex::Store32(base, list + list::kFirst, node);
  }
  rex::Store32(base, list + list::kCount, rex::Load32(base, list + list::kCount) + 1);
}

}  // namespace
REX_GUEST_FUNCTION(addr::kSndBListLinkAfter, SndBListLinkAfter)
REX_GUEST_FUNCTION(addr::kSndBListAppend2, SndBListAppend2)
}  // namespace game::sound_b_processing
