// Stand-ins of audio library B's modules for binaries that do not link the module groups: the output
// path (`output`) builds the system object's routines, the lists, the kernels and the filter set-up
// under these addresses, and its functions win wherever it is linked; so do the manager and units of
// the `units` group, and the sound-data object (`data`) builds its creator forwarder.
#include "game/audio_b_base/addresses.h"
#include "game/audio_b_modules/addresses.h"
#include "guest/standin.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"

namespace game::audio_b_modules {
namespace {

// No mixer: the audio worker stays silent.
void SndBCreateSystem(PPCContext& ctx, uint8_t*) {
  static std::atomic<bool> noted{false};
  guest::NoteStandIn(noted, "SndBCreateSystem", addr::kSndBCreateSystem);
  ctx.r3 = 0;
}
REX_GUEST_STANDIN(addr::kSndBCreateSystem, SndBCreateSystem)

// No list record: callers take it as out of memory.
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kSndBListCreate, SndBListCreate, 0)

// No manager: the game's sound layer stays disabled and refuses its requests quietly.
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kSndBCreateManager2, SndBCreateManager2, 0)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kSndBCreateUnit2, SndBCreateUnit2, 0)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kSndBCreateDataObject2, SndBCreateDataObject2, 0)
GUEST_NEIGHBOUR_STANDIN(addr::kSndBUpdateAll2, SndBUpdateAll2)
// No manager yet: the update list stays empty.
GUEST_NEIGHBOUR_STANDIN(addr::kSndBManagerUpdate, SndBManagerUpdate)
// The data object's lookups the units call: nothing is found.
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kSndBDataObjectGetRecordByName, SndBDataObjectGetRecordByName, 0)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kSndBDataObjectGetRecordById, SndBDataObjectGetRecordById, 0)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kSndBDataObjectGetRecordByIndex, SndBDataObjectGetRecordByIndex, 0)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kSndBDataObjectGetElement, SndBDataObjectGetElement, 0)
// The log scale: the low end.
void SndBLogPosition(PPCContext& ctx, uint8_t*) {
  static std::atomic<bool> noted{false};
  guest::NoteStandIn(noted, "SndBLogPosition", addr::kSndBLogPosition);
  ctx.f1 = 0.0;
}
REX_GUEST_STANDIN(addr::kSndBLogPosition, SndBLogPosition)

// The getter is whole in itself: the word at +8, so the file requests that read a state with it work.
void SndBField8(PPCContext& ctx, uint8_t* base) {
  static std::atomic<bool> noted{false};
  guest::NoteStandIn(noted, "SndBField8", addr::kSndBField8);
  ctx.r3 = rex::Load32(base, uint32_t(ctx.r3) + 8);
}
REX_GUEST_STANDIN(addr::kSndBField8, SndBField8)

// The two list routines are whole in themselves: the voices and the processing driver keep their
// lists with them.
void SndBListAppend(PPCContext& ctx, uint8_t* base) {
  static std::atomic<bool> noted{false};
  guest::NoteStandIn(noted, "SndBListAppend", addr::kSndBListAppend);
  const uint32_t list = uint32_t(ctx.r3), node = uint32_t(ctx.r4);
  if (const uint32_t first = rex::Load32(base, list); first != 0) {
    if (rex::Load32(base, node) != 0 || rex::Load32(base, node + 4) != 0) {
      rex::CallGuest(ctx, base, audio_b_base::addr::kSndBNotify0, {0, addr::kMsgListAppendNodeLinked});
    }
    rex::Store32(base, node + 4, first);
    rex::Store32(base, node, rex::Load32(base, first));
    rex::Store32(base, first, node);
  } else {
    if (rex::Load32(base, list + 4) != 0) {
      rex::CallGuest(ctx, base, audio_b_base::addr::kSndBNotify0, {0, addr::kMsgListAppendLastSet});
    }
    rex::Store32(base, list + 4, node);
  }
  rex::Store32(base, list, node);
  rex::Store32(base, list + 8, rex::Load32(base, list + 8) + 1);
}
REX_GUEST_STANDIN(addr::kSndBListAppend, SndBListAppend)

void SndBListRemove(PPCContext& ctx, uint8_t* base) {
  static std::atomic<bool> noted{false};
  guest::NoteStandIn(noted, "SndBListRemove", addr::kSndBListRemove);
  const uint32_t list = uint32_t(ctx.r3), node = uint32_t(ctx.r4);
  if (node == 0) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBNotify0, {0, addr::kMsgListRemoveNull});
    return;
  }
  const uint32_t previous = rex::Load32(base, node), next = rex::Load32(base, node + 4);
  if (rex::Load32(base, list) == node) rex::Store32(base, list, next);
  if (rex::Load32(base, list + 4) == node) rex::Store32(base, list + 4, previous);
  if (previous != 0) rex::Store32(base, previous + 4, next);
  if (next != 0) rex::Store32(base, next, previous);
  rex::Store32(base, node, 0);
  rex::Store32(base, node + 4, 0);
  rex::Store32(base, list + 8, rex::Load32(base, list + 8) - 1);
}
REX_GUEST_STANDIN(addr::kSndBListRemove, SndBListRemove)

