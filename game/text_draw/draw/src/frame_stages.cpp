// The frame stage list: eight counted handles of drawing stages (the draw queue's two passes, the
// mesh and model drawing, the clear and the post-effect target's begin and end), built at the end
// of the game's initialisation, run and timed once per rendered frame, destroyed at teardown.
#include "draw_internal.h"
#include "game/bridges/addresses.h"
#include "game/core/addresses.h"
#include "game/models/addresses.h"
#include "game/shared_store/addresses.h"
#include "game/shared_store/shared_buffer_layout.h"
#include "guest/allocation.h"
#include "guest/exceptions.h"

namespace game::text_draw {
namespace {

// Keeps a fixed list of stage objects in guest memory and walks it in slot order, so a stage's
// kind is also its place in the frame. Init builds the list once and publishes it through one
// global pointer; Run and Shutdown read that pointer, and zero means there is no list to walk or
// free. A slot pairs the stage's address with its control block, whose use count governs the
// stage's life. The stages' own work is reached through their vtables, and the post-effect begin
// and end stages depend on a second global pointer that Init fills after the list.
constexpr uint32_t kTimerSize = 16;

// (block) frees the control block.
void RefCountBlockDestroy(PPCContext& ctx, uint8_t* base) { guest::GuestDelete(ctx, base, uint32_t(ctx.r3)); }

// (block, object) deletes the object through its deleting destructor.
void RefCountBlockDispose(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = uint32_t(ctx.r4);
  // Flag 1 asks the function in vtable slot 0 to free the storage as well; for a stage that is the
  // bit FrameStageDelete tests.
  if (object != 0) rex::CallVirtual(ctx, base, object, 0, {1});
}

// (out block word, object): the object's control block with one use. When the block cannot be
// allocated the object is deleted before the failure goes on, so it does not leak.
void RefHandleCreate(PPCContext& ctx, uint8_t* base) {
  const uint32_t word = uint32_t(ctx.r3), object = uint32_t(ctx.r4);
  // Cleared before the allocation, so the caller's word reads as an empty handle if the allocation
  // throws.
  rex::Store32(base, word, 0);
  uint32_t block;
  try {
    block = guest::GuestNew(ctx, base, shared_store::ref_block::kSize);
  } catch (const guest::GuestThrow&) {
    if (object != 0) rex::CallVirtual(ctx, base, object, 0, {1});
    throw;
  }
  rex::Store32(base, block + shared_store::ref_block::kUses, 1);
  rex::Store32(base, block + shared_store::ref_block::kWeak, 1);
  rex::Store32(base, block + shared_store::ref_block::kObject, object);
  // The block carries the guest addresses of its two clean-up functions: one ends the object, the
  // other frees the block itself, so the two can happen at different times.
  rex::Store32(base, block + shared_store::ref_block::kDestroy, addr::kRefCountBlockDestroy);
  rex::Store32(base, block + shared_store::ref_block::kDispose, addr::kRefCountBlockDispose);
  rex::Store32(base, word, block);
}

// (out handle, kind): a new stage of kind 0-6 with one use, or an empty handle.
void FrameStageCreate(PPCContext& ctx, uint8_t* base) {
  const uint32_t out = uint32_t(ctx.r3), kind = uint32_t(ctx.r4);
  rex::Store32(base, out + shared_store::ref_handle::kObject, 0);
  rex::Store32(base, out + shared_store::ref_handle::kBlock, 0);
  // Both handle words are already zero here, so an out-of-range kind yields an empty handle and
  // not a failure.
  if (kind >= frame_stage::kKinds) return;
  const uint32_t stage = guest::GuestNew(ctx, base, frame_stage::kSize);
  // Everything but the vtable and the tag, the last run time included, starts at zero.
  rex::FillGuest(base, stage, 0, frame_stage::kSize);
  // The vtables lie eight bytes apart, in order of kind: kind 3 takes the one at +24.
  rex::Store32(base, stage, addr::kFrameStageVtables + 8 * kind);
  const uint32_t tag = rex::Load32(base, addr::kFrameStageTagPointers + 4 * kind);
  // The tag is exactly four bytes, copied without a terminator; a null tag pointer gives four zero
  // bytes.
  for (uint32_t i = 0; i < 4; ++i) rex::Store8(base, stage + frame_stage::kTag + i, tag ? rex::Load8(base, tag + i) : 0);
  rex::Store32(base, out + shared_store::ref_handle::kObject, stage);
  rex::CallGuest(ctx, base, addr::kRefHandleCreate, {out + shared_store::ref_handle::kBlock, stage});
}

// (stage, flags) -> stage
void FrameStageDelete(PPCContext& ctx, uint8_t* base) {
  const uint32_t stage = uint32_t(ctx.r3);
  // A stage owns nothing that needs ending, so bit 0 of the flags alone decides whether anything
  // happens: set, the storage is freed; clear, the stage is left as it is.
  if (uint32_t(ctx.r4) & 1) guest::GuestDelete(ctx, base, stage);
  ctx.r3 = stage;
}

void Release(PPCContext& ctx, uint8_t* base, uint32_t block) {
  if (block != 0) rex::CallGuest(ctx, base, shared_store::addr::kRefHandleRelease, {block});
}

// (list) -> list: slot k holds the stage of kind k (slot 7 stays empty).
void FrameStageListConstruct(PPCContext& ctx, uint8_t* base) {
  const uint32_t list = uint32_t(ctx.r3);
  // The slots must read as empty handles before the loop assigns to them.
  rex::FillGuest(base, list, 0, frame_stage_list::kSize);
  rex::GuestStackFrame frame(ctx, base, shared_store::ref_handle::kSize);
  const uint32_t h = frame.Local();
  for (uint32_t k = 0; k < frame_stage_list::kSlots; ++k) {
    // The one local handle serves every round, and FrameStageCreate overwrites its words without
    // releasing them, so the use it holds has to be given back before the next round.
    rex::CallGuest(ctx, base, addr::kFrameStageCreate, {h, k});
    const uint32_t slot = list + shared_store::ref_handle::kSize * k;
    rex::CallGuest(ctx, base, shared_store::addr::kRefHandleAssign, {slot + shared_store::ref_handle::kBlock, h + shared_store::ref_handle::kBlock});
    // The assignment is handed only the block words, so the stage's address is copied separately.
    rex::Store32(base, slot + shared_store::ref_handle::kObject, rex::Load32(base, h + shared_store::ref_handle::kObject));
    Release(ctx, base, rex::Load32(base, h + shared_store::ref_handle::kBlock));
  }
  ctx.r3 = list;
}

// (list): slot 7 first, slot 0 last.
void FrameStageListDestroy(PPCContext& ctx, uint8_t* base) {
  const uint32_t list = uint32_t(ctx.r3);
  // The test comes before the decrement, so the unsigned counter enters the body with the last
  // index, ends after 0 and never wraps inside it.
  for (uint32_t k = frame_stage_list::kSlots; k-- > 0;) {
    const uint32_t slot = list + shared_store::ref_handle::kSize * k;
    Release(ctx, base, rex::Load32(base, slot + shared_store::ref_handle::kBlock));
    rex::Store32(base, slot + shared_store::ref_handle::kBlock, 0);
  }
}

void FrameStageListInit(PPCContext& ctx, uint8_t* base) {
  // A second call does nothing at all, the post-effect setup included, while a list exists.
  if (rex::Load32(base, addr::kFrameStageListPointer) != 0) return;
  const uint32_t list = guest::GuestNew(ctx, base, frame_stage_list::kSize);
  rex::CallGuest(ctx, base, addr::kFrameStageListConstruct, {list});
  // Published only once construction has returned, so the pointer never names a half-built list.
  rex::Store32(base, addr::kFrameStageListPointer, list);
  const uint32_t current = uint32_t(rex::CallGuest(ctx, base, gfx::kCoordSpacePrimary));
  const uint32_t second = uint32_t(rex::CallGuest(ctx, base, gfx::kCoordSpaceSecondary));
  const uint32_t p = uint32_t(rex::CallGuest(ctx, base, bridges::addr::kPostEffectGet));
  rex::Store32(base, addr::kPostEffectPointer, p);
  // The target is set up with two pairs of words, at +4 and +8 of the primary and then the
  // secondary coordinate space.
  rex::CallGuest(ctx, base, bridges::addr::kPostEffectSetup,
                 {p, rex::Load32(base, current + 4), rex::Load32(base, current + 8), rex::Load32(base, second + 4),
                  rex::Load32(base, second + 8)});
}

void FrameStageListRun(PPCContext& ctx, uint8_t* base) {
  const uint32_t list = rex::Load32(base, addr::kFrameStageListPointer);
  if (list == 0) return;
  rex::GuestStackFrame frame(ctx, base, kTimerSize);
  const uint32_t timer = frame.Local();
  rex::CallGuest(ctx, base, core::addr::kPerfTimerStart, {timer});
  for (uint32_t k = 0; k < frame_stage_list::kSlots; ++k) {
    const uint32_t slot = list + shared_store::ref_handle::kSize * k;
    const uint32_t stage = rex::Load32(base, slot + shared_store::ref_handle::kObject);
    if (stage == 0) continue;
    // Restarted for each stage, so the time stored is that stage's own and not a running total.
    rex::CallGuest(ctx, base, core::addr::kPerfTimerReset, {timer});
    const uint32_t block = rex::Load32(base, slot + shared_store::ref_handle::kBlock);
    // One extra use is held across the run (1 becomes 2, then 1 again after Release), so the stage
    // survives even if its slot is released meanwhile. The block is kept in a local so that the
    // same one is released.
    if (block != 0) rex::Store32(base, block + shared_store::ref_block::kUses, rex::Load32(base, block + shared_store::ref_block::kUses) + 1);
    rex::CallVirtual(ctx, base, stage, frame_stage::kSlotRun);
    // The time is written straight into the stage, so this must come before the Release below,
    // which may end it.
    rex::CallGuest(ctx, base, core::addr::kPerfTimerElapsedUs, {stage + frame_stage::kLastRunMicros, timer});
    rex::Store64(base, stage + frame_stage::kSpare, 0);
    Release(ctx, base, block);
  }
}

void FrameStageListShutdown(PPCContext& ctx, uint8_t* base) {
  // Without a post-effect target (none was set up) there is nothing of it to release.
  if (const uint32_t p = rex::Load32(base, addr::kPostEffectPointer)) {
    rex::CallGuest(ctx, base, bridges::addr::kPostEffectRelease, {p});
  }
  const uint32_t list = rex::Load32(base, addr::kFrameStageListPointer);
  if (list == 0) return;
  rex::CallGuest(ctx, base, addr::kFrameStageListDestroy, {list});
  guest::GuestDelete(ctx, base, list);
  // Zero makes later runs return at once and lets Init build a new list.
  rex::Store32(base, addr::kFrameStageListPointer, 0);
}

// The stages' runs (r3 = the stage).
void PostEffectBeginStageRun(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, bridges::addr::kPostEffectBegin, {rex::Load32(base, addr::kPostEffectPointer)});
}

void PostEffectEndStageRun(PPCContext& ctx, uint8_t* base) {
  const uint32_t p = rex::Load32(base, addr::kPostEffectPointer);
  rex::CallGuest(ctx, base, bridges::addr::kPostEffectEnd, {p});
  // Drawn only after the target has been ended; both calls use the pointer read once above.
  rex::CallGuest(ctx, base, bridges::addr::kPostEffectDraw, {p});
}

// Flushes one queue under the camera matrix that selector picks. The state around the flush is set
// to fixed values, not saved and restored: afterwards blending is off, depth testing is on, the
// model-view mode is current and the projection stays loaded.
void QueuePass(PPCContext& ctx, uint8_t* base, uint32_t selector, uint32_t queue) {
  rex::CallGuest(ctx, base, gfx::kGlDisable, {gl::kDepthTest});
  rex::CallGuest(ctx, base, gfx::kGlEnable, {gl::kBlend});
  rex::CallGuest(ctx, base, gfx::kGlActiveTexture, {gl::kTexture0});
  rex::CallGuest(ctx, base, gfx::kGlBindTexture, {gl::kTextureTarget, 0});
  rex::CallGuest(ctx, base, gfx::kGlMatrixMode, {gl::kProjection});
  // Room for a 4x4 matrix of floats: 16 times 4 bytes.
  rex::GuestStackFrame frame(ctx, base, 64);
  const uint32_t m = frame.Local();
  rex::CallGuest(ctx, base, models::addr::kCameraGetMatrix, {m, selector});
  rex::CallGuest(ctx, base, gfx::kGlLoadMatrixf, {m});
  rex::CallGuest(ctx, base, gfx::kGlMatrixMode, {gl::kModelView});
  // With an identity model-view, the projection alone maps what the queue draws.
  rex::CallGuest(ctx, base, gfx::kGlLoadIdentity);
  rex::CallGuest(ctx, base, addr::kDrawQueueFlush, {queue});
  // The unit is selected again because the unbind acts on whichever unit is active, and the flush
  // may have changed it.
  rex::CallGuest(ctx, base, gfx::kGlActiveTexture, {gl::kTexture0});
  rex::CallGuest(ctx, base, gfx::kGlBindTexture, {gl::kTextureTarget, 0});
  rex::CallGuest(ctx, base, gfx::kGlDisable, {gl::kBlend});
  rex::CallGuest(ctx, base, gfx::kGlEnable, {gl::kDepthTest});
}

void DrawQueuePass1StageRun(PPCContext& ctx, uint8_t* base) { QueuePass(ctx, base, 1, 1); }
void DrawQueuePass0StageRun(PPCContext& ctx, uint8_t* base) { QueuePass(ctx, base, 0, 0); }
void MeshStageRun(PPCContext& ctx, uint8_t* base) { rex::CallGuest(ctx, base, models::addr::kMeshDrawFrame); }
void ModelObjectStageRun(PPCContext& ctx, uint8_t* base) { rex::CallGuest(ctx, base, models::addr::kModelSetDrawFrame); }

void ClearStageRun(PPCContext& ctx, uint8_t* base) {
  rex::GuestStackFrame frame(ctx, base, 4);
  const uint32_t word = frame.Local();
  rex::CallGuest(ctx, base, gfx::kSharedWordGet, {word});
  const float k = DataF32(base, addr::kClearColourScale);
  // CallF is given three floats, red, green and blue, so the fourth argument, alpha, is put in its
  // register by hand.
  ctx.f4 = 0.0;
  // The word's first three bytes are red, green and blue in memory order: bytes 51, 102, 204
  // become 51k, 102k, 204k. The fourth byte is not used.
  CallF(ctx, base, gfx::kGlClearColor, {}, float(rex::Load8(base, word)) * k, float(rex::Load8(base, word + 1)) * k,
        float(rex::Load8(base, word + 2)) * k);
  rex::CallGuest(ctx, base, gfx::kGlClear, {gl::kClearColourAndDepth});
}

// () at exit: the static render target, the draw target's member (the post-effect target's).
void RenderTargetDestroyStatic(PPCContext& ctx, uint8_t* base) {
  const uint32_t target = bridges::addr::kDrawTargetRenderTarget;
  // The vtable is set before the release, so a virtual call made from it resolves to this class.
  // The object is static, so its memory is not freed here.
  rex::Store32(base, target, addr::kRenderTargetVtable);
  rex::CallGuest(ctx, base, addr::kRenderTargetRelease, {target});
}

}  // namespace

