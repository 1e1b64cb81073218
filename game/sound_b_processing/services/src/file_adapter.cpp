// The file adapter: one loader handle of the file layer and the operations library B's modules reach
// files through (size by path, whole-file read, stop, status, release).
#include "game/audio_b_base/addresses.h"
#include "game/audio_b_files/addresses.h"
#include "game/sound_b_processing/addresses.h"
#include "game/sound_b_processing/layouts.h"
#include "game/top_level/heap_addresses.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace game::sound_b_processing {
namespace {

uint32_t L(uint8_t* base, uint32_t a) { return rex::Load32(base, a); }
void S(uint8_t* base, uint32_t a, uint32_t value) { rex::Store32(base, a, value); }

// SndBFileAdapterCreate(creation record) -> adapter or 0.
void SndBFileAdapterCreate(PPCContext& ctx, uint8_t* base) {
  // The creation record supplies the allocator and mode for the block. Failure of either the
  // allocation or the init gives 0.
  const uint32_t record = rex::Low32(ctx.r3);
  const uint32_t block = rex::CallGuestU32(ctx, base, ba::kSndBNew,
                                           {file_adapter::kSize, L(base, record + file_adapter::kRecordAllocator), L(base, record + file_adapter::kRecordMode),
                                            addr::kSndBFileAdapterTag, 8});
  if (block == 0) {
    rex::CallGuest(ctx, base, ba::kSndBReportCode, {0, addr::kMsgFileAdapterNoMemory, uint64_t(int64_t(-3))});
    ctx.r3 = 0;
    return;
  }
  // Must be 0 before the init, whose failure path destroys any non-zero handle it finds here. The
  // class word is needed just as early, since the delete below is a virtual call.
  S(base, block + file_adapter::kLoader, 0);
  S(base, block + file_adapter::kClass, addr::kSndBFileAdapterClass);
  if (rex::CallGuestU32(ctx, base, addr::kSndBFileAdapterInit, {block}) == 0) {
    // A failed init has already destroyed its loader, so the delete slot is enough and
    // SndBFileAdapterRelease is not needed.
    rex::CallVirtual(ctx, base, block, file_adapter::kSlotDelete, {1});
    ctx.r3 = 0;
    return;
  }
  ctx.r3 = block;
}

// SndBFileAdapterInit(adapter) -> 1 with a loader handle, or 0 after a notice.
void SndBFileAdapterInit(PPCContext& ctx, uint8_t* base) {
  const uint32_t adapter = rex::Low32(ctx.r3);
  // The file layer is given the address of the adapter's own kLoader field, and the handle is read
  // back from there.
  const int32_t rc = int32_t(rex::CallGuestU32(ctx, base, bf::kSndBLoaderCreateUser, {adapter + file_adapter::kLoader}));
  // Success takes both a zero code and a non-zero handle; a zero code with no handle still counts
  // as failure.
  if (rc == 0 && L(base, adapter + file_adapter::kLoader) != 0) {
    ctx.r3 = 1;
    return;
  }
  rex::CallGuest(ctx, base, ba::kSndBNotify0, {0, addr::kMsgFileAdapterNoLoader});
  // A handle can be present although the code reported an error. It is destroyed here because
  // SndBFileAdapterDelete, which runs next in the create path, does not look at kLoader.
  if (const uint32_t loader = L(base, adapter + file_adapter::kLoader); loader != 0) {
    rex::CallGuest(ctx, base, bf::kSndBLoaderDestroy, {loader});
    S(base, adapter + file_adapter::kLoader, 0);
  }
  ctx.r3 = 0;
}

// Drops the adapter in r3 and moves the other three arguments down one place, so r4 to r6 become
// the file layer's first three. The adapter's loader takes no part.
void SndBFileAdapterGetSize(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, bf::kSndBFileGetSize, {ctx.r4, ctx.r5, ctx.r6});
}

// SndBFileAdapterRead(adapter, binder, path, destination, size): the whole file from offset 0, the size
// serving as count and capacity.
void SndBFileAdapterRead(PPCContext& ctx, uint8_t* base) {
  const uint32_t adapter = rex::Low32(ctx.r3), size = rex::Low32(ctx.r7);
  // A size of 4096 is passed on as (loader, binder, path, 0, 4096, destination, 4096), so the
  // destination must have room for the full size.
  rex::CallGuest(ctx, base, bf::kSndBLoaderRead,
                 {L(base, adapter + file_adapter::kLoader), ctx.r4, ctx.r5, 0, size, rex::Low32(ctx.r6), size});
}

