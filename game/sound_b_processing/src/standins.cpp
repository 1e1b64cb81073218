// Routines of audio library B's processing, first part, that the manager and its units call before
// they are built. No slot bank can be made, so no unit starts and no manager exists: the game's sound
// layer stays disabled as it was before the manager was built. The rest answer "nothing there".
#include "game/sound_b_processing/addresses.h"
#include "guest/standin.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"

namespace game::sound_b_processing {
namespace {

GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kSndBSlotBankCreate, SndBCreateObj16, 0)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kSndBArrayEntryAt, SndBArrayAt8, 0)
GUEST_NEIGHBOUR_STANDIN(addr::kSndBPlaybackDestroy, SndBInstanceSetDestroy)
GUEST_NEIGHBOUR_STANDIN(addr::kSndBPlaybackProcess, SndBInstanceSetUpdate)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kSndBPlaybackCountActive, SndBInstanceSetCountSounding, 0)
GUEST_NEIGHBOUR_STANDIN(addr::kSndBDispatchByState, SndBInstanceSetStopByKey)
GUEST_NEIGHBOUR_STANDIN(addr::kSndBPlaybackStopUnit, SndBInstanceSetHaltByKeyA)
GUEST_NEIGHBOUR_STANDIN(addr::kSndBPlaybackRetireUnit, SndBInstanceSetStopWaitByKeyA)
GUEST_NEIGHBOUR_STANDIN(addr::kSndBPlaybackEndItem, SndBInstanceSetStopWaitByGroup)
GUEST_NEIGHBOUR_STANDIN(addr::kSndBPlaybackApplyKey, SndBInstanceSetReleasePendingByKeyC)
GUEST_NEIGHBOUR_STANDIN(addr::kSndBPlaybackSetUnitByte, SndBInstanceSetApplyHeldFlag)
GUEST_NEIGHBOUR_STANDIN(addr::kSndBPlaybackSetLevel, SndBInstanceSetApplyGainFactor)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kSndBPlaybackUnitPosition, SndBInstanceSetNewestQueueWord50, 0)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kSndBPlaybackQueryB, SndBInstanceSetNewestQueueWord50Float, 0)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kSndBManagerClockCreate, SndBManagerClockCreate, 0)
GUEST_NEIGHBOUR_STANDIN(addr::kSndBClockTick, SndBManagerClockSetTime)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kSndBClockNow, SndBManagerClockTime, 0)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kSndBEntryElapse, SndBTimedEventAdvance, 0)

// The query routines fill their out words with "no such request": a = 0, b = 1 (b = 0 for the
// second reading).
void SndBInstanceSetNewestQueueWord64Float(PPCContext& ctx, uint8_t* base) {
  static std::atomic<bool> noted{false};
  guest::NoteStandIn(noted, "SndBInstanceSetNewestQueueWord64Float", addr::kSndBPlaybackQueryA);
  rex::Store32(base, uint32_t(ctx.r6), 0);
  rex::Store32(base, uint32_t(ctx.r7), 1);
  ctx.r3 = 0;
}
REX_GUEST_STANDIN(addr::kSndBPlaybackQueryA, SndBInstanceSetNewestQueueWord64Float)
void SndBInstanceSetLongestRatio(PPCContext& ctx, uint8_t* base) {
  static std::atomic<bool> noted{false};
  guest::NoteStandIn(noted, "SndBInstanceSetLongestRatio", addr::kSndBPlaybackStartResults);
  rex::Store32(base, uint32_t(ctx.r6), 0);
  rex::Store32(base, uint32_t(ctx.r7), 1);
}
REX_GUEST_STANDIN(addr::kSndBPlaybackStartResults, SndBInstanceSetLongestRatio)
void SndBInstanceSetNthSourceValue(PPCContext& ctx, uint8_t*) {
  static std::atomic<bool> noted{false};
  guest::NoteStandIn(noted, "SndBInstanceSetNthSourceValue", addr::kSndBPlaybackUnitValue);
  ctx.f1 = 0.0;
}
REX_GUEST_STANDIN(addr::kSndBPlaybackUnitValue, SndBInstanceSetNthSourceValue)

}  // namespace
}  // namespace game::sound_b_processing