// Binds the functions to their guest addresses, through which the calls by address above, the
// vtables and the control blocks' stored addresses reach them.
REX_GUEST_FUNCTION(addr::kRefCountBlockDestroy, RefCountBlockDestroy)
REX_GUEST_FUNCTION(addr::kRefCountBlockDispose, RefCountBlockDispose)
REX_GUEST_FUNCTION(addr::kRefHandleCreate, RefHandleCreate)
REX_GUEST_FUNCTION(addr::kFrameStageCreate, FrameStageCreate)
REX_GUEST_FUNCTION(addr::kFrameStageDelete, FrameStageDelete)
REX_GUEST_FUNCTION(addr::kFrameStageListConstruct, FrameStageListConstruct)
REX_GUEST_FUNCTION(addr::kFrameStageListDestroy, FrameStageListDestroy)
REX_GUEST_FUNCTION(addr::kFrameStageListInit, FrameStageListInit)
REX_GUEST_FUNCTION(addr::kFrameStageListRun, FrameStageListRun)
REX_GUEST_FUNCTION(addr::kFrameStageListShutdown, FrameStageListShutdown)
REX_GUEST_FUNCTION(addr::kPostEffectBeginStageRun, PostEffectBeginStageRun)
REX_GUEST_FUNCTION(addr::kPostEffectEndStageRun, PostEffectEndStageRun)
REX_GUEST_FUNCTION(addr::kDrawQueuePass1StageRun, DrawQueuePass1StageRun)
REX_GUEST_FUNCTION(addr::kDrawQueuePass0StageRun, DrawQueuePass0StageRun)
REX_GUEST_FUNCTION(addr::kMeshStageRun, MeshStageRun)
REX_GUEST_FUNCTION(addr::kModelObjectStageRun, ModelObjectStageRun)
REX_GUEST_FUNCTION(addr::kClearStageRun, ClearStageRun)
REX_GUEST_FUNCTION(addr::kRenderTargetDestroyStatic, RenderTargetDestroyStatic)

}  // namespace game::text_draw
