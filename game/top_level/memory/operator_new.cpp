// Operator new and delete: every dynamic object of the game goes through two replaceable hook
// cells. The cells start at first-use hooks that install the defaults (heap index 7), hand the
// GL-style layer its callbacks and make sure the heaps exist, then forward the call.
#include <stdexcept>

#include "game/memory/memory.h"
#include "guest/exceptions.h"
#include "guest/imports.h"
#include "memory_internal.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace game {
namespace {

using detail::Arg;
using detail::Invoke;
using rex::Load32;

// The odd index of the general heap pair 6/7 places from the high end and keeps only the heap's
// own alignment; a larger alignment needs the even index's aligned low placement.
constexpr uint32_t kHeapOwnAlignment = 32;

uint32_t CallAllocHook(PPCContext& ctx, uint8_t* base, uint32_t size, uint32_t alignment) {
  return Invoke(ctx, base, Load32(base, kAllocHookCell), {size, alignment});
}

}  // namespace

// (size) -> block or 0: the GL-style layer's allocation callback.
void DefaultNew(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = Invoke(ctx, base, kHeapAlloc, {7, Arg(ctx, 0), Load32(base, kGlNewTagWord), 0});
}

// (block).
void DefaultDelete(PPCContext& ctx, uint8_t* base) { Invoke(ctx, base, kHeapFree, {7, Arg(ctx, 0)}); }

// (size, alignment) -> block or 0: the default allocation hook.
void DefaultNewAligned(PPCContext& ctx, uint8_t* base) {
  const uint32_t size = Arg(ctx, 0), alignment = Arg(ctx, 1);
  const uint32_t index = alignment > kHeapOwnAlignment ? 6 : 7;
  ctx.r3 = Invoke(ctx, base, kHeapAlloc, {index, size, Load32(base, kAlignedNewTagWord), alignment});
}

void InstallDefaultAllocHooks(PPCContext& ctx, uint8_t* base) {
  if (rex::Load8(base, kAllocHooksInstalled)) return;
  Invoke(ctx, base, kSetAllocHook, {kDefaultNewAligned});
  Invoke(ctx, base, kSetFreeHook, {kDefaultDelete});
  Invoke(ctx, base, kGlSetAllocHooks, {kDefaultNew, kDefaultDelete});
  Invoke(ctx, base, kHeapsInit, {});
  rex::Store8(base, kAllocHooksInstalled, 1);
}

// (hook) -> hook.
void SetAllocHook(PPCContext& ctx, uint8_t* base) { rex::Store32(base, kAllocHookCell, Arg(ctx, 0)); }
void SetFreeHook(PPCContext& ctx, uint8_t* base) { rex::Store32(base, kFreeHookCell, Arg(ctx, 0)); }

// (size) -> block. When the hook has no memory, the allocation failure exception is thrown through
// the run time's throw and the call does not return.
void OperatorNew(PPCContext& ctx, uint8_t* base) {
  const uint32_t size = Arg(ctx, 0);
  const uint32_t block = CallAllocHook(ctx, base, size, 0);
  if (block) {
    ctx.r3 = block;
    return;
  }
  rex::GuestStackFrame frame(ctx, base, 8);
  const uint32_t exception = frame.Local();
  rex::Store32(base, exception, guest::kGuestAllocationFailureVtable);
  rex::Store32(base, exception + 4, guest::kAllocationFailureMessage);
  Invoke(ctx, base, guest::kCxxThrowException, {exception, guest::kAllocationFailureThrowInfo});
  throw std::runtime_error(fmt::format("operator new: no memory for {} bytes, and the exception throw returned", size));
}

// (size) -> block or 0.
void OperatorNewNoThrow(PPCContext& ctx, uint8_t* base) { ctx.r3 = CallAllocHook(ctx, base, Arg(ctx, 0), 0); }

// (block): null does nothing.
void OperatorDelete(PPCContext& ctx, uint8_t* base) {
  const uint32_t block = Arg(ctx, 0);
  if (block) Invoke(ctx, base, Load32(base, kFreeHookCell), {block});
}

// (size, alignment) -> block or 0.
void AllocHookFirstUse(PPCContext& ctx, uint8_t* base) {
  const uint32_t size = Arg(ctx, 0), alignment = Arg(ctx, 1);
  Invoke(ctx, base, kInstallDefaultAllocHooks, {});
  ctx.r3 = CallAllocHook(ctx, base, size, alignment);
}

// (block).
void FreeHookFirstUse(PPCContext& ctx, uint8_t* base) {
  const uint32_t block = Arg(ctx, 0);
  Invoke(ctx, base, kInstallDefaultAllocHooks, {});
  Invoke(ctx, base, Load32(base, kFreeHookCell), {block});
}

REX_GUEST_FUNCTION(kDefaultNew, DefaultNew)
REX_GUEST_FUNCTION(kDefaultDelete, DefaultDelete)
REX_GUEST_FUNCTION(kDefaultNewAligned, DefaultNewAligned)
REX_GUEST_FUNCTION(kInstallDefaultAllocHooks, InstallDefaultAllocHooks)
REX_GUEST_FUNCTION(kSetAllocHook, SetAllocHook)
REX_GUEST_FUNCTION(kSetFreeHook, SetFreeHook)
REX_GUEST_FUNCTION(kOperatorNew, OperatorNew)
REX_GUEST_FUNCTION(kOperatorNewNoThrow, OperatorNewNoThrow)
REX_GUEST_FUNCTION(kOperatorDelete, OperatorDelete)
REX_GUEST_FUNCTION(kAllocHookFirstUse, AllocHookFirstUse)
REX_GUEST_FUNCTION(kFreeHookFirstUse, FreeHookFirstUse)

}  // namespace game
