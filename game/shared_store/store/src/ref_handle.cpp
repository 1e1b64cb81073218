// The counted shared handle {object, control block} through which the scene object is shared, and
// the one user of it that lives here: handing the palette record to the scene object.
#include "game/models/addresses.h"
#include "rex/dispatcher.h"
#include "shared_store_internal.h"

namespace game::shared_store {
namespace {

void RefHandleRelease(PPCContext& ctx, uint8_t* base) {
  const uint32_t block = uint32_t(ctx.r3);
  const int32_t uses = int32_t(rex::Load32(base, block + ref_block::kUses)) - 1;
  rex::Store32(base, block + ref_block::kUses, uint32_t(uses));
  if (uses != 0) return;
  rex::CallGuest(ctx, base, rex::Load32(base, block + ref_block::kDispose), {block, rex::Load32(base, block + ref_block::kObject)});
  const int32_t weak = int32_t(rex::Load32(base, block + ref_block::kWeak)) - 1;
  rex::Store32(base, block + ref_block::kWeak, uint32_t(weak));
  if (weak == 0) rex::CallGuest(ctx, base, rex::Load32(base, block + ref_block::kDestroy), {block});
}

// The source's use is added before the destination's old block is released, so assigning a handle
// of the same object never disposes of it.
void RefHandleAssign(PPCContext& ctx, uint8_t* base) {
  const uint32_t dst = uint32_t(ctx.r3), src = uint32_t(ctx.r4);
  const uint32_t old_block = rex::Load32(base, dst), new_block = rex::Load32(base, src);
  if (old_block != new_block) {
    if (new_block != 0) {
      rex::Store32(base, new_block + ref_block::kUses, rex::Load32(base, new_block + ref_block::kUses) + 1);
    }
    if (old_block != 0) rex::CallGuest(ctx, base, addr::kRefHandleRelease, {old_block});
    rex::Store32(base, dst, new_block);
  }
  ctx.r3 = dst;
}

void SceneObjectPassStoreWord(PPCContext& ctx, uint8_t* base) {
  const uint32_t flag = uint32_t(ctx.r3);
  rex::GuestStackFrame frame(ctx, base, ref_handle::kSize);
  const uint32_t handle = frame.Local();
  rex::Store32(base, handle + ref_handle::kObject, 0);
  rex::Store32(base, handle + ref_handle::kBlock, 0);
  rex::CallGuest(ctx, base, models::addr::kModelSetShareHandle, {handle});
  const uint32_t object = rex::Load32(base, handle + ref_handle::kObject);
  const uint32_t block = rex::Load32(base, handle + ref_handle::kBlock);
  if (object != 0) {
    const uint32_t buffer = SharedBuffer(base);
    const uint32_t word = flag != 0 && buffer != 0 ? rex::Load32(base, buffer + buffer::kPaletteRecord) : 0;
    rex::CallVirtual(ctx, base, object, kSceneSlotStoreWord, {word});
  }
  if (block != 0) rex::CallGuest(ctx, base, addr::kRefHandleRelease, {block});
}

}  // namespace

REX_GUEST_FUNCTION(addr::kRefHandleRelease, RefHandleRelease)
REX_GUEST_FUNCTION(addr::kRefHandleAssign, RefHandleAssign)
REX_GUEST_FUNCTION(addr::kSceneObjectPassStoreWord, SceneObjectPassStoreWord)

}  // namespace game::shared_store