// The handle stays in the adapter after a stop; SndBFileAdapterRelease is what destroys it.
void SndBFileAdapterStop(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, bf::kSndBLoaderStop, {L(base, rex::Low32(ctx.r3) + file_adapter::kLoader)});
}

// SndBFileAdapterStatus(adapter) -> 0 idle, 1 loading, 2 complete, 3 error.
void SndBFileAdapterStatus(PPCContext& ctx, uint8_t* base) {
  const uint32_t adapter = rex::Low32(ctx.r3);
  // The loader writes its status through a guest address, so the word has to live on the guest
  // stack and not in a C++ local.
  rex::GuestStackFrame frame(ctx, base, 4);
  const uint32_t status = frame.Local();
  // If the loader leaves the word untouched, the adapter reads as idle.
  S(base, status, 0);
  rex::CallGuest(ctx, base, bf::kSndBLoaderGetStatus, {L(base, adapter + file_adapter::kLoader), status});
  const uint32_t s = L(base, status);
  // The compare is unsigned, so a negative status such as -1 (0xFFFFFFFF) falls through to the
  // report and comes back as 3, error.
  if (s <= 3) {
    ctx.r3 = s;
    return;
  }
  rex::CallGuest(ctx, base, ba::kSndBReportCode, {0, addr::kMsgFileAdapterBadStatus, uint64_t(int64_t(-1))});
  ctx.r3 = 3;
}

// SndBFileAdapterRelease(adapter).
void SndBFileAdapterRelease(PPCContext& ctx, uint8_t* base) {
  // Ends the adapter's life: the loader goes first, because the delete slot frees only the
  // adapter's block and the handle would be lost with it. The adapter must not be used afterwards.
  const uint32_t adapter = rex::Low32(ctx.r3);
  if (const uint32_t loader = L(base, adapter + file_adapter::kLoader); loader != 0) {
    rex::CallGuest(ctx, base, bf::kSndBLoaderDestroy, {loader});
    S(base, adapter + file_adapter::kLoader, 0);
  }
  rex::CallVirtual(ctx, base, adapter, file_adapter::kSlotDelete, {1});
}

// Sets the interface's class word and frees the block only if bit 0 of r4 is set. The sized
// kSndBDelete is the counterpart of the kSndBNew in SndBFileAdapterCreate. The address is returned
// even when the block is gone.
void SndBFileAdapterDelete(PPCContext& ctx, uint8_t* base) {
  const uint32_t adapter = rex::Low32(ctx.r3);
  S(base, adapter, addr::kSndBFileIfaceClass);
  if (ctx.r4 & 1) rex::CallGuest(ctx, base, ba::kSndBDelete, {adapter, file_adapter::kSize});
  ctx.r3 = adapter;
}

// The same steps for an object of the bare interface class, except that the memory goes back
// through the general operator delete, without a size. A block from SndBFileAdapterCreate belongs
// to SndBFileAdapterDelete instead.
void SndBFileAdapterDeleteIface(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = rex::Low32(ctx.r3);
  S(base, object, addr::kSndBFileIfaceClass);
  if (ctx.r4 & 1) rex::CallGuest(ctx, base, top_level::addr::kOperatorDelete, {object});
  ctx.r3 = object;
}

}  // namespace
REX_GUEST_FUNCTION(addr::kSndBFileAdapterCreate, SndBFileAdapterCreate)
REX_GUEST_FUNCTION(addr::kSndBFileAdapterInit, SndBFileAdapterInit)
REX_GUEST_FUNCTION(addr::kSndBFileAdapterGetSize, SndBFileAdapterGetSize)
REX_GUEST_FUNCTION(addr::kSndBFileAdapterRead, SndBFileAdapterRead)
REX_GUEST_FUNCTION(addr::kSndBFileAdapterStop, SndBFileAdapterStop)
REX_GUEST_FUNCTION(addr::kSndBFileAdapterStatus, SndBFileAdapterStatus)
REX_GUEST_FUNCTION(addr::kSndBFileAdapterRelease, SndBFileAdapterRelease)
REX_GUEST_FUNCTION(addr::kSndBFileAdapterDelete, SndBFileAdapterDelete)
REX_GUEST_FUNCTION(addr::kSndBFileAdapterDeleteIface, SndBFileAdapterDeleteIface)
}  // namespace game::sound_b_processing
