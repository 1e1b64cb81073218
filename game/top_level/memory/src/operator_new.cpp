// Operator new and delete: every dynamic object of the game goes through two replaceable hook
// cells. The cells start at first-use hooks that install the defaults (heap index 7), hand the
// GL-style layer its callbacks and make sure the heaps exist, then forward the call.
#include <stdexcept>

#include "game/graphics/addresses.h"
#include "game/top_level/heap_addresses.h"
#include "game/top_level/heap_layout.h"
#include "guest/exceptions.h"
#include "guest/imports.h"
#include "memory_internal.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace game::top_level {
namespace {

using memory_detail::Arg;
using rex::Load32;

// The odd index of the general heap pair 6/7 places from the high end and keeps only the heap's
// own alignment; a larger alignment needs the even index's aligned low placement.
constexpr uint32_t kHeapOwnAlignment = 32;

// (size) -> block or 0: the GL-style layer's allocation callback.
void DefaultNew(PPCContext& ctx, uint8_t* base) {
  ctx.r3 =
      uint32_t(rex::CallGuest(ctx, base, addr::kHeapAlloc, {7, Arg(ctx, 0), Load32(base, addr::kGlNewTagWord), 0}));
}

// (block).
void DefaultDelete(PPCContext& ctx, uint8_t* base) { rex::CallGuest(ctx, base, addr::kHeapFree, {7, Arg(ctx, 0)}); }

// (size, alignment) -> block or 0: the default allocation hook.
void DefaultNewAligned(PPCContext& ctx, uint8_t* base) {
  const uint32_t size = Arg(ctx, 0), alignment = Arg(ctx, 1);
  const uint32_t index = alignment > kHeapOwnAlignment ? 6 : 7;
  ctx.r3 = uint32_t(rex::CallGuest(ctx, base, addr::kHeapAlloc, {index, size, Load32(base, addr::kAlignedNewTagWord), alignment}));
}

void InstallDefaultAllocHooks(PPCContext& ctx, uint8_t* base) {
  if (rex::Load8(base, addr::kAllocHooksInstalled)) return;
  rex::CallGuest(ctx, base, addr::kSetAllocHook, {addr::kDefaultNewAligned});
  rex::CallGuest(ctx, base, addr::kSetFreeHook, {addr::kDefaultDelete});
  rex::CallGuest(ctx, base, graphics::addr::kGlSetAllocHooks, {addr::kDefaultNew, addr::kDefaultDelete});
  rex::CallGuest(ctx, base, addr::kHeapsInit);
  rex::Store8(base, addr::kAllocHooksInstalled, 1);
}

// (hook) -> hook.
void SetAllocHook(PPCContext& ctx, uint8_t* base) { rex::Store32(base, addr::kAllocHookCell, Arg(ctx, 0)); }
void SetFreeHook(PPCContext& ctx, uint8_t* base) { rex::Store32(base, addr::kFreeHookCell, Arg(ctx, 0)); }

// (size) -> block. When the hook has no memory, the allocation failure exception is thrown through
// the run time's throw and the call does not return.
void OperatorNew(PPCContext& ctx, uint8_t* base) {
  const uint32_t size = Arg(ctx, 0);
  const uint32_t block = rex::CallGuestU32(ctx, base, Load32(base, addr::kAllocHookCell), {size, 0});
  if (block) {
    ctx.r3 = block;
    return;
  }
  rex::GuestStackFrame frame(ctx, base, 8);
  const uint32_t exception = frame.Local();
  rex::Store32(base, exception, guest::kGuestAllocationFailureVtable);
  rex::Store32(base, exception + 4, guest::kAllocationFailureMessage);
  rex::CallGuest(ctx, base, guest::kCxxThrowException, {exception, guest::kAllocationFailureThrowInfo});
  throw std::runtime_error(fmt::format("operator new: no memory for {} bytes, and the exception throw returned", size));
}

// (size) -> block or 0.
void OperatorNewNoThrow(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = rex::CallGuestU32(ctx, base, Load32(base, addr::kAllocHookCell), {uint32_t(Arg(ctx, 0)), 0});
}

// (block): null does nothing.
void OperatorDelete(PPCContext& ctx, uint8_t* base) {
  const uint32_t block = Arg(ctx, 0);
  if (block) rex::CallGuest(ctx, base, Load32(base, addr::kFreeHookCell), {block});
}

// (size, alignment) -> block or 0.
void AllocHookFirstUse(PPCContext& ctx, uint8_t* base) {
  const uint32_t size = Arg(ctx, 0), alignment = Arg(ctx, 1);
  rex::CallGuest(ctx, base, addr::kInstallDefaultAllocHooks);
  ctx.r3 = rex::CallGuestU32(ctx, base, Load32(base, addr::kAllocHookCell), {size, alignment});
}

// (block).
void FreeHookFirstUse(PPCContext& ctx, uint8_t* base) {
  const uint32_t block = Arg(ctx, 0);
  rex::CallGuest(ctx, base, addr::kInstallDefaultAllocHooks);
  rex::CallGuest(ctx, base, Load32(base, addr::kFreeHookCell), {block});
}

}  // namespace

REX_GUEST_FUNCTION(addr::kDefaultNew, DefaultNew)
REX_GUEST_FUNCTION(addr::kDefaultDelete, DefaultDelete)
REX_GUEST_FUNCTION(addr::kDefaultNewAligned, DefaultNewAligned)
REX_GUEST_FUNCTION(addr::kInstallDefaultAllocHooks, InstallDefaultAllocHooks)
REX_GUEST_FUNCTION(addr::kSetAllocHook, SetAllocHook)
REX_GUEST_FUNCTION(addr::kSetFreeHook, SetFreeHook)
REX_GUEST_FUNCTION(addr::kOperatorNew, OperatorNew)
REX_GUEST_FUNCTION(addr::kOperatorNewNoThrow, OperatorNewNoThrow)
REX_GUEST_FUNCTION(addr::kOperatorDelete, OperatorDelete)
REX_GUEST_FUNCTION(addr::kAllocHookFirstUse, AllocHookFirstUse)
REX_GUEST_FUNCTION(addr::kFreeHookFirstUse, FreeHookFirstUse)

}  // namespace game::top_level