// The data object's path at +68 and its binder word at +64.
void SndBDataObjectGetBinder(PPCContext& ctx, uint8_t* base) {
  static std::atomic<bool> noted{false};
  guest::NoteStandIn(noted, "SndBDataObjectGetBinder", addr::kSndBDataObjectGetBinder);
  const uint32_t group = uint32_t(ctx.r3);
  rex::Store32(base, uint32_t(ctx.r4), group + 68);
  rex::Store32(base, uint32_t(ctx.r5), 0);
  ctx.r3 = rex::Load32(base, group + 64);
}
REX_GUEST_STANDIN(addr::kSndBDataObjectGetBinder, SndBDataObjectGetBinder)

// The sound-data object's neighbours where processing's parameter group is not linked: no curve
// controls (a bank with element rows does not load), no global items to detach, no units to let go of
// a bank.
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kSndBCreateElement, SndBCurveControlCreate, 0)
GUEST_NEIGHBOUR_STANDIN(addr::kSndBDetachMatching, SndBDetachMatching)
GUEST_NEIGHBOUR_STANDIN(addr::kSndBUnitsReleaseDataSources, SndBUnitsReleaseDataSources)
GUEST_NEIGHBOUR_STANDIN(addr::kSndBUnitsReleaseSlotItem, SndBUnitsReleaseSlotItem)

// No block kernels: a cleared set keeps its samples, a mix adds nothing.
GUEST_NEIGHBOUR_STANDIN(addr::kSndBBlockKernel12, SndBBlockKernel12)
GUEST_NEIGHBOUR_STANDIN(addr::kSndBBlockKernel13, SndBBlockKernel13)
// No filter design: the record keeps the coefficients it has.
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kSndBIirFilterSetBandPass, SndBIirFilterSetBandPass, 0)

// No mixing-node base: a mixing node renders nothing.
GUEST_NEIGHBOUR_STANDIN(addr::kSndBMixNodeProcess, SndBMixNodeProcess)

// The system object's engine part: the constructors and the destructor step leave the object as it
// is (r3 stays the object), the start fails, so no system object outlives its creation; the engine
// operations do nothing.
GUEST_NEIGHBOUR_STANDIN(addr::kSndBSystemBaseConstruct, SndBSystemBaseConstruct)
GUEST_NEIGHBOUR_STANDIN(addr::kSndBEngineConstruct, SndBEngineConstruct)
GUEST_NEIGHBOUR_STANDIN(addr::kSndBSetTable3454, SndBSetTable3454)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kSndBEngineStart, SndBEngineStart, 0)
GUEST_NEIGHBOUR_STANDIN(addr::kSndBEngineShutdown, SndBEngineShutdown)
GUEST_NEIGHBOUR_STANDIN(addr::kSndBEngineDestroySelf, SndBEngineDestroySelf)
GUEST_NEIGHBOUR_STANDIN(addr::kSndBEngineRender, SndBEngineRender)
GUEST_NEIGHBOUR_STANDIN(addr::kSndBEngineEffectOpA, SndBEngineEffectOpA)
GUEST_NEIGHBOUR_STANDIN(addr::kSndBEngineSetEffectFloatA, SndBEngineSetEffectFloatA)
GUEST_NEIGHBOUR_STANDIN(addr::kSndBEngineEffectOpFloat, SndBEngineEffectOpFloat)
GUEST_NEIGHBOUR_STANDIN(addr::kSndBEngineEffectOpFloats, SndBEngineEffectOpFloats)
GUEST_NEIGHBOUR_STANDIN(addr::kSndBEngineSetEffectFloatB, SndBEngineSetEffectFloatB)
GUEST_NEIGHBOUR_STANDIN(addr::kSndBEngineSetSendReturn, SndBEngineSetSendReturn)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kSndBEngineGetSendReturn, SndBEngineGetSendReturn, 0)
GUEST_NEIGHBOUR_STANDIN(addr::kSndBEngineSetDownmixMode, SndBEngineSetDownmixMode)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kSndBEngineGetDownmixMode, SndBEngineGetDownmixMode, 0)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kSndBEngineInsertEffect, SndBEngineInsertEffect, 0)
GUEST_NEIGHBOUR_STANDIN(addr::kSndBEngineRemoveEffect, SndBEngineRemoveEffect)
GUEST_NEIGHBOUR_STANDIN(addr::kSndBEngineSetWord60, SndBEngineSetWord60)
GUEST_NEIGHBOUR_STANDIN(addr::kSndBEngineSetMixFloatA, SndBEngineSetMixFloatA)
GUEST_NEIGHBOUR_STANDIN(addr::kSndBEngineSetMixFloatB, SndBEngineSetMixFloatB)
GUEST_NEIGHBOUR_STANDIN(addr::kSndBEngineEffectOpB, SndBEngineEffectOpB)

}  // namespace
}  // namespace game::audio_b_modules
