// Region streams read from files: the first 2048 bytes give the region table, then the loader is
// restarted and asked for one region per update, the repeating region again for as long as it loops.
// Also the player's destroy routine, which takes a player off its driver.
#include "game/audio_b_base/addresses.h"
#include "game/sound_b_processing/addresses.h"
#include "game/sound_b_processing/layouts.h"
#include "game/sound_b_engine/addresses.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace game::sound_b_processing {
namespace {

uint32_t L(uint8_t* base, uint32_t a) { return rex::Load32(base, a); }
void S(uint8_t* base, uint32_t a, uint32_t value) { rex::Store32(base, a, value); }

// SndBFileRegionStreamOpen(stream, binder, path): keeps binder and path, asks for the first bytes. The
// path is outside input: one of 256 characters or more is refused with a notice instead of being cut.
void SndBFileRegionStreamOpen(PPCContext& ctx, uint8_t* base) {
  const uint32_t stream = rex::Low32(ctx.r3), binder = rex::Low32(ctx.r4), path = rex::Low32(ctx.r5);
  S(base, stream + region_stream::kBinder, binder);
  // The copy answers 0 when the path does not fit. The stream needs its own copy because the
  // update passes this same buffer to the loader again for each region, long after the caller's
  // string may have gone.
  if (rex::CallGuestU32(ctx, base, ba::kSndBStrCopyN, {stream + region_stream::kPath, region_stream::kPathSize, path}) == 0) {
    // Leaves an empty path behind instead of a cut one; the loader has not been asked for anything
    // at this point.
    rex::Store8(base, stream + region_stream::kPath, 0);
    rex::CallGuest(ctx, base, ba::kSndBNotify0, {0, addr::kMsgFileStreamPathTooLong});
    return;
  }
  const uint32_t loader = L(base, stream + region_stream::kLoader);
  // The fourth and fifth arguments are the offset and the byte count, here the front of the file.
  // The update passes a region's offset and size in the same places.
  rex::CallGuest(ctx, base, be::kSndBForwardInner8, {loader, binder, stream + region_stream::kPath, 0, region_stream::kFirstRead, 0});
  rex::CallGuest(ctx, base, be::kSndBResetState612, {loader});
}

// SndBFileRegionStreamRestart(stream) -> 1 once the loader is idle and rearmed for the regions.
void SndBFileRegionStreamRestart(PPCContext& ctx, uint8_t* base) {
  const uint32_t stream = rex::Low32(ctx.r3);
  const uint32_t loader = L(base, stream + region_stream::kLoader);
  rex::CallGuest(ctx, base, be::kSndBStopIfActive, {loader});
  // The loader may need several updates to come to rest. Answering 0 leaves the stream's
  // preparation at 1, so the next update tries again without reading the table a second time.
  if (rex::CallGuestU32(ctx, base, be::kSndBStateWord612, {loader}) != region_stream::kLoaderIdle) {
    ctx.r3 = 0;
    return;
  }
  rex::CallGuest(ctx, base, ba::kSndBIfaceCall1, {L(base, stream + region_stream::kInterface)});
  rex::CallGuest(ctx, base, be::kSndBResetState612, {loader});
  // Opens the gate, so that the update may request the first region.
  S(base, stream + region_stream::kGate, 1);
  ctx.r3 = 1;
}

// SndBFileRegionStreamUpdate(stream, event word): the file variant's pump.
void SndBFileRegionStreamUpdate(PPCContext& ctx, uint8_t* base) {
  const uint32_t stream = rex::Low32(ctx.r3), event = rex::Low32(ctx.r4);
  if (L(base, stream + region_stream::kInterface) == 0) return;
  const uint32_t loader = L(base, stream + region_stream::kLoader);
  // A cleared run word stops the loader, but the stream turns idle only when the loader reports
  // idle. The player waits for that state before it goes idle itself.
  if (L(base, stream + region_stream::kRun) == 0) {
    rex::CallGuest(ctx, base, be::kSndBStopIfActive, {loader});
    rex::CallGuest(ctx, base, be::kSndBStreamStep, {loader});
    if (rex::CallGuestU32(ctx, base, be::kSndBStateWord612, {loader}) == region_stream::kLoaderIdle)
      S(base, stream + region_stream::kState, region_stream::kIdle);
  }
  if (L(base, stream + region_stream::kState) == region_stream::kRunning) {
    rex::CallGuest(ctx, base, be::kSndBStreamStep, {loader});
    // Read once, straight after the step. The end check further down uses this value, so an end
    // brought about by this update's own calls is noticed on a later update.
    const uint32_t state = rex::CallGuestU32(ctx, base, be::kSndBStateWord612, {loader});
    if (state == region_stream::kLoaderFailed) S(base, stream + region_stream::kState, region_stream::kFailed);
    // Preparation goes from 0 (no table yet) to 1 (table read, loader still to be restarted) to
    // prepared. The checks follow one another, so a single update can pass through all of them.
    if (L(base, stream + region_stream::kPreparation) == 0 &&
        rex::CallGuestU32(ctx, base, addr::kSndBRegionTableFromStream, {stream, event}) == 1) {
      S(base, stream + region_stream::kPreparation, 1);
    }
    if (L(base, stream + region_stream::kPreparation) == 1 &&
        rex::CallGuestU32(ctx, base, addr::kSndBFileRegionStreamRestart, {stream}) == 1) {
      S(base, stream + region_stream::kPreparation, region_stream::kPrepared);
    }
    if (L(base, stream + region_stream::kPreparation) == region_stream::kPrepared) {
      const uint32_t count = L(base, stream + region_stream::kCount);
      // Gate 1 means that a request may be made, 2 that one was accepted. It is set back to 1
      // below while regions remain, so it stays at 2 only after the last one.
      if (L(base, stream + region_stream::kGate) == 1) {
        const uint32_t k = rex::Load8(base, stream + region_stream::kNext);
        // Only indices 0 to 2 are ever used to reach into the region table.
        if (k < count && k <= 2) {
          const uint32_t at = stream + region_stream::kRegions + region_stream::kRegionStride * k;
          const uint32_t accepted = rex::CallGuestU32(ctx, base, be::kSndBForwardInner8,
                                                      {loader, L(base, stream + region_stream::kBinder), stream + region_stream::kPath,
                                                       L(base, at), L(base, at + 4), 0});
          // A refused request changes nothing, so the same region is asked for again on the next
          // update.
          if (accepted == 1) {
            // The repeating region keeps the index where it is. With three regions and loop index
            // 1 the requests run 0, 1, 1, 1 and so on, and region 2 is not reached while the loop
            // flag is 1.
            const bool repeats = rex::Load8(base, stream + region_stream::kLoopFlag) == 1 && rex::Load16(base, stream + region_stream::kLoopIndex) == k;
            if (!repeats) rex::Store8(base, stream + region_stream::kNext, uint8_t(k + 1));
            S(base, stream + region_stream::kGate, 2);
          }
        }
      }
      if (rex::Load8(base, stream + region_stream::kNext) < count) {
        S(base, stream + region_stream::kGate, 1);
      } else {
        // Reached when no region is left to request, and again on each update until the stream
        // leaves the running state.
        rex::CallGuest(ctx, base, be::kSndBStreamMarkEnd, {loader});
      }
      if (state == region_stream::kLoaderEnd) S(base, stream + region_stream::kState, region_stream::kDraining);
    }
  }
  // Also entered in the same update that has just set draining; the stream finishes once the
  // loader has.
  if (L(base, stream + region_stream::kState) == region_stream::kDraining) {
    rex::CallGuest(ctx, base, be::kSndBStreamStep, {loader});
    if (rex::CallGuestU32(ctx, base, be::kSndBStateWord612, {loader}) == region_stream::kLoaderFinished)
      S(base, stream + region_stream::kState, region_stream::kFinished);
  }
}

// SndBFileRegionStreamDestroy(stream): the loader, then the stream's deleting destructor.
void SndBFileRegionStreamDestroy(PPCContext& ctx, uint8_t* base) {
  const uint32_t stream = rex::Low32(ctx.r3);
  // The loader goes first because its address is kept in the stream record, which the deleting
  // call gives up.
  if (const uint32_t loader = L(base, stream + region_stream::kLoader); loader != 0) {
    rex::CallGuest(ctx, base, be::kSndBStreamDestroy, {loader});
  }
  rex::CallVirtual(ctx, base, stream, region_stream::kSlotDelete, {1});
}

// The loader must be set, since its queue word is read without a check.
void SndBFileRegionStreamMeasure(PPCContext& ctx, uint8_t* base) {
  const uint32_t loader = L(base, rex::Low32(ctx.r3) + region_stream::kLoader);
  rex::CallGuest(ctx, base, be::kSndBQueueMeasure, {L(base, loader + region_stream::kLoaderQueue)});
}
// Only r3 is replaced, so a float argument reaches the queue routine in its register as the caller
// left it.
void SndBFileRegionStreamSetFloat(PPCContext& ctx, uint8_t* base) {
  const uint32_t loader = L(base, rex::Low32(ctx.r3) + region_stream::kLoader);
  rex::CallGuest(ctx, base, be::kSndBQueueSetFloat28, {L(base, loader + region_stream::kLoaderQueue)});
}

// SndBPlayerDestroy(player): off its driver's list, then its slots 2 and 1.
void SndBPlayerDestroy(PPCContext& ctx, uint8_t* base) {
  const uint32_t player = rex::Low32(ctx.r3);
  // The driver is found through the player's owner, so it has to be read while the player is still
  // whole. Leaving the list comes before the teardown, so the driver's list no longer holds a
  // player that is being taken apart.
  const uint32_t driver = L(base, L(base, player + player::kOwner) + engine_core::kDriver);
  rex::CallGuest(ctx, base, addr::kSndBListRemoveInner, {driver, player});
  rex::CallVirtual(ctx, base, player, player::kSlotTeardown);
  rex::CallVirtual(ctx, base, player, player::kSlotRelease, {1});
}

}  // namespace
// The update calls the restart routine by its guest address, so these entries serve this code as
// well as guest callers.
REX_GUEST_FUNCTION(addr::kSndBFileRegionStreamOpen, SndBFileRegionStreamOpen)
REX_GUEST_FUNCTION(addr::kSndBFileRegionStreamUpdate, SndBFileRegionStreamUpdate)
REX_GUEST_FUNCTION(addr::kSndBFileRegionStreamRestart, SndBFileRegionStreamRestart)
REX_GUEST_FUNCTION(addr::kSndBFileRegionStreamDestroy, SndBFileRegionStreamDestroy)
REX_GUEST_FUNCTION(addr::kSndBFileRegionStreamMeasure, SndBFileRegionStreamMeasure)
REX_GUEST_FUNCTION(addr::kSndBFileRegionStreamSetFloat, SndBFileRegionStreamSetFloat)
REX_GUEST_FUNCTION(addr::kSndBPlayerDestroy, SndBPlayerDestroy)
}  // namespace game::sound_b_processing
